/*
 * Checks how a raised error travels through nested erreur_cadre frames and what runs on its way:
 * destructors, escapes and, for a fatal stop, abort hooks. A test opens a frame inside a try
 * block, raises, and catches erreur_qor outside the block, when that frame is already popped.
 * Messages go to a reporter and traces to a sink; a test installs its own and removes it with
 * nullptr before the locals it captures go away. All tests share one static context, so frames and
 * hooks have to be balanced before the next test.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(ErreurCadre, NestedFramesReleaseInReverseOrderAndReraiseReachesOuter)
{
    std::vector<std::string> trace;
    int32_t vu_exterieur = 0;
    try {
        erreur_cadre exterieur(ctx());
        // a_la_sortie runs its function when the scope is left, by an error or not. Locals are
        // destroyed in reverse order, so r3 runs before r2, and both before the inner catch.
        a_la_sortie r1([&] { trace.push_back("outer resource"); });
        try {
            erreur_cadre interieur(ctx());
            a_la_sortie r2([&] { trace.push_back("inner resource 1"); });
            a_la_sortie r3([&] { trace.push_back("inner resource 2"); });
            EXPECT_EQ(erreur_profondeur(ctx()), 2);
            raise_erreur_avec_msg(ctx(), 272);
        } catch (const erreur_qor& e) {
            trace.push_back("inner catch");
            EXPECT_EQ(erreur_profondeur(ctx()), 1) << "the inner frame is popped before its owner's policy";
            // With the inner frame gone, this raise belongs to the outer one: r1 runs on the way
            // out and the outer catch gets the same code.
            raise_erreur_avec_msg(ctx(), e.code);
        }
    } catch (const erreur_qor& e) {
        vu_exterieur = e.code;
        EXPECT_EQ(erreur_profondeur(ctx()), 0);
    }
    EXPECT_EQ(vu_exterieur, 272);
    // The code can still be read from the context after both frames are gone.
    EXPECT_EQ(erreur_code_courant(ctx()), 272);
    std::vector<std::string> attendu{"inner resource 2", "inner resource 1", "inner catch", "outer resource"};
    EXPECT_EQ(trace, attendu);
}

TEST(ErreurCadre, CancelledCodeIsNeverShown)
{
    std::vector<int32_t> montres;
    erreur_set_rapporteur([&](contexte_module*, int32_t code, const char*, const char*) { montres.push_back(code); });
    erreur_rapporter(ctx(), ERR_ANNULE);
    erreur_rapporter(ctx(), 1027);
    // The reporter holds a reference to montres, so it must be removed before the vector is
    // destroyed.
    erreur_set_rapporteur(nullptr);
    EXPECT_EQ(montres, std::vector<int32_t>{1027});
}

TEST(ErreurCadre, SavedWordIsPutBackByAnOwnerThatGoesOn)
{
    ctx()->env->erreur.saved = 7;
    try {
        erreur_cadre c(ctx());
        ctx()->env->erreur.saved = 99;
        raise_erreur_avec_msg(ctx(), 300);
    } catch (const erreur_qor&) {
    }
    // Unwinding alone does not restore the word: 99, set inside the frame, stays, and the 7 from
    // before it is lost.
    EXPECT_EQ(ctx()->env->erreur.saved, 99u);
    {
        erreur_cadre c(ctx());
        ctx()->env->erreur.saved = 42;
        // remettre puts back the value found when this frame was opened, so 42 gives way to 99.
        c.remettre();
    }
    EXPECT_EQ(ctx()->env->erreur.saved, 99u);
}

TEST(ErrPrint, TraceGoesToTheInstalledSink)
{
    std::string sortie;
    // The text is appended, so the check holds even if the trace arrives in pieces.
    err_set_sortie([&](const char* t) { sortie += t; });
    err_print(ctx(), "Error %d in DB_%s\n", 3, "RAM");
    err_set_sortie(nullptr);
    EXPECT_EQ(sortie, "Error 3 in DB_RAM\n");
}

TEST(ErreurCadre, TheBaseLibrarysMessageKeepsTheArgumentsOfTheRaise)
{
    std::vector<std::string> montres;
    erreur_set_rapporteur([&](contexte_module*, int32_t code, const char* a, const char* b) {
        // Missing arguments arrive as null and are written as empty strings, which gives "272||"
        // for a raise without any.
        montres.push_back(std::to_string(code) + "|" + (a ? a : "") + "|" + (b ? b : ""));
    });
    struct cas {
        int32_t code;
        const char* a;
        const char* b;
        const char* attendu;
    } cas_[] = {
        {ERR_FICHIER, "/tmp/modele.qor", "No such file or directory", "1280|/tmp/modele.qor|No such file or directory"},
        {ERR_LIBRAIRIE, "qor_ora.so", nullptr, "1290|qor_ora.so|"},
        {272, nullptr, nullptr, "272||"},
    };
    for (const cas& c : cas_) {
        try {
            erreur_cadre cadre(ctx());
            raise_erreur_avec_msg(ctx(), c.code, c.a, c.b);
        } catch (const erreur_qor&) {
            // The frame is already popped here, so the code and its arguments must have outlived
            // it in the context.
            EXPECT_EQ(err_display_msg(ctx()), 1);
        }
    }
    erreur_set_rapporteur(nullptr);
    // Stops the test if a message is missing, since the loop below indexes montres.
    ASSERT_EQ(montres.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(montres[i], cas_[i].attendu);
}

std::vector<std::string> g_echappes;
void noter(contexte_module*, void* arg) { g_echappes.push_back(static_cast<const char*>(arg)); }
// Notes its argument before raising, so the trace shows that it ran even though it fails.
void noter_et_lever(contexte_module* c, void* arg)
{
    noter(c, arg);
    raise_erreur_avec_msg(c, 300);
}

TEST(Echappement, RunsWhenAnErrorUnwindsTheFrameInnermostAtItsPush)
{
    struct cas {
        const char* nom;
        std::function<void()> corps;
        std::vector<std::string> attendu;
    };
    const std::vector<cas> cas_ = {
        {"an error leaves the bracket", [] {
             try {
                 erreur_cadre c(ctx());
                 // Never taken off by hand: the raise unwinds frame c, which was innermost at the
                 // push, and that runs the escape.
                 err_echappement_pousser(ctx(), noter, (void*)"a");
                 raise_erreur_avec_msg(ctx(), 272);
             } catch (const erreur_qor&) {
             }
         }, {"a"}},
        {"the bracket ends normally", [] {
             try {
                 erreur_cadre c(ctx());
                 uint32_t e = err_echappement_pousser(ctx(), noter, (void*)"b");
                 // Taken off before the raise, so the error that follows leaves the list empty.
                 err_echappement_retirer(ctx(), e);
                 raise_erreur_avec_msg(ctx(), 272);
             } catch (const erreur_qor&) {
             }
         }, {}},
        {"no error at all", [] {
             erreur_cadre c(ctx());
             uint32_t e = err_echappement_pousser(ctx(), noter, (void*)"c");
             err_echappement_retirer(ctx(), e);
         }, {}},
        {"an error caught inside the bracket", [] {
             try {
                 erreur_cadre c(ctx());
                 // The escape belongs to c, not to dedans. The inner error unwinds only dedans, so
                 // "d" must not be noted.
                 uint32_t e = err_echappement_pousser(ctx(), noter, (void*)"d");
                 try {
                     erreur_cadre dedans(ctx());
                     raise_erreur_avec_msg(ctx(), 272);
                 } catch (const erreur_qor&) {
                 }
                 err_echappement_retirer(ctx(), e);
             } catch (const erreur_qor&) {
             }
         }, {}},
        {"nested brackets, one escaping raise", [] {
             try {
                 erreur_cadre c(ctx());
                 err_echappement_pousser(ctx(), noter, (void*)"dehors");
                 try {
                     erreur_cadre dedans(ctx());
                     err_echappement_pousser(ctx(), noter_et_lever, (void*)"dedans");
                     raise_erreur_avec_msg(ctx(), 272);
                 } catch (const erreur_qor& e) {
                     // Raised again so that the outer frame is unwound as well and runs "dehors"
                     // after "dedans". The 300 raised by the inner escape is dropped and 272 goes
                     // on.
                     raise_erreur_avec_msg(ctx(), e.code);
                 }
             } catch (const erreur_qor& e) {
                 EXPECT_EQ(e.code, 272) << "an escape that raises does not replace the error";
             }
         }, {"dedans", "dehors"}},
    };
    for (const cas& c : cas_) {
        g_echappes.clear();
        c.corps();
        EXPECT_EQ(g_echappes, c.attendu) << c.nom;
        // A frame left behind by one case would shift the depth for the next.
        EXPECT_EQ(erreur_profondeur(ctx()), 0) << c.nom;
    }
}

std::vector<std::string> g_aborts;
void abort_a(contexte_module*) { g_aborts.push_back("a"); }
void abort_b(contexte_module*) { g_aborts.push_back("b"); }
void abort_leve(contexte_module* c) { g_aborts.push_back("raises"); raise_erreur_avec_msg(c, 300); }

TEST(Abort, HooksRunOnceLastRegisteredFirstEvenWhenOneRaises)
{
    err_register_abort(ctx(), abort_a);
    // Placed between the two others to prove that a hook that raises does not stop the remaining
    // ones: b runs, this one raises, then a still runs.
    err_register_abort(ctx(), abort_leve);
    err_register_abort(ctx(), abort_b);
    err_register_abort(ctx(), abort_b);   /* twice: kept once */
    err_exec_abort(ctx());
    EXPECT_EQ(g_aborts, (std::vector<std::string>{"b", "raises", "a"}));
    g_aborts.clear();
    // Nothing is registered any more: running the hooks also empties the list.
    err_exec_abort(ctx());
    EXPECT_TRUE(g_aborts.empty()) << "each hook runs once";
    err_register_abort(ctx(), abort_a);
    err_unregister_abort(ctx(), abort_a);
    err_exec_abort(ctx());
    EXPECT_TRUE(g_aborts.empty());
}

// Writes to stderr because that is the output a death test compares with its pattern.
void abort_dit(contexte_module*) { std::fputs("abort hook ran\n", stderr); }

TEST(AbortDeathTest, BombeShowsItsTextRunsTheHooksAndStops)
{
    // In this style the child process runs the test program afresh, so it builds its own context
    // instead of inheriting this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // bombe does not return, so it runs in a child process. The pattern wants the message first
    // and the hook's line after it, with (.|\n)* letting other lines stand between.
    EXPECT_DEATH(
        {
            err_register_abort(ctx(), abort_dit);
            bombe(ctx(), "ECRAN : meta-dictionnaire");
        },
        "internal error: ECRAN : meta-dictionnaire(.|\n)*abort hook ran");
}

} // namespace
