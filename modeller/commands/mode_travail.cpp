/*
** modeller/commands/mode_travail.cpp  --  work modes: the mode word, the Work Mode menu, the switch, the mode menus
**
** A mode adds its own top-level menu before Tools (PeopleTools on the
** desktop too); NewEra also takes the Schema and Project menus off the
** diagram window menu and keeps them, detached, until the standard mode
** puts them back.  Every lookup of a menu or an item that may be missing
** runs in a frame that drops the code: switching never fails on a menu.
**
** Interface (commandes.h):  mode_travail, mode_menu_etat, mode_changer,
**                           mode_standard_retablir, menus_mode_retirer,
**                           menu_retirer_id, menu_mode_inserer, modes_fin
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/menu_etat_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/addins.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/menu_position.h"
#include "platform/base/vec.h"

#include <cstring>

// Zero is the standard mode. mode_changer assigns the whole word instead of adding a bit, so
// choosing one mode drops the previous one.
uint32_t mode_travail = 0;

namespace {

enum : int32_t {
    MODE_STANDARD_CMD = 4865, MODE_DELPHI_CMD = 4866, MODE_SYNON_CMD = 4867, MODE_NEWERA_CMD = 5065,
    MODE_PSOFT_CMD = 5066, MODE_SQLDESIGN_CMD = 5067, MODE_PELLUX_CMD = 5068, MODE_KORRIN_CMD = 5069,
    MENU_MODES = 4864, MENU_NEWERA = 0x1200, MENU_VIEWPOINT = 5632, ITEM_VIEWPOINT = 4625,
    MENU_SCHEMA = 0x500, MENU_PROJET = 0x1C00, MENU_OUTILS = 0x600, STYLE_POPUP = 5,
};

/* The Schema and Project menus while NewEra holds them off the bar. */
struct menu_sauve {
    // Handle and title are read while the menu is still on the bar, since menu_ajouter needs both
    // to put it back.
    menu_h menu = 0;
    std::string titre;
};
menu_sauve g_sauves[2];     /* Schema, Project */
// Set by the first switch to NewEra and cleared only by modes_fin. Later switches reuse the same
// handles, and mode_standard_retablir uses the flag to avoid restoring what was never taken.
bool g_sauves_pris = false;

/* The text of a Work Mode item up to its shortcut. */
std::string titre_mode(int32_t commande)
{
    // The title comes from a copy of the Work Mode menu, loaded for this and destroyed again, so
    // no menu bar is needed. A text without a tab is kept whole, because find then gives npos.
    menu_h modes = 0;
    menu_get(qor_ctx(), &modes, nullptr, MENU_MODES);
    char t[241] = {};
    menu_get_texte(modes, commande, t, sizeof t);
    menu_detruire(modes);
    std::string s = t;
    return s.substr(0, s.find('\t'));
}

void palettes_standard()
{
    palette_fen_montrer(0, 1);
    palette_fen_montrer(9, 0);
    palette_fen_montrer(10, 0);
}

void newera_inserer(fen_repres* f, menu_h menu)
{
    contexte_module* ctx = qor_ctx();
    bool present = false;
    // If the lookup raises, present stays false and the menu is inserted as for an answer of 0.
    en_cadre([&] { present = menu_valid_id(menu, MENU_NEWERA) != 0; });
    if (!present) {
        menus_mode_retirer(menu);
        int position = -1;
        // NewEra goes in where Schema stands, or else before Tools. The second lookup has no
        // frame, so a bar with neither raises to the caller before any menu is loaded.
        en_cadre([&] { position = menu_get_no_item(menu, MENU_SCHEMA); });
        if (position < 0) position = menu_get_no_item(menu, MENU_OUTILS);
        menu_h newera = 0, vues = 0;
        menu_get(ctx, &newera, nullptr, 4608);
        menu_get(ctx, &vues, nullptr, MENU_VIEWPOINT);
        // Once attached, vues goes with newera; if attaching fails it must be destroyed here.
        if (!menu_set_menu(newera, ITEM_VIEWPOINT, vues)) menu_detruire(vues);
        menu_ajouter(menu, position, MENU_NEWERA, MENU_ITEM, 0, titre_mode(MODE_NEWERA_CMD).c_str(), newera);
        // Must come before the detaching below, because menu_get_menu finds the two menus through
        // the bar.
        if (!g_sauves_pris) {
            g_sauves_pris = true;
            int32_t groupes[2] = {MENU_SCHEMA, MENU_PROJET};
            for (int i = 0; i < 2; ++i) {
                char t[241] = {};
                menu_get_menu(menu, groupes[i], &g_sauves[i].menu);
                menu_get_texte(menu, groupes[i], t, sizeof t);
                g_sauves[i].titre = t;
            }
        }
        en_cadre([&] {
            menu_detacher(menu, MENU_SCHEMA);
            menu_detacher(menu, MENU_PROJET);
        });
    }
    /* Only the palettes NewEra uses stay open. */
    appli_descripteur* d = appli();
    for (uint32_t i = 0; i < d->nb_palettes; ++i) {
        // This leaves indexes 3, 4, 5, 7, 8 and those from 11 up to be closed.
        if (i == 0 || i == 1 || i == 2 || i == 6 || i == 9 || i == 10) continue;
        fenetre p = d->palettes[i].fenetre;
        if (!p || !fen_existe(p)) continue;
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_send(p, &fermer);
    }
    casiers_fermer_tous();
    if (f) palettes_selon_mode(f);
}

/* What every switch does: screens closed, the palette title, the diagrams redrawn. */
void mode_suite(fen_repres* f)
{
    ecrans_liberer_tous();
    appli_descripteur* d = appli();
    if (d->nb_palettes > 6) {
        fenetre p = d->palettes[6].fenetre;
        // Bit 0 of the mode word picks one of two titles, which is cut to 30 characters.
        if (p && fen_existe(p)) fen_set_titre(p, liste_texte(LISTE_PALETTE_TITRES, mode_travail & 1).substr(0, 30).c_str());
    }
    // Screens and palette title are handled without a window too; the redraw needs one.
    if (!f || !f->fenetre) return;
    const meta_attr* contenu = cmd::attr("diagramme", "le_contenu");
    // The first call, with no buffer, gives the count to allocate. The second fills the vector,
    // which is then cut to the smaller of the two counts.
    std::vector<fen_repres*> tous(fen_repres_enumerer(nullptr, 0));
    tous.resize(std::min<size_t>(tous.size(), fen_repres_enumerer(tous.data(), uint32_t(tous.size()))));
    for (fen_repres* r : tous) {
        if (!r || !r->fenetre || !fen_existe(r->fenetre) || fen_get_type(r->fenetre) != FEN_DOCUMENT) continue;
        fen_invalide(r->fenetre);
        ii presentation{};
        if (cmd::lire_lien(r->base, &r->diagramme, contenu, &presentation)) presentation_recharger(r->base, &presentation);
        fen_outils_remettre(f);
    }
}

}  // namespace

int menu_retirer_id(menu_h menu, int32_t id)
{
    int position = -1;
    // position is written last, so an error in the lookup or in the removal leaves -1.
    en_cadre([&] {
        int p = menu_get_no_item(menu, id);
        menu_enlever(menu, id);
        position = p;
    });
    return position;
}

// Gives the place the removed mode menu held, so that a caller can insert there, or -1 when none
// was present. If several are removed, the last one found in list order decides.
int menus_mode_retirer(menu_h menu)
{
    int position = -1;
    for (int32_t id : {0x1200, 0x1900, 0xC00, 0x2D00, 0x2F00, 0x2E00, 0x3000})
        if (int p = menu_retirer_id(menu, id); p >= 0) position = p;
    return position;
}

void mode_standard_retablir(fen_repres* f, menu_h menu)
{
    int p = menus_mode_retirer(menu);
    bool manque = false;
    en_cadre([&] {
        // Set before the lookup and cleared after it: an error skips the clearing, so true remains
        // for a missing Project menu. Project alone stands for both menus.
        manque = true;
        menu_get_no_item(menu, MENU_PROJET);
        manque = false;
    });
    if (manque && g_sauves_pris) {
        if (p < 0) en_cadre([&] { p = menu_get_no_item(menu, MENU_OUTILS); });
        // Project goes in first, then Schema at the same index, which pushes Project right. With p
        // = 4, Schema ends at 4 and Project at 5.
        if (g_sauves[1].menu) menu_ajouter(menu, p, MENU_PROJET, MENU_ITEM, 0, g_sauves[1].titre.c_str(), g_sauves[1].menu);
        if (g_sauves[0].menu) menu_ajouter(menu, p, MENU_SCHEMA, MENU_ITEM, 0, g_sauves[0].titre.c_str(), g_sauves[0].menu);
    }
    if (f) palettes_standard();
}

void menu_mode_inserer(fen_repres* f, menu_h menu, int32_t groupe, int32_t mode_menu, int32_t commande)
{
    bool present = false;
    en_cadre([&] { present = menu_valid_id(menu, mode_menu) != 0; });
    if (present) return;
    // The diagram window menu first loses any other mode menu and gets Schema and Project back;
    // the desktop menu never lost those two. The position is looked up afterwards because these
    // steps shift the items.
    if (menu != appli()->menu_bureau) mode_standard_retablir(f, menu);
    int position = menu_get_no_item(menu, groupe);
    menu_h m = 0;
    menu_get(qor_ctx(), &m, nullptr, mode_menu);
    menu_ajouter(menu, position, mode_menu, MENU_ITEM, 0, titre_mode(commande).c_str(), m);
}

void mode_menu_etat(fen_repres*, menu_h menu)
{
    for (int32_t id : {MODE_STANDARD_CMD, MODE_NEWERA_CMD, MODE_DELPHI_CMD, MODE_SYNON_CMD}) menu_activer(menu, id, 1);
    menu_marquer(menu, MODE_NEWERA_CMD, (mode_travail & MODE_NEWERA) != 0);
    // In a frame because an earlier call may have removed this item, as happens below when
    // psoft_charger fails.
    en_cadre([&] { menu_activer(menu, MODE_PSOFT_CMD, 1); });
    menu_marquer(menu, MODE_STANDARD_CMD, mode_travail == 0);
    menu_marquer(menu, MODE_DELPHI_CMD, (mode_travail & MODE_DELPHI) != 0);
    menu_marquer(menu, MODE_SYNON_CMD, (mode_travail & MODE_SYNON) != 0);
    if (psoft_charger()) menu_marquer(menu, MODE_PSOFT_CMD, (mode_travail & MODE_PEOPLETOOLS) != 0);
    else en_cadre([&] { menu_enlever(menu, MODE_PSOFT_CMD); });
    // One frame for each item: after the first call they are gone, and an error on one must not
    // keep the others from being tried.
    for (int32_t id : {MODE_SQLDESIGN_CMD, MODE_PELLUX_CMD, MODE_KORRIN_CMD})
        en_cadre([&] { menu_enlever(menu, id); });
}

int mode_changer(fen_repres* f, int32_t c)
{
    appli_descripteur* d = appli();
    menu_h menu = d->menu_schema;
    if (((mode_travail & MODE_PEOPLETOOLS) && c != MODE_PSOFT_CMD) ||
        ((mode_travail & MODE_REV_ODIDIZ) && c != MODE_SQLDESIGN_CMD)) {
        psoft_deconnecter();
        // mode_standard_retablir is not run on the desktop menu, so a mode menu left there has to
        // be removed here.
        if (d->menu_bureau) menus_mode_retirer(d->menu_bureau);
    }
    int r = 1;
    switch (c) {
    case MODE_STANDARD_CMD: {
        mode_travail = 0;
        contexte_module* ctx = qor_ctx();
        erreur_cadre cadre(ctx);
        try {
            mode_standard_retablir(f, menu);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
            // The error may have come before mode_standard_retablir reached its palettes, so they
            // are set here, with or without a window.
            palettes_standard();
        }
        break;
    }
    case MODE_DELPHI_CMD:
        mode_travail = MODE_DELPHI;
        menu_mode_inserer(f, menu, MENU_OUTILS, 0x1900, c);
        break;
    case MODE_SYNON_CMD:
        mode_travail = MODE_SYNON;
        menu_mode_inserer(f, menu, MENU_OUTILS, 0xC00, c);
        break;
    case MODE_PSOFT_CMD:
        mode_travail = MODE_PEOPLETOOLS;
        menu_mode_inserer(f, menu, MENU_OUTILS, 0x2D00, c);
        if (d->menu_bureau) menu_mode_inserer(f, d->menu_bureau, MENU_OUTILS, 0x2D00, c);
        break;
    case MODE_NEWERA_CMD:
        mode_travail = MODE_NEWERA;
        newera_inserer(f, menu);
        break;
    default:
        // The mode word keeps its value for any other command, the SQLDESIGN, PELLUX and KORRIN
        // ones included. The caller gets 0, though mode_suite still runs.
        r = 0;
        break;
    }
    mode_suite(f);
    return r;
}

void modes_fin()
{
    appli_descripteur* d = appli();
    int32_t groupes[2] = {MENU_SCHEMA, MENU_PROJET};
    for (int i = 0; i < 2; ++i) {
        menu_sauve& s = g_sauves[i];
        menu_h attache = 0;
        /* A menu still off the bar belongs to no one else. */
        if (s.menu && !(d->menu_schema && menu_get_menu(d->menu_schema, groupes[i], &attache) && attache == s.menu))
            menu_detruire(s.menu);
        // Emptied so that a second call finds no handle to destroy.
        s = {};
    }
    g_sauves_pris = false;
    mode_travail = 0;
}
