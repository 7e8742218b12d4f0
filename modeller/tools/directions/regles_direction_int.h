/*
** modeller/tools/directions/regles_direction_int.h  --  private to modeller/tools/directions/
**
** Interface:  connectivite_car, texte_lire, LISTE_*
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>

enum : uint32_t {
    LISTE_REGLES_CODES = 21150,     /* items 2 to 10: the codes */
    LISTE_REGLES_DECISIONS = 21151, /* one row per direction key */
    LISTE_REGLES_BILAN = 21757,     /* the alerts after a generation */
    DLG_REGLES = 21757,
};

/* A connectivity as dint_valider reads it, as a key character: "0", "1",
** "N" for 2 and more, "?" below 0 (null or unreadable). */
char connectivite_car(int32_t n);

/* The text of an attribute; false (and an empty text) when it is null. */
bool texte_lire(bd_base* base, const ii& occ, const meta_attr* a, std::string* texte);
