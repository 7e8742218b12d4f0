/*
** modeller/commands/dispatch_outils.cpp  --  dispatchers of the tool menus: Tools, Foreign Keys, Generate, Target System Plug-In, Synon, Repository, Copy to Repository, Reports
**
** Interface (commandes_int.h):  dispatch_outils, dispatch_cles, dispatch_generer,
**     dispatch_cible, dispatch_synon, dispatch_depot, dispatch_copie_depot, dispatch_rapports
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/modelfile/nettoyage.h"
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/reports/rapport_fenetre.h"
#include "modeller/screens/cibles/cibles.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "modeller/tools/deduction/deduction.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"
#include "modeller/tools/directions/regles_direction.h"
#include "modeller/tools/index/index_generer.h"
#include "modeller/tools/integrity/integrite.h"
#include "modeller/tools/names/items_communs.h"
#include "modeller/tools/names/noms_codes.h"
#include "modeller/tools/templates/gabarits.h"
#include "modeller/tools/views/vues.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "repository/api/repi.h"

namespace {

/* Tools > Integrate: into the super-schema, or, without one, into a schema
** the user picks in the dialog; the database current before stays current. */
void integrer(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    bd_base* avant = data_base_courante(ctx);
    // The guard reads `avant` by reference when the scope ends, so the database is saved before
    // any call that may switch it. It does nothing when no database was current at the start, or
    // when the same one is still current, which spares a needless switch.
    a_la_sortie remettre([&] {
        if (avant && data_base_courante(ctx) != avant) data_base_switch(avant);
    });
    bd_base* base_super = nullptr;
    ii schema_super{};
    // The two outputs are read only when the search succeeds. Otherwise null goes in for both the
    // base and the schema, and that pair is what sends the command to its dialog.
    if (schema_super_trouver(&base_super, &schema_super, f->base, &f->repres))
        integ_commande(f->base, &f->repres, base_super, &schema_super);
    else
        integ_commande(f->base, &f->repres, nullptr, nullptr);
}

/* Tools > Use HVK Dictionary: while the dictionary command runs, the
** logical-domain link counts as a table's tool. */
void dictionnaire_utiliser()
{
    // The descriptor is looked up in the meta-model's shared description, hence the cast: the
    // change below is seen by all code reading this attribute until it is put back. The lookup may
    // find nothing, so each use of `lien` is guarded.
    auto* lien = const_cast<meta_attr*>(cmd::attr_si("domaine", "le_domaine_logiq"));
    const meta_comp* table = cmd::comp("table");
    // Only the pointer is kept, not a copy of the text; the guard below puts that same pointer
    // back.
    const char* avant = lien ? lien->outil : nullptr;
    if (lien) lien->outil = table->outil;
    a_la_sortie remettre([&] {
        if (lien) lien->outil = avant;
    });
    // The parent window comes from the context rather than from a schema window, so the command
    // needs no `f`.
    dico_utiliser_cmd(fen_get_top(qor_ctx(), FEN_DOCUMENT));
}

}  // namespace

// Returns 1 once a command has been started, whatever its outcome, and 0 when the id is not
// handled here or needs a schema window and `f` is null. The dictionary command is tested ahead of
// the null check because it runs without one: 1555 with a null `f` gives 1, 1554 gives 0.
int dispatch_outils(fen_repres* f, int32_t id)
{
    if (id == 1555) {
        dictionnaire_utiliser();
        return 1;
    }
    if (!f) return 0;
    switch (id) {
    case 1554: udf_migrer(f->base, &f->projet, &f->repres); return 1;
    case 1537: integrite_verifier_fen(f); return 1;
    case 1538: nettoyage_dlg(f->fenetre, f->base, &f->repres, &f->projet); return 1;
    case 1541: deduire_connecteurs(f); return 1;
    case 1543: cible_installer_dlg(f); return 1;
    case 1548: schema_ajouter(f->base, &f->repres, 0); return 1;
    // The last argument selects the operation: 1 here, 0 for the next id. The Repository and Copy
    // to Repository dispatchers call the same function with 2, 3 and 4, so these numbers must stay
    // in step with it.
    case 1549: schema_operation(f, nullptr, 1); return 1;
    case 1550: schema_operation(f, nullptr, 0); return 1;
    case 1551: integrer(f); return 1;
    case 1553: propager_items_communs(f); return 1;
    case 1557: propagation_options_dlg(f->fenetre, f->base, &f->repres); return 1;
    case 1558: superviseur_dlg(f); return 1;
    default: return 0;      /* 1539, 1540, 1544, 1545, 1546, 1559 and the rest */
    }
}

int dispatch_cles(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 3329: fk_generer(f); return 1;
    case 3330: fk_supprimer_dlg(f); return 1;
    case 3331: fk_maj_descripteurs(f); return 1;
    default: return 0;
    }
}

int dispatch_generer(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 6913: noms_codes_generer_fen(f); return 1;
    case 6915: index_generer(f); return 1;
    case 6916: regles_generer_dlg(f); return 1;
    case 6917: ri_triggers_generer(f->base, &f->repres); return 1;
    case 6918: actions_generer(f); return 1;
    case 6919: vues_generer(f->base, &f->repres); return 1;
    case 6921: items_communs_generer_fen(f); return 1;
    // `repi_charger` is handed over as a callback, not called here. Its first successful call
    // binds the value-interface library and later calls reuse that entry; it returns 0 when
    // loading fails.
    case 6923: html_generer_dlg(f->base, &repi_charger, &f->repres); return 1;
    case 6924: gabarit_commande(f->base, &f->repres); return 1;
    default: return 0;
    }
}

int dispatch_cible(fen_repres* f, int32_t id)
{
    // Two switches, split by the null test: these two ids run without a schema window, and 12803
    // passes `f` on even when null. With a null `f`, 12808 returns 1 but 12801 returns 0.
    switch (id) {
    case 12803: cible_reverse_assistant(f); return 1;
    case 12808: cible_extraction_dlg(); return 1;
    default: break;
    }
    if (!f) return 0;
    switch (id) {
    case 12801: cible_synchro_assistant(f); return 1;
    case 12802: cible_generer_assistant(f); return 1;
    case 12805: cible_valider(f); return 1;
    case 12807: cible_connexion_dlg(f, 1); return 1;
    default: return 0;
    }
}

int dispatch_synon(fen_repres* f, int32_t id)
{
    // Import comes before the null test, so `sdf_import_dlg` can receive a null `f`.
    if (id == 3074) {
        sdf_import_dlg(f);
        return 1;
    }
    if (!f) return 0;
    switch (id) {
    case 3073: specs_valider(f); return 1;
    case 3075: sdf_export_dlg(f); return 1;
    case 3077: relations_rapport(f); return 1;
    case 3078: domaines_generer(f); return 1;
    case 3080: synon_env_installer(f); return 1;
    default: return 0;
    }
}

int dispatch_depot(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 3848: schema_operation(f, nullptr, 2); return 1;
    case 3851: schema_precharger_dlg(f); return 1;
    default: return 0;
    }
}

int dispatch_copie_depot(fen_repres* f, int32_t id)
{
    switch (id) {
    // This operation takes the application descriptor in place of a window, so the null test sits
    // inside the other case instead of at the top.
    case 6145: schema_operation(nullptr, appli(), 4); return 1;
    case 6146:
        if (!f) return 0;
        schema_operation(f, nullptr, 3);
        return 1;
    default: return 0;
    }
}

int dispatch_rapports(fen_repres* f, int32_t id)
{
    switch (id) {
    case 13569: rapport_commande(nullptr, appli()); return 1;
    case 13570:
    case 13571:
        // Both ids share one dialog and differ only in the number passed: 13570 gives 21710, 13571
        // gives 21711. A new id added to this pair would fall into the second value.
        docs_conception_dlg(f, id == 13570 ? 21710 : 21711);
        return 1;
    default: return 0;
    }
}
