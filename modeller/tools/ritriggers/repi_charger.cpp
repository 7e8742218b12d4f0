/*
** modeller/tools/ritriggers/repi_charger.cpp  --  the loader of the outside value-interface library
**
** The template runs of the program (triggers, generation from templates,
** coded names, the target driver, the command line) read the repository
** through a value interface that an outside library fills.  It is bound on
** first use and stays bound for the process: its entry is called for each
** record, and the caller releases the record with repi_exit.
**
** Interface (voisins_commandes.h, cible_hote.h):  repi_charger
** Calls:      platform/base (library loading), modeller/shell (messages)
*/
#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/fic_lib.h"
#include "repository/api/repi.h"

namespace {

using repi_init2_fn = int32_t (*)(contexte_module* ctx, repi* r, void* const* attributs, const void* programme,
                                  void* user, int32_t version);
repi_init2_fn g_repi_entree = nullptr;

/* "The DBMS interface %0 is not installed", the host's list. */
constexpr uint32_t LISTE_GREFFONS = 21670, GREFFON_ABSENT = 28;

}  // namespace

int repi_charger(repi* r, void* user)
{
    contexte_module* ctx = qor_ctx();
    if (!g_repi_entree) {
        const char* noms[] = {"zoq_repi_init2"};
        void* entree = nullptr;
        erreur_cadre cadre(ctx);
        try {
            fic_load_library(ctx, "qor_repi.dll", noms, &entree, 1);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
            message_montrer(message_texte(LISTE_GREFFONS, GREFFON_ABSENT, "qor_repi.so"));
            return 0;
        }
        g_repi_entree = reinterpret_cast<repi_init2_fn>(entree);
    }
    return g_repi_entree(ctx, r, meta_attributs.data(), nullptr, user, 2) ? 1 : 0;
}
