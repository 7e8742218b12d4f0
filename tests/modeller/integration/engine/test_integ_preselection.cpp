/*
** The preselection of Tools > Integrate: what the source schema's open
** data entry window of tables shows, or what is selected in its diagram,
** is selected in the decision dialogs of tables and connectors; every
** other paired or source-only line is left alone ("None").
*/
#include "integ_test.h"
#include "../../relational/connectors/connecteurs_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/vec.h"

using namespace essai_integ;

namespace {

// Item numbers the tests use to reach the dialogs' controls. L_PAIRES and L_SOURCE are lists of
// the tables' decision dialog, L_CONN_SOURCE one of the connectors' dialog; I_POPUP_PRESEL and
// PRESEL_ECRANS go together in one popup command.
enum : int32_t { L_PAIRES = 4, L_SOURCE = 10, L_CONN_SOURCE = 13, I_POPUP_PRESEL = 20, PRESEL_ECRANS = 21653 };

// One flag per row in display order, so index i here and index i in noms() for the same item speak
// of the same row. An empty list gives an empty vector.
std::vector<bool> choisies(fenetre dlg, int32_t item)
{
    std::vector<bool> v;
    for (int32_t i = 0, n = liste_get_nb(dlg, item); i < n; ++i) v.push_back(liste_est_select(dlg, item, i) != 0);
    return v;
}

/* The rows `item` shows, by their name column. */
std::vector<std::string> noms(fenetre dlg, int32_t item, int colonne)
{
    std::vector<std::string> v;
    for (int32_t i = 0, n = liste_get_nb(dlg, item); i < n; ++i) {
        // Cleared for each row, so a row that yields no text cannot repeat the name of the row
        // before it.
        char t[256] = "";
        liste_get_texte(dlg, item, i, colonne, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

}  // namespace

// The answers to the dialogs are registered first; integ_commande then runs them, and they copy
// what the lists show into locals that are checked once the command has returned.
TEST(IntegratePreselection, TheDataEntryWindowPreselectsTheTablesItShows)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"C1"});
        s.table('S', "Q", {"C1"});
        // P and Q are derived from their super-schema namesakes and so come up as pairs, while A
        // and B exist only in the sub-schema. The extra C2 shows afterwards which pair was
        // integrated.
        s.table('U', "P", {"C1", "C2"}, true);
        s.table('U', "Q", {"C1", "C2"}, true);
        s.table('U', "A", {"X"});
        s.table('U', "B", {"X"});
        /* The sub-schema's Tables window, with P and A chosen in its list. */
        ASSERT_NE(ecran_ouvrir_sur(0, "e12tables", s.b, &s.sous), fenetre(0));
        {
            hmem v = vec_allouer(qor_ctx(), nullptr, 0, sizeof(ii), 4, 4);
            // One paired table and one source-only table, so each of the two lists has a row to
            // select and a row to leave alone.
            for (const char* k : {"U.P", "U.A"}) vec_inserer(qor_ctx(), v, -1, &s.t.at(k));
            EXPECT_EQ(ecrans_occ_maj(s.b, &s.sous, mf::comp("table"), v), 1);
            vec_liberer(qor_ctx(), v);
        }
        std::vector<std::string> paires, sources;
        std::vector<bool> paires_choisies, sources_choisies;
        std::string presel;
        gui_repondre_dialogue([&](fenetre dlg) {
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = I_POPUP_PRESEL;
            e.w[2] = PRESEL_ECRANS;
            fm_send(dlg, &e);
            presel = dlg_libelle(dlg, I_POPUP_PRESEL);
            // Registered before item 1 is pressed below, so that the answer is already waiting
            // when the tables' decision dialog opens.
            gui_repondre_dialogue([&](fenetre d) {
                paires = noms(d, L_PAIRES, 1);
                sources = noms(d, L_SOURCE, 1);
                paires_choisies = choisies(d, L_PAIRES);
                sources_choisies = choisies(d, L_SOURCE);
                simul_presser(d, 1);
            });
            simul_presser(dlg, 1);
        });
        visionneuse vue;
        bd_base* base_super = nullptr;
        ii schema_super{};
        ASSERT_EQ(schema_super_trouver(&base_super, &schema_super, s.b, &s.sous), 1);
        // The Tables window opened above must still be open here, as the preselection is taken
        // from it; the windows are released only afterwards.
        integ_commande(s.b, &s.sous, base_super, &schema_super);
        ecrans_liberer_tous();
        EXPECT_EQ(presel, "The Data Entry Windows");
        EXPECT_EQ(paires, (std::vector<std::string>{"U.P", "U.Q"}));
        EXPECT_EQ(paires_choisies, (std::vector<bool>{true, false}));
        EXPECT_EQ(sources, (std::vector<std::string>{"U.A", "U.B"}));
        EXPECT_EQ(sources_choisies, (std::vector<bool>{true, false}));
        // P was selected and gains C2, A was selected and is created. Q keeps C1 alone although
        // its source also has C2, and B does not appear.
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"A(X)", "P(C1,C2)", "Q(C1)"}))
            << "Q and B left alone:\n" << vue.texte;
    });
}

TEST(IntegratePreselection, TheDiagramsSelectionPreselectsTablesAndConnectors)
{
    lancer([] {
        scene_conn s(4);
        std::vector<ii> conns, lignes;
        // Four tables give three connectors, T1-T2, T2-T3 and T3-T4; lignes[i] is the line between
        // tables i and i+1, so lignes[1] is T2-T3.
        for (size_t i = 0; i + 1 < s.tables.size(); ++i) {
            conns.push_back(connecteur_poser(s.b, s.m.schema, s.tables[i], s.tables[i + 1]));
            lignes.push_back(graphique_de(s.b, membres(s.b, conns.back(), "connecteur", "les_rg_connecteur")[0], "rg_connecteur"));
        }
        // The new sub-schema is the destination and has no tables yet, so every table is listed as
        // source-only.
        ii sous = essai_sch::schema_ajouter(s.b, s.m, s.m.schema, "SUB");
        /* T1, T2, T3 and the line T2-T3 selected; T4 and the other two lines not. */
        selection_poser(s.b, {s.boites[0], s.boites[1], s.boites[2], lignes[1]});
        integ_requete r;
        r.base_source = r.base_destination = s.b;
        r.schema_source = s.m.schema;
        r.schema_destination = sous;
        r.options = INTEG_O_PRESEL_GRAPHIQUE;
        r.options_rapport = INTEG_R_RAPPORT;
        r.portee.defaut = 7;
        std::vector<bool> tables_choisies, conn_choisies;
        std::vector<std::string> conn_tables;
        // Both answers are queued before the run, in the order the dialogs open: tables first,
        // then connectors.
        gui_repondre_dialogue([&](fenetre d) {
            tables_choisies = choisies(d, L_SOURCE);
            simul_presser(d, 1);
        });
        gui_repondre_dialogue([&](fenetre d) {
            conn_choisies = choisies(d, L_CONN_SOURCE);
            std::vector<std::string> t1 = noms(d, L_CONN_SOURCE, 1), t2 = noms(d, L_CONN_SOURCE, 2);
            for (size_t i = 0; i < t1.size(); ++i) conn_tables.push_back(t1[i] + "-" + t2[i]);
            simul_presser(d, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        EXPECT_EQ(tables_choisies, (std::vector<bool>{true, true, true, false}));
        /* T3-T4 is not offered: T4 has no counterpart. */
        std::vector<std::string> conn_preselectionnes;
        // Bounded by both sizes, so lists of different lengths fail the checks below instead of
        // reading past an end.
        for (size_t i = 0; i < conn_tables.size() && i < conn_choisies.size(); ++i)
            if (conn_choisies[i]) conn_preselectionnes.push_back(conn_tables[i]);
        // Three connectors less T3-T4 leave T1-T2 and T2-T3.
        EXPECT_EQ(conn_tables.size(), 2u);
        EXPECT_EQ(conn_preselectionnes, (std::vector<std::string>{"T2-T3"}));
        EXPECT_EQ(tables(s.b, sous), (std::vector<std::string>{"T1(C1)", "T2(C1)", "T3(C1)"})) << rapport;
        /* The one connector created joins T2 and T3 of the sub-schema. */
        std::vector<ii> cs = membres(s.b, sous, "repres_velq", "les_connecteur");
        // An assertion that stops here, because cs[0] is read next. T1-T2 was offered but not
        // selected, so it must not be created.
        ASSERT_EQ(cs.size(), 1u) << rapport;
        std::vector<std::string> bouts;
        for (const ii& dir : membres(s.b, cs[0], "connecteur", "les_direction"))
            bouts.push_back(texte(s.b, suivre(s.b, dir, "direction", "le_table"), "table", "nom"));
        // Sorted so that the check does not depend on which end is listed first.
        std::sort(bouts.begin(), bouts.end());
        EXPECT_EQ(bouts, (std::vector<std::string>{"T2", "T3"}));
    });
}
