/*
** repository/api/db_explore_show.cpp  --  the object view and the vector view of the developer menu
**
** db_show opens a modeless window on one engine object (a row per slot) or
** on a vector of objects (a row per element, one slot's values beside them
** when chosen in the "Show" popup, sorted on it with Shift).  Views open
** views: a double click shows the row's object in a new window placed
** beside the one it came from.
**
** Interface (db_hidcom.h):  db_show
** Calls:  repository/store (generic object interface), platform/base GUI half
*/
#include "repository/api/db_explore_int.h"
#include "repository/api/db_hidcom.h"

#include "repository/store/db_corps.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows one object, or the elements of a vector, in a modeless window whose state is one
// show_bloc. db_show settles what to show and hands the block to the window; exec fills the list
// from it and frees it on destruction. A choice in the popup changes the text texte_element gives
// for the rows and, with Shift, has trier replace the vector by a sorted copy that the block owns.
// A double click calls db_show again, which makes a separate block for the new view.
constexpr int32_t ITEM_LISTE = 1;
constexpr int32_t ITEM_SHOW = 2;

struct show_bloc {
    db_contexte* bd;
    fenetre proprietaire;
    fenetre depuis;
    fenetre fen = 0;
    uint16_t vecteur;
    // Set once objet is a copy made by trier; it tells trier and the destroy event that the block
    // has to release it.
    uint16_t trie = 0;
    db_objet objet;                 /* the sorted copy once there is one */
    db_objet classe;                /* for a vector: its elements' class */
    std::vector<db_objet> slots;
    db_objet slot_choisi = 0;
    uint32_t nb = 0;
    int32_t index;
};

// Multiplies before dividing, so the result is rounded down once: 1500 gives 56, 3000 gives 113
// and 4500 gives 170.
int32_t pixels(int32_t unites) { return unites * 96 / 2540; }

std::string texte_element(show_bloc* b, db_objet e)
{
    if (!b->slot_choisi) return dbx_texte_objet(b->bd, e);
    db_objet classe_slot = db_rec<db_corps_slot>(b->bd, b->slot_choisi)->hclass;
    // The popup's slots come from the first element's class, so an element of another class may
    // lack the chosen one. Such elements, and null ones, are answered here without reading the
    // slot.
    if (!e || !db_class_is_a(b->bd, db_obj_classe(b->bd, e), classe_slot)) return "N/A";
    return dbx_texte_valeur(b->bd, b->slot_choisi, e);
}

// Read again from objet at each call, so the rows follow the sorted copy as soon as trier installs
// it.
std::vector<db_objet> elements(show_bloc* b) { return dbx_elements(b->bd, b->objet); }

/* Orders elements by the chosen slot's values; elements without one first. */
struct tri_arg {
    db_contexte* bd;
    db_objet slot;
    int sens;
};
int comparer(const void* a, const void* b, db_tri_arg* arg)
{
    auto* t = static_cast<tri_arg*>(arg->arg);
    db_objet x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    uint8_t vx[16], vy[16];
    bool px = dbx_lire(t->bd, t->slot, x, vx), py = dbx_lire(t->bd, t->slot, y, vy);
    // A missing value ranks below a present one, and two missing values are equal. The direction
    // is applied afterwards, so a descending sort puts the elements without value last.
    int r = px != py ? (px ? 1 : -1)
                     : !px ? 0 : db_type_compare_ordre(t->bd, dbx_type_slot(t->bd, t->slot), vx, vy);
    // Reduced to -1, 0 or 1 before the direction is applied, since negating the lowest int would
    // overflow.
    r = r < 0 ? -1 : r > 0;
    return r * t->sens;
}

void trier(show_bloc* b, bool descendant)
{
    // Sorting a copy leaves the order of the stored vector alone. A later sort duplicates the
    // previous copy before releasing it; on the first sort objet is not the block's to release.
    db_objet copie = db_obj_dupliquer(b->bd, b->objet);
    tri_arg t{b->bd, b->slot_choisi, descendant ? -1 : 1};
    db_vec_sort(b->bd, copie, comparer, &t);
    if (b->trie) db_obj_release(b->bd, b->objet);
    b->objet = copie;
    b->trie = 1;
}

// A vector of 12 elements reads "Name (12)", and "Name (12) [3]" when opened from row 3 of another
// view. A single object has no count, and a negative index adds no brackets.
void titre_poser(show_bloc* b)
{
    char t[400];
    if (b->vecteur)
        std::snprintf(t, sizeof t, "%s (%ld)", dbx_nom_classe(b->bd, b->classe).c_str(), long(b->nb));
    else
        std::snprintf(t, sizeof t, "%s", dbx_nom_classe(b->bd, b->classe).c_str());
    std::string titre = t;
    if (b->index >= 0) {
        std::snprintf(t, sizeof t, " [%ld]", long(b->index));
        titre += t;
    }
    fen_set_titre(b->fen, titre.c_str());
}

int exec(fenetre d, fen_evt* e)
{
    auto* b = reinterpret_cast<show_bloc*>(fen_get_data(d, 0));
    if (!b) return 0;
    db_contexte* bd = b->bd;
    switch (e->w[0]) {
    case EV_CREER:
        b->fen = d;
        titre_poser(b);
        if (b->vecteur) {
            for (db_objet s : b->slots) {
                char t[200];
                std::snprintf(t, sizeof t, "%-20.20s (%s)", dbx_nom_slot(bd, s).c_str(),
                              dbx_nom_classe(bd, dbx_type_slot(bd, s)).c_str());
                dlg_combo_ajouter(d, ITEM_SHOW, t, intptr_t(s));
            }
            /* The title entry: no slot chosen. */
            dlg_combo_set_sel(d, ITEM_SHOW, 0);
            liste_set(d, ITEM_LISTE, int32_t(b->nb));
        } else {
            liste_set(d, ITEM_LISTE, int32_t(b->slots.size()));
        }
        if (b->depuis) fen_set_pos(d, nullptr, FEN_POS_RELATIF | FEN_POS_MONTRER, b->depuis);
        fen_montrer(d, 1);
        return 1;
    case EV_LISTE_COLONNES: {
        int32_t g = int32_t(e->w[2]);
        if (b->vecteur) {
            liste_add_column(d, ITEM_LISTE, g, pixels(1500), 0, "");
            liste_add_column(d, ITEM_LISTE, g + pixels(1500), 600, 0, "");
        } else {
            liste_add_column(d, ITEM_LISTE, g, pixels(1500), 0, "");
            liste_add_column(d, ITEM_LISTE, g + pixels(1500), pixels(3000), 0, "");
            liste_add_column(d, ITEM_LISTE, g + pixels(4500), 600, 0, "");
        }
        return 1;
    }
    case EV_LISTE_TEXTES: {
        size_t i = size_t(e->w[2]);
        if (b->vecteur) {
            std::vector<db_objet> v = elements(b);
            // nb was counted when the view opened, while the elements are read now, so a row past
            // their present end gets no text.
            if (i >= v.size()) return 1;
            liste_add_text_fmt(d, ITEM_LISTE, "[%ld]", long(i));
            liste_add_text_str(d, ITEM_LISTE, texte_element(b, v[i]).c_str());
            return 1;
        }
        if (i >= b->slots.size()) return 1;
        db_objet s = b->slots[i];
        liste_add_text_str(d, ITEM_LISTE, dbx_nom_classe(bd, dbx_type_slot(bd, s)).c_str());
        liste_add_text_str(d, ITEM_LISTE, dbx_nom_slot(bd, s).c_str());
        liste_add_text_str(d, ITEM_LISTE, (dbx_prefixe_lien(bd, s) + dbx_texte_valeur(bd, s, b->objet)).c_str());
        return 1;
    }
    case EV_LISTE_DOUBLE_CLIC: {
        size_t i = size_t(e->w[2]);
        if (b->vecteur) {
            std::vector<db_objet> v = elements(b);
            // The index is the row number, so after a sort the new title gives the position in the
            // sorted copy. The owner is passed on unchanged; d is the window the new one is placed
            // beside.
            if (i < v.size()) db_show(bd, v[i], 0, b->proprietaire, d, int32_t(i));
        } else if (i < b->slots.size()) {
            // db_show reads the slot's value itself, and beeps when the slot holds no object to
            // show.
            db_show(bd, b->objet, b->slots[i], b->proprietaire, d, -1);
        }
        return 1;
    }
    case EV_COMBO: {
        if (!b->vecteur || e->w[1] != ITEM_SHOW) return 0;
        int32_t k = dlg_combo_get_sel(d, ITEM_SHOW);
        if (k < 0) return 1;
        b->slot_choisi = db_objet(dlg_combo_get_data(d, ITEM_SHOW, k));
        int mods = fen_get_key_state(bd->ctx);
        // Ctrl together with Shift sorts in descending order. Without Shift, or with no slot
        // chosen, the rows keep their present order, even that of an earlier sort.
        if (b->slot_choisi && (mods & MOD_MAJ)) trier(b, (mods & MOD_CTRL) != 0);
        liste_invalide(d, ITEM_LISTE);
        liste_set(d, ITEM_LISTE, int32_t(b->nb));
        return 1;
    }
    case EV_LISTE_FRAPPE: {
        if (!b->vecteur) return 0;
        std::vector<std::string> textes;
        // Uses the texts as displayed, so typing searches the chosen slot's values, or the object
        // names when no slot is chosen.
        for (db_objet o : elements(b)) textes.push_back(texte_element(b, o));
        int32_t k = dbx_chercher(textes, reinterpret_cast<const char*>(e->w[2]));
        if (k < 0) return 1;
        liste_set_top(d, ITEM_LISTE, k);
        liste_select(d, ITEM_LISTE, -1, 0);
        liste_select(d, ITEM_LISTE, k, 1);
        return 1;
    }
    case EV_FERMER:
        dlg_terminer(d);
        return 1;
    case EV_DETRUIRE:
        if (b->trie) db_obj_release(bd, b->objet);
        fen_set_data(d, 0, 0);
        delete b;
        return 0;
    default:
        return 0;
    }
}

} // namespace

uintptr_t db_show(db_contexte* bd, db_objet obj, db_objet slot, uintptr_t proprietaire, uintptr_t depuis, int32_t index)
{
    if (slot) {
        uint8_t v[16];
        if (!dbx_type_objet(bd, dbx_type_slot(bd, slot)) || !dbx_lire(bd, slot, obj, v)) {
            sys_beep();
            return 0;
        }
        // The value replaces the object it was read from, and then passes the same tests as an
        // object given directly.
        std::memcpy(&obj, v, 4);
    }
    if (!obj || !db_est_objet(bd, obj)) {
        sys_beep();
        return 0;
    }
    bool vecteur = dbx_est_vecteur(bd, obj);
    std::vector<db_objet> elems;
    if (vecteur) {
        elems = dbx_elements(bd, obj);
        // Also true of a vector that holds something other than object references, for which
        // dbx_elements returns nothing.
        if (elems.empty()) {
            sys_beep();
            return 0;
        }
        // A lone element is shown directly, under the index given by the caller. The step is not
        // repeated: an element that is itself a vector is shown by its slots.
        if (elems.size() == 1) {
            obj = elems[0];
            vecteur = false;
        }
    }
    // The values follow the field order of show_bloc, so a field added or moved there has to be
    // matched here.
    auto* b = new show_bloc{bd, fenetre(proprietaire), fenetre(depuis), 0, uint16_t(vecteur), 0, obj, 0, {}, 0, 0,
                            index};
    if (vecteur) {
        b->nb = uint32_t(elems.size());
        // The first element decides the class in the title and the slots in the popup; if it is
        // null, the class stays 0.
        b->classe = elems[0] ? db_obj_classe(bd, elems[0]) : 0;
    } else {
        b->classe = db_obj_classe(bd, obj);
    }
    b->slots = dbx_slots(bd, b->classe);
    dlg_modele m;
    if (!dlg_modele_trouver(bd->ctx, nullptr, DB_HC_DIALOGUE, &m)) {
        delete b;
        sys_beep();
        return 0;
    }
    if (vecteur) {
        /* The "Show" popup at the top, the list below it. */
        dlg_controle_modele popup;
        popup.id = ITEM_SHOW;
        popup.genre = CTL_COMBO;
        popup.x = 0;
        popup.y = 0;
        popup.cx = 120;
        popup.cy = 12;
        char t[64] = "Show";
        sys_get_str_ind2(bd->ctx, nullptr, t, sizeof t, DB_HC_LISTE + 1, 2);
        popup.texte = t;
        for (dlg_controle_modele& c : m.controles)
            if (c.id == ITEM_LISTE) {
                // The top moves down by as much as the height shrinks, so the bottom edge stays: y
                // 0 and height 100 become 14 and 86. The popup's height of 12 then leaves a gap of
                // 2.
                c.y += 14;
                c.cy -= 14;
            }
        m.controles.push_back(popup);
    }
    fenetre f = 0;
    try {
        dlg_creer_modele(bd->ctx, &f, fenetre(proprietaire), m, DLG_NON_MODAL, exec, sizeof b, &b);
    } catch (...) {
        // While f is 0 no window holds the block, so it is freed here; otherwise that is left to
        // the destroy event.
        if (!f) delete b;
        throw;
    }
    return f;
}
