/*
** The dialog, menu and bitmap kinds of the resource compiler: what they
** write is what the GUI reads back, and faulty blocks name the place to fix.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/menu.h"
#include "platform/base/res.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace rescomp;

namespace {

// "gui.qrs" is only the name that messages show; the text itself comes from the argument.
compilation compiler(const std::string& texte)
{
    compilation c;
    c.sources.push_back("gui.qrs");
    compiler_texte(c, "gui.qrs", texte);
    return c;
}

// The fixed text returned for an accepted source contains none of the wanted fragments, so a fault
// that goes unnoticed fails the test.
std::string erreur_de(const std::string& texte)
{
    try {
        compiler(texte);
    } catch (const erreur_source& e) {
        return e.what();
    }
    return "(no error)";
}

// The reference is valid only as long as the compilation, so callers keep that in a variable. at()
// throws if the resource is missing.
const std::vector<uint8_t>& octets(const compilation& c, uint32_t type, uint32_t id)
{
    return c.ressources().at({type, id}).octets;
}

TEST(RescompGui, DialogReadsBackAsWritten)
{
    // In a raw string the \n of "A\nB" reaches the resource compiler as a backslash and an n. The
    // compiler must turn it into a newline, which is what the check on the combo's text expects.
    compilation c = compiler(R"(
        dialog 100 "Person" 200 120 {
            resizable
            text   3 "Name:"  10 10 40 12
            edit   4 ""       55 10 100 12 password disabled
            combo  9 "A\nB"   10 95 80 60 editable sorted
            custom 11 "1 4 4" "CASIER" 100 95 40 40
            button 1 "OK"     90 100 50 14 default
        })");
    const auto& o = octets(c, RES_DIALOG, 100);
    dlg_modele m;
    ASSERT_EQ(dlg_modele_decoder(o.data(), o.size(), &m), 1);
    EXPECT_EQ(m.id, 100);
    EXPECT_EQ(m.titre, "Person");
    EXPECT_EQ(m.style, DLG_REDIMENSIONNABLE);
    EXPECT_EQ(m.cx, 200);
    ASSERT_EQ(m.controles.size(), 5u);
    EXPECT_EQ(m.controles[1].genre, CTL_EDIT);
    EXPECT_EQ(m.controles[1].style, STYLE_MOT_PASSE | STYLE_INACTIF);
    EXPECT_EQ(m.controles[1].cx, 100);
    EXPECT_EQ(m.controles[2].genre, CTL_COMBO);
    EXPECT_EQ(m.controles[2].texte, "A\nB");
    EXPECT_EQ(m.controles[2].style, STYLE_SAISIE | STYLE_TRI);
    // A custom control takes two texts in the source: the first becomes its text, the second its
    // class.
    EXPECT_EQ(m.controles[3].classe, "CASIER");
    EXPECT_EQ(m.controles[3].texte, "1 4 4");
    EXPECT_EQ(m.controles[4].genre, CTL_BOUTON);
    EXPECT_EQ(m.controles[4].style, STYLE_DEFAUT);
}

TEST(RescompGui, MenuReadsBackAsWritten)
{
    compilation c = compiler(R"(
        menu 1000 {
            popup 0x200 "&File" {
                item 517 "&New"
                separator
                item 533 "E&xit" disabled checked
            }
            item 32001 "&About"
        })");
    const auto& o = octets(c, RES_MENU, 1000);
    menu_modele m;
    ASSERT_EQ(menu_modele_decoder(o.data(), o.size(), &m), 1);
    EXPECT_EQ(m.id, 1000);
    // Only the popup and the last item are direct children; the popup holds its own three, where
    // the separator takes a place like an item.
    ASSERT_EQ(m.enfants.size(), 2u);
    const menu_modele& fichier = m.enfants[0];
    EXPECT_EQ(fichier.id, 0x200);
    ASSERT_EQ(fichier.enfants.size(), 3u);
    EXPECT_EQ(fichier.enfants[1].genre, MENU_SEPARATEUR);
    EXPECT_TRUE(fichier.enfants[2].inactif);
    EXPECT_TRUE(fichier.enfants[2].coche);
    EXPECT_EQ(m.enfants[1].texte, "&About");
    EXPECT_EQ(m.texte, "");

    /* A context menu's title, after its number; the items are read as without one. */
    compilation ct = compiler("menu 9984 \"Graphics Objects\" {\n item 9985 \"Copy\"\n separator\n item 9987 \"Hide\" }");
    const auto& t = octets(ct, RES_MENU, 9984);
    // m still holds the two children of the first menu, so the count of 3 below also checks that
    // decoding replaces them and does not append, which would give 5.
    ASSERT_EQ(menu_modele_decoder(t.data(), t.size(), &m), 1);
    EXPECT_EQ(m.id, 9984);
    EXPECT_EQ(m.texte, "Graphics Objects");
    ASSERT_EQ(m.enfants.size(), 3u);
    EXPECT_EQ(m.enfants[2].texte, "Hide");
    /* A block cut inside the title is refused. */
    EXPECT_EQ(menu_modele_decoder(t.data(), 10, &m), 0);
}

TEST(RescompGui, FaultyBlocksNameThePlace)
{
    // The place is that of the repeated number, not of its keyword: in " edit 4" the 4 is at
    // column 7. In a menu, popups and items share one set of numbers, so "popup 5" clashes with
    // "item 5".
    struct cas {
        const char* source;
        const char* attendu;
    } cas_[] = {
        {"dialog 1 \"T\" 10 10 {\n edit 4 \"\" 1 1 1 1\n edit 4 \"\" 1 1 1 1 }", "gui.qrs:3:7: item 4 appears twice"},
        {"dialog 1 \"T\" 10 10 {\n slider 4 \"\" 1 1 1 1 }", "gui.qrs:2:2: expected a control kind"},
        {"dialog 1 \"T\" 10 10 {\n edit 4 \"\" 1 1 1 }", "the control's height"},
        {"menu 7 {\n item 5 \"a\"\n popup 5 \"b\" { } }", "gui.qrs:3:8: item 5 appears twice in menu 7"},
        {"menu 7 { item 5 \"a\"", "menu 7 is not closed"},
        {"bitmap 3 \"absent.bmp\"", "cannot read the file"},
    };
    // Searches anywhere in the message, since some of the wanted texts leave out the place.
    for (const cas& c : cas_) EXPECT_NE(erreur_de(c.source).find(c.attendu), std::string::npos) << erreur_de(c.source);
}

TEST(RescompGui, BitmapMustBeAnUncompressedBmp)
{
    // A BMP of one pixel: 54 bytes of headers, then one row of 3 bytes padded to 4.
    std::vector<uint8_t> bmp(54 + 4, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    // Header fields are little-endian, so setting the low byte is enough: the pixels start at
    // offset 54, width and height are 1, and byte 28 gives 24 bits per pixel. The compression
    // field stays 0, meaning none.
    bmp[10] = 54;
    bmp[18] = 1, bmp[22] = 1;
    bmp[28] = 24;
    std::ofstream("image.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    compilation c = compiler("bitmap 8380 \"image.bmp\"");
    // The resource is the whole file, headers included, byte for byte.
    EXPECT_EQ(octets(c, RES_BITMAP, 8380), bmp);
    // Only the depth changes, so the refusal can come from nothing else: 8 bits per pixel is
    // turned down although the compression field is still 0.
    bmp[28] = 8;
    std::ofstream("palette.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    EXPECT_NE(erreur_de("bitmap 1 \"palette.bmp\"").find("not an uncompressed BMP"), std::string::npos);
}

}  // namespace
