/*
** repository/sql/multiuser/xvq_commit.cpp  --  the end of a transaction of a shared repository: its changes written
**
** When the repository layer ends its top-level transaction, the session
** first applies what others committed (and reserves its transaction
** number), refuses the commit when a changed chunk is locked by another
** session, lets the engine end the transaction in memory, then writes the
** changed objects.  On a chunk nobody else uses the rows change in place;
** otherwise the new versions are written under the transaction number and
** listed in zChkTran for the other users, who are told through zNeedUpd.
** Everything, the control tables included, is one database transaction.
**
** The list tells the others more than which rows changed: an object whose
** class reaches other chunks is listed under the chunks of its link targets
** too (0x2000), a changed link to an object this transaction left alone
** makes its readers load the row even when they hold no copy (0x8002), and
** every collection that gained or lost a member is named by the key column
** that keeps the membership and its owner's key (0x4000), so that a session
** holding that collection drops it and reads it again when next used.
**
** Interface (xvq.h):  db_xvq_trans_fin (handler 20 of XTRANS), db_xvq_detail_vecteur, db_xvq_vecteurs_perimer
** Calls:  xvq_refresh.cpp, xvq_chunks.cpp, xvq_session.cpp, repository/sql/storage (module X's statements),
**         repository/store (the transaction's versions, FID index, link ends)
*/
#include "repository/sql/multiuser/xvq.h"

#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace {

/* Detail flags beyond an object's state. */
enum : uint32_t { D_LIEN_NOUVEAU = 0x8000, D_AUTRE_CHUNK = 0x2000, D_VECTEUR = 0x4000 };
/* The link slots of a class that reaches other chunks (XVQ_CLASSE_AUTRES_CHUNKS): the ends
** marked 0x100 of its single-valued links. */
constexpr uint16_t LIEN_AUTRES_CHUNKS = DB_LS_MARQUE_100 | DB_LS_UN;

struct changement {
    db_objet obj, classe;
    uint32_t numero;        /* of the storage class */
    uint16_t etat;          /* 1 created, 2 modified, 4 deleted */
    bool ailleurs;          /* listed only because a link of it reaches this chunk */
    bool lien_nouveau;      /* a changed link of it reaches an object the transaction left alone */
};

struct entree_chunk {
    uint32_t cle;
    std::vector<changement> objets;
    db_objet chunk;         /* the chunk occurrence, which a refusal names to the user */
    bool propre;            /* the chunk has changed objects of its own (not only reached ones) */
    std::vector<xvq_detail_entree> vecteurs;    /* collections of the chunk that gained or lost a member */
};

/* The handles a vector holds. */
std::vector<db_objet> elements(db_contexte* ctx, db_objet vec)
{
    std::vector<db_objet> r(vec && db_est_objet(ctx, vec) ? db_vec_get_nb(ctx, vec) : 0);
    if (!r.empty()) db_vec_lire(ctx, vec, 0, uint32_t(r.size()), r.data());
    return r;
}

entree_chunk& entree_de(std::vector<entree_chunk>& listes, xvq_contexte* s, db_objet chunk)
{
    uint32_t cle = xvq_chunk_cle(s, chunk);
    auto it = std::find_if(listes.begin(), listes.end(), [&](const entree_chunk& e) { return e.cle == cle; });
    if (it == listes.end()) it = listes.insert(listes.end(), entree_chunk{cle, {}, chunk, false, {}});
    return *it;
}

/* The object a link slot of `obj` holds in `ctx`, as its own handle, or 0. */
db_objet cible(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_objet v = 0;
    if (!db_slot_get(ctx, slot, obj, &v) || !v || !db_est_objet(ctx, v)) return 0;
    return db_obj_identite(ctx, v);
}

/* What a link slot of a changed object held before the transaction and holds now (0 for none). */
std::pair<db_objet, db_objet> avant_apres(db_contexte* ctx, db_objet slot, const changement& c)
{
    db_objet avant = c.etat != DB_DOB_CREE && ctx->parent ? cible(ctx->parent, slot, c.obj) : 0;
    db_objet apres = c.etat != DB_DOB_DETRUIT ? cible(ctx, slot, c.obj) : 0;
    return {avant, apres};
}

/* The chunk a link target belongs to, without bringing in one that is not loaded. */
db_objet chunk_de(db_contexte* ctx, db_objet o)
{
    if (db_vob_non_charge(ctx, o)) return db_brut<db_corps_fvob>(ctx, o)->hchunk;
    return db_obj_get_chunk(ctx, o);
}

/* The link slots of a class that have a key column: single-valued ends whose partner keeps the collection. */
std::vector<xvq_xslot*> colonnes_lien(xvq_xclass* xc)
{
    std::vector<xvq_xslot*> r;
    for (xvq_xslot* x : xc->hvec_xslot)
        if ((x->genre == XS_FKEY || x->genre == XS_FKEY_ANY) && x->hmap_slot) r.push_back(x);
    return r;
}

/* A collection not loaded that a transaction changed has a version of its own among the
** changed objects, and answers its members' class, as a collection never read must: its
** members' key columns are what is written of it, never a row of its own. */
bool est_collection(db_contexte* ctx, db_objet o)
{
    const mo_bloc* b;
    const db_pfns* t = db_table_vivante(ctx->tas, o, &b);
    return t && db_class_is_a(ctx, t->classe, ctx->classes[DBC_VVEC_BASE]);
}

/* A project or a top model (a schema under no other) that the transaction made: a chunk of its own. */
struct chunks_crees {
    db_objet projet = 0, modele = 0;
};

void chunk_cree_noter(db_contexte* ctx, db_objet obj, db_objet classe, chunks_crees* r)
{
    const meta_lien* l = meta_lien_de(ctx);
    if (!l || !classe) return;
    if (classe == l->cl_projet && !r->projet) r->projet = obj;
    if (classe != l->cl_repres_velq || r->modele) return;
    db_objet parent = 0;
    if (l->sl_le_repres_velq_su && db_slot_get(ctx, l->sl_le_repres_velq_su, obj, &parent) && parent) return;
    r->modele = obj;
}

/* The changed stored objects of the ending transaction, by chunk; an object of a class that
** reaches other chunks is listed also under the chunks its links reach, before and after. */
std::vector<entree_chunk> collecter(xvq_contexte* s, db_contexte* ctx, db_objet trans, chunks_crees* crees)
{
    std::vector<entree_chunk> listes;
    std::set<db_objet> changes;
    std::vector<changement> tous;
    for (db_objet d = db_brut<db_corps_trans>(ctx, trans)->hnext_dob_in_trans; d;
         d = db_brut<db_corps_dob>(ctx, d)->hnext_in_trans) {
        const auto* dob = db_brut<db_corps_dob>(ctx, d);
        uint16_t etat = dob->status;
        if (etat != DB_DOB_CREE && etat != DB_DOB_CHANGE && etat != DB_DOB_DETRUIT) continue;
        db_objet tete = dob->hvob;
        if (est_collection(ctx, tete)) continue;
        db_objet classe = db_obj_classe(ctx, tete);
        xvq_xclass* xc = classe ? db_xvq_get_xclass(s, classe) : nullptr;
        if (!xc || !xc->delta) continue;
        changes.insert(tete);
        tous.push_back({tete, classe, xc->number, etat, false, false});
        if (etat == DB_DOB_CREE) chunk_cree_noter(ctx, tete, classe, crees);
    }
    for (changement& c : tous) {
        db_objet chunk = db_obj_get_chunk(ctx, c.obj);
        xvq_xclass* xc = db_xvq_get_xclass(s, c.classe);
        /* A changed link to an object nobody else changed here: readers must read the row to
        ** learn that object's collection changed, even when they hold no copy of this one. */
        if (c.etat == DB_DOB_CHANGE)
            for (xvq_xslot* x : colonnes_lien(xc)) {
                auto [avant, apres] = avant_apres(ctx, x->hmap_slot, c);
                if (avant != apres && apres && !changes.count(apres)) c.lien_nouveau = true;
            }
        entree_chunk& e = entree_de(listes, s, chunk);
        e.propre = true;
        e.objets.push_back(c);
        if (!(db_classe_corps(ctx, c.classe)->status & XVQ_CLASSE_AUTRES_CHUNKS)) continue;
        std::set<uint32_t> deja{e.cle};
        for (db_objet slot : db_xvq_slots_marques(ctx, c.classe, LIEN_AUTRES_CHUNKS)) {
            auto [avant, apres] = avant_apres(ctx, slot, c);
            for (db_objet o : {apres, avant}) {
                if (!o) continue;
                db_objet autre = chunk_de(ctx, o);
                if (!autre || !deja.insert(xvq_chunk_cle(s, autre)).second) continue;
                changement ici = c;
                ici.ailleurs = true;
                entree_de(listes, s, autre).objets.push_back(ici);
            }
        }
    }
    return listes;
}

/* The collections that gained or lost a member, each under its owner's chunk: the key column
** that keeps the membership and the owner's key (keys of new objects are handed out by now). */
void vecteurs_collecter(xvq_contexte* s, db_contexte* ctx, std::vector<entree_chunk>& listes)
{
    /* A retry hands out other keys: what an earlier attempt found goes. */
    listes.erase(std::remove_if(listes.begin(), listes.end(), [](const entree_chunk& e) { return e.objets.empty(); }),
                 listes.end());
    for (entree_chunk& e : listes) e.vecteurs.clear();
    std::vector<std::pair<db_objet, xvq_detail_entree>> trouves;
    for (const entree_chunk& e : listes)
        for (const changement& c : e.objets) {
            if (c.ailleurs) continue;
            for (xvq_xslot* x : colonnes_lien(db_xvq_get_xclass(s, c.classe))) {
                auto [avant, apres] = avant_apres(ctx, x->hmap_slot, c);
                if (avant == apres) continue;
                for (db_objet o : {avant, apres}) {
                    if (!o) continue;
                    /* An owner whose chunk this session does not know is looked for with its member's users. */
                    db_objet chunk = chunk_de(ctx, o);
                    trouves.push_back({chunk ? chunk : e.chunk, {x->number, db_x_cle_objet(s, o), D_VECTEUR}});
                }
            }
        }
    for (auto& t : trouves) {
        entree_chunk& e = entree_de(listes, s, t.first);
        const xvq_detail_entree& v = t.second;
        bool vu = std::any_of(e.vecteurs.begin(), e.vecteurs.end(), [&](const xvq_detail_entree& w) {
            return w.numero == v.numero && w.cle == v.cle;
        });
        if (!vu) e.vecteurs.push_back(v);
    }
}

/* A changed chunk whose lock another session holds, or null. */
const entree_chunk* conflit(xvq_contexte* s, const std::vector<entree_chunk>& listes)
{
    uint32_t own = s->etat->base->uid;
    for (const entree_chunk& e : listes) {
        if (e.cle == 1 || !e.propre) continue;
        uint32_t detenteur = db_xvq_chunk_locker_uid(s, e.cle);
        if (detenteur && detenteur != own) return &e;
    }
    return nullptr;
}

void appeler(void (*f)(contexte_module*), contexte_module* ctx)
{
    if (f) f(ctx);
}

/* One prepared statement of a class for a batch of objects, executed once per object. */
void executer_lot(xvq_contexte* t, db_objet classe, const std::vector<db_objet>& objets, uint16_t genre,
                  uint32_t transno)
{
    if (objets.empty()) return;
    const uint16_t lignes = 1;
    db_x_requete* r = db_x_requete_creer(t, classe, genre, 1, genre == XR_UPDATE ? "K = ?" : nullptr, lignes);
    a_la_sortie liberer([&] { db_x_requete_liberer(t, r); });
    if (genre == XR_UPDATE) db_x_param_lier(t, r, 0, t->classes[DBC_UDINT]);
    for (size_t debut = 0; debut < objets.size(); debut += lignes) {
        uint16_t n = uint16_t(std::min<size_t>(lignes, objets.size() - debut));
        for (uint16_t i = 0; i < n; ++i) {
            db_objet o = objets[debut + i];
            db_x_params_objet(t, r, i, o, transno);
            if (genre == XR_UPDATE) {
                uint32_t cle = db_x_cle_objet(t, o);
                db_x_param_valeur(t, r, i, 0, &cle);
            }
        }
        db_x_requete_executer(t, r, n);
    }
}

/* zChkTran rows of a chunk's changes, at most 1000 entries each. */
void detail_ecrire(xvq_contexte* s, uint32_t cle_chunk, uint16_t nb_update, const std::vector<xvq_detail_entree>& d,
                   const std::string& nom_trans)
{
    xvq_ctrl_classes* k = s->ctrl;
    xvq_session* b = s->etat->base;
    for (size_t debut = 0; debut < d.size(); debut += 1000) {
        size_t n = std::min<size_t>(1000, d.size() - debut);
        db_objet bloc = mo_alloc(s->tas, n * 12, 0);
        a_la_sortie liberer([&] { mo_free(s->tas, bloc); });
        std::memcpy(mo_data(s->tas, bloc), d.data() + debut, n * 12);
        uint32_t uid = ++b->z_last_uid, own = b->uid, chunk = cle_chunk, trans = s->etat->z_last_trans;
        uint16_t nb = nb_update;
        uint32_t nom = xvq_pstr_creer(s->ctx, nom_trans.substr(0, 127));
        a_la_sortie liberer_nom([&] { xvq_pstr_prendre(s->ctx, nom); });
        db_xvq_ligne_inserer(s, nullptr, k->chktran,
                             {{k->t_uid, &uid}, {k->t_connectk, &own}, {k->t_chunkk, &chunk}, {k->t_transno, &trans},
                              {k->t_nbupdate, &nb}, {k->t_transname, &nom}, {k->t_detail, &bloc}});
    }
}

/* The object keeps the number of the transaction that wrote its row, as a row read gives it: a
** refresh that meets the row again then leaves the object alone (putting it back would free the
** collections it holds at the database's own level, and with them the undo history). */
void transno_poser(xvq_contexte* t, const changement& c, uint32_t transno)
{
    xvq_xclass* xc = db_xvq_get_xclass(t, c.classe);
    db_objet tr = t->trans_courante;
    if (!xc || !xc->delta || !xc->delta->hmap_slot || !tr) return;
    /* Written as a load writes: no version, nothing for the log. */
    uint16_t avant = db_brut<db_corps_trans>(t, tr)->status;
    db_brut<db_corps_trans>(t, tr)->status |= DB_TS_CHARGEMENT; ++db_generation;
    a_la_sortie remettre([&] { db_brut<db_corps_trans>(t, tr)->status = avant; ++db_generation; });
    db_slot_put(t, xc->delta->hmap_slot, c.obj, &transno);
}

void ecrire(xvq_contexte* s, xvq_contexte* t, db_contexte* ctx, std::vector<entree_chunk>& listes,
            std::vector<changement>& nouveaux, const chunks_crees& crees, std::vector<uint32_t>& assures,
            const std::string& nom_trans)
{
    xvq_session* b = s->etat->base;
    size_t total = 0;
    for (entree_chunk& e : listes) {
        for (const changement& c : e.objets) {
            if (c.etat != DB_DOB_CREE || c.ailleurs) continue;
            /* New objects get their keys from the shared generator, under the claim. */
            uint32_t cle = ++b->z_last_uid, index = 0;
            db_brut<db_corps_fvob>(t, c.obj)->fid = cle;
            db_fid_trouver(t, c.classe, cle, &index);
            db_fid_inserer(t, c.classe, cle, c.obj, index);
            nouveaux.push_back(c);
        }
    }
    for (entree_chunk& e : listes) {
        /* By class and key; what is only told to this chunk's users after what is written. */
        std::sort(e.objets.begin(), e.objets.end(), [&](const changement& x, const changement& y) {
            if (x.ailleurs != y.ailleurs) return y.ailleurs;
            if (x.numero != y.numero) return x.numero < y.numero;
            return db_x_cle_objet(t, x.obj) < db_x_cle_objet(t, y.obj);
        });
        total += e.objets.size();
    }
    vecteurs_collecter(s, ctx, listes);
    if (s->rappels && s->rappels->commit_debut) s->rappels->commit_debut(s->ctx, uint32_t(total));
    a_la_sortie fin([&] { appeler(s->rappels ? s->rappels->commit_fin : nullptr, s->ctx); });
    size_t compte = 0;
    for (entree_chunk& e : listes) {
        char texte[200];
        std::snprintf(texte, sizeof texte,
                      "UPDATE zConnect SET zNeedUpd = ?\nWHERE zUid IN (SELECT zConnectK FROM zChkUsed WHERE "
                      "zChunkK = %ld AND zConnectK <> %ld)",
                      db_xvq_sql_udint(e.cle), db_xvq_sql_udint(b->uid));
        sql_len autres = db_xvq_texte_drapeau(s, texte, 1);
        uint32_t transno = s->etat->z_last_trans;
        std::vector<xvq_detail_entree> detail;
        /* Objects are sorted by class: a batch is written at a change of class or of list, or at 10. */
        std::vector<db_objet> insertions, modifications, suppressions;
        db_objet classe_lot = 0;
        auto vider = [&] {
            executer_lot(t, classe_lot, insertions, XR_INSERT, autres ? transno : 0);
            executer_lot(t, classe_lot, modifications, XR_UPDATE, 0);
            if (!suppressions.empty()) {
                std::string cles;
                for (db_objet o : suppressions)
                    cles += (cles.empty() ? "" : ", ") + std::to_string(db_xvq_sql_udint(db_x_cle_objet(t, o)));
                db_xvq_texte_executer(s, "DELETE FROM " + db_xvq_get_xclass(t, classe_lot)->hname + "\nWHERE K IN (" +
                                             cles + ")", {});
            }
            insertions.clear();
            modifications.clear();
            suppressions.clear();
        };
        for (const changement& c : e.objets) {
            appeler(s->rappels ? s->rappels->objet_ecrit : nullptr, s->ctx);
            if (++compte % 10 == 0) xvq_attendre(s);
            uint32_t cle = db_x_cle_objet(t, c.obj);
            /* Written with its own chunk; here only told to those who use this one. */
            if (c.ailleurs) {
                detail.push_back({c.numero, cle, uint32_t(c.etat) | D_AUTRE_CHUNK});
                continue;
            }
            std::vector<db_objet>& liste = (autres || c.etat == DB_DOB_CREE) ? insertions
                                           : c.etat == DB_DOB_CHANGE         ? modifications
                                                                             : suppressions;
            if (c.etat != DB_DOB_DETRUIT) transno_poser(t, c, transno);
            if (c.classe != classe_lot || liste.size() == 10) vider();
            classe_lot = c.classe;
            liste.push_back(c.obj);
            uint32_t flags = c.etat;
            if (c.etat == DB_DOB_CHANGE && c.lien_nouveau) flags |= D_LIEN_NOUVEAU;
            detail.push_back({c.numero, cle, flags});
        }
        vider();
        /* Collections after the objects: a reader applies the rows first, then drops the lists. */
        detail.insert(detail.end(), e.vecteurs.begin(), e.vecteurs.end());
        if (autres) detail_ecrire(s, e.cle, uint16_t(autres), detail, nom_trans);
    }
    /* A project or model made here is used by this session from this commit on, under the same
    ** claim: the others see it in use and tell this session of their changes to it.  The
    ** repository layer then enters it in the chunk table (nouveau_projet, nouveau_modele). */
    for (db_objet c : {crees.projet, crees.modele}) {
        if (!c) continue;
        uint32_t cle = xvq_chunk_cle(s, c);
        if (!db_xvq_chunk_est_charge(s, cle)) assures.push_back(cle);
        db_xvq_chunk_assurer(s, cle, 0);
    }
}

} // namespace

db_arg db_xvq_trans_fin(db_contexte* ctx, db_objet obj, db_args* a)
{
    auto heriter = [&] { return db_pfn_appeler_herite(ctx, obj, 20, db_xvq_trans_fin, a->v, a->n); };
    xvq_contexte* s = xvq_de(ctx);
    const auto* tb = db_brut<db_corps_trans>(ctx, obj);
    if (!s || !s->etat || !s->etat->base || !s->etat->base->uid || !(tb->status & DB_TS_TOP) ||
        (tb->status & (DB_TS_ARRETE | DB_TS_CHARGEMENT)))
        return heriter();
    chunks_crees crees;
    std::vector<entree_chunk> listes = collecter(s, ctx, obj, &crees);
    if (listes.empty()) return heriter();
    xvq_etat* e = s->etat;
    xvq_session* b = e->base;
    e->code_refus = 0;
    e->chunk_refus = 0;
    s->chunk_verrouille = 0;
    bool ecrit = false, reessai = true;
    for (;;) {
        std::vector<changement> nouveaux;
        std::vector<uint32_t> assures;
        try {
            erreur_cadre cadre(s->ctx);
            /* Others' rows land in the database's own level, beside this transaction: the
            ** engine then finds what both changed (or what this one read) and refuses the end,
            ** where a refresh nested in it would have written over this transaction's changes. */
            int applique = db_xvq_refresh(xvq_de(rdbms_niveau_base(ctx)), 1);
            if (applique && ecrit) {
                /* Others committed between two attempts: what this one read may be stale. */
                reessai = false;
                db_rdbms_erreur(s, RDBMS_ERR_SERIALISATION);
            }
            if (e->chunk_exclusif && db_xvq_chunk_used_by(s, e->chunk_exclusif, nullptr)) {
                e->code_refus = s->rappels ? s->rappels->err_chunk_utilise : 0;
                e->chunk_refus = e->chunk_exclusif;
                s->chunk_verrouille = s->chunk_exclusif;
                db_xvq_ctrl_fin(s, 1);
                return db_arg(s);
            }
            if (const entree_chunk* refus = conflit(s, listes)) {
                e->code_refus = s->rappels ? s->rappels->err_chunk_verrouille : 0;
                e->chunk_refus = refus->cle;
                s->chunk_verrouille = refus->chunk;
                db_xvq_ctrl_fin(s, 1);
                return db_arg(s);
            }
            if (db_arg r = heriter()) {
                e->code_refus = s->rappels ? s->rappels->err_refus_trans : 0;
                db_xvq_ctrl_fin(s, 1);
                return r;
            }
            ecrit = true;
            db_objet h = tb->hname;
            ecrire(s, s, ctx, listes, nouveaux, crees, assures, h && db_est_objet(ctx, h) ? db_hstring_texte(ctx, h) : "");
            db_xvq_ctrl_fin(s, 1);
            /* Kept where the repository layer reads them: the database's own level. */
            xvq_contexte* niveau = xvq_de(rdbms_niveau_base(ctx));
            niveau->nouveau_projet = crees.projet;
            niveau->nouveau_modele = crees.modele;
            return 0;
        } catch (const erreur_qor& err) {
            /* The keys handed out went with the rollback: the next attempt hands out new ones. */
            for (const changement& c : nouveaux) {
                uint32_t cle = db_brut<db_corps_fvob>(ctx, c.obj)->fid;
                if (cle && db_fid_trouver(ctx, c.classe, cle, nullptr) == c.obj) db_fid_enlever(ctx, c.classe, cle);
                db_brut<db_corps_fvob>(ctx, c.obj)->fid = 0;
            }
            /* Their uses went with the rollback, and their keys with the FID index. */
            for (uint32_t cle : assures) std::erase(e->chunks, cle);
            db_xvq_ctrl_fin(s, 0);
            if (!xvq_est_erreur(s, err, RDBMS_ERR_SERIALISATION) || !e->chunks.empty() || !reessai) throw;
            b->flags &= uint16_t(~XSF_CTRL_ROLLBACK);
        }
    }
}

void db_xvq_detail_vecteur(xvq_contexte* s, rdbms_contexte* t, const xvq_detail_entree& e)
{
    for (const auto& x : s->schema->xslots) {
        if (x->number != e.numero || (x->genre != XS_FKEY && x->genre != XS_FKEY_ANY) || !x->hmap_slot) continue;
        /* The ends across the link from the member's: the one it points back to, or for a
        ** link to any of several classes, every end on the owners' side. */
        db_objet bout = db_rec<db_corps_slot_link_1>(t, x->hmap_slot)->hlink;
        if (!bout) continue;
        const auto* b = db_rec<db_corps_link>(t, bout);
        std::vector<db_objet> bouts;
        if (b->hlink_dest) bouts.push_back(b->hlink_dest);
        else if (b->hrel_child) bouts = elements(t, db_rec<db_corps_rel>(t, b->hrel_child)->hvec_link_parent);
        for (db_objet d : bouts) {
            const auto* l = db_rec<db_corps_link>(t, d);
            if (!(l->status & DB_LS_N) || !l->hclass) continue;
            db_objet owner = db_fid_trouver(t, l->hclass, e.cle, nullptr);
            if (!owner || db_vob_non_charge(t, owner) || db_obj_statut(t, owner) == DB_DOB_DETRUIT) continue;
            /* Dropped once the rows are applied: a collection emptied inside the refresh's own
            ** transaction would be folded back with what it had. */
            for (db_objet slot : elements(t, db_rec<db_corps_link_n>(t, d)->hvec_slot))
                s->etat->vecteurs_perimes.push_back({owner, slot, b->hclass});
        }
    }
}

void db_xvq_vecteurs_perimer(xvq_contexte* s, bool appliquer)
{
    std::vector<xvq_vecteur_perime> v;
    v.swap(s->etat->vecteurs_perimes);
    if (!appliquer || v.empty()) return;
    /* As a load does: in place, no version made. */
    uint16_t avant = db_trans_get_flag_40(s);
    db_trans_set_flags(s, 64, 1);
    a_la_sortie remettre([&] { db_trans_set_flags(s, 64, avant ? 1 : 0); });
    /* A refresh that opens a commit runs beside the ending transaction: a collection it holds
    ** a version of, or of its owner, is dropped at the next refresh, not under it (its version
    ** would be left naming a freed collection, and the rollback that follows a refused commit
    ** walked it); so is one this session made, whose replacement is a write the open
    ** transaction forbids at this level. */
    const bool ouverte = db_brut<db_corps_trans>(s, s->trans_courante)->nb_open != 0;
    auto versionne = [&](db_objet o) {
        return o && db_est_objet(s, o) && db_pf_delta(db_obj_pfns(s, o)) && db_brut<db_corps_dob>(s, o)->hnext_in_vob != o;
    };
    /* A collection this session made with its owner is memory's own and reads nothing from the tables. */
    auto de_memoire = [&](db_objet o) {
        return o && db_est_objet(s, o) && !db_class_is_a(s, db_obj_pfns(s, o)->classe, s->classes[XVC_VVEC]) &&
               !db_class_is_a(s, db_obj_pfns(s, o)->classe, s->classes[XVC_VSVEC]);
    };
    std::vector<xvq_vecteur_perime> plus_tard;
    for (const xvq_vecteur_perime& p : v) {
        if (!db_est_objet(s, p.owner) || db_vob_non_charge(s, p.owner) || db_obj_statut(s, p.owner) == DB_DOB_DETRUIT)
            continue;
        if (ouverte) {
            db_objet actuel = 0;
            if (!db_slot_get(s, p.slot, p.owner, &actuel)) actuel = 0;
            if (de_memoire(actuel) || versionne(p.owner) || versionne(actuel)) {
                plus_tard.push_back(p);
                continue;
            }
        }
        db_objet vec = db_slot_effacer_val(s, p.slot, p.owner);
        /* One memory made gives way to a collection that reads the tables, as a row read gives one. */
        if (de_memoire(vec)) {
            vec = db_fvob_creer(s, p.slot, 0, p.owner, s->classes[XVQC_VVEC], s->classes[XVQC_VSVEC]);
            db_slot_put(s, p.slot, p.owner, &vec);
        }
        /* Unloading leaves the value's own class where a collection read from the tables
        ** finds the class of its members, as a collection never loaded has it. */
        if (vec && db_est_objet(s, vec) && db_pf_delta(db_obj_pfns(s, vec)) && db_vob_non_charge(s, vec))
            db_brut<db_corps_dob>(s, vec)->hlob = p.membres;
    }
    s->etat->vecteurs_perimes.insert(s->etat->vecteurs_perimes.end(), plus_tard.begin(), plus_tard.end());
}
