/*
** modeller/diagram/formes.h  --  symbol shapes of table boxes, and the labels of lines and symbols
**
** Shapes: the 21 outlines a table box can take (`SYMBOLE_FORME` 1-21), drawn
** with fill, frame, dashed frame and shadow, with separators across their
** inside, the room they leave for contents and the room contents need, and
** the point where a connector leaves them.  Pure integer geometry in drawing
** units (0.01 mm, y up; a rect is {x1 left, y1 bottom, x2 right, y2 top});
** every division truncates towards zero and products are taken in 64 bits,
** since a box may be as wide as the sheet.  Outlines are built in the
** caller's fixed arrays: the reference tables are shared and never written.
** A kind outside 1-21 draws nothing, crosses nothing and leaves rectangles
** as they are.
**
** Labels: the text of a direction, connector, choice or specialization label
** as style runs (prefixes in their own fonts, a space, the name), measured
** and drawn; the class handler of `rg_libelle`, its two triggers, re-centring
** and creation.  The text grows as runs are added, so prefixes and a long
** name never overflow it and the runs always add up to it.
**
** Interface:
**   shapes (shapes/formes_contours.cpp, formes_rects.cpp, formes_croisements.cpp,
**     formes_dessin.cpp): symbole_dessiner, symbole_separateur_dessiner,
**     symbole_rect_interieur, symbole_rect_exterieur, symbole_intersection,
**     symbole_point_toucher, point_changer_repere, the outline builders,
**     symbole_losange_decouper, symbole_dossier_decouper, ovale_rect_interieur,
**     ovale_rect_exterieur, repere_facteurs, point_mettre_echelle,
**     ovale_intersection, ovale_segment_croiser, polygone_intersection
**   labels (shapes/libelle_texte.cpp, libelle_objet.cpp): libelle_runs,
**     libelle_run_ajouter, libelle_runs_collecter, libelle_runs_choix,
**     libelle_nom_formater, libelle_cible_lire, libelle_mot_max_largeur,
**     libelle_texte_dessiner, libelle_partie_redessiner, libelle_creer,
**     libelle_placement_installer,
**     zoq_obj_rg_libelle, formes_procedures_enregistrer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;

/* ---- shapes ------------------------------------------------------------------ */

constexpr int SYMBOLE_FORME_MIN = 1, SYMBOLE_FORME_MAX = 21;
/* The largest outline a shape builds (kind 15's frame). */
constexpr int SYMBOLE_POINTS_MAX = 84;

/* Flags of symbole_dessiner. */
enum : int {
    SYMBOLE_SELON_RECORD = 1,   /* obey the record's frame-on and fill-on switches */
    SYMBOLE_POINTILLE = 2,      /* dashed frame, when the port has dashes */
    SYMBOLE_OMBRE = 4,          /* shadow (kinds 1 and 20) */
};

/* What drawing a shape reads of the draw message's record. */
struct symbole_dessin {
    port_h port = 0;
    rect surf;                  /* the shape's rectangle */
    couleur cadre;              /* frame colour */
    couleur fond{255, 255, 255}; /* fill colour */
    int evidence = 0;           /* highlighted: pen size 81 */
    int cadre_actif = 1, fond_actif = 1;
    couleur hors_feuille{192, 192, 192}; /* the colour outside the drawing, which fills shadows */
};

void symbole_dessiner(const symbole_dessin* d, int genre, int drapeaux);
/* One separator across the inside of the shape drawn in `r`: horizontal at
** y = position, or vertical at x = position; a horizontal one starts at
** x1 + decalage when decalage is not 0. */
void symbole_separateur_dessiner(const symbole_dessin* d, int genre, const rect* r, int horizontal, int32_t position,
                                 int32_t decalage);
void symbole_rect_interieur(int genre, const rect* exterieur, rect* interieur);
void symbole_rect_exterieur(int genre, const rect* contenu, rect* exterieur);
/* Walks the polyline from its first point (depuis_debut != 0) or its last,
** and gives the first crossing with the shape's outline and the index of
** that segment's far point.  0 when nothing crosses, for fewer than two
** points or null points, and for a kind outside 1-21. */
int symbole_intersection(int genre, const rect* r, const point* pts, int nb, int depuis_debut, point* croisement,
                         int* indice);
/* 1 when the point lies inside the shape's outline (the one lines stop at). */
int symbole_point_toucher(int genre, const rect* r, const point* pt);
void point_changer_repere(point* pt, const rect* depuis, const rect* vers);

/* Outline builders: each fills the caller's array and answers its count. */
int losange_points(const rect* r, point* pts, port_h port);   /* 5; port 0: no device correction */
int triangle_points(const rect* r, point* pts);               /* 4, apex up */
int triangle_inverse_points(const rect* r, point* pts);       /* 4, apex down */
int hexagone_points(const rect* r, point* pts);               /* 7 */
int octogone_points(const rect* r, point* pts);               /* 9 */
int rectangle_points(const rect* r, point* pts);              /* 5 */
int note_contour_points(const rect* r, point* pts);           /* 6 */
int note_coin_points(const rect* r, point* pts);              /* 4, the fold */
int dossier_points(const rect* r, point* pts);                /* 7, what lines stop at */
int nuage_points(const rect* r, point* pts);                  /* 15 control points */
int acteur_ecran_contour_points(const rect* r, point* pts);   /* 84 */
int acteur_ecran_remplissage_points(const rect* r, point* pts); /* 66 */
int acteur_ecran_rect_points(const rect* r, point* pts);      /* 5 */
int acteur_ecran_intersection_points(const rect* r, point* pts); /* 41 */
int acteur_socle_points(const rect* r, point* pts);           /* 50 */
/* Kind 19: the diamond's box, the stem's band and the body. */
void symbole_losange_decouper(const rect* r, rect* losange, rect* bande, rect* corps);
/* Kind 20: the tab and the body. */
void symbole_dossier_decouper(const rect* r, rect* onglet, rect* corps);
void ovale_rect_interieur(const rect* r, rect* interieur);
void ovale_rect_exterieur(const rect* contenu, rect* exterieur);
/* 16.16 factors that map reference frame `ref` onto `r` (a zero size counts as 1). */
void repere_facteurs(const rect* ref, const rect* r, int64_t* fx, int64_t* fy);
point point_mettre_echelle(const point& p, const rect* ref, const rect* r, int64_t fx, int64_t fy);
int ovale_intersection(const rect* r, const point* pts, int nb, int depuis_debut, point* croisement, int* indice);
point ovale_segment_croiser(const rect* r, const point& p, const point& q);
int polygone_intersection(const point* contour, int nb_contour, const point* pts, int nb, int depuis_debut,
                          point* croisement, int* indice);

/* ---- labels -------------------------------------------------------------------- */

/* Label categories (`rg_libelle.categorie`). */
enum : int {
    LIBELLE_DIRECTION = 0, LIBELLE_DIRECTION_EXTREMITE = 1, LIBELLE_CONNECTEUR = 2, LIBELLE_CHOIX = 3,
    LIBELLE_SPECIALISATION = 4,
};

/* A label's text as style runs: one font and one length a run; the lengths
** add up to the text's size. */
struct libelle_runs {
    std::string texte;
    std::vector<fonte> fontes;
    std::vector<int32_t> longueurs;
    uint32_t style = 0;          /* style bits the prefixes add to the name's font */
};

/* One prefix run of display slot `slot`; 1 when a run was added. */
int libelle_run_ajouter(libelle_runs* runs, const fen_repres* f, uint32_t slot);
/* The prefix runs of a direction (short form: slots 47-50, long: 51-54). */
int libelle_runs_collecter(libelle_runs* runs, const fen_repres* f, const ii* direction, int court);
int libelle_runs_choix(libelle_runs* runs, const fen_repres* f, const ii* choix);
/* The name a label shows: at most 240 bytes, never cut inside a character. */
std::string libelle_nom_formater(const fen_repres* f, int categorie, const ii* objet);
/* The category; *objet the object shown, *ligne (when given) the line or symbol. */
int libelle_cible_lire(bd_base* base, const ii* libelle, ii* objet, ii* ligne);
/* The widest word of the text; runs null for a plain text in the port's font. */
int32_t libelle_mot_max_largeur(port_h port, const std::string& texte, const libelle_runs* runs);

/* The draw or measure request of a label's text. */
struct libelle_dessin {
    const ii* libelle = nullptr;
    int categorie = 0;
    const ii* objet = nullptr;     /* null: category and object are read from the label */
    fen_repres* f = nullptr;
    port_h port = 0;               /* 0: the window record's port */
    rect* r = nullptr;             /* mode 1: sized in place; mode 2: where it is drawn */
    couleur fond, texte;
    int mode = 2;                  /* 1 measure, 2 draw */
};
enum : int { LIBELLE_MESURER = 1, LIBELLE_DESSINER = 2 };
/* The label's runs (exposed for tests) and its text drawn or measured. */
void libelle_runs_construire(libelle_runs* runs, const fen_repres* f, int categorie, const ii* objet);
void libelle_texte_dessiner(libelle_dessin* d);
/* The layout of a line's labels, installed by the relational symbols:
** `partie` names the label's part of the line (1 choice, 2 direction, 4
** connector, 8 direction at the far end) with 0x20 after a name change and
** 0x40 for a redraw; `choix` is 1 for a choice symbol. */
using libelle_placer_proc = void (*)(fen_repres* f, const ii* ligne, int partie, int choix);
void libelle_placement_installer(libelle_placer_proc proc);
/* Lays the label's part of its line out again. */
void libelle_partie_redessiner(const ii* libelle, fen_repres* f);
/* A new label of the object on its line, in its own transaction: 1 when made; 0 for no
** object, or a line that is not drawn in a diagram. */
int libelle_creer(ii* libelle, int categorie, const ii* objet, const ii* ligne);
int zoq_obj_rg_libelle(const ii* libelle, intptr_t* message);
/* Binds the procedures of this folder by name, before the meta-model loads. */
void formes_procedures_enregistrer();
