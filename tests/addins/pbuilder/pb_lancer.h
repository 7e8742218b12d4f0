/*
** The Prototype Builder's command run through the program's loader, from
** a model's diagram or from the desktop, its dialogs answered by scripted
** responders (queued in the order the dialogs open).
*/
#pragma once

#include "tests/addins/pbuilder/pb_modele.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/addins.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"

namespace pb_lancer {

inline void etat_menus()
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
}

/* The add-in's command from a diagram of the model's root schema; `repondre` drives the main dialog. */
inline void lancer(essai::modele& m, dlg_repondeur repondre)
{
    etat_menus();
    ASSERT_EQ(addins_nb(), 1u);
    ii d{};
    m.transaction("diagram", [&] {
        d = m.ajouter("diagramme", &m.schema);
        essai::lien(m.b, d, "diagramme", "le_repres_velq", m.schema);
        essai::entier(m.b, d, "diagramme", "est_montre", 0);
    });
    fen_repres_garde garde(fen_repres_get(&d));
    ASSERT_NE(garde.get(), nullptr);
    gui_repondre_dialogue(std::move(repondre));
    EXPECT_EQ(addins_commande(garde.get(), 0x3401), 1);
}

/* The same command from the desktop, with no diagram behind it. */
inline void lancer_bureau(dlg_repondeur repondre)
{
    etat_menus();
    ASSERT_EQ(addins_nb(), 1u);
    gui_repondre_dialogue(std::move(repondre));
    EXPECT_EQ(addins_commande(nullptr, 0x3401), 1);
}

/* The texts of the message boxes shown since the journal was last emptied. */
inline std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

}  // namespace pb_lancer
