/*
** modeller/shell/desktop_cb.cpp  --  the desktop's events: toolbar, start-up, commands, quit
**
** Every event runs in an error frame: a caught code is shown and the
** callback answers what the display answered, so the loop goes on.  A
** command goes to the router first and to the desktop's own table of 58
** actions when no dispatcher takes it.  The plug-ins are released when
** the desktop closes.
**
** Interface (voisins.h, desktop_int.h):  desktop_cb, desktop_event, mode_depot
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/modelfile/depot.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/addins.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/desktop_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

#include "platform/base/env_reglages.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/hidcom.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"

#include <cstring>

bool mode_depot = false;

namespace {

enum : uint32_t {
    A_APROPOS = 0, A_NOUVEAU = 1, A_OUVRIR = 2, A_QUITTER = 9, A_AGRANDIR = 31, A_REDUIRE = 32,
    A_IMPORT_EXPORT = 37, A_DICO = 39, A_SUPPRIMER_DEPOT = 49, A_VERROU_PROJET = 50, A_VERROU_MODELE = 51,
    A_RAFRAICHIR = 52, A_INTERVALLE = 53, A_CONNEXION = 54, NB_ACTIONS = 58,
};
constexpr int32_t CMD_OUVRIR_DEPOT = 514, MENU_DEPOT = 3840;

/* The action number of a command id, -1 when the desktop has none. */
int action_de(const appli_descripteur* d, int32_t id)
{
    if (!id || !d->desktop_commandes) return -1;
    for (uint32_t i = 0; i < NB_ACTIONS; ++i)
        if (int32_t(d->desktop_commandes[i]) == id) return int(i);
    return -1;
}

fenetre fenetre_haute(fenetre bureau)
{
    fenetre f = fen_get_top(qor_ctx(), FEN_DOCUMENT);
    return f ? f : bureau;
}

/* The window record of the top diagram window, or null. */
fen_repres* repres_haute()
{
    ii r{};
    if (!schema_courant_get(&r)) return nullptr;
    return fen_repres_de_repres(data_base_courante(qor_ctx()), &r);
}

void verrouiller(fen_repres* f, bool projet)
{
    if (!f || !f->base) return;
    /* A sub-schema is no chunk: the model's chunk is its root schema. */
    const ii& occ = projet ? f->projet : ii_est_nul(&f->repres_racine) ? f->repres : f->repres_racine;
    if (ii_est_nul(&occ) || !bdut_is_chunk(f->base, &occ)) return;
    char utilisateur[64] = {};
    uint32_t mode = bd_get_chunk_locker(f->base, &occ, utilisateur) == 1 ? 2 : 3;
    bd_lock_ii_chunk(f->base, &occ, mode);
}

int commande(fenetre f, fen_evt* e, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    int32_t id = int32_t(e->w[1]);
    if (menu_fenetre_activer(f, id)) return 1;
    switch (action_de(d, id)) {
    case A_APROPOS: {
        fen_repres* r = repres_haute();
        apropos_dlg(r ? r->base : nullptr, r ? &r->repres : nullptr);
        return 1;
    }
    case A_OUVRIR: modele_ouvrir_dlg(); return 1;
    case A_QUITTER: {
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        return fm_send(f, &fermer);
    }
    case A_IMPORT_EXPORT: transfert_parametres_cmd(fenetre_haute(f), d); return 1;
    case A_DICO: dico_utiliser_cmd(fenetre_haute(f)); return 1;
    case A_SUPPRIMER_DEPOT: depot_supprimer_cmd(); return 1;
    case A_VERROU_PROJET: verrouiller(repres_haute(), true); return 1;
    case A_VERROU_MODELE: verrouiller(repres_haute(), false); return 1;
    case A_RAFRAICHIR: bdvq_refresh(ctx); return 1;
    case A_INTERVALLE: bdvq_refresh_dlog(ctx); return 1;
    case A_CONNEXION:
        connexion_active_get(1);
        fen_top_base_activer();
        return 1;
    default: return 0;
    }
}

/* The quit sequence: projects closed, windows asked, preferences kept. */
int quitter(fenetre f, fen_evt* e)
{
    int r = projet_fermer(nullptr);
    if (r) r = fm_send_enfants(f, e, 0);
    /* The dictionary window is a dialog: it answers a close it refused as
    ** handled (an answer of 0 would let the base library close it), so a
    ** dictionary still open after its question was cancelled stops the quit. */
    if (r && dico_fen_existe()) r = 0;
    if (r) {
        prefs_sauver();
        fen_quitter(f, 0);
    }
    return r;
}

/* Start-up without files: the first command, New (or Open From Repository). */
int demarrer(fenetre f, appli_descripteur* d)
{
    int32_t premiere = int32_t(d->desktop_commandes[A_NOUVEAU]);
    if (mode_depot) {
        fen_evt barre;
        barre.w[0] = EV_MENU_BARRE;
        fm_send(f, &barre);
        fen_evt etat;
        etat.w[0] = EV_MENU_ETAT;
        fm_send(f, &etat);
        barre_outils_remplir(d, d->barre_bureau);
        premiere = CMD_OUVRIR_DEPOT;
    }
    prefs_charger();
    fen_evt c;
    c.w[0] = EV_COMMANDE;
    c.w[1] = premiere;
    fm_send(f, &c);
    return 1;
}

/* A tooltip: the zoom buttons have their own words, the others their menu text. */
int infobulle(fenetre f, fen_evt* e, appli_descripteur* d)
{
    int32_t id = int32_t(e->w[2]);
    const char* cle = id == int32_t(d->desktop_commandes[A_REDUIRE])    ? "zoomout"
                      : id == int32_t(d->desktop_commandes[A_AGRANDIR]) ? "zoomin"
                                                                        : nullptr;
    if (!cle) return fen_tooltip_from_menu(f, e);
    auto* tampon = reinterpret_cast<char*>(e->w[3]);
    size_t taille = size_t(e->w[4]);
    if (!tampon || !taille) return 0;
    for (uint32_t i = 0;; ++i) {
        std::string ligne = liste_texte(LISTE_INFOBULLES_BARRE, i);
        if (ligne.empty()) return 0;
        size_t p = ligne.find(';');
        if (p != std::string::npos && ligne.compare(0, p, cle) == 0) {
            str_ncpy(qor_ctx(), tampon, ligne.c_str() + p + 1, taille);
            return 1;
        }
    }
}

pixmap_h g_images = 0;

void barre_detruire(appli_descripteur* d)
{
    if (d->barre_bureau) toolbar_detruire(d->barre_bureau);
    d->barre_bureau = 0;
    if (g_images) pixmap_detruire(g_images);
    g_images = 0;
}

void barre_creer(appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    static const uint32_t actions[] = {1, 2, 4, 8, 12, 13, 14, 10, 11, 31, 32};
    int32_t ids[11];
    for (size_t i = 0; i < 11; ++i) ids[i] = int32_t(d->desktop_commandes[actions[i]]);
    barre_detruire(d);
    /* The pictures first, so that each button is made with its own. */
    toolbar_create_default(ctx, &d->barre_bureau, nullptr, 0);
    pixmap_load(ctx, &g_images, nullptr, BITMAP_BARRE);
    if (g_images) toolbar_add_bitmap(d->barre_bureau, g_images);
    toolbar_add_items(d->barre_bureau, ids, 11, 0);
    toolbar_montrer(d->barre_bureau, 1);
}

/* The desktop's own toolbar state: only the start commands and the repository's. */
void barre_etat(appli_descripteur* d)
{
    toolbar_h t = d->barre_bureau;
    if (!t) return;
    for (int i = 0; i < toolbar_get_nb_item(t); ++i) {
        int32_t id = toolbar_get_id(t, i);
        int a = action_de(d, id);
        bool actif = a == A_NOUVEAU || a == A_OUVRIR || ((a == 47 || a == 48 || a == A_CONNEXION) && mode_depot);
        toolbar_set_etat(t, id, TOOLBAR_ACTIF, actif ? uint32_t(TOOLBAR_ACTIF) : 0u);
    }
}

}  // namespace

int desktop_event(fenetre f, fen_evt* e, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    switch (e->w[0]) {
    case EV_CREER: barre_creer(d); return 1;
    case EV_DETRUIRE: barre_detruire(d); return 0;
    case EV_FERMER: return quitter(f, e);
    case EV_CARACTERE:
    case EV_TOUCHE: return int(hidcom_match(ctx, e));
    case EV_MENU_ETAT: desktop_menu_maj(f, e, d); return 1;
    case EV_MENU_BARRE:
        if (d->menu_bureau) fen_set_menu(f, d->menu_bureau);
        return 1;
    case EV_COMMANDE: return commande(f, e, d);
    case EV_DEMARRER: return demarrer(f, d);
    case EV_OUVRIR_FICHIERS:
        prefs_charger();
        fichiers_parametres_traiter(EV_OUVRIR_FICHIERS, reinterpret_cast<void*>(e->w[1]), d);
        return 1;
    case EV_IMPRIMER_FICHIERS:
        /* Printing from the command line asks nothing and runs no loop after it. */
        d->classe.interactif = 0;
        fichiers_parametres_traiter(EV_IMPRIMER_FICHIERS, reinterpret_cast<void*>(e->w[1]), d);
        return 1;
    case EV_INFOBULLE: return infobulle(f, e, d);
    case EV_BARRE_ETAT: barre_etat(d); return 1;
    default: return 0;
    }
}

int desktop_cb(fenetre f, fen_evt* e)
{
    contexte_module* ctx = qor_ctx();
    appli_descripteur* d = appli();
    mode_depot = env_mode_depot(ctx) == 1;
    erreur_cadre cadre(ctx);
    try {
        int r = 1;
        switch (e->w[0]) {
        case EV_DETRUIRE:
            psoft_liberer();
            export_addin_liberer();
            addins_liberer();
            r = desktop_event(f, e, d);
            break;
        case EV_MENU_ETAT:
            if (menu_h m = fen_get_menu(fenetre_haute(f))) sous_menus_attacher(m);
            desktop_event(f, e, d);
            desktop_menu_etat(f);
            break;
        case EV_MENU_BARRE:
            r = d->meta ? desktop_event(f, e, d) : 1;
            break;
        case EV_COMMANDE:
            if (!cmd_router(nullptr, e)) desktop_event(f, e, d);
            break;
        case EV_DEMARRER:
            if (!mode_depot) {
                /* Before the bar is in place, the desktop's own menu. */
                menu_h m = fen_get_menu(fenetre_haute(f));
                if (!m) m = d->menu_bureau;
                if (m && menu_valid_id(m, MENU_DEPOT)) menu_enlever(m, MENU_DEPOT);
            }
            r = desktop_event(f, e, d);
            break;
        case EV_GENERER:
            d->classe.interactif = 0;
            repi_params_ouvrir(reinterpret_cast<void*>(e->w[1]));
            break;
        case EV_BARRE_ETAT:
            desktop_barre_outils_etat();
            break;
        default:
            r = desktop_event(f, e, d);
            break;
        }
        on_error_pop(ctx, &cadre);
        return r;
    } catch (const erreur_qor& x) {
        erreur_montrer_et_continuer(cadre, x);
        return 1;
    }
}
