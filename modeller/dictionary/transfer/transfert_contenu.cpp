/*
** modeller/dictionary/transfer/transfert_contenu.cpp  --  the Transfer Contents (2010) and
**                                                         Descriptor Values (2020) dialogs
**
** Where the user chooses what a transfer carries and in what order: the
** concepts and, for the one selected, its descriptors, each with its width,
** prefix and suffix, and for an enumerated descriptor the text written for
** each value.  Every change is made at once in the window's record; OK and
** Cancel only close, so the parameters are marked modified as soon as
** something changes.  Dragging rows reorders the concept blocks and the
** fields of the data file.
**
** Interface (transfert.h):  transfert_contenu_dlg
** Calls:  platform/base/gui (dialogs, lists), modeller/dictionary/transfer (Special Characters)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_str.h"

#include <algorithm>

using namespace trf;

namespace {

// Lets the user edit a transfert_params record through two modal dialogs, one for concepts and
// descriptors and one for the values of a single descriptor. Both procedures find their state
// through a pointer kept in window data slot 0. The lists hold only row counts: the texts are
// fetched from the record when a row is asked for, so a change needs just an invalidation to show.
// A row number is the index in the matching vector. Selecting one concept sets concept_choisi, on
// which the descriptor side depends, and most handled events end by recomputing which buttons are
// enabled.
constexpr int32_t DLG_CONTENU = 2010;
constexpr int32_t DLG_VALEURS = 2020;

/* Items of dialog 2010. */
enum : int32_t {
    T_CONCEPTS = 1, T_ANNULER = 2, T_ENTETE = 3, T_PIED = 4, T_EXTENSION = 5, T_CONCEPT_TR = 6, T_PREFIXE = 7,
    T_SUFFIXE = 8, T_DOMAINE = 9, T_LONGUEUR = 10, T_DESCR_TR = 11, T_MODIFIER = 12, T_OK = 13, T_DESCRIPTEURS = 21,
    T_INFOS = 22,
};
/* Items of dialog 2020. */
enum : int32_t { V_VALEURS = 1, V_ANNULER = 2, V_TR = 3, V_MODIFIER = 4, V_OK = 5, V_TEXTE = 11 };

// State of the open contents dialog. concept_choisi is null unless exactly one concept row is
// selected. It points into p->concepts, so it must be set again after that vector is reordered.
struct contenu {
    transfert_params* p;
    transfert_concept* concept_choisi = nullptr;
};

std::string libelle(fenetre dlg, int32_t item)
{
    char t[256] = "";
    dlg_get_libelle(dlg, item, t, sizeof t);
    return t;
}

std::vector<int32_t> selection(fenetre dlg, int32_t item)
{
    std::vector<int32_t> v;
    // The search starts from -1 and resumes from the last row found; a negative answer ends it.
    // With nothing selected the vector is empty.
    for (int32_t l = liste_get_suivant(dlg, item, -1); l >= 0; l = liste_get_suivant(dlg, item, l)) v.push_back(l);
    return v;
}

/* The name with its markers: mandatory, link, key rank, unique indexes. */
std::string nom_marque(const transfert_concept& c, const transfert_descripteur& d)
{
    std::string m;
    const meta_attr* a = d.attr;
    // d.attr must be set here: unlike the collection pointers below, it is read without a null
    // test.
    if (a->flags & ATTR_OBLIGATOIRE) m += "*";
    if (a->pmconn_cle) {
        m += "->";
        // From here on the markers are those of the attribute the link leads to, not of the link
        // itself.
        a = a->pmconn_cle;
    }
    // The number shown is ordre less one, so ordre 3 gives "<2>". An ordre of 1 gets no marker
    // here; est_cle finds that case and the list shows it by a row style.
    for (const meta_attr_coll* ac : a->ppmattr_coll)
        if (ac && ac->pmcoll && ac->pmcoll->type == 1 && ac->pmcoll->ordre > 1)
            m += "<" + std::to_string(ac->pmcoll->ordre - 1) + ">";
    uint32_t n = 0;
    for (const meta_coll* k : c.comp->ppmcoll) {
        if (!k || k->type != 3 || k->duplicate != 2) continue;
        // Counted before the membership test, so a given collection has the same number on
        // whichever descriptor it marks. A mandatory attribute with ordre 2 that belongs to the
        // first such collection reads "*<1>[1] " followed by its name.
        ++n;
        for (const meta_attr_coll* ac : k->ppmattr_coll)
            if (ac && ac->pmattr == a) m += "[" + std::to_string(n) + "]";
    }
    return m.empty() ? d.nom : m + " " + d.nom;
}

// True when the attribute, or for a link the attribute it leads to, belongs to a type 1 collection
// whose ordre is 1. It completes nom_marque, which writes ranks only above 1.
bool est_cle(const transfert_descripteur& d)
{
    const meta_attr* a = d.attr->pmconn_cle ? d.attr->pmconn_cle : d.attr;
    for (const meta_attr_coll* ac : a->ppmattr_coll)
        if (ac && ac->pmcoll && ac->pmcoll->type == 1 && ac->pmcoll->ordre == 1) return true;
    return false;
}

// The descriptor to act on, or null when no single concept is chosen, when zero or several rows
// are selected, or when the row is out of range. The pointer goes into the descriptor vector, so
// it is looked up again for each use and not kept across a reordering.
transfert_descripteur* descripteur_unique(fenetre dlg, contenu* c)
{
    std::vector<int32_t> s = selection(dlg, T_DESCRIPTEURS);
    if (!c->concept_choisi || s.size() != 1 || size_t(s[0]) >= c->concept_choisi->descripteurs.size()) return nullptr;
    return &c->concept_choisi->descripteurs[size_t(s[0])];
}

// Recomputes the enabled state of the buttons from the selections and the record. Modify is
// enabled when several rows are selected, since the controls then have no single entry to be
// compared with, or when a control differs from the one selected entry: a stored width of 30 with
// "40" in the field enables it.
void boutons(fenetre dlg, contenu* c)
{
    const std::vector<int32_t> sc = selection(dlg, T_CONCEPTS), sd = selection(dlg, T_DESCRIPTEURS);
    bool modifier = sc.size() > 1 || sd.size() > 1;
    // Both sides are reduced to true or false first, so that only checked against unchecked counts
    // as a difference.
    if (sc.size() == 1 && c->concept_choisi)
        modifier = modifier || (dlg_get_porte(dlg, T_CONCEPT_TR) != 0) != (c->concept_choisi->transfere != 0) ||
                   libelle(dlg, T_EXTENSION) != c->concept_choisi->extension;
    // The width is compared as text, so "030" counts as different from a stored 30.
    if (const transfert_descripteur* d = descripteur_unique(dlg, c))
        modifier = modifier || (dlg_get_porte(dlg, T_DESCR_TR) != 0) != (d->transfere != 0) ||
                   libelle(dlg, T_LONGUEUR) != std::to_string(d->longueur);
    dlg_enable_item(dlg, T_MODIFIER, modifier);
    dlg_enable_item(dlg, T_ENTETE, sc.size() == 1);
    dlg_enable_item(dlg, T_PIED, sc.size() == 1);
    dlg_enable_item(dlg, T_PREFIXE, sd.size() == 1);
    dlg_enable_item(dlg, T_SUFFIXE, sd.size() == 1);
    const transfert_descripteur* d = descripteur_unique(dlg, c);
    dlg_enable_item(dlg, T_DOMAINE, d && !d->valeurs.empty());
}

// Brings the descriptor side into line with the concept selection. It runs when that selection
// changes and again after concepts are dragged, because concept_choisi may then point at another
// concept's slot.
void concepts_choisis(fenetre dlg, contenu* c)
{
    const std::vector<int32_t> s = selection(dlg, T_CONCEPTS);
    // Emptied before concept_choisi changes, so that no rows of the previous concept remain when
    // zero or several concepts are selected.
    liste_set(dlg, T_DESCRIPTEURS, 0);
    dlg_enable_item(dlg, T_LONGUEUR, 0);
    dlg_enable_item(dlg, T_EXTENSION, s.size() == 1);
    c->concept_choisi = nullptr;
    if (s.size() == 1 && size_t(s[0]) < c->p->concepts.size()) {
        // Set before the row count, because the row texts are read through concept_choisi.
        c->concept_choisi = &c->p->concepts[size_t(s[0])];
        liste_set(dlg, T_DESCRIPTEURS, int32_t(c->concept_choisi->descripteurs.size()));
        dlg_set_porte(dlg, T_CONCEPT_TR, c->concept_choisi->transfere);
        dlg_set_libelle(dlg, T_EXTENSION, c->concept_choisi->extension.c_str());
    } else {
        dlg_set_libelle(dlg, T_EXTENSION, "");
        dlg_set_porte(dlg, T_DESCR_TR, 0);
        // With several concepts selected the check box keeps its state, which Modify will then
        // apply to all of them; it is cleared only when none is selected.
        if (s.empty()) dlg_set_porte(dlg, T_CONCEPT_TR, 0);
    }
    dlg_set_libelle(dlg, T_LONGUEUR, "");
}

// Copies the controls into the selected entries. Check boxes and the width go to all selected
// rows, but the extension only to a single concept, so that several concepts do not end up sharing
// one.
void modifier(fenetre dlg, contenu* c)
{
    c->p->modifie = 1;
    const std::vector<int32_t> sc = selection(dlg, T_CONCEPTS);
    for (int32_t l : sc) {
        transfert_concept& x = c->p->concepts[size_t(l)];
        x.transfere = dlg_get_porte(dlg, T_CONCEPT_TR) ? 1 : 0;
        if (sc.size() == 1) x.extension = libelle(dlg, T_EXTENSION);
    }
    // With several concepts selected concept_choisi is null, and only the concepts' own flags
    // change.
    if (c->concept_choisi) {
        int32_t longueur = 0;
        // str_to_int answers 0 on success. If the field holds no number, the widths stay as they
        // are while the transfer flags are still applied.
        const bool longueur_lue = str_to_int(ctx(), &longueur, libelle(dlg, T_LONGUEUR).c_str()) == 0;
        for (int32_t l : selection(dlg, T_DESCRIPTEURS)) {
            transfert_descripteur& d = c->concept_choisi->descripteurs[size_t(l)];
            d.transfere = dlg_get_porte(dlg, T_DESCR_TR) ? 1 : 0;
            // Only the low 16 bits of the width are kept. A negative width has a meaning in
            // fixed-length mode: transfert_champ_ecrire then writes the prefix alone.
            if (longueur_lue) d.longueur = int32_t(int16_t(longueur));
        }
    }
    liste_invalide(dlg, T_CONCEPTS);
    liste_invalide(dlg, T_DESCRIPTEURS);
}

/* Moves `nb` entries from `de` to before `vers`, as a dragged block of rows;
** answers where the block now starts. */
template <class T>
size_t deplacer(std::vector<T>& v, size_t de, size_t nb, size_t vers)
{
    // A start beyond the end or an empty block moves nothing and answers `de` unchanged; a block
    // running past the end is shortened on the next line.
    if (de >= v.size() || nb == 0) return de;
    nb = std::min(nb, v.size() - de);
    std::vector<T> bloc(std::make_move_iterator(v.begin() + long(de)), std::make_move_iterator(v.begin() + long(de + nb)));
    v.erase(v.begin() + long(de), v.begin() + long(de + nb));
    // `vers` is a row number from before the block was taken out, so a move downwards is corrected
    // by the block's size. In A B C D E, moving 2 rows from 1 to before 4 leaves A D E, turns 4
    // into 2 and gives A D B C E. Moving 1 row from 3 to before 1 needs no correction and gives
    // the same order.
    if (vers > de) vers = vers >= nb ? vers - nb : 0;
    vers = std::min(vers, v.size());
    v.insert(v.begin() + long(vers), std::make_move_iterator(bloc.begin()), std::make_move_iterator(bloc.end()));
    return vers;
}

bool special(fenetre dlg, std::string* texte, uint32_t liste, uint32_t titre, transfert_params* p)
{
    std::string n;
    // The new text arrives in a separate string, so on Cancel both the entry and the modified mark
    // are untouched.
    if (!caracteres_speciaux_dlg(dlg, *texte, liste, titre, &n)) return false;
    *texte = n;
    p->modifie = 1;
    return true;
}

/* ---- Descriptor Values ---------------------------------------------------- */

struct valeurs_bloc {
    // The record is carried along only so that its modified mark can be set.
    transfert_params* p;
    // Points into the chosen concept's descriptors, which must not be reordered while this dialog
    // is open.
    transfert_descripteur* d;
};

// The same rule as in boutons: several rows always enable Modify, one row only when the check box
// or the text differs from the stored value.
void valeurs_boutons(fenetre dlg, valeurs_bloc* b)
{
    const std::vector<int32_t> s = selection(dlg, V_VALEURS);
    bool m = s.size() > 1;
    if (s.size() == 1) {
        const transfert_valeur& v = b->d->valeurs[size_t(s[0])];
        m = (dlg_get_porte(dlg, V_TR) != 0) != (v.transfere != 0) || libelle(dlg, V_TEXTE) != v.texte;
    }
    dlg_enable_item(dlg, V_MODIFIER, m);
}

// Handled events leave the switch and refresh the Modify button; the others go to dlg_defaut.
int valeurs_proc(fenetre dlg, fen_evt* ev)
{
    auto* b = reinterpret_cast<valeurs_bloc*>(fen_get_data(dlg, 0));
    // An event that comes while no state is attached to the window is left unhandled.
    if (!b) return 0;
    int r = 1;
    switch (ev->w[0]) {
    case EV_CREER: {
        char t[256] = "";
        sys_get_str2(ctx(), nullptr, t, sizeof t, MSG_TITRE_VALEURS);
        std::string titre = t;
        // The title from the string table holds the five-character placeholder "%<T>0", replaced
        // by the descriptor's name with a capital first letter. A title without it is shown as it
        // is.
        const size_t p = titre.find("%<T>0");
        std::string nom = b->d->nom;
        // The cast to uint8_t matters: toupper is undefined for the negative values a plain char
        // can hold.
        if (!nom.empty()) nom[0] = char(std::toupper(uint8_t(nom[0])));
        if (p != std::string::npos) titre.replace(p, 5, nom);
        fen_set_titre(dlg, titre.c_str());
        liste_set(dlg, V_VALEURS, int32_t(b->d->valeurs.size()));
        break;
    }
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(dlg, V_VALEURS, "Possible Value", 120);
        liste_add_column_standard2(dlg, V_VALEURS, "Transferred Value", 100);
        liste_add_column(dlg, V_VALEURS, 0, 30, LISTE_COL_COCHE, "Transferred");
        break;
    case EV_LISTE_TEXTES: {
        const size_t i = size_t(ev->w[2]);
        if (i >= b->d->valeurs.size()) break;
        const transfert_valeur& v = b->d->valeurs[i];
        // An entry without a possible value stands for null and takes its label from the null
        // list.
        const std::string possible = v.valeur_possible ? texte_valeur(v.valeur_possible, 0) : liste_texte(LISTE_NULLE, 0);
        liste_add_text_str(dlg, V_VALEURS, possible.c_str());
        liste_add_text_str(dlg, V_VALEURS, v.texte.c_str());
        liste_add_text_bool(dlg, V_VALEURS, v.transfere);
        break;
    }
    case EV_LISTE_SELECTION: {
        const std::vector<int32_t> s = selection(dlg, V_VALEURS);
        if (s.size() == 1) {
            dlg_set_porte(dlg, V_TR, b->d->valeurs[size_t(s[0])].transfere);
            dlg_set_libelle(dlg, V_TEXTE, b->d->valeurs[size_t(s[0])].texte.c_str());
        } else {
            // The check box is left alone when several rows are selected, since Modify applies it
            // to them all; the text is cleared because it is applied to one row only.
            dlg_set_libelle(dlg, V_TEXTE, "");
        }
        break;
    }
    case EV_ITEM:
        switch (ev->w[1]) {
        case V_MODIFIER: {
            b->p->modifie = 1;
            const std::vector<int32_t> s = selection(dlg, V_VALEURS);
            for (int32_t l : s) {
                transfert_valeur& v = b->d->valeurs[size_t(l)];
                v.transfere = dlg_get_porte(dlg, V_TR) ? 1 : 0;
                // Limited to a single row, otherwise several values would be written with the same
                // text and could not be told apart on import.
                if (s.size() == 1) v.texte = libelle(dlg, V_TEXTE);
            }
            liste_invalide(dlg, V_VALEURS);
            break;
        }
        case V_OK:
        // Returns at once, so that valeurs_boutons does not query a dialog that has just been
        // ended.
        case V_ANNULER: dlg_terminer(dlg); return 1;
        default: break;
        }
        break;
    default: return dlg_defaut(dlg, ev);
    }
    valeurs_boutons(dlg, b);
    return r;
}

void valeurs_dlg(fenetre parent, transfert_params* p, transfert_descripteur* d)
{
    valeurs_bloc b{p, d};
    // The window data receives this pointer, not the block. The block lives on this function's
    // stack, which works because the dialog is modal and ends before the function returns.
    valeurs_bloc* adresse = &b;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_VALEURS, DLG_MODAL, &valeurs_proc, sizeof adresse, &adresse);
}

/* ---- Transfer Contents ---------------------------------------------------- */

void contenu_item(fenetre dlg, contenu* c, int32_t id)
{
    // Reached from item events and from a double click on a descriptor, so the cases test the
    // selection themselves and do not rely on a button being disabled.
    transfert_params* p = c->p;
    switch (id) {
    case T_MODIFIER: modifier(dlg, c); break;
    case T_ENTETE:
    case T_PIED:
        if (c->concept_choisi)
            special(dlg, id == T_ENTETE ? &c->concept_choisi->entete : &c->concept_choisi->pied, LISTE_JETONS_FONCTIONS,
                    id == T_ENTETE ? 0 : 1, p);
        break;
    case T_PREFIXE:
    case T_SUFFIXE:
        if (transfert_descripteur* d = descripteur_unique(dlg, c))
            special(dlg, id == T_PREFIXE ? &d->prefixe : &d->suffixe, LISTE_JETONS_SEPARATEURS, id == T_PREFIXE ? 2 : 3, p);
        break;
    case T_DOMAINE:
        if (transfert_descripteur* d = descripteur_unique(dlg, c))
            if (!d->valeurs.empty()) valeurs_dlg(dlg, p, d);
        break;
    case T_LONGUEUR: {
        p->modifie = 1;
        const std::string t = libelle(dlg, T_LONGUEUR);
        // An empty field is accepted so that the user can clear it before typing a new width. Text
        // that valid_int refuses is replaced by the stored width, or cleared when no single
        // descriptor is selected. An accepted width reaches the record only through Modify.
        if (!t.empty() && !valid_int(ctx(), t.c_str())) {
            const transfert_descripteur* d = descripteur_unique(dlg, c);
            dlg_set_libelle(dlg, T_LONGUEUR, d ? std::to_string(d->longueur).c_str() : "");
        }
        break;
    }
    // The box's state is read while the row texts are built, so asking for the rows again is
    // enough to show or hide the markers.
    case T_INFOS: liste_invalide(dlg, T_DESCRIPTEURS); break;
    default: break;
    }
}

// Cases that leave the switch go on to boutons. Those that only supply columns or texts, answer a
// question or close the dialog return directly.
int contenu_proc(fenetre dlg, fen_evt* ev)
{
    auto* c = reinterpret_cast<contenu*>(fen_get_data(dlg, 0));
    if (!c) return 0;
    const int32_t item = int32_t(ev->w[1]);
    switch (ev->w[0]) {
    case EV_CREER:
        liste_set(dlg, T_CONCEPTS, int32_t(c->p->concepts.size()));
        liste_set(dlg, T_DESCRIPTEURS, 0);
        dlg_set_porte(dlg, T_INFOS, 0);
        break;
    case EV_LISTE_COLONNES:
        if (item == T_CONCEPTS) {
            liste_add_column_standard2(dlg, item, "Concept", 140);
            liste_add_column_standard2(dlg, item, "Ext.", 40);
            liste_add_column(dlg, item, 0, 24, LISTE_COL_COCHE, "Tr.");
        } else {
            liste_add_column_standard2(dlg, item, "Descriptor", 140);
            liste_add_column(dlg, item, 0, 40, LISTE_COL_DROITE, "Len.");
            liste_add_column(dlg, item, 0, 24, LISTE_COL_COCHE, "Tr.");
        }
        return 1;
    case EV_LISTE_TEXTES: {
        const size_t l = size_t(ev->w[2]);
        // The row is checked against the current vector, and for descriptors also against a null
        // concept_choisi, before anything is read.
        if (item == T_CONCEPTS && l < c->p->concepts.size()) {
            const transfert_concept& x = c->p->concepts[l];
            liste_add_text_str(dlg, item, x.nom);
            liste_add_text_str(dlg, item, x.extension.c_str());
            liste_add_text_bool(dlg, item, x.transfere);
        } else if (item == T_DESCRIPTEURS && c->concept_choisi && l < c->concept_choisi->descripteurs.size()) {
            const transfert_descripteur& d = c->concept_choisi->descripteurs[l];
            const bool infos = dlg_get_porte(dlg, T_INFOS) != 0;
            liste_add_text_str(dlg, item, infos ? nom_marque(*c->concept_choisi, d).c_str() : d.nom);
            if (infos && est_cle(d)) liste_add_style(dlg, item, 4);
            liste_add_text_str(dlg, item, std::to_string(d.longueur).c_str());
            liste_add_text_bool(dlg, item, d.transfere);
        }
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (item == T_CONCEPTS) {
            concepts_choisis(dlg, c);
        } else if (item == T_DESCRIPTEURS) {
            // concepts_choisis disables the width field; it becomes usable again once the
            // descriptor selection changes.
            dlg_enable_item(dlg, T_LONGUEUR, 1);
            if (const transfert_descripteur* d = descripteur_unique(dlg, c)) {
                dlg_set_porte(dlg, T_DESCR_TR, d->transfere);
                dlg_set_libelle(dlg, T_LONGUEUR, std::to_string(d->longueur).c_str());
            }
        }
        break;
    case EV_LISTE_PEUT_DEPLACER: return 1;
    case EV_LISTE_DEPLACEE: {
        // A negative count is raised to 0 before the conversion, which would otherwise make it a
        // huge size.
        const size_t nb = size_t(std::max<intptr_t>(ev->w[3], 0));
        size_t debut = 0;
        if (item == T_CONCEPTS) {
            debut = deplacer(c->p->concepts, size_t(ev->w[2]), nb, size_t(ev->w[4]));
        } else if (c->concept_choisi) {
            debut = deplacer(c->concept_choisi->descripteurs, size_t(ev->w[2]), nb, size_t(ev->w[4]));
        }
        c->p->modifie = 1;
        /* The moved rows stay selected where they now stand. */
        for (int32_t l = liste_get_suivant(dlg, item, -1); l >= 0; l = liste_get_suivant(dlg, item, l))
            liste_select(dlg, item, l, 0);
        // The block is contiguous from `debut`, so 2 rows now starting at 2 select rows 2 and 3.
        for (size_t k = 0; k < nb; ++k) liste_select(dlg, item, int32_t(debut + k), 1);
        liste_invalide(dlg, item);
        // Must come after the selection is restored, because it reads it. Without it
        // concept_choisi would keep its old address: after concept 2 is dragged to the top, that
        // slot holds the former concept 1, and edits would go to the wrong concept.
        if (item == T_CONCEPTS) concepts_choisis(dlg, c);
        break;
    }
    case EV_LISTE_CLIC:
        // Column 2, counted from 0, is the "Tr." check box in both lists; clicks elsewhere only
        // refresh the buttons.
        if (ev->w[3] == 2 && ev->w[2] >= 0) {
            const size_t l = size_t(ev->w[2]);
            if (item == T_CONCEPTS && l < c->p->concepts.size()) {
                // Flips the lowest bit, which relies on the flag being 0 or 1: a value of 2 would
                // become 3 and still count as transferred.
                c->p->concepts[l].transfere ^= 1;
                c->p->modifie = 1;
            } else if (item == T_DESCRIPTEURS && c->concept_choisi && l < c->concept_choisi->descripteurs.size()) {
                c->concept_choisi->descripteurs[l].transfere ^= 1;
                c->p->modifie = 1;
            }
            liste_invalide(dlg, item, int32_t(l));
        }
        break;
    case EV_LISTE_DOUBLE_CLIC:
        // Acts like the button for the descriptor's values, and does nothing unless one descriptor
        // with values is selected.
        if (item == T_DESCRIPTEURS) contenu_item(dlg, c, T_DOMAINE);
        break;
    case EV_CARACTERE_ITEM:
        if (item == T_LONGUEUR) {
            const char car[2] = {char(ev->w[2]), 0};
            // Answers 1 for a character that valid_int_car refuses and 0 for one it accepts.
            // Accepted characters may still not form a number together, hence the check of the
            // whole text in contenu_item.
            return valid_int_car(ctx(), car) ? 0 : 1;
        }
        return 0;
    case EV_ITEM:
        if (item == T_OK || item == T_ANNULER) {
            dlg_terminer(dlg);
            // Returns before boutons, which would read the controls of a dialog already ended.
            return 1;
        }
        contenu_item(dlg, c, item);
        break;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
    boutons(dlg, c);
    return 1;
}

}  // namespace

void transfert_contenu_dlg(fenetre parent, transfert_params* p)
{
    // Starts with no concept chosen. As with the values dialog, the state is on the stack and the
    // window holds only its address, so the call has to stay modal. `p` must remain valid until it
    // returns.
    contenu c{p};
    contenu* adresse = &c;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_CONTENU, DLG_MODAL, &contenu_proc, sizeof adresse, &adresse);
}
