/*
** addins/pbuilder/d_int.h  --  what the PowerBuilder generators of the add-in share among themselves
**
** The frame, the menus and the global functions write their objects the
** same way: template lines put together as the format of a block, the
** block filled and handed to the code writer at once, every object opened
** with its path and comment and closed with an empty text.  The menus and
** the selection window also agree on which windows are offered and under
** which key.  Nothing outside the d_* files reads these; what other files
** need is declared in pb_int.h.
**
** Interface:  d_plage, d_lignes, d_objet_debut, d_ecrire, d_objet_fin,
**             d_progresser, d_texte_lignes, d_menu_fenetre, d_menu_fenetres
*/
#pragma once

#include "addins/pbuilder/pb_int.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

/* Template lines first to last; a single line when both are the same. */
struct d_plage {
    int32_t premiere;
    int32_t derniere;
    d_plage(int32_t n) : premiere(n), derniere(n) {}        /* NOLINT: a line number reads as a range */
    d_plage(int32_t a, int32_t b) : premiere(a), derniere(b) {}
};

/* The template lines of the ranges, one after the other (each with its LF). */
std::string d_lignes(std::initializer_list<d_plage> plages);

/* The code writer: an object's "Sub" and comment lines, its blocks, its end. */
void d_objet_debut(const std::string& chemin, const std::string& commentaire);
void d_ecrire(const std::string& texte);
void d_objet_fin();
/* One step of the run's progress display. */
void d_progresser();

/* The lines of a text of the model, cut at CR and LF; empty lines are
** left out (a pair of line ends counts as one break, so nothing is lost). */
std::vector<std::string> d_texte_lignes(const char* texte);

/* One window that the main menu and the selection window offer: a row of
** gen_action of a module taking part, in the order of the modules and then
** of the actions. */
struct d_menu_fenetre {
    int32_t module;                 /* row of gen_module */
    int32_t action;                 /* row of gen_action */
    std::string code;               /* the module's code as the menus use it */
    std::string cle;                /* code, "_" and the window's name, lower case */
};
std::vector<d_menu_fenetre> d_menu_fenetres();
/* The module's code as the menus name it: its prefix, or its position from 1 when it has none. */
std::string d_module_code(int32_t module);
