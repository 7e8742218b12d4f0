/*
** The abbreviation dictionary: what loading answers for each kind of file,
** what it says, what it keeps of the dictionary loaded before and of the
** preference; looking words and leading phrases up.
*/
#include "noms_test.h"

using namespace essai;

namespace {

const std::string MOT_LONG(100, 'w'), ABREV_LONGUE(80, 'A');

struct cas {
    const char* nom;
    const char* contenu;       /* null: the preference names a file that is not there */
    int attendu;
    size_t nb_lignes;          /* rows of the dictionary afterwards (the previous one has 1) */
    const char* message;       /* a part of the alert, null for none */
    bool preference_gardee;
};

}  // namespace

TEST(Abreviations, LoadingAnswersAndKeepsThePreviousDictionaryOnRefusal)
{
    const cas cas_[] = {
        {"missing file", nullptr, 1, 1, "cannot be used", true},
        {"bad header", "DICO=\nA=B\n", -1, 1, "cannot be used", false},
        {"word without abbreviation", "DIC=\ncustomer=CUS\nname\n", 0, 1, "cannot be used", false},
        {"header alone", "DIC=\n// nothing yet\n", 0, 1, "cannot be used", false},
        {"invalid separator", "DIC=\ncustomer:CUS\n", -1, 1, "\":\" is an invalid separator", false},
        {"string never closed", "DIC=\n\"order date = ORDT\n", -1, 1, "cannot be used", false},
        {"good", "DIC= // the header\nCustomer = CUS\n\"Order Date\" = ORDT\n123 = N\n", 0, 3, nullptr, true},
    };
    qor_run run = lancer([&] {
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            std::string chemin = std::string("dico_") + std::to_string(&c - cas_) + ".vqd";
            if (c.contenu) fichier_ecrire(chemin, c.contenu);
            prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, chemin.c_str(), 1);
            noms_codes_ctx r;
            r.dico.push_back(abrev_ligne{"previous", "PRV"});
            r.dico_chemin = "previous.vqd";
            testing::internal::CaptureStderr();
            EXPECT_EQ(abreviations_charger(&r, 0), c.attendu);
            std::string dit = testing::internal::GetCapturedStderr();
            EXPECT_EQ(r.dico.size(), c.nb_lignes);
            if (c.message) EXPECT_NE(dit.find(c.message), std::string::npos) << dit;
            else EXPECT_EQ(dit, "");
            char pref[256] = {};
            EXPECT_EQ(prefs_lire(PREF_TEXTE, PREF_NC_DICO, pref, sizeof pref) == PREFS_OK, c.preference_gardee);
            if (c.attendu == 0 && c.nb_lignes > 1) {
                EXPECT_NE(r.dico_chemin.find(chemin), std::string::npos);
                char t[241] = "CUSTOMER";
                EXPECT_EQ(abreviation_chercher(&r, t), 0);
                EXPECT_STREQ(t, "CUS");
                std::strcpy(t, "custom");
                EXPECT_EQ(abreviation_chercher(&r, t), 2);
                EXPECT_STREQ(t, "custom");
            }
        }
        /* No dictionary configured: nothing loaded, nothing said. */
        prefs_supprimer(PREF_NC_DICO);
        noms_codes_ctx r;
        testing::internal::CaptureStderr();
        EXPECT_EQ(abreviations_charger(&r, 0), 1);
        /* The file dialog cancelled: nothing said either. */
        fic_script_ajouter(nullptr);
        EXPECT_EQ(abreviations_charger(&r, NC_DEMANDER), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Abreviations, LongTokensAreCutAndPhrasesReplaceTheLongestLeadingMatch)
{
    qor_run run = lancer([&] {
        fichier_ecrire("d.vqd", "DIC=\n" + MOT_LONG + " = " + ABREV_LONGUE +
                                    "\n\"order date\" = ORDT\n\"order\" = O\n\"order date time zone\" = X\n");
        prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, "d.vqd", 1);
        noms_codes_ctx r;
        ASSERT_EQ(abreviations_charger(&r, 0), 0);
        const abrev_ligne* l = abreviation_trouver(qor_ctx(), r.dico, (MOT_LONG + "tail").c_str());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(std::strlen(l->mot), 79u);
        EXPECT_EQ(std::strlen(l->abrev), 59u);

        struct phrase {
            const char* texte;
            const char* delimiteurs;
            const char* attendu;
        } phrases[] = {
            {"Order Date Time", " ", "ORDT Time"},
            {"ORDER DATE  order date", " ", "ORDT  ORDT"},     /* every place of the phrase, case aside */
            {"Order Date", " ", "O Date"},                     /* the whole text is not a leading phrase */
            {"Order-Date-Time", "-", "O-Date-Time"},           /* "order date" holds a blank, not a "-" */
            {"Order-Date-Time", " ", "Order-Date-Time"},       /* "-" does not delimit */
            {"Orders Date", " ", "Orders Date"},
        };
        for (const phrase& p : phrases) {
            SCOPED_TRACE(p.texte);
            char t[241];
            std::strcpy(t, p.texte);
            abreviation_expression_remplacer(&r, t, p.delimiteurs);
            EXPECT_STREQ(t, p.attendu);
        }
        /* A double-byte delimiter matches only whole. */
        EXPECT_EQ(car_delimiteur_est("\xC2\xB7x", "\xC2\xB7"), 1);
        EXPECT_EQ(car_delimiteur_est("\xC2\xB8x", "\xC2\xB7"), 0);
        EXPECT_EQ(car_delimiteur_est("\xC2", "\xC2\xB7"), 0);
    });
    EXPECT_EQ(run.statut, 0);
}
