/*
** repository/store/db_pbvec.cpp  --  the paged vectors' handler module
**
** PBVEC, its sorted twin PBSVEC and their light kinds LBVEC and LBSVEC
** answer the vector handlers for the collections that outgrow a plain
** vector: a few per transaction and per class, one per large link
** collection.  This file holds the module's table and the handlers that
** touch only the record (init, count, text) or the whole tree (release,
** duplicate); reading and splicing, searching and walking have files of
** their own.
**
** Interface (store_int.h, db_pbvec_int.h):  db_module_pagines,
**     db_pbvec_init, db_pbvec_release, db_pbvec_dupliquer, db_pbvec_nb,
**     db_pbvec_taille_elem, db_pbvec_to_str
** Raises:  RAM 240 for creation parameters beyond the limits of db_pbvec.h.
*/
#include "repository/store/db_pbvec_int.h"

#include <cstdio>

namespace {

enum : uint16_t { K_LBSV, K_LBV, K_PBV, K_PBSV, K_NB };

const db_genre_def genres[K_NB] = {
    {K_LBSV, tag4("LBSV"), 0}, {K_LBV, tag4("LBV "), 0}, {K_PBV, tag4("PBV "), 0}, {K_PBSV, tag4("PBSV"), 0},
};

/* Growth masks are 2^j - 1, as for plain vectors. */
uint32_t masque_normal(uint32_t m)
{
    uint32_t n = 0;
    while (n < m) n = (n << 1) | 1;
    return n;
}

/* The light kinds: the caller's handle becomes the versioned object that
** holds the vector (as every light value is held), recording the owner and
** the slot the vector serves. */
void compagnon_creer(db_contexte* ctx, db_objet vec, db_objet proprietaire, db_objet slot)
{
    db_objet classe_vob = db_classe_corps(ctx, db_obj_pfns(ctx, vec)->classe)->hc_vob;
    db_pfns* tv = classe_vob ? db_classe_pfns(ctx, classe_vob) : nullptr;
    if (!tv || !db_pf_delta(tv)) return;
    db_objet valeur = mo_alloc(ctx->tas, 0, 0);
    mo_echanger(ctx->tas, vec, valeur);
    /* The next versioned creation takes over the handle left empty. */
    ctx->reutiliser = vec;
    try {
        db_new(ctx, classe_vob, db_objet(0), valeur);
    } catch (...) {
        if (ctx->reutiliser == vec) {
            ctx->reutiliser = 0;
            mo_echanger(ctx->tas, vec, valeur);
            mo_free(ctx->tas, valeur);
        }
        throw;
    }
    auto* d = db_brut<db_corps_vvec>(ctx, vec);
    d->hparent = proprietaire;
    d->hslot = slot;
    if (!d->hvob) {
        /* A delta class whose init does not ring the version: a new
        ** object is its own ring, created in the current transaction. */
        d->hvob = vec;
        d->hnext_in_vob = vec;
        d->hlob = valeur;
        d->status = DB_DOB_CREE; ++db_generation;
        db_version_chainer(ctx, vec, ctx->trans_courante);
    }
}

DB_HANDLER(lbvec_init)
{
    db_pbvec_init(ctx, obj, a);
    db_objet proprietaire = db_objet(a->suivant());
    db_objet slot = db_objet(a->suivant());
    compagnon_creer(ctx, obj, proprietaire, slot);
    return obj;
}

DB_HANDLER(lbvec_to_str)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    if (!len) return 0;
    db_pfn_appeler_herite(ctx, obj, DB_PFN_TO_STR, lbvec_to_str, a->v, a->n);
    size_t n = std::strlen(buf);
    std::snprintf(buf + n, len - n, " (%lu)", (unsigned long)db_brut<db_corps_pbvec>(ctx, obj)->nb);
    return 0;
}

} // namespace

DB_HANDLER(db_pbvec_init)
{
    uint32_t w = uint32_t(a->suivant()) & 0xFFFF;
    uint32_t p = uint32_t(a->suivant()) & 0xFFFF;
    uint32_t k = uint32_t(a->suivant()) & 0xFFFF;
    if (w > DB_VEC_TAILLE_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "element size above 1023 bytes");
    if (p > 0x1FF) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "a page's growth mask above 511");
    if (k > PBV_K_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "pages of more than 4096 elements");
    p = masque_normal(p);
    auto* c = db_brut<db_corps_pbvec>(ctx, obj);
    c->flags = db_vec_entete(0, p, w);
    c->nb = 0;
    c->flags2 = pbv_flags2(0, k, p, w);
    return obj;
}

DB_HANDLER(db_pbvec_release)
{
    pbv_liberer_arbre(ctx, obj);
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_pbvec_release, a->v, a->n);
}

DB_HANDLER(db_pbvec_dupliquer)
{
    (void)a;
    return pbv_dupliquer(ctx, obj);
}

DB_HANDLER(db_pbvec_nb)
{
    (void)a;
    return db_brut<db_corps_pbvec>(ctx, obj)->nb;
}

DB_HANDLER(db_pbvec_taille_elem)
{
    (void)a;
    return pbv_taille(db_brut<db_corps_pbvec>(ctx, obj)->flags2);
}

DB_HANDLER(db_pbvec_to_str)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    auto* c = db_brut<db_corps_pbvec>(ctx, obj);
    if (len)
        std::snprintf(buf, len, "<%s>(N=%lu W=%lu P=%lu L=%lu)", db_classe_nom(ctx, db_obj_pfns(ctx, obj)->classe),
                      (unsigned long)c->nb, (unsigned long)pbv_taille(c->flags2), (unsigned long)pbv_masque(c->flags2),
                      (unsigned long)pbv_niveaux(c->flags2));
    return 0;
}

db_pfns* db_module_pagines(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    if (!t) return nullptr;
    db_pfn* p = t->pfn;
    switch (kind) {
    case K_LBSV:
    case K_LBV:
        p[DB_PFN_INIT] = lbvec_init;
        p[DB_PFN_TO_STR] = lbvec_to_str;
        break;
    case K_PBV:
        p[DB_PFN_INIT] = db_pbvec_init;
        p[DB_PFN_RELEASE] = db_pbvec_release;
        p[DB_PFN_DUPLIQUER] = db_pbvec_dupliquer;
        p[DB_PFN_NB] = db_pbvec_nb;
        p[DB_PFN_TAILLE_ELEM] = db_pbvec_taille_elem;
        p[DB_PFN_LIRE] = db_pbvec_lire;
        p[DB_PFN_SPLICE] = db_pbvec_splice;
        p[DB_PFN_ENUM] = db_pbvec_enum;
        p[DB_PFN_SORT] = db_pbvec_sort;
        p[DB_PFN_FIND] = db_pbvec_find;
        p[DB_PFN_TO_STR] = db_pbvec_to_str;
        break;
    case K_PBSV:
        p[DB_PFN_FIND] = db_pbsvec_find;
        break;
    default:
        break;
    }
    return t;
}
