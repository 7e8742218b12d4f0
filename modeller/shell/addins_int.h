/*
** modeller/shell/addins_int.h  --  private to the loaders of run-time libraries
*/
#pragma once

#include <cstdint>
#include <string>

enum : uint32_t {
    LISTE_ADDINS_DOSSIER_SHELL = 1840,  /* 0: the add-ins folder, under the program's */
    LISTE_FICHIERS_LIB_SHELL = 1803,    /* the library file kind: 2 its extension */
    LISTE_GREFFONS_SHELL = 21670,       /* 29: "Bad version of \"%0\"." */
};

/* The services add-ins reach the program through (ADDIN_NB_SERVICES words). */
void* const* addin_services();
/* "Bad version of ..." naming a library's file. */
void greffon_refus_montrer(const std::string& fichier);
/* The absolute path of a library of the program's folder, "" when it is not there. */
std::string greffon_chemin(const char* nom);
