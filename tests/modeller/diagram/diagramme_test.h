/*
** What the diagram tests share: a diagram added to a model's root schema in
** a transaction of its own, as a user's New Diagram makes one, and the
** window record of a diagram.
*/
#pragma once

#include "../modelfile/modelfile_test.h"

#include "modeller/diagram/diagram_int.h"

namespace essai {

/* A diagram of the model's root schema; `montre` -1 leaves est_montre null.
** The first one is the diagram File > New made, shown or hidden as asked. */
inline ii diagramme_ajouter(bd_base* b, const modele& m, int montre)
{
    bd_log_garde t(b, "diagram");
    ii d = m.diagramme_neuf;
    if (ii_est_nul(&d) || !bd_pii_existe(b, &d)) {
        d = ii{};
        bdut_add(b, &d, mf::comp("diagramme"));
        lier(b, d, "diagramme", "le_repres_velq", m.schema);
    }
    m.diagramme_neuf = ii{};
    if (montre >= 0) {
        entier_poser(b, d, "diagramme", "est_montre", uint32_t(montre));
    } else {
        bd_valeur nul{};
        nul.type = attr("diagramme", "est_montre")->pmtype;
        nul.flags = BD_VAL_NUL;
        bdut_modifier(b, &d, attr("diagramme", "est_montre"), &nul);
    }
    t.fin();
    return d;
}

inline fen_repres* record(const ii& d) { return fen_repres_chercher(base_courante(), &d); }

}  // namespace essai
