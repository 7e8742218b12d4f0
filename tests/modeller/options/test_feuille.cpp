/*
** The Sheet page's values: the page-number position words and their
** reading, the grid typed in centimetres or inches and bounded, and the
** page's preferences saved from one diagram and loaded into another (a
** grid never saved keeps its value).
*/
#include "../diagram/graphics/graphiques_test.h"

#include "modeller/options/options.h"
#include "modeller/shell/prefs.h"

using namespace essai;

TEST(Feuille, PositionWordsAndTheirReading)
{
    // The low byte holds the row and the next one the column: 1 and 2 are the two rows, and 2, 1
    // and 4 the three columns in order. Index 5 is row 2 with column bit 1, hence 0x102 = 258.
    // Index 0 stands apart with no bit set.
    const struct {
        int32_t indice;
        uint32_t mot;
    } cas[] = {{0, 0}, {1, 513}, {2, 257}, {3, 1025}, {4, 514}, {5, 258}, {6, 1026}};
    for (const auto& c : cas) {
        EXPECT_EQ(no_page_pos_mot(c.indice), c.mot) << c.indice;
        EXPECT_EQ(no_page_pos_indice(c.mot), c.indice) << c.mot;
    }
    // An index outside 0 to 6 gives 0, the same word as index 0.
    EXPECT_EQ(no_page_pos_mot(7), 0u);
    EXPECT_EQ(no_page_pos_mot(-1), 0u);
    /* Words no popup writes still read as some position, by their bits. */
    EXPECT_EQ(no_page_pos_indice(0x1), 3);
    // Both column bits 0x100 and 0x200 are set and no row bit: 0x200 wins and the row falls to the
    // second, so the index is that of 514 (0x202).
    EXPECT_EQ(no_page_pos_indice(0x300), 4);
}

TEST(Feuille, GridTypedInTheUnitIsBounded)
{
    // One centimetre is 1000 units and one inch 2540, so 30 inches make 76200 and are cut to
    // 60000. Exactly 60 cm reaches the bound without being flagged, and a negative value gives 0,
    // also unflagged.
    const struct {
        double valeur;
        int32_t unite, unites;
        bool plafonne;
    } cas[] = {
        {100, UNITE_CM, 60000, true}, {60, UNITE_CM, 60000, false}, {0.2, UNITE_CM, 200, false},
        {1, UNITE_POUCE, 2540, false}, {30, UNITE_POUCE, 60000, true}, {0, UNITE_CM, 0, false},
        {-3, UNITE_CM, 0, false},     {1e300, UNITE_CM, 60000, true},
    };
    for (const auto& c : cas) {
        // Starts at the opposite of the expected flag, so a call that left it unwritten would fail
        // the check.
        bool plafonne = !c.plafonne;
        EXPECT_EQ(grille_saisir(c.valeur, c.unite, &plafonne), c.unites) << c.valeur;
        EXPECT_EQ(plafonne, c.plafonne) << c.valeur;
    }
    point g{};
    EXPECT_TRUE(grille_valider(200, 1000, &g));
    EXPECT_EQ(g, (point{500, 1000})) << "0.2 cm becomes 0.5 cm";
    point avant{7, 7};
    g = avant;
    EXPECT_FALSE(grille_valider(0, 1000, &g));
    EXPECT_EQ(g, avant) << "a 0 leaves the pair as it was";
}

TEST(Feuille, SavedPreferencesGoToAnotherDiagram)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d1 = diagramme_ajouter(b, m, 1), d2 = diagramme_ajouter(b, m, 1);
        fen_repres_garde g1(fen_repres_get(&d1)), g2(fen_repres_get(&d2));

        /* Loading preferences never saved changes nothing. */
        for (uint32_t n = PREF_PAGES_MONTRE; n <= PREF_GRILLE_MONTRE; ++n) prefs_supprimer(n);
        // The block is filled from the diagram and copied before the load, so the comparison below
        // shows what the load alone did.
        options_feuille_bloc a{}, avant{};
        options_feuille_bloc_creer(g1.get(), &a);
        avant = a;
        options_feuille_charger(&a);
        // Flags count as well as the eight data bytes: a value that turned null would differ even
        // with its bytes untouched.
        auto meme = [](const bd_valeur& x, const bd_valeur& y) {
            return x.flags == y.flags && std::memcmp(x.octets, y.octets, 8) == 0;
        };
        EXPECT_TRUE(meme(a.grille, avant.grille) && meme(a.grille_montre, avant.grille_montre) &&
                    meme(a.grille_active, avant.grille_active) && meme(a.page_montre, avant.page_montre) &&
                    meme(a.no_page_pos, avant.no_page_pos) && a.unite == avant.unite);

        /* Bottom Center, a 2 cm x 1.5 cm grid shown and active, in inches. */
        point grille{2000, 1500};
        std::memcpy(bd_val(&a.grille), &grille, sizeof grille);
        // The null flag has to go along with the copied bytes, or the block would still mark the
        // grid as null.
        a.grille.flags &= ~uint32_t(BD_VAL_NUL);
        const uint32_t pos = no_page_pos_mot(5), un = 1;
        for (auto* v : {&a.no_page_pos, &a.grille_montre, &a.grille_active, &a.page_montre}) {
            v->flags &= ~uint32_t(BD_VAL_NUL);
            std::memcpy(bd_val(v), v == &a.no_page_pos ? &pos : &un, 4);
        }
        a.unite = UNITE_POUCE;
        {
            bd_log_garde t(b, "sheet");
            options_feuille_appliquer(g1.get(), &a);
            t.fin();
        }
        options_feuille_sauver(&a);
        EXPECT_EQ(g1.get()->no_page_pos, 258u);
        char texte[64] = {};
        ASSERT_EQ(prefs_lire(PREF_TEXTE, PREF_GRILLE_TEXTE_X, texte, sizeof texte), PREFS_OK);
        // 2000 units over 2540 per inch is about 0.7874, since the block's unit was set to inches
        // before the save.
        EXPECT_NEAR(std::atof(texte), 2000 / 2540.0, 1e-9) << "the grid as text in the unit";

        options_feuille_bloc c{};
        options_feuille_bloc_creer(g2.get(), &c);
        options_feuille_charger(&c);
        {
            bd_log_garde t(b, "sheet");
            options_feuille_appliquer(g2.get(), &c);
            t.fin();
        }
        point lue{};
        ASSERT_TRUE(dg::lire_point(b, &d2, attr("diagramme", "grille"), &lue));
        // The grid came back through its text in inches, so a rounding of one unit is accepted.
        EXPECT_NEAR(lue.x, 2000, 1);
        EXPECT_NEAR(lue.y, 1500, 1);
        uint32_t mot = 0, unite = 0;
        dg::lire_entier(b, &d2, attr("diagramme", "no_page_pos"), &mot);
        EXPECT_EQ(no_page_pos_indice(mot), 5);
        EXPECT_TRUE(dg::lire_bool(b, &d2, attr("diagramme", "grille_montre"), false));
        EXPECT_TRUE(dg::lire_bool(b, &d2, attr("diagramme", "page_montre"), false));
        dg::lire_entier(b, &g2.get()->repres, attr("repres_velq", "unite_mesure"), &unite);
        EXPECT_EQ(unite, uint32_t(UNITE_POUCE));
    });
    EXPECT_TRUE(r.corps_execute);
}
