/*
** Add-ins: the libraries of the add-ins folder beside the program load at
** the first menu state, each adds its item to Tools > Add-Ins in folder
** order, runs when chosen and is released when the desktop closes; one
** that refuses interface version 2 is named once and unloaded.
*/
#include "tests/modeller/shell/qor_test.h"

#include "modeller/shell/addins.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the desktop once per row of a table and compares what its add-ins leave behind: the menu
// under Tools, the lines in each library's journal file, and whether the dynamic loader still
// holds the library. The menu state event must be sent before the menu is read, since that is what
// makes the libraries load. Journals are deleted before each run because they are read whole, and
// a missing one reads as an empty list. Checks on the live menu sit inside the run's callback,
// those on release after it.
std::vector<std::string> journal(const char* nom)
{
    std::vector<std::string> l;
    std::ifstream f(std::string(nom) + ".journal");
    for (std::string x; std::getline(f, x);) l.push_back(x);
    return l;
}

std::string dossier_addins()
{
    // The folder is found from the running executable, whereas the journals are relative to the
    // current directory. canonical resolves the /proc link, so parent_path gives the program's
    // real folder.
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "addins").string();
}

bool charge(const char* fichier)
{
    std::string chemin = dossier_addins() + "/" + fichier;
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so asking loads nothing.
    // The handle counts as a reference: without the dlclose the library would stay loaded past the
    // desktop's close.
    void* h = dlopen(chemin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

void etat_menus()
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
}

struct essai {
    const char* refuser;            /* QOR_ADDIN_REFUSER, or null */
    std::vector<std::string> items; /* Tools > Add-Ins */
    int messages;                   /* "Bad version" lines */
};

TEST(Addins, AddInsLoadInFolderOrderRunWhenChosenAndAreReleasedAtClose)
{
    const essai cas[] = {
        {nullptr, {"Test Add-In A", "Test Add-In B"}, 0},
        {"essai_b", {"Test Add-In A"}, 1},
        {"essai_a essai_b", {}, 2},
    };
    for (const essai& c : cas) {
        SCOPED_TRACE(c.refuser ? c.refuser : "none refuses");
        std::filesystem::remove("essai_a.journal");
        std::filesystem::remove("essai_b.journal");
        if (c.refuser) setenv("QOR_ADDIN_REFUSER", c.refuser, 1);
        testing::internal::CaptureStderr();
        qor_run r = qor_lancer({}, [&] {
            sans_modele();
            menu_h m = appli()->menu_bureau;
            etat_menus();
            EXPECT_EQ(addins_nb(), c.items.size());
            std::vector<std::string> items;
            menu_h sous = 0;
            // If there is no such submenu, items stays empty, which is what the row where both
            // libraries refuse expects.
            if (menu_get_menu(m, 0x3400, &sous))
                for (int i = 0; i < menu_get_nb_item(sous); ++i) {
                    char t[128] = {};
                    menu_get_texte(sous, menu_get_id(sous, i), t, sizeof t);
                    items.emplace_back(t);
                }
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(menu_est_actif(m, 1545), c.items.empty() ? 0 : 1);
            if (c.items.size() == 2) {
                // Item ids count up from the submenu's own, 0x3400 or 13312, so the first add-in
                // gets 13313 and the second 13314.
                EXPECT_EQ(menu_get_id(sous, 0), 13313);
                EXPECT_EQ(menu_get_id(sous, 1), 13314);
                EXPECT_EQ(simul_menu(appli()->bureau, 13314), 1);
                EXPECT_EQ(journal("essai_b"), (std::vector<std::string>{"alloc 2", "main desktop"}));
                EXPECT_TRUE(charge("qora_essai_a.so"));
            }
            etat_menus();
            EXPECT_EQ(addins_nb(), c.items.size()) << "the folder is read once";
        });
        std::string erreurs = testing::internal::GetCapturedStderr();
        // The environment belongs to the whole process, so a value left set would make libraries
        // refuse in later runs.
        unsetenv("QOR_ADDIN_REFUSER");
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.blocs_restants, 0u);
        int messages = 0;
        for (size_t p = erreurs.find("Bad version of \"qora_essai_"); p != std::string::npos;
             p = erreurs.find("Bad version of \"qora_essai_", p + 1))
            ++messages;
        EXPECT_EQ(messages, c.messages) << erreurs;
        if (c.messages == 1) { EXPECT_NE(erreurs.find("Bad version of \"qora_essai_b.so\"."), std::string::npos) << erreurs; }
        EXPECT_FALSE(charge("qora_essai_a.so")) << "unloaded when the desktop closed";
        EXPECT_FALSE(charge("qora_essai_b.so"));
        if (c.items.size() == 2) {
            // This add-in was loaded but not chosen, so no "main" line stands between its two.
            EXPECT_EQ(journal("essai_a"), (std::vector<std::string>{"alloc 2", "dealloc"}));
        }
        if (c.messages) { EXPECT_EQ(journal("essai_b"), std::vector<std::string>{"alloc refused"}); }
    }
}

}  // namespace
