/*
** Connection strings: a key's value read back, the login record parsed
** from a string and built into one, with quotes, braces and odd spacing.
*/
#include "sql_test.h"

#include <cstring>

namespace {

// The answer is 0 for a whole value, 1 for a value cut to the buffer and -1 when the key is
// absent, its value is empty or the text breaks off before it. The string is read from the left:
// "DSN=abc;oops;UID=bob" fails for UID because the broken part comes first, while "UID=bob;oops"
// still gives bob. Braces keep blanks and semicolons, and a doubled closing brace stands for one;
// single quotes are ordinary characters.
TEST(ChaineConnexion, KeysReadBack)
{
    struct cas {
        const char* chaine;
        const char* cle;
        // Size announced to the function, not that of the real buffer: with 3, "abc" comes back as
        // "ab" plus its NUL, and the code is 1.
        int16_t taille;
        int attendu;
        const char* valeur;
    } table[] = {
        {"DSN=abc;UID= bob ;PWD=", "uid", 40, 0, "bob"},
        {"DSN=abc;UID= bob ;PWD=", "PWD", 40, -1, ""},
        {"DSN=abc;UID= bob ;PWD=", "DSN", 3, 1, "ab"},
        {"DSN=abc;UID= bob ;PWD=", "server", 40, -1, ""},
        {"DSN=abc;oops;UID=bob", "UID", 40, -1, ""},
        {"UID=bob;oops", "UID", 40, 0, "bob"},
        {"", "DSN", 40, -1, ""},
        {"  database  =  my base ;", "DATABASE", 40, 0, "my base"},
        {"\tServer\t=\tsrv1\t", "SERVER", 40, 0, "srv1"},
        {"DSN=a;;;UID=b;", "UID", 40, 0, "b"},
        {"PWD={a;b}}c};UID=u", "PWD", 40, 0, "a;b}c"},
        {"PWD={a;b}}c};UID=u", "UID", 40, 0, "u"},
        {"PWD = { spaced } ;UID=u", "PWD", 40, 0, " spaced "},
        {"PWD={open;UID=u", "UID", 40, -1, ""},
        {"PWD='it''s';UID=u", "PWD", 40, 0, "'it''s'"},
        {"DRIVER={PostgreSQL ANSI};DATABASE=x", "driver", 40, 0, "PostgreSQL ANSI"},
        {"A=1=2", "A", 40, 0, "1=2"},
        {"DSN=abc", "DSN", 0, 1, nullptr},
    };
    for (const cas& c : table) {
        char tampon[64];
        // The filler makes an untouched buffer distinguishable from one that received an empty
        // string.
        std::memset(tampon, '#', sizeof tampon);
        int r = sql_get_connect_key(ctx(), c.chaine, tampon, c.taille, c.cle);
        EXPECT_EQ(r, c.attendu) << c.chaine << " / " << c.cle;
        // A negative code promises nothing about the buffer, so the text is compared only from 0
        // up.
        if (r >= 0 && c.valeur) {
            EXPECT_STREQ(tampon, c.valeur) << c.chaine << " / " << c.cle;
        }
        if (!c.valeur) {
            EXPECT_EQ(tampon[0], '#') << "no NUL written into a buffer of size 0";
        }
    }
    // 4 + 300 = 304 characters: the string itself is refused, whatever the size of the buffer.
    std::string long_ = "DSN=" + std::string(300, 'x');
    char t[8];
    EXPECT_EQ(sql_get_connect_key(ctx(), long_.c_str(), t, sizeof t, "DSN"), -1) << "longer than a connection string";
}

// Gives the parser a real environment and connection without a database: the driver registered for
// DC_ORACLE has an empty function table and hooks that just answer 0.
struct Attr : CoucheSql {
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    void SetUp() override
    {
        sql_odbc_lib_nommer("libqor_absent.so.9");
        // Registered before demarrer. The addresses of two members are handed over, and these
        // members outlive the whole of TearDown.
        dc_pilote_installer(DC_ORACLE, &table_vide, &hooks_vides);
        demarrer(DC_ORACLE);
        ASSERT_GE(sql_alloc_env(ctx(), &env), 0);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    }
    void TearDown() override
    {
        // The connection was allocated from the environment, so it is freed first, and both go
        // before the base class stops the layer.
        sql_free_connect(c);
        sql_free_env(env);
        CoucheSql::TearDown();
    }
    sql_pilote_table table_vide{};
    sql_pilote_hooks hooks_vides{[](contexte_module*) {}, [](contexte_module*) {},
                                 [](sql_env**) -> sql_retour { return 0; }, [](sql_env*) -> sql_retour { return 0; }};
};

// The source name selects the row, and the row fixes which keys are accepted and their slots: 0
// has UID, PWD, DBQ; 1 has UID, PWD, SERVER, DATABASE. Hence DBQ is refused for VQSYBASE10. A slot
// whose key is not given reads as an empty string.
TEST_F(Attr, LoginStringsParsedIntoTheDriversFields)
{
    struct cas {
        const char* chaine;
        sql_retour code;
        int ligne;
        const char* source;
        std::vector<const char*> valeurs;
    } table[] = {
        {"DSN=\\VQSYBASE10;SERVER=srv;DATABASE=db", 0, 1, "VQSYBASE10", {"", "", "srv", "db"}},
        {"DSN=\\VQSYBASE10;SERVER=srv;DATABASE=db;DBQ=x", -1, 0, "", {}},
        {" uid = scott ; dsn = \\vqoracle7 ; dbq = orcl ", 0, 0, "vqoracle7", {"scott", "", "orcl"}},
        {"DSN=\\VQANY;UID=u;PWD=p", 0, 2, "VQANY", {"u", "p", ""}},
        {"DSN=\\VQORACLE7;PWD={p;w}", 0, 0, "VQORACLE7", {"", "p;w", ""}},
        {"DSN=plain;UID=u", -1, 0, "", {}},                      /* no backslash, no profile file */
        {"UID=u", -1, 0, "", {}},
        {"DSN=\\VQORACLE7;UID=" "abcdefghijabcdefghijabcdefghijabc", -1, 0, "", {}},   /* 33 characters */
        {"DSN=\\VQORACLE7;UID=" "abcdefghijabcdefghijabcdefghijab", 0, 0, "VQORACLE7", {"abcdefghijabcdefghijabcdefghijab", "", ""}},
        {"DSN=\\VQORACLE7;garbage", -1, 0, "", {}},
        {"", -1, 0, "", {}},
    };
    for (const cas& t : table) {
        sql_connect_attr a;
        sql_retour r = sql_connect_attr_lire(c, &a, t.chaine, SQL_NTS);
        EXPECT_EQ(r, t.code) << t.chaine;
        if (r < 0) {
            // The exact match also checks that a refusal queues one record and no more.
            EXPECT_EQ(etats(erreurs(env, c)), "S1090") << t.chaine;
            continue;
        }
        EXPECT_EQ(a.ligne, t.ligne) << t.chaine;
        EXPECT_STREQ(a.source, t.source) << t.chaine;
        for (size_t i = 0; i < t.valeurs.size(); ++i) EXPECT_STREQ(a.valeurs[i], t.valeurs[i]) << t.chaine << " #" << i;
    }
    // 19 characters before the value plus 210 make 229, just over the limit of 224.
    std::string trop = "DSN=\\VQORACLE7;DBQ=" + std::string(210, 'x');
    sql_connect_attr a;
    EXPECT_EQ(sql_connect_attr_lire(c, &a, trop.c_str(), SQL_NTS), SQL_ERROR) << "longer than 224";
}

TEST_F(Attr, RecordsBuiltBackIntoStrings)
{
    sql_connect_attr a;
    ASSERT_EQ(sql_connect_attr_lire(c, &a, "DSN=\\VQSYBASE10;SERVER=srv;DATABASE=db;UID=sa;PWD=pw", SQL_NTS), 0);
    // With 0 the user name and password are left out and the source stands without "DSN="; with 1
    // both are written, in slot order and not in the order of the parsed string.
    sql_connect_attr_ajouter(c, &a, 0);
    EXPECT_STREQ(a.chaine, "\\VQSYBASE10;SERVER=srv;DATABASE=db") << "what the login dialog gives sql_connect";
    sql_connect_attr_ajouter(c, &a, 1);
    EXPECT_STREQ(a.chaine, "DSN=\\VQSYBASE10;UID=sa;PWD=pw;SERVER=srv;DATABASE=db") << "the completed string";

    ASSERT_EQ(sql_connect_attr_lire(c, &a, "DSN=\\VQANY;UID=u", SQL_NTS), 0);
    // The record is changed in place, as a dialog would do: this name comes out without the
    // backslash that VQSYBASE10 gets.
    std::strcpy(a.source, "MyBase");
    // The semicolon would start a new key, so the value is put in braces and its own brace
    // doubled. The third slot is empty and adds no key.
    std::strcpy(a.valeurs[1], "a;b}c");
    sql_connect_attr_ajouter(c, &a, 1);
    EXPECT_STREQ(a.chaine, "DSN=MyBase;UID=u;PWD={a;b}}c}") << "a value never adds a key";
    char pwd[40];
    // Reading the built string back undoes the braces, which shows that writer and reader agree on
    // the quoting.
    EXPECT_EQ(sql_get_connect_key(ctx(), a.chaine, pwd, sizeof pwd, "PWD"), 0);
    EXPECT_STREQ(pwd, "a;b}c");
}

} // namespace
