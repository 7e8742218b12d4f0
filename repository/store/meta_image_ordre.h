/*
** repository/store/meta_image_ordre.h  --  comparators that order arrays of meta records
**
** In the form a generic sort takes: two pointers to array elements, and for
** those that compare display labels a third argument, the module context
** (contexte_module*) whose string lists hold the labels, as qsort_r passes it.
** Elements hold a meta record pointer (meta_comp* or meta_attr*), except for
** cmp_attributs_normal, _transfert and _rapport, whose elements are
** meta_attr_ordres.  Orders packed in `tool_filter`: bits 16-23 the transfer
** order, bits 24-31 the report order.
**
** The comparators on names, labels and the combined ones answer -1, 0 or 1.
** Those on a single number answer 1 when the first is greater and -1
** otherwise, never 0: equal keys keep no particular order.
**
** Interface:  sort_pmcomp, cmp_composantes_langue, cmp_composantes_nom,
**             cmp_composantes_normal, cmp_composantes_nu, cmp_composantes_transfert,
**             cmp_composantes_rapport, rap_sort_pmattr, trf_sort_pmattr,
**             cmp_attributs_nom, cmp_attributs_langue, cmp_attributs_nu,
**             cmp_attributs_normal, cmp_attributs_transfert, cmp_attributs_rapport,
**             meta_attr_ordres
*/
#pragma once

#include <cstdint>

struct meta_attr;

/* An element of the lists that the transfer and report walks sort. */
struct meta_attr_ordres {
    meta_attr* pmattr;
    uint32_t normal;
    uint32_t transfert;
    uint32_t rapport;
};

/* Concepts (elements: meta_comp*). */
int sort_pmcomp(const void* a, const void* b, void* ctx);             /* by display label */
int cmp_composantes_langue(const void* a, const void* b, void* ctx);  /* by display label */
int cmp_composantes_nom(const void* a, const void* b);                /* by nom, byte by byte */
int cmp_composantes_normal(const void* a, const void* b);             /* by transfer order, then nom */
int cmp_composantes_nu(const void* a, const void* b);                 /* by numero */
int cmp_composantes_transfert(const void* a, const void* b);          /* by transfer order */
int cmp_composantes_rapport(const void* a, const void* b);            /* by report order */

/* Attributes (elements: meta_attr*). */
int rap_sort_pmattr(const void* a, const void* b, void* ctx);         /* by report order, then label */
int trf_sort_pmattr(const void* a, const void* b, void* ctx);         /* by transfer order, then label */
int cmp_attributs_nom(const void* a, const void* b);                  /* by nom, byte by byte */
int cmp_attributs_langue(const void* a, const void* b, void* ctx);    /* by display label */
int cmp_attributs_nu(const void* a, const void* b);                   /* by numero */

/* Attributes with their orders (elements: meta_attr_ordres). */
int cmp_attributs_normal(const void* a, const void* b);
int cmp_attributs_transfert(const void* a, const void* b);
int cmp_attributs_rapport(const void* a, const void* b);
