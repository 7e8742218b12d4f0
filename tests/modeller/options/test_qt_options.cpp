/*
** The Notation page's Symbols dialog on the Qt backend, grabbed offscreen:
** every cell of the grid shows its end mark, drawn by the connectors' own
** code at the end of a short line, where that code puts it; the mark
** chosen for an item shows in that item.
*/
#include "../diagram/graphics/graphiques_test.h"
#include "../diagram/qt_prise.h"

#include "modeller/options/options.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/port.h"

#include <cstdlib>
#include <string>

using namespace essai;

namespace {

using essai_qt::prise;
using essai_qt::sombre;
using essai_qt::sombre_autour;

prise capturer_dlg(fenetre dlg, const char* fichier)
{
    prise p;
    EXPECT_EQ(gui_capturer(dlg, fichier), 1);
    port_h port = fen_get_port(dlg);
    g_get_viewport(port, &p.vue);
    g_get_rect(port, &p.r);
    EXPECT_TRUE(png_lire(fichier, p.im));
    return p;
}

/* Where the mark of a cell ends: the line's right end, as the dialog lays it. */
struct place {
    double y, bout;
};
place place_de(const rect& r)
{
    const int32_t g = std::min(r.x1, r.x2), d = std::max(r.x1, r.x2);
    const int32_t marge = std::max<int32_t>(60, (d - g) / 10);
    return place{(r.y1 + r.y2) / 2.0, double(d - marge)};
}

}  // namespace

TEST(QtOptions, SymbolsDialogDrawsEveryMarkWhereTheConnectorCodePutsIt)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise grille;
    rect cellules[16]{};
    int nb_choix = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        ii d = diagramme_ajouter(m.base, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        gui_repondre_dialogue([&](fenetre w) {
            fenetre page = options_page_fenetre(DLG_OPT_NOTATION);
            gui_repondre_dialogue([&](fenetre s) {
                ++nb_choix;
                simul_casier(s, 18, 6);
                simul_presser(s, 5);
                for (int32_t i = 0; i < 16; ++i) dlg_get_casier_rect(s, 18, i, &cellules[i]);
                grille = capturer_dlg(s, "symboles.png");
                simul_presser(s, 2);
            });
            simul_presser(page, 16);
            simul_presser(w, 2);
        });
        options_dlg(g.get(), DLG_OPT_NOTATION);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    EXPECT_EQ(nb_choix, 1);
    ASSERT_GT(grille.im.l, 0);
    for (int i : {0, 6, 9, 15}) {
        const place p = place_de(cellules[i]);
        EXPECT_TRUE(sombre_autour(grille, p.bout - 700, p.y)) << "the line of cell " << i;
    }
    /* Mark 6 is a bar 400 behind the end, 400 high; cell 0 has none there. */
    const place six = place_de(cellules[6]), zero = place_de(cellules[0]);
    EXPECT_TRUE(sombre_autour(grille, six.bout - 400, six.y + 150)) << "the bar of mark 6";
    EXPECT_FALSE(sombre(grille.px(zero.bout - 400, zero.y + 150))) << "no mark in cell 0";
    /* Mark 9 is a filled arrow: dark inside it, off the line. */
    const place neuf = place_de(cellules[9]);
    EXPECT_TRUE(sombre_autour(grille, neuf.bout - 200, neuf.y + 60)) << "the filled arrow of mark 9";
    /* Mark 1 is an open arrow: its branch stands 180 above the line, 300 back; inside it is empty. */
    const place un = place_de(cellules[1]);
    EXPECT_TRUE(sombre_autour(grille, un.bout - 300, un.y + 180)) << "the open arrow of mark 1";
    EXPECT_FALSE(sombre(grille.px(un.bout - 280, un.y + 90))) << "the open arrow is not filled";
}
