/*
** Dragging the selection onto another object, with a scripted pointer: a
** table box dropped on a duplicate of its table merges into it (one undo
** step), a box of another table or a selected box is no target, a press on
** nothing or a cancelled drag changes nothing, a modifier press unselects.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/diagram/palettes/palettes.h"

using namespace essai;

namespace {

std::vector<std::pair<db_objet, db_objet>> g_fusions;

void fusion_noter(const ii* cible, const ii* montre) { g_fusions.emplace_back(cible->objet, montre->objet); }

struct scene : scene_diagramme {
    ii t1{}, t2{}, a{}, a2{}, b2{};
    glisser_ligne ligne{};

    scene() : scene_diagramme(2)
    {
        ii t{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_table"), &t);
        std::vector<ii> tables;
        while (ii_enum_suivant(&e)) tables.push_back(t);
        ii_enum_fin(&e);
        t1 = tables.at(0);
        t2 = tables.at(1);
        a = boite_ajouter(f, t1, rect{2000, -6000, 6000, -2000});
        a2 = boite_ajouter(f, t1, rect{12000, -6000, 16000, -2000});
        b2 = boite_ajouter(f, t2, rect{22000, -6000, 26000, -2000});
        selection_poser(b, {}, {a, a2, b2});
        ligne = glisser_ligne{mf::comp("rg_table"), attr("rg_table", "le_table"), reinterpret_cast<void*>(&fusion_noter),
                              nullptr};
        g_fusions.clear();
    }

    int glisser_vers(const ii& depuis, const point& vers, uint32_t modifs = 0, int annuler = 0)
    {
        const rect r = surf(b, depuis);
        const point appui{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
        gui_repondre_souris({point{appui.x + 500, appui.y}, vers}, annuler);
        return fen_glisser_lien(f, appui, modifs, &ligne, 1);
    }
    bool existe(const ii& o) { return bd_pii_existe(b, &o) != 0; }
};

point centre(bd_base* b, const ii& o)
{
    const rect r = surf(b, o);
    return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

}  // namespace

TEST(GlisserLien, ABoxDroppedOnADuplicateMergesIntoIt)
{
    qor_run r = lancer([] {
        scene s;
        const int bips = gui_nb_bips();
        const ii role = suivre(s.b, s.a, "rep_graphique", "le_role");
        EXPECT_EQ(s.glisser_vers(s.a, centre(s.b, s.a2)), 1);
        EXPECT_EQ(gui_nb_bips(), bips);
        ASSERT_EQ(g_fusions.size(), 1u);
        EXPECT_EQ(g_fusions[0].first, s.a2.objet);
        EXPECT_EQ(g_fusions[0].second, role.objet) << "the merge gets the shown occurrence";
        EXPECT_FALSE(s.existe(s.a)) << "the dragged box goes";
        EXPECT_TRUE(s.existe(s.a2));
        bd_log_undo(s.b);
        EXPECT_TRUE(s.existe(s.a)) << "one undo step";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(GlisserLien, RefusedTargetsCancelsAndPressesChangeNothing)
{
    qor_run r = lancer([] {
        scene s;
        int bips = gui_nb_bips();
        /* A box of another table is no target: the drop beeps. */
        EXPECT_EQ(s.glisser_vers(s.a, centre(s.b, s.b2)), 0);
        EXPECT_EQ(gui_nb_bips(), ++bips);
        EXPECT_TRUE(selectionne(s.b, s.a)) << "the press selected the box";
        /* A selected duplicate is no target either. */
        selection_poser(s.b, {s.a, s.a2});
        EXPECT_EQ(s.glisser_vers(s.a, centre(s.b, s.a2)), 0);
        EXPECT_EQ(gui_nb_bips(), ++bips);
        /* Two selected boxes of different tables cannot start. */
        selection_poser(s.b, {s.a, s.b2}, {s.a2});
        EXPECT_EQ(s.glisser_vers(s.a, centre(s.b, s.a2)), 0);
        EXPECT_EQ(gui_nb_bips(), ++bips);
        gui_repondeurs_effacer();   /* no tracking ran: its path is still queued */
        /* Cancelled: nothing, and no beep. */
        selection_poser(s.b, {s.a}, {s.b2});
        EXPECT_EQ(s.glisser_vers(s.a, centre(s.b, s.a2), 0, 1), 0);
        EXPECT_EQ(gui_nb_bips(), bips);
        /* The modifier on a selected box unselects it and starts nothing. */
        gui_repondeurs_effacer();
        EXPECT_EQ(fen_glisser_lien(s.f, centre(s.b, s.a), 1, &s.ligne, 1), 0);
        EXPECT_FALSE(selectionne(s.b, s.a));
        /* A press on nothing beeps. */
        EXPECT_EQ(fen_glisser_lien(s.f, point{40000, -40000}, 0, &s.ligne, 1), 0);
        EXPECT_EQ(gui_nb_bips(), ++bips);
        EXPECT_TRUE(g_fusions.empty());
        EXPECT_TRUE(s.existe(s.a) && s.existe(s.a2) && s.existe(s.b2));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
