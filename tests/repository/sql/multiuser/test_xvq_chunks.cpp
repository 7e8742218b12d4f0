/*
** Chunk use and chunk locks between two sessions on PostgreSQL: a lock
** refused to the second session, the holders told and read again, the
** pending transactions counted for a session that starts using a chunk,
** temporary uses; what reading a list whose members may lie in other chunks
** registers, the control transaction around it, and a failed read; an object
** whose links lead into other chunks, and the lists of a new object.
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
    EXPECT_EQ(db_xvq_chunk_assurer(a, 70, 0), 0u) << "reached through a link: not loaded";
    EXPECT_EQ(valeur(a, tmp), 1);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 70), 2u);
    EXPECT_EQ(db_xvq_chunk_assurer(a, 70, 0), 2u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 70"), 1) << "reaching it again adds nothing";

    db_xvq_chunk_utiliser(a, 70);
    EXPECT_EQ(valeur(a, tmp), 0) << "entering the chunk table makes the use a plain one";
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 70), 1u);
    db_xvq_chunk_liberer(a, 70, 1);
    EXPECT_EQ(valeur(a, tmp), 1) << "left as a temporary chunk";

    db_xvq_chunk_assurer(a, 71, 0);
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

/* Tables whose lists of columns are reached through a link marked as crossing chunks. */
struct ListesEntreChunks : TablesColonnes {
    /* Tables 50 and 51 (column 60 in 50), held by the session as part of chunk 90, then reached in `chunk`. */
    std::array<db_objet, 2> tables(xvq_contexte* s, const modele& m, uint32_t chunk)
    {
        db_xvq_chunk_utiliser(s, 90);
        std::array<db_objet, 2> t{tenir(s, m, m.table, 50, 90), tenir(s, m, m.table, 51, 90)};
        db_objet c = db_fid_trouver_ou_creer(s, m.table, chunk, nullptr);
        for (db_objet o : t) db_brut<db_corps_fvob>(s, o)->hchunk = c;
        return t;
    }
    void ecrire(xvq_contexte* s)
    {
        sql(s, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (50, 0, 1, 'client')");
        sql(s, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (51, 0, 1, 'commande')");
        sql(s, "INSERT INTO zColonne (K, zTransNo, zStatus, nom, le_table) VALUES (60, 0, 1, 'id', 50)");
    }
};

/* The owner's chunk of such a list is made used by the session when the list is read: a temporary
** use when the session did not use it, once. */
TEST_F(ListesEntreChunks, LaListeEnregistreLeChunkDeSonProprietaireUneFois)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    modele m = declarer(a, true);
    ecrire(a);
    auto [t50, t51] = tables(a, m, 95);
    std::string lignes = "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 95";
    ASSERT_EQ(valeur(a, lignes), 0);
    EXPECT_EQ(colonnes(a, m, t50), std::vector<uint32_t>{60});
    EXPECT_EQ(valeur(a, "SELECT zTmp FROM zChkUsed WHERE zChunkK = 95"), 1) << "reached by a list: a temporary use";
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 95), 2u);
    EXPECT_EQ(colonnes(a, m, t51), std::vector<uint32_t>{});
    EXPECT_EQ(valeur(a, lignes), 1) << "reached again: nothing more registered";
    EXPECT_EQ(a->etat->base->ctrl_tenu, 0);
}

/* A link marked as crossing chunks without the storage's mark: the read and what it registers run
** as one control transaction, taken inside the load and released at its end. */
TEST_F(ListesEntreChunks, SansLaMarqueDuStockageLaLectureEstUneTransactionDeControle)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    modele m = declarer(a, true, 0x80);
    ecrire(a);
    auto [t50, t51] = tables(a, m, 95);
    int pendant = 0, hors = 0;
    vus.pendant_attente = [&] {
        xvq_session* b = a->etat->base;
        ++((b->ctrl_tenu && (b->flags & XSF_VECTEUR)) ? pendant : hors);
    };
    EXPECT_EQ(colonnes(a, m, t50), std::vector<uint32_t>{60});
    vus.pendant_attente = nullptr;
    EXPECT_EQ(pendant, 1) << "zControl claimed once, while the list loads";
    EXPECT_EQ(hors, 0);
    EXPECT_EQ(a->etat->base->ctrl_tenu, 0);
    EXPECT_EQ(valeur(a, "SELECT zConnectK FROM zControl"), 0) << "and released with the commit";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 95"), 0) << "the owner's chunk is not registered";
}

/* A read that fails leaves the session counted as lost, and never leaves zControl claimed (a
** session that watches reads the control tables on its own connection). */
TEST_F(ListesEntreChunks, UneLectureQuiEchoueFaitPerdreLaSession)
{
    xvq_contexte* temoin = session();
    ASSERT_NE(temoin, nullptr);
    bool premiere = true;
    for (uint16_t marque : {uint16_t(0x180), uint16_t(0x80), uint16_t(0)}) {
        SCOPED_TRACE(marque);
        xvq_contexte* a = session();
        ASSERT_NE(a, nullptr);
        modele m = declarer(a, premiere, marque);
        if (premiere) ecrire(a);
        premiere = false;
        auto [t50, t51] = tables(a, m, 95);
        pg_admin(pg, pilote, "ALTER TABLE zColonne RENAME TO zColonneAilleurs", base);
        EXPECT_NE(code_leve([&] { colonnes(a, m, t50); }), 0);
        pg_admin(pg, pilote, "ALTER TABLE zColonneAilleurs RENAME TO zColonne", base);
        EXPECT_EQ(uid(a), 0u) << "the session no longer trusts what it holds";
        EXPECT_EQ(a->etat->base->ctrl_tenu, 0);
        EXPECT_FALSE(a->etat->base->flags & XSF_VECTEUR);
        EXPECT_EQ(valeur(temoin, "SELECT zConnectK FROM zControl"), 0) << "zControl is free for the others";
    }
}

/* Columns with a second link to a table (the table they take their type from), both marked as
** crossing chunks: the column's class links into other chunks. */
struct LiensVersDAutresChunks : ListesEntreChunks {
    db_objet le_type = 0;
    void lier_type(xvq_contexte* s, const modele& m)
    {
        db_objet rel = db_obj_nomme_creer(s, "tabl-type");
        db_objet bp = db_link_creer(s, rel, m.table, 0, 0, 0xFFFFFFFF);
        db_objet be = db_link_creer(s, rel, m.colonne, 1, 0, 1);
        db_slot_link_creer(s, m.table, "les_type", DB_FIN, bp);
        le_type = db_slot_link_creer(s, m.colonne, "le_type", DB_FIN, be);
        db_lien_marquer(s, be, 0x180);
    }
};

/* Reaching such a column registers nothing, not even its own chunk: the answer is where its last
** link leads (1 a chunk of the table, 2 one used temporarily, 0 one not used); a link not set
** is not looked at. */
TEST_F(LiensVersDAutresChunks, UnObjetQuiMeneAilleursNEnregistreRien)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    modele m = declarer(a, true);
    lier_type(a, m);
    ASSERT_TRUE(db_classe_corps(a, m.colonne)->status & XVQ_CLASSE_AUTRES_CHUNKS);
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_assurer(a, 91, 0);
    /* Tables held loaded as part of chunk 90, then found in `chunk`. */
    auto table_dans = [&](uint32_t k, uint32_t chunk) {
        sql(a, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (" + std::to_string(k) + ", 0, 1, 't')");
        db_objet t = tenir(a, m, m.table, k, 90);
        db_brut<db_corps_fvob>(a, t)->hchunk = db_fid_trouver_ou_creer(a, m.table, chunk, nullptr);
        return t;
    };
    struct cas {
        uint32_t table, type;   /* chunks of the tables linked to (0: not linked) */
        uint32_t attendu;
    };
    const cas les_cas[] = {{90, 95, 0}, {95, 90, 1}, {95, 91, 2}, {91, 0, 2}, {0, 0, 0}};
    uint32_t k = 200;
    for (const cas& c : les_cas) {
        SCOPED_TRACE(std::to_string(c.table) + " " + std::to_string(c.type));
        db_objet cibles[2] = {c.table ? table_dans(k++, c.table) : 0, c.type ? table_dans(k++, c.type) : 0};
        db_objet chunk97 = db_fid_trouver_ou_creer(a, m.table, 97, nullptr);
        db_contexte* t = db_trans_debut(a, DB_TF_TOP);
        db_objet col = db_new(t, m.colonne);
        db_brut<db_corps_fvob>(t, col)->hchunk = chunk97;
        if (cibles[0]) db_slot_put(t, m.le_table, col, &cibles[0]);
        if (cibles[1]) db_slot_put(t, le_type, col, &cibles[1]);
        EXPECT_EQ(db_xvq_chunk_assurer(xvq_de(t), 97, col), c.attendu);
        db_trans_annuler(t);
    }
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK NOT IN (1, 90, 91)"), 0);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 97), 0u);
    EXPECT_EQ(db_xvq_chunk_assurer(a, 0, 0), 0u) << "no chunk";

    /* Loaded from the tables, as a first touch brings it: its chunk stays unregistered. */
    ecrire(a);
    db_xvq_chunk_utiliser(a, 97);
    db_objet t50 = tenir(a, m, m.table, 50, 97);
    db_xvq_chunk_liberer(a, 97, 0);
    db_objet c60 = tenir(a, m, m.colonne, 60, 98);
    ASSERT_FALSE(db_vob_non_charge(a, c60));
    db_objet lu = 0;
    ASSERT_TRUE(db_slot_get(a, m.le_table, c60, &lu));
    EXPECT_EQ(db_obj_identite(a, lu), t50);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK IN (97, 98)"), 0);
    EXPECT_EQ(db_xvq_chunk_est_charge(a, 98), 0u);
}

/* A new table's lists that may hold members of other chunks are made empty and loaded with it:
** read, they ask nothing of the tables, and they take the columns given them through the commit.
** Not in a transaction in load mode (a refresh's), nor for a class without such lists; a stored
** table's lists still come from the tables. */
TEST_F(ListesEntreChunks, LesListesDUnNouvelObjetSontVidesEtChargees)
{
    struct cas {
        uint16_t marque;
        uint32_t drapeaux;
        bool vides;
    };
    const cas les_cas[] = {
        {0x180, DB_TF_TOP, true}, {0x180, DB_TF_TOP | DB_TF_CHARGEMENT, false}, {0, DB_TF_TOP, false}};
    bool premiere = true;
    for (const cas& c : les_cas) {
        SCOPED_TRACE(std::to_string(c.marque) + " " + std::to_string(c.drapeaux));
        xvq_contexte* a = session();
        ASSERT_NE(a, nullptr);
        modele m = declarer(a, premiere, c.marque);
        if (premiere) {
            ecrire(a);
            sql(a, "UPDATE zControl SET zLastUid = 1000");
        }
        premiere = false;
        db_xvq_chunk_utiliser(a, 90);
        db_objet stockee = tenir(a, m, m.table, 50, 90);
        db_brut<db_corps_database>(a, a->racine)->trace |= 0x20;
        std::string trace;
        err_set_sortie([&](const char* x) { trace += x; });
        db_contexte* t = db_trans_debut(a, c.drapeaux);
        db_objet n = db_new(t, m.table);
        db_brut<db_corps_fvob>(t, n)->hchunk = db_fid_trouver(t, m.table, 90, nullptr);
        db_objet v = 0;
        db_slot_get(t, m.les_colonne, n, &v);
        EXPECT_EQ(v != 0, c.vides);
        if (v) {
            EXPECT_FALSE(db_vob_non_charge(t, v));
            EXPECT_EQ(db_vec_get_nb(t, v), 0u);
        }
        EXPECT_EQ(membres(t, m, n), std::vector<db_objet>{});
        db_objet stockees = 0;
        db_slot_get(a, m.les_colonne, stockee, &stockees);
        EXPECT_TRUE(stockees && db_vob_non_charge(a, stockees)) << "a stored table's list is read when used";
        err_set_sortie(nullptr);
        EXPECT_EQ(trace.find("VVEC"), std::string::npos) << trace;
        db_trans_annuler(t);
        db_brut<db_corps_database>(a, a->racine)->trace &= ~0x20u;
        if (!c.vides) continue;

        /* Given a column, committed, read again: from memory still. */
        db_objet table = 0, col = 0;
        transaction(a, [&](db_contexte* t2) {
            table = db_new(t2, m.table);
            col = db_new(t2, m.colonne);
            for (db_objet o : {table, col})
                db_brut<db_corps_fvob>(t2, o)->hchunk = db_fid_trouver(t2, m.table, 90, nullptr);
            db_slot_put(t2, m.le_table, col, &table);
            EXPECT_EQ(membres(t2, m, table), std::vector<db_objet>{col});
        });
        trace.clear();
        db_brut<db_corps_database>(a, a->racine)->trace |= 0x20;
        err_set_sortie([&](const char* x) { trace += x; });
        uint32_t kc = db_x_cle_objet(a, col);
        EXPECT_EQ(colonnes(a, m, table), std::vector<uint32_t>{kc});
        err_set_sortie(nullptr);
        db_brut<db_corps_database>(a, a->racine)->trace &= ~0x20u;
        EXPECT_EQ(trace.find("VVEC"), std::string::npos) << trace;
        EXPECT_EQ(valeur(a, "SELECT le_table FROM zColonne WHERE K = " + std::to_string(kc)),
                  long(db_x_cle_objet(a, table)));
    }
}

} // namespace
