/*
** repository/store/db_pbvec_tampon.cpp  --  the batch buffer that filters a vector in place
**
** A transaction log or a loaded chunk drops a scattered few of its tens of
** thousands of elements: removing them one by one would move the tail each
** time.  The caller walks the vector from index 0 and hands every element
** over; the kept ones are written back one buffer at a time behind the
** caller's read position (never ahead of it, so the walk reads what it
** expects), and the tail is cut once at the end.  Until something is
** dropped nothing is written, except what reaches past the vector's end,
** so that a buffer over a short or empty vector also serves to append.
**
** Interface (db_pbvec.h):  db_vec_tampon_creer, db_vec_tampon_ajouter,
**                          db_vec_tampon_vider
** Calls:  platform/base (mm_*)
*/
#include "repository/store/db_pbvec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>

namespace {

constexpr uint32_t TAG_TAMPON = 0x00425650;   /* "PVB" and a zero byte */

/* Writes the buffer over the elements it stands for, when it must. */
void ecrire(db_vec_tampon* t, uint32_t jusqu_a)
{
    uint32_t total = db_vec_get_nb(t->ctx, t->vec);
    if (!t->change && uint64_t(t->debut) + t->nb <= total) return;
    uint32_t debut = std::min(t->debut, total);
    uint32_t remplaces = jusqu_a == DB_FIN ? total - debut : std::min(t->nb, total - debut);
    db_vec_splice(t->ctx, t->vec, debut, remplaces, t->elems, t->nb);
}

} // namespace

db_vec_tampon* db_vec_tampon_creer(db_contexte* ctx, db_objet vec, uint32_t capacite)
{
    if (!capacite) capacite = 1;
    /* A versioned vector's element size is its value's. */
    uint32_t w = db_vec_get_taille_elem(ctx, db_obj_record(ctx, vec));
    hmem h = mm_alloc(ctx->ctx, TAG_TAMPON, sizeof(db_vec_tampon) + size_t(capacite) * w, 0);
    auto* t = static_cast<db_vec_tampon*>(mm_ptr(ctx->ctx, h));
    *t = db_vec_tampon{ctx, vec, capacite, 0, 0, uint16_t(w), 0, reinterpret_cast<char*>(t + 1), h};
    return t;
}

uint16_t db_vec_tampon_ajouter(db_vec_tampon* t, const void* elem, uint16_t marque)
{
    if (marque) {
        t->change = 1;
        return marque;
    }
    std::memcpy(t->elems + size_t(t->nb) * t->taille, elem, t->taille);
    if (++t->nb == t->capacite) {
        ecrire(t, t->nb);
        t->debut += t->nb;
        t->nb = 0;
    }
    return 0;
}

void db_vec_tampon_vider(db_vec_tampon* t)
{
    contexte_module* base = t->ctx->ctx;
    hmem h = t->h;
    a_la_sortie liberer([&] { mm_decr_refc(base, h); });
    ecrire(t, DB_FIN);
}
