/*
** platform/base/gui/toolbar.cpp  --  toolbars: buttons that send menu commands
**
** A button carries a command id; pressing it sends that command the way
** the menu would (active child first, then the desktop), provided the
** button is enabled after the toolbar state event (51).
**
** Interface (menu.h):  toolbar_create_default, toolbar_detruire,
**                      toolbar_montrer, toolbar_est_montre,
**                      toolbar_get_nb_item, toolbar_get_id, toolbar_set_etat,
**                      toolbar_get_etat, toolbar_add_bitmap, toolbar_add_items
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

namespace gui {

namespace {

// An unknown handle raises ERR_PRECONDITION, so callers use the result unchecked. The reference
// lasts until toolbar_detruire erases the record.
toolbar_rec& tb(toolbar_h t)
{
    auto it = k().toolbars.find(t);
    if (it == k().toolbars.end()) raise_erreur_avec_msg(nullptr, ERR_PRECONDITION, "toolbar");
    return *it->second;
}

toolbar_item* bouton(toolbar_rec& t, int32_t id)
{
    // An id of 0 never matches, even if an item carries it; with duplicate ids the first item
    // wins.
    for (auto& i : t.items)
        if (i.id == id && id) return &i;
    return nullptr;
}

}  // namespace

void menu_etat_demander(fenetre bureau)
{
    /* First, so that a window that keeps its own Edit items has the last word. */
    if (fen_rec* b = fen_si(bureau)) edition_menu_maj(b->ctx, b->menu);
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    if (fen_si(bureau)) livrer(bureau, e);
    fenetre a = 0;
    // The desktop is looked up again because handling the first event may have closed it.
    if (fen_si(bureau) && fen_get_active(bureau, &a) && a) {
        e = fen_evt();
        e.w[0] = EV_MENU_ETAT;
        livrer(a, e);
    }
}

// Returns 1 once the command has been routed, 0 if the button is absent or disabled or the desktop
// is gone.
int toolbar_presser(toolbar_rec& t, int32_t id)
{
    fenetre bureau = t.fen ? t.fen : k().bureau;
    fen_evt e;
    e.w[0] = EV_BARRE_ETAT;
    if (fen_si(bureau)) livrer(bureau, e);
    fenetre a = 0;
    if (fen_si(bureau) && fen_get_active(bureau, &a) && a) {
        e = fen_evt();
        e.w[0] = EV_BARRE_ETAT;
        livrer(a, e);
    }
    // Looked up only after both events: a handler may change the button's state, or add items and
    // so move the vector's storage.
    toolbar_item* i = bouton(t, id);
    if (!i || !(i->etat & TOOLBAR_ACTIF) || !fen_si(bureau)) return 0;
    commande_router(bureau, id);
    return 1;
}

}  // namespace gui

using namespace gui;

int toolbar_create_default(contexte_module* ctx, toolbar_h* t, const int32_t* ids, int nb)
{
    auto r = std::make_unique<toolbar_rec>();
    r->id = nouvel_id();
    r->ctx = ctx;
    r->fen = k().bureau;
    if (ids) {
        // A negative nb means the list ends at a 0: {5, 7, 0} with -1 gives two items, with images
        // 0 and 1. With nb = 3 the 0 becomes an item too.
        for (int i = 0; nb < 0 ? ids[i] != 0 : i < nb; ++i) {
            toolbar_item it;
            it.id = ids[i];
            it.image = i;
            r->items.push_back(it);
        }
    }
    toolbar_h id = r->id;
    k().toolbars.emplace(id, std::move(r));
    *t = id;
    be().toolbar_maj(tb(id));
    return 0;
}

void toolbar_detruire(toolbar_h t)
{
    auto it = k().toolbars.find(t);
    if (it == k().toolbars.end()) return;
    // The backend is told to hide the toolbar while its record still exists. An unknown handle is
    // ignored here, not raised.
    it->second->montre = false;
    be().toolbar_maj(*it->second);
    k().toolbars.erase(it);
}

void toolbar_montrer(toolbar_h t, int montrer)
{
    toolbar_rec& r = tb(t);
    r.montre = montrer != 0;
    be().toolbar_maj(r);
}

int toolbar_est_montre(toolbar_h t) { return tb(t).montre ? 1 : 0; }
int toolbar_get_nb_item(toolbar_h t) { return int(tb(t).items.size()); }

int32_t toolbar_get_id(toolbar_h t, int position)
{
    toolbar_rec& r = tb(t);
    return position >= 0 && size_t(position) < r.items.size() ? r.items[size_t(position)].id : 0;
}

void toolbar_set_etat(toolbar_h t, int32_t id, uint32_t masque, uint32_t etat)
{
    toolbar_rec& r = tb(t);
    toolbar_item* i = bouton(r, id);
    if (!i) return;
    // Only bits in masque change: state 0101 with masque 0011 and etat 0010 becomes 0110.
    uint32_t nouveau = (i->etat & ~masque) | (etat & masque);
    // An unchanged state skips the backend update.
    if (nouveau == i->etat) return;
    i->etat = nouveau;
    be().toolbar_maj(r);
}

uint32_t toolbar_get_etat(toolbar_h t, int32_t id)
{
    toolbar_item* i = bouton(tb(t), id);
    // 0 means either no such button or no state bits set.
    return i ? i->etat : 0;
}

int toolbar_add_bitmap(toolbar_h t, uint32_t pixmap)
{
    toolbar_rec& r = tb(t);
    r.images.push_back(pixmap);
    be().toolbar_maj(r);
    return int(r.images.size()) - 1;
}

void toolbar_add_items(toolbar_h t, const int32_t* ids, int nb, uint32_t style)
{
    toolbar_rec& r = tb(t);
    for (int i = 0; i < nb; ++i) {
        toolbar_item it;
        it.id = ids[i];
        it.style = style;
        // Numbering continues from the items already present: with three there, the first new one
        // gets image 3.
        it.image = int32_t(r.items.size());
        r.items.push_back(it);
    }
    be().toolbar_maj(r);
}
