/*
** The symbols of what an integration creates: a table made from the source
** gets its box on the destination's first diagram where the source's box
** stood, linked by derivation to it; a table that already had its box keeps
** it alone.  A connector or a choice made from the source gets its line
** between the destination's own boxes, wherever those stand.
*/
#include "integ_test.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/connectors/connecteurs.h"

using namespace essai_integ;

namespace {

// Gives the schema's first diagram and creates one only when there is none, so a later call for
// the same schema finds the one made earlier. The early return comes before the guard, and no log
// is opened when nothing is written.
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

// A box takes two occurrences: a rep_graphique that holds the diagram and the rectangle, and an
// rg_table that ties it to the table. The second is returned; rect_de goes back from it to the
// rectangle through le_rep_graphique.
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

// Looks a table up by name, as the ones an integration creates have no variable in the test. A
// null occurrence comes back when no table has that name.
ii table_de(const deux_schemas& s, char cote, const std::string& nom)
{
    for (const ii& x : s.essai_sch_membres(s.schema_de(cote), "repres_velq", "les_table"))
        if (texte(s.b, x, "table", "nom") == nom) return x;
    return ii{};
}

// The sums are made in 64 bits because two large 32-bit coordinates could overflow. For {9000,
// 9000, 12000, 13000} the result is (10500, 11000).
point centre(const rect& r)
{
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

// comp is the component of the symbol given, "rg_table" or "rg_choix". A failed read is recorded
// as a test failure, but the test goes on with whatever r then holds.
rect rect_de(deux_schemas& s, const char* comp, const ii& symbole)
{
    rect r{};
    ii g = suivre(s.b, symbole, comp, "le_rep_graphique");
    EXPECT_TRUE(dg::lire_rect(s.b, &g, attr("rep_graphique", "surf"), &r));
    return r;
}

std::vector<point> points_de(deux_schemas& s, const char* comp, const ii& o)
{
    std::vector<point> v;
    int32_t nb = 0;
    // The points are copied out before the count on the handle is given back, since p must not be
    // used after that. A null handle gives an empty vector, which is why the tests assert a size
    // before they call front() or back().
    hmem h = points_lire(s.b, &o, attr(comp, "les_points"), &nb);
    if (!h) return v;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    v.assign(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v;
}

/* Two diagrams whose T1 boxes stand far apart, and a table NEW only in the sub-schema. */
struct deux_diagrammes {
    // Declared first, the schemas are built before the constructor's body uses them and destroyed
    // after the other members.
    deux_schemas s;
    ii dg_s, dg_u, t1_s, t1_u, nouvelle, boite_t1_s, boite_t1_u, boite_new_u;
    deux_diagrammes()
    {
        dg_s = diagramme_de(s, s.super), dg_u = diagramme_de(s, s.sous);
        t1_s = s.table('S', "T1", {"C1"});
        // T1 is centred on (1500, 2000) here and on (10500, 11000) in the sub-schema, while NEW
        // has a box in the sub-schema alone. A line copied with the source's coordinates would
        // therefore miss the super-schema's T1.
        boite_t1_s = boite_ajouter(s, s.super, dg_s, t1_s, rect{0, 0, 3000, 4000});
        t1_u = s.table('U', "T1", {"C1"}, true);
        boite_t1_u = boite_ajouter(s, s.sous, dg_u, t1_u, rect{9000, 9000, 12000, 13000});
        nouvelle = s.table('U', "NEW", {"X1"});
        boite_new_u = boite_ajouter(s, s.sous, dg_u, nouvelle, rect{20000, 2000, 23000, 6000});
    }
    // Returns void because ASSERT_EQ needs it. A failed assertion leaves this method only, and the
    // calling test carries on to its own assertions.
    void integrer_tout()
    {
        integ_requete r = s.requete(INTEG_O_AUTO);
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        ASSERT_EQ(res, 1) << rapport;
    }
    /* The super-schema's only box of a table, on its diagram. */
    ii boite_s(const ii& table)
    {
        // A wrong count is recorded without stopping the test; the null occurrence avoids reading
        // b[0] from an empty list.
        std::vector<ii> b = s.essai_sch_membres(table, "table", "les_rg_table");
        EXPECT_EQ(b.size(), 1u);
        return b.empty() ? ii{} : b[0];
    }
};

// Two successive points must share an x or a y: (10500, 11000) to (10500, 4000) passes, being
// vertical. With fewer than two points nothing is checked, so callers assert the size first.
void legs_droits(const std::vector<point>& pts)
{
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_TRUE(pts[i].x == pts[i - 1].x || pts[i].y == pts[i - 1].y) << "leg " << i << " is slanted";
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
        // This place overlaps the box T1 has in the super-schema, {0, 0, 3000, 4000}. The new box
        // is still expected here, so a placement that looked for free room would fail the test.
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
        // Equal rectangles could also come from two boxes put at one same default place. The
        // horizontal centre, (1000 + 4000) / 2 = 2500, ties them to the place asked for, even if
        // the layout has changed their width.
        EXPECT_EQ((int64_t(lu.x1) + lu.x2) / 2, (int64_t(ici.x1) + ici.x2) / 2) << "not a default place";
        // The sub-schema is the derived side, so the link goes from the source's box to the one
        // just created, though the source's is the older.
        EXPECT_EQ(suivre(s.b, boite_u, "rg_table", "le_rg_table_su").objet, boites[0].objet)
            << "the source's box derives from the new one as the tables do";
        EXPECT_EQ(s.essai_sch_membres(t1_s, "table", "les_rg_table").size(), 1u)
            << "a table that had its box gets no second one";
    });
}

TEST(IntegrationSymbols, AConnectorCreatedGetsItsLineBetweenTheDestinationsBoxes)
{
    lancer([&] {
        deux_diagrammes d;
        deux_schemas& s = d.s;
        ii cn = s.connecteur('U', "R1", "T1", "NEW");
        {
            /* The connector's line in the sub-schema (made when it was) turned right-angled with a bend. */
            std::vector<ii> lignes = s.essai_sch_membres(cn, "connecteur", "les_rg_connecteur");
            ASSERT_EQ(lignes.size(), 1u);
            // The points written below start at T1, so the line's first end has to be T1's box for
            // ends and points to agree.
            ASSERT_EQ(suivre(s.b, lignes[0], "rg_connecteur", "le_choix_b1").objet, d.boite_t1_u.objet);
            bd_log_garde g(s.b, "line");
            // From the centre of T1's box, vertically to y = 4000, then across to the centre of
            // NEW's box, (21500, 4000): three points and two straight legs.
            const point pts[] = {{10500, 11000}, {10500, 4000}, {21500, 4000}};
            points_ecrire(s.b, &lignes[0], attr("rg_connecteur", "les_points"), points_creer(pts, 3));
            entier_poser(s.b, lignes[0], "rg_connecteur", "categorie", 1);
            g.fin();
            bd_log_reset(s.b);
        }
        d.integrer_tout();

        ii cree{};
        for (const ii& x : s.essai_sch_membres(s.super, "repres_velq", "les_connecteur"))
            if (texte(s.b, x, "connecteur", "nom") == "R1") cree = x;
        ASSERT_FALSE(ii_est_nul(&cree));
        std::vector<ii> lignes = s.essai_sch_membres(cree, "connecteur", "les_rg_connecteur");
        ASSERT_EQ(lignes.size(), 1u);
        const ii& l = lignes[0];
        ii gr = suivre(s.b, l, "rg_connecteur", "le_rep_graphique");
        EXPECT_EQ(suivre(s.b, gr, "rep_graphique", "le_diagramme").objet, d.dg_s.objet);
        ii new_s = table_de(s, 'S', "NEW");
        ii boite_new_s = d.boite_s(new_s);
        EXPECT_EQ(suivre(s.b, l, "rg_connecteur", "le_choix_b1").objet, d.boite_t1_s.objet)
            << "attached to the destination's own box of T1, not the source's";
        EXPECT_EQ(suivre(s.b, l, "rg_connecteur", "le_choix_b2").objet, boite_new_s.objet);
        // The value set on the source's line must have been carried to the new one.
        EXPECT_EQ(essai_sch::entier(s.b, l, "rg_connecteur", "categorie"), 1u);

        std::vector<point> pts = points_de(s, "rg_connecteur", l);
        ASSERT_GE(pts.size(), 2u);
        // The rectangles are read back after the run, since a box may have been laid out anew by
        // its table's content. T1 stands elsewhere in this diagram, so the ends cannot both keep
        // the source's coordinates, and legs_droits checks that refitting them left no slanted
        // leg.
        const point c1 = centre(rect_de(s, "rg_table", d.boite_t1_s)), c2 = centre(rect_de(s, "rg_table", boite_new_s));
        EXPECT_EQ(std::tie(pts.front().x, pts.front().y), std::tie(c1.x, c1.y));
        EXPECT_EQ(std::tie(pts.back().x, pts.back().y), std::tie(c2.x, c2.y));
        legs_droits(pts);
    });
}

TEST(IntegrationSymbols, AChoiceCreatedGetsItsSymbolAndItsLineToTheDestinationsBox)
{
    lancer([&] {
        deux_diagrammes d;
        deux_schemas& s = d.s;
        ii symbole_u{};
        {
            bd_log_garde g(s.b, "choice");
            ii ch{}, ligne{};
            bdut_add(s.b, &ch, mf::comp("choix"));
            lier(s.b, ch, "choix", "le_repres_velq", s.sous);
            lier(s.b, ch, "choix", "le_table", d.t1_u);
            texte_poser(s.b, ch, "choix", "nom", "CH");
            const point ici{10500, 7000};
            // The symbol comes before the line, which takes it as one of its ends. symbole_u is
            // declared outside the block because its rectangle is compared after the integration.
            choix_symbole_creer(s.b, &ch, 0, &s.sous, &d.dg_u, &ici, &symbole_u);
            // A single vertical leg that ends on (10500, 11000), the centre of T1's box in the
            // sub-schema.
            const point pts[] = {{10500, 7500}, {10500, 11000}};
            ligne_choix_creer(s.b, &ligne, &symbole_u, &d.boite_t1_u, pts, 2, 0);
            g.fin();
            bd_log_reset(s.b);
        }
        d.integrer_tout();

        // The choice is reached through the super-schema's own T1, which also proves that it was
        // attached to the right table.
        std::vector<ii> choix = s.essai_sch_membres(d.t1_s, "table", "les_choix");
        ASSERT_EQ(choix.size(), 1u);
        std::vector<ii> symboles = s.essai_sch_membres(choix[0], "choix", "les_rg_choix");
        ASSERT_EQ(symboles.size(), 1u);
        const ii& sym = symboles[0];
        ii gr = suivre(s.b, sym, "rg_choix", "le_rep_graphique");
        EXPECT_EQ(suivre(s.b, gr, "rep_graphique", "le_diagramme").objet, d.dg_s.objet);
        const rect r = rect_de(s, "rg_choix", sym), source = rect_de(s, "rg_choix", symbole_u);
        EXPECT_EQ(std::tie(r.x1, r.y1, r.x2, r.y2), std::tie(source.x1, source.y1, source.x2, source.y2))
            << "the symbol stands where the source's does";

        ii ligne = suivre(s.b, sym, "rg_choix", "le_rg_lign_choix");
        ASSERT_FALSE(ii_est_nul(&ligne));
        EXPECT_EQ(suivre(s.b, ligne, "rg_lign_choix", "le_rg_table").objet, d.boite_t1_s.objet);
        std::vector<point> pts = points_de(s, "rg_lign_choix", ligne);
        ASSERT_GE(pts.size(), 2u);
        // The symbol keeps the source's place while T1's box stands elsewhere, so the last point
        // has to move from the source's (10500, 11000) to the centre of the box read here.
        const point c = centre(rect_de(s, "rg_table", d.boite_t1_s));
        EXPECT_EQ(std::tie(pts.back().x, pts.back().y), std::tie(c.x, c.y)) << "the line ends on the destination's box";
    });
}
