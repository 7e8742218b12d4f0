/*
** modeller/tools/ritriggers/ri_int.h  --  private to the referential-integrity triggers
*/
#pragma once

#include "modeller/tools/ritriggers/ri_triggers.h"

#include <cstdint>

namespace ri {

constexpr int32_t DLG_RI = 21730;
/* List 21730: the messages of the user function "gri_get_ri_msg", then the dialog's column titles. */
constexpr uint32_t LISTE_MESSAGES = 21730, LISTE_RAPPORT = 21731;
enum : uint32_t { C_PARENT = 5, C_ENFANT = 6, C_CONNECTEUR = 7 };
enum : uint32_t { R_TITRE = 0, R_AJOUTE = 1, R_AUCUN = 2, R_FINI = 3 };

/* User functions offered to the templates. */
void* fonction_resoudre(contexte_module* ctx, const char* nom, void* user);

}  // namespace ri
