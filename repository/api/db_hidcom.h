/*
** repository/api/db_hidcom.h  --  the developer tools of the repository library
**
** A menu of diagnostics that no menu bar shows, reached by a typed key
** sequence (the base library's hidden commands); the storage schema printed
** as SQL; a small template language that fills the engine's schema into a
** text file; the meta-model documentation; and two viewers of the object
** store.  Everything acts on the current repository database and does
** nothing without one.
**
** Interface:  db_hidcom_init, db_hidcom_exit, db_hidcom, db_hidcom_commande, db_hidcom_menu,
**             db_hidcom_menu_creer, db_hidcom_menu_handle, db_hidcom_trace, db_hidcom_titre,
**             db_hidcom_print_dict, db_hidcom_print_hierarchie, db_hidcom_nom_sortie,
**             db_kill_user, bd_print_ddl, bd_print_ddl_schema, bd_rpt, bd_rpt_executer_texte,
**             bd_rpt_set_field_name, bd_rpt_set_field_value, bd_rpt_field_type,
**             bd_rpt_xschema_main, db_show, db_explore
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/store/db.h"

#include <cstdint>
#include <cstdio>
#include <string>

/* ---- the hidden menu (db_hidcom.cpp) ------------------------------------ */

/* Command ids of the menu; DB_HC_FIN ends the table and is never shown. */
enum : int32_t {
    DB_HC_EXPLORE = 23456, DB_HC_SHOW, DB_HC_MO_STATUS, DB_HC_TRACE_SQL, DB_HC_TRACE_TRANS, DB_HC_TRACE_LOAD,
    DB_HC_TRACE_UNLOAD, DB_HC_PRINT_HIER, DB_HC_PRINT_UNREACH, DB_HC_PRINT_TRANS, DB_HC_PRINT_MO,
    DB_HC_PRINT_DUPL, DB_HC_PRINT_ZFILES, DB_HC_PRINT_HMS, DB_HC_PRINT_DDL, DB_HC_PRINT_DDL_DOC, DB_HC_PRINT_META,
    DB_HC_PRINT_DICT, DB_HC_PRINT_CHK_FK, DB_HC_RPT, DB_HC_XSCHEMA, DB_HC_COMPACT, DB_HC_DEADLOCK,
    DB_HC_KILL_USER, DB_HC_FIN,
};
/* The string list of the menu's texts and of the tools' titles (db_hidcom.qrs). */
constexpr uint32_t DB_HC_LISTE = 23456;
/* The one-list dialog every viewer and the Kill User dialog are made from. */
constexpr int32_t DB_HC_DIALOGUE = 260;

/* Registers the menu under "DB" with the key sequence and its five codes
** (bd_init does, for its caller); db_hidcom_exit forgets it (bd_exit). */
void db_hidcom_init(contexte_module* ctx);
void db_hidcom_exit(contexte_module* ctx);
/* The handler the hidden-command service calls: 0 builds the menu, 1 shows
** it, 2 DB Show, 3 DB Show MO Status, 5 DB Explore, 4 nothing. */
intptr_t db_hidcom(contexte_module* ctx, int32_t requete);
/* Runs a command, or with `query` answers whether a checkable one is on. */
intptr_t db_hidcom_commande(contexte_module* ctx, int32_t id, uint16_t query);
void db_hidcom_menu(contexte_module* ctx);
/* Builds the menu, once per process. */
void db_hidcom_menu_creer(contexte_module* ctx);
/* The menu handle once built (0 before). */
uintptr_t db_hidcom_menu_handle();
/* Toggles (or with `query` tests) engine trace bits of the DATABASE object. */
intptr_t db_hidcom_trace(db_contexte* bd, uint32_t bits, uint16_t query);
/* Rewrites the top-level window's title with or without the status text. */
void db_hidcom_titre(contexte_module* ctx);
/* Writes the dictionary (kind 1) or document (kind 0) blocks of a header file. */
void db_hidcom_print_dict(contexte_module* ctx, FILE* f, uint32_t filtre, uint16_t genre);
/* The class hierarchy with slots, to the trace output. */
void db_hidcom_print_hierarchie(db_contexte* bd);
/* The output name the report command proposes for a template path. */
std::string db_hidcom_nom_sortie(const char* modele);
/* Opens the Kill User dialog (shared repositories only; beeps otherwise). */
void db_kill_user(db_contexte* bd);

/* ---- the storage schema as SQL (bd_print_ddl.cpp) ----------------------- */

enum : uint32_t {
    BD_DDL_TABLES = 0x01, BD_DDL_INDEX = 0x02, BD_DDL_CHK_FK = 0x04, BD_DDL_META = 0x40,
    BD_DDL_COMMENTS = 0x80, BD_DDL_REFERENCES = 0x100,
};
/* Prints to the trace output; nothing for a database in memory. */
void bd_print_ddl(db_contexte* bd, uint32_t mode);
/* The same print of a schema given apart (`bd`, for the labels and links, may be null). */
struct xvq_schema;
void bd_print_ddl_schema(contexte_module* ctx, const xvq_schema* schema, uint16_t capacites, db_contexte* bd,
                         uint32_t mode);

/* ---- the developer report generator (bd_rpt.cpp) ------------------------ */

/* Runs the template file into the output file.  Errors of the template are
** written to the trace output and end the run; answers 0 then, 1 when the
** whole template ran. */
int bd_rpt(db_contexte* bd, const char* modele, const char* sortie);
/* Runs a template held in memory into `sortie` (tests and fuzzing):
** nested templates are read from `dossier`.  Answers as bd_rpt. */
int bd_rpt_executer_texte(db_contexte* bd, const std::string& texte, const char* dossier, const char* sortie);
void bd_rpt_set_field_name(int n, const char* texte);
void bd_rpt_set_field_value(int n, const char* texte);
/* The storage type text of an engine slot ("VARCHAR(30)", "NUMBER(10, 0)", "UDINT"). */
void bd_rpt_field_type(db_contexte* bd, db_objet slot, char* sortie, size_t taille);

/* ---- the meta-model documentation (bd_rpt_xschema.cpp) ------------------ */

void bd_rpt_xschema_main(db_contexte* bd);

/* ---- the engine viewers (db_explore*.cpp) ------------------------------- */

/* Opens the view of an object or vector (or of one slot's value); answers
** the window, 0 when nothing opened (the program beeped). */
uintptr_t db_show(db_contexte* bd, db_objet obj, db_objet slot, uintptr_t proprietaire, uintptr_t depuis,
                  int32_t index);
/* Opens the explorer on `racine`, or on the DATABASE object; answers its window. */
uintptr_t db_explore(db_contexte* bd, db_objet racine);
