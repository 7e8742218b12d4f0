/*
** The validation report through the forward page's Validate... button:
** a correct schema gives the success message and an empty report; a
** schema with a fault of each kind gives the report's exact lines; the
** wizard comes back on the forward page after each validation.
*/
#include "tests/addins/uniface/modele_uniface.h"

#include "modeller/shell/depot_aides.h"
#include "platform/base/val_types.h"

#include <filesystem>
#include <map>

namespace {

/* Target 603: Uniface's root, with the user-defined fields Uniface expects of tables and columns. */
const char* const TYP_CHAMPS =
    "FILE = { TARGET ID = 603, ROOT ID = 31, NAME = Uniface, TEMPLATE = uni.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
    "CONCEPTS INTERNAL NUMBER = { TABLE = 22500, COLUMN = 20400, DOMAIN = 400, CONNECTOR = 20800 }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, String, S, Numeric, N, Picture, IDB }\n"
    "USER FIELD LIST = { TABLE, \"IN DATABASE? (Y/N)\", \"\", x, { }, TABLE, \"SUBTYPE NAMES\", \"\", x, { },\n"
    "  TABLE, \"INTERFACE FORMAT\", \"\", x, { }, TABLE, \"MINIMUM OCCURRENCES\", \"\", x, { },\n"
    "  COLUMN, \"IN DATABASE? (Y/N/X/B)\", \"\", x, { }, COLUMN, \"PACKING CODE\", \"\", x, { },\n"
    "  COLUMN, \"WIDGET TYPE\", \"\", x, { }, DOMAIN, \"PACKING CODE\", \"\", x, { },\n"
    "  CONNECTOR, \"PARENT/CHILD ENTITY NAMES\", \"\", x, { } }\n";

/* User-defined fields of the project, each defined once. */
struct champs {
    // Held by reference, so the model must outlive this object; the tests declare `champs c{m,
    // {}}` right after the model for that reason.
    essai::modele& m;
    // Maps "component/field name" to the occurrence already made for it; the model is not
    // searched, so a field created elsewhere would be unknown here.
    std::map<std::string, ii> defs;

    // Returns the definition of a field, creating it on the first request. A new one is linked to
    // the project and tied to its concept by the component's number, so that a table field and a
    // column field can bear the same name.
    ii definir(const char* comp, const std::string& nom)
    {
        // The component has to be part of the key: "PACKING CODE" is asked for both "colonne" and
        // "domaine", giving "colonne/PACKING CODE" and "domaine/PACKING CODE", two separate
        // definitions.
        std::string cle = std::string(comp) + "/" + nom;
        // A second request must not create a duplicate. In modele_correct, "PACKING CODE" is
        // defined by the loop and then asked for again by poser, which gets the same occurrence
        // back.
        if (auto it = defs.find(cle); it != defs.end()) return it->second;
        ii def{};
        // The lambda fills `def` by reference; it is declared outside because it is still needed
        // after the transaction, for the map and the return value.
        m.transaction("user field", [&] {
            def = m.ajouter("caracter_cplt", &m.projet);
            essai::lien(m.b, def, "caracter_cplt", "le_projet", m.projet);
            essai::texte(m.b, def, "caracter_cplt", "nom", nom.c_str());
            // This number is what says which concept the field belongs to; the name alone would
            // not tell a column's field from a domain's.
            essai::entier(m.b, def, "caracter_cplt", "no_composante", essai::comp(comp)->numero);
        });
        return defs[cle] = def;
    }
    // Gives `occ` a value for the field `nom` of its component. The field is defined on the way if
    // need be, so a test can set a value without an earlier call to definir; `comp` must be the
    // component `occ` really belongs to, as nothing here compares them.
    void poser(const ii& occ, const char* comp, const std::string& nom, const char* valeur)
    {
        // Resolved before the transaction below opens, since definir may run a transaction of its
        // own and the two would otherwise be nested.
        ii def = definir(comp, nom);
        m.transaction("user value", [&] {
            bd_valeur v{};
            // The type is read from the attribute's description, so the text is converted to
            // whatever type the base declares for it instead of one fixed in the test.
            v.type = essai::attr("val_car_cplt", "valeur")->pmtype;
            // EXPECT does not stop the function: a failed conversion marks the test as failed, and
            // the call below still runs with whatever `v` then holds.
            EXPECT_EQ(from_str(m.b->ctx, bd_val(&v), v.type, valeur), 0);
            // The value hangs on three keys together: the field definition, the occurrence that
            // bears it and the project.
            occ_index_creer_maj(m.b, &v, &def, &occ, &m.projet);
        });
    }
};

// Starting point of each test: a model on target 603 whose description is TYP_CHAMPS. The caller
// ends with cibles_oublier once it is done with the targets.
essai::modele modele_creer()
{
    // Comes before the model is created, because the model is created for target 603 and this
    // description is the one that declares that number.
    essai::dossier_cibles({{"uni.typ", TYP_CHAMPS}}, false);
    essai::modele m = essai::modele_creer(603);
    // A coded name the validation accepts: the first two tests get no finding on it. The last test
    // replaces it with "1SALES" to obtain the "first character is number" section.
    m.transaction("model", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "SALES"); });
    return m;
}

/* Foreign keys generated: a change of the tables clears the mark, so it is set last. */
void cles_generees(essai::modele& m)
{
    // Without this mark the report has an error section asking for a partial foreign key
    // generation. The last test leaves the call out, and its expected report begins with that very
    // section.
    m.transaction("keys", [&] { essai::entier(m.b, m.schema, "repres_velq", "s_cle_genere", 1); });
}

/* Runs Validate... on the forward page, the report going to `fichier`; then cancels the wizard. */
int valider(essai::modele& m, const char* fichier)
{
    // A report left by an earlier run must not be read as this one's. Removing a file that does
    // not exist is no error for this call.
    std::filesystem::remove(fichier);
    // Counts how often the wizard is shown, and is the function's result: 2 means it was opened
    // once and came back once after the validation.
    int fois = 0;
    // Declared first and assigned afterwards because the lambda refers to `repondre` itself in
    // order to install it again. The captures by reference hold since the wizard runs inside this
    // function, within lancer.
    dlg_repondeur repondre;
    repondre = [&](fenetre w) {
        ++fois;
        // First showing: go to the forward page and validate. The next showing takes the other
        // path, below.
        if (fois == 1) {
            simul_presser(w, BOUTON_SUIVANT);
            EXPECT_EQ(uni_essai::page_courante(w), 2);
            // Item 5 belongs to the page's own window and not to the wizard's, hence two handles:
            // `p` for Validate..., `w` for the wizard's buttons.
            fenetre p = uni_essai::page(w, 2);
            EXPECT_EQ(dlg_est_actif_item(p, 5), 1) << "Validate... is offered";
            // The file name has to be waiting before the button is pressed, because the validation
            // asks for it while the press is being handled.
            fic_script_ajouter(fichier);
            // Installed again before the press so that the wizard's return is answered by this
            // same lambda, this time with `fois` at 2.
            gui_repondre_dialogue(repondre);
            simul_presser(p, 5);
            return;
        }
        // Second showing: the wizard must reopen where it was left, not on its first page. The
        // press that follows closes it, which lets lancer return.
        EXPECT_EQ(uni_essai::page_courante(w), 2) << "back on the forward page";
        simul_presser(w, 2);
    };
    uni_essai::lancer(&m, repondre);
    return fois;
}

// Text of the most recent alert in the journal, or an empty string if there is none. The journal
// accumulates, so callers clear it just before validating; otherwise an older alert could be taken
// for the validation's.
std::string derniere_alerte()
{
    // Read from the end, as the newest entries are last; entries of another kind are skipped.
    for (auto it = gui_journal().rbegin(); it != gui_journal().rend(); ++it)
        if (it->genre == "alerte") return it->texte;
    return {};
}

/* A schema the validation finds correct: every field the target expects, one table, one column. */
ii modele_correct(essai::modele& m, champs& c)
{
    // The first element is written as std::pair because it gives the list its type; the braces
    // after it are converted to that type. The nine pairs match the USER FIELD LIST of TYP_CHAMPS
    // one for one, with the component names of the base (colonne, domaine) in place of COLUMN and
    // DOMAIN. Leaving one out adds a "missing" section to the report.
    for (auto [comp, nom] : {std::pair{"table", "IN DATABASE? (Y/N)"}, {"table", "SUBTYPE NAMES"},
                             {"table", "INTERFACE FORMAT"}, {"table", "MINIMUM OCCURRENCES"},
                             {"colonne", "IN DATABASE? (Y/N/X/B)"}, {"colonne", "PACKING CODE"},
                             {"colonne", "WIDGET TYPE"}, {"domaine", "PACKING CODE"},
                             {"connecteur", "PARENT/CHILD ENTITY NAMES"}})
        c.definir(comp, nom);
    ii t = m.table("customer", "CUSTOMER");
    // The domain and the packing code have to agree: "Numeric" has base type N and takes "N8"
    // below. The last test puts "E8" on a like column and gets it reported against base type "N".
    ii id = m.colonne(t, "id", "Numeric", 8, false);
    c.poser(id, "colonne", "PACKING CODE", "N8");
    c.poser(t, "table", "IN DATABASE? (Y/N)", "Y");
    // Returned so that a test can add one deviation to a correct table, as the warnings test does.
    return t;
}

TEST(UniValider, ACorrectSchemaGivesTheSuccessMessage)
{
    // The scenario runs inside qor_lancer, and its status and remaining blocks are checked once
    // the lambda has ended, when the model and the fields are already destroyed.
    qor_run r = qor_lancer({}, [] {
        essai::modele m = modele_creer();
        champs c{m, {}};
        modele_correct(m, c);
        // Comes after modele_correct, whose table and column would clear the mark again.
        cles_generees(m);
        gui_journal_effacer();
        // The success message is an alert, so its answer is prepared before the wizard is started.
        gui_repondre_alerte(1);
        EXPECT_EQ(valider(m, "correct.txt"), 2);
        EXPECT_EQ(derniere_alerte(), "Validation completed. Schema is correct.");
        // Success is told by the alert alone; the report must hold no header and no section.
        EXPECT_EQ(essai::lire_fichier("correct.txt"), "");
        // Drops the targets loaded for this test, before the count of remaining blocks is taken.
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // No block may remain, so a leak in the wizard or the validation fails the test even when each
    // text is right.
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Warnings alone: the report opens with the warning header, without the error header, and the
** schema is not said correct. */
TEST(UniValider, WarningsAloneHaveNoErrorHeader)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = modele_creer();
        champs c{m, {}};
        ii t = modele_correct(m, c);
        // "DBMS USED" is not in the target's list, so poser defines a field the target does not
        // expect. It is the one deviation from the correct schema. The report names the concept
        // and the field, and the value "ORACLE" does not appear in it.
        c.poser(t, "table", "DBMS USED", "ORACLE");
        cles_generees(m);
        gui_journal_effacer();
        gui_repondre_alerte(1);
        EXPECT_EQ(valider(m, "avertissements.txt"), 2);
        // Empty means no alert since the journal was cleared: a warning is enough to withhold the
        // success message.
        EXPECT_EQ(derniere_alerte(), "");
        // Compared whole, line ends included. With no error section, the warning header is the
        // first thing in the file.
        EXPECT_EQ(essai::lire_fichier("avertissements.txt"),
                  "------------------------------------------------------------------------\r\n"
                  "***************  WARNING MESSAGES FOLLOW  ***************\r\n"
                  "------------------------------------------------------------------------\r\n"
                  "------------------------------------------------------------------------\r\n"
                  "The following user defined fields are extraneous: \r\n"
                  "(They will be ignored during generation):\r\n"
                  "------------------------------------------------------------------------\r\n"
                  "Concept: \"table\" User Defined Field:\"DBMS USED\"\r\n"
                  "\r\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The report of the faulty model: each section once, in the order of the checks. */
const std::string RAPPORT_FAUTES =
    "------------------------------------------------------------------------\r\n"
    "****************  ERROR MESSAGES FOLLOW  ****************\r\n"
    "------------------------------------------------------------------------\r\n"
    "------------------------------------------------------------------------\r\n"
    "Foreign key integrity needs to be re-established; please execute a partial foreign key generation.\r\n"
    "------------------------------------------------------------------------\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following columns are not linked to a Domain:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table.Column:\t\"customer.note\"\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following data types are missing \r\n"
    "(found in the DBMS specification file but not in the schema):\r\n"
    "------------------------------------------------------------------------\r\n"
    "Type: \"Picture\"\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following data types are not valid \r\n"
    "(not found in DBMS specification file):\r\n"
    "------------------------------------------------------------------------\r\n"
    "Type: \"Blob\"\r\n"
    "Type: \"Image\"\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following schema provides an invalid identifier:\r\n"
    "------------------------------------------------------------------------\r\n"
    "\"1SALES\"\r\n"
    "\t#first character is number\r\n"
    "\r\n"
    "\r\n"
    "---------------------------------------------------------\r\n"
    "The following tables have invalid identifiers (coded name):\r\n"
    "---------------------------------------------------------\r\n"
    "\"ORDER-LINE\"\r\n"
    "\t#Illegal character detected\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following columns have invalid identifiers:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table.Column:\t\"customer.NAM\xc3\xa9\"\r\n"
    "\t#Illegal character detected\r\n"
    "Table.Column:\t\"customer.A_COLUMN_NAME_OF_31_CHARACTERS_\"\r\n"
    "\t#Maximum length exceeded\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following parent directions specify\r\n"
    "incorrect validation rules:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\t\t\t\"customer\"\r\n"
    "Direction:\t\t\"FK_LINE-\"\r\n"
    "Delete Rule:\t\t\"WHATEVER\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following columns provide invalid specifications for  the \"In Database(Y/N/X/B)\" user defined field:\r\n"
    "------------------------------------------------------------------------\r\n"
    "id.CUSTOMER\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following user defined fields are missing:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Concept: \"column\" User Defined Field:\"WIDGET TYPE\"\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following connectors and related tables provide invalid sub-type specifications:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Connector:\t\t\"FK_LINE\"\r\n"
    "Relationship:\t\"CUSTOMER->ORDER-LINE\"\r\n"
    "Parent Table:\tcustomer\r\n"
    "Subtype List:\t\"VIP,ITEM\"\r\n"
    "Child Table:\torder line\r\n"
    "Subtype List:\t\"\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following recursive connectors do not provide sub-type specifications:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Connector:\t\"FK_SELF\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following connectors provide invalid sub-type entity identifiers:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Connector:\t\t\"FK_LINE\"\r\n"
    "Parent Entity:\t\"CUSTOMER\"\r\n"
    "Child Entity:\t\"ORDER-LINE\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following table pairs define multiple connections without sub-type specifications:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\tcustomer\r\n"
    "Table:\titem\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following connectors do not specify unique sub-type relationships:\r\n"
    "------------------------------------------------------------------------\r\n"
    "\r\n"
    "\r\n"
    "Table:\t\titem\r\n"
    "Connector:\t\t\t\tFK_SMALL1\r\n"
    "Same as Connector(s):\tFK_SMALL2\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following tables provide invalid characters in the \"Subtype Names\" user defined field value:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\t\"part\"\r\n"
    "Udf:\t\"SUBTYPE NAMES\"\r\n"
    "Value:\t\" BIG\"\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following tables specify table identifiers as sub-type names:\r\n"
    "------------------------------------------------------------------------\r\n"
    "\r\n"
    "\r\n"
    "Subtype List:\t\t\t\"VIP,ITEM\"\r\n"
    "Of Table:\t\t\t\tcustomer\r\n"
    "References Table(s):\titem\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following tables do not specify unique sub-type identifier names:\r\n"
    "------------------------------------------------------------------------\r\n"
    "\r\n"
    "Subtype Name Value:\t\"VIP,ITEM\"\r\n"
    "Of Table:\t\t\t\tcustomer\r\n"
    "Found in Table:\t\t\t\titem\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following tables specify redundant sub-type identifiers:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\t\t\t\"item\"\r\n"
    "Subtype List:\t\"VIP,vip\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following tables provide invalid specifications for minimum and maximum occurences:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\t\t\t\t\"customer\"\r\n"
    "Minimum Occurences:\t\"5\"\r\n"
    "Maximum Occurences:\t\"3\"\r\n"
    "\r\n"
    "Table:\t\t\t\t\"item\"\r\n"
    "Minimum Occurences:\t\"\"\r\n"
    "Maximum Occurences:\t\"10\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following column user defined field values provide invalid packing codes:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table.Column:\t\"customer.name\"\r\n"
    "Udf:\t\t\"PACKING CODE\"\r\n"
    "Value:\t\t\"Z1\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following columns provide invalid \"Data Types\" for the \"Packing Code\" user defined field:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table.Column:\t\"customer.id\"\r\n"
    "Packing Code:\t\t\t\"E8\"\r\n"
    "Base Type:\t\t\"N\"\r\n"
    "\r\n"
    "Table.Column:\t\"customer.name\"\r\n"
    "Packing Code:\t\t\t\"Z1\"\r\n"
    "Base Type:\t\t\"S\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following table user defined field values provide invalid interface formats:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Table:\t\"part\"\r\n"
    "Udf:\t\"INTERFACE FORMAT\"\r\n"
    "Value:\t\"C5\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following domain user defined field values provide invalid packing codes:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Domain:\t\"String\"\r\n"
    "Udf:\t\"PACKING CODE\"\r\n"
    "Value:\t\"Z\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following domains provide invalid \"Data Types\" for the \"Packing Code\" user defined field:\r\n"
    "------------------------------------------------------------------------\r\n"
    "Domain:\t\"Numeric\"\r\n"
    "Packing Code:\t\t\t\"D\"\r\n"
    "Base Type:\t\t\"N\"\r\n"
    "\r\n"
    "Domain:\t\"String\"\r\n"
    "Packing Code:\t\t\t\"Z\"\r\n"
    "Base Type:\t\t\"S\"\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The lenght of the descriptor is to long for Uniface\r\n"
    "------------------------------------------------------------------------\r\n"
    "table: PART is found in:\r\n"
    "    attribute: alias \r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following concepts contain invalid characters:\r\n"
    "------------------------------------------------------------------------\r\n"
    "On table: CUSTOMER  column: NAM\xc3\xa9 is found in:\r\n"
    "    attribute: coded name \r\n"
    "\r\n"
    "On table: CUSTOMER\r\n"
    "In user defined field: DBMS USED\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "***************  WARNING MESSAGES FOLLOW  ***************\r\n"
    "------------------------------------------------------------------------\r\n"
    "------------------------------------------------------------------------\r\n"
    "The following user defined fields are extraneous: \r\n"
    "(They will be ignored during generation):\r\n"
    "------------------------------------------------------------------------\r\n"
    "Concept: \"table\" User Defined Field:\"DBMS USED\"\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n"
    "The \"IN DATABASE (Y/N)\" table user defined field  is missing \r\n"
    "(see the \"Read Me\" file for more information).\r\n"
    "------------------------------------------------------------------------\r\n"
    "\r\n";

/* The connector of a foreign key, and its parent direction. */
std::pair<ii, ii> connecteur(essai::modele& m, const ii& fk)
{
    // Walks from the key to its direction, then from that direction to its source, which is the
    // parent side, and to the connector shared by both. The result is ordered connector first,
    // parent direction second; callers that need only the connector take `.first`.
    ii fille{}, mere{}, conn{};
    bdut_join(m.b, &fk, essai::attr("combinaison", "le_direction"), &fille);
    bdut_join(m.b, &fille, essai::attr("direction", "le_direction_src"), &mere);
    bdut_join(m.b, &fille, essai::attr("direction", "le_connecteur"), &conn);
    return {conn, mere};
}

// Builds one model that holds the deviations together, so the sections influence each other: a
// single name or value often feeds several of them. After a change to the model, check the whole
// of RAPPORT_FAUTES and not just the section aimed at.
TEST(UniValider, AFaultOfEachKindIsReported)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = modele_creer();
        champs c{m, {}};
        // Differs from the list in modele_correct by three fields. Without the column's "WIDGET
        // TYPE" there is a missing-field error; without the table's "IN DATABASE? (Y/N)" there is
        // a warning of its own; and "DBMS USED", which the target does not list, gives the
        // extraneous-field warning.
        for (auto [comp, nom] : {std::pair{"table", "SUBTYPE NAMES"}, {"table", "INTERFACE FORMAT"},
                                 {"table", "MINIMUM OCCURRENCES"}, {"colonne", "IN DATABASE? (Y/N/X/B)"},
                                 {"colonne", "PACKING CODE"}, {"domaine", "PACKING CODE"},
                                 {"connecteur", "PARENT/CHILD ENTITY NAMES"}, {"table", "DBMS USED"}})
            c.definir(comp, nom);
        m.transaction("names", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "1SALES"); });
        /* A data type the target does not know, and one of its own renamed. */
        m.transaction("types", [&] {
            // "Blob" is absent from the BASE TYPE LIST of the target, so it is reported as not
            // valid.
            ii blob = m.ajouter("type_base", &m.projet);
            essai::lien(m.b, blob, "type_base", "le_sgbd", m.sgbd);
            essai::texte(m.b, blob, "type_base", "nom", "Blob");
            ii_enum e;
            ii t{};
            // Goes through the data types of the DBMS, each step placing the current one in `t`.
            // "Blob", linked just above, is among them and is left as it is.
            ii_enum_debut(m.b, &e, 0, &m.sgbd, essai::attr("sgbd", "les_type_base"), &t);
            // One renaming gives two findings: "Picture" is now missing from the schema, and
            // "Image" is not known to the target.
            while (ii_enum_suivant(&e))
                if (essai::lire(m.b, t, "type_base", "nom") == "Picture") essai::texte(m.b, t, "type_base", "nom", "Image");
            // Closes the enumeration while still inside the transaction that opened it.
            ii_enum_fin(&e);
        });
        // Four tables, of which "ORDER-LINE" alone has a coded name that is refused, for its
        // hyphen. "ITEM" is also needed as it stands: a sub-type of customer bears the same name
        // further down.
        ii client = m.table("customer", "CUSTOMER");
        ii ligne = m.table("order line", "ORDER-LINE");
        ii article = m.table("item", "ITEM");
        ii piece = m.table("part", "PART");
        ii id = m.colonne(client, "id", "Numeric", 8, false);
        ii nom = m.colonne(client, "name", "String", 20);
        // No domain is given, which puts customer.note in the section of columns not linked to a
        // Domain.
        ii note = m.colonne(client, "note", nullptr);
        ii lid = m.colonne(ligne, "customer", "Numeric", 8);
        ii aid = m.colonne(article, "customer", "Numeric", 8);
        ii aid2 = m.colonne(article, "customer2", "Numeric", 8);
        ii apart = m.colonne(article, "part", "Numeric", 8);
        ii pid = m.colonne(piece, "id", "Numeric", 8);
        ii parent = m.colonne(client, "parent", "Numeric", 8);
        // The text is exactly 31 characters long and is reported as "Maximum length exceeded";
        // shortening it may make the finding disappear.
        m.transaction("f1", [&] { essai::texte(m.b, note, "colonne", "nom_code", "A_COLUMN_NAME_OF_31_CHARACTERS_"); });
        // The two bytes are an accented letter in UTF-8. The name is reported twice: as an invalid
        // identifier, and among the concepts containing invalid characters, under "coded name".
        m.transaction("f2", [&] { essai::texte(m.b, nom, "colonne", "nom_code", "NAM\xc3\xa9"); });
        // An alias of 26 characters, reported for table PART as a descriptor that is too long.
        m.transaction("f3", [&] { essai::texte(m.b, piece, "table", "alias", "AN_ALIAS_OF_26_CHARACTERS_"); });
        // Works with the minimum of "5" set on the same table below: 5 is above 3, so the pair is
        // reported.
        m.transaction("f4", [&] { essai::texte(m.b, client, "table", "volume_max", "3"); });
        // A maximum without a minimum: no MINIMUM OCCURRENCES is set on item, and the report shows
        // "" against "10".
        m.transaction("f5", [&] { essai::texte(m.b, article, "table", "volume_max", "10"); });
        ii pk = m.cle(client, "PK_CUSTOMER", 0, 0, {id});
        ii pkp = m.cle(piece, "PK_PART", 0, 0, {pid});
        // Both results are kept: the connector receives sub-type names, and the parent direction
        // receives the delete rule.
        auto [k_ligne, mere] = connecteur(m, m.fk(ligne, client, pk, "FK_LINE", {lid}));
        // This key and the next join item to customer twice with no sub-type names, which gives
        // the section on table pairs with multiple connections. No value is set on them, so their
        // connectors are not kept.
        connecteur(m, m.fk(article, client, pk, "FK_ITEM1", {aid}));
        connecteur(m, m.fk(article, client, pk, "FK_ITEM2", {aid2}, 2));
        // customer refers to itself, and its connector is left without sub-type names, as the
        // recursive-connector section requires.
        connecteur(m, m.fk(client, client, pk, "FK_SELF", {parent}, 3));
        // FK_SMALL1 and FK_SMALL2 join the same two tables. They do receive sub-type names, so
        // they stay out of the multiple-connection section and serve the uniqueness check instead.
        ii k_petit = connecteur(m, m.fk(article, piece, pkp, "FK_SMALL1", {apart}, 4)).first;
        ii k_petit2 = connecteur(m, m.fk(article, piece, pkp, "FK_SMALL2", {apart}, 5)).first;
        // "WHATEVER" is no delete rule the validation accepts; it is reported under direction
        // "FK_LINE-". Naming `mere`, a structured binding, inside the lambda needs C++20.
        m.transaction("rule", [&] { essai::texte(m.b, mere, "direction", "regle_effacmt", "WHATEVER"); });
        // Gives two findings. CUSTOMER is not in its table's sub-type list "VIP,ITEM" and order
        // line has no list, so the specification is invalid; the same two names are then reported
        // as invalid entity identifiers.
        c.poser(k_ligne, "connecteur", "PARENT/CHILD ENTITY NAMES", "CUSTOMER->ORDER-LINE");
        c.poser(k_petit, "connecteur", "PARENT/CHILD ENTITY NAMES", "SMALL->");
        // Written differently from "SMALL->" on purpose: the report must still call the two
        // connectors the same, in spite of the case, the spaces and the child side, empty in one
        // and "ITEM" in the other.
        c.poser(k_petit2, "connecteur", "PARENT/CHILD ENTITY NAMES", "small -> ITEM");
        // The space after the comma counts as part of the second name, and the report quotes "
        // BIG" with it. "SMALL" has to be there for the two connectors above, which name it as
        // their parent sub-type.
        c.poser(piece, "table", "SUBTYPE NAMES", "SMALL, BIG");
        // "ITEM" is also the coded name of a table, and "VIP" is used again by item: one value for
        // two sections, the table identifiers used as sub-types and the names that are not unique.
        c.poser(client, "table", "SUBTYPE NAMES", "VIP,ITEM");
        // "VIP" and "vip" count as the same name, so the list is reported as redundant within its
        // own table.
        c.poser(article, "table", "SUBTYPE NAMES", "VIP,vip");
        c.poser(client, "table", "MINIMUM OCCURRENCES", "5");
        c.poser(piece, "table", "INTERFACE FORMAT", "C5");
        // The accented letter is reported for the field's value on table CUSTOMER, apart from the
        // warning that the field itself is extraneous.
        c.poser(client, "table", "DBMS USED", "caf\xc3\xa9");
        // The lower case matters: "y" is refused although "Y" is among the letters the field's
        // name announces. The report writes this column as "id.CUSTOMER", the column before the
        // table.
        c.poser(id, "colonne", "IN DATABASE? (Y/N/X/B)", "y");
        // "E8" appears in the data-type section alone, against base type "N"; it is not listed
        // among the invalid packing codes.
        c.poser(id, "colonne", "PACKING CODE", "E8");
        // "Z1" is not a packing code at all, so it is listed in both sections, the invalid codes
        // and the mismatch with base type "S".
        c.poser(nom, "colonne", "PACKING CODE", "Z1");
        // The same two cases for domains: "Z" on String is listed in both sections, "D" on Numeric
        // in the data-type section alone. The report puts Numeric before String, whatever the
        // order of these calls.
        c.poser(m.domaine("String"), "domaine", "PACKING CODE", "Z");
        c.poser(m.domaine("Numeric"), "domaine", "PACKING CODE", "D");
        gui_repondre_alerte(1);
        gui_journal_effacer();
        // cles_generees is not called in this test, which is why the report starts with the
        // foreign key section. The wizard must come back after a report with errors just as it
        // does after a success.
        EXPECT_EQ(valider(m, "fautes.txt"), 2);
        EXPECT_EQ(derniere_alerte(), "") << "a report with findings says nothing";
        // One comparison for the whole file, so it checks the order of the sections and the blank
        // lines between them as well as their content.
        EXPECT_EQ(essai::lire_fichier("fautes.txt"), RAPPORT_FAUTES);
        cibles_oublier();
    });
    // Checked outside the lambda, like the remaining blocks: the many findings must neither end
    // the run with an error status nor leave memory behind.
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
