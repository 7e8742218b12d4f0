/*
** The key and sort tools, headless: key numbers without gaps, a column in
** and out of the primary key, the sort order's direction, the columns a key
** refuses, and the connector end picked by the click's place along a line.
*/
#include "outils_test.h"

#include "modeller/relational/connectors/connecteurs.h"

#include <cmath>

using namespace essai;

namespace {

// A fresh CLIENT table with ID, NOM and VILLE in one box. The tests click column i through sur(i),
// so index 0 is ID, 1 is NOM and 2 is VILLE.
struct scene_cles : scene_boites {
    ii t{}, boite{};
    std::vector<ii> cols;

    scene_cles()
    {
        {
            // The guard sits in a block of its own so that the table's transaction is over before
            // the box is laid out.
            bd_log_garde tr(b, "table");
            t = table("CLIENT", {"ID", "NOM", "VILLE"}, &cols);
            tr.fin();
        }
        // The base method has to be named in full, because the field boite hides it in this
        // struct.
        boite = this->scene_boites::boite(t, rect{2000, -6000, 6000, -2000});
    }
    // Looks the row up in the layout at each call, so a click still lands on its column after a
    // tool has changed the box.
    point sur(size_t i) { return centre(rangee_de(f, boite, cols[i])); }
};

}  // namespace

TEST(OutilsCles, AlternateKeysAreNumberedWithoutGaps)
{
    qor_run r = lancer([] {
        // Asking for key 3 is in order when keys 1 and 2 exist. With key 1 alone it would leave
        // number 2 unused, so the tool must refuse. The loop value doubles as the expected return,
        // 1 or 0.
        for (int avec_deux : {1, 0}) {
            SCOPED_TRACE(avec_deux ? "keys 1 and 2" : "key 1 only");
            scene_cles s;
            {
                bd_log_garde tr(s.b, "keys");
                s.cle(s.t, CLE_IDENTIFIANTE, 1, {s.cols[0]});
                if (avec_deux) s.cle(s.t, CLE_IDENTIFIANTE, 2, {s.cols[1]});
                tr.fin();
            }
            // The beep count is a running total, so it is read just before the tool runs and only
            // the difference is checked.
            const uint32_t bips = sys_beep_compte();
            const int fait = combinaison_outil(s.f, CLE_IDENTIFIANTE, 3, 1, s.sur(2), 0);
            EXPECT_EQ(fait, avec_deux);
            EXPECT_EQ(sys_beep_compte(), bips + (avec_deux ? 0u : 1u));
            const ii k3 = cle_de(s.b, s.t, CLE_IDENTIFIANTE, 3);
            EXPECT_EQ(ii_est_nul(&k3), !avec_deux);
            if (avec_deux) {
                EXPECT_EQ(colonnes_de(s.b, k3), std::vector<std::string>{"VILLE"});
                /* A column of an alternate key takes no null. */
                EXPECT_EQ(entier(s.b, s.cols[2], "colonne", "null_poss"), 0u);
            }
        }
    });
    // Guards against an empty pass: had the body not run, none of the expectations inside it would
    // have been checked.
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsCles, TwoClicksPutAColumnInThePrimaryKeyAndTakeItOutWithTheKey)
{
    qor_run r = lancer([] {
        scene_cles s;
        EXPECT_EQ(combinaison_outil(s.f, CLE_IDENTIFIANTE, 0, 1, s.sur(0), 0), 1);
        ii pk = cle_de(s.b, s.t, CLE_IDENTIFIANTE, 0);
        ASSERT_FALSE(ii_est_nul(&pk));
        EXPECT_EQ(colonnes_de(s.b, pk), std::vector<std::string>{"ID"});
        // The same click with the same arguments now finds ID already a member, and so takes it
        // out.
        EXPECT_EQ(combinaison_outil(s.f, CLE_IDENTIFIANTE, 0, 1, s.sur(0), 0), 1);
        /* The emptied key goes with its last member. */
        EXPECT_FALSE(existe(s.b, pk));
        // Looks the key up again by kind and number, since the old identifier alone would not show
        // a new empty key 0. Assigning to pk also gives the lookup's result an address to pass.
        EXPECT_TRUE(ii_est_nul(&(pk = cle_de(s.b, s.t, CLE_IDENTIFIANTE, 0))));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsCles, DescendingSortTurnsAnAscendingMemberThenRemovesIt)
{
    qor_run r = lancer([] {
        scene_cles s;
        EXPECT_EQ(combinaison_outil(s.f, CLE_RELATION, 1, 1, s.sur(1), 0), 1);
        const ii tri = cle_de(s.b, s.t, CLE_RELATION, 1);
        ASSERT_FALSE(ii_est_nul(&tri));
        // The member's identifier is kept over the next two clicks, to show that the second one
        // changes this same member and does not replace it.
        ii m = membre_de(s.b, tri, s.cols[1]);
        ASSERT_FALSE(ii_est_nul(&m));
        EXPECT_EQ(entier(s.b, m, "comb_coln", "tri_ascendant"), 1u);
        // The fourth argument asks for the direction, 1 ascending and 0 descending. A member
        // sorted the other way is turned, and one already sorted as asked is removed, which is why
        // this call is made twice.
        EXPECT_EQ(combinaison_outil(s.f, CLE_RELATION, 1, 0, s.sur(1), 0), 1);
        EXPECT_EQ(entier(s.b, m, "comb_coln", "tri_ascendant"), 0u);
        EXPECT_EQ(combinaison_outil(s.f, CLE_RELATION, 1, 0, s.sur(1), 0), 1);
        EXPECT_FALSE(existe(s.b, m));
        EXPECT_FALSE(existe(s.b, tri));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsCles, DerivedCopyAndForeignColumnsStayOutOfKeysButJoinTheSortOrder)
{
    qor_run r = lancer([] {
        scene_cles s;
        {
            bd_log_garde tr(s.b, "flags");
            entier_poser(s.b, s.cols[1], "colonne", "est_deriv_cpy", 1);
            entier_poser(s.b, s.cols[2], "colonne", "categorie", 1);
            tr.fin();
        }
        // Each column is tried on both kinds of key. The primary key refuses with one beep, the
        // sort order accepts. NOM goes first and VILLE second, which gives the member order
        // checked after the loop.
        for (size_t i : {size_t(1), size_t(2)}) {
            SCOPED_TRACE(i);
            const uint32_t bips = sys_beep_compte();
            EXPECT_EQ(combinaison_outil(s.f, CLE_IDENTIFIANTE, 0, 1, s.sur(i), 0), 0);
            EXPECT_EQ(sys_beep_compte(), bips + 1);
            EXPECT_EQ(combinaison_outil(s.f, CLE_RELATION, 1, 1, s.sur(i), 0), 1);
        }
        // Binding the returned temporary to a const reference lets its address be taken for the
        // null test.
        EXPECT_TRUE(ii_est_nul(&static_cast<const ii&>(cle_de(s.b, s.t, CLE_IDENTIFIANTE, 0))));
        EXPECT_EQ(colonnes_de(s.b, cle_de(s.b, s.t, CLE_RELATION, 1)), (std::vector<std::string>{"NOM", "VILLE"}));
        /* A click beside any box picks nothing. */
        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(combinaison_outil(s.f, CLE_IDENTIFIANTE, 0, 1, point{20000, -20000}, 0), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsCles, TheClickAlongAConnectorPicksTheEndItIsNear)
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
        s.boite(client, rect{2000, -6000, 6000, -2000});
        s.boite(commande, rect{16000, -6000, 20000, -2000});
        ii aller{};
        {
            bd_log_garde tr(s.b, "connector");
            aller = s.relier(commande, client, 1);
            tr.fin();
        }
        const ii connecteur = suivre(s.b, aller, "direction", "le_connecteur");
        const std::vector<ii> branches = voisins(s.b, connecteur, "connecteur", "les_rg_connecteur");
        ASSERT_EQ(branches.size(), 1u);
        int32_t nb = 0;
        hmem h = points_lire(s.b, &branches[0], attr("rg_connecteur", "les_points"), &nb);
        ASSERT_TRUE(h);
        const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
        ASSERT_EQ(nb, 2);
        // Both ends are copied out before the reference on the handle is given up, as p must not
        // be read after that.
        const point a = p[0], z = p[1];
        mm_decr_refc(qor_ctx(), h);
        branche_contexte bc{};
        branche_contexte_lire(s.b, &branches[0], &bc);
        /* 40.9 % picks the first end, 50 % nothing, 60 % (and a hair, past the rounding) the second. */
        struct cas {
            double part;
            int fait;
            int bout;
        } const cases[] = {{0.409, 1, BC_DIR_1}, {0.50, 0, -1}, {0.601, 1, BC_DIR_2}};
        for (const cas& c : cases) {
            SCOPED_TRACE(c.part);
            const point pt{int32_t(std::lround(a.x + (z.x - a.x) * c.part)), int32_t(std::lround(a.y + (z.y - a.y) * c.part))};
            EXPECT_EQ(combinaison_outil(s.f, CLE_IDENTIFIANTE, 0, 1, pt, 0), c.fait);
            if (c.bout < 0) continue;
            const ii d = bc.id[c.bout];
            // The click names no table. The primary key is looked for in the table of the
            // direction at the picked end.
            const ii table = suivre(s.b, d, "direction", "le_table");
            const ii pk = cle_de(s.b, table, CLE_IDENTIFIANTE, 0);
            ASSERT_FALSE(ii_est_nul(&pk));
            ii lien{};
            EXPECT_EQ(cle_connecteur_existe(&lien, &pk, &d), 0u);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}
