/*
** modeller/commands/menu_etat_outils.cpp  --  the state of the File export item, Tools, Target System Plug-In, Synon and Repository menus
**
** Each takes the window record or null (the desktop): without a window the
** tools that work on a schema are off, and the target commands are judged
** without a target system (only reverse engineering and the extraction
** file remain possible).
**
** Interface (commandes.h):  export_item_etat, outils_menu_etat, cible_menu_etat,
**                           synon_menu_etat, depot_menu_etat
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/menu_etat_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/addins.h"
#include "modeller/shell/shell.h"

#include "repository/api/bdvq.h"

#include "platform/base/gui/menu.h"

namespace {

void activer(menu_h m, int32_t id, bool actif) { menu_activer(m, id, actif ? 1 : 0); }

uint32_t categorie(fen_repres* f)
{
    return f ? cmd::lire_entier(f->base, &f->repres, cmd::attr("repres_velq", "s_categorie")) : 0;
}

/* The target system number of the window's schema (0 when none). */
uint32_t sgbd(fen_repres* f)
{
    ii x{};
    if (!cmd::lire_lien(f->base, &f->repres, cmd::attr("repres_velq", "le_sgbd"), &x)) return 0;
    return cmd::lire_entier(f->base, &x, cmd::attr("sgbd", "id"));
}

}  // namespace

void export_item_etat(fen_repres* f, menu_h fichier)
{
    if (export_addin_charger()) {
        activer(fichier, 526, f != nullptr);
        return;
    }
    en_cadre([&] { menu_enlever(fichier, 526); });
}

void outils_menu_etat(fen_repres* f, menu_h outils)
{
    bool t = f != nullptr;
    bool ne = mode_travail & MODE_NEWERA;
    bool x = mode_travail & (MODE_X20 | MODE_X40);
    bool e = t && !ne && !x;
    uint32_t c = categorie(f);
    for (int32_t id : {1537, 1539, 1548, 1549, 1551, 1538, 1540, 1543, 1541, 1557, 1553, 1558, 1554})
        activer(outils, id, e);
    activer(outils, 1550, e && c != 2);
    activer(outils, 1555, !ne && !x);
    if (e) activer(outils, 6917, cible_a_templ_ri(f->base, &f->repres) != 0);
    concepts_menu_etat(outils, f ? f->base : nullptr, f ? &f->repres : nullptr, 1544);
    cible_menu_etat(f, sous_menu(outils, 0x3200));
    addins_menu_construire(f, outils);
}

void cible_menu_etat(fen_repres* f, menu_h menu)
{
    bool r = true, c = true, k = true, m = true, x = true, y = true, p = true, d = false, g = false;
    if (f) {
        d = schema_cible_dll_existe(f->base, &f->repres) != 0;
        g = schema_cible_gabarit_existe(f->base, &f->repres) != 0;
        uint32_t n = sgbd(f);
        cible_entree entree;
        uint32_t genre = cible_trouver(&entree, n) ? entree.genre : 0;
        r = !(n == 56 || n == 57 || n == 58 || n == 64);
        c = genre != 12;
        k = !(genre == 112 || genre == 1);
        m = n != 109;
        x = n != 120;
        y = !(n == 123 || n == 124);
        p = n != 128;
    }
    activer(menu, 12803, !f || (m && y && p));
    activer(menu, 12807, m && y && p);
    activer(menu, 12801, k && y && p && m && x && r && d && g);
    activer(menu, 12802, d && g);
    activer(menu, 12805, k && c && y && p && d);
    activer(menu, 12808, (cible_lib_presente(49) || cible_lib_presente(58)) && m && y && p && c);
}

void synon_menu_etat(fen_repres* f, menu_h menu)
{
    for (int32_t id : {3073, 3075, 3077, 3078, 3080}) activer(menu, id, f != nullptr);
    activer(menu, 3074, true);
}

void depot_menu_etat(fen_repres* f, menu_h menu)
{
    contexte_module* ctx = qor_ctx();
    bool connexion = bdvq_connexion_get(ctx) != nullptr;
    bool partage = f && f->base && f->base->partage != 0;
    activer(menu, 6146, f && !partage && connexion);
    activer(menu, 6145, connexion);
    activer(menu, 3848, partage);
    activer(menu, 3851, partage);
}
