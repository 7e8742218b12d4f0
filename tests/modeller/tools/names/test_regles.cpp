/*
** The concept rules: the 44 rules from their default strings, which apply
** to which target system, a rule's settings written as its preference and
** read back, and the strings that fall back to the defaults.
*/
#include "noms_test.h"

#include "modeller/commands/commandes.h"

using namespace essai;

namespace {

// One naming context for each set of rules a test wants to look at. The constructor only fills in
// the model, the target system and the schema; the test then calls the loader itself, so it can
// choose between defaults and preferences. Declared after its modele, it is destroyed first, while
// the base it points to still exists.
struct regles_essai {
    noms_codes_ctx r;
    regles_essai(const modele& m, uint32_t cible, bool schema = true)
    {
        r.base = m.base;
        r.projet = m.projet;
        // Passing false leaves a null instance as the schema, which is how a test asks for the
        // project-level rules.
        if (schema) r.schema = m.schema;
        else r.schema.flags = II_NUL;
        r.cible = cible;
    }
    ~regles_essai()
    {
        // The load shares the rules out between those in use and those set aside, so both lists
        // have to be freed.
        noms_codes_regles_liberer(qor_ctx(), &r.regles);
        noms_codes_regles_liberer(qor_ctx(), &r.exclues);
    }
    // A rule set aside by the load is expected to give null here, the same as a rule that does not
    // exist.
    bool en_usage(const char* g) { return regle_de(&r, g) != nullptr; }
};

}  // namespace

TEST(Regles, DefaultsGiveTheRulesAndTheTargetDecidesWhichApply)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        regles_essai logique(m, 18);
        noms_codes_regles_charger(&logique.r, 1);
        // The target moves rules from one list to the other but loses none, so the sum is checked
        // and not the size of either list.
        EXPECT_EQ(logique.r.regles.size() + logique.r.exclues.size(), 44u);
        EXPECT_TRUE(logique.en_usage("CNG_Column"));
        EXPECT_FALSE(logique.en_usage("CNG_Database"));
        EXPECT_FALSE(logique.en_usage("CNG_Stogroup"));
        EXPECT_FALSE(logique.en_usage("CNG_NewEraCombination"));   /* outside the NewEra work mode */
        /* Every rule has its concept, its coded-name attribute and a way to its occurrences. */
        for (const noms_codes_regle& g : logique.r.regles) {
            SCOPED_TRACE(g.gabarit);
            EXPECT_NE(g.comp, nullptr);
            EXPECT_NE(g.attr_nom_code, nullptr);
            EXPECT_NE(g.programme, uint32_t(NC_PROG_AUCUN));
            EXPECT_EQ(g.statut, NC_DESACTIVE);
            EXPECT_STREQ(g.remplacement, "_");
            EXPECT_EQ(g.longueur, 18u);
            // One default string differs: CNG_CategoryAction takes 18 characters per word, as many
            // as the whole length of 18, where the others take 3.
            EXPECT_EQ(g.car_par_mot, std::strcmp(g.gabarit, "CNG_CategoryAction") == 0 ? 18u : 3u);
        }
        /* In use, the rules are sorted by display name. */
        for (size_t i = 1; i < logique.r.regles.size(); ++i)
            EXPECT_LE(str_compare(qor_ctx(), noms_codes_regle_libelle(logique.r.regles[i - 1]).c_str(),
                                  noms_codes_regle_libelle(logique.r.regles[i]).c_str(), STR_SANS_CASSE, 0), 0);

        regles_essai db2(m, 2);
        noms_codes_regles_charger(&db2.r, 1);
        EXPECT_TRUE(db2.en_usage("CNG_Database"));
        EXPECT_TRUE(db2.en_usage("CNG_Stogroup"));
        EXPECT_FALSE(db2.en_usage("CNG_RollbackSegment"));
        EXPECT_TRUE(db2.en_usage("CNG_Column"));

        // The work mode is a global that the load reads, so it is set before the load and cleared
        // straight after it; otherwise the project rules loaded further down would see it too. The
        // target is 18 as in the first load, which leaves the mode as the one difference.
        mode_travail |= MODE_NEWERA;
        regles_essai newera(m, 18);
        noms_codes_regles_charger(&newera.r, 1);
        mode_travail &= ~uint32_t(MODE_NEWERA);
        EXPECT_TRUE(newera.en_usage("CNG_NewEraCombination"));

        /* The project window: the 13 project-level rules. */
        regles_essai projet(m, 0, false);
        noms_codes_regles_charger(&projet.r, 1);
        EXPECT_EQ(projet.r.regles.size() + projet.r.exclues.size(), 13u);
        EXPECT_FALSE(projet.en_usage("CNG_Table"));
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Regles, SettingsAreWrittenAsTheRulesPreferenceAndReadBack)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        {
            regles_essai e(m, 18);
            noms_codes_regles_charger(&e.r, 1);
            noms_codes_regle* alt = regle_de(&e.r, "CNG_AlternateCombination");
            ASSERT_NE(alt, nullptr);
            // The text holds the concept, status, replacement, length, characters per word and
            // letter case, then pairs of attribute and value as conditions. Here the pairs are
            // 20508;0 and 20506;!0; the "!" asks for a value other than 0, which is why egal[1] is
            // 0 on the next line.
            EXPECT_EQ(noms_codes_regle_texte(m.base, *alt), "20500;0;_;18;3;0;20508;0;20506;!0");
            EXPECT_EQ(alt->egal[1], 0u);
            alt->statut = NC_COMPLET;
            alt->casse = NC_CASSE_MAJ;
            std::strcpy(alt->remplacement, "");
            alt->longueur = 30;
            alt->car_par_mot = 5;
            noms_codes_regle_ecrire(m.base, *alt);
            char t[256] = {};
            ASSERT_EQ(prefs_lire(PREF_TEXTE, 10205, t, sizeof t), PREFS_OK);
            // Against the default, status 0 became 2, length 18 became 30, characters per word 3
            // became 5 and case 0 became 1. The empty replacement is written as one space, and the
            // load further down must turn it back into an empty string. The conditions are carried
            // over unchanged.
            EXPECT_STREQ(t, "20500;2; ;30;5;1;20508;0;20506;!0");
        }
        /* A replacement of more than 3 characters keeps 3; a preference naming
        ** no concept, or missing, falls back to the default string. */
        prefs_ecrire(PREF_TEXTE, 10225, "22500;1;abcd;20;4;2;29302;0", 1);
        // Status 2 makes the fallback visible: had this string been accepted, the view rule would
        // come back Complete and not Disabled.
        prefs_ecrire(PREF_TEXTE, 10228, "999999;2;_;18;3;0", 1);
        prefs_ecrire(PREF_TEXTE, 10218, "21500;1;-_\xC3\xA9;18;3;0", 1);   /* "-_é": 4 bytes */
        // The column rule is the case of a preference that is not there at all.
        prefs_supprimer(10203);
        regles_essai e(m, 18);
        // With 0 the stored preferences are read, including the one the block above wrote for the
        // alternate key; the context that wrote it is already gone, so these values can only come
        // from storage.
        noms_codes_regles_charger(&e.r, 0);
        noms_codes_regle* alt = regle_de(&e.r, "CNG_AlternateCombination");
        ASSERT_NE(alt, nullptr);
        EXPECT_EQ(alt->statut, NC_COMPLET);
        EXPECT_EQ(alt->casse, NC_CASSE_MAJ);
        EXPECT_STREQ(alt->remplacement, "");
        EXPECT_EQ(alt->longueur, 30u);
        EXPECT_EQ(alt->car_par_mot, 5u);
        noms_codes_regle* table = regle_de(&e.r, "CNG_Table");
        ASSERT_NE(table, nullptr);
        // The stored "abcd" keeps its first three characters, and the fields after it are still
        // read from their own places.
        EXPECT_STREQ(table->remplacement, "abc");
        EXPECT_EQ(table->statut, NC_PARTIEL);
        EXPECT_EQ(table->casse, NC_CASSE_MIN);
        EXPECT_EQ(table->programme, uint32_t(NC_PROG_TABLES));
        /* Cut within its 3 bytes, the replacement loses the character that does not fit whole. */
        noms_codes_regle* index = regle_de(&e.r, "CNG_Index");
        ASSERT_NE(index, nullptr);
        // "-" and "_" take one byte each and the accented letter two; a cut at 3 bytes would keep
        // half of that letter, so it is dropped whole.
        EXPECT_STREQ(index->remplacement, "-_");
        noms_codes_regle* vue = regle_de(&e.r, "CNG_View");
        ASSERT_NE(vue, nullptr);
        EXPECT_EQ(vue->statut, NC_DESACTIVE);
        EXPECT_STREQ(vue->libelle, "view");
        noms_codes_regle* colonne = regle_de(&e.r, "CNG_Column");
        ASSERT_NE(colonne, nullptr);
        EXPECT_EQ(colonne->statut, NC_DESACTIVE);
        /* The defaults flag ignores the preferences. */
        regles_essai d(m, 18);
        noms_codes_regles_charger(&d.r, 1);
        // The alternate key's preference still says Complete at this point, so Disabled shows that
        // it was not read.
        EXPECT_EQ(regle_de(&d.r, "CNG_AlternateCombination")->statut, NC_DESACTIVE);
        /* A ";" replacement, the fields' own separator, comes back with the
        ** settings and conditions after it; a "%" stays itself. */
        for (const char* remplacement : {";", "%"}) {
            SCOPED_TRACE(remplacement);
            std::strcpy(alt->remplacement, remplacement);
            // The rule from the earlier load is reused as the source, so length 30, 5 characters
            // per word and capitals go out again with the new replacement.
            noms_codes_regle_ecrire(m.base, *alt);
            regles_essai relu(m, 18);
            noms_codes_regles_charger(&relu.r, 0);
            noms_codes_regle* x = regle_de(&relu.r, "CNG_AlternateCombination");
            ASSERT_NE(x, nullptr);
            EXPECT_STREQ(x->remplacement, remplacement);
            EXPECT_EQ(x->longueur, 30u);
            EXPECT_EQ(x->car_par_mot, 5u);
            EXPECT_EQ(x->casse, NC_CASSE_MAJ);
            EXPECT_EQ(noms_codes_regle_texte(m.base, *x), noms_codes_regle_texte(m.base, *alt));
            // If the ";" were taken for a separator, the later fields would move by one place and
            // the second condition would be lost or misread.
            EXPECT_NE(x->attr_conditions[1], nullptr);
        }
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Regles, WalksGiveEachRulesOccurrencesUnderTheirParent)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        bd_base* b = n.m.base;
        {
            bd_log_garde t(b, "vue et cle");
            ii vue{}, alt{};
            bdut_add(b, &vue, mf::comp("table"));
            lier(b, vue, "table", "le_repres_velq", n.m.schema);
            texte_poser(b, vue, "table", "nom", "V");
            // A view is a row of the same concept as a table; this flag alone moves it from
            // CNG_Table to CNG_View.
            entier_poser(b, vue, "table", "est_vue", 1);
            entier_poser(b, n.t2, "table", "est_vue", 0);
            bdut_add(b, &alt, mf::comp("combinaison"));
            lier(b, alt, "combinaison", "le_repres_velq", n.m.schema);
            lier(b, alt, "combinaison", "le_table", n.t1);
            entier_poser(b, alt, "combinaison", "categorie", 0);
            entier_poser(b, alt, "combinaison", "no_cle", 1);
            texte_poser(b, alt, "combinaison", "nom", "AK");
            t.fin();
        }
        regles_essai e(n.m, 18);
        noms_codes_regles_charger(&e.r, 1);
        // Collects the names one rule reaches, in two steps: the owners under the project or the
        // schema, according to the rule's level, then the occurrences of each owner.
        auto noms = [&](const char* gabarit) {
            std::vector<std::string> v;
            noms_codes_regle* g = regle_de(&e.r, gabarit);
            // A rule that is not in use gives an empty list, which fails the comparisons below
            // instead of following a null pointer.
            if (!g) return v;
            const ii& parent = g->niveau ? n.m.projet : n.m.schema;
            for (const ii& o : noms_codes_proprietaires(b, *g, parent)) {
                std::vector<nc_occurrence> occs = noms_codes_occurrences(b, *g, o);
                for (const nc_occurrence& x : occs) {
                    char t[STR_TAILLE_VALEUR] = {};
                    // A null name is kept as an empty string, so the occurrence still counts in
                    // the checks on size alone.
                    if (!(x.nom.flags & BD_VAL_NUL)) to_str(qor_ctx(), t, x.nom.type, bd_val(&x.nom));
                    v.push_back(t);
                }
                // The names have been copied to strings by now, so each owner's occurrences can be
                // freed before the next owner's are fetched.
                nc_occurrences_liberer(qor_ctx(), &occs);
            }
            // Sorting makes the checks independent of the order of the walk. It compares bytes, so
            // "CUSTOMERS" comes before "Customer".
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(noms("CNG_Table"), (std::vector<std::string>{"CUSTOMERS", "Customer"}));
        EXPECT_EQ(noms("CNG_View"), (std::vector<std::string>{"V"}));
        // Two columns share a name and both must appear: the walk gives occurrences, not distinct
        // names.
        EXPECT_EQ(noms("CNG_Column"), (std::vector<std::string>{"Customer Name", "Customer Name", "Customer Number"}));
        EXPECT_EQ(noms("CNG_PrimaryCombination"), (std::vector<std::string>{"PK Customer"}));
        EXPECT_EQ(noms("CNG_AlternateCombination"), (std::vector<std::string>{"AK"}));
        EXPECT_EQ(noms("CNG_Index"), (std::vector<std::string>{"IX Customer Name"}));
        EXPECT_EQ(noms("CNG_User"), (std::vector<std::string>{"OWNER"}));
        EXPECT_EQ(noms("CNG_Schema").size(), 1u);
        EXPECT_EQ(noms("CNG_Project").size(), 1u);
    });
    EXPECT_EQ(run.statut, 0);
}
