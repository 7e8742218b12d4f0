/*
** repository/store/db_pbvec.h  --  paged vectors: element accessor and batch buffer
**
** Paged vectors (PBVEC, PBSVEC, LBVEC, LBSVEC) answer the vector handlers
** like plain vectors (db_vec_* in db.h) without the plain vectors' limit of
** 8191 elements: transaction logs, class identifier tables and the link
** collections of large models.  Creation arguments: element size W (at most
** 1023), growth mask P of the pages (at most 511), k with pages of 2^k
** elements (at most 12); LBVEC and LBSVEC take the owner object and the slot
** after them.
**
** Interface:  db_pbvec_desc, db_pbvec_desc_lire, db_pbvec_vsort_aux,
**             db_vec_tampon, db_vec_tampon_creer, db_vec_tampon_ajouter,
**             db_vec_tampon_vider
** Raises:     RAM 240 for parameters or counts beyond these limits.
*/
#pragma once

#include "repository/store/db.h"

/* Where a paged vector's elements are, read from its record.  Addresses it
** yields are good until the next allocation in the heap. */
struct db_pbvec_desc {
    mo_tas* tas;
    db_objet racine;      /* the vector's record */
    uint32_t nb;          /* elements */
    uint32_t niveaux;     /* inner levels */
    uint32_t k;           /* 2^k elements a page */
    uint32_t w;           /* element size */
    uint32_t lg_racine;   /* where the record's elements start */
    uint32_t compte;      /* nonzero: a counted tree, whose pages may be partly full */
};
void db_pbvec_desc_lire(db_contexte* ctx, db_objet vec, db_pbvec_desc* d);
/* The address of element `index` (below the count) of the described vector. */
void* db_pbvec_vsort_aux(uint32_t index, const db_pbvec_desc* d);
/* The page of the described vector that holds element `index` (below the
** count): its handle, where its elements start in its block, its first
** element's index and its count.  Good while the vector is not spliced;
** the page's block is found again from its handle, since it may move. */
struct db_pbvec_page {
    db_objet page;
    uint32_t debut, premier, nb;
};
void db_pbvec_page_de(uint32_t index, const db_pbvec_desc* d, db_pbvec_page* p);

/* Batch buffer: filters a vector in place while the caller walks it from
** index 0 and hands each element over.  A kept element (mark 0) is buffered;
** a dropped one (nonzero mark) marks the buffer changed.  A full buffer is
** written back over the elements it stands for only once something was
** dropped, or when it reaches past the vector's end (a buffer over an empty
** vector appends); db_vec_tampon_vider writes the rest, cuts the vector
** after it when something was dropped, and frees the buffer. */
struct db_vec_tampon {
    db_contexte* ctx;
    db_objet vec;
    uint32_t capacite;
    uint32_t debut;       /* index of the vector where the buffer's first element goes */
    uint32_t nb;          /* elements in the buffer */
    uint16_t taille;      /* element size */
    uint16_t change;      /* something was dropped */
    char* elems;
    hmem h;               /* the base-library block holding all this */
};
db_vec_tampon* db_vec_tampon_creer(db_contexte* ctx, db_objet vec, uint32_t capacite);
/* Returns the mark: 0 when the element was kept. */
uint16_t db_vec_tampon_ajouter(db_vec_tampon* t, const void* elem, uint16_t marque);
void db_vec_tampon_vider(db_vec_tampon* t);
