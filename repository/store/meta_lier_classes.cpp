/*
** repository/store/meta_lier_classes.cpp  --  concepts, attributes, links and collections as engine structure
**
** Runs once per database open over the whole meta-model: some 140 concepts,
** 3,000 attributes and 450 collections become classes, slots, relations and
** indexes of the in-memory engine; for a database kept in a relational
** storage each class, stored slot and single-valued link end also gets its
** table or column (meta_lier_stocker.cpp).  Work is in table order so that every
** database made under one meta-model gets the same structure; the
** cooperative tasks run every 16 records.
**
** Interface (meta_lier.h):  meta_lier_longs, meta_lier_concepts, meta_lier_attributs,
**                           meta_lier_collections, meta_lier_connus
** Calls:  db (classes, slots, relations, indexes), repository/api lookups, platform/base (task)
*/
#include "repository/store/meta_lier.h"
#include "repository/store/data_base.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/task.h"

#include <string>
#include <tuple>
#include <utility>

namespace {

enum : uint16_t { SEQ_SANS_DONNEE = 0x01, SEQ_LIEN = 0x02 };
enum : uint16_t { TYPE_LONG = 0x08 };
enum : uint16_t { ATTR_OBLIGATOIRE = 0x01, ATTR_SANS_LOG = 0x04, ATTR_OPTIONNEL = 0x10, ATTR_COURT = 0x80 };
constexpr uint32_t ILLIMITE = 0xFFFFFFFF;

void respirer(contexte_module* ctx, uint32_t i)
{
    if ((i & 15) == 15) task_next(ctx);
}

uint32_t maximum(int32_t m) { return m < 0 ? ILLIMITE : uint32_t(m); }

db_objet& slot_de(meta_lien* lien, const meta_attr* a) { return lien->slots[a->idb_slot]; }
db_objet classe_de(const meta_lien* lien, const meta_comp* c)
{
    return c && c->tool_filter && c->idb_class < lien->nb_classes ? lien->classes[c->idb_class] : 0;
}

void nommer_meta(db_contexte* bd, db_objet slot_meta, db_objet objet, const void* record)
{
    if (!slot_meta || !objet) return;
    uint32_t id = db_ptr_enregistrer(record);
    db_slot_put(bd, slot_meta, objet, &id);
}

/* One end of a relation with the slot that reaches it. */
db_objet bout(db_contexte* bd, meta_lien* lien, db_objet rel, db_objet classe, bool enfant, uint32_t min, uint32_t max,
              const char* nom, const meta_attr* a)
{
    db_objet b = db_link_creer(bd, rel, classe, enfant ? 1 : 0, min, max);
    db_objet s = db_slot_link_creer(bd, classe, nom, DB_FIN, b);
    if (a) {
        /* In a relational storage the mark 0x100 comes with it: the link may reach another
        ** chunk, which the chunk code, the unload and the commit find through it. */
        if (a->flags & ATTR_OPTIONNEL) db_lien_marquer(bd, b, lien->stockage ? 0x180 : 0x80);
        if (a->idb_slot < lien->nb_slots) slot_de(lien, a) = s;
    }
    return s;
}

/* A role: the role's concept refers to one occurrence of any of the concepts
** its direction collection lists, each of which sees it through its own end. */
void lier_role(db_contexte* bd, meta_lien* lien, const meta_coll_dir* cd)
{
    const meta_attr* role = cd->pmattr_role;
    db_objet c_role = classe_de(lien, cd->pmcomp);
    if (!role || !c_role || slot_de(lien, role)) return;
    std::string nom = std::string(cd->pmcomp->nom) + "-(xxx)";
    db_objet rel = db_obj_nomme_creer(bd, nom.c_str());
    db_objet s = bout(bd, lien, rel, c_role, true, cd->min, cd->max == 0xFFFF ? ILLIMITE : cd->max, role->nom, role);
    /* The role reaches a row of any of the tables its directions come from. */
    meta_stocker_reference(bd, lien, *role, c_role, s, 0);
    for (const meta_dir* d : cd->ppmdir) {
        db_objet c = classe_de(lien, d->pmcomp_orig);
        const meta_attr* a = d->pmattr;
        if (!c || !a || !a->tool_filter || slot_de(lien, a)) continue;
        s = bout(bd, lien, rel, c, false, uint32_t(d->card_min > 0 ? d->card_min : 0), maximum(d->card_max), a->nom, a);
        meta_stocker_reference(bd, lien, *a, c, s, c_role);
    }
}

/* A link between two concepts: the side that keeps the key is the child. */
void lier_lien(db_contexte* bd, meta_lien* lien, const meta_attr* a)
{
    const meta_dir* d = a->pmdir;
    if (!d) return;
    const meta_dir* retour = d->pmdir_dest;
    const meta_attr* b = retour ? retour->pmattr : nullptr;
    if (b && (!b->tool_filter || !classe_de(lien, b->pmcomp))) b = nullptr;
    const meta_attr* enfant = a;
    const meta_dir* d_enfant = d;
    const meta_attr* parent = b;
    const meta_dir* d_parent = retour;
    if (b && !a->pm_cle && b->pm_cle) {
        enfant = b, d_enfant = retour;
        parent = a, d_parent = d;
    }
    db_objet ce = classe_de(lien, enfant->pmcomp);
    if (!ce || !d->pmcomp_dest) return;
    std::string nom = std::string(d->pmcomp_orig ? d->pmcomp_orig->nom : a->pmcomp->nom) + "-" + d->pmcomp_dest->nom;
    db_objet rel = db_obj_nomme_creer(bd, nom.c_str());
    db_objet s = bout(bd, lien, rel, ce, true, uint32_t(d_enfant->card_min > 0 ? d_enfant->card_min : 0),
                      maximum(d_enfant->card_max), enfant->nom, enfant);
    meta_stocker_reference(bd, lien, *enfant, ce, s, classe_de(lien, d_enfant->pmcomp_dest));
    if (parent) {
        db_objet cp = classe_de(lien, parent->pmcomp);
        db_objet s_enfant = s;
        s = bout(bd, lien, rel, cp, false, uint32_t(d_parent->card_min > 0 ? d_parent->card_min : 0),
                 maximum(d_parent->card_max), parent->nom, parent);
        meta_stocker_reference(bd, lien, *parent, cp, s, classe_de(lien, d_parent->pmcomp_dest));
        /* Stored, a flagged link is marked from its child end once both ends exist: the
        ** child's class then reaches other chunks (the commit lists its objects under the
        ** chunks they point to) and the other class keeps collections of members from other
        ** chunks (loaded on demand, dropped when the chunk goes). */
        if (lien->stockage && ((enfant->flags | parent->flags) & ATTR_OPTIONNEL))
            db_lien_marquer(bd, db_rec<db_corps_slot_link_1>(bd, s_enfant)->hlink, 0x180);
    }
}

/* A long value lives in an object of its own, tied to its owner by `le_role`. */
void lier_long(db_contexte* bd, meta_lien* lien, const meta_attr* a, db_objet classe)
{
    uint32_t i = a->pmtype->define - 1;
    if (i >= uint32_t(META_NB_TYPES) || !lien->longval[i]) return;
    db_objet s = bout(bd, lien, lien->longval_rel[i], classe, false, 0, 1, a->nom, a);
    meta_stocker_reference(bd, lien, *a, classe, s, lien->longval[i]);
}

void lier_base(db_contexte* bd, meta_lien* lien, const meta_attr* a, db_objet classe)
{
    uint32_t i = a->pmtype->define - 1;
    if (i >= uint32_t(META_NB_TYPES)) return;
    db_objet type = (a->flags & ATTR_COURT) && lien->atomes_courts[i] ? lien->atomes_courts[i] : lien->atomes[i];
    if (!type) return;
    uint16_t status = uint16_t((a->flags & ATTR_OBLIGATOIRE) | ((a->flags & ATTR_SANS_LOG) << 2));
    db_objet slot = db_slot_base_creer(bd, classe, a->nom, DB_FIN, status, type);
    slot_de(lien, a) = slot;
    /* A value that takes no log is the session's own: it has no column. */
    if (!(a->flags & ATTR_SANS_LOG)) meta_stocker_colonne(bd, lien, *a, classe, slot, type);
}

/* One key part of an index. */
struct partie {
    db_objet slot;
    int a2z;
};

template <size_t... I>
db_objet index_creer_n(db_contexte* bd, db_objet s, uint16_t dup, const partie* p, std::index_sequence<I...>)
{
    /* The parts as the engine takes them: (slot, a2z) pairs, then a null slot. */
    return std::apply([&](auto... x) { return db_index_creer(bd, s, dup, x..., db_objet(0)); },
                      std::tuple_cat(std::make_tuple(p[I].slot, p[I].a2z)...));
}

db_objet index_creer(db_contexte* bd, db_objet s, uint16_t dup, const partie* p)
{
    /* Parts past the last are null slots, which end the list. */
    return index_creer_n(bd, s, dup, p, std::make_index_sequence<DB_CLE_NB_MAX>());
}

} // namespace

void meta_lier_concepts(db_contexte* bd, meta_lien* lien)
{
    contexte_module* ctx = bd->ctx;
    uint32_t n = 0;
    for (meta_comp& c : meta_records<meta_comp>(lien->mm)) {
        uint32_t index = meta_ind_base(lien->mm, MC_comp, &c);
        if (!c.tool_filter) continue;
        respirer(ctx, n++);
        uint32_t tag = (uint32_t('V') << 24) | (uint32_t('Q') << 16) | (uint32_t(' ') << 8) | (index & 0xFF);
        db_objet classe = db_class_creer(bd, lien->c_vq, tag, c.nom, lien->vq, 0, 0, 1);
        nommer_meta(bd, lien->slot_pmcomp, classe, &c);
        lien->classes[c.idb_class] = classe;
        meta_stocker_table(bd, lien, classe, c.numero, c.oracle && *c.oracle ? c.oracle : c.nom);
        if (c.pmetoile) continue;
        /* A project root: the database lists its occurrences. */
        db_objet rel = db_obj_nomme_creer(bd, "database-projet");
        db_objet b_db = db_link_creer(bd, rel, bd->classes[DBC_DATABASE], 0, 0, ILLIMITE);
        db_objet b_projet = db_link_creer(bd, rel, classe, 1, 0, 1);
        lien->les_projet[c.idb_class] = db_slot_link_creer(bd, bd->classes[DBC_DATABASE], "les_projet", DB_FIN, b_db);
        db_slot_link_creer(bd, classe, "le_database", DB_FIN, b_projet);
    }
}

void meta_lier_longs(db_contexte* bd, meta_lien* lien)
{
    for (uint32_t i = 0; i < uint32_t(META_NB_TYPES); ++i) {
        const meta_type* t = lien->types[i];
        if (!t || !(t->flags & TYPE_LONG) || !lien->atomes[i]) continue;
        std::string nom = std::string("longval_") + t->nom;
        uint32_t tag = (uint32_t('B') << 24) | (uint32_t('D') << 16) | (uint32_t('L') << 8) | (i & 0xFF);
        db_objet classe = db_class_creer(bd, lien->c_vq, tag, nom.c_str(), lien->vq, 0, 0, 1);
        lien->longval[i] = classe;
        lien->longval_rel[i] = db_obj_nomme_creer(bd, "-(xxx)");
        db_objet b = db_link_creer(bd, lien->longval_rel[i], classe, 1, 1, 1);
        lien->longval_le_role[i] = db_slot_link_creer(bd, classe, "le_role", DB_FIN, b);
        lien->longval_valeur[i] = db_slot_base_creer(bd, classe, "longval", DB_FIN, 0, lien->atomes[i]);
        meta_stocker_long(bd, lien, i, nom);
    }
}

void meta_lier_attributs(db_contexte* bd, meta_lien* lien)
{
    contexte_module* ctx = bd->ctx;
    uint32_t n = 0;
    for (meta_attr& a : meta_records<meta_attr>(lien->mm)) {
        if (!a.tool_filter) continue;
        respirer(ctx, n++);
        /* Keys of links, role types and the parts of composite values live in other slots. */
        if ((a.sequence & SEQ_SANS_DONNEE) && !(a.sequence & SEQ_LIEN)) continue;
        db_objet classe = classe_de(lien, a.pmcomp);
        if (!classe || !a.pmtype) continue;
        if (a.sequence & SEQ_LIEN) {
            if (slot_de(lien, &a)) continue;
            const meta_coll_dir* cd = a.pmcoll_dir_role ? a.pmcoll_dir_role : (a.pmdir ? a.pmdir->pmcoll_dir : nullptr);
            if (cd) lier_role(bd, lien, cd);
            else lier_lien(bd, lien, &a);
        } else if (a.pmtype->flags & TYPE_LONG) {
            lier_long(bd, lien, &a, classe);
        } else {
            lier_base(bd, lien, &a, classe);
        }
    }
}

void meta_lier_collections(db_contexte* bd, meta_lien* lien)
{
    contexte_module* ctx = bd->ctx;
    uint32_t n = 0;
    for (meta_coll& c : meta_records<meta_coll>(lien->mm)) {
        respirer(ctx, n++);
        db_objet proprietaire = 0, tri = 0;
        std::string nom;
        if (!c.pmcomp || !classe_de(lien, c.pmcomp)) continue;
        if (!c.pmcomp->pmetoile) {
            tri = lien->les_projet[c.pmcomp->idb_class];
            proprietaire = bd->classes[DBC_DATABASE];
            nom = std::string("les_") + c.pmcomp->nom + "_par";
        } else {
            const meta_dir* retour = c.pmdir_tri ? c.pmdir_tri->pmdir_dest : nullptr;
            const meta_attr* a = retour ? retour->pmattr : nullptr;
            /* The way back of a role's direction is the role itself. */
            const meta_coll_dir* cd = c.pmdir_tri ? c.pmdir_tri->pmcoll_dir : nullptr;
            if (!a && cd) a = cd->pmattr_role;
            if (!a || !a->tool_filter) continue;
            tri = slot_de(lien, a);
            proprietaire = classe_de(lien, a->pmcomp);
            nom = std::string(a->nom) + "_par";
        }
        if (!tri || !proprietaire) continue;
        /* Along a link to one owner there is at most one member: the link is the collection. */
        if (c.duplicate == 1 || !db_lien_statut_teste(bd, tri, DB_LS_N)) {
            lien->slots[c.idb_slot] = tri;
            continue;
        }
        /* A collection sorted by its key: a second slot on the same end, with
        ** its index.  Key members that have no slot of their own (a role's
        ** type) cannot order it and are left out of the index. */
        partie cles[DB_CLE_NB_MAX] = {};
        uint32_t k = 0;
        for (const meta_attr_coll* m : c.ppmattr_coll) {
            if (!m->ordre_tri || !m->pmattr) continue;
            nom += std::string("_") + m->pmattr->nom;
            db_objet s = m->pmattr->tool_filter ? slot_de(lien, m->pmattr) : 0;
            if (s && k < DB_CLE_NB_MAX) cles[k++] = {s, m->ordre_tri == 1 ? 1 : 0};
        }
        if (!k) {
            lien->slots[c.idb_slot] = tri;
            continue;
        }
        db_objet bout_n = db_rec<db_corps_slot_link_n>(bd, tri)->hlink;
        db_objet s = db_slot_link_creer(bd, proprietaire, nom.c_str(), DB_FIN, bout_n);
        uint16_t dup = c.duplicate == 0 ? 0 : c.duplicate == 2 ? 5 : 1;
        if (c.ordre == 2) dup |= DB_IX_NOMME;
        index_creer(bd, s, dup, cles);
        lien->slots[c.idb_slot] = s;
    }
}

void meta_lier_connus(db_contexte* bd, meta_lien* lien, const bd_base_pm& pm)
{
    (void)bd;
    auto attr = [&](const meta_attr* a) { return a && a->tool_filter ? slot_de(lien, a) : 0; };
    lien->cl_projet = classe_de(lien, pm.projet);
    lien->cl_represent = classe_de(lien, pm.represent);
    lien->cl_repres_velq = classe_de(lien, pm.repres_velq);
    lien->cl_caracter_cplt = classe_de(lien, pm.caracter_cplt);
    lien->cl_val_car_cplt = classe_de(lien, pm.val_car_cplt);
    lien->sl_le_role = attr(pm.le_role);
    lien->sl_est_diagramme = attr(pm.est_diagramme);
    lien->sl_le_repres_velq_su = attr(pm.le_repres_velq_su);
    lien->sl_le_caracter_cplt = attr(pm.le_caracter_cplt);
    lien->sl_le_choix = attr(pm.le_choix);
    for (const meta_attr& a : meta_records<meta_attr>(lien->mm)) {
        if (!a.tool_filter) continue;
        if (a.numero == 2132 || a.numero == 1116) {
            if (!lien->sl_le_projet && a.numero == 2132) lien->sl_le_projet = slot_de(lien, &a);
            if (!lien->sl_le_projet_repres && a.numero == 1116) lien->sl_le_projet_repres = slot_de(lien, &a);
        }
        if (a.numero == 1126 && !lien->sl_le_represent) lien->sl_le_represent = slot_de(lien, &a);
    }
}
