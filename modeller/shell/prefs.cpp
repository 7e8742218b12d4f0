/*
** modeller/shell/prefs.cpp  --  the preference store: numbered values kept as text in memory
**
** A few hundred entries at most, read and written one at a time by number:
** a vector scanned in order, kept in insertion order (the registry is
** written in that order) until prefs_appliquer sorts it for the callbacks.
**
** Interface (prefs.h):  prefs_init, prefs_liberer, prefs_ecrire, prefs_lire,
**     prefs_supprimer, prefs_echanger, prefs_rappel_set, prefs_appliquer,
**     prefs_descripteur, prefs_nb
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/prefs_int.h"
#include "modeller/shell/shell.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"
#include "platform/base/vec.h"

#include <cstring>

// Values travel as text: prefs_ecrire turns a typed value into text with en_texte and stores it
// under its number, and prefs_lire turns it back with depuis_texte, so a number may be written as
// one type and read as another. Handles bypass the conversion and are kept as given. Single-entry
// operations share one store block and mostly reach their entry through prefs_trouver. Between
// prefs_init and prefs_liberer the store exists; outside that span lookups find nothing.
// prefs_appliquer finally hands the stored handles to the callbacks that prefs_rappel_set
// attached.
const prefs_descripteur_t prefs_descripteur = {22011, 22010};

namespace {

// Points into a block that stays locked from prefs_init to prefs_liberer, which is why the raw
// pointer may be kept between calls.
prefs_magasin* g_magasin = nullptr;

// Adds nothing of its own to the load: it passes the call to the hook that was in place before
// prefs_init, and answers null when there is no store or no earlier hook.
meta_modele* charger_transmettre(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                                 const meta_global* globaux)
{
    auto precedent = reinterpret_cast<meta_hook_charger>(g_magasin ? g_magasin->charger_precedent : nullptr);
    return precedent ? precedent(ctx, id, procs, globaux) : nullptr;
}

int comparer_numeros(const void* a, const void* b)
{
    // Compared rather than subtracted, because the numbers are unsigned: 1 - 2 would wrap to
    // 4294967295 instead of going negative.
    uint32_t x = static_cast<const prefs_entree*>(a)->numero, y = static_cast<const prefs_entree*>(b)->numero;
    return x < y ? -1 : x > y ? 1 : 0;
}

/* The value as text, by type; 0 or the store's answer. */
int32_t en_texte(contexte_module* ctx, uint32_t type, const void* valeur, char* texte)
{
    static const uint8_t zero[16] = {};
    // A null value reads as zero bytes, so a numeric type stores its zero; prefs_ecrire has
    // already refused null for the types above PREF_SINT.
    if (!valeur) valeur = zero;
    texte[0] = 0;
    switch (type) {
    case PREF_BOOL: bool_to_str(ctx, texte, valeur); break;
    case PREF_UINT: uint_to_str(ctx, texte, valeur); break;
    case PREF_INT: int_to_str(ctx, texte, valeur); break;
    case PREF_UDINT: udint_to_str(ctx, texte, valeur); break;
    case PREF_DINT:
    case PREF_LONG: dint_to_str(ctx, texte, valeur); break;
    case PREF_USINT: usint_to_str(ctx, texte, valeur); break;
    case PREF_SINT: sint_to_str(ctx, texte, valeur); break;
    case PREF_FONTE: fonte_to_str(ctx, texte, valeur); break;
    default: return PREFS_TYPE;
    }
    return PREFS_OK;
}

void depuis_texte(contexte_module* ctx, uint32_t type, const char* texte, void* sortie)
{
    switch (type) {
    case PREF_BOOL: str_to_bool(ctx, sortie, texte); break;
    case PREF_UINT: str_to_uint(ctx, sortie, texte); break;
    case PREF_INT: str_to_int(ctx, sortie, texte); break;
    case PREF_UDINT: str_to_udint(ctx, sortie, texte); break;
    case PREF_DINT:
    case PREF_LONG: str_to_dint(ctx, sortie, texte); break;
    case PREF_USINT: str_to_usint(ctx, sortie, texte); break;
    case PREF_SINT: str_to_sint(ctx, sortie, texte); break;
    case PREF_FONTE: str_to_fonte(ctx, sortie, texte); break;
    default: break;
    }
}

}  // namespace

prefs_magasin* prefs_magasin_courant()
{
    return g_magasin;
}

// Answers null without a store, even when creer is set.
prefs_entree* prefs_trouver(uint32_t numero, int creer)
{
    if (!g_magasin) return nullptr;
    contexte_module* ctx = qor_ctx();
    hmem vec = g_magasin->entrees;
    for (uint32_t i = 0; i < vec_get_nb(ctx, vec); ++i) {
        auto* e = static_cast<prefs_entree*>(vec_get_ptr(ctx, vec, i));
        if (e->numero == numero) return e;
    }
    if (!creer) return nullptr;
    // Zero-initialised, so a new entry starts with no value, no callback and no flags.
    prefs_entree nouvelle{};
    nouvelle.numero = numero;
    uint32_t i = vec_inserer(ctx, vec, -1, &nouvelle);
    return static_cast<prefs_entree*>(vec_get_ptr(ctx, vec, i));
}

const char* prefs_texte(const prefs_entree* e)
{
    return e && e->valeur ? static_cast<const char*>(mm_ptr(qor_ctx(), e->valeur)) : nullptr;
}

uint32_t prefs_nb()
{
    return g_magasin ? vec_get_nb(qor_ctx(), g_magasin->entrees) : 0;
}

void prefs_init()
{
    if (g_magasin) return;
    contexte_module* ctx = qor_ctx();
    hmem h = mm_alloc(ctx, tag4("pf\0\0"), sizeof(prefs_magasin), 1);
    g_magasin = static_cast<prefs_magasin*>(mm_lock(ctx, h));
    // The block remembers its own handle, since prefs_liberer needs it to unlock and release the
    // block.
    g_magasin->propre = h;
    vec_allouer(ctx, &g_magasin->entrees, 0, sizeof(prefs_entree), 819, 4);
    meta_trap_add(ctx, META_HOOK_CHARGER, reinterpret_cast<meta_procedure>(&charger_transmettre),
                  &g_magasin->charger_precedent);
}

void prefs_liberer()
{
    if (!g_magasin) return;
    contexte_module* ctx = qor_ctx();
    hmem vec = g_magasin->entrees;
    for (uint32_t i = 0; i < vec_get_nb(ctx, vec); ++i)
        mm_decr_refc(ctx, static_cast<prefs_entree*>(vec_get_ptr(ctx, vec, i))->valeur);
    vec_liberer(ctx, vec);
    hmem h = g_magasin->propre;
    // Cleared before the block is released, so that no later call reaches it through the pointer.
    g_magasin = nullptr;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

int32_t prefs_ecrire(uint32_t type, uint32_t numero, const void* valeur, int creer)
{
    // Both argument checks come before the lookup, so a refused call never leaves an empty entry
    // behind. A null value of type 11 answers PREFS_ARGUMENT, not PREFS_TYPE.
    if (!valeur && type > PREF_SINT) return PREFS_ARGUMENT;
    if (type > PREF_FONTE) return PREFS_TYPE;
    prefs_entree* e = prefs_trouver(numero, creer);
    if (!e) return PREFS_INCONNU;
    contexte_module* ctx = qor_ctx();
    if (type == PREF_HANDLE) {
        hmem h = valeur ? *static_cast<const hmem*>(valeur) : 0;
        // The entry takes over the caller's reference without adding one. Writing the handle
        // already held must not release it, or the entry would keep a dead handle.
        if (e->valeur && e->valeur != h) mm_decr_refc(ctx, e->valeur);
        e->valeur = h;
        return PREFS_OK;
    }
    // Holds converted values only; a text is copied straight from the caller and may be longer.
    char tampon[260];
    const char* texte = tampon;
    if (type == PREF_TEXTE) texte = valeur ? static_cast<const char*>(valeur) : "";
    else if (int32_t r = en_texte(ctx, type, valeur, tampon)) return r;
    size_t n = std::strlen(texte) + 1;
    if (e->valeur) mm_resize(ctx, e->valeur, n);
    else e->valeur = mm_alloc(ctx, tag4("pfv "), n, 0);
    std::memcpy(mm_ptr(ctx, e->valeur), texte, n);
    return PREFS_OK;
}

int32_t prefs_lire(uint32_t type, uint32_t numero, void* sortie, size_t taille)
{
    const prefs_entree* e = prefs_trouver(numero, 0);
    // The number is checked before the type here, the reverse of prefs_ecrire.
    if (!e) return PREFS_INCONNU;
    if (type > PREF_FONTE) return PREFS_TYPE;
    contexte_module* ctx = qor_ctx();
    const char* texte = prefs_texte(e);
    switch (type) {
    case PREF_HANDLE:
        *static_cast<hmem*>(sortie) = e->valeur;
        return PREFS_OK;
    case PREF_TEXTE:
        // Only texts look at taille; with 0 nothing is written and the answer is still PREFS_OK.
        if (taille) str_ncpy(ctx, static_cast<char*>(sortie), texte ? texte : "", taille);
        return PREFS_OK;
    case PREF_FONTE:
        // A font has no zero text to fall back on, unlike the numeric types below.
        if (!texte) return PREFS_ARGUMENT;
        depuis_texte(ctx, type, texte, sortie);
        return PREFS_OK;
    default:
        // An entry without a value reads as "0", so a PREF_UINT read gives 0.
        depuis_texte(ctx, type, texte ? texte : "0", sortie);
        return PREFS_OK;
    }
}

int32_t prefs_supprimer(uint32_t numero)
{
    if (!g_magasin) return PREFS_INCONNU;
    contexte_module* ctx = qor_ctx();
    hmem vec = g_magasin->entrees;
    for (uint32_t i = 0; i < vec_get_nb(ctx, vec); ++i) {
        auto* e = static_cast<prefs_entree*>(vec_get_ptr(ctx, vec, i));
        if (e->numero != numero) continue;
        mm_decr_refc(ctx, e->valeur);
        vec_enlever(ctx, vec, i);
        return PREFS_OK;
    }
    return PREFS_INCONNU;
}

int32_t prefs_echanger(uint32_t a, uint32_t b)
{
    // Equal numbers answer PREFS_OK even when no such entry exists.
    if (a == b) return PREFS_OK;
    prefs_entree* x = prefs_trouver(a, 0);
    prefs_entree* y = prefs_trouver(b, 0);
    if (!x || !y) return PREFS_INCONNU;
    // Only the handles change places; each number keeps its own callback and flags.
    std::swap(x->valeur, y->valeur);
    return PREFS_OK;
}

int32_t prefs_rappel_set(uint32_t numero, prefs_rappel rappel)
{
    // The entry must exist already; a null rappel detaches, as prefs_appliquer skips such entries.
    prefs_entree* e = prefs_trouver(numero, 0);
    if (!e) return PREFS_INCONNU;
    e->rappel = rappel;
    return PREFS_OK;
}

void prefs_appliquer(const ii* projet)
{
    if (!g_magasin) return;
    contexte_module* ctx = qor_ctx();
    bd_base* base = data_base_courante(ctx);
    hmem vec = g_magasin->entrees;
    erreur_cadre cadre(ctx);
    try {
        if (base) bd_log_debut_nommer(base, nullptr);
        // Sorts the store itself, so the entries stay in ascending order afterwards and later
        // additions go behind them.
        vec_trier(ctx, vec, &comparer_numeros);
        for (uint32_t i = 0; i < vec_get_nb(ctx, vec); ++i) {
            // A copy, so that a callback which adds or removes preferences cannot change the entry
            // while its message is being built and used.
            prefs_entree e = *static_cast<const prefs_entree*>(vec_get_ptr(ctx, vec, i));
            if (!e.rappel) continue;
            prefs_message m{3, e.numero, 0, projet, e.valeur};
            e.rappel(e.numero, &m);
        }
        if (base) bd_log_fin2(base, 0);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& x) {
        // The frame comes off before the error is raised again, as it does on the normal path;
        // only an error that process_db_error accepts ends here.
        on_error_pop(ctx, &cadre);
        if (!process_db_error(x.code, nullptr)) raise_erreur_avec_msg(ctx, x.code, x.a.c_str(), x.b.c_str(), x.ou);
        cadre.remettre();
    }
}
