/*
** The coded-name builder: abbreviation, characters per word, length,
** replacement, letter case and quotes as a table of cases; then uniqueness
** among the names of one parent, letter case ignored, within the length.
*/
#include "noms_test.h"

using namespace essai;

namespace {

std::string nom_de(const bd_valeur& v)
{
    if (v.flags & BD_VAL_NUL) return "<null>";
    char t[STR_TAILLE_VALEUR] = {};
    to_str(qor_ctx(), t, v.type, bd_val(&v));
    return t;
}

struct cas {
    const char* texte;
    const char* delimiteurs;
    const char* comp;
    uint32_t car_par_mot, longueur;
    const char* remplacement;
    uint32_t casse, guillemets;
    const char* attendu;
};

}  // namespace

TEST(NomCode, BuildsFromWordsAbbreviationsAndTheRulesSettings)
{
    const cas cas_[] = {
        {"CustomerName", " ", "colonne", 3, 18, "_", 0, 0, "Cus"},
        {"Customer Name", " ", "colonne", 3, 18, "_", 0, 0, "Cus_Nam"},
        {"Customer Name", " ", "colonne", 3, 18, "", 0, 0, "CusNam"},
        {"Customer Name", " ", "colonne", 3, 18, "-", 0, 0, "Cus-Nam"},
        {"  Customer   Name  ", " ", "colonne", 3, 18, "_", 0, 0, "Cus_Nam"},
        {"Customer Name", " ", "colonne", 3, 5, "_", 0, 0, "Cus_N"},
        {"Customer Name", " ", "colonne", 3, 4, "", 0, 0, "Cus"},          /* cut before the "_" goes */
        {"customer name", " ", "colonne", 3, 18, "_", 2, 0, "cus_nam"},
        {"Customer Name", " ", "colonne", 3, 18, "_", 1, 1, "\"CUS_NAM\""},
        {"Customer Name", " ", "table", 3, 18, "_", 0, 1, "\"Cus_Nam\""},
        {"Customer Name", " ", "domaine", 3, 18, "_", 1, 1, "CUS_NAM"},
        {"CUSTOMER_NAME", " ", "colonne", 3, 18, "_", 0, 0, "CUS"},
        {"CUSTOMER_NAME", " _", "colonne", 3, 18, "_", 0, 0, "CUS_NAM"},
        {"Cust_Name", " ", "colonne", 18, 18, "", 0, 0, "CustName"},        /* every "_" replaced */
        {"Whole Text", " ", "colonne", 3, 18, "_", 0, 0, "WHO"},            /* the whole text's abbreviation, cut */
        {"Order Date Time", " ", "colonne", 3, 18, "_", 0, 0, "ORD_Tim"},
        {"Order Date Time", " ", "colonne", 4, 18, "_", 0, 0, "ORDT_Time"},
        {"Big Customer", " ", "colonne", 5, 18, "_", 0, 0, "Big_CUST"},     /* a word's abbreviation */
        {"\xC3\x89l\xC3\xA9ment \xC3\x89t\xC3\xA9", " ", "colonne", 3, 18, "_", 0, 0,
         "\xC3\x89l\xC3\xA9_\xC3\x89t\xC3\xA9"},                             /* characters, not bytes */
        {"", " ", "colonne", 3, 18, "_", 0, 0, "<null>"},
        {"   ", " ", "colonne", 3, 18, "_", 0, 0, "<null>"},
        {"_", " ", "colonne", 3, 18, "", 0, 0, "<null>"},
    };
    qor_run run = lancer([&] {
        fichier_ecrire("d.vqd", "DIC=\n\"whole text\" = WHOLE\n\"order date\" = ORDT\ncustomer = CUST\n");
        prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, "d.vqd", 1);
        noms_codes_ctx r;
        ASSERT_EQ(abreviations_charger(&r, 0), 0);
        /* "customer" is in the dictionary only for the case that says so. */
        std::vector<abrev_ligne> complet = r.dico, sans_customer;
        for (const abrev_ligne& l : complet)
            if (std::strcmp(l.mot, "customer") != 0) sans_customer.push_back(l);
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.texte);
            r.dico = std::strncmp(c.texte, "Big", 3) == 0 ? complet : sans_customer;
            r.guillemets = c.guillemets;
            noms_codes_regle g = regle_faite(c.comp, c.car_par_mot, c.longueur, c.remplacement, c.casse);
            noms_utilises ensemble;
            bd_valeur v{};
            EXPECT_EQ(nom_code_construire(&r, &v, c.delimiteurs, c.texte, g, &ensemble), 0);
            EXPECT_EQ(nom_de(v), c.attendu);
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(NomCode, NamesOfOneParentAreMadeUniqueIgnoringCaseWithinTheLength)
{
    qor_run run = lancer([&] {
        noms_codes_ctx r;
        struct pas {
            const char* texte;
            uint32_t longueur;
            const char* attendu;
            int suffixe;
        } etapes[] = {
            {"Customer Name", 7, "Cus_Nam", 0},
            {"CUSTOMER NAME", 7, "CUS_NA1", 1},     /* the number fits within the length */
            {"customer name", 7, "cus_na2", 1},     /* "cus_na1" is taken too, letter case aside */
            {"Customer Names", 7, "Cus_Na3", 1},
            {"Cus Na1", 18, "Cus_Na11", 1},         /* with room, the whole base keeps its number */
        };
        noms_utilises ensemble;
        for (const pas& p : etapes) {
            SCOPED_TRACE(p.texte);
            noms_codes_regle g = regle_faite("colonne", 3, p.longueur);
            if (std::strcmp(p.texte, "Cus Na1") == 0) {
                g.car_par_mot = 18;
                std::strcpy(g.remplacement, "_");
            }
            bd_valeur v{};
            EXPECT_EQ(nom_code_construire(&r, &v, " ", p.texte, g, &ensemble), p.suffixe);
            EXPECT_EQ(nom_de(v), p.attendu);
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
        /* A length of one character holds the numbers 1 to 9; the next ones go past it. */
        noms_utilises court;
        std::string dernier;
        for (int i = 0; i < 12; ++i) {
            bd_valeur v{};
            nom_code_construire(&r, &v, " ", "Customer", regle_faite("colonne", 3, 1), &court);
            dernier = nom_de(v);
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
        EXPECT_EQ(dernier, "11");
        EXPECT_EQ(court.noms.size(), 12u);
        /* Names that end in letters of several bytes keep their length in
        ** characters past the ninth number too: two digits take two letters. */
        noms_utilises accents;
        std::vector<std::string> donnes;
        for (int i = 0; i < 12; ++i) {
            bd_valeur v{};
            nom_code_construire(&r, &v, " ", "\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9", regle_faite("colonne", 3, 3), &accents);
            donnes.push_back(nom_de(v));
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
        EXPECT_EQ(donnes[0], "\xC3\x89\xC3\xA9\xC3\xA9");
        EXPECT_EQ(donnes[1], "\xC3\x89\xC3\xA9" "1");
        EXPECT_EQ(donnes[10], "\xC3\x89" "10");
        EXPECT_EQ(donnes[11], "\xC3\x89" "11");
        EXPECT_EQ(accents.noms.size(), 12u);
        /* A base of 240 bytes leaves room for its number within the 240. */
        noms_utilises longs;
        std::string long_nom(120, 'a');
        long_nom = "\xC3\xA9" + long_nom + std::string(118, 'b');
        for (int i = 0; i < 3; ++i) {
            bd_valeur v{};
            nom_code_construire(&r, &v, " ", long_nom.c_str(), regle_faite("colonne", 240, 240), &longs);
            donnes[size_t(i)] = nom_de(v);
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
        EXPECT_EQ(donnes[0].size(), 240u);
        EXPECT_EQ(donnes[2].size(), 240u);
        EXPECT_EQ(donnes[2].back(), '2');
        /* The set holds each name once, sorted with letter case ignored. */
        EXPECT_EQ(nom_code_reserver(&ensemble, "CUS_NAM"), 0);
        EXPECT_EQ(nom_code_reserver(&ensemble, "Zeta"), 1);
        EXPECT_EQ(nom_code_reserver(&ensemble, "alpha"), 1);
        EXPECT_EQ(ensemble.noms.front(), "alpha");
        EXPECT_EQ(ensemble.noms.back(), "Zeta");
    });
    EXPECT_EQ(run.statut, 0);
}
