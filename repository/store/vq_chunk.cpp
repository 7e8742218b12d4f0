/*
** repository/store/vq_chunk.cpp  --  the chunk an occurrence belongs to
**
** Every occurrence belongs to a project: its concept's owner link
** (`pmetoile`) leads from owner to owner up to one.  Locks, loading and
** saving ask it for every occurrence they touch, so the answer is kept on
** the occurrence's versioned object once found.
**
** Interface (vq.h):  vq_pfns, vq_proprietaire, vq_chunk_calculer
** Calls:  meta_lier (the binding record), repository/api (the classes met), db (slots, records)
*/
#include "repository/store/vq.h"
#include "repository/api/bd_attr_int.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store_int.h"

namespace {

constexpr uint32_t PROFONDEUR_MAX = 64;

/* The meta concept of an occurrence's record, held by its class.  A class's
** concept is written once, when the database is bound, so the database's
** table of classes already met answers for every object of the class: the
** end of a large transaction asks once per changed object. */
const meta_comp* concept_de(db_contexte* ctx, bd_base* base, const meta_lien* lien, db_objet rec)
{
    db_objet classe = db_obj_pfns(ctx, rec)->classe;
    if (!classe) return nullptr;
    bd_occ_etat* etat = base ? bd_occ_etat_de(base) : nullptr;
    if (etat)
        if (const meta_comp* comp = bd_comp_connu(etat, classe)) return comp;
    uint32_t id = 0;
    if (!db_slot_get(ctx, lien->slot_pmcomp, classe, &id) || !id) return nullptr;
    auto* comp = static_cast<const meta_comp*>(db_ptr(id));
    /* Only the classes the binding made are kept, as the occurrence reads keep them. */
    if (etat && db_obj_classe(ctx, classe) == lien->c_vq) bd_comp_retenir(etat, classe, comp);
    return comp;
}

/* The owner of an occurrence on its way up to its project, read in the
** asking context.  A diagram climbs its chain of super-representations;
** the top of that chain, a root schema (every schema the modeller or a
** reverse makes is a diagram), has no super-representation and goes on
** through its concept's own owner link, to its project. */
db_objet proprietaire_de(db_contexte* ctx, const meta_lien* lien, const bd_base_pm& pm, const meta_comp* comp,
                         db_objet obj)
{
    auto lire = [&](const meta_attr* a) -> db_objet {
        db_objet slot = a && a->idb_slot < lien->nb_slots ? lien->slots[a->idb_slot] : 0;
        db_objet o = 0;
        return slot && db_slot_get(ctx, slot, obj, &o) ? o : 0;
    };
    if (comp == pm.val_car_cplt && pm.le_choix) return lire(pm.le_choix);
    if (comp == pm.represent && pm.le_role) return lire(pm.le_role);
    if (comp == pm.repres_velq && lien->sl_est_diagramme && pm.le_repres_velq_su) {
        uint32_t diagramme = 0;
        if (db_slot_get(ctx, lien->sl_est_diagramme, obj, &diagramme) && diagramme)
            if (db_objet su = lire(pm.le_repres_velq_su)) return su;
    }
    return lire(comp->pmetoile);
}

/* Set when a walk up stopped at the depth limit: its answers depend on
** where the walk began, and are not kept in a walk's memo. */
bool coupe = false;

db_objet chunk_de(db_contexte* ctx, db_objet obj, uint32_t profondeur)
{
    db_pfns* t = db_obj_pfns(ctx, obj);
    bool cvob = t && t->longueur >= sizeof(db_corps_cvob);
    if (cvob && db_brut<db_corps_cvob>(ctx, obj)->hchunk) return db_brut<db_corps_cvob>(ctx, obj)->hchunk;
    db_chunks_memo* memo = profondeur ? db_chunks_memo_de(ctx) : nullptr;
    if (memo) {
        if (memo->dernier == obj) return memo->dernier_chunk;
        auto it = memo->chunks.find(obj);
        if (it != memo->chunks.end()) {
            memo->dernier = obj;
            memo->dernier_chunk = it->second;
            return it->second;
        }
    }
    if (!profondeur) coupe = false;
    meta_lien* lien = meta_lien_de(ctx);
    bd_base* base = meta_base_de(ctx);
    db_objet rec = db_obj_record(ctx, obj);
    const meta_comp* comp = lien && rec ? concept_de(ctx, base, lien, rec) : nullptr;
    if (!comp || !base) return ctx->racine;
    db_objet chunk = 0;
    if (!comp->pmetoile) {
        chunk = obj;   /* a project is its own chunk */
    } else if (profondeur < PROFONDEUR_MAX) {
        if (db_objet proprietaire = proprietaire_de(ctx, lien, base->pm, comp, obj))
            chunk = chunk_de(ctx, proprietaire, profondeur + 1);
    } else {
        coupe = true;
    }
    if (chunk && cvob) db_brut<db_corps_cvob>(ctx, obj)->hchunk = chunk;
    if (memo && !coupe) {
        memo->chunks.emplace(obj, chunk);
        memo->dernier = obj;
        memo->dernier_chunk = chunk;
    }
    return chunk;
}

db_arg chunk_h(db_contexte* ctx, db_objet obj, db_args*)
{
    return chunk_de(ctx, obj, 0);
}

} // namespace

db_objet vq_chunk_calculer(db_contexte* ctx, db_objet obj)
{
    return chunk_de(ctx, obj, 0);
}

db_objet vq_proprietaire(db_contexte* ctx, db_objet obj)
{
    meta_lien* lien = meta_lien_de(ctx);
    bd_base* base = meta_base_de(ctx);
    if (!lien || !base || !db_est_objet(ctx, obj)) return 0;
    db_objet rec = db_obj_record(ctx, obj);
    const meta_comp* comp = rec ? concept_de(ctx, base, lien, rec) : nullptr;
    if (!comp || !comp->pmetoile) return 0;
    return proprietaire_de(ctx, lien, base->pm, comp, obj);
}

db_pfns* vq_pfns(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    if (tag != tag4("VQVB") || !base) return nullptr;
    db_pfns* t = db_pfns_copier(bd, base);
    t->cellules = nullptr;
    t->pfn[DB_PFN_CHUNK] = chunk_h;
    return t;
}
