/*
** platform/base/gui/animation.cpp  --  animation items: a clip of square frames played in a dialog
**
** A clip is one bitmap resource holding its frames side by side, so that any
** bitmap the resource compiler takes is a clip and both backends draw the
** same pixels.  The core keeps the frame shown and moves it on from the
** window loop when its period is over: the display-less backend counts
** frames as the Qt one draws them, and a backend only paints the frame the
** core names.  Few clips play at once (one per progress window), so the
** playing ones are a short list the loop walks.
**
** Interface (dlg.h):  dlg_animation_ouvrir, dlg_animation_jouer, dlg_animation_avancer,
**                     dlg_animation_fermer, dlg_animation_image;  animations_dues (gui_int.h)
*/
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/port.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <string>

namespace gui {

namespace {

controle& animation_ctl(fenetre dlg, int32_t item)
{
    controle& c = ctl(dlg, item);
    if (c.genre != CTL_ANIMATION)
        raise_erreur_avec_msg(fen(dlg).ctx, ERR_PRECONDITION, "animation", std::to_string(item).c_str());
    return c;
}

void retirer(fenetre dlg, int32_t item)
{
    auto& v = k().animations;
    v.erase(std::remove(v.begin(), v.end(), std::make_pair(dlg, item)), v.end());
}

void jouer(fenetre dlg, controle& c, bool oui)
{
    animation_rec& a = *c.animation;
    retirer(dlg, c.id);
    a.joue = oui;
    if (oui) {
        a.prochaine = maintenant_ms() + a.periode;
        k().animations.emplace_back(dlg, c.id);
    }
}

void avancer(fenetre dlg, controle& c)
{
    animation_rec& a = *c.animation;
    a.courante = (a.courante + 1) % std::max(1, a.nb);
    ++a.tours;
    be().controle_maj(fen(dlg), c, MAJ_CTL_ETAT);
}

}  // namespace

bool animations_dues()
{
    auto& v = k().animations;
    if (v.empty()) return false;
    const uint64_t t = maintenant_ms();
    bool fait = false;
    /* A copy: a backend's repaint may run events that close a clip. */
    const std::vector<std::pair<fenetre, int32_t>> copie = v;
    for (const auto& [dlg, item] : copie) {
        controle* c = fen_si(dlg) ? ctl_si(dlg, item) : nullptr;
        if (!c || !c->animation || !c->animation->joue) {
            retirer(dlg, item);
            continue;
        }
        if (c->animation->prochaine > t) continue;
        c->animation->prochaine = t + c->animation->periode;
        avancer(dlg, *c);
        fait = true;
    }
    return fait;
}

}  // namespace gui

using namespace gui;

void dlg_animation_ouvrir(contexte_module* ctx, fenetre dlg, int32_t item, void* module, int32_t id,
                          uint32_t periode_ms)
{
    controle& c = animation_ctl(dlg, item);
    pixmap_h p = 0;
    pixmap_load(ctx, &p, module, id);
    auto a = std::make_unique<animation_rec>();
    if (pixmap_rec* r = pix_si(p)) {
        a->cote = r->h;
        a->nb = r->h > 0 && r->l % r->h == 0 ? r->l / r->h : 0;
        a->rgba = std::move(r->rgba);
    }
    pixmap_detruire(p);
    if (a->nb <= 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "animation", std::to_string(id).c_str());
    a->periode = std::max<uint32_t>(periode_ms, 10);
    c.animation = std::move(a);
    c.visible = true;
    jouer(dlg, c, true);
    be().controle_maj(fen(dlg), c, MAJ_CTL_VISIBLE | MAJ_CTL_ETAT);
}

void dlg_animation_jouer(fenetre dlg, int32_t item, int oui)
{
    controle& c = animation_ctl(dlg, item);
    if (c.animation && c.animation->joue != (oui != 0)) jouer(dlg, c, oui != 0);
}

void dlg_animation_avancer(fenetre dlg, int32_t item)
{
    controle& c = animation_ctl(dlg, item);
    if (c.animation) avancer(dlg, c);
}

void dlg_animation_fermer(fenetre dlg, int32_t item)
{
    controle* c = fen_si(dlg) ? ctl_si(dlg, item) : nullptr;
    if (!c || c->genre != CTL_ANIMATION || !c->animation) return;
    retirer(dlg, item);
    c->animation.reset();
    c->visible = false;
    be().controle_maj(fen(dlg), *c, MAJ_CTL_VISIBLE | MAJ_CTL_ETAT);
}

int32_t dlg_animation_image(fenetre dlg, int32_t item, int32_t* nb_images, uint32_t* tours, int* joue)
{
    controle* c = fen_si(dlg) ? ctl_si(dlg, item) : nullptr;
    const animation_rec* a = c && c->genre == CTL_ANIMATION ? c->animation.get() : nullptr;
    if (nb_images) *nb_images = a ? a->nb : 0;
    if (tours) *tours = a ? a->tours : 0;
    if (joue) *joue = a && a->joue ? 1 : 0;
    return a ? a->courante : -1;
}
