/*
** repository/store/db_vecteur.cpp  --  plain and sorted vectors, and versioned vectors' routing
**
** Vectors hold a class's slots, a relation end's partners, a transaction's
** logs: thousands of them, mostly under a hundred elements, spliced one
** element at a time.  A splice moves the tail once and resizes the block only
** when the capacity (count rounded up by the growth mask) changes, so that
** appending is amortised; the sorted twins find with a binary search.
**
** Interface (db.h, store_int.h):  db_pvec_reinit, db_vec_changer_classe,
**     db_vec_voir, db_tri, db_bsearch, db_lsearch, db_vec_splice_vite, and the handlers of
**     PVEC, PSVEC, VVEC_BASE and VVEC installed by the objects module
** Calls:  platform/base (erreur)
*/
#include "repository/store/db_pbvec_int.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

uint32_t entete(db_contexte* ctx, db_objet v) { return db_brut<db_corps_pvec>(ctx, v)->flags; }
void poser_entete(db_contexte* ctx, db_objet v, uint32_t h) { db_brut<db_corps_pvec>(ctx, v)->flags = h; }
char* elements(db_contexte* ctx, db_objet v)
{
    return static_cast<char*>(db_corps(ctx, v)) + db_obj_pfns(ctx, v)->longueur;
}

/* Growth masks are 2^k - 1: a mask of another form would break the capacity rule. */
uint32_t masque_normal(uint32_t m)
{
    m &= 0x1FF;
    uint32_t n = 0;
    while (n < m) n = (n << 1) | 1;
    return n;
}

void copier(char* dst, const char* src, uint32_t octets)
{
    if (octets) std::memmove(dst, src, octets);
}

} // namespace

/* ---- sorting and searching ---- */

void db_tri(void* elems, uint32_t nb, uint32_t taille, db_cmp_fn cmp, db_tri_arg* arg)
{
    if (nb < 2 || !taille) return;
    char* base = static_cast<char*>(elems);
    if (taille == 4) {
        auto* p = reinterpret_cast<uint32_t*>(base);
        std::stable_sort(p, p + nb, [&](const uint32_t& a, const uint32_t& b) { return cmp(&a, &b, arg) < 0; });
        return;
    }
    std::vector<uint32_t> ordre(nb);
    for (uint32_t i = 0; i < nb; ++i) ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(), [&](uint32_t a, uint32_t b) {
        return cmp(base + size_t(a) * taille, base + size_t(b) * taille, arg) < 0;
    });
    std::vector<char> copie(base, base + size_t(nb) * taille);
    for (uint32_t i = 0; i < nb; ++i) std::memcpy(base + size_t(i) * taille, copie.data() + size_t(ordre[i]) * taille, taille);
}

uint16_t db_bsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index)
{
    const char* base = static_cast<const char*>(elems);
    uint32_t lo = std::min(debut, nb), hi = nb;
    while (lo < hi) {
        uint32_t mi = lo + (hi - lo) / 2;
        if (cmp(cle, base + size_t(mi) * taille, arg) > 0) lo = mi + 1;
        else hi = mi;
    }
    *index = lo;
    return lo < nb && cmp(cle, base + size_t(lo) * taille, arg) == 0;
}

uint16_t db_lsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index)
{
    const char* base = static_cast<const char*>(elems);
    for (uint32_t i = debut; i < nb; ++i) {
        const char* e = base + size_t(i) * taille;
        if (cmp ? cmp(cle, e, arg) == 0 : std::memcmp(cle, e, taille) == 0) {
            *index = i;
            return 1;
        }
    }
    *index = DB_FIN;
    return 0;
}

/* ---- PVEC ---- */

db_arg db_pvec_init(db_contexte* ctx, db_objet obj, db_args* a)
{
    uint32_t taille = uint32_t(a->suivant()) & 0xFFFF;
    a->suivant();
    uint32_t masque = masque_normal(uint32_t(a->suivant()));
    if (taille > DB_VEC_TAILLE_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "element size above 1023 bytes");
    poser_entete(ctx, obj, db_vec_entete(0, masque, taille));
    return obj;
}

db_arg db_pvec_release(db_contexte* ctx, db_objet obj, db_args*)
{
    mo_free(ctx->tas, obj);
    return 0;
}

db_arg db_pvec_nb(db_contexte* ctx, db_objet obj, db_args*) { return db_vec_nb_h(entete(ctx, obj)); }

db_arg db_pvec_taille_elem(db_contexte* ctx, db_objet obj, db_args*) { return db_vec_taille_h(entete(ctx, obj)); }

db_arg db_pvec_lire(db_contexte* ctx, db_objet obj, db_args* a)
{
    uint32_t debut = uint32_t((*a)[0]), nb = uint32_t((*a)[1]);
    char* tampon = reinterpret_cast<char*>((*a)[2]);
    uint32_t w = db_vec_taille_h(entete(ctx, obj));
    if (nb) std::memcpy(tampon, elements(ctx, obj) + size_t(debut) * w, size_t(nb) * w);
    return db_arg(nb) * w;
}

db_arg db_pvec_splice(db_contexte* ctx, db_objet obj, db_args* a)
{
    uint32_t debut = uint32_t((*a)[0]), enlever = uint32_t((*a)[1]);
    const char* tampon = reinterpret_cast<const char*>((*a)[2]);
    uint32_t n = uint32_t((*a)[3]);
    uint32_t h = entete(ctx, obj);
    uint32_t nb = db_vec_nb_h(h), m = db_vec_masque_h(h), w = db_vec_taille_h(h);
    int64_t d = int64_t(n) - int64_t(enlever);
    if (int64_t(nb) + d > int64_t(DB_VEC_NB_MAX)) {
        char txt[48];
        std::snprintf(txt, sizeof txt, "%u + %lld elements", nb, (long long)d);
        db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "a plain vector holds at most 8191 elements", txt);
    }
    uint32_t queue = debut + enlever;
    uint32_t nb_queue = nb - queue;
    if (d != 0) {
        uint32_t nouveau = uint32_t(int64_t(nb) + d);
        if (d < 0) {
            char* e = elements(ctx, obj);
            copier(e + size_t(debut + n) * w, e + size_t(queue) * w, nb_queue * w);
        }
        uint32_t capacite = (nouveau + m) & ~m;
        mo_realloc(ctx->tas, obj, db_obj_pfns(ctx, obj)->longueur + size_t(capacite) * w, 0);
        poser_entete(ctx, obj, db_vec_entete(nouveau, m, w));
        if (d > 0) {
            char* e = elements(ctx, obj);
            copier(e + size_t(debut + n) * w, e + size_t(queue) * w, nb_queue * w);
        }
    }
    if (n) {
        char* e = elements(ctx, obj) + size_t(debut) * w;
        if (tampon) std::memcpy(e, tampon, size_t(n) * w);
        else std::memset(e, 0, size_t(n) * w);
    }
    return db_arg(n) * w;
}

db_arg db_pvec_sort(db_contexte* ctx, db_objet obj, db_args* a)
{
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[0]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[1]);
    uint32_t h = entete(ctx, obj);
    /* The comparator may not allocate, so the elements stay where they are. */
    db_tri(elements(ctx, obj), db_vec_nb_h(h), db_vec_taille_h(h), cmp, rec);
    return 0;
}

db_arg db_pvec_find(db_contexte* ctx, db_objet obj, db_args* a)
{
    const void* cle = reinterpret_cast<const void*>((*a)[0]);
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[1]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[2]);
    auto* index = reinterpret_cast<uint32_t*>((*a)[3]);
    uint32_t h = entete(ctx, obj);
    return db_lsearch(cle, elements(ctx, obj), *index, db_vec_nb_h(h), db_vec_taille_h(h), cmp, rec, index);
}

db_arg db_psvec_find(db_contexte* ctx, db_objet obj, db_args* a)
{
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[1]);
    if (!cmp) return db_pvec_find(ctx, obj, a);
    const void* cle = reinterpret_cast<const void*>((*a)[0]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[2]);
    auto* index = reinterpret_cast<uint32_t*>((*a)[3]);
    uint32_t h = entete(ctx, obj);
    return db_bsearch(cle, elements(ctx, obj), *index, db_vec_nb_h(h), db_vec_taille_h(h), cmp, rec, index);
}

db_arg db_pvec_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    uint32_t h = entete(ctx, obj);
    if (len)
        std::snprintf(buf, len, "<%s>(N=%lu W=%lu P=%lu)", db_classe_nom(ctx, db_obj_pfns(ctx, obj)->classe),
                      (unsigned long)db_vec_nb_h(h), (unsigned long)db_vec_taille_h(h),
                      (unsigned long)db_vec_masque_h(h));
    return 0;
}

void db_pvec_reinit(db_contexte* ctx, db_objet vec, uint32_t taille_elem, uint32_t masque)
{
    if (taille_elem > DB_VEC_TAILLE_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "element size above 1023 bytes");
    db_objet rec = db_obj_record(ctx, vec);
    mo_realloc(ctx->tas, rec, db_obj_pfns(ctx, rec)->longueur, 0);
    poser_entete(ctx, rec, db_vec_entete(0, masque_normal(masque), taille_elem));
}

bool db_vec_voir(db_contexte* ctx, db_objet vec, db_vec_vue* v)
{
    if (!db_est_objet(ctx, vec)) return false;
    db_objet rec = db_pf_delta(db_obj_pfns(ctx, vec)) ? db_brut<db_corps_dob>(ctx, vec)->hlob : vec;
    if (!rec || !db_est_objet(ctx, rec)) return false;
    db_pfns* t = db_obj_pfns(ctx, rec);
    if (t->taille_elem != 32768) return false;
    /* A paged vector with inner levels keeps its elements in pages. */
    db_objet pbvec = ctx->classes[DBC_PBVEC];
    for (db_pfns* b = t; b; b = b->base) {
        if (b->classe == pbvec) {
            if (db_brut<db_corps_pbvec>(ctx, rec)->flags2 & 0xF) return false;
            break;
        }
    }
    uint32_t h = entete(ctx, rec);
    v->rec = rec;
    v->nb = db_vec_nb_h(h);
    v->taille = db_vec_taille_h(h);
    v->elems = static_cast<char*>(db_corps(ctx, rec)) + t->longueur;
    return true;
}

/* ---- versioned vectors: reads go to the visible version's light vector,
** writes to the version the current transaction may write (handler 21). ---- */

namespace {

db_objet valeur_visible(db_contexte* ctx, db_objet obj) { return db_obj_record(ctx, obj); }

db_objet valeur_ecriture(db_contexte* ctx, db_objet obj)
{
    /* A collection grows one member at a time, mostly in a transaction that
    ** has its own version of it already: that version is taken from the
    ** ring without the dispatch and the general look-up. */
    const db_pfns* t = db_obj_pfns(ctx, obj);
    if (t->nb_pfn > 21 && t->pfn[21] == db_vob_ecriture)
        if (db_objet v = db_version_propre(ctx, obj)) return db_brut<db_corps_dob>(ctx, v)->hlob;
    db_objet version = db_objet(db_pfn21_appeler_stmt(ctx, obj));
    return version ? db_brut<db_corps_dob>(ctx, version)->hlob : 0;
}

db_arg vers(db_contexte* ctx, db_objet valeur, uint32_t no, db_args* a)
{
    if (!valeur) return 0;
    return db_pfn_appeler(ctx, valeur, no, a->v, a->n);
}

} // namespace

namespace {

/* The value a write to a versioned vector goes to, when the vector takes the
** standard versioned splice and its transaction already has its own version
** of it, with the value's table; 0 when the general path must run.  Inline:
** each member a load appends asks it. */
[[gnu::always_inline]] inline db_objet valeur_propre(db_contexte* ctx, db_objet vec, db_pfns** tv)
{
    const mo_tas* tas = ctx->tas;
    if (!mo_est_vivant(tas, vec)) return 0;
    const db_pfns* t = db_tables[mo_entree(tas, vec)->user];
    if (!t || t->nb_pfn <= 21 || t->pfn[DB_PFN_SPLICE] != db_vvb_splice || t->pfn[DB_PFN_NB] != db_vvb_nb ||
        t->pfn[21] != db_vob_ecriture)
        return 0;
    /* The vector's entry, found above, serves the version's look-up too. */
    db_objet version = db_version_propre_bloc(ctx, vec, mo_entree(tas, vec));
    if (!version) return 0;
    db_objet valeur = db_dob(ctx, version)->hlob;
    if (!mo_est_vivant(tas, valeur)) return 0;
    *tv = db_tables[mo_entree(tas, valeur)->user];
    return *tv && (*tv)->nb_pfn > DB_PFN_SPLICE ? valeur : 0;
}

} // namespace

/* A splice of a versioned vector the current transaction has its own version
** of already (a collection growing one member at a time): the count and the
** splice asked of that version's value directly, the value found once,
** instead of the two dispatches through the versioned object that each find
** it again.  The answer is the general path's: the version a write takes is
** the one a read sees.  False when the general path must run (it also raises
** what must be raised). */
bool db_vec_splice_vite(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb_enlever, const void* tampon,
                        uint32_t nb, uint32_t* r)
{
    db_pfns* tv = nullptr;
    db_objet valeur = valeur_propre(ctx, vec, &tv);
    if (!valeur) return false;
    /* A paged value taking members at its end: appended without the two
    ** dispatches (count, then splice) and their argument arrays. */
    if (db_pbvec_ajout_au_bout(ctx, valeur, tv, debut, nb_enlever, tampon, nb, r)) return true;
    bool pagine = tv->pfn[DB_PFN_NB] == db_pbvec_nb;
    db_args sans{nullptr, 0, 0};
    uint32_t total = pagine ? db_brut<db_corps_pbvec>(ctx, valeur)->nb : uint32_t(tv->pfn[DB_PFN_NB](ctx, valeur, &sans));
    if (debut == DB_FIN) debut = total;
    if (nb_enlever > 0xFFFFFFFE) nb_enlever = debut <= total ? total - debut : 0;
    if (debut > total || nb_enlever > total - debut) return false;
    db_arg v[4] = {debut, nb_enlever, db_arg(tampon), nb};
    db_args args{v, 4, 0};
    *r = uint32_t(tv->pfn[DB_PFN_SPLICE](ctx, valeur, &args));
    return true;
}

uint32_t db_vec_ajouter(db_contexte* ctx, db_objet vec, const void* tampon, uint32_t nb)
{
    db_pfns* tv = nullptr;
    db_objet valeur = valeur_propre(ctx, vec, &tv);
    if (valeur && tv->pfn[DB_PFN_SPLICE] == db_pbvec_splice && tv->pfn[DB_PFN_NB] == db_pbvec_nb) {
        /* The one-member case inline here (17 M fewer instructions in a
        ** 2,000-table reverse than through the call). */
        if (nb == 1 && pbv_ajouter_un(ctx, valeur, tv, tampon)) return 4;
        return db_pbvec_ajouter_general(ctx, valeur, tv, tampon, nb);
    }
    return db_vec_splice(ctx, vec, DB_FIN, 0, tampon, nb);
}

db_arg db_vvb_nb(db_contexte* ctx, db_objet obj, db_args* a) { return vers(ctx, valeur_visible(ctx, obj), DB_PFN_NB, a); }
db_arg db_vvb_lire(db_contexte* ctx, db_objet obj, db_args* a) { return vers(ctx, valeur_visible(ctx, obj), DB_PFN_LIRE, a); }
db_arg db_vvb_find(db_contexte* ctx, db_objet obj, db_args* a) { return vers(ctx, valeur_visible(ctx, obj), DB_PFN_FIND, a); }
db_arg db_vvb_splice(db_contexte* ctx, db_objet obj, db_args* a) { return vers(ctx, valeur_ecriture(ctx, obj), DB_PFN_SPLICE, a); }
db_arg db_vvb_sort(db_contexte* ctx, db_objet obj, db_args* a) { return vers(ctx, valeur_ecriture(ctx, obj), DB_PFN_SORT, a); }

db_arg db_vvb_enum(db_contexte* ctx, db_objet obj, db_args* a)
{
    db_objet version = db_objet(db_obj_get_rel(ctx, obj, 0));
    db_objet valeur = version ? db_brut<db_corps_dob>(ctx, version)->hlob : 0;
    void* sortie = reinterpret_cast<void*>((*a)[0]);
    if (!valeur) return db_enum_vide(ctx, sortie);
    db_objet e = db_objet(db_pfn_appeler(ctx, valeur, DB_PFN_ENUM, a->v, a->n));
    /* A walk over nothing reads nothing: no pin to hold. */
    if (e == DB_ENUM_VIDE) return e;
    /* The version stays pinned while the walk lasts (db_enum_fin unpins it). */
    db_pfn19_appeler(ctx, version, 0);
    db_enum_c(ctx, e)->a_relacher = version;
    return e;
}

db_arg db_vvb_decharger(db_contexte* ctx, db_objet obj, db_args*)
{
    db_brut<db_corps_dob>(ctx, obj)->status = DB_DOB_DETRUIT; ++db_generation;
    db_obj_release(ctx, obj);
    return 0;
}

db_arg db_vvec_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    if (!len) return 0;
    db_pfn_appeler_herite(ctx, obj, DB_PFN_TO_STR, db_vvec_to_str, a->v, a->n);
    size_t n = std::strlen(buf);
    auto* v = db_brut<db_corps_vvec>(ctx, obj);
    db_objet slot = v->hslot, parent = v->hparent;
    if (!slot) {
        std::snprintf(buf + n, len - n, " : No slot");
        return 0;
    }
    char txt_slot[128], txt_parent[128];
    db_obj_to_str(ctx, slot, txt_slot, sizeof txt_slot, nullptr);
    txt_parent[0] = 0;
    if (parent) db_obj_to_str(ctx, parent, txt_parent, sizeof txt_parent, nullptr);
    std::snprintf(buf + n, len - n, " : %s of %s", txt_slot, txt_parent);
    return 0;
}

void db_vec_changer_classe(db_contexte* ctx, db_objet vec)
{
    db_pfns* t = db_obj_pfns(ctx, vec);
    if (!db_pf_delta(t)) {
        db_objet jumeau = db_classe_corps(ctx, t->classe)->hc_vec;
        if (jumeau) { db_entree(ctx, vec)->user = db_classe_pfns(ctx, jumeau)->id; ++db_generation; }
        return;
    }
    /* A versioned vector: every version of the ring takes the twin's delta
    ** class, every value the twin's table. */
    db_objet valeur = db_brut<db_corps_dob>(ctx, vec)->hlob;
    db_objet classe_valeur = valeur ? db_obj_pfns(ctx, valeur)->classe : 0;
    db_objet jumeau = classe_valeur ? db_classe_corps(ctx, classe_valeur)->hc_vec : 0;
    if (!jumeau) return;
    db_objet vob = db_classe_corps(ctx, jumeau)->hc_vob;
    uint32_t id_jumeau = db_classe_pfns(ctx, jumeau)->id;
    if (vob) {
        /* The sorted twin's versioned class is longer (its runs of equal keys). */
        uint32_t longueur = db_classe_corps(ctx, vob)->length;
        if (mo_taille(ctx->tas, vec) < longueur) mo_realloc(ctx->tas, vec, longueur, 1);
        db_entree(ctx, vec)->user = db_classe_pfns(ctx, vob)->id; ++db_generation;
    }
    db_objet delta = vob ? db_classe_corps(ctx, vob)->hc_vob : 0;
    db_objet v = vec;
    do {
        auto* d = db_brut<db_corps_dob>(ctx, v);
        db_objet suivant = d->hnext_in_vob;
        if (d->hlob && !(d->nb_lock & DB_LOCK_NON_CHARGE)) { db_entree(ctx, d->hlob)->user = id_jumeau; ++db_generation; }
        if (v != vec && delta) {
            uint32_t longueur = db_classe_corps(ctx, delta)->length;
            mo_realloc(ctx->tas, v, longueur, 1);
            db_entree(ctx, v)->user = db_classe_pfns(ctx, delta)->id; ++db_generation;
        }
        v = suivant;
    } while (v && v != vec);
}
