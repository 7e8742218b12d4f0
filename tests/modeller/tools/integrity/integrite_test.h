/*
** What the integrity tests share: a schema built by hand (tables, columns,
** connectors with chosen connectivities and sides, keys with their members
** and directions, choices), a verification context whose report is kept in
** memory, and the report cut into its lines.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/relational/edition.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/es.h"
#include "repository/api/ii_membres.h"

#include <map>
#include <sstream>

namespace essai {

// Builds a small schema directly in the database, bypassing any dialog. The builders table,
// colonne, connecteur, cle and choix each open a log guard of their own and end it before they
// answer, so tests call them between guards. conn_poser and nul_poser open none and count on the
// caller's.
struct schema_essai {
    modele m;
    bd_base* b = nullptr;
    // Filled by table() under the name given; a second table of the same name replaces the first
    // one here, though both stay in the schema. The tests that look for leftover walk marks go
    // through this map.
    std::map<std::string, ii> t;

    schema_essai()
    {
        m = modele_creer(0, 0);
        b = m.base;
    }

    ii table(const char* nom, bool vue = false)
    {
        bd_log_garde g(b, "table");
        ii x{};
        bdut_add(b, &x, mf::comp("table"));
        lier(b, x, "table", "le_repres_velq", m.schema);
        texte_poser(b, x, "table", "nom", nom);
        if (vue) entier_poser(b, x, "table", "est_vue", 1);
        g.fin();
        t[nom] = x;
        return x;
    }

    // The tests pass categorie 1 for a column that comes from a foreign key and leave 0 for a
    // column of the table's own.
    ii colonne(const ii& table, const char* nom, uint32_t categorie = 0)
    {
        bd_log_garde g(b, "column");
        ii c{};
        bdut_add(b, &c, mf::comp("colonne"));
        lier(b, c, "colonne", "le_repres_velq", m.schema);
        lier(b, c, "colonne", "le_table", table);
        texte_poser(b, c, "colonne", "nom", nom);
        entier_poser(b, c, "colonne", "categorie", categorie);
        g.fin();
        return c;
    }

    /* A connector `nom` from t1 to t2; answers its direction from t1, then
    ** the opposite one.  The sides the child rule chose are then set as
    ** asked: -1 leaves them. */
    std::pair<ii, ii> connecteur(const char* nom, const ii& t1, const ii& t2, const char* min1, const char* max1,
                                 const char* min2, const char* max2, int enfant1 = -1, int enfant2 = -1)
    {
        ii d1{};
        {
            bd_log_garde g(b, "connector");
            direction_creer(&d1, &m.schema, &t1, &t2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
            g.fin();
        }
        ii k = suivre(b, d1, "direction", "le_connecteur");
        ii d2{};
        // direction_creer hands back one direction, so the other is found as the connector's
        // member with a different objet. Comparing tables instead would fail for a connector from
        // a table to itself, such as K33 on T3.
        for (const ii& d : ii_membres(b, &k, attr("connecteur", "les_direction")))
            if (d.objet != d1.objet) d2 = d;
        bd_log_garde g(b, "connectivities");
        texte_poser(b, k, "connecteur", "nom", nom);
        conn_poser(d1, min1, max1);
        conn_poser(d2, min2, max2);
        g.fin();
        // The sides are written in a second guard, after the one for the connectivities has ended,
        // so that the values asked for come last and replace what the child rule chose.
        bd_log_garde g2(b, "sides");
        if (enfant1 >= 0) entier_poser(b, d1, "direction", "est_enfant", uint32_t(enfant1));
        if (enfant2 >= 0) entier_poser(b, d2, "direction", "est_enfant", uint32_t(enfant2));
        g2.fin();
        return {d1, d2};
    }

    // A null pointer stores a null attribute, which is not the same as an empty text; the cases
    // with missing connectivities depend on it.
    void conn_poser(const ii& d, const char* min, const char* max)
    {
        if (min) texte_poser(b, d, "direction", "conn_min", min);
        else nul_poser(d, "direction", "conn_min");
        if (max) texte_poser(b, d, "direction", "conn_max", max);
        else nul_poser(d, "direction", "conn_max");
    }

    void nul_poser(const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        // The value carries the attribute's own type even though it is null, and no content is
        // filled in.
        v.type = attr(c, a)->pmtype;
        v.flags = BD_VAL_NUL;
        bdut_modifier(b, &o, attr(c, a), &v);
    }

    void drapeau(const ii& o, const char* c, const char* a, uint32_t oui)
    {
        bd_log_garde g(b, "flag");
        entier_poser(b, o, c, a, oui);
        g.fin();
    }

    /* A combination of the table with its directions and columns. */
    ii cle(const ii& table, const char* nom, uint32_t categorie, uint32_t no_cle, std::vector<ii> directions,
           std::vector<ii> colonnes)
    {
        bd_log_garde g(b, "key");
        ii k{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", m.schema);
        lier(b, k, "combinaison", "le_table", table);
        entier_poser(b, k, "combinaison", "categorie", categorie);
        entier_poser(b, k, "combinaison", "no_cle", no_cle);
        texte_poser(b, k, "combinaison", "nom", nom);
        // Columns are numbered 10, 20, 30 in the order given; the direction members take no
        // sequence.
        uint32_t seq = 10;
        for (const ii& d : directions) {
            ii kd{};
            bdut_add(b, &kd, mf::comp("comb_dir"));
            lier(b, kd, "comb_dir", "le_repres_velq", m.schema);
            lier(b, kd, "comb_dir", "le_combinaison", k);
            lier(b, kd, "comb_dir", "le_direction", d);
        }
        for (const ii& c : colonnes) {
            ii kc{};
            bdut_add(b, &kc, mf::comp("comb_coln"));
            lier(b, kc, "comb_coln", "le_repres_velq", m.schema);
            lier(b, kc, "comb_coln", "le_combinaison", k);
            lier(b, kc, "comb_coln", "le_colonne", c);
            entier_poser(b, kc, "comb_coln", "sequence", seq);
            seq += 10;
        }
        g.fin();
        return k;
    }

    /* A table with its own primary key of one base column. */
    ii table_cle(const char* nom)
    {
        ii x = table(nom);
        // The column is created while the arguments are evaluated, so its guard has ended before
        // cle opens the next one.
        cle(x, (std::string("PK ") + nom).c_str(), 0, 0, {}, {colonne(x, (std::string("ID ") + nom).c_str())});
        return x;
    }

    ii choix(const ii& table, const char* nom, const char* min, const char* max, bool spec,
             std::vector<ii> directions)
    {
        bd_log_garde g(b, "choice");
        ii x{};
        bdut_add(b, &x, mf::comp("choix"));
        lier(b, x, "choix", "le_table", table);
        lier(b, x, "choix", "le_repres_velq", m.schema);
        texte_poser(b, x, "choix", "nom", nom);
        // A null min or max is merely not written, which leaves the new choice its default
        // connectivities; a test that wants real nulls clears them afterwards with nul_poser.
        if (min) texte_poser(b, x, "choix", "conn_min", min);
        if (max) texte_poser(b, x, "choix", "conn_max", max);
        entier_poser(b, x, "choix", "est_spec", spec ? 1 : 0);
        g.fin();
        for (const ii& d : directions) {
            bd_log_garde g2(b, "choice direction");
            // The link sits on the direction, not on the choice, so a direction passed to a second
            // choice would leave the first.
            lier(b, d, "direction", "le_choix", x);
            g2.fin();
        }
        return x;
    }

    void nom_poser(const char* nom)
    {
        bd_log_garde g(b, "schema name");
        texte_poser(b, m.schema, "repres_velq", "s_nom_local", nom);
        g.fin();
    }

    bool verifie() const
    {
        bd_valeur v{};
        bdut_consulter(b, &m.schema, attr("repres_velq", "s_est_verifie"), &v);
        // A flag that was never set is null and counts as not verified.
        return !(v.flags & BD_VAL_NUL) && v.octets[0] != 0;
    }
};

/* A context on the schema whose report is kept in memory, headers as the
** driver leaves them at the start of a run. */
struct contexte_essai {
    integrite_ctx c;
    // titre selects the heading written above the findings: 4 gives the connector analysis, 5 the
    // combination analysis.
    explicit contexte_essai(const schema_essai& s, uint32_t titre = 4)
    {
        integrite_progs_preparer();
        c.schema = s.m.schema;
        c.base = s.b;
        c.titre_message = titre;
        // EXPECT_ is used because the ASSERT_ macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &c.rapport, ES_MEMOIRE, 0, nullptr, nullptr), 0);
    }
    ~contexte_essai() { es_abandonner(qor_ctx(), &c.rapport); }
    // The answer is a separate string, so it stays usable after the destructor has dropped the
    // report.
    std::string texte() const { return es_get_texte(&c.rapport); }
};

/* The report's lines, empty ones dropped, blanks at either end kept. */
inline std::vector<std::string> lignes(const std::string& t)
{
    std::vector<std::string> v;
    std::istringstream in(t);
    std::string l;
    while (std::getline(in, l)) {
        // The carriage return goes first, so that a blank line ended by "\r\n" is seen as empty
        // and dropped too.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) v.push_back(l);
    }
    return v;
}

}  // namespace essai
