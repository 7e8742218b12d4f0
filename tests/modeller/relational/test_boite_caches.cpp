/*
** What a window keeps between paints and clicks stays true to the model:
** the grid that finds the objects under a point follows moves and undo,
** a box's kept layout follows renames and undo, and a window repainted
** piece by piece keeps about one picture's worth of primitives.
*/
#include "boite_test.h"

#include "modeller/behaviour/comportement.h"

using namespace essai;

namespace {

point centre(const rect& r) { return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }

/* The graphic object under the point, 0 when none. */
db_objet au_point(fen_repres* f, const point& pt)
{
    ii o{};
    return fen_objet_au_point(f, pt, &o) ? o.objet : 0;
}

}  // namespace

TEST(BoiteCaches, HitsFollowMovesAndUndo)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii a{}, b{};
        {
            bd_log_garde t(s.b, "tables");
            a = s.table("A", {"X"});
            b = s.table("B", {"Y"});
            t.fin();
        }
        const ii ba = s.boite(a, rect{2000, -9000, 6000, -5000}), bb = s.boite(b, rect{9000, -9000, 13000, -5000});
        const ii ga = s.graphique(ba), gb = s.graphique(bb);
        const rect avant = s.surf_de(ba);
        EXPECT_EQ(au_point(s.f, centre(avant)), ga.objet);
        EXPECT_EQ(au_point(s.f, centre(s.surf_de(bb))), gb.objet);

        /* Moved well away: found at its new place only. */
        {
            bd_log_garde t(s.b, "Move");
            dg::ecrire_rect(s.b, &ga, dg::attr("rep_graphique", "surf"), rect{2000, -19000, 6000, -15000});
            t.fin();
        }
        const rect apres = s.surf_de(ba);
        ASSERT_NE(apres, avant);
        EXPECT_EQ(au_point(s.f, centre(avant)), 0u);
        EXPECT_EQ(au_point(s.f, centre(apres)), ga.objet);

        /* Undo runs no trigger: the grid still learns of it. */
        bd_log_undo(s.b);
        EXPECT_EQ(s.surf_de(ba), avant);
        EXPECT_EQ(au_point(s.f, centre(avant)), ga.objet);
        EXPECT_EQ(au_point(s.f, centre(apres)), 0u);

        /* Inside a transaction that moved it, the uncommitted place counts. */
        {
            bd_log_garde t(s.b, "Move");
            dg::ecrire_rect(s.b, &ga, dg::attr("rep_graphique", "surf"), rect{2000, -19000, 6000, -15000});
            EXPECT_EQ(au_point(s.f, centre(apres)), ga.objet);
            t.fin();
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(BoiteCaches, KeptLayoutFollowsRenamesAndUndo)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("CLIENT", {"ID", "NOM"}, &cols);
            tr.fin();
        }
        s.boite(t, rect{2000, -9000, 6000, -5000});
        EXPECT_TRUE(contient(s.textes(), "NOM"));
        EXPECT_TRUE(contient(s.textes(), "NOM")) << "a second paint draws from the kept layout";
        {
            bd_log_garde tr(s.b, "Rename");
            texte_poser(s.b, cols[1], "colonne", "nom", "NAME");
            tr.fin();
        }
        std::vector<std::string> v = s.textes();
        EXPECT_TRUE(contient(v, "NAME"));
        EXPECT_FALSE(contient(v, "NOM"));
        bd_log_undo(s.b);
        v = s.textes();
        EXPECT_TRUE(contient(v, "NOM")) << "undo shows the old name again";
        EXPECT_FALSE(contient(v, "NAME"));
        /* A display option changes what every box shows. */
        s.reglage("s_colonne_montre", 0);
        EXPECT_FALSE(contient(s.textes(), "NOM"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(BoiteCaches, PiecewiseRepaintsKeepOnePicture)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("CLIENT", {"ID", "NOM"});
            tr.fin();
        }
        const ii bt = s.boite(t, rect{2000, -9000, 6000, -5000});
        const std::vector<std::string> tout = s.textes();
        const size_t n = gui_enregistrement(s.f->fenetre).size();
        ASSERT_GT(n, 0u);
        rect r = s.surf_de(bt);
        rect_inset(&r, -300, -300);
        /* Each repaint draws the box again; what it covers is dropped as it goes. */
        const int fois = 2000;
        for (int i = 0; i < fois; ++i) {
            fen_invalide(s.f->fenetre, &r);
            fen_peindre(s.f->fenetre);
        }
        EXPECT_LT(gui_enregistrement(s.f->fenetre).size(), n * fois / 10) << "a repaint drops what it draws again";
        /* And the picture still shows the box. */
        std::vector<std::string> v;
        for (const primitive& p : gui_enregistrement(s.f->fenetre))
            if (p.genre == PRIM_TEXTE) v.push_back(p.texte);
        EXPECT_TRUE(contient(v, "CLIENT"));
        EXPECT_TRUE(contient(v, "NOM"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A table's physical flags take false as their default; a flag the
** meta-model holds as an identifier (the default filegroup) takes "0". */
TEST(BoiteCaches, TableFlagDefaultsIncludeIdentifierFlags)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("A", {"X"});
            descripteurs_defaut_completer(s.b, &t, 22500);
            tr.fin();
        }
        for (const char* drapeau : {"journaling", "key_compress", "parallelisme"}) {
            const meta_attr* a = attr("table", drapeau);
            if (a->pmtype->define > 5) continue;
            uint32_t v = 9;
            EXPECT_TRUE(dg::lire_entier(s.b, &t, a, &v)) << drapeau;
            EXPECT_EQ(v, 0u) << drapeau;
        }
        EXPECT_FALSE(bdut_is_null(s.b, &t, attr("table", "filegroup_defaut")));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Fitting a box to a size keeps its centre and only grows what is smaller, unless forced. */
TEST(BoiteCaches, FittingCentresAndGrowsOnlyWhatIsSmaller)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("A", {"X"});
            tr.fin();
        }
        const ii g = s.graphique(s.boite(t, rect{2000, -9000, 6000, -5000}));
        const rect avant = surf(s.b, g);
        const int32_t cx = (avant.x1 + avant.x2) >> 1, cy = (avant.y1 + avant.y2) >> 1;
        struct cas {
            int32_t l, h;
            int forcer;
            int32_t attendu_l, attendu_h;
        };
        const int32_t l0 = avant.x2 - avant.x1, h0 = avant.y2 - avant.y1;
        for (const cas& c : {cas{l0 + 2000, 100, 0, l0 + 2000, h0}, cas{100, h0 + 1000, 0, l0, h0 + 1000},
                             cas{100, 200, 1, 100, 200}, cas{100, 200, 0, l0, h0}}) {
            rect sortie{};
            const int change = boite_ajuster(s.b, &g, rect{0, 0, c.l, c.h}, c.forcer, 0, &sortie);
            EXPECT_EQ(sortie.x2 - sortie.x1, c.attendu_l);
            EXPECT_EQ(sortie.y2 - sortie.y1, c.attendu_h);
            EXPECT_LE(std::abs(((sortie.x1 + sortie.x2) >> 1) - cx), 1);
            EXPECT_LE(std::abs(((sortie.y1 + sortie.y2) >> 1) - cy), 1);
            EXPECT_EQ(change, sortie == avant ? 0 : 1);
            EXPECT_EQ(surf(s.b, g), avant) << "without `ecrire` nothing is written";
        }
        {
            bd_log_garde tr(s.b, "fit");
            EXPECT_EQ(boite_ajuster(s.b, &g, rect{0, 0, l0 + 2000, h0}, 0, 1, nullptr), 1);
            tr.fin();
        }
        EXPECT_EQ(surf(s.b, g).x2 - surf(s.b, g).x1, l0 + 2000);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

namespace {

void zoomer(scene_boites& s, point z)
{
    bd_log_garde t(s.b, "zoom");
    dg::ecrire_point(s.b, &s.d, dg::attr("diagramme", "zoom"), z);
    t.fin();
}

/* What the last paint drew inside the box, apart from texts: its frame, separators and rules. */
std::vector<pt_d> traits_dans(fen_repres* f, const rect& boite)
{
    rect px = boite;
    g_cvt_rect_2global(fen_get_port(f->fenetre), &px);
    const double x1 = std::min(px.x1, px.x2) - 2, x2 = std::max(px.x1, px.x2) + 2;
    const double y1 = std::min(px.y1, px.y2) - 2, y2 = std::max(px.y1, px.y2) + 2;
    std::vector<pt_d> v;
    for (const primitive& p : gui_enregistrement(f->fenetre)) {
        if (p.genre == PRIM_TEXTE || p.pts.empty()) continue;
        bool dedans = true;
        for (const pt_d& q : p.pts) dedans = dedans && q.x >= x1 && q.x <= x2 && q.y >= y1 && q.y <= y2;
        if (dedans) v.insert(v.end(), p.pts.begin(), p.pts.end());
    }
    return v;
}

bool memes(const std::vector<pt_d>& a, const std::vector<pt_d>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const pt_d& x, const pt_d& y) { return x.x == y.x && x.y == y.y; });
}

}  // namespace

/* A box drawn too small to read keeps its frame, separators and rules where
** they were and leaves its texts out; back at a readable size they return. */
TEST(BoiteCaches, BoxesTooSmallToReadKeepTheirLinesAndLeaveTheirTexts)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("CLIENT", {"ID", "A_RATHER_LONG_COLUMN_NAME_THAT_WRAPS_IN_ITS_BOX", "NOM"}, &cols);
            s.cle(t, 0, 0, {cols[0]});
            tr.fin();
        }
        const ii bt = s.boite(t, rect{2000, -9000, 6000, -5000});
        {
            /* A sheet large enough to be reduced to an eighth. */
            bd_log_garde tr(s.b, "sheet");
            dg::ecrire_point(s.b, &s.d, dg::attr("diagramme", "nb_page"), point{12, 12});
            tr.fin();
        }
        /* Half size: ten points read at about seven pixels. */
        zoomer(s, point{2, 1});
        std::vector<std::string> v = s.textes();
        ASSERT_TRUE(contient(v, "CLIENT"));
        ASSERT_TRUE(contient(v, "NOM"));
        const size_t nb_traits = traits_dans(s.f, s.surf_de(bt)).size();
        ASSERT_GT(nb_traits, 0u);
        /* An eighth: under two pixels, a smudge. */
        zoomer(s, point{8, 1});
        v = s.textes();
        EXPECT_FALSE(contient(v, "CLIENT"));
        EXPECT_FALSE(contient(v, "NOM"));
        const std::vector<pt_d> petits = traits_dans(s.f, s.surf_de(bt));
        EXPECT_EQ(petits.size(), nb_traits) << "every line of the box is still drawn";
        /* Its layout, kept through the small paint, still reads at full size. */
        zoomer(s, point{1, 1});
        EXPECT_TRUE(contient(s.textes(), "NOM"));
        {
            bd_log_garde tr(s.b, "Rename");
            texte_poser(s.b, cols[2], "colonne", "nom", "NAME");
            tr.fin();
        }
        /* Laid out afresh by a paint that draws no text: the lines fall where the kept rows put them. */
        zoomer(s, point{8, 1});
        EXPECT_FALSE(contient(s.textes(), "NAME"));
        EXPECT_TRUE(memes(traits_dans(s.f, s.surf_de(bt)), petits));
        zoomer(s, point{2, 1});
        v = s.textes();
        EXPECT_TRUE(contient(v, "NAME"));
        EXPECT_FALSE(contient(v, "NOM"));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A table changed while no box showed it, then given a box: a later change
** of its columns measures the box again (what a trigger pass learnt of the
** table's boxes is not kept beyond it). */
TEST(BoiteCaches, ABoxGivenToATableChangedBeforeIsMeasuredOnItsNextChange)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("A", {"X"}, &cols);
            tr.fin();
        }
        {
            bd_log_garde tr(s.b, "Rename");
            texte_poser(s.b, cols[0], "colonne", "nom", "Y");
            tr.fin();
        }
        const ii boite = s.boite(t, rect{2000, -9000, 6000, -5000});
        const int32_t avant = largeur(s.surf_de(boite));
        {
            bd_log_garde tr(s.b, "Rename");
            texte_poser(s.b, cols[0], "colonne", "nom", "A_MUCH_LONGER_COLUMN_NAME_THAN_THE_TABLE_NAME");
            tr.fin();
        }
        EXPECT_GT(largeur(s.surf_de(boite)), avant) << "the box was measured again";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
