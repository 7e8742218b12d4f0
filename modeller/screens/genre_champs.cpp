/*
** modeller/screens/genre_champs.cpp  --  the kinds text, check box, combo box, label, button, popup,
**                                        user-drawn item and list column
**
** A field's value area holds what its controls show: the text of a text
** field, the word of a check box, the chosen possible value of a combo box.
** Showing a value fills every item of the field on the pages whose dialog
** exists and tells each such page (event 1000); taking turns the area back
** into the field's value.  A committed text that the type's checks refuse is
** not taken: the item gets its text back and the program beeps (a blank
** text is always taken, and then follows from the type's own reading).
**
** Interface (genres.h, ecran_int.h):  texte_*, porte_*, combo_*, libelle_item_*,
**     action_item_creer, popup_item_*, user_item_*, colonne_item_creer,
**     texte_item_evenement, porte_item_evenement, combo_item_evenement,
**     user_item_dessiner, popup_menu_construire, popup_choisir
*/
#include "modeller/screens/genres.h"

#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

const meta_element* element_de(int genre, const void* ctl) { return element_du_controle(genre, ctl); }

/* The area an item shows: a multi-value part's own, else its field's. */
void* zone_item(ecran_donnees* s, const meta_item* i, void* z)
{
    // With no multi-value part behind the item, `z` comes back as given, null included. Callers
    // that pass null have therefore tested the item's type first, or test the result.
    if (i->type == GENRE_MULTI_VAL && i->pm) return part<void>(s, static_cast<const meta_multi_val*>(i->pm)->offset);
    return z;
}

// Separates a check box that edits a boolean from one that merely shows whether its field has a
// value; porte_montrer treats the two differently.
bool est_bool(const meta_type* t) { return t && t->define == 5; }

// The field's own default text wins. Only when it is missing or empty is the table's concept
// asked, through a message carrying the address of `texte` for the answer; "" means that neither
// gave one.
std::string defaut_porte(ecran_donnees* s, const meta_element* e)
{
    if (e->val_def && *e->val_def) return e->val_def;
    const char* texte = nullptr;
    intptr_t m[4] = {COMP_PORTE_DEFAUT, reinterpret_cast<intptr_t>(e), reinterpret_cast<intptr_t>(&texte), 0};
    comp_envoyer(s->base, e->pmtable ? e->pmtable->pmcomp : nullptr, nullptr, m);
    return texte ? texte : "";
}

// str_to_bool answers 0 on success, so an empty or unreadable text falls to 0 and leaves the box
// unchecked.
uint32_t bool_de(const std::string& t)
{
    uint32_t b = 0;
    if (t.empty() || str_to_bool(ctx(), &b, t.c_str()) != 0) return 0;
    return b;
}

// Counts the possible values and tells whether the combo box ends with an extra "no value" entry,
// which needs a field that may be empty and does not suppress it. The count leaves that entry out,
// so it is also its index: with three values at 0 to 2, the extra entry is 3.
int32_t nb_possibles_na(const meta_element* e, meta_vec<meta_domaine> valeurs, bool* na)
{
    *na = (e->flags & EF_VIDE_PERMIS) && !(e->flags & EF_PAS_NA);
    return int32_t(valeurs.nb());
}

} // namespace

/* ---- text ---- */

void texte_init(ecran_donnees*, void* ctl, void* z)
{
    const meta_element* e = element_de(GENRE_TEXTE, ctl);
    str_ncpy(ctx(), static_cast<char*>(z), e && e->val_def ? e->val_def : "", TAILLE_TEXTE);
}

// A page created after the value was loaded missed texte_montrer's pass over the items, so its
// item is filled here from the area, which already holds the current text.
void texte_item_creer(ecran_donnees* s, void*, const meta_item* i)
{
    if (fenetre f = item_fenetre(s, i)) {
        void* z = nullptr;
        if (i->type == GENRE_MULTI_VAL) z = zone_item(s, i, nullptr);
        else if (const meta_element* e = element_de(GENRE_TEXTE, i->pm)) z = zone(s, e);
        if (z) dlg_set_libelle(f, int32_t(i->no_item), static_cast<const char*>(z));
    }
}

// A null value shows the field's default text, and that text then becomes the field's value. The
// area is written before any item, so every page of the field shows the same text, cut to
// TAILLE_TEXTE.
void texte_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    const meta_element* e = ee->element;
    char* texte = static_cast<char*>(z);
    bool defaut = ee->courante.flags & BD_VAL_NUL;
    if (defaut) str_ncpy(ctx(), texte, e->val_def ? e->val_def : "", TAILLE_TEXTE);
    else str_ncpy(ctx(), texte, valeur_texte(ee->type, &ee->courante).c_str(), TAILLE_TEXTE);
    for (const meta_item* i : items_du_controle(GENRE_TEXTE, ctl)) {
        fenetre f = item_fenetre(s, i);
        if (!f) continue;
        dlg_set_libelle(f, int32_t(i->no_item), texte);
        page_valeur_annoncer(f, int32_t(i->no_item), e, &ee->courante);
    }
    // Makes the field hold the default it now displays. texte_prendre sets the value without
    // notification, so element_valeur_set does not call back here and the two cannot loop. The
    // loaded value stays null, and partage_etat then compares with the default, so a default alone
    // does not count as a change.
    if (defaut) texte_prendre(s, ctl, z, ee);
}

// A text that fails the type's check leaves the value null. The final 0 passed to
// element_valeur_set also settles ownership: it takes no new reference, so the one valeur_lire
// created for a handle type passes to the field and must not be released here.
void texte_prendre(ecran_donnees* s, void*, void* z, element_etat* ee)
{
    const char* texte = static_cast<const char*>(z);
    bd_valeur v = valeur_nulle(ee->type);
    if (texte_valide(ee->type, texte)) valeur_lire(ee->type, texte, &v);
    element_valeur_set(s, ee, &v, 0);
}

void texte_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item)
{
    const meta_element* e = item->type == GENRE_MULTI_VAL
                                ? static_cast<const meta_multi_val*>(item->pm)->pmmulti->pmelement
                                : element_de(GENRE_TEXTE, item->pm);
    if (!e) return;
    const meta_type* type = element_type(e);
    // A part of a multi-value field has a type of its own, and its text must be checked against
    // that one rather than the field's.
    if (item->type == GENRE_MULTI_VAL) type = static_cast<const meta_multi_val*>(item->pm)->pmtype;
    char* z = static_cast<char*>(zone_item(s, item, zone(s, e)));
    std::string texte = texte_couper(dlg_libelle(page, int32_t(item->no_item)), 240);
    item_etat* ie = ietat(s, item);
    bool invalide = !texte_valide(type, texte.c_str());
    // The field's own check runs only on a text its type has accepted. It refuses by answering 0;
    // a procedure that is not built is skipped, which leaves the type's verdict standing.
    if (!invalide && e->pmvalid_str)
        if (meta_procedure p = proc_de(e->pmvalid_str))
            invalide = reinterpret_cast<int (*)(contexte_module*, const char*)>(p)(ctx(), texte.c_str()) == 0;
    if (invalide && !str_est_blanc(ctx(), texte.c_str())) {
        // The area has not been written yet, so it still holds the last accepted text. The
        // selection put back with it is the one saved when that text was accepted.
        dlg_set_libelle(page, int32_t(item->no_item), z);
        dlg_set_sel_boite(page, int32_t(item->no_item), ie->sel_debut, ie->sel_fin);
        sys_beep();
        return;
    }
    // From here the text is accepted: area and selection are saved together, as the state a later
    // refusal returns to.
    str_ncpy(ctx(), z, texte.c_str(), TAILLE_TEXTE);
    dlg_get_sel_boite(page, int32_t(item->no_item), &ie->sel_debut, &ie->sel_fin);
    // A part does not set the field's value itself. Its area is up to date, and the multi-value
    // control is told through an item event so that it can deal with the whole field.
    if (item->type == GENRE_MULTI_VAL) {
        fen_evt ev;
        ev.w[0] = EV_ITEM;
        ev.w[1] = item->no_item;
        multi_evenement(s, page, item, &ev);
        return;
    }
    element_etat* ee = eetat(s, e);
    texte_prendre(s, e->pmrubrique, z, ee);
    // texte_prendre sets the value without notification, so texte_montrer does not run and the
    // field's other items must be refreshed here. The edited item already has its text.
    for (const meta_item* i : items_du_controle(GENRE_TEXTE, e->pmrubrique))
        if (i != item)
            if (fenetre f = item_fenetre(s, i)) dlg_set_libelle(f, int32_t(i->no_item), z);
}

/* ---- check box ---- */

void porte_init(ecran_donnees* s, void* ctl, void* z)
{
    const meta_element* e = element_de(GENRE_PORTE, ctl);
    *static_cast<uint32_t*>(z) = e ? bool_de(defaut_porte(s, e)) : 0;
}

void porte_item_creer(ecran_donnees* s, void*, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    void* z = i->type == GENRE_MULTI_VAL ? zone_item(s, i, nullptr) : nullptr;
    if (!z)
        if (const meta_element* e = element_de(GENRE_PORTE, i->pm)) z = zone(s, e);
    if (z) dlg_set_porte(f, int32_t(i->no_item), int(*static_cast<uint32_t*>(z)));
}

// The word in the area comes from one of three sources: the presence of a value when the type is
// not boolean, the default when a boolean is null, or the boolean itself. Only the default is
// taken back into the field afterwards.
void porte_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    const meta_element* e = ee->element;
    uint32_t* mot = static_cast<uint32_t*>(z);
    bool defaut = false;
    // For other types the box says whether there is a value: null gives 0, anything else 1, even a
    // stored zero.
    if (!est_bool(ee->type)) {
        *mot = (ee->courante.flags & BD_VAL_NUL) ? 0 : 1;
    } else if (ee->courante.flags & BD_VAL_NUL) {
        *mot = bool_de(defaut_porte(s, e));
        defaut = true;
    } else {
        // Only two bytes of the value are read, into a word cleared beforehand, so what follows
        // them cannot check the box. Any nonzero result becomes 1.
        uint32_t b = 0;
        std::memcpy(&b, bd_val(&ee->courante), sizeof(uint16_t));
        *mot = b ? 1 : 0;
    }
    for (const meta_item* i : items_du_controle(GENRE_PORTE, ctl)) {
        fenetre f = item_fenetre(s, i);
        if (!f) continue;
        dlg_set_porte(f, int32_t(i->no_item), int(*mot));
        page_valeur_annoncer(f, int32_t(i->no_item), e, &ee->courante);
    }
    if (defaut) porte_prendre(s, ctl, z, ee);
}

// An unchecked box gives the value 0, not null. Null results only when the field has no type or
// its type is longer than the four-byte word.
void porte_prendre(ecran_donnees* s, void*, void* z, element_etat* ee)
{
    bd_valeur v = valeur_nulle(ee->type);
    uint32_t mot = *static_cast<uint32_t*>(z);
    if (ee->type && ee->type->longueur <= sizeof mot) {
        std::memcpy(bd_val(&v), &mot, sizeof mot);
        v.flags &= ~BD_VAL_NUL;
    }
    element_valeur_set(s, ee, &v, 0);
}

void porte_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item)
{
    // Reduced to 0 or 1, since the area's word is copied as it stands into the field's value.
    uint32_t etat = dlg_get_porte(page, int32_t(item->no_item)) ? 1 : 0;
    if (item->type == GENRE_MULTI_VAL) {
        *static_cast<uint32_t*>(zone_item(s, item, nullptr)) = etat;
        fen_evt ev;
        ev.w[0] = EV_ITEM;
        ev.w[1] = item->no_item;
        multi_evenement(s, page, item, &ev);
        return;
    }
    const meta_element* e = element_de(GENRE_PORTE, item->pm);
    if (!e) return;
    *static_cast<uint32_t*>(zone(s, e)) = etat;
    porte_prendre(s, e->pmrubrique, zone(s, e), eetat(s, e));
    // The value was set without notification, so porte_montrer did not run; the field's other
    // boxes are brought into line here.
    for (const meta_item* i : items_du_controle(GENRE_PORTE, e->pmrubrique))
        if (i != item)
            if (fenetre f = item_fenetre(s, i)) dlg_set_porte(f, int32_t(i->no_item), int(etat));
}

/* ---- combo box (a value list shown as a combo) ---- */

namespace {

meta_vec<meta_domaine> valeurs_combo(const meta_element* e, const void* ctl)
{
    return valeurs_possibles(e, ctl ? static_cast<const meta_vp*>(ctl)->ppmval_possible : meta_vec<meta_domaine>{nullptr});
}

/* The index of the possible value whose number the text reads as; -1 when none. */
int32_t indice_de(meta_vec<meta_domaine> valeurs, const std::string& texte)
{
    uint32_t n = 0;
    // The result is a position in the list, not the value's number: with values numbered 10, 20
    // and 30, the text "20" gives 1, while "2" gives -1.
    if (texte.empty() || str_to_udint(ctx(), &n, texte.c_str()) != 0) return -1;
    for (uint32_t k = 0; k < valeurs.nb(); ++k)
        if (valeurs[k]->valeur == n) return int32_t(k);
    return -1;
}

// Starts from "nothing chosen", then lets a readable default that is in the list replace it. With
// three values and the extra entry allowed, no default gives index 3; without that entry, -1.
// `choisi` is null in both cases, which combo_prendre turns into a null value.
void combo_defaut(const meta_element* e, meta_vec<meta_domaine> valeurs, zone_vp* z)
{
    bool na = false;
    int32_t nb = nb_possibles_na(e, valeurs, &na);
    z->choisi = nullptr;
    z->indice = na ? nb : -1;
    if (e->val_def && *e->val_def) {
        int32_t k = indice_de(valeurs, e->val_def);
        if (k >= 0) {
            z->choisi = valeurs[uint32_t(k)];
            z->indice = k;
        }
    }
}

} // namespace

void combo_init(ecran_donnees*, void* ctl, void* z)
{
    const meta_element* e = element_de(GENRE_COMBO, ctl);
    if (e) combo_defaut(e, valeurs_combo(e, ctl), static_cast<zone_vp*>(z));
}

void combo_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    const meta_multi_val* mv = i->type == GENRE_MULTI_VAL ? static_cast<const meta_multi_val*>(i->pm) : nullptr;
    const meta_element* e = mv ? mv->pmmulti->pmelement : element_de(GENRE_COMBO, ctl);
    meta_vec<meta_domaine> valeurs = mv ? mv->ppmval_possible : valeurs_combo(e, ctl);
    zone_vp* z = static_cast<zone_vp*>(mv ? zone_item(s, i, nullptr) : (e ? zone(s, e) : nullptr));
    int32_t id = int32_t(i->no_item);
    // Emptied first, so that filling the item again does not double its entries.
    dlg_combo_vider(f, id);
    // Each entry carries its possible value as data, which combo_item_evenement reads back. The
    // extra entry carries 0, so choosing it leaves no chosen value. List order must stay that of
    // `valeurs`, because the stored index is a position in it.
    for (const meta_domaine* d : valeurs) dlg_combo_ajouter(f, id, domaine_texte(d).c_str(), reinterpret_cast<intptr_t>(d));
    bool na = false;
    if (e && !mv) nb_possibles_na(e, valeurs, &na);
    if (na) dlg_combo_ajouter(f, id, texte_chaine(5221).c_str(), 0);
    // Comes after the filling, as the index refers to entries that must already exist.
    if (z) dlg_combo_set_sel(f, id, z->indice);
}

void combo_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    const meta_element* e = ee->element;
    meta_vec<meta_domaine> valeurs = valeurs_combo(e, ctl);
    zone_vp* zv = static_cast<zone_vp*>(z);
    bool defaut = ee->courante.flags & BD_VAL_NUL;
    if (defaut) {
        combo_defaut(e, valeurs, zv);
    } else {
        // The value is matched through its text, so the field's type need not be numeric. A value
        // outside the list clears the selection but stays in the field, since only a defaulted
        // value is taken back below.
        int32_t k = indice_de(valeurs, valeur_texte(ee->type, &ee->courante));
        zv->indice = k;
        zv->choisi = k >= 0 ? valeurs[uint32_t(k)] : nullptr;
    }
    for (const meta_item* i : items_du_controle(GENRE_COMBO, ctl))
        if (fenetre f = item_fenetre(s, i)) {
            dlg_combo_set_sel(f, int32_t(i->no_item), zv->indice);
            page_valeur_annoncer(f, int32_t(i->no_item), e, &ee->courante);
        }
    if (defaut) combo_prendre(s, ctl, z, ee);
}

// The chosen number goes through text so that the field's own type does the reading, whatever it
// stores. With nothing chosen the value is null. As in texte_prendre, a reference created by the
// reading passes to the field.
void combo_prendre(ecran_donnees* s, void*, void* z, element_etat* ee)
{
    const zone_vp* zv = static_cast<const zone_vp*>(z);
    bd_valeur v = valeur_nulle(ee->type);
    if (zv->choisi) {
        char t[32] = "";
        uint32_t n = zv->choisi->valeur;
        udint_to_str(ctx(), t, &n);
        valeur_lire(ee->type, t, &v);
    }
    element_valeur_set(s, ee, &v, 0);
}

void combo_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item)
{
    int32_t id = int32_t(item->no_item);
    int32_t k = dlg_combo_get_sel(page, id);
    // Null both when nothing is selected and when the extra entry is; `indice` keeps the two apart
    // on screen, the field's value does not.
    const meta_domaine* d = k >= 0 ? reinterpret_cast<const meta_domaine*>(dlg_combo_get_data(page, id, k)) : nullptr;
    if (item->type == GENRE_MULTI_VAL) {
        zone_vp* z = static_cast<zone_vp*>(zone_item(s, item, nullptr));
        z->indice = k;
        z->choisi = d;
        fen_evt ev;
        ev.w[0] = EV_ITEM;
        ev.w[1] = id;
        multi_evenement(s, page, item, &ev);
        return;
    }
    const meta_element* e = element_de(GENRE_COMBO, item->pm);
    if (!e) return;
    zone_vp* z = static_cast<zone_vp*>(zone(s, e));
    z->indice = k;
    z->choisi = d;
    combo_prendre(s, e->pmrubrique, z, eetat(s, e));
    for (const meta_item* i : items_du_controle(GENRE_COMBO, e->pmrubrique))
        if (i != item)
            if (fenetre f = item_fenetre(s, i)) dlg_combo_set_sel(f, int32_t(i->no_item), k);
}

/* ---- label ---- */

void libelle_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    if (i->type == GENRE_MULTI_VAL) return;
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    std::string texte = dlg_libelle(f, int32_t(i->no_item));
    // An item with no text of its own uses a model made of the title mark alone.
    if (texte.empty()) texte = "^0";
    item_etat* ie = ietat(s, i);
    // The item's state keeps the model until libelle_item_detruire drops its reference, so each
    // creation needs its matching destruction.
    ie->titre = titre_modele_creer(texte.c_str(), 0);
    titres_remplir(s, ie->titre, static_cast<const meta_libelle*>(ctl)->ppmtitre);
    std::string r = titre_modele_texte(ie->titre);
    // When the titles leave nothing but the separator, the label is shown empty.
    dlg_set_libelle(f, int32_t(i->no_item), r == ", " ? "" : r.c_str());
}

void libelle_item_detruire(ecran_donnees* s, void*, const meta_item* i)
{
    if (i->type == GENRE_MULTI_VAL) return;
    item_etat* ie = ietat(s, i);
    if (ie->titre) mm_decr_refc(ctx(), ie->titre);
    // Cleared so that a second destruction does not drop the reference again.
    ie->titre = 0;
}

/* ---- button ---- */

void action_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    // table_statut calls table_actions_activer only when a table's summary changes, so a page
    // created in between gets its button's state here.
    if (fenetre f = item_fenetre(s, i))
        dlg_enable_item(f, int32_t(i->no_item), action_disponible(s, static_cast<const meta_action*>(ctl)));
}

/* ---- popup button ---- */

void popup_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    auto* popup = static_cast<meta_popup*>(ctl);
    // `type` serves as a mark on the popup's shared record: 1 means its entries have been
    // prepared, so further items and pages skip that step. It comes before the window test and so
    // happens even when the page has no dialog.
    if (popup->type != 1) {
        for (const meta_popup_item* pi : popup->ppmpopup_item)
            if (pi->pmelement) prog_popup(pi);
        popup->type = 1;
    }
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    std::string texte = texte_chaine(popup->no_texte);
    // Characters are counted, not bytes, so a single accented letter is also put in upper case.
    if (str_nb_char(ctx(), texte.c_str()) == 1) str_upper(ctx(), texte.data());
    std::string format = texte_chaine(5205);
    std::string label = str_fmt_texte(ctx(), format.empty() ? "%0" : format.c_str(), texte.c_str());
    dlg_set_popup_texte(f, int32_t(i->no_item), label.c_str());
    dlg_set_libelle(f, int32_t(i->no_item), label.c_str());
    // The menu starts with its label and no entries here. It belongs to the item until
    // popup_item_detruire takes it back.
    menu_h m = 0;
    menu_creer_avec_texte(ctx(), &m, label.c_str(), 0);
    dlg_set_popup(f, int32_t(i->no_item), m);
}

void popup_item_detruire(ecran_donnees* s, void*, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    if (menu_h m = dlg_get_popup(f, int32_t(i->no_item))) {
        // Detached before it is destroyed, so the item does not keep the handle of a menu that is
        // gone.
        dlg_set_popup(f, int32_t(i->no_item), 0);
        menu_detruire(m);
    }
}

/* ---- user-drawn item ---- */

void user_item_init(ecran_donnees*, void* ctl, void*)
{
    const meta_element* e = element_de(GENRE_USER_ITEM, ctl);
    if (e && e->ppmch_int_tab.nb()) prog_chemin_join(chemin_de(e));
}

// Draws nothing itself: it invalidates the items, and user_item_dessiner reads the field's current
// value when each is repainted.
void user_item_montrer(ecran_donnees* s, void* ctl, void*, element_etat*)
{
    for (const meta_item* i : items_du_controle(GENRE_USER_ITEM, ctl))
        if (fenetre f = item_fenetre(s, i)) dlg_inval_item(f, int32_t(i->no_item));
}

void user_item_dessiner(ecran_donnees* s, fenetre, const meta_item* item, fen_evt* e)
{
    auto* ui = static_cast<const meta_user_item*>(item->pm);
    const meta_element* el = ui ? ui->pmelement : nullptr;
    if (!el) return;
    element_etat* ee = eetat(s, el);
    ii occ{};
    // Without a single current occurrence the drawing still goes on, with a null identifier, so a
    // drawing procedure must accept one.
    if (!table_occ_unique(s, el->pmtable, &occ)) occ = ii{};
    port_h port = port_h(e->w[2]);
    rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])};
    if (meta_procedure p = proc_de(ui->pmproc)) {
        // The cast fixes the signature a drawing procedure must have; its result is ignored, and
        // nothing more is drawn after it.
        reinterpret_cast<int (*)(port_h, const ii*, const meta_element*, const bd_valeur*, const rect*)>(p)(
            port, &occ, el, &ee->courante, &r);
        return;
    }
    // With no procedure the item shows the same text a list cell would for this field, fitted to
    // the rectangle's width.
    std::string t = liste_cellule_texte(s, &occ, el, &ee->courante);
    if (t.empty()) return;
    move_abs(port, r.x1, r.y1);
    string_fit2(port, t.c_str(), -1, r.x2 - r.x1, 1);
}

/* ---- list column ---- */

void colonne_item_creer(ecran_donnees* s, void*, const meta_item* i)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    rect r{};
    dlg_get_item_rect(f, int32_t(i->no_item), &r);
    item_etat* ie = ietat(s, i);
    // Only the horizontal edges are kept: the item on the page serves to give the column its left
    // and right bounds.
    ie->gauche = r.x1;
    ie->droite = r.x2;
}
