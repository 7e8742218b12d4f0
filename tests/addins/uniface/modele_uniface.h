/*
** A small model for the Uniface add-in's tests, on a target system of the
** test's own whose root is Uniface's, and the add-in run through the
** program's loader from the diagram of its schema.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/addins.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"

namespace uni_essai {

/* Target 601 has the Uniface root (31); target 602 has another. */
inline const char* const TYP =
    "FILE = { TARGET ID = 601, ROOT ID = 31, NAME = Uniface, TEMPLATE = uni.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, String, S, Numeric, N, Picture, IDB, Text, S }\n"
    "USER FIELD LIST = { }\n";
inline const char* const TYP_AUTRE =
    "FILE = { TARGET ID = 602, ROOT ID = 54, NAME = Other, TEMPLATE = uni.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, String, S }\nUSER FIELD LIST = { }\n";

inline essai::modele modele(int32_t cible = 601)
{
    essai::dossier_cibles({{"uni.typ", TYP}, {"autre.typ", TYP_AUTRE}}, false);
    essai::modele m = essai::modele_creer(cible);
    m.transaction("name", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "SALES"); });
    return m;
}

inline void etat_menus()
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
}

/* Runs the add-in's command from the schema's diagram (or from no diagram);
** `repondre` drives its wizard, each time it is shown. */
inline void lancer(essai::modele* m, dlg_repondeur repondre)
{
    etat_menus();
    ASSERT_EQ(addins_nb(), 1u);
    if (!m) {
        gui_repondre_dialogue(std::move(repondre));
        EXPECT_EQ(addins_commande(nullptr, 0x3401), 1);
        return;
    }
    ii d{};
    m->transaction("diagram", [&] {
        d = m->ajouter("diagramme", &m->schema);
        essai::lien(m->b, d, "diagramme", "le_repres_velq", m->schema);
        essai::entier(m->b, d, "diagramme", "est_montre", 0);
    });
    fen_repres_garde garde(fen_repres_get(&d));
    ASSERT_NE(garde.get(), nullptr);
    gui_repondre_dialogue(std::move(repondre));
    EXPECT_EQ(addins_commande(garde.get(), 0x3401), 1);
}

/* The wizard's descriptor, as its pages hold it. */
inline onglet_descripteur* descripteur(fenetre w)
{
    auto* o = reinterpret_cast<gui::onglet_rec*>(fen_get_data(w, 0));
    return o ? o->d : nullptr;
}
/* The dialog of page `i` of the wizard `w` (0 when not shown yet). */
inline fenetre page(fenetre w, int32_t i) { return onglet_page_fenetre(descripteur(w), i); }
inline int32_t page_courante(fenetre w) { return descripteur(w) ? descripteur(w)->page_courante : -1; }

}  // namespace uni_essai
