/*
** QOR Tools and Colors beside a diagram on the Qt backend, grabbed offscreen:
** the tool marked for the left button is the one inverted cell of its
** palette, and the three swatches show the colours picked from the grid
** where their items lie.
*/
#include "../diagramme_test.h"
#include "../qt_prise.h"

#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/dlg.h"

#include <cstdlib>

using namespace essai;

namespace {

struct grab {
    png_lu im;
    bool lu = false;
};

grab saisir(fenetre w, const char* fichier)
{
    grab g;
    EXPECT_EQ(gui_capturer(w, fichier), 1) << fichier;
    g.lu = png_lire(fichier, g.im);
    return g;
}

bool proche(const uint8_t* p, int r, int v, int b, int tolerance = 40)
{
    return std::abs(p[0] - r) < tolerance && std::abs(p[1] - v) < tolerance && std::abs(p[2] - b) < tolerance;
}

/* The share of a cell's inner ring (3 pixels inside its edge) that is dark. */
double part_sombre(const png_lu& im, const rect& c)
{
    int n = 0, oui = 0;
    for (int x = c.x1 + 3; x < c.x2 - 3; ++x)
        for (int y : {c.y1 + 3, c.y2 - 4}) {
            if (x < 0 || y < 0 || x >= im.l || y >= im.h) continue;
            const uint8_t* p = im.px(x, y);
            ++n;
            if (p[0] < 96 && p[1] < 96 && p[2] < 96) ++oui;
        }
    return n ? double(oui) / n : 0;
}

}  // namespace

TEST(QtPalettes, MarkedToolAndSwatchColoursShowInTheirPixels)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    grab outils, couleurs, diagramme;
    rect item_outils{}, cadre{}, fond{}, texte{};
    bool ok = false;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        ii d = diagramme_ajouter(m.base, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        simul_activer(f->fenetre);
        fenetre po = palette_fenetre(PAL_OUTILS), pc = couleurs_fenetre();
        ASSERT_NE(po, 0u);
        ASSERT_NE(pc, 0u);
        /* The left button takes the Table tool; the colours come from the grid. */
        simul_outil(po, 1, 2013, 0, 0);
        EXPECT_EQ(f->outil_b1.id, 2013);
        fen_montrer(pc, 1);
        simul_presser(pc, 2);
        simul_casier(pc, 1, 9);     /* frame: red */
        simul_presser(pc, 3);
        simul_casier(pc, 1, 12);    /* background: blue */
        simul_presser(pc, 4);
        simul_casier(pc, 1, 10);    /* text: green */
        dlg_get_item_rect(po, 1, &item_outils);
        dlg_get_item_rect(pc, 2, &cadre);
        dlg_get_item_rect(pc, 3, &fond);
        dlg_get_item_rect(pc, 4, &texte);
        diagramme = saisir(f->fenetre, "diagramme.png");
        outils = saisir(po, "outils.png");
        couleurs = saisir(pc, "couleurs.png");
        ok = true;
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(outils.lu && couleurs.lu && diagramme.lu);

    /* QOR Tools: 22 tools in 11 rows of 2; 2013 is the 14th, row 6, second column. */
    const int cl = (item_outils.x2 - item_outils.x1) / 2, ch = (item_outils.y2 - item_outils.y1) / 11;
    auto cellule = [&](int i) {
        const int x = item_outils.x1 + (i % 2) * cl, y = item_outils.y1 + (i / 2) * ch;
        return rect{x, y, x + cl, y + ch};
    };
    EXPECT_GT(part_sombre(outils.im, cellule(13)), 0.8);
    for (int i : {0, 11, 12, 14, 21}) EXPECT_LT(part_sombre(outils.im, cellule(i)), 0.3) << "tool " << 2000 + i;

    /* Colors: the frame swatch's ring is red, the background swatch blue, the text swatch green. */
    const int my = (cadre.y1 + cadre.y2) / 2;
    bool rouge = false;
    for (int x = cadre.x1 + 3; x < cadre.x1 + 10 && !rouge; ++x) rouge = proche(couleurs.im.px(x, my), 255, 0, 0);
    EXPECT_TRUE(rouge);
    EXPECT_TRUE(proche(couleurs.im.px((fond.x1 + fond.x2) / 2, (fond.y1 + fond.y2) / 2), 0, 0, 255));
    EXPECT_TRUE(proche(couleurs.im.px((texte.x1 + texte.x2) / 2, (texte.y1 + texte.y2) / 2), 0, 255, 0));
}

/* A zoom tool the window cannot use is drawn on white, a usable one on light grey:
** at normal size Zoom In is the white one, at the fit reduction Zoom Out. */
TEST(QtPalettes, ZoomToolsTheWindowCannotUseShowOnWhite)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    grab normal, ajuste;
    rect item{};
    bool ok = false;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        ii d = diagramme_ajouter(m.base, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        simul_activer(f->fenetre);
        fenetre po = palette_fenetre(PAL_OUTILS);
        ASSERT_NE(po, 0u);
        dlg_get_item_rect(po, 1, &item);
        normal = saisir(po, "normal.png");
        zoom_commande(f, 33);
        ASSERT_EQ(f->zoom_ajuste, 1);
        ajuste = saisir(po, "ajuste.png");
        ok = true;
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(normal.lu && ajuste.lu);

    /* Zoom Out (2010) is the 11th tool, Zoom In (2021) the 22nd; the cell's fill shows 3 pixels inside its corner. */
    const int cl = (item.x2 - item.x1) / 2, ch = (item.y2 - item.y1) / 11;
    auto fond = [&](const png_lu& im, int i) { return im.px(item.x1 + (i % 2) * cl + 3, item.y1 + (i / 2) * ch + 3); };
    EXPECT_TRUE(proche(fond(normal.im, 10), 224, 224, 224, 16));
    EXPECT_TRUE(proche(fond(normal.im, 21), 255, 255, 255, 16));
    EXPECT_TRUE(proche(fond(ajuste.im, 10), 255, 255, 255, 16));
    EXPECT_TRUE(proche(fond(ajuste.im, 21), 224, 224, 224, 16));
}
