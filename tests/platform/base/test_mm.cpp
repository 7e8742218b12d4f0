#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

int32_t code_de(auto&& f)
{
    try { f(); } catch (const erreur_qor& e) { return e.code; }
    return 0;
}

TEST(MemoryHandles, FreedHandleUsedAgainOrFreedTwiceRaises)
{
    size_t avant = mm_nb_blocs();
    hmem h = mm_alloc(ctx(), tag4("TEST"), 16, 1);
    EXPECT_EQ(mm_get_tag(ctx(), h), tag4("TEST"));
    mm_decr_refc(ctx(), h);
    EXPECT_EQ(mm_nb_blocs(), avant);
    EXPECT_EQ(code_de([&] { mm_lock(ctx(), h); }), ERR_HANDLE);
    EXPECT_EQ(code_de([&] { mm_decr_refc(ctx(), h); }), ERR_HANDLE);
    /* The slot comes back under a new generation: the stale handle stays dead. */
    hmem h2 = mm_alloc(ctx(), tag4("TEST"), 4, 0);
    EXPECT_NE(h2, h);
    EXPECT_FALSE(mm_est_valide(h));
    EXPECT_EQ(code_de([&] { mm_get_size(ctx(), h); }), ERR_HANDLE);
    mm_decr_refc(ctx(), h2);
    EXPECT_EQ(code_de([&] { mm_lock(ctx(), 0); }), ERR_HANDLE);
}

TEST(MemoryHandles, AStaleHandleStaysStaleWhileItsSlotIsReusedAHundredThousandTimes)
{
    /* One block freed and taken again and again: every handle ever given for
    ** it must stay refused, however often its slot comes back. */
    size_t avant = mm_nb_blocs();
    hmem premier = mm_alloc(ctx(), tag4("TEST"), 8, 0);
    mm_decr_refc(ctx(), premier);
    std::vector<hmem> anciens{premier};
    for (int i = 0; i < 100000; ++i) {
        hmem h = mm_alloc(ctx(), tag4("TEST"), 8, 0);
        ASSERT_FALSE(mm_est_valide(premier)) << "after " << i << " reuses";
        if (i % 997 == 0) anciens.push_back(h);
        mm_decr_refc(ctx(), h);
    }
    for (hmem h : anciens) EXPECT_EQ(code_de([&] { mm_lock(ctx(), h); }), ERR_HANDLE);
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(MemoryHandles, BlocksFreedWhileLockedGiveTheirSlotsBackOnceEach)
{
    /* A free slot's link shares the lock count's word: locks left on a
    ** freed block must not bend the free list. */
    std::vector<hmem> h;
    for (int i = 0; i < 8; ++i) {
        h.push_back(mm_alloc(ctx(), tag4("TEST"), 8, 0));
        for (int k = 0; k <= i; ++k) mm_lock(ctx(), h.back());
    }
    size_t avant = mm_nb_blocs();
    for (hmem x : h) mm_decr_refc(ctx(), x);
    std::vector<uint32_t> slots, anciens;
    std::vector<hmem> neufs;
    for (int i = 0; i < 8; ++i) {
        hmem x = mm_alloc(ctx(), tag4("TEST"), 8, 0);
        mm_unlock(ctx(), x);   /* no lock held: nothing to count down */
        neufs.push_back(x);
        slots.push_back(x & 0xFFFFFFu);
        anciens.push_back(h[size_t(i)] & 0xFFFFFFu);
    }
    std::sort(slots.begin(), slots.end());
    std::sort(anciens.begin(), anciens.end());
    EXPECT_EQ(slots, anciens) << "the freed slots, each once";
    for (hmem x : h) EXPECT_FALSE(mm_est_valide(x));
    EXPECT_EQ(mm_nb_blocs(), avant);
    for (hmem x : neufs) mm_decr_refc(ctx(), x);
}

TEST(MemoryHandles, ReferencesResizeAndCopy)
{
    hmem h = mm_alloc(ctx(), tag4("TXT "), 4, 0);
    std::memcpy(mm_lock(ctx(), h), "abc", 4);
    mm_unlock(ctx(), h);
    mm_incr_refc(ctx(), h);
    mm_decr_refc(ctx(), h);
    ASSERT_TRUE(mm_est_valide(h)) << "one reference left";
    mm_resize(ctx(), h, 8);
    EXPECT_EQ(mm_get_size(ctx(), h), 8u);
    EXPECT_STREQ(static_cast<char*>(mm_ptr(ctx(), h)), "abc");
    EXPECT_EQ(static_cast<char*>(mm_ptr(ctx(), h))[7], 0) << "grown bytes are zero";
    hmem c = mm_copy(ctx(), h);
    EXPECT_STREQ(static_cast<char*>(mm_ptr(ctx(), c)), "abc");
    EXPECT_EQ(mm_get_tag(ctx(), c), tag4("TXT "));
    mm_decr_refc(ctx(), h);
    EXPECT_STREQ(static_cast<char*>(mm_ptr(ctx(), c)), "abc");
    mm_decr_refc(ctx(), c);
    mm_decr_refc(ctx(), 0); /* null is ignored */
}

} // namespace
