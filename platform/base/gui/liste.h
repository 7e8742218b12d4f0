/*
** platform/base/gui/liste.h  --  list views (dialog items of kind CTL_LISTE)
**
** A list knows how many rows it has, never what they hold: it asks its
** dialog for its columns (event 52) once, and for a row's texts (event 53)
** when it must show or match that row; the dialog answers by adding columns
** and texts with the calls below while the event runs.  Rows are numbered
** from 0.  The selection is kept by the list.
**
** Interface:  liste_set, liste_get_nb, liste_clear, liste_invalide,
**             liste_add_column, liste_add_column_standard2,
**             liste_add_column_from_static2, liste_reset_columns,
**             liste_find_column, liste_add_text_str, liste_add_text_bool,
**             liste_add_text_fmt, liste_add_style, liste_add_data,
**             liste_select, liste_est_select, liste_get_suivant,
**             liste_get_nb_select, liste_get_top, liste_set_top,
**             liste_montrer_select, liste_has_check, liste_get_rect, liste_get_elem,
**             liste_get_texte, liste_dessine_check, liste_set_simple, fen_exec_liste_match
*/
#pragma once

#include "platform/base/gui/gui_types.h"

#include <cstdarg>

/* Column options. */
enum : uint32_t {
    LISTE_COL_COCHE = 0x1,        /* drawn as check boxes */
    LISTE_COL_SANS_CADRE = 0x2,   /* check boxes without a frame */
    LISTE_COL_DROITE = 0x4,       /* right-aligned */
    LISTE_COL_DESSINEE = 64,      /* owner-drawn (event 7) */
};

/* Sets the number of rows; the texts are asked again.  When only the count
** is unchanged the list is just redrawn; the selection is kept where rows remain. */
void liste_set(fenetre dlg, int32_t item, int32_t nb_lignes);
int32_t liste_get_nb(fenetre dlg, int32_t item);
void liste_clear(fenetre dlg, int32_t item);
/* Forgets the texts of one row (-1: all) so that they are asked again. */
void liste_invalide(fenetre dlg, int32_t item, int32_t ligne = -1);

/* Columns, during event 52 or at any time; pixel widths. */
void liste_add_column(fenetre dlg, int32_t item, int32_t gauche, int32_t largeur, uint32_t options,
                      const char* titre);
void liste_add_column_standard2(fenetre dlg, int32_t item, const char* titre, int32_t largeur);
/* A column titled with the text of the dialog's static item `statique`,
** placed at that item's left edge. */
void liste_add_column_from_static2(fenetre dlg, int32_t item, int32_t statique, int32_t largeur,
                                   uint32_t options = 0);
void liste_reset_columns(fenetre dlg, int32_t item);
int liste_nb_colonnes(fenetre dlg, int32_t item);
/* The column whose left edge is at or before pixel x; -1 when none. */
int liste_find_column(fenetre dlg, int32_t item, int32_t x);

/* Texts of the row being asked for (event 53), column after column. */
void liste_add_text_str(fenetre dlg, int32_t item, const char* texte);
void liste_add_text_bool(fenetre dlg, int32_t item, int valeur);
void liste_add_text_fmt(fenetre dlg, int32_t item, const char* format, ...) __attribute__((format(printf, 3, 4)));
/* Style bits of the last text added (bold 2, italic 1, grey 16). */
void liste_add_style(fenetre dlg, int32_t item, uint32_t style);
void liste_add_data(fenetre dlg, int32_t item, intptr_t data);
/* The text of a cell, asking the dialog when needed; answers its length. */
int liste_get_texte(fenetre dlg, int32_t item, int32_t ligne, int colonne, char* tampon, size_t taille);

/* Selection: row -1 acts on every row. */
void liste_select(fenetre dlg, int32_t item, int32_t ligne, int choisie);
int liste_est_select(fenetre dlg, int32_t item, int32_t ligne);
/* The first selected row after `apres` (-1 to start); -1 when none. */
int32_t liste_get_suivant(fenetre dlg, int32_t item, int32_t apres);
int32_t liste_get_nb_select(fenetre dlg, int32_t item);
/* 1: one row at a time. */
void liste_set_simple(fenetre dlg, int32_t item, int simple);

int32_t liste_get_top(fenetre dlg, int32_t item);
void liste_set_top(fenetre dlg, int32_t item, int32_t ligne);
/* Scrolls so that the first selected row shows. */
void liste_montrer_select(fenetre dlg, int32_t item);
/* The list gets a check column at its left. */
void liste_has_check(fenetre dlg, int32_t item, int a_coches);
/* A row's rectangle in the dialog's pixels. */
int liste_get_rect(fenetre dlg, int32_t item, int32_t ligne, rect* r);
/* The row under a point of the dialog (pixels): a click's row; -1 over the
** header, past the last row or outside the list. */
int32_t liste_get_elem(fenetre dlg, int32_t item, const point* pt);
/* Type-ahead: selects the first row from the current one on (wrapping)
** whose match text starts with `tape` (letter case aside) and shows it;
** answers the row, -1 when none.  The match text of a row is what `fn`
** writes (answering 0 when the row has none), or its first column's text. */
using liste_match_fn = int (*)(fenetre dlg, int32_t item, int32_t ligne, char* tampon, size_t taille, void* donnees);
int32_t fen_exec_liste_match(fenetre dlg, int32_t item, const char* tape, liste_match_fn fn = nullptr,
                             void* donnees = nullptr);
/* Draws a check mark (checked or not) in `r` of a port (owner drawing). */
void liste_dessine_check(port_h port, const rect* r, int coche, int cadre = 1);
