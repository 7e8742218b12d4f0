/*
** Target systems installed in a project: the target's occurrence and the
** logical one, data types and domains from the ".typ" file (reused on a
** second installation, counted in the report), user-defined fields with
** their initial values, names of unknown targets, and the project's
** default target chosen in its dialog.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"

#include <algorithm>

namespace {

// Values in BASE TYPE LIST follow the order given by FILED FIELDS, so each group of three makes
// one type: CHAR, CHAR, 10 and then int, int with an empty length. The counts expected below come
// from this text: two types in the full list, one in the abbreviated list, and two user fields on
// TABLE, of which only Owner has an initial value.
const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, VERSION = \"2.0\", DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508 }\n"
    "CONCEPTS INTERNAL NUMBER = { TABLE = 22500 }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH }, CHAR, CHAR, 10, int, int, \"\" }\n"
    "ABBREVIATED BASE TYPE LIST = { FILED FIELDS = { NAME }, int }\n"
    "USER FIELD LIST = { TABLE, Owner, \"nobody\", x, { }, TABLE, Note, \"\", y, { } }\n";

// Counts the occurrences at the other end of one link. The tests compare such counts before and
// after a step, so a reused object shows as an unchanged number.
uint32_t nb(bd_base* b, const ii& o, const char* c, const char* lien)
{
    uint32_t n = 0;
    bdut_nb_voisins(b, &o, essai::attr(c, lien), &n);
    return n;
}

// Searches from the newest journal entry backwards and gives an empty string when there is no
// alert. Callers clear the journal before the step they check, otherwise an alert from an earlier
// step could be returned.
std::string dernier_message()
{
    for (auto it = gui_journal().rbegin(); it != gui_journal().rend(); ++it)
        if (it->genre == "alerte") return it->texte;
    return {};
}

TEST(Installer, DataTypesDomainsAndUserFieldsComeFromTheFileAndASecondRunReusesThem)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        ASSERT_EQ(modele_nouveau(nullptr, 1), 1);
        bd_base* b = data_base_courante(qor_ctx());
        ii projet{};
        // Projects are numbered from 0, so the last one, at count minus 1, is taken as the one
        // just created.
        bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &projet);
        ii logique{};
        ASSERT_EQ(cible_installer(18, &projet, &logique, 0, 0, 0, 0, 0, 0), 1);
        // Counted after the first installation of target 18, so that the second call is measured
        // against a project that already holds it.
        uint32_t cibles = nb(b, projet, "projet", "les_sgbd");
        EXPECT_EQ(cible_installer(18, &projet, &logique, 1, 1, 0, 0, 0, 1), 1) << "installed already: nothing to do";
        EXPECT_EQ(nb(b, projet, "projet", "les_sgbd"), cibles);

        gui_journal_effacer();
        ii essai_occ{};
        ASSERT_EQ(cible_installer(500, &projet, &essai_occ, 1, 1, 1, 0, 0, 1), 1);
        EXPECT_EQ(essai::lire(b, essai_occ, "sgbd", "nom"), "Essai");
        EXPECT_EQ(essai::lire(b, essai_occ, "sgbd", "version"), "2.0");
        EXPECT_EQ(nb(b, essai_occ, "sgbd", "les_type_base"), 2u);
        EXPECT_EQ(nb(b, essai_occ, "sgbd", "les_domaine"), 2u);
        EXPECT_EQ(nb(b, projet, "projet", "les_caracter_cplt"), 2u);
        // The report is one text with a line for types, one for domains and one for user fields.
        // The exact spacing matters, including the blank before the first line break.
        EXPECT_EQ(dernier_message(), "2 data types added. \n2 domains added.\n2 user defined fields added.");

        // Same call on the same project: the counts must stay at 2, and the report must use its
        // "No ..." wording for all three lines.
        gui_journal_effacer();
        ASSERT_EQ(cible_installer(500, &projet, &essai_occ, 1, 1, 1, 0, 0, 1), 1);
        EXPECT_EQ(nb(b, essai_occ, "sgbd", "les_type_base"), 2u) << "the data types of those names are reused";
        EXPECT_EQ(nb(b, essai_occ, "sgbd", "les_domaine"), 2u);
        EXPECT_EQ(nb(b, projet, "projet", "les_caracter_cplt"), 2u);
        EXPECT_EQ(dernier_message(), "No data type added. \nNo domain added.\nNo user defined field added.");

        /* Deleting first counts what is there afterwards. */
        typ_etat t2;
        // The occurrence already installed is handed to the state, so the file is applied to that
        // target and not to a new one.
        typ_etat_init(&t2, qor_ctx(), &projet, nullptr, &essai_occ);
        cible_fichier_get(&t2.fichier, 500);
        ASSERT_EQ(typ_charger(&t2, 0, 1), 1);
        // The two existing types are removed and only the abbreviated list, which holds int alone,
        // is installed: 2 types become 1. With domains switched off, the report has no line for
        // them.
        t2.detruire_types = 1;
        t2.ajouter_domaines = 0;
        t2.liste_abregee = 1;
        gui_journal_effacer();
        cible_appliquer(&t2);
        typ_etat_liberer(&t2);
        EXPECT_EQ(nb(b, essai_occ, "sgbd", "les_type_base"), 1u);
        EXPECT_EQ(dernier_message(), "One data type added. \n");

        char nom[50], version[50];
        // An unknown number returns 0 but still fills both buffers, so a caller can display them
        // without testing the result. A known one returns 1.
        EXPECT_EQ(cible_nom_version(4242, nom, version), 0);
        EXPECT_STREQ(nom, "Unknown for this version");
        EXPECT_STREQ(version, "1.0");
        EXPECT_EQ(cible_nom_version(18, nom, version), 1);
        EXPECT_STREQ(nom, "<Logical>");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A second target whose type names a domain of the project already has:
** the domain's name is unique in the project, so validation refuses it. */
TEST(Installer, AFileThatBreaksAUniqueKeyStillInstallsTheRestOfItsTypes)
{
    qor_run r = qor_lancer({}, [] {
        // CHAR is the name that collides with a domain of the first file, while stamp is new. The
        // colliding type comes second, and the abbreviated list names stamp only.
        const char* autre =
            "FILE = { TARGET ID = 501, NAME = Autre, VERSION = \"1.0\", DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
            "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508 }\n"
            "CONCEPTS INTERNAL NUMBER = { TABLE = 22500 }\n"
            "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH }, stamp, stamp, \"\", CHAR, CHAR, 20 }\n"
            "ABBREVIATED BASE TYPE LIST = { FILED FIELDS = { NAME }, stamp }\n"
            "USER FIELD LIST = { }\n";
        essai::dossier_cibles({{"essai.typ", TYP}, {"autre.typ", autre}});
        ASSERT_EQ(modele_nouveau(nullptr, 1), 1);
        bd_base* b = data_base_courante(qor_ctx());
        ii projet{};
        bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &projet);
        ii essai_occ{}, autre_occ{};
        ASSERT_EQ(cible_installer(500, &projet, &essai_occ, 1, 1, 0, 0, 0, 0), 1);
        // Taken between the two installations. The later count must be this plus 2, because the
        // domain whose name is refused is kept, without its name, and not dropped.
        uint32_t domaines = nb(b, projet, "projet", "les_domaine");

        gui_journal_effacer();
        EXPECT_EQ(cible_installer(501, &projet, &autre_occ, 1, 1, 0, 0, 0, 0), 1);
        EXPECT_EQ(nb(b, autre_occ, "sgbd", "les_type_base"), 2u) << "both data types are installed";
        EXPECT_EQ(nb(b, projet, "projet", "les_domaine"), domaines + 2);
        std::vector<std::string> noms;
        ii_enum e;
        ii d{};
        // Each successful ii_enum_suivant puts the next domain in d, which the loop then reads.
        // The names are sorted afterwards so that the check does not depend on enumeration order;
        // "<null>" sorts before "stamp".
        ii_enum_debut(b, &e, 0, &autre_occ, essai::attr("sgbd", "les_domaine"), &d);
        while (ii_enum_suivant(&e)) noms.push_back(essai::lire(b, d, "domaine", "nom"));
        ii_enum_fin(&e);
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"<null>", "stamp"})) << "the duplicate name is reset";
        // The same enumerator serves again once it has been ended. This pass shows that the
        // newcomer lost its name, not the domain that held it first.
        ii_enum_debut(b, &e, 0, &essai_occ, essai::attr("sgbd", "les_domaine"), &d);
        noms.clear();
        while (ii_enum_suivant(&e)) noms.push_back(essai::lire(b, d, "domaine", "nom"));
        ii_enum_fin(&e);
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"CHAR", "int"})) << "the first target's domains keep their names";
        // The last argument of the installation is 0 here, and no alert at all is expected, not
        // even the report seen in the first test.
        EXPECT_EQ(dernier_message(), "") << "no error shown";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Installer, TheInitialValueOfAUserFieldGoesToEveryTableOfTheModel)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        // Both tables must exist before the file is applied, since the initial value is given to
        // the tables found in the model.
        m.table("t1");
        m.table("t2");
        typ_etat t;
        typ_etat_init(&t, qor_ctx(), &m.projet, &m.schema, nullptr);
        // The state was initialised without a target, so its occurrence is created here, inside a
        // transaction, before the file is loaded and applied.
        m.transaction("target", [&] { cible_occ_creer(500, &m.projet, &t.sgbd); });
        cible_fichier_get(&t.fichier, 500);
        ASSERT_EQ(typ_charger(&t, 0, 1), 1);
        // Only the user fields are switched on, which keeps types and domains out of this first
        // pass.
        t.ajouter_types = t.ajouter_domaines = 0;
        t.ajouter_udf = 1;
        t.montrer_rapport = 0;
        cible_appliquer(&t);
        typ_etat_liberer(&t);
        EXPECT_EQ(nb(m.b, m.projet, "projet", "les_caracter_cplt"), 2u);
        uint32_t valeurs = 0;
        ii_enum e;
        ii u{};
        // Sums the values over the fields: Owner contributes one for each of t1 and t2, Note
        // contributes none, giving 2.
        ii_enum_debut(m.b, &e, 0, &m.projet, essai::attr("projet", "les_caracter_cplt"), &u);
        while (ii_enum_suivant(&e)) valeurs += nb(m.b, u, "caracter_cplt", "les_val_car_cplt");
        ii_enum_fin(&e);
        EXPECT_EQ(valeurs, 2u) << "\"nobody\" for each of the two tables; no value for an empty initial value";

        /* Applied again: a table holds one value per field, so the second
        ** value of each is taken out and the rest of the file still goes in. */
        typ_etat t2;
        typ_etat_init(&t2, qor_ctx(), &m.projet, &m.schema, &t.sgbd);
        cible_fichier_get(&t2.fichier, 500);
        ASSERT_EQ(typ_charger(&t2, 0, 1), 1);
        t2.ajouter_domaines = 0;
        t2.ajouter_types = t2.ajouter_udf = 1;
        t2.montrer_rapport = 0;
        cible_appliquer(&t2);
        typ_etat_liberer(&t2);
        valeurs = 0;
        ii_enum_debut(m.b, &e, 0, &m.projet, essai::attr("projet", "les_caracter_cplt"), &u);
        while (ii_enum_suivant(&e)) valeurs += nb(m.b, u, "caracter_cplt", "les_val_car_cplt");
        ii_enum_fin(&e);
        // Still 2 and not 4, since the second "nobody" of each table was removed. The types
        // counted next prove that this removal did not stop the rest of the file.
        EXPECT_EQ(valeurs, 2u);
        EXPECT_EQ(nb(m.b, t2.sgbd, "sgbd", "les_type_base"), 2u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Installer, TheDefaultTargetDialogProposesTheLogicalTargetAndTakesTheChosenOne)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        m.transaction("target", [&] { essai::entier(m.b, m.schema, "repres_velq", "s_sgbd", 11); });
        std::string propose;
        // The answer must be registered before cible_defaut_dlg opens the dialog, as it plays the
        // user while the dialog is up. The proposed label is kept in a variable outside, to be
        // compared after the dialog returns.
        gui_repondre_dialogue([&](fenetre dlg) {
            propose = dlg_libelle(dlg, 7);
            EXPECT_EQ(dlg_est_actif_item(dlg, 2), 0) << "the default is the choice";
            fen_evt ouvrir;
            ouvrir.w[0] = EV_POPUP_OUVRIR;
            ouvrir.w[1] = 5;
            fm_send(dlg, &ouvrir);
            menu_h menu = dlg_get_popup(dlg, 5);
            // The entry is looked up by its text, so its position in the menu does not matter. The
            // value -1 means not found, and the assertion then stops before a meaningless choice
            // is sent.
            int32_t item = -1;
            for (int i = 0; i < menu_get_nb_item(menu); ++i) {
                char t[64];
                menu_get_texte(menu, menu_get_id(menu, i), t, sizeof t);
                if (std::string(t) == "Essai") item = menu_get_id(menu, i);
            }
            ASSERT_GT(item, 0);
            fen_evt choix;
            choix.w[0] = EV_POPUP_COMMANDE;
            choix.w[1] = 5;
            // The command carries the identifier of the menu entry, not its index.
            choix.w[2] = item;
            fm_send(dlg, &choix);
            EXPECT_EQ(dlg_libelle(dlg, 7), "Essai 2.0");
            // Item 2 was inactive while the choice equalled the default, and becomes active once
            // another target is chosen.
            EXPECT_EQ(dlg_est_actif_item(dlg, 2), 1);
            simul_presser(dlg, 1);
        });
        ii choisie{};
        cible_defaut_dlg(&m.projet, &choisie);
        EXPECT_EQ(propose, "<Logical> 1.0");
        // Attributes are read back as text, hence the comparison with a string.
        EXPECT_EQ(essai::lire(m.b, choisie, "sgbd", "id"), "500");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
