/*
** The catalogue of target systems: the folder found by its names, every
** ".typ" file under it (subfolders too) in target-number order, lookups,
** the lists of one file, and the "Target Systems" menus.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"
#include "platform/base/vec.h"

namespace {

std::string typ(int id, const char* nom, const char* version = "1", const char* dll = "")
{
    return "FILE = { TARGET ID = " + std::to_string(id) + ", NAME = \"" + nom + "\", VERSION = \"" + version +
           "\", DLL E = \"" + dll + "\" }\n";
}

// Copies the numbers out of the catalogue entries in the order the catalogue holds them, so the
// result does not depend on the catalogue staying loaded.
std::vector<int32_t> ids()
{
    std::vector<int32_t> r;
    hmem c = cibles_parcourir();
    for (uint32_t i = 0; i < vec_get_nb(qor_ctx(), c); ++i)
        r.push_back(static_cast<const cible_catalogue_entree*>(vec_get_ptr(qor_ctx(), c, i))->id);
    return r;
}

TEST(Catalogue, TheInstalledTargetsComeInTargetNumberOrder)
{
    qor_run r = qor_lancer({}, [] {
        // Three of these files are readable targets, one of them in a subfolder with an upper-case
        // extension. abime.typ stops inside its block, and notes.txt holds a well-formed block
        // under the wrong extension, so neither number 1 nor an empty entry may show up.
        essai::dossier_cibles({{"b.typ", typ(300, "Zeta")}, {"sous/a.TYP", typ(200, "Alpha")}, {"abime.typ", "FILE = {"},
                               {"double.typ", typ(300, "Zeta bis")}, {"notes.txt", typ(1, "not a target")}});
        // The number decides the order, not the file name or folder. Two files with number 300
        // both stay: a duplicate is neither merged nor refused.
        EXPECT_EQ(ids(), (std::vector<int32_t>{18, 91, 115, 200, 300, 300}));
        cible_catalogue_entree e{};
        ASSERT_EQ(cible_trouver(&e, 115), 1);
        EXPECT_STREQ(e.nom, "MS SQL Server");
        EXPECT_STREQ(e.version, "2019");
        EXPECT_STREQ(e.dll, "qor_srv");
        EXPECT_STREQ(e.gabarit, "srv.tpl");
        EXPECT_EQ(e.id_racine, 54);
        ASSERT_EQ(cible_trouver(&e, 18), 1);
        EXPECT_STREQ(e.nom, "<Logical>");
        EXPECT_EQ(cible_trouver(&e, 999), 0);
        hmem f = 0;
        ASSERT_EQ(cible_fichier_get(&f, 200), 1);
        EXPECT_NE(std::string(fic_nom(qor_ctx(), f)).find("sous/a.TYP"), std::string::npos);
        EXPECT_TRUE(gui_journal().empty()) << "an unreadable file is skipped silently";
        // Forgets the catalogue before the run ends, because the count of remaining blocks is
        // checked to be 0 afterwards.
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Catalogue, WithoutATargetSystemsFolderTheCatalogueIsEmptyAndSaysSoOnce)
{
    qor_run r = qor_lancer({}, [] {
        std::filesystem::create_directories("vide");
        cibles_dossier_poser("vide");
        // Starts from an empty journal, so that the size of 1 below counts just the messages of
        // the two calls that follow.
        gui_journal_effacer();
        EXPECT_EQ(cibles_parcourir(), 0u);
        cible_catalogue_entree e{};
        // This second access fails as well but must add no second message.
        EXPECT_EQ(cible_trouver(&e, 115), 0);
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_EQ(gui_journal()[0].texte, "Target systems folder not found. The application is not properly installed.");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Catalogue, TheListsOfAFileAndTheirLookups)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        hmem types = 0, alias = 0, logiques = 0, logiques18 = 0;
        // The last argument picks the list: 3 for the types, 2 for the aliases, 1 for the logical
        // types. The same number goes back to cible_fermer at the end.
        ASSERT_EQ(cible_ouvrir(115, &types, 3), 1);
        typ_type_ligne l{};
        ASSERT_EQ(cible_type_trouver(types, "VARCHAR", &l), 1) << "letter case ignored";
        char t[52];
        EXPECT_EQ(cible_type_champ_trouver(&l, nullptr, -1, t, sizeof t), 0) << "no logical column in this list";
        ASSERT_EQ(cible_type_champ_trouver(&l, essai::attr("type_base", "longueur"), 0, t, sizeof t), 1);
        EXPECT_STREQ(t, "50");
        EXPECT_EQ(cible_type_trouver(types, "nosuchtype", &l), 0);
        ASSERT_EQ(cible_ouvrir(115, &alias, 2), 1);
        EXPECT_EQ(cible_types_alias_egaux(alias, "INTEGER", "int"), 1);
        EXPECT_EQ(cible_types_alias_egaux(alias, "dec", "decimal"), 1);
        EXPECT_EQ(cible_types_alias_egaux(alias, "int", "decimal"), 0);
        // l.valeurs serves here as a spare handle for the result; l is not read again after this
        // line.
        EXPECT_EQ(cible_ouvrir(18, &l.valeurs, 2), 0) << "the logical target has no alias list";
        ASSERT_EQ(cible_ouvrir(115, &logiques, 1), 1);
        ASSERT_EQ(cible_ouvrir(18, &logiques18, 1), 1);
        bd_valeur nom{};
        nom.type = essai::attr("type_base", "nom")->pmtype;
        from_str(qor_ctx(), bd_val(&nom), nom.type, "CHAR");
        char sortie[50];
        // "CHAR" is looked up in the first list, that of target 115. It gives "Character" with the
        // list of target 18 as the second, and also with 0 in its place. With the two lists
        // swapped, "CHAR" is not in the first one and the result is an empty text.
        type_correspondance_traduire(sortie, sizeof sortie, &nom, logiques, logiques18);
        EXPECT_STREQ(sortie, "Character");
        type_correspondance_traduire(sortie, sizeof sortie, &nom, logiques, 0);
        EXPECT_STREQ(sortie, "Character");
        type_correspondance_traduire(sortie, sizeof sortie, &nom, logiques18, logiques);
        EXPECT_STREQ(sortie, "") << "a name missing from the source list";
        bd_mem_incr_decr(qor_ctx(), &nom, 0);
        for (auto [v, k] : {std::pair{types, 3}, {alias, 2}, {logiques, 1}, {logiques18, 1}}) cible_fermer(v, k);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Catalogue, TheTargetSystemsMenuMirrorsTheFolder)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"ora/o7.typ", typ(40, "Oracle", "7")}, {"ora/o8.typ", typ(41, "Oracle", "8")}}, false);
        typ_etat t;
        typ_etat_init(&t, qor_ctx(), nullptr, nullptr, nullptr);
        menu_h m = 0;
        menu_creer_avec_texte(qor_ctx(), &m, "", 0);
        bd_valeur courant{};
        courant.type = essai::attr("sgbd", "id")->pmtype;
        uint32_t n = 41;
        // The copy takes its length from the attribute's type, so n must be at least that wide. 41
        // is the number in o8.typ.
        std::memcpy(bd_val(&courant), &n, courant.type->longueur);
        cibles_menu(&t, m, 1, &courant);
        ASSERT_EQ(menu_get_nb_item(m), 3) << "ORA, a separator, User Defined";
        char texte[64];
        menu_get_texte(m, menu_get_id(m, 0), texte, sizeof texte);
        EXPECT_STREQ(texte, "ORA");
        menu_h sous = 0;
        ASSERT_EQ(menu_get_menu(m, menu_get_id(m, 0), &sous), 1);
        ASSERT_EQ(menu_get_nb_item(sous), 2);
        // Position 1 is version 8, number 41, the one that courant holds.
        int32_t o8 = menu_get_id(sous, 1);
        EXPECT_EQ(menu_est_marque(sous, o8), 1) << "the current target is checked";
        EXPECT_EQ(menu_est_marque(m, menu_get_id(m, 2)), 0);
        hmem donnee = 0;
        // The item sits in the submenu but is looked up from the parent menu m; the target found
        // is left in t.id.
        ASSERT_EQ(cibles_menu_item_get(&t, o8, m, &donnee), 1);
        EXPECT_EQ(t.id, 41);
        ASSERT_EQ(cibles_menu_item_get(&t, menu_get_id(m, 2), m, &donnee), 1);
        EXPECT_EQ(t.id, CIBLE_ID_UTILISATEUR);
        cibles_menu_vider(m, 1);
        EXPECT_EQ(menu_get_nb_item(m), 0);
        menu_detruire(m);
        typ_etat_liberer(&t);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Catalogue, AMalformedFileShowsItsPlaceWhenItsListsAreRead)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"x.typ", typ(77, "X") + "FIELDS INTERNAL NUMBER = { NAME = 504 }\n"
                                                         "CONCEPTS INTERNAL NUMBER = { }\n"
                                                         "BASE TYPE LIST = { FILED FIELDS = { NOPE }, a }\n"}},
                              false);
        gui_journal_effacer();
        hmem v = 0;
        // The FILE block is readable, so target 77 is found; the fault lies in a list and comes
        // out when that list is opened.
        EXPECT_EQ(cible_ouvrir(77, &v, 3), 0);
        ASSERT_EQ(gui_journal().size(), 1u);
        const std::string& t = gui_journal()[0].texte;
        EXPECT_NE(t.find("Invalid file format for data type generation."), std::string::npos) << t;
        EXPECT_NE(t.find("x.typ\", line 4."), std::string::npos) << t;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
