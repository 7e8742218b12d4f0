#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* The fake clock every test of this file runs on. */
uint32_t g_maintenant = 0;
std::vector<std::string> g_journal;

struct horloge_factice : ::testing::Test {
    void SetUp() override
    {
        g_maintenant = 1000;
        g_journal.clear();
        sys_set_horloge([] { return g_maintenant; });
    }
    void TearDown() override
    {
        sys_set_horloge(nullptr);
        EXPECT_EQ(task_nb(), 0u) << "a test left a task running";
    }
};

/* A keep-alive shaped task: periodic, keeps its data word. */
intptr_t veille(task_rec* t, int32_t ev, const intptr_t* args)
{
    switch (ev) {
    case TASK_DECLARER:
        t->mode = TASK_MODE_PERIODIQUE;
        t->periode = 120000;
        break;
    case TASK_DEMARRER:
        t->donnee = args[0];
        g_journal.push_back("start " + std::to_string(args[0]) + "," + std::to_string(args[1]));
        break;
    case TASK_EXECUTER: g_journal.push_back("tick at " + std::to_string(g_maintenant)); break;
    case TASK_ARRETER: g_journal.push_back("stop " + std::to_string(t->donnee)); break;
    }
    return 0;
}

TEST_F(horloge_factice, PeriodicTaskRunsWhenTheFakeClockPassesItsPeriod)
{
    uint32_t id = task_start(ctx(), veille, 42, 7);
    EXPECT_EQ(task_delai_prochaine(ctx()), 120000u);
    EXPECT_EQ(task_next(ctx()), 0);
    g_maintenant += 119999;
    EXPECT_EQ(task_next(ctx()), 0);
    EXPECT_EQ(task_delai_prochaine(ctx()), 1u);
    g_maintenant += 1;
    EXPECT_EQ(task_executer_dues(ctx()), 1);
    EXPECT_EQ(task_next(ctx()), 0) << "the period counts again from the last run";
    g_maintenant += 500000;  /* a long pause gives one run, not four */
    EXPECT_EQ(task_next(ctx()), 1);
    EXPECT_EQ(task_next(ctx()), 0);
    task_stop(ctx(), id);
    task_stop(ctx(), id);
    EXPECT_EQ(task_get(id), nullptr);
    std::vector<std::string> attendu{"start 42,7", "tick at 121000", "tick at 621000", "stop 42"};
    EXPECT_EQ(g_journal, attendu);
}

TEST_F(horloge_factice, PeriodSurvivesTheClockWrappingAround)
{
    g_maintenant = UINT32_MAX - 1000;
    uint32_t id = task_start(ctx(), veille);
    g_maintenant += 119000;  /* wraps */
    EXPECT_EQ(task_next(ctx()), 0);
    g_maintenant += 1000;
    EXPECT_EQ(task_next(ctx()), 1);
    task_stop(ctx(), id);
}

/* A progress-shaped task: runs at every pass, grows its record, polls
** the other tasks from inside its own run, and may stop itself. */
struct progres_rec {
    task_rec base;
    uint32_t passes;
    uint32_t arreter_a;
    char zone[56];
};

intptr_t progres(task_rec* t, int32_t ev, const intptr_t* args)
{
    auto p = reinterpret_cast<progres_rec*>(t);
    switch (ev) {
    case TASK_DECLARER:
        t->mode = 0x80000002;
        t->taille = sizeof(progres_rec);
        break;
    case TASK_DEMARRER:
        EXPECT_EQ(p->passes, 0u) << "the grown record is zeroed";
        EXPECT_EQ(p->zone[55], 0);
        p->arreter_a = uint32_t(args[0]);
        break;
    case TASK_EXECUTER:
        ++p->passes;
        g_journal.push_back("progress " + std::to_string(p->passes));
        task_next(t->ctx);  /* a nested pass must not run this task again */
        if (p->passes == p->arreter_a) task_stop(t->ctx, t->id);
        break;
    case TASK_ARRETER: g_journal.push_back("progress stopped"); break;
    }
    return 0;
}

intptr_t compteur(task_rec*, int32_t ev, const intptr_t*)
{
    if (ev == TASK_EXECUTER) g_journal.push_back("counter");
    return 0;
}

TEST_F(horloge_factice, EveryPassTasksRunOncePerPassAndMayStopThemselves)
{
    uint32_t p = task_start(ctx(), progres, 2);
    EXPECT_EQ(task_get(p)->taille, sizeof(progres_rec));
    EXPECT_EQ(task_delai_prochaine(ctx()), 0u);
    uint32_t c = task_start(ctx(), compteur);
    task_next(ctx());
    task_next(ctx());
    task_next(ctx());
    /* Each progress run polls the others in its own nested pass; the outer
    ** pass then goes on with them.  The third pass no longer sees progress. */
    std::vector<std::string> attendu{"progress 1", "counter", "counter", "progress 2", "counter",
                                     "progress stopped", "counter", "counter"};
    EXPECT_EQ(g_journal, attendu);
    EXPECT_EQ(task_get(p), nullptr);
    task_stop(ctx(), c);
}

/* Idle-only: declares the mode word the transaction-closing task uses; a
** period in its data word makes it periodic too. */
intptr_t repos(task_rec* t, int32_t ev, const intptr_t* args)
{
    switch (ev) {
    case TASK_DECLARER: t->mode = TASK_MODE_PROPRE | TASK_MODE_REPOS; break;
    case TASK_DEMARRER:
        if (args[0]) {
            t->mode |= TASK_MODE_PERIODIQUE;
            t->periode = uint32_t(args[0]);
        }
        break;
    case TASK_EXECUTER: g_journal.push_back("idle"); break;
    default: break;
    }
    return 0;
}

/* Working code below a task that pumps the message loop (a progress window). */
intptr_t pompe(task_rec*, int32_t ev, const intptr_t*)
{
    if (ev == TASK_EXECUTER) {
        g_journal.push_back("pump");
        task_executer_dues(ctx());
    }
    return 0;
}

TEST_F(horloge_factice, IdleOnlyTasksRunFromTheLoopsOwnPassOnly)
{
    EXPECT_EQ(0x80000001u, uint32_t(TASK_MODE_PROPRE | TASK_MODE_REPOS));
    uint32_t r = task_start(ctx(), repos, 0);
    EXPECT_EQ(task_delai_prochaine(ctx()), UINT32_MAX) << "an idle task does not keep the loop awake";
    EXPECT_EQ(task_next(ctx()), 0) << "working code's pass never runs it";
    EXPECT_EQ(task_executer_dues(ctx()), 1);
    EXPECT_EQ(task_executer_dues(ctx()), 1) << "and again at every idle pass";

    /* A pass that a task's run makes is nested in working code: not idle. */
    uint32_t p = task_start(ctx(), pompe);
    g_journal.clear();
    task_next(ctx());
    EXPECT_EQ(g_journal, std::vector<std::string>{"pump"});
    g_journal.clear();
    task_executer_dues(ctx());
    EXPECT_EQ(g_journal, (std::vector<std::string>{"idle", "pump"}));
    task_stop(ctx(), p);
    task_stop(ctx(), r);

    /* Idle and periodic: at the first idle pass once the period has passed. */
    r = task_start(ctx(), repos, 500);
    EXPECT_EQ(task_delai_prochaine(ctx()), 500u);
    g_journal.clear();
    g_maintenant += 600;
    EXPECT_EQ(task_next(ctx()), 0);
    EXPECT_EQ(task_executer_dues(ctx()), 1);
    EXPECT_EQ(task_executer_dues(ctx()), 0);
    task_stop(ctx(), r);
}

intptr_t fautive(task_rec* t, int32_t ev, const intptr_t*)
{
    if (ev == TASK_EXECUTER && t->donnee++ == 0) raise_erreur_avec_msg(t->ctx, 2818);
    return 0;
}

TEST_F(horloge_factice, ARaiseFromATaskReachesTheCallerAndTheTaskRunsAgainLater)
{
    uint32_t id = task_start(ctx(), fautive);
    try {
        task_next(ctx());
        ADD_FAILURE() << "the raise was swallowed";
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, 2818);
    }
    EXPECT_EQ(task_next(ctx()), 1);
    EXPECT_EQ(task_get(id)->donnee, 2);
    task_stop(ctx(), id);
}

TEST(Beep, EachBeepIsCountedAndReachesTheInstalledSound)
{
    uint32_t avant = sys_beep_compte();
    int sons = 0;
    sys_set_beep([&] { ++sons; });
    sys_beep();
    sys_set_beep(nullptr);
    sys_beep();
    EXPECT_EQ(sys_beep_compte() - avant, 2u);
    EXPECT_EQ(sons, 1);
}

TEST(Dates, PackedDatesRoundTripAndOrderAsTheDates)
{
    struct { date_rec d; uint32_t pk; const char* texte; } cases[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0u, "1970-01-01 00:00:00"},
        {{2000, 2, 29, 23, 59, 59, 0}, 951868799u, "2000-02-29 23:59:59"},
        {{2024, 3, 31, 12, 30, 0, 0}, 1711888200u, "2024-03-31 12:30:00"},
        {{2106, 2, 7, 6, 28, 15, 0}, 4294967295u, "2106-02-07 06:28:15"},
    };
    uint32_t precedent = 0;
    for (auto& c : cases) {
        EXPECT_EQ(date_to_pkdate(ctx(), &c.d), c.pk) << c.texte;
        EXPECT_GE(c.pk, precedent);
        precedent = c.pk;
        date_rec r;
        pkdate_to_date(ctx(), c.pk, &r);
        char buf[20];
        date_to_str_2(ctx(), &r, buf, sizeof buf);
        EXPECT_STREQ(buf, c.texte);
        date_rec lu;
        ASSERT_EQ(str_to_date_2(ctx(), c.texte, &lu), 1);
        EXPECT_EQ(date_to_pkdate(ctx(), &lu), c.pk);
    }
    date_rec avant{1969, 12, 31, 23, 59, 59, 0};
    EXPECT_EQ(date_to_pkdate(ctx(), &avant), 0u);
    date_rec d;
    for (const char* faux : {"2023-02-29", "2024-13-01", "2024-01-01 24:00", "31/12/2024", ""})
        EXPECT_EQ(str_to_date_2(ctx(), faux, &d), 0) << faux;
}

TEST(Dates, TodayFollowsTheInstalledNow)
{
    setenv("TZ", "UTC", 1);
    tzset();
    sys_set_maintenant([] { return int64_t(1711888200); });
    date_rec d;
    today(ctx(), &d);
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888200u);
    char buf[32];
    date_to_str(ctx(), &d, buf, sizeof buf);
    EXPECT_STREQ(buf, "2024-03-31");
    fmt_date(ctx(), &d, sys_get_format_date(ctx(), FORMAT_HEURE), buf, sizeof buf);
    EXPECT_STREQ(buf, "12:30:00");
    sys_set_maintenant(nullptr);
}

/* The packed date of "now" follows the clock second by second and the zone
** as soon as it is set anew, however many times the same second is asked. */
TEST(Dates, PackedNowFollowsTheClockAndTheZone)
{
    int64_t maintenant = 1711888200;
    sys_set_maintenant([&] { return maintenant; });
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888200u);
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888200u);
    maintenant += 1;
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888201u);
    setenv("TZ", "XYZ-2", 1);
    tzset();
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888201u + 7200u);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(today_to_pkdate(ctx()), 1711888201u);
    sys_set_maintenant(nullptr);
}

} // namespace
