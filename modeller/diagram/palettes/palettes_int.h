/*
** modeller/diagram/palettes/palettes_int.h  --  private to the palettes: resource numbers and helpers
*/
#pragma once

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/palettes/palettes.h"

#include <string>

enum : uint32_t {
    LISTE_OUTILS_NOMS = 9111,       /* the names the tool lists refer to with "=" */
    LISTE_OUTILS_PRINCIPAUX = 21097,
    LISTE_OUTILS_DESSIN = 9110,
    LISTE_COULEURS = 9120,
    LISTE_SYMBOLES_ACTION = 21096,
    LISTE_CASIERS = 9100,
    LISTE_CASIER_TEXTES = 9030,
    LISTE_UNITES = 9006,
    CHAINE_APERCU = 9120,           /* "Abc" */
    DLG_PAGE_CHERCHER = 9020,
    DLG_TAILLE_DESSIN = 9005,
    PIXMAP_TEXTE_COULEUR = 9010,
};

/* The commands a zoom tool sends (Normal Size, Enlarge, Reduce, Reduce to Fit). */
enum : int32_t { CMD_ZOOM_NORMAL = 2561, CMD_ZOOM_AGRANDIR = 2562, CMD_ZOOM_REDUIRE = 2563, CMD_ZOOM_AJUSTER = 2564 };

/* One row of a list palette: the occurrence's engine handle and its counted text (0 when null). */
struct palette_ligne {
    db_objet objet;
    hmem texte;
};

namespace pal {

/* The text of a text attribute ("" when null). */
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a);
/* Appends a row to a block's vector (the text's reference is taken). */
void ligne_ajouter(palette_bloc* b, db_objet objet, hmem texte);
/* The block of a palette row, null before its creation. */
palette_bloc* bloc_de(palette_description* p);
/* The database of a diagram window's record, or null. */
bd_base* record_base(::fenetre w);
/* The handle of the block a palette or drawer window works on: the one
** its creation passes (then kept in the window's word 0), else the one
** kept; 0 when there is none or it is no longer valid. */
hmem palette_fen_bloc(::fenetre w, const fen_evt* e);
/* Sets the tools of two mouse buttons again, in that order, each where a
** shown palette offers it (fen_outil_set). */
void outils_reposer(fen_repres* f, int premier, int second);
/* The record of the palette's target window (not held), or null. */
fen_repres* cible_record(palette_bloc* b);

}  // namespace pal

/* ---- component palettes' pixmap grids (casier_fen.cpp) ----------------------------- */

/* A row of an application grid table: its picture, the concept a drop may
** hit with it (right grids), and whether it starts chosen. */
struct casier_grille_def {
    int32_t pixmap;
    uint32_t numero_concept;
    uint32_t choisie;
};
struct casier_cellule {
    pixmap_h pixmap;
    uint32_t choisie;
};
constexpr uint32_t CASIER_CELLULES_MAX = 4;
/* The grids of a component palette: item 2 on the left, item 3 on the right. */
struct casier_grilles {
    int32_t largeur, hauteur;           /* of a cell, pixels */
    int32_t hauteur_grille;
    uint32_t nb[2];
    casier_cellule cellules[2][CASIER_CELLULES_MAX];
    const casier_grille_def* tables[2];
};

namespace casier {

enum : int32_t { I_LISTE = 1, I_GAUCHE = 2, I_DROITE = 3 };

/* Loads a palette's grids from its two tables (null or empty hides a grid). */
void grilles_construire(::fenetre w, casier_grilles* g, const casier_grille_def* gauche, uint32_t nb_gauche,
                        const casier_grille_def* droite, uint32_t nb_droite);
void grilles_liberer(casier_grilles* g);
/* List under the grids, grids along the top. */
void disposer(::fenetre w, const casier_grilles* g);
void cellules_dessiner(::fenetre w, const casier_grilles* g, const fen_evt* e);
uint32_t masque(const casier_grilles* g, int grille);
/* A click on cell `c` of item `item`: the other grid unchosen, the hook asked,
** the cells set from the mask it left.  `globale` >= 0 for palettes 7 and 8 (1 Common Items). */
void grille_cliquer(::fenetre w, casier_grilles* g, int32_t item, int32_t c, int globale);
/* The top diagram window's record (not held), or null. */
fen_repres* record_top();
/* The concept number of what a graphic occurrence shows, 0 when none. */
uint32_t concept_montre(bd_base* base, const ii* objet);

}  // namespace casier
