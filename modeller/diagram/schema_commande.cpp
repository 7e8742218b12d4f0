/*
** modeller/diagram/schema_commande.cpp  --  the diagram window's commands: one table of ids by action number
**
** Menus, toolbar buttons, keys and palette tools all end in a command id;
** the table below is the one place where ids are written, and every other
** part of the window (menu state, the Delete key) takes its ids from it.
** An id the table does not hold, or an action whose handler is the
** desktop's, answers 0 so that the command goes on to the desktop.
**
** The menu-group index keeps, for the diagram window's menu bar, the
** submenu of each command group (a command id's high byte), so that the
** menu state finds the Edit, Schema or Repository items without a search.
**
** Interface (diagramme.h):  commandes_diagramme, cmd_indice_trouver, schema_commande,
**                           schema_edition, menus_index_construire, menu_groupe_get
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/print/impression.h"
#include "modeller/options/options.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/modele_fic.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/menu.h"

#include <vector>

namespace {

const uint32_t COMMANDES[NB_COMMANDES] = {
    32001, 517,  518,  519,  521,  522,  523,  529,  530,  533,  /* 0-9 */
    769,   770,  772,  773,  774,  775,  777,  779,  778,  0,    /* 10-19 */
    1037,  0,    1559, 8962, 1027, 1031, 1035, 1036, 0,    1033, /* 20-29 */
    2561,  2562, 2563, 2564, 1040, 1025, 1538, 525,  0,    1555, /* 30-39 */
    0,     3586, 3585, 0,    0,    782,  32512, 513, 514,  515,  /* 40-49 */
    3844,  3845, 3842, 3850, 3841, 0,    11266, 11269,            /* 50-57 */
};

void tout_selectionner(fen_repres* f)
{
    bd_base* base = f->base;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    std::vector<ii> objets;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) objets.push_back(g);
    ii_enum_fin(&e);
    dg::transaction(base, nullptr, [&] {
        for (const ii& o : objets)
            if (!dg::lire_bool(base, &o, sel, false)) dg::ecrire_entier(base, &o, sel, 1);
    });
}

}  // namespace

const uint32_t* commandes_diagramme() { return COMMANDES; }

int cmd_indice_trouver(const uint32_t* table, uint32_t id, uint32_t* action)
{
    for (uint32_t i = 0; i < NB_COMMANDES; ++i)
        if (table[i] == id) {
            *action = i;
            return 1;
        }
    *action = id;
    return 0;
}

void schema_edition(fen_repres* f, int action)
{
    contexte_module* c = dg::ctx();
    if (f->fenetre && fen_texte_actif(f->fenetre)) {
        static const int operations[6] = {5, 6, 1, 3, 2, 4};
        int op = operations[action - 10];
        if (dlg_edit_possible(c, op)) dlg_edit(c, op);
        return;
    }
    switch (action) {
    case 10:
        bd_log_undo(f->base);
        break;
    case 11:
        bd_log_redo(f->base);
        break;
    case 12:
    case 13:
        /* A Cut that reaches the drawing copies and leaves the selection in place. */
        dessin_copier(f, 0);
        break;
    case 14:
        dessin_coller(f);
        break;
    case 15:
        symboles_action(f, 31);
        break;
    default:
        break;
    }
}

int schema_commande(fen_repres* f, const fen_evt* e)
{
    uint32_t action = 0;
    if (!cmd_indice_trouver(COMMANDES, uint32_t(e->w[1]), &action)) return 0;
    data_base_switch(f->base);
    switch (action) {
    case 3:
        fen_fermer(f, 0);
        return 1;
    case 4:
    case 5:
        fen_textes_valider(f);
        if (modele_sauver_verifier(f)) modele_sauver_dlg(f, action == 5 ? 1 : 0, 0);
        return 1;
    case 6:
        mots_de_passe_dlg(f->fenetre, f->base, &f->repres_racine, dg::attr("repres_velq", "mot_passe_lec"),
                          dg::attr("repres_velq", "mot_passe_maj"), dg::attr("repres_velq", "mp_prem_sauve"),
                          dg::attr("repres_velq", "mot_passe_sup"));
        return 1;
    case 7:
        impression_fin(repres_impression_params(f, 0));
        return 1;
    case 8:
        repres_imprimer(f);
        return 1;
    case 10: case 11: case 12: case 13: case 14: case 15:
        schema_edition(f, int(action));
        return 1;
    case 16:
        symboles_action(f, 11);
        return 1;
    case 18:
        tout_selectionner(f);
        return 1;
    case 20:
        texte_fonte_choisir(f);
        return 1;
    case 22:
        options_dlg(f, 0);
        return 1;
    case 23:
        symboles_action(f, 22);
        return 1;
    case 24:
        symboles_action(f, 20);
        return 1;
    case 25:
        symboles_action(f, 21);
        return 1;
    case 26:
        symboles_surligner(f, 1);
        return 1;
    case 27:
        symboles_surligner(f, 0);
        return 1;
    case 29:
        repres_cacher(f);
        return 1;
    case 41:
        ordre_arriere(f);
        return 1;
    case 42:
        ordre_avant(f);
        return 1;
    case 30: case 31: case 32: case 33:
        zoom_commande(f, int(action));
        return 1;
    case 35:
        barres_outils_dlg(f);
        return 1;
    case 45:
        page_chercher_dlg(f);
        return 1;
    case 34:
        taille_dessin_commande(f);
        return 1;
    default:
        return 0;
    }
}

/* ---- the menu-group index ------------------------------------------------------ */

namespace {

/* The submenu of each group of the diagram window's menu bar, by group
** (id / 256), for the descriptor it was built for. */
struct index_groupes {
    const appli_descripteur* appli = nullptr;
    std::vector<menu_h> sous_menus;
};
index_groupes g_groupes;

}  // namespace

void menus_index_construire(appli_descripteur* d)
{
    g_groupes = index_groupes{d, {}};
    if (!d || !menu_existe(d->menu_schema)) return;
    const int nb = menu_get_nb_item(d->menu_schema);
    for (int i = 0; i < nb; ++i) {
        const uint32_t groupe = uint32_t(menu_get_id(d->menu_schema, i)) >> 8;
        /* Group 0 holds no submenu: separators and items without an id. */
        if (groupe == 0 || groupe > 0xFFFF) continue;
        if (groupe >= g_groupes.sous_menus.size()) g_groupes.sous_menus.resize(groupe + 1, 0);
        menu_get_menu(d->menu_schema, int32_t(groupe << 8), &g_groupes.sous_menus[groupe]);
    }
}

int menu_groupe_get(appli_descripteur* d, int32_t id, menu_h* menu)
{
    *menu = 0;
    if (!d) return 0;
    const uint32_t groupe = uint32_t(id) >> 8;
    if (g_groupes.appli == d && groupe < g_groupes.sous_menus.size() && menu_existe(g_groupes.sous_menus[groupe])) {
        *menu = g_groupes.sous_menus[groupe];
        return 1;
    }
    /* A group the index does not hold (added to the bar since, or its submenu
    ** taken off and destroyed): the bar as it is now. */
    return menu_existe(d->menu_schema) && menu_get_menu(d->menu_schema, int32_t(groupe << 8), menu) ? 1 : 0;
}
