/*
** Chunk use and chunk locks between two sessions on PostgreSQL: a lock
** refused to the second session, the holders told and read again, the
** pending transactions counted for a session that starts using a chunk,
** temporary uses.
*/
#include "xvq_test.h"

#include "repository/store/db_modele.h"

namespace {

using Chunks = Multi;

TEST_F(Chunks, VerrouRefuseALaDeuxiemeSession)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    db_xvq_chunk_utiliser(a, 50);
    db_xvq_chunk_utiliser(b, 50);
    std::string lupd = "SELECT zNeedLUpd FROM zConnect WHERE zUid = ";

    EXPECT_EQ(db_xvq_chunk_verrouiller(a, 50, 1), uid(a));
    EXPECT_EQ(valeur(a, lupd + std::to_string(uid(b))), 1) << "the other user of the chunk is told";
    EXPECT_EQ(valeur(a, lupd + std::to_string(uid(a))), 0) << "not the locking one";
    EXPECT_EQ(db_xvq_chunk_verrou_partage(a, 50), uid(a));

    EXPECT_EQ(db_xvq_chunk_verrouiller(b, 50, 1), uid(a)) << "refused: the holder answers";
    EXPECT_EQ(db_xvq_chunk_verrouiller(b, 50, 0), uid(a)) << "nor can it unlock another's lock";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zLocked = '1'"), 1);
    EXPECT_EQ(db_xvq_chunk_locker_uid(b, 50), uid(a));

    std::string user;
    EXPECT_EQ(db_xvq_chunk_used_by(b, 50, &user), 1);
    EXPECT_EQ(user, pg.utilisateur);
    EXPECT_EQ(db_xvq_chunk_used_by(b, 51, &user), 0);

    /* B's refused attempt recorded the holder; when A lets go, reading the locks again tells B. */
    EXPECT_EQ(db_xvq_chunk_verrou_partage(b, 50), uid(a));
    EXPECT_EQ(db_xvq_chunk_verrouiller(a, 50, 0), 0u);
    vus.verrous_changes.clear();
    db_xvq_verrous_rafraichir(b);
    ASSERT_EQ(vus.verrous_changes.size(), 1u);
    EXPECT_EQ(vus.verrous_changes[0], 50u);
    EXPECT_EQ(db_xvq_chunk_verrou_partage(b, 50), 0u);
    db_xvq_verrous_rafraichir(b);
    EXPECT_EQ(vus.verrous_changes.size(), 1u) << "nothing changed since";
    ASSERT_EQ(db_xvq_chunk_verrouiller(a, 50, 1), uid(a));

    /* Leaving a locked chunk ends the lock and tells every user, the leaving one included. */
    sql(a, "UPDATE zConnect SET zNeedLUpd = '0'");
    db_xvq_chunk_liberer(a, 50, 0);
    EXPECT_EQ(db_xvq_chunk_locker_uid(b, 50), 0u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zNeedLUpd = '1'"), 2);
    EXPECT_EQ(db_xvq_chunk_verrouiller(b, 50, 1), uid(b));

    /* A chunk this session does not use cannot carry its lock. */
    EXPECT_EQ(db_xvq_chunk_verrouiller(a, 77, 1), 0u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 77"), 0);

    sql(a, "UPDATE zConnect SET zNeedLUpd = '0'");
    db_xvq_needlupd_signaler(a, 1, 1);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zNeedLUpd = '1'"), 0) << "the root chunk is never told";
}

TEST_F(Chunks, UsageCompteLesTransactionsEnAttente)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    uint32_t base = a->etat->base->z_trans_upd;
    auto ligne = [&](int uid, uint32_t chunk, uint32_t trans) {
        sql(a, "INSERT INTO zChkTran (zUid, zConnectK, zChunkK, zTransNo, zNbUpdate) VALUES (" + std::to_string(uid) +
                   ", 99, " + std::to_string(chunk) + ", " + std::to_string(trans) + ", 0)");
    };
    ligne(100, 60, base + 1);
    ligne(101, 60, base + 2);
    ligne(102, 60, base);        /* already in the baseline */
    ligne(103, 61, base + 1);    /* another chunk */
    std::string upd = "SELECT zNeedUpd FROM zConnect WHERE zUid = " + std::to_string(uid(a));

    db_xvq_chunk_utiliser(a, 62);
    EXPECT_EQ(valeur(a, upd), 0) << "nothing pending on 62";
    db_xvq_chunk_utiliser(a, 60);
    EXPECT_EQ(valeur(a, "SELECT SUM(zNbUpdate) FROM zChkTran WHERE zUid IN (100, 101)"), 2);
    EXPECT_EQ(valeur(a, "SELECT zNbUpdate FROM zChkTran WHERE zUid = 102"), 0);
    EXPECT_EQ(valeur(a, "SELECT zNbUpdate FROM zChkTran WHERE zUid = 103"), 0);
    EXPECT_EQ(valeur(a, upd), 1) << "the session must now refresh";
    EXPECT_EQ(db_xvq_needupd_lire(a), 1);

    db_xvq_chunk_liberer(a, 60, 0);
    EXPECT_EQ(valeur(a, "SELECT SUM(zNbUpdate) FROM zChkTran"), 0) << "leaving the chunk takes the count back";
}

TEST_F(Chunks, UsagesTemporaires)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    std::string tmp = "SELECT zTmp FROM zChkUsed WHERE zChunkK = 70 AND zConnectK = " + std::to_string(uid(a));

    EXPECT_EQ(db_xvq_chunk_est_charge(a, 1), 1u) << "the root chunk is always there";
    EXPECT_EQ(db_xvq_chunk_assurer(a, 70), 0u) << "reached through a link: not loaded";
    EXPECT_EQ(valeur(a, tmp), 1);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 70), 2u);
    EXPECT_EQ(db_xvq_chunk_assurer(a, 70), 2u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 70"), 1) << "reaching it again adds nothing";

    db_xvq_chunk_utiliser(a, 70);
    EXPECT_EQ(valeur(a, tmp), 0) << "entering the chunk table makes the use a plain one";
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 70), 1u);
    db_xvq_chunk_liberer(a, 70, 1);
    EXPECT_EQ(valeur(a, tmp), 1) << "left as a temporary chunk";

    db_xvq_chunk_assurer(a, 71);
    std::vector<uint32_t> supprimes{71};
    EXPECT_EQ(db_xvq_chunk_vec_purger(a, &supprimes), 1);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 71"), 0);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 71), 0u);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 70), 2u);
    EXPECT_EQ(db_xvq_chunk_vec_purger(a, nullptr), 1);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 70"), 0);
    EXPECT_EQ(db_xvq_chunk_vec_purger(b, nullptr), 0) << "a session that never used a chunk temporarily";
}

/* An object loaded on first touch makes its chunk used by the session, once. */
TEST_F(Chunks, ObjetChargeEnregistreSonChunk)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    db_contexte* bd = ouvertes[0];
    db_objet classe = db_class_creer(bd, 0, tag4("CLIE"), "client", bd->classes[DBC_LOB], 0, 0, 1);
    db_classe_corps(bd, classe)->hc_vob = bd->classes[XVQC_VOB];
    db_objet s_transno = db_slot_base_creer(bd, classe, "transno", DB_FIN, 0, bd->classes[DBC_UDINT]);
    db_objet s_nom = db_slot_base_creer(bd, classe, "nom", DB_FIN, 0, bd->classes[DBC_HSTRING]);
    db_objet udint = bd->classes[DBC_UDINT], usint = bd->classes[DBC_USINT];
    xvq_xclass* xc = db_xvq_xclass_creer(a, classe, 1, "zClient");
    xvq_xslot* k = db_xvq_xslot_key_creer(a, xc, 0, 1, "K", udint, XS_PKEY);
    xvq_xslot* tn = db_xvq_xslot_base_creer(a, xc, 0, 2, "zTransNo", udint);
    xvq_xslot* st = db_xvq_xslot_base_creer(a, xc, 0, 3, "zStatus", usint);
    db_xvq_xslot_delta_creer(a, xc, s_transno, k, tn, st);
    db_xvq_xslot_base_creer(a, xc, s_nom, 4, "nom", bd->classes[DBC_HSTRING]);
    a->flux->vider();
    db_xvq_texte_ddl(a, xc, a->flux);
    sql(a, a->flux->texte);
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (41, 0, 1, 'Dupont')");
    sql(a, "INSERT INTO zClient (K, zTransNo, zStatus, nom) VALUES (42, 0, 1, 'Durand')");

    db_objet projet = db_fid_trouver_ou_creer(bd, classe, 90, nullptr);
    for (uint32_t cle : {41u, 42u}) {
        db_objet o = db_fid_trouver_ou_creer(bd, classe, cle, nullptr);
        ASSERT_TRUE(db_vob_non_charge(bd, o));
        db_brut<db_corps_fvob>(bd, o)->hchunk = projet;
        db_objet h = 0;
        ASSERT_TRUE(db_slot_get(bd, s_nom, o, &h)) << "the first touch loads it";
    }
    EXPECT_EQ(valeur(a, "SELECT zTmp FROM zChkUsed WHERE zChunkK = 90"), 1) << "used temporarily, reached by a load";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 90"), 1);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 90), 2u);
}

} // namespace
