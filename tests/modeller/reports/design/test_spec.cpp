/*
** The specification vocabulary: keyword matching (case, accents, list
** order), splitting into words, the two tokenizers, literals, and the
** analysis of one term of a column-action symbol.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/design/spec.h"

using namespace essai;

namespace {

// Writes each token as its type and text in brackets, the colon left out when the text is empty,
// so that one string comparison covers kinds, texts and order.
std::string types(const std::vector<spec_jeton>& v)
{
    std::string s;
    for (const spec_jeton& j : v) s += "[" + j.type + (j.texte.empty() ? "" : ":" + j.texte) + "]";
    return s;
}

}  // namespace

TEST(Spec, KeywordsMatchWhateverTheCase)
{
    qor_run r = lancer([&] {
        // The lists must be loaded before they are asked for; the references taken below are not
        // used after they are freed at the end.
        spec_mots_charger();
        const spec_mots_vec& maj = spec_mots(LISTE_SPEC_MAJ);
        // The result is the keyword's place in the list, not in the text: creation is 0 and
        // suppression 2, with accents and capitals ignored.
        EXPECT_EQ(spec_maj_genre(maj, "CRÉATION de lignes"), 0);
        EXPECT_EQ(spec_maj_genre(maj, "une création"), 0);
        // UPDATE comes first in the text, but the list is searched in its own order and creation
        // stands before it.
        EXPECT_EQ(spec_maj_genre(maj, "UPDATE after CREATION"), 0) << "the list's order decides";
        EXPECT_EQ(spec_maj_genre(maj, "suppression"), 2);
        EXPECT_EQ(spec_maj_genre(maj, "Query"), -1);
        EXPECT_EQ(spec_mot_egal(spec_mots(LISTE_SPEC_VERIFIER), "VÉRIFIÉE"), 1);
        EXPECT_EQ(spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), "query"), 1);
        // Equality takes the whole text, so a keyword followed by another word does not match.
        EXPECT_EQ(spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), "Query lines"), 0);
        const spec_mots_vec& fenetre = spec_mots(LISTE_SPEC_FENETRE);
        // With 1 as last argument, a keyword buried at the end of a longer word does not count;
        // with 0 the same text matches.
        EXPECT_EQ(spec_mot_contient(fenetre, "MyWINDOW X", 1), 0);
        EXPECT_EQ(spec_mot_contient(fenetre, "window X", 1), 1);
        EXPECT_EQ(spec_mot_contient(fenetre, "MyWINDOW X", 0), 1);
        EXPECT_EQ(spec_mot_contient(fenetre, "fenêtre Commandes", 1), 1);
        spec_mots_liberer();
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(Spec, TextsSplitIntoWordsAndTokens)
{
    qor_run r = lancer([&] {
        // Each space ends a word, so two in a row give an empty word between them and a leading
        // one an empty first word, while a trailing one adds nothing.
        EXPECT_EQ(texte_mots_decouper("IN  FCN"), (spec_mots_vec{"IN", "", "FCN"}));
        EXPECT_EQ(texte_mots_decouper(" IN"), (spec_mots_vec{"", "IN"}));
        EXPECT_EQ(texte_mots_decouper("IN "), (spec_mots_vec{"IN"}));
        EXPECT_TRUE(texte_mots_decouper("").empty());
        // Separators are kept as tokens of their own, and the list closes with a token that has
        // neither type nor text.
        EXPECT_EQ(types(enonce_jetons_decouper("WINDOW Orders {Lines} (Customer)")),
                  "[W][ ][T:Orders][ ][{][T:Lines][}][ ][(][T:Customer][)][]");
        EXPECT_EQ(types(enonce_jetons_decouper("WINDOW  Orders")), "[W][ ][ ][T:Orders][]");
        EXPECT_EQ(enonce_jetons_decouper("FENÊTRE Commandes")[2].texte, "Commandes");
        // The second tokenizer knows the action words. The dot does not split, so a qualified
        // column stays one token.
        EXPECT_EQ(types(spec_enonce_decouper("check Orders.Limit, execute Total")),
                  "[C][ ][T:Orders.Limit][,][ ][E][ ][T:Total][]");
        // The string is written in two pieces because B is a hexadecimal digit: in one piece the
        // escape would take it in. The longer keyword must also win over check, with which it
        // begins.
        EXPECT_EQ(types(spec_enonce_decouper("checkprocedure A \x01" "B")), "[P][ ][T:A][ ][U][T:B][]");
        EXPECT_EQ(enonce_argument_lire("GoTo Customers"), "Customers");
        EXPECT_EQ(enonce_argument_lire("GotoModule Billing"), "Billing");
        EXPECT_EQ(texte_litteral_est("\"abc\""), 1);
        // A lone quote cannot both open and close a literal.
        EXPECT_EQ(texte_litteral_est("\""), 0);
        EXPECT_EQ(texte_litteral_est("'abc'"), 0);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(Spec, SymbolTermsBecomeSentences)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ii cellule{};
        cellule.flags = II_NUL;
        // `resultat` is 1 when the term is left for the caller without a sentence, 0 when it has
        // been explained. A null `reste` means that what is left of the term is not compared.
        struct cas {
            const char* terme;
            int resultat, defaut, selection;
            const char* phrase;
            const char* reste;
        };
        // A leading /D is taken off and reported through `defaut`. Three spellings of the look-up
        // prefix are taken off the window's name, while LuP_ stays in it.
        const cas table[] = {
            {"IN", 1, 0, 0, "", "IN"},
            {"/DIN", 1, 1, 0, "", "IN"},
            {"Lup_Customers", 0, 0, 0, "The column value is provided by a look-up on the window 'Customers'.", "Customers"},
            {"lUp_Customers", 0, 0, 0, "The column value is provided by a look-up on the window 'Customers'.", "Customers"},
            {"LUP_Customers", 0, 0, 0, "The column value is provided by a look-up on the window 'Customers'.", "Customers"},
            {"LuP_Orders", 0, 0, 0, "The column value is provided by a look-up on the window 'LuP_Orders'.", "LuP_Orders"},
            {"\xC2\xA9@Price", 0, 0, 0, "The value assigned to the column by the interface (CLIENT) is a copy from the column 'Price'.", nullptr},
            {"\xC2\xA9\"A\"", 0, 0, 0, "The value \"A\" is assigned to the column by the interface (CLIENT).", nullptr},
            {"\"A\"", 0, 0, 0, "The value \"A\" is assigned to the column .", nullptr},
            {"@Total", 0, 0, 0, "The value assigned to the column is a copy from the column 'Total'.", nullptr},
            {"SELStatus", 0, 0, 1, "The selection is made using the following criterion: Status.", "Status"},
            {"selStatus", 0, 0, 1, "The selection is made using the following criterion: Status.", "Status"},
        };
        for (const cas& c : table) {
            SCOPED_TRACE(c.terme);
            // The analysis rewrites the term through its pointer, so each case works on its own
            // copy with fresh outputs.
            std::string terme = c.terme, phrase, notice;
            int defaut = 0, selection = 0;
            EXPECT_EQ(spec_analyser(m.schema, &terme, &defaut, &phrase, &selection, cellule, &notice), c.resultat);
            EXPECT_EQ(defaut, c.defaut);
            EXPECT_EQ(selection, c.selection);
            EXPECT_EQ(phrase, c.phrase);
            if (c.reste) EXPECT_EQ(terme, c.reste);
        }
        /* A user symbol of the root schema explains the term by its notice. */
        {
            // The symbol is added in its own transaction, closed before the analysis looks for it.
            bd_log_garde t(m.base, "symbol");
            ii s{};
            bdut_add(m.base, &s, mf::comp("symbole"));
            lier(m.base, s, "symbole", "le_repres_velq", m.schema);
            texte_poser(m.base, s, "symbole", "nom", "Tva");
            texte_poser(m.base, s, "symbole", "notice", "The tax rate.");
            t.fin();
        }
        // The symbol is stored as Tva, so finding it from this spelling shows that the case of its
        // name does not matter.
        std::string terme = "TVA", phrase, notice;
        int defaut = 0, selection = 0;
        EXPECT_EQ(spec_analyser(m.schema, &terme, &defaut, &phrase, &selection, cellule, &notice), 0);
        EXPECT_EQ(notice, "The tax rate.");
        // The explanation goes to the notice alone, and the sentence stays empty.
        EXPECT_EQ(phrase, "");
        EXPECT_EQ(ecran_sql_design_est(22657), 1);
        EXPECT_EQ(ecran_sql_design_est(22659), 0);
    });
    ASSERT_TRUE(r.corps_execute);
}
