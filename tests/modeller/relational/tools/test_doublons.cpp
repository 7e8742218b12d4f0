/*
** Merge Duplicates, headless with a scripted drag: a table shown twice has
** its connector line handed from the dragged box to the other box, and the
** dragged box goes; a drag onto another table's box, or into empty space,
** beeps and moves nothing.  Choice symbols merge the same way.
*/
#include "outils_test.h"

#include "modeller/relational/connectors/connecteurs.h"

#include "platform/base/gui/gui_script.h"

using namespace essai;

TEST(OutilsDoublons, TheLinesOfADuplicateBoxMoveToTheBoxItIsDroppedOn)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii client{}, commande{};
        {
            bd_log_garde tr(s.b, "tables");
            client = s.table("CLIENT", {"ID"});
            commande = s.table("COMMANDE", {"NO"});
            tr.fin();
        }
        const rect r1{2000, -6000, 6000, -2000}, r2{2000, -16000, 6000, -12000}, r3{16000, -6000, 20000, -2000};
        const ii premiere = s.boite(client, r1);
        const ii autre = s.boite(commande, r3);
        {
            bd_log_garde tr(s.b, "connector");
            s.relier(commande, client, 1);
            tr.fin();
        }
        const ii seconde = s.boite(client, r2);
        auto bouts = [&](const ii& boite) {
            return voisins(s.b, boite, "rg_table", "les_rg_connecteur_b1").size() +
                   voisins(s.b, boite, "rg_table", "les_rg_connecteur_b2").size();
        };
        ASSERT_EQ(bouts(premiere), 1u);
        ASSERT_EQ(bouts(seconde), 0u);
        const point dans1 = centre(s.surf_de(premiere)), dans2 = centre(s.surf_de(seconde));
        /* Onto another table's box, then into empty space: refused. */
        for (const point& vers : {centre(s.surf_de(autre)), point{30000, -30000}}) {
            const uint32_t bips = sys_beep_compte();
            gui_repondre_souris({vers});
            EXPECT_EQ(doublons_reunir_outil(s.f, dans1, 0), 0);
            EXPECT_EQ(sys_beep_compte(), bips + 1);
            EXPECT_EQ(bouts(premiere), 1u);
        }
        const ii g1 = s.graphique(premiere);
        gui_repondre_souris({point{dans1.x, (dans1.y + dans2.y) / 2}, dans2});
        EXPECT_EQ(doublons_reunir_outil(s.f, dans1, 0), 1);
        EXPECT_FALSE(existe(s.b, g1)) << "the dragged box goes, its lines kept";
        EXPECT_EQ(bouts(seconde), 1u);
        EXPECT_EQ(bouts(autre), 1u);
        bd_log_undo(s.b);
        EXPECT_TRUE(existe(s.b, g1)) << "one undo step";
        EXPECT_EQ(bouts(premiere), 1u);
        EXPECT_EQ(bouts(seconde), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Two symbols of one choice: the lines of the dragged one go to the other,
** which stays; a choice symbol dropped on a table box is refused. */
TEST(OutilsDoublons, AChoiceSymbolMergesIntoAnotherOfItsChoice)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii client{}, commande{}, choix{};
        {
            bd_log_garde tr(s.b, "tables");
            client = s.table("CLIENT", {"ID"});
            commande = s.table("COMMANDE", {"NO"});
            tr.fin();
        }
        const ii boite = s.boite(client, rect{2000, -6000, 6000, -2000});
        s.boite(commande, rect{16000, -6000, 20000, -2000});
        {
            bd_log_garde tr(s.b, "choice");
            choix = s.ajouter("choix");
            lier(s.b, choix, "choix", "le_table", client);
            tr.fin();
        }
        const std::vector<ii> auto_symboles = voisins(s.b, choix, "choix", "les_rg_choix");
        ASSERT_EQ(auto_symboles.size(), 1u);
        const ii premier = auto_symboles[0];
        ii second{}, direction{};
        {
            bd_log_garde tr(s.b, "second symbol");
            const point ou{12000, -14000};
            choix_symbole_creer(s.b, &choix, 0, &s.m.schema, &s.d, &ou, &second);
            direction = s.relier(commande, client, 1);
            tr.fin();
        }
        /* The connector's line ends on the second symbol. */
        const ii connecteur = suivre(s.b, direction, "direction", "le_connecteur");
        const ii ligne = voisins(s.b, connecteur, "connecteur", "les_rg_connecteur").at(0);
        {
            bd_log_garde tr(s.b, "end on the symbol");
            lier(s.b, ligne, "rg_connecteur", "le_choix_b2", second);
            tr.fin();
        }
        const ii g2 = suivre(s.b, second, "rg_choix", "le_rep_graphique");
        const point dans2 = centre(surf(s.b, g2));
        const point dans1 = centre(surf(s.b, suivre(s.b, premier, "rg_choix", "le_rep_graphique")));
        const uint32_t bips = sys_beep_compte();
        gui_repondre_souris({centre(s.surf_de(boite))});
        EXPECT_EQ(doublons_reunir_outil(s.f, dans2, 0), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        gui_repondre_souris({dans1});
        EXPECT_EQ(doublons_reunir_outil(s.f, dans2, 0), 1);
        EXPECT_TRUE(dg::meme(suivre(s.b, ligne, "rg_connecteur", "le_choix_b2"), premier));
        EXPECT_FALSE(existe(s.b, g2));
        EXPECT_TRUE(existe(s.b, premier));
    });
    EXPECT_TRUE(r.corps_execute);
}
