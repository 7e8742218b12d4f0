/*
** Module X on SQLite: objects written as rows through their class's
** statement, the database closed and opened again, and the objects back
** on first touch; the versioning rule of the rows (the newest row not above
** the reader's transaction number, deletions, refresh).
*/
#include "stockage_test.h"

#include "repository/store/db_modele.h"

#include <cstring>

namespace {

// Fixture for the class-to-table mapping. The handles belong to the database currently open, so
// declarer_client must run again after a reopening to replace them; the tests then reach the
// object's values through these slots.
struct X : Stockage {
    db_objet classe = 0, s_transno = 0, s_nom = 0, s_n = 0;

    /* The class of clients and its table, declared as the binding would at each open. */
    void declarer_client()
    {
        classe = db_class_creer(bd, 0, tag4("CLIE"), "client", bd->classes[DBC_LOB], 0, 0, 1);
        // Makes instances of the class stored objects, which can exist as unloaded proxies and be
        // filled from a row on first touch.
        db_classe_corps(bd, classe)->hc_vob = bd->classes[XVC_VOB];
        s_transno = db_slot_base_creer(bd, classe, "transno", DB_FIN, 0, bd->classes[DBC_UDINT]);
        s_nom = db_slot_base_creer(bd, classe, "nom", DB_FIN, 0, bd->classes[DBC_HSTRING]);
        s_n = db_slot_base_creer(bd, classe, "n", DB_FIN, 0, bd->classes[DBC_USINT]);
        db_objet udint = bd->classes[DBC_UDINT], usint = bd->classes[DBC_USINT];
        xvq_xclass* xc = db_xvq_xclass_creer(s, classe, 1, "zClient");
        // The key, transaction and status columns are created with slot 0, as they match no
        // ordinary slot of the class. They are kept in local variables because the delta slot and
        // the index below refer to them.
        xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
        xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
        xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
        // Ties the three versioning columns together and exposes the row's transaction number
        // through the transno slot, so an object can tell which version it was loaded from.
        db_xvq_xslot_delta_creer(s, xc, s_transno, k, tn, st);
        db_xvq_xslot_base_creer(s, xc, s_nom, 4, "nom", bd->classes[DBC_HSTRING]);
        db_xvq_xslot_base_creer(s, xc, s_n, 5, "n", usint);
        // The index leads with the key and then the transaction number, the two columns that
        // decide which version of an object a reader gets.
        db_xvq_xindex_creer(s, xc, "izClientL", 0, {{k, 1}, {tn, 1}});
    }
    // Generates the DDL from the declared mapping, so declarer_client must come first. The stream
    // is emptied between the two texts, or the index statement would be appended to the CREATE
    // TABLE already executed.
    void creer_table()
    {
        xvq_xclass* xc = db_xvq_get_xclass(s, classe);
        s->flux->vider();
        db_xvq_texte_ddl(s, xc, s->flux);
        executer(s->flux->texte);
        s->flux->vider();
        db_xvq_texte_index(xc->hvec_xindex[0], s->flux);
        executer(s->flux->texte);
    }
    // Reading the slot is what triggers the loading of a proxy. A slot without a value gives the
    // marker "<null>", which keeps it apart from an empty text.
    std::string nom(db_objet o)
    {
        db_objet h = 0;
        return db_slot_get(bd, s_nom, o, &h) ? db_hstring_texte(bd, h) : "<null>";
    }
    // 0xFFFF stands for a slot without a value, so the clients in these tests carry smaller
    // numbers.
    uint16_t n(db_objet o)
    {
        uint16_t v = 0xFFFF;
        return db_slot_get(bd, s_n, o, &v) ? v : 0xFFFF;
    }
};

TEST_F(X, ObjetsEcritsPuisRelusApresReouverture)
{
    ouvrir_sqlite(true);
    declarer_client();
    creer_table();
    db_objet o = db_new(bd, classe);
    ASSERT_TRUE(db_class_is_a(bd, db_obj_pfns(bd, o)->classe, bd->classes[XVC_VOB])) << "clients are stored objects";
    // The key is given by hand, then the object is entered in the class's key table:
    // db_fid_trouver fails to find 41 but supplies the position that db_fid_inserer needs, so the
    // two calls must stay in this order.
    db_brut<db_corps_fvob>(bd, o)->fid = 41;
    uint32_t index = 0;
    db_fid_trouver(bd, classe, 41, &index);
    db_fid_inserer(bd, classe, 41, o, index);
    db_objet h = db_hstring_creer(bd, "Dupont");
    db_slot_put(bd, s_nom, o, &h);
    uint16_t v = 12;
    db_slot_put(bd, s_n, o, &v);

    db_x_requete* r = db_x_requete_creer(s, classe, XR_INSERT, 1, nullptr, 1);
    // Building the request leaves its SQL in the session's stream. The prefix compared is exactly
    // 21 characters long, up to and including the opening parenthesis.
    EXPECT_EQ(s->flux->texte.substr(0, 21), "INSERT INTO zClient (");
    // The highest key handed out is set to 40, just below the object's 41, so the parameters must
    // be refused.
    s->session->z_last_uid = 40;
    EXPECT_EQ(code_leve([&] { db_x_params_objet(s, r, 0, o, 5); }), 0xFFF8)
        << "a key this session was not handed out is refused";
    // Raising the limit to the top of the 32-bit range lets key 41 through. The final argument of
    // the next call, 5, becomes the row's transaction number and is read back after the reopening.
    s->session->z_last_uid = 0xFFFFFFFFu;
    db_x_params_objet(s, r, 0, o, 5);
    EXPECT_EQ(db_x_requete_executer(s, r, 1), 1);
    db_x_requete_liberer(s, r);
    // The row must be committed before the connection closes, since the second half of the test
    // reads it through a new one.
    ASSERT_EQ(sql_transact(nullptr, s->connexion, SQL_COMMIT), SQL_SUCCESS);
    fermer();
    db_noyau_detruire(noyau);
    // The kernel is gone, so the pointer is cleared before the base teardown and the new
    // declaration run.
    noyau = nullptr;
    CoucheSql::TearDown();

    declarer(true);
    bd = ouvrir(chaine);
    ASSERT_NE(bd, nullptr);
    s = rdbms_de(bd);
    // The class and slot handles of the first database died with it; declaring again overwrites
    // them with those of the new one.
    declarer_client();
    // Asks for the object by key alone. Nothing in this new database has loaded key 41, so the
    // call makes a proxy and no row is read until a slot is.
    db_objet proxy = db_fid_trouver_ou_creer(bd, classe, 41, nullptr);
    EXPECT_TRUE(db_vob_non_charge(bd, proxy)) << "known by its key, not loaded yet";
    EXPECT_EQ(nom(proxy), "Dupont") << "the first touch loads it";
    EXPECT_EQ(n(proxy), 12);
    uint32_t tn = 0;
    EXPECT_TRUE(db_slot_get(bd, s_transno, proxy, &tn));
    EXPECT_EQ(tn, 5u) << "the object knows the transaction of the row it came from";
    EXPECT_EQ(db_x_cle_objet(s, proxy), 41u);

    // Drops the loaded values but keeps the handle valid, so the same variable can be used for the
    // next read.
    db_obj_decharger(bd, proxy, 1);
    EXPECT_TRUE(db_vob_non_charge(bd, proxy)) << "unloaded, kept as a proxy";
    EXPECT_EQ(nom(proxy), "Dupont") << "and loaded again on the next touch";
}

TEST_F(X, VersionsVisiblesSelonLaTransaction)
{
    ouvrir_sqlite(true);
    declarer_client();
    creer_table();
    // Client 1 has versions at 5, 9 and 12. Client 2 is created at 3 and deleted at 6, a row with
    // status 4 marking the deletion. Each reader number below selects among these five rows.
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 5, 1, 'cinq', 5)");
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 9, 2, 'neuf', 9)");
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 12, 2, 'douze', 12)");
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (2, 3, 1, 'parti', 1)");
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (2, 6, 4, 'parti', 1)");

    // Client 1's oldest row is at 5, so a reader at 4 has no row to see and gets 0.
    s->session->z_trans_upd = 4;
    EXPECT_EQ(db_x_objet_charger(s, classe, 1, 0), 0u) << "read at 4, the object does not exist yet";
    s->session->z_trans_upd = 10;
    db_objet o = db_x_objet_charger(s, classe, 1, 0);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(nom(o), "neuf") << "read at 10: the row at 9 wins over 5, the row at 12 is not seen";
    EXPECT_EQ(n(o), 9);
    // The loaded object was also entered in the key table, so a lookup by key returns the same
    // handle.
    EXPECT_EQ(db_fid_trouver(bd, classe, 1, nullptr), o);

    // At 10 the newest visible row of client 2 is the one at 6. It is a deletion, so it hides the
    // live row at 3 instead of letting the reader fall back to it.
    EXPECT_EQ(db_x_objet_charger(s, classe, 2, 0), 0u) << "a deletion at or below the reader removes the object";
    EXPECT_EQ(db_fid_trouver(bd, classe, 2, nullptr), 0u);

    // At 20 the three versions of client 1 are visible, and 12 is the newest. The last argument
    // changes from 0 to 1 to ask for a refresh of an object already loaded.
    s->session->z_trans_upd = 20;
    db_objet p = db_x_objet_charger(s, classe, 1, 1);
    EXPECT_EQ(p, o) << "a refresh applies to the object in memory";
    EXPECT_EQ(nom(o), "douze") << "a refresh reads only the newest visible row";
}

TEST_F(X, TexteDeLaRequeteDeClasse)
{
    ouvrir_sqlite(true);
    declarer_client();
    creer_table();
    // The condition is placed unchanged after WHERE, and the columns follow the order in which the
    // mapping declared them.
    db_x_requete* r = db_x_requete_creer(s, classe, XR_SELECT, 1, "K = ?", 4);
    EXPECT_EQ(s->flux->texte, "SELECT\n\tK, zTransNo, zStatus, nom, n\nFROM zClient\nWHERE K = ?");
    EXPECT_EQ(r->nb_colonnes, 5);
    db_x_requete_liberer(s, r);
    r = db_x_requete_creer(s, classe, XR_UPDATE, 1, "K = ? AND zTransNo = ?", 1);
    // The markers come in text order: the two values assigned first, then the key and transaction
    // number of the condition. Parameters have to be numbered the same way.
    EXPECT_EQ(s->flux->texte, "UPDATE zClient SET\n\tnom= ?, n= ?\nWHERE K = ? AND zTransNo = ?")
        << "an update leaves the key, the transaction and the status alone";
    db_x_requete_liberer(s, r);
}

} // namespace

namespace {

/* Clients and their orders: a link client [0, n] - order [0, 1], the order's side stored as a key. */
struct XVecteur : X {
    // The order class, the two ends of the link as slots, and the order's own transaction slot. As
    // with the client's handles, they are valid for the open database and renewed by
    // declarer_commande.
    db_objet commande = 0, s_client = 0, s_commandes = 0, s_ctransno = 0;
    // Must follow declarer_client: the link needs the client class, and the foreign key looks up
    // the client's table mapping.
    void declarer_commande()
    {
        commande = db_class_creer(bd, 0, tag4("COMM"), "commande", bd->classes[DBC_LOB], 0, 0, 1);
        db_classe_corps(bd, commande)->hc_vob = bd->classes[XVC_VOB];
        // The class's vector class, when there is one, becomes a stored vector, so a collection of
        // orders can be loaded from the database when it is enumerated.
        db_objet vc = db_classe_corps(bd, commande)->hc_vec;
        if (vc) db_classe_corps(bd, vc)->hc_vob = bd->classes[XVC_VVEC];
        s_ctransno = db_slot_base_creer(bd, commande, "transno", DB_FIN, 0, bd->classes[DBC_UDINT]);
        db_objet rel = db_obj_nomme_creer(bd, "client-commande");
        // One end is declared per class, with its bounds: 0 to 0xFFFFFFFF orders on the client's
        // side, 0 to 1 client on the order's side. Each slot below is then built from the end of
        // its own class.
        db_objet bp = db_link_creer(bd, rel, classe, 0, 0, 0xFFFFFFFF);
        db_objet be = db_link_creer(bd, rel, commande, 1, 0, 1);
        s_commandes = db_slot_link_creer(bd, classe, "commandes", DB_FIN, bp);
        s_client = db_slot_link_creer(bd, commande, "client", DB_FIN, be);
        db_objet udint = bd->classes[DBC_UDINT], usint = bd->classes[DBC_USINT];
        xvq_xclass* xc = db_xvq_xclass_creer(s, commande, 2, "zCommande");
        xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
        xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
        xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
        db_xvq_xslot_delta_creer(s, xc, s_ctransno, k, tn, st);
        // The link is stored once, as the client's key in the order's row. The client's table has
        // no column for the collection, which is found by searching this column in reverse.
        db_xvq_xslot_fkey_creer(s, xc, s_client, 4, "client", udint, db_xvq_get_xclass(s, classe));
    }
};

TEST_F(XVecteur, MembresChargesParLeurCleInverse)
{
    ouvrir_sqlite(true);
    declarer_client();
    declarer_commande();
    creer_table();
    s->flux->vider();
    db_xvq_texte_ddl(s, db_xvq_get_xclass(s, commande), s->flux);
    executer(s->flux->texte);
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 5, 1, 'un', 1)");
    // Orders 10, 12 and 13 name client 1 and order 11 names client 2. Order 13 is then deleted at
    // 7, which leaves 10 and 12 as the expected members.
    executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (10, 5, 1, 1)");
    executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (11, 5, 1, 2)");
    executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (12, 6, 1, 1)");
    executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (13, 6, 1, 1)");
    executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (13, 7, 4, 1)");
    db_brut<db_corps_database>(bd, bd->racine)->trace |= 0x20;
    std::string trace;
    // Collects the trace in a local string through a reference, so the output must be reset before
    // the string goes out of scope.
    err_set_sortie([&](const char* t) { trace += t; });
    db_objet c1 = db_fid_trouver_ou_creer(bd, classe, 1, nullptr);
    EXPECT_EQ(nom(c1), "un");
    std::vector<uint32_t> cles;
    db_objet m = 0;
    // The enumerator writes the current member into m, so m has a meaning after each successful
    // db_enum_suivant, and its address must stay valid until db_enum_fin.
    db_objet e = db_slot_venum_debut(bd, s_commandes, c1, &m);
    while (db_enum_suivant(bd, e)) cles.push_back(db_x_cle_objet(s, m));
    db_enum_fin(bd, e);
    err_set_sortie(nullptr);
    EXPECT_EQ(cles, (std::vector<uint32_t>{10, 12})) << "the live orders whose client column is the client's key";
    EXPECT_NE(trace.find("Loading FID  (client, K=1)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Loading VVEC (client.commandes, K=1)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Loaded 2 records in "), std::string::npos) << trace;
    ASSERT_EQ(cles.size(), 2u);
    // A plain lookup, which creates nothing: order 10 is in memory because the enumeration brought
    // it there.
    db_objet c10 = db_fid_trouver(bd, commande, 10, nullptr);
    db_objet lu = 0;
    EXPECT_TRUE(db_slot_get(bd, s_client, c10, &lu));
    EXPECT_EQ(db_obj_identite(bd, lu), c1) << "a member's key column leads back to its owner";
}

} // namespace

namespace {

TEST_F(XVecteur, FamilleSqlServerParLotsDeCles)
{
    ouvrir_sqlite(true);
    declarer_client();
    declarer_commande();
    creer_table();
    s->flux->vider();
    db_xvq_texte_ddl(s, db_xvq_get_xclass(s, commande), s->flux);
    executer(s->flux->texte);
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 5, 1, 'un', 1)");
    /* Enough members for several IN lists of some 700 characters, and others' orders between them. */
    std::vector<uint32_t> attendues;
    for (uint32_t k = 100000; k < 100600; ++k) {
        // Multiples of three go to client 2. Of the 600 keys that is 200, scattered among the 400
        // of client 1, so the expected keys are not one continuous range.
        uint32_t client = (k % 3 == 0) ? 2 : 1;
        executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (" + std::to_string(k) + ", 5, 1, " +
                 std::to_string(client) + ")");
        if (client == 1) attendues.push_back(k);
    }
    // The data stays in SQLite and the dialect setting alone changes, so the SQL Server way of
    // loading runs on a local engine. With six-digit keys and a separator, a list of 700
    // characters holds about 100 keys, hence about four batches for 400 members.
    s->dialecte = DIALECTE_SQLSERVER;
    db_objet c1 = db_fid_trouver_ou_creer(bd, classe, 1, nullptr);
    std::vector<uint32_t> cles;
    db_objet m = 0;
    db_objet e = db_slot_venum_debut(bd, s_commandes, c1, &m);
    while (db_enum_suivant(bd, e)) cles.push_back(db_x_cle_objet(s, m));
    db_enum_fin(bd, e);
    EXPECT_EQ(cles, attendues) << "the keys read first, then queried in batches, give the same members in key order";
    // The dialect is put back before the teardown, so the closing does not run under the borrowed
    // setting.
    s->dialecte = 0;
}

} // namespace

namespace {

/* The same round trip on the private PostgreSQL, whose driver fetches by rowsets. */
TEST_F(XVecteur, AllerRetourSurPostgreSql)
{
    pg_serveur pg = pg_lire();
    std::string pilote = pilote_odbc("psqlodbca.so");
    if (!pg.present() || pilote.empty()) GTEST_SKIP() << "no private PostgreSQL (scripts/pg) or no psqlODBC driver";
    chaine = pg.chaine(pilote);
    declarer(true);
    bd = ouvrir(chaine);
    ASSERT_NE(bd, nullptr);
    s = rdbms_de(bd);
    // Clears tables an interrupted run may have left behind. The results are ignored, because on a
    // clean database there is nothing to drop.
    db_xvq_exec_direct(s, "DROP TABLE zCommande");
    db_xvq_exec_direct(s, "DROP TABLE zClient");
    declarer_client();
    declarer_commande();
    creer_table();
    s->flux->vider();
    db_xvq_texte_ddl(s, db_xvq_get_xclass(s, commande), s->flux);
    executer(s->flux->texte);
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 5, 1, 'un', 1)");
    // Thirty orders, 10 to 39, with the odd keys going to client 2. Client 1 keeps the even ones,
    // 10 to 38, which makes the 15 members checked at the end.
    for (uint32_t k = 10; k < 40; ++k)
        executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (" + std::to_string(k) + ", 5, 1, " +
                 std::to_string(k % 2 ? 2 : 1) + ")");
    // The tables and rows must be committed here, as the reading half of the test works through a
    // second connection.
    ASSERT_EQ(sql_transact(nullptr, s->connexion, SQL_COMMIT), SQL_SUCCESS);
    fermer();
    db_noyau_detruire(noyau);
    noyau = nullptr;
    CoucheSql::TearDown();

    declarer(true);
    bd = ouvrir(chaine);
    ASSERT_NE(bd, nullptr);
    s = rdbms_de(bd);
    declarer_client();
    declarer_commande();
    db_objet c1 = db_fid_trouver_ou_creer(bd, classe, 1, nullptr);
    EXPECT_EQ(nom(c1), "un");
    std::vector<uint32_t> cles;
    db_objet m = 0;
    db_objet e = db_slot_venum_debut(bd, s_commandes, c1, &m);
    while (db_enum_suivant(bd, e)) cles.push_back(db_x_cle_objet(s, m));
    db_enum_fin(bd, e);
    ASSERT_EQ(cles.size(), 15u);
    EXPECT_EQ(cles.front(), 10u);
    EXPECT_EQ(cles.back(), 38u);
    db_xvq_exec_direct(s, "DROP TABLE zCommande");
    db_xvq_exec_direct(s, "DROP TABLE zClient");
    // PostgreSQL drops tables inside the transaction, so without this commit they could come back
    // when the connection ends.
    sql_transact(nullptr, s->connexion, SQL_COMMIT);
}

} // namespace

namespace {

// Kept outside the test because the keep-alive hook is a lambda without captures and cannot reach
// a local variable.
int nb_alive = 0;

TEST_F(XVecteur, LongueLectureLaisseLaSessionEnVie)
{
    ouvrir_sqlite(true);
    declarer_client();
    declarer_commande();
    creer_table();
    s->flux->vider();
    db_xvq_texte_ddl(s, db_xvq_get_xclass(s, commande), s->flux);
    executer(s->flux->texte);
    executer("INSERT INTO zClient (K, zTransNo, zStatus, nom, n) VALUES (1, 5, 1, 'un', 1)");
    for (uint32_t k = 1000; k < 2300; ++k)
        executer("INSERT INTO zCommande (K, zTransNo, zStatus, client) VALUES (" + std::to_string(k) + ", 5, 1, 1)");
    nb_alive = 0;
    // Stands in for the real keep-alive write. It clears the due flag as well as counting, so the
    // load does not find the keep-alive still due and call it again.
    s->session_alive_ecrire = [](rdbms_contexte* r) {
        ++nb_alive;
        r->session->flags &= uint16_t(~XSF_ALIVE_DU);
    };
    // Marks the keep-alive as due before the load starts, so the test does not have to wait for
    // time to pass.
    s->session->flags |= XSF_ALIVE_DU;
    db_objet c1 = db_fid_trouver_ou_creer(bd, classe, 1, nullptr);
    uint32_t nb = 0, precedente = 0;
    bool ordre = true;
    db_objet m = 0;
    db_objet e = db_slot_venum_debut(bd, s_commandes, c1, &m);
    while (db_enum_suivant(bd, e)) {
        uint32_t k = db_x_cle_objet(s, m);
        // A strictly increasing key rules out both a member returned twice and a step backwards
        // where the load resumed. Keys 1000 to 2299 give the 1300 members expected.
        ordre = ordre && k > precedente;
        precedente = k;
        ++nb;
    }
    db_enum_fin(bd, e);
    EXPECT_EQ(nb_alive, 1) << "past 1000 rows the load stepped aside once to write the keep-alive";
    EXPECT_EQ(nb, 1300u) << "and went on from the last key read, with no member twice";
    EXPECT_TRUE(ordre);
}

} // namespace
