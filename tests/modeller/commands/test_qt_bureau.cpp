/*
** The desktop on the Qt backend, grabbed offscreen: its menu bar and its
** toolbar, first with no model in a window (only New and Open live, the
** other buttons greyed), then with a diagram window active on a changed
** model with a selection (Save, Print, Copy, Undo and both zooms live).
** The pictures are read back: greyed buttons lose their colours.
*/
#include "fenetre_essai.h"

#include "../../platform/base/gui/png_lu.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

#include <cstdlib>
#include <string>

namespace {

/* Pixels of the band under the menu bar close to a colour of the toolbar's pictures. */
int compter(const png_lu& im, int r, int g, int b)
{
    int n = 0;
    for (int y = 0; y < std::min(im.h, 90); ++y)
        for (int x = 0; x < im.l; ++x) {
            const uint8_t* p = im.px(x, y);
            if (std::abs(p[0] - r) < 30 && std::abs(p[1] - g) < 30 && std::abs(p[2] - b) < 30) ++n;
        }
    return n;
}

void etats(fenetre bureau)
{
    for (int ev : {EV_MENU_ETAT, EV_BARRE_ETAT}) {
        fen_evt e;
        e.w[0] = ev;
        fm_send(bureau, &e);
        fenetre a = 0;
        if (fen_get_active(bureau, &a) && a) fm_send(a, &e);
    }
}

TEST(QtBureau, TheDesktopShowsItsMenuBarAndAToolbarGreyedAsTheStateSays)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    bool vide[6] = {}, plein[6] = {};
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        fenetre bureau = appli()->bureau;
        menu_h m = appli()->menu_bureau;
        etats(bureau);
        int i = 0;
        for (int32_t id : {519, 521, 529, 530}) vide[i++] = menu_est_actif(m, id);
        EXPECT_EQ(gui_capturer(bureau, "sans_modele.png"), 1);

        modele_essai mod = modele_remplir();
        {
            bd_log_garde t(mod.base, "Select");
            shell::ecrire_entier(mod.base, &mod.rep_t1, shell::attr("rep_graphique", "est_select"), 1);
            t.fin();
        }
        fenetre_essai f(mod);
        etats(bureau);
        menu_h d = appli()->menu_schema;
        i = 0;
        for (int32_t id : {773, 775, 1033, 3587}) plein[i++] = menu_est_actif(d, id);
        EXPECT_EQ(gui_capturer(bureau, "avec_modele.png"), 1);
        /* Quitting asks whether to save the changed model: No. */
        gui_repondre_alerte(REP_NON);
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(bureau, fermer);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    for (bool x : {vide[0], vide[1], vide[2], vide[3]}) EXPECT_FALSE(x) << "Close, Save, Page Setup, Print greyed without a model";
    for (bool x : {plein[0], plein[1], plein[2], plein[3]}) EXPECT_TRUE(x) << "Copy, Clear, Hide, Arrange live on a selection";

    png_lu sans, avec;
    ASSERT_TRUE(png_lire("sans_modele.png", sans));
    ASSERT_TRUE(png_lire("avec_modele.png", avec));
    /* The menu bar's titles: dark text along the top. */
    int sombres = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < std::min(sans.l, 300); ++x) sombres += sans.noir(x, y);
    EXPECT_GT(sombres, 10) << "no menu bar text at the top of the desktop";

    const int jaune[3] = {235, 190, 40}, bleu[3] = {40, 90, 200}, lentille[3] = {120, 170, 230};
    EXPECT_GT(compter(sans, jaune[0], jaune[1], jaune[2]), 10) << "Open is live without a model";
    EXPECT_LT(compter(sans, bleu[0], bleu[1], bleu[2]), 5) << "Save, Undo and Redo are greyed";
    EXPECT_LT(compter(sans, lentille[0], lentille[1], lentille[2]), 5) << "the zoom buttons are greyed";
    EXPECT_GT(compter(avec, bleu[0], bleu[1], bleu[2]), 20) << "Save and Undo are live on a changed model";
    EXPECT_GT(compter(avec, lentille[0], lentille[1], lentille[2]), 10) << "both zooms are live in a diagram";
    EXPECT_GT(compter(avec, jaune[0], jaune[1], jaune[2]), 10);
}

}  // namespace
