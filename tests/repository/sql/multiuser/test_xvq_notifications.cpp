/*
** Two sessions of one shared repository opened as Connect opens them: what a
** session hears of the other through its refresh (the traps of a lock taken
** and of a transaction applied, a handler that fails among them), the SQL
** wait cursor of the storage's statements, and the refresh task that lives
** from the open to the release.
*/
#include "xvq_test.h"

#include "repository/api/bd.h"
#include "repository/api/bd_progress_ihm.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/task.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t ERR_ECOUTEUR = 9555;

/* What the traps saw. */
struct verrou_vu {
    bd_base* base;
    db_objet chunk;
    uint32_t mode;
};
struct maj_vue {
    bd_base* base;
    std::vector<std::pair<db_objet, uint32_t>> journal;   /* {occurrence, status} the log held */
};
std::vector<verrou_vu> g_verrous;
std::vector<maj_vue> g_majs;
bool g_verrou_echoue = false, g_maj_echoue = false;
bd_trap_proc g_verrou_avant = nullptr, g_maj_avant = nullptr;

void trap_verrou(bd_base* base, const ii* chunk, uint32_t mode)
{
    if (g_verrou_avant) reinterpret_cast<void (*)(bd_base*, const ii*, uint32_t)>(g_verrou_avant)(base, chunk, mode);
    g_verrous.push_back({base, chunk->objet, mode});
    if (g_verrou_echoue) raise_erreur_avec_msg(base->ctx, ERR_ECOUTEUR, "a listener that fails");
}

void trap_maj(bd_base* base)
{
    if (g_maj_avant) reinterpret_cast<void (*)(bd_base*)>(g_maj_avant)(base);
    maj_vue v{base, {}};
    bd_log_enum e{};
    bd_log_enum_debut(base, &e);
    while (bd_log_enum_suivant(&e)) v.journal.push_back({e.occurrence.objet, e.statut});
    bd_log_enum_fin(&e);
    g_majs.push_back(v);
    if (g_maj_echoue) raise_erreur_avec_msg(base->ctx, ERR_ECOUTEUR, "a listener that fails");
}

/* The cursors the storage's waits set, on a screen of the test's own. */
uint32_t g_curseur = 0;
std::vector<uint32_t> g_curseurs_poses;
constexpr uint32_t CURSEUR_NORMAL = 11, CURSEUR_OCCUPE = 12, CURSEUR_SQL = 1600;

struct Notifications : DepotMeta {
    bd_progress_ihm ecran{};

    void SetUp() override
    {
        g_verrous.clear();
        g_majs.clear();
        g_verrou_echoue = g_maj_echoue = false;
        g_curseurs_poses.clear();
        g_curseur = CURSEUR_NORMAL;
        ecran = bd_progress_ihm_base();
        ecran.curseur_get = [](contexte_module*) { return g_curseur; };
        ecran.curseur_set = [](contexte_module*, uint32_t c) {
            g_curseur = c;
            g_curseurs_poses.push_back(c);
        };
        ecran.curseur_occupe = [](contexte_module*) { return CURSEUR_OCCUPE; };
        ecran.curseur_normal_set = [](contexte_module*) { g_curseur = CURSEUR_NORMAL; };
        ecran.curseur_load = [](contexte_module*, int32_t id) { return uint32_t(id); };
        bd_progress_set_ihm(&ecran);
        depot_preparer("notif");
        if (IsSkipped() || HasFatalFailure()) return;
        g_verrou_avant = g_maj_avant = nullptr;
        bd_trap_add(ctx(), BD_TRAP_CHUNK_VERROU, bd_trap_fn(&trap_verrou), &g_verrou_avant);
        bd_trap_add(ctx(), BD_TRAP_LOG_MAJ, bd_trap_fn(&trap_maj), &g_maj_avant);
    }
    void TearDown() override
    {
        depot_finir();
        bd_progress_set_ihm(nullptr);
        CoucheSql::TearDown();
    }
    /* A project with a model holding a table, made and committed by `a`. */
    void peupler(bd_base* a, ii* p, ii* m, ii* t)
    {
        bd_log_debut_nommer(a, "data");
        *p = creer(a, "projet", nullptr);
        nommer(a, *p, "projet", "ventes");
        *m = creer(a, "repres_velq", p);
        nommer(a, *m, "repres_velq", "logique");
        ii u = creer(a, "user", p);
        nommer(a, u, "user", "dbo");
        *t = creer(a, "table", m);
        nommer(a, *t, "table", "client");
        bd_valeur v = bd_valeur_lien(attr("table", "le_user"), &u);
        bdut_modifier(a, t, attr("table", "le_user"), &v);
        bd_log_fin2(a, 0);
    }
    static std::vector<verrou_vu> verrous_de(bd_base* b)
    {
        std::vector<verrou_vu> r;
        for (const verrou_vu& v : g_verrous)
            if (v.base == b) r.push_back(v);
        return r;
    }
    static std::vector<maj_vue> majs_de(bd_base* b)
    {
        std::vector<maj_vue> r;
        for (const maj_vue& v : g_majs)
            if (v.base == b) r.push_back(v);
        return r;
    }
};

TEST_F(Notifications, LaTacheDeRafraichissementVitDeLOuvertureALaLiberation)
{
    bd_set_delay_refresh(ctx(), 40);
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(bd_get_delay_refresh(ctx()), 5u) << "a shared open looks every 5 seconds";
    uint32_t t = a->tache_refresh;
    task_rec* r = task_get(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->proc, &bd_timer_refresh);
    EXPECT_EQ(r->periode, 5000u);
    EXPECT_EQ(r->donnee, intptr_t(a));
    /* Due, the task marks a refresh pending; the release takes it off the count. */
    r->proc(r, TASK_EXECUTER, nullptr);
    EXPECT_EQ(a->refresh_attente, 1u);
    EXPECT_EQ(bd_contexte_de(ctx())->nb_refresh, 1u);
    data_base_liberer(a);
    EXPECT_EQ(task_get(t), nullptr) << "stopped with its database";
    EXPECT_EQ(bd_contexte_de(ctx())->nb_refresh, 0u);
}

TEST_F(Notifications, UnVerrouPrisParLAutreSessionParvientAuTrapDuRafraichissement)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    ii p{}, m{}, t{};
    peupler(a, &p, &m, &t);
    bd_log_rollback_refresh(b);
    ii pb = chez(b, a, p, "projet");
    ASSERT_EQ(bd_add_ii_chunk2(b, &pb, 0), 1u);

    /* A locks the project B has loaded: B learns of it at its refresh. */
    ASSERT_EQ(bd_add_ii_chunk2(a, &p, 0), 1u);
    ASSERT_EQ(bd_lock_ii_chunk(a, &p, BD_CHUNK_VERROU), 1u);
    EXPECT_TRUE(verrous_de(b).empty()) << "nothing reaches B before it refreshes";
    bd_log_rollback_refresh(b);
    auto vus = verrous_de(b);
    ASSERT_EQ(vus.size(), 1u);
    EXPECT_EQ(vus[0].chunk, pb.objet);
    EXPECT_EQ(vus[0].mode, uint32_t(BD_CHUNK_VERROU));
    bd_log_rollback_refresh(b);
    EXPECT_EQ(verrous_de(b).size(), 1u) << "told once";

    /* A listener that fails does not break the refresh: A renames, then gives its lock back. */
    renommer(a, p, "projet", "achats");
    ASSERT_EQ(bd_lock_ii_chunk(a, &p, BD_CHUNK_ECRITURE), 1u);
    g_verrous.clear();
    g_verrou_echoue = true;
    const int32_t code = code_leve([&] {
        erreur_cadre cadre(ctx());
        bd_log_rollback_refresh(b);
    });
    g_verrou_echoue = false;
    EXPECT_EQ(code, 0) << "the refresh went through";
    EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    EXPECT_EQ(verrous_de(b).size(), 1u) << "the lock given back is told too";
    EXPECT_EQ(nom(b, pb, "projet"), "achats") << "what the refresh applied stays";
    EXPECT_EQ(bd_get_chunk_locker(b, &pb, nullptr), 0u);

    data_base_liberer(b);
    data_base_liberer(a);
}

TEST_F(Notifications, UneTransactionAppliqueeParLeRafraichissementParvientAuTrapDeMiseAJour)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    ii p{}, m{}, t{};
    peupler(a, &p, &m, &t);
    bd_log_rollback_refresh(b);
    ii mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table");
    ASSERT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    ASSERT_EQ(nom(b, tb, "table"), "client");

    /* A renames the table; B's refresh tells B's listeners what changed, as a commit of its own would. */
    renommer(a, t, "table", "clients");
    g_majs.clear();
    bd_log_rollback_refresh(b);
    EXPECT_EQ(b->bd, b->racine) << "the database's own level is current again";
    EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    auto vues = majs_de(b);
    ASSERT_EQ(vues.size(), 1u);
    bool vue = false;
    for (auto [o, statut] : vues[0].journal)
        if (o == tb.objet) vue = statut == BD_STATUT_MODIFIE;
    EXPECT_TRUE(vue) << "the renamed table is in the log the listener reads, modified";
    EXPECT_EQ(nom(b, tb, "table"), "clients");

    /* A listener that fails: its error reaches the caller of the refresh, after the changes were applied. */
    renommer(a, t, "table", "acheteurs");
    g_majs.clear();
    g_maj_echoue = true;
    const int32_t code = code_leve([&] {
        erreur_cadre cadre(ctx());
        bd_log_rollback_refresh(b);
    });
    g_maj_echoue = false;
    EXPECT_EQ(code, ERR_ECOUTEUR);
    EXPECT_EQ(majs_de(b).size(), 1u);
    EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    EXPECT_EQ(b->bd, b->racine);
    EXPECT_EQ(nom(b, tb, "table"), "acheteurs");
    bd_log_rollback_refresh(b);
    EXPECT_EQ(nom(b, tb, "table"), "acheteurs");

    data_base_liberer(b);
    data_base_liberer(a);
}

TEST_F(Notifications, LesAttentesDuStockageMontrentLeCurseurSql)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    xvq_contexte* s = xvq_de(a->racine);
    ASSERT_NE(s, nullptr);

    /* The session's own statements, prepared while the database opened, reach it too. */
    g_curseurs_poses.clear();
    uint32_t avant = g_curseur;
    bd_log_rollback_refresh(a);
    EXPECT_NE(std::find(g_curseurs_poses.begin(), g_curseurs_poses.end(), CURSEUR_SQL), g_curseurs_poses.end());
    EXPECT_EQ(g_curseur, avant) << "put back at the end";

    /* A statement that keeps the server busy shows the SQL cursor while it runs. */
    g_curseurs_poses.clear();
    xvq_flux f;
    f.texte = "SELECT pg_sleep(0.2)";
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 0, nullptr, 1, 1);
    db_stmt_executer(s, st, 1);
    EXPECT_EQ(g_curseurs_poses, (std::vector<uint32_t>{CURSEUR_SQL, avant}));

    /* One made before the database had its wait procedure, as the session's own
    ** are, reaches it from its next execution. */
    s->attente = nullptr;
    db_stmt_liberer(s, st);
    f.texte = "SET application_name = 'qor'";
    st = db_xvq_stmt_creer(s, &f, 0, nullptr, 1, 1);
    g_curseurs_poses.clear();
    db_stmt_executer(s, st, 1);
    EXPECT_TRUE(g_curseurs_poses.empty());
    bd_partage_rappels_poser(a);
    db_stmt_executer(s, st, 1);
    EXPECT_EQ(g_curseurs_poses, (std::vector<uint32_t>{CURSEUR_SQL, avant}));
    db_stmt_liberer(s, st);
    data_base_liberer(a);
}

} // namespace
