/* Named transactions: the end of the outermost one (trigger passes,
** validation, commit, notification), its failures and state 8, rollback,
** undo and redo, names, and the scope guard. */
#include "depot_test.h"

#include <functional>

namespace {

/* Traps seen, in order, and what the test asks them to do. */
std::vector<int> g_traps;
// Codes for the handlers below to raise, 0 meaning no raise: g_lever_43 is raised at the start of
// an end (BD_TRAP_LOG_FIN_DEBUT), g_lever_35 at the notification (BD_TRAP_LOG_MAJ), which comes
// after the commit.
int32_t g_lever_43 = 0, g_lever_35 = 0;
bool g_erreur_validation = false, g_reset_35 = false;
// The handler to chain to for each trap, indexed by trap code. The highest code used here is 44,
// so 45 entries are just enough; a trap with a higher code needs a larger array.
bd_trap_proc g_avant[45];

// A trap handler receives the base alone, not the code it was called for, so each trap gets its
// own instantiation with the code built in.
template <int code>
void noter(bd_base* b)
{
    // Noted before anything below can raise, so a trap that fails still appears in the list.
    g_traps.push_back(code);
    // The error is only added to the log here. It is the end that finds it after the trap and
    // raises BD_ERR_VALIDATION.
    if (code == BD_TRAP_LOG_VALIDER && g_erreur_validation)
        bd_log_add_err_warn(b, 0, 9999, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The chained handler runs before the forced errors, so its work is done even when the test
    // makes this trap fail. A null entry means there is nothing to chain to.
    if (auto p = reinterpret_cast<void (*)(bd_base*)>(g_avant[code])) p(b);
    if (code == BD_TRAP_LOG_FIN_DEBUT && g_lever_43) raise_erreur_avec_msg(ctx(), g_lever_43);
    if (code == BD_TRAP_LOG_MAJ && g_lever_35) raise_erreur_avec_msg(ctx(), g_lever_35);
    // Drops the undo history from inside the end that is still running, between its commit and its
    // return.
    if (code == BD_TRAP_LOG_MAJ && g_reset_35) bd_log_reset(b);
}

/* An update trigger on new tables that raises, and one that renames them
** a given number of times, one pass each. */
int32_t g_lever_trigger = 0;
// Counts the calls of the renaming triggers, including a call that finds nothing left to rename.
int g_renommages = 0;
int g_appels = 0;
void trigger_table(trig_appel*)
{
    ++g_appels;
    if (g_lever_trigger) raise_erreur_avec_msg(ctx(), g_lever_trigger);
}

// Every test starts with the traps and the table trigger installed and all switches off. The
// switches are globals, so a test that sets one within its body must put it back itself before an
// end that is meant to succeed.
struct Log : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        g_traps.clear();
        g_lever_43 = g_lever_35 = g_lever_trigger = 0;
        g_erreur_validation = g_reset_35 = false;
        g_appels = g_renommages = 0;
        // The starting data is made before the traps and the trigger are installed, so none of it
        // shows in g_traps or g_appels.
        donnees();
        // The slots are global and would otherwise still hold what the previous test left in them
        // when noter reads them.
        for (int code : {BD_TRAP_LOG_DEBUT, BD_TRAP_LOG_VALIDER, BD_TRAP_LOG_MAJ, BD_TRAP_LOG_FIN_DEBUT,
                         BD_TRAP_LOG_FIN_ECHEC})
            g_avant[code] = nullptr;
        bd_trap_add(ctx(), BD_TRAP_LOG_DEBUT, bd_trap_fn(&noter<BD_TRAP_LOG_DEBUT>), &g_avant[BD_TRAP_LOG_DEBUT]);
        bd_trap_add(ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&noter<BD_TRAP_LOG_VALIDER>), &g_avant[BD_TRAP_LOG_VALIDER]);
        bd_trap_add(ctx(), BD_TRAP_LOG_MAJ, bd_trap_fn(&noter<BD_TRAP_LOG_MAJ>), &g_avant[BD_TRAP_LOG_MAJ]);
        bd_trap_add(ctx(), BD_TRAP_LOG_FIN_DEBUT, bd_trap_fn(&noter<BD_TRAP_LOG_FIN_DEBUT>),
                    &g_avant[BD_TRAP_LOG_FIN_DEBUT]);
        bd_trap_add(ctx(), BD_TRAP_LOG_FIN_ECHEC, bd_trap_fn(&noter<BD_TRAP_LOG_FIN_ECHEC>),
                    &g_avant[BD_TRAP_LOG_FIN_ECHEC]);
        trigger = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &trigger_table, 1, comp("table"));
    }
    // Undone in the reverse order of SetUp: the trigger first, then what the base fixture made.
    void TearDown() override
    {
        bd_trig_del(ctx(), trigger);
        DepotTest::TearDown();
    }
    /* The name the database's own context sees: what is committed. */
    std::string committed(db_objet o) { return nom(o, "table", base->racine); }
    hmem trigger = 0;
};

/* The end of the outermost transaction, case by case: what it fired, what
** it raised, the state it left and whether the new table was committed. */
TEST_F(Log, EndOfTheOutermostTransaction)
{
    // One row is one end: preparer sets up the failure, etat is the state before any rollback, and
    // validee says whether the new table reached the root context.
    struct cas {
        const char* quoi;
        std::function<void(Log&)> preparer;
        int32_t code;
        uint32_t etat;
        std::vector<int> traps;
        bool validee;
    };
    // The trap lists read 31 begin, 43 start of the end, 32 validation, 35 notification, 44
    // failure. Triggers run between 43 and 32, so a failing trigger gives 31, 43, 44. An error in
    // trap 43 itself does not fire 44. An error in trap 35 comes too late to undo anything: the
    // code is raised, yet the table is committed and the state is BD_ETAT_AUCUNE.
    const std::vector<cas> table_cas = {
        {"clean", [](Log&) {}, 0, BD_ETAT_AUCUNE, {31, 43, 32, 35}, true},
        {"validation error", [](Log&) { g_erreur_validation = true; }, BD_ERR_VALIDATION, BD_ETAT_ECHEC,
         {31, 43, 32, 44}, false},
        {"trap 43 fails", [](Log&) { g_lever_43 = 4001; }, 4001, BD_ETAT_ECHEC, {31, 43}, false},
        {"trigger fails", [](Log&) { g_lever_trigger = 4002; }, 4002, BD_ETAT_ECHEC, {31, 43, 44}, false},
        {"trap 35 fails after the commit", [](Log&) { g_lever_35 = 4003; }, 4003, BD_ETAT_AUCUNE, {31, 43, 32, 35},
         true},
        {"read-only project",
         [](Log& t) {
             // The project is put in a chunk of its own and that chunk locked for reading, so
             // adding a table to the project is refused after validation. A failed ASSERT in this
             // lambda leaves the lambda only, not the test.
             ii projet = t.occ(t.p);
             ASSERT_EQ(bd_add_ii_chunk2(t.base, &projet, 0), 1u);
             ASSERT_EQ(bd_lock_ii_chunk(t.base, &projet, BD_CHUNK_LECTURE), 1u);
         },
         BD_ERR_LECTURE_SEULE, BD_ETAT_ECHEC, {31, 43, 32, 44}, false},
    };
    for (const cas& c : table_cas) {
        SCOPED_TRACE(c.quoi);
        // Each row switches on only what it needs, so the switches of the row before are cleared
        // first.
        g_lever_43 = g_lever_35 = g_lever_trigger = 0;
        g_erreur_validation = false;
        c.preparer(*this);
        // Cleared after preparer, so the list holds only what this row's begin and end fire.
        g_traps.clear();
        // A commit adds one to the counter and a failed end leaves it alone, so the value must be
        // read before the begin.
        uint32_t compteur = base->trans_compteur;
        bd_log_debut_nommer(base, "add");
        db_objet t = table(c.quoi);
        EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), c.code);
        EXPECT_EQ(base->trans_etat, c.etat);
        EXPECT_EQ(g_traps, c.traps);
        // The table is named after the row, so a committed one reads back as the row's label, and
        // "<gone>" stands for an object the root context does not have.
        EXPECT_EQ(committed(t), c.validee ? c.quoi : "<gone>");
        EXPECT_EQ(base->trans_compteur, compteur + (c.validee ? 1 : 0));
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 0) << "the end's progress is closed on both paths";
        // Called for every row. Where the end committed there is no transaction left, and the
        // state must simply stay BD_ETAT_AUCUNE.
        bd_log_rollback(base);
        EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
        // With no transaction open, the base's current context is the root again and the count of
        // open transactions is back to zero.
        EXPECT_EQ(base->bd, base->racine);
        EXPECT_EQ(bd_contexte_de(ctx())->nb_trans_ouvertes, 0u);
        ii projet = occ(p);
        // Only the read-only row leaves a lock. Removing the chunk keeps a row added after it from
        // being refused for the wrong reason.
        if (bd_get_ii_chunk_lock_mode(base, &projet)) bd_remove_ii_chunk2(base, &projet, 0);
    }
}

/* The read-only check of an end meets the chunks that transaction changed,
** never those of the one before it: ends alternate between a writable
** project and a read-only one, undo among them. */
TEST_F(Log, EachEndChecksTheChunksItChangedOnly)
{
    // The second project is made and committed while neither project has a chunk, so no lock can
    // refuse it.
    bd_log_debut_nommer(base, "second project");
    db_objet q = projet("q");
    db_objet mq = modele(q, "mq");
    bd_log_fin2(base, 0);
    ii pp = occ(p), pq = occ(q);
    // Both projects get a chunk but only q's is locked, so a result depends on which project the
    // transaction touched.
    ASSERT_EQ(bd_add_ii_chunk2(base, &pp, 0), 1u);
    ASSERT_EQ(bd_add_ii_chunk2(base, &pq, 0), 1u);
    ASSERT_EQ(bd_lock_ii_chunk(base, &pq, BD_CHUNK_LECTURE), 1u);
    struct cas {
        const char* quoi;
        std::function<void()> fin;
        int32_t code;
    };
    // The inner lambda runs long after this call has returned, so it captures modele and nouveau
    // by value. The names passed are literals, so keeping the pointer is enough.
    auto renommer_dans = [this](db_objet modele, const char* nouveau) {
        return [this, modele, nouveau] {
            bd_log_debut_nommer(base, "rename");
            nommer(modele, "repres_velq", nouveau);
            bd_log_fin2(base, 0);
        };
    };
    // The order matters, as each row starts from the history of those before it. The name of m
    // goes m2, m3, back to m2 by the undo and to m3 by the redo, while mq keeps its name
    // throughout. The refused rename between undo and redo must not drop the step to redo.
    const std::vector<cas> suite = {
        {"writable", renommer_dans(m, "m2"), 0},
        {"read-only after writable", renommer_dans(mq, "mq2"), BD_ERR_LECTURE_SEULE},
        {"writable after refused", renommer_dans(m, "m3"), 0},
        {"undo after writable", [this] { bd_log_undo(base); }, 0},
        {"read-only after undo", renommer_dans(mq, "mq3"), BD_ERR_LECTURE_SEULE},
        {"redo after refused", [this] { bd_log_redo(base); }, 0},
    };
    for (const cas& c : suite) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(code_leve(c.fin), c.code);
        // A refused end stays in the failed state, where the next begin would be ignored, so it is
        // rolled back before the next row.
        if (base->trans_etat == BD_ETAT_ECHEC) bd_log_rollback(base);
        EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
    }
    EXPECT_EQ(nom(m, "repres_velq", base->racine), "m3");
    EXPECT_EQ(nom(mq, "repres_velq", base->racine), "mq");
    bd_remove_ii_chunk2(base, &pq, 0);
    bd_remove_ii_chunk2(base, &pp, 0);
}

TEST_F(Log, OnlyTheOutermostEndWorks)
{
    // Three begins make one transaction of depth 3; trap 31 fires for the first of them only.
    for (int i = 0; i < 3; ++i) bd_log_debut_nommer(base, nullptr);
    table("t");
    bd_log_fin2(base, 0);
    bd_log_fin2(base, 0);
    EXPECT_EQ(g_traps, (std::vector<int>{31})) << "inner ends only count";
    EXPECT_EQ(base->trans_etat, BD_ETAT_NOMMEE);
    bd_log_fin2(base, 0);
    EXPECT_EQ(g_traps, (std::vector<int>{31, 43, 32, 35}));
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);

    // Cleared so that the check sees the extra fourth end alone.
    g_traps.clear();
    bd_log_fin2(base, 0);
    EXPECT_TRUE(g_traps.empty()) << "an end without a named transaction does nothing";
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
}

TEST_F(Log, AFailedEndShowsTheStateBeforeUntilRolledBack)
{
    g_erreur_validation = true;
    bd_log_debut_nommer(base, "rename");
    nommer(m, "repres_velq", "m2");
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    ASSERT_EQ(base->trans_etat, BD_ETAT_ECHEC);
    // The error log outlives the failed end, so that a caller can read the errors before rolling
    // back.
    ASSERT_NE(base->log_erreurs, 0u);
    EXPECT_EQ(nom(m, "repres_velq"), "m") << "reads see the state before the transaction";
    // The call returns the previous setting: 0 here, then 1 when it is switched back two lines on.
    EXPECT_EQ(bd_set_consult_erreur(base, 1), 0u);
    EXPECT_EQ(nom(m, "repres_velq"), "m2") << "the failed transaction is kept aside";
    EXPECT_EQ(bd_set_consult_erreur(base, 0), 1u);
    EXPECT_EQ(nom(m, "repres_velq"), "m");

    g_traps.clear();
    // In the failed state this begin opens nothing: not even trap 31 fires, and the end that
    // follows has nothing to close.
    bd_log_debut_nommer(base, nullptr);
    bd_log_fin2(base, 0);
    EXPECT_TRUE(g_traps.empty()) << "begin and end wait for the rollback";

    bd_log_rollback(base);
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
    EXPECT_EQ(bd_set_consult_erreur(base, 1), 0u) << "only in state 8";
    EXPECT_EQ(nom(m, "repres_velq"), "m");
    // Without this the last end of the test would fail validation as well.
    g_erreur_validation = false;
    bd_log_debut_nommer(base, "again");
    EXPECT_EQ(base->log_erreurs, 0u) << "a new transaction starts with an empty error log";
    bd_log_fin2(base, 0);
}

TEST_F(Log, KeptOpenRunsTriggersAndValidationWithoutCommitting)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    // The second argument 1 keeps the transaction open. There is no trap 35, since nothing was
    // committed, and the depth stays at 1, so a further end is still due.
    bd_log_fin2(base, 1);
    EXPECT_EQ(g_traps, (std::vector<int>{31, 43, 32}));
    EXPECT_EQ(g_appels, 1);
    EXPECT_EQ(base->trans_etat, BD_ETAT_NOMMEE);
    EXPECT_EQ(base->trans_profondeur, 1u);
    EXPECT_EQ(committed(t), "<gone>");
    bd_log_fin2(base, 0);
    EXPECT_EQ(committed(t), "t");
    EXPECT_EQ(g_appels, 2) << "the final end runs the triggers over the whole transaction again";
}

/* A trigger that renames the table it is called for, on attribute changes,
** until its name has the wanted length: one pass per rename. */
std::string g_voulu;
DepotTest* g_test = nullptr;
void renommer(trig_appel* a)
{
    ++g_renommages;
    std::string n = g_test->nom(a->occurrence->objet, "table");
    // Adds one letter a call: from "t", substr(0, 2) gives "ta". The write is itself a change of
    // the name, which gives the next pass something to do. With an empty g_voulu the test is never
    // true and the trigger only counts.
    if (n.size() < g_voulu.size()) g_test->nommer(a->occurrence->objet, "table", g_voulu.substr(0, n.size() + 1).c_str());
}
int g_passes = 0, g_journal = 0, g_premiere = 0;
void compter_passe() { ++g_passes; }
void compter_journal() { ++g_journal; }

TEST_F(Log, TriggerPassesGoOnUntilAPassChangesNothing)
{
    g_test = this;
    bd_contexte* bd = bd_contexte_de(ctx());
    // Two hooks on the context: passe is counted once per trigger pass, journal once per end whose
    // log is not empty.
    bd->trans.passe = &compter_passe;
    bd->trans.journal = &compter_journal;
    hmem h = bd_trig_add(ctx(), 0x5288 | BD_TRIG_LISTE_ATTRS, &renommer, 1, attr("table", "nom"));
    g_voulu = "tabl";
    g_passes = g_journal = 0;
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);
    EXPECT_EQ(committed(t), "tabl");
    /* t -> ta -> tab -> tabl: three renames, then a pass that sees the last
    ** one and changes nothing. */
    EXPECT_EQ(g_renommages, 4);
    EXPECT_EQ(g_passes, 4);
    EXPECT_EQ(g_journal, 1);
    EXPECT_EQ(base->trans_profondeur, 0u);

    g_passes = g_journal = 0;
    bd_log_debut_nommer(base, "nothing");
    bd_log_fin2(base, 0);
    EXPECT_EQ(g_passes, 0) << "nothing changed: no pass";
    EXPECT_EQ(g_journal, 0) << "the log hook only for a log that is not empty";
    // The hooks are taken off by hand, so nothing later on this context counts through them.
    bd->trans.passe = nullptr;
    bd->trans.journal = nullptr;
    bd_trig_del(ctx(), h);
}

/* Only a named transaction writes: a write outside one (no transaction, an
** engine one that reads opened, a failed one) is refused with a repository
** error and leaves nothing for the next commit (an undo) to take along. */
TEST_F(Log, WritesOutsideANamedTransactionAreRefused)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);
    ii it = occ(t);
    // Writes through the occurrence interface, as a caller would. bd_val gives raw storage, so the
    // handle of the new text is copied in as bytes.
    auto renommer = [&] {
        bd_valeur v{};
        v.type = attr("table", "nom")->pmtype;
        hmem h = 0;
        str_to_ident(ctx(), &h, "x");
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &it, attr("table", "nom"), &v);
    };
    struct cas {
        const char* quoi;
        std::function<void()> avant;
    };
    // Each entry brings the base into one of the states in which a write must be refused, and
    // leaves it there for the checks in the loop.
    for (const cas& c : {cas{"no transaction", [] {}},
                         cas{"an engine transaction opened by a read",
                             [&] {
                                 bd_valeur v{};
                                 bdut_consulter(base, &it, attr("table", "nom"), &v);
                                 bd_mem_incr_decr(ctx(), &v, 0);
                                 ASSERT_EQ(base->trans_etat, BD_ETAT_MOTEUR);
                             }},
                         cas{"a failed transaction", [&] {
                                 g_erreur_validation = true;
                                 bd_log_debut_nommer(base, "fails");
                                 EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
                                 // Switched off at once so that only this end fails; the failed
                                 // transaction itself is left in place for the write to meet.
                                 g_erreur_validation = false;
                                 ASSERT_EQ(base->trans_etat, BD_ETAT_ECHEC);
                             }}}) {
        c.avant();
        // The state is kept to show that the refused write neither opens a transaction nor closes
        // the one it met.
        uint32_t etat = base->trans_etat;
        EXPECT_EQ(code_leve(renommer), ERR_PRECONDITION) << c.quoi;
        EXPECT_EQ(base->trans_etat, etat) << c.quoi;
        if (etat == BD_ETAT_ECHEC) bd_log_rollback(base);
        // The undo removes the table's creation and the redo brings it back, each with a commit of
        // its own. A write left pending would go in with one of them, and the name would then read
        // "x".
        bd_log_undo(base);
        bd_log_redo(base);
        EXPECT_EQ(committed(t), "t") << c.quoi << ": an undo and a redo took nothing along";
    }
    bd_log_debut_nommer(base, "rename");
    // The same write now succeeds, so the refusals above came from the state and not from the
    // value.
    renommer();
    bd_log_fin2(base, 0);
    EXPECT_EQ(committed(t), "x");
}

/* The engine refuses the commit of a transaction that a sibling's commit
** invalidated: that is a data conflict, and the end says so by its code. */
TEST_F(Log, ACommitRefusedForAConflictRaisesTheConflictsCode)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "rename");
    nommer(t, "table", "a");
    /* Another transaction on the same state changes the same table first. */
    db_contexte* autre = db_trans_debut(base->racine, 8);
    // The sibling writes the name slot directly, below the named transactions, so the base's own
    // transaction knows nothing of it until its end.
    hmem h = 0;
    str_to_ident(ctx(), &h, "b");
    db_slot_put(autre, slot("table", "nom"), t, &h);
    // 0 means the sibling met no conflict: it is the first of the two to commit.
    ASSERT_EQ(db_trans_fin(autre, nullptr, nullptr), 0u);
    db_trans_valider(autre);
    // The rename to "a" started from a state in which the name was "t". The name has changed
    // since, so the commit is refused and the end fails like any other.
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_CONFLIT);
    EXPECT_EQ(base->trans_etat, BD_ETAT_ECHEC);
    bd_log_rollback(base);
    // The first commit stands and the rename to "a" is lost.
    EXPECT_EQ(committed(t), "b");
}

/* Two triggers that undo each other's work never settle: the end gives up
** with an error instead of running forever, and the transaction fails. */
void basculer(trig_appel* a)
{
    ++g_renommages;
    std::string n = g_test->nom(a->occurrence->objet, "table");
    // Every name but "ping" becomes "ping", so the name goes t, ping, pong, ping and each pass
    // leaves a change for the next.
    g_test->nommer(a->occurrence->objet, "table", n == "ping" ? "pong" : "ping");
}

TEST_F(Log, TriggerPassesThatNeverSettleFailTheTransaction)
{
    g_test = this;
    g_renommages = 0;
    hmem h = bd_trig_add(ctx(), 0x5288 | BD_TRIG_LISTE_ATTRS, &basculer, 1, attr("table", "nom"));
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), ERR_PRECONDITION);
    // There is one table, so one call a pass: the count is the number of passes allowed before the
    // end gives up.
    EXPECT_EQ(g_renommages, int(BD_PASSES_MAX));
    EXPECT_EQ(base->trans_etat, BD_ETAT_ECHEC);
    bd_log_rollback(base);
    EXPECT_EQ(committed(t), "<gone>");
    bd_trig_del(ctx(), h);
}

/* The image loader's first pass: the hook runs in a level of its own, and
** the triggers of that pass see only what the hook changed. */
db_objet g_a_renommer = 0;
// Renames the table in g_a_renommer to the text given as arg, and counts its own calls so that the
// test can tell it ran once.
void premiere_passe(bd_base*, void* arg)
{
    ++g_premiere;
    g_test->nommer(g_a_renommer, "table", static_cast<const char*>(arg));
}

TEST_F(Log, TheFirstPassHookFeedsTheFirstPass)
{
    g_test = this;
    bd_log_debut_nommer(base, "add");
    db_objet t1 = table("t1");
    db_objet t2 = table("t2");
    bd_log_fin2(base, 0);
    g_appels = 0;
    g_renommages = 0;
    // An empty wanted name makes the trigger count its calls without renaming.
    g_voulu = "";
    hmem h = bd_trig_add(ctx(), 0x5088 | BD_TRIG_LISTE_ATTRS, &renommer, 1, attr("table", "nom"));
    bd_contexte* bd = bd_contexte_de(ctx());
    bd->trans.premiere_passe = &premiere_passe;
    // An array and not a literal, since the hook's argument is a plain void pointer. It must live
    // until the end has run.
    char nouveau[] = "t2b";
    bd->trans.arg_premiere_passe = nouveau;
    g_a_renommer = t2;
    g_premiere = 0;
    bd_log_debut_nommer(base, "load");
    // Changes t1 in the transaction itself. The name trigger is not called for it: a count of 2
    // below would mean that the first pass saw the whole transaction.
    nommer(t1, "table", "t1b");
    bd_log_fin2(base, 0);
    EXPECT_EQ(g_premiere, 1) << "called once per end";
    EXPECT_EQ(g_renommages, 1) << "the hook's rename only";
    EXPECT_EQ(committed(t1), "t1b");
    EXPECT_EQ(committed(t2), "t2b");
    EXPECT_EQ(bd->trans.premiere_passe, nullptr) << "the hook lasts one transaction";
    bd_trig_del(ctx(), h);
}

int g_reparations = 0;
// Removes the cause, so the second validation logs nothing new, and also the entry already logged.
// It takes entry 0, as noter adds just one. Returning 1 makes the end validate again.
int reparer(void* arg)
{
    ++g_reparations;
    g_erreur_validation = false;
    auto* b = static_cast<bd_base*>(arg);
    const bd_erreur* e = static_cast<const bd_erreur*>(vec_get_ptr(ctx(), b->log_erreurs, 0));
    bd_log_del_err_warn(b, 0, e);
    return 1;
}
// Returning 0 declines the repair, and the refusal stands.
int refuser(void*)
{
    ++g_reparations;
    return 0;
}

TEST_F(Log, ARepairHookGetsOneChance)
{
    g_erreur_validation = true;
    g_reparations = 0;
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    // The base is passed as the hook's argument, which reparer casts back to reach the error log.
    bd_log_fin_avec_recuperation(base, &reparer, base);
    EXPECT_EQ(g_reparations, 1);
    EXPECT_EQ(committed(t), "t");
    EXPECT_EQ(g_traps, (std::vector<int>{31, 43, 32, 32, 35})) << "validated again after the repair";

    // Set again because reparer switched it off.
    g_erreur_validation = true;
    g_reparations = 0;
    bd_log_debut_nommer(base, "add");
    db_objet t2 = table("t2");
    EXPECT_EQ(code_leve([&] { bd_log_fin_avec_recuperation(base, &refuser, nullptr); }), BD_ERR_VALIDATION);
    EXPECT_EQ(g_reparations, 1);
    EXPECT_EQ(bd_contexte_de(ctx())->trans.reparer, nullptr) << "one-shot";
    bd_log_rollback(base);
    EXPECT_EQ(committed(t2), "<gone>");

    /* A nested end leaves its repair to the outermost end; a rollback
    ** instead takes it away with the transaction, or the next one, which
    ** never asked for it, would have its refusals repaired. */
    g_erreur_validation = false;
    g_reparations = 0;
    bd_log_debut_nommer(base, "outer");
    bd_log_debut_nommer(base, "inner");
    table("t3");
    // This end only brings the depth from 2 to 1. The repair is stored on the context for the
    // outer end, which never comes.
    bd_log_fin_avec_recuperation(base, &reparer, base);
    bd_log_rollback(base);
    EXPECT_EQ(bd_contexte_de(ctx())->trans.reparer, nullptr) << "gone with the rollback";
    g_erreur_validation = true;
    bd_log_debut_nommer(base, "add");
    db_objet t4 = table("t4");
    // With the repair still in place, reparer would be called here and t4 would be committed.
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    EXPECT_EQ(g_reparations, 0);
    bd_log_rollback(base);
    EXPECT_EQ(committed(t4), "<gone>");
}

TEST_F(Log, UndoAndRedoReplayOneStepEach)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "rename");
    nommer(t, "table", "t2");
    bd_log_fin2(base, 0);
    // Taken after two commits. An undo lowers the counter by one and a redo raises it again, so it
    // follows the place in the history rather than counting commits.
    uint32_t compteur = base->trans_compteur;
    g_traps.clear();
    g_appels = 0;

    // The answer is yes or no, not a number of steps: two could be undone here.
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 1u);
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_REDO), 0u);
    bd_log_undo(base);
    EXPECT_EQ(committed(t), "t");
    EXPECT_EQ(base->trans_compteur, compteur - 1);
    EXPECT_EQ(g_traps, (std::vector<int>{31, 35})) << "no trap 43, no validation: only the notification";
    EXPECT_EQ(base->trans_rejeu, 0u);
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_REDO), 1u);

    bd_log_redo(base);
    EXPECT_EQ(committed(t), "t2");
    EXPECT_EQ(base->trans_compteur, compteur);
    EXPECT_EQ(g_appels, 0) << "triggers do not run for a replay";

    bd_log_undo(base);
    // The first undo takes back the rename, this one the creation. A single redo then restores
    // only the creation, so the name is "t" and not "t2".
    bd_log_undo(base);
    EXPECT_EQ(committed(t), "<gone>") << "the table's creation undone";
    bd_log_redo(base);
    EXPECT_EQ(committed(t), "t");

    /* A new change after an undo drops what could be redone. */
    bd_log_debut_nommer(base, "other");
    nommer(m, "repres_velq", "m2");
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_REDO), 0u);
    compteur = base->trans_compteur;
    // Must return quietly, with the counter unchanged, rather than raise.
    bd_log_redo(base);
    EXPECT_EQ(base->trans_compteur, compteur) << "a redo with nothing to redo does nothing";
}

TEST_F(Log, OnlyTheLastFiveStepsStayUndoable)
{
    db_objet t = 0;
    bd_log_debut_nommer(base, "add");
    t = table("t0");
    bd_log_fin2(base, 0);
    // With the creation this makes seven steps, of which the last five are kept. Undoing them goes
    // from t6 back to t1, so neither the first rename nor the creation can be undone any more.
    for (int i = 1; i <= 6; ++i) {
        bd_log_debut_nommer(base, "rename");
        nommer(t, "table", ("t" + std::to_string(i)).c_str());
        bd_log_fin2(base, 0);
    }
    int n = 0;
    while (bd_log_revert_possible(base, BD_REJEU_UNDO)) {
        bd_log_undo(base);
        ++n;
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(committed(t), "t1");
    // The five steps just undone could be redone until this reset drops them.
    bd_log_reset(base);
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_REDO), 0u);
}

/* A window the notification closes can make another one drop the history
** (its undo menu now serves another model): the transaction that is
** committing had its log kept there already, and folds without it. */
TEST_F(Log, AHistoryDroppedByTheNotificationLeavesTheCommitWhole)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    db_objet t2 = table("t2");
    bd_log_fin2(base, 0);
    // Gives the history four steps, so that the reset during the next end has something to drop.
    for (int i = 0; i < 3; ++i) {
        bd_log_debut_nommer(base, "rename");
        nommer(t2, "table", ("n" + std::to_string(i)).c_str());
        bd_log_fin2(base, 0);
    }
    g_reset_35 = true;
    bd_log_debut_nommer(base, "delete");
    // The step holds both a destruction and a change, and both must come through the reset.
    db_obj_release(bd(), t);
    nommer(t2, "table", "kept");
    bd_log_fin2(base, 0);
    // Switched off again, or the next end would drop its own step too.
    g_reset_35 = false;
    EXPECT_EQ(committed(t), "<gone>");
    EXPECT_EQ(committed(t2), "kept");
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 0u) << "the history went, the step with it";

    /* The history starts again with the next step. */
    bd_log_debut_nommer(base, "again");
    nommer(t2, "table", "again");
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 1u);
    // Goes back one step to "kept"; what came before the reset is out of reach.
    bd_log_undo(base);
    EXPECT_EQ(committed(t2), "kept");
}

TEST_F(Log, ANameGivenAheadNamesTheNextTransaction)
{
    // No transaction is open, so the name waits in nom_attente until a begin that gives no name
    // takes it and clears the field.
    bd_log_nommer(base, "Rename table");
    EXPECT_NE(base->nom_attente, 0u);
    bd_log_debut_nommer(base, nullptr);
    EXPECT_EQ(base->nom_attente, 0u);
    nommer(m, "repres_velq", "m2");
    bd_log_fin2(base, 0);
    db_objet log = db_trans_dernier_log(base->racine);
    ASSERT_NE(log, 0u);
    // The name is read from the log of the last committed transaction, where it is kept as a text
    // of the root context.
    EXPECT_STREQ(db_hstring_texte(base->racine, db_brut<db_corps_trans_log>(base->racine, log)->hname), "Rename table");

    bd_log_debut_nommer(base, "first");
    // In an open transaction the new name replaces the one given at the begin.
    bd_log_nommer(base, "second");
    nommer(m, "repres_velq", "m3");
    bd_log_fin2(base, 0);
    log = db_trans_dernier_log(base->racine);
    EXPECT_STREQ(db_hstring_texte(base->racine, db_brut<db_corps_trans_log>(base->racine, log)->hname), "second");
}

TEST_F(Log, TheGuardRollsBackWhatAnErrorLeaves)
{
    // Declared outside the lambda so that the table can still be looked up once the error has
    // unwound the guard.
    db_objet t = 0;
    EXPECT_EQ(code_leve([&] {
                  // The scope is left by the error before fin is called, so the guard's destructor
                  // rolls the transaction back.
                  bd_log_garde g(base, "add");
                  t = table("t");
                  raise_erreur_avec_msg(ctx(), 4010);
              }),
              4010);
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
    EXPECT_EQ(committed(t), "<gone>");

    /* An error caught inside the outer transaction closes the inner level only. */
    {
        bd_log_garde exterieure(base, "outer");
        t = table("t");
        try {
            // Its destructor runs during the unwinding and takes the depth from 2 to 1. The outer
            // transaction stays usable and keeps the table made before the error.
            bd_log_garde interieure(base, nullptr);
            EXPECT_EQ(base->trans_profondeur, 2u);
            raise_erreur_avec_msg(ctx(), 4011);
        } catch (const erreur_qor&) {
        }
        EXPECT_EQ(base->trans_etat, BD_ETAT_NOMMEE);
        EXPECT_EQ(base->trans_profondeur, 1u);
        // Commits explicitly; without this call the guard would roll back at the end of the block.
        exterieure.fin();
    }
    EXPECT_EQ(committed(t), "t");

    /* A validation failure in `fin` leaves the scope with the error: rolled back. */
    g_erreur_validation = true;
    EXPECT_EQ(code_leve([&] {
                  bd_log_garde g(base, "add");
                  table("t2");
                  g.fin();
              }),
              BD_ERR_VALIDATION);
    // A bare bd_log_fin2 would leave BD_ETAT_ECHEC here and need a rollback by hand; the guard has
    // already done it.
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
}

TEST_F(Log, StatusOfOccurrencesInTheTransaction)
{
    bd_log_debut_nommer(base, "add");
    // Committed in a transaction of its own, so that its release in the next one counts as the
    // destruction of an existing occurrence.
    db_objet vieille = table("old");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "mix");
    db_objet t = table("t");
    nommer(m, "repres_velq", "m2");
    db_obj_release(bd(), vieille);
    // One occurrence for each status: created, modified, destroyed and untouched. The identifier
    // of the released table can still be used to ask for its status.
    ii it = occ(t), im = occ(m), iu = occ(vieille), ip = occ(p);
    EXPECT_EQ(bd_log_get_statut(base, &it), BD_STATUT_CREE);
    EXPECT_EQ(bd_log_get_statut(base, &im), BD_STATUT_MODIFIE);
    EXPECT_EQ(bd_log_get_statut(base, &iu), BD_STATUT_DETRUIT);
    EXPECT_EQ(bd_log_get_statut(base, &ip), BD_STATUT_INTACT);
    EXPECT_EQ(bd_log_is_empty(base), 0u);

    /* One occurrence's work undone, the rest of the transaction kept. */
    bd_log_undo_pii(base, &it);
    EXPECT_EQ(nom(t, "table"), "<gone>") << "created: destroyed";
    bd_log_undo_pii(base, &im);
    EXPECT_EQ(nom(m, "repres_velq"), "m") << "modified: its values back";
    // A destruction cannot be taken back for one occurrence alone. The call raises and the
    // destruction stays in the transaction, as the check after the end shows.
    EXPECT_EQ(code_leve([&] { bd_log_undo_pii(base, &iu); }), ERR_PRECONDITION) << "destroyed";
    // For an untouched occurrence there is nothing to take back, and the call must not raise.
    bd_log_undo_pii(base, &ip);
    bd_log_fin2(base, 0);
    EXPECT_EQ(committed(vieille), "<gone>");
    EXPECT_EQ(nom(m, "repres_velq", base->racine), "m");
    // After the end no change is pending, so the current log counts as empty again.
    EXPECT_EQ(bd_log_is_empty(base), 1u);
}

} // namespace
