/*
** modeller/diagram/disposition.cpp  --  the automatic layout engine: boxes placed as radial trees
**
** A run splits the graph into biconnected blocks (iterative DFS), builds the
** block-cut tree and walks it from its centre so that each block's spanning
** tree can hang from the articulation point that leads to the centre; then
** it finds the spanning tree's centre, gives every subtree an angular sector
** in proportion to what its levels need, and stacks the components.
** Typical load: a diagram's tables, tens to a few thousand boxes, a few
** edges each; a hub table may be joined to hundreds.  Records are addressed
** by number in base-library vectors that never move a row on append, so the
** engine holds them barred for the run and works on row addresses.
**
** Cost: every step reads each node and edge a bounded number of times, or
** sorts them, so a hub joined to thousands or a chain thousands long costs
** in proportion to its size.  Two steps still hang on the shape, because
** what they compute is defined by a walk: a child's demand sums its subtree
** level by level from its parent's radius (in that order, so that every
** place is the same double) until no deeper level can ask more, which is
** at once for most trees but to the bottom for a chain ending in a wide fan;
** and the along-the-tree test of an edge off the tree reads every tree
** neighbour of each node its walk passes, a hub's whole fan for each.
**
** Every division and every sine is guarded: a zero-size box, a component of
** one node or a subtree that needs no angle gives a finite place, never a
** NaN; final coordinates are clamped to 32 bits.
**
** Interface (disposition.h):  graphe_creer, graphe_liberer,
**     graphe_noeud_ajouter, graphe_arc_ajouter, graphe_disposer,
**     arc_poids_comparer, noeud_rayon_comparer, frere_cle_comparer
** Calls:  platform/base (mm, vec, erreur)
*/
#include "modeller/diagram/disposition.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace {

/* A whole angle in degrees times this is half of it in radians (57.3 degrees
** to the radian). */
constexpr double DEMI_RADIANS = 5.0 / 573.0;
constexpr double DEGRES_PAR_RADIAN = 57.3;

/* Growth steps: about 16 KiB of rows per chunk for the graph-wide vectors.
** An adjacency list is one per node and most nodes have a handful of edges,
** so its chunks stay small instead of 2048 rows per node. */
constexpr uint32_t PAS_NOEUDS = 170, PAS_ARCS = 1365, PAS_COMPOSANTES = 512;
constexpr uint32_t PAS_PILE = 4096, PAS_BLOCS = 4096, PAS_NIVEAUX = 1024, PAS_ADJACENCE = 16;
constexpr uint32_t PAS_TABLE = 16;

/* Within 100 units a line counts as vertical or horizontal; within 5 % of
** the slope it runs along. */
constexpr double SEUIL_DROIT = 100.0, SEUIL_PENTE = 0.05;

/* Edge flag while the block nodes are detached: an edge to one of them. */
constexpr uint32_t ARC_RETIRE = 8;

/* Walks every row of `vec` chunk by chunk, calling f(row, index) until it
** answers true.  The vector is barred while a chunk is open; rows appended
** to it meanwhile are not walked.  Answers whether f stopped the walk. */
template <class T, class F>
bool parcourir(contexte_module* ctx, hmem vec, F&& f)
{
    struct fermeture {
        contexte_module* c;
        hmem v;
        ~fermeture() { vec_fermer(c, v); }
    };
    int32_t indice = 0;
    for (uint32_t bloc = 0;; ++bloc) {
        uint32_t nb = 0;
        T* lignes = static_cast<T*>(vec_ouvrir(ctx, vec, bloc, &nb));
        if (!lignes) return false;
        fermeture f_{ctx, vec};
        for (uint32_t j = 0; j < nb; ++j)
            if (f(lignes[j], indice++)) return true;
    }
}

/* Holds a vector barred for the engine's run and names it in its view field. */
class vue {
public:
    vue(contexte_module* ctx, hmem* champ, hmem vec) : ctx_(ctx), champ_(champ)
    {
        vec_barrer(ctx, vec);
        *champ = vec;
    }
    ~vue()
    {
        vec_debarrer(ctx_, *champ_);
        *champ_ = 0;
    }
    vue(const vue&) = delete;
    vue& operator=(const vue&) = delete;

private:
    contexte_module* ctx_;
    hmem* champ_;
};

/* A vector of the run, freed on both paths. */
class vecteur {
public:
    vecteur(contexte_module* ctx, uint32_t taille, uint32_t pas) : ctx_(ctx), v_(vec_allouer(ctx, nullptr, 0, taille, pas, PAS_TABLE)) {}
    ~vecteur() { vec_liberer(ctx_, v_); }
    vecteur(const vecteur&) = delete;
    vecteur& operator=(const vecteur&) = delete;
    hmem get() const { return v_; }

private:
    contexte_module* ctx_;
    hmem v_;
};

/* What every step works on. */
struct travail {
    contexte_module* ctx = nullptr;
    graphe_disposition* g = nullptr;
    int32_t premier_bloc = 0;  /* number of the first block node: the caller's node count */
    hmem candidats = 0;        /* candidate edges of the block being treated */
    hmem freres = 0;           /* children of the node being placed */
    hmem membres = 0;          /* {component, node} of the centre search, by component */
    /* Per node, the adjacency rows the block search has walked past: every
    ** edge before it is visited, so the next free one lies at or after it. */
    std::vector<uint32_t> curseurs;
    /* Per caller node, the block group (by its rank in the block list) in
    ** which the block search popped it; the start node of a search, never
    ** popped, keeps -1.  Per caller edge, the group that holds it. */
    std::vector<int32_t> groupe_de_noeud, groupe_de_arc;
    int32_t nb_groupes = 0;
    /* The centre search: per node, the round that last lowered its degree;
    ** the round's leaves, the nodes it touched, the next round's leaves. */
    std::vector<int32_t> tour_de;
    int32_t tours = 0;
    std::vector<int32_t> feuilles, touches, nouvelles;
    /* The placement of one component, in the order of its tree walk from the
    ** centre(s) (see composante_preparer). */
    struct {
        bool pret = false;                  /* false: demands are summed by walking each subtree */
        std::vector<int32_t> ordre;         /* node at each place of the walk */
        std::vector<int32_t> place;         /* place of each node in the walk, -1 off it */
        std::vector<int32_t> enfants;       /* place of the first child of each place, and the count at the end */
        std::vector<double> cumul;          /* sizes summed over the places before each */
        std::vector<int32_t> max_table;     /* largest size over [p, p + 2^j), row j at j x count */
        std::vector<int32_t> niveaux;       /* level of each place */
        std::vector<int32_t> hauteur;       /* deepest level under each place */
        std::vector<int64_t> largeur_max;   /* largest level sum strictly under each place, -1 when none */
        std::vector<int32_t> debut_profil;  /* where each place's level sums start in `profils` */
        std::vector<int64_t> profils;       /* level sums of subtrees, a long path sharing one run */
        std::vector<int64_t> plus_grande;   /* largest level sum of each subtree, its own level included */
    } arbre_plat;

    /* Row addresses of the nodes and edges as they stood when last listed
    ** (lignes_lister); rows added since, and every row once the lists are
    ** emptied, come through the vector. */
    std::vector<noeud_disposition*> lignes_noeuds;
    std::vector<arc_disposition*> lignes_arcs;

    noeud_disposition* n(int32_t i) const
    {
        return size_t(uint32_t(i)) < lignes_noeuds.size() ? lignes_noeuds[size_t(i)]
                                                          : static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(i)));
    }
    arc_disposition* a(int32_t i) const
    {
        return size_t(uint32_t(i)) < lignes_arcs.size() ? lignes_arcs[size_t(i)]
                                                        : static_cast<arc_disposition*>(vec_get_ptr(ctx, g->arcs, uint32_t(i)));
    }
    composante_disposition* c(int32_t i) const
    {
        return static_cast<composante_disposition*>(vec_get_ptr(ctx, g->composantes, uint32_t(i)));
    }
    int32_t& bloc(uint32_t i) const { return *static_cast<int32_t*>(vec_get_ptr(ctx, g->blocs, i)); }
    niveau_disposition& niveau(int32_t i) const { return *static_cast<niveau_disposition*>(vec_get_ptr(ctx, g->niveaux, uint32_t(i))); }
    int32_t nb_noeuds() const { return int32_t(vec_get_nb(ctx, g->noeuds)); }
    bool arbre(int32_t arc) const { return (a(arc)->flags & ARC_ARBRE) != 0; }
};

struct membre {
    int32_t composante, noeud;
};

/* Lists the row addresses of every node and edge: the engine reads them
** by number millions of times, and the vectors are barred for the run, so
** a row stays where it is until the run lets go of them. */
void lignes_lister(travail& t)
{
    t.lignes_noeuds.clear();
    t.lignes_arcs.clear();
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t) {
        t.lignes_noeuds.push_back(&n);
        return false;
    });
    parcourir<arc_disposition>(t.ctx, t.g->arcs, [&](arc_disposition& a, int32_t) {
        t.lignes_arcs.push_back(&a);
        return false;
    });
}

int membre_comparer(const void* a, const void* b)
{
    int32_t x = static_cast<const membre*>(a)->composante, y = static_cast<const membre*>(b)->composante;
    return (x > y) - (x < y);
}

/* ---- records -------------------------------------------------------------- */

/* trunc((diagonal + margin) x scale), raised to the minimum; never negative
** and never beyond 32 bits, whatever sizes and settings come in. */
int32_t taille_calculer(const graphe_disposition* g, taille_noeud t)
{
    double diagonale = std::sqrt(double(t.largeur) * t.largeur + double(t.hauteur) * t.hauteur);
    double taille = std::trunc((diagonale + g->marge_taille) * g->echelle);
    if (std::isnan(taille)) taille = 0;
    taille = std::max(taille, double(g->taille_min));
    return int32_t(std::clamp(taille, 0.0, double(INT32_MAX)));
}

int32_t noeud_creer(contexte_module* ctx, graphe_disposition* g, uint32_t ident, taille_noeud t, int32_t taille,
                    uint32_t flags)
{
    noeud_disposition n{};
    n.ident = ident;
    n.largeur = t.largeur;
    n.hauteur = t.hauteur;
    n.taille = taille;
    n.composante = -1;
    n.proprietaire = -1;
    n.flags = flags;
    vec_allouer(ctx, &n.adjacence, 0, sizeof(adjacence_disposition), PAS_ADJACENCE, PAS_TABLE);
    try {
        return int32_t(vec_inserer(ctx, g->noeuds, -1, &n));
    } catch (...) {
        vec_liberer(ctx, n.adjacence);
        throw;
    }
}

/* A new edge a-b in the edge vector and both adjacency lists. */
int32_t arc_creer(contexte_module* ctx, graphe_disposition* g, int32_t a, int32_t b, uint32_t flags)
{
    arc_disposition arc{a, b, flags};
    int32_t numero = int32_t(vec_inserer(ctx, g->arcs, -1, &arc));
    adjacence_disposition vers_b{numero, b}, vers_a{numero, a};
    vec_inserer(ctx, static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(a)))->adjacence, -1, &vers_b);
    vec_inserer(ctx, static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(b)))->adjacence, -1, &vers_a);
    return numero;
}

/* The edge joining a to b, -1 when none.  Two nodes share one edge at most
** and it sits in both lists: the shorter is searched, so that joining a hub
** to each of its thousands of neighbours reads each neighbour's short list. */
int32_t arc_trouver(contexte_module* ctx, const noeud_disposition* na, int32_t a, const noeud_disposition* nb, int32_t b)
{
    hmem liste = na->adjacence;
    int32_t autre = b;
    if (vec_get_nb(ctx, nb->adjacence) < vec_get_nb(ctx, liste)) {
        liste = nb->adjacence;
        autre = a;
    }
    int32_t i = vec_trouver_sub(ctx, liste, &autre, offsetof(adjacence_disposition, autre), sizeof autre);
    if (i < 0) return -1;
    adjacence_disposition e;
    vec_trf(ctx, liste, uint32_t(i), &e);
    return e.arc;
}

void arcs_effacer(travail& t, uint32_t flags)
{
    parcourir<arc_disposition>(t.ctx, t.g->arcs, [&](arc_disposition& a, int32_t) {
        a.flags &= ~flags;
        return false;
    });
}

int32_t pile_depiler(travail& t)
{
    uint32_t nb = vec_get_nb(t.ctx, t.g->pile);
    int32_t v = 0;
    vec_trf(t.ctx, t.g->pile, nb - 1, &v);
    vec_enlever(t.ctx, t.g->pile, nb - 1);
    return v;
}

void pile_vider(travail& t)
{
    vec_enlever(t.ctx, t.g->pile, 0, vec_get_nb(t.ctx, t.g->pile));
}

/* ---- 1. blocks ------------------------------------------------------------ */

/* Follows v's first edge not yet visited and marks it: its other end, or
** -1.  The walk starts where the last one stopped, so that a node joined to
** thousands is not read again from its first edge on every return to it. */
int32_t arc_libre_suivre(travail& t, int32_t v)
{
    hmem adj = t.n(v)->adjacence;
    const uint32_t nb = vec_get_nb(t.ctx, adj);
    uint32_t& i = t.curseurs[size_t(v)];
    for (; i < nb; ++i) {
        const auto* e = static_cast<const adjacence_disposition*>(vec_get_ptr(t.ctx, adj, i));
        arc_disposition* a = t.a(e->arc);
        if (a->flags & ARC_VU) continue;
        a->flags |= ARC_VU;
        return e->autre;
    }
    return -1;
}

void noeud_entrer(travail& t, int32_t v, int32_t parent, int32_t* k)
{
    noeud_disposition* n = t.n(v);
    ++*k;
    n->composante = t.g->compteur;
    n->brouillon.entier = *k;
    n->niveau = *k;
    n->proprietaire = parent;
    vec_inserer(t.ctx, t.g->pile, -1, &v);
}

/* The stack down to v, then p, as one group of the block list. */
void bloc_depiler(travail& t, int32_t v, int32_t p)
{
    int32_t entete[2] = {0, 1};
    uint32_t tete = vec_inserer(t.ctx, t.g->blocs, -1, entete, 2);
    int32_t nb = 0;
    for (;;) {
        int32_t w = pile_depiler(t);
        vec_inserer(t.ctx, t.g->blocs, -1, &w);
        t.groupe_de_noeud[size_t(w)] = t.nb_groupes;
        ++nb;
        if (w == v) break;
    }
    vec_inserer(t.ctx, t.g->blocs, -1, &p);
    t.bloc(tete) = nb + 1;
    ++t.nb_groupes;
}

/* Iterative DFS from s: DFS number in the scratch word, low point in the
** level, DFS parent in the owner. */
void blocs_parcourir(travail& t, int32_t s)
{
    pile_vider(t);
    int32_t k = 0;
    noeud_entrer(t, s, -1, &k);
    int32_t v = s;
    bool enfant_fini = false;
    for (;;) {
        int32_t w = arc_libre_suivre(t, v);
        if (w >= 0) {
            noeud_disposition* nw = t.n(w);
            if (nw->brouillon.entier != 0) {
                noeud_disposition* nv = t.n(v);
                nv->niveau = int32_t(std::min<int64_t>(nv->niveau, nw->brouillon.entier));
                continue;
            }
            /* A second subtree under the start node: it separates them. */
            if (v == s && enfant_fini) t.n(s)->flags |= NOEUD_ARTICULATION;
            noeud_entrer(t, w, v, &k);
            v = w;
            continue;
        }
        if (v == s) break;
        noeud_disposition* nv = t.n(v);
        int32_t p = nv->proprietaire;
        noeud_disposition* np = t.n(p);
        if (p != s) {
            if (nv->niveau < np->brouillon.entier) {
                np->niveau = std::min(np->niveau, nv->niveau);
            } else {
                np->flags |= NOEUD_ARTICULATION;
                bloc_depiler(t, v, p);
            }
        } else {
            bloc_depiler(t, v, p);
            enfant_fini = true;
        }
        v = p;
    }
}

void blocs_trouver(travail& t)
{
    arcs_effacer(t, ARC_VU);
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [](noeud_disposition& n, int32_t) {
        n.brouillon.entier = 0;
        return false;
    });
    t.g->compteur = 0;
    t.curseurs.assign(size_t(t.nb_noeuds()), 0);
    t.groupe_de_noeud.assign(size_t(t.nb_noeuds()), -1);
    t.nb_groupes = 0;
    for (int32_t v = 0; v < t.premier_bloc; ++v) {
        noeud_disposition* n = t.n(v);
        if (n->brouillon.entier != 0) continue;
        composante_disposition c{};
        vec_inserer(t.ctx, t.g->composantes, -1, &c);
        if (vec_get_nb(t.ctx, n->adjacence) == 0) {
            n->composante = t.g->compteur;
            int32_t groupe[3] = {1, 0, v};
            vec_inserer(t.ctx, t.g->blocs, -1, groupe, 3);
            t.groupe_de_noeud[size_t(v)] = t.nb_groupes++;
        } else {
            blocs_parcourir(t, v);
        }
        ++t.g->compteur;
    }
    /* An edge lies in the group where its end deeper in the search (the
    ** larger DFS number) was popped: that group holds both its ends, and two
    ** groups share one node at most, so it is the one group holding both. */
    t.groupe_de_arc.assign(vec_get_nb(t.ctx, t.g->arcs), -1);
    parcourir<arc_disposition>(t.ctx, t.g->arcs, [&](arc_disposition& a, int32_t i) {
        const int64_t na = t.n(a.a)->brouillon.entier, nb = t.n(a.b)->brouillon.entier;
        t.groupe_de_arc[size_t(i)] = t.groupe_de_noeud[size_t(na > nb ? a.a : a.b)];
        return false;
    });
}

/* ---- 2. block-cut tree ---------------------------------------------------- */

/* Makes a-b a tree edge, creating it when the caller gave none. */
void arc_arbre_ajouter(travail& t, int32_t a, int32_t b)
{
    noeud_disposition* na = t.n(a);
    int32_t arc = arc_trouver(t.ctx, na, a, t.n(b), b);
    if (arc >= 0) t.a(arc)->flags |= ARC_ARBRE;
    else arc_creer(t.ctx, t.g, a, b, ARC_ARBRE);
    ++na->degre_arbre;
    ++t.n(b)->degre_arbre;
}

bool pont(int32_t nb, int32_t nb_articulations) { return nb == 2 && nb_articulations == 2; }

void arbre_blocs_construire(travail& t)
{
    const uint32_t fin = vec_get_nb(t.ctx, t.g->blocs);
    for (uint32_t i = 0; i < fin; i += 2 + uint32_t(t.bloc(i))) {
        int32_t nb = t.bloc(i), nb_articulations = 0;
        for (int32_t j = 0; j < nb; ++j) {
            int32_t v = t.bloc(i + 2 + uint32_t(j));
            noeud_disposition* n = t.n(v);
            if (!(n->flags & NOEUD_ARTICULATION)) continue;
            ++nb_articulations;
            n->flags |= NOEUD_BLOC;
            n->proprietaire = v;
        }
        t.bloc(i + 1) = nb_articulations;
        if (!pont(nb, nb_articulations)) noeud_creer(t.ctx, t.g, 0, taille_noeud{0, 0}, 0, NOEUD_BLOC);
    }
    int32_t bloc = t.premier_bloc;
    for (uint32_t i = 0; i < fin; i += 2 + uint32_t(t.bloc(i))) {
        int32_t nb = t.bloc(i);
        if (pont(nb, t.bloc(i + 1))) {
            arc_arbre_ajouter(t, t.bloc(i + 2), t.bloc(i + 3));
            continue;
        }
        /* The block node is new and meets each articulation point once:
        ** none of its edges can exist yet, so none is looked for. */
        for (int32_t j = 0; j < nb; ++j) {
            int32_t v = t.bloc(i + 2 + uint32_t(j));
            noeud_disposition* n = t.n(v);
            if (n->flags & NOEUD_ARTICULATION) {
                arc_creer(t.ctx, t.g, v, bloc, ARC_ARBRE);
                ++n->degre_arbre;
                ++t.n(bloc)->degre_arbre;
            } else {
                n->proprietaire = bloc;
            }
        }
        t.n(bloc)->composante = t.n(t.bloc(i + 1 + uint32_t(nb)))->composante;
        ++bloc;
    }
}

/* ---- 3, 6. tree centres --------------------------------------------------- */

/* Peels a component's tree round by round, from the leaves in: a round
** takes every node whose current degree (the level) is 1, lowers its next
** degree (the scratch) and that of the other end of its first tree edge not
** yet visited.  The nodes a round leaves with more than one edge are the
** component's count; those of them left with one edge become its remembered
** leaves, in node order (centre 1 the last); one left with none is the only
** centre.  Each round reads only its own leaves and the nodes they touched,
** so a long chain costs its length, not its length squared.  The members
** are m[0, nb), in node order. */
void centres_peler(travail& t, composante_disposition* c, int32_t composante, uint32_t masque, const membre* m, uint32_t nb)
{
    t.feuilles.clear();
    int64_t restants = 0;   /* members whose current degree exceeds 1 */
    for (uint32_t i = 0; i < nb; ++i) {
        const int32_t niveau = t.n(m[i].noeud)->niveau;
        if (niveau == 1) t.feuilles.push_back(m[i].noeud);
        else if (niveau > 1) ++restants;
    }
    for (;;) {
        /* Only a graph that is not a tree peels nothing: keep the leaves found. */
        if (t.feuilles.empty()) {
            c->nb_centres = c->centre2 >= 0 && c->centre2 != c->centre1 ? 2 : 1;
            return;
        }
        const int32_t tour = ++t.tours;
        t.touches.clear();
        for (int32_t v : t.feuilles) {
            noeud_disposition* n = t.n(v);
            --n->brouillon.entier;
            parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
                arc_disposition* a = t.a(e.arc);
                if (!(a->flags & ARC_ARBRE) || (a->flags & ARC_VU)) return false;
                a->flags |= ARC_VU;
                --t.n(e.autre)->brouillon.entier;
                if (t.tour_de[size_t(e.autre)] != tour) {
                    t.tour_de[size_t(e.autre)] = tour;
                    t.touches.push_back(e.autre);
                }
                return true;
            });
        }
        /* The count: a member that no leaf touched keeps its degree. */
        std::sort(t.touches.begin(), t.touches.end());
        t.nouvelles.clear();
        int64_t sortants = 0;
        for (int32_t v : t.touches) {
            noeud_disposition* n = t.n(v);
            if (!(n->flags & masque) || n->composante != composante || n->niveau <= 1) continue;
            if (n->brouillon.entier == 0) {
                c->nb_centres = 1;
                c->centre1 = v;
                c->centre2 = -1;
                return;
            }
            if (n->brouillon.entier > 1) continue;
            ++sortants;
            if (n->brouillon.entier == 1) {
                c->centre2 = c->centre1;
                c->centre1 = v;
                t.nouvelles.push_back(v);
            }
        }
        c->nb_centres = int32_t(restants);
        for (int32_t v : t.feuilles) {
            noeud_disposition* n = t.n(v);
            n->niveau = int32_t(n->brouillon.entier);
        }
        for (int32_t v : t.touches) {
            noeud_disposition* n = t.n(v);
            if ((n->flags & masque) && n->composante == composante) n->niveau = int32_t(n->brouillon.entier);
        }
        if (restants <= 2) return;
        restants -= sortants;
        std::swap(t.feuilles, t.nouvelles);
    }
}

/* Centres of the tree formed by the nodes flagged with a bit of `masque`
** and their tree edges: current degree in the level, next in the scratch. */
void arbre_centres_trouver(travail& t, uint32_t masque)
{
    arcs_effacer(t, ARC_VU);
    parcourir<composante_disposition>(t.ctx, t.g->composantes, [](composante_disposition& c, int32_t) {
        c.nb_centres = 0;
        return false;
    });
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t v) {
        if (!(n.flags & masque)) return false;
        n.niveau = n.degre_arbre;
        n.brouillon.entier = n.degre_arbre;
        composante_disposition* c = t.c(n.composante);
        ++c->nb_centres;
        if (n.degre_arbre < 2) {
            c->centre2 = c->centre1;
            c->centre1 = v;
        }
        return false;
    });
    /* The members of the components that need peeling, grouped by component
    ** and in node order inside each, so that a round walks only its own. */
    vec_enlever(t.ctx, t.membres, 0, vec_get_nb(t.ctx, t.membres));
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t v) {
        if ((n.flags & masque) && t.c(n.composante)->nb_centres > 2) {
            membre m{n.composante, v};
            vec_inserer(t.ctx, t.membres, -1, &m);
        }
        return false;
    });
    vec_trier(t.ctx, t.membres, membre_comparer);
    const uint32_t nb = vec_get_nb(t.ctx, t.membres);
    std::vector<membre> membres(nb);
    for (uint32_t i = 0; i < nb; ++i) vec_trf(t.ctx, t.membres, i, &membres[i]);
    t.tour_de.assign(size_t(t.nb_noeuds()), 0);
    for (uint32_t debut = 0, fin; debut < nb; debut = fin) {
        const int32_t composante = membres[debut].composante;
        for (fin = debut + 1; fin < nb && membres[fin].composante == composante; ++fin) {}
        composante_disposition* c = t.c(composante);
        if (c->nb_centres > 2) centres_peler(t, c, composante, masque, membres.data() + debut, fin - debut);
    }
}

/* ---- 4, 7. BFS levels ----------------------------------------------------- */

void niveau_enfiler(travail& t, int32_t v, int32_t niveau, int32_t parent)
{
    noeud_disposition* n = t.n(v);
    n->niveau = niveau;
    n->brouillon.entier = parent;
    vec_inserer(t.ctx, t.g->pile, -1, &v);
}

void arbre_niveaux_calculer(travail& t)
{
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [](noeud_disposition& n, int32_t) {
        n.niveau = -1;
        return false;
    });
    int32_t plus_profond = -1;
    const int32_t nb_composantes = int32_t(vec_get_nb(t.ctx, t.g->composantes));
    for (int32_t ci = 0; ci < nb_composantes; ++ci) {
        composante_disposition* c = t.c(ci);
        if (c->nb_centres == 0) continue;
        pile_vider(t);
        niveau_enfiler(t, c->centre1, 0, -1);
        if (c->nb_centres == 2 && t.n(c->centre2)->niveau < 0) niveau_enfiler(t, c->centre2, 0, -1);
        int32_t dernier = c->centre1;
        for (uint32_t tete = 0; tete < vec_get_nb(t.ctx, t.g->pile); ++tete) {
            int32_t u = *static_cast<int32_t*>(vec_get_ptr(t.ctx, t.g->pile, tete));
            int32_t niveau = t.n(u)->niveau;
            dernier = u;
            parcourir<adjacence_disposition>(t.ctx, t.n(u)->adjacence, [&](adjacence_disposition& e, int32_t) {
                if (t.arbre(e.arc) && t.n(e.autre)->niveau == -1) niveau_enfiler(t, e.autre, niveau + 1, u);
                return false;
            });
        }
        c->profondeur = t.n(dernier)->niveau;
        plus_profond = std::max(plus_profond, c->profondeur);
    }
    t.g->nb_niveaux = plus_profond + 1;
}

/* ---- 5. spanning trees inside blocks -------------------------------------- */

/* Detaches every block node from the block-cut tree.  Their edges are
** marked first, then each articulation point's list is compacted once:
** taking the rows out one by one would read a hub's whole list again for
** each of its blocks.  The rows left keep their order. */
void noeuds_arcs_retirer(travail& t)
{
    const int32_t nb_noeuds = t.nb_noeuds();
    std::vector<int32_t> voisins;
    std::vector<char> note(size_t(nb_noeuds), 0);
    for (int32_t v = t.premier_bloc; v < nb_noeuds; ++v) {
        noeud_disposition* n = t.n(v);
        if ((n->flags & (NOEUD_BLOC | NOEUD_ARTICULATION)) != NOEUD_BLOC) continue;
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
            --t.n(e.autre)->degre_arbre;
            t.a(e.arc)->flags |= ARC_RETIRE;
            if (!note[size_t(e.autre)]) {
                note[size_t(e.autre)] = 1;
                voisins.push_back(e.autre);
            }
            return false;
        });
        vec_enlever(t.ctx, n->adjacence, 0, vec_get_nb(t.ctx, n->adjacence));
        n->degre_arbre = 0;
        n->flags &= ~NOEUD_BLOC;
    }
    std::vector<adjacence_disposition> gardees;
    for (int32_t v : voisins) {
        hmem adj = t.n(v)->adjacence;
        gardees.clear();
        parcourir<adjacence_disposition>(t.ctx, adj, [&](adjacence_disposition& e, int32_t) {
            if (!(t.a(e.arc)->flags & ARC_RETIRE)) gardees.push_back(e);
            return false;
        });
        vec_enlever(t.ctx, adj, 0, vec_get_nb(t.ctx, adj));
        if (!gardees.empty()) vec_inserer(t.ctx, adj, -1, gardees.data(), uint32_t(gardees.size()));
    }
}

int32_t ensemble_racine(travail& t, int32_t v)
{
    int32_t r = v;
    while (t.n(r)->brouillon.entier >= 0) r = int32_t(t.n(r)->brouillon.entier);
    while (v != r) {
        noeud_disposition* n = t.n(v);
        int32_t suivant = int32_t(n->brouillon.entier);
        n->brouillon.entier = r;
        v = suivant;
    }
    return r;
}

/* Joins the sets of a and b: false when they were one already. */
bool ensembles_unir(travail& t, int32_t a, int32_t b)
{
    int32_t ra = ensemble_racine(t, a), rb = ensemble_racine(t, b);
    if (ra == rb) return false;
    noeud_disposition* na = t.n(ra);
    noeud_disposition* nb = t.n(rb);
    if (-nb->brouillon.entier > -na->brouillon.entier) {
        nb->brouillon.entier += na->brouillon.entier;
        na->brouillon.entier = rb;
    } else {
        na->brouillon.entier += nb->brouillon.entier;
        nb->brouillon.entier = ra;
    }
    return true;
}

/* The spanning tree of the block group at `i` of the block list, whose
** block node is `bloc` and whose edges are arcs[0, nb_arcs): Kruskal over
** them, preferring those at the articulation point towards the centre and
** avoiding the others. */
void bloc_arbre_choisir(travail& t, uint32_t i, int32_t bloc, const int32_t* arcs, size_t nb_arcs)
{
    const int32_t nb = t.bloc(i);
    auto membre_de = [&](int32_t j) { return t.bloc(i + 2 + uint32_t(j)); };
    const int32_t niveau_bloc = t.n(bloc)->niveau;
    int32_t parent = -1;
    for (int32_t j = 0; j < nb; ++j) {
        noeud_disposition* n = t.n(membre_de(j));
        n->flags |= NOEUD_VU;
        n->brouillon.entier = -1;
        if (parent < 0 && niveau_bloc > 0 && (n->flags & NOEUD_ARTICULATION) && n->niveau == niveau_bloc - 1)
            parent = membre_de(j);
    }
    /* The edges with both ends in the group, each once (edge flag 1).  They
    ** come from the block search, not from the members' lists: a hub in
    ** thousands of blocks would have its whole list read for each.  The
    ** order they are listed in does not matter: the sort below is total. */
    vec_enlever(t.ctx, t.candidats, 0, vec_get_nb(t.ctx, t.candidats));
    int64_t total = 0, aux_articulations = 0;
    for (size_t j = 0; j < nb_arcs; ++j) {
        arc_disposition* a = t.a(arcs[j]);
        noeud_disposition* bout_a = t.n(a->a);
        noeud_disposition* bout_b = t.n(a->b);
        if (!(bout_a->flags & bout_b->flags & NOEUD_VU) || (a->flags & ARC_VU)) continue;
        a->flags |= ARC_VU;
        candidat_disposition c{int64_t(bout_a->degre) + bout_b->degre, arcs[j], 0};
        total += c.poids;
        if ((bout_a->flags | bout_b->flags) & NOEUD_ARTICULATION) aux_articulations += c.poids;
        vec_inserer(t.ctx, t.candidats, -1, &c);
    }
    parcourir<candidat_disposition>(t.ctx, t.candidats, [&](candidat_disposition& c, int32_t) {
        const arc_disposition* a = t.a(c.arc);
        uint32_t fa = t.n(a->a)->flags, fb = t.n(a->b)->flags;
        if (parent >= 0 && (a->a == parent || a->b == parent))
            c.poids = (fa & fb & NOEUD_ARTICULATION) ? -c.poids : c.poids + total;
        if ((fa | fb) & NOEUD_ARTICULATION) c.poids -= aux_articulations;
        return false;
    });
    vec_trier(t.ctx, t.candidats, arc_poids_comparer);
    int32_t pris = 0;
    parcourir<candidat_disposition>(t.ctx, t.candidats, [&](candidat_disposition& c, int32_t) {
        if (pris >= nb - 1) return true;
        arc_disposition* a = t.a(c.arc);
        if (ensembles_unir(t, a->a, a->b)) {
            a->flags |= ARC_ARBRE;
            ++t.n(a->a)->degre_arbre;
            ++t.n(a->b)->degre_arbre;
            ++pris;
        }
        return false;
    });
    for (int32_t j = 0; j < nb; ++j) t.n(membre_de(j))->flags &= ~NOEUD_VU;
}

void blocs_arbres_choisir(travail& t)
{
    noeuds_arcs_retirer(t);
    arcs_effacer(t, ARC_VU | ARC_RETIRE);
    /* The caller's edges by group, in edge order inside each. */
    std::vector<int32_t> debut(size_t(t.nb_groupes) + 1, 0), arcs(t.groupe_de_arc.size());
    for (int32_t g : t.groupe_de_arc)
        if (g >= 0) ++debut[size_t(g) + 1];
    for (size_t g = 0; g < size_t(t.nb_groupes); ++g) debut[g + 1] += debut[g];
    std::vector<int32_t> suivant(debut.begin(), debut.end() - 1);
    for (size_t i = 0; i < t.groupe_de_arc.size(); ++i)
        if (t.groupe_de_arc[i] >= 0) arcs[size_t(suivant[size_t(t.groupe_de_arc[i])]++)] = int32_t(i);
    const uint32_t fin = vec_get_nb(t.ctx, t.g->blocs);
    int32_t bloc = t.premier_bloc;
    size_t groupe = 0;
    for (uint32_t i = 0; i < fin; i += 2 + uint32_t(t.bloc(i)), ++groupe) {
        if (pont(t.bloc(i), t.bloc(i + 1))) continue;
        bloc_arbre_choisir(t, i, bloc++, arcs.data() + debut[groupe], size_t(debut[groupe + 1] - debut[groupe]));
    }
}

/* ---- 8. radial placement -------------------------------------------------- */

/* Fills the per-level table from the subtree under c, walked on the tail of
** the stack vector (the queue of the placement keeps its head); answers the
** subtree's deepest level. */
int32_t sous_arbre_niveaux(travail& t, int32_t c)
{
    const uint32_t base = vec_get_nb(t.ctx, t.g->pile);
    vec_inserer(t.ctx, t.g->pile, -1, &c);
    int32_t k = t.n(c)->niveau;
    while (vec_get_nb(t.ctx, t.g->pile) > base) {
        int32_t u = pile_depiler(t);
        noeud_disposition* n = t.n(u);
        niveau_disposition& e = t.niveau(n->niveau);
        e.plus_grande = std::max(e.plus_grande, double(n->taille));
        e.somme += n->taille;
        k = std::max(k, n->niveau);
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& a, int32_t) {
            if (t.arbre(a.arc) && t.n(a.autre)->niveau > n->niveau) vec_inserer(t.ctx, t.g->pile, -1, &a.autre);
            return false;
        });
    }
    return k;
}

/* The angle child c needs, level by level, seen from a parent at `rayon`. */
double demande_calculer(travail& t, int32_t c, double rayon, int32_t taille_parent)
{
    vec_fill(t.ctx, t.g->niveaux, 0, uint32_t(t.g->nb_niveaux), nullptr);
    const int32_t k = sous_arbre_niveaux(t, c);
    const int32_t niveau_c = t.n(c)->niveau;
    const int32_t facteur = (t.g->nb_niveaux / 2 - niveau_c) + 1 + k;
    double r = rayon, precedent = taille_parent, demande = 0;
    /* Levels past k are empty: they would add nothing to the demand. */
    for (int32_t l = niveau_c; l <= k; ++l) {
        const niveau_disposition& e = t.niveau(l);
        r += (precedent + e.plus_grande) * 0.5;
        if (r > 0) demande = std::max(demande, facteur * e.somme * DEGRES_PAR_RADIAN / r);
        precedent = e.plus_grande;
    }
    return demande;
}

/* Lays one component's tree out flat for the demands, in the order of the
** placement's walk (the centre or centres, then each node's children, the
** tree neighbours one level out, in adjacency order).  In that order the
** nodes of a subtree at one level are one run of places, and the children
** of the run [a, b) are the run [enfants[a], enfants[b]): a subtree's level
** sums and largest sizes come from running sums and a table of maxima
** without walking it.  Its level sums, built once from the leaves up
** (the tallest child's run shared with its parent, the others added in),
** give each subtree the largest sum of its deeper levels, which bounds what
** those levels can still ask.  Any shape that is not such a tree, or sizes
** whose sums would not be exact in a double, leave `pret` false: the
** demands are then summed by walking each subtree. */
void composante_preparer(travail& t, const composante_disposition* c)
{
    auto& a = t.arbre_plat;
    a.pret = false;
    for (int32_t v : a.ordre) a.place[size_t(v)] = -1;
    a.ordre.clear();
    a.enfants.clear();
    if (a.place.size() != size_t(t.nb_noeuds())) a.place.assign(size_t(t.nb_noeuds()), -1);
    bool arbre = true;
    auto entrer = [&](int32_t v) {
        if (v < 0 || size_t(v) >= a.place.size() || a.place[size_t(v)] >= 0) {
            arbre = false;
            return;
        }
        a.place[size_t(v)] = int32_t(a.ordre.size());
        a.ordre.push_back(v);
    };
    entrer(c->centre1);
    if (c->nb_centres == 2) entrer(c->centre2);
    std::vector<int32_t>& niveaux = a.niveaux;
    niveaux.clear();
    for (size_t p = 0; p < a.ordre.size() && arbre; ++p) {
        const noeud_disposition* n = t.n(a.ordre[p]);
        niveaux.push_back(n->niveau);
        a.enfants.push_back(int32_t(a.ordre.size()));
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
            const int32_t niveau = t.n(e.autre)->niveau;
            if (!t.arbre(e.arc) || niveau <= n->niveau) return false;
            if (niveau != n->niveau + 1) arbre = false;
            entrer(e.autre);
            return !arbre;
        });
    }
    if (!arbre) return;
    const size_t nb = a.ordre.size();
    a.enfants.push_back(int32_t(nb));
    a.cumul.assign(nb + 1, 0);
    for (size_t p = 0; p < nb; ++p) a.cumul[p + 1] = a.cumul[p] + t.n(a.ordre[p])->taille;
    if (!(a.cumul[nb] < 9007199254740992.0)) return;   /* 2^53: past it, sums round */
    /* Row j: the largest size over [p, p + 2^j). */
    size_t rangs = 1;
    while ((size_t(1) << rangs) <= nb) ++rangs;
    a.max_table.resize(rangs * nb);
    for (size_t p = 0; p < nb; ++p) a.max_table[p] = t.n(a.ordre[p])->taille;
    for (size_t j = 1; j < rangs; ++j) {
        const int32_t* avant = a.max_table.data() + (j - 1) * nb;
        int32_t* rang = a.max_table.data() + j * nb;
        const size_t demi = size_t(1) << (j - 1);
        for (size_t p = 0; p + 2 * demi <= nb; ++p) rang[p] = std::max(avant[p], avant[p + demi]);
    }
    /* Heights from the leaves up; a child's places follow its parent's. */
    a.hauteur.assign(niveaux.begin(), niveaux.end());
    for (size_t p = nb; p-- > 0;)
        for (int32_t f = a.enfants[p]; f < a.enfants[p + 1]; ++f) a.hauteur[p] = std::max(a.hauteur[p], a.hauteur[size_t(f)]);
    /* Each place's level sums, from its own level down, at debut_profil: the
    ** tallest child's just after its parent's, the others in runs of their own. */
    auto plus_haut = [&](size_t p) {
        int32_t h = a.enfants[p];
        for (int32_t f = h + 1; f < a.enfants[p + 1]; ++f)
            if (a.hauteur[size_t(f)] > a.hauteur[size_t(h)]) h = f;
        return h;
    };
    a.debut_profil.assign(nb, 0);
    int32_t longueur = 0;
    for (size_t p = 0; p < nb; ++p) {
        if (p < size_t(c->nb_centres == 2 ? 2 : 1)) {
            a.debut_profil[p] = longueur;
            longueur += a.hauteur[p] - niveaux[p] + 1;
        }
        if (a.enfants[p] == a.enfants[p + 1]) continue;
        const int32_t h = plus_haut(p);
        for (int32_t f = a.enfants[p]; f < a.enfants[p + 1]; ++f) {
            if (f == h) {
                a.debut_profil[size_t(f)] = a.debut_profil[p] + 1;
            } else {
                a.debut_profil[size_t(f)] = longueur;
                longueur += a.hauteur[size_t(f)] - niveaux[size_t(f)] + 1;
            }
        }
    }
    a.profils.assign(size_t(longueur), 0);
    a.largeur_max.assign(nb, -1);
    std::vector<int64_t>& plus_grande = a.plus_grande;
    plus_grande.assign(nb, 0);
    for (size_t p = nb; p-- > 0;) {
        const int64_t taille = t.n(a.ordre[p])->taille;
        int64_t* profil = a.profils.data() + a.debut_profil[p];
        if (a.enfants[p] < a.enfants[p + 1]) {
            const int32_t h = plus_haut(p);
            int64_t largeur = plus_grande[size_t(h)];
            for (int32_t f = a.enfants[p]; f < a.enfants[p + 1]; ++f) {
                if (f == h) continue;
                const int64_t* sous = a.profils.data() + a.debut_profil[size_t(f)];
                for (int32_t i = 0; i <= a.hauteur[size_t(f)] - niveaux[size_t(f)]; ++i) {
                    profil[1 + i] += sous[i];
                    largeur = std::max(largeur, profil[1 + i]);
                }
            }
            a.largeur_max[p] = largeur;
        }
        profil[0] = taille;
        plus_grande[p] = std::max(a.largeur_max[p], taille);
    }
    a.pret = true;
}

/* What demande_calculer answers, from the flat tree: the same sums level
** by level in the same order, so the same double at every step; it stops
** once even the widest deeper level, seen from the radius reached, would
** ask no more than the demand found (the radius only grows). */
double demande_rapide(travail& t, int32_t c, double rayon, int32_t taille_parent)
{
    const auto& a = t.arbre_plat;
    const int32_t p = a.place[size_t(c)];
    const int32_t niveau_c = t.n(c)->niveau;
    const int32_t k = a.hauteur[size_t(p)];
    const int32_t facteur = (t.g->nb_niveaux / 2 - niveau_c) + 1 + k;
    const double borne = double(a.largeur_max[size_t(p)]);
    const size_t nb = a.ordre.size();
    double r = rayon, precedent = taille_parent, demande = 0;
    int32_t debut = p, fin = p + 1;
    for (int32_t l = niveau_c; l <= k; ++l) {
        const double somme = a.cumul[size_t(fin)] - a.cumul[size_t(debut)];
        const uint32_t j = uint32_t(std::bit_width(uint32_t(fin - debut))) - 1;
        const double plus_grande = std::max(a.max_table[j * nb + size_t(debut)], a.max_table[j * nb + size_t(fin) - (size_t(1) << j)]);
        r += (precedent + plus_grande) * 0.5;
        if (r > 0) demande = std::max(demande, facteur * somme * DEGRES_PAR_RADIAN / r);
        precedent = plus_grande;
        if (l < k && r > 0 && facteur > 0 && facteur * borne * DEGRES_PAR_RADIAN / r <= demande) break;
        debut = a.enfants[size_t(debut)];
        fin = a.enfants[size_t(fin)];
    }
    return demande;
}

double milieu_de(const noeud_disposition* n) { return n->angle_debut + (n->angle_fin - n->angle_debut) * 0.5; }

/* Children with most edges to the middle of their owner's run: going back
** over the run, every entry at an odd place of the list goes to the run's
** end.  So the run becomes its entries that stay, in order, then those
** moved, last moved last: written so in one pass instead of moving rows. */
void freres_alterner(travail& t)
{
    const uint32_t nb = vec_get_nb(t.ctx, t.freres);
    std::vector<frere_disposition> f(nb), ordre;
    ordre.reserve(nb);
    for (uint32_t i = 0; i < nb; ++i) vec_trf(t.ctx, t.freres, i, &f[i]);
    for (uint32_t debut = 0, fin; debut < nb; debut = fin) {
        for (fin = debut + 1; fin < nb && f[fin].proprietaire == f[debut].proprietaire; ++fin) {}
        auto deplace = [&](uint32_t i) { return (i & 1) && i != fin - 1; };
        for (uint32_t i = debut; i < fin; ++i)
            if (!deplace(i)) ordre.push_back(f[i]);
        for (uint32_t i = fin; i-- > debut;)
            if (deplace(i)) ordre.push_back(f[i]);
    }
    for (uint32_t i = 0; i < nb; ++i) vec_trf(t.ctx, t.freres, i, &ordre[i], VEC_ECRIRE);
}

/* Demands of N's children (tree neighbours one level out); when N has a
** sector, the children's sectors and radii too.  Answers the total demand,
** 180 when it is 0. */
double secteurs_attribuer(travail& t, int32_t numero)
{
    noeud_disposition* n = t.n(numero);
    double total = 0;
    int32_t nb_enfants = 0;
    parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
        noeud_disposition* c = t.n(e.autre);
        if (!t.arbre(e.arc) || c->niveau <= n->niveau) return false;
        double d = t.arbre_plat.pret ? demande_rapide(t, e.autre, n->rayon, n->taille)
                                     : demande_calculer(t, e.autre, n->rayon, n->taille);
        c->brouillon.demande = d;
        total += d;
        ++nb_enfants;
        return false;
    });
    if (nb_enfants > 0 && n->angle_debut < n->angle_fin) {
        vec_enlever(t.ctx, t.freres, 0, vec_get_nb(t.ctx, t.freres));
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
            noeud_disposition* c = t.n(e.autre);
            if (!t.arbre(e.arc) || c->niveau <= n->niveau) return false;
            frere_disposition f{e.autre, c->degre, c->proprietaire};
            vec_inserer(t.ctx, t.freres, -1, &f);
            return false;
        });
        frere_disposition sentinelle{-1, 0, INT32_MAX};
        vec_inserer(t.ctx, t.freres, -1, &sentinelle);
        vec_trier(t.ctx, t.freres, frere_cle_comparer);
        freres_alterner(t);

        const double etendue = n->angle_fin - n->angle_debut, milieu = n->angle_debut + etendue * 0.5;
        double a = n->angle_debut, rayon_precedent = n->rayon;
        noeud_disposition *dernier_premiere = nullptr, *premier_seconde = nullptr;
        const uint32_t nb = vec_get_nb(t.ctx, t.freres) - 1;
        for (uint32_t i = 0; i < nb; ++i) {
            noeud_disposition* c = t.n(static_cast<frere_disposition*>(vec_get_ptr(t.ctx, t.freres, i))->noeud);
            /* Subtrees of zero-size boxes need no angle: share it evenly. */
            double part = total > 0 ? c->brouillon.demande / total : 1.0 / nb_enfants;
            c->angle_debut = a;
            c->angle_fin = a + etendue * part;
            double sinus = std::sin((c->angle_fin - c->angle_debut) * DEMI_RADIANS);
            double rayon = sinus > 0 ? (c->taille / 2) / sinus : 0;
            rayon = std::max(rayon, double((int64_t(c->taille) + n->taille) / 2) + n->rayon);
            if (milieu_de(c) <= milieu) {
                rayon = std::max(rayon, rayon_precedent);
                dernier_premiere = c;
            }
            c->rayon = rayon;
            a = c->angle_fin;
            rayon_precedent = rayon;
        }
        rayon_precedent = n->rayon;
        for (uint32_t i = nb; i-- > 0;) {
            noeud_disposition* c = t.n(static_cast<frere_disposition*>(vec_get_ptr(t.ctx, t.freres, i))->noeud);
            if (milieu_de(c) <= milieu) continue;
            c->rayon = std::max(c->rayon, rayon_precedent);
            premier_seconde = c;
            rayon_precedent = c->rayon;
        }
        if (nb > 1 && dernier_premiere && premier_seconde) {
            double r = std::max(dernier_premiere->rayon, premier_seconde->rayon);
            dernier_premiere->rayon = premier_seconde->rayon = r;
        }
    }
    return total > 0 ? total : 180;
}

/* Radius of a centre that takes `angle` degrees: half of `rayon` seen under
** half the angle. */
double rayon_centre(double rayon, double angle)
{
    double sinus = std::sin(angle * DEMI_RADIANS);
    return sinus > 0 ? rayon * 0.5 / sinus : rayon * 0.5;
}

void centres_placer(travail& t, const composante_disposition* c)
{
    noeud_disposition* n1 = t.n(c->centre1);
    if (c->nb_centres != 2) {
        n1->rayon = 0;
        n1->angle_debut = 0;
        n1->angle_fin = 360;
        vec_inserer(t.ctx, t.g->pile, -1, &c->centre1);
        return;
    }
    noeud_disposition* n2 = t.n(c->centre2);
    const double rayon = std::max(n1->taille, n2->taille);
    n1->rayon = n2->rayon = rayon;
    n1->angle_debut = n1->angle_fin = n2->angle_debut = n2->angle_fin = 0;
    /* Each side's demand without the other centre. */
    int32_t niveau = n2->niveau;
    n2->niveau = -1;
    const double d1 = secteurs_attribuer(t, c->centre1);
    n2->niveau = niveau;
    niveau = n1->niveau;
    n1->niveau = -1;
    const double d2 = secteurs_attribuer(t, c->centre2);
    n1->niveau = niveau;
    const double a = d1 * 360 / (d2 + d1);
    n1->angle_fin = n2->angle_debut = a;
    n2->angle_fin = 360;
    n1->rayon = rayon_centre(rayon, a);
    n2->rayon = rayon_centre(rayon, 360 - a);
    vec_inserer(t.ctx, t.g->pile, -1, &c->centre1);
    vec_inserer(t.ctx, t.g->pile, -1, &c->centre2);
}

double borner(double v) { return std::isnan(v) ? 0 : std::clamp(v, -2147483648.0, 2147483647.0); }

void disposition_radiale(travail& t)
{
    vec_fill(t.ctx, t.g->niveaux, 0, uint32_t(std::max(t.g->nb_niveaux, 0)), nullptr);
    vue vue_niveaux(t.ctx, &t.g->vue_niveaux, t.g->niveaux);
    parcourir<composante_disposition>(t.ctx, t.g->composantes, [](composante_disposition& c, int32_t) {
        c.y_min = 2147483647.0;
        c.y_max = -2147483647.0;
        return false;
    });
    double largeur_max = 0, hauteur_max = 0, x_min = 2147483647.0;
    const int32_t nb_composantes = int32_t(vec_get_nb(t.ctx, t.g->composantes));
    for (int32_t ci = 0; ci < nb_composantes; ++ci) {
        composante_disposition* c = t.c(ci);
        if (c->nb_centres == 0) continue;
        pile_vider(t);
        composante_preparer(t, c);
        centres_placer(t, c);
        for (uint32_t tete = 0; tete < vec_get_nb(t.ctx, t.g->pile); ++tete) {
            const int32_t u = *static_cast<int32_t*>(vec_get_ptr(t.ctx, t.g->pile, tete));
            secteurs_attribuer(t, u);
            noeud_disposition* n = t.n(u);
            const double m = (n->angle_debut + n->angle_fin) * DEMI_RADIANS;
            n->x = std::cos(m) * n->rayon;
            n->y = std::sin(m) * n->rayon;
            largeur_max = std::max(largeur_max, double(n->largeur));
            hauteur_max = std::max(hauteur_max, double(n->hauteur));
            x_min = std::min(x_min, n->x);
            c->y_min = std::min(c->y_min, n->y);
            c->y_max = std::max(c->y_max, n->y);
            parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
                if (t.arbre(e.arc) && t.n(e.autre)->niveau > n->niveau) vec_inserer(t.ctx, t.g->pile, -1, &e.autre);
                return false;
            });
        }
    }
    /* Components one under the other; the smallest y becomes the offset. */
    double decalage = 0;
    parcourir<composante_disposition>(t.ctx, t.g->composantes, [&](composante_disposition& c, int32_t) {
        if (c.y_min > c.y_max) c.y_min = c.y_max = 0;   /* no node placed */
        const double etendue = c.y_max - c.y_min;
        c.y_min = decalage;
        decalage += etendue + t.g->marge_y + hauteur_max;
        return false;
    });
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t) {
        if (!(n.flags & NOEUD_APPELANT)) return false;
        const composante_disposition* c = t.c(n.composante);
        n.x = borner((n.x - x_min) + largeur_max * 0.5 + t.g->marge_x);
        n.y = borner((c->y_max - n.y) + c->y_min + hauteur_max * 0.5 + t.g->marge_y);
        return false;
    });
}

/* ---- 9. reporting --------------------------------------------------------- */

/* The drawn tree as the along-the-tree test reads it: each node's tree
** neighbours in adjacency order, and every node's place, in flat arrays.  A
** walk reads every tree neighbour of each node it passes (the first one
** that keeps on the line wins, in that order), so a hub is read whole for
** each of its edges off the tree: reading it here costs no handle checks
** and skips the edges off the tree. */
struct arbre_trace {
    std::vector<int32_t> debut;      /* node v's neighbours: voisins[debut[v], debut[v + 1]) */
    std::vector<int32_t> voisins;
    std::vector<double> x, y;
};

void arbre_tracer(travail& t, arbre_trace& a)
{
    const int32_t nb = t.nb_noeuds();
    a.debut.assign(size_t(nb) + 1, 0);
    a.voisins.clear();
    a.x.resize(size_t(nb));
    a.y.resize(size_t(nb));
    parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t v) {
        a.x[size_t(v)] = n.x;
        a.y[size_t(v)] = n.y;
        parcourir<adjacence_disposition>(t.ctx, n.adjacence, [&](adjacence_disposition& e, int32_t) {
            if (t.arbre(e.arc)) a.voisins.push_back(e.autre);
            return false;
        });
        a.debut[size_t(v) + 1] = int32_t(a.voisins.size());
        return false;
    });
}

/* Whether the straight line a-b runs along the drawn tree: a walk from a
** over tree edges that keeps closing on b and keeps on the line's course. */
int arc_longe_arbre(const arbre_trace& t, int32_t a, int32_t b)
{
    const double xb = t.x[size_t(b)], yb = t.y[size_t(b)];
    const double dx = xb - t.x[size_t(a)], dy = yb - t.y[size_t(a)];
    double d2 = dx * dx + dy * dy;
    const bool vertical = std::fabs(dx) < SEUIL_DROIT;
    const bool horizontal = !vertical && std::fabs(dy) < SEUIL_DROIT;
    const double pente = vertical || horizontal ? 0 : dy / dx;
    int resultat = 1;
    int32_t courant = a;
    /* A path of the tree visits each node once at most; a walk longer than
    ** that circles between nodes at equal distance and never reaches b. */
    for (int32_t pas = int32_t(t.x.size()); d2 > 0; --pas) {
        if (pas <= 0) return 0;
        resultat = 0;
        int32_t candidat = courant;
        for (int32_t i = t.debut[size_t(courant)]; i < t.debut[size_t(courant) + 1]; ++i) {
            const int32_t n = t.voisins[size_t(i)];
            candidat = n;
            const double dxp = xb - t.x[size_t(n)], dyp = yb - t.y[size_t(n)], e2 = dxp * dxp + dyp * dyp;
            if (e2 > d2) continue;
            d2 = e2;
            if (e2 == 0) resultat = 1;
            else if (vertical) resultat = std::fabs(dxp) < SEUIL_DROIT;
            else if (horizontal) resultat = std::fabs(dyp) < SEUIL_DROIT;
            else resultat = std::fabs(dxp) > SEUIL_DROIT && std::fabs((pente - dyp / dxp) / pente) < SEUIL_PENTE;
            if (resultat == 1) break;
        }
        if (!resultat) return 0;
        courant = candidat;
    }
    return resultat;
}

ii ident_de(const noeud_disposition* n)
{
    ii r{};
    r.flags = 0;   /* the null bit clear: it names an occurrence */
    r.objet = n->ident;
    return r;
}

point_disposition point_de(const noeud_disposition* n)
{
    return point_disposition{int32_t(std::trunc(n->x)), int32_t(std::trunc(n->y))};
}

void rapporter(travail& t, disposition_noeud_fn fn_noeud, disposition_arc_fn fn_arc, void* donnees)
{
    /* Without edges to report, node numbers need not hold: each component's
    ** centre goes first, so the caller meets boxes from the inside out. */
    if (!fn_arc) vec_trier(t.ctx, t.g->noeuds, noeud_rayon_comparer);
    if (fn_noeud) {
        parcourir<noeud_disposition>(t.ctx, t.g->noeuds, [&](noeud_disposition& n, int32_t) {
            if (!(n.flags & NOEUD_APPELANT)) return false;
            ii ident = ident_de(&n);
            point_disposition p = point_de(&n);
            fn_noeud(donnees, &ident, &p);
            return false;
        });
    }
    if (fn_arc) {
        arbre_trace trace;
        arbre_tracer(t, trace);
        parcourir<arc_disposition>(t.ctx, t.g->arcs, [&](arc_disposition& a, int32_t) {
            if (!(a.flags & ARC_APPELANT)) return false;
            int le_long = (a.flags & ARC_ARBRE) ? 0 : arc_longe_arbre(trace, a.a, a.b);
            const noeud_disposition* na = t.n(a.a);
            const noeud_disposition* nb = t.n(a.b);
            ii ia = ident_de(na), ib = ident_de(nb);
            point_disposition pa = point_de(na), pb = point_de(nb);
            fn_arc(donnees, le_long, &ia, &pa, &ib, &pb);
            return false;
        });
    }
}

}  // namespace

/* ---- interface ------------------------------------------------------------ */

graphe_disposition* graphe_creer(contexte_module* ctx)
{
    hmem h = mm_alloc(ctx, tag4("YPG "), sizeof(graphe_disposition), 1);
    graphe_disposition* g = new (mm_lock(ctx, h)) graphe_disposition{};
    g->self = h;
    g->echelle = 1.0;
    g->marge_taille = 3000;
    g->taille_min = 0;
    g->marge_x = 1000;
    g->marge_y = 1000;
    try {
        vec_allouer(ctx, &g->noeuds, 0, sizeof(noeud_disposition), PAS_NOEUDS, PAS_TABLE);
        vec_allouer(ctx, &g->arcs, 0, sizeof(arc_disposition), PAS_ARCS, PAS_TABLE);
        vec_allouer(ctx, &g->composantes, 0, sizeof(composante_disposition), PAS_COMPOSANTES, PAS_TABLE);
    } catch (...) {
        vec_liberer(ctx, g->noeuds);
        vec_liberer(ctx, g->arcs);
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
        throw;
    }
    return g;
}

void graphe_liberer(contexte_module* ctx, graphe_disposition* g)
{
    if (!g) return;
    parcourir<noeud_disposition>(ctx, g->noeuds, [&](noeud_disposition& n, int32_t) {
        vec_liberer(ctx, n.adjacence);
        n.adjacence = 0;
        return false;
    });
    for (hmem v : {g->noeuds, g->arcs, g->composantes, g->pile, g->blocs, g->niveaux}) vec_liberer(ctx, v);
    hmem h = g->self;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

int32_t graphe_noeud_ajouter(contexte_module* ctx, graphe_disposition* g, const ii* occurrence, taille_noeud taille)
{
    return noeud_creer(ctx, g, occurrence ? occurrence->objet : 0, taille, taille_calculer(g, taille), NOEUD_APPELANT);
}

int graphe_arc_ajouter(contexte_module* ctx, graphe_disposition* g, int32_t* arc, int32_t a, int32_t b)
{
    const uint32_t nb_noeuds = vec_get_nb(ctx, g->noeuds);
    if (a < 0 || b < 0 || uint32_t(a) >= nb_noeuds || uint32_t(b) >= nb_noeuds || a == b)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a layout edge joins two different nodes of its graph");
    noeud_disposition* na = static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(a)));
    noeud_disposition* nb = static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(b)));
    /* Adjacency is symmetric: either list answers for both directions. */
    int32_t numero = arc_trouver(ctx, na, a, nb, b);
    if (numero >= 0) {
        if (arc) *arc = numero;
        return 0;
    }
    numero = arc_creer(ctx, g, a, b, ARC_APPELANT);
    /* Appending a row never moves the node rows: both addresses hold. */
    ++na->degre;
    ++nb->degre;
    if (arc) *arc = numero;
    return 1;
}

void graphe_disposer(contexte_module* ctx, graphe_disposition* g, disposition_noeud_fn noeud, disposition_arc_fn arc,
                     void* donnees)
{
    /* Block nodes, tree edges and components are appended to the graph:
    ** a second run would take them for the caller's. */
    if (vec_get_nb(ctx, g->composantes) != 0)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a layout graph is laid out once");
    if (!g->pile) vec_allouer(ctx, &g->pile, 0, sizeof(int32_t), PAS_PILE, PAS_TABLE);
    if (!g->blocs) vec_allouer(ctx, &g->blocs, 0, sizeof(int32_t), PAS_BLOCS, PAS_TABLE);
    if (!g->niveaux) vec_allouer(ctx, &g->niveaux, 0, sizeof(niveau_disposition), PAS_NIVEAUX, PAS_TABLE);
    vecteur candidats(ctx, sizeof(candidat_disposition), PAS_ARCS);
    vecteur freres(ctx, sizeof(frere_disposition), PAS_PILE);
    vecteur membres(ctx, sizeof(membre), PAS_PILE);
    travail t;
    t.ctx = ctx;
    t.g = g;
    t.premier_bloc = int32_t(vec_get_nb(ctx, g->noeuds));
    t.candidats = candidats.get();
    t.freres = freres.get();
    t.membres = membres.get();
    {
        vue vn(ctx, &g->vue_noeuds, g->noeuds), va(ctx, &g->vue_arcs, g->arcs), vc(ctx, &g->vue_composantes, g->composantes);
        lignes_lister(t);
        blocs_trouver(t);
        arbre_blocs_construire(t);
        lignes_lister(t);   /* with the block nodes and their edges */
        arbre_centres_trouver(t, NOEUD_ARTICULATION | NOEUD_BLOC);
        arbre_niveaux_calculer(t);
        blocs_arbres_choisir(t);
        arbre_centres_trouver(t, NOEUD_APPELANT | NOEUD_ARTICULATION);
        arbre_niveaux_calculer(t);
        disposition_radiale(t);
        t.lignes_noeuds.clear();   /* the vectors are let go: rows may move */
        t.lignes_arcs.clear();
    }
    rapporter(t, noeud, arc, donnees);
}

int arc_poids_comparer(const void* a, const void* b)
{
    const candidat_disposition* x = static_cast<const candidat_disposition*>(a);
    const candidat_disposition* y = static_cast<const candidat_disposition*>(b);
    if (x->poids != y->poids) return x->poids > y->poids ? -1 : 1;
    /* Equal weights in edge order: the tree does not hang on how the
    ** group's edges were gathered. */
    return (x->arc > y->arc) - (x->arc < y->arc);
}

int noeud_rayon_comparer(const void* a, const void* b)
{
    const noeud_disposition* x = static_cast<const noeud_disposition*>(a);
    const noeud_disposition* y = static_cast<const noeud_disposition*>(b);
    if (x->composante != y->composante) return x->composante < y->composante ? -1 : 1;
    return (x->rayon > y->rayon) - (x->rayon < y->rayon);
}

int frere_cle_comparer(const void* a, const void* b)
{
    const frere_disposition* x = static_cast<const frere_disposition*>(a);
    const frere_disposition* y = static_cast<const frere_disposition*>(b);
    if (x->proprietaire != y->proprietaire) return x->proprietaire < y->proprietaire ? -1 : 1;
    return (x->degre > y->degre) - (x->degre < y->degre);
}
