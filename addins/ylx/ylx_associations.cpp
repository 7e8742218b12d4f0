/*
** addins/ylx/ylx_associations.cpp  --  connectors become associations: the label box, the arcs' ends and ids
**
** An arc is attached to the entity symbol its connector line ends on; a
** line that ends on a junction is attached to the table symbol the
** junction joins.  An end that matches no symbol of its entity keeps an
** empty symbol key.  A connector that no diagram shows gives an
** association without symbol, its arcs' point at the origin.
*/
#include "addins/common/depot_lire.h"
#include "addins/ylx/ylx_int.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns the collected arcs, two at a time, into association objects, and hands out the numbers by
// which the file will refer to each association, arc, label and connectivity.
// ylx_associations_creer runs once the entities and arcs are collected; it takes the first drawn
// line of the connector, has ylx_libelle_placer find the label box on it, and has symbole_entite
// match the line's ends with the symbols of the arc's entity. The small readers go through the
// base and context in g_ylx, which must be set beforehand.
constexpr int64_t CONCEPT_RG_TABLE = 22200;

const meta_attr* A(const char* c, const char* n) { return depot_attr(g_ylx.ctx, c, n); }
std::string T(const ii& o, const char* c, const char* n) { return depot_texte(g_ylx.base, o, A(c, n)); }
int64_t N(const ii& o, const char* c, const char* n) { return depot_entier(g_ylx.base, o, A(c, n)); }
ii J(const ii& o, const char* c, const char* n) { return depot_joindre(g_ylx.base, o, A(c, n)); }

/* The whole-number length of a segment (exact when it is horizontal or vertical). */
int64_t longueur_approchee(const ylx_point& a, const ylx_point& b)
{
    // Subtracting as double keeps far-apart coordinates from overflowing; the root is then cut
    // down, so (0,0) to (3,4) gives 5 and (0,0) to (1,1) gives 1.
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

/* The keys a junction symbol leads to: the far ends of its connector lines and its line's table. */
std::vector<std::string> jonction_cles(const ii& choix)
{
    std::vector<std::string> v;
    if (ii_est_nul(&choix)) return v;
    // A line reached by its b1 link gives its b2 key, and the reverse below, so that the far end
    // is taken and not the junction itself.
    for (const ii& c : depot_voisins(g_ylx.base, choix, A("rg_choix", "les_rg_connecteur_b1")))
        v.push_back(T(c, "rg_connecteur", "cle_choix_b2"));
    for (const ii& c : depot_voisins(g_ylx.base, choix, A("rg_choix", "les_rg_connecteur_b2")))
        v.push_back(T(c, "rg_connecteur", "cle_choix_b1"));
    ii l = J(choix, "rg_choix", "le_rg_lign_choix");
    if (!ii_est_nul(&l)) v.push_back(T(l, "rg_lign_choix", "cle_rg_table"));
    return v;
}

// One end of a connector line. The defaults stand for a connector without a line: kind 0 is not a
// table symbol, so the key is not compared.
struct cote {
    int64_t genre = 0;
    std::string cle;
    ii symbole{};
};

// Tries this end, then the opposite one, since nothing ties the order of the directions to b1 and
// b2. Its own end goes first so that a line joining two symbols of one entity gives each arc a
// different symbol. Only then are the keys behind this end's junction tried, in the order of the
// entity's symbols.
std::string symbole_entite(const ylx_objet* entite, const cote& s, const cote& o)
{
    if (!entite) return {};
    for (const cote* c : {&s, &o}) {
        if (c->genre != CONCEPT_RG_TABLE) continue;
        for (const ylx_symbole& y : entite->symboles)
            if (y.cle_objet == c->cle) return y.cle_objet;
    }
    std::vector<std::string> cles = jonction_cles(s.symbole);
    for (const ylx_symbole& y : entite->symboles)
        if (std::find(cles.begin(), cles.end(), y.cle_objet) != cles.end()) return y.cle_objet;
    return {};
}

}  // namespace

// Walks to the segment where the running length reaches half the total, then interpolates in it.
// For (0,0), (10,0), (10,20) the total is 30 and the half 15; segment 1 runs from 10 to 30, so t
// is 0.25 and the point (10,5).
ylx_point polyligne_point_milieu(const ylx_point* p, size_t n, size_t* segment)
{
    if (segment) *segment = 0;
    if (n == 0) return {0, 0};
    if (n == 1) return p[0];
    int64_t l = 0;
    for (size_t i = 0; i + 1 < n; ++i) l += longueur_approchee(p[i], p[i + 1]);
    int64_t h = l / 2, a = 0, b = 0;
    size_t i = 0;
    for (; i + 1 < n; ++i) {
        b = a + longueur_approchee(p[i], p[i + 1]);
        if (b >= h) break;
        a = b;
    }
    if (i + 1 >= n) i = n - 2;
    if (segment) *segment = i;
    // A zero length so far means the half is 0 too; returning the point here avoids dividing by b
    // - a = 0.
    if (b == 0) return p[i];
    double t = double(h - a) / double(b - a);
    return {int32_t(p[i].x + int64_t(t * (double(p[i + 1].x) - p[i].x))),
            int32_t(p[i].y + int64_t(t * (double(p[i + 1].y) - p[i].y)))};
}

ylx_point ylx_libelle_placer(const ii& symbole, ylx_rect* rect)
{
    std::vector<ylx_point> points;
    bd_valeur v = depot_valeur(g_ylx.base, symbole, A("rg_connecteur", "les_points"));
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) {
            size_t taille = mm_get_size(g_ylx.ctx, h);
            // The value holds a handle to a block of points, 8 bytes each (two 32-bit numbers); a
            // remainder is dropped, so 20 bytes give 2 points.
            points.resize(taille / 8);
            if (!points.empty()) std::memcpy(points.data(), mm_ptr(g_ylx.ctx, h), points.size() * 8);
        }
    }
    // Reached for a null value too, and only after the points have their own copy.
    bd_mem_incr_decr(g_ylx.ctx, &v, 0);
    ylx_point p = polyligne_point_milieu(points.data(), points.size());
    *rect = {p.x - 1000, p.y - 750, p.x + 1000, p.y + 750};
    return p;
}

void ylx_associations_creer(ylx_export* x)
{
    std::vector<const ylx_objet*> tri;
    for (const ylx_objet& o : x->objets) tri.push_back(&o);
    std::sort(tri.begin(), tri.end(), [](const ylx_objet* a, const ylx_objet* b) { return a->cle < b->cle; });
    auto entite = [&](const std::string& cle) -> const ylx_objet* {
        auto it = std::lower_bound(tri.begin(), tri.end(), cle, [](const ylx_objet* o, const std::string& c) { return o->cle < c; });
        return it != tri.end() && (*it)->cle == cle ? *it : nullptr;
    };
    // Kept apart until the loop ends: growing x->objets now could move its elements and leave the
    // pointers in `tri` dangling.
    std::vector<ylx_objet> associations;
    // Relies on the collector having pushed the two directions of a connector one after the other.
    for (size_t k = 0; k + 1 < x->arcs.size(); k += 2) {
        const ii conn = x->arcs[k].connecteur;
        // Each pair takes 15 numbers, one here and seven per arc. After three entities numbered
        // from 1000000, the first association is 1000003 and the next 1000018.
        uint32_t a = ylx_id_prendre();
        ylx_objet o{T(conn, "connecteur", "cle"), a, x->arcs[k].conn_nom, x->arcs[k].conn_nom_code, x->arcs[k].notice,
                    {}, YLX_ASSOCIATION};
        std::vector<ii> symboles = depot_voisins(x->base, conn, A("connecteur", "les_rg_connecteur"));
        cote cotes[2];
        std::string cle_go;
        ylx_point p{0, 0};
        if (!symboles.empty()) {
            const ii& s = symboles.front();
            cle_go = T(s, "rg_connecteur", "cle");
            ii g = J(s, "rg_connecteur", "le_rep_graphique");
            ylx_symbole y{cle_go, T(g, "rep_graphique", "cle"), {}};
            p = ylx_libelle_placer(s, &y.rect);
            o.symboles.push_back(y);
            cotes[0] = {N(s, "rg_connecteur", "type_choix_b1"), T(s, "rg_connecteur", "cle_choix_b1"),
                        J(s, "rg_connecteur", "le_choix_b1")};
            cotes[1] = {N(s, "rg_connecteur", "type_choix_b2"), T(s, "rg_connecteur", "cle_choix_b2"),
                        J(s, "rg_connecteur", "le_choix_b2")};
        }
        associations.push_back(std::move(o));
        for (int bout = 0; bout < 2; ++bout) {
            ylx_arc& arc = x->arcs[k + size_t(bout)];
            arc.id_association = a;
            arc.cle_go_association = cle_go;
            arc.cle_go = std::to_string(ylx_id_prendre());
            arc.cle = std::to_string(ylx_id_prendre());
            arc.cle_gr = std::to_string(ylx_id_prendre());
            arc.point = arc.point2 = p;
            const ylx_objet* e = entite(arc.cle_table);
            // 0 stands for a table that is not among the collected entities.
            arc.id_entite = e ? e->id : 0;
            arc.cle_symbole_entite = symbole_entite(e, cotes[bout], cotes[1 - bout]);
            arc.cle_libelle = std::to_string(ylx_id_prendre());
            arc.cle_libelle_gr = std::to_string(ylx_id_prendre());
            arc.rect_libelle = {p.x, p.y, p.x, p.y};
            arc.cle_connectivite = std::to_string(ylx_id_prendre());
            arc.cle_connectivite_gr = std::to_string(ylx_id_prendre());
            arc.rect_connectivite = {p.x, p.y, p.x, p.y};
        }
    }
    for (ylx_objet& o : associations) x->objets.push_back(std::move(o));
}
