/*
** platform/base/gui/dlg.h  --  dialogs from templates, their items, message boxes, sheets and wizards
**
** A dialog is built from a template (id, title, size and controls in dialog
** units: one unit is a quarter of the dialog font's average character width
** across and an eighth of its height down) found by module and id among the
** compiled resources.  Its procedure receives events 1 (created, w1 = the
** creation data), 2 (item used, w1 = item), 3 (close), 4 (destroyed) and the
** list, combo and drawing events of gui_types.h.  A procedure answers 0 for
** what it leaves; the dialog then does the usual: item 1 (OK) ends it with
** 0, item 2 (Cancel) and closing end it with ERR_ANNULE (2818).
**
** A modal dialog (mode 1) runs inside dlg_creer2, which answers its end
** code: 0, ERR_ANNULE, or what dlg_terminer_code gave.  Modeless ones (mode 0,
** and 4 for floating palettes) answer 0 at once.
**
** Interface:  dlg_modele, dlg_controle_modele, dlg_modele_enregistrer,
**             dlg_modele_decoder, dlg_modele_trouver, dlg_creer2,
**             dlg_creer_modele, dlg_terminer, dlg_terminer_code, dlg_defaut,
**             dlg_init_casier, dlg_get_casier_rect, dlg_get_casier_cellule,
**             dlg_*_curseur*, dlg_init_surface, dlg_get_surface,
**             dlg_set_/dlg_get_ item operations, dlg_animation_*, fen_get_item_data,
**             fen_set_item_data, dlg_edit_possible, dlg_edit, es_handle_edit_menu, dlg_alerte2,
**             dlg_set_notice, dlg_get_notice, dlg_set_notice_fonte, dlg_get_notice_fonte,
**             onglet_do, onglet_page_fenetre, wizard_enable_buttons,
**             couleur_select, fonte_select
*/
#pragma once

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <string>
#include <vector>

struct fonte;

/* Control kinds (dlg_get_item_type). */
enum : int {
    CTL_TEXTE = 1,     /* static text */
    CTL_EDIT = 2,      /* text field */
    CTL_CADRE = 3,     /* group frame */
    CTL_PORTE = 4,     /* check box */
    CTL_RADIO = 5,     /* radio button */
    CTL_LISTE = 6,     /* list view (liste.h) */
    CTL_BOUTON = 7,    /* push button */
    CTL_POPUP = 8,     /* button that opens a menu */
    CTL_DESSIN = 9,    /* owner-drawn area (event 12) */
    CTL_PERSO = 10,    /* the tool control ("PALETTE"), or an owner-drawn control of another class */
    CTL_JAUGE = 11,    /* progress gauge */
    CTL_ONGLETS = 12,  /* the tabs of a sheet (item ONGLET_ITEM_TABS; event 57 when one is chosen) */
    CTL_SURFACE = 13,  /* the page grid: a number of columns and rows between a least and a greatest */
    CTL_CASIER = 14,   /* a grid of cells drawn by the dialog (event 12), clicked as item events */
    CTL_COMBO = 16,    /* drop-down list */
    CTL_ANIMATION = 17,/* a clip of square frames (a template item of class "ANIMATION") */
};

/* Control styles. */
enum : uint32_t {
    STYLE_DEFAUT = 0x1,        /* default push button */
    STYLE_MULTILIGNE = 0x2,    /* text field of several lines */
    STYLE_LECTURE = 0x4,       /* read-only text field */
    STYLE_MOT_PASSE = 0x8,     /* masked text field */
    STYLE_INACTIF = 0x10,      /* created disabled */
    STYLE_CACHE = 0x20,        /* created hidden */
    STYLE_SAISIE = 0x40,       /* combo whose text may be typed */
    STYLE_CHOIX_SIMPLE = 0x80, /* list with one row selected at a time */
    STYLE_TRI = 0x100,         /* combo or list sorted */
};

/* Dialog styles. */
enum : uint32_t {
    DLG_REDIMENSIONNABLE = 0x1,
};

struct dlg_controle_modele {
    int32_t id = 0;
    int genre = CTL_TEXTE;
    uint32_t style = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;   /* dialog units */
    std::string texte;
    std::string classe;
};

struct dlg_modele {
    int32_t id = 0;
    std::string titre;
    uint32_t style = 0;
    int32_t cx = 0, cy = 0;                 /* dialog units */
    std::vector<dlg_controle_modele> controles;
};

/* Registers a template for (module, id), before or instead of a compiled resource. */
void dlg_modele_enregistrer(void* module, const dlg_modele& m);
/* Reads a template compiled by the resource compiler ("DLG1"); 0 when malformed. */
int dlg_modele_decoder(const uint8_t* octets, size_t taille, dlg_modele* m);
/* The template of (module, id): registered, else a compiled resource; 0 when none. */
int dlg_modele_trouver(contexte_module* ctx, void* module, int32_t id, dlg_modele* m);

/* Dialog modes. */
enum : int { DLG_NON_MODAL = 0, DLG_MODAL = 1, DLG_PALETTE = 4 };

/* Creates dialog `id` of `module` over `parent`.  `taille_data` bytes at
** `data` are copied into the window's data slots; event 1 receives `data`.
** Raises ERR_PRECONDITION when there is no such template. */
int dlg_creer2(contexte_module* ctx, fenetre* dlg, fenetre parent, void* module, int32_t id, int mode,
               fen_proc proc, size_t taille_data, const void* data);
int dlg_creer_modele(contexte_module* ctx, fenetre* dlg, fenetre parent, const dlg_modele& m, int mode,
                     fen_proc proc, size_t taille_data, const void* data);

/* Ends a dialog: a modal one returns from dlg_creer2, a modeless one is
** destroyed.  The end code is ERR_ANNULE while Cancel (item 2) or a close
** request is being handled, else 0. */
void dlg_terminer(fenetre dlg);
void dlg_terminer_code(fenetre dlg, int32_t code);
/* The usual handling of OK, Cancel and close; 0 for other events. */
int dlg_defaut(fenetre dlg, fen_evt* e);

/* ---- items ------------------------------------------------------------ */

void dlg_set_libelle(fenetre dlg, int32_t item, const char* texte);
/* Copies at most taille - 1 bytes; answers the text's length. */
int dlg_get_libelle(fenetre dlg, int32_t item, char* tampon, size_t taille);
std::string dlg_libelle(fenetre dlg, int32_t item);
/* Long texts (notices) travel in memory handles: set copies the handle's
** text, get answers a new handle (one reference, a final NUL). */
void dlg_set_notice(fenetre dlg, int32_t item, hmem texte);
hmem dlg_get_notice(fenetre dlg, int32_t item);
/* The font a text item shows its text in (a notice follows the model's
** notice font); get answers 0 and the dialog's default font while the item
** has none of its own. */
void dlg_set_notice_fonte(fenetre dlg, int32_t item, const fonte* police);
int dlg_get_notice_fonte(fenetre dlg, int32_t item, fonte* police);
void dlg_set_porte(fenetre dlg, int32_t item, int etat);
int dlg_get_porte(fenetre dlg, int32_t item);
/* Checks radio `item` and clears the others from `premier` to `dernier`. */
void dlg_set_choix(fenetre dlg, int32_t premier, int32_t dernier, int32_t item);
/* The checked radio between `premier` and `dernier`; 0 when none. */
int32_t dlg_get_choix(fenetre dlg, int32_t premier, int32_t dernier);
int32_t dlg_get_choix_de_a(fenetre dlg, int32_t premier, int32_t dernier);
void dlg_enable_item(fenetre dlg, int32_t item, int actif);
int dlg_est_actif_item(fenetre dlg, int32_t item);
void dlg_montrer_item(fenetre dlg, int32_t item, int montrer);
int dlg_est_montre_item(fenetre dlg, int32_t item);
void dlg_set_sel_boite(fenetre dlg, int32_t item, int32_t debut, int32_t fin);
void dlg_get_sel_boite(fenetre dlg, int32_t item, int32_t* debut, int32_t* fin);
void dlg_set_password_char(fenetre dlg, int32_t item, char masque);
/* The item's rectangle in the dialog's client pixels. */
void dlg_get_item_rect(fenetre dlg, int32_t item, rect* r);
void dlg_set_item_rect(fenetre dlg, int32_t item, const rect* r);
/* Redraws an owner-drawn item (event 12). */
void dlg_inval_item(fenetre dlg, int32_t item);
int dlg_get_item_type(fenetre dlg, int32_t item);
int dlg_item_existe(fenetre dlg, int32_t item);
void dlg_set_focus(fenetre dlg, int32_t item);
int32_t dlg_get_focus(fenetre dlg);
void fen_set_item_data(fenetre dlg, int32_t item, intptr_t data);
intptr_t fen_get_item_data(fenetre dlg, int32_t item);

/* Combo boxes: entries with a data word; selection -1 for none. */
void dlg_combo_vider(fenetre dlg, int32_t item);
int dlg_combo_ajouter(fenetre dlg, int32_t item, const char* texte, intptr_t data = 0);
int dlg_combo_get_nb(fenetre dlg, int32_t item);
void dlg_combo_set_sel(fenetre dlg, int32_t item, int32_t indice);
int32_t dlg_combo_get_sel(fenetre dlg, int32_t item);
intptr_t dlg_combo_get_data(fenetre dlg, int32_t item, int32_t indice);

/* Popup buttons: the menu opened by the button, and its label. */
void dlg_set_popup(fenetre dlg, int32_t item, menu_h menu);
menu_h dlg_get_popup(fenetre dlg, int32_t item);
void dlg_set_popup_texte(fenetre dlg, int32_t item, const char* texte);

/* Gauges. */
void dlg_set_jauge(fenetre dlg, int32_t item, int32_t minimum, int32_t maximum, int32_t position);

/* Animations: an item of class "ANIMATION" plays a clip, a bitmap whose
** frames are squares side by side, centred in the item, a frame every
** `periode_ms` while it plays (the window loop moves it on).  Opening shows
** the item and plays the clip from its first frame; raises ERR_PRECONDITION
** when the bitmap is missing, or is not a strip of square frames.  Closing
** stops the clip, lets its frames go and hides the item; closing a closed
** item does nothing. */
void dlg_animation_ouvrir(contexte_module* ctx, fenetre dlg, int32_t item, void* module, int32_t id,
                          uint32_t periode_ms = 125);
/* Plays (1) or stops (0) an open clip where it stands. */
void dlg_animation_jouer(fenetre dlg, int32_t item, int jouer);
/* Moves an open clip on one frame, as the loop does at each period. */
void dlg_animation_avancer(fenetre dlg, int32_t item);
void dlg_animation_fermer(fenetre dlg, int32_t item);
/* The frame shown (from 0), -1 when the item holds no clip; the clip's
** number of frames, frames moved on since it opened and whether it plays. */
int32_t dlg_animation_image(fenetre dlg, int32_t item, int32_t* nb_images = nullptr, uint32_t* tours = nullptr,
                            int* joue = nullptr);

/* Editing the text field that has the focus in the active dialog or in the
** window's in-place editor: 1 cut, 2 paste, 3 copy, 4 clear, 5 undo, 6 redo. */
int dlg_edit_possible(contexte_module* ctx, int operation);
int dlg_edit(contexte_module* ctx, int operation);
/* The menu command ids of Undo, Redo, Cut, Copy, Paste and Clear (0: none).
** While a text field has the focus, the library keeps those menu items in
** step with the field and applies a command that no window took to it. */
void es_handle_edit_menu(contexte_module* ctx, int32_t annuler, int32_t refaire, int32_t couper, int32_t copier,
                         int32_t coller, int32_t effacer);

/* ---- tool controls, pixmap grids and page grids ------------------------- */

/* A tool control ("PALETTE", its text "first-tool count rows columns") shows
** tools; a click sends EV_OUTIL {29, item, button (0 left, 1 right), kind
** (2 for a double click), tool id}, a right press first EV_POPUP_DEMANDE
** {48, x, y} (29 follows when that is not handled).  Each mouse button has
** one marked tool.  A pixmap grid ("CASIER") has cells the dialog draws
** (event 12) and a click on a cell sends {2, item, cell}. */
void dlg_init_casier(fenetre dlg, int32_t item, int32_t lignes, int32_t nb_cellules, const point* taille_cellule,
                     int options);
/* A cell's rectangle in the drawing units of the dialog's port. */
void dlg_get_casier_rect(fenetre dlg, int32_t item, int32_t cellule, rect* r);
/* The cell (index) or tool (id) under a point of the dialog (pixels); -1 or 0 when none. */
int32_t dlg_get_casier_cellule(fenetre dlg, int32_t item, const point* pt);
int32_t dlg_get_no_curseur(fenetre dlg, int32_t item, const point* pt);
/* Marks `outil` for mouse button 1 or 2 (0 clears the mark). */
void dlg_set_curseur(fenetre dlg, int32_t item, int bouton, int32_t outil);
int32_t dlg_get_curseur(fenetre dlg, int32_t item, int bouton);
void dlg_enable_curseur(fenetre dlg, int32_t item, int32_t outil, int actif);
int dlg_is_enable_curseur(fenetre dlg, int32_t item, int32_t outil);
void dlg_set_curseur_icon(fenetre dlg, int32_t item, int32_t outil, pixmap_h icone);
pixmap_h dlg_get_curseur_icon(fenetre dlg, int32_t item, int32_t outil);
/* The page grid ("SURFACE"): page size in drawing units, the least and the
** greatest counts of columns (x) and rows (y), the counts chosen.  A click
** chooses the counts up to the cell clicked (never below the least) and
** sends {2, item}. */
void dlg_init_surface(fenetre dlg, int32_t item, const point* page, const point* minimum, const point* choix,
                      const point* maximum);
void dlg_get_surface(fenetre dlg, int32_t item, point* choix);

/* ---- message boxes ------------------------------------------------------ */

/* Icons. */
enum : int { ALERTE_AUCUNE = 0, ALERTE_INFO = 1, ALERTE_QUESTION = 2, ALERTE_ATTENTION = 3, ALERTE_ERREUR = 4 };
/* Button sets, and the answers: 1 OK, 2 Cancel, 3 Yes, 4 No. */
enum : int { BOUTONS_OK = 1, BOUTONS_OK_ANNULER = 2, BOUTONS_OUI_NON = 3, BOUTONS_OUI_NON_ANNULER = 4 };
enum : int { REP_OK = 1, REP_ANNULER = 2, REP_OUI = 3, REP_NON = 4 };

/* Shows a message box over the top window; answers the button pressed
** (the default button when nobody can answer). */
int dlg_alerte2(contexte_module* ctx, const char* titre, const char* texte, int icone, int boutons,
                int defaut, int reserve1 = 0, int reserve2 = 0);

/* ---- colour and font choosers ------------------------------------------- */

int couleur_select(contexte_module* ctx, fenetre parent, couleur* c);
int fonte_select(contexte_module* ctx, fenetre parent, fonte* f);

/* ---- tabbed sheets and wizards ------------------------------------------ */

/* A page: its dialog, its procedure, what OK runs, the caller's data, and
** its settings handlers: Save writes the page's values to the preferences,
** Load reads them back (refreshing the page's dialog when it exists, else
** given 0), and the free handler releases what the page's data holds once
** the sheet is closed. */
struct onglet_page {
    int32_t dlg_id = 0;
    fen_proc proc = nullptr;
    int (*ok)(void* donnees) = nullptr;
    void* donnees = nullptr;
    void* module = nullptr;
    int (*sauver)(void* donnees) = nullptr;
    int (*charger)(void* donnees, fenetre page) = nullptr;
    void (*liberer)(void* donnees) = nullptr;
};

/* Styles: a sheet shows tabs and OK/Cancel (and Apply when `appliquer` is
** set); a wizard shows one page at a time with Back, Next, Cancel and OK. */
enum : int { ONGLET_FEUILLE = 0, ONGLET_ASSISTANT = 1 };
/* Items of the sheet's own window: OK 1, Cancel 2, Apply 3, Load 4, Save 5,
** BOUTON_PRECEDENT, BOUTON_SUIVANT, and the tabs. */
enum : int32_t { ONGLET_ITEM_APPLIQUER = 3, ONGLET_ITEM_CHARGER = 4, ONGLET_ITEM_SAUVER = 5, ONGLET_ITEM_TABS = 0x7FFE };
/* The buttons' texts in onglet_descripteur::textes. */
enum : int { ONGLET_TEXTE_OK, ONGLET_TEXTE_ANNULER, ONGLET_TEXTE_CHARGER, ONGLET_TEXTE_SAUVER, ONGLET_TEXTE_APPLIQUER };

struct onglet_descripteur {
    contexte_module* ctx = nullptr;
    int style = ONGLET_FEUILLE;
    int32_t page_initiale = 0;
    int32_t nb_pages = 0;
    onglet_page* pages = nullptr;
    const char* titre = nullptr;
    /* Run for every created page when Apply is pressed (sheets). */
    int (*appliquer)(void* donnees) = nullptr;
    /* A sheet's transaction around the page handlers of OK and Apply: the
    ** begin procedure answers 0 to do nothing; the end procedure answers 0
    ** to keep the sheet open (its changes were refused).  Both get `arg`. */
    int (*debut)(void* arg) = nullptr;
    int (*fin)(void* arg) = nullptr;
    void* arg = nullptr;
    /* The buttons' texts (ONGLET_TEXTE_*), each null for the default. */
    const char* textes[5] = {};
    /* Set while the sheet runs: the sheet's window and the page shown. */
    fenetre assistant = 0;
    int32_t page_courante = 0;
    void* prive = nullptr;
};

/* Runs the sheet modally over `parent`.  Each page is a dialog whose data
** slot 0 holds the descriptor's address; it receives 13 when shown, 14 when
** left, and, in a wizard, 59 {59, BOUTON_PRECEDENT or BOUTON_SUIVANT, pages
** to move} before a move.  OK runs the OK handler of every created page
** (sheets) or of the current page (wizards), Apply the apply procedure of
** every created page, each between the begin and end procedures when the
** descriptor has them; a handler or an end answering 0 keeps the sheet
** open.  A sheet whose pages have settings handlers shows Load and Save,
** which run the current page's.  Once the sheet is closed, every page's
** free handler runs.  Answers 1 after OK, 0 after Cancel. */
int onglet_do(onglet_descripteur* d, fenetre parent);
/* The dialog of page `page` while the sheet runs; 0 when it was not shown yet. */
fenetre onglet_page_fenetre(const onglet_descripteur* d, int32_t page);
/* Enables the wizard's Back, Next, Cancel and OK buttons. */
void wizard_enable_buttons(fenetre assistant, int precedent, int suivant, int annuler, int ok);
