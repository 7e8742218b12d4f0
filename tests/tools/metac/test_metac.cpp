/* The meta-model compiler: the exact bytes it lays out, the faults it refuses
** with their line, its limits, and compile -> dump -> compile. */
#include "tools/metac/metac_modele.h"

#include "platform/base/endian.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// These tests drive the meta-model compiler through its two stages, reading sources into a model
// and laying the model out as an image. Some compare image bytes or the decoded dump, while others
// stop at the model or look for a fragment of the fault text. Reading must succeed before writing
// starts, so a refused source leaves its messages in the error list and no image is attempted. The
// last parameter selects little-endian output; left out, the image is big-endian.
bool compiler(const std::vector<mc_source>& sources, mc_image& image, mc_erreurs& err, bool petit = false)
{
    mc_modele m;
    return mc_lire_sources(sources, m, err) && mc_ecrire_image(m, petit, image, err);
}

// Compiles one source under the name s.meta, so expected messages can cite that file. Gives back
// all messages joined one per line, or the word "compiled" on success, which lets a test check
// acceptance and refusal through the same call.
std::string compiler_faute(const std::string& texte)
{
    mc_image image;
    mc_erreurs err;
    if (compiler({{"s.meta", texte}}, image, err)) return "compiled";
    std::string t;
    for (const std::string& m : err.messages) t += m + "\n";
    return t;
}

// Loads the two fixture sources from the directory given by QOR_TEST_FIXTURES, which has to be set
// for the run. Each source carries its short name, not its path, and the order is fixed:
// StampFollowsTheContent appends to index 1, ecrans.meta.
std::vector<mc_source> fixture()
{
    std::vector<mc_source> s;
    for (const char* nom : {"donnees.meta", "ecrans.meta"}) {
        std::string chemin = std::string(std::getenv("QOR_TEST_FIXTURES")) + "/metamodel/" + nom;
        std::ifstream f(chemin);
        std::ostringstream t;
        t << f.rdbuf();
        s.push_back({nom, t.str()});
    }
    return s;
}

// The offset is a byte position and is not checked here; callers keep it, and the bytes that
// follow it, inside the vector.
uint32_t be32(const std::vector<uint8_t>& v, size_t o) { return lire_be32(&v[o]); }
uint16_t be16(const std::vector<uint8_t>& v, size_t o) { return lire_be16(&v[o]); }

// A small source whose whole layout can be worked out by hand. A reference is a 32-bit word: the
// high byte is the index of the target resource and the low 24 bits a byte offset in it. Resource
// 0 is the header, the tables follow at table number + 1, and the name and vector pools are
// resources 41 (0x29) and 42 (0x2A).
TEST(Metac, LaysTheImageOutByteByByte)
{
    mc_image img;
    mc_erreurs err;
    ASSERT_TRUE(compiler({{"s.meta", "image { stamp=0x8514A407 }\n"
                                     "proc p\n"
                                     "comp c { ppmattr=[c.a] pmdispatch=p numero=7 tool_filter=0x00020003 }\n"
                                     "attr c.a { pmcomp=c numero=8 ppmval_possible=[] }\n"}},
                         img, err));
    const std::vector<uint8_t>& e = img.res[0];
    // 20 bytes of header, 42 descriptors of 24 bytes (40 tables and two pools) make 1028; the
    // remaining 980 bytes are 245 field entries of 4 bytes.
    ASSERT_EQ(e.size(), 2008u);
    EXPECT_EQ(be32(e, 0), 0x1234567Cu);
    EXPECT_EQ(be32(e, 4), 0x8514A407u);
    // The explicit length 4 keeps the terminating zero in the comparison; a plain literal would
    // stop before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&e[8]), 4), std::string("DEZ\0", 4));
    EXPECT_EQ(be16(e, 12), 370);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&e[14]), 4), std::string("MMC\0", 4));
    EXPECT_EQ(be16(e, 18), 370);

    /* Descriptors: action (2 fields, first list at 1008), attr (29 fields after them). */
    EXPECT_EQ(be16(e, 20), 2);
    // Field list offsets count from the end of the 20-byte header, so 42 * 24 = 1008 is the first
    // byte after the descriptors. Action's two entries take 8 bytes, which puts attr's list at
    // 1016.
    EXPECT_EQ(be32(e, 24), 1008u);
    EXPECT_EQ(be16(e, 30), 8);
    EXPECT_EQ(be32(e, 40), 0u);
    // Attr is table 1, so its descriptor comes one 24-byte step after action's. Within it, +8 is
    // the record count, +10 the record size and +20 the total size in bytes.
    const size_t d_attr = 20 + 24;
    EXPECT_EQ(be16(e, d_attr), 29);
    EXPECT_EQ(be32(e, d_attr + 4), 1016u);
    EXPECT_EQ(be16(e, d_attr + 8), 1);
    EXPECT_EQ(be16(e, d_attr + 10), 128);
    EXPECT_EQ(be32(e, d_attr + 12) | be32(e, d_attr + 16), 0u) << "run-time words are zero";
    EXPECT_EQ(be32(e, d_attr + 20), 128u);
    EXPECT_EQ(be16(e, 20 + 1016), 9) << "attr.pmcomp is a VOISIN_1";
    EXPECT_EQ(be16(e, 20 + 1016 + 2), 12) << "into comp";
    EXPECT_EQ(be32(e, 20 + 24 * 40 + 20), 13u) << "name pool size";
    EXPECT_EQ(be32(e, 20 + 24 * 41 + 20), 12u) << "vector pool size";

    /* Texts in the order the tables first use them: attr, comp, proc. */
    const uint8_t noms[] = {0, 0, 0, 0, 1, 'a', 0, 1, 'c', 0, 1, 'p', 0};
    EXPECT_EQ(img.res[41], std::vector<uint8_t>(noms, noms + sizeof noms));
    /* The empty vector, then comp's list of one attribute. */
    const uint8_t vecteurs[] = {0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0, 0, 0};
    EXPECT_EQ(img.res[42], std::vector<uint8_t>(vecteurs, vecteurs + sizeof vecteurs));

    const std::vector<uint8_t>& attr = img.res[1 + MC_attr];
    ASSERT_EQ(attr.size(), 128u);
    EXPECT_EQ(be32(attr, 0), 0x0D000000u) << "pmcomp: table 12 + 1, offset 0";
    EXPECT_EQ(be32(attr, 28), 0x2A000004u) << "ppmval_possible: the empty vector";
    EXPECT_EQ(be32(attr, 72), 0x29000005u) << "nom: its label after the dot";
    EXPECT_EQ(be32(attr, 84), 8u);
    for (size_t o = 104; o < 128; ++o) EXPECT_EQ(attr[o], 0) << "past its fields an attr record is zero";
    const std::vector<uint8_t>& comp = img.res[1 + MC_comp];
    EXPECT_EQ(be32(comp, 0), 0x2A000008u);
    EXPECT_EQ(be32(comp, 36), 0x1E000000u) << "pmdispatch: proc 0";
    EXPECT_EQ(be32(comp, 48), 0x29000008u);
    EXPECT_EQ(be32(comp, 60), 7u);
    EXPECT_EQ(be32(comp, 64), 0x00020003u);
    EXPECT_EQ(img.res[1 + MC_proc], (std::vector<uint8_t>{0x29, 0, 0, 0x0B, 0, 0, 0, 0}));

    mc_image petit;
    // With proc p alone, its text is the first in the pool and its character lands at 5 instead of
    // 11. Reading the words little-endian must give the same magic and reference form.
    ASSERT_TRUE(compiler({{"s.meta", "proc p\n"}}, petit, err, true));
    EXPECT_EQ(lire_le32(&petit.res[0][0]), 0x1234567Cu);
    EXPECT_EQ(lire_le32(&petit.res[1 + MC_proc][0]), 0x29000005u);
}

// Compares whole resources after a round trip, header included, so the stamp must also survive the
// dump. The dump is one source while the fixture is two, so the image must not depend on how
// declarations are split between files.
TEST(Metac, CompileDumpCompileIsStable)
{
    mc_image a, le;
    mc_erreurs err;
    ASSERT_TRUE(compiler(fixture(), a, err)) << (err.vide() ? "" : err.messages[0]);
    ASSERT_TRUE(compiler(fixture(), le, err, true));
    // A table left empty would pass the round trip without testing anything, so adding a table to
    // the schema means adding a record of it to the fixture.
    for (int t = 0; t < META_NB_CLASSES; ++t) EXPECT_FALSE(a.res[1 + t].empty()) << "the fixture fills every table";

    mc_modele m, m_le;
    // The decoder gives back an empty string on success; comparing it with "" prints its message
    // when it fails.
    ASSERT_EQ(mc_decoder_image(a, m), "");
    ASSERT_EQ(mc_decoder_image(le, m_le), "");
    std::string texte = mc_imprimer(m);
    EXPECT_EQ(mc_imprimer(m_le), texte) << "either byte order reads the same";

    mc_image b;
    ASSERT_TRUE(compiler({{"dump.meta", texte}}, b, err)) << (err.vide() ? "" : err.messages[0]);
    for (int r = 0; r < META_NB_RESSOURCES; ++r) EXPECT_EQ(a.res[r], b.res[r]) << "resource " << 1000 + r;
    mc_modele m2;
    ASSERT_EQ(mc_decoder_image(b, m2), "");
    EXPECT_EQ(mc_imprimer(m2), texte);
}

TEST(Metac, StampFollowsTheContent)
{
    std::vector<mc_source> s = fixture();
    mc_image a, b, c;
    mc_erreurs err;
    ASSERT_TRUE(compiler(s, a, err));
    ASSERT_TRUE(compiler(s, b, err));
    s[1].texte += "domaine peut_etre { valeur=2 }\n";
    ASSERT_TRUE(compiler(s, c, err));
    EXPECT_EQ(be32(a.res[0], 4), be32(b.res[0], 4));
    // Shifting by 17 keeps the top 15 bits. The stamp as a whole could differ while these stayed
    // equal, so they are what has to change.
    EXPECT_NE(be32(a.res[0], 4) >> 17, be32(c.res[0], 4) >> 17) << "the bits a graph cache compares";
}

TEST(Metac, RefusesFaultsWithTheirLine)
{
    struct cas {
        std::string source;
        // A fragment searched for in the joined messages, so a case may draw further faults and
        // still pass.
        std::string attendu;
    };
    const cas cas_[] = {
        {"comp x\nfoo y\n", "s.meta:2: no table is named 'foo'"},
        {"comp x { numro=1 }", "s.meta:1: table comp has no field 'numro'"},
        {"attr a {\n pmcomp=nowhere }", "s.meta:2: field pmcomp of attr 'a': no comp is labelled 'nowhere'"},
        {"element e { pmrubrique=boite:b }", "field pmrubrique of element 'e': no boite is labelled 'b'"},
        {"element e { pmrubrique=boite }", "table:label is expected"},
        {"attr a { ppmcompose=b }", "a list [label ...] or '-' is expected"},
        {"comp c { ppmattr=[c.a x] }\nattr c.a", "s.meta:1: field ppmattr of comp 'c': no attr is labelled 'x'"},
        {"proc p\n\nproc p\n", "s.meta:3: proc 'p' is declared twice (first at s.meta:1)"},
        {"comp a { numero=5 tool_filter=1 }\ncomp b { numero=5 tool_filter=3 }",
         "s.meta:2: numero 5 of comp 'b' is already that of 'a' (s.meta:1)"},
        {"attr a { numero=9 tool_filter=1 }\nattr b { numero=9 tool_filter=1 }", "s.meta:2: numero 9 of attr 'b'"},
        {"type A { define=1 type_oracle=9501 }\ntype B { define=2 type_oracle=9501 }", "s.meta:2: type_oracle 9501"},
        {"comp a { trig_read=1 }", "field trig_read of comp 'a': filled at run time"},
        {"proc p { proc=1 }", "filled at run time"},
        {"attr a { no_ressource=70000 }", "70000 is out of range (0 to 65535)"},
        {"dir d { card_max=-40000 }", "out of range (-32768 to 32767)"},
        {"attr a { numero=twelve }", "a number is expected"},
        {"comp b\ncomp a\n", "s.meta:2: table comp must be in order of nom: 'a' comes after 'b'"},
        {"attr_uniq z\nattr_uniq y\n", "table attr_uniq must be in order of nom"},
        {"comp c { ppmattr=[c.b c.a] }\nattr c.a\nattr c.b", "s.meta:1: ppmattr of comp 'c' must be in order of nom"},
        {"proc p { nom=" + std::string(256, 'x') + " }", "a text holds at most 255 bytes"},
        {"proc p { nom=\"a\\x00b\" }", "cannot hold a zero byte"},
        {"image { }\nimage { }", "s.meta:2: 'image' is declared twice"},
        {"image { outil=DEZX }", "a tag of at most 3 characters"},
        {"comp a {\n numero=1\n", "s.meta:1: the declaration of 'a' has no closing '}'"},
        {"comp a numero=1", "s.meta:1: field 'numero' stands outside the braces"},
        {"proc p { nom=\"abc }", "quoted text not closed on its line"},
        {"proc p:q", "cannot be a label"},
        {"proc p { nom=[a] }", "a text is expected, not a list"},
        {"element e { type=1 }", "s.meta:1: element 'e': kind 1 has no control descriptor in the screen engine"},
        {"boite b\nelement e { type=7 pmrubrique=boite:b }", "element 'e': its control is a boite record, not one of kind 7"},
        {"action a\nitem i { type=6 pm=action:a }", "item 'i': its control is a action record"},
    };
    // The streamed part is evaluated only on failure, so the second compilation costs nothing when
    // the case passes.
    for (const cas& c : cas_) EXPECT_NE(compiler_faute(c.source).find(c.attendu), std::string::npos)
        << "source: " << c.source << "\ngot: " << compiler_faute(c.source);

    /* Every fault is reported, not just the first, in the order of the files and lines. */
    mc_image img;
    mc_erreurs err;
    // The unknown label can only be judged once the sources have been read, yet it must come
    // before the unknown table met on the next line: messages are ordered by position, not by the
    // moment of detection.
    EXPECT_FALSE(compiler({{"a.meta", "proc p\n"}, {"b.meta", "attr x { pmtype=T }\nfoo y\n"}}, img, err));
    ASSERT_EQ(err.messages.size(), 2u);
    EXPECT_EQ(err.messages[0], "b.meta:1: field pmtype of attr 'x': no type is labelled 'T'");
    EXPECT_EQ(err.messages[1], "b.meta:2: no table is named 'foo'");
    /* Two concepts that no tool sees together may share a number. */
    EXPECT_EQ(compiler_faute("comp a { numero=5 tool_filter=1 }\ncomp b { numero=5 tool_filter=0x10002 }"), "compiled");
}

// Works on the model alone, since the gathering is already done when reading ends. The order of
// the tables matters: t1 and t3 point at c and t2 at d, so c must receive the indices 0 and 2.
TEST(Metac, InverseListsLeftOutAreGatheredFromThePointers)
{
    mc_modele m;
    mc_erreurs err;
    ASSERT_TRUE(mc_lire_sources({{"s.meta", "comp c\ncomp d { ppmtable=[] }\nattr a\n"
                                            "table t1 { pmcomp=c }\ntable t2 { pmcomp=d }\ntable t3 { pmcomp=c }\n"
                                            "element e1 { pmattr=a type=6 }\nelement e2 { pmattr=a type=6 }\n"}},
                                m, err));
    // The schema numbers fields across all classes; subtracting the class's first field gives the
    // position within a record. The list holds record indices in the target table, not labels.
    auto liste = [&](int t, size_t i, const char* champ) {
        return m.tables[t][i].champs[size_t(meta_schema_champ_de_nom(t, champ) - meta_schema_classes()[t].premier_champ)].liste;
    };
    EXPECT_EQ(liste(MC_comp, 0, "ppmtable"), (std::vector<int32_t>{0, 2}));
    // Table t2 does point at d, so this list would hold 1 if an explicit [] were treated like an
    // omitted field.
    EXPECT_TRUE(liste(MC_comp, 1, "ppmtable").empty()) << "a list written out is kept";
    EXPECT_EQ(liste(MC_attr, 0, "ppmelement"), (std::vector<int32_t>{0, 1}));
}

/* Left out, an attribute's display mark says whether a screen shows it, by a field bound to it or
** one reached through it; a mark written out is kept, and the dump writes only a mark that differs
** from its screens, so that it compiles back to the same value. */
TEST(Metac, AnAttributesDisplayMarkFollowsItsScreensUnlessWritten)
{
    // Five attributes, one per situation: shown by e1, reached through p1, on no screen, shown but
    // marked 0, and on no screen but marked 1. In declaration order this gives 1, 1, 0, 0, 1.
    const std::string source = "comp c\nattr vu\nattr lien\nattr cache\nattr force_non { affiche=0 }\n"
                               "attr force_oui { affiche=1 }\n"
                               "element e1 { pmattr=vu type=6 }\nelement e2 { pmattr=force_non type=6 }\n"
                               "ch_int_tab p1 { pmattr=lien pmelement=e1 }\n";
    mc_modele m;
    mc_erreurs err;
    ASSERT_TRUE(mc_lire_sources({{"s.meta", source}}, m, err)) << (err.vide() ? "" : err.messages[0]);
    auto marques = [](const mc_modele& x) {
        std::vector<int64_t> v;
        int i = meta_schema_champ_de_nom(MC_attr, "affiche") - meta_schema_classes()[MC_attr].premier_champ;
        for (const mc_record& r : x.tables[MC_attr]) v.push_back(r.champs[size_t(i)].entier);
        return v;
    };
    EXPECT_EQ(marques(m), (std::vector<int64_t>{1, 1, 0, 0, 1}));
    std::string texte = mc_imprimer(m);
    EXPECT_NE(texte.find("attr force_non { ppmelement=[e2] affiche=0 }"), std::string::npos) << texte;
    EXPECT_NE(texte.find("attr force_oui { affiche=1 }"), std::string::npos) << texte;
    size_t marques_ecrites = 0;
    // Counts occurrences by restarting one character after each hit. Only force_non and force_oui
    // contradict their screens, hence two.
    for (size_t p = texte.find("affiche="); p != std::string::npos; p = texte.find("affiche=", p + 1)) ++marques_ecrites;
    EXPECT_EQ(marques_ecrites, 2u) << "the marks the screens imply are left out:\n" << texte;
    mc_modele relu;
    ASSERT_TRUE(mc_lire_sources({{"dump.meta", texte}}, relu, err)) << (err.vide() ? "" : err.messages[0]);
    // Equal marks after rereading show that the three omitted ones are worked out again from the
    // dumped screens.
    EXPECT_EQ(marques(relu), marques(m));
}

TEST(Metac, RefusesWhatTheImageCannotReference)
{
    std::string s;
    for (int i = 0; i <= 0xFFFF; ++i) s += "proc p" + std::to_string(i) + "\n";
    EXPECT_NE(compiler_faute(s).find("s.meta:65536: table proc holds more than 65535 records"), std::string::npos);

    /* 3 texts of 255 bytes per attribute: the pool passes 16 MiB near attribute 21,900. */
    s.clear();
    for (int i = 0; i < 22000; ++i) {
        std::string n = std::to_string(i);
        // Padding to 255 characters and ending with the number makes each text distinct, across
        // attributes and across the three fields, so none could share a place in the pool.
        auto texte = [&](char c) { return std::string(255 - n.size(), c) + n; };
        s += "attr a" + n + " { nom=" + texte('n') + " oracle=" + texte('o') + " outil=" + texte('u') + " }\n";
    }
    std::string f = compiler_faute(s);
    EXPECT_NE(f.find("the name pool outgrows the 24-bit reference range at the text of field"), std::string::npos) << f;
    EXPECT_NE(f.find("s.meta:21761:"), std::string::npos) << f;

    /* Lists of 900,000 references: the sixth starts past 16 MiB. */
    s = "attr a\n";
    // Each list takes 3,600,004 bytes with its count. The fifth starts near 14.4 million, still in
    // range, and the sixth near 18 million, beyond 16,777,216. The lists are identical, so the
    // expected fault depends on each being stored separately.
    for (int i = 0; i < 6; ++i) {
        s += "selection s" + std::to_string(i) + " { ppmattr=[";
        for (int j = 0; j < 900000; ++j) s += "a ";
        s += "] }\n";
    }
    f = compiler_faute(s);
    EXPECT_NE(f.find("s.meta:7: the pointer vectors outgrow the 24-bit reference range at the list of field ppmattr"),
              std::string::npos)
        << f;
}

} // namespace
