/*
** modeller/shell/erreurs.h  --  what the program does with a caught error code
**
** A guarded block is a try whose body holds an erreur_cadre (platform/base/
** erreur.h); the owner's policy runs in the catch, after the frame is popped.
** The policies the program's owners apply are named here, so that each owner
** says which one it applies instead of spelling it out:
**   - drop and go on (erreur_ignorer)
**   - show and go on (erreur_montrer_et_continuer)
**   - hand to the repository, else raise again (erreur_vers_depot)
**   - roll back, then raise again (a bd_log_garde in the scope does it)
** Code 2818 (cancelled) is never shown.
**
** The repository's error and warning log is filtered, ordered and written by
** the callbacks below when an operation touches several schemas: errors of
** the schema it started from hide those of the schemas it propagated to.
**
** Interface:  process_db_error, erreur_ignorer, erreur_montrer_et_continuer, erreur_vers_depot, transaction_depot,
**             validation_erreurs_traiter, erreurs_par_schema, schema_reference, erreur_classer,
**             erreurs_comparer, erreurs_preparer, erreurs_montrer,
**             erreurs_trier, erreurs_ecrire
*/
#pragma once

#include "platform/base/erreur.h"
#include "repository/api/bd.h"

/* Hands a caught code to the shared-repository layer, which shows it when it
** knows it and, handled or not, rolls the current database back with a
** refresh.  Nonzero when handled.  `gestion` is the handler record (0: the
** built-in handlers). */
int process_db_error(int32_t code, void* gestion);

/* 1 (the default): the messages a transaction's end leaves pending in a
** database are shown as they come.  An operation that repairs and reports
** them itself (the schema detach, attach and copies) clears it while it
** runs, so that nothing pops up halfway through its work. */
extern uint32_t validation_erreurs_traiter;

/* Drop and go on: `f` runs in a frame of its own, and an error it raises
** is dropped, the frame's saved word put back: for a step whose failure (a
** menu item missing) must not stop the steps after it. */
template <class F>
void erreur_ignorer(contexte_module* ctx, F f)
{
    erreur_cadre cadre(ctx);
    try {
        f();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor&) {
        cadre.remettre();
    }
}

/* Show and go on: the program-error display reports the code (never 2818)
** and the frame's saved word is put back. */
void erreur_montrer_et_continuer(const erreur_cadre& cadre, const erreur_qor& e);

/* Hand to the repository, else raise again: 2818 is dropped when
** `annulable`; a code the repository handled puts the saved word back and
** answers 0 (the operation's failure result); any other is raised again. */
int erreur_vers_depot(const erreur_cadre& cadre, const erreur_qor& e, bool annulable = true);

/* A transaction named `nom` (null: no name) in `base` under the repository
** error policy, as File > New ends its steps: rolled back when `f` raises;
** false when the repository handled the code, any other raised again. */
template <class F>
bool transaction_depot(bd_base* base, const char* nom, F f)
{
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    erreur_cadre cadre(ctx);
    try {
        bd_log_debut_nommer(base, nom);
        f();
        bd_log_fin2(base, 0);
        on_error_pop(ctx, &cadre);
        return true;
    } catch (const erreur_qor& e) {
        data_base_switch(base);
        erreur_vers_depot(cadre, e, false);
        return false;
    }
}

/* ---- the error log over several schemas ---------------------------------- */

/* Set by the operations that touch several schemas (clean-up, integration,
** propagation ...) for as long as they run. */
extern uint32_t erreurs_par_schema;
extern ii schema_reference;

/* 0: no representation concerned; 1: the schema the operation started from;
** 2: another schema; 3: no operation over several schemas.  The role (the
** schema of the entry's representation) goes to `role`. */
int erreur_classer(bd_base* base, const bd_erreur* entree, ii* role);
/* The log's order: class first; then, for two entries of other schemas,
** the schemas' order; then the repository's own order. */
int erreurs_comparer(bd_base* base, const bd_erreur* a, const bd_erreur* b);

/* The object-screen engine's hooks 1 and 2: before the log is shown, and
** each entry shown. */
void erreurs_preparer();
void erreurs_montrer();
/* The repository's error-display hooks 1 and 2. */
void erreurs_trier(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
void erreurs_ecrire(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
