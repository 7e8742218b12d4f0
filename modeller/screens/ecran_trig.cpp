/*
** modeller/screens/ecran_trig.cpp  --  repository triggers of open screens
**
** Open screens follow the repository through triggers installed the first
** time a screen table or list of the meta-model is set up: one per table
** (its concept and the attributes its fields watch), one per shared prefix of
** its fields' link paths, one or two per list.  Each trigger serves every
** open screen that shows that table or list through registrations, kept by
** screen handle: releasing a screen removes its registrations, and a
** registration whose screen is gone is skipped.  Triggers stay until the
** meta-model is unloaded.
**
** A change of a row a list shows widens the list's range of rows to draw
** again; an addition, a removal or a change of its sort keys rebuilds it, and
** so does renaming what a leading key link of its sort leads to.
**
** Interface (ecran_int.h, ecran.h):  table_trig_inscrire, table_trig_maj, table_trig_retirer,
**     liste_trig_inscrire, liste_trig_retirer, trig_liberer, ecran_triggers_compter, calc_trig_element_ajouter,
**     calc_trig_propager, calc_attr_propager
*/
#include "modeller/screens/ecran_meta.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

// The number selects the vector in registres, travels in the trigger data and picks the handler in
// declencher. The two odd ones hold path entries, whose registrations are found through their base
// entry.
enum : int { REG_TABLES = 0, REG_CHEMINS_TABLES = 1, REG_LISTES = 2, REG_CHEMINS_LISTES = 3 };

// record carries no type tag: declencher casts it back according to the registry that fired, so a
// table must be registered in REG_TABLES and a list in REG_LISTES.
struct inscription {
    hmem ecran;
    const void* record;         /* meta_table or meta_liste */
    ii surveille;               /* tables: the single current occurrence */
};

// A base entry stands for a table or list and holds the registrations; a path entry stands for one
// prefix and points to its base by registry and index, because growing a vector moves the entries.
// A trigger of 0 means nothing is installed yet, which is also the state of gaps left when a
// registry grows.
struct entree {
    hmem trigger = 0;
    int base_registre = -1;     /* path entries: their base entry */
    uint32_t base_index = 0;
    bd_programme* prog = nullptr;
    const meta_comp* cle = nullptr;
    std::vector<const meta_attr*> prefixe;   /* path entries: the links from the table or row */
    std::vector<inscription> inscriptions;   /* base entries */
    // Pairs of registry and index of the path entries built for this base. With a registry of -1
    // the second number is itself a trigger handle.
    std::vector<std::pair<int, uint32_t>> chemins;
};

// Handed to the trigger by address and size, and read back with memcpy in declencher, so it must
// stay plain data. It holds an index rather than an entry pointer, since entries move when a
// registry grows.
struct donnees_trigger {
    ecran_trig_etat* etat;
    int registre;
    uint32_t index;
};

} // namespace

// REG_TABLES and REG_LISTES are indexed by the record's number in the meta-model, from
// ind_meta_base; the two path registries are filled by appending.
struct ecran_trig_etat {
    std::vector<entree> registres[4];
};

namespace {

/* The field that is being refreshed from its calculated attribute. */
const meta_element* g_calc = nullptr;

// Creates the state at first use and gives null when no meta-model state exists, so callers test
// the result before touching a registry.
ecran_trig_etat* etat_trig()
{
    ecran_meta* em = meta_etat();
    if (!em) return nullptr;
    if (!em->trig) em->trig = new ecran_trig_etat;
    return em->trig;
}

// Grows the registry with blank entries when needed: index 7 in an empty registry makes eight. A
// later call that grows the same registry invalidates the reference, which is why callers look the
// entry up again after an installation.
entree& entree_de(ecran_trig_etat* e, int registre, uint32_t index)
{
    auto& r = e->registres[registre];
    if (index >= r.size()) r.resize(size_t(index) + 1);
    return r[index];
}

// A valid handle is not enough: it must also be in the list of open screens before declencher may
// use it as one.
bool ecran_vivant(hmem h)
{
    if (!mm_est_valide(h)) return false;
    auto& o = ecrans_ouverts();
    return std::find(o.begin(), o.end(), h) != o.end();
}

/* What a field watches: the first link of its path, else its own attribute. */
const meta_attr* surveille_par(const meta_element* e)
{
    if (e->ppmch_int_tab.nb()) return e->ppmch_int_tab[0]->pmattr;
    return e->pmattr;
}

// Both bits are needed: bit 0 in the attribute's sequence, and bit 2 in that of the role attribute
// of its collection. table_installer asks this just for fields without a path.
bool ignore_sans_lien(const meta_attr* a)
{
    if (!a || !(a->sequence & 1) || !a->pmcoll_dir_type || !a->pmcoll_dir_type->pmattr_role) return false;
    return a->pmcoll_dir_type->pmattr_role->sequence & 4;
}

// Tells whether a new occurrence may be shown at once through this neighbour link. Either the link
// leads to one occurrence at most, or pmtostr supplies a filter to choose. When the direction has
// a collection, its max decides and card_max is not consulted: a max of 5 without a filter gives
// false.
bool voisin_a_ajouts(const meta_element* e)
{
    if (genre_element(e) != GENRE_VOISIN_INTER || !(e->flags & EF_AJOUT) || !e->pmattr || !e->pmattr->pmdir) return false;
    const meta_dir* d = e->pmattr->pmdir;
    bool unique = d->pmcoll_dir ? d->pmcoll_dir->max == 1 : (d->pmdir_dest && d->pmdir_dest->card_max == 1);
    return unique || e->pmtostr;
}

void ajouter_unique(std::vector<const meta_attr*>& v, const meta_attr* a)
{
    if (a && std::find(v.begin(), v.end(), a) == v.end()) v.push_back(a);
}

// Returns 0 without installing anything when both lists are empty. Otherwise the arguments after
// the procedure must match the list bits left in the mask, hence the three calls below.
hmem trigger_poser(uint32_t masque, bd_trig_proc proc, const std::vector<const meta_comp*>& comps,
                   const std::vector<const meta_attr*>& attrs, const donnees_trigger& d)
{
    contexte_module* c = ctx();
    uint32_t m = masque | BD_TRIG_DONNEES;
    // A list bit left set for an empty list would announce arguments that are not worth passing,
    // so it is cleared before the form of the call is chosen.
    if (comps.empty()) m &= ~uint32_t(BD_TRIG_LISTE_COMPS);
    if (attrs.empty()) m &= ~uint32_t(BD_TRIG_LISTE_ATTRS);
    if (!(m & (BD_TRIG_LISTE_COMPS | BD_TRIG_LISTE_ATTRS))) return 0;
    const meta_comp* const* pc = comps.data();
    const meta_attr* const* pa = attrs.data();
    // Counts go in as negative numbers: three attributes are passed as -3.
    int nc = -int(comps.size()), na = -int(attrs.size());
    uint32_t taille = sizeof d;
    if ((m & BD_TRIG_LISTE_COMPS) && (m & BD_TRIG_LISTE_ATTRS))
        return bd_trig_add(c, m, proc, nc, pc, na, pa, taille, &d);
    if (m & BD_TRIG_LISTE_COMPS) return bd_trig_add(c, m, proc, nc, pc, taille, &d);
    return bd_trig_add(c, m, proc, na, pa, taille, &d);
}

/* A field's loaded value read again from the table's occurrence. */
void relire(ecran_donnees* s, const meta_element* f, const ii* occ, const bd_valeur* nouvelle)
{
    if (f->offset == offsetof(ecran_donnees, partage)) return;
    element_etat* ee = eetat(s, f);
    bd_valeur v = valeur_nulle(ee->type);
    bool a_liberer = false;
    // The trigger's value can be loaded directly just for a plain attribute of the occurrence.
    // With a path it is the value of a link or of some other step, and a calculated attribute has
    // to be evaluated, so both are read again from the base.
    if (!f->ppmch_int_tab.nb() && nouvelle && !f->pmattr_calc) {
        v = *nouvelle;
    } else {
        ii bout{};
        // If a link of the path leads nowhere, v stays null and the field is loaded as empty
        // instead of keeping its old value.
        if (chemin_suivre(s->base, chemin_de(f), occ, &bout)) {
            if (f->pmattr_calc) calc_consulter(s->base, &bout, f->pmattr_calc, &v);
            else if (f->pmattr) bdut_consulter(s->base, &bout, f->pmattr, &v);
            a_liberer = true;
        }
    }
    v.type = ee->type;
    if (auto charger = genre_de(genre_element(f)).valeur_charger) charger(s, f, ee, &v);
    // Only a value read here is released, and after the loader has used it; the one received from
    // the trigger still belongs to the caller.
    if (a_liberer && !(v.flags & BD_VAL_NUL) && ee->type && (ee->type->flags & 1)) bd_mem_incr_decr(ctx(), &v, 0);
}

// An event without an attribute concerns the occurrence itself, created or destroyed. As soon as
// an attribute is given, the last branch handles it whatever the status.
void table_recevoir(ecran_donnees* s, const meta_table* t, const trig_appel* a)
{
    table_etat* te = tetat(s, t);
    const ii* x = a->occurrence;
    if (a->statut == BD_STATUT_CREE && !a->attribut) {
        // Shows a newly created occurrence when it is linked to what the neighbour table displays.
        // If the neighbour shows A and x is created with a link to A, the field receives A's
        // object and the table moves to x; an x linked to B changes nothing.
        for (const meta_element* e : t->ppmelement) {
            if (!voisin_a_ajouts(e)) continue;
            const meta_comp* c = ii_to_pmcomp(s->base, x->objet);
            if (c != t->pmcomp && !bd_is_descendent_of(s->base, c, t->pmcomp)) continue;
            // For these fields pmtostr holds a filter function, not a text conversion; without
            // one, each new occurrence of the right concept is considered.
            if (auto filtre = reinterpret_cast<voisin_filtre>(e->pmtostr); filtre && !filtre(x, 0)) continue;
            ii lie{};
            if (!bdut_join(s->base, x, e->pmattr, &lie)) continue;
            const meta_table* n = static_cast<const meta_voisin_inter*>(e->pmrubrique)->pmtable;
            ii montre{};
            // The neighbour must show a single occurrence that has not disappeared, and it must be
            // the one the link reaches.
            if (!n || (tetat(s, n)->etat & TE_DISPARUS) || !table_occ_unique(s, n, &montre) || !ii_egaux(&montre, &lie)) continue;
            bd_valeur v = valeur_nulle(eetat(s, e)->type);
            std::memcpy(bd_val(&v), &lie.objet, sizeof lie.objet);
            v.flags &= ~BD_VAL_NUL;
            element_valeur_charger(s, e, eetat(s, e), &v);
            ecran_table_set_occ(s, t, 1, x, 0, 1);
        }
    } else if (a->statut == BD_STATUT_DETRUIT && !a->attribut) {
        // With one occurrence, te->occ is kept and the table is just marked. With several, each
        // matching slot is set to the null object rather than removed, so the other occurrences
        // keep their positions in the vector.
        if (te->nb == 1 && ii_egaux(&te->occ, x)) {
            te->etat |= TE_DISPARUS;
        } else if (te->nb > 1) {
            for (uint32_t k = 0; k < vec_get_nb(ctx(), te->vecteur); ++k) {
                ii* o = static_cast<ii*>(vec_get_ptr(ctx(), te->vecteur, k));
                if (ii_egaux(o, x)) {
                    *o = ii_de_objet(0);
                    te->etat |= TE_DISPARUS;
                }
            }
        }
    } else if (a->attribut) {
        ii courant{};
        // Fields are read again when the table shows exactly one occurrence and it is the changed
        // one; a table showing several is left as it is.
        if (table_occ_unique(s, t, &courant) && ii_egaux(&courant, x))
            for (const meta_element* f : t->ppmelement) {
                // An ordinary change does not touch calculated fields. They are refreshed when
                // propager has named them in g_calc, and then even though the attribute received
                // is not the one they watch.
                if (f->pmattr_calc && f != g_calc) continue;
                if (surveille_par(f) != a->attribut && !(f == g_calc)) continue;
                relire(s, f, x, f->ppmch_int_tab.nb() ? nullptr : a->valeur);
            }
    }
    // Applied for each event received, even when the occurrence is not the one displayed: the set
    // to navigate through may have changed.
    if (t->primaire && t->pmcomp && t->pmcomp->pmetoile) te->etat |= TE_NAVIGUER;
}

// The changed occurrence lies at the end of the prefix, not in the table. The entry's program goes
// from it back to the table's occurrences, and fields are read again if the displayed one is among
// them.
void chemin_recevoir(ecran_donnees* s, const meta_table* t, const entree& en, const trig_appel* a)
{
    ii courant{};
    if (!table_occ_unique(s, t, &courant) || !en.prog) return;
    ii depart = *a->occurrence, arrivee{};
    bool atteint = false;
    bd_programme* run = bd_exec(s->base, en.prog, &depart, &arrivee);
    bd_run_garde garde(run);
    while (!atteint && bd_suivant(run)) atteint = ii_egaux(&arrivee, &courant);
    if (!atteint) return;
    for (const meta_element* f : t->ppmelement) {
        std::vector<const meta_attr*> liens = chemin_de(f);
        // A field is concerned if the attribute is one of its links or its final attribute. The
        // length test drops paths too short to contain the prefix: under a prefix of two links, a
        // field with one link is skipped, as is a field with no path.
        bool concerne = std::find(liens.begin(), liens.end(), a->attribut) != liens.end() || f->pmattr == a->attribut;
        if (concerne && liens.size() >= en.prefixe.size()) relire(s, f, &courant, nullptr);
    }
}

const meta_element* liste_element(const meta_liste* l) { return l ? l->pmelement : nullptr; }

// Marks the row of x for redrawing, or the whole list for rebuilding when tri is set. An
// occurrence that is not among the rows is ignored in both cases.
void lignes_elargir(ecran_donnees* s, const meta_element* e, const ii* x, bool tri)
{
    auto* z = static_cast<zone_liste*>(zone(s, e));
    if (z->flags & ZL_RECONSTRUIRE) return;
    db_objet o = x->objet;
    int32_t k = z->lignes ? vec_trouver(ctx(), z->lignes, &o) : -1;
    if (k < 0) return;
    if (tri) {
        z->flags |= ZL_RECONSTRUIRE;
        return;
    }
    // A negative premiere_modifiee means no range yet. Once row 4 is marked, a change of row 7
    // gives the range 4 to 7, including the unchanged rows between them.
    if (z->premiere_modifiee < 0 || k < z->premiere_modifiee) z->premiere_modifiee = k;
    if (k > z->derniere_modifiee) z->derniere_modifiee = k;
    // A range covering the whole list becomes a rebuild: with 10 rows, 0 to 9 satisfies 9 + 1 >=
    // 10.
    if (z->premiere_modifiee == 0 && z->derniere_modifiee + 1 >= int32_t(z->nb_lignes)) z->flags |= ZL_RECONSTRUIRE;
}

// Attributes of the collection with a zero ordre_tri do not order the rows. liste_installer
// applies the same test when it chooses what to watch.
bool attr_de_tri(const meta_liste* l, const meta_attr* a)
{
    if (!l->pmcoll_tri) return false;
    for (const meta_attr_coll* ac : l->pmcoll_tri->ppmattr_coll)
        if (ac->ordre_tri && ac->pmattr == a) return true;
    return false;
}

// Once a rebuild is pending, finer changes are dropped, as the rebuild reads the rows anew.
void liste_recevoir(ecran_donnees* s, const meta_liste* l, const trig_appel* a)
{
    const meta_element* e = liste_element(l);
    if (!e) return;
    auto* z = static_cast<zone_liste*>(zone(s, e));
    if (!a->attribut) {
        z->flags |= ZL_RECONSTRUIRE;
        return;
    }
    if (z->flags & ZL_RECONSTRUIRE) return;
    // The list's own link has changed on some row: what matters is whether its old or new end is
    // the source this list is showing. If a row moves from A to B, the list open on A loses it and
    // the list open on B gains it, so both rebuild; one open on C does not.
    if (a->attribut == e->pmattr && e->pmattr) {
        ii source{};
        element_etat* ee = eetat(s, e);
        if (!(ee->courante.flags & BD_VAL_NUL)) std::memcpy(&source.objet, bd_val(&ee->courante), sizeof source.objet);
        ii nouvelle{}, ancienne{};
        if (a->valeur) {
            if (!(a->valeur->flags & BD_VAL_NUL)) std::memcpy(&nouvelle.objet, bd_val(a->valeur), sizeof nouvelle.objet);
            bd_valeur av{};
            bd_new_from_old(ctx(), &av, a->valeur);
            if (!(av.flags & BD_VAL_NUL)) std::memcpy(&ancienne.objet, bd_val(&av), sizeof ancienne.objet);
        }
        // Null ends are excluded first, otherwise a list without a source would match a link that
        // has been emptied. The old end must also still exist in the base.
        if ((!ii_est_nul(&nouvelle) && ii_egaux(&nouvelle, &source)) ||
            (!ii_est_nul(&ancienne) && bd_pii_existe(s->base, &ancienne) && ii_egaux(&ancienne, &source)))
            z->flags |= ZL_RECONSTRUIRE;
        return;
    }
    lignes_elargir(s, e, a->occurrence, attr_de_tri(l, a->attribut));
}

/* The rows of a list with a source are sorted first by the occurrences their
** leading key links lead to: renaming one of those may move the rows. */
bool tri_par_lien(bd_base* base, const meta_liste* l, const trig_appel* a)
{
    const meta_attr* x = a->attribut;
    if (!l->pmtable_src || !l->pmcoll_tri || !x || !bd_is_pmattr_semantique(ctx(), x)) return false;
    for (const meta_attr_coll* ac : l->pmcoll_tri->ppmattr_coll) {
        const meta_attr* k = ac->pmattr;
        // The first key that is not a link ends the search, because only the leading links count.
        // With keys link to C, name, link to D, renaming an occurrence of C rebuilds the list but
        // renaming one of D does not.
        if (!k || !(k->sequence & 2)) break;
        const meta_comp* c = k->pmdir ? k->pmdir->pmcomp_dest : nullptr;
        if (!c || c == l->pmtable_src->pmcomp) continue;
        if (x->pmcomp == c || (a->comp && (a->comp == c || bd_is_descendent_of(base, a->comp, c)))) return true;
    }
    return false;
}

// Goes from the changed occurrence back to the rows that lead to it. Several rows may share it, so
// the run is followed to its end, unlike in chemin_recevoir.
void liste_chemin_recevoir(ecran_donnees* s, const meta_liste* l, const entree& en, const trig_appel* a)
{
    const meta_element* e = liste_element(l);
    if (!e || !en.prog) return;
    auto* z = static_cast<zone_liste*>(zone(s, e));
    if (!z->nb_lignes || (z->flags & ZL_RECONSTRUIRE)) return;
    const bool tri = tri_par_lien(s->base, l, a);
    ii depart = *a->occurrence, arrivee{};
    bd_programme* run = bd_exec(s->base, en.prog, &depart, &arrivee);
    bd_run_garde garde(run);
    while (bd_suivant(run)) lignes_elargir(s, e, &arrivee, tri);
}

// Common entry point of the triggers installed here, also called directly by propager with a call
// it has built. It finds the entry, then passes the event to each registered screen that is still
// open.
void declencher(trig_appel* a)
{
    donnees_trigger d{};
    if (!a->donnees) return;
    std::memcpy(&d, a->donnees, sizeof d);
    ecran_meta* em = meta_etat();
    // The stored pointer is compared with the current state before being followed: a trigger left
    // from an unloaded meta-model may carry the address of a deleted state.
    if (!em || em->trig != d.etat || !d.etat) return;
    auto& reg = d.etat->registres[d.registre];
    if (d.index >= reg.size()) return;
    // The entry and its registrations are copied because a handler may set an occurrence or
    // otherwise lead to new registrations, which would move or change them during the loop.
    entree en = reg[d.index];
    // Path triggers are set on attributes without a concept, so the concept is checked here: the
    // changed occurrence must belong to the one the prefix leads to, or to a descendant. Base
    // entries have no cle and pass.
    if (en.cle && a->comp && a->comp != en.cle && !bd_is_descendent_of(a->base, a->comp, en.cle)) return;
    const entree& base = en.base_registre >= 0 ? d.etat->registres[en.base_registre][en.base_index] : reg[d.index];
    std::vector<inscription> inscriptions = base.inscriptions;
    for (const inscription& i : inscriptions) {
        if (!ecran_vivant(i.ecran)) continue;
        ecran_tenu s(i.ecran);
        if (s->etat & EC_LIBERER) continue;
        switch (d.registre) {
        case REG_TABLES: table_recevoir(s.get(), static_cast<const meta_table*>(i.record), a); break;
        case REG_CHEMINS_TABLES: chemin_recevoir(s.get(), static_cast<const meta_table*>(i.record), en, a); break;
        case REG_LISTES: liste_recevoir(s.get(), static_cast<const meta_liste*>(i.record), a); break;
        case REG_CHEMINS_LISTES: liste_chemin_recevoir(s.get(), static_cast<const meta_liste*>(i.record), en, a); break;
        default: break;
        }
    }
}

/* Groups the fields' link paths by prefix: one path entry per prefix. */
void chemins_installer(ecran_trig_etat* et, int registre_base, uint32_t index, int registre_chemins,
                       const std::vector<std::vector<const meta_attr*>>& chemins_champs,
                       const std::vector<const meta_attr*>& finales)
{
    std::map<std::vector<const meta_attr*>, std::vector<const meta_attr*>> groupes;
    for (size_t k = 0; k < chemins_champs.size(); ++k) {
        const auto& c = chemins_champs[k];
        // Each prefix watches the next link, and the full path watches the final attribute. For a
        // path A, B ending on N, prefix A watches B and prefix A, B watches N. The first link A is
        // left to the base trigger, through surveille_par. A second field with path A ending on M
        // just adds M to prefix A.
        for (size_t n = 1; n <= c.size(); ++n) {
            std::vector<const meta_attr*> prefixe(c.begin(), c.begin() + long(n));
            ajouter_unique(groupes[prefixe], n == c.size() ? finales[k] : c[n]);
        }
    }
    for (auto& [prefixe, attrs] : groupes) {
        // The final attribute is null for a field that has none, such as one with just a
        // calculated attribute. A prefix with nothing left to watch gets no entry.
        attrs.erase(std::remove(attrs.begin(), attrs.end(), nullptr), attrs.end());
        std::vector<const void*> pas(prefixe.begin(), prefixe.end());
        bd_programme* prog = prog_chemin(false, pas);
        if (attrs.empty() || !prog) continue;
        uint32_t i = uint32_t(et->registres[registre_chemins].size());
        entree& en = entree_de(et, registre_chemins, i);
        en.base_registre = registre_base;
        en.base_index = index;
        en.prefixe = prefixe;
        const meta_attr* dernier = prefixe.back();
        en.cle = dernier->pmdir ? dernier->pmdir->pmcomp_dest : nullptr;
        en.prog = prog;
        donnees_trigger d{et, registre_chemins, i};
        en.trigger = trigger_poser(0x5008, &declencher, {}, attrs, d);
        // Recorded in the base entry so that propager can reach the path entries from the table.
        entree_de(et, registre_base, index).chemins.push_back({registre_chemins, i});
    }
}

void table_installer(ecran_trig_etat* et, const meta_table* t, uint32_t index)
{
    std::vector<const meta_attr*> attrs;
    // Additions matter to a primary table whose concept has pmetoile, and to a table with a field
    // accepted by voisin_a_ajouts. In both cases the mask below gets bit 0 in addition.
    bool ajouts = t->primaire && t->pmcomp && t->pmcomp->pmetoile;
    std::vector<std::vector<const meta_attr*>> chemins;
    std::vector<const meta_attr*> finales;
    for (const meta_element* e : t->ppmelement) {
        if (voisin_a_ajouts(e)) {
            ajouts = true;
            ajouter_unique(attrs, surveille_par(e));
        }
        // A field with EF_SANS_ETAT is watched only if it also has EF_MODIF, and even then it gets
        // no path entry, as the last test of the loop shows.
        if (!(e->flags & EF_MODIF) && (e->flags & EF_SANS_ETAT)) continue;
        if (!e->ppmch_int_tab.nb() && ignore_sans_lien(e->pmattr)) continue;
        // Calculated fields are left out: their refresh comes from calc_trig_propager.
        if (!e->pmattr_calc) ajouter_unique(attrs, surveille_par(e));
        if (e->ppmch_int_tab.nb() && !(e->flags & EF_SANS_ETAT)) {
            // The two vectors go in parallel: finales[k] is the attribute at the end of
            // chemins[k], so they must be filled together.
            chemins.push_back(chemin_de(e));
            finales.push_back(e->pmattr);
        }
    }
    entree& en = entree_de(et, REG_TABLES, index);
    donnees_trigger d{et, REG_TABLES, index};
    en.trigger = trigger_poser(ajouts ? 0xF00B : 0xF00A, &declencher, {t->pmcomp}, attrs, d);
    chemins_installer(et, REG_TABLES, index, REG_CHEMINS_TABLES, chemins, finales);
}

void liste_installer(ecran_trig_etat* et, const meta_liste* l, uint32_t index)
{
    const meta_element* f = l->pmelement;
    if (!f) return;
    std::vector<const meta_attr*> attrs;
    // Sort keys are watched even when no column shows them, since changing one can move a row.
    if (l->pmcoll_tri)
        for (const meta_attr_coll* ac : l->pmcoll_tri->ppmattr_coll)
            if (ac->ordre_tri) ajouter_unique(attrs, ac->pmattr);
    std::vector<std::vector<const meta_attr*>> chemins;
    std::vector<const meta_attr*> finales;
    for (const meta_attr_liste* al : l->ppmattr_liste)
        if (const meta_element* ce = al->pmelement) {
            if (!ce->pmattr_calc) ajouter_unique(attrs, surveille_par(ce));
            if (ce->ppmch_int_tab.nb()) {
                chemins.push_back(chemin_de(ce));
                finales.push_back(ce->pmattr);
            }
        }
    entree& en = entree_de(et, REG_LISTES, index);
    donnees_trigger d{et, REG_LISTES, index};
    // A list with a source needs the changes of its link as well as those of its rows' attributes,
    // hence two triggers. Without a source, a single trigger on the concept covers additions,
    // removals and attributes.
    if (l->pmtable_src && f->pmattr) {
        hmem lien = trigger_poser(0x5648, &declencher, {}, {f->pmattr}, d);
        hmem valeurs = trigger_poser(0x5008, &declencher, {}, attrs, d);
        // Either handle may be 0. If no attribute is watched, the link's trigger becomes the main
        // one and is not added to chemins, so it is deleted once.
        en.trigger = valeurs ? valeurs : lien;
        /* The link's trigger fires the same entry; it is kept (as a path of no registry) to be removed with it. */
        if (valeurs && lien) entree_de(et, REG_LISTES, index).chemins.push_back({-1, lien});
    } else {
        en.trigger = trigger_poser(0xF00B, &declencher, {f->pmtable->pmcomp}, attrs, d);
    }
    chemins_installer(et, REG_LISTES, index, REG_CHEMINS_LISTES, chemins, finales);
}

/* Calculated attributes: the fields registered with each trigger. */
std::map<hmem, std::vector<const meta_element*>>& calc_champs()
{
    // The map outlives the meta-model, so trig_liberer has to remove the fields of the one being
    // unloaded.
    static std::map<hmem, std::vector<const meta_element*>> m;
    return m;
}

// Replays a change as if the repository had fired the triggers of the field's table or list, by
// calling declencher with data built here. An index beyond the registry means that no screen has
// set up the record, and nothing is done.
void propager(ecran_trig_etat* et, const meta_element* e, const trig_appel& a)
{
    if (!et) return;
    meta_modele* mm = meta_courant(ctx());
    int genre = genre_element(e);
    if (genre == GENRE_COLONNE || genre == GENRE_LISTE) {
        const meta_liste* l = genre == GENRE_LISTE ? static_cast<const meta_liste*>(e->pmrubrique)
                                                   : static_cast<const meta_attr_liste*>(e->pmrubrique)->pmliste;
        if (!l) return;
        uint32_t i = ind_meta_base(ctx(), MC_liste, l);
        if (i >= et->registres[REG_LISTES].size()) return;
        donnees_trigger d{et, REG_LISTES, i};
        trig_appel x = a;
        x.donnees = &d;
        declencher(&x);
        return;
    }
    if (!e->pmtable || !mm) return;
    uint32_t i = ind_meta_base(ctx(), MC_table, e->pmtable);
    if (i >= et->registres[REG_TABLES].size()) return;
    // Refreshing a field may start another calculation, so the previous g_calc is saved and put
    // back on leaving, instead of being reset to null.
    const meta_element* avant = g_calc;
    g_calc = e;
    a_la_sortie remettre([&] { g_calc = avant; });
    // The occurrence may be at the end of a path or be the one displayed. The path entries are
    // tried first, then the table's own entry; each handler ignores an occurrence that does not
    // concern it.
    for (auto [reg, j] : et->registres[REG_TABLES][i].chemins) {
        if (reg < 0) continue;
        donnees_trigger d{et, reg, j};
        trig_appel x = a;
        x.donnees = &d;
        declencher(&x);
    }
    donnees_trigger d{et, REG_TABLES, i};
    trig_appel x = a;
    x.donnees = &d;
    declencher(&x);
}

} // namespace

// The first screen to show the table installs its triggers; later ones just add a registration.
// Duplicates are not looked for, so registering the same pair twice would deliver each event
// twice.
void table_trig_inscrire(ecran_donnees* s, const meta_table* t)
{
    ecran_trig_etat* et = etat_trig();
    if (!et) return;
    uint32_t i = ind_meta_base(ctx(), MC_table, t);
    if (!entree_de(et, REG_TABLES, i).trigger) table_installer(et, t, i);
    entree_de(et, REG_TABLES, i).inscriptions.push_back({s->poignee, t, ii_de_objet(0)});
}

// To be called when the table's occurrence changes. A table showing none or several is recorded
// with the null object.
void table_trig_maj(ecran_donnees* s, const meta_table* t)
{
    ecran_trig_etat* et = etat_trig();
    if (!et) return;
    uint32_t i = ind_meta_base(ctx(), MC_table, t);
    ii o{};
    if (!table_occ_unique(s, t, &o)) o = ii_de_objet(0);
    for (inscription& x : entree_de(et, REG_TABLES, i).inscriptions)
        if (x.ecran == s->poignee && x.record == t) x.surveille = o;
}

// Removes each registration of this screen for this table and leaves the triggers in place for
// other screens.
void table_trig_retirer(ecran_donnees* s, const meta_table* t)
{
    ecran_trig_etat* et = etat_trig();
    if (!et) return;
    uint32_t i = ind_meta_base(ctx(), MC_table, t);
    auto& v = entree_de(et, REG_TABLES, i).inscriptions;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const inscription& x) { return x.ecran == s->poignee && x.record == t; }),
            v.end());
}

void liste_trig_inscrire(ecran_donnees* s, const meta_liste* l)
{
    ecran_trig_etat* et = etat_trig();
    if (!et) return;
    uint32_t i = ind_meta_base(ctx(), MC_liste, l);
    entree& en = entree_de(et, REG_LISTES, i);
    if (!en.trigger) liste_installer(et, l, i);
    auto& v = entree_de(et, REG_LISTES, i).inscriptions;
    // Setting up the same list again in one screen keeps the existing registration.
    for (const inscription& x : v)
        if (x.ecran == s->poignee && x.record == l) return;
    v.push_back({s->poignee, l, ii_de_objet(0)});
}

void liste_trig_retirer(ecran_donnees* s, const meta_liste* l)
{
    ecran_trig_etat* et = etat_trig();
    if (!et) return;
    uint32_t i = ind_meta_base(ctx(), MC_liste, l);
    auto& v = entree_de(et, REG_LISTES, i).inscriptions;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const inscription& x) { return x.ecran == s->poignee && x.record == l; }),
            v.end());
}

// Counts one trigger per entry that has one, so a list with a separate link trigger counts once.
// The pointer may be null if the number of registrations is not wanted.
uint32_t ecran_triggers_compter(uint32_t* inscriptions)
{
    ecran_trig_etat* et = etat_trig();
    uint32_t triggers = 0, n = 0;
    if (et)
        for (const auto& reg : et->registres)
            for (const entree& en : reg) {
                if (en.trigger) ++triggers;
                n += uint32_t(en.inscriptions.size());
            }
    if (inscriptions) *inscriptions = n;
    return triggers;
}

void trig_liberer(ecran_meta* em)
{
    /* The fields registered with calculated attributes are records of this
    ** meta-model: a trigger handle of a later run may take the same number. */
    for (auto it = calc_champs().begin(); it != calc_champs().end();) {
        auto& v = it->second;
        // Null fields go too, while fields of another loaded meta-model stay registered. If em->mm
        // is null, only the null ones are removed.
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](const meta_element* e) { return !e || (em->mm && meta_is_good_pm(em->mm, e, MC_element)); }),
                v.end());
        it = v.empty() ? calc_champs().erase(it) : std::next(it);
    }
    if (!em->trig) return;
    contexte_module* c = ctx();
    // Without a database context the triggers cannot be deleted one by one, but the state is still
    // freed.
    bool contexte = bd_contexte_ou_nul(c) != nullptr;
    for (auto& reg : em->trig->registres)
        for (entree& en : reg) {
            if (en.trigger && contexte) bd_trig_del(c, en.trigger);
            for (auto [r, j] : en.chemins)
                if (r < 0 && contexte && j) bd_trig_del(c, hmem(j));
        }
    delete em->trig;
    em->trig = nullptr;
}

// Returns the field's position among those of this trigger, 0 for the first. A null element is
// accepted and takes a position.
uint32_t calc_trig_element_ajouter(hmem trigger, const meta_element* element)
{
    auto& v = calc_champs()[trigger];
    v.push_back(element);
    return uint32_t(v.size() - 1);
}

void calc_trig_propager(hmem trigger, const ii* occ, const bd_valeur* valeur)
{
    auto it = calc_champs().find(trigger);
    if (it == calc_champs().end() || it->second.empty()) return;
    bd_base* base = data_base_courante(ctx());
    ecran_trig_etat* et = etat_trig();
    for (const meta_element* e : it->second) {
        /* A procedure may register without a screen field: nothing to refresh. */
        if (!e) continue;
        trig_appel a{};
        a.base = base;
        a.occurrence = occ;
        a.statut = BD_STATUT_MODIFIE;
        a.comp = ii_to_pmcomp(base, occ->objet);
        // The calculated attribute's address fills the attribute slot so that the event is not
        // taken for one on the occurrence itself; table_recevoir then recognises the field through
        // g_calc.
        a.attribut = e->pmattr_calc ? reinterpret_cast<const meta_attr*>(e->pmattr_calc) : e->pmattr;
        a.valeur = const_cast<bd_valeur*>(valeur);
        propager(et, e, a);
    }
}

// Refreshes the fields that show attr and also those whose link path goes through it. Both occ and
// attr are dereferenced and must not be null.
void calc_attr_propager(const ii* occ, const meta_attr* attr, const bd_valeur* valeur)
{
    bd_base* base = data_base_courante(ctx());
    ecran_trig_etat* et = etat_trig();
    trig_appel a{};
    a.base = base;
    a.occurrence = occ;
    a.statut = BD_STATUT_MODIFIE;
    a.comp = ii_to_pmcomp(base, occ->objet);
    a.attribut = attr;
    a.valeur = const_cast<bd_valeur*>(valeur);
    for (const meta_element* e : attr->ppmelement) propager(et, e, a);
    for (const meta_ch_int_tab* c : attr->ppmch_int_tab)
        if (c->pmelement) propager(et, c->pmelement, a);
}
