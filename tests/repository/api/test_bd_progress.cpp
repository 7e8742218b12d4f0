/* The progress indicator, headless, on the fake clock: when the window opens
** and with which text, the busy cursor, borrowed windows, the gauge, and the
** user's Cancel that ends everything with 2818. */
#include "repository/api/bd.h"
#include "repository/api/bd_progress_ihm.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"
#include "platform/base/tr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

uint32_t g_maintenant = 0;
/* The text id the indicator held each time the window was given its text. */
std::vector<uint32_t> g_textes;

bd_progress_ihm g_sans_ecran;

int cmd_espion(contexte_module* c, int op, intptr_t a, intptr_t b)
{
    if (op == BD_PW_TEXTE) g_textes.push_back(bd_contexte_de(c)->progress.texte);
    return g_sans_ecran.progress_cmd(c, op, a, b);
}

struct Progress : ::testing::Test {
    void SetUp() override
    {
        g_maintenant = 1000;
        g_textes.clear();
        sys_set_horloge([] { return g_maintenant; });
        bd_progress_sans_ecran_raz();
        bd_progress_set_ihm(nullptr);
        g_sans_ecran = bd_progress_ihm_courante();
        espion = g_sans_ecran;
        espion.progress_cmd = cmd_espion;
        bd_progress_set_ihm(&espion);
        bd_init(ctx(), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 0);
        bd_exit(ctx());
        bd_progress_set_ihm(nullptr);
        sys_set_horloge(nullptr);
        EXPECT_EQ(task_nb(), 0u) << "the indicator's task is stopped";
        EXPECT_EQ(tr_profondeur(ctx()), 0);
    }
    static bd_progress_sans_ecran& ecran() { return bd_progress_sans_ecran_etat(); }
    bd_progress_ihm espion{};
};

TEST_F(Progress, ShortBracketChangesNothingOnScreen)
{
    bd_init_progress2(ctx(), BD_TXT_INITIALISER, 0, 5000);
    g_maintenant += 250;
    EXPECT_EQ(bd_test_progress(ctx()), 0u);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
    bd_exit_progress(ctx());
    EXPECT_EQ(ecran().nb_ouvertures, 0u);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
}

TEST_F(Progress, WindowOpensAfterTheDelayWithTheLastNestedTextThatIsNotUpdate)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 1, 5000);
    g_maintenant += 251;
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_OCCUPE) << "busy cursor after 250 ms";
    bd_init_progress2(ctx(), BD_TXT_REFRESH, 0, 5000);
    bd_init_progress2(ctx(), BD_TXT_UPDATE, 0, 5000);
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 3);
    g_maintenant += 4749;
    bd_test_progress(ctx());
    EXPECT_FALSE(ecran().ouverte) << "5000 ms have not passed yet";
    g_maintenant += 1000;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().ouverte);
    EXPECT_TRUE(ecran().montree);
    EXPECT_TRUE(ecran().animee);
    EXPECT_TRUE(ecran().annulable) << "the outermost bracket allowed Cancel";
    EXPECT_EQ(g_textes, std::vector<uint32_t>{BD_TXT_REFRESH});

    /* Once open, a nested text changes nothing on screen. */
    bd_init_progress2(ctx(), BD_TXT_DECONNEXION, 0, 5000);
    bd_test_progress(ctx());
    EXPECT_EQ(g_textes.size(), 1u);
    for (int i = 0; i < 4; ++i) bd_exit_progress(ctx());
    EXPECT_FALSE(ecran().ouverte);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
    bd_exit_progress(ctx());   /* none open: nothing */
}

TEST_F(Progress, CancelIsSeenByThePollAndEndsEverythingThroughTheGuard)
{
    int32_t code = 0;
    uint32_t polls_annules = 0;
    try {
        bd_progress_garde dehors(ctx(), BD_TXT_CONNEXION, BD_PROGRESS_ANNULABLE, 5000);
        bd_progress_garde dedans(ctx(), BD_TXT_REFRESH, 0, 5000);
        g_maintenant += 5001;
        bd_test_progress(ctx());
        ASSERT_TRUE(ecran().ouverte);
        bd_progress_sans_ecran_annuler();
        for (int i = 0; i < 3; ++i) polls_annules += bd_test_progress(ctx());
        bd_progress_raise_erreur(ctx());
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(polls_annules, 3u) << "the request stays until the indicator stops";
    EXPECT_EQ(code, ERR_ANNULE);
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 0);
    EXPECT_FALSE(ecran().ouverte) << "no window stays open behind the error";
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
}

TEST_F(Progress, GuardOnTheNormalPathEndsItsOwnBracketOnly)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 0, 5000);
    {
        bd_progress_garde g(ctx(), BD_TXT_REFRESH, 0, 5000);
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 2);
    }
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 1);
    bd_exit_progress(ctx());
}

TEST_F(Progress, DisablingCancelBeforeTheWindowLeavesItWithoutCancel)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, BD_PROGRESS_ANNULABLE, 0);
    bd_progress_disable_cancel(ctx());
    g_maintenant += 1;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().ouverte);
    EXPECT_FALSE(ecran().annulable);
    bd_progress_sans_ecran_annuler();
    EXPECT_EQ(bd_test_progress(ctx()), 0u) << "a window without Cancel cannot be cancelled";
    bd_exit_progress(ctx());
}

TEST_F(Progress, BorrowedWindowIsLeftOpenAndGetsItsCancelBack)
{
    /* Another operation's window is open. */
    bd_progress_ihm_courante().progress_cmd(ctx(), BD_PW_OUVRIR, 1, 1);
    bd_init_progress2(ctx(), BD_TXT_REFRESH, 0, 5000);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_OCCUPE) << "busy at once in a borrowed window";
    EXPECT_FALSE(ecran().annulable) << "this progress may not be cancelled";
    g_maintenant += 10000;
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().nb_ouvertures, 1u) << "never opens a window of its own";
    bd_exit_progress(ctx());
    EXPECT_TRUE(ecran().ouverte);
    EXPECT_TRUE(ecran().annulable);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
}

TEST_F(Progress, GaugeStepsAreShownAtTheNextTick)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 0, 0);
    g_maintenant += 1;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().animee);
    bd_progress_debut_jauge(ctx(), 10);
    EXPECT_TRUE(ecran().jauge);
    EXPECT_EQ(ecran().total, 10u);
    for (int i = 0; i < 3; ++i) bd_progress_compter(ctx());
    EXPECT_EQ(ecran().position, 0u);
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().position, 3u);
    bd_progress_fin_jauge(ctx());
    EXPECT_TRUE(ecran().animee);
    bd_exit_progress(ctx());
}

TEST_F(Progress, IdleTicksPumpMessagesAtMostEvery500Ms)
{
    uint32_t t = task_start(ctx(), &bd_progress_exec, 0, 0, 0);
    bd_contexte_de(ctx())->progress.profondeur = 0;   /* a task running between brackets */
    uint32_t avant = ecran().nb_pompages;
    g_maintenant += 400;
    task_next(ctx());
    EXPECT_EQ(ecran().nb_pompages, avant);
    g_maintenant += 101;
    task_next(ctx());
    EXPECT_EQ(ecran().nb_pompages, avant + 1);
    task_stop(ctx(), t);
}

TEST_F(Progress, CursorsOfShortAndSqlWaits)
{
    bd_curseur_attente_debut(ctx());
    bd_curseur_attente_debut(ctx());
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_OCCUPE);
    bd_curseur_attente_fin(ctx());
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_OCCUPE) << "nested: the outer wait goes on";
    bd_curseur_attente_fin(ctx());
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);

    bd_curseur_charger(ctx());
    uint32_t sql = bd_contexte_de(ctx())->progress.curseur_sql;
    bd_attente_sql dehors{ctx(), 0, 0, {}, 0}, dedans{ctx(), 0, 0, {}, 0};
    EXPECT_EQ(bd_wait_sql(&dehors, 8), 1u);
    EXPECT_EQ(ecran().curseur, sql);
    bd_wait_sql(&dedans, 8);
    bd_wait_sql(&dedans, 10);
    EXPECT_EQ(ecran().curseur, sql) << "the inner wait found the SQL cursor and leaves it";
    bd_wait_sql(&dehors, 10);
    EXPECT_EQ(ecran().curseur, BD_CURSEUR_FLECHE);
}

} // namespace
