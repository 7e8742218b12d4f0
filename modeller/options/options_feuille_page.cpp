/*
** modeller/options/options_feuille_page.cpp  --  the Sheet page: its items over the page's values
**
** Lengths are shown and typed in the representation's unit; what is kept
** is always drawing units, so switching the unit rewrites the fields and
** never the grid.  A grid pair is taken only when both fields hold a length
** (a 0 while the user is still typing changes nothing).
**
** Interface (options_int.h):  options_feuille_proc, options_feuille_liberer
*/
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/dlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Moves values between the Sheet page's items and the feuille block of its row. rec_de finds the
// row and fills the block on first use; rafraichir copies the block into the items, and the item
// and combo events carry changes the other way. Nothing here writes to the repository: a change
// stays in the block and enables Apply. grille_valide holds the last grid pair shown or taken, so
// that an unchanged pair can be told from a new one.
constexpr int32_t ITEM_PAGES = 4, ITEM_APERCU = 5, ITEM_POSITION = 6, ITEM_ACTIVE = 13, ITEM_MONTRE = 14,
                  ITEM_X = 15, ITEM_Y = 17, ITEM_UNITE = 21;
constexpr uint32_t LISTE_UNITES = 9014, LISTE_POSITIONS = 9016;
constexpr int32_t BITMAP_APERCU = 9020;
/* The base library's pen mode for pictures copied as they stand. */
constexpr int MODE_APERCU = 1;

options_page_rec* rec_de(fenetre page)
{
    options_page_rec* p = options_page_de(page, DLG_OPT_FEUILLE);
    // The same flag is used by the sheet's own handlers, so whichever comes first reads the values
    // and the other keeps them, with the user's edits.
    if (p && !p->feuille_construite) {
        options_feuille_bloc_creer(p->f, &p->feuille);
        p->feuille_construite = true;
    }
    return p;
}

int32_t unite(const options_page_rec* p) { return p->feuille.unite == UNITE_POUCE ? UNITE_POUCE : UNITE_CM; }

point grille(const options_page_rec* p)
{
    point g{};
    // A null grid reads as {0, 0}, a pair that grille_valider refuses.
    if (!(p->feuille.grille.flags & BD_VAL_NUL)) std::memcpy(&g, bd_val(&p->feuille.grille), sizeof g);
    return g;
}

void longueur_montrer(fenetre page, int32_t item, int32_t unites, int32_t u)
{
    double d = 0;
    unite_depuis_dessin(&d, unites, u);
    char t[64];
    std::snprintf(t, sizeof t, "%.6g", d);
    dlg_set_libelle(page, item, t);
}

/* A field read in the unit: drawing units, capped (the field then shows the cap). */
int32_t longueur_lire(fenetre page, int32_t item, int32_t u)
{
    const std::string t = dlg_libelle(page, item);
    std::string n = t;
    // A decimal comma is accepted: "1,5" becomes "1.5" before strtod reads it.
    for (char& c : n)
        if (c == ',') c = '.';
    char* fin = nullptr;
    const double d = std::strtod(n.c_str(), &fin);
    // No number at all gives 0, which makes grille_prendre drop the whole pair.
    if (fin == n.c_str()) return 0;
    bool plafonne = false;
    const int32_t x = grille_saisir(d, u, &plafonne);
    if (plafonne) longueur_montrer(page, item, x, u);
    return x;
}

void rafraichir(fenetre page, options_page_rec* p)
{
    const point g = grille(p);
    /* The fields now show the block's pair (Load may have changed it): a pair typed next is compared with it. */
    p->grille_valide = g;
    longueur_montrer(page, ITEM_X, g.x, unite(p));
    longueur_montrer(page, ITEM_Y, g.y, unite(p));
    dlg_set_sel_boite(page, ITEM_X, 0, -1);
    dlg_set_porte(page, ITEM_PAGES, opt::mot(p->feuille.page_montre) != 0);
    dlg_set_porte(page, ITEM_ACTIVE, opt::mot(p->feuille.grille_active) != 0);
    dlg_set_porte(page, ITEM_MONTRE, opt::mot(p->feuille.grille_montre) != 0);
    dlg_combo_set_sel(page, ITEM_UNITE, unite(p) == UNITE_CM ? 0 : 1);
    dlg_combo_set_sel(page, ITEM_POSITION, no_page_pos_indice(opt::mot(p->feuille.no_page_pos)));
    dlg_inval_item(page, ITEM_APERCU);
}

void grille_prendre(fenetre page, options_page_rec* p)
{
    const int32_t x = longueur_lire(page, ITEM_X, unite(p)), y = longueur_lire(page, ITEM_Y, unite(p));
    point g{};
    if (!grille_valider(x, y, &g)) return;
    // An event that leaves the pair as it was neither touches the block nor enables Apply.
    if (g == p->grille_valide) return;
    p->grille_valide = g;
    // A grid that was null becomes a real value: the flag is cleared and a missing type filled in
    // along with the bytes.
    p->feuille.grille.flags &= ~uint32_t(BD_VAL_NUL);
    if (!p->feuille.grille.type) p->feuille.grille.type = dg::ad("grille")->pmtype;
    std::memcpy(bd_val(&p->feuille.grille), &g, sizeof g);
    opt::appliquer_permettre(page);
}

void apercu_dessiner(options_page_rec* p, port_h port, const rect& r)
{
    const int32_t i = no_page_pos_indice(opt::mot(p->feuille.no_page_pos));
    // Each position's picture is loaded when first drawn and then kept in the row until
    // options_feuille_liberer. The index runs from 0 to 6, so apercus needs seven places.
    if (!p->apercus[i]) pixmap_load(opt::ctx(), &p->apercus[i], nullptr, BITMAP_APERCU + i);
    if (!p->apercus[i]) return;
    point t{};
    pixmap_get_taille(p->apercus[i], &t);
    const int32_t cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
    // The far edges are the near edges plus the size, so an odd size is not cut by the halving: a
    // width of 5 around 10 goes from 8 to 13.
    const rect place{cx - t.x / 2, cy - t.y / 2, cx - t.x / 2 + t.x, cy - t.y / 2 + t.y};
    /* The picture goes on as it is whatever mode the page's port was left in. */
    const int avant = g_get_pen_mode(port);
    g_set_pen_mode(port, MODE_APERCU);
    pixmap_dessiner(port, p->apercus[i], &place);
    g_set_pen_mode(port, avant);
}

// Both decimal signs are let in because longueur_lire takes either. A minus sign is not, since a
// grid length must be above zero.
bool caractere_reel(int c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'e' || c == 'E' || c == '+'; }

}  // namespace

void options_feuille_liberer(options_page_rec* p)
{
    // Taken by reference so that each handle is zeroed once destroyed; a second call then frees
    // nothing and a later drawing loads the picture again.
    for (pixmap_h& x : p->apercus)
        if (x) {
            pixmap_detruire(x);
            x = 0;
        }
}

int options_feuille_proc(fenetre page, fen_evt* e)
{
    options_page_rec* p = rec_de(page);
    if (!p) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        dlg_combo_vider(page, ITEM_UNITE);
        for (uint32_t i = 0; i < 2; ++i) dlg_combo_ajouter(page, ITEM_UNITE, opt::liste(LISTE_UNITES, i).c_str(), i + 1);
        dlg_combo_vider(page, ITEM_POSITION);
        // Entries must be added in index order, because rafraichir and EV_COMBO use the entry's
        // place in the list as the index of its word.
        for (uint32_t i = 0; i < 7; ++i)
            dlg_combo_ajouter(page, ITEM_POSITION, opt::liste(LISTE_POSITIONS, i).c_str(), no_page_pos_mot(int32_t(i)));
        rafraichir(page, p);
        return 1;
    case EV_ACTIVER:
        rafraichir(page, p);
        return 1;
    case EV_CARACTERE_ITEM:
        if (e->w[1] != ITEM_X && e->w[1] != ITEM_Y) return 0;
        // Answers 1, which marks the event as handled, for a character that has no place in a
        // length.
        return caractere_reel(int(e->w[2])) ? 0 : 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        bd_valeur* v = item == ITEM_PAGES ? &p->feuille.page_montre : item == ITEM_ACTIVE ? &p->feuille.grille_active
                     : item == ITEM_MONTRE ? &p->feuille.grille_montre : nullptr;
        if (v) {
            opt::poser(v, nullptr, uint32_t(dlg_get_porte(page, item)));
            opt::appliquer_permettre(page);
            return 1;
        }
        if (item == ITEM_X || item == ITEM_Y) {
            grille_prendre(page, p);
            return 1;
        }
        return 0;
    }
    case EV_COMBO: {
        const int32_t item = int32_t(e->w[1]);
        const int32_t sel = dlg_combo_get_sel(page, item);
        // No selection counts as handled and changes nothing.
        if (sel < 0) return 1;
        if (item == ITEM_UNITE) {
            const uint32_t u = sel == 0 ? UNITE_CM : UNITE_POUCE;
            if (u == p->feuille.unite) return 1;
            p->feuille.unite = u;
            const point g = grille(p);
            longueur_montrer(page, ITEM_X, g.x, unite(p));
            longueur_montrer(page, ITEM_Y, g.y, unite(p));
        } else if (item == ITEM_POSITION) {
            const uint32_t mot = no_page_pos_mot(sel);
            // The null flag is tested too: choosing an entry whose word equals the one read from a
            // null attribute must still store a real value.
            if (mot == opt::mot(p->feuille.no_page_pos) && !(p->feuille.no_page_pos.flags & BD_VAL_NUL)) return 1;
            opt::poser(&p->feuille.no_page_pos, nullptr, mot);
            dlg_inval_item(page, ITEM_APERCU);
        } else {
            return 0;
        }
        opt::appliquer_permettre(page);
        return 1;
    }
    case EV_ITEM_DESSINER:
        if (e->w[1] != ITEM_APERCU) return 0;
        apercu_dessiner(p, port_h(e->w[2]), rect{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])});
        return 1;
    default:
        return 0;
    }
}
