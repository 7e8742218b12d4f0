/*
** modeller/diagram/print/impression.h  --  printing diagrams: settings, the job, the pages
**
** A diagram prints page by page, column by column, each page drawing the
** objects that meet it through their own drawing procedures.  One job at a
** time in the program (the base library prints one), so the job record is
** the program's.
**
** Interface:  impression_debut, impression_fin, repres_impression_params, repres_imprimer_pages,
**             repres_imprimer, impression_annulee, impression_mode, DLG_IMPRESSION
*/
#pragma once

#include <cstdint>

struct fen_repres;
struct impression_job;

enum : int32_t { DLG_IMPRESSION = 9000 };   /* "Printing in progress..." */

/* The printer dialog's mode while printing: 2, and 3 around File > Print of a diagram window. */
extern int impression_mode;

/* The printer dialog on the diagram's stored settings (mode 0 page setup,
** else before printing), then the changed settings stored.  The program's
** job, or null when cancelled (or, in page setup, when storing failed). */
impression_job* repres_impression_params(fen_repres* f, int mode);
/* A job for the diagram (or, without one, on default settings with `mot`
** as the job's last word), with the progress dialog and its poll unless
** another print is in progress.  Null when the user cancelled. */
impression_job* impression_debut(fen_repres* f, uint32_t mot);
/* Prints the job's page range of the diagram, `fusion` merging its own
** settings into the job's.  0 when every page was printed; nonzero when the
** job ended early (1 after Cancel).  The window record is as before on
** every path; a cancelled or failed job writes no file. */
int repres_imprimer_pages(impression_job* job, fen_repres* f, int fusion);
/* Frees the job's settings and closes its progress dialog. */
void impression_fin(impression_job* job);
/* File > Print of a diagram window. */
void repres_imprimer(fen_repres* f);
/* The job's poll: one round of messages for the progress dialog; 1 after Cancel. */
int impression_annulee(impression_job* job);
