/*
** repository/api/bd_progress_ihm.h  --  what the progress indicator asks of the window layer
**
** The indicator drives the base library's progress window with the numbered
** operations of its progress command, sets cursors and pumps messages.  The
** program installs the window layer's procedures at start-up; until it does
** (tests, command-line runs) a display-less stand-in answers them and keeps
** what a window would show, so that tests can read it and act as the user.
**
** Interface:  bd_progress_ihm, bd_progress_set_ihm, bd_progress_ihm_courante,
**             BD_PW_* operations, BD_CURSEUR_*, bd_progress_sans_ecran,
**             bd_progress_sans_ecran_etat, bd_progress_sans_ecran_annuler,
**             bd_progress_sans_ecran_raz
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <string>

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

/* Cursors the stand-in tells apart. */
enum : uint32_t { BD_CURSEUR_FLECHE = 1, BD_CURSEUR_OCCUPE = 2 };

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

/* Installs the window layer's procedures; null puts the stand-in back. */
void bd_progress_set_ihm(const bd_progress_ihm* ihm);
const bd_progress_ihm& bd_progress_ihm_courante();

/* ---- the display-less stand-in ---------------------------------------- */

struct bd_progress_sans_ecran {
    int ouverte = 0;
    int annulable = 0;           /* its Cancel button is enabled */
    int montree = 0;
    int animee = 0;
    int jauge = 0;
    uint32_t total = 0;
    uint32_t position = 0;
    std::string texte;
    int annulation = 0;          /* Cancel pressed: the next advance raises 2818 */
    uint32_t nb_ouvertures = 0;
    uint32_t curseur = BD_CURSEUR_FLECHE;
    uint32_t nb_pompages = 0;
};
bd_progress_sans_ecran& bd_progress_sans_ecran_etat();
/* Acts as the user pressing Cancel. */
void bd_progress_sans_ecran_annuler();
/* Back to no window and the standard cursor. */
void bd_progress_sans_ecran_raz();
