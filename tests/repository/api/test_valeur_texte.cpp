/* Typed values as text: file lines, stream strings (cut, checked), a text
** with two words, a line appended to a text. */
#include "occ_test.h"

#include "repository/api/valeur_texte.h"

#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/val_types.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks typed values against their text form by writing them out, reading them back and
// comparing. File lines and memory streams take separate paths: a stream is written, closed to
// yield a memory block, then reopened on that block, so reads must follow the order of the writes.
// Later tests cover appending a line to a text and accepting or refusing a version block at the
// head of a stream. Text values hold a memory handle, so each test also gives back the handles it
// made or received.
struct ValeurTexte : OccTest {
    const meta_type* type(const char* nom) { return bd_pmtype_from_nom(ctx(), nom); }
    // Copies as many bytes as the type's length, so p must point to at least that many. For a text
    // type those bytes are the handle itself: the value shares it with the caller and no reference
    // is counted here.
    bd_valeur de(const char* t, const void* p)
    {
        bd_valeur v{};
        v.type = type(t);
        std::memcpy(bd_val(&v), p, v.type->longueur);
        return v;
    }
    // Only for types whose value is a handle. It is copied out with memcpy, and a zero handle
    // reads as an empty text.
    std::string texte_de(const bd_valeur& v)
    {
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        return h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
    }
    fs::path fichier_test() { return fs::current_path() / "valeur_texte.txt"; }
};

TEST_F(ValeurTexte, ValuesGoToFileLinesAndComeBack)
{
    uint32_t n = 42;
    double r = -2.5;
    val_point pt{-1, 2};
    hmem h = 0;
    str_to_chaine(ctx(), &h, "two\nlines \\ and a slash");
    bd_valeur valeurs[] = {de("UINT", &n), de("DREAL", &r), de("POINT", &pt), de("CHAINE", &h)};
    fichier* f = fic_ouvrir_nom(ctx(), fichier_test().c_str(), FIC_CREER);
    for (auto& v : valeurs) valeur_ecrire(ctx(), f, &v, v.type);
    chaine_texte police{"Courier New", {12, 3}};
    // This line follows the four values in the file, so it can only be read back after all four.
    chaine_ligne_ecrire(ctx(), f, &police);
    fic_fermer(ctx(), f);
    // The last element of valeurs still holds this handle. From here on only its type may be used,
    // which is why the loop below compares texts with a literal.
    mm_decr_refc(ctx(), h);

    f = fic_ouvrir_nom(ctx(), fichier_test().c_str(), FIC_LIRE);
    for (auto& attendu : valeurs) {
        bd_valeur v{};
        // Set beforehand so that the check below proves the read clears it.
        v.flags = BD_VAL_NUL;
        EXPECT_EQ(valeur_lire(ctx(), f, &v, attendu.type), 0);
        EXPECT_EQ(v.type, attendu.type);
        EXPECT_FALSE(v.flags & BD_VAL_NUL);
        // With this bit the value is a handle, and two equal texts may have different handles, so
        // the text is compared. Other values are compared byte for byte.
        if (v.type->flags & 1) {
            EXPECT_EQ(texte_de(v), "two\nlines \\ and a slash");
            bd_mem_incr_decr(ctx(), &v, 0);
        } else {
            EXPECT_EQ(std::memcmp(bd_val(&v), bd_val(&attendu), v.type->longueur), 0) << v.type->nom;
        }
    }
    chaine_texte lu{};
    EXPECT_EQ(chaine_ligne_lire(ctx(), f, &lu), 0);
    EXPECT_STREQ(lu.texte, "Courier New");
    EXPECT_EQ(lu.mots[0], 12u);
    EXPECT_EQ(lu.mots[1], 3u);
    fic_fermer(ctx(), f);
}

TEST_F(ValeurTexte, AStreamStringIsCutAndCheckedWhereALineIsNot)
{
    es_flux ecrit{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &ecrit, ES_MEMOIRE, 0, nullptr, nullptr), 0);
    // Too low for 16 bits, so the comparison of 4 bytes after the read covers the full width and
    // the sign.
    int32_t x = -40000;
    bd_valeur t = de("DINT", &x);
    EXPECT_EQ(valeur_es_ecrire(ctx(), &ecrit, t.type, &t), 0);
    es_ecrire_len_str(ctx(), &ecrit, std::string(300, 'a').c_str());
    es_ecrire_len_str(ctx(), &ecrit, "12x");
    hmem contenu = 0;
    es_fermer2(ctx(), &ecrit, &contenu);

    es_flux lu{};
    // The length leaves out the last byte of the block. The block is released only after the
    // stream is closed, so the pointer stays valid for every read.
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &lu, mm_ptr(ctx(), contenu), mm_get_size(ctx(), contenu) - 1), 0);
    bd_valeur v{};
    EXPECT_EQ(valeur_es_lire(ctx(), &lu, type("DINT"), &v), 0);
    EXPECT_EQ(std::memcmp(bd_val(&v), &x, 4), 0);
    EXPECT_EQ(valeur_es_lire(ctx(), &lu, type("CHAINE"), &v), 0);
    EXPECT_EQ(texte_de(v), std::string(241, 'a')) << "cut at 241 characters";
    bd_mem_incr_decr(ctx(), &v, 0);
    uint32_t sept = 7;
    bd_valeur n = de("UINT", &sept);
    EXPECT_EQ(valeur_es_lire(ctx(), &lu, n.type, &n), VALEUR_REFUSEE);
    EXPECT_EQ(std::memcmp(bd_val(&n), &sept, 4), 0) << "a refused text leaves the value alone";
    EXPECT_NE(valeur_es_lire(ctx(), &lu, n.type, &n), 0) << "the end of the data";
    es_fermer2(ctx(), &lu);
    mm_decr_refc(ctx(), contenu);

    /* A file line is converted without the check. */
    fichier* f = fic_ouvrir_nom(ctx(), fichier_test().c_str(), FIC_CREER);
    fic_ecrire_str(ctx(), f, "12x");
    fic_fermer(ctx(), f);
    f = fic_ouvrir_nom(ctx(), fichier_test().c_str(), FIC_LIRE);
    // n still holds 7 from the refused stream read. Here the answer is also non-zero, but the
    // value has been overwritten, so a caller of valeur_lire can't count on its old value after a
    // failure.
    EXPECT_NE(valeur_lire(ctx(), f, &n, n.type), 0);
    EXPECT_NE(std::memcmp(bd_val(&n), &sept, 4), 0) << "converted, and the conversion's failure answered";
    fic_fermer(ctx(), f);
}

TEST_F(ValeurTexte, TextsOfAStreamWrittenOnAnotherPlatformAreConverted)
{
    es_flux ecrit{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &ecrit, ES_MEMOIRE, 0, nullptr, nullptr), 0);
    // In Windows-1252, 0xE9 is e acute, 0x80 the euro sign, 0x93 and 0x94 the curly quotes. "\x93"
    // is a separate literal because the C of "Client" is a hexadecimal digit and would be taken
    // into the escape.
    for (const char* t : {"Caf\xe9 \x80 5", "\x93" "Client\x94", "12", "Caf\xe9"}) es_ecrire_len_str(ctx(), &ecrit, t);
    hmem contenu = 0;
    es_fermer2(ctx(), &ecrit, &contenu);
    // The cases are in the order of the strings written above, since each takes the next string of
    // the one stream. A null attendu means the value is compared with the number 12.
    struct cas {
        const char* type;
        bool autre;
        const char* attendu;
    } cas_[] = {
        {"CHAINE", true, "Caf\u00e9 \u20ac 5"},
        {"IDENT", true, "\u201cClient\u201d"},
        {"UINT", true, nullptr},          /* a number: nothing to convert */
        {"CHAINE", false, "Caf\xe9"},     /* a stream of this platform is read as it is */
    };
    es_flux lu{};
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &lu, mm_ptr(ctx(), contenu), mm_get_size(ctx(), contenu) - 1), 0);
    for (const cas& c : cas_) {
        // Set before each read because the stream stays open across the cases. The last case
        // clears it, and its 0xE9 byte comes back unconverted.
        es_set_drapeaux(&lu, c.autre ? ES_D_AUTRE_PLATEFORME : 0);
        bd_valeur v{};
        EXPECT_EQ(valeur_es_lire(ctx(), &lu, type(c.type), &v), 0) << c.type;
        if (c.attendu) EXPECT_EQ(texte_de(v), c.attendu);
        else EXPECT_EQ(*static_cast<const uint32_t*>(bd_val(&v)), 12u);
        bd_mem_incr_decr(ctx(), &v, 0);
    }
    es_fermer2(ctx(), &lu);
    EXPECT_EQ(es_get_drapeaux(&lu), 0) << "a closed stream has no flags";
    mm_decr_refc(ctx(), contenu);
}

TEST_F(ValeurTexte, ALineIsAppendedToACopyOfAText)
{
    // A non-zero donnee puts "/D " before the name instead of "/". The newline goes in only when
    // there is a text to follow: "ORDER" and "LINE" give "ORDER\n/LINE", while a null text and
    // "ROOT" give "/ROOT".
    struct {
        const char* texte;
        const char* nom;
        uint32_t donnee;
        const char* attendu;
    } cas[] = {{"ORDER", "LINE", 0, "ORDER\n/LINE"}, {"ORDER\n/LINE", "AMOUNT", 1, "ORDER\n/LINE\n/D AMOUNT"},
               {nullptr, "ROOT", 0, "/ROOT"}};
    for (auto& c : cas) {
        hmem ht = 0, hn = 0;
        if (c.texte) str_to_chaine(ctx(), &ht, c.texte);
        str_to_chaine(ctx(), &hn, c.nom);
        bd_valeur t = de("ID_NS", &ht), n = de("IDENT", &hn), sortie{};
        if (!c.texte) t.flags = BD_VAL_NUL;
        texte_ligne_concatener(ctx(), &sortie, &t, &n, c.donnee);
        EXPECT_EQ(texte_de(sortie), c.attendu);
        EXPECT_EQ(sortie.type, t.type);
        EXPECT_FALSE(sortie.flags & BD_VAL_NUL);
        if (c.texte) {
            EXPECT_EQ(texte_de(t), c.texte) << "the text given is left alone";
        }
        bd_mem_incr_decr(ctx(), &sortie, 0);
        mm_decr_refc(ctx(), ht);
        mm_decr_refc(ctx(), hn);
    }
    /* A name too long is cut to make a line of 244 bytes at most. */
    hmem hn = 0;
    str_to_chaine(ctx(), &hn, std::string(400, 'n').c_str());
    bd_valeur n = de("IDENT", &hn), t{}, sortie{};
    t.type = type("ID_NS");
    t.flags = BD_VAL_NUL;
    texte_ligne_concatener(ctx(), &sortie, &t, &n, 1);
    // With no text before it there is no newline: "/D " takes 3 characters and leaves 240 of the
    // 400 for the name.
    EXPECT_EQ(texte_de(sortie).size(), 243u);
    bd_mem_incr_decr(ctx(), &sortie, 0);
    mm_decr_refc(ctx(), hn);
}

} // namespace

namespace {

// Called by version_es_lire on the block it has read; attendu is the pointer the caller passed
// along, here the expected kind. Both the acronym and the kind must match, and 0 refuses the
// block.
int modele_accepte(contexte_module*, const version_rec* lu, void* attendu)
{
    return std::strcmp(lu->acronyme, "QOR") == 0 && std::strcmp(lu->genre, static_cast<const char*>(attendu)) == 0;
}

TEST_F(ValeurTexte, AVersionBlockIsReadOrTheStreamGoesBackForAnOlderFile)
{
    version_rec ecrit{"QOR", "4.0", "MODEL", "3.0", "LINUX"};
    struct cas {
        bool avec_bloc;
        const char* attendu;
        int lu;
    } cas_[] = {
        {true, "MODEL", 1},          /* the block of the kind read */
        {true, "PARAM RAPPORT", 0},  /* a block of another kind: read again from the start */
        {false, "MODEL", 0},         /* an older file without a block */
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(std::string(c.attendu) + (c.avec_bloc ? " with a block" : " without"));
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        if (c.avec_bloc) {
            EXPECT_EQ(version_es_ecrire(ctx(), &flux, &ecrit), 0);
        }
        // Marks where the stream stands after version_es_lire: it is the next string once a block
        // is accepted, and the first one when no block was written.
        es_ecrire_len_str(ctx(), &flux, "data");
        hmem contenu = 0;
        es_fermer2(ctx(), &flux, &contenu);
        es_ouvrir_memoire(ctx(), &flux, mm_ptr(ctx(), contenu), mm_get_size(ctx(), contenu) - 1);
        version_rec lu{};
        // The cast is needed because the argument travels as void*; modele_accepte only reads it.
        EXPECT_EQ(version_es_lire(ctx(), &flux, &lu, &modele_accepte, const_cast<char*>(c.attendu)), c.lu);
        if (c.lu) {
            EXPECT_STREQ(lu.version, "4.0");
            EXPECT_STREQ(lu.application, "LINUX");
        } else if (c.avec_bloc) {
            char premier[32];
            ASSERT_EQ(es_lire_len_str(ctx(), &flux, premier, sizeof premier), 0);
            EXPECT_STREQ(premier, "QOR") << "read from its first byte again";
        }
        // A refused block is left out because the stream is back at its start, where the block's
        // own strings come before "data".
        if (!c.avec_bloc || c.lu) {
            char donnee[8];
            ASSERT_EQ(es_lire_len_str(ctx(), &flux, donnee, sizeof donnee), 0);
            EXPECT_STREQ(donnee, "data");
        }
        es_fermer2(ctx(), &flux);
        mm_decr_refc(ctx(), contenu);
    }
}

} // namespace
