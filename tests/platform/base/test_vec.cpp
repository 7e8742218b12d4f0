/*
 * Exercises a vector of fixed-size rows kept in chunks and reached through a handle. Most tests
 * build a small vector, edit or search it, and compare its rows with an expected list; one replays
 * random edits on a plain array as well. Misuse is reported by exceptions, which a helper turns
 * into codes that can be compared. Open chunks and bars forbid moving rows until they are closed
 * or lifted, and enumerations must be ended by the caller even when their vector has been freed.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Runs the call and gives the code of the erreur_qor it throws, or 0 when it returns normally. An
// exception of another type passes through and fails the test.
int32_t code_de(auto&& f)
{
    try { f(); } catch (const erreur_qor& e) { return e.code; }
    return 0;
}

// Compares the first four bytes of two rows, so it also serves wider rows that begin with their
// key. Subtracting instead would wrap: 1 - 4294967295 gives 2 in unsigned arithmetic, which would
// order 1 after the largest value.
int cmp_u32(const void* a, const void* b)
{
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return (x > y) - (x < y);
}

// Copies the rows out one by one. It suits only vectors with 4-byte rows, since a wider row would
// be written past its element of r.
std::vector<uint32_t> contenu(hmem v)
{
    std::vector<uint32_t> r(vec_get_nb(ctx(), v));
    for (uint32_t i = 0; i < r.size(); ++i) vec_trf(ctx(), v, i, &r[i]);
    return r;
}

// Builds a vector of 4-byte rows by appending, position -1 meaning the end. The caller has to free
// it.
hmem vecteur_de(std::initializer_list<uint32_t> valeurs, uint32_t pas = 16)
{
    hmem v = vec_allouer(ctx(), nullptr, 0, 4, pas, 4);
    for (uint32_t x : valeurs) vec_inserer(ctx(), v, -1, &x);
    return v;
}

/* Rows of 32 bytes two to a chunk, so that every move crosses chunks. */
struct large {
    uint32_t v;
    char remplissage[28];
};

// The same random edits go to the vector and to modele, which serves as the reference at the end.
// The generator has a fixed seed, so a failure comes back at the same step.
TEST(Vectors, EditsAcrossChunksMatchAPlainArray)
{
    size_t avant = mm_nb_blocs();
    hmem v = 0;
    vec_allouer(ctx(), &v, 0, sizeof(large), 2, 1);
    std::vector<uint32_t> modele;
    std::mt19937 alea(12345);
    for (int pas = 0; pas < 3000; ++pas) {
        uint32_t n = uint32_t(modele.size());
        switch (alea() % 4) {
        case 0:
        case 1: { /* insert 1 to 5 rows anywhere, ends included */
            // The modulus is n + 1 because inserting at n, just after the last row, is allowed. It
            // also keeps the modulus above zero when the vector is empty.
            uint32_t pos = alea() % (n + 1), k = 1 + alea() % 5;
            std::vector<large> lignes(k);
            // The rows of one insertion get consecutive values, 370 to 374 at step 37, so rows
            // stored in the wrong order would show.
            for (uint32_t i = 0; i < k; ++i) lignes[i].v = uint32_t(pas * 10 + i);
            EXPECT_EQ(vec_inserer(ctx(), v, int32_t(pos), lignes.data(), k), pos);
            for (uint32_t i = 0; i < k; ++i) modele.insert(modele.begin() + pos + i, lignes[i].v);
            break;
        }
        case 2:
            if (n) {
                // The count is bounded by the rows left after pos, as a range running past the end
                // is an error. With 10 rows and pos 8, k is 1 or 2.
                uint32_t pos = alea() % n, k = 1 + alea() % std::min(n - pos, 4u);
                vec_enlever(ctx(), v, pos, k);
                modele.erase(modele.begin() + pos, modele.begin() + pos + k);
            }
            break;
        case 3:
            if (n) {
                large l{};
                l.v = 7 + uint32_t(pas);
                uint32_t i = alea() % n;
                // VEC_ECRIRE turns the transfer round, from l into the row; without it the row is
                // copied out.
                vec_trf(ctx(), v, i, &l, VEC_ECRIRE);
                modele[i] = l.v;
            }
            break;
        }
    }
    ASSERT_EQ(vec_get_nb(ctx(), v), modele.size());
    for (uint32_t i = 0; i < modele.size(); ++i) {
        large l;
        vec_trf(ctx(), v, i, &l);
        ASSERT_EQ(l.v, modele[i]) << "row " << i;
        EXPECT_EQ(static_cast<large*>(vec_get_ptr(ctx(), v, i))->v, modele[i]);
    }
    hmem c = vec_copier(ctx(), v);
    EXPECT_EQ(vec_get_nb(ctx(), c), modele.size());
    // Emptying the original before reading the copy shows that they share no rows.
    vec_enlever(ctx(), v, 0, vec_get_nb(ctx(), v));
    EXPECT_EQ(static_cast<large*>(vec_get_ptr(ctx(), c, uint32_t(modele.size() - 1)))->v, modele.back())
        << "a copy owns its rows";
    vec_liberer(ctx(), c);
    vec_liberer(ctx(), v);
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(Vectors, EdgesAndErrors)
{
    // An empty vector has no row 0 to read or remove, and 0 is its only insertion index besides
    // -1.
    hmem v = vecteur_de({});
    EXPECT_EQ(vec_get_nb(ctx(), v), 0u);
    uint32_t x = 0;
    EXPECT_EQ(code_de([&] { vec_trf(ctx(), v, 0, &x); }), ERR_PRECONDITION);
    EXPECT_EQ(code_de([&] { vec_enlever(ctx(), v, 0, 1); }), ERR_PRECONDITION);
    EXPECT_EQ(code_de([&] { vec_inserer(ctx(), v, 1, &x); }), ERR_PRECONDITION) << "a gap is not a place";
    EXPECT_EQ(code_de([&] { vec_inserer(ctx(), v, -2, &x); }), ERR_PRECONDITION);
    EXPECT_EQ(vec_trouver(ctx(), v, &x), -1);
    uint32_t ou = 99;
    // A miss still stores the place where the key belongs, here 0.
    EXPECT_EQ(vec_trouver_dicho(ctx(), v, &x, cmp_u32, &ou), 0);
    EXPECT_EQ(ou, 0u);

    x = 5;
    EXPECT_EQ(vec_inserer(ctx(), v, 0, &x), 0u);  /* first place of an empty vector */
    x = 9;
    EXPECT_EQ(vec_inserer(ctx(), v, -1, &x), 1u); /* last */
    x = 1;
    EXPECT_EQ(vec_inserer(ctx(), v, 0, &x), 0u);  /* before the first */
    x = 7;
    // Inserting at 2 in 1, 5, 9 puts 7 before the 9.
    EXPECT_EQ(vec_inserer(ctx(), v, 2, &x), 2u);
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{1, 5, 7, 9}));
    vec_enlever(ctx(), v, 3);  /* the last */
    vec_enlever(ctx(), v, 0);  /* the first */
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{5, 7}));
    vec_inserer(ctx(), v, 1, nullptr, 2);
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{5, 0, 0, 7})) << "no rows given: zeroed rows";
    vec_liberer(ctx(), v);
    EXPECT_EQ(code_de([&] { vec_get_nb(ctx(), v); }), ERR_HANDLE) << "a freed vector is caught";

    /* The null vector reads as empty. */
    EXPECT_EQ(vec_get_nb(ctx(), 0), 0u);
    EXPECT_EQ(vec_trouver_dicho(ctx(), 0, &x, cmp_u32, &ou), 0);
    // An enumeration of the null vector is still opened and ended like any other.
    vec_enum e = vec_enum_debut(ctx(), 0);
    EXPECT_EQ(vec_enum_suivant(ctx(), e, &x), 0);
    vec_enum_fin(ctx(), e);
    vec_liberer(ctx(), 0);
    EXPECT_EQ(vec_copier(ctx(), 0), 0u);

    /* A handle that is not a vector. */
    hmem texte = 0;
    // A live handle to another kind of block is refused with the same code as a freed one.
    str_to_chaine(ctx(), &texte, "not a vector");
    EXPECT_EQ(code_de([&] { vec_get_nb(ctx(), texte); }), ERR_HANDLE);
    mm_decr_refc(ctx(), texte);
    // Rows of zero bytes are refused at creation.
    EXPECT_EQ(code_de([&] { vec_allouer(ctx(), nullptr, 0, 0, 16, 4); }), ERR_PRECONDITION);

    /* Rows present from the start are zero and can be stored by index. */
    hmem n = vec_allouer(ctx(), nullptr, 3, 4, 0, 0);
    x = 4;
    vec_trf(ctx(), n, 2, &x, VEC_ECRIRE);
    EXPECT_EQ(contenu(n), (std::vector<uint32_t>{0, 0, 4}));
    vec_liberer(ctx(), n);
}

TEST(Vectors, BinarySearchGivesTheFirstMatchOrTheInsertionPlace)
{
    hmem v = vecteur_de({10, 20, 20, 20, 30});
    struct cas {
        uint32_t cle;
        int trouve;
        uint32_t indice;
    };
    // Key 20 occupies indexes 1 to 3 and the search must give 1. Key 25 is absent and belongs at
    // 4, before the 30; key 35 belongs at 5, the number of rows, which is a valid insertion
    // position.
    const cas table[] = {{5, 0, 0}, {10, 1, 0}, {15, 0, 1}, {20, 1, 1}, {25, 0, 4}, {30, 1, 4}, {35, 0, 5}};
    for (const cas& c : table) {
        // Starting from 99 shows that the index is written on a miss as well as on a match.
        uint32_t i = 99;
        EXPECT_EQ(vec_trouver_dicho(ctx(), v, &c.cle, cmp_u32, &i), c.trouve) << c.cle;
        EXPECT_EQ(i, c.indice) << c.cle;
    }
    /* A set kept sorted by inserting at the place the search gives. */
    hmem s = vecteur_de({});
    for (uint32_t x : {42u, 7u, 99u, 7u, 1u, 42u}) {
        uint32_t i;
        // Inserting only on a miss drops the second 7 and the second 42. The order holds because
        // each new key goes where the search places it, as with 1, which lands at index 0.
        if (!vec_trouver_dicho(ctx(), s, &x, cmp_u32, &i)) vec_inserer(ctx(), s, int32_t(i), &x);
    }
    EXPECT_EQ(contenu(s), (std::vector<uint32_t>{1, 7, 42, 99}));
    vec_liberer(ctx(), s);
    vec_liberer(ctx(), v);
}

TEST(Vectors, SortIsStableAndFindersLookAtTheRightBytes)
{
    struct ligne {
        uint32_t cle, ordre, valeur;
    };
    // Three rows a chunk for seven rows make the sort work across chunks.
    hmem v = vec_allouer(ctx(), nullptr, 0, sizeof(ligne), 3, 4);
    const ligne lignes[] = {{3, 0, 30}, {1, 1, 10}, {3, 2, 31}, {2, 3, 20}, {1, 4, 11}, {3, 5, 32}, {0, 6, 0}};
    for (const ligne& l : lignes) vec_inserer(ctx(), v, -1, &l);
    vec_trier(ctx(), v, cmp_u32); /* compares the key, the row's first word */
    std::vector<uint32_t> ordres;
    for (uint32_t i = 0; i < vec_get_nb(ctx(), v); ++i) ordres.push_back(static_cast<ligne*>(vec_get_ptr(ctx(), v, i))->ordre);
    EXPECT_EQ(ordres, (std::vector<uint32_t>{6, 1, 4, 3, 0, 2, 5})) << "equal keys keep their order";

    uint32_t valeur = 31;
    // Looks at the 4 bytes at offset 8, the field valeur. After the sort, 31 is in the second row
    // with key 3, at index 5.
    EXPECT_EQ(vec_trouver_sub(ctx(), v, &valeur, 8, 4), 5);
    valeur = 33;
    EXPECT_EQ(vec_trouver_sub(ctx(), v, &valeur, 8, 4), -1);
    // Four bytes from offset 10 would end at 14, beyond the 12-byte row.
    EXPECT_EQ(code_de([&] { vec_trouver_sub(ctx(), v, &valeur, 10, 4); }), ERR_PRECONDITION);
    ligne l{2, 3, 20};
    EXPECT_EQ(vec_trouver(ctx(), v, &l), 3);
    EXPECT_EQ(vec_trouver_et_enlever(ctx(), v, &l), 1);
    // The first call removed the only such row, so the second finds nothing and changes nothing.
    EXPECT_EQ(vec_trouver_et_enlever(ctx(), v, &l), 0);
    EXPECT_EQ(vec_get_nb(ctx(), v), 6u);
    vec_liberer(ctx(), v);

    hmem h = vecteur_de({4, 8});
    EXPECT_EQ(vec_contient(ctx(), h, 8), 1);
    EXPECT_EQ(vec_contient(ctx(), h, 5), 0);
    vec_liberer(ctx(), h);
}

TEST(Vectors, EnumerationSeesAppendsAndFollowsRemovals)
{
    hmem v = vecteur_de({1, 2, 3});
    vec_enum e = vec_enum_debut(ctx(), v);
    std::vector<uint32_t> vus;
    uint32_t x;
    // The walk gives 1 and appends 11, then gives 2, appends 12 and removes the 2. It goes on with
    // 3 and 11, removes row 0, and ends with 12. Each removal at or before the place reached must
    // pull the cursor back by one, or the next row would be skipped.
    while (vec_enum_suivant(ctx(), e, &x)) {
        vus.push_back(x);
        if (x < 3) { /* each early row asks for one more at the end */
            uint32_t nouveau = x + 10;
            vec_inserer(ctx(), v, -1, &nouveau);
        }
        if (x == 2) vec_enlever(ctx(), v, 1);  /* remove the row just given */
        if (x == 11) vec_enlever(ctx(), v, 0); /* and one far behind */
    }
    EXPECT_EQ(vus, (std::vector<uint32_t>{1, 2, 3, 11, 12})) << "nothing skipped, nothing repeated";
    x = 50;
    vec_inserer(ctx(), v, -1, &x);
    // Reaching the end does not close the enumeration; only vec_enum_fin does, after which the
    // handle is refused.
    EXPECT_EQ(vec_enum_suivant(ctx(), e, &x), 1) << "an ended walk still sees a later append";
    EXPECT_EQ(x, 50u);
    vec_enum_fin(ctx(), e);
    EXPECT_EQ(code_de([&] { vec_enum_suivant(ctx(), e, &x); }), ERR_HANDLE) << "an ended enumeration is caught";

    /* A row inserted before the cursor is not given again. */
    e = vec_enum_debut(ctx(), v);
    // The vector now holds 3, 11, 12, 50. After the 3 is given, inserting 77 in front must push
    // the cursor on, so that 11 comes next.
    vec_enum_suivant(ctx(), e, &x);
    uint32_t avant = 77;
    vec_inserer(ctx(), v, 0, &avant);
    vec_enum_suivant(ctx(), e, &x);
    EXPECT_NE(x, 77u);
    vec_enum_fin(ctx(), e);
    vec_liberer(ctx(), v);
}

TEST(Vectors, EnumerationOverAnEmptiedOrFreedVectorEndsCleanly)
{
    hmem v = vecteur_de({1, 2, 3, 4});
    vec_enum e = vec_enum_debut(ctx(), v);
    uint32_t x;
    ASSERT_EQ(vec_enum_suivant(ctx(), e, &x), 1);
    vec_enlever(ctx(), v, 0, vec_get_nb(ctx(), v));
    EXPECT_EQ(vec_enum_suivant(ctx(), e, &x), 0);
    // Asking again after the end stays harmless and gives 0 once more.
    EXPECT_EQ(vec_enum_suivant(ctx(), e, &x), 0);
    vec_enum_fin(ctx(), e);

    vec_inserer(ctx(), v, -1, &x);
    vec_enum f = vec_enum_debut(ctx(), v);
    vec_enum g = vec_enum_debut(ctx(), v);  /* two walks over one vector */
    // Open enumerations do not prevent freeing. They then report the end, whether rows are asked
    // for by copy or by address, and both still have to be ended.
    vec_liberer(ctx(), v);
    EXPECT_EQ(vec_enum_suivant(ctx(), f, &x), 0);
    EXPECT_EQ(vec_get_ptr_suivant(ctx(), g), nullptr);
    vec_enum_fin(ctx(), f);
    vec_get_ptr_fin(ctx(), g);
}

TEST(Vectors, AddressesSurviveAppendsAndBarsKeepRowsInPlace)
{
    hmem v = vec_allouer(ctx(), nullptr, 0, 4, 4, 1);  /* 16 rows a chunk */
    for (uint32_t i = 0; i < 40; ++i) vec_inserer(ctx(), v, -1, &i);
    // Taken while the vector has 40 rows; the 960 appends that follow must leave this address
    // valid.
    uint32_t* p5 = static_cast<uint32_t*>(vec_get_ptr(ctx(), v, 5));
    for (uint32_t i = 40; i < 1000; ++i) vec_inserer(ctx(), v, -1, &i);
    EXPECT_EQ(p5, vec_get_ptr(ctx(), v, 5)) << "appends never move a row";
    EXPECT_EQ(*p5, 5u);

    /* Walking the chunks sees every row once, in order. */
    uint32_t attendu = 0, nb_blocs = 0, n;
    // vec_ouvrir gives the chunk's first row and its row count in n, and null once b is past the
    // last chunk, which ends the loop. Each chunk opened is closed before the next one.
    for (uint32_t b = 0; uint32_t* p = static_cast<uint32_t*>(vec_ouvrir(ctx(), v, b, &n)); ++b) {
        for (uint32_t j = 0; j < n; ++j) EXPECT_EQ(p[j], attendu++);
        uint32_t bloc, place;
        // The inner loop has already moved attendu past this chunk, so attendu - 1 is its last
        // row. After the first chunk that is row 15, found at chunk 0, place 15.
        vec_get_i_j(ctx(), v, attendu - 1, &bloc, &place);
        EXPECT_EQ(bloc, b);
        EXPECT_EQ(place, n - 1);
        EXPECT_EQ(code_de([&] { vec_enlever(ctx(), v, 0); }), ERR_PRECONDITION) << "an open chunk bars moves";
        // Appending is accepted while a chunk is open, even with no rows to add.
        vec_inserer(ctx(), v, -1, nullptr, 0);
        vec_fermer(ctx(), v);
        ++nb_blocs;
    }
    EXPECT_EQ(attendu, 1000u);
    // 1000 rows at 16 a chunk fill 62 chunks and leave 8 rows in the last.
    EXPECT_EQ(nb_blocs, 63u);

    // While barred, the vector refuses what would move or free its rows, such as inserting at the
    // front or sorting, but accepts an append.
    vec_barrer(ctx(), v);
    uint32_t x = 1;
    EXPECT_EQ(code_de([&] { vec_inserer(ctx(), v, 0, &x); }), ERR_PRECONDITION);
    EXPECT_EQ(code_de([&] { vec_trier(ctx(), v, cmp_u32); }), ERR_PRECONDITION);
    EXPECT_EQ(code_de([&] { vec_liberer(ctx(), v); }), ERR_PRECONDITION);
    vec_inserer(ctx(), v, -1, &x);  /* appending is fine */
    vec_debarrer(ctx(), v);
    // Lifting a bar that is not there is an error, so each vec_barrer needs exactly one
    // vec_debarrer.
    EXPECT_EQ(code_de([&] { vec_debarrer(ctx(), v); }), ERR_PRECONDITION);
    // Succeeds now that the bar is lifted, and takes away the row holding 0.
    vec_enlever(ctx(), v, 0);

    /* The pointer walk gives the rows' addresses. */
    vec_enum e;
    uint32_t somme = 0, nb = 0;
    for (uint32_t* p = static_cast<uint32_t*>(vec_get_ptr_debut(ctx(), v, &e)); p;
         p = static_cast<uint32_t*>(vec_get_ptr_suivant(ctx(), e))) {
        somme += *p;
        ++nb;
    }
    vec_get_ptr_fin(ctx(), e);
    EXPECT_EQ(nb, 1000u);
    // The rows left are 1 to 999, adding up to 499500, and the 1 appended under the bar.
    EXPECT_EQ(somme, 999u * 1000u / 2 - 0 + 1);
    vec_liberer(ctx(), v);
}

TEST(Vectors, FillAndTextRows)
{
    hmem v = vecteur_de({1, 2});
    uint32_t sept = 7;
    // Filling can lengthen the vector: from row 1, three rows overwrite the 2 and add two more.
    vec_fill(ctx(), v, 1, 3, &sept);
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{1, 7, 7, 7}));
    vec_fill(ctx(), v, 6, 1, &sept);
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{1, 7, 7, 7, 0, 0, 7})) << "rows up to the filled ones are zero";
    // A null source fills with zeros.
    vec_fill(ctx(), v, 0, 2, nullptr);
    EXPECT_EQ(contenu(v), (std::vector<uint32_t>{0, 0, 7, 7, 0, 0, 7}));
    vec_liberer(ctx(), v);

    size_t avant = mm_nb_blocs();
    hmem textes = vecteur_de({});
    for (const char* t : {"<Date>", "<Time>", "<Page Number>"}) {
        hmem h;
        str_to_chaine(ctx(), &h, t);
        // The rows hold the text handles themselves, so freeing the vector alone would leave the
        // texts allocated.
        vec_inserer(ctx(), textes, -1, &h);
    }
    uint32_t zero = 0;
    vec_inserer(ctx(), textes, -1, &zero);  /* a row without a text */
    // Releases the texts and then the vector in one call, passing over the row whose handle is
    // zero.
    vec_chaines_liberer(ctx(), textes);
    EXPECT_EQ(mm_nb_blocs(), avant) << "every text and the vector are released";
}

TEST(VectorEnumerations, AnEndedEnumerationStaysEndedWhileItsSlotIsReusedAHundredThousandTimes)
{
    hmem v = 0;
    vec_allouer(ctx(), &v, 0, 4, 4, 4);
    uint32_t x = 7;
    vec_inserer(ctx(), v, -1, &x, 1);
    vec_enum premiere = vec_enum_debut(ctx(), v);
    vec_enum_fin(ctx(), premiere);
    for (int i = 0; i < 100000; ++i) {
        vec_enum e = vec_enum_debut(ctx(), v);
        // Checked while another enumeration is open, so the old handle must not be mistaken for
        // the new one, however many have come and gone.
        ASSERT_EQ(code_de([&] { vec_enum_suivant(ctx(), premiere, &x); }), ERR_HANDLE) << "after " << i << " reuses";
        vec_enum_fin(ctx(), e);
    }
    /* Cursors of a live walk still follow inserts once the table has grown. */
    vec_enum e = vec_enum_debut(ctx(), v);
    ASSERT_EQ(vec_enum_suivant(ctx(), e, &x), 1);
    uint32_t y = 1;
    vec_inserer(ctx(), v, 0, &y, 1);
    // The 7 already given moves from index 0 to 1. Unless the cursor moves with it, from 1 to 2,
    // the walk would give the 7 a second time.
    EXPECT_EQ(vec_enum_suivant(ctx(), e, &x), 0) << "the row inserted before the cursor moves it on";
    vec_enum_fin(ctx(), e);
    vec_liberer(ctx(), v);
}

} // namespace
