/*
** modeller/diagram/schema_fen_proc.cpp  --  the diagram window's procedure and its default handling
**
** Each event holds the window's record for its length (a guard by handle,
** so a record freed meanwhile is simply gone) and runs inside an error
** frame whose caught code is shown once the frame is popped.  Window moves
** and resizes are stored as the diagram's `pos` and `pos_etat` in one
** logged transaction per event: the Qt layer sends one event when a drag
** ends, so a drag is one undo step.
**
** Interface (diagramme.h):  schema_fen_proc, schema_fen_defaut, schema_menu_etat,
**                           schema_descripteur_init
*/
#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/edit/edition_texte.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/menus/popup_schema.h"
#include "modeller/screens/pages/pages_schema.h"
#include "modeller/shell/chemin_objet.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/voisins.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <algorithm>

namespace {

enum : uint32_t {
    CMD_FERMER = 519, CMD_SAUVER = 521, CMD_SAUVER_SOUS = 522, CMD_MOTS_DE_PASSE = 523, CMD_MISE_EN_PAGE = 529,
    CMD_IMPRIMER = 530, CMD_ANNULER = 769, CMD_REFAIRE = 770, CMD_COUPER = 772, CMD_COPIER = 773, CMD_COLLER = 774,
    CMD_EFFACER = 775, CMD_SELECTIONNER = 779, CMD_TOUT = 778, CMD_PAGE = 782, CMD_NORMAL = 2561, CMD_AGRANDIR = 2562,
    CMD_REDUIRE = 2563, CMD_AJUSTER = 2564, CMD_TAILLE_DESSIN = 1040, CMD_OPTIONS = 1559, CMD_BARRES = 1025,
    CMD_ARRIERE = 3586, CMD_AVANT = 3585, CMD_FONTE_TEXTE = 1037,
};
constexpr int32_t GROUPE_DEPOT = 0xF00;
/* The notice that the schema in front has changed; word 1 tells which change, 2 for another schema. */
constexpr intptr_t EV_SCHEMA_CHANGE = 33;
constexpr intptr_t SCHEMA_CHANGE_AUTRE = 2;

menu_h barre(const fen_repres* f) { return f->appli ? f->appli->menu_schema : 0; }

bool est_active(const fen_repres* f)
{
    ::fenetre a = 0;
    fen_get_active(f->fen_parent, &a);
    return a && a == f->fenetre;
}

void activer(menu_h m, uint32_t id, bool oui)
{
    if (m) menu_activer(m, int32_t(id), oui ? 1 : 0);
}

/* Another open diagram window than this one, or 0. */
::fenetre autre_fenetre(const fen_repres* f)
{
    fen_repres* tous[1024];
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 1024), 1024);
    for (uint32_t i = n; i-- > 0;)
        if (tous[i] != f && tous[i]->fenetre && fen_existe(tous[i]->fenetre)) return tous[i]->fenetre;
    return 0;
}

void creation(fen_repres* f, ::fenetre w)
{
    f->defil_saute = 0;
    /* A hidden diagram keeps its record: a line tool's polyline left on the old window is not this one's. */
    if (f->trace) mm_decr_refc(dg::ctx(), f->trace);
    f->trace = 0;
    /* A tooltip shown over a box went with the old window: the same box must be able to show it again. */
    infobulle_oublier();
    fonte_defaut(&f->fonte_defaut.police);
    f->port = fen_get_port(w);
    data_base_switch(f->base);
    fen_taille_lire(f, &f->taille_fen);
    point pos{};
    if (dg::lire_point(f->base, &f->diagramme, dg::ad("pos"), &pos)) {
        uint32_t etat = 0;
        dg::lire_entier(f->base, &f->diagramme, dg::ad("pos_etat"), &etat);
        rect r{pos.x, pos.y, pos.x, pos.y};
        fen_set_pos(w, &r, (etat & (FEN_ETAT_MAXI | FEN_ETAT_MINI)) | FEN_POS_PLACER | FEN_POS_DEVANT);
    } else if (::fenetre autre = autre_fenetre(f)) {
        rect r{};
        fen_get_pos(autre, &r);
        fen_set_pos(w, &r, FEN_POS_MONTRER | FEN_POS_DEVANT | FEN_POS_RELATIF, autre);
    }
    fen_taille_lire(f, &f->taille_fen);
    char titre[512];
    fen_titre_complet(titre, sizeof titre, &f->diagramme, 1);
    fen_set_titre(w, titre);
}

void deplacement(fen_repres* f)
{
    bd_base* avant = data_base_switch(f->base);
    const point taille_avant = f->taille_fen;
    fen_taille_lire(f, &f->taille_fen);
    bd_base* base = f->base;
    if (!base->trans_rejeu && base->trans_etat < BD_ETAT_COMMIT && bd_pii_existe(base, &f->diagramme)) {
        rect r{};
        uint32_t etat = 0;
        fen_get_pos(f->fenetre, &r, &etat);
        const ii d = f->diagramme;
        point anc{};
        uint32_t anc_etat = 0;
        bool a_pos = dg::lire_point(base, &d, dg::ad("pos"), &anc);
        bool a_etat = dg::lire_entier(base, &d, dg::ad("pos_etat"), &anc_etat);
        bool meme = a_pos && a_etat && anc.x == r.x1 && anc.y == r.y1 && anc_etat == etat;
        if (!meme) {
            dg::transaction(base, nullptr, [&] {
                dg::ecrire_point(base, &d, dg::ad("pos"), point{r.x1, r.y1});
                dg::ecrire_entier(base, &d, dg::ad("pos_etat"), etat);
            });
        } else if (taille_avant.x != f->taille_fen.x || taille_avant.y != f->taille_fen.y) {
            /* Only the size changed: stored as a change all the same, so that it is an undo step. */
            fen_pos_sauver(f, 1);
        }
    }
    data_base_switch(avant);
}

void barre_menus(fen_repres* f)
{
    if (fen_base_inutilisable(f)) return;
    menu_h m = barre(f);
    if (m && f->fen_parent && fen_existe(f->fen_parent) && fen_get_menu(f->fen_parent) != m) fen_set_menu(f->fen_parent, m);
    data_base_switch(f->base);
    if (!m || !menu_valid_id(m, CMD_ANNULER)) return;
    intptr_t modele = intptr_t(f->repres_racine.objet);
    /* The undo history is the last model's: it goes when another model's
    ** window comes to the front.  A window opened by a transaction's own
    ** triggers waits for the next activation: freeing the log while the
    ** transaction ends would free values its commit still holds. */
    const bool transaction = f->base->trans_etat != BD_ETAT_AUCUNE && f->base->trans_etat != BD_ETAT_MOTEUR;
    if (menu_get_extra(m, CMD_ANNULER) != modele && !transaction) {
        bd_log_reset(f->base);
        menu_set_extra(m, CMD_ANNULER, modele);
    }
}

/* Without a repository configured its menu has nothing to offer: it goes
** from the bar the window shows (the parent's, else the descriptor's). */
void depot_menu_retirer(fen_repres* f)
{
    if (env_option_depot(dg::ctx())) return;
    menu_h m = f->fen_parent && fen_existe(f->fen_parent) ? fen_get_menu(f->fen_parent) : 0;
    if (!m) m = barre(f);
    if (m) menu_enlever(m, GROUPE_DEPOT);
}

void activation(fen_repres* f)
{
    if (fen_base_inutilisable(f)) return;
    data_base_switch(f->base);
    menu_fenetres_maj(0);
    palettes_fenetre_activee(f);
    palettes_selon_mode(f);
}

/* The list pages opened on another schema of the project turn to the one this window shows. */
void pages_suivre(fen_repres* f)
{
    if (fen_base_inutilisable(f) || !f->fenetre || !fen_existe(f->fenetre)) return;
    pages_schema_suivre(f->base, &f->repres, f->fenetre);
}

int souris(fen_repres* f, const fen_evt* e)
{
    if (e->w[3] & 0x100) return 0;
    point pt{int32_t(e->w[1]), int32_t(e->w[2])};
    if (!rect_pt_in(&f->dessin, &pt)) {
        sys_beep();
        return 1;
    }
    /* A press on a name armed for editing opens the editor before any tool sees it. */
    if (clic_traiter(f, pt, int(e->w[3]))) return 1;
    const int32_t clic = ((e->w[4] & (MOD_MAJ | MOD_CTRL)) ? 1 : 0) | int32_t(e->w[3] & 0xF0);
    /* Press kinds 2 (the middle button) and 3 run the fixed Quick Edit and
    ** Comment tools, whatever tool the left button holds. */
    switch (e->w[3] & 0x0F) {
    case 2: return schema_outil_executer(f, pt, clic, outil_bouton{outil_valeur(0, 3), 2000});
    case 3: return schema_outil_executer(f, pt, clic, outil_bouton{outil_valeur(0, 4), 2001});
    default: return schema_outil_executer(f, pt, clic, f->outil_b1);
    }
}

/* Moves the selected graphic objects by (dx, dy) in the current transaction, as a drag moves
** them: the move hook moves what follows the selection, and an object moved alone hears the
** move first, so that a line's points go with its rectangle. */
bool selection_deplacer(fen_repres* f, int32_t dx, int32_t dy)
{
    bd_base* base = f->base;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    std::vector<ii> objets;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (dg::lire_bool(base, &g, sel, false)) objets.push_back(g);
    ii_enum_fin(&e);
    if (objets.empty()) return false;
    rect r{};
    dg::lire_rect(base, &objets[0], dg::attr("rep_graphique", "surf"), &r);
    selection_bouger(f, objets[0], r, dx, dy, uint32_t(objets.size()));
    return true;
}

int touche(fen_repres* f, fen_evt* e)
{
    int resultat = 0;
    if (edition_touche(f, e, &resultat)) return resultat;
    if (fen_texte_actif(f->fenetre)) return 0;
    const int vk = int(e->w[1]), mods = int(e->w[3]);
    if (vk == VK_SUPPRIMER) {
        fen_evt c;
        c.w[0] = EV_COMMANDE;
        c.w[1] = commandes_diagramme()[15];
        fm_send(f->fenetre, &c);
        return 1;
    }
    int32_t dx = 0, dy = 0;
    const int32_t pas = (mods & MOD_ALT) ? 135 : 27;
    switch (vk) {
    case VK_GAUCHE: dx = -pas; break;
    case VK_DROITE: dx = pas; break;
    case VK_HAUT: dy = pas; break;
    case VK_BAS: dy = -pas; break;
    default: break;
    }
    bool pris = false;
    if ((dx || dy) && (mods & MOD_CTRL)) {
        bd_base* base = f->base;
        dg::transaction(base, nullptr, [&] { pris = selection_deplacer(f, dx, dy); });
    }
    if (!pris) return fm_send(f->fen_parent, e);
    return 1;
}

}  // namespace

void schema_menu_etat(fen_repres* f)
{
    bd_base* base = f->base;
    const uint32_t etat_avant = base->trans_etat;
    menu_h m = barre(f);
    try {
        erreur_cadre cadre(dg::ctx());
        data_base_switch(base);
        const bool actif = est_active(f);
        activer(m, CMD_MOTS_DE_PASSE, actif);
        for (uint32_t id : {CMD_FERMER, CMD_MISE_EN_PAGE, CMD_IMPRIMER}) activer(m, id, true);
        bool change = bd_chunk_has_changed(base, &f->repres_racine) || bd_chunk_has_changed(base, &f->projet);
        activer(m, CMD_SAUVER, !base->partage && change);
        activer(m, CMD_SAUVER_SOUS, !base->partage);
        if (fen_texte_actif(f->fenetre)) {
            activer(m, CMD_ANNULER, dlg_edit_possible(dg::ctx(), 5));
            activer(m, CMD_REFAIRE, dlg_edit_possible(dg::ctx(), 6));
            activer(m, CMD_COUPER, dlg_edit_possible(dg::ctx(), 1));
            activer(m, CMD_COPIER, dlg_edit_possible(dg::ctx(), 3));
            activer(m, CMD_COLLER, dlg_edit_possible(dg::ctx(), 2));
            activer(m, CMD_EFFACER, dlg_edit_possible(dg::ctx(), 4));
        } else {
            /* Asking the log rolls back: only when nothing was open before this event. */
            if (etat_avant == BD_ETAT_AUCUNE) {
                activer(m, CMD_ANNULER, bd_log_revert_possible(base, BD_REJEU_UNDO));
                activer(m, CMD_REFAIRE, bd_log_revert_possible(base, BD_REJEU_REDO));
            }
            activer(m, CMD_COUPER, false);
            activer(m, CMD_COLLER, clipboard_disponible(dg::ctx(), 2) || clipboard_disponible(dg::ctx(), 1) ||
                                       clipboard_disponible(dg::ctx(), 3));
            activer(m, CMD_SELECTIONNER, true);
            activer(m, CMD_TOUT, true);
        }
        activer(m, CMD_PAGE, actif);
        if (actif) {
            /* The drawing order and the free-text font apply to the free drawings: the first
            ** five statistics rows (line, frame, stamp, free text, image). */
            const stats_ligne* stats = fen_stats_get(f);
            int32_t libres = 0;
            for (uint32_t i = 0; i < 5; ++i) libres += stats[i].selectionnes;
            activer(m, CMD_ARRIERE, libres == 1);
            activer(m, CMD_AVANT, libres == 1);
            activer(m, CMD_FONTE_TEXTE, stats[3].selectionnes > 0);
            activer(m, CMD_NORMAL, !f->zoom_normal);
            activer(m, CMD_AGRANDIR, !f->zoom_normal);
            activer(m, CMD_REDUIRE, !f->zoom_ajuste);
            activer(m, CMD_AJUSTER, !f->zoom_ajuste);
            for (uint32_t id : {CMD_TAILLE_DESSIN, CMD_OPTIONS, CMD_BARRES}) activer(m, id, true);
        } else {
            for (uint32_t id : {CMD_NORMAL, CMD_AGRANDIR, CMD_REDUIRE, CMD_AJUSTER, CMD_ARRIERE, CMD_AVANT, CMD_TAILLE_DESSIN})
                activer(m, id, false);
            activer(m, CMD_OPTIONS, true);
            activer(m, CMD_BARRES, true);
        }
    } catch (const erreur_qor&) {
        /* The menu opens whatever its state could not be read. */
    }
    /* End only what this event opened: a transaction the caller holds stays. */
    if (etat_avant == BD_ETAT_AUCUNE && base->trans_etat != BD_ETAT_AUCUNE && base->trans_etat < BD_ETAT_FIN)
        bd_log_rollback(base);
}

int schema_fen_defaut(fen_repres* f, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER:
        creation(f, f->fenetre);
        return 1;
    case EV_FERMER:
        return fen_fermer(f, 1);
    case EV_CARACTERE:
        fm_send(f->fen_parent, e);
        return 0;
    case EV_ACTIVER:
        activation(f);
        return 1;
    case EV_TAILLE:
        deplacement(f);
        return 1;
    case EV_PEINDRE:
        fen_peindre(f, e);
        return 1;
    case EV_MENU_ETAT:
        schema_menu_etat(f);
        return 1;
    case EV_DEFILER:
        fen_defiler(f, e);
        return 1;
    case EV_SOURIS:
        return souris(f, e);
    case EV_DOUBLE_CLIC:
        /* A double-click asks the symbol under the mouse for its Quick Edit form, by the tool's own
        ** path; empty space beeps. */
        edition_rapide_au_point(f, point{int32_t(e->w[1]), int32_t(e->w[2])});
        return 1;
    case EV_POPUP_DEMANDE:
    case EV_POPUP_COMMANDE:
        return schema_popup(f, e);
    case EV_SURVOL:
        return survol_traiter(f, e);
    case EV_OUTIL:
        return outil_immediat(f, e) || outil_clic(f, e);
    case EV_MENU_BARRE:
        barre_menus(f);
        return 1;
    case EV_FIN_TEXTE: {
        bool traite = false;
        if (!edition_terminer(f, &traite, 0, false, false)) texte_editer_fin(f);
        return 1;
    }
    case EV_COMMANDE:
        return schema_commande(f, e);
    case EV_TOUCHE:
        return touche(f, e);
    case 36:
        return 1;
    case EV_CHEMIN_OBJET:
        return chemin_objet_resoudre(f, e);
    default:
        return 0;
    }
}

int schema_fen_proc(::fenetre w, fen_evt* e)
{
    fen_repres* f = nullptr;
    if (e->w[0] == EV_CREER) {
        hmem h = 0;
        if (e->w[1]) h = *reinterpret_cast<const hmem*>(e->w[1]);
        fen_set_data(w, 0, intptr_t(h));
        f = fen_repres_de_handle(h);
        if (!f) return 0;
        ++f->verrous;
        f->fenetre = w;
        f->libere = 0;
    } else {
        f = fen_repres_lire(w);
    }
    if (!f) return e->w[0] == EV_FERMER ? fen_defaut(w, e) : 0;
    fen_repres_garde garde(f);
    contexte_module* c = dg::ctx();
    int reponse = 0;
    try {
        erreur_cadre cadre(c);
        switch (e->w[0]) {
        case EV_DETRUIRE:
            fen_enfants_reparenter(w);
            reponse = 1;
            break;
        case EV_FERMER:
            reponse = schema_fen_defaut(f, e);
            if (reponse && f->base == data_base_courante(c) && fen_repres_de_handle(f->handle)) bd_log_reset(f->base);
            break;
        case EV_COMMANDE:
            /* The shell's router takes its menu groups first; the rest are the diagram's own. */
            reponse = cmd_router(f, e);
            if (!reponse && garde.get() && !f->libere) reponse = schema_commande(f, e);
            break;
        case EV_MENU_ETAT: {
            const uint32_t etat_avant = f->base->trans_etat;
            bd_base* base = f->base;
            schema_menu_etat(f);
            try {
                erreur_cadre cadre_menu(c);
                menu_etat(f);
            } catch (const erreur_qor&) {
                /* The menu opens whatever its state could not be read. */
            }
            if (etat_avant == BD_ETAT_AUCUNE && base->trans_etat != BD_ETAT_AUCUNE && base->trans_etat < BD_ETAT_FIN)
                bd_log_rollback(base);
            reponse = 1;
            break;
        }
        case EV_BARRE_ETAT:
            reponse = barre_outils_etat(f);
            break;
        case EV_ACTIVER:
            reponse = schema_fen_defaut(f, e);
            if (garde.get() && !f->libere) pages_suivre(f);
            break;
        case EV_SCHEMA_CHANGE:
            if (e->w[1] != SCHEMA_CHANGE_AUTRE) {
                reponse = schema_fen_defaut(f, e);
                break;
            }
            {
                ii repres{};
                if (schema_courant_get(&repres))
                    if (fen_repres* devant = fen_repres_de_repres(data_base_courante(c), &repres)) pages_suivre(devant);
            }
            reponse = 1;
            break;
        case EV_CREER:
        case EV_MENU_BARRE:
            reponse = schema_fen_defaut(f, e);
            if (garde.get() && !f->libere) depot_menu_retirer(f);
            break;
        default:
            reponse = schema_fen_defaut(f, e);
            break;
        }
    } catch (const erreur_qor& x) {
        erreur_afficher(x.code, x.a.c_str(), x.b.c_str());
        reponse = 1;
    }
    return reponse;
}

void schema_descripteur_init(appli_descripteur* d)
{
    d->classe.proc = &schema_fen_proc;
    d->classe.outil_palette = reinterpret_cast<void*>(&schema_outil_executer);
    d->classe.filtre_objets = reinterpret_cast<void*>(&schema_deplacer_liens);
    d->classe.peinture = reinterpret_cast<void*>(&schema_apres_dessin);
}
