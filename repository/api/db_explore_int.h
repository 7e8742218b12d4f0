/*
** repository/api/db_explore_int.h  --  private to the engine viewers (db_explore*.cpp)
**
** The texts both viewers show and the typed-text search of their lists.
*/
#pragma once

#include "repository/store/db.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t DBX_TEXTE = 256;

std::string dbx_nom_classe(db_contexte* bd, db_objet classe);
std::string dbx_nom_slot(db_contexte* bd, db_objet slot);
db_objet dbx_type_slot(db_contexte* bd, db_objet slot);
/* Whether a slot of this value type holds objects (handles), which can be shown. */
bool dbx_type_objet(db_contexte* bd, db_objet type);
/* An object's printed name. */
std::string dbx_texte_objet(db_contexte* bd, db_objet o);
/* Reads a slot's value (16 bytes at most); false when the object has none. */
bool dbx_lire(db_contexte* bd, db_objet slot, db_objet obj, uint8_t valeur[16]);
/* The value text of a slot of an object: "NULL" without value. */
std::string dbx_texte_valeur(db_contexte* bd, db_objet slot, db_objet obj);
/* "P0N " and the like before a link slot's value; "" for other slots. */
std::string dbx_prefixe_lien(db_contexte* bd, db_objet slot);
/* Every slot of a class, inherited ones first. */
std::vector<db_objet> dbx_slots(db_contexte* bd, db_objet classe);
bool dbx_est_vecteur(db_contexte* bd, db_objet o);
/* The element size of a vector as the current version holds it. */
uint32_t dbx_taille_elem(db_contexte* bd, db_objet vec);
/* The elements of a vector of object references (empty for any other). */
std::vector<db_objet> dbx_elements(db_contexte* bd, db_objet vec);
/* The first text whose start is not below the typed text, without regard to
** case; the last when every one is below; -1 for none. */
int32_t dbx_chercher(const std::vector<std::string>& textes, const char* tape);
