/*
** modeller/tools/structures/composition_page.cpp  --  the Data Structure Composition page (dialog 8285)
**
** The first page of a data structure's screen shows its whole composition as
** an indented list: own components, and below every link to another data
** structure that structure's composition, inherited and read-only.  The user
** adds data elements and substructures after or within the selected
** component, links them to common items and data structures (typed, picked,
** or created automatically under the component's name), renames them or
** changes their kind, deletes them and reorders siblings by dragging.  Every
** change is one named transaction; the rows are rebuilt from the repository
** after it, by the refresh triggers, also when another window made the change.
**
** The page's record hangs in data slot 3 of the page window (the engine keeps
** slots 0 and 1).  Automatic creation and additional information are settings
** of the run: they carry over from one page to the next.
**
** Interface (structures.h):  structure_composition_dlg, composition_pages_ouvertes,
**                            composition_info_additionnelle
** Calls:      modeller/screens (default page procedure, pickers, screens), modeller/behaviour
**             (triggers), repository/api
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"

#include "repository/api/ii_membres.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

/* Items of dialog 8285. */
enum : int32_t {
    I_OK = 1, I_ANNULER = 2, I_LIBELLE_REF = 3, I_ELEMENT = 5, I_SOUS_STRUCT = 6, I_NOM = 7, I_FLECHE = 8,
    I_CADRE = 9, I_REF = 10, I_CHOISIR = 11, I_ITEMS = 12, I_STRUCTURES = 13, I_AJOUTER = 14, I_MODIFIER = 16,
    I_SUPPRIMER = 17, I_APRES = 18, I_DANS = 19, I_AUTO = 20, I_LISTE = 21, I_MARQUE_1 = 25, I_MARQUE_2 = 26,
    I_MARQUE_3 = 27, I_MARQUE_4 = 28, I_REF_AUTO = 29, I_INFO = 30, I_NOM_STRUCTURE = 24,
};
constexpr int SLOT = 3;
// Longest name kept, in bytes; couper cuts the rest off.
constexpr size_t NOM_MAX = 240;
constexpr uint32_t CHAINE_OUI = 8287;

// One record per page window, allocated at EV_CREER and deleted at EV_DETRUIRE. The components in
// it are held as identifiers, so they stay valid when the rows are rebuilt; the row numbers do
// not.
struct page_compo {
    ii structure{}, projet{};
    // Entry i is row i of the list control. lignes_construire refills the vector, so a reference
    // into it or a row number must not be kept across a rebuild.
    std::vector<composition_ligne> lignes;
    /* the nodes whose new children concern the page */
    std::vector<ii> noeuds;
    int32_t x_marque1 = 0, l_marque1 = 0, x_marque2 = 0, l_marque2 = 0, l_marque3 = 0, l_marque4 = 0;
    int32_t x_libelle = 0, l_libelle = 0;
    std::string separateur;
    // charge is true while the fields hold the values of one selected component, and etat is then
    // the state they are compared with. noms_valides is the last result of noms_verifier.
    bool charge = false, noms_valides = false, selection = false;
    // Row of the selected component, or -1. With several selected it is the last own row among
    // them.
    int32_t courant = -1;
    changement_etat etat;
    // The selected own components. Inherited rows can be selected in the list but never enter this
    // vector.
    std::vector<ii> choisis;
    // First row and row count of the block being dragged. bloc_de sets them, and depot_tester and
    // deposer rely on them, so it must run first.
    int32_t bloc_debut = 0, bloc_nb = 0;
    // Input the user gave that no loaded component accounts for. vider leaves a field alone while
    // its flag is set, so a name typed before clicking elsewhere is not lost.
    bool nom_tape = false, ref_tape = false, genre_choisi = false;
};

// Shared by the pages of the run: a new page takes its check boxes from these values instead of
// resetting them.
bool g_auto = false, g_info = false;
// The windows that the refresh triggers go through. A page is in here exactly as long as it has a
// record in its slot.
std::vector<fenetre> g_pages;
bool g_trig = false;

page_compo* rec(fenetre f) { return reinterpret_cast<page_compo*>(fen_get_data(f, SLOT)); }
// The base of the page's screen has priority; the current base serves only when the screen has
// none.
bd_base* base_de(fenetre f) { bd_base* b = ecran_db_get(f); return b ? b : data_base_courante(ctx()); }

// Strips blanks and tabs at both ends, then limits the length. "  Nom " gives d = 2 and f = 4, so
// three characters from 2, "Nom"; a text of blanks alone gives "". Names pass through here before
// being compared or stored, so that stray blanks do not count as a change.
std::string couper(std::string t)
{
    size_t d = t.find_first_not_of(" \t"), f = t.find_last_not_of(" \t");
    t = d == std::string::npos ? std::string() : t.substr(d, f - d + 1);
    if (t.size() > NOM_MAX) t.resize(NOM_MAX);
    return t;
}

std::string item(fenetre f, int32_t i) { return dlg_libelle(f, i); }
void item_set(fenetre f, int32_t i, const std::string& t) { dlg_set_libelle(f, i, t.c_str()); }
bool sous_structure_choisie(fenetre f) { return dlg_get_choix(f, I_ELEMENT, I_SOUS_STRUCT) == I_SOUS_STRUCT; }

// The reference has two displays: a field of its own for automatic creation, and the editable
// field with its arrow, frame and button otherwise. Just one of them is visible, so code that sets
// the text writes both I_REF and I_REF_AUTO.
void auto_montrer(fenetre f)
{
    dlg_montrer_item(f, I_REF_AUTO, g_auto);
    for (int32_t i : {I_FLECHE, I_CADRE, I_REF, I_CHOISIR}) dlg_montrer_item(f, i, !g_auto);
}

/* The name of what a row references, "" when nothing. */
std::string nom_reference(bd_base* b, const composition_ligne& l)
{
    if (ii_est_nul(&l.reference)) return {};
    const meta_comp* c = comp_de(b, &l.reference);
    return texte(b, &l.reference, A(c == shell::comp("structure") ? "structure" : "item_commun", "nom"));
}

bool references_structure(bd_base* b, const composition_ligne& l)
{
    return !ii_est_nul(&l.reference) && comp_de(b, &l.reference) == shell::comp("structure");
}

/* The parent node of a component, the depth's parent in the rows. */
ii parent_de(bd_base* b, const ii& ss)
{
    ii n{};
    lien(b, &ss, A("sous_struct", "le_noeud_struct_pere"), &n);
    return n;
}

// Only own rows match. A component that the page shows merely by inheritance gives -1, as does one
// that is no longer shown.
int32_t ligne_de(const page_compo* p, const ii& ss)
{
    for (size_t i = 0; i < p->lignes.size(); ++i)
        if (!p->lignes[i].herite && egaux(p->lignes[i].composant, ss)) return int32_t(i);
    return -1;
}

/* The last row of the block that starts at `r`: every following deeper row. */
int32_t fin_bloc(const page_compo* p, int32_t r)
{
    // With depths 1, 2, 3, 2, 1 and r = 0 the walk stops at row 3, since row 4 is no deeper than
    // row 0. A row with nothing under it is its own end.
    int32_t f = r;
    while (f + 1 < int32_t(p->lignes.size()) && p->lignes[size_t(f + 1)].profondeur > p->lignes[size_t(r)].profondeur)
        ++f;
    return f;
}

/* The own row above an inherited one: the link whose composition shows it. */
int32_t ligne_propre(const page_compo* p, int32_t r)
{
    while (r > 0 && p->lignes[size_t(r)].herite) --r;
    // An own row is returned unchanged. Going up past the inherited rows works because they
    // directly follow the link that brings them in.
    return r;
}

// Rebuilds rows and watched nodes together, so the triggers judge by the same composition as the
// list shows. A structure that is null, deleted or still without a node gives an empty list. The
// selection is not restored here: callers do that afterwards with choisir_seul, signaler or their
// own loop.
void lignes_construire(fenetre f, page_compo* p)
{
    bd_base* b = base_de(f);
    p->lignes.clear();
    p->noeuds.clear();
    ii racine{};
    if (!ii_est_nul(&p->structure) && bd_pii_existe(b, &p->structure) &&
        lien(b, &p->structure, A("structure", "le_noeud_struct"), &racine)) {
        uint32_t nb = 0;
        composition_lignes_construire(b, &p->lignes, &racine, 0, 1, 0, &nb);
        p->noeuds.push_back(racine);
    }
    // A component created later has no row yet and can be recognised only by its parent node. So
    // the nodes of the root, of each substructure shown and of each referenced structure are
    // collected for trig_compo_ajout.
    for (const composition_ligne& l : p->lignes) {
        ii n{};
        if (lien(b, &l.composant, A("sous_struct", "le_noeud_struct"), &n)) p->noeuds.push_back(n);
        if (references_structure(b, l) && lien(b, &l.reference, A("structure", "le_noeud_struct"), &n))
            p->noeuds.push_back(n);
    }
    // The list receives only the number of rows; their texts are fetched through EV_LISTE_TEXTES,
    // which ends in ligne_remplir.
    liste_set(f, I_LISTE, int32_t(p->lignes.size()));
    liste_invalide(f, I_LISTE, -1);
}

// Compares the trimmed fields and the kind with the state last loaded. It is meaningful only while
// charge is true, as etat is blank otherwise.
bool differe(fenetre f, const page_compo* p)
{
    return couper(item(f, I_NOM)) != p->etat.nom || couper(item(f, I_REF)) != p->etat.reference ||
           int(sous_structure_choisie(f)) != p->etat.sous_structure;
}

// The name must be a valid identifier, so an empty one depends on valid_ident, while an empty
// reference is accepted outright: it means no link.
bool noms_verifier(fenetre f, page_compo* p)
{
    std::string nom = couper(item(f, I_NOM)), ref = couper(item(f, I_REF));
    p->noms_valides = valid_ident(ctx(), nom.c_str()) && (ref.empty() || valid_ident(ctx(), ref.c_str()));
    return p->noms_valides;
}

// An invalid name blocks both buttons. With a component loaded, Add is open and Modify follows
// differe; with nothing selected only Add is opened. With several components selected and valid
// names no branch applies, and Add stays as selection_changee left it.
void boutons_maj(fenetre f, page_compo* p)
{
    if (!noms_verifier(f, p)) {
        dlg_enable_item(f, I_AJOUTER, 0);
        dlg_enable_item(f, I_MODIFIER, 0);
    } else if (p->charge) {
        dlg_enable_item(f, I_AJOUTER, 1);
        dlg_enable_item(f, I_MODIFIER, differe(f, p));
    } else if (p->choisis.empty()) {
        dlg_enable_item(f, I_AJOUTER, 1);
    }
}

// Fills the fields from the component at courant, which must be a valid row, and records the same
// values in etat as the basis for differe and modifier.
void charger(fenetre f, page_compo* p)
{
    bd_base* b = base_de(f);
    const composition_ligne& l = p->lignes[size_t(p->courant)];
    uint32_t cat = entier(b, &l.composant, A("sous_struct", "categorie"));
    dlg_set_choix(f, I_ELEMENT, I_SOUS_STRUCT, cat == SS_ELEMENT ? I_ELEMENT : I_SOUS_STRUCT);
    p->etat.sous_structure = cat == SS_SOUS_STRUCTURE;
    p->etat.nom = texte(b, &l.composant, A("sous_struct", "nom"));
    item_set(f, I_NOM, p->etat.nom);
    std::string ref = nom_reference(b, l);
    bool rempli = !ref.empty();
    // A component's own reference replaces what was typed. Without one, a typed reference stays in
    // the field, so the user can type a name first and then click the component it is meant for.
    if (rempli) {
        item_set(f, I_REF, ref);
        item_set(f, I_REF_AUTO, ref);
    } else if (!p->ref_tape) {
        item_set(f, I_REF, "");
        item_set(f, I_REF_AUTO, "");
    }
    p->etat.reference = ref;
    dlg_enable_item(f, I_MODIFIER, 0);
    dlg_enable_item(f, I_AJOUTER, 1);
    /* The fields now hold the loaded names: a kind chosen alone is a change Modify must take. */
    bool valides = noms_verifier(f, p);
    // etat.reference is empty here while the field is not, so there is already something to modify
    // and the button opens without another keystroke. If the kept text makes the names invalid,
    // Add is closed again.
    if (p->ref_tape && !rempli) {
        if (valides) dlg_enable_item(f, I_MODIFIER, 1);
        else dlg_enable_item(f, I_AJOUTER, 0);
    }
    // Only a component of genre SS_GENRE_PROPRE can take children here, and Within is then the
    // preset. For the others the choice falls back to After, so insertion never reads a disabled
    // Within.
    bool propre = sous_struct_genre(b, &l.composant) == SS_GENRE_PROPRE;
    dlg_enable_item(f, I_DANS, propre);
    dlg_set_choix(f, I_APRES, I_DANS, propre ? I_DANS : I_APRES);
    p->nom_tape = p->genre_choisi = false;
    // ref_tape survives when the component has no reference, because the field still shows the
    // user's own text and a later vider must keep it.
    if (rempli) p->ref_tape = false;
    p->charge = true;
}

// Leaves the loaded state without discarding input that belongs to no component. Text that came
// from a component is cleared, since charger has reset the name and kind flags.
void vider(fenetre f, page_compo* p)
{
    dlg_enable_item(f, I_MODIFIER, 0);
    p->charge = false;
    p->etat = changement_etat{};
    if (!p->nom_tape) {
        item_set(f, I_NOM, "");
        dlg_enable_item(f, I_AJOUTER, 0);
    }
    if (!p->ref_tape) {
        item_set(f, I_REF, "");
        item_set(f, I_REF_AUTO, "");
    }
    if (!p->genre_choisi) dlg_set_choix(f, I_ELEMENT, I_SOUS_STRUCT, I_ELEMENT);
}

/* Completes blocks, then makes the selected own components the page's selection. */
void selection_changee(fenetre f, page_compo* p, const std::vector<ii>& avant)
{
    int32_t n = int32_t(p->lignes.size());
    std::vector<bool> vu(size_t(n), false);
    // A link and the rows inherited through it are selected or deselected as one block. Any
    // selected row leads to its own row; if that one references a structure, the block runs to
    // fin_bloc, otherwise it is the single row. vu keeps a block from being handled twice.
    for (int32_t r = liste_get_suivant(f, I_LISTE, -1); r >= 0; r = liste_get_suivant(f, I_LISTE, r)) {
        if (r >= n || vu[size_t(r)]) continue;
        int32_t d = ligne_propre(p, r);
        int32_t fin = d;
        if (references_structure(base_de(f), p->lignes[size_t(d)])) fin = fin_bloc(p, d);
        bool entier_choisi = true;
        for (int32_t k = d; k <= fin; ++k) {
            vu[size_t(k)] = true;
            if (!liste_est_select(f, I_LISTE, k)) entier_choisi = false;
        }
        if (entier_choisi) continue;
        // A partly selected block has just been clicked, and avant tells which way. If its
        // component was selected before, the click took a row away and the whole block goes off.
        // For block 3 to 6, selected before, deselecting row 4 clears 3, 5 and 6 too; if it was
        // not selected before, one selected row brings in all four.
        bool etait = std::any_of(avant.begin(), avant.end(),
                                 [&](const ii& o) { return egaux(o, p->lignes[size_t(d)].composant); });
        for (int32_t k = d; k <= fin; ++k) liste_select(f, I_LISTE, k, !etait);
    }
    // Read again from the list, because the loop above may have changed which rows are selected.
    p->choisis.clear();
    int32_t dernier = -1;
    for (int32_t r = liste_get_suivant(f, I_LISTE, -1); r >= 0 && r < n; r = liste_get_suivant(f, I_LISTE, r))
        if (!p->lignes[size_t(r)].herite) {
            p->choisis.push_back(p->lignes[size_t(r)].composant);
            dernier = r;
        }
    const meta_table* t = nullptr;
    for (const meta_table* x : page_fen_page_get(f) ? page_fen_page_get(f)->pmecran->ppmtable : meta_vec<meta_table>{nullptr})
        if (x->pmcomp == shell::comp("sous_struct")) t = x;
    // The page's sous_struct table carries an occurrence only when the selection is a single
    // component; with none or several it is set to no occurrence.
    if (t) {
        if (p->choisis.size() == 1) page_table_occ_set(f, t, 1, &p->choisis[0], 0);
        else page_table_occ_set(f, t, 0, nullptr, 0);
    }
    p->selection = !p->choisis.empty();
    if (!p->choisis.empty()) {
        p->courant = dernier;
        dlg_enable_item(f, I_SUPPRIMER, 1);
        // A single component is loaded and serves as the insertion point. Several give no clear
        // place for a new one, so Add and both pickers close and only Delete remains useful.
        if (p->choisis.size() == 1) {
            charger(f, p);
            dlg_enable_item(f, I_ITEMS, 1);
            dlg_enable_item(f, I_STRUCTURES, 1);
            dlg_set_sel_boite(f, I_NOM, 0, -1);
        } else {
            vider(f, p);
            dlg_enable_item(f, I_AJOUTER, 0);
            dlg_enable_item(f, I_ITEMS, 0);
            dlg_enable_item(f, I_STRUCTURES, 0);
        }
    } else {
        // Without a selection, new components go directly under the structure's root, so the
        // pickers stay open but Within has no meaning.
        p->courant = -1;
        dlg_enable_item(f, I_SUPPRIMER, 0);
        vider(f, p);
        dlg_enable_item(f, I_DANS, 0);
        dlg_enable_item(f, I_ITEMS, 1);
        dlg_enable_item(f, I_STRUCTURES, 1);
    }
}

// Runs the selection logic for a selection made by the code, with the components chosen so far as
// the earlier selection.
void signaler(fenetre f, page_compo* p)
{
    std::vector<ii> avant = p->choisis;
    selection_changee(f, p, avant);
}

/* Selects one component's row alone (with its block) and signals the change. */
void choisir_seul(fenetre f, page_compo* p, const ii& ss)
{
    liste_select(f, I_LISTE, -1, 0);
    int32_t r = ligne_de(p, ss);
    if (r >= 0) liste_select(f, I_LISTE, r, 1);
    // choisis must be empty before signaler. Only one row of the block is selected at this point,
    // and if its component still counted as selected before, selection_changee would deselect the
    // block instead of completing it.
    p->choisis.clear();
    signaler(f, p);
    liste_montrer_select(f, I_LISTE);
}

/* Where a new component goes: its parent node and sequence. */
struct point_insertion {
    ii parent{};
    // 0 means that no position between two siblings was worked out.
    uint32_t sequence = 0;
};

/* `avec_sequence` false: the parent alone (the pickers append), no sibling renumbered. */
point_insertion insertion(fenetre f, page_compo* p, bool avec_sequence = true)
{
    bd_base* b = base_de(f);
    point_insertion pi;
    // Nothing selected: the parent is the structure's root node, created now if the structure has
    // none yet. That is a write, one reason why ajouter opens its transaction before calling this.
    if (p->courant < 0 || p->courant >= int32_t(p->lignes.size())) {
        lien(b, &p->structure, A("structure", "le_noeud_struct"), &pi.parent);
        if (ii_est_nul(&pi.parent)) structure_noeud_assurer(b, &p->structure, &pi.parent);
        return pi;
    }
    const composition_ligne& l = p->lignes[size_t(p->courant)];
    // Within: the parent is the selected component's own node and the sequence stays 0.
    if (dlg_get_choix(f, I_APRES, I_DANS) == I_DANS) {
        lien(b, &l.composant, A("sous_struct", "le_noeud_struct"), &pi.parent);
        return pi;
    }
    pi.parent = parent_de(b, l.composant);
    // After: the rows under the selected component are skipped to find its next sibling. With
    // depths 1, 2, 2, 1 and row 0 selected, the block ends at row 2 and the new component goes
    // between the components of rows 0 and 3. When the next row is shallower or there is none, the
    // selected one is the last sibling and the sequence stays 0.
    int32_t fin = fin_bloc(p, p->courant);
    if (avec_sequence && fin + 1 < int32_t(p->lignes.size()) && p->lignes[size_t(fin + 1)].profondeur == l.profondeur)
        pi.sequence = sequence_entre(b, &pi.parent, &l.composant, &p->lignes[size_t(fin + 1)].composant);
    return pi;
}

/* Ends a transaction the page opened: a repository error goes to the handler, raised again when it keeps it. */
bool terminer(bd_base* b, bd_log_garde& g)
{
    // False means the end of the transaction failed and the handler dealt with the error. Callers
    // then return at once, without rebuilding rows or selecting a component that may not exist.
    try {
        erreur_cadre cadre(ctx());
        g.fin();
        return true;
    } catch (const erreur_qor& e) {
        data_base_switch(b);
        if (!process_db_error(e.code, nullptr)) throw;
        return false;
    }
}

/* Links a new component to the structure or item named, asking as automatic creation says; false to roll back. */
bool lier_reference(bd_base* b, page_compo* p, const ii& ss, bool structure, const std::string& nom)
{
    ii cible{};
    // cree tells whether the target had to be created or was found under that name; the questions
    // below depend on it.
    bool cree = structure ? structure_trouver_creer(b, &p->projet, nom.c_str(), &cible)
                          : item_commun_trouver_creer(b, &p->projet, nom.c_str(), &cible);
    if (cree) {
        // The question is asked when the outcome differs from the setting. Without automatic
        // creation a target that had to be created needs the user's consent; with it, creation is
        // silent.
        if (!g_auto && !question(structure ? 5 : 6)) return false;
        return structure ? sous_struct_lier_structure(b, &ss, &cible, 0) : sous_struct_lier_item(b, &ss, &cible);
    }
    // The reverse case: automatic creation is on but the name is already taken by an existing
    // target, so the user confirms linking to it. Without automatic creation an existing target is
    // linked without asking.
    if (g_auto && !question(structure ? 3 : 4)) return false;
    if (structure) {
        if (!sous_struct_lier_structure(b, &ss, &cible, 1)) {
            message(2);
            return false;
        }
        // Descriptors are copied only from a target that existed before; the branch for a newly
        // created one has already returned.
        descripteurs_copier(b, &cible, &ss, DESC_STRUCTURE_VERS_SS);
        return true;
    }
    sous_struct_lier_item(b, &ss, &cible);
    descripteurs_copier(b, &cible, &ss, DESC_ITEM_VERS_SS);
    return true;
}

// Creates the component and its optional link in one transaction, so a refused link or a question
// answered no also removes the component. The new component then becomes the only selection.
void ajouter(fenetre f, page_compo* p)
{
    bd_base* b = base_de(f);
    g_auto = dlg_get_porte(f, I_AUTO) != 0;
    std::string ref = couper(item(f, I_REF));
    bool sous = sous_structure_choisie(f);
    // With automatic creation the reference field is ignored and the component's own name is used:
    // adding "Adresse" as a substructure looks for or creates a structure "Adresse".
    bool avec_ref = !ref.empty() || g_auto;
    uint32_t cat = sous ? SS_SOUS_STRUCTURE : SS_ELEMENT;
    std::string nom = couper(item(f, I_NOM));
    if (g_auto) ref = nom;
    ii ss{};
    {
        // Opened before insertion is called, so that what insertion writes is rolled back together
        // with a failed creation.
        bd_log_garde g(b, "Add");
        point_insertion pi = insertion(f, p);
        item_set(f, I_NOM, nom);
        if (!sous_struct_creer(b, &p->projet, &pi.parent, pi.sequence, nom.c_str(), cat, &ss)) {
            message(sous ? 1 : 0);
            bd_log_rollback_refresh(b);
            return;
        }
        if (avec_ref && !ref.empty() && !lier_reference(b, p, ss, sous, ref)) {
            bd_log_rollback_refresh(b);
            return;
        }
        if (!terminer(b, g)) return;
    }
    lignes_construire(f, p);
    choisir_seul(f, p, ss);
    dlg_set_sel_boite(f, I_NOM, 0, -1);
}

/* Inserts the chosen occurrences from a picker, one transaction each; stops at the first refused. */
void inserer_choisis(fenetre f, page_compo* p, const std::vector<ii>& choisis)
{
    bd_base* b = base_de(f);
    // Worked out once, before the loop: the rows are rebuilt after each insertion, and all the
    // chosen occurrences must go under the same parent.
    ii parent = insertion(f, p, false).parent;
    ii projet_noeud{};
    lien(b, &parent, A("noeud_struct", "le_projet"), &projet_noeud);
    for (const ii& o : choisis) {
        const meta_comp* c = comp_de(b, &o);
        bool structure = c == shell::comp("structure");
        if (!structure && c != shell::comp("item_commun")) continue;
        const char* cn = structure ? "structure" : "item_commun";
        ii projet{};
        lien(b, &o, A(cn, "le_projet"), &projet);
        // The new component must lie in the same project as its parent node. The first occurrence
        // of another project ends the run; those already inserted stay, as each had its own
        // transaction.
        if (!egaux(projet, projet_noeud)) return;
        std::string nom = texte(b, &o, A(cn, "nom"));
        bd_log_garde g(b, "Add");
        ii ss{};
        // The component takes the name of the occurrence it will be linked to, and sequence 0.
        if (!sous_struct_creer(b, &projet, &parent, 0, nom.c_str(), structure ? SS_SOUS_STRUCTURE : SS_ELEMENT, &ss)) {
            message(structure ? 1 : 0);
            bd_log_rollback_refresh(b);
            return;
        }
        if (structure) {
            if (!sous_struct_lier_structure(b, &ss, &o, 1)) {
                message(2);
                bd_log_rollback_refresh(b);
                return;
            }
            descripteurs_copier(b, &o, &ss, DESC_STRUCTURE_VERS_SS);
        } else {
            sous_struct_lier_item(b, &ss, &o);
            descripteurs_copier(b, &o, &ss, DESC_ITEM_VERS_SS);
        }
        if (!terminer(b, g)) return;
        lignes_construire(f, p);
    }
}

/* The pickers list the occurrences of the page's project: it is their query's input. */
bd_valeur projet_arg(const page_compo* p)
{
    bd_valeur v{};
    // The identifier's bytes are placed at the start of a zeroed value, the form in which the
    // pickers take their argument.
    std::memcpy(&v, &p->projet, sizeof p->projet);
    return v;
}

void choisir_plusieurs(fenetre f, page_compo* p, bool structures)
{
    occ_liste_descripteur d{};
    d.base = base_de(f);
    d.comp_entree = shell::comp("projet");
    d.lien = A("projet", structures ? "les_structure" : "les_item_commun");
    d.lignes = shell::comp(structures ? "structure" : "item_commun");
    bd_valeur arg = projet_arg(p);
    hmem v = 0;
    if (!selection_n_dlg(&v, &d, {&arg}) || !v) return;
    std::vector<ii> choisis;
    // The identifiers are copied out so that the vector can be released before insertion begins,
    // whatever way inserer_choisis ends.
    for (uint32_t i = 0; i < vec_get_nb(ctx(), v); ++i) choisis.push_back(*static_cast<ii*>(vec_get_ptr(ctx(), v, i)));
    vec_liberer(ctx(), v);
    inserer_choisis(f, p, choisis);
}

// Only puts the chosen name into the reference fields. Nothing is linked until Add or Modify,
// which find the occurrence again by that name.
void choisir_un(fenetre f, page_compo* p)
{
    bool structures = sous_structure_choisie(f);
    occ_liste_descripteur d{};
    d.base = base_de(f);
    d.comp_entree = shell::comp("projet");
    d.lien = A("projet", structures ? "les_structure" : "les_item_commun");
    d.lignes = shell::comp(structures ? "structure" : "item_commun");
    bd_valeur arg = projet_arg(p);
    ii o{};
    if (!selection_un_dlg(&o, &d, {&arg}) || ii_est_nul(&o)) return;
    std::string nom = texte(base_de(f), &o, A(structures ? "structure" : "item_commun", "nom"));
    item_set(f, I_REF, nom);
    item_set(f, I_REF_AUTO, nom);
    // A picked name counts as typed, under the same condition as in the I_REF command: nothing
    // loaded, or a loaded component that has no reference.
    if (!p->charge || p->etat.reference.empty()) p->ref_tape = !nom.empty();
    boutons_maj(f, p);
}

void modifier(fenetre f, page_compo* p)
{
    if (p->courant < 0 || p->courant >= int32_t(p->lignes.size())) return;
    bd_base* b = base_de(f);
    // A copy, because the rows are rebuilt before choisir_seul needs it.
    ii ss = p->lignes[size_t(p->courant)].composant;
    changement_etat ancien = p->etat, nouveau;
    nouveau.nom = couper(item(f, I_NOM));
    nouveau.reference = couper(item(f, I_REF));
    nouveau.sous_structure = sous_structure_choisie(f);
    // The code sums up the step from the old state to the new one. Both changement_appliquer and
    // changement_nettoyer work from it, so it is computed before anything is written.
    uint32_t code = changement_code(ancien, nouveau);
    uint32_t cat = nouveau.sous_structure ? SS_SOUS_STRUCTURE : SS_ELEMENT;
    ii parent = parent_de(b, ss);
    // The name is checked against its siblings only when the name or the kind changes, so changing
    // just the reference skips it. It comes before the transaction opens, and a refusal needs no
    // rollback.
    if ((nouveau.nom != ancien.nom || nouveau.sous_structure != ancien.sous_structure) &&
        !sous_struct_nom_unique(b, nouveau.nom.c_str(), cat, &parent, &ss))
        return;
    {
        bd_log_garde g(b, "Modify");
        entier_ecrire(b, &ss, A("sous_struct", "categorie"), cat);
        // A refusal here also takes back the category written just above.
        if (!changement_appliquer(b, &ss, code, nouveau.reference.c_str(), &p->projet)) {
            bd_log_rollback_refresh(b);
            return;
        }
        texte_ecrire(b, &ss, A("sous_struct", "nom"), nouveau.nom);
        changement_nettoyer(b, &ss, code);
        if (!terminer(b, g)) return;
    }
    lignes_construire(f, p);
    choisir_seul(f, p, ss);
}

void supprimer(fenetre f, page_compo* p)
{
    bd_base* b = base_de(f);
    // The rebuild and the new selection can scroll the list, so the top row is noted here and put
    // back at the end.
    int32_t haut = liste_get_top(f, I_LISTE);
    {
        bd_log_garde g(b, "Delete");
        /* A substructure takes its own composition with it: nothing is left without a parent. */
        for (const ii& o : p->choisis) {
            // The selection can hold a substructure and a component inside it. Deleting the first
            // takes the second along, which is then skipped when its turn comes.
            if (!bd_pii_existe(b, &o)) continue;
            composition_detruire(b, &o);
            ii n{};
            // Existence is tested again for the node and for the component, since the preceding
            // deletions may already have removed them.
            if (lien(b, &o, A("sous_struct", "le_noeud_struct"), &n) && bd_pii_existe(b, &n)) bdut_detruire(b, &n);
            if (bd_pii_existe(b, &o)) bdut_detruire(b, &o);
        }
        if (!terminer(b, g)) return;
    }
    lignes_construire(f, p);
    liste_select(f, I_LISTE, -1, 0);
    p->choisis.clear();
    signaler(f, p);
    liste_set_top(f, I_LISTE, haut);
}

/* ---- drag and drop ---------------------------------------------------------------- */

/* The block that row r belongs to: its own row and the rows under it. */
void bloc_de(page_compo* p, int32_t r)
{
    // Dragging an inherited row drags the link it comes from. A block from row 2 to row 5 gives
    // bloc_debut 2 and bloc_nb 4.
    r = ligne_propre(p, r);
    p->bloc_debut = r;
    p->bloc_nb = fin_bloc(p, r) - r + 1;
}

/* 0 accepts a drop at row t (counted without the block), 1 refuses it. */
int depot_tester(bd_base* b, page_compo* p, int32_t t)
{
    // Converts the target to the current rows, where the block still takes up its place. With a
    // block at rows 2 and 3, target 4 becomes 6, while targets 0 to 2 are unchanged.
    if (t > p->bloc_debut) t += p->bloc_nb;
    const composition_ligne& bl = p->lignes[size_t(p->bloc_debut)];
    ii parent = parent_de(b, bl.composant);
    int32_t n = int32_t(p->lignes.size());
    // In front of a deeper row the block would land inside another component's rows.
    if (t < n && p->lignes[size_t(t)].profondeur > bl.profondeur) return 1;
    // In front of a row of the same depth, the drop is good only if that row is an own component
    // under the same parent: a drag reorders siblings and never changes the parent.
    if (t < n && p->lignes[size_t(t)].profondeur == bl.profondeur)
        return !p->lignes[size_t(t)].herite && egaux(parent_de(b, p->lignes[size_t(t)].composant), parent) ? 0 : 1;
    // The target is the end of the list or a shallower row, so the rows before it decide. The
    // block itself and deeper rows are passed over. The first row of the same depth must be a
    // sibling; meeting a shallower one first means there is no sibling to follow.
    for (int32_t k = t - 1; k >= 0; --k) {
        if (k >= p->bloc_debut && k < p->bloc_debut + p->bloc_nb) continue;
        if (p->lignes[size_t(k)].profondeur > bl.profondeur) continue;
        if (p->lignes[size_t(k)].profondeur < bl.profondeur) return 1;
        return !p->lignes[size_t(k)].herite && egaux(parent_de(b, p->lignes[size_t(k)].composant), parent) ? 0 : 1;
    }
    return 1;
}

/* Moves the block's component to row t (counted without the block) among its siblings. */
void deposer(fenetre f, page_compo* p, int32_t t)
{
    bd_base* b = base_de(f);
    // The loaded state is dropped so that a refresh set off by the move does not reselect and
    // reload the component; choisir_seul does it once at the end.
    if (p->choisis.size() == 1) {
        p->choisis.clear();
        p->charge = false;
        p->etat = changement_etat{};
    }
    if (t > p->bloc_debut) t += p->bloc_nb;
    // Identifiers are copied out before the transaction, because writing a sequence concerns the
    // refresh triggers, which can rebuild the rows.
    ii deplace = p->lignes[size_t(p->bloc_debut)].composant;
    ii parent = parent_de(b, deplace);
    /* The siblings before the target, in the rows' order. */
    ii precedent{};
    // Keeps the last own sibling before the target, so precedent stays null when the component
    // moves to the front.
    for (int32_t k = 0; k < t && k < int32_t(p->lignes.size()); ++k) {
        const composition_ligne& l = p->lignes[size_t(k)];
        if (l.herite || egaux(l.composant, deplace)) continue;
        if (l.profondeur == p->lignes[size_t(p->bloc_debut)].profondeur && egaux(parent_de(b, l.composant), parent))
            precedent = l.composant;
    }
    // The siblings come from the repository without the moved one, so the next sibling cannot turn
    // out to be the moved component itself.
    std::vector<ii> freres;
    for (const ii& e : enfants(b, &parent))
        if (!egaux(e, deplace)) freres.push_back(e);
    ii suivant{};
    // Without a predecessor the successor is the first sibling; otherwise it is the one right
    // after the predecessor. It stays null when the component goes last.
    for (size_t i = 0; i < freres.size(); ++i)
        if (ii_est_nul(&precedent) ? i == 0 : (egaux(freres[i], precedent) && i + 1 < freres.size())) {
            suivant = ii_est_nul(&precedent) ? freres[i] : freres[i + 1];
            break;
        }
    const meta_attr* seq = A("sous_struct", "sequence");
    {
        bd_log_garde g(b, "Move");
        // The new sequence is the middle of its neighbours: between 10 and 20 it is 15. At the
        // front the lower bound is 0, and at the end the upper bound is sp + 20, which gives sp +
        // 10.
        uint32_t sp = ii_est_nul(&precedent) ? 0 : entier(b, &precedent, seq);
        uint32_t sn = ii_est_nul(&suivant) ? sp + 20 : entier(b, &suivant, seq);
        uint32_t s = (sp + sn) / 2;
        /* Past the largest sequence a component keeps, the value would wrap round to the front. */
        if (s == sp || s > 0xFFFF) {
            // No room is left between the neighbours: 10 and 11 give 21 / 2 = 10, equal to sp. The
            // siblings are renumbered 10, 20, 30 in their order and the moved one goes 5 after its
            // predecessor, here 15, or gets 5 at the front.
            uint32_t no = 10;
            for (const ii& e : freres) {
                entier_ecrire(b, &e, seq, no);
                if (egaux(e, precedent)) sp = no;
                no += 10;
            }
            s = ii_est_nul(&precedent) ? 5 : sp + 5;
        }
        entier_ecrire(b, &deplace, seq, s);
        if (!terminer(b, g)) return;
    }
    lignes_construire(f, p);
    choisir_seul(f, p, deplace);
}

/* ---- rows ---------------------------------------------------------------------------- */

std::string texte_ligne(bd_base* b, const page_compo* p, const composition_ligne& l)
{
    const ii& s = l.composant;
    std::string nom = texte(b, &s, A("sous_struct", "nom"));
    if (!g_info) return nom;
    std::string oui = shell::chaine(CHAINE_OUI);
    std::string t;
    auto part = [&](const std::string& x) {
        // Empty parts add nothing, not even a separator, so missing prefixes leave no gap in the
        // line.
        if (!x.empty()) t += x + p->separateur;
    };
    part(texte(b, &s, A("sous_struct", "prefix_min")));
    part(texte(b, &s, A("sous_struct", "prefix_max")));
    if (vrai(b, &s, A("sous_struct", "prefix_ident"))) part(oui);
    part(texte(b, &s, A("sous_struct", "prefixe")));
    part(nom);
    part(texte(b, &s, A("sous_struct", "suffixe")));
    part(texte(b, &s, A("sous_struct", "suffix_min")));
    part(texte(b, &s, A("sous_struct", "suffix_max")));
    // The last part takes no separator after it. Otherwise the one left by the previous part is
    // cut off: with "/" as separator, "A/B/" becomes "A/B".
    if (vrai(b, &s, A("sous_struct", "suffix_dep"))) t += oui;
    else if (!t.empty()) t.resize(t.size() - p->separateur.size());
    return t;
}

// Adds the cells in the order in which colonnes declares them: "+" for a component with a notice,
// the depth, the indented name and the name of the reference. Style 2 marks substructures and is
// set after each text it applies to, all but the first.
void ligne_remplir(fenetre f, page_compo* p, int32_t r)
{
    // A row number outside the current rows is ignored.
    if (r < 0 || r >= int32_t(p->lignes.size())) return;
    bd_base* b = base_de(f);
    const composition_ligne& l = p->lignes[size_t(r)];
    bool sous = entier(b, &l.composant, A("sous_struct", "categorie")) == SS_SOUS_STRUCTURE;
    liste_add_text_str(f, I_LISTE, nul(b, &l.composant, A("sous_struct", "notice")) ? "" : "+");
    liste_add_text_fmt(f, I_LISTE, "%u", l.profondeur);
    if (sous) liste_add_style(f, I_LISTE, 2);
    // Four blanks for each level below the first: none at depth 1, eight at depth 3. The
    // subtraction needs a depth of at least 1.
    std::string t(size_t(l.profondeur - 1) * 4, ' ');
    liste_add_text_str(f, I_LISTE, (t + texte_ligne(b, p, l)).c_str());
    if (sous) liste_add_style(f, I_LISTE, 2);
    liste_add_text_str(f, I_LISTE, nom_reference(b, l).c_str());
    if (sous) liste_add_style(f, I_LISTE, 2);
}

void colonnes(fenetre f, page_compo* p)
{
    liste_reset_columns(f, I_LISTE);
    liste_add_column_standard2(f, I_LISTE, "", 16);
    liste_add_column_standard2(f, I_LISTE, "", 24);
    // The two narrow columns take 16 + 24 = 40. The name column starts there and reaches to the
    // reference label of the template, so a label at 200 gives it 160; it never gets less than 40.
    int32_t gauche = 40;
    liste_add_column(f, I_LISTE, gauche, std::max<int32_t>(p->x_libelle - gauche, 40), 0, "");
    liste_add_column_from_static2(f, I_LISTE, I_LIBELLE_REF, std::max<int32_t>(p->l_libelle, 60));
}

/* ---- create and refresh ------------------------------------------------------------- */

void initialiser(fenetre f, page_compo* p)
{
    bd_base* b = base_de(f);
    p->choisis.clear();
    ecran_table_principale(f, &p->structure);
    p->projet = ii{};
    if (!ii_est_nul(&p->structure)) lien(b, &p->structure, A("structure", "le_projet"), &p->projet);
    /* The page names the structure it composes ("^0" in the template). */
    item_set(f, I_NOM_STRUCTURE, ii_est_nul(&p->structure) ? std::string() : texte(b, &p->structure, A("structure", "nom")));
    rect r{};
    dlg_get_item_rect(f, I_MARQUE_1, &r), p->x_marque1 = r.x1, p->l_marque1 = r.x2 - r.x1;
    dlg_get_item_rect(f, I_MARQUE_2, &r), p->x_marque2 = r.x1, p->l_marque2 = r.x2 - r.x1;
    dlg_get_item_rect(f, I_MARQUE_3, &r), p->l_marque3 = r.x2 - r.x1;
    dlg_get_item_rect(f, I_MARQUE_4, &r), p->l_marque4 = r.x2 - r.x1;
    // The reference label's place in the template sets the widths of the name and reference
    // columns in colonnes.
    dlg_get_item_rect(f, I_LIBELLE_REF, &r), p->x_libelle = r.x1, p->l_libelle = r.x2 - r.x1;
    p->separateur = shell::chaine(LISTE_STRUCTURES).substr(0, 5);
    dlg_set_porte(f, I_INFO, g_info);
    dlg_set_porte(f, I_AUTO, g_auto);
    auto_montrer(f);
    dlg_set_choix(f, I_ELEMENT, I_SOUS_STRUCT, I_ELEMENT);
    dlg_set_choix(f, I_APRES, I_DANS, I_APRES);
    // Add starts closed because the name field is empty; boutons_maj opens it once a valid name is
    // typed.
    for (int32_t i : {I_DANS, I_SUPPRIMER, I_AJOUTER, I_MODIFIER}) dlg_enable_item(f, i, 0);
    dlg_enable_item(f, I_ITEMS, 1);
    dlg_enable_item(f, I_STRUCTURES, 1);
    p->charge = p->noms_valides = p->selection = false;
    // Reset before the fields are emptied below, so no text of the previous structure counts as
    // typed.
    p->nom_tape = p->ref_tape = p->genre_choisi = false;
    p->courant = -1;
    p->etat = changement_etat{};
    liste_select(f, I_LISTE, -1, 0);
    lignes_construire(f, p);
    for (int32_t i : {I_NOM, I_REF, I_REF_AUTO}) item_set(f, i, "");
    dlg_set_sel_boite(f, I_NOM, 0, 0);
}

/* After a change from anywhere: new rows, the same components selected again. */
void rafraichir(fenetre f)
{
    page_compo* p = rec(f);
    if (!p) return;
    bd_base* b = base_de(f);
    // Once the structure is gone there is nothing to rebuild from, and the page is left as it
    // stands.
    if (ii_est_nul(&p->structure) || !bd_pii_existe(b, &p->structure)) return;
    ii courant{};
    // Row numbers shift in the rebuild, so the current component is remembered by its identifier
    // and looked up again afterwards.
    if (p->courant >= 0 && p->courant < int32_t(p->lignes.size())) courant = p->lignes[size_t(p->courant)].composant;
    std::vector<ii> choisis = p->choisis;
    bool charge = p->charge;
    lignes_construire(f, p);
    liste_select(f, I_LISTE, -1, 0);
    bool perdu = false;
    for (const ii& o : choisis) {
        int32_t r = ligne_de(p, o);
        // One selected component missing is enough to give up the whole selection; keeping part of
        // it would let Delete act on a set the user did not choose.
        if (r < 0) {
            perdu = true;
            break;
        }
        // The block is selected in full here, as a link may have gained or lost inherited rows
        // since.
        int32_t fin = references_structure(b, p->lignes[size_t(r)]) ? fin_bloc(p, r) : r;
        for (int32_t k = r; k <= fin; ++k) liste_select(f, I_LISTE, k, 1);
    }
    if (perdu) {
        liste_select(f, I_LISTE, -1, 0);
        p->choisis.clear();
        p->courant = -1;
        dlg_enable_item(f, I_SUPPRIMER, 0);
        vider(f, p);
        return;
    }
    p->courant = ii_est_nul(&courant) ? -1 : ligne_de(p, courant);
    // Reloading sets etat to the values now in the repository, so that differe does not compare
    // with outdated ones.
    if (charge && p->courant >= 0) charger(f, p);
}

/* ---- refresh triggers ------------------------------------------------------------------ */

bool contient(const std::vector<ii>& v, const ii& o)
{
    return std::any_of(v.begin(), v.end(), [&](const ii& x) { return egaux(x, o); });
}

void pages_rafraichir(bool (*concerne)(bd_base*, page_compo*, const ii*), bd_base* b, const ii* occ)
{
    // Works on a copy, since creating or destroying a page changes g_pages. The record and the
    // window are tested for each page before use.
    std::vector<fenetre> pages = g_pages;
    for (fenetre f : pages) {
        page_compo* p = rec(f);
        if (p && fen_existe(f) && concerne(b, p, occ)) rafraichir(f);
    }
}

// Inherited rows count as well: a change made in a referenced structure shows on this page too.
bool rangee_de(bd_base*, page_compo* p, const ii* ss)
{
    return std::any_of(p->lignes.begin(), p->lignes.end(),
                       [&](const composition_ligne& l) { return egaux(l.composant, *ss); });
}

void trig_compo_ajout(trig_appel* t)
{
    // Reacts only to created occurrences; changed ones are left to trig_compo_modif.
    if (g_pages.empty() || t->statut != BD_STATUT_CREE) return;
    pages_rafraichir(
        [](bd_base* b, page_compo* p, const ii* ss) {
            if (!bd_pii_existe(b, ss)) return false;
            return contient(p->noeuds, parent_de(b, *ss));
        },
        t->base, t->occurrence);
}

// For a renamed structure or common item: the pages concerned are those with a row that references
// it, as the name appears in the reference column.
void trig_compo_nom(trig_appel* t)
{
    if (g_pages.empty()) return;
    pages_rafraichir(
        [](bd_base*, page_compo* p, const ii* o) {
            return std::any_of(p->lignes.begin(), p->lignes.end(),
                               [&](const composition_ligne& l) { return egaux(l.reference, *o); });
        },
        t->base, t->occurrence);
}

void trig_compo_modif(trig_appel* t)
{
    if (g_pages.empty()) return;
    // With additional information off, texte_ligne shows the name alone, so a change of prefix or
    // suffix alters nothing on screen and needs no rebuild. A call without an attribute is not
    // filtered.
    if (!g_info && t->attribut) {
        const char* n = t->attribut->nom;
        for (const char* d : {"prefix_min", "prefix_max", "prefix_ident", "prefixe", "suffixe", "suffix_min",
                              "suffix_max", "suffix_dep"})
            if (n && std::string(n) == d) return;
    }
    pages_rafraichir(&rangee_de, t->base, t->occurrence);
}

// Handed to comportement_oubli_ajouter: after it has run, the next page created registers the
// triggers again.
void oublier() { g_trig = false; }

void trig_inscrire()
{
    // Every page creation comes through here, but the triggers serve all pages and are registered
    // only once.
    if (g_trig) return;
    g_trig = true;
    comportement_oubli_ajouter(&oublier);
    cpt::trig_enregistrer(0xA003, &trig_compo_ajout, {"sous_struct"});
    cpt::trig_enregistrer(0xA003, &trig_compo_modif, {"sous_struct"});
    cpt::trig_enregistrer(0x5008, &trig_compo_nom, {}, {"structure.nom", "item_commun.nom"});
    cpt::trig_enregistrer(0x5008, &trig_compo_modif, {},
                          {"sous_struct.nom", "sous_struct.categorie", "sous_struct.sequence", "sous_struct.notice",
                           "sous_struct.le_structure", "sous_struct.le_item_commun", "sous_struct.prefix_min",
                           "sous_struct.prefix_max", "sous_struct.prefix_ident", "sous_struct.prefixe",
                           "sous_struct.suffixe", "sous_struct.suffix_min", "sous_struct.suffix_max",
                           "sous_struct.suffix_dep"});
}

int commande(fenetre f, page_compo* p, fen_evt* e)
{
    int32_t id = int32_t(e->w[1]);
    switch (id) {
    case I_OK:
        // OK takes over a pending change of the loaded component before the default procedure
        // handles the button. Names that are invalid or unchanged are left out.
        if (p->charge && p->noms_valides && differe(f, p)) modifier(f, p);
        return ecran_page_exec(f, e);
    case I_ELEMENT:
    case I_SOUS_STRUCT:
        // With a component loaded, the kind is compared with its stored one. Without one, the
        // choice is remembered so that vider does not set it back to element.
        if (p->charge && p->noms_valides) dlg_enable_item(f, I_MODIFIER, differe(f, p));
        else if (!p->charge) p->genre_choisi = true;
        return 1;
    case I_NOM:
        if (!p->charge) p->nom_tape = !item(f, I_NOM).empty();
        boutons_maj(f, p);
        return 1;
    case I_REF:
        // Text typed over an existing reference is an edit of that component and is not kept for
        // the next; only text typed where no reference was loaded is.
        if (!p->charge || p->etat.reference.empty()) p->ref_tape = !item(f, I_REF).empty();
        boutons_maj(f, p);
        return 1;
    case I_CHOISIR: choisir_un(f, p); return 1;
    case I_ITEMS: choisir_plusieurs(f, p, false); return 1;
    case I_STRUCTURES: choisir_plusieurs(f, p, true); return 1;
    case I_AJOUTER: ajouter(f, p); return 1;
    case I_MODIFIER: modifier(f, p); return 1;
    case I_SUPPRIMER: supprimer(f, p); return 1;
    case I_AUTO:
        g_auto = dlg_get_porte(f, I_AUTO) != 0;
        auto_montrer(f);
        return 1;
    case I_INFO:
        g_info = dlg_get_porte(f, I_INFO) != 0;
        // Repainting is enough: the rows stay the same, and their texts are read from the
        // repository again as they are drawn.
        liste_invalide(f, I_LISTE, -1);
        return 1;
    default: return ecran_page_exec(f, e);
    }
}

}  // namespace

// Window procedure of the page. Creation, message 1002 and destruction manage the record; other
// messages go to the default procedure as long as there is no record, and so do those the page
// does not handle itself.
int structure_composition_dlg(fenetre f, fen_evt* e)
{
    page_compo* p = rec(f);
    switch (e->w[0]) {
    case EV_CREER: {
        int r = ecran_page_exec(f, e);
        // If the window already has a record, a further creation message only resets it, so the
        // page is not entered in g_pages twice.
        if (!p) {
            p = new page_compo;
            fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(p));
            g_pages.push_back(f);
            trig_inscrire();
        }
        initialiser(f, p);
        return r;
    }
    case 1002: {
        int r = ecran_page_exec(f, e);
        if (p) initialiser(f, p);
        return r;
    }
    case EV_DETRUIRE: {
        if (p) {
            // The slot and g_pages are cleared before the record is deleted, so a refresh can no
            // longer reach it through either.
            fen_set_data(f, SLOT, 0);
            g_pages.erase(std::remove(g_pages.begin(), g_pages.end(), f), g_pages.end());
            delete p;
        }
        return ecran_page_exec(f, e);
    }
    default: break;
    }
    if (!p) return ecran_page_exec(f, e);
    int32_t id = int32_t(e->w[1]);
    switch (e->w[0]) {
    case EV_ITEM: return commande(f, p, e);
    case EV_CARACTERE_ITEM: {
        if (id != I_NOM && id != I_REF) return ecran_page_exec(f, e);
        char car[8] = {};
        uint32_t c = uint32_t(e->w[2]);
        // Returns 0 for a character that valid_ident_car accepts and 1 for one it rejects. Codes
        // from 0x80 up return 0 without this test, as car is filled with a single byte;
        // noms_verifier still judges the name as a whole.
        if (c < 0x80) car[0] = char(c);
        else return 0;
        return valid_ident_car(ctx(), car) ? 0 : 1;
    }
    case EV_LISTE_SELECTION:
        if (id != I_LISTE) break;
        {
            std::vector<ii> avant = p->choisis;
            selection_changee(f, p, avant);
        }
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        if (id != I_LISTE) break;
        // Opens the description only when a single component is loaded. On an inherited row that
        // component is the link above it, which selection_changee has made current.
        if (p->charge && p->courant >= 0) {
            ii o = p->lignes[size_t(p->courant)].composant;
            ecran_description_ouvrir(fen_get_parent(f), "", nullptr, &o);
        }
        return 1;
    case EV_LISTE_PEUT_DEPLACER: return id == I_LISTE ? 1 : ecran_page_exec(f, e);
    case EV_LISTE_DEPLACEE: {
        if (id != I_LISTE) break;
        int32_t premier = int32_t(e->w[2]), cible = int32_t(e->w[4]);
        if (premier < 0 || premier >= int32_t(p->lignes.size())) return 1;
        // The block must be set before the target is tested, because depot_tester converts the
        // target with it.
        bloc_de(p, premier);
        // After a refused drop the rows are built again, so the list shows the unchanged order.
        if (depot_tester(base_de(f), p, cible) == 0) deposer(f, p, cible);
        else lignes_construire(f, p);
        return 1;
    }
    case EV_LISTE_COLONNES:
        if (id != I_LISTE) break;
        colonnes(f, p);
        return 1;
    case EV_LISTE_TEXTES:
        if (id != I_LISTE) break;
        ligne_remplir(f, p, int32_t(e->w[2]));
        return 1;
    default: break;
    }
    return ecran_page_exec(f, e);
}

uint32_t composition_pages_ouvertes() { return uint32_t(g_pages.size()); }

/* Test and refresh hook: the triggers' work, for one page. */
void composition_page_rafraichir(fenetre f) { rafraichir(f); }

// Returned by reference, so a caller can also switch the setting. Pages already open are not
// repainted by that.
bool& composition_info_additionnelle() { return g_info; }
