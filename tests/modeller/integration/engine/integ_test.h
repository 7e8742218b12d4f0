/*
** What the integration tests share: a model made by File > New inside a
** real run of qor, a sub-schema under its root, tables and columns made on
** either side (a sub-schema's occurrence derived from the root's by its
** derivation link), a request with every right of the scope, and the
** report captured as the report viewer receives it.
*/
#pragma once

#include "../schemas/schemas_test.h"

#include "modeller/integration/engine/integ.h"

#include "platform/base/es.h"

#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace essai_integ {

using namespace essai;

/* The report viewer of the run: keeps the text and answers the evaluation. */
struct visionneuse {
    std::string texte;
    int accepter = 0;
    visionneuse()
    {
        es_set_visionneuse({[](contexte_module*, es_flux*, void*, const char*, int32_t) -> void* { return nullptr; },
                            [this](contexte_module*, es_flux* f, const std::string& t) {
                                texte += t;
                                if (f->evaluation) f->accepter = accepter;
                            }});
    }
    ~visionneuse() { es_set_visionneuse({}); }
};

struct deux_schemas {
    modele m;
    bd_base* b = nullptr;
    ii super{}, sous{}, user{};
    std::map<std::string, ii> t;    /* "S.T1" (super) or "U.T1" (sub) */
    std::map<std::string, ii> c;    /* "S.T1.C1" */

    deux_schemas() : m(modele_creer(0, 0)), b(m.base)
    {
        super = m.schema;
        sous = essai_sch::schema_ajouter(b, m, super, "SUB");
        bd_log_garde g(b, "owner");
        bdut_add(b, &user, mf::comp("user"));
        lier(b, user, "user", "le_projet", m.projet);
        texte_poser(b, user, "user", "nom", "U");
        g.fin();
    }

    const ii& schema_de(char cote) const { return cote == 'S' ? super : sous; }

    /* A table of one side with columns "NAME[:LENGTH]", derived column by
    ** column from the super-schema's table of the same name when `derive`. */
    ii table(char cote, const std::string& nom, std::initializer_list<std::string> colonnes, bool derive = false)
    {
        bd_log_garde g(b, "table");
        ii x{};
        bdut_add(b, &x, mf::comp("table"));
        lier(b, x, "table", "le_repres_velq", schema_de(cote));
        lier(b, x, "table", "le_user", user);
        texte_poser(b, x, "table", "nom", nom);
        std::string cle = std::string(1, cote) + "." + nom;
        if (derive) lier(b, x, "table", "le_table_su", t.at("S." + nom));
        uint32_t seq = 0;
        for (const std::string& d : colonnes) {
            std::string n = d.substr(0, d.find(':'));
            ii col{};
            bdut_add(b, &col, mf::comp("colonne"));
            lier(b, col, "colonne", "le_repres_velq", schema_de(cote));
            lier(b, col, "colonne", "le_table", x);
            texte_poser(b, col, "colonne", "nom", n);
            entier_poser(b, col, "colonne", "sequence", seq += 10);
            if (d.find(':') != std::string::npos)
                entier_poser(b, col, "colonne", "longueur", uint32_t(std::stoul(d.substr(d.find(':') + 1))));
            auto su = c.find("S." + nom + "." + n);
            if (derive && su != c.end()) lier(b, col, "colonne", "le_colonne_su", su->second);
            c[cle + "." + n] = col;
        }
        g.fin();
        bd_log_reset(b);
        return t[cle] = x;
    }

    /* A connector of one side between two of its tables (parent first), with its two directions. */
    ii connecteur(char cote, const std::string& nom, const std::string& parent, const std::string& enfant)
    {
        bd_log_garde g(b, "connector");
        std::string p = std::string(1, cote) + "." + parent, e = std::string(1, cote) + "." + enfant;
        ii cn{}, dp{}, dc{};
        bdut_add(b, &cn, mf::comp("connecteur"));
        lier(b, cn, "connecteur", "le_repres_velq", schema_de(cote));
        texte_poser(b, cn, "connecteur", "nom", nom);
        for (auto [d, t, autre, x] : {std::tuple{&dp, p, e, 0u}, {&dc, e, p, 1u}}) {
            bdut_add(b, d, mf::comp("direction"));
            lier(b, *d, "direction", "le_repres_velq", schema_de(cote));
            lier(b, *d, "direction", "le_connecteur", cn);
            lier(b, *d, "direction", "le_table", t_at(t));
            lier(b, *d, "direction", "le_table_etran", t_at(autre));
            entier_poser(b, *d, "direction", "est_enfant", x);
            entier_poser(b, *d, "direction", "extremite", x);
        }
        lier(b, dp, "direction", "le_direction_src", dc);
        lier(b, dc, "direction", "le_direction_src", dp);
        g.fin();
        bd_log_reset(b);
        return cn;
    }
    const ii& t_at(const std::string& k) const { return t.at(k); }

    /* A request from the sub-schema into the super-schema with every right. */
    integ_requete requete(uint32_t options = 0) const
    {
        integ_requete r;
        r.base_source = r.base_destination = b;
        r.schema_source = sous;
        r.schema_destination = super;
        r.options = INTEG_O_SOURCE_DERIVEE | options;
        r.options_rapport = INTEG_R_RAPPORT | INTEG_R_VALEURS;
        r.portee.defaut = 7;
        return r;
    }

    /* A side's tables, sorted, each with its columns in sequence order: "T1(C1,C2)". */
    std::vector<std::string> tables(char cote) const
    {
        std::vector<std::string> r;
        for (const ii& x : essai_sch_membres(schema_de(cote), "repres_velq", "les_table")) {
            std::vector<std::pair<uint32_t, std::string>> cols;
            for (const ii& col : essai_sch_membres(x, "table", "les_colonne"))
                cols.emplace_back(essai_sch::entier(b, col, "colonne", "sequence"), texte(b, col, "colonne", "nom"));
            std::sort(cols.begin(), cols.end());
            std::string s = texte(b, x, "table", "nom") + "(";
            for (size_t i = 0; i < cols.size(); ++i) s += (i ? "," : "") + cols[i].second;
            r.push_back(s + ")");
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<ii> essai_sch_membres(const ii& o, const char* comp, const char* lien) const
    {
        std::vector<ii> v;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &o, attr(comp, lien), &x);
        while (ii_enum_suivant(&e)) v.push_back(x);
        ii_enum_fin(&e);
        return v;
    }
    ii colonne(char cote, const std::string& table, const std::string& nom) const
    {
        for (const ii& x : essai_sch_membres(schema_de(cote), "repres_velq", "les_table"))
            if (texte(b, x, "table", "nom") == table)
                for (const ii& col : essai_sch_membres(x, "table", "les_colonne"))
                    if (texte(b, col, "colonne", "nom") == nom) return col;
        return ii{};
    }
};

/* A member of a column (a format, a value) on one side: named `nom` by its key attribute `cle`,
** `attribut` set to `valeur`, at `seq` when not 0, derived from `su` when given. */
inline ii membre_colonne(deux_schemas& s, char cote, const ii& col, const char* comp, const char* cle,
                         const std::string& nom, const char* attribut, const std::string& valeur, uint32_t seq,
                         const ii* su = nullptr)
{
    bd_log_garde g(s.b, "member");
    ii x{};
    bdut_add(s.b, &x, mf::comp(comp));
    lier(s.b, x, comp, "le_repres_velq", s.schema_de(cote));
    lier(s.b, x, comp, "le_colonne", col);
    texte_poser(s.b, x, comp, cle, nom);
    texte_poser(s.b, x, comp, attribut, valeur);
    if (seq) entier_poser(s.b, x, comp, "sequence", seq);
    if (su) lier(s.b, x, comp, "le_svw_format_su", *su);
    g.fin();
    bd_log_reset(s.b);
    return x;
}

/* A run with its report: the run's result and the text the viewer received. */
inline std::pair<int, std::string> integrer(integ_requete& r, int accepter = 0)
{
    visionneuse v;
    v.accepter = accepter;
    es_flux f{};
    es_ouvrir2(qor_ctx(), nullptr, &f, ES_RAPPORT, 0, nullptr, "Schema Integration");
    r.rapport = &f;
    int res = integ_executer(&r);
    if (es_est_ouvert(&f)) es_fermer2(qor_ctx(), &f);
    return {res, v.texte};
}

/* Answers the next decision dialogs with OK. */
inline void accepter_dialogues(int n)
{
    for (int i = 0; i < n; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
}

inline bool contient(const std::string& texte, const std::string& morceau)
{
    return texte.find(morceau) != std::string::npos;
}

}  // namespace essai_integ
