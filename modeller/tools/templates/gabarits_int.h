/*
** modeller/tools/templates/gabarits_int.h  --  private to the generation from templates
*/
#pragma once

#include "modeller/tools/templates/gabarits.h"

#include <cstdint>

namespace gab {

/* String list 1834: the generation's texts; the batch messages name the file. */
enum : uint32_t {
    LISTE_TEXTES = 1834,
    T_CHOIX_GABARIT = 0, T_SORTIE = 1, T_SANS_EXTERN = 2, T_FINI = 3, T_NOM_DEFAUT = 4, T_PROGRES = 5,
    T_LOT_ILLISIBLE = 6, T_LOT_SORTIE = 7, T_LOT_SANS_EXTERN = 8, T_LOT_CHOIX = 9, T_LOT_ERREURS = 10,
    T_HTML = 11, T_COL_CONDITIONS = 12, T_COL_VRAI = 13,
};
/* File kinds: templates, text output, HTML output, libraries; the library chooser's title. */
enum : uint32_t { LISTE_FIC_GABARIT = 1801, LISTE_FIC_TEXTE = 3025, LISTE_FIC_HTML = 3028, LISTE_FIC_LIB = 1803,
                  LISTE_TITRE_LIB = 1802 };
enum : int32_t { DLG_GABARIT = 1830, DLG_LIB = 1831, DLG_HTML = 1832, MENU_SELECTION = 1830, PREF_LIB = 10249 };

}  // namespace gab
