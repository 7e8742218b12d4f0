/*
 * Exercises the store's undo and redo: changes are committed in top-level transactions, reverted
 * and reapplied, and the values, references and memberships are read back through the root. The
 * fixture builds a small schema, objects with an optional folder, and its helpers wrap each
 * commit, undo or redo in a transaction of its own, so checks made afterwards see the committed
 * state. A pair of counts, undoable then redoable steps, shows how the history grows, is capped
 * and is cut. The last part drives random nested transactions and compares a snapshot of the whole
 * state at every step back and forth.
 */
#include "modele_test.h"

#include <algorithm>

namespace {

struct Log : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        objet = nouvelle_classe("objet");
        n = slot(objet, "n", DBC_UDINT);
        nom = slot(objet, "nom", DBC_HSTRING);
        // A transaction that changes nothing but this slot leaves no step in the history;
        // TheHistoryIsCutAsDesigned relies on it.
        vu = db_slot_base_creer(bd, objet, "vu", DB_FIN, DB_SS_LOG_INUTILE, type(DBC_UDINT));
        dossier = nouvelle_classe("dossier");
        rel = relier("dossier-objet", dossier, "les_objets", objet, "le_dossier", 0);
        d = db_new(bd, dossier);
        x = creer(1, "x");
        y = creer(2, "y");
        // The starting objects are written straight in the root, outside any action, so the first
        // action of a test is expected to give (1, 0).
        db_trans_max_log(bd, 5);
    }
    // A null c creates in the root. The folder reference is set last, which appends the object to
    // d's derived collection; hence the order x, y that the tests expect.
    db_objet creer(uint32_t v, const char* t, db_contexte* c = nullptr)
    {
        db_objet o = db_new(c ? c : bd, objet);
        put32(n, o, v, c);
        put_chaine(nom, o, t, c);
        put_ref(rel.slot_enfant, o, d, c);
        return o;
    }
    /* One top-level transaction running f, committed. */
    template <class F>
    void action(F f, uint32_t flags = 0)
    {
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP | flags);
        f(t);
        db_trans_valider(t);
    }
    // The revert is itself a transaction, committed like any other. The DB_TF_UNDO flag goes with
    // the argument 1, and its commit turns a (1, 0) history into (0, 1); refaire is the reverse,
    // with DB_TF_REDO and 0.
    void annuler() { action([](db_contexte* t) { db_trans_revert(t, 1); }, DB_TF_UNDO); }
    void refaire() { action([](db_contexte* t) { db_trans_revert(t, 0); }, DB_TF_REDO); }
    // Front of the root transaction's log vector, or 0 when it is empty. Comparing it before and
    // after a refused commit shows whether the oldest step was dropped.
    db_objet plus_ancien_log()
    {
        std::vector<db_objet> l;
        db_vec_elements(bd, db_tr(bd, bd->trans_racine)->hvec_log, &l);
        return l.empty() ? 0 : l.front();
    }
    // First the steps that can be undone, then those that can be redone.
    std::pair<uint32_t, uint32_t> logs()
    {
        uint32_t a = 0, b = 0;
        db_trans_compter_revert(bd, &a, &b);
        return {a, b};
    }

    db_objet objet = 0, n = 0, nom = 0, vu = 0, dossier = 0, d = 0, x = 0, y = 0;
    relation rel{};
};

TEST_F(Log, UndoAndRedoRestoreValuesUnderTheSameHandles)
{
    action([&](db_contexte* t) {
        put32(n, x, 10, t);
        put_chaine(nom, x, "x2", t);
        put_ref(rel.slot_enfant, y, 0, t);
    });
    EXPECT_EQ(logs(), std::make_pair(1u, 0u));
    annuler();
    EXPECT_EQ(logs(), std::make_pair(0u, 1u));
    EXPECT_EQ(u32(n, x), 1u);
    EXPECT_EQ(chaine(nom, x), "x");
    EXPECT_EQ(ref(rel.slot_enfant, y), d);
    // The collection is not written by the test: it follows from y's reference coming back, and y
    // returns to its place after x.
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x, y}));
    refaire();
    EXPECT_EQ(logs(), std::make_pair(1u, 0u));
    EXPECT_EQ(u32(n, x), 10u);
    EXPECT_EQ(chaine(nom, x), "x2");
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x}));
    /* And again: undo and redo alternate without limit. */
    annuler();
    refaire();
    annuler();
    EXPECT_EQ(chaine(nom, x), "x");
}

/* A class of 80 slots keeps its changed bits in planes of ten bytes: a
** slot changed in any byte of the plane, and across the eight-byte words the
** walks read, is merged into its parent level, logged and brought back. */
TEST_F(Log, SlotsAcrossAWidePlaneAreMergedLoggedAndRestored)
{
    db_objet large = nouvelle_classe("large");
    std::vector<db_objet> s;
    for (int i = 0; i < 80; ++i) s.push_back(slot(large, ("s" + std::to_string(i)).c_str(), DBC_UDINT));
    db_objet o = db_new(bd, large);
    for (uint32_t i = 0; i < 80; ++i) put32(s[i], o, i);
    // Taking a slot's place in the list as its bit: 0 and 7 are the ends of the first byte, 63 and
    // 64 lie on either side of the first eight-byte word, 71 and 72 on either side of the last
    // byte, and 79 is the last bit.
    const uint32_t changes[] = {0, 7, 8, 63, 64, 71, 72, 79};
    action([&](db_contexte* t) {
        /* Half in the transaction, half in a child folded into it. */
        for (uint32_t k = 0; k < std::size(changes); k += 2) put32(s[changes[k]], o, 1000 + changes[k], t);
        // The child takes 7, 63, 71 and 79, the parent 0, 8, 64 and 72, so neighbours across a
        // boundary are changed at different levels and meet in the merge.
        db_contexte* c = db_trans_debut(t, 0);
        for (uint32_t k = 1; k < std::size(changes); k += 2) put32(s[changes[k]], o, 1000 + changes[k], c);
        db_trans_valider(c);
    });
    auto valeurs = [&] {
        std::vector<uint32_t> r;
        for (db_objet x : s) r.push_back(u32(x, o));
        return r;
    };
    // All 80 values are compared, not just the eight changed: slot 63 goes from 63 to 1063 and
    // back, while slot 62 must stay 62 throughout.
    std::vector<uint32_t> avant(80), apres(80);
    for (uint32_t i = 0; i < 80; ++i) avant[i] = apres[i] = i;
    for (uint32_t i : changes) apres[i] = 1000 + i;
    EXPECT_EQ(valeurs(), apres);
    annuler();
    EXPECT_EQ(valeurs(), avant);
    refaire();
    EXPECT_EQ(valeurs(), apres);
}

TEST_F(Log, CreatedObjectsGoAndComeBackAndDeletedOnesReturn)
{
    db_objet z = 0;
    action([&](db_contexte* t) { z = creer(3, "z", t); });
    annuler();
    EXPECT_FALSE(vivant(z));
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x, y}));
    refaire();
    EXPECT_TRUE(vivant(z)) << "back under its handle";
    EXPECT_EQ(u32(n, z), 3u);
    EXPECT_EQ(chaine(nom, z), "z");
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x, y, z}));

    action([&](db_contexte* t) { db_obj_release(t, y); });
    EXPECT_FALSE(vivant(y));
    EXPECT_EQ(texte(y), "Deleted");
    annuler();
    EXPECT_TRUE(vivant(y));
    EXPECT_EQ(u32(n, y), 2u);
    EXPECT_EQ(chaine(nom, y), "y");
    EXPECT_EQ(ref(rel.slot_enfant, y), d);
    // Just the count is checked here, since the place y takes on its return is not promised.
    EXPECT_EQ(membres(rel.slot_parent, d).size(), 3u);
    refaire();
    EXPECT_FALSE(vivant(y));
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x, z}));

    /* Deleting the folder takes its objects' references; undo gives them back. */
    action([&](db_contexte* t) { db_obj_release(t, d); });
    // The link was made with a minimum of 0 on the folder side, so the objects outlive their
    // folder and merely lose the reference.
    EXPECT_EQ(ref(rel.slot_enfant, x), 0u);
    annuler();
    EXPECT_TRUE(vivant(d));
    EXPECT_EQ(ref(rel.slot_enfant, x), d);
    auto m = membres(rel.slot_parent, d);
    std::sort(m.begin(), m.end());
    EXPECT_EQ(m, (std::vector<db_objet>{std::min(x, z), std::max(x, z)})) << "the derived side is rebuilt, in any order";
}

TEST_F(Log, TheHistoryIsCutAsDesigned)
{
    // Three steps give (3, 0); the two undos below move two of them across, giving (1, 2).
    for (uint32_t i = 0; i < 3; ++i) action([&](db_contexte* t) { put32(n, x, 100 + i, t); });
    annuler();
    annuler();
    EXPECT_EQ(logs(), std::make_pair(1u, 2u));
    /* A new ordinary change ends the redo history. */
    action([&](db_contexte* t) { put32(n, y, 7, t); });
    EXPECT_EQ(logs(), std::make_pair(2u, 0u));
    /* At most five: the sixth drops the oldest. */
    for (uint32_t i = 0; i < 4; ++i) action([&](db_contexte* t) { put32(n, y, 20 + i, t); });
    EXPECT_EQ(logs(), std::make_pair(5u, 0u));
    db_objet ancien = db_trans_dernier_log(bd);
    (void)ancien;
    /* A change of slots that do not make a log worth keeping leaves none. */
    action([&](db_contexte* t) { put32(vu, x, 1, t); });
    EXPECT_EQ(logs(), std::make_pair(5u, 0u));
    /* A transaction keeping no log, or a schema change, drops them all. */
    action([&](db_contexte* t) { put32(n, x, 1, t); }, DB_TF_SANS_LOG);
    EXPECT_EQ(logs(), std::make_pair(0u, 0u));
    // Puts a step back into the emptied history, so that the schema change on the next line has
    // something to drop.
    action([&](db_contexte* t) { put32(n, x, 2, t); });
    action([&](db_contexte* t) { db_class_creer(t, 0, tag4("NEUF"), "neuve", classe(DBC_LOB), 0, 0, 1); });
    EXPECT_EQ(logs(), std::make_pair(0u, 0u));
    db_trans_max_log(bd, 0);
    action([&](db_contexte* t) { put32(n, x, 3, t); });
    EXPECT_EQ(logs(), std::make_pair(0u, 0u)) << "no history kept";
}

TEST_F(Log, ALargeLogReadsBackUnchanged)
{
    std::vector<db_objet> os;
    for (uint32_t i = 0; i < 150; ++i) os.push_back(creer(i, "o"));
    action([&](db_contexte* t) {
        for (uint32_t i = 0; i < os.size(); ++i) put32(n, os[i], 1000 + i, t);
    });
    db_objet log = db_trans_dernier_log(bd);
    // Guards the test's purpose: the undo would also succeed on a short log, so the value vector
    // is first shown to exceed 1024 elements.
    EXPECT_GT(db_vec_get_nb(bd, db_brut<db_corps_trans_log>(bd, log)->hvec_val), 1024u);
    annuler();
    for (uint32_t i = 0; i < os.size(); ++i) EXPECT_EQ(u32(n, os[i]), i);
}

/* The stop's check runs once the log is made, and reads it; a refusal
** leaves the kept history as it was (the redo step, the oldest log). */
TEST_F(Log, TheStopCheckReadsTheLogAndARefusalKeepsTheHistory)
{
    // Accepting the new step brings the history from (1, 1) to this cap, (2, 0), so a commit that
    // dropped old steps before its check ran would show in the counts or in the oldest log.
    db_trans_max_log(bd, 2);
    action([&](db_contexte* t) { put32(n, x, 10, t); });
    action([&](db_contexte* t) { put32(n, x, 11, t); });
    annuler();
    ASSERT_EQ(logs(), std::make_pair(1u, 1u));
    db_objet plus_ancien = plus_ancien_log();

    // Opened by hand rather than through action, because the same transaction has to be ended
    // twice: refused first, then accepted.
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_objet nomt = db_hstring_creer(bd, "essai");
    db_tr(t, t->trans_courante)->hname = nomt;
    put32(n, y, 7, t);
    put32(n, x, 12, t);
    struct vu {
        uint32_t entrees = 0, chunks = 0;
    } v;
    // A nonzero return refuses the commit, and db_trans_fin hands that value back. With no log yet
    // made the callback returns 1 instead of 272, so the expectation on the result would fail.
    auto regarder = [](db_contexte* c, void* a) -> db_arg {
        db_objet log = db_tr(c, c->trans_courante)->hlog;
        if (!log) return 1;
        auto* l = db_brut<db_corps_trans_log>(c, log);
        static_cast<vu*>(a)->entrees = db_vec_get_nb(c, l->hvec_dob);
        static_cast<vu*>(a)->chunks = db_vec_get_nb(c, l->hvec_chunk);
        return 272;
    };
    EXPECT_EQ(db_trans_fin(t, regarder, &v), 272u);
    EXPECT_EQ(v.entrees, 2u) << "x and y";
    EXPECT_EQ(v.chunks, 1u);
    // The callback saw a log on the transaction; after the refusal it is gone, while the
    // transaction stays open with its changes and its name.
    EXPECT_EQ(db_tr(bd, t->trans_courante)->hlog, 0u);
    EXPECT_EQ(db_tr(bd, t->trans_courante)->hname, nomt) << "the name is the transaction's again";
    EXPECT_EQ(logs(), std::make_pair(1u, 1u)) << "the step that can be redone is still there";
    EXPECT_EQ(plus_ancien_log(), plus_ancien);

    // Without a check nothing refuses, and 0 means the transaction may now be committed.
    EXPECT_EQ(db_trans_fin(t, nullptr, nullptr), 0u);
    db_trans_valider(t);
    EXPECT_EQ(logs(), std::make_pair(2u, 0u)) << "accepted: the redo step goes";
    EXPECT_EQ(db_hstring_texte(bd, db_brut<db_corps_trans_log>(bd, db_trans_dernier_log(bd))->hname), std::string("essai"));
}

TEST_F(Log, LogTraces)
{
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0x10;
    std::string s = trace([&] {
        action([&](db_contexte* t) {
            db_objet nomt = db_hstring_creer(bd, "renommer");
            db_tr(t, t->trans_courante)->hname = nomt;
            put_chaine(nom, x, "x2", t);
        });
        annuler();
    });
    // Reset before the checks, so that later work, teardown included, runs untraced.
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0;
    EXPECT_NE(s.find("] 1 records ("), std::string::npos) << s;
    // One string spans the end of the first log's line, with its name, and the start of the
    // revert's line, so it also checks that the two follow each other.
    EXPECT_NE(s.find(" renommer\nLog Revert ["), std::string::npos) << s;
    EXPECT_NE(s.find("Log Free   ["), std::string::npos) << s;
    EXPECT_EQ(db_hstring_texte(bd, db_brut<db_corps_trans_log>(bd, db_trans_dernier_log(bd))->hname), std::string("renommer"))
        << "the undo's log takes the name";
}

} // namespace

namespace {

/* Random changes in nested transactions, then every step undone and redone:
** each undo gives back exactly the state before its transaction. */
struct Hasard : Log {
    using etat = std::vector<std::string>;
    // The committed state as sorted text, one line an object, such as handle:1:x:folder for x at
    // the start, and one a folder. Both sides of the link are recorded, so a collection that
    // disagrees with the references shows. Sorting removes the member order, which an undo may
    // change.
    etat photo()
    {
        etat r;
        db_objet coll = db_classe_collection(bd, objet);
        std::vector<db_objet> vus;
        if (coll && coll != DB_FIN) {
            vus.resize(db_vec_get_nb(bd, coll));
            if (!vus.empty()) db_vec_lire(bd, coll, 0, uint32_t(vus.size()), vus.data());
        }
        for (db_objet o : vus)
            r.push_back(std::to_string(o) + ":" + std::to_string(u32(n, o)) + ":" + chaine(nom, o) + ":" +
                        std::to_string(ref(rel.slot_enfant, o)));
        for (db_objet f : dossiers) {
            auto m = membres(rel.slot_parent, f);
            std::sort(m.begin(), m.end());
            std::string t = "dossier " + std::to_string(f);
            for (db_objet o : m) t += " " + std::to_string(o);
            r.push_back(t);
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    // One number makes three choices: the remainder by 8 picks the action, the quotient by 8 the
    // object, the quotient by 64 the folder. With four live objects, 84 gives action 4, object 10
    // % 4 = 2 and folder 1: the third object moves to the second folder.
    void operation(db_contexte* c, uint32_t choix)
    {
        /* Handles freed with what a cancelled child created, or with a
        ** zombie, are passed over. */
        std::vector<db_objet> vivants;
        // tous is never pruned, and may hold a handle twice if it was freed and given out again;
        // the search keeps each live object once, so the draw stays even.
        for (db_objet o : tous)
            if (vivant_de(o, objet, c) && std::find(vivants.begin(), vivants.end(), o) == vivants.end()) vivants.push_back(o);
        db_objet o = vivants.empty() ? 0 : vivants[choix / 8 % vivants.size()];
        db_objet f = dossiers[choix / 64 % dossiers.size()];
        // With no live object left, the choice falls back to creating one. Otherwise creation and
        // release each get two values in eight, which keeps the population from drifting one way.
        switch (o ? choix % 8 : 0) {
        case 0:
        case 1: tous.push_back(creer(choix % 1000, "nouveau", c)); break;
        case 2: put32(n, o, choix % 977, c); break;
        case 3: put_chaine(nom, o, ("nom" + std::to_string(choix % 13)).c_str(), c); break;
        case 4: put_ref(rel.slot_enfant, o, f, c); break;
        case 5: put_ref(rel.slot_enfant, o, 0, c); break;
        default: db_obj_release(c, o); break;
        }
    }
    void parcourir();
    std::vector<db_objet> tous, dossiers;
};

/* Every step undone, then redone: each gives back exactly the state
** before, or after, its transaction. */
void Hasard::parcourir()
{
    // No practical cap: all 25 steps must stay in the history to be undone back to the first
    // state.
    db_trans_max_log(bd, 0xFFFFFFFF);
    dossiers = {d, db_new(bd, dossier), db_new(bd, dossier)};
    tous = {x, y};
    // A fixed seed, so a failing step can be reproduced.
    uint32_t graine = 12345;
    // The product wraps modulo 2^32, as unsigned arithmetic does. The low eight bits are dropped
    // because in such a generator they repeat after short cycles, and operation takes its action
    // from the lowest bits.
    auto hasard = [&] { return graine = graine * 1103515245u + 12345u, graine >> 8; };
    std::vector<etat> etats{photo()};
    for (int pas = 0; pas < 25; ++pas) {
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        for (int k = 0; k < 6; ++k) operation(t, hasard());
        /* A child that commits, one that is cancelled. */
        db_contexte* c = db_trans_debut(t, 0);
        for (int k = 0; k < 4; ++k) operation(c, hasard());
        db_trans_valider(c);
        c = db_trans_debut(t, 0);
        // These four leave no change in the database, but handles they created remain in tous,
        // which is why operation tests each one for life.
        for (int k = 0; k < 4; ++k) operation(c, hasard());
        db_trans_annuler(c);
        db_trans_valider(t);
        etats.push_back(photo());
    }
    // The decrement is in the condition: with 26 states the body runs for i from 24 down to 0, one
    // undo each, and stops without wrapping below zero.
    for (size_t i = etats.size() - 1; i-- > 0;) {
        annuler();
        // Stops at the first difference, since the states after it would be compared from a wrong
        // starting point.
        ASSERT_EQ(photo(), etats[i]) << "undo to step " << i;
    }
    for (size_t i = 1; i < etats.size(); ++i) {
        refaire();
        ASSERT_EQ(photo(), etats[i]) << "redo to step " << i;
    }
    /* Once the history is let go, nothing is left that nothing reaches. */
    db_trans_liberer_logs(bd);
    delester();
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

TEST_F(Hasard, EveryStepUndoneAndRedoneExactly)
{
    parcourir();
}

/* The same on a heap large enough for the undo's and the redo's walks to
** send hints ahead of them. */
TEST_F(Hasard, EveryStepUndoneAndRedoneExactlyOnALargeHeap)
{
    // Must come before the walk; parcourir calls delester itself before it looks for unreachable
    // objects.
    lester();
    parcourir();
}

} // namespace
