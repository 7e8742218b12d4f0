/*
** modeller/reports/rtf_ecrire.cpp  --  the RTF writer's output: header, paragraphs, texts, borders, tables
**
** Everything is written at once into the stream, with a byte count and
** never a terminating zero.  A text that needs no escape is written as it
** stands, without a copy; one that does costs a measuring pass and one
** buffer of exactly its final size, since report texts are mostly plain and
** design documents write thousands of them.
**
** Interface (rtf.h):  rtf_entete, rtf_mot_ecrire, rtf_paragraphe_debut, rtf_paragraphe_fin,
**                     rtf_texte_ecrire, rtf_texte_liste_ecrire, rtf_texte_fonte_ecrire,
**                     rtf_texte_liste_fonte_ecrire, rtf_fonte_ecrire, rtf_entier_ecrire,
**                     rtf_twips_ecrire, rtf_bordures_ecrire, rtf_ligne_tableau, rtf_ligne_fin,
**                     rtf_puce_ecrire
** Calls:  rtf_entrees.cpp, platform/base (es, mm, str)
*/
#include "modeller/reports/rtf_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstdio>
#include <cstring>

namespace {

/* The longest Unicode escape: a surrogate pair, each half "\u-NNNNN?". */
constexpr size_t UNICODE_MAX = 24;

void brut(rtf_ecrivain* e, const char* texte, size_t n)
{
    if (n) es_ecrire(e->ctx, e->flux, texte, n);
}
void brut(rtf_ecrivain* e, const char* texte) { brut(e, texte, std::strlen(texte)); }
void brut(rtf_ecrivain* e, const std::string& texte) { brut(e, texte.data(), texte.size()); }

/* The replacement of a character's first byte, or null when the byte has none. */
const char* remplacement(uint8_t octet)
{
    switch (octet) {
    case 10: return "\\par ";
    case 13: return "";
    case 92: return "\\\\";
    case 123: return "\\{";
    case 125: return "\\}";
    case 9: return "\\tab ";
    case 149: return rtf_sans_car_nommes ? nullptr : "\\bullet ";
    case 160: return rtf_sans_car_nommes ? nullptr : "\\~";
    default: return nullptr;
    }
}

/* A character of several bytes, one well-formed UTF-8 sequence, written as
** RTF's Unicode escape: "\uN" with N a signed 16-bit number (two escapes, a
** surrogate pair, above U+FFFF), each followed by the one character a reader
** without Unicode shows instead: the ANSI byte of a Latin-1 letter, else
** "?".  Its bytes escaped one by one would read as ANSI characters, two or
** three for one letter.  Answers the length written to `sortie` (at most
** 24 bytes). */
size_t unicode_echapper(const char* p, size_t n, char* sortie)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    uint32_t code = n == 2   ? (uint32_t(u[0] & 0x1F) << 6) | (u[1] & 0x3F)
                    : n == 3 ? (uint32_t(u[0] & 0x0F) << 12) | (uint32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F)
                             : (uint32_t(u[0] & 0x07) << 18) | (uint32_t(u[1] & 0x3F) << 12) |
                                   (uint32_t(u[2] & 0x3F) << 6) | (u[3] & 0x3F);
    auto un = [](char* q, uint32_t unite, uint32_t remplacant) {
        int32_t signe = unite > 0x7FFF ? int32_t(unite) - 0x10000 : int32_t(unite);
        int l = std::snprintf(q, 12, "\\u%d", int(signe));
        if (remplacant >= 0xA0 && remplacant <= 0xFF)
            l += std::snprintf(q + l, 5, "\\'%02x", unsigned(remplacant));
        else
            q[l++] = '?';
        return size_t(l);
    };
    if (code <= 0xFFFF) return un(sortie, code, code);
    code -= 0x10000;
    size_t l = un(sortie, 0xD800 + (code >> 10), 0);
    return l + un(sortie + l, 0xDC00 + (code & 0x3FF), 0);
}

/* The frame's borders of cell i of n, in their order, as {side, style}. */
uint32_t cadre_bordures(int32_t genre, uint32_t style, uint32_t i, uint32_t n, rtf_bordure* sortie)
{
    enum : uint32_t { DROIT = 1, GAUCHE = 2, HAUT = 3, BAS = 4 };
    bool premiere = i == 0, derniere = i + 1 == n;
    uint32_t cotes[3];
    uint32_t nb = 0;
    switch (genre) {
    case 1:
        if (premiere) cotes[nb++] = GAUCHE;
        cotes[nb++] = HAUT;
        if (derniere) cotes[nb++] = DROIT;
        break;
    case 2:
        if (premiere) cotes[nb++] = GAUCHE;
        if (derniere) cotes[nb++] = DROIT;
        break;
    case 3:
        if (premiere) cotes[nb++] = GAUCHE;
        cotes[nb++] = BAS;
        if (derniere) cotes[nb++] = DROIT;
        break;
    default: break;
    }
    for (uint32_t k = 0; k < nb; ++k) {
        uint32_t s = style;
        /* A shadow: light on the left and top, heavy on the right and bottom. */
        if (style == 3) s = (cotes[k] == GAUCHE || cotes[k] == HAUT) ? 5 : 2;
        sortie[k] = {cotes[k], s};
    }
    return nb;
}

}  // namespace

void rtf_mot_ecrire(rtf_ecrivain* e, uint32_t index)
{
    brut(e, rtf_liste_lire(e->ctx, LISTE_RTF_MOTS, index));
}

void rtf_entier_ecrire(rtf_ecrivain* e, int32_t valeur)
{
    brut(e, std::to_string(valeur));
}

void rtf_twips_ecrire(rtf_ecrivain* e, int32_t valeur)
{
    rtf_entier_ecrire(e, rtf_vers_twips(valeur));
}

void rtf_entete(rtf_ecrivain* e, uint32_t nb_fontes, const hmem* fontes, uint32_t nb_styles, const hmem* styles)
{
    contexte_module* ctx = e->ctx;
    rtf_mot_ecrire(e, RTF_DEBUT);
    rtf_mot_ecrire(e, RTF_ANSI);
    rtf_mot_ecrire(e, RTF_FONTES);
    for (uint32_t i = 0; i < nb_fontes; ++i) {
        const rtf_fonte_entree* f = rtf_fonte_de(ctx, fontes[i]);
        rtf_mot_ecrire(e, RTF_FONTE_DEBUT);
        brut(e, rtf_handle_texte(ctx, f->reference));
        brut(e, " ");
        brut(e, f->valeur.nom, strnlen(f->valeur.nom, sizeof f->valeur.nom));
        rtf_mot_ecrire(e, RTF_FONTE_FIN);
    }
    rtf_mot_ecrire(e, RTF_FONTES_FIN);
    rtf_mot_ecrire(e, RTF_FEUILLE);
    for (uint32_t i = 0; i < nb_styles; ++i) brut(e, rtf_handle_texte(ctx, rtf_style_de(ctx, styles[i])->feuille));
    rtf_mot_ecrire(e, RTF_FEUILLE_FIN);
    const std::pair<const char*, int32_t> marges[] = {
        {"\\margl", e->marge_gauche}, {"\\margr", e->marge_droite}, {"\\margt", e->marge_haut}, {"\\margb", e->marge_bas}};
    for (const auto& [mot, valeur] : marges) {
        brut(e, mot);
        rtf_entier_ecrire(e, valeur);
    }
}

void rtf_paragraphe_debut(rtf_ecrivain* e, const rtf_retraits* retraits, uint32_t nb_bordures,
                          const rtf_bordure* bordures, hmem fonte_h, hmem style_h)
{
    contexte_module* ctx = e->ctx;
    rtf_mot_ecrire(e, RTF_PARD);
    brut(e, "\\plain");
    if (e->dans_tableau) brut(e, "\\intbl");
    char indents[100];
    rtf_retraits_formater(indents, sizeof indents, retraits);
    brut(e, indents);
    if (fonte_h) brut(e, rtf_handle_texte(ctx, rtf_fonte_de(ctx, fonte_h)->format));
    if (style_h) brut(e, rtf_handle_texte(ctx, rtf_style_de(ctx, style_h)->format));
    rtf_bordures_ecrire(e, nb_bordures, bordures, 1);
    brut(e, " ");
}

void rtf_paragraphe_fin(rtf_ecrivain* e)
{
    if (!e->dans_tableau) rtf_mot_ecrire(e, RTF_PAR);
}

void rtf_texte_ecrire(rtf_ecrivain* e, const char* texte)
{
    contexte_module* ctx = e->ctx;
    if (!texte || !*texte) return;
    size_t longueur = std::strlen(texte);
    int64_t croissance = 0;
    bool a_echapper = false;
    for (const char* p = texte; *p;) {
        const char* suivant = str_next(ctx, p);
        if (suivant <= p) suivant = p + 1;
        const char* r = remplacement(uint8_t(*p));
        if (r) {
            /* A replacement may be shorter than its byte (a dropped CR): count it signed. */
            croissance += int64_t(std::strlen(r));
            croissance -= 1;
            a_echapper = true;
        } else if (suivant - p > 1) {
            char u[UNICODE_MAX];
            croissance += int64_t(unicode_echapper(p, size_t(suivant - p), u)) - (suivant - p);
            a_echapper = true;
        } else if (uint8_t(*p) >= 128) {
            croissance += 3;
            a_echapper = true;
        }
        p = suivant;
    }
    if (!a_echapper) {
        brut(e, texte, longueur);
        return;
    }
    size_t taille = size_t(int64_t(longueur) + croissance + 1);
    hmem h = mm_alloc(ctx, TAG_RTFE, taille, 1);
    struct liberer {
        contexte_module* ctx;
        hmem h;
        ~liberer() { mm_decr_refc(ctx, h); }
    } garde{ctx, h};
    char* tampon = static_cast<char*>(mm_ptr(ctx, h));
    char* q = tampon;
    static const char hex[] = "0123456789abcdef";
    for (const char* p = texte; *p;) {
        const char* suivant = str_next(ctx, p);
        if (suivant <= p) suivant = p + 1;
        if (const char* r = remplacement(uint8_t(*p))) {
            size_t n = std::strlen(r);
            std::memcpy(q, r, n);
            q += n;
        } else if (suivant - p > 1) {
            char u[UNICODE_MAX];
            size_t n = unicode_echapper(p, size_t(suivant - p), u);
            std::memcpy(q, u, n);
            q += n;
        } else if (uint8_t(*p) < 128) {
            *q++ = *p;
        } else {
            /* A byte that starts no UTF-8 character stands for itself, as ANSI. */
            uint8_t b = uint8_t(*p);
            *q++ = '\\';
            *q++ = '\'';
            *q++ = hex[b >> 4];
            *q++ = hex[b & 15];
        }
        p = suivant;
    }
    brut(e, tampon, size_t(q - tampon));
}

void rtf_texte_liste_ecrire(rtf_ecrivain* e, uint32_t liste, uint32_t index)
{
    rtf_texte_ecrire(e, rtf_liste_lire(e->ctx, liste, index).c_str());
}

void rtf_fonte_ecrire(rtf_ecrivain* e, hmem fonte_h)
{
    brut(e, rtf_handle_texte(e->ctx, rtf_fonte_de(e->ctx, fonte_h)->format));
    brut(e, " ");
}

void rtf_texte_fonte_ecrire(rtf_ecrivain* e, hmem fonte_h, const char* texte)
{
    brut(e, "{\\plain");
    rtf_fonte_ecrire(e, fonte_h);
    rtf_texte_ecrire(e, texte);
    brut(e, "}");
}

void rtf_texte_liste_fonte_ecrire(rtf_ecrivain* e, hmem fonte_h, uint32_t liste, uint32_t index)
{
    rtf_texte_fonte_ecrire(e, fonte_h, rtf_liste_lire(e->ctx, liste, index).c_str());
}

void rtf_bordures_ecrire(rtf_ecrivain* e, uint32_t nb, const rtf_bordure* bordures, int32_t cible)
{
    static const char* const paragraphe[] = {"\\brdrr", "\\brdrl", "\\brdrt", "\\brdrb"};
    static const char* const cellule[] = {"\\clbrdrr", "\\clbrdrl", "\\clbrdrt", "\\clbrdrb"};
    static const char* const styles[] = {"\\brdrs", "\\brdrth", "\\brdrsh", "\\brdrdb", "\\brdrhair"};
    for (uint32_t i = 0; i < nb; ++i) {
        uint32_t cote = bordures[i].cote;
        if (cote >= 1 && cote <= 4) {
            if (cible == 1) brut(e, paragraphe[cote - 1]);
            else if (cible == 2) brut(e, cellule[cote - 1]);
        } else if (cote == 5) {
            /* RTF has no boxed cell: the caller asked for what cannot be written. */
            if (cible != 1) raise_erreur_avec_msg(e->ctx, 0);
            brut(e, "\\box");
        }
        uint32_t style = bordures[i].style;
        if (style >= 1 && style <= 5) brut(e, styles[style - 1]);
    }
}

void rtf_ligne_tableau(rtf_ecrivain* e, int32_t genre_cadre, uint32_t style_cadre, int32_t retrait_gauche,
                       uint32_t nb_cellules, const rtf_cellule* cellules)
{
    e->dans_tableau = 1;
    brut(e, "\\trowd");
    if (retrait_gauche != 0) {
        brut(e, "\\trleft");
        rtf_twips_ecrire(e, retrait_gauche);
    }
    for (uint32_t i = 0; i < nb_cellules; ++i) {
        const rtf_cellule& c = cellules[i];
        if (genre_cadre != 0) {
            rtf_bordure cadre[3];
            uint32_t nb = cadre_bordures(genre_cadre, style_cadre, i, nb_cellules, cadre);
            rtf_bordures_ecrire(e, nb, cadre, 2);
        }
        rtf_bordures_ecrire(e, c.nb_bordures, c.bordures, 2);
        brut(e, "\\cellx");
        if (c.bord_droit == RTF_BORD_MARGE)
            rtf_entier_ecrire(e, int32_t(int64_t(12240) - e->marge_gauche - e->marge_droite));
        else
            rtf_twips_ecrire(e, c.bord_droit);
    }
}

void rtf_ligne_fin(rtf_ecrivain* e)
{
    rtf_mot_ecrire(e, RTF_LIGNE);
    e->dans_tableau = 0;
}

void rtf_puce_ecrire(rtf_ecrivain* e)
{
    rtf_mot_ecrire(e, RTF_PUCE);
}
