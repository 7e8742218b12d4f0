/*
** repository/store/db_classe_creer.cpp  --  engine classes made at run time, and the light objects' value objects
**
** The repository makes one class per meta-model concept when a database
** opens (a few hundred to a few thousand), each through the ordinary slot
** writes so that its links (ancestor, database, extent) are kept by the
** relations; a class's handler table is its ancestor's, extended by the
** module that knows its tag.  Creating an instance of a light class also
** makes the versioned object that callers hold as its handle.
**
** Interface (db_modele.h, store_int.h):  db_class_creer,
**     db_obj_get_classe, db_classe_parcourir, db_classe_extent_poser,
**     db_cellule_noyau, db_vec_compagnon_creer; handlers of LOB (0, 12),
**     the light vectors (0, 12) and VVEC_DUPL (1)
** Calls:  platform/base (mm_*)
*/
#include "repository/store/store_int.h"

#include "platform/base/mm.h"

#include <cstdio>

namespace {

db_objet slot_classe(db_contexte* ctx, const char* nom)
{
    /* Cells of CLASS's slots by name, found once. */
    return ctx->slots[db_cellule_noyau(DBC_CLASS, nom)];
}

template <class T>
void poser(db_contexte* ctx, db_objet obj, const char* nom, T valeur)
{
    db_slot_put(ctx, slot_classe(ctx, nom), obj, &valeur);
}

/* The handler table of a new class: its ancestor's extended by the module
** that knows its tag, or a plain copy; none while the ancestor has none. */
db_pfns* table_construire(db_contexte* ctx, db_objet classe, db_objet ancetre, uint32_t tag)
{
    db_pfns* base = db_classe_table(ctx, ancetre);
    if (!base) return nullptr;
    db_pfns* t = db_pfns_demander(ctx, tag, base);
    if (!t) {
        t = db_pfns_copier(ctx, base);
        t->cellules = nullptr;
    }
    db_corps_classe* c = db_classe_corps(ctx, classe);
    if ((c->status & DB_CS_ATOME) && t->nb_pfn > 20 &&
        (t->pfn[19] != db_pfn_defaut || t->pfn[20] != db_pfn_defaut)) {
        uint16_t st = uint16_t(c->status | DB_ATOME_PROPRIETAIRE);
        poser(ctx, classe, "status", st);
        c = db_classe_corps(ctx, classe);
    }
    if (tag == tag4("DOB ")) { t->flags = uint16_t((t->flags & ~DB_PF_DELTA_HERITE) | DB_PF_DELTA); ++db_generation; }
    db_pfns_entete(t, classe, c);
    db_pfns_completer(t);
    return t;
}

void parcourir(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg, db_classe_fn fn)
{
    fn(ctx, classe, profondeur, arg);
    if (profondeur > 64) return;   /* a cycle would be a corrupt hierarchy */
    std::vector<db_objet> desc;
    db_vec_elements(ctx, db_classe_corps(ctx, classe)->hvec_descendent, &desc);
    for (db_objet d : desc) parcourir(ctx, d, profondeur + 1, arg, fn);
}

struct extent_arg {
    db_objet vec, vob;
};

void extent_poser(db_contexte* ctx, db_objet classe, uint32_t, void* arg)
{
    auto* e = static_cast<extent_arg*>(arg);
    poser(ctx, classe, "hc_vec", e->vec);
    poser(ctx, classe, "hc_vob", e->vob);
}

} // namespace

uint32_t db_cellule_noyau(uint16_t classe, const char* nom)
{
    for (uint16_t c = classe; c != DBC_AUCUNE; c = db_classes_desc[c].base) {
        uint16_t base = db_classes_desc[c].base;
        uint32_t k = base == DBC_AUCUNE ? 0 : db_classes_desc[base].nb_slots;
        for (uint32_t i = 0; i < db_nb_slots_desc; ++i) {
            if (db_slots_desc[i].classe != c) continue;
            if (!std::strcmp(db_slots_desc[i].nom, nom)) return db_classe_premiere_cellule(classe) + k;
            ++k;
        }
    }
    return 0;
}

db_objet db_class_creer(db_contexte* ctx, db_objet metaclasse, uint32_t tag, const char* nom, db_objet ancetre,
                        uint16_t taille_atome, uint16_t taille_elem, uint16_t bitmaps)
{
    db_objet hname = db_hstring_creer(ctx, nom);
    uint16_t status = 0;
    if (taille_atome) {
        status = DB_ATOME;
        if (db_class_is_a(ctx, ancetre, ctx->classes[DBC_PVOID])) status |= DB_ATOME_POINTEUR;
        if (db_class_is_a(ctx, ancetre, ctx->classes[DBC_HOB])) status |= DB_ATOME_HANDLE;
    }
    if (db_class_is_a(ctx, ancetre, ctx->classes[DBC_META])) status |= DB_CS_SCHEMA;
    if (bitmaps) status |= DB_CS_LEGER;
    if (!metaclasse) metaclasse = db_obj_classe(ctx, ancetre);
    db_objet classe = db_new(ctx, metaclasse);

    db_corps_classe* a = db_classe_corps(ctx, ancetre);
    db_objet base = a->hvec_slot_base, wam = a->hvec_slot_wam;
    uint16_t nb_wam = a->nb_slots_wam;
    db_objet hs_hc = a->hs_hc_xxx, hs_hvec = a->hs_hvec_xxx, hc_vec = a->hc_vec, hc_vob = a->hc_vob;
    uint16_t longueur = taille_atome ? taille_atome : a->length;
    uint16_t offset_bits = taille_atome ? taille_atome : a->offset_bits;
    db_pfns* ta = db_classe_table(ctx, ancetre);
    uint16_t nb_slots = ta ? ta->nb_slots : a->nb_slots;
    /* The new class owns copies of its ancestor's slot lists. */
    if (base) base = db_obj_dupliquer(ctx, base);
    if (wam) wam = db_obj_dupliquer(ctx, wam);
    for (db_objet l : {base, wam})
        if (l) db_brut<db_corps_vvec>(ctx, l)->hparent = classe;
    db_objet fid = db_new(ctx, ctx->classes[DBC_PBSVEC], 8, 3, 7);

    poser(ctx, classe, "hroot", ctx->racine);
    poser(ctx, classe, "id", tag);
    poser(ctx, classe, "hname", hname);
    poser(ctx, classe, "status", status);
    poser(ctx, classe, "is_vector", taille_elem);
    poser(ctx, classe, "nb_slots", nb_slots);
    poser(ctx, classe, "length", longueur);
    poser(ctx, classe, "offset_bits", offset_bits);
    poser(ctx, classe, "hancestor", ancetre);
    poser(ctx, classe, "nb_slots_wam", nb_wam);
    poser(ctx, classe, "hvec_fid", fid);
    if (hs_hc) {
        poser(ctx, classe, "hs_hc_xxx", hs_hc);
        poser(ctx, classe, "hs_hvec_xxx", hs_hvec);
    }
    poser(ctx, classe, "hc_vec", hc_vec);
    poser(ctx, classe, "hc_vob", hc_vob);
    if (hs_hc) db_slot_vec_get_ou_creer(ctx, classe, classe, hs_hvec, 0);
    if (base) poser(ctx, classe, "hvec_slot_base", base);
    if (wam) poser(ctx, classe, "hvec_slot_wam", wam);

    db_pfns* t = table_construire(ctx, classe, ancetre, tag);
    if (t) {
        hmem h = t->h;
        poser(ctx, classe, "pfns", h);
    }
    return classe;
}

db_objet db_obj_get_classe(db_contexte* ctx, db_objet obj)
{
    /* Every read of an occurrence asks its concept, so the record's class
    ** is found from the object's entry where no ring walk is needed. */
    const mo_tas* tas = ctx->tas;
    if (mo_est_vivant(tas, obj)) {
        const mo_bloc* b = mo_entree(tas, obj);
        if (const db_pfns* t = db_tables[b->user]) {
            uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
            if (!f) return t->classe;
            const db_corps_dob* v =
                f == DB_PF_DELTA ? db_version_vue_vite(ctx, obj, t, static_cast<const db_corps_dob*>(b->data)) : nullptr;
            if (v) {
                db_objet rec = db_dob_charge(v) ? v->hlob : 0;
                return rec ? db_obj_pfns(ctx, rec)->classe : 0;
            }
        }
    }
    db_objet rec = db_obj_record(ctx, obj);
    return rec ? db_obj_pfns(ctx, rec)->classe : 0;
}

void db_classe_parcourir(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg, db_classe_fn fn)
{
    parcourir(ctx, classe, profondeur, arg, fn);
}

void db_classe_extent_poser(db_contexte* ctx, db_objet classe, db_objet classe_vec, db_objet classe_vob)
{
    extent_arg e{classe_vec, classe_vob};
    parcourir(ctx, classe, 0, &e, extent_poser);
}

/* ---- light records: the value object that callers hold ---- */

namespace {

uint32_t seq_hdob() { static const uint32_t s = 2; return s; }   /* LOB: _class, hc_xxx, hdob */

} // namespace

/* 0 init of LOB: after the base init, the versioned object that holds the
** record; it is the init's answer, so the handle a creation returns. */
DB_HANDLER(db_lob_init)
{
    db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_lob_init, a->v + a->i, a->n - a->i);
    db_pfns* t = db_obj_pfns(ctx, obj);
    db_objet vob = db_classe_corps(ctx, t->classe)->hc_vob;
    if (!vob) vob = ctx->classes[DBC_VOB];
    db_objet w = db_new(ctx, vob, 0, obj);
    db_brut<db_corps_lob>(ctx, obj)->hdob = w;
    if (t->flags & DB_PF_BITS) {
        db_plan_poser(ctx, obj, 0, seq_hdob(), true);
        db_plan_poser(ctx, obj, 1, seq_hdob(), true);
    }
    return w;
}

/* 12 of LOB: a member named by an index prints as its key. */
DB_HANDLER(db_lob_to_str)
{
    db_objet classe = db_obj_pfns(ctx, obj)->classe;
    std::vector<db_objet> slots, parts;
    db_classe_liste(ctx, classe, DB_LISTE_BASE, &slots);
    for (db_objet s : slots) {
        db_objet v = db_rec<db_corps_slot>(ctx, s)->hvec_index_slot;
        if (!v) continue;
        db_vec_elements(ctx, v, &parts);
        for (db_objet p : parts) {
            db_objet index = db_rec<db_corps_index_slot>(ctx, p)->hindex;
            if (!index || !(db_rec<db_corps_index>(ctx, index)->duplicate & DB_IX_NOMME)) continue;
            db_objet identite = db_objet(db_obj_get_rel(ctx, obj, 4));
            db_arg args[3] = {identite, (*a)[0], (*a)[1]};
            /* The index is a light object: its handlers are its record's. */
            return db_pfn_appeler(ctx, db_obj_record(ctx, index), 19, args, 3);
        }
    }
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_TO_STR, db_lob_to_str, a->v, a->n);
}

/* ---- light vectors ---- */

db_objet db_vec_compagnon_creer(db_contexte* ctx, db_objet vec, db_objet proprietaire, db_objet slot)
{
    db_objet vob = db_classe_corps(ctx, db_obj_pfns(ctx, vec)->classe)->hc_vob;
    if (!vob) return vec;
    db_objet w = db_new(ctx, vob, 0, vec);
    uint32_t longueur = db_obj_pfns(ctx, w)->longueur;
    if (db_obj_pfns(ctx, w)->classe == ctx->classes[DBC_VVEC_DUPL]) {
        db_brut<db_corps_vvec_dupl>(ctx, w)->hvsvec = proprietaire;
    } else if (longueur >= sizeof(db_corps_vvec)) {
        auto* v = db_brut<db_corps_vvec>(ctx, w);
        v->hparent = proprietaire;
        v->hslot = slot;
    }
    return w;
}

/* 0 init of the light vectors: the plain vector's init, then the
** versioned vector recording the owner and the slot. */
DB_HANDLER(db_lvec_init)
{
    db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_lvec_init, a->v + a->i, a->n - a->i);
    /* The base init took element size, spare, growth mask. */
    db_objet proprietaire = db_objet((*a)[a->i + 3]);
    db_objet slot = db_objet((*a)[a->i + 4]);
    return db_vec_compagnon_creer(ctx, obj, proprietaire, slot);
}

/* 12 of the light vectors: the vector's text and its element count. */
DB_HANDLER(db_lvec_to_str)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    if (!len) return 0;
    db_pfn_appeler_herite(ctx, obj, DB_PFN_TO_STR, db_lvec_to_str, a->v, a->n);
    size_t n = std::strlen(buf);
    if (n + 1 < len) std::snprintf(buf + n, len - n, " (%lu)", (unsigned long)db_vec_get_nb(ctx, obj));
    return 0;
}

/* 1 of VVEC_DUPL: its sorted collection forgets it first. */
DB_HANDLER(db_vvd_release)
{
    db_objet vs = db_brut<db_corps_vvec_dupl>(ctx, obj)->hvsvec;
    if (vs && db_est_objet(ctx, vs) && db_obj_pfns(ctx, vs)->longueur >= sizeof(db_corps_vsvec) &&
        db_brut<db_corps_vsvec>(ctx, vs)->hvec_duplicates == db_dob(ctx, obj)->hvob)
        db_brut<db_corps_vsvec>(ctx, vs)->hvec_duplicates = 0;
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_vvd_release, a->v, a->n);
}
