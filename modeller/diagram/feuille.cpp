/*
** modeller/diagram/feuille.cpp  --  the sheet under the objects: grid, page boundaries, page numbers
**
** Painted first, in the part of the sheet the port shows: lines start at
** the first multiple of the step inside the visible rectangle, so a fine
** grid on a large sheet costs what the window shows, not the whole sheet.
** A step below one unit never reaches here (it takes the default).
**
** Interface (diagramme.h):  grille_dessiner, pages_numeroter, page_du_point, feuille_peindre
*/
#include "modeller/diagram/diagram_int.h"

#include "platform/base/gui/fen.h"

#include <algorithm>
#include <string>

namespace {

const couleur COULEUR_GRILLE{160, 160, 255}, COULEUR_PAGES{96, 96, 96};

int64_t premier_multiple(int64_t depuis, int64_t pas) { return depuis <= pas ? pas : ((depuis + pas - 1) / pas) * pas; }

}  // namespace

void grille_dessiner(fen_repres* f, port_h port, int32_t pas_x, int32_t pas_y)
{
    if (pas_x < 1) pas_x = 1000;
    if (pas_y < 1) pas_y = 1000;
    rect vue{};
    g_get_rect(port, &vue);
    const int64_t largeur = f->dessin.x2, bas = f->dessin.y1;
    const int32_t haut_vu = std::min(0, vue.y2), bas_vu = std::max<int32_t>(int32_t(bas), vue.y1);
    for (int64_t x = premier_multiple(std::max(0, vue.x1), pas_x); x < largeur && x <= vue.x2; x += pas_x) {
        move_abs(port, int32_t(x), haut_vu);
        line_abs(port, int32_t(x), bas_vu);
    }
    const int32_t gauche_vu = std::max(0, vue.x1), droite_vu = std::min<int32_t>(int32_t(largeur), vue.x2);
    for (int64_t y = -premier_multiple(std::max(0, -vue.y2), pas_y); y > bas && y >= vue.y1; y -= pas_y) {
        move_abs(port, gauche_vu, int32_t(y));
        line_abs(port, droite_vu, int32_t(y));
    }
}

void pages_numeroter(fen_repres* f, port_h port)
{
    const uint32_t pos = f->no_page_pos;
    if (!pos) return;
    const fen_slot& slot = f->fontes[15];
    g_set_fonte(port, &slot.police);
    point decalage{200, 200};
    g_cvt_pt_n2z(port, &decalage);
    int32_t numero = 0;
    for (int32_t c = 0; c < f->nb_pages.x; ++c)
        for (int32_t l = 0; l < f->nb_pages.y; ++l) {
            ++numero;
            std::string t = std::to_string(numero);
            point taille{};
            string_extent(port, t.c_str(), -1, &taille);
            const int32_t x0 = c * f->page.x, x1 = x0 + f->page.x, haut = -l * f->page.y, bas = haut - f->page.y;
            int32_t x = x0 + (f->page.x - taille.x) / 2;
            if ((pos & 0xFF00) == 0x200) x = x0 + decalage.x;
            else if ((pos & 0xFF00) == 0x400) x = x1 - decalage.x - taille.x;
            int32_t y = (pos & 0xFF) == 2 ? bas + decalage.y + taille.y / 4 : haut - taille.y - decalage.y;
            move_abs(port, x, y);
            string_dessiner(port, t.c_str());
        }
}

void feuille_peindre(fen_repres* f, port_h port)
{
    g_push(port);
    g_set_pen_size(port, 0);
    g_set_pen_type(port, TRAIT_PLEIN);
    if (f->grille_montre) {
        g_set_fgnd_couleur(port, &COULEUR_GRILLE);
        grille_dessiner(f, port, f->grille.x, f->grille.y);
    }
    if (f->page_montre) {
        g_set_fgnd_couleur(port, &COULEUR_PAGES);
        grille_dessiner(f, port, f->page.x, f->page.y);
    }
    pages_numeroter(f, port);
    g_pop(port);
}

int32_t page_du_point(int32_t* page, const point& pt, const ii* diagramme)
{
    *page = 0;
    bd_base* base = data_base_courante(dg::ctx());
    fen_repres* f = base ? fen_repres_chercher(base, diagramme) : nullptr;
    if (!f || f->page.x < 1 || f->page.y < 1) return 0;
    /* Integer division truncates toward zero: the top page of a column is the one at y <= 0 above -height. */
    int64_t p = int64_t(pt.x / f->page.x) * f->nb_pages.y - int64_t(pt.y / f->page.y) + 1;
    *page = int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    return *page;
}
