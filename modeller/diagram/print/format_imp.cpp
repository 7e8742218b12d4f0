/*
** modeller/diagram/print/format_imp.cpp  --  encoding and checking a diagram's print settings
**
** The block comes from model files: its size, tag and version are checked
** before any field is read, and every field is bounded, so that a damaged
** block costs the user the diagram's page setup and nothing else.  One
** block a diagram, read when a window or a print job needs it.
**
** Interface (format_imp.h):  format_imp_encoder, format_imp_decoder
*/
#include "modeller/diagram/print/format_imp.h"

#include "platform/base/endian.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

constexpr char TAG_ENCODAGE[4] = {'Q', 'P', 'F', '1'};
constexpr int32_t PAPIER_MAX = 1000000;   /* 10 m */

bool champs_sains(const format_impression& f)
{
    if (f.papier_l < 1 || f.papier_l > PAPIER_MAX || f.papier_h < 1 || f.papier_h > PAPIER_MAX) return false;
    if (f.marge_g < 0 || f.marge_b < 0 || f.marge_d < 0 || f.marge_h < 0) return false;
    if (int64_t(f.marge_g) + f.marge_d >= f.papier_l || int64_t(f.marge_b) + f.marge_h >= f.papier_h) return false;
    return (f.paysage == 0 || f.paysage == 1) && (f.couleur == 0 || f.couleur == 1);
}

}  // namespace

hmem format_imp_encoder(contexte_module* ctx, hmem format)
{
    format_impression f;
    if (format && mm_get_size(ctx, format) >= sizeof f) std::memcpy(&f, mm_ptr(ctx, format), sizeof f);
    hmem h = mm_alloc(ctx, tag4("YIMP"), FORMAT_IMP_TAILLE, 1);
    auto* o = static_cast<uint8_t*>(mm_ptr(ctx, h));
    std::memcpy(o, TAG_ENCODAGE, 4);
    ecrire_be16(o + 4, FORMAT_IMP_VERSION);
    ecrire_be16(o + 6, FORMAT_IMP_TAILLE - 8);
    const int32_t champs[6] = {f.papier_l, f.papier_h, f.marge_g, f.marge_b, f.marge_d, f.marge_h};
    for (int i = 0; i < 6; ++i) ecrire_be32(o + 8 + 4 * i, uint32_t(champs[i]));
    ecrire_be16(o + 32, f.paysage ? 1 : 0);
    ecrire_be16(o + 34, f.couleur ? 1 : 0);
    return h;
}

hmem format_imp_decoder(contexte_module* ctx, const void* octets, size_t taille, bool* sain)
{
    hmem format = 0;
    print_allouer(ctx, &format);
    bool bon = false;
    const auto* o = static_cast<const uint8_t*>(octets);
    if (o && taille == FORMAT_IMP_TAILLE && std::memcmp(o, TAG_ENCODAGE, 4) == 0 &&
        lire_be16(o + 4) == FORMAT_IMP_VERSION && lire_be16(o + 6) == FORMAT_IMP_TAILLE - 8) {
        format_impression f;
        std::memcpy(&f, mm_ptr(ctx, format), sizeof f);
        f.papier_l = int32_t(lire_be32(o + 8));
        f.papier_h = int32_t(lire_be32(o + 12));
        f.marge_g = int32_t(lire_be32(o + 16));
        f.marge_b = int32_t(lire_be32(o + 20));
        f.marge_d = int32_t(lire_be32(o + 24));
        f.marge_h = int32_t(lire_be32(o + 28));
        f.paysage = lire_be16(o + 32);
        f.couleur = lire_be16(o + 34);
        f.fichier[0] = 0;
        bon = champs_sains(f);
        if (bon) std::memcpy(mm_ptr(ctx, format), &f, sizeof f);
    }
    if (sain) *sain = bon;
    return format;
}
