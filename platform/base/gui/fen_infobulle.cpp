/*
** platform/base/gui/fen_infobulle.cpp  --  tooltip windows and the keyboard's state
**
** A tooltip is a small window of kind FEN_TEXTE holding one text, placed
** over a rectangle of a window; the caller decides when it goes.
**
** Interface (fen.h):  fen_set_tooltip, tooltip_enable, tooltip_est_enable, fen_get_key_state
*/
#include "platform/base/gui/gui_int.h"

#include <cmath>

using namespace gui;

fenetre fen_set_tooltip(fenetre f, const char* texte, const fonte* police, const rect* r)
{
    fen_rec& x = fen(f);
    if (!k().infobulles) return 0;
    /* Below the rectangle, in the coordinates of the screen. */
    rect px{0, 0, 120, 20};
    if (r) px = rect_unites_vers_px(prt(x.port), *r);
    point o{px.x1, px.y2 + 2};
    for (fen_rec* p = &x; p; p = fen_si(p->parent)) o.x += p->pos.x1, o.y += p->pos.y1;
    fonte f_defaut;
    fonte_defaut(&f_defaut);
    std::string t = texte ? texte : "";
    int32_t l = int32_t(std::lround(be().largeur_texte(police ? *police : f_defaut, t) * 96.0 / 2540.0)) + 8;
    int32_t h = 20;
    fen_rec& b = fen_nouvelle(x.ctx, FEN_TEXTE, f, nullptr, 0, nullptr);
    b.est_dialogue = true;
    b.infobulle = true;
    b.pos = {o.x, o.y, o.x + l, o.y + h};
    auto c = std::make_unique<controle>();
    c->id = 3;
    c->genre = CTL_TEXTE;
    c->texte = t;
    c->r = {0, 0, l, h};
    b.controles.push_back(std::move(c));
    port_fenetre_maj(b);
    be().fenetre_creee(b);
    b.montre = true;
    be().fenetre_maj(b, MAJ_MONTRE);
    return b.id;
}

void tooltip_enable(contexte_module*, int actif)
{
    k().infobulles = actif != 0;
}

int tooltip_est_enable(contexte_module*)
{
    return k().infobulles ? 1 : 0;
}

int fen_get_key_state(contexte_module*)
{
    return be().touches();
}
