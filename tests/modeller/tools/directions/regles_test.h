/*
** What the direction-rule tests share: a schema of tables joined by
** connectors whose two directions carry the connectivities, child flags,
** rules and key links each case needs, made in one transaction.
*/
#pragma once

#include "../../../modeller/modelfile/modelfile_test.h"

#include "modeller/tools/directions/regles_direction.h"

#include <string>
#include <utility>
#include <vector>

namespace essai {

/* One end of a connector: its connectivities (null pointer: no value) and child flag. */
struct bout {
    const char* min;
    const char* max;
    bool enfant;
};

struct schema_regles {
    modele m;
    bd_base* b = nullptr;
    int nb_tables = 0;
    std::vector<std::pair<ii, bool>> enfants;

    explicit schema_regles(modele mm) : m(mm), b(mm.base) {}

    ii table()
    {
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", m.schema);
        texte_poser(b, t, "table", "nom", "T" + std::to_string(++nb_tables));
        return t;
    }

    /* A connector from `parent` to `enfant`: {parent end, child end}. */
    std::pair<ii, ii> connecteur(const bout& p, const bout& e)
    {
        ii tp = table(), te = table();
        ii conn{};
        bdut_add(b, &conn, mf::comp("connecteur"));
        lier(b, conn, "connecteur", "le_repres_velq", m.schema);
        texte_poser(b, conn, "connecteur", "nom", "C" + std::to_string(nb_tables));
        ii d[2];
        const bout* bouts[2] = {&p, &e};
        ii de[2] = {tp, te}, vers[2] = {te, tp};
        for (int i = 0; i < 2; ++i) {
            bdut_add(b, &d[i], mf::comp("direction"));
            lier(b, d[i], "direction", "le_repres_velq", m.schema);
            lier(b, d[i], "direction", "le_connecteur", conn);
            lier(b, d[i], "direction", "le_table", de[i]);
            lier(b, d[i], "direction", "le_table_etran", vers[i]);
            enfants.emplace_back(d[i], bouts[i]->enfant);
            entier_poser(b, d[i], "direction", "extremite", uint32_t(i));
            if (bouts[i]->min) texte_poser(b, d[i], "direction", "conn_min", bouts[i]->min);
            if (bouts[i]->max) texte_poser(b, d[i], "direction", "conn_max", bouts[i]->max);
        }
        lier(b, d[0], "direction", "le_direction_src", d[1]);
        lier(b, d[1], "direction", "le_direction_src", d[0]);
        return {d[0], d[1]};
    }

    /* The child flags as the cases want them, in a transaction of their own:
    ** the connectors' behaviour deduces them from the connectivities while
    ** these change, and the cases include ends it would never make. */
    void enfants_poser()
    {
        bd_log_garde t(b, "child ends");
        for (const auto& [d, enfant] : enfants) entier_poser(b, d, "direction", "est_enfant", enfant ? 1 : 0);
        t.fin();
    }

    /* A key of the direction's table, of kind 0 and number `no`, linked to the direction. */
    void cle_lier(const ii& direction, uint32_t no)
    {
        ii table = suivre(b, direction, "direction", "le_table");
        ii k{}, lien{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", m.schema);
        lier(b, k, "combinaison", "le_table", table);
        entier_poser(b, k, "combinaison", "categorie", 0);
        entier_poser(b, k, "combinaison", "no_cle", no);
        texte_poser(b, k, "combinaison", "nom", no == 0 ? "PK" : "AK" + std::to_string(no));
        bdut_add(b, &lien, mf::comp("comb_dir"));
        lier(b, lien, "comb_dir", "le_repres_velq", m.schema);
        lier(b, lien, "comb_dir", "le_combinaison", k);
        lier(b, lien, "comb_dir", "le_direction", direction);
        entier_poser(b, lien, "comb_dir", "sequence", 10);
    }
};

/* What a marking allows, in table order: "SET NULL*,RESTRICT" ("*" the default). */
inline std::string permises(const regle_table& t)
{
    std::string s;
    for (const regle_table::entree& e : t.entrees)
        if (e.etat != REGLE_INTERDITE) s += (s.empty() ? "" : ",") + std::string(e.code) + (e.etat == REGLE_DEFAUT ? "*" : "");
    return s;
}

}  // namespace essai
