/* List fields and browsing, on the table screen's page of columns: rows in
** the sort collection's order with their cells, no rows once the source is
** gone, several selected rows disabling the table's fields, the check-box
** column saving at once, typing that matches the name column (a boolean by its
** check text), a row deleted elsewhere dropped; the browse buttons
** going round the schema's tables and asking about pending changes, passing
** over rows the concept refuses and beeping once every row was refused. */
#include "ecran_test.h"

#include "platform/base/sys_temps.h"

#include <algorithm>

namespace {

// Item numbers of the Modify button and the four browse buttons on the pages the engine generates.
constexpr int32_t MODIFIER = 4, PREMIER = 6, PRECEDENT = 7, SUIVANT = 8, DERNIER = 9;

/* The table screen opened on its page of columns. */
struct page_colonnes {
    hmem h = 0;
    fenetre f = 0;
    const meta_table* colonnes = nullptr;
    const meta_element* liste = nullptr;
    int32_t id_liste = 0, id_coche = 0;
};

/* The table screen opened on its generated page of the name: the page the engine gives its browse
** buttons (a hand page's own items may take their numbers). */
hmem ouvrir_table(const ii& t)
{
    const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
    const meta_page* p = nullptr;
    // The item itself is not used: the call is made for the page it writes into p.
    et::item_de(et::element(et::primaire(e), et::attr("table", "nom"), 6), &p);
    return et::ouvrir(t, "table", p);
}

// Takes the list from the element of type 20 and the check box from the one of type 28, both in
// the "colonne" table, then opens the screen on the list's page. The element pointers belong to
// the screen description, so they stay usable after the screen is freed. The caller frees h.
page_colonnes ouvrir_colonnes(const ii& t)
{
    page_colonnes x;
    const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
    x.colonnes = et::table_de(e, "colonne");
    for (const meta_element* el : x.colonnes->ppmelement)
        if (el->type == 20) x.liste = el;
    EXPECT_NE(x.liste, nullptr);
    const meta_page* p = nullptr;
    x.id_liste = int32_t(et::item_de(x.liste, &p)->no_item);
    for (const meta_element* el : x.colonnes->ppmelement)
        if (el->type == 28) x.id_coche = int32_t(et::item_de(el)->no_item);
    x.h = et::ouvrir(t, "table", p);
    x.f = ecran_page_fenetre(x.h, p);
    return x;
}

// The buffer starts empty, so a cell for which nothing is written reads as an empty string.
std::string cellule(const page_colonnes& x, int32_t ligne, int colonne)
{
    char t[256] = "";
    liste_get_texte(x.f, x.id_liste, ligne, colonne, t, sizeof t);
    return t;
}

// Reads column 0 from top to bottom, so comparing the result checks the rows and their order
// together.
std::vector<std::string> noms(const page_colonnes& x)
{
    std::vector<std::string> r;
    for (int32_t k = 0; k < liste_get_nb(x.f, x.id_liste); ++k) r.push_back(cellule(x, k, 0));
    return r;
}

// Writes one attribute of a column in a transaction of its own. An open list has caught up when
// this returns, because lists are refreshed as the transaction ends.
void poser(const ii& o, const char* a, const char* valeur)
{
    bd_log_debut_nommer(et::base(), "test");
    et::ecrire_texte(o, et::attr("colonne", a), valeur);
    bd_log_fin2(et::base(), 0);
}

/* A table of three columns, given out of their order. */
struct modele_colonnes {
    et::modele m;
    ii t, a, b, c;
};
// Created as AMOUNT, ID, CUSTOMER, the columns are renumbered 30, 10, 20, so a list in sequence
// order shows ID, CUSTOMER, AMOUNT at rows 0, 1, 2. ID is the one that refuses null. The tests
// below rely on these rows and flags.
modele_colonnes trois_colonnes()
{
    modele_colonnes x;
    x.m = et::nouveau();
    x.t = et::table(x.m, "ORDERS");
    x.a = et::colonne(x.m, x.t, "AMOUNT");
    x.b = et::colonne(x.m, x.t, "ID");
    x.c = et::colonne(x.m, x.t, "CUSTOMER");
    /* New columns are numbered 10, 20, 30: the new order is given in one step,
    ** since two columns of a table never share a number. */
    bd_log_debut_nommer(et::base(), "test");
    et::ecrire_texte(x.a, et::attr("colonne", "sequence"), "30");
    et::ecrire_texte(x.b, et::attr("colonne", "sequence"), "10");
    et::ecrire_texte(x.c, et::attr("colonne", "sequence"), "20");
    bd_log_fin2(et::base(), 0);
    poser(x.b, "null_poss", "0");
    poser(x.a, "null_poss", "1");
    poser(x.c, "null_poss", "1");
    return x;
}

TEST(EcranListes, TheColumnListFollowsItsSourceInSequenceOrder)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        page_colonnes x = ouvrir_colonnes(m.t);
        ASSERT_NE(x.f, 0u);
        EXPECT_EQ(noms(x), (std::vector<std::string>{"ID", "CUSTOMER", "AMOUNT"}));
        /* The name, the null flag and the key marker of the column's category. */
        EXPECT_EQ(liste_nb_colonnes(x.f, x.id_liste), 3);
        uint32_t lignes = 0, constructions = 0;
        // Reads the engine's own row count, to compare with what the list control shows.
        ASSERT_TRUE(ecran_liste_lire(x.h, x.liste, &lignes, &constructions));
        EXPECT_EQ(lignes, 3u);

        /* A new column, and a new place for one, reach the list when the transaction ends. */
        ii d = et::colonne(m.m, m.t, "DATE");
        // 15 falls between ID at 10 and CUSTOMER at 20, so DATE moves to the second row; 5 then
        // puts AMOUNT ahead of ID.
        poser(d, "sequence", "15");
        EXPECT_EQ(noms(x), (std::vector<std::string>{"ID", "DATE", "CUSTOMER", "AMOUNT"}));
        poser(m.a, "sequence", "5");
        EXPECT_EQ(noms(x), (std::vector<std::string>{"AMOUNT", "ID", "DATE", "CUSTOMER"}));

        /* The source gone (a screen that may stay empty): no rows. */
        auto* primaire = const_cast<meta_table*>(et::primaire(ecran_ecran_defaut(et::comp("table"))));
        int16_t card_min = primaire->card_min;
        // With a minimum of 0 the screen stays open without an occurrence when its table is
        // deleted. The description is shared, so the old minimum is put back once the screen is
        // freed.
        primaire->card_min = 0;
        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &m.t);
        bd_log_fin2(et::base(), 0);
        // The screen must still be open here, otherwise the empty list would prove nothing.
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        EXPECT_EQ(liste_get_nb(x.f, x.id_liste), 0);
        ecran_liberer(x.h);
        primaire->card_min = card_min;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranListes, SeveralSelectedRowsDisableTheTablesFieldsAndOneEnablesThem)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        page_colonnes x = ouvrir_colonnes(m.t);
        ASSERT_NE(x.id_coche, 0);
        uint32_t nb = 0;
        // Selecting row 0 makes ID the table's occurrence, so the check box is enabled and shows
        // that column's own value.
        simul_liste_choisir(x.f, x.id_liste, 0);
        ecran_table_etat(x.h, x.colonnes, &nb);
        EXPECT_EQ(nb, 1u);
        EXPECT_TRUE(dlg_est_actif_item(x.f, x.id_coche));
        EXPECT_EQ(dlg_get_porte(x.f, x.id_coche), 0) << "ID may not be null";
        // The last argument extends the selection: rows 0, 1 and 2 are now chosen, and with three
        // occurrences the field has no single value to show.
        simul_liste_choisir(x.f, x.id_liste, 1, 1);
        simul_liste_choisir(x.f, x.id_liste, 2, 1);
        ecran_table_etat(x.h, x.colonnes, &nb);
        EXPECT_EQ(nb, 3u);
        EXPECT_FALSE(dlg_est_actif_item(x.f, x.id_coche));
        // Without the last argument the choice replaces the selection, so the count falls from 3
        // to 1 and the box follows AMOUNT.
        simul_liste_choisir(x.f, x.id_liste, 2);
        ecran_table_etat(x.h, x.colonnes, &nb);
        EXPECT_EQ(nb, 1u);
        EXPECT_TRUE(dlg_est_actif_item(x.f, x.id_coche));
        EXPECT_EQ(dlg_get_porte(x.f, x.id_coche), 1) << "AMOUNT may be null";
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranListes, ClickingARowsCheckBoxSavesItAtOnce)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        page_colonnes x = ouvrir_colonnes(m.t);
        const meta_attr* null_poss = et::attr("colonne", "null_poss");
        // Row 1, column 1 is CUSTOMER's null flag, which was "1". The model is read right after
        // the click, without pressing Modify.
        simul_liste_clic(x.f, x.id_liste, 1, 1);
        EXPECT_EQ(et::lire_texte(m.c, null_poss), "0") << "CUSTOMER's box cleared and saved";
        EXPECT_EQ(liste_get_nb_select(x.f, x.id_liste), 1);
        EXPECT_TRUE(liste_est_select(x.f, x.id_liste, 1));
        simul_liste_clic(x.f, x.id_liste, 0, 1);
        // The click on row 0 turns ID's flag from "0" to "1"; CUSTOMER is read again to show that
        // the earlier change stays and is not applied twice.
        EXPECT_EQ(et::lire_texte(m.b, null_poss), "1");
        EXPECT_EQ(et::lire_texte(m.c, null_poss), "0");
        /* A click on the name column only selects. */
        simul_liste_clic(x.f, x.id_liste, 2, 0);
        EXPECT_EQ(et::lire_texte(m.a, null_poss), "1");
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranListes, ABooleanColumnMarkedAsTextShowsOneAndZero)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        const meta_attr* null_poss = et::attr("colonne", "null_poss");
        page_colonnes x = ouvrir_colonnes(m.t);
        EXPECT_EQ(liste_nb_colonnes(x.f, x.id_liste), 3);
        ecran_liberer(x.h);
        // The mark goes on the elements of the screen description, so the screen is closed first
        // and opened again to build its list with the text form.
        elements_attr_marquer(null_poss);
        x = ouvrir_colonnes(m.t);
        EXPECT_EQ(cellule(x, 0, 1), "0");
        EXPECT_EQ(cellule(x, 1, 1), "1");
        ecran_liberer(x.h);
        // Takes bit 0x80 off the type 4 elements of this table, since the mark would otherwise
        // outlive the screen. x.colonnes may still be read here because it points to the
        // description and not to the freed screen.
        for (const meta_element* e : x.colonnes->ppmelement)
            if (e->type == 4) const_cast<meta_element*>(e)->flags &= uint16_t(~0x80u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranListes, TypingMatchesTheNameColumnAndABooleanByItsCheckText)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        page_colonnes x = ouvrir_colonnes(m.t);
        simul_liste_choisir(x.f, x.id_liste, 0);
        // Typing matches the start of the name without regard to case: "cu" moves from ID to
        // CUSTOMER at row 1.
        simul_liste_frapper(x.f, x.id_liste, "cu");
        EXPECT_TRUE(liste_est_select(x.f, x.id_liste, 1));
        uint32_t nb = 0;
        // The selection in the control is not enough: the engine must also have taken the typed
        // row as the table's occurrence.
        ecran_table_etat(x.h, x.colonnes, &nb);
        EXPECT_EQ(nb, 1u) << "the typed row is the table's occurrence";

        /* The null flag made the name column: its rows match by the check text, never by "1". */
        auto* nom = const_cast<meta_attr*>(et::attr("colonne", "nom"));
        auto* null_poss = const_cast<meta_attr*>(et::attr("colonne", "null_poss"));
        // Exchanging pmattr_uniq between the two attributes makes the null flag the column that
        // typing is matched against. Both attributes are shared description, so the same swap is
        // done again before the end.
        std::swap(nom->pmattr_uniq, null_poss->pmattr_uniq);
        simul_liste_choisir(x.f, x.id_liste, 0);
        simul_liste_frapper(x.f, x.id_liste, "1");
        // Typing "1" matches no row, so the selection stays on row 0 where it was put just before.
        EXPECT_TRUE(liste_est_select(x.f, x.id_liste, 0));
        char coche[16] = "";
        uint32_t vrai = 1;
        // The check text is asked from the conversion itself instead of being written out here, so
        // the test follows whatever text it gives for true.
        coche_to_str(et::ctx(), coche, &vrai);
        simul_liste_frapper(x.f, x.id_liste, coche);
        // Row 0 is ID, whose flag is 0, so the first match is row 1, ahead of AMOUNT which also
        // allows null.
        EXPECT_TRUE(liste_est_select(x.f, x.id_liste, 1)) << "CUSTOMER, the first nullable row";
        std::swap(nom->pmattr_uniq, null_poss->pmattr_uniq);
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranListes, ARowDeletedElsewhereLeavesTheListAndTheSelection)
{
    qor_run r = qor_lancer({}, [] {
        modele_colonnes m = trois_colonnes();
        page_colonnes x = ouvrir_colonnes(m.t);
        // The selected row is the one about to be deleted, so both the list and the selection have
        // something to lose.
        simul_liste_choisir(x.f, x.id_liste, 1);
        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &m.c);
        bd_log_fin2(et::base(), 0);
        EXPECT_EQ(noms(x), (std::vector<std::string>{"ID", "AMOUNT"}));
        // Starts at a value the call must overwrite, so reading 0 proves that the count was
        // written.
        uint32_t nb = 9;
        ecran_table_etat(x.h, x.colonnes, &nb);
        EXPECT_EQ(nb, 0u);
        EXPECT_EQ(liste_get_nb_select(x.f, x.id_liste), 0);
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* ---- browsing ---- */

std::string nom_montre(hmem h)
{
    ii occ{};
    if (!ecran_table_principale(et::page_de(h), &occ) || ii_est_nul(&occ)) return "<none>";
    return et::lire_texte(occ, et::attr("table", "nom"));
}

// Enabled state of First, Previous, Next and Last in that order, 1 for enabled.
std::vector<int> boutons(hmem h)
{
    fenetre f = et::page_de(h);
    return {dlg_est_actif_item(f, PREMIER), dlg_est_actif_item(f, PRECEDENT), dlg_est_actif_item(f, SUIVANT),
            dlg_est_actif_item(f, DERNIER)};
}

TEST(EcranListes, TheBrowseButtonsGoRoundTheSchemasTables)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii seule = et::table(m, "ALONE");
        hmem h = ouvrir_table(seule);
        fenetre f = et::page_de(h);
        ASSERT_TRUE(dlg_item_existe(f, PREMIER));
        EXPECT_EQ(dlg_libelle(f, PREMIER), "|<");
        EXPECT_EQ(dlg_libelle(f, DERNIER), ">|");
        EXPECT_EQ(boutons(h), (std::vector<int>{0, 0, 0, 0})) << "one row: nowhere to go";
        ecran_liberer(h);

        ii beta = et::table(m, "BETA");
        et::table(m, "GAMMA");
        h = ouvrir_table(seule);
        f = et::page_de(h);
        // On the first of three rows only First is disabled. Previous stays enabled because
        // browsing goes round, and on the last row it is Last that is disabled instead.
        EXPECT_EQ(boutons(h), (std::vector<int>{0, 1, 1, 1}));
        simul_presser(f, PRECEDENT);
        EXPECT_EQ(nom_montre(h), "GAMMA") << "before the first comes the last";
        EXPECT_EQ(boutons(h), (std::vector<int>{1, 1, 1, 0}));
        simul_presser(f, SUIVANT);
        EXPECT_EQ(nom_montre(h), "ALONE") << "after the last comes the first";
        simul_presser(f, DERNIER);
        EXPECT_EQ(nom_montre(h), "GAMMA");
        simul_presser(f, PREMIER);
        // From ALONE, the buttons pressed lead to GAMMA, ALONE, GAMMA and ALONE again, all in the
        // one screen, as the count below confirms.
        EXPECT_EQ(nom_montre(h), "ALONE");
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);

        /* A pending change: the question, then Cancel stays, No drops, Yes keeps. */
        const meta_element* nom = et::element(et::primaire(ecran_ecran_defaut(et::comp("table"))), et::attr("table", "nom"), 6);
        int32_t id = int32_t(et::item_de(nom)->no_item);
        simul_saisir(f, id, "FIRST");
        gui_journal_effacer();
        // The alert is answered from this prepared reply, which must therefore be set before the
        // button is pressed.
        gui_repondre_alerte(REP_ANNULER);
        simul_presser(f, SUIVANT);
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_EQ(gui_journal()[0].texte,
                  "There have been some modifications to the current table. Do you want to keep them?");
        EXPECT_EQ(nom_montre(h), "ALONE");
        // Cancel keeps both the row and the typed text, so the change is still pending for the
        // next press.
        EXPECT_EQ(dlg_libelle(f, id), "FIRST");
        gui_repondre_alerte(REP_NON);
        simul_presser(f, SUIVANT);
        EXPECT_EQ(nom_montre(h), "BETA");
        // No moves on and leaves the model untouched: the typed FIRST never reached the table.
        EXPECT_EQ(et::lire_texte(seule, et::attr("table", "nom")), "ALONE");
        simul_saisir(f, id, "BETA2");
        gui_repondre_alerte(REP_OUI);
        simul_presser(f, SUIVANT);
        EXPECT_EQ(nom_montre(h), "GAMMA");
        // Yes saves to the row being left, not to the one arrived at: BETA is renamed and GAMMA is
        // then shown.
        EXPECT_EQ(et::lire_texte(beta, et::attr("table", "nom")), "BETA2");
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The concept refuses its page for the tables named here. */
std::vector<std::string> g_refusees;
// Returns 1 to refuse the page when the occurrence is a table named in g_refusees. Other messages,
// and a null or empty occurrence, get 0, which also avoids reading a name from nothing.
int refuser_page(const ii* occ, intptr_t* m)
{
    if (m[0] != COMP_PAGE || !occ || ii_est_nul(occ)) return 0;
    std::string nom = et::lire_texte(*occ, et::attr("table", "nom"));
    return std::find(g_refusees.begin(), g_refusees.end(), nom) != g_refusees.end();
}

TEST(EcranListes, BrowsingPassesOverRefusedRowsAndBeepsWhenEveryRowIsRefused)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii alone = et::table(m, "ALONE");
        et::table(m, "BETA");
        et::table(m, "GAMMA");
        hmem h = ouvrir_table(alone);
        fenetre f = et::page_de(h);
        /* A page that is not a default one is never traded for another. */
        ecran_vue v{};
        ecran_donnees_lire(h, &v);
        auto* page = const_cast<meta_page*>(v.page_courante);
        ASSERT_NE(page, nullptr);
        // The page's default mark is saved and cleared in the shared description for the length of
        // the test, then restored after the refusals are over.
        auto defaut = page->defaut;
        page->defaut = 0;
        {
            // The behaviour is confined to this block, so no page is refused any more when the
            // screen is freed.
            et::comportement c("table", &refuser_page);
            g_refusees = {"BETA"};
            // From ALONE, Next tries BETA, which is refused, and goes on to GAMMA in the same
            // press.
            simul_presser(f, SUIVANT);
            EXPECT_EQ(nom_montre(h), "GAMMA");

            // The table on screen is refused as well, so going round finds no row to stop on; the
            // search has to end by itself and leave GAMMA shown.
            g_refusees = {"ALONE", "BETA", "GAMMA"};
            uint32_t bips = sys_beep_compte();
            simul_presser(f, SUIVANT);
            EXPECT_EQ(sys_beep_compte(), bips + 1) << "each row tried once, then a beep";
            EXPECT_EQ(nom_montre(h), "GAMMA");
            simul_presser(f, PREMIER);
            // First meets the same refusals as Next: one more beep, two since the count was taken,
            // and the row does not change.
            EXPECT_EQ(sys_beep_compte(), bips + 2);
            EXPECT_EQ(nom_montre(h), "GAMMA");
            EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        }
        // The list of names is global, so it is emptied here and nothing stays refused after this
        // test.
        g_refusees.clear();
        page->defaut = defaut;
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
