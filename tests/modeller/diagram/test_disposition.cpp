/*
** The automatic layout engine on small graphs whose layout can be worked out
** by hand (one node, a pair, a cycle, blocks at an articulation point, a
** bridge, isolated nodes, a fan), on its reports and callbacks, on the
** degenerate inputs it must survive, and on generated graphs (a star past
** 255 edges, a chain, a grid, a random graph) where no two boxes may overlap.
** No repository: the engine only carries the handle word of an identifier.
*/
#include "modeller/diagram/disposition.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

int32_t code_de(auto&& f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

struct boite {
    uint32_t ident;
    point_disposition p;
};
struct trait {
    int le_long;
    uint32_t a, b;
    point_disposition pa, pb;
};
struct rapport {
    std::vector<boite> boites;
    std::vector<trait> traits;
    bool identifiants_nus = true;   /* every identifier had only flags 0 and its handle word */
};

bool nu(const ii* i) { return i->flags == 0 && i->type == nullptr && i->ancien == 0; }

void noter_noeud(void* d, const ii* i, const point_disposition* p)
{
    rapport* r = static_cast<rapport*>(d);
    r->identifiants_nus &= nu(i);
    r->boites.push_back({i->objet, *p});
}

void noter_arc(void* d, int le_long, const ii* a, const point_disposition* pa, const ii* b, const point_disposition* pb)
{
    rapport* r = static_cast<rapport*>(d);
    r->identifiants_nus &= nu(a) && nu(b);
    r->traits.push_back({le_long, a->objet, b->objet, *pa, *pb});
}

/* A graph freed at the end of the test; node i carries handle word 100 + i. */
struct graphe {
    graphe_disposition* g = graphe_creer(ctx());
    std::vector<taille_noeud> tailles;

    ~graphe() { graphe_liberer(ctx(), g); }
    int32_t noeud(int32_t largeur, int32_t hauteur)
    {
        ii o{};
        o.flags = 0x10;   /* caller's bits do not come back */
        o.objet = 100 + uint32_t(tailles.size());
        tailles.push_back({largeur, hauteur});
        return graphe_noeud_ajouter(ctx(), g, &o, {largeur, hauteur});
    }
    void noeuds(int nb, int32_t largeur = 6000, int32_t hauteur = 4000)
    {
        for (int i = 0; i < nb; ++i) noeud(largeur, hauteur);
    }
    int32_t arc(int32_t a, int32_t b)
    {
        int32_t n = -1;
        graphe_arc_ajouter(ctx(), g, &n, a, b);
        return n;
    }
    rapport disposer(bool avec_arcs)
    {
        rapport r;
        graphe_disposer(ctx(), g, &noter_noeud, avec_arcs ? &noter_arc : nullptr, &r);
        return r;
    }
    noeud_disposition& n(int32_t i) const { return *static_cast<noeud_disposition*>(vec_get_ptr(ctx(), g->noeuds, uint32_t(i))); }
    arc_disposition& a(int32_t i) const { return *static_cast<arc_disposition*>(vec_get_ptr(ctx(), g->arcs, uint32_t(i))); }
    int32_t nb_arcs() const { return int32_t(vec_get_nb(ctx(), g->arcs)); }
    /* Caller edges the engine made tree edges. */
    std::set<int32_t> arcs_arbre() const
    {
        std::set<int32_t> s;
        for (int32_t i = 0; i < nb_arcs(); ++i)
            if ((a(i).flags & (ARC_APPELANT | ARC_ARBRE)) == (ARC_APPELANT | ARC_ARBRE)) s.insert(i);
        return s;
    }
    std::set<int32_t> articulations() const
    {
        std::set<int32_t> s;
        for (int32_t i = 0; i < int32_t(tailles.size()); ++i)
            if (n(i).flags & NOEUD_ARTICULATION) s.insert(i);
        return s;
    }
    std::set<int32_t> centres() const
    {
        std::set<int32_t> s;
        for (int32_t i = 0; i < int32_t(tailles.size()); ++i)
            if (n(i).niveau == 0) s.insert(i);
        return s;
    }
};

std::map<uint32_t, point_disposition> par_ident(const rapport& r)
{
    std::map<uint32_t, point_disposition> m;
    for (const boite& b : r.boites) m[b.ident] = b.p;
    return m;
}

/* Every caller node reported once, every box inside the margins, and no two
** boxes overlapping.  Returns the number of faults, described on the way. */
int fautes_de_placement(const graphe& g, const rapport& r)
{
    int fautes = 0;
    const size_t nb = g.tailles.size();
    if (r.boites.size() != nb) {
        ADD_FAILURE() << r.boites.size() << " boxes reported for " << nb;
        return 1;
    }
    std::vector<point_disposition> p(nb);
    std::vector<int> vus(nb, 0);
    for (const boite& b : r.boites) {
        uint32_t i = b.ident - 100;
        if (i >= nb || vus[i]++) {
            ADD_FAILURE() << "box " << b.ident << " reported twice or unknown";
            return 1;
        }
        p[i] = b.p;
    }
    for (size_t i = 0; i < nb; ++i) {
        const taille_noeud& t = g.tailles[i];
        if (p[i].x - t.largeur / 2 < g.g->marge_x - 1 || p[i].y - t.hauteur / 2 < g.g->marge_y - 1) {
            ADD_FAILURE() << "box " << i << " at " << p[i].x << "," << p[i].y << " crosses the margins";
            ++fautes;
        }
        for (size_t j = 0; j < i && fautes < 10; ++j) {
            const taille_noeud& u = g.tailles[j];
            double dx = std::fabs(double(p[i].x) - p[j].x), dy = std::fabs(double(p[i].y) - p[j].y);
            if (dx < (t.largeur + u.largeur) / 2.0 && dy < (t.hauteur + u.hauteur) / 2.0) {
                ADD_FAILURE() << "boxes " << i << " and " << j << " overlap at " << p[i].x << "," << p[i].y << " and "
                              << p[j].x << "," << p[j].y;
                ++fautes;
            }
        }
    }
    return fautes;
}

}  // namespace

TEST(Disposition, NodesAndEdgesAreNumberedInOrderAndAnEdgeIsAddedOnce)
{
    graphe g;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.noeud(1000, 1000), i);
    struct cas {
        int32_t a, b;
        int nouveau;
        int32_t numero;
    } const table[] = {
        {0, 1, 1, 0}, {1, 2, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 1}, {3, 0, 1, 2},
    };
    for (const cas& c : table) {
        int32_t numero = -1;
        EXPECT_EQ(graphe_arc_ajouter(ctx(), g.g, &numero, c.a, c.b), c.nouveau) << c.a << "-" << c.b;
        EXPECT_EQ(numero, c.numero) << c.a << "-" << c.b;
    }
    EXPECT_EQ(g.nb_arcs(), 3);
    EXPECT_EQ(g.n(0).degre, 2);
    EXPECT_EQ(g.n(1).degre, 2);
    EXPECT_EQ(g.n(2).degre, 1);
    EXPECT_EQ(vec_get_nb(ctx(), g.n(1).adjacence), 2u);
    /* A loop or a node that is not there is refused, not stored. */
    for (auto [a, b] : {std::pair{0, 0}, {0, 4}, {-1, 2}}) {
        int32_t numero = -1;
        EXPECT_EQ(code_de([&] { graphe_arc_ajouter(ctx(), g.g, &numero, a, b); }), ERR_PRECONDITION) << a << "-" << b;
    }
    EXPECT_EQ(g.nb_arcs(), 3);
}

TEST(Disposition, SizeIsTheDiagonalPlusTheMarginScaledAndRaisedToTheMinimum)
{
    struct cas {
        int32_t largeur, hauteur;
        double echelle;
        int32_t marge, minimum, attendu;
    } const table[] = {
        {3000, 4000, 1.0, 3000, 0, 8000},
        {3000, 4000, 0.5, 3000, 0, 4000},
        {3000, 4000, 1.5, 3000, 0, 12000},
        {1, 1, 1.0, 0, 0, 1},                        /* truncated: 1.414 */
        {0, 0, 1.0, 3000, 0, 3000},
        {3000, 4000, 1.0, 3000, 20000, 20000},
        {INT32_MAX, INT32_MAX, 1.0, 3000, 0, INT32_MAX},   /* kept within 32 bits */
        {3000, 4000, 1.0, -9000, -50, 0},           /* never negative */
    };
    for (const cas& c : table) {
        graphe g;
        g.g->echelle = c.echelle;
        g.g->marge_taille = c.marge;
        g.g->taille_min = c.minimum;
        g.noeud(c.largeur, c.hauteur);
        EXPECT_EQ(g.n(0).taille, c.attendu) << c.largeur << "x" << c.hauteur << " scale " << c.echelle;
    }
}

TEST(Disposition, ANodeAloneSitsAtItsHalfSizeInsideTheMargins)
{
    graphe g;
    g.noeud(5001, 3000);
    rapport r = g.disposer(true);
    ASSERT_EQ(r.boites.size(), 1u);
    EXPECT_EQ(r.boites[0].ident, 100u);
    EXPECT_EQ(r.boites[0].p.x, 5001 / 2 + 1000);
    EXPECT_EQ(r.boites[0].p.y, 3000 / 2 + 1000);
    EXPECT_EQ(g.n(0).rayon, 0);
    EXPECT_TRUE(r.identifiants_nus);
    EXPECT_TRUE(r.traits.empty());
}

TEST(Disposition, TwoJoinedNodesSplitTheTurnAndFaceEachOther)
{
    graphe g;
    g.noeud(4000, 3000);   /* size 8000 */
    g.noeud(6000, 8000);   /* size 13000 */
    g.arc(0, 1);
    rapport r = g.disposer(true);
    const double rayon = 13000 / 2.0 / std::sin(180 * 5.0 / 573);
    /* Both are centres; the one on [0, 180] is drawn above the other. */
    EXPECT_EQ(g.centres(), (std::set<int32_t>{0, 1}));
    int32_t haut = g.n(0).angle_debut == 0 ? 0 : 1, bas = 1 - haut;
    EXPECT_DOUBLE_EQ(g.n(haut).angle_fin, 180);
    EXPECT_DOUBLE_EQ(g.n(bas).angle_debut, 180);
    EXPECT_DOUBLE_EQ(g.n(bas).angle_fin, 360);
    EXPECT_NEAR(g.n(haut).rayon, rayon, 1e-6);
    EXPECT_NEAR(g.n(bas).rayon, rayon, 1e-6);
    std::map<uint32_t, point_disposition> p = par_ident(r);
    EXPECT_EQ(p[100 + haut].y, 8000 / 2 + 1000);
    EXPECT_NEAR(p[100 + bas].y, 2 * rayon + 8000 / 2 + 1000, 2);
    /* 5/573 stands for pi/360: the mid angles land a hair before 90 and 270. */
    const double x_haut = std::cos(180 * 5.0 / 573) * rayon, x_bas = std::cos(540 * 5.0 / 573) * rayon;
    EXPECT_NEAR(p[100 + haut].x, x_haut - std::min(x_haut, x_bas) + 6000 / 2 + 1000, 1);
    EXPECT_NEAR(p[100 + bas].x, x_bas - std::min(x_haut, x_bas) + 6000 / 2 + 1000, 1);
    ASSERT_EQ(r.traits.size(), 1u);
    EXPECT_EQ(r.traits[0].le_long, 0);   /* the tree's own edge */
    EXPECT_EQ(fautes_de_placement(g, r), 0);
}

TEST(Disposition, ComponentsAreStackedOneUnderTheOther)
{
    graphe g;
    g.noeud(4000, 2000);     /* alone: the first component */
    g.noeud(6000, 8000);
    g.noeud(6000, 8000);
    g.arc(1, 2);
    rapport r = g.disposer(true);
    std::map<uint32_t, point_disposition> p = par_ident(r);
    /* The first component has no height: the second starts its largest
    ** height plus the gap below the first's top. */
    EXPECT_EQ(p[100].y, 8000 / 2 + 1000);
    EXPECT_EQ(std::min(p[101].y, p[102].y), 0 + 1000 + 8000 + 8000 / 2 + 1000);
    EXPECT_EQ(g.n(0).composante, 0);
    EXPECT_EQ(g.n(1).composante, 1);
    EXPECT_EQ(fautes_de_placement(g, r), 0);
}

TEST(Disposition, IsolatedNodesEachMakeAComponentOfTheirOwn)
{
    graphe g;
    g.noeud(3000, 1000);
    g.noeud(5000, 6000);
    g.noeud(2000, 2000);
    rapport r = g.disposer(false);
    ASSERT_EQ(r.boites.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.boites[size_t(i)].ident, 100u + uint32_t(i));
        EXPECT_EQ(r.boites[size_t(i)].p.x, 5000 / 2 + 1000);
        EXPECT_EQ(r.boites[size_t(i)].p.y, i * (1000 + 6000) + 6000 / 2 + 1000);
    }
    EXPECT_TRUE(g.articulations().empty());
    EXPECT_EQ(fautes_de_placement(g, r), 0);
}

/* Blocks, articulation points and the spanning tree each block gets. */
TEST(Disposition, BlocksGiveTheSpanningTreeAndItsCentre)
{
    struct cas {
        const char* nom;
        int nb;
        std::vector<std::pair<int32_t, int32_t>> arcs;
        std::set<int32_t> articulations, arbre, centres;
    } const table[] = {
        /* One block: the three heaviest edges in edge order (all weigh 4). */
        {"cycle of four", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {}, {0, 1, 2}, {1, 2}},
        /* Two triangles at node 2: each block's tree is a star at it. */
        {"two blocks at a point", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}, {2}, {1, 2, 3, 5}, {2}},
        /* Two triangles and the bridge 2-3 between them. */
        {"bridge", 6, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}}, {2, 3}, {1, 2, 3, 4, 6}, {2, 3}},
        /* The DFS starts at the hub: its second subtree makes it a cut point. */
        {"star", 4, {{0, 1}, {0, 2}, {0, 3}}, {0}, {0, 1, 2}, {0}},
        {"chain of five", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {1, 2, 3}, {0, 1, 2, 3}, {2}},
        {"chain of four", 4, {{0, 1}, {1, 2}, {2, 3}}, {1, 2}, {0, 1, 2}, {1, 2}},
        /* A triangle with a tail: the tail's articulation point leads. */
        {"triangle and tail", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, {2, 3}, {1, 2, 3, 4}, {2, 3}},
    };
    for (const cas& c : table) {
        graphe g;
        g.noeuds(c.nb);
        for (auto [a, b] : c.arcs) g.arc(a, b);
        rapport r = g.disposer(true);
        EXPECT_EQ(g.articulations(), c.articulations) << c.nom;
        EXPECT_EQ(g.arcs_arbre(), c.arbre) << c.nom;
        EXPECT_EQ(g.centres(), c.centres) << c.nom;
        if (c.centres.size() == 1) {
            EXPECT_EQ(g.n(*c.centres.begin()).rayon, 0) << c.nom;
        }
        /* Every tree edge is reported as not running along the tree. */
        ASSERT_EQ(r.traits.size(), c.arcs.size()) << c.nom;
        for (int32_t i : c.arbre) EXPECT_EQ(r.traits[size_t(i)].le_long, 0) << c.nom << " edge " << i;
        EXPECT_TRUE(r.identifiants_nus) << c.nom;
        EXPECT_EQ(fautes_de_placement(g, r), 0) << c.nom;
    }
}

TEST(Disposition, AnEdgeOffTheTreeSaysWhetherItsLineRunsAlongTheTree)
{
    struct cas {
        const char* nom;
        int nb;
        std::vector<std::pair<int32_t, int32_t>> arcs;
        int32_t hors_arbre;
        int le_long;
    } const table[] = {
        /* Chain 0-1-2 from centre 1 puts 0 above and 2 below: 0-2 runs over 1. */
        {"triangle", 3, {{0, 1}, {1, 2}, {0, 2}}, 2, 1},
        /* The cycle's tree is the chain 0-1-2-3 drawn on one vertical line. */
        {"cycle of four", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 3, 1},
        /* Leaves 1 and 2 at 60 and 180 degrees around 0: their line cuts across. */
        {"leaves of a star", 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}}, 3, 0},
    };
    for (const cas& c : table) {
        graphe g;
        g.noeuds(c.nb);
        for (auto [a, b] : c.arcs) g.arc(a, b);
        rapport r = g.disposer(true);
        ASSERT_EQ(r.traits.size(), c.arcs.size()) << c.nom;
        EXPECT_EQ(g.a(c.hors_arbre).flags & ARC_ARBRE, 0u) << c.nom;
        EXPECT_EQ(r.traits[size_t(c.hors_arbre)].le_long, c.le_long) << c.nom;
        const trait& t = r.traits[size_t(c.hors_arbre)];
        EXPECT_EQ(t.a, 100u + uint32_t(c.arcs[size_t(c.hors_arbre)].first)) << c.nom;
        EXPECT_EQ(t.b, 100u + uint32_t(c.arcs[size_t(c.hors_arbre)].second)) << c.nom;
        std::map<uint32_t, point_disposition> p = par_ident(r);
        EXPECT_EQ(t.pa.x, p[t.a].x) << c.nom;
        EXPECT_EQ(t.pb.y, p[t.b].y) << c.nom;
    }
}

TEST(Disposition, ChildrenWithMostEdgesSitInTheMiddleOfTheirGroup)
{
    /* A fan: hub 0 joined to 1..5, and the path 1-2-3-4-5.  One block; its
    ** tree is the star at the hub; the children share the block as owner and
    ** have degrees 2 3 3 3 2, so they go round as 1, 2, 4, 3, 5. */
    graphe g;
    g.noeuds(6);
    for (int32_t i = 1; i <= 5; ++i) g.arc(0, i);
    for (int32_t i = 1; i < 5; ++i) g.arc(i, i + 1);
    rapport r = g.disposer(true);
    EXPECT_EQ(g.centres(), (std::set<int32_t>{0}));
    const int32_t ordre[] = {1, 2, 4, 3, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(g.n(ordre[i]).angle_debut, 72.0 * i, 1e-9) << "child " << ordre[i];
        EXPECT_NEAR(g.n(ordre[i]).angle_fin, 72.0 * (i + 1), 1e-9) << "child " << ordre[i];
    }
    EXPECT_EQ(fautes_de_placement(g, r), 0);
}

TEST(Disposition, WithoutAnEdgeCallbackNodesComeByComponentThenFromTheCentreOut)
{
    graphe g;
    g.noeuds(7);
    g.arc(0, 1);
    g.arc(1, 2);   /* chain 0-1-2: centre 1 */
    g.arc(3, 6);
    g.arc(4, 6);
    g.arc(5, 6);   /* star at 6 */
    rapport r = g.disposer(false);
    std::vector<uint32_t> ordre;
    for (const boite& b : r.boites) ordre.push_back(b.ident);
    EXPECT_EQ(ordre, (std::vector<uint32_t>{101, 100, 102, 106, 103, 104, 105}));
    EXPECT_TRUE(r.traits.empty());
    EXPECT_TRUE(r.identifiants_nus);
}

TEST(Disposition, ComparisonsOrderAsTheSortsNeed)
{
    candidat_disposition c1{5, 2, 0}, c2{9, 7, 0}, c3{5, 1, 0};
    EXPECT_LT(arc_poids_comparer(&c2, &c1), 0);    /* heavier first */
    EXPECT_GT(arc_poids_comparer(&c1, &c3), 0);    /* then edge order */
    noeud_disposition n1{}, n2{}, n3{};
    n1.composante = 0, n1.rayon = 50;
    n2.composante = 1, n2.rayon = 0;
    n3.composante = 0, n3.rayon = 50;
    EXPECT_LT(noeud_rayon_comparer(&n1, &n2), 0);
    EXPECT_EQ(noeud_rayon_comparer(&n1, &n3), 0);
    n3.rayon = 10;
    EXPECT_GT(noeud_rayon_comparer(&n1, &n3), 0);
    frere_disposition f1{0, 3, 8}, f2{1, 1, 9}, f3{2, 1, 8};
    EXPECT_LT(frere_cle_comparer(&f1, &f2), 0);    /* owner first */
    EXPECT_GT(frere_cle_comparer(&f1, &f3), 0);    /* then degree */
}

TEST(Disposition, DegenerateInputsGiveFinitePlacesAndCleanErrors)
{
    /* An empty graph reports nothing. */
    {
        graphe g;
        rapport r = g.disposer(true);
        EXPECT_TRUE(r.boites.empty());
    }
    /* Boxes of no size with no margin: nothing to divide by, all still placed. */
    {
        graphe g;
        g.g->marge_taille = 0;
        g.noeuds(5, 0, 0);
        g.arc(0, 1);
        g.arc(1, 2);
        g.arc(1, 3);
        g.arc(2, 3);
        rapport r = g.disposer(true);
        ASSERT_EQ(r.boites.size(), 5u);
        for (const boite& b : r.boites) {
            EXPECT_EQ(b.p.x, 1000) << b.ident;
            EXPECT_GE(b.p.y, 1000) << b.ident;
        }
    }
    /* A graph is laid out once. */
    {
        graphe g;
        g.noeuds(2);
        g.arc(0, 1);
        g.disposer(true);
        EXPECT_EQ(code_de([&] { g.disposer(true); }), ERR_PRECONDITION);
    }
}

TEST(Disposition, ACallbackThatRaisesLeavesTheGraphFreeable)
{
    ctx();
    const size_t avant = mm_nb_blocs();
    {
        graphe g;
        g.noeuds(4);
        g.arc(0, 1);
        g.arc(1, 2);
        g.arc(2, 0);
        auto refuser = [](void*, const ii*, const point_disposition*) { raise_erreur_avec_msg(ctx(), ERR_ANNULE); };
        EXPECT_EQ(code_de([&] { graphe_disposer(ctx(), g.g, refuser, nullptr, nullptr); }), ERR_ANNULE);
        EXPECT_EQ(g.g->vue_noeuds, 0u);
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(Disposition, GeneratedGraphsLeaveNoTwoBoxesOverlapping)
{
    struct cas {
        const char* nom;
        void (*construire)(graphe&);
    } const table[] = {
        {"star of 300 leaves",
         [](graphe& g) {
             g.noeud(12000, 9000);
             for (int i = 1; i <= 300; ++i) {
                 g.noeud(4000 + 37 * i % 5000, 2000 + 53 * i % 4000);
                 g.arc(0, i);
             }
         }},
        {"chain of 60",
         [](graphe& g) {
             for (int i = 0; i < 60; ++i) {
                 g.noeud(3000 + 700 * (i % 7), 2000 + 900 * (i % 5));
                 if (i) g.arc(i - 1, i);
             }
         }},
        {"grid of 10 by 10",
         [](graphe& g) {
             g.noeuds(100, 7000, 5000);
             for (int y = 0; y < 10; ++y)
                 for (int x = 0; x < 10; ++x) {
                     if (x) g.arc(y * 10 + x - 1, y * 10 + x);
                     if (y) g.arc((y - 1) * 10 + x, y * 10 + x);
                 }
         }},
        {"random graph of 200",
         [](graphe& g) {
             std::mt19937 alea(20240517);
             for (int i = 0; i < 200; ++i) g.noeud(int32_t(2000 + alea() % 18000), int32_t(1000 + alea() % 14000));
             for (int i = 0; i < 230; ++i) {
                 int32_t a = int32_t(alea() % 200), b = int32_t(alea() % 200);
                 if (a != b) g.arc(a, b);
             }
         }},
    };
    for (const cas& c : table) {
        for (bool avec_arcs : {true, false}) {
            graphe g;
            c.construire(g);
            rapport r = g.disposer(avec_arcs);
            EXPECT_EQ(fautes_de_placement(g, r), 0) << c.nom;
            EXPECT_TRUE(r.identifiants_nus) << c.nom;
            if (avec_arcs) {
                /* Every caller edge once, and none of the engine's own. */
                size_t nb_appelant = 0;
                for (int32_t i = 0; i < g.nb_arcs(); ++i) nb_appelant += (g.a(i).flags & ARC_APPELANT) != 0;
                EXPECT_EQ(r.traits.size(), nb_appelant) << c.nom;
                for (int32_t i : g.arcs_arbre()) EXPECT_EQ(r.traits[size_t(i)].le_long, 0) << c.nom << " edge " << i;
            }
        }
    }
    /* The star's hub, past 255 edges, is still its centre; its leaves go
    ** round with radii rising to the middle of the turn and falling after. */
    graphe g;
    table[0].construire(g);
    g.disposer(true);
    EXPECT_EQ(g.centres(), (std::set<int32_t>{0}));
    EXPECT_EQ(g.n(0).degre_arbre, 300);
    std::vector<const noeud_disposition*> feuilles;
    for (int32_t i = 1; i <= 300; ++i) feuilles.push_back(&g.n(i));
    std::sort(feuilles.begin(), feuilles.end(), [](auto x, auto y) { return x->angle_debut < y->angle_debut; });
    EXPECT_EQ(feuilles.front()->angle_debut, 0);
    EXPECT_NEAR(feuilles.back()->angle_fin, 360, 1e-9);
    int montees = 0, descentes = 0;
    for (size_t i = 1; i < feuilles.size(); ++i) {
        EXPECT_NEAR(feuilles[i]->angle_debut, feuilles[i - 1]->angle_fin, 1e-9);
        bool premiere_moitie = (feuilles[i]->angle_debut + feuilles[i]->angle_fin) / 2 <= 180;
        bool precedent_premiere = (feuilles[i - 1]->angle_debut + feuilles[i - 1]->angle_fin) / 2 <= 180;
        if (premiere_moitie) montees += feuilles[i]->rayon < feuilles[i - 1]->rayon;
        else if (!precedent_premiere) descentes += feuilles[i]->rayon > feuilles[i - 1]->rayon;
        else EXPECT_EQ(feuilles[i]->rayon, feuilles[i - 1]->rayon);   /* the two at the middle */
    }
    EXPECT_EQ(montees, 0);
    EXPECT_EQ(descentes, 0);
}

namespace {

/* The drawn tree as a run leaves it: v's tree neighbours, in adjacency order. */
std::vector<int32_t> voisins_arbre(const graphe& g, int32_t v)
{
    std::vector<int32_t> r;
    hmem adj = g.n(v).adjacence;
    for (uint32_t i = 0; i < vec_get_nb(ctx(), adj); ++i) {
        const auto* e = static_cast<const adjacence_disposition*>(vec_get_ptr(ctx(), adj, i));
        if (g.a(e->arc).flags & ARC_ARBRE) r.push_back(e->autre);
    }
    return r;
}

std::vector<int32_t> enfants(const graphe& g, int32_t v)
{
    std::vector<int32_t> r;
    for (int32_t w : voisins_arbre(g, v))
        if (g.n(w).niveau > g.n(v).niveau) r.push_back(w);
    return r;
}

/* Child c's demand, straight from its definition: its subtree walked level
** by level from a parent of radius `rayon` and size `taille`. */
double demande_attendue(const graphe& g, int32_t c, double rayon, int32_t taille)
{
    std::map<int32_t, std::pair<double, double>> niveaux;   /* level: largest size, sum of sizes */
    std::vector<int32_t> a_voir{c};
    while (!a_voir.empty()) {
        int32_t v = a_voir.back();
        a_voir.pop_back();
        auto& [plus_grande, somme] = niveaux[g.n(v).niveau];
        plus_grande = std::max(plus_grande, double(g.n(v).taille));
        somme += g.n(v).taille;
        for (int32_t w : enfants(g, v)) a_voir.push_back(w);
    }
    const int32_t k = niveaux.rbegin()->first, niveau_c = g.n(c).niveau;
    const int32_t facteur = (g.g->nb_niveaux / 2 - niveau_c) + 1 + k;
    double r = rayon, precedent = taille, demande = 0;
    for (auto& [l, e] : niveaux) {
        r += (precedent + e.first) * 0.5;
        if (r > 0) demande = std::max(demande, facteur * e.second * 57.3 / r);
        precedent = e.first;
    }
    return demande;
}

/* The children of v in the order they go round: by owner then degree, then
** in each owner's run every child at an odd place of the whole list moved,
** from the back, to the run's end. */
std::vector<int32_t> tour_des_enfants(const graphe& g, int32_t v)
{
    std::vector<frere_disposition> f;
    for (int32_t c : enfants(g, v)) f.push_back({c, g.n(c).degre, g.n(c).proprietaire});
    f.push_back({-1, 0, INT32_MAX});
    std::stable_sort(f.begin(), f.end(), [](auto& x, auto& y) { return frere_cle_comparer(&x, &y) < 0; });
    for (size_t debut = 0, fin; debut < f.size(); debut = fin) {
        for (fin = debut + 1; fin < f.size() && f[fin].proprietaire == f[debut].proprietaire; ++fin) {}
        for (size_t i = fin; i-- > debut;) {
            if (!(i & 1) || i == fin - 1) continue;
            frere_disposition x = f[i];
            f.erase(f.begin() + std::ptrdiff_t(i));
            f.insert(f.begin() + std::ptrdiff_t(fin - 1), x);
        }
    }
    std::vector<int32_t> r;
    for (const frere_disposition& x : f)
        if (x.noeud >= 0) r.push_back(x.noeud);
    return r;
}

/* The middle node or nodes of a longest path of v's tree. */
std::set<int32_t> milieu_du_plus_long_chemin(const graphe& g, int32_t v)
{
    auto plus_loin = [&](int32_t depart, std::map<int32_t, int32_t>& parent) {
        parent = {{depart, -1}};
        std::vector<int32_t> file{depart};
        for (size_t i = 0; i < file.size(); ++i)
            for (int32_t w : voisins_arbre(g, file[i]))
                if (parent.emplace(w, file[i]).second) file.push_back(w);
        return file.back();
    };
    std::map<int32_t, int32_t> parent;
    const int32_t u = plus_loin(plus_loin(v, parent), parent);
    std::vector<int32_t> chemin;
    for (int32_t w = u; w >= 0; w = parent[w]) chemin.push_back(w);
    const size_t m = chemin.size();
    return m % 2 ? std::set<int32_t>{chemin[m / 2]} : std::set<int32_t>{chemin[m / 2 - 1], chemin[m / 2]};
}

}  // namespace

/* What each step decides, checked against its definition on the finished
** tree, on shapes whose costs run away when a step walks too much: long
** chains (deep, one or two centres), a chain ending in a wide fan (the
** widest level of every subtree at its bottom), a random tree, a wheel (one
** block, all the hub's children of one owner), triangles round a hub, and a
** random graph; boxes of many sizes. */
TEST(Disposition, DemandsSiblingOrderAndCentresFollowTheirDefinitionOnLargeShapes)
{
    auto taille = [](int i) { return std::pair<int32_t, int32_t>{1000 + 3737 * i % 14000, 800 + 5353 * i % 9000}; };
    auto chaine = [&](graphe& g, int nb) {
        for (int i = 0; i < nb; ++i) {
            g.noeud(taille(i).first, taille(i).second);
            if (i) g.arc(i - 1, i);
        }
    };
    struct cas {
        const char* nom;
        std::function<void(graphe&)> construire;
    } const table[] = {
        {"chain of 301", [&](graphe& g) { chaine(g, 301); }},
        {"chain of 300", [&](graphe& g) { chaine(g, 300); }},
        {"chain of 80 ending in 120 leaves",
         [&](graphe& g) {
             chaine(g, 80);
             for (int i = 80; i < 200; ++i) {
                 g.noeud(taille(i).first, taille(i).second);
                 g.arc(79, i);
             }
         }},
        {"random tree of 400",
         [&](graphe& g) {
             std::mt19937 alea(31);
             for (int i = 0; i < 400; ++i) {
                 g.noeud(taille(i).first, taille(i).second);
                 if (i) g.arc(int32_t(alea() % uint32_t(i)), i);
             }
         }},
        {"wheel of 60",
         [&](graphe& g) {
             g.noeud(9000, 6000);
             for (int i = 1; i <= 60; ++i) {
                 g.noeud(taille(i).first, taille(i).second);
                 g.arc(0, i);
                 if (i > 1) g.arc(i - 1, i);
             }
             g.arc(60, 1);
         }},
        {"80 triangles at a hub",
         [&](graphe& g) {
             g.noeud(9000, 6000);
             for (int i = 1; i <= 160; ++i) g.noeud(taille(i).first, taille(i).second);
             for (int i = 1; i <= 160; i += 2) {
                 g.arc(0, i);
                 g.arc(0, i + 1);
                 g.arc(i, i + 1);
             }
         }},
        {"random graph of 300",
         [&](graphe& g) {
             std::mt19937 alea(77);
             for (int i = 0; i < 300; ++i) g.noeud(taille(i).first, taille(i).second);
             for (int i = 0; i < 380; ++i) {
                 int32_t a = int32_t(alea() % 300), b = int32_t(alea() % 300);
                 if (a != b) g.arc(a, b);
             }
         }},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(c.nom);
        graphe g;
        c.construire(g);
        rapport r = g.disposer(true);
        EXPECT_EQ(fautes_de_placement(g, r), 0);
        const int32_t nb = int32_t(g.tailles.size());
        int fautes = 0;
        std::set<int32_t> composantes_vues;
        for (int32_t v = 0; v < nb && fautes < 5; ++v) {
            const noeud_disposition& n = g.n(v);
            std::vector<int32_t> tour = tour_des_enfants(g, v);
            double a = n.angle_debut;
            for (int32_t e : tour) {
                /* Same sums in the same order: the very same double. */
                const double attendue = demande_attendue(g, e, n.rayon, n.taille);
                fautes += g.n(e).brouillon.demande != attendue;
                EXPECT_EQ(g.n(e).brouillon.demande, attendue) << "child " << e << " of " << v;
                fautes += g.n(e).angle_debut != a;
                EXPECT_EQ(g.n(e).angle_debut, a) << "child " << e << " of " << v << " out of turn";
                a = g.n(e).angle_fin;
            }
            if (!tour.empty()) {
                EXPECT_NEAR(a, n.angle_fin, 1e-9) << v;
            }
            if (!composantes_vues.insert(n.composante).second) continue;
            /* The centres: the middle of a longest path; of two, centre 1 is
            ** the later node. */
            std::set<int32_t> centres;
            for (int32_t w = 0; w < nb; ++w)
                if (g.n(w).composante == n.composante && g.n(w).niveau == 0) centres.insert(w);
            EXPECT_EQ(centres, milieu_du_plus_long_chemin(g, v)) << "component of " << v;
            const auto* comp =
                static_cast<const composante_disposition*>(vec_get_ptr(ctx(), g.g->composantes, uint32_t(n.composante)));
            EXPECT_EQ(comp->nb_centres, int32_t(centres.size()));
            EXPECT_EQ(comp->centre1, *centres.rbegin());
        }
    }
}

/* The block nodes leave the block-cut tree before the spanning trees are
** chosen: a hub in 150 blocks (300 edges) keeps exactly its own edges, in
** the order they were added, and all of them make its tree. */
TEST(Disposition, DetachedBlockNodesLeaveEveryListAsTheCallerMadeIt)
{
    graphe g;
    g.noeuds(301);
    std::vector<std::vector<int32_t>> attendus(301);
    auto joindre = [&](int32_t a, int32_t b) {
        const int32_t arc = g.arc(a, b);
        attendus[size_t(a)].push_back(arc);
        attendus[size_t(b)].push_back(arc);
    };
    for (int32_t i = 1; i <= 300; i += 2) {
        joindre(0, i);
        joindre(i, i + 1);
        joindre(0, i + 1);
    }
    rapport r = g.disposer(true);
    EXPECT_GT(vec_get_nb(ctx(), g.g->noeuds), 301u) << "block nodes were made";
    for (int32_t v = 0; v < int32_t(vec_get_nb(ctx(), g.g->noeuds)); ++v) {
        hmem adj = g.n(v).adjacence;
        std::vector<int32_t> arcs;
        for (uint32_t i = 0; i < vec_get_nb(ctx(), adj); ++i)
            arcs.push_back(static_cast<const adjacence_disposition*>(vec_get_ptr(ctx(), adj, i))->arc);
        EXPECT_EQ(arcs, v < 301 ? attendus[size_t(v)] : std::vector<int32_t>{}) << "node " << v;
        EXPECT_EQ(g.n(v).degre_arbre, v == 0 ? 300 : v < 301 ? 1 : 0) << "node " << v;
    }
    EXPECT_EQ(g.centres(), (std::set<int32_t>{0}));
    for (int32_t i = 0; i < g.nb_arcs(); ++i) EXPECT_EQ((g.a(i).flags & ARC_ARBRE) != 0, g.a(i).a == 0) << "edge " << i;
    EXPECT_EQ(fautes_de_placement(g, r), 0);
}
