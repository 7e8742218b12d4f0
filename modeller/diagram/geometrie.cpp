/*
** modeller/diagram/geometrie.cpp  --  pages, the fit reduction, zoom commands and the geometry pass
**
** A diagram is a sheet of pages shown at an integer-ratio reduction n/d.
** All of it is diagram attributes; this file reads them into the record
** and computes what follows (drawing rectangle, fit reduction, margins).
** Values read from a model are bounded before anything divides or loops
** by them: a page size, page count, grid step or zoom term below 1, a zoom
** past 1000, or a sheet past the maximal one takes its default.  Products
** of units are formed in 64 bits.
**
** Interface (diagramme.h):  repres_geometrie_lire, repres_geometrie_calculer,
**     zoom_ajuste_calculer, fraction_reduire, zoom_calculer, zoom_commande,
**     geometrie_maj, port_visible_placer, pages_recalculer, feuille_max,
**     modele_unite_lire
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/print/format_imp.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// Stands in for an absent page size and for one that page_bornee rejects, so later code can divide
// by a page side without testing it.
constexpr point PAGE_DEFAUT{21590, 27940};
// Limits used when the LISTE_FEUILLE_MAX texts give no usable number. With the default page they
// allow 50 by 29 pages: 1091200 / 21590 gives 50 and 825600 / 27940 gives 29.
constexpr int64_t LARGEUR_MAX_DEFAUT = 1091200, HAUTEUR_MAX_DEFAUT = 825600;
constexpr int32_t ZOOM_MAX = 1000;

// The limit is parsed from a string resource. A text that does not start with a number, or whose
// number is below 1, gives the default; characters after the digits are ignored.
int64_t maximum_liste(uint32_t index, int64_t defaut)
{
    std::string t = dg::liste(LISTE_FEUILLE_MAX, index);
    char* fin = nullptr;
    long long v = std::strtoll(t.c_str(), &fin, 10);
    return (fin == t.c_str() || v < 1) ? defaut : v;
}

// Both sides are replaced together: a page of 0 by 5000 becomes the whole default page, not a mix
// of the two.
point page_bornee(point p) { return (p.x < 1 || p.y < 1) ? PAGE_DEFAUT : p; }

/* Page counts past the maximal sheet, or below one, take the default. */
point pages_bornees(point n, const point& page)
{
    // One bad axis resets both counts. With the default page and limits, 60 by 2 pages are 1295400
    // wide, past the 1079500 that feuille_max allows, so the result is 1 by 1.
    if (n.x < 1 || n.y < 1) return point{1, 1};
    point m = feuille_max(page);
    if (int64_t(n.x) * page.x > m.x || int64_t(n.y) * page.y > m.y) return point{1, 1};
    return n;
}

// The tests on the terms come first because the last one divides by z.y. The division drops the
// remainder, so 2001/2 still passes as 1000 while 1001/1 does not.
bool zoom_valide(const point& z) { return z.x >= 1 && z.y >= 1 && z.x / z.y <= ZOOM_MAX; }

// Reductions are compared through this whole number, rounded up, so that 3/2 and 2/1 count as
// equal when a zoom is set against the fit.
int32_t plafond_zoom(const point& z) { return borne32(dg::plafond(z.x, z.y)); }

/* Changed in the current transaction. */
bool change(bd_base* base, const ii* occ, const meta_attr* a)
{
    // The answer comes from the flags of the value as the transaction log sees it; the value
    // itself is not used, but it must still be released on the base's context.
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    bool c = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &v);
    return c;
}

/* The union of the rectangles of the diagram's graphic objects (selected ones only when asked). */
int selection_rect(fen_repres* f, rect* r, bool selectionnes)
{
    // Returns how many objects were counted. At 0 the caller's rectangle is left untouched, so the
    // count must be tested before the rectangle is used. An object without a readable rectangle is
    // not counted.
    bd_base* base = f->base;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    const meta_attr* surf = dg::attr("rep_graphique", "surf");
    int n = 0;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        if (selectionnes && !dg::lire_bool(base, &g, sel, false)) continue;
        rect s{};
        if (!dg::lire_rect(base, &g, surf, &s)) continue;
        // The first rectangle is copied rather than united, since *r may hold nothing meaningful
        // on entry.
        if (n++ == 0) *r = s;
        else rect_union(r, r, &s);
    }
    ii_enum_fin(&e);
    return n;
}

}  // namespace

// The limits are cut down to whole pages, with at least one page on each axis even when a single
// page is larger than the limit. The default page and limits give 1079500 by 810260.
point feuille_max(const point& page)
{
    point p = page_bornee(page);
    int64_t w = maximum_liste(0, LARGEUR_MAX_DEFAUT), h = maximum_liste(1, HAUTEUR_MAX_DEFAUT);
    // The inner maximum keeps one page when the division gives 0; multiplying back by the page
    // side makes the result an exact number of pages.
    int64_t l = std::max<int64_t>(1, w / p.x) * p.x, t = std::max<int64_t>(1, h / p.y) * p.y;
    return point{borne32(l), borne32(t)};
}

void repres_geometrie_lire(fen_repres* f, point* page, point* pages, point* zoom)
{
    bd_base* base = f->base;
    *page = PAGE_DEFAUT;
    *pages = point{1, 1};
    *zoom = point{1, 1};
    // The page has to be read and bounded before the page count, because pages_bornees measures
    // the count against this page.
    dg::lire_point(base, &f->diagramme, dg::ad("page"), page);
    *page = page_bornee(*page);
    dg::lire_point(base, &f->diagramme, dg::ad("nb_page"), pages);
    *pages = pages_bornees(*pages, *page);
    dg::lire_point(base, &f->diagramme, dg::ad("zoom"), zoom);
    // A zoom that fails the test is replaced in the result only; the stored attribute is corrected
    // by geometrie_maj, and there just for a new diagram.
    if (!zoom_valide(*zoom)) *zoom = point{1, 1};
}

// 6/4 becomes 3/2. For 0/0 the divisor is 0, and the test on g keeps the divisions from running.
void fraction_reduire(point* fraction)
{
    int32_t g = std::gcd(fraction->x, fraction->y);
    if (g > 1) {
        fraction->x /= g;
        fraction->y /= g;
    }
}

// The fit is the larger of the two axis ratios, sheet over window, rounded up to a whole number
// over 1, so both axes fit. One default page in a 1000 by 1000 window gives 22 across and 28 down,
// hence 28/1.
void zoom_ajuste_calculer(point* fit, const point& page, const point& pages, const point& taille)
{
    // The sheet side is a product that can pass 32 bits, so it is formed in 64; a window side
    // below 1 counts as 1 to keep the division defined.
    int64_t hn = int64_t(pages.x) * page.x, hd = std::max(1, taille.x);
    int64_t vn = int64_t(pages.y) * page.y, vd = std::max(1, taille.y);
    int64_t gh = std::gcd(hn, hd), gv = std::gcd(vn, vd);
    if (gh > 1) hn /= gh, hd /= gh;
    if (gv > 1) vn /= gv, vd /= gv;
    int64_t ch = dg::plafond(hn, hd), cv = dg::plafond(vn, vd);
    *fit = point{borne32(std::max<int64_t>(1, ch > cv ? ch : cv)), 1};
}

// Refreshes the window record from the diagram's attributes and writes nothing to the base. Code
// that changes page, nb_page or zoom has to run this again, or update the fields itself, before
// relying on the record.
void repres_geometrie_calculer(fen_repres* f)
{
    point page{}, pages{}, zoom{};
    repres_geometrie_lire(f, &page, &pages, &zoom);
    point taille{1000, 1000};
    // Each side of the window is raised to at least 1000, and a record without a window counts as
    // 1000 by 1000. This must precede the fit, which divides by that size.
    if (f->fenetre) taille = point{std::max(1000, f->taille_fen.x), std::max(1000, f->taille_fen.y)};
    f->page = page;
    // The sheet's top left corner is the origin and y grows upwards, so the drawing lies at
    // negative y. Two by three default pages give x from 0 to 43180 and y from -83820 to 0.
    f->dessin = rect{0, borne32(-int64_t(pages.y) * page.y), borne32(int64_t(pages.x) * page.x), 0};
    f->nb_pages = pages;
    f->zoom = zoom;
    f->taille_fen = taille;
    zoom_ajuste_calculer(&f->zoom_ajuste_val, page, pages, taille);
    // The two terms are compared as they stand, without reduction: 56/2 is not taken for a fit of
    // 28/1.
    f->zoom_ajuste = (zoom.x == f->zoom_ajuste_val.x && zoom.y == f->zoom_ajuste_val.y) ? 1 : 0;
    // Set for 1/1 and for enlargements such as 1/2. The title block draws its texts only when this
    // flag is on.
    f->zoom_normal = f->pleine_echelle = zoom.x == 1 ? 1 : 0;
    /* The palettes serve the top diagram window: another one's zoom is not theirs to show. */
    if (f->fenetre && f->fenetre == fen_get_top(dg::ctx(), FEN_DOCUMENT)) palette_zoom_outils_maj(f);
    // The margin grows with the reduction: a base of 67 becomes 268 at 4/1 and 33 at 1/2.
    int32_t base_marge = f->appli ? int32_t(f->appli->classe.soixante_sept) : 67;
    int32_t m = borne32(int64_t(base_marge) * zoom.x / std::max(1, zoom.y));
    f->marge = point{m, m};
}

// Works out the zoom a command leads to without storing it: 30 is full scale, 31 enlarges, 32
// reduces and 33 is the fit. Another action gives back the current zoom, which zoom_commande takes
// as nothing to do.
point zoom_calculer(const fen_repres* f, int action)
{
    point z = f->zoom, fit = f->zoom_ajuste_val;
    switch (action) {
    case 30:
        return point{1, 1};
    case 31:
        if (z.x == 1) return z;
        // Leaving the fit goes to the nearest power of two strictly below it, which puts later
        // steps on a regular scale. From 28/1, p climbs to 32 and the result is 16/1; from 16/1 it
        // is 8/1.
        if (f->zoom_ajuste) {
            int64_t c = dg::plafond(z.x, z.y), p = 1;
            while (p < c) p *= 2;
            return point{borne32(std::max<int64_t>(1, p / 2)), 1};
        }
        return point{std::max(1, z.x / 2), z.y};
    case 32: {
        if (f->zoom_ajuste) return z;
        // Reducing doubles the numerator but stops at the fit: with a fit of 28/1, 8/1 leads to
        // 16/1, and 16/1 would lead to 32/1, so the fit is returned.
        point r{borne32(int64_t(z.x) * 2), z.y};
        if (plafond_zoom(r) >= plafond_zoom(fit)) return fit;
        return r;
    }
    case 33:
        return fit;
    default:
        return z;
    }
}

int zoom_commande(fen_repres* f, int action)
{
    point z = zoom_calculer(f, action);
    // An unchanged zoom opens no transaction and answers 0. Otherwise just the attribute is
    // written here; the record still holds the old zoom until geometrie_maj or
    // repres_geometrie_calculer reads it back.
    if (z.x == f->zoom.x && z.y == f->zoom.y) return 0;
    bd_base* base = f->base;
    const ii d = f->diagramme;
    dg::transaction(base, nullptr, [&] { dg::ecrire_point(base, &d, dg::ad("zoom"), z); });
    return 1;
}

// Computes the visible part of the sheet and stores it in "port" when it differs, answering 1 if
// it wrote. With a target the view is centred on it; without one the stored top left corner is
// kept, so a zoom or window change grows or shrinks the view from that corner.
int port_visible_placer(fen_repres* f, const rect* cible, int drapeau)
{
    bd_base* base = f->base;
    const point z = f->zoom, t = f->taille_fen;
    // The view in diagram units is the window size times the reduction: a window 1000 wide at 4/1
    // shows 4000 units.
    int64_t w = int64_t(z.x) * t.x / std::max(1, z.y), h = int64_t(z.x) * t.y / std::max(1, z.y);
    rect stocke{};
    bool a_port = dg::lire_rect(base, &f->diagramme, dg::ad("port"), &stocke);
    int64_t gauche = 0, haut = 0;
    if (cible) {
        gauche = (int64_t(cible->x1) + cible->x2) / 2 - w / 2;
        // y grows upwards, so the top of the view is half its height above the target's centre.
        haut = (int64_t(cible->y1) + cible->y2) / 2 + h / 2;
        point a{cible->x1, cible->y1}, b{cible->x2, cible->y2};
        // With the flag set, a target whose two opposite corners are already in the stored view
        // causes no movement.
        if (drapeau && a_port && rect_pt_in(&stocke, &a) && rect_pt_in(&stocke, &b)) return 0;
    } else if (a_port) {
        gauche = stocke.x1;
        haut = stocke.y2;
    }
    rect r{borne32(gauche), borne32(haut - h), borne32(gauche + w), borne32(haut)};
    // The bounds are at least as large as the view. Without this, a view wider or higher than the
    // sheet could not be fitted inside them.
    rect dans{0, borne32(-std::max<int64_t>(int64_t(f->nb_pages.y) * f->page.y, h)),
              borne32(std::max<int64_t>(int64_t(f->nb_pages.x) * f->page.x, w)), 0};
    rect_fit(&r, &dans);
    // An identical rectangle is not written again. geometrie_maj also runs for a change of "port"
    // and calls this function, so this test ends the exchange.
    if (a_port && r == stocke) return 0;
    const ii d = f->diagramme;
    dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, &d, dg::ad("port"), r); });
    return 1;
}

// When the page size changes, the page count is redone to keep covering the same surface. Three
// pages 27940 high make 83820; with a new height of 21590 that takes 4 pages.
void pages_recalculer(bd_base* base, const ii* diagramme, const bd_valeur* page)
{
    // Both the old and the new size are needed, so a page set for the first time or cleared leaves
    // the count alone.
    if (!page || (page->flags & BD_VAL_ANCIEN_NUL) || (page->flags & BD_VAL_NUL)) return;
    point ancienne{}, nouvelle = dg::point_de(*page);
    val_point a{};
    std::memcpy(&a, bd_val_ancien(page), sizeof a);
    ancienne = point{a.x, a.y};
    if (ancienne.x < 1 || ancienne.y < 1 || nouvelle.x < 1 || nouvelle.y < 1) return;
    point n{1, 1};
    dg::lire_point(base, diagramme, dg::ad("nb_page"), &n);
    if (n.x < 1 || n.y < 1) n = point{1, 1};
    point m = feuille_max(nouvelle);
    int64_t x = dg::plafond(int64_t(ancienne.x) * n.x, nouvelle.x), y = dg::plafond(int64_t(ancienne.y) * n.y, nouvelle.y);
    // Rounding up can put the last page past the maximal sheet, in which case it is dropped; the
    // maximum below still keeps one page.
    if (x * nouvelle.x > m.x) --x;
    if (y * nouvelle.y > m.y) --y;
    point r{borne32(std::max<int64_t>(1, x)), borne32(std::max<int64_t>(1, y))};
    if (r.x == n.x && r.y == n.y) return;
    dg::ecrire_point(base, diagramme, dg::ad("nb_page"), r);
}

// Brings a shown diagram in line after a change of one of its geometry attributes: default values
// if it is new, then the record, then the fit, and the visible rectangle last because it depends
// on all of these.
void geometrie_maj(bd_base* base, const ii* diagramme, const meta_attr* a, const bd_valeur*)
{
    fen_repres* f = nullptr;
    if (fen_repres_si_montre(diagramme, &f)) return;
    fen_repres_garde garde(f);
    const meta_attr* a_port = dg::ad("port");
    const meta_attr* a_zoom = dg::ad("zoom");
    const meta_attr* a_pages = dg::ad("nb_page");
    const meta_attr* a_page = dg::ad("page");
    // A move of the view that comes with a change of page, position or zoom in the same
    // transaction is not handled on its own account.
    if (a == a_port)
        for (const char* n : {"nb_page", "page", "pos", "pos_etat", "zoom"})
            if (change(base, diagramme, dg::ad(n))) return;
    const bool nouveau = f->nouveau != 0;
    bool reinit = false;
    rect port_stocke{};
    bool a_port_stocke = dg::lire_rect(base, diagramme, a_port, &port_stocke);
    if (nouveau) {
        point page{}, stockee{};
        bool page_posee = dg::lire_point(base, diagramme, a_page, &stockee);
        // A new diagram without a print format receives a freshly allocated one, and its printable
        // surface becomes the page size unless a page was already stored. The format is released
        // once it has been written.
        if (bdut_is_null(base, diagramme, dg::ad("format_imp"))) {
            hmem format = 0;
            print_allouer(base->ctx, &format);
            int32_t l = 0, h = 0;
            print_surface(base->ctx, format, &l, &h);
            dg::transaction(base, nullptr, [&] {
                format_imp_ecrire(base, diagramme, format);
                if (!page_posee) dg::ecrire_point(base, diagramme, a_page, page_bornee(point{l, h}));
            });
            print_liberer(base->ctx, format);
        }
        (void)page;
        point pages{};
        if (!dg::lire_point(base, diagramme, a_pages, &pages) || pages.x < 1 || pages.y < 1) {
            dg::transaction(base, nullptr, [&] { dg::ecrire_point(base, diagramme, a_pages, point{1, 1}); });
        }
        point z{};
        // A missing or unusable zoom restarts at 1/1, and reinit then has the view placed afresh
        // even if a rectangle was stored.
        if (!dg::lire_point(base, diagramme, a_zoom, &z) || !zoom_valide(z)) {
            reinit = true;
            dg::transaction(base, nullptr, [&] { dg::ecrire_point(base, diagramme, a_zoom, point{1, 1}); });
        }
        repres_geometrie_calculer(f);
    } else {
        repres_geometrie_calculer(f);
        point fit = f->zoom_ajuste_val;
        bool etait_ajuste = f->zoom_ajuste != 0;
        // A diagram shown at the fit follows it when anything but the zoom changes; a zoom change
        // may leave it. In both cases a reduction at or past the fit is brought back: 32/1 becomes
        // 28/1 when the fit is 28/1.
        if ((etait_ajuste && a != a_zoom) || plafond_zoom(f->zoom) >= plafond_zoom(fit)) {
            if (f->zoom.x != fit.x || f->zoom.y != fit.y) {
                dg::transaction(base, nullptr, [&] { dg::ecrire_point(base, diagramme, a_zoom, fit); });
                // The record was filled before this write, and port_visible_placer sizes the view
                // from f->zoom, so the new zoom is copied in by hand.
                f->zoom = fit;
                f->zoom_ajuste = 1;
            }
        }
        if (a == a_pages)
            f->dessin = rect{0, borne32(-int64_t(f->page.y) * f->nb_pages.y), borne32(int64_t(f->page.x) * f->nb_pages.x), 0};
    }
    rect cible{};
    const rect* pcible = nullptr;
    // A zoom change centres the view on the selected objects, if there are any; otherwise the view
    // keeps its corner.
    if (a == a_zoom && selection_rect(f, &cible, true) > 0) pcible = &cible;
    else if (nouveau && (!a_port_stocke || reinit)) {
        // This target has the size of the window and lies above the sheet; port_visible_placer
        // then fits the view into the sheet's bounds.
        cible = rect{0, 0, f->taille_fen.x, f->taille_fen.y};
        pcible = &cible;
    }
    port_visible_placer(f, pcible, 0);
    // Cleared at the end, so that the next pass takes the branch for an existing diagram.
    f->nouveau = 0;
}

// The environment's unit is the answer unless the representation stores 1 or 2; another stored
// value is ignored.
void modele_unite_lire(bd_base* base, const ii* representation, uint32_t* unite)
{
    *unite = env().unite;
    uint32_t u = 0;
    if (dg::lire_entier(base, representation, dg::attr("repres_velq", "unite_mesure"), &u) && (u == 1 || u == 2))
        *unite = u;
}
