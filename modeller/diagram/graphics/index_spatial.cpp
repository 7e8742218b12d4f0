/*
** modeller/diagram/graphics/index_spatial.cpp  --  which objects of a diagram lie near a point or in a zone
**
** A click, a hover or a partial paint asks for the few objects around one
** place of a drawing that may hold tens of thousands.  Reading every
** object's rectangle from the repository each time made a click cost
** milliseconds on 2,000 tables, so each window keeps a grid of its objects'
** rectangles, built on the first question after a change.
**
** The grid is mostly a filter: callers still read each candidate's
** `est_cache` and flags from the repository and test them as before.  A
** paint, which reads every object of a reduced view, takes the rectangles
** from the grid: it is built only outside a transaction that changed
** something, and any committed change of a rectangle makes it stale.  It goes
** stale when a committed change touches a graphic object's rectangle,
** order, visibility, creation or deletion (the repaint trigger), and on
** undo, redo and rollback, which run no trigger.  Inside a transaction
** that has changed something the grid is neither used nor built: the
** caller scans, as the uncommitted rectangles may differ.
**
** Typical load: 2,000 to 40,000 objects, 1,000s of questions between two
** changes; the grid holds about one object per cell, and objects spanning
** many cells (long lines) sit in a list that every question reads.
**
** Interface (graphique_int.h):  gr::objets_dans_zone, gr::objets_pres, gr::index_perimer, gr::index_traps_poser,
**                               gr::index_traps_oter
** Interface (graphique.h):      graphiques_historique_epoque
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

/* An object covering more cells than this is read by every question. */
constexpr int64_t CELLULES_MAX_PAR_OBJET = 16;
constexpr int64_t COTE_MAX = 1024;

struct entree {
    ii objet;
    rect r;
};

struct grille {
    bd_base* base = nullptr;
    db_objet diagramme{};
    uint64_t epoque = 0;
    std::vector<entree> entrees;        /* in drawing order */
    rect bornes{};
    int64_t cote_x = 1, cote_y = 1;     /* cell size in drawing units */
    int64_t nb_x = 0, nb_y = 0;
    std::vector<uint32_t> debuts;       /* cell k holds membres[debuts[k] .. debuts[k+1]) */
    std::vector<uint32_t> membres;      /* entry positions */
    std::vector<uint32_t> larges;       /* entries read by every question */
};

uint64_t g_epoque = 1;
uint64_t g_historique = 1;
bd_trap_proc g_annuler = nullptr, g_refaire = nullptr, g_rollback = nullptr;
bool g_traps = false;
std::unordered_map<hmem, grille> g_grilles;

bool normal(const rect& r) { return r.x1 <= r.x2 && r.y1 <= r.y2; }

int64_t cellule_x(const grille& g, int64_t x) { return std::clamp<int64_t>((x - g.bornes.x1) / g.cote_x, 0, g.nb_x - 1); }
int64_t cellule_y(const grille& g, int64_t y) { return std::clamp<int64_t>((y - g.bornes.y1) / g.cote_y, 0, g.nb_y - 1); }

void construire(fen_repres* f, grille& g)
{
    bd_base* base = f->base;
    g = grille{};
    g.base = base;
    g.diagramme = f->diagramme.objet;
    g.epoque = g_epoque;
    bool premier = true;
    for (const ii& o : gr::objets_ordonnes(f, false)) {
        rect r{};
        if (!dg::lire_rect(base, &o, gr::a("surf"), &r)) continue;
        g.entrees.push_back({o, r});
        if (!normal(r)) continue;
        g.bornes = premier ? r : rect{std::min(g.bornes.x1, r.x1), std::min(g.bornes.y1, r.y1),
                                      std::max(g.bornes.x2, r.x2), std::max(g.bornes.y2, r.y2)};
        premier = false;
    }
    /* About one object per cell, square cells, at most COTE_MAX a side. */
    const int64_t l = int64_t(g.bornes.x2) - g.bornes.x1 + 1, h = int64_t(g.bornes.y2) - g.bornes.y1 + 1;
    const double n = double(std::max<size_t>(1, g.entrees.size()));
    const int64_t cote = std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(l) * double(h) / n))));
    g.cote_x = std::max<int64_t>(cote, (l + COTE_MAX - 1) / COTE_MAX);
    g.cote_y = std::max<int64_t>(cote, (h + COTE_MAX - 1) / COTE_MAX);
    g.nb_x = (l + g.cote_x - 1) / g.cote_x;
    g.nb_y = (h + g.cote_y - 1) / g.cote_y;
    /* Two passes: count per cell, then place (a compact layout, no vector per cell). */
    std::vector<uint32_t> compte(size_t(g.nb_x * g.nb_y) + 1, 0);
    auto parcourir = [&](auto&& poser) {
        for (uint32_t i = 0; i < g.entrees.size(); ++i) {
            const rect& r = g.entrees[i].r;
            if (!normal(r)) continue;
            const int64_t x1 = cellule_x(g, r.x1), x2 = cellule_x(g, r.x2), y1 = cellule_y(g, r.y1), y2 = cellule_y(g, r.y2);
            if ((x2 - x1 + 1) * (y2 - y1 + 1) > CELLULES_MAX_PAR_OBJET) continue;
            for (int64_t y = y1; y <= y2; ++y)
                for (int64_t x = x1; x <= x2; ++x) poser(size_t(y * g.nb_x + x), i);
        }
    };
    parcourir([&](size_t k, uint32_t) { ++compte[k + 1]; });
    for (size_t k = 1; k < compte.size(); ++k) compte[k] += compte[k - 1];
    g.debuts = compte;
    g.membres.resize(compte.back());
    parcourir([&](size_t k, uint32_t i) { g.membres[compte[k]++] = i; });
    for (uint32_t i = 0; i < g.entrees.size(); ++i) {
        const rect& r = g.entrees[i].r;
        if (!normal(r)) {
            g.larges.push_back(i);
            continue;
        }
        const int64_t x1 = cellule_x(g, r.x1), x2 = cellule_x(g, r.x2), y1 = cellule_y(g, r.y1), y2 = cellule_y(g, r.y2);
        if ((x2 - x1 + 1) * (y2 - y1 + 1) > CELLULES_MAX_PAR_OBJET) g.larges.push_back(i);
    }
}

/* The window's grid, rebuilt when stale; null when it cannot answer now. */
grille* grille_de(fen_repres* f)
{
    if (!g_traps || !f || !f->base || !f->handle || !bd_log_is_empty(f->base)) return nullptr;
    auto it = g_grilles.find(f->handle);
    if (it != g_grilles.end() && it->second.epoque == g_epoque && it->second.base == f->base &&
        it->second.diagramme == f->diagramme.objet)
        return &it->second;
    /* Grids of records freed since are dropped when another is made. */
    for (auto i = g_grilles.begin(); i != g_grilles.end();)
        i = fen_repres_de_handle(i->first) ? std::next(i) : g_grilles.erase(i);
    grille& g = g_grilles[f->handle];
    construire(f, g);
    return &g;
}

using trap_base_fn = void (*)(bd_base*);

void trap_annuler(bd_base* base)
{
    reinterpret_cast<trap_base_fn>(g_annuler)(base);
    gr::index_perimer();
    ++g_historique;
}

void trap_refaire(bd_base* base)
{
    reinterpret_cast<trap_base_fn>(g_refaire)(base);
    gr::index_perimer();
    ++g_historique;
}

void trap_rollback(bd_base* base)
{
    reinterpret_cast<trap_base_fn>(g_rollback)(base);
    gr::index_perimer();
    ++g_historique;
}

}  // namespace

uint64_t graphiques_historique_epoque() { return g_traps ? g_historique : 0; }

namespace gr {

uint64_t index_epoque() { return g_epoque; }

void index_perimer() { ++g_epoque; }

bool objets_dans_zone(fen_repres* f, const rect& zone, bool arriere, std::vector<ii>* sortie, std::vector<rect>* rects)
{
    grille* g = grille_de(f);
    if (!g) return false;
    sortie->clear();
    std::vector<uint32_t> pris;
    auto garder = [&](uint32_t i) {
        if (rect_intersecte(g->entrees[i].r, zone)) pris.push_back(i);
    };
    for (uint32_t i : g->larges) garder(i);
    if (!g->entrees.empty() && normal(zone) && rect_intersecte(g->bornes, zone)) {
        const int64_t x1 = cellule_x(*g, zone.x1), x2 = cellule_x(*g, zone.x2), y1 = cellule_y(*g, zone.y1),
                      y2 = cellule_y(*g, zone.y2);
        for (int64_t y = y1; y <= y2; ++y)
            for (int64_t x = x1; x <= x2; ++x) {
                const size_t k = size_t(y * g->nb_x + x);
                for (uint32_t j = g->debuts[k]; j < g->debuts[k + 1]; ++j) garder(g->membres[j]);
            }
    }
    std::sort(pris.begin(), pris.end());
    pris.erase(std::unique(pris.begin(), pris.end()), pris.end());
    if (arriere) std::reverse(pris.begin(), pris.end());
    sortie->reserve(pris.size());
    for (uint32_t i : pris) sortie->push_back(g->entrees[i].objet);
    if (rects) {
        rects->clear();
        rects->reserve(pris.size());
        for (uint32_t i : pris) rects->push_back(g->entrees[i].r);
    }
    return true;
}

std::vector<ii> objets_pres(fen_repres* f, const rect& zone, bool arriere)
{
    std::vector<ii> v;
    if (!objets_dans_zone(f, zone, arriere, &v)) v = objets_ordonnes(f, arriere);
    return v;
}

void index_traps_poser()
{
    if (g_traps) return;
    contexte_module* c = dg::ctx();
    bd_trap_add(c, BD_TRAP_UNDO, bd_trap_fn(&trap_annuler), &g_annuler);
    bd_trap_add(c, BD_TRAP_REDO, bd_trap_fn(&trap_refaire), &g_refaire);
    bd_trap_add(c, BD_TRAP_ROLLBACK, bd_trap_fn(&trap_rollback), &g_rollback);
    g_traps = true;
}

void index_traps_oter()
{
    g_grilles.clear();
    ++g_epoque;
    if (!g_traps) return;
    g_traps = false;
    contexte_module* c = dg::ctx();
    if (!bd_contexte_ou_nul(c)) return;
    try {
        bd_trap_del(c, BD_TRAP_UNDO, &g_annuler);
        bd_trap_del(c, BD_TRAP_REDO, &g_refaire);
        bd_trap_del(c, BD_TRAP_ROLLBACK, &g_rollback);
    } catch (const erreur_qor&) {
        /* the repository context went first: its traps went with it */
    }
}

}  // namespace gr
