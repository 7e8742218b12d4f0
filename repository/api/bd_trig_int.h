/*
** repository/api/bd_trig_int.h  --  the blocks of triggers and chains, as the firing walk reads them
**
** An import fires three quarters of a million trigger calls, each reading
** its chain's entries and its entry's procedure: those reads are inline
** here for the walk (bd_trig_lancer.cpp), not calls into bd_trig.cpp, which
** keeps everything that builds or changes the blocks.
**
** Interface:  bd_trig_int::tete_trigger, bd_trig_int::tete_chaine, bd_trig_int::arrondi,
**             bd_trig_int::g_generation, bd_trig_int::cellule_comp, bd_trig_int::cellule_attr,
**             bd_trig_int::chaine, bd_trig_int::entrees, bd_trig_int::appel_de
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/data_base.h"

#include "platform/base/mm.h"

#include <cstring>

namespace bd_trig_int {

/* The head of a trigger's block; its lists, data and copied value follow. */
struct tete_trigger {
    uint32_t masque;
    bd_trig_proc proc;
    uint32_t nb_comps, nb_attrs, nb_valeurs, taille_donnees;
    uint32_t copie;         /* 1 when a copied value ends the block */
};

/* A chain: a count, then {mask, trigger} entries in registration order. */
struct tete_chaine {
    uint32_t nb;
    uint32_t reserve;
};

inline size_t arrondi(size_t n) { return (n + 7) & ~size_t(7); }

/* Moves whenever an entry joins or leaves a chain and whenever a trigger's
** block is rewritten: what a walk learnt of the chains stays true until it does. */
extern uint32_t g_generation;

/* Where the update (phase 1) or notification (0) chain of a concept or
** attribute is kept, null when it has no trigger block. */
inline hmem* cellule_comp(const meta_comp* c, uint32_t phase)
{
    auto* ext = static_cast<bd_ext_comp*>(c->trig_read);
    return ext ? &ext->listes[phase] : nullptr;
}
inline hmem* cellule_attr(const meta_attr* a, uint32_t phase)
{
    auto* ext = static_cast<bd_ext_attr*>(a->trig_read);
    return ext ? &ext->listes[phase] : nullptr;
}

/* The chain itself, 0 when empty. */
inline hmem chaine(const void* record, bool attribut, uint32_t phase)
{
    hmem* c = attribut ? cellule_attr(static_cast<const meta_attr*>(record), phase)
                       : cellule_comp(static_cast<const meta_comp*>(record), phase);
    return c ? *c : 0;
}

/* A chain's entries where they lie, and their count (0 for chain 0): good
** until g_generation moves, the only time a chain's block is resized or its
** entries shift. */
inline const bd_trig_entree* entrees(contexte_module* ctx, hmem chaine, uint32_t* nb)
{
    *nb = 0;
    if (!chaine) return nullptr;
    auto* t = static_cast<tete_chaine*>(mm_ptr(ctx, chaine));
    *nb = t->nb;
    return reinterpret_cast<const bd_trig_entree*>(t + 1);
}

/* The procedure, the length of the value list and the data block (null
** when none), read at once for a call. */
inline bd_trig_proc appel_de(contexte_module* ctx, hmem trigger, uint32_t* nb_valeurs, void** donnees)
{
    auto* p = static_cast<char*>(mm_ptr(ctx, trigger));
    tete_trigger t;
    std::memcpy(&t, p, sizeof t);
    *nb_valeurs = t.nb_valeurs;
    *donnees = t.taille_donnees ? p + arrondi(sizeof(tete_trigger) + sizeof(void*) * (t.nb_comps + t.nb_attrs + t.nb_valeurs))
                                : nullptr;
    return t.proc;
}

}  // namespace bd_trig_int
