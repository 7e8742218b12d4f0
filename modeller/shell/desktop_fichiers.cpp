/*
** modeller/shell/desktop_fichiers.cpp  --  the files named on the command line: open, print, generate
**
**   qor MODEL...                 open the models (event 39)
**   qor -p MODEL...              print their diagrams, no message loop (event 40)
**   qor MODEL TEMPLATE OUTPUT    run the template over the model, no windows (event 41)
**
** A run from the command line ends with a nonzero status when a file did
** not open or the generation failed, each failure said once.  Opening and
** printing without windows go through the model files' opening for runs
** without windows.  Printing is one job: every diagram of every file goes
** into its one document, and a job that ends early prints no further file.
**
** Interface (desktop_int.h):  fichiers_parametres_traiter, repi_params_ouvrir
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/desktop_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"

#include <string>

namespace {

/* The next name of a parameter list, as a file reference held until the scope ends. */
struct nom_parametre {
    hmem ref = 0;
    ~nom_parametre() { mm_decr_refc(qor_ctx(), ref); }
    bool lire(void* liste) { return fic_param_suivant(qor_ctx(), liste, &ref) != 0; }
    const char* texte() const { return fic_nom(qor_ctx(), ref); }
};

/* false when the job ended early (cancelled, or its document failed). */
bool imprimer_modele(impression_job* job, bd_base* base, const ii& schema)
{
    for (const ii& d : diagrammes_collecter(base, &schema))
        if (!diagramme_imprimer(job, base, &d)) return false;
    return true;
}

}  // namespace

int fichiers_parametres_traiter(int numero, void* parametres, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    int ouverts = 0;
    erreur_cadre cadre(ctx);
    try {
        bool imprimer = numero == EV_IMPRIMER_FICHIERS;
        impression_job* job = imprimer ? impression_debut(nullptr, 0) : nullptr;
        if (imprimer && !job) {
            on_error_pop(ctx, &cadre);
            return 0;
        }
        a_la_sortie fin([&] { impression_fin(job); });
        for (;;) {
            nom_parametre nom;
            if (!nom.lire(parametres)) break;
            if (!imprimer) {
                if (!modele_ouvrir(nom.texte(), d->classe.appli_fichiers, 0)) {
                    qor_echec_noter();
                    continue;
                }
                ++ouverts;
                fichiers_recents_ajouter(nom.texte());
                qor_modele_ouvert_noter(nom.texte());
                continue;
            }
            ii schema{};
            bd_base* base = modele_ouvrir_lot(nom.texte(), d->classe.appli_fichiers, &schema);
            if (!base) {
                qor_echec_noter();
                continue;
            }
            ++ouverts;
            a_la_sortie fermer([&] { modele_fermer_lot(base); });
            /* A job that ended has no document left to print the next files into. */
            if (!ii_est_nul(&schema) && !imprimer_modele(job, base, schema)) break;
        }
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        qor_echec_noter();
        erreur_montrer_et_continuer(cadre, e);
    }
    return ouverts;
}

namespace {

void generer(void* parametres)
{
    contexte_module* ctx = qor_ctx();
    appli_descripteur* d = appli();
    nom_parametre modele, gabarit, sortie;
    if (!modele.lire(parametres)) return;
    ii schema{};
    bd_base* base = modele_ouvrir_lot(modele.texte(), d->classe.appli_fichiers, &schema);
    if (!base) {
        qor_echec_noter();
        return;
    }
    a_la_sortie fermer([&] { modele_fermer_lot(base); });
    if (!gabarit.lire(parametres) || !sortie.lire(parametres)) return;
    repi r{};
    if (!repi_charger(&r, nullptr)) {
        qor_echec_noter();
        return;
    }
    a_la_sortie liberer([&] { repi_exit(ctx, &r); });
    gabarit_generer(base, &schema, &r, gabarit.ref, sortie.ref, 1, 0);
}

}  // namespace

void repi_params_ouvrir(void* parametres)
{
    contexte_module* ctx = qor_ctx();
    erreur_cadre cadre(ctx);
    try {
        generer(parametres);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        /* Said once: a failure the generation reported ends as cancelled, never shown again. */
        qor_echec_noter();
        erreur_montrer_et_continuer(cadre, e);
    }
}
