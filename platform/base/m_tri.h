/*
** platform/base/m_tri.h  --  sorting and searching elements reached through an accessor; bit planes
**
** The repository's vectors keep their elements in pages, so the sort and the
** searches do not assume one block: element i is wherever `acces(i, desc)`
** says (with a null accessor, `desc` is the first of `nb` contiguous elements
** of `taille` bytes).  Comparators see two element addresses and the
** caller's argument, and answer <0, 0 or >0.  Bit planes number their bits
** from 0, bit n being bit (n mod 8) of byte n / 8.
**
** Interface:  m_qsort2, m_bsearch2, m_lsearch2, m_bit_get, m_bit_set, m_bit_clr
*/
#pragma once

#include <cstddef>
#include <cstdint>

using m_cmp_fn = int (*)(const void* a, const void* b, void* arg);
using m_acces_fn = void* (*)(uint32_t index, const void* desc);

/* Sorts in place, stably (equal elements keep their order). */
void m_qsort2(uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc, m_cmp_fn cmp, void* arg);

/* Binary search of `cle` among `nb` elements sorted by `cmp` (called as
** cmp(cle, element, arg)): 1 when found, *index the first equal element;
** 0 when not, *index the place where it would be inserted. */
int m_bsearch2(const void* cle, uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc, m_cmp_fn cmp,
               void* arg, uint32_t* index);

/* Linear search from element `debut`: 1 and *index at the first element
** equal to `cle` (by `cmp`, or byte for byte over `taille` bytes when `cmp`
** is null); 0 and *index = UINT32_MAX when none is. */
int m_lsearch2(const void* cle, uint32_t debut, uint32_t nb, uint32_t taille, m_acces_fn acces, const void* desc,
               m_cmp_fn cmp, void* arg, uint32_t* index);

inline int m_bit_get(const void* plan, uint32_t n)
{
    return (static_cast<const uint8_t*>(plan)[n >> 3] >> (n & 7)) & 1;
}
inline void m_bit_set(void* plan, uint32_t n, int valeur = 1)
{
    uint8_t& o = static_cast<uint8_t*>(plan)[n >> 3];
    o = valeur ? uint8_t(o | (1u << (n & 7))) : uint8_t(o & ~(1u << (n & 7)));
}
inline void m_bit_clr(void* plan, uint32_t n) { m_bit_set(plan, n, 0); }
