/*
** The RTF writer, byte for byte: escapes of texts, fonts and styles, the
** document header, paragraphs, borders and table rows with their frames,
** and the in-table state that decides how paragraphs end.
*/
#include "tests/modeller/reports/rapports_test.h"

#include "platform/base/mm.h"

namespace {

using namespace rt;

// The byte that starts each unit picks its form. Carriage returns vanish, a newline becomes \par
// and a tab \tab, while braces and backslashes gain a backslash. A byte above 127 is tried as the
// start of a UTF-8 character before it is written alone as \'hh. U+FF01 is 65281, beyond signed 16
// bits, so it comes out as 65281 - 65536 = -255.
TEST(Rtf, TextsAreEscapedByTheirFirstByte)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* texte;
            const char* attendu;
        } const cas_[] = {
            {"", ""},
            {"\r\r\r", ""},
            {"plain text", "plain text"},
            {"a{b}", "a\\{b\\}"},
            {"C:\\dir", "C:\\\\dir"},
            {"one\ntwo", "one\\par two"},
            {"a\tb", "a\\tab b"},
            {"\\\r", "\\\\"},
            {"x\r\ny", "x\\par y"},
            {"\xe9t\xe9", "\\'e9t\\'e9"},                 /* a lone byte above 127 */
            {"\xc3t", "\\'c3t"},                           /* a character cut short */
            /* A UTF-8 character is one Unicode escape, signed 16-bit, with the
            ** ANSI byte of a Latin-1 letter or "?" for readers without Unicode. */
            {"\xc3\xa9t\xc3\xa9", "\\u233\\'e9t\\u233\\'e9"},
            {"a\xc2\xa0" "b", "a\\u160\\'a0b"},
            {"\xe2\x82\xac 5", "\\u8364? 5"},
            {"\xe6\x97\xa5{", "\\u26085?\\{"},
            {"\xef\xbc\x81", "\\u-255?"},
            {"\xf0\x9f\x98\x80!", "\\u-10179?\\u-8704?!"},     /* above U+FFFF: a surrogate pair */
            {"\x95 item", "\\bullet  item"},
            {"a\xa0" "b", "a\\~b"},
        };
        for (const cas& c : cas_) {
            // A new writer per case keeps the expected text free of what earlier cases wrote.
            ecrivain w;
            rtf_texte_ecrire(&w.e, c.texte);
            EXPECT_EQ(w.texte(), c.attendu) << c.texte;
        }
        /* On a platform whose bytes 149 and 160 are plain characters. */
        rtf_sans_car_nommes = 1;
        ecrivain w;
        rtf_texte_ecrire(&w.e, "\x95\xa0{");
        // The flag is global and outlives this writer, so it goes back to 0 as soon as the text is
        // written; left at 1, later texts would lose \bullet and \~.
        rtf_sans_car_nommes = 0;
        EXPECT_EQ(w.texte(), "\\'95\\'a0\\{");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u) << "the escape buffer is released";
}

TEST(Rtf, TwipsAreTruncatedTowardZero)
{
    // The factor is 1440 / 2540: 3000 gives 1700.79, cut to 1700, and -3000 gives -1700 where
    // rounding down would give -1701.
    EXPECT_EQ(rtf_vers_twips(3000), 1700);
    EXPECT_EQ(rtf_vers_twips(-3000), -1700);
    EXPECT_EQ(rtf_vers_twips(2000), 1133);
    EXPECT_EQ(rtf_vers_twips(0), 0);
    EXPECT_EQ(rtf_vers_twips(2540), 1440);
    // The product by 1440 does not fit in 32 bits, so this case fails if the conversion multiplies
    // in a 32-bit integer.
    EXPECT_EQ(rtf_vers_twips(INT32_MAX), 1217471043);
}

TEST(Rtf, FontEntriesCarryTheirCharacterFormat)
{
    // \fs counts half-points, so a size of 12 is written \fs24. Bold, italic and underline keep
    // that order whatever the flags, and a struck-out font adds no word of its own.
    qor_run r = qor_lancer({}, [] {
        struct cas {
            uint32_t numero;
            fonte f;
            const char* attendu;
        } const cas_[] = {
            {3, police("Arial", 12, FONTE_GRAS | FONTE_ITALIQUE | FONTE_SOULIGNE), "{\\plain\\f3\\b\\i\\ul\\fs24 x}"},
            {1, police("Arial", 10, FONTE_GRAS), "{\\plain\\f1\\b\\fs20 x}"},
            {0, police("Times", 9, FONTE_ITALIQUE), "{\\plain\\f0\\i\\fs18 x}"},
            {12, police("Courier", 8, FONTE_BARRE), "{\\plain\\f12\\fs16 x}"},
        };
        for (const cas& c : cas_) {
            ecrivain w;
            hmem f = rtf_fonte_creer(&w.e, c.numero, &c.f);
            // The text sits in its own brace group, so its font ends with the closing brace and
            // the text after it keeps the paragraph's format.
            EXPECT_EQ(w.apres([&] { rtf_texte_fonte_ecrire(&w.e, f, "x"); }), c.attendu);
            rtf_fonte_liberer(ctx(), f);
        }
        ecrivain w;
        fonte p = police("Arial", 10, FONTE_GRAS);
        // A font can be made before there is a writer: it is created with a null one here, then
        // used with w.
        hmem f = rtf_fonte_creer(nullptr, 1, &p);
        // Written bare, the font has no group to end it and stays in force; the final space closes
        // the last control word, so text that follows cannot be read as part of \fs20.
        EXPECT_EQ(w.apres([&] { rtf_fonte_ecrire(&w.e, f); }), "\\f1\\b\\fs20 ");
        EXPECT_EQ(w.apres([&] { rtf_texte_fonte_ecrire(&w.e, f, "a{b}"); }), "{\\plain\\f1\\b\\fs20 a\\{b\\}}");
        rtf_fonte_liberer(ctx(), f);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Rtf, StylesFormatAlignmentTabsAndIndents)
{
    qor_run r = qor_lancer({}, [] {
        ecrivain w;   /* margins of 2000 on both sides: 1133 twips each */
        fonte p = police("Arial", 10);
        hmem f = rtf_fonte_creer(&w.e, 0, &p);
        // Each pair is a flag and a distance, for first line, left and right in turn. A flag of 0
        // leaves its word out, which is why no \ri appears for the third pair.
        const rtf_retraits retraits{1, -3000, 1, 3000, 0, 0};
        // Stops are measured from the left margin. The text is 9974 twips wide, so the centre stop
        // falls at 4987 and the right one at 9974; the last stop, 3000, converts to 1700.
        const rtf_tabulation tabs[] = {
            {0, 0, RTF_TAB_CENTRE_ZONE}, {2, 0, RTF_TAB_BORD_DROIT}, {1, 0, RTF_TAB_BORD_GAUCHE},
            {1, 3000, RTF_TAB_POSITION},
        };
        struct cas {
            int32_t alignement;
            uint32_t nb_tabs;
            const rtf_retraits* retraits;
            const char* nom;
            const char* attendu;
        } const cas_[] = {
            {RTF_JUSTIFIE, 0, &retraits, "Attribute", "{\\s4\\qj\\f0\\fs20\\fi-1700\\li1700\\sbasedon0 Attribute;}"},
            {RTF_GAUCHE, 0, nullptr, "Normal", "{\\s4\\ql\\f0\\fs20\\sbasedon0 Normal;}"},
            {RTF_DROITE, 0, nullptr, "R", "{\\s4\\qr\\f0\\fs20\\sbasedon0 R;}"},
            {RTF_CENTRE, 4, nullptr, "Tabs",
             "{\\s4\\qc\\f0\\fs20\\tqc\\tx4987\\tqr\\tx9974\\tx0\\tx1700\\sbasedon0 Tabs;}"},
        };
        for (const cas& c : cas_) {
            // The same array is passed each time, but the count decides how much of it is used:
            // with 0 the style has no tab words at all.
            hmem s = rtf_style_creer(&w.e, 4, c.nom, f, c.alignement, c.nb_tabs, tabs, c.retraits);
            ecrivain doc;
            // A style's text shows only through a header's style sheet, so each case writes a
            // small document with no fonts, which leaves \fonttbl empty.
            rtf_entete(&doc.e, 0, nullptr, 1, &s);
            EXPECT_EQ(doc.texte(), std::string("{\\rtf1\\ansi{\\fonttbl}{\\stylesheet") + c.attendu +
                                       "}\\margl1133\\margr1133\\margt1700\\margb566")
                << c.nom;
            rtf_style_liberer(ctx(), s);
        }
        char t[40];
        rtf_retraits_formater(t, sizeof t, &retraits);
        EXPECT_STREQ(t, "\\fi-1700\\li1700");
        // The capacity includes the terminating zero: 6 leaves room for the five characters of
        // \fi-1, and the cut may fall inside a number.
        rtf_retraits_formater(t, 6, &retraits);
        EXPECT_STREQ(t, "\\fi-1") << "cut at the capacity";
        rtf_retraits_formater(t, sizeof t, nullptr);
        EXPECT_STREQ(t, "");
        rtf_fonte_liberer(ctx(), f);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Rtf, AWholeDocument)
{
    qor_run r = qor_lancer({}, [] {
        ecrivain w;
        fonte a = police("Arial", 10), t = police("Times New Roman", 12, FONTE_GRAS);
        hmem fontes[2] = {rtf_fonte_creer(&w.e, 0, &a), rtf_fonte_creer(&w.e, 1, &t)};
        hmem style = rtf_style_creer(&w.e, 1, "Normal", fontes[0], RTF_GAUCHE, 0, nullptr, nullptr);
        /* The style keeps its own copy: the font may go first. */
        rtf_entete(&w.e, 2, fontes, 1, &style);
        rtf_mot_ecrire(&w.e, RTF_SECTD);
        // Given a style, the paragraph repeats the style's alignment and font after \s1, as a
        // style number alone would not format the text for a reader that ignores the style sheet.
        rtf_paragraphe_debut(&w.e, nullptr, 0, nullptr, 0, style);
        rtf_texte_ecrire(&w.e, "Tables {3}");
        rtf_paragraphe_fin(&w.e);
        const rtf_retraits r{0, 0, 1, 1000, 1, 500};
        const rtf_bordure b[] = {{4, 1}};
        // Without a style the paragraph takes its indents, then the font, then the borders. 1000
        // and 500 become \li566 and \ri283, and side 4 with style 1 becomes \brdrb\brdrs.
        rtf_paragraphe_debut(&w.e, &r, 1, b, fontes[1], 0);
        rtf_puce_ecrire(&w.e);
        rtf_texte_fonte_ecrire(&w.e, fontes[0], "x");
        rtf_paragraphe_fin(&w.e);
        rtf_mot_ecrire(&w.e, RTF_PAGE);
        // Numbers are written with no space before or after, so -12 and the 1700 twips of 3000 run
        // together behind \page as -121700.
        rtf_entier_ecrire(&w.e, -12);
        rtf_twips_ecrire(&w.e, 3000);
        rtf_mot_ecrire(&w.e, RTF_SECT);
        rtf_mot_ecrire(&w.e, RTF_FIN);
        EXPECT_EQ(w.texte(),
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                  "{\\stylesheet{\\s1\\ql\\f0\\fs20\\sbasedon0 Normal;}}"
                  "\\margl1133\\margr1133\\margt1700\\margb566"
                  "\\sectd"
                  "\\pard\\plain\\s1\\ql\\f0\\fs20 Tables \\{3\\}\\par "
                  "\\pard\\plain\\li566\\ri283\\f1\\b\\fs24\\brdrb\\brdrs \\bullet {\\plain\\f0\\fs20 x}\\par "
                  "\\page-121700\\sect}");
        rtf_fonte_liberer(ctx(), fontes[0]);
        rtf_fonte_liberer(ctx(), fontes[1]);
        rtf_style_liberer(ctx(), style);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Rtf, ParagraphBorders)
{
    // Sides 1 to 5 are right, left, top, bottom and box. Target 2 puts cl before the side word for
    // a table cell; target 7 writes the style without a side, and an unknown side and style write
    // nothing.
    qor_run r = qor_lancer({}, [] {
        struct cas {
            rtf_bordure b;
            int32_t cible;
            const char* attendu;
        } const cas_[] = {
            {{1, 1}, 1, "\\brdrr\\brdrs"},   {{2, 2}, 1, "\\brdrl\\brdrth"},  {{3, 3}, 1, "\\brdrt\\brdrsh"},
            {{4, 4}, 1, "\\brdrb\\brdrdb"},  {{5, 5}, 1, "\\box\\brdrhair"}, {{1, 1}, 2, "\\clbrdrr\\brdrs"},
            {{4, 2}, 2, "\\clbrdrb\\brdrth"}, {{3, 1}, 7, "\\brdrs"},         {{9, 9}, 1, ""},
        };
        for (const cas& c : cas_) {
            ecrivain w;
            rtf_bordures_ecrire(&w.e, 1, &c.b, c.cible);
            EXPECT_EQ(w.texte(), c.attendu) << c.b.cote << "/" << c.b.style << " target " << c.cible;
        }
        ecrivain w;
        const rtf_bordure boite{5, 1};
        // The flag is needed because a call that raised nothing would otherwise pass through the
        // try block unnoticed.
        bool leve = false;
        try {
            erreur_cadre cadre(ctx());
            rtf_bordures_ecrire(&w.e, 1, &boite, 2);
        } catch (const erreur_qor& e) {
            leve = true;
            EXPECT_EQ(e.code, 0);
        }
        EXPECT_TRUE(leve) << "a boxed table cell is refused";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Rtf, TableRowsAndTheirFrames)
{
    // Kinds 1, 2 and 3 are the top, inner and bottom rows of a frame, and 0 has none. The first
    // cell takes the left border and the last the right one; top and bottom rows add theirs to
    // every cell. Style 3 is hairline at left and top, thick at right and bottom.
    qor_run r = qor_lancer({}, [] {
        const rtf_bordure propre[] = {{4, 4}};
        struct cas {
            int32_t genre, style, retrait;
            uint32_t nb;
            const char* attendu;
        } const cas_[] = {
            /* One cell of a top row with a shadow: light left and top, heavy right. */
            {1, 3, 0, 1, "\\trowd\\clbrdrl\\brdrhair\\clbrdrt\\brdrhair\\clbrdrr\\brdrth\\cellx9974"},
            {1, 1, 0, 3,
             "\\trowd\\clbrdrl\\brdrs\\clbrdrt\\brdrs\\cellx1133\\clbrdrt\\brdrs\\cellx2267"
             "\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\cellx9974"},
            /* The middle cell of an inner row has no frame border. */
            {2, 1, 1000, 3, "\\trowd\\trleft566\\clbrdrl\\brdrs\\cellx1133\\cellx2267\\clbrdrr\\brdrs\\cellx9974"},
            {2, 4, 0, 1, "\\trowd\\clbrdrl\\brdrdb\\clbrdrr\\brdrdb\\cellx9974"},
            {3, 3, 0, 2, "\\trowd\\clbrdrl\\brdrhair\\clbrdrb\\brdrth\\cellx1133\\clbrdrb\\brdrth\\clbrdrr\\brdrth\\cellx9974"},
            {0, 1, -500, 2, "\\trowd\\trleft-283\\cellx1133\\cellx2267"},
        };
        for (const cas& c : cas_) {
            /* Cells at 2 cm, 4 cm, then the right margin. */
            rtf_cellule cellules[3] = {{2000, 0, nullptr}, {4000, 0, nullptr}, {RTF_BORD_MARGE, 0, nullptr}};
            // The last cell used must reach the right margin for the expected \cellx9974, so the
            // margin cell is moved down when fewer than three are passed.
            if (c.nb == 1) cellules[0] = cellules[2];
            if (c.nb == 2 && c.genre == 3) cellules[1] = cellules[2];
            ecrivain w;
            rtf_ligne_tableau(&w.e, c.genre, uint32_t(c.style), c.retrait, c.nb, cellules);
            EXPECT_EQ(w.texte(), c.attendu) << "frame " << c.genre << " style " << c.style;
        }
        /* The cell's own borders follow the frame's. */
        ecrivain w;
        rtf_cellule une{3000, 1, propre};
        // A single cell is both first and last, so it takes left, bottom and right from the frame.
        // Its own bottom border comes after, giving \clbrdrb twice, the second time double.
        rtf_ligne_tableau(&w.e, 3, 1, 0, 1, &une);
        EXPECT_EQ(w.texte(), "\\trowd\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrdb\\cellx1700");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Rtf, ParagraphsInsideATableEndWithTheirCells)
{
    qor_run r = qor_lancer({}, [] {
        ecrivain w;
        rtf_cellule c{RTF_BORD_MARGE, 0, nullptr};
        // No row is open yet, so the paragraph ends with \par.
        rtf_paragraphe_fin(&w.e);
        // Starting a row switches the writer to its in-table state: the next paragraph gets
        // \intbl, and its end writes nothing because \cell closes it.
        rtf_ligne_tableau(&w.e, 0, 0, 0, 1, &c);
        rtf_paragraphe_debut(&w.e, nullptr, 0, nullptr, 0, 0);
        rtf_texte_ecrire(&w.e, "cell");
        rtf_paragraphe_fin(&w.e);
        rtf_mot_ecrire(&w.e, RTF_CELLULE);
        // Ending the row also leaves the in-table state; without that, the last paragraph would
        // still carry \intbl and lose its \par.
        rtf_ligne_fin(&w.e);
        rtf_paragraphe_debut(&w.e, nullptr, 0, nullptr, 0, 0);
        rtf_paragraphe_fin(&w.e);
        EXPECT_EQ(w.texte(), "\\par \\trowd\\cellx9974\\pard\\plain\\intbl cell\\cell \\row\\pard\\plain \\par ");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Rtf, TextsOfStringListsAndCallersWords)
{
    qor_run r = qor_lancer({}, [] {
        ecrivain w;
        fonte p = police("Arial", 10);
        hmem f = rtf_fonte_creer(&w.e, 2, &p);
        /* Entry 13 of the vocabulary holds braces: they are escaped like any text. */
        rtf_texte_liste_ecrire(&w.e, LISTE_RTF_MOTS, RTF_FEUILLE_ENTREE);
        // The same entry that rtf_mot_ecrire writes as a control word is escaped here, and its
        // backslash is doubled.
        rtf_texte_liste_fonte_ecrire(&w.e, f, LISTE_RTF_MOTS, RTF_CELLULE);
        // These words go out unescaped, so their braces open and close real groups: each header or
        // footer start needs its matching end word.
        for (uint32_t i : {RTF_ENTETE_PAGE, RTF_ENTETE_PAGE_FIN, RTF_PIED_PAGE, RTF_PIED_PAGE_FIN, RTF_DATE,
                           RTF_NO_PAGE, RTF_HEURE, RTF_TDM_FIN})
            rtf_mot_ecrire(&w.e, i);
        EXPECT_EQ(w.texte(), "\\{%s0\\\\sbasedon0 %s1;\\}{\\plain\\f2\\fs20 \\\\cell }"
                             "{\\header}{\\footer}\\chdate \\chpgn \\chtime}}");
        rtf_fonte_liberer(ctx(), f);
    });
    EXPECT_TRUE(r.corps_execute);
}

}  // namespace
