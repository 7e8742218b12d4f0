/*
** platform/base/vec_chercher.cpp  --  sorting vectors and finding rows
**
** Typical load: working sets of tens of thousands of rows kept sorted and
** searched by halving (one division and one comparison per step, no
** allocation), and short tables scanned from the start.  Sorting is stable
** and sorts row addresses first, so that rows of any size move once.
**
** Interface (vec.h):  vec_trier, vec_trouver, vec_trouver_dicho,
**                     vec_trouver_et_enlever, vec_trouver_sub, vec_contient,
**                     vec_chaines_liberer
*/
#include "platform/base/mm.h"
#include "platform/base/vec_int.h"

#include <algorithm>
#include <cstring>
#include <vector>

void vec_trier(contexte_module* ctx, hmem vec, vec_comparer cmp)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    if (t->nb < 2) return;
    vec_verifier_non_barre(ctx, t);
    std::vector<const uint8_t*> ordre(t->nb);
    for (uint32_t i = 0; i < t->nb; ++i) ordre[i] = vec_ligne(t, i);
    /* A merge sort: a comparison routine that is not a strict order gives
    ** some order, never a read out of bounds. */
    std::stable_sort(ordre.begin(), ordre.end(), [cmp](const uint8_t* a, const uint8_t* b) { return cmp(a, b) < 0; });
    std::vector<uint8_t> tri(size_t(t->nb) * t->taille);
    for (uint32_t i = 0; i < t->nb; ++i) std::memcpy(tri.data() + size_t(i) * t->taille, ordre[i], t->taille);
    for (uint32_t i = 0; i < t->nb; ++i) std::memcpy(vec_ligne(t, i), tri.data() + size_t(i) * t->taille, t->taille);
}

int32_t vec_trouver_sub(contexte_module* ctx, hmem vec, const void* cle, uint32_t decalage, uint32_t taille_cle)
{
    if (!vec) return -1;
    const vec_tete* t = vec_tete_de(ctx, vec);
    if (uint64_t(decalage) + taille_cle > t->taille)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "key beyond the vector's rows");
    for (uint32_t i = 0; i < t->nb; ++i)
        if (std::memcmp(vec_ligne(t, i) + decalage, cle, taille_cle) == 0) return int32_t(i);
    return -1;
}

int32_t vec_trouver(contexte_module* ctx, hmem vec, const void* ligne)
{
    return vec ? vec_trouver_sub(ctx, vec, ligne, 0, vec_tete_de(ctx, vec)->taille) : -1;
}

int vec_trouver_dicho(contexte_module* ctx, hmem vec, const void* cle, vec_comparer cmp, uint32_t* indice)
{
    uint32_t bas = 0;
    int trouve = 0;
    if (vec) {
        const vec_tete* t = vec_tete_de(ctx, vec);
        uint32_t haut = t->nb;
        while (bas < haut) {
            uint32_t milieu = bas + (haut - bas) / 2;
            if (cmp(cle, vec_ligne(t, milieu)) > 0) bas = milieu + 1;
            else haut = milieu;
        }
        trouve = bas < t->nb && cmp(cle, vec_ligne(t, bas)) == 0;
    }
    if (indice) *indice = bas;
    return trouve;
}

int vec_trouver_et_enlever(contexte_module* ctx, hmem vec, const void* ligne)
{
    int32_t i = vec_trouver(ctx, vec, ligne);
    if (i < 0) return 0;
    vec_enlever(ctx, vec, uint32_t(i), 1);
    return 1;
}

int vec_contient(contexte_module* ctx, hmem vec, uint32_t valeur)
{
    return vec_trouver_sub(ctx, vec, &valeur, 0, sizeof valeur) >= 0;
}

void vec_chaines_liberer(contexte_module* ctx, hmem vec)
{
    if (!vec) return;
    const vec_tete* t = vec_tete_de(ctx, vec);
    if (t->taille < sizeof(hmem)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rows too small for text handles");
    if (mm_get_refc(ctx, vec) == 1) {
        vec_verifier_non_barre(ctx, t);
        for (uint32_t i = 0; i < t->nb; ++i) {
            hmem h;
            std::memcpy(&h, vec_ligne(t, i), sizeof h);
            mm_decr_refc(ctx, h);
        }
    }
    vec_liberer(ctx, vec);
}
