/* The repository context and its traps: a context per caller that gives back
** every block, and registrations that chain so that each handler always finds
** the nearest enabled one before it, whatever is removed or disabled. */
#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Created on the first call and shared by all the tests, so each must leave it without a
// repository context, or the next bd_init is refused.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* Handlers that say who they are and call the one they chain to. */
std::string g_trace;
// One cell per handler, holding the handler to call next. Registration fills it and later changes
// to the chain rewrite it, so a cell must stay at the same address while registered.
bd_trap_proc c1, c2, c3;
using h_fn = void (*)();
// Adds its digit before calling on, so a trace reads from the newest handler to the oldest. A null
// cell ends the chain.
void h1() { g_trace += "1"; if (c1) reinterpret_cast<h_fn>(c1)(); }
void h2() { g_trace += "2"; if (c2) reinterpret_cast<h_fn>(c2)(); }
void h3() { g_trace += "3"; if (c3) reinterpret_cast<h_fn>(c3)(); }
void lib() { g_trace += "L"; }

// Fires the current handler of a code and returns the trace: h2 registered over h1 over lib gives
// "21L". With no handler the trace is empty.
std::string feu(int32_t code)
{
    g_trace.clear();
    if (bd_trap_proc p = bd_trap_courant(ctx(), code)) reinterpret_cast<h_fn>(p)();
    return g_trace;
}

// Returns the code of the erreur_qor that f raises, or 0 if it raises nothing. Other exceptions
// pass through and fail the test.
int32_t code_leve(auto f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

struct Traps : ::testing::Test {
    void SetUp() override
    {
        // Counted before bd_init, so that TearDown's comparison covers the context itself and
        // whatever the registrations allocated.
        blocs = mm_nb_blocs();
        // The cells are globals and would otherwise keep pointers from the test before.
        c1 = c2 = c3 = nullptr;
        bd_init(ctx(), &courante);
        // Puts lib at the bottom of this code's chain, hence the final "L" in the traces.
        bd_trap_poser(ctx(), BD_TRAP_CHUNK_ENLEVER, &lib);
    }
    void TearDown() override
    {
        bd_exit(ctx());
        EXPECT_EQ(ctx()->bd, nullptr);
        EXPECT_EQ(mm_nb_blocs(), blocs) << "bd_exit gives every block back";
    }
    size_t blocs = 0;
    bd_base* courante = nullptr;
};

TEST_F(Traps, ContextHoldsTheLibrarysOwnHandlers)
{
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_BASE_CREER), bd_trap_fn(&dbase_creer));
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_BASE_LIBERER), bd_trap_fn(&dbase_liberer));
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_LOG_FIN_ECHEC), bd_trap_fn(&ph_bd_dummy));
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_CHUNK_VERROU), bd_trap_fn(&ph_bd_dummy_verrou));
    // SetUp has already given ctx() its context, so a second bd_init is refused.
    EXPECT_EQ(code_leve([] { bd_init(ctx(), nullptr); }), ERR_PRECONDITION) << "one context per caller";
}

TEST_F(Traps, RegistrationsChainToTheOnesBefore)
{
    EXPECT_EQ(bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h1, &c1), &h1);
    bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h2, &c2);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "21L");

    /* Removing the first: the second now chains to the library, and stays current. */
    bd_trap_del(ctx(), BD_TRAP_CHUNK_ENLEVER, &c1);
    // c2 held h1 until the removal, which rewrote the cell without h2 being registered again.
    EXPECT_EQ(c2, &lib);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "2L");
    bd_trap_del(ctx(), BD_TRAP_CHUNK_ENLEVER, &c2);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "L");
}

TEST_F(Traps, DisablingTheOnlyRegistrationPutsTheLibraryBackAndEnablingRestoresIt)
{
    bd_trap_add(ctx(), BD_TRAP_BASE_CREER, &h1, &c1);
    bd_trap_disable(ctx(), BD_TRAP_BASE_CREER, &c1);
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_BASE_CREER), bd_trap_fn(&dbase_creer));
    bd_trap_disable(ctx(), BD_TRAP_BASE_CREER, &c1);
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_BASE_CREER), bd_trap_fn(&dbase_creer)) << "disabling twice changes nothing";
    bd_trap_enable(ctx(), BD_TRAP_BASE_CREER, &c1);
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_BASE_CREER), &h1);
    // Enabling fills the cell again with the handler below, so h1 would still chain to the
    // library's own.
    EXPECT_EQ(c1, bd_trap_fn(&dbase_creer));
}

TEST_F(Traps, NullHandlerOnlyRecordsTheEntry)
{
    bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h1, &c1);
    // The cell receives the current handler, h1, which stays current and is also what the call
    // returns.
    EXPECT_EQ(bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, nullptr, &c2), &h1);
    EXPECT_EQ(c2, &h1);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "1L");
}

TEST_F(Traps, NoCellHoldsARemovedHandlerAcrossADisabledOne)
{
    /* 1, 2 disabled, 3: removing 1 must reach 3's cell, past the disabled 2. */
    bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h1, &c1);
    bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h2, &c2);
    bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, &h3, &c3);
    bd_trap_disable(ctx(), BD_TRAP_CHUNK_ENLEVER, &c2);
    // With 2 disabled, c3 points straight at h1.
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "31L");
    bd_trap_del(ctx(), BD_TRAP_CHUNK_ENLEVER, &c1);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "3L");
    // 2 returns to its registered place, under 3 and not on top. Its cell must now lead to lib, as
    // h1 was removed while 2 was disabled.
    bd_trap_enable(ctx(), BD_TRAP_CHUNK_ENLEVER, &c2);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "32L");

    /* Disabling the last makes the one before it current. */
    bd_trap_disable(ctx(), BD_TRAP_CHUNK_ENLEVER, &c3);
    EXPECT_EQ(feu(BD_TRAP_CHUNK_ENLEVER), "2L");
}

TEST_F(Traps, RefusedCodesAndCells)
{
    bd_trap_proc c = nullptr;
    EXPECT_EQ(code_leve([&] { bd_trap_add(ctx(), 7, &h1, &c); }), ERR_PRECONDITION) << "code without handler";
    EXPECT_EQ(code_leve([&] { bd_trap_add(ctx(), 45, &h1, &c); }), ERR_PRECONDITION);
    EXPECT_EQ(code_leve([&] { bd_trap_del(ctx(), BD_TRAP_UNDO, &c); }), ERR_PRECONDITION) << "no registration yet";
    // Gives the code one registration, under c1, so the next refusal is about the unknown cell c
    // and not an empty chain.
    bd_trap_add(ctx(), BD_TRAP_UNDO, &h1, &c1);
    EXPECT_EQ(code_leve([&] { bd_trap_enable(ctx(), BD_TRAP_UNDO, &c); }), ERR_PRECONDITION) << "cell never registered";
}

TEST(Contexte, ExportsRefuseACallerWithoutContext)
{
    // A second caller's module context, for which bd_init was never called; registering through it
    // is refused and does not create a context on the way.
    contexte_module autre = edc_contexte_module(ctx(), nullptr);
    EXPECT_EQ(code_leve([&] { bd_trap_add(&autre, BD_TRAP_UNDO, &h1, &c1); }), ERR_PRECONDITION);
    bd_exit(&autre);   /* nothing to undo */
}

} // namespace
