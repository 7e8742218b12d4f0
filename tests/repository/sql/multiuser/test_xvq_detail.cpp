/*
** What a commit tells the other sessions beyond its changed rows: the
** collections that gained or lost a member (a session holding one drops it
** and reads it again), a changed link to an object the transaction left
** alone, and an object listed under the chunk its link reaches.  Tables and
** their columns, two sessions on PostgreSQL.
*/
#include "xvq_test.h"

#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"

#include "platform/base/erreur.h"

#include <algorithm>

namespace {

struct Detail : Multi {
    /* Numbers of the storage classes and of the key column that keeps a table's columns. */
    enum : uint32_t { N_TABLE = 1, N_COLONNE = 2, N_LE_TABLE = 5 };
    struct modele {
        db_objet table = 0, colonne = 0, t_nom = 0, c_nom = 0, le_table = 0, les_colonne = 0;
    };
    /* Tables and their columns as every session's binding declares them, the link marked as one
    ** whose ends may lie in different chunks; the first session makes the tables. */
    modele declarer(xvq_contexte* s, bool ddl)
    {
        modele m;
        db_objet udint = s->classes[DBC_UDINT], usint = s->classes[DBC_USINT], texte = s->classes[DBC_HSTRING];
        m.table = db_class_creer(s, 0, tag4("TABL"), "tabl", s->classes[DBC_LOB], 0, 0, 1);
        m.colonne = db_class_creer(s, 0, tag4("COLO"), "colonne", s->classes[DBC_LOB], 0, 0, 1);
        for (db_objet c : {m.table, m.colonne}) {
            db_classe_corps(s, c)->hc_vob = s->classes[XVQC_VOB];
            if (db_objet vc = db_classe_corps(s, c)->hc_vec) db_classe_corps(s, vc)->hc_vob = s->classes[XVC_VVEC];
        }
        db_objet tt = db_slot_base_creer(s, m.table, "transno", DB_FIN, 0, udint);
        db_objet tc = db_slot_base_creer(s, m.colonne, "transno", DB_FIN, 0, udint);
        m.t_nom = db_slot_base_creer(s, m.table, "nom", DB_FIN, 0, texte);
        m.c_nom = db_slot_base_creer(s, m.colonne, "nom", DB_FIN, 0, texte);
        db_objet rel = db_obj_nomme_creer(s, "tabl-colonne");
        db_objet bp = db_link_creer(s, rel, m.table, 0, 0, 0xFFFFFFFF);
        db_objet be = db_link_creer(s, rel, m.colonne, 1, 0, 1);
        m.les_colonne = db_slot_link_creer(s, m.table, "les_colonne", DB_FIN, bp);
        m.le_table = db_slot_link_creer(s, m.colonne, "le_table", DB_FIN, be);
        db_lien_marquer(s, be, 0x180);
        auto table = [&](db_objet classe, db_objet transno, uint32_t n, const char* nom) {
            xvq_xclass* xc = db_xvq_xclass_creer(s, classe, n, nom);
            xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
            xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
            xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
            db_xvq_xslot_delta_creer(s, xc, transno, k, tn, st);
            return xc;
        };
        xvq_xclass* xt = table(m.table, tt, N_TABLE, "zTabl");
        db_xvq_xslot_base_creer(s, xt, m.t_nom, 4, "nom", texte);
        xvq_xclass* xc = table(m.colonne, tc, N_COLONNE, "zColonne");
        db_xvq_xslot_base_creer(s, xc, m.c_nom, 4, "nom", texte);
        db_xvq_xslot_fkey_creer(s, xc, m.le_table, N_LE_TABLE, "le_table", udint, xt);
        if (ddl)
            for (xvq_xclass* x : {xt, xc}) {
                s->flux->vider();
                db_xvq_texte_ddl(s, x, s->flux);
                sql(s, s->flux->texte);
            }
        return m;
    }
    /* An object of `classe` held loaded by a session, in the chunk of key `chunk`. */
    db_objet tenir(xvq_contexte* s, const modele& m, db_objet classe, uint32_t cle, uint32_t chunk)
    {
        db_objet c = db_fid_trouver_ou_creer(s, m.table, chunk, nullptr);
        db_objet o = db_fid_trouver_ou_creer(s, classe, cle, nullptr);
        db_brut<db_corps_fvob>(s, o)->hchunk = c;
        db_objet h = 0;
        db_slot_get(s, classe == m.table ? m.t_nom : m.c_nom, o, &h);
        return o;
    }
    /* The keys of a table's columns, as the session reads them (loading them when it must). */
    static std::vector<uint32_t> colonnes(xvq_contexte* s, const modele& m, db_objet table)
    {
        std::vector<uint32_t> r;
        db_objet c = 0;
        db_objet e = db_slot_venum_debut(s, m.les_colonne, table, &c);
        while (db_enum_suivant(s, e)) r.push_back(db_x_cle_objet(s, c));
        db_enum_fin(s, e);
        std::sort(r.begin(), r.end());
        return r;
    }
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
    /* A top-level transaction of the repository layer; fails the test when the commit refuses. */
    template <class F>
    void transaction(xvq_contexte* s, F f)
    {
        db_contexte* t = db_trans_debut(s, DB_TF_TOP);
        f(t);
        db_arg r = db_trans_fin(t, nullptr, nullptr);
        EXPECT_EQ(r, 0u);
        if (r) db_trans_annuler(t);
        else db_trans_valider(t);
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
