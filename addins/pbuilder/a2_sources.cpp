/*
** addins/pbuilder/a2_sources.cpp  --  the base-type and reserved-word tables, the progress step, and
**                                    the column a sub-schema column takes its definition from
**
** A column of a sub-schema is defined by the column it copies (through a
** "copy source" key, possibly a chain of them) or the key column it
** corresponds to; the generators want that column's super column, the
** root-schema column.  The two query programs are kept for the library's
** life and compiled again only when the meta-model changed.
**
** Interface (pb_int.h):  types_base_charger, types_base_liberer, mots_reserves_charger,
**                        mots_reserves_liberer, progres_pas_calculer, colonne_source_copie,
**                        colonne_source_reference, sources_programmes_liberer, types_base,
**                        mots_reserves
*/
#include "addins/pbuilder/a2_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Loads two string lists of the module into vectors, picks a progress step from a count, and finds
// the root column behind a derived one. The vectors are global handles, 0 while not loaded, and
// each load first frees the previous one. Column lookups go through two query programs held in
// static cells, which their prepare functions compile on first use and again once the repository
// reports them invalid. Both lookups answer with a null occurrence when no source is found, so
// callers must test the result.
hmem types_base = 0;
hmem mots_reserves = 0;

namespace {

enum : uint32_t { LISTE_TYPES_BASE = 24006, CATEGORIE_COPIE = 7 };

bd_programme* prog_copie = nullptr;
bd_programme* prog_correspondance = nullptr;
int32_t indice_direction = -1;

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void j(uintptr_t de, const char* c, const char* a, uintptr_t vers)
{
    bd_global(g_pb.ctx, BD_OP_JOIN, de, op(pb_attr(c, a)), vers);
}

/* {column, category value, direction out, column out} */
void copie_preparer()
{
    // A program still valid is kept, so calling this before every lookup costs a compilation only
    // when needed.
    if (prog_copie && !bd_prog_invalide(g_pb.ctx, prog_copie)) return;
    prog_copie = nullptr;
    contexte_module* c = g_pb.ctx;
    bd_ouvrir(c, &prog_copie);
    j(bd_arg(0), "colonne", "les_comb_coln", bd_tmp(0));
    j(bd_tmp(0), "comb_coln", "le_combinaison", bd_tmp(1));
    bd_global(c, BD_OP_CONSULTER, bd_tmp(1), op(pb_attr("combinaison", "categorie")), bd_tmp(2));
    // Only combinations whose category equals argument 1 go on to the joins below; the caller
    // supplies that value in the attribute's own type.
    bd_global(c, BD_OP_EQ, bd_tmp(2), bd_arg(1));
    bd_global(c, BD_OP_CONTINUE);
    j(bd_tmp(0), "comb_coln", "le_comb_coln_cv", bd_tmp(3));
    j(bd_tmp(3), "comb_coln", "le_colonne", bd_arg(3));
    j(bd_tmp(1), "combinaison", "le_direction", bd_arg(2));
    bd_fermer(c);
}

/* {column, column out, super column out} */
void correspondance_preparer()
{
    if (prog_correspondance && !bd_prog_invalide(g_pb.ctx, prog_correspondance)) return;
    prog_correspondance = nullptr;
    contexte_module* c = g_pb.ctx;
    bd_ouvrir(c, &prog_correspondance);
    j(bd_arg(0), "colonne", "les_comb_coln", bd_tmp(0));
    j(bd_tmp(0), "comb_coln", "le_comb_coln_cv", bd_tmp(1));
    j(bd_tmp(1), "comb_coln", "le_colonne", bd_arg(1));
    j(bd_arg(1), "colonne", "le_colonne_su", bd_arg(2));
    // Makes the super-column join optional: a corresponding column without one still gives a
    // result, with argument 2 null, which colonne_source_reference relies on for its second run.
    bd_global(c, BD_OP_OUTER);
    bd_fermer(c);
}

ii ii_nul_v()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}

int comparer_types(const void* a, const void* b)
{
    return str_compare(g_pb.ctx, static_cast<const type_base_ligne*>(a)->nom, static_cast<const type_base_ligne*>(b)->nom,
                       1, 0);
}

}  // namespace

void types_base_charger()
{
    types_base_liberer();
    contexte_module* c = g_pb.ctx;
    vec_allouer(c, &types_base, 0, sizeof(type_base_ligne), 32, 4);
    const uint32_t nb = sys_get_str_nb2(c, g_pb.module, LISTE_TYPES_BASE);
    for (uint32_t i = 0; i < nb; ++i) {
        char entree[50] = "";
        sys_get_str_ind2(c, g_pb.module, entree, sizeof entree, LISTE_TYPES_BASE, i);
        type_base_ligne t{};
        std::vector<std::string> champs;
        std::string e = entree;
        // Cuts the entry at each ';': "abc;3;12" gives three fields, a text without ';' gives one.
        // There is therefore at least one field, and numbers missing from the entry keep the 0 of
        // `t{}`.
        for (size_t debut = 0;;) {
            size_t fin = e.find(';', debut);
            champs.push_back(e.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
            if (fin == std::string::npos) break;
            debut = fin + 1;
        }
        a2_copier(t.nom, champs[0].substr(0, 18));
        if (champs.size() > 1) str_to_uint(c, &t.premier, champs[1].c_str());
        if (champs.size() > 2) str_to_int(c, &t.second, champs[2].c_str());
        // Taken from the position in the list before the sort below, so the third entry keeps 103
        // wherever its name places it.
        t.code = int32_t(i) + 101;
        vec_inserer(c, types_base, -1, &t);
    }
    vec_trier(c, types_base, &comparer_types);
}

void types_base_liberer()
{
    if (types_base) vec_liberer(g_pb.ctx, types_base);
    types_base = 0;
}

// Unlike the base types, these rows stay in the order of the list; a word is cut to 17 characters
// to fit its field.
void mots_reserves_charger()
{
    mots_reserves_liberer();
    contexte_module* c = g_pb.ctx;
    vec_allouer(c, &mots_reserves, 0, sizeof(mot_reserve_ligne), 64, 4);
    const uint32_t nb = sys_get_str_nb2(c, g_pb.module, PB_LISTE_MOTS_RESERVES);
    for (uint32_t i = 0; i < nb; ++i) {
        char entree[20] = "";
        sys_get_str_ind2(c, g_pb.module, entree, sizeof entree, PB_LISTE_MOTS_RESERVES, i);
        mot_reserve_ligne m{};
        a2_copier(m.mot, std::string(entree));
        vec_inserer(c, mots_reserves, -1, &m);
    }
}

void mots_reserves_liberer()
{
    if (mots_reserves) vec_liberer(g_pb.ctx, mots_reserves);
    mots_reserves = 0;
}

// The larger the count, the smaller the step. Bounds are strict: 49 gives 20, 50 gives 15, and
// 1000 or more gives 1.
int32_t progres_pas_calculer(uint32_t nb)
{
    if (nb < 50) return 20;
    if (nb < 100) return 15;
    if (nb < 200) return 10;
    if (nb < 500) return 5;
    if (nb < 1000) return 2;
    return 1;
}

// Follows copy links until a column that is not itself a copy, then returns that column's super
// column. If A copies B and B copies C, the loop runs twice and answers with C's super column.
// `directions` and `indice` may be null; `indice` receives the position of the last direction
// followed, or -1 without a list, and may be written even when the result is null.
ii colonne_source_copie(const ii& colonne, hmem directions, uint32_t marque, int32_t* indice)
{
    copie_preparer();
    contexte_module* c = g_pb.ctx;
    bool vu = false;
    ii courante = colonne;
    bd_valeur categorie{};
    categorie.type = pb_attr("combinaison", "categorie")->pmtype;
    const uint32_t sept = CATEGORIE_COPIE;
    // The copy is bounded by the attribute's length, so a value type narrower than four bytes is
    // not overrun.
    std::memcpy(bd_val(&categorie), &sept, std::min<size_t>(sizeof sept, categorie.type->longueur));
    /* A chain of copies that comes back on itself ends here instead of looping. */
    std::vector<db_objet> parcourues;
    for (;;) {
        ii direction{}, suivante{};
        void* args[] = {&courante, &categorie, &direction, &suivante};
        if (!bd_exec_indirect_et_lire(g_pb.base, prog_copie, args) || ii_est_nul(&direction)) return ii_nul_v();
        courante = suivante;
        db_objet d = direction.objet;
        // The loop is recognised by a direction met twice, not by a column.
        if (std::find(parcourues.begin(), parcourues.end(), d) != parcourues.end()) return ii_nul_v();
        parcourues.push_back(d);
        // Only a direction new to the list triggers the search for `marque`, made before the
        // insertion, so the direction being added does not count as the mark.
        if (directions && vec_trouver(c, directions, &d) < 0) {
            depot_joindre(g_pb.base, direction, pb_attr("direction", "le_table_etran"));
            const uint32_t nb = vec_get_nb(c, directions);
            for (uint32_t i = 0; i < nb; ++i) {
                db_objet x = 0;
                vec_trf(c, directions, i, &x);
                if (x == marque) vu = true;
            }
            vec_inserer(c, directions, -1, &d);
        }
        indice_direction = directions ? vec_trouver(c, directions, &d) : -1;
        if (indice) *indice = indice_direction;
        // A column that is itself a copy sends the loop round again from there, unless the mark
        // was found, which ends the search with a null result.
        if (depot_entier(g_pb.base, courante, pb_attr("colonne", "est_deriv_cpy"))) {
            if (vu) return ii_nul_v();
            continue;
        }
        if (vu) return ii_nul_v();
        return depot_joindre(g_pb.base, courante, pb_attr("colonne", "le_colonne_su"));
    }
}

void sources_programmes_liberer()
{
    for (bd_programme** p : {&prog_copie, &prog_correspondance}) {
        if (*p) bd_libere(g_pb.ctx, *p);
        *p = nullptr;
    }
}

// Goes through one correspondence, or two when the first column reached has no super column; it
// never goes further, and only the first result of each run is read.
ii colonne_source_reference(const ii& colonne)
{
    if (ii_est_nul(&colonne)) return ii_nul_v();
    correspondance_preparer();
    ii x = colonne, y{}, s{};
    void* args[] = {&x, &y, &s};
    if (!bd_exec_indirect_et_lire(g_pb.base, prog_correspondance, args)) return ii_nul_v();
    if (!ii_est_nul(&y) && ii_est_nul(&s)) {
        // The start is copied because `y` is also an output of the second run, which would
        // otherwise overwrite its own starting point.
        ii z = y;
        void* encore[] = {&z, &y, &s};
        if (!bd_exec_indirect_et_lire(g_pb.base, prog_correspondance, encore)) return ii_nul_v();
    }
    if (ii_est_nul(&s)) return ii_nul_v();
    return s;
}
