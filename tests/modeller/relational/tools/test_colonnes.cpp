/*
** Reorder and Move Columns with scripted mouse paths: rows picked by
** clicks, dragged above another row, appended to a box, moved into another
** table (a taken name gets "_1"), copied with the copy modifier; drops the
** tool does not allow change nothing; and the renumbering on its own.
*/
#include "outils_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "repository/store/meta_module.h"

using namespace essai;

namespace {

struct scene_colonnes : scene_boites {
    ii t1{}, t2{}, b1{}, b2{};
    std::vector<ii> c1, c2;

    scene_colonnes()
    {
        {
            bd_log_garde tr(b, "tables");
            t1 = table("T1", {"A", "B", "C", "D", "E"}, &c1);
            t2 = table("T2", {"X", "A"}, &c2);
            tr.fin();
        }
        b1 = boite(t1, rect{2000, -9000, 6000, -2000});
        b2 = boite(t2, rect{12000, -9000, 16000, -2000});
    }
    rect r1(size_t i) { return rangee_de(f, b1, c1[i]); }
    /* The columns of a table by their order values, with the values. */
    std::vector<std::pair<std::string, uint32_t>> ordre(const ii& t)
    {
        std::vector<std::pair<std::string, uint32_t>> v;
        for (const ii& c : voisins(b, t, "table", "les_colonne"))
            v.push_back({texte(b, c, "colonne", "nom"), entier(b, c, "colonne", "sequence")});
        std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
        return v;
    }
    std::vector<std::string> noms(const ii& t)
    {
        std::vector<std::string> v;
        for (const auto& x : ordre(t)) v.push_back(x.first);
        return v;
    }
};

/* What the column derivation will carry over to a copy: nothing here. */
bd_programme* derivation_aucune(uint32_t) { return nullptr; }

/* A path from a point to another in a few steps, the first well out of the drag threshold. */
std::vector<point> chemin(const point& de, const point& a)
{
    std::vector<point> v;
    for (int i = 1; i <= 4; ++i) v.push_back(point{de.x + (a.x - de.x) * i / 4, de.y + (a.y - de.y) * i / 4});
    return v;
}

}  // namespace

TEST(OutilsColonnes, TheLastTwoOfFiveDraggedAboveTheFirstComeFirstNumberedByTens)
{
    qor_run r = lancer([] {
        scene_colonnes s;
        ASSERT_FALSE(rect_est_vide(&static_cast<const rect&>(s.r1(0))));
        /* A click picks D; Ctrl+click adds E and drags them to the top band of A's row. */
        EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(3)), 0, 1), 1);
        const rect a = s.r1(0);
        const point haut{(a.x1 + a.x2) / 2, a.y2 - (a.y2 - a.y1) / 8};
        gui_repondre_souris(chemin(centre(s.r1(4)), haut));
        EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(4)), SUIVI_AJOUTER, 1), 1);
        const std::vector<std::pair<std::string, uint32_t>> attendu = {
            {"D", 10}, {"E", 20}, {"A", 30}, {"B", 40}, {"C", 50}};
        EXPECT_EQ(s.ordre(s.t1), attendu);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsColonnes, BelowTheLastRowTheRowsGoToTheEnd)
{
    qor_run r = lancer([] {
        scene_colonnes s;
        rect surf{};
        ASSERT_TRUE(boite_rect_lire(s.b, &s.b1, &surf));
        const point bas{(surf.x1 + surf.x2) / 2, surf.y1 + 100};
        gui_repondre_souris(chemin(centre(s.r1(1)), bas));
        EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(1)), 0, 1), 1);
        EXPECT_EQ(s.noms(s.t1), (std::vector<std::string>{"A", "C", "D", "E", "B"}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsColonnes, MoveColumnsIntoAnotherTableNamesUniquelyAndCopyKeepsTheSource)
{
    qor_run r = lancer([] {
        {
            /* With the column derivation's own program, which carries the derivation data over. */
            scene_colonnes s;
            const rect x = rangee_de(s.f, s.b2, s.c2[0]);
            gui_repondre_souris(chemin(centre(s.r1(0)), centre(x)));
            int32_t code = 0;
            try {
                colonnes_deplacer_outil(s.f, centre(s.r1(0)), 0, 0);
            } catch (const erreur_qor& e) {
                code = e.code;
            }
            EXPECT_EQ(code, 0);
            EXPECT_EQ(s.noms(s.t2).size(), 3u);
            EXPECT_FALSE(existe(s.b, s.c1[0]));
        }
        meta_callbacks_enregistrer("derivation_prog_get", reinterpret_cast<meta_procedure>(&derivation_aucune));
        for (int copie : {0, 1}) {
            SCOPED_TRACE(copie ? "copy" : "move");
            scene_colonnes s;
            const rect x = rangee_de(s.f, s.b2, s.c2[0]);
            const point apres{(x.x1 + x.x2) / 2, x.y1 + (x.y2 - x.y1) / 8};
            gui_repondre_souris(chemin(centre(s.r1(0)), apres));
            EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(0)), copie ? SUIVI_COPIER : 0, 0), 1);
            EXPECT_EQ(s.noms(s.t2), (std::vector<std::string>{"X", "A_1", "A"}));
            EXPECT_EQ(s.noms(s.t1).size(), copie ? 5u : 4u);
            EXPECT_EQ(existe(s.b, s.c1[0]), copie == 1);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsColonnes, DropsTheToolDoesNotAllowChangeNothing)
{
    qor_run r = lancer([] {
        scene_colonnes s;
        const std::vector<std::string> avant1 = s.noms(s.t1), avant2 = s.noms(s.t2);
        /* Reorder Columns into another table. */
        gui_repondre_souris(chemin(centre(s.r1(0)), centre(rangee_de(s.f, s.b2, s.c2[0]))));
        EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(0)), 0, 1), 1);
        /* Move Columns inside its own table. */
        gui_repondre_souris(chemin(centre(s.r1(4)), centre(s.r1(0))));
        EXPECT_EQ(colonnes_deplacer_outil(s.f, centre(s.r1(4)), 0, 0), 1);
        EXPECT_EQ(s.noms(s.t1), avant1);
        EXPECT_EQ(s.noms(s.t2), avant2);
        /* A cancelled drag, and a click off any row, beep. */
        uint32_t bips = sys_beep_compte();
        gui_repondre_souris(chemin(centre(s.r1(4)), centre(s.r1(0))), 1);
        colonnes_deplacer_outil(s.f, centre(s.r1(4)), 0, 1);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        bips = sys_beep_compte();
        EXPECT_EQ(colonnes_deplacer_outil(s.f, point{30000, -30000}, 0, 1), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        EXPECT_EQ(s.noms(s.t1), avant1);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsColonnes, RenumberingAroundAReference)
{
    qor_run r = lancer([] {
        scene_colonnes s;
        struct cas {
            std::vector<size_t> deplaces;
            int reference;      /* -1 none */
            int32_t ajout, position;
            std::vector<std::string> attendu;
        } const cases[] = {
            {{3, 4}, 0, 0, -1, {"D", "E", "A", "B", "C"}},
            {{0}, 2, 0, 1, {"B", "C", "A", "D", "E"}},
            {{1}, -1, 1, 0, {"A", "C", "D", "E", "B"}},
            {{4}, -1, 0, 0, {"E", "A", "B", "C", "D"}},
        };
        for (const cas& c : cases) {
            std::vector<ii> v;
            for (size_t i : c.deplaces) v.push_back(s.c1[i]);
            bd_log_garde tr(s.b, "renumber");
            ordre_renumeroter(v, &s.t1, c.reference < 0 ? nullptr : &s.c1[size_t(c.reference)], c.ajout, c.position,
                              attr("table", "les_colonne"), attr("colonne", "sequence"));
            tr.fin();
            EXPECT_EQ(s.noms(s.t1), c.attendu);
            /* Put back in name order for the next case. */
            bd_log_garde re(s.b, "reset");
            for (size_t i = 0; i < s.c1.size(); ++i) entier_poser(s.b, s.c1[i], "colonne", "sequence", uint32_t(10 * (i + 1)));
            re.fin();
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsColonnes, TheDialogMovesChosenColumnsToTheEndOnceARowIsChosen)
{
    qor_run r = lancer([] {
        meta_callbacks_enregistrer("derivation_prog_get", reinterpret_cast<meta_procedure>(&derivation_aucune));
        scene_colonnes s;
        int actifs_avant = -1, actifs_apres = -1, nb = 0;
        char premiere[64] = "";
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, 4);
            liste_get_texte(dlg, 4, 0, 0, premiere, sizeof premiere);
            actifs_avant = dlg_est_actif_item(dlg, 1) + dlg_est_actif_item(dlg, 6);
            simul_liste_choisir(dlg, 4, 0);
            actifs_apres = dlg_est_actif_item(dlg, 1) + dlg_est_actif_item(dlg, 6);
            simul_presser(dlg, 6);
        });
        EXPECT_EQ(colonnes_copier_dlg(&s.t2), 1);
        /* The other table's columns by name: A first. */
        EXPECT_EQ(nb, 5);
        EXPECT_STREQ(premiere, "A");
        EXPECT_EQ(actifs_avant, 0);
        EXPECT_EQ(actifs_apres, 2);
        EXPECT_EQ(s.noms(s.t2), (std::vector<std::string>{"X", "A", "A_1"}));
        EXPECT_FALSE(existe(s.b, s.c1[0]));
    });
    EXPECT_TRUE(r.corps_execute);
}
