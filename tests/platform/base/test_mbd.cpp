/*
** The keyed record store: records by name, children by key in connection
** order, variable fields as owned handles, enumerations.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mbd.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* A parent keyed by name with one variable field; children keyed by number
** or by text under it. */
struct parent {
    hmem texte;
    int32_t compte;
};
// Both child types share this layout. The store writes the parent word when it connects the
// record, and the word is 0 while the record has no parent.
struct enfant {
    mbd_rec parent;
    hmem texte;
};
// These values are indexes into TYPES, so the two orders must be changed together.
enum { T_PARENT, T_ENFANT_N, T_ENFANT_T };

const uint32_t VARS_PARENT[] = {offsetof(parent, texte)};
const uint32_t VARS_ENFANT[] = {offsetof(enfant, texte)};
const mbd_lien_def LIEN_N[] = {{offsetof(enfant, parent), MBD_CLE_ENTIER}};
const mbd_lien_def LIEN_T[] = {{offsetof(enfant, parent), MBD_CLE_TEXTE}};
// A row gives the size of the fixed part, a flag set for the type whose records are added by name,
// then the variable fields and the links, each as a table and its count.
const mbd_type_def TYPES[] = {
    {sizeof(parent), 1, VARS_PARENT, 1, nullptr, 0},
    {sizeof(enfant), 0, VARS_ENFANT, 1, LIEN_N, 1},
    {sizeof(enfant), 0, VARS_ENFANT, 1, LIEN_T, 1},
};

// Ties the store to a scope, so it is freed even when an ASSERT leaves the test early.
struct magasin {
    mbd* s = mbd_alloc(ctx(), TYPES, 3);
    ~magasin() { mbd_free(ctx(), s); }
};

// The length leaves out the terminating zero. strlen stops at the first zero byte, so a key
// containing one has to be built by hand, as a0 is below.
mbd_cle cle_texte(const char* t)
{
    return mbd_cle{0, t, std::strlen(t)};
}

// Collects the children in the order the enumerator delivers them; record 0 marks the end and
// stops the loop.
std::vector<mbd_rec> enfants_de(mbd* s, mbd_rec p, int32_t type)
{
    std::vector<mbd_rec> v;
    mbd_enum e;
    mbd_enum_child_init(&e, s, p, type, 0);
    while (mbd_rec r = mbd_enum_next(ctx(), &e))
        v.push_back(r);
    return v;
}

TEST(MagasinCle, RecordsByNameInTheirOwnTypes)
{
    magasin m;
    mbd_rec a = mbd_add(ctx(), m.s, T_PARENT, "alpha");
    mbd_rec b = mbd_add(ctx(), m.s, T_PARENT, "Alpha");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b) << "names are compared exactly";
    EXPECT_EQ(mbd_find(ctx(), m.s, T_PARENT, "alpha"), a);
    EXPECT_EQ(mbd_find(ctx(), m.s, T_PARENT, "ALPHA"), 0u);
    EXPECT_STREQ(static_cast<const char*>(mbd_get_ptr2(ctx(), m.s, b, MBD_NOM)), "Alpha");
    EXPECT_EQ(mbd_get_type(ctx(), m.s, b), T_PARENT);
    auto p = static_cast<parent*>(mbd_get_ptr2(ctx(), m.s, a, MBD_FIXE));
    EXPECT_EQ(p->compte, 0) << "the fixed part starts cleared";
    EXPECT_THROW(mbd_add(ctx(), m.s, T_PARENT, "alpha"), erreur_qor) << "a name is taken once";
    // Type 7 is not among the three described and record 99 was never created: both raise, whereas
    // a name that is merely absent gives 0.
    EXPECT_THROW(mbd_find(ctx(), m.s, 7, "alpha"), erreur_qor);
    EXPECT_THROW(mbd_get_ptr2(ctx(), m.s, 99, MBD_FIXE), erreur_qor);

    mbd_enum e;
    mbd_enum_init(&e, m.s, T_PARENT);
    EXPECT_EQ(mbd_enum_next(ctx(), &e), a);
    // Added between two steps of the walk, to show that the enumerator follows the store as it
    // grows and does not work from a list fixed at its start.
    mbd_rec c = mbd_add(ctx(), m.s, T_PARENT, "gamma");
    EXPECT_EQ(mbd_enum_next(ctx(), &e), b);
    EXPECT_EQ(mbd_enum_next(ctx(), &e), c) << "a record added meanwhile comes in creation order";
    EXPECT_EQ(mbd_enum_next(ctx(), &e), 0u);
}

TEST(MagasinCle, ChildrenByKeyInConnectionOrder)
{
    magasin m;
    mbd_rec p = mbd_add(ctx(), m.s, T_PARENT, "d");
    mbd_rec q = mbd_add(ctx(), m.s, T_PARENT, "e");
    std::vector<mbd_rec> v;
    // The keys are deliberately out of order: children sorted by key would come back as 10, 20,
    // 30, not in connection order.
    for (int32_t k : {30, 10, 20}) {
        mbd_rec r = mbd_add(ctx(), m.s, T_ENFANT_N, nullptr);
        mbd_cle cle{k};
        EXPECT_EQ(mbd_conn2(ctx(), m.s, r, 0, p, &cle), 1);
        v.push_back(r);
    }
    EXPECT_EQ(enfants_de(m.s, p, T_ENFANT_N), v);
    mbd_cle dix{10};
    EXPECT_EQ(mbd_find_child(ctx(), m.s, p, T_ENFANT_N, 0, &dix), v[1]);
    EXPECT_EQ(mbd_find_child(ctx(), m.s, q, T_ENFANT_N, 0, &dix), 0u) << "keys are per parent";
    EXPECT_EQ(static_cast<enfant*>(mbd_get_ptr2(ctx(), m.s, v[1], MBD_FIXE))->parent, p) << "the link word";
    EXPECT_EQ(*static_cast<int32_t*>(mbd_get_ptr2(ctx(), m.s, v[1], MBD_CLE)), 10);

    /* A key taken under the parent is refused and nothing moves. */
    mbd_rec x = mbd_add(ctx(), m.s, T_ENFANT_N, nullptr);
    EXPECT_EQ(mbd_conn2(ctx(), m.s, x, 0, p, &dix), 0);
    EXPECT_EQ(static_cast<enfant*>(mbd_get_ptr2(ctx(), m.s, x, MBD_FIXE))->parent, 0u);
    EXPECT_EQ(mbd_conn2(ctx(), m.s, v[1], 0, p, &dix), 1) << "its own key again is no conflict";

    /* Moving a child: disconnected from the old parent, its key freed there. */
    EXPECT_EQ(mbd_conn2(ctx(), m.s, v[1], 0, q, &dix), 1);
    EXPECT_EQ(enfants_de(m.s, p, T_ENFANT_N), (std::vector<mbd_rec>{v[0], v[2]}));
    EXPECT_EQ(mbd_find_child(ctx(), m.s, p, T_ENFANT_N, 0, &dix), 0u);
    // The same connection was refused above; it succeeds now because v[1] took key 10 away with it
    // to q.
    EXPECT_EQ(mbd_conn2(ctx(), m.s, x, 0, p, &dix), 1);
    mbd_disconn(ctx(), m.s, x, 0);
    // Disconnecting a record that has no parent is accepted and changes nothing.
    mbd_disconn(ctx(), m.s, x, 0);
    EXPECT_EQ(enfants_de(m.s, p, T_ENFANT_N), (std::vector<mbd_rec>{v[0], v[2]}));

    /* Text keys compare every byte, a zero included. */
    mbd_rec t1 = mbd_add(ctx(), m.s, T_ENFANT_T, nullptr);
    mbd_rec t2 = mbd_add(ctx(), m.s, T_ENFANT_T, nullptr);
    // a0 is three bytes: a, zero, b. Compared as C strings the two keys would be equal and the
    // second connection would be refused.
    mbd_cle a = cle_texte("a"), a0{0, "a\0b", 3};
    EXPECT_EQ(mbd_conn2(ctx(), m.s, t1, 0, p, &a), 1);
    EXPECT_EQ(mbd_conn2(ctx(), m.s, t2, 0, p, &a0), 1);
    EXPECT_EQ(mbd_find_child(ctx(), m.s, p, T_ENFANT_T, 0, &a0), t2);
    size_t n = 0;
    mbd_get_ptr2(ctx(), m.s, t2, MBD_CLE, &n);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(enfants_de(m.s, p, T_ENFANT_N).size(), 2u) << "children lists are per type";
}

TEST(MagasinCle, VariableFieldsAreHandlesTheStoreOwns)
{
    // Counted before the store exists; the inner scope then destroys the store before the count is
    // compared.
    size_t avant = mm_nb_blocs();
    {
        magasin m;
        mbd_rec p = mbd_add(ctx(), m.s, T_PARENT, "p");
        mbd_set_var(ctx(), m.s, p, 0, "abc", 3);
        auto fixe = static_cast<parent*>(mbd_get_ptr2(ctx(), m.s, p, MBD_FIXE));
        // Kept aside because the next mbd_set_var puts another handle in fixe->texte. The pointer
        // fixe itself is read again after each set, so setting a field must not move the fixed
        // part.
        hmem h = fixe->texte;
        ASSERT_NE(h, 0u);
        size_t n = 0;
        auto octets = static_cast<const char*>(mbd_get_ptr2(ctx(), m.s, p, 0, &n));
        EXPECT_EQ(std::string(octets, n), "abc");
        mbd_set_var(ctx(), m.s, p, 0, "defgh", 5);
        EXPECT_FALSE(mm_est_valide(h)) << "the old block is released";
        EXPECT_EQ(mm_get_size(ctx(), fixe->texte), 5u);
        mbd_set_var(ctx(), m.s, p, 0, nullptr, 0);
        EXPECT_EQ(fixe->texte, 0u) << "no bytes, no block";
        EXPECT_EQ(mbd_get_ptr2(ctx(), m.s, p, 0, &n), nullptr);
        EXPECT_EQ(n, 0u);
        // The parent type describes one variable field, so 0 is its only valid number.
        EXPECT_THROW(mbd_set_var(ctx(), m.s, p, 1, "x", 1), erreur_qor);
        // Each record owns a block that is never released singly, which leaves the work to
        // mbd_free.
        for (int i = 0; i < 50; i++) {
            mbd_rec r = mbd_add(ctx(), m.s, T_ENFANT_T, nullptr);
            mbd_set_var(ctx(), m.s, r, 0, "v", 1);
        }
    }
    EXPECT_EQ(mm_nb_blocs(), avant) << "freeing the store frees every field";
    mbd_free(ctx(), nullptr);
}

TEST(MagasinCle, TypeDescriptionsAreChecked)
{
    // An offset equal to the size begins just past the last byte, so a handle there would lie
    // outside the record.
    const uint32_t hors[] = {sizeof(parent)};
    const mbd_type_def mauvais[] = {{sizeof(parent), 1, hors, 1, nullptr, 0}};
    EXPECT_THROW(mbd_alloc(ctx(), mauvais, 1), erreur_qor) << "a field beyond the fixed part";
}

} // namespace
