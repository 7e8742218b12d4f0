/* Sequence numbers: renumbering in the collection's order with the step
** halved before 65535, moves into gaps or with a renumbering, virtual concepts. */
#include "modele_test.h"

namespace {

// The tests change numbers inside a transaction and compare ordre's result, which shows both the
// order and the numbers, so a wrong number is caught even when the order is right.
struct Seq : ModeleTest {
    const meta_coll* par_seq() { return bd_find_pmcoll_type_ordre(ctx(), comp("colonne"), 1, 3); }
    /* The table's columns as "NAME:seq" in the collection's order. */
    std::vector<std::string> ordre(const ii& t)
    {
        std::vector<std::string> r;
        ii c{};
        ii_enum e;
        // The enumeration writes each occurrence it finds into c, which is why the loop reads c
        // without assigning it.
        ii_enum_debut(base, &e, II_ENUM_COLL, &t, par_seq(), &c);
        while (ii_enum_suivant(&e)) r.push_back(nom_de(c) + ":" + std::to_string(lire_seq(c)));
        ii_enum_fin(&e);
        return r;
    }
    ii colonne_nommee(const ii& t, const char* nom)
    {
        bd_valeur v = texte(nom);
        ii c{};
        bdut_find_occ_by_id(base, &t, comp("colonne"), attr("colonne", "nom"), &v, &c);
        bd_mem_incr_decr(ctx(), &v, 0);
        return c;
    }
};

using V = std::vector<std::string>;

TEST_F(Seq, RenumberingFollowsTheCollectionsOrder)
{
    bd_log_debut_nommer(base, "t");
    bdut_renum(base, &commande, comp("colonne"), attr("colonne", "sequence"), 10, 10);
    bd_log_fin2(base, 0);
    EXPECT_EQ(ordre(commande), (V{"ID:10", "CLIENT_ID:20", "DATE:30"}));
    bd_log_debut_nommer(base, "t");
    bdut_renum_aux(base, &commande, par_seq(), attr("colonne", "sequence"), 5, 0, 0);
    // Checked before the transaction ends, while its log can still show whether anything was
    // written.
    EXPECT_TRUE(bd_log_is_empty(base)) << "a step of 0 numbers nothing";
    bd_log_fin2(base, 0);
}

TEST_F(Seq, TheStepIsHalvedUntilTheNumbersFitBelow65535)
{
    bd_log_debut_nommer(base, "t");
    for (uint16_t i = 0; i < 400; ++i) colonne(vide, ("C" + std::to_string(i)).c_str(), uint16_t(i + 1));
    // With a step of 200 the last of the 400 columns would get 1 + 399 x 200 = 79801; with 100 it
    // gets 1 + 399 x 100 = 39901, which fits.
    bdut_renum_aux(base, &vide, par_seq(), attr("colonne", "sequence"), 1, 200, 0);
    bd_log_fin2(base, 0);
    V o = ordre(vide);
    // An assertion that stops the test, since the lines below index up to 399.
    ASSERT_EQ(o.size(), 400u);
    EXPECT_EQ(o[1], "C1:101") << "1 + 399 x 200 passes 65535: step 100";
    EXPECT_EQ(o[399], "C399:39901");
}

TEST_F(Seq, NullNumbersKeepTheirPlaceWhenSkipped)
{
    bd_log_debut_nommer(base, "t");
    ii nom = colonne_nommee(client, "NOM");
    bd_valeur nul{};
    // A null still carries the attribute's type; the flag alone makes it null.
    nul.type = attr("colonne", "sequence")->pmtype;
    nul.flags = BD_VAL_NUL;
    bdut_modifier(base, &nom, attr("colonne", "sequence"), &nul);
    // The last argument skips null numbers but still counts them: NOM, sorted first, uses up 100
    // without receiving it, so ID gets 110 and VILLE 120.
    bdut_renum_aux(base, &client, par_seq(), attr("colonne", "sequence"), 100, 10, 1);
    EXPECT_EQ(lire_seq(nom), 0u) << "still null";
    EXPECT_EQ(lire_seq(colonne_nommee(client, "ID")), 110u) << "the null one counted first";
    EXPECT_EQ(lire_seq(colonne_nommee(client, "VILLE")), 120u);
    bd_log_rollback(base);
}

TEST_F(Seq, AMoveTakesTheMiddleOfTheGapOrRenumbers)
{
    const meta_attr* sequence = attr("colonne", "sequence");
    bd_log_debut_nommer(base, "t");
    bdut_renum(base, &commande, comp("colonne"), sequence, 10, 10);   /* ID 10, CLIENT_ID 20, DATE 30 */
    ii id = colonne_nommee(commande, "ID"), date = colonne_nommee(commande, "DATE");
    // DATE goes after ID, between 10 and 20, and takes the middle, 15.
    bdut_renum_move(base, &commande, par_seq(), &id, &date, 10, 10);
    EXPECT_EQ(ordre(commande), (V{"ID:10", "DATE:15", "CLIENT_ID:20"}));

    ii cid = colonne_nommee(commande, "CLIENT_ID");
    // CLIENT_ID at 11 leaves no whole number after ID's 10, so the move has to renumber from 10 by
    // 10 in the new order.
    ecrire_seq(cid, 11);
    bdut_renum_move(base, &commande, par_seq(), &id, &date, 10, 10);
    EXPECT_EQ(ordre(commande), (V{"ID:10", "DATE:20", "CLIENT_ID:30"})) << "no room between 10 and 11";

    ii nul{};
    // An occurrence set to 0 asks for the first place: half of the first number, 10, gives 5. A
    // null pointer, used below, asks for the last place instead: 20 + 10 = 30.
    ii_poser(&nul, 0);
    bdut_renum_move(base, &commande, par_seq(), &nul, &cid, 10, 10);
    EXPECT_EQ(ordre(commande), (V{"CLIENT_ID:5", "ID:10", "DATE:20"})) << "first: below the first number";

    bdut_renum_move(base, &commande, par_seq(), nullptr, &id, 10, 10);
    EXPECT_EQ(ordre(commande), (V{"CLIENT_ID:5", "DATE:20", "ID:30"})) << "after the last";
    // One more step would give 65540, past 65535, so the whole collection is renumbered with ID
    // last.
    ecrire_seq(date, 65530);
    bdut_renum_move(base, &commande, par_seq(), nullptr, &id, 10, 10);
    EXPECT_EQ(ordre(commande), (V{"CLIENT_ID:10", "DATE:20", "ID:30"})) << "no number after 65530: renumbered";
    bd_log_fin2(base, 0);
}

TEST_F(Seq, AVirtualConceptMarksThoseThatReachItByRole)
{
    /* Representations name user-defined values by a role, and carry a role of their own. */
    bd_virtualise(ctx(), comp("val_car_cplt"));
    // The mark spreads beyond the concept given: represent receives it too, without being named in
    // the call.
    EXPECT_TRUE(comp("val_car_cplt")->flags & 64);
    EXPECT_TRUE(comp("represent")->flags & 64);
    EXPECT_FALSE(comp("table")->flags & 64) << "a table has no role of its own";
}

} // namespace
