/*
** The resource compiler: what it refuses (with the place to fix), the bytes it
** writes for each kind, and the tool as the build runs it.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace rescomp;

namespace {

using sources = std::vector<std::pair<std::string, std::string>>;

// Compiles the sources in the order given into one compilation, which is how a duplicate in a
// second source can be seen. An erreur_source from a faulty text passes through to the caller.
compilation compiler(const sources& s)
{
    compilation c;
    for (const auto& [fichier, texte] : s) {
        c.sources.push_back(fichier);
        compiler_texte(c, fichier, texte);
    }
    return c;
}

// Returns the message of the refusal. An accepted source gives "(no error)", which matches none of
// the wanted messages and so fails the comparison.
std::string erreur_de(const sources& s)
{
    try {
        compiler(s);
    } catch (const erreur_source& e) {
        return e.what();
    }
    return "(no error)";
}

// Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete before the next one runs.
void ecrire(const std::string& chemin, const std::string& contenu)
{
    std::ofstream(chemin, std::ios::binary) << contenu;
}

// The reference leads into the compilation, which must outlive it. A missing resource throws and
// fails the test instead of dereferencing end().
const ressource& seule(const compilation& c, uint32_t type, uint32_t id)
{
    auto it = c.ressources().find({type, id});
    if (it == c.ressources().end()) throw std::runtime_error("resource missing");
    return it->second;
}

TEST(Rescomp, RefusesFaultySourcesNamingFileLineAndColumn)
{
    // Must exist so that the case with "binary 6 7" gets past its first line and fails on the
    // duplicate in the second.
    ecrire("vide.bin", "");
    // Lines and columns count from 1. In string 1 "a\qb" the opening quote is at column 10 and the
    // a at 11, so the bad escape is reported at 12. Duplicates are judged by type and number, not
    // by keyword: "binary 6 7" collides with "string 7" because a string has type 6.
    struct { sources s; const char* attendu; } cas[] = {
        /* a duplicate names both places, across sources too */
        {{{"a.qrs", "list 5 { \"x\" }\n"}, {"b.qrs", "# other\n\nlist 5 { }\n"}},
         "b.qrs:3:1: duplicate resource: list 5 (type 2000) is already defined at a.qrs:1 (list)"},
        {{{"a.qrs", "string 7 \"x\"\n  string 0x7 \"y\"\n"}},
         "a.qrs:2:3: duplicate resource: string 7 (type 6) is already defined at a.qrs:1 (string)"},
        {{{"a.qrs", "binary 6 7 \"vide.bin\"\nstring 7 \"y\"\n"}},
         "a.qrs:2:1: duplicate resource: string 7 (type 6) is already defined at a.qrs:1 (binary)"},
        {{{"a.qrs", "list 1 {\n \"a\"\n 0: \"b\" }"}}, "a.qrs:3:2: entry 0 of list 1 is already given at line 2"},
        {{{"a.qrs", "string 1 \"a\\qb\""}}, "a.qrs:1:12: bad escape '\\q'"},
        {{{"a.qrs", "string 1 \"\\x0\""}}, "a.qrs:1:11: bad escape: \\x takes two hexadecimal digits"},
        {{{"a.qrs", "string 1 \"\\x00\""}}, "a.qrs:1:11: bad escape: a text cannot hold a zero byte"},
        {{{"a.qrs", "string 1 \"\\xC3\""}}, "a.qrs:1:11: bad escape: \\x stands for one ASCII character"},
        {{{"a.qrs", "string 1 \"caf\xC3\""}}, "a.qrs:1:14: invalid UTF-8 in a string"},
        {{{"a.qrs", "string 1 \"\xED\xA0\x80\""}}, "a.qrs:1:11: invalid UTF-8 in a string"},
        {{{"a.qrs", "string 1 \"open\nstring 2 \"x\""}}, "a.qrs:1:10: string not closed on its line"},
        {{{"a.qrs", "\n  dialogue 5 { }"}}, "a.qrs:2:3: unknown kind 'dialogue' (known: binary, bitmap, dialog, list, menu, string)"},
        {{{"a.qrs", "list 3 { \"a\" "}}, "a.qrs:1:14: list 3 is not closed with '}'"},
        {{{"a.qrs", "list 3 { 4 \"a\" }"}}, "a.qrs:1:12: expected ':'"},
        {{{"a.qrs", "list 3 { 70000: \"a\" }"}}, "a.qrs:1:10: entry index 70000 too large"},
        {{{"a.qrs", "string 4294967296 \"a\""}}, "a.qrs:1:8: number too large"},
        {{{"a.qrs", "string 12a \"a\""}}, "a.qrs:1:10: bad digit 'a'"},
        {{{"a.qrs", "string \"a\""}}, "a.qrs:1:8: expected the string number (a number), found a string"},
        {{{"a.qrs", "binary 3000 1 \"nowhere.bin\""}}, "a.qrs:1:15: cannot read the file"},
    };
    for (auto& c : cas) {
        std::string e = erreur_de(c.s);
        // rfind from position 0 succeeds only if the message begins with the wanted text; whatever
        // follows it is free.
        EXPECT_EQ(e.rfind(c.attendu, 0), 0u) << "got: " << e << "\nwanted: " << c.attendu;
    }
}

// The key is the pair of type and number: here the types are 2000, 6 and 5, so 21002 is used three
// times without a clash.
TEST(Rescomp, OneNumberMayBeAListAStringAndABinaryAtOnce)
{
    ecrire("vide.bin", "");
    compilation c = compiler({{"a.qrs", "list 21002 { \"l\" }\nstring 21002 \"s\"\nbinary 5 21002 \"vide.bin\"\n"}});
    EXPECT_EQ(c.ressources().size(), 3u);
}

TEST(Rescomp, ListLayoutKeepsSkippedAndTrailingEmptyEntries)
{
    // "a" takes entry 0, "3:" jumps to entry 3, and the last "" follows on as entry 4. That makes
    // five entries, with 1 and 2 filled in as empty texts.
    compilation c = compiler({{"a.qrs", "list 7 {\n \"a\" # first\n 3: \"d\\t\\\"é\\\"\" \"\"\n}\nlist 8 { }\n"}});
    const ressource& r = seule(c, RES_LISTE, 7);
    ASSERT_EQ(res_liste_nb(r.octets.data(), r.octets.size()), 5u);
    const char* attendu[] = {"a", "", "", "d\t\"é\"", ""};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(res_liste_entree(r.octets.data(), r.octets.size(), i), attendu[i]) << i;
    const ressource& vide = seule(c, RES_LISTE, 8);
    EXPECT_EQ(res_liste_nb(vide.octets.data(), vide.octets.size()), 0u);
}

TEST(Rescomp, StringIsItsTextAndAZeroByte)
{
    // The text opens with the UTF-8 byte order mark, which has to be skipped before the first
    // keyword.
    compilation c = compiler({{"a.qrs", "\xEF\xBB\xBFstring 0x3400 \"&Add-Ins\\r\\n\\x7f\""}});
    const ressource& r = seule(c, RES_STRING, 0x3400);
    // The 11 bytes are the 8 of "&Add-Ins" and one for each of the three escapes; the closing zero
    // byte is added apart.
    EXPECT_EQ(std::string(r.octets.begin(), r.octets.end()), std::string("&Add-Ins\r\n\x7f", 11) + '\0');
}

TEST(Rescomp, OutputDependsOnTheResourcesNotOnTheOrderOfSources)
{
    sources a = {{"dir1/one.qrs", "string 2 \"two\"\nlist 1 { \"x\" }\n"}, {"dir2/two.qrs", "string 1 \"?\\\\\"\n"}};
    // The same two sources in reverse order, which must give the same output to the byte.
    sources b = {a[1], a[0]};
    std::string sa = emettre_cpp(compiler(a));
    EXPECT_EQ(sa, emettre_cpp(compiler(b)));
    EXPECT_EQ(sa.find("dir1"), std::string::npos) << "no folder names: the output must not depend on where the tree is";
}

TEST(Rescomp, ToolWritesTheSourceAndItsDependenciesOrFailsWithoutOutput)
{
    // The explicit length keeps the zero byte, where a plain literal would end after two bytes.
    ecrire("image.bin", std::string("\x12\x34\0\xff", 4));
    ecrire("bon.qrs", "binary 1000 1001 \"image.bin\"\nlist 9 { \"nine\" }\n");
    ecrire("mauvais.qrs", "list 9 { \"nine\" }\n\nlist 9 { }\n");
    // Files left by an earlier run would otherwise pass for the output of this one.
    std::remove("sortie.cpp");
    std::remove("sortie.cpp.d");

    std::string outil = RESCOMP;
    ASSERT_EQ(std::system((outil + " -o sortie.cpp -d sortie.cpp.d bon.qrs").c_str()), 0);
    std::ifstream cpp("sortie.cpp");
    std::string genere((std::istreambuf_iterator<char>(cpp)), std::istreambuf_iterator<char>());
    // The bytes 12 34 00 ff in hexadecimal appear as \022, the character 4, \000 and \377. An
    // octal escape takes at most three digits, so the 4 right after \022 is read as a character of
    // its own.
    EXPECT_NE(genere.find("\"\\0224\\000\\377\""), std::string::npos) << genere;
    EXPECT_NE(genere.find(RES_SYMBOLE), std::string::npos);
    std::ifstream d("sortie.cpp.d");
    std::string deps((std::istreambuf_iterator<char>(d)), std::istreambuf_iterator<char>());
    EXPECT_NE(deps.find("/bon.qrs"), std::string::npos) << deps;
    EXPECT_NE(deps.find("/image.bin"), std::string::npos) << deps;

    // Removes the output of the good run, so that a file found at the end could only come from the
    // failing one.
    std::remove("sortie.cpp");
    // popen reads standard output only, so the error stream is sent there to get the message.
    FILE* p = popen((outil + " -o sortie.cpp mauvais.qrs 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char ligne[512] = {};
    std::string message = fgets(ligne, sizeof ligne, p) ? ligne : "";
    // pclose gives a wait status, from which WEXITSTATUS takes the tool's exit code.
    int statut = pclose(p);
    EXPECT_EQ(WEXITSTATUS(statut), 1);
    EXPECT_EQ(message.rfind("mauvais.qrs:3:1: duplicate resource: list 9", 0), 0u) << message;
    EXPECT_FALSE(std::ifstream("sortie.cpp").good()) << "no output after an error";
}

} // namespace
