/*
** modeller/diagram/palettes/pages_dlg.cpp  --  Go to Page and Drawing Size
**
** Pages are numbered down each column, then column after column, from the
** drawing's left edge and its bottom edge (y grows upwards).  The page last
** asked for is remembered for the run and falls back to 1 when the grid has
** shrunk below it.  Drawing Size never offers fewer pages than the objects
** need nor more than the largest sheet holds in whole pages.
**
** Interface (palettes.h):  page_chercher_dlg, page_rect_calculer, taille_dessin_dlg,
**                          taille_dessin_bornes
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Items 1 and 2 are tested as literals in the procedures below: 1 confirms, and 2 cancels the page
// search. Number 4 names the input of both dialogs, the page field in one and the page grid in the
// other.
enum : int32_t { I_PAGE = 4, I_NOMBRE = 7 };
enum : int32_t { I_SURFACE = 4, I_PAGES = 9, I_UNITE = 7, I_TAILLE = 10 };

// Numbered from 1 and shared by all diagram windows, so opening the dialog on a drawing with fewer
// pages resets it for the others too.
uint32_t g_page = 1;

// Lives on the stack of page_chercher_dlg while the dialog holds a pointer to it, which works only
// because the dialog is modal.
struct recherche {
    uint32_t nb;
    uint32_t page;
    int confirme;
};

/* An unsigned number of at most nine digits, else 0. */
uint32_t lire_page(fenetre dlg)
{
    char t[32] = {};
    dlg_get_libelle(dlg, I_PAGE, t, sizeof t);
    uint32_t n = 0;
    int chiffres = 0;
    for (const char* p = t; *p; ++p) {
        // Nine digits keep n at 999999999 or less, so it cannot overflow 32 bits. Since pages
        // start at 1, 0 can stand for a bad entry; an empty field gives 0 as well.
        if (*p < '0' || *p > '9' || ++chiffres > 9) return 0;
        n = n * 10 + uint32_t(*p - '0');
    }
    return n;
}

int recherche_proc(fenetre dlg, fen_evt* e)
{
    auto* r = reinterpret_cast<recherche*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        if (e->w[1]) {
            // The creation data is the address of a pointer, not of the structure, hence the
            // double indirection. Slot 0 keeps the pointer for the later events.
            r = *reinterpret_cast<recherche* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(r));
        }
        if (!r) return 1;
        dlg_set_libelle(dlg, I_PAGE, std::to_string(r->page).c_str());
        dlg_set_libelle(dlg, I_NOMBRE, std::to_string(r->nb).c_str());
        dlg_set_focus(dlg, I_PAGE);
        return 1;
    case EV_CARACTERE_ITEM: {
        const int car = int(e->w[2]);
        // Codes below the space pass, so editing keys such as backspace still work. This filters
        // single keystrokes only; lire_page checks the whole text again.
        if (e->w[1] == I_PAGE && car >= ' ' && (car < '0' || car > '9')) {
            sys_beep();
            return 1;
        }
        return 0;
    }
    case EV_ITEM:
        if (!r) return dlg_defaut(dlg, e);
        if (e->w[1] == 1) {
            const uint32_t p = lire_page(dlg);
            // A page outside 1..nb leaves the dialog open and r untouched, even though the edit
            // branch below also disables the button.
            if (p < 1 || p > r->nb) {
                sys_beep();
                return 1;
            }
            r->page = p;
            r->confirme = 1;
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[1] == 2) {
            r->confirme = 0;
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[1] == I_PAGE) {
            const uint32_t p = lire_page(dlg);
            dlg_enable_item(dlg, 1, p >= 1 && p <= r->nb ? 1 : 0);
            return 1;
        }
        return dlg_defaut(dlg, e);
    default:
        return dlg_defaut(dlg, e);
    }
}

struct taille_etat {
    taille_dessin* t;
    point minimum, maximum;
    int confirme;
};

// Shows the page count and the total size, computed in floating point so that fractions survive.
// With unite 1, 2 x 1 pages of 21000 by 29700 read "2 x 1" and "42.00 x 29.70"; any other unit
// divides by 2540.
void taille_afficher(fenetre dlg, taille_etat* s, const point& pages)
{
    char t[64];
    std::snprintf(t, sizeof t, "%ld x %ld", long(pages.x), long(pages.y));
    dlg_set_libelle(dlg, I_PAGES, t);
    const double diviseur = s->t->unite == 1 ? 1000.0 : 2540.0;
    std::snprintf(t, sizeof t, "%.2f x %.2f", pages.x * (s->t->page.x / diviseur), pages.y * (s->t->page.y / diviseur));
    dlg_set_libelle(dlg, I_TAILLE, t);
}

int taille_proc(fenetre dlg, fen_evt* e)
{
    auto* s = reinterpret_cast<taille_etat*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        if (e->w[1]) {
            s = *reinterpret_cast<taille_etat* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(s));
        }
        if (!s) return 1;
        dlg_init_surface(dlg, I_SURFACE, &s->t->page, &s->minimum, &s->t->pages, &s->maximum);
        dlg_set_libelle(dlg, I_UNITE, dg::liste(LISTE_UNITES, s->t->unite == 1 ? 0 : 1).c_str());
        {
            point choix{};
            // The labels are filled from what the control holds, not from t->pages, so they agree
            // with the grid from the start.
            dlg_get_surface(dlg, I_SURFACE, &choix);
            taille_afficher(dlg, s, choix);
        }
        return 1;
    case EV_ITEM:
        if (!s) return dlg_defaut(dlg, e);
        if (e->w[1] == I_SURFACE) {
            point choix{};
            dlg_get_surface(dlg, I_SURFACE, &choix);
            taille_afficher(dlg, s, choix);
            return 1;
        }
        if (e->w[1] == 1) {
            // The caller's page count changes only here; closing the dialog any other way leaves
            // it as it was and confirme at 0.
            dlg_get_surface(dlg, I_SURFACE, &s->t->pages);
            s->confirme = 1;
            dlg_terminer(dlg);
            return 1;
        }
        return dlg_defaut(dlg, e);
    default:
        return dlg_defaut(dlg, e);
    }
}

}  // namespace

// Turns a page number into its rectangle; 0 or less counts as page 1, and a number past the grid
// is not limited. With 3 rows, pages of 100 by 200, x1 = 0 and a bottom edge at 600, page 5 gives
// n = 4, column 1, row 1, hence {100, 200, 200, 400}.
rect page_rect_calculer(const fen_repres* f, int32_t page)
{
    const int32_t bas = f->nb_pages.y > 0 ? f->nb_pages.y : 1;
    const int32_t n = page > 0 ? page - 1 : 0;
    const int32_t colonne = n / bas, rang = n % bas;
    // The product is taken in 64 bits so that a far column cannot overflow before the drawing's
    // origin is added.
    const int32_t gauche = int32_t(int64_t(colonne) * f->page.x + f->dessin.x1);
    /* The drawing's bottom edge is the larger y of its rectangle. */
    const int32_t fond = std::max(f->dessin.y1, f->dessin.y2);
    const int32_t b = int32_t(fond - int64_t(rang) * f->page.y);
    return rect{gauche, b - f->page.y, gauche + f->page.x, b};
}

void page_chercher_dlg(fen_repres* f)
{
    recherche r{};
    // An empty dimension counts as one page, so page 1 is always valid.
    r.nb = uint32_t(std::max(1, f->nb_pages.x)) * uint32_t(std::max(1, f->nb_pages.y));
    if (g_page > r.nb) g_page = 1;
    r.page = g_page;
    recherche* donnees = &r;
    fenetre dlg = 0;
    fenetre parent = fen_get_top(dg::ctx(), FEN_BUREAU);
    if (dlg_creer2(dg::ctx(), &dlg, parent, nullptr, DLG_PAGE_CHERCHER, DLG_MODAL, &recherche_proc, sizeof donnees,
                   &donnees) != 0 ||
        !r.confirme)
        return;
    // Reached only after a confirmed choice, so a cancelled dialog keeps the remembered page.
    g_page = r.page;
    const rect cible = page_rect_calculer(f, int32_t(r.page));
    dg::transaction(f->base, nullptr, [&] { port_visible_placer(f, &cible, 0); });
}

// Pages are counted from the origin, to the right and towards negative y, and both minimums round
// up. With pages of 100 by 100, objects reaching x2 = 250 and y = -150 need (250 + 99) / 100 = 3
// columns and (100 + 150 - 1) / 100 = 2 rows.
void taille_dessin_bornes(const taille_dessin& t, point* minimum, point* maximum)
{
    const int32_t w = std::max(1, t.page.x), h = std::max(1, t.page.y);
    const int64_t droite = t.objets.x2, haut = std::min(t.objets.y1, t.objets.y2);
    minimum->x = int32_t(std::max<int64_t>(1, (droite + w - 1) / w));
    minimum->y = int32_t(std::max<int64_t>(1, (int64_t(h) - haut - 1) / h));
    const int64_t largeur_max = std::strtol(dg::liste(LISTE_FEUILLE_MAX, 0).c_str(), nullptr, 10);
    const int64_t hauteur_max = std::strtol(dg::liste(LISTE_FEUILLE_MAX, 1).c_str(), nullptr, 10);
    // Rounds down to whole pages. List text that is not a number reads as 0 and still gives one
    // page.
    maximum->x = int32_t(std::max<int64_t>(1, largeur_max / w));
    maximum->y = int32_t(std::max<int64_t>(1, hauteur_max / h));
    // The sheet limit wins over the objects: if they need 5 columns and the sheet holds 4, both
    // bounds become 4, so the range is never inverted.
    minimum->x = std::min(minimum->x, maximum->x);
    minimum->y = std::min(minimum->y, maximum->y);
}

// Returns 1 only when the user confirmed; a dialog that cannot be created counts as a cancel.
int taille_dessin_dlg(fenetre parent, taille_dessin* t)
{
    taille_etat s{t, {}, {}, 0};
    taille_dessin_bornes(*t, &s.minimum, &s.maximum);
    taille_etat* donnees = &s;
    fenetre dlg = 0;
    if (dlg_creer2(dg::ctx(), &dlg, parent, nullptr, DLG_TAILLE_DESSIN, DLG_MODAL, &taille_proc, sizeof donnees, &donnees) !=
        0)
        return 0;
    return s.confirme;
}

void taille_dessin_commande(fen_repres* f)
{
    bd_base* base = f->base;
    data_base_switch(base);
    taille_dessin t{};
    t.page = f->page;
    t.page_montre = f->page_montre;
    t.pages = f->nb_pages;
    bool premier = true;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        rect r{};
        if (!dg::lire_rect(base, &g, dg::attr("rep_graphique", "surf"), &r)) continue;
        // The first rectangle replaces the zeroed one instead of joining it, otherwise the origin
        // would always be part of the extent. {50, -80, 120, -20} then {10, -200, 60, -150} give
        // {10, -200, 120, -20}. Without objects the extent stays zero and the minimum is one page.
        t.objets = premier ? r : rect{std::min(t.objets.x1, r.x1), std::min(t.objets.y1, r.y1), std::max(t.objets.x2, r.x2),
                                      std::max(t.objets.y2, r.y2)};
        premier = false;
    }
    ii_enum_fin(&e);
    modele_unite_lire(base, &f->repres, &t.unite);
    if (!taille_dessin_dlg(f->fenetre, &t)) return;
    // The transaction opens only after the dialog has closed with a confirmation, so a cancel
    // writes nothing to the base.
    dg::transaction(base, nullptr, [&] { dg::ecrire_point(base, &f->diagramme, dg::ad("nb_page"), t.pages); });
}
