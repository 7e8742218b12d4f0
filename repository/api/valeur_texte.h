/*
** repository/api/valeur_texte.h  --  one typed repository value as text, in a file line, a dialog
**                                   item or a stream string
**
** The program's parameter files, dialogs and exchange files keep values as
** the text their value type writes and reads (the type's to-text and
** from-text procedures).  These helpers live in the repository library so
** that the program and the library's own file code call the same ones.
**
** A value is a value record (bd.h) of the type given: reading converts the
** text into its value bytes and sets its type; a text handle made by the
** conversion is the caller's, and what the record held before is not
** released (the type procedures' rule).
**
** Interface:  valeur_lire, valeur_ecrire, valeur_dlg_lire, valeur_dlg_ecrire,
**             valeur_es_lire, valeur_es_ecrire, chaine_ligne_lire, chaine_ligne_ecrire,
**             chaine_texte, texte_ligne_concatener, VALEUR_REFUSEE,
**             version_rec, version_es_ecrire, version_es_lire
*/
#pragma once

#include "repository/api/bd.h"

struct es_flux;

/* A file line and a dialog item hold at most 255 bytes; a stream string is
** read up to 241. */
constexpr size_t VALEUR_TAILLE_LIGNE = 256;
constexpr size_t VALEUR_TAILLE_FLUX = 241;
/* What valeur_es_lire answers for a text its type refuses. */
constexpr int32_t VALEUR_REFUSEE = 4;

/* One line of a text file (fic_lire_str), converted without being checked:
** the type's from-text answer (0 when converted). */
int valeur_lire(contexte_module* ctx, fichier* f, bd_valeur* valeur, const meta_type* type);
/* The value's text as one line (fic_ecrire_str); a failed write raises. */
void valeur_ecrire(contexte_module* ctx, fichier* f, const bd_valeur* valeur, const meta_type* type);

/* The text of a dialog item (a dialog of the base library), converted
** without being checked; the type's from-text answer. */
int valeur_dlg_lire(contexte_module* ctx, bd_valeur* valeur, const meta_type* type, uint32_t dlg, int32_t item);
void valeur_dlg_ecrire(contexte_module* ctx, uint32_t dlg, int32_t item, const bd_valeur* valeur,
                       const meta_type* type);

/* A length-prefixed string of a stream: 0, or es_ecrire_len_str's error. */
int valeur_es_ecrire(contexte_module* ctx, es_flux* flux, const meta_type* type, const bd_valeur* valeur);
/* Reads a string of at most 241 characters (a longer one is cut) and, when
** the type takes it unchecked or its check passes, converts it.  0; the
** read's error (the value left alone); VALEUR_REFUSEE for a text the type's
** check refuses (the value left alone); or the from-text answer. */
int valeur_es_lire(contexte_module* ctx, es_flux* flux, const meta_type* type, bd_valeur* valeur);

/* A text with two words beside it, kept on one line in the text form of
** the repository's text-and-two-words type (a font's "face,size,style");
** the words are 16-bit there. */
struct chaine_texte {
    char texte[VALEUR_TAILLE_LIGNE];
    uint32_t mots[2];
};
void chaine_ligne_ecrire(contexte_module* ctx, fichier* f, const chaine_texte* valeur);
/* The from-text answer; the record is left alone unless it is 0. */
int chaine_ligne_lire(contexte_module* ctx, fichier* f, chaine_texte* valeur);

/* A copy of a text value (a text or hierarchical name) with one line
** appended: "/", then "D " when `donnee` is 1, then the name (244 bytes at
** most in all).  `sortie` holds the copy (its handle is the caller's), not
** null, typed as the text. */
void texte_ligne_concatener(contexte_module* ctx, bd_valeur* sortie, const bd_valeur* texte, const bd_valeur* nom,
                            uint32_t donnee);

/* The version block heading a versioned file: five texts of at most 30
** characters, in this order. */
struct version_rec {
    char acronyme[31];
    char version[31];
    char genre[31];
    char version_compatible[31];
    char application[31];
};
/* Writes the five texts as length-prefixed strings: the OR of the five
** results (0 when all were written). */
int version_es_ecrire(contexte_module* ctx, es_flux* flux, const version_rec* version);
/* The caller's check of a block read: 1 when it is a version block of a
** kind the caller reads. */
using version_controle = int (*)(contexte_module* ctx, const version_rec* lu, void* attendu);
/* Reads five strings of at most 30 characters into `lu` and checks them.
** 1 when they are a version block the check accepts; otherwise 0, with the
** stream set back where it was, so that an older file without a version
** block is read from its first byte. */
int version_es_lire(contexte_module* ctx, es_flux* flux, version_rec* lu, version_controle controle, void* attendu);
