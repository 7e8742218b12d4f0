/*
** platform/base/gui/fen_texte.cpp  --  the in-place text field of a window, and pointer tracking
**
** The field's text lives in the core (edition_rec), so that what the user
** typed is read back the same way on both backends.  Pointer tracking is
** driven by a script, the toolkit, or, with neither, ends at once where
** it started (a click that did not move).
**
** Interface (fen.h):  fen_set_texte, fen_get_texte, fen_exit_texte,
**                     fen_texte_actif, fen_get_texte_fonte,
**                     fen_set_texte_fonte, mouse_move
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <cmath>
#include <cstring>

using namespace gui;

int fen_set_texte(fenetre f, const char* texte, const fonte* police, const rect* r, const point* curseur, int options)
{
    fen_rec& x = fen(f);
    auto e = std::make_unique<edition_rec>();
    e->texte = texte ? texte : "";
    if (police) e->police = *police;
    else fonte_defaut(&e->police);
    point c = curseur ? *curseur : point{};
    if (r) {
        e->r = *r;
    } else {
        double a, d, i;
        be().metriques(e->police, a, d, i);
        e->r = {c.x, c.y - int32_t(std::lround(a + d)), c.x + 5000, c.y};
    }
    e->curseur = c;
    e->options = options;
    e->sel_debut = 0;
    e->sel_fin = int32_t(e->texte.size());
    x.edition = std::move(e);
    be().edition_maj(x);
    return 1;
}

int fen_get_texte(fenetre f, char* tampon, size_t taille, fonte* police, rect* r)
{
    fen_rec& x = fen(f);
    if (!x.edition) return -1;
    const std::string& t = x.edition->texte;
    if (tampon && taille) {
        size_t n = std::min(taille - 1, t.size());
        std::memcpy(tampon, t.data(), n);
        tampon[n] = 0;
    }
    if (police) *police = x.edition->police;
    if (r) *r = x.edition->r;
    return int(t.size());
}

void fen_exit_texte(fenetre f)
{
    fen_rec* x = fen_si(f);
    if (!x || !x->edition) return;
    x->edition.reset();
    be().edition_maj(*x);
}

int fen_texte_actif(fenetre f)
{
    fen_rec* x = fen_si(f);
    return x && x->edition ? 1 : 0;
}

void fen_get_texte_fonte(fenetre f, fonte* police)
{
    fen_rec& x = fen(f);
    if (x.edition) *police = x.edition->police;
    else fonte_defaut(police);
}

void fen_set_texte_fonte(fenetre f, const fonte* police)
{
    fen_rec& x = fen(f);
    if (!x.edition) return;
    x.edition->police = *police;
    be().edition_maj(x);
}

int mouse_move(fenetre f, point* pt, souris_fn fn, void* contexte)
{
    fen_rec& x = fen(f);
    fenetre id = x.id;
    std::vector<point> chemin;
    bool annule = false;
    if (fn(contexte, SOURIS_DEBUT, pt)) return 1;
    if (reponse_souris_suivante(chemin, annule)) {
        for (const point& p : chemin) {
            *pt = p;
            if (fn(contexte, SOURIS_BOUGE, pt)) return 1;
            if (!fen_si(id)) return 0;
        }
        fn(contexte, annule ? SOURIS_ANNULE : SOURIS_RELACHE, pt);
        return annule ? 0 : 1;
    }
    if (!be().a_ecran()) {
        fn(contexte, SOURIS_RELACHE, pt);
        return 1;
    }
    bool relache = be().souris_suivre(x, [&](int code, point px) {
        fen_rec* r = fen_si(id);
        if (!r) return true;
        port_rec& p = prt(r->port);
        *pt = {int32_t(std::lround(port_unite_x(p, px.x + 0.5))), int32_t(std::lround(port_unite_y(p, px.y + 0.5)))};
        return fn(contexte, code, pt) != 0;
    });
    return relache ? 1 : 0;
}
