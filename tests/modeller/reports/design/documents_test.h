/*
** What the design-document tests share: a connector made between two
** tables, its connectivities written once it exists.
*/
#pragma once

#include "tests/modeller/relational/connectors/connecteurs_test.h"

namespace essai {

/* A connector between two tables, its connectivities written after it is made. */
inline ii connecteur_relier(bd_base* b, const ii& schema, const ii& t1, const ii& t2, const char* min1, const char* max1,
                            const char* min2, const char* max2)
{
    bd_log_garde t(b, "connector");
    ii d1{};
    direction_creer(&d1, &schema, &t1, &t2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    texte_poser(b, d1, "direction", "conn_min", min1);
    texte_poser(b, d1, "direction", "conn_max", max1);
    t.fin();
    const ii c = suivre(b, d1, "direction", "le_connecteur");
    const ii d2 = directions(b, c).second;
    bd_log_garde garde(b, "connectivities");
    texte_poser(b, d2, "direction", "conn_min", min2);
    texte_poser(b, d2, "direction", "conn_max", max2);
    garde.fin();
    return c;
}

}  // namespace essai
