/*
** repository/repi/qor_repi_int.h  --  private to qor_repi: the words, as meta-model names
*/
#pragma once

#include <cstdint>

/* One word: up to four steps, each "concept.attribute" of the meta-model.
** With `universel`, the first step goes through the attribute's universal
** attribute, so that the word reads any concept that carries that name. */
struct qor_repi_mot {
    const char* mot;
    bool universel;
    const char* pas[4];
};

extern const qor_repi_mot QOR_REPI_ATTRIBUTS[];
extern const int32_t QOR_REPI_NB_ATTRIBUTS;
extern const qor_repi_mot QOR_REPI_CONNECTEURS[];
extern const int32_t QOR_REPI_NB_CONNECTEURS;
