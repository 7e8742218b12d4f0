/*
** The control transaction and the sessions on PostgreSQL: a claim that
** waits for the holder, the sweep of a dead session and what its owner
** learns, the keep-alive deferred while the control transaction is held,
** the creation open that counts every other session as dead.
*/
#include "xvq_test.h"

#include "platform/base/sys_temps.h"

namespace {

TEST(XvqUser, NomDeLaChaineDeConnexion)
{
    const std::pair<const char*, std::string> table[] = {
        {"DSN=x;UID=anna;PWD=s", "anna"},
        {"DSN=x;PWD=s", ""},
        {"DSN=x;uid=anna", ""},
        {"UID=bob", "bob"},
        {nullptr, ""},
        /* A password is never taken for the user name, whatever it holds. */
        {"DSN=x;PWD=abcUID=secret", ""},
        {"DSN=x;PWD=abcUID=secret;UID=anna", "anna"},
        {"DSN=x;PWD={a;UID=secret};UID=anna", "anna"},
        {"DSN=x;PWD={a;UID=secret}", ""},
        {"DSN=x;XUID=y;UID=anna", "anna"},
    };
    for (const auto& [chaine, nom] : table) EXPECT_EQ(xvq_user_de_chaine(chaine), nom) << (chaine ? chaine : "null");
    std::string longue = "UID=" + std::string(200, 'n') + ";PWD=x";
    EXPECT_EQ(xvq_user_de_chaine(longue.c_str()), std::string(127, 'n'));
}

using Session = Multi;

TEST_F(Session, ClaimAttendLeDetenteur)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    /* Another session holds zControl until the third idle step of the waiting one. */
    sql(b, "UPDATE zControl SET zConnectK = 99");
    vus.attentes = 0;
    vus.pendant_attente = [&] {
        if (vus.attentes == 3) sql(b, "UPDATE zControl SET zConnectK = 0");
    };
    db_xvq_ctrl_debut(a);
    EXPECT_TRUE(a->etat->base->ctrl_tenu);
    EXPECT_GE(vus.attentes, 4) << "the idle procedure ran while waiting, and once after the claim";
    vus.pendant_attente = nullptr;
    uint32_t un = 1, detenteur = 0;
    ASSERT_EQ(db_xvq_ligne_lire(a, nullptr, a->ctrl->control, {{a->ctrl->c_uid, &un}},
                                {{a->ctrl->c_connectk, &detenteur}}), 1);
    EXPECT_EQ(detenteur, uid(a));
    db_xvq_ctrl_fin(a, 1);
    EXPECT_FALSE(a->etat->base->ctrl_tenu);
    EXPECT_EQ(valeur(b, "SELECT zConnectK FROM zControl"), 0) << "released with the commit";

    /* A session without a uid yet claims with 1; the rollback gives the claim up. */
    uint32_t garde = a->etat->base->uid;
    a->etat->base->uid = 0;
    db_xvq_ctrl_debut(a);
    db_xvq_ligne_lire(a, nullptr, a->ctrl->control, {{a->ctrl->c_uid, &un}}, {{a->ctrl->c_connectk, &detenteur}});
    EXPECT_EQ(detenteur, 1u);
    db_xvq_ctrl_fin(a, 0);
    a->etat->base->uid = garde;
    EXPECT_EQ(valeur(b, "SELECT zConnectK FROM zControl"), 0);

    /* Ending a control transaction that is not held does nothing. */
    db_xvq_ctrl_fin(a, 1);
    db_xvq_ctrl_fin(a, 0);
    EXPECT_EQ(valeur(b, "SELECT zConnectK FROM zControl"), 0);
}

TEST_F(Session, SessionMorteBalayee)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    db_xvq_chunk_utiliser(a, 50);
    db_xvq_chunk_utiliser(b, 50);
    ASSERT_EQ(db_xvq_chunk_verrouiller(b, 50, 1), uid(b));
    sql(a, "UPDATE zConnect SET zNeedLUpd = '0'");
    /* B stops living (a kill, a crash); the last sweep is long past. */
    sql(a, "UPDATE zConnect SET zDateAlive = 0 WHERE zUid = " + std::to_string(uid(b)));
    sql(a, "UPDATE zControl SET zTimeClean = 0");
    db_xvq_ctrl_debut(a);
    db_xvq_ctrl_fin(a, 1);
    ASSERT_EQ(vus.mortes.size(), 1u);
    EXPECT_EQ(vus.mortes[0][0], uid(b));
    EXPECT_EQ(vus.mortes[0][1], uid(a));
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect"), 1);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zConnectK = " + std::to_string(uid(b))), 0);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zLocked = '1'"), 0) << "its lock went with it";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zNeedLUpd = '1'"), 1) << "and the user of 50 was told";
    EXPECT_GT(valeur(a, "SELECT zTimeClean FROM zControl"), 0);

    /* B learns it at its next look at its own row. */
    EXPECT_EQ(code_leve([&] { db_xvq_needupd_lire(b); }), ERR_PERDUE);
    EXPECT_EQ(uid(b), 0u);
    EXPECT_EQ(code_leve([&] { db_xvq_chunk_verrouiller(b, 50, 1); }), ERR_PERDUE);

    /* The next sweep waits for the interval, whoever asks. */
    xvq_contexte* c = session();
    ASSERT_NE(c, nullptr);
    sql(a, "UPDATE zConnect SET zDateAlive = 0 WHERE zUid = " + std::to_string(uid(c)));
    db_xvq_ctrl_debut(a);
    db_xvq_ctrl_fin(a, 1);
    EXPECT_EQ(vus.mortes.size(), 1u);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect"), 2);
}

/* Times and keys are UDINTs in signed INTEGER columns: from 2^31 seconds (2038) on they are stored
** negative, and the texts that compare with them must print them so. */
TEST_F(Session, TempsEtClesAuDelaDe2038)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    auto regler = [](xvq_contexte* s, uint32_t maintenant) {
        s->etat->decalage = int64_t(maintenant) - int64_t(sys_get_milliseconds() / 1000);
    };
    auto vivre = [](xvq_contexte* s) {
        s->etat->base->flags |= XSF_ALIVE_DU;
        db_xvq_alive_ecrire(s);
    };
    const uint32_t deux31 = 0x80000000u;
    /* The window straddles 2^31 from either side, lies past it, or near the end of the range. */
    for (uint32_t maintenant : {deux31 - 100, deux31 + 100, deux31 + 1000000, 0xFFFFFFFFu - 1000000}) {
        SCOPED_TRACE(maintenant);
        xvq_contexte* c = session();
        ASSERT_NE(c, nullptr);
        vus.mortes.clear();
        /* The sessions' clocks go on from `maintenant` with the real one: a slow run may cross a
        ** second or more between setting them and reading what they wrote. */
        const uint64_t debut = sys_get_milliseconds() / 1000;
        auto pres = [&](uint32_t lu, uint32_t attendu) {
            const uint32_t ecoule = uint32_t(sys_get_milliseconds() / 1000 - debut);
            EXPECT_GE(lu, attendu);
            EXPECT_LE(lu, attendu + ecoule);
        };
        for (xvq_contexte* s : {a, b}) regler(s, maintenant);
        regler(c, maintenant - 1000);   /* C stopped living 1000 s ago */
        for (xvq_contexte* s : {a, b, c}) vivre(s);
        pres(uint32_t(valeur(a, "SELECT zDateAlive FROM zConnect WHERE zUid = " + std::to_string(uid(b)))), maintenant);
        sql(a, "UPDATE zControl SET zTimeClean = 0");
        db_xvq_ctrl_debut(a);
        db_xvq_ctrl_fin(a, 1);
        ASSERT_EQ(vus.mortes.size(), 1u) << "B lives, C is dead";
        EXPECT_EQ(vus.mortes[0][0], uid(c));
        pres(vus.mortes[0][2], 1000u);
        EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zUid = " + std::to_string(uid(b))), 1);
        pres(uint32_t(valeur(a, "SELECT zTimeClean FROM zControl")), maintenant);
    }
    /* The interval is measured from a zTimeClean read back past 2^31. */
    xvq_contexte* d = session();
    ASSERT_NE(d, nullptr);
    sql(a, "UPDATE zConnect SET zDateAlive = 0 WHERE zUid = " + std::to_string(uid(d)));
    vus.mortes.clear();
    db_xvq_ctrl_debut(a);
    db_xvq_ctrl_fin(a, 1);
    EXPECT_TRUE(vus.mortes.empty());

    /* A chunk whose key is past 2^31 is found used and locked by the other session. */
    const uint32_t cle = 3000000000u;
    db_xvq_chunk_utiliser(b, cle);
    db_xvq_chunk_utiliser(a, cle);
    std::string qui;
    EXPECT_TRUE(db_xvq_chunk_used_by(a, cle, &qui));
    sql(a, "UPDATE zConnect SET zNeedLUpd = '0'");
    ASSERT_EQ(db_xvq_chunk_verrouiller(b, cle, 1), uid(b));
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zNeedLUpd = '1' AND zUid = " + std::to_string(uid(a))), 1)
        << "the other user of the chunk told";
    EXPECT_EQ(db_xvq_chunk_locker_uid(a, cle), uid(b));
    EXPECT_EQ(db_xvq_chunk_verrouiller(a, cle, 1), uid(b)) << "refused to the second session";
}

/* The local clock is a 32-bit count of milliseconds that wraps every 49.7 days: a session open
** across the wrap still writes the server's time and sweeps no living session. */
TEST_F(Session, HorlogeLocaleQuiRevientAZero)
{
    uint32_t ms = 0xFFFFFFFFu - 10000;
    sys_set_horloge([&] { return ms; });
    a_la_sortie rendre([] { sys_set_horloge(nullptr); });
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    ms += 20000;   /* 20 s later, past the wrap */
    a->etat->base->flags |= XSF_ALIVE_DU;
    db_xvq_alive_ecrire(a);
    long ecrit = valeur(b, "SELECT zDateAlive FROM zConnect WHERE zUid = " + std::to_string(uid(a)));
    long serveur = long(db_xvq_maintenant(b));
    EXPECT_NEAR(double(ecrit), double(serveur + 20), 5.0) << "server time, 20 s on";
    sql(a, "UPDATE zControl SET zTimeClean = 0");
    db_xvq_ctrl_debut(a);
    db_xvq_ctrl_fin(a, 1);
    EXPECT_TRUE(vus.mortes.empty()) << "B lives";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect"), 2);
}

TEST_F(Session, OuvertureDeCreationCompteLesAutresMortes)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(db_xvq_session_ouvrir(a, nullptr), 1);
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect"), 1);
    ASSERT_EQ(vus.mortes.size(), 1u);
    EXPECT_EQ(vus.mortes[0][0], uid(b));
    EXPECT_NE(a->chunks_maj, nullptr);
    db_xvq_chunk_set_is_updated(a, 42);
    EXPECT_EQ(db_xvq_session_ouvrir(a, nullptr), 1);
    EXPECT_TRUE(db_xvq_chunk_is_updated(a, 42));
    EXPECT_FALSE(db_xvq_chunk_is_updated(a, 43));
    db_xvq_creer_fin(a, 0);
    EXPECT_FALSE(db_xvq_chunk_is_updated(a, 42));
}

TEST_F(Session, KeepAliveDiffereSousLeControle)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    std::string lire = "SELECT zDateAlive FROM zConnect WHERE zUid = " + std::to_string(uid(a));
    sql(b, "UPDATE zConnect SET zDateAlive = 5");
    task_rec* t = task_get(a->tache);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->periode, XVQ_KEEP_ALIVE_MS);
    db_xvq_keep_alive_task(t, TASK_EXECUTER, nullptr);
    long maintenant = valeur(b, lire);
    EXPECT_GT(maintenant, 1000000000) << "written at once, in server seconds";
    EXPECT_FALSE(a->etat->base->flags & XSF_ALIVE_DU);

    sql(b, "UPDATE zConnect SET zDateAlive = 5");
    db_xvq_ctrl_debut(a);
    db_xvq_keep_alive_task(t, TASK_EXECUTER, nullptr);
    EXPECT_TRUE(a->etat->base->flags & XSF_ALIVE_DU) << "due, deferred to the end of the control transaction";
    db_xvq_ctrl_fin(a, 1);
    EXPECT_GE(valeur(b, lire), maintenant);
    EXPECT_FALSE(a->etat->base->flags & XSF_ALIVE_DU);
}

} // namespace
