/*
** The shared search of a library's type table: rows found by name with
** letters compared case blind, whatever the case of the table's own names,
** and nothing found past either end, between two rows or in an empty table.
** Names written as each dialect reads them: delimited when they must be,
** once when the model holds them between double quotes already.
*/
#include "targets/common/cible_commun.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

/* Sorted case blind, as a library sorts its table once. */
const cible_type_donnee TYPES[] = {{"BIGINT", 1}, {"bit", 2}, {"CHAR", 3}, {"DATE", 4}, {"varchar", 5}};

TEST(CibleTypeChercher, FindsRowsByNameCaseBlind)
{
    cible_descripteur d{};
    d.data_types = TYPES;
    d.nb_data_types = int32_t(std::size(TYPES));
    const struct {
        const char* nom;
        const cible_type_donnee* attendu;
    } cas[] = {
        {"bigint", &TYPES[0]}, {"BIT", &TYPES[1]},  {"Char", &TYPES[2]}, {"date", &TYPES[3]},
        {"VARCHAR", &TYPES[4]}, {"AAA", nullptr},   {"ZZZ", nullptr},    {"CHA", nullptr},
        {"CHARS", nullptr},    {"", nullptr},
    };
    for (const auto& c : cas) EXPECT_EQ(cible_type_chercher(&d, c.nom), c.attendu) << c.nom;
    EXPECT_EQ(cible_type_chercher(&d, nullptr), nullptr);
    d.nb_data_types = 0;
    EXPECT_EQ(cible_type_chercher(&d, "CHAR"), nullptr) << "an empty table";
    d.data_types = nullptr;
    EXPECT_EQ(cible_type_chercher(&d, "CHAR"), nullptr) << "no table";
}

/* Each case under the double quotes of most dialects, then under SQL Server's brackets. */
TEST(CibleIdentifiant, DelimitsWhatMustBeAndANameAlreadyBetweenDoubleQuotesOnce)
{
    static const char* const RESERVES[] = {"ORDER", "SELECT"};
    cible_descripteur d{};
    d.reserved_words = RESERVES;
    d.nb_reserved_words = int32_t(std::size(RESERVES));
    const struct {
        const char* nom;
        const char* guillemets;
        const char* crochets;
    } cas[] = {
        {"Nom_1", "Nom_1", "Nom_1"},
        {"order", "\"order\"", "[order]"},
        {"a b", "\"a b\"", "[a b]"},
        {"a\"b]c", "\"a\"\"b]c\"", "[a\"b]]c]"},
        {"\"ORDER\"", "\"ORDER\"", "[ORDER]"},
        {"\"Mixed Case\"", "\"Mixed Case\"", "[Mixed Case]"},
        {"\"a\"\"b\"", "\"a\"\"b\"", "[a\"b]"},
        {"\"a\" DROP TABLE x; --\"", "\"a\"\" DROP TABLE x; --\"", "[a\" DROP TABLE x; --]"},
        {"\"x]y\"", "\"x]y\"", "[x]]y]"},
        {"\"", "\"\"\"\"", "[\"]"},
        {"", "", ""},
    };
    for (const auto& c : cas) {
        cible_guillemets_poser('"', '"');
        EXPECT_EQ(cible_identifiant(&d, c.nom), c.guillemets) << c.nom;
        cible_guillemets_poser('[', ']');
        EXPECT_EQ(cible_identifiant(&d, c.nom), c.crochets) << c.nom;
    }
    cible_guillemets_poser('"', '"');
    for (auto [nom, nu] : {std::pair{"\"a\"\"b\"", "a\"b"}, {"Nom", "Nom"}, {"a\"", "a\""}, {"\"\"", "\"\""}})
        EXPECT_EQ(cible_nom_nu(nom), nu) << nom;
}

} // namespace
