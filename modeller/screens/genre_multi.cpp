/*
** modeller/screens/genre_multi.cpp  --  multi-valued fields: one value shown through several parts
**
** A multi-valued field hands every step to its own procedure (`multi.pmproc`)
** in a request: split the value into the parts' areas, compose it back, a
** part's control was used, a page was made or is ending, enable.  The engine
** keeps the parts' areas and shows them in their controls on every page that
** shows the field.
**
** Interface (genres.h, ecran_int.h):  multi_init, multi_liberer, multi_montrer, multi_prendre,
**     multi_activer, multi_val_item_creer, multi_val_item_detruire, multi_evenement
*/
#include "modeller/screens/genres.h"

#include "platform/base/gui/menu.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

const meta_multi* multi_de(const void* ctl) { return static_cast<const meta_multi*>(ctl); }

// Slot 0 holds the count, so callers pass data() + 1: the procedure indexes parts from 0 and can
// find the count just before them. With three parts, items has four slots, items[0] is 3 and the
// first part is at items[1]. The vectors own just the arrays, so the object must outlive the call
// that receives its pointers.
struct parts {
    std::vector<intptr_t> items;      /* [0] the count, then one item per part (0 when none) */
    std::vector<void*> zones;         /* [0] the count, then one area per part */
    bool sur_page = false;
};

// With a null page, just the areas are filled and the item slots stay 0, which suits requests that
// concern the value and not a window.
parts parts_de(ecran_donnees* s, const meta_multi* m, const meta_page* page)
{
    parts p;
    uint32_t nb = m->ppmmulti_val.nb();
    p.items.assign(size_t(nb) + 1, 0);
    p.zones.assign(size_t(nb) + 1, nullptr);
    p.items[0] = intptr_t(nb);
    p.zones[0] = reinterpret_cast<void*>(uintptr_t(nb));
    for (uint32_t k = 0; k < nb; ++k) {
        const meta_multi_val* mv = m->ppmmulti_val[k];
        // A label part has no area, so its slot stays null and code that walks the zones must test
        // the type before using one.
        if (mv->type != GENRE_LIBELLE) p.zones[k + 1] = part<void>(s, mv->offset);
        if (!page) continue;
        for (const meta_item* i : mv->ppmitem)
            if (i->pmpage == page) {
                p.items[k + 1] = reinterpret_cast<intptr_t>(i);
                p.sur_page = true;
            }
    }
    return p;
}

// Fills what the requests have in common; the caller sets the code and the arrays, and may replace
// fields afterwards. With preparer false it stops after the context and the field description, so
// the teardown callers set zone_champ themselves. The request must arrive zeroed, because fields
// not set here are left as they are.
void requete(ecran_donnees* s, const meta_element* e, multi_requete& r, bool preparer)
{
    r.ctx = ctx();
    r.multi = multi_de(e->pmrubrique);
    if (!preparer) return;
    element_etat* ee = eetat(s, e);
    r.base = s->base;
    r.lien_cle = ii_de_objet(0);
    r.courant = ii_de_objet(0);
    r.porteur = ii_de_objet(0);
    if (!table_occ_unique(s, e->pmtable, &r.courant)) {
        // Puts the null identifier back, whatever the lookup left there, so the procedure can tell
        // that there is no single current occurrence.
        r.courant = ii_de_objet(0);
        for (const meta_element* ve : e->pmtable->ppmelement) {
            // Looks for the link key in the first addable inter-neighbour element whose attribute
            // has a key. The search ends there even when that element's value is null, and
            // lien_cle then stays null.
            if (genre_element(ve) != GENRE_VOISIN_INTER || !(ve->flags & EF_AJOUT) || !ve->pmattr || !ve->pmattr->pm_cle)
                continue;
            element_etat* vee = eetat(s, ve);
            /* Set through ii_poser: the identifier starts null, and its flag must follow the object. */
            if (!(vee->courante.flags & BD_VAL_NUL)) {
                db_objet o{};
                std::memcpy(&o, bd_val(&vee->courante), sizeof o);
                ii_poser(&r.lien_cle, o);
            }
            break;
        }
    } else {
        // With a single occurrence known, the element's path is followed from it to the object
        // that carries the field.
        chemin_suivre(s->base, chemin_de(e), &r.courant, &r.porteur);
    }
    r.zone_champ = zone(s, e);
    // This points at the element's live value, not at a copy. scinder and multi_prendre swap in
    // their own value before the call.
    r.valeur = &ee->courante;
    r.actif = (ee->etat & EE_ACTIF) ? 1 : 0;
}

// A field without a resolvable procedure gets no call and the request stays as prepared. The
// procedure's return value is not used.
void appeler(const meta_multi* m, multi_requete& r)
{
    if (meta_procedure p = proc_de(m->pmproc)) reinterpret_cast<int (*)(multi_requete*)>(p)(&r);
}

/* Shows each part's area in its control on one page. */
void page_montrer(ecran_donnees* s, const meta_element* e, const meta_page* page, const meta_item* sauf)
{
    const meta_multi* m = multi_de(e->pmrubrique);
    page_etat* pe = petat(s, page);
    if (!(pe->flags & PE_EXISTE)) return;
    fenetre f = pe->fen;
    parts p = parts_de(s, m, page);
    for (uint32_t k = 0; k < m->ppmmulti_val.nb(); ++k) {
        const meta_multi_val* mv = m->ppmmulti_val[k];
        auto* i = reinterpret_cast<const meta_item*>(p.items[k + 1]);
        // Skips parts that are not on this page, the control given as sauf, and items that the
        // window does not hold.
        if (!i || i == sauf || !dlg_item_existe(f, int32_t(i->no_item))) continue;
        int32_t id = int32_t(i->no_item);
        void* z = p.zones[k + 1];
        switch (mv->type) {
        case GENRE_TEXTE: dlg_set_libelle(f, id, static_cast<const char*>(z)); break;
        case GENRE_CHOIX: {
            auto* c = static_cast<zone_choix*>(z);
            // The buttons of a choice have consecutive ids. With no_item 10, three values and
            // index 1, the range is 10 to 12 and 11 is selected. A count of 0 is taken as 1 so
            // that the last id does not fall below the first.
            dlg_set_choix(f, id, id + int32_t(c->nb ? c->nb : 1) - 1, id + c->indice);
            break;
        }
        case GENRE_PORTE: dlg_set_porte(f, id, int(*static_cast<uint32_t*>(z))); break;
        // A user item has no content to set here; it is invalidated, and its drawing event reaches
        // the procedure through multi_evenement.
        case GENRE_USER_ITEM: dlg_inval_item(f, id); break;
        case GENRE_VP: {
            auto* v = static_cast<zone_vp*>(z);
            std::string t = v->choisi ? domaine_texte(v->choisi) : texte_chaine(v->indice != -1 ? 5221 : 5220);
            dlg_set_popup_texte(f, id, t.c_str());
            break;
        }
        case GENRE_COMBO: dlg_combo_set_sel(f, id, static_cast<zone_vp*>(z)->indice); break;
        default: break;
        }
    }
    multi_requete r{};
    // Code 6 comes after the standard controls are filled, so the procedure can adjust them or
    // fill what the switch leaves alone.
    r.code = 6;
    requete(s, e, r, true);
    r.items = p.items.data() + 1;
    r.zones = p.zones.data() + 1;
    r.page = f;
    appeler(m, r);
}

// The first part's items serve as the list of pages that show the field, so each part-bearing page
// is expected to hold an item of that first part.
void pages_montrer(ecran_donnees* s, const meta_element* e, const meta_item* sauf)
{
    const meta_multi* m = multi_de(e->pmrubrique);
    if (!m->ppmmulti_val.nb()) return;
    for (const meta_item* i : m->ppmmulti_val[0]->ppmitem)
        if (i != sauf && item_fenetre(s, i)) page_montrer(s, e, i->pmpage, sauf);
}

// Code 5 turns the value v into the parts' areas. v is passed separately because it may be a
// default that the element does not hold yet. Controls are not touched here: pages_montrer copies
// the areas to them.
void scinder(ecran_donnees* s, const meta_element* e, bd_valeur* v, const meta_page* page)
{
    const meta_multi* m = multi_de(e->pmrubrique);
    parts p = parts_de(s, m, page);
    multi_requete r{};
    r.code = 5;
    requete(s, e, r, true);
    r.valeur = v;
    r.zones = p.zones.data() + 1;
    if (page) r.items = p.items.data() + 1;
    appeler(m, r);
}

} // namespace

void multi_init(ecran_donnees* s, void* ctl, void* z)
{
    const meta_multi* m = multi_de(ctl);
    auto* zm = static_cast<zone_multi*>(z);
    std::memset(zm, 0, sizeof *zm);
    // The value -1 means that no text part has been found; multi_val_item_creer works it out again
    // for each page it creates.
    zm->mots[4] = uintptr_t(-1);
    if (!m || !m->pmelement) return;
    for (const meta_multi_val* mv : m->ppmmulti_val) {
        void* pz = part<void>(s, mv->offset);
        if (mv->type == GENRE_CHOIX) {
            auto* c = static_cast<zone_choix*>(pz);
            // The area borrows the list from the field description and does not own it.
            c->valeurs = reinterpret_cast<meta_domaine* const*>(mv->ppmval_possible.elements);
            c->nb = mv->ppmval_possible.nb();
            c->indice = 0;
        } else if (mv->type == GENRE_VP || mv->type == GENRE_COMBO) {
            auto* v = static_cast<zone_vp*>(pz);
            // Without possible values choisi is null while the index is 0, so page_montrer shows
            // text 5221 and not 5220.
            v->choisi = mv->ppmval_possible.nb() ? mv->ppmval_possible[0] : nullptr;
            v->indice = 0;
        }
    }
    parts p = parts_de(s, m, nullptr);
    multi_requete r{};
    r.code = 0;
    requete(s, m->pmelement, r, true);
    r.zones = p.zones.data() + 1;
    appeler(m, r);
    // The split comes last, since it writes into areas that the presets above and the code 0
    // request have prepared.
    scinder(s, m->pmelement, &eetat(s, m->pmelement)->courante, nullptr);
}

void multi_liberer(ecran_donnees* s, void* ctl, void* z)
{
    const meta_multi* m = multi_de(ctl);
    if (!m || !m->pmelement) return;
    parts p = parts_de(s, m, nullptr);
    multi_requete r{};
    r.code = 1;
    requete(s, m->pmelement, r, false);
    r.zone_champ = z;
    r.zones = p.zones.data() + 1;
    appeler(m, r);
}

void multi_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee)
{
    const meta_element* e = ee->element;
    bd_valeur v = ee->courante;
    bool defaut = false;
    // A null field with a default is shown as that default; the default is read into the local v,
    // leaving the element's own value alone for now.
    if ((v.flags & BD_VAL_NUL) && e->val_def && ee->type) defaut = valeur_lire(ee->type, e->val_def, &v);
    scinder(s, e, &v, nullptr);
    pages_montrer(s, e, nullptr);
    // The default becomes the field's value by being composed back from the areas just split. v is
    // emptied on this path alone, because otherwise it still shares its content with the element.
    if (defaut) {
        multi_prendre(s, ctl, z, ee);
        valeur_vider(&v);
    }
}

// Code 4 composes the areas into v, which starts null, so a procedure that writes nothing leaves
// the field null. Going through element_valeur_set, and not straight into the element's value,
// lets the engine handle the change.
void multi_prendre(ecran_donnees* s, void* ctl, void*, element_etat* ee)
{
    const meta_multi* m = multi_de(ctl);
    bd_valeur v = valeur_nulle(ee->type);
    parts p = parts_de(s, m, nullptr);
    multi_requete r{};
    r.code = 4;
    requete(s, ee->element, r, true);
    r.valeur = &v;
    r.zones = p.zones.data() + 1;
    appeler(m, r);
    element_valeur_set(s, ee, &v, 0);
}

void multi_activer(ecran_donnees* s, void* ctl, int actif)
{
    const meta_multi* m = multi_de(ctl);
    if (!m || !m->pmelement || !m->ppmmulti_val.nb()) return;
    for (const meta_item* i : m->ppmmulti_val[0]->ppmitem) {
        fenetre f = item_fenetre(s, i);
        if (!f) continue;
        parts p = parts_de(s, m, i->pmpage);
        multi_requete r{};
        r.code = 8;
        requete(s, m->pmelement, r, true);
        r.items = p.items.data() + 1;
        r.zones = p.zones.data() + 1;
        r.page = f;
        // Must follow requete, which has just set actif from the element's present state.
        r.actif = actif;
        appeler(m, r);
    }
}

void multi_val_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    auto* mv = static_cast<const meta_multi_val*>(ctl);
    const meta_multi* m = mv ? mv->pmmulti : nullptr;
    // Only the first part acts, on behalf of all parts of the page. The others return here, so the
    // controls are created once and the procedure gets one request per page.
    if (!m || !m->pmelement || !m->ppmmulti_val.nb() || m->ppmmulti_val[0] != mv) return;
    const meta_element* e = m->pmelement;
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    // The split precedes the creation of the controls, because their creators read the areas to
    // show their first state.
    scinder(s, e, &eetat(s, e)->courante, i->pmpage);
    parts p = parts_de(s, m, i->pmpage);
    auto* zm = static_cast<zone_multi*>(zone(s, e));
    zm->mots[4] = uintptr_t(-1);
    for (uint32_t k = 0; k < m->ppmmulti_val.nb(); ++k) {
        const meta_multi_val* x = m->ppmmulti_val[k];
        auto* xi = reinterpret_cast<const meta_item*>(p.items[k + 1]);
        if (!xi) continue;
        // The type 0xFFFF is tested first so that genre_de is not asked for it.
        if (x->type != 0xFFFF)
            if (auto creer = genre_de(x->type).item_creer) creer(s, const_cast<meta_multi_val*>(x), xi);
        // Keeps the index of the first text part present on this page: with a choice followed by
        // two texts, it is 1.
        if (x->type == GENRE_TEXTE && zm->mots[4] == uintptr_t(-1)) zm->mots[4] = k;
    }
    multi_requete r{};
    r.code = 2;
    requete(s, e, r, true);
    r.items = p.items.data() + 1;
    r.zones = p.zones.data() + 1;
    r.page = f;
    r.premier_texte = int32_t(zm->mots[4]);
    appeler(m, r);
}

void multi_val_item_detruire(ecran_donnees* s, void* ctl, const meta_item* i)
{
    auto* mv = static_cast<const meta_multi_val*>(ctl);
    const meta_multi* m = mv ? mv->pmmulti : nullptr;
    if (!m || !m->pmelement || !m->ppmmulti_val.nb() || m->ppmmulti_val[0] != mv) return;
    parts p = parts_de(s, m, i->pmpage);
    multi_requete r{};
    // Code 3 is sent before the parts' own destroyers run, so the procedure still finds the
    // controls in place.
    r.code = 3;
    requete(s, m->pmelement, r, false);
    r.items = p.items.data() + 1;
    r.zones = p.zones.data() + 1;
    r.page = item_fenetre(s, i);
    r.zone_champ = zone(s, m->pmelement);
    appeler(m, r);
    for (uint32_t k = 0; k < m->ppmmulti_val.nb(); ++k) {
        const meta_multi_val* x = m->ppmmulti_val[k];
        auto* xi = reinterpret_cast<const meta_item*>(p.items[k + 1]);
        if (xi && x->type != 0xFFFF)
            if (auto detruire = genre_de(x->type).item_detruire) detruire(s, const_cast<meta_multi_val*>(x), xi);
    }
}

int multi_evenement(ecran_donnees* s, fenetre page, const meta_item* item, fen_evt* e)
{
    auto* mv = static_cast<const meta_multi_val*>(item->pm);
    const meta_multi* m = mv ? mv->pmmulti : nullptr;
    if (!m || !m->pmelement) return 0;
    const meta_element* el = m->pmelement;
    uint32_t indice = 0;
    for (uint32_t k = 0; k < m->ppmmulti_val.nb(); ++k)
        if (m->ppmmulti_val[k] == mv) indice = k;
    parts p = parts_de(s, m, item->pmpage);
    // These events go to the procedure first, as code 7, so that it can change the areas before
    // they are composed. Other events go straight to composing.
    if (e->w[0] == EV_POPUP_OUVRIR || e->w[0] == EV_ITEM_DESSINER || e->w[0] == EV_ITEM || e->w[0] == EV_COMBO ||
        e->w[0] == EV_POPUP_COMMANDE) {
        multi_requete r{};
        r.code = 7;
        requete(s, el, r, true);
        r.part = indice;
        r.items = p.items.data() + 1;
        r.zones = p.zones.data() + 1;
        r.page = page;
        r.evt = e;
        appeler(m, r);
    }
    // Drawing an item or opening a popup does not change the value, so nothing is composed or
    // shown again.
    if (e->w[0] == EV_ITEM_DESSINER || e->w[0] == EV_POPUP_OUVRIR) return 1;
    // The used control's area must be up to date by now: choix_evenement and vp_popup_evenement
    // write it before calling. The used item is then spared from the refresh.
    multi_prendre(s, const_cast<meta_multi*>(m), zone(s, el), eetat(s, el));
    pages_montrer(s, el, item);
    return 1;
}
