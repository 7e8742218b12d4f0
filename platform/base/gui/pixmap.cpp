/*
** platform/base/gui/pixmap.cpp  --  bitmaps: loading, making and sizing
**
** Pixels are kept as RGBA rows in the core so that both backends draw the
** same picture.  A bitmap resource is either our own "PIX1" block (width,
** height, RGBA, big-endian sizes) or an uncompressed BMP file of 24 or 32
** bits a pixel.
**
** Interface (port.h):  pixmap_load, pixmap_creer, pixmap_detruire, pixmap_get_taille
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/endian.h"
#include "platform/base/res.h"
#include "platform/base/erreur.h"

#include <cmath>
#include <cstring>

namespace gui {

namespace {

bool decoder_pix1(const std::vector<uint8_t>& o, pixmap_rec& p)
{
    if (o.size() < 12 || std::memcmp(o.data(), "PIX1", 4) != 0) return false;
    uint32_t l = lire_be32(o.data() + 4), h = lire_be32(o.data() + 8);
    if (l == 0 || h == 0 || l > 16384 || h > 16384 || o.size() - 12 < size_t(l) * h * 4) return false;
    p.l = int32_t(l);
    p.h = int32_t(h);
    p.rgba.assign(o.begin() + 12, o.begin() + 12 + std::ptrdiff_t(size_t(l) * h * 4));
    return true;
}

bool decoder_bmp(const std::vector<uint8_t>& o, pixmap_rec& p)
{
    if (o.size() < 54 || o[0] != 'B' || o[1] != 'M') return false;
    uint32_t debut = lire_le32(&o[10]);
    int32_t l = int32_t(lire_le32(&o[18]));
    int32_t h = int32_t(lire_le32(&o[22]));
    uint16_t bits = lire_le16(&o[28]);
    uint32_t compression = lire_le32(&o[30]);
    if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3) || l <= 0 || l > 16384 || h == 0 ||
        h > 16384 || h < -16384)
        return false;
    bool bas_en_haut = h > 0;
    int32_t hh = bas_en_haut ? h : -h;
    size_t pas = (size_t(l) * bits / 8 + 3) & ~size_t(3);
    if (debut > o.size() || o.size() - debut < pas * size_t(hh)) return false;
    p.l = l;
    p.h = hh;
    p.rgba.assign(size_t(l) * size_t(hh) * 4, 0);
    for (int32_t y = 0; y < hh; ++y) {
        const uint8_t* ligne = &o[debut + pas * size_t(bas_en_haut ? hh - 1 - y : y)];
        for (int32_t x = 0; x < l; ++x) {
            const uint8_t* s = ligne + size_t(x) * (bits / 8);
            uint8_t* d = &p.rgba[(size_t(y) * size_t(l) + size_t(x)) * 4];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = bits == 32 ? s[3] : 255;
        }
    }
    if (bits == 32) {
        /* Many writers leave alpha at 0: then the picture is opaque. */
        bool tout_transparent = true;
        for (size_t i = 3; i < p.rgba.size(); i += 4)
            if (p.rgba[i]) tout_transparent = false;
        if (tout_transparent)
            for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    }
    return true;
}

}  // namespace

}  // namespace gui

using namespace gui;

pixmap_h pixmap_creer(int32_t largeur, int32_t hauteur, const uint8_t* rgba)
{
    auto p = std::make_unique<pixmap_rec>();
    p->id = nouvel_id();
    p->l = largeur > 0 ? largeur : 1;
    p->h = hauteur > 0 ? hauteur : 1;
    size_t n = size_t(p->l) * size_t(p->h) * 4;
    if (rgba) p->rgba.assign(rgba, rgba + n);
    else p->rgba.assign(n, 0);
    pixmap_h id = p->id;
    k().pixmaps.emplace(id, std::move(p));
    return id;
}

int pixmap_load(contexte_module* ctx, pixmap_h* pix, void* module, int32_t id)
{
    std::vector<uint8_t> o;
    if (!ressource_chercher(ctx, module, RES_BITMAP, id, o))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "bitmap", std::to_string(id).c_str());
    pixmap_rec r;
    if (!decoder_pix1(o, r) && !decoder_bmp(o, r))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "bitmap", std::to_string(id).c_str());
    *pix = pixmap_creer(r.l, r.h, r.rgba.data());
    return 0;
}

void pixmap_detruire(pixmap_h pix)
{
    k().pixmaps.erase(pix);
}

void pixmap_get_taille(pixmap_h pix, point* taille)
{
    /* In drawing units at the screen's 96 dots an inch: callers lay pictures
    ** out among texts and boxes measured in drawing units. */
    pixmap_rec* p = pix_si(pix);
    *taille = p ? point{int32_t(std::lround(p->l * 2540.0 / 96)), int32_t(std::lround(p->h * 2540.0 / 96))} : point{};
}
