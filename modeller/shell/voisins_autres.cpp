/*
** modeller/shell/voisins_autres.cpp  --  stand-ins of the other subsystems, and of the libraries' parts to come
**
** Relational concepts, integration, transformation tools, the dictionary
** link and the work modes start nothing yet; the shared-repository layer
** knows no connection, so it handles what a database in memory can raise.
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


int bdvq_process_db_error(contexte_module* ctx, int32_t code, void*)
{
    int gere = 0;
    switch (code) {
    case BD_ERR_VALIDATION:
    case BD_ERR_VERROUILLE:
    case 283:
    case BD_ERR_LECTURE_SEULE:
    case 286:
    case 287:
    case 289:
        erreur_afficher(code);
        gere = 1;
        break;
    default:
        break;
    }
    if (bd_base* base = data_base_courante(ctx)) bd_log_rollback_refresh(base);
    return gere;
}

void bdvq_connexion_active_liberer(contexte_module*) {}
void es_handle_edit_menu(contexte_module*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace voisin
