/*
** modeller/diagram/print/format_imp.h  --  a diagram's print settings as model files keep them
**
** `diagramme.format_imp` travels inside model files, so it holds a
** byte-defined, versioned encoding of the base library's print settings
** rather than their in-memory record.  Reading checks every field: a block
** that is not exactly a known version gives the default settings, never a
** partial record.  Where a print job writes its file is never stored: a
** model must not choose a path on the machine that prints it.
**
** Interface:  format_imp_encoder, format_imp_decoder, format_imp_lire, format_imp_ecrire
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct bd_base;
struct ii;

/* Encoded form, big-endian:
**     0  4  "QPF1"
**     4  2  version, 1
**     6  2  bytes that follow, 28
**     8  4  paper width, drawing units, 1 .. 1,000,000
**    12  4  paper height, likewise
**    16 16  margins left, bottom, right, top, each >= 0, both pairs narrower than the paper
**    32  2  landscape, 0 or 1
**    34  2  colour, 0 or 1                                                  (36 bytes) */
enum : uint32_t { FORMAT_IMP_TAILLE = 36, FORMAT_IMP_VERSION = 1 };

/* A new block (tag "YIMP", one reference) holding the encoding of the settings `format`. */
hmem format_imp_encoder(contexte_module* ctx, hmem format);
/* New print settings (one reference) from an encoded block: the default
** settings when the bytes are not a sound encoding.  *sain, when given,
** tells which. */
hmem format_imp_decoder(contexte_module* ctx, const void* octets, size_t taille, bool* sain = nullptr);
/* The diagram's settings (one reference); defaults when null or damaged. */
hmem format_imp_lire(bd_base* base, const ii* diagramme);
/* Stores the encoding of `format` in the diagram, in the caller's transaction. */
void format_imp_ecrire(bd_base* base, const ii* diagramme, hmem format);
