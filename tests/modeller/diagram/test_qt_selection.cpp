/*
** A selection by criteria seen on the Qt backend, grabbed offscreen: three
** table boxes T1-T2-T3 in a chain, nothing selected, then "neighbors" from
** T1's box.  T1 and T2 (the adjacent table) get their selection marks and
** T3, beyond the stop at T2, is painted exactly as before.
*/
#include "../relational/connectors/connecteurs_test.h"
#include "qt_prise.h"

#include "modeller/diagram/selection.h"

#include <string>
#include <vector>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;

/* Pixels that differ between two grabs around a box (its rectangle and a margin for the marks). */
size_t differences(const prise& a, const prise& b, const rect& r)
{
    size_t n = 0;
    const int x1 = std::max(0, a.x(r.x1) - 6), x2 = std::min(a.im.l - 1, a.x(r.x2) + 6);
    const int y1 = std::max(0, a.y(r.y2) - 6), y2 = std::min(a.im.h - 1, a.y(r.y1) + 6);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (std::memcmp(a.im.px(x, y), b.im.px(x, y), 3) != 0) ++n;
    return n;
}

}  // namespace

TEST(QtSelection, NeighboursOfATableShowMarksOnItAndTheAdjacentTableOnly)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise avant, apres;
    std::vector<rect> boites;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(3, 5000);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[2]);
        essai_qt::fenetre_placer(s.f, 30);
        selection_poser(s.b, {}, s.boites);
        for (const ii& g : s.boites) boites.push_back(surf(s.b, g));
        avant = capturer(s.f, "avant.png");
        const rect b0 = boites[0];
        selection_voisins_au_point(s.f, point{b0.x1 + 300, b0.y2 - 300}, 0);
        EXPECT_TRUE(selectionne(s.b, s.boites[0]));
        EXPECT_TRUE(selectionne(s.b, s.boites[1]));
        EXPECT_FALSE(selectionne(s.b, s.boites[2]));
        apres = capturer(s.f, "apres.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(avant.im.l, 0);
    ASSERT_EQ(apres.im.l, avant.im.l);
    ASSERT_EQ(apres.im.h, avant.im.h);
    ASSERT_EQ(boites.size(), 3u);
    ASSERT_LT(avant.x(boites[2].x2) + 6, avant.im.l) << "every box is in the grab";
    EXPECT_GT(differences(avant, apres, boites[0]), 0u) << "T1 is marked";
    EXPECT_GT(differences(avant, apres, boites[1]), 0u) << "T2 is marked";
    EXPECT_EQ(differences(avant, apres, boites[2]), 0u) << "T3 is painted as before";
}
