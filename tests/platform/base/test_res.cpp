/*
** Reading a module's resources: string lists, the string table, binary and
** text resources, in the test executable (the main program, module 0) and in
** plug-ins loaded beside it.  Resources: the .qrs files of res_sources/.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"
#include "platform/base/sys_str.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Reads one list entry into a buffer filled with 0x7f, so that a terminating zero the call failed
// to write is not supplied by cleared memory. The returned count must equal the length without
// that zero.
std::string entree(void* module, uint32_t liste, uint32_t index, size_t taille = 241)
{
    std::string tampon(taille, '\x7f');
    int n = sys_get_str_ind2(ctx(), module, tampon.data(), taille, liste, index);
    EXPECT_EQ(size_t(n), std::strlen(tampon.c_str()));
    return tampon.c_str();
}

// The same check for the string table, where a number alone names a text and there is no index.
std::string chaine(void* module, uint32_t id, size_t taille = 241)
{
    std::string tampon(taille, '\x7f');
    int n = sys_get_str2(ctx(), module, tampon.data(), taille, id);
    EXPECT_EQ(size_t(n), std::strlen(tampon.c_str()));
    return tampon.c_str();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which the size check on image.bin would expose.
std::string fichier(const std::string& nom)
{
    std::ifstream in(std::string(RES_SOURCES) + "/" + nom, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps a module loaded for one scope. RTLD_LOCAL keeps its symbols from resolving references in
// libraries loaded later. A failed load leaves h null, which the tests check and the destructor
// passes over.
struct bibliotheque {
    explicit bibliotheque(const char* chemin) : h(dlopen(chemin, RTLD_NOW | RTLD_LOCAL)) {}
    ~bibliotheque() { if (h) dlclose(h); }
    void* h;
};

TEST(StringLists, EntriesByListAndIndexOnBothSidesOfA16ListBoundary)
{
    // Entry 1 of list 16 exists and is empty, entry 2 of list 9 does not exist, and both read as
    // "". Only the count tells them apart.
    struct { uint32_t liste, index; const char* texte; } cas[] = {
        {9, 0, "nine, first"},    {9, 1, "nine, second"},
        {15, 0, "fifteen"},       {16, 0, "sixteen, first"},
        {16, 1, ""},              {16, 2, "sixteen, third"},
        {21002, 0, "Table"},      {21002, 1, "Column"},
        {21002, 3, ""},           {21002, 5, "QOR"},
        {21002, 6, ""},
        /* missing entries and lists read as empty */
        {9, 2, ""},               {21002, 7, ""},
        {17, 0, ""},              {21003, 0, ""},
    };
    for (auto& c : cas) EXPECT_EQ(entree(nullptr, c.liste, c.index), c.texte) << c.liste << "#" << c.index;
}

TEST(StringLists, CountHoldsEmptyEntriesIncludingTrailingOnes)
{
    // List 21002 counts 7 because its last entry, index 6, is empty but present. An empty list and
    // an absent one both count 0, as does 5101, which is a string-table number.
    struct { uint32_t liste, nb; } cas[] = {{9, 2}, {15, 1}, {16, 3}, {21002, 7}, {21003, 0}, {17, 0}, {5101, 0}};
    for (auto& c : cas) EXPECT_EQ(sys_get_str_nb2(ctx(), nullptr, c.liste), c.nb) << c.liste;
}

TEST(StringLists, WholeListIsOneHandleReadByIndex)
{
    hmem h = sys_get_str_all2(ctx(), nullptr, 21002);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(mm_get_tag(ctx(), h), tag4("STRL"));
    {
        // The lock is confined to this scope, so it is gone before the reference is released
        // below.
        mm_verrou<char> v(ctx(), h);
        size_t taille = mm_get_size(ctx(), h);
        ASSERT_EQ(res_liste_nb(v.get(), taille), 7u);
        EXPECT_STREQ(res_liste_entree(v.get(), taille, 1), "Column");
        EXPECT_STREQ(res_liste_entree(v.get(), taille, 2), "");
        EXPECT_STREQ(res_liste_entree(v.get(), taille, 5), "QOR");
        // An index equal to the count gives null, whereas an entry that is present but empty gives
        // "".
        EXPECT_EQ(res_liste_entree(v.get(), taille, 7), nullptr);
        /* A block cut short is refused, not read past its end. */
        EXPECT_EQ(res_liste_entree(v.get(), taille - 1, 6), nullptr);
        EXPECT_EQ(res_liste_nb(v.get(), 8), 0u);
    }
    mm_decr_refc(ctx(), h);
    EXPECT_EQ(sys_get_str_all2(ctx(), nullptr, 17), 0u);
    // Here an empty list differs from an absent one: 17 gave handle 0, while 21003 gives a real
    // block that must be released.
    hmem vide = sys_get_str_all2(ctx(), nullptr, 21003);
    ASSERT_NE(vide, 0u) << "an empty list exists";
    EXPECT_EQ(res_liste_nb(mm_ptr(ctx(), vide), mm_get_size(ctx(), vide)), 0u);
    mm_decr_refc(ctx(), vide);
}

TEST(StringTable, SameNumberAsAListIsADifferentText)
{
    EXPECT_EQ(chaine(nullptr, 21002), "string-table 21002, not list 21002");
    EXPECT_EQ(entree(nullptr, 21002, 0), "Table");
    EXPECT_EQ(chaine(nullptr, 9), "") << "list 9 is no string-table entry";
    EXPECT_EQ(chaine(nullptr, 5101), "Über © \"quoted\"\ttab");
}

TEST(Texts, ShortBuffersCutWholeCharactersAndAlwaysEndTheText)
{
    /* "Über" starts with a two-byte character. */
    struct { size_t taille; const char* texte; } cas[] = {
        {1, ""}, {2, ""}, {3, "Ü"}, {4, "Üb"}, {241, "Über © \"quoted\"\ttab"},
    };
    // The size includes the terminating zero. Size 2 leaves one byte, half of "Ü", so nothing is
    // written but the zero; size 3 holds "Ü" and size 4 holds "Üb".
    for (auto& c : cas) {
        EXPECT_EQ(chaine(nullptr, 5101, c.taille), c.texte) << c.taille;
    }
    // Five bytes hold "nine" and its zero, cutting the entry before the comma.
    EXPECT_EQ(entree(nullptr, 9, 0, 5), "nine");
    // A null buffer is accepted with size 0; with size 10, as below, it raises ERR_PRECONDITION.
    EXPECT_EQ(sys_get_str2(ctx(), nullptr, nullptr, 0, 5101), 0) << "size 0 writes nothing";
    int32_t code = 0;
    try { sys_get_str_ind2(ctx(), nullptr, nullptr, 10, 9, 0); } catch (const erreur_qor& e) { code = e.code; }
    EXPECT_EQ(code, ERR_PRECONDITION);
}

TEST(BinaryResources, BytesComeBackExactly)
{
    std::string image = fichier("image.bin");
    ASSERT_EQ(image.size(), 12u);
    const res_entree* e = res_trouver(ctx(), nullptr, RES_METAMODELE, 1001);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->taille, image.size());
    EXPECT_EQ(std::memcmp(e->octets, image.data(), image.size()), 0);
    // taille leaves this byte out, so a resource can be read as a C string while its size stays
    // exact.
    EXPECT_EQ(static_cast<const char*>(e->octets)[e->taille], 0) << "a zero byte follows every resource";
    EXPECT_EQ(res_trouver(ctx(), nullptr, RES_METAMODELE, 1000), nullptr);

    std::string texte = fichier("renumerotation.txt");
    hmem h = sys_get_texte2(ctx(), nullptr, 21600);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(mm_get_size(ctx(), h), texte.size());
    EXPECT_EQ(std::memcmp(mm_ptr(ctx(), h), texte.data(), texte.size()), 0);
    mm_decr_refc(ctx(), h);
    EXPECT_EQ(sys_get_texte2(ctx(), nullptr, 21601), 0u);
}

TEST(Modules, APlugInReadsItsOwnResourcesAndTheProgramKeepsItsOwn)
{
    // List 9 exists in both the plug-in and the program with different texts, so a read from the
    // wrong module would show.
    bibliotheque plugin(RES_PLUGIN);
    ASSERT_NE(plugin.h, nullptr) << dlerror();
    EXPECT_EQ(entree(plugin.h, 9, 0), "plug-in nine");
    EXPECT_EQ(sys_get_str_nb2(ctx(), plugin.h, 9), 1u);
    EXPECT_EQ(chaine(plugin.h, 21690), "Test interface");
    /* No falling back to the program's texts, nor the other way round. */
    EXPECT_EQ(entree(plugin.h, 15, 0), "");
    EXPECT_EQ(chaine(plugin.h, 21002), "");
    EXPECT_EQ(entree(nullptr, 9, 0), "nine, first");
    EXPECT_EQ(chaine(nullptr, 21690), "");
}

TEST(Modules, APlugInWithoutResourcesDoesNotLendThoseOfItsDependencies)
{
    bibliotheque sans(RES_SANS);
    ASSERT_NE(sans.h, nullptr) << dlerror();
    // dlsym on a handle also searches the library's dependencies, so finding the symbol does not
    // prove that the table belongs to this module. res_table_module has to make that distinction
    // and answer null.
    ASSERT_NE(dlsym(sans.h, RES_SYMBOLE), nullptr) << "the dependency's table is visible through the handle";
    EXPECT_EQ(res_table_module(sans.h), nullptr);
    EXPECT_EQ(entree(sans.h, 9, 0), "");
    EXPECT_EQ(sys_get_str_nb2(ctx(), sans.h, 9), 0u);
}

} // namespace
