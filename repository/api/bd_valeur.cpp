/*
** repository/api/bd_valeur.cpp  --  value records: ordering, likeness, copies, old values, handle references
**
** The query programs order and compare values row by row, the validation
** compares every changed value with its old one, and every write decides
** whether it changes anything; so these stay straight-line code over the
** type's fields, calling a type's own procedure only where it has one.
**
** Interface (bd.h):  bd_compare, bd_bd_like, bd_bd_dupl, bd_new_from_old, bd_mem_incr_decr,
**                     bd_log_liberer
** Interface (bd_occ_int.h):  bd_type_parties, bd_valeur_refs, bd_valeurs_egales_non_nulles
** Calls:  meta_module (procedures), platform/base (mm)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

template <class F>
F proc_de(const meta_proc* p)
{
    return p && p->proc && meta_proc_est_construite(p->proc) ? reinterpret_cast<F>(p->proc) : nullptr;
}

int signe(int64_t r) { return r < 0 ? -1 : r > 0 ? 1 : 0; }

uint32_t mot(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t decalage(const meta_attr* partie, const meta_attr* premiere)
{
    return uint32_t(partie->offset) - premiere->offset;
}

/* The bytes of a handle's block, empty for a null handle. */
struct bloc {
    const uint8_t* p;
    size_t n;
};
bloc bloc_de(contexte_module* ctx, hmem h)
{
    if (!h) return {nullptr, 0};
    return {static_cast<const uint8_t*>(mm_ptr(ctx, h)), mm_get_size(ctx, h)};
}

bool est_texte(const meta_type* t) { return t->define == DEF_CHAINE || t->define == DEF_IDENT || t->define == DEF_TEXTE; }

/* Ordering of two present values, rules 2 to 7. */
int comparer(contexte_module* ctx, const meta_type* t, const void* a, const void* b)
{
    if ((t->flags & TYPE_HANDLE) && mot(a) == mot(b)) return 0;
    if (auto f = proc_de<proc_cmp>(t->pmcmp_physique)) return signe(f(ctx, a, b));
    if (t->flags & TYPE_COMPOSE) {
        meta_vec<meta_attr> parties = bd_type_parties(t);
        for (const meta_attr* p : parties) {
            uint32_t d = decalage(p, parties[0]);
            int r = comparer(ctx, p->pmtype, static_cast<const uint8_t*>(a) + d, static_cast<const uint8_t*>(b) + d);
            if (r) return r;
        }
        return 0;
    }
    switch (t->define) {
    case DEF_UINT: case DEF_UDINT: case DEF_BOOL: case DEF_CONN_1: case DEF_DOMAINE: case DEF_CHOIX:
        return mot(a) < mot(b) ? -1 : mot(a) > mot(b);
    case DEF_INT: case DEF_DINT: case DEF_COORD_X: case DEF_COORD_Y:
        return signe(int64_t(int32_t(mot(a))) - int32_t(mot(b)));
    case DEF_DREAL: {
        double x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x < y ? -1 : x == y ? 0 : 1;
    }
    default:
        break;
    }
    if (t->flags & TYPE_HANDLE) {
        bloc x = bloc_de(ctx, mot(a)), y = bloc_de(ctx, mot(b));
        size_t n = x.n < y.n ? x.n : y.n;
        int r = n ? std::memcmp(x.p, y.p, n) : 0;
        if (r) return signe(r);
        return x.n < y.n ? -1 : x.n > y.n;
    }
    return signe(std::memcmp(a, b, t->longueur));
}

/* Equality by the rules of writes, for two present values. */
bool egales(contexte_module* ctx, const meta_type* t, const void* a, const void* b)
{
    if (t->flags & TYPE_COMPOSE) {
        meta_vec<meta_attr> parties = bd_type_parties(t);
        for (const meta_attr* p : parties) {
            uint32_t d = decalage(p, parties[0]);
            if (!egales(ctx, p->pmtype, static_cast<const uint8_t*>(a) + d, static_cast<const uint8_t*>(b) + d))
                return false;
        }
        return true;
    }
    if (t->flags & TYPE_HANDLE) {
        hmem x = mot(a), y = mot(b);
        if (x == y) return true;
        bloc u = bloc_de(ctx, x), v = bloc_de(ctx, y);
        if (est_texte(t)) {
            const char* s = u.p ? reinterpret_cast<const char*>(u.p) : "";
            const char* r = v.p ? reinterpret_cast<const char*>(v.p) : "";
            return std::strcmp(s, r) == 0;
        }
        return u.n == v.n && (u.n == 0 || std::memcmp(u.p, v.p, u.n) == 0);
    }
    if (t->longueur == 2) {
        uint16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        return x == y;
    }
    if (t->longueur == 4) return mot(a) == mot(b);
    return std::memcmp(a, b, t->longueur) == 0;
}

} // namespace

meta_vec<meta_attr> bd_type_parties(const meta_type* type)
{
    /* The type lists its parts, or the one attribute whose composition they are. */
    meta_vec<meta_attr> p = type->ppmattr;
    if (p.nb() == 1 && p[0]->ppmcompose.nb()) return p[0]->ppmcompose;
    return p;
}

void bd_valeur_refs(contexte_module* ctx, const meta_type* type, void* octets, int sens)
{
    if (!bd_valeur_a_refs(type)) return;
    if (type->flags & TYPE_HANDLE) {
        hmem h = mot(octets);
        if (!h) return;
        if (sens > 0) mm_incr_refc(ctx, h);
        else mm_decr_refc(ctx, h);
        return;
    }
    if (!(type->flags & TYPE_COMPOSE)) return;
    meta_vec<meta_attr> parties = bd_type_parties(type);
    for (const meta_attr* p : parties)
        if (p->pmtype && (p->pmtype->flags & TYPE_HANDLE))
            bd_valeur_refs(ctx, p->pmtype, static_cast<uint8_t*>(octets) + decalage(p, parties[0]), sens);
}

bool bd_valeurs_egales_non_nulles(contexte_module* ctx, const meta_type* type, const void* a, const void* b)
{
    return egales(ctx, type, a, b);
}

int bd_compare(contexte_module* ctx, const bd_valeur* a, const bd_valeur* b)
{
    bool na = a->flags & BD_VAL_NUL, nb = b->flags & BD_VAL_NUL;
    if (na || nb) return na == nb ? 0 : na ? -1 : 1;
    return comparer(ctx, a->type, bd_val(a), bd_val(b));
}

uint32_t bd_bd_like(contexte_module* ctx, const bd_valeur* a, const bd_valeur* b)
{
    bool na = a->flags & BD_VAL_NUL, nb = b->flags & BD_VAL_NUL;
    if (na || nb) return na && nb ? 1 : 0;
    if (auto f = proc_de<proc_like>(a->type->pmcmp_like)) return f(ctx, bd_val(a), bd_val(b)) ? 1 : 0;
    return bd_compare(ctx, a, b) == 0 ? 1 : 0;
}

void bd_bd_dupl(contexte_module*, bd_valeur* destination, const bd_valeur* source)
{
    destination->flags = source->flags;
    destination->type = source->type;
    uint32_t n = source->type ? 2u * source->type->longueur : 0u;
    std::memmove(destination->octets, source->octets, n);
}

void bd_new_from_old(contexte_module*, bd_valeur* destination, const bd_valeur* source)
{
    uint32_t sf = source->flags;
    const meta_type* t = source->type;
    destination->type = t;
    uint32_t f = destination->flags & ~(BD_VAL_NUL | BD_VAL_CHANGE);
    if (sf & BD_VAL_ANCIEN_NUL) f |= BD_VAL_NUL;
    destination->flags = f;
    if (!(sf & BD_VAL_ANCIEN_NUL) && t) std::memmove(bd_val(destination), bd_val_ancien(source), t->longueur);
}

void bd_mem_incr_decr(contexte_module* ctx, bd_valeur* v, uint32_t mode)
{
    if (v->flags & BD_VAL_NUL) return;
    /* The base library never hands back another handle for a reference, so
    ** making a value's own handle is adding one reference. */
    bd_valeur_refs(ctx, v->type, bd_val(v), mode == 0 ? -1 : +1);
}

void bd_log_liberer(contexte_module* ctx, bd_valeur* v)
{
    if (!(v->flags & BD_VAL_NUL)) bd_valeur_refs(ctx, v->type, bd_val(v), -1);
    if (!(v->flags & BD_VAL_ANCIEN_NUL)) bd_valeur_refs(ctx, v->type, bd_val_ancien(v), -1);
}
