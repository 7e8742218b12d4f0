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
** A collection is read from the tables unless memory already holds what it
** would read: the owner's enclosing container (a table's schema) keeps the
** same members in one collection of its own (the schema's columns), loaded
** once for the whole container, so that opening a model's tables one after
** the other reads their columns from memory.  Reading a collection also makes
** sure of the chunk whose changes it must hear of: the owner's chunk for a
** link that crosses chunks, the project or top model for their own lists.
** An object made in this session has nothing stored to read: its collections
** that may hold members of other chunks are made empty with it.
**
** Interface (xvq.h):  db_xvq_vob_creer, db_xvq_vob_acceder, db_xvq_vob_liberer, db_xvq_vob_chunk,
**                     db_xvq_vec_charger, db_xvq_vec_depuis_cache,
**                     db_xvq_chunk_assurer_objet
** Calls:  xvq_chunks.cpp, xvq_session.cpp (the control transaction), module X's collection load
**         (repository/sql/storage), repository/store (inherited handlers, FID index, the binding,
**         the collections of a new object)
*/
#include "repository/sql/multiuser/xvq.h"

#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_image.h"
#include "repository/store/vq.h"

#include <algorithm>

db_objet db_xvq_chunk_assurer_objet(rdbms_contexte* r, db_objet chunk, db_objet obj)
{
    xvq_contexte* s = xvq_de(r);
    if (!s || !s->etat || !s->etat->base || !s->etat->base->uid) return 0;
    return db_objet(db_xvq_chunk_assurer(s, chunk ? xvq_chunk_cle(s, chunk) : 0, obj));
}

db_arg db_xvq_vob_creer(db_contexte* ctx, db_objet obj, db_args* a)
{
    db_arg r = db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_xvq_vob_creer, a->v, a->n);
    /* A new object's collections hold what this session gives them: made empty now, they are
    ** never read from the tables.  What a load or a refresh makes (their transactions in load
    ** mode) is stored already, and a proxy (no value yet) is not one to fill. */
    if (db_trans_get_flag_40(ctx)) return r;
    db_objet classe = db_obj_classe(ctx, obj);
    if (!classe || !(db_classe_corps(ctx, classe)->status & XVQ_CLASSE_VECTEURS_VIDES)) return r;
    for (db_objet slot : db_xvq_slots_marques(ctx, classe, DB_LS_MARQUE_80 | DB_LS_N)) {
        /* The members' class decides the collection's kind, as a first member would make it. */
        db_objet bout = db_rec<db_corps_slot_link_n>(ctx, slot)->hlink;
        db_objet dest = bout ? db_rec<db_corps_link>(ctx, bout)->hlink_dest : 0;
        db_objet membres = dest ? db_rec<db_corps_link>(ctx, dest)->hclass : db_rec<db_corps_slot>(ctx, slot)->hclass;
        if (membres && db_classe_corps(ctx, membres)->hc_vec) db_slot_vec_get_ou_creer(ctx, obj, membres, slot, 0);
    }
    return r;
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

namespace {

/* A chunk made used by the session, unless the session is lost already: it has no row to
** register with, and the load itself says so. */
void assurer(xvq_contexte* s, db_objet chunk)
{
    if (s->etat->base->uid && chunk) db_xvq_chunk_assurer(s, xvq_chunk_cle(s, chunk), 0);
}

db_objet slot_de(const meta_lien* l, const meta_attr* a)
{
    return a && a->tool_filter && a->idb_slot < l->nb_slots ? l->slots[a->idb_slot] : 0;
}

/* The concept of a class the binding made, or null. */
const meta_comp* concept_de(xvq_contexte* s, const meta_lien* l, db_objet classe)
{
    if (!classe || !l->slot_pmcomp || db_obj_classe(s, classe) != l->c_vq) return nullptr;
    uint32_t id = 0;
    if (!db_slot_get(s, l->slot_pmcomp, classe, &id) || !id) return nullptr;
    return static_cast<const meta_comp*>(db_ptr(id));
}

/* A link slot's value, read without loading anything: 0 for an object not loaded. */
db_objet lien_lu(xvq_contexte* s, db_objet slot, db_objet obj)
{
    db_objet v = 0;
    if (!slot || !obj || !db_est_objet(s, obj) || db_vob_non_charge(s, obj)) return 0;
    return db_slot_get(s, slot, obj, &v) ? v : 0;
}

/* Where memory may already hold a collection: the same members in the collection that the
** owner's enclosing container keeps of them (their concept's collection along its owner link).
** `retour` is the members' link back to the owner when the meta-model describes the owner's
** collection as one of theirs along it, a single-valued link, and 0 otherwise. */
struct source_cache {
    db_objet conteneur, slot, retour;
};

bool source_trouver(xvq_contexte* s, const db_x_chargement_vec& c, source_cache* src)
{
    const meta_lien* l = meta_lien_de(s);
    if (!l || !c.slot_inverse) return false;
    const meta_comp* membre = concept_de(s, l, c.classe_membre);
    const meta_attr* etoile = membre ? membre->pmetoile : nullptr;
    db_objet slot_etoile = slot_de(l, etoile);
    /* A collection along the members' own owner link is the container's: nothing encloses it here. */
    if (!slot_etoile || !etoile->pmdir || c.slot_inverse == slot_etoile) return false;
    const meta_coll* tenue = nullptr;
    const meta_coll* propre = nullptr;
    for (const meta_coll* k : membre->ppmcoll) {
        const meta_attr* a = k->pmdir_tri ? k->pmdir_tri->pmattr : nullptr;
        if (!a || k->idb_slot >= l->nb_slots || !l->slots[k->idb_slot]) continue;
        if (k->pmdir_tri == etoile->pmdir && !tenue) tenue = k;
        if (slot_de(l, a) == c.slot_inverse && !propre) propre = k;
    }
    if (!tenue) return false;
    db_objet slot_tenue = l->slots[tenue->idb_slot];
    if (!db_lien_statut_teste(s, slot_tenue, DB_LS_N)) return false;
    /* The container: the owner's through its owner link; a model's sub-models are its project's. */
    db_objet classe = db_obj_classe(s, c.proprietaire);
    db_objet lien_conteneur = 0;
    if (classe && classe == l->cl_repres_velq) lien_conteneur = l->sl_le_projet_repres;
    else if (const meta_comp* proprio = concept_de(s, l, classe)) lien_conteneur = slot_de(l, proprio->pmetoile);
    db_objet conteneur = lien_conteneur ? lien_lu(s, lien_conteneur, c.proprietaire) : 0;
    if (!conteneur || db_vob_non_charge(s, conteneur)) return false;
    db_objet classe_conteneur = db_obj_classe(s, conteneur);
    if (!classe_conteneur || !db_class_is_a(s, classe_conteneur, db_rec<db_corps_slot>(s, slot_tenue)->hclass))
        return false;
    src->conteneur = conteneur;
    src->slot = slot_tenue;
    src->retour = propre && db_lien_statut_teste(s, c.slot_inverse, DB_LS_UN) ? c.slot_inverse : 0;
    return true;
}

/* A project, or a model other than through its sub-models, whose collection is read: the
** chunk it is, or the top model it lies under, made used.  False for any other owner. */
bool chunk_proprietaire(xvq_contexte* s, const db_x_chargement_vec& c)
{
    const meta_lien* l = meta_lien_de(s);
    db_objet classe = l ? db_obj_classe(s, c.proprietaire) : 0;
    if (!classe) return false;
    if (classe == l->cl_projet) {
        assurer(s, c.proprietaire);
        return true;
    }
    if (classe != l->cl_repres_velq || (l->sl_le_repres_velq_su && c.slot_inverse == l->sl_le_repres_velq_su))
        return false;
    db_objet haut = c.proprietaire;
    /* A chain longer than this loops. */
    for (uint32_t n = 0; n < 64 && l->sl_le_repres_velq_su; ++n) {
        db_objet parent = 0;
        if (!db_slot_get(s, l->sl_le_repres_velq_su, haut, &parent) || !parent) break;
        haut = parent;
    }
    assurer(s, haut);
    return true;
}

/* The container's collection of the members as memory holds it: through the collection's own slot
** or any other slot of the container on the same link (they hold the same members, each loaded
** on its own).  *aucune when the container has none of them: it never had a member. */
db_objet tenue_chargee(xvq_contexte* s, const source_cache& src, bool* aucune)
{
    std::vector<db_objet> slots{src.slot};
    db_objet bout = db_rec<db_corps_slot_link_n>(s, src.slot)->hlink;
    db_objet autres = bout ? db_rec<db_corps_link_n>(s, bout)->hvec_slot : 0;
    if (uint32_t n = autres ? db_vec_get_nb(s, autres) : 0) {
        std::vector<db_objet> v(n);
        db_vec_lire(s, autres, 0, n, v.data());
        for (db_objet x : v)
            if (x != src.slot) slots.push_back(x);
    }
    *aucune = true;
    for (db_objet slot : slots) {
        db_objet tenue = 0;
        if (!db_slot_get(s, slot, src.conteneur, &tenue) || !tenue) continue;
        *aucune = false;
        if (!db_vob_non_charge(s, tenue)) return tenue;
    }
    return 0;
}

} // namespace

int db_xvq_vec_depuis_cache(xvq_contexte* s, db_x_chargement_vec* c, int genre)
{
    source_cache src{};
    if (!source_trouver(s, *c, &src)) return 0;
    bool aucune = false;
    db_objet tenue = tenue_chargee(s, src, &aucune);
    if (aucune) return 1;
    if (!tenue) return 0;
    uint32_t nb = db_vec_get_nb(s, tenue);
    if (genre == 1) return nb == 0;
    if (!src.retour) return 0;
    std::vector<db_objet> tous(nb);
    if (nb) db_vec_lire(s, tenue, 0, nb, tous.data());
    for (db_objet m : tous) {
        if (!db_est_objet(s, m)) continue;
        db_objet v = 0;
        if (!db_slot_get(s, src.retour, m, &v) || !v) continue;
        /* The owner is loaded: a member leading to an object that is not leads elsewhere. */
        if (v != c->proprietaire && (db_vob_non_charge(s, v) || db_obj_identite(s, v) != c->proprietaire)) continue;
        uint16_t st = db_obj_statut(s, m);
        if (st && st != DB_DOB_DETRUIT) c->resultat.push_back(db_obj_identite(s, m));
    }
    /* In the order a read from the tables gives them. */
    std::stable_sort(c->resultat.begin(), c->resultat.end(),
                     [&](db_objet a, db_objet b) { return db_x_cle_objet(s, a) < db_x_cle_objet(s, b); });
    if (db_x_trace_chargement(s)) {
        const auto* sl = db_rec<db_corps_slot>(s, c->slot);
        err_print(s->ctx, "Loaded %ld out of %ld records for %s.%s from the cache\n", long(c->resultat.size()),
                  long(nb), db_classe_nom(s, sl->hclass), db_hstring_texte(s, sl->hname));
    }
    return 1;
}

db_arg db_xvq_vec_charger(db_contexte* ctx, db_objet obj, db_args* a)
{
    /* A load brings rows into the database itself, not into the transaction that asked. */
    xvq_contexte* s = xvq_de(rdbms_niveau_base(ctx));
    if (!s || !s->etat || !s->etat->base)
        return db_pfn_appeler_herite(ctx, obj, DB_PFN_CHARGER, db_xvq_vec_charger, a->v, a->n);
    if (!db_vob_non_charge(ctx, obj)) return 0;
    xvq_session* b = s->etat->base;
    bool ctrl = false;
    try {
        erreur_cadre cadre(ctx->ctx);
        db_x_chargement_vec c;
        db_x_vecteur_preparer(s, obj, &c);
        try {
            erreur_cadre etapes(ctx->ctx);
            bool rempli = false;
            if (db_lien_statut_teste(s, c.slot, DB_LS_MARQUE_80)) {
                /* Members from other chunks: the owner's chunk is told of their commits; without
                ** that, the load and what it registers go through as one control transaction. */
                if (db_lien_statut_teste(s, c.slot, DB_LS_MARQUE_100)) {
                    assurer(s, db_obj_get_chunk(s, c.proprietaire));
                } else if (!b->ctrl_tenu && !(b->flags & XSF_CTRL_ROLLBACK)) {
                    db_xvq_ctrl_debut(s);
                    ctrl = true;
                }
            } else if (!chunk_proprietaire(s, c)) {
                rempli = db_xvq_vec_depuis_cache(s, &c, 1) || db_xvq_vec_depuis_cache(s, &c, 2);
            }
            if (!rempli) db_x_vecteur_interroger(s, &c);
        } catch (const erreur_qor&) {
            db_x_vecteur_abandonner(s, &c);
            throw;
        }
        db_arg r = db_arg(db_x_vecteur_appliquer(s, &c));
        /* A serialization failure met during the load ended it already; one asked for by a
        ** registration inside it (flag 0x08) makes this end a rollback. */
        if (ctrl && b->ctrl_tenu) db_xvq_ctrl_fin(s, 1);
        return r;
    } catch (const erreur_qor&) {
        /* A session that failed a load no longer trusts what it holds.  A control transaction
        ** begun here was given up by the raise itself (its escape). */
        b->uid = 0;
        throw;
    }
}
