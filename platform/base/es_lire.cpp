/*
** platform/base/es_lire.cpp  --  reading streams: bytes, lines, length-prefixed strings
**
** Template files and extraction files are read a line at a time; the stream
** keeps a window of the file in memory and hands out lines from it, so a
** line costs no system call.
*/
#include "platform/base/es_int.h"
#include "platform/base/es_vue.h"
#include "platform/base/fic_int.h"

#include <cstring>
#include <string_view>

namespace {

// Serves reads from a window, the string `lu`, whose unread bytes start at `pos`. The public calls
// that take a stream pass through `lecteur`, which refuses one open for writing, and then
// `assurer` or `ligne_vue` calls `charger` until the request can be met or the data ends. Bytes
// dropped from the front are counted in `avant_lu`, so `avant_lu + pos` is the place in the
// source. A memory stream has no file, so its window holds everything from the start and is never
// trimmed.
constexpr size_t MORCEAU = 64 * 1024;

flux_interne* lecteur(contexte_module* ctx, es_flux* flux)
{
    flux_interne* e = es_etat(ctx, flux);
    if (!e->lecture) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "stream open for writing");
    return e;
}

/* Loads more of the file; false when there is nothing more. */
bool charger(contexte_module* ctx, flux_interne* e)
{
    if (e->fin_source || !e->f) return false;
    if (e->pos > 0) {
        // Moves the unread bytes to the front, which ends any view handed out earlier. With `pos`
        // 65000 and 536 bytes unread, those 536 stay and up to 65536 are added behind them.
        e->lu.erase(0, e->pos);
        e->avant_lu += e->pos;
        e->pos = 0;
    }
    size_t avant = e->lu.size();
    e->lu.resize(avant + MORCEAU);
    size_t n = fic_lire_max(ctx, e->f, e->lu.data() + avant, MORCEAU);
    e->lu.resize(avant + n);
    // Only an empty read marks the end; a short one just leads to another load when more is
    // needed.
    if (n == 0) e->fin_source = true;
    return n > 0;
}

size_t dispo(const flux_interne* e)
{
    return e->lu.size() - e->pos;
}

/* Ensures n bytes are available; false when the data ends first. */
bool assurer(contexte_module* ctx, flux_interne* e, size_t n)
{
    // One load may bring less than is missing, so this repeats. Nothing is consumed here: after a
    // failure `pos` still marks the same byte.
    while (dispo(e) < n)
        if (!charger(ctx, e)) return false;
    return true;
}

const char* nom(const flux_interne* e)
{
    return e->nom.empty() ? "memory" : e->nom.c_str();
}

// Inverse of the writer's digit alphabet: 'Z' gives 35, 'a' gives 36, and a character outside it
// gives -1.
int valeur_chiffre(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

/* The next line, in place in the window (valid until the stream is read
** again); false at the end of the data. */
bool ligne_vue(contexte_module* ctx, flux_interne* e, std::string_view* ligne)
{
    // Counted from `pos`, not from the start of the window, so it stays right when `charger` moves
    // the unread bytes; those already searched are not searched again.
    size_t depuis = 0;
    for (;;) {
        // Taken afresh on each turn, because `charger` may reallocate the window.
        const char* d = e->lu.data() + e->pos;
        const void* nl = std::memchr(d + depuis, '\n', dispo(e) - depuis);
        if (nl) {
            size_t k = size_t(static_cast<const char*>(nl) - d);
            *ligne = std::string_view(d, k);
            e->pos += k + 1;
            break;
        }
        depuis = dispo(e);
        if (!charger(ctx, e)) {
            // A last line without a line feed is still handed out, while data ending in a line
            // feed gives no extra empty line.
            if (dispo(e) == 0) return false;
            *ligne = std::string_view(e->lu.data() + e->pos, dispo(e));
            e->pos = e->lu.size();
            break;
        }
    }
    if (!ligne->empty() && ligne->back() == '\r') ligne->remove_suffix(1);
    return true;
}

/* Reads one line into *ligne; false at the end of the data. */
bool ligne_suivante(contexte_module* ctx, flux_interne* e, std::string* ligne)
{
    std::string_view v;
    if (!ligne_vue(ctx, e, &v)) return false;
    ligne->assign(v.data(), v.size());
    return true;
}

} // namespace

void es_lire(contexte_module* ctx, es_flux* flux, void* donnees, size_t taille)
{
    flux_interne* e = lecteur(ctx, flux);
    if (!assurer(ctx, e, taille)) fic_raise(ctx, ERR_FICHIER_LIRE, nom(e), 0);
    std::memcpy(donnees, e->lu.data() + e->pos, taille);
    e->pos += taille;
}

int es_lire_ligne(contexte_module* ctx, es_flux* flux, std::string* ligne)
{
    flux_interne* e = lecteur(ctx, flux);
    return ligne_suivante(ctx, e, ligne) ? 0 : ES_FIN;
}

int es_lire_ligne_vue(contexte_module* ctx, es_flux* flux, std::string_view* ligne)
{
    flux_interne* e = lecteur(ctx, flux);
    return ligne_vue(ctx, e, ligne) ? 0 : ES_FIN;
}

// The caller's text is emptied only once a line was read, so at ES_FIN it keeps its old contents.
int es_lire_ligne_sd(contexte_module* ctx, es_flux* flux, str_dyn ligne)
{
    std::string l;
    if (es_lire_ligne(ctx, flux, &l) != 0) return ES_FIN;
    str_dyn_shorten(ctx, ligne, 0);
    str_dyn_catn(ctx, ligne, l.data(), l.size());
    return 0;
}

int es_lire_len_str(contexte_module* ctx, es_flux* flux, char* buf, size_t taille)
{
    try {
        erreur_cadre cadre(ctx);
        flux_interne* e = lecteur(ctx, flux);
        std::string texte;
        size_t n = 0;
        switch (e->forme) {
        case ES_LONGUEUR_CHIFFRE: {
            if (!assurer(ctx, e, 1)) return ERR_FICHIER_LIRE;
            int v = valeur_chiffre(e->lu[e->pos]);
            if (v < 0) return ERR_FICHIER_LIRE;
            size_t prefixe = 1;
            n = size_t(v);
            // Bit 32 in the first digit announces a second one. Length 100 is written "Z4": 'Z' is
            // 35, its low five bits give 3, and 3 * 32 + 4 = 100.
            if (v & 0x20) {
                if (!assurer(ctx, e, 2)) return ERR_FICHIER_LIRE;
                int v2 = valeur_chiffre(e->lu[e->pos + 1]);
                if (v2 < 0) return ERR_FICHIER_LIRE;
                n = size_t(v & 0x1F) * 32 + size_t(v2);
                prefixe = 2;
            }
            // Prefix and text are consumed together, so a truncated string leaves the position on
            // its prefix.
            if (!assurer(ctx, e, prefixe + n)) return ERR_FICHIER_LIRE;
            texte.assign(e->lu.data() + e->pos + prefixe, n);
            e->pos += prefixe + n;
            break;
        }
        case ES_LONGUEUR_OCTET:
            if (!assurer(ctx, e, 1)) return ERR_FICHIER_LIRE;
            // Without the cast, a length above 127 would turn negative where `char` is signed.
            n = uint8_t(e->lu[e->pos]);
            if (!assurer(ctx, e, 1 + n)) return ERR_FICHIER_LIRE;
            texte.assign(e->lu.data() + e->pos + 1, n);
            e->pos += 1 + n;
            break;
        case ES_LONGUEUR_LIGNE: {
            std::string ligne;
            if (!ligne_suivante(ctx, e, &ligne)) return ERR_FICHIER_LIRE;
            texte = fic_desechapper(ligne);
            break;
        }
        }
        // The string is already consumed whole, so a small buffer cuts the copy but not the
        // reading: 10 bytes into a `taille` of 8 keep 7 and a NUL.
        if (buf && taille) {
            size_t k = std::min(texte.size(), taille - 1);
            std::memcpy(buf, texte.data(), k);
            buf[k] = 0;
        }
        return 0;
    } catch (const erreur_qor& err) {
        return err.code;
    }
}

uint64_t es_get_position(contexte_module* ctx, es_flux* flux)
{
    flux_interne* e = lecteur(ctx, flux);
    return e->avant_lu + e->pos;
}

void es_set_position(contexte_module* ctx, es_flux* flux, uint64_t position)
{
    flux_interne* e = lecteur(ctx, flux);
    // The end of the window counts as held: with `avant_lu` 65536 and 1000 bytes in it, 65536 to
    // 66536 only move `pos`.
    if (position >= e->avant_lu && position <= e->avant_lu + e->lu.size()) {
        e->pos = size_t(position - e->avant_lu);
        return;
    }
    /* Behind what is still held: only a file can be read again from there. */
    if (!e->f) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "stream position no longer held");
    fic_set_curseur(ctx, e->f, int64_t(position), FIC_DEBUT);
    e->lu.clear();
    e->pos = 0;
    e->avant_lu = position;
    // An end met earlier says nothing about the new place; left set, it would stop `charger` from
    // loading.
    e->fin_source = false;
}
