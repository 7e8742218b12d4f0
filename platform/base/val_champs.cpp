/*
** platform/base/val_champs.cpp  --  fields of composite values, text views of
**                                   handles, character checks
**
** The small pieces the value-type procedures share.  Typical load: one call
** per value shown or typed; a field is at most a few characters, so each is
** copied to a small buffer before its number conversion.
*/
#include "platform/base/val_int.h"
#include "platform/base/mm.h"
#include "platform/base/str_int.h"

#include <cstdio>
#include <cstring>

namespace val_prive {

int car_parmi(const char* car, const char* permis)
{
    if (!car || !*car || (static_cast<unsigned char>(*car) & 0x80)) return 0;
    return std::strchr(permis, *car) ? 1 : 0;
}

int champs_lire(contexte_module* ctx, const char* texte, size_t nb, proc_from_str conv, uint32_t* valeurs)
{
    std::memset(valeurs, 0, nb * sizeof(uint32_t));
    if (!texte) return STR_ERR_CARACTERE;
    const char* debut = texte;
    int erreur = 0;
    for (size_t i = 0; i < nb; ++i) {
        const char* fin = std::strchr(debut, ',');
        if ((i + 1 < nb) != (fin != nullptr)) { /* too few or too many fields */
            erreur = STR_ERR_CARACTERE;
            break;
        }
        if (!fin) fin = debut + std::strlen(debut);
        std::string champ(debut, fin);
        int r = conv(ctx, &valeurs[i], champ.c_str());
        if (r == STR_ERR_CARACTERE) {
            erreur = r;
            break;
        }
        if (r && !erreur) erreur = r; /* a later malformed field still wins */
        debut = fin + 1;
    }
    if (erreur) std::memset(valeurs, 0, nb * sizeof(uint32_t));
    return erreur;
}

void champs_ecrire(char* sortie, const void* valeurs, size_t nb, bool signe)
{
    size_t n = 0;
    for (size_t i = 0; i < nb; ++i) {
        uint32_t w;
        std::memcpy(&w, static_cast<const char*>(valeurs) + i * sizeof w, sizeof w);
        long long v = signe ? static_cast<long long>(static_cast<int32_t>(w)) : static_cast<long long>(w);
        n += size_t(std::snprintf(sortie + n, STR_TAILLE_VALEUR - n, i ? ",%lld" : "%lld", v));
    }
}

texte_vue::texte_vue(contexte_module* ctx, const void* valeur)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    lire(ctx, h);
}

texte_vue::texte_vue(contexte_module* ctx, hmem h) { lire(ctx, h); }

void texte_vue::lire(contexte_module* ctx, hmem h)
{
    if (!h) return;
    const char* p = static_cast<const char*>(mm_ptr(ctx, h));
    size_t taille = mm_get_size(ctx, h);
    n_ = strnlen(p, taille);
    if (n_ < taille) {
        p_ = p;
    } else {
        copie_.assign(p, n_);
        p_ = copie_.c_str();
    }
}

void handle_poser(void* valeur, hmem h) { std::memcpy(valeur, &h, sizeof h); }

void sortie_copier(char* sortie, const char* texte, size_t n)
{
    n = str_prive::couper(texte, n, STR_TAILLE_VALEUR - 1);
    std::memcpy(sortie, texte, n);
    sortie[n] = 0;
}

} // namespace val_prive
