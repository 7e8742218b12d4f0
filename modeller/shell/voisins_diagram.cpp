/*
** modeller/shell/voisins_diagram.cpp  --  stand-ins of the diagram windows subsystem
**
** The vector of diagram window records is the shell's (row 1 of the module
** table); the records, their windows, titles, palettes, drawing handlers,
** window class words and menu-group index live in modeller/diagram/.
** The two creators of a new project's occurrences are the diagram side's
** (modeller/diagram/palettes/projet_nouveau.cpp).  Preloading a
** representation's content still stands here.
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

void repres_precharger(bd_base* base, const ii* representation) { bd_preload(base, representation, 1); }
