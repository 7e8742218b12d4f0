/* The progress indicator, headless, on the fake clock: when the window opens
** and with which text, the busy cursor, borrowed windows, the gauge, and the
** user's Cancel that ends everything with 2818. */
#include "repository/api/bd.h"
#include "repository/api/bd_progress_ihm.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_script.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"
#include "platform/base/tr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One context is created on first use and shared by all the tests, so each test has to put back
// the cursor, the window and the tasks it changed.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// The time in milliseconds given to the indicator. The tests move it by hand, which lets them
// check a limit to the exact millisecond without waiting.
uint32_t g_maintenant = 0;

/* What the base library's progress window was asked, as a screen would show
** it; the window itself is the GUI half's, without a display. */
struct ecran_vu {
    // Whether the window is open or animated is asked of the base library at that moment, whereas
    // the fields below are what the spy recorded.
    bool ouverte() const { return progress_cmd(ctx(), PROGRESS_OUVERT) != 0; }
    bool animee() const { return progress_cmd(ctx(), PROGRESS_EST_ANIMATION) != 0; }
    uint32_t curseur() const
    {
        curseur_h c = 0;
        curseur_get(ctx(), &c);
        return c;
    }
    bool montree = false;
    bool annulable = false;
    bool jauge = false;
    uint32_t total = 0, position = 0, nb_ouvertures = 0, nb_pompages = 0;
    /* The text id the indicator held each time the window was given its text. */
    std::vector<uint32_t> textes;
};
// A global, because the replacement procedures receive only the context and the command and have
// no other way to reach the record.
ecran_vu g_ecran;

int cmd_espion(contexte_module* c, int op, intptr_t a, intptr_t b)
{
    switch (op) {
    case BD_PW_OUVRIR:
        // Tested before the command is passed on, while the window still has its previous state. A
        // request made with the window already open is therefore not counted.
        if (!g_ecran.ouverte()) ++g_ecran.nb_ouvertures;
        g_ecran.annulable = b != 0;
        g_ecran.montree = g_ecran.jauge = false;
        break;
    // The text id is taken from the indicator's own state, which makes the choice among nested
    // texts visible.
    case BD_PW_TEXTE: g_ecran.textes.push_back(bd_contexte_de(c)->progress.texte); break;
    case BD_PW_MONTRER: g_ecran.montree = true; break;
    case BD_PW_ANNULABLE: g_ecran.annulable = a != 0; break;
    case BD_PW_JAUGE:
    case BD_PW_VERS_JAUGE:
        g_ecran.jauge = true;
        g_ecran.total = uint32_t(a);
        g_ecran.position = 0;
        break;
    case BD_PW_JAUGE_FIN: g_ecran.jauge = false; break;
    default: break;
    }
    // The command still goes to the real implementation, so the window state queried by the tests
    // is not simulated.
    int r = bd_progress_ihm_base().progress_cmd(c, op, a, b);
    if (op == BD_PW_AVANCER) g_ecran.position += uint32_t(a);
    return r;
}

void pompe_espion(contexte_module* c)
{
    ++g_ecran.nb_pompages;
    bd_progress_ihm_base().boucle_sec(c);
}

struct Progress : ::testing::Test {
    void SetUp() override
    {
        g_maintenant = 1000;
        g_ecran = ecran_vu{};
        sys_set_horloge([] { return g_maintenant; });
        // Starts as a copy of the real procedures with two of them replaced. The copy is a member
        // because its address stays installed until TearDown removes it.
        espion = bd_progress_ihm_base();
        espion.progress_cmd = cmd_espion;
        espion.boucle_sec = pompe_espion;
        bd_progress_set_ihm(&espion);
        curseur_normal_set(ctx());
        bd_init(ctx(), nullptr);
    }
    void TearDown() override
    {
        // Checked before bd_exit, so that a bracket left open by the test is noticed and not
        // hidden by the shutdown.
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 0);
        bd_exit(ctx());
        bd_progress_set_ihm(nullptr);
        sys_set_horloge(nullptr);
        EXPECT_EQ(task_nb(), 0u) << "the indicator's task is stopped";
        EXPECT_EQ(tr_profondeur(ctx()), 0);
        // The window belongs to the shared context. The test of a borrowed window leaves it open
        // on purpose, and the next test must not find it.
        progress_cmd(ctx(), PROGRESS_FERMER);
    }
    static ecran_vu& ecran() { return g_ecran; }
    bd_progress_ihm espion{};
};

TEST_F(Progress, ShortBracketChangesNothingOnScreen)
{
    bd_init_progress2(ctx(), BD_TXT_INITIALISER, 0, 5000);
    // The limit itself is not enough: at 250 ms the arrow is still shown, and it takes 251 to get
    // the busy cursor.
    g_maintenant += 250;
    EXPECT_EQ(bd_test_progress(ctx()), 0u);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
    bd_exit_progress(ctx());
    EXPECT_EQ(ecran().nb_ouvertures, 0u);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
}

TEST_F(Progress, WindowOpensAfterTheDelayWithTheLastNestedTextThatIsNotUpdate)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 1, 5000);
    g_maintenant += 251;
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_ATTENTE)) << "busy cursor after 250 ms";
    bd_init_progress2(ctx(), BD_TXT_REFRESH, 0, 5000);
    bd_init_progress2(ctx(), BD_TXT_UPDATE, 0, 5000);
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 3);
    // 251 + 4749 makes exactly 5000 ms since the outermost bracket began, and the window needs
    // more than that. The next second brings it to 6000.
    g_maintenant += 4749;
    bd_test_progress(ctx());
    EXPECT_FALSE(ecran().ouverte()) << "5000 ms have not passed yet";
    g_maintenant += 1000;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().ouverte());
    EXPECT_TRUE(ecran().montree);
    EXPECT_TRUE(ecran().animee());
    EXPECT_TRUE(ecran().annulable) << "the outermost bracket allowed Cancel";
    // The innermost text, BD_TXT_UPDATE, is passed over, so the window gets the one just outside
    // it, once.
    EXPECT_EQ(g_ecran.textes, std::vector<uint32_t>{BD_TXT_REFRESH});

    /* Once open, a nested text changes nothing on screen. */
    bd_init_progress2(ctx(), BD_TXT_DECONNEXION, 0, 5000);
    bd_test_progress(ctx());
    EXPECT_EQ(g_ecran.textes.size(), 1u);
    // Four brackets were begun, so four ends are needed. The last of them closes the window and
    // gives the arrow back.
    for (int i = 0; i < 4; ++i) bd_exit_progress(ctx());
    EXPECT_FALSE(ecran().ouverte());
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
    bd_exit_progress(ctx());   /* none open: nothing */
}

TEST_F(Progress, CancelIsSeenByThePollAndEndsEverythingThroughTheGuard)
{
    int32_t code = 0;
    uint32_t polls_annules = 0;
    try {
        // When the error leaves the block, the guards are destroyed from the inner to the outer.
        // Each ends its own bracket, so no explicit bd_exit_progress is needed.
        bd_progress_garde dehors(ctx(), BD_TXT_CONNEXION, BD_PROGRESS_ANNULABLE, 5000);
        bd_progress_garde dedans(ctx(), BD_TXT_REFRESH, 0, 5000);
        g_maintenant += 5001;
        bd_test_progress(ctx());
        ASSERT_TRUE(ecran().ouverte());
        simul_progression_annuler(ctx());
        // Reading the request does not clear it: each of the three polls returns 1, which makes
        // the sum 3.
        for (int i = 0; i < 3; ++i) polls_annules += bd_test_progress(ctx());
        bd_progress_raise_erreur(ctx());
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(polls_annules, 3u) << "the request stays until the indicator stops";
    EXPECT_EQ(code, ERR_ANNULE);
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 0);
    EXPECT_FALSE(ecran().ouverte()) << "no window stays open behind the error";
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
}

TEST_F(Progress, ABracketOfTheBeginCallLeftByAnErrorEndsAndTheNextOperationIsNotCancelled)
{
    struct cas {
        const char* nom;
        bool annuler;
        int nb_debuts;
    } cas_[] = {{"one bracket, cancelled", true, 1}, {"nested brackets", false, 3}, {"nested, cancelled", true, 2}};
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.nom);
        int32_t code = 0;
        try {
            // The frame is opened before the brackets, which have no guard here. The error
            // reaching it must end all of them, however many were begun.
            erreur_cadre cadre(ctx());
            for (int i = 0; i < c.nb_debuts; ++i) bd_init_progress2(ctx(), BD_TXT_CONNEXION, BD_PROGRESS_ANNULABLE, 5000);
            g_maintenant += 5001;
            bd_test_progress(ctx());
            ASSERT_TRUE(ecran().ouverte());
            if (c.annuler) {
                simul_progression_annuler(ctx());
                ASSERT_EQ(bd_test_progress(ctx()), 1u);
            }
            // The operation fails with an error of its own after the Cancel was seen. That code
            // reaches the caller unchanged, not the one for a cancellation.
            raise_erreur_avec_msg(ctx(), 272);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 272);
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 0);
        EXPECT_FALSE(ecran().ouverte());
        EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
        // A request left over from the previous operation would make the first poll return 1, so
        // this bracket also allows Cancel.
        bd_init_progress2(ctx(), BD_TXT_REFRESH, BD_PROGRESS_ANNULABLE, 5000);
        EXPECT_EQ(bd_test_progress(ctx()), 0u) << "the next operation starts uncancelled";
        bd_exit_progress(ctx());
    }
}

TEST_F(Progress, GuardOnTheNormalPathEndsItsOwnBracketOnly)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 0, 5000);
    {
        // The guard adds a second bracket and removes just that one at the end of the block. The
        // outer bracket, begun without a guard, still needs its own end.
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
    // Even with a delay of 0 the clock must advance, since the elapsed time has to exceed the
    // delay.
    g_maintenant += 1;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().ouverte());
    EXPECT_FALSE(ecran().annulable);
    simul_progression_annuler(ctx());
    EXPECT_EQ(bd_test_progress(ctx()), 0u) << "a window without Cancel cannot be cancelled";
    bd_exit_progress(ctx());
}

TEST_F(Progress, BorrowedWindowIsLeftOpenAndGetsItsCancelBack)
{
    /* Another operation's window is open. */
    cmd_espion(ctx(), BD_PW_OUVRIR, 1, 1);
    // The second argument 0 forbids Cancel, so the indicator takes it away from the window it
    // found, and must remember to return it at the end.
    bd_init_progress2(ctx(), BD_TXT_REFRESH, 0, 5000);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_ATTENTE)) << "busy at once in a borrowed window";
    EXPECT_FALSE(ecran().annulable) << "this progress may not be cancelled";
    g_maintenant += 10000;
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().nb_ouvertures, 1u) << "never opens a window of its own";
    bd_exit_progress(ctx());
    EXPECT_TRUE(ecran().ouverte());
    EXPECT_TRUE(ecran().annulable);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
}

TEST_F(Progress, GaugeStepsAreShownAtTheNextTick)
{
    bd_init_progress2(ctx(), BD_TXT_CONNEXION, 0, 0);
    g_maintenant += 1;
    bd_test_progress(ctx());
    ASSERT_TRUE(ecran().animee());
    bd_progress_debut_jauge(ctx(), 10);
    EXPECT_TRUE(ecran().jauge);
    EXPECT_EQ(ecran().total, 10u);
    // Counting a step only adds to a pending number. The following poll sends the three steps
    // together, so a fast loop does not redraw the window for each one.
    for (int i = 0; i < 3; ++i) bd_progress_compter(ctx());
    EXPECT_EQ(ecran().position, 0u);
    bd_test_progress(ctx());
    EXPECT_EQ(ecran().position, 3u);
    bd_progress_fin_jauge(ctx());
    EXPECT_TRUE(ecran().animee());
    bd_exit_progress(ctx());
}

TEST_F(Progress, IdleTicksPumpMessagesAtMostEvery500Ms)
{
    uint32_t t = task_start(ctx(), &bd_progress_exec, 0, 0, 0);
    // With no bracket open the task has no window to manage, and what remains to observe is its
    // pumping of messages.
    bd_contexte_de(ctx())->progress.profondeur = 0;   /* a task running between brackets */
    uint32_t avant = ecran().nb_pompages;
    g_maintenant += 400;
    task_next(ctx());
    EXPECT_EQ(ecran().nb_pompages, avant);
    // 400 + 101 makes 501 ms, just past the limit, so exactly one pumping is added.
    g_maintenant += 101;
    task_next(ctx());
    EXPECT_EQ(ecran().nb_pompages, avant + 1);
    // Started directly, with no bracket whose end would stop it, so it is stopped here or TearDown
    // would find a task running.
    task_stop(ctx(), t);
}

TEST_F(Progress, CursorsOfShortAndSqlWaits)
{
    bd_curseur_attente_debut(ctx());
    bd_curseur_attente_debut(ctx());
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_ATTENTE));
    bd_curseur_attente_fin(ctx());
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_ATTENTE)) << "nested: the outer wait goes on";
    bd_curseur_attente_fin(ctx());
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));

    bd_curseur_charger(ctx());
    uint32_t sql = bd_contexte_de(ctx())->progress.curseur_sql;
    EXPECT_NE(sql, uint32_t(CURSEUR_FLECHE));
    // Each wait has its own record, where the start (8) notes the cursor it replaces and the end
    // (10) finds it again.
    bd_attente_sql dehors{ctx(), 0, 0, {}, 0}, dedans{ctx(), 0, 0, {}, 0};
    EXPECT_EQ(bd_wait_sql(&dehors, 8), 1u);
    EXPECT_EQ(ecran().curseur(), sql);
    bd_wait_sql(&dedans, 8);
    bd_wait_sql(&dedans, 10);
    EXPECT_EQ(ecran().curseur(), sql) << "the inner wait found the SQL cursor and leaves it";
    bd_wait_sql(&dehors, 10);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
}

/* The engine's wait objects hand their record to the procedure on a copy,
** so what bd_wait_sql saved must live in the record itself. */
TEST_F(Progress, StatementWaitsShowTheSqlCursorFromStartToEndOrRelease)
{
    bd_curseur_charger(ctx());
    uint32_t sql = bd_contexte_de(ctx())->progress.curseur_sql;
    db_attente requete{&bd_wait_sql_moteur, 0, 0}, ecriture{&bd_wait_sql_moteur, 0, 0};
    EXPECT_EQ(bd_wait_sql_moteur(ctx(), &requete, 8, 0), 1);
    EXPECT_EQ(ecran().curseur(), sql);
    // A second start without an end must not save the cursor again: it would save the SQL cursor,
    // and the arrow could no longer be restored.
    EXPECT_EQ(bd_wait_sql_moteur(ctx(), &requete, 8, 0), 1) << "the query run again before its end";
    EXPECT_EQ(bd_wait_sql_moteur(ctx(), &requete, 9, 0), 1) << "a poll goes on waiting";
    EXPECT_EQ(requete.annule, 0u);
    bd_wait_sql_moteur(ctx(), &ecriture, 8, 0);
    bd_wait_sql_moteur(ctx(), &ecriture, 10, 0);
    EXPECT_EQ(ecran().curseur(), sql) << "a statement run while the query's rows are read leaves the cursor";
    bd_wait_sql_moteur(ctx(), &requete, 10, 0);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE)) << "the cursor saved at the first start";

    bd_wait_sql_moteur(ctx(), &requete, 8, 0);
    // Code 2 releases the wait object and must restore the cursor as an end does.
    bd_wait_sql_moteur(ctx(), &requete, 2, 0);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE)) << "a wait object released before its end";
    // An end arriving after the release finds nothing left to restore and leaves the arrow in
    // place.
    bd_wait_sql_moteur(ctx(), &requete, 10, 0);
    EXPECT_EQ(ecran().curseur(), uint32_t(CURSEUR_FLECHE));
}

} // namespace
