/*
** modeller/screens/comptes_concepts.cpp  --  pages that count an owner's occurrences of some concepts
**
** The record, its trigger and the list of the counting pages (Schema
** Description, Project Description).  The trigger watches the counted
** concepts and redraws the row of one whose occurrence of this owner was
** added or destroyed; tens of concepts at most, so rows are found by a scan.
**
** Interface (comptes_concepts.h):  comptes_exec, comptage_de
** Calls:                           repository/api (triggers, bdut_nb_voisins), platform/base/gui
*/
#include "modeller/screens/comptes_concepts.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/store/data_base.h"

#include <cstring>
#include <vector>

namespace {

// Takes a counting page's window events through comptes_exec, which makes, uses and releases one
// record per page. Making the page resolves the concept names, stores the record's handle in the
// window slot and, when the base is not shared, adds a trigger that carries the record's address.
// No count is stored: each one is read from the repository when the list asks for a row's text, so
// redrawing a row is enough to update it. The record must stay at its address until its trigger is
// deleted.
enum : uint32_t { TAG_ZDAT = 0x5A444154 /* "ZDAT" */ };
/* The record lives in a window slot: the list's own data may be gone when the dialog is destroyed. */
constexpr int SLOT = 3;

contexte_module* ctx() { return qor_ctx(); }

// Row i keeps the index of name i even when the name resolves to nothing. A concept missing from
// the meta-model leaves null pointers, and its row then shows blank texts instead of shifting the
// others.
void concepts_remplir(const comptes_page& p)
{
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), p.lien, uint32_t(-1));
    for (int32_t i = 0; i < p.nb_lignes; ++i) {
        compte_concept& c = p.concepts[i];
        c.comp = shell::comp_si(p.noms[i]);
        c.lien = c.comp && u ? bd_find_pmattr_tf(ctx(), c.comp, u, uint32_t(-1)) : nullptr;
        c.oppose = c.lien && c.lien->pmdir && c.lien->pmdir->pmdir_dest ? c.lien->pmdir->pmdir_dest->pmattr : nullptr;
    }
}

void trig_compter(trig_appel* t)
{
    comptage* z = nullptr;
    if (!t->donnees) return;
    std::memcpy(&z, t->donnees, sizeof z);
    if (!z || !fen_existe(z->page)) return;
    for (int32_t i = 0; i < z->nb_lignes; ++i) {
        const compte_concept& c = z->concepts[i];
        if (c.comp != t->comp) continue;
        /* A destroyed occurrence cannot be read any more: its row is redrawn, a row too many costs nothing. */
        ii proprio{};
        // Only an owner that was read and differs from the page's rules the row out. A missing
        // link, a failed join or a null owner falls through to the redraw.
        if (c.lien && t->statut != BD_STATUT_DETRUIT && bdut_join(t->base, t->occurrence, c.lien, &proprio) &&
            !ii_est_nul(&proprio) && !ii_egaux(&proprio, &z->proprio))
            return;
        liste_invalide(z->page, z->item, i);
    }
}

void creer(fenetre f, const comptes_page& p)
{
    concepts_remplir(p);
    bd_base* b = ecran_db_get(f);
    if (!b) return;
    hmem h = mm_alloc(ctx(), TAG_ZDAT, sizeof(comptage), 1);
    auto* z = static_cast<comptage*>(mm_ptr(ctx(), h));
    ecran_table_principale(f, &z->proprio);
    z->page = f;
    z->item = p.i_liste;
    z->nb_lignes = p.nb_lignes;
    z->concepts = p.concepts;
    // Counting starts at once in an unshared base; in a shared one it waits for compter().
    z->compter = b->partage ? 0 : 1;
    if (!b->partage) {
        std::vector<const meta_comp*> comps;
        for (int32_t i = 0; i < p.nb_lignes; ++i)
            if (p.concepts[i].comp) comps.push_back(p.concepts[i].comp);
        comptage* donnee = z;
        // Unresolved names are left out of the array, so 5 names with 2 unresolved pass -3. The
        // data is the pointer itself, which trig_compter copies back out.
        z->trigger = bd_trig_add(ctx(), 0xA043, &trig_compter, -int(comps.size()), comps.data(),
                                 uint32_t(sizeof donnee), &donnee);
        dlg_montrer_item(f, p.i_compter, 0);
    }
    // Stored before the list gets its rows, because text requests reach the record through this
    // slot.
    fen_set_data(f, SLOT, intptr_t(h));
    if (p.montrer) p.montrer(f, z);
    liste_set(f, p.i_liste, p.nb_lignes);
}

void liberer(fenetre f)
{
    hmem h = hmem(fen_get_data(f, SLOT));
    if (!h || !mm_est_valide(h)) return;
    auto* z = static_cast<comptage*>(mm_ptr(ctx(), h));
    // The trigger goes before the reference to the record is dropped, since it would otherwise
    // hold the address of a released block.
    if (z->trigger) bd_trig_del(ctx(), z->trigger);
    fen_set_data(f, SLOT, 0);
    mm_decr_refc(ctx(), h);
}

void ligne_textes(fenetre f, const comptes_page& p, comptage* z, int32_t ligne)
{
    if (ligne < 0 || ligne >= z->nb_lignes) return;
    const compte_concept& c = z->concepts[ligne];
    std::string nom = c.comp ? p.nom(c.comp) : std::string();
    liste_add_text_str(f, p.i_liste, nom.c_str());
    std::string nombre;
    bd_base* b = ecran_db_get(f);
    // An owner with no occurrences shows "0"; a blank means the count was not taken or could not
    // be.
    if (z->compter && b && c.oppose && !ii_est_nul(&z->proprio) && bd_pii_existe(b, &z->proprio)) {
        base_courante_garde g(b);
        uint32_t nb = 0;
        bdut_nb_voisins(b, &z->proprio, c.oppose, &nb);
        char t[32] = "";
        udint_to_str(ctx(), t, &nb);
        nombre = t;
    }
    liste_add_text_str(f, p.i_liste, nombre.c_str());
}

// The question is asked until it is accepted once. The flag then stays set for the life of the
// record, even when a refresh changes the owner.
void compter(fenetre f, const comptes_page& p, comptage* z)
{
    if (!z->compter) {
        std::string q = shell::chaine(p.chaine_precharger);
        if (dlg_alerte2(ctx(), "", q.c_str(), ALERTE_ATTENTION, BOUTONS_OK_ANNULER, p.reponse_defaut) != REP_OK) return;
        z->compter = 1;
    }
    liste_set(f, p.i_liste, z->nb_lignes);
}

/* The owner the page shows changed (a refresh): counts follow it. */
void recibler(fenetre f, const comptes_page& p, comptage* z)
{
    ecran_table_principale(f, &z->proprio);
    if (z->trigger) {
        comptage* donnee = z;
        bd_trig_upd(ctx(), z->trigger, 0x0020, uint32_t(sizeof donnee), &donnee);
    }
    if (p.montrer) p.montrer(f, z);
    liste_set(f, p.i_liste, z->nb_lignes);
}

}  // namespace

comptage* comptage_de(fenetre f)
{
    hmem h = hmem(fen_get_data(f, SLOT));
    return h && mm_est_valide(h) ? static_cast<comptage*>(mm_ptr(ctx(), h)) : nullptr;
}

bool comptes_exec(fenetre f, fen_evt* e, const comptes_page& p, int* r)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    if (code == EV_CREER) {
        *r = ecran_page_exec(f, e);
        // Runs after the default procedure, and the test keeps a repeated creation event from
        // adding a second record and trigger.
        if (!comptage_de(f)) creer(f, p);
        return true;
    }
    if (code == EV_DETRUIRE) {
        liberer(f);
        *r = ecran_page_exec(f, e);
        return true;
    }
    comptage* z = comptage_de(f);
    // When the page does not follow refreshes, this event is not taken here and normally goes back
    // to the caller.
    if (code == 1002 && p.suit_rafraichir) {
        *r = ecran_page_exec(f, e);
        if (z) recibler(f, p, z);
        return true;
    }
    if (id == p.i_liste) switch (code) {
        case EV_LISTE_COLONNES:
            liste_reset_columns(f, p.i_liste);
            liste_add_column_from_static2(f, p.i_liste, p.i_entete_concept, 150);
            liste_add_column_from_static2(f, p.i_liste, p.i_entete_nombre, 60);
            *r = 1;
            return true;
        case EV_LISTE_TEXTES:
            // Without a record no text is added, yet the request still counts as handled.
            if (z) ligne_textes(f, p, z, int32_t(e->w[2]));
            *r = 1;
            return true;
        case EV_LISTE_DESSINER:
        case EV_LISTE_PEUT_DEPLACER: *r = 0; return true;
        // Answered here so that selecting, clicking or typing in the list never reaches the
        // caller's own handling.
        case EV_LISTE_SELECTION:
        case EV_LISTE_DOUBLE_CLIC:
        case EV_LISTE_FRAPPE:
        case EV_LISTE_CLIC: *r = 1; return true;
        default: break;
        }
    if (code == EV_ITEM && id == p.i_compter && z) {
        compter(f, p, z);
        *r = 1;
        return true;
    }
    // *r is left untouched on this path, so the caller must set its own answer.
    return false;
}
