/*
** platform/base/mparse.h  --  the tokenizer of text sources read from a stream
**
** Template files, abbreviation dictionaries and the headers of extraction
** files are read as tokens.  The rules are few and fixed, because template
** files written against them are kept for years:
**
**   blanks     spaces, tabs, line ends, form feeds: they only separate tokens.
**   comments   the opener given to mparse_init (none when null or empty)
**              runs to the end of its line; not inside strings.
**   separator  any one of the characters given to mparse_init, alone.  A
**              separator wins over every other rule: with "-" among the
**              separators, "-5" is the separator "-" then the number 5.
**   string     from a quote (' or ") to the same quote; inside, that quote
**              doubled stands for one, the other quote is plain text.  A
**              string may run over several lines: each line end inside it is
**              one "\n" in the text.  A string whose closing quote never
**              comes is MPARSE_ERREUR, with its text up to the end.
**   word       a run of word characters (mparse_car_mot: letters, digits,
**              "_", and every byte of a UTF-8 sequence, so that accented
**              names are words) that holds something other than digits.
**   number     a run of digits, with an optional "+" or "-" right in front
**              (when that sign is not a separator): a 32-bit signed value.
**              A number outside that range is MPARSE_HORS_LIMITE, its text kept.
**   other      any other character, alone (MPARSE_AUTRE).
**
** The line of a token is the line where it starts, from 1.  Tokens are
** read line by line from the stream, so the source may be of any length;
** a token's text stays valid until the next call.
**
** Interface:  mparse_init, mparse_get_token, mparse_skip_spaces, mparse_ligne,
**             mparse_exit, mparse_car_mot, mparse_car_chiffre, MPARSE_* kinds
** Raises:     what the stream raises on a failed read (ERR_FICHIER_LIRE).
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <string>

struct es_flux;
struct mparse;

/* Token kinds.  The numbers are kept: callers store and compare them. */
enum : int32_t {
    MPARSE_SEPARATEUR = 1,   /* one of the separators of mparse_init */
    MPARSE_MOT = 2,
    MPARSE_CHAINE = 3,       /* text without its quotes, doubled quotes read as one */
    MPARSE_NOMBRE = 4,       /* `nombre` holds the value, `texte` the digits as written */
    MPARSE_AUTRE = 5,        /* a character that no rule takes, alone */
    MPARSE_ERREUR = 6,       /* a string not closed before the end of the input */
    MPARSE_HORS_LIMITE = 7,  /* a number outside the 32-bit range */
};

struct mparse_jeton {
    int32_t genre = 0;
    int32_t nombre = 0;
    int32_t ligne = 0;
    std::string texte;
};

/* A tokenizer reading `flux` (open for reading) from where it stands.
** `separateurs`: ASCII characters delivered alone as separators;
** `commentaire`: the comment opener, or null. */
mparse* mparse_init(contexte_module* ctx,
                    es_flux* flux,            /* open for reading */
                    const char* separateurs,
                    const char* commentaire);  /* or null */

/* The next token into *jeton: 1 when there is one, 0 at the end of the input. */
int mparse_get_token(contexte_module* ctx, mparse* mp, mparse_jeton* jeton);

/* Skips blanks, line ends and comments: 1 when a token follows, 0 at the end. */
int mparse_skip_spaces(contexte_module* ctx, mparse* mp);

/* The line of the last token delivered (0 before the first). */
int32_t mparse_ligne(const mparse* mp);

/* Ends the tokenizer; the stream stays open where reading stopped, which
** may be past the last token (the rest of its line was read).  Null is ignored. */
void mparse_exit(contexte_module* ctx, mparse* mp);

inline bool mparse_car_chiffre(unsigned char c)
{
    return c >= '0' && c <= '9';
}
inline bool mparse_car_mot(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || mparse_car_chiffre(c) || c >= 0x80;
}
