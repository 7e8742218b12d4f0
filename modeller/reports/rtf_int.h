/*
** modeller/reports/rtf_int.h  --  the RTF writer's entries, private to modeller/reports/
**
** Font and style entries are memory blocks that hold these records; their
** texts are text handles (the base library's CHAINE form) so that a
** paragraph format passes the font's format to the formatter as a handle.
**
** Interface:  rtf_fonte_entree, rtf_style_entree, rtf_fonte_de, rtf_style_de,
**             rtf_liste_lire, rtf_handle_texte
*/
#pragma once

#include "modeller/reports/rtf.h"

#include "platform/base/gui/port.h"

#include <string>

constexpr uint32_t TAG_RTFF = tag4("RTFF");
constexpr uint32_t TAG_RTFS = tag4("RTFS");
constexpr uint32_t TAG_RTFE = tag4("RTFE");
/* What a string-list entry, a format or a tab text keeps. */
constexpr size_t RTF_TEXTE_MAX = 240;

struct rtf_fonte_entree {
    uint32_t numero;
    fonte valeur;
    hmem format;           /* \f1\b\fs20 */
    hmem reference;        /* \f1 */
};

struct rtf_style_entree {
    hmem nom;
    uint32_t numero;
    hmem format;           /* \s2\ql\f0\fs20 */
    hmem feuille;          /* {\s2\ql\f0\fs20\sbasedon0 Attribute;} */
};

const rtf_fonte_entree* rtf_fonte_de(contexte_module* ctx, hmem h);
const rtf_style_entree* rtf_style_de(contexte_module* ctx, hmem h);
/* Entry `index` of `liste`, at most 240 bytes. */
std::string rtf_liste_lire(contexte_module* ctx, uint32_t liste, uint32_t index);
const char* rtf_handle_texte(contexte_module* ctx, hmem h);
