/* The active object screen: the screen last opened or brought forward is
** the one the shell finds, with its occurrence and the rows selected in its
** lists; closing it hands the place to the screen still open, then to none.
** A report in the screen's scope takes what that screen shows, and the
** model's notice font reaches the notice of an open screen. */
#include "ecran_test.h"

#include "modeller/reports/rapport.h"
#include "modeller/shell/valeur_afficher.h"
#include "platform/base/gui/port.h"
#include "platform/base/val_types.h"

#include <algorithm>

namespace {

/* The table screen's page that lists the columns, with its list item. */
struct page_colonnes {
    const meta_page* page = nullptr;
    int32_t id_liste = 0;
};
// Looks in the default table screen for the list of the "colonne" table, the element of type 20.
// item_de returns the item and fills page through its second argument, so the tests can open that
// same page. A missing list leaves page null; that is reported here, but the function still
// returns.
page_colonnes colonnes()
{
    page_colonnes x;
    const meta_table* t = et::table_de(ecran_ecran_defaut(et::comp("table")), "colonne");
    for (const meta_element* e : t->ppmelement)
        if (e->type == 20) x.id_liste = int32_t(et::item_de(e, &x.page)->no_item);
    EXPECT_NE(x.page, nullptr);
    return x;
}

// Returns the active window, 0 when no screen is open, and checks that the call's result agrees
// with the handle it wrote.
fenetre actif()
{
    fenetre f = 0;
    uint32_t n = 0;
    int r = ecran_actif_trouver(&f, &n);
    EXPECT_EQ(r != 0, f != 0);
    return f;
}

// Gives 0 when no occurrence is current, so a test can compare the result directly with an objet.
db_objet occurrence()
{
    ii o{};
    return ecran_occurrence_courante(&o) ? o.objet : 0;
}

// Copies the objects out of the collected vector, then frees it; h may stay 0, hence the tests on
// it. The call must return non-zero exactly when at least one object came back.
std::vector<db_objet> selection()
{
    std::vector<db_objet> v;
    hmem h = 0;
    int r = ecran_selection_collecter(&h);
    for (uint32_t k = 0; h && k < vec_get_nb(et::ctx(), h); ++k)
        v.push_back(static_cast<const ii*>(vec_get_ptr(et::ctx(), h, k))->objet);
    if (h) vec_liberer(et::ctx(), h);
    EXPECT_EQ(r != 0, !v.empty());
    return v;
}

}  // namespace

TEST(EcranActif, TheScreenInFrontIsTheActiveOneUntilItCloses)
{
    qor_run r = qor_lancer({}, [] {
        EXPECT_EQ(actif(), 0u) << "no screen open yet";
        EXPECT_TRUE(selection().empty());
        et::modele m = et::nouveau();
        ii orders = et::table(m, "ORDERS"), customers = et::table(m, "CUSTOMERS");
        ii id = et::colonne(m, orders, "ID"), amount = et::colonne(m, orders, "AMOUNT");
        et::colonne(m, orders, "DATE");
        page_colonnes p = colonnes();

        hmem a = et::ouvrir(orders, "table", p.page);
        fenetre fa = ecran_page_fenetre(a, p.page);
        ASSERT_NE(fa, 0u);
        EXPECT_EQ(actif(), fa);
        EXPECT_EQ(occurrence(), orders.objet);
        // With no row chosen the selection is not empty: it holds the screen's own occurrence.
        EXPECT_EQ(selection(), std::vector<db_objet>{orders.objet}) << "no row chosen yet";
        simul_liste_choisir(fa, p.id_liste, 0);
        // The last argument adds the row to the selection instead of replacing it, so the table
        // and two columns make the three objects expected below.
        simul_liste_choisir(fa, p.id_liste, 1, 1);
        std::vector<db_objet> choisis = selection();
        ASSERT_EQ(choisis.size(), 3u);
        EXPECT_EQ(choisis[0], orders.objet) << "the screen's occurrence first";
        // The first entry stays out of the sort because its place is checked; the columns are
        // sorted on both sides, so their own order does not matter.
        std::sort(choisis.begin() + 1, choisis.end());
        std::vector<db_objet> attendus{id.objet, amount.objet};
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(std::vector<db_objet>(choisis.begin() + 1, choisis.end()), attendus);

        hmem b = et::ouvrir(customers, "table", p.page);
        fenetre fb = ecran_page_fenetre(b, p.page);
        ASSERT_NE(b, a);
        EXPECT_EQ(actif(), fb) << "the screen opened last";
        EXPECT_EQ(occurrence(), customers.objet);
        EXPECT_EQ(selection(), std::vector<db_objet>{customers.objet});

        EXPECT_EQ(et::ouvrir(orders, "table", p.page), a) << "brought forward, not opened again";
        EXPECT_EQ(actif(), fa);
        EXPECT_EQ(occurrence(), orders.objet);

        /* The user closes the front screen: the other one takes its place, then none is left. */
        dlg_terminer(fa);
        // dlg_terminer has already closed the first screen, so a is not freed again below and only
        // b is left to free.
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        EXPECT_EQ(actif(), fb);
        EXPECT_EQ(occurrence(), customers.objet);
        ecran_liberer(b);
        EXPECT_EQ(actif(), 0u);
        EXPECT_EQ(occurrence(), 0u);
        EXPECT_TRUE(selection().empty());
    });
    EXPECT_EQ(r.statut, 0);
    // A handle left unfreed in the run above would show up in this count.
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranActif, AReportInTheScreensScopeTakesTheScreensTableAndChosenColumns)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii orders = et::table(m, "ORDERS");
        et::table(m, "CUSTOMERS");
        et::colonne(m, orders, "ID");
        ii amount = et::colonne(m, orders, "AMOUNT");
        page_colonnes p = colonnes();
        hmem a = et::ouvrir(orders, "table", p.page);
        // Row 1 is AMOUNT, the second column created. ID stays unselected and CUSTOMERS is not on
        // screen, so neither may reach the report.
        simul_liste_choisir(ecran_page_fenetre(a, p.page), p.id_liste, 1);

        rapport_params* rp = rapport_params_creer(et::base(), &m.schema, RAPPORT_POUCES);
        // The scope is entered first, the concepts are marked for printing next, and the
        // occurrences are collected last, from the screen that is still open.
        rapport_portees_appeler(rp, 2, RPORTEE_ENTRER);
        auto entree = [&](const char* c) -> rapport_concept& {
            int32_t i = rapport_concept_trouver(rp, et::comp(c));
            EXPECT_GE(i, 0) << c;
            // EXPECT_GE does not stop the run, so a concept not found (a negative index) falls
            // back to entry 0 instead of indexing before the array.
            return rp->concepts[size_t(std::max(i, 0))];
        };
        entree("table").options |= RC_IMPRIME;
        entree("colonne").options |= RC_IMPRIME;
        rapport_portees_appeler(rp, 2, RPORTEE_COLLECTER);
        auto objets = [](const rapport_concept& rc) {
            std::vector<db_objet> v;
            for (const ii& o : rc.occurrences) v.push_back(o.objet);
            return v;
        };
        EXPECT_EQ(objets(entree("table")), std::vector<db_objet>{orders.objet});
        EXPECT_EQ(objets(entree("colonne")), std::vector<db_objet>{amount.objet});
        // The scopes release what they hold while rp still exists; rp is destroyed after them.
        rapport_portees_toutes(rp, RPORTEE_LIBERER);
        rapport_params_detruire(rp);
        ecran_liberer(a);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranActif, TheModelsNoticeFontReachesTheNoticeOfAnOpenScreen)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii orders = et::table(m, "ORDERS");
        const meta_element* notice = et::element(et::primaire(ecran_ecran_defaut(et::comp("table"))),
                                                 et::attr("table", "notice"), 23);
        ASSERT_NE(notice, nullptr);
        const meta_page* page = nullptr;
        int32_t id = int32_t(et::item_de(notice, &page)->no_item);
        hmem h = et::ouvrir(orders, "table", page);
        fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        fonte lue;
        // A return of 0 means the notice has no font of its own yet, which makes the 1 after the
        // change meaningful.
        EXPECT_EQ(dlg_get_notice_fonte(f, id, &lue), 0);

        ii represent{};
        // The font belongs to the representation linked to the schema, not to the table, so the
        // change is made one link away from what the screen shows.
        ASSERT_TRUE(bdut_join(et::base(), &m.schema, et::attr("repres_velq", "le_represent"), &represent));
        const meta_attr* fonte_not = et::attr("represent", "fonte_not");
        val_fonte vf{};
        str_to_ident(et::ctx(), &vf.nom, "Courier");
        vf.taille = 14;
        vf.style = FONTE_GRAS;
        bd_valeur v{};
        v.type = fonte_not->pmtype;
        // The font structure is copied whole into the value's storage, with the type taken from
        // the attribute that will receive it.
        std::memcpy(bd_val(&v), &vf, sizeof vf);
        bd_log_debut_nommer(et::base(), "font");
        bdut_modifier(et::base(), &represent, fonte_not, &v);
        bd_log_fin2(et::base(), 0);

        // The screen was neither closed nor reopened: ending the transaction is enough for the
        // font to reach the notice.
        ASSERT_EQ(dlg_get_notice_fonte(f, id, &lue), 1);
        EXPECT_STREQ(lue.nom, "Courier");
        EXPECT_EQ(lue.taille, 14);
        EXPECT_EQ(lue.style, uint32_t(FONTE_GRAS));
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
