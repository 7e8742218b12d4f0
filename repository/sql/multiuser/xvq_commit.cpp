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
** Interface (xvq.h):  db_xvq_trans_fin (handler 20 of XTRANS)
** Calls:  xvq_refresh.cpp, xvq_chunks.cpp, xvq_session.cpp, repository/sql/storage (module X's statements),
**         repository/store (the transaction's versions, FID index)
*/
#include "repository/sql/multiuser/xvq.h"

#include "repository/store/db_corps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct changement {
    db_objet obj, classe;
    uint32_t numero;        /* of the storage class */
    uint16_t etat;          /* 1 created, 2 modified, 4 deleted */
};

struct entree_chunk {
    uint32_t cle;
    std::vector<changement> objets;
    db_objet chunk;         /* the chunk occurrence, which a refusal names to the user */
};

/* The changed stored objects of the ending transaction, by chunk. */
std::vector<entree_chunk> collecter(xvq_contexte* s, db_contexte* ctx, db_objet trans)
{
    std::vector<entree_chunk> listes;
    for (db_objet d = db_brut<db_corps_trans>(ctx, trans)->hnext_dob_in_trans; d;
         d = db_brut<db_corps_dob>(ctx, d)->hnext_in_trans) {
        const auto* dob = db_brut<db_corps_dob>(ctx, d);
        uint16_t etat = dob->status;
        if (etat != DB_DOB_CREE && etat != DB_DOB_CHANGE && etat != DB_DOB_DETRUIT) continue;
        db_objet tete = dob->hvob;
        db_objet classe = db_obj_classe(ctx, tete);
        xvq_xclass* xc = classe ? db_xvq_get_xclass(s, classe) : nullptr;
        if (!xc || !xc->delta) continue;
        db_objet chunk = db_obj_get_chunk(ctx, tete);
        uint32_t cle = xvq_chunk_cle(s, chunk);
        auto it = std::find_if(listes.begin(), listes.end(), [&](const entree_chunk& e) { return e.cle == cle; });
        if (it == listes.end()) it = listes.insert(listes.end(), entree_chunk{cle, {}, chunk});
        it->objets.push_back({tete, classe, xc->number, etat});
    }
    return listes;
}

/* A changed chunk whose lock another session holds, or null. */
const entree_chunk* conflit(xvq_contexte* s, const std::vector<entree_chunk>& listes)
{
    uint32_t own = s->etat->base->uid;
    for (const entree_chunk& e : listes) {
        if (e.cle == 1) continue;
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

void ecrire(xvq_contexte* s, xvq_contexte* t, std::vector<entree_chunk>& listes, std::vector<changement>& nouveaux,
            const std::string& nom_trans)
{
    xvq_session* b = s->etat->base;
    size_t total = 0;
    for (entree_chunk& e : listes) {
        for (const changement& c : e.objets) {
            if (c.etat != DB_DOB_CREE) continue;
            /* New objects get their keys from the shared generator, under the claim. */
            uint32_t cle = ++b->z_last_uid, index = 0;
            db_brut<db_corps_fvob>(t, c.obj)->fid = cle;
            db_fid_trouver(t, c.classe, cle, &index);
            db_fid_inserer(t, c.classe, cle, c.obj, index);
            nouveaux.push_back(c);
        }
        std::sort(e.objets.begin(), e.objets.end(), [&](const changement& x, const changement& y) {
            if (x.numero != y.numero) return x.numero < y.numero;
            return db_x_cle_objet(t, x.obj) < db_x_cle_objet(t, y.obj);
        });
        total += e.objets.size();
    }
    if (s->rappels && s->rappels->commit_debut) s->rappels->commit_debut(s->ctx, uint32_t(total));
    a_la_sortie fin([&] { appeler(s->rappels ? s->rappels->commit_fin : nullptr, s->ctx); });
    size_t compte = 0;
    for (entree_chunk& e : listes) {
        char texte[200];
        std::snprintf(texte, sizeof texte,
                      "UPDATE zConnect SET zNeedUpd = ?\nWHERE zUid IN (SELECT zConnectK FROM zChkUsed WHERE "
                      "zChunkK = %lu AND zConnectK <> %lu)",
                      (unsigned long)e.cle, (unsigned long)b->uid);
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
                for (db_objet o : suppressions) cles += (cles.empty() ? "" : ", ") + std::to_string(db_x_cle_objet(t, o));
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
            std::vector<db_objet>& liste = (autres || c.etat == DB_DOB_CREE) ? insertions
                                           : c.etat == DB_DOB_CHANGE         ? modifications
                                                                             : suppressions;
            if (c.classe != classe_lot || liste.size() == 10) vider();
            classe_lot = c.classe;
            liste.push_back(c.obj);
            detail.push_back({c.numero, db_x_cle_objet(t, c.obj), c.etat});
        }
        vider();
        if (autres) detail_ecrire(s, e.cle, uint16_t(autres), detail, nom_trans);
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
    std::vector<entree_chunk> listes = collecter(s, ctx, obj);
    if (listes.empty()) return heriter();
    xvq_etat* e = s->etat;
    xvq_session* b = e->base;
    e->code_refus = 0;
    e->chunk_refus = 0;
    s->chunk_verrouille = 0;
    bool ecrit = false, reessai = true;
    for (;;) {
        std::vector<changement> nouveaux;
        try {
            erreur_cadre cadre(s->ctx);
            int applique = db_xvq_refresh(s, 1);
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
            ecrire(s, s, listes, nouveaux, h && db_est_objet(ctx, h) ? db_hstring_texte(ctx, h) : "");
            db_xvq_ctrl_fin(s, 1);
            return 0;
        } catch (const erreur_qor& err) {
            /* The keys handed out went with the rollback: the next attempt hands out new ones. */
            for (const changement& c : nouveaux) {
                uint32_t cle = db_brut<db_corps_fvob>(ctx, c.obj)->fid;
                if (cle && db_fid_trouver(ctx, c.classe, cle, nullptr) == c.obj) db_fid_enlever(ctx, c.classe, cle);
                db_brut<db_corps_fvob>(ctx, c.obj)->fid = 0;
            }
            db_xvq_ctrl_fin(s, 0);
            if (!xvq_est_erreur(s, err, RDBMS_ERR_SERIALISATION) || !e->chunks.empty() || !reessai) throw;
            b->flags &= uint16_t(~XSF_CTRL_ROLLBACK);
        }
    }
}
