/*
** platform/base/gui/gui.h  --  choosing the backend, and looking at what was drawn
**
** Two backends stand behind the same calls: the display-less one (windows
** and dialogs are records, modal dialogs and message boxes are answered by
** scripts, drawing is recorded as primitives with fixed font metrics) and
** the Qt one.  The choice, made once on first use: the name given to
** gui_init; else QOR_GUI ("headless" or "qt"); else Qt when a display is
** there (DISPLAY or WAYLAND_DISPLAY set and QT_QPA_PLATFORM neither
** "offscreen" nor "minimal"); else the display-less one.
**
** With a display the GUI also shows the codes raised with no frame open
** (erreur_set_rapporteur); a caller may install its own afterwards.
**
** Interface:  gui_init, gui_fin, gui_backend, gui_sans_ecran, gui_capturer,
**             primitive, pt_d, PRIM_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "platform/base/vqbs.h"

#include <string>
#include <vector>

/* "headless", "qt" or null (the rule above).  Answers 0 when ready, raises
** ERR_PRECONDITION for an unknown name or when called again with another. */
int gui_init(contexte_module* ctx, const char* backend = nullptr);
/* Destroys what is left and the backend (the next use chooses again). */
void gui_fin();
const char* gui_backend();
int gui_sans_ecran();

/* Saves a window's look as a PNG file: the Qt backend grabs the widget,
** the display-less one renders the recorded drawing.  1 when written. */
int gui_capturer(fenetre f, const char* chemin_png);

/* ---- recorded drawing --------------------------------------------------- */

struct pt_d {
    double x = 0, y = 0;
};

enum : int {
    PRIM_LIGNE = 1,       /* pts[0] -> pts[1] */
    PRIM_POLYLIGNE,       /* pts */
    PRIM_POLYGONE,        /* pts, closed */
    PRIM_RECT,            /* pts[0] top-left, pts[1] bottom-right */
    PRIM_RECT_ARRONDI,    /* same, radii rx, ry */
    PRIM_ELLIPSE,         /* bounding box as PRIM_RECT */
    PRIM_ARC,             /* bounding box, from a0 sweeping a1 degrees */
    PRIM_SECTEUR,         /* a filled arc (pie) */
    PRIM_TEXTE,           /* pts[0] left end of the baseline */
    PRIM_IMAGE,           /* picture stretched into the box */
    PRIM_INVERSER,        /* inverts the box */
};

/* One drawing operation in device pixels (y growing downwards). */
struct primitive {
    int genre = 0;
    std::vector<pt_d> pts;
    double a0 = 0, a1 = 0;
    double rx = 0, ry = 0;
    bool contour = false, plein = false;
    couleur trait, fond;
    double epaisseur = 1;          /* pixels */
    int type_trait = TRAIT_PLEIN;
    int mode = MODE_COPIE;
    std::string texte;
    fonte police;
    double taille_px = 0;          /* text: em height in pixels */
    uint32_t image = 0;
    bool a_clip = false;
    pt_d clip1, clip2;             /* clip box in pixels */
};
