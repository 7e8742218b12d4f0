#pragma once

#include <algorithm>
/*
** What every Qt offscreen test of a diagram needs: closing the desktop however
** the test body ends (the Qt loop runs until it closes), and a grab of a
** window read back with the drawing-unit to pixel mapping of its port.
*/
#include "../../platform/base/gui/png_lu.h"
#include "../shell/qor_test.h"

#include "modeller/diagram/diagramme.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace essai_qt {

/* The program under test shows its windows on Qt (offscreen) while it lives. */
struct qt_actif {
    qt_actif() { setenv("QOR_GUI", "qt", 1); }
    ~qt_actif() { unsetenv("QOR_GUI"); }
};

/* A close stopped on a box no script answers would wait for ever on Qt:
** after a minute the run ends, failing, and names the boxes answered before
** it (the one that took the close's answer among them).  A close that ended
** leaves its test, or another close begins: the watch of one test must not
** end the next tests of the same program, which run on while it sleeps. */
inline void fermeture_surveiller()
{
    static std::atomic<unsigned> generation{0};
    const unsigned la_mienne = ++generation;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::thread([la_mienne, test] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        if (generation.load() != la_mienne || ::testing::UnitTest::GetInstance()->current_test_info() != test) return;
        for (const gui_trace& t : gui_journal())
            std::fprintf(stderr, "%s \"%s\" \"%s\" -> %d\n", t.genre.c_str(), t.titre.c_str(), t.texte.c_str(),
                         t.reponse);
        std::fprintf(stderr, "the desktop's close waits on a box no script answers\n");
        std::fflush(stderr);
        std::_Exit(3);
    }).detach();
}

/* Declared first in a test body: answers No to the save question and closes the desktop, saving nothing. */
struct bureau_fermer_a_la_fin {
    ~bureau_fermer_a_la_fin()
    {
        fermeture_surveiller();
        gui_repondre_alerte(REP_NON);
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    }
};

/* A window's grab, with its viewport and drawing rectangle to turn drawing units into pixels. */
struct prise {
    png_lu im;
    rect vue{}, r{};
    double dpi = 96;
    int x(double u) const { return int(std::floor((vue.x1 + (u - r.x1) * double(vue.x2 - vue.x1) / (r.x2 - r.x1)) * dpi / 2540.0)); }
    int y(double u) const { return int(std::floor((vue.y1 + (r.y2 - u) * double(vue.y2 - vue.y1) / (r.y2 - r.y1)) * dpi / 2540.0)); }
    const uint8_t* px(double ux, double uy) const { return im.px(x(ux), y(uy)); }
};

/* The window at the grabs' size (800 x 550) with zoom step `zoom`, its view
** at the drawing's top-left corner unless told otherwise. */
inline void fenetre_placer(fen_repres* f, int zoom, bool au_coin = true)
{
    rect place{10, 10, 810, 560};
    fen_set_pos(f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
    zoom_commande(f, zoom);
    if (!au_coin) return;
    rect coin{0, -1, 1, 0};
    port_visible_placer(f, &coin, 0);
}

/* A pixel of a frame or of text, and one of the blank sheet. */
inline bool sombre(const uint8_t* p) { return png_sombre(p); }
inline bool blanc(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

/* The dark pixels of a grab inside a rectangle (an item drawn with its text or frame has some). */
inline size_t sombres_dans(const prise& p, const rect& r) { return size_t(png_compter(p.im, r, png_sombre)); }

/* Whether some pixel within one of the point (drawing units) is dark: a
** one-pixel line falls on either side of a rounded place. */
inline bool sombre_autour(const prise& p, double ux, double uy)
{
    const int x = p.x(ux), y = p.y(uy);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < p.im.l && y + dy < p.im.h && sombre(p.im.px(x + dx, y + dy)))
                return true;
    return false;
}

inline prise capturer(fen_repres* f, const char* fichier)
{
    prise p;
    EXPECT_EQ(gui_capturer(f->fenetre, fichier), 1);
    port_h port = fen_get_port(f->fenetre);
    g_get_viewport(port, &p.vue);
    g_get_rect(port, &p.r);
    EXPECT_TRUE(png_lire(fichier, p.im));
    return p;
}

}  // namespace essai_qt
