/*
** Two sessions of one shared repository: the refresh that B's refresh task
** marks due is carried out by the message loop's idle pass (the task that
** closes what transactions are left open), never by working code's pass.
*/
#include "xvq_test.h"

#include "repository/api/bd.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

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

} // namespace
