/*
** Two sessions of one shared repository: the refresh that B's refresh task
** marks due is carried out by the message loop's idle pass (the task that
** closes what transactions are left open), never by working code's pass; a
** session whose connection the server cut is released by that pass; a fatal
** abort leaves nothing half-written on the server.
*/
#include "xvq_test.h"

#include "repository/api/bd.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/task.h"

#include <cstring>

namespace {

struct Fermeture : DepotMeta {
    void SetUp() override { depot_preparer("ferm"); }
    void TearDown() override
    {
        depot_finir();
        CoucheSql::TearDown();
    }
    /* B's refresh task comes due. */
    static void rafraichissement_du(bd_base* b)
    {
        task_rec* r = task_get(b->tache_refresh);
        ASSERT_NE(r, nullptr);
        r->proc(r, TASK_EXECUTER, nullptr);
        ASSERT_EQ(b->refresh_attente, 1u);
    }
    /* One integer read on a session's own connection (its transaction ended after). */
    static long valeur(bd_base* b, const std::string& texte)
    {
        sql_connexion* c = xvq_de(b->racine)->connexion;
        sql_stmt* st = nullptr;
        EXPECT_EQ(sql_alloc_stmt(c, &st), SQL_SUCCESS);
        int32_t v = -1;
        sql_len ind = 0;
        EXPECT_GE(sql_exec_direct(st, texte.c_str(), SQL_NTS), 0) << texte << ": " << tout_texte(nullptr, c, st);
        sql_bind_col(st, 1, SQL_C_LONG, &v, sizeof v, &ind);
        if (sql_fetch(st) != SQL_SUCCESS) v = -1;
        sql_free_stmt(st, SQL_DROP);
        sql_transact(nullptr, c, SQL_COMMIT);
        return v;
    }
    /* The server ends the process that serves a session, as an administrator or a lost network does. */
    void couper(bd_base* b)
    {
        long pid = valeur(b, "SELECT pg_backend_pid()");
        ASSERT_GT(pid, 0);
        pg_admin(pg, pilote, "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
    }
};

TEST_F(Fermeture, LaBoucleAuReposFaitLeRafraichissementEnAttenteEtLeTravailEnCoursNon)
{
    bd_contexte* bd = bd_contexte_de(ctx());
    uint32_t fermeture = bd->tache_fermeture;
    ASSERT_NE(task_get(fermeture), nullptr) << "started at bd_init";
    EXPECT_EQ(task_get(fermeture)->mode, 0x80000001u);

    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    bd_log_debut_nommer(a, "data");
    ii p{};
    bdut_add(a, &p, comp("projet"));
    nommer(a, p, "projet", "ventes");
    bd_log_fin2(a, 0);
    bd_log_rollback_refresh(b);
    ii pb{};
    ii_poser(&pb, db_fid_trouver_ou_creer(b->racine, b->lien->classes[comp("projet")->idb_class],
                                          db_x_cle_objet(xvq_de(a->racine), p.objet), nullptr));
    ASSERT_EQ(bd_add_ii_chunk2(b, &pb, 0), 1u);
    ASSERT_EQ(nom(b, pb, "projet"), "ventes");
    EXPECT_NE(b->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << "reading left an engine transaction open";

    /* A commits a rename; B's refresh comes due; working code's passes leave it pending. */
    renommer(a, p, "projet", "achats");
    rafraichissement_du(b);
    data_base_switch(a);
    task_next(ctx());
    EXPECT_EQ(b->refresh_attente, 1u);
    EXPECT_EQ(nom(b, pb, "projet"), "ventes");

    /* One idle pass of the loop: the refresh is carried out, what was open is closed. */
    data_base_switch(a);
    task_executer_dues(ctx());
    EXPECT_EQ(b->refresh_attente, 0u);
    EXPECT_EQ(bd->nb_refresh, 0u);
    EXPECT_EQ(bd->nb_trans_ouvertes, 0u);
    EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    EXPECT_EQ(data_base_courante(ctx()), a) << "the current database is given back";
    EXPECT_EQ(nom(b, pb, "projet"), "achats") << "B sees the name without a rollback of its own";

    /* A named transaction under way (a dialog pumping the loop inside it) is left alone. */
    renommer(a, p, "projet", "stocks");
    bd_log_debut_nommer(b, "edit");
    nommer(b, pb, "projet", "brouillon");
    rafraichissement_du(b);
    task_executer_dues(ctx());
    EXPECT_EQ(b->refresh_attente, 1u);
    EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
    EXPECT_EQ(nom(b, pb, "projet"), "brouillon") << "the work in progress is kept";
    bd_log_rollback(b);
    task_executer_dues(ctx());
    EXPECT_EQ(b->refresh_attente, 0u);
    EXPECT_EQ(nom(b, pb, "projet"), "stocks");

    data_base_liberer(b);
    data_base_liberer(a);
    depot_finir();
    EXPECT_EQ(task_get(fermeture), nullptr) << "stopped at bd_exit";
}

TEST_F(Fermeture, UneConnexionQueLeServeurACoupeeEstLibereeAuReposEtLesAutresContinuent)
{
    bd_contexte* bd = bd_contexte_de(ctx());
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    bd_log_debut_nommer(a, "data");
    ii p{};
    bdut_add(a, &p, comp("projet"));
    nommer(a, p, "projet", "ventes");
    bd_log_fin2(a, 0);
    bd_log_rollback_refresh(b);
    ii pb = chez(b, a, p, "projet");
    ASSERT_EQ(bd_add_ii_chunk2(b, &pb, 0), 1u);
    ASSERT_EQ(nom(b, pb, "projet"), "ventes");
    ASSERT_NE(b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    bdvq_connexion_active_poser(ctx(), b);

    /* B's connection is cut while B is current, with a project loaded and a transaction open. */
    couper(b);
    rafraichissement_du(b);
    data_base_switch(b);
    EXPECT_NO_THROW(task_executer_dues(ctx()));
    EXPECT_EQ(bdvq_connexion_get(ctx()), nullptr) << "the program's connection is released";
    ASSERT_EQ(data_base_nb(ctx()), 1u);
    EXPECT_EQ(data_base_de(ctx(), 0), a);
    EXPECT_EQ(data_base_courante(ctx()), a) << "the database left is current, never the released one";
    EXPECT_EQ(bd->nb_refresh, 0u);
    EXPECT_EQ(bd->nb_trans_ouvertes, 0u);
    renommer(a, p, "projet", "achats");
    EXPECT_EQ(nom(a, p, "projet"), "achats") << "the other session still reaches the server";

    /* A shared database other than the program's connection goes alone: that connection and
    ** the current database stay. */
    bdvq_connexion_active_poser(ctx(), a);
    bd_base* c = connecter();
    ASSERT_NE(c, nullptr);
    couper(c);
    rafraichissement_du(c);
    data_base_switch(a);
    EXPECT_NO_THROW(task_executer_dues(ctx()));
    ASSERT_EQ(data_base_nb(ctx()), 1u);
    EXPECT_EQ(data_base_de(ctx(), 0), a);
    EXPECT_EQ(bdvq_connexion_get(ctx()), a);
    EXPECT_EQ(data_base_courante(ctx()), a);
    bdvq_connexion_active_liberer(ctx());
}

/* B's keep-alive is the first to meet its cut connection: the task runs through, the connection is
** marked lost, the next runs leave it alone, and the loop's idle pass releases B at its refresh. */
TEST_F(Fermeture, LeKeepAliveQuiRencontreLaConnexionCoupeeLaMarquePerdueEtLaBoucleLaLibere)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    xvq_contexte* sb = xvq_de(b->racine);
    task_rec* alive = task_get(sb->tache);
    ASSERT_NE(alive, nullptr);
    couper(b);
    EXPECT_NO_THROW(alive->proc(alive, TASK_EXECUTER, nullptr));
    EXPECT_EQ(sb->connexion_perdue, 1u) << "the driver holds the connection for dead after the failed write";
    std::string trace;
    err_set_sortie([&](const char* t) { trace += t; });
    EXPECT_NO_THROW(alive->proc(alive, TASK_EXECUTER, nullptr));
    err_set_sortie(nullptr);
    EXPECT_EQ(trace, "") << "nothing is sent on a connection known lost";

    rafraichissement_du(b);
    data_base_switch(a);
    EXPECT_NO_THROW(task_executer_dues(ctx()));
    ASSERT_EQ(data_base_nb(ctx()), 1u);
    EXPECT_EQ(data_base_de(ctx(), 0), a);
    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    nommer(a, p, "projet", "ventes");
    bd_log_fin2(a, 0);
    EXPECT_EQ(nom(a, p, "projet"), "ventes") << "the other session still reaches the server";
    data_base_liberer(a);
}

TEST_F(Fermeture, UnAbandonFatalNeLaissePasSurLeServeurLaMoitieDUneValidation)
{
    pg_admin(pg, pilote, "CREATE TABLE essai_abandon (n integer)", base);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    /* What a commit writes before it commits, on the session's own connection. */
    EXPECT_EQ(valeur(b, "SELECT count(*) FROM essai_abandon"), 0);
    sql_stmt* st = nullptr;
    ASSERT_EQ(sql_alloc_stmt(xvq_de(b->racine)->connexion, &st), SQL_SUCCESS);
    ASSERT_GE(sql_exec_direct(st, "INSERT INTO essai_abandon VALUES (1)", SQL_NTS), 0);
    sql_free_stmt(st, SQL_DROP);

    err_exec_abort(ctx());
    EXPECT_EQ(data_base_courante(ctx()), nullptr);
    /* The release ends the session with a commit of its own: the half-written row is not in it. */
    data_base_liberer(b);
    bd_base* c = connecter();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(valeur(c, "SELECT count(*) FROM essai_abandon"), 0);
    data_base_liberer(c);
}

} // namespace
