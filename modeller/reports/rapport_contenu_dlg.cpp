/*
** modeller/reports/rapport_contenu_dlg.cpp  --  Report Contents: concepts and descriptors, their order and options
**
** Two lists: the concepts available in the current scope (the record keeps
** them at the head of its list), and the descriptors of the one selected
** concept.  Check marks in the rows and the check boxes under the lists
** flip the options of the rows; dragging a row reorders the report.  All of
** it acts on the record at once, and marks it modified.
**
** Interface (rapport_contenu_dlg.h):  rapport_contenu_dlg, rapport_contenu_proc, rapport_contenu_deplacer
** Calls:  modeller/reports (record, labels), platform/base (dialogs, lists, font chooser)
*/
#include "modeller/reports/rapport_contenu_dlg.h"

#include "modeller/reports/rapport_int.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <algorithm>
#include <cstring>

using namespace rap;

namespace {

// Items 9 and 18 are also the values callers of rapport_contenu_deplacer pass to name a list, so
// they must agree with the header as well as with the dialog.
enum : int32_t {
    L_CONCEPTS = 9, L_DESCRIPTEURS = 18, C_COLONNES = 17, C_PAGE = 3, C_IMPRIME = 4, D_PAGE = 5, D_IMPRIME = 6,
    B_FONTE_LIBELLE = 7, B_FONTE_VALEUR = 8,
};
constexpr uint32_t LISTE_LIBELLES_EXTENSION = 1103;

// Lives on the stack of rapport_contenu_dlg and is reached through the window's data. A row number
// of the concept list is directly an index in p->concepts, and montre points into that same
// vector, so whatever reorders the vector must set montre again.
struct dlg_contenu {
    rapport_params* p = nullptr;
    int32_t nb_concepts = 0;          /* rows shown: the concepts available in the scope */
    rapport_concept* montre = nullptr;   /* whose descriptors are shown; null: none */
};

dlg_contenu* etat(fenetre dlg) { return reinterpret_cast<dlg_contenu*>(fen_get_data(dlg, 0)); }

void modifie(dlg_contenu* d) { d->p->flags |= RAPPORT_MODIFIE; }

// Null when no concept or several are selected; callers test it before using a descriptor row as
// an index.
std::vector<rapport_descripteur>* descripteurs(dlg_contenu* d)
{
    return d->montre ? &d->montre->descripteurs : nullptr;
}

std::string libelle_descripteur(const rapport_descripteur& r)
{
    if (r.genre == RDESC_CHAMP_UTILISATEUR) return r.nom;
    // The position in noms is also the entry read in the label list: "regle_deriv" gives entry 2.
    // An attribute not named here keeps the descriptor's own label.
    if (r.lien && r.attr) {
        static const char* const noms[] = {"gabarit", "est_deriv_fn", "regle_deriv", "les_valeur_col", "les_colonne"};
        for (uint32_t i = 0; i < 5; ++i)
            if (std::strcmp(r.attr->nom, noms[i]) == 0) return shell::liste(LISTE_LIBELLES_EXTENSION, i);
    }
    return r.libelle;
}

/* Rows of a list as a vector of row numbers, in order. */
std::vector<int32_t> selection(fenetre dlg, int32_t item)
{
    std::vector<int32_t> v;
    // The search starts before the first row, at -1, and a negative answer ends it.
    for (int32_t i = liste_get_suivant(dlg, item, -1); i >= 0; i = liste_get_suivant(dlg, item, i)) v.push_back(i);
    return v;
}

// Boxes are enabled as soon as one row is selected, but show an option only when exactly one is.
// With several rows they stand unchecked whatever the options are, since the rows may differ.
void boites_poser(fenetre dlg, dlg_contenu* d)
{
    std::vector<int32_t> sc = selection(dlg, L_CONCEPTS);
    for (int32_t b : {C_COLONNES, C_PAGE, C_IMPRIME}) dlg_enable_item(dlg, b, !sc.empty());
    const rapport_concept* un = sc.size() == 1 ? &d->p->concepts[size_t(sc[0])] : nullptr;
    dlg_set_porte(dlg, C_COLONNES, un && (un->options & RC_EN_COLONNES));
    dlg_set_porte(dlg, C_PAGE, un && (un->options & RC_NOUVELLE_PAGE));
    dlg_set_porte(dlg, C_IMPRIME, un && (un->options & RC_IMPRIME));
    std::vector<int32_t> sd = selection(dlg, L_DESCRIPTEURS);
    for (int32_t b : {D_PAGE, D_IMPRIME, B_FONTE_LIBELLE, B_FONTE_VALEUR}) dlg_enable_item(dlg, b, !sd.empty());
    const rapport_descripteur* dd = sd.size() == 1 && descripteurs(d) ? &(*descripteurs(d))[size_t(sd[0])] : nullptr;
    dlg_set_porte(dlg, D_PAGE, dd && (dd->options & RDESC_NOUVELLE_PAGE));
    dlg_set_porte(dlg, D_IMPRIME, dd && (dd->options & RDESC_IMPRIME));
}

void descripteurs_montrer(fenetre dlg, dlg_contenu* d)
{
    std::vector<int32_t> sc = selection(dlg, L_CONCEPTS);
    // Descriptors are shown for a single selected concept; with two selected the list is emptied
    // rather than mixing both.
    d->montre = sc.size() == 1 ? &d->p->concepts[size_t(sc[0])] : nullptr;
    liste_set(dlg, L_DESCRIPTEURS, d->montre ? int32_t(d->montre->descripteurs.size()) : 0);
    // Selected rows are used as plain indexes in the shown concept's descriptors, so a selection
    // left from the previous concept would designate unrelated ones.
    liste_select(dlg, L_DESCRIPTEURS, -1, 0);
    liste_invalide(dlg, L_DESCRIPTEURS);
}

// Column 0 is the label and the check marks start at 1. Their order must match the cells added by
// textes and the bits tables in clic.
void colonnes(fenetre dlg, int32_t item)
{
    if (item == L_CONCEPTS) {
        liste_add_column_from_static2(dlg, item, 16, 220);
        liste_add_column_from_static2(dlg, item, 19, 40, LISTE_COL_COCHE);
        liste_add_column_from_static2(dlg, item, 15, 40, LISTE_COL_COCHE);
        liste_add_column_from_static2(dlg, item, 14, 40, LISTE_COL_COCHE);
    } else {
        liste_add_column_from_static2(dlg, item, 13, 220);
        liste_add_column_from_static2(dlg, item, 12, 40, LISTE_COL_COCHE);
        liste_add_column_from_static2(dlg, item, 11, 40, LISTE_COL_COCHE);
    }
}

void textes(fenetre dlg, dlg_contenu* d, int32_t item, int32_t ligne)
{
    if (item == L_CONCEPTS) {
        // The record may hold more concepts than the list shows: those from nb_concepts on are not
        // available in the scope.
        if (ligne < 0 || ligne >= d->nb_concepts) return;
        const rapport_concept& c = d->p->concepts[size_t(ligne)];
        liste_add_text_str(dlg, item, c.libelle);
        liste_add_text_bool(dlg, item, (c.options & RC_EN_COLONNES) != 0);
        liste_add_text_bool(dlg, item, (c.options & RC_NOUVELLE_PAGE) != 0);
        liste_add_text_bool(dlg, item, (c.options & RC_IMPRIME) != 0);
        return;
    }
    auto* v = descripteurs(d);
    if (!v || ligne < 0 || size_t(ligne) >= v->size()) return;
    const rapport_descripteur& r = (*v)[size_t(ligne)];
    liste_add_text_str(dlg, item, libelle_descripteur(r).c_str());
    /* A user's field reads apart from the meta-model's attributes. */
    if (r.genre == RDESC_CHAMP_UTILISATEUR) liste_add_style(dlg, item, 1);
    liste_add_text_bool(dlg, item, (r.options & RDESC_NOUVELLE_PAGE) != 0);
    liste_add_text_bool(dlg, item, (r.options & RDESC_IMPRIME) != 0);
}

/* A click on a check mark flips that option of that row. */
void clic(fenetre dlg, dlg_contenu* d, int32_t item, int32_t ligne, int32_t colonne)
{
    // Column 0 holds the label, which has nothing to flip.
    if (colonne < 1 || ligne < 0) return;
    if (item == L_CONCEPTS) {
        if (ligne >= d->nb_concepts) return;
        static const uint32_t bits[] = {RC_EN_COLONNES, RC_NOUVELLE_PAGE, RC_IMPRIME};
        if (colonne > 3) return;
        // Column 2 of a concept gives bits[1], RC_NOUVELLE_PAGE; the exclusive or flips that bit
        // and leaves the others. Only the clicked row changes, even when others are selected.
        d->p->concepts[size_t(ligne)].options ^= bits[colonne - 1];
    } else {
        auto* v = descripteurs(d);
        if (!v || size_t(ligne) >= v->size() || colonne > 2) return;
        static const uint32_t bits[] = {RDESC_NOUVELLE_PAGE, RDESC_IMPRIME};
        (*v)[size_t(ligne)].options ^= bits[colonne - 1];
    }
    modifie(d);
    liste_invalide(dlg, item, ligne);
    // The clicked row may be the single selected one, whose options the boxes display.
    boites_poser(dlg, d);
}

// Unlike a click in a row, a box imposes its own state on the whole selection: rows with mixed
// options all end up alike.
void boite_appliquer(fenetre dlg, dlg_contenu* d, int32_t boite)
{
    const bool coche = dlg_get_porte(dlg, boite) != 0;
    auto poser = [coche](uint32_t& options, uint32_t bit) { options = coche ? options | bit : options & ~bit; };
    if (boite == C_COLONNES || boite == C_PAGE || boite == C_IMPRIME) {
        uint32_t bit = boite == C_COLONNES ? RC_EN_COLONNES : boite == C_PAGE ? RC_NOUVELLE_PAGE : RC_IMPRIME;
        for (int32_t i : selection(dlg, L_CONCEPTS)) poser(d->p->concepts[size_t(i)].options, bit);
        liste_invalide(dlg, L_CONCEPTS);
    } else if (auto* v = descripteurs(d)) {
        uint32_t bit = boite == D_PAGE ? RDESC_NOUVELLE_PAGE : RDESC_IMPRIME;
        for (int32_t i : selection(dlg, L_DESCRIPTEURS)) poser((*v)[size_t(i)].options, bit);
        liste_invalide(dlg, L_DESCRIPTEURS);
    }
    modifie(d);
}

void fonte_changer(fenetre dlg, dlg_contenu* d, bool libelle)
{
    auto* v = descripteurs(d);
    std::vector<int32_t> sd = selection(dlg, L_DESCRIPTEURS);
    if (!v || sd.empty()) return;
    // Several descriptors may have different fonts, so the chooser then starts from the default
    // one; a single descriptor offers its current font.
    fonte f = rapport_fonte_defaut();
    if (sd.size() == 1) f = libelle ? (*v)[size_t(sd[0])].fonte_libelle : (*v)[size_t(sd[0])].fonte_valeur;
    // Leaving the chooser without a font changes no descriptor and does not mark the record.
    if (!fonte_select(ctx(), dlg, &f)) return;
    for (int32_t i : sd) (libelle ? (*v)[size_t(i)].fonte_libelle : (*v)[size_t(i)].fonte_valeur) = f;
    modifie(d);
}

}  // namespace

// The target is the row's final position, because the row is removed before being inserted. In A B
// C D, moving 0 to 2 leaves B C D, then gives B C A D; moving 2 to 0 gives C A B D.
void rapport_contenu_deplacer(fenetre dlg, int32_t item, int32_t de, int32_t vers)
{
    dlg_contenu* d = etat(dlg);
    if (!d || de == vers || de < 0 || vers < 0) return;
    if (item == L_CONCEPTS) {
        // Both ends must be among the shown rows. This keeps the available concepts together at
        // the head, which the count made at EV_CREER depends on.
        if (de >= d->nb_concepts || vers >= d->nb_concepts) return;
        auto& v = d->p->concepts;
        /* The shown concept's descriptors stay shown: keep its place by identity. */
        const meta_comp* montre = d->montre ? d->montre->pmcomp : nullptr;
        rapport_concept c = std::move(v[size_t(de)]);
        v.erase(v.begin() + de);
        v.insert(v.begin() + vers, std::move(c));
        // The search cannot fail here, as the concept has just been put back in the vector. The
        // old pointer would now designate whichever concept took that slot.
        if (montre) d->montre = &v[size_t(rapport_concept_trouver(d->p, montre))];
    } else {
        auto* v = descripteurs(d);
        if (!v || size_t(de) >= v->size() || size_t(vers) >= v->size()) return;
        rapport_descripteur r = std::move((*v)[size_t(de)]);
        v->erase(v->begin() + de);
        v->insert(v->begin() + vers, std::move(r));
    }
    liste_invalide(dlg, item);
    liste_select(dlg, item, -1, 0);
    // The selection follows the moved row, so the boxes set below describe it at its new place.
    liste_select(dlg, item, vers, 1);
    modifie(d);
    boites_poser(dlg, d);
}

int rapport_contenu_proc(fenetre dlg, fen_evt* e)
{
    dlg_contenu* d = etat(dlg);
    switch (e->w[0]) {
    case EV_CREER: {
        // The parameter is the address of a pointer, not of the structure: rapport_contenu_dlg
        // passes the pointer itself as creation data. It is stored at once because later events
        // find the state only through the window.
        d = *reinterpret_cast<dlg_contenu* const*>(e->w[1]);
        fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(d));
        d->nb_concepts = 0;
        for (const rapport_concept& c : d->p->concepts) {
            // Counting stops at the first unavailable concept; an available one placed after it
            // would not be shown.
            if (!(c.options & RC_DISPONIBLE)) break;
            ++d->nb_concepts;
        }
        liste_set(dlg, L_CONCEPTS, d->nb_concepts);
        liste_set(dlg, L_DESCRIPTEURS, 0);
        boites_poser(dlg, d);
        return 1;
    }
    case EV_LISTE_COLONNES: colonnes(dlg, int32_t(e->w[1])); return 1;
    case EV_LISTE_TEXTES: textes(dlg, d, int32_t(e->w[1]), int32_t(e->w[2])); return 1;
    case EV_LISTE_SELECTION:
        // The descriptors must be switched before the boxes are set, since boites_poser reads them
        // through montre.
        if (e->w[1] == L_CONCEPTS) descripteurs_montrer(dlg, d);
        boites_poser(dlg, d);
        return 1;
    case EV_LISTE_CLIC: clic(dlg, d, int32_t(e->w[1]), int32_t(e->w[2]), int32_t(e->w[3])); return 1;
    // Every row may be dragged; rapport_contenu_deplacer refuses the moves that are out of range.
    case EV_LISTE_PEUT_DEPLACER: return 1;
    case EV_LISTE_DEPLACEE:
        rapport_contenu_deplacer(dlg, int32_t(e->w[1]), int32_t(e->w[2]), int32_t(e->w[4]));
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case C_COLONNES: case C_PAGE: case C_IMPRIME: case D_PAGE: case D_IMPRIME:
            boite_appliquer(dlg, d, int32_t(e->w[1]));
            return 1;
        case B_FONTE_LIBELLE: case B_FONTE_VALEUR: fonte_changer(dlg, d, e->w[1] == B_FONTE_LIBELLE); return 1;
        default: return dlg_defaut(dlg, e);
        }
    default: return dlg_defaut(dlg, e);
    }
}

void rapport_contenu_dlg(rapport_params* p)
{
    // The window keeps the address of this local, which is valid because the modal call returns
    // only once the dialog is closed.
    dlg_contenu d;
    d.p = p;
    dlg_contenu* adresse = &d;
    fenetre dlg = 0;
    fenetre parent = p->fenetre ? fenetre(reinterpret_cast<intptr_t>(p->fenetre)) : 0;
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_RAPPORT_CONTENU, DLG_MODAL, rapport_contenu_proc, sizeof adresse, &adresse);
}
