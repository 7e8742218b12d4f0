/*
** The maintenance triggers and the import repair: a copy keeps its
** source's descriptors down every level, the function flag and its
** combination follow each other, removing a copy's source member removes
** the copy unless a key holds it, a direction turned "many" loses its
** copies, a link to a direction gone takes its combination with it, and the
** repair turns a column flagged both ways into a function derivation.
*/
#include "derivation_test.h"

using namespace essai;

namespace {

/* P.NOM copied into C, and that copy into G. */
struct scene_copies : scene_derivation {
    ii tg{}, vers_c{}, x{}, y{};
    std::vector<ii> g;

    scene_copies()
    {
        {
            bd_log_garde tr(b, "grandchild");
            tg = table("G", {"GID"}, &g);
            vers_c = relier(tg, tc, 2);
            texte_poser(b, vers_c, "direction", "conn_max", "1");
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &p[1], &vers_parent);
        x = colonne(tc, "NOM");
        colonne_deriver(DERIVATION_COPIE, &x, &vers_c);
        y = colonne(tg, "NOM");
    }
};

}  // namespace

TEST(DerivationMaintenance, ACopyKeepsItsSourcesLengthAtEveryLevel)
{
    qor_run r = lancer([] {
        scene_copies s;
        ASSERT_TRUE(existe(s.b, s.y));
        /* Changed by hand, a copy takes its source's length back at once. */
        s.longueur(s.x, 5);
        EXPECT_EQ(entier(s.b, s.x, "colonne", "longueur"), 30u);
        /* Changed on the parent, every copy and copy of a copy follows. */
        s.longueur(s.p[1], 40);
        EXPECT_EQ(entier(s.b, s.x, "colonne", "longueur"), 40u);
        EXPECT_EQ(entier(s.b, s.y, "colonne", "longueur"), 40u);
        /* A copy is never derived by function. */
        {
            bd_log_garde tr(s.b, "fn");
            entier_poser(s.b, s.x, "colonne", "est_deriv_fn", 1);
            tr.fin();
        }
        EXPECT_FALSE(s.vrai(s.x, "est_deriv_fn"));
        /* Suspended, the trigger lets a copy differ (the foreign-key merge's case). */
        derivation_propagation_set(0);
        s.longueur(s.x, 7);
        derivation_propagation_set(1);
        EXPECT_EQ(entier(s.b, s.x, "colonne", "longueur"), 7u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationMaintenance, TheFunctionFlagAndItsCombinationFollowEachOther)
{
    qor_run r = lancer([] {
        scene_derivation s;
        {
            bd_log_garde tr(s.b, "fn on");
            entier_poser(s.b, s.c[0], "colonne", "est_deriv_fn", 1);
            tr.fin();
        }
        const ii k = suivre(s.b, s.c[0], "colonne", "le_combinaison");
        ASSERT_TRUE(existe(s.b, k));
        EXPECT_EQ(entier(s.b, k, "combinaison", "categorie"), uint32_t(CLE_DERIVATION));
        EXPECT_TRUE(colonnes_de(s.b, k).empty());
        {
            bd_log_garde tr(s.b, "fn off");
            entier_poser(s.b, s.c[0], "colonne", "est_deriv_fn", 0);
            tr.fin();
        }
        EXPECT_FALSE(existe(s.b, k));
        /* Destroying a function combination clears its column's flag. */
        colonne_deriver(DERIVATION_FONCTION, &s.p[1], &s.vers_parent);
        const ii f = s.colonne(s.tc, "column/fn");
        const ii kf = suivre(s.b, f, "colonne", "le_combinaison");
        {
            bd_log_garde tr(s.b, "drop");
            bdut_detruire(s.b, &kf);
            tr.fin();
        }
        EXPECT_FALSE(s.vrai(f, "est_deriv_fn"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationMaintenance, LosingItsSourceMemberACopyGoesUnlessAKeyHoldsIt)
{
    qor_run r = lancer([] {
        scene_derivation s;
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        colonne_deriver(DERIVATION_COPIE, &s.p[0], &s.vers_parent);
        const ii nom = s.colonne(s.tc, "NOM"), id = s.colonne(s.tc, "ID");
        {
            bd_log_garde tr(s.b, "pk");
            s.cle(s.tc, CLE_IDENTIFIANTE, 0, {id});
            tr.fin();
        }
        const ii src = s.cles(s.tp, CLE_COPIE_SOURCE).at(0);
        {
            bd_log_garde tr(s.b, "drop");
            const ii m1 = membre_de(s.b, src, s.p[1]), m0 = membre_de(s.b, src, s.p[0]);
            bdut_detruire(s.b, &m1);
            bdut_detruire(s.b, &m0);
            tr.fin();
        }
        EXPECT_FALSE(existe(s.b, nom));
        ASSERT_TRUE(existe(s.b, id));
        EXPECT_FALSE(s.vrai(id, "est_deriv_cpy"));
        /* The pair went with its last members. */
        EXPECT_TRUE(s.cles(s.tp, CLE_COPIE_SOURCE).empty());
        EXPECT_TRUE(s.cles(s.tc, CLE_COPIE_CIBLE).empty());
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationMaintenance, ADirectionTurnedManyLosesItsCopies)
{
    qor_run r = lancer([] {
        scene_derivation s;
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        ASSERT_TRUE(existe(s.b, s.colonne(s.tc, "NOM")));
        {
            bd_log_garde tr(s.b, "many");
            texte_poser(s.b, s.vers_parent, "direction", "conn_max", "N");
            tr.fin();
        }
        EXPECT_TRUE(s.cles(s.tp, CLE_COPIE_SOURCE).empty());
        EXPECT_TRUE(s.cles(s.tc, CLE_COPIE_CIBLE).empty());
        EXPECT_FALSE(existe(s.b, s.colonne(s.tc, "NOM")));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationMaintenance, ALinkToADirectionGoneTakesItsOccurrenceWithIt)
{
    qor_run r = lancer([] {
        scene_derivation s;
        colonne_deriver(DERIVATION_FONCTION, &s.p[1], &s.vers_parent);
        const ii f = s.colonne(s.tc, "column/fn");
        const ii kf = suivre(s.b, f, "colonne", "le_combinaison");
        const ii m = membre_de(s.b, kf, s.p[1]);
        ii fk{};
        {
            bd_log_garde tr(s.b, "fk");
            fk = s.cle(s.tc, CLE_ETRANGERE, 1, {s.c[0]}, &s.vers_parent);
            tr.fin();
        }
        {
            bd_log_garde tr(s.b, "unlink");
            lier(s.b, m, "comb_coln", "le_direction_dv", ii{});
            lier(s.b, fk, "combinaison", "le_direction", ii{});
            tr.fin();
        }
        EXPECT_FALSE(existe(s.b, m));
        EXPECT_FALSE(existe(s.b, fk));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationMaintenance, AfterAnImportAColumnFlaggedBothWaysBecomesAFunctionOfItsFormerSource)
{
    qor_run r = lancer([] {
        scene_derivation s;
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        const ii x = s.colonne(s.tc, "NOM");
        /* As an import may leave it: flagged both ways, an empty function beside the copy, and
        ** a copy pair of another direction without members. */
        {
            derivation_propagation_set(0);
            bd_log_garde tr(s.b, "import");
            ii k{};
            derivation_combinaison_creer(&k, &s.tc, CLE_DERIVATION, nullptr, nullptr, &x);
            entier_poser(s.b, x, "colonne", "est_deriv_fn", 1);
            entier_poser(s.b, x, "colonne", "est_deriv_cpy", 1);
            ii seul{};
            derivation_combinaison_creer(&seul, &s.tp, CLE_COPIE_SOURCE, &s.vers_enfant, nullptr, nullptr);
            tr.fin();
            derivation_propagation_set(1);
        }
        derivation_import_reparer(&s.m.schema);
        EXPECT_TRUE(s.vrai(x, "est_deriv_fn"));
        EXPECT_FALSE(s.vrai(x, "est_deriv_cpy"));
        const ii k = suivre(s.b, x, "colonne", "le_combinaison");
        ASSERT_TRUE(existe(s.b, k));
        const ii m = membre_de(s.b, k, s.p[1]);
        ASSERT_TRUE(existe(s.b, m));
        EXPECT_EQ(suivre(s.b, m, "comb_coln", "le_direction_dv").objet, s.vers_parent.objet);
        /* The copy is gone, its pair with it, and the lone pair half too. */
        EXPECT_TRUE(s.cles(s.tc, CLE_COPIE_CIBLE).empty());
        EXPECT_TRUE(s.cles(s.tp, CLE_COPIE_SOURCE).empty());
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}
