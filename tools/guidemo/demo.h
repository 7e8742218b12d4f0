/*
** tools/guidemo/demo.h  --  the GUI demo: a desktop, a drawing window, a menu and a dialog
**
** Shared by the demo program and the Qt backend's tests, so that what the
** tests grab is what a person sees when running the demo.
*/
#pragma once

#include "platform/base/gui/fen.h"

#include <string>

/* One inch in drawing units. */
constexpr int32_t DEMO_POUCE = 2540;

struct demo {
    contexte_module* ctx = nullptr;
    fenetre bureau = 0;
    fenetre vue = 0;
    int reduction = 1;
};

/* Opens the desktop (menu from resource 1000) and the drawing window. */
void demo_ouvrir(contexte_module* ctx, demo& d);
/* Shows the drawing at 1:n. */
void demo_zoom(demo& d, int n);
/* The values the dialog edits. */
struct demo_table {
    std::string nom = "Customer";
    int logique = 0;
    int32_t modele = 0;   /* row of the list of models */
};
/* Dialog 100; 0 after OK (the values changed), ERR_ANNULE after Cancel. */
int32_t demo_dialogue(demo& d, demo_table& t);
/* Prints `pages` pages of the drawing into a PDF file. */
void demo_imprimer(demo& d, const char* pdf, int pages);
