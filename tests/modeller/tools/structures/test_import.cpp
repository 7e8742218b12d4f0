/*
** Imported external structures: flat parent/child rows become compositions
** placed along a path of parents, existing components are updated rather
** than duplicated, data types become domains found without regard to case,
** connectivities are completed, and a row without a category stops the pass.
*/
#include "structures_test.h"

using namespace essai;

namespace {

// One imported row. Rows are brace-initialised by position, so the field order matters and
// trailing fields may be left out. A null pointer leaves its attribute unset, except for fils,
// which is written without a test and must not be null.
struct ligne {
    const char* pere;
    const char* fils;
    uint32_t categorie;   /* 0: none */
    const char* type = nullptr;
    const char* pmax = nullptr;
    const char* smax = nullptr;
};

// Writes the rows in one logged step, numbered from 1 in vector order. A category of 0 is not
// stored at all, which is how a test produces a row without one.
void lignes_poser(bd_base* b, const modele& m, const std::vector<ligne>& v)
{
    bd_log_garde g(b, "rows");
    uint32_t numero = 0;
    for (const ligne& l : v) {
        ii x{};
        bdut_add(b, &x, mf::comp("struct_ext"));
        entier_poser(b, x, "struct_ext", "numero", ++numero);
        lier(b, x, "struct_ext", "le_projet", m.projet);
        if (l.pere) texte_poser(b, x, "struct_ext", "pere_nom", l.pere);
        texte_poser(b, x, "struct_ext", "fils_nom", l.fils);
        if (l.categorie) entier_poser(b, x, "struct_ext", "categorie", l.categorie);
        if (l.type) texte_poser(b, x, "struct_ext", "fils_type", l.type);
        if (l.pmax) texte_poser(b, x, "struct_ext", "prefix_max", l.pmax);
        if (l.smax) texte_poser(b, x, "struct_ext", "suffix_max", l.smax);
        // The same parent alias goes on every row; the first test reads it back on the structure
        // the import creates.
        texte_poser(b, x, "struct_ext", "pere_alias", "ALIAS");
    }
    finir(b, g);
}

// Runs one import pass and returns its two status words. Both start at 9, so a word the import
// failed to set would show up in the comparison instead of passing as 0. The call itself must
// return 1 even when the pass stops early.
std::array<uint32_t, 2> convertir(bd_base* b, const modele& m)
{
    uint32_t statut[2] = {9, 9};
    bd_log_garde g(b, "import");
    EXPECT_EQ(structures_import_convertir(statut, &m.projet), 1);
    finir(b, g);
    return {statut[0], statut[1]};
}

// Gives both connectivities as one string, prefix first, such as "0..N 1..1". An unset bound reads
// as "<null>".
std::string connectivite(bd_base* b, const ii& ss)
{
    return texte(b, ss, "sous_struct", "prefix_min") + ".." + texte(b, ss, "sous_struct", "prefix_max") + " " +
           texte(b, ss, "sous_struct", "suffix_min") + ".." + texte(b, ss, "sous_struct", "suffix_max");
}

}  // namespace

TEST(Import, RowsBecomeCompositionsTwiceWithoutDuplicates)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        {
            bd_log_garde g(b, "domain");
            ii sgbd{};
            bdut_add(b, &sgbd, mf::comp("sgbd"));
            lier(b, sgbd, "sgbd", "le_projet", m.projet);
            entier_poser(b, sgbd, "sgbd", "id", 18);
            texte_poser(b, sgbd, "sgbd", "nom", "LOGICAL");
            ii d{};
            bdut_add(b, &d, mf::comp("domaine"));
            lier(b, d, "domaine", "le_projet", m.projet);
            // Mixed case on purpose: the AMOUNT row asks for "MONEY" and must find this domain
            // rather than create another.
            texte_poser(b, d, "domaine", "nom", "Money");
            finir(b, g);
        }
        // LINE is the child of the first row and the parent of the second, so AMOUNT must land one
        // level down. The lower-case "order" must still reach ORDER.
        std::vector<ligne> v = {
            {"ORDER", "LINE", 2, nullptr, nullptr, "1"},
            {"LINE", "AMOUNT", 1, "MONEY"},
            {"order", "TOTAL", 1, "COUNT"},
            {"ORDER", "SHIP", 2},
        };
        // A pass consumes its rows, so they are laid down again for the second one. The same
        // expectations then hold for both: the first pass creates, the second must find and
        // update.
        for (int fois = 0; fois < 2; ++fois) {
            SCOPED_TRACE(fois);
            lignes_poser(b, m, v);
            EXPECT_EQ(convertir(b, m), (std::array<uint32_t, 2>{1, 0}));
            EXPECT_EQ(voisins(b, m.projet, "projet", "les_struct_ext").size(), 0u);
            ASSERT_EQ(voisins(b, m.projet, "projet", "les_structure").size(), 1u);
            ii order = voisins(b, m.projet, "projet", "les_structure")[0];
            EXPECT_EQ(texte(b, order, "structure", "alias"), "ALIAS");
            ii r = racine(b, order);
            std::vector<ii> e = st::enfants(b, &r);
            ASSERT_EQ(e.size(), 3u);
            // Joining the names checks the three children and their order in one comparison.
            EXPECT_EQ(texte(b, e[0], "sous_struct", "nom") + texte(b, e[1], "sous_struct", "nom") +
                          texte(b, e[2], "sous_struct", "nom"),
                      "LINETOTALSHIP");
            EXPECT_EQ(fils(b, noeud_de(b, e[0])).size(), 1u);
            ii n0 = noeud_de(b, e[0]);
            ii amount = st::enfants(b, &n0)[0];
            EXPECT_EQ(texte(b, suivre(b, amount, "sous_struct", "le_domaine"), "domaine", "nom"), "Money");
            EXPECT_EQ(texte(b, suivre(b, e[1], "sous_struct", "le_domaine"), "domaine", "nom"), "COUNT");
            // LINE gave only a suffix maximum of 1, and the rest is filled in: 0..N and 1..1. SHIP
            // gave neither maximum and gets 0..1 on both sides. AMOUNT, an element, has 1..1 as
            // prefix and no suffix.
            EXPECT_EQ(connectivite(b, e[0]), "0..N 1..1");
            EXPECT_EQ(connectivite(b, e[2]), "0..1 0..1");
            EXPECT_EQ(connectivite(b, amount), "1..1 <null>..<null>");
        }
        // Counted after both passes: Money from the setup and COUNT from the TOTAL row, with no
        // copies.
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_domaine").size(), 2u);
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_type_base").size(), 2u);
    });
}

TEST(Import, RowWithoutCategoryStopsThePass)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // With no rows to convert, the call still succeeds and both status words are 0.
        EXPECT_EQ(convertir(b, m), (std::array<uint32_t, 2>{0, 0}));
        // A is converted and its row consumed. B has no category and stops the pass, so C is not
        // reached although it is valid: two rows remain and ORDER holds only A.
        lignes_poser(b, m, {{"ORDER", "A", 1}, {"ORDER", "B", 0}, {"ORDER", "C", 1}});
        EXPECT_EQ(convertir(b, m), (std::array<uint32_t, 2>{1, 1}));
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_struct_ext").size(), 2u);
        ii order = voisins(b, m.projet, "projet", "les_structure")[0];
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"A:10"}));
    });
}

TEST(Import, AComponentImportedAgainAfterTheLargestSequenceStaysLast)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{};
        {
            bd_log_garde g(b, "structure");
            order = structure(b, m, "ORDER");
            composant(b, m, racine(b, order), "Y", SS_ELEMENT, 10);
            // A step of 10 after 65530 gives 65540, which does not fit in 16 bits. The expected
            // result has the siblings renumbered from 10, with Y moved from first place to last.
            composant(b, m, racine(b, order), "X", SS_ELEMENT, 65530);
            finir(b, g);
        }
        lignes_poser(b, m, {{"ORDER", "Y", 1}});
        EXPECT_EQ(convertir(b, m), (std::array<uint32_t, 2>{1, 0}));
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"X:10", "Y:20"}));
    });
}
