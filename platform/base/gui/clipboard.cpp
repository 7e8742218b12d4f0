/*
** platform/base/gui/clipboard.cpp  --  the clipboard: plain text and recorded pictures
**
** Text goes through the toolkit's clipboard so that other programs see it;
** a picture is kept here as a copy of the recording and handed to the
** toolkit in its packed form (pict_bloc.cpp: RGBA pixels at screen
** resolution), which the toolkit offers beside the text as one item, with a
** rendered image for other programs.  Reading back takes our own recording
** while the toolkit still holds the very bytes we put there; other bytes
** are outside input and go through the packed form's checked reader, so a
** damaged picture gives none (the caller beeps), never a partial one.
**
** Interface (clipboard.h):  clipboard_ouvrir, clipboard_fermer,
**                           clipboard_vider, clipboard_set, clipboard_get,
**                           clipboard_get_format, clipboard_disponible
*/
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"
#include "platform/base/endian.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gui {
std::vector<uint8_t> rendre_rgb(const std::vector<primitive>& prims, int l, int h);
namespace {
uint32_t& image_copiee()
{
    static uint32_t i = 0;
    return i;
}
std::vector<uint8_t>& octets_copies()
{
    static std::vector<uint8_t> o;
    return o;
}

/* The packed form of a recorded picture, rendered at 96 dots an inch and
** scaled down when it would not fit a picture value. */
std::vector<uint8_t> image_emballer(uint32_t image)
{
    rect cadre{};
    const std::vector<primitive>* prims = pict_primitives(image, &cadre);
    if (!prims) return {};
    const int32_t lu = std::clamp(cadre.x2 - cadre.x1, 1, int32_t(PICT_UNITES_MAX));
    const int32_t hu = std::clamp(cadre.y2 - cadre.y1, 1, int32_t(PICT_UNITES_MAX));
    double e = 96.0 / 2540.0;
    const double max_px = double(PICT_PIXELS_MAX), max_aire = double(PICT_TAILLE_MAX - PICT_ENTETE) / 4.0;
    e = std::min({e, max_px / lu, max_px / hu, std::sqrt(max_aire / (double(lu) * hu))});
    const int l = std::max(1, int(lu * e)), h = std::max(1, int(hu * e));
    std::vector<primitive> v = *prims;
    for (primitive& q : v) {
        for (auto& pt : q.pts) pt = {pt.x * e, pt.y * e};
        q.epaisseur = std::max(1.0, q.epaisseur * e);
        q.taille_px *= e;
        q.rx *= e;
        q.ry *= e;
        if (q.a_clip) {
            q.clip1 = {q.clip1.x * e, q.clip1.y * e};
            q.clip2 = {q.clip2.x * e, q.clip2.y * e};
        }
    }
    const std::vector<uint8_t> rgb = rendre_rgb(v, l, h);
    std::vector<uint8_t> o(PICT_ENTETE + size_t(l) * size_t(h) * 4);
    std::memcpy(o.data(), PICT_TAG, 4);
    ecrire_be16(&o[4], PICT_RGBA);
    ecrire_be32(&o[6], uint32_t(lu));
    ecrire_be32(&o[10], uint32_t(hu));
    ecrire_be16(&o[14], 0);
    ecrire_be32(&o[16], uint32_t(l));
    ecrire_be32(&o[20], uint32_t(h));
    for (size_t i = 0; i < size_t(l) * size_t(h) && 3 * i + 2 < rgb.size(); ++i) {
        uint8_t* d = &o[PICT_ENTETE + 4 * i];
        d[0] = rgb[3 * i];
        d[1] = rgb[3 * i + 1];
        d[2] = rgb[3 * i + 2];
        d[3] = 255;
    }
    return o;
}
}  // namespace
}  // namespace gui

using namespace gui;

int clipboard_ouvrir(contexte_module*) { return 1; }
void clipboard_fermer(contexte_module*) {}

void clipboard_vider(contexte_module*)
{
    if (image_copiee()) pict_detruire(image_copiee());
    image_copiee() = 0;
    octets_copies().clear();
    be().presse_papiers_vider();
}

int clipboard_set(contexte_module* ctx, int format, uint32_t donnees)
{
    if (format == PP_TEXTE) {
        size_t n = mm_get_size(ctx, donnees);
        const char* p = static_cast<const char*>(mm_ptr(ctx, donnees));
        size_t lg = strnlen(p, n);
        be().presse_papiers_set(PP_TEXTE, std::vector<uint8_t>(p, p + lg));
        return 1;
    }
    if (format == PP_IMAGE) {
        const uint32_t copie = pict_copier(donnees);
        if (!copie) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "image");
        if (image_copiee()) pict_detruire(image_copiee());
        image_copiee() = copie;
        octets_copies() = image_emballer(copie);
        be().presse_papiers_set(PP_IMAGE, octets_copies());
        return 1;
    }
    return 0;
}

int clipboard_get_format(contexte_module*, int format)
{
    std::vector<uint8_t> o;
    if (format == PP_IMAGE) return be().presse_papiers_get(PP_IMAGE, o) && !o.empty() ? 1 : 0;
    if (format == PP_TEXTE) return be().presse_papiers_get(PP_TEXTE, o) ? 1 : 0;
    return 0;
}

int clipboard_disponible(contexte_module* ctx, int format)
{
    return clipboard_get_format(ctx, format);
}

uint32_t clipboard_get(contexte_module* ctx, int format)
{
    std::vector<uint8_t> o;
    if (format == PP_TEXTE) {
        if (!be().presse_papiers_get(PP_TEXTE, o)) return 0;
        hmem h = mm_alloc(ctx, tag4("TEXT"), o.size() + 1, 1);
        if (!o.empty()) std::memcpy(mm_ptr(ctx, h), o.data(), o.size());
        return h;
    }
    if (format == PP_IMAGE) {
        if (!be().presse_papiers_get(PP_IMAGE, o) || o.empty()) return 0;
        if (image_copiee() && o == octets_copies()) return pict_copier(image_copiee());
        return clipboard_image_lire(o.data(), o.size());
    }
    return 0;
}

std::vector<uint8_t> clipboard_image_emballer(uint32_t image) { return image_emballer(image); }

uint32_t clipboard_image_lire(const void* octets, size_t taille)
{
    if (!octets || taille > PICT_TAILLE_MAX) return 0;
    return graf_unpack_pict(octets, taille);
}
