/*
** repository/sql/sql_lex.h  --  the SQL lexer the native drivers rewrite statements with
**
** The native drivers must rewrite the ODBC SQL they are given (parameter
** markers, escape clauses in braces, WHERE CURRENT OF, literals) before the
** DBMS sees it.  They scan the text one token at a time and use the cursor
** the lexer leaves to copy or replace stretches of the text.  The lexer
** knows SQL's words and data type names; it does not parse.  One scan at a
** time: the state is the library's.
**
** A caller starts a scan by setting the cursor to the text, the characters
** left to its length and the current character to a blank (sql_lex_debut
** does it).
**
** Interface:  sql_lex_etat, sql_lex, SQL_TOK_*, sql_lex_debut, sql_lex_suivant,
**             sql_lex_mot_cle, sql_mot_cle, sql_mots_cles, sql_mot_cle_chercher
*/
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SQL_LEX_TOKEN_MAX = 2048;

struct sql_lex_etat {
    int32_t car;                /* the character looked at next; -1 once the text is exhausted */
    int32_t lignes;             /* line feeds skipped as white space */
    size_t reste;               /* characters after the current one */
    const char* curseur;        /* the character after the current one */
    char token[SQL_LEX_TOKEN_MAX];  /* text of the last identifier, keyword or string */
};

extern sql_lex_etat sql_lex;

/* Token codes besides the keywords (257 to 347) and single characters (< 256). */
enum : int {
    SQL_TOK_FIN = 0,
    SQL_TOK_PLUS = 348, SQL_TOK_MOINS = 349, SQL_TOK_FOIS = 350, SQL_TOK_DIVISE = 351,
    SQL_TOK_EGAL = 354, SQL_TOK_DIFFERENT = 355, SQL_TOK_SUP = 356, SQL_TOK_INF = 357,
    SQL_TOK_SUP_EGAL = 358, SQL_TOK_INF_EGAL = 359,
    SQL_TOK_IDENT = 360, SQL_TOK_ENTIER = 361, SQL_TOK_NOMBRE = 362, SQL_TOK_CHAINE = 363,
};

struct sql_mot_cle {
    const char* nom;   /* lower case */
    int code;
};
constexpr int SQL_NB_MOTS_CLES = 91;
extern const sql_mot_cle sql_mots_cles[SQL_NB_MOTS_CLES];

void sql_lex_debut(const char* texte, size_t longueur);
/* The next token; its text (identifiers, keywords, strings) in sql_lex.token. */
int sql_lex_suivant();
/* The keyword's code, or SQL_TOK_IDENT. */
int sql_lex_mot_cle(const char* mot);
/* Binary search: the row's index, or -1. */
int sql_mot_cle_chercher(const char* mot, const sql_mot_cle* table, int nb);
