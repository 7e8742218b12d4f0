/*
** modeller/workmodes/newera/pages/svw_pages.h  --  the pages of the NewEra SuperView and DB schema screens
**
** Hand pages of the table, column and connector screens: the small pictures
** beside their fields, the database counterpart of a SuperView column, the
** lists of conditional formats and possible values whose inherited rows stay
** below the SuperView's own, the relationship join page of a connector
** (cardinalities and join columns) and the connector's comment page.
**
** Interface:  svw_pages_procedures_enregistrer, svw_page_refusee, the page procedures below, and the rules they
**             follow (cardinalite_*, svw_reordre_limite, notice_direction_choisir,
**             jointure_lignes_lire, connecteur_cotes_lire)
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/* Binds the page procedures by the meta-model's names, before the meta-model loads. */
void svw_pages_procedures_enregistrer();

/* Page procedures (dialog procedures of the pages; the engine's default does the rest). */
int p92form_exec(fenetre page, fen_evt* e);
int p93default_exec(fenetre page, fen_evt* e);
int p93condition_exec(fenetre page, fen_evt* e);
int p93input_exec(fenetre page, fen_evt* e);
int p93description_exec(fenetre page, fen_evt* e);
int p93valeurs_exec(fenetre page, fen_evt* e);
int p94input_exec(fenetre page, fen_evt* e);
int p94default_exec(fenetre page, fen_evt* e);
int p94condition_exec(fenetre page, fen_evt* e);
int p95form_exec(fenetre page, fen_evt* e);
int p96relation_exec(fenetre page, fen_evt* e);
int p97relation_exec(fenetre page, fen_evt* e);
int p96notice_exec(fenetre page, fen_evt* e);
int p97notice_exec(fenetre page, fen_evt* e);

/* Whether an occurrence of `comp` ("table", "colonne", "connecteur") may not be
** shown on page `page` (messages 82 and 87 of its concept): 1 for a SuperView
** page outside a SuperView, or a DB schema page outside a DB schema; 0 for
** any other page. */
int svw_page_refusee(bd_base* b, const ii* occ, const char* comp, int32_t page);

/* ---- cardinalities --------------------------------------------------------- */

/* The list of the cardinality popups: 0 "0 or more", 1 "1 or more", 2 "0 or 1", 3 "only 1". */
constexpr uint32_t LISTE_CARDINALITES = 20002;
struct cardinalite {
    std::string min, max, libelle;
};
/* An entry of the list: its first character separates the minimum, the
** maximum and the label (";0;N;0 or more").  False when it is malformed. */
bool cardinalite_scinder(const std::string& entree, cardinalite* c);
/* Entry `index` of the list, split; false when missing or malformed. */
bool cardinalite_lire(uint32_t index, cardinalite* c);
/* The entry a minimum and a maximum select: 2 when the maximum is 1, else 0,
** plus 1 when the minimum is 1. */
int cardinalite_entree(const std::string& min, const std::string& max);

/* ---- lists whose inherited rows stay below ------------------------------- */

/* Whether a row of a SuperView column's list of conditional formats
** (`formats` true) or of possible values may be dragged, and below which row
** (*dernier, left alone when the SuperView may reorder everything).  A row of
** the DB schema may not move (0). */
int svw_reordre_limite(bd_base* b, const ii* colonne, const ii* ligne, bool formats, intptr_t* dernier);

/* ---- connectors ----------------------------------------------------------- */

/* A connector's two sides: the direction of side 1 (its first direction), the
** other one, and their tables; false when the connector has no direction. */
struct connecteur_cotes {
    ii direction1{}, direction2{}, table1{}, table2{};
};
bool connecteur_cotes_lire(bd_base* b, const ii* connecteur, connecteur_cotes* c);
/* The join rows: the members of the combination of the child-side direction,
** each as {its column, the column of its counterpart member}, and whether
** that direction's table is side 2 (the columns are then swapped on screen). */
std::vector<std::pair<ii, ii>> jointure_lignes_lire(bd_base* b, const ii* connecteur, bool* inverse = nullptr);
/* The direction whose comment the connector's comment page edits; false when none. */
bool notice_direction_choisir(bd_base* b, const ii* connecteur, ii* direction);
