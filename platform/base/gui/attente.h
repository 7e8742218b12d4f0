/*
** platform/base/gui/attente.h  --  cursors, wait objects, beeps and the progress window
**
** The progress window is the one long-operation display of the program:
** opened, given a text and a gauge or an animation, advanced and closed by
** numbered operations of progress_cmd.  Once the user pressed its Cancel
** button, the next advancing operation raises ERR_ANNULE (2818) to its
** caller, which is how cancellation reaches working code.
**
** Interface:  curseur_load, curseur_get, curseur_set, curseur_normal_set,
**             wait_init, wait_exec, progress_cmd, PROGRESS_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

/* Standard cursor shapes; loaded cursors get handles above 0x100. */
enum : int {
    CURSEUR_FLECHE = 1,
    CURSEUR_ATTENTE = 2,
    CURSEUR_CROIX = 3,
    CURSEUR_MAIN = 4,
    CURSEUR_TEXTE = 5,
    CURSEUR_DEPLACER = 6,
};

/* Loads cursor resource `id` of the main program. */
int curseur_load(contexte_module* ctx, curseur_h* c, int32_t id);
void curseur_get(contexte_module* ctx, curseur_h* c);
void curseur_set(contexte_module* ctx, curseur_h c);
void curseur_normal_set(contexte_module* ctx);

/* A wait object: begins with the busy cursor, ends with the one before. */
struct wait_rec;
using wait_fn = int (*)(wait_rec* w, int requete, intptr_t argument);
struct wait_rec {
    contexte_module* ctx = nullptr;
    wait_fn fn = nullptr;
    curseur_h sauve = 0;
    int actif = 0;
};
/* Shows the busy cursor and calls fn(w, 0, 0) when given. */
void wait_init(contexte_module* ctx, wait_rec* w, wait_fn fn = nullptr);
/* Request 2 ends the wait (restores the cursor); others go to fn. */
int wait_exec(wait_rec* w, int requete, intptr_t argument = 0);

/* progress_cmd operations. */
enum : int {
    PROGRESS_AVANCER = 0,       /* (n) advance the gauge by n; 0 refreshes */
    PROGRESS_JAUGE_FIN = 1,     /* first step of leaving gauge mode */
    PROGRESS_JAUGE = 2,         /* (total, step) gauge of total steps */
    PROGRESS_VERS_JAUGE = 3,    /* (total, step) turn an animation into a gauge */
    PROGRESS_ANIMATION = 4,     /* (period ms) indeterminate animation */
    PROGRESS_VERS_ANIMATION = 5,/* (period ms) second step of leaving gauge mode */
    PROGRESS_OUVRIR = 6,        /* (1, cancel allowed) open the window */
    PROGRESS_FERMER = 7,        /* close after a normal end */
    PROGRESS_ABANDON = 11,      /* close after a failure */
    PROGRESS_TEXTE = 13,        /* (text) the window's text */
    PROGRESS_TOURNER = 16,      /* move the animation on */
    PROGRESS_OUVERT = 18,       /* query: nonzero when a window is open */
    PROGRESS_EST_ANIMATION = 20,/* query: nonzero in animation mode */
    PROGRESS_ANNULABLE = 21,    /* (0 or 1) disable or enable Cancel */
    PROGRESS_MONTRER = 23,      /* show the window once its text is set */
    PROGRESS_ANNULE = 24,       /* query: nonzero once the user pressed Cancel */
};

int progress_cmd(contexte_module* ctx, int operation);
int progress_cmd(contexte_module* ctx, int operation, int32_t a, int32_t b = 0);
int progress_cmd(contexte_module* ctx, int operation, const char* texte);
