/*
** modeller/shell/occs_listes.h  --  occurrences described by string lists
**
** The built-in rows of a new model (symbols and action categories of a new
** schema, the box presentation of a new diagram) are data of the program's
** resources, not code.  A descriptor list names a concept and its attributes;
** a data list holds the values of one occurrence, or with "*" one packed row
** per occurrence.  Rows that exist already (found by their semantic key) are
** left alone; links between rows name a list and a row ("21310", "21311.2").
**
** Descriptor list D: entry 0 the concept number; then one entry per
** attribute number, followed by a blank and i when the attribute takes the
** caller's value i instead of a field; text after "#" is a comment.
** Data list L: entry 0 is D, with "*" when packed.  Field values: an empty
** field is null; a text attribute (TEXTE) takes the string-table entry the
** field numbers; a composite splits the field by its first character; a link
** takes the occurrence of a list (row 0) or of a list's row.
**
** Interface:  occs_map, occs_map_allouer, occs_map_liberer, occs_map_nom_poser, occs_listes_charger,
**             occs_listes_charger2, occs_listes_lire, fontes_upgrade_defauts,
**             fontes_upgrade_table
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>

struct occs_map;
occs_map* occs_map_allouer();
void occs_map_liberer(occs_map* map);
/* Row `ligne` of list `liste` (0 for a list of one occurrence) takes the name
** `nom` instead of its field's, before its key is sought. */
void occs_map_nom_poser(occs_map* map, uint32_t liste, uint32_t ligne, const char* nom);

/* Reads lists premiere..derniere; `valeurs` are the caller's values (ii
** addresses, or null).  Answers the number of occurrences created; `sortie`
** (may be null) receives the occurrence of (premiere, row 0).  With a null
** map a map of the call's own is used. */
uint32_t occs_listes_lire(bd_base* base, occs_map* map, int reappliquer, uint32_t premiere, uint32_t derniere,
                          const ii* const* valeurs, uint32_t nb_valeurs);
uint32_t occs_listes_charger(bd_base* base, occs_map* map, ii* sortie, uint32_t premiere, uint32_t derniere,
                             const ii* valeur0 = nullptr, const ii* valeur1 = nullptr);
uint32_t occs_listes_charger2(bd_base* base, occs_map* map, ii* sortie, int reappliquer, uint32_t premiere,
                              uint32_t derniere, const ii* valeur0 = nullptr, const ii* valeur1 = nullptr);

/* Model upgrade steps: default fonts of the fonts left null; prefixes and
** styles of a range of font numbers from a list. */
void fontes_upgrade_defauts(bd_base* base, const ii* modele);
void fontes_upgrade_table(bd_base* base, const ii* modele, uint32_t nb, uint32_t premier, uint32_t liste);
