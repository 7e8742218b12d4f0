/*
** The desktop on the Qt backend, grabbed offscreen: its menu bar and its
** toolbar, first with no model in a window (only New and Open live, the
** other buttons greyed), then with a diagram window active on a changed
** model with a selection (Save, Print, Copy, Undo and both zooms live).
** The pictures are read back: greyed buttons lose their colours.  Schema >
** Tables brings up the schema's screen at its list of tables.  The About box
** lists the catalogue's target library.
*/
#include "fenetre_essai.h"

#include "../../platform/base/gui/png_lu.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "modeller/screens/ecran.h"
#include "modeller/targethost/cible_hote.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

/* With a display the desktop stays until it is closed; quitting asks
** whether to save the changed model: No. */
void quitter_sans_sauver(fenetre bureau)
{
    gui_repondre_alerte(REP_NON);
    fen_evt fermer;
    fermer.w[0] = EV_FERMER;
    fm_poster(bureau, fermer);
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
        sans_modele();
        fenetre bureau = appli()->bureau;
        menu_h m = appli()->menu_bureau;
        etats(bureau);
        int i = 0;
        for (int32_t id : {519, 521, 529, 530}) vide[i++] = menu_est_actif(m, id);
        EXPECT_EQ(gui_capturer(bureau, "sans_modele.png"), 1);

        ASSERT_EQ(simul_menu(bureau, 517), 1) << "File > New";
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
        quitter_sans_sauver(bureau);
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

namespace {

/* The dialog item of `page` that lists members of `membres`, or 0. */
int32_t liste_de(const meta_page* page, const meta_comp* membres)
{
    for (const meta_item* it : page->ppmitem) {
        if (it->type != 20 || !it->pm) continue;
        const auto* l = static_cast<const meta_liste*>(it->pm);
        if (l->pmelement && l->pmelement->pmtable && l->pmelement->pmtable->pmcomp == membres) return int32_t(it->no_item);
    }
    return 0;
}

}  // namespace

/* Schema > Tables on Qt: the schema's screen comes up at its list of tables, each row showing its
** table's name in dark text. */
TEST(QtBureau, SchemaTablesShowsTheSchemasTablesInTheListOfItsScreen)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    int32_t lignes = 0;
    std::vector<rect> rangs;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        fenetre bureau = appli()->bureau;
        modele_essai mod = modele_remplir();
        fenetre_essai f(mod);
        ASSERT_EQ(simul_menu(bureau, 1281), 1);
        const meta_ecran* e = ecran_ecran_defaut(shell::comp("repres_velq"));
        hmem h = 0;
        ASSERT_EQ(ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &f.get()->repres}}), 1);
        ecran_vue vue{};
        ASSERT_EQ(ecran_donnees_lire(h, &vue), 1);
        ASSERT_EQ(vue.page_courante, ecran_page_de_liste(e, shell::comp("table")));
        const int32_t liste = liste_de(vue.page_courante, shell::comp("table"));
        ASSERT_NE(liste, 0);
        lignes = liste_get_nb(vue.fenetre_page, liste);
        for (int32_t k = 0; k < lignes; ++k) {
            rect lr{};
            if (liste_get_rect(vue.fenetre_page, liste, k, &lr)) rangs.push_back(lr);
        }
        EXPECT_EQ(gui_capturer(vue.fenetre_page, "schema_tables.png"), 1);
        ecrans_liberer_tous();
        quitter_sans_sauver(bureau);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    ASSERT_EQ(lignes, 2) << "CUSTOMER and ORDERS";
    ASSERT_EQ(rangs.size(), 2u);
    png_lu im;
    ASSERT_TRUE(png_lire("schema_tables.png", im));
    for (const rect& lr : rangs) {
        int sombres = 0;
        for (int y = std::max(0, lr.y1 + 1); y < std::min(im.h, lr.y2 - 1); ++y)
            for (int x = std::max(0, lr.x1 + 1); x < std::min(im.l, lr.x2 - 1); ++x) sombres += im.noir(x, y);
        EXPECT_GT(sombres, 10) << "a row without its table's name";
    }
}

/* The About box on Qt lists the target library of the catalogue in a row of dark text. */
TEST(QtBureau, TheAboutBoxShowsTheTargetLibraryOfTheCatalogue)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    int32_t lignes = -1;
    rect rang{};
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        fenetre bureau = appli()->bureau;
        std::filesystem::create_directories("app/target_s");
        for (const char* f : {"qor_nosql.so", "cassandra.typ"})
            std::filesystem::copy_file(std::filesystem::path(QOR_BIN_DIR) / "target_s" / f,
                                       std::filesystem::path("app/target_s") / f);
        cibles_dossier_poser("app");
        gui_repondre_dialogue([&](fenetre dlg) {
            lignes = liste_get_nb(dlg, 10);
            if (lignes > 0) liste_get_rect(dlg, 10, 0, &rang);
            EXPECT_EQ(gui_capturer(dlg, "apropos.png"), 1);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(simul_menu(bureau, 32001), 1);
        cibles_dossier_poser(nullptr);
        quitter_sans_sauver(bureau);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    ASSERT_EQ(lignes, 1) << "the plug-in qor_nosql";
    png_lu im;
    ASSERT_TRUE(png_lire("apropos.png", im));
    int sombres = 0;
    for (int y = std::max(0, rang.y1 + 1); y < std::min(im.h, rang.y2 - 1); ++y)
        for (int x = std::max(0, rang.x1 + 1); x < std::min(im.l, rang.x2 - 1); ++x) sombres += im.noir(x, y);
    EXPECT_GT(sombres, 10) << "the plug-in's row shows no text";
}
