/*
** Related boxes on the Qt backend, grabbed offscreen: a connector between
** two boxes in "Information Engineering" shows its crow's foot and hollow
** circle where the geometry puts them, the circle hiding the line under
** it; the same connector divided shows its dot on the line's middle; a
** specialization shows its triangle below its table, joined to the box.
*/
#include "connecteurs_test.h"

#include "../../../platform/base/gui/png_lu.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace essai;

namespace {

struct prise {
    png_lu im;
    rect vue{}, r{};
    double dpi = 96;
    int x(double u) const { return int(std::floor((vue.x1 + (u - r.x1) * double(vue.x2 - vue.x1) / (r.x2 - r.x1)) * dpi / 2540.0)); }
    int y(double u) const { return int(std::floor((vue.y1 + (r.y2 - u) * double(vue.y2 - vue.y1) / (r.y2 - r.y1)) * dpi / 2540.0)); }
    const uint8_t* px(double ux, double uy) const { return im.px(x(ux), y(uy)); }
};

prise capturer(fen_repres* f, const char* fichier)
{
    prise p;
    EXPECT_EQ(gui_capturer(f->fenetre, fichier), 1);
    port_h port = fen_get_port(f->fenetre);
    g_get_viewport(port, &p.vue);
    g_get_rect(port, &p.r);
    EXPECT_TRUE(png_lire(fichier, p.im));
    return p;
}

bool sombre(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
bool blanc(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

/* Whether some pixel within one of (x, y) is dark. */
bool sombre_autour(const prise& p, double ux, double uy)
{
    const int x = p.x(ux), y = p.y(uy);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < p.im.l && y + dy < p.im.h && sombre(p.im.px(x + dx, y + dy))) return true;
    return false;
}

}  // namespace

TEST(QtConnecteurs, EndMarksAndTheDotStandWhereTheGeometryPutsThem)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise ie, divise;
    qor_run r = lancer([&] {
        struct fermer_a_la_fin {
            ~fermer_a_la_fin()
            {
                gui_repondre_alerte(REP_NON);
                fen_evt fermer;
                fermer.w[0] = EV_FERMER;
                fm_poster(appli()->bureau, fermer);
            }
        } fin;
        backend = gui_backend();
        scene_conn s(3);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        rect place{10, 10, 710, 460};
        fen_set_pos(s.f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(s.f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(s.f, &coin, 0);
        /* Boxes at x 1000, 7000, 13000; the connector runs along y -3000 from 2500 to 8500. */
        connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        /* A specialization of the third table: its triangle 2500 below the box, centred at (14500, -6500). */
        {
            bd_log_garde t(s.b, "specialization");
            ii choix{};
            bdut_add(s.b, &choix, mf::comp("choix"));
            lier(s.b, choix, "choix", "le_table", s.tables[2]);
            lier(s.b, choix, "choix", "le_repres_velq", s.m.schema);
            entier_poser(s.b, choix, "choix", "est_spec", 1);
            t.fin();
        }
        {
            bd_log_garde t(s.b, "unselect");
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        notation n{};
        notation_get(&n, 1);
        repres_notation_ecrire(&n, s.b, &s.d);
        ie = capturer(s.f, "ie.png");
        n.mot[NOT_DIVISE] = 1;
        repres_notation_ecrire(&n, s.b, &s.d);
        divise = capturer(s.f, "divise.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(ie.im.l, 0);
    /* The line between the boxes. */
    EXPECT_TRUE(sombre_autour(ie, 5000, -3000));
    /* The crow's foot stands on B's border at x 7000: its lower back edge runs to (6550, -3000). */
    EXPECT_TRUE(sombre_autour(ie, 6775, -3100)) << "crow's foot";
    EXPECT_TRUE(blanc(ie.px(6775, -3400))) << "clear below the crow's foot";
    /* The hollow circle: 220 behind the border, its centre 400 further: (6380, -3000), radius 130. */
    EXPECT_TRUE(sombre_autour(ie, 6380, -2870)) << "top of the circle";
    EXPECT_TRUE(blanc(ie.px(6380, -3000))) << "the hollow circle covers the line";
    /* Two bars at A's end (x 4000), the second 100 behind the first: at 3600 and 3500. */
    EXPECT_TRUE(sombre_autour(ie, 4400, -2850)) << "first bar";
    /* Divided: the dot on the middle of the line, (5500, -3000), radius 100. */
    EXPECT_TRUE(sombre(divise.px(5500, -2940))) << "the dot";
    EXPECT_FALSE(sombre(ie.px(5500, -2940))) << "no dot undivided";
    /* The triangle: its base along y -6750, its apex at (14500, -6250), its choice line up to the box. */
    EXPECT_TRUE(sombre_autour(ie, 14200, -6750)) << "base of the triangle";
    EXPECT_TRUE(sombre_autour(ie, 14500, -6250)) << "apex";
    EXPECT_FALSE(sombre(ie.px(14500, -6600))) << "inside the triangle";
    EXPECT_TRUE(sombre_autour(ie, 14500, -5000)) << "the choice line";
    EXPECT_FALSE(sombre(ie.px(13700, -6600))) << "left of the triangle";
}
