/*
** modeller/diagram/disposition.h  --  the automatic layout engine: boxes placed as radial trees
**
** The caller gives an undirected graph (boxes with a width and a height,
** the lines between them); the engine splits it into connected components,
** picks for each a spanning tree that follows its biconnected blocks, and
** places every tree radially around its centre, components stacked one
** under the other.  It knows nothing of the repository: a node carries the
** handle word of the caller's occurrence identifier and is reported back
** through the caller's callbacks, which move the boxes.
**
** Interface (disposition.cpp):  graphe_creer, graphe_liberer,
**     graphe_noeud_ajouter, graphe_arc_ajouter, graphe_disposer,
**     arc_poids_comparer, noeud_rayon_comparer, frere_cle_comparer
** Calls:  platform/base (mm, vec)
*/
#pragma once

#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "repository/api/bd.h"

#include <cstdint>

/* The layout graph, a locked block tagged "YPG " made by graphe_creer. */
struct graphe_disposition {
    hmem self;
    double echelle;          /* 1.0: scale applied to a node's size */
    int32_t marge_taille;    /* 3000: added to a node's diagonal */
    int32_t taille_min;      /* 0: smallest node size */
    int32_t marge_x;         /* 1000: left margin of the result */
    int32_t marge_y;         /* 1000: top margin, and the gap between stacked components */
    hmem noeuds;             /* node records, grown 170 at a time */
    hmem arcs;               /* edge records, grown 1365 at a time */
    hmem composantes;        /* component records, grown 512 at a time */
    int32_t nb_niveaux;      /* deepest BFS level of the last tree walk, plus one */
    /* Open views: each of these vectors while the engine holds it barred (its
    ** rows keep their addresses; appends are allowed), 0 otherwise. */
    hmem vue_noeuds, vue_arcs, vue_composantes, vue_niveaux;
    int32_t compteur;        /* component counter during the block search */
    hmem pile;               /* DFS stack of node numbers, grown 4096 at a time */
    hmem blocs;              /* block list, grown 4096 at a time */
    hmem niveaux;            /* per-level table, grown 1024 at a time */
};

/* A node: a caller's box, or a block node of the block-cut tree (appended
** after every caller node). */
struct noeud_disposition {
    uint32_t ident;          /* handle word of the caller's occurrence identifier */
    hmem adjacence;          /* {edge, other node} per incident edge, in the order added; small chunks
                             ** (16 rows): one list per node, most nodes have a handful of edges */
    int32_t largeur, hauteur;
    int32_t taille;          /* trunc((diagonal + marge_taille) x echelle), at least taille_min */
    /* 32 bits, not 8: a table referenced by more than 255 others is a real
    ** diagram, and a wrapped tree degree would mislead the centre search. */
    int32_t degre;           /* edges added through the interface */
    int32_t degre_arbre;     /* spanning-tree edges */
    int32_t niveau;          /* DFS low point, then a centre search's degree, then the BFS level (-1 unreached) */
    int32_t composante;      /* -1 at creation */
    int32_t proprietaire;    /* DFS parent, then the articulation point itself or its block node: the sibling key */
    union {
        int64_t entier;      /* DFS number, next degree, BFS parent, union-find link */
        double demande;      /* at last, the node's angular demand */
    } brouillon;
    double rayon, angle_debut, angle_fin, x, y;
    uint32_t flags;
};
struct adjacence_disposition {
    int32_t arc, autre;
};
struct arc_disposition {
    int32_t a, b;
    uint32_t flags;
};
struct composante_disposition {
    int32_t nb_centres;      /* 1 or 2 after the centre search */
    int32_t centre1, centre2;
    int32_t profondeur;      /* level of the last node reached */
    double y_min;            /* later the component's vertical offset */
    double y_max;
};

/* Node flags. */
constexpr uint32_t NOEUD_VU = 1, NOEUD_APPELANT = 2, NOEUD_ARTICULATION = 4, NOEUD_BLOC = 8;
/* Edge flags. */
constexpr uint32_t ARC_VU = 1, ARC_APPELANT = 2, ARC_ARBRE = 4;

/* Kruskal's candidate edge while a block's spanning tree is chosen. */
struct candidat_disposition {
    int64_t poids;           /* degree(a) + degree(b), shifted to favour or avoid articulation points */
    int32_t arc;
    int32_t inutilise;       /* 0: keeps the row free of padding */
};
/* A child of the node being placed, for the sibling order. */
struct frere_disposition {
    int32_t noeud, degre, proprietaire;
};
/* One entry of the per-level table of a subtree. */
struct niveau_disposition {
    double plus_grande;      /* largest node size at that level */
    double somme;            /* sum of node sizes at that level */
};

struct taille_noeud {
    int32_t largeur, hauteur;
};
struct point_disposition {
    int32_t x, y;
};

/* The callbacks of graphe_disposer.  `ident`: an occurrence identifier
** with only its flags (null bit clear) and handle word set. */
using disposition_noeud_fn = void (*)(void* donnees, const ii* ident, const point_disposition* point);
using disposition_arc_fn = void (*)(void* donnees, int le_long, const ii* a, const point_disposition* pa, const ii* b,
                                    const point_disposition* pb);

graphe_disposition* graphe_creer(contexte_module* ctx);
void graphe_liberer(contexte_module* ctx, graphe_disposition* g);
/* The new node's number (the node count before the call). */
int32_t graphe_noeud_ajouter(contexte_module* ctx, graphe_disposition* g, const ii* occurrence, taille_noeud taille);
/* 1 when a new edge was added, 0 when a and b were already joined (either
** way); *arc is the edge's number in both cases.  a and b must be two
** different nodes of the graph, else ERR_PRECONDITION is raised. */
int graphe_arc_ajouter(contexte_module* ctx, graphe_disposition* g, int32_t* arc, int32_t a, int32_t b);
/* Lays the graph out, then reports every caller node to `noeud` and, when
** given, every caller edge to `arc`.  Once per graph: a second run raises
** ERR_PRECONDITION. */
void graphe_disposer(contexte_module* ctx, graphe_disposition* g,
                     disposition_noeud_fn noeud,   /* every caller node, in node order (by component,
                                                   ** then from the centre out, when `arc` is null) */
                     disposition_arc_fn arc,       /* every caller edge, in edge order; null: none */
                     void* donnees);               /* handed to both */

/* vec_trier orders.  Candidate edges by descending weight (then edge number);
** nodes by component, then ascending radius (equal radii compare equal);
** children by owner key, then degree, ascending. */
int arc_poids_comparer(const void* a, const void* b);
int noeud_rayon_comparer(const void* a, const void* b);
int frere_cle_comparer(const void* a, const void* b);
