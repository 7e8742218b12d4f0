/*
** A collection read from storage inside a transaction that changed it
** before it was read (a column added to, taken from or moved between tables
** whose lists the session never read): the transaction sees the members
** storage holds and its own changes, a rollback leaves what storage holds,
** a level nested in it sees its parent's changes and its own, and a commit
** writes the change and tells the other session.  Tables and their columns,
** two sessions on PostgreSQL.
*/
#include "xvq_test.h"

#include <functional>

namespace {

struct Vecteurs : TablesColonnes {
    xvq_contexte* a = nullptr;
    xvq_contexte* b = nullptr;
    modele ma, mb;

    void SetUp() override
    {
        TablesColonnes::SetUp();
        if (IsSkipped()) return;
        a = session();
        b = session();
        ASSERT_TRUE(a && b);
        ma = declarer(a, true);
        mb = declarer(b, false);
        sql(a, "UPDATE zControl SET zLastUid = 1000");
        db_xvq_chunk_utiliser(a, 90);
        db_xvq_chunk_utiliser(b, 90);
    }
    /* Table `k` with its columns, as session A commits them. */
    void ecrire(uint32_t k, std::initializer_list<uint32_t> cols)
    {
        sql(a, "INSERT INTO zTabl (K, zTransNo, zStatus, nom) VALUES (" + std::to_string(k) + ", 0, 1, 't')");
        for (uint32_t c : cols)
            sql(a, "INSERT INTO zColonne (K, zTransNo, zStatus, nom, le_table) VALUES (" + std::to_string(c) +
                       ", 0, 1, 'c', " + std::to_string(k) + ")");
    }
    /* A column made in transaction `t`, in table `table`. */
    db_objet nouvelle(db_contexte* t, const modele& m, db_objet table)
    {
        db_objet c = db_new(t, m.colonne);
        db_brut<db_corps_fvob>(t, c)->hchunk = db_fid_trouver(t, m.table, 90, nullptr);
        db_objet h = db_hstring_creer(t, "neuve");
        db_slot_put(t, m.c_nom, c, &h);
        db_slot_put(t, m.le_table, c, &table);
        return c;
    }
    /* B's stored object of class `classe` and key `k`, not loaded. */
    db_objet chez_b(db_objet classe, uint32_t k) { return db_fid_trouver_ou_creer(b, classe, k, nullptr); }
    static std::vector<db_objet> tries(std::vector<db_objet> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

/* Two tables of B whose lists were never read (p: columns x and y, q: column z), changed in one
** transaction, then read in it, then the transaction rolled back. */
struct jeu {
    db_objet p, q, x, y, z;
};
struct cas {
    const char* quoi;
    std::function<std::array<std::vector<db_objet>, 2>(Vecteurs& f, db_contexte* t, const jeu& j)> changer;
};

TEST_F(Vecteurs, UnChangementFaitAvantLaLectureResteAuNiveauDeSaTransaction)
{
    const cas les_cas[] = {
        {"a new column joins the table",
         [](Vecteurs& f, db_contexte* t, const jeu& j) {
             db_objet n = f.nouvelle(t, f.mb, j.p);
             return std::array{tries({j.x, j.y, n}), tries({j.z})};
         }},
        {"a column leaves it",
         [](Vecteurs& f, db_contexte* t, const jeu& j) {
             db_slot_put(t, f.mb.le_table, j.y, nullptr);
             return std::array{tries({j.x}), tries({j.z})};
         }},
        {"a column is deleted",
         [](Vecteurs&, db_contexte* t, const jeu& j) {
             db_obj_release(t, j.y);
             return std::array{tries({j.x}), tries({j.z})};
         }},
        {"a column moves in from the other table",
         [](Vecteurs& f, db_contexte* t, const jeu& j) {
             db_slot_put(t, f.mb.le_table, j.z, &j.p);
             return std::array{tries({j.x, j.y, j.z}), tries({})};
         }},
        {"a column moves out to the other table, another joins",
         [](Vecteurs& f, db_contexte* t, const jeu& j) {
             db_slot_put(t, f.mb.le_table, j.y, &j.q);
             db_objet n = f.nouvelle(t, f.mb, j.p);
             return std::array{tries({j.x, n}), tries({j.y, j.z})};
         }},
    };
    uint32_t k = 100;
    for (const cas& c : les_cas) {
        SCOPED_TRACE(c.quoi);
        uint32_t kp = k++, kq = k++, kx = k++, ky = k++, kz = k++;
        ecrire(kp, {kx, ky});
        ecrire(kq, {kz});
        jeu j{tenir(b, mb, mb.table, kp, 90), tenir(b, mb, mb.table, kq, 90), chez_b(mb.colonne, kx),
              chez_b(mb.colonne, ky), chez_b(mb.colonne, kz)};
        db_contexte* t = db_trans_debut(b, DB_TF_TOP);
        auto attendus = c.changer(*this, t, j);
        EXPECT_EQ(membres(t, mb, j.p), attendus[0]) << "what storage holds, and the transaction's change";
        EXPECT_EQ(membres(t, mb, j.q), attendus[1]);
        db_trans_annuler(t);
        EXPECT_EQ(membres(b, mb, j.p), tries({j.x, j.y})) << "the rollback leaves what storage holds";
        EXPECT_EQ(membres(b, mb, j.q), tries({j.z}));
    }
}

/* A level nested in the transaction (a trigger pass) reads the list: it sees its parent's change
** and its own; its rollback leaves the parent's, the parent's leaves what storage holds. */
TEST_F(Vecteurs, UnNiveauImbriqueLitLesChangementsDeSonParentEtLesSiens)
{
    ecrire(50, {60, 61});
    db_objet p = tenir(b, mb, mb.table, 50, 90), x = chez_b(mb.colonne, 60), y = chez_b(mb.colonne, 61);
    db_contexte* t = db_trans_debut(b, DB_TF_TOP);
    db_objet n1 = nouvelle(t, mb, p);
    db_contexte* t2 = db_trans_debut(t, 0);
    db_objet n2 = nouvelle(t2, mb, p);
    EXPECT_EQ(membres(t2, mb, p), tries({x, y, n1, n2}));
    db_trans_annuler(t2);
    EXPECT_EQ(membres(t, mb, p), tries({x, y, n1}));
    db_trans_annuler(t);
    EXPECT_EQ(membres(b, mb, p), tries({x, y}));
}

/* A column added to a list never read, the list then read in the transaction: the commit goes
** through, writes the column, and the other session, which holds the list, reads it again. */
TEST_F(Vecteurs, UneColonneLueAvantLaValidationEstEcriteEtVueDeLAutreSession)
{
    ecrire(50, {60, 61});
    db_objet pa = tenir(a, ma, ma.table, 50, 90), pb = tenir(b, mb, mb.table, 50, 90);
    ASSERT_EQ(colonnes(a, ma, pa), (std::vector<uint32_t>{60, 61}));
    db_objet n = 0;
    transaction(b, [&](db_contexte* t) {
        n = nouvelle(t, mb, pb);
        EXPECT_EQ(membres(t, mb, pb).size(), 3u);
    });
    uint32_t k = db_x_cle_objet(b, n);
    ASSERT_GT(k, 1000u);
    EXPECT_EQ(colonnes(b, mb, pb), (std::vector<uint32_t>{60, 61, k}));
    EXPECT_EQ(valeur(a, "SELECT le_table FROM zColonne WHERE K = " + std::to_string(k)), 50);
    EXPECT_EQ(db_xvq_refresh(a, 0), 1);
    EXPECT_EQ(colonnes(a, ma, pa), (std::vector<uint32_t>{60, 61, k}));
}

} // namespace
