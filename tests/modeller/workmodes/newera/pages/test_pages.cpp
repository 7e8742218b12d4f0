/*
** The SuperView and DB schema pages driven headless: the join page's
** cardinality popups (a choice fills the hidden fields, is stored on OK and
** only then; disabled on a DB connector that may not be modified), a
** SuperView's popup narrowed by its database connector, the
** NewEra menu opening the column screen at its page with the column's DB
** counterpart, the conditional formats listed own rows first; the DB
** schema's column and table pages with the fields they show and store.
*/
#include "pages_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"

using namespace essai;

namespace {

// Side 1 is popup 24 with fields 34 and 35, side 2 is popup 27 with fields 36 and 37. Popup
// commands start at ID0, so entry i is sent as 100 + i: 102 is the third entry, "0 or 1".
enum : int32_t { POPUP1 = 24, POPUP2 = 27, MIN1 = 34, MAX1 = 35, MIN2 = 36, MAX2 = 37, ID0 = 100 };

ii connecteur_de(bd_base* b, const ii& direction) { return suivre(b, direction, "direction", "le_connecteur"); }

/* A connector's behaviour that forbids modifying it, and passes every other message on. */
meta_procedure g_connecteur_proc = nullptr;
int connecteur_non_modifiable(const ii* occ, intptr_t* message)
{
    // Only the modify bit is cleared, in the message itself and before forwarding, so the other
    // operations asked about still get the connector's real answer.
    if (message[0] == COMP_OPERATIONS) message[1] &= ~intptr_t(OP_MASQUE_MODIFIER);
    // The saved pointer has the generic procedure type and must be cast back to the dispatch
    // signature before the call. It must also be set before this function is installed, or the
    // forward would go through null.
    return reinterpret_cast<comp_dispatch>(g_connecteur_proc)(occ, message);
}

}  // namespace

TEST(SvwJointure, AChosenCardinalityFillsTheHiddenFieldsAndIsStoredOnlyOnOk)
{
    // A failed ASSERT leaves only this lambda: the page and the scene are still destroyed on the
    // way out, and the checks on r after it are still made.
    qor_run r = lancer([] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "DB schema");
            // Page 23641 belongs to DB schemas and is declined in a SuperView, so the category has
            // to be changed before the page is opened.
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        const ii c = connecteur_de(s.b, s.vers_orders);
        connecteur_cotes cotes;
        ASSERT_TRUE(connecteur_cotes_lire(s.b, &c, &cotes));
        // Which direction is side 1 is read from the connector rather than assumed. If side 1 is
        // vers_lines, it carries 1..N and side 2 carries 1..1; otherwise the two are exchanged.
        // The expectations below that depend on the side are chosen from this flag.
        const bool orders_premier = meme(cotes.direction1, s.vers_lines);
        page_ouverte p(c, "connecteur", 23641);
        ASSERT_NE(p.f, 0u);
        /* Each popup shows its direction's cardinality: 1..N "1 or more", 1..1 "only 1". */
        EXPECT_EQ(dlg_libelle(p.f, MIN1), "1");
        EXPECT_EQ(dlg_libelle(p.f, MAX1), orders_premier ? "N" : "1");
        EXPECT_EQ(dlg_libelle(p.f, POPUP1), orders_premier ? "1 or more" : "only 1");
        EXPECT_EQ(dlg_libelle(p.f, POPUP2), orders_premier ? "only 1" : "1 or more");
        // Nothing narrows the choice here: commands 100 to 103 are enabled on both sides, unlike
        // the SuperView page tested further down.
        for (int32_t popup : {POPUP1, POPUP2})
            for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(menu_est_actif(dlg_get_popup(p.f, popup), ID0 + i)) << i;

        // Command 102 picks "0 or 1": the page must write 0 and 1 into fields 34 and 35 and rename
        // the popup, while the direction in the base keeps its minimum of 1.
        p.envoyer(EV_POPUP_COMMANDE, POPUP1, ID0 + 2);
        EXPECT_EQ(dlg_libelle(p.f, MIN1), "0");
        EXPECT_EQ(dlg_libelle(p.f, MAX1), "1");
        EXPECT_EQ(dlg_libelle(p.f, POPUP1), "0 or 1");
        EXPECT_EQ(texte(s.b, cotes.direction1, "direction", "conn_min"), "1") << "nothing stored before OK";

        /* A value shown in a hidden field selects the popup's entry: minimum 1, maximum N. */
        dlg_set_libelle(p.f, MIN2, "1");
        dlg_set_libelle(p.f, MAX2, "N");
        // Both fields are filled before this message, because the entry depends on the pair. One
        // message naming the maximum is enough for the popup to follow.
        p.envoyer(1000, MAX2);
        EXPECT_EQ(dlg_libelle(p.f, POPUP2), "1 or more");

        // Item 1 is the OK button. Side 1 was changed through its popup and is stored; side 2 was
        // only filled by dlg_set_libelle, which does not count as an edit.
        p.envoyer(EV_ITEM, 1);
        EXPECT_EQ(texte(s.b, cotes.direction1, "direction", "conn_min"), "0");
        EXPECT_EQ(texte(s.b, cotes.direction1, "direction", "conn_max"), "1");
        // When side 1 is vers_lines, side 2 is 1..1 in the base while its field now shows N: the
        // stored maximum must still be 1 after OK.
        EXPECT_EQ(texte(s.b, cotes.direction2, "direction", "conn_max"), orders_premier ? "1" : "N")
            << "a value only shown is not stored";
    });
    // Read once the lambda has ended, when the page and the scene are gone, so a block still
    // counted here was not freed by them.
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwJointure, TheDatabasePagesPopupsAreDisabledWhenTheConnectorMayNotBeModified)
{
    qor_run r = lancer([] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "DB schema");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        const ii c = connecteur_de(s.b, s.vers_orders);
        // The behaviour record is shared metadata, hence the const_cast: replacing its procedure
        // changes the answer for all connectors, not just c, until the original is put back.
        auto* proc = const_cast<meta_proc*>(mf::comp("connecteur")->pmdispatch);
        ASSERT_NE(proc, nullptr);
        // The original is saved before the replacement goes in, since the replacement forwards its
        // messages to it.
        g_connecteur_proc = proc->proc;
        proc->proc = reinterpret_cast<meta_procedure>(&connecteur_non_modifiable);
        {
            // The inner block closes this page before the procedure is restored, so the page lives
            // entirely under the refusing behaviour.
            page_ouverte p(c, "connecteur", 23641);
            ASSERT_NE(p.f, 0u);
            for (int32_t popup : {POPUP1, POPUP2}) EXPECT_FALSE(dlg_est_actif_item(p.f, popup)) << popup;
            // Both cardinalities of the scene, 1..N and 1..1, have a minimum of 1, so this holds
            // whichever direction is side 1.
            EXPECT_EQ(dlg_libelle(p.f, MIN1), "1") << "the cardinality is still shown";
        }
        proc->proc = g_connecteur_proc;
        // A second page on the same connector and schema, differing only in the restored
        // procedure, shows that the refused operation alone disabled the popups.
        page_ouverte p(c, "connecteur", 23641);
        ASSERT_NE(p.f, 0u);
        for (int32_t popup : {POPUP1, POPUP2}) EXPECT_TRUE(dlg_est_actif_item(p.f, popup)) << popup;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwJointure, ASuperViewCannotWidenItsDatabaseConnectorsMaximumOfOne)
{
    qor_run r = lancer([] {
        scene_newera s;
        const ii c = connecteur_de(s.b, s.vers_orders);
        connecteur_cotes cotes;
        ASSERT_TRUE(connecteur_cotes_lire(s.b, &c, &cotes));
        {
            bd_log_garde tr(s.b, "database direction");
            // A second direction between the same tables plays the database one. It is given 0..1
            // and linked through le_direction_su to side 1 only, so side 2 has no database limit
            // to obey.
            const ii db = s.relier(s.lines, s.orders, 9);
            s.connectivites(db, "0", "1");
            lier(s.b, cotes.direction1, "direction", "le_direction_su", db);
            tr.fin();
        }
        page_ouverte p(c, "connecteur", 23541);
        ASSERT_NE(p.f, 0u);
        const menu_h m = dlg_get_popup(p.f, POPUP1);
        ASSERT_NE(m, 0u);
        // The entries are 0..N, 1..N, 0..1 and 1..1. A database maximum of 1 rules out the two
        // that end in N; its minimum of 0 rules out nothing, so "only 1" stays available.
        const bool attendus[] = {false, false, true, true};
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(menu_est_actif(m, ID0 + i) != 0, attendus[i]) << i;
        /* The other side is not narrowed. */
        EXPECT_TRUE(menu_est_actif(dlg_get_popup(p.f, POPUP2), ID0));
        /* The join row: LNORD beside ORDNO, by their SuperView aliases. */
        ASSERT_EQ(liste_get_nb(p.f, 5), 1);
        const std::string ligne = rangee(p.f, 5, 0, 3);
        EXPECT_TRUE(ligne == "L_lnord|=|O_ordno" || ligne == "O_ordno|=|L_lnord") << ligne;
        // rfind from position 0 tests whether the row starts with O_ordno. That must be so exactly
        // when table 1 is ORDERS, so the columns of the row follow the sides of the connector.
        EXPECT_EQ(ligne.rfind("O_ordno", 0) == 0, meme(cotes.table1, s.orders)) << "side 1 first";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwPages, ColumnCommandsOpenTheirPageWhichShowsTheDatabaseColumn)
{
    qor_run r = lancer([] {
        scene_newera s;
        std::vector<ii> db;
        {
            bd_log_garde tr(s.b, "database column");
            s.table("ORDERS_DB", {"ORDNO"}, &db);
            texte_poser(s.b, db[0], "colonne", "nom_code", "ordno_db");
            // The test does not know which column the command will open, so the others are all
            // linked to db[0]: whichever is opened has the same counterpart. db[0] itself is
            // skipped so that it does not become its own counterpart.
            for (const ii& c : voisins(s.b, s.m.schema, "repres_velq", "les_colonne"))
                if (!meme(c, db[0])) lier(s.b, c, "colonne", "le_colonne_su", db[0]);
            tr.fin();
        }
        ASSERT_EQ(newera_commande(s.f, 4617), 1);
        ASSERT_EQ(ecrans_ouverts_nb(), 1u);
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("colonne"));
        hmem h = 0;
        // The screen is looked for column by column, and the search stops at the first handle
        // found.
        for (const ii& c : voisins(s.b, s.m.schema, "repres_velq", "les_colonne"))
            if (!h) ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &c}});
        ASSERT_NE(h, 0u) << "a column screen is open";
        ecran_vue vue{};
        ASSERT_TRUE(ecran_donnees_lire(h, &vue));
        const fenetre f = vue.fenetre_page;
        const meta_page* page = page_fen_page_get(f);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->no_ressource, 23534u);
        EXPECT_EQ(dlg_libelle(f, 10), nom_alias_texte(s.b, &db[0]));
        // Without this check, two empty texts would satisfy the comparison above.
        EXPECT_NE(dlg_libelle(f, 10), "");
        // The command opened this screen, so no page_ouverte frees it. It must go before the next
        // command, or the search below could find it again.
        ecrans_liberer_tous();
        /* In the DB schema, Display Attributes opens the DB column's page. */
        {
            bd_log_garde tr(s.b, "DB schema");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        ASSERT_EQ(newera_commande(s.f, 4618), 1);
        // The loop searches only while h is 0; keeping the freed handle would skip the search
        // altogether.
        h = 0;
        for (const ii& c : voisins(s.b, s.m.schema, "repres_velq", "les_colonne"))
            if (!h) ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &c}});
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(ecran_donnees_lire(h, &vue));
        ASSERT_NE(vue.page_courante, nullptr);
        EXPECT_EQ(vue.page_courante->no_ressource, 23635u);
        ecrans_liberer_tous();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwPages, ConditionalFormatsListTheColumnsOwnFirstAndOnlyThoseMove)
{
    qor_run r = lancer([] {
        scene_newera s;
        std::vector<ii> db;
        ii schema_db{}, propre{}, herite{};
        {
            bd_log_garde tr(s.b, "formats");
            s.table("ORDERS_DB", {"ORDNO"}, &db);
            lier(s.b, s.o[0], "colonne", "le_colonne_su", db[0]);
            schema_db = s.ajouter("repres_velq");
            lier(s.b, schema_db, "repres_velq", "le_projet", s.m.projet);
            entier_poser(s.b, schema_db, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            // The inherited format is created before the own one, so the order expected in the
            // list cannot come from creation order: it has to come from whose column holds the
            // format.
            for (auto [x, col, cond] : {std::tuple{&herite, db[0], "x = 0"}, std::tuple{&propre, s.o[0], "x > 0"}}) {
                *x = s.ajouter("svw_format");
                lier(s.b, *x, "svw_format", "le_colonne", col);
                texte_poser(s.b, *x, "svw_format", "checktext", cond);
            }
            // The inherited format is attached to a separate DB schema of the same project, while
            // the scene's own schema remains the SuperView.
            lier(s.b, herite, "svw_format", "le_repres_velq", schema_db);
            tr.fin();
        }
        page_ouverte p(s.o[0], "colonne", 23537);
        ASSERT_NE(p.f, 0u);
        ASSERT_EQ(liste_get_nb(p.f, 10), 2);
        EXPECT_EQ(rangee(p.f, 10, 0, 1), "x > 0");
        EXPECT_EQ(rangee(p.f, 10, 1, 1), "x = 0");
        fen_evt e{};
        e.w[0] = EV_LISTE_PEUT_DEPLACER;
        // The question names the list in w[1] and concerns its selected row. The page answers by
        // its return value and gives in w[3] the last row the selection may reach.
        e.w[1] = 10;
        liste_select(p.f, 10, 1, 1);
        EXPECT_EQ(fm_send(p.f, &e), 0) << "an inherited format stays";
        // The earlier selection is cleared first, so that the second question is about row 0
        // alone.
        liste_select(p.f, 10, -1, 0);
        liste_select(p.f, 10, 0, 1);
        EXPECT_EQ(fm_send(p.f, &e), 1);
        EXPECT_EQ(e.w[3], 0) << "the own row moves only above the inherited one";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwPagesDb, DbSchemaColumnCommandsOpenTheirPagesWhoseFieldsShowAndStoreValues)
{
    qor_run r = lancer([] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "DB schema");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            // Each column gets the same label, value and format, because the column the commands
            // open is not known in advance.
            for (const ii& c : voisins(s.b, s.m.schema, "repres_velq", "les_colonne")) {
                texte_poser(s.b, c, "colonne", "label", "Order label");
                ii v = s.ajouter("valeur_col");
                lier(s.b, v, "valeur_col", "le_colonne", c);
                lier(s.b, v, "valeur_col", "le_repres_velq", s.m.schema);
                texte_poser(s.b, v, "valeur_col", "valeur", "HIGH");
                ii x = s.ajouter("svw_format");
                lier(s.b, x, "svw_format", "le_colonne", c);
                lier(s.b, x, "svw_format", "le_repres_velq", s.m.schema);
                texte_poser(s.b, x, "svw_format", "checktext", "x > 0");
            }
            texte_poser(s.b, s.orders, "table", "label", "Orders");
            tr.fin();
        }
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("colonne"));
        struct cas {
            int32_t commande, page;
        };
        // In a DB schema, 4617 leads to page 23633, whereas the SuperView test above gets 23534
        // from the same command: the schema's category decides the page.
        for (const cas& c : {cas{4616, 23632}, cas{4617, 23633}, cas{4618, 23635}}) {
            SCOPED_TRACE(c.commande);
            ASSERT_EQ(newera_commande(s.f, c.commande), 1);
            hmem h = 0;
            for (const ii& col : voisins(s.b, s.m.schema, "repres_velq", "les_colonne"))
                if (!h) ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &col}});
            ASSERT_NE(h, 0u);
            ecran_vue vue{};
            ASSERT_TRUE(ecran_donnees_lire(h, &vue));
            ASSERT_NE(vue.page_courante, nullptr);
            EXPECT_EQ(vue.page_courante->no_ressource, uint32_t(c.page));
            // Three cells make two bars; the third cell is empty, hence the trailing bar.
            if (c.page == 23632) EXPECT_EQ(rangee(vue.fenetre_page, 10, 0, 3), "10|HIGH|");
            if (c.page == 23633) EXPECT_EQ(dlg_libelle(vue.fenetre_page, 3), "Order label");
            // Freed at each turn, so that the next search cannot return the screen left by the
            // previous command.
            ecrans_liberer_tous();
        }
        {
            page_ouverte p(s.o[0], "colonne", 23637);
            ASSERT_NE(p.f, 0u);
            /* The column's own conditional format (its condition shown as a bullet) and its default one. */
            int avec_condition = 0;
            // Two cells are joined as first, bar, second, so the row is longer than its first cell
            // plus one only if the second is not empty. A first cell of 4 characters gives 5 with
            // an empty second cell, not counted, and 6 with a one-character bullet, counted.
            for (int32_t k = 0; k < liste_get_nb(p.f, 10); ++k)
                avec_condition += rangee(p.f, 10, k, 2).size() > rangee(p.f, 10, k, 1).size() + 1;
            EXPECT_EQ(avec_condition, 1);
        }
        page_ouverte p(s.orders, "table", 23621);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(dlg_libelle(p.f, 3), "Orders");
        // Typing through simul_saisir counts as a user's edit, unlike the dlg_set_libelle of the
        // join test, so OK stores this text.
        simul_saisir(p.f, 3, "Commandes");
        EXPECT_EQ(texte(s.b, s.orders, "table", "label"), "Orders") << "nothing stored before OK";
        simul_presser(p.f, 1);
        EXPECT_EQ(texte(s.b, s.orders, "table", "label"), "Commandes");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
