/*
** platform/base/gui/print.h  --  print settings and print jobs
**
** On Linux a print job writes a PDF file: the settings name the paper, the
** margins and the file.  A job's pages are drawn through a port of kind
** PORT_IMPRESSION; each page starts with print_page_debut and ends with
** print_page_fin.  One job at a time.
**
** Interface:  impression_job, format_impression, print_allouer, print_liberer,
**             print_dlg, print_surface, print_set_fichier, print_fusionner, print_page_debut,
**             print_page_fin, print_abandonner, g_has_printing_in_progress, ERR_IMPRESSION_ANNULEE
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

enum : int32_t {
    ERR_IMPRESSION_ANNULEE = 1793,   /* the print job was cancelled */
    ERR_IMPRESSION = 1794,           /* the output could not be written */
};

/* The print settings, in a memory handle tagged "PFMT". */
struct format_impression {
    uint32_t version = 1;
    int32_t papier_l = 21590, papier_h = 27940;    /* drawing units */
    int32_t marge_g = 635, marge_b = 635, marge_d = 635, marge_h = 635;
    int32_t paysage = 0;
    int32_t couleur = 1;
    char fichier[256] = {};                          /* the PDF written; empty: <title>.pdf */
};

struct impression_job;
using impression_sonde = int (*)(impression_job*);

/* The print record a caller fills before print_dlg and port_ouvrir. */
struct impression_job {
    hmem format = 0;               /* print settings */
    uint32_t mot_base = 0;         /* the base library's own word */
    int32_t premiere = 1;          /* page range */
    int32_t derniere = 9999;
    int32_t copies = 1;
    impression_sonde sonder = nullptr;   /* answers 1 when the user cancelled */
    fenetre progression = 0;
    char titre[32] = {};
    uint32_t couleur = 0;
    uint32_t cadre = 0;
    uint32_t defauts[5] = {};
    int32_t nb_pages = 0;
    uint32_t mot_appelant = 0;
};

/* New settings: US Letter, 0.25 inch margins. */
int print_allouer(contexte_module* ctx, hmem* format);
void print_liberer(contexte_module* ctx, hmem format);
/* The printer dialog on the job (mode 0 page setup, 2 and 3 before
** printing).  1 after OK, 0 when cancelled. */
int print_dlg(contexte_module* ctx, impression_job* job, int mode);
/* The printable surface (paper less margins) in drawing units. */
void print_surface(contexte_module* ctx, hmem format, int32_t* largeur, int32_t* hauteur);
void print_set_fichier(contexte_module* ctx, hmem format, const char* chemin);
/* Merges the settings `source` (a diagram's own) into `cible` (a job's, when
** several diagrams print in one job): the paper, its orientation, the
** margins and the colour come from `source`; where the job writes stays
** the job's.  A null `source` changes nothing. */
void print_fusionner(contexte_module* ctx, hmem cible, hmem source);

/* Starts page `no` of a print port; with `page` the port then shows that
** drawing rectangle at 1:1.  Answers 0 to go on; raises
** ERR_IMPRESSION_ANNULEE when the job's poll says the user cancelled. */
int print_page_debut(port_h port, int32_t no, const rect* page = nullptr);
int print_page_fin(port_h port);
/* Ends the job of a print port without writing anything (a cancelled or
** failed job leaves no partial file) and closes the port.  A port that is
** not the open job's is left alone. */
void print_abandonner(port_h port);
/* 1 while a print job is open. */
int g_has_printing_in_progress(contexte_module* ctx);
