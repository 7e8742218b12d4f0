/*
** Selecting diagram objects by criteria, inside a real run of qor on the
** headless backend, over four tables T1-T2-T3-T4 related in a chain: the
** neighbours of a table stop at the adjacent tables, the next duplicate
** box wraps from the last to the first, the all-objects criteria skip
** hidden boxes, the parent and child criteria run over every table when
** the start set is empty, each operation combines the criteria with the
** current selection as a table of cases, the sub- and super-schema
** commands from the Edit menu, one undo takes a selection back, and the
** "Selection" dialog driven by the scripted responder.
*/
#include "../relational/connectors/connecteurs_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/selection.h"
#include "modeller/screens/ecran.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <tuple>
#include <vector>

using namespace essai;

namespace {

/* T1-T2, T2-T3, T3-T4, with the connectors' lines. */
struct scene_chaine : scene_conn {
    std::vector<ii> connecteurs_, lignes;     /* lignes: the lines' representations */
    scene_chaine() : scene_conn(4)
    {
        for (size_t i = 0; i + 1 < tables.size(); ++i) {
            const ii c = connecteur_poser(b, m.schema, tables[i], tables[i + 1]);
            connecteurs_.push_back(c);
            lignes.push_back(graphique_de(b, membres(b, c, "connecteur", "les_rg_connecteur")[0], "rg_connecteur"));
        }
    }
    /* A point inside box i away from the lines, which run through the boxes' centres. */
    point dans_boite(size_t i) const
    {
        const rect r = surf(b, boites[i]);
        return point{r.x1 + 300, r.y2 - 300};
    }
    /* How many graphic objects of the diagram are selected. */
    size_t nb_selectionnes() const
    {
        const std::vector<ii> v = membres(b, d, "diagramme", "les_rep_graphique");
        return size_t(std::count_if(v.begin(), v.end(), [&](const ii& g) { return selectionne(b, g); }));
    }
    /* Which of boxes and lines are selected, boxes first. */
    std::vector<bool> selectionnes() const
    {
        std::vector<bool> v;
        for (const ii& g : boites) v.push_back(selectionne(b, g));
        for (const ii& g : lignes) v.push_back(selectionne(b, g));
        return v;
    }
};

occ_ensemble ensemble(const std::vector<ii>& v)
{
    occ_ensemble e = occ_ensemble_creer(qor_ctx());
    for (const ii& o : v) occ_ensemble_ajouter(e, &o);
    return e;
}

/* One run with the record as the dialog would leave it. */
void appliquer(fen_repres* f, uint32_t criteres, int32_t operation, int dans_selection = 1,
               int32_t depuis = SEL_FENETRE_GRAPHIQUE, int32_t vers = SEL_FENETRE_GRAPHIQUE)
{
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    s.criteres = criteres;
    s.operation = operation;
    s.dans_selection = dans_selection;
    s.depuis = depuis;
    s.vers = vers;
    s.depart = selection_courante(&s, depuis);
    selection_appliquer(&s);
    selection_ensemble_liberer(&s);
}

int menu(fen_repres* f, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = id;
    return cmd_router(f, &e);
}

}  // namespace

TEST(Selection, NeighboursOfATableReachTheAdjacentTablesButNotBeyond)
{
    qor_run r = lancer([] {
        scene_chaine s;
        occ_ensemble depart = ensemble({s.boites[1], s.role(1)});
        occ_ensemble e = selection_calculer(s.f, CRIT_VOISINS, depart);
        /* T2's box, its two lines, the boxes of T1 and T3 with their model objects; not T4. */
        for (size_t i : {0u, 1u, 2u}) {
            EXPECT_TRUE(occ_ensemble_contient(e, &s.boites[i])) << i;
            EXPECT_TRUE(occ_ensemble_contient(e, &s.tables[i])) << "completed with the model object " << i;
        }
        EXPECT_FALSE(occ_ensemble_contient(e, &s.boites[3]));
        EXPECT_FALSE(occ_ensemble_contient(e, &s.tables[3]));
        EXPECT_TRUE(occ_ensemble_contient(e, &s.lignes[0]));
        EXPECT_TRUE(occ_ensemble_contient(e, &s.lignes[1]));
        EXPECT_FALSE(occ_ensemble_contient(e, &s.lignes[2]));
        EXPECT_TRUE(occ_ensemble_contient(e, &s.connecteurs_[0]));
        occ_ensemble_liberer(e);
        occ_ensemble_liberer(depart);

        /* The "Select Neighboring Elements" tool (each palette's) from T3's box: added to T1's selected box. */
        selection_poser(s.b, {s.boites[0]});
        EXPECT_EQ(schema_outil_executer(s.f, s.dans_boite(2), 1, outil_bouton{0, 2209}), 1);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, true, true, true, false, true, true}));
        /* Replacing from T4's box, then one undo gives the selection before back. */
        EXPECT_EQ(schema_outil_executer(s.f, s.dans_boite(3), 0, outil_bouton{0, 2012}), 1);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{false, false, true, true, false, false, true}));
        bd_log_undo(s.b);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, true, true, true, false, true, true}));
        /* On the palette a single click only picks the tool; a double-click acts at once. */
        fen_evt clic{};
        clic.w[4] = 2407;
        clic.w[3] = 1;
        EXPECT_EQ(outil_immediat(s.f, &clic), 0);
        clic.w[3] = 3;
        EXPECT_EQ(outil_immediat(s.f, &clic), 1) << "by the super-schema, which this schema lacks";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, NextDuplicateWrapsAndAllObjectsSkipHiddenBoxes)
{
    qor_run r = lancer([] {
        scene_chaine s;
        /* A second box of T1: duplicates 1 and 2 of 2. */
        const ii bis = boite_ajouter(s.f, s.tables[0], rect{1000, -9000, 4000, -7000});
        const ii rg_bis = suivre(s.b, bis, "rep_graphique", "le_role");
        {
            bd_log_garde t(s.b, "duplicates");
            for (const auto& [rg, no] : {std::pair{s.role(0), 1u}, std::pair{rg_bis, 2u}}) {
                entier_poser(s.b, rg, "rg_table", "no_duplicata", no);
                entier_poser(s.b, rg, "rg_table", "nb_duplicata", 2);
            }
            t.fin();
        }
        struct cas {
            ii depart, attendu;
        } cas_[] = {{s.role(0), rg_bis}, {rg_bis, s.role(0)}};
        for (const cas& c : cas_) {
            occ_ensemble d = ensemble({c.depart});
            occ_ensemble e = selection_calculer(s.f, CRIT_DUPLICATA_SUIVANT, d);
            EXPECT_TRUE(occ_ensemble_contient(e, &c.attendu));
            occ_ensemble_liberer(e);
            occ_ensemble_liberer(d);
        }
        selection_poser(s.b, {bis});
        appliquer(s.f, 1u << CRIT_DUPLICATA_SUIVANT, SEL_REMPLACER);
        EXPECT_TRUE(selectionne(s.b, s.boites[0])) << "from the last duplicate to the first";
        EXPECT_FALSE(selectionne(s.b, bis));

        /* All tables, with T4's box hidden; all connectors. */
        {
            bd_log_garde t(s.b, "hide");
            entier_poser(s.b, s.boites[3], "rep_graphique", "est_cache", 1);
            t.fin();
        }
        occ_ensemble vide = occ_ensemble_creer(qor_ctx());
        occ_ensemble e = selection_calculer(s.f, CRIT_TOUTES_TABLES, vide);
        EXPECT_EQ(occ_ensemble_nb(e, mf::comp("rg_table")), 4u) << "three boxes and the duplicate";
        EXPECT_FALSE(occ_ensemble_contient(e, &s.boites[3]));
        EXPECT_EQ(occ_ensemble_nb(e, mf::comp("table")), 3u) << "completed with their tables";
        occ_ensemble_liberer(e);
        e = selection_calculer(s.f, CRIT_TOUTES_TABLES + 1, vide);
        EXPECT_EQ(occ_ensemble_nb(e, mf::comp("rg_connecteur")), 3u);
        EXPECT_EQ(occ_ensemble_nb(e, mf::comp("rg_table")), 0u);
        occ_ensemble_liberer(e);
        /* A choice and a specialization of T2: their symbols told apart by their model object's flag. */
        const ii choix = s.choix(1), spec = s.choix(1, true);
        const std::vector<ii> rg_choix = membres(s.b, choix, "choix", "les_rg_choix"),
                              rg_spec = membres(s.b, spec, "choix", "les_rg_choix");
        ASSERT_EQ(rg_choix.size(), 1u);
        ASSERT_EQ(rg_spec.size(), 1u);
        for (const auto& [code, oui, non] : {std::tuple{18, rg_choix[0], rg_spec[0]}, std::tuple{21, rg_spec[0], rg_choix[0]}}) {
            SCOPED_TRACE(code);
            e = selection_calculer(s.f, code, vide);
            EXPECT_TRUE(occ_ensemble_contient(e, &oui));
            EXPECT_FALSE(occ_ensemble_contient(e, &non));
            occ_ensemble_liberer(e);
        }
        occ_ensemble_liberer(vide);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, ParentAndChildCriteriaRunOverEveryTableWithoutAStartSet)
{
    qor_run r = lancer([] {
        scene_chaine s;
        const uint32_t parents_enfants = 0xF << CRIT_PARENTS_OPTIONNELS;
        /* From T1's box only: its one connector and T2 replace it. */
        selection_poser(s.b, {s.boites[0]});
        appliquer(s.f, parents_enfants, SEL_REMPLACER);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{false, true, false, false, true, false, false}));
        /* Search within current selection off: every table's connectors. */
        selection_poser(s.b, {s.boites[0]});
        appliquer(s.f, parents_enfants, SEL_REMPLACER, 0);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, true, true, true, true, true, true}));
        /* Linked connectors between the tables of the start set only. */
        selection_poser(s.b, {s.boites[1], s.boites[2]}, {s.boites[0], s.boites[3], s.lignes[0], s.lignes[1], s.lignes[2]});
        appliquer(s.f, 1u << CRIT_CONNECTEURS_LIES, SEL_AJOUTER);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{false, true, true, false, false, true, false}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, EachOperationCombinesTheCriteriaWithTheCurrentSelection)
{
    qor_run r = lancer([] {
        scene_chaine s;
        const uint32_t connecteurs = 1u << (CRIT_TOUTES_TABLES + 1), tables = 1u << CRIT_TOUTES_TABLES;
        struct cas {
            const char* nom;
            uint32_t criteres;
            int32_t operation;
            std::vector<bool> attendu;   /* boxes T1..T4, then lines */
        } cas_[] = {
            {"add", connecteurs, SEL_AJOUTER, {true, false, false, false, true, true, true}},
            {"replace", connecteurs, SEL_REMPLACER, {false, false, false, false, true, true, true}},
            {"remove", tables, SEL_OTER, {false, false, false, false, false, false, false}},
            {"remove nothing", connecteurs, SEL_OTER, {true, false, false, false, false, false, false}},
            {"clear", 0, SEL_VIDER, {false, false, false, false, false, false, false}},
            {"reverse", 0, SEL_INVERSER, {false, true, true, true, true, true, true}},
            {"select all", 0, SEL_TOUT, {true, true, true, true, true, true, true}},
            {"copy", 0, SEL_COPIER, {true, false, false, false, false, false, false}},
            {"no criterion", 0, SEL_AJOUTER, {true, false, false, false, false, false, false}},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            selection_poser(s.b, {s.boites[0]}, {s.boites[1], s.boites[2], s.boites[3], s.lignes[0], s.lignes[1], s.lignes[2]});
            appliquer(s.f, c.criteres, c.operation);
            EXPECT_EQ(s.selectionnes(), c.attendu);
        }
        /* A hidden box is neither selected by Select All nor by Reverse. */
        {
            bd_log_garde t(s.b, "hide");
            entier_poser(s.b, s.boites[3], "rep_graphique", "est_cache", 1);
            t.fin();
        }
        appliquer(s.f, 0, SEL_TOUT);
        EXPECT_FALSE(selectionne(s.b, s.boites[3]));
        /* Selecting exactly a given set, inside the caller's transaction. */
        occ_ensemble e = ensemble({s.tables[1]});
        {
            bd_log_garde t(s.b, "caller");
            selection_depuis_vecteur(s.f, e);
            t.fin();
        }
        occ_ensemble_liberer(e);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{false, true, false, false, false, false, false}))
            << "the table brings its box";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, TheEditMenusSchemaCommandsReplaceTheSelection)
{
    qor_run r = lancer([] {
        scene_chaine s;
        /* Without a super-schema: a beep and nothing selected. */
        for (int32_t id : {781, 780}) {
            SCOPED_TRACE(id);
            selection_poser(s.b, {s.boites[0]});
            const uint32_t bips = sys_beep_compte();
            EXPECT_EQ(menu(s.f, id), 1);
            EXPECT_EQ(sys_beep_compte() - bips, id == 781 ? 1u : 0u);
            /* 780 asks which sub-schemas first: none to pick, the user gives up and nothing changes. */
            EXPECT_EQ(selectionne(s.b, s.boites[0]), id == 780);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A sub-schema whose table derives from T2 and whose direction derives from
** one of the T3-T4 connector's: the sub-schema walk brings T2 and that
** connector from it, given by the caller (10) or picked by the user (11). */
TEST(Selection, TheSubSchemaWalkBringsWhatASubSchemaDerivesFrom)
{
    qor_run r = lancer([] {
        scene_chaine s;
        ii sous{}, t{}, d{};
        bd_log_debut_nommer(s.b, "test");
        bdut_add(s.b, &sous, mf::comp("repres_velq"));
        lier(s.b, sous, "repres_velq", "le_projet", s.m.projet);
        lier(s.b, sous, "repres_velq", "le_repres_velq_su", s.m.schema);
        bdut_add(s.b, &t, mf::comp("table"));
        lier(s.b, t, "table", "le_repres_velq", sous);
        lier(s.b, t, "table", "le_table_su", s.tables[1]);
        bdut_add(s.b, &d, mf::comp("direction"));
        lier(s.b, d, "direction", "le_repres_velq", sous);
        lier(s.b, d, "direction", "le_table", t);
        lier(s.b, d, "direction", "le_table_etran", t);
        lier(s.b, d, "direction", "le_direction_su", directions(s.b, s.connecteurs_[2]).first);
        bd_log_fin2(s.b, 0);
        const std::vector<bool> attendu{false, true, false, false, false, false, true};

        selection_poser(s.b, {s.boites[0]});
        selection_critere_valeur(s.f, &sous);
        EXPECT_EQ(s.selectionnes(), attendu);

        /* Picked in the schema selection dialog; giving up there leaves the selection alone. */
        selection_poser(s.b, {s.boites[0]}, {s.boites[1], s.lignes[2]});
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        EXPECT_EQ(menu(s.f, 780), 1);
        EXPECT_TRUE(selectionne(s.b, s.boites[0]));
        EXPECT_FALSE(selectionne(s.b, s.boites[1]));
        gui_repondre_dialogue([](fenetre dlg) {
            simul_liste_choisir(dlg, 4, 0);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(menu(s.f, 780), 1);
        EXPECT_EQ(s.selectionnes(), attendu);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

void popup_choisir(fenetre dlg, int32_t item, int32_t valeur)
{
    fen_evt e;
    e.w[0] = EV_POPUP_COMMANDE;
    e.w[1] = item;
    e.w[2] = 1000 + valeur;
    fm_send(dlg, &e);
}

/* The row of a criterion's text in the dialog's list, -1 when absent. */
int32_t rangee(fenetre dlg, const std::string& texte)
{
    for (int32_t i = 0; i < liste_get_nb(dlg, 8); ++i) {
        char t[256] = {};
        liste_get_texte(dlg, 8, i, 0, t, sizeof t);
        if (texte == t) return i;
    }
    return -1;
}

}  // namespace

TEST(Selection, TheSelectionDialogChecksCriteriaAndProposesTheirOperation)
{
    qor_run r = lancer([] {
        scene_chaine s;
        selection_poser(s.b, {s.boites[0]});
        /* Select with no criterion is refused; one criterion proposes its operation. */
        std::vector<std::string> textes;
        std::string depuis, operation, operation_duplicata;
        int coche = -1, dialogue_reste = 0;
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t i = 0; i < liste_get_nb(dlg, 8); ++i) {
                char t[256] = {};
                liste_get_texte(dlg, 8, i, 0, t, sizeof t);
                textes.push_back(t);
            }
            depuis = dlg_libelle(dlg, 5);
            coche = dlg_get_porte(dlg, 9);
            simul_presser(dlg, 1);
            dialogue_reste = fen_existe(dlg);
            simul_liste_choisir(dlg, 8, rangee(dlg, "next duplicate"));
            operation_duplicata = dlg_libelle(dlg, 10);
            simul_liste_choisir(dlg, 8, rangee(dlg, "all connectors"));
            operation = dlg_libelle(dlg, 10);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(menu(s.f, 779), 1);
        ASSERT_EQ(textes.size(), 24u);
        EXPECT_EQ(textes[0], "neighbors");
        EXPECT_EQ(textes[1], "linked connectors");
        EXPECT_EQ(textes[23], "all choice/specialization lines");
        EXPECT_EQ(depuis, "The graphic window");
        EXPECT_EQ(coche, 1) << "a pre-selection is there";
        EXPECT_TRUE(dialogue_reste);
        EXPECT_EQ(operation_duplicata, "Replace Selection");
        EXPECT_EQ(operation, "Add to Selection");
        EXPECT_EQ(alertes(), std::vector<std::string>{"You must at least choose one selection criteria."});
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, false, false, false, true, true, true}));
        EXPECT_EQ(s.nb_selectionnes(), 4u) << "the lines' labels and connectivities are not connectors";

        /* A criterion that starts from tables, without them: refused, then cancelled. */
        selection_poser(s.b, {}, {s.boites[0], s.lignes[0], s.lignes[1], s.lignes[2]});
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) {
            coche = dlg_get_porte(dlg, 9);
            simul_liste_choisir(dlg, 8, rangee(dlg, "optional parent tables"));
            simul_presser(dlg, 1);
            simul_liste_choisir(dlg, 8, rangee(dlg, "neighbors"));
            simul_presser(dlg, 1);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(menu(s.f, 779), 1);
        EXPECT_EQ(coche, 0);
        const std::vector<std::string> a = alertes();
        ASSERT_EQ(a.size(), 2u) << testing::PrintToString(a);
        EXPECT_EQ(a[0].rfind("A pre-selection of ", 0), 0u) << a[0];
        EXPECT_NE(a[0].find(" is necessary to select optional parent tables."), std::string::npos) << a[0];
        EXPECT_EQ(a[1], "A pre-selection is necessary to select neighbors.");
        EXPECT_EQ(s.selectionnes(), std::vector<bool>(7, false));

        /* Copy Selection keeps from and into apart; typing picks a criterion by its text; Select All needs no criterion. */
        std::string vers;
        int32_t tape = -1, attendu = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            popup_choisir(dlg, 10, SEL_COPIER);
            vers = dlg_libelle(dlg, 7);
            simul_liste_frapper(dlg, 8, "ALL CONN");
            tape = liste_get_suivant(dlg, 8, -1);
            attendu = rangee(dlg, "all connectors");
            popup_choisir(dlg, 10, SEL_TOUT);
            popup_choisir(dlg, 7, SEL_FENETRE_GRAPHIQUE);
            operation = dlg_libelle(dlg, 10);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(menu(s.f, 779), 1);
        EXPECT_EQ(vers, "All data entry windows");
        EXPECT_EQ(tape, attendu);
        EXPECT_EQ(operation, "Select All");
        EXPECT_EQ(s.selectionnes(), std::vector<bool>(7, true));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, CopySelectionCarriesTheDiagramsSelectionToTheDataEntryWindowsAndBack)
{
    qor_run r = lancer([] {
        scene_chaine s;
        /* The schema's screen at its tables. */
        EXPECT_EQ(menu(s.f, 1281), 1);
        ASSERT_EQ(ecrans_ouverts_nb(), 1u);
        auto tables_choisies = [&] {
            std::vector<ii> v;
            hmem h = ecrans_occ_collecter(s.b, &s.f->repres, mf::comp("table"));
            for (uint32_t k = 0; k < vec_get_nb(qor_ctx(), h); ++k) v.push_back(*static_cast<const ii*>(vec_get_ptr(qor_ctx(), h, k)));
            if (h) vec_liberer(qor_ctx(), h);
            std::vector<db_objet> o;
            for (const ii& x : v) o.push_back(x.objet);
            std::sort(o.begin(), o.end());
            return o;
        };
        /* One row chosen is a list's whole value too, not an empty one. */
        selection_poser(s.b, {s.boites[1]});
        appliquer(s.f, 0, SEL_COPIER, 1, SEL_FENETRE_GRAPHIQUE, SEL_ECRANS);
        hmem valeur = ecrans_liste_valeur_copier(s.b, &s.f->repres, mf::comp("table"));
        ASSERT_EQ(vec_get_nb(qor_ctx(), valeur), 1u);
        EXPECT_EQ(static_cast<const ii*>(vec_get_ptr(qor_ctx(), valeur, 0))->objet, s.tables[1].objet);
        vec_liberer(qor_ctx(), valeur);
        appliquer(s.f, 0, SEL_VIDER);
        selection_poser(s.b, {s.boites[0], s.boites[2]});
        appliquer(s.f, 0, SEL_COPIER, 1, SEL_FENETRE_GRAPHIQUE, SEL_ECRANS);
        std::vector<db_objet> attendu{s.tables[0].objet, s.tables[2].objet};
        std::sort(attendu.begin(), attendu.end());
        EXPECT_EQ(tables_choisies(), attendu);
        /* Back: the diagram cleared, then the screen's tables selected there with their boxes. */
        appliquer(s.f, 0, SEL_VIDER);
        EXPECT_EQ(s.nb_selectionnes(), 0u);
        appliquer(s.f, 0, SEL_COPIER, 1, SEL_ECRANS, SEL_FENETRE_GRAPHIQUE);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, false, true, false, false, false, false}));
        /* Neighbours over the model side, from the screen's tables into the diagram. */
        appliquer(s.f, 1u << CRIT_VOISINS, SEL_REMPLACER, 1, SEL_ECRANS, SEL_FENETRE_GRAPHIQUE);
        EXPECT_EQ(s.selectionnes(), (std::vector<bool>{true, true, true, true, true, true, true}));
        ecrans_liberer_tous();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
