/*
** qor_syb's forward-options page (its dialog 21682) on the Qt backend,
** grabbed offscreen: the Sybase group and the message binding box are
** drawn, the page's defaults ticked, and each box keeps its option in the
** library's words; "Default" puts them back.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/syb/syb_essai.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include "../../modeller/diagram/qt_prise.h"

#include <cstdlib>

namespace {

using namespace syb_essai;

size_t compter_sombres(const png_lu& im, const rect& r) { return size_t(png_compter(im, r, png_sombre)); }

TEST(SybPages, TheForwardOptionsPageIsDrawnAndKeepsItsOptions)
{
    // Set before qor_lancer() so that the run starts on the Qt backend, and unset after it so that
    // later tests do not inherit it.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu im;
    rect message{}, groupe{};
    qor_run r = qor_lancer({}, [&] {
        // Closes the desktop when the lambda ends, including when an ASSERT returns early.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        dossier_sybase();
        essai::modele m = essai::modele_creer(ID_125);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        fenetre f = 0;
        // The dialog's own procedure ignores every event, so the page changes only through the
        // direct calls to forward_option_proc below.
        dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, 21682, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr);
        ASSERT_NE(f, 0u);
        fen_evt e{};
        e.w[0] = EV_CREER;
        d->forward_option_proc(d, f, &e);
        for (auto [item, coche] : {std::pair{22, 0}, {23, 1}, {24, 1}, {25, 1}, {26, 0}, {27, 0}}) EXPECT_EQ(dlg_get_porte(f, item), coche) << item;
        EXPECT_EQ(syb_de(d)->sql_options, uint32_t(SYB_BIND_RULE | SYB_BIND_DEFAULT | SYB_BIND_MESSAGE));
        // The rectangles are taken while the window exists; they locate the controls in the
        // captured image once it is gone.
        dlg_get_item_rect(f, 25, &message);
        dlg_get_item_rect(f, 28, &groupe);
        EXPECT_EQ(gui_capturer(f, "options.png"), 1);
        EXPECT_TRUE(png_lire("options.png", im));
        /* Each box its bit; the index box clears the library's "no index for keys". */
        e.w[0] = EV_ITEM;
        // The box is set before the event is sent, since the page reacts to the new state. e.w[0]
        // stays EV_ITEM for all these calls.
        auto cliquer = [&](int32_t item, int etat) {
            dlg_set_porte(f, item, etat);
            e.w[1] = uint32_t(item);
            d->forward_option_proc(d, f, &e);
        };
        cliquer(25, 0);
        cliquer(22, 1);
        cliquer(26, 1);
        // Unticking 25 removed the message binding, and ticking 22 and 26 added the two other
        // options; the rule and default bindings are untouched.
        EXPECT_EQ(syb_de(d)->sql_options, uint32_t(SYB_BIND_RULE | SYB_BIND_DEFAULT | SYB_PRINT | SYB_TOUS_TYPES_USER));
        // This box works the other way round: ticking it clears the bit, and "Default" sets the
        // bit again and unticks the box.
        cliquer(27, 1);
        EXPECT_FALSE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE);
        // Item 21 is the "Default" button; having no tick state, it is sent without cliquer().
        e.w[1] = 21;
        d->forward_option_proc(d, f, &e);
        EXPECT_EQ(syb_de(d)->sql_options, uint32_t(SYB_BIND_RULE | SYB_BIND_DEFAULT | SYB_BIND_MESSAGE));
        EXPECT_TRUE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE);
        for (auto [item, coche] : {std::pair{22, 0}, {25, 1}, {26, 0}, {27, 0}}) EXPECT_EQ(dlg_get_porte(f, item), coche) << item;
        fen_detruire(f);
        fermer(d);
        cibles_oublier();
    }, "fen_boucle");
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    // An image that was never read has no height, and the pixel counts below would mean nothing.
    ASSERT_GT(im.l, 0);
    // The threshold only shows that something dark was drawn in the rectangle; it does not check
    // the wording.
    EXPECT_GT(compter_sombres(im, message), 10u) << "the message binding box and its text";
    EXPECT_GT(compter_sombres(im, groupe), 10u) << "the Sybase group";
}

}  // namespace
