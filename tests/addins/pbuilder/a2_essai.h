/*
** What the tests of the generation queries, the database script, the
** look-up tables and Setup Environment share: a diagram of the model's root
** schema whose window record stands for the caller of the add-in's command.
*/
#pragma once

#include "tests/addins/pbuilder/pb_lancer.h"
#include "tests/addins/pbuilder/pb_modele.h"

#include "addins/common/appelant.h"
#include "addins/pbuilder/a2_int.h"
#include "modeller/diagram/diagramme.h"
#include "platform/base/gui/dlg.h"

#include <memory>

namespace a2_essai {

/* A diagram of the model's schema; its window record lives as long as this. */
struct diagramme {
    ii d{};
    fen_repres_garde garde;
    explicit diagramme(essai::modele& m) : d(creer(m)), garde(fen_repres_get(&d)) {}
    static ii creer(essai::modele& m)
    {
        ii d{};
        m.transaction("diagram", [&] {
            d = m.ajouter("diagramme", &m.schema);
            essai::lien(m.b, d, "diagramme", "le_repres_velq", m.schema);
            essai::entier(m.b, d, "diagramme", "est_montre", 0);
        });
        return d;
    }
    addin_appelant* appelant() { return reinterpret_cast<addin_appelant*>(garde.get()); }
};

/* The add-in's context as one command leaves it (its block, through which
** it reaches the program's services), the generation tables allocated. */
struct session {
    explicit session(pb_essai::modele& m)
    {
        pb_lancer::lancer(m, [](fenetre dlg) { dlg_terminer(dlg); });
        tables = std::make_unique<pb_essai::session>(m.b);
    }
    std::unique_ptr<pb_essai::session> tables;
};

}  // namespace a2_essai
