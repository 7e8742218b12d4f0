/*
** repository/store/db_amorcer.cpp  --  bootstrap of the built-in classes, relations and slots
**
** Runs once per database open and builds about 1,500 objects before any
** engine operation can run: the objects are written as raw bodies (the
** handlers that would maintain them need the very classes being made), and
** the links between them are made consistent afterwards in one pass
** (db_amorcer_finir.cpp).
**
** Interface (store_int.h):  db_noyau_classes_creer, db_amorce_*
*/
#include "repository/store/db_amorce.h"

#include "platform/base/mm.h"

namespace {

// Returns null while class no has no record yet, which is how nom_creer notices that the string
// class is still to come. The record's pfns holds a handle, so it is resolved through mm_ptr on
// each call.
db_pfns* table_classe(db_contexte* bd, uint16_t no)
{
    db_objet c = bd->classes[no];
    if (!c) return nullptr;
    return static_cast<db_pfns*>(mm_ptr(bd->ctx, db_brut<db_corps_classe>(bd, c)->pfns));
}

/* A raw object: a zeroed body with its table (or none yet). */
db_objet brut(db_contexte* bd, db_amorce* a, uint32_t taille, db_pfns* t)
{
    // With a null t the entry's user field is left unset, and the caller must give the object its
    // table id later, as step 4 does for the class records.
    db_objet o = mo_alloc(bd->tas, taille, 1);
    if (t) { db_entree(bd, o)->user = t->id; ++db_generation; }
    a->objets.push_back(o);
    return o;
}

// Copies the text with its terminator. Names made before the DBC_HSTRING class has a record go to
// a->noms, and step 4 gives them their table; that includes the string class's own name, since
// classe_creer makes the name before publishing the record. Names are not added to a->objets.
db_objet nom_creer(db_contexte* bd, db_amorce* a, const char* texte)
{
    size_t n = std::strlen(texte);
    db_objet s = mo_alloc(bd->tas, n + 1, 1);
    std::memcpy(db_corps(bd, s), texte, n + 1);
    if (db_pfns* t = table_classe(bd, DBC_HSTRING)) { db_entree(bd, s)->user = t->id; ++db_generation; }
    else a->noms.push_back(s);
    return s;
}

// Builds one class record and its handler table. The base must have been created already: its
// handle is copied into hancestor and its table is passed on, so a base created late would leave a
// zero ancestor and a null base table.
void classe_creer(db_contexte* bd, db_amorce* a, uint16_t no)
{
    const db_classe_desc& d = db_classes_desc[no];
    db_objet nom = nom_creer(bd, a, d.nom);
    db_objet c = brut(bd, a, db_classes_desc[DBC_CLASS].longueur, nullptr);
    bd->classes[no] = c;
    auto* corps = db_brut<db_corps_classe>(bd, c);
    corps->id = d.tag;
    corps->hname = nom;
    corps->hancestor = d.base == DBC_AUCUNE ? 0 : bd->classes[d.base];
    corps->nb_slots = d.nb_slots;
    corps->status = d.status; ++db_generation;
    corps->is_vector = d.is_vector;
    corps->length = d.longueur;
    // For vector classes the offset is rounded up to a multiple of 4, so 13 becomes 16 and 16
    // stays 16; other classes keep d.corps as it is.
    corps->offset_bits = d.is_vector ? uint16_t((d.corps + 3) & ~3) : d.corps;

    db_pfns* base = d.base == DBC_AUCUNE ? nullptr : table_classe(bd, d.base);
    db_pfns* t = db_pfns_demander(bd, d.tag, base);
    if (!t && base) {
        /* A tag no handler module knows (C_ATOM) inherits its base's table. */
        t = db_pfns_copier(bd, base);
        // The copy must point at this class's own range of bd->slots; left as copied, it would
        // keep the cells of its base.
        t->cellules = bd->slots + db_classe_premiere_cellule(no);
        t->nb_slots = d.nb_slots;
    }
    // Reached when the tag has no table and there is no base to copy from. The following lines
    // dereference t, so they rely on this call not returning.
    if (!t) db_erreur_ram(bd, DB_ERR_CLASSE, "no handler table for a built-in class", d.nom);
    if (!t->cellules) t->cellules = bd->slots + db_classe_premiere_cellule(no);
    // The body is looked up again after the table calls instead of reusing the earlier pointer.
    // From here on, table_classe works for this class, because pfns is set.
    corps = db_brut<db_corps_classe>(bd, c);
    corps->pfns = t->h;
    t->flags &= uint16_t(~(DB_PF_DELTA | DB_PF_DELTA_HERITE));
    db_pfns_entete(t, c, corps);
    db_pfns_completer(t);
}

// Runs once all the class records exist, because companions point at each other: DBC_DOB names
// DBC_VOB and DBC_VOB names DBC_DOB, so no creation order could fill both while the records are
// being made. DBC_AUCUNE is stored as a zero handle.
void compagnons_poser(db_contexte* bd)
{
    struct { uint16_t classe, vec, vob; } liste[] = {
        {DBC_DOB, DBC_AUCUNE, DBC_VOB},         {DBC_DSVEC, DBC_AUCUNE, DBC_VSVEC},
        {DBC_DVEC, DBC_AUCUNE, DBC_VVEC},       {DBC_LBSVEC, DBC_LBVEC, DBC_VSVEC},
        {DBC_LBVEC, DBC_LBSVEC, DBC_VVEC},      {DBC_LSVEC, DBC_LVEC, DBC_VSVEC},
        {DBC_LVEC, DBC_LSVEC, DBC_VVEC},        {DBC_LVEC_BASE, DBC_AUCUNE, DBC_VVEC_BASE},
        {DBC_LVEC_DUPL, DBC_AUCUNE, DBC_VVEC_DUPL}, {DBC_PSVEC, DBC_PVEC, DBC_AUCUNE},
        {DBC_PVEC, DBC_PSVEC, DBC_AUCUNE},      {DBC_PBVEC, DBC_PBSVEC, DBC_AUCUNE},
        {DBC_CVOB, DBC_AUCUNE, DBC_DOB},        {DBC_VOB, DBC_AUCUNE, DBC_DOB},
        {DBC_VSVEC, DBC_LSVEC, DBC_DSVEC},      {DBC_VVEC, DBC_LVEC, DBC_DVEC},
        {DBC_VVEC_BASE, DBC_LVEC_BASE, DBC_DVEC}, {DBC_VVEC_DUPL, DBC_LVEC_DUPL, DBC_DVEC},
        {DBC_FVOB, DBC_AUCUNE, DBC_DOB},        {DBC_FVVEC, DBC_AUCUNE, DBC_DVEC},
        {DBC_FVSVEC, DBC_AUCUNE, DBC_DSVEC},
    };
    for (auto& l : liste) {
        auto* c = db_brut<db_corps_classe>(bd, bd->classes[l.classe]);
        c->hc_vec = l.vec == DBC_AUCUNE ? 0 : bd->classes[l.vec];
        c->hc_vob = l.vob == DBC_AUCUNE ? 0 : bd->classes[l.vob];
    }
}

/* A light vector of handles (element size 4, growth mask 3), its owner and slot kept apart. */
db_objet vec_creer(db_contexte* bd, db_amorce* a, uint16_t classe_vec, db_objet proprietaire, int32_t slot_desc)
{
    db_objet v = brut(bd, a, db_classes_desc[classe_vec].longueur, table_classe(bd, classe_vec));
    // brut has just pushed this vector onto a->objets, so the last entry is the one to remove; it
    // is recorded in a->vecs instead, with its slot handle still 0.
    a->objets.pop_back();   /* vectors are wrapped apart from the records */
    db_brut<db_corps_pvec>(bd, v)->flags = db_vec_entete(0, 3, 4);
    a->vecs.push_back({v, proprietaire, slot_desc, 0});
    return v;
}

// For each described relation, makes the record, its two ends and two one-element vectors holding
// those ends. The ends are kept by relation number in a->bout_parent and a->bout_enfant, where
// slots_creer picks them up.
void relations_creer(db_contexte* bd, db_amorce* a)
{
    int32_t s_parent = db_amorce_slot_desc("REL", "hvec_link_parent");
    int32_t s_enfant = db_amorce_slot_desc("REL", "hvec_link_child");
    for (uint32_t r = 0; r < DB_NB_RELATIONS; ++r) {
        const db_rel_desc& d = db_rels_desc[r];
        db_objet nom = nom_creer(bd, a, d.nom);
        db_objet rel = brut(bd, a, db_classes_desc[DBC_REL].longueur, table_classe(bd, DBC_REL));
        db_brut<db_corps_rel>(bd, rel)->hname = nom;

        // Only the parent end can be a LINK_N, when parent_max is not 1. slots_creer later tells
        // the two kinds apart by the class of the end's table.
        uint16_t classe_parent = d.parent_max == 1 ? DBC_LINK_1 : DBC_LINK_N;
        db_objet p = brut(bd, a, db_classes_desc[classe_parent].longueur, table_classe(bd, classe_parent));
        db_objet e = brut(bd, a, db_classes_desc[DBC_LINK_1].longueur, table_classe(bd, DBC_LINK_1));
        auto bout = [&](db_objet l, bool enfant, uint16_t classe, uint32_t mn, uint32_t mx, db_objet dest) {
            auto* c = db_brut<db_corps_link>(bd, l);
            c->card_min = mn;
            c->card_max = mx;
            uint16_t st = enfant ? 0x01 : 0x02;
            // Worked values: a child end with bounds 1 and 1 gets 0x01, 0x04 and 0x10, so 0x15. A
            // parent end with bounds 1 and 5 gets 0x02, 0x08, 0x200 and 0x400, so 0x60A. With
            // bounds 0 and 0xFFFFFFFF it gets just 0x0A.
            st |= mx == 1 ? 0x04 : 0x08;
            if (mn == 1 && mx == 1) st |= 0x10;
            if (!(st & 0x04)) {
                if (mn) st |= 0x200;
                if (mx != 0xFFFFFFFF) st |= 0x400;
            }
            c->status = st; ++db_generation;
            c->hlink_dest = dest;
            c->hclass = bd->classes[classe];
            (enfant ? c->hrel_child : c->hrel_parent) = rel;
        };
        // Both ends are allocated before either is filled, since each stores the other as its
        // hlink_dest.
        bout(p, false, d.parent, d.parent_min, d.parent_max, e);
        bout(e, true, d.enfant, d.enfant_min, d.enfant_max, p);
        a->rels[r] = rel;
        a->bout_parent[r] = p;
        a->bout_enfant[r] = e;

        db_objet vp = vec_creer(bd, a, DBC_LVEC, rel, s_parent);
        db_amorce_vec_ajouter(bd, vp, p);
        db_objet ve = vec_creer(bd, a, DBC_LVEC, rel, s_enfant);
        db_amorce_vec_ajouter(bd, ve, e);
        // The relation's body is fetched only after the vectors have been allocated and grown, so
        // no pointer is held across those allocations.
        auto* c = db_brut<db_corps_rel>(bd, rel);
        c->hvec_link_parent = vp;
        c->hvec_link_child = ve;
    }
}

// Link, computed and DBG_SVEC slots have no case of their own and take the default, DBC_HOB.
uint16_t type_du_genre(uint8_t genre)
{
    switch (genre) {
    case DBG_U16: return DBC_USINT;
    case DBG_U32: return DBC_UDINT;
    case DBG_BOOL: return DBC_BOOL;
    case DBG_STRING: return DBC_HSTRING;
    case DBG_POINTEUR: return DBC_PVOID;
    case DBG_MEMOIRE: return DBC_PMEMP;
    default: return DBC_HOB;
    }
}

// Needs the classes and the relation ends in place. Each row of db_slots_desc becomes a slot
// record, is tied to its function or relation end, and is entered in its class's cells. Row order
// matters: it fixes the cell order within a class.
void slots_creer(db_contexte* bd, db_amorce* a)
{
    int32_t s_vec_slot = db_amorce_slot_desc("LINK_N", "hvec_slot");
    uint16_t propres[DBC_NB] = {};
    a->slots.assign(db_nb_slots_desc, 0);
    for (uint32_t i = 0; i < db_nb_slots_desc; ++i) {
        const db_slot_desc& d = db_slots_desc[i];
        uint16_t classe_slot = DBC_SLOT_BASE;
        uint16_t status = 0x03;
        switch (d.genre) {
        case DBG_LIEN_1:
            classe_slot = DBC_SLOT_LINK_1;
            status = d.parent ? 0x0F : 0x0B;
            break;
        case DBG_LIEN_N:
            classe_slot = DBC_SLOT_LINK_N;
            status = 0x0F;
            break;
        case DBG_CALCUL:
            classe_slot = DBC_SLOT_COMP;
            status = 0x05;
            break;
        case DBG_SVEC:
            classe_slot = DBC_SLOT_SVEC;
            status = 0x07;
            break;
        default:
            break;
        }
        // A nonzero status in the row replaces the default chosen by kind; zero means keep the
        // default.
        if (d.status) status = d.status;
        db_objet nom = nom_creer(bd, a, d.nom);
        db_objet s = brut(bd, a, db_classes_desc[classe_slot].longueur, table_classe(bd, classe_slot));
        auto* c = db_brut<db_corps_slot>(bd, s);
        c->hname = nom;
        c->htype = bd->classes[type_du_genre(d.genre)];
        c->status = status; ++db_generation;
        c->hclass = bd->classes[d.classe];
        if (d.genre == DBG_CALCUL) {
            auto* sc = db_brut<db_corps_slot_comp>(bd, s);
            // A computed slot stores its function in one of two fields: DB_FN_CLASSE goes in as a
            // getter, the others as the start of an enumeration.
            if (d.fn == DB_FN_CLASSE) sc->pfn_get = db_ptr_enregistrer(db_fns_connues[d.fn]);
            else sc->pfn_venum_begin = db_ptr_enregistrer(db_fns_connues[d.fn]);
        } else if (d.genre == DBG_SVEC) {
            db_brut<db_corps_slot_svec>(bd, s)->pfn = db_ptr_enregistrer(db_fns_connues[d.fn]);
        } else if (d.genre == DBG_LIEN_1 || d.genre == DBG_LIEN_N) {
            db_objet bout = d.parent ? a->bout_parent[d.rel] : a->bout_enfant[d.rel];
            if (d.genre == DBG_LIEN_1) db_brut<db_corps_slot_link_1>(bd, s)->hlink = bout;
            else db_brut<db_corps_slot_link_n>(bd, s)->hlink = bout;
            // A LINK_1 end has room for a single slot handle, while a LINK_N end collects its
            // slots in a vector, created when the first one arrives.
            if (db_obj_pfns(bd, bout)->classe == bd->classes[DBC_LINK_1]) {
                db_brut<db_corps_link_1>(bd, bout)->hslot = s;
            } else {
                db_objet v = db_brut<db_corps_link_n>(bd, bout)->hvec_slot;
                if (!v) {
                    v = vec_creer(bd, a, DBC_LVEC, bout, s_vec_slot);
                    db_brut<db_corps_link_n>(bd, bout)->hvec_slot = v;
                }
                db_amorce_vec_ajouter(bd, v, s);
            }
        }
        // Indexed by row, the same numbering that the entries of a->vecs keep in slot_desc.
        a->slots[i] = s;
        const db_classe_desc& cd = db_classes_desc[d.classe];
        uint16_t herites = cd.base == DBC_AUCUNE ? 0 : db_classes_desc[cd.base].nb_slots;
        // The class's own slots follow the inherited ones. If the base has 5 slots, the third own
        // slot lands 7 cells after the class's first cell; propres counts the own slots placed so
        // far.
        bd->slots[db_classe_premiere_cellule(d.classe) + herites + propres[d.classe]++] = s;
    }
}

} // namespace

// Linear search in which both the slot name and its class name must match; returns -1 when no row
// does.
int32_t db_amorce_slot_desc(const char* classe, const char* nom)
{
    for (uint32_t i = 0; i < db_nb_slots_desc; ++i)
        if (!std::strcmp(db_slots_desc[i].nom, nom) && !std::strcmp(db_classes_desc[db_slots_desc[i].classe].nom, classe))
            return int32_t(i);
    return -1;
}

// The vector must already have its handler table, because the offset of the first element is read
// from there.
void db_amorce_vec_ajouter(db_contexte* bd, db_objet v, db_objet o)
{
    uint32_t h = db_brut<db_corps_pvec>(bd, v)->flags;
    uint32_t nb = db_vec_nb_h(h), m = db_vec_masque_h(h);
    if (nb + 1 > DB_VEC_NB_MAX) db_erreur_ram(bd, DB_ERR_VEC_PLEIN, "bootstrap vector");
    uint32_t longueur = db_obj_pfns(bd, v)->longueur;
    // Capacity is rounded up to a multiple of mask + 1. With mask 3, a vector of 4 going to 5 asks
    // for 8 elements, or 32 bytes after the fixed part; going from 5 to 6 asks for the same size
    // again.
    mo_realloc(bd->tas, v, longueur + size_t((nb + 1 + m) & ~m) * 4, 0);
    // The body address is taken after the reallocation, which may have moved it. The header with
    // the new count is written last.
    db_ecrire32(db_corps(bd, v), longueur + nb * 4, o);
    db_brut<db_corps_pvec>(bd, v)->flags = db_vec_entete(nb + 1, m, 4);
}

void db_noyau_classes_creer(db_contexte* bd, db_amorce* a)
{
    /* 1. The root transaction, current from now on. */
    db_objet tr = brut(bd, a, bd->requete && bd->requete->taille_trans_racine ? bd->requete->taille_trans_racine
                                                                               : sizeof(db_corps_trans),
                       nullptr);
    // The transaction is made without a table because its class does not exist yet; the table is
    // set once the classes are built.
    auto* t = db_brut<db_corps_trans>(bd, tr);
    t->pcontext = bd->h_self;
    t->status = DB_TS_RACINE;
    t->hcurrent = tr; ++db_generation;
    bd->trans_racine = tr;
    bd->trans_courante = tr;

    /* 2. The classes, bases first; 3. their explicit companions. */
    for (uint16_t no : db_ordre_creation) classe_creer(bd, a, no);
    compagnons_poser(bd);

    /* 4. Class objects take their metaclass's instance table; early names the string table. */
    for (uint16_t no = 0; no < DBC_NB; ++no)
        db_entree(bd, bd->classes[no])->user = table_classe(bd, db_classes_desc[no].meta)->id;
    // These names were made before the string class had a table, so their entries are filled in
    // now. Names created from here on get theirs directly in nom_creer.
    for (db_objet s : a->noms) { db_entree(bd, s)->user = table_classe(bd, DBC_HSTRING)->id; ++db_generation; }
    a->noms.clear();

    /* 5. Relations and their ends; 6. slots. */
    relations_creer(bd, a);
    // Must follow relations_creer, which fills the arrays of ends that link slots are attached to.
    slots_creer(bd, a);

    /* The root transaction and the root object. */
    db_entree(bd, tr)->user = table_classe(bd, DBC_TRANS)->id; ++db_generation;
    db_objet nom = nom_creer(bd, a, "BASE");
    db_brut<db_corps_trans>(bd, tr)->hname = nom;
    db_objet racine = brut(bd, a, db_classes_desc[DBC_DATABASE].longueur, table_classe(bd, DBC_DATABASE));
    auto* r = db_brut<db_corps_database>(bd, racine);
    r->is_ram = 1;
    // The root object and root transaction refer to each other: hversion here, hroot below. The
    // transaction's body is fetched afresh because allocations have happened since it was first
    // filled.
    r->hversion = tr;
    db_brut<db_corps_trans>(bd, tr)->hroot = racine;
    bd->racine = racine;
}
