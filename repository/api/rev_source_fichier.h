/*
** repository/api/rev_source_fichier.h  --  rows of an extraction file
**
** An extraction file is text that a script wrote on the database side: a
** header (read by the host, and skipped here like any line before the first
** record), then records.  A record starts on a line that begins with the
** block's record keyword and a blank, followed by the record's name; its
** fields follow, each on a line of its own that begins with the field's
** name (line mode), or as name-value pairs anywhere (token mode, block flag
** REV_JETONS).  Values run to the end of their line, or over several lines
** up to the text end marker, or in 64-character chunks, as each field's
** flags say.  The rules are written out in README.md.
**
** A malformed file (an unknown record or field, the input ending inside a
** value, a broken chunk sequence) is reported once: "Error in line N of
** input file:" with the line, in an alert; REV_MALFORME is set in the
** block and no further row is delivered.
**
** Interface:  rev_lecteur, rev_fichier_debut, rev_fichier_lire, rev_fichier_fin
*/
#pragma once

#include "repository/api/rev.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/* The reader's state, kept in the run state of the reverse engine. */
struct rev_lecteur {
    /* The line being read, in place in the stream's window: only the reader
    ** reads the stream while a run lasts, so that it stays valid from one
    ** row to the next (the line that starts the next record). */
    std::string_view ligne;
    std::string copie;               /* the line as a C string, for a quoted value */
    str_dyn valeur = 0;              /* the value being built */
    str_dyn message = 0;             /* the text of the error shown, when there was one */
    int32_t no_ligne = 0;            /* lines read so far, blank ones included */
    uint32_t position = 0;           /* reading position in `ligne` */
    int32_t gardee = 0;              /* `ligne` starts the next record */
    int32_t fin = 0;                 /* the input is exhausted, or reading stopped on an error */
    int32_t champ_suivant = 0;       /* the field after the last one read: the next one's usual name */
    /* By record: 1 when its fields' names all differ (a name is then looked
    ** for from the usual next field on), 2 when not, 0 not yet seen. */
    std::vector<uint8_t> noms_distincts;
    int32_t enreg_dernier = -1;      /* the record kind of the last row: the next one's usual kind */
};

void rev_fichier_debut(contexte_module* ctx, rev_lecteur* lecteur);
/* The next record of the block's input into `ligne`: 1 when a row was read,
** 0 when there is none (the end of the input, or an error: REV_MALFORME is
** then set in the block's flags).  A failed read of the stream raises. */
int rev_fichier_lire(contexte_module* ctx,
                     rev_bloc* bloc,           /* input, records, markers, column, flags */
                     rev_lecteur* lecteur,     /* from rev_fichier_debut */
                     rev_ligne* ligne);        /* receives the row */
void rev_fichier_fin(contexte_module* ctx, rev_lecteur* lecteur);
