/*
** modeller/dictionary/sync/synchro_comparer.cpp  --  matching, permissions, value comparison, deletions
**
** Every entry of the working set is matched in the target: by internal key
** first, then (when the run allows it, or the row forces it) by semantic
** key, an owned occurrence under its owner's target occurrence.  Owners come
** first because the rows are ordered so.  A matched entry has its values
** compared; under it, target occurrences the source lacks become deletion
** candidates with the members that go with them.  Two source occurrences
** matched to one target occurrence are in conflict.
**
** Interface (synchro_int.h):  synchro_comparer, occ_droits_calculer, categories_hooks_installer
** Calls:  synchro_selection.cpp (the working set), synchro_attributs.cpp (values, keys), repository/api,
**         modeller/modelfile (occurrence texts)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/modelfile/coll.h"
#include "platform/base/gui/attente.h"

#include <algorithm>
#include <cstring>

namespace synchro {

namespace {

// The 48 low bits set. synchro_comparer gives this to an entry that is to be added and may be, in
// the field that otherwise holds the result of valeurs_differences.
constexpr uint64_t TOUS_CHANGES = (uint64_t(1) << 48) - 1;

}  // namespace

// Classifies the occurrence to get its row, then searches e->occs by row position and source
// object. The vector must be in ORDRE_LIGNE order when this is called. The result points into that
// vector, so a sort or an insertion makes it stale.
synchro_occ* entree_source(synchro_etat* e, bd_base* base, const ii* occ)
{
    if (ii_est_nul(occ)) return nullptr;
    synchro_ligne* l = ligne_classer(e->options, comp_de(base, occ), e->sens, base, occ);
    if (!l) return nullptr;
    synchro_occ n;
    n.source = occ->objet;
    n.ligne = l->position;
    auto i = std::lower_bound(e->occs.begin(), e->occs.end(), n, [](const synchro_occ& a, const synchro_occ& b) {
        return a.ligne != b.ligne ? a.ligne < b.ligne : a.source < b.source;
    });
    // lower_bound gives the first entry not below the wanted one, which may be another occurrence,
    // so both parts of the key are checked again.
    return i != e->occs.end() && i->ligne == n.ligne && i->source == n.source ? &*i : nullptr;
}

namespace {

/* The entry matched or made for a target occurrence, whatever the order. */
synchro_occ* entree_cible(synchro_etat* e, db_objet cible)
{
    // A linear scan, since the targets are filled in as the matching goes on and are not sorted by
    // object. When two entries share a target, the first one in the current order is returned.
    for (synchro_occ& x : e->occs)
        if (x.cible == cible && x.etat != ETAT_SUPPRIMER) return &x;
    return nullptr;
}

/* The key values of the descriptor from copy 0 of the row's values; a
** reference is turned to the other side through the working set.  False
** when a reference has no counterpart (then nothing can match). */
bool cles_preparer(synchro_etat* e, synchro_ligne* r, const synchro_cle* k, bool vers_cible, bd_base* base,
                   std::vector<ii>* refs, std::vector<const void*>* cles)
{
    // cles receives addresses of elements of refs, so refs must not reallocate while it grows. At
    // most one reference is added per key attribute, which makes this reservation enough.
    refs->reserve(k->attributs.size());
    for (size_t i = 0; i < k->attributs.size(); ++i) {
        const uint8_t p = k->positions[i];
        // Position 0, or one past the values the row holds, means the row has no value for this
        // attribute. A null pointer keeps its place, so that the keys stay aligned with the
        // attributes.
        if (!p || p >= r->valeurs->copies[0].size()) {
            cles->push_back(nullptr);
            continue;
        }
        synchro_slot& s = r->valeurs->copies[0][p];
        if (!s.reference) {
            // The pointer leads into copy 0 of the row's values. It is good until the next
            // valeurs_lire on the same row with copy 0.
            cles->push_back(s.valeur.flags & BD_VAL_NUL || !s.valeur.type ? nullptr : bd_val(&s.valeur));
            continue;
        }
        if (ii_est_nul(&s.occ)) {
            cles->push_back(nullptr);
            continue;
        }
        const synchro_occ* x = vers_cible ? entree_source(e, base, &s.occ) : entree_cible(e, s.occ.objet);
        const db_objet autre = !x ? 0 : vers_cible ? x->cible : x->source;
        // A reference outside the working set, or to an entry whose other side is still 0, ends
        // the preparation. This differs from a null reference, which is a legitimate null key.
        if (!autre) return false;
        refs->push_back(ii_de(autre));
        cles->push_back(&refs->back());
    }
    return true;
}

/* The attribute that leads from an occurrence to the owner it is keyed under. */
const meta_attr* attr_proprio(const synchro_cle* k, const meta_comp* c)
{
    // A key with a join names its owner link itself. Otherwise the relation that sorts the
    // collection is used, except for sous_struct, whose node is reached through le_noeud_struct.
    // The result is null when the collection has no such relation.
    if (k->jointure) return k->lien_proprio;
    if (!k->collection->pmdir_tri) return nullptr;
    if (nom_est(c->nom, "sous_struct")) return attr("sous_struct", "le_noeud_struct");
    return k->collection->pmdir_tri->pmattr;
}

// Searches the target by one key. The owner is settled first: none (the whole base), the target
// project, or the target of the source owner's entry. Then the occurrence is read through the join
// or looked up in the index. ETAT_APPARIE comes with l->occ->cible filled in; the other two
// results leave it untouched.
uint8_t chercher(lookup* l, const synchro_cle* k)
{
    synchro_etat* e = l->etat;
    const meta_comp* projet = comp("projet");
    ii proprio{};
    bool partout = false;
    if (!k->jointure && !k->dest) partout = true;
    else if (k->dest == projet) proprio = ii_de(e->projet_cible);
    else {
        const ii src = ii_de(l->occ->source);
        ii p{};
        lien(l->source, &src, attr_proprio(k, l->ligne->comp), &p);
        synchro_occ* po = entree_source(e, l->source, &p);
        // The owner's entry must have been treated already, which the row order provides. If it is
        // absent, rejected or carries a reason, this occurrence has nowhere to go and is rejected
        // with reason 8.
        if (!po || po->etat == ETAT_REJETE || po->raison) {
            l->occ->raison = 8;
            return ETAT_REJETE;
        }
        // An owner still to be added has no occurrence in the target, so nothing can be found
        // under it and the member is an addition as well.
        if (po->etat == ETAT_AJOUTER) return ETAT_AJOUTER;
        proprio = ii_de(po->cible);
    }
    ii trouve{};
    if (k->jointure) {
        // A join leads straight from the owner to its one occurrence, so no key values are needed.
        lien(l->cible, &proprio, k->jointure, &trouve);
    } else {
        std::vector<ii> refs;
        std::vector<const void*> cles;
        // The keys come from copy 0 of the row, which synchro_comparer has just filled from the
        // source occurrence. A reference without a counterpart means no target occurrence can have
        // this key, hence an addition.
        if (!cles_preparer(e, l->ligne, k, true, l->source, &refs, &cles)) return ETAT_AJOUTER;
        bdut_find_in_index_indirect(l->cible, partout ? nullptr : &proprio, k->collection, &trouve, cles.data());
    }
    if (ii_est_nul(&trouve)) return ETAT_AJOUTER;
    l->occ->cible = trouve.objet;
    return ETAT_APPARIE;
}

// Tries the internal key, then the link through the represented set, then the semantic key.
// OF_CLE_INTERNE survives a match by internal key and is cleared on the two other ways;
// doublons_marquer relies on it to pick which of two entries is in conflict.
uint8_t occ_apparier(lookup* l)
{
    synchro_ligne* r = l->ligne;
    uint8_t etat = ETAT_AJOUTER;
    if (r->par_cle_interne && r->cle_interne) {
        etat = chercher(l, r->cle_interne);
        if (etat == ETAT_APPARIE) return etat;
    }
    const char* n = r->comp->nom;
    // These two concepts can be matched through what they represent: if the set's entry is
    // matched, the occurrence at le_role of the target set is taken as the counterpart, without
    // any key comparison.
    if (nom_est(n, "repres_velq") || nom_est(n, "autre_repres")) {
        ii src = ii_de(l->occ->source), ens{};
        lien(l->source, &src, attr(n, "le_represent"), &ens);
        synchro_occ* eo = entree_source(l->etat, l->source, &ens);
        if (eo && eo->etat == ETAT_APPARIE) {
            ii cible_ens = ii_de(eo->cible), role{};
            if (lien(l->cible, &cible_ens, attr("represent", "le_role"), &role)) {
                l->occ->cible = role.objet;
                l->occ->flags &= ~OF_CLE_INTERNE;
                return ETAT_APPARIE;
            }
        }
    }
    // A semantic result replaces the one from the internal key, even a rejection. A row with
    // semantique_forcee comes here although the run itself matches by internal key.
    if (r->par_cle_semantique && r->cle_semantique && (l->execution->semantique || r->semantique_forcee)) {
        etat = chercher(l, r->cle_semantique);
        l->occ->flags &= ~OF_CLE_INTERNE;
    }
    return etat;
}

/* ---- counterparts in the source of target occurrences ---- */

bool cle_source_chercher(lookup* l, const ii* cible, synchro_ligne* r, const synchro_cle* k, ii* sortie, int profondeur);

// The reverse of occ_apparier: looks for the source occurrence that corresponds to a target one,
// internal key first. It calls cle_source_chercher, which calls it back for the owner, one level
// deeper each time. Past depth 16 the answer is false, the same as for no counterpart.
bool contrepartie_source(lookup* l, const ii* cible, synchro_ligne* r, ii* sortie, int profondeur)
{
    if (!r || profondeur > 16) return false;
    if (r->par_cle_interne && r->cle_interne && cle_source_chercher(l, cible, r, r->cle_interne, sortie, profondeur))
        return true;
    return r->par_cle_semantique && r->cle_semantique && (l->execution->semantique || r->semantique_forcee) &&
           cle_source_chercher(l, cible, r, r->cle_semantique, sortie, profondeur);
}

// Mirrors chercher from target to source, but finds the owner by a search in the source base
// instead of reading it from the working set. sortie may be null when the caller needs no more
// than the yes or no.
bool cle_source_chercher(lookup* l, const ii* cible, synchro_ligne* r, const synchro_cle* k, ii* sortie, int profondeur)
{
    synchro_etat* e = l->etat;
    // This overwrites copy 0 of the row with target values. A caller that still needs the source
    // values there must use them first or read them again.
    valeurs_lire(r, l->cible, cible, 0);
    ii proprio{};
    bool partout = false;
    if (!k->dest && !k->jointure) partout = true;
    else if (k->dest == comp("projet")) proprio = ii_de(e->racine_source);
    else {
        ii p{};
        if (!lien(l->cible, cible, attr_proprio(k, r->comp), &p)) return false;
        synchro_ligne* rp = ligne_classer(e->options, comp_de(l->cible, &p), e->sens, l->cible, &p);
        if (!contrepartie_source(l, &p, rp, &proprio, profondeur + 1)) return false;
        // The search for the owner may have gone through the same row, as with nested occurrences
        // of one concept, and left the owner's values in copy 0. They are read again before the
        // keys are built.
        valeurs_lire(r, l->cible, cible, 0);
    }
    ii trouve{};
    if (k->jointure) {
        lien(l->source, &proprio, k->jointure, &trouve);
    } else {
        std::vector<ii> refs;
        std::vector<const void*> cles;
        if (!cles_preparer(e, r, k, false, l->cible, &refs, &cles)) return false;
        bdut_find_in_index_indirect(l->source, partout ? nullptr : &proprio, k->collection, &trouve, cles.data());
    }
    if (sortie) *sortie = trouve;
    return !ii_est_nul(&trouve);
}

// Besides avoiding duplicates, this test ends the descent of suppression_proposer when member
// links lead back to an occurrence already proposed.
bool deja_candidat(const synchro_etat* e, db_objet o)
{
    for (const auto& c : e->candidats)
        if (c.first == o) return true;
    return false;
}

// Proposes an occurrence for deletion, then its members through the AF_MEMBRES attributes,
// recursively. A row that forbids deletion in this direction stops the descent there: neither the
// occurrence nor what lies under it is proposed from here.
void suppression_proposer(synchro_etat* e, bd_base* cible, const ii* occ, synchro_ligne* r)
{
    if (!r || !r->volets[e->sens].suppr || deja_candidat(e, occ->objet)) return;
    candidat_ajouter(e, occ->objet, r);
    for (const meta_attr* a : r->comp->ppmattr) {
        const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        if (!f || !(f->flags & AF_MEMBRES)) continue;
        for (const ii& y : lies(cible, occ, a))
            suppression_proposer(e, cible, &y, ligne_classer(e->options, comp_de(cible, &y), e->sens, cible, &y));
    }
}

// Looks under a matched target occurrence for linked ones that have no counterpart in the source.
// The attribute must carry both AF_SUPPRESSIONS and AF_DICO, and the linked occurrence must fall
// into a row; one that belongs to no row is left alone.
void suppressions_chercher(lookup* l)
{
    synchro_etat* e = l->etat;
    synchro_ligne* r = l->ligne;
    if (!r->volets[e->sens].chercher_suppr || !l->occ->cible) return;
    const ii occ = ii_de(l->occ->cible);
    for (const meta_attr* a : r->comp->ppmattr) {
        const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        if (!f || !(f->flags & AF_SUPPRESSIONS) || !(f->flags & AF_DICO)) continue;
        for (const ii& x : lies(l->cible, &occ, a)) {
            synchro_ligne* rx = ligne_classer(e->options, comp_de(l->cible, &x), e->sens, l->cible, &x);
            if (!rx) continue;
            if (!contrepartie_source(l, &x, rx, nullptr, 0)) suppression_proposer(e, l->cible, &x, rx);
        }
    }
}

// Fills in the entry's changes and reason. Without OF_MODIF no values are read and no hook runs,
// so changes stays 0, yet the deletion search can still take place.
void occ_valeurs_comparer(lookup* l, bool chercher_suppr)
{
    synchro_occ* o = l->occ;
    o->changes = 0;
    // A rejected search by internal key may have left reason 8 before the semantic key succeeded;
    // a matched entry starts again from none.
    o->raison = 0;
    if (o->flags & OF_MODIF) {
        const ii src = ii_de(o->source), cib = ii_de(o->cible);
        valeurs_lire(l->ligne, l->cible, &cib, 1);
        // Copy 1 holds the target and copy 0 the source, the pair valeurs_differences works on.
        // For the project row this is the first reading of the source values, since
        // synchro_comparer does not match it by key.
        valeurs_lire(l->ligne, l->source, &src, 0);
        o->changes = valeurs_differences(l->ligne);
        ligne_hook_fn hook = l->ligne->hook ? l->ligne->hook : l->ligne->base ? l->ligne->base->hook : nullptr;
        // A row without a hook uses that of its base row. A hook that returns 0 has set a reason;
        // the changes found are kept, but no deletions are searched under this entry.
        if (hook && !hook(l)) return;
    }
    // This comes after the comparison because contrepartie_source reuses copy 0 of the rows it
    // goes through.
    if (chercher_suppr) suppressions_chercher(l);
}

/* ---- category hooks ---- */

struct categorie {
    uint64_t cle;
    uint32_t velquor, itc;
};

// The key is 0 for a null category, so a component without a category can be told from one that
// has one.
categorie categorie_lire(bd_base* base, const ii* c)
{
    return {ii_est_nul(c) ? 0 : bd_get_ts(base, c), entier_lire(base, c, attr("categ_comp", "est_velquor")),
            entier_lire(base, c, attr("categ_comp", "struct_itc"))};
}

// Compares the categories of the two components as yes or no, not by value: 1 against 2 is no
// difference, 0 against 1 is. struct_itc is tested first, so when both properties differ the
// reason is 3, not 2.
int hook_composante(lookup* l)
{
    const ii src = ii_de(l->occ->source), cib = ii_de(l->occ->cible);
    ii cs{}, cc{};
    lien(l->source, &src, attr("composante", "le_categ_comp"), &cs);
    lien(l->cible, &cib, attr("composante", "le_categ_comp"), &cc);
    const categorie a = categorie_lire(l->source, &cs), b = categorie_lire(l->cible, &cc);
    if ((a.itc != 0) != (b.itc != 0)) l->occ->raison = 3;
    else if ((a.velquor != 0) != (b.velquor != 0)) l->occ->raison = 2;
    return l->occ->raison ? 0 : 1;
}

// The same two tests on the categories themselves, with reasons 6 and 5. The third is reached when
// both sides agree on est_velquor, so testing one side is enough: two such categories with
// different keys give reason 4.
int hook_categ_comp(lookup* l)
{
    if (l->occ->etat != ETAT_APPARIE) return 1;
    const ii src = ii_de(l->occ->source), cib = ii_de(l->occ->cible);
    const categorie a = categorie_lire(l->source, &src), b = categorie_lire(l->cible, &cib);
    if ((a.itc != 0) != (b.itc != 0)) l->occ->raison = 6;
    else if ((a.velquor != 0) != (b.velquor != 0)) l->occ->raison = 5;
    else if (a.velquor && a.cle != b.cle) l->occ->raison = 4;
    return l->occ->raison ? 0 : 1;
}

/* ---- the user-defined field values of the target ---- */

void valeurs_udf_chercher(synchro_etat* e, bd_base* cible, synchro_execution* x)
{
    // Goes through the field values of the target project rather than those of each entry. A value
    // becomes a deletion candidate when the element it describes is matched, that element's row
    // allows modification, and the source has no counterpart.
    synchro_ligne* rv = ligne_trouver(e->options, comp("val_car_cplt"));
    const meta_attr* les = attr("projet", "les_val_car_cplt");
    if (!rv || !les) return;
    const ii projet = ii_de(e->projet_cible);
    for (const ii& v : lies(cible, &projet, les)) {
        ii cc{};
        lien(cible, &v, attr("val_car_cplt", "le_caracter_cplt"), &cc);
        const uint32_t no = entier_lire(cible, &cc, attr("caracter_cplt", "no_composante"));
        // A value whose field refers to a concept unknown under the current filter is passed over,
        // so it is not proposed for deletion.
        if (!comp_dez(bd_pmcomp_from_numero_tf(ctx(), no, filtre()))) continue;
        ii decrit{};
        if (!lien(cible, &v, attr("val_car_cplt", "le_choix"), &decrit)) continue;
        synchro_ligne* rd = ligne_classer(e->options, comp_de(cible, &decrit), e->sens, cible, &decrit);
        if (!rd || !rd->volets[e->sens].modif) continue;
        synchro_occ* d = entree_cible(e, decrit.objet);
        if (!d || d->etat != ETAT_APPARIE) continue;
        // The lookup joins the described element's entry to the row of the values;
        // contrepartie_source needs the two bases, the state and the run from it, not the entry.
        lookup l{d, rv, cible, e->source, e, x};
        if (!contrepartie_source(&l, &v, rv, nullptr, 0)) suppression_proposer(e, cible, &v, rv);
    }
}

void candidats_integrer(synchro_etat* e, bd_base* cible)
{
    // The order is noted before entries are added, to be restored at the end; a working set
    // without an order gets the row order.
    const uint8_t avant = e->ordre;
    // Sorting brings equal objects side by side, so comparing with the previous one removes
    // duplicates: 12, 7, 12 becomes 7, 12, 12 and gives two entries.
    std::sort(e->candidats.begin(), e->candidats.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<synchro_occ> nouvelles;
    db_objet precedent = 0;
    base_garde garde(cible);
    for (const auto& [objet, r] : e->candidats) {
        if (objet == precedent) continue;
        precedent = objet;
        bool present = false;
        for (const synchro_occ& x : e->occs) present = present || (x.cible == objet && x.etat == ETAT_SUPPRIMER);
        if (present) continue;
        synchro_occ n;
        // A deletion has no source occurrence, so both fields hold the target object. Code that
        // reads source must check for ETAT_SUPPRIMER and use the target base, as
        // occ_droits_calculer does.
        n.source = n.cible = objet;
        n.etat = ETAT_SUPPRIMER;
        n.flags = OF_PORTEE | OF_CLE_INTERNE | (r->volets[e->sens].suppr ? uint32_t(OF_SUPPR) : 0u);
        n.ligne = r->position;
        const ii occ = ii_de(objet);
        char texte[241] = "";
        attr_valeur_texte(texte, sizeof texte, reinterpret_cast<const bd_valeur*>(&occ), nullptr, 1);
        // A plain pointer, copied along with the entry into the vectors; it must not be freed
        // here.
        n.libelle = new std::string(texte);
        nouvelles.push_back(n);
    }
    e->candidats.clear();
    entrees_ajouter(e, &nouvelles);
    occ_trier(e, avant == ORDRE_AUCUN ? uint8_t(ORDRE_LIGNE) : avant);
}

// Sorts by target so that two source entries matched to one occurrence become neighbours, then
// marks one of each such pair. The set is left in ORDRE_CIBLE, in which entree_source cannot
// search.
void doublons_marquer(synchro_etat* e)
{
    occ_trier(e, ORDRE_CIBLE);
    for (size_t i = 1; i < e->occs.size(); ++i) {
        synchro_occ& a = e->occs[i - 1];
        synchro_occ& b = e->occs[i];
        if (a.etat != ETAT_APPARIE || b.etat != ETAT_APPARIE || !a.cible || a.cible != b.cible) continue;
        // The entry matched without the internal key loses: with a internal and b semantic, b is
        // marked; the other way round, a. If both have the internal key, a is marked.
        synchro_occ& perdant = !(b.flags & OF_CLE_INTERNE) ? b : a;
        const synchro_ligne* r = ligne_get(e->options, perdant.ligne);
        if (!r || !r->cle_semantique) continue;
        const auto k = std::find(r->cles.begin(), r->cles.end(), r->cle_semantique);
        // The bit is the rank of the semantic key among the row's keys: for the third key, rank 2,
        // the mask gains 4.
        perdant.conflits |= 1u << uint32_t(k - r->cles.begin());
        if (!perdant.conflictuels) perdant.conflictuels = new std::vector<db_objet>;
        perdant.conflictuels->push_back(a.cible);
    }
}

/* The occurrence that owns `occ` in the owner row's concept, climbing owner links. */
bool proprio_trouver(bd_base* base, const ii* occ, const synchro_ligne* r, const synchro_ligne* rp, ii* sortie)
{
    // Climbs at most 64 links, which bounds the loop if the links form a cycle, and fails as soon
    // as an occurrence has no owner.
    const meta_comp* structure = comp("structure");
    ii x = *occ;
    for (int n = 0; n < 64; ++n) {
        const meta_comp* c = comp_de(base, &x);
        if (!c) return false;
        // The start itself does not count, so an occurrence whose owner is of its own concept
        // finds the one above it.
        if (n > 0 && c == rp->comp) {
            *sortie = x;
            return true;
        }
        ii p{};
        if (nom_est(c->nom, "sous_struct")) lien(base, &x, attr("sous_struct", "le_noeud_struct_pere"), &p);
        else if (nom_est(c->nom, "noeud_struct")) {
            // A node's role is the structure itself at the root, and that is the next step.
            // Elsewhere the role is a sous_struct, and the climb goes on to its parent node.
            const bool racine = structure && entier_lire(base, &x, attr("noeud_struct", "type_role")) == structure->numero;
            ii role{};
            lien(base, &x, attr("noeud_struct", "le_role"), &role);
            if (racine || ii_est_nul(&role)) p = role;
            else lien(base, &role, attr("sous_struct", "le_noeud_struct_pere"), &p);
        } else {
            for (const meta_attr* a : c->ppmattr) {
                const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
                if (f && (f->flags & AF_PROPRIETAIRE) && lien(base, &x, a, &p)) break;
            }
        }
        if (ii_est_nul(&p)) return false;
        x = p;
    }
    (void)r;
    return false;
}

}  // namespace

// Sets the add, modify and delete flags of an entry from its row and, where there is one, its
// owner's row. The result tells whether adding or modifying is allowed; deletion does not count in
// it. An owner must have its state before its members come here.
int occ_droits_calculer(lookup* l)
{
    synchro_etat* e = l->etat;
    synchro_occ* o = l->occ;
    const synchro_volet& v = l->ligne->volets[e->sens];
    const bool cote_cible = o->etat == ETAT_SUPPRIMER;
    bd_base* base = cote_cible ? l->cible : l->source;
    const ii occ = ii_de(o->source);
    const synchro_ligne* rp = v.proprio;
    // The owner of a field value is the element it describes, whose concept varies from one value
    // to another, so the row is found from the value instead of being taken from the settings.
    if (nom_est(l->ligne->comp->nom, "val_car_cplt")) {
        ii d{};
        lien(base, &occ, attr("val_car_cplt", "le_choix"), &d);
        const meta_comp* c =
            bd_pmcomp_from_numero_tf(ctx(), entier_lire(base, &occ, attr("val_car_cplt", "type_choix")), filtre());
        rp = ii_est_nul(&d) ? nullptr : ligne_classer(e->options, c ? c : comp_de(base, &d), e->sens, base, &d);
    }
    int ajout, modif;
    if (!rp) {
        ajout = v.ajout;
        modif = v.modif;
    } else {
        const synchro_volet& pv = rp->volets[e->sens];
        // When the owner's row gives the same answer for adding and modifying, the owner's state
        // makes no difference and the climb is spared.
        if (pv.ajout == pv.modif) ajout = modif = pv.ajout;
        else if (l->ligne->sous_numero == 14) {
            ajout = pv.ajout;
            modif = pv.modif;
        } else {
            ajout = modif = 0;
            ii p{};
            const bool trouve = nom_est(l->ligne->comp->nom, "val_car_cplt")
                                    ? lien(base, &occ, attr("val_car_cplt", "le_choix"), &p) != 0
                                    : proprio_trouver(base, &occ, l->ligne, rp, &p);
            /* An owner outside the working set (a selected-occurrences scope) allows nothing. */
            synchro_occ* po = nullptr;
            if (trouve && !cote_cible) po = entree_source(e, base, &p);
            else if (trouve) po = entree_cible(e, p.objet);
            if (po) {
                // What a member may do follows what happens to its owner. With adding allowed and
                // modifying not, members of an added owner get both rights, and members of a
                // matched owner get neither.
                if (po->etat == ETAT_APPARIE) ajout = modif = pv.modif;
                else if (po->etat == ETAT_AJOUTER) ajout = modif = pv.ajout;
                else if (po->etat == ETAT_REJETE) {
                    // Under a rejected owner the entry keeps the rights it came with, which is why
                    // the flags are cleared after this point and not at the start.
                    ajout = (o->flags & OF_AJOUT) != 0;
                    modif = (o->flags & OF_MODIF) != 0;
                }
            }
        }
    }
    o->flags &= ~(OF_AJOUT | OF_MODIF | OF_SUPPR);
    if (ajout) o->flags |= OF_AJOUT;
    if (modif) o->flags |= OF_MODIF;
    if (v.suppr) o->flags |= OF_SUPPR;
    return ajout || modif;
}

// occ_valeurs_comparer also looks at the base row's hook, so rows derived from these two are
// covered unless they have their own.
void categories_hooks_installer(synchro_options* o)
{
    if (synchro_ligne* l = ligne_trouver(o, comp("composante"))) l->hook = &hook_composante;
    if (synchro_ligne* l = ligne_trouver(o, comp("categ_comp"))) l->hook = &hook_categ_comp;
}

// Drives the comparison: rights, matching and values entry by entry, then field values, deletions
// and conflicts over the whole set. Candidates are kept apart during the loop, so e->occs neither
// grows nor moves while pointers into it are in use.
void synchro_comparer(synchro_etat* e, bd_base* cible, const ii* racine, synchro_execution* x)
{
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(e->occs.size()), 1);
    // Needed twice over: owners are treated before their members, and entree_source searches by
    // this order.
    occ_trier(e, ORDRE_LIGNE);
    e->projet_cible = racine->objet;
    for (size_t i = 0; i < e->occs.size(); ++i) {
        progress_pas();
        synchro_occ* o = &e->occs[i];
        synchro_ligne* r = ligne_get(e->options, o->ligne);
        lookup l{o, r, cible, e->source, e, x};
        o->raison = 0;
        // The rights come before the matching because occ_valeurs_comparer and the choices below
        // read the flags set here.
        const int droits = occ_droits_calculer(&l);
        bool chercher_suppr;
        // The project is not searched for: it is matched to the root the caller gave, whatever its
        // keys. Deletions directly under it are searched when the scope is 0.
        if (o->ligne == e->options->ligne_projet) {
            e->indice_projet = int32_t(i);
            o->cible = racine->objet;
            o->etat = ETAT_APPARIE;
            o->flags |= OF_TRANSFERE;
            chercher_suppr = e->portee == 0;
        } else {
            const ii src = ii_de(o->source);
            valeurs_lire(r, e->source, &src, 0);
            o->etat = occ_apparier(&l);
            chercher_suppr = (o->flags & OF_MODIF) != 0;
        }
        (void)droits;
        if (o->etat == ETAT_APPARIE) occ_valeurs_comparer(&l, chercher_suppr);
        else if (o->etat == ETAT_AJOUTER && (o->flags & OF_AJOUT)) o->changes = TOUS_CHANGES;
    }
    // This waits for the end of the loop because it asks whether the described elements are
    // matched.
    valeurs_udf_chercher(e, cible, x);
    candidats_integrer(e, cible);
    // Last, since it changes the order of the set. Without semantic matching in the run, no
    // conflicts are looked for.
    if (x->semantique) doublons_marquer(e);
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE_FIN);
}

}  // namespace synchro
