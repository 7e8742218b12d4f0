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
    contexte_module* ctx;
    graphe_disposition* g;
    int32_t premier_bloc;    /* number of the first block node: the caller's node count */
    hmem candidats;          /* candidate edges of the block being treated */
    hmem freres;             /* children of the node being placed */
    hmem membres;            /* {component, node} of the centre search, by component */
    /* Per node, the adjacency rows the block search has walked past: every
    ** edge before it is visited, so the next free one lies at or after it. */
    std::vector<uint32_t> curseurs;

    noeud_disposition* n(int32_t i) const { return static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(i))); }
    arc_disposition* a(int32_t i) const { return static_cast<arc_disposition*>(vec_get_ptr(ctx, g->arcs, uint32_t(i))); }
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

/* The edge joining a to b, -1 when none. */
int32_t arc_trouver(contexte_module* ctx, const noeud_disposition* na, int32_t b)
{
    int32_t i = vec_trouver_sub(ctx, na->adjacence, &b, offsetof(adjacence_disposition, autre), sizeof b);
    if (i < 0) return -1;
    adjacence_disposition e;
    vec_trf(ctx, na->adjacence, uint32_t(i), &e);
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
        ++nb;
        if (w == v) break;
    }
    vec_inserer(t.ctx, t.g->blocs, -1, &p);
    t.bloc(tete) = nb + 1;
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
    for (int32_t v = 0; v < t.premier_bloc; ++v) {
        noeud_disposition* n = t.n(v);
        if (n->brouillon.entier != 0) continue;
        composante_disposition c{};
        vec_inserer(t.ctx, t.g->composantes, -1, &c);
        if (vec_get_nb(t.ctx, n->adjacence) == 0) {
            n->composante = t.g->compteur;
            int32_t groupe[3] = {1, 0, v};
            vec_inserer(t.ctx, t.g->blocs, -1, groupe, 3);
        } else {
            blocs_parcourir(t, v);
        }
        ++t.g->compteur;
    }
}

/* ---- 2. block-cut tree ---------------------------------------------------- */

/* Makes a-b a tree edge, creating it when the caller gave none. */
void arc_arbre_ajouter(travail& t, int32_t a, int32_t b)
{
    noeud_disposition* na = t.n(a);
    int32_t arc = arc_trouver(t.ctx, na, b);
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
        for (int32_t j = 0; j < nb; ++j) {
            int32_t v = t.bloc(i + 2 + uint32_t(j));
            if (t.n(v)->flags & NOEUD_ARTICULATION) arc_arbre_ajouter(t, v, bloc);
            else t.n(v)->proprietaire = bloc;
        }
        t.n(bloc)->composante = t.n(t.bloc(i + 1 + uint32_t(nb)))->composante;
        ++bloc;
    }
}

/* ---- 3, 6. tree centres --------------------------------------------------- */

/* One round of peeling leaves over a component's nodes [debut, fin) of the
** member list.  Answers false when the component's search is over. */
bool centres_tour(travail& t, composante_disposition* c, uint32_t debut, uint32_t fin)
{
    auto membre_noeud = [&](uint32_t i) {
        return t.n(static_cast<membre*>(vec_get_ptr(t.ctx, t.membres, i))->noeud);
    };
    bool pele = false;
    for (uint32_t i = debut; i < fin; ++i) {
        noeud_disposition* n = membre_noeud(i);
        if (n->niveau != 1) continue;
        --n->brouillon.entier;
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
            arc_disposition* a = t.a(e.arc);
            if (!(a->flags & ARC_ARBRE) || (a->flags & ARC_VU)) return false;
            a->flags |= ARC_VU;
            --t.n(e.autre)->brouillon.entier;
            return true;
        });
        pele = true;
    }
    /* Only a graph that is not a tree peels nothing: keep the leaves found. */
    if (!pele) {
        c->nb_centres = c->centre2 >= 0 && c->centre2 != c->centre1 ? 2 : 1;
        return false;
    }
    c->nb_centres = 0;
    for (uint32_t i = debut; i < fin; ++i) {
        noeud_disposition* n = membre_noeud(i);
        if (n->niveau <= 1) continue;
        ++c->nb_centres;
        int32_t v = static_cast<membre*>(vec_get_ptr(t.ctx, t.membres, i))->noeud;
        if (n->brouillon.entier == 0) {
            c->nb_centres = 1;
            c->centre1 = v;
            c->centre2 = -1;
            return false;
        }
        if (n->brouillon.entier == 1) {
            c->centre2 = c->centre1;
            c->centre1 = v;
        }
    }
    for (uint32_t i = debut; i < fin; ++i) {
        noeud_disposition* n = membre_noeud(i);
        n->niveau = int32_t(n->brouillon.entier);
    }
    return true;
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
    for (uint32_t debut = 0, fin; debut < nb; debut = fin) {
        int32_t composante = static_cast<membre*>(vec_get_ptr(t.ctx, t.membres, debut))->composante;
        for (fin = debut + 1; fin < nb && static_cast<membre*>(vec_get_ptr(t.ctx, t.membres, fin))->composante == composante; ++fin) {}
        composante_disposition* c = t.c(composante);
        while (c->nb_centres > 2 && centres_tour(t, c, debut, fin)) {}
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

/* Detaches a block node from the block-cut tree. */
void noeud_arcs_retirer(travail& t, int32_t v)
{
    noeud_disposition* n = t.n(v);
    parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
        noeud_disposition* autre = t.n(e.autre);
        --autre->degre_arbre;
        adjacence_disposition retour{e.arc, v};
        vec_trouver_et_enlever(t.ctx, autre->adjacence, &retour);
        return false;
    });
    vec_enlever(t.ctx, n->adjacence, 0, vec_get_nb(t.ctx, n->adjacence));
    n->degre_arbre = 0;
    n->flags &= ~NOEUD_BLOC;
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
** block node is `bloc`: Kruskal over the group's edges, preferring those at
** the articulation point towards the centre and avoiding the others. */
void bloc_arbre_choisir(travail& t, uint32_t i, int32_t bloc)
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
    /* The group's edges, each once: edge flag 1 marks one already listed. */
    vec_enlever(t.ctx, t.candidats, 0, vec_get_nb(t.ctx, t.candidats));
    int64_t total = 0, aux_articulations = 0;
    for (int32_t j = 0; j < nb; ++j) {
        noeud_disposition* n = t.n(membre_de(j));
        parcourir<adjacence_disposition>(t.ctx, n->adjacence, [&](adjacence_disposition& e, int32_t) {
            noeud_disposition* autre = t.n(e.autre);
            arc_disposition* a = t.a(e.arc);
            if (!(autre->flags & NOEUD_VU) || (a->flags & ARC_VU)) return false;
            a->flags |= ARC_VU;
            candidat_disposition c{int64_t(n->degre) + autre->degre, e.arc, 0};
            total += c.poids;
            if ((n->flags | autre->flags) & NOEUD_ARTICULATION) aux_articulations += c.poids;
            vec_inserer(t.ctx, t.candidats, -1, &c);
            return false;
        });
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
    const int32_t nb_noeuds = t.nb_noeuds();
    for (int32_t v = t.premier_bloc; v < nb_noeuds; ++v)
        if ((t.n(v)->flags & (NOEUD_BLOC | NOEUD_ARTICULATION)) == NOEUD_BLOC) noeud_arcs_retirer(t, v);
    arcs_effacer(t, ARC_VU);
    const uint32_t fin = vec_get_nb(t.ctx, t.g->blocs);
    int32_t bloc = t.premier_bloc;
    for (uint32_t i = 0; i < fin; i += 2 + uint32_t(t.bloc(i))) {
        if (pont(t.bloc(i), t.bloc(i + 1))) continue;
        bloc_arbre_choisir(t, i, bloc++);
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

double milieu_de(const noeud_disposition* n) { return n->angle_debut + (n->angle_fin - n->angle_debut) * 0.5; }

/* Children with most edges to the middle of their owner's run: going back
** over the run, every entry at an odd place of the list goes to the run's end. */
void freres_alterner(travail& t)
{
    const uint32_t nb = vec_get_nb(t.ctx, t.freres);
    auto cle = [&](uint32_t i) { return static_cast<frere_disposition*>(vec_get_ptr(t.ctx, t.freres, i))->proprietaire; };
    for (uint32_t debut = 0, fin; debut < nb; debut = fin) {
        for (fin = debut + 1; fin < nb && cle(fin) == cle(debut); ++fin) {}
        for (uint32_t i = fin; i-- > debut;) {
            if (!(i & 1) || i == fin - 1) continue;
            frere_disposition f;
            vec_trf(t.ctx, t.freres, i, &f);
            vec_enlever(t.ctx, t.freres, i);
            vec_inserer(t.ctx, t.freres, int32_t(fin - 1), &f);
        }
    }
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
        double d = demande_calculer(t, e.autre, n->rayon, n->taille);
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

/* Whether the straight line a-b runs along the drawn tree: a walk from a
** over tree edges that keeps closing on b and keeps on the line's course. */
int arc_longe_arbre(travail& t, int32_t a, int32_t b)
{
    const noeud_disposition* nb = t.n(b);
    const noeud_disposition* na = t.n(a);
    const double dx = nb->x - na->x, dy = nb->y - na->y;
    double d2 = dx * dx + dy * dy;
    const bool vertical = std::fabs(dx) < SEUIL_DROIT;
    const bool horizontal = !vertical && std::fabs(dy) < SEUIL_DROIT;
    const double pente = vertical || horizontal ? 0 : dy / dx;
    int resultat = 1;
    int32_t courant = a;
    /* A path of the tree visits each node once at most; a walk longer than
    ** that circles between nodes at equal distance and never reaches b. */
    for (int32_t pas = t.nb_noeuds(); d2 > 0; --pas) {
        if (pas <= 0) return 0;
        resultat = 0;
        int32_t candidat = courant;
        parcourir<adjacence_disposition>(t.ctx, t.n(courant)->adjacence, [&](adjacence_disposition& e, int32_t) {
            if (!t.arbre(e.arc)) return false;
            candidat = e.autre;
            const noeud_disposition* n = t.n(e.autre);
            const double dxp = nb->x - n->x, dyp = nb->y - n->y, e2 = dxp * dxp + dyp * dyp;
            if (e2 > d2) return false;
            d2 = e2;
            if (e2 == 0) resultat = 1;
            else if (vertical) resultat = std::fabs(dxp) < SEUIL_DROIT;
            else if (horizontal) resultat = std::fabs(dyp) < SEUIL_DROIT;
            else resultat = std::fabs(dxp) > SEUIL_DROIT && std::fabs((pente - dyp / dxp) / pente) < SEUIL_PENTE;
            return resultat == 1;
        });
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
        parcourir<arc_disposition>(t.ctx, t.g->arcs, [&](arc_disposition& a, int32_t) {
            if (!(a.flags & ARC_APPELANT)) return false;
            int le_long = (a.flags & ARC_ARBRE) ? 0 : arc_longe_arbre(t, a.a, a.b);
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
    const uint32_t nb = vec_get_nb(ctx, g->noeuds);
    if (a < 0 || b < 0 || uint32_t(a) >= nb || uint32_t(b) >= nb || a == b)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a layout edge joins two different nodes of its graph");
    noeud_disposition* na = static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(a)));
    /* Adjacency is symmetric: a's list answers for both directions. */
    int32_t numero = arc_trouver(ctx, na, b);
    if (numero >= 0) {
        if (arc) *arc = numero;
        return 0;
    }
    numero = arc_creer(ctx, g, a, b, ARC_APPELANT);
    ++na->degre;
    ++static_cast<noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, uint32_t(b)))->degre;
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
    travail t{ctx, g, int32_t(vec_get_nb(ctx, g->noeuds)), candidats.get(), freres.get(), membres.get()};
    {
        vue vn(ctx, &g->vue_noeuds, g->noeuds), va(ctx, &g->vue_arcs, g->arcs), vc(ctx, &g->vue_composantes, g->composantes);
        blocs_trouver(t);
        arbre_blocs_construire(t);
        arbre_centres_trouver(t, NOEUD_ARTICULATION | NOEUD_BLOC);
        arbre_niveaux_calculer(t);
        blocs_arbres_choisir(t);
        arbre_centres_trouver(t, NOEUD_APPELANT | NOEUD_ARTICULATION);
        arbre_niveaux_calculer(t);
        disposition_radiale(t);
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
