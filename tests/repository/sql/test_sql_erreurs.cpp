/*
** The error queues: records read back oldest first, what each posted state
** adds up to, texts supplied for the layer's own states, records lost to a
** memory shortage still reported, the lines of sql_all_errors, raising and
** showing, and passwords never reaching a queued text.
*/
#include "sql_test.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

// Tests post into q, and lire lends it to the context for the time of one sql_error call. Some
// tests post to the context's queue directly instead, because the function they exercise reads it
// there.
struct Queue : CoucheSql {
    sql_erreur_liste q{};
    sql_env* env = nullptr;
    void SetUp() override
    {
        demarrer(0);
        /* The context's own queue stands for any handle's. */
        sql_erreurs_init(ctx(), &q);
    }
    void TearDown() override
    {
        // The records go before the base class stops the context the queue was initialised with.
        sql_erreurs_vider(&q);
        CoucheSql::TearDown();
    }
    /* Reads q through sql_error, which reads the context's queue when given no handle. */
    sql_retour lire(char etat[6], std::string* message, int16_t max = 600, int16_t* longueur = nullptr)
    {
        dc_contexte* dc = dc_contexte_de(ctx());
        // Exchanged and not copied, so that the record sql_error removes is gone from q once the
        // second swap brings it back.
        std::swap(*dc->erreurs, q);
        // At least one element, so that a size of 0 still has a valid pointer; the size passed on
        // remains max.
        std::vector<char> m(size_t(std::max<int16_t>(max, 1)), 'x');
        // Unlikely starting values: a length that sql_error did not write shows up as -5.
        int16_t l = -5;
        int32_t natif = -7;
        sql_retour r = sql_error(ctx(), nullptr, nullptr, nullptr, etat, &natif, m.data(), max, &l);
        std::swap(*dc->erreurs, q);
        if (message) *message = max > 0 ? std::string(m.data()) : std::string();
        if (longueur) *longueur = l;
        return r;
    }
};

TEST_F(Queue, RecordsComeBackOldestFirstThenNoData)
{
    char etat[6];
    std::string m;
    EXPECT_EQ(lire(etat, &m), SQL_NO_DATA_FOUND);
    // An empty queue still fills the outputs, with state 00000 and an empty text.
    EXPECT_STREQ(etat, "00000");
    EXPECT_EQ(m, "");
    // The text repeats the state, so a message paired with the wrong record would be noticed.
    for (const char* s : {"42000", "01004", "S1000"}) sql_erreur_poster(&q, s, 7, s, SQL_NTS);
    for (const char* s : {"42000", "01004", "S1000"}) {
        EXPECT_EQ(lire(etat, &m), SQL_SUCCESS);
        EXPECT_STREQ(etat, s);
        EXPECT_EQ(m, s);
    }
    EXPECT_EQ(lire(etat, &m), SQL_NO_DATA_FOUND);
}

// Class 01 answers 1, class 00 or a null state 0, the others here -1. The summary takes the code
// of the latest record that is not a success: 00000, 01004, 00000 returns 0 from the last post but
// leaves the summary at 1.
TEST_F(Queue, PostAnswersTheCodeOfItsClassAndTheSummaryFollows)
{
    struct cas {
        std::vector<const char*> etats;
        sql_retour dernier;
        int32_t resume;
    } table[] = {
        {{"01004"}, 1, 1},
        {{"22003"}, -1, -1},
        {{nullptr}, 0, 0},
        {{"42000", "01004"}, 1, 1},    /* the summary follows the last record's class */
        {{"01004", "42000"}, -1, -1},
        {{"00000", "01004", "00000"}, 0, 1},
    };
    for (const cas& c : table) {
        sql_retour r = 0;
        for (const char* e : c.etats) r = sql_erreur_poster(&q, e, 0, nullptr, 0);
        EXPECT_EQ(r, c.dernier);
        EXPECT_EQ(q.resume, c.resume);
        sql_erreurs_vider(&q);
        // Emptying also resets the summary, or it would carry over into the next row.
        EXPECT_EQ(q.resume, 0);
    }
    sql_erreur_poster(&q, nullptr, 0, nullptr, 0);
    char etat[6];
    lire(etat, nullptr);
    EXPECT_STREQ(etat, "00000") << "a null state is stored as 00000";
}

// Posting keeps 512 of the 600 characters and strips trailing blanks and line feeds. Reading cuts
// again to the caller's buffer.
TEST_F(Queue, MessagesAreCutAndTrimmedWhenPostedAndCutWhenRead)
{
    std::string long_(600, 'a');
    sql_erreur_poster(&q, "S1000", 0, long_.c_str(), SQL_NTS);
    sql_erreur_poster(&q, "S1000", 0, "abc   \n", SQL_NTS);
    sql_erreur_poster(&q, "S1000", 0, "twenty characters!!!", SQL_NTS);
    char etat[6];
    std::string m;
    EXPECT_EQ(lire(etat, &m), SQL_SUCCESS);
    EXPECT_EQ(m, std::string(512, 'a'));
    EXPECT_EQ(lire(etat, &m), SQL_SUCCESS);
    EXPECT_EQ(m, "abc");
    int16_t l = 0;
    // Ten bytes hold nine characters and the NUL. The length reports the full 20, so a caller can
    // tell how much was lost.
    EXPECT_EQ(lire(etat, &m, 10, &l), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(m, "twenty ch");
    EXPECT_EQ(l, 20);
    // The cut record was consumed all the same; its remaining text cannot be asked for again.
    EXPECT_EQ(lire(etat, &m), SQL_NO_DATA_FOUND) << "no 01004 was queued for the cut";
}

// A null text is replaced by a fixed sentence for the Z states; S1090 has none and gets a line
// made from the state itself.
TEST_F(Queue, StatesWithoutTextReadTheLayersMessages)
{
    struct cas {
        const char* etat;
        const char* texte;
    } table[] = {
        {"Z1000", "No drivers found."},
        {"Z1001", "ODBC drivers are not installed properly."},
        {"Z1002", "The requested driver is not installed properly."},
        {"Z1003", "The ORACLE Server driver is not installed properly."},
        {"Z1004", "The SQL Server driver is not installed properly."},
        {"S1090", "S1090: (message text not available)"},
    };
    for (const cas& c : table) {
        sql_erreur_poster(&q, c.etat, 0, nullptr, 0);
        char etat[6];
        std::string m;
        lire(etat, &m);
        EXPECT_EQ(m, c.texte) << c.etat;
    }
}

TEST_F(Queue, ARecordLostToMemoryShortageIsStillCountedAndReadLast)
{
    sql_erreur_poster(&q, "42S02", 208, "no such table", SQL_NTS);
    // Makes the next allocation fail, and that one alone: the "kept" record posted afterwards is
    // stored.
    dc_echec_allocation(0);
    EXPECT_EQ(sql_erreur_poster(&q, "S1001", 17, "lost", SQL_NTS), SQL_ERROR);
    sql_erreur_poster(&q, "01004", 0, "kept", SQL_NTS);
    // The lost record is counted although it has no entry of its own in the queue.
    EXPECT_EQ(q.nb, 3);
    char etat[6];
    std::string m;
    EXPECT_EQ(lire(etat, &m), SQL_SUCCESS);
    EXPECT_STREQ(etat, "42S02");
    EXPECT_EQ(lire(etat, &m), SQL_SUCCESS);
    EXPECT_STREQ(etat, "01004");
    // Posted second but read third, since its place in the order is not kept. The state survives,
    // the text does not, and the code is SQL_ERROR where a stored record gives SQL_SUCCESS.
    EXPECT_EQ(lire(etat, &m), SQL_ERROR) << "the lost one, after every surviving record";
    EXPECT_STREQ(etat, "S1001");
    EXPECT_EQ(m, "");
    EXPECT_EQ(lire(etat, &m), SQL_NO_DATA_FOUND);
}

// The key is matched as a whole word in any case and with blanks around the equals sign, so SPWD
// and PWDX are untouched. A braced value is hidden up to its real end, past the doubled brace, and
// an empty one gets the stars too.
TEST_F(Queue, PasswordsNeverReachAQueuedText)
{
    struct cas {
        const char* texte;
        const char* lu;
    } table[] = {
        {"connect DSN=x;UID=bob;PWD=s3cret;DATABASE=d failed", "connect DSN=x;UID=bob;PWD=***;DATABASE=d failed"},
        {"pwd = abc", "pwd = ***"},
        {"Password={a;b}}c};Server=s", "Password=***;Server=s"},
        {"PWD=", "PWD=***"},
        {"SPWD=keep;PWDX=keep", "SPWD=keep;PWDX=keep"},
        {"no password here", "no password here"},
    };
    for (const cas& c : table) {
        sql_erreur_poster(&q, "28000", 0, c.texte, SQL_NTS);
        char etat[6];
        std::string m;
        lire(etat, &m);
        EXPECT_EQ(m, c.lu) << c.texte;
    }
}

TEST_F(Queue, AllErrorsMakeOneLinePerRecordAndTheFirstStateGoesBack)
{
    dc_contexte* dc = dc_contexte_de(ctx());
    char etat[6] = "-----";
    int32_t natif = 99;
    // A block is returned even when nothing is pending, holding an empty string; the caller
    // unlocks it and drops its reference in both cases.
    hmem vide = sql_all_errors(ctx(), nullptr, nullptr, nullptr, etat, &natif);
    EXPECT_STREQ(static_cast<const char*>(mm_lock(ctx(), vide)), "");
    mm_unlock(ctx(), vide);
    mm_decr_refc(ctx(), vide);
    EXPECT_STREQ(etat, "-----") << "left alone when nothing was pending";
    EXPECT_EQ(natif, 99);

    sql_erreur_poster(dc->erreurs, "42S02", -204, "no such table: T", SQL_NTS);
    sql_erreur_poster(dc->erreurs, "Z1002", 0, nullptr, 0);
    hmem h = sql_all_errors(ctx(), nullptr, nullptr, nullptr, etat, &natif);
    // The line end separates the records and does not follow the last one. A record posted without
    // text shows the layer's sentence.
    EXPECT_EQ(std::string(static_cast<const char*>(mm_lock(ctx(), h))),
              std::string("no such table: T (42S02, -204)") + str_fin_ligne() +
                  "The requested driver is not installed properly. (Z1002, 0)");
    mm_unlock(ctx(), h);
    mm_decr_refc(ctx(), h);
    // Both outputs come from the oldest record, although the text covers the two.
    EXPECT_STREQ(etat, "42S02");
    EXPECT_EQ(natif, -204);
}

// SQL_SUCCESS and SQL_SUCCESS_WITH_INFO are handed back without touching the queue. SQL_ERROR
// raises DC_ERR_SGBD with the records as text; the other codes raise DC_ERR_SQL.
TEST_F(Queue, RaiseLeavesSuccessAloneAndRaisesTheRestWithTheirRecords)
{
    dc_contexte* dc = dc_contexte_de(ctx());
    sql_erreur_poster(dc->erreurs, "01004", 0, "cut", SQL_NTS);
    EXPECT_EQ(sql_raise_error(ctx(), nullptr, nullptr, nullptr, SQL_SUCCESS), SQL_SUCCESS);
    EXPECT_EQ(sql_raise_error(ctx(), nullptr, nullptr, nullptr, SQL_SUCCESS_WITH_INFO), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(dc->erreurs->nb, 1) << "the queue is left as it was";

    for (sql_retour code : {sql_retour(100), sql_retour(99), sql_retour(2), sql_retour(-2)}) {
        try {
            sql_raise_error(ctx(), nullptr, nullptr, nullptr, code);
            ADD_FAILURE() << code;
        } catch (const erreur_qor& e) {
            EXPECT_EQ(e.code, DC_ERR_SQL) << code;
        }
    }
    // Removes whatever the earlier calls left, so that the text below holds a single record.
    sql_erreurs_vider(dc->erreurs);
    sql_erreur_poster(dc->erreurs, "08001", 101, "server gone", SQL_NTS);
    try {
        sql_raise_error(ctx(), nullptr, nullptr, nullptr, SQL_ERROR);
        ADD_FAILURE();
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, DC_ERR_SGBD);
        EXPECT_EQ(e.a, "DBMS error:");
        EXPECT_EQ(e.b, "server gone (08001, 101)");
    }
    // Raising consumed the records: their text now lives in the exception.
    EXPECT_EQ(dc->erreurs->nb, 0);
}

// The answer is 1 when the code is no error and nothing is shown, and 0 once the alert has been
// displayed.
TEST_F(Queue, DisplayShowsTheRecordsInAnAlert)
{
    dc_contexte* dc = dc_contexte_de(ctx());
    gui_journal_effacer();
    EXPECT_EQ(sql_display_error(ctx(), nullptr, nullptr, nullptr, SQL_SUCCESS_WITH_INFO), 1);
    EXPECT_TRUE(gui_journal().empty());
    sql_erreur_poster(dc->erreurs, "S1000", 5, "disk full", SQL_NTS);
    EXPECT_EQ(sql_display_error(ctx(), nullptr, nullptr, nullptr, SQL_ERROR), 0);
    ASSERT_EQ(gui_journal().size(), 1u);
    EXPECT_EQ(gui_journal()[0].titre, "DBMS error:");
    EXPECT_EQ(gui_journal()[0].texte, "disk full (S1000, 5)");
}

} // namespace
