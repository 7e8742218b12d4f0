/*
** platform/base/gui/fen.h  --  windows, events and the message loop
**
** One desktop (the main frame) holds child windows (kind FEN_DOCUMENT) the
** way a multi-document frame does; dialogs and palettes float over it.
** Every window has a procedure that receives numbered events (gui_types.h),
** a few words of data, a title, a place, a menu bar and a drawing port.
**
** Everything runs on one thread.  An error raised by a procedure travels to
** whoever made the call that delivered the event: the caller of fm_send, or
** the caller of fen_boucle for events the loop delivers (the loop is left,
** the window stays; calling fen_boucle again goes on).
**
** Menu commands go first to the active child window and, when it answers 0,
** to the desktop; the menu state event goes to the desktop, then to the
** active child.
**
** Interface:  fen_creer_desktop, fen_detruire_desktop, fen_creer, fen_detruire,
**             fen_existe, fen_get_type, fen_get_parent, fen_get_contexte,
**             fen_get_proc, fen_set_proc, fen_set_data, fen_get_data,
**             fen_set_titre, fen_get_titre, fen_get_pos, fen_set_pos,
**             fen_get_taille, fen_get_caracteristique, fen_init_taille, fen_set_taille,
**             fen_exit_taille, fen_montrer, fen_est_montre, fen_get_active,
**             fen_set_active, fen_get_top, fen_get_nb_possible, fen_nb_enfants,
**             fen_enfant, fm_send, fm_send_enfants, fm_poster, fen_defaut,
**             fen_boucle, fen_boucle_sec, fen_quitter, fen_invalide,
**             fen_peindre, fen_rect_in_invalid_rgn, fen_event_available,
**             fen_get_port, fen_set_menu, fen_get_menu, fen_set_minuterie,
**             fen_arreter_minuterie, scroll_set, scroll_set_pos,
**             scroll_get_pos, fen_scroll2, fen_evenement_demarrage, fic_param_suivant,
**             fen_set_texte, fen_get_texte, fen_exit_texte, fen_texte_actif,
**             fen_get_texte_fonte, fen_set_texte_fonte, mouse_move, fen_set_tooltip,
**             tooltip_enable, tooltip_est_enable, fen_get_key_state
** Raises:     ERR_FENETRES when no further window may be opened,
**             ERR_PRECONDITION for a window handle that is not live.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

/* ---- creation and destruction ------------------------------------------ */

/* The desktop, shown at once.  Its events go to `cb`. */
int fen_creer_desktop(contexte_module* ctx, fenetre* desktop, fen_proc cb, const char* titre = nullptr,
                      int mode = 0);
/* Destroys every window still open (event 4 to each, children first), then the desktop. */
void fen_detruire_desktop(fenetre desktop);

/* A child window of `parent` (the desktop) with `taille_data` bytes of
** creation data copied into its data slots; event 1 receives the address of
** the caller's data.  Raises ERR_FENETRES past the window limit. */
int fen_creer(contexte_module* ctx, fenetre* f, fenetre parent, fen_proc proc, size_t taille_data,
              const void* data);
/* Sends event 4, destroys the window's children and the window. */
void fen_detruire(fenetre f);

/* 1 when `f` names a live window. */
int fen_existe(fenetre f);
int fen_get_type(fenetre f);
fenetre fen_get_parent(fenetre f);
contexte_module* fen_get_contexte(fenetre f);
fen_proc fen_get_proc(fenetre f);
void fen_set_proc(fenetre f, fen_proc p);

/* Windows that may still be opened (> 0 while another one may). */
int fen_get_nb_possible(contexte_module* ctx);

/* ---- data, titles, places ------------------------------------------------ */

/* Pointer-sized data slots; a window has as many as its creation data needs
** (at least 4).  Slot 0 holds the first bytes of the creation data. */
void fen_set_data(fenetre f, int slot, intptr_t valeur);
intptr_t fen_get_data(fenetre f, int slot);

void fen_set_titre(fenetre f, const char* titre);
/* Copies at most taille - 1 bytes; answers the title's length. */
int fen_get_titre(fenetre f, char* tampon, size_t taille);

/* Place bits of fen_set_pos (mode) and of the state that fen_get_pos answers. */
enum : uint32_t {
    FEN_POS_MONTRER = 0x02,   /* show it */
    FEN_POS_DEVANT = 0x04,    /* bring it to the front */
    FEN_POS_RELATIF = 0x08,   /* place it a step below and right of `autre` */
    FEN_POS_PLACER = 0x10,    /* take the left and top of the rectangle */
    FEN_POS_TAILLE = 0x40,    /* take the width and height of the rectangle */
    FEN_ETAT_MAXI = 0x100,    /* maximised */
    FEN_ETAT_MINI = 0x200,    /* minimised */
};
/* The window's outer rectangle in pixels, relative to its parent's client
** area (to the screen for the desktop and dialogs), and its state bits. */
void fen_get_pos(fenetre f, rect* r, uint32_t* etat = nullptr);
void fen_set_pos(fenetre f, const rect* r, uint32_t mode, fenetre autre = 0);
/* The client area's size in the window port's current drawing units. */
void fen_get_taille(fenetre f, point* taille);

/* Measures of a window's text, in pixels (fen_get_caracteristique). */
enum : int {
    FEN_CAR_LARGEUR = 1,        /* the average width of a character */
    FEN_CAR_HAUTEUR = 2,        /* the height of a line of text */
    FEN_CAR_LIGNE_LISTE = 3,    /* the height of a row of a list */
};
int32_t fen_get_caracteristique(fenetre f, int genre);

/* A resizable dialog's size record, kept by its owner from one opening of
** the dialog to the next.  While tracked (fen_init_taille to
** fen_exit_taille), the owner calls fen_set_taille on every EV_TAILLE:
** items in the right (bottom) half move with that edge, items that span the
** middle stretch (buttons, boxes and drop-down lists move by their centre
** instead), others stay; never below the template's size.  fen_init_taille gives the dialog the size the record
** remembers; fen_exit_taille remembers the size it has. */
struct fen_taille {
    int32_t largeur = 0, hauteur = 0;   /* client size in pixels; 0: the template's */
};
void fen_init_taille(fenetre dlg, fen_taille* t);
void fen_set_taille(fenetre dlg, fen_taille* t);
void fen_exit_taille(fenetre dlg, fen_taille* t);

void fen_montrer(fenetre f, int montrer);
int fen_est_montre(fenetre f);

/* The active child of `parent` (the desktop's front child window, a
** dialog's focused item window is not a window here).  0 and *actif = 0
** when none. */
int fen_get_active(fenetre parent, fenetre* actif);
/* Makes `f` the front child of `parent`, sending 14 to the window that was
** active, then 13 and 31 to `f`. */
void fen_set_active(fenetre parent, fenetre f);
/* The front window of a kind: FEN_BUREAU gives the desktop; other kinds
** the front-most window of that kind.  0 when none. */
fenetre fen_get_top(contexte_module* ctx, int genre);

/* Children of `f`, front first. */
int fen_nb_enfants(fenetre f);
fenetre fen_enfant(fenetre f, int indice);

/* ---- events and the loop ------------------------------------------------- */

/* Sends an event now and answers the procedure's answer. */
int fm_send(fenetre f, fen_evt* e);
/* Sends an event to every child; answers 0 as soon as one answers 0. */
int fm_send_enfants(fenetre f, fen_evt* e, int options);
/* Queues an event for the loop. */
void fm_poster(fenetre f, const fen_evt& e);
/* What a window does with an event its procedure leaves: close (3) destroys
** a child window and quits the loop for the desktop; others answer 0. */
int fen_defaut(fenetre f, fen_evt* e);

/* Runs the loop until fen_quitter; runs the cooperative tasks that are due,
** queued events, timers and paints.  Without a display the loop also
** returns when nothing is left to do.  Answers the fen_quitter code. */
int fen_boucle(contexte_module* ctx);
/* One round: what is waiting now, without blocking.  `f` is not used. */
int fen_boucle_sec(contexte_module* ctx, fenetre f = 0);
/* Makes fen_boucle return with `code`. */
void fen_quitter(fenetre f, int code);
/* 1 when an input event is waiting (painting yields to input). */
int fen_event_available(contexte_module* ctx);

/* ---- painting ------------------------------------------------------------- */

/* Marks a rectangle (drawing units of the window's port; null = all) for painting. */
void fen_invalide(fenetre f, const rect* r = nullptr);
/* Paints now what is marked (event 19). */
void fen_peindre(fenetre f);
/* 1 when some of `r` (drawing units) is marked for painting. */
int fen_rect_in_invalid_rgn(fenetre f, const rect* r);
port_h fen_get_port(fenetre f);

/* Scrolls the client area by (dx, dy) drawing units over `r` (null = all):
** what uncovers is marked for painting. */
void fen_scroll2(fenetre f, int32_t dx, int32_t dy, const rect* r = nullptr);
/* Scroll bars: bar 1 horizontal, 2 vertical; {minimum, maximum, position, page}. */
void scroll_set(fenetre f, int barre, const int32_t valeurs[4]);
/* Sets the position, kept within the bar's range {minimum, maximum}. */
void scroll_set_pos(fenetre f, int barre, int32_t pos);
int32_t scroll_get_pos(fenetre f, int barre);

/* ---- the in-place text field ------------------------------------------------ */

struct fonte;
/* Opens a text field over `r` (drawing units of the window's port; null: a
** line at the caret point) with the text and font.  While it is open, keys
** go to the window's procedure first (event 44; an answer of 1 keeps them
** from the field), and the field losing the focus sends event 27. */
int fen_set_texte(fenetre f, const char* texte, const fonte* police, const rect* r, const point* curseur,
                  int options);
/* The field's text (and font and rectangle when asked); answers its length, -1 when no field is open. */
int fen_get_texte(fenetre f, char* tampon, size_t taille, fonte* police = nullptr, rect* r = nullptr);
/* Closes the field; sends nothing. */
void fen_exit_texte(fenetre f);
int fen_texte_actif(fenetre f);
void fen_get_texte_fonte(fenetre f, fonte* police);
void fen_set_texte_fonte(fenetre f, const fonte* police);

/* ---- pointer tracking -------------------------------------------------------- */

/* Codes of a tracking callback. */
enum : int { SOURIS_DEBUT = 0, SOURIS_BOUGE = 1, SOURIS_RELACHE = 2, SOURIS_ANNULE = 3 };
/* Answers nonzero to end the tracking.  `pt` is in the window port's drawing units. */
using souris_fn = int (*)(void* contexte, int code, point* pt);
/* Follows the pointer from *pt (the press) until the button is released,
** Escape cancels or the callback ends it; *pt ends at the last point.
** Answers 1 when released, 0 when cancelled. */
int mouse_move(fenetre f, point* pt, souris_fn fn, void* contexte);

/* ---- tooltips and the keyboard ----------------------------------------------- */

/* Shows `texte` in a tooltip window over `r` (drawing units of the window's
** port); the caller destroys it (fen_detruire).  0 while tooltips are off. */
fenetre fen_set_tooltip(fenetre f, const char* texte, const fonte* police, const rect* r);
void tooltip_enable(contexte_module* ctx, int actif);
int tooltip_est_enable(contexte_module* ctx);
/* The modifier keys held now (MOD_*). */
int fen_get_key_state(contexte_module* ctx);

/* ---- start-up ---------------------------------------------------------------- */

/* Sends the desktop its start-up event from the program's arguments:
** 38 without files, 39 with files, 40 with -p (print them), 41 with -g
** model template output; answers the desktop's answer. */
int fen_evenement_demarrage(contexte_module* ctx, fenetre bureau);
/* The next name of a start-up event's parameter list (w1) as a new file
** reference (fic.h); 0 at the end. */
int fic_param_suivant(contexte_module* ctx, void* liste, hmem* texte);

/* ---- menus and timers ------------------------------------------------------ */

void fen_set_menu(fenetre f, menu_h m);
menu_h fen_get_menu(fenetre f);

/* Event EV_MINUTERIE with `id` every `ms` milliseconds. */
void fen_set_minuterie(fenetre f, int id, uint32_t ms);
void fen_arreter_minuterie(fenetre f, int id);
