/*
** platform/base/gui/menu.cpp  --  menus: building from templates, items, submenus, context menus
**
** Menus are small (tens of items); operations by id walk the tree.
**
** Interface (menu.h):  menu_get, menu_creer_avec_texte, menu_detruire,
**                      menu_ajouter, menu_enlever, menu_retirer,
**                      menu_valid_id, menu_existe, menu_activer, menu_est_actif,
**                      menu_activer_tous_les_item, menu_marquer,
**                      menu_est_marque, menu_get_menu, menu_set_menu,
**                      menu_get_style, menu_get_extra, menu_set_extra,
**                      menu_get_nb_item, menu_get_id, menu_get_texte,
**                      menu_set_texte, fen_menu_contexte, fen_tooltip_from_menu
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

// Keeps menus as records in one table, k().menus, keyed by handle; an item refers to its submenu
// by handle, so a menu tree is a set of linked records. Templates or single insertions build the
// records, and operations by id go through menu_item_trouver, which finds the item and can also
// name the menu holding it. Edits to an item's text or state then pass that holding menu to
// changer, which hands the record to the backend. Item pointers reach into a vector, so they last
// only until its next insertion or removal.
menu_h nouveau_menu(contexte_module* ctx, int32_t ressource, const std::string& titre)
{
    auto m = std::make_unique<menu_rec>();
    m->id = nouvel_id();
    m->ctx = ctx;
    m->ressource = ressource;
    m->titre = titre;
    menu_h id = m->id;
    k().menus.emplace(id, std::move(m));
    return id;
}

// The root record is created first, then a child with children of its own recurses and is stored
// as a handle. The submenu's record takes the child's id as its ressource, which is what
// sous_menu_de_groupe matches later.
menu_h depuis_modele(contexte_module* ctx, const menu_modele& mod)
{
    menu_h id = nouveau_menu(ctx, mod.id, mod.texte);
    for (const menu_modele& e : mod.enfants) {
        menu_item it;
        it.id = e.id;
        it.genre = e.genre;
        it.texte = e.texte;
        it.actif = !e.inactif;
        it.coche = e.coche;
        if (!e.enfants.empty()) it.sous_menu = depuis_modele(ctx, e);
        men(id).items.push_back(std::move(it));
    }
    return id;
}

// A handle that is not in the table is ignored.
void detruire_arbre(menu_h m)
{
    auto it = k().menus.find(m);
    if (it == k().menus.end()) return;
    std::vector<menu_h> sous;
    // Submenu handles are copied out first because the erase frees the item list. Erasing before
    // recursing also ends the recursion if a menu is reached twice.
    for (auto& i : it->second->items)
        if (i.sous_menu) sous.push_back(i.sous_menu);
    k().menus.erase(it);
    for (menu_h s : sous) detruire_arbre(s);
}

/* Tells the backend that a menu (or a submenu of a window's bar) changed. */
void changer(menu_h m)
{
    // The scan below looks only at items directly on a window's bar; a change two levels down
    // updates its own record alone.
    auto it = k().menus.find(m);
    if (it != k().menus.end()) be().menu_maj(*it->second);
    /* The bar a submenu hangs from redraws too. */
    for (auto& [id, r] : k().menus)
        if (r->fen)
            for (auto& i : r->items)
                if (i.sous_menu == m) be().menu_maj(*r);
}

// A submenu matches by its own ressource or by the id of the item carrying it; the second loop
// falls back on the ids of the commands inside. Each recursive call runs both loops, so a fallback
// match nested under an earlier item is answered before a later sibling is examined.
menu_h sous_menu_de_groupe(menu_h m, int32_t groupe)
{
    menu_rec& r = men(m);
    for (auto& i : r.items) {
        if (!i.sous_menu) continue;
        if (men(i.sous_menu).ressource == groupe || i.id == groupe) return i.sous_menu;
        if (menu_h s = sous_menu_de_groupe(i.sous_menu, groupe)) return s;
    }
    /* A submenu without its own id: the one holding commands of that group. */
    for (auto& i : r.items) {
        if (!i.sous_menu) continue;
        // For example, groupe 0x1200 matches a submenu holding command 0x1234, since clearing the
        // low byte gives 0x1200.
        for (auto& j : men(i.sous_menu).items)
            if (j.genre == MENU_ITEM && !j.sous_menu && (j.id & ~0xFF) == groupe) return i.sous_menu;
    }
    return 0;
}

// Cuts the text at the first tab and drops single '&' marks: "&Open\tCtrl+O" gives "Open", and "A
// && B" gives "A & B".
std::string sans_marques(const std::string& t)
{
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\t') break;
        if (t[i] == '&') {
            // The extra increment skips the second '&' of a pair, which would otherwise be read as
            // a new mark.
            if (i + 1 < t.size() && t[i + 1] == '&') r += '&', ++i;
            continue;
        }
        r += t[i];
    }
    return r;
}

}  // namespace

// This level's items are tried before any submenu, then submenus in order, each to its full depth;
// the first match wins. Separators never match, and `contenant` is written only on success.
menu_item* menu_item_trouver(menu_h m, int32_t id, menu_h* contenant)
{
    auto it = k().menus.find(m);
    if (it == k().menus.end()) return nullptr;
    for (auto& i : it->second->items) {
        if (i.genre == MENU_ITEM && i.id == id) {
            if (contenant) *contenant = m;
            return &i;
        }
    }
    for (auto& i : it->second->items)
        if (i.sous_menu)
            if (menu_item* x = menu_item_trouver(i.sous_menu, id, contenant)) return x;
    return nullptr;
}

}  // namespace gui

using namespace gui;

int menu_get(contexte_module* ctx, menu_h* menu, void* module, int32_t id)
{
    menu_modele m;
    if (!menu_modele_trouver(ctx, module, id, &m))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "menu", std::to_string(id).c_str());
    // The root's ressource is taken from this field, so it is set to the id asked for, whatever
    // the template holds.
    m.id = id;
    *menu = depuis_modele(ctx, m);
    return 0;
}

// The ressource stays 0, which lets menu_set_menu give the menu a group when it is attached.
int menu_creer_avec_texte(contexte_module* ctx, menu_h* menu, const char* texte, int)
{
    *menu = nouveau_menu(ctx, 0, texte ? texte : "");
    return 0;
}

void menu_detruire(menu_h menu)
{
    // Windows showing this menu let go of it before the records are erased, so that no live window
    // keeps a dead handle.
    for (auto& [id, f] : k().fenetres)
        if (f->menu == menu && !f->detruite) {
            f->menu = 0;
            be().fenetre_maj(*f, MAJ_MENU);
        }
    detruire_arbre(menu);
}

void menu_ajouter(menu_h menu, int position, int32_t id, int genre, int coche, const char* texte, menu_h sous,
                  intptr_t extra)
{
    menu_rec& r = men(menu);
    menu_item i;
    i.id = id;
    i.genre = genre == MENU_SEPARATEUR ? MENU_SEPARATEUR : MENU_ITEM;
    i.coche = coche != 0;
    i.texte = texte ? texte : "";
    i.sous_menu = sous;
    i.extra = extra;
    // With three items, position 1 inserts before the second, while 3 and -1 both append.
    if (position < 0 || size_t(position) >= r.items.size()) r.items.push_back(std::move(i));
    else r.items.insert(r.items.begin() + position, std::move(i));
    changer(menu);
}

int menu_enlever(menu_h menu, int32_t id)
{
    menu_h contenant = 0;
    menu_item* i = menu_item_trouver(menu, id, &contenant);
    if (!i) return 0;
    menu_rec& r = men(contenant);
    size_t pos = size_t(i - r.items.data());
    // The handle is read before the erase, which invalidates `i`.
    menu_h sous = i->sous_menu;
    r.items.erase(r.items.begin() + std::ptrdiff_t(pos));
    if (sous) detruire_arbre(sous);
    changer(contenant);
    return 1;
}

// Working by position, this can also remove separators, which a search by id does not find.
int menu_retirer(menu_h menu, int position)
{
    menu_rec& r = men(menu);
    if (position < 0 || size_t(position) >= r.items.size()) return 0;
    menu_h sous = r.items[size_t(position)].sous_menu;
    r.items.erase(r.items.begin() + position);
    if (sous) detruire_arbre(sous);
    changer(menu);
    return 1;
}

int menu_existe(menu_h menu) { return menu && k().menus.count(menu) ? 1 : 0; }

int menu_valid_id(menu_h menu, int32_t id)
{
    return menu_item_trouver(menu, id) ? 1 : 0;
}

void menu_activer(menu_h menu, int32_t id, int actif)
{
    menu_h c = 0;
    // The backend is told only when the state really changes; an unknown id is ignored.
    if (menu_item* i = menu_item_trouver(menu, id, &c); i && i->actif != (actif != 0)) {
        i->actif = actif != 0;
        changer(c);
    }
}

int menu_est_actif(menu_h menu, int32_t id)
{
    menu_item* i = menu_item_trouver(menu, id);
    return i && i->actif ? 1 : 0;
}

// Only the group's direct items change, not those of deeper submenus, and the backend is told once
// after the loop.
void menu_activer_tous_les_item(menu_h menu, int32_t groupe, int actif)
{
    menu_h s = sous_menu_de_groupe(menu, groupe);
    if (!s) return;
    for (auto& i : men(s).items)
        if (i.genre == MENU_ITEM) i.actif = actif != 0;
    changer(s);
}

void menu_marquer(menu_h menu, int32_t id, int coche)
{
    menu_h c = 0;
    if (menu_item* i = menu_item_trouver(menu, id, &c); i && i->coche != (coche != 0)) {
        i->coche = coche != 0;
        changer(c);
    }
}

int menu_est_marque(menu_h menu, int32_t id)
{
    menu_item* i = menu_item_trouver(menu, id);
    return i && i->coche ? 1 : 0;
}

int menu_get_menu(menu_h menu, int32_t groupe, menu_h* sous_menu)
{
    *sous_menu = sous_menu_de_groupe(menu, groupe);
    return *sous_menu ? 1 : 0;
}

int menu_set_menu(menu_h menu, int32_t id, menu_h sous_menu)
{
    menu_h c = 0;
    menu_item* i = menu_item_trouver(menu, id, &c);
    if (!i) return 0;
    // The old submenu is destroyed with its tree, unless the same handle is being set again, since
    // that would destroy the menu being attached. Passing 0 therefore removes and destroys it.
    if (i->sous_menu && i->sous_menu != sous_menu) detruire_arbre(i->sous_menu);
    i->sous_menu = sous_menu;
    // Only a menu without a group takes the item's id; one loaded from a template with a nonzero
    // id keeps its own.
    if (sous_menu && men(sous_menu).ressource == 0) men(sous_menu).ressource = id;
    changer(c);
    return 1;
}

// An unknown id gives 0, the same answer as an enabled, unmarked item without a submenu.
uint32_t menu_get_style(menu_h menu, int32_t id)
{
    menu_item* i = menu_item_trouver(menu, id);
    if (!i) return 0;
    return (i->actif ? 0u : MENU_STYLE_INACTIF) | (i->sous_menu ? MENU_STYLE_POPUP : 0u) |
           (i->coche ? MENU_STYLE_MARQUE : 0u);
}

intptr_t menu_get_extra(menu_h menu, int32_t id)
{
    menu_item* i = menu_item_trouver(menu, id);
    return i ? i->extra : 0;
}

void menu_set_extra(menu_h menu, int32_t id, intptr_t extra)
{
    if (menu_item* i = menu_item_trouver(menu, id)) i->extra = extra;
}

int menu_get_nb_item(menu_h menu)
{
    return int(men(menu).items.size());
}

// Answers 0 both for a separator and for a position out of range.
int32_t menu_get_id(menu_h menu, int position)
{
    menu_rec& r = men(menu);
    if (position < 0 || size_t(position) >= r.items.size()) return 0;
    const menu_item& i = r.items[size_t(position)];
    return i.genre == MENU_SEPARATEUR ? 0 : i.id;
}

// Answers the full length even when the copy is cut: a 10-byte text in a 5-byte buffer copies 4
// bytes and a terminator, and answers 10. An unknown id writes an empty string and answers -1.
int menu_get_texte(menu_h menu, int32_t id, char* tampon, size_t taille)
{
    menu_item* i = menu_item_trouver(menu, id);
    std::string t = i ? i->texte : std::string();
    if (tampon && taille) {
        size_t n = std::min(taille - 1, t.size());
        std::memcpy(tampon, t.data(), n);
        tampon[n] = 0;
    }
    return i ? int(t.size()) : -1;
}

void menu_set_texte(menu_h menu, int32_t id, const char* texte)
{
    menu_h c = 0;
    if (menu_item* i = menu_item_trouver(menu, id, &c)) {
        i->texte = texte ? texte : "";
        changer(c);
    }
}

int32_t fen_menu_contexte(fenetre f, int32_t item, const point* pos, int, menu_h menu, int)
{
    fen(f);
    men(menu);
    int32_t choisi = 0;
    // A prepared answer takes precedence over the screen; with neither, nothing is chosen.
    if (reponse_menu_suivante(choisi)) {
        menu_item* i = menu_item_trouver(menu, choisi);
        // A prepared choice counts only if it names an enabled item of this menu without a
        // submenu; otherwise it becomes 0, as if the menu had been closed.
        if (!i || !i->actif || i->sous_menu) choisi = 0;
        journaliser("menu", men(menu).titre, "", 0, 0, choisi);
    } else if (be().a_ecran()) {
        choisi = be().menu_contexte(f, menu, pos ? *pos : point{-1, -1});
    } else {
        journaliser("menu", men(menu).titre, "", 0, 0, 0);
    }
    fen_evt e;
    if (choisi) {
        e.w[0] = EV_POPUP_COMMANDE;
        e.w[1] = item;
        e.w[2] = choisi;
    } else {
        e.w[0] = EV_MENU_FERME;
    }
    // The window is checked again because the menu has run since the first lookup; the choice is
    // returned even when no event is sent.
    if (fen_si(f)) fm_send(f, &e);
    return choisi;
}

int fen_tooltip_from_menu(fenetre f, fen_evt* e)
{
    int32_t id = int32_t(e->w[2]);
    char* tampon = reinterpret_cast<char*>(e->w[3]);
    size_t taille = size_t(e->w[4]);
    menu_item* i = nullptr;
    // Climbs from the window through its parents until a menu holding the id is found, then tries
    // the desktop's menu.
    for (fenetre x = f; x && !i; x = fen_si(x) ? fen(x).parent : 0)
        if (fen_si(x) && fen(x).menu) i = menu_item_trouver(fen(x).menu, id);
    if (!i && k().bureau && fen_si(k().bureau) && fen(k().bureau).menu)
        i = menu_item_trouver(fen(k().bureau).menu, id);
    if (!i || !tampon || !taille) return 0;
    std::string t = sans_marques(i->texte);
    size_t n = std::min(taille - 1, t.size());
    std::memcpy(tampon, t.data(), n);
    tampon[n] = 0;
    return 1;
}
