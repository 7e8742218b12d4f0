/*
** modeller/commands/commandes.h  --  menu commands: routing, menu and toolbar state, work modes, Edit, About, recent files
**
** Every menu command of a diagram window or of the desktop passes through
** cmd_router, which brackets it between commande_debut and commande_fin
** (the undo step's name, a progress bar or a wait cursor) and hands it to
** the dispatcher of its group (the id with its low byte cleared, which is
** its submenu's resource id).  Before a menu opens or the toolbar is
** refreshed, the state functions enable, mark, remove and attach items
** from the repository's state, the window's and its selection's.
**
** Interface:  cmd_router, commande_debut, commande_fin, schema_description_ecran,
**             choix_description_ecran;
**             sous_menus_attacher, sous_menus_poser, desktop_menu_etat, menu_etat,
**             selection_etat, barre_outils_etat, desktop_barre_outils_etat,
**             export_item_etat, outils_menu_etat, cible_menu_etat, synon_menu_etat,
**             depot_menu_etat, caches_compter, SEL_*;
**             mode_travail, mode_menu_etat, mode_changer, mode_standard_retablir,
**             menus_mode_retirer, menu_retirer_id, menu_mode_inserer, modes_fin, MODE_*;
**             log_revert_possible, edition_annuler, edition_refaire, menu_annuler_maj,
**             menu_annuler_texte, edition_menu_ecran, apropos_dlg, plugins_installes,
**             plugin_ligne, fichiers_recents_menu_maj, fichiers_recents_nb,
**             fichiers_recents_commande, fichiers_recents_ajouter, chemins_egaux,
**             chemin_raccourcir
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <cstdint>
#include <string>
#include <vector>

struct appli_descripteur;
struct bd_base;
struct commandes_table;
struct fen_repres;
struct ii;

/* ---- routing --------------------------------------------------------------- */

/* The command of event 32 (id in w1), from a diagram window (its record) or
** the desktop (null): 1 when a dispatcher handled it, else 0 and the caller
** handles it itself.  The bracket ends on both paths: an error leaves no
** progress, wait cursor, named step or open transaction of the command
** behind, and goes on to the caller's frame. */
int cmd_router(fen_repres* f, fen_evt* e);
/* One row of a command table: {id, flags, index in the table's string list}. */
struct commande_ligne {
    uint32_t id, flags, index;
};
enum : uint32_t { CMD_PALETTE = 0x1, CMD_ANNULABLE = 0x2, CMD_ATTENTE = 0x4, CMD_PROGRESSION = 0x8 };
/* Names the undo step of what the command will do and starts its progress
** or wait cursor; the matched row, or null. */
const commande_ligne* commande_debut(commandes_table* table, uint32_t id, uint32_t palette);
void commande_fin(commandes_table* table, const commande_ligne* ligne);

/* Schema > Schema Description; a choice symbol's description page. */
void schema_description_ecran(fen_repres* f);
void choix_description_ecran(fen_repres* f, const ii* symbole);

/* ---- menu and toolbar state -------------------------------------------------- */

/* Attaches the submenus of the twelve items that carry one (Labels, Show,
** Arrange, Zoom, ...) when the menu has the item and it has none yet. */
int sous_menus_attacher(menu_h menu);
struct sous_menu_ligne {
    int32_t ressource, item;
};
int sous_menus_poser(menu_h menu, uint32_t nb, const sous_menu_ligne* lignes);

void desktop_menu_etat(fenetre bureau);
void menu_etat(fen_repres* f);

/* Selection flags of a diagram window. */
enum : uint32_t {
    SEL_UN = 0x0001, SEL_PLUSIEURS = 0x0002, SEL_TABLE = 0x6004, SEL_CHOIX = 0x6008,
    SEL_CONNECTEUR = 0x6010, SEL_LIGNE_CHOIX = 0x6020, SEL_LIBELLE = 0x6040, SEL_CONN = 0x6080,
    SEL_CACHES = 0x0100, SEL_TABLE_MONTREE = 0x0200, SEL_LIGNE = 0x0400, SEL_FIGURE = 0x0800,
    SEL_CARTOUCHE = 0x7000, SEL_TEXTE_IMAGE = 0x4000,
};
uint32_t selection_etat(fen_repres* f);

int barre_outils_etat(fen_repres* f);
int desktop_barre_outils_etat();
void export_item_etat(fen_repres* f, menu_h fichier);
void outils_menu_etat(fen_repres* f, menu_h outils);
void cible_menu_etat(fen_repres* f, menu_h menu);
void synon_menu_etat(fen_repres* f, menu_h menu);
void depot_menu_etat(fen_repres* f, menu_h menu);
/* Hidden representations other than labels, connections and choice lines. */
uint32_t caches_compter(fen_repres* f);

/* ---- work modes --------------------------------------------------------------- */

enum : uint32_t {
    MODE_NEWERA = 0x1, MODE_DELPHI = 0x2, MODE_SYNON = 0x4, MODE_PEOPLETOOLS = 0x8,
    MODE_REV_ODIDIZ = 0x10, MODE_X20 = 0x20, MODE_X40 = 0x40,
};
/* The work mode: 0 at start, never saved. */
extern uint32_t mode_travail;
void mode_menu_etat(fen_repres* f, menu_h menu);
int mode_changer(fen_repres* f, int32_t id);
void mode_standard_retablir(fen_repres* f, menu_h menu);
int menus_mode_retirer(menu_h menu);
/* Removes item `id` and answers its position; a missing item is no error (-1). */
int menu_retirer_id(menu_h menu, int32_t id);
void menu_mode_inserer(fen_repres* f, menu_h menu, int32_t groupe, int32_t mode_menu, int32_t commande);
/* The end of a run: the standard mode again, the menus NewEra held given back. */
void modes_fin();

/* ---- Edit, About, recent files --------------------------------------------------- */

uint32_t log_revert_possible(bd_base* base, uint32_t direction);
void edition_annuler();
void edition_refaire();
void menu_annuler_maj(menu_h menu, int32_t annuler, int32_t refaire);
void menu_annuler_texte(menu_h menu, int32_t annuler, int32_t refaire);
/* The Edit menu of object screens (events 20 and 32 of a page): 1 when handled. */
int edition_menu_ecran(fenetre page, fen_evt* e, int32_t annuler, int32_t refaire, int32_t couper,
                       int32_t copier, int32_t coller, int32_t effacer);

void apropos_dlg(bd_base* base, const ii* schema);
struct plugin_ligne {
    std::string nom;        /* the library's file name (32 characters at most) */
    std::string texte;      /* its name and version */
};
std::vector<plugin_ligne> plugins_installes();

void fichiers_recents_menu_maj(menu_h fichier);
uint32_t fichiers_recents_nb();
int fichiers_recents_commande(int32_t id, int32_t groupe);
void fichiers_recents_ajouter(const char* chemin);
/* The end of a run: the menus' recent items are forgotten. */
void fichiers_recents_fin();
int chemins_egaux(const char* a, const char* b);
/* The path shortened to fit `largeur` drawing units with `mesurer`'s widths. */
std::string chemin_raccourcir(const std::string& chemin, int32_t largeur, int32_t (*mesurer)(const std::string&));
