/*
** modeller/tools/names/items_communs.h  --  common items: their generation, their propagation
** towards columns, and the Synon/2E domains made from them
**
** Generate > Common Items gives the schema's columns (and, on request,
** the project's data elements and component characteristics) common items
** of the project; Tools > Propagate Common Items copies each item's
** descriptors to its columns; the Synon/2E Generate Domains gives every
** item a domain of the Synon/2E target system and passes it to the item's
** columns.  Each runs in one named transaction: one Undo takes it back.
**
** Interface:  items_communs_dialogue, items_communs_generer,
**             items_communs_dlg, items_communs_executer, items_communs_generer_fen;
**             propagation_ic_options, propagation_ic_options_dlg, propager_items_communs_executer,
**             propager_items_communs;
**             items_communs_domaines_ctx, items_communs_domaines_dlg,
**             items_communs_domaines_generer, domaines_generer
*/
#pragma once

#include "repository/api/bd.h"

#include "platform/base/gui/gui_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;

/* ---- Generate > Common Items ---------------------------------------------- */

enum : uint32_t { IC_GENRE_COLONNES = 2 };
enum : int32_t { IC_BOUTON_GENERER = 1, IC_BOUTON_ANNULER = 2, IC_BOUTON_EVALUER = 20 };

/* What the dialog asks, one per command. */
struct items_communs_dialogue {
    ii schema{};                    /* II_NUL without a schema */
    ii projet{};
    uint32_t genre = IC_GENRE_COLONNES;
    int32_t nb_coches = 0;          /* ticked boxes of "Generation using ..." */
    int32_t bouton = IC_BOUTON_ANNULER;
    int complet = 0;
    int lien_seul = 0;              /* a name already taken: link to that item */
    int colonnes = 1;
    int elements = 0;               /* data elements */
    int caracts = 0;                /* component characteristics */
};

/* Shows dialog 4700 over `parent`; 1 unless the user cancelled. */
int items_communs_dlg(fenetre parent, items_communs_dialogue* d);
/* The run: candidates, one transaction, the report; with Evaluate Impact
** the report is shown as an evaluation and the run is kept only when
** accepted.  Answers 1 when the changes were committed. */
int items_communs_executer(bd_base* base, const items_communs_dialogue* d);
/* The command: `schema` may be null; `genre` 2 (columns). */
void items_communs_generer(bd_base* base, const ii* schema, const ii* projet, uint32_t genre);
/* Generate > Common Items of a schema window (command 6921). */
void items_communs_generer_fen(fen_repres* f);

/* ---- Tools > Propagate Common Items --------------------------------------- */

struct propagation_ic_options {
    int nom = 0;
    int alias = 1;
    int nom_code = 1;
    int notice = 1;
    int annule = 0;
};

/* Shows dialog 21520 over `parent` with `o` as it comes; 1 unless cancelled. */
int propagation_ic_options_dlg(fenetre parent, propagation_ic_options* o);
/* The propagation of the project's items with options `o`, its report
** written to the file the user names (`nom_fichier` proposed).  Answers 1
** when it was committed, 0 when the file prompt was cancelled. */
int propager_items_communs_executer(bd_base* base, const ii* projet, const propagation_ic_options& o,
                                    const char* nom_fichier = nullptr);
/* The command of a schema window (Tools, command 1553). */
void propager_items_communs(fen_repres* f);

/* ---- Synon/2E: Generate Domains ------------------------------------------- */

struct items_communs_domaines_ctx {
    ii projet{};                    /* the target system's project */
    std::string type_defaut;        /* the default data type's name, at most 240 characters; "" none */
    int complet = 0;
    fenetre dlg = 0;
    std::vector<std::string> types;   /* the target system's base-type names */
    ii sgbd{};                      /* the Synon/2E target system */
};

/* Shows dialog 21616 for the target system `sgbd`. */
void items_communs_domaines_dlg(bd_base* base, const ii* sgbd);
/* The generation, in one transaction. */
void items_communs_domaines_generer(bd_base* base, items_communs_domaines_ctx* c);
/* The Synon menu's Generate Domains (command 3078): refused without the
** Synon/2E target system in the project. */
void domaines_generer(fen_repres* f);
