/*
** modeller/shell/modeleur_init.cpp  --  the modeller's initialisation, in its one order
**
** The order matters: the load hook is in place before the meta-model loads,
** the names are bound before the application's init uses them, the
** descriptor is complete before the concepts register their triggers, and
** the error hooks come last so that they chain to what the subsystems set.
** Each step is noted in the start-up journal.
**
** Interface (shell.h):  modeleur_init, meta_globaux_remplir, meta_attributs,
**                       meta_composantes, meta_ecrans, meta_operations, meta_tables
*/
#include "modeller/commands/commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"

// Brings one run up as a chain of named steps, each run through etape, which journals the name
// only once the step has returned. A step that throws is therefore the first one missing from the
// journal, and the exception goes up to modeleur_executer, which cleans up. On the way the loaded
// meta-model is published through modeleur_meta_poser and mirrored in five global vectors, while
// the hook procedures being replaced are kept in file-level pointers.
std::vector<void*> meta_attributs, meta_composantes, meta_ecrans, meta_operations, meta_tables;

namespace {

// Null until the first step of modeleur_init has run; meta_charger_precedent hands it out so that
// the load hook can reach the procedure it replaced.
meta_procedure g_charger_precedent = nullptr;
bd_trap_proc g_erreurs_trier_precedent = nullptr, g_erreurs_ecrire_precedent = nullptr;

void remplir(contexte_module* ctx, int classe, std::vector<void*>& v)
{
    uint32_t filtre = bd_tool_filter(ctx);
    // The count and the fill use the same filter and class, so the buffer fits what is written.
    // One extra slot is passed and dropped afterwards: 12 matches give 13 slots, then a vector of
    // 12. With no match the vector ends empty.
    v.assign(nb_meta_filtre(ctx, filtre, bd_meta_classe_de(ctx, classe)) + 1, nullptr);
    bd_meta_map(ctx, classe, filtre, v.data());
    v.pop_back();
}

template <class F>
void etape(const char* nom, F f)
{
    f();
    demarrage_noter(nom);
}

}  // namespace

// Each vector is refilled whole, so a later run's load replaces the pointers left from the
// meta-model before it.
void meta_globaux_remplir(contexte_module* ctx)
{
    remplir(ctx, MC_attr, meta_attributs);
    remplir(ctx, MC_comp, meta_composantes);
    remplir(ctx, MC_ecran, meta_ecrans);
    remplir(ctx, MC_operation, meta_operations);
    remplir(ctx, MC_table, meta_tables);
}

meta_procedure meta_charger_precedent() { return g_charger_precedent; }

void modeleur_init()
{
    contexte_module* ctx = qor_ctx();
    appli_descripteur* d = appli();
    etape("meta_trap_add", [&] {
        meta_trap_add(ctx, META_HOOK_CHARGER, reinterpret_cast<meta_procedure>(&meta_charger_trap),
                      &g_charger_precedent);
    });
    // remplir reads this filter back through bd_tool_filter, so it has to be set before the
    // meta_load step fills the vectors.
    etape("tool_filter", [&] { bd_tool_filter_set(ctx, 3); });
    etape("ecran_apres_charger", [] { ecran_apres_charger_poser(&ecran_apres_charger); });
    etape("meta_load", [&] {
        shell_procedures_enregistrer();
        // The pointer is posted before the vectors are filled: if the filling throws,
        // modeleur_nettoyer still finds the meta-model and unloads it.
        modeleur_meta_poser(meta_load(ctx, QOR_ID_METAMODELE, meta_callbacks, nullptr));
        meta_globaux_remplir(ctx);
    });
    etape("prefs_descripteur", [&] {
        ctx->user = const_cast<prefs_descripteur_t*>(&prefs_descripteur);
        options_pages(&d->nb_pages_options);
    });
    etape("marques_noms_charger", [] { marques_noms_charger(); });
    etape("trig_demarrage_installer", [] { trig_demarrage_installer(); });
    etape("schema_curseurs_init", [] { schema_curseurs_init(); });
    etape("appli_init", [&] { appli_init(d); });
    etape("trig_chunks_installer", [] { trig_chunks_installer(); });
    etape("sous_menus_attacher", [&] {
        sous_menus_attacher(d->menu_schema);
        sous_menus_attacher(d->menu_bureau);
    });
    etape("connecteur_constantes_init", [] { connecteur_constantes_init(); });
    etape("zones_requetes_init", [] { zones_requetes_init(); });
    etape("struct_constantes_init", [] { struct_constantes_init(); });
    etape("ecrans_modeleur_init", [] { ecrans_modeleur_init(); });
    etape("propagation_triggers_installer", [] { propagation_triggers_installer(); });
    etape("trig_derivation_init", [] { trig_derivation_init(); });
    etape("superviseur_init", [] { superviseur_init(); });
    etape("synon_trig_init", [] { synon_trig_init(); });
    etape("es_handle_edit_menu", [&] { es_handle_edit_menu(ctx, 769, 770, 772, 773, 774, 775); });
    etape("ecran_hooks_erreurs", [] {
        ecran_hook_set(1, &erreurs_preparer);
        ecran_hook_set(2, &erreurs_montrer);
    });
    etape("bdut_trap_add", [&] {
        bdut_trap_add(ctx, BD_HOOK_AFFICHER_DEBUT, bd_trap_fn(&erreurs_trier), &g_erreurs_trier_precedent);
        bdut_trap_add(ctx, BD_HOOK_AFFICHER_ENUM, bd_trap_fn(&erreurs_ecrire), &g_erreurs_ecrire_precedent);
    });
    etape("trig_newera_init", [] { trig_newera_init(); });
}
