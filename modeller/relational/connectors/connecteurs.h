/*
** modeller/relational/connectors/connecteurs.h  --  connectors, directions, notations, branch lines, choices
**
** A connector joins two tables through two directions, one for each way of
** reading it; a diagram shows it as a branch line from box to box with two
** connectivity text boxes, three labels and end marks chosen by the
** window's notation.  A choice or specialization groups directions leaving
** one table under a diamond or a triangle.  Geometry is in drawing units
** (0.01 mm, y up); angles are whole degrees counter-clockwise from +x.
**
** Interface:
**   concepts (connecteur.cpp, direction.cpp, direction_noms.cpp):
**     zoq_obj_connecteur, zoq_obj_direction, connecteur_defauts, direction_defauts,
**     direction_numero_defaut, directions_nommer, direction_nom_former,
**     direction_attr_vide, connecteur_clic_direction, connecteur_clic_pourcent, branche_point_situer,
**     connecteur_branche_existe, connecteurs_edition_rapide_installer, edition_rapide_ouvrir
**   notations and marks (notation.cpp, bouts.cpp, bouts_dessin.cpp):
**     notation, notation_charger, notation_trouver, notation_defaut, notation_get, notation_nb,
**     repres_notation_lire, repres_notation_ecrire, fen_notation, fen_notation_marques,
**     cardinalite_texte_code, cardinalite_attr_code, direction_combinaisons_lire,
**     bouts_branche, branche_bouts_calculer, branche_bouts_longueurs, bout_longueurs,
**     bout_forme, connecteur_bouts_dessiner, branche_bouts_dessiner, g_atan2, poly_line_rotate
**   branch lines (branche.cpp, branche_textes.cpp): zoq_obj_rg_connecteur, branche_contexte,
**     branche_contexte_lire, branche_creer, branche_creer_auto, occ_copier_du_journal, branche_extremite_placer,
**     branche_redresser, branche_connecteur_dessiner, boite_rectangle_lire, ligne_extremite_ajuster
**   connectivity text boxes (conn_boite.cpp): zoq_obj_rg_conn, conn_texte_former,
**     conn_boite_dessiner, conn_boite_creer
**   tools (connecteur_outils.cpp): connecteur_outil_tracer, relation_non_cle_outil,
**     ligne_style_appliquer
**   choices (choix.cpp, choix_symboles.cpp, choix_outils.cpp): zoq_obj_choix, zoq_obj_rg_choix,
**     zoq_obj_rg_lign_choix, choix_symbole_creer, ligne_choix_creer, ligne_choix_dessiner,
**     choix_symbole_rect, triangle_points, losange_points, choix_outil
**   column relations (rel_coln.cpp): zoq_obj_rel_coln, zoq_obj_contrainte, connecteur_sens_inverser
**   connecteurs_procedures_enregistrer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct fen_repres;

/* ---- dispatch procedures ---------------------------------------------------- */

int zoq_obj_connecteur(const ii* occ, intptr_t* message);
int zoq_obj_direction(const ii* occ, intptr_t* message);
int zoq_obj_rg_connecteur(const ii* occ, intptr_t* message);
int zoq_obj_rg_conn(const ii* occ, intptr_t* message);
int zoq_obj_choix(const ii* occ, intptr_t* message);
int zoq_obj_rg_choix(const ii* occ, intptr_t* message);
int zoq_obj_rg_lign_choix(const ii* occ, intptr_t* message);
int zoq_obj_rel_coln(const ii* occ, intptr_t* message);
int zoq_obj_contrainte(const ii* occ, intptr_t* message);
/* Registers them by name, before the meta-model loads. */
void connecteurs_procedures_enregistrer();

/* ---- connectors and directions ------------------------------------------------ */

void connecteur_defauts(bd_base* base, const ii* connecteur);
void direction_defauts(bd_base* base, const ii* direction);
void direction_numero_defaut(bd_base* base, const ii* direction);
/* Names every generated direction that arrives at table E after the name N. */
void directions_nommer(bd_base* base, const ii* table, const std::string& nom);
/* compteur null: no counter. */
void direction_nom_former(bd_base* base, const ii* table_origine, const ii* direction, const std::string& nom,
                          uint32_t* compteur);
int direction_attr_vide(const ii* direction, const meta_attr* a);
/* 1 with the direction whose connectivity the click is on; 0 for the connector's middle. */
int connecteur_clic_direction(fen_repres* f, const point& pt, const ii* connecteur, ii* direction);
/* The position in percent (0-100) of the click along the connector's first
** branch line, -1 when it is not on the line. */
int connecteur_clic_pourcent(fen_repres* f, const point& pt, const ii* connecteur);
/* 1 when the point lies on the visible part of the branch line (cut at its two end symbols'
** outlines), with the length along it to the point and its whole length. */
int branche_point_situer(fen_repres* f, const ii* branche, const point& pt, double* jusque, double* total);
int connecteur_branche_existe(ii* branche, const ii* connecteur, const ii* representation);

/* The forms a Quick Edit opens at a point of a diagram: the Connector Quick
** Edit, the connectivity chooser of a direction, the Direction and Choice
** Quick Edit forms, at a point of the screen.  They open the forms of
** modeller/diagram/forms unless a caller installed an opener of its own. */
enum : int { EDITION_CONNECTEUR = 0, EDITION_CONNECTIVITE, EDITION_DIRECTION, EDITION_CHOIX };
using edition_rapide_proc = void (*)(int genre, fen_repres* f, const point& pt, const ii* occ);
void connecteurs_edition_rapide_installer(edition_rapide_proc p);
void edition_rapide_ouvrir(int genre, fen_repres* f, const point& pt, const ii* occ);

/* ---- notations ----------------------------------------------------------------- */

/* Words 1 to 15 mirror the diagram's notation attributes; word 16 is set
** when any mark word (9 to 15) is; word 0 is unused. */
struct notation {
    int32_t mot[17];
};
enum : int {
    NOT_MIN_T = 1, NOT_MAX_T, NOT_POS_T, NOT_MIN_G, NOT_MAX_G, NOT_POS_G, NOT_DIVISE, NOT_POS_ENFANT,
    NOT_BOUT_MIN_0, NOT_BOUT_MIN_1, NOT_BOUT_MIN_N, NOT_BOUT_MAX_1, NOT_BOUT_MAX_N, NOT_BOUT_ENFANT,
    NOT_BOUT_DEPENDANT, NOT_MARQUES,
};

void connecteur_constantes_init();
void notation_charger();
int notation_nb();
int notation_trouver(const notation* n);
int notation_defaut();
void notation_get(notation* n, int index);
/* The display name of a standard notation ("" out of range). */
std::string notation_nom(int index);
/* Reads the fifteen attributes (changed attribute null), or stores one new
** value; 1 when the attribute is a notation attribute. */
int repres_notation_lire(notation* n, bd_base* base, const ii* diagramme, const meta_attr* change,
                         const bd_valeur* valeur);
/* Writes the fifteen attributes in one named transaction. */
void repres_notation_ecrire(const notation* n, bd_base* base, const ii* diagramme);
/* The window's current notation. */
notation fen_notation(const fen_repres* f);
int fen_notation_marques(const fen_repres* f);

/* "0" -> zero code, "1" -> 1, any other text -> 2; null: 0 for a minimum, 2 for a maximum. */
int cardinalite_texte_code(const char* texte, int code_zero);
int cardinalite_attr_code(bd_base* base, const ii* occ, const meta_attr* a, int code_zero);
int direction_combinaisons_lire(bd_base* base, const ii* direction);

/* ---- end marks ---------------------------------------------------------------- */

/* Per end {maximum, minimum, child-or-dependent, divided, not apart}:
** words 0-4 the first point's end, 5-9 the last point's. */
struct bouts_branche {
    int32_t mot[10];
};
extern const int32_t bout_longueurs[16];
void branche_bouts_calculer(bd_base* base, const ii* branche, bouts_branche* b, const fen_repres* f);
int branche_bouts_longueurs(bd_base* base, const ii* branche, const fen_repres* f, int* marques_debut,
                            int* marques_fin, int32_t* place_debut, int32_t* place_fin);

/* The figure of a mark kind in its local frame, rotated by `rotation` and
** moved onto `pt`: 0 none, 1 a polyline, 2 a circle (in *cercle).  Mode 0
** outline, 1 filled, 2 hollow. */
struct bout_figure {
    int genre = 0;
    int mode = 0;
    point pts[10];
    int nb = 0;
    rect cercle{};
    int demi_cercle = 0;            /* kind 5 free: the arc's start, sweep 180 */
};
bout_figure bout_forme(const point& pt, int libre, int genre, int suivant, int32_t rotation, int32_t* avance);
/* Draws up to three marks from pt back along the line. */
void connecteur_bouts_dessiner(port_h port, const point& pt, int32_t rotation, int libre, int b1, int b2, int b3,
                               const int* gras);
/* The marks and the middle dot of a branch line, after the line. */
void branche_bouts_dessiner(const ii* branche, const void* msg_dessin_requete);
/* Degrees in [0, 360) counter-clockwise from +x of the vector (dx, dy). */
int32_t g_atan2(int64_t dy, int64_t dx);
/* Rotates the points clockwise by `degres` around the origin. */
void poly_line_rotate(point* pts, int nb, int32_t degres);

/* ---- branch lines -------------------------------------------------------------- */

struct branche_contexte {
    ii id[15];
};
enum : int {
    BC_CONNECTEUR = 0, BC_DIR_1, BC_DIR_2, BC_BRANCHE, BC_BOITE_1, BC_LIB_1, BC_LIB_CONN, BC_LIB_2, BC_BOITE_2,
    BC_GRAPHIQUE, BC_G_BOITE_1, BC_G_LIB_1, BC_G_LIB_CONN, BC_G_LIB_2, BC_G_BOITE_2,
};
void branche_contexte_lire(bd_base* base, const ii* branche, branche_contexte* c);
/* A branch line between two symbols (table boxes or choice symbols); no
** points: the creation trigger gives them. */
void branche_creer(bd_base* base, const ii* premier, const ii* dernier, const ii* representation,
                   const ii* diagramme, const point* pts, int32_t nb, uint32_t style, ii* branche, ii* graphique,
                   const ii* connecteur);
void branche_creer_auto(ii* branche, const ii* connecteur, const ii* diagramme);
/* A new occurrence of a destroyed one's concept with the values the
** transaction log holds for it: the modeller's attributes, no keys, and a
** link only when its target still exists. */
void occ_copier_du_journal(bd_base* base, ii* nouveau, const ii* ancien);
int branche_extremite_placer(bd_base* base, const ii* branche, int fin, const rect& r);
void branche_redresser(bd_base* base, const ii* branche);
/* Lays out the texts around a branch line (mask 0: all). */
void branche_connecteur_dessiner(const ii* branche, fen_repres* f, int masque);
/* The rectangle of a symbol (table box or choice symbol): false when it has none. */
bool boite_rectangle_lire(bd_base* base, const ii* symbole, rect* r);
/* Places a label {0,0,W,H} next to the end of the line where it leaves the symbol. */
int ligne_extremite_ajuster(const point* pts, int nb, int depuis_fin, rect* etiquette, rect* symbole);

/* ---- connectivity text boxes ---------------------------------------------------- */

/* The text, and whether marker runs were added; runs as (font element, length). */
struct conn_texte {
    std::string texte;
    std::vector<std::pair<int, int32_t>> runs;   /* run index, length */
    std::vector<fonte> polices;                  /* each run's font */
    int element = 4;                             /* the connectivity's font element */
};
int conn_texte_former(conn_texte* t, const fen_repres* f, int categorie, const ii* objet);
/* Mode 1 measures into *r ({0, 0, w + 27, h}), mode 2 draws in *r. */
void conn_boite_dessiner(const ii* boite, int categorie, const ii* objet, fen_repres* f, rect* r, port_h port,
                         int mode);
void conn_boite_creer(ii* boite, int categorie, const ii* objet, const ii* ligne);

/* ---- tools ----------------------------------------------------------------------- */

/* Values 0-4 the Connector tool (the line style), above 4 the Non-Key
** Relationship tool with the style in the high bits. */
int connecteur_outil_tracer(fen_repres* f, int32_t outil, const point& pt, int32_t clic);
int relation_non_cle_outil(fen_repres* f, int32_t style, const point& pt, int32_t clic);
void ligne_style_appliquer(fen_repres* f, const ii* graphique, const ii* ligne, int32_t style);

/* ---- choices ----------------------------------------------------------------------- */

/* The Choice (value 0) and Specialization (value 1) tools. */
int choix_outil(fen_repres* f, int32_t valeur, const point& pt, int32_t clic);
/* The closed outlines inscribed in a symbol's rectangle: the triangle of a
** specialization (4 points), the diamond of a choice (5 points). */
int triangle_points(const rect& r, point* pts);
int losange_points(const rect& r, point* pts);
/* {-500,-250,500,250} around the point for a specialization, 1000 square for a choice. */
rect choix_symbole_rect(const point& centre, int specialisation);
void choix_symbole_creer(bd_base* base, const ii* choix, int specialisation, const ii* representation,
                         const ii* diagramme, const point* pt, ii* symbole);
void ligne_choix_creer(bd_base* base, ii* ligne, const ii* symbole, const ii* boite, const point* pts, int32_t nb,
                       uint32_t style);
int ligne_choix_dessiner(const ii* ligne, fen_repres* f);
/* The symbol's label beside it (250 right, tops level), or refitted in place with 0x20. */
int symbole_choix_libelle_placer(const ii* symbole, fen_repres* f, int masque);
/* Creates the choice's symbol in the diagram (below its table's box). */
void choix_symbole_placer(bd_base* base, const ii* choix, const ii* diagramme);

/* ---- column relations ---------------------------------------------------------------- */

void connecteur_sens_inverser(bd_base* base, const ii* direction);
