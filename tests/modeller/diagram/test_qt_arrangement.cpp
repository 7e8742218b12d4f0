/*
** A tile arrangement on the Qt backend, grabbed offscreen: three table
** boxes piled on one another are tiled, and each is painted where its
** rectangle says (its border dark at the middle of each side) with the
** sheet left white in the gaps between them and where they stood: no box
** hides another and none is left painted at its old place.
*/
#include "../relational/connectors/connecteurs_test.h"
#include "qt_prise.h"

#include "modeller/diagram/arrangement.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;
using essai_qt::sombre;
using essai_qt::blanc;
using essai_qt::sombre_autour;

}  // namespace

TEST(QtArrangement, TiledBoxesArePaintedWhereTheirRectanglesSayWithTheSheetBetweenThem)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise image;
    std::vector<rect> boites, avant;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(3, 500);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        essai_qt::fenetre_placer(s.f, 30);
        selection_poser(s.b, {}, s.boites);
        for (const ii& g : s.boites) avant.push_back(surf(s.b, g));
        /* The window has painted the pile before the arrangement. */
        fen_peindre(s.f->fenetre);
        arrangement_exec(s.f, 1, 1);
        for (const ii& g : s.boites) boites.push_back(surf(s.b, g));
        image = capturer(s.f, "tuiles.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(image.im.l, 0);
    ASSERT_EQ(boites.size(), 3u);
    auto couvert = [&](double x, double y) {
        return std::any_of(boites.begin(), boites.end(), [&](const rect& b) { return x >= b.x1 - 100 && x <= b.x2 + 100 && y >= b.y1 - 100 && y <= b.y2 + 100; });
    };
    size_t vides = 0;
    /* The borders the pile had: the left and bottom sides of each old box. */
    for (const rect& a : avant)
        for (const auto& [x, y] : {std::pair<double, double>{a.x1, (a.y1 + a.y2) / 2.0}, {(a.x1 + a.x2) / 2.0, a.y1}}) {
            if (couvert(x, y)) continue;
            ++vides;
            EXPECT_FALSE(sombre_autour(image, x, y)) << "nothing left where a box stood";
        }
    EXPECT_GT(vides, 0u);
    for (size_t i = 0; i < boites.size(); ++i) {
        SCOPED_TRACE(i);
        const rect& b = boites[i];
        const double mx = (b.x1 + b.x2) / 2.0, my = (b.y1 + b.y2) / 2.0;
        ASSERT_LT(image.x(b.x2), image.im.l) << "the box is in the grab";
        ASSERT_LT(image.y(b.y1), image.im.h);
        EXPECT_TRUE(sombre_autour(image, b.x1, my)) << "left side";
        EXPECT_TRUE(sombre_autour(image, b.x2, my)) << "right side";
        EXPECT_TRUE(sombre_autour(image, mx, b.y2)) << "top";
        EXPECT_TRUE(sombre_autour(image, mx, b.y1)) << "bottom";
        /* The cell column left of a tile is a gap: nothing painted there. */
        EXPECT_TRUE(blanc(image.px(b.x1 - 500, my))) << "the sheet left of the box";
        for (size_t k = i + 1; k < boites.size(); ++k) {
            const rect& o = boites[k];
            EXPECT_FALSE(b.x1 < o.x2 && o.x1 < b.x2 && b.y1 < o.y2 && o.y1 < b.y2) << k;
        }
    }
}
