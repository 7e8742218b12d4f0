/*
** The action language's parser: which statements it accepts, in English
** and French and in any case, which it refuses, and the names it leaves
** behind (as typed, in order; after a refusal, those read before it).
** Names are cut on a whole character within 40 bytes, and a statement that
** would bring more names than the table holds is refused.
*/
#include "tests/addins/pbuilder/b2_essai.h"

namespace {

using b2_essai::analyser;

struct cas {
    const char* texte;
    int32_t resultat;
    std::vector<std::string> noms;
};

TEST(B2Action, StatementsAndTheirNames)
{
    const cas cas_[] = {
        {"window w_order", 0, {"w_order"}},
        {"WINDOW w_order(id).{a, b}", 0, {"w_order", "id", "a", "b"}},
        {"FENETRE w_x(id).({a}, {b})", 0, {"w_x", "id", "a", "b"}},
        {"Fenetre w_x{id}", 0, {"w_x", "id"}},
        {"WINDOW  w_x ( id )", 0, {"w_x", "id"}},
        {"  \tWINDOW w_x", 0, {"w_x"}},
        {"WINDOW LUP_city(whatever", 0, {"LUP_city"}},
        {"window lup_city", 0, {"lup_city"}},
        {"window Lup_city junk", 0, {"Lup_city"}},
        {"GOTO w_next garbage", 0, {"w_next"}},
        {"aller w_next", 0, {"w_next"}},
        {"GOTOMODULE m_sales", 0, {"m_sales"}},
        {"ALLERMODULE m_sales;", 0, {"m_sales"}},
        {"WINDOW w_a\tb", 0, {"w_a\tb"}},
        {"WINDOW w_x(id).{a,b,c}", 0, {"w_x", "id", "a", "b", "c"}},
        /* refused */
        {"WINDOW w_x{id}.{a}", 1, {"w_x", "id"}},
        {"WINDOW w_x(id}", 1, {"w_x", "id"}},
        {"WINDOW w_x{id)", 1, {"w_x", "id"}},
        {"GOTO\tw_next", 1, {}},
        {"WINDOW w_a extra", 1, {"w_a"}},
        {"WINDOW w_a(b c)", 1, {"w_a", "b"}},
        {"WINDOW w_a(x).", 1, {"w_a", "x"}},
        {"WINDOW w_a(x) y", 1, {"w_a", "x"}},
        {"WINDOW w_a(x).{}", 1, {"w_a", "x"}},
        {"WINDOW w_a(x).{a,}", 1, {"w_a", "x", "a"}},
        {"WINDOW w_a(x).({a} {b})", 1, {"w_a", "x", "a"}},
        {"WINDOW w_a(x).({a}, b)", 1, {"w_a", "x", "a"}},
        {"WINDOW w_a(x).{a} more", 1, {"w_a", "x", "a"}},
        {"WINDOW w_a()", 1, {"w_a"}},
        {"WINDOW (x)", 1, {}},
        {"WINDOW", 1, {}},
        {"WINDOWS w_a", 1, {}},
        {"OPEN w_a", 1, {}},
        {"GOTO ;", 1, {}},
        {"", 1, {}},
        {"   ", 1, {}},
    };
    for (const cas& c : cas_) {
        b2_essai::analyse a = analyser(c.texte);
        EXPECT_EQ(a.resultat, c.resultat) << c.texte;
        EXPECT_EQ(a.noms, c.noms) << c.texte;
    }
}

TEST(B2Action, KeywordsFoldAccentsButNeedTheirBlank)
{
    /* The keyword is compared on a plain-letter copy; what follows it is read from the text itself. */
    b2_essai::analyse f = analyser("fenêtre w_x");
    EXPECT_EQ(f.resultat, 0);
    EXPECT_EQ(f.noms, (std::vector<std::string>{"w_x"}));
    /* A no-break space is no blank. */
    EXPECT_EQ(analyser("FENETRE\xC2\xA0w").resultat, 1);
    b2_essai::analyse a = analyser("WINDOW café(clé)");
    EXPECT_EQ(a.resultat, 0);
    EXPECT_EQ(a.noms, (std::vector<std::string>{"café", "clé"}));
}

TEST(B2Action, LongNamesAreCutOnAWholeCharacter)
{
    std::string long_(45, 'n');
    b2_essai::analyse a = analyser(("WINDOW " + long_ + "(p)").c_str());
    EXPECT_EQ(a.resultat, 0);
    ASSERT_EQ(a.noms.size(), 2u);
    EXPECT_EQ(a.noms[0], std::string(40, 'n'));
    EXPECT_EQ(a.noms[1], "p");
    /* 39 bytes then a two-byte letter: the letter does not fit and is left out whole. */
    a = analyser(("GOTO " + std::string(39, 'x') + "é").c_str());
    EXPECT_EQ(a.resultat, 0);
    EXPECT_EQ(a.noms[0], std::string(39, 'x'));
}

TEST(B2Action, AListBeyondTheTableIsRefused)
{
    auto liste = [](int n) {
        std::string t = "WINDOW w(p).{";
        for (int i = 0; i < n; ++i) t += (i ? ",n" : "n") + std::to_string(i);
        return t + "}";
    };
    b2_essai::analyse a = analyser(liste(48).c_str());
    EXPECT_EQ(a.resultat, 0);
    EXPECT_EQ(a.noms.size(), 50u);
    EXPECT_EQ(a.noms[49], "n47");
    a = analyser(liste(49).c_str());
    EXPECT_EQ(a.resultat, 1);
    EXPECT_EQ(a.noms.size(), 50u);
}

TEST(B2Action, EachParseStartsFromAnEmptyTable)
{
    analyser("WINDOW w(p).{a,b}");
    b2_essai::analyse a = analyser("GOTO x");
    EXPECT_EQ(a.noms, (std::vector<std::string>{"x"}));
    const b2_essai::action_etat* e = b2_essai::symbole<b2_essai::action_etat>("action_analyse");
    /* The slots a longer parse had filled are cleared, not only the count. */
    EXPECT_EQ(e->noms[1][0], 0);
    EXPECT_EQ(e->noms[2][0], 0);
}

}  // namespace
