/*
** modeller/shell/desktop_int.h  --  private to the desktop's files
*/
#pragma once

#include "platform/base/gui/gui_types.h"

#include <cstdint>

struct appli_descripteur;

/* Set at each desktop event when a shared repository is the one in use. */
extern bool mode_depot;

int desktop_event(fenetre f, fen_evt* e, appli_descripteur* d);
void desktop_menu_maj(fenetre f, fen_evt* e, appli_descripteur* d);
/* Events 39 (open) and 40 (print): the number of files opened. */
int fichiers_parametres_traiter(int numero, void* parametres, appli_descripteur* d);
/* Event 41: the template generation of the command line. */
void repi_params_ouvrir(void* parametres);

/* The toolbar's pictures (one strip) and the tooltips' string list. */
constexpr int32_t BITMAP_BARRE = 1700;
constexpr uint32_t LISTE_INFOBULLES_BARRE = 9111;
