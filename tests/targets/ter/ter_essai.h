/*
** What the tests of qor_ter share: the test's target systems folder with
** the Teradata library and its files, and what the tests of qor_ter and
** qor_inf share (tests/targets/common/cible_ti_essai.h): a domain of the
** test's own, the template functions of the descriptor called on an
** occurrence.
*/
#pragma once

#include "tests/targets/common/cible_ti_essai.h"

#include "targets/ter/ter_int.h"

namespace ter_essai {

using namespace cible_ti_essai;

/* Teradata 13 is target 79. */
constexpr int32_t ID_13 = 79;

inline void dossier_teradata() { dossier({"qor_ter.so", "ter.tpl", "ter4.typ", "ter5.typ", "ter6.typ", "ter12.typ", "ter13.typ"}); }

}  // namespace ter_essai
