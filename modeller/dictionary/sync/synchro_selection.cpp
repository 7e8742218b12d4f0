/*
** modeller/dictionary/sync/synchro_selection.cpp  --  the working set: its entries, its orders, the selection
**
** A run works on one vector of entries, one per occurrence of the source
** that the selection reached (and later one per target occurrence to
** delete and per occurrence the triggers touched).  The selection descends
** from the source root along the links the attribute flags follow; an
** occurrence reached out of scope first (through a mandatory reference) and
** later in scope is descended again.  Thousands of entries: the vector is
** kept sorted in the order the phase searches and found by halving.
**
** Interface (synchro_int.h):  synchro_etat_init, synchro_selectionner, synchro_etat_liberer, occ_trier,
**                             occ_trouver, candidat_ajouter, entrees_ajouter, selection_verifier
** Calls:  synchro_options.cpp (rows), synchro_attributs.cpp (flags, owner paths), repository/api,
**         modeller/shell (the active screen's selection), modeller/screens (its database)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/valeur_afficher.h"
#include "platform/base/gui/attente.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>

namespace synchro {

namespace {

// Row first, then source: this pair identifies an entry in the selection. inserer relies on it
// both to find an occurrence already reached and to place a new one without re-sorting.
bool avant_ligne(const synchro_occ& a, const synchro_occ& b)
{
    return a.ligne != b.ligne ? a.ligne < b.ligne : a.source < b.source;
}
bool avant_cible(const synchro_occ& a, const synchro_occ& b) { return a.cible < b.cible; }
bool avant_source(const synchro_occ& a, const synchro_occ& b) { return a.source < b.source; }

// Works on a copy, so the entry's own label keeps its slashes and full length. An entry without a
// label gives an empty string.
std::string cle_libelle(const synchro_occ& o)
{
    std::string s = o.libelle ? o.libelle->substr(0, 240) : "";
    std::replace(s.begin(), s.end(), '/', ';');
    return s;
}

bool avant_rapport(const synchro_occ& a, const synchro_occ& b)
{
    if (a.ordre_rapport != b.ordre_rapport) return a.ordre_rapport < b.ordre_rapport;
    // Entries left without a number compare equal to one another. They come last, and the stable
    // sort keeps them in the source order numeroter left.
    if (a.ordre_rapport == 0xFFFFFFFF) return false;
    return str_compare(ctx(), cle_libelle(a).c_str(), cle_libelle(b).c_str(), STR_SANS_CASSE, 0) < 0;
}

struct selection {
    synchro_etat* etat;
    bd_base* base;
    const meta_attr* caracter_cplt;     /* les_caracter_cplt of projet */
    const meta_attr* no_composante;
};

/* Inserts in order 0: true when the descent must go on from the entry. */
bool inserer(synchro_etat* e, db_objet objet, const synchro_ligne* l, bool portee)
{
    synchro_occ n;
    n.source = objet;
    n.ligne = l->position;
    n.flags = OF_CLE_INTERNE | (portee ? uint32_t(OF_PORTEE) : 0u);
    // The halving is valid only while the vector is in ORDRE_LIGNE, and inserting at the position
    // found keeps it so.
    auto i = std::lower_bound(e->occs.begin(), e->occs.end(), n, avant_ligne);
    // This test also ends cycles of links. An occurrence reached out of scope is inserted (true),
    // reached so again is refused (false), reached in scope is upgraded (true), then refused for
    // good. Each row and source pair is thus descended at most twice.
    if (i != e->occs.end() && i->ligne == n.ligne && i->source == objet) {
        if (portee && !(i->flags & OF_PORTEE)) {
            i->flags |= OF_PORTEE;
            return true;
        }
        return false;
    }
    e->occs.insert(i, n);
    return true;
}

bool caracteristique_dez(selection& s, const ii* occ)
{
    // The characteristic holds its component only as a number, which must be resolved under the
    // current filter before it can be tested.
    const uint32_t n = entier_lire(s.base, occ, s.no_composante);
    return comp_dez(bd_pmcomp_from_numero_tf(ctx(), n, filtre()));
}

void selectionner(selection& s, const ii* occ, synchro_ligne* l, bool portee)
{
    synchro_etat* e = s.etat;
    // A null row is expected here: the recursive call passes on the result of ligne_classer
    // unchecked. A row with its selection off for this direction stops the branch too, before
    // anything is inserted.
    if (!l || !l->volets[e->sens].selection) return;
    if (!inserer(e, occ->objet, l, portee)) return;
    progress_pas();
    const uint32_t suivi = e->portee ? AF_SUIVI_SELECTION : AF_SUIVI_TOUS;
    for (const meta_attr* a : l->comp->ppmattr) {
        if (!a || !(a->tool_filter & filtre())) continue;
        const attr_entree* f = attr_filtre_get(a);
        if (!f || !(f->flags & AF_DICO)) continue;
        const bool suivre = (f->flags & suivi) != 0;
        // A mandatory link is descended even when the flags don't follow it, because the entry
        // can't do without what it refers to. What lies behind it is then out of scope.
        if (!suivre && !(f->flags & AF_OBLIGATOIRE)) continue;
        for (const ii& x : lies(s.base, occ, a)) {
            if (a == s.caracter_cplt && !caracteristique_dez(s, &x)) continue;
            // For a role link, or a link without a direction, the component is read from the
            // occurrence itself; otherwise the dictionary's destination component is enough.
            const meta_comp* c = a->pmcoll_dir_role || !a->pmdir ? comp_de(s.base, &x) : a->pmdir->pmcomp_dest;
            synchro_ligne* r = ligne_classer(e->options, c, e->sens, s.base, &x);
            // Scope can only be lost on the way down: below one link that isn't followed, every
            // descendant gets false, even through followed links. Only another path, followed all
            // the way from an in-scope start, brings them back in.
            selectionner(s, &x, r, portee && suivre);
        }
    }
}

/* Every occurrence the owner path of a row reaches, in its order. */
void chemin_parcourir(bd_base* base, const ii* proprio, const synchro_ligne* l, size_t niveau,
                      std::vector<db_objet>* sortie)
{
    const std::vector<const meta_coll*>& ch = l->chemin.chemin;
    // Without a path, the row's component is enumerated directly under the owner, and niveau isn't
    // used.
    if (ch.empty()) {
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, II_ENUM_COMP, proprio, l->comp, &x);
        while (ii_enum_suivant(&e))
            if (!ii_est_nul(&x)) sortie->push_back(x.objet);
        ii_enum_fin(&e);
        return;
    }
    // The members are copied out and the enumeration closed before going down, so no enumeration
    // stays open across the recursion.
    std::vector<ii> membres;
    {
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, II_ENUM_COLL, proprio, ch[niveau], &x);
        while (ii_enum_suivant(&e))
            if (!ii_est_nul(&x)) membres.push_back(x);
        ii_enum_fin(&e);
    }
    for (const ii& m : membres) {
        // Only the last collection's members are output. With a path of two collections, level 0
        // yields the intermediate owners and level 1 the occurrences wanted.
        if (niveau + 1 == ch.size()) sortie->push_back(m.objet);
        else chemin_parcourir(base, &m, l, niveau + 1, sortie);
    }
}

void numeroter(synchro_etat* e)
{
    // Expects every ordre_rapport to have been reset to 0xFFFFFFFF, as occ_trier does just before
    // the call: a number already set is never replaced.
    synchro_options* o = e->options;
    std::vector<bool> marquee(o->nb_lignes, false);
    for (const synchro_occ& x : e->occs)
        if (x.etat != ETAT_SUPPRIMER) marquee[x.ligne] = true;
    // The search by source below needs this order. It is a nested call to occ_trier, whose outer
    // call then sorts by report and records the final order.
    occ_trier(e, ORDRE_SOURCE);
    std::vector<synchro_ligne*> par_nom;
    for (uint32_t i = 0; i < o->nb_lignes; ++i) par_nom.push_back(&o->lignes[i]);
    std::stable_sort(par_nom.begin(), par_nom.end(), [](const synchro_ligne* a, const synchro_ligne* b) {
        return str_compare(ctx(), ligne_nom_get(a).c_str(), ligne_nom_get(b).c_str(), STR_SANS_CASSE2, 0) < 0;
    });
    std::vector<uint32_t> place(o->nb_lignes, 0);
    uint32_t compteur = 0;
    base_garde garde(e->source);
    const ii racine = ii_de(e->racine_source);
    for (uint32_t k = 0; k < par_nom.size(); ++k) {
        synchro_ligne* l = par_nom[k];
        // Recorded before the row can be skipped, since a row holding nothing but deletions still
        // needs its rank at the end.
        place[l->position] = k;
        if (!marquee[l->position] || !l->rapporte) continue;
        if (!l->chemin.compile) ligne_programmes_creer(l, 0);
        std::vector<db_objet> objets;
        chemin_parcourir(e->source, &racine, l, 0, &objets);
        for (db_objet obj : objets) {
            synchro_occ cle;
            cle.source = obj;
            auto i = std::lower_bound(e->occs.begin(), e->occs.end(), cle, avant_source);
            // One source may have entries in several rows, so the whole run of equal sources is
            // scanned. An object the path yields twice keeps its first number.
            for (; i != e->occs.end() && i->source == obj; ++i)
                if (i->ligne == l->position && i->etat != ETAT_SUPPRIMER && i->ordre_rapport == 0xFFFFFFFF)
                    i->ordre_rapport = compteur++;
        }
    }
    // Deletions follow everything numbered, grouped by row name. With compteur at 12, rows of rank
    // 0 and 3 give 12 and 15; deletions of one row share a number and are separated by label.
    for (synchro_occ& x : e->occs)
        if (x.etat == ETAT_SUPPRIMER && o->lignes[x.ligne].rapporte) x.ordre_rapport = place[x.ligne] + compteur;
}

}  // namespace

void synchro_etat_init(synchro_etat* e, synchro_options* o)
{
    // The selection pointer is overwritten, not freed, so this is for a state that holds no
    // selection yet. The bases, the root and the mode are set later, by synchro_selectionner.
    e->options = o;
    e->ordre = ORDRE_AUCUN;
    e->portee = 0;
    e->indice_projet = -1;
    e->selection = nullptr;
    e->base_selection = nullptr;
}

void synchro_selectionner(synchro_etat* e, bd_base* source, const ii* racine, synchro_execution* x, uint8_t mode)
{
    base_garde garde(source);
    /* Only sizes the gauge: one step per concept, or its occurrences under the root. */
    uint32_t total = 0;
    for (uint32_t i = 0; i < e->options->nb_lignes; ++i) {
        const synchro_ligne& l = e->options->lignes[i];
        // Sub-rows are left out so that a concept split over several rows counts once.
        if (l.sous_numero >= 0) continue;
        uint32_t n = 1;
        if (l.comp->pmetoile) bdut_nb_voisins(source, racine, l.comp, &n);
        total += n ? n : 1;
    }
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(total), 1);

    e->mode = mode;
    e->source = source;
    // Must be set before the descent, which reads the direction to classify occurrences and to
    // test each row's selection.
    e->sens = x->sens;
    e->racine_source = racine->objet;
    e->candidats.clear();
    synchro_etat_liberer(e);
    e->occs.clear();
    // Must come after synchro_etat_liberer, which resets the order to none. An empty vector is
    // already sorted, and inserer keeps it so.
    e->ordre = ORDRE_LIGNE;
    selection s{e, source, attr("projet", "les_caracter_cplt"), attr("caracter_cplt", "no_composante")};
    synchro_ligne* projet = ligne_get(e->options, e->options->ligne_projet);
    if (e->portee == 1 && e->selection) {
        // The project is inserted without descending from it. Being in scope already, it is
        // refused if a selected occurrence leads back to it under this row, so its own links are
        // not followed.
        inserer(e, racine->objet, projet, true);
        for (const ii& occ : *e->selection) {
            synchro_ligne* l = ligne_classer(e->options, comp_de(source, &occ), e->sens, source, &occ);
            selectionner(s, &occ, l, true);
        }
    } else {
        selectionner(s, racine, projet, true);
    }
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE_FIN);
}

void synchro_etat_liberer(synchro_etat* e)
{
    // Frees what the entries own, but leaves e->selection alone: synchro_selectionner calls this
    // just before it reads that selection.
    for (synchro_occ& x : e->occs) {
        delete x.conflictuels;
        delete x.libelle;
        delete x.textes;
        x.conflictuels = nullptr;
        x.libelle = nullptr;
        x.textes = nullptr;
    }
    e->occs.clear();
    e->candidats.clear();
    e->ordre = ORDRE_AUCUN;
}

void occ_trier(synchro_etat* e, uint8_t ordre)
{
    // Trusts the recorded order, so code that adds entries or changes a key of the current order
    // must reset it to ORDRE_AUCUN. A real sort moves entries: pointers and indices taken earlier
    // no longer designate the same ones.
    if (e->ordre == ordre) return;
    switch (ordre) {
    case ORDRE_LIGNE: std::stable_sort(e->occs.begin(), e->occs.end(), avant_ligne); break;
    case ORDRE_CIBLE: std::stable_sort(e->occs.begin(), e->occs.end(), avant_cible); break;
    case ORDRE_SOURCE: std::stable_sort(e->occs.begin(), e->occs.end(), avant_source); break;
    case ORDRE_RAPPORT:
        // A new numbering starts from scratch, because numeroter fills only the entries still at
        // this value.
        for (synchro_occ& x : e->occs) x.ordre_rapport = 0xFFFFFFFF;
        numeroter(e);
        std::stable_sort(e->occs.begin(), e->occs.end(), avant_rapport);
        break;
    default: return;
    }
    e->ordre = ordre;
}

int occ_trouver(synchro_etat* e, synchro_occ** occ, size_t* indice, int genre, db_objet cle, uint8_t ligne)
{
    synchro_occ n;
    // Both keys are filled so that one probe serves all three comparators; the row counts only for
    // CLE_LIGNE.
    n.source = n.cible = cle;
    n.ligne = ligne;
    auto cmp = genre == CLE_LIGNE ? avant_ligne : genre == CLE_CIBLE ? avant_cible : avant_source;
    occ_trier(e, genre == CLE_LIGNE ? ORDRE_LIGNE : genre == CLE_CIBLE ? ORDRE_CIBLE : ORDRE_SOURCE);
    auto i = std::lower_bound(e->occs.begin(), e->occs.end(), n, cmp);
    // Given even when nothing matches: it is then the insertion point, possibly the vector's size.
    // On a match it is the first entry with the key, from which a caller can scan the others.
    if (indice) *indice = size_t(i - e->occs.begin());
    // lower_bound already ensures the entry isn't before the probe; if the probe isn't before it
    // either, the keys are equal.
    const bool trouve = i != e->occs.end() && !cmp(n, *i);
    if (occ) *occ = trouve ? &*i : nullptr;
    return trouve ? 1 : 0;
}

void candidat_ajouter(synchro_etat* e, db_objet cible, synchro_ligne* l) { e->candidats.emplace_back(cible, l); }

void entrees_ajouter(synchro_etat* e, std::vector<synchro_occ>* v)
{
    // What the entries point to now belongs to the working set, hence the clearing of the caller's
    // vector. Growth may move the entries, so pointers into the set must be looked up again.
    e->occs.insert(e->occs.end(), v->begin(), v->end());
    v->clear();
    e->ordre = ORDRE_AUCUN;
}

int selection_verifier(synchro_etat* e)
{
    // The old selection goes first, so each return of 0 leaves none and synchro_selectionner
    // descends from the root.
    delete e->selection;
    e->selection = nullptr;
    e->base_selection = nullptr;
    hmem v = 0;
    const int collecte = ecran_selection_collecter(&v);
    if (!collecte || !v) {
        /* The collector hands a vector back even when it holds nothing. */
        if (v) vec_liberer(ctx(), v);
        return 0;
    }
    fenetre f = 0;
    uint32_t numero = 0;
    bd_base* base = ecran_actif_trouver(&f, &numero) ? ecran_db_get(f) : nullptr;
    ii propre{};
    if (f) ecran_table_principale(f, &propre);
    auto* gardes = new std::vector<ii>;
    // Without an active screen base is null, the loop doesn't run and the result is 0.
    for (uint32_t i = 0, n = vec_get_nb(ctx(), v); base && i < n; ++i) {
        const ii occ = *static_cast<const ii*>(vec_get_ptr(ctx(), v, i));
        // The active screen's own main occurrence doesn't count as something selected in it.
        if (ii_est_nul(&occ) || occ.objet == propre.objet) continue;
        synchro_ligne* l = ligne_classer(e->options, comp_de(base, &occ), e->sens, base, &occ);
        if (l && l->compte_selection) gardes->push_back(occ);
    }
    vec_liberer(ctx(), v);
    if (gardes->empty()) {
        delete gardes;
        return 0;
    }
    // The state now owns the vector, until the next call here deletes it.
    e->selection = gardes;
    e->base_selection = base;
    return 1;
}

}  // namespace synchro
