/*
** modeller/shell/depot_modele_ouvrir.cpp  --  the open step of Open From Repository
**
** Interface (modele_nouveau.h):  depot_modele_ouvrir
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

// Returns 1 once the model is open and 0 when there is no database or the access dialog declines;
// an error caught below returns what erreur_vers_depot answers.
int depot_modele_ouvrir(const ii* schema, int par_fichier, hmem options)
{
    contexte_module* ctx = qor_ctx();
    bd_curseur_attente_debut(ctx);
    // Ends the wait cursor on every way out, early returns included.
    a_la_sortie fin([&] { bd_curseur_attente_fin(ctx); });
    if (par_fichier) return modele_ouvrir_dlg() ? 1 : 0;
    bd_base* base = data_base_courante(ctx);
    if (!base || !schema_acces_dlg(base, schema, options)) return 0;
    erreur_cadre cadre(ctx);
    try {
        bd_log_debut_nommer(base, nullptr);
        ii diagramme{};
        if (bdut_join(base, schema, shell::attr("repres_velq", "les_diagramme"), &diagramme)) {
            const meta_comp* c = ii_to_pmcomp(base, diagramme.objet);
            if (c && c->pmdispatch && c->pmdispatch->proc) {
                // Message 14 goes to the procedure of the diagram's own concept; a schema without
                // a diagram skips this and still succeeds.
                intptr_t message[2] = {14, 0};
                reinterpret_cast<int (*)(const ii*, intptr_t*)>(c->pmdispatch->proc)(&diagramme, message);
            }
        }
        // The database is made current again on both paths, before the log is closed or the error
        // handled.
        data_base_switch(base);
        bd_log_fin2(base, 0);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        data_base_switch(base);
        return erreur_vers_depot(cadre, e, false);
    }
    return 1;
}
