/*
** libFuzzer target: the Prototype Builder's settings file QORPB.INI, a text
** that users edit by hand.  Any bytes must be read without a fault; every
** setting stays a zero-terminated text of at most 19 characters, the
** PowerBuilder version one of the versions generated for, and a colour the
** decimal number of a colour.
*/
#include "addins/pbuilder/pb_int.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdlib>
#include <cstring>

/* The add-in's context cell, unused by the reader. */
pb_contexte g_pb;

/* The colour resolver of the generators, as the reader relies on it: digits give their number, else 0 here. */
int32_t couleur_valeur(const char* texte, int32_t)
{
    if (!*texte || std::strspn(texte, "0123456789") != std::strlen(texte)) return 0;
    return int32_t(std::strtol(texte, nullptr, 10));
}

namespace {

bool texte_court(const char* t) { return strnlen(t, 20) < 20; }

bool nombre(const char* t) { return t[0] && std::strspn(t, "-0123456789") == std::strlen(t); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    reglages_analyser(reinterpret_cast<const char*>(donnees), taille);
    const pb_parametres_t& p = pb_parametres;
    const char* const champs[] = {
        p.powerbuilder_ver, p.datawindow_borderstyle, p.datawindow_color, p.label_alignment, p.label_color,
        p.editcolumn_alignment, p.editcolumn_border, p.editcolumn_backcolor, p.column_textcolor,
        p.datawindow_fontname, p.datawindow_fontsize, p.insert_title, p.update_title, p.delete_title,
        p.attach_title, p.detach_title, p.editbox_border, p.editbox_backcolor, p.menu_reference,
        p.access_language, p.list_separator,
    };
    for (const char* c : champs) verifier(texte_court(c));
    bool version = false;
    for (const char* v : {"3", "30", "4", "40", "5", "50", "6", "60"}) version |= std::strcmp(p.powerbuilder_ver, v) == 0;
    verifier(version);
    for (const char* c : {p.datawindow_color, p.label_color, p.editcolumn_backcolor, p.column_textcolor, p.editbox_backcolor})
        verifier(nombre(c));
    return 0;
}
