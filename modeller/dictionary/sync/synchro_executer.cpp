/*
** modeller/dictionary/sync/synchro_executer.cpp  --  one run: programs, selection, search, transfer, report
**
** A run shows a progress window with five named phases and leaves both
** databases and the program's switches (the stamps, the supervisor of
** derivation sources, the automatic propagation) as they were whatever
** happens; propagation is off for the run, as its transactions would
** otherwise carry a synchronised model's changes into the schemas derived
** from it.  A failure after a committed transfer undoes it, the model's
** current component set is refreshed for the run only, and the undo history
** of both sides is cleared (a synchronisation cannot be undone from the Edit
** menu).
**
** Interface (synchro_int.h):  dico_synchro_executer, synchro_erreur_afficher
** Calls:  the other files of the folder, modeller/dictionary/hvk (components), modeller/integration
**         (the supervisor, the automatic propagation), modeller/behaviour (the stamps), modeller/shell
**         (error display)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/dictionary/hvk/dico.h"
#include "modeller/integration/integration.h"
#include "modeller/integration/schemas/superviseur.h"
#include "modeller/shell/voisins.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"

namespace synchro {

namespace {

/* Entries of list 23108. */
enum : uint32_t { P_INIT = 0, P_SELECTION = 1, P_COMPARAISON = 2, P_TRANSFERT = 3, P_RAPPORT = 4, P_RECHERCHE = 5,
                  P_TITRE_EVAL = 6, P_TITRE_DICO = 7, P_TITRE_MODELE = 8 };

void phase(uint32_t p, uint32_t total)
{
    progress_cmd(ctx(), PROGRESS_TEXTE, liste(LISTE_PHASES, p).c_str());
    progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(total ? total : 1), 1);
}

/* The model's current component set, brought up to date for the comparison
** and taken back after it. */
bool ensemble_a_preparer(dico_synchro_rec* d)
{
    const synchro_ligne* l = ensemble_vq_get(d->options, SENS_VERS_DICO);
    return d->execution.sens == SENS_VERS_DICO && l && (l->volets[0].ajout || l->volets[0].modif);
}

}  // namespace

void ensemble_courant_preparer(dico_synchro_rec* d, bool debut)
{
    if (!ensemble_a_preparer(d)) return;
    wait_rec attente;
    wait_init(ctx(), &attente);
    struct fin {
        wait_rec* w;
        ~fin() { wait_exec(w, 2); }
    } f{&attente};
    base_garde garde(d->base_source);
    if (debut) {
        bd_log_debut_nommer(d->base_source, nullptr);
        ii ensemble{};
        lien(d->base_source, &d->portee, attr("repres_velq", "le_represent"), &ensemble);
        if (!ii_est_nul(&ensemble)) projet_composantes_maj(d->base_source, &d->racine_source, &ensemble);
    } else {
        bd_log_rollback_refresh(d->base_source);
    }
}

void dico_synchro_executer(dico_synchro_rec* d, uint8_t mode)
{
    synchro_execution* x = &d->execution;
    synchro_options* o = d->options;
    const int stamps = dico_synchro_en_cours;
    bool ensemble_prepare = false;
    const int propager = propagation_auto_active;
    superviseur_suspendre();
    propagation_auto_active = 0;
    x->annulation_possible = 0;
    dico_synchro_en_cours = 1;
    today(ctx(), &x->debut);
    d->etat.mode = mode;
    try {
        erreur_cadre cadre(ctx());
        progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 1);
        const uint32_t titre = mode == MODE_EVALUER ? P_TITRE_EVAL
                               : x->sens == SENS_VERS_MODELE ? P_TITRE_MODELE
                                                             : P_TITRE_DICO;
        progress_cmd(ctx(), PROGRESS_TEXTE, liste(LISTE_PHASES, titre).c_str());

        phase(P_INIT, (25 + 16) * 6);
        if (o->reconstruire) {
            for (uint32_t i = 0; i < o->nb_lignes; ++i) ligne_programmes_creer(&o->lignes[i], 1);
            o->reconstruire = 0;
        }
        if (ensemble_a_preparer(d)) {
            ensemble_courant_preparer(d, true);
            ensemble_prepare = true;
        }

        phase(P_SELECTION, 0);
        synchro_selectionner(&d->etat, d->base_source, &d->racine_source, x, mode);
        phase(P_RECHERCHE, uint32_t(d->etat.occs.size()));
        synchro_comparer(&d->etat, d->base_cible, &d->racine_cible, x);
        phase(mode == MODE_EVALUER ? P_COMPARAISON : P_TRANSFERT, uint32_t(d->etat.occs.size()));
        const int fini = synchro_transferer(&d->etat, d->base_cible, x);
        if (fini) {
            today(ctx(), &x->fin);
            phase(P_RAPPORT, uint32_t(d->etat.occs.size()));
            synchro_rapport_ecrire(d);
        } else {
            if (d->rapport.flux && es_est_ouvert(d->rapport.flux)) es_fermer2(ctx(), d->rapport.flux);
            d->rapport.ouvert = 0;
        }
        if (ensemble_prepare) {
            ensemble_prepare = false;
            ensemble_courant_preparer(d, false);
        }
        synchro_etat_liberer(&d->etat);
        progress_cmd(ctx(), PROGRESS_FERMER);
        dico_synchro_en_cours = stamps;
        on_error_pop(ctx(), &cadre);

        bd_log_reset(d->base_cible);
        bd_log_reset(d->base_source);
        x->annulation_possible = 0;
        propagation_auto_active = propager;
        superviseur_reprendre();
        if (fini) {
            const std::string m = liste(mode == MODE_MAJ ? LISTE_RAPPORT_MAJ : LISTE_RAPPORT_EVAL, 5);
            dlg_alerte2(ctx(), nullptr, m.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
        }
    } catch (const erreur_qor& e) {
        if (x->annulation_possible) {
            base_garde garde(d->base_cible);
            bd_log_undo(d->base_cible);
            x->annulation_possible = 0;
        }
        dico_synchro_en_cours = stamps;
        rapport_erreur_ecrire(d, e.code, mode);
        if (ensemble_prepare) {
            try {
                ensemble_courant_preparer(d, false);
            } catch (const erreur_qor&) {
                /* The run's own error is the one to report. */
            }
        }
        if (d->rapport.flux && es_est_ouvert(d->rapport.flux)) es_fermer2(ctx(), d->rapport.flux);
        d->rapport.ouvert = 0;
        progress_cmd(ctx(), PROGRESS_ABANDON);
        synchro_etat_liberer(&d->etat);
        for (uint32_t i = 0; i < o->nb_lignes; ++i) ligne_programmes_liberer(&o->lignes[i]);
        o->reconstruire = 1;
        bd_log_reset(d->base_cible);
        propagation_auto_active = propager;
        superviseur_reprendre();
        throw;
    }
}

int synchro_erreur_afficher(int32_t code, uint8_t mode)
{
    int traite = 0;
    if (code == 272) traite = erreur_afficher(code);
    else if (code == 1027 || code == 1031) {
        dlg_alerte2(ctx(), nullptr, chaine(CHAINE_MEMOIRE).c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        return 1;
    } else if (code == ERR_ANNULE || code == ERR_RAPPORT_ECRIRE || code == ERR_RAPPORT_FERMER) traite = 1;
    else if ((code >> 8) == 5) {
        fic_afficher_erreur(ctx());
        traite = 1;
    }
    const std::string m = liste(mode == MODE_MAJ ? LISTE_RAPPORT_MAJ : LISTE_RAPPORT_EVAL, 4);
    dlg_alerte2(ctx(), nullptr, m.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    return traite;
}

}  // namespace synchro
