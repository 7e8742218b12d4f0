/*
** modeller/tools/directions/regles_direction.h  --  referential rules of directions, and Generate > Direction Rules
**
** Each direction of a connector carries an insert, an update and a delete
** rule (`regle_ajout`, `regle_modif`, `regle_effacmt`), each the text of one
** rule code.  Which codes make sense depends on the connectivities of both
** ends, on which end is the child and on whether the child end takes part in
** a key: that is summed up in a six-character direction key, looked up in
** the decision list (string list 21151) that gives the allowed codes and the
** default of each operation.  The integrity verification and the tools that
** show or check rules use the same decision through the functions below.
**
** Interface:  regle_table, regles_table_init, direction_cle_construire,
**             regles_autorisees_marquer, regle_indice_trouver, regle_valide,
**             regles_generer, regles_generer_dlg, REGLES_*
*/
#pragma once

#include <cstdint>

struct bd_base;
struct bd_programme;
struct fen_repres;
struct ii;

/* The nine rule codes, in the order of list 21150 items 2 to 10. */
constexpr uint32_t REGLES_NB = 9;
constexpr uint32_t REGLE_CODE_TAILLE = 20;      /* 19 characters and the terminator */
constexpr uint32_t DIRECTION_CLE_TAILLE = 7;    /* 6 characters and the terminator */

/* What the marking says of a code for one direction and operation. */
enum : uint8_t { REGLE_INTERDITE = 0, REGLE_PERMISE = 2, REGLE_DEFAUT = 3 };
/* The three operations, in the order of the decision list's groups. */
enum : int { REGLE_AJOUT = 0, REGLE_MODIF = 1, REGLE_EFFACEMENT = 2 };
/* The choices of Direction Rules Generation: the radio ids of dialog 21757. */
enum : int { REGLES_COMPLET = 4, REGLES_PARTIEL = 5, REGLES_CORRIGER = 6 };

struct regle_table {
    struct entree {
        char code[REGLE_CODE_TAILLE];
        uint8_t etat;
    } entrees[REGLES_NB];
};

/* Fills the codes from the program's list 21150 and sets every state to 0. */
void regles_table_init(regle_table* t);

/* The key of a direction (a NUL-terminated text in `cle`).  A connector
** whose two ends are both children (or both parents) gets a key cut after
** the direction's own characters: it matches no row of the decision list.
** The keys of the child end are read by a query program: with `prog`, it
** is kept in the caller's cell (compiled when empty or stale) for the next
** calls and the caller frees it (bd_libere); without, each call compiles
** and frees its own. */
void direction_cle_construire(char cle[DIRECTION_CLE_TAILLE], bd_base* base, const ii* direction,
                              bd_programme** prog = nullptr);

/* Rewrites the states for a key and an operation: every code 0, then the
** codes of the key's row allowed (2) and its default (3).  A key without a
** row allows nothing. */
void regles_autorisees_marquer(regle_table* t, const char* cle, int operation);

/* 1 and the entry's index (0 to 8) when a code equals `code` exactly; 0 when none. */
int regle_indice_trouver(const regle_table* t, const char* code, uint32_t* indice);

/* 1 when `valeur` (null: the rule holds no value) names a code that the
** last marking allowed. */
int regle_valide(const regle_table* t, const char* valeur);

/* Generation of the rules of every direction of `schema`, in one
** transaction of its own (one Undo takes it back): `mode` REGLES_COMPLET
** writes every rule, REGLES_PARTIEL only the null ones, REGLES_CORRIGER the
** null and the invalid ones; each takes its operation's default, and a rule
** whose key has no default is left as it is.  Answers the number of rules
** written, or -1 when the end of the transaction failed and the repository
** error was reported.  Other errors are raised, the model as before. */
int32_t regles_generer(bd_base* base, const ii* schema, int mode);

/* Generate > Direction Rules (command 6916): dialog 21757 over the current
** schema, then the generation and an alert that counts what it did. */
void regles_generer_dlg(fen_repres* f);
