/*
** platform/base/es_ecrire.cpp  --  writing to streams: bytes, texts, formats, length-prefixed strings
**
** Report and script writers emit one short line at a time, tens of thousands
** of times in a large generation; a line is filled into one string and
** written in one call, and file streams are buffered below.
*/
#include "platform/base/es_int.h"
#include "platform/base/fic_int.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

/* The digit alphabet of length prefixes: value v is ALPHABET[v]. */
constexpr char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
static_assert(sizeof ALPHABET == 65);

} // namespace

void es_ecrire_octets(contexte_module* ctx, es_flux* flux, const char* p, size_t n)
{
    flux_interne* e = es_etat(ctx, flux);
    if (e->lecture) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "stream open for reading");
    if (n == 0) return;
    if (e->f) {
        try {
            fic_ecrire(ctx, e->f, p, n);
        } catch (const erreur_qor&) {
            e->en_echec = true;
            throw;
        }
    }
    if (e->genre != ES_FICHIER) e->texte.append(p, n);
    e->ecrit = true;
}

void es_ecrire(contexte_module* ctx, es_flux* flux, const void* donnees, size_t taille)
{
    es_ecrire_octets(ctx, flux, static_cast<const char*>(donnees), taille);
}

void es_ecrire_str(contexte_module* ctx, es_flux* flux, const char* texte)
{
    if (texte) es_ecrire_octets(ctx, flux, texte, std::strlen(texte));
}

void es_ecrire_fmt_indirect(contexte_module* ctx, es_flux* flux, const char* format, const void* const* args,
                            size_t nb_args)
{
    flux_interne* e = es_etat(ctx, flux);
    std::string ligne;
    const char* f = format ? format : "";
    if (e->fin_ligne == str_fin_ligne()) {
        str_fmt_ajouter(ctx, ligne, f, args, nb_args);
    } else {
        /* "$n" is this stream's line end, while line ends inside argument
        ** texts stay as they are: fill the pieces between the "$n" apart. */
        for (;;) {
            const char* fin = std::strstr(f, "$n");
            std::string morceau(f, fin ? size_t(fin - f) : std::strlen(f));
            str_fmt_ajouter(ctx, ligne, morceau.c_str(), args, nb_args);
            if (!fin) break;
            ligne += e->fin_ligne;
            f = fin + 2;
        }
    }
    es_ecrire_octets(ctx, flux, ligne.data(), ligne.size());
}

int es_ecrire_len_str(contexte_module* ctx, es_flux* flux, const char* texte)
{
    try {
        erreur_cadre cadre(ctx);
        flux_interne* e = es_etat(ctx, flux);
        const char* t = texte ? texte : "";
        size_t n = std::strlen(t);
        std::string sortie;
        switch (e->forme) {
        case ES_LONGUEUR_CHIFFRE:
            if (n >= 32 * 32) return ERR_PRECONDITION;
            if (n < 32) {
                sortie += ALPHABET[n];
            } else {
                sortie += ALPHABET[32 + n / 32];
                sortie += ALPHABET[n % 32];
            }
            sortie.append(t, n);
            break;
        case ES_LONGUEUR_OCTET:
            if (n > 255) return ERR_PRECONDITION;
            sortie += char(uint8_t(n));
            sortie.append(t, n);
            break;
        case ES_LONGUEUR_LIGNE:
            sortie = fic_echapper(t) + e->fin_ligne;
            break;
        }
        es_ecrire_octets(ctx, flux, sortie.data(), sortie.size());
        return 0;
    } catch (const erreur_qor& err) {
        return err.code;
    }
}
