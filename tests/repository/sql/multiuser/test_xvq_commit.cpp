/*
** Commits and refreshes between two sessions on PostgreSQL: a change
** committed by one session on a chunk both use, seen by the other after its
** refresh, then merged into the base rows; a commit on a chunk nobody else
** uses, written in place; a commit refused on a chunk another session locked.
*/
#include "xvq_test.h"

#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"

#include <cstring>

namespace {

// Fixture for commits and refreshes of one class of clients seen from several sessions. A test
// declares the class on each session that touches clients, makes the sessions use chunk 90, holds
// clients by key, then renames them in a top-level transaction. Results are checked twice: in each
// session's memory through the name slot, and in the stored rows and control tables through SQL.
// The table must exist and hold its rows before a client is held, because holding one reads its
// name.
struct Commit : Multi {
    // These handles belong to the session that declared them, so each session needs its own copy:
    // ca goes with a and cb with b.
    struct client {
        db_objet classe = 0, s_transno = 0, s_nom = 0;
    };
    /* The class of clients as every session's binding declares it; the first one makes the table. */
    client declarer(xvq_contexte* s, bool table)
    {
        client c;
        c.classe = db_class_creer(s, 0, tag4("CLIE"), "client", s->classes[DBC_LOB], 0, 0, 1);
        db_classe_corps(s, c.classe)->hc_vob = s->classes[XVQC_VOB];
        c.s_transno = db_slot_base_creer(s, c.classe, "transno", DB_FIN, 0, s->classes[DBC_UDINT]);
        c.s_nom = db_slot_base_creer(s, c.classe, "nom", DB_FIN, 0, s->classes[DBC_HSTRING]);
        db_objet udint = s->classes[DBC_UDINT], usint = s->classes[DBC_USINT];
        xvq_xclass* xc = db_xvq_xclass_creer(s, c.classe, 1, "zClient");
        xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
        xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
        xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
        // This ties the transno slot to the key, transaction number and status columns, which lets
        // several versions of one client share a key. In the tests a base row has zTransNo 0 and
        // zStatus 1, while a version beside it has its transaction's number and zStatus 2.
        db_xvq_xslot_delta_creer(s, xc, c.s_transno, k, tn, st);
        db_xvq_xslot_base_creer(s, xc, c.s_nom, 4, "nom", s->classes[DBC_HSTRING]);
        // Only one session per test may pass true, since creating zClient a second time would
        // fail. The stream is emptied first so that it holds nothing but this class's DDL when it
        // is executed.
        if (table) {
            s->flux->vider();
            db_xvq_texte_ddl(s, xc, s->flux);
            sql(s, s->flux->texte);
        }
        return c;
    }
    /* A client held by a session, in the chunk of key 90, loaded. */
    db_objet tenir(xvq_contexte* s, const client& c, uint32_t cle)
    {
        // The chunk is stood for by an object of the client class with key 90; no row of zClient
        // has that key, only its identity matters here.
        db_objet projet = db_fid_trouver_ou_creer(s, c.classe, 90, nullptr);
        db_objet o = db_fid_trouver_ou_creer(s, c.classe, cle, nullptr);
        // The chunk has to be set before the name is read, because that first read loads the
        // object and the load goes by its chunk.
        db_brut<db_corps_fvob>(s, o)->hchunk = projet;
        nom(s, c, o);
        return o;
    }
    static std::string nom(db_contexte* s, const client& c, db_objet o)
    {
        db_objet h = 0;
        // A failed read and an empty handle both give "<null>", so a comparison fails with
        // readable text and no null handle reaches db_hstring_texte.
        return db_slot_get(s, c.s_nom, o, &h) && h ? db_hstring_texte(s, h) : "<null>";
    }
    /* A top-level transaction of the repository layer that renames a client (or creates one). */
    db_arg renommer(xvq_contexte* s, const client& c, db_objet o, const char* texte, db_objet* cree = nullptr)
    {
        db_contexte* t = db_trans_debut(s, DB_TF_TOP);
        if (cree) {
            // When cree is given, the o passed in is ignored and replaced by the new object. *cree
            // is filled before the outcome is known, so it means something only if the result is
            // 0.
            o = *cree = db_new(t, c.classe);
            db_brut<db_corps_fvob>(t, o)->hchunk = db_fid_trouver_ou_creer(t, c.classe, 90, nullptr);
        }
        db_objet h = db_hstring_creer(t, texte);
        db_slot_put(t, c.s_nom, o, &h);
        // The result decides how the transaction ends: 0 means accepted and it is validated,
        // anything else is a refusal and it is cancelled. Either way the transaction is closed
        // when the caller gets the code.
        db_arg r = db_trans_fin(t, nullptr, nullptr);
        if (r) db_trans_annuler(t);
        else db_trans_valider(t);
        return r;
    }
};

TEST_F(Commit, UneSessionValideLAutreRafraichitEtVoit)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true), cb = declarer(b, false);
    /* Keys handed out earlier by the generator. */
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    // Both uses must be registered before A commits. With B on the chunk the commit writes a
    // version and counts B as waiting; with A alone it would change the base row in place.
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    db_objet oa = tenir(a, ca, 41), ob = tenir(b, cb, 41);
    ASSERT_EQ(nom(b, cb, ob), "Dupont");

    ASSERT_EQ(renommer(a, ca, oa, "Martin"), 0u);
    EXPECT_EQ(nom(a, ca, oa), "Martin");
    // Read just after A's commit, this is that commit's number. The version row, B's baseline
    // after the refresh and the merged zChkTran row are all checked against it.
    long t = valeur(a, "SELECT zLastTrans FROM zControl");
    EXPECT_GT(t, 0);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient WHERE K = 41"), 2) << "a new version beside the base row";
    EXPECT_EQ(valeur(a, "SELECT zTransNo FROM zClient WHERE K = 41 AND zStatus = 2"), t);
    EXPECT_EQ(valeur(a, "SELECT zNbUpdate FROM zChkTran"), 1) << "one other session must apply it";
    EXPECT_EQ(valeur(a, "SELECT zNeedUpd FROM zConnect WHERE zUid = " + std::to_string(uid(b))), 1);
    EXPECT_EQ(valeur(a, "SELECT zNeedUpd FROM zConnect WHERE zUid = " + std::to_string(uid(a))), 0);
    EXPECT_EQ(nom(b, cb, ob), "Dupont") << "B still reads at its baseline";

    EXPECT_EQ(db_xvq_needupd_lire(b), 1);
    EXPECT_EQ(db_xvq_refresh(b, 0), 1);
    EXPECT_EQ(nom(b, cb, ob), "Martin") << "B applied A's transaction";
    EXPECT_EQ(b->etat->base->z_trans_upd, uint32_t(t));
    EXPECT_EQ(valeur(a, "SELECT zNbUpdate FROM zChkTran"), 0);
    EXPECT_EQ(db_xvq_needupd_lire(b), 0);
    EXPECT_EQ(db_xvq_refresh(b, 0), 0) << "nothing more to apply";

    /* The next commit merges what everybody applied into the base rows. */
    ASSERT_EQ(renommer(b, cb, ob, "Martin-Durand"), 0u);
    // B's refresh brought the count of transaction t to 0, so B's commit could fold it into the
    // base row: t's zChkTran row goes, and key 41 keeps a single row with zTransNo 0 and zStatus
    // 1. B's own change is a new version, which A picks up with the refresh below.
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkTran WHERE zTransNo = " + std::to_string(t)), 0);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient WHERE K = 41 AND zTransNo = 0 AND zStatus = 1"), 1);
    EXPECT_EQ(db_xvq_refresh(a, 0), 1);
    EXPECT_EQ(nom(a, ca, oa), "Martin-Durand");
}

/* A session that commits while others' transactions wait for it applies them first. */
TEST_F(Commit, ValidationAppliqueDAbordCeQueLesAutresOntValide)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true), cb = declarer(b, false);
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (42, 0, 1, 'Durand')");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    // B holds 41 as well as 42, so A's change has an object in B's memory to land on when B
    // commits.
    db_objet a41 = tenir(a, ca, 41), b41 = tenir(b, cb, 41), b42 = tenir(b, cb, 42);
    ASSERT_EQ(renommer(a, ca, a41, "Martin"), 0u);
    ASSERT_EQ(renommer(b, cb, b42, "Bernard"), 0u);
    EXPECT_EQ(nom(b, cb, b41), "Martin") << "B's commit applied A's transaction on its way";
    EXPECT_EQ(nom(b, cb, b42), "Bernard");
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkTran"), 1) << "A's row merged, B's waits for A";
    EXPECT_EQ(db_xvq_refresh(a, 0), 1);
    // A holds 42 for the first time here, after its refresh, so the load has to find B's version
    // and not the older name 'Durand'.
    EXPECT_EQ(nom(a, ca, tenir(a, ca, 42)), "Bernard");
}

/* Twelve clients renamed in one transaction reach the other session in batches; a client it
** does not hold stays out of its memory. */
TEST_F(Commit, PlusieursObjetsParLots)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true), cb = declarer(b, false);
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    for (int k = 101; k <= 112; ++k)
        sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (" + std::to_string(k) + ", 0, 1, 'n')");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    std::vector<db_objet> chez_a, chez_b;
    for (uint32_t k = 101; k <= 112; ++k) {
        chez_a.push_back(tenir(a, ca, k));
        // B holds keys 101 to 111 and leaves out 112, the client that must stay unknown to it.
        if (k < 112) chez_b.push_back(tenir(b, cb, k));
    }
    // The transaction is written out here because renommer commits one client at a time, and the
    // twelve changes must share one transaction.
    db_contexte* t = db_trans_debut(a, DB_TF_TOP);
    for (size_t i = 0; i < chez_a.size(); ++i) {
        db_objet h = db_hstring_creer(t, ("client " + std::to_string(101 + i)).c_str());
        db_slot_put(t, ca.s_nom, chez_a[i], &h);
    }
    ASSERT_EQ(db_trans_fin(t, nullptr, nullptr), 0u);
    db_trans_valider(t);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient WHERE zStatus = 2"), 12);

    EXPECT_EQ(db_xvq_refresh(b, 0), 1);
    // Both vectors start at key 101, so the same index means the same client: index 10 is key 111,
    // named "client 111" by A.
    for (size_t i = 0; i < chez_b.size(); ++i) EXPECT_EQ(nom(b, cb, chez_b[i]), "client " + std::to_string(101 + i));
    // The lookup must be the one that does not create, or the check itself would bring the client
    // in.
    EXPECT_EQ(db_fid_trouver(b, cb.classe, 112, nullptr), 0u) << "not held, not brought in";
}

TEST_F(Commit, UsageExclusifRefuse)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true);
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    db_objet oa = tenir(a, ca, 41);
    // Asks that the commit go through only if A is alone on chunk 90. B uses it too, so the rename
    // is refused with ERR_UTILISE, although no lock is held.
    a->etat->chunk_exclusif = 90;
    EXPECT_NE(renommer(a, ca, oa, "Martin"), 0u);
    EXPECT_EQ(a->etat->code_refus, ERR_UTILISE);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient"), 1) << "nothing written";
    a->etat->chunk_exclusif = 0;
}

// Checks that one purge call merges a bounded amount of detail and tells by its result whether it
// finished: 0 when rows are left, 1 when none are.
TEST_F(Commit, FusionBorneeParAppel)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    xvq_ctrl_classes* c = a->ctrl;
    // 1000 entries of 12 bytes make the 12000 bytes allocated and copied below; if the entry's
    // size changes, both of those figures must follow.
    std::vector<xvq_detail_entree> mille(1000, xvq_detail_entree{77, 5, 2});
    for (uint32_t uid : {501u, 502u, 503u}) {
        db_objet bloc = mo_alloc(a->tas, 12000, 0);
        std::memcpy(mo_data(a->tas, bloc), mille.data(), 12000);
        uint32_t zero = 0, trans = uid;
        // A count of 0 means no session still has to apply the row, which is what allows it to be
        // merged.
        uint16_t nb = 0;
        db_xvq_ligne_inserer(a, nullptr, c->chktran,
                             {{c->t_uid, &uid}, {c->t_connectk, &zero}, {c->t_chunkk, &zero}, {c->t_transno, &trans},
                              {c->t_nbupdate, &nb}, {c->t_detail, &bloc}});
        mo_free(a->tas, bloc);
    }
    xvq_commit(a);
    // The rows for 501 and 502 make 2 x 12000 = 24000 bytes and fill this call, so 503 is left for
    // the next one.
    EXPECT_EQ(db_xvq_chktran_purger(a), 0) << "24000 bytes a call";
    xvq_commit(a);
    EXPECT_EQ(valeur(a, "SELECT zUid FROM zChkTran"), 503) << "the oldest two were merged";
    EXPECT_EQ(db_xvq_chktran_purger(a), 1);
    xvq_commit(a);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkTran"), 0);
}

// B is connected but never uses chunk 90. What selects the in-place write is the use of the chunk,
// not the number of open sessions.
TEST_F(Commit, SansAutreUtilisateurEcritSurPlace)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true);
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    db_xvq_chunk_utiliser(a, 90);
    db_objet oa = tenir(a, ca, 41);
    ASSERT_EQ(renommer(a, ca, oa, "Martin"), 0u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient"), 1) << "changed in place";
    EXPECT_EQ(valeur(a, "SELECT zTransNo FROM zClient"), 0);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkTran"), 0);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zNeedUpd = '1'"), 0);

    db_objet neuf = 0;
    // Read after the sessions are open and the first rename is done, so that the new object's key
    // is the only number drawn between this value and the check.
    long avant = valeur(a, "SELECT zLastUid FROM zControl");
    ASSERT_EQ(renommer(a, ca, 0, "Nouveau", &neuf), 0u);
    uint32_t k = db_x_cle_objet(a, neuf);
    EXPECT_EQ(long(k), avant + 1) << "a new object's key comes from the shared generator";
    EXPECT_EQ(db_fid_trouver(a, ca.classe, k, nullptr), neuf);
    EXPECT_EQ(valeur(a, "SELECT zTransNo FROM zClient WHERE K = " + std::to_string(k)), 0);
}

TEST_F(Commit, VerrouDUnAutreRefuse)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true);
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    // B's lock must be in place before A's transaction ends, since the refusal comes from that
    // commit and not from holding or changing the client in memory.
    ASSERT_EQ(db_xvq_chunk_verrouiller(b, 90, 1), uid(b));
    db_objet oa = tenir(a, ca, 41);
    EXPECT_NE(renommer(a, ca, oa, "Martin"), 0u);
    EXPECT_EQ(a->etat->code_refus, ERR_VERROUILLE);
    EXPECT_EQ(a->etat->chunk_refus, 90u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zClient"), 1) << "nothing written";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkTran"), 0);
    EXPECT_EQ(db_xvq_chunk_locker_uid(a, 90), uid(b)) << "the other session's lock is untouched";
}

} // namespace

namespace {

/* A refresh whose database commit fails (a deferred check of the server refuses it) leaves no
** engine transaction of its own open behind it: the error reaches the caller with the database
** as it was before the refresh. */
TEST_F(Commit, RafraichissementDontLaValidationEchoue)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    client ca = declarer(a, true), cb = declarer(b, false);
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    db_objet oa = tenir(a, ca, 41), ob = tenir(b, cb, 41);
    ASSERT_EQ(renommer(a, ca, oa, "Martin"), 0u);
    sql(a, "CREATE FUNCTION refus() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RAISE EXCEPTION ''refus''; END'");
    // A refresh lowers zNbUpdate, and that update fires the trigger. Being deferred, it raises its
    // error only at the database commit, once the refresh has done its work. It is installed after
    // A's commit so that it cannot disturb that one.
    sql(a, "CREATE CONSTRAINT TRIGGER t_refus AFTER UPDATE ON zChkTran DEFERRABLE INITIALLY DEFERRED "
           "FOR EACH ROW EXECUTE PROCEDURE refus()");
    // The current transaction and its open count are noted before the failing call; an engine
    // transaction left open by the refresh would show up in one or the other.
    db_objet racine = b->trans_courante;
    uint16_t ouverts = db_brut<db_corps_trans>(b, racine)->nb_open;
    EXPECT_NE(code_leve([&] { db_xvq_refresh(b, 0); }), 0) << "the refused commit is an error";
    EXPECT_EQ(b->trans_courante, racine);
    EXPECT_EQ(db_brut<db_corps_trans>(b, racine)->nb_open, ouverts) << "the refresh's engine transaction was given up";
    EXPECT_EQ(nom(b, cb, ob), "Dupont") << "nothing of what the database did not keep";
    // Leaving a chunk with a pending transaction also updates zChkTran, so the trigger is removed
    // before the sessions end.
    sql(a, "DROP TRIGGER t_refus ON zChkTran");
}

} // namespace
