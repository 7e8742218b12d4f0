/*
** repository/api/bd_log_enum.cpp  --  the log of the current transaction, in repository terms
**
** Triggers, the validation and the notification walk what a transaction
** changed: its changed record versions, then each one's changed slots.
** Every user action walks its own few changes; an import walks tens of
** thousands once per trigger pass, so a step costs one version and, for
** attributes, a look through the concept's attributes for the slot.
**
** Dynamic values live in INFO objects of their own (bd_attr_int.h): a
** level that changed one but not its occurrence gives the occurrence an
** entry, once, whose attributes are the dynamic ones the level changed.
**
** Interface (bd.h):  bd_log_enum_debut, bd_log_enum_suivant, bd_log_enum_fin,
**                    bd_log_enum_attr_debut, bd_log_enum_attr_begin,
**                    bd_log_enum_attr_suivant, bd_log_enum_attr_fin
** Interface (bd_log_int.h):  bd_log_enum_attr_prochain, bd_log_enum_attr_lire, bd_log_enum_attr_dynamiques
** Calls:  repository/store (versions, content enumeration, binding), vq (chunk table),
**         bd_log_consulter_pii
*/
#include "repository/api/bd.h"
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/vq.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>


namespace {

constexpr uint16_t SEQ_SANS_CLE = 0x04;
constexpr uint16_t SEQ_MAX_1 = 0x20;

db_corps_dob* dob(db_contexte* ctx, db_objet v) { return db_brut<db_corps_dob>(ctx, v); }

db_objet premiere(db_contexte* ctx, bool zombies)
{
    if (ctx->trans_courante == ctx->trans_racine) return 0;
    auto* t = db_brut<db_corps_trans>(ctx, ctx->trans_courante);
    return zombies ? t->hnext_zombie_in_trans : t->hnext_dob_in_trans;
}

/* Drops the references a value record handed to the walk's caller: its
** value's and its old value's. */
void rendre_valeur(contexte_module* ctx, bd_valeur* v)
{
    if (!v->type) return;
    bd_valeur ancienne{};
    bd_new_from_old(ctx, &ancienne, v);
    bd_mem_incr_decr(ctx, v, 0);
    bd_mem_incr_decr(ctx, &ancienne, 0);
    v->type = nullptr;
}

/* 1 when the occurrence is a project (or a diagram's model) that the chunk
** table does not hold, while a commit runs. */
uint32_t chunk_absent(bd_base* base, const bd_log_enum* e)
{
    if (base->trans_etat != BD_ETAT_COMMIT || e->comp != base->pm.projet) return 0;
    return vq_chunk_index(base->racine, e->occurrence.objet) == DB_FIN ? 1 : 0;
}

/* What one walk keeps from step to step (bd_log_enum::porteurs): the
** occurrences entered for their dynamic values, and per concept met the
** attributes that can show a change, worked out once instead of for every
** attribute of every occurrence.  suivants[u][i] is the first of them at or
** after `i` (the attribute count when none), `u` telling whether links
** without key partner but single-valued count (see attribut_possible). */
struct attributs_possibles {
    std::vector<uint32_t> suivants;
    std::vector<uint32_t> rangs;   /* by attribute: its slot's bit in the changed plane */
    uint32_t octets = 0;           /* the plane's bytes that hold those bits */
    /* By bit of the plane: the attribute it shows, or the attribute count;
    ** empty when two attributes would share a bit (each is then looked at). */
    std::vector<uint32_t> par_rang;
};

/* The changed plane of the entry walked, copied at its first attribute step:
** the triggers that run between the steps write a level above the one
** walked and never move its bits, and finding the plane costs more than
** a look at it. */
struct plan_copie {
    db_objet version = 0;
    bool absent = false;
    std::vector<uint8_t> octets;
    /* The attributes whose bit the copy holds, in attribute order, for the
    ** concept's list `pour`: an occurrence a walk visits mostly changed a
    ** handful of the dozens its concept has (a rename of 20,000 tables
    ** changed one each), and its steps go from one to the next.  Made from
    ** the plane's set bits, the list costs no more than a look at each
    ** attribute even when most of them changed. */
    const attributs_possibles* pour = nullptr;
    std::vector<uint32_t> changes;
    /* Where the last step stopped in `changes`, for a step that starts at
    ** `indice_suite` (what that step left in e->indice): the steps of an
    ** entry go forward from one to the next, without a search each. */
    uint32_t suite = 0;
    uint32_t indice_suite = 0;
};

struct parcours_etat {
    std::unordered_set<db_objet> porteurs;
    std::unordered_map<const meta_comp*, attributs_possibles> suivants[2];
    /* The last concept looked up in each table: an entry's steps ask for it again and again. */
    const meta_comp* dernier_comp[2] = {};
    const attributs_possibles* dernier[2] = {};
    plan_copie plan;
    /* On a large heap, hints go ahead of the walk to the versions it meets
    ** next: a rename of 20,000 tables changed objects spread over the whole
    ** heap, and the triggers' and the validation's walks met each cold.
    ** They read the level's values, seldom the ones before: no hint for those. */
    mo_eclaireur eclaireur;
    bool devancer;
    explicit parcours_etat(const mo_tas* tas)
        : eclaireur(tas, offsetof(db_corps_dob, hnext_in_trans)), devancer(mo_devancer_utile(tas))
    {
    }
};

parcours_etat* etat_de(bd_log_enum* e) { return static_cast<parcours_etat*>(e->porteurs); }

/* The attribute at `i` has a slot of its own in the concept (the first
** attribute of that slot) and is walked: links without key partner only
** where asked (single-valued ones once the triggers run nested, or later).
** Whether the level changed it is the slot's bit. */
db_objet attribut_possible(const meta_lien* l, const meta_comp* comp, uint32_t i, bool uniques)
{
    const meta_attr* a = comp->ppmattr[i];
    if (!a->tool_filter || a->idb_slot >= l->nb_slots) return 0;
    db_objet slot = l->slots[a->idb_slot];
    if (!slot) return 0;
    if ((a->sequence & SEQ_SANS_CLE) && !(uniques && (a->sequence & SEQ_MAX_1))) return 0;
    for (uint32_t j = 0; j < i; ++j) {
        const meta_attr* b = comp->ppmattr[j];
        if (b->tool_filter && b->idb_slot < l->nb_slots && l->slots[b->idb_slot] == slot) return 0;
    }
    return slot;
}

const attributs_possibles& suivants_de(db_contexte* ctx, parcours_etat* p, const meta_lien* l, const meta_comp* comp,
                                       bool uniques)
{
    const int u = uniques ? 1 : 0;
    if (p->dernier[u] && p->dernier_comp[u] == comp) return *p->dernier[u];
    auto [it, nouveau] = p->suivants[u].try_emplace(comp);
    attributs_possibles& r = it->second;
    p->dernier_comp[u] = comp;
    p->dernier[u] = &r;
    if (!nouveau) return r;
    uint32_t nb = comp->ppmattr.nb();
    r.suivants.assign(size_t(nb) + 1, nb);
    r.rangs.assign(nb, 0);
    for (uint32_t i = nb; i-- > 0;) {
        db_objet slot = attribut_possible(l, comp, i, uniques);
        r.suivants[i] = slot ? i : r.suivants[i + 1];
        if (slot) r.rangs[i] = db_slot_rang_bit(ctx, slot);
        if (slot) r.octets = std::max(r.octets, r.rangs[i] / 8 + 1);
    }
    r.par_rang.assign(size_t(r.octets) * 8, nb);
    for (uint32_t i = r.suivants[0]; i < nb; i = r.suivants[i + 1]) {
        if (r.par_rang[r.rangs[i]] != nb) {
            r.par_rang.clear();
            break;
        }
        r.par_rang[r.rangs[i]] = i;
    }
    return r;
}

/* The attributes of `a` whose bit is set in the copied plane, in order. */
const std::vector<uint32_t>& changes_de(plan_copie& c, const attributs_possibles& a)
{
    if (c.pour == &a) return c.changes;
    c.pour = &a;
    c.changes.clear();
    c.indice_suite = 0;
    const uint32_t nb = uint32_t(a.rangs.size());
    for (uint32_t o = 0; o < a.octets; ++o)
        for (uint32_t bits = c.octets[o]; bits; bits &= bits - 1) {
            const uint32_t i = a.par_rang[o * 8 + uint32_t(__builtin_ctz(bits))];
            if (i < nb) c.changes.push_back(i);
        }
    /* The slots' bits mostly follow the attributes' order. */
    if (!std::is_sorted(c.changes.begin(), c.changes.end())) std::sort(c.changes.begin(), c.changes.end());
    return c.changes;
}

/* The changed plane of the walked version.  A version of the walked
** level's own transaction is the one that level sees: its record holds the
** plane, without the object's record being found again. */
const uint8_t* plan_version(bd_log_enum* e)
{
    db_contexte* ctx = e->ctx;
    const db_corps_dob* d = dob(ctx, e->version);
    if (d->hvob != e->occurrence.objet || d->htrans != ctx->trans_courante || !d->hlob ||
        (d->nb_lock & DB_LOCK_NON_CHARGE) || !db_est_objet(ctx, d->hlob))
        return db_vob_plan_change(ctx, e->occurrence.objet);
    const db_pfns* t = db_obj_pfns(ctx, d->hlob);
    if (!(t->flags & DB_PF_BITS)) return nullptr;
    return static_cast<const uint8_t*>(db_corps(ctx, d->hlob)) + t->offset_bits + db_pf_octets_plan(t);
}

[[gnu::noinline]] void plan_copier(bd_log_enum* e, plan_copie& c, const attributs_possibles& a)
{
    const uint8_t* plan = plan_version(e);
    c.version = e->version;
    c.absent = plan == nullptr;
    if (plan) c.octets.assign(plan, plan + a.octets);
    c.pour = nullptr;
}

/* Every step asks for the plane; the entry's first finds and copies it. */
inline const uint8_t* plan_de(bd_log_enum* e, parcours_etat* p, const attributs_possibles& a)
{
    plan_copie& c = p->plan;
    if (c.version != e->version || c.octets.size() < a.octets) plan_copier(e, c, a);
    return c.absent ? nullptr : c.octets.data();
}

/* The next attribute from e->indice on whose slot the level changed (past
** those `refus` passes over, when given), or the attribute count; e->indice
** moves past it.  An occurrence has a few dozen attributes and a handful changed:
** its changed plane is found once a call, not once an attribute. */
uint32_t attribut_change_suivant(bd_log_enum* e, bool uniques, const std::vector<int8_t>* refus)
{
    const meta_lien* l = e->base->lien;
    uint32_t nb = e->comp->ppmattr.nb();
    parcours_etat* p = etat_de(e);
    if (!p) {
        while (e->indice < nb) {
            uint32_t i = e->indice++;
            db_objet slot = attribut_possible(l, e->comp, i, uniques);
            if (!slot) continue;
            if (db_vob_bit_lire(e->ctx, e->occurrence.objet, slot, 0)) return i;
        }
        return nb;
    }
    const attributs_possibles& a = suivants_de(e->ctx, p, l, e->comp, uniques);
    if (refus && refus->size() >= nb) {
        /* The filter of a trigger walk lets through a handful of the dozens
        ** of attributes whose bits a new occurrence has all set: the walk
        ** goes from one it lets through to the next, eight at a look, and
        ** reads the filter as it stands at each step (a chain gains or loses
        ** an entry between two steps). */
        const int8_t* v = refus->data();
        const uint8_t* plan = nullptr;
        for (uint32_t i = e->indice; i < nb; ++i) {
            if (i + 8 <= nb) {
                uint64_t mot;
                std::memcpy(&mot, v + i, 8);
                if (!mot) {
                    i += 7;
                    continue;
                }
                i += uint32_t(__builtin_ctzll(mot)) / 8;
            } else if (!v[i]) {
                continue;
            }
            if (a.suivants[i] != i) continue;
            if (!plan && !(plan = plan_de(e, p, a))) break;
            const uint32_t r = a.rangs[i];
            if (!((plan[r >> 3] >> (r & 7)) & 1)) continue;
            e->indice = i + 1;
            return i;
        }
        e->indice = nb;
        return nb;
    }
    uint32_t i = e->indice < nb ? a.suivants[e->indice] : nb;
    const uint8_t* plan = i < nb ? plan_de(e, p, a) : nullptr;
    if (plan && i < nb && !a.par_rang.empty()) {
        plan_copie& c = p->plan;
        const std::vector<uint32_t>& changes = changes_de(c, a);
        /* Past the last step's attribute, the first at or after `i` is the
        ** next one in the list: no attribute between them can show a change. */
        const size_t n = changes.size();
        size_t k = c.indice_suite != 0 && c.indice_suite == e->indice
                       ? c.suite
                       : size_t(std::lower_bound(changes.begin(), changes.end(), i) - changes.begin());
        if (k < n) {
            i = changes[k];
            e->indice = i + 1;
            c.suite = uint32_t(k + 1);
            c.indice_suite = e->indice;
            return i;
        }
        e->indice = nb;
        return nb;
    }
    for (; plan && i < nb; i = a.suivants[i + 1]) {
        uint32_t r = a.rangs[i];
        if (!((plan[r >> 3] >> (r & 7)) & 1)) continue;
        e->indice = i + 1;
        return i;
    }
    e->indice = nb;
    return nb;
}

/* 1 when the level holds a version of the object: it has an entry of its own. */
bool version_ici(db_contexte* ctx, db_objet obj)
{
    if (!obj || !db_est_objet(ctx, obj) || ctx->trans_courante == ctx->trans_racine) return false;
    db_pfns* t = db_obj_pfns(ctx, obj);
    if (!t || !db_pf_delta(t)) return false;
    db_objet v = db_objet(db_obj_get_rel(ctx, obj, 1));
    return v && dob(ctx, v)->htrans == ctx->trans_courante;
}

db_contexte* ctx_avant_niveau(bd_base* base, db_contexte* ctx) { return ctx->parent ? ctx->parent : base->racine; }

/* The occurrence that carries an INFO object the level changed (a dynamic
** value), when the walk has no entry for it yet: it gets one, once. */
db_objet porteur_a_entrer(bd_log_enum* e, db_objet info, bool detruite)
{
    bd_base* base = e->base;
    const meta_lien* l = base->lien;
    if (!l || !l->cl_info || !l->sl_info_porteur) return 0;
    db_contexte* ctx = e->ctx;
    db_objet classe = db_obj_get_classe(ctx, info);
    if (!classe || !db_class_is_a(ctx, classe, l->cl_info)) return 0;
    db_contexte* lu = detruite ? ctx_avant_niveau(base, ctx) : ctx;
    db_objet porteur = 0;
    if (!db_slot_get(lu, l->sl_info_porteur, info, &porteur) || !porteur) return 0;
    if (!bd_obj_vivant(ctx, porteur) || version_ici(ctx, porteur) || !bd_comp_objet(base, porteur)) return 0;
    return etat_de(e)->porteurs.insert(porteur).second ? porteur : 0;
}

/* The next dynamic attribute of the concept, from `*i` in the database's
** list, whose value the level changed: each change makes a new INFO
** object, so the level sees another object than the state before it. */
const meta_attr* dynamique_change(bd_log_enum* e, uint32_t* i)
{
    bd_base* base = e->base;
    if (!base->occ || e->statut == BD_STATUT_DETRUIT) return nullptr;
    db_contexte* avant = ctx_avant_niveau(base, e->ctx);
    const auto& liste = base->occ->attributs;
    while (*i < liste.size()) {
        const meta_attr* a = &liste[(*i)++]->attr;
        if (a->pmcomp != e->comp) continue;
        db_objet porteur = e->occurrence.objet;
        if (bd_attr_dyn_info(base, e->ctx, porteur, a) != bd_attr_dyn_info(base, avant, porteur, a)) return a;
    }
    return nullptr;
}

/* The concept of the occurrence of a version the level made or changed:
** the class of the version's record, once bound to a concept, answers
** without finding the occurrence's record again where the base stands (an
** occurrence's records have one class at every level, and the level above
** the walked one sees either its own version or this one).  Anything else
** is found as bd_comp_objet finds it. */
const meta_comp* concept_de(bd_base* base, db_contexte* ctx, const db_corps_dob& d, db_objet tete, bool zombie)
{
    if (!zombie && base->lien && base->occ && d.hlob && !(d.nb_lock & DB_LOCK_NON_CHARGE) &&
        (d.status == BD_MOTEUR_CREE || d.status == BD_MOTEUR_CHANGE) && db_est_objet(ctx, d.hlob) &&
        db_est_objet(base->bd, tete))
        if (const meta_comp* comp = bd_comp_connu(base->occ, db_obj_pfns(ctx, d.hlob)->classe)) return comp;
    return bd_comp_objet(base, tete);
}

void fermer_attr(bd_log_enum* e)
{
    e->attr_ouvert = 0;
    rendre_valeur(e->base->ctx, &e->valeur);
}

} // namespace

void bd_log_enum_debut(bd_base* base, bd_log_enum* e)
{
    data_base_switch(base);
    *e = bd_log_enum{};
    e->base = base;
    e->ctx = bd_log_ctx_journal(base);
    e->suivante = premiere(e->ctx, false);
    e->porteurs = new parcours_etat(e->ctx->tas);
}

uint32_t bd_log_enum_suivant(bd_log_enum* e)
{
    bd_base* base = e->base;
    db_contexte* ctx = e->ctx;
    fermer_attr(e);
    for (;;) {
        db_objet v = e->suivante;
        if (!v) {
            if (e->zombies) return 0;
            e->zombies = 1;
            e->suivante = premiere(ctx, true);
            continue;
        }
        if (parcours_etat* p = etat_de(e); p && p->devancer) db_versions_devancer_pas(ctx, &p->eclaireur, v, false);
        /* The version as it stands: nothing below changes it. */
        const db_corps_dob d = *dob(ctx, v);
        e->suivante = d.hnext_in_trans;
        db_objet tete = d.hvob;
        if (db_vob_non_charge(ctx, tete)) continue;
        const meta_comp* comp = concept_de(base, ctx, d, tete, e->zombies != 0);
        e->dynamiques = 0;
        if (!comp) {
            /* A dynamic value made or unmade: its occurrence changed. */
            db_objet porteur = e->zombies ? 0 : porteur_a_entrer(e, tete, d.status == BD_MOTEUR_DETRUIT);
            if (!porteur) continue;
            e->version = v;
            e->occurrence = ii{};
            ii_poser(&e->occurrence, porteur);
            e->comp = bd_comp_objet(base, porteur);
            bool existait = bd_obj_vivant(bd_log_ctx_avant(base), porteur);
            e->statut = existait ? BD_STATUT_MODIFIE : BD_STATUT_CREE;
            e->statut_moteur = existait ? BD_MOTEUR_CHANGE : BD_MOTEUR_CHANGE_NOUVEAU;
            e->chunk_absent = chunk_absent(base, e);
            e->dynamiques = 1;
            return 1;
        }
        uint32_t moteur = e->zombies ? uint32_t(BD_MOTEUR_DETRUIT) : d.status;
        uint32_t statut;
        switch (moteur) {
        case BD_MOTEUR_CREE: statut = BD_STATUT_CREE; break;
        case BD_MOTEUR_CHANGE:
            if (bd_obj_vivant(bd_log_ctx_avant(base), tete)) {
                statut = BD_STATUT_MODIFIE;
            } else {
                statut = BD_STATUT_CREE;
                moteur = BD_MOTEUR_CHANGE_NOUVEAU;
            }
            break;
        case BD_MOTEUR_DETRUIT: statut = BD_STATUT_DETRUIT; break;
        default: continue;
        }
        e->version = v;
        e->occurrence = ii{};
        ii_poser(&e->occurrence, tete);
        e->comp = comp;
        e->statut = statut;
        e->statut_moteur = moteur;
        e->chunk_absent = chunk_absent(base, e);
        return 1;
    }
}

void bd_log_enum_fin(bd_log_enum* e)
{
    fermer_attr(e);
    e->suivante = 0;
    e->version = 0;
    delete etat_de(e);
    e->porteurs = nullptr;
}

void bd_log_enum_attr_debut(bd_log_enum* e)
{
    fermer_attr(e);
    e->attribut = nullptr;
    e->indice = 0;
    /* A level that created and destroyed an occurrence kept none of its values. */
    if (!e->version || e->zombies || !e->comp || !e->base->lien) return;
    e->attr_ouvert = 1;
    /* An entry for dynamic values alone: the level holds no version of the
    ** occurrence, whose slots' bits are another level's. */
    if (e->dynamiques) e->indice = e->comp->ppmattr.nb();
}

void bd_log_enum_attr_begin(bd_base* base, bd_log_enum* e, const ii* occ)
{
    data_base_switch(base);
    *e = bd_log_enum{};
    e->base = base;
    e->ctx = bd_log_ctx_journal(base);
    if (ii_est_nul(occ)) return;
    e->occurrence = *occ;
    e->comp = bd_comp_objet(base, occ->objet);
    db_objet v = db_objet(db_obj_get_rel(e->ctx, occ->objet, 1));
    if (!v || e->ctx->trans_courante == e->ctx->trans_racine) return;
    e->version = v;
    e->statut_moteur = dob(e->ctx, v)->status;
    e->statut = bd_log_statut_de(base, e->ctx, occ->objet);
    bd_log_enum_attr_debut(e);
}

uint32_t bd_log_enum_attr_prochain(bd_log_enum* e, bool lire, const std::vector<int8_t>* refus)
{
    bd_base* base = e->base;
    rendre_valeur(base->ctx, &e->valeur);
    if (!e->attr_ouvert) return 0;
    bool uniques = (base->trans_etat == BD_ETAT_TRIGGERS && base->trans_profondeur > 0) ||
                   (base->trans_etat >= BD_ETAT_VALIDATION && base->trans_etat <= BD_ETAT_ECHEC);
    uint32_t nb = e->comp->ppmattr.nb();
    if (e->indice < nb) {
        uint32_t i = attribut_change_suivant(e, uniques, refus);
        if (i < nb) {
            e->attribut = e->comp->ppmattr[i];
            e->valeur = bd_valeur{};
            if (lire) bd_log_enum_attr_lire(e);
            return 1;
        }
    }
    /* Then the concept's dynamic attributes, which no slot of its own shows. */
    uint32_t j = e->indice - nb;
    const meta_attr* d = dynamique_change(e, &j);
    e->indice = nb + j;
    if (d) {
        e->attribut = d;
        e->valeur = bd_valeur{};
        if (lire) bd_log_enum_attr_lire(e);
        return 1;
    }
    e->attr_ouvert = 0;
    return 0;
}

void bd_log_enum_attr_lire(bd_log_enum* e)
{
    if (e->valeur.type || !e->attribut) return;
    bd_log_consulter_pii(e->base, &e->occurrence, e->attribut, &e->valeur);
}

void bd_log_enum_attr_dynamiques(bd_log_enum* e)
{
    if (e->attr_ouvert && e->comp) e->indice = std::max(e->indice, e->comp->ppmattr.nb());
}

uint32_t bd_log_enum_attr_suivant(bd_log_enum* e)
{
    return bd_log_enum_attr_prochain(e, true);
}

void bd_log_enum_attr_fin(bd_log_enum* e)
{
    fermer_attr(e);
}
