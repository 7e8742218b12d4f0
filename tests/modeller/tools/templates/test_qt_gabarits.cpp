/*
** The dialogs of the generation from templates on the Qt backend, grabbed
** offscreen: the templates and conditions dialog, the library of user
** functions and the HTML template choice, each with its texts and buttons (OK and Generate start disabled, drawn grey).
*/
#include "../qt_dialogue.h"

#include "modeller/tools/templates/gabarits.h"

#include <cstring>

TEST(QtGabarits, TheTemplatesDialogDrawsItsListsSelectionAndVariables)
{
    essai_qt::dialogue_saisir("gabarits.png", {6, 7, 10, 11, 13, 15, 17, 19, 2}, [] {
        gabarit_generation g;
        gabarit_modele m{};
        std::strcpy(m.nom, "ddl");
        g.gabarits.push_back(m);
        gabarit_condition c{};
        std::strcpy(c.nom, "with_comments");
        g.conditions.push_back(c);
        EXPECT_EQ(gabarit_dlg(0, &g), 0);
    });
}

TEST(QtGabarits, TheLibraryDialogDrawsItsTextAndButtons)
{
    essai_qt::dialogue_saisir("bibliotheque.png", {3, 5, 2}, [] {
        gabarit_generation g;
        EXPECT_EQ(gabarit_lib_dlg(0, &g), 0);
    });
}

TEST(QtGabarits, TheHtmlDialogDrawsItsListAndButtons)
{
    essai_qt::dialogue_saisir("html.png", {4, 2}, [] {
        hmem choisi = 0;
        EXPECT_EQ(html_dlg(0, &choisi), 0);
    });
}
