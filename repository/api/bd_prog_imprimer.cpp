/*
** repository/api/bd_prog_imprimer.cpp  --  query programs: the developer's listing of a program
**
** A debugging aid: one line per operation, each operand printed by its kind
** (concept, attribute, collection with its keys, type, variable), through
** the engine's trace output.
**
** Interface (bd.h):  bd_prog_print
** Calls:  meta_module (record kinds), bd_valid.cpp (to_str), platform/base (err_print, str)
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_prog_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cstdio>
#include <string>

namespace {

// Stands in for a null name, since building or appending to a std::string from a null pointer is
// undefined.
const char* nom_de(const char* n) { return n ? n : ""; }

// The type's own converter gives the text when it has one. Otherwise the type's name takes the
// place of the value, and a constant with no type prints as bd_cte().
std::string constante(contexte_module* ctx, const bd_valeur& v)
{
    if (v.flags & BD_VAL_NUL) return "bd_cte(NULL)";
    std::string texte;
    if (v.type && v.type->pmto_str) {
        char tampon[STR_TAILLE_VALEUR] = {};
        to_str(ctx, tampon, v.type, bd_val(&v));
        texte = tampon;
    } else if (v.type) {
        texte = nom_de(v.type->nom);
    }
    // Only types flagged TYPE_HANDLE get quotes.
    const char* q = v.type && (v.type->flags & TYPE_HANDLE) ? "'" : "";
    return std::string("bd_cte(") + q + texte + q + ")";
}

// Variable codes are tested first because they are not addresses. What remains is taken as a
// pointer and identified by its record kind, whatever kind the operation table declares for that
// position.
std::string operande(contexte_module* ctx, const bd_programme* p, const bd_operation& op, uint32_t k)
{
    uintptr_t o = op.operandes[k];
    char tampon[64];
    if (bd_est_variable(o)) {
        uint32_t n = uint32_t(o & 0xFFFF);
        switch (o & 0xFFFF0000u) {
        // Constants are numbered from 1, so number 1 reads slots[0], as when a run resolves its
        // operands.
        case BD_VAR_CTE: return constante(ctx, p->slots[n - 1]);
        case BD_VAR_TMP: std::snprintf(tampon, sizeof tampon, "bd_tmp(%u)", n); return tampon;
        case BD_VAR_ARG: std::snprintf(tampon, sizeof tampon, "bd_arg(%u)", n); return tampon;
        default: break;
        }
    }
    auto* r = reinterpret_cast<const void*>(o);
    if (r && is_good_pm(ctx, r, MC_comp)) return std::string("c.") + nom_de(static_cast<const meta_comp*>(r)->nom);
    // Tells whether the pointer is a record of a known kind. The dynamic attribute test below
    // reads the record itself, so it is tried only when this is false and the operation expects an
    // attribute at position k.
    bool table_connue = r && (is_good_pm(ctx, r, MC_comp) || is_good_pm(ctx, r, MC_attr) || is_good_pm(ctx, r, MC_attr_calc) ||
                              is_good_pm(ctx, r, MC_attr_uniq) || is_good_pm(ctx, r, MC_coll) || is_good_pm(ctx, r, MC_type));
    if (r && (is_good_pm(ctx, r, MC_attr) || (!table_connue && bd_op_genre(op.code, k) == BD_GENRE_ATTR &&
                                                 bd_attr_est_dynamique(r)))) {
        auto* a = static_cast<const meta_attr*>(r);
        return std::string("a.") + (a->pmcomp ? nom_de(a->pmcomp->nom) : "") + "." + nom_de(a->nom);
    }
    if (r && is_good_pm(ctx, r, MC_attr_calc)) {
        auto* a = static_cast<const meta_attr_calc*>(r);
        return std::string("ac.") + (a->pmcomp ? nom_de(a->pmcomp->nom) : "") + "." + nom_de(a->nom);
    }
    if (r && is_good_pm(ctx, r, MC_attr_uniq)) return std::string("au.") + nom_de(static_cast<const meta_attr_uniq*>(r)->nom);
    if (r && is_good_pm(ctx, r, MC_coll)) {
        auto* c = static_cast<const meta_coll*>(r);
        std::string s = std::string("c.") + (c->pmcomp ? nom_de(c->pmcomp->nom) : "") + "(";
        bool premier = true;
        // A key without an attribute adds an empty name but keeps its comma, so the key positions
        // still show: three keys with the middle one unset print as (A,,B).
        for (const meta_attr_coll* m : c->ppmattr_coll) {
            if (!premier) s += ",";
            s += m->pmattr ? nom_de(m->pmattr->nom) : "";
            premier = false;
        }
        return s + ")";
    }
    if (r && is_good_pm(ctx, r, MC_type)) return std::string("t._") + nom_de(static_cast<const meta_type*>(r)->nom);
    // Whatever matched no kind is printed as a raw value. A null operand skips every test above
    // and comes out as 00000000.
    std::snprintf(tampon, sizeof tampon, "%08lx", static_cast<unsigned long>(o));
    return tampon;
}

} // namespace

// Reads the operands as compiled, not those resolved by a run, so arguments and temporaries appear
// by number and no run needs to be open. The opening line carries the argument count.
void bd_prog_print(contexte_module* ctx, const bd_programme* p)
{
    if (!p) return;
    err_print(ctx, "PROG DEBUT =========== %d ================\n", int(p->nb_args));
    for (uint32_t i = 0; i < p->nb_ops; ++i) {
        const bd_operation& op = p->ops[i];
        std::string ligne = bd_operations[op.code].nom;
        for (uint32_t k = 0; k < bd_operations[op.code].nb; ++k) ligne += ", " + operande(ctx, p, op, k);
        err_print(ctx, "%s\n", ligne.c_str());
    }
    err_print(ctx, "PROG FIN   =============================\n");
}
