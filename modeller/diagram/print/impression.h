/*
** modeller/diagram/print/impression.h  --  printing diagrams: settings, the job, the pages
**
** A diagram prints page by page, column by column, each page drawing the
** objects that meet it through their own drawing procedures.  One job at a
** time in the program (the base library prints one), so the job record is
** the program's.
**
** Interface:  impression_debut, impression_fin, repres_impression_params, repres_imprimer_pages,
**             repres_imprimer, diagramme_imprimer, impression_annulee, impression_mode, DLG_IMPRESSION,
**             schemas_impression_dlg, schemas_impression_nb_ouverts, schemas_imprimer,
**             impression_params_combiner, schema_imprimer, schemas_impression_trig,
**             schemas_impression_trig_installer, DLG_SCHEMAS_IMPRESSION
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

struct fen_repres;
struct impression_job;

enum : int32_t {
    DLG_IMPRESSION = 9000,              /* "Printing in progress..." */
    DLG_SCHEMAS_IMPRESSION = 21140,     /* "Select Schemas" */
};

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
/* Prints every page of one diagram of `base` into the job, as the next part
** of its document (the files printed from the command line): 1 when
** printed, 0 when the job ended early or the diagram has no record. */
int diagramme_imprimer(impression_job* job, bd_base* base, const ii* diagramme);
/* The job's poll: one round of messages for the progress dialog; 1 after Cancel. */
int impression_annulee(impression_job* job);

/* "Select Schemas" over the diagram's window, modeless: action 1 page setup, 2 print.  Its window. */
fenetre schemas_impression_dlg(fen_repres* f, int action);
/* Select Schemas dialogs open now. */
int schemas_impression_nb_ouverts();
/* File > Page Setup (1) and Print (2) of the desktop: Select Schemas over the window. */
void schema_imprimer(fen_repres* f, int mode);
/* The repository trigger that keeps open Select Schemas dialogs current: a
** schema added, deleted or renamed rebuilds the tree it belongs to. */
void schemas_impression_trig(trig_appel* t);
/* Registers it (schemas, their names and versions); once per modeller start. */
void schemas_impression_trig_installer();
/* Page setup (1) or printing (2) of the schemas, in order, on their
** diagrams: one schema has its own settings dialog; several share one
** settings dialog, or one job.  1 when done. */
int schemas_imprimer(bd_base* base, const std::vector<ii>& schemas, int action);
/* A diagram's print options ORed into the job's, and its own settings,
** when it has some, in place of the job's. */
void impression_params_combiner(impression_job* job, bd_base* base, const ii* diagramme);
