/*
** modeller/diagram/graphics/cartouche.cpp  --  the title block: layout, drawing, fit
**
** The layout is computed each time from the two display fonts of the
** window (values and labels) and the label list: three rows, the second
** and third split in two when their second label is not empty (a
** super-view's has no version column).  Nothing of it is stored.
**
** Interface (graphique.h):  cartouche_disposer, cartouche_dessiner, cartouche_ajuster
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "modeller/modelfile/coll.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Font numbers 10089 and 10090 turned into positions in the window's font table.
// trig_cartouche_fonte watches the same two numbers, so they must change together.
constexpr uint32_t SLOT_VALEURS = 10089 - ELEMENT_BASE_1, SLOT_LIBELLES = 10090 - ELEMENT_BASE_1;
constexpr uint32_t LISTE_CARTOUCHE = 9031, LISTE_SUPERVUE = 20109, LISTE_RELATIONNEL = 21098;

// Text can be measured without a window on screen: a live window's port comes first, then the
// record's own, then the reference port. The layout needs this for blocks created when no window
// is open.
port_h port_de(fen_repres* f)
{
    if (f->fenetre && fen_existe(f->fenetre)) return fen_get_port(f->fenetre);
    if (f->port) return f->port;
    return fen_port_reference_get(f);
}

// Category 2 takes the super-view labels and the others the relational ones. A list with fewer
// than two strings counts as missing and gives way to the common list.
uint32_t liste_libelles(fen_repres* f)
{
    uint32_t categorie = 0;
    dg::lire_entier(f->base, &f->repres, dg::attr("repres_velq", "s_categorie"), &categorie);
    const uint32_t l = categorie == 2 ? LISTE_SUPERVUE : LISTE_RELATIONNEL;
    return sys_get_str_nb2(dg::ctx(), nullptr, l) < 2 ? LISTE_CARTOUCHE : l;
}

int32_t largeur(port_h p, const char* t)
{
    point s{};
    string_extent(p, t, -1, &s);
    return s.x;
}

}  // namespace

// With a null r this yields the natural size, with positions measured down from the top left
// corner; cartouche_ajuster uses it so before a rectangle exists. With r it also gives the room
// for each text and turns the positions into diagram coordinates.
void cartouche_disposer(fen_repres* f, cartouche_disposition* d, const rect* r)
{
    *d = cartouche_disposition{};
    port_h p = port_de(f);
    d->liste = liste_libelles(f);
    for (uint32_t i = 0; i < 5; ++i) str_ncpy(dg::ctx(), d->libelles[i], dg::liste(d->liste, i).c_str(), sizeof d->libelles[i]);
    int32_t av = 0, dv = 0, al = 0, dl = 0, gap = 0;
    // The fonts are changed for measuring, so the port's state is saved here and restored once the
    // last width is known.
    g_push(p);
    g_set_fonte(p, &f->fontes[SLOT_VALEURS].police);
    fonte_metriques(p, &av, &dv, &gap);
    g_set_fonte(p, &f->fontes[SLOT_LIBELLES].police);
    fonte_metriques(p, &al, &dl, &gap);
    const int32_t hv = av + dv, hl = al + dl;
    d->version = d->libelles[2][0] != 0;
    d->modif = d->libelles[4][0] != 0;
    // The block is as wide as its widest row of labels, measured while the label font is still
    // set, plus a fixed 4324 for the values. The values themselves are not measured, so a long
    // name does not widen the block.
    int64_t w = largeur(p, d->libelles[0]);
    w = std::max<int64_t>(w, int64_t(largeur(p, d->libelles[1])) + (d->version ? largeur(p, d->libelles[2]) : 0));
    w = std::max<int64_t>(w, int64_t(largeur(p, d->libelles[3])) + (d->modif ? largeur(p, d->libelles[4]) : 0));
    g_pop(p);
    w += 4324 + ((d->version || d->modif) ? 54 : 0);
    d->largeur = int32_t(w);
    // With a value line of 400 and a label line of 300, the block is 2640 high and its separators
    // lie 862 and 1724 below the top.
    d->hauteur = (hv + hl + 180) * 3;
    const int32_t s1 = hv + hl + 162, s2 = s1 + hv + hl + 162;
    d->separateur[0] = s1;
    d->separateur[1] = s2;
    // A split row is cut at 70 percent of the width for the version and at half for the
    // modification date: 4200 and 3000 for a width of 6000. An unsplit row has its column end at
    // the full width.
    d->colonne[0] = d->version ? int32_t(std::trunc(w * 0.7)) : int32_t(w);
    d->colonne[1] = d->modif ? int32_t(std::trunc(w * 0.5)) : int32_t(w);
    const int32_t x2 = d->version ? d->colonne[0] + 108 : d->colonne[0];
    const int32_t x4 = d->modif ? d->colonne[1] + 108 : d->colonne[1];
    const int32_t haut[3] = {0, s1, s2};
    const int32_t xs[5] = {162, 162, x2, 162, x4};
    const int32_t rangs[5] = {0, 1, 1, 2, 2};
    for (int i = 0; i < 5; ++i) {
        // These are baselines, hence the ascent added to the top of the row; the value's line
        // comes under the label's full height.
        d->libelle[i] = point{xs[i], haut[rangs[i]] + al + 108};
        d->valeur[i] = point{xs[i], haut[rangs[i]] + hl + av + 108};
    }
    if (!r) return;
    const int32_t rw = r->x2 - r->x1;
    // Room left for each text inside r. A column that is absent gets 0, and a narrow r can give a
    // negative number; the drawing code skips both.
    d->place[0] = r->x2 - (r->x1 + 162) - 108;
    d->place[1] = d->colonne[0] - 162 - 54;
    d->place[2] = d->version ? rw - x2 - 108 : 0;
    d->place[3] = d->colonne[1] - 162 - 54;
    d->place[4] = d->modif ? rw - x4 - 108 : 0;
    for (int i = 0; i < 5; ++i) {
        // Positions so far run downwards from the top, while y grows upwards in the diagram, so
        // they are subtracted from the top edge r->y2.
        d->libelle[i] = point{d->libelle[i].x + r->x1, r->y2 - d->libelle[i].y};
        d->valeur[i] = point{d->valeur[i].x + r->x1, r->y2 - d->valeur[i].y};
    }
}

void cartouche_dessiner(const msg_dessin* m, const ii*)
{
    fen_repres* f = m->fen;
    if (!f) return;
    port_h p = m->port;
    const rect r = *m->r;
    g_push(p);
    g_set_bgnd_couleur(p, m->coul_bgd);
    roundrect_fill(p, &r, 500, 500);
    g_set_fgnd_couleur(p, m->coul);
    g_set_pen_size(p, 54);
    roundrect_frame(p, &r, 500, 500);
    rect clip{};
    rect courant{};
    // The clip is narrowed to the part of the block already within the current clip, so texts
    // cannot spill over its edge. It is set after the frame is drawn, and g_pop takes it away.
    if (g_get_clip_rect(p, &courant) ? rect_intersect(&clip, &courant, &r) : (clip = r, true)) g_set_clip_rect(p, &clip);
    cartouche_disposition d{};
    cartouche_disposer(f, &d, &r);
    rect in = r;
    rect_inset(&in, 108, 108);
    for (int i = 0; i < 2; ++i) {
        move_abs(p, in.x1 - 108, r.y2 - d.separateur[i]);
        line_abs(p, in.x2 + 54, r.y2 - d.separateur[i]);
    }
    if (d.version) {
        move_abs(p, r.x1 + d.colonne[0], r.y2 - d.separateur[0]);
        // The line stops 27 short of the separator, half the pen's width of 54, so that it does
        // not run across it.
        line_abs(p, r.x1 + d.colonne[0], r.y2 - d.separateur[1] - 27);
    }
    if (d.modif) {
        move_abs(p, r.x1 + d.colonne[1], r.y2 - d.separateur[1]);
        line_abs(p, r.x1 + d.colonne[1], in.y1 + 27);
    }
    // At a reduction such as 2/1 the block shows its frame and separators without text.
    if (f->zoom_normal) {
        g_set_fgnd_couleur(p, m->coul_txt);
        g_set_fonte(p, &f->fontes[SLOT_LIBELLES].police);
        for (int i = 0; i < 5; ++i)
            if (d.place[i] > 0) {
                move_abs(p, d.libelle[i].x, d.libelle[i].y);
                string_fit2(p, d.libelles[i], -1, d.place[i], 1);
            }
        g_set_fonte(p, &f->fontes[SLOT_VALEURS].police);
        bd_base* base = f->base;
        static const char* const attrs[5] = {"nom", "createur", "version", "date_creation", "date_modif"};
        uint32_t categorie = 0;
        dg::lire_entier(base, &f->repres, dg::attr("repres_velq", "s_categorie"), &categorie);
        for (int i = 0; i < 5; ++i) {
            if (d.place[i] <= 0) continue;
            const ii* occ = &f->modele;
            const meta_attr* a = dg::attr("represent", attrs[i]);
            // On a super-view the name comes from the representation's local name, while its other
            // values still come from the model.
            if (i == 0 && categorie == 2) {
                occ = &f->repres;
                a = dg::attr("repres_velq", "s_nom_local");
            }
            // A value not yet set leaves its place blank under the label.
            if (bdut_is_null(base, occ, a)) continue;
            char t[256] = {};
            attr_valeur_texte(t, sizeof t, reinterpret_cast<const bd_valeur*>(occ), a, 0);
            move_abs(p, d.valeur[i].x, d.valeur[i].y);
            string_fit2(p, t, -1, d.place[i], 1);
        }
    }
    g_pop(p);
}

// Gives the block its natural size about its present centre. It must run again when a font
// changes, since the layout is not stored.
void cartouche_ajuster(fen_repres* f, const ii* graphique)
{
    bd_base* base = f->base;
    rect s{};
    if (!dg::lire_rect(base, graphique, gr::a("surf"), &s)) return;
    cartouche_disposition d{};
    cartouche_disposer(f, &d, nullptr);
    const int64_t cx = (int64_t(s.x1) + s.x2) / 2, cy = (int64_t(s.y1) + s.y2) / 2;
    rect n{};
    n.y2 = borne32(cy + d.hauteur / 2);
    // The lower edge is taken from the upper one rather than from the centre, so an odd height is
    // kept whole: 2641 puts the top 1320 above the centre and the bottom 1321 below it.
    n.y1 = borne32(int64_t(n.y2) - d.hauteur);
    n.x1 = borne32(cx - d.largeur / 2);
    n.x2 = borne32(int64_t(n.x1) + d.largeur);
    // Nothing is written when the size already fits, which avoids an empty transaction and the
    // triggers of "surf".
    if (!(n == s)) dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, graphique, gr::a("surf"), n); });
}
