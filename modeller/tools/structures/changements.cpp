/*
** modeller/tools/structures/changements.cpp  --  a component's kind and reference changes
**
** A change compares the component's old state with the new one (name,
** referenced name, substructure or not) and is classified by a code 0-14;
** the code says what happens to the links, to the component's own
** composition and to its descriptors.  Everything runs in the caller's
** transaction and answers 0 when the user declines or a rule refuses, so
** that the caller rolls the whole change back: nothing is half applied.
**
** Interface (structures.h):  descripteurs_copier, changement_code, changement_appliquer,
**             changement_nettoyer, composition_perte_confirmer, composition_copier,
**             composition_deplacer, composition_detruire
** Calls:      repository/api, modeller/shell (texts)
*/
#include "modeller/tools/structures/structures_int.h"

#include "repository/api/ii_membres.h"

using namespace st;

namespace {

// Applies a change in two steps around one code. changement_code derives the code from the two
// states; changement_appliquer first makes the new link, creating the structure or item if the
// name is unknown, then removes the old link and copies, moves or destroys the component's own
// composition. changement_nettoyer clears the descriptors that the new kind does not use. The
// steps read the links left by earlier ones, so their order matters, and a 0 may come after writes
// that the caller has to roll back.
contexte_module* ctx() { return qor_ctx(); }

// Makes the target equal to the source, nulls included: a null source erases the target's value.
// Both components must have an attribute of the same name.
void copier(bd_base* base, const ii* de, const char* c_de, const ii* vers, const char* c_vers, const char* nom)
{
    const meta_attr* a = A(c_de, nom);
    const meta_attr* b = A(c_vers, nom);
    bd_valeur v{};
    bdut_consulter(base, de, a, &v);
    if (v.flags & BD_VAL_NUL) {
        // No write takes over the reference on this path, so it is released here.
        bd_mem_incr_decr(ctx(), &v, 0);
        if (!nul(base, vers, b)) nul_ecrire(base, vers, b);
        return;
    }
    bdut_modifier(base, vers, b, &v);  /* the write keeps the read's reference */
}

// What composition_copier carries over besides name, category and sequence, which
// sous_struct_creer already sets. The links to structure, item and domain are copied as links, so
// the copy shares their targets.
const char* const COPIE_COMPOSANT[] = {
    "prefixe", "prefix_min", "prefix_max", "prefix_ident", "suffixe", "suffix_min", "suffix_max", "suffix_dep",
    "choix_spec", "cho_spe_min", "cho_spe_max", "notice", "alias", "nom_code", "longueur", "nb_decimale",
    "le_structure", "le_item_commun", "le_domaine",
};

/* Links S to the structure named R, found or created; false when refused or declined. */
bool structure_lier(bd_base* base, const ii* ss, const char* r, const ii* projet, bool* cree)
{
    ii s{};
    *cree = structure_trouver_creer(base, projet, r, &s) == 1;
    if (*cree) {
        // The structure exists already at this point; a refusal relies on the caller's rollback to
        // remove it.
        if (!question(5)) return false;
        // No recursion test (0): a structure created just now has no components, so it cannot
        // contain this one.
        sous_struct_lier_structure(base, ss, &s, 0);
        descripteurs_copier(base, ss, &s, DESC_SS_VERS_STRUCTURE);
        return true;
    }
    // An existing structure is tested first. If structure A holds component b, directly or deeper,
    // b may not reference A.
    if (!sous_struct_lier_structure(base, ss, &s, 1)) {
        message(2);
        return false;
    }
    return true;
}

// An item has no composition, so unlike structure_lier there is no recursion to test. A new item
// takes the component's descriptors; an existing one is linked as it stands.
bool item_lier(bd_base* base, const ii* ss, const char* r, const ii* projet)
{
    ii i{};
    if (item_commun_trouver_creer(base, projet, r, &i) == 1) {
        if (!question(6)) return false;
        sous_struct_lier_item(base, ss, &i);
        descripteurs_copier(base, ss, &i, DESC_SS_VERS_ITEM);
        return true;
    }
    sous_struct_lier_item(base, ss, &i);
    return true;
}

/* The components under a node, deepest first: whatever the delete rules
** take with a node, no component is left without its parent. */
void arbre_detruire(bd_base* base, const ii& noeud)
{
    for (const ii& e : ii_membres(base, &noeud, A("noeud_struct", "les_sous_struct_fils"))) {
        ii n{};
        // The node is read before anything is destroyed, because it is reached through the
        // component's link.
        bool avec_noeud = lien(base, &e, A("sous_struct", "le_noeud_struct"), &n);
        if (avec_noeud) arbre_detruire(base, n);
        // Destroying a node may take its component with it, so each is checked for existence just
        // before its own deletion.
        if (avec_noeud && bd_pii_existe(base, &n)) bdut_detruire(base, &n);
        if (bd_pii_existe(base, &e)) bdut_detruire(base, &e);
    }
}

bool perdre_composition(bd_base* base, const ii* ss)
{
    if (!composition_perte_confirmer(base, ss)) return false;
    composition_detruire(base, ss);
    return true;
}

}  // namespace

// Overwrites the target's descriptors for the given direction, clearing those that are null in the
// source. An unknown direction copies nothing and gives 0.
int descripteurs_copier(bd_base* base, const ii* source, const ii* ss, uint32_t direction)
{
    switch (direction) {
    case DESC_STRUCTURE_VERS_SS:
        for (const char* n : {"nom_code", "alias", "notice"}) copier(base, source, "structure", ss, "sous_struct", n);
        return 1;
    case DESC_ITEM_VERS_SS:
        for (const char* n : {"nom_code", "alias", "longueur", "nb_decimale", "notice", "le_domaine"})
            copier(base, source, "item_commun", ss, "sous_struct", n);
        return 1;
    case DESC_SS_VERS_STRUCTURE:
        /* Here `ss` is the new structure and `source` the component. */
        copier(base, source, "sous_struct", ss, "structure", "notice");
        return 1;
    case DESC_SS_VERS_ITEM:
        for (const char* n : {"longueur", "nb_decimale", "notice", "le_domaine"})
            copier(base, source, "sous_struct", ss, "item_commun", n);
        return 1;
    default:
        return 0;
    }
}

// At most one of ajoutee, retiree and remplacee is true. A substructure that references "A" and
// becomes an element gives 1 with "A" or "B" as the new name, 3 with an empty one. Names are
// compared exactly, so "Addr" to "ADDR" is a replacement, although the lookup by name then finds
// the same structure.
uint32_t changement_code(const changement_etat& ancien, const changement_etat& nouveau)
{
    const bool avant = !ancien.reference.empty(), apres = !nouveau.reference.empty();
    const bool differe = ancien.reference != nouveau.reference;
    const bool ajoutee = differe && !avant, retiree = differe && !apres, remplacee = differe && avant && apres;
    const bool ss_avant = ancien.sous_structure != 0, ss_apres = nouveau.sous_structure != 0;
    if (ss_avant && ss_apres) {
        if (remplacee) return 0;
        if (retiree) return 2;
        if (ajoutee) return 8;
        return 14;
    }
    if (ss_avant && !ss_apres) {
        if (avant && apres) return 1;
        if (retiree) return 3;
        if (ajoutee) return 9;
        return 10;
    }
    if (!ss_avant && ss_apres) {
        if (avant && apres) return 4;
        if (retiree) return 6;
        if (ajoutee) return 11;
        return 13;
    }
    if (remplacee) return 5;
    if (retiree) return 7;
    if (ajoutee) return 12;
    return 14;
}

int changement_appliquer(bd_base* base, const ii* ss, uint32_t code, const char* reference, const ii* projet)
{
    const meta_attr* le_structure = A("sous_struct", "le_structure");
    const meta_attr* le_item = A("sous_struct", "le_item_commun");
    bool cree = false;
    // The new link comes first: code 8 below reads the structure back through it. Codes 0 and 5
    // need no more than this, since the new link takes the place of the old one in the same
    // attribute.
    switch (code) {
    case 0: case 4: case 8: case 11:
        if (!structure_lier(base, ss, reference, projet, &cree)) return 0;
        break;
    case 1: case 5: case 9: case 12:
        if (!item_lier(base, ss, reference, projet)) return 0;
        break;
    default:
        break;
    }
    switch (code) {
    case 1: case 3:
        delier(base, ss, le_structure);
        break;
    case 4: case 6: case 7:
        delier(base, ss, le_item);
        break;
    case 2: {
        ii s{}, source{}, propre{};
        // The component keeps a copy of the composition it had by reference. It must be made
        // before the link is removed, as the structure is found through that link.
        if (lien(base, ss, le_structure, &s) && lien(base, &s, A("structure", "le_noeud_struct"), &source) &&
            lien(base, ss, A("sous_struct", "le_noeud_struct"), &propre))
            composition_copier(base, &source, &propre);
        delier(base, ss, le_structure);
        break;
    }
    case 8:
        // A new structure receives the component's own composition. An existing one has its own,
        // so the component's is lost, after a confirmation if it has children.
        if (cree) {
            ii s{};
            lien(base, ss, le_structure, &s);
            composition_deplacer(base, ss, &s);
        } else if (!perdre_composition(base, ss)) {
            return 0;
        }
        break;
    case 9: case 10:
        if (!perdre_composition(base, ss)) return 0;
        break;
    default:
        break;
    }
    return 1;
}

// Codes 1, 3, 9 and 10 turn a substructure into an element and clear suffix and choice bounds; 4,
// 6, 11 and 13 do the reverse and clear length, decimals and domain. suffix_dep is set to false,
// not to null.
void changement_nettoyer(bd_base* base, const ii* ss, uint32_t code)
{
    switch (code) {
    case 1: case 3: case 9: case 10:
        for (const char* n : {"suffix_min", "suffix_max", "cho_spe_min", "cho_spe_max"})
            if (!nul(base, ss, A("sous_struct", n))) nul_ecrire(base, ss, A("sous_struct", n));
        booleen_ecrire(base, ss, A("sous_struct", "suffix_dep"), false);
        break;
    case 4: case 6: case 11: case 13:
        for (const char* n : {"longueur", "nb_decimale", "le_domaine"})
            if (!nul(base, ss, A("sous_struct", n))) nul_ecrire(base, ss, A("sous_struct", n));
        break;
    default:
        break;
    }
}

int composition_perte_confirmer(bd_base* base, const ii* ss)
{
    ii n{};
    // Without a node or without children there is nothing to lose, and the user is not asked.
    if (!lien(base, ss, A("sous_struct", "le_noeud_struct"), &n)) return 1;
    uint32_t nb = 0;
    bdut_nb_voisins(base, &n, A("noeud_struct", "les_sous_struct_fils"), &nb);
    return nb == 0 || question(8) ? 1 : 0;
}

int composition_copier(bd_base* base, const ii* source, const ii* cible)
{
    int tout = 1;
    ii projet{};
    lien(base, source, A("noeud_struct", "le_projet"), &projet);
    for (const ii& c : enfants(base, source)) {
        uint32_t cat = entier(base, &c, A("sous_struct", "categorie"));
        ii nouveau{};
        // A target that already has a child of the same category and name, case ignored, refuses
        // the copy. `nouveau` then designates that existing child, so the loop goes on without
        // writing to it; the result is 0 but the remaining components are still copied.
        if (!sous_struct_creer(base, &projet, cible, entier(base, &c, A("sous_struct", "sequence")),
                               texte(base, &c, A("sous_struct", "nom")).c_str(), cat, &nouveau)) {
            tout = 0;
            continue;
        }
        for (const char* n : COPIE_COMPOSANT) copier(base, &c, "sous_struct", &nouveau, "sous_struct", n);
        ii propre_source{}, propre_cible{};
        // Only a substructure without a referenced structure is copied in depth; for the others
        // the copied link is enough.
        if (cat == SS_SOUS_STRUCTURE && nul(base, &c, A("sous_struct", "le_structure")) &&
            lien(base, &c, A("sous_struct", "le_noeud_struct"), &propre_source) &&
            lien(base, &nouveau, A("sous_struct", "le_noeud_struct"), &propre_cible) &&
            !composition_copier(base, &propre_source, &propre_cible))
            tout = 0;
    }
    return tout;
}

void composition_deplacer(bd_base* base, const ii* ss, const ii* structure)
{
    ii racine{}, propre{};
    structure_noeud_assurer(base, structure, &racine);
    // Without a root to move to, the components stay where they are.
    if (ii_est_nul(&racine) || !lien(base, ss, A("sous_struct", "le_noeud_struct"), &propre)) return;
    // Only the parent link of the direct children changes. Each keeps its own node, so whatever
    // lies below it follows.
    for (const ii& e : ii_membres(base, &propre, A("noeud_struct", "les_sous_struct_fils")))
        lier(base, &e, A("sous_struct", "le_noeud_struct_pere"), &racine);
}

// Empties the component's own node; the node and the component itself remain.
void composition_detruire(bd_base* base, const ii* ss)
{
    ii propre{};
    if (lien(base, ss, A("sous_struct", "le_noeud_struct"), &propre)) arbre_detruire(base, propre);
}
