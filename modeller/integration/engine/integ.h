/*
** modeller/integration/engine/integ.h  --  schema integration: the request, the pairs and the run
**
** An integration compares two relational schemas (a source and a
** destination, possibly in two repository databases) concept by concept,
** pairs their occurrences, lets the user decide per pair what is done, and
** applies the decisions to the destination, with a report of what changed.
** One run exists at a time; its state lives from integ_installer to
** integ_liberer.  Callers describe a run with an integ_requete: Tools >
** Integrate, synchronisation with a physical schema, the SDF import and the
** drop of tables onto another schema's diagram.
**
** Interface:  integ_requete, integ_paire, integ_controle, INTEG_* codes and bits,
**             integ_descripteurs_noms, integ_concept_index, integ_concept_lien_get, integ_concept_liens_get, integ_operation_defaut,
**             integ_executer, integ_installer, integ_liberer, integ_attrs_reinit,
**             integ_annulation_confirmer, integ_commande, integ_schemas_lies,
**             integ_operations_defaut, integ_menu_base_defaut, integ_difference, integ_differences,
**             integ_rapport_reprendre, integ_difference_rapporter, integ_rapport_changements,
**             schemas_apparier
*/
#pragma once

#include "modeller/integration/scopes/portees.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct es_flux;

/* Internal errors of the engine: a concept or operation its tables do not
** know; an operation missing from its operation list; a collection
** descriptor without an integration rule. */
constexpr int32_t ERR_INTEG_CONCEPT = 10496;
constexpr int32_t ERR_INTEG_OPERATION = 10497;
constexpr int32_t ERR_INTEG_COLLECTION = 10499;

/* Operation codes of a pair (8 to 11 belong to callers with their own lists). */
enum : int32_t {
    INTEG_INTEGRER = 0, INTEG_LIER_INTEGRER = 1, INTEG_REMPLACER = 2, INTEG_INTERACTIF = 3,
    INTEG_DETAILLE = 4, INTEG_AJOUTER = 5, INTEG_SUPPRIMER = 6, INTEG_MODIFIER = 7,
    INTEG_DIFF_INTERACTIF = 8, INTEG_DIFF_SOURCE = 9, INTEG_DIFF_DEST = 10, INTEG_DIFF_DESCR = 11,
    INTEG_AUCUNE = 12,
};
constexpr uint8_t INTEG_FIN_LISTE = 255;

/* Option word of the request (bits 0-23 become run flags). */
enum : uint32_t {
    INTEG_O_SOURCE_DERIVEE = 1u << 0,   /* the source is the sub-schema of the destination */
    INTEG_O_NON_LIES = 1u << 1,         /* the derived side becomes a sub-schema of the other first */
    INTEG_O_EVALUER = 1u << 2,          /* evaluate impact only */
    INTEG_O_CLES_ETRANGERES = 1u << 3,
    INTEG_O_APPELANT = 1u << 4,         /* progress window and dialog transaction are the caller's */
    INTEG_O_AUTO = 1u << 5,             /* no decision dialogs; the caller opens the transactions */
    INTEG_O_PROPAGER = 1u << 6,
    INTEG_O_PRESEL_GRAPHIQUE = 1u << 7,
    INTEG_O_PRESEL_ECRANS = 1u << 8,
    INTEG_O_AUTO_PORTEE = 1u << 9,      /* with AUTO: dialogs for concepts in the scope */
    INTEG_O_STOCKAGE = 1u << 10,        /* interactive integration of storage concepts */
    INTEG_O_OPERATIONS = 1u << 11,      /* the request supplies menus, lists, defaults, checks */
    INTEG_O_DEUX_SENS = 1u << 12,       /* counterparts recorded in both databases */
    INTEG_O_NOMS_CODES = 1u << 13,
    INTEG_O_LIER_COMPOSANTS = 1u << 14,
    INTEG_O_RESTREINT = 1u << 15,       /* only the tables and connectors of the request's lists */
    INTEG_O_DEPLACER = 1u << 16,
    INTEG_O_PHYSIQUE = 1u << 17,
    INTEG_O_TEMP_COLONNES = 1u << 19,
    INTEG_O_ARBRES = 1u << 29,          /* dialog: the schemas are in different trees */
    INTEG_O_ANNULE = 1u << 30,          /* dialog: cancelled, the request must not run */
};

/* Run flags (integ_drapeaux) beyond the copied option bits. */
enum : uint32_t {
    INTEG_F_TRANS_DLG = 1u << 4,        /* a dialog transaction and the progress window are open */
    INTEG_F_PROGRES = 1u << 18,
    INTEG_F_FINALE = 1u << 27,
    INTEG_F_PROJETS = 1u << 28,         /* different databases or projects */
    INTEG_F_ARBRES = 1u << 29,          /* different databases or root schemas: match by time stamp */
    INTEG_F_ECHEC = 1u << 30,
    INTEG_F_EN_COURS = 1u << 31,
};

/* Report options. */
enum : uint32_t { INTEG_R_RAPPORT = 1u << 0, INTEG_R_VALEURS = 1u << 1, INTEG_R_MUET = 1u << 15 };

/* Rows of the concept table that callers name. */
enum : uint32_t {
    INTEG_SGBD = 0, INTEG_USER = 1, INTEG_DOMAINE = 5, INTEG_ITEM_COMMUN = 7, INTEG_MSG_ERREUR = 8,
    INTEG_TABLE = 9, INTEG_PROCEDURE = 11, INTEG_DATABASE = 16, INTEG_CONNECTEUR = 20,
    INTEG_DIRECTION = 21, INTEG_COLONNE = 23, INTEG_COMBINAISON = 29, INTEG_INDEX = 30, INTEG_PART = 33,
    INTEG_COMB_COLN = 34, INTEG_NB_LIGNES = 39, INTEG_NB_DESCR = 35,
};

/* A descriptor whose update the caller decides: 0 leaves the destination's value. */
using integ_controle_fn = int (*)(bd_base* base_source, const ii* source, bd_base* base_destination,
                                  const ii* destination, const meta_attr* a, uint32_t contexte);
struct integ_controle {
    const meta_attr* attr;
    integ_controle_fn proc;         /* null ends the list */
};
using integ_fin_fn = void (*)(uint32_t argument);

/* One integration run, zero-filled by the caller (the defaults are the
** zero values). */
struct integ_requete {
    bd_base* base_source = nullptr;
    bd_base* base_destination = nullptr;
    ii schema_source{};             /* II_NUL in flags: no schema given */
    ii schema_destination{};
    uint32_t options = 0;           /* INTEG_O_* */
    uint32_t options_rapport = 0;   /* INTEG_R_* */
    uint32_t menu_base = 0;         /* with INTEG_O_OPERATIONS: the first of the six operation menus */
    const uint8_t* const* listes = nullptr; /* with INTEG_O_OPERATIONS: six lists ended by 255 */
    const int32_t* defauts = nullptr;       /* with INTEG_O_OPERATIONS: the five default operations */
    const integ_controle* controles = nullptr;
    uint32_t controle_contexte = 0;
    scope_etat portee{};
    es_flux* rapport = nullptr;     /* null: no report */
    std::vector<ii> tables;         /* with INTEG_O_RESTREINT */
    std::vector<ii> connecteurs;
    integ_fin_fn fin = nullptr;     /* after a successful run, before the destination's transaction ends */
    uint32_t fin_argument = 0;
    /* Used only by the integration dialog. */
    uint32_t portee_choix = 0;      /* the scope popup's item (0: the schema's own scope) */
    uint32_t preselection = 0;      /* 0 none, 1 graphic window, 2 data entry windows */
    uint32_t lies = 0;              /* 1 when the two chosen schemas can be integrated */
    uint32_t portee_prete = 0;      /* the scope state holds a reference to release */
};

/* One pair row of the match vectors.  Designations are kept as texts. */
struct integ_paire {
    db_objet source = 0;            /* 0: only in the destination */
    db_objet user_source = 0;       /* the destination counterpart of the source's owner user */
    std::string nom_source;
    db_objet destination = 0;       /* 0: only in the source (until it is created) */
    db_objet user_destination = 0;
    std::string nom_destination;    /* empty when it equals the source's and the users are equal */
    int32_t operation = INTEG_AUCUNE;
    uint32_t flags = 0;             /* INTEG_P_* */
};
enum : uint32_t {
    INTEG_P_CROISE = 1u << 0,       /* the two directions of a paired connector are crossed */
    INTEG_P_MAIN = 1u << 1,         /* paired by hand in a decision dialog */
    INTEG_P_COMPOSANTS = 1u << 2,   /* the components under this pair were paired on demand */
    INTEG_P_FAITE = 1u << 3,        /* applied */
};

/* A difference recorded for a caller with its own operation lists instead
** of a change: a pair on one side (9, 10), a pair to look at (8) or one
** descriptor (11) of a pair. */
struct integ_difference {
    uint32_t ligne = 0;
    db_objet source = 0, destination = 0;
    int32_t operation = 0;
    std::vector<const meta_attr*> descripteurs;
};
/* The differences of the run in progress (read them from the request's end procedure). */
const std::vector<integ_difference>& integ_differences();
/* The run in progress's report, for a caller that writes its differences
** there as changes are written: the path of owners already written is
** forgotten; a difference is its occurrence under its owners, and for a
** descriptor difference each descriptor with its two values. */
void integ_rapport_reprendre();
void integ_difference_rapporter(const integ_difference& d);
/* The occurrences the run's report named as changed (since the start or integ_rapport_reprendre). */
uint32_t integ_rapport_changements();

/* ---- the tables ---------------------------------------------------------------- */

/* Rows 0 to 34 of the descriptor table as the meta-model names them: the
** concept with its fixed row flags, and its compared descriptors in order
** with their fixed flags.  The scopes lay their items out by it. */
enum : uint32_t {
    INTEG_LIGNE_USER = 1u << 14,        /* fixed on `user` */
    INTEG_LIGNE_COMB_COLN = 1u << 15,   /* fixed on `comb_coln` */
    INTEG_DESCR_USER = 1u << 5,         /* fixed on `le_user` of table, procedure, sequence and index */
    INTEG_DESCR_SEQUENCE = 1u << 6,     /* fixed on `sequence` of `comb_coln` */
};
struct integ_descr_nom {
    const char* nom;
    uint32_t flags;
};
struct integ_ligne_nom {
    const char* comp;
    uint32_t flags;
    std::vector<integ_descr_nom> compares;
};
const std::vector<integ_ligne_nom>& integ_descripteurs_noms();

/* The row of a concept (searching the 39 rows in order); raises 10496 for any other. */
uint32_t integ_concept_index(const meta_comp* c);
/* The owner link of a row; for `part` it depends on the occurrence's `choix`. */
const meta_attr* integ_concept_lien_get(uint32_t ligne, bd_base* base, const ii* occ);
/* What propagation reads of a row: its concept, owner links and derivation link
** (null where the row has none or the meta-model lacks it). */
struct integ_concept_liens {
    const meta_comp* comp;
    const meta_attr *proprio, *proprio2, *derive;
};
integ_concept_liens integ_concept_liens_get(uint32_t ligne);
/* The operation of an unpaired row (source side when `cote_destination` is 0). */
int32_t integ_operation_defaut(int32_t defaut, uint32_t flags_ligne, int cote_destination);
/* The default operation lists (six, ended by 255), default operations and menu base. */
const uint8_t* const* integ_operations_defaut();
const int32_t* integ_defauts_defaut();
constexpr uint32_t integ_menu_base_defaut = 21660;

/* ---- the run ------------------------------------------------------------------ */

/* The whole run: 1 success, 0 failure or cancel.  An error caught in the run
** is raised again after the clean-up. */
int integ_executer(integ_requete* r);
void integ_installer(integ_requete* r);
void integ_liberer();
/* Clears a schema's `s_ts_super` and every derivation time stamp of its occurrences. */
void integ_attrs_reinit(bd_base* base, const ii* schema);
/* 1 to cancel: asks while a run is in progress, else answers 1 at once. */
int integ_annulation_confirmer();

/* ---- Tools > Integrate ------------------------------------------------------- */

void integ_commande(bd_base* source, const ii* schema_source, bd_base* destination, const ii* schema_destination);
/* 1 when the request's two schemas can be integrated; sets the direction bits. */
int integ_schemas_lies(integ_requete* r);
/* The super-schema of a schema: 1 when it has one. */
int schema_super_trouver(bd_base** base_super, ii* schema_super, bd_base* base, const ii* schema);

/* ---- dependent columns ------------------------------------------------------- */

/* Re-pairs the foreign-key and derived columns of schema A (the derived side)
** with those of schema B, whose plain occurrences are already paired: each
** such column of A is derived again from the B column that its key entries or
** its derivation source lead to, and keeps its former link when none does.
** `mode`: 0 an integration or attach, 2 the SDF import (copies and functions
** too).  `par_ts`: the link is the time stamp `ts_super`, else `le_colonne_su`.
** Inside the caller's transaction on A. */
void schemas_apparier(bd_base* base_a, const ii* schema_a, bd_base* base_b, const ii* schema_b, int32_t mode,
                      int32_t par_ts);
