/*
** platform/base/gui/port.h  --  drawing ports: lines, shapes, text, pictures
**
** A port draws in drawing units (0.01 mm, y growing upwards) onto a window,
** a printed page, a recorded picture or nothing (a reference port that only
** measures).  Its mapping: `vue` is the device area in full-scale drawing
** units (top-left origin), `r` the drawing rectangle shown in it; the ratio
** of their widths is the zoom.  At 1:1 on a 96-dpi screen 2540 units are 96
** pixels (about 27 units a pixel).  Fonts are sized in points of the drawing,
** so text shrinks and grows with the zoom and measures the same at every zoom.
**
** Interface:  port_ouvrir, port_fermer, g_push, g_pop, g_set_/g_get_ (colours,
**             pen, font, clip, viewport, rect, point), g_get_type, g_cvt_*,
**             g_corriger_delta, move_abs, move_rel, line_abs, line_rel,
**             poly_line, poly_fill, poly_frame, rect_frame, rect_fill,
**             rect_invert, rect_effacer, roundrect_frame, roundrect_fill,
**             oval_frame, oval_fill, arc_frame, arc_fill, string_dessiner,
**             string_extent, string_fit2, gerer_string2, g_strstyle_*, fonte_set,
**             fonte_defaut, fonte_metriques, pixmap_*, pict_*, graf_unpack_pict, rect_* helpers,
**             line_pt_in, oval_pt_in, rect_pt_frame, oval_pt_frame, poly_line_smooth,
**             graf_spline, poly_line_smooth_pt_in, g_centrer_poignee, mul_facteur,
**             calculer_axe, poly_line_seg_intersect
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

/* A font: face, size in points, style bits, colour.  80 bytes, so that a
** record may hold it in a fixed slot. */
struct fonte {
    char nom[60] = {};
    int32_t taille = 0;
    uint32_t style = 0;
    couleur coul;
};
static_assert(sizeof(fonte) == 80, "fonte keeps its 80 bytes");

enum : uint32_t {
    FONTE_ITALIQUE = 1,
    FONTE_GRAS = 2,
    FONTE_SOULIGNE = 4,
    FONTE_BARRE = 8,
};

/* Port kinds (port_ouvrir, g_get_type). */
enum : int {
    PORT_IMPRESSION = 1,   /* a print job's pages: source = impression_job* */
    PORT_FENETRE = 2,      /* a window's port (fen_get_port) */
    PORT_IMAGE = 3,        /* records a picture (pict_*) */
    PORT_REFERENCE = 4,    /* measures as a printer would: source = print settings handle */
    PORT_PIXMAP = 5,       /* draws into nothing, measures like the screen */
};

/* Pen types and modes. */
enum : int { TRAIT_PLEIN = 0, TRAIT_TIRETS = 1, TRAIT_POINTS = 2, TRAIT_TIRET_POINT = 3 };
enum : int { MODE_COPIE = 0, MODE_XOR = 3 };

/* Opens a port.  `source` is the print job for PORT_IMPRESSION and the
** print settings handle for PORT_REFERENCE; `num`/`den` scale the mapping
** and `unites` is the number of drawing units a centimetre (1000). */
int port_ouvrir(contexte_module* ctx, port_h* port, int genre, intptr_t source = 0, int num = 1, int den = 1,
                int unites = 1000);
/* Closes a port; a picture port hands back its picture in *image. */
int port_fermer(port_h port, uint32_t* image = nullptr);

void g_push(port_h p);
void g_pop(port_h p);
int g_get_type(port_h p);

void g_set_fgnd_couleur(port_h p, const couleur* c);
void g_get_fgnd_couleur(port_h p, couleur* c);
void g_set_bgnd_couleur(port_h p, const couleur* c);
void g_get_bgnd_couleur(port_h p, couleur* c);
void g_set_pen_size(port_h p, int32_t epaisseur);   /* drawing units; 0 = one pixel */
int32_t g_get_pen_size(port_h p);
void g_set_pen_type(port_h p, int type);
int g_get_pen_type(port_h p);
int g_can_pen_type(port_h p, int type);
void g_set_pen_mode(port_h p, int mode);
int g_get_pen_mode(port_h p);
void g_set_fonte(port_h p, const fonte* f);
void g_get_fonte(port_h p, fonte* f);

/* Clipping in drawing units; null removes it. */
void g_set_clip_rect(port_h p, const rect* r);
int g_get_clip_rect(port_h p, rect* r);
/* Clips to a horizontal band of the visible rectangle between y1 and y2. */
void g_set_clip_band(port_h p, int32_t y1, int32_t y2);

void g_set_viewport(port_h p, const rect* vue);
void g_get_viewport(port_h p, rect* vue);
void g_set_rect(port_h p, const rect* r);
void g_get_rect(port_h p, rect* r);
void g_set_point(port_h p, const point* pt);
void g_get_point(port_h p, point* pt);

/* Full-scale units <-> the port's current units (zoom); pixels of the
** screen <-> drawing units (global: relative to the screen). */
void g_cvt_pt_n2z(port_h p, point* pt);
void g_cvt_pt_z2n(port_h p, point* pt);
void g_cvt_pt_2global(port_h p, point* pt);
void g_cvt_pt_2local(port_h p, point* pt);
void g_cvt_rect_2global(port_h p, rect* r);
void g_cvt_rect_2local(port_h p, rect* r);
/* Rounds a move in drawing units to whole pixels. */
void g_corriger_delta(port_h p, point* delta);

void move_abs(port_h p, int32_t x, int32_t y);
void move_rel(port_h p, int32_t dx, int32_t dy);
void line_abs(port_h p, int32_t x, int32_t y);
void line_rel(port_h p, int32_t dx, int32_t dy);
void poly_line(port_h p, const point* pts, int nb);
void poly_frame(port_h p, const point* pts, int nb);
void poly_fill(port_h p, const point* pts, int nb);

/* Frames use the foreground colour and pen, fills the background colour. */
void rect_frame(port_h p, const rect* r);
void rect_fill(port_h p, const rect* r);
void rect_invert(port_h p, const rect* r);
void roundrect_frame(port_h p, const rect* r, int32_t rx, int32_t ry);
void roundrect_fill(port_h p, const rect* r, int32_t rx, int32_t ry);
void oval_frame(port_h p, const rect* r);
void oval_fill(port_h p, const rect* r);
/* Arcs of the ellipse in r from angle a0, sweeping a1 degrees counter-clockwise. */
void arc_frame(port_h p, const rect* r, int32_t a0, int32_t a1);
void arc_fill(port_h p, const rect* r, int32_t a0, int32_t a1);

/* Text at the current point (its left end on the baseline), which moves to
** the text's end; lg -1 for the whole string.  Colour: the font's colour,
** or the foreground colour when the font's is black. */
void string_dessiner(port_h p, const char* texte, int lg = -1);
/* Width and height (ascent + descent) in the port's drawing units. */
void string_extent(port_h p, const char* texte, int lg, point* taille);
/* Draws the text cut to `largeur` (mode 1 ends a cut text with "...");
** answers the number of bytes drawn. */
int string_fit2(port_h p, const char* texte, int lg, int32_t largeur, int mode);
/* Lays the text out in `r`, breaking lines between words; flag 2 draws it,
** flag 8 only measures.  Answers the bottom of the last line. */
enum : int { GERER_DESSINER = 2, GERER_MESURER = 8 };
int32_t gerer_string2(port_h p, const char* texte, int lg, const rect* r, int drapeaux);

/* Styled text: runs of bytes of one text, each with its font. */
struct strstyle {
    int32_t debut = 0, lg = 0;
    fonte police;
};
/* Width (x) and height (y: largest ascent plus largest descent). */
void g_strstyle_extent(port_h p, const char* texte, const strstyle* runs, int nb, point* taille);
/* Draws at the current point (baseline), which moves to the end. */
void g_strstyle_dessiner(port_h p, const char* texte, const strstyle* runs, int nb);
/* Draws cut to `largeur` (mode 1 ends a cut text with "..."); answers the bytes drawn. */
int g_strstyle_fit(port_h p, const char* texte, const strstyle* runs, int nb, int32_t largeur, int mode);
/* Lays the styled text out in `r` as gerer_string2 does. */
int32_t g_strstyle_gerer(port_h p, const char* texte, const strstyle* runs, int nb, const rect* r, int drapeaux);

/* Fills a font; a size of 0 takes 10 points. */
void fonte_set(fonte* f, const char* nom, int32_t taille, uint32_t style);
/* The environment's default font. */
void fonte_defaut(fonte* f);
/* Ascent, descent and line gap of the port's font in drawing units. */
void fonte_metriques(port_h p, int32_t* ascent, int32_t* descent, int32_t* interligne);
/* "Face,size,style" and back; 0 when the text is not a font. */
int fonte_to_str(const fonte* f, char* tampon, size_t taille);
int str_to_fonte(const char* texte, fonte* f);

/* Pictures (bitmaps): from a module's resources or from RGBA pixels. */
int pixmap_load(contexte_module* ctx, pixmap_h* pix, void* module, int32_t id);
pixmap_h pixmap_creer(int32_t largeur, int32_t hauteur, const uint8_t* rgba);
void pixmap_detruire(pixmap_h pix);
/* Size in drawing units, at 96 pixels an inch. */
void pixmap_get_taille(pixmap_h pix, point* taille);
/* Draws the picture with its top-left corner at the current point, at its
** pixel size on screen, or stretched into `r` when given. */
void pixmap_dessiner(port_h p, pixmap_h pix, const rect* r = nullptr);

/* Recorded pictures (PORT_IMAGE). */
void pict_dessiner(port_h p, uint32_t image, const rect* r);
void pict_get_rect(uint32_t image, rect* r);
void pict_detruire(uint32_t image);

/* The packed form of a picture, as a picture value keeps it (pict_bloc.cpp
** gives its bytes).  The tag is a zero-ended text in 4 bytes. */
#define PICT_TAG "VQP"
enum : uint32_t {
    PICT_RGBA = 1,                 /* the kind of packed picture read here */
    PICT_ENTETE = 24,              /* tag, description and pixel size */
    PICT_TAILLE_MAX = 2097151,     /* the most a picture value holds */
    PICT_PIXELS_MAX = 4096,        /* columns or rows */
};
enum : int32_t { PICT_UNITES_MAX = 1000000 };   /* 10 m, in drawing units */
/* A picture from its packed form; 0 when the bytes are not exactly a sound
** packed picture.  The caller frees it with pict_detruire. */
uint32_t graf_unpack_pict(const void* octets, size_t taille);

/* Hit tests, in drawing units: on the segment a-b within *tolerance (which
** answers the distance found); inside the ellipse of `r`; on the frame of a
** rectangle or an ellipse within the tolerance. */
int line_pt_in(const point* a, const point* b, const point* pt, int32_t* tolerance);
int oval_pt_in(const rect* r, const point* pt);
int rect_pt_frame(const rect* r, const point* pt, int32_t tolerance);
int oval_pt_frame(const rect* r, const point* pt, int32_t tolerance);
/* Smooth curves through control points (Catmull-Rom): drawn, sampled, hit. */
void poly_line_smooth(port_h p, const point* pts, int nb);
/* The curve's points, `precision` a segment, in a new memory block (one
** reference) of `point`s; *nb receives their count. */
hmem graf_spline(contexte_module* ctx, const point* pts, int nb, int precision, int* nb_points);
int poly_line_smooth_pt_in(const point* pts, int nb, const point* pt, int32_t tolerance);
/* The square handle drawn around a point: half a side of 3 pixels of the port. */
void g_centrer_poignee(port_h p, const point* pt, rect* poignee);

/* A value times a 16.16 fixed-point factor (65536 = 1), truncated towards
** zero; 64-bit throughout, saturated rather than wrapped. */
int64_t mul_facteur(int64_t valeur, int64_t facteur);
/* The two crossings of the ellipse inscribed in `r` with the vertical line
** x = v (mode 0: *a, *b are y values) or the horizontal line y = v (mode 1:
** x values), smaller first, truncated towards zero.  0 when the line misses
** the ellipse (then *a and *b are untouched). */
int calculer_axe(const rect* r, int32_t v, int mode, int32_t* a, int32_t* b);
/* Where the segment a-b crosses the polyline pts[0..nb-1], ends included, in
** the polyline's order, at most `max`; collinear overlaps count as none.
** Exact integer arithmetic, each coordinate truncated towards zero. */
int poly_line_seg_intersect(const point* pts, int nb, const point* a, const point* b, point* croisements, int max);

/* Rectangles and points. */
void rect_set(rect* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void rect_from_points(rect* r, const point* a, const point* b);
void rect_offset(rect* r, int32_t dx, int32_t dy);
void rect_inset(rect* r, int32_t dx, int32_t dy);
void rect_union(rect* r, const rect* a, const rect* b);
/* 1 when they meet; *r the common part. */
int rect_intersect(rect* r, const rect* a, const rect* b);
int rect_pt_in(const rect* r, const point* pt);
int rect_est_vide(const rect* r);
int rect_equal(const rect* a, const rect* b);
/* Moves `r` inside `dans` (keeping its size; its top-left when larger). */
void rect_fit(rect* r, const rect* dans);
void pt_fit(point* pt, const rect* dans);
