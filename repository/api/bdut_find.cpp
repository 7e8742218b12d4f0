/*
** repository/api/bdut_find.cpp  --  an occurrence found by its key in a collection
**
** Unique names, the loaders' links by key and the query programs find
** occurrences by the key of a collection: a binary search in the
** collection's engine index under its owner.  A collection that keeps
** duplicates has no index and is searched member by member.
**
** Interface (bd.h):  bdut_find_in_index, bdut_find_in_index_indirect
** Interface (ii_enum_int.h):  bd_cles_coll, bdut_index_verifier
** Calls:  bdut_hier.cpp, ph_bd_lire.cpp, bd_valeur.cpp, repository/store (slots, index search)
*/
#include "repository/api/ii_enum_int.h"

#include <cstdarg>

namespace {

const meta_attr* attr_cle(bd_base* base, const meta_attr_coll* m)
{
    /* The index leaves out the key members that have no slot of their own. */
    const meta_attr* a = m->ordre_tri ? m->pmattr : nullptr;
    return a && bd_slot_de(base, a) ? a : nullptr;
}

/* A member whose key parts equal the values (a collection without index). */
bool meme_cle(bd_base* base, db_objet membre, const meta_coll* coll, const void* const* cles)
{
    db_contexte* ctx = base->bd;
    uint32_t n = 0;
    for (const meta_attr_coll* m : coll->ppmattr_coll) {
        const meta_attr* a = attr_cle(base, m);
        if (!a) continue;
        if (n == DB_CLE_NB_MAX) break;
        uint8_t octets[BD_LONGUEUR_MAX] = {};
        bool present = bd_lire(base, ctx, membre, a, octets);
        const void* v = cles[n++];
        if (!bd_valeurs_egales(base->ctx, a->pmtype, !present, octets, v == nullptr, v ? v : octets)) return false;
    }
    return true;
}

} // namespace

uint32_t bd_cles_coll(bd_base* base, const meta_coll* coll, const void* const* valeurs, bool liens,
                      const void** cles, db_objet* objets)
{
    uint32_t n = 0, k = 0;
    for (const meta_attr_coll* m : coll->ppmattr_coll) {
        if (!m->ordre_tri || !m->pmattr) continue;
        const void* v = valeurs[k++];
        const meta_attr* a = attr_cle(base, m);
        if (!a) continue;
        if (n == DB_CLE_NB_MAX) break;
        if (v && liens && (a->sequence & SEQ_LIEN)) {
            const ii* c = static_cast<const ii*>(v);
            ii niveau{};
            const meta_comp* dest = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
            if (ii_est_nul(c)) v = nullptr;
            else if (dest && bdut_get_ii_hier2(base, c, dest, &niveau)) objets[n] = niveau.objet, v = &objets[n];
            else objets[n] = c->objet, v = &objets[n];
        }
        cles[n++] = v;
    }
    return n;
}

namespace {

/* The owner's object whose slot holds the collection: the root for a
** concept without owner, else the owner at the collection's level. */
ii proprio_de(bd_base* base, db_contexte* ctx, const ii* proprietaire, const meta_coll* coll)
{
    ii proprio{};
    if (!coll->pmcomp->pmetoile) ii_poser(&proprio, ctx->racine);
    else if (!ii_est_nul(proprietaire) && coll->pmdir_tri && coll->pmdir_tri->pmcomp_dest)
        bdut_get_ii_hier2(base, proprietaire, coll->pmdir_tri->pmcomp_dest, &proprio);
    return proprio;
}

/* Along a link to one there is one member, whatever its key. */
bool un_seul(db_contexte* ctx, db_objet slot, const meta_coll* coll)
{
    const meta_dir* inverse = coll->pmdir_tri ? coll->pmdir_tri->pmdir_dest : nullptr;
    return (inverse && inverse->card_max == 1) || !db_lien_statut_teste(ctx, slot, DB_LS_N);
}

} // namespace

uint32_t bdut_index_verifier(bd_base* base, const ii* proprietaire, const meta_coll* coll, db_objet candidat,
                             const void* const* valeurs, uint32_t* nb)
{
    data_base_switch(base);
    db_contexte* ctx = bd_trans_ouvrir(base);
    *nb = 0;
    ii proprio = proprio_de(base, ctx, proprietaire, coll);
    db_objet slot = bd_slot_coll(base, coll);
    if (ii_est_nul(&proprio) || !slot) return 0;
    if (un_seul(ctx, slot, coll)) {
        db_objet seul = 0;
        if (!db_slot_get(ctx, slot, proprio.objet, &seul)) seul = 0;
        *nb = seul ? 1 : 0;
        return candidat && seul == candidat && bd_obj_vivant(ctx, candidat);
    }
    *nb = db_slot_get_nb(ctx, slot, proprio.objet);
    if (!candidat || !bd_obj_vivant(ctx, candidat)) return 0;
    const void* cles[DB_CLE_NB_MAX];
    db_objet objets[DB_CLE_NB_MAX];
    bd_cles_coll(base, coll, valeurs, true, cles, objets);
    return meme_cle(base, candidat, coll, cles);
}

uint32_t bdut_find_in_index_indirect(bd_base* base, const ii* proprietaire, const meta_coll* coll, ii* sortie,
                                     const void* const* valeurs)
{
    data_base_switch(base);
    db_contexte* ctx = bd_trans_ouvrir(base);
    if (sortie) ii_poser(sortie, 0);
    ii proprio = proprio_de(base, ctx, proprietaire, coll);
    db_objet slot = bd_slot_coll(base, coll);
    if (ii_est_nul(&proprio) || !slot) return 0;

    db_objet trouve = 0;
    if (un_seul(ctx, slot, coll)) {
        if (!db_slot_get(ctx, slot, proprio.objet, &trouve)) trouve = 0;
    } else {
        const void* cles[DB_CLE_NB_MAX];
        db_objet objets[DB_CLE_NB_MAX];
        bd_cles_coll(base, coll, valeurs, true, cles, objets);
        db_objet vec = 0;
        if (!db_slot_get(ctx, slot, proprio.objet, &vec) || !vec) return 0;
        if (db_rec<db_corps_slot_link_n>(ctx, slot)->hindex) {
            uint32_t i = db_slot_vfind(ctx, slot, proprio.objet, 0, cles);
            if (i != DB_FIN) db_vec_lire(ctx, vec, i, 1, &trouve);
        } else {
            db_objet element = 0;
            db_objet en = db_slot_venum_debut(ctx, slot, proprio.objet, &element);
            while (!trouve && db_enum_suivant(ctx, en))
                if (bd_obj_vivant(ctx, element) && meme_cle(base, element, coll, cles)) trouve = element;
            db_enum_fin(ctx, en);
        }
    }
    if (!trouve || !bd_obj_vivant(ctx, trouve)) return 0;
    if (sortie) ii_poser(sortie, trouve);
    return 1;
}

uint32_t bdut_find_in_index(bd_base* base, const ii* proprietaire, const meta_coll* coll, ii* sortie, ...)
{
    const void* valeurs[DB_CLE_NB_MAX * 2] = {};
    uint32_t nb = 0;
    for (const meta_attr_coll* m : coll->ppmattr_coll)
        if (m->ordre_tri && m->pmattr) ++nb;
    va_list ap;
    va_start(ap, sortie);
    for (uint32_t i = 0; i < nb && i < DB_CLE_NB_MAX * 2; ++i) valeurs[i] = va_arg(ap, const void*);
    va_end(ap);
    return bdut_find_in_index_indirect(base, proprietaire, coll, sortie, valeurs);
}
