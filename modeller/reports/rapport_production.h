/*
** modeller/reports/rapport_production.h  --  producing a report: printer, text file or RTF file
**
** One production at a time, inside one command: the printed concepts of a
** report parameters record, the occurrences its scope collects, laid out as
** blocks or as rows, written to the printer chosen in the print dialog or
** to a text or RTF file chosen in the save dialog.
**
** Interface:  RAPPORT_IMPRIMANTE, RAPPORT_TEXTE, RAPPORT_RTF, MSG_RAPPORT_*, rapport_produire,
**             rapport_valeur_texte, rapport_texte_couper, rapport_texte_tenir, rapport_place_colonne,
**             rapport_colonnes_placer
*/
#pragma once

#include "modeller/reports/rapport.h"

#include <string>
#include <vector>

enum : uint32_t { RAPPORT_IMPRIMANTE = 1, RAPPORT_TEXTE = 2, RAPPORT_RTF = 4 };
/* String-table messages that end a production before any output opens. */
enum : uint32_t { MSG_RAPPORT_VIDE = 1109, MSG_RAPPORT_SANS_OCC = 1110 };

/* Produces the report of `p` (its fields as they stand) in `mode`.  A file
** is asked for in the save dialog unless `chemin` names it.  1 when the
** report was written whole; 0 when there was nothing to write (after the
** message saying so), the user cancelled, or an output failed (a file
** being written is then removed).  Repository errors pass through, after
** the output is closed. */
int rapport_produire(rapport_params* p, uint32_t mode, const char* chemin = nullptr);

/* A descriptor's value for an occurrence as the report writes it (`mode`
** 0 in blocks, 2 in columns).  Only during a production. */
std::string rapport_valeur_texte(const rapport_descripteur& d, const ii& occ, uint32_t mode);
/* A long text cut at its line ends, and, when `largeur` is not 0, into
** lines of at most `largeur` characters after the last blank before it. */
std::vector<std::string> rapport_texte_couper(const std::string& texte, uint32_t largeur);
/* Where the printed columns of a concept in columns go on the printer, from
** their natural widths (0.01 mm): the text width between `gauche` and
** `droite`, less 500 between columns, is shared out, narrow columns keeping
** their own width; a column whose right edge passes `droite` is not kept
** (production clears its printed option). */
struct rapport_place_colonne {
    int32_t x = 0, largeur = 0;
    bool gardee = true;
};
std::vector<rapport_place_colonne> rapport_colonnes_placer(int32_t gauche, int32_t droite,
                                                          const std::vector<int32_t>& naturelles);
/* How many bytes of `texte` fit in `largeur` on the printer (at least one character). */
size_t rapport_texte_tenir(const std::string& texte, int32_t largeur, const fonte* f);
