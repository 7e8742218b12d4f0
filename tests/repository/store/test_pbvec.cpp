/*
 * Exercises paged vectors, which keep their elements in fixed-size pages beneath nodes of up to 64
 * children, by running splices, reads, searches, sorts and walks and comparing the results with a
 * plain std::vector. A fixture walks the raw blocks of a vector from its root and names the first
 * broken rule of the tree's shape, so a test can check content and structure after the same step.
 * Two layouts are told apart: a full tree, whose shape follows from the count alone, and a counted
 * one, whose nodes carry running counts because its pages may be partly filled. Several tests also
 * compare the heap's block count before and after to prove that nothing is left behind.
 */
#include "base_test.h"

#include "repository/store/db_pbvec.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The offset is in bytes. Going through memcpy means p + off needs no alignment, which matters as
// the callers point into packed headers, node entries and elements.
uint32_t lire(const void* p, uint32_t off = 0)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(p) + off, 4);
    return v;
}

// The tree checkers recurse from the vector's own body, where entries or elements start at byte
// 12, into sub-blocks, where they start at byte 4 after a single header word. That start is passed
// down as lg, so the same code reads a root and an inner block.
struct Pagines : BaseTest {
    // w is the element size in bytes, p the growth mask (capacities are multiples of p + 1) and k
    // the base-2 logarithm of a page's element count: pbvec(4, 3, 7) makes 4-byte elements, blocks
    // growing by 4 and pages of 128.
    db_objet pbvec(uint32_t w, uint32_t p, uint32_t k, uint16_t no = DBC_PBVEC) { return db_new(bd, classe(no), w, p, k); }

    /* The first fault of the tree's shape, or "": levels as the count asks,
    ** every node and page full but the last of each level, node blocks
    ** exactly body + capacity, page blocks within the growth's slack.  A
    ** counted tree: more than a page's elements, every leaf at the same
    ** depth, nodes of 1 to 64 entries whose running counts add up, pages of
    ** 1 to 2^k elements. */
    std::string faute(db_objet v)
    {
        auto* c = db_brut<db_corps_pbvec>(bd, v);
        uint32_t n = c->nb, f2 = c->flags2;
        // flags2 packs the shape from the low bits up: 4 bits of levels, 4 of k, 12 of growth mask
        // and 10 of element size. Bit 31, tested next, marks a counted tree.
        uint32_t l = f2 & 0xF, k = (f2 >> 4) & 0xF, p = (f2 >> 8) & 0xFFF, w = (f2 >> 20) & 0x3FF;
        if (f2 & 0x80000000u) {
            if (!l || n <= (1u << k)) return "a counted tree of " + std::to_string(n) + " elements";
            uint32_t vu = 0;
            // The walk adds up what the pages really hold, and the sum is compared with nb only
            // when no fault was found, because vu is not set on a fault.
            std::string s = compte(v, 12, l, k, p, w, &vu);
            if (s.empty() && vu != n) s = "counted " + std::to_string(vu) + " of " + std::to_string(n);
            return s;
        }
        // (n - 1) >> k is the number of the last page, and each level of nodes takes six bits of
        // it. With k = 7, 129 elements give page 1 and one level, while 8193 give page 64, which
        // needs a second six-bit step and so two levels. An empty vector has none.
        uint32_t attendu = 0;
        if (n)
            for (uint32_t q = (n - 1) >> k; q; q >>= 6) ++attendu;
        if (l != attendu) return "levels " + std::to_string(l) + " for " + std::to_string(n);
        return noeud(v, 12, l, n, k, p, w);
    }
    // Checks a full tree, where n alone fixes what each block must hold, so the expected count is
    // handed down and no block is asked for its own. Above level 0, n must not be zero or n - 1
    // would wrap; faute ensures this by checking the levels against the count first.
    std::string noeud(db_objet o, uint32_t lg, uint32_t niveau, uint32_t n, uint32_t k, uint32_t p, uint32_t w)
    {
        uint32_t h = lire(db_corps(bd, o), 0);
        // Rounds nb up to a multiple of m + 1, which works only for a mask of the form 2^j - 1:
        // cap(5, 3) is 8, cap(8, 3) stays 8.
        auto cap = [](uint32_t nb, uint32_t m) { return (nb + m) & ~m; };
        std::string ou = " at level " + std::to_string(niveau);
        if (!niveau) {
            if (db_vec_nb_h(h) != n || db_vec_taille_h(h) != w || db_vec_masque_h(h) != p) return "page header" + ou;
            /* A page's block holds at least its elements, and less than twice them
            ** (or a full page) once it has grown by halves. */
            uint32_t plus = std::min(cap(1u << k, p), 2 * cap(n, p) + p + 1);
            // With n = 5, p = 3 and k = 7 the block must have room for at least 8 elements and at
            // most min(128, 2 * 8 + 4) = 20. The max keeps the upper bound from falling below the
            // exact size.
            if (mo_taille(bd->tas, o) < lg + cap(n, p) * w || mo_taille(bd->tas, o) > lg + std::max(cap(n, p), plus) * w)
                return "page block" + ou;
            return "";
        }
        // Elements beneath one full child. The shift gains six bits per level and can pass 31, for
        // instance k = 7 at level 6 gives 37, hence the 64-bit type.
        uint64_t par_fils = uint64_t(1) << (k + 6 * (niveau - 1));
        uint32_t nb_fils = uint32_t((n - 1) / par_fils + 1);
        // Entries of a full tree's node are bare 4-byte handles, and node blocks grow by four
        // entries whatever the vector's own mask is.
        if (db_vec_nb_h(h) != nb_fils || db_vec_taille_h(h) != 4 || db_vec_masque_h(h) != 3) return "node header" + ou;
        if (mo_taille(bd->tas, o) != lg + cap(nb_fils, 3) * 4) return "node block" + ou;
        for (uint32_t i = 0; i < nb_fils; ++i) {
            db_objet f = lire(db_corps(bd, o), lg + 4 * i);
            if (db_obj_pfns(bd, f)->classe != classe(DBC_PVEC)) return "child class" + ou;
            // Each child but the last must be full and the last takes the remainder: 300 elements
            // with k = 7 are checked as 128, 128 and 44.
            std::string s = noeud(f, 4, niveau - 1, uint32_t(std::min<uint64_t>(par_fils, n - i * par_fils)), k, p, w);
            if (!s.empty()) return s;
        }
        return "";
    }
    // Checks a counted tree from the bottom up. As pages may be partly filled, the count can't be
    // derived from above: each call reports through *n what it found, and its parent holds that
    // against the stored count. *n is written only when the returned text is empty.
    std::string compte(db_objet o, uint32_t lg, uint32_t niveau, uint32_t k, uint32_t p, uint32_t w, uint32_t* n)
    {
        uint32_t h = lire(db_corps(bd, o), 0);
        auto cap = [](uint32_t nb, uint32_t m) { return (nb + m) & ~m; };
        std::string ou = " at counted level " + std::to_string(niveau);
        uint32_t nb = db_vec_nb_h(h);
        if (!niveau) {
            // An empty page is a fault here: a page that lost its last element must have left the
            // tree.
            if (!nb || nb > (1u << k) || db_vec_taille_h(h) != w || db_vec_masque_h(h) != p) return "page header" + ou;
            if (mo_taille(bd->tas, o) < lg + cap(nb, p) * w || mo_taille(bd->tas, o) > lg + cap(1u << k, p) * w)
                return "page block" + ou;
            *n = nb;
            return "";
        }
        // Entries are 8 bytes, a child's handle followed by a running count, so the size in the
        // header also tells a counted node from a full tree's node with its 4-byte entries.
        if (!nb || nb > 64 || db_vec_taille_h(h) != 8 || db_vec_masque_h(h) != 3) return "node header" + ou;
        if (mo_taille(bd->tas, o) != lg + cap(nb, 3) * 8) return "node block" + ou;
        uint32_t cumul = 0;
        for (uint32_t i = 0; i < nb; ++i) {
            db_objet f = lire(db_corps(bd, o), lg + 8 * i);
            if (db_obj_pfns(bd, f)->classe != classe(DBC_PVEC)) return "child class" + ou;
            uint32_t sous = 0;
            std::string s = compte(f, 4, niveau - 1, k, p, w, &sous);
            if (!s.empty()) return s;
            cumul += sous;
            // The stored count includes the child itself and those before it in the same node:
            // children of 4, 3 and 4 elements carry 4, 7 and 11. A change in one child therefore
            // alters its own entry and the later ones.
            if (lire(db_corps(bd, o), lg + 8 * i + 4) != cumul) return "running count" + ou;
        }
        *n = cumul;
        return "";
    }
    // Overload that only tells whether the vector is a counted tree, from the same top bit that
    // faute tests.
    bool compte(db_objet v) { return db_brut<db_corps_pbvec>(bd, v)->flags2 & 0x80000000u; }
    /* The pages and nodes under a counted node. */
    void sous_blocs(db_objet o, uint32_t lg, uint32_t niveau, std::vector<db_objet>* r)
    {
        // Level 0 adds nothing since the parent has already listed the page. The root is never
        // listed, and the 8-byte step makes this fit for counted trees only.
        if (!niveau) return;
        uint32_t nb = db_vec_nb_h(lire(db_corps(bd, o), 0));
        for (uint32_t i = 0; i < nb; ++i) {
            db_objet f = lire(db_corps(bd, o), lg + 8 * i);
            r->push_back(f);
            sous_blocs(f, 4, niveau - 1, r);
        }
    }
    uint32_t niveaux(db_objet v) { return db_brut<db_corps_pbvec>(bd, v)->flags2 & 0xF; }
    // Read before a vector is made and again after its release, the two numbers must be equal; a
    // page or node left behind shows as a difference.
    uint32_t blocs() { return bd->tas->nb_mm_alloc; }
};

// T must be exactly as wide as the vector's element, because the read fills r with size() elements
// of the vector's size. An empty vector is not read at all, as there is no buffer to fill.
template <class T>
std::vector<T> contenu(db_contexte* bd, db_objet v)
{
    std::vector<T> r(db_vec_get_nb(bd, v));
    if (!r.empty()) db_vec_lire(bd, v, 0, uint32_t(r.size()), r.data());
    return r;
}


// Compares instead of subtracting: a difference of two unsigned values wraps, so 0 against
// 0xFFFFFFFF would come out as 1 and order them the wrong way round.
int cmp_u32(const void* a, const void* b, db_tri_arg*)
{
    uint32_t x = lire(a), y = lire(b);
    return x < y ? -1 : x > y;
}

/* Orders {key, payload} pairs by key alone, so that stability shows. */
struct paire {
    // rang holds the position before sorting. Equality looks at both fields, so two pairs with the
    // same key that changed places make a comparison fail. cle has to stay the first field, since
    // cmp_cle reads the first four bytes.
    uint32_t cle, rang;
    bool operator==(const paire&) const = default;
};
int cmp_cle(const void* a, const void* b, db_tri_arg*) { return cmp_u32(a, b, nullptr); }

TEST_F(Pagines, LevelsFollowTheCount)
{
    // The rows sit on both sides of each limit. With k = 2 a page holds 4 elements and a node 64
    // pages, so 256 fill one level and 257 need two; with k = 0 each element has its own page and
    // the second level comes at 65.
    struct { uint32_t k, n, niveaux; } cas[] = {
        {7, 0, 0}, {7, 1, 0}, {7, 128, 0}, {7, 129, 1}, {7, 8192, 1}, {7, 8193, 2},
        {2, 4, 0}, {2, 5, 1}, {2, 256, 1}, {2, 257, 2}, {0, 1, 0}, {0, 2, 1}, {0, 65, 2},
    };
    for (auto& c : cas) {
        db_objet v = pbvec(4, 3, c.k);
        // A null source inserts zero-filled elements, which is enough where only the shape is
        // looked at.
        db_vec_splice(bd, v, 0, 0, nullptr, c.n);
        EXPECT_EQ(niveaux(v), c.niveaux) << "k " << c.k << ", " << c.n << " elements";
        EXPECT_EQ(faute(v), "") << "k " << c.k << ", " << c.n << " elements";
        db_obj_release(bd, v);
    }
}

TEST_F(Pagines, TheElementAfterAFullPagePushesTheRootDownAndShrinkingBringsItBack)
{
    uint32_t avant = blocs();
    db_objet v = pbvec(4, 3, 7);
    std::vector<uint32_t> un(128);
    for (uint32_t i = 0; i < 128; ++i) un[i] = i * 7;
    db_vec_splice(bd, v, DB_FIN, 0, un.data(), 128);
    EXPECT_EQ(niveaux(v), 0u);
    // Without levels the vector's body is itself a page, so its first word is a page header: 128
    // elements, mask 3, size 4.
    EXPECT_EQ(db_brut<db_corps_pbvec>(bd, v)->flags, db_vec_entete(128, 3, 4)) << "one page: the vector's own body";
    EXPECT_EQ(lire(db_corps(bd, v), 12 + 127 * 4), 127u * 7);

    uint32_t e = 999;
    // The 129th element has no room in a page of 128. The elements move from the vector's body
    // into a new first page, and the body becomes a node with two entries.
    db_vec_splice(bd, v, DB_FIN, 0, &e, 1);
    EXPECT_EQ(niveaux(v), 1u);
    EXPECT_EQ(db_vec_nb_h(db_brut<db_corps_pbvec>(bd, v)->flags), 2u) << "the root holds two pages";
    // The handle is kept so that, once the tree has shrunk, the page it names can be shown to be
    // gone.
    db_objet page0 = lire(db_corps(bd, v), 12);
    EXPECT_EQ(db_vec_get_nb(bd, page0), 128u);
    EXPECT_EQ(lire(static_cast<char*>(db_corps(bd, page0)) + 4 + 127 * 4), 127u * 7) << "the first 128 moved into it";
    EXPECT_EQ(faute(v), "");

    db_vec_splice(bd, v, 128, 1, nullptr, 0);
    EXPECT_EQ(niveaux(v), 0u);
    EXPECT_EQ(db_brut<db_corps_pbvec>(bd, v)->flags, db_vec_entete(128, 3, 4)) << "the root holds the elements again";
    EXPECT_EQ(contenu<uint32_t>(bd, v), un);
    EXPECT_EQ(faute(v), "");
    EXPECT_FALSE(mo_est_vivant(bd->tas, page0));
    db_obj_release(bd, v);
    EXPECT_EQ(blocs(), avant) << "every page and node is given back";
}

TEST_F(Pagines, OneAtATimeAppendsKeepTheShapeAcrossPagesLevelsAndShrinks)
{
    /* Appends of one or a few elements, as collections grow, through page and
    ** level boundaries, and again after the end was cut (a page block left
    ** larger than its elements, or cut back to the exact size). */
    struct { uint32_t k, p, n; } cas[] = {{0, 0, 70}, {2, 3, 300}, {3, 1, 600}, {7, 3, 9000}};
    for (auto& c : cas) {
        db_objet v = pbvec(4, c.p, c.k);
        std::vector<uint32_t> attendu;
        // Values depend on the position, so a lost, doubled or shifted element shows up in the
        // final comparison. attendu grows only after the splice, which keeps the base the same for
        // the whole batch.
        auto ajouter = [&](uint32_t nb) {
            std::vector<uint32_t> e(nb);
            for (uint32_t& x : e) x = uint32_t(attendu.size() * 31 + 5 + (&x - e.data()));
            db_vec_splice(bd, v, DB_FIN, 0, e.data(), nb);
            attendu.insert(attendu.end(), e.begin(), e.end());
        };
        for (uint32_t i = 0; i < c.n; ++i) {
            // Five steps add seven elements, so some appends start in one page and end in the
            // next. The steps are enough to reach a second level in each row: k = 7 gets 12600
            // elements where one level holds 8192.
            ajouter(i % 5 == 4 ? 3 : 1);
            ASSERT_EQ(faute(v), "") << "k " << c.k << ", " << attendu.size() << " elements";
        }
        // Both lengths are computed once, from the size before the first cut. A round puts back
        // one zero and coupe + 7 elements, eight more than it removed, so the second cut still
        // fits and the regrowth passes the old end again.
        for (uint32_t coupe : {attendu.size() / 3, attendu.size() / 2 + 1}) {
            db_vec_splice(bd, v, uint32_t(attendu.size() - coupe), coupe, nullptr, 0);
            attendu.resize(attendu.size() - coupe);
            /* No source: zeros, not what the block held past the cut. */
            db_vec_splice(bd, v, DB_FIN, 0, nullptr, 1);
            attendu.push_back(0);
            for (uint32_t i = 0; i < coupe + 7; ++i) {
                ajouter(1);
                ASSERT_EQ(faute(v), "") << "k " << c.k << ", " << attendu.size() << " elements after a cut";
            }
        }
        EXPECT_EQ(contenu<uint32_t>(bd, v), attendu) << "k " << c.k;
        db_obj_release(bd, v);
    }
}

TEST_F(Pagines, ALogValueStreamOfOneKilobytePlusOne)
{
    db_objet v = pbvec(1, 511, 10);
    std::vector<uint8_t> octets(1025);
    for (size_t i = 0; i < octets.size(); ++i) octets[i] = uint8_t(i * 31);
    db_vec_splice(bd, v, DB_FIN, 0, octets.data(), 1025);
    EXPECT_EQ(niveaux(v), 1u);
    EXPECT_EQ(db_vec_nb_h(db_brut<db_corps_pbvec>(bd, v)->flags), 2u);
    // Byte 16 is the second handle of the root: entries start at 12 and take 4 bytes each in a
    // full tree.
    EXPECT_EQ(db_vec_get_nb(bd, lire(db_corps(bd, v), 16)), 1u) << "the second page holds one byte";
    EXPECT_EQ(faute(v), "");
    EXPECT_EQ(contenu<uint8_t>(bd, v), octets);
    uint8_t b = 0;
    // The answer is a number of bytes, here one element of one byte.
    EXPECT_EQ(db_vec_lire(bd, v, 1024, 1, &b), 1u);
    EXPECT_EQ(b, octets[1024]);
    EXPECT_EQ(db_vec_lire(bd, v, 0, 0, nullptr), 1u) << "reading nothing answers the element size";
    EXPECT_EQ(texte(v), "<PBVEC>(N=1025 W=1 P=511 L=1)");
    db_obj_release(bd, v);
}

TEST_F(Pagines, AMillionElementsSplicedAtTheStartAtPageBoundariesAndAtTheEnd)
{
    uint32_t avant = blocs();
    db_objet v = pbvec(4, 3, 8);
    std::vector<uint32_t> modele;
    // Single appends build the first 200000 elements and blocks of 8000 the rest, 100 of them,
    // ending at exactly 1000000. Throughout, element i holds the value i.
    for (uint32_t i = 0; i < 200000; ++i) {
        modele.push_back(i);
        db_vec_splice(bd, v, DB_FIN, 0, &i, 1);
    }
    std::vector<uint32_t> bloc(8000);
    while (modele.size() < 1000000) {
        for (uint32_t& x : bloc) x = uint32_t(modele.size() + (&x - bloc.data()));
        db_vec_splice(bd, v, DB_FIN, 0, bloc.data(), uint32_t(bloc.size()));
        modele.insert(modele.end(), bloc.begin(), bloc.end());
    }
    ASSERT_EQ(contenu<uint32_t>(bd, v), modele);
    EXPECT_EQ(niveaux(v), 2u);

    // Counted in elements: a page holds 256 and a lowest node 64 pages, so 16384. The rows depend
    // on one another, each starting from the tree the previous one left; two levels hold 1048576,
    // which the row adding 200000 at the end passes with 1130698.
    uint32_t page = 256, noeud = 256 * 64;
    struct { const char* cas; uint32_t debut, enlever, inserer, niveaux; } cas[] = {
        {"insert a run at the start", 0, 0, 1000, 2},
        {"remove it again", 0, 1000, 0, 2},
        {"insert at a page boundary", page, 0, 300, 2},
        {"remove across a node boundary", noeud - 10, 300, 0, 2},
        {"replace a run straddling pages", page - 5, 10, 10, 2},
        {"grow by more than removed", 3 * page + 1, 2, 700, 2},
        {"remove many pages from the middle", 1000, 70000, 0, 2},
        {"grow past a third level at the end", DB_FIN, 0, 200000, 3},
        {"shrink back below it", 900000, DB_FIN, 0, 2},
        {"cut to one page", 100, DB_FIN, 0, 0},
        {"insert a page's worth at the start", 0, 0, 300, 1},
        {"empty it", 0, DB_FIN, 0, 0},
    };
    uint32_t graine = 1;
    for (auto& c : cas) {
        // DB_FIN means the end as a start and everything up to the end as a length. The vector
        // gets the raw value, while the model needs the real numbers.
        uint32_t debut = c.debut == DB_FIN ? uint32_t(modele.size()) : c.debut;
        uint32_t enlever = c.enlever == DB_FIN ? uint32_t(modele.size()) - debut : c.enlever;
        std::vector<uint32_t> nouveaux(c.inserer);
        // The high bit sets new values apart from the original ones, which stay below 1000000, and
        // the running seed makes them differ from one another.
        for (uint32_t& x : nouveaux) x = 0x80000000u | graine++;
        db_vec_splice(bd, v, c.debut, c.enlever, nouveaux.data(), c.inserer);
        modele.erase(modele.begin() + debut, modele.begin() + debut + enlever);
        modele.insert(modele.begin() + debut, nouveaux.begin(), nouveaux.end());
        EXPECT_EQ(db_vec_get_nb(bd, v), modele.size()) << c.cas;
        EXPECT_TRUE(contenu<uint32_t>(bd, v) == modele) << c.cas;
        /* A counted tree may hold one level more than a full one. */
        if (compte(v)) EXPECT_TRUE(niveaux(v) == c.niveaux || niveaux(v) == c.niveaux + 1) << c.cas;
        else EXPECT_EQ(niveaux(v), c.niveaux) << c.cas;
        EXPECT_EQ(faute(v), "") << c.cas;
    }
    db_obj_release(bd, v);
    EXPECT_EQ(blocs(), avant);
}

/* Small pages make deep trees quickly: random splices of an odd element size
** against a byte model. */
TEST_F(Pagines, RandomSplicesKeepTheContentAndTheShape)
{
    uint32_t avant = blocs();
    const uint32_t w = 3;
    // Pages of 4 elements need a third level above 16384 elements. Three bytes per element make
    // offsets that are not multiples of four.
    db_objet v = pbvec(w, 1, 2);
    std::vector<uint8_t> modele;
    std::mt19937 alea(12345);
    uint32_t max_niveaux = 0;
    for (int tour = 0; tour < 2500; ++tour) {
        uint32_t nb = uint32_t(modele.size() / w);
        // The start may equal the count, which is an append. With the fixed seed the walk is the
        // same on each run, so a failing turn can be replayed by its number.
        uint32_t debut = alea() % (nb + 1);
        uint32_t enlever = nb - debut ? alea() % std::min<uint32_t>(nb - debut + 1, 400) : 0;
        // Below 20000 elements a turn inserts about 300 on average and removes at most 399, mostly
        // fewer, so the vector grows. Above that the inserts drop to about 100 and the size
        // settles instead of running away.
        uint32_t inserer = alea() % (nb < 20000 ? 600 : 200);
        // About one turn in eight passes no source, and the model then expects zero bytes.
        bool nul = alea() % 8 == 0;
        std::vector<uint8_t> nouveaux(size_t(inserer) * w);
        for (uint8_t& b : nouveaux) b = nul ? 0 : uint8_t(alea());
        db_vec_splice(bd, v, debut, enlever, nul ? nullptr : nouveaux.data(), inserer);
        modele.erase(modele.begin() + size_t(debut) * w, modele.begin() + size_t(debut + enlever) * w);
        modele.insert(modele.begin() + size_t(debut) * w, nouveaux.begin(), nouveaux.end());
        ASSERT_EQ(db_vec_get_nb(bd, v) * w, modele.size()) << "turn " << tour;
        std::vector<uint8_t> lu(modele.size());
        if (!lu.empty()) db_vec_lire(bd, v, 0, uint32_t(lu.size() / w), lu.data());
        ASSERT_TRUE(lu == modele) << "turn " << tour;
        ASSERT_EQ(faute(v), "") << "turn " << tour;
        max_niveaux = std::max(max_niveaux, niveaux(v));
    }
    EXPECT_GE(max_niveaux, 3u) << "the walk reached a deep tree";
    db_objet copie = db_obj_dupliquer(bd, v);
    // Emptying the original first makes the check on the copy tell: shared pages would be gone by
    // now.
    db_vec_splice(bd, v, 0, DB_FIN, nullptr, 0);
    EXPECT_EQ(db_vec_get_nb(bd, copie) * w, modele.size()) << "a copy owns its pages";
    EXPECT_EQ(faute(copie), "");
    db_obj_release(bd, copie);
    db_obj_release(bd, v);
    EXPECT_EQ(blocs(), avant);
}

/* A sorted collection taking its members at scattered places, as one keyed
** by time stamps does, beside a std::vector doing the same: single inserts
** anywhere, runs spliced at the front and the middle, removals of single
** elements and of runs; reads, walks, bisection and copies along the way. */
TEST_F(Pagines, ScatteredInsertsAndRemovalsMatchAPlainVector)
{
    uint32_t avant = blocs();
    db_objet v = pbvec(4, 3, 8, DBC_PBSVEC);
    std::vector<uint32_t> modele;
    std::mt19937 alea(2026);
    // An ASSERT inside a lambda leaves only the lambda, so after a failed check the test itself
    // goes on.
    auto verifier = [&](const char* quand) {
        ASSERT_EQ(db_vec_get_nb(bd, v), modele.size()) << quand;
        ASSERT_TRUE(contenu<uint32_t>(bd, v) == modele) << quand;
        ASSERT_EQ(faute(v), "") << quand;
    };
    for (uint32_t i = 0; i < 60000; ++i) {
        // The cleared top bit keeps these values below the 0x80000000 marks that the later splices
        // insert.
        uint32_t x = alea() & 0x7FFFFFFF;
        uint32_t pos = uint32_t(std::lower_bound(modele.begin(), modele.end(), x) - modele.begin());
        db_vec_splice(bd, v, pos, 0, &x, 1);
        modele.insert(modele.begin() + pos, x);
        if (i % 20000 == 19999) verifier("inserts");
    }
    EXPECT_TRUE(compte(v)) << "scattered inserts make a counted tree";
    // Bisection needs a sorted vector, so it is tested before the splices below put marked values
    // out of order. The four keys cover the low end, two values that are present and the high end.
    for (uint32_t x : {0u, modele[777], modele[40000], 0x7FFFFFFFu}) {
        uint32_t index = 0;
        bool trouve = db_vec_find(bd, v, &x, cmp_u32, nullptr, &index) != 0;
        auto it = std::lower_bound(modele.begin(), modele.end(), x);
        // The index must be the first place not below the key, found or not. On a miss it is where
        // the key would be inserted.
        EXPECT_EQ(index, uint32_t(it - modele.begin())) << x;
        EXPECT_EQ(trouve, it != modele.end() && *it == x) << x;
    }
    struct { const char* cas; uint32_t debut, enlever, inserer; } cas[] = {
        {"a run spliced at the front", 0, 0, 700},
        {"a run replaced in the middle", 30000, 500, 500},
        {"a run spliced in the middle", 31111, 3, 1000},
        {"a long run removed from the middle", 10000, 20000, 0},
        {"most removed from the front", 0, 40000, 5},
    };
    uint32_t graine = 1;
    for (auto& c : cas) {
        std::vector<uint32_t> nouveaux(c.inserer);
        for (uint32_t& x : nouveaux) x = 0x80000000u | graine++;
        db_vec_splice(bd, v, c.debut, c.enlever, nouveaux.data(), c.inserer);
        modele.erase(modele.begin() + c.debut, modele.begin() + c.debut + c.enlever);
        modele.insert(modele.begin() + c.debut, nouveaux.begin(), nouveaux.end());
        verifier(c.cas);
    }
    /* Single removals at random places, until it fits in one page again. */
    while (modele.size() > 200) {
        // The places are drawn from the whole vector, so pages all over the tree get thinner and
        // must be merged or dropped for the shape to hold.
        uint32_t pos = alea() % uint32_t(modele.size());
        db_vec_splice(bd, v, pos, 1, nullptr, 0);
        modele.erase(modele.begin() + pos);
        if (modele.size() % 2500 == 0) verifier("removals");
    }
    verifier("one page");
    // 200 elements fit in one page of 256, so the vector must hold them in its own body again and
    // lose the counted mark.
    EXPECT_EQ(niveaux(v), 0u);
    EXPECT_FALSE(compte(v));
    db_obj_release(bd, v);
    EXPECT_EQ(blocs(), avant) << "every page and node is given back";
}

/* Walks, sorts and copies read a counted tree page by page. */
TEST_F(Pagines, CountedTreesWalkSortAndCopy)
{
    db_objet v = pbvec(4, 3, 4);
    std::vector<uint32_t> modele;
    for (uint32_t i = 0; i < 3000; ++i) {
        // The multiplier is odd, so different i give different values modulo 2^32. The search
        // below relies on this: the value at 2500 occurs nowhere else.
        uint32_t x = i * 2654435761u;
        // The place ranges from 0 to the current count, the end included, and jumps about, which
        // leaves partly filled pages and so makes a counted tree.
        uint32_t pos = (i * 7919u) % (uint32_t(modele.size()) + 1);
        db_vec_splice(bd, v, pos, 0, &x, 1);
        modele.insert(modele.begin() + pos, x);
    }
    ASSERT_TRUE(compte(v));
    ASSERT_EQ(faute(v), "");
    std::vector<uint32_t> vu;
    uint32_t x = 0;
    // The walk writes each element into x as it advances, so x must outlive the walk.
    db_objet e = db_vec_enum_depuis(bd, v, &x, 100, 0);
    while (db_enum_suivant(bd, e)) vu.push_back(x);
    db_enum_fin(bd, e);
    EXPECT_TRUE(vu == std::vector<uint32_t>(modele.begin() + 100, modele.end())) << "walk from 100";
    uint32_t index = 0, cherche = modele[2500];
    EXPECT_NE(db_vec_find(bd, v, &cherche, cmp_u32, nullptr, &index), 0u);
    EXPECT_EQ(index, uint32_t(std::find(modele.begin(), modele.end(), cherche) - modele.begin())) << "linear find";

    /* The reachability scan reaches every page through the counted nodes. */
    std::vector<db_objet> sous;
    sous_blocs(v, 12, niveaux(v), &sous);
    // Marks are cleared first so that those found afterwards can come only from this scan, which
    // starts at v, and cleared again at the end so that none linger.
    mo_marques_effacer(bd->tas);
    db_marquer(bd, v, 1);
    uint32_t non_marques = 0;
    for (db_objet b : sous) non_marques += !(mo_entree(bd->tas, b)->taille & MO_MARQUE);
    // Guards against an empty list, which would make the next check pass without testing anything:
    // 3000 elements at 16 a page take at least 188 pages.
    EXPECT_GT(sous.size(), 100u);
    EXPECT_EQ(non_marques, 0u);
    mo_marques_effacer(bd->tas);

    // Copied before the sort, so the copy must still show the unsorted order afterwards.
    db_objet copie = db_obj_dupliquer(bd, v);
    db_vec_sort(bd, v, cmp_u32, nullptr);
    std::vector<uint32_t> trie = modele;
    std::sort(trie.begin(), trie.end());
    EXPECT_TRUE(contenu<uint32_t>(bd, v) == trie);
    EXPECT_TRUE(contenu<uint32_t>(bd, copie) == modele) << "the copy owns its pages";
    EXPECT_EQ(faute(copie), "");
    EXPECT_EQ(texte(copie), "<PBVEC>(N=3000 W=4 P=3 L=" + std::to_string(niveaux(copie)) + ")");
    db_obj_release(bd, copie);
    db_obj_release(bd, v);
}

TEST_F(Pagines, AMillionPairsSortStablyAndBisectAcrossPages)
{
    db_objet v = pbvec(8, 3, 7, DBC_PBSVEC);
    std::mt19937 alea(7);
    std::vector<paire> modele(1000000);
    // Keys are even, from 2 to 800000, so any odd key is known to be absent. A million draws from
    // 400000 keys must give duplicates, which the stability check needs.
    for (uint32_t i = 0; i < modele.size(); ++i) modele[i] = {uint32_t(alea() % 400000) * 2 + 2, i};
    db_vec_splice(bd, v, 0, 0, modele.data(), uint32_t(modele.size()));
    EXPECT_EQ(niveaux(v), 3u);
    db_vec_sort(bd, v, cmp_cle, nullptr);
    std::stable_sort(modele.begin(), modele.end(), [](const paire& a, const paire& b) { return a.cle < b.cle; });
    ASSERT_TRUE(contenu<paire>(bd, v) == modele) << "equal keys keep their order";

    auto premier = [&](uint32_t cle) {
        return uint32_t(std::lower_bound(modele.begin(), modele.end(), cle,
                                         [](const paire& p, uint32_t c) { return p.cle < c; }) -
                        modele.begin());
    };
    std::vector<uint32_t> cles = {0, 1, 2, modele.back().cle, modele.back().cle + 1, 0xFFFFFFFF};
    for (uint32_t i = 0; i < modele.size(); i += 997) cles.push_back(modele[i].cle);
    // Pages hold 128 elements, so p is the first place of a page and p - 1 the last of the one
    // before. Looking up the key at p, and the absent one just above p - 1, tests the descent at
    // page limits, where a run of equal keys may span two pages.
    for (uint32_t p = 128; p < modele.size(); p *= 2) {
        cles.push_back(modele[p].cle);
        cles.push_back(modele[p - 1].cle + 1);
    }
    for (uint32_t cle : cles) {
        paire k{cle, 0};
        uint32_t index = 0;
        uint16_t trouve = db_vec_find(bd, v, &k, cmp_cle, nullptr, &index);
        uint32_t attendu = premier(cle);
        EXPECT_EQ(index, attendu) << "key " << cle;
        EXPECT_EQ(trouve, attendu < modele.size() && modele[attendu].cle == cle) << "key " << cle;
    }
    /* The search starts where it is told. */
    paire k{modele[500000].cle, 0};
    // The index is both input and result: the search covers only places from 600000 on. The key
    // lies before them, so it is not found and the index stays at the start.
    uint32_t index = 600000;
    EXPECT_EQ(db_vec_find(bd, v, &k, cmp_cle, nullptr, &index), 0u);
    EXPECT_EQ(index, 600000u);

    /* Without a comparator the sorted twin searches byte for byte, linearly. */
    index = 0;
    // The whole pair is compared, rang included, and as rang is unique only one place can match.
    EXPECT_EQ(db_vec_find(bd, v, &modele[777777], nullptr, nullptr, &index), 1u);
    EXPECT_EQ(index, 777777u);
    db_obj_release(bd, v);
}

TEST_F(Pagines, SortingGivesTheSameOrderWithAndWithoutInnerLevels)
{
    std::mt19937 alea(3);
    std::vector<paire> valeurs(120);
    for (uint32_t i = 0; i < valeurs.size(); ++i) valeurs[i] = {uint32_t(alea() % 10), i};
    // The same 120 pairs fit in one page with k = 7 and take 30 pages under one node with k = 2.
    // With only ten keys many pairs tie, so equal results show that ties are kept in order across
    // pages too.
    db_objet plat = pbvec(8, 3, 7), profond = pbvec(8, 3, 2);
    for (db_objet v : {plat, profond}) {
        db_vec_splice(bd, v, 0, 0, valeurs.data(), uint32_t(valeurs.size()));
        db_vec_sort(bd, v, cmp_cle, nullptr);
    }
    EXPECT_EQ(niveaux(plat), 0u);
    EXPECT_EQ(niveaux(profond), 1u);
    EXPECT_TRUE(contenu<paire>(bd, plat) == contenu<paire>(bd, profond));
    db_obj_release(bd, plat);
    db_obj_release(bd, profond);
}

TEST_F(Pagines, LinearFindWalksThePagesFromTheStartIndex)
{
    db_objet v = pbvec(4, 3, 4);
    std::vector<uint32_t> valeurs(1000);
    for (uint32_t i = 0; i < valeurs.size(); ++i) valeurs[i] = i % 300;
    db_vec_splice(bd, v, 0, 0, valeurs.data(), 1000);
    // Value 5 sits at 5, 305, 605 and 905, so a search from 306 must answer 605. A miss gives
    // DB_FIN, also when the start is already the end, unlike bisection, which gives an insertion
    // place.
    struct { uint32_t cle, depuis; uint16_t trouve; uint32_t index; } cas[] = {
        {5, 0, 1, 5},       {299, 0, 1, 299},  {5, 6, 1, 305},     {5, 306, 1, 605},
        {20, 21, 1, 320},   {99, 900, 1, 999}, {99, 1000, 0, DB_FIN}, {300, 0, 0, DB_FIN},
    };
    for (auto& c : cas) {
        // The comparator and the plain byte comparison must agree, as equal 4-byte numbers are
        // also equal bytes.
        for (db_cmp_fn cmp : {cmp_u32, static_cast<db_cmp_fn>(nullptr)}) {
            uint32_t index = c.depuis;
            EXPECT_EQ(db_vec_find(bd, v, &c.cle, cmp, nullptr, &index), c.trouve) << c.cle << " from " << c.depuis;
            EXPECT_EQ(index, c.index) << c.cle << " from " << c.depuis;
        }
    }
    // The value is 100, which also occurs at 100 and 400; a single element must go.
    EXPECT_EQ(db_vec_find_remove(bd, v, &valeurs[700], cmp_u32, nullptr), 1u);
    EXPECT_EQ(db_vec_get_nb(bd, v), 999u);
    db_obj_release(bd, v);
}

TEST_F(Pagines, TheElementAccessorReachesEveryPage)
{
    db_objet v = pbvec(4, 3, 2);
    std::vector<uint32_t> valeurs(20000);
    for (uint32_t i = 0; i < valeurs.size(); ++i) valeurs[i] = i ^ 0x5A5A;
    db_vec_splice(bd, v, 0, 0, valeurs.data(), uint32_t(valeurs.size()));
    db_pbvec_desc d;
    db_pbvec_desc_lire(bd, v, &d);
    EXPECT_EQ(d.nb, 20000u);
    EXPECT_EQ(d.niveaux, 3u);
    uint32_t fautes = 0;
    // Differences are summed and checked once, which avoids an assertion for each of 20000
    // elements.
    for (uint32_t i = 0; i < d.nb; ++i) fautes += lire(db_pbvec_vsort_aux(i, &d)) != valeurs[i];
    EXPECT_EQ(fautes, 0u);
    /* The pages tile the vector: each element's page starts where the page
    ** before it ends and holds it, also once middle splices leave pages
    ** partly full. */
    auto pages_justes = [&] {
        // fin is where the next page must begin. With pages of 4, 3 and 4 elements the starts are
        // 0, 4 and 7; the elements in between must report the same page as the first one did.
        uint32_t f = 0, fin = 0;
        db_pbvec_page courante{};
        for (uint32_t i = 0; i < d.nb; ++i) {
            db_pbvec_page p;
            db_pbvec_page_de(i, &d, &p);
            if (i == fin) {
                // A page without elements is counted as a fault, since fin would not move past i.
                f += p.premier != i || !p.nb;
                fin = p.premier + p.nb;
                courante = p;
            }
            f += p.page != courante.page || p.premier != courante.premier || p.nb != courante.nb;
            // p.debut is the byte offset of the page's first element in its block, so the element
            // is reached by its place within the page, not within the vector.
            const char* debut = static_cast<const char*>(mo_data(d.tas, p.page)) + p.debut;
            f += lire(debut + size_t(i - p.premier) * d.w) != valeurs[i];
        }
        // The last page must end exactly at the count, which catches a page claiming more elements
        // than the vector has.
        return f + (fin != d.nb);
    };
    EXPECT_EQ(pages_justes(), 0u);
    for (uint32_t i = 0; i < 300; ++i) {
        uint32_t pos = (i * 7919u) % uint32_t(valeurs.size());
        db_vec_splice(bd, v, pos, 1, nullptr, 0);
        valeurs.erase(valeurs.begin() + pos);
    }
    // The splices don't receive d, so it has to be read again before the pages are looked up.
    db_pbvec_desc_lire(bd, v, &d);
    ASSERT_NE(d.compte, 0u) << "middle splices make a counted tree";
    EXPECT_EQ(pages_justes(), 0u);
    db_obj_release(bd, v);
}

TEST_F(Pagines, WalksGoPageByPageAndEndCleanlyWhenTheVectorChanges)
{
    db_objet v = pbvec(4, 3, 3);
    std::vector<uint32_t> valeurs(1000);
    for (uint32_t i = 0; i < valeurs.size(); ++i) valeurs[i] = i * 3;
    db_vec_splice(bd, v, 0, 0, valeurs.data(), 1000);

    auto parcourir = [&](uint32_t depuis, uint32_t flags) {
        uint32_t sortie = 0;
        std::vector<uint32_t> vus;
        db_objet e = db_vec_enum_depuis(bd, v, &sortie, depuis, flags);
        while (db_enum_suivant(bd, e)) {
            // The position is asked after each step and must name the element just delivered,
            // forward or backward.
            EXPECT_EQ(sortie, valeurs[db_enum_position(bd, e)]);
            vus.push_back(sortie);
        }
        EXPECT_EQ(db_enum_etat(bd, e) & DB_ENUM_ETAT, DB_ENUM_FINI);
        db_enum_fin(bd, e);
        return vus;
    };
    EXPECT_EQ(parcourir(250, 0), std::vector<uint32_t>(valeurs.begin() + 250, valeurs.end()));
    EXPECT_EQ(parcourir(0, DB_ENUM_ARRIERE), std::vector<uint32_t>(valeurs.rbegin(), valeurs.rend()));
    EXPECT_TRUE(parcourir(1000, 0).empty());

    /* Emptied, cut to one page, or released while a walk is open. */
    struct { const char* cas; int mode; } cas[] = {{"emptied", 0}, {"cut to one page", 1}, {"released", 2}};
    for (auto& c : cas) {
        db_objet w = pbvec(4, 3, 3);
        db_vec_splice(bd, w, 0, 0, valeurs.data(), 1000);
        uint32_t sortie = 0;
        db_objet e = db_vec_enum_depuis(bd, w, &sortie, 0, 0);
        // Twenty steps end on element 19, in the third page of 8. Each of the three changes then
        // removes what the walk stands on.
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(db_enum_suivant(bd, e));
        EXPECT_EQ(sortie, valeurs[19]);
        if (c.mode == 0) db_vec_splice(bd, w, 0, DB_FIN, nullptr, 0);
        if (c.mode == 1) db_vec_splice(bd, w, 5, DB_FIN, nullptr, 0);
        if (c.mode == 2) db_obj_release(bd, w);
        EXPECT_EQ(db_enum_suivant(bd, e), 0u) << c.cas;
        // Asked twice, since a finished walk must stay finished and not start again.
        EXPECT_EQ(db_enum_suivant(bd, e), 0u) << c.cas;
        EXPECT_EQ(db_enum_etat(bd, e) & DB_ENUM_ETAT, DB_ENUM_FINI) << c.cas;
        db_enum_fin(bd, e);
        // In the released case w is already gone and must not be released a second time; the walk
        // itself is still closed, after its vector.
        if (c.mode != 2) db_obj_release(bd, w);
    }
    db_obj_release(bd, v);
}

TEST_F(Pagines, LimitsRaiseInsteadOfWrapping)
{
    // Each row breaks one limit and keeps the other two arguments valid. A size of 1024 would not
    // fit in the ten bits flags2 has for it.
    struct { const char* cas; uint32_t w, p, k; } cas[] = {
        {"element of 1024 bytes", 1024, 3, 7}, {"growth mask of 512", 4, 512, 7}, {"pages of 8192", 4, 3, 13},
    };
    for (auto& c : cas)
        EXPECT_EQ(code_leve([&] { pbvec(c.w, c.p, c.k); }), 32768 + DB_ERR_VEC_PLEIN) << c.cas;

    db_objet v = pbvec(4, 3, 7);
    uint32_t e = 1;
    db_vec_splice(bd, v, 0, 0, &e, 1);
    std::string trace_err = trace([&] {
        // One element plus 0xFFFFFFFF would wrap to a count of 0 in 32 bits, so the splice must
        // raise before it touches the vector.
        EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, 0, 0, nullptr, 0xFFFFFFFFu); }), 32768 + DB_ERR_VEC_PLEIN);
    });
    EXPECT_NE(trace_err.find("Error 240"), std::string::npos);
    // With one element, place 1 would still be an append; 2 leaves a gap and is an index error.
    EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, 2, 0, &e, 1); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(code_leve([&] { db_vec_lire(bd, v, 0, 2, &e); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(contenu<uint32_t>(bd, v), std::vector<uint32_t>{1}) << "nothing changed";
    EXPECT_EQ(faute(v), "");

    /* A growth mask that is not 2^j - 1 is taken as the next one that is. */
    db_objet m = pbvec(4, 5, 7);
    EXPECT_EQ(db_vec_masque_h(db_brut<db_corps_pbvec>(bd, m)->flags), 7u);
    db_obj_release(bd, m);
    db_obj_release(bd, v);
}

TEST_F(Pagines, CopiesAreDeepAndTextsShowTheTree)
{
    db_objet v = pbvec(4, 3, 4);
    std::vector<uint32_t> valeurs(300);
    for (uint32_t i = 0; i < valeurs.size(); ++i) valeurs[i] = i;
    db_vec_splice(bd, v, 0, 0, valeurs.data(), 300);
    EXPECT_EQ(texte(v), "<PBVEC>(N=300 W=4 P=3 L=1)");
    EXPECT_EQ(db_vec_get_taille_elem(bd, v), 4u);

    db_objet c = db_obj_dupliquer(bd, v);
    EXPECT_EQ(db_obj_pfns(bd, c), db_obj_pfns(bd, v));
    uint32_t zero = 0;
    // Replaces one element in the middle of the copy, leaving the count as it was. If the copy
    // shared that page, the original would change too.
    db_vec_splice(bd, c, 150, 1, &zero, 1);
    EXPECT_EQ(contenu<uint32_t>(bd, v), valeurs) << "the original keeps its pages";
    valeurs[150] = 0;
    EXPECT_EQ(contenu<uint32_t>(bd, c), valeurs);
    db_obj_release(bd, c);

    db_objet s = pbvec(4, 3, 4, DBC_PBSVEC);
    EXPECT_EQ(texte(s), "<PBSVEC>(N=0 W=4 P=3 L=0)");
    db_obj_release(bd, s);
    db_obj_release(bd, v);
}

TEST_F(Pagines, LightKindsAreHeldByAVersionedObjectThatNamesTheirOwner)
{
    struct { uint16_t classe, vob; const char* nom; } cas[] = {
        {DBC_LBVEC, DBC_VVEC, "LBVEC"}, {DBC_LBSVEC, DBC_VSVEC, "LBSVEC"},
    };
    db_objet proprietaire = db_new(bd, classe(DBC_RLOCK));
    db_objet slot = bd->slots[0];
    for (auto& c : cas) {
        // The light class is asked for, but the handle returned is the versioned object around it,
        // made with the owner and slot passed last. The value itself is reached through
        // db_obj_record.
        db_objet v = db_new(bd, classe(c.classe), 4, 3, 8, proprietaire, slot);
        EXPECT_EQ(db_obj_pfns(bd, v)->classe, classe(c.vob)) << c.nom;
        auto* d = db_brut<db_corps_vvec>(bd, v);
        EXPECT_EQ(d->hparent, proprietaire);
        EXPECT_EQ(d->hslot, slot);
        EXPECT_EQ(d->hvob, v);
        db_objet valeur = db_obj_record(bd, v);
        ASSERT_NE(valeur, v);
        EXPECT_EQ(db_obj_pfns(bd, valeur)->classe, classe(c.classe));
        uint32_t e[300];
        for (uint32_t i = 0; i < 300; ++i) e[i] = i;
        db_vec_splice(bd, valeur, 0, 0, e, 300);
        EXPECT_EQ(db_vec_get_nb(bd, v), 300u) << "counted through the versioned object";
        /* Read by place through the versioned object: a window, nothing at
        ** the end (the value's element size), past the end an error. */
        uint32_t deux[2] = {};
        // Two elements of 4 bytes make 8. The empty read at the end below gives 4, the element
        // size, and so differs from a byte count of zero.
        EXPECT_EQ(db_vec_lire(bd, v, 298, 2, deux), 8u) << c.nom;
        EXPECT_EQ(deux[0] + deux[1], 298u + 299u) << c.nom;
        EXPECT_EQ(db_vec_lire(bd, v, 300, 0, nullptr), 4u) << c.nom;
        EXPECT_EQ(code_leve([&] { db_vec_lire(bd, v, 299, 2, deux); }), 32768 + DB_ERR_INDEX) << c.nom;
        EXPECT_EQ(texte(valeur), std::string("<") + c.nom + ">(N=300 W=4 P=3 L=1) (300)");
        EXPECT_EQ(db_vob_liberer_val(bd, v), valeur);
        db_obj_release(bd, valeur);
    }
    db_obj_free(bd, proprietaire, 0);
}

TEST_F(Pagines, ClassIdentifierTablesBeyondOnePage)
{
    db_objet m = classe(DBC_MAP_SLOT);
    db_classe_corps(bd, m)->hc_vob = classe(DBC_VOB);
    std::vector<db_objet> h(1000);
    // Identifiers are created from 2998 down to 1, so each new one belongs before those already in
    // the table.
    for (uint32_t i = 0; i < h.size(); ++i) h[i] = db_fid_trouver_ou_creer(bd, m, 3 * (999 - i) + 1, nullptr);
    db_objet table = db_classe_corps(bd, m)->hvec_fid;
    EXPECT_GT(niveaux(table), 0u);
    for (uint32_t i = 0; i < h.size(); ++i) EXPECT_EQ(db_fid_trouver(bd, m, 3 * (999 - i) + 1, nullptr), h[i]);
    uint32_t index = 0;
    EXPECT_EQ(db_fid_trouver(bd, m, 3 * 500 + 2, &index), 0u);
    // In order, the identifier at place j is 3 * j + 1. The absent 1502 falls just after 1501 at
    // place 500, so the answer is its insertion place, 501.
    EXPECT_EQ(index, 501u);

    /* An object dropped before it was loaded leaves the table. */
    db_pending_ajouter(bd, h[10]);
    db_zombies_liberer(bd);
    // h[10] was created with 3 * (999 - 10) + 1 = 2968, the identifier looked up here. The lookup
    // must fail and the table must have shrunk by one.
    EXPECT_EQ(db_fid_trouver(bd, m, 3 * 989 + 1, nullptr), 0u);
    EXPECT_EQ(db_vec_get_nb(bd, table), 999u);
}

} // namespace
