/*
** repository/api/rev_ligne.cpp  --  the row of a reverse run: one text per field of a record
**
** A catalogue delivers tens of thousands of rows of a few short fields, so
** a row is one block reused from row to row: values are appended after the
** slots and the block is emptied, not freed.  Long values and values built
** by appending live in blocks of their own, kept while the record stays the
** same, since the next row of that record usually needs them again.
**
** Interface (rev.h):  rev_ligne_vider, rev_ligne_poser, rev_ligne_valeur,
**                     rev_ligne_liberer
** Calls:              mm_*
*/
#include "repository/api/rev_ligne_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

constexpr uint32_t PAS = REV_LIGNE_PAS;
constexpr uint32_t TAG = tag4("REV ");

using slot = rev_ligne_slot;

uint32_t arrondi(size_t n)
{
    return uint32_t((n + PAS - 1) / PAS * PAS);
}

/* Every field of every row is read through here: the check's raise stays
** out of line.  `bloc`: the row block's address, when the caller has it. */
inline slot lire_slot(contexte_module* ctx, const rev_ligne* l, const char* bloc, int32_t champ)
{
    return rev_ligne_slot_lire(ctx, l, bloc, champ);
}

inline char* adresse(contexte_module* ctx, const rev_ligne* l)
{
    return rev_ligne_adresse(ctx, l);
}

inline slot lire_slot(contexte_module* ctx, const rev_ligne* l, int32_t champ)
{
    return lire_slot(ctx, l, adresse(ctx, l), champ);
}

/* `bloc`: the row block's address, when the caller has it. */
void ecrire_slot(char* bloc, int32_t champ, const slot& s)
{
    std::memcpy(bloc + size_t(champ) * sizeof(slot), &s, sizeof s);
}

void ecrire_slot(contexte_module* ctx, rev_ligne* l, int32_t champ, const slot& s)
{
    ecrire_slot(adresse(ctx, l), champ, s);
}

void assurer(contexte_module* ctx, rev_ligne* l, size_t taille)
{
    if (taille <= l->capacite) return;
    uint32_t c = arrondi(taille);
    if (!l->tampon) l->tampon = mm_alloc(ctx, TAG, c, 1);
    else mm_resize(ctx, l->tampon, c);
    l->adresse = static_cast<char*>(mm_ptr(ctx, l->tampon));
    l->capacite = c;
}

void liberer_separes(contexte_module* ctx, rev_ligne* l)
{
    for (int32_t i = 0; i < l->nb_champs; i++) {
        slot s = lire_slot(ctx, l, i);
        if (s.separe) mm_decr_refc(ctx, s.separe);
    }
}

/* Makes the slot's separate block hold at least `taille` bytes, keeping its value. */
void separer(contexte_module* ctx, rev_ligne* l, slot* s, size_t taille)
{
    if (s->separe) {
        if (taille > s->position) {
            s->position = arrondi(taille);
            mm_resize(ctx, s->separe, s->position);
        }
        return;
    }
    uint32_t c = arrondi(taille);
    hmem h = mm_alloc(ctx, TAG, c, 1);
    if (s->longueur)
        std::memcpy(mm_ptr(ctx, h), adresse(ctx, l) + s->position, s->longueur);
    s->separe = h;
    s->position = c;
}

} // namespace

void rev_ligne_vider(contexte_module* ctx, rev_ligne* l, int32_t enreg, int32_t nb_champs)
{
    if (nb_champs < 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rev_ligne: fields");
    bool meme = l->tampon && enreg == l->enreg && nb_champs == l->nb_champs;
    if (!meme) {
        if (l->tampon) liberer_separes(ctx, l);
        assurer(ctx, l, size_t(nb_champs) * sizeof(slot) + 1);
        std::memset(adresse(ctx, l), 0, size_t(nb_champs) * sizeof(slot));
    } else {
        /* Once a row: the slots are walked in place. */
        char* slots = adresse(ctx, l);
        for (int32_t i = 0; i < nb_champs; i++) {
            slot s;
            std::memcpy(&s, slots + size_t(i) * sizeof s, sizeof s);
            s.longueur = 0;
            if (!s.separe) s.position = 0;
            std::memcpy(slots + size_t(i) * sizeof s, &s, sizeof s);
        }
    }
    l->enreg = enreg;
    l->nb_champs = nb_champs;
    l->utilise = uint32_t(size_t(nb_champs) * sizeof(slot));
}

void rev_ligne_poser(contexte_module* ctx, rev_ligne* l, int32_t champ, const char* texte, size_t n, bool ajouter)
{
    char* bloc = adresse(ctx, l);
    slot s = lire_slot(ctx, l, bloc, champ);
    size_t avant = ajouter ? s.longueur : 0;
    if (n > REV_VALEUR_MAX - avant) n = REV_VALEUR_MAX - avant;
    size_t total = avant + n;
    if (ajouter || total >= PAS || s.separe) {
        separer(ctx, l, &s, total + 1);
        char* p = static_cast<char*>(mm_ptr(ctx, s.separe));
        std::memcpy(p + avant, texte, n);
        p[total] = 0;
        s.longueur = uint32_t(total);
        ecrire_slot(ctx, l, champ, s);
        return;
    }
    /* Most values: appended to the row block, whose address changes only when it grows. */
    if (size_t(l->utilise) + n + 1 > l->capacite) {
        assurer(ctx, l, size_t(l->utilise) + n + 1);
        bloc = l->adresse;
    }
    rev_ligne_au_bout(l, bloc, champ, s, texte, n, total);
}

const char* rev_ligne_valeur(contexte_module* ctx, const rev_ligne* l, int32_t champ, size_t* n)
{
    return rev_ligne_lire(ctx, l, champ, n);
}

void rev_ligne_champ_invalide(contexte_module* ctx)
{
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rev_ligne: field");
}

void rev_ligne_liberer(contexte_module* ctx, rev_ligne* l)
{
    if (l->tampon) {
        liberer_separes(ctx, l);
        mm_decr_refc(ctx, l->tampon);
    }
    *l = rev_ligne{};
}
