/*
** The schema copy engine and Tools > Add Schema... inside a real run of qor:
** a sub-schema made of a selection of tables within a scope, whose copies
** point to what they were copied from; a sibling copying everything under
** the same super-schema; the question before an empty copy; and the
** command's dialog end to end.
*/
#include "../engine/integ_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/screens/ecran.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/port.h"
#include "platform/base/vec.h"
#include "modeller/diagram/graphics/graphique.h"

using namespace essai_integ;

namespace {

/* The super-schema holds T1(C1,C2) with an action and a primary key, and T2(X). */
struct source {
    // Holds the base, the project, the super-schema and its sub-schema before the constructor body
    // runs, so everything added below can be linked to them at once.
    deux_schemas s;
    // Both are filled by bdut_add in the constructor. The key stays reachable by name because a
    // later test hangs an entry on it and counts that entry again after a copy.
    ii action{}, cle{};
    source()
    {
        // The letter picks the schema and prefixes the key under which the table is found again:
        // 'S' is the super-schema, so T1 is read back as "S.T1". The tests pass 'U' for the
        // sub-schema.
        s.table('S', "T1", {"C1", "C2"});
        s.table('S', "T2", {"X"});
        // One log guard covers the action and the key. It is ended by fin() before the log is
        // reset, so that the tests start from a log that no longer holds this set-up.
        bd_log_garde g(s.b, "more");
        bdut_add(s.b, &action, mf::comp("action"));
        // The action is linked both to its schema and to T1. The link to T1 is the one that the
        // first test follows backwards, through les_action, to see whether a copied table brought
        // its action along.
        lier(s.b, action, "action", "le_repres_velq", s.super);
        lier(s.b, action, "action", "le_table", s.t.at("S.T1"));
        texte_poser(s.b, action, "action", "nom", "A1");
        bdut_add(s.b, &cle, mf::comp("combinaison"));
        lier(s.b, cle, "combinaison", "le_repres_velq", s.super);
        lier(s.b, cle, "combinaison", "le_table", s.t.at("S.T1"));
        entier_poser(s.b, cle, "combinaison", "categorie", 0);
        entier_poser(s.b, cle, "combinaison", "no_cle", 0);
        g.fin();
        bd_log_reset(s.b);
    }
    // Fills in what the tests share: the super-schema as source, the mode and the chosen tables.
    // Callers then change the source, the scope or the name before they copy. Table names are
    // short ones, prefixed here with "S.", so a name that the super-schema does not hold makes
    // at() throw.
    schema_copie_requete requete(uint32_t mode, std::vector<std::string> tables = {})
    {
        schema_copie_requete r;
        r.base = s.b;
        r.projet = s.m.projet;
        r.source = s.super;
        r.mode = mode;
        // The index operator creates the "table" entry even when no name is given, so a request
        // without tables carries an empty list for that concept and not a missing entry.
        std::vector<db_objet>& v = r.vecteurs[mf::comp("table")];
        for (const std::string& t : tables) v.push_back(s.t.at("S." + t).objet);
        // The objects go in ascending order, whatever the order in which the caller named the
        // tables.
        std::sort(v.begin(), v.end());
        r.messages = SCHEMA_LISTE_AJOUT;
        return r;
    }
    // Follows one link level down, so grandchildren are not in the result. The fixture itself
    // accounts for one sub-schema under the super-schema, which callers must count or exclude.
    std::vector<ii> sous_schemas(const ii& x) const { return s.essai_sch_membres(x, "repres_velq", "les_repres_velq_so"); }
    /* The schema that appeared under `parent` besides those named. */
    ii nouveau(const ii& parent, std::initializer_list<ii> connus) const
    {
        // Schemas are compared by object. With the sub-schemas {sous, copy} and {sous} as the
        // known ones, the first is skipped and the copy is returned. Were there several unknown
        // ones, the first in link order would win.
        for (const ii& x : sous_schemas(parent))
            if (std::none_of(connus.begin(), connus.end(), [&](const ii& k) { return k.objet == x.objet; })) return x;
        // Reached when each sub-schema found is a known one. Callers assert on the result before
        // they use it.
        return ii{};
    }
    // Lists the tables of a given schema as strings such as "T1(C1,C2)". The helper behind it
    // lists the sub-schema for 'U', so the schema asked for takes the place of d.sous during the
    // call. This is why it also works on the super-schema or on a fresh copy.
    std::vector<std::string> tables_de(const ii& schema) const
    {
        deux_schemas& d = const_cast<deux_schemas&>(s);
        ii garde = d.sous;
        d.sous = schema;
        std::vector<std::string> r = d.tables('U');
        // Must come before the return: the tests go on using x.s.sous as the original sub-schema,
        // for instance as the known one given to nouveau.
        d.sous = garde;
        return r;
    }
};

}  // namespace

// T1 is the one table selected and T2 stays out, so the copy must hold "T1(C1,C2)" alone. The rest
// of the test looks at what travels with T1 and at where the links of the copy lead.
TEST(SchemaCopie, ASubSchemaOfChosenTablesWithinMergeMinimalPointsToItsSources)
{
    lancer([&] {
        source x;
        schema_copie_requete r = x.requete(SCHEMA_COPIE_SELECTION, {"T1"});
        scope_etat_predefini(&r.portee, x.s.b, &x.s.m.projet, SCOPE_FUSION_MINIMALE);
        // Points into the request itself, so the request must stay where it is until the copy
        // returns. For the same reason the scope is released after the copy and not before.
        r.appliquer = &r.portee;
        r.nom = "MINI";
        // A name counts when nom_nul is false. The tests below that give none set it to true.
        r.nom_nul = false;
        EXPECT_EQ(schema_copier(&r, 0, &schema_copie_fin_sous), SCHEMA_COPIE_FAITE);
        scope_etat_liberer(&r.portee);
        // Naming the sub-schema that the fixture made leaves the copy as the one that can be
        // found.
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        EXPECT_EQ(texte(x.s.b, n, "repres_velq", "s_nom_local"), "MINI");
        EXPECT_EQ(x.tables_de(n), (std::vector<std::string>{"T1(C1,C2)"}));
        // The line above has just checked that the copy holds one table. As that check does not
        // stop the test, at(0) makes an empty list throw instead of reading past its end.
        ii t1 = x.s.essai_sch_membres(n, "repres_velq", "les_table").at(0);
        // Objects are compared and not names: the copy has the same name as its source, so a name
        // could not tell a link to the source from a link to the copy itself.
        EXPECT_EQ(suivre(x.s.b, t1, "table", "le_table_su").objet, x.s.t.at("S.T1").objet);
        EXPECT_EQ(suivre(x.s.b, t1, "table", "le_user").objet, x.s.user.objet) << "shared occurrences are not copied";
        // Makes two passes, for C1 and C2, as the column list checked above shows. Each copied
        // column must lead through le_colonne_su to a source column of the same name.
        for (const ii& c : x.s.essai_sch_membres(t1, "table", "les_colonne"))
            EXPECT_EQ(texte(x.s.b, suivre(x.s.b, c, "colonne", "le_colonne_su"), "colonne", "nom"),
                      texte(x.s.b, c, "colonne", "nom"));
        // The source T1 has one key and one action. Under the copy the counts must be 1 and 0,
        // which separates what follows its table from what the scope has to add.
        EXPECT_EQ(essai_sch::nombre(x.s.b, t1, "table", "les_combinaison"), 1u) << "keys come with their table";
        EXPECT_EQ(essai_sch::nombre(x.s.b, t1, "table", "les_action"), 0u) << "Merge (minimal) adds no action";
        EXPECT_EQ(x.tables_de(x.s.super), (std::vector<std::string>{"T1(C1,C2)", "T2(X)"})) << "the source is untouched";
        EXPECT_LT(x.s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
    });
}

TEST(SchemaCopie, ASiblingCopiesEverythingUnderTheSameSuperSchema)
{
    lancer([&] {
        source x;
        // The last argument derives this T1 from the super-schema's T1, whereas OWN below has no
        // source. The copy therefore has one table with a derivation link to keep and one without.
        x.s.table('U', "T1", {"C1"}, true);
        x.s.table('U', "OWN", {"Z"});
        schema_copie_requete r = x.requete(SCHEMA_COPIE_TOUT);
        // The source is now the sub-schema. No scope is applied, and both of its tables are
        // expected in the result.
        r.source = x.s.sous;
        // The finishing function decides where the copy goes. With schema_copie_fin_soeur it lands
        // beside its source, under the super-schema; with schema_copie_fin_sous, used in the other
        // tests, it lands under the source.
        EXPECT_EQ(schema_copier(&r, 2, &schema_copie_fin_soeur), SCHEMA_COPIE_FAITE);
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        EXPECT_EQ(x.tables_de(n), (std::vector<std::string>{"OWN(Z)", "T1(C1)"}));
        EXPECT_NE(texte(x.s.b, n, "repres_velq", "s_nom_local"), texte(x.s.b, x.s.sous, "repres_velq", "s_nom_local"))
            << "a sibling gets a local name of its own";
        // OWN is passed over because it has no link to check. The copied T1 must lead to S.T1 and
        // not to the sub-schema's T1 it was copied from, unlike in a sub-schema, whose tables
        // point to what they were copied from.
        for (const ii& t : x.s.essai_sch_membres(n, "repres_velq", "les_table"))
            if (texte(x.s.b, t, "table", "nom") == "T1")
                EXPECT_EQ(suivre(x.s.b, t, "table", "le_table_su").objet, x.s.t.at("S.T1").objet)
                    << "a derivation link keeps its target";
        EXPECT_EQ(x.tables_de(x.s.sous), (std::vector<std::string>{"OWN(Z)", "T1(C1)"}));
    });
}

TEST(SchemaCopie, AnEmptyCopyIsMadeOnlyWhenTheUserAgrees)
{
    lancer([&] {
        source x;
        schema_copie_requete r = x.requete(SCHEMA_COPIE_SELECTION);
        // Answers are put in place before the call, because the question is asked and answered
        // while schema_copier runs.
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(schema_copier(&r, 0, &schema_copie_fin_sous), SCHEMA_COPIE_ECHEC);
        // The return value reports a failure; this field is what tells that the user gave up.
        EXPECT_EQ(r.annule, 1u) << "No abandons without a message";
        // The one sub-schema left is the fixture's own, so nothing of the abandoned copy remains.
        EXPECT_EQ(x.sous_schemas(x.s.super).size(), 1u);
        // A fresh request is built for the second try, since the first one now carries its
        // cancelled state.
        schema_copie_requete r2 = x.requete(SCHEMA_COPIE_SELECTION);
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(schema_copier(&r2, 0, &schema_copie_fin_sous), SCHEMA_COPIE_FAITE);
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        EXPECT_TRUE(x.tables_de(n).empty());
    });
}

TEST(SchemaCopie, AddSchemaFromASelectionOfTablesOffersMergeWhenTheScopeAddsNoTable)
{
    lancer([&] {
        source x;
        // The two dialog answers are used in the order they are given: this one serves Add Schema,
        // the next one the list of tables that the choice in item 12 brings up.
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(dlg_est_actif_item(dlg, 9), 0) << "Root Schema is shown disabled";
            simul_choisir(dlg, 12, 2);
            simul_presser(dlg, 1);
        });
        gui_repondre_dialogue([](fenetre dlg) {
            simul_liste_choisir(dlg, 3, 1);
            simul_presser(dlg, 1);
        });
        gui_repondre_alerte(REP_OUI);     /* the schema's own scope adds nothing: use "Merge" */
        // Returns 1 when a schema was made. The last test of the file shows the 0 that a cancelled
        // dialog gives.
        EXPECT_EQ(schema_ajouter(x.s.b, &x.s.super, 0), 1);
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        // The count is enough here: one row was chosen in the list, so a second table would mean
        // that more than the selection was taken.
        EXPECT_EQ(x.tables_de(n).size(), 1u);
        ii t = x.s.essai_sch_membres(n, "repres_velq", "les_table").at(0);
        // The cast binds the returned temporary to a const reference so that its address can be
        // passed. The temporary lives until the end of the full expression, which covers the call.
        EXPECT_FALSE(ii_est_nul(&(const ii&)suivre(x.s.b, t, "table", "le_table_su")));
    });
}

/* Add Schema on a project: an empty root schema with a representation of its
** own in the project, which carries the default notation font (the schema's
** defaults at commit make it, and the representation's creation its font). */
TEST(SchemaCopie, AnEmptyRootSchemaGetsItsRepresentationWithTheDefaultFont)
{
    lancer([&] {
        deux_schemas s;
        // Collects the roots of the project: the schemas whose link to a super-schema is null. It
        // is called before and after the command, and the difference is the new schema.
        auto racines = [&] {
            std::vector<ii> v;
            for (const ii& x : s.essai_sch_membres(s.m.projet, "projet", "les_repres_velq"))
                if (ii_est_nul(&(const ii&)suivre(s.b, x, "repres_velq", "le_repres_velq_su"))) v.push_back(x);
            return v;
        };
        std::vector<ii> avant = racines();
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        ASSERT_EQ(schema_ajouter(s.b, &s.m.projet, 0), 1);
        std::vector<ii> apres = racines();
        ASSERT_EQ(apres.size(), avant.size() + 1);
        // The new root may stand at either end of the list. The last one is taken first; if it was
        // already there before the command, the first one is taken instead.
        ii n = apres.back();
        for (const ii& x : avant)
            if (x.objet == n.objet) n = apres.front();
        ii r = suivre(s.b, n, "repres_velq", "le_represent");
        ASSERT_FALSE(ii_est_nul(&r)) << "the schema has its representation";
        EXPECT_NE(r.objet, suivre(s.b, s.super, "repres_velq", "le_represent").objet) << "a new one";
        EXPECT_EQ(suivre(s.b, r, "represent", "le_projet").objet, s.m.projet.objet);
        // The expected font is asked from fonte_defaut and not written out here, so the test keeps
        // holding if the default font changes.
        fonte lue{}, attendue{};
        fonte_defaut(&attendue);
        // Stops the test when nothing can be read, since the comparisons below would then look at
        // an empty font.
        ASSERT_TRUE(fonte_attr_lire(s.b, &r, attr("represent", "fonte_not"), &lue));
        EXPECT_STREQ(lue.nom, attendue.nom);
        EXPECT_EQ(lue.taille, attendue.taille);
    });
}

TEST(SchemaCopie, UpdatePossibleValuesReplacesAColumnsValuesByItsDomainsInOrder)
{
    lancer([&] {
        source x;
        bd_base* b = x.s.b;
        // The two domains differ in one point: dom receives values below and vide receives none.
        ii dom{}, vide{};
        {
            bd_log_garde g(b, "domains");
            // The pairs carry pointers, so bdut_add fills the variables declared outside the block
            // and they can still be linked to columns after the loop.
            for (auto [d, nom] : {std::pair{&dom, "D"}, std::pair{&vide, "E"}}) {
                bdut_add(b, d, mf::comp("domaine"));
                lier(b, *d, "domaine", "le_projet", x.s.m.projet);
                texte_poser(b, *d, "domaine", "nom", nom);
            }
            // B is added first but has the higher sequence, 20 against 10, so the expected "A;B;"
            // does not follow the order of creation.
            for (auto [v, seq] : {std::pair{"B", 20u}, std::pair{"A", 10u}}) {
                ii vd{};
                bdut_add(b, &vd, mf::comp("valeur_dom"));
                lier(b, vd, "valeur_dom", "le_domaine", dom);
                lier(b, vd, "valeur_dom", "le_projet", x.s.m.projet);
                texte_poser(b, vd, "valeur_dom", "valeur", v);
                entier_poser(b, vd, "valeur_dom", "sequence", seq);
            }
            lier(b, x.s.c.at("S.T1.C1"), "colonne", "le_domaine", dom);
            lier(b, x.s.c.at("S.T1.C2"), "colonne", "le_domaine", vide);
            // C2 has a value of its own before the command, and its domain has none to offer. It
            // shows that an empty domain does not wipe the column.
            ii garde{};
            bdut_add(b, &garde, mf::comp("valeur_col"));
            lier(b, garde, "valeur_col", "le_colonne", x.s.c.at("S.T1.C2"));
            lier(b, garde, "valeur_col", "le_repres_velq", x.s.super);
            texte_poser(b, garde, "valeur_col", "valeur", "KEEP");
            g.fin();
        }
        // Gives a column's values as one string, ordered by sequence and then by text for equal
        // sequences. The pairs (1,"A") and (2,"B") give "A;B;", and a column without values gives
        // an empty string.
        auto valeurs = [&](const char* c) {
            std::vector<std::pair<uint32_t, std::string>> v;
            for (const ii& o : x.s.essai_sch_membres(x.s.c.at(c), "colonne", "les_valeur_col"))
                v.emplace_back(essai_sch::entier(b, o, "valeur_col", "sequence"), texte(b, o, "valeur_col", "valeur"));
            std::sort(v.begin(), v.end());
            std::string s;
            for (auto& [n, t] : v) s += t + ";";
            return s;
        };
        // Cancel comes first, while C1 is still empty, so the same column shows both that a
        // refusal changes nothing and that the later OK fills it.
        gui_repondre_alerte(REP_ANNULER);
        newera_valeurs_possibles_maj(b, &x.s.super);
        EXPECT_EQ(valeurs("S.T1.C1"), "");
        gui_repondre_alerte(REP_OK);
        newera_valeurs_possibles_maj(b, &x.s.super);
        EXPECT_EQ(valeurs("S.T1.C1"), "A;B;");
        EXPECT_EQ(valeurs("S.T1.C2"), "KEEP;") << "a domain without values leaves the column's own";
    });
}

TEST(SchemaCopie, DuplicatingASuperViewCopiesAllOfItBesideItUnderAUniqueName)
{
    lancer([&] {
        source x;
        x.s.table('U', "T1", {"C1"}, true);
        {
            bd_log_garde g(x.s.b, "superview");
            // Turns the fixture's sub-schema into the SuperView to duplicate. Its name SV1 is the
            // one that the dialog must refuse further down.
            entier_poser(x.s.b, x.s.sous, "repres_velq", "s_categorie", 2);
            texte_poser(x.s.b, x.s.sous, "repres_velq", "s_nom_local", "SV1");
            g.fin();
        }
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0) << "nothing typed yet";
            // The refused text leaves the field empty as a whole; the valid part "bad" is not
            // kept.
            simul_saisir(dlg, 5, "1bad");
            EXPECT_EQ(dlg_libelle(dlg, 5), "") << "an invalid name cannot be typed";
            // Differs from SV1 by case alone, so the refusal shows that names are compared without
            // regard to case.
            simul_saisir(dlg, 5, "sv1");
            // Queued from inside the dialog because the message comes up while the dialog is still
            // running. After it the dialog stays open, and the same answer goes on to type SV2.
            gui_repondre_alerte(REP_OK);    /* "There is already a SuperView with this name." */
            simul_presser(dlg, 1);
            simul_saisir(dlg, 5, "SV2");
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(superview_dupliquer_cmd(x.s.b, &x.s.sous), SCHEMA_COPIE_FAITE);
        std::vector<ii> v = superview_liste(x.s.b, &x.s.super);
        // Stops the test before v[1] is read if the duplicate is missing. The list holds SV1 and
        // then SV2.
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(texte(x.s.b, v[1], "repres_velq", "s_nom_local"), "SV2");
        EXPECT_EQ(x.tables_de(v[1]), (std::vector<std::string>{"T1(C1)"}));
        // The trace is searched for the message, since the final result would be the same if "sv1"
        // had been silently ignored.
        EXPECT_TRUE(std::any_of(gui_journal().begin(), gui_journal().end(), [](const gui_trace& t) {
            return t.texte == "There is already a SuperView with this name.";
        }));
        // The beep counter keeps running, so the check is on the difference. The call on the
        // super-schema must fail with one beep, and no dialog answer is provided for it.
        const int bips = gui_nb_bips();
        EXPECT_EQ(superview_dupliquer_cmd(x.s.b, &x.s.super), SCHEMA_COPIE_ECHEC) << "a root has nothing beside it";
        EXPECT_EQ(gui_nb_bips(), bips + 1);
    });
}

/* A scope concept the scope does not add is left out of the copy even when its own
** predicate would take it: a key comes without the entries that the scope keeps out. */
TEST(SchemaCopie, WhatTheScopeDoesNotAddIsNotCopied)
{
    lancer([&] {
        source x;
        {
            bd_log_garde g(x.s.b, "entry");
            ii mb{};
            // Adds the entry that ties the key to column C1. The fixture's key has none, and
            // without it a count of zero in the copy would prove nothing.
            bdut_add(x.s.b, &mb, mf::comp("comb_coln"));
            lier(x.s.b, mb, "comb_coln", "le_repres_velq", x.s.super);
            lier(x.s.b, mb, "comb_coln", "le_combinaison", x.cle);
            lier(x.s.b, mb, "comb_coln", "le_colonne", x.s.c.at("S.T1.C1"));
            entier_poser(x.s.b, mb, "comb_coln", "sequence", 10);
            g.fin();
            bd_log_reset(x.s.b);
        }
        schema_copie_requete r = x.requete(SCHEMA_COPIE_SELECTION, {"T1"});
        scope_etat_predefini(&r.portee, x.s.b, &x.s.m.projet, SCOPE_FUSION);
        // Clears the one flag SCOPE_C_AJOUT for this concept and keeps its other flags as the
        // predefined scope set them. It has to happen before the copy, which reads the scope
        // through r.appliquer.
        scope_concept_set(&r.portee, mf::comp("comb_coln"),
                          scope_concept_get(&r.portee, mf::comp("comb_coln")) & ~uint32_t(SCOPE_C_AJOUT));
        r.appliquer = &r.portee;
        r.nom_nul = true;
        EXPECT_EQ(schema_copier(&r, 0, &schema_copie_fin_sous), SCHEMA_COPIE_FAITE);
        scope_etat_liberer(&r.portee);
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        ii t1 = x.s.essai_sch_membres(n, "repres_velq", "les_table").at(0);
        std::vector<ii> cles = x.s.essai_sch_membres(t1, "table", "les_combinaison");
        // The key itself must still arrive, so the zero below comes from the entries being left
        // out and not from a missing key. The check also guards cles[0].
        ASSERT_EQ(cles.size(), 1u);
        EXPECT_EQ(essai_sch::nombre(x.s.b, cles[0], "combinaison", "les_comb_coln"), 0u);
        EXPECT_EQ(essai_sch::nombre(x.s.b, x.cle, "combinaison", "les_comb_coln"), 1u) << "the source is untouched";
    });
}

/* "All data entry windows": the sub-schema holds the tables that the open windows of the
** source show, not nothing (and not the question before an empty copy). */
TEST(SchemaCopie, ASubSchemaFromTheDataEntryWindowsHoldsTheTablesTheyShow)
{
    lancer([&] {
        source x;
        ASSERT_NE(ecran_ouvrir_sur(0, "e12tables", x.s.b, &x.s.super), fenetre(0));
        {
            // A vector of ii elements that the test allocates and frees itself. T2 is the one
            // occurrence put in it, so the window shows T2 and not T1.
            hmem v = vec_allouer(qor_ctx(), nullptr, 0, sizeof(ii), 4, 4);
            vec_inserer(qor_ctx(), v, -1, &x.s.t.at("S.T2"));
            EXPECT_EQ(ecrans_occ_maj(x.s.b, &x.s.super, mf::comp("table"), v), 1);
            vec_liberer(qor_ctx(), v);
        }
        // No table is passed with the request: in this mode the list comes from the open windows.
        // They must therefore stay open until the copy is done, and are released after it.
        schema_copie_requete r = x.requete(SCHEMA_COPIE_ECRANS);
        scope_etat_predefini(&r.portee, x.s.b, &x.s.m.projet, SCOPE_FUSION);
        r.appliquer = &r.portee;
        r.nom_nul = true;
        gui_repondre_alerte(REP_NON);     /* were the copy empty, its question would abandon it */
        EXPECT_EQ(schema_copier(&r, 0, &schema_copie_fin_sous), SCHEMA_COPIE_FAITE);
        scope_etat_liberer(&r.portee);
        ecrans_liberer_tous();
        ii n = x.nouveau(x.s.super, {x.s.sous});
        ASSERT_FALSE(ii_est_nul(&n));
        EXPECT_EQ(x.tables_de(n), (std::vector<std::string>{"T2(X)"}));
    });
}

/* Add Schema offers "All data entry windows" first when such windows show the schema's
** tables, even with the schema's diagram window open behind them. */
TEST(SchemaCopie, AddSchemaStartsFromTheDataEntryWindowsThatShowTables)
{
    lancer([&] {
        source x;
        ASSERT_NE(ecran_ouvrir_sur(0, "e12tables", x.s.b, &x.s.super), fenetre(0));
        // Stays at -1 until the dialog runs, which makes a dialog that never appeared visible in
        // the last check.
        int32_t depuis = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            // The position in the combo is compared directly with a copy mode, so the rows must
            // keep the order of the mode values. It is read before Cancel, which closes the dialog
            // and makes the command return 0.
            depuis = dlg_combo_get_sel(dlg, 12);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(schema_ajouter(x.s.b, &x.s.super, 0), 0);
        ecrans_liberer_tous();
        EXPECT_EQ(depuis, int32_t(SCHEMA_COPIE_ECRANS));
    });
}
