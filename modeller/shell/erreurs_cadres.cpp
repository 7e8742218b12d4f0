/*
** modeller/shell/erreurs_cadres.cpp  --  the policies an owner applies to a caught code
**
** Interface (erreurs.h):  process_db_error, erreur_montrer_et_continuer, erreur_vers_depot,
**                         validation_erreurs_traiter
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

uint32_t validation_erreurs_traiter = 1;

int process_db_error(int32_t code, void* gestion)
{
    // The cast is unchecked: `gestion` must point to a bdvq_err_handlers or be null.
    return bdvq_process_db_error(qor_ctx(), code, static_cast<const bdvq_err_handlers*>(gestion));
}

void erreur_montrer_et_continuer(const erreur_cadre& cadre, const erreur_qor& e)
{
    on_error_pop(cadre.ctx, const_cast<erreur_cadre*>(&cadre));
    erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
    cadre.remettre();
}

int erreur_vers_depot(const erreur_cadre& cadre, const erreur_qor& e, bool annulable)
{
    on_error_pop(cadre.ctx, const_cast<erreur_cadre*>(&cadre));
    // The test order matters: a cancel with `annulable` set short-circuits, so process_db_error
    // and its rollback are skipped. transaction_depot passes false, so there even a cancel reaches
    // the repository layer.
    if ((annulable && e.code == ERR_ANNULE) || process_db_error(e.code, nullptr)) {
        cadre.remettre();
        return 0;
    }
    // The saved word is not put back on this path; code, texts and place go on unchanged to the
    // next handler.
    raise_erreur_avec_msg(cadre.ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
}
