/*
** Physical Concepts > Databases opens the schema's Database page: the
** schema's databases with the first one selected and edited below; a DB2/400
** schema calls them collections.
*/
#include "physique_test.h"

#include "modeller/shell/shell.h"
#include "platform/base/gui/fen.h"

namespace {

using namespace phy_essai;

// Opens no transaction itself, so the caller must be in one.
ii base_de_donnees(const modele& m, const char* nom)
{
    ii d{};
    bdut_add(base(), &d, comp("database"));
    lier(d, attr("database", "le_repres_velq"), m.schema);
    ecrire_texte(d, attr("database", "nom"), nom);
    return d;
}

}  // namespace

TEST(PageBaseDeDonnees, TheMenusDatabasesOpenOnTheFirstDatabaseAndACollectionByTarget)
{
    qor_run r = qor_lancer({}, [] {
        // Each pass builds a fresh model and gives its schema a target system of that number; 55
        // must yield "Collection" on the page and 23 "Database".
        for (auto [id, mot] : {std::pair<uint32_t, const char*>{55, "Collection"}, {23, "Database"}}) {
            SCOPED_TRACE(id);
            modele m = nouveau();
            cible(m, id);
            ii premiere{};
            transaction([&] {
                base_de_donnees(m, "SALES");
                base_de_donnees(m, "ARCHIVE");
            });
            // The first database is asked of the link itself instead of being assumed to be SALES,
            // so the test holds whichever of the two comes first.
            ASSERT_TRUE(bdut_join(base(), &m.schema, attr("repres_velq", "les_database"), &premiere));
            const std::string nom = lire_texte(premiere, attr("database", "nom"));

            ecran_cible c;
            // Resolves the menu's screen name to a screen, a page and a table, which are then used
            // as they stand to open the screen on the schema.
            ASSERT_TRUE(ecran_cible_trouver("e90databases", nullptr, 0, comp("repres_velq"), comp("database"), &c));
            ASSERT_NE(c.page, nullptr);
            EXPECT_EQ(c.page->no_ressource, 11611u) << "the menu's screen name opens the Database page";
            hmem h = 0;
            ecran_ouvrir(&h, appli()->bureau, c.ecran, c.page, {{c.table, 1, &m.schema}});
            ASSERT_NE(h, 0u);
            fenetre f = ecran_page_fenetre(h, c.page);
            ASSERT_NE(f, 0u);
            EXPECT_EQ(liste_get_nb(f, 12), 2);
            // Exactly one row is selected, so the search from -1 below returns that row.
            ASSERT_EQ(liste_get_nb_select(f, 12), 1);
            char choisie[256] = "";
            liste_get_texte(f, 12, liste_get_suivant(f, 12, -1), 0, choisie, sizeof choisie);
            EXPECT_EQ(choisie, nom) << "the schema's first database is selected";
            EXPECT_EQ(dlg_libelle(f, 3), nom);
            EXPECT_EQ(dlg_libelle(f, 10), mot);
            EXPECT_EQ(dlg_libelle(f, 11), mot);
            char titre[512] = "";
            fen_get_titre(f, titre, sizeof titre);
            EXPECT_NE(std::string(titre).find(mot), std::string::npos) << titre;

            /* Its name edited and Modify pressed renames it. */
            simul_saisir(f, 3, "RENAMED");
            // The new name is read back while the screen is still open: Modify writes it without
            // OK being pressed.
            simul_presser(f, 13);
            EXPECT_EQ(lire_texte(premiere, attr("database", "nom")), "RENAMED");
            // The screen is released by hand in each pass, before the next model is built.
            ecran_liberer(h);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
