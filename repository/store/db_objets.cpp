/*
** repository/store/db_objets.cpp  --  the objects handler module: OB and the object family
**
** OB gives every engine object its default behaviour (release, duplicate,
** print, count, enumerate); this module also installs the handlers of the
** plain and versioned vectors, enumerators and waits, and the part of the
** delta and versioned classes' behaviour that reading objects needs (pin,
** print, the ring walk); the versioning layer's handlers (db_version*.cpp)
** are installed here too.
**
** Interface (store_int.h):  db_module_objets
** Interface (db_modele.h):  db_obj_statut, db_obj_statut_record
*/
#include "repository/store/store_int.h"

#include <cstdio>

namespace {

// Local numbers of the kinds: db_pfns_creer_genres reports one through kind, and db_module_objets
// switches on it. K_NB stays last because it sizes genres.
enum : uint16_t {
    K_DB, K_DOB, K_DSV, K_DVEC, K_ENUM, K_MSLT, K_OB, K_PSV, K_PVEC, K_RLCK, K_VOB, K_CVOB, K_VSV, K_VVEC, K_VVB,
    K_VVD, K_WAIT, K_NB
};

// The last figure agrees with the numbered entries filled in below: 3 for WAIT, which fills 19 to
// 21, and 6 for DOB, whose entries lie between 19 and 24.
const db_genre_def genres[K_NB] = {
    {K_DB, tag4("DB  "), 0},   {K_DOB, tag4("DOB "), 6},  {K_DSV, tag4("DSV "), 0},  {K_DVEC, tag4("DVEC"), 0},
    {K_ENUM, tag4("ENUM"), 0}, {K_MSLT, tag4("MSLT"), 0}, {K_OB, tag4("OB  "), 19},  {K_PSV, tag4("PSV "), 0},
    {K_PVEC, tag4("PVEC"), 0}, {K_RLCK, tag4("RLCK"), 0}, {K_VOB, tag4("VOB "), 1},  {K_CVOB, tag4("CVOB"), 0},
    {K_VSV, tag4("VSV "), 0},  {K_VVEC, tag4("VVEC"), 0}, {K_VVB, tag4("VVB "), 0},  {K_VVD, tag4("VVD "), 0},
    {K_WAIT, tag4("WAIT"), 3},
};

// The print handlers take the buffer's address as argument 0 and its size as argument 1; with size
// 0 they write nothing.
char* texte_buf(db_args* a) { return reinterpret_cast<char*>((*a)[0]); }
uint32_t texte_len(db_args* a) { return uint32_t((*a)[1]); }

/* ---- OB ---- */

DB_HANDLER(ob_init)
{
    (void)ctx;
    (void)a;
    return obj;
}

DB_HANDLER(ob_release)
{
    (void)a;
    // Unless the class is flagged DB_PF_ATOME, db_obj_free first puts null in every slot through
    // the slot's class, so that links and indexes let go of the object before its block is freed.
    db_obj_free(ctx, obj, (db_obj_pfns(ctx, obj)->flags & DB_PF_ATOME) == 0);
    return 0;
}

DB_HANDLER(ob_dupliquer)
{
    (void)a;
    // This copies the object's own block and nothing it refers to. A kind that spreads its data
    // over further blocks needs its own handler, as the paged vectors have.
    return mo_dupliquer(ctx->tas, obj);
}

DB_HANDLER(ob_nb)
{
    (void)ctx, (void)obj, (void)a;
    return 0;
}

DB_HANDLER(ob_taille_elem)
{
    (void)a;
    return db_obj_pfns(ctx, obj)->taille_elem;
}

DB_HANDLER(ob_to_str)
{
    if (texte_len(a))
        std::snprintf(texte_buf(a), texte_len(a), "<%s>", db_classe_nom(ctx, db_obj_classe(ctx, obj)));
    return 0;
}

DB_HANDLER(ob_chunk)
{
    (void)obj, (void)a;
    return ctx->racine;
}

/* ---- delta objects: pins ---- */

DB_HANDLER(dob_epingler)
{
    (void)a;
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    // The pin count shares nb_lock with other bits. One more pin on a full count would carry into
    // them, so it raises an error instead.
    if ((d->nb_lock & DB_LOCK_NB) == DB_LOCK_NB) db_erreur_ram(ctx, DB_ERR_INDEX, "pin count");
    ++d->nb_lock; ++db_generation;
    return d->nb_lock & DB_LOCK_NB;
}

DB_HANDLER(dob_relacher)
{
    (void)a;
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    // A count already at zero is left alone, since decrementing it would borrow from the other
    // bits of nb_lock.
    if (d->nb_lock & DB_LOCK_NB) { --d->nb_lock; ++db_generation; }
    // With two pins, the first release stops here and returns 1; only the second goes on to the
    // ring.
    if (d->nb_lock & DB_LOCK_NB) return d->nb_lock & DB_LOCK_NB;
    /* Unpinned: a version of the same transaction just before it in the ring
    ** was kept apart while this one was pinned; it is handed on now. */
    db_objet trans = d->htrans;
    db_objet precedent = obj;
    // The ring is linked forward only, so the version before obj is found by going all the way
    // round: in obj, B, C and back to obj, precedent ends as C. A version alone in its ring leaves
    // precedent equal to obj, and nothing is handed on.
    for (db_objet v = d->hnext_in_vob; v && v != obj; v = db_brut<db_corps_dob>(ctx, v)->hnext_in_vob) precedent = v;
    if (precedent != obj && db_brut<db_corps_dob>(ctx, precedent)->htrans == trans)
        db_pfn_appeler(ctx, precedent, 22, nullptr, 0);
    return 0;
}

DB_HANDLER(rlock_to_str)
{
    auto* r = db_brut<db_corps_rlock>(ctx, obj);
    // A lock without a transaction prints number 0, and one without an object prints an empty
    // class name.
    unsigned long no = r->htrans ? db_brut<db_corps_trans>(ctx, r->htrans)->no : 0;
    const char* nom = r->hvob ? db_classe_nom(ctx, db_obj_classe(ctx, r->hvob)) : "";
    if (texte_len(a)) std::snprintf(texte_buf(a), texte_len(a), "%3lu %s", no, nom);
    return 0;
}

} // namespace

// This has the form db_module_essayer calls: a null result lets the next function, and in the end
// the base module, try the tag. For a tag found in genres, the switch overrides only the entries
// the kind answers itself; the others stay as db_pfns_creer_genres left them.
db_pfns* db_module_objets(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    if (!t) return nullptr;
    db_pfn* p = t->pfn;
    switch (kind) {
    case K_OB:
        p[DB_PFN_INIT] = ob_init;
        p[DB_PFN_RELEASE] = ob_release;
        p[DB_PFN_DUPLIQUER] = ob_dupliquer;
        p[DB_PFN_NB] = ob_nb;
        p[DB_PFN_TAILLE_ELEM] = ob_taille_elem;
        p[DB_PFN_ENUM] = db_ob_enum;
        p[DB_PFN_TO_STR] = ob_to_str;
        p[DB_PFN_CHUNK] = ob_chunk;
        break;
    case K_DOB:
        p[DB_PFN_INIT] = db_dob_init;
        p[DB_PFN_RELEASE] = db_dob_release;
        p[DB_PFN_GET_REL] = db_dob_get_rel;
        p[DB_PFN_CONTENU] = db_dob_contenu;
        // Numbers from 19 up have a meaning per kind: 19 and 20 pin and unpin a DOB, but belong to
        // the wait handlers for WAIT. Check the object's kind before calling one by number.
        p[19] = dob_epingler;
        p[20] = dob_relacher;
        p[22] = db_dob_passer;
        p[23] = db_dob_rejouer;
        p[24] = db_dob_jeter;
        break;
    case K_ENUM:
        p[DB_PFN_INIT] = db_enum_init;
        p[DB_PFN_RELEASE] = db_enum_release;
        break;
    case K_PVEC:
        p[DB_PFN_INIT] = db_pvec_init;
        p[DB_PFN_RELEASE] = db_pvec_release;
        p[DB_PFN_NB] = db_pvec_nb;
        p[DB_PFN_TAILLE_ELEM] = db_pvec_taille_elem;
        p[DB_PFN_LIRE] = db_pvec_lire;
        p[DB_PFN_SPLICE] = db_pvec_splice;
        p[DB_PFN_ENUM] = db_pvec_enum;
        p[DB_PFN_SORT] = db_pvec_sort;
        p[DB_PFN_FIND] = db_pvec_find;
        p[DB_PFN_TO_STR] = db_pvec_to_str;
        break;
    // The sorted vector sets only its search here.
    case K_PSV:
        p[DB_PFN_FIND] = db_psvec_find;
        break;
    case K_RLCK:
        p[DB_PFN_TO_STR] = rlock_to_str;
        break;
    case K_VOB:
        p[DB_PFN_RELEASE] = db_vob_release;
        p[DB_PFN_DUPLIQUER] = db_vob_dupliquer;
        p[DB_PFN_ENUM] = db_vob_enum;
        p[DB_PFN_TO_STR] = db_vob_to_str;
        p[DB_PFN_DECHARGER] = db_vob_decharger;
        // Entry 21 lies within the numbers DOB uses, but the DOB case leaves it unset; VOB fills
        // it here.
        p[21] = db_vob_ecriture;
        p[25] = db_vob_bit;
        break;
    case K_VVB:
        p[DB_PFN_NB] = db_vvb_nb;
        p[DB_PFN_LIRE] = db_vvb_lire;
        p[DB_PFN_SPLICE] = db_vvb_splice;
        p[DB_PFN_ENUM] = db_vvb_enum;
        p[DB_PFN_SORT] = db_vvb_sort;
        p[DB_PFN_FIND] = db_vvb_find;
        p[DB_PFN_DECHARGER] = db_vvb_decharger;
        break;
    case K_VVEC:
        p[DB_PFN_TO_STR] = db_vvec_to_str;
        break;
    case K_VVD:
        p[DB_PFN_RELEASE] = db_vvd_release;
        break;
    case K_WAIT:
        p[DB_PFN_INIT] = db_wait_init;
        p[DB_PFN_RELEASE] = db_wait_release;
        p[19] = db_wait_pas_h;
        p[20] = db_wait_tester_h;
        p[21] = db_wait_fin_h;
        break;
    default:
        // DB, DSV, DVEC, MSLT, CVOB and VSV come here: they get a table, but no handler of their
        // own from this module.
        break;
    }
    return t;
}

// Returns 0 for a null or dead handle, a block without a handler table, or a delta object with no
// version to show. A live object that is not a delta object counts as DB_DOB_BASE.
uint16_t db_obj_statut(db_contexte* ctx, db_objet obj)
{
    if (!obj || !mo_est_vivant(ctx->tas, obj)) return 0;
    const mo_bloc* b = mo_entree(ctx->tas, obj);
    const db_pfns* t = db_tables[b->user];
    if (!t) return 0;
    if (!db_pf_delta(t)) return DB_DOB_BASE;
    // The quick lookup may give no answer; the version is then asked for through db_obj_get_rel.
    if (const db_corps_dob* vu = db_version_vue_vite(ctx, obj, t, static_cast<const db_corps_dob*>(b->data)))
        return vu->status;
    db_objet v = db_objet(db_obj_get_rel(ctx, obj, 0));
    return v ? db_dob(ctx, v)->status : 0;
}

// Gives the status and the record in one call, looking the block up once in the common cases. rec
// is 0 whenever the status is 0 or DB_DOB_DETRUIT.
uint16_t db_obj_statut_record(db_contexte* ctx, db_objet obj, db_objet* rec)
{
    *rec = 0;
    if (obj && mo_est_vivant(ctx->tas, obj)) {
        const mo_bloc* b = mo_entree(ctx->tas, obj);
        const db_pfns* t = db_tables[b->user];
        if (!t) return 0;
        // Either flag keeps an object off this short way. If db_pf_delta then fails for it, the
        // quick lookup is skipped and the general path at the end answers.
        if (!(t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE))) {
            *rec = obj;
            return DB_DOB_BASE;
        }
        /* The answers of db_obj_statut and db_obj_get_rel's short ways. */
        if (const db_corps_dob* v =
                db_pf_delta(t) ? db_version_vue_vite(ctx, obj, t, static_cast<const db_corps_dob*>(b->data)) : nullptr) {
            uint16_t s = v->status;
            // A version whose content is not loaded gives rec 0 with a nonzero status, so callers
            // must test rec as well as the status.
            if (s && s != DB_DOB_DETRUIT) *rec = db_dob_charge(v) ? v->hlob : 0;
            return s;
        }
    }
    // Null and dead handles also arrive here, and db_obj_statut answers 0 for them, which leaves
    // rec at 0.
    uint16_t s = db_obj_statut(ctx, obj);
    if (s && s != DB_DOB_DETRUIT) *rec = db_obj_record(ctx, obj);
    return s;
}
