/* Opening, finding and closing object screens: every concept of the product
** opens on its screen and closes with nothing left; a screen is reused for the
** same primary occurrence; the default page follows the concept (code 82). */
#include "ecran_test.h"

namespace {

TEST(EcranOuvrir, ATableOpensOnItsScreenWithItsNameAndClosesLeavingNothing)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        hmem h = et::ouvrir(t, "table");
        ASSERT_NE(h, 0u);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        const meta_element* nom = et::element(et::primaire(e), et::attr("table", "nom"));
        ASSERT_NE(nom, nullptr);
        const meta_page* p = nullptr;
        const meta_item* i = et::item_de(nom, &p);
        fenetre f = ecran_page_fenetre(h, p);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(dlg_libelle(f, int32_t(i->no_item)), "CUSTOMER");
        char titre[256] = "";
        fen_get_titre(f, titre, sizeof titre);
        EXPECT_STREQ(titre, "Table (1): CUSTOMER");
        ecran_liberer(h);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

} // namespace
