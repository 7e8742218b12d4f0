/*
** Page header and footer texts: the display form encoded and decoded back
** (literals quoted, quotes doubled, tags to one character), coded texts
** expanded segment by segment for a page, and the Functions and Special
** Characters dialog driven by scripted answers.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/rapport_entete.h"

using namespace essai;

TEST(RapportEntete, DisplayTextsEncodeAndDecodeBack)
{
    // Each pair is checked in both directions. In the fifth one the quoted v is plain text and the
    // bare v after it is the version number.
    struct cas {
        std::string affiche, code;
    } cas_[] = {
        {"Page <Page Number> of", "\"Page \"p\" of\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"<Center><Report Type>", "cr"},
        {"<Left Justified><Page Number><Right Justified><Date>", "<p>d"},
        {"<Schema Name> v<Version Number>", "m\" v\"v"},
        {"", ""},
    };
    qor_run r = lancer([&] {
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.affiche);
            EXPECT_EQ(entete_coder(c.affiche), c.code);
            EXPECT_EQ(entete_decoder(c.code), c.affiche);
        }
        EXPECT_EQ(entete_decoder("cd"), "<Center><Date>");
        EXPECT_EQ(entete_decoder("\"open"), "open") << "an unterminated literal ends at the text's end";
        EXPECT_EQ(entete_decoder("zc"), "<Center>") << "a character that is no function gives nothing";
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportEntete, CodedTextsExpandSegmentBySegment)
{
    // The values that the codes take for this page: p gives 7, d the date, r the report type and m
    // the schema name.
    entete_valeurs v;
    v.page = 7;
    v.date = "12/16/26";
    v.type = "Table";
    v.modele = "Sales";
    // Expands a whole code and puts each segment's alignment character before its text. The loop
    // relies on every call moving the cursor forward; the alignment comes back through the first
    // argument.
    auto segments = [&](const std::string& code) {
        std::vector<std::string> s;
        size_t curseur = 0;
        while (curseur < code.size()) {
            char a = 0;
            std::string t = entete_segment_developper(&a, code, &curseur, v);
            s.push_back(std::string(1, a) + t);
        }
        return s;
    };
    EXPECT_EQ(segments("<p>d"), (std::vector<std::string>{"<7", ">12/16/26"}));
    // The c closes the first segment and opens the second, so the literal and the page number are
    // joined but the report type stands apart.
    EXPECT_EQ(segments("\"Page \"pcr"), (std::vector<std::string>{"<Page 7", "cTable"})) << "a literal first is left-aligned";
    // The doubled quote inside the literal comes out as a single one, and no alignment code leaves
    // the text on the left.
    EXPECT_EQ(segments("m\"-\"\"x\""), (std::vector<std::string>{"<Sales-\"x"}));
}

TEST(RapportEntete, TheDialogAppendsTagsAndCancelKeepsTheText)
{
    qor_run r = lancer([&] {
        std::vector<std::string> tags = car_speciaux_vecteur(LISTE_ENTETE_FONCTIONS, "schema");
        ASSERT_EQ(tags.size(), 11u);
        EXPECT_EQ(tags[4], "<Schema Name>");
        EXPECT_EQ(tags[5], "<Version Number>") << "only the part before the bar";
        std::string texte = "Page ";
        bool append_inactif = false;
        // The answer is queued before the dialog opens and runs while it is up. Item 6 is the list
        // of tags, 3 appends the chosen one, 1 accepts and 2 cancels.
        gui_repondre_dialogue([&](fenetre dlg) {
            // Read before anything is chosen in the list, when there is nothing to append yet.
            append_inactif = !dlg_est_actif_item(dlg, 3);
            simul_liste_choisir(dlg, 6, 9);
            simul_presser(dlg, 3);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(car_speciaux_dlg(0, &texte, tags, LISTE_ENTETE_TITRES, 0), 1);
        EXPECT_TRUE(append_inactif);
        EXPECT_EQ(texte, "Page <Page Number>");
        gui_repondre_dialogue([&](fenetre dlg) {
            // A double click on a tag, then Cancel: whatever the dialog holds by then, the
            // caller's text must come back as it was.
            simul_liste_double_clic(dlg, 6, 8);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(car_speciaux_dlg(0, &texte, tags, LISTE_ENTETE_TITRES, 1), 0);
        EXPECT_EQ(texte, "Page <Page Number>");
    });
    ASSERT_TRUE(r.corps_execute);
}
