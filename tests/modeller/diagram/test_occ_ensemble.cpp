/*
** Occurrence sets inside a real run of qor: the vector operations as a table
** of cases (union, removal, copies, empty sides), then sets of real tables,
** connectors and graphic objects: adding twice, membership, counts per
** concept, and union and removal slot by slot with empty slots left 0.
*/
#include "../relational/connectors/connecteurs_test.h"

#include "modeller/diagram/occ_ensemble.h"

#include "platform/base/vec.h"

#include <vector>

using namespace essai;

namespace {

// The handle starts at 0 and goes in by address, so the add can set it on the first insertion. An
// empty list makes no call and returns 0, which is how the cases below get their empty sides.
hmem vecteur(const std::vector<uint32_t>& v)
{
    hmem h = 0;
    for (uint32_t x : v) occ_vecteur_ajouter(qor_ctx(), &h, x);
    return h;
}

// Also called on handle 0, which has to read as a vector of size 0 for the empty cases to match.
std::vector<uint32_t> contenu(hmem h)
{
    std::vector<uint32_t> v(vec_get_nb(qor_ctx(), h));
    for (uint32_t i = 0; i < v.size(); ++i) vec_trf(qor_ctx(), h, i, &v[i]);
    return v;
}

// Results with no elements may be 0, so the release is skipped for them.
void liberer(hmem h)
{
    if (h) vec_liberer(qor_ctx(), h);
}

}  // namespace

TEST(OccEnsemble, VectorsStaySortedWithoutDuplicatesThroughUnionAndRemoval)
{
    qor_run r = lancer([] {
        // unir is the expected union, oter what is left of a once b's values are taken out. With
        // {1, 5} and {3, 5, 9}, 5 appears once in the union and removal leaves {1}. The last row
        // needs an unsigned order: compared as signed, 0x80000000 would come before 0.
        struct cas {
            std::vector<uint32_t> a, b, unir, oter;
        } cas_[] = {
            {{1, 5}, {3, 5, 9}, {1, 3, 5, 9}, {1}},
            {{1, 5}, {5, 7}, {1, 5, 7}, {1}},
            {{}, {}, {}, {}},
            {{}, {4, 2}, {2, 4}, {}},
            {{8, 2, 8}, {}, {2, 8}, {2, 8}},
            {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}},
            {{0xFFFFFFFF, 0}, {0x80000000}, {0, 0x80000000, 0xFFFFFFFF}, {0, 0xFFFFFFFF}},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
            hmem a = vecteur(c.a), b = vecteur(c.b);
            hmem u = occ_vecteur_unir(qor_ctx(), a, b), o = occ_vecteur_oter(qor_ctx(), a, b),
                 k = occ_vecteur_copier(qor_ctx(), a);
            EXPECT_EQ(contenu(u), c.unir);
            EXPECT_EQ(contenu(o), c.oter);
            // Compared with a as built, not with c.a, which may be unsorted: {8, 2, 8} is stored
            // as {2, 8}.
            EXPECT_EQ(contenu(k), contenu(a));
            EXPECT_TRUE(!a || u != a) << "the union is a new vector";
            // The five handles are released one by one, so an operation that returned its operand
            // would have it released twice.
            for (hmem h : {a, b, u, o, k}) liberer(h);
        }
        /* Many handles in reverse order still come out ascending, across chunks. */
        hmem h = 0;
        // The body sees x from 8999 down to 0, so 17998 goes in first and each later value belongs
        // in front of all the others.
        for (uint32_t x = 9000; x-- > 0;) EXPECT_EQ(occ_vecteur_ajouter(qor_ctx(), &h, x * 2), 1);
        const std::vector<uint32_t> v = contenu(h);
        ASSERT_EQ(v.size(), 9000u);
        for (uint32_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i * 2);
        // 4000 went in as 2000 * 2; 4001 is odd and falls between two stored neighbours.
        EXPECT_EQ(occ_vecteur_contient(qor_ctx(), h, 4000), 1);
        EXPECT_EQ(occ_vecteur_contient(qor_ctx(), h, 4001), 0);
        liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(OccEnsemble, SetsOfTablesConnectorsAndBoxesCombineConceptByConcept)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        const ii c12 = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        contexte_module* ctx = qor_ctx();

        occ_ensemble vide = occ_ensemble_creer(ctx);
        EXPECT_GT(occ_ensemble_nb_slots(vide), 0u);
        EXPECT_EQ(occ_ensemble_compter(vide), 0u);
        // Uniting two empty slots must leave 0, not a handle to an empty vector.
        occ_ensemble vv = occ_ensemble_combiner(occ_vecteur_unir, vide, vide);
        for (uint32_t i = 0; i < occ_ensemble_nb_slots(vv); ++i) EXPECT_EQ(vv[i], 0u) << i;

        occ_ensemble a = occ_ensemble_creer(ctx);
        EXPECT_EQ(occ_ensemble_ajouter(a, &s.tables[0]), 1);
        EXPECT_EQ(occ_ensemble_ajouter(a, &s.tables[0]), 0) << "a second add keeps one copy";
        EXPECT_EQ(occ_ensemble_ajouter(a, &s.tables[1]), 1);
        EXPECT_EQ(occ_ensemble_ajouter(a, &c12), 1);
        EXPECT_EQ(occ_ensemble_ajouter(a, &s.boites[0]), 1);
        // A zeroed occurrence is refused with the same 0 as a duplicate, so the count below stays
        // at 4: two tables, one connector, one box.
        ii nul{};
        EXPECT_EQ(occ_ensemble_ajouter(a, &nul), 0);
        EXPECT_EQ(occ_ensemble_compter(a), 4u);
        EXPECT_EQ(occ_ensemble_nb(a, mf::comp("table")), 2u);
        EXPECT_EQ(occ_ensemble_nb(a, mf::comp("connecteur")), 1u);
        EXPECT_EQ(occ_ensemble_nb(a, mf::comp("rep_graphique")), 1u);
        EXPECT_EQ(occ_ensemble_vecteur(a, mf::comp("direction")), 0u);
        EXPECT_EQ(occ_ensemble_contient(a, &s.tables[1]), 1);
        EXPECT_EQ(occ_ensemble_contient(a, &s.tables[2]), 0);
        EXPECT_EQ(occ_ensemble_contient(a, &s.boites[1]), 0);
        EXPECT_EQ(occ_ensemble_contient(vide, &s.tables[0]), 0) << "an empty slot holds nothing";

        // Shares tables[1] and c12 with a, so the union has 4 + 3 - 2 = 5 occurrences and the
        // removal 4 - 2 = 2.
        occ_ensemble b = occ_ensemble_creer(ctx);
        occ_ensemble_ajouter(b, &s.tables[1]);
        occ_ensemble_ajouter(b, &s.tables[2]);
        occ_ensemble_ajouter(b, &c12);

        occ_ensemble u = occ_ensemble_combiner(occ_vecteur_unir, a, b);
        EXPECT_EQ(occ_ensemble_compter(u), 5u);
        EXPECT_EQ(occ_ensemble_nb(u, mf::comp("table")), 3u);
        occ_ensemble o = occ_ensemble_combiner(occ_vecteur_oter, a, b);
        EXPECT_EQ(occ_ensemble_compter(o), 2u);
        EXPECT_EQ(occ_ensemble_contient(o, &s.tables[0]), 1);
        EXPECT_EQ(occ_ensemble_contient(o, &s.boites[0]), 1);
        EXPECT_EQ(occ_ensemble_vecteur(o, mf::comp("connecteur")), 0u) << "an emptied slot is freed and left 0";
        // The copy needs vectors of its own, since u and k are both freed below.
        occ_ensemble k = occ_ensemble_transformer(occ_vecteur_copier, u);
        EXPECT_EQ(occ_ensemble_compter(k), 5u);
        EXPECT_NE(occ_ensemble_vecteur(k, mf::comp("table")), occ_ensemble_vecteur(u, mf::comp("table")));
        // Combining and copying leave their operands to the caller, so each of the seven sets is
        // freed here, or blocs_restants would not be 0.
        for (occ_ensemble e : {vide, vv, a, b, u, o, k}) occ_ensemble_liberer(e);
        occ_ensemble_liberer(nullptr);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
