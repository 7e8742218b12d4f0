/*
** repository/api/db_explore.cpp  --  the explorer of the object store
**
** A tree of the objects reachable from a root on the left (a node per
** object or vector that can be opened further) and the content of the
** shown node on the right (its slots, or its elements).  A node's children
** are made on its first expansion and kept until the window closes; the
** left list is the tree flattened again after each change, which is cheap
** next to what a developer can read.
**
** Interface (db_hidcom.h):  db_explore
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
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens a modeless two-list browser over objects of the store, its state kept in one explorateur
// that belongs to the window once the window exists. Events reach exec, which expands or collapses
// nodes through basculer and changes the shown node through montrer; both have construire make
// missing children. basculer then flattens the tree into the row table, and montrer looks its node
// up there, so a node must be flattened before it can be selected. The right list reads the shown
// node's children directly, including those that cannot be opened and so have no row on the left.
constexpr int32_t LISTE_GAUCHE = 1;
constexpr int32_t LISTE_DROITE = 2;

// Children are held by unique_ptr, so their addresses stay fixed while the vector grows. Parent
// links, the row table and the shown node are plain pointers that rely on this.
struct noeud {
    uint32_t niveau = 0;
    bool extensible = false, vecteur = false, developpe = false, construit = false;
    db_objet objet = 0;             /* the value, the element, or the slot itself */
    db_objet slot = 0;              /* the slot an object's child stands for; 0 for an element */
    int32_t index = -1;             /* an element's index */
    noeud* parent = nullptr;
    std::vector<std::unique_ptr<noeud>> enfants;
};

struct explorateur {
    db_contexte* bd = nullptr;
    fenetre fen = 0;
    bool premiere_activation = true;
    noeud racine;
    noeud* montre = nullptr;
    // May have been collapsed by its last toggle, so chercher also tests developpe before
    // searching it.
    noeud* dernier_developpe = nullptr;
    std::vector<noeud*> lignes;     /* the left list's rows */
};

/* Whether a value can be opened further: an object, or a vector of objects
** with elements (or not loaded yet, which opening loads). */
bool ouvrable(db_contexte* bd, db_objet o, bool* vecteur)
{
    *vecteur = false;
    if (!o || !db_est_objet(bd, o)) return false;
    if (!dbx_est_vecteur(bd, o)) return true;
    *vecteur = true;
    // A vector not loaded yet counts as openable before its elements are known; once opened it may
    // turn out to have none.
    if (db_pf_delta(db_obj_pfns(bd, o)) && db_vob_non_charge(bd, o)) return true;
    return dbx_taille_elem(bd, o) == 4 && !dbx_elements(bd, o).empty();
}

// Runs once per node and keeps the result, so collapsing and expanding again finds the same
// children and whatever was expanded below them. Elements added to a vector afterwards get no node
// here.
void construire(explorateur* x, noeud* n)
{
    if (n->construit) return;
    n->construit = true;
    db_contexte* bd = x->bd;
    auto ajouter = [&](db_objet objet, db_objet slot, int32_t index) {
        auto e = std::make_unique<noeud>();
        e->niveau = n->niveau + 1;
        e->objet = objet;
        e->slot = slot;
        e->index = index;
        e->parent = n;
        e->extensible = ouvrable(bd, objet, &e->vecteur);
        n->enfants.push_back(std::move(e));
    };
    if (n->vecteur) {
        std::vector<db_objet> v = dbx_elements(bd, n->objet);
        for (size_t i = 0; i < v.size(); ++i) ajouter(v[i], 0, int32_t(i));
        return;
    }
    for (db_objet s : dbx_slots(bd, db_obj_classe(bd, n->objet))) {
        uint8_t v[16];
        db_objet valeur = 0;
        // Only a slot that holds object handles is read as one, since the bytes of another type
        // would pass for a handle. A failed read leaves valeur at 0, the same as a null reference.
        if (dbx_type_objet(bd, dbx_type_slot(bd, s)) && dbx_lire(bd, s, n->objet, v)) std::memcpy(&valeur, v, 4);
        if (valeur) ajouter(valeur, s, -1);
        else {
            // A slot with no object to follow still needs a row on the right, so it stands for
            // itself. Its handle goes through ouvrable like any value, hence the two flags are
            // cleared afterwards.
            ajouter(s, s, -1);
            n->enfants.back()->extensible = false;
            n->enfants.back()->vecteur = false;
        }
    }
}

std::string texte_noeud(explorateur* x, const noeud* n)
{
    if (n->slot) return dbx_nom_slot(x->bd, n->slot);
    return dbx_texte_objet(x->bd, n->objet);
}

// Goes depth first, parent before children. Nodes expanded below a collapsed one keep their flag
// and reappear with it.
void aplatir(explorateur* x, noeud* n)
{
    x->lignes.push_back(n);
    if (!n->developpe) return;
    for (auto& e : n->enfants)
        if (e->extensible) aplatir(x, e.get());
}

void gauche_remplir(explorateur* x)
{
    x->lignes.clear();
    aplatir(x, &x->racine);
    liste_invalide(x->fen, LISTE_GAUCHE);
    liste_set(x->fen, LISTE_GAUCHE, int32_t(x->lignes.size()));
}

void basculer(explorateur* x, noeud* n, bool toujours)
{
    if (!n->extensible) {
        sys_beep();
        return;
    }
    construire(x, n);
    n->developpe = toujours ? true : !n->developpe;
    x->dernier_developpe = n;
    gauche_remplir(x);
}

/* The right list's rows of a node: its slots, or its elements. */
size_t nb_contenu(explorateur* x, noeud* n)
{
    construire(x, n);
    return n->enfants.size();
}

void montrer(explorateur* x, noeud* n)
{
    x->montre = n;
    std::string chemin;
    std::vector<const noeud*> v;
    // Inserting each ancestor in front makes the path read from the root: slot B under slot A of
    // root R gives R.A.B.
    for (const noeud* p = n; p; p = p->parent) v.insert(v.begin(), p);
    for (const noeud* p : v) {
        if (!chemin.empty()) chemin += ".";
        chemin += texte_noeud(x, p);
    }
    char prefixe[64] = "Exploring - ";
    sys_get_str_ind2(x->bd->ctx, nullptr, prefixe, sizeof prefixe, DB_HC_LISTE + 1, 1);
    std::string titre = (prefixe + chemin).substr(0, 300);
    fen_set_titre(x->fen, titre.c_str());
    liste_invalide(x->fen, LISTE_DROITE);
    // nb_contenu builds the children before giving their number, and the text event later answers
    // from those same children.
    liste_set(x->fen, LISTE_DROITE, int32_t(nb_contenu(x, n)));
    liste_select(x->fen, LISTE_DROITE, -1, 0);
    // A node below a collapsed parent, or one that cannot be opened, has no row; the right list
    // then changes while the left selection stays as it was.
    for (size_t i = 0; i < x->lignes.size(); ++i)
        if (x->lignes[i] == n) {
            liste_select(x->fen, LISTE_GAUCHE, -1, 0);
            liste_select(x->fen, LISTE_GAUCHE, int32_t(i), 1);
            liste_montrer_select(x->fen, LISTE_GAUCHE);
        }
}

std::string texte_valeur(explorateur* x, const noeud* parent, const noeud* e)
{
    // An element is described by its own object. A slot's value is read from the parent instead,
    // because e->objet may be the slot itself.
    if (!e->slot) return dbx_texte_objet(x->bd, e->objet);
    return dbx_prefixe_lien(x->bd, e->slot) + dbx_texte_valeur(x->bd, e->slot, parent->objet);
}

// Searches the elements of a vector; on a node with slots it beeps. From the left list it looks in
// the last toggled node, if still expanded, and shows the match; from the right list it looks in
// the shown node and selects the row.
void chercher(explorateur* x, int32_t item, const char* tape)
{
    noeud* n = item == LISTE_GAUCHE ? x->dernier_developpe : x->montre;
    if (!n || !n->vecteur || (item == LISTE_GAUCHE && !n->developpe)) {
        sys_beep();
        return;
    }
    construire(x, n);
    std::vector<std::string> textes;
    for (auto& e : n->enfants) textes.push_back(texte_valeur(x, n, e.get()));
    int32_t k = dbx_chercher(textes, tape);
    if (k < 0) return;
    if (item == LISTE_GAUCHE) {
        montrer(x, n->enfants[size_t(k)].get());
    } else {
        liste_select(x->fen, LISTE_DROITE, -1, 0);
        liste_select(x->fen, LISTE_DROITE, k, 1);
        liste_montrer_select(x->fen, LISTE_DROITE);
    }
}

void droite_ouvrir(explorateur* x, int32_t ligne)
{
    noeud* n = x->montre;
    if (!n || ligne < 0 || size_t(ligne) >= n->enfants.size() || !n->enfants[size_t(ligne)]->extensible) {
        sys_beep();
        return;
    }
    noeud* e = n->enfants[size_t(ligne)].get();
    // The shown node may be collapsed on the left. It is expanded first, so that the flattening
    // done by basculer can give e a row for montrer to select.
    n->developpe = true;
    basculer(x, e, true);
    montrer(x, e);
}

int exec(fenetre d, fen_evt* ev)
{
    auto* x = reinterpret_cast<explorateur*>(fen_get_data(d, 0));
    if (!x) return 0;
    db_contexte* bd = x->bd;
    switch (ev->w[0]) {
    case EV_CREER:
        // Stored first, because gauche_remplir and montrer reach the lists through it.
        x->fen = d;
        if (x->racine.extensible) {
            construire(x, &x->racine);
            x->racine.developpe = true;
            x->dernier_developpe = &x->racine;
        }
        // The rows must exist before montrer looks for the root among them. The root gets its row
        // even when it cannot be opened.
        gauche_remplir(x);
        montrer(x, &x->racine);
        fen_montrer(d, 1);
        return 1;
    case EV_ACTIVER:
        // The window is placed on its first activation and not again, so one the user has moved
        // stays put when reactivated.
        if (x->premiere_activation) {
            x->premiere_activation = false;
            if (fenetre top = fen_get_top(bd->ctx, FEN_BUREAU)) {
                rect r;
                fen_get_pos(top, &r);
                fen_set_pos(d, &r, FEN_POS_PLACER);
            }
        }
        return 0;
    case EV_LISTE_COLONNES: {
        int32_t g = int32_t(ev->w[2]);
        if (ev->w[1] == LISTE_GAUCHE) {
            liste_add_column(d, LISTE_GAUCHE, g, 400, 0, "");
        } else {
            liste_add_column(d, LISTE_DROITE, g, 120, 0, "");
            liste_add_column(d, LISTE_DROITE, g + 120, 160, 0, "");
            liste_add_column(d, LISTE_DROITE, g + 280, 400, 0, "");
        }
        return 1;
    }
    case EV_LISTE_TEXTES: {
        size_t i = size_t(ev->w[2]);
        if (ev->w[1] == LISTE_GAUCHE) {
            if (i >= x->lignes.size()) return 1;
            const noeud* n = x->lignes[i];
            std::string t(size_t(n->niveau) * 2, ' ');
            liste_add_text_str(d, LISTE_GAUCHE, (t + texte_noeud(x, n)).c_str());
            return 1;
        }
        noeud* n = x->montre;
        if (!n || i >= n->enfants.size()) return 1;
        const noeud* e = n->enfants[i].get();
        // A slot row names the declared type of the slot, whatever the class of its value. An
        // element has no slot, so its own class is named, or class 0 for a null element.
        if (e->slot) {
            liste_add_text_str(d, LISTE_DROITE, dbx_nom_classe(bd, dbx_type_slot(bd, e->slot)).c_str());
            liste_add_text_str(d, LISTE_DROITE, dbx_nom_slot(bd, e->slot).c_str());
        } else {
            liste_add_text_str(d, LISTE_DROITE, dbx_nom_classe(bd, e->objet ? db_obj_classe(bd, e->objet) : 0).c_str());
            liste_add_text_fmt(d, LISTE_DROITE, "[%ld]", long(e->index));
        }
        liste_add_text_str(d, LISTE_DROITE, texte_valeur(x, n, e).c_str());
        return 1;
    }
    case EV_LISTE_SELECTION: {
        if (ev->w[1] != LISTE_GAUCHE) return 0;
        int32_t k = liste_get_suivant(d, LISTE_GAUCHE, -1);
        if (k < 0 || size_t(k) >= x->lignes.size()) return 1;
        noeud* n = x->lignes[size_t(k)];
        // Shift toggles the clicked node and leaves the right list on the node it shows. A plain
        // click on the node already shown does nothing.
        if (fen_get_key_state(bd->ctx) & MOD_MAJ) basculer(x, n, false);
        else if (n != x->montre) montrer(x, n);
        return 1;
    }
    case EV_LISTE_DOUBLE_CLIC:
        if (ev->w[1] == LISTE_DROITE) droite_ouvrir(x, int32_t(ev->w[2]));
        return 1;
    case EV_LISTE_FRAPPE: {
        const char* tape = reinterpret_cast<const char*>(ev->w[2]);
        int32_t item = int32_t(ev->w[1]);
        if (!tape) return 1;
        if (tape[0] == ' ' && tape[1] == 0) {
            if (item == LISTE_DROITE) droite_ouvrir(x, liste_get_suivant(d, LISTE_DROITE, -1));
            else if (x->montre) basculer(x, x->montre, false);
            return 1;
        }
        if (tape[0] == '\\' && item == LISTE_DROITE && x->montre) {
            /* Shows the shown node again with its first visible child row selected. */
            for (size_t i = 0; i < x->lignes.size(); ++i)
                if (x->lignes[i]->parent == x->montre) {
                    montrer(x, x->montre);
                    liste_select(d, LISTE_GAUCHE, -1, 0);
                    liste_select(d, LISTE_GAUCHE, int32_t(i), 1);
                    break;
                }
        }
        chercher(x, item, tape);
        return 1;
    }
    case EV_FERMER:
        dlg_terminer(d);
        return 1;
    case EV_DETRUIRE:
        // Cleared before the block is freed, so an event that still arrives finds null and returns
        // at the top.
        fen_set_data(d, 0, 0);
        delete x;
        return 0;
    default:
        return 0;
    }
}

} // namespace

uintptr_t db_explore(db_contexte* bd, db_objet racine)
{
    if (!racine) racine = bd->racine;
    if (!db_est_objet(bd, racine)) {
        sys_beep();
        return 0;
    }
    dlg_modele m;
    if (!dlg_modele_trouver(bd->ctx, nullptr, DB_HC_DIALOGUE, &m)) {
        sys_beep();
        return 0;
    }
    /* The tree takes a quarter of the width; the content the rest. */
    dlg_controle_modele droite;
    // The right list starts as a copy of the left one and so keeps its height. With a width of 200
    // the left list gets 50, the gap 4 and the right list 146, which adds up to 200 again.
    for (dlg_controle_modele& c : m.controles)
        if (c.id == LISTE_GAUCHE) {
            droite = c;
            int32_t total = c.cx;
            c.cx = total / 4;
            droite.id = LISTE_DROITE;
            droite.x = c.x + c.cx + 4;
            droite.cx = total - c.cx - 4;
        }
    // Added after the loop, because growing the vector inside it would invalidate the iteration
    // and the reference c.
    m.controles.push_back(droite);
    auto* x = new explorateur;
    x->bd = bd;
    x->racine.objet = racine;
    // Must be set before the window is made: the creation event decides from it whether to expand
    // the root.
    x->racine.extensible = ouvrable(bd, racine, &x->racine.vecteur);
    fenetre f = 0;
    try {
        dlg_creer_modele(bd->ctx, &f, fen_get_top(bd->ctx, FEN_BUREAU), m, DLG_NON_MODAL, exec, sizeof x, &x);
    } catch (...) {
        // Once f is set, the destroy event frees the block, and deleting it here too would free it
        // twice.
        if (!f) delete x;
        throw;
    }
    return f;
}
