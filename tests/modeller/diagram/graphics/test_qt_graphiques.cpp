/*
** Free drawing objects on the Qt backend, grabbed offscreen: a filled and
** framed rectangle, an ellipse, a line and a free text at full size.  The fill and the
** frame are looked for where the geometry puts them, after a paint that a
** waiting event stopped in its first band; selecting the
** rectangle inverts its handles in the window's picture outside any paint,
** and unselecting it gives back exactly the picture of before.  A picture
** kept as its packed block shows its pixels, a damaged block nothing.
*/
#include "graphiques_test.h"
#include "../qt_prise.h"

#include "../../../platform/base/gui/png_lu.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;

bool proche(const uint8_t* p, int r, int g, int b) { return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40; }

/* Whether some pixel within one of (x, y) has the colour. */
bool autour(const prise& p, int x, int y, int r, int g, int b)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < p.im.l && y + dy < p.im.h && proche(p.im.px(x + dx, y + dy), r, g, b))
                return true;
    return false;
}

}  // namespace

TEST(QtGraphiques, FreeDrawingsFillFrameAndMarksDrawnTwice)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise avant, marques, apres;
    rect boite{}, ovale{}, texte{};
    std::vector<point> ligne;
    uint32_t s_dessins = 0, dessins_bande = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        rect place{10, 10, 610, 460};
        fen_set_pos(f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(f, &coin, 0);
        boite = rect{1000, -4000, 5000, -1500};
        ovale = rect{6000, -4000, 9000, -1500};
        ligne = {{1000, -6000}, {9000, -6000}};
        ii a = figure_ajouter(f, boite, FORME_RECT);
        ii o = figure_ajouter(f, ovale, FORME_OVALE);
        ii l = ligne_ajouter(f, ligne);
        /* A free text below the line, in a large font through the font command, its text red. */
        texte = rect{1000, -9500, 9000, -7000};
        ii tg{};
        {
            bd_log_garde t(b, "text");
            ii x{}, rg{};
            bdut_add(b, &x, mf::comp("texte_libre"));
            lier(b, x, "texte_libre", "le_repres_velq", f->repres);
            texte_poser(b, x, "texte_libre", "texte", "WWWW");
            texte_graphique_creer(f, &x, "WWWW", &texte, &rg);
            tg = graphique_de(b, rg, "rg_text_libre");
            t.fin();
        }
        fonte grande{};
        fonte_set(&grande, "Sans", 40, FONTE_GRAS);
        ASSERT_EQ(texte_fonte_appliquer(f, grande), 1);
        {
            bd_log_garde t(b, "colours");
            couleur_poser(b, a, "coul_bgd", couleur{255, 0, 0});
            couleur_poser(b, a, "couleur", couleur{0, 0, 255});
            couleur_poser(b, o, "coul_bgd", couleur{0, 160, 0});
            couleur_poser(b, l, "couleur", couleur{0, 0, 255});
            couleur_poser(b, tg, "coul_txt", couleur{255, 0, 0});
            for (const ii& x : {a, o, l, tg}) entier_poser(b, x, "rep_graphique", "est_select", 0);
            t.fin();
        }
        /* A second a drawing: three bands; an event waiting stops the paint after the first. */
        s_dessins = f->dessins_nb = 1;
        f->dessins_ms = 1000;
        fen_evt survol;
        survol.w[0] = EV_SURVOL;
        fm_poster(f->fenetre, survol);
        fen_invalide(f->fenetre);
        fen_peindre(f->fenetre);
        dessins_bande = f->dessins_nb - s_dessins;
        texte = surf(b, tg);
        /* The grab paints the rest. */
        avant = capturer(f, "avant.png");
        selection_poser(b, {a});
        marques = capturer(f, "marques.png");
        selection_poser(b, {}, {a});
        apres = capturer(f, "apres.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(avant.im.l, 0);
    EXPECT_EQ(dessins_bande, 2u) << "the rectangle and the ellipse, not the line below them";
    /* The fill inside, the frame on the edge, the ellipse's fill at its centre and not in its corner. */
    EXPECT_TRUE(proche(avant.px(3000, -2750), 255, 0, 0));
    EXPECT_TRUE(autour(avant, avant.x(1000), avant.y(-2750), 0, 0, 255)) << "left side of the frame";
    EXPECT_TRUE(autour(avant, avant.x(3000), avant.y(-1500), 0, 0, 255)) << "top of the frame";
    EXPECT_TRUE(proche(avant.px(7500, -2750), 0, 160, 0));
    EXPECT_FALSE(proche(avant.px(6100, -1600), 0, 160, 0));
    EXPECT_TRUE(autour(avant, avant.x(5000), avant.y(-6000), 0, 0, 255)) << "the line";
    EXPECT_TRUE(proche(avant.px(5500, -3000), 255, 255, 255)) << "between the shapes, the sheet";
    /* The free text: red strokes inside its fitted rectangle, which starts where it was put. */
    EXPECT_EQ(texte.x1, 1000);
    EXPECT_EQ(texte.y2, -7000);
    int rouges = 0;
    for (int y = avant.y(texte.y2); y <= avant.y(texte.y1); ++y)
        for (int x = avant.x(texte.x1); x <= avant.x(texte.x2); ++x)
            if (x >= 0 && y >= 0 && x < avant.im.l && y < avant.im.h && proche(avant.im.px(x, y), 255, 0, 0)) ++rouges;
    EXPECT_GT(rouges, 30);
    /* Selected: the handle at the bottom-left corner is inverted (red becomes cyan), the middle is not. */
    EXPECT_TRUE(autour(marques, marques.x(1000) + 2, marques.y(-4000) - 2, 0, 255, 255));
    EXPECT_TRUE(proche(marques.px(3000, -2750), 255, 0, 0));
    /* Unselected: exactly the picture of before. */
    ASSERT_EQ(apres.im.l, avant.im.l);
    ASSERT_EQ(apres.im.h, avant.im.h);
    EXPECT_TRUE(apres.im.rgb == avant.im.rgb);
    EXPECT_FALSE(marques.im.rgb == avant.im.rgb);
}

/* A picture held in its packed block, drawn on the Qt canvas: each of its
** four pixels fills its quarter of the object's rectangle; a damaged block
** beside it leaves the sheet white. */
TEST(QtGraphiques, PictureDrawnFromItsBlock)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise vue;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        rect place{10, 10, 610, 460};
        fen_set_pos(f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(f, &coin, 0);
        /* Red, green above; blue, yellow below. */
        const std::vector<uint8_t> bloc =
            image_bloc(4000, 4000, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
        std::vector<uint8_t> abime = bloc;
        abime[0] = 'X';
        ii a = image_ajouter(f, rect{1000, -5000, 5000, -1000}, bloc);
        ii x = image_ajouter(f, rect{6000, -5000, 10000, -1000}, abime);
        selection_poser(b, {}, {a, x});
        vue = capturer(f, "image.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(vue.im.l, 0);
    EXPECT_TRUE(proche(vue.px(2000, -2000), 255, 0, 0));
    EXPECT_TRUE(proche(vue.px(4000, -2000), 0, 255, 0));
    EXPECT_TRUE(proche(vue.px(2000, -4000), 0, 0, 255));
    EXPECT_TRUE(proche(vue.px(4000, -4000), 255, 255, 0));
    EXPECT_TRUE(proche(vue.px(8000, -3000), 255, 255, 255)) << "the damaged block draws nothing";
}

/* The outline a placement tool keeps for a pending insertion is drawn after
** every paint, over the objects: filled white and framed, a five-point one
** parted by its middle line; forgotten, the objects under it show again. */
TEST(QtGraphiques, PendingOutlineDrawnAfterThePaint)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise avec, sans;
    const rect boite{1000, -6000, 9000, -1000};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        rect place{10, 10, 610, 460};
        fen_set_pos(f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(f, &coin, 0);
        ii a = figure_ajouter(f, boite, FORME_RECT);
        {
            bd_log_garde t(b, "colour");
            couleur_poser(b, a, "coul_bgd", couleur{255, 0, 0});
            entier_poser(b, a, "rep_graphique", "est_select", 0);
            t.fin();
        }
        const point contour[5] = {{2000, -2000}, {6000, -2000}, {6000, -5000}, {2000, -5000}, {2000, -2000}};
        fen_contour_poser(f, contour, 5);
        fen_invalide(f->fenetre);
        avec = capturer(f, "contour.png");
        fen_contour_poser(f, nullptr, 0);
        fen_invalide(f->fenetre);
        sans = capturer(f, "sans.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(avec.im.l, 0);
    EXPECT_TRUE(proche(avec.px(3000, -2800), 255, 255, 255)) << "the outline's fill over the red box";
    EXPECT_TRUE(proche(avec.px(7500, -3000), 255, 0, 0)) << "the box beside the outline";
    EXPECT_TRUE(essai_qt::sombre_autour(avec, 2000, -4000)) << "the outline's left side";
    EXPECT_TRUE(essai_qt::sombre_autour(avec, 4000, -3500)) << "its middle line";
    EXPECT_FALSE(essai_qt::sombre_autour(avec, 4000, -4300));
    EXPECT_TRUE(proche(sans.px(3000, -2800), 255, 0, 0)) << "forgotten, the box shows again";
    EXPECT_FALSE(essai_qt::sombre_autour(sans, 4000, -3500));
}
