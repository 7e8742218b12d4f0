/*
** modeller/reports/rapport_fenetre.h  --  Reports > Report and its Report Parameters window
**
** One modeless window per schema (dialog 1010 with its Report menu, 1002)
** edits one report parameters record; running the command again for the
** same schema brings that window forward.
**
** Interface:  DLG_RAPPORT_PARAMETRES, rapport_commande, rapport_parametres_dlg, rapport_fen_trouver,
**             rapport_fen_record, rapport_fen_proc, rapport_fen_lire, rapport_fen_montrer,
**             rapport_titre_afficher, rapport_sauver_cmd, rapport_ouvrir_cmd, rapport_sauver_demander,
**             rapport_menu_etat
*/
#pragma once

#include "modeller/reports/rapport.h"
#include "platform/base/gui/gui_types.h"

struct appli_descripteur;
struct fen_repres;

constexpr int32_t DLG_RAPPORT_PARAMETRES = 1010;

/* Reports > Report on the schema of the diagram window `f` (null: the current one). */
void rapport_commande(fen_repres* f, appli_descripteur* d);
/* Opens the window of `schema`, or brings its open one forward; the window. */
fenetre rapport_parametres_dlg(bd_base* base, const ii* schema, fenetre parent);
/* The open window of that database and (resolved) schema, 0 when none. */
fenetre rapport_fen_trouver(bd_base* base, const ii* schema);
/* The record a window edits. */
rapport_params* rapport_fen_record(fenetre f);
int rapport_fen_proc(fenetre f, fen_evt* e);
/* The window's fields into the record, and the record into them. */
void rapport_fen_lire(fenetre f, rapport_params* p);
void rapport_fen_montrer(fenetre f, rapport_params* p);
/* "Report Parameters : <schema> (<file>)". */
void rapport_titre_afficher(fenetre f, rapport_params* p);
/* Save Parameters (As): 1 when saved; a cancelled file dialog or a failed
** write saves nothing and leaves the record modified. */
int rapport_sauver_cmd(fenetre f, int demander);
/* Open Parameters: 1 when a definition file was read. */
int rapport_ouvrir_cmd(fenetre f);
/* Asks whether to save a modified record (string `message` with the
** window's title): 0 when the user cancels, 1 when the caller may go on. */
int rapport_sauver_demander(fenetre f, uint32_t message, int drapeau);
/* A report window's menu about to open: without a bar of its own the window
** leaves the top window's File commands out, which act on a model, not on
** it; undo and redo follow the repository's log, the edits the active field. */
void rapport_menu_etat(fenetre f);
