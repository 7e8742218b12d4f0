/*
** Validate Specifications: the prerequisite of a verified schema, the
** error file's blocks and the summary, the validity bit, and a schema made
** correct step by step until the file is deleted.
*/
#include "synon_test.h"

#include "platform/base/gui/gui_script.h"

using namespace essai;

namespace {

/* The run answered: the error file `nom`; the summary's text, "" when none was shown. */
std::string valider(scene_synon& s, const char* nom)
{
    // The name must be queued before specs_valider runs, since it answers the file question asked
    // during that call.
    fic_script_ajouter(nom);
    /* Without a display the summary is the one line on stderr. */
    testing::internal::CaptureStderr();
    specs_valider(s.f);
    std::string sortie = testing::internal::GetCapturedStderr();
    const std::string prefixe = "qor: Validation completed.";
    const size_t p = sortie.find(prefixe);
    if (p == std::string::npos) return "";
    // Five characters are skipped, the length of "qor: ", so the result starts at "Validation
    // completed." and stops before the line break.
    sortie = sortie.substr(p + 5);
    return sortie.substr(0, sortie.find('\n'));
}

void verifie_poser(scene_synon& s)
{
    // The tests call this after their edits and just before valider; on a schema that is not
    // verified, specs_valider asks a question first, which valider does not answer.
    bd_log_garde t(s.b, "verifie");
    entier_poser(s.b, s.m.schema, "repres_velq", "s_est_verifie", 1);
    t.fin();
}

/* Everything the checks ask: each column on the common item of its name and
** the item's domain, domains and data types used uniformly, file types. */
void corriger(scene_synon& s)
{
    // The file type of a table is not a plain attribute: c.table, found here, is the
    // characteristic under which the last loop stores "REF".
    synon_caracteristiques c{};
    synon_caracteristiques_trouver(s.b, &c, &s.m.projet);
    ii sgbd{};
    cible_occ_trouver(CIBLE_SYNON, &s.m.projet, &sgbd);
    bd_log_garde t(s.b, "corriger");
    ii cha{};
    for (const ii& ty : voisins(s.b, sgbd, "sgbd", "les_type_base")) {
        // This removes the warning about data types not used uniformly, which the untouched scene
        // gets for VAR and DT#. CHA is remembered on the way as the base type of the new domain.
        entier_poser(s.b, ty, "type_base", "valeur_unif", 1);
        if (texte(s.b, ty, "type_base", "nom") == "CHA") cha = ty;
    }
    // The scene has no common item for the column "Order no". The item needs a domain of its own,
    // so the domain is built first, and both must exist before the columns are matched by name
    // below.
    ii dom = s.ajouter("domaine");
    lier(s.b, dom, "domaine", "le_projet", s.m.projet);
    lier(s.b, dom, "domaine", "le_sgbd", sgbd);
    lier(s.b, dom, "domaine", "le_type_base", cha);
    texte_poser(s.b, dom, "domaine", "nom", "Order no");
    entier_poser(s.b, dom, "domaine", "longueur", 8);
    s.item("Order no", &dom, "OR0009");
    // This runs after the new domain is linked to the target, so that it is not the one left out
    // of the uniform marking.
    for (const ii& d : voisins(s.b, sgbd, "sgbd", "les_domaine")) entier_poser(s.b, d, "domaine", "valeur_unif", 1);
    // "Orphan" is the common item the report lists as having no domain; deleting it settles that
    // error without inventing a domain for it.
    for (const ii& i : voisins(s.b, s.m.projet, "projet", "les_item_commun"))
        if (texte(s.b, i, "item_commun", "nom") == "Orphan") bdut_detruire(s.b, &i);
    for (const ii& col : voisins(s.b, s.m.schema, "repres_velq", "les_colonne"))
        for (const ii& i : voisins(s.b, s.m.projet, "projet", "les_item_commun"))
            if (texte(s.b, i, "item_commun", "nom") == texte(s.b, col, "colonne", "nom")) {
                // The column receives the item and also the item's own domain. For example, "Order
                // no" gets the item created above and its domain of length 8.
                lier(s.b, col, "colonne", "le_item_commun", i);
                lier(s.b, col, "colonne", "le_domaine", suivre(s.b, i, "item_commun", "le_domaine"));
            }
    // Both tables get "REF", one of the three values the check accepts beside CPT and STR. The
    // value's type is taken from the attribute that will hold it.
    for (const ii& table : {s.client, s.commande}) {
        bd_valeur v{};
        valeur_chaine_set(&v, "REF");
        v.type = attr("val_car_cplt", "valeur")->pmtype;
        occ_index_creer_maj(s.b, &v, &c.table, &table, &s.m.projet);
    }
    t.fin();
}

}  // namespace

TEST(SynonValidation, VerificationPrealable)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        /* Not verified: the question; No stops before any file. */
        gui_repondre_alerte(REP_NON);
        fic_script_ajouter("aucun.txt");
        specs_valider(s.f);
        fic_script_vider();
        EXPECT_FALSE(std::filesystem::exists("aucun.txt"));
        EXPECT_EQ(validite(s.b, s.m.schema), 0);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonValidation, ErreursPuisSchemaCorrect)
{
    // One scene passes through three states: faulty as built, correct after corriger, then faulty
    // again through one added data type. The order matters, as each state starts from the one
    // before.
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        verifie_poser(s);
        EXPECT_EQ(valider(s, "Validate"),
                  "Validation completed. The validation file contains errors and warnings for this schema.");
        const std::string f = fichier_lire("Validate");
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the errors heading opens the file.
        EXPECT_EQ(f.rfind("**** THE FOLLOWING MESSAGES ARE ERRORS ****\n\n", 0), 0u) << f;
        EXPECT_NE(f.find("The following columns do not have a common item or have a common item whose name does not match "
                         "the column name:\n\tColumn Customer code in Table Customer, Common Item: \n"
                         "\tColumn Order no in Table Order, Common Item: \n"),
                  std::string::npos)
            << f;
        EXPECT_NE(f.find("The following common items do not have a domain:\n\tOrphan\n\n\n"), std::string::npos) << f;
        EXPECT_NE(f.find("The following tables have a \"S/2E FILE TYPE\" value different than CPT, REF, or STR:\n"
                         "\tTable: Customer, S/2E FILE TYPE: \n\tTable: Order, S/2E FILE TYPE: \n\n\n"),
                  std::string::npos)
            << f;
        EXPECT_NE(f.find("**** THE FOLLOWING MESSAGES ARE WARNINGS ****\n\nThe following data types are not used uniformly:\n"
                         "\tVAR\n\tDT#\n\n\n"),
                  std::string::npos)
            << f;
        // Only the bit of value 2, set by a successful validation, is looked at; the mask leaves
        // the other bits out of the comparison.
        EXPECT_EQ(validite(s.b, s.m.schema) & 2, 0);

        corriger(s);
        verifie_poser(s);
        EXPECT_EQ(valider(s, "Correct"), "Validation completed. Schema is correct.") << fichier_lire("Correct");
        // A correct schema leaves no file behind, even though a name was given for one.
        EXPECT_FALSE(std::filesystem::exists("Correct"));
        EXPECT_EQ(validite(s.b, s.m.schema) & 2, 2);

        /* A data type the target does not know, named over 3 characters: an error again, and the bit goes. */
        {
            bd_log_garde t(s.b, "type");
            ii sgbd{};
            cible_occ_trouver(CIBLE_SYNON, &s.m.projet, &sgbd);
            ii ty = s.ajouter("type_base");
            lier(s.b, ty, "type_base", "le_projet", s.m.projet);
            lier(s.b, ty, "type_base", "le_sgbd", sgbd);
            // Eight characters break the limit of 3, and no "S/2E DATA TYPE" value is given, so
            // this single type produces both messages checked below.
            texte_poser(s.b, ty, "type_base", "nom", "LONGNAME");
            entier_poser(s.b, ty, "type_base", "longueur", 4);
            t.fin();
        }
        // The bit is already gone before the next validation: the edit alone is enough to drop it.
        EXPECT_EQ(validite(s.b, s.m.schema) & 2, 0);
        verifie_poser(s);
        // The summary speaks of errors without warnings, because the uniform settings made by
        // corriger still hold.
        EXPECT_EQ(valider(s, "Types"), "Validation completed. The validation file contains errors for this schema.");
        const std::string t = fichier_lire("Types");
        EXPECT_NE(t.find("The following data type names are too long (max. length is 3) and/or begin with a number:\n\tLONGNAME\n"),
                  std::string::npos)
            << t;
        EXPECT_NE(t.find("The following user-defined data types must have a \"S/2E DATA TYPE\" value equal to CHA, MIX, NUM, "
                         "FLOAT, PACF or BIN:\n\tLONGNAME\n"),
                  std::string::npos)
            << t;
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonValidation, LargeurDesNoms)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        corriger(s);
        // The two lengths stand on either side of the limit: 25 must pass and 26 must be reported.
        // The rest of the schema is corrected beforehand.
        for (auto [nom, erreur] : {std::pair{std::string(25, 'c'), false}, std::pair{std::string(26, 'c'), true}}) {
            {
                bd_log_garde t(s.b, "nom");
                texte_poser(s.b, s.client, "table", "nom", nom);
                t.fin();
            }
            verifie_poser(s);
            valider(s, "Largeur");
            const std::string f = fichier_lire("Largeur");
            // Whether the message is found is compared with `erreur`, so the same line checks its
            // absence for 25 characters and its presence for 26.
            EXPECT_EQ(f.find("The following table names are too long (max. length is 25):\n\t" + nom + "\n") != std::string::npos,
                      erreur)
                << f;
            // Each turn uses the same name, so the file goes before the next one. If a turn left
            // none, remove simply returns false.
            std::filesystem::remove("Largeur");
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* A validation that cannot load the Synon/2E target runs no check and shows nothing,
** and a schema it found correct before is no longer taken as valid. */
TEST(SynonValidation, SansCibleLeBitTombe)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        corriger(s);
        verifie_poser(s);
        // The bit has to be set by a real successful run first; otherwise finding it clear at the
        // end would prove nothing.
        ASSERT_EQ(valider(s, "Correct"), "Validation completed. Schema is correct.") << fichier_lire("Correct");
        ASSERT_EQ(validite(s.b, s.m.schema) & 2, 2);

        std::filesystem::remove("app/target_s/synon.typ");
        verifie_poser(s);
        // An empty text means that no summary line reached stderr, which is how valider reports a
        // run that showed nothing.
        EXPECT_EQ(valider(s, "Sans"), "");
        EXPECT_EQ(validite(s.b, s.m.schema) & 2, 0);
    });
    EXPECT_EQ(r.statut, 0);
}
