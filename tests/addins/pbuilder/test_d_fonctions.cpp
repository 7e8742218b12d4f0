/*
** Global functions: domain checks (which domains get one, the argument's
** type, the range tests and the rule kept as a comment), constraint
** functions (their numbering, arguments and statements line by line), the
** date line of valid_num_date by target system, and the functions of
** computation actions (numbering, arguments, body), each as exact text.
*/
#include "tests/addins/pbuilder/d_essai.h"

namespace {

using namespace d_essai;

// Adds one domain row and returns what ajouter gives for it. The row starts zeroed, so members not
// set here stay 0 or empty, and the same text serves as name and coded name. In intervalle a tab
// parts the lower bound from the upper one: "10" has only a lower bound, a tab followed by 99 only
// an upper one.
int32_t domaine(tables& t, const char* nom_code, int32_t classe, int32_t longueur, int32_t decimales,
                const char* intervalle, const char* regle = "")
{
    gen_domaine_ligne d{};
    std::strcpy(d.nom, nom_code);
    std::strcpy(d.nom_code, nom_code);
    d.classe_type = classe;
    d.longueur = longueur;
    d.nb_decimale = decimales;
    std::strcpy(d.intervalle, intervalle);
    std::strcpy(d.regle_valid, regle);
    return t.ajouter(PB(gen_domaine), d);
}

// Builds the head expected at the top of a generated function. The signature line is used twice,
// once among the prototypes and once to open the body, so both copies must be identical for a
// comparison to pass.
std::string tete(const std::string& nom, const std::string& premiere)
{
    return "global type " + nom + " from function_object\nend type\n\nforward prototypes\n" + premiere +
           "\nend prototypes\n\n" + premiere + "\n";
}

TEST(DFonctions, DomainsWithARangeOrARuleGetAValidationFunction)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        // A range without a tab is a lower bound alone, hence a single test "qty < 10". Class 1
        // with length 4 and no decimals gives an Integer argument; the domain "big" below has
        // length 5 and gives a Long.
        domaine(t, "qty", 1, 4, 0, "10");
        domaine(t, "none", 2, 10, 0, "");
        domaine(t, "big", 1, 5, 0, "\t99");
        // Two decimals turn class 1 into Dec, and two bounds give two separate tests. The rule has
        // comment marks of its own, which would end the generated comment too early: each mark is
        // replaced by two blanks, hence the four blanks before "never" and the three after "free".
        domaine(t, "price", 1, 8, 2, "0\t1000", "price > 0 /* never free */");
        // From here on the rows have no range: a rule alone is enough to get a function. They
        // cover the other classes: 2 and 4 give String, 3 DateTime, 5 Date and 6 Time.
        domaine(t, "name", 2, 30, 0, "", "x");
        domaine(t, "memo", 4, 300, 0, "", "x");
        domaine(t, "stamp", 3, 0, 0, "", "x");
        domaine(t, "day", 5, 0, 0, "", "x");
        domaine(t, "hour", 6, 0, 0, "", "x");
        // Declared before the generator runs, because its lines are read afterwards to see which
        // functions were entered, and under which number.
        registre reg;
        const std::string s = lf(sortie([] { PB(domaines_valider_generer)(); }));
        EXPECT_EQ(objet(s, "valid_domain_qty"),
                  "Sub valid_domain_qty()\n\t' Domain validation\n" +
                      tete("valid_domain_qty", "global function Boolean valid_domain_qty (Integer qty)") +
                      "if NOT IsNull(qty) then\n\tif qty < 10 then return FALSE\nend if\n"
                      "return TRUE\nend function\n\n");
        EXPECT_EQ(objet(s, "valid_domain_big"),
                  "Sub valid_domain_big()\n\t' Domain validation\n" +
                      tete("valid_domain_big", "global function Boolean valid_domain_big (Long big)") +
                      "if NOT IsNull(big) then\n\tif big > 99 then return FALSE\nend if\n"
                      "return TRUE\nend function\n\n");
        EXPECT_EQ(objet(s, "valid_domain_price"),
                  "Sub valid_domain_price()\n\t' Domain validation\n" +
                      tete("valid_domain_price", "global function Boolean valid_domain_price (Dec price)") +
                      "if NOT IsNull(price) then\n\tif price < 0 then return FALSE\nend if\n"
                      "if NOT IsNull(price) then\n\tif price > 1000 then return FALSE\nend if\n"
                      "/*\nprice > 0    never free   \n*/\nreturn TRUE\nend function\n\n");
        for (const char* a : {"(String name)", "(String memo)", "(DateTime stamp)", "(Date day)", "(Time hour)"})
            EXPECT_NE(s.find(a), std::string::npos) << a;
        EXPECT_EQ(objet(s, "valid_domain_none"), "") << "neither range nor rule: no function";
        // The number is the row's place counted from 1, not a count of the functions written:
        // "none" is the second row and gets no function, so dom_2 is absent and "big" keeps dom_3.
        EXPECT_EQ(reg.lignes(), (std::vector<std::string>{
                                    "50 dom_1 valid_domain_qty", "50 dom_3 valid_domain_big",
                                    "50 dom_4 valid_domain_price", "50 dom_5 valid_domain_name",
                                    "50 dom_6 valid_domain_memo", "50 dom_7 valid_domain_stamp",
                                    "50 dom_8 valid_domain_day", "50 dom_9 valid_domain_hour"}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Adds a constraint row, with "orders" as its table in each case. A null text stands for a
// constraint without statements.
int32_t contrainte(tables& t, const char* nom_code, int32_t genre, const char* texte)
{
    gen_contrainte_ligne c{};
    std::strcpy(c.nom, nom_code);
    std::strcpy(c.nom_code, nom_code);
    std::strcpy(c.table_nom_code, "orders");
    c.genre = genre;
    c.texte = texte ? strdup(texte) : nullptr;   /* a heap text: freed with the table */
    return t.ajouter(PB(gen_contrainte), c);
}

// Adds a parameter list. The owner is a row index that means nothing without the kind: kind 1
// points to a constraint, kind 2 to a function, so two lists may have the same owner number.
void parametre(tables& t, int32_t genre, int32_t proprietaire, const char* liste)
{
    gen_parametre_ligne p{};
    p.genre = genre;
    p.proprietaire = proprietaire;
    std::strcpy(p.parametres, liste);
    t.ajouter(PB(gen_parametre), p);
}

TEST(DFonctions, ConstraintsOfTheRootSchemaBecomeBooleanFunctions)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        // The two rows of kind 2 get no function themselves but take up indexes 0 and 1. That puts
        // ck_total at index 2, hence its number cf_3, and leaves ck_mod1 as a target for the CHECK
        // statement of ck_total.
        contrainte(t, "ck_mod1", 2, "x");
        contrainte(t, "ck_mod2", 2, "x");
        // Three things are tried in one text: line ends of both sorts, an empty line, which is
        // dropped, and a CHECK statement, which becomes a commented call.
        contrainte(t, "ck_total", 1, "a\r\nb\r\n\r\n  CHECK ck_mod1\n");
        contrainte(t, "ck_empty", 1, nullptr);
        // A decoy: it has the right owner, 2, but the kind of a function, and it comes before the
        // real list. A search by owner alone would give ck_total the argument "long wrong".
        parametre(t, 2, 2, "long wrong");
        parametre(t, 1, 2, "decimal total, ref long n");
        // Owner 0 is ck_mod1. The call written in ck_total takes its argument from this list,
        // without the type: "string s" becomes ck_mod1(s).
        parametre(t, 1, 0, "string s");
        registre reg;
        const std::string s = lf(sortie([] { PB(contraintes_fonctions_generer)(); }));
        EXPECT_EQ(objets(s), (std::vector<std::string>{"ck_total", "ck_empty"}));
        EXPECT_EQ(objet(s, "ck_total"),
                  "Sub ck_total()\n\t' Constraint of Table orders\n"
                  "global type ck_total from function_object\nend type\n\nforward prototypes\n"
                  "global function boolean ck_total (decimal total, ref long n)\nend prototypes\n\n"
                  "global function boolean ck_total (decimal total, ref long n)\n"
                  "a\nb\n//  if ck_mod1(s) = FALSE then return FALSE\n\n\nreturn TRUE\nend function\n\n");
        EXPECT_EQ(objet(s, "ck_empty"),
                  "Sub ck_empty()\n\t' Constraint of Table orders\n"
                  "global type ck_empty from function_object\nend type\n\nforward prototypes\n"
                  "global function boolean ck_empty ()\nend prototypes\n\n"
                  "global function boolean ck_empty ()\n\nreturn TRUE\nend function\n\n");
        EXPECT_EQ(reg.lignes(), (std::vector<std::string>{"50 cf_3 ck_total", "50 cf_4 ck_empty"}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DFonctions, DatesOfSearchCriteriaFollowTheTargetSystem)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        // An empty system name gives the same line as WATCOM, a bare yyyymmdd date; ORACLE has
        // another format and puts quotes around the value.
        const struct {
            const char* systeme;
            const char* ligne;
        } cas[] = {{"WATCOM", "if mode = 2 then\n\tval = String(Date(val),'yyyymmdd')\nend if\n"},
                   {"", "if mode = 2 then\n\tval = String(Date(val),'yyyymmdd')\nend if\n"},
                   {"ORACLE", "if mode = 2 then\n\tval = \"'\" + String(Date(val),'dd-mmm-yy') + \"'\"\nend if\n"}};
        for (const auto& c : cas) {
            // Built anew for each system, so the count of 7 below is that of one generation and
            // does not add up over the passes.
            registre reg;
            reglages(6, c.systeme);
            const std::string s = lf(sortie([] { PB(fonctions_sql_generer)(); }));
            EXPECT_NE(objet(s, "valid_num_date").find(c.ligne), std::string::npos) << c.systeme;
            EXPECT_EQ(reg.lignes().size(), 7u);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Adds a function row owned by the table at index proprietaire. The argument texte only sets the
// flag a_texte; the text itself is a separate row, added by texte(), so a function can announce a
// text that does not exist.
int32_t fonction(tables& t, int32_t module, int32_t proprietaire, const char* nom_code, int32_t genre, bool texte)
{
    gen_fonction_ligne f{};
    f.module = module;
    f.proprietaire = proprietaire;
    std::strcpy(f.nom_code, nom_code);
    f.genre = genre;
    f.a_texte = texte ? 1 : 0;
    return t.ajouter(PB(gen_fonction), f);
}

// Adds the text of a function: owner kind 2 goes with the function's index. The row receives a
// heap copy made by strdup, not the caller's string.
void texte(tables& t, int32_t proprietaire, const char* corps)
{
    gen_texte_ligne x{};
    x.proprietaire = proprietaire;
    x.genre_proprietaire = 2;
    x.texte = strdup(corps);
    t.ajouter(PB(gen_texte), x);
}

TEST(DFonctions, ComputationActionsBecomeNumberedFunctions)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        // Must be the first table: it takes index 0, the owner given to count_by_cust below.
        t.table("customer");
        int32_t orders = t.table("orders");
        int32_t total = fonction(t, GEN_MODULE_MODELE, orders, "total_by_order", 2, true);
        // This row and the next two must give nothing, each for one reason: another module, kind 1
        // instead of 2, and an owner of -1, which is no table.
        fonction(t, 3, orders, "module_fn", 2, true);
        fonction(t, GEN_MODULE_MODELE, orders, "trig_fn", 1, true);
        fonction(t, GEN_MODULE_MODELE, -1, "lost_fn", 2, true);
        fonction(t, GEN_MODULE_MODELE, 0, "count_by_cust", 2, true);
        texte(t, total, "x = y\r\n\r\nreturn z");
        // A constraint's list under the same owner number, placed first: the function must skip it
        // and take the list of kind 2 that follows.
        parametre(t, 1, total, "long constraint_arg");
        parametre(t, 2, total, "ref long y, string w");
        registre reg;
        const std::string s = lf(sortie([] { PB(fonctions_calcul_generer)(GEN_MODULE_MODELE); }));
        EXPECT_EQ(objets(s), (std::vector<std::string>{"total_by_order", "count_by_cust"}));
        EXPECT_EQ(objet(s, "total_by_order"),
                  "Sub total_by_order()\n\t' Computation action on table orders\n"
                  "global type total_by_order from function_object\nend type\n\nforward prototypes\n"
                  "global function boolean total_by_order (ref long y, string w)\nend prototypes\n\n"
                  "global function boolean total_by_order (ref long y, string w)\n"
                  "x = y\nreturn z\n\nreturn TRUE\nend function\n\n");
        EXPECT_EQ(objet(s, "count_by_cust"),
                  "Sub count_by_cust()\n\t' Computation action on table customer\n"
                  "global type count_by_cust from function_object\nend type\n\nforward prototypes\n"
                  "global function boolean count_by_cust ()\nend prototypes\n\n"
                  "global function boolean count_by_cust ()\n\nreturn TRUE\nend function\n\n")
            << "a text row missing: the head and the closing lines";
        // Here the numbers count the functions written, unlike those of domains and constraints:
        // count_by_cust is the fifth row, yet it gets uf_2.
        EXPECT_EQ(reg.lignes(), (std::vector<std::string>{"51 uf_1 total_by_order", "51 uf_2 count_by_cust"}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
