/*
** Pictures of the drawing on the display-less backend: a sound block is
** drawn into the object's rectangle and fits it to the picture's own size
** around its centre; a damaged block or none draws nothing and fits
** nothing, and the rest of the diagram paints as before.
*/
#include "graphiques_test.h"

#include <algorithm>

using namespace essai;

namespace {

using scene = scene_diagramme;

std::vector<const primitive*> images_dessinees(fen_repres* f)
{
    fen_invalide(f->fenetre);
    fen_peindre(f->fenetre);
    std::vector<const primitive*> v;
    for (const primitive& p : gui_enregistrement(f->fenetre))
        if (p.genre == PRIM_IMAGE) v.push_back(&p);
    return v;
}

rect ajuster(scene& s, const ii& g)
{
    msg_ajuster m21{MSG_AJUSTER, &g, s.f};
    graphique_message(s.b, &g, reinterpret_cast<intptr_t*>(&m21));
    return surf(s.b, g);
}

}  // namespace

TEST(Images, APictureDrawsFromItsBlockAndFitsToItsOwnSize)
{
    qor_run r = lancer([] {
        scene s;
        /* Two pixels, red then blue, shown 4 cm wide and 2 cm high. */
        const std::vector<uint8_t> saine = image_bloc(4000, 2000, 2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
        std::vector<uint8_t> abimee = saine;
        abimee.pop_back();
        const ii bonne = image_ajouter(s.f, rect{1000, -5000, 3000, -1000}, saine);
        const ii mauvaise = image_ajouter(s.f, rect{5000, -5000, 7000, -1000}, abimee);
        const ii vide = image_ajouter(s.f, rect{9000, -5000, 11000, -1000}, {});
        const ii boite = figure_ajouter(s.f, rect{1000, -9000, 3000, -7000});
        selection_poser(s.b, {}, {bonne, mauvaise, vide, boite});

        /* Only the sound block is drawn, stretched into its object's rectangle (2 cm by 4 cm). */
        std::vector<const primitive*> v = images_dessinees(s.f);
        ASSERT_EQ(v.size(), 1u);
        const double l = std::abs(v[0]->pts[1].x - v[0]->pts[0].x), h = std::abs(v[0]->pts[1].y - v[0]->pts[0].y);
        EXPECT_NEAR(h / l, 2.0, 0.05);
        bool figure = false;
        for (const primitive& p : gui_enregistrement(s.f->fenetre)) figure = figure || (p.genre == PRIM_RECT && p.plein);
        EXPECT_TRUE(figure) << "the rest of the diagram still paints";

        /* Fitting: the picture's own size around the old centre (2000, -3000). */
        EXPECT_EQ(ajuster(s, bonne), (rect{0, -4000, 4000, -2000}));
        EXPECT_EQ(ajuster(s, mauvaise), (rect{5000, -5000, 7000, -1000}));
        EXPECT_EQ(ajuster(s, vide), (rect{9000, -5000, 11000, -1000}));
        v = images_dessinees(s.f);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(std::abs(v[0]->pts[1].y - v[0]->pts[0].y) / std::abs(v[0]->pts[1].x - v[0]->pts[0].x), 0.5, 0.05);
    });
    EXPECT_TRUE(r.corps_execute);
}
