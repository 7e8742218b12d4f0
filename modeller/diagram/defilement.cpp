/*
** modeller/diagram/defilement.cpp  --  scrolling, the visible rectangle on the window, the window's place
**
** Scroll bars and window moves write `diagramme.port`, `pos` and `pos_etat`
** in logged transactions (one undo step each: on Qt a drag ends with one
** event); the `port` trigger then applies the new rectangle to the window:
** a pure scroll moves the pixels already drawn, anything else repaints.
**
** Interface (diagramme.h):  fen_defiler, fen_vue_appliquer, fen_taille_lire, fen_pos_sauver
*/
#include "modeller/diagram/diagram_int.h"

#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstdlib>

// Keeps a diagram window, its scroll bars and the stored view in step. A scroll event only
// computes a fitted rectangle and stores it; fen_vue_appliquer later takes the stored value and
// sets the port, the bars and the pixels. The two share `defil_saute`, raised by the first and
// consumed by the second. The viewport and bar ranges come from the cached `taille_fen`, which
// fen_pos_sauver refreshes through fen_taille_lire, never below 1000 by 1000.
void fen_taille_lire(fen_repres* f, point* taille)
{
    *taille = point{1000, 1000};
    if (!f->fenetre || !fen_existe(f->fenetre)) return;
    port_h p = fen_get_port(f->fenetre);
    rect vue{};
    g_get_viewport(p, &vue);
    *taille = point{std::max(1000, vue.x2 - vue.x1), std::max(1000, vue.y2 - vue.y1)};
}

void fen_defiler(fen_repres* f, const fen_evt* e)
{
    if (!f->fenetre) return;
    const bool vertical = e->w[1] == 2;
    const int action = int(e->w[2]);
    const int64_t n = f->zoom.x, d = std::max(1, f->zoom.y);
    point delta{};
    // A line step follows the zoom: at 1/2 it is 2000 * 1 / 2 = 1000. Actions 2 and 3 replace it
    // with the window's size.
    int64_t pas = 2000 * n / d;
    if (action == 2 || action == 3) {
        point t{};
        fen_get_taille(f->fenetre, &t);
        pas = vertical ? t.y : t.x;
    }
    switch (action) {
    case 0:
    case 2:
        (vertical ? delta.y : delta.x) = borne32(vertical ? pas : -pas);
        break;
    case 1:
    case 3:
        (vertical ? delta.y : delta.x) = borne32(vertical ? -pas : pas);
        break;
    case 4:
        f->defil_saute = 1;
        [[fallthrough]];
    case 5: {
        int32_t p = int32_t(e->w[3]);
        // The vertical bar holds -y2, so the sign is reversed: going from 500 to 800 gives -300,
        // and y2 drops from -500 to -800.
        if (vertical) delta.y = scroll_get_pos(f->fenetre, 2) - p;
        else delta.x = p - scroll_get_pos(f->fenetre, 1);
        break;
    }
    default:
        return;
    }
    port_h port = fen_get_port(f->fenetre);
    g_corriger_delta(port, &delta);
    rect r{};
    bd_base* base = f->base;
    const ii dg_occ = f->diagramme;
    // The shift starts from the stored rectangle; the port's own serves only while the attribute
    // is null.
    if (!dg::lire_rect(base, &dg_occ, dg::ad("port"), &r)) g_get_rect(port, &r);
    rect vue{};
    g_get_rect(port, &vue);
    rect nouveau{borne32(int64_t(r.x1) + delta.x), borne32(int64_t(r.y1) + delta.y), borne32(int64_t(r.x2) + delta.x),
                 borne32(int64_t(r.y2) + delta.y)};
    rect dans{0, std::min(vue.y1, f->dessin.y1), std::max(vue.x2, f->dessin.x2), 0};
    rect_fit(&nouveau, &dans);
    // Nothing is written here, so fen_vue_appliquer would not consume the flag: left raised, it
    // would make a later view change skip the bars.
    if (nouveau == r) {
        f->defil_saute = 0;
        return;
    }
    bd_base* avant = data_base_switch(base);
    dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, &dg_occ, dg::ad("port"), nouveau); });
    data_base_switch(avant);
}

void fen_vue_appliquer(fen_repres* f, int maj, const bd_valeur* valeur, bool pur_possible)
{
    if (!f->fenetre || !fen_existe(f->fenetre) || !valeur || (valeur->flags & BD_VAL_NUL)) return;
    rect nouveau = dg::rect_de(*valeur);
    rect ancien{};
    // Read before g_set_rect replaces it: both the size comparison and the scroll distance need
    // the old rectangle.
    g_get_rect(fen_get_port(f->fenetre), &ancien);
    bool a_ancien = !(valeur->flags & BD_VAL_ANCIEN_NUL);
    bool pur = a_ancien && pur_possible && (ancien.x2 - ancien.x1) == (nouveau.x2 - nouveau.x1) &&
               (ancien.y2 - ancien.y1) == (nouveau.y2 - nouveau.y1);
    port_h port = fen_get_port(f->fenetre);
    rect vue{0, 0, f->taille_fen.x, f->taille_fen.y};
    g_set_viewport(port, &vue);
    g_set_rect(port, &nouveau);
    if (f->defil_saute) {
        f->defil_saute = 0;
    } else if (pur) {
        scroll_set_pos(f->fenetre, 1, nouveau.x1);
        scroll_set_pos(f->fenetre, 2, -nouveau.y2);
    } else {
        point v = f->taille_fen;
        g_cvt_pt_n2z(port, &v);
        int32_t largeur = f->dessin.x2 - f->dessin.x1, hauteur = f->dessin.y2 - f->dessin.y1;
        // Lowest position, highest, current, visible extent: a drawing 10000 wide seen through
        // 4000 scrolls up to 6000, and one that fits gets 0.
        const int32_t h[4] = {0, v.x < largeur ? largeur - v.x : 0, nouveau.x1, v.x};
        const int32_t w[4] = {0, v.y < hauteur ? hauteur - v.y : 0, -nouveau.y2, v.y};
        scroll_set(f->fenetre, 1, h);
        scroll_set(f->fenetre, 2, w);
    }
    if (maj) {
        point t{};
        fen_taille_lire(f, &t);
        if (std::abs(t.x - f->taille_fen.x) > 1 || std::abs(t.y - f->taille_fen.y) > 1) fen_pos_sauver(f, 1);
        return;
    }
    if (pur && a_ancien) {
        // Widens the scrolled zone to the right and downwards beyond the sheet; at zoom 2/3 the
        // fixed part is 27 * 2 / 3 = 18.
        int32_t m = f->marge.x + int32_t(int64_t(27) * f->zoom.x / std::max(1, f->zoom.y));
        rect zone = f->dessin;
        zone.x2 += m;
        zone.y1 -= m;
        // Old minus new, since the pixels move against the view: a view going right by 500 shifts
        // them by -500.
        fen_scroll2(f->fenetre, ancien.x1 - nouveau.x1, ancien.y1 - nouveau.y1, &zone);
    } else {
        fen_invalide(f->fenetre);
    }
}

void fen_pos_sauver(fen_repres* f, int drapeau)
{
    if (!f->fenetre || !fen_existe(f->fenetre)) return;
    bd_base* base = f->base;
    if (drapeau) fen_taille_lire(f, &f->taille_fen);
    rect r{};
    uint32_t etat = 0;
    fen_get_pos(f->fenetre, &r, &etat);
    const ii d = f->diagramme;
    dg::transaction(base, nullptr, [&] {
        // Passing through null makes `pos` change even when the window has not moved.
        if (drapeau) dg::ecrire_nul(base, &d, dg::ad("pos"));
        dg::ecrire_point(base, &d, dg::ad("pos"), point{r.x1, r.y1});
        dg::ecrire_entier(base, &d, dg::ad("pos_etat"), etat);
    });
}
