/* The preference store: values by number and type, their answers, the
** registry layout they are written in, damaged keys skipped, the password
** never written in clear, and values that come back after a restart. */
#include "qor_test.h"

#include "modeller/shell/prefs.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"
#include "platform/winsvc/registre.h"
#include "repository/api/bd.h"

#include <fstream>
#include <sstream>

namespace {

// registre_vider comes first, so that the file is read with the latest values in it. A file that
// cannot be opened gives an empty text, in which a search for a forbidden word finds nothing; a
// check that something is absent proves more beside one that something is present.
std::string fichier_registre()
{
    registre_vider();
    std::ifstream f(registre_chemin_fichier());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Closes the program by posting a close event to its desktop window. The runs whose values a later
// run must find again end with it.
void quitter()
{
    fen_evt fermer;
    fermer.w[0] = EV_FERMER;
    fm_poster(appli()->bureau, fermer);
}

// Each type is written as its own and read back twice, as text and as that type. The error answers
// follow, with a check where it matters that the output was left untouched.
TEST(Prefs, ValuesOfEveryTypeAndTheStoresAnswers)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            uint32_t type;
            int64_t valeur;
            const char* texte;
        } cas_[] = {
            {PREF_BOOL, 1, "1"},         {PREF_UINT, 1025, "1025"},     {PREF_INT, -5, "-5"},
            {PREF_UDINT, 4000000000, "4000000000"}, {PREF_DINT, -70000, "-70000"}, {PREF_USINT, 65535, "65535"},
            {PREF_SINT, -2, "-2"},       {PREF_LONG, 123456, "123456"},
        };
        // Each row takes a number of its own, from 100 to 107, so no value is read from an earlier
        // row's entry.
        uint32_t numero = 100;
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.texte);
            int64_t v = c.valeur;
            ASSERT_EQ(prefs_ecrire(c.type, numero, &v, 1), PREFS_OK);
            char texte[64];
            ASSERT_EQ(prefs_lire(PREF_TEXTE, numero, texte, sizeof texte), PREFS_OK);
            EXPECT_STREQ(texte, c.texte);
            int64_t lu = 0;
            ASSERT_EQ(prefs_lire(c.type, numero, &lu, sizeof lu), PREFS_OK);
            // The store may fill only the low bytes of `lu`, which starts at 0, so both sides are
            // brought to the width of the type before they are compared. If 32 bits are written
            // for -5, `lu` holds 4294967291, and the cast to int32_t makes it -5 again. The 16-bit
            // types are cut to 16 bits in the same way.
            int64_t attendu = c.type == PREF_USINT ? uint16_t(c.valeur) : c.type == PREF_SINT ? int16_t(c.valeur) : c.valeur;
            int64_t obtenu = c.type == PREF_USINT ? int64_t(uint16_t(lu)) : c.type == PREF_SINT ? int64_t(int16_t(lu))
                           : c.type == PREF_UDINT || c.type == PREF_UINT ? int64_t(uint32_t(lu)) : int64_t(int32_t(lu));
            EXPECT_EQ(obtenu, attendu);
            ++numero;
        }
        /* A font goes through its text and back. */
        val_fonte f{};
        // The font's name is a counted memory handle. `f` and `g` each hold a reference and
        // release it after use, or the count of remaining blocks at the end would not be 0.
        str_to_fonte(qor_ctx(), &f, "Serif,12,2");
        ASSERT_EQ(prefs_ecrire(PREF_FONTE, 120, &f, 1), PREFS_OK);
        mm_decr_refc(qor_ctx(), f.nom);
        val_fonte g{};
        ASSERT_EQ(prefs_lire(PREF_FONTE, 120, &g, sizeof g), PREFS_OK);
        EXPECT_EQ(g.taille, 12u);
        EXPECT_EQ(g.style, 2u);
        mm_decr_refc(qor_ctx(), g.nom);

        // 77 marks the output: it is still there after a read that must not write, and gone once
        // an entry without a value has been read as 0.
        uint32_t intact = 77;
        EXPECT_EQ(prefs_lire(PREF_UINT, 9999, &intact, sizeof intact), PREFS_INCONNU);
        EXPECT_EQ(intact, 77u) << "a number never set leaves the output alone";
        EXPECT_EQ(prefs_ecrire(PREF_UINT, 9998, &intact, 0), PREFS_INCONNU) << "without create";
        EXPECT_EQ(prefs_ecrire(11, 130, &intact, 1), PREFS_TYPE);
        // A font needs a value to be turned into text, so a null pointer is refused here, while
        // PREF_HANDLE just below accepts one and makes an entry without a value.
        EXPECT_EQ(prefs_ecrire(PREF_FONTE, 130, nullptr, 1), PREFS_ARGUMENT);
        ASSERT_EQ(prefs_ecrire(PREF_HANDLE, 131, nullptr, 1), PREFS_OK);
        EXPECT_EQ(prefs_lire(PREF_UINT, 131, &intact, sizeof intact), PREFS_OK);
        EXPECT_EQ(intact, 0u) << "an entry without a value reads as 0";
        // The sevens are marks to be found unchanged after the refused read. The name is no real
        // handle, so nothing is released for `h`.
        val_fonte h{7, 7, 7};
        EXPECT_EQ(prefs_lire(PREF_FONTE, 131, &h, sizeof h), PREFS_ARGUMENT);
        EXPECT_EQ(h.taille, 7u);

        ASSERT_EQ(prefs_ecrire(PREF_TEXTE, 20, "a.qor", 1), PREFS_OK);
        ASSERT_EQ(prefs_ecrire(PREF_TEXTE, 21, "b.qor", 1), PREFS_OK);
        EXPECT_EQ(prefs_echanger(20, 21), PREFS_OK);
        // Number 29 was never set, so the exchange is refused, and number 20 must still hold the
        // "b.qor" it got from the first exchange.
        EXPECT_EQ(prefs_echanger(20, 29), PREFS_INCONNU);
        char t[16];
        prefs_lire(PREF_TEXTE, 20, t, sizeof t);
        EXPECT_STREQ(t, "b.qor");
        EXPECT_EQ(prefs_supprimer(21), PREFS_OK);
        EXPECT_EQ(prefs_supprimer(21), PREFS_INCONNU);
        char cle[32];
        EXPECT_EQ(prefs_cle_registre(cle, sizeof cle), PREFS_OK);
        EXPECT_STREQ(cle, "SOFTWARE\\VELQUOR\\QOR");
        // The key has 20 characters and needs 21 bytes with its terminating zero, so 12 are too
        // few.
        EXPECT_EQ(prefs_cle_registre(cle, 12), PREFS_CLE_LONGUE);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Three runs share one registry. The first writes, the second reads and replaces the password by
// its hash, the third reads the hash. The file is examined between the first two.
TEST(Prefs, ValuesComeBackAfterARestartAndThePasswordOnlyAsAHash)
{
    // Filled in the second run and compared in the third, so it lives outside the lambdas, which
    // capture it by reference.
    std::string empreinte;
    qor_run premier = qor_lancer({}, [&] {
        EXPECT_EQ(prefs_ecrire(PREF_TEXTE, PREF_GRILLE_X, "0.5", 1), PREFS_OK);
        EXPECT_EQ(prefs_ecrire(PREF_TEXTE, PREF_GRILLE_Y, "0.25", 1), PREFS_OK);
        uint32_t position = 1026;   /* bottom right */
        EXPECT_EQ(prefs_ecrire(PREF_UINT, PREF_PAGE_NUMERO_POS, &position, 1), PREFS_OK);
        EXPECT_EQ(prefs_ecrire(PREF_TEXTE, 50, "unnamed", 1), PREFS_OK);
        EXPECT_EQ(prefs_ecrire(PREF_TEXTE, PREF_MOT_DE_PASSE, "secret", 1), PREFS_OK);
        quitter();
    });
    ASSERT_EQ(premier.statut, 0);
    std::string texte = fichier_registre();
    // A value is stored as its number, a semicolon and its text, here 33 and 0.5. Finding this
    // also proves that the file was read, which gives the two searches for absent words below
    // their meaning.
    EXPECT_NE(texte.find("QOR\\Grid\\x axis\t\tSZ\t33;0.5"), std::string::npos) << texte;
    EXPECT_NE(texte.find("QOR\\Page\\Show Numbers\t\tSZ\t31;1026"), std::string::npos) << texte;
    EXPECT_EQ(texte.find("unnamed"), std::string::npos) << "a number without a name is not written";
    EXPECT_EQ(texte.find("secret"), std::string::npos) << "a password is never written in clear";

    /* A password kept as a hash is written, and read back as that hash. */
    qor_run deuxieme = qor_lancer({}, [&] {
        char x[16] = "", y[16] = "";
        uint32_t position = 0;
        EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_GRILLE_X, x, sizeof x), PREFS_OK);
        EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_GRILLE_Y, y, sizeof y), PREFS_OK);
        EXPECT_EQ(prefs_lire(PREF_UINT, PREF_PAGE_NUMERO_POS, &position, sizeof position), PREFS_OK);
        EXPECT_STREQ(x, "0.5");
        EXPECT_STREQ(y, "0.25");
        EXPECT_EQ(position, 1026u);
        EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_MOT_DE_PASSE, x, sizeof x), PREFS_INCONNU);
        hmem h = 0;
        ASSERT_EQ(str_to_code(qor_ctx(), &h, "secret"), 0);
        // The text is copied into the string before the handle is released; the pointer must not
        // be used after that.
        empreinte = static_cast<const char*>(mm_ptr(qor_ctx(), h));
        EXPECT_EQ(prefs_ecrire(PREF_TEXTE, PREF_MOT_DE_PASSE, empreinte.c_str(), 1), PREFS_OK);
        mm_decr_refc(qor_ctx(), h);
        quitter();
    });
    ASSERT_EQ(deuxieme.statut, 0);
    qor_run troisieme = qor_lancer({}, [&] {
        char lu[512] = "";
        EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_MOT_DE_PASSE, lu, sizeof lu), PREFS_OK);
        EXPECT_EQ(lu, empreinte);
    });
    EXPECT_EQ(troisieme.statut, 0);
    EXPECT_EQ(premier.blocs_restants + deuxieme.blocs_restants + troisieme.blocs_restants, 0u);
}

// Keys are written straight to the registry, without the preference store, then a program is
// started on them. The entries read as numbers 12, 35 and 34 show what is still accepted.
TEST(Prefs, DamagedKeysAreSkippedAndTheRestIsLoaded)
{
    registre_oublier();
    hcle cle = 0;
    ASSERT_EQ(registre_creer_cle(REG_HKCU, "SOFTWARE\\VELQUOR\\QOR", &cle), REG_OK);
    // In "12abc" the number is 12, the `a` is used up as separator and "bc" is the value.
    // 4294967296 is 2 to the power 32 and would wrap to 0, which is why number 0 is read below.
    struct { const char* nom; const char* valeur; } cles[] = {
        {"A", "777"},                   /* digits only: skipped, the walk goes on */
        {"B", "12abc"},                 /* the character after the digits separates */
        {"C", "no number"},             /* skipped */
        {"D\\E", "35;1"},               /* nested keys */
        {"Password", "16;in clear"},    /* a password in clear is dropped and blanked */
        {"Big", "4294967296;y"},         /* a number past 32 bits: skipped, not wrapped */
        {"Z", "34;7"},
    };
    for (auto& c : cles) ASSERT_EQ(registre_ecrire_defaut(cle, c.nom, c.valeur), REG_OK);
    /* A hand-edited file can give a key a default value that is no text: its
    ** bytes carry no terminating zero, and a long run of them filled the buffer. */
    std::string octets = "10;" + std::string(400, 'x');
    hcle binaire = 0;
    ASSERT_EQ(registre_creer_cle(cle, "Bin", &binaire), REG_OK);
    // The empty name addresses the key's default value. The size given is the 403 bytes of the
    // text, without the zero that std::string keeps behind them.
    ASSERT_EQ(registre_ecrire_valeur(binaire, "", REG_TYPE_BINAIRE, octets.data(), uint32_t(octets.size())), REG_OK);
    registre_fermer_cle(binaire);
    registre_fermer_cle(cle);
    // Written out and then forgotten, so that the program loads these keys from the file as at a
    // fresh start.
    registre_vider();
    registre_oublier();
    qor_run r = qor_lancer({}, [] {
        char t[32] = "";
        EXPECT_EQ(prefs_lire(PREF_TEXTE, 12, t, sizeof t), PREFS_OK);
        EXPECT_STREQ(t, "bc");
        EXPECT_EQ(prefs_lire(PREF_TEXTE, 35, t, sizeof t), PREFS_OK);
        EXPECT_STREQ(t, "1");
        EXPECT_EQ(prefs_lire(PREF_TEXTE, 34, t, sizeof t), PREFS_OK);
        EXPECT_STREQ(t, "7") << "keys after a damaged one are loaded";
        EXPECT_EQ(prefs_lire(PREF_TEXTE, 777, t, sizeof t), PREFS_INCONNU);
        EXPECT_EQ(prefs_lire(PREF_TEXTE, 10, t, sizeof t), PREFS_INCONNU) << "a value that is no text is skipped";
        t[0] = 0;
        // The answer is not checked, only the text. `t` was emptied first, so a "y" could come
        // only from the oversized number wrapped to 0.
        prefs_lire(PREF_TEXTE, 0, t, sizeof t);
        EXPECT_STRNE(t, "y");
        EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_MOT_DE_PASSE, t, sizeof t), PREFS_INCONNU);
    });
    EXPECT_EQ(r.statut, 0);
    // The clear password must be gone from the file as well as from the loaded values, so the file
    // is read again once the program has ended.
    EXPECT_EQ(fichier_registre().find("in clear"), std::string::npos);
}

}  // namespace
