/*
** repository/store/db_amorcer_finir.cpp  --  bootstrap: slot layout, inverse links, versioned handles, slot lists
**
** The second half of the bootstrap, over the ~1,500 raw objects of the
** first: slot cells inherited, slots numbered and placed, every reference
** entered into its partner's collection, every light object and light vector
** given its versioned handle, and each class's lists of stored and
** memory-owning slots built.
**
** Interface (db_amorce.h):  db_noyau_classes_finir, db_noyau_classes_indexer
*/
#include "repository/store/db_amorce.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <strings.h>
#include <unordered_map>

namespace {

// Turns the raw bootstrap objects into a linked and versioned built-in schema. The first entry
// point works in a fixed order: inherited cells, root and extent fields, slot offsets, inverse
// links, then the wrapping of light data in versioned objects. Each stage reads what an earlier
// one wrote, all through the context and the bootstrap record they share. The second entry point
// builds the slot lists of each class and needs the wrapping done, since it reaches a class record
// through its versioned handle. The two raw class accessors work on either side of the wrapping,
// so helpers can be called from both.
db_pfns* table_classe_brute(db_contexte* bd, db_objet c)
{
    /* Before step 7e a class is its raw body; after, its versioned handle. */
    db_objet rec = db_pf_delta(db_obj_pfns(bd, c)) ? db_brut<db_corps_dob>(bd, c)->hlob : c;
    // The record holds a memory handle, not a pointer, so the table address is resolved afresh on
    // each call.
    return static_cast<db_pfns*>(mm_ptr(bd->ctx, db_brut<db_corps_classe>(bd, rec)->pfns));
}

db_corps_classe* classe_brute(db_contexte* bd, db_objet c)
{
    db_objet rec = db_pf_delta(db_obj_pfns(bd, c)) ? db_brut<db_corps_dob>(bd, c)->hlob : c;
    return db_brut<db_corps_classe>(bd, rec);
}

// A class counts as its own descendant, because the walk up the base links starts at the class
// itself.
bool descend_de(uint16_t no, uint16_t ancetre)
{
    for (uint16_t c = no; c != DBC_AUCUNE; c = db_classes_desc[c].base)
        if (c == ancetre) return true;
    return false;
}

// Bit n sits in byte n / 8, lowest bit first: slot 10 is byte 1, mask 4.
void bit_effacer(char* plan, uint32_t n) { plan[n >> 3] = char(plan[n >> 3] & ~(1 << (n & 7))); }
void bit_poser(char* plan, uint32_t n) { plan[n >> 3] = char(plan[n >> 3] | (1 << (n & 7))); }

/* 7a: inherited cells, the delta flag, default companions. */
void cellules_et_compagnons(db_contexte* bd)
{
    // The copy below reads the direct base only, so a cell inherited over two levels arrives only
    // if the base was handled earlier in this order.
    for (uint16_t no : db_ordre_creation) {
        const db_classe_desc& d = db_classes_desc[no];
        if (d.base != DBC_AUCUNE) {
            // A base's slots take the first places of the derived class, so cell i means the same
            // slot in both. A cell the class already filled is kept.
            uint32_t ici = db_classe_premiere_cellule(no), la = db_classe_premiere_cellule(d.base);
            for (uint32_t i = 0; i < db_classes_desc[d.base].nb_slots; ++i)
                if (!bd->slots[ici + i]) bd->slots[ici + i] = bd->slots[la + i];
        }
        db_objet c = bd->classes[no];
        if (descend_de(no, DBC_DOB)) table_classe_brute(bd, c)->flags |= DB_PF_DELTA;
        auto* corps = classe_brute(bd, c);
        // Defaults apply only when both companions are null. A light class gets light vectors and
        // a versioned object class; another class gets plain vectors and no versioned companion.
        if (!corps->hc_vec && !corps->hc_vob) {
            bool leger = corps->status & DB_CS_LEGER;
            corps->hc_vec = bd->classes[leger ? DBC_LVEC : DBC_PVEC];
            corps->hc_vob = leger ? bd->classes[DBC_VOB] : 0;
        }
    }
}

/* 7c: slots numbered within each class and stored slots placed. */
void slots_placer(db_contexte* bd)
{
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        const db_classe_desc& d = db_classes_desc[no];
        db_pfns* t = table_classe_brute(bd, bd->classes[no]);
        // The handler table and the static description must agree here, because both counts are
        // used as loop bounds over the same cells.
        if (t->nb_slots != d.nb_slots) db_erreur_ram(bd, DB_ERR_CLASSE, "slot count of a built-in class", d.nom);
        classe_brute(bd, bd->classes[no])->nb_slots = t->nb_slots;
        uint32_t premiere = db_classe_premiere_cellule(no);
        uint32_t offset = 0;
        // An inherited cell holds the base's own slot object, which is therefore written again for
        // each derived class. The results agree because the base's slots come first and placing
        // restarts at 0, provided an overriding cell keeps the length.
        for (uint32_t i = 0; i < d.nb_slots; ++i) {
            db_objet s = bd->slots[premiere + i];
            if (!s) db_erreur_ram(bd, DB_ERR_CLASSE, "a built-in slot without its cell", d.nom);
            auto* c = db_brut<db_corps_slot>(bd, s);
            c->sequence = uint16_t(i);
            // A slot that is not stored still has its sequence number, but takes no room in the
            // body.
            if (!(c->status & DB_SS_STOCKE)) continue;
            uint16_t longueur = classe_brute(bd, c->htype)->length;
            // Lengths of 4 and more start on a multiple of 4; shorter ones are packed. A 2-byte
            // slot at 0 followed by a 4-byte one moves the offset from 2 to 4, and the next slot
            // starts at 8.
            if (longueur > 3) offset = (offset + 3) & ~3u;
            auto* b = db_brut<db_corps_slot_base>(bd, s);
            b->offset = uint16_t(offset);
            b->length = longueur;
            offset += longueur;
        }
        if (offset > d.corps) db_erreur_ram(bd, DB_ERR_CLASSE, "slots overflow a built-in body", d.nom);
    }
}

/* The row of the slot at the other end of a link slot's relation. */
int32_t desc_inverse(const db_slot_desc& d)
{
    // The first link row of the same relation under another parent wins. A relation with both ends
    // on one class finds no partner and gives -1, and the caller then enters nothing.
    for (uint32_t j = 0; j < db_nb_slots_desc; ++j) {
        const db_slot_desc& e = db_slots_desc[j];
        if (e.rel == d.rel && e.parent != d.parent && (e.genre == DBG_LIEN_1 || e.genre == DBG_LIEN_N)) return int32_t(j);
    }
    return -1;
}

/* 7d: bit planes, extent owners, and each reference entered into its partner. */
void liens_inverser(db_contexte* bd, db_amorce* a)
{
    // Maps a slot object back to its description row; the slot array of the bootstrap runs
    // parallel to the description table.
    std::unordered_map<db_objet, uint32_t> rang;
    for (uint32_t i = 0; i < a->slots.size(); ++i) rang[a->slots[i]] = i;
    // These links are not entered into a partner. They are tested late in the loop, so their
    // presence bits are still settled like those of other slots.
    const int32_t exclus[] = {db_amorce_slot_desc("LINK", "hrel_child"), db_amorce_slot_desc("LINK", "hrel_parent"),
                              db_amorce_slot_desc("SLOT_LINK_N", "hlink")};
    db_objet slot_link_1 = bd->classes[DBC_SLOT_LINK_1];

    for (db_objet o : a->objets) {
        db_pfns* t = db_obj_pfns(bd, o);
        if (!t || (t->flags & DB_PF_ATOME)) continue;
        bool plans = t->flags & DB_PF_BITS;
        uint32_t octets = db_pf_octets_plan(t);
        if (plans) {
            // Two planes of equal size lie side by side. Both start all ones, and the walk clears
            // bits only for null handle slots, so a number whose value is 0 still counts as
            // present.
            std::memset(static_cast<char*>(db_corps(bd, o)) + t->offset_bits, 0xFF, 2 * octets);
            // Set before the walk, so that the walk finds the class reference filled instead of
            // marking it absent.
            db_brut<db_corps_lob>(bd, o)->hc_xxx = t->classe;
        }
        for (uint32_t i = 0; i < t->nb_slots; ++i) {
            db_objet s = t->cellules[i];
            auto* sc = db_brut<db_corps_slot>(bd, s);
            if (!(sc->status & DB_SS_STOCKE)) continue;
            db_pfns* type = table_classe_brute(bd, sc->htype);
            if (!(type->flags & DB_ATOME_HANDLE)) continue;
            uint32_t off = db_brut<db_corps_slot_base>(bd, s)->offset;
            db_objet v = db_lire32(db_corps(bd, o), off);
            if (!v) {
                if (plans) {
                    char* p = static_cast<char*>(db_corps(bd, o)) + t->offset_bits;
                    bit_effacer(p, sc->sequence);
                    bit_effacer(p + octets, sc->sequence);
                }
                continue;
            }
            // Only single links drive the pairing; the collections at the other end are filled
            // from them.
            if (db_obj_pfns(bd, s)->classe != slot_link_1) continue;
            int32_t r = int32_t(rang[s]);
            if (std::find(std::begin(exclus), std::end(exclus), r) != std::end(exclus)) continue;
            int32_t inv = desc_inverse(db_slots_desc[r]);
            if (inv < 0) continue;
            db_objet si = a->slots[inv];
            uint32_t off_inv = db_brut<db_corps_slot_base>(bd, si)->offset;
            /* The partner may have been walked already, its empty slot
            ** marked absent: the value it gets now is present. */
            if (db_pfns* tv = db_obj_pfns(bd, v); tv->flags & DB_PF_BITS) {
                // If the partner has not been walked yet, its own walk resets the planes to ones
                // and then finds this value, so setting the bits early does no harm.
                char* p = static_cast<char*>(db_corps(bd, v)) + tv->offset_bits;
                uint32_t seq = db_brut<db_corps_slot>(bd, si)->sequence;
                bit_poser(p, seq);
                bit_poser(p + db_pf_octets_plan(tv), seq);
            }
            if (db_slots_desc[inv].genre == DBG_LIEN_1) {
                // In a one-to-one relation the value already there stays; a later reference does
                // not replace it.
                if (!db_lire32(db_corps(bd, v), off_inv)) db_ecrire32(db_corps(bd, v), off_inv, o);
                continue;
            }
            db_objet vec = db_lire32(db_corps(bd, v), off_inv);
            // The collection is created at its first member, in the vector class of the partner's
            // class. It is noted with its owner and slot row, which the wrapping stage needs to
            // fill the parent fields.
            if (!vec) {
                db_objet classe_vec = classe_brute(bd, db_obj_pfns(bd, v)->classe)->hc_vec;
                db_pfns* tv = table_classe_brute(bd, classe_vec);
                vec = mo_alloc(bd->tas, tv->longueur, 1);
                db_entree(bd, vec)->user = tv->id; ++db_generation;
                db_brut<db_corps_pvec>(bd, vec)->flags = db_vec_entete(0, 3, 4);
                a->vecs.push_back({vec, v, inv, 0});
                db_ecrire32(db_corps(bd, v), off_inv, vec);
            }
            // Members follow the order of the object list; descendants are put in name order
            // later, by the indexing entry point.
            db_amorce_vec_ajouter(bd, vec, o);
        }
    }
}

/* 7e: a light object or vector swaps its block with a new versioned object,
** so that its handle now names the versioned object and the light data sits
** in that object's value. */
void envelopper(db_contexte* bd, db_objet o, db_objet classe_vob, uint32_t liste)
{
    db_pfns* t = table_classe_brute(bd, classe_vob);
    db_objet w = mo_alloc(bd->tas, t->longueur, 1);
    db_entree(bd, w)->user = t->id; ++db_generation;
    // References already stored to o need no rewriting: they now reach the versioned object. The
    // type id was put on w beforehand and goes with its block.
    mo_echanger(bd->tas, o, w);
    auto* d = db_brut<db_corps_dob>(bd, o);
    // A ring of one: the object is its own identity and its own next version.
    d->hvob = o;
    d->hnext_in_vob = o;
    d->hlob = w;
    d->status = DB_DOB_BASE; ++db_generation;
    // The version belongs to the root transaction; the caller picks which of that transaction's
    // lists it joins, metadata or vectors.
    mo_chainer(bd->tas, o, offsetof(db_corps_dob, htrans), bd->trans_racine, liste);
}

void versions_poser(db_contexte* bd, db_amorce* a)
{
    for (db_objet o : a->objets) {
        db_pfns* t = db_obj_pfns(bd, o);
        // A record that already names its versioned object is passed over, so it is not wrapped
        // twice.
        if (!(t->flags & DB_PF_BITS) || db_brut<db_corps_lob>(bd, o)->hdob) continue;
        db_objet vob = classe_brute(bd, t->classe)->hc_vob;
        envelopper(bd, o, vob ? vob : bd->classes[DBC_VOB], offsetof(db_corps_trans, hnext_meta_in_trans));
        // The back link must go through hlob, since o now names the versioned object and no longer
        // the light record.
        db_brut<db_corps_lob>(bd, db_brut<db_corps_dob>(bd, o)->hlob)->hdob = o;
    }
    for (db_amorce::vec& v : a->vecs) {
        db_pfns* t = db_obj_pfns(bd, v.vec);
        // Plain vectors keep their raw form; only light ones get a versioned handle.
        if (!(t->flags & DB_PF_LEGER)) continue;
        db_objet vob = classe_brute(bd, t->classe)->hc_vob;
        envelopper(bd, v.vec, vob ? vob : bd->classes[DBC_VVEC], offsetof(db_corps_trans, hnext_dvec_in_trans));
        auto* c = db_brut<db_corps_vvec>(bd, v.vec);
        c->hparent = v.proprietaire;
        // A negative row means the vector belongs to no described slot, and its slot field stays
        // null.
        c->hslot = v.slot_desc >= 0 ? a->slots[v.slot_desc] : 0;
    }
}

/* A sorted light vector of slots under its versioned handle. */
db_objet liste_slots(db_contexte* bd, const std::vector<db_objet>& slots, db_objet classe, db_objet slot)
{
    db_pfns* t = table_classe_brute(bd, bd->classes[DBC_LSVEC]);
    db_objet v = mo_alloc(bd->tas, t->longueur, 1);
    db_entree(bd, v)->user = t->id; ++db_generation;
    db_brut<db_corps_pvec>(bd, v)->flags = db_vec_entete(0, 3, 4);
    // Elements go in before the wrapping, while v still names the light vector. They keep the
    // caller's order, which is slot order.
    for (db_objet s : slots) db_amorce_vec_ajouter(bd, v, s);
    envelopper(bd, v, bd->classes[DBC_VSVEC], offsetof(db_corps_trans, hnext_dvec_in_trans));
    auto* c = db_brut<db_corps_vvec>(bd, v);
    c->hparent = classe;
    c->hslot = slot;
    return v;
}

int cmp_nom_classe(const void* a, const void* b, db_tri_arg* arg)
{
    db_contexte* bd = arg->ctx;
    const char* x = db_classe_nom(bd, db_lire32(a, 0));
    const char* y = db_classe_nom(bd, db_lire32(b, 0));
    // The arguments point at 4-byte class handles, and the result is reduced to -1, 0 or 1.
    int r = strcasecmp(x, y);
    return r < 0 ? -1 : r > 0;
}

} // namespace

void db_noyau_classes_finir(db_contexte* bd, db_amorce* a)
{
    cellules_et_compagnons(bd);

    /* 7b: the owner database; the extent slots of light record classes. */
    db_objet lob_hc_xxx = a->slots[db_amorce_slot_desc("LOB", "hc_xxx")];
    db_objet class_hvec_xxx = a->slots[db_amorce_slot_desc("CLASS", "hvec_xxx")];
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        auto* c = classe_brute(bd, bd->classes[no]);
        c->hroot = bd->racine;
        // Light vector classes are left out: only light record classes get the two extent slots.
        if ((c->status & DB_CS_LEGER) && c->is_vector == 0) {
            c->hs_hc_xxx = lob_hc_xxx;
            c->hs_hvec_xxx = class_hvec_xxx;
        }
    }

    // Links are read and written at the offsets placed here. Wrapping comes last because the link
    // stage reads slots straight from the body behind each handle.
    slots_placer(bd);
    liens_inverser(bd, a);
    versions_poser(bd, a);
}

void db_noyau_classes_indexer(db_contexte* bd, db_amorce* a)
{
    db_objet slot_base = a->slots[db_amorce_slot_desc("CLASS", "hvec_slot_base")];
    db_objet slot_wam = a->slots[db_amorce_slot_desc("CLASS", "hvec_slot_wam")];
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        db_objet classe = bd->classes[no];
        db_pfns* t = table_classe_brute(bd, classe);
        std::vector<db_objet> base, wam;
        // The cells include inherited ones, so both lists cover the whole body and not just the
        // slots the class adds.
        for (uint32_t i = 0; i < t->nb_slots; ++i) {
            db_objet s = t->cellules[i];
            auto* sc = db_rec<db_corps_slot>(bd, s);
            if (!(sc->status & DB_SS_STOCKE)) continue;
            base.push_back(s);
            if (table_classe_brute(bd, sc->htype)->flags & DB_ATOME_PROPRIETAIRE) wam.push_back(s);
        }
        // A class with no such slot keeps a null list, and its presence bits are left as they
        // were.
        db_objet vb = base.empty() ? 0 : liste_slots(bd, base, classe, slot_base);
        db_objet vw = wam.empty() ? 0 : liste_slots(bd, wam, classe, slot_wam);
        auto* c = classe_brute(bd, classe);
        c->hvec_slot_base = vb;
        c->hvec_slot_wam = vw;
        c->nb_slots_wam = uint16_t(wam.size());
        /* The two lists were null when the presence planes were set. */
        db_objet rec = db_brut<db_corps_dob>(bd, classe)->hlob;
        db_pfns* tr = db_obj_pfns(bd, rec);
        char* plan = static_cast<char*>(db_corps(bd, rec)) + tr->offset_bits;
        uint32_t octets = db_pf_octets_plan(tr);
        for (auto [v, s] : {std::pair{vb, slot_base}, std::pair{vw, slot_wam}}) {
            if (!v) continue;
            // The bits belong to the class record, at the sequence of the list's slot, and both
            // planes are set.
            uint16_t seq = db_rec<db_corps_slot>(bd, s)->sequence;
            bit_poser(plan, seq);
            bit_poser(plan + octets, seq);
        }
    }
    /* Descendants by name, case ignored.  The indexes over the engine's own
    ** collections (slots by sequence, classes and descendants by name) are
    ** declared by the index layer. */
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        db_vec_vue v;
        db_objet desc = classe_brute(bd, bd->classes[no])->hvec_descendent;
        if (!desc || !db_vec_voir(bd, desc, &v)) continue;
        db_tri_arg arg{bd->ctx, bd, v.rec, nullptr};
        // The handles are sorted in place, 4 bytes each, inside the vector's own storage.
        db_tri(v.elems, v.nb, 4, cmp_nom_classe, &arg);
    }
}
