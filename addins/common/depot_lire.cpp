/*
** addins/common/depot_lire.cpp  --  the add-ins' reads of the repository, as plain values
**
** Attributes are looked up at every use rather than kept: a lookup is a
** search by halves, and nothing kept can then outlive a change of
** meta-model between two commands.
*/
#include "addins/common/depot_lire.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

/* Value types whose bytes hold a memory handle of text. */
bool est_texte_handle(const meta_type* t)
{
    // These four codes decide how depot_valeur_texte reads a value: its bytes are a handle to a
    // text block for them, and go through to_str for every other code. A code listed here by
    // mistake would have plain bytes taken for a handle.
    switch (t->define) {
    case 8: case 9: case 10: case 21: return true;
    default: return false;
    }
}

const meta_attr* attr_ou_rien(contexte_module* ctx, const char* comp, const char* nom)
{
    return bd_pmattr_from_nom_tf(ctx, comp, nom, bd_tool_filter(ctx));
}

}  // namespace

// Callers use the result untested, a->pmtype in depot_valeur for one, so a missing attribute has
// to stop here. Code that can do without the attribute calls bd_pmattr_from_nom_tf and tests for
// null instead.
const meta_attr* depot_attr(contexte_module* ctx, const char* comp, const char* nom)
{
    const meta_attr* a = attr_ou_rien(ctx, comp, nom);
    if (!a) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, comp, nom);
    return a;
}

bd_valeur depot_valeur(bd_base* b, const ii& o, const meta_attr* a)
{
    bd_valeur v{};
    // A null occurrence has nothing to read, so the answer is built here: null, but with the
    // attribute's type, as a read of an empty attribute would be tested.
    if (ii_est_nul(&o)) {
        v.flags = BD_VAL_NUL;
        v.type = a->pmtype;
        return v;
    }
    bdut_consulter(b, &o, a, &v);
    return v;
}

int depot_nul(bd_base* b, const ii& o, const meta_attr* a)
{
    bd_valeur v = depot_valeur(b, o, a);
    int nul = (v.flags & BD_VAL_NUL) || !v.type;
    // The read may have taken a handle even though only the null bit is wanted; mode 0 gives it
    // back.
    bd_mem_incr_decr(b->ctx, &v, 0);
    return nul;
}

std::string depot_valeur_texte(contexte_module* ctx, const bd_valeur& v)
{
    if (depot_valeur_nulle(v)) return {};
    std::string r;
    if (est_texte_handle(v.type)) {
        hmem h = 0;
        // The handle is copied out of the value's bytes, so no alignment is assumed.
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) {
            const char* p = static_cast<const char*>(mm_ptr(ctx, h));
            size_t n = mm_get_size(ctx, h);
            // The text ends at the first zero byte or at the end of the block, whichever comes
            // first: a block of 10 bytes holding "abc" and a zero gives 3 characters, and a block
            // without a zero is taken whole.
            r.assign(p, strnlen(p, n));
        }
    } else {
        char t[512] = "";
        to_str(ctx, t, v.type, bd_val(&v));
        r = t;
    }
    return r;
}

int64_t depot_valeur_entier(const bd_valeur& v, bool* nul)
{
    bool n = depot_valeur_nulle(v);
    if (nul) *nul = n;
    if (n) return 0;
    const void* p = bd_val(&v);
    // The type's length chooses how many bytes are read, and its define code whether they are
    // signed.
    switch (v.type->longueur) {
    case 1: return *static_cast<const uint8_t*>(p);
    case 2: {
        uint16_t x;
        std::memcpy(&x, p, 2);
        // The bytes FFFE hex give -2 for define 2 and 65534 for any other two-byte type.
        return (v.type->define == 2) ? int64_t(int16_t(x)) : int64_t(x);
    }
    default: {
        uint32_t x;
        std::memcpy(&x, p, 4);
        bool signe = v.type->define == 4 || v.type->define == 14 || v.type->define == 15;
        // With all 32 bits set, defines 4, 14 and 15 give -1 and the others 4294967295; the 64-bit
        // result holds both.
        return signe ? int64_t(int32_t(x)) : int64_t(x);
    }
    }
}

std::string depot_texte(bd_base* b, const ii& o, const meta_attr* a)
{
    bd_valeur v = depot_valeur(b, o, a);
    std::string r = depot_valeur_texte(b->ctx, v);
    // The text is already copied into r, so the handle can go; dropped before the copy, the block
    // might no longer be there to read.
    bd_mem_incr_decr(b->ctx, &v, 0);
    return r;
}

int64_t depot_entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    bd_valeur v = depot_valeur(b, o, a);
    int64_t r = depot_valeur_entier(v, nul);
    bd_mem_incr_decr(b->ctx, &v, 0);
    return r;
}

ii depot_joindre(bd_base* b, const ii& o, const meta_attr* a)
{
    ii r{};
    r.flags = II_NUL;
    if (ii_est_nul(&o)) return r;
    if (!bdut_join(b, &o, a, &r)) {
        // Clears whatever a failed join may have left in r, so that callers can rely on
        // ii_est_nul.
        r = ii{};
        r.flags = II_NUL;
    }
    return r;
}

std::vector<ii> depot_voisins(bd_base* b, const ii& o, const meta_attr* a)
{
    std::vector<ii> v;
    if (ii_est_nul(&o)) return v;
    ii_enum e;
    ii x{};
    // x is handed over once and refilled by each ii_enum_suivant, so it must live until
    // ii_enum_fin and is copied into the vector at every turn.
    ii_enum_debut(b, &e, 0, &o, a, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

std::vector<ii> depot_occurrences(bd_base* b, const ii& proprietaire, const char* comp)
{
    std::vector<ii> v;
    const meta_comp* c = bd_pmcomp_from_nom_tf(b->ctx, comp, bd_tool_filter(b->ctx));
    // Tested before the owner, so an unknown concept raises even when the owner is null.
    if (!c) raise_erreur_avec_msg(b->ctx, ERR_PRECONDITION, comp);
    if (ii_est_nul(&proprietaire)) return v;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, II_ENUM_COMP, &proprietaire, c, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

uint32_t depot_nb_voisins(bd_base* b, const ii& o, const meta_attr* a)
{
    if (ii_est_nul(&o)) return 0;
    uint32_t n = 0;
    bdut_nb_voisins(b, &o, a, &n);
    return n;
}

void depot_trier_texte(bd_base* b, std::vector<ii>& v, const meta_attr* a)
{
    std::vector<std::pair<std::string, ii>> t;
    // Each key is read once, before the sort, rather than at every comparison.
    for (const ii& o : v) t.emplace_back(depot_texte(b, o, a), o);
    // Only the keys are compared, byte by byte: "Z" comes before "a".
    std::stable_sort(t.begin(), t.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < v.size(); ++i) v[i] = t[i].second;
}

void depot_trier_entier(bd_base* b, std::vector<ii>& v, const meta_attr* a)
{
    std::vector<std::pair<int64_t, ii>> t;
    // depot_entier gives 0 for a null value, so nulls sort among the zeros, after negative
    // numbers.
    for (const ii& o : v) t.emplace_back(depot_entier(b, o, a), o);
    std::stable_sort(t.begin(), t.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < v.size(); ++i) v[i] = t[i].second;
}

ii depot_propriete_trouver(bd_base* b, const ii& o, const char* nom)
{
    ii r{};
    r.flags = II_NUL;
    if (ii_est_nul(&o)) return r;
    contexte_module* ctx = b->ctx;
    const meta_comp* c = ii_to_pmcomp(b, o.objet);
    if (!c) return r;
    const meta_attr* lien = bd_pmattr_from_nom_tf(ctx, c, "les_val_car_cplt", bd_tool_filter(ctx));
    // A concept without user-defined fields is an ordinary case and gives a null result, whereas
    // the two attributes looked up next must exist and raise.
    if (!lien) return r;
    const meta_attr* def = depot_attr(ctx, "val_car_cplt", "le_caracter_cplt");
    const meta_attr* nom_def = depot_attr(ctx, "caracter_cplt", "nom");
    for (const ii& v : depot_voisins(b, o, lien)) {
        ii d = depot_joindre(b, v, def);
        if (ii_est_nul(&d)) continue;
        if (str_compare(ctx, depot_texte(b, d, nom_def).c_str(), nom, STR_SANS_CASSE2, 0) == 0) return v;
    }
    return r;
}

int udf_valeur_lire(bd_base* b, const ii& o, const char* nom, std::string* valeur)
{
    if (valeur) valeur->clear();
    ii v = depot_propriete_trouver(b, o, nom);
    if (ii_est_nul(&v)) return 0;
    std::string t = depot_texte(b, v, depot_attr(b->ctx, "val_car_cplt", "valeur"));
    // An empty value ends the search: a second field of the same name is not tried.
    if (t.empty()) return 0;
    if (valeur) *valeur = t;
    return 1;
}

std::string depot_nom_texte(bd_base* b, const ii& o, int genre)
{
    static const char* const noms[] = {"nom", "nom_code", "alias"};
    // Checked before genre is used as an index into noms.
    if (genre < 0 || genre > 2) raise_erreur_avec_msg(b->ctx, 15363);
    std::string t;
    if (!ii_est_nul(&o)) {
        const meta_comp* c = ii_to_pmcomp(b, o.objet);
        const meta_attr* a = c ? bd_pmattr_from_nom_tf(b->ctx, c, noms[genre], bd_tool_filter(b->ctx)) : nullptr;
        if (a) t = depot_texte(b, o, a);
    }
    return t.empty() ? std::string("????") : t;
}
