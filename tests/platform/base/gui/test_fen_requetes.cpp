/*
** Questions to windows (object paths, help contexts) and the positions of
** menu items: a window that does not know a question answers 0; a submenu
** taken off a bar survives and goes back where it was.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/menu_position.h"
#include "platform/base/str_dyn.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Puts questions to windows and moves menu items about in a headless GUI. Two window procedures
// serve the first test: one answers through the event's w words and returns 1, the other returns 0
// to everything, and the same calls go to a window of each kind. The second test builds a bar with
// submenus, takes one off and puts it back by its saved position. Each test pairs gui_init with
// gui_fin, while the context is created on the first call and shared by both.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// w[0] names the question and the other words carry its arguments. For an object path, w[2] is a
// text address that may be 0, read here as an empty text, and w[3] is the string to append to.
int repondant(fenetre, fen_evt* e)
{
    if (e->w[0] == EV_CHEMIN_OBJET) {
        std::string t = "{" + std::to_string(e->w[1]) + "," + (e->w[2] ? reinterpret_cast<const char*>(e->w[2]) : "") + "}";
        str_dyn_cat(ctx(), str_dyn(e->w[3]), t.c_str());
        return 1;
    }
    if (e->w[0] == EV_AIDE_CONTEXTE && e->w[1] == 26) {
        // The answer travels in w[3], while the return value only says that there is one: 8285
        // comes back as 0x20000 + 8285.
        e->w[3] = 0x20000 + e->w[2];
        return 1;
    }
    return 0;
}

int muet(fenetre, fen_evt*) { return 0; }

TEST(FenRequetes, AWindowAnswersWhatItKnowsAndOthersAnswerNothing)
{
    gui_init(ctx(), "headless");
    fenetre bureau = 0, a = 0, b = 0;
    fen_creer_desktop(ctx(), &bureau, &muet, "qor");
    fen_creer(ctx(), &a, bureau, &repondant, 0, nullptr);
    fen_creer(ctx(), &b, bureau, &muet, 0, nullptr);
    str_dyn s = str_dyn_init(ctx(), nullptr);
    EXPECT_EQ(fen_chemin_objet(a, 1, "[0]/x", s), 1);
    EXPECT_STREQ(str_dyn_get_texte(ctx(), s), "{1,[0]/x}");
    // The string still holds the first window's answer, so anything written for the silent window
    // would show in the next check.
    EXPECT_EQ(fen_chemin_objet(b, 0, nullptr, s), 0);
    EXPECT_STREQ(str_dyn_get_texte(ctx(), s), "{1,[0]/x}") << "a window that does not answer leaves the output";
    str_dyn_free(ctx(), s);
    EXPECT_EQ(fen_aide_contexte(a, 26, 8285), 0x20000 + 8285);
    // The window knows help kind 26 only, so 27 reaches its final return 0 and looks the same as a
    // window that knows nothing.
    EXPECT_EQ(fen_aide_contexte(a, 27, 8285), 0);
    EXPECT_EQ(fen_aide_contexte(b, 26, 8285), 0);
    fen_detruire_desktop(bureau);
    gui_fin();
}

TEST(MenuPosition, ASubmenuTakenOffTheBarSurvivesAndGoesBackInItsPlace)
{
    gui_init(ctx(), "headless");
    menu_h barre = 0, fichier = 0, schema = 0, outils = 0;
    menu_creer_avec_texte(ctx(), &barre, "barre", 0);
    menu_creer_avec_texte(ctx(), &fichier, "File", 0);
    menu_creer_avec_texte(ctx(), &schema, "Schema", 0);
    menu_creer_avec_texte(ctx(), &outils, "Tools", 0);
    menu_ajouter(fichier, -1, 517, MENU_ITEM, 0, "New");
    menu_ajouter(fichier, -1, 0, MENU_SEPARATEUR, 0, "");
    menu_ajouter(fichier, -1, 533, MENU_ITEM, 0, "Exit");
    menu_ajouter(schema, -1, 1281, MENU_ITEM, 0, "Tables");
    menu_ajouter(barre, -1, 0x200, MENU_ITEM, 0, "File", fichier);
    menu_ajouter(barre, -1, 0x500, MENU_ITEM, 0, "Schema", schema);
    menu_ajouter(barre, -1, 0x600, MENU_ITEM, 0, "Tools", outils);

    EXPECT_EQ(menu_get_no_item(barre, 0x600), 2);
    // In File, New is 0, the separator 1 and Exit 2. The search starts at the bar but the position
    // is the one inside the submenu.
    EXPECT_EQ(menu_get_no_item(barre, 533), 2) << "a submenu's item counts in its own menu, separators too";
    try {
        menu_get_no_item(barre, 999);
        ADD_FAILURE() << "a missing item must raise";
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, ERR_PRECONDITION);
    }
    EXPECT_EQ(menu_detacher(barre, 517), 0u) << "an item without a submenu stays";
    EXPECT_EQ(menu_valid_id(barre, 517), 1);

    // Taken while the item is still on the bar. It is 1 here, and it has to be passed to
    // menu_ajouter below because -1 would append after Tools.
    int position = menu_get_no_item(barre, 0x500);
    EXPECT_EQ(menu_detacher(barre, 0x500), schema);
    EXPECT_EQ(menu_valid_id(barre, 1281), 0);
    EXPECT_EQ(menu_get_nb_item(schema), 1) << "the detached submenu lives on";
    menu_ajouter(barre, position, 0x500, MENU_ITEM, 0, "Schema", schema);
    EXPECT_EQ(menu_get_id(barre, 1), 0x500);
    EXPECT_EQ(menu_valid_id(barre, 1281), 1);
    menu_detruire(barre);
    gui_fin();
}

}  // namespace
