/*
** platform/base/gui/clipboard.cpp  --  the clipboard: plain text and recorded pictures
**
** Text goes through the toolkit's clipboard so that other programs see it;
** a picture is kept here as a copy of the recording (the toolkit gets a
** rendering for other programs), and is offered back only while the
** toolkit's clipboard still holds what we put there.
**
** Interface (clipboard.h):  clipboard_ouvrir, clipboard_fermer,
**                           clipboard_vider, clipboard_set, clipboard_get,
**                           clipboard_get_format, clipboard_disponible
*/
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>

namespace gui {
namespace {
uint32_t& image_copiee()
{
    static uint32_t i = 0;
    return i;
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
        be().presse_papiers_set(PP_IMAGE, {});
        return 1;
    }
    return 0;
}

int clipboard_get_format(contexte_module*, int format)
{
    std::vector<uint8_t> o;
    if (format == PP_IMAGE) return image_copiee() && be().presse_papiers_get(PP_IMAGE, o) ? 1 : 0;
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
        if (!image_copiee() || !be().presse_papiers_get(PP_IMAGE, o)) return 0;
        return pict_copier(image_copiee());
    }
    return 0;
}
