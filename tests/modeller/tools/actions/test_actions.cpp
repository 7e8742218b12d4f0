/*
** Generate > Actions over a new model's schema (its eleven action
** categories) with two tables shown in two diagrams: the dialog lists the
** categories in sequence order and starts "For Selected Tables" from the
** diagrams' selection; each table gets one action per chosen category,
** never two of one name, with the category's name and the next sequence;
** a table selected in two diagrams is taken once; the diagram shows
** actions afterwards; one Undo takes a run back.
*/
#include "../../modelfile/modelfile_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/tools/actions/actions.h"

#include "platform/base/gui/liste.h"
#include "repository/api/ii_membres.h"

using namespace essai;

namespace {

// Builds the schema that both tests use and reads the results back. T1 has a symbol in each of the
// two diagrams and T2 has one in the first only. The tests pick tables with actions_tables,
// categories through actions_dlg or by name, create with actions_categories_appliquer, and compare
// what actions() returns. The helpers table, diagramme and symbole open no transaction and rely on
// the constructor's, while choisir opens its own.
struct schema_actions {
    modele m;
    // Must stay declared after m: members are initialised in declaration order and b is taken from
    // m.base.
    bd_base* b = nullptr;
    ii t1{}, t2{}, d1{}, d2{}, rep1{}, rep2{};

    ii table(const char* nom)
    {
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", m.schema);
        texte_poser(b, t, "table", "nom", nom);
        return t;
    }
    ii diagramme()
    {
        ii d{};
        bdut_add(b, &d, mf::comp("diagramme"));
        lier(b, d, "diagramme", "le_repres_velq", m.schema);
        return d;
    }
    /* A table symbol of `t` in diagram `d`. */
    ii symbole(const ii& d, const ii& t)
    {
        // Shared by all instances and never reset, so symbol numbers keep growing and do not
        // repeat between the two diagrams.
        static uint32_t numero = 0;
        ii rg{}, r{};
        // A symbol does not point at its table directly: rep_graphique leads to rg_table by
        // le_role, and rg_table to the table by le_table. Each symbol gets its own rg_table, so T1
        // has two.
        bdut_add(b, &rg, mf::comp("rg_table"));
        lier(b, rg, "rg_table", "le_repres_velq", m.schema);
        lier(b, rg, "rg_table", "le_table", t);
        bdut_add(b, &r, mf::comp("rep_graphique"));
        entier_poser(b, r, "rep_graphique", "numero", ++numero);
        lier(b, r, "rep_graphique", "le_diagramme", d);
        lier(b, r, "rep_graphique", "le_repres_velq", m.schema);
        lier(b, r, "rep_graphique", "le_role", rg);
        entier_poser(b, r, "rep_graphique", "type_role", 22200);
        return r;
    }
    void choisir(const ii& r, int oui)
    {
        bd_log_garde t(b, "Select");
        entier_poser(b, r, "rep_graphique", "est_select", uint32_t(oui));
        t.fin();
    }

    schema_actions() : m(modele_creer(0, 0)), b(m.base)
    {
        bd_log_garde t(b, "tables");
        t1 = table("T1");
        t2 = table("T2");
        d1 = diagramme();
        d2 = diagramme();
        rep1 = symbole(d1, t1);
        rep2 = symbole(d2, t1);
        symbole(d1, t2);
        t.fin();
        // Done once the schema stands, so that a later undo concerns the steps of the test and not
        // this construction.
        bd_log_reset(b);
    }

    /* A table's actions: "name:sequence:category name". */
    std::vector<std::string> actions(const ii& t) const
    {
        std::vector<std::string> r;
        for (const ii& a : ii_membres(b, &t, attr("table", "les_action"))) {
            ii c = suivre(b, a, "action", "le_categ_action");
            // An action without a category shows "-" in the third place, so a lost link is visible
            // in a comparison.
            r.push_back(texte(b, a, "action", "nom") + ":" +
                        std::to_string(cpt::lire_entier(b, &a, attr("action", "sequence"))) + ":" +
                        (ii_est_nul(&c) ? "-" : texte(b, c, "categ_action", "nom")));
        }
        // Orders by text, hence by name first and not by sequence: "Modify:20:Update" comes before
        // "Query:10:Query".
        std::sort(r.begin(), r.end());
        return r;
    }
    ii categorie(const char* nom) const
    {
        for (const ii& c : ii_membres(b, &m.schema, attr("repres_velq", "les_categ_action")))
            if (texte(b, c, "categ_action", "nom") == nom) return c;
        // No match gives a null ii, which a caller would pass on as a category without any error
        // here.
        return ii{};
    }
};

}  // namespace

TEST(Actions, TheDialogListsTheCategoriesAndStartsFromTheDiagramsSelection)
{
    qor_run run = lancer([&] {
        schema_actions s;
        // The last argument 1 keeps to tables selected in a diagram, so nothing comes back yet;
        // with 0 both tables do.
        EXPECT_TRUE(actions_tables(s.b, &s.m.schema, 1).empty());
        s.choisir(s.rep1, 1);
        s.choisir(s.rep2, 1);
        auto choisies = actions_tables(s.b, &s.m.schema, 1);
        ASSERT_EQ(choisies.size(), 1u) << "a table selected in two diagrams is taken once";
        EXPECT_EQ(choisies[0].objet, s.t1.objet);
        EXPECT_EQ(actions_tables(s.b, &s.m.schema, 0).size(), 2u);

        std::vector<std::string> lignes;
        // The start value -1 is neither 0 nor 1, so the checks below fail if the callback never
        // ran.
        int coche = -1, generer_avant = -1, generer_apres = -1;
        // Registered before actions_dlg is called, because it acts while that call has the dialog
        // open. Item 7 is the list, 6 the box, 1 accepts and 2 cancels.
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t l = 0; l < liste_get_nb(dlg, 7); ++l) {
                std::string r;
                for (int k = 0; k < liste_nb_colonnes(dlg, 7); ++k) {
                    char t[64] = {};
                    liste_get_texte(dlg, 7, l, k, t, sizeof t);
                    // Each cell is closed by "|", so the expected "Query|" also proves that the
                    // list has a single column.
                    r += std::string(t) + "|";
                }
                lignes.push_back(r);
            }
            coche = dlg_get_porte(dlg, 6);
            generer_avant = dlg_est_actif_item(dlg, 1);
            simul_liste_choisir(dlg, 7, 0);
            // The extra 1 adds row 1 to the selection instead of replacing row 0; two categories
            // are expected back.
            simul_liste_choisir(dlg, 7, 1, 1);
            generer_apres = dlg_est_actif_item(dlg, 1);
            // The box was on at opening, so the 0 expected in selectionnees shows that the final
            // state is returned and not the initial one.
            simul_cocher(dlg, 6, 0);
            simul_presser(dlg, 1);
        });
        std::vector<ii> categories;
        int selectionnees = -1;
        EXPECT_EQ(actions_dlg(s.b, &s.m.schema, 1, &categories, &selectionnees), 1);
        ASSERT_EQ(lignes.size(), 11u);
        EXPECT_EQ(lignes[0], "Query|");
        EXPECT_EQ(lignes[1], "Update|");
        EXPECT_EQ(lignes[10], "Insert or Update or Delete|");
        EXPECT_EQ(coche, 1);
        EXPECT_EQ(generer_avant, 0);
        EXPECT_EQ(generer_apres, 1);
        EXPECT_EQ(selectionnees, 0);
        ASSERT_EQ(categories.size(), 2u);

        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        EXPECT_EQ(actions_dlg(s.b, &s.m.schema, 0, &categories, &selectionnees), 0);
    });
    // An ASSERT that fails in the lambda leaves only the lambda, so whether the body ran is
    // checked separately.
    EXPECT_TRUE(run.corps_execute);
}

TEST(Actions, EachTableGetsOneActionPerCategoryItLacks)
{
    qor_run run = lancer([&] {
        schema_actions s;
        std::vector<ii> categories = {s.categorie("Query"), s.categorie("Update")};
        // Sequences go up by ten from the highest one in the table: 10, 20, and later 30 for the
        // third action.
        const std::vector<std::string> ATTENDUES = {"Query:10:Query", "Update:20:Update"};
        actions_categories_appliquer(s.b, &s.d1, actions_tables(s.b, &s.m.schema, 0), categories);
        EXPECT_EQ(s.actions(s.t1), ATTENDUES);
        EXPECT_EQ(s.actions(s.t2), ATTENDUES);
        EXPECT_EQ(cpt::lire_entier(s.b, &s.d1, attr("diagramme", "s_action_montre")), 1u);

        /* Again: nothing new, but an action renamed since makes room for a new one. */
        actions_categories_appliquer(s.b, &s.d1, actions_tables(s.b, &s.m.schema, 0), categories);
        EXPECT_EQ(s.actions(s.t1), ATTENDUES);
        {
            bd_log_garde t(s.b, "rename");
            // Only the name changes; sequence 20 and the category Update stay. The next run
            // compares names, finds "Query" but no "Update", and so adds just "Update:30:Update"
            // beside "Modify:20:Update".
            for (const ii& a : ii_membres(s.b, &s.t1, attr("table", "les_action")))
                if (texte(s.b, a, "action", "nom") == "Update") texte_poser(s.b, a, "action", "nom", "Modify");
            t.fin();
        }
        actions_categories_appliquer(s.b, &s.d1, {s.t1}, categories);
        EXPECT_EQ(s.actions(s.t1), (std::vector<std::string>{"Modify:20:Update", "Query:10:Query", "Update:30:Update"}));
        // Takes back the third run alone. The rename was an earlier transaction, so "Modify"
        // remains.
        bd_log_undo(s.b);
        EXPECT_EQ(s.actions(s.t1), (std::vector<std::string>{"Modify:20:Update", "Query:10:Query"})) << "one undo per run";

        /* With no category chosen nothing is created, and the diagram still shows actions. */
        actions_categories_appliquer(s.b, &s.d2, {s.t1}, {});
        // d2 was not passed to the earlier runs, so the 1 comes from this call with its empty
        // category list.
        EXPECT_EQ(cpt::lire_entier(s.b, &s.d2, attr("diagramme", "s_action_montre")), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
}
