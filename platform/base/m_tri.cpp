/*
** platform/base/m_tri.cpp  --  sorting and searching through an accessor
**
** Typical load: a collection of a few thousand keys re-sorted after a key
** changed, binary searches on every insertion into a sorted link.  The sort
** orders indexes, then moves each element once through a copy, so that
** elements spread over pages cost what contiguous ones do.
**
** Interface (m_tri.h):  m_qsort2, m_bsearch2, m_lsearch2
*/
#include "platform/base/m_tri.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

struct elements {
    uint32_t taille;
    m_acces_fn acces;
    const void* desc;
    char* operator()(uint32_t i) const
    {
        if (acces) return static_cast<char*>(acces(i, desc));
        return static_cast<char*>(const_cast<void*>(desc)) + size_t(i) * taille;
    }
};

} // namespace

void m_qsort2(uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc, m_cmp_fn cmp, void* arg)
{
    if (nb < 2 || !taille || !cmp) return;
    elements e{taille, acces, desc};
    std::vector<uint32_t> ordre(nb);
    std::iota(ordre.begin(), ordre.end(), 0u);
    std::stable_sort(ordre.begin(), ordre.end(), [&](uint32_t a, uint32_t b) { return cmp(e(a), e(b), arg) < 0; });
    std::vector<char> copie(size_t(nb) * taille);
    for (uint32_t i = 0; i < nb; ++i) std::memcpy(copie.data() + size_t(i) * taille, e(i), taille);
    for (uint32_t i = 0; i < nb; ++i) std::memcpy(e(i), copie.data() + size_t(ordre[i]) * taille, taille);
}

int m_bsearch2(const void* cle, uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc, m_cmp_fn cmp,
               void* arg, uint32_t* index)
{
    elements e{taille, acces, desc};
    uint32_t bas = 0, haut = nb;
    while (bas < haut) {
        uint32_t milieu = bas + (haut - bas) / 2;
        if (cmp(cle, e(milieu), arg) > 0) bas = milieu + 1;
        else haut = milieu;
    }
    if (index) *index = bas;
    return bas < nb && cmp(cle, e(bas), arg) == 0 ? 1 : 0;
}

int m_lsearch2(const void* cle, uint32_t debut, uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc,
               m_cmp_fn cmp, void* arg, uint32_t* index)
{
    elements e{taille, acces, desc};
    for (uint32_t i = debut; i < nb; ++i) {
        const char* x = e(i);
        if (cmp ? cmp(cle, x, arg) == 0 : std::memcmp(cle, x, taille) == 0) {
            if (index) *index = i;
            return 1;
        }
    }
    if (index) *index = UINT32_MAX;
    return 0;
}
