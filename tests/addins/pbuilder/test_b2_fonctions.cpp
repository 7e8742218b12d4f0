/*
** Rule functions and parameter lists: the halves, kinds, owners and texts
** that derivation and computation actions give, which repeats are kept, and
** the PowerScript argument lists built from "PB ... PARM" values against the
** columns or fields of the function's or constraint's table or window.
*/
#include "tests/addins/pbuilder/b2_essai.h"

#include <cstdlib>

namespace {

using namespace b2_essai;

// Reaches the function through its mangled name, so the cast signature has to agree with that
// name's parameters. nom_code is writable because the call rewrites it in place: callers pass a
// char array, 41 bytes in these tests, not a literal. The result is 1 when a row was added and 0
// when the name was refused.
int32_t fonction_modele(const char* nom, const char* texte, const char* table_nom_code, char* nom_code)
{
    return symbole<int32_t(const char*, const char*, const char*, char*)>("_Z23fonction_modele_ajouterPKcS0_S0_Pc")(
        nom, texte, table_nom_code, nom_code);
}
// Takes no module or window argument: the row gets both from gen_module_courant and
// gen_fenetre_courante, so a test sets those two before calling. Unlike fonction_modele, the code
// name is read-only here and a literal will do.
int32_t fonction_module(const char* nom, const char* texte, const char* nom_code = "code")
{
    return symbole<int32_t(const char*, const char*, const char*, const char*)>(
        "_Z23fonction_module_ajouterPKcS0_S0_S0_")(nom, texte, "", nom_code);
}
// No owner is passed either. The list goes to the row last added for its genre, a function for 2
// and a constraint for 1, so the order of calls in a test decides where it lands.
void parametres(int32_t genre, const char* valeur)
{
    symbole<void(int32_t, const char*, const char*)>("_Z22parametres_enregistreriPKcS0_")(genre, "PB ACTION PARM",
                                                                                      valeur);
}

// Builds the tables before corps and destroys them after it, still inside the run, so the count of
// remaining blocks covers them too. An ASSERT failing in corps leaves that lambda alone; the three
// checks below are still made.
template <class F>
void dans_un_run(F corps)
{
    qor_run r = qor_lancer({}, [&] {
        tables_run t;
        corps();
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(B2Fonctions, ModelWideFunctionsSplitOnByInItsCase)
{
    dans_un_run([] {
        // Added first so that orders is not the first table, and an owner left at zero cannot pass
        // for the right one.
        table_gen("customers");
        int32_t commandes = table_gen("orders");
        char code[41] = "  Coût_total ";
        // The table is found although its case differs, and the code name comes back without its
        // outer spaces and its accent.
        EXPECT_EQ(fonction_modele("total_by_order", "return qty * price", "ORDERS", code), 1);
        EXPECT_STREQ(code, "Cout_total");
        ASSERT_EQ(nb("gen_fonction"), 1);
        gen_fonction_ligne f = lire<gen_fonction_ligne>("gen_fonction", 0);
        EXPECT_EQ(f.module, GEN_MODULE_MODELE);
        EXPECT_EQ(f.fenetre, 0);
        EXPECT_EQ(f.proprietaire, commandes);
        EXPECT_STREQ(f.premiere_partie, "total");
        EXPECT_STREQ(f.seconde_partie, "order");
        EXPECT_STREQ(f.nom_code, "Cout_total");
        EXPECT_EQ(f.genre, 2);
        EXPECT_EQ(f.a_texte, 1);
        ASSERT_EQ(nb("gen_texte"), 1);
        gen_texte_ligne t = lire<gen_texte_ligne>("gen_texte", 0);
        // The text points back to its function by row number, here 0, together with genre 2.
        EXPECT_EQ(t.proprietaire, 0);
        EXPECT_EQ(t.genre_proprietaire, 2);
        EXPECT_EQ(t.partie, 0);
        EXPECT_STREQ(t.texte, "return qty * price");

        char autre[41] = "x";
        // Three refusals: the first repeats a stored name, the other two lack a lower-case "_by_",
        // which the model-wide form requires.
        EXPECT_EQ(fonction_modele("total_by_order", nullptr, "orders", autre), 0);
        EXPECT_EQ(fonction_modele("total_BY_order", nullptr, "orders", autre), 0);
        EXPECT_EQ(fonction_modele("total", nullptr, "orders", autre), 0);
        // An unknown table does not refuse the function: the row is kept with owner -1. Its null
        // text adds no text row, so gen_texte still holds one.
        EXPECT_EQ(fonction_modele("sum_by_line", nullptr, "nowhere", autre), 1);
        f = lire<gen_fonction_ligne>("gen_fonction", 1);
        EXPECT_EQ(f.proprietaire, -1);
        EXPECT_EQ(f.a_texte, 0);
        EXPECT_EQ(nb("gen_fonction"), 2);
        EXPECT_EQ(nb("gen_texte"), 1);
    });
}

TEST(B2Fonctions, ModuleFunctionsTakeEitherSeparatorInAnyCase)
{
    dans_un_run([] {
        module_gen("Sales");
        module_gen("Stock");
        // Same name but in module 1, and added first: a search that ignored the module would stop
        // here instead of at client.
        fenetre_gen(1, -1, "customer", -1, -1);
        int32_t client = fenetre_gen(0, -1, "customer", -1, -1);
        courant("gen_module_courant") = 0;
        // No window 5 exists in this run. The number is expected back as it stands, which shows it
        // is copied and not looked up.
        courant("gen_fenetre_courante") = 5;
        EXPECT_EQ(fonction_module("total_BY_order", nullptr), 1);
        EXPECT_EQ(fonction_module("check_trig_customer", "if x then"), 1);
        EXPECT_EQ(fonction_module("check_trig_customer", nullptr), 1);
        // Refused as a repeat of the first call, since the halves are equal and the separator's
        // case does not count. The repeated "trig" name just above is kept, so six calls leave
        // five rows.
        EXPECT_EQ(fonction_module("total_By_order", nullptr), 0);
        EXPECT_EQ(fonction_module("plain", nullptr), 1);
        EXPECT_EQ(fonction_module("x_by_", nullptr), 1);
        struct attendu {
            int32_t genre, fenetre, proprietaire;
            const char *premiere, *seconde;
        };
        // One line for each kept row, in order of insertion. Genre is 2 for "by", 1 for "trig" and
        // 0 for a name with neither; that last one also loses the window and both halves. "x_by_"
        // stays genre 2 with an empty second half.
        const attendu a[] = {
            {2, 5, -1, "total", "order"},
            {1, 5, client, "check", "customer"},
            {1, 5, client, "check", "customer"},
            {0, 0, -1, "", ""},
            {2, 5, -1, "x", ""},
        };
        ASSERT_EQ(nb("gen_fonction"), 5);
        for (int32_t i = 0; i < 5; ++i) {
            gen_fonction_ligne f = lire<gen_fonction_ligne>("gen_fonction", i);
            EXPECT_EQ(f.module, 0) << i;
            EXPECT_EQ(f.genre, a[i].genre) << i;
            EXPECT_EQ(f.fenetre, a[i].fenetre) << i;
            EXPECT_EQ(f.proprietaire, a[i].proprietaire) << i;
            EXPECT_STREQ(f.premiere_partie, a[i].premiere) << i;
            EXPECT_STREQ(f.seconde_partie, a[i].seconde) << i;
            EXPECT_STREQ(f.nom_code, "code") << i;
        }
        EXPECT_EQ(nb("gen_texte"), 1);
        // Of the six calls the second alone carried a text, and its function is row 1.
        EXPECT_EQ(lire<gen_texte_ligne>("gen_texte", 0).proprietaire, 1);
    });
}

TEST(B2Fonctions, LongHalvesAreCutToTheirFields)
{
    dans_un_run([] {
        // The separator starts at character 41, so the name must be split before it is cut:
        // cutting to 30 first would lose "_by_" and the second half.
        std::string nom = std::string(40, 'a') + "_by_" + std::string(40, 'b');
        char code[41] = "c";
        EXPECT_EQ(fonction_modele(nom.c_str(), nullptr, "", code), 1);
        gen_fonction_ligne f = lire<gen_fonction_ligne>("gen_fonction", 0);
        EXPECT_EQ(std::string(f.premiere_partie), std::string(30, 'a'));
        EXPECT_EQ(std::string(f.seconde_partie), std::string(30, 'b'));
    });
}

/* ---- parameter lists -------------------------------------------------------- */

struct cas {
    // The list as the model gives it.
    const char* valeur;
    // The text expected in the row, spaces included.
    const char* parametres;
};

TEST(B2Parametres, AModelWideFunctionsListAgainstItsTablesColumns)
{
    dans_un_run([] {
        table_gen("other");
        int32_t t = table_gen("orders");
        // A decoy in the other table: were it taken, qty would come out as a string instead of
        // Integer.
        colonne_gen(0, "qty", 2);
        colonne_gen(t, "qty", 1, 4, 0);
        colonne_gen(t, "price", 1, 10, 2);
        colonne_gen(t, "name", 2, 30);
        colonne_gen(t, "amount", 1, 9, 0);
        colonne_gen(t, "at", 3, 0);
        colonne_gen(t, "day", 5, 0);
        colonne_gen(t, "hour", 6, 0);
        char code[41] = "f";
        ASSERT_EQ(fonction_modele("total_by_order", nullptr, "orders", code), 1);
        // A bare name takes its column's type: precision 4 gives Integer, 9 gives Long, and 10
        // with 2 decimals gives Dec. "total" is no column and falls back to string, with one space
        // where a string column gives two. An argument that already has a type keeps it, and names
        // come out in lower case.
        const cas cas_[] = {
            {"qty, price,name, ref total", "Integer qty, Dec price, string  name, ref string total"},
            {"INT Qty", "int qty"},
            {"ref int x", "ref int x"},
            {"print x", "print x"},
            {"char c", "char c"},
            {"Amount, at, day, hour", "Long amount, datetime  at, date  day, time  hour"},
            {"unsignedx", "unsignedx"},
            {"", ""},
        };
        for (const cas& c : cas_) parametres(2, c.valeur);
        // The empty list adds a row like the others, so the rows stay in step with cas_.
        ASSERT_EQ(nb("gen_parametre"), int32_t(std::size(cas_)));
        for (int32_t i = 0; i < nb("gen_parametre"); ++i) {
            gen_parametre_ligne p = lire<gen_parametre_ligne>("gen_parametre", i);
            EXPECT_EQ(p.genre, 2);
            EXPECT_EQ(p.proprietaire, 0);
            EXPECT_STREQ(p.parametres, cas_[i].parametres) << cas_[i].valeur;
        }
    });
}

TEST(B2Parametres, AModuleFunctionsListAgainstItsWindowsFieldsInLowerCase)
{
    dans_un_run([] {
        module_gen("Sales");
        int32_t w = fenetre_gen(0, -1, "orders", -1, 1, "orders");
        // Column -1 means that no table column stands behind the field: the type must come from
        // the field's own kind and precision.
        champ_gen(w, "date_cde", -1, 5);
        champ_gen(w, "qty", -1, 1, 8);
        champ_gen(w, "price", -1, 1, 8, 2);
        courant("gen_module_courant") = 0;
        courant("gen_fenetre_courante") = w;
        ASSERT_EQ(fonction_module("check_trig_orders", nullptr), 1);
        // Two differences from the model-wide list: type names are in lower case, and "char c"
        // gets "string" in front instead of staying as it is.
        const cas cas_[] = {
            {"date_cde", "date  date_cde"},
            {"char c", "string char c"},
            {"qty, price", "long qty, dec price"},
        };
        for (const cas& c : cas_) parametres(2, c.valeur);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_STREQ(lire<gen_parametre_ligne>("gen_parametre", i).parametres, cas_[i].parametres);
    });
}

// Genre 1 resolves names against the table called table_nom_code; genre 2 uses the window of that
// name in the given module. Fields not set here are zero.
void contrainte(const char* table_nom_code, int32_t genre, int32_t module)
{
    gen_contrainte_ligne c{};
    copier(c.nom, "rule");
    copier(c.table_nom_code, table_nom_code);
    c.genre = genre;
    c.module = module;
    ajouter("gen_contrainte", c);
}

TEST(B2Parametres, ConstraintsListAgainstTheirTableOrWindow)
{
    dans_un_run([] {
        int32_t t = table_gen("orders");
        colonne_gen(t, "qty", 1, 4);
        module_gen("Sales");
        module_gen("Stock");
        fenetre_gen(0, -1, "orders", -1, 1, "orders");
        int32_t w = fenetre_gen(1, -1, "orders", -1, 1, "orders");
        // The window of module 0 has no field, and this precision of 6 gives Long where the
        // table's 4 gives Integer, so the expected text tells which source was used.
        champ_gen(w, "qty", -1, 1, 6);

        parametres(1, "qty");                                  /* no constraint yet */
        contrainte("orders", 1, 0);
        parametres(1, "qty, char c");
        contrainte("nowhere", 1, 0);
        parametres(1, "int qty");
        contrainte("orders", 2, 1);
        parametres(1, "qty, char c");
        // Module 5 does not exist. As with the unknown table above, the constraint still owns the
        // row but its list is empty, even for an argument that carries its own type.
        contrainte("orders", 2, 5);
        parametres(1, "qty");
        // Owner row and text for the five calls in order; -1 stands for the call made before any
        // constraint.
        const std::pair<int32_t, const char*> attendu[] = {
            {-1, ""}, {0, "Integer qty, char c"}, {1, ""}, {2, "Long qty, string char c"}, {3, ""},
        };
        ASSERT_EQ(nb("gen_parametre"), 5);
        for (int32_t i = 0; i < 5; ++i) {
            gen_parametre_ligne p = lire<gen_parametre_ligne>("gen_parametre", i);
            EXPECT_EQ(p.genre, 1);
            EXPECT_EQ(p.proprietaire, attendu[i].first) << i;
            EXPECT_STREQ(p.parametres, attendu[i].second) << i;
        }
    });
}

TEST(B2Parametres, AListTooLongForItsFieldKeepsItsWholeArguments)
{
    dans_un_run([] {
        char code[41] = "f";
        ASSERT_EQ(fonction_modele("a_by_b", nullptr, "", code), 1);
        std::string valeur;
        // Gives 30 arguments of 8 characters, far more than the field takes once "string " is put
        // before them.
        for (int i = 0; i < 30; ++i) valeur += (i ? ", " : "") + std::string("arg") + char('a' + i % 26) + "xxxx";
        parametres(2, valeur.c_str());
        std::string p = lire<gen_parametre_ligne>("gen_parametre", 0).parametres;
        /* "string argaxxxx" is 15 characters, 17 with its separator: 14 arguments fit in 243. */
        EXPECT_EQ(p.size(), 14u * 17u - 2u);
        // A fifteenth argument would need 15 * 17 - 2 = 253 characters, so the list stops after
        // the fourteenth, whose letter is n.
        EXPECT_EQ(p.substr(p.size() - 15), "string argnxxxx");
    });
}

}  // namespace
