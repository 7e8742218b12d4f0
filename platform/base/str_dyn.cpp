/*
** platform/base/str_dyn.cpp  --  dynamic strings
**
** Typical load: generated DDL and reports built from many small appends
** (tens of bytes each, up to megabytes in all), so the length is kept in the
** block and the room doubles: an append is a copy, not a scan.
**
** Interface (str_dyn.h):  str_dyn_init ... str_repl_all_sd
*/
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_dyn.h"
#include "platform/base/str_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace str_prive;

namespace {

constexpr uint32_t TAG_SDYN = tag4("SDYN");
constexpr size_t PLACE_INITIALE = 64;

/* The block: this head, then the text and its room. */
struct tete {
    size_t longueur;
    uint32_t barres;
};

tete* tete_de(contexte_module* ctx, str_dyn sd)
{
    if (mm_get_tag(ctx, sd) != TAG_SDYN) {
        char txt[48];
        std::snprintf(txt, sizeof txt, "0x%08x is not a dynamic string", sd);
        raise_erreur_avec_msg(ctx, ERR_HANDLE, txt);
    }
    return static_cast<tete*>(mm_ptr(ctx, sd));
}

inline char* texte_de(tete* t) { return reinterpret_cast<char*>(t + 1); }

/* The head of a string that is about to change. */
tete* modifiable(contexte_module* ctx, str_dyn sd)
{
    tete* t = tete_de(ctx, sd);
    if (t->barres) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a barred dynamic string may not change");
    return t;
}

/* Makes room for `longueur` bytes of text and the zero; the head may move. */
tete* assurer(contexte_module* ctx, str_dyn sd, tete* t, size_t longueur)
{
    size_t place = mm_get_size(ctx, sd) - sizeof(tete);
    if (longueur < place) return t;
    mm_resize(ctx, sd, sizeof(tete) + std::max(longueur + 1, place * 2));
    return static_cast<tete*>(mm_ptr(ctx, sd));
}

void remplacer(contexte_module* ctx, str_dyn sd, const std::string& s)
{
    tete* t = assurer(ctx, sd, modifiable(ctx, sd), s.size());
    std::memcpy(texte_de(t), s.c_str(), s.size() + 1);
    t->longueur = s.size();
}

} // namespace

str_dyn str_dyn_init(contexte_module* ctx, str_dyn* sd)
{
    hmem h = mm_alloc(ctx, TAG_SDYN, sizeof(tete) + PLACE_INITIALE, 1);
    if (sd) *sd = h;
    return h;
}

void str_dyn_free(contexte_module* ctx, str_dyn sd)
{
    if (!sd) return;
    tete_de(ctx, sd);
    mm_decr_refc(ctx, sd);
}

void str_dyn_catn(contexte_module* ctx, str_dyn sd, const char* texte, size_t n)
{
    tete* t = modifiable(ctx, sd);
    if (!texte || n == 0) return;
    const char* debut = texte_de(t);
    if (texte >= debut && texte < debut + (mm_get_size(ctx, sd) - sizeof(tete))) {
        /* Appending a piece of itself: growing would move the source. */
        std::string copie(texte, n);
        str_dyn_catn(ctx, sd, copie.data(), n);
        return;
    }
    t = assurer(ctx, sd, t, t->longueur + n);
    char* p = texte_de(t) + t->longueur;
    std::memcpy(p, texte, n);
    p[n] = 0;
    t->longueur += n;
}

void str_dyn_cat(contexte_module* ctx, str_dyn sd, const char* texte)
{
    str_dyn_catn(ctx, sd, texte, texte ? std::strlen(texte) : 0);
}

void str_dyn_shorten(contexte_module* ctx, str_dyn sd, size_t longueur)
{
    tete* t = modifiable(ctx, sd);
    if (longueur >= t->longueur) return;
    t->longueur = couper(texte_de(t), t->longueur, longueur);
    texte_de(t)[t->longueur] = 0;
}

const char* str_dyn_get_texte(contexte_module* ctx, str_dyn sd)
{
    return texte_de(tete_de(ctx, sd));
}

size_t str_dyn_get_longueur(contexte_module* ctx, str_dyn sd)
{
    return tete_de(ctx, sd)->longueur;
}

char* str_dyn_barrer(contexte_module* ctx, str_dyn sd)
{
    tete* t = tete_de(ctx, sd);
    ++t->barres;
    return texte_de(t);
}

void str_dyn_debarrer(contexte_module* ctx, str_dyn sd)
{
    tete* t = tete_de(ctx, sd);
    if (t->barres == 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "dynamic string not barred");
    --t->barres;
    /* The holder may have shortened the text in place; it cannot have grown it. */
    size_t place = mm_get_size(ctx, sd) - sizeof(tete);
    t->longueur = strnlen(texte_de(t), place - 1);
    texte_de(t)[t->longueur] = 0;
}

void str_dyn_fmt_indirect(contexte_module* ctx, str_dyn sd, const char* format, const void* const* args,
                          size_t nb_args)
{
    modifiable(ctx, sd);
    std::string s;
    str_fmt_ajouter(ctx, s, format, args, nb_args);
    str_dyn_catn(ctx, sd, s.data(), s.size());
}

void str_enquote_sd(contexte_module* ctx, str_dyn sd, const char* texte, char guillemet)
{
    std::string s(1, guillemet);
    for (const char* p = texte ? texte : ""; *p; ++p) {
        if (*p == guillemet) s += guillemet;
        s += *p;
    }
    s += guillemet;
    str_dyn_catn(ctx, sd, s.data(), s.size());
}

const char* str_dequote_sd(contexte_module* ctx, str_dyn sd, const char* texte, char guillemet)
{
    modifiable(ctx, sd);
    if (!texte) return nullptr;
    const char* p = texte;
    if (!guillemet) {
        if (*p != '\'' && *p != '"') return nullptr;
        guillemet = *p++;
    }
    std::string s;
    for (; *p; ++p) {
        if (*p == guillemet) {
            if (p[1] != guillemet) {
                str_dyn_catn(ctx, sd, s.data(), s.size());
                return p + 1;
            }
            ++p; /* a doubled quote stands for one */
        }
        s += *p;
    }
    str_dyn_catn(ctx, sd, s.data(), s.size());
    return nullptr;
}

int str_repl_all_sd(contexte_module* ctx, str_dyn sd, const char* motif, const char* par)
{
    tete* t = modifiable(ctx, sd);
    if (!motif || !*motif) return 0;
    std::string s;
    int nb = remplacer_tout(texte_de(t), motif, par, s);
    if (nb) remplacer(ctx, sd, s);
    return nb;
}
