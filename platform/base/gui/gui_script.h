/*
** platform/base/gui/gui_script.h  --  answering dialogs without a user, and acting as one
**
** Without a display nobody answers a modal dialog, a message box, a
** context menu or the printer dialog: scripts do (file choosers have theirs
** in fic.h, fic_script_ajouter).  Each is a
** queue, taken in order; an empty queue answers the way a user closing the
** box would (Cancel for dialogs and choosers, the font chooser included, the default button for
** message boxes, no entry for menus, OK for the printer dialog).  What the
** boxes said and the beeps are kept in a journal.
**
** The simul_* calls act as the user does, on either backend: they change an
** item as a click or a keystroke would and send the events the dialog
** would get.  They are what a responder uses inside a modal dialog.
**
** Interface:  gui_repondre_dialogue, gui_repondre_alerte,
**             gui_repondre_menu, gui_repondre_impression, gui_repondre_fonte, gui_journal,
**             gui_journal_effacer, gui_enregistrement, gui_pages_imprimees,
**             gui_png_ecrire, simul_*
*/
#pragma once

#include "platform/base/gui/gui.h"

#include <functional>
#include <string>
#include <vector>

/* A responder runs when a modal dialog (or sheet) has been created, with
** the dialog's window; it ends the dialog through simul_* calls. */
using dlg_repondeur = std::function<void(fenetre dlg)>;
void gui_repondre_dialogue(dlg_repondeur r);
/* The button the next message box answers. */
void gui_repondre_alerte(int bouton);
/* The id the next context menu answers; 0 chooses nothing. */
void gui_repondre_menu(int32_t id);
/* On a display, the next context menu is shown for real, captured with the
** top-level window `f` under it (gui_capturer of a window shows its open
** popups) into a PNG file, and then closed choosing nothing: how a test
** sees where a menu lands. */
void gui_capturer_menu(fenetre f, const char* chemin_png);
/* The next printer dialog: 1 OK (with the page range and copies), 0 cancels. */
void gui_repondre_impression(int ok, int32_t premiere = 1, int32_t derniere = 9999, int32_t copies = 1);
/* The next font chooser: 1 OK with that font (the colour stays the
** caller's), 0 cancels.  The journal notes the font it started from. */
void gui_repondre_fonte(int ok, const char* nom = nullptr, int32_t taille = 0, uint32_t style = 0);
/* The path the next pointer tracking (mouse_move) follows, in the window
** port's drawing units, released at the last point, or cancelled. */
void gui_repondre_souris(std::vector<point> chemin, int annuler = 0);
/* Drops every queued answer. */
void gui_repondeurs_effacer();

struct gui_trace {
    std::string genre;        /* "alerte", "bip", "fichier", "menu", "dialogue", "impression", "fonte" */
    std::string titre, texte;
    int icone = 0, boutons = 0, reponse = 0;
};
const std::vector<gui_trace>& gui_journal();
void gui_journal_effacer();
int gui_nb_bips();

/* What was drawn in a window since its last full paint (display-less backend). */
const std::vector<primitive>& gui_enregistrement(fenetre f);
/* Pages printed by the last print job (display-less backend). */
const std::vector<std::vector<primitive>>& gui_pages_imprimees();
/* Renders primitives on a white w x h image and writes it as PNG; 1 when written. */
int gui_png_ecrire(const std::vector<primitive>& prims, int largeur, int hauteur, const char* chemin);

/* ---- acting as the user ------------------------------------------------ */

/* Types `texte` into a text field (event 6 per character, refused ones
** dropped with a beep), then commits it (event 2). */
void simul_saisir(fenetre dlg, int32_t item, const char* texte);
/* Sets a check box (event 2 when it changes). */
void simul_cocher(fenetre dlg, int32_t item, int etat);
/* Clicks a button, a radio or a check box (event 2; a check box flips). */
void simul_presser(fenetre dlg, int32_t item);
/* Chooses entry `indice` of a combo (event 57). */
void simul_choisir(fenetre dlg, int32_t item, int32_t indice);
/* Clicks row `ligne` of a list (event 8); with `ajouter` the row joins the selection. */
void simul_liste_choisir(fenetre dlg, int32_t item, int32_t ligne, int ajouter = 0);
void simul_liste_double_clic(fenetre dlg, int32_t item, int32_t ligne);
/* Clicks the cell of a list (event 47). */
void simul_liste_clic(fenetre dlg, int32_t item, int32_t ligne, int colonne);
/* Asks a window or dialog to close (event 3, as its close box does). */
void simul_fermer(fenetre f);
/* Opens the menu bar of the desktop (event 20) and chooses `id`: nothing
** when it is missing or disabled; else event 32 to the active child, then
** to the desktop when the child answers 0.  Answers 1 when sent. */
int simul_menu(fenetre bureau, int32_t id);
/* Presses a toolbar button: as a menu command when the button is enabled. */
int simul_bouton_barre(fenetre bureau, int32_t id);
/* Mouse and keys on a window; points in the window port's drawing units. */
void simul_clic(fenetre f, int32_t x, int32_t y, int genre = 0, int modifs = 0);
void simul_double_clic(fenetre f, int32_t x, int32_t y);
void simul_touche(fenetre f, int touche, int modifs = 0);
void simul_caractere(fenetre f, int caractere);
/* Makes a child window the active one, as a click on it would. */
void simul_activer(fenetre f);
/* Resizes a window's client area (pixels): event 18 follows. */
void simul_redimensionner(fenetre f, int32_t largeur, int32_t hauteur);
/* Types into a list (event 34 with the text). */
void simul_liste_frapper(fenetre dlg, int32_t item, const char* texte);
/* Replaces the text of a window's in-place field, as typing would. */
void simul_texte_saisir(fenetre f, const char* texte);
/* The in-place field loses the focus: event 27. */
void simul_texte_quitter(fenetre f);
/* Clicks a tool of a tool control (bouton 0 left, 1 right), a cell of a
** pixmap grid, or chooses counts on a page grid. */
void simul_outil(fenetre dlg, int32_t item, int32_t outil, int bouton = 0, int double_clic = 0);
void simul_casier(fenetre dlg, int32_t item, int32_t cellule);
void simul_surface(fenetre dlg, int32_t item, int32_t colonnes, int32_t lignes);
/* Presses Cancel in the progress window. */
void simul_progression_annuler(contexte_module* ctx);
