/*
** What the validation tests of qor_ter and qor_inf share: a procedure of
** the test's own, and a validation run on a model of a target system,
** its report given back.
*/
#pragma once

#include "tests/targets/common/cible_ti_essai.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"

#include <functional>
#include <string>

namespace cible_ti_essai {

inline ii procedure(essai::modele& m, const char* nom_code)
{
    ii p{};
    m.transaction("procedure", [&] {
        p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", nom_code);
        essai::texte(m.b, p, "procedure", "definition", "BEGIN END");
    });
    return p;
}

/* The report of a validation of the schema `remplir` fills, on a model of target `id`, in the target
** systems folder `dossier` makes. */
inline std::string valider(void (*dossier)(), int32_t id, const std::function<void(essai::modele&)>& remplir)
{
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        dossier();
        essai::modele m = essai::modele_creer(id);
        remplir(m);
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
        cible_valider(m.b, &m.schema);
        es_set_visionneuse({});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    return rapport;
}

}  // namespace cible_ti_essai
