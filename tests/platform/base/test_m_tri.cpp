/* Sorting and searching through an accessor, over contiguous elements and
** over elements spread across pages; bit planes. */
#include "platform/base/m_tri.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct cle_valeur {
    int32_t cle;
    int32_t rang;   /* order of arrival, to see stability */
};

// Orders by cle alone and leaves rang out, so that rang can reveal whether equal keys kept their
// order. The difference of two comparisons gives -1, 0 or 1; x - y could overflow for keys far
// apart.
int par_cle(const void* a, const void* b, void*)
{
    int32_t x = static_cast<const cle_valeur*>(a)->cle, y = static_cast<const cle_valeur*>(b)->cle;
    return (x > y) - (x < y);
}

// The sought key comes first and is a bare int32_t, not a cle_valeur. arg points to a counter
// raised on each call, which lets a test bound the number of comparisons.
int cle_contre_element(const void* cle, const void* e, void* arg)
{
    ++*static_cast<int*>(arg);
    int32_t x = *static_cast<const int32_t*>(cle), y = static_cast<const cle_valeur*>(e)->cle;
    return (x > y) - (x < y);
}

/* Elements in pages of three, as the repository's paged vectors keep them. */
struct pages {
    std::vector<std::vector<cle_valeur>> p;
};
// Maps a flat index to an address: with three elements a page, index 7 is p[2][1]. The const is
// cast away because the sort writes through the returned pointer.
void* acces_pages(uint32_t i, const void* d)
{
    auto& p = const_cast<pages*>(static_cast<const pages*>(d))->p;
    return &p[i / 3][i % 3];
}

// Opens a page at every third element, the layout acces_pages relies on: 8 elements give pages of
// 3, 3 and 2.
pages en_pages(const std::vector<cle_valeur>& v)
{
    pages r;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i % 3 == 0) r.p.emplace_back();
        r.p.back().push_back(v[i]);
    }
    return r;
}

std::vector<cle_valeur> a_plat(const pages& p)
{
    std::vector<cle_valeur> r;
    for (auto& x : p.p) r.insert(r.end(), x.begin(), x.end());
    return r;
}

std::vector<cle_valeur> donnees()
{
    const int32_t cles[] = {5, 3, 9, 3, 1, 5, 8, 3};
    std::vector<cle_valeur> v;
    for (int32_t i = 0; i < 8; ++i) v.push_back({cles[i], i});
    return v;
}

TEST(MTri, SortIsStableOverContiguousAndPagedElements)
{
    const std::vector<std::pair<int32_t, int32_t>> attendu = {{1, 4}, {3, 1}, {3, 3}, {3, 7}, {5, 0}, {5, 5}, {8, 6}, {9, 2}};
    std::vector<cle_valeur> plat = donnees();
    m_qsort2(uint32_t(plat.size()), sizeof(cle_valeur), nullptr, plat.data(), par_cle, nullptr);
    pages pg = en_pages(donnees());
    m_qsort2(8, sizeof(cle_valeur), acces_pages, &pg, par_cle, nullptr);
    for (const auto& v : {plat, a_plat(pg)}) {
        ASSERT_EQ(v.size(), attendu.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].cle, attendu[i].first) << i;
            EXPECT_EQ(v[i].rang, attendu[i].second) << "equal keys keep their order, " << i;
        }
    }
    m_qsort2(0, sizeof(cle_valeur), nullptr, nullptr, par_cle, nullptr);   /* nothing to do */
}

TEST(MTri, BinarySearchFindsTheFirstEqualOrTheInsertionPoint)
{
    std::vector<cle_valeur> v = donnees();
    m_qsort2(8, sizeof(cle_valeur), nullptr, v.data(), par_cle, nullptr);
    pages pg = en_pages(v);
    // The sorted keys are 1 3 3 3 5 5 8 9. Key 3 is found at its first place, 1; key 4 is absent
    // and belongs at 4; key 10 belongs at 8, one past the end.
    struct cas {
        int32_t cle;
        int trouve;
        uint32_t index;
    } cas_[] = {{3, 1, 1}, {1, 1, 0}, {9, 1, 7}, {0, 0, 0}, {4, 0, 4}, {10, 0, 8}, {5, 1, 4}};
    for (const cas& c : cas_) {
        int appels = 0;
        uint32_t i = 12345;
        EXPECT_EQ(m_bsearch2(&c.cle, 8, sizeof(cle_valeur), acces_pages, &pg, cle_contre_element, &appels, &i), c.trouve)
            << c.cle;
        EXPECT_EQ(i, c.index) << c.cle;
        // Narrowing 8 elements to one of 9 insertion points takes at most 4 halvings, and one more
        // comparison can settle equality; a walk for key 10 would take 8.
        EXPECT_LE(appels, 5) << "a search, not a walk";
        EXPECT_EQ(m_bsearch2(&c.cle, 8, sizeof(cle_valeur), nullptr, v.data(), cle_contre_element, &appels, &i), c.trouve);
    }
    uint32_t i = 7;
    int32_t k = 3;
    int appels = 0;
    EXPECT_EQ(m_bsearch2(&k, 0, sizeof(cle_valeur), nullptr, nullptr, cle_contre_element, &appels, &i), 0);
    EXPECT_EQ(i, 0u) << "an empty vector inserts at 0";
}

TEST(MTri, LinearSearchFromAPlaceWithAComparatorOrByBytes)
{
    std::vector<cle_valeur> v = donnees();
    pages pg = en_pages(v);
    // The data is unsorted here, with key 3 at 1, 3 and 7, so a start at 2 finds 3 and a start at
    // 4 finds 7. A start at 8 equals the count: nothing is left to look at and the index becomes
    // UINT32_MAX.
    struct cas {
        int32_t cle;
        uint32_t debut;
        int trouve;
        uint32_t index;
    } cas_[] = {{3, 0, 1, 1}, {3, 2, 1, 3}, {3, 4, 1, 7}, {3, 8, 0, UINT32_MAX}, {7, 0, 0, UINT32_MAX}};
    for (const cas& c : cas_) {
        int appels = 0;
        uint32_t i = 0;
        EXPECT_EQ(m_lsearch2(&c.cle, c.debut, 8, sizeof(cle_valeur), acces_pages, &pg, cle_contre_element, &appels, &i),
                  c.trouve)
            << c.cle << " from " << c.debut;
        EXPECT_EQ(i, c.index);
    }
    // Element 0 also has key 5 but rang 0, so comparing whole elements passes over it and stops at
    // 5.
    cle_valeur exact{5, 5};
    uint32_t i = 0;
    EXPECT_EQ(m_lsearch2(&exact, 0, 8, sizeof exact, nullptr, v.data(), nullptr, nullptr, &i), 1);
    EXPECT_EQ(i, 5u) << "without a comparator, the whole element's bytes";
}

TEST(MTri, BitPlanesNumberBitsFromTheFirstByte)
{
    // Bit n is in byte n / 8 under the mask 1 << (n % 8): bits 8 and 13 make 0x01 + 0x20 = 0x21 in
    // the second byte.
    uint8_t plan[3] = {0, 0, 0};
    for (uint32_t n : {0u, 7u, 8u, 13u, 23u}) m_bit_set(plan, n);
    EXPECT_EQ(plan[0], 0x81);
    EXPECT_EQ(plan[1], 0x21);
    EXPECT_EQ(plan[2], 0x80);
    for (uint32_t n = 0; n < 24; ++n) EXPECT_EQ(m_bit_get(plan, n), (n == 0 || n == 7 || n == 8 || n == 13 || n == 23) ? 1 : 0) << n;
    m_bit_clr(plan, 7);
    // A third argument of 0 clears the bit; repeating the call shows that it does not toggle.
    m_bit_set(plan, 13, 0);
    m_bit_set(plan, 13, 0);
    EXPECT_EQ(plan[0], 0x01);
    EXPECT_EQ(plan[1], 0x01);
}

} // namespace
