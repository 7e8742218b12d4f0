/*
** platform/base/str.h  --  texts: comparison, search, stepping, bounded copies,
**                          case, and conversions between texts and values
**
** Texts are zero-terminated UTF-8.  A character is one whole UTF-8 sequence;
** a byte that starts none counts as one character (read as Latin-1 where a
** letter is compared), so stepping always advances.  Sizes of buffers are in
** bytes and count the terminating zero; a text cut to fit is cut after its
** last whole character, never inside one.  A null text reads as empty.
** Letter case and accents fold for ASCII and the Latin-1 letters only, by
** table, the same on every machine.
**
** Interface:  str_compare, str_str, str_str2, str_chr, str_rchr,
**             str_next, str_prev, str_car_fin, str_nb_char, str_tok, str_trim2,
**             str_est_blanc, str_ncpy, str_ncat, str_replace_all,
**             str_append_no, str_enquote, str_upper, str_lower, str_ascii,
**             str_to_uint, str_to_int, str_to_udint, str_to_dint,
**             str_to_usint, str_to_sint, uint_to_str, int_to_str,
**             udint_to_str, dint_to_str, usint_to_str, sint_to_str,
**             str_to_chaine, chaine_to_str, str_to_ident, ident_to_str,
**             str_wrap_text, to_ansi, from_ansi, str_cvt_set_table, str_nxlate
*/
#pragma once

#include "platform/base/vqbs.h"

#include <string>

/* ---- comparison and search ------------------------------------------- */

/* Modes of str_compare, as bits: 0 exact; 1 or 2 ignore letter case (the two
** are the same); 4 ignores accents (é = e).  Mode 5 thus ignores both. */
enum : int {
    STR_EXACT = 0,
    STR_SANS_CASSE = 1,
    STR_SANS_CASSE2 = 2,
    STR_SANS_ACCENT = 4,
};

/* Orders `a` and `b` character by character (code point order after the
** folds of `mode`) over at most `longueur` characters, 0 for all.  Returns
** -1, 0 or 1; 0 when equal. */
int str_compare(contexte_module* ctx, const char* a, const char* b, int mode, size_t longueur);

/* First place of `motif` in `texte`, null when absent: str_str exactly,
** str_str2 ignoring letter case, within the first `longueur` characters of
** the text (0 for all).  An empty pattern is found at the start. */
const char* str_str(contexte_module* ctx, const char* texte, const char* motif);
const char* str_str2(contexte_module* ctx, const char* texte, const char* motif, size_t longueur);

/* First and last place of the character of code point `code`, null when absent. */
const char* str_chr(contexte_module* ctx, const char* texte, uint32_t code);
const char* str_rchr(contexte_module* ctx, const char* texte, uint32_t code);

/* ---- stepping and splitting ------------------------------------------ */

/* The character after the one at `p` (`p` itself at the end of the text). */
const char* str_next(contexte_module* ctx, const char* p);
/* The start of the character before `p`, never before `debut`. */
const char* str_prev(contexte_module* ctx, const char* debut, const char* p);
inline char* str_next(contexte_module* ctx, char* p)
{
    return const_cast<char*>(str_next(ctx, static_cast<const char*>(p)));
}
inline char* str_prev(contexte_module* ctx, const char* debut, char* p)
{
    return const_cast<char*>(str_prev(ctx, debut, static_cast<const char*>(p)));
}

/* The place after the first `n` characters of the text (its end when it has
** fewer): where a cut to n characters falls, never inside one. */
const char* str_car_fin(contexte_module* ctx, const char* texte, size_t n);

/* Number of whole characters of the text. */
size_t str_nb_char(contexte_module* ctx, const char* texte);

/* Splits `texte` in place at any of the (ASCII) `separateurs`: the first call
** gives the text, later calls give null to go on where the last one stopped.
** Empty fields are given as empty texts ("a;;b" gives "a", "", "b"), so that
** fields keep their positions; null after the last field. */
char* str_tok(contexte_module* ctx, char* texte, const char* separateurs);

/* Modes of str_trim2, as bits: 1 the start, 2 the end; 4 also trims tabs and
** line ends, not only blanks.  Mode 7 trims all white space at both ends.
** Works in place; returns the new length. */
enum : int { STR_TRIM_DEBUT = 1, STR_TRIM_FIN = 2, STR_TRIM_ESPACES = 4 };
size_t str_trim2(contexte_module* ctx, char* texte, int mode);

/* 1 when the text is empty or holds only blanks, tabs and line ends. */
int str_est_blanc(contexte_module* ctx, const char* texte);

/* ---- bounded copies --------------------------------------------------- */

/* Copies `source` into `dest` of `taille` bytes (at most taille - 1 bytes of
** text), always terminated when taille > 0.  Returns dest. */
char* str_ncpy(contexte_module* ctx, char* dest, const char* source, size_t taille);

/* Appends `source` to the text in `dest` of `taille` bytes, cut to fit,
** always terminated.  Returns dest. */
char* str_ncat(contexte_module* ctx, char* dest, const char* source, size_t taille);

/* Replaces every occurrence of `motif` by `par` in the text of the `taille`
** bytes buffer, left to right without rescanning what was put in; a result
** too long is cut to fit.  Returns the number of replacements. */
int str_replace_all(contexte_module* ctx, char* texte, size_t taille, const char* motif, const char* par);

/* Appends the decimal number `no` so that the whole text stays within
** `longueur_max` bytes, shortening the text before the number when needed
** ("CLIENT" and 12 within 7 give "CLIEN12").  The buffer holds at least
** longueur_max + 1 bytes.  Returns texte. */
char* str_append_no(contexte_module* ctx, char* texte, uint32_t no, size_t longueur_max);

/* Encloses the text of the `taille` bytes buffer in `guillemet`, doubling the
** quotes inside it.  Returns 0 and leaves the text alone when the result
** does not fit, else 1. */
int str_enquote(contexte_module* ctx, char* texte, size_t taille, char guillemet);

/* ---- case, in place --------------------------------------------------- */

char* str_upper(contexte_module* ctx, char* texte);
char* str_lower(contexte_module* ctx, char* texte);
/* Plain ASCII: accented letters lose their accent (é -> e, Æ -> AE, ß -> ss);
** any other character beyond ASCII becomes "_".  Never longer. */
char* str_ascii(contexte_module* ctx, char* texte);

/* ---- texts to values and back ----------------------------------------- */

/* Results of the text-to-value conversions: 0 when converted. */
enum : int32_t {
    STR_ERR_CARACTERE = 277, /* not a number */
    STR_ERR_DOMAINE = 291,   /* a number out of the type's range */
};

/* Room that a value-to-text conversion may fill: 240 characters and the zero. */
constexpr size_t STR_TAILLE_VALEUR = 241;

/* Decimal texts, with blanks allowed around and a sign where the type has
** one.  The value written: UINT a uint32_t of 0..65535, INT an int32_t of
** -32768..32767, UDINT a uint32_t, DINT an int32_t, USINT a uint16_t, SINT an
** int16_t.  A text that fails writes 0 and answers its error. */
int str_to_uint(contexte_module* ctx, void* valeur, const char* texte);
int str_to_int(contexte_module* ctx, void* valeur, const char* texte);
int str_to_udint(contexte_module* ctx, void* valeur, const char* texte);
int str_to_dint(contexte_module* ctx, void* valeur, const char* texte);
int str_to_usint(contexte_module* ctx, void* valeur, const char* texte);
int str_to_sint(contexte_module* ctx, void* valeur, const char* texte);

/* The value at `valeur` (types as above) in decimal into `sortie`.  Return 0. */
int uint_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int int_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int udint_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int dint_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int usint_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int sint_to_str(contexte_module* ctx, char* sortie, const void* valeur);

/* Text and identifier values: the value is a memory handle (hmem) holding a
** zero-terminated text whose size counts the zero.  str_to_* write a new
** handle (one reference, the caller's) and never release what the value
** held; an identifier loses the white space around it.  *_to_str write the
** handle's text, at most STR_TAILLE_VALEUR - 1 bytes, into `sortie`; a null
** handle gives the empty text. */
int str_to_chaine(contexte_module* ctx, void* valeur, const char* texte);
int chaine_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_ident(contexte_module* ctx, void* valeur, const char* texte);
int ident_to_str(contexte_module* ctx, char* sortie, const void* valeur);

/* ---- layout and other platforms' texts ------------------------------- */

/* Appends `texte` to `sortie` cut into lines of at most `largeur` characters
** at blanks, each line opened by `debut_ligne` (not counted), the lines
** joined by this platform's line end.  The text's own line ends are kept;
** a word longer than the width stands alone on its line, whole.  Answers
** the number of lines (0 for an empty text). */
size_t str_wrap_text(contexte_module* ctx, const char* texte, size_t largeur, const char* debut_ligne,
                     std::string& sortie);

/* This platform's tables between its characters 128 to 255 and ANSI
** (Windows-1252), 128 entries each.  Texts here are Unicode, whose
** single-byte form ANSI is: both are the identity, and a file written here
** carries that table. */
const uint8_t* to_ansi();
const uint8_t* from_ansi();
/* Installs the to-ANSI table that a file of another platform carries, for
** the str_nxlate calls that read it; null puts back plain ANSI. */
void str_cvt_set_table(contexte_module* ctx, const uint8_t* table_fichier);
/* Converts in place a text of a file written on another platform (bytes
** from 128 up are that platform's characters) into this platform's UTF-8,
** within the `taille` bytes buffer: a result too long is cut after its
** last whole character.  Bytes below 128 stay.  Answers the new length. */
size_t str_nxlate(contexte_module* ctx, char* texte, size_t taille);
