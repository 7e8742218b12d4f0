/*
** modeller/diagram/graphics/images.cpp  --  pictures of the drawing: drawn from their block, fitted to it
**
** A picture keeps its content in `rg_image.image`, a block in the base
** library's packed form read from the model file: it is unpacked each time
** it is drawn or measured, and a block that does not unpack (damaged, or an
** older form this platform cannot read) draws nothing and fits nothing,
** while the object keeps its frame, handles and selection.  Typical load: a
** few pictures a diagram, so no cache.  A recording backend draws the
** recorded picture later, so the last pictures drawn are kept a while
** rather than freed at once.
**
** Interface (graphique.h):  rg_image_proc
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/mm.h"

#include <cstring>
#include <deque>

namespace {

/* The picture of a `rg_image`, unpacked; 0 when null or not a picture. */
uint32_t image_lire(bd_base* base, const ii* rg)
{
    bd_valeur v{};
    bdut_consulter(base, rg, dg::attr("rg_image", "image"), &v);
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    uint32_t image = 0;
    if (h) image = graf_unpack_pict(mm_ptr(dg::ctx(), h), mm_get_size(dg::ctx(), h));
    bd_mem_incr_decr(base->ctx, &v, 0);
    return image;
}

/* Keeps the last pictures drawn alive for whoever replays the drawing. */
void image_garder(uint32_t image)
{
    static std::deque<uint32_t> recentes;
    recentes.push_back(image);
    while (recentes.size() > 16) {
        pict_detruire(recentes.front());
        recentes.pop_front();
    }
}

/* Message 21: the picture's own size, centred where the object was. */
void image_ajuster(fen_repres* f, const ii* rg)
{
    bd_base* base = f->base;
    ii g{};
    rect r{};
    if (!dg::lire_lien(base, rg, dg::attr("rg_image", "le_rep_graphique"), &g) || !dg::lire_rect(base, &g, gr::a("surf"), &r))
        return;
    const uint32_t image = image_lire(base, rg);
    if (!image) return;
    rect p{};
    pict_get_rect(image, &p);
    pict_detruire(image);
    const int64_t pw = int64_t(p.x2) - p.x1, ph = int64_t(p.y2) - p.y1;
    rect n{};
    n.x1 = int32_t((int64_t(r.x1) + r.x2) / 2 - pw / 2);
    n.y1 = int32_t((int64_t(r.y1) + r.y2) / 2 - ph / 2);
    n.x2 = int32_t(n.x1 + pw);
    n.y2 = int32_t(n.y1 + ph);
    if (n == r) return;
    dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, &g, gr::a("surf"), n); });
}

}  // namespace

int rg_image_proc(const ii* occ, intptr_t* message)
{
    if (message[0] == MSG_TRIGGERS || message[0] == MSG_TRIGGERS_OTER) return 1;
    if (!occ) return 0;
    bd_base* base = data_base_courante(dg::ctx());
    switch (message[0]) {
    case MSG_DETRUIRE:
        return 1;
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        if (const uint32_t image = image_lire(base, occ)) {
            pict_dessiner(m->port, image, m->r);
            image_garder(image);
        }
        return 1;
    }
    case MSG_AJUSTER: {
        const auto* m = reinterpret_cast<const msg_ajuster*>(message);
        if (m->fen) image_ajuster(m->fen, occ);
        return 1;
    }
    default:
        return forme_msg_proc(occ, gr::a("surf"), FORME_RECT, message);
    }
}
