/* Selection sets: marks, one entry per occurrence, dependants through
** cycles, deselection, enumeration in selection order, the end. */
#include "modele_test.h"

namespace {

// Every test gets an open, empty selection set over the fixture's base.
struct Select : ModeleTest {
    bd_selection sel{};
    void SetUp() override
    {
        // The base has to exist first, since bd_select_begin ties the set to it; TearDown undoes
        // the two in reverse.
        ModeleTest::SetUp();
        bd_select_begin(base, &sel);
    }
    void TearDown() override
    {
        bd_select_end(&sel);
        ModeleTest::TearDown();
    }
    // Walks the selected occurrences of one concept. Each successful bd_select_enum_next leaves
    // the current occurrence in o, whose name is taken before the next step overwrites it.
    std::vector<std::string> selectionnes(const char* c)
    {
        std::vector<std::string> r;
        bd_select_enum e;
        ii o{};
        bd_select_enum_begin(&e, &sel, comp(c), &o);
        while (bd_select_enum_next(&e)) r.push_back(nom_de(o));
        EXPECT_EQ(bd_select_enum_next(&e), 0u) << "after the end, always 0";
        bd_select_enum_end(&e);
        return r;
    }
};

using V = std::vector<std::string>;

TEST_F(Select, AnOccurrenceIsSelectedOnceInTheOrderItCame)
{
    EXPECT_EQ(bd_select_get_nb(&sel, comp("table")), 0u);
    EXPECT_EQ(selectionnes("table"), V{}) << "nothing selected: the walk ends at once";
    bd_select_one(&sel, &vide, 0);
    bd_select_one(&sel, &client, 0);
    // VIDE again: the count stays at 2 and VIDE keeps its first place, ahead of CLIENT.
    bd_select_one(&sel, &vide, 0);
    EXPECT_EQ(bd_select_get_nb(&sel, comp("table")), 2u);
    EXPECT_EQ(selectionnes("table"), (V{"VIDE", "CLIENT"}));
    EXPECT_EQ(bd_select_find(&sel, &client), 1u);
    EXPECT_EQ(bd_select_find(&sel, &commande), 0u);
    // The mark sits in the occurrence's own info word, not only in the set.
    EXPECT_EQ(bd_pii_get_info(base, &client), BD_SELECT_MARQUE);
    EXPECT_EQ(bd_select_get_nb(&sel, comp("colonne")), 0u) << "without dependants";
}

TEST_F(Select, DependantsAreFollowedOnceThroughCycles)
{
    /* The project leads to its user and schema, both of which lead to the
    ** tables; the tables lead to their columns. */
    bd_select_one(&sel, &projet, 1);
    EXPECT_EQ(selectionnes("table"), (V{"CLIENT", "COMMANDE", "VIDE"}));
    EXPECT_EQ(bd_select_get_nb(&sel, comp("colonne")), 6u);
    EXPECT_EQ(bd_select_get_nb(&sel, comp("repres_velq")), 1u);
    EXPECT_EQ(bd_select_get_nb(&sel, comp("user")), 1u);

    // With the last argument 1, deselection takes the dependants too: 6 columns less CLIENT's 3
    // leaves 3.
    bd_deselect_one(&sel, &client, 1);
    EXPECT_EQ(selectionnes("table"), (V{"COMMANDE", "VIDE"}));
    EXPECT_EQ(bd_select_get_nb(&sel, comp("colonne")), 3u) << "its columns went with it";
    EXPECT_EQ(bd_select_find(&sel, &client), 0u);
}

TEST_F(Select, TheEndAndADeselectionClearTheScratchWords)
{
    // The 7 is written directly, so the word is non-zero without any selection behind it.
    bd_pii_set_info(base, &commande, 7);
    bd_deselect_one(&sel, &commande, 0);
    EXPECT_EQ(bd_pii_get_info(base, &commande), 0u) << "not selected, cleared all the same";

    bd_select_one(&sel, &schema, 1);
    // The occurrences are copied out because their words are checked after the set has ended.
    std::vector<ii> vus;
    bd_select_enum e;
    ii o{};
    bd_select_enum_begin(&e, &sel, comp("colonne"), &o);
    while (bd_select_enum_next(&e)) vus.push_back(o);
    ASSERT_EQ(vus.size(), 6u);
    bd_select_end(&sel);
    for (const ii& c : vus) EXPECT_EQ(bd_pii_get_info(base, &c), 0u);
    EXPECT_EQ(bd_pii_get_info(base, &schema), 0u);
    // Opened again so that TearDown has a set to end.
    bd_select_begin(base, &sel);
}

} // namespace
