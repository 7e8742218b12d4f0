/*
** One connector and one choice drawn in two diagrams of the same schema:
** each drawing has its own labels and connectivity boxes, so the second
** drawing must not collide with the first, whether it is made with the
** object or later, when the tables are shown in another diagram.
*/
#include "../../relational/connectors/connecteurs_test.h"

using namespace essai;

namespace {

/* A second diagram of the schema that draws what is added, with boxes for the tables. */
struct second_diagramme {
    ii d{};
    std::unique_ptr<fen_repres_garde> garde;
    std::vector<ii> boites;

    explicit second_diagramme(scene_conn& s)
    {
        d = diagramme_ajouter(s.b, s.m, 1);
        garde = std::make_unique<fen_repres_garde>(fen_repres_get(&d));
        for (size_t i = 0; i < s.tables.size(); ++i) {
            const int32_t x = 2000 + int32_t(i) * 8000;
            boites.push_back(boite_ajouter(garde->get(), s.tables[i], rect{x, -6000, x + 3000, -4000}));
        }
    }
};

ii diagramme_de(bd_base* b, const ii& symbole, const char* comp)
{
    return suivre(b, suivre(b, symbole, comp, "le_rep_graphique"), "rep_graphique", "le_diagramme");
}

/* The texts around a branch line: two connectivity boxes and three labels, all in its diagram. */
void textes_verifier(bd_base* b, const ii& branche)
{
    const ii d = diagramme_de(b, branche, "rg_connecteur");
    const std::vector<ii> boites = membres(b, branche, "rg_connecteur", "les_rg_conn");
    const std::vector<ii> libelles = membres(b, branche, "rg_connecteur", "les_rg_libelle");
    EXPECT_EQ(boites.size(), 2u);
    EXPECT_EQ(libelles.size(), 3u);
    for (const ii& x : boites) EXPECT_TRUE(dg::meme(diagramme_de(b, x, "rg_conn"), d));
    for (const ii& x : libelles) EXPECT_TRUE(dg::meme(diagramme_de(b, x, "rg_libelle"), d));
}

}  // namespace

TEST(LibellesDiagrammes, AConnectorAndAChoiceShowInTwoDiagramsOfTheirSchema)
{
    for (bool boites_d_abord : {true, false}) {
        SCOPED_TRACE(boites_d_abord ? "both diagrams drawn when the objects are made" : "the second drawn later");
        qor_run r = lancer([boites_d_abord] {
            scene_conn s(2);
            std::unique_ptr<second_diagramme> d2;
            if (boites_d_abord) d2 = std::make_unique<second_diagramme>(s);
            const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
            const ii ch = s.choix(0);
            if (!boites_d_abord) {
                /* A diagram made later, which the objects are then shown in. */
                d2 = std::make_unique<second_diagramme>(s);
                bd_log_garde t(s.b, "show");
                if (!connecteur_branche_existe(nullptr, &c, &d2->d)) branche_creer_auto(nullptr, &c, &d2->d);
                if (membres(s.b, ch, "choix", "les_rg_choix").size() < 2) choix_symbole_placer(s.b, &ch, &d2->d);
                t.fin();
            }
            const std::vector<ii> branches = membres(s.b, c, "connecteur", "les_rg_connecteur");
            ASSERT_EQ(branches.size(), 2u);
            EXPECT_FALSE(dg::meme(diagramme_de(s.b, branches[0], "rg_connecteur"),
                                  diagramme_de(s.b, branches[1], "rg_connecteur")));
            for (const ii& l : branches) textes_verifier(s.b, l);

            const std::vector<ii> symboles = membres(s.b, ch, "choix", "les_rg_choix");
            ASSERT_EQ(symboles.size(), 2u);
            for (const ii& y : symboles) {
                const ii libelle = suivre(s.b, y, "rg_choix", "le_rg_libelle");
                const ii ligne = suivre(s.b, y, "rg_choix", "le_rg_lign_choix");
                ASSERT_TRUE(existe(s.b, libelle) && existe(s.b, ligne));
                EXPECT_TRUE(dg::meme(diagramme_de(s.b, libelle, "rg_libelle"), diagramme_de(s.b, y, "rg_choix")));
                const ii boite = suivre(s.b, ligne, "rg_lign_choix", "le_rg_conn");
                EXPECT_TRUE(existe(s.b, boite));
            }
        });
        EXPECT_TRUE(r.corps_execute);
        EXPECT_EQ(r.statut, 0);
    }
}
