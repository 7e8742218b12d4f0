/*
** modeller/reports/rtf_entrees.cpp  --  the RTF writer's font and style entries, units and indents
**
** An entry is built once per document and copied into every paragraph or
** run that uses it, so its RTF text is made here, whole, with the same
** formatter and vocabulary entries as the rest of the document.  A style
** keeps its own copy of the font's format: the caller may release the font
** entry first.
**
** Interface (rtf.h):  rtf_ecrivain_init, rtf_fonte_creer, rtf_fonte_liberer, rtf_style_creer,
**                     rtf_style_liberer, rtf_vers_twips, rtf_retraits_formater;
**                     (rtf_int.h) rtf_fonte_de, rtf_style_de, rtf_liste_lire, rtf_handle_texte
** Calls:  platform/base (mm, str, str_fmt, sys_str)
*/
#include "modeller/reports/rtf_int.h"

#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstdio>
#include <cstring>
#include <new>

int rtf_sans_car_nommes = 0;

namespace {

/* A new text handle holding `texte`. */
hmem handle_creer(contexte_module* ctx, const char* texte)
{
    hmem h = 0;
    str_to_chaine(ctx, &h, texte);
    return h;
}

/* `texte` cut to `max` bytes without splitting a character. */
std::string borner(contexte_module* ctx, const std::string& texte, size_t max)
{
    if (texte.size() <= max) return texte;
    std::string sortie(max + 1, '\0');
    str_ncpy(ctx, sortie.data(), texte.c_str(), max + 1);
    sortie.resize(std::strlen(sortie.c_str()));
    return sortie;
}

/* Width of the text area in twips. */
int32_t largeur_zone(const rtf_ecrivain* e)
{
    return int32_t(int64_t(12240) - e->marge_gauche - e->marge_droite);
}

std::string tabs_formater(rtf_ecrivain* e, uint32_t nb, const rtf_tabulation* tabs)
{
    std::string t;
    for (uint32_t i = 0; i < nb; ++i) {
        const rtf_tabulation& tab = tabs[i];
        if (tab.genre == 0) t += "\\tqc";
        else if (tab.genre == 2) t += "\\tqr";
        t += "\\tx";
        switch (tab.mode) {
        case RTF_TAB_POSITION: t += std::to_string(rtf_vers_twips(tab.position)); break;
        case RTF_TAB_CENTRE_ZONE: t += std::to_string(largeur_zone(e) / 2); break;
        case RTF_TAB_BORD_GAUCHE: t += "0"; break;
        case RTF_TAB_BORD_DROIT: t += std::to_string(largeur_zone(e)); break;
        default: break;   /* no number: a mode the system never passes */
        }
        if (t.size() > RTF_TEXTE_MAX) break;
    }
    return borner(e->ctx, t, RTF_TEXTE_MAX);
}

uint32_t alignement_mot(int32_t alignement)
{
    switch (alignement) {
    case RTF_CENTRE: return RTF_QC;
    case RTF_GAUCHE: return RTF_QL;
    case RTF_DROITE: return RTF_QR;
    case RTF_JUSTIFIE: return RTF_QJ;
    default: return UINT32_MAX;
    }
}

}  // namespace

std::string rtf_liste_lire(contexte_module* ctx, uint32_t liste, uint32_t index)
{
    char tampon[RTF_TEXTE_MAX + 1] = "";
    sys_get_str_ind2(ctx, nullptr, tampon, sizeof tampon, liste, index);
    return tampon;
}

const char* rtf_handle_texte(contexte_module* ctx, hmem h)
{
    return h ? static_cast<const char*>(mm_ptr(ctx, h)) : "";
}

const rtf_fonte_entree* rtf_fonte_de(contexte_module* ctx, hmem h)
{
    if (mm_get_tag(ctx, h) != TAG_RTFF) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rtf_fonte");
    return static_cast<const rtf_fonte_entree*>(mm_ptr(ctx, h));
}

const rtf_style_entree* rtf_style_de(contexte_module* ctx, hmem h)
{
    if (mm_get_tag(ctx, h) != TAG_RTFS) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rtf_style");
    return static_cast<const rtf_style_entree*>(mm_ptr(ctx, h));
}

void rtf_ecrivain_init(rtf_ecrivain* e, contexte_module* ctx, es_flux* flux, const int32_t marges[4])
{
    e->ctx = ctx;
    e->flux = flux;
    e->marge_gauche = rtf_vers_twips(marges[0]);
    e->marge_bas = rtf_vers_twips(marges[1]);
    e->marge_droite = rtf_vers_twips(marges[2]);
    e->marge_haut = rtf_vers_twips(marges[3]);
    e->dans_tableau = 0;
}

int32_t rtf_vers_twips(int32_t valeur)
{
    /* Twips of a length: the product with 1/2540 first, then 1440, which fixes the rounding. */
    return int32_t(double(valeur) * (1.0 / 2540.0) * 1440.0);
}

void rtf_retraits_formater(char* sortie, size_t capacite, const rtf_retraits* r)
{
    if (!capacite) return;
    std::string t;
    if (r) {
        if (r->premiere_on) t += "\\fi" + std::to_string(rtf_vers_twips(r->premiere));
        if (r->gauche_on) t += "\\li" + std::to_string(rtf_vers_twips(r->gauche));
        if (r->droite_on) t += "\\ri" + std::to_string(rtf_vers_twips(r->droite));
    }
    size_t n = std::min(t.size(), capacite - 1);
    std::memcpy(sortie, t.data(), n);
    sortie[n] = '\0';
}

hmem rtf_fonte_creer(rtf_ecrivain* e, uint32_t numero, const fonte* f)
{
    /* The writer is not needed to build a font; without one, the program's context. */
    contexte_module* ctx = e ? e->ctx : qor_ctx();
    std::string ref = "\\f" + std::to_string(numero);
    std::string format = ref;
    if (f->style & FONTE_GRAS) format += "\\b";
    if (f->style & FONTE_ITALIQUE) format += "\\i";
    if (f->style & FONTE_SOULIGNE) format += "\\ul";
    format += "\\fs" + std::to_string(uint32_t(f->taille) * 2u);
    hmem h = mm_alloc(ctx, TAG_RTFF, sizeof(rtf_fonte_entree), 1);
    auto* entree = new (mm_ptr(ctx, h)) rtf_fonte_entree{};
    entree->numero = numero;
    entree->valeur = *f;
    entree->valeur.nom[sizeof entree->valeur.nom - 1] = '\0';
    entree->format = handle_creer(ctx, format.c_str());
    entree->reference = handle_creer(ctx, ref.c_str());
    return h;
}

void rtf_fonte_liberer(contexte_module* ctx, hmem h)
{
    if (!h) return;
    const rtf_fonte_entree* entree = rtf_fonte_de(ctx, h);
    hmem format = entree->format, reference = entree->reference;
    if (format) mm_decr_refc(ctx, format);
    if (reference) mm_decr_refc(ctx, reference);
    mm_decr_refc(ctx, h);
}

hmem rtf_style_creer(rtf_ecrivain* e, uint32_t numero, const char* nom, hmem fonte_h, int32_t alignement,
                     uint32_t nb_tabs, const rtf_tabulation* tabs, const rtf_retraits* retraits)
{
    contexte_module* ctx = e->ctx;
    const rtf_fonte_entree* f = rtf_fonte_de(ctx, fonte_h);
    uint32_t mot = alignement_mot(alignement);
    std::string aligne = mot == UINT32_MAX ? std::string() : rtf_liste_lire(ctx, LISTE_RTF_MOTS, mot);
    std::string tab_texte = tabs_formater(e, nb_tabs, tabs);
    char indents[40];
    rtf_retraits_formater(indents, sizeof indents, retraits);

    char format[RTF_TEXTE_MAX + 1];
    std::string modele = rtf_liste_lire(ctx, LISTE_RTF_MOTS, RTF_FORMAT_PARAGRAPHE);
    hmem format_fonte = f->format;
    str_fmt(ctx, format, sizeof format, modele.c_str(), &numero, aligne.c_str(), &format_fonte, tab_texte.c_str(),
            static_cast<const char*>(indents));
    char feuille[RTF_TEXTE_MAX + 1];
    modele = rtf_liste_lire(ctx, LISTE_RTF_MOTS, RTF_FEUILLE_ENTREE);
    str_fmt(ctx, feuille, sizeof feuille, modele.c_str(), static_cast<const char*>(format), nom ? nom : "");

    hmem h = mm_alloc(ctx, TAG_RTFS, sizeof(rtf_style_entree), 1);
    auto* entree = new (mm_ptr(ctx, h)) rtf_style_entree{};
    entree->numero = numero;
    entree->nom = handle_creer(ctx, nom ? nom : "");
    entree->format = handle_creer(ctx, format);
    entree->feuille = handle_creer(ctx, feuille);
    return h;
}

void rtf_style_liberer(contexte_module* ctx, hmem h)
{
    if (!h) return;
    const rtf_style_entree* entree = rtf_style_de(ctx, h);
    hmem textes[3] = {entree->nom, entree->format, entree->feuille};
    for (hmem t : textes)
        if (t) mm_decr_refc(ctx, t);
    mm_decr_refc(ctx, h);
}
