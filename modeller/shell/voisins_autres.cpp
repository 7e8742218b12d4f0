/*
** modeller/shell/voisins_autres.cpp  --  stand-ins of the other subsystems, and of the libraries' parts to come
**
** Relational concepts, integration, transformation tools, the dictionary
** link and the work modes start nothing yet.
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/str.h"

#include <vector>

/* ---- integration and propagation ---- */


/* ---- transformation tools, dictionary link, work modes ---- */


/* ---- the repository library and the base library ---- */

namespace voisin {


void es_handle_edit_menu(contexte_module*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace voisin
