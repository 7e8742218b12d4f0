/*
** modeller/diagram/arrangement.h  --  star and tile arrangement of a diagram's boxes
**
** Private to modeller/diagram and its tests; the commands reach
** arrangement_exec through modeller/commands/voisins_commandes.h.
**
** Interface (arrangement.cpp):  arrangement_exec, arrangement_collecter,
**     arrangement_noeud_ajouter, lignes_recalculer, grille_init, grille_placer,
**     grille_liberer, point_decale_calculer, pages_calculer, etoile_placer,
**     tuile_placer, connecteurs_router
** Calls:  modeller/diagram/disposition.h (the layout engine), the repository
**     API, platform/base (dialogs, rectangles, memory)
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/disposition.h"

#include <cstdint>
#include <vector>

/* The tile grid: one bit per 1000 x 1000 cell of the area being filled,
** row-major (cell = row x columns + column), bit (cell mod 8) of byte
** (cell / 8).  Column 0 and row 0 are never given out: they keep a margin
** at the area's top and left. */
struct grille_arrangement {
    hmem bitmap;                /* tagged "ZPGD" */
    uint8_t* bits;
    uint32_t taille;            /* bytes */
    int32_t colonnes, rangs;
    int32_t colonne, rang;      /* where the next scan starts; both from 1 */
    int32_t agrandie;           /* the area grew by a page strip during placement */
    int32_t pages_x, pages_y;
    int32_t origine_x, origine_y, largeur, hauteur;
};

/* What the layout engine's callbacks receive. */
struct arrangement_contexte {
    graphe_disposition* graphe;
    fen_repres* fen;
    rect englobant;             /* grows by every box and bend placed */
    rect dessin_max;            /* {0, -H, W, 0}: the largest sheet, whole pages */
    grille_arrangement grille;
    /* Not part of the engine's view: the page {width, height} the grid
    ** grows by, and the boxes in the order they were tiled (their handle
    ** words), for the second tiling after the area grew. */
    point page;
    std::vector<uint32_t> ordre;
};

/* What the collection found: a node per box (its graphic occurrence and
** size, numbered in the order added, as the engine numbers them) and the
** edges between node numbers. */
struct arrangement_collecte {
    std::vector<ii> noeuds;
    std::vector<taille_noeud> tailles;
    std::vector<std::pair<int32_t, int32_t>> arcs;
};

/* Arranges the diagram of `f`: star (tuile 0) or tile (tuile 1), every
** box (tous 1) or only the selected ones (tous 0); one logged transaction,
** named by the command that runs it. */
void arrangement_exec(fen_repres* f, int32_t tuile, int tous);

/* The boxes and edges to lay out, read in a transaction that is rolled
** back: the colour markers it writes never persist. */
void arrangement_collecter(fen_repres* f, int tous, arrangement_collecte* sortie);
/* Makes the box a node once: nothing when *marqueur already names one; else
** appends it, writes its number into the box's colour and sets *marqueur. */
void arrangement_noeud_ajouter(arrangement_collecte* c,    /* the nodes so far */
                               bd_base* base,              /* the diagram's database */
                               const ii* representation,   /* the box's graphic occurrence */
                               const rect& surf,           /* its rectangle */
                               int32_t* marqueur);         /* in/out: its node number, -1 for none */
/* Straightens the connector and choice lines that take part (every one, or the selected ones). */
void lignes_recalculer(fen_repres* f, int tous);

void grille_init(arrangement_contexte* c);
void grille_liberer(arrangement_contexte* c);
/* A free place for a box of that size; the cells it takes are marked. */
void grille_placer(arrangement_contexte* c, taille_noeud taille, point* place);

/* The point at distance |k| from the middle of PQ on its perpendicular
** (the side by the sign of k). */
point point_decale_calculer(int32_t k, const point& p, const point& q);
/* Pages {across, down} of `page` that cover the rectangle, at least one each. */
point pages_calculer(const rect& r, const point& page);

/* The layout engine's callbacks; `donnees` is the arrangement_contexte. */
void etoile_placer(void* donnees, const ii* representation, const point_disposition* pt);
void tuile_placer(void* donnees, const ii* representation, const point_disposition* pt);
void connecteurs_router(void* donnees, int le_long, const ii* a, const point_disposition* pa, const ii* b,
                        const point_disposition* pb);
