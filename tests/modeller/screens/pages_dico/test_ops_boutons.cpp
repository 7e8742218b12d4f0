/*
** The buttons of the descriptor pages, pressed as the user does: Locate on
** a table's description and its super-table's, the columns and directions
** attached to a key on its composition page, the columns attached to an
** action and the actions to a column (and deleted), a derived column's
** sources chosen and their names pasted into its function or its rule, a
** column taking its domain's descriptors, and a master-file field's
** function taking its table's column names.  Selections are answered by a
** script; what changed is read in the model and on the page.
*/
#include "../colonnes/colonnes_test.h"

#include "repository/api/ii_membres.h"

#include <algorithm>

using namespace pd;

namespace {

constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;
using noms = std::vector<std::string>;

// Matching is by substring and case-sensitive. An empty `choix` matches nothing, which is how
// `presser_choisir` is made to cancel.
bool contient(const std::string& texte, const std::vector<std::string>& choix)
{
    for (const std::string& c : choix)
        if (texte.find(c) != std::string::npos) return true;
    return false;
}

/* Presses the page's button; the selection takes the rows whose text holds one of `choix` (none
** cancels).  Answers the rows offered, their first six columns joined by "|". */
noms presser_choisir(fenetre page, int32_t bouton, const noms& choix)
{
    noms vus;
    // The answer is registered before the press because the selection runs inside `simul_presser`.
    // That also keeps the captured references to `vus` and `choix` valid while the script runs.
    gui_repondre_dialogue([&](fenetre dlg) {
        int pris = 0;
        for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) {
            std::string t = rangee(dlg, LISTE, k, 6);
            vus.push_back(t);
            // The last argument is 0 for the first row taken, which starts the selection, and
            // non-zero for later rows, which are added to it. With two matches the calls pass 0
            // and then 1.
            if (contient(t, choix)) simul_liste_choisir(dlg, LISTE, k, pris++);
        }
        simul_presser(dlg, pris ? OK : ANNULER);
    });
    EXPECT_TRUE(dlg_est_actif_item(page, bouton)) << "button " << bouton;
    simul_presser(page, bouton);
    // The script holds references to this call's locals, so it must be removed before returning; a
    // later dialogue would otherwise run it on dead variables.
    gui_repondeurs_effacer();
    return vus;
}

/* The first column of a page's list. */
noms premiers(fenetre f, int32_t liste)
{
    // One entry per row, in list order, so an index in the result is also a row number of the
    // list. The column test relies on this to select the row it deletes.
    noms v;
    for (int32_t k = 0; k < liste_get_nb(f, liste); ++k) {
        char t[256] = "";
        liste_get_texte(f, liste, k, 0, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

// A plain substring search over the joined rows. Because cells are separated by "|", a caller can
// pin a name to a cell's edge: "A|" needs a cell ending in A, and "|CUSTOMER" needs a cell after
// the first that starts with CUSTOMER.
bool offert(const noms& vus, const char* nom)
{
    return std::any_of(vus.begin(), vus.end(), [&](const std::string& v) { return v.find(nom) != std::string::npos; });
}

/* What the table concept was asked to show (dispatch code 14): the occurrence and the window
** record handed with it. */
struct montre {
    ii occ;
    intptr_t fenetre;
};
// The spy is a plain function without captures, so what it records and the procedure it replaces
// live in globals. The test empties the records before each page, so that each count concerns one
// press.
std::vector<montre> g_montres;
meta_procedure g_table_avant = nullptr;
// Code 14 is recorded and answered with 1 without reaching the real procedure, so nothing is
// actually shown. All other messages are passed on unchanged, which requires `g_table_avant` to be
// set before the first of them arrives.
int table_espion(const ii* occ, intptr_t* message)
{
    if (message[0] == 14) {
        // The occurrence is copied, since the pointer may not outlive the call; a null pointer is
        // recorded as a zeroed occurrence.
        g_montres.push_back({occ ? *occ : ii{}, message[2]});
        return 1;
    }
    return reinterpret_cast<comp_dispatch>(g_table_avant)(occ, message);
}

/* A direction of `table` towards `etrangere`, on a connector of its own. */
ii direction(const et::modele& m, const ii& table, const ii& etrangere, const char* nom, bool non_cle = false)
{
    // Declared outside the transaction so that the lambda fills it by reference and the caller
    // receives the finished direction.
    ii d{};
    et::transaction([&] {
        ii c{};
        bdut_add(et::base(), &c, et::comp("connecteur"));
        et::lier(c, et::attr("connecteur", "le_repres_velq"), m.schema);
        et::ecrire_texte(c, et::attr("connecteur", "nom"), nom);
        bdut_add(et::base(), &d, et::comp("direction"));
        et::lier(d, et::attr("direction", "le_repres_velq"), m.schema);
        et::lier(d, et::attr("direction", "le_connecteur"), c);
        et::lier(d, et::attr("direction", "le_table"), table);
        et::lier(d, et::attr("direction", "le_table_etran"), etrangere);
        et::ecrire_texte(d, et::attr("direction", "nom"), nom);
        // The attribute is written only on request. The key test uses it for "is seen by", the
        // direction that must not be offered for a key.
        if (non_cle) entier_poser(d, et::attr("direction", "est_non_cle"), 1);
    });
    return d;
}

// Creates an action of `table` in the model's schema, in a transaction of its own. The link to the
// table is what makes the action a candidate on the pages of that table's columns.
ii action(const et::modele& m, const ii& table, const char* nom)
{
    ii a{};
    et::transaction([&] {
        bdut_add(et::base(), &a, et::comp("action"));
        et::lier(a, et::attr("action", "le_repres_velq"), m.schema);
        et::lier(a, et::attr("action", "le_table"), table);
        et::ecrire_texte(a, et::attr("action", "nom"), nom);
    });
    return a;
}

}  // namespace

// Page 11011 locates the table itself and page 11171 its super-table. The spy on the table concept
// tells which occurrence was asked for, and the undo state tells whether the press left a trace.
TEST(OpsBoutons, LocateShowsTheTableOrItsSuperTableAndLeavesNothingToUndo)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii parent = et::table(m, "PARTY");
        ii t = et::table(m, "PERSON");
        et::transaction([&] { et::lier(t, et::attr("table", "le_table_su"), parent); });
        // This precondition gives the later check its meaning: undo is possible before locating,
        // so finding 0 afterwards is an effect of the press and not the initial state.
        ASSERT_NE(bd_log_revert_possible(et::base(), 1), 0u) << "the tables made are there to undo";
        et::comportement espion("table", &table_espion);
        // The spy forwards to this procedure, so it must be saved before a page is opened and the
        // table concept receives messages.
        g_table_avant = espion.avant;
        g_montres.clear();
        {
            page_test p;
            ouvrir(p, t, "table", 11011);
            ASSERT_TRUE(dlg_est_actif_item(p.f, 40));
            simul_presser(p.f, 40);
            ASSERT_EQ(g_montres.size(), 1u);
            EXPECT_EQ(g_montres[0].occ.objet, t.objet);
            EXPECT_NE(g_montres[0].fenetre, 0) << "the schema's diagram window record goes with it";
            EXPECT_EQ(bd_log_revert_possible(et::base(), 1), 0u) << "locating leaves nothing to undo";
        }
        // Without this reset the record of the previous press would make the count below 2. The
        // braces also end the life of the previous page before the next one opens.
        g_montres.clear();
        {
            page_test p;
            ouvrir(p, t, "table", 11171);
            simul_presser(p.f, 17);
            ASSERT_EQ(g_montres.size(), 1u);
            EXPECT_EQ(g_montres[0].occ.objet, parent.objet) << "the super-table is shown";
            EXPECT_EQ(g_montres[0].fenetre, 0);
        }
        g_montres.clear();
        {
            // PARTY was made without a `le_table_su` link, so the button has no table to show and
            // the spy must stay empty.
            page_test p;
            ouvrir(p, parent, "table", 11171);
            simul_presser(p.f, 17);
            EXPECT_TRUE(g_montres.empty()) << "a table without a super-table shows nothing";
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The same steps run on the three kinds of key. Each selection is first cancelled, then answered,
// then opened again, to show that cancelling writes nothing and that an attached item leaves the
// offer.
TEST(OpsBoutons, AKeysCompositionPageAttachesColumnsAndDirections)
{
    qor_run r = qor_lancer({}, [] {
        /* A primary, an alternate and an "other" key: each page has both buttons. */
        struct cas {
            // Category 0 with key number 0 is the primary key, category 0 with 2 an alternate key,
            // and category 3 with -1 the "other" key. `tout` tells whether derived columns are
            // offered too.
            uint32_t categorie;
            int32_t no_cle, page;
            bool tout;      /* every column offered */
        } const table_cas[] = {{0, 0, 11061, false}, {0, 2, 11059, false}, {3, -1, 11058, true}};
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.page);
            // Each case gets a new model, so columns and directions attached in one case cannot
            // change the offers counted in the next.
            et::modele m = et::nouveau();
            ii t = ct::table_de(m, "ORDERS"), client = ct::table_de(m, "CUSTOMER");
            ii a = et::colonne(m, t, "A"), b = et::colonne(m, t, "B_COPY");
            // This flag separates the cases. With A plain and B_COPY derived by copy, the primary
            // and alternate keys offer 1 column and the "other" key offers 2.
            ct::poser(b, "colonne", "est_deriv_cpy", 1);
            direction(m, t, client, "is placed by");
            direction(m, t, client, "is seen by", true);
            ii cle = ct::combinaison(m, t, k.categorie, k.no_cle, {});
            page_test p;
            ouvrir(p, cle, "combinaison", k.page);

            noms vus = presser_choisir(p.f, 40, {});
            EXPECT_EQ(vus.size(), k.tout ? 2u : 1u) << "a column derived by copy only for an \"other\" key";
            EXPECT_TRUE(premiers(p.f, 10).empty()) << "cancelled";
            presser_choisir(p.f, 40, {"A"});
            EXPECT_EQ(premiers(p.f, 10), noms{"A"}) << "the list follows at once";
            // The list alone would not prove that the right column was written, so the single
            // member of the key is followed to its column and compared by object.
            std::vector<ii> membres = ii_membres(et::base(), &cle, et::attr("combinaison", "les_comb_coln"));
            ASSERT_EQ(membres.size(), 1u);
            ii col{};
            bdut_join(et::base(), &membres[0], et::attr("comb_coln", "le_colonne"), &col);
            EXPECT_EQ(col.objet, a.objet);
            // The trailing bar matters on the "other" key's page, where other rows are still
            // offered: only a cell that ends in A would match.
            EXPECT_FALSE(offert(presser_choisir(p.f, 40, {}), "A|")) << "an attached column is not offered again";

            vus = presser_choisir(p.f, 41, {"is placed by"});
            EXPECT_TRUE(offert(vus, "is placed by|"));
            EXPECT_TRUE(offert(vus, "|CUSTOMER")) << "with its foreign table";
            EXPECT_FALSE(offert(vus, "is seen by")) << "a direction that takes no part in keys";
            EXPECT_EQ(premiers(p.f, 42), noms{"is placed by"});
            EXPECT_EQ(ii_membres(et::base(), &cle, et::attr("combinaison", "les_comb_dir")).size(), 1u);
            EXPECT_FALSE(offert(presser_choisir(p.f, 41, {}), "is placed by")) << "attached now";
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The link between an action and a column is made from both ends: first from the action's page,
// then from the column's page. The second part depends on the first, which has already linked
// PRICE to PRICE_UPDATE.
TEST(OpsBoutons, ColumnsAttachedToAnActionAndActionsToAColumnThenDeleted)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = ct::table_de(m, "ITEM"), autre = ct::table_de(m, "OTHER");
        ii prix = et::colonne(m, t, "PRICE");
        et::colonne(m, t, "QTY");
        et::colonne(m, autre, "ELSEWHERE");
        ii maj = action(m, t, "PRICE_UPDATE");
        action(m, autre, "OTHER_ACTION");
        {
            page_test p;
            ouvrir(p, maj, "action", 11093);
            noms vus = presser_choisir(p.f, 8, {"PRICE"});
            EXPECT_EQ(vus.size(), 2u) << "the action's table's columns";
            EXPECT_FALSE(offert(vus, "ELSEWHERE"));
            EXPECT_EQ(premiers(p.f, 10), noms{"PRICE"});
            // Two columns were offered before; with PRICE linked only QTY is left. The empty
            // choice cancels, so nothing more is attached.
            EXPECT_EQ(presser_choisir(p.f, 8, {}).size(), 1u) << "PRICE is attached now";
        }
        // Made after the first page so that PRICE has exactly one action still to be linked. Its
        // table has two actions, PRICE_UPDATE is already linked, and OTHER_ACTION belongs to
        // another table, hence the single row expected.
        ii mise_en_stock = action(m, t, "RESTOCK");
        {
            page_test p;
            ouvrir(p, prix, "colonne", 11024);
            noms vus = presser_choisir(p.f, 8, {"RESTOCK"});
            EXPECT_EQ(vus.size(), 1u) << "the table's actions the column is not linked to yet";
            EXPECT_TRUE(offert(vus, "RESTOCK"));
            EXPECT_EQ(premiers(p.f, 10).size(), 2u) << "both links of the column";
            std::vector<ii> liens = ii_membres(et::base(), &mise_en_stock, et::attr("action", "les_action_col"));
            ASSERT_EQ(liens.size(), 1u);
            noms avant = premiers(p.f, 10);
            // The order of the two links is not assumed: the row is found by name, and its offset
            // in `avant` is its row in the list.
            auto it = std::find(avant.begin(), avant.end(), "RESTOCK");
            // Must stop the test here, because an end iterator would give a row number past the
            // last link.
            ASSERT_NE(it, avant.end());
            simul_liste_choisir(p.f, 10, int32_t(it - avant.begin()));
            ASSERT_TRUE(dlg_est_actif_item(p.f, 9));
            simul_presser(p.f, 9);
            EXPECT_EQ(premiers(p.f, 10), noms{"PRICE_UPDATE"}) << "Delete removes the selected link";
            // The link is also gone when read from the action, so Delete removed it from the model
            // and not just from the page.
            EXPECT_TRUE(ii_membres(et::base(), &mise_en_stock, et::attr("action", "les_action_col")).empty());
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The sources chosen with button 5 become members of the function's combination, and button 6 then
// offers those members for pasting. The order matters: nothing could be pasted before sources are
// attached.
TEST(OpsBoutons, ADerivedColumnsSourcesAreChosenAndTheirNamesPasted)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = ct::table_de(m, "PAY"), client = ct::table_de(m, "EMPLOYEE");
        ii total = et::colonne(m, t, "TOTAL");
        et::colonne(m, t, "BASE");
        et::colonne(m, client, "RATE");
        direction(m, t, client, "is paid to");
        ct::poser(total, "colonne", "est_deriv_fn", 1);
        ii fonction{};
        // Setting `est_deriv_fn` must have given the column a combination. The page attaches the
        // sources to it, so the test stops here if the join fails or gives a null occurrence.
        ASSERT_TRUE(bdut_join(et::base(), &total, et::attr("colonne", "le_combinaison"), &fonction) && !ii_est_nul(&fonction))
            << "a column derived by function has its combination";

        page_test p;
        ouvrir(p, total, "colonne", 11025);
        EXPECT_TRUE(premiers(p.f, 10).empty());
        noms vus = presser_choisir(p.f, 5, {"RATE", "BASE"});
        EXPECT_TRUE(offert(vus, "RATE|is paid to")) << "a foreign table's column with its direction";
        EXPECT_TRUE(offert(vus, "BASE|PAY")) << "the table's own column with its table";
        // Sorted because the order in which the two sources are listed is not part of what is
        // tested.
        noms sources = premiers(p.f, 10);
        std::sort(sources.begin(), sources.end());
        EXPECT_EQ(sources, (noms{"BASE", "RATE"})) << "the function's combination lists them at once";

        simul_saisir(p.f, 3, "SUM()");
        // The caret is put between the parentheses of "SUM()", after 4 characters. The name gets a
        // blank on each side because it touches "(" and ")", which gives "SUM( RATE )".
        dlg_set_sel_boite(p.f, 3, 4, 4);
        vus = presser_choisir(p.f, 6, {"RATE"});
        EXPECT_EQ(vus.size(), 2u) << "the sources of the function";
        EXPECT_EQ(dlg_libelle(p.f, 3), "SUM( RATE )");
        // Pasting only changes the text box; the rule is read from the model after OK.
        simul_presser(p.f, OK);
        EXPECT_EQ(et::lire_texte(total, et::attr("colonne", "regle_deriv")), "SUM( RATE )") << "OK stores the pasted text";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The names offered come from the source column linked to the copy, not from the copy's own table.
// The text is pasted as table, dot, column: SRC and CODE give "SRC.CODE".
TEST(OpsBoutons, ACopysSourceNamesArePastedQualifiedIntoItsRule)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii s = ct::table_de(m, "SRC"), t = ct::table_de(m, "DST");
        ii sc = et::colonne(m, s, "CODE");
        ii tc = et::colonne(m, t, "CODE_COPY");
        ct::poser(tc, "colonne", "est_deriv_cpy", 1);
        std::vector<ii> source, cible;
        // The last argument receives the members created for each combination. They are needed
        // below, because the copy is recorded between members and not between columns.
        ct::combinaison(m, s, 6, -1, {sc}, &source);
        ct::combinaison(m, t, 7, -1, {tc}, &cible);
        // This link from the target's member to the source's member is what ties CODE_COPY to
        // CODE; the selection is expected to offer that one source.
        et::transaction([&] { et::lier(cible[0], et::attr("comb_coln", "le_comb_coln_cv"), source[0]); });

        page_test p;
        ouvrir(p, tc, "colonne", 11026);
        noms vus = presser_choisir(p.f, 5, {"CODE"});
        EXPECT_EQ(vus.size(), 1u);
        EXPECT_EQ(dlg_libelle(p.f, 3), "SRC.CODE");
        simul_presser(p.f, OK);
        EXPECT_EQ(et::lire_texte(tc, et::attr("colonne", "regle_deriv")), "SRC.CODE");

        /* A diagram that shows coded names lists and pastes them. */
        ii diagramme{};
        ASSERT_TRUE(bdut_join(et::base(), &m.schema, et::attr("repres_velq", "les_diagramme"), &diagramme));
        et::transaction([&] {
            et::ecrire_texte(s, et::attr("table", "nom_code"), "S_CD");
            et::ecrire_texte(sc, et::attr("colonne", "nom_code"), "C_CD");
            // The value 3 on the schema's diagram switches the column names to their codes. The
            // codes are set in the same transaction, before the second page opens.
            entier_poser(diagramme, et::attr("diagramme", "s_repl_colonne"), 3);
        });
        page_test q;
        ouvrir(q, tc, "colonne", 11026);
        // The first page stored "SRC.CODE" as the rule, so the box is emptied first; otherwise the
        // coded name would be mixed with the old text.
        simul_saisir(q.f, 3, "");
        vus = presser_choisir(q.f, 5, {"C_CD"});
        // The row is indexed just below, so an empty offer has to end the test here.
        ASSERT_EQ(vus.size(), 1u);
        EXPECT_TRUE(contient(vus[0], {"S_CD"})) << vus[0];
        EXPECT_EQ(dlg_libelle(q.f, 3), "S_CD.C_CD");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The column starts with only a link to its domain. Pressing the button must copy length 12 and 2
// decimals into the column itself and refresh the open page without reopening it.
TEST(OpsBoutons, DomainValuesGiveTheColumnItsDomainsDescriptors)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = ct::table_de(m, "ORDERS");
        ii c = et::colonne(m, t, "AMOUNT");
        ii d{};
        et::transaction([&] {
            d = creer(m, "domaine");
            et::ecrire_texte(d, et::attr("domaine", "nom"), "MONEY");
            entier_poser(d, et::attr("domaine", "longueur"), 12);
            entier_poser(d, et::attr("domaine", "nb_decimale"), 2);
            et::lier(c, et::attr("colonne", "le_domaine"), d);
        });
        page_test p;
        ouvrir(p, c, "colonne", 11021);
        ASSERT_TRUE(dlg_est_actif_item(p.f, 53));
        simul_presser(p.f, 53);
        EXPECT_EQ(et::lire_texte(c, et::attr("colonne", "longueur")), "12");
        EXPECT_EQ(et::lire_texte(c, et::attr("colonne", "nb_decimale")), "2");
        EXPECT_EQ(dlg_libelle(p.f, 16), "12") << "the page shows the new length at once";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The function edited on the field's page belongs to the column behind the field, so the result is
// read from TOTAL and not from `champ`.
TEST(OpsBoutons, AMasterFileFieldsFunctionTakesItsTablesColumnNames)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = ct::table_de(m, "ORDERS");
        ii total = et::colonne(m, t, "TOTAL");
        et::colonne(m, t, "PRICE");
        et::colonne(m, t, "QTY");
        ii champ{};
        et::transaction([&] {
            bdut_add(et::base(), &champ, et::comp("pmq_col_ext"));
            et::lier(champ, et::attr("pmq_col_ext", "le_repres_velq"), m.schema);
            et::lier(champ, et::attr("pmq_col_ext", "le_colonne"), total);
            // The field and the column point at each other: both links are set in the same
            // transaction so that each can be reached from the other.
            et::lier(total, et::attr("colonne", "le_pmq_col_ext"), champ);
            // Makes the field a calculated one. The page is then expected to show the function box
            // 17 and its button 39, which the rest of the test uses.
            entier_poser(total, et::attr("colonne", "est_deriv_fn"), 1);
        });
        page_test p;
        ouvrir(p, champ, "pmq_col_ext", 22571);
        ASSERT_TRUE(dlg_est_montre_item(p.f, 17) && dlg_est_montre_item(p.f, 39)) << "a calculated field shows its function";
        simul_saisir(p.f, 17, "*");
        // With the caret before "*", no blank is needed in front because the text starts there,
        // but one is added after the names. Two chosen columns give "ORDERS.PRICE, ORDERS.QTY *".
        dlg_set_sel_boite(p.f, 17, 0, 0);
        noms vus = presser_choisir(p.f, 39, {"PRICE", "QTY"});
        // The three rows are TOTAL, PRICE and QTY: the calculated column itself is offered as
        // well.
        EXPECT_EQ(vus.size(), 3u) << "the columns of the field's table";
        EXPECT_EQ(dlg_libelle(p.f, 17), "ORDERS.PRICE, ORDERS.QTY *");
        simul_presser(p.f, OK);
        EXPECT_EQ(et::lire_texte(total, et::attr("colonne", "regle_deriv")), "ORDERS.PRICE, ORDERS.QTY *");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
