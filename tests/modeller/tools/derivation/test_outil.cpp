/*
** The two derivation tools driven along scripted mouse paths: a copy
** dropped into the child's box, refused the second time with its message;
** a function dropped on the middle or the upper band of a column of the
** same table; no connector between the tables; the Direction Selection
** dialog when there are two directions, and its Cancel; a drop off every
** box; the SuperView's copy tool refusing a table of the SuperView's chain.
*/
#include "derivation_test.h"

#include "modeller/diagram/palettes/palettes.h"

using namespace essai;

namespace {

struct scene_outil : scene_derivation {
    rect rp(size_t i) { return rangee_de(f, bp, p[i]); }
    rect rc(const ii& col) { return rangee_de(f, bc, col); }
    int copier(const point& de, const point& a)
    {
        gui_repondre_souris(chemin(de, a));
        /* Through the palettes' dispatch, as a click with the tool does. */
        return outil_relationnel_executer(f, de, 0, 2017);
    }
    int fonction(const point& de, const point& a)
    {
        gui_repondre_souris(chemin(de, a));
        return outil_relationnel_executer(f, de, 0, 2006);
    }
};

}  // namespace

TEST(DerivationOutil, ACopyDroppedBelowAChildRowIsMadeThereAndRefusedTheSecondTime)
{
    qor_run r = lancer([] {
        scene_outil s;
        ASSERT_FALSE(rect_est_vide(&static_cast<const rect&>(s.rp(1))));
        gui_journal_effacer();
        EXPECT_EQ(s.copier(centre(s.rp(1)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        EXPECT_TRUE(alertes().empty());
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "NOM"}));
        const ii x = s.colonne(s.tc, "NOM");
        EXPECT_TRUE(s.vrai(x, "est_deriv_cpy"));
        /* Without the permanent modifier the copy is temporary. */
        EXPECT_TRUE(s.vrai(x, "est_temporaire"));
        EXPECT_EQ(copie_en_cours, 0u);

        /* Again: entry 0 of the derivation messages, and nothing more. */
        EXPECT_EQ(s.copier(centre(s.rp(1)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "One of the selected columns is already derived through the selected direction."});
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "NOM"}));

        /* The tool's drop is one undo step. */
        bd_log_undo(s.b);
        EXPECT_EQ(s.noms(s.tc), std::vector<std::string>{"CID"});
        EXPECT_TRUE(s.cles(s.tc, CLE_COPIE_CIBLE).empty());
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationOutil, AFunctionInOneTableOnTheMiddleOrTheUpperBandOfARow)
{
    qor_run r = lancer([] {
        scene_outil s;
        /* ID onto the middle third of NOM: NOM is computed from ID, with no direction. */
        EXPECT_EQ(s.fonction(centre(s.rp(0)), dans_bande(s.rp(1), 1, 3)), 1);
        EXPECT_TRUE(s.vrai(s.p[1], "est_deriv_fn"));
        const ii k = suivre(s.b, s.p[1], "colonne", "le_combinaison");
        ASSERT_TRUE(existe(s.b, k));
        const ii m = membre_de(s.b, k, s.p[0]);
        ASSERT_TRUE(existe(s.b, m));
        EXPECT_TRUE(ii_est_nul(&static_cast<const ii&>(suivre(s.b, m, "comb_coln", "le_direction_dv"))));
        /* Again onto the same column: its sources already hold ID. */
        gui_journal_effacer();
        EXPECT_EQ(s.fonction(centre(s.rp(0)), dans_bande(s.rp(1), 1, 3)), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "One of the selected columns is already in source columns set of the derived column."});
        /* ID onto the upper third of NOM: a new column just above NOM. */
        EXPECT_EQ(s.fonction(centre(s.rp(0)), dans_bande(s.rp(1), 0, 3)), 1);
        EXPECT_EQ(s.noms(s.tp), (std::vector<std::string>{"ID", "column/fn", "NOM"}));
        EXPECT_TRUE(s.vrai(s.colonne(s.tp, "column/fn"), "est_deriv_fn"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationOutil, RefusalsShowTheirMessageOrNothing)
{
    qor_run r = lancer([] {
        scene_outil s;
        ii t{}, bt{};
        std::vector<ii> tt;
        {
            bd_log_garde tr(s.b, "alone");
            t = s.table("T", {"TID"}, &tt);
            tr.fin();
        }
        bt = s.boite(t, rect{2000, -18000, 6000, -12000});
        gui_journal_effacer();
        /* No connector from T to P. */
        EXPECT_EQ(s.copier(centre(s.rp(1)), centre(rangee_de(s.f, bt, tt[0]))), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{"There is no valid connector linking the source to the target table.\r\n"});
        EXPECT_EQ(s.noms(t), std::vector<std::string>{"TID"});

        /* The function tool on a copy's own row. */
        EXPECT_EQ(s.copier(centre(s.rp(1)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        const ii x = s.colonne(s.tc, "NOM");
        gui_journal_effacer();
        EXPECT_EQ(s.fonction(centre(s.rp(0)), dans_bande(s.rc(x), 1, 3)), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "The target column is derived by copy; you cannot change it for a function derived column.\r\n"});
        EXPECT_FALSE(s.vrai(x, "est_deriv_fn"));

        /* Dropped off every box: nothing is said, nothing changes. */
        gui_journal_effacer();
        s.copier(centre(s.rp(0)), point{30000, -30000});
        EXPECT_TRUE(alertes().empty());
        EXPECT_FALSE(existe(s.b, s.colonne(s.tc, "ID")));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DerivationOutil, TwoDirectionsAskTheUserWhichOne)
{
    qor_run r = lancer([] {
        scene_outil s;
        ii autre{};
        {
            bd_log_garde tr(s.b, "second connector");
            autre = s.relier(s.tc, s.tp, 2);
            texte_poser(s.b, autre, "direction", "conn_max", "1");
            tr.fin();
        }
        int nb = 0, aucune = -1;
        char premiere[64] = "", invite[128] = "";
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, DIR_LISTE);
            liste_get_texte(dlg, DIR_LISTE, 0, 0, premiere, sizeof premiere);
            dlg_get_libelle(dlg, DIR_INVITE, invite, sizeof invite);
            aucune = dlg_est_actif_item(dlg, DIR_AUCUNE);
            simul_liste_choisir(dlg, DIR_LISTE, 1);
            simul_presser(dlg, DIR_OK);
        });
        EXPECT_EQ(s.copier(centre(s.rp(1)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        EXPECT_EQ(nb, 2);
        EXPECT_STREQ(premiere, "R1A");
        EXPECT_STREQ(invite, "Select one derivation's direction.");
        /* "None" is for a function inside one table only. */
        EXPECT_EQ(aucune, 0);
        const ii tgt = s.cles(s.tc, CLE_COPIE_CIBLE).at(0);
        EXPECT_EQ(suivre(s.b, tgt, "combinaison", "le_direction").objet, autre.objet);
        EXPECT_TRUE(existe(s.b, s.colonne(s.tc, "NOM")));

        /* Cancel: nothing is said, nothing changes. */
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, DIR_ANNULER); });
        EXPECT_EQ(s.copier(centre(s.rp(0)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        EXPECT_TRUE(alertes().empty());
        EXPECT_FALSE(existe(s.b, s.colonne(s.tc, "ID")));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The SuperView's copy tool: pressed on a table of the SuperView's chain it
** says why it refuses and changes nothing; pressed on a neighbour it copies
** as the plain copy tool does. */
TEST(DerivationOutil, TheSuperViewCopyTakesNoSourceInTheChain)
{
    qor_run r = lancer([] {
        scene_outil s;
        auto maitresse = [&](const ii& t) {
            bd_log_garde tr(s.b, "master");
            entier_poser(s.b, s.f->repres, "repres_velq", "s_categorie", 2);
            entier_poser(s.b, s.tp, "table", "est_maitresse", t.objet == s.tp.objet ? 1 : 0);
            entier_poser(s.b, s.tc, "table", "est_maitresse", t.objet == s.tc.objet ? 1 : 0);
            tr.fin();
        };
        auto copier_sv = [&](const point& de, const point& a) {
            gui_repondre_souris(chemin(de, a));
            return schema_outil_executer(s.f, de, 0, outil_bouton{0, 2212});
        };
        /* P heads the chain and C is a level below it (one to many): neither is a source. */
        maitresse(s.tp);
        for (const point& pt : {centre(s.rp(1)), centre(s.rc(s.c[0]))}) {
            gui_journal_effacer();
            EXPECT_EQ(schema_outil_executer(s.f, pt, 0, outil_bouton{0, 2212}), 1);
            EXPECT_EQ(alertes(), std::vector<std::string>{"An anchor table cannot be source of derivation."});
        }
        EXPECT_EQ(s.noms(s.tc), std::vector<std::string>{"CID"});
        EXPECT_EQ(s.noms(s.tp), (std::vector<std::string>{"ID", "NOM"}));

        /* C heads it: P, met one to one, is a neighbour and gives its column. */
        maitresse(s.tc);
        ASSERT_FALSE(rect_est_vide(&static_cast<const rect&>(s.rp(1))));
        gui_journal_effacer();
        EXPECT_EQ(copier_sv(centre(s.rp(1)), dans_bande(s.rc(s.c[0]), 1, 2)), 1);
        EXPECT_TRUE(alertes().empty());
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "NOM"}));
        EXPECT_TRUE(s.vrai(s.colonne(s.tc, "NOM"), "est_deriv_cpy"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}
