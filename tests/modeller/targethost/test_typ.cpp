/*
** The ".typ" reader: compaction, header values and their bounds, the lists
** and their faults, each fault with the line it stands on.  The reader runs
** here without a meta-model: numbers resolve through the test's resolvers.
*/
#include "modeller/targethost/typ.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The context is created at the first call and shared by all the tests, as a static local is
// initialised once.
contexte_module* ctx()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

/* Three attributes of the data-type concept: its name (an identifier), its code, its length. */
meta_attr a_nom{}, a_code{}, a_longueur{};
// Its content is not used here; the tests compare its address to see which concept a number led
// to.
meta_comp c_table{};

// Any other number gives null, including the -1 and -2 that CORPS assigns to LOGICAL and ALIAS.
const meta_attr* resoudre_attr(contexte_module*, int32_t n)
{
    return n == 504 ? &a_nom : n == 505 ? &a_code : n == 508 ? &a_longueur : nullptr;
}
const meta_comp* resoudre_comp(contexte_module*, int32_t n) { return n == 22500 ? &c_table : nullptr; }
// The name is the sole identifier, which is why the quoted " varchar " comes out trimmed as a
// row's name.
int identifiant(const meta_attr* a) { return a == &a_nom; }

// Holds one reader state for its lifetime. Call lire first, then liste as often as needed, since
// the lists are built from the state that lire leaves.
struct lecteur {
    typ_etat t;
    lecteur()
    {
        a_nom.nom = "nom";
        a_code.nom = "nom_code";
        a_longueur.nom = "longueur";
        typ_etat_init_resolveurs(&t, ctx(), resoudre_attr, resoudre_comp, identifiant);
    }
    ~lecteur() { typ_etat_liberer(&t); }
    /* The code the parse raises, 0 when none. */
    int32_t lire(const std::string& texte, int entete_seul = 0)
    {
        // The error frame is declared inside the try, so it is already destroyed when the handler
        // runs. The state t outlives the fault, which lets a test ask for its line afterwards.
        try {
            erreur_cadre cadre(ctx());
            typ_texte_poser(&t, texte.data(), texte.size());
            typ_analyser(&t, entete_seul);
            return 0;
        } catch (const erreur_qor& e) {
            return e.code;
        }
    }
    // Returns 0 when a list was built, -1 when the text has no such list, otherwise the code
    // raised. On 0 the caller owns the list and frees it with typ_liste_liberer under the same
    // kind.
    int32_t liste(int genre, hmem* sortie)
    {
        try {
            erreur_cadre cadre(ctx());
            return typ_liste_lire(&t, genre, sortie) ? 0 : -1;
        } catch (const erreur_qor& e) {
            return e.code;
        }
    }
};

// A column name goes through its number to an attribute: LENGTH is 508, which resoudre_attr turns
// into a_longueur. FILED FIELDS sets the row width, so the six values of BASE TYPE LIST make two
// rows of three. The quoted "" counts as a value and keeps the second row complete.
const char* const CORPS =
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508, LOGICAL = -1, ALIAS = -2 }\n"
    "CONCEPTS INTERNAL NUMBER = { TABLE = 22500, THING = 7 }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH },\n"
    "  \" varchar \", varchar, 50,\n"
    "  int, int, \"\" }\n"
    "ABBREVIATED BASE TYPE LIST = { FILED FIELDS = { NAME }, int }\n"
    "LOGICAL TYPE MAPPING LIST = { FILED FIELDS = { NAME, LOGICAL }, varchar, \"Varying Character\", int, Integer }\n"
    "TYPE ALIAS LIST = { FILED FIELDS = { ALIAS, NAME }, integer, int }\n"
    "USER FIELD LIST = { TABLE, Owner, \"nobody\", x, { anything, at all }, THING, Other, \"\", y, {} }\n";

std::string fichier(const std::string& entete, const std::string& corps = CORPS) { return entete + "\n" + corps; }

TEST(Typ, CompactionDropsBlanksAndCommentsOutsideQuotesAndMakesCommasTabs)
{
    // A comment goes together with its line break, so X and Y join as "XY". Within quotes a comma,
    // blanks and "//" are kept and a line break becomes one blank, while the quotes themselves go.
    // A single slash, as in a/b, starts no comment.
    struct cas {
        const char* entree;
        const char* sortie;
    } cas_[] = {
        {"A = 1 , B\t= 2", "A=1\tB=2"},
        {"N = \"a, b  c\"", "N=a, b  c"},
        {"X // FILE = 3\nY", "XY"},
        {"\"a\nb\"", "a b"},
        {"a/b // c\r\nd", "a/bd"},
        {"\"x // y\"", "x // y"},
    };
    for (const cas& c : cas_) {
        // Compaction rewrites the buffer in place, so it works on a copy. The text may get
        // shorter, and the first n characters are the result.
        std::string t = c.entree;
        size_t n = typ_texte_compacter(ctx(), t.data(), t.size(), nullptr);
        EXPECT_EQ(std::string(t.data(), n), c.sortie) << c.entree;
    }
}

TEST(Typ, HeaderValuesAreReadBoundedAndTheLogicalTargetIsNamedSo)
{
    // A ROOT ID that is absent or 0 takes the target's id, as 18 and 7 show. Unquoted, MS SQL,
    // Server loses its blank and ends at the comma, giving "MSSQL". Sixty letters of name are cut
    // to 49, and forty of DLL to 31.
    struct cas {
        std::string entete;
        int32_t id, racine;
        std::string nom, version, dll;
    } cas_[] = {
        {"FILE = { TARGET ID = 115, ROOT ID = 54, NAME = \"MS SQL, Server\", VERSION = 2019, DLL E = qor_srv }", 115, 54,
         "MS SQL, Server", "2019", "qor_srv"},
        {"FILE = { TARGET ID = 18, NAME = Whatever }", 18, 18, "<Logical>", "", ""},
        {"FILE = { TARGET ID = 7, ROOT ID = 0, NAME = MS SQL, Server }", 7, 7, "MSSQL", "", ""},
        {"FILE = { TARGET ID = 7, NAME = " + std::string(60, 'n') + ", DLL E = " + std::string(40, 'd') + " }", 7, 7,
         std::string(49, 'n'), "", std::string(31, 'd')},
        {"// FILE = { TARGET ID = 9 }\nFILE = { TARGET ID = 8 }", 8, 8, "", "", ""},
    };
    for (const cas& c : cas_) {
        // A new reader for each case, so that no header value of one case can show up in the next.
        lecteur l;
        ASSERT_EQ(l.lire(fichier(c.entete), 1), 0) << c.entete;
        EXPECT_EQ(l.t.id, c.id) << c.entete;
        EXPECT_EQ(l.t.id_racine, c.racine) << c.entete;
        EXPECT_EQ(l.t.nom, c.nom) << c.entete;
        EXPECT_EQ(l.t.version, c.version) << c.entete;
        EXPECT_EQ(l.t.dll, c.dll) << c.entete;
    }
}

TEST(Typ, AFiledFieldsKeywordBeforeTheHeaderTakesItsPlace)
{
    lecteur l;
    // "FILED" begins with "FILE", so the braces read as the header are { X }. They hold no TARGET
    // ID: the parse succeeds and the id stays 0.
    EXPECT_EQ(l.lire("FILED FIELDS = { X }\nFILE = { TARGET ID = 5 }\n", 1), 0);
    EXPECT_EQ(l.t.id, 0) << "the header searched is the one after FILED";
}

TEST(Typ, FaultsHaveTheirCodeAndTheLineTheyStandOn)
{
    struct cas {
        std::string texte;
        int32_t code;
        uint32_t ligne;
    } cas_[] = {
        {"FILE = { TARGET ID = 5 \n", TYP_ERR_FORMAT, 1},
        {"FILE = { NAME = \"open\n }", TYP_ERR_GUILLEMETS, 1},
        {fichier("FILE = { TARGET ID = 5 }", "FIELDS INTERNAL NUMBER = { }\n"), TYP_ERR_FORMAT, 2},
        {fichier("FILE = { TARGET ID = 5 }",
                 "FIELDS INTERNAL NUMBER = { NAME = 504 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                 "BASE TYPE LIST = { FILED FIELDS = { NAME,\n WIDTH }, a }\n"),
         TYP_ERR_COLONNE, 5},
        {fichier("FILE = { TARGET ID = 5 }",
                 "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                 "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH },\n a, a, 1, b, b, 2,\n c }\n"),
         TYP_ERR_LIGNE, 6},
        {fichier("FILE = { TARGET ID = 5 }",
                 "FIELDS INTERNAL NUMBER = { NAME = 504 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                 "BASE TYPE LIST = { FILED FIELDS = { NAME }, a = b }\nUSER FIELD LIST = { }\n"),
         TYP_ERR_FORMAT, 4},
        {fichier("FILE = { TARGET ID = 5 }", "FIELDS INTERNAL NUMBER = { NAME = 504 }\n"), TYP_ERR_FORMAT, 2},
    };
    for (const cas& c : cas_) {
        lecteur l;
        EXPECT_EQ(l.lire(c.texte), c.code) << c.texte;
        // The line is kept in the reader's state, so it must be asked for after the failed parse
        // and before l goes out of scope.
        EXPECT_EQ(typ_ligne_erreur(&l.t), c.ligne) << c.texte;
    }
}

TEST(Typ, AListOfThreeColumnsTakesValuesByRowsAndAnEmptyUserFieldListIsValid)
{
    lecteur l;
    // The empty USER FIELD LIST is needed: a text that ends without that section is refused with
    // TYP_ERR_FORMAT.
    std::string corps = "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                        "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH }, a, a, 1, b, b, 2 }\nUSER FIELD LIST = { }\n";
    ASSERT_EQ(l.lire(fichier("FILE = { TARGET ID = 5 }", corps)), 0);
    hmem liste = 0;
    ASSERT_EQ(l.liste(3, &liste), 0);
    EXPECT_EQ(vec_get_nb(ctx(), liste), 2u);
    typ_liste_liberer(ctx(), liste, 3);
    // Kind 2 is the alias list, which this text leaves out; -1 tells that apart from a list that
    // failed to build.
    ASSERT_EQ(l.liste(2, &liste), -1) << "no alias list: no list, no fault";
}

TEST(Typ, EveryKindOfListIsBuiltFromTheSameText)
{
    lecteur l;
    // One parse serves the five kinds, asked for in the order 3, 4, 1, 2, 5, which is not their
    // order in the text.
    ASSERT_EQ(l.lire(fichier("FILE = { TARGET ID = 5 }")), 0);
    hmem liste = 0;
    ASSERT_EQ(l.liste(3, &liste), 0);
    ASSERT_EQ(vec_get_nb(ctx(), liste), 2u);
    // This points into the list, so everything read through it must be checked before
    // typ_liste_liberer.
    auto type = static_cast<const typ_type_ligne*>(vec_get_ptr(ctx(), liste, 0));
    EXPECT_STREQ(type->nom, "varchar") << "a name held by an identifier is trimmed";
    // A row keeps one value per column, in the order of FILED FIELDS; index 2 is therefore LENGTH,
    // with the text "50".
    ASSERT_EQ(vec_get_nb(ctx(), type->valeurs), 3u);
    auto longueur = static_cast<const typ_valeur*>(vec_get_ptr(ctx(), type->valeurs, 2));
    EXPECT_EQ(longueur->attribut, &a_longueur);
    EXPECT_STREQ(longueur->texte, "50");
    typ_liste_liberer(ctx(), liste, 3);

    ASSERT_EQ(l.liste(4, &liste), 0);
    EXPECT_EQ(vec_get_nb(ctx(), liste), 1u);
    typ_liste_liberer(ctx(), liste, 4);

    ASSERT_EQ(l.liste(1, &liste), 0);
    ASSERT_EQ(vec_get_nb(ctx(), liste), 2u);
    // The LOGICAL column has no attribute behind its number, and its value lands in the row's
    // logique field. The quotes keep the blank in "Varying Character".
    auto m = static_cast<const typ_correspondance_ligne*>(vec_get_ptr(ctx(), liste, 0));
    EXPECT_STREQ(m->logique, "Varying Character");
    typ_liste_liberer(ctx(), liste, 1);

    ASSERT_EQ(l.liste(2, &liste), 0);
    // FILED FIELDS puts ALIAS before NAME here, so the first value of the row is the alias and the
    // second the type.
    auto a = static_cast<const typ_alias_ligne*>(vec_get_ptr(ctx(), liste, 0));
    EXPECT_STREQ(a->alias, "integer");
    EXPECT_STREQ(a->type, "int");
    typ_liste_liberer(ctx(), liste, 2);

    ASSERT_EQ(l.liste(5, &liste), 0);
    // Commas inside the inner braces do not start new rows: { anything, at all } belongs to the
    // TABLE row, and the empty {} closes the THING row.
    ASSERT_EQ(vec_get_nb(ctx(), liste), 2u);
    EXPECT_EQ(static_cast<const typ_udf_ligne*>(vec_get_ptr(ctx(), liste, 0))->comp, &c_table);
    EXPECT_EQ(static_cast<const typ_udf_ligne*>(vec_get_ptr(ctx(), liste, 1))->comp, nullptr)
        << "an unknown concept number gives a row without concept";
    typ_liste_liberer(ctx(), liste, 5);
}

TEST(Typ, BoundsRefuseWhatNoTargetFileHolds)
{
    lecteur l;
    std::string colonnes;
    // NAME is a known column, so the refusal below comes from there being 300 of them and not from
    // an unknown name.
    for (int i = 0; i < 300; ++i) colonnes += std::string(i ? ", " : "") + "NAME";
    std::string corps = "FIELDS INTERNAL NUMBER = { NAME = 504 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                        "BASE TYPE LIST = { FILED FIELDS = { " + colonnes + " }, a }\nUSER FIELD LIST = { }\n";
    EXPECT_EQ(l.lire(fichier("FILE = { TARGET ID = 5 }", corps)), TYP_ERR_FORMAT);
    std::string enorme(TYP_TAILLE_MAX + 1, ' ');
    EXPECT_EQ(l.lire(enorme), TYP_ERR_FORMAT);
    std::string longue = "FILE = { TARGET ID = 5 }\nFIELDS INTERNAL NUMBER = { NAME = 504 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                         "BASE TYPE LIST = { FILED FIELDS = { NAME }, " + std::string(1000, 'x') + " }\n";
    // The same reader is used again after a refused text; adding the missing section to the same
    // text makes the next parse succeed.
    ASSERT_EQ(l.lire(longue, 0), TYP_ERR_FORMAT) << "no USER FIELD LIST";
    ASSERT_EQ(l.lire(longue + "USER FIELD LIST = {}"), 0);
    hmem liste = 0;
    ASSERT_EQ(l.liste(3, &liste), 0);
    // The value has 1000 letters; 51 remain in the row's name, and as many in the value kept for
    // the column.
    EXPECT_EQ(std::strlen(static_cast<const typ_type_ligne*>(vec_get_ptr(ctx(), liste, 0))->nom), 51u)
        << "a long value is cut to its row's room";
    auto v = static_cast<const typ_valeur*>(
        vec_get_ptr(ctx(), static_cast<const typ_type_ligne*>(vec_get_ptr(ctx(), liste, 0))->valeurs, 0));
    EXPECT_EQ(std::strlen(v->texte), 51u) << "a value keeps what its row holds";
    typ_liste_liberer(ctx(), liste, 3);
}

}  // namespace
