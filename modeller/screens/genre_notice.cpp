/*
** modeller/screens/genre_notice.cpp  --  the kinds notice, choice, value list and title
**
** A notice (long text) keeps its text as a counted handle and a changed
** flag; its control's text is read back only when its page is left or the
** screen's values are written, from the page that is current.  A choice is
** a range of radio buttons over the field's possible values; a value list a
** popup of them, with "n/a" when the field may stay empty.  A title puts a
** field's text into a page's window title and into label items.
**
** Interface (genres.h, ecran_int.h):  notice_*, choix_*, vp_*, titre_*, notice_changee,
**     choix_evenement, vp_popup_evenement
*/
#include "modeller/screens/genres.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/menu.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

/* The value a possible value stands for, as a value of the type. */
bd_valeur valeur_domaine(const meta_type* type, const meta_domaine* d)
{
    bd_valeur v = valeur_nulle(type);
    if (!d) return v;
    char t[32] = "";
    uint32_t n = d->valeur;
    // The number passes through decimal text so that valeur_lire can convert it to whatever the
    // field's type stores: 3 becomes "3", then a value of the type. Ten digits at most fit easily
    // in the buffer.
    udint_to_str(ctx(), t, &n);
    valeur_lire(type, t, &v);
    return v;
}

// The inverse of valeur_domaine: the value is turned into text, then a number, then a position.
// With possible values 10, 20 and 30, a value of 20 gives 1. The result is -1 when the text is
// empty, is not an unsigned number or matches no entry, so callers must test it before indexing.
int32_t indice_valeur(const meta_type* type, meta_vec<meta_domaine> valeurs, const bd_valeur* v)
{
    uint32_t n = 0;
    std::string t = valeur_texte(type, v);
    if (t.empty() || str_to_udint(ctx(), &n, t.c_str()) != 0) return -1;
    for (uint32_t k = 0; k < valeurs.nb(); ++k)
        if (valeurs[k]->valeur == n) return int32_t(k);
    return -1;
}

// Returns a handle whose reference the caller owns, or 0 when the control gives none or its text
// is blank. A blank text is released here, and thus ends up as a null value in notice_ecrire.
hmem notice_lire(fenetre f, int32_t item)
{
    hmem h = dlg_get_notice(f, item);
    if (!h) return 0;
    const char* t = static_cast<const char*>(mm_lock(ctx(), h));
    bool blanc = str_est_blanc(ctx(), t);
    mm_unlock(ctx(), h);
    if (!blanc) return h;
    mm_decr_refc(ctx(), h);
    return 0;
}

} // namespace

/* ---- notice ---- */

void notice_init(ecran_donnees*, void*, void* z) { *static_cast<zone_notice*>(z) = {}; }

// Gives back the area's reference and clears the area, so a second call finds nothing left to
// release.
void notice_liberer(ecran_donnees*, void*, void* z)
{
    auto* n = static_cast<zone_notice*>(z);
    if (n->texte) mm_decr_refc(ctx(), n->texte);
    *n = {};
}

void notice_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    const meta_element* e = element_du_controle(GENRE_NOTICE, ctl);
    if (!f || !e) return;
    auto* n = static_cast<zone_notice*>(zone(s, e));
    // A notice without text still needs a handle for its control, so the shared empty text is
    // lent. No reference is taken on it here, so none must be given back.
    hmem vide = 0;
    std::memcpy(&vide, bd_val(&texte_vide()), sizeof vide);
    dlg_set_notice(f, int32_t(i->no_item), n->texte ? n->texte : vide);
}

// Saves the edited text while the page's window can still be read. The changed flag stays set,
// because the text has been kept but not yet written.
void notice_page_desactiver(ecran_donnees* s, void* ctl, const meta_item* i)
{
    const meta_element* e = element_du_controle(GENRE_NOTICE, ctl);
    fenetre f = item_fenetre(s, i);
    if (!e || !f) return;
    auto* n = static_cast<zone_notice*>(zone(s, e));
    if (!n->change) return;
    if (n->texte) mm_decr_refc(ctx(), n->texte);
    n->texte = notice_lire(f, int32_t(i->no_item));
}

void notice_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    auto* n = static_cast<zone_notice*>(z);
    hmem nouveau = 0;
    if (!(ee->courante.flags & BD_VAL_NUL)) {
        std::memcpy(&nouveau, bd_val(&ee->courante), sizeof nouveau);
        // The new reference is taken before the old one is dropped: both may be the same handle,
        // and releasing first could free the text about to be shown.
        if (nouveau) mm_incr_refc(ctx(), nouveau);
    }
    if (n->texte) mm_decr_refc(ctx(), n->texte);
    n->texte = nouveau;
    // The area now matches the element's value, so any edit still pending is given up.
    n->change = 0;
    hmem vide = 0;
    std::memcpy(&vide, bd_val(&texte_vide()), sizeof vide);
    for (const meta_item* i : items_du_controle(GENRE_NOTICE, ctl))
        if (fenetre f = item_fenetre(s, i)) {
            int32_t debut = 0, fin = 0;
            // Setting the text could move the selection, so it is read before and put back after.
            dlg_get_sel_boite(f, int32_t(i->no_item), &debut, &fin);
            dlg_set_notice(f, int32_t(i->no_item), n->texte ? n->texte : vide);
            dlg_set_sel_boite(f, int32_t(i->no_item), debut, fin);
        }
}

void notice_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags)
{
    auto* n = static_cast<zone_notice*>(zone(s, e));
    if (!n->change) return;
    // A call with a zero low byte collects the text and counts an operation; any other call writes
    // the handle already held. The collecting call, or notice_page_desactiver, must therefore come
    // before the writing one.
    if ((flags & 0xFF) == 0) {
        for (const meta_item* i : items_du_controle(GENRE_NOTICE, e->pmrubrique))
            if (i->pmpage == s->page_courante)
                if (fenetre f = item_fenetre(s, i)) {
                    if (n->texte) mm_decr_refc(ctx(), n->texte);
                    n->texte = notice_lire(f, int32_t(i->no_item));
                }
        ++s->compteur_operation;
        return;
    }
    bd_valeur v = valeur_nulle(ee->type);
    if (n->texte) {
        // The value gets a reference of its own, because the area keeps the one it holds. The null
        // flag must be cleared by hand, since copying the handle's bytes does not affect it.
        mm_incr_refc(ctx(), n->texte);
        std::memcpy(bd_val(&v), &n->texte, sizeof n->texte);
        v.flags &= ~BD_VAL_NUL;
    }
    element_ecrire(s, e, &v);
}

// Builds a mask from the element's flags: addition gives 1, modification 2 and key 8, so a changed
// notice that allows addition and modification gives 3. An unchanged notice gives 0, and a nonzero
// validite gives 15 whatever the state.
uint32_t notice_etat(ecran_donnees* s, const meta_element* e, int validite)
{
    if (validite) return 15;
    if (!static_cast<zone_notice*>(zone(s, e))->change) return 0;
    uint32_t c = 0;
    if (e->flags & EF_AJOUT) c |= 1;
    if (e->flags & EF_MODIF) c |= 2;
    if (e->flags & EF_CLE) c |= 8;
    return c;
}

// Marks the first edit and updates the status once; later edits return early. The text itself is
// not read here, which spares fetching a long text at each keystroke.
void notice_changee(ecran_donnees* s, const meta_item* item)
{
    const meta_element* e = element_du_controle(GENRE_NOTICE, item->pm);
    if (!e) return;
    auto* n = static_cast<zone_notice*>(zone(s, e));
    if (n->change) return;
    n->change = 1;
    element_statut(s, e);
}

/* ---- choice ---- */

namespace {

meta_vec<meta_domaine> valeurs_choix(const meta_element* e, const void* ctl)
{
    return valeurs_possibles(e, ctl ? static_cast<const meta_choix*>(ctl)->ppmval_possible
                                    : meta_vec<meta_domaine>{nullptr});
}

// The buttons have consecutive ids starting at the item's. With no_item 20, three values and index
// 1, the range is 20 to 22 and 21 is selected. An index equal to nb names 23, just past the range.
void choix_afficher(fenetre f, const meta_item* i, uint32_t nb, int32_t indice)
{
    int32_t premier = int32_t(i->no_item);
    int32_t dernier = premier + int32_t(nb ? nb : 1) - 1;
    dlg_set_choix(f, premier, dernier, premier + indice);
}

} // namespace

void choix_init(ecran_donnees*, void* ctl, void* z)
{
    auto* c = static_cast<zone_choix*>(z);
    meta_vec<meta_domaine> v = valeurs_choix(element_du_controle(GENRE_CHOIX, ctl), ctl);
    // The area keeps a pointer to the list and does not copy it, so the list must live as long as
    // the area.
    c->valeurs = reinterpret_cast<meta_domaine* const*>(v.elements);
    c->nb = v.nb();
    c->indice = 0;
}

void choix_item_creer(ecran_donnees* s, void*, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    zone_choix* c = nullptr;
    if (i->type == GENRE_MULTI_VAL) {
        c = part<zone_choix>(s, static_cast<const meta_multi_val*>(i->pm)->offset);
        // The part's item is attached to each button of the range, because the description has one
        // item for them all, carrying the first button's id.
        for (uint32_t k = 0; k < (c->nb ? c->nb : 1); ++k)
            fen_set_item_data(f, int32_t(i->no_item + k), reinterpret_cast<intptr_t>(i));
    } else if (const meta_element* e = element_du_controle(GENRE_CHOIX, i->pm)) {
        c = static_cast<zone_choix*>(zone(s, e));
    }
    if (c) choix_afficher(f, i, c->nb, c->indice);
}

void choix_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    auto* c = static_cast<zone_choix*>(z);
    meta_vec<meta_domaine> valeurs{reinterpret_cast<void**>(const_cast<meta_domaine**>(c->valeurs))};
    // Remembered now because choix_prendre, at the end, replaces the element's value.
    bool nul = ee->courante.flags & BD_VAL_NUL;
    if (nul) {
        c->indice = 0;
    } else {
        int32_t k = indice_valeur(ee->type, valeurs, &ee->courante);
        // A value outside the list gets the index nb, which matches no entry: no button of the
        // range is named, and choix_prendre would compose a null value from it.
        c->indice = k >= 0 ? k : int32_t(c->nb);
    }
    for (const meta_item* i : items_du_controle(GENRE_CHOIX, ctl))
        if (fenetre f = item_fenetre(s, i)) choix_afficher(f, i, c->nb, c->indice);
    // A choice cannot show emptiness, so a null field takes the first possible value, and the
    // element is set to what the buttons show.
    if (nul) choix_prendre(s, ctl, z, ee);
}

void choix_prendre(ecran_donnees* s, void*, void* z, element_etat* ee)
{
    auto* c = static_cast<zone_choix*>(z);
    bd_valeur v = valeur_nulle(ee->type);
    // The bounds test covers both an empty list and the index nb used for an unknown value; in
    // these cases v stays null.
    if (c->indice >= 0 && uint32_t(c->indice) < c->nb) v = valeur_domaine(ee->type, c->valeurs[c->indice]);
    element_valeur_set(s, ee, &v, 0);
}

void choix_activer(ecran_donnees* s, void* ctl, int actif)
{
    const meta_element* e = element_du_controle(GENRE_CHOIX, ctl);
    auto* c = e ? static_cast<zone_choix*>(zone(s, e)) : nullptr;
    for (const meta_item* i : items_du_controle(GENRE_CHOIX, ctl))
        if (fenetre f = item_fenetre(s, i))
            for (uint32_t k = 0; k < (c && c->nb ? c->nb : 1); ++k) dlg_enable_item(f, int32_t(i->no_item + k), actif);
}

int choix_evenement(ecran_donnees* s, fenetre page, const meta_item* item, int32_t id)
{
    // The position comes from the consecutive ids: button 22 of an item that starts at 20 gives
    // index 2.
    int32_t indice = id - int32_t(item->no_item);
    if (item->type == GENRE_MULTI_VAL) {
        // The part's area is updated first, because multi_evenement composes the field's value
        // from the areas.
        part<zone_choix>(s, static_cast<const meta_multi_val*>(item->pm)->offset)->indice = indice;
        fen_evt ev;
        ev.w[0] = EV_ITEM;
        ev.w[1] = id;
        return multi_evenement(s, page, item, &ev);
    }
    const meta_element* e = element_du_controle(GENRE_CHOIX, item->pm);
    if (!e) return 0;
    auto* c = static_cast<zone_choix*>(zone(s, e));
    c->indice = indice;
    choix_prendre(s, e->pmrubrique, c, eetat(s, e));
    for (const meta_item* i : items_du_controle(GENRE_CHOIX, e->pmrubrique))
        if (i != item)
            if (fenetre f = item_fenetre(s, i)) choix_afficher(f, i, c->nb, c->indice);
    return 0;
}

/* ---- value list ---- */

namespace {

meta_vec<meta_domaine> valeurs_vp(const meta_element* e, const void* ctl)
{
    return valeurs_possibles(e, ctl ? static_cast<const meta_vp*>(ctl)->ppmval_possible : meta_vec<meta_domaine>{nullptr});
}

// With no entry chosen, the index alone decides the text: -1 gives 5220 and anything else gives
// 5221, the text vp_item_creer also uses for the empty entry.
std::string vp_label(const zone_vp* z)
{
    if (z->choisi) return domaine_texte(z->choisi);
    return texte_chaine(z->indice != -1 ? 5221 : 5220);
}

// Chooses the state of a null field. An empty default string counts as no default.
void vp_defaut(const meta_element* e, meta_vec<meta_domaine> valeurs, zone_vp* z)
{
    z->choisi = nullptr;
    if (e->val_def && *e->val_def) {
        uint32_t n = 0;
        str_to_udint(ctx(), &n, e->val_def);
        // The first value is the fallback when the default is not in the list. With values 10, 20
        // and 30, a default of "20" gives index 1, and "99" leaves index 0.
        z->choisi = valeurs.nb() ? valeurs[0] : nullptr;
        z->indice = valeurs.nb() ? 0 : -1;
        for (uint32_t k = 0; k < valeurs.nb(); ++k)
            if (valeurs[k]->valeur == n) {
                z->choisi = valeurs[k];
                z->indice = int32_t(k);
            }
        return;
    }
    // Here choisi stays null and the index just selects the label: three values give 4 when the
    // field may stay empty, otherwise -1.
    z->indice = (e->flags & EF_VIDE_PERMIS) ? int32_t(valeurs.nb()) + 1 : -1;
}

} // namespace

void vp_init(ecran_donnees*, void* ctl, void* z)
{
    const meta_element* e = element_du_controle(GENRE_VP, ctl);
    if (e) vp_defaut(e, valeurs_vp(e, ctl), static_cast<zone_vp*>(z));
}

void vp_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    const meta_multi_val* mv = i->type == GENRE_MULTI_VAL ? static_cast<const meta_multi_val*>(i->pm) : nullptr;
    const meta_element* e = mv ? mv->pmmulti->pmelement : element_du_controle(GENRE_VP, ctl);
    meta_vec<meta_domaine> valeurs = mv ? mv->ppmval_possible : valeurs_vp(e, ctl);
    zone_vp* z = static_cast<zone_vp*>(mv ? part<void>(s, mv->offset) : (e ? zone(s, e) : nullptr));
    menu_h m = 0;
    menu_creer_avec_texte(ctx(), &m, "", 0);
    // Menu ids start at 1, so an entry's index is its id minus 1; vp_popup_evenement relies on
    // this.
    int32_t id = 1;
    for (const meta_domaine* d : valeurs)
        menu_ajouter(m, -1, id++, MENU_ITEM, 0, domaine_texte(d).c_str(), 0, reinterpret_cast<intptr_t>(d));
    // The empty entry is offered to plain fields alone, not to parts of a multi-valued field. It
    // is added without a possible value, so choosing it leads to a null field.
    if (!mv && e && (e->flags & EF_VIDE_PERMIS) && !(e->flags & EF_PAS_NA)) {
        menu_ajouter(m, -1, 0, MENU_SEPARATEUR, 0, "");
        menu_ajouter(m, -1, id, MENU_ITEM, 0, texte_chaine(5221).c_str());
    }
    // The item may already have a menu; it is fetched and destroyed before the new one takes its
    // place, or its handle would be lost.
    if (menu_h avant = dlg_get_popup(f, int32_t(i->no_item))) menu_detruire(avant);
    dlg_set_popup(f, int32_t(i->no_item), m);
    if (z) dlg_set_popup_texte(f, int32_t(i->no_item), vp_label(z).c_str());
}

void vp_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    const meta_element* e = ee->element;
    auto* zv = static_cast<zone_vp*>(z);
    meta_vec<meta_domaine> valeurs = valeurs_vp(e, ctl);
    bool nul = ee->courante.flags & BD_VAL_NUL;
    if (nul) {
        vp_defaut(e, valeurs, zv);
    } else {
        int32_t k = indice_valeur(ee->type, valeurs, &ee->courante);
        // A value missing from the list is shown as the first entry, but the element keeps its own
        // value: vp_prendre runs below for a null field alone.
        if (k < 0 && valeurs.nb()) k = 0;
        zv->indice = k;
        zv->choisi = k >= 0 ? valeurs[uint32_t(k)] : nullptr;
    }
    for (const meta_item* i : items_du_controle(GENRE_VP, ctl))
        if (fenetre f = item_fenetre(s, i)) dlg_set_popup_texte(f, int32_t(i->no_item), vp_label(zv).c_str());
    if (nul) vp_prendre(s, ctl, z, ee);
}

// A null choisi passes through valeur_domaine as a null value, which is how the empty entry clears
// the field.
void vp_prendre(ecran_donnees* s, void*, void* z, element_etat* ee)
{
    bd_valeur v = valeur_domaine(ee->type, static_cast<zone_vp*>(z)->choisi);
    element_valeur_set(s, ee, &v, 0);
}

int vp_popup_evenement(ecran_donnees* s, fenetre page, const meta_item* item, fen_evt* e)
{
    menu_h m = dlg_get_popup(page, int32_t(item->no_item));
    int32_t id = int32_t(e->w[2]);
    // Finds the possible value through the entry's extra data; an item without a menu gives null.
    const meta_domaine* d = m ? reinterpret_cast<const meta_domaine*>(menu_get_extra(m, id)) : nullptr;
    zone_vp* z = nullptr;
    if (item->type == GENRE_MULTI_VAL) {
        z = part<zone_vp>(s, static_cast<const meta_multi_val*>(item->pm)->offset);
        z->choisi = d;
        z->indice = id - 1;
        // The label is set here because multi_evenement spares the used item when it refreshes the
        // pages.
        dlg_set_popup_texte(page, int32_t(item->no_item), vp_label(z).c_str());
        return multi_evenement(s, page, item, e);
    }
    const meta_element* el = element_du_controle(GENRE_VP, item->pm);
    if (!el) return 0;
    z = static_cast<zone_vp*>(zone(s, el));
    z->choisi = d;
    z->indice = id - 1;
    vp_prendre(s, el->pmrubrique, z, eetat(s, el));
    // The used item is included, unlike in choix_evenement, because its popup text is set here and
    // nowhere else on this path.
    for (const meta_item* i : items_du_controle(GENRE_VP, el->pmrubrique))
        if (fenetre f = item_fenetre(s, i)) dlg_set_popup_texte(f, int32_t(i->no_item), vp_label(z).c_str());
    return 1;
}

/* ---- title ---- */

void titre_init(ecran_donnees*, void* ctl, void*)
{
    auto* t = static_cast<const meta_titre*>(ctl);
    // The element's path is joined ahead of use, and just when there is one; a title of an element
    // without a path needs no such step.
    if (t && t->pmelement && t->pmelement->ppmch_int_tab.nb()) prog_chemin_join(chemin_de(t->pmelement));
}

void titre_montrer(ecran_donnees* s, void* ctl, void*, element_etat*)
{
    auto* t = static_cast<const meta_titre*>(ctl);
    if (!t) return;
    std::string texte = titre_texte(s, t);
    if (t->pmpage) {
        page_etat* pe = petat(s, t->pmpage);
        // Filling the title needs a created page, a title template and a live window; without them
        // the page part is skipped, while the labels below are still handled.
        if ((pe->flags & PE_EXISTE) && pe->titre && fen_existe(pe->fen)) {
            // The title's no_item is a place in the template, not a control id. One place is
            // filled, then the whole text is built again, so places filled by other titles are
            // kept.
            titre_modele_remplir(pe->titre, int(t->no_item), texte.c_str());
            fen_set_titre(pe->fen, titre_modele_texte(pe->titre).c_str());
            /* The template is only the page's part of the window title: the shell puts the
            ** project or diagram before it again, or the prefix would be gone until the next refresh. */
            ecran_titres_maj(s->base, nullptr);
        }
    }
    if (const meta_libelle* l = t->pmlibelle)
        for (const meta_item* i : l->ppmitem) {
            fenetre f = item_fenetre(s, i);
            item_etat* ie = ietat(s, i);
            if (!f || !ie->titre) continue;
            titre_modele_remplir(ie->titre, int(t->no_item), texte.c_str());
            std::string r = titre_modele_texte(ie->titre);
            // A result of just ", " means that nothing stands on either side of the separator, so
            // the label is emptied and no lone comma appears.
            dlg_set_libelle(f, int32_t(i->no_item), r == ", " ? "" : r.c_str());
        }
}
