/*
** The Synon/2E small helpers: dates of SDF files, blanks of imported names,
** the width of SDF lines, the connectivity table, and the forms the SDF
** writer gives quoted texts and comments.
*/
#include "synon_test.h"

#include "modeller/workmodes/synon/sdf_int.h"

using namespace essai;

// The pivot lies between 50 and 51: year 50 becomes 2050 while 51 becomes 1951, and 99 gives 1999.
// The bytes hold month, day, hour, minute and second in that order, then a zero that the memcmp
// covers too.
TEST(SynonOutils, DatesSdfSuiventLeSiecleDeLAnneeSurDeuxChiffres)
{
    struct cas {
        const char* texte;
        uint16_t annee;
        uint8_t octets[6];
    } cas_[] = {
        {"12/31/99 23:59:58", 1999, {12, 31, 23, 59, 58, 0}},
        {"01/02/50 00:00:01", 2050, {1, 2, 0, 0, 1, 0}},
        {"01/02/51 10:11:12", 1951, {1, 2, 10, 11, 12, 0}},
    };
    for (const cas& c : cas_) {
        date_sdf d{};
        ASSERT_TRUE(date_sdf_lire(&d, c.texte, "%02hu/%02hu/%02hu %02hu:%02hu:%02hu")) << c.texte;
        EXPECT_EQ(d.annee, c.annee) << c.texte;
        EXPECT_EQ(0, std::memcmp(d.octets, c.octets, 6)) << c.texte;
    }
    date_sdf d{};
    // Only two of the six fields of the format can be read here, and a partial date is refused,
    // not completed with zeros.
    EXPECT_FALSE(date_sdf_lire(&d, "12/31", "%02hu/%02hu/%02hu %02hu:%02hu:%02hu"));
}

TEST(SynonOutils, BlancsRedondantsRemplaces)
{
    struct cas {
        const char *source, *remplacement, *attendu;
    } cas_[] = {
        {"  a  b ", "", "a b"},
        {"  a  b ", "_", "__a _b_"},
        {"Order  line", "_", "Order _line"},
        {"", "_", ""},
        {"abc", "_", "abc"},
        {"é  é", "_", "é _é"},
    };
    for (const cas& c : cas_) {
        // With an empty replacement, blanks at both ends go and inner runs shrink to one. With
        // "_", the first blank of an inner run stays and the others become "_", as do those at the
        // ends: "  a  b " gives "__a _b_".
        char sortie[64] = {};
        char* fin = texte_blancs_normaliser(sortie, c.source, c.remplacement);
        EXPECT_STREQ(sortie, c.attendu) << c.source;
        // The returned pointer stands on the terminating zero, so its distance from the buffer is
        // the length in bytes.
        EXPECT_EQ(*fin, 0);
        EXPECT_EQ(size_t(fin - sortie), std::strlen(c.attendu));
    }
}

TEST(SynonOutils, LargeurDesLignesSdf)
{
    EXPECT_EQ(sdf_ligne_largeur("CUSTOMER CODE"), 72u);
    EXPECT_EQ(sdf_ligne_largeur("ab\xe6\x97\xa5" "cd"), 70u);     /* one multi-byte character in the middle */
    EXPECT_EQ(sdf_ligne_largeur("ab\xe6\x97\xa5"), 70u);          /* ends inside a multi-byte run */
}

TEST(SynonOutils, TableDesConnectivitesEtFormesDuFichier)
{
    qor_run r = lancer([] {
        EXPECT_EQ(connectivite_trouver("0N11O"), nullptr);
        connectivites_charger();
        const connectivite* c = connectivite_trouver("0n11o");
        // An ASSERT leaves only the lambda; it has to stop here because the next line reads
        // through the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->genre, 2u);
        c = connectivite_trouver("0111N");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->genre, 1u);
        EXPECT_EQ(c->premier, 2);
        EXPECT_EQ(c->second, 1);
        EXPECT_EQ(connectivite_trouver("110NN"), nullptr);
        connectivites_liberer();
        EXPECT_EQ(connectivite_trouver("0111N"), nullptr);

        EXPECT_EQ(sdf_texte_echapper("O'Hara", ""), "O''Hara");
        // The second argument names the text turned back into a blank, the reverse of what
        // texte_blancs_normaliser does with "_". When it is empty, underscores stay as they are.
        EXPECT_EQ(sdf_texte_echapper("Order_line", "_"), "Order line");
        EXPECT_EQ(sdf_texte_echapper("Order_line", ""), "Order_line");

        /* 71 bytes with the full stop: one full line and an empty one. */
        std::vector<std::string> l = sdf_commentaire_lignes("." + std::string(70, 'a'));
        // The X brings the 71 bytes to the full width of 72 and announces a continuation, so a
        // second line must follow even though nothing is left to put in it.
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[0], "." + std::string(70, 'a') + "X");
        EXPECT_EQ(l[1], "");
        l = sdf_commentaire_lignes(".abc");
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0], ".abc");
    });
    EXPECT_EQ(r.statut, 0);
}
