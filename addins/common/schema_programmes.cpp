/*
** addins/common/schema_programmes.cpp  --  the query programs through which a schema is read for an
**                                         Access Basic module
**
** Built into the cells of the program table (module_outils.h).  Every
** "name" below is read through the naming attribute the caller gives when
** it runs the program (name, coded name or alias: table_nom_attribut), so
** that one program serves the three naming modes.  A link sorted on keys
** that no collection of the meta-model orders (a target's domains by name)
** is enumerated in the repository's order.
**
** Interface (schema_programmes.h):  programmes_colonnes_preparer, programmes_schema_preparer
*/
#include "addins/common/schema_programmes.h"
#include "addins/common/depot_lire.h"
#include "addins/common/module_outils.h"

#include "modeller/shell/addin_interface.h"

#include <algorithm>
#include <cstring>

namespace {

const module_contexte& g = module_ctx;

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }
const meta_attr* A(const char* c, const char* a) { return depot_attr(g.ctx, c, a); }

void joindre(uintptr_t de, const char* c, const char* a, uintptr_t vers, bool optionnel = false)
{
    bd_global(g.ctx, BD_OP_JOIN, de, op(A(c, a)), vers);
    if (optionnel) bd_global(g.ctx, BD_OP_OUTER);
}
void lire(uintptr_t de, const char* c, const char* a, uintptr_t vers)
{
    bd_global(g.ctx, BD_OP_CONSULTER, de, op(A(c, a)), vers);
}
/* The name through the naming attribute given at run time. */
void nommer(uintptr_t de, uintptr_t attribut, uintptr_t vers) { bd_global(g.ctx, BD_OP_CONSULTER, de, attribut, vers); }
/* Members of a link in the order of one or two keys (ascending). */
void joindre_trie(uintptr_t de, const char* c, const char* a, const char* membre, const char* cle, uintptr_t vers,
                  const char* cle2 = nullptr)
{
    const meta_coll* ordre =
        cle2 ? bd_find_pmcoll(g.ctx, A(c, a), A(membre, cle), 1, A(membre, cle2), 1, static_cast<const meta_attr*>(nullptr))
             : bd_find_pmcoll(g.ctx, A(c, a), A(membre, cle), 1, static_cast<const meta_attr*>(nullptr));
    if (ordre) bd_global(g.ctx, BD_OP_SJOIN, de, op(ordre), vers);
    else joindre(de, c, a, vers);
}

uintptr_t un(const char* c, const char* a)
{
    bd_valeur v{};
    v.type = A(c, a)->pmtype;
    uint32_t n = 1;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return bd_constant(g.ctx, &v);
}

template <class F>
void construire(uint32_t numero, F corps)
{
    programme_liberer(numero);
    bd_ouvrir(g.ctx, &module_programmes[numero]);
    corps();
    bd_fermer(g.ctx);
}

const uintptr_t a0 = bd_arg(0), a1 = bd_arg(1), a2 = bd_arg(2), a3 = bd_arg(3), a4 = bd_arg(4), a5 = bd_arg(5),
                a6 = bd_arg(6), a7 = bd_arg(7), a8 = bd_arg(8), a9 = bd_arg(9), a10 = bd_arg(10),
                a11 = bd_arg(11), a12 = bd_arg(12);
const uintptr_t t0 = bd_tmp(0), t1 = bd_tmp(1), t2 = bd_tmp(2), t3 = bd_tmp(3), t4 = bd_tmp(4);

/* (column; naming attribute; name, base type's name, domain's name, longueur, nb_decimale, null_poss, domain
** [, notice]) */
void colonne_details(bool notice)
{
    nommer(a0, a1, a2);
    lire(a0, "colonne", "longueur", a5);
    lire(a0, "colonne", "nb_decimale", a6);
    lire(a0, "colonne", "null_poss", a7);
    joindre(a0, "colonne", "le_domaine", a8, true);
    nommer(a8, a1, a4);
    joindre(a8, "domaine", "le_type_base", t0, true);
    nommer(t0, a1, a3);
    if (notice) lire(a0, "colonne", "notice", a9);
}

/* (domain; naming attribute; name, longueur, nb_decimale, gabarit, valeur_min, valeur_max, valeur_unif,
** base type's name, s_null_poss, s_identite, regle_valid) */
void domaine_details()
{
    construire(MODULE_PROG_DOMAINE_DETAILS, [] {
        nommer(a0, a1, a2);
        lire(a0, "domaine", "longueur", a3);
        lire(a0, "domaine", "nb_decimale", a4);
        lire(a0, "domaine", "gabarit", a5);
        lire(a0, "domaine", "valeur_min", a6);
        lire(a0, "domaine", "valeur_max", a7);
        lire(a0, "domaine", "valeur_unif", a8);
        joindre(a0, "domaine", "le_type_base", t0, true);
        nommer(t0, a1, a9);
        lire(a0, "domaine", "s_null_poss", a10);
        lire(a0, "domaine", "s_identite", a11);
        lire(a0, "domaine", "regle_valid", a12);
    });
}

}  // namespace

void programmes_colonnes_preparer()
{
    construire(MODULE_PROG_COLONNE_NOTICE, [] { colonne_details(true); });
    domaine_details();
    /* (DBMS; domain, nb_decimale, longueur) */
    construire(MODULE_PROG_DOMAINES_TAILLES, [] {
        joindre_trie(a0, "sgbd", "les_domaine", "domaine", "nom", a1);
        lire(a1, "domaine", "nb_decimale", a2);
        lire(a1, "domaine", "longueur", a3);
    });
}

void programmes_schema_preparer()
{
    construire(MODULE_PROG_TABLES, [] { joindre_trie(a0, "repres_velq", "les_table", "table", "nom", a1); });
    construire(MODULE_PROG_COLONNES, [] { joindre_trie(a0, "table", "les_colonne", "colonne", "sequence", a1); });
    construire(MODULE_PROG_COLONNE_DETAILS, [] { colonne_details(false); });
    /* (table; combination), alternate keys by category then number */
    construire(MODULE_PROG_CLES, [] {
        joindre_trie(a0, "table", "les_combinaison", "combinaison", "categorie", a1, "no_cle");
        lire(a1, "combinaison", "categorie", t0);
        bd_global(g.ctx, BD_OP_EQ, t0, un("combinaison", "categorie"));
    });
    /* The two key-column programs are the program's own. */
    using preparer_fn = void (*)(bd_programme**);
    programme_liberer(MODULE_PROG_COMB_COLONNES);
    reinterpret_cast<preparer_fn>(g.services[ADDIN_COMB_PROG_COLONNES_PREPARER])(&module_programmes[MODULE_PROG_COMB_COLONNES]);
    programme_liberer(MODULE_PROG_INDEX_COLONNES);
    reinterpret_cast<preparer_fn>(g.services[ADDIN_INDEX_PROG_COLONNES_PREPARER])(&module_programmes[MODULE_PROG_INDEX_COLONNES]);
    construire(MODULE_PROG_COMB_INDEX, [] { joindre(a0, "combinaison", "le_index", a1); });
    /* (index; category, key number) */
    construire(MODULE_PROG_INDEX_CLE, [] {
        joindre(a0, "index", "le_combinaison", t0);
        lire(t0, "combinaison", "categorie", a1);
        lire(t0, "combinaison", "no_cle", a2);
    });
    /* (combination; naming attribute; name, foreign table's name, column, column's name, delete rule,
    ** update rule, ascending) */
    construire(MODULE_PROG_RELATION, [] {
        nommer(a0, a1, a2);
        joindre(a0, "combinaison", "le_direction", t0, true);
        lire(t0, "direction", "regle_effacmt", a6);
        lire(t0, "direction", "regle_modif", a7);
        joindre(t0, "direction", "le_table_etran", t1, true);
        nommer(t1, a1, a3);
        joindre_trie(a0, "combinaison", "les_comb_coln", "comb_coln", "sequence", t2);
        lire(t2, "comb_coln", "tri_ascendant", a8);
        joindre(t2, "comb_coln", "le_colonne", a4);
        nommer(a4, a1, a5);
    });
    /* (table; index) */
    construire(MODULE_PROG_COMB_PAR_NOM, [] {
        joindre_trie(a0, "table", "les_combinaison", "combinaison", "nom", t0);
        joindre(t0, "combinaison", "le_index", a1);
    });
    /* (index; naming attribute; name, unique, table's name, column, column's name, ascending, category) */
    construire(MODULE_PROG_INDEX_DETAILS, [] {
        nommer(a0, a1, a2);
        lire(a0, "index", "unique", a3);
        lire(a0, "index", "categorie", a8);
        joindre(a0, "index", "le_combinaison", t0);
        joindre(t0, "combinaison", "le_table", t1);
        nommer(t1, a1, a4);
        joindre_trie(t0, "combinaison", "les_comb_coln", "comb_coln", "sequence", t2);
        bd_global(g.ctx, BD_OP_OUTER);
        joindre(t2, "comb_coln", "le_colonne", a5, true);
        nommer(a5, a1, a6);
        lire(t2, "comb_coln", "tri_ascendant", a7);
    });
    /* (combination; corresponding column's name, column's name, naming attribute) */
    construire(MODULE_PROG_COMB_PAIRES, [] {
        joindre_trie(a0, "combinaison", "les_comb_coln", "comb_coln", "sequence", t0);
        joindre(t0, "comb_coln", "le_colonne", t1);
        nommer(t1, a3, a2);
        joindre(t0, "comb_coln", "le_comb_coln_cv", t2);
        joindre(t2, "comb_coln", "le_colonne", t3);
        nommer(t3, a3, a1);
    });
    construire(MODULE_PROG_DOMAINES, [] { joindre_trie(a0, "sgbd", "les_domaine", "domaine", "nom", a1); });
    domaine_details();
    /* (combination; naming attribute; column's name) in the order of the key it refers to */
    construire(MODULE_PROG_CLE_REFERENCEE, [] {
        joindre(a0, "combinaison", "le_combinaison_cv", t0);
        joindre_trie(t0, "combinaison", "les_comb_coln", "comb_coln", "sequence", t1);
        /* The given combination's members that correspond to that member. */
        joindre(a0, "combinaison", "les_comb_coln", t2);
        joindre(t2, "comb_coln", "le_comb_coln_cv", t3);
        bd_global(g.ctx, BD_OP_EQ, t3, t1);
        bd_global(g.ctx, BD_OP_CONTINUE);
        joindre(t2, "comb_coln", "le_colonne", t4);
        nommer(t4, a1, a2);
    });
    /* (combination; naming attribute; table, table's name) */
    construire(MODULE_PROG_TABLE_ETRANGERE, [] {
        joindre(a0, "combinaison", "le_direction", t0, true);
        joindre(t0, "direction", "le_table_etran", a2, true);
        nommer(a2, a1, a3);
    });
}
