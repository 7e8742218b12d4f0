/*
** The symbols of what an integration creates: a table made from the source
** gets its box on the destination's first diagram where the source's box
** stood, linked by derivation to it; a table that already had its box keeps
** it alone.
*/
#include "integ_test.h"

#include "modeller/diagram/diagram_int.h"

using namespace essai_integ;

namespace {

ii diagramme_de(deux_schemas& s, const ii& schema)
{
    ii d = suivre(s.b, schema, "repres_velq", "les_diagramme");
    if (!ii_est_nul(&d)) return d;
    bd_log_garde g(s.b, "diagram");
    bdut_add(s.b, &d, mf::comp("diagramme"));
    lier(s.b, d, "diagramme", "le_repres_velq", schema);
    g.fin();
    bd_log_reset(s.b);
    return d;
}

ii boite_ajouter(deux_schemas& s, const ii& schema, const ii& diagramme, const ii& table, const rect& r)
{
    bd_log_garde g(s.b, "box");
    ii gr{}, boite{};
    bdut_add(s.b, &gr, mf::comp("rep_graphique"));
    lier(s.b, gr, "rep_graphique", "le_repres_velq", schema);
    lier(s.b, gr, "rep_graphique", "le_diagramme", diagramme);
    dg::ecrire_rect(s.b, &gr, attr("rep_graphique", "surf"), r);
    bdut_add(s.b, &boite, mf::comp("rg_table"));
    lier(s.b, boite, "rg_table", "le_repres_velq", schema);
    lier(s.b, boite, "rg_table", "le_table", table);
    lier(s.b, boite, "rg_table", "le_rep_graphique", gr);
    g.fin();
    bd_log_reset(s.b);
    return boite;
}

ii table_de(const deux_schemas& s, char cote, const std::string& nom)
{
    for (const ii& x : s.essai_sch_membres(s.schema_de(cote), "repres_velq", "les_table"))
        if (texte(s.b, x, "table", "nom") == nom) return x;
    return ii{};
}

}  // namespace

TEST(IntegrationSymbols, ATableCreatedGetsItsBoxWhereTheSourceHadIt)
{
    lancer([&] {
        deux_schemas s;
        ii dg_s = diagramme_de(s, s.super), dg_u = diagramme_de(s, s.sous);
        ii t1_s = s.table('S', "T1", {"C1"});
        boite_ajouter(s, s.super, dg_s, t1_s, rect{0, 0, 3000, 4000});
        ii t1_u = s.table('U', "T1", {"C1"}, true);
        boite_ajouter(s, s.sous, dg_u, t1_u, rect{9000, 9000, 12000, 13000});
        ii nouvelle = s.table('U', "NEW", {"X1"});
        const rect ici{1000, 2000, 4000, 6000};
        ii boite_u = boite_ajouter(s, s.sous, dg_u, nouvelle, ici);

        integ_requete r = s.requete(INTEG_O_AUTO);
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        ASSERT_EQ(res, 1) << rapport;

        ii cree = table_de(s, 'S', "NEW");
        ASSERT_FALSE(ii_est_nul(&cree));
        std::vector<ii> boites = s.essai_sch_membres(cree, "table", "les_rg_table");
        ASSERT_EQ(boites.size(), 1u);
        ii gr = suivre(s.b, boites[0], "rg_table", "le_rep_graphique");
        EXPECT_EQ(suivre(s.b, gr, "rep_graphique", "le_diagramme").objet, dg_s.objet);
        /* The box stands where the source's does (both laid out by their own table's content). */
        rect lu{}, source{};
        EXPECT_TRUE(dg::lire_rect(s.b, &gr, attr("rep_graphique", "surf"), &lu));
        ii gr_u = suivre(s.b, boite_u, "rg_table", "le_rep_graphique");
        EXPECT_TRUE(dg::lire_rect(s.b, &gr_u, attr("rep_graphique", "surf"), &source));
        EXPECT_EQ(std::tie(lu.x1, lu.y1, lu.x2, lu.y2), std::tie(source.x1, source.y1, source.x2, source.y2));
        EXPECT_EQ((int64_t(lu.x1) + lu.x2) / 2, (int64_t(ici.x1) + ici.x2) / 2) << "not a default place";
        EXPECT_EQ(suivre(s.b, boite_u, "rg_table", "le_rg_table_su").objet, boites[0].objet)
            << "the source's box derives from the new one as the tables do";
        EXPECT_EQ(s.essai_sch_membres(t1_s, "table", "les_rg_table").size(), 1u)
            << "a table that had its box gets no second one";
    });
}
