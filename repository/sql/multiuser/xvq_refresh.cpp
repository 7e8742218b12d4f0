/*
** repository/sql/multiuser/xvq_refresh.cpp  --  applying what other sessions committed, and merging what all applied
**
** A commit on a chunk that others use leaves its rows under its own
** transaction number and a zChkTran row listing the changed objects; each
** session that uses the chunk applies the listed changes to what it holds
** in memory, in transaction order, inside one engine transaction of its
** own, then advances its baseline.  Once every session counted in a row's
** zNbUpdate has applied it, its rows become the base rows (zTransNo 0) and
** the zChkTran row goes.  Only objects the session holds and has loaded are
** read again; the others load the new rows when they are first touched.
**
** Interface (xvq.h):  db_xvq_refresh, db_xvq_chktran_lire, db_xvq_chktran_suivant, db_xvq_chktran_fin,
**                     db_xvq_detail_appliquer, db_xvq_chktran_purger, db_xvq_transaction_consolider
** Calls:  xvq_session.cpp (control transaction), xvq_chunks.cpp (need-update state, locks),
**         repository/sql/storage (module X's loads), repository/store (engine transactions, FID index)
*/
#include "repository/sql/multiuser/xvq.h"

#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"

#include <cstdio>
#include <cstring>

namespace {

xvq_session* base(xvq_contexte* s) { return s->etat->base; }

// Joins the keys with ", " for an SQL IN list: keys a and b give "a, b". An empty vector gives an
// empty text, and "IN ()" is not accepted by SQL, so callers test for emptiness first.
std::string liste_cles(const std::vector<uint32_t>& cles)
{
    std::string t;
    for (size_t i = 0; i < cles.size(); ++i) t += (i ? ", " : "") + std::to_string(db_xvq_sql_udint(cles[i]));
    return t;
}

[[noreturn]] void serialisation(xvq_contexte* s) { db_rdbms_erreur(s, RDBMS_ERR_SERIALISATION); }

} // namespace

/* ---- zChkTran ------------------------------------------------------------ */

void db_xvq_chktran_lire(xvq_contexte* s, xvq_chktran_curseur* c, uint32_t cle_chunk, uint32_t trans_no,
                         const char* condition)
{
    // The whole result is copied into the cursor before the first row is handed out. The refresh
    // and the purge can then change or delete zChkTran rows while they walk it. Clearing first
    // keeps a reused cursor from mixing two reads.
    db_xvq_chktran_fin(s, c);
    std::string t = "SELECT\n\tzUid, zConnectK, zChunkK, zTransNo, zNbUpdate, zTransName, zDetail\nFROM zChkTran";
    char cond[160];
    // A given condition stands for the whole end of the query, ORDER BY included; cle_chunk and
    // trans_no are then ignored.
    if (condition) {
        t += condition;
    } else {
        // A zero chunk key means the chunks that zChkUsed lists for this session.
        if (cle_chunk)
            std::snprintf(cond, sizeof cond, "\nWHERE zChunkK = %ld", db_xvq_sql_udint(cle_chunk));
        else
            std::snprintf(cond, sizeof cond, "\nWHERE zChunkK IN (SELECT zChunkK FROM zChkUsed WHERE zConnectK = %ld)",
                          db_xvq_sql_udint(base(s)->uid));
        t += cond;
        // The comparison is strict, so the transaction at the baseline itself is not read twice.
        // Ascending order lets a later change to an object be applied over an earlier one.
        std::snprintf(cond, sizeof cond, " AND zTransNo > %ld\nORDER BY zTransNo, zUid", db_xvq_sql_udint(trans_no));
        t += cond;
    }
    xvq_flux f;
    f.texte = t;
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
    a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
    xvq_ctrl_classes* k = s->ctrl;
    xvq_chktran_ligne l{};
    uint32_t nom = 0;
    db_objet detail = 0;
    // Columns are bound by position, so these calls must follow the order of the SELECT list. The
    // same variables receive each row in turn, which is why a row is copied out before the next
    // fetch.
    db_stmt_col_lier(s, st, 0, s->classes[DBC_UDINT], nullptr, &l.uid);
    db_stmt_col_lier(s, st, 1, s->classes[DBC_UDINT], nullptr, &l.connect_k);
    db_stmt_col_lier(s, st, 2, s->classes[DBC_UDINT], nullptr, &l.chunk_k);
    db_stmt_col_lier(s, st, 3, s->classes[DBC_UDINT], nullptr, &l.trans_no);
    db_stmt_col_lier(s, st, 4, s->classes[DBC_USINT], nullptr, &l.nb_update);
    db_stmt_col_lier(s, st, 5, s->classes[DBC_PSTR], nullptr, &nom);
    db_stmt_col_lier(s, st, 6, k->htrans_detail, nullptr, &detail);
    db_stmt_enum_debut(s, st, nullptr);
    try {
        erreur_cadre cadre(s->ctx);
        while (db_stmt_enum_suivant(s, st)) {
            std::string n = xvq_pstr_prendre(s->ctx, nom);
            std::snprintf(l.trans_name, sizeof l.trans_name, "%s", n.c_str());
            l.detail.clear();
            if (detail) {
                const auto* e = static_cast<const xvq_detail_entree*>(mo_data(s->tas, detail));
                // The block is a packed array of 12-byte entries and its size gives their number:
                // 36 bytes make 3 entries.
                l.detail.assign(e, e + mo_taille(s->tas, detail) / 12);
                mo_free(s->tas, detail);
                // Zeroed once freed, or the handler below would free the same block again if a
                // later fetch raised.
                detail = 0;
            }
            c->lignes.push_back(l);
        }
    } catch (const erreur_qor&) {
        if (detail) mo_free(s->tas, detail);
        xvq_pstr_prendre(s->ctx, nom);
        throw;
    }
    db_stmt_enum_fin(s, st);
}

int db_xvq_chktran_suivant(xvq_contexte*, xvq_chktran_curseur* c, xvq_chktran_ligne* ligne)
{
    if (c->suivant >= c->lignes.size()) return 0;
    *ligne = c->lignes[c->suivant++];
    return 1;
}

void db_xvq_chktran_fin(xvq_contexte*, xvq_chktran_curseur* c)
{
    c->lignes.clear();
    c->suivant = 0;
}

/* ---- applying one transaction's detail ----------------------------------- */

namespace {

/* The rows a batch of keys got from one transaction, applied to what the session holds. */
void appliquer_lot(rdbms_contexte* t, db_objet classe, const std::vector<uint32_t>& cles, uint32_t trans_no)
{
    char fin[48];
    std::snprintf(fin, sizeof fin, ") AND zTransNo = %ld", db_xvq_sql_udint(trans_no));
    // For keys a and b under transaction t this gives "K IN (a, b) AND zTransNo = t", so the base
    // rows and those of other transactions stay out of the result.
    std::string where = "K IN (" + liste_cles(cles) + fin;
    // The number of keys shares a 16-bit argument with the flag, so a batch must stay small; the
    // caller stops at 10.
    db_x_requete* r = db_x_requete_creer(t, classe, XR_SELECT, 1, where.c_str(),
                                         uint16_t(cles.size() | XST_LIGNES_LIMITE));
    // Objects to load are only noted while the request is open; their loads run once it has been
    // closed and freed.
    std::vector<db_objet> a_charger;
    try {
        erreur_cadre cadre(t->ctx);
        db_x_requete_ouvrir(t, r);
        while (db_x_requete_suivant(t, r)) {
            uint16_t statut = db_x_statut_lire(t, r);
            uint32_t k = db_x_cle_lire(t, r);
            if (statut == DB_DOB_CREE) {
                /* A new object matters now only when a loaded object's collection must show it. */
                if (db_x_ligne_references(t, r)) db_x_ligne_appliquer(t, r, nullptr);
            } else if (statut == DB_DOB_CHANGE) {
                // A loaded object takes the row at once. One that is absent or not loaded matters
                // only if the row passes the reference test, and is then loaded in full
                // afterwards.
                db_objet obj = db_fid_trouver(t, classe, k, nullptr);
                if (obj && !db_vob_non_charge(t, obj)) db_x_ligne_appliquer(t, r, nullptr);
                else if (db_x_ligne_references(t, r)) a_charger.push_back(db_fid_trouver_ou_creer(t, classe, k, nullptr));
            }
        }
        db_x_requete_fermer(t, r, 0);
    } catch (const erreur_qor& e) {
        // A serialization failure is told apart from other errors because the request is closed
        // with a different argument for it. Either way the request is freed before the error goes
        // on.
        bool serie = t->module_rdbms && e.code == t->module_rdbms->base_erreur + RDBMS_ERR_SERIALISATION;
        db_x_requete_fermer(t, r, serie ? 1 : 0);
        db_x_requete_liberer(t, r);
        throw;
    }
    db_x_requete_liberer(t, r);
    for (auto it = a_charger.rbegin(); it != a_charger.rend(); ++it) db_vob_charger(t, *it);
}

} // namespace

// Walks the detail in runs of entries with the same class number, filters each run against memory,
// and reads what is left with one query per batch. Entries for collections break a run and are
// handled singly.
void db_xvq_detail_appliquer(xvq_contexte* s, db_contexte* trans, const xvq_chktran_ligne& ligne)
{
    rdbms_contexte* t = rdbms_de(trans);
    if (!t) t = s;
    const std::vector<xvq_detail_entree>& d = ligne.detail;
    for (size_t i = 0; i < d.size();) {
        xvq_attendre(s);
        /* A collection that gained or lost a member is read again when next used. */
        if (d[i].flags & 0x4000) {
            db_xvq_detail_vecteur(s, t, d[i++]);
            continue;
        }
        auto it = s->schema->par_numero.find(d[i].numero);
        xvq_xclass* xc = it == s->schema->par_numero.end() ? nullptr : it->second;
        // A class number the schema does not know, or one without a class in memory, has nothing
        // here to bring up to date.
        if (!xc || !xc->hclass) {
            ++i;
            continue;
        }
        db_objet classe = xc->hclass;
        bool longue = xc->flags & XCL_LONGUE;
        // With 23 entries of one class, all kept, the queries take 10, 10 and 3 keys; a class
        // marked XCL_LONGUE is read one key at a time.
        size_t max = longue ? 1 : 10;
        std::vector<uint32_t> lot;
        size_t j = i;
        // The limit counts keys kept, not entries examined, so a run may pass over many entries
        // the session does not hold and still fill one batch. The first entry always satisfies the
        // condition, so j ends beyond i and the outer loop advances.
        for (; j < d.size() && d[j].numero == d[i].numero && !(d[j].flags & 0x4000) && lot.size() < max; ++j) {
            const xvq_detail_entree& e = d[j];
            bool mettre;
            if (e.flags & 0x0001) {
                mettre = !longue;
            } else if (e.flags == 0x8002) {
                // Taken without looking in memory: appliquer_lot decides from the row itself
                // whether an object not loaded is concerned.
                mettre = true;
            } else {
                /* Only what the session holds and has loaded is read again; the rest loads when touched. */
                db_objet obj = db_fid_trouver(t, classe, e.cle, nullptr);
                if (!obj) continue;
                bool charge = !db_vob_non_charge(t, obj);
                if (e.flags & 0x0004) {
                    // A deletion reads no row, so its key never joins the batch. An object not
                    // loaded is put on the pending list; a loaded one is released unless it is
                    // already destroyed.
                    if (!charge) db_pending_ajouter(t, obj);
                    else if (db_obj_statut(t, obj) != DB_DOB_DETRUIT) db_obj_release(t, obj);
                    continue;
                }
                mettre = charge && (e.flags & 0x0002);
            }
            if (!mettre) continue;
            // Loaded by key on its own, ahead of the batch being gathered. Consolidation passes
            // over entries with this flag too.
            if (e.flags & 0x2000) db_x_objet_charger(t, classe, e.cle, 1);
            else lot.push_back(e.cle);
        }
        if (!lot.empty()) appliquer_lot(t, classe, lot, ligne.trans_no);
        i = j;
    }
}

/* ---- merging what every session applied ---------------------------------- */

void db_xvq_transaction_consolider(xvq_contexte* s, const xvq_chktran_ligne& ligne)
{
    const std::vector<xvq_detail_entree>& d = ligne.detail;
    for (size_t i = 0; i < d.size();) {
        xvq_attendre(s);
        if (d[i].flags & (0x2000 | 0x4000)) {
            ++i;
            continue;
        }
        // Groups at most 10 consecutive entries of one class, so that each statement below names a
        // bounded number of keys.
        size_t fin = i + 1;
        while (fin < d.size() && fin - i < 10 && d[fin].numero == d[i].numero && !(d[fin].flags & 0x2000)) ++fin;
        auto it = s->schema->par_numero.find(d[i].numero);
        if (it != s->schema->par_numero.end()) {
            const std::string& table = it->second->hname;
            std::vector<uint32_t> modifies, nouveaux, detruits;
            for (size_t j = i; j < fin; ++j) {
                // A changed key goes into two lists: its old base row is deleted, then its new row
                // takes number 0. The DELETE must run first; after the UPDATE it would match the
                // new row as well and lose the object.
                if (d[j].flags & 0x0002) modifies.push_back(d[j].cle);
                if (d[j].flags & 0x0003) nouveaux.push_back(d[j].cle);
                if (d[j].flags & 0x0004) detruits.push_back(d[j].cle);
            }
            char t[64];
            if (!modifies.empty())
                db_xvq_texte_executer(s, "DELETE FROM " + table + "\nWHERE K IN (" + liste_cles(modifies) +
                                             ") AND zTransNo = 0", {});
            if (!nouveaux.empty()) {
                std::snprintf(t, sizeof t, ") AND zTransNo = %ld", db_xvq_sql_udint(ligne.trans_no));
                db_xvq_texte_executer(s, "UPDATE " + table + " SET zTransNo = 0, zStatus = 1\nWHERE K IN (" +
                                             liste_cles(nouveaux) + t, {});
            }
            // No transaction number here: a deleted object loses all its rows, base row included.
            if (!detruits.empty())
                db_xvq_texte_executer(s, "DELETE FROM " + table + "\nWHERE K IN (" + liste_cles(detruits) + ")", {});
        }
        i = fin;
    }
    uint32_t uid = ligne.uid;
    db_xvq_ligne_supprimer(s, nullptr, s->ctrl->chktran, {{s->ctrl->t_uid, &uid}});
}

int db_xvq_chktran_purger(xvq_contexte* s)
{
    xvq_chktran_curseur c;
    // Oldest first matters when two transactions changed the same key. With 5 and then 7, the row
    // of 5 becomes the base and is then replaced by that of 7; the other way round, the older
    // values would win.
    db_xvq_chktran_lire(s, &c, 0, 0, "\nWHERE zNbUpdate = 0\nORDER BY zTransNo");
    size_t octets = 0;
    bool un = false;
    xvq_chktran_ligne l;
    while (db_xvq_chktran_suivant(s, &c, &l)) {
        // The first transaction is merged whatever its size, so a large one cannot block the purge
        // for good. After one of 20000 bytes, one of 6000 would make 26000, over the limit, and
        // the call returns 0.
        size_t taille = l.detail.size() * 12;
        /* Merging is bounded per call; the rest waits for the next commit. */
        if (un && octets + taille > 24000) {
            db_xvq_chktran_fin(s, &c);
            return 0;
        }
        octets += taille;
        un = true;
        db_xvq_transaction_consolider(s, l);
    }
    db_xvq_chktran_fin(s, &c);
    return 1;
}

/* ---- the refresh ---------------------------------------------------------- */

int db_xvq_refresh(xvq_contexte* s, int commit)
{
    xvq_session* b = base(s);
    xvq_ctrl_classes* k = s->ctrl;
    int reponse = 0;
    // Without commit one pass is enough. With commit, passes repeat until one finds nothing to
    // apply and leaves nothing to merge. The result is 1 if any pass applied something.
    for (;;) {
        db_contexte* trans = nullptr;
        bool complet = true;
        db_xvq_ctrl_debut(s);
        try {
            erreur_cadre cadre(s->ctx);
            uint16_t etat = db_xvq_needupd_lire(s);
            if (!b->uid) xvq_session_perdue(s);
            if (etat & 2) db_xvq_verrous_rafraichir(s);
            if (etat & 1) {
                b->flags |= XSF_REFRESH;
                xvq_chktran_curseur c;
                db_xvq_chktran_lire(s, &c, 0, b->z_trans_upd, nullptr);
                xvq_chktran_ligne l;
                while (db_xvq_chktran_suivant(s, &c, &l)) {
                    // One engine transaction, opened at the first row and numbered after it, takes
                    // the changes of all the rows of this pass, so they are validated or cancelled
                    // together.
                    if (!trans) {
                        trans = db_trans_debut(s, DB_TF_CHARGEMENT);
                        db_brut<db_corps_trans>(s, trans->trans_courante)->no = l.trans_no;
                    }
                    b->z_trans_upd = l.trans_no;
                    db_xvq_detail_appliquer(s, trans, l);
                    // Applying a row may have asked for the control transaction to be rolled back.
                    // Raising here goes through the handler, which cancels the changes in memory
                    // too.
                    if (b->flags & XSF_CTRL_ROLLBACK) serialisation(s);
                    // Going from 1 to 0 makes the row ready for the purge. A count already at 0
                    // stays there, as subtracting would wrap to 65535.
                    uint16_t reste = l.nb_update ? uint16_t(l.nb_update - 1) : 0;
                    uint32_t uid = l.uid;
                    db_xvq_ligne_modifier(s, nullptr, k->chktran, {{k->t_uid, &uid}}, {{k->t_nbupdate, &reste}});
                }
            }
            if (commit) {
                // Run after the counts are lowered, so rows this session was the last to apply are
                // merged in the same control transaction.
                complet = db_xvq_chktran_purger(s) != 0;
                // The condition is the one for the early return below, so the number advances only
                // on the pass that hands over to the commit, not on those that are repeated.
                if (!trans && complet) ++s->etat->z_last_trans;
            }
            b->z_trans_upd = s->etat->z_last_trans;
            uint32_t uid = b->uid, trans_upd = b->z_trans_upd;
            // The need-update marks are cleared in the control transaction that read them and
            // applied the rows, so a rollback brings them back with the rest.
            uint16_t zero = 0;
            db_xvq_ligne_modifier(s, nullptr, k->connect, {{k->n_uid, &uid}},
                                  {{k->n_needupd, &zero}, {k->n_needlupd, &zero}, {k->n_transupd, &trans_upd}});
            b->flags &= uint16_t(~XSF_REFRESH);
        } catch (const erreur_qor&) {
            b->flags &= uint16_t(~XSF_REFRESH);
            db_xvq_vecteurs_perimer(s, false);
            if (trans) db_trans_annuler(trans);
            db_xvq_ctrl_fin(s, 0);
            throw;
        }
        // Returns with the control transaction still open: the committing caller goes on inside it
        // and must end it.
        if (commit && !trans && complet) return reponse;
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_ctrl_fin(s, 1);
        } catch (const erreur_qor&) {
            /* The database kept nothing of it (its commit failed): neither does memory. */
            db_xvq_vecteurs_perimer(s, false);
            if (trans) db_trans_annuler(trans);
            throw;
        }
        if (trans) {
            reponse = 1;
            // Memory is settled only once the database has accepted the control transaction; until
            // then trans can still be cancelled.
            db_trans_fin(trans, nullptr, nullptr);
            std::exception_ptr erreur;
            try {
                erreur_cadre cadre(s->ctx);
                if (s->rappels && s->rappels->trans_appliquee) s->rappels->trans_appliquee(s, trans);
            } catch (const erreur_qor&) {
                // The callback's error is held back so that the transaction is still validated and
                // the collections marked. The database has already committed these changes, and
                // memory must agree before the error goes on.
                erreur = std::current_exception();
            }
            db_trans_valider(trans);
            db_xvq_vecteurs_perimer(s, true);
            if (erreur) std::rethrow_exception(erreur);
            if (b->flags & XSF_CTRL_ROLLBACK) serialisation(s);
        }
        if (!commit) return reponse;
    }
}
