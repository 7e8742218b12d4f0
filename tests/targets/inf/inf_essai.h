/*
** What the tests of qor_inf share: the test's target systems folder with
** the Informix library and its files, and what the tests of qor_ter and
** qor_inf share (tests/targets/common/cible_ti_essai.h): a domain of the
** test's own, the template functions of the descriptor called on an
** occurrence.
*/
#pragma once

#include "tests/targets/common/cible_ti_essai.h"

#include "targets/inf/inf_int.h"

namespace inf_essai {

using namespace cible_ti_essai;

/* The target numbers of SE, OnLine, 9.1, 9.2 and 9.5. */
constexpr int32_t ID_SE = 32, ID_OL = 33, ID_91 = 51, ID_92 = 68, ID_95 = 98;

inline void dossier_informix() { dossier({"qor_inf.so", "inf.tpl", "infse.typ", "infol.typ", "inf91.typ", "inf92.typ", "inf95.typ"}); }

}  // namespace inf_essai
