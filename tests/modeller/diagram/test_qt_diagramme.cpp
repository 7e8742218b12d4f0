/*
** A diagram window on the Qt backend, grabbed offscreen with its grid and
** page boundaries shown: once at full size around the corner of four
** pages, once at the fit reduction.  The lines are computed from the
** diagram's own geometry (grid step, page size) and the port's mapping at
** the time of the grab, then looked for in the picture: grid lines and
** page lines are drawn in colours of their own, so each is told apart,
** and nothing of the grid shows between its lines or past the sheet.
*/
#include "diagramme_test.h"
#include "qt_prise.h"

#include "../../platform/base/gui/png_lu.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace essai;

namespace {

constexpr int32_t PAS = 2540, LARGEUR = 21590, HAUTEUR = 27940;
constexpr int GRILLE[3] = {160, 160, 255}, PAGES[3] = {96, 96, 96};

/* What a grab needs to find a drawing unit in its pixels. */
struct prise {
    std::string fichier;
    rect vue{}, r{}, dessin{};
    double dpi = 96;
    point zoom{};
};

double px_x(const prise& p, double x)
{
    return (p.vue.x1 + (x - p.r.x1) * double(p.vue.x2 - p.vue.x1) / (p.r.x2 - p.r.x1)) * p.dpi / 2540.0;
}
double px_y(const prise& p, double y)
{
    return (p.vue.y1 + (p.r.y2 - y) * double(p.vue.y2 - p.vue.y1) / (p.r.y2 - p.r.y1)) * p.dpi / 2540.0;
}

bool couleur_de(const png_lu& im, int x, int y, const int c[3])
{
    const uint8_t* p = im.px(x, y);
    return std::abs(p[0] - c[0]) < 24 && std::abs(p[1] - c[1]) < 24 && std::abs(p[2] - c[2]) < 24;
}

/* The share of the pixels along a vertical (or horizontal) line, from a
** to b, that have the colour within one pixel of it. */
double part_verticale(const png_lu& im, int x, int a, int b, const int c[3])
{
    int n = 0, oui = 0;
    for (int y = std::max(0, a); y < std::min(im.h, b); ++y, ++n)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < im.l && couleur_de(im, x + dx, y, c)) {
                ++oui;
                break;
            }
    return n ? double(oui) / n : 0;
}
double part_horizontale(const png_lu& im, int y, int a, int b, const int c[3])
{
    int n = 0, oui = 0;
    for (int x = std::max(0, a); x < std::min(im.l, b); ++x, ++n)
        for (int dy = -1; dy <= 1; ++dy)
            if (y + dy >= 0 && y + dy < im.h && couleur_de(im, x, y + dy, c)) {
                ++oui;
                break;
            }
    return n ? double(oui) / n : 0;
}

prise capturer(fen_repres* f, const char* fichier)
{
    prise p;
    p.fichier = fichier;
    EXPECT_EQ(gui_capturer(f->fenetre, fichier), 1);
    port_h port = fen_get_port(f->fenetre);
    g_get_viewport(port, &p.vue);
    g_get_rect(port, &p.r);
    p.dessin = f->dessin;
    p.zoom = f->zoom;
    return p;
}

/* Every grid and page line the grab shows, where the geometry puts it. */
void verifier(const prise& p)
{
    SCOPED_TRACE(p.fichier + " at " + std::to_string(p.zoom.x) + "/" + std::to_string(p.zoom.y));
    png_lu im;
    ASSERT_TRUE(png_lire(p.fichier, im));
    const int gauche = int(std::lround(px_x(p, 0))), droite = int(std::lround(px_x(p, p.dessin.x2)));
    const int haut = int(std::lround(px_y(p, 0))), bas = int(std::lround(px_y(p, p.dessin.y1)));
    /* The lines' extent in the picture, a pixel in from each end (page numbers aside). */
    const int y0 = std::max(0, haut) + 1, y1 = std::min(im.h, bas) - 1;
    const int x0 = std::max(0, gauche) + 1, x1 = std::min(im.l, droite) - 1;
    ASSERT_GT(y1 - y0, 20);
    ASSERT_GT(x1 - x0, 20);
    int verticales = 0, horizontales = 0, pages = 0;
    for (int64_t x = PAS; x < p.dessin.x2; x += PAS) {
        int c = int(std::lround(px_x(p, double(x))));
        if (c < 2 || c >= im.l - 2) continue;
        const bool page = x % LARGEUR == 0;
        EXPECT_GT(part_verticale(im, c, y0, y1, page ? PAGES : GRILLE), 0.9) << "grid line x = " << x << " at pixel " << c;
        ++verticales;
        /* Half-way to the next line: no grid. */
        int m = int(std::lround(px_x(p, double(x) + PAS / 2.0)));
        if (m < im.l - 2 && m < droite - 2) { EXPECT_LT(part_verticale(im, m, y0, y1, GRILLE), 0.05) << "between x = " << x; }
    }
    for (int64_t y = -PAS; y > p.dessin.y1; y -= PAS) {
        int l = int(std::lround(px_y(p, double(y))));
        if (l < 2 || l >= im.h - 2) continue;
        const bool page = y % HAUTEUR == 0;
        EXPECT_GT(part_horizontale(im, l, x0, x1, page ? PAGES : GRILLE), 0.9) << "grid line y = " << y << " at pixel " << l;
        ++horizontales;
    }
    for (int32_t x = LARGEUR; x < p.dessin.x2; x += LARGEUR) {
        int c = int(std::lround(px_x(p, x)));
        if (c < 2 || c >= im.l - 2) continue;
        EXPECT_GT(part_verticale(im, c, y0, y1, PAGES), 0.9) << "page line x = " << x << " at pixel " << c;
        ++pages;
    }
    for (int32_t y = -HAUTEUR; y > p.dessin.y1; y -= HAUTEUR) {
        int l = int(std::lround(px_y(p, y)));
        if (l < 2 || l >= im.h - 2) continue;
        EXPECT_GT(part_horizontale(im, l, x0, x1, PAGES), 0.9) << "page line y = " << y << " at pixel " << l;
        ++pages;
    }
    EXPECT_GE(verticales, 3);
    EXPECT_GE(horizontales, 3);
    EXPECT_EQ(pages, 2) << "both page boundaries inside the sheet are seen";
    /* Past the sheet's right edge, no grid. */
    if (droite + 4 < im.l) { EXPECT_LT(part_verticale(im, (droite + im.l) / 2, y0, y1, GRILLE), 0.05); }
}

}  // namespace

TEST(QtDiagramme, GridAndPagesAtFullSizeAndAtFit)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise pleine, ajustee;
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
        {
            bd_log_garde t(b, "sheet");
            dg::ecrire_point(b, &d, attr("diagramme", "page"), point{LARGEUR, HAUTEUR});
            dg::ecrire_point(b, &d, attr("diagramme", "nb_page"), point{2, 2});
            dg::ecrire_point(b, &d, attr("diagramme", "grille"), point{PAS, PAS});
            entier_poser(b, d, "diagramme", "grille_montre", 1);
            entier_poser(b, d, "diagramme", "page_montre", 1);
            t.fin();
        }
        zoom_commande(f, 30);
        EXPECT_EQ(f->zoom, (point{1, 1}));
        /* At full size, the corner where the four pages meet in the middle of the window. */
        rect coin{LARGEUR - 1, -HAUTEUR - 1, LARGEUR + 1, -HAUTEUR + 1};
        port_visible_placer(f, &coin, 0);
        pleine = capturer(f, "pleine.png");
        zoom_commande(f, 33);
        EXPECT_EQ(f->zoom_ajuste, 1);
        EXPECT_GT(f->zoom.x, 1);
        ajustee = capturer(f, "ajustee.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    verifier(pleine);
    verifier(ajustee);
}
