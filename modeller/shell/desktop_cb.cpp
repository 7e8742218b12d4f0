/*
** modeller/shell/desktop_cb.cpp  --  the desktop's event callback: start-up, File > New, quit
**
** What the modeller's start-up needs of the desktop: the preferences loaded
** when it starts (with or without model files named on the command line),
** the model files opened (a file that does not open makes the program end
** with a nonzero status), File > New, and the quit sequence that writes the
** preferences back.  The rest of the desktop (toolbar, menu state, the
** command router) grows here.  An error raised by an event is shown and the
** loop goes on.
**
** Interface (voisins.h):  desktop_cb
*/
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"

namespace {

constexpr int32_t CMD_NOUVEAU = 517, CMD_QUITTER = 533;

int fichiers_ouvrir(fen_evt* e, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    int ouverts = 0;
    hmem nom = 0;
    while (fic_param_suivant(ctx, reinterpret_cast<void*>(e->w[1]), &nom)) {
        a_la_sortie liberer([&] { mm_decr_refc(ctx, nom); });
        const char* chemin = fic_nom(ctx, nom);
        if (modele_ouvrir(chemin, d->classe.appli_fichiers, 0)) ++ouverts;
        else qor_echec_noter();
    }
    return ouverts;
}

int evenement(fenetre f, fen_evt* e, appli_descripteur* d)
{
    switch (e->w[0]) {
    case EV_FERMER:
        prefs_sauver();
        fen_quitter(f, 0);
        return 1;
    case EV_MENU_BARRE:
        if (d->menu_bureau) fen_set_menu(f, d->menu_bureau);
        return 1;
    case EV_DEMARRER:
        prefs_charger();
        return 1;
    case EV_OUVRIR_FICHIERS:
        prefs_charger();
        fichiers_ouvrir(e, d);
        return 1;
    case EV_COMMANDE:
        if (e->w[1] == CMD_NOUVEAU) return modele_nouveau(nullptr, 1), 1;
        if (e->w[1] == CMD_QUITTER) {
            fen_evt fermer;
            fermer.w[0] = EV_FERMER;
            return fm_send(f, &fermer);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int desktop_cb(fenetre f, fen_evt* e)
{
    contexte_module* ctx = qor_ctx();
    erreur_cadre cadre(ctx);
    try {
        int r = evenement(f, e, appli());
        on_error_pop(ctx, &cadre);
        return r;
    } catch (const erreur_qor& x) {
        erreur_montrer_et_continuer(cadre, x);
        return 1;
    }
}
