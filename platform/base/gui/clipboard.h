/*
** platform/base/gui/clipboard.h  --  the clipboard
**
** Formats: 1 a picture (recorded drawing, pict_*), 2 plain text (UTF-8);
** format 3 is the end of a list of formats a caller tries.  Data travels in
** memory handles.
**
** Interface:  clipboard_ouvrir, clipboard_fermer, clipboard_vider,
**             clipboard_set, clipboard_get, clipboard_get_format,
**             clipboard_disponible, clipboard_image_lire, PP_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <cstdint>
#include <vector>

enum : int { PP_IMAGE = 1, PP_TEXTE = 2, PP_FIN = 3 };

int clipboard_ouvrir(contexte_module* ctx);
void clipboard_fermer(contexte_module* ctx);
void clipboard_vider(contexte_module* ctx);
/* Text: `donnees` is a memory handle holding the bytes (a final NUL is not
** needed); picture: `donnees` is a picture (pict_*), copied. */
int clipboard_set(contexte_module* ctx, int format, uint32_t donnees);
/* 1 when the clipboard holds `format`. */
int clipboard_get_format(contexte_module* ctx, int format);
int clipboard_disponible(contexte_module* ctx, int format);
/* Text: a new memory handle with the bytes and a final NUL; picture: a new
** picture.  0 when the clipboard does not hold the format. */
uint32_t clipboard_get(contexte_module* ctx, int format);
/* A picture from the clipboard's bytes of another program or run: the
** packed form, bounded and checked; 0 when they are not one. */
uint32_t clipboard_image_lire(const void* octets, size_t taille);
/* The packed form a picture travels in (what a picture value keeps). */
std::vector<uint8_t> clipboard_image_emballer(uint32_t image);
