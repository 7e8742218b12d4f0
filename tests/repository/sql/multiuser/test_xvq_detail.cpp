/*
** What a commit tells the other sessions beyond its changed rows: the
** collections that gained or lost a member (a session holding one drops it
** and reads it again), a changed link to an object the transaction left
** alone, and an object listed under the chunk its link reaches.  Tables and
** their columns, two sessions on PostgreSQL.
*/
#include "xvq_test.h"

#include "platform/base/erreur.h"

namespace {

struct Detail : TablesColonnes {
    /* The detail entries of the zChkTran rows of a chunk. */
    static std::vector<std::array<uint32_t, 3>> detail(xvq_contexte* s, uint32_t chunk)
    {
        xvq_chktran_curseur c;
        db_xvq_chktran_lire(s, &c, chunk, 0, nullptr);
        std::vector<std::array<uint32_t, 3>> r;
        xvq_chktran_ligne l;
        while (db_xvq_chktran_suivant(s, &c, &l))
            for (const xvq_detail_entree& e : l.detail) r.push_back({e.numero, e.cle, e.flags});
        db_xvq_chktran_fin(s, &c);
        xvq_commit(s);
        return r;
    }
};

using entree = std::array<uint32_t, 3>;

/* A column added to a table: the session that adds it had not read the table's list (its commit
** goes through, and the list then reads both); the other session's list, loaded before, is read
** again after its refresh and shows the new member. */
TEST_F(Detail, ColonneAjouteeRelueParLAutreSession)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    modele ma = declarer(a, true), mb = declarer(b, false);
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (50, 0, 1, 'client')");
    sql(a, "INSERT INTO zColonne (K, zTransNo, zStatus, nom, le_table) VALUES (60, 0, 1, 'id', 50)");
    db_xvq_chunk_utiliser(a, 90);
    db_xvq_chunk_utiliser(b, 90);
    db_objet ta = tenir(a, ma, ma.table, 50, 90), tb = tenir(b, mb, mb.table, 50, 90);
    ASSERT_EQ(colonnes(b, mb, tb), (std::vector<uint32_t>{60}));

    db_objet neuve = 0;
    transaction(a, [&](db_contexte* t) {
        neuve = db_new(t, ma.colonne);
        db_brut<db_corps_fvob>(t, neuve)->hchunk = db_fid_trouver(t, ma.table, 90, nullptr);
        db_objet h = db_hstring_creer(t, "nom");
        db_slot_put(t, ma.c_nom, neuve, &h);
        db_slot_put(t, ma.le_table, neuve, &ta);
    });
    uint32_t k = db_x_cle_objet(a, neuve);
    ASSERT_GT(k, 1000u);
    EXPECT_EQ(colonnes(a, ma, ta), (std::vector<uint32_t>{60, k}));
    std::vector<entree> d = detail(a, 90);
    EXPECT_EQ(d, (std::vector<entree>{{N_COLONNE, k, 1}, {N_LE_TABLE, 50, 0x4000}}))
        << "the new object, then the collection it joined: its key column and its owner";

    db_brut<db_corps_database>(b, b->racine)->trace |= 0x20;
    std::string trace;
    err_set_sortie([&](const char* t) { trace += t; });
    EXPECT_EQ(db_xvq_refresh(b, 0), 1);
    std::vector<uint32_t> lues = colonnes(b, mb, tb);
    err_set_sortie(nullptr);
    EXPECT_EQ(lues, (std::vector<uint32_t>{60, k}));
    EXPECT_NE(trace.find("Loading VVEC"), std::string::npos) << "the list was dropped and read again: " << trace;
}

/* A column moved from a table of one chunk to a table of another: its entry says the link
** changed to an object the transaction left alone, it is told to the users of the other
** chunk too, and both tables' lists are read again by the other session. */
TEST_F(Detail, LienChangeVersUnAutreChunk)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    modele ma = declarer(a, true), mb = declarer(b, false);
    EXPECT_TRUE(db_classe_corps(a, ma.colonne)->status & 0x40) << "a column's class reaches other chunks";
    sql(a, "UPDATE zControl SET zLastUid = 1000");
    sql(a, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (50, 0, 1, 'client')");
    sql(a, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (51, 0, 1, 'commande')");
    sql(a, "INSERT INTO zColonne (K, zTransNo, zStatus, nom, le_table) VALUES (60, 0, 1, 'id', 50)");
    for (xvq_contexte* s : {a, b})
        for (uint32_t c : {90u, 91u}) db_xvq_chunk_utiliser(s, c);
    db_objet t50 = tenir(a, ma, ma.table, 50, 90), t51 = tenir(a, ma, ma.table, 51, 91);
    db_objet c60 = tenir(a, ma, ma.colonne, 60, 90);
    ASSERT_EQ(colonnes(a, ma, t50), (std::vector<uint32_t>{60}));
    ASSERT_EQ(colonnes(a, ma, t51), (std::vector<uint32_t>{}));
    db_objet b50 = tenir(b, mb, mb.table, 50, 90), b51 = tenir(b, mb, mb.table, 51, 91);
    ASSERT_EQ(colonnes(b, mb, b50), (std::vector<uint32_t>{60}));
    ASSERT_EQ(colonnes(b, mb, b51), (std::vector<uint32_t>{}));

    transaction(a, [&](db_contexte* t) { db_slot_put(t, ma.le_table, c60, &t51); });
    EXPECT_EQ(detail(a, 90), (std::vector<entree>{{N_COLONNE, 60, 0x8002}, {N_LE_TABLE, 50, 0x4000}}))
        << "its own chunk: the changed link, and the list it left";
    EXPECT_EQ(detail(a, 91), (std::vector<entree>{{N_COLONNE, 60, 0x2002}, {N_LE_TABLE, 51, 0x4000}}))
        << "the chunk it reaches: the object from elsewhere, and the list it joined";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zColonne WHERE K = 60"), 2) << "written once, under its own chunk";

    EXPECT_EQ(db_xvq_refresh(b, 0), 1);
    EXPECT_EQ(colonnes(b, mb, b50), (std::vector<uint32_t>{}));
    EXPECT_EQ(colonnes(b, mb, b51), (std::vector<uint32_t>{60}));
}

} // namespace
