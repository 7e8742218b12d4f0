/*
** repository/sql/multiuser/xvq_objets.cpp  --  the handlers of the module's object and collection proxies
**
** Module X loads objects and collections on demand; on a shared repository
** every object a session touches belongs to a chunk the session must be
** registered as using, or the commits of others on that chunk would never
** reach it.  These handlers wrap X's: they load through it, then make sure
** of the chunk.  They run on every first touch of a stored object, so the
** common case (a chunk already used) is a look-up in the session's lists.
**
** Interface (xvq.h):  db_xvq_vob_creer, db_xvq_vob_acceder, db_xvq_vob_liberer, db_xvq_vob_chunk,
**                     db_xvq_vec_charger,
**                     db_xvq_chunk_assurer_objet
** Calls:  xvq_chunks.cpp, repository/store (inherited handlers, FID index)
*/
#include "repository/sql/multiuser/xvq.h"

#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"
#include "repository/store/vq.h"

db_objet db_xvq_chunk_assurer_objet(rdbms_contexte* r, db_objet chunk, db_objet)
{
    xvq_contexte* s = xvq_de(r);
    if (!s || !s->etat || !s->etat->base || !s->etat->base->uid) return 0;
    return db_objet(db_xvq_chunk_assurer(s, xvq_chunk_cle(s, chunk)));
}

db_arg db_xvq_vob_creer(db_contexte* ctx, db_objet obj, db_args* a)
{
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_xvq_vob_creer, a->v, a->n);
}

db_arg db_xvq_vob_acceder(db_contexte* ctx, db_objet obj, db_args* a)
{
    db_arg r = db_pfn_appeler_herite(ctx, obj, DB_PFN_CHARGER, db_xvq_vob_acceder, a->v, a->n);
    xvq_contexte* s = xvq_de(ctx);
    /* Objects brought in by a row load have their chunk made sure of by the load itself. */
    if (s && s->etat && s->etat->base && !(s->etat->base->flags & XSF_CHARGEMENT) && !db_vob_non_charge(ctx, obj))
        db_xvq_chunk_assurer_objet(s, db_obj_get_chunk(ctx, obj), obj);
    return r;
}

db_arg db_xvq_vob_liberer(db_contexte* ctx, db_objet obj, db_args* a)
{
    /* A deleted object's key must not lead to the freed block. */
    if (db_obj_statut(ctx, obj) == DB_DOB_DETRUIT) {
        db_objet classe = db_brut<db_corps_dob>(ctx, obj)->hlob;
        uint32_t k = db_brut<db_corps_fvob>(ctx, obj)->fid;
        if (classe && k && db_fid_trouver(ctx, classe, k, nullptr) == obj) db_fid_enlever(ctx, classe, k);
    }
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_xvq_vob_liberer, a->v, a->n);
}

db_arg db_xvq_vob_chunk(db_contexte* ctx, db_objet obj, db_args* a)
{
    if (db_objet chunk = db_brut<db_corps_fvob>(ctx, obj)->hchunk) return db_arg(chunk);
    /* A repository's occurrence belongs to the project its owners lead to, as in memory:
    ** locks, uses and commits are by that chunk. */
    if (meta_lien_de(ctx)) return db_arg(vq_chunk_calculer(ctx, obj));
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_CHUNK, db_xvq_vob_chunk, a->v, a->n);
}

db_arg db_xvq_vec_charger(db_contexte* ctx, db_objet obj, db_args* a)
{
    xvq_contexte* s = xvq_de(ctx);
    try {
        erreur_cadre cadre(ctx->ctx);
        return db_pfn_appeler_herite(ctx, obj, DB_PFN_CHARGER, db_xvq_vec_charger, a->v, a->n);
    } catch (const erreur_qor&) {
        /* A session that failed a load no longer trusts what it holds. */
        if (s && s->etat && s->etat->base) s->etat->base->uid = 0;
        throw;
    }
}
