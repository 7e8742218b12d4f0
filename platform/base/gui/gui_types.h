/*
** platform/base/gui/gui_types.h  --  values every caller of the windowing layer shares
**
** Windows, menus, ports, pictures and cursors are 32-bit handles, 0 meaning
** none, so that a handle kept after its object died is caught rather than
** followed.  An event is a record of words, word 0 its number; a word may
** carry an integer or an address, so words are pointer-sized.
**
** Coordinates: drawing units are 0.01 mm with y growing upwards; a `rect`
** is {x1, y1, x2, y2} with x1 <= x2 and y1 <= y2 in both spaces (in drawing
** units y1 is the bottom edge, in screen pixels it is the top edge).
**
** Interface:  fenetre, menu_h, port_h, pixmap_h, curseur_h, toolbar_h,
**             point, rect, borne32, couleur, fen_evt, fen_proc, EV_* event numbers
*/
#pragma once

#include <cstddef>
#include <cstdint>

using fenetre = uint32_t;
using menu_h = uint32_t;
using port_h = uint32_t;
using pixmap_h = uint32_t;
using curseur_h = uint32_t;
using toolbar_h = uint32_t;

struct point {
    int32_t x = 0, y = 0;
};

struct rect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

/* Components 0..255. */
struct couleur {
    uint32_t r = 0, g = 0, b = 0;
};

/* A coordinate worked out in 64 bits, kept within the 32-bit plane: shapes
** a file stores lie anywhere in it, and what is moved, widened or measured
** past its edge stops there instead of wrapping round. */
inline int32_t borne32(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

inline bool operator==(const point& a, const point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const rect& a, const rect& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline bool operator==(const couleur& a, const couleur& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

/* An event record.  Word 0 is the event number; the meaning of the others
** is given with each number below. */
constexpr int FEN_EVT_MOTS = 12;
struct fen_evt {
    intptr_t w[FEN_EVT_MOTS] = {};
};

/* A window or dialog procedure: answers 1 when it handled the event, 0 when
** not; some events take the answer as a result. */
using fen_proc = int (*)(fenetre, fen_evt*);

/* Event numbers.  Words not listed are 0. */
enum : int {
    EV_CREER = 1,             /* created; w1 = address of the creation data (null when none) */
    EV_ITEM = 2,              /* dialog item used; w1 = item id */
    EV_FERMER = 3,            /* close requested; the answer 0 refuses */
    EV_DETRUIRE = 4,          /* being destroyed */
    EV_CARACTERE = 5,         /* character typed into a window; w1 = character, w3 = modifiers */
    EV_CARACTERE_ITEM = 6,    /* character typed into a dialog item; w1 = item, w2 = character; answer 1 refuses it */
    EV_LISTE_DESSINER = 7,    /* a list row must be drawn; w1 = item, w2 = row, w3 = port, w4 = left edge minimum;
                                 answer 1 when drawn */
    EV_LISTE_SELECTION = 8,   /* a list's selection changed; w1 = item */
    EV_LISTE_DOUBLE_CLIC = 9, /* a list row was double-clicked; w1 = item, w2 = row */
    EV_LISTE_PEUT_DEPLACER = 10, /* may rows be reordered by dragging? w1 = item; answer 1 allows */
    EV_LISTE_DEPLACEE = 11,   /* rows were reordered; w1 = item, w2 = first row moved, w3 = count, w4 = target row */
    EV_ITEM_DESSINER = 12,    /* an owner-drawn item must be drawn; w1 = item, w2 = port, w3..w6 = its rectangle */
    EV_ACTIVER = 13,          /* became the active window (or page) */
    EV_DESACTIVER = 14,       /* stopped being active */
    EV_POPUP_COMMANDE = 17,   /* a popup menu entry was chosen; w1 = item (-1 for a window's context menu),
                                 w2 = menu id chosen */
    EV_TAILLE = 18,           /* moved or resized */
    EV_PEINDRE = 19,          /* paint; w1 = port, w2..w5 = update rectangle (drawing units); the procedure
                                 may store a rectangle still to paint in w6..w9 and set w10 to 1 */
    EV_MENU_ETAT = 20,        /* a menu is about to open: bring its state up to date */
    EV_POPUP_OUVRIR = 21,     /* a dialog item's popup menu is about to open; w1 = item, w2 = its menu */
    EV_DEFILER = 22,          /* scroll bar; w1 = bar (1 horizontal, 2 vertical), w2 = action 0..5, w3 = thumb position */
    EV_SOURIS = 23,           /* mouse button pressed; w1, w2 = point (drawing units), w3 = click kind, w4 = modifiers */
    EV_DOUBLE_CLIC = 24,      /* double click; words as for 23 */
    EV_SOURIS_RELACHER = 25,  /* mouse button released; words as for 23 */
    EV_SURVOL = 26,           /* the mouse hovers; w1, w2 = point */
    EV_FIN_TEXTE = 27,        /* the in-place text editor ended */
    EV_SOURIS_DEPLACER = 28,  /* mouse moved with a button down; words as for 23 */
    EV_OUTIL = 29,            /* palette tool chosen */
    EV_MENU_BARRE = 31,       /* became active: put the window's menu bar in place */
    EV_COMMANDE = 32,         /* menu or toolbar command; w1 = command id */
    EV_LISTE_FRAPPE = 34,     /* type-ahead in a list; w1 = item, w2 = address of the typed text */
    EV_DEMARRER = 38,         /* start-up without files named on the command line */
    EV_OUVRIR_FICHIERS = 39,  /* start-up with files; w1 = parameter list (fic_param_suivant) */
    EV_IMPRIMER_FICHIERS = 40,/* start-up printing files; w1 = parameter list */
    EV_GENERER = 41,          /* start-up running a template generation; w1 = parameter list */
    EV_TOUCHE = 44,           /* key pressed; w1 = virtual key, w3 = modifiers */
    EV_LISTE_CLIC = 47,       /* click in a list; w1 = item, w2 = row, w3 = column */
    EV_POPUP_DEMANDE = 48,    /* right button: a context menu is asked for; w1, w2 = point */
    EV_INFOBULLE = 49,        /* tooltip or help text; w1 = item (dialogs), w2 = toolbar id,
                                 w3 = buffer, w4 = its size */
    EV_MENU_FERME = 50,       /* a menu closed without a command */
    EV_BARRE_ETAT = 51,       /* bring the toolbar's state up to date */
    EV_LISTE_COLONNES = 52,   /* a list's columns are wanted; w1 = item, w2 = left edge minimum */
    EV_LISTE_TEXTES = 53,     /* the texts of a list row are wanted; w1 = item, w2 = row */
    EV_COMBO = 57,            /* a combo box selection changed; w1 = item */
    EV_ASSISTANT_PAGE = 59,   /* wizard page change; w1 = command (BOUTON_PRECEDENT or BOUTON_SUIVANT),
                                 w2 = number of pages to move (the page may change it) */
    EV_MINUTERIE = 60,        /* a timer is due; w1 = timer id */
};

/* Modifier bits of keyboard and mouse events (w3 of key events, w4 of mouse). */
enum : int {
    MOD_MAJ = 1,     /* shift */
    MOD_CTRL = 2,
    MOD_ALT = 4,
};

/* Virtual keys of EV_TOUCHE (w1); letters and digits are their ASCII codes. */
enum : int {
    VK_RETOUR_ARRIERE = 0x08, VK_TAB = 0x09, VK_ENTREE = 0x0D, VK_ECHAP = 0x1B,
    VK_PAGE_HAUT = 0x21, VK_PAGE_BAS = 0x22, VK_FIN = 0x23, VK_DEBUT = 0x24,
    VK_GAUCHE = 0x25, VK_HAUT = 0x26, VK_DROITE = 0x27, VK_BAS = 0x28,
    VK_INSERER = 0x2D, VK_SUPPRIMER = 0x2E, VK_F1 = 0x70,
};

/* Window kinds (fen_get_type). */
enum : int {
    FEN_BUREAU = 1,      /* the desktop: the main frame */
    FEN_DIALOGUE = 2,    /* a dialog */
    FEN_DOCUMENT = 3,    /* a child window inside the desktop */
    FEN_PALETTE = 4,     /* a floating tool dialog (dlg_creer2 mode 4) */
    FEN_TEXTE = 5,       /* a text window (stream output) */
};

/* Wizard command ids (EV_ASSISTANT_PAGE). */
enum : int {
    BOUTON_PRECEDENT = 12323,
    BOUTON_SUIVANT = 12324,
};
