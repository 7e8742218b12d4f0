/*
** modeller/screens/ecran_proc.cpp  --  the dialog procedure of every page of an object screen
**
** Each event of a page dialog finds the screen behind the page (the window's
** data), holds it for the time of the event, makes the screen's database
** current where the event needs it, and goes to the kind, list, operation or
** dialog service that handles it.  After the event, a screen that nobody else
** holds and that has no page dialog left is released.
**
** A page's items follow the dialog's size, and the size the page was left at
** is the one it opens at again while its screen stays open.
**
** A button bound to an action answers 1 even when the action refused: the
** base library would otherwise end the dialog on OK (1) and Cancel (2), and
** the action already decided.
**
** Interface (ecran.h, ecran_int.h):  ecran_proc, page_ecran
*/
#include "modeller/screens/ecran_meta.h"

#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

const meta_item* item_de(fenetre page, int32_t id)
{
    if (!dlg_item_existe(page, id)) return nullptr;
    return reinterpret_cast<const meta_item*>(fen_get_item_data(page, id));
}

int genre_evenement(fenetre page, const meta_item* item, int32_t id)
{
    if (!item) return dlg_get_item_type(page, id) == CTL_BOUTON ? GENRE_ACTION : -1;
    int g = genre_item(item);
    if (g == GENRE_AUCUN && dlg_get_item_type(page, id) == CTL_BOUTON) return GENRE_ACTION;
    return g;
}

int evenement_item(ecran_donnees* s, fenetre page, fen_evt* e)
{
    int32_t id = int32_t(e->w[1]);
    const meta_item* item = item_de(page, id);
    if (!item) {
        if (dlg_item_existe(page, id) && dlg_get_item_type(page, id) == CTL_BOUTON) {
            ecran_bouton_exec(s, page, id);
            return 1;
        }
        return 0;
    }
    switch (genre_evenement(page, item, id)) {
    case GENRE_ACTION:
        /* A button that is a part of a multi-valued field (a chooser's "...") is its procedure's. */
        if (item->type == GENRE_MULTI_VAL) return multi_evenement(s, page, item, e);
        if (item->pm && item->type == GENRE_ACTION) action_executer(s, e, static_cast<const meta_action*>(item->pm));
        return 1;
    case GENRE_TEXTE: texte_item_evenement(s, page, item); return 0;
    case GENRE_CHOIX: return choix_evenement(s, page, item, id);
    case GENRE_NOTICE: notice_changee(s, item); return 0;
    case GENRE_PORTE: porte_item_evenement(s, page, item); return 0;
    case GENRE_COMBO: combo_item_evenement(s, page, item); return 0;
    default:
        if (item->type == GENRE_MULTI_VAL) return multi_evenement(s, page, item, e);
        return 0;
    }
}

int traiter(ecran_donnees* s, fenetre page, const meta_page* p, fen_evt* e)
{
    int32_t id = int32_t(e->w[1]);
    switch (e->w[0]) {
    case EV_CREER: {
        try {
            erreur_cadre cadre(ctx());
            page_ouverte(s, p, page);
            ecran_navigation_init(s);
            fen_init_taille(page, &petat(s, p)->taille);
        } catch (const erreur_qor&) {
            page_etat* pe = petat(s, p);
            if (pe->flags & PE_EXISTE) {
                pe->flags &= ~PE_EXISTE;
                if (s->nb_pages_ouvertes) --s->nb_pages_ouvertes;
            }
            throw;
        }
        ecran_actif_noter(s, page);
        return 1;
    }
    case EV_ITEM: return evenement_item(s, page, e);
    case EV_FERMER: {
        int r = fm_send_enfants(page, e, 0);
        if (r) dlg_terminer(page);
        return r;
    }
    case EV_DETRUIRE:
        page_fermee(s, p);
        fen_exit_taille(page, &petat(s, p)->taille);
        return 1;
    case EV_CARACTERE_ITEM: {
        const meta_item* item = item_de(page, id);
        if (!item) return 0;
        int g = genre_item(item);
        if (g != GENRE_TEXTE && g != GENRE_NOTICE) return 0;
        item_etat* ie = ietat(s, item);
        if (!ie->valide_car) return 0;
        std::string car = utf8_de(uint32_t(e->w[2]));
        /* The control drops a refused character, with a beep. */
        return ie->valide_car(ctx(), car.c_str()) ? 0 : 1;
    }
    case EV_LISTE_DESSINER:
    case EV_LISTE_SELECTION:
    case EV_LISTE_DOUBLE_CLIC:
    case EV_LISTE_PEUT_DEPLACER:
    case EV_LISTE_DEPLACEE:
    case EV_LISTE_CLIC:
    case EV_LISTE_COLONNES:
    case EV_LISTE_TEXTES:
    case EV_LISTE_FRAPPE: {
        const meta_item* item = item_de(page, id);
        if (!item || genre_item(item) != GENRE_LISTE) return 0;
        base_courante_garde garde(s->base);
        return liste_evenement(s, page, e, item);
    }
    case EV_ITEM_DESSINER: {
        const meta_item* item = item_de(page, id);
        if (!item) return 1;
        if (item->type == GENRE_MULTI_VAL) multi_evenement(s, page, item, e);
        else if (item->type == GENRE_USER_ITEM) user_item_dessiner(s, page, item, e);
        return 1;
    }
    case EV_ACTIVER:
        if (s->base) data_base_switch(s->base);
        page_activer_items(s, p, 1);
        ecran_actif_noter(s, page);
        return 1;
    case EV_DESACTIVER:
        page_activer_items(s, p, 0);
        return 1;
    case EV_POPUP_COMMANDE: {
        const meta_item* item = item_de(page, id);
        if (!item) return 0;
        if (item->type == GENRE_MULTI_VAL) return multi_evenement(s, page, item, e);
        if (item->type == GENRE_VP) return vp_popup_evenement(s, page, item, e);
        if (item->type == GENRE_POPUP) return popup_choisir(s, page, e, item);
        return 1;
    }
    case EV_TAILLE:
        fen_set_taille(page, &petat(s, p)->taille);
        return 1;
    case EV_POPUP_OUVRIR: {
        const meta_item* item = item_de(page, id);
        if (!item) return 1;
        if (item->type == GENRE_MULTI_VAL) multi_evenement(s, page, item, e);
        else if (item->type == GENRE_POPUP) {
            popup_menu_construire(s, page, item);
            popup_pages_etat(s, static_cast<const meta_popup*>(item->pm), item);
        }
        return 1;
    }
    case EV_INFOBULLE:
        ecran_navigation_texte(s, e);
        return 1;
    case EV_COMBO: {
        const meta_item* item = item_de(page, id);
        if (!item || genre_item(item) != GENRE_COMBO) return 0;
        combo_item_evenement(s, page, item);
        return 1;
    }
    case 78: {
        const meta_item* item = item_de(page, id);
        if (!item || item->type != GENRE_POPUP || e->w[1] == -1 || e->w[2] == -1) return 0;
        menu_h m = dlg_get_popup(page, id);
        intptr_t extra = m ? menu_get_extra(m, int32_t(e->w[2])) : -1;
        if (extra < 0) return 0;
        auto* popup = static_cast<const meta_popup*>(item->pm);
        uint32_t k = uint32_t(extra) / 256, n = uint32_t(extra) % 256;
        if (k >= popup->ppmpopup_item.nb()) return 0;
        const meta_popup_item* pi = popup->ppmpopup_item[k];
        const meta_ecran* ecran = pi->pmelement && pi->pmtable_dst ? pi->pmtable_dst->pmecran : s->ecran;
        if (!ecran || n >= ecran->ppmpage.nb()) return 0;
        e->w[3] = intptr_t(ecran->ppmpage[n]->no_ressource) + 0x20000;
        return 1;
    }
    case 1003: {
        const meta_operation* trouvee = nullptr;
        if (ecran_meta* em = meta_etat(); em && s->ecran)
            for (const meta_operation& op : meta_records<meta_operation>(em->mm))
                if (op.nom && op.nom[0] == '_' && op.type == uint16_t(e->w[1])) {
                    trouvee = &op;
                    break;
                }
        auto* t = reinterpret_cast<const meta_table*>(e->w[2]);
        if (trouvee && t && operation_disponible(s, t, trouvee)) operation_executer(s, t, trouvee);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

hmem page_ecran(fenetre page, const meta_page** p)
{
    if (!fen_existe(page)) return 0;
    hmem h = hmem(fen_get_data(page, 0));
    if (p) *p = reinterpret_cast<const meta_page*>(fen_get_data(page, 1));
    return h && mm_est_valide(h) ? h : 0;
}

int ecran_proc(fenetre page, fen_evt* e)
{
    const meta_page* p = nullptr;
    hmem h = page_ecran(page, &p);
    if (!h && e->w[0] == EV_CREER && e->w[1]) {
        auto* donnees = reinterpret_cast<const intptr_t*>(e->w[1]);
        fen_set_data(page, 0, donnees[0]);
        fen_set_data(page, 1, donnees[1]);
        h = page_ecran(page, &p);
    }
    if (!h || !p) return 0;
    int r = 0;
    bool libre = false;
    bd_base* avant = data_base_courante(ctx());
    bd_base* base = nullptr;
    {
        ecran_tenu s(h);
        base = s->base;
        s->page_courante = p;
        s->fenetre_page = page;
        r = traiter(s.get(), page, p, e);
        libre = s->verrous == 1 && !s->ecran->modal && !s->nb_pages_ouvertes;
        if (libre) {
            ecran_valeurs_liberer(s.get());
            s.lacher();
            mm_decr_refc(ctx(), h);
        }
    }
    if (e->w[0] != EV_ACTIVER && avant && avant != base && data_base_courante(ctx()) != avant) data_base_switch(avant);
    return r;
}
