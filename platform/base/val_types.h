/*
** platform/base/val_types.h  --  procedures of the repository's value types
**
** Every value type of the meta-model names, through its `type` record, the
** procedures that turn its value into text and back, check a typed character
** or a whole text, order two values and test a value against a pattern.  The
** procedures of the integer and text-handle types live in str.h (str_to_uint,
** chaine_to_str, ...); this header holds the others.  Each role has one
** calling shape, so that a `type` record can bind any of them by name:
**
**   from text   (ctx, value area, text)            -> 0 or VAL_ERR_* / STR_ERR_*
**   to text     (ctx, output of STR_TAILLE_VALEUR bytes, value area) -> 0
**   char check  (ctx, address of one character)    -> 1 accepted, 0 refused
**   text check  (ctx, text)                        -> 1 valid, 0 not
**   ordering    (ctx, value area a, value area b)  -> <0, 0, >0
**   likeness    (ctx, value area, pattern area)    -> 1 alike, 0 not
**
** Value areas have the engine's storage sizes: 4 bytes for BOOL and every
** handle, 8 for DREAL, POINT and TS, 12 for FONTE and COULEUR, 16 for RECT
** (layouts below; native byte order, since files and wire formats have their
** own explicit encodings).  A from-text that fails writes zeros over the area
** (a null handle for handle types) and answers its error; one that succeeds
** and creates a handle gives the caller its one reference, and never releases
** what the area held.  Blanks around a text and around each number are
** ignored.  Text forms, the same on every machine:
**
**   BOOL     "1" or "0" (a stored non-zero value shows "1")
**   DREAL    the shortest decimal that reads back the same double: "0.1",
**            "-2.5e+300"; "." is the only decimal separator
**   POINT    "x,y"             RECT  "x0,y0,x1,y1"    (signed 32-bit each)
**   COULEUR  "red,green,blue"  each 0 to 65535
**   FONTE    "face,size,style" the face may hold commas: the last two fields
**            are the numbers (size and style bits 0 to 65535)
**   PKDATE   "YYYY-MM-DD HH:MM:SS", packed as sys_temps.h says; "YYYY-MM-DD"
**            and "YYYY-MM-DD HH:MM" read too
**   TS       "DDDDDDDD-NNNNNNNN": both words in upper-case hexadecimal, 17
**            characters, exact for every value (keys are compared as values)
**   ID_NS    the lines run together: "ORDER/LINE/D AMOUNT" for the three lines
**            "ORDER", "/LINE", "/D AMOUNT"; a "/" inside a line is doubled,
**            and a later line that does not open with "/" keeps its line end;
**            the lines as stored ("ORDER\n/LINE") read as they are
**   CODE     a fixed mask, never the stored bytes
**   HM ...   the size of the block in bytes
**
** Interface:  bool_to_str, str_to_bool, valid_bool_car, valid_bool,
**             valid_uint_car, valid_uint, valid_int_car, valid_int,
**             valid_udint_car, valid_udint, valid_dint_car, valid_dint,
**             dreal_to_str, str_to_dreal, valid_dreal_car, valid_dreal,
**             point_to_str, str_to_point, valid_point_car, valid_point,
**             rect_to_str, str_to_rect, valid_rect,
**             couleur_to_str, str_to_couleur, valid_couleur_car, valid_couleur,
**             fonte_to_str, str_to_fonte,
**             pkdate_to_str, str_to_pkdate, valid_pkdate_car, valid_pkdate,
**             ts_to_str, str_to_ts, valid_ts_car, valid_ts,
**             cmp_chaine, cmp_nocase, nocase_code, like_chaine, cmp_id_ns,
**             id_ns_to_str, str_to_id_ns, hm_to_str, code_to_str
*/
#pragma once

#include "platform/base/str.h"
#include "platform/base/vqbs.h"

#include <cstdint>

/* Results of the from-text procedures beyond str.h's 277 and 291. */
enum : int32_t {
    VAL_ERR_LONGUEUR = 276, /* a part that must not be empty is empty */
};

/* ---- the shapes a `type` record binds --------------------------------- */

using proc_from_str = int (*)(contexte_module* ctx, void* valeur, const char* texte);
using proc_to_str = int (*)(contexte_module* ctx, char* sortie, const void* valeur);
using proc_valid_car = int (*)(contexte_module* ctx, const char* car);
using proc_valid_str = int (*)(contexte_module* ctx, const char* texte);
using proc_cmp = int (*)(contexte_module* ctx, const void* a, const void* b);
using proc_like = int (*)(contexte_module* ctx, const void* valeur, const void* motif);

/* ---- layouts of the composite value areas ----------------------------- */

struct val_point {
    int32_t x, y;
};
struct val_rect {
    int32_t x0, y0, x1, y1; /* left, bottom, right, top: y grows upwards */
};
struct val_couleur {
    uint32_t rouge, vert, bleu;
};
struct val_fonte {
    hmem nom;        /* the face name, a text handle like an identifier's */
    uint32_t taille; /* points */
    uint32_t style;  /* bit 0 italic, bit 1 bold, bit 2 underline */
};
struct val_ts {
    uint32_t date;   /* packed date and time (sys_temps.h) */
    uint32_t nombre; /* the count that tells apart stamps of the same second */
};
static_assert(sizeof(val_point) == 8 && sizeof(val_rect) == 16 && sizeof(val_couleur) == 12 &&
              sizeof(val_fonte) == 12 && sizeof(val_ts) == 8);

/* ---- booleans and the checks of the integer types --------------------- */

int bool_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_bool(contexte_module* ctx, void* valeur, const char* texte);
int valid_bool_car(contexte_module* ctx, const char* car);
int valid_bool(contexte_module* ctx, const char* texte);

/* Digits for the unsigned types, digits and signs for the signed ones; the
** text checks answer whether str_to_uint ... str_to_dint would succeed. */
int valid_uint_car(contexte_module* ctx, const char* car);
int valid_uint(contexte_module* ctx, const char* texte);
int valid_int_car(contexte_module* ctx, const char* car);
int valid_int(contexte_module* ctx, const char* texte);
int valid_udint_car(contexte_module* ctx, const char* car);
int valid_udint(contexte_module* ctx, const char* texte);
int valid_dint_car(contexte_module* ctx, const char* car);
int valid_dint(contexte_module* ctx, const char* texte);

/* ---- reals ------------------------------------------------------------ */

/* Infinities and NaN are refused (277); a magnitude a double cannot hold,
** too large or too small, is 291. */
int dreal_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_dreal(contexte_module* ctx, void* valeur, const char* texte);
int valid_dreal_car(contexte_module* ctx, const char* car);
int valid_dreal(contexte_module* ctx, const char* texte);

/* ---- geometry --------------------------------------------------------- */

/* A wrong number of fields is 277.  RECT has no character check of its
** own: its type record binds valid_point_car. */
int point_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_point(contexte_module* ctx, void* valeur, const char* texte);
int valid_point_car(contexte_module* ctx, const char* car);
int valid_point(contexte_module* ctx, const char* texte);
int rect_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_rect(contexte_module* ctx, void* valeur, const char* texte);
int valid_rect(contexte_module* ctx, const char* texte);

/* ---- colours and fonts ------------------------------------------------ */

int couleur_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_couleur(contexte_module* ctx, void* valeur, const char* texte);
int valid_couleur_car(contexte_module* ctx, const char* car);
int valid_couleur(contexte_module* ctx, const char* texte);

/* A font without a face name is 276; the face loses the blanks around it. */
int fonte_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_fonte(contexte_module* ctx, void* valeur, const char* texte);

/* ---- dates and time stamps -------------------------------------------- */

/* A date that is not in the calendar (2023-02-30, 24:00) or outside what a
** packed date holds is 291. */
int pkdate_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_pkdate(contexte_module* ctx, void* valeur, const char* texte);
int valid_pkdate_car(contexte_module* ctx, const char* car);
int valid_pkdate(contexte_module* ctx, const char* texte);

/* One to eight hexadecimal digits on each side of the "-"; more is 291. */
int ts_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_ts(contexte_module* ctx, void* valeur, const char* texte);
int valid_ts_car(contexte_module* ctx, const char* car);
int valid_ts(contexte_module* ctx, const char* texte);

/* ---- text handles: ordering, likeness, hierarchical names ------------- */

/* The areas hold text handles; a null handle reads as the empty text.
** cmp_chaine orders by code point, cmp_nocase the same with letter case
** folded (str_compare's modes 0 and 1). */
int cmp_chaine(contexte_module* ctx, const void* a, const void* b);
int cmp_nocase(contexte_module* ctx, const void* a, const void* b);
/* Where a text stands in cmp_nocase's order, as 16 bytes in two words (the
** first eight in code[0], the first byte most significant) that order two
** texts as cmp_nocase does, or call them equal: each character folded, one
** below 0x80 as a byte, one beyond as three bytes above every such byte,
** zeros after the text.  1 when equal codes mean equal texts (the text is
** whole in the first 15 bytes and not empty), 0 when texts of one code must
** still be compared, -1 (and zeros) for a handle that is not live. */
int nocase_code(const void* valeur, uint64_t code[2]);

/* 1 when the text matches the pattern: "%" stands for any run of characters,
** empty included, "_" for exactly one character; every other character
** stands for itself, letter case aside, since likeness is how users search. */
int like_chaine(contexte_module* ctx, const void* valeur, const void* motif);

/* Hierarchical names, line by line: a name sorts right before the names
** below it ("ORDER" < "ORDER/A" < "ORDER/A/B" < "ORDER/B" < "ORDERS"). */
int cmp_id_ns(contexte_module* ctx, const void* a, const void* b);
int id_ns_to_str(contexte_module* ctx, char* sortie, const void* valeur);
int str_to_id_ns(contexte_module* ctx, void* valeur, const char* texte);

/* ---- other handles ---------------------------------------------------- */

/* Empty for a null handle. */
int hm_to_str(contexte_module* ctx, char* sortie, const void* valeur);
/* Passwords: the empty text when none is set, else the same mask whatever the
** length, so that nothing about the secret shows. */
int code_to_str(contexte_module* ctx, char* sortie, const void* valeur);
