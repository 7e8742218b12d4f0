/*
** repository/sql/sql_lex.cpp  --  tokens of SQL text, and the keyword table
**
** Classes are those of the C locale, by explicit tests rather than the C
** library's (whose answers follow the process's locale): a byte above 127
** is never a blank, a digit or a letter and comes back as itself.  The
** token text is bounded by its buffer: a longer identifier or string is cut
** (the scan still goes to its end).  A string left open at the end of the
** text ends there; a NUL byte ends the text.
**
** Interface (sql_lex.h):  sql_lex, sql_mots_cles, sql_lex_debut, sql_lex_suivant,
**                         sql_lex_mot_cle, sql_mot_cle_chercher
*/
#include "repository/sql/sql_lex.h"

#include <cstring>

sql_lex_etat sql_lex;

const sql_mot_cle sql_mots_cles[SQL_NB_MOTS_CLES] = {
    {"all", 257},        {"and", 320},       {"any", 258},       {"as", 259},        {"asc", 260},
    {"authorization", 261}, {"avg", 323},    {"between", 262},   {"bigint", 342},    {"binary", 343},
    {"bit", 340},        {"by", 263},        {"char", 328},      {"character", 329}, {"check", 264},
    {"close", 265},      {"cobol", 267},     {"commit", 266},    {"count", 327},     {"create", 268},
    {"current", 269},    {"cursor", 270},    {"date", 345},      {"decimal", 271},   {"declare", 272},
    {"delete", 273},     {"desc", 274},      {"distinct", 275},  {"double", 337},    {"escape", 276},
    {"exists", 277},     {"fetch", 278},     {"float", 336},     {"for", 279},       {"fortran", 280},
    {"from", 281},       {"grant", 282},     {"group", 283},     {"having", 284},    {"in", 285},
    {"insert", 286},     {"integer", 334},   {"into", 287},      {"is", 288},        {"language", 289},
    {"like", 290},       {"long", 339},      {"max", 324},       {"min", 325},       {"module", 291},
    {"not", 322},        {"null", 292},      {"numeric", 332},   {"of", 293},        {"on", 294},
    {"open", 295},       {"option", 296},    {"or", 321},        {"order", 297},     {"pascal", 298},
    {"pl1", 299},        {"precision", 338}, {"privileges", 300}, {"procedure", 301}, {"public", 302},
    {"real", 335},       {"rollback", 303},  {"schema", 304},    {"select", 305},    {"set", 306},
    {"smallint", 333},   {"some", 307},      {"sqlcode", 308},   {"sum", 326},       {"table", 309},
    {"time", 346},       {"timestamp", 347}, {"tinyint", 341},   {"to", 310},        {"union", 313},
    {"unique", 314},     {"update", 315},    {"user", 316},      {"values", 311},    {"varbinary", 344},
    {"varchar", 331},    {"varying", 330},   {"view", 312},      {"where", 317},     {"with", 318},
    {"work", 319},
};

namespace {

bool blanc(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool chiffre(int c) { return c >= '0' && c <= '9'; }
bool lettre(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void avancer()
{
    if (sql_lex.reste > 0 && *sql_lex.curseur) {
        sql_lex.car = static_cast<unsigned char>(*sql_lex.curseur++);
        --sql_lex.reste;
    } else {
        /* A NUL ends the text as it ends the statement the DBMS gets: a
        ** token 0 is always the end, and nothing is scanned after it. */
        sql_lex.car = -1;
        sql_lex.reste = 0;
    }
}

/* Appends to the token text, dropping what does not fit. */
struct token_ecrire {
    size_t n = 0;
    void ajouter(int c)
    {
        if (n + 1 < SQL_LEX_TOKEN_MAX) sql_lex.token[n++] = char(c);
    }
    ~token_ecrire() { sql_lex.token[n] = 0; }
};

int chaine()
{
    token_ecrire t;
    for (;;) {
        avancer();
        if (sql_lex.car == -1) break;
        if (sql_lex.car == '\'') {
            avancer();
            if (sql_lex.car != '\'') return SQL_TOK_CHAINE;
        }
        t.ajouter(sql_lex.car);
    }
    return SQL_TOK_CHAINE;
}

} // namespace

void sql_lex_debut(const char* texte, size_t longueur)
{
    sql_lex.curseur = texte;
    sql_lex.reste = texte ? longueur : 0;
    sql_lex.car = ' ';
    sql_lex.lignes = 0;
    sql_lex.token[0] = 0;
}

int sql_lex_suivant()
{
    while (blanc(sql_lex.car)) {
        if (sql_lex.car == '\n') ++sql_lex.lignes;
        avancer();
    }
    int c = sql_lex.car;
    if (c == -1) return SQL_TOK_FIN;
    if (c == '\'') return chaine();
    switch (c) {
    case '=': avancer(); return SQL_TOK_EGAL;
    case '+': avancer(); return SQL_TOK_PLUS;
    case '-': avancer(); return SQL_TOK_MOINS;
    case '*': avancer(); return SQL_TOK_FOIS;
    case '/': avancer(); return SQL_TOK_DIVISE;
    case '<':
        avancer();
        if (sql_lex.car == '>') { avancer(); return SQL_TOK_DIFFERENT; }
        if (sql_lex.car == '=') { avancer(); return SQL_TOK_INF_EGAL; }
        return SQL_TOK_INF;
    case '>':
        avancer();
        if (sql_lex.car == '=') { avancer(); return SQL_TOK_SUP_EGAL; }
        return SQL_TOK_SUP;
    default:
        break;
    }
    if (chiffre(c)) {
        while (chiffre(sql_lex.car)) avancer();
        if (sql_lex.car != '.') return SQL_TOK_ENTIER;
        avancer();
        while (chiffre(sql_lex.car)) avancer();
        return SQL_TOK_NOMBRE;
    }
    if (lettre(c)) {
        {
            token_ecrire t;
            while (lettre(sql_lex.car) || chiffre(sql_lex.car)) {
                t.ajouter(sql_lex.car);
                avancer();
            }
        }
        return sql_lex_mot_cle(sql_lex.token);
    }
    avancer();
    return c;
}

int sql_mot_cle_chercher(const char* mot, const sql_mot_cle* table, int nb)
{
    int bas = 0, haut = nb - 1;
    while (bas <= haut) {
        int milieu = (bas + haut) / 2;
        int cmp = std::strcmp(mot, table[milieu].nom);
        if (cmp == 0) return milieu;
        if (cmp < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return -1;
}

int sql_lex_mot_cle(const char* mot)
{
    size_t n = std::strlen(mot);
    if (n >= 32) return SQL_TOK_IDENT;
    char bas[32];
    for (size_t i = 0; i <= n; ++i) bas[i] = (mot[i] >= 'A' && mot[i] <= 'Z') ? char(mot[i] - 'A' + 'a') : mot[i];
    int i = sql_mot_cle_chercher(bas, sql_mots_cles, SQL_NB_MOTS_CLES);
    return i < 0 ? SQL_TOK_IDENT : sql_mots_cles[i].code;
}
