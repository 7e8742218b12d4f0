#include "repository/store/mo_tas.h"
#include "repository/store/store_int.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <map>
#include <random>
#include <string>
#include <vector>

/* One request of the C++ heap refused on demand: the next one of a given
** size (or of any size, for 1). */
namespace {
std::atomic<size_t> refuser_taille{0};
}

void* operator new(size_t n)
{
    size_t x = refuser_taille.load();
    if (x && (x == 1 || x == n) && refuser_taille.compare_exchange_strong(x, 0)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* A heap sized like the engine's, or a tiny one where chunk boundaries matter.
** These tests check where blocks go: the compaction stress of the run is off
** unless a test asks for it. */
struct Tas {
    explicit Tas(uint32_t seuil = 1152, uint32_t chunk = 61440, uint32_t pct = 20, uint32_t sub = 1024, uint32_t bits = 12,
                 bool stress = false)
        : t(mo_tas_creer(ctx(), seuil, chunk, pct, sub, bits))
    {
        if (!stress) t->compacter_chaque = 0;
    }
    ~Tas() { mo_tas_detruire(t); }
    mo_tas* t;
};

void remplir(mo_tas* t, uint32_t id, uint8_t graine)
{
    auto* p = static_cast<uint8_t*>(mo_data(t, id));
    for (uint32_t i = 0; i < mo_taille(t, id); ++i) p[i] = uint8_t(graine + i * 7);
}

bool intact(mo_tas* t, uint32_t id, uint8_t graine)
{
    auto* p = static_cast<uint8_t*>(mo_data(t, id));
    for (uint32_t i = 0; i < mo_taille(t, id); ++i)
        if (p[i] != uint8_t(graine + i * 7)) return false;
    return true;
}

TEST(MoTas, DestroyGivesEveryBaseLibraryBlockBack)
{
    size_t avant = mm_nb_blocs();
    {
        Tas h(64, 256, 20, 2, 4);
        for (int i = 0; i < 200; ++i) mo_alloc(h.t, size_t(i % 40), 1);
        mo_alloc(h.t, 5000, 0);   /* a block of its own, still allocated */
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
}

/* A large heap's master blocks come from mapped regions past the first
** few: handles across several regions keep their entries and bytes, a freed
** entry is handed out again, and the heap still gives back every base
** library block. */
TEST(MoTas, MasterEntriesAcrossRegionsKeepEveryHandle)
{
    size_t avant = mm_nb_blocs();
    {
        Tas h(64, 4096, 20, 16, 4);   /* 16 entries a master block: 8,192 blocks a region */
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < 140000; ++i) {
            ids.push_back(mo_alloc(h.t, i % 9, 0));
            if (i % 9) remplir(h.t, ids.back(), uint8_t(i));
        }
        EXPECT_GT(h.t->nb_sub_cur, 8192u);
        for (uint32_t i = 0; i < ids.size(); i += 2) mo_free(h.t, ids[i]);
        for (uint32_t i = 1; i < ids.size(); i += 2) {
            ASSERT_TRUE(mo_est_vivant(h.t, ids[i]));
            if (i % 9) {
                ASSERT_TRUE(intact(h.t, ids[i], uint8_t(i))) << i;
            }
        }
        uint32_t n = mo_alloc(h.t, 0, 0);
        EXPECT_TRUE(mo_est_vivant(h.t, n));
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
}

/* Past its first megabytes a heap cuts its segments from 2 MB regions on
** 2 MB boundaries (the first block cut from one starts on the boundary):
** blocks across both kinds of region keep their bytes through frees, reuse
** and a regrouping, and the heap gives every base library block back. */
TEST(MoTas, LargeHeapsCutSegmentsFromAlignedRegions)
{
    size_t avant = mm_nb_blocs();
    {
        Tas h;
        mo_set_compactage(h.t, 0);
        std::vector<uint32_t> blocs;
        size_t sur_frontiere = 0;
        for (uint32_t i = 0; i < 16000; ++i) {
            blocs.push_back(mo_alloc(h.t, 1000 + i % 3 * 8, 0));
            remplir(h.t, blocs.back(), uint8_t(i));
            sur_frontiere += (reinterpret_cast<uintptr_t>(mo_data(h.t, blocs.back())) & ((uintptr_t(2) << 20) - 1)) == 0;
        }
        EXPECT_GE(sur_frontiere, 1u);
        for (uint32_t i = 0; i < blocs.size(); i += 3) mo_free(h.t, blocs[i]);
        for (uint32_t i = 0; i < blocs.size(); i += 3) {
            blocs[i] = mo_alloc(h.t, 1000, 0);
            remplir(h.t, blocs[i], uint8_t(i));
        }
        for (uint32_t i = 1; i < blocs.size(); i += 3) mo_free(h.t, blocs[i]);
        mo_set_compactage(h.t, 1);
        mo_compacter(h.t);
        for (uint32_t i = 0; i < blocs.size(); ++i) {
            if (i % 3 != 1) {
                ASSERT_TRUE(intact(h.t, blocs[i], uint8_t(i))) << i;
            }
        }
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
}

/* Blocks of one size made among others of other sizes lie side by side,
** as the rows of a table made between its columns, and stay whole through
** frees of the others and a compaction. */
TEST(MoTas, BlocksOfOneSizeLieSideBySideWhateverIsMadeBetween)
{
    Tas h;
    std::vector<uint32_t> lignes, autres;
    for (uint32_t i = 0; i < 200; ++i) {
        lignes.push_back(mo_alloc(h.t, 48, 0));
        remplir(h.t, lignes.back(), uint8_t(i));
        for (uint32_t j = 0; j < 5; ++j) autres.push_back(mo_alloc(h.t, 20 + 4 * j, 1));
    }
    auto voisins = [&] {
        uint32_t n = 0;
        for (size_t i = 0; i + 1 < lignes.size(); ++i)
            n += static_cast<char*>(mo_data(h.t, lignes[i + 1])) - static_cast<char*>(mo_data(h.t, lignes[i])) == 48;
        return n;
    };
    EXPECT_GE(voisins(), 190u);
    for (uint32_t a : autres) mo_free(h.t, a);
    mo_compacter(h.t);
    EXPECT_GE(voisins(), 190u) << "compaction moves blocks only towards places of their size";
    for (uint32_t i = 0; i < lignes.size(); ++i) EXPECT_TRUE(intact(h.t, lignes[i], uint8_t(i))) << i;
}

TEST(MoTas, SizeZeroHasNoDataAndFreesOnlyItsEntry)
{
    Tas h;
    uint32_t id = mo_alloc(h.t, 0, 1);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(mo_data(h.t, id), nullptr);
    EXPECT_EQ(h.t->tot_chunk, 0u);
    uint32_t nb = h.t->nb;
    mo_free(h.t, id);
    EXPECT_EQ(h.t->nb, nb - 1);
    EXPECT_EQ(h.t->nb_bytes_alloc, 0u);
    EXPECT_EQ(h.t->nb_mm_alloc, 0u);
}

TEST(MoTas, FreeStacksAreIndexedByRoundedSize)
{
    struct { size_t libere, demande; bool reutilise; } cas[] = {
        {1, 4, true},     /* 1 to 4 share stack 1 */
        {4, 3, true},
        {5, 8, true},     /* a 5-byte block is an 8-byte block */
        {5, 4, false},
        {8, 9, false},
    };
    for (auto& c : cas) {
        Tas h;
        uint32_t a = mo_alloc(h.t, c.libere, 0);
        mo_free(h.t, a);
        uint32_t b = mo_alloc(h.t, c.demande, 0);
        EXPECT_EQ(b == a, c.reutilise) << c.libere << " then " << c.demande;
        EXPECT_EQ(h.t->tot_hit, c.reutilise ? 1u : 0u);
    }
}

TEST(MoTas, NearFitNeedsThirtyTwoBytesOfExcess)
{
    Tas h;
    uint32_t a = mo_alloc(h.t, 36, 0);
    mo_alloc(h.t, 4, 0);
    mo_free(h.t, a);   /* the only small free block: 36 bytes on stack 9 */

    uint32_t b = mo_alloc(h.t, 8, 0);   /* 8 + 32 = 40 > 36: not from that block */
    EXPECT_NE(b, a);
    EXPECT_EQ(h.t->tot_hit_near, 0u);

    uint32_t c = mo_alloc(h.t, 4, 0);   /* 4 + 32 = 36: taken and split */
    EXPECT_EQ(c, a);
    EXPECT_EQ(h.t->tot_hit_near, 1u);
    EXPECT_EQ(h.t->piles[36 / 4], 0u);
    EXPECT_NE(h.t->piles[32 / 4], 0u) << "the 32-byte remainder is free";
}

TEST(MoTas, LargeRequestsNeverTouchTheChunks)
{
    Tas h;
    uint32_t id = mo_alloc(h.t, 61441, 1);
    EXPECT_EQ(h.t->tot_chunk, 0u);
    ASSERT_NE(mo_data(h.t, id), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(mo_data(h.t, id))[61440], 0);
    EXPECT_EQ(h.t->nb_bytes_alloc, 61444u);
    mo_free(h.t, id);
    EXPECT_EQ(h.t->nb_bytes_alloc, 0u);
    EXPECT_EQ(h.t->tot_chunk, 0u);
}

TEST(MoTas, LargeFreeBlocksAreTakenBestFitNewestFirst)
{
    Tas h(64, 1024, 20, 4, 4);
    uint32_t b100 = mo_alloc(h.t, 100, 0), g1 = mo_alloc(h.t, 4, 0);
    uint32_t b200 = mo_alloc(h.t, 200, 0), g2 = mo_alloc(h.t, 4, 0);
    uint32_t c200 = mo_alloc(h.t, 200, 0), g3 = mo_alloc(h.t, 4, 0);
    (void)g1, (void)g2, (void)g3;
    mo_free(h.t, b200);
    mo_free(h.t, c200);
    mo_free(h.t, b100);
    EXPECT_EQ(mo_alloc(h.t, 150, 0), c200) << "the smallest block that fits, the last freed of its size";
    EXPECT_NE(h.t->piles[48 / 4], 0u) << "its 48-byte remainder is on the stacks";
    EXPECT_EQ(mo_alloc(h.t, 90, 0), b100);
    EXPECT_EQ(mo_alloc(h.t, 200, 0), b200);
}

bool bit(const uint32_t* m, uint32_t i) { return (m[i >> 5] >> (i & 31)) & 1; }

/* The free stacks' bitmaps and their summaries against the stacks they
** stand for, and each first-fit search against a plain walk of the heads. */
void piles_verifier(mo_tas* t)
{
    uint32_t dp = t->thresh_len / 4, dg = mo_grand_dernier(t);
    for (uint32_t i = 0; i <= dp; ++i) ASSERT_EQ(bit(t->bitmap, i), t->piles[i] != 0) << "stack " << i;
    for (uint32_t w = 0; w < t->nb_udint_bits; ++w) ASSERT_EQ(bit(t->resume_petits, w), t->bitmap[w] != 0) << w;
    for (uint32_t i = 0; i <= dg; ++i) ASSERT_EQ(bit(t->bitmap_grands, i), t->grands[i] != 0) << "large " << i;
    for (uint32_t w = 0; w < t->nb_mots_grands; ++w) ASSERT_EQ(bit(t->resume_grands, w), t->bitmap_grands[w] != 0);
    for (uint32_t w = 0; w < mo_nb_mots_resume(t); ++w) ASSERT_EQ(bit(t->sommet_grands, w), t->resume_grands[w] != 0);
    /* The searches' bounds: a stack holding a block outside them would be passed over. */
    for (uint32_t i = t->petit_haut + 1; i <= dp; ++i) ASSERT_EQ(t->piles[i], 0u) << "stack above the bound " << i;
    for (uint32_t j = 1; j < t->grand_bas && j <= dg; ++j) ASSERT_EQ(t->grands[j], 0u) << "large below the bound " << j;
    uint32_t attendu = ~0u;
    for (uint32_t i = dp + 2; i-- > 0;) {
        if (i <= dp && t->piles[i]) attendu = i;
        ASSERT_EQ(mo_petit_chercher(t, i), i > dp ? ~0u : attendu) << "from stack " << i;
    }
    attendu = ~0u;
    for (uint32_t j = dg + 2; j-- > 1;) {
        if (j <= dg && t->grands[j]) attendu = j;
        ASSERT_EQ(mo_grand_chercher(t, j), j > dg ? ~0u : attendu) << "from large stack " << j;
    }
}

/* Stacks made empty and filled again, by allocation, free, resize and
** compaction, on heaps whose bitmaps span several summary words at each
** level: a summary bit left stale would send a request past a free block
** that fits, or to a stack that is empty. */
TEST(MoTas, StackSummariesFollowEveryChange)
{
    struct { uint32_t seuil, chunk; } formes[] = {{8192, 600000}, {64, 300000}, {1152, 61440}};
    for (auto& f : formes) {
        Tas h(f.seuil, f.chunk, 20, 4, 10);
        std::mt19937 rng(f.seuil);
        std::vector<uint32_t> vivants;
        for (int tour = 0; tour < 3000; ++tour) {
            uint32_t op = rng() % 10;
            if (op < 5 || vivants.empty()) {
                size_t taille = rng() % 4 == 0 ? rng() % (f.chunk / 2) : rng() % (f.seuil + 64);
                vivants.push_back(mo_alloc(h.t, taille, 0));
            } else if (op < 9) {
                size_t k = rng() % vivants.size();
                if (op < 8) {
                    mo_free(h.t, vivants[k]);
                    vivants[k] = vivants.back();
                    vivants.pop_back();
                } else {
                    mo_realloc(h.t, vivants[k], rng() % (f.seuil * 2), 0);
                }
            } else if (tour % 7 == 0) {
                mo_compacter(h.t);
            }
            if (tour % 100 == 99) {
                piles_verifier(h.t);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
        EXPECT_GT(h.t->tot_hit_near, 0u) << f.seuil;
    }
}

TEST(MoTas, ResizeKeepsTheHandleAndTheBytes)
{
    Tas h;
    uint32_t id = mo_alloc(h.t, 9, 0);
    std::memcpy(mo_data(h.t, id), "abcdefghi", 9);
    void* avant = mo_data(h.t, id);

    EXPECT_EQ(mo_realloc(h.t, id, 12, 1), id);
    EXPECT_EQ(mo_data(h.t, id), avant) << "9 and 12 round to the same size";
    EXPECT_EQ(mo_taille(h.t, id), 12u);
    EXPECT_EQ(std::memcmp(mo_data(h.t, id), "abcdefghi\0\0\0", 12), 0);

    EXPECT_EQ(mo_realloc(h.t, id, 13, 1), id);
    EXPECT_NE(mo_data(h.t, id), avant);
    EXPECT_EQ(mo_taille(h.t, id), 13u);
    EXPECT_EQ(std::memcmp(mo_data(h.t, id), "abcdefghi\0\0\0\0", 13), 0);

    EXPECT_EQ(mo_realloc(h.t, id, 70000, 0), id);   /* into a block of its own and back */
    EXPECT_EQ(mo_realloc(h.t, id, 3, 0), id);
    EXPECT_EQ(std::memcmp(mo_data(h.t, id), "abc", 3), 0);
    EXPECT_EQ(h.t->nb_mm_alloc, 1u);
    EXPECT_EQ(h.t->nb_bytes_alloc, 4u);
}

TEST(MoTas, DuplicateAndSwapWorkOnWholeEntries)
{
    Tas h;
    uint32_t a = mo_alloc(h.t, 6, 0);
    std::memcpy(mo_data(h.t, a), "alpha", 6);
    mo_entree(h.t, a)->user = 77;
    uint32_t b = mo_dupliquer(h.t, a);
    EXPECT_NE(mo_data(h.t, b), mo_data(h.t, a));
    EXPECT_STREQ(static_cast<char*>(mo_data(h.t, b)), "alpha");
    EXPECT_EQ(mo_entree(h.t, b)->user, 77u);

    std::memcpy(mo_data(h.t, b), "beta", 5);
    mo_entree(h.t, b)->user = 5;
    mo_echanger(h.t, a, b);
    EXPECT_STREQ(static_cast<char*>(mo_data(h.t, a)), "beta");
    EXPECT_EQ(mo_entree(h.t, a)->user, 5u);
    EXPECT_EQ(mo_taille(h.t, a), 6u);
}

TEST(MoTas, OversizedBlocksAndDeadHandlesRaise)
{
    Tas h;
    EXPECT_THROW(mo_alloc(h.t, size_t(1) << 24, 0), erreur_qor);
    uint32_t id = mo_alloc(h.t, 8, 0);
    EXPECT_THROW(mo_realloc(h.t, id, size_t(1) << 24, 0), erreur_qor);
    mo_free(h.t, id);
    EXPECT_THROW(mo_free(h.t, id), erreur_qor) << "a double free is caught, not followed";
    EXPECT_THROW(mo_free(h.t, 0), erreur_qor);

    /* Resizing a dead handle raises before it takes a block or an entry. */
    uint64_t octets = h.t->nb_bytes_alloc;
    uint32_t nb = h.t->nb, libres = h.t->libres;
    for (uint32_t mort : {id, 0u, 0x7FFFFFFFu}) {
        int32_t code = 0;
        try {
            mo_realloc(h.t, mort, 100, 0);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, ERR_HANDLE) << mort;
    }
    EXPECT_EQ(h.t->nb_bytes_alloc, octets);
    EXPECT_EQ(h.t->nb, nb) << "no entry leaked";
    EXPECT_EQ(h.t->libres, libres) << "the free stack is as it was";
    EXPECT_EQ(mo_alloc(h.t, 8, 0), id) << "the freed block is still the next one of its size";
}

/* The C++ heap failing inside the heap is the heap's own memory failure:
** ERR_MEMOIRE, and nothing taken. */
TEST(MoTas, CppHeapFailuresRaiseMemoryErrors)
{
    {
        Tas h;
        uint32_t a = mo_alloc(h.t, 8, 0);
        uint64_t octets = h.t->nb_bytes_alloc;
        uint32_t nb = h.t->nb;
        refuser_taille = 1;   /* the record of a size met for the first time */
        int32_t code = 0;
        try {
            mo_alloc(h.t, 12, 0);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        refuser_taille = 0;
        EXPECT_EQ(code, ERR_MEMOIRE);
        EXPECT_EQ(h.t->nb_bytes_alloc, octets);
        uint32_t b = mo_alloc(h.t, 12, 1);
        EXPECT_EQ(h.t->nb, nb + 1) << "the block split off went back to its stack";
        EXPECT_NE(b, a);
    }
    /* Creation failing late gives back all it took (leaks show under the
    ** sanitizers): the size table of a 4100-byte threshold is refused. */
    size_t avant = mm_nb_blocs();
    refuser_taille = (4100 / 4 + 1) * sizeof(void*);
    int32_t code = 0;
    try {
        mo_tas_creer(ctx(), 4100, 8192, 20, 4, 8);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    refuser_taille = 0;
    EXPECT_EQ(code, ERR_MEMOIRE);
    EXPECT_EQ(mm_nb_blocs(), avant);
}

/* In the stress mode, the place a block's bytes left (moved by compaction or
** freed) is overwritten, so that a raw pointer kept across it reads garbage;
** otherwise it is left alone. */
TEST(MoTas, StressPoisonsThePlacesBytesLeave)
{
    for (uint32_t stress : {0u, 1000u}) {
        Tas h;
        h.t->compacter_chaque = h.t->nb_avant_compactage = stress;
        uint32_t a = mo_alloc(h.t, 16, 0), b = mo_alloc(h.t, 16, 0);
        remplir(h.t, a, 1);
        remplir(h.t, b, 2);
        auto* vieux_a = static_cast<uint8_t*>(mo_data(h.t, a));
        auto* vieux_b = static_cast<uint8_t*>(mo_data(h.t, b));
        std::vector<uint8_t> octets_b(vieux_b, vieux_b + 16);
        mo_free(h.t, a);
        EXPECT_EQ(std::count(vieux_a, vieux_a + 16, MO_POISON), stress ? 16 : 0) << stress;
        mo_compacter(h.t);   /* b moves down into a's place */
        ASSERT_NE(mo_data(h.t, b), vieux_b) << stress;
        EXPECT_TRUE(intact(h.t, b, 2));
        if (stress) {
            EXPECT_EQ(std::count(vieux_b, vieux_b + 16, MO_POISON), 16);
        } else {
            EXPECT_TRUE(std::equal(octets_b.begin(), octets_b.end(), vieux_b));
        }
    }
}

/* The stress mode compacts every Nth allocation: a block below a hole moves,
** its handle keeps its bytes. */
TEST(MoTas, StressCompactsEveryNthAllocation)
{
    Tas h(1152, 61440, 20, 1024, 12, true);
    h.t->compacter_chaque = 3;
    h.t->nb_avant_compactage = 3;
    uint32_t a = mo_alloc(h.t, 40, 0);
    uint32_t b = mo_alloc(h.t, 40, 0);
    remplir(h.t, b, 9);
    mo_free(h.t, a);
    void* avant = mo_data(h.t, b);
    mo_alloc(h.t, 200, 0);
    EXPECT_NE(mo_data(h.t, b), avant) << "the third allocation compacted: b moved into a's place";
    EXPECT_TRUE(intact(h.t, b, 9));
    avant = mo_data(h.t, b);
    mo_alloc(h.t, 8, 0);
    mo_alloc(h.t, 8, 0);
    EXPECT_EQ(mo_data(h.t, b), avant) << "not before the next third";
    mo_set_compactage(h.t, 0);
    uint32_t c = mo_alloc(h.t, 40, 0);
    mo_free(h.t, c);
    for (int i = 0; i < 6; ++i) mo_alloc(h.t, 300, 0);
    EXPECT_EQ(mo_data(h.t, b), avant) << "a heap with compaction off is never compacted";
}

TEST(MoTas, EnumerationFiltersOnFlagsAndStaysEnded)
{
    Tas h(64, 256, 20, 1, 3);   /* 8 entries a master block, table grows twice */
    std::vector<uint32_t> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(mo_alloc(h.t, 8, 0));
    mo_free(h.t, ids[3]);
    mo_entree(h.t, ids[5])->taille |= MO_A_SAUVER;
    mo_entree(h.t, ids[7])->taille |= MO_A_SAUVER | MO_MARQUE;

    mo_enum e;
    mo_enum_debut(&e, h.t);
    size_t n = 0;
    while (mo_enum_suivant(&e)) ++n;
    EXPECT_EQ(n, 19u);
    EXPECT_EQ(mo_enum_suivant(&e), 0u);
    EXPECT_EQ(mo_enum_suivant(&e), 0u);

    mo_enum_debut(&e, h.t);
    e.masque = 0x41;
    e.valeur = 0x41;
    std::vector<uint32_t> marques;
    while (uint32_t id = mo_enum_suivant(&e)) marques.push_back(id);
    EXPECT_EQ(marques.size(), 2u);

    mo_marques_effacer(h.t);
    EXPECT_EQ(mo_entree(h.t, ids[7])->taille & 0xFF, MO_ALLOUE);
}

TEST(MoTas, ChainMovesAnObjectBetweenOwnersLists)
{
    Tas h;
    /* Owners keep a head at offset 4; members a {owner, next} cell at 8. */
    uint32_t p1 = mo_alloc(h.t, 8, 1), p2 = mo_alloc(h.t, 8, 1);
    uint32_t o[3];
    for (auto& x : o) x = mo_alloc(h.t, 16, 1);
    auto tete = [&](uint32_t p) { return static_cast<uint32_t*>(mo_data(h.t, p))[1]; };
    auto cell = [&](uint32_t x, int i) { return static_cast<uint32_t*>(mo_data(h.t, x))[2 + i]; };

    for (auto x : o) mo_chainer(h.t, x, 8, p1, 4);
    EXPECT_EQ(tete(p1), o[2]);
    EXPECT_EQ(cell(o[2], 1), o[1]);

    mo_chainer(h.t, o[1], 8, p2, 4);   /* from the middle of p1's list */
    EXPECT_EQ(tete(p1), o[2]);
    EXPECT_EQ(cell(o[2], 1), o[0]);
    EXPECT_EQ(tete(p2), o[1]);
    EXPECT_EQ(cell(o[1], 0), p2);

    mo_chainer(h.t, o[1], 8, p2, 4);   /* already there: nothing */
    EXPECT_EQ(tete(p2), o[1]);
    mo_chainer(h.t, o[1], 8, 0, 4);
    EXPECT_EQ(tete(p2), 0u);
    EXPECT_EQ(cell(o[1], 0), 0u);
    EXPECT_EQ(cell(o[1], 1), 0u);
}

/* The scout ahead of a list walk: the elements it names are the list's
** next ones, it starts again where the walk is when an element went under
** it, and it stops at the list's end, at a freed block and at a block too
** short to hold the link; the prefetch hints take any handle. */
TEST(MoTas, ScoutNamesTheListsNextElementsAndFollowsTheWalk)
{
    Tas h;
    uint32_t p = mo_alloc(h.t, 8, 1);
    std::vector<uint32_t> o(10);
    for (auto& x : o) x = mo_alloc(h.t, 16, 1);
    for (auto x : o) mo_chainer(h.t, x, 8, p, 4);   /* the list: o[9] ... o[0] */
    auto suivant = [&](uint32_t x) { return static_cast<uint32_t*>(mo_data(h.t, x))[3]; };

    mo_eclaireur s(h.t, 12);
    s.avancer(o[9]);
    for (uint32_t k = 0; k + 2 < mo_eclaireur::N; ++k) EXPECT_EQ(s.devant(k), o[9 - k]);
    s.avancer(o[8]);
    EXPECT_EQ(s.devant(0), o[8]);
    EXPECT_EQ(s.devant(1), o[7]);
    s.avancer(o[8]);   /* the walk stays: so does the scout */
    EXPECT_EQ(s.devant(1), o[7]);

    /* o[7] leaves the list under the walk, which goes on at o[6]. */
    mo_chainer(h.t, o[7], 8, 0, 4);
    mo_free(h.t, o[7]);
    s.avancer(suivant(o[8]));
    EXPECT_EQ(s.devant(0), o[6]);
    EXPECT_EQ(s.devant(1), o[5]);

    /* Freed under the scout: it stops there, and names nothing beyond. */
    mo_chainer(h.t, o[3], 8, 0, 4);
    uint32_t apres = suivant(o[4]);
    EXPECT_EQ(apres, o[2]);
    mo_free(h.t, o[2]);
    s.avancer(o[4]);
    EXPECT_EQ(s.devant(1), o[2]);
    EXPECT_EQ(s.devant(2), 0u);

    /* A block too short for the link, and the end of a list. */
    uint32_t court = mo_alloc(h.t, 12, 1);
    mo_eclaireur c(h.t, 12);
    c.avancer(court);
    EXPECT_EQ(c.devant(1), 0u);
    s.avancer(o[0]);
    EXPECT_EQ(s.devant(0), o[0]);
    EXPECT_EQ(s.devant(1), 0u);

    for (uint32_t x : {0u, o[2], court, 0xFFFFFFF0u}) {
        mo_prefetch_entree(h.t, x);
        mo_prefetch_data(h.t, x, ~0u);
    }
}

/* Lists kept by mo_chainer beside a model of them, through moves out of
** every position, lists edited by hand the way the engine's own walks do
** (a member cut out and its cell cleared, then freed), handles swapped and
** the heap compacted: the lists stay what the model says, order included. */
TEST(MoTas, ChainKeepsListsWhateverThePositionLeft)
{
    for (bool compacter : {false, true}) {
        Tas h(1152, 61440, 20, 2, 4);   /* 16 handles a master block: the back links grow often */
        std::vector<uint32_t> p(3);
        for (auto& x : p) x = mo_alloc(h.t, 8, 1);
        std::vector<std::vector<uint32_t>> modele(3);
        std::vector<uint32_t> o;
        auto tete = [&](size_t i) { return static_cast<uint32_t*>(mo_data(h.t, p[i])) + 1; };
        auto cell = [&](uint32_t x) { return static_cast<uint32_t*>(mo_data(h.t, x)) + 2; };
        auto lire = [&](size_t i) {
            std::vector<uint32_t> r;
            for (uint32_t x = *tete(i); x && r.size() <= o.size(); x = cell(x)[1]) r.push_back(x);
            return r;
        };
        auto oter = [&](uint32_t x) {
            for (auto& l : modele) l.erase(std::remove(l.begin(), l.end(), x), l.end());
        };
        std::mt19937 gen(12345);
        auto hasard = [&](uint32_t n) { return uint32_t(gen() % n); };
        for (int pas = 0; pas < 3000; ++pas) {
            uint32_t choix = hasard(20);
            if (choix == 0 || o.size() < 8) {
                o.push_back(mo_alloc(h.t, 16, 1));
            } else if (choix == 1) {
                /* Cut out by hand from the middle of a list, then freed. */
                size_t i = hasard(3);
                if (modele[i].size() < 3) continue;
                uint32_t x = modele[i][modele[i].size() / 2];
                uint32_t* lien = tete(i);
                while (*lien != x) lien = cell(*lien) + 1;
                *lien = cell(x)[1];
                cell(x)[0] = cell(x)[1] = 0;
                oter(x);
                mo_free(h.t, x);
                o.erase(std::find(o.begin(), o.end(), x));
            } else if (choix == 2) {
                /* Two free members swap their blocks: nothing moves in the lists. */
                uint32_t a = o[hasard(uint32_t(o.size()))], b = o[hasard(uint32_t(o.size()))];
                if (a == b || cell(a)[0] || cell(b)[0]) continue;
                mo_echanger(h.t, a, b);
            } else if (choix == 3) {
                /* Resized, chained or not: the cells go with the bytes, and the
                ** handle its old block is freed under is taken again later. */
                uint32_t x = o[hasard(uint32_t(o.size()))];
                mo_realloc(h.t, x, mo_taille(h.t, x) == 16 ? 40 : 16, 1);
            } else {
                uint32_t x = o[hasard(uint32_t(o.size()))];
                uint32_t i = hasard(4);
                if (cell(x)[0] == (i < 3 ? p[i] : 0)) continue;   /* already there: nothing moves */
                oter(x);
                if (i < 3) modele[i].insert(modele[i].begin(), x);
                mo_chainer(h.t, x, 8, i < 3 ? p[i] : 0, 4);
            }
            if (compacter && pas % 97 == 0) mo_compacter(h.t);
            if (pas % 50 == 0) {
                for (size_t i = 0; i < 3; ++i) ASSERT_EQ(lire(i), modele[i]) << "step " << pas;
            }
        }
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lire(i), modele[i]);
    }
}

TEST(MoCompacter, ChunkWhoseBlocksFitEarlierHolesIsReleased)
{
    Tas h(64, 256, 20, 4, 4);
    std::vector<uint32_t> a;
    for (int i = 0; i < 8; ++i) {
        a.push_back(mo_alloc(h.t, 32, 0));
        remplir(h.t, a.back(), uint8_t(i));
    }
    ASSERT_EQ(h.t->tot_chunk, 1u);
    uint32_t b1 = mo_alloc(h.t, 32, 0), b2 = mo_alloc(h.t, 32, 0);
    remplir(h.t, b1, 100);
    remplir(h.t, b2, 101);
    ASSERT_EQ(h.t->tot_chunk, 2u);
    mo_free(h.t, a[1]);
    mo_free(h.t, a[6]);

    mo_compacter(h.t);
    EXPECT_EQ(h.t->tot_chunk, 1u) << "the older chunk's six blocks fit the newer chunk's tail";
    for (int i = 0; i < 8; ++i)
        if (i != 1 && i != 6) {
            EXPECT_TRUE(intact(h.t, a[i], uint8_t(i))) << i;
        }
    EXPECT_TRUE(intact(h.t, b1, 100));
    EXPECT_TRUE(intact(h.t, b2, 101));
    EXPECT_EQ(h.t->nb_bytes_alloc, 8u * 32);
    EXPECT_EQ(h.t->nb_mm_alloc, 8u);
    EXPECT_EQ(h.t->nb, 8u) << "a full chunk keeps no free entry";
}

/* Random allocations, frees and resizes against a reference: compaction
** (run when due, and forced) moves blocks but every handle keeps its bytes. */
/* The chunks' layout is tiled exactly: every chunk is covered by its
** allocated and free blocks' places, none overlapping, none left out.  A
** place noted wrong for a free block (and so for the blocks split from it)
** breaks the tiling. */
void layout_verifier(mo_tas* t)
{
    std::vector<std::pair<char*, uint32_t>> blocs;
    mo_enum e;
    mo_enum_debut(&e, t);
    while (uint32_t id = mo_enum_suivant(&e)) {
        uint32_t r = mo_arrondi(mo_taille(t, id));
        if (r && r <= t->chunk_len) blocs.push_back({mo_virtuelle(t, id), r});
    }
    auto pile = [&](uint32_t id) {
        for (; id; id = mo_entree(t, id)->user) blocs.push_back({mo_virtuelle(t, id), mo_entree(t, id)->taille >> 8});
    };
    for (uint32_t i = 0; i <= t->thresh_len / 4; ++i) pile(t->piles[i]);
    for (uint32_t j = 1; j <= mo_grand_dernier(t); ++j) pile(t->grands[j]);
    std::sort(blocs.begin(), blocs.end());
    size_t couverts = 0;
    for (mo_chunk* c = t->chunks; c; c = c->suivant) {
        char* debut = mo_chunk_data(c);
        auto it = std::lower_bound(blocs.begin(), blocs.end(), std::pair<char*, uint32_t>{debut, 0});
        char* ici = debut;
        for (; it != blocs.end() && it->first < debut + t->chunk_len; ++it, ++couverts) {
            ASSERT_EQ(it->first, ici) << "a gap or an overlap in the layout";
            ici += it->second;
        }
        ASSERT_EQ(ici, debut + t->chunk_len) << "the chunk is tiled to its end";
    }
    ASSERT_EQ(couverts, blocs.size()) << "every block stands in a chunk";
}

TEST(MoCompacter, HandlesKeepTheirContentsThroughRandomWork)
{
    Tas h(128, 1024, 20, 2, 5, true);
    std::mt19937 rng(42);
    std::map<uint32_t, uint8_t> vivants;
    size_t deplaces = 0;
    for (int tour = 0; tour < 20000; ++tour) {
        int op = int(rng() % 10);
        if (op < 5 || vivants.empty()) {
            size_t taille = (rng() % 8 == 0) ? rng() % 1500 : rng() % 90;
            uint32_t id = mo_alloc(h.t, taille, 0);
            ASSERT_EQ(vivants.count(id), 0u);
            uint8_t g = uint8_t(rng());
            remplir(h.t, id, g);
            vivants[id] = g;
        } else {
            auto it = vivants.begin();
            std::advance(it, rng() % vivants.size());
            if (op < 8) {
                ASSERT_TRUE(intact(h.t, it->first, it->second));
                mo_free(h.t, it->first);
                vivants.erase(it);
            } else {
                size_t taille = rng() % 200;
                uint8_t g = it->second;
                uint32_t ancien = mo_taille(h.t, it->first);
                mo_realloc(h.t, it->first, taille, 0);
                auto* p = static_cast<uint8_t*>(mo_data(h.t, it->first));
                for (uint32_t i = 0; i < std::min<uint32_t>(ancien, uint32_t(taille)); ++i)
                    ASSERT_EQ(p[i], uint8_t(g + i * 7));
                remplir(h.t, it->first, g);
            }
        }
        if (tour % 500 == 499) {
            ASSERT_NO_FATAL_FAILURE(layout_verifier(h.t));
        }
        if (tour % 2500 == 2499) {
            std::map<uint32_t, void*> avant;
            for (auto& [id, g] : vivants) avant[id] = mo_data(h.t, id);
            mo_compacter(h.t);
            for (auto& [id, g] : vivants) {
                ASSERT_TRUE(intact(h.t, id, g)) << "handle " << id << " after compaction";
                deplaces += mo_data(h.t, id) != avant[id];
            }
        }
    }
    EXPECT_GT(deplaces, 0u) << "the test must actually move blocks";
    uint64_t octets = 0;
    for (auto& [id, g] : vivants) {
        ASSERT_TRUE(intact(h.t, id, g));
        octets += mo_arrondi(mo_taille(h.t, id));
    }
    EXPECT_EQ(h.t->nb_bytes_alloc, octets);
    EXPECT_EQ(h.t->nb_mm_alloc, vivants.size());
}

/* Free places serve only their own size: a block grown through many sizes
** leaves one behind at each.  Once they hold more than a quarter of the live
** bytes (and a megabyte), compaction moves the live bytes to fresh regions
** and lets the old ones go; handles and contents stay. */
TEST(MoCompacter, PlacesHeldByGoneSizesAreGivenBack)
{
    Tas h;
    mo_set_compactage(h.t, 0);
    std::vector<uint32_t> autres;
    for (uint32_t i = 0; i < 300; ++i) {
        autres.push_back(mo_alloc(h.t, 4 + i % 37 * 12, 0));
        remplir(h.t, autres.back(), uint8_t(i));
    }
    uint32_t v = mo_alloc(h.t, 4, 0);
    for (uint32_t n = 8; n <= 6000; n += 4) mo_realloc(h.t, v, n, 0);
    remplir(h.t, v, 99);
    uint64_t tenus = mo_octets_tenus(h.t);
    EXPECT_GT(tenus, uint64_t(2) << 20);
    mo_free(h.t, autres[0]);
    EXPECT_EQ(mo_octets_tenus(h.t), tenus + 4);
    mo_set_compactage(h.t, 1);
    mo_compacter(h.t);
    EXPECT_EQ(mo_octets_tenus(h.t), 0u);
    EXPECT_TRUE(intact(h.t, v, 99));
    EXPECT_EQ(mo_taille(h.t, v), 6000u);
    for (uint32_t i = 1; i < autres.size(); ++i) EXPECT_TRUE(intact(h.t, autres[i], uint8_t(i))) << i;

    /* The count follows frees and reuse after the regrouping. */
    mo_free(h.t, autres[1]);
    EXPECT_EQ(mo_octets_tenus(h.t), 16u);
    uint32_t c = mo_alloc(h.t, 16, 0);
    EXPECT_EQ(mo_octets_tenus(h.t), 0u);
    mo_free(h.t, c);
}

/* A regrouping of thousands of blocks lays them out size by size, smallest
** first, and those of one size in their order in the chunks: walked in that
** order, each block's bytes follow the previous one's, but where a new
** segment begins. */
TEST(MoCompacter, RegroupingLaysEachSizeOutInLayoutOrder)
{
    Tas h;
    mo_set_compactage(h.t, 0);
    std::mt19937 rng(7);
    std::vector<uint32_t> blocs;
    for (uint32_t i = 0; i < 4000; ++i) {
        blocs.push_back(mo_alloc(h.t, 4 + rng() % 8 * 24, 0));
        remplir(h.t, blocs.back(), uint8_t(i));
    }
    uint32_t v = mo_alloc(h.t, 4, 0);
    for (uint32_t n = 8; n <= 6000; n += 4) mo_realloc(h.t, v, n, 0);
    mo_set_compactage(h.t, 1);
    mo_compacter(h.t);
    ASSERT_EQ(mo_octets_tenus(h.t), 0u) << "the places were regrouped";
    std::map<uint32_t, std::vector<std::pair<char*, char*>>> par_taille;   /* layout place, bytes */
    for (uint32_t i = 0; i < blocs.size(); ++i) {
        ASSERT_TRUE(intact(h.t, blocs[i], uint8_t(i))) << i;
        par_taille[mo_arrondi(mo_taille(h.t, blocs[i]))].push_back(
            {mo_virtuelle(h.t, blocs[i]), static_cast<char*>(mo_data(h.t, blocs[i]))});
    }
    char* premier_precedent = nullptr;
    for (auto& [r, v] : par_taille) {
        std::sort(v.begin(), v.end());
        /* A megabyte's region holds every size's first segment. */
        EXPECT_LT(premier_precedent, v[0].second) << "size " << r << " is laid out after the smaller ones";
        premier_precedent = v[0].second;
        size_t ruptures = 0;
        for (size_t k = 1; k < v.size(); ++k) ruptures += v[k].second != v[k - 1].second + r;
        EXPECT_GT(v.size(), 300u);
        EXPECT_LE(ruptures, 12u) << "size " << r;
    }
}

TEST(MoStat, SynopsisAndBlockListsGoToTheTrace)
{
    Tas h;
    uint32_t a = mo_alloc(h.t, 10, 0);
    mo_alloc(h.t, 20, 0);
    mo_free(h.t, a);
    std::string trace;
    err_set_sortie([&](const char* s) { trace += s; });
    mo_stat_print(h.t, 1, 1, 1);
    err_set_sortie(nullptr);
    EXPECT_NE(trace.find("Synopsis\n  Statistics\n    nb_mm_alloc\t\t1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("    tot_chunk\t\t1\n"), std::string::npos);
    /* The synopsis lines follow one another, nothing between them. */
    EXPECT_NE(trace.find("    nb_bytes_alloc\t20\n    nb_mm_free\t\t"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\n    tot_alloc\t\t2\n    tot_free\t\t1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\n    nb_bytes_free\t"), std::string::npos);
    EXPECT_EQ(trace.find("nb_bytes_held"), std::string::npos);
    EXPECT_NE(trace.find("Used\n     0 : 0x"), std::string::npos);
    EXPECT_NE(trace.find(" 20\nFree\n     0 : 0x"), std::string::npos) << trace;
}

/* Blocks made under a kind lie together, apart from blocks of their size
** made between them under another or none; the kind never changes which
** handle a request gets, and a freed place still serves any block of its
** size. */
TEST(MoTas, BlocksOfOneKindLieTogetherWithTheSameHandles)
{
    Tas avec, sans;
    std::vector<uint32_t> tables, colonnes, ids_avec, ids_sans;
    for (uint32_t i = 0; i < 100; ++i) {
        avec.t->genre_places = 7;
        tables.push_back(mo_alloc(avec.t, 48, 1));
        avec.t->genre_places = 9;
        uint32_t dedans = mo_alloc(avec.t, 48, 1);
        avec.t->genre_places = 0;
        remplir(avec.t, tables.back(), uint8_t(i));
        ids_avec.push_back(tables.back());
        ids_avec.push_back(dedans);
        ids_sans.push_back(mo_alloc(sans.t, 48, 1));
        ids_sans.push_back(mo_alloc(sans.t, 48, 1));
        for (uint32_t j = 0; j < 15; ++j) {
            colonnes.push_back(mo_alloc(avec.t, 48, 1));
            ids_avec.push_back(colonnes.back());
            ids_sans.push_back(mo_alloc(sans.t, 48, 1));
        }
    }
    EXPECT_EQ(ids_avec, ids_sans);
    uint32_t voisins = 0;
    for (size_t i = 0; i + 1 < tables.size(); ++i)
        voisins += static_cast<char*>(mo_data(avec.t, tables[i + 1])) - static_cast<char*>(mo_data(avec.t, tables[i])) == 48;
    EXPECT_GE(voisins, 95u);

    /* A table's freed place goes to the next block of its size, of any kind. */
    void* ici = mo_data(avec.t, tables[50]);
    mo_free(avec.t, tables[50]);
    uint32_t n = mo_alloc(avec.t, 48, 0);
    EXPECT_EQ(mo_data(avec.t, n), ici);
    EXPECT_EQ(mo_octets_tenus(avec.t), 0u);
    mo_compacter(avec.t);
    for (uint32_t i = 0; i < tables.size(); ++i) {
        if (i != 50) {
            EXPECT_TRUE(intact(avec.t, tables[i], uint8_t(i))) << i;
        }
    }
}

} // namespace
