/*
** modeller/diagram/graphics/graphique.h  --  graphic objects: messages, painting, selection, shapes, lines
**
** Everything a diagram shows is a graphic occurrence (`rep_graphique`) whose
** `le_role` is the occurrence it shows; that occurrence's concept answers
** numbered messages through its class handler.  This header is the message
** protocol (records whose first word is the number), the window's paint,
** hit test and Select tool, the shapes and rectangle drags, the lines and
** the free drawing objects.  Geometry is in drawing units (0.01 mm, y up)
** and is computed in 64-bit intermediates: a sheet of many pages times a
** 16.16 factor does not fit 32 bits.
**
** Interface:
**   messages (rep_graphique.cpp):  graphique_message, graphique_dispatch_lier, objet_invalider,
**     objets_invalider_requete, graphique_creer, diagramme_numero_suivant, objet_numeroter,
**     rep_graphique_proc, graphique_couche, ordre_avant, ordre_arriere, forme_symbole_contour,
**     forme_symbole_contour_poser
**   paint and selection (peindre.cpp, selection.cpp):  fen_peindre, fen_objet_au_point,
**     objet_est_affiche, objet_selectionnable, selection_outil, selection_rectangle,
**     objets_deplacer, objet_deplacer, schema_deplacer_liens, selection_bouger, type_exclu, repres_cacher,
**     repres_tout_montrer, fen_trace_dessiner, schema_apres_dessin, fen_contour_poser, objet_message_envoyer,
**     objet_message_point, objets_dessiner, selection_memoire
**   shapes and units (forme.cpp, unites.cpp):  forme_msg_proc, forme_dessiner, forme_surligner,
**     forme_poignee_toucher, rect_redim_souris, rect_deplacer_souris, grille_aligner,
**     unite_vers_dessin, unite_depuis_dessin, rect_intersecte, rect_contient
**   lines (ligne.cpp, ligne_geometrie.cpp):  points_lire, points_ecrire, points_copier,
**     ligne_msg_proc, ligne_tracer_souris, ligne_poignee_glisser, ligne_segment_glisser,
**     ligne_ajuster, points_inserer, point_aligner, ligne_rect_maj, ligne_milieu_trouver,
**     ligne_extremite_recoller, ligne_point_situer, ligne_points_translater, ligne_points_translater_cb,
**     ligne_points_borner
**   free drawings (dessins.cpp, cartouche.cpp):  dessin_outil, ligne_graphique_creer,
**     figure_graphique_creer, cartouche_graphique_creer, ligne_categorie_changer, rg_ligne_proc,
**     rg_figure_proc, rg_texte_proc, rg_cartouche_proc, cartouche_disposer,
**     cartouche_dessiner, cartouche_ajuster
**   pictures (images.cpp):  rg_image_proc
**   free texts (textes.cpp):  texte_editer, texte_editer_fin, texte_edite,
**     texte_graphique_creer, texte_fonte_choisir, texte_fonte_appliquer, texte_mesurer,
**     fonte_attr_lire, fonte_attr_ecrire
*/
#pragma once

#include "modeller/diagram/diagramme.h"

#include <cstdint>

/* ---- the message records ----------------------------------------------------- */

enum : int32_t {
    MSG_TRIGGERS = 1, MSG_TRIGGERS_OTER = 2, MSG_DESSIN = 3, MSG_MARQUES = 4, MSG_TEST_POINT = 5,
    MSG_GLISSER = 6, MSG_TEST_POIGNEE = 7, MSG_POIGNEE = 8, MSG_POINT_1 = 9, MSG_POINT_2 = 10,
    MSG_DEPLACER = 12, MSG_DESCRIPTION = 13, MSG_INVALIDER = 15, MSG_REDRESSER = 20, MSG_AJUSTER = 21,
    MSG_CACHER = 23, MSG_FILTRE = 30, MSG_DETRUIRE = 31, MSG_DETRUIRE_2 = 32, MSG_GRILLE = 33,
    MSG_SELECTIONNABLE = 34,
};

/* The same point callback for lines and drags: may move the point. */
using point_rappel = void (*)(point* pt, void* donnees);

struct msg_dessin {
    intptr_t message;
    port_h port;
    const rect* r;
    const couleur *coul, *coul_bgd, *coul_txt;
    const int32_t *evidence, *coul_active, *bgd_acti, *txt_acti, *pointille;
    fen_repres* fen;
};

struct msg_marques {
    intptr_t message;
    port_h port;
    const rect* r;
    const int32_t* evidence;
    int32_t demi_l, demi_h;
    fen_repres* fen;
};

struct msg_test_point {
    intptr_t message;
    int32_t x, y;
    const ii* objet;
    const rect* r;
    ::fenetre fenetre;
    port_h port;
    rect dessin;
    int32_t marge_x, marge_y;
    const int32_t *select, *evidence, *coul_active, *bgd_acti, *txt_acti;
    int32_t segment;                /* out */
    point_rappel rappel;            /* out */
    void* rappel_donnees;           /* out */
    fen_repres* fen;
};

struct msg_test_poignee {
    intptr_t message;
    const ii* objet;
    const rect* r;
    ::fenetre fenetre;
    port_h port;
    rect dessin;
    int32_t demi_l, demi_h;
    int32_t x, y;
    const int32_t* evidence;
    int32_t poignee;                /* out */
    int32_t fin;                    /* out */
    point_rappel rappel;            /* out */
    void* rappel_donnees;           /* out */
    fen_repres* fen;
};

struct msg_deplacer {
    intptr_t message;
    rect* r;
    int32_t dx, dy;
    ii objet;
};

struct msg_invalider {
    intptr_t message;
    rect* r;
    fen_repres* fen;
};

struct msg_ajuster {
    intptr_t message;
    const ii* objet;
    fen_repres* fen;
};

struct msg_point {
    intptr_t message;
    ::fenetre fenetre;
    point pt, pt_ecran;
    fen_repres* fen;
};

struct msg_filtre {
    intptr_t message;
    intptr_t mot;
    fen_repres* fen;
};

struct msg_selectionnable {
    intptr_t message;
    msg_test_point* test;
};

/* A class handler: the occurrence shown (or none) and the record. */
using classe_proc = int (*)(const ii* occ, intptr_t* message);

/* ---- graphic occurrences ------------------------------------------------------ */

/* Sends a message to the class handler of the graphic occurrence's
** `le_role`; a concept whose handler is not built yet is drawn as its
** rectangle (a line across it for connectors and choice lines).  0 for a
** null or dead occurrence. */
int graphique_message(bd_base* base, const ii* objet, intptr_t* message);
/* The handler of a concept shown (its `pmdispatch`), the stand-in when none is built. */
classe_proc graphique_classe(const meta_comp* c);
/* Binds the class handlers of rep_graphique and the free drawing concepts. */
void graphique_dispatch_lier();
/* The run's triggers are gone (dg::trig_noter removes them): the next message 1 registers them again. */
void graphique_triggers_oublier();
/* Layer of a concept number in the drawing order, and whether the order commands may move it. */
uint32_t graphique_couche(uint32_t type_role, bool* libre = nullptr);
/* Repaints one object's rectangle in its window (f looked up when null). */
void objet_invalider(const ii* objet, fen_repres* f, const rect* r);
/* Changes with every undo, redo and rollback, which run no trigger: what is
** kept from a model's data is stale after them.  0 while nothing watches them. */
uint64_t graphiques_historique_epoque();
int rep_graphique_proc(const ii* occ, intptr_t* message);
/* Marks every object of the diagram unselected, then adds a graphic
** occurrence for the window's representation and diagram over `surf`:
** the only selected one. */
void graphique_creer(fen_repres* f, ii* nouveau, const rect* surf);
/* The diagram's next drawing counter (`no_rg` + 1, written back). */
uint32_t diagramme_numero_suivant(fen_repres* f, bd_base* base, const ii* diagramme);
/* Numbers a drawing occurrence (`numero` null) with the first counter no sibling holds. */
void objet_numeroter(bd_base* base, const ii* occ, const meta_attr* numero);
/* Bring to Front and Send to Back of the selected free drawing objects. */
void ordre_avant(fen_repres* f);
void ordre_arriere(fen_repres* f);
/* The rectangle of the outline a symbol shape draws over an object's
** rectangle: what the relational symbols install (a table box's shape over
** its `surf`), else the rectangle itself. */
rect forme_symbole_contour(const ii* objet, const rect& surf);
using contour_proc = bool (*)(const ii* objet, const rect& surf, rect* contour);
void forme_symbole_contour_poser(contour_proc proc);

/* ---- painting, hit test, the Select tool --------------------------------------- */

/* Event 19: the sheet, then the objects band by band; a waiting event
** ends the paint after a band and hands the rest back in w6..w10. */
void fen_peindre(fen_repres* f, fen_evt* e);
void fen_trace_dessiner(fen_repres* f);
/* The after-paint hook: the pending placement outline, then the feedback polyline. */
void schema_apres_dessin(fen_repres* f);
/* Keeps (a copy of) the outline a placement tool shows until its insertion
** is done; nb below 2 forgets it.  The caller invalidates what it covers. */
void fen_contour_poser(fen_repres* f, const point* pts, int32_t nb);
/* 1 with the object at the point, else 0 (null object). */
int fen_objet_au_point(fen_repres* f, const point& pt, ii* objet);
int objet_est_affiche(bd_base* base, const ii* objet, fen_repres* f);
int objet_selectionnable(bd_base* base, const ii* objet, msg_test_point* test);
/* Sends a graphic object a point message (Quick Edit, 9): the point in drawing units and on the
** screen.  The object under the point gets it from objet_message_point, which beeps on empty paper. */
int objet_message_envoyer(fen_repres* f, const ii* objet, const point& pt, int message);
int objet_message_point(fen_repres* f, const point& pt, int message);
/* Draws every shown object meeting `zone` in drawing order on `port` (a
** printed page): with the objects' colours, or the default pens without
** `couleurs`.  After each object `arreter` (when given) may end it: 1 then. */
int objets_dessiner(fen_repres* f, port_h port, const rect& zone, bool couleurs, int (*arreter)(void*), void* donnees);
/* mode 1: additive.  1, or 0 when a drag did not move. */
int selection_outil(fen_repres* f, const point& pt, int mode);
void selection_rectangle(fen_repres* f, const point& pt, int mode);
using type_filtre = int (*)(const void* donnees, uint32_t type_role);
void objets_deplacer(fen_repres* f, msg_deplacer* m, type_filtre filtre, const void* donnees);
int objet_deplacer(bd_base* base, const ii* objet, msg_deplacer* m);
int schema_deplacer_liens(fen_repres* f, msg_deplacer* m, uint32_t nb_select);
/* Moves a selection of `nb` objects by (dx, dy), `objet` (at `r`) among them, in a logged
** transaction: the move hook moves what follows the selection, or `objet` alone hears the move
** and takes it; the wait cursor shows for more than one object. */
void selection_bouger(fen_repres* f, const ii& objet, const rect& r, int32_t dx, int32_t dy, uint32_t nb);
int type_exclu(const void* liste, uint32_t type_role);
void repres_cacher(fen_repres* f);
void repres_tout_montrer(fen_repres* f);
/* Shows one graphic object: the only one selected in its diagram, no longer
** hidden (the user is told it was), its window brought forward or opened,
** its view moved onto it.  0 when it cannot be shown. */
int concept_montrer(const ii* graphique);

/* The selection memory: up to 20 objects, their count and union rectangle. */
struct selection_memoire {
    db_objet objets[20];
    uint32_t nb;
    rect r;
    int garder;
};
selection_memoire& selection_memoire_get();

/* ---- shapes, rectangle drags, grid, units ------------------------------------- */

enum : int32_t { FORME_RECT = 1, FORME_OVALE = 2, FORME_ARRONDI = 3, FORME_SANS_POIGNEES = 4 };
int forme_msg_proc(const ii* objet, const meta_attr* a_rect, int32_t genre, intptr_t* message);
void forme_dessiner(const rect& r, int32_t genre, const msg_dessin* m);
void forme_surligner(const rect& r, int32_t genre, const msg_marques* m);
int forme_poignee_toucher(const rect& r, int32_t genre, msg_test_poignee* m);
/* Resize from a handle (code of the sides that follow); 1 when accepted. */
int rect_redim_souris(rect* r, int32_t poignee, msg_test_poignee* m);
/* 0 never moved far enough, 1 moved (*decalage set), 2 cancelled. */
int rect_deplacer_souris(::fenetre fen, port_h port, const rect* dessin, const rect* r, const point* appui,
                         const point* marge, point* decalage);
void grille_aligner(int32_t gx, int32_t gy, rect* r, int tous_cotes);
enum : int32_t { UNITE_CM = 1, UNITE_POUCE = 2 };
void unite_vers_dessin(int32_t* sortie, double valeur, int32_t unite);
void unite_depuis_dessin(double* sortie, int32_t unites, int32_t unite);
int rect_intersecte(const rect& a, const rect& b);
int rect_contient(const rect& dans, const rect& r);

/* ---- lines ------------------------------------------------------------------- */

enum : int32_t { LIGNE_DROITE = 1, LIGNE_COURBE = 2, LIGNE_BOUTS_FIXES = 4, LIGNE_HORIZONTALE = 8 };
/* A stored point block holds at most 30 points: the repository keeps 240 bytes of a point list. */
constexpr int32_t POINTS_MAX = 30;
hmem points_lire(bd_base* base, const ii* objet, const meta_attr* a, int32_t* nb);
void points_ecrire(bd_base* base, const ii* objet, const meta_attr* a, hmem bloc);
hmem points_copier(hmem bloc);
hmem points_creer(const point* pts, int32_t nb);
int ligne_msg_proc(const ii* objet, const meta_attr* a_points, int32_t genre, intptr_t* message);
/* Draws a new line with the mouse: a block of points, or 0 when cancelled. */
hmem ligne_tracer_souris(fen_repres* f, int32_t genre, const point& depart, int32_t max_points, int32_t* nb);
hmem ligne_poignee_glisser(hmem bloc, int32_t nb, int32_t genre, msg_test_poignee* m, int32_t* nb_sortie);
hmem ligne_segment_glisser(hmem bloc, int32_t nb, int32_t genre, const ii* objet, msg_test_point* m,
                           int32_t* nb_sortie);
/* Removes detours within the tolerance; answers the new count (pts rewritten in place). */
int32_t ligne_ajuster(point* pts, int32_t nb, int32_t genre, const point& tolerance);
/* Makes a polyline right-angled (genre 8: a two-point horizontal line);
** `pts` has room for nb + 1 points.  Answers the new count. */
int32_t points_inserer(point* pts, int32_t nb, const point* marge, int32_t genre);
void point_aligner(const point& reference, point* pt, int32_t drapeaux);
void ligne_rect_maj(bd_base* base, const ii* objet, const meta_attr* a_points, const meta_attr* lien,
                    const meta_attr* a_rect);
/* Re-attaches the first end (the last when `depuis_fin`) of a right-angled line to its symbol,
** whose rectangle went from `avant` to `maintenant`: the leg into the symbol keeps its
** orientation and goes with the symbol, unless its bend lies in the other end's symbol
** (`autre`, its rectangle now, or null); the end becomes the symbol's centre and the points the
** symbol now covers before the leg go.  An end already at the centre on an axis-parallel leg
** out of the symbol is left as it is, so that the rule holds again on its own result.  Answers
** the new count. */
int32_t ligne_extremite_recoller(point* pts, int32_t nb, const rect& maintenant, const rect& avant, const rect* autre,
                                 int depuis_fin);
/* 1 when `pt` lies on the line within `tolerance`, with the length along the line to it and the
** whole length: a right-angled line (genre 1) measured leg by leg (|dx| + |dy|), a curved one
** along its smooth curve, any other segment by segment. */
int ligne_point_situer(const point* pts, int32_t nb, int32_t genre, const point& pt, int32_t tolerance, double* jusque,
                       double* total);
/* The trigger of a line's point attribute: with `verifier`, when both ends moved together
** (within 10 units) and the second point stayed, the inner points follow the first end (kept in
** the window's drawing) and the answer is 1.  Otherwise a right-angled or horizontal line is
** re-attached to each end symbol that moved (`bout_a` at the first point, `bout_b` at the last,
** either null) and squared again.  The answer is then 0.  With `borner`, the inner points are
** first brought inside the window's drawing.  The points are written once, when they changed. */
int ligne_points_translater(trig_appel* t, const meta_attr* a_points, int32_t genre, int verifier, const ii* bout_a,
                            const ii* bout_b, int borner = 0);
/* The same without the check and without end symbols (free lines). */
int ligne_points_translater_cb(trig_appel* t, const meta_attr* a_points, int32_t genre);
/* Brings every inner point of a line (not the first, not the last) inside the drawing rectangle
** of its diagram's window; the ends stay on their symbols.  1 when points were written. */
int ligne_points_borner(bd_base* base, const ii* ligne, const meta_attr* a_points);
/* Centres a label {0, 0, W, H} on the middle of the line; answers the far point's index. */
int32_t ligne_milieu_trouver(const point* pts, int32_t nb, rect* etiquette);
/* The bounding rectangle of points. */
rect points_rect(const point* pts, int32_t nb);

/* ---- free drawing objects ----------------------------------------------------- */

/* Tools 5 free text, 6-8 lines of kind 0-2, 9 rectangle, 10 rounded, 11 ellipse, 12 title block. */
int dessin_outil(fen_repres* f, const point& pt, int32_t clic, int32_t outil);
void ligne_graphique_creer(fen_repres* f, const ii* ligne, hmem points, int32_t nb, ii* rg);
void figure_graphique_creer(fen_repres* f, const ii* figure, const rect* r, ii* rg);
void cartouche_graphique_creer(fen_repres* f, const ii* cartouche, const point* pt, ii* rg);
void ligne_categorie_changer(fen_repres* f, const ii* rg_ligne, const ii* ligne, int32_t genre);
/* Concept numbers of the free text and picture graphics (`type_role`). */
constexpr uint32_t TYPE_RG_TEXTE = 22300, TYPE_RG_IMAGE = 22100;
/* The free text at the point opens in the window's in-place editor, or a
** new one starts there; event 27 of the window ends it (texte_editer_fin):
** an empty text then removes an existing one and creates nothing. */
int texte_editer(fen_repres* f, const point& pt, int32_t drapeaux);
void texte_editer_fin(fen_repres* f);
/* 1 while that graphic occurrence is open in the editor of `fen` (any window when 0). */
int texte_edite(const ii* graphique, ::fenetre fen);
/* Without a rectangle: the text's extent in the window's default font, centred in view. */
void texte_graphique_creer(fen_repres* f, const ii* texte, const char* contenu, const rect* r, ii* rg);
/* "Free Text Font...": the dialog, then texte_fonte_appliquer; 0 when cancelled. */
int texte_fonte_choisir(fen_repres* f);
/* The font to the selected free texts (each refitted), or with none
** selected to the diagram's default free-text font. */
int texte_fonte_appliquer(fen_repres* f, const fonte& police);
/* A font attribute's stored value (false when null), and writing one. */
bool fonte_attr_lire(bd_base* base, const ii* occ, const meta_attr* a, fonte* sortie);
void fonte_attr_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const fonte& p);
/* Width of the widest line, height of all lines, in the port's units. */
point texte_mesurer(port_h port, const fonte& police, const char* texte);
int rg_ligne_proc(const ii* occ, intptr_t* message);
int rg_figure_proc(const ii* occ, intptr_t* message);
int rg_image_proc(const ii* occ, intptr_t* message);
int rg_texte_proc(const ii* occ, intptr_t* message);
int rg_cartouche_proc(const ii* occ, intptr_t* message);

/* The title block's layout, computed each time. */
struct cartouche_disposition {
    int32_t largeur, hauteur;
    point libelle[5], valeur[5];
    int32_t place[5];
    int32_t separateur[2];
    int32_t colonne[2];             /* c2, c3 */
    bool version, modif;            /* the second columns are present */
    uint32_t liste;
    char libelles[5][100];
};
void cartouche_disposer(fen_repres* f, cartouche_disposition* d, const rect* r);
void cartouche_dessiner(const msg_dessin* m, const ii* rg);
void cartouche_ajuster(fen_repres* f, const ii* graphique);
