/*
** modeller/workmodes/synon/sdf_lecteur.h  --  the SDF reader: tokens, grammar, record events
**
** An SDF file comes from outside: the reader checks it against the grammar
** of SDF files and hands the import an action code and a text at fixed
** points (the opening keyword of a record, each property's value, a note,
** the closer).  It needs only the base library and the work mode's keyword
** lists, so that a fuzzer drives it alone.
**
** Interface:  sdf_rappels, sdf_analyser, sdf_lire, SDF_ERR_FORMAT, SDF_LEXEME_*
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/* The reader's syntax error: the file is not an SDF file it accepts. */
constexpr int32_t SDF_ERR_FORMAT = 1280;

/* Token codes: keywords are 264 to 290 (string list 21647). */
enum : int32_t {
    SDF_LEXEME_FIN = 0, SDF_LEXEME_TEXTE = 257, SDF_LEXEME_MOT = 258, SDF_LEXEME_DATE = 259, SDF_LEXEME_HEURE = 260,
    SDF_LEXEME_ENTIER = 261, SDF_LEXEME_EXPOSANT = 262, SDF_LEXEME_DECIMAL = 263,
};

struct sdf_rappels {
    /* An action of the grammar: 100-111 fields, 200-206 files, 300-303 entity
    ** attributes, 400-409 relations, 500-503 virtual attributes, 1000 a note. */
    std::function<void(int32_t code, const std::string& texte)> action;
    /* Every 256 bytes read; may raise to stop the reading (a cancel). */
    std::function<void()> progression;
};

/* Reads `taille` bytes: 0 when the file is accepted (all actions ran),
** SDF_ERR_FORMAT at the first token the grammar refuses (the actions up to
** there ran).  What the callbacks raise goes through. */
int32_t sdf_analyser(contexte_module* ctx, const char* donnees, size_t taille, const sdf_rappels& r);
/* sdf_analyser for the import: a refused file shows "The format of this file
** is not accepted." and raises SDF_ERR_FORMAT. */
void sdf_lire(contexte_module* ctx, const char* donnees, size_t taille, const sdf_rappels& r);
