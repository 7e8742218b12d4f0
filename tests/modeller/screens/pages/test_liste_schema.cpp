/*
** The list of a user's tables mixes the schemas of the project: the tables
** of the schema in front come first, the others follow named with their
** model and project and cannot be selected.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran_int.h"

namespace {

using namespace et;

struct fixture {
    modele m;
    ii user, autre_schema, propre, etrangere;
    std::string projet;
};

fixture faire()
{
    fixture x;
    x.m = nouveau();
    bd_log_debut_nommer(base(), "test");
    bdut_add(base(), &x.user, comp("user"));
    lier(x.user, attr("user", "le_projet"), x.m.projet);
    ecrire_texte(x.user, attr("user", "nom"), "U");
    bdut_add(base(), &x.autre_schema, comp("repres_velq"));
    lier(x.autre_schema, attr("repres_velq", "le_projet"), x.m.projet);
    ecrire_texte(x.autre_schema, attr("repres_velq", "nom"), "AUTRE");
    bd_log_fin2(base(), 0);
    /* The other schema's table sorts first by name: only the builder puts it after. */
    x.etrangere = table(x.m, "ALPHA");
    x.propre = table(x.m, "ZED");
    bd_log_debut_nommer(base(), "test");
    lier(x.etrangere, attr("table", "le_repres_velq"), x.autre_schema);
    lier(x.etrangere, attr("table", "le_user"), x.user);
    lier(x.propre, attr("table", "le_user"), x.user);
    bd_log_fin2(base(), 0);
    x.projet = lire_texte(x.m.projet, attr("projet", "nom"));
    /* The schema in front: a shown diagram of the model's schema. */
    bd_log_debut_nommer(base(), "test");
    ii dg{};
    bdut_add(base(), &dg, comp("diagramme"));
    lier(dg, attr("diagramme", "le_repres_velq"), x.m.schema);
    cpt::ecrire_entier(base(), &dg, attr("diagramme", "est_montre"), 1);
    bd_log_fin2(base(), 0);
    return x;
}

}  // namespace

TEST(ListeSchema, TheCurrentSchemasRowsComeFirstAndTheOthersCannotBeChosen)
{
    qor_run r = qor_lancer({}, [] {
        fixture x = faire();
        const meta_ecran* e = ecran_ecran_defaut(comp("user"));
        ASSERT_NE(e, nullptr);
        const meta_table* t = table_de(e, "table");
        ASSERT_NE(t, nullptr);
        const meta_element* liste = element(t, attr("table", "le_user"), 20);
        ASSERT_NE(liste, nullptr);
        const meta_page* page = nullptr;
        const meta_item* item = item_de(liste, &page);
        ASSERT_NE(item, nullptr);
        hmem h = ouvrir(x.user, "user", page);
        ASSERT_NE(h, 0u);
        fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        const int32_t id = int32_t(item->no_item);
        std::vector<std::string> lignes;
        for (int32_t k = 0; k < liste_get_nb(f, id); ++k) {
            char texte[256] = "";
            liste_get_texte(f, id, k, 0, texte, sizeof texte);
            lignes.push_back(texte);
        }
        EXPECT_EQ(lignes, (std::vector<std::string>{"ZED", "ALPHA (AUTRE, " + x.projet + ")"}));

        uint32_t nb = 9;
        simul_liste_choisir(f, id, 1);
        ecran_table_etat(h, t, &nb);
        EXPECT_EQ(nb, 0u) << "a row of another schema is not selected";
        EXPECT_EQ(liste_get_nb_select(f, id), 0);
        simul_liste_choisir(f, id, 0);
        simul_liste_choisir(f, id, 1, 1);
        ecran_table_etat(h, t, &nb);
        EXPECT_EQ(nb, 1u) << "the own row alone";
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
