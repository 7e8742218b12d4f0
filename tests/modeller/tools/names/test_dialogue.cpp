/*
** The Coded Names Generation sheet, answered by scripts: the Concepts page
** edits the selected rules together and refuses bad numbers, the
** Preferences page keeps each delimiter once and the quote option; Close
** stores the settings and changes no coded name, Generate generates and
** says so; Report writes the words report and shows the sheet again; the
** project window's command offers the project's rules only.
*/
#include "noms_test.h"

#include "platform/base/gui/liste.h"

using namespace essai;

namespace {

// Reaches the live settings record through the descriptor stored in the page window's data slot 0,
// so a test can compare what the sheet displays with what an edit really changed.
noms_codes_ctx* record_de(fenetre page)
{
    auto* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0));
    return static_cast<noms_codes_ctx*>(d->pages[0].donnees);
}

// Counts on row i of the list showing rule i of the record. Gives -1 for a rule left out of the
// run, as CNG_Table is when only the project's rules are offered.
int32_t ligne_de(fenetre page, const char* gabarit)
{
    noms_codes_ctx* r = record_de(page);
    for (size_t i = 0; i < r->regles.size(); ++i)
        if (std::strcmp(r->regles[i].gabarit, gabarit) == 0) return int32_t(i);
    return -1;
}

// Item 5 is the list of rules; its column 0 shows the rule's name and column 1 its status.
std::string cellule(fenetre page, int32_t ligne, int colonne)
{
    char t[256] = {};
    liste_get_texte(page, 5, ligne, colonne, t, sizeof t);
    return t;
}

std::string pref(uint32_t n)
{
    char t[256] = {};
    return prefs_lire(PREF_TEXTE, n, t, sizeof t) == PREFS_OK ? t : "<none>";
}

}  // namespace

// The script is registered first and runs inside noms_codes_generer, while the sheet is up. What
// the sheet displays and the record are checked there; what Close stores is checked after the call
// returns.
TEST(Dialogue, ConceptsPageEditsTheSelectedRulesAndCloseStoresWithoutGenerating)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, QOR_CNG_TPL, 1);
        // Without this flag a sheet that never opened would pass unnoticed, since the script's
        // checks would simply not run.
        bool vu = false;
        gui_repondre_dialogue([&](fenetre feuille) {
            vu = true;
            fenetre page = noms_codes_page_fenetre(0);
            ASSERT_NE(page, 0u);
            noms_codes_ctx* r = record_de(page);
            EXPECT_EQ(liste_get_nb(page, 5), int32_t(r->regles.size()));
            EXPECT_EQ(liste_get_nb_select(page, 5), int32_t(r->regles.size()));
            EXPECT_EQ(dlg_libelle(feuille, 1), "Generate");
            EXPECT_EQ(dlg_libelle(feuille, 2), "Close");
            EXPECT_EQ(dlg_est_actif_item(feuille, 1), 0);      /* every rule Disabled */

            int32_t table = ligne_de(page, "CNG_Table"), colonne = ligne_de(page, "CNG_Column");
            ASSERT_GE(table, 0);
            ASSERT_GE(colonne, 0);
            EXPECT_EQ(cellule(page, table, 0), "Table");
            EXPECT_EQ(cellule(page, table, 1), "Disabled");
            /* Complete on the table rule alone, then the two selected: they differ. */
            simul_liste_choisir(page, 5, table);
            // The menu's answer is queued before the press that opens the menu. For the status
            // button, answer 3 is Complete and 2 is Partial.
            gui_repondre_menu(3);
            simul_presser(page, 9);
            EXPECT_EQ(r->regles[size_t(table)].statut, NC_COMPLET);
            // One rule that is not Disabled is enough to enable Generate.
            EXPECT_EQ(dlg_est_actif_item(feuille, 1), 1);
            // The last argument adds the column rule to the selection and keeps the table rule in
            // it. One is Complete and the other Disabled, so the button shows the neutral "Status"
            // instead of a value.
            simul_liste_choisir(page, 5, colonne, 1);
            EXPECT_EQ(dlg_libelle(page, 9), "Status");
            gui_repondre_menu(2);
            simul_presser(page, 9);
            EXPECT_EQ(r->regles[size_t(table)].statut, NC_PARTIEL);
            EXPECT_EQ(r->regles[size_t(colonne)].statut, NC_PARTIEL);
            EXPECT_EQ(dlg_libelle(page, 9), "Partial");
            EXPECT_EQ(cellule(page, colonne, 1), "Partial");
            /* Case UPPER shows the rule's name in capitals. */
            gui_repondre_menu(2);
            simul_presser(page, 13);
            EXPECT_EQ(cellule(page, table, 0), "TABLE");
            /* Replacement, length and characters per word, to both. */
            dlg_set_libelle(page, 10, "");
            simul_saisir(page, 10, "ab");
            // Two characters were typed and one is kept: "ab" leaves "a", both in the field and in
            // the rules.
            EXPECT_EQ(dlg_libelle(page, 10), "a");
            EXPECT_STREQ(r->regles[size_t(colonne)].remplacement, "a");
            dlg_set_libelle(page, 11, "");
            simul_saisir(page, 11, "3");                       /* below 4: ignored */
            EXPECT_EQ(r->regles[size_t(table)].longueur, 18u);
            dlg_set_libelle(page, 11, "");
            simul_saisir(page, 11, "12");
            EXPECT_EQ(r->regles[size_t(table)].longueur, 12u);
            dlg_set_libelle(page, 12, "");
            // 13 would fit the former length of 18, so the refusal shows that the limit is the
            // length of 12 set just above.
            simul_saisir(page, 12, "13");                      /* more than the length: ignored */
            EXPECT_EQ(r->regles[size_t(colonne)].car_par_mot, 3u);
            dlg_set_libelle(page, 12, "");
            simul_saisir(page, 12, "4");
            EXPECT_EQ(r->regles[size_t(colonne)].car_par_mot, 4u);
            /* Type-ahead selects the rule whose name starts with the text typed. */
            simul_liste_frapper(page, 5, "Ind");
            int32_t index = ligne_de(page, "CNG_Index");
            EXPECT_EQ(liste_est_select(page, 5, index), 1);
            // The match replaces the selection of two rules instead of joining it.
            EXPECT_EQ(liste_get_nb_select(page, 5), 1);

            /* Preferences: each delimiter once, the quote option. */
            simul_choisir(feuille, ONGLET_ITEM_TABS, 1);
            fenetre prefs = noms_codes_page_fenetre(1);
            ASSERT_NE(prefs, 0u);
            EXPECT_NE(dlg_libelle(prefs, 9).find("CNG.tpl"), std::string::npos);
            EXPECT_EQ(dlg_est_actif_item(prefs, 8), 1);
            /* 240 bytes at most, of whole characters: 119 two-byte letters and "-"
            ** fill 239, and the three bytes of the euro sign do not fit. */
            std::string lettres;
            // Builds the two UTF-8 bytes of each letter: 0x100 gives C4 80, and the last, 0x176,
            // gives C5 B6. The letters must all differ, because a repeated delimiter would be
            // dropped and the byte count would fall short.
            for (uint32_t c = 0x100; c < 0x100 + 119; ++c) {
                lettres += char(0xC0 | (c >> 6));
                lettres += char(0x80 | (c & 0x3F));
            }
            lettres += "-";
            dlg_set_libelle(prefs, 4, "");
            simul_saisir(prefs, 4, (lettres + "\xE2\x82\xAC").c_str());
            EXPECT_EQ(dlg_libelle(prefs, 4), lettres);
            // Typed on the second page, yet found in the record reached through the first: both
            // pages edit the same settings.
            EXPECT_EQ(std::string(r->delimiteurs), lettres);
            dlg_set_libelle(prefs, 4, "");
            simul_saisir(prefs, 4, "-_-");
            EXPECT_EQ(dlg_libelle(prefs, 4), "-_");
            simul_cocher(prefs, 19, 1);
            simul_presser(feuille, 2);
        });
        noms_codes_generer(n.m.base, &n.m.schema, &n.m.projet, 1, noms_codes_crochets_appli());
        EXPECT_TRUE(vu);
        /* Stored: the rules' settings, the delimiters, the quote option, the project's delimiters. */
        EXPECT_EQ(pref(10225), "22500;1;a;12;4;1;29302;0");
        // After the leading number come status 1 (Partial), replacement "a", length 12, 4
        // characters per word and case 1 (UPPER), the edits made to both selected rules.
        EXPECT_EQ(pref(10203), "20400;1;a;12;4;1");
        EXPECT_EQ(pref(PREF_NC_DELIMITEURS), "-_");
        EXPECT_EQ(pref(PREF_NC_GUILLEMETS), "1");
        EXPECT_EQ(wordbreaks_modele_lire(n.m.base, &n.m.projet), "-_");
        /* Close generated nothing. */
        EXPECT_EQ(texte(n.m.base, n.t1, "table", "nom_code"), "<null>");
        EXPECT_EQ(texte(n.m.base, n.c11, "colonne", "nom_code"), "<null>");
    });
    EXPECT_EQ(run.statut, 0);
}

// Two scripts are queued, one per showing. The first moves the sheet and leaves it through Report;
// the second finds it open again and presses Generate.
TEST(Dialogue, GenerateRunsWithTheStoredSettingsAndReportRunsBetweenTwoShowings)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, QOR_CNG_TPL, 1);
        prefs_ecrire(PREF_TEXTE, 10203, "20400;2;_;18;3;1", 1);       /* columns: Complete, UPPER */
        // Must be alive before the run, as it collects reports only between its construction and
        // its destruction.
        rapports vus;
        int montrees = 0;
        rect place{40, 30, 0, 0}, revue{};
        gui_repondre_dialogue([&](fenetre feuille) {
            ++montrees;
            rect r{};
            fen_get_pos(feuille, &r);
            // Only the top left corner changes: the far corner is worked out from the sheet's
            // current width and height, so the move does not resize it.
            place.x2 = place.x1 + (r.x2 - r.x1);
            place.y2 = place.y1 + (r.y2 - r.y1);
            fen_set_pos(feuille, &place, FEN_POS_PLACER);
            simul_choisir(feuille, ONGLET_ITEM_TABS, 1);
            fenetre prefs = noms_codes_page_fenetre(1);
            ASSERT_NE(prefs, 0u);
            EXPECT_EQ(dlg_get_porte(prefs, 19), 0);
            simul_presser(prefs, 8);                            /* Report ends the sheet */
        });
        gui_repondre_dialogue([&](fenetre feuille) {
            ++montrees;
            fen_get_pos(feuille, &revue);
            // Enabled with no edit made, because the stored column rule is already Complete.
            EXPECT_EQ(dlg_est_actif_item(feuille, 1), 1);
            simul_presser(feuille, 1);
        });
        testing::internal::CaptureStderr();
        noms_codes_generer(n.m.base, &n.m.schema, &n.m.projet, 1, noms_codes_crochets_appli());
        std::string dit = testing::internal::GetCapturedStderr();
        EXPECT_EQ(montrees, 2);
        EXPECT_EQ(revue.x1, place.x1);                            /* shown again where it was left */
        EXPECT_EQ(revue.y1, place.y1);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // report begins with the dictionary header.
        EXPECT_EQ(vus.texte("Report").rfind("DIC=\n\n", 0), 0u);
        // With no dictionary set, each word is cut to 3 characters, joined by "_" and put in
        // capitals: "Customer Name" gives "Cus", "Nam", then "CUS_NAM".
        EXPECT_EQ(texte(n.m.base, n.c11, "colonne", "nom_code"), "CUS_NAM");
        EXPECT_EQ(texte(n.m.base, n.c12, "colonne", "nom_code"), "CUS_NUM");
        // No setting was stored for the table rule, so it stays Disabled and the table gets no
        // coded name.
        EXPECT_EQ(texte(n.m.base, n.t1, "table", "nom_code"), "<null>");
        EXPECT_NE(dit.find("Generation completed."), std::string::npos) << dit;
    });
    EXPECT_EQ(run.statut, 0);
}

// The owner rule starts as Complete and lower case. Default must drop both, so setting only the
// status again lets the stored text and the generated name show whether the case was reset.
TEST(Dialogue, ProjectWindowOffersTheProjectsRulesAndDefaultPutsTheDefaultsBack)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, QOR_CNG_TPL, 1);
        prefs_ecrire(PREF_TEXTE, 75, "131700;2;_;18;3;2", 1);          /* owners: Complete, lower */
        gui_repondre_dialogue([&](fenetre feuille) {
            fenetre page = noms_codes_page_fenetre(0);
            ASSERT_NE(page, 0u);
            EXPECT_EQ(liste_get_nb(page, 5), 13);
            EXPECT_EQ(ligne_de(page, "CNG_Table"), -1);
            EXPECT_EQ(dlg_est_actif_item(feuille, 1), 1);
            simul_presser(page, 4);                               /* Default: every rule Disabled */
            EXPECT_EQ(dlg_est_actif_item(feuille, 1), 0);
            EXPECT_EQ(liste_get_nb_select(page, 5), 13);
            int32_t user = ligne_de(page, "CNG_User");
            ASSERT_GE(user, 0);
            EXPECT_EQ(cellule(page, user, 1), "Disabled");
            // Default leaves all 13 rules selected; without choosing this one alone, Complete
            // would go to every rule.
            simul_liste_choisir(page, 5, user);
            gui_repondre_menu(3);
            simul_presser(page, 9);
            simul_presser(feuille, 1);
        });
        testing::internal::CaptureStderr();
        // The null schema limits the run to the project's rules, hence the 13 rows and the missing
        // table rule.
        noms_codes_generer(n.m.base, nullptr, &n.m.projet, 1, nullptr);
        std::string dit = testing::internal::GetCapturedStderr();
        // Generate stores the settings too: status 2 was chosen again after Default, while the
        // last field went from 2 (lower) to 0 (unchanged).
        EXPECT_EQ(pref(75), "131700;2;_;18;3;0");
        bd_base* b = n.m.base;
        ii u{};
        ii_enum e;
        // Takes the first user of the project; ii_enum_suivant fills u through the address given
        // here.
        ii_enum_debut(b, &e, 0, &n.m.projet, attr("projet", "les_user"), &u);
        ASSERT_TRUE(ii_enum_suivant(&e));
        ii_enum_fin(&e);
        // Three characters with their case unchanged; the lower case stored at the start would
        // have given "own".
        EXPECT_EQ(texte(b, u, "user", "nom_code"), "OWN");
        EXPECT_NE(dit.find("Generation completed."), std::string::npos) << dit;
    });
    EXPECT_EQ(run.statut, 0);
}
