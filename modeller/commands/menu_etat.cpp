/*
** modeller/commands/menu_etat.cpp  --  the state of the desktop menu and of the diagram window menu
**
** Recomputed before a menu opens: what is enabled follows the repository,
** the window and its selection; the mode menus and the add-ins' menu are
** rebuilt; items that carry a submenu get it attached once.  Steps that
** may meet a missing menu (the Repository, Synon and PeopleTools menus,
** the desktop's Tools) run in frames that drop the code; a missing submenu
** elsewhere is a fault of the menus and goes to the caller.
**
** The Fit item follows the selection flags as they are: a free text or a
** picture selected enables it, and so does a table box, whose flag shares
** that bit.
**
** Interface (commandes.h):  sous_menus_attacher, sous_menus_poser,
**                           desktop_menu_etat, menu_etat
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/menu_etat_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/addins.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"

namespace {

// Each row ties a submenu to the item that carries it. The first number is also the group later
// asked of sous_menu: 8960 is 0x2300, 3584 is 0xE00, 4864 is 0x1300. sous_menus_attacher passes
// the count 12 as a literal, so a new row changes both places.
const sous_menu_ligne SOUS_MENUS[12] = {
    {8960, 1029}, {14080, 1034}, {3584, 1038}, {2560, 1041}, {3328, 1539}, {4352, 1292},
    {6144, 3847}, {6656, 7179},  {6912, 1540}, {12800, 1544}, {4864, 1546}, {13568, 527},
};

// The bool parameter reduces a masked selection word at the call: s & 0x4000 arrives as true and
// goes on as 1, not as 16384.
void activer(menu_h m, int32_t id, bool actif) { menu_activer(m, id, actif ? 1 : 0); }

/* The view setting of a diagram attribute in the window's block. */
bool vue(const fen_repres* f, const char* attribut)
{
    // An attribute without a row, or whose index lies past the window's block, counts as switched
    // off instead of being read.
    const vue_ligne* l = vue_ligne_de(cmd::attr_si("diagramme", attribut));
    return l && l->indice < VUE_NB_PARAMETRES && f->vue.valeurs[l->indice] != 0;
}

bool lien_existe(fen_repres* f, const char* attribut)
{
    ii x{};
    return cmd::lire_lien(f->base, &f->repres, cmd::attr("repres_velq", attribut), &x) != 0;
}

// Both items depend on what the view settings show and on what is selected. With cc alone set and
// s = 0x20, 8961 is enabled and 8962 is not; with cl alone set and s = 0x40 it is the reverse.
void labels_etat(fen_repres* f, menu_h m, uint32_t s)
{
    bool lconn = vue(f, "s_lconn_montre");
    bool dl = vue(f, "s_ldirp_montre") || vue(f, "s_ldirc_montre");
    bool dc = vue(f, "s_cdirp_montre") || vue(f, "s_cdirc_montre");
    bool cc = vue(f, "s_cchoix_montre") || vue(f, "s_cspec_montre");
    bool cl = vue(f, "s_lchoix_montre") || vue(f, "s_lspec_montre");
    activer(m, 8961, ((lconn || dl || dc) && (s & 0x10)) || (cc && (s & 0x20)) || (cl && (s & 0x8)));
    activer(m, 8962, ((lconn || dl) && (s & 0x10)) || (cl && (s & 0x8)) || ((lconn || dl || cl) && (s & 0x40)));
}

// One screen whose item in the Schema menu carries a mark. The sur field picks the occurrence on
// which menu_etat looks the screen up; REPRESENTATION and SCHEMA both resolve to f->repres.
struct marque_ecran {
    int32_t id;
    const char* ecran;
    enum { REPRESENTATION, SCHEMA, PROJET, COURANT } sur;
};
const marque_ecran MARQUES[] = {
    {1281, "e12tables", marque_ecran::REPRESENTATION},
    {1282, "e13colonnes", marque_ecran::REPRESENTATION},
    {1283, "e16connecteurs", marque_ecran::REPRESENTATION},
    {1284, "e21directions", marque_ecran::REPRESENTATION},
    {1285, "e38choixs", marque_ecran::REPRESENTATION},
    {1286, "e18combinaisons", marque_ecran::REPRESENTATION},
    {1287, "e37indexs", marque_ecran::REPRESENTATION},
    {1288, "e29contraintes", marque_ecran::REPRESENTATION},
    {1289, "e27actions", marque_ecran::REPRESENTATION},
    {1290, "e77procedures", marque_ecran::REPRESENTATION},
    {1294, "e26schema", marque_ecran::SCHEMA},
    {1296, "e70schemas", marque_ecran::PROJET},
    {1297, "e65categories_d_action", marque_ecran::COURANT},
    {1298, "e64symboles", marque_ecran::COURANT},
    {1300, "eccs_caracter_cplt", marque_ecran::PROJET},
};

}  // namespace

menu_h sous_menu(menu_h menu, int32_t groupe)
{
    menu_h m = 0;
    // A null menu and a missing group raise the same error, with the group in decimal: a missing
    // 0x600 is reported as 1536. A caller that can do without the menu wraps the call in en_cadre.
    if (!menu || !menu_get_menu(menu, groupe, &m))
        raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "submenu", std::to_string(groupe).c_str());
    return m;
}

menu_h sous_menu_groupe(int32_t groupe)
{
    menu_h m = 0;
    if (!menu_groupe_get(appli(), groupe, &m))
        raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "submenu", std::to_string(groupe).c_str());
    return m;
}

bool dessin_actif(const fen_repres* f)
{
    // A null record, an empty handle and a closed window are ruled out, in that order, before the
    // parent is asked. A window without a parent counts as inactive.
    if (!f || !f->fenetre || !fen_existe(f->fenetre)) return false;
    fenetre parent = f->fen_parent;
    fenetre actif = 0;
    return parent && fen_get_active(parent, &actif) && actif == f->fenetre;
}

// Returns the result of the last attachment tried, or 0 when every row was skipped, so 0 does not
// by itself mean a failure.
int sous_menus_poser(menu_h menu, uint32_t nb, const sous_menu_ligne* lignes)
{
    contexte_module* ctx = qor_ctx();
    int r = 0;
    for (uint32_t i = 0; i < nb; ++i) {
        const sous_menu_ligne& l = lignes[i];
        // A row is skipped when the menu has no such item or the item already has the popup style.
        // The second test lets the call be repeated; without it each call would load and attach
        // another submenu.
        if (!menu_valid_id(menu, l.item) || (menu_get_style(menu, l.item) & MENU_STYLE_POPUP)) continue;
        menu_h sous = 0;
        menu_get(ctx, &sous, nullptr, l.ressource);
        r = menu_set_menu(menu, l.item, sous);
        // A submenu that was not attached is held by nothing but this loop, so it is destroyed
        // here.
        if (!r) menu_detruire(sous);
    }
    return r;
}

int sous_menus_attacher(menu_h menu)
{
    return menu ? sous_menus_poser(menu, 12, SOUS_MENUS) : 0;
}

void desktop_menu_etat(fenetre)
{
    contexte_module* ctx = qor_ctx();
    /* The desktop's own menu, whichever bar shows now. */
    menu_h menu = appli()->menu_bureau;
    if (!menu) return;
    bool ne = mode_travail & MODE_NEWERA;
    uint32_t depot = env_option_depot(ctx);

    // No frame here: a desktop menu without File raises to the caller before any item is changed.
    menu_h fichier = sous_menu(menu, 0x200);
    export_item_etat(nullptr, fichier);
    activer(fichier, 527, false);
    activer(fichier, 517, !ne);
    // When env_option_depot gives 0 these two items keep the state they had.
    if (depot) {
        activer(fichier, 513, !ne);
        activer(fichier, 515, !ne);
    }
    activer(fichier, 525, true);

    // If Tools is missing, the rest of this frame is skipped, the mode menu included, but the
    // menus after it are still updated.
    en_cadre([&] {
        menu_h outils = sous_menu(menu, 0x600);
        outils_menu_etat(nullptr, outils);
        intptr_t extra = menu_get_extra(menu, 0x600);
        activer(outils, 1546, true);
        mode_menu_etat(nullptr, sous_menu(outils, 0x1300));
        if (extra == 0) menu_set_extra(menu, 0x600, 1);
    });
    if (depot) en_cadre([&] { depot_menu_etat(nullptr, sous_menu(menu, 0xF00)); });
    if (mode_travail & MODE_SYNON) en_cadre([&] { synon_menu_etat(nullptr, sous_menu(menu, 0xC00)); });
    if (mode_travail & MODE_PEOPLETOOLS) en_cadre([&] { psoft_menu_etat(sous_menu(menu, 0x2D00)); });
}

void menu_etat(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    appli_descripteur* d = appli();
    menu_h menu = d->menu_schema;
    bool ne = mode_travail & MODE_NEWERA;
    // dessin_actif accepts a null record, but the lines below read f directly, so f must not be
    // null. With an inactive drawing s is 0 and each test on a selection bit fails.
    bool a = dessin_actif(f);
    uint32_t s = a ? selection_etat(f) : 0;

    menu_h fichier = sous_menu_groupe(0x200);
    export_item_etat(f, fichier);
    activer(fichier, 517, !ne);
    activer(fichier, 525, !ne);
    activer(fichier, 527, a);
    for (int32_t id : {13569, 13570, 13571}) activer(fichier, id, true);

    menu_h edition = sous_menu_groupe(0x300);
    // While a text is active in the window, these three items are left as they stand.
    if (!f->fenetre || !fen_existe(f->fenetre) || !fen_texte_actif(f->fenetre)) {
        activer(edition, 772, false);
        activer(edition, 773, s & 0x1);
        activer(edition, 775, s & 0x1);
    }
    activer(edition, 777, s & 0x4);
    activer(edition, 779, true);
    activer(edition, 778, a);
    activer(edition, 780, a && !ne && lien_existe(f, "les_repres_velq_so"));
    activer(edition, 781, a && !ne && lien_existe(f, "le_repres_velq_su"));

    menu_h affichage = sous_menu_groupe(0x400);
    activer(affichage, 1028, s & 0x4);
    activer(affichage, 1031, s & 0x4000);
    activer(affichage, 1032, s & 0xC);
    // The masks overlap: s = 0x20 enables 1027 and 1035 but not 1032, while s = 0x4 enables 1032
    // and 1035 but not 1027.
    activer(affichage, 1027, s & 0x430);
    activer(affichage, 1035, s & 0xC3C);
    activer(affichage, 1036, s & 0x1);
    activer(affichage, 1033, s & 0x1);
    activer(affichage, 1034, s & 0x100);
    activer(affichage, 14082, caches_compter(f) != 0);
    activer(affichage, 1025, !ne);

    labels_etat(f, sous_menu(affichage, 0x2300), s);
    menu_h arranger = sous_menu(affichage, 0xE00);
    activer(arranger, 3588, s & 0x4);
    activer(arranger, 3587, s & 0x4);

    menu_h outils = sous_menu_groupe(0x600);
    outils_menu_etat(f, outils);
    if (env_option_depot(ctx)) en_cadre([&] { depot_menu_etat(f, sous_menu_groupe(0xF00)); });
    // Unlike on the desktop, this lookup has no frame: a Tools menu without 0x1300 raises to the
    // caller, with the items above already set.
    mode_menu_etat(f, sous_menu(outils, 0x1300));
    if (ne) newera_menu_etat(f, sous_menu(menu, 0x1200));
    if (mode_travail & MODE_SYNON) en_cadre([&] { synon_menu_etat(f, sous_menu(menu, 0xC00)); });
    if (mode_travail & MODE_PEOPLETOOLS) en_cadre([&] { psoft_menu_etat(sous_menu(menu, 0x2D00)); });

    /* NewEra takes the Schema and Project menus off the bar. */
    menu_h schema = 0;
    // Asked directly and not through sous_menu_groupe, which would raise: with the Schema menu off
    // the bar, its marks are skipped.
    if (menu_groupe_get(d, 0x500, &schema)) {
        for (const marque_ecran& m : MARQUES) {
            const ii* occ = m.sur == marque_ecran::REPRESENTATION ? &f->repres
                            : m.sur == marque_ecran::SCHEMA       ? &f->repres
                            : m.sur == marque_ecran::PROJET       ? &f->projet
                                                                  : schema_courant(f);
            menu_marquer(schema, m.id, ecran_chercher(m.ecran, f->base, occ));
        }
        if (concepts_menu_etat(schema, f->base, &f->repres, 1292))
            concepts_menu_construire(schema, f->base, &f->repres);
    }
    modele_fen_menu_marquer(menu, f->base, &f->projet);
}
