/*
** The progress window: a Cancel pressed by the user reaches the working
** code as ERR_ANNULE at its next advance; cursors nest and come back.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"

#include <gtest/gtest.h>

namespace {

// The static makes edc_init run once, at the first call, so the tests share one context while
// SetUp and TearDown open and close the GUI around each of them.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

class Attente : public ::testing::Test {
protected:
    void SetUp() override { gui_init(ctx(), "headless"); }
    void TearDown() override { gui_fin(); }
};

/* A long job as callers write it: open, advance, close; the user presses
** Cancel while step `annuler_a` runs. */
int travailler(int annuler_a, int annulable, int32_t* code)
{
    int faits = 0;
    *code = 0;
    try {
        progress_cmd(ctx(), PROGRESS_OUVRIR, 1, annulable);
        progress_cmd(ctx(), PROGRESS_TEXTE, "Generation in progress");
        progress_cmd(ctx(), PROGRESS_JAUGE, 10, 0);
        for (int i = 0; i < 10; ++i) {
            // A pending Cancel makes this call throw, so the step is not counted. With `annuler_a`
            // at 4, steps 0 to 4 are counted, Cancel is pressed, and the advance of step 5 throws:
            // the result is 5.
            progress_cmd(ctx(), PROGRESS_AVANCER, 1);
            ++faits;
            // The press only leaves a request behind; the current step still ends normally. With
            // -1 no step matches and Cancel is not pressed.
            if (i == annuler_a) simul_progression_annuler(ctx());
        }
        progress_cmd(ctx(), PROGRESS_JAUGE_FIN);
        progress_cmd(ctx(), PROGRESS_FERMER);
    } catch (const erreur_qor& e) {
        *code = e.code;
        // The exception skipped the normal closing, so this closes the window and drops the Cancel
        // request, which would otherwise stop the next job.
        progress_cmd(ctx(), PROGRESS_ABANDON);
    }
    return faits;
}

TEST_F(Attente, CancelPressedDuringTheWorkStopsItAtTheNextAdvance)
{
    int32_t code = 0;
    EXPECT_EQ(travailler(4, 1, &code), 5);
    EXPECT_EQ(code, ERR_ANNULE);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_OUVERT), 0) << "the window is closed after the abort";

    /* The next job starts clean. */
    EXPECT_EQ(travailler(-1, 1, &code), 10);
    EXPECT_EQ(code, 0);
}

TEST_F(Attente, WithoutCancelTheWorkRunsToItsEnd)
{
    int32_t code = 0;
    // Cancel is pressed during step 2, but the window was opened with `annulable` at 0, so all ten
    // steps run.
    EXPECT_EQ(travailler(2, 0, &code), 10) << "a disabled Cancel button cannot be pressed";
    EXPECT_EQ(code, 0);
}

TEST_F(Attente, AdvancingWithNoWindowOpenIsHarmless)
{
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_AVANCER, 3), 0);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_TOURNER), 0);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_FERMER), 0);
}

/* What the gauge of the open progress window holds: {min, max, position}. */
std::vector<int32_t> jauge()
{
    fenetre f = gui::progression_fenetre(ctx());
    // Without a window the result is an empty vector, which differs from any expected gauge, so a
    // comparison fails cleanly.
    return f ? gui::ctl(f, 4).jauge : std::vector<int32_t>{};
}

TEST_F(Attente, TheGaugeShowsEveryAdvanceAndTheAnimationWraps)
{
    progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 1);
    progress_cmd(ctx(), PROGRESS_JAUGE, 10, 0);
    struct pas_attendu {
        int operation;
        int32_t pas;
        std::vector<int32_t> attendu;
    };
    // The rows build on one another and cannot be reordered. Advances add up and stop at the
    // maximum: 3 + 4 gives 7, then 20 more gives 10, not 27. A turn does nothing in gauge mode,
    // and switching to the animation keeps the old range until the first turn sets 0 to 100.
    const pas_attendu pas[] = {
        {PROGRESS_AVANCER, 3, {0, 10, 3}},
        {PROGRESS_AVANCER, 0, {0, 10, 3}},
        {PROGRESS_TOURNER, 0, {0, 10, 3}},
        {PROGRESS_AVANCER, 4, {0, 10, 7}},
        {PROGRESS_AVANCER, 20, {0, 10, 10}},
        {PROGRESS_VERS_ANIMATION, 0, {0, 10, 10}},
        {PROGRESS_TOURNER, 0, {0, 100, 1}},
        {PROGRESS_TOURNER, 0, {0, 100, 2}},
        {PROGRESS_VERS_JAUGE, 5, {0, 5, 0}},
        {PROGRESS_AVANCER, 5, {0, 5, 5}},
    };
    for (const pas_attendu& p : pas) {
        // `pas` is the step for an advance, but the new maximum for PROGRESS_VERS_JAUGE, which
        // also puts the position back to 0.
        progress_cmd(ctx(), p.operation, p.pas, 0);
        EXPECT_EQ(jauge(), p.attendu) << "operation " << p.operation << " by " << p.pas;
    }
    progress_cmd(ctx(), PROGRESS_VERS_ANIMATION, 0, 0);
    // The table already made two turns, so these hundred bring the total to 102. Ending on 2 shows
    // that the count survived the passage through gauge mode.
    for (int i = 0; i < 100; ++i) progress_cmd(ctx(), PROGRESS_TOURNER);
    EXPECT_EQ(jauge(), (std::vector<int32_t>{0, 100, 2})) << "a hundred turns come round again";

    /* A window closed behind the work's back: advances go on quietly, a Cancel pressed before still counts. */
    simul_progression_annuler(ctx());
    // The window is destroyed directly, not through PROGRESS_FERMER, and the request is kept apart
    // from it: advances return 0 without throwing, yet PROGRESS_ANNULE still answers 1 until the
    // job is abandoned.
    fen_detruire(gui::progression_fenetre(ctx()));
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_TOURNER), 0);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_AVANCER, 1), 0);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_OUVERT), 0);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_ANNULE), 1);
    progress_cmd(ctx(), PROGRESS_ABANDON);
    EXPECT_EQ(progress_cmd(ctx(), PROGRESS_ANNULE), 0) << "the next job starts clean";
}

TEST_F(Attente, WaitObjectsRestoreTheCursorTheyFound)
{
    curseur_h c = 0, pendant = 0, apres = 0;
    // A cursor other than the waiting one is set first, so that a restoration can be told from a
    // mere reset. Its handle is read back into `c` for the comparison.
    curseur_set(ctx(), CURSEUR_CROIX);
    curseur_get(ctx(), &c);
    wait_rec w;
    wait_init(ctx(), &w);
    curseur_get(ctx(), &pendant);
    wait_exec(&w, 2);
    curseur_get(ctx(), &apres);
    EXPECT_EQ(pendant, curseur_h(CURSEUR_ATTENTE));
    EXPECT_EQ(apres, c);

    curseur_h charge = 0;
    EXPECT_EQ(curseur_load(ctx(), &charge, 32769), 0) << "a cursor resource that is missing is not an error";
    // The handle obtained for the missing resource can still be set, and reading the cursor gives
    // the same handle back.
    curseur_set(ctx(), charge);
    curseur_get(ctx(), &apres);
    EXPECT_EQ(apres, charge);
}

}  // namespace
