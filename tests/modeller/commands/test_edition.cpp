/*
** Edit, About and the recent files: the undo item's text and state follow
** the log, the About box shows the program's identity, the recent files
** keep the newest last and show it first, and long paths are shortened in
** the middle.
*/
#include "fenetre_essai.h"

#include "modeller/shell/prefs.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/sys_temps.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the recent files, undo, the About box and path shortening, and compares the stored
// preferences, menu texts and returned lists with what a user should see. The saved recent files
// sit in preference slots 20 to 28, oldest first, and are read up to the first slot that is
// missing, null or empty, so the list is taken to have no holes. The File menu shows the same list
// reversed, and the test reads it by position from the end. The undo checks depend on their order,
// as each step changes what the log can still offer.
std::vector<std::string> recents()
{
    std::vector<std::string> v;
    for (uint32_t n = 20; n <= 28; ++n) {
        hmem h = 0;
        if (prefs_lire(PREF_HANDLE, n, &h, sizeof h) != PREFS_OK || !h) break;
        std::string t = static_cast<const char*>(mm_ptr(qor_ctx(), h));
        if (t.empty()) break;
        v.push_back(fs::path(t).filename().string());
    }
    return v;
}

// Gives one entry per menu item, in order. An item with id 0 is a separator and becomes "-", so
// that positions in the result match those in the menu.
std::vector<std::string> textes_fichier(menu_h fichier)
{
    std::vector<std::string> v;
    for (int i = 0; i < menu_get_nb_item(fichier); ++i) {
        char t[256] = {};
        int32_t id = menu_get_id(fichier, i);
        if (id) menu_get_texte(fichier, id, t, sizeof t);
        v.push_back(id ? t : "-");
    }
    return v;
}

TEST(Edition, RecentFilesKeepTheNewestLastShowItFirstAndDropTheOldest)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [] {
        EXPECT_TRUE(recents().empty());
        for (const char* n : {"a.qor", "b.qor", "c.qor"}) fichiers_recents_ajouter(n);
        EXPECT_EQ(recents(), (std::vector<std::string>{"a.qor", "b.qor", "c.qor"}));
        // Written differently from the stored "a.qor" but the same file, so the list must stay at
        // three names instead of growing to four.
        fichiers_recents_ajouter("./a.qor");
        EXPECT_EQ(recents(), (std::vector<std::string>{"b.qor", "c.qor", "a.qor"})) << "a file opened again moves last";
        for (const char* n : {"d.qor", "e.qor", "f.qor", "g.qor", "h.qor", "i.qor"}) fichiers_recents_ajouter(n);
        EXPECT_EQ(recents().size(), 9u);
        // The nine slots now hold b, c, a, d, e, f, g, h, i. Adding j pushes out b, which leaves c
        // as the oldest.
        fichiers_recents_ajouter("j.qor");
        EXPECT_EQ(recents().front(), "c.qor") << "a tenth drops the oldest";
        EXPECT_EQ(recents().back(), "j.qor");

        menu_h fichier = 0;
        ASSERT_EQ(menu_get_menu(appli()->menu_bureau, 0x200, &fichier), 1);
        fichiers_recents_menu_maj(fichier);
        // The second call must replace the entries of the first, not add to them.
        fichiers_recents_menu_maj(fichier);
        std::vector<std::string> t = textes_fichier(fichier);
        ASSERT_GE(t.size(), 11u);
        // Counted back from the end: Exit is 1, its separator 2, the nine files 3 to 11 with the
        // oldest lowest, and the separator above them 12.
        EXPECT_EQ(t.back(), "E&xit");
        EXPECT_EQ(t[t.size() - 2], "-") << "the separator just above Exit";
        EXPECT_NE(t[t.size() - 11].find("&1 "), std::string::npos) << "the newest on top, numbered 1";
        EXPECT_NE(t[t.size() - 11].find("j.qor"), std::string::npos);
        EXPECT_NE(t[t.size() - 3].find("&9 "), std::string::npos);
        EXPECT_NE(t[t.size() - 3].find("c.qor"), std::string::npos);
        EXPECT_EQ(t[t.size() - 12], "-") << "one separator before them, built twice";

        /* Choosing an entry whose file does not open keeps it. */
        int32_t id = menu_get_id(fichier, menu_get_nb_item(fichier) - 3);
        // The result says whether the id belongs to a recent file, not whether the file opened.
        // That c.qor stays first shows it was not moved to the newest place either.
        EXPECT_EQ(fichiers_recents_commande(id, 0x200), 1);
        EXPECT_EQ(recents().front(), "c.qor");
        EXPECT_EQ(fichiers_recents_commande(517, 0x200), 0) << "not a recent-file item";
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Counts one unit per byte, so the widths in the table below are plain string lengths.
int32_t largeur_essai(const std::string& t) { return int32_t(t.size()); }

TEST(Edition, ALongPathLosesItsMiddleFirst)
{
    struct cas {
        const char* chemin;
        int32_t largeur;
        const char* attendu;
    } cas_[] = {
        {"/home/anne/models/sales.qor", 40, "/home/anne/models/sales.qor"},
        {"/home/anne/models/2024/sales.qor", 26, "/home/.../2024/sales.qor"},
        {"/home/anne/models/2024/sales.qor", 20, "/home/.../sales.qor"},
        {"/home/anne/models/2024/sales.qor", 10, ".../sales.qor"},
        {"C:\\data\\models\\sales.qor", 20, "C:\\...\\sales.qor"},
        {"sales.qor", 4, ".../sales.qor"},
    };
    // The path with 2024 is 32 long. At width 26 dropping "anne" alone would leave 31, so "models"
    // goes too, giving 24. At 20 "2024" also goes, giving 19. At 10 the root folder goes as well,
    // and the result keeps its 13 characters because the file name is not cut.
    for (const cas& c : cas_) EXPECT_EQ(chemin_raccourcir(c.chemin, c.largeur, &largeur_essai), c.attendu) << c.chemin;
}

TEST(Edition, UndoFollowsTheLogAndTheAboutBoxNamesTheProgram)
{
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        menu_h menu = 0;
        menu_creer_avec_texte(qor_ctx(), &menu, "Edit", 0);
        // The placeholder text "x" ensures that whatever is read later was written by
        // menu_annuler_maj.
        menu_ajouter(menu, -1, 769, MENU_ITEM, 0, "x");
        menu_annuler_maj(menu, 769, 0);
        char t[64] = {};
        menu_get_texte(menu, 769, t, sizeof t);
        EXPECT_STREQ(t, "&Undo\tCtrl+Z");
        EXPECT_EQ(menu_est_actif(menu, 769), 1);
        // One undo takes back the whole filling of the model, so the same item turns into the
        // redo.
        edition_annuler();
        menu_annuler_maj(menu, 769, 0);
        menu_get_texte(menu, 769, t, sizeof t);
        EXPECT_STREQ(t, "&Redo\tCtrl+Z") << "only a redo left";
        // The beep count is cumulative, so it is read first and only the difference is checked.
        uint32_t bips = sys_beep_compte();
        edition_annuler();
        EXPECT_EQ(sys_beep_compte(), bips + 1) << "nothing to undo: a beep";
        edition_refaire();
        EXPECT_EQ(log_revert_possible(m.base, 1), 1u);
        menu_detruire(menu);

        std::string titre, lignes;
        // Installed before the command is chosen, because the dialog opens and closes within
        // simul_menu. Its texts are copied out while it exists, and pressing 1 closes it.
        gui_repondre_dialogue([&](fenetre dlg) {
            char x[128] = {};
            fen_get_titre(dlg, x, sizeof x);
            titre = x;
            lignes = dlg_libelle(dlg, 3) + "|" + dlg_libelle(dlg, 4);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(simul_menu(appli()->bureau, 32001), 1);
        EXPECT_EQ(titre, "About qor");
        EXPECT_EQ(lignes, "qor|Version 1.0");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The About box lists the target libraries where the driver loads them: beside their ".typ"
** files, once per library, by the name and version each gives itself; a library named with a
** folder is no file of the target systems folder and is not loaded. */
TEST(Edition, TheAboutBoxListsTheTargetLibrariesOfTheCatalogueOnce)
{
    qor_run r = qor_lancer({}, [] {
        fs::create_directories("app/target_s/lib");
        const fs::path bin = fs::path(QOR_BIN_DIR) / "target_s";
        // copy_file throws if the target already exists, so the test counts on a directory without
        // an earlier copy.
        for (const char* f : {"qor_nosql.so", "cassandra.typ", "odbc.typ"}) fs::copy_file(bin / f, fs::path("app/target_s") / f);
        // A real library at this place makes sure that, when odbc.typ names it later, it is left
        // out for its folder and not because the file is absent.
        fs::copy_file(bin / "qor_nosql.so", "app/target_s/lib/qor_nosql.so");
        // The folder is set just for the reading of the list and withdrawn before returning. The
        // second call has to see the rewritten ".typ" file.
        auto lister = [] {
            cibles_dossier_poser("app");
            std::vector<plugin_ligne> v = plugins_installes();
            cibles_dossier_poser(nullptr);
            return v;
        };
        std::vector<plugin_ligne> v = lister();
        ASSERT_EQ(v.size(), 1u) << "two target systems of one library";
        EXPECT_EQ(v[0].nom, "qor_nosql");
        EXPECT_EQ(v[0].texte, "QOR-NOSQL interface 2.9.2.0");

        std::ifstream lu(bin / "odbc.typ");
        std::string t((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
        const size_t p = t.find("= qor_nosql,");
        ASSERT_NE(p, std::string::npos);
        // The 12 characters replaced are exactly "= qor_nosql,". The check above matters, since
        // replace would throw on npos.
        t.replace(p, 12, "= lib/qor_nosql,");
        // The temporary stream closes at the end of this statement, so the new text is in the file
        // before the list is read again. Only the copy changes, not the built file.
        std::ofstream("app/target_s/odbc.typ", std::ios::trunc) << t;
        v = lister();
        ASSERT_EQ(v.size(), 1u) << "the ODBC target's library named with a folder is listed";
        EXPECT_EQ(v[0].nom, "qor_nosql");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
