/*
** platform/base/vec_enum.cpp  --  enumerations over vectors
**
** An enumeration is a cursor in a table of its own, named by a 32-bit
** handle (slot and generation), so that a caller can keep it in a record
** and a stale one is caught.  A slot whose 4,095 generations are used up is
** retired rather than wrapped, so a stale handle stays stale for the next
** four billion enumerations; retired slots come back only when the million
** slots are all taken.  Open cursors are also listed apart, so that moving
** them costs what is open, not what the table ever held.  Cursors hold an index, not an address: rows
** appended while the walk runs are reached, and a vector emptied meanwhile
** simply ends the walk.  Insertions and removals move the cursors of their
** vector (few are open at a time: a scan of the table, only when the
** vector has any).
**
** Interface (vec.h):  vec_enum_debut, vec_enum_suivant, vec_enum_fin,
**                     vec_get_ptr_debut, vec_get_ptr_suivant, vec_get_ptr_fin
*/
#include "platform/base/mm.h"
#include "platform/base/vec_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BITS_SLOT = 20;
constexpr uint32_t MASQUE_SLOT = (1u << BITS_SLOT) - 1;
constexpr uint32_t GENERATION_MAX = (1u << (32 - BITS_SLOT)) - 1;

struct curseur {
    hmem vec = 0;           /* 0 for the null vector or once the vector was freed */
    uint32_t position = 0;  /* index of the next row to give */
    uint32_t generation = 1;
    bool ouvert = false;
    uint32_t suivant_libre = 0;
    uint32_t rang = 0;      /* place in table_curseurs::ouverts while open */
};

struct table_curseurs {
    std::vector<curseur> c{1}; /* slot 0 is never handed out */
    uint32_t libre = 0;
    uint32_t retires = 0;
    std::vector<uint32_t> ouverts;
};

table_curseurs& tc()
{
    static table_curseurs t;
    return t;
}

curseur& trouver(contexte_module* ctx, vec_enum e)
{
    table_curseurs& t = tc();
    uint32_t slot = e & MASQUE_SLOT;
    if (slot == 0 || slot >= t.c.size() || !t.c[slot].ouvert || t.c[slot].generation != (e >> BITS_SLOT)) {
        char txt[48];
        std::snprintf(txt, sizeof txt, "vector enumeration 0x%08x", e);
        raise_erreur_avec_msg(ctx, ERR_HANDLE, txt);
    }
    return t.c[slot];
}

/* The next row of the walk, or null at its end; advances. */
uint8_t* avancer(contexte_module* ctx, vec_enum e)
{
    curseur& c = trouver(ctx, e);
    if (!c.vec) return nullptr;
    vec_tete* t = vec_tete_de(ctx, c.vec);
    if (c.position >= t->nb) return nullptr;
    return vec_ligne(t, c.position++);
}

} // namespace

vec_enum vec_enum_debut(contexte_module* ctx, hmem vec)
{
    vec_tete* t = vec ? vec_tete_de(ctx, vec) : nullptr;
    table_curseurs& tab = tc();
    uint32_t slot = tab.libre;
    if (slot) {
        tab.libre = tab.c[slot].suivant_libre;
    } else if (tab.c.size() <= MASQUE_SLOT) {
        slot = uint32_t(tab.c.size());
        tab.c.emplace_back();
    } else if (tab.retires) {
        slot = tab.retires;
        tab.retires = tab.c[slot].suivant_libre;
        tab.c[slot].generation = 1;
    } else {
        raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    }
    curseur& c = tab.c[slot];
    c.vec = vec;
    c.position = 0;
    c.ouvert = true;
    c.rang = uint32_t(tab.ouverts.size());
    tab.ouverts.push_back(slot);
    if (t) ++t->nb_enums;
    return (uint32_t(c.generation) << BITS_SLOT) | slot;
}

int vec_enum_suivant(contexte_module* ctx, vec_enum e, void* ligne)
{
    curseur& c = trouver(ctx, e);
    uint8_t* p = avancer(ctx, e);
    if (!p) return 0;
    if (ligne) std::memcpy(ligne, p, vec_tete_de(ctx, c.vec)->taille);
    return 1;
}

void vec_enum_fin(contexte_module* ctx, vec_enum e)
{
    if (!e) return;
    curseur& c = trouver(ctx, e);
    if (c.vec && mm_est_valide(c.vec)) --vec_tete_de(ctx, c.vec)->nb_enums;
    table_curseurs& tab = tc();
    uint32_t slot = e & MASQUE_SLOT;
    c.vec = 0;
    c.ouvert = false;
    uint32_t dernier = tab.ouverts.back();
    tab.ouverts[c.rang] = dernier;
    tab.c[dernier].rang = c.rang;
    tab.ouverts.pop_back();
    if (c.generation == GENERATION_MAX) {
        c.suivant_libre = tab.retires;
        tab.retires = slot;
    } else {
        ++c.generation;
        c.suivant_libre = tab.libre;
        tab.libre = slot;
    }
}

void* vec_get_ptr_debut(contexte_module* ctx, hmem vec, vec_enum* e)
{
    vec_enum x = vec_enum_debut(ctx, vec);
    if (e) *e = x;
    return avancer(ctx, x);
}

void* vec_get_ptr_suivant(contexte_module* ctx, vec_enum e)
{
    return avancer(ctx, e);
}

void vec_get_ptr_fin(contexte_module* ctx, vec_enum e)
{
    vec_enum_fin(ctx, e);
}

void vec_enums_decaler(hmem vec, uint32_t position, int64_t ecart)
{
    table_curseurs& tab = tc();
    for (uint32_t slot : tab.ouverts) {
        curseur& c = tab.c[slot];
        if (c.vec != vec) continue;
        if (ecart > 0) {
            if (position < c.position) c.position += uint32_t(ecart);
        } else if (c.position > position) {
            uint64_t recul = std::min<uint64_t>(uint64_t(-ecart), c.position - position);
            c.position -= uint32_t(recul);
        }
    }
}

void vec_enums_detacher(hmem vec)
{
    table_curseurs& tab = tc();
    for (uint32_t slot : tab.ouverts)
        if (tab.c[slot].vec == vec) tab.c[slot].vec = 0;
}
