/* Value records: ordering, likeness, copies, old values as values, the text
** of a value for messages, and the references of the handles values hold. */
#include "occ_test.h"

#include "platform/base/str_fmt.h"
#include "platform/base/val_types.h"

namespace {

// The builders below fill the current half of a value, and `mot` the old half too. Each handle
// listed in `handles` gives up one reference at teardown, so a test must leave it with the single
// reference it began with.
struct Valeurs : OccTest {
    meta_type* type(const char* nom) { return bd_pmtype_from_nom(ctx(), nom); }
    // The four bytes are copied as they are, so a signed number is passed as its bit pattern: -7
    // goes in as 0xFFFFFFF9 and the type decides how it is read back.
    bd_valeur mot(const char* t, uint32_t m, uint32_t ancien = 0)
    {
        bd_valeur v{};
        v.type = type(t);
        std::memcpy(bd_val(&v), &m, 4);
        std::memcpy(bd_val_ancien(&v), &ancien, 4);
        return v;
    }
    bd_valeur reel(double d)
    {
        bd_valeur v{};
        v.type = type("DREAL");
        std::memcpy(bd_val(&v), &d, 8);
        return v;
    }
    bd_valeur texte(const char* t, const char* s)
    {
        bd_valeur v{};
        v.type = type(t);
        hmem h = 0;
        str_to_chaine(ctx(), &h, s);
        // The value holds the four-byte handle, not the characters; copying it takes no reference,
        // so the list keeps the only one.
        std::memcpy(bd_val(&v), &h, 4);
        handles.push_back(h);
        return v;
    }
    bd_valeur nul(const char* t)
    {
        bd_valeur v{};
        v.type = type(t);
        // The flag alone makes the null: the bytes stay zero, which for a number would also be a
        // valid 0.
        v.flags = BD_VAL_NUL;
        return v;
    }
    void TearDown() override
    {
        // Released before the base teardown, while the context the handles were made in is still
        // the test's own.
        for (hmem h : handles) mm_decr_refc(ctx(), h);
        OccTest::TearDown();
    }
    std::vector<hmem> handles;
};

TEST_F(Valeurs, OrderingFollowsNullsThenTheType)
{
    struct cas {
        const char* quoi;
        bd_valeur a, b;
        int attendu;
    } cas_[] = {
        {"old values do not count", mot("UINT", 5, 1), mot("UINT", 5, 2), 0},
        {"a null first", nul("CHAINE"), texte("CHAINE", ""), -1},
        {"two nulls", nul("UINT"), nul("UINT"), 0},
        {"signed", mot("INT", uint32_t(-1)), mot("INT", 1), -1},
        {"signed coordinates", mot("COORD_X", uint32_t(-7)), mot("COORD_X", 3), -1},
        {"unsigned", mot("UDINT", 0xFFFFFFFF), mot("UDINT", 1), 1},
        {"reals", reel(-2.5), reel(0.25), -1},
        {"reals equal", reel(1.5), reel(1.5), 0},
        {"texts by their procedure", texte("CHAINE", "b"), texte("CHAINE", "a"), 1},
        {"text case", texte("NOCASE", "ABC"), texte("NOCASE", "abc"), 0},
    };
    // The result must be exactly -1, 0 or 1, not just of the right sign. The type decides the
    // reading: 0xFFFFFFFF is above 1 as UDINT, but as INT it is -1 and comes first.
    for (const cas& c : cas_) EXPECT_EQ(bd_compare(ctx(), &c.a, &c.b), c.attendu) << c.quoi;

    /* A composite value part by part: RECT {x0, y0, x1, y1}. */
    bd_valeur r1{}, r2{};
    r1.type = r2.type = type("RECT");
    // The first three parts are equal, so the last one decides: 4 against 9.
    int32_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 9};
    std::memcpy(bd_val(&r1), a, 16);
    std::memcpy(bd_val(&r2), b, 16);
    EXPECT_EQ(bd_compare(ctx(), &r1, &r2), -1);
    EXPECT_EQ(bd_compare(ctx(), &r2, &r1), 1);

    /* Blocks without an ordering: bytes, then the shorter first. */
    bd_valeur h1{}, h2{};
    h1.type = h2.type = type("HM");
    // Nothing is written to these blocks; the test sets them apart by size alone, 3 bytes against
    // 4.
    hmem x = mm_alloc(ctx(), tag4("TEST"), 3, 1), y = mm_alloc(ctx(), tag4("TEST"), 4, 1);
    handles.push_back(x);
    handles.push_back(y);
    std::memcpy(bd_val(&h1), &x, 4);
    std::memcpy(bd_val(&h2), &y, 4);
    EXPECT_EQ(bd_compare(ctx(), &h1, &h2), -1);
    EXPECT_EQ(bd_compare(ctx(), &h1, &h1), 0) << "the same handle";
}

TEST_F(Valeurs, LikenessIsTheTypesOrEquality)
{
    bd_valeur a = mot("UDINT", 3), b = mot("UDINT", 3), c = mot("UDINT", 4);
    EXPECT_EQ(bd_bd_like(ctx(), &a, &b), 1u);
    EXPECT_EQ(bd_bd_like(ctx(), &a, &c), 0u);
    bd_valeur n1 = nul("UDINT"), n2 = nul("UDINT");
    // Two nulls are alike here, unlike in SQL, where comparing them gives no true result.
    EXPECT_EQ(bd_bd_like(ctx(), &n1, &n2), 1u);
    EXPECT_EQ(bd_bd_like(ctx(), &n1, &a), 0u);
    // The pattern is the second operand. "%lie%" matches the LIE inside CLIENT, so letter case is
    // ignored as well.
    bd_valeur t = texte("CHAINE", "CLIENT"), motif = texte("CHAINE", "%lie%");
    EXPECT_EQ(bd_bd_like(ctx(), &t, &motif), 1u) << "the type's likeness: a pattern";
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_LIKE), bd_trap_fn(&bd_bd_like));
    EXPECT_EQ(bd_trap_courant(ctx(), BD_TRAP_DUPL), bd_trap_fn(&bd_bd_dupl));
}

TEST_F(Valeurs, CopiesAndOldValues)
{
    bd_valeur s = mot("UINT", 7, 9);
    s.flags = BD_VAL_CHANGE;
    bd_valeur d{};
    bd_bd_dupl(ctx(), &d, &s);
    EXPECT_EQ(d.flags, s.flags);
    EXPECT_EQ(d.type, s.type);
    EXPECT_EQ(std::memcmp(d.octets, s.octets, 8), 0);

    // Source and destination are the same record, so the old 9 must replace the current 7 without
    // being lost on the way.
    bd_new_from_old(ctx(), &s, &s);
    uint32_t m;
    std::memcpy(&m, bd_val(&s), 4);
    EXPECT_EQ(m, 9u) << "in place";
    EXPECT_FALSE(s.flags & (BD_VAL_CHANGE | BD_VAL_NUL));

    bd_valeur o = mot("UINT", 7);
    // The old bytes are zero here, so only this flag tells an old null from an old 0.
    o.flags = BD_VAL_ANCIEN_NUL;
    bd_valeur r{};
    bd_new_from_old(ctx(), &r, &o);
    EXPECT_EQ(r.type, o.type);
    EXPECT_TRUE(r.flags & BD_VAL_NUL) << "an old null makes a null";
}

TEST_F(Valeurs, TheTextOfAValueForMessages)
{
    char buf[STR_TAILLE_VALEUR];
    bd_valeur p{};
    p.type = type("POINT");
    int32_t xy[2] = {100, -5};
    std::memcpy(bd_val(&p), xy, 8);
    bdut_prep_buf(ctx(), buf, &p, 0);
    EXPECT_STREQ(buf, "100 -5");
    bd_valeur r{};
    r.type = type("RECT");
    int32_t q[4] = {1, -2, 3, 4};
    std::memcpy(bd_val(&r), q, 16);
    bdut_prep_buf(ctx(), buf, &r, 0);
    EXPECT_STREQ(buf, "1 -2 3 4");
    bd_valeur u = mot("UINT", 42, 7);
    bdut_prep_buf(ctx(), buf, &u, 0);
    EXPECT_STREQ(buf, "42");
    // The last argument picks the half to print: 0 for the current value, 1 for the old one.
    bdut_prep_buf(ctx(), buf, &u, 1);
    EXPECT_STREQ(buf, "7") << "the old half";
    // The old bytes still hold 7; the flag wins over them.
    u.flags = BD_VAL_ANCIEN_NUL;
    bdut_prep_buf(ctx(), buf, &u, 1);
    EXPECT_STREQ(buf, "NULL");
    bd_valeur t = texte("TEXTE", "long text");
    bdut_prep_buf(ctx(), buf, &t, 0);
    EXPECT_STREQ(buf, "???") << "never a long text's content";
    bd_valeur n = nul("CHAINE");
    bdut_prep_buf(ctx(), buf, &n, 0);
    EXPECT_STREQ(buf, "NULL");
}

TEST_F(Valeurs, FormattedTextsWriteTheValueOfACaretPlaceholderWhileTheLibraryIsUp)
{
    struct cas {
        const char* format;
        bd_valeur v;
        const char* attendu;
    } cas_[] = {
        {"previous value was \"^0\".$n", texte("CHAINE", "CLIENT"), "previous value was \"CLIENT\".\n"},
        {"[^0]", mot("UINT", 42), "[42]"},
        {"[^0]", nul("CHAINE"), "[]"},
        {"^0 %<U>1", reel(2.5), "2.5 IS OWNED BY"},
    };
    for (const cas& c : cas_) {
        // ^0 takes the first argument as a value record and %<U>1 the second as plain text in
        // capitals. A null value writes nothing here, whereas `bdut_prep_buf` writes NULL.
        const void* args[] = {&c.v, "is owned by"};
        std::string s;
        str_fmt_ajouter(ctx(), s, c.format, args, 2);
        EXPECT_EQ(s, c.attendu) << c.format;
    }
}

TEST_F(Valeurs, HandleReferencesFollowTheMode)
{
    bd_valeur t = texte("CHAINE", "x");
    hmem h;
    std::memcpy(&h, bd_val(&t), 4);
    // Modes 1 and 2 each add a reference and mode 0 drops one, so the count goes 1, 2, 3, then
    // back to the one the fixture releases.
    bd_mem_incr_decr(ctx(), &t, 1);
    EXPECT_EQ(mm_get_refc(ctx(), h), 2u);
    bd_mem_incr_decr(ctx(), &t, 2);
    EXPECT_EQ(mm_get_refc(ctx(), h), 3u);
    bd_mem_incr_decr(ctx(), &t, 0);
    bd_mem_incr_decr(ctx(), &t, 0);
    EXPECT_EQ(mm_get_refc(ctx(), h), 1u);
    // The bytes still hold the handle, so the flag must be tested before the count is touched.
    t.flags = BD_VAL_NUL;
    bd_mem_incr_decr(ctx(), &t, 0);
    EXPECT_EQ(mm_get_refc(ctx(), h), 1u) << "a null value holds nothing";
    bd_valeur u = mot("UINT", 3);
    // A UINT holds no handle: its 3 must not be taken for one. No count is checked; the call only
    // has to return normally.
    bd_mem_incr_decr(ctx(), &u, 0);
}

} // namespace
