/*
** modeller/options/options.h  --  the options of a diagram: the Sheet page's values and preferences
**
** The Sheet page sets how a diagram lies on paper and on screen: page
** breaks, where the page number prints, the unit lengths are typed in, and
** the grid.  Its values live on the diagram (and, for the unit, on its
** representation) and have numbered preferences (30 to 36) so that Save and
** Load of the page and new diagrams use the same values.
**
** Interface:  options_dlg, options_preferences_installer, option_preference_appliquer,
**             schema_notation_appliquer, options_notation_courante, options_page_fenetre, DLG_OPT_*,
**             options_feuille_bloc, options_feuille_bloc_creer, options_feuille_appliquer,
**             options_feuille_sauver, options_feuille_charger, no_page_pos_mot,
**             no_page_pos_indice, grille_saisir, grille_valider, prefixe_echapper,
**             prefixe_desechapper, prefixe_saisir, prefixe_ligne_former, prefixe_ligne_lire
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct fen_repres;
struct fonte;
struct prefs_message;

/* The sheet's page dialogs, and the dialogs of its pages. */
enum : int32_t {
    DLG_OPT_AFFICHAGE = 21000,
    DLG_OPT_DIVERS = 21001,
    DLG_OPT_NOTATION = 21002,
    DLG_OPT_LIBELLES = 21003,
    DLG_OPT_SYMBOLES = 21004,
    DLG_OPT_FONTES = 9001,
    DLG_OPT_FEUILLE = 9002,
    DLG_OPT_PREFIXES = 9015,
    OPT_NB_PAGES = 6,
};

/* Opens the Options sheet of the diagram's window on the page of dialog
** `dialogue` (the first page when none has it); 1 after OK, 0 after Cancel.
** The preference callbacks are registered again when it closes. */
int options_dlg(fen_repres* f, int32_t dialogue);
/* The page of dialog `dialogue` of the sheet being shown, once shown; else 0. */
fenetre options_page_fenetre(int32_t dialogue);
/* Registers, for every preference of the option pages, the callback that
** applies it to a new diagram (a number the store does not hold gets none). */
void options_preferences_installer();
/* A stored preference applied to a representation (message {3, number, 0,
** representation, value handle}): 1 when written, 0 when refused. */
int option_preference_appliquer(uint32_t numero, prefs_message* m);
/* Writes a standard notation's values into the diagram, under a wait cursor; 1. */
int schema_notation_appliquer(fen_repres* f, int numero);
/* The standard notation that fifteen values make, among the ones offered
** (not "~" names), or -1 ("Unknown"). */
int options_notation_courante(const int32_t valeurs[15]);

enum : uint32_t {
    PREF_PAGES_MONTRE = 30,
    PREF_NO_PAGE_POS = 31,
    PREF_UNITE = 32,
    PREF_GRILLE_TEXTE_X = 33,
    PREF_GRILLE_TEXTE_Y = 34,
    PREF_GRILLE_ACTIVE = 35,
    PREF_GRILLE_MONTRE = 36,
};

enum : int32_t {
    GRILLE_MAX = 60000,    /* 60 cm */
    GRILLE_MIN = 500,      /* 0.5 cm */
};

/* The Sheet page's values: the value records as the repository gives them
** (null flag and type included), the unit as a word. */
struct options_feuille_bloc {
    fen_repres* repres;
    bd_valeur grille;           /* diagramme.grille: X and Y spacing, drawing units */
    bd_valeur grille_montre;
    bd_valeur grille_active;
    uint32_t unite;             /* repres_velq.unite_mesure: 1 centimetre, 2 inch */
    bd_valeur page_montre;
    bd_valeur no_page_pos;      /* the position word */
};

/* Popup index (0 Not Shown .. 6 Bottom Right) -> stored word; 0 out of range. */
uint32_t no_page_pos_mot(int32_t indice);
/* Stored word -> popup index, by its bits (any word reads as some index). */
int32_t no_page_pos_indice(uint32_t mot);
/* A grid length typed in `unite`: drawing units, at most GRILLE_MAX (then *plafonne). */
int32_t grille_saisir(double valeur, int32_t unite, bool* plafonne);
/* The pair the grid takes: false when either is 0 (nothing changes), else
** each at least GRILLE_MIN. */
bool grille_valider(int32_t x, int32_t y, point* grille);

/* Reads the diagram's values and the representation's unit into the block. */
void options_feuille_bloc_creer(fen_repres* f, options_feuille_bloc* bloc);
/* Writes the block into the diagram and the representation, in the caller's transaction. */
void options_feuille_appliquer(fen_repres* f, const options_feuille_bloc* bloc);
/* Preferences 30 to 36 from the block; the grid as text in the unit. */
void options_feuille_sauver(const options_feuille_bloc* bloc);
/* The block from preferences 30 to 36; a grid length never saved keeps its value. */
void options_feuille_charger(options_feuille_bloc* bloc);

/* ---- prefixes (options_prefixes.cpp) ---- */

enum : size_t { PREFIXE_MAX = 31 };   /* bytes of a prefix as typed */

/* A prefix as typed -> as stored: "%#" "%0", "%" "%%", "$" "$$", "^" "^^". */
std::string prefixe_echapper(const std::string& tape);
/* The exact inverse: a stored prefix -> as typed; an escape it does not know is kept as it is. */
std::string prefixe_desechapper(const std::string& stocke);
/* A prefix as the user types it into a category whose marker is `marqueur`:
** cut to PREFIXE_MAX bytes on a character boundary; in a "*" category,
** which numbers nothing, "%#" becomes "%".  *bip tells that something typed
** was refused. */
std::string prefixe_saisir(const std::string& texte, char marqueur, bool* bip);
/* The font line of a prefix preference: the font as text, a space, the
** added style bits (0-7), a space, the shown flag (0 or 1); and back, false
** (nothing changed) for any other text. */
std::string prefixe_ligne_former(const fonte& p, uint32_t style_add, uint32_t affiche);
bool prefixe_ligne_lire(const std::string& s, fonte* p, uint32_t* style_add, uint32_t* affiche);
