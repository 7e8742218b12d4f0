/*
 * Exercises the operations that a value's type decides: comparing, printing, passing to and from
 * columns, taking and dropping. Each call gets the type's class handle and a pointer to the value,
 * and the class picks the behaviour. Values that own something, such as strings and memory blocks,
 * are followed until they are dropped, and Colonne plays the other side of a column transfer.
 */
#include "base_test.h"

namespace {

using Atomes = BaseTest;

TEST_F(Atomes, ComparisonsFollowTheTypeLength)
{
    // Read as signed, 0xFFFFFFFF would be -1 and sort before 1; 0x8000 below does the same for two
    // bytes.
    uint32_t grand = 0xFFFFFFFF, un = 1;
    EXPECT_EQ(db_type_compare(bd, classe(DBC_UDINT), &grand, &un), 1) << "unsigned";
    uint16_t a = 0x8000, b = 2;
    EXPECT_EQ(db_type_compare_ordre(bd, classe(DBC_USINT), &a, &b), 1);
    EXPECT_EQ(db_type_compare(bd, classe(DBC_BOOL), &b, &b), 0);

    /* A dbATOM-derived type of another length compares its bytes. */
    auto* atome = db_classe_corps(bd, classe(DBC_ATOM));
    // The test changes the length in the ATOM class itself, so the old one is kept and put back at
    // the end.
    uint16_t longueur = atome->length;
    // The first difference decides: 2 < 3 in the second byte makes x the smaller, although its
    // third byte is the larger.
    const uint8_t x[3] = {1, 2, 0xFF}, y[3] = {1, 3, 0};
    atome->length = 3;
    EXPECT_EQ(db_type_compare(bd, classe(DBC_ATOM), x, y), -1);
    EXPECT_EQ(db_type_compare(bd, classe(DBC_ATOM), y, x), 1);
    atome = db_classe_corps(bd, classe(DBC_ATOM));
    atome->length = 0;
    EXPECT_EQ(db_type_compare(bd, classe(DBC_ATOM), x, y), 0) << "length 0: always equal";
    db_classe_corps(bd, classe(DBC_ATOM))->length = longueur;
}

TEST_F(Atomes, ValuesPrintThroughTheirType)
{
    db_objet nul = 0;
    // 3 must print as TRUE just like 1, and 65535 must not come out as a negative number.
    uint16_t vrai = 3, faux = 0, court = 65535;
    uint32_t grand = 0xFFFFFFFF, ptr = 0x1234;
    db_objet s = db_hstring_creer(bd, "bonjour");
    db_objet classe_slot = classe(DBC_SLOT);
    struct { uint16_t type; const void* v; const char* attendu; } cas[] = {
        {DBC_HOB, &nul, "NULL"},
        {DBC_BOOL, &vrai, "TRUE"},
        {DBC_BOOL, &faux, "FALSE"},
        {DBC_USINT, &court, "65535"},
        {DBC_UDINT, &grand, "4294967295"},
        {DBC_PVOID, &ptr, "0x00001234"},
        {DBC_HSTRING, &s, "bonjour"},
        {DBC_HOB, &bd->racine, "<DATABASE>"},
        {DBC_HOB, &classe_slot, "CLASS"},            /* a light object: its class's name */
    };
    // texte with a type and a pointer prints the value through that type; with one argument, as
    // further down, it prints the object itself.
    for (auto& c : cas) EXPECT_EQ(texte(classe(c.type), c.v), c.attendu) << db_classes_desc[c.type].nom;
    db_objet hob = classe(DBC_HOB);
    EXPECT_EQ(texte(classe(DBC_HOB), &hob), "HOB") << "an atom type prints as its name";
    EXPECT_EQ(texte(classe(DBC_UDINT)), "UDINT") << "a type without a value prints itself";
    db_obj_release(bd, s);
}

/* Collects what a type hands out (out) and fills what it asks for (in). */
struct Colonne {
    std::string recu;
    std::string a_donner;
    // The length comes with the data, so no closing zero is needed; each call replaces what was
    // received before.
    static void sortir(db_contexte*, db_objet, void*, void* data, uint32_t n, void* arg)
    {
        static_cast<Colonne*>(arg)->recu.assign(static_cast<const char*>(data), n);
    }
    // The type chooses n, so a_donner must be filled beforehand with at least that many bytes.
    static void entrer(db_contexte*, db_objet, void*, void* data, uint32_t n, void* arg)
    {
        std::memcpy(data, static_cast<Colonne*>(arg)->a_donner.data(), n);
    }
};

TEST_F(Atomes, StringsGoOutAndComeInAsColumns)
{
    Colonne col;
    db_objet hstr = classe(DBC_HSTRING);
    db_objet v = 0;
    col.a_donner = "";
    db_type_col_to_val(bd, hstr, &v, 0, Colonne::entrer, &col);
    ASSERT_NE(v, 0u);
    EXPECT_EQ(mo_taille(bd->tas, v), 1u) << "an empty string is its zero byte";
    // Dropped before v is reused, since the next transfer overwrites the handle.
    db_type_val_liberer(bd, hstr, &v);

    col.a_donner = "Colonne";
    db_type_col_to_val(bd, hstr, &v, 7, Colonne::entrer, &col);
    EXPECT_STREQ(db_hstring_texte(bd, v), "Colonne");
    EXPECT_EQ(db_vec_get_nb(bd, v), 7u) << "a string object counts its characters";
    db_type_val_to_col(bd, hstr, &v, Colonne::sortir, &col);
    EXPECT_EQ(col.recu, "Colonne");

    /* Ordering ignores case, exact comparison does not. */
    db_objet w = db_hstring_creer(bd, "colonne");
    EXPECT_EQ(db_type_compare_ordre(bd, hstr, &v, &w), 0);
    EXPECT_NE(db_type_compare(bd, hstr, &v, &w), 0);
    db_type_val_liberer(bd, hstr, &v);
    db_type_val_liberer(bd, hstr, &w);
    EXPECT_FALSE(mo_est_vivant(bd->tas, w)) << "dropping a string value releases the string object";

    /* PSTR values are base-library text blocks. */
    db_objet pstr = classe(DBC_PSTR);
    uint32_t p = 0, q = 0;
    col.a_donner = "Abc";
    db_type_col_to_val(bd, pstr, &p, 3, Colonne::entrer, &col);
    col.a_donner = "abd";
    db_type_col_to_val(bd, pstr, &q, 3, Colonne::entrer, &col);
    EXPECT_EQ(texte(pstr, &p), "Abc");
    // Both orders give -1 for different reasons: without case, "Abc" and "abd" first differ at c <
    // d; exactly, they already differ at 'A' < 'a'.
    EXPECT_EQ(db_type_compare_ordre(bd, pstr, &p, &q), -1);
    EXPECT_EQ(db_type_compare(bd, pstr, &p, &q), -1) << "'A' sorts before 'a'";
    db_type_val_to_col(bd, pstr, &q, Colonne::sortir, &col);
    EXPECT_EQ(col.recu, "abd");
    // These blocks come from the base library and not from the database heap, so they are given
    // back through its reference count.
    mm_decr_refc(ctx_test(), p);
    mm_decr_refc(ctx_test(), q);

    /* Fixed atoms hand out their own bytes. */
    uint32_t n = 0x01020304;
    db_type_val_to_col(bd, classe(DBC_UDINT), &n, Colonne::sortir, &col);
    // The size alone is checked, so the result does not depend on the byte order of the machine.
    EXPECT_EQ(col.recu.size(), 4u);
}

TEST_F(Atomes, OwningTypesDropTheirValues)
{
    hmem h = mm_alloc(ctx_test(), tag4("TEST"), 10, 1);
    // The type works on v, while h keeps the handle so that its validity can still be asked once
    // the value is dropped.
    uint32_t v = h;
    db_type_val_prendre(bd, classe(DBC_PMEMP), &v);
    EXPECT_TRUE(mm_est_valide(h)) << "taking a memory value does nothing";
    db_type_val_liberer(bd, classe(DBC_PMEMP), &v);
    EXPECT_FALSE(mm_est_valide(h));
    uint32_t entier = 5;
    db_type_val_liberer(bd, classe(DBC_UDINT), &entier);   /* no drop handler: skipped */

    // Bit 0x08 is set for HSTRING and PMEMP, whose values are released when dropped, and clear for
    // HOB, which merely refers to an object.
    auto statut = [&](uint16_t no) { return db_classe_pfns(bd, classe(no))->flags & DB_PF_ATOME; };
    EXPECT_EQ(statut(DBC_HSTRING), 0x0F);
    EXPECT_EQ(statut(DBC_PMEMP), 0x0B);
    EXPECT_EQ(statut(DBC_HOB), 0x07);
}

} // namespace
