/* Enumerations of occurrences: what each kind of walk yields in each state,
** and how an enumeration ends, on its normal path and when an error leaves
** the caller's loop. */
#include "occ_test.h"

#include "platform/base/erreur.h"

namespace {

/* A project with a model S1 (tables B and A), its sub-schema S2 (table C), an
** empty model S3, and a table that belongs to no schema. */
struct Enum : OccTest {
    // Table B is created and linked to S1 before table A, so the order of the links (B, A) is the
    // reverse of the order of names (A, B). The expected lists below rely on this to show which
    // order a walk follows.
    void SetUp() override
    {
        OccTest::SetUp();
        p = nouveau("projet");
        s1 = nouveau("repres_velq");
        s2 = nouveau("repres_velq");
        s3 = nouveau("repres_velq");
        for (ii* s : {&s1, &s2, &s3}) lier(*s, "repres_velq", "le_projet", p);
        // S2 hangs under S1 by this link alone, which is what makes table C part of a concept's
        // walk that starts at S1. S3 stays without tables and `libre` without a schema, for the
        // empty cases.
        lier(s2, "repres_velq", "le_repres_velq_su", s1);
        tb = nouveau("table");
        ta = nouveau("table");
        tc = nouveau("table");
        libre = nouveau("table");
        ecrire_texte(tb, "table", "nom", "B");
        ecrire_texte(ta, "table", "nom", "A");
        ecrire_texte(tc, "table", "nom", "C");
        lier(tb, "table", "le_repres_velq", s1);
        lier(ta, "table", "le_repres_velq", s1);
        lier(tc, "table", "le_repres_velq", s2);
    }
    ii p, s1, s2, s3, ta, tb, tc, libre;
};

TEST_F(Enum, EachKindOfWalkYieldsItsElementsInItsOrder)
{
    const void* les_table = attr("repres_velq", "les_table");
    const void* le_schema = attr("table", "le_repres_velq");
    const void* par_nom = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    const void* table = comp("table");
    ii nul{};
    // One row is one walk. The flags say how `meta` is read: a link attribute without a kind bit,
    // a concept with II_ENUM_COMP, a collection with II_ENUM_COLL. An expected {} means that no
    // turn is made, while {0} means one turn on a null occurrence.
    struct cas {
        const char* quoi;
        uint32_t flags;
        const ii* proprio;
        const void* meta;
        std::vector<db_objet> attendu;
    } cas_[] = {
        {"a link to many", 0, &s1, les_table, {tb.objet, ta.objet}},
        {"backwards", II_ENUM_ARRIERE, &s1, les_table, {ta.objet, tb.objet}},
        {"empty", 0, &s3, les_table, {}},
        {"empty, asking for a null", II_ENUM_NUL_SI_VIDE, &s3, les_table, {0}},
        {"not empty, asking for a null", II_ENUM_NUL_SI_VIDE, &s1, les_table, {tb.objet, ta.objet}},
        {"a link to one", 0, &ta, le_schema, {s1.objet}},
        {"a link to one, empty", 0, &libre, le_schema, {}},
        {"a link to one, empty, asking for a null", II_ENUM_NUL_SI_VIDE, &libre, le_schema, {0}},
        {"no owner", 0, &nul, les_table, {}},
        {"no owner, asking for a null", II_ENUM_NUL_SI_VIDE, &nul, les_table, {0}},
        {"a concept under a model and its sub-schemas", II_ENUM_COMP, &s1, table, {tb.objet, ta.objet, tc.objet}},
        {"the same backwards", II_ENUM_COMP | II_ENUM_ARRIERE, &s1, table, {tc.objet, ta.objet, tb.objet}},
        {"a concept in the first model", II_ENUM_COMP, &nul, table, {tb.objet, ta.objet, tc.objet}},
        {"projects", II_ENUM_COMP, &nul, comp("projet"), {p.objet}},
        {"a keyed collection", II_ENUM_COLL, &s1, par_nom, {ta.objet, tb.objet}},
        {"a keyed collection backwards", II_ENUM_COLL | II_ENUM_ARRIERE, &s1, par_nom, {tb.objet, ta.objet}},
        {"a collection takes precedence", II_ENUM_COLL | II_ENUM_COMP, &s1, par_nom, {ta.objet, tb.objet}},
    };
    for (const cas& c : cas_) EXPECT_EQ(enumerer(c.flags, c.proprio, c.meta), c.attendu) << c.quoi;

    /* Destroyed in the transaction: skipped. */
    bdut_detruire(base, &tb);
    // With B gone, the walk of S1 keeps A and goes down to C in S2.
    EXPECT_EQ(enumerer(II_ENUM_COMP, &s1, table), (std::vector<db_objet>{ta.objet, tc.objet}));
    uint32_t nb = 0;
    // The count covers the same ground as the walk, sub-schemas included: A and C make 2. With a
    // null owner it counts the projects, here 1.
    bdut_nb_voisins(base, &s1, table, &nb);
    EXPECT_EQ(nb, 2u);
    bdut_nb_voisins(base, &nul, comp("projet"), &nb);
    EXPECT_EQ(nb, 1u);
}

TEST_F(Enum, TheStateBitsFollowTheWalk)
{
    ii x{};
    ii_enum e;
    EXPECT_EQ(ii_enum_fin(&e), 0u) << "a record never opened is left alone";
    // 0x10000 stands for a bit of the caller's own, carried through the whole enumeration to show
    // that only state bits are touched.
    ii_enum_debut(base, &e, II_ENUM_NUL_SI_VIDE | 0x10000, &ta, attr("table", "le_repres_velq"), &x);
    // The mask keeps the eight bits 0x0100 to 0x8000, so the equality also proves that no other
    // state bit among them is set yet; 0x10000 lies above it.
    EXPECT_EQ(e.flags & 0xFF00u, uint32_t(II_ENUM_OUVERT | II_ENUM_UNIQUE));
    EXPECT_EQ(ii_enum_suivant(&e), 1u);
    EXPECT_EQ(x.objet, s1.objet);
    EXPECT_TRUE(e.flags & II_ENUM_RENDU);
    EXPECT_TRUE(e.flags & II_ENUM_FINI) << "a link to one ends with its read";
    EXPECT_EQ(ii_enum_suivant(&e), 0u) << "no null after an element";
    EXPECT_EQ(ii_enum_suivant(&e), 0u);
    // The end returns the flags as it leaves them, and a second end finds nothing open and returns
    // the same value.
    EXPECT_EQ(ii_enum_fin(&e), uint32_t(II_ENUM_NUL_SI_VIDE | 0x10000)) << "state bits cleared, the caller's kept";
    EXPECT_EQ(ii_enum_fin(&e), uint32_t(II_ENUM_NUL_SI_VIDE | 0x10000));

    /* A model-less project: a concept's walk ends as it begins, null or not. */
    terminer(false);
    ii q = nouveau("projet");
    (void)q;
    // Without an owner, a concept's walk looks for a first model, and the new project has none. It
    // is finished at once, and II_ENUM_NUL_SI_VIDE gives no null here, unlike the link walk
    // without an owner in the table of cases above.
    ii_enum_debut(base, &e, II_ENUM_COMP | II_ENUM_NUL_SI_VIDE, nullptr, comp("table"), &x);
    EXPECT_TRUE(e.flags & II_ENUM_FINI);
    EXPECT_EQ(ii_enum_suivant(&e), 0u);
    ii_enum_fin(&e);
}

TEST_F(Enum, AKeyPositionsACollectionsWalkAndAnOrderIsApplied)
{
    meta_coll* par_nom = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    hmem nom = 0;
    // The key is a memory block held by this test; it serves both searches and is released only
    // after the walk that uses it has ended.
    str_to_ident(ctx(), &nom, "B");
    ii x{};
    EXPECT_EQ(bdut_find_in_index(base, &s1, par_nom, &x, &nom), 1u);
    EXPECT_EQ(x.objet, tb.objet);
    // The same key under S2 finds nothing, as B belongs to S1. `x` still held B from the search
    // before, so the null check shows that a miss clears the output.
    EXPECT_EQ(bdut_find_in_index(base, &s2, par_nom, &x, &nom), 0u) << "another owner";
    EXPECT_TRUE(ii_est_nul(&x));

    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COLL, &s1, par_nom, &x);
    db_objet trouve = 0;
    // The search works on an open walk and hands the member over in `trouve`. It does not consume
    // it: in the order A, B the next read gives B itself and then the end, so A is skipped and B
    // is seen once.
    EXPECT_EQ(ii_enum_find(&e, &trouve, &nom), 1u);
    EXPECT_EQ(trouve, tb.objet);
    std::vector<db_objet> suite;
    while (ii_enum_suivant(&e)) suite.push_back(x.objet);
    EXPECT_EQ(suite, std::vector<db_objet>{tb.objet}) << "the walk goes on from the member found";
    ii_enum_fin(&e);
    mm_decr_refc(ctx(), nom);

    /* Names backwards. */
    ii_enum_debut(base, &e, 0, &s1, attr("repres_velq", "les_table"), &x);
    ii_enum_tri tri[II_ENUM_TRI_MAX + 1];
    ii_enum_sort_prepare(tri, attr("table", "nom"), 0, nullptr);
    ii_enum_sort(&e, tri);
    suite.clear();
    while (ii_enum_suivant(&e)) suite.push_back(x.objet);
    EXPECT_EQ(suite, (std::vector<db_objet>{tb.objet, ta.objet}));
    ii_enum_fin(&e);
}

TEST_F(Enum, AnErrorInTheLoopEndsTheEnumerationAndGoesOn)
{
    // Both are taken before the walk so that anything left behind by the error shows as a
    // difference afterwards.
    int profondeur = erreur_profondeur(ctx());
    size_t avant = mm_nb_blocs();
    ii x{};
    int32_t code = code_leve([&] {
        // The record lives inside the lambda and ii_enum_fin is never called on it: the error
        // raised on the first element has to close the enumeration by itself.
        ii_enum e;
        ii_enum_debut(base, &e, II_ENUM_COMP, &s1, comp("table"), &x);
        EXPECT_EQ(erreur_profondeur(ctx()), profondeur + 1) << "its frame stays pushed while it is open";
        while (ii_enum_suivant(&e)) raise_erreur_avec_msg(ctx(), 1234);
    });
    EXPECT_EQ(code, 1234) << "the same error travels on";
    EXPECT_EQ(erreur_profondeur(ctx()), profondeur);
    EXPECT_EQ(mm_nb_blocs(), avant) << "the owners' vector went with it";
    EXPECT_EQ(enumerer(II_ENUM_COMP, &s1, comp("table")).size(), 3u) << "and a new walk works";
}

TEST_F(Enum, EnumerationsEndInTheReverseOrderOfTheirBeginning)
{
    ii x{}, y{};
    ii_enum dehors, dedans;
    ii_enum_debut(base, &dehors, 0, &s1, attr("repres_velq", "les_table"), &x);
    // Neither walk is read: the rule concerns the order of beginnings and ends, whatever was
    // yielded.
    ii_enum_debut(base, &dedans, 0, &s2, attr("repres_velq", "les_table"), &y);
    EXPECT_EQ(code_leve([&] { ii_enum_fin(&dehors); }), 256);
    EXPECT_TRUE(dehors.flags & II_ENUM_OUVERT) << "refused before anything changed";
    // The refused call left both walks open, so ending the inner one first and then the outer one
    // still brings the depth back to 0.
    ii_enum_fin(&dedans);
    ii_enum_fin(&dehors);
    EXPECT_EQ(erreur_profondeur(ctx()), 0);

    /* Ended inside a guarded block opened since it began: the block's frame stays whole. */
    ii_enum_debut(base, &dehors, 0, &s1, attr("repres_velq", "les_table"), &x);
    try {
        erreur_cadre bloc(ctx());
        // Two frames are pushed here, the enumeration's and then the block's. The end takes out
        // the one underneath, so the depth goes from 2 to 1, and the block must still handle the
        // error raised next.
        ii_enum_fin(&dehors);
        EXPECT_EQ(erreur_profondeur(ctx()), 1);
        raise_erreur_avec_msg(ctx(), 1234);
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, 1234);
    }
    // Leaving the block by the error popped its frame, the last one.
    EXPECT_EQ(erreur_profondeur(ctx()), 0);
}

} // namespace
