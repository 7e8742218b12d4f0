/*
** repository/store/db_atomes.cpp  --  atom types: printing, comparing, owning and moving values
**
** Comparisons run inside every index search and sort (log n per lookup in
** collections of thousands), so they read the two values in place; strings
** compare without copying.  Values are 4 bytes or the type's length: string
** objects (HSTRING) are heap handles, text blocks (PSTR) and memory (PMEMP)
** base-library handles.
**
** Interface (db.h):  db_module_atomes, db_hstring_creer, db_hstring_texte
** Calls:             platform/base (mm_*)
*/
#include "repository/store/store_int.h"

#include "platform/base/mm.h"

#include <cstdio>
#include <strings.h>

namespace {

// Supplies the handlers through which atom types print, compare, release and transfer their
// values. The module function at the end creates a type's table from its tag, then installs the
// handlers of the matching kind over what the creation put there. Handlers take their arguments as
// an array of words, mostly pointers to values read in place. The two string kinds have parallel
// handlers that differ in where the characters live: a heap object or a memory block. Column
// transfers do not move data themselves but hand an address and a length to the caller's callback.
enum : uint16_t { K_ATOM, K_BOOL, K_HOB, K_HSTR, K_PMEM, K_PSTR, K_PVOI, K_UDI, K_USI, K_NB };

// Each row ties a kind to the tag that selects it; the kind found comes back to the module
// function and drives its switch.
const db_genre_def genres[K_NB] = {
    {K_ATOM, tag4("ATOM"), 4}, {K_BOOL, tag4("BOOL"), 0}, {K_HOB, tag4("HOB "), 0},
    {K_HSTR, tag4("HSTR"), 0}, {K_PMEM, tag4("PMEM"), 0}, {K_PSTR, tag4("PSTR"), 0},
    {K_PVOI, tag4("PVOI"), 0}, {K_UDI, tag4("UDI "), 0},  {K_USI, tag4("USI "), 0},
};

// The print arguments in the order db_obj_to_str packs them: buffer, its size, and the value's
// address, null when the object itself is to be printed.
struct texte_arg {
    char* buf;
    uint32_t len;
    const void* v;
};
texte_arg arg_texte(db_args* a)
{
    return {reinterpret_cast<char*>((*a)[0]), uint32_t((*a)[1]), reinterpret_cast<const void*>((*a)[2])};
}

uint32_t mot(const void* v) { return db_lire32(v, 0); }

/* The value printed: the one given, or, with none, the object itself. */
uint32_t valeur_ou_objet(const texte_arg& t, db_objet obj) { return t.v ? mot(t.v) : obj; }

// Installed as handler 19 of the owning types, so taking a value neither copies it nor counts a
// reference.
db_arg rien(db_contexte*, db_objet, db_args*) { return 0; }

/* ---- dbATOM ---- */

uint32_t longueur_type(db_contexte* ctx, db_objet type) { return db_classe_corps(ctx, type)->length; }

// Lengths 2 and 4 compare as unsigned numbers, so 0xFFFF comes after 1. Other lengths compare byte
// by byte, the first difference deciding, and a type of length 0 finds its values equal.
db_arg atome_compare(db_contexte* ctx, db_objet type, db_args* a)
{
    const void* x = reinterpret_cast<const void*>((*a)[0]);
    const void* y = reinterpret_cast<const void*>((*a)[1]);
    uint32_t n = longueur_type(ctx, type);
    if (n == 2) {
        uint16_t p = db_lire16(x, 0), q = db_lire16(y, 0);
        // Widening through intptr_t keeps the sign, so -1 survives the trip through the unsigned
        // result and is read back as -1 by db_type_compare.
        return db_arg(intptr_t(p < q ? -1 : p > q));
    }
    if (n == 4) {
        uint32_t p = db_lire32(x, 0), q = db_lire32(y, 0);
        return db_arg(intptr_t(p < q ? -1 : p > q));
    }
    int r = n ? std::memcmp(x, y, n) : 0;
    return db_arg(intptr_t(r < 0 ? -1 : r > 0));
}

db_arg atome_vers_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[1]);
    // The value is its own column data: the same address is passed twice, with the type's length.
    fn(ctx, type, v, v, longueur_type(ctx, type), reinterpret_cast<void*>((*a)[2]));
    return 0;
}

db_arg atome_de_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[2]);
    // Here the length comes from the caller, not from the type, and it shifts the callback and its
    // argument one place along.
    fn(ctx, type, v, v, uint32_t((*a)[1]), reinterpret_cast<void*>((*a)[3]));
    return 0;
}

/* ---- printing ---- */

db_arg bool_to_str(db_contexte*, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    // Without a value, a non-null object prints as TRUE. With one, 16 bits are read and anything
    // but 0 is TRUE.
    uint16_t v = t.v ? db_lire16(t.v, 0) : uint16_t(obj != 0);
    if (t.len) std::snprintf(t.buf, t.len, "%s", v ? "TRUE" : "FALSE");
    return 0;
}

db_arg usint_to_str(db_contexte*, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    // Without a value only the low 16 bits of the handle are printed: 0x12345 gives 9029.
    unsigned short v = t.v ? db_lire16(t.v, 0) : (unsigned short)obj;
    if (t.len) std::snprintf(t.buf, t.len, "%hu", v);
    return 0;
}

/* An unsigned 32-bit value prints unsigned: the 32-bit "%ld" of old showed
** values above 2^31 as negative numbers. */
db_arg udint_to_str(db_contexte*, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    if (t.len) std::snprintf(t.buf, t.len, "%lu", (unsigned long)valeur_ou_objet(t, obj));
    return 0;
}

db_arg pvoid_to_str(db_contexte*, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    // Padded to at least eight hexadecimal digits: 255 prints as 0x000000ff.
    if (t.len) std::snprintf(t.buf, t.len, "0x%08lx", (unsigned long)valeur_ou_objet(t, obj));
    return 0;
}

db_arg hob_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    db_objet h = valeur_ou_objet(t, obj);
    if (!t.len) return 0;
    if (!h) {
        std::snprintf(t.buf, t.len, "NULL");
        return 0;
    }
    // Tested before anything is read from the object: the general dispatch raises on a dead
    // handle, while printing one yields a text.
    if (!db_est_objet(ctx, h)) {
        std::snprintf(t.buf, t.len, "INVALID %08lx", (unsigned long)h);
        return 0;
    }
    db_objet classe = db_obj_classe(ctx, h);
    // An atom type prints its own name. It must be settled here, because db_obj_to_str without a
    // value hands an atom type straight back to this handler.
    if (classe && db_class_is_a(ctx, classe, ctx->classes[DBC_C_ATOM])) {
        std::snprintf(t.buf, t.len, "%s", db_classe_nom(ctx, h));
        return 0;
    }
    db_pfns* p = db_obj_pfns(ctx, h);
    if (db_pf_delta(p)) {
        db_objet val = db_brut<db_corps_dob>(ctx, h)->hlob;
        // A loaded versioned object with a live light value prints as the name of that value's
        // class. One not yet loaded is not loaded here; it falls through to its own print handler.
        if (val && !(db_brut<db_corps_dob>(ctx, h)->nb_lock & DB_LOCK_NON_CHARGE) && db_est_objet(ctx, val) &&
            (db_obj_pfns(ctx, val)->flags & DB_PF_LEGER)) {
            std::snprintf(t.buf, t.len, "%s", db_classe_nom(ctx, db_obj_pfns(ctx, val)->classe));
            return 0;
        }
    }
    db_obj_to_str(ctx, h, t.buf, t.len, nullptr);
    return 0;
}

/* ---- strings ---- */

const char* pstr_texte(db_contexte* ctx, uint32_t h)
{
    // A null handle reads as the empty text, so null and empty strings compare equal.
    return h ? static_cast<const char*>(mm_ptr(ctx->ctx, h)) : "";
}

db_arg pstr_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    if (t.len) std::snprintf(t.buf, t.len, "%s", pstr_texte(ctx, valeur_ou_objet(t, obj)));
    return 0;
}

// The C comparisons promise only a sign; this reduces it to -1, 0 or 1.
int signe(int r) { return r < 0 ? -1 : r > 0; }

db_arg pstr_compare(db_contexte* ctx, db_objet, db_args* a)
{
    const char* x = pstr_texte(ctx, mot(reinterpret_cast<const void*>((*a)[0])));
    const char* y = pstr_texte(ctx, mot(reinterpret_cast<const void*>((*a)[1])));
    return db_arg(intptr_t(signe(std::strcmp(x, y))));
}

// Ordering ignores case where the plain comparison does not: "Abc" and "aBC" are equal here and
// different there.
db_arg pstr_compare_ordre(db_contexte* ctx, db_objet, db_args* a)
{
    const char* x = pstr_texte(ctx, mot(reinterpret_cast<const void*>((*a)[0])));
    const char* y = pstr_texte(ctx, mot(reinterpret_cast<const void*>((*a)[1])));
    return db_arg(intptr_t(signe(strcasecmp(x, y))));
}

db_arg pstr_vers_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[1]);
    const char* s = pstr_texte(ctx, mot(v));
    // The length leaves out the final zero: "abc" is sent as 3 bytes, and a null handle as 0.
    fn(ctx, type, v, const_cast<char*>(s), uint32_t(std::strlen(s)), reinterpret_cast<void*>((*a)[2]));
    return 0;
}

db_arg pstr_de_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    uint32_t n = uint32_t((*a)[1]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[2]);
    hmem h = mm_alloc(ctx->ctx, tag4("PSTR"), size_t(n) + 1, 0);
    // The new handle is stored before the callback runs and replaces what the value held, without
    // releasing it.
    db_ecrire32(v, 0, h);
    char* p = static_cast<char*>(mm_ptr(ctx->ctx, h));
    // The zero is written first, beyond the n bytes offered to the callback, so a length of 0
    // still gives a valid empty text.
    p[n] = 0;
    fn(ctx, type, v, p, n, reinterpret_cast<void*>((*a)[3]));
    return 0;
}

db_arg hstring_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    texte_arg t = arg_texte(a);
    if (t.len) std::snprintf(t.buf, t.len, "%s", db_hstring_texte(ctx, valeur_ou_objet(t, obj)));
    return 0;
}

db_arg hstring_compare(db_contexte* ctx, db_objet, db_args* a)
{
    const char* x = db_hstring_texte(ctx, mot(reinterpret_cast<const void*>((*a)[0])));
    const char* y = db_hstring_texte(ctx, mot(reinterpret_cast<const void*>((*a)[1])));
    return db_arg(intptr_t(signe(std::strcmp(x, y))));
}

db_arg hstring_compare_ordre(db_contexte* ctx, db_objet, db_args* a)
{
    const char* x = db_hstring_texte(ctx, mot(reinterpret_cast<const void*>((*a)[0])));
    const char* y = db_hstring_texte(ctx, mot(reinterpret_cast<const void*>((*a)[1])));
    return db_arg(intptr_t(signe(strcasecmp(x, y))));
}

db_arg hstring_liberer(db_contexte* ctx, db_objet, db_args* a)
{
    db_objet s = mot(reinterpret_cast<const void*>((*a)[0]));
    // A null string has nothing to release; any other goes through the release handler of the
    // object itself.
    if (s) db_obj_release(ctx, s);
    return 0;
}

db_arg hstring_vers_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[1]);
    const char* s = db_hstring_texte(ctx, mot(v));
    fn(ctx, type, v, const_cast<char*>(s), uint32_t(std::strlen(s)), reinterpret_cast<void*>((*a)[2]));
    return 0;
}

db_arg hstring_de_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    uint32_t n = uint32_t((*a)[1]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[2]);
    // One byte more than the column length, for the final zero; the callback is told only n.
    db_objet s = db_new_taille(ctx, ctx->classes[DBC_HSTRING], n + 1);
    db_ecrire32(v, 0, s);
    char* p = static_cast<char*>(db_corps(ctx, s));
    p[n] = 0;
    fn(ctx, type, v, p, n, reinterpret_cast<void*>((*a)[3]));
    return 0;
}

/* Handler 5 of a string object: its characters before the zero. */
db_arg hstring_nb(db_contexte* ctx, db_objet obj, db_args*)
{
    const char* p = static_cast<const char*>(db_corps(ctx, obj));
    // The block size bounds the search, so a text that fills its block without a zero counts as
    // the whole block.
    uint32_t n = mo_taille(ctx->tas, obj);
    return p ? db_arg(strnlen(p, n)) : 0;
}

/* ---- memory ---- */

db_arg pmemp_liberer(db_contexte* ctx, db_objet, db_args* a)
{
    hmem h = mot(reinterpret_cast<const void*>((*a)[0]));
    // Null and stale handles are ignored, so neither reaches the table lookup or the reference
    // count.
    if (!h || !mm_est_valide(h)) return 0;
    // The memory may hold a handler table, which has its own way of being freed; any other block
    // just loses one reference.
    if (db_pfns* t = db_pfns_de_hmem(ctx->ctx, h)) db_pfns_liberer(ctx->ctx, t);
    else mm_decr_refc(ctx->ctx, h);
    return 0;
}

} // namespace

db_pfns* db_module_atomes(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    // No table was made for this tag, so there is nothing to fill and the null goes back to the
    // caller.
    if (!t) return nullptr;
    switch (kind) {
    case K_ATOM:
        // For plain values, equality and ordering are the same comparison; the string kinds below
        // give each its own.
        t->pfn[DB_PFN_COMPARE] = atome_compare;
        t->pfn[DB_PFN_COMPARE_ORDRE] = atome_compare;
        t->pfn[21] = atome_vers_col;
        t->pfn[22] = atome_de_col;
        break;
    case K_BOOL:
        t->pfn[DB_PFN_TO_STR] = bool_to_str;
        break;
    case K_USI:
        t->pfn[DB_PFN_TO_STR] = usint_to_str;
        break;
    case K_UDI:
        t->pfn[DB_PFN_TO_STR] = udint_to_str;
        break;
    case K_PVOI:
        t->pfn[DB_PFN_TO_STR] = pvoid_to_str;
        break;
    case K_HOB:
        t->pfn[DB_PFN_TO_STR] = hob_to_str;
        break;
    case K_PMEM:
        // Handlers 19 and 20 are the pair called by db_type_val_prendre and db_type_val_liberer:
        // taking does nothing, releasing gives the memory up.
        t->pfn[19] = rien;
        t->pfn[20] = pmemp_liberer;
        break;
    case K_PSTR:
        t->pfn[DB_PFN_TO_STR] = pstr_to_str;
        t->pfn[DB_PFN_COMPARE] = pstr_compare;
        t->pfn[DB_PFN_COMPARE_ORDRE] = pstr_compare_ordre;
        t->pfn[21] = pstr_vers_col;
        t->pfn[22] = pstr_de_col;
        break;
    case K_HSTR:
        // This handler works on a string object directly, whereas the others installed here
        // receive a value's address or, when printing, may fall back on the object.
        t->pfn[DB_PFN_NB] = hstring_nb;
        t->pfn[DB_PFN_TO_STR] = hstring_to_str;
        t->pfn[DB_PFN_COMPARE] = hstring_compare;
        t->pfn[DB_PFN_COMPARE_ORDRE] = hstring_compare_ordre;
        t->pfn[19] = rien;
        t->pfn[20] = hstring_liberer;
        t->pfn[21] = hstring_vers_col;
        t->pfn[22] = hstring_de_col;
        break;
    default:
        break;
    }
    return t;
}

db_objet db_hstring_creer(db_contexte* ctx, const char* texte)
{
    // A null text is treated as an empty one and still gives an object, one byte long.
    size_t n = std::strlen(texte ? texte : "");
    db_objet s = db_new_taille(ctx, ctx->classes[DBC_HSTRING], uint32_t(n + 1));
    std::memcpy(db_corps(ctx, s), texte ? texte : "", n + 1);
    return s;
}

// Null and dead handles read as the empty text instead of raising. Otherwise the pointer leads
// into the object's own block, so the caller must not free it or use it after the object is
// released.
const char* db_hstring_texte(db_contexte* ctx, db_objet s)
{
    if (!s || !mo_est_vivant(ctx->tas, s)) return "";
    const char* p = static_cast<const char*>(db_corps(ctx, s));
    return p ? p : "";
}
