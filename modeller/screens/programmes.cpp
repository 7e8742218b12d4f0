/*
** modeller/screens/programmes.cpp  --  the query programs of the screens, compiled once per meta record
**
** Screens read the repository through query programs compiled from the
** meta-model on first use and kept per loaded meta-model, one per record:
** a table's field values (one run, one row: fields that share the first
** links of their paths share the joins), a table's key lookup, a list's rows
** and its columns, a popup entry's target, and the paths of links that
** neighbour fields, titles and operations follow.  A program the repository
** reports stale (compiled under another meta-model) is compiled again.
**
** Interface (ecran_int.h):  prog_valeurs, prog_cle, prog_lignes, prog_colonnes, prog_popup,
**     prog_chemin_join, prog_chemin, chemin_de, chemin_suivre, prog_lire, programmes_liberer
*/
#include "modeller/screens/ecran_meta.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

contexte_module* ctx() { return ecr_ctx(); }
uintptr_t op(const void* m) { return reinterpret_cast<uintptr_t>(m); }
// Bit 2 of a type's flags marks a link. The compilers below use this test to choose between a join
// to another occurrence and a plain read; an attribute without a type counts as no link.
bool est_lien(const meta_attr* a) { return a && a->pmtype && (a->pmtype->flags & 2); }

/* A kept program still good, or null (a stale one is released by the check). */
bd_programme* valide(bd_programme*& p)
{
    // The cell is taken by reference, so a stale program is also cleared where it is kept and the
    // caller can compile again into the same cell.
    if (p && bd_prog_invalide(ctx(), p)) p = nullptr;
    return p;
}

uint32_t index_de(const void* record, int table)
{
    return ind_meta_base(ctx(), table, record);
}

// The attribute that walks a link the other way, reached through its direction's counterpart. It
// is null when either is missing, so a caller has to test it before emitting a join with it.
const meta_attr* inverse(const meta_attr* a)
{
    return a && a->pmdir && a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr;
}

/* The operand of a value that follows a field's path from `depart`; paths
** that begin with the same links share their temporaries. */
struct chemins_partages {
    // The key is the whole list of links from the start, not the last link alone, so one attribute
    // reached by two different paths gets two temporaries. The start itself is not in the key: one
    // object serves one program and one starting operand.
    std::map<std::vector<const meta_attr*>, uintptr_t> prefixes;
    uint32_t prochain_tmp = 0;

    uintptr_t suivre(uintptr_t depart, const std::vector<const meta_attr*>& liens)
    {
        uintptr_t courant = depart;
        std::vector<const meta_attr*> prefixe;
        // For the paths {a, b} and {a, c}, the first emits joins into temporaries 0 and 1; the
        // second finds {a} again in temporary 0 and adds only the join to c, into temporary 2. An
        // empty path returns the start itself.
        for (const meta_attr* l : liens) {
            prefixe.push_back(l);
            auto it = prefixes.find(prefixe);
            if (it != prefixes.end()) {
                courant = it->second;
                continue;
            }
            uintptr_t t = bd_tmp(prochain_tmp++);
            bd_global(ctx(), BD_OP_JOIN, courant, op(l), t);
            // The outer mark applies to the join just emitted. Without it, one empty link would
            // drop the single row and with it the values of all the other fields.
            bd_global(ctx(), BD_OP_OUTER);
            prefixes[prefixe] = t;
            courant = t;
        }
        return courant;
    }
};

/* The last operations of a field's value: a calculated attribute keeps the
** occurrence, a link joins, a long value of a column without its own text
** only says whether it is there, anything else is read. */
void valeur_lue(uintptr_t depart, const meta_element* e, uintptr_t sortie, bool test_long)
{
    // This test comes first because a calculated field may have no stored attribute, which the
    // later branches would read. Its value is the occurrence at the end of the path, from which
    // the calculation starts.
    if (e->pmattr_calc) {
        bd_global(ctx(), BD_OP_DUPL, sortie, depart);
    } else if (est_lien(e->pmattr)) {
        bd_global(ctx(), BD_OP_JOIN, depart, op(e->pmattr), sortie);
        bd_global(ctx(), BD_OP_OUTER);
    } else if (test_long && e->pmattr && e->pmattr->pmtype && (e->pmattr->pmtype->flags & 8)) {
        // The output is then the result of a null test, not the text, so a reader of this argument
        // must not treat it as the value.
        bd_global(ctx(), BD_OP_IS_NULL, depart, op(e->pmattr), sortie);
    } else {
        bd_global(ctx(), BD_OP_CONSULTER, depart, op(e->pmattr), sortie);
    }
}

/* A program compiled by `f` into `cellule`; an error leaves the cell empty. */
template <class F>
bd_programme* compiler(bd_programme*& cellule, F f)
{
    // The cell is emptied first so that a failed compilation cannot leave an old pointer in it.
    // bd_ouvrir receives its address, so the storage behind the reference must not move before
    // bd_fermer; `f` should only emit operations.
    cellule = nullptr;
    bd_ouvrir(ctx(), &cellule);
    f();
    bd_fermer(ctx());
    return cellule;
}

} // namespace

// Gives only the links that lead to the field's occurrence. The field's own attribute is not
// included, and callers that need it, such as prog_popup, append it themselves.
std::vector<const meta_attr*> chemin_de(const meta_element* e)
{
    std::vector<const meta_attr*> l;
    if (e)
        for (const meta_ch_int_tab* c : e->ppmch_int_tab) l.push_back(c->pmattr);
    return l;
}

// Walks the links one by one in the base, without a compiled program. An empty list gives the
// start back. The start is copied before anything is written, so both pointers may name the same
// occurrence.
bool chemin_suivre(bd_base* base, const std::vector<const meta_attr*>& liens, const ii* depart, ii* arrivee)
{
    ii courant = *depart;
    for (const meta_attr* l : liens) {
        ii suivant{};
        // The null test comes before the join, so a path broken at its first link stops there and
        // the result is the null occurrence, never a partial position.
        if (ii_est_nul(&courant) || !bdut_join(base, &courant, l, &suivant)) {
            *arrivee = ii_de_objet(0);
            return false;
        }
        courant = suivant;
    }
    *arrivee = courant;
    return !ii_est_nul(arrivee);
}

// Runs a program whose argument 0 is the start and argument 1 the result. The result is cleared
// before the start is tested, so the two must be different objects, unlike in chemin_suivre.
bool prog_lire(bd_base* base, bd_programme* p, const ii* depart, ii* arrivee)
{
    *arrivee = ii_de_objet(0);
    if (!p || ii_est_nul(depart)) return false;
    ii d = *depart;
    return bd_exec_et_lire(base, p, &d, arrivee) && !ii_est_nul(arrivee);
}

bd_programme* prog_valeurs(const meta_table* t, uint32_t* nb)
{
    ecran_meta* em = meta_etat();
    *nb = 0;
    if (!em) return nullptr;
    uint32_t i = index_de(t, MC_table);
    // A table with no stored or calculated field has a null program as its right answer. This
    // separate flag tells that case from a table not yet compiled, which a null cell alone could
    // not.
    if (i >= em->valeurs_prets.size()) em->valeurs_prets.resize(size_t(i) + 1, 0);
    if (i >= em->nb_valeurs.size()) em->nb_valeurs.resize(size_t(i) + 1, 0);
    bd_programme*& p = prog_slot(em->valeurs, i);
    if (em->valeurs_prets[i] && (!p || !bd_prog_invalide(ctx(), p))) {
        *nb = em->nb_valeurs[i];
        return p;
    }
    uint32_t colonnes = 0;
    // This condition must stay the same as the one in the compiling loop below; otherwise the
    // count returned would no longer match the arguments the program fills.
    for (const meta_element* e : t->ppmelement)
        if (!(e->flags & EF_SANS_ETAT) && (e->pmattr || e->pmattr_calc)) ++colonnes;
    p = nullptr;
    if (colonnes) {
        compiler(p, [&] {
            chemins_partages partage;
            uint32_t k = 0;
            for (meta_element* e : t->ppmelement) {
                if ((e->flags & EF_SANS_ETAT) || !(e->pmattr || e->pmattr_calc)) continue;
                // The number is kept in the field's record and is the program argument that
                // receives its value, counted from 1. With fields A, B, C where B has
                // EF_SANS_ETAT, A gets 1, C gets 2 and the count is 2; B's number is left
                // untouched.
                e->numero = uint16_t(++k);
                valeur_lue(partage.suivre(bd_arg(0), chemin_de(e)), e, bd_arg(k), false);
            }
        });
    }
    // Set even when no program was made, so the fields are not counted again on each call.
    em->valeurs_prets[i] = 1;
    em->nb_valeurs[i] = colonnes;
    *nb = colonnes;
    return p;
}

bd_programme* prog_cle(const meta_table* t)
{
    ecran_meta* em = meta_etat();
    if (!em) return nullptr;
    bd_programme*& p = prog_slot(em->cles, index_de(t, MC_table));
    if (valide(p)) return p;
    // The order of the table's fields fixes the argument numbers: the caller passes the key values
    // in this same order, from argument 1.
    std::vector<const meta_element*> cles;
    for (const meta_element* e : t->ppmelement)
        if ((e->flags & EF_CLE) && e->pmattr && !(e->flags & EF_SANS_ETAT)) cles.push_back(e);
    if (cles.empty()) return nullptr;
    /* Arguments: 0 the occurrence found, 1.. the key values in order. */
    int joint = -1;
    // Looks for a key field that is a link with a way back; when several qualify, the last one is
    // taken. Without one the lookup has no starting point and no program is made.
    for (size_t k = 0; k < cles.size(); ++k)
        if (cles[k]->pmattr->pm_cle && est_lien(cles[k]->pmattr) && inverse(cles[k]->pmattr)) joint = int(k);
    if (joint < 0) return nullptr;
    return compiler(p, [&] {
        // The candidates are the occurrences reached backwards from the linked key value, and the
        // other keys only filter them. For the keys (name, parent), the join starts from argument
        // 2 into argument 0, then the name read is compared with argument 1.
        bd_global(ctx(), BD_OP_JOIN, bd_arg(uint32_t(joint) + 1), op(inverse(cles[size_t(joint)]->pmattr)), bd_arg(0));
        uint32_t tmp = 0, termes = 0;
        for (size_t k = 0; k < cles.size(); ++k) {
            if (int(k) == joint) continue;
            const meta_attr* a = cles[k]->pmattr;
            uintptr_t lu = bd_tmp(tmp++), arg = bd_arg(uint32_t(k) + 1);
            bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(a), lu);
            // The key value passed is converted to the type of the first typed collection that
            // belongs to the table's own concept; the break keeps it to one conversion.
            for (const meta_attr_coll* ac : a->ppmattr_coll)
                if (ac->pmtype && ac->pmcoll && ac->pmcoll->pmcomp == t->pmcomp) {
                    uintptr_t c = bd_tmp(tmp++);
                    bd_global(ctx(), BD_OP_CAST, c, op(ac->pmtype), arg);
                    arg = c;
                    break;
                }
            bd_global(ctx(), BD_OP_EQ, lu, arg);
            // Conditions are in postfix order, so an AND follows each comparison from the second
            // on: three terms give EQ, EQ, AND, EQ, AND.
            if (++termes > 1) bd_global(ctx(), BD_OP_AND);
        }
    });
}

bd_programme* prog_lignes(const meta_liste* l)
{
    ecran_meta* em = meta_etat();
    if (!em) return nullptr;
    bd_programme*& p = prog_slot(em->lignes, index_de(l, MC_liste));
    if (valide(p)) return p;
    const meta_element* e = l->pmelement;
    const meta_coll* tri = l->pmcoll_tri;
    /* Arguments: 0 the source occurrence, 1 the row, 2.. the criteria's values. */
    return compiler(p, [&] {
        if (l->pmtable_src) {
            // When the sort collection orders this very link, the sorted join gives the rows
            // already in order. Other cases fall to a plain join or a full table.
            if (tri && e && e->pmattr && tri->pmdir_tri == e->pmattr->pmdir && tri->duplicate != 1) {
                bd_global(ctx(), BD_OP_SJOIN, bd_arg(0), op(tri), bd_arg(1));
            } else if (e && e->ppmch_int_tab.nb()) {
                std::vector<const meta_attr*> liens = chemin_de(e);
                uintptr_t courant = bd_arg(0);
                for (size_t k = 0; k < liens.size(); ++k) {
                    // The last link must produce the row, argument 1. The links between use
                    // temporaries from 200 up, because the criteria below number theirs from 0 in
                    // the same program: three links go through 200 and 201. These joins are not
                    // outer, so a broken path gives no row.
                    uintptr_t s = k + 1 == liens.size() ? bd_arg(1) : bd_tmp(uint32_t(200 + k));
                    bd_global(ctx(), BD_OP_JOIN, courant, op(liens[k]), s);
                    courant = s;
                }
            } else if (e && inverse(e->pmattr)) {
                bd_global(ctx(), BD_OP_JOIN, bd_arg(0), op(inverse(e->pmattr)), bd_arg(1));
            } else {
                bd_global(ctx(), BD_OP_TABLE, bd_arg(0), op(e->pmtable->pmcomp), bd_arg(1));
            }
        } else if (tri) {
            bd_global(ctx(), BD_OP_STABLE, op(tri), bd_arg(1));
        } else {
            bd_global(ctx(), BD_OP_TABLE, bd_arg(0), op(e->pmtable->pmcomp), bd_arg(1));
        }
        uint32_t arg = 2, tmp = 0;
        // Criteria are stored in postfix order: 0 to 6 are comparisons and 7 to 10 act on what
        // precedes them. The conditions 0, 5, 8 emit EQ, LT, OR.
        for (const meta_sel_liste* c : l->ppmsel_liste) {
            switch (c->condition) {
            case 7: bd_global(ctx(), BD_OP_AND); continue;
            case 8: bd_global(ctx(), BD_OP_OR); continue;
            case 9: bd_global(ctx(), BD_OP_NOT); continue;
            case 10: bd_global(ctx(), BD_OP_CONTINUE); continue;
            default: break;
            }
            // A criterion skipped here takes no argument number, so whoever supplies the values
            // must skip it too.
            if (c->condition > 6 || !c->pmelement) continue;
            const meta_element* ce = c->pmelement;
            uintptr_t courant = bd_arg(1);
            for (const meta_attr* lien : chemin_de(ce)) {
                uintptr_t t = bd_tmp(tmp++);
                bd_global(ctx(), BD_OP_JOIN, courant, op(lien), t);
                // An outer join keeps the row when the criterion's path is empty, leaving its
                // comparison and the operators after it to decide.
                bd_global(ctx(), BD_OP_OUTER);
                courant = t;
            }
            uintptr_t lu = bd_tmp(tmp++);
            bd_global(ctx(), BD_OP_CONSULTER, courant, op(ce->pmattr), lu);
            if (ce->pmattr)
                for (const meta_attr_coll* ac : ce->pmattr->ppmattr_coll)
                    if (ac->pmtype) {
                        uintptr_t x = bd_tmp(tmp++);
                        bd_global(ctx(), BD_OP_CAST, x, op(ac->pmtype), lu);
                        lu = x;
                        break;
                    }
            uintptr_t autre;
            // A fixed value is parsed by the field's type and becomes a constant; it is emptied
            // only once bd_constant has received it.
            if (c->valeur) {
                bd_valeur v{};
                valeur_lire(element_type(ce), c->valeur, &v);
                autre = bd_constant(ctx(), &v);
                valeur_vider(&v);
            } else {
                // Only criteria without a fixed value use up arguments. With a fixed one between
                // two open ones, the open ones are arguments 2 and 3.
                autre = bd_arg(arg++);
            }
            // The order is that of the condition codes, which index this table directly; the test
            // above keeps them within 0 to 6.
            static const int32_t comparaisons[7] = {BD_OP_EQ, BD_OP_NE, BD_OP_GE, BD_OP_GT, BD_OP_LE, BD_OP_LT, BD_OP_LIKE};
            bd_global(ctx(), comparaisons[c->condition], lu, autre);
        }
    });
}

bd_programme* prog_colonnes(const meta_liste* l, uint32_t* nb)
{
    ecran_meta* em = meta_etat();
    *nb = l->ppmattr_liste.nb();
    if (!em) return nullptr;
    bd_programme*& p = prog_slot(em->colonnes, index_de(l, MC_liste));
    if (valide(p)) return p;
    if (!*nb) return nullptr;
    /* Arguments: 0 the row, k the value of column k. */
    return compiler(p, [&] {
        chemins_partages partage;
        uint32_t k = 0;
        for (const meta_attr_liste* al : l->ppmattr_liste) {
            ++k;
            const meta_element* e = al->pmelement;
            if (!e || !(e->pmattr || e->pmattr_calc)) {
                // A column without an attribute receives the row itself. Its argument is still
                // filled, so argument k stays the k-th column.
                bd_global(ctx(), BD_OP_DUPL, bd_arg(k), bd_arg(0));
                continue;
            }
            // A drawing or text procedure needs the real value, so the null test replaces a long
            // value only when neither the column nor its field has one.
            bool long_seul = !proc_de(al->pmdraw) && !proc_de(e->pmtostr);
            valeur_lue(partage.suivre(bd_arg(0), chemin_de(e)), e, bd_arg(k), long_seul);
        }
    });
}

bd_programme* prog_popup(const meta_popup_item* pi)
{
    ecran_meta* em = meta_etat();
    if (!em || !pi->pmelement) return nullptr;
    std::vector<const meta_attr*> liens = chemin_de(pi->pmelement);
    // The field's own attribute is the last step, since the target is the occurrence it points to.
    if (pi->pmelement->pmattr) liens.push_back(pi->pmelement->pmattr);
    /* Without a category the entry's target is the end of its links: the shared path program. */
    if (pi->categorie == 0xFFFFFFFFu || !type_role_attr()) return prog_chemin_join(liens);
    bd_programme*& p = prog_slot(em->popups, index_de(pi, MC_popup_item));
    if (valide(p)) return p;
    return compiler(p, [&] {
        uintptr_t courant = bd_arg(0);
        for (size_t k = 0; k < liens.size(); ++k) {
            // The last join writes the target to argument 1, where prog_lire expects it; the
            // earlier ones go through temporaries 0, 1 and so on.
            uintptr_t s = k + 1 == liens.size() ? bd_arg(1) : bd_tmp(uint32_t(k));
            bd_global(ctx(), BD_OP_JOIN, courant, op(liens[k]), s);
            courant = s;
        }
        bd_valeur v = valeur_nulle(type_role_attr()->pmtype);
        uint32_t c = pi->categorie;
        std::memcpy(bd_val(&v), &c, sizeof c);
        // The value starts as a null of the attribute's type, so the flag has to be cleared after
        // the category is copied in, or the constant would still count as null.
        v.flags &= ~BD_VAL_NUL;
        // Temporary 100 stays clear of those the path uses, as long as the path is shorter than
        // about a hundred links. The comparison then lets through only a target of the entry's
        // category.
        bd_global(ctx(), BD_OP_CONSULTER, courant, op(type_role_attr()), bd_tmp(100));
        bd_global(ctx(), BD_OP_EQ, bd_tmp(100), bd_constant(ctx(), &v));
    });
}

bd_programme* prog_chemin_join(const std::vector<const meta_attr*>& liens)
{
    ecran_meta* em = meta_etat();
    if (!em) return nullptr;
    // Programs are shared by equal lists of links, whoever asks for them. A stale one is cleared
    // in its entry, which is found again below and refilled, so a path keeps one entry.
    for (ecran_meta::join& j : em->joins)
        if (j.liens == liens) {
            if (valide(j.prog)) return j.prog;
            break;
        }
    auto it = std::find_if(em->joins.begin(), em->joins.end(), [&](const ecran_meta::join& j) { return j.liens == liens; });
    if (it == em->joins.end()) {
        em->joins.push_back({liens, nullptr});
        it = em->joins.end() - 1;
    }
    bd_programme* p = nullptr;
    compiler(p, [&] {
        if (liens.empty()) {
            // With no link to follow, the result is the start itself.
            bd_global(ctx(), BD_OP_DUPL, bd_arg(1), bd_arg(0));
            return;
        }
        uintptr_t courant = bd_arg(0);
        for (size_t k = 0; k < liens.size(); ++k) {
            uintptr_t s = k + 1 == liens.size() ? bd_arg(1) : bd_tmp(uint32_t(k));
            // A path may end on a plain attribute, which is read instead of joined; argument 1
            // then receives a value, not an occurrence.
            bd_global(ctx(), est_lien(liens[k]) ? BD_OP_JOIN : BD_OP_CONSULTER, courant, op(liens[k]), s);
            courant = s;
        }
    });
    it->prog = p;
    return p;
}

bd_programme* prog_chemin(bool ordonne, const std::vector<const void*>& pas)
{
    ecran_meta* em = meta_etat();
    if (!em) return nullptr;
    // The order flag is part of the key because the same steps compile differently with sorted
    // joins.
    for (ecran_meta::chemin& c : em->chemins)
        if (c.ordonne == ordonne && c.pas == pas && valide(c.prog)) return c.prog;
    meta_modele* mm = em->mm;
    /* A link without its way back cannot be walked backwards. */
    for (const void* r : pas)
        if (meta_table_de(mm, r) != MC_coll && !inverse(static_cast<const meta_attr*>(r))) return nullptr;
    bd_programme* p = nullptr;
    compiler(p, [&] {
        if (pas.empty()) {
            bd_global(ctx(), BD_OP_DUPL, bd_arg(1), bd_arg(0));
            return;
        }
        /* From the path's end (argument 0) back down to its start (argument 1). */
        uintptr_t courant = bd_arg(0);
        // For the steps p0, p1, p2, p2 goes from argument 0 to temporary 2, p1 from there to
        // temporary 1, and p0 to argument 1. Testing before decrementing lets the unsigned counter
        // stop after step 0.
        for (size_t k = pas.size(); k-- > 0;) {
            uintptr_t s = k == 0 ? bd_arg(1) : bd_tmp(uint32_t(k));
            const void* r = pas[k];
            if (meta_table_de(mm, r) == MC_coll) {
                // A collection already leads from the owner down to its sorted members, so it is
                // used as it stands, without an inverse.
                bd_global(ctx(), BD_OP_SJOIN, courant, op(r), s);
            } else {
                auto* a = static_cast<const meta_attr*>(r);
                const meta_coll* tri = nullptr;
                // Searches the collections of the direction's origin concept for one that sorts
                // this link, has type 1 and a duplicate setting other than 1; the last match wins.
                // Without one the step falls back to the unsorted inverse join, so the order asked
                // for is not guaranteed.
                if (ordonne && a->pmdir)
                    for (const meta_coll* c : a->pmdir->pmcomp_orig ? a->pmdir->pmcomp_orig->ppmcoll : meta_vec<meta_coll>{nullptr})
                        if (c->pmdir_tri == a->pmdir && c->type == 1 && c->duplicate != 1) tri = c;
                if (tri) bd_global(ctx(), BD_OP_SJOIN, courant, op(tri), s);
                else bd_global(ctx(), BD_OP_JOIN, courant, op(inverse(a)), s);
            }
            courant = s;
        }
    });
    em->chemins.push_back({ordonne, pas, p});
    return p;
}

// Releases the programs kept for one meta-model state and empties its tables, after which the
// functions above compile again on demand. Program pointers obtained earlier must not be used
// afterwards.
void programmes_liberer(ecran_meta* em)
{
    contexte_module* c = ctx();
    for (auto* v : {&em->valeurs, &em->cles, &em->lignes, &em->colonnes, &em->popups, &em->voisins_inter,
                    &em->voisins_intra, &em->user_items, &em->titres}) {
        for (bd_programme* p : *v)
            if (p) bd_libere(c, p);
        v->clear();
    }
    for (ecran_meta::join& j : em->joins)
        if (j.prog) bd_libere(c, j.prog);
    for (ecran_meta::chemin& ch : em->chemins)
        if (ch.prog) bd_libere(c, ch.prog);
    em->joins.clear();
    em->chemins.clear();
    // The flags must go with the programs: a flag left set beside an emptied cell would make
    // prog_valeurs return null, as for a table without fields, and never compile it again.
    em->valeurs_prets.clear();
    em->nb_valeurs.clear();
}
