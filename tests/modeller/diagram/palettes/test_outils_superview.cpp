/*
** The superview's flag tools on a diagram of boxes, headless: Master Table
** leaves one master per schema, whichever table held it before; Column Not
** Used makes the column's extension when it has none and turns "is hidden"
** over at each click; both beep and change nothing off a table (or off a
** column row).
*/
#include "../../relational/tools/outils_test.h"

#include "modeller/diagram/palettes/palettes.h"

using namespace essai;

namespace {

struct scene_sv : scene_boites {
    ii t1{}, t2{}, b1{}, b2{};
    std::vector<ii> cols;

    scene_sv()
    {
        {
            bd_log_garde tr(b, "tables");
            t1 = table("CLIENT", {"ID", "NOM"}, &cols);
            t2 = table("VILLE", {"CODE"});
            entier_poser(b, t2, "table", "est_maitresse", 1);
            tr.fin();
        }
        b1 = boite(t1, rect{2000, -6000, 6000, -2000});
        b2 = boite(t2, rect{9000, -6000, 13000, -2000});
    }
    point sur(size_t i) { return centre(rangee_de(f, b1, cols[i])); }
    /* Runs the tool as a click of the diagram window does. */
    int outil(uint16_t id, const point& pt) { return schema_outil_executer(f, pt, 0, outil_bouton{0, id}); }
    std::string maitres()
    {
        std::string s;
        for (const ii& t : {t1, t2}) {
            bool nul = true;
            uint32_t n = 0;
            nul = !dg::lire_entier(b, &t, attr("table", "est_maitresse"), &n);
            s += nul ? "-" : std::to_string(n);
        }
        return s;
    }
};

}  // namespace

TEST(OutilsSuperview, MasterTableLeavesOneMasterPerSchema)
{
    qor_run r = lancer([] {
        scene_sv s;
        EXPECT_EQ(s.outil(2211, centre(s.surf_de(s.b1))), 1);
        EXPECT_EQ(s.maitres(), "10") << "the clicked table becomes master, the former one is cleared";
        EXPECT_EQ(bd_log_revert_possible(s.b, BD_REJEU_UNDO), 1u) << "one logged step";
        EXPECT_EQ(s.outil(2211, centre(s.surf_de(s.b2))), 1);
        EXPECT_EQ(s.maitres(), "01");

        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(s.outil(2211, point{30000, -30000}), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1) << "off any symbol";
        EXPECT_EQ(s.maitres(), "01");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsSuperview, ColumnNotUsedMakesTheExtensionAndTurnsItsFlagOver)
{
    qor_run r = lancer([] {
        scene_sv s;
        const ii& nom = s.cols[1];
        ASSERT_TRUE(ii_est_nul(&static_cast<const ii&>(suivre(s.b, nom, "colonne", "le_svw_colext"))));
        EXPECT_EQ(s.outil(2203, s.sur(1)), 1);
        const ii ext = suivre(s.b, nom, "colonne", "le_svw_colext");
        ASSERT_FALSE(ii_est_nul(&ext)) << "the extension is made on first use";
        EXPECT_EQ(suivre(s.b, ext, "svw_colext", "le_repres_velq").objet, s.f->repres.objet);
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "is_hidden"), 1u);
        EXPECT_EQ(s.outil(2203, s.sur(1)), 1);
        EXPECT_EQ(suivre(s.b, nom, "colonne", "le_svw_colext").objet, ext.objet) << "made once";
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "is_hidden"), 0u);
        const ii autre = suivre(s.b, s.cols[0], "colonne", "le_svw_colext");
        EXPECT_TRUE(ii_est_nul(&autre)) << "only the clicked column";

        /* Beside the boxes nothing is picked. */
        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(s.outil(2203, point{30000, -30000}), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
    });
    EXPECT_TRUE(r.corps_execute);
}
