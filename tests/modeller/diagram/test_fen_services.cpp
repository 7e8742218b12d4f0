/*
** The small services of a diagram window over table boxes and a connector,
** headless: the window's statistics by symbol kind kept by the trigger,
** Highlight and Remove Highlight on the selection only, Duplicate (a copy
** that looks as its source did, the source unselected), Master Table and
** Column Not Used under the mouse.
*/
#include "../relational/tools/outils_test.h"

#include "modeller/diagram/palettes/palettes.h"
#include "modeller/relational/edition.h"

using namespace essai;

namespace {

struct scene_services : scene_boites {
    ii t1{}, t2{}, b1{}, b2{}, ligne{};
    std::vector<ii> cols;

    scene_services()
    {
        {
            bd_log_garde tr(b, "tables");
            t1 = table("CLIENT", {"ID", "NOM"}, &cols);
            t2 = table("COMMANDE", {"NO"});
            tr.fin();
        }
        b1 = graphique(boite(t1, rect{2000, -8000, 8000, -2000}));
        b2 = graphique(boite(t2, rect{14000, -8000, 20000, -2000}));
        ii d{};
        {
            bd_log_garde tr(b, "connector");
            direction_creer(&d, &m.schema, &t2, &t1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
            tr.fin();
        }
        const std::vector<ii> lignes =
            membres(b, suivre(b, d, "direction", "le_connecteur"), "connecteur", "les_rg_connecteur");
        if (!lignes.empty()) ligne = graphique_de(b, lignes[0], "rg_connecteur");
    }
    const stats_ligne& rangee(int32_t genre)
    {
        const stats_ligne* t = fen_stats_get(f);
        for (uint32_t i = 0; i < NB_STATS_LIGNES; ++i)
            if (t[i].genre == genre) return t[i];
        static const stats_ligne aucune{};
        return aucune;
    }
    bool booleen(const ii& o, const char* c, const char* a) { return dg::lire_bool(b, &o, attr(c, a), false); }
    void poser(const ii& o, const char* a, uint32_t n)
    {
        bd_log_garde tr(b, "set");
        entier_poser(b, o, "rep_graphique", a, n);
        tr.fin();
    }
};

constexpr int32_t TABLE = 22200, CONNECTEUR = 22000;

}  // namespace

/* Counted by kind when first asked, then kept by the trigger on selection and hiding. */
TEST(FenServices, StatisticsCountEachKindAndFollowSelectionAndHiding)
{
    qor_run r = lancer([] {
        scene_services s;
        ASSERT_FALSE(ii_est_nul(&s.ligne));
        selection_poser(s.b, {s.b1, s.b2, s.ligne});
        EXPECT_EQ(s.rangee(TABLE).selectionnes, 2);
        EXPECT_EQ(s.rangee(TABLE).montres, 2);
        EXPECT_EQ(s.rangee(CONNECTEUR).selectionnes, 1);
        EXPECT_EQ(s.f->nb_select, 3u);

        s.poser(s.ligne, "est_cache", 1);
        EXPECT_EQ(s.rangee(CONNECTEUR).caches, 1);
        EXPECT_EQ(s.rangee(CONNECTEUR).montres, 0);
        EXPECT_EQ(s.rangee(TABLE).caches, 0);
        selection_poser(s.b, {}, {s.b2});
        EXPECT_EQ(s.rangee(TABLE).selectionnes, 1);
        EXPECT_EQ(s.f->nb_select, 2u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Highlight and Remove Highlight touch the selected objects only. */
TEST(FenServices, HighlightAndRemoveHighlightChangeOnlyTheSelection)
{
    qor_run r = lancer([] {
        scene_services s;
        selection_poser(s.b, {s.b1}, {s.b2});
        symboles_surligner(s.f, 1);
        EXPECT_TRUE(s.booleen(s.b1, "rep_graphique", "est_evidence"));
        EXPECT_FALSE(s.booleen(s.b2, "rep_graphique", "est_evidence"));
        s.poser(s.b2, "est_evidence", 1);
        symboles_surligner(s.f, 0);
        EXPECT_FALSE(s.booleen(s.b1, "rep_graphique", "est_evidence"));
        EXPECT_TRUE(s.booleen(s.b2, "rep_graphique", "est_evidence"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Duplicate makes a second box of the table, coloured and highlighted as
** its source, and leaves the source unselected. */
TEST(FenServices, DuplicateCopiesTheLookAndUnselectsTheSource)
{
    qor_run r = lancer([] {
        scene_services s;
        {
            bd_log_garde tr(s.b, "look");
            couleur_poser(s.b, s.b1, "couleur", couleur{1000, 2000, 3000});
            couleur_poser(s.b, s.b1, "coul_bgd", couleur{4000, 5000, 6000});
            couleur_poser(s.b, s.b1, "coul_txt", couleur{7000, 8000, 9000});
            entier_poser(s.b, s.b1, "rep_graphique", "est_evidence", 1);
            tr.fin();
        }
        selection_poser(s.b, {s.b1}, {s.b2});
        symboles_action(s.f, 11);
        const std::vector<ii> boites = membres(s.b, s.t1, "table", "les_rg_table");
        ASSERT_EQ(boites.size(), 2u);
        EXPECT_FALSE(selectionne(s.b, s.b1));
        ii copie{};
        for (const ii& x : boites)
            if (ii g = s.graphique(x); g.objet != s.b1.objet) copie = g;
        ASSERT_FALSE(ii_est_nul(&copie));
        for (const char* a : {"couleur", "coul_bgd", "coul_txt", "est_evidence"})
            EXPECT_EQ(valeur_texte(copie, "rep_graphique", a), valeur_texte(s.b1, "rep_graphique", a)) << a;
        EXPECT_EQ(membres(s.b, s.t2, "table", "les_rg_table").size(), 1u) << "an unselected box is not copied";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Master Table leaves the table clicked the only master; Column Not Used
** turns the column's flag over; elsewhere both beep. */
TEST(FenServices, MasterTableAndColumnNotUsedUnderTheMouse)
{
    qor_run r = lancer([] {
        scene_services s;
        {
            bd_log_garde tr(s.b, "master");
            entier_poser(s.b, s.t1, "table", "est_maitresse", 1);
            tr.fin();
        }
        EXPECT_EQ(occ_booleen_tous_cmd(s.f, centre(surf(s.b, s.b2))), 1);
        EXPECT_TRUE(s.booleen(s.t2, "table", "est_maitresse"));
        EXPECT_FALSE(s.booleen(s.t1, "table", "est_maitresse"));

        const point colonne = centre(rangee_de(s.f, suivre(s.b, s.b1, "rep_graphique", "le_role"), s.cols[1]));
        EXPECT_EQ(occ_lien_booleen_cmd(s.f, colonne), 1);
        const ii ext = suivre(s.b, s.cols[1], "colonne", "le_svw_colext");
        ASSERT_FALSE(ii_est_nul(&ext));
        EXPECT_TRUE(s.booleen(ext, "svw_colext", "is_hidden"));
        EXPECT_EQ(occ_lien_booleen_cmd(s.f, colonne), 1);
        EXPECT_EQ(suivre(s.b, s.cols[1], "colonne", "le_svw_colext").objet, ext.objet) << "made once";
        EXPECT_FALSE(s.booleen(ext, "svw_colext", "is_hidden"));

        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(occ_booleen_tous_cmd(s.f, point{30000, -30000}), 0);
        EXPECT_EQ(occ_lien_booleen_cmd(s.f, point{30000, -30000}), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 2);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
