/*
** modeller/integration/scopes/portee_editeur.cpp  --  the scope editor (dialog 21120)
**
** The editor changes a copy of a scope: per concept the add, modify and
** delete rights, per descriptor the rights for added and modified
** occurrences, and the scope's name; it also saves and opens scope files.
** A predefined scope that the user changes is renamed "%0 (modified)" at the
** first change, so that the popups never show a changed scope under a
** predefined name; OK refuses a changed scope that takes one of those names.
** A connector and its direction are added and deleted together, so their A
** and D rights move together here.
**
** Interface (portees.h):  scope_dlg_ouvrir, scope_etat_editer, scope_nom_reserve
** Calls:  portee_flux, portee_fichier, portee_index (the state's index), modeller/targethost (the
**         names a schema's target system gives), platform/base/gui
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

// Buttons 1 and 2, OK and Cancel, are tested as plain numbers in editeur_proc. I_A, I_M and I_D
// act on the selected concepts, I_DA and I_DM on the selected descriptors.
enum : int32_t {
    I_NOM = 5, I_OUVRIR = 6, I_SAUVER = 7, I_CONCEPTS = 13, I_A = 15, I_M = 16, I_D = 17,
    I_DESCRIPTEURS = 22, I_DA = 26, I_DM = 27,
};
// Items hidden when the dialog is created, if the dialog has them.
const int32_t CACHES[] = {9, 14, 19, 23, 24, 25};

// CONNECTEUR and DIRECTION are the pair lier_connecteur keeps together; COMBINAISON and CATEGORIE
// serve the special case in ajout_impose.
cpt::ref_comp CONNECTEUR{"connecteur"}, DIRECTION{"direction"}, COMBINAISON{"combinaison"};
cpt::ref_attr CATEGORIE{"combinaison", "categorie"};

// The two vectors turn a shown row into a place in the record, since rows without SCOPE_MONTRE are
// not listed; they must be rebuilt whenever rows of the record move or are replaced. change is set
// by a change of rights, a new name or an opened file, while droits_changes marks that the first
// change of rights was handled.
struct editeur {
    scope_rec* r = nullptr;
    bd_base* base = nullptr;
    ii projet{}, schema{};
    bool annule = false, change = false, droits_changes = false;
    uint32_t titre = 0;
    int32_t courant = -1;                   /* the concept row whose descriptors are listed */
    std::vector<size_t> concepts;           /* shown concept rows */
    std::vector<size_t> descripteurs;       /* shown descriptor rows of the current concept */
};

editeur* de(fenetre dlg) { return reinterpret_cast<editeur*>(fen_get_data(dlg, 0)); }

/* A concept's or descriptor's name as the row's schema shows it: through the
** repository's name formatter, which gives a physical concept the name of the
** schema's target system (a tablespace is a "dbspace" in some of them). */
std::string nom_meta(uint32_t quoi, const void* meta, const ii& schema)
{
    contexte_module* ctx = scope_ctx();
    char t[STR_TAILLE_VALEUR] = "";
    // A row whose concept or descriptor was not found shows an empty name.
    if (!meta) return t;
    bd_valeur designe{};
    libelle_cible_designation d{};
    // Stays null without a schema, and the formatter then gets no target system to name by.
    // designe and d are declared out here because they must live until the formatter has run.
    const meta_attr* const* sixieme = nullptr;
    if (!ii_est_nul(&schema)) {
        designe.type = bd_type_ii();
        std::memcpy(bd_val(&designe), &schema.objet, sizeof schema.objet);
        sixieme = libelle_cible_designer(&d, &designe);
    }
    // Called with a null handler to reach the place of the installed name hook, which is then
    // read; with no hook there, the plain formatter below gives the name.
    auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr));
    if (nommer) nommer(ctx, t, sizeof t, quoi, meta, sixieme);
    else bon_pmobject_to_str(ctx, t, sizeof t, quoi, meta, nullptr);
    return t;
}

// ligne is a row of the list, not a place in the record, and must be in range: nothing is checked
// here. The reference is lost when the record's concepts are moved or replaced.
scope_concept_ligne& concept_de(editeur* ed, size_t ligne) { return ed->r->concepts[ed->concepts[ligne]]; }

/* Descriptors whose bit 1 stays: the semantic ones, and a combination's category. */
bool ajout_impose(const scope_concept_ligne& c, const scope_descr_ligne& d)
{
    // User-field rows and rows without a known descriptor are not bound by this rule.
    if (!d.meta || (d.flags & SCOPE_D_NOMME)) return false;
    return bd_is_pmattr_semantique(scope_ctx(), d.meta) || (c.meta == COMBINAISON() && d.meta == CATEGORIE());
}

void lignes_concepts(editeur* ed)
{
    ed->concepts.clear();
    for (size_t i = 0; i < ed->r->concepts.size(); ++i)
        if (ed->r->concepts[i].flags & SCOPE_MONTRE) ed->concepts.push_back(i);
}

// A negative courant gives an empty list, which is what the dialog shows when no single concept is
// selected.
void lignes_descripteurs(fenetre dlg, editeur* ed)
{
    ed->descripteurs.clear();
    if (ed->courant >= 0)
        for (size_t i = 0; i < ed->r->concepts[size_t(ed->courant)].descripteurs.size(); ++i)
            if (ed->r->concepts[size_t(ed->courant)].descripteurs[i].flags & SCOPE_MONTRE) ed->descripteurs.push_back(i);
    liste_set(dlg, I_DESCRIPTEURS, int32_t(ed->descripteurs.size()));
    liste_invalide(dlg, I_DESCRIPTEURS);
}

/* The single selected row of a list, or -1. */
int32_t seule(fenetre dlg, int32_t item)
{
    // Several selected rows count as none, so the check boxes and the descriptor list describe one
    // row or nothing.
    return liste_get_nb_select(dlg, item) == 1 ? liste_get_suivant(dlg, item, -1) : -1;
}

// Bits 1, 2 and 4 are the add, modify and delete rights, in the order of the list's check columns.
// With no row or several rows selected, f is 0 and the three boxes are shown unchecked.
void cases_concept(fenetre dlg, editeur* ed)
{
    int32_t l = seule(dlg, I_CONCEPTS);
    uint32_t f = l >= 0 ? concept_de(ed, size_t(l)).flags : 0;
    dlg_set_porte(dlg, I_A, (f & 1) ? 1 : 0);
    dlg_set_porte(dlg, I_M, (f & 2) ? 1 : 0);
    dlg_set_porte(dlg, I_D, (f & 4) ? 1 : 0);
}

void cases_descripteur(fenetre dlg, editeur* ed)
{
    int32_t l = seule(dlg, I_DESCRIPTEURS);
    uint32_t f = 0;
    // courant is tested as well as the selected row, since the row's flags are reached through the
    // current concept.
    if (l >= 0 && ed->courant >= 0) f = ed->r->concepts[size_t(ed->courant)].descripteurs[ed->descripteurs[size_t(l)]].flags;
    dlg_set_porte(dlg, I_DA, (f & 1) ? 1 : 0);
    dlg_set_porte(dlg, I_DM, (f & 2) ? 1 : 0);
}

void concept_choisi(fenetre dlg, editeur* ed)
{
    cases_concept(dlg, ed);
    int32_t l = seule(dlg, I_CONCEPTS);
    // courant is a place in the record's concepts, not a row of the list: it stays meaningful
    // where hidden concepts come before the row.
    int32_t courant = l >= 0 ? int32_t(ed->concepts[size_t(l)]) : -1;
    // The descriptors are listed again only when the concept differs or none is selected, so that
    // choosing the same row does not rebuild the list. Callers that need a rebuild set courant to
    // -2 first, a value this function does not compute.
    if (courant != ed->courant || l < 0) {
        ed->courant = courant;
        lignes_descripteurs(dlg, ed);
    }
    cases_descripteur(dlg, ed);
}

void remplir(fenetre dlg, editeur* ed)
{
    // nom_meta names a row through its own schema, so each row receives the editor's one,
    // including rows that came from an opened file.
    for (scope_concept_ligne& c : ed->r->concepts) {
        c.schema = ed->schema;
        for (scope_descr_ligne& d : c.descripteurs) d.schema = ed->schema;
    }
    lignes_concepts(ed);
    liste_set(dlg, I_CONCEPTS, int32_t(ed->concepts.size()));
    liste_invalide(dlg, I_CONCEPTS);
    // Forces concept_choisi to rebuild the descriptors: row 0 of a newly opened scope has the same
    // place as row 0 of the old one, but other descriptors.
    ed->courant = -2;
    if (!ed->concepts.empty()) liste_select(dlg, I_CONCEPTS, 0, 1);
    // Called directly so that an empty concept list also clears the descriptors and the boxes.
    concept_choisi(dlg, ed);
}

/* Before the first change of rights: a predefined scope takes "%0 (modified)". */
void droits_changent(fenetre dlg, editeur* ed)
{
    ed->change = true;
    // The renaming is done once for a dialog, so a second change does not add the mark to the name
    // again.
    if (ed->droits_changes) return;
    ed->droits_changes = true;
    if (!(ed->r->flags & SCOPE_PREDEFINI)) return;
    std::string modele = scope_texte_liste(SCOPE_LISTE_TEXTES, 2);
    size_t p = modele.find("%0");
    // The name is taken from the dialog's field, so what the user typed is the part that goes in
    // place of "%0".
    std::string nom = dlg_libelle(dlg, I_NOM);
    if (p != std::string::npos) modele.replace(p, 2, nom);
    dlg_set_libelle(dlg, I_NOM, modele.c_str());
    // The record gets the same name as the field, which leaves nom_change and valider no
    // difference to find.
    ed->r->nom = modele;
    ed->r->flags &= ~SCOPE_PREDEFINI;
}

// Looks among the shown rows. size_t(-1) means that the concept is hidden or missing, and
// lier_connecteur then leaves the pair alone.
size_t ligne_concept(editeur* ed, const meta_comp* c)
{
    for (size_t i = 0; i < ed->concepts.size(); ++i)
        if (concept_de(ed, i).meta == c) return i;
    return size_t(-1);
}

/* A connector and its direction are added and deleted together: the other
** row of the pair gets the A or D just set by a check box, or has it toggled
** with a click in the row's cell. */
bool lier_connecteur(editeur* ed, size_t ligne, uint32_t bit, fenetre dlg, bool sauf_choisis, bool basculer)
{
    // The modify right is not shared by the pair.
    if (bit == SCOPE_C_MODIF) return false;
    const scope_concept_ligne& c = concept_de(ed, ligne);
    const meta_comp* autre = c.meta == CONNECTEUR() ? DIRECTION() : c.meta == DIRECTION() ? CONNECTEUR() : nullptr;
    if (!autre) return false;
    size_t l = ligne_concept(ed, autre);
    // With sauf_choisis, a selected partner is left out: concept_case has already given it the
    // box's value.
    if (l == size_t(-1) || (sauf_choisis && liste_est_select(dlg, I_CONCEPTS, int32_t(l)))) return false;
    scope_concept_ligne& o = concept_de(ed, l);
    const uint32_t avant = o.flags;
    // For a box, the partner copies the row's bit: with both rows at 7 and delete (4) cleared on
    // the connector, c is 3 and o becomes (7 & ~4) | (3 & 4) = 3. For a click, the partner's own
    // bit is toggled, so two rows that differed still differ afterwards.
    o.flags = basculer ? o.flags ^ bit : (o.flags & ~bit) | (c.flags & bit);
    liste_invalide(dlg, I_CONCEPTS, int32_t(l));
    return o.flags != avant;
}

// Gives the box's state to the selected concepts, then to the other half of a connector and
// direction pair, and marks the scope changed if some right really differs.
void concept_case(fenetre dlg, editeur* ed, int32_t item)
{
    uint32_t bit = item == I_A ? SCOPE_C_AJOUT : item == I_M ? SCOPE_C_MODIF : SCOPE_C_SUPPR;
    bool mettre = dlg_get_porte(dlg, item) != 0;
    bool change = false;
    size_t lie = size_t(-1);
    for (int32_t l = liste_get_suivant(dlg, I_CONCEPTS, -1); l >= 0; l = liste_get_suivant(dlg, I_CONCEPTS, l)) {
        scope_concept_ligne& c = concept_de(ed, size_t(l));
        const uint32_t avant = c.flags;
        c.flags = mettre ? (c.flags | bit) : (c.flags & ~bit);
        change = change || c.flags != avant;
        liste_invalide(dlg, I_CONCEPTS, l);
        // Remembers one row of the pair; if both are selected, either will do, since
        // lier_connecteur then finds the partner selected and stops.
        if (c.meta == CONNECTEUR() || c.meta == DIRECTION()) lie = size_t(l);
    }
    /* Once, after the selected rows, unless the other row was selected too. */
    if (lie != size_t(-1)) change = lier_connecteur(ed, lie, bit, dlg, true, false) || change;
    /* A box pressed over no row, or over rows that had the bit already, changes no right. */
    if (change) droits_changent(dlg, ed);
}

void concept_clic(fenetre dlg, editeur* ed, int32_t ligne, int32_t colonne)
{
    if (ligne < 0 || size_t(ligne) >= ed->concepts.size() || colonne < 1 || colonne > 3) return;
    // Columns 1, 2 and 3 give the bits 1, 2 and 4; column 0 is the name and was turned away above.
    uint32_t bit = 1u << (colonne - 1);
    // A toggle changes a right whatever its value was, so there is no need to compare before and
    // after as concept_case does.
    droits_changent(dlg, ed);
    concept_de(ed, size_t(ligne)).flags ^= bit;
    liste_invalide(dlg, I_CONCEPTS, ligne);
    // The clicked row need not be selected, so the partner is toggled without looking at the
    // selection.
    lier_connecteur(ed, size_t(ligne), bit, dlg, false, true);
    // Brings the boxes up to date in case the clicked row is the selected one.
    cases_concept(dlg, ed);
}

/* True when the row's rights changed (bit 1 of a semantic descriptor stays). */
bool descripteur_poser(scope_concept_ligne& c, scope_descr_ligne& d, uint32_t bit, bool mettre)
{
    // An imposed add right is left set and reported as unchanged, so pressing its box does not
    // rename a predefined scope.
    if (!mettre && bit == SCOPE_D_AJOUT && ajout_impose(c, d)) return false;
    const uint32_t avant = d.flags;
    d.flags = mettre ? (d.flags | bit) : (d.flags & ~bit);
    // The user-fields entry keeps a copy of its rights in the concept's flags. champs_suivre reads
    // that copy to give rights to fields added to the project later, so the two must change
    // together.
    if ((d.flags & SCOPE_D_NOMME) && (d.flags & SCOPE_D_CHAMPS)) {
        uint32_t copie = bit == SCOPE_D_AJOUT ? SCOPE_C_CHAMPS_AJOUT : SCOPE_C_CHAMPS_MODIF;
        c.flags = mettre ? (c.flags | copie) : (c.flags & ~copie);
    }
    return d.flags != avant;
}

void descripteur_case(fenetre dlg, editeur* ed, int32_t item)
{
    if (ed->courant < 0) return;
    uint32_t bit = item == I_DA ? SCOPE_D_AJOUT : SCOPE_D_MODIF;
    bool mettre = dlg_get_porte(dlg, item) != 0;
    bool change = false;
    scope_concept_ligne& c = ed->r->concepts[size_t(ed->courant)];
    for (int32_t l = liste_get_suivant(dlg, I_DESCRIPTEURS, -1); l >= 0; l = liste_get_suivant(dlg, I_DESCRIPTEURS, l)) {
        // The call comes first so that each selected row is treated even after one has changed.
        change = descripteur_poser(c, c.descripteurs[ed->descripteurs[size_t(l)]], bit, mettre) || change;
        liste_invalide(dlg, I_DESCRIPTEURS, l);
    }
    if (change) droits_changent(dlg, ed);
    // Reads the rights back from the row: for a single row with an imposed add right, the box the
    // user cleared shows checked again.
    cases_descripteur(dlg, ed);
}

void descripteur_clic(fenetre dlg, editeur* ed, int32_t ligne, int32_t colonne)
{
    if (ed->courant < 0 || ligne < 0 || size_t(ligne) >= ed->descripteurs.size() || colonne < 1 || colonne > 2) return;
    // Column 1 gives the add bit and column 2 the modify bit; a descriptor has no delete right.
    uint32_t bit = 1u << (colonne - 1);
    scope_concept_ligne& c = ed->r->concepts[size_t(ed->courant)];
    scope_descr_ligne& d = c.descripteurs[ed->descripteurs[size_t(ligne)]];
    // The cell asks for the opposite of its present bit; when the bit is imposed nothing changes
    // and the scope keeps its name.
    if (descripteur_poser(c, d, bit, !(d.flags & bit))) droits_changent(dlg, ed);
    liste_invalide(dlg, I_DESCRIPTEURS, ligne);
    cases_descripteur(dlg, ed);
}

// Runs when the name field changes. An invalid identifier disables both OK and Save, so neither a
// scope nor a file can take such a name.
void nom_change(fenetre dlg, editeur* ed)
{
    std::string nom = dlg_libelle(dlg, I_NOM);
    bool valide = valid_ident(scope_ctx(), nom.c_str()) != 0;
    dlg_enable_item(dlg, 1, valide);
    dlg_enable_item(dlg, I_SAUVER, valide);
    // A name that differs by more than case makes the scope the user's own: the predefined flag
    // goes, and a later change of rights no longer adds the mark. The record's name itself is set
    // by valider, on OK.
    if (str_compare(scope_ctx(), nom.c_str(), ed->r->nom.c_str(), STR_SANS_CASSE, 0) != 0) {
        ed->r->flags &= ~SCOPE_PREDEFINI;
        ed->change = true;
    }
}

void ouvrir(fenetre dlg, editeur* ed)
{
    scope_rec* lu = scope_fichier_lire(reinterpret_cast<void*>(uintptr_t(dlg)), nullptr, ed->base, &ed->projet);
    // With no scope read, the one being edited stays in place with its changes.
    if (!lu) return;
    scope_liberer(ed->r);
    ed->r = lu;
    ed->change = true;
    dlg_set_libelle(dlg, I_NOM, lu->nom.c_str());
    // The lists' places referred to the former record, so they are rebuilt for the new one and its
    // first concept is selected.
    remplir(dlg, ed);
}

// Works on a copy because the file must carry the name now in the field, while the record keeps
// its own until OK.
void sauver(fenetre dlg, editeur* ed)
{
    scope_rec copie = *ed->r;
    copie.nom = dlg_libelle(dlg, I_NOM);
    scope_fichier_ecrire(reinterpret_cast<void*>(uintptr_t(dlg)), &copie, nullptr);
}

// Returns false to keep the dialog open. A scope left unchanged may keep a predefined name; a
// changed one is refused with an alert, and its name is selected for retyping.
bool valider(fenetre dlg, editeur* ed)
{
    std::string nom = dlg_libelle(dlg, I_NOM);
    if (ed->change && scope_nom_reserve(nom.c_str())) {
        std::string t = scope_texte_liste(SCOPE_LISTE_TEXTES, 3);
        dlg_alerte2(scope_ctx(), nullptr, t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        dlg_set_sel_boite(dlg, I_NOM, 0, -1);
        dlg_set_focus(dlg, I_NOM);
        return false;
    }
    // Compared exactly, so a name changed only in case, which nom_change lets pass, is taken over
    // here and counts as a change.
    if (nom != ed->r->nom) {
        ed->r->nom = nom;
        ed->change = true;
    }
    return true;
}

/* The titles are the dialog's hidden texts 30 to 34. */
void colonnes(fenetre dlg, int32_t item)
{
    const bool concepts = item == I_CONCEPTS;
    // Each column starts where the one before ends: 200, 200 + 24 = 224, 224 + 24 = 248. Their
    // order must match the bits read in textes and the column numbers tested on a click.
    liste_add_column(dlg, item, 0, 200, 0, dlg_libelle(dlg, concepts ? 30 : 34).c_str());
    liste_add_column(dlg, item, 200, 24, LISTE_COL_COCHE, dlg_libelle(dlg, 31).c_str());
    liste_add_column(dlg, item, 224, 24, LISTE_COL_COCHE, dlg_libelle(dlg, 32).c_str());
    if (concepts) liste_add_column(dlg, item, 248, 24, LISTE_COL_COCHE, dlg_libelle(dlg, 33).c_str());
}

// Answers the list's request for one row by adding its cells in column order. A row outside the
// shown ones adds nothing.
void textes(fenetre dlg, editeur* ed, int32_t item, int32_t ligne)
{
    if (item == I_CONCEPTS) {
        if (ligne < 0 || size_t(ligne) >= ed->concepts.size()) return;
        const scope_concept_ligne& c = concept_de(ed, size_t(ligne));
        liste_add_text_str(dlg, item, nom_meta(BD_NOM_COMP, c.meta, c.schema).c_str());
        for (uint32_t b : {1u, 2u, 4u}) liste_add_text_bool(dlg, item, (c.flags & b) ? 1 : 0);
        return;
    }
    if (ed->courant < 0 || ligne < 0 || size_t(ligne) >= ed->descripteurs.size()) return;
    const scope_concept_ligne& c = ed->r->concepts[size_t(ed->courant)];
    const scope_descr_ligne& d = c.descripteurs[ed->descripteurs[size_t(ligne)]];
    // A star before the name marks a descriptor whose add right cannot be removed. Named rows show
    // their own text, since no descriptor of the repository stands behind them.
    std::string nom = (d.flags & SCOPE_D_NOMME) ? d.nom : (ajout_impose(c, d) ? "*" : "") + nom_meta(BD_NOM_ATTR, d.meta, d.schema);
    liste_add_text_str(dlg, item, nom.c_str());
    /* A user field is set apart by its style. */
    if ((d.flags & SCOPE_D_NOMME) && !(d.flags & SCOPE_D_CHAMPS)) liste_add_style(dlg, item, 1);
    for (uint32_t b : {1u, 2u}) liste_add_text_bool(dlg, item, (d.flags & b) ? 1 : 0);
}

// Moves one shown row to the place of another, in the record itself. With places 0, 2 and 3 shown,
// moving row 0 to row 2 takes the element out of place 0 and inserts it at place 3, now the end.
// The caller must rebuild the shown places afterwards.
void deplacer(editeur* ed, int32_t item, int32_t premier, int32_t nb, int32_t cible)
{
    if (nb != 1 || premier < 0 || cible < 0) return;
    auto bouger = [&](auto& v, const std::vector<size_t>& montres) {
        if (size_t(premier) >= montres.size() || size_t(cible) >= montres.size()) return;
        auto x = v[montres[size_t(premier)]];
        v.erase(v.begin() + long(montres[size_t(premier)]));
        // The erase shortened the vector by one, so a target that was its last place is now its
        // end, where an insertion is still valid.
        v.insert(v.begin() + long(montres[size_t(cible)]), std::move(x));
    };
    if (item == I_CONCEPTS) bouger(ed->r->concepts, ed->concepts);
    else if (ed->courant >= 0) bouger(ed->r->concepts[size_t(ed->courant)].descripteurs, ed->descripteurs);
}

int editeur_proc(fenetre dlg, fen_evt* e)
{
    editeur* ed = de(dlg);
    switch (e->w[0]) {
    case EV_CREER:
        // w[1] points to the parameter given to dlg_creer2, itself an editeur pointer, which is
        // kept in slot 0 for the later events.
        if (e->w[1]) {
            ed = *reinterpret_cast<editeur* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(ed));
        }
        if (!ed) return 1;
        fen_set_titre(dlg, scope_texte_liste(SCOPE_LISTE_TITRES, ed->titre).c_str());
        for (int32_t i : CACHES)
            if (dlg_item_existe(dlg, i)) dlg_montrer_item(dlg, i, 0);
        dlg_set_libelle(dlg, I_NOM, ed->r->nom.c_str());
        remplir(dlg, ed);
        return 1;
    case EV_LISTE_COLONNES:
        colonnes(dlg, int32_t(e->w[1]));
        return 1;
    case EV_LISTE_TEXTES:
        if (ed) textes(dlg, ed, int32_t(e->w[1]), int32_t(e->w[2]));
        return 1;
    case EV_LISTE_SELECTION:
        if (!ed) return 1;
        if (e->w[1] == I_CONCEPTS) concept_choisi(dlg, ed);
        else if (e->w[1] == I_DESCRIPTEURS) cases_descripteur(dlg, ed);
        return 1;
    case EV_LISTE_CLIC:
        if (!ed) return 1;
        if (e->w[1] == I_CONCEPTS) concept_clic(dlg, ed, int32_t(e->w[2]), int32_t(e->w[3]));
        else if (e->w[1] == I_DESCRIPTEURS) descripteur_clic(dlg, ed, int32_t(e->w[2]), int32_t(e->w[3]));
        return 1;
    // Answering 1 lets the row be dragged; the move itself arrives as EV_LISTE_DEPLACEE.
    case EV_LISTE_PEUT_DEPLACER:
        return 1;
    case EV_LISTE_DEPLACEE:
        if (ed) {
            deplacer(ed, int32_t(e->w[1]), int32_t(e->w[2]), int32_t(e->w[3]), int32_t(e->w[4]));
            liste_invalide(dlg, int32_t(e->w[1]));
            if (e->w[1] == I_CONCEPTS) {
                /* The listed descriptors were found by the current concept's place,
                ** which the move shifted: list again those of the row now selected. */
                lignes_concepts(ed);
                ed->courant = -2;
                concept_choisi(dlg, ed);
            } else {
                // The concepts did not move, so courant still holds and the shown descriptors
                // alone are found again.
                lignes_descripteurs(dlg, ed);
                cases_descripteur(dlg, ed);
            }
        }
        return 1;
    case EV_ITEM:
        if (!ed) return dlg_defaut(dlg, e);
        switch (e->w[1]) {
        case 1:
            // The dialog stays open when valider refuses the name.
            if (valider(dlg, ed)) dlg_terminer(dlg);
            return 1;
        case 2:
            ed->annule = true;
            dlg_terminer_code(dlg, ERR_ANNULE);
            return 1;
        case I_NOM: nom_change(dlg, ed); return 1;
        case I_OUVRIR: ouvrir(dlg, ed); return 1;
        case I_SAUVER: sauver(dlg, ed); return 1;
        case I_A:
        case I_M:
        case I_D: concept_case(dlg, ed, int32_t(e->w[1])); return 1;
        case I_DA:
        case I_DM: descripteur_case(dlg, ed, int32_t(e->w[1])); return 1;
        default: return dlg_defaut(dlg, e);
        }
    case EV_FERMER:
        // Closing the window counts as Cancel for editer, whatever code the default handling ends
        // the dialog with.
        if (ed) ed->annule = true;
        return dlg_defaut(dlg, e);
    default:
        return dlg_defaut(dlg, e);
    }
}

/* Runs the editor on `r` (changed in place); true on OK. */
bool editer(fenetre parent, scope_rec* r, bd_base* base, const ii* projet, const ii* schema, uint32_t titre,
            bool* change)
{
    // The editor's data live on this stack frame, which the modal call below does not leave before
    // the dialog is gone.
    editeur ed;
    ed.r = r;
    ed.base = base;
    if (projet) ed.projet = *projet;
    if (schema) ed.schema = *schema;
    ed.titre = titre;
    editeur* donnees = &ed;
    fenetre dlg = 0;
    int rep = dlg_creer2(scope_ctx(), &dlg, parent, nullptr, 21120, DLG_MODAL, &editeur_proc, sizeof donnees, &donnees);
    *change = ed.change;
    /* "Open..." may have replaced the record: the caller's pointer follows. */
    if (ed.r != r) {
        *r = std::move(*ed.r);
        scope_liberer(ed.r);
    }
    // Both tests are needed: the dialog must have ended with 0 and no path may have marked it
    // cancelled.
    return rep == 0 && !ed.annule;
}

}  // namespace

// Compares the name, without regard to case, with the names inside the four predefined texts. They
// are loaded at each call, so the reserved names follow those texts; one that cannot be read
// reserves nothing.
int scope_nom_reserve(const char* nom)
{
    for (uint32_t id : {SCOPE_REMPLACER, SCOPE_FUSION_SQUELETTE, SCOPE_FUSION, SCOPE_FUSION_MINIMALE}) {
        hmem t = scope_texte_charger(id);
        scope_rec* r = scope_texte_lire(nullptr, t);
        // The record has been read and does not need the text any longer, so the reference can go
        // before the names are compared.
        if (t) mm_decr_refc(scope_ctx(), t);
        bool meme = r && str_compare(scope_ctx(), r->nom.c_str(), nom, STR_SANS_CASSE, 0) == 0;
        scope_liberer(r);
        if (meme) return 1;
    }
    return 0;
}

// Edits a copy and hands it to the caller, who must free it. Null means cancelled, accepted
// without a change, or that the copy could not be made; the scope passed in keeps its values in
// each case.
scope_rec* scope_dlg_ouvrir(fenetre parent, const scope_rec* r, bd_base* base, const ii* projet, const ii* schema)
{
    scope_rec* copie = scope_copier(r);
    if (!copie) return nullptr;
    bool change = false;
    if (editer(parent, copie, base, projet, schema, 0, &change) && change) return copie;
    scope_liberer(copie);
    return nullptr;
}

// Edits the scope of a state and, on OK, rebuilds the state around the new text. It returns 1 on
// OK even if nothing was changed, since change is not looked at here.
int scope_etat_editer(fenetre parent, scope_etat* e, uint32_t titre)
{
    contexte_module* ctx = scope_ctx();
    hmem texte = e->texte;
    bool du_schema = false;
    // A state without a text of its own edits the one stored in its schema, in the attribute that
    // goes with its selection.
    if (!texte && !ii_est_nul(&e->schema)) {
        const char* noms[] = {"s_params_super", "s_params_sous", "s_acc_params_sous", "s_acc_params_super"};
        const char* nom = e->selection == SCOPE_SEL_SUPER  ? noms[0]
                          : e->selection == SCOPE_SEL_SOUS ? noms[1]
                          : e->selection == SCOPE_SEL_ACC_SOUS ? noms[2] : noms[3];
        bd_valeur v{};
        bdut_consulter(e->base, &e->schema, bd_pmattr_from_nom_tf(ctx, "repres_velq", nom, bd_tool_filter(ctx)), &v);
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&texte, bd_val(&v), sizeof texte);
        // Remembers that the text came from consulting the schema and its reference must be
        // dropped here; a text taken from the state still belongs to the state.
        du_schema = texte != 0;
    }
    scope_rec* r = scope_texte_lire(nullptr, texte);
    if (du_schema) mm_decr_refc(ctx, texte);
    if (!r) return 0;
    bool change = false;
    bool ok = editer(parent, r, e->base, &e->projet, &e->schema, titre, &change);
    hmem nouveau = ok ? scope_texte_ecrire(r) : 0;
    scope_liberer(r);
    // On Cancel, or if the text could not be written, the state has not been touched yet and stays
    // as it was.
    if (!nouveau) return 0;
    // These are copied out because the state is released before it is filled again.
    uint32_t selection = e->selection;
    ii projet = e->projet, schema = e->schema;
    bd_base* base = e->base;
    scope_etat_liberer(e);
    e->base = base;
    e->projet = projet;
    e->schema = schema;
    e->selection = selection;
    e->texte = nouveau;
    // Set before the index is built, which receives its address and may change it.
    e->resume = selection;
    // The index is made from the new text, as the former one described the scope before the edit.
    e->index = scope_index_construire(nouveau, base, &projet, &e->resume, selection);
    scope_etat_defaut(e, selection);
    return 1;
}
