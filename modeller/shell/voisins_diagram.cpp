/*
** modeller/shell/voisins_diagram.cpp  --  stand-ins of the diagram windows subsystem
**
** The vector of diagram window records is the shell's (row 1 of the module
** table); the records, their windows and titles live in modeller/diagram/;
** the palettes and the drawing handlers still stand here.
** The two creators of a new project's occurrences are the diagram side's
** (modeller/diagram/palettes/projet_nouveau.cpp).
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <pwd.h>
#include <unistd.h>

void schema_descripteur_init(appli_descripteur*) {}
void menu_groupes_indexer(appli_descripteur*) {}
int dessin_graphique_dispatch(const ii*, intptr_t*) { return 0; }
void repres_precharger(bd_base* base, const ii* representation) { bd_preload(base, representation, 1); }
