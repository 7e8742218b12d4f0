/*
** modeller/tools/derivation/derivation_programmes.cpp  --  the derivation's prepared query programs
**
** The lookups that other folders and the triggers run once per column (the
** copy source of a column, the sources of a function, a column's members of
** one category, the copy pair of a direction, the candidate directions) are
** query programs recorded on first use and again after a meta-model switch.
** Numbers 2, 3, 5, 13, 14 and 20 create, propagate or destroy under
** conditions over several collections: they are written as the functions
** that use them (combination and column creation, the column trigger, the
** import repair), and have no program.
**
** Interface (derivation.h):  derivation_prog_preparer, derivation_prog, derivation_prog_get
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using namespace drv;

namespace {

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

uintptr_t constante_uint(uint32_t n)
{
    bd_valeur v = cpt::nul(K_CATEGORIE());
    v.flags = 0;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return bd_constant(ctx(), &v);
}

uintptr_t constante_bool(uint32_t n)
{
    bd_valeur v = cpt::nul(C_DERIV_CPY());
    v.flags = 0;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return bd_constant(ctx(), &v);
}

/* A direction's maximum connectivity reads as exactly 1. */
uint32_t conn_max_un(contexte_module* c, const bd_valeur* a, const bd_valeur*)
{
    if (!a || (a->flags & BD_VAL_NUL) || !a->type) return 0;
    char t[STR_TAILLE_VALEUR + 16] = "";
    to_str(c, t, a->type, bd_val(a));
    char* fin = nullptr;
    const long n = std::strtol(t, &fin, 10);
    return fin != t && !*fin && n == 1 ? 1 : 0;
}

/* The member's combination, kept when its category is `cat`.  A condition
** stays on the stack after bd_continue: one that follows another is joined
** to it (`et`), so that a program ends with exactly one. */
void categorie_filtrer(uintptr_t membre, uintptr_t cle, uintptr_t tmp_cat, uint32_t cat, bool et = false)
{
    contexte_module* c = ctx();
    bd_global(c, BD_OP_JOIN, membre, op(M_CLE()), cle);
    bd_global(c, BD_OP_CONSULTER, cle, op(K_CATEGORIE()), tmp_cat);
    bd_global(c, BD_OP_EQ, tmp_cat, constante_uint(cat));
    if (et) bd_global(c, BD_OP_AND);
    bd_global(c, BD_OP_CONTINUE);
}

void emettre(uint32_t numero)
{
    contexte_module* c = ctx();
    switch (numero) {
    case 0:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(D_COMBINAISONS()), bd_arg(1));
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(K_CATEGORIE()), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), constante_uint(CLE_COPIE_CIBLE));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(K_CV()), bd_arg(2));
        bd_global(c, BD_OP_OUTER);
        break;
    case 1:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(K_MEMBRES()), bd_arg(1));
        break;
    case 4:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_MEMBRES()), bd_tmp(0));
        categorie_filtrer(bd_tmp(0), bd_tmp(1), bd_tmp(2), CLE_COPIE_CIBLE);
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(M_CV()), bd_tmp(3));
        bd_global(c, BD_OP_JOIN, bd_tmp(3), op(M_COLONNE()), bd_tmp(4));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(4), bd_arg(1), bd_arg(2));
        break;
    case 6: {
        static cpt::ref_attr C_VALEURS{"colonne", "les_val_car_cplt"}, V_CARAC{"val_car_cplt", "le_caracter_cplt"},
            V_VALEUR{"val_car_cplt", "valeur"}, V_CHOIX{"val_car_cplt", "le_choix"}, V_PROJET{"val_car_cplt", "le_projet"};
        static cpt::ref_comp VAL{"val_car_cplt"};
        static cpt::ref_comp COL{"colonne"};
        /* The new owner comes as an occurrence identifier, not a value record:
        ** its level is taken into a temporary, which the writes read whole. */
        bd_global(c, BD_OP_GET_II_HIER, bd_arg(1), op(COL()), bd_tmp(7));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_TABLE()), bd_tmp(0));
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(T_SCHEMA()), bd_tmp(1));
        bd_global(c, BD_OP_JOIN, bd_tmp(1), op(S_PROJET()), bd_tmp(2));
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_VALEURS()), bd_tmp(3));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(3), op(V_CARAC()), bd_tmp(4));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(3), op(V_VALEUR()), bd_tmp(5));
        bd_global(c, BD_OP_AJOUTER, bd_tmp(6), op(VAL()));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(6), op(V_CARAC()), bd_tmp(4));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(6), op(V_VALEUR()), bd_tmp(5));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(6), op(V_CHOIX()), bd_tmp(7));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(6), op(V_PROJET()), bd_tmp(2));
        bd_prog_de_maj(c);
        break;
    }
    case 7:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_MEMBRES()), bd_arg(1));
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(M_CLE()), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(K_CATEGORIE()), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_arg(2));
        break;
    case 8:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_MEMBRES()), bd_tmp(0));
        categorie_filtrer(bd_tmp(0), bd_tmp(1), bd_tmp(2), CLE_COPIE_CIBLE);
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(M_CV()), bd_tmp(3));
        bd_global(c, BD_OP_JOIN, bd_tmp(3), op(M_COLONNE()), bd_arg(1));
        break;
    case 9:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(C_COMB_FN()), bd_tmp(0));
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(K_MEMBRES()), bd_tmp(1));
        bd_global(c, BD_OP_JOIN, bd_tmp(1), op(M_COLONNE()), bd_arg(1));
        break;
    case 10:
    case 11:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(T_DIRECTIONS()), bd_arg(2));
        bd_global(c, BD_OP_JOIN, bd_arg(2), op(D_ETRAN()), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), bd_arg(1));
        if (numero == 11) {
            bd_global(c, BD_OP_CONTINUE);
            bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(D_MAX()), bd_tmp(1));
            bd_global(c, BD_OP_CMP, op(reinterpret_cast<const void*>(&conn_max_un)), bd_tmp(1), bd_tmp(1));
            bd_global(c, BD_OP_AND);
        }
        break;
    case 12:
        bd_global(c, BD_OP_CONSULTER, bd_arg(0), op(D_NOM()), bd_arg(1));
        bd_global(c, BD_OP_CONSULTER, bd_arg(0), op(D_MIN()), bd_arg(2));
        bd_global(c, BD_OP_CONSULTER, bd_arg(0), op(D_MAX()), bd_arg(3));
        bd_global(c, BD_OP_CONSULTER, bd_arg(0), op(D_ENFANT()), bd_arg(4));
        break;
    case 15: {
        static cpt::ref_attr S_MEMBRES{"repres_velq", "les_comb_coln"};
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(S_MEMBRES()), bd_arg(1));
        categorie_filtrer(bd_arg(1), bd_tmp(0), bd_tmp(1), CLE_COPIE_CIBLE);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(M_COLONNE()), bd_arg(2));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(C_DERIV_CPY()), bd_arg(3));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(C_DERIV_FN()), bd_arg(4));
        break;
    }
    case 16: {
        static cpt::ref_attr S_CLES{"repres_velq", "les_combinaison"};
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(S_CLES()), bd_arg(1));
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(K_CATEGORIE()), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), constante_uint(CLE_DERIVATION));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(K_COLONNE()), bd_arg(2));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(C_DERIV_CPY()), bd_arg(3));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(C_DERIV_FN()), bd_arg(4));
        break;
    }
    case 17: {
        static cpt::ref_attr S_COLONNES{"repres_velq", "les_colonne"};
        const uintptr_t oui = constante_bool(1);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(S_COLONNES()), bd_arg(1));
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(C_DERIV_CPY()), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), oui);
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(C_DERIV_FN()), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), oui);
        bd_global(c, BD_OP_AND);
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(C_MEMBRES()), bd_arg(2));
        categorie_filtrer(bd_arg(2), bd_tmp(2), bd_tmp(3), CLE_COPIE_CIBLE, true);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(C_COMB_FN()), bd_arg(3));
        bd_global(c, BD_OP_OUTER);
        bd_global(c, BD_OP_JOIN, bd_tmp(2), op(K_DIRECTION()), bd_arg(4));
        bd_global(c, BD_OP_OUTER);
        bd_global(c, BD_OP_JOIN, bd_arg(2), op(M_CV()), bd_tmp(4));
        bd_global(c, BD_OP_JOIN, bd_tmp(4), op(M_COLONNE()), bd_arg(5));
        break;
    }
    case 18:
        categorie_filtrer(bd_arg(0), bd_tmp(0), bd_tmp(1), CLE_COPIE_CIBLE);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(M_COLONNE()), bd_tmp(2));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(2), op(C_DERIV_CPY()), constante_bool(1));
        bd_prog_de_maj(c);
        break;
    case 19:
        bd_global(c, BD_OP_CONSULTER, bd_arg(0), op(K_CATEGORIE()), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), constante_uint(CLE_DERIVATION));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(K_COLONNE()), bd_tmp(1));
        bd_global(c, BD_OP_MODIFIER, bd_tmp(1), op(C_DERIV_FN()), constante_bool(1));
        bd_prog_de_maj(c);
        break;
    default:
        break;
    }
}

bool enregistre(uint32_t numero)
{
    switch (numero) {
    case 2: case 3: case 5: case 13: case 14: case 20:
        return false;
    default:
        return numero < DERIVATION_NB_PROGRAMMES;
    }
}

}  // namespace

bd_programme* derivation_prog_preparer(derivation_ctx* c, uint32_t numero)
{
    assert(numero < DERIVATION_NB_PROGRAMMES);
    if (!enregistre(numero)) return nullptr;
    bd_programme*& p = c->programmes[numero];
    if (p && !bd_prog_invalide(ctx(), p)) return p;
    p = nullptr;
    bd_ouvrir(ctx(), &p);
    emettre(numero);
    bd_fermer(ctx());
    return p;
}

bd_programme* derivation_prog(uint32_t numero)
{
    derivation_ctx* c = derivation_ctx_get();
    bd_programme* p = nullptr;
    try {
        p = derivation_prog_preparer(c, numero);
    } catch (...) {
        derivation_ctx_rendre(c);
        throw;
    }
    derivation_ctx_rendre(c);
    return p;
}

bd_programme* derivation_prog_get(uint32_t selecteur)
{
    static const uint32_t numeros[4] = {6, 8, 9, 7};
    return selecteur < 4 ? derivation_prog(numeros[selecteur]) : nullptr;
}
