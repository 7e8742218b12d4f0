/*
** repository/store/db_pfns.cpp  --  class handler tables, the default handler, known functions
**
** Tables are made once per class when a database opens (about 60 built-in
** ones, then one per meta-model concept), and read on every engine call: a
** table is one index away from a master entry (db_tables), its handlers one
** more.
**
** Interface (db.h):  db_tables, db_pfns_creer, db_pfns_copier,
**                    db_pfns_completer, db_pfns_liberer, db_pfns_de_hmem,
**                    db_pfn_defaut, db_fn_index, db_fn_par_index,
**                    db_ptr_enregistrer, db_ptr
** Calls:             platform/base (mm_*, err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

// Points into the registry's own array, so it stays null until the first table is registered. A
// registration can move that array, so a copy of this pointer must not be held across one.
db_pfns** db_tables = nullptr;

namespace {

/* Table ids: slot 0 stays null so that a user word of 0 reads "no table". */
struct registre {
    std::vector<db_pfns*> tables{nullptr};
    // Ids given up by oublier, reused last in, first out. The table array itself never shrinks, so
    // the other ids keep their index.
    std::vector<uint32_t> libres;
};

registre& reg()
{
    static registre r;
    return r;
}

uint32_t enregistrer(db_pfns* t)
{
    registre& r = reg();
    uint32_t id;
    if (!r.libres.empty()) {
        id = r.libres.back();
        r.libres.pop_back();
        r.tables[id] = t;
    } else {
        id = uint32_t(r.tables.size());
        r.tables.push_back(t);
    }
    // Read again after each registration, because push_back may have moved the array.
    db_tables = r.tables.data(); ++db_generation;
    return id;
}

void oublier(uint32_t id)
{
    registre& r = reg();
    // Id 0 belongs to unregistered tables. Letting it through would put slot 0 on the free list
    // and later hand out a real table under "no table".
    if (!id || id >= r.tables.size()) return;
    r.tables[id] = nullptr;
    r.libres.push_back(id); ++db_generation;
}

size_t taille_table(uint32_t nb_pfn) { return sizeof(db_pfns) + size_t(nb_pfn) * sizeof(db_pfn); }

// With `registre` false the table gets no id and cannot be reached through db_tables; etendre uses
// this for the inherited-handler copy.
db_pfns* allouer(contexte_module* ctx, uint32_t nb_pfn, bool registre)
{
    hmem h = mm_alloc(ctx, tag4("PFNS"), taille_table(nb_pfn), 1);
    auto* t = static_cast<db_pfns*>(mm_ptr(ctx, h));
    t->marqueur = DB_PFNS_MARQUEUR;
    t->h = h;
    t->nb_pfn = uint16_t(nb_pfn);
    if (registre) t->id = enregistrer(t);
    return t;
}

/* A copy of `base` with `ajoutes` more slots (default handlers). */
db_pfns* etendre(contexte_module* ctx, db_pfns* base, uint32_t ajoutes)
{
    db_pfns* t = allouer(ctx, base->nb_pfn + ajoutes, true);
    hmem h = t->h;
    uint32_t id = t->id;
    // The copy overwrites the whole header, including the handle and id just assigned, hence their
    // saving before and restoring after.
    std::memcpy(t, base, taille_table(base->nb_pfn));
    t->h = h;
    t->id = id;
    t->nb_pfn = uint16_t(base->nb_pfn + ajoutes);
    for (uint32_t i = base->nb_pfn; i < t->nb_pfn; ++i) t->pfn[i] = db_pfn_defaut;
    t->base = base;
    try {
        // Holds one inherited handler per slot of the base and none for the added slots, which
        // have nothing to inherit. It starts with the base's own handlers; db_pfns_completer works
        // out the final ones.
        db_pfns* copie = allouer(ctx, base->nb_pfn, false);
        hmem hc = copie->h;
        std::memcpy(copie, base, taille_table(base->nb_pfn));
        copie->h = hc;
        copie->id = 0;
        copie->herite = nullptr;
        t->herite = copie;
    } catch (...) {
        db_pfns_liberer(ctx, t);
        throw;
    }
    return t;
}

} // namespace

// Builds a table from the first row carrying `tag`, or returns null when no row does. Without a
// base every slot starts as db_pfn_defaut; with one, the base's handlers come first and keep their
// indexes.
db_pfns* db_pfns_creer(db_contexte* bd, const db_pfns_ligne* lignes, uint32_t nb_lignes, uint32_t tag,
                       db_pfns* base, uint16_t* kind)
{
    const db_pfns_ligne* l = nullptr;
    for (uint32_t i = 0; i < nb_lignes && !l; ++i)
        if (lignes[i].tag == tag) l = &lignes[i];
    if (!l) return nullptr;
    db_pfns* t;
    if (base) {
        t = etendre(bd->ctx, base, l->nb_pfn_ajoutes);
    } else {
        t = allouer(bd->ctx, l->nb_pfn_ajoutes, true);
        for (uint32_t i = 0; i < t->nb_pfn; ++i) t->pfn[i] = db_pfn_defaut;
    }
    t->nb_slots = uint16_t((base ? base->nb_slots : 0) + l->nb_slots_ajoutes);
    // The row holds a byte offset and cells are 4 bytes wide: offset 12 gives bd->slots + 3.
    // 0xFFFF marks a class without cells.
    t->cellules = (l->offset_cellules == 0xFFFF || !bd->slots) ? nullptr : bd->slots + l->offset_cellules / 4;
    if (kind) *kind = l->kind;
    return t;
}

db_pfns* db_pfns_copier(db_contexte* bd, db_pfns* base)
{
    return etendre(bd->ctx, base, 0);
}

// Run it once the class's own handlers are in place, with the base chain still alive. For each
// slot it finds the nearest ancestor handler that differs from the class's own: if the class and
// its base both hold F and the grandparent holds G, the inherited one is G.
void db_pfns_completer(db_pfns* t)
{
    if (!t->herite) return;
    for (uint32_t i = 0; i < t->herite->nb_pfn; ++i) {
        db_pfn propre = t->pfn[i];
        db_pfn trouve = db_pfn_defaut;
        if (propre != db_pfn_defaut) {
            // An ancestor's table may be shorter; the walk ends at the first one without slot i,
            // leaving the default handler.
            for (db_pfns* b = t->base; b && i < b->nb_pfn; b = b->base) {
                if (b->pfn[i] != propre) {
                    trouve = b->pfn[i];
                    break;
                }
            }
        }
        t->herite->pfn[i] = trouve; ++db_generation;
    }
}

// The inherited copy has no id, so dropping its handle is enough. The table's own block goes last,
// since its id and handle are read from it.
void db_pfns_liberer(contexte_module* ctx, db_pfns* t)
{
    if (!t) return;
    if (t->herite) mm_decr_refc(ctx, t->herite->h);
    oublier(t->id);
    mm_decr_refc(ctx, t->h);
}

db_pfns* db_pfns_de_hmem(contexte_module* ctx, hmem h)
{
    // The handle is checked before its tag is read, and the tag before the block is treated as a
    // table. Closing a database relies on the null result to tell tables from other blocks.
    if (!h || !mm_est_valide(h) || mm_get_tag(ctx, h) != tag4("PFNS")) return nullptr;
    auto* t = static_cast<db_pfns*>(mm_ptr(ctx, h));
    return t->marqueur == DB_PFNS_MARQUEUR ? t : nullptr;
}

// Its address also marks an unfilled slot, which db_pfns_completer tests for. db_erreur leaves by
// raising, so no value is returned.
db_arg db_pfn_defaut(db_contexte* ctx, db_objet, db_args*)
{
    err_print(ctx->ctx, "Unimplemented function\n");
    db_erreur(ctx, db_module_ram, DB_ERR_NON_IMPLEMENTE);
}

uint16_t db_fn_index(const void* fn)
{
    for (uint16_t i = 0; i < DB_NB_FN; ++i)
        if (db_fns_connues[i] == fn) return i;
    return 0xFFFF;
}

const void* db_fn_par_index(uint16_t index)
{
    return index < DB_NB_FN ? db_fns_connues[index] : nullptr;
}

namespace {

// Two directions of one mapping: `v` goes from id to pointer, `index` from pointer to id. Entries
// are never removed, so an id stays good for the life of the process.
struct pointeurs {
    std::vector<const void*> v{nullptr};
    std::unordered_map<const void*, uint32_t> index;
};

pointeurs& ptrs()
{
    static pointeurs p;
    return p;
}

} // namespace

uint32_t db_ptr_enregistrer(const void* p)
{
    if (!p) return 0;
    pointeurs& t = ptrs();
    // A pointer already known gets its earlier id back, so equal pointers have equal ids.
    auto it = t.index.find(p);
    if (it != t.index.end()) return it->second;
    uint32_t id = uint32_t(t.v.size());
    t.v.push_back(p);
    t.index.emplace(p, id);
    return id;
}

const void* db_ptr(uint32_t id)
{
    pointeurs& t = ptrs();
    return id < t.v.size() ? t.v[id] : nullptr;
}

void db_lignes_construire(const db_genre_def* defs, uint32_t n, db_pfns_ligne* lignes)
{
    for (uint32_t i = 0; i < n; ++i) {
        db_pfns_ligne& l = lignes[i];
        l = db_pfns_ligne{};
        l.kind = defs[i].kind;
        l.tag = defs[i].tag;
        l.nb_pfn_ajoutes = defs[i].nb_pfn;
        uint16_t no = db_classe_no_de_tag(defs[i].tag);
        // A tag with no built-in class keeps zero added slots, and its table ends up with null
        // cells.
        if (no == DBC_AUCUNE) {
            l.offset_cellules = 0xFFFF;
            continue;
        }
        const db_classe_desc& c = db_classes_desc[no];
        uint16_t base = c.base == DBC_AUCUNE ? 0 : db_classes_desc[c.base].nb_slots;
        l.offset_cellules = uint16_t(4 * db_classe_premiere_cellule(no));
        // The class count includes inherited slots, so the base's are taken off: 7 slots over a
        // base of 5 gives 2, which db_pfns_creer adds back to the base table's count.
        l.nb_slots_ajoutes = uint16_t(c.nb_slots - base);
    }
}

void db_pfns_entete(db_pfns* t, db_objet classe, const db_corps_classe* c)
{
    t->classe = classe;
    t->nb_slots = c->nb_slots;
    t->taille_elem = c->is_vector;
    t->offset_bits = c->offset_bits;
    t->longueur = c->length;
    // Only the two delta bits survive from the old flags; the rest are derived afresh from the
    // class, so a repeated call leaves no stale bit.
    uint16_t f = uint16_t(t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE));
    f |= c->status & DB_CS_ATOME;
    if (c->status & DB_CS_LEGER) f |= DB_PF_LEGER;
    if (c->status & DB_CS_SCHEMA) f |= DB_PF_SCHEMA;
    // The size in bytes of a bitmap with one bit per slot, rounded up, sits from bit 9: 10 slots
    // give (10 + 7) / 8 = 2, stored as 2 << 9.
    if ((c->status & DB_CS_LEGER) && c->is_vector == 0) f |= uint16_t(DB_PF_BITS | (((c->nb_slots + 7) / 8) << 9));
    t->flags = f; ++db_generation;
}

db_pfns* db_pfns_creer_genres(db_contexte* bd, const db_genre_def* defs, uint32_t n, uint32_t tag, db_pfns* base,
                              uint16_t* kind)
{
    /* A handful of modules, each asked for every class it serves at every
    ** database open: the rows are built once per module. */
    static std::vector<std::pair<const db_genre_def*, std::vector<db_pfns_ligne>>> faits;
    const std::vector<db_pfns_ligne>* lignes = nullptr;
    // Rows are found by the address of `defs` alone, so a given array must keep its contents and
    // count between calls.
    for (const auto& f : faits)
        if (f.first == defs) lignes = &f.second;
    if (!lignes) {
        std::vector<db_pfns_ligne> l(n);
        db_lignes_construire(defs, n, l.data());
        faits.emplace_back(defs, std::move(l));
        lignes = &faits.back().second;
    }
    return db_pfns_creer(bd, lignes->data(), n, tag, base, kind);
}
