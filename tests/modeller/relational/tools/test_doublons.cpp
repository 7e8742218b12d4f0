/*
** Merge Duplicates, headless with a scripted drag: a table shown twice has
** its connector line handed from the dragged box to the other box, and the
** dragged box goes; a drag onto another table's box, or into empty space,
** beeps and moves nothing.  The merge is one undo step named after the tool.
*/
#include "outils_test.h"

#include "platform/base/gui/gui_script.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"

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
        EXPECT_FALSE(existe(s.b, g1) || existe(s.b, premiere)) << "the dragged box goes, its lines kept";
        EXPECT_EQ(bouts(seconde), 1u);
        EXPECT_EQ(bouts(autre), 1u);
        const db_objet pas = db_trans_dernier_log(s.b->racine);
        ASSERT_NE(pas, 0u);
        const db_objet nom = db_brut<db_corps_trans_log>(s.b->racine, pas)->hname;
        EXPECT_STREQ(nom ? db_hstring_texte(s.b->racine, nom) : "", "Merge Duplicates") << "the undo step's name";
        bd_log_undo(s.b);
        EXPECT_TRUE(existe(s.b, g1)) << "one undo step";
        EXPECT_EQ(bouts(premiere), 1u);
        EXPECT_EQ(bouts(seconde), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

