/* Values checked against their type and the current database: characters
** of texts and the database's character set, lengths and ranges, repair,
** and passwords kept as salted hashes. */
#include "occ_test.h"

#include "repository/api/bd_int.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/meta_lier.h"

#include "platform/base/val_types.h"

namespace {

struct Validation : OccTest {
    meta_type* type(const char* nom) { return bd_pmtype_from_nom(ctx(), nom); }
    hmem texte(const std::string& s)
    {
        hmem h = 0;
        str_to_chaine(ctx(), &h, s.c_str());
        return h;
    }
    std::string lire(hmem h) { return static_cast<const char*>(mm_ptr(ctx(), h)); }
    /* The database stores 0xE9 (a byte standing alone) as 'e'. */
    void restreindre()
    {
        base->lien->jeu_restreint = 1;
        base->lien->jeu[0xE9 - 128] = 'e';
    }
};

TEST_F(Validation, TheTypesProceduresAreBoundByName)
{
    meta_type* chaine = type("CHAINE");
    ASSERT_NE(chaine->pmvalid_car, nullptr);
    EXPECT_EQ(chaine->pmvalid_car->proc, reinterpret_cast<meta_procedure>(&valid_chaine_car));
    EXPECT_EQ(type("IDENT")->pmvalid_str->proc, reinterpret_cast<meta_procedure>(&valid_ident));
    EXPECT_EQ(valid_str(ctx(), type("UINT"), "12"), 1);
    EXPECT_EQ(valid_car(ctx(), type("UINT"), "x"), 0);
    uint32_t v = 0;
    EXPECT_EQ(from_str(ctx(), &v, type("UINT"), "42"), 0);
    EXPECT_EQ(v, 42u);
    char buf[STR_TAILLE_VALEUR];
    EXPECT_EQ(to_str(ctx(), buf, type("UINT"), &v), 0);
    EXPECT_STREQ(buf, "42");
    EXPECT_EQ(to_str(ctx(), buf, type("CONN_1"), &v), 0);
    EXPECT_STREQ(buf, "") << "a type without text";
    EXPECT_EQ(valid_car(ctx(), type("CONN_1"), "x"), 0);
}

TEST_F(Validation, CharactersOfTextsAgainstTheCharacterSet)
{
    EXPECT_EQ(valid_chaine(ctx(), ""), 0);
    EXPECT_EQ(valid_chaine_car(ctx(), " "), 1);
    EXPECT_EQ(valid_chaine_car(ctx(), "\t"), 0) << "not printable";
    EXPECT_EQ(valid_chaine_car(ctx(), "\xC3\xA9"), 1) << "a character of several bytes";
    EXPECT_EQ(valid_chaine_car(ctx(), "\xE9"), 1) << "no restriction yet";
    EXPECT_EQ(valid_chaine(ctx(), "caf\xE9"), 1);
    EXPECT_EQ(valid_ident(ctx(), "   "), 0) << "an identifier of blanks";
    EXPECT_EQ(valid_ident(ctx(), " a "), 1);

    restreindre();
    EXPECT_EQ(valid_chaine_car(ctx(), "\xE9"), 0) << "stored as another character";
    EXPECT_EQ(valid_chaine_car(ctx(), "\xEA"), 1) << "stored as itself";
    EXPECT_EQ(valid_chaine(ctx(), "caf\xE9"), 0);
    EXPECT_EQ(valid_chaine(ctx(), "caf\xC3\xA9"), 1);
    char t[] = "caf\xE9!";
    str_cvt(ctx(), t);
    EXPECT_STREQ(t, "cafe!");

    /* Without a current database every text that is not empty passes. */
    data_base_liberer(base);
    base = nullptr;
    EXPECT_EQ(valid_chaine(ctx(), "caf\xE9"), 1);
    EXPECT_EQ(valid_chaine(ctx(), ""), 0);
}

TEST_F(Validation, RangesLengthsAndRepair)
{
    struct cas {
        const char* type;
        uint32_t valeur;
        int32_t attendu;
    } nombres[] = {{"UINT", 65535, 0}, {"UINT", 65536, 291}, {"INT", uint32_t(-32768), 0},
                   {"INT", uint32_t(-32769), 291}, {"INT", 32768, 291}, {"UDINT", 0xFFFFFFFF, 0}};
    for (const cas& c : nombres)
        EXPECT_EQ(valid_domain(ctx(), nullptr, type(c.type), const_cast<uint32_t*>(&c.valeur), 0), c.attendu)
            << c.type << ' ' << c.valeur;

    meta_attr* notice = attr("table", "notice");   /* TEXTE, 1 to 32767 */
    ASSERT_EQ(notice->pmtype, type("TEXTE"));
    hmem h = texte(std::string(32768, 'x'));
    EXPECT_EQ(valid_domain(ctx(), notice, nullptr, &h, 0), 276);
    EXPECT_EQ(valid_domain(ctx(), notice, nullptr, &h, 1), 0) << "cut to the maximum";
    EXPECT_EQ(lire(h).size(), 32767u);
    mm_decr_refc(ctx(), h);
    /* The limit counts bytes, but the cut stops before a letter it would split. */
    h = texte(std::string(32766, 'x') + "\u00e9");
    EXPECT_EQ(valid_domain(ctx(), notice, nullptr, &h, 1), 0);
    const std::string coupe = lire(h);
    EXPECT_EQ(coupe.size(), 32766u) << "no half letter at the end";
    EXPECT_EQ(coupe.find_first_not_of('x'), std::string::npos);
    mm_decr_refc(ctx(), h);

    h = texte(std::string(241, 'x'));
    EXPECT_EQ(valid_domain(ctx(), attr("table", "nom"), nullptr, &h, 1), 276) << "an identifier is not cut";
    mm_decr_refc(ctx(), h);
    h = texte("");
    EXPECT_EQ(valid_domain(ctx(), attr("table", "nom"), nullptr, &h, 0), 276) << "shorter than one";
    mm_decr_refc(ctx(), h);

    restreindre();
    h = texte("caf\xE9");
    EXPECT_EQ(valid_domain(ctx(), attr("table", "nom"), nullptr, &h, 0), 277);
    EXPECT_EQ(valid_domain(ctx(), attr("table", "nom"), nullptr, &h, 1), 0);
    EXPECT_EQ(lire(h), "cafe") << "converted in place";
    mm_decr_refc(ctx(), h);

    /* A point list keeps the whole points that fit: never longer, always valid after. */
    for (size_t taille : {241u, 244u, 248u, 4000u}) {
        hmem points = mm_alloc(ctx(), tag4("TEST"), taille, 1);
        EXPECT_EQ(valid_domain(ctx(), nullptr, type("HPOINT"), &points, 0), 276) << taille;
        EXPECT_EQ(valid_domain(ctx(), nullptr, type("HPOINT"), &points, 1), 0) << taille;
        EXPECT_EQ(mm_get_size(ctx(), points), 240u) << taille;
        EXPECT_EQ(valid_domain(ctx(), nullptr, type("HPOINT"), &points, 0), 0) << taille;
        mm_decr_refc(ctx(), points);
    }
}

TEST_F(Validation, TypesThatNoValueBreaksAreKnownWithoutAValue)
{
    /* The end of a transaction reads a value only when its check could
    ** refuse it: every type said to pass all values passes the extreme ones. */
    uint32_t nb_sans = 0;
    for (const meta_type& t : meta_records<meta_type>(bd_meta_exiger(ctx()))) {
        if (bd_valider_domaine_possible(&t)) continue;
        ++nb_sans;
        ASSERT_LE(t.longueur, BD_LONGUEUR_MAX) << t.nom;
        for (uint8_t octet : {uint8_t(0), uint8_t(0x80), uint8_t(0xFF)}) {
            uint8_t v[BD_LONGUEUR_MAX];
            std::memset(v, octet, sizeof v);
            EXPECT_EQ(valid_domain(ctx(), nullptr, &t, v, 0), 0) << t.nom << ' ' << int(octet);
        }
    }
    EXPECT_GT(nb_sans, 0u);
    for (const char* nom : {"UINT", "INT", "TEXTE"}) EXPECT_TRUE(bd_valider_domaine_possible(type(nom))) << nom;
}

TEST_F(Validation, APasswordIsKeptAsASaltedHash)
{
    meta_type* code = type("CODE");
    hmem h = 0, k = 0;
    ASSERT_EQ(str_to_code(ctx(), &h, "s3cret"), 0);
    ASSERT_EQ(str_to_code(ctx(), &k, "s3cret"), 0);
    std::string stocke = lire(h);
    EXPECT_EQ(stocke.rfind("$qor-pbkdf2-sha256$", 0), 0u) << stocke;
    EXPECT_EQ(stocke.find("s3cret"), std::string::npos);
    EXPECT_NE(stocke, lire(k)) << "salted: the same password hashes differently";
    EXPECT_EQ(code_verifier(ctx(), &h, "s3cret"), 1);
    EXPECT_EQ(code_verifier(ctx(), &k, "s3cret"), 1);
    EXPECT_EQ(code_verifier(ctx(), &h, "s3creT"), 0);
    EXPECT_EQ(code_verifier(ctx(), &h, ""), 0);
    EXPECT_EQ(code_est_empreinte(ctx(), h), 1);
    char buf[STR_TAILLE_VALEUR];
    to_str(ctx(), buf, code, &h);
    EXPECT_EQ(std::string(buf).find("pbkdf2"), std::string::npos) << "shown as a mask";
    EXPECT_EQ(valid_domain(ctx(), nullptr, code, &h, 0), 0) << "its length was checked when typed";
    mm_decr_refc(ctx(), h);
    mm_decr_refc(ctx(), k);

    hmem long_ = 99;
    EXPECT_EQ(str_to_code(ctx(), &long_, std::string(241, 'x').c_str()), 276);
    EXPECT_EQ(long_, 0u) << "nothing kept on failure";
    EXPECT_EQ(str_to_code(ctx(), &long_, ""), 276);
    EXPECT_EQ(str_to_code(ctx(), &long_, "a\tb"), 277);

    /* A value of another form is never taken for a hash, whatever its length. */
    hmem autre = texte(std::string(241, 'z'));
    EXPECT_EQ(code_est_empreinte(ctx(), autre), 0);
    EXPECT_EQ(code_verifier(ctx(), &autre, std::string(241, 'z').c_str()), 0);
    EXPECT_EQ(valid_domain(ctx(), nullptr, code, &autre, 0), 277);
    mm_decr_refc(ctx(), autre);
    hmem faux = texte("$qor-pbkdf2-sha256$0$AAAA$AAAA");
    EXPECT_EQ(code_est_empreinte(ctx(), faux), 0);
    mm_decr_refc(ctx(), faux);
}

/* Only our hashes, with a work factor in bounds, are valid passwords: a text
** written as it was typed is refused, or hashed by the repair; a hash that
** names too few or too many iterations is no hash of ours and is never run. */
TEST_F(Validation, APasswordIsStoredOnlyAsOneOfOurHashes)
{
    meta_type* code = type("CODE");
    /* Base64 of a 16-byte salt and of a 32-byte key, all zero. */
    const std::string sel = std::string(22, 'A') + "==", cle = std::string(43, 'A') + "=";
    auto forme = [&](const char* iterations) { return "$qor-pbkdf2-sha256$" + std::string(iterations) + "$" + sel + "$" + cle; };
    struct cas {
        std::string valeur;
        bool empreinte;
    };
    for (const cas& c : {cas{"s3cret", false}, cas{forme("1"), false}, cas{forme("99999"), false},
                         cas{forme("999999999"), false}, cas{forme("600000"), true}}) {
        SCOPED_TRACE(c.valeur);
        hmem h = texte(c.valeur);
        EXPECT_EQ(code_est_empreinte(ctx(), h), c.empreinte ? 1 : 0);
        EXPECT_EQ(code_verifier(ctx(), &h, "s3cret"), 0);
        EXPECT_EQ(valid_domain(ctx(), nullptr, code, &h, 0), c.empreinte ? 0 : 277) << "check";
        EXPECT_EQ(valid_domain(ctx(), nullptr, code, &h, 1), 0) << "repair";
        EXPECT_EQ(code_est_empreinte(ctx(), h), 1) << "a hash after the repair";
        EXPECT_EQ(lire(h).find("s3cret"), std::string::npos);
        if (!c.empreinte) { EXPECT_EQ(code_verifier(ctx(), &h, c.valeur.c_str()), 1) << "of the text it held"; }
        mm_decr_refc(ctx(), h);
    }
}

} // namespace
