/*
** modeller/diagram/shapes/formes_int.h  --  private to modeller/diagram/shapes
*/
#pragma once

#include "modeller/diagram/formes.h"

#include <cstdint>

namespace formes {

/* A 64-bit result brought back to drawing units. */
/* a + b brought back to drawing units, without overflow on the way. */
int32_t borner_somme(int64_t a, int64_t b);
/* The reference frame of kinds 14, 15 and 16. */
const rect& repere(int genre);

}  // namespace formes
