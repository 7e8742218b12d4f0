/*
** What the view tests share.  The super-schema: EMP (EMP_ID, NAME, HOME_ID,
** WORK_ID; primary key on EMP_ID) and CITY (CITY_ID, CNAME; primary key on
** CITY_ID), joined by two one-to-many connectors whose foreign keys are
** HOME_ID and WORK_ID.  The view sub-schema "VS" (category 3): the master
** table EMPV over EMP, with E_ID (super column EMP_ID), and HOME and WORK,
** copies of CNAME of CITYV (over CITY) through the sub-directions of the
** two connectors.  The reports closed during a test are kept by title.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/tools/views/vues.h"

#include "repository/api/ii_membres.h"

#include "platform/base/es.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace essai {

// Takes over the report viewer for as long as it lives, so it must exist before the run whose
// report is wanted. The callbacks keep a pointer to this object: a copy would not receive
// anything.
struct rapports_vues {
    std::vector<std::pair<std::string, std::string>> vus;
    // The title is given when a report opens and the text when it closes; the stream's address
    // joins the two. A later report at the same address overwrites the title on opening.
    std::map<const es_flux*, std::string> titres;
    rapports_vues()
    {
        es_set_visionneuse({[this](contexte_module*, es_flux* f, void*, const char* titre, int32_t) -> void* {
                                titres[f] = titre ? titre : "";
                                return nullptr;
                            },
                            [this](contexte_module*, es_flux* f, const std::string& t) { vus.emplace_back(titres[f], t); }});
    }
    ~rapports_vues() { es_set_visionneuse({}); }
    std::string dernier() const { return vus.empty() ? "<none>" : vus.back().first + "|" + vus.back().second; }
};

// Builds the whole model in its constructor and leaves the occurrences public for tests to alter.
// The building methods open no transaction themselves, so a caller holds a bd_log_garde around
// them. m stays declared before b, which is initialised from it.
struct schema_vues {
    modele m;
    bd_base* b = nullptr;
    ii user{}, vs{};
    ii emp{}, city{}, emp_id{}, name{}, home_id{}, work_id{}, city_id{}, cname{};
    ii dir_home{}, dir_work{};                  /* the super child directions EMP -> CITY */
    ii empv{}, cityv{}, e_id{}, home{}, work{}, v_cname{};
    ii sdir_home{}, sdir_work{};                /* their sub-directions EMPV -> CITYV */

    // The owner is the fixture's user, which must have been added before the first table. A null
    // code leaves the coded name unset.
    ii table(const ii& schema, const char* nom, const char* code)
    {
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", schema);
        lier(b, t, "table", "le_user", user);
        texte_poser(b, t, "table", "nom", nom);
        if (code) texte_poser(b, t, "table", "nom_code", code);
        return t;
    }
    ii colonne(const ii& schema, const ii& t, const char* nom, uint32_t seq, const char* code)
    {
        ii col{};
        bdut_add(b, &col, mf::comp("colonne"));
        lier(b, col, "colonne", "le_repres_velq", schema);
        lier(b, col, "colonne", "le_table", t);
        texte_poser(b, col, "colonne", "nom", nom);
        if (code) texte_poser(b, col, "colonne", "nom_code", code);
        entier_poser(b, col, "colonne", "sequence", seq);
        return col;
    }
    // Adds a key and numbers its members 10, 20 and so on in list order. The kinds used here are 0
    // for a primary key, 1 for a foreign key, and 6 and 7 for the source and target of a copied
    // column. An empty list leaves the key bare for a caller that needs the member itself, to link
    // it further.
    ii cle(const ii& schema, const ii& t, uint32_t genre, uint32_t no, std::initializer_list<ii> colonnes)
    {
        ii k{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", schema);
        lier(b, k, "combinaison", "le_table", t);
        entier_poser(b, k, "combinaison", "categorie", genre);
        entier_poser(b, k, "combinaison", "no_cle", no);
        uint32_t s = 0;
        for (const ii& col : colonnes) membre(schema, k, col, s += 10);
        return k;
    }
    ii membre(const ii& schema, const ii& k, const ii& col, uint32_t seq)
    {
        ii mb{};
        bdut_add(b, &mb, mf::comp("comb_coln"));
        lier(b, mb, "comb_coln", "le_repres_velq", schema);
        lier(b, mb, "comb_coln", "le_combinaison", k);
        lier(b, mb, "comb_coln", "le_colonne", col);
        entier_poser(b, mb, "comb_coln", "sequence", seq);
        return mb;
    }
    /* A connector from `enfant` to `parent`: its child direction. */
    ii connecteur(const ii& schema, const ii& enfant, const ii& parent)
    {
        ii conn{};
        bdut_add(b, &conn, mf::comp("connecteur"));
        lier(b, conn, "connecteur", "le_repres_velq", schema);
        ii fille{}, mere{};
        bdut_add(b, &fille, mf::comp("direction"));
        bdut_add(b, &mere, mf::comp("direction"));
        // Both directions are filled in the same way with their ends swapped. The tuples copy the
        // occurrences, so they are made after both bdut_add calls have identified them.
        for (auto [d, de, vers, est_enfant] : {std::tuple{fille, enfant, parent, 1u}, std::tuple{mere, parent, enfant, 0u}}) {
            lier(b, d, "direction", "le_repres_velq", schema);
            lier(b, d, "direction", "le_connecteur", conn);
            lier(b, d, "direction", "le_table", de);
            lier(b, d, "direction", "le_table_etran", vers);
            entier_poser(b, d, "direction", "est_enfant", est_enfant);
        }
        // The maxima are seen from each side: one EMP row reaches one CITY row, while a CITY row
        // may be reached by many EMP rows.
        texte_poser(b, fille, "direction", "conn_max", "1");
        texte_poser(b, mere, "direction", "conn_max", "N");
        // Each direction names the other as its opposite; copie follows this link to get from the
        // child side to the parent side.
        lier(b, fille, "direction", "le_direction_src", mere);
        lier(b, mere, "direction", "le_direction_src", fille);
        return fille;
    }
    /* A foreign key through child direction `d`, its member's origin the parent key's member. */
    void etrangere(const ii& d, const ii& enfant, const ii& col, const ii& primaire_parent, uint32_t no)
    {
        ii fk = cle(m.schema, enfant, 1, no, {});
        lier(b, fk, "combinaison", "le_direction", d);
        lier(b, fk, "combinaison", "le_combinaison_cv", primaire_parent);
        ii mb = membre(m.schema, fk, col, 10);
        ii origine{};
        // Fetches one member of the parent's key, which is enough because the primary key of CITY
        // has a single column. A key of several columns would need one foreign member for each.
        bdut_join(b, &primaire_parent, attr("combinaison", "les_comb_coln"), &origine);
        // This link pairs the columns of the join: with HOME_ID as member and CITY_ID as origin,
        // the rule gets CITY.CITY_ID = EMP.HOME_ID.
        lier(b, mb, "comb_coln", "le_comb_coln_cv", origine);
    }
    /* Column `derivee` of the sub-table copies `source` of CITYV through sub-direction `d`. */
    void copie(const ii& d, const ii& derivee, const ii& source, uint32_t no)
    {
        // A copy is two keys facing each other over one connector: a source on CITYV held by the
        // opposite direction, and a target on EMPV held by `d`, which points back to the source.
        // The direction is what tells HOME from WORK, since both copy the same column.
        ii src = cle(vs, cityv, 6, no, {});
        ii opposee = suivre(b, d, "direction", "le_direction_src");
        lier(b, src, "combinaison", "le_direction", opposee);
        ii tgt = cle(vs, empv, 7, no, {});
        lier(b, tgt, "combinaison", "le_direction", d);
        lier(b, tgt, "combinaison", "le_combinaison_cv", src);
        ii ms = membre(vs, src, source, 10), mt = membre(vs, tgt, derivee, 10);
        // Links at member level too, so the derived column leads to the exact column it copies.
        lier(b, mt, "comb_coln", "le_comb_coln_cv", ms);
        entier_poser(b, derivee, "colonne", "est_deriv_cpy", 1);
    }

    // Everything is built in one transaction, in order of need: the owner before the tables, the
    // key of CITY before the foreign keys that refer to it, and the super-schema before the
    // sub-schema linked to it.
    schema_vues() : m(modele_creer(0, 0)), b(m.base)
    {
        bd_log_garde t(b, "views");
        bdut_add(b, &user, mf::comp("user"));
        lier(b, user, "user", "le_projet", m.projet);
        texte_poser(b, user, "user", "nom", "DBO");
        texte_poser(b, user, "user", "nom_code", "DBO");
        emp = table(m.schema, "EMP", "EMP");
        city = table(m.schema, "CITY", "CITY");
        emp_id = colonne(m.schema, emp, "EMP_ID", 10, "EMP_ID");
        name = colonne(m.schema, emp, "NAME", 20, "NAME");
        home_id = colonne(m.schema, emp, "HOME_ID", 30, "HOME_ID");
        work_id = colonne(m.schema, emp, "WORK_ID", 40, "WORK_ID");
        city_id = colonne(m.schema, city, "CITY_ID", 10, "CITY_ID");
        cname = colonne(m.schema, city, "CNAME", 20, "CNAME");
        cle(m.schema, emp, 0, 0, {emp_id});
        ii pk_city = cle(m.schema, city, 0, 0, {city_id});
        // Two connectors between the same two tables are the point of this model: they make the
        // rule reach CITY twice.
        dir_home = connecteur(m.schema, emp, city);
        dir_work = connecteur(m.schema, emp, city);
        etrangere(dir_home, emp, home_id, pk_city, 1);
        etrangere(dir_work, emp, work_id, pk_city, 2);

        bdut_add(b, &vs, mf::comp("repres_velq"));
        lier(b, vs, "repres_velq", "le_projet", m.projet);
        lier(b, vs, "repres_velq", "le_repres_velq_su", m.schema);
        texte_poser(b, vs, "repres_velq", "s_nom_local", "VS");
        entier_poser(b, vs, "repres_velq", "s_categorie", 3);
        empv = table(vs, "EMPV", "EMPV");
        cityv = table(vs, "CITYV", "CITYV");
        // CITYV is not marked as a master table, so the tests find a single candidate, EMPV.
        entier_poser(b, empv, "table", "est_maitresse", 1);
        lier(b, empv, "table", "le_table_su", emp);
        lier(b, cityv, "table", "le_table_su", city);
        e_id = colonne(vs, empv, "E_ID", 10, "E_ID");
        home = colonne(vs, empv, "HOME", 20, "HOME");
        work = colonne(vs, empv, "WORK", 30, "WORK");
        v_cname = colonne(vs, cityv, "CNAME", 10, "CNAME");
        // E_ID and CNAME have a super column of their own. HOME and WORK are given none; they are
        // traced through the copies made below.
        lier(b, e_id, "colonne", "le_colonne_su", emp_id);
        lier(b, v_cname, "colonne", "le_colonne_su", cname);
        sdir_home = connecteur(vs, empv, cityv);
        sdir_work = connecteur(vs, empv, cityv);
        // Ties each sub-connector to its own super-connector. Swapped, HOME would be joined
        // through WORK_ID.
        lier(b, sdir_home, "direction", "le_direction_su", dir_home);
        lier(b, sdir_work, "direction", "le_direction_su", dir_work);
        copie(sdir_home, home, v_cname, 1);
        copie(sdir_work, work, v_cname, 2);
        t.fin();
        bd_log_reset(b);
    }

    /* The tables of the schema named `nom`. */
    std::vector<ii> tables(const char* nom) const
    {
        // Looks in the super-schema alone, where views are generated, and compares names, not
        // coded names. The result is empty when nothing matches, so check that before taking
        // element 0.
        std::vector<ii> r;
        for (const ii& x : ii_membres(b, &m.schema, attr("repres_velq", "les_table")))
            if (texte(b, x, "table", "nom") == nom) r.push_back(x);
        return r;
    }
    /* A view's columns: "name:code" in sequence order. */
    std::string colonnes(const ii& t) const
    {
        // The map puts the columns in sequence order whatever order the members are read in. Two
        // columns with the same sequence would show as one.
        std::map<uint32_t, std::string> par_seq;
        for (const ii& c : ii_membres(b, &t, attr("table", "les_colonne"))) {
            par_seq[cpt::lire_entier(b, &c, attr("colonne", "sequence"))] = texte(b, c, "colonne", "nom") + ":" + texte(b, c, "colonne", "nom_code");
        }
        std::string r;
        for (const auto& [s, x] : par_seq) r += (r.empty() ? "" : " ") + x;
        return r;
    }
};

}  // namespace essai
