/*
** repository/api/bd_progress_ihm.h  --  what the progress indicator asks of the window layer
**
** The indicator drives the base library's progress window with the numbered
** operations of its progress command, sets cursors and runs the pending
** messages.  By default these are the base library's own (its GUI half,
** which works the same without a display); a caller may put others in front
** of them, for instance to watch what the indicator asks.
**
** Interface:  bd_progress_ihm, bd_progress_set_ihm, bd_progress_ihm_courante,
**             bd_progress_ihm_base, BD_PW_* operations, BD_CURSEUR_OCCUPE
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

/* Operations of the progress command, as the base library numbers them. */
enum : int {
    BD_PW_AVANCER = 0,           /* (n) advance the gauge by n; 0 refreshes */
    BD_PW_JAUGE_FIN = 1,         /* first step of leaving gauge mode */
    BD_PW_JAUGE = 2,             /* (total, 0) a window just opened becomes a gauge */
    BD_PW_VERS_JAUGE = 3,        /* (total, 0) an animated window becomes a gauge */
    BD_PW_ANIMATION = 4,         /* (period) a window just opened is animated */
    BD_PW_VERS_ANIMATION = 5,    /* (period) second step of leaving gauge mode */
    BD_PW_OUVRIR = 6,            /* (1, cancel allowed) */
    BD_PW_FERMER = 11,
    BD_PW_TEXTE = 13,            /* (text as const char*) */
    BD_PW_TOURNER = 16,          /* move the animation on */
    BD_PW_EST_OUVERTE = 18,      /* query */
    BD_PW_EST_ANIMEE = 20,       /* query */
    BD_PW_ANNULABLE = 21,        /* (0 or 1) */
    BD_PW_MONTRER = 23,
};

struct bd_progress_ihm {
    /* The progress command; raises 2818 from an advancing operation once the
    ** user pressed Cancel. */
    int (*progress_cmd)(contexte_module* ctx, int operation, intptr_t a, intptr_t b);
    uint32_t (*curseur_get)(contexte_module* ctx);
    void (*curseur_set)(contexte_module* ctx, uint32_t curseur);
    uint32_t (*curseur_occupe)(contexte_module* ctx);      /* the busy cursor */
    void (*curseur_normal_set)(contexte_module* ctx);      /* the standard cursor */
    uint32_t (*curseur_load)(contexte_module* ctx, int32_t id);
    void (*boucle_sec)(contexte_module* ctx);              /* runs the pending messages */
};

/* Puts other procedures in front of the window layer; null puts the base library's back. */
void bd_progress_set_ihm(const bd_progress_ihm* ihm);
const bd_progress_ihm& bd_progress_ihm_courante();
/* The base library's. */
const bd_progress_ihm& bd_progress_ihm_base();
