/*
** repository/api/rev_ligne_int.h  --  the row's layout, private to the reverse engine
**
** The row block begins with one slot per field; rev_ligne.cpp fills it.
** Every field of every row is read several times while its record is
** applied (the key, the value, the callbacks): the engine's own reads are
** inline, the library's go through rev_ligne_valeur.  Most values a reader
** puts there are short ones that go at the end of the row block: those are
** put inline too.
**
** Interface:  rev_ligne_slot, rev_ligne_lire, rev_ligne_mettre, rev_ligne_au_bout
*/
#pragma once

#include "repository/api/rev.h"

#include "platform/base/mm.h"

#include <cstring>

/* Values of at least this many bytes, and values built by appending, have
** a block of their own; the row block grows by this much. */
constexpr uint32_t REV_LIGNE_PAS = 1024;

/* One field of the row. */
struct rev_ligne_slot {
    hmem separe;          /* a block of its own, or 0 */
    uint32_t position;    /* in the row block, or the separate block's capacity */
    uint32_t longueur;
};

/* Raises: the field is not one of the row's. */
[[noreturn, gnu::cold, gnu::noinline]] void rev_ligne_champ_invalide(contexte_module* ctx);

/* The row block's address: the one kept since the block last moved, or
** (a row never emptied) the handle's, which raises. */
inline char* rev_ligne_adresse(contexte_module* ctx, const rev_ligne* l)
{
    return l->adresse ? l->adresse : static_cast<char*>(mm_ptr(ctx, l->tampon));
}

/* The slot of `champ`; `bloc`: the row block's address. */
inline rev_ligne_slot rev_ligne_slot_lire(contexte_module* ctx, const rev_ligne* l, const char* bloc, int32_t champ)
{
    if (uint32_t(champ) >= uint32_t(l->nb_champs)) rev_ligne_champ_invalide(ctx);
    rev_ligne_slot s;
    std::memcpy(&s, bloc + size_t(champ) * sizeof(rev_ligne_slot), sizeof s);
    return s;
}

/* rev_ligne_valeur. */
inline const char* rev_ligne_lire(contexte_module* ctx, const rev_ligne* l, int32_t champ, size_t* n = nullptr)
{
    const char* bloc = rev_ligne_adresse(ctx, l);
    const rev_ligne_slot s = rev_ligne_slot_lire(ctx, l, bloc, champ);
    if (n) *n = s.longueur;
    if (!s.longueur) return "";
    if (s.separe) return static_cast<const char*>(mm_ptr(ctx, s.separe));
    return bloc + s.position;
}

/* Puts `n` bytes of `texte` (`total`: the field's whole length) at the end
** of the row block `bloc`, which has room for them and their terminator,
** and points the field's slot `s` at them. */
inline void rev_ligne_au_bout(rev_ligne* l, char* bloc, int32_t champ, rev_ligne_slot s, const char* texte, size_t n,
                              size_t total)
{
    std::memcpy(bloc + l->utilise, texte, n);
    bloc[l->utilise + n] = 0;
    s.position = l->utilise;
    s.longueur = uint32_t(total);
    l->utilise += uint32_t(n + 1);
    std::memcpy(bloc + size_t(champ) * sizeof(rev_ligne_slot), &s, sizeof s);
}

/* rev_ligne_poser: a short value that replaces one without a block of its
** own goes at the end of the row block here when it fits, any other
** through rev_ligne_poser. */
inline void rev_ligne_mettre(contexte_module* ctx, rev_ligne* l, int32_t champ, const char* texte, size_t n, bool ajouter)
{
    char* bloc = l->adresse;
    if (!ajouter && bloc && n < REV_LIGNE_PAS && size_t(l->utilise) + n + 1 <= l->capacite) {
        const rev_ligne_slot s = rev_ligne_slot_lire(ctx, l, bloc, champ);
        if (!s.separe) {
            rev_ligne_au_bout(l, bloc, champ, s, texte, n, n);
            return;
        }
    }
    rev_ligne_poser(ctx, l, champ, texte, n, ajouter);
}
