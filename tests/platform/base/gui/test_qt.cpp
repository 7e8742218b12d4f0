/*
** The Qt backend under QT_QPA_PLATFORM=offscreen: the demo's window grabbed
** to a PNG shows the drawn box where the drawing put it, at 1:1 and 1:2;
** printing writes a PDF of as many pages; dialogs, menus and errors behave
** as on the display-less backend; a text item's own font is what it draws in.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "png_lu.h"
#include "tools/guidemo/demo.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// The static local makes edc_init run once, at the first call. The tests here then share that one
// context, while the windows are made anew for each test by the fixture.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// A loose test: red below 80 and blue above 180, green ignored. The box's {40, 80, 220} passes,
// and white fails on its red of 255.
bool bleu(const png_lu& im, int x, int y)
{
    const uint8_t* p = im.px(x, y);
    return p[0] < 80 && p[2] > 180;
}

// Counts pages by having pdftoppm write one .ppm file per page. A command that fails gives -1,
// which can't be mistaken for a page count.
int pages_pdf(const std::string& pdf)
{
    namespace fs = std::filesystem;
    // The folder is emptied first, since pages left by an earlier call would be counted too.
    fs::remove_all("ppm");
    fs::create_directory("ppm");
    if (std::system(("pdftoppm -r 10 '" + pdf + "' ppm/p > /dev/null 2>&1").c_str()) != 0) return -1;
    int n = 0;
    for (auto& e : fs::directory_iterator("ppm")) n += e.path().extension() == ".ppm";
    return n;
}

class Qt : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend must be up before demo_ouvrir fills d, whose bureau and vue windows the
        // tests drive.
        gui_init(ctx(), "qt");
        demo_ouvrir(ctx(), d);
    }
    void TearDown() override { gui_fin(); }
    demo d;
};

TEST_F(Qt, GrabbedDemoWindowShowsTheBoxWhereTheDrawingPutIt)
{
    ASSERT_STREQ(gui_backend(), "qt");
    // At 1:2 each edge falls at half its 1:1 place: 96 and 192 become 48 and 96.
    struct cas {
        int n;
        int x1, x2;   /* the box's pixels: x1 <= x < x2, and the same down */
    } cas_[] = {{1, 96, 192}, {2, 48, 96}};
    for (const cas& c : cas_) {
        demo_zoom(d, c.n);
        std::string png = "demo" + std::to_string(c.n) + ".png";
        ASSERT_EQ(gui_capturer(d.vue, png.c_str()), 1);
        png_lu im;
        ASSERT_TRUE(png_lire(png, im));
        EXPECT_EQ(im.l, 640);
        EXPECT_EQ(im.h, 480);
        // The same m serves across and down because the box has the same limits both ways. It is
        // 144 at 1:1 and 72 at 1:2, far from the corners, so each probe meets one edge only.
        int m = (c.x1 + c.x2) / 2;
        EXPECT_TRUE(im.noir(c.x1, m)) << "left edge of the frame at 1:" << c.n;
        // x2 is exclusive: at 1:1 the frame's last pixel is 191, and 192 must already be white.
        EXPECT_TRUE(im.noir(c.x2 - 1, m)) << "right edge";
        EXPECT_TRUE(im.noir(m, c.x1)) << "top edge";
        EXPECT_TRUE(im.noir(m, c.x2 - 1)) << "bottom edge";
        EXPECT_TRUE(bleu(im, m, m)) << "filled inside";
        EXPECT_TRUE(im.blanc(c.x1 - 1, m)) << "nothing left of it";
        EXPECT_TRUE(im.blanc(c.x2, m)) << "nothing right of it";
    }
}

TEST_F(Qt, PrintingTwoPagesWritesATwoPagePdf)
{
    // The answer is set before printing starts, as nobody is there to answer the print dialog.
    gui_repondre_impression(1);
    demo_imprimer(d, "qt_deux.pdf", 2);
    EXPECT_EQ(pages_pdf("qt_deux.pdf"), 2);
}

TEST_F(Qt, TemplateDialogAnsweredThroughItsWidgets)
{
    demo_table t;
    // The callback plays the user while demo_dialogue runs, so it has to be in place before that
    // call. Pressing item 1 accepts and makes the call return 0.
    gui_repondre_dialogue([](fenetre f) {
        simul_saisir(f, 4, "Invoice");
        simul_cocher(f, 5, 1);
        simul_liste_choisir(f, 6, 2);
        simul_presser(f, 1);
    });
    EXPECT_EQ(demo_dialogue(d, t), 0);
    EXPECT_EQ(t.nom, "Invoice");
    EXPECT_EQ(t.logique, 1);
    EXPECT_EQ(t.modele, 2);

    // Item 2 cancels. The code comes back as a return value, and t keeps the "Invoice" of the
    // first run although "Lost" was typed.
    gui_repondre_dialogue([](fenetre f) {
        simul_saisir(f, 4, "Lost");
        simul_presser(f, 2);
    });
    EXPECT_EQ(demo_dialogue(d, t), ERR_ANNULE);
    EXPECT_EQ(t.nom, "Invoice");
}

TEST_F(Qt, ATextItemsOwnFontIsTheOneItsTextIsDrawnIn)
{
    fenetre f = 0;
    // Non-modal, so the call returns with the dialog still open and the test can grab it several
    // times.
    dlg_creer2(ctx(), &f, d.bureau, nullptr, 100, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr);
    ASSERT_TRUE(fen_existe(f));
    dlg_set_libelle(f, 4, "MMMM");
    rect r{};
    dlg_get_item_rect(f, 4, &r);
    // Measures ink as the number of black pixels inside item 4's rectangle; each true noir adds 1
    // to n.
    auto encre = [&](const char* png) {
        png_lu im;
        EXPECT_EQ(gui_capturer(f, png), 1);
        EXPECT_TRUE(png_lire(png, im));
        int n = 0;
        // The rectangle is clipped to the picture so that no pixel outside the grab is read.
        for (int y = std::max(0, r.y1); y < std::min(im.h, r.y2); ++y)
            for (int x = std::max(0, r.x1); x < std::min(im.l, r.x2); ++x) n += im.noir(x, y);
        return n;
    };
    int avant = encre("qt_fonte_avant.png");
    fonte grande;
    fonte_set(&grande, "Sans", 18, FONTE_GRAS);
    dlg_set_notice_fonte(f, 4, &grande);
    int apres = encre("qt_fonte_apres.png");
    EXPECT_GT(avant, 0);
    // Half as much ink again is asked for, so that a slight change in drawing can't pass: 100
    // pixels before need more than 150 after.
    EXPECT_GT(apres, avant * 3 / 2) << "larger, bolder letters";
    // A null font takes the item's own font away.
    dlg_set_notice_fonte(f, 4, nullptr);
    EXPECT_LT(encre("qt_fonte_rendue.png"), apres) << "back to the dialog's font";
    dlg_terminer(f);
}

TEST_F(Qt, MenuCommandRunsAndTheLoopEndsAtExit)
{
    EXPECT_EQ(simul_menu(d.bureau, 2563), 1);
    EXPECT_EQ(d.reduction, 2);
    fen_evt e;
    // The exit command is queued before the loop starts; without it the loop would have nothing to
    // end it.
    e.w[0] = EV_COMMANDE;
    e.w[1] = 533;
    fm_poster(d.bureau, e);
    EXPECT_EQ(fen_boucle(ctx()), 0);
}

// Raises for command 1 only, so the events that come with the window's creation pass without
// error.
int echoue(fenetre, fen_evt* e)
{
    if (e->w[0] == EV_COMMANDE && e->w[1] == 1) raise_erreur_avec_msg(ctx(), 6401);
    return 0;
}

TEST_F(Qt, ErrorRaisedInsideTheQtLoopReachesTheCallerOfTheLoop)
{
    fenetre f = 0;
    fen_creer(ctx(), &f, d.bureau, echoue, 0, nullptr);
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = 1;
    fm_poster(f, e);
    // Starts at 0 so that a loop returning without an exception fails the comparison with 6401.
    int32_t code = 0;
    try {
        fen_boucle(ctx());
    } catch (const erreur_qor& x) {
        code = x.code;
    }
    EXPECT_EQ(code, 6401);
    EXPECT_TRUE(fen_existe(f));
    // w[0] still holds EV_COMMANDE from above; only the command number and the target window
    // change.
    e.w[1] = 533;
    fm_poster(d.bureau, e);
    EXPECT_EQ(fen_boucle(ctx()), 0) << "the loop goes on after an error";
}

int ok_page(void*) { return 1; }

TEST_F(Qt, SheetPagesFieldsAndTooltipsLiveInsideTheirWindows)
{
    dlg_modele p;
    p.id = 301;
    p.titre = "Display";
    p.cx = 150;
    p.cy = 60;
    dlg_controle_modele e;
    e.id = 4;
    e.genre = CTL_EDIT;
    e.cx = 80;
    e.cy = 12;
    p.controles.push_back(e);
    dlg_modele_enregistrer(nullptr, p);
    // p is reused with its edit item 4, so both pages have a field of that number and only the id
    // and title differ.
    p.id = 302;
    p.titre = "Sheet";
    dlg_modele_enregistrer(nullptr, p);
    onglet_page pages[2];
    pages[0].dlg_id = 301;
    pages[1].dlg_id = 302;
    pages[1].ok = ok_page;
    onglet_descripteur o;
    o.ctx = ctx();
    o.nb_pages = 2;
    o.pages = pages;
    std::string vu;
    gui_repondre_dialogue([&](fenetre w) {
        // The second tab is chosen before its page window is asked for. The text is read into vu
        // inside the callback, while the sheet is still open.
        simul_choisir(w, ONGLET_ITEM_TABS, 1);
        simul_saisir(onglet_page_fenetre(&o, 1), 4, "A4");
        vu = dlg_libelle(onglet_page_fenetre(&o, 1), 4);
        simul_presser(w, 1);
    });
    EXPECT_EQ(onglet_do(&o, d.bureau), 1);
    EXPECT_EQ(vu, "A4");

    fonte police;
    fonte_set(&police, "Sans", 10, 0);
    // y grows upwards in a drawing, so y1 = -3000 is the lower edge and y2 = -2540 the upper one.
    rect zone{2540, -3000, 7000, -2540};
    fen_set_texte(d.vue, "CUSTOMER", &police, &zone, nullptr, 17);
    simul_texte_saisir(d.vue, "CLIENT");
    char t[16];
    fen_get_texte(d.vue, t, sizeof t);
    EXPECT_STREQ(t, "CLIENT");
    fen_exit_texte(d.vue);
    fenetre bulle = fen_set_tooltip(d.vue, "CUSTOMER", nullptr, &zone);
    EXPECT_TRUE(fen_existe(bulle));
    fen_detruire(bulle);
    // The window must still draw once its field and tooltip are gone.
    EXPECT_EQ(gui_capturer(d.vue, "apres.png"), 1);
}

/* The demo box's own blue {40, 80, 220}, not the blue of a title bar. */
bool bleu_boite(const png_lu& im, int x, int y)
{
    const uint8_t* p = im.px(x, y);
    // Each channel may be off by at most 15: a red of 55 passes, 56 does not. The bytes are
    // promoted to int, so the differences may be negative before abs.
    return std::abs(p[0] - 40) < 16 && std::abs(p[1] - 80) < 16 && std::abs(p[2] - 220) < 16;
}

TEST_F(Qt, AContextMenuOpensWhereThePointOfTheDrawingIs)
{
    /* A point 12 pixels inside the blue box's top-left corner, as a diagram
    ** would ask for its context menu: converted to the screen, the menu's
    ** corner must fall on it, past the window frame, title and menu bars. */
    const int32_t P = DEMO_POUCE, dedans = 12 * 2540 / 96;
    fen_boucle_sec(ctx());   /* the window as a user sees it before a click: menu bar built */
    // dedans is 30480 / 96 = 317 units once truncated. y is negated because down is negative in
    // the drawing.
    point pt{P + dedans, -P - dedans};
    g_cvt_pt_2global(fen_get_port(d.vue), &pt);
    // The conversions rewrite their point in place; the copy keeps pt in screen coordinates for
    // the menu.
    point retour = pt;
    g_cvt_pt_2local(fen_get_port(d.vue), &retour);
    // A pixel is 2540 / 96, about 26.5 units, hence the tolerance of 27.
    EXPECT_NEAR(retour.x, P + dedans, 27) << "and back, within a pixel";
    EXPECT_NEAR(retour.y, -P - dedans, 27);

    menu_h m = 0;
    menu_creer_avec_texte(ctx(), &m, "Table", 0);
    menu_ajouter(m, -1, 11001, MENU_ITEM, 0, "&Open Screen...");
    menu_ajouter(m, -1, 11002, MENU_ITEM, 0, "&Delete");
    // Asked for before the menu opens, since the grab has to show it open.
    gui_capturer_menu(d.bureau, "menu.png");
    EXPECT_EQ(fen_menu_contexte(d.vue, 0, &pt, 0, m, 0), 0);
    menu_detruire(m);

    png_lu im;
    ASSERT_TRUE(png_lire("menu.png", im));
    /* The box's top-left corner in the grab: the first blue pixel of the first row that has one. */
    int bx = -1, by = -1;
    // by doubles as the stop flag: once set, the outer loop ends and the break leaves the row.
    for (int y = 0; y < im.h && by < 0; ++y)
        for (int x = 0; x < im.l; ++x)
            if (bleu_boite(im, x, y)) {
                bx = x;
                by = y;
                break;
            }
    ASSERT_GE(by, 0) << "the drawing shows in the grab";
    // The menu's corner should be 12 pixels in from the box's corner both ways. An offset of 6 in
    // either direction is still box, while 16 or 30 in both is menu.
    EXPECT_TRUE(bleu_boite(im, bx + 6, by + 6)) << "the box shows above and left of the menu";
    EXPECT_TRUE(bleu_boite(im, bx + 6, by + 20)) << "left of the menu";
    EXPECT_TRUE(bleu_boite(im, bx + 20, by + 6)) << "above the menu";
    EXPECT_FALSE(bleu_boite(im, bx + 16, by + 16)) << "the menu covers the box from the point on";
    EXPECT_FALSE(bleu_boite(im, bx + 30, by + 30));
}

}  // namespace
