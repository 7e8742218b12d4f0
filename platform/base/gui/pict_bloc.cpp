/*
** platform/base/gui/pict_bloc.cpp  --  pictures from their packed form
**
** A picture kept in a model (a picture value) is a memory block in the base
** library's packed form, read here into a picture that pict_dessiner draws
** and pict_get_rect measures.  The block comes from model files, so every
** field is checked before anything is allocated: a block that is not exactly
** what its header says gives no picture, never a partial one.  Typical load:
** a handful of pictures a diagram, each up to the 2 MB a picture value holds.
**
** Packed form, big-endian, byte-exact:
**     0   4  the picture tag PICT_TAG, a text ended by its zero byte
**     4   2  kind: 1 = RGBA pixels
**     6   4  width in drawing units (0.01 mm), 1 .. PICT_UNITES_MAX
**    10   4  height in drawing units, 1 .. PICT_UNITES_MAX
**    14   2  0
**    16   4  pixel columns, 1 .. PICT_PIXELS_MAX
**    20   4  pixel rows, 1 .. PICT_PIXELS_MAX
**    24      the rows from the top, each pixel R, G, B, A: columns x rows x 4 bytes, nothing after
** Bytes 4 to 15 are the picture description {u16, i32, i32, u16 0} that a
** packed picture has always carried.
**
** Interface (port.h):  graf_unpack_pict
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/endian.h"

#include <cstring>

using namespace gui;

uint32_t graf_unpack_pict(const void* octets, size_t taille)
{
    if (!octets || taille < PICT_ENTETE || taille > PICT_TAILLE_MAX) return 0;
    const auto* o = static_cast<const uint8_t*>(octets);
    if (std::memcmp(o, PICT_TAG, 4) != 0) return 0;
    if (lire_be16(o + 4) != PICT_RGBA || lire_be16(o + 14) != 0) return 0;
    const int32_t largeur = int32_t(lire_be32(o + 6)), hauteur = int32_t(lire_be32(o + 10));
    const uint32_t colonnes = lire_be32(o + 16), rangs = lire_be32(o + 20);
    if (largeur < 1 || largeur > PICT_UNITES_MAX || hauteur < 1 || hauteur > PICT_UNITES_MAX) return 0;
    if (colonnes < 1 || colonnes > PICT_PIXELS_MAX || rangs < 1 || rangs > PICT_PIXELS_MAX) return 0;
    if (taille - PICT_ENTETE != uint64_t(colonnes) * rangs * 4) return 0;

    const pixmap_h px = pixmap_creer(int32_t(colonnes), int32_t(rangs), o + PICT_ENTETE);
    primitive pr;
    pr.genre = PRIM_IMAGE;
    pr.image = px;
    pr.pts = {{0, 0}, {double(largeur), double(hauteur)}};
    return pict_depuis_primitives(rect{0, -hauteur, largeur, 0}, {pr}, {px});
}
