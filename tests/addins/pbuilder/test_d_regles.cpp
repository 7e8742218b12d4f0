/*
** Rule calls made commented calls: which statements are rewritten, the
** words read after EXECUTE / CHECK and their other forms, the arguments
** taken from the rule's parameter list, and the two look-ups behind them.
*/
#include "tests/addins/pbuilder/d_essai.h"

namespace {

using namespace d_essai;

/* A rule function cust_by_region (f_cust_by_region) with its parameters,
** and a constraint "Credit Limit" (ck_credit) with its own. */
void regles(tables& t)
{
    // The rule is called by a name made of its two parts, cust_by_region, whereas the generated
    // call uses nom_code. As the first function it has index 0, the owner number of both lists
    // below.
    gen_fonction_ligne f{};
    f.module = GEN_MODULE_MODELE;
    std::strcpy(f.premiere_partie, "Cust");
    std::strcpy(f.seconde_partie, "Region");
    std::strcpy(f.nom_code, "f_cust_by_region");
    f.genre = 2;
    t.ajouter(PB(gen_fonction), f);
    gen_contrainte_ligne c{};
    std::strcpy(c.nom, "Credit");
    std::strcpy(c.nom_code, "ck_credit");
    c.genre = 1;
    t.ajouter(PB(gen_contrainte), c);
    /* A constraint's list under the function's index comes first: it must not be taken for the function's. */
    gen_parametre_ligne p{};
    // Capitals and REF are there on purpose: the lists are expected back in small letters and
    // without the ref.
    p.genre = 1;
    p.proprietaire = 0;
    std::strcpy(p.parametres, "REF Decimal Amount");
    t.ajouter(PB(gen_parametre), p);
    p.genre = 2;
    std::strcpy(p.parametres, "ref string a, long b");
    t.ajouter(PB(gen_parametre), p);
}

TEST(DRegles, StatementsCallingARuleBecomeCommentedCalls)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        regles(t);
        // The call keeps only the names of the parameters: "ref string a, long b" becomes (a, b).
        const char* const appel = "//  if f_cust_by_region(a, b) = FALSE then return FALSE\n";
        // In the accepted cases the whole line is replaced, even the "if ok then" ahead of the
        // keyword and the words after the name. Left alone are a name followed by a parenthesis, a
        // keyword not set apart by a blank, an unknown name, CHECK with a function's name, and
        // statements next to comment marks.
        const struct {
            const char* instruction;
            const char* attendu;        /* null: unchanged */
        } cas[] = {
            {"EXECUTE cust_by_region", appel},
            {"executer Cust_By_Region;", appel},
            {"execute obj.cust_by_region x", appel},
            {"  if ok then EXECUTE cust_by_region", appel},
            {"CHECK credit", "//  if ck_credit(amount) = FALSE then return FALSE\n"},
            {"VERIFIER credit, more", "//  if ck_credit(amount) = FALSE then return FALSE\n"},
            {"EXECUTE cust_by_region(x)", nullptr},
            {"EXECUTEcust_by_region", nullptr},
            {"EXECUTE unknown", nullptr},
            {"CHECK cust_by_region", nullptr},
            {"// EXECUTE cust_by_region", nullptr},
            {"/* EXECUTE cust_by_region */", nullptr},
            {"x = 1 */ EXECUTE cust_by_region", nullptr},
            {"", nullptr},
        };
        for (const auto& c : cas) {
            // The statement is rewritten in place, and the result can be longer than what was
            // there: "CHECK credit" has 12 characters, its call over 50. The caller's buffer must
            // have room for it.
            char ligne[500];
            std::strcpy(ligne, c.instruction);
            PB(regle_appel_commenter)(ligne, 1);
            EXPECT_STREQ(ligne, c.attendu ? c.attendu : c.instruction) << c.instruction;
        }
        char ligne[500] = "EXECUTE cust_by_region";
        PB(regle_appel_commenter)(ligne, 2);
        EXPECT_STREQ(ligne, "EXECUTE cust_by_region") << "only mode 1 rewrites";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DRegles, LookUpsByKindAndTheirParameterLists)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        regles(t);
        // Filled with "x" beforehand, so that the comparison after the first look-up shows that
        // the buffer was written.
        char resultat[64] = "x";
        // The name searched for ends at the comma and its case is ignored.
        EXPECT_EQ(PB(regle_fonction_trouver)("CUST_BY_REGION, a", resultat, 1), 1);
        EXPECT_STREQ(resultat, "f_cust_by_region");
        EXPECT_EQ(PB(regle_fonction_trouver)("credit", resultat, 2), 1);
        EXPECT_STREQ(resultat, "ck_credit");
        EXPECT_EQ(PB(regle_fonction_trouver)("credit", resultat, 1), 0) << "a constraint is no rule function";
        // A kind other than 1 and 2 finds nothing, even for a name that exists.
        EXPECT_EQ(PB(regle_fonction_trouver)("credit", resultat, 3), 0);
        // Unlike the generated call, this look-up keeps the types; only the ref is taken away.
        EXPECT_STREQ(PB(regle_parametres_lire)("cust_by_region", 1), "string a, long b");
        EXPECT_STREQ(PB(regle_parametres_lire)("credit", 2), "decimal amount");
        // An unknown name gives an empty string, not a null pointer: EXPECT_STREQ tells the two
        // apart.
        EXPECT_STREQ(PB(regle_parametres_lire)("nothing", 2), "");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
