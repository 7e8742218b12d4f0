/*
** repository/api/bd_occ.cpp  --  occurrence identifiers, the engine structure of a database, attribute kinds
**
** The small pieces every occurrence operation stands on.  They run on every
** read and write (tens of thousands per model load), so each is a few
** lookups in the binding record and at most one slot read.
**
** Interface (bd.h):  bd_type_ii, ii_poser, bd_valeur_lien, bd_trans_commencer (bd_trans_ouvrir's first call)
** Interface (bd_occ_int.h):  bd_classe_de, bd_slot_coll,
**     bd_contexte_vivant, bd_comp_objet, bd_attribut_resoudre_lent (bd_attribut_resoudre inline)
** Calls:  repository/store (engine objects, transactions, binding), meta_module, lookups
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_attr_int.h"

#include "platform/base/erreur.h"

#include <cstring>
#include <iterator>

namespace {

/* The occurrence type: 4 bytes, no procedure; a value type of no meta-model. */
meta_type type_ii_creer()
{
    meta_type t{};
    t.nom = "II";
    t.longueur = 4;
    return t;
}
const meta_type TYPE_II = type_ii_creer();

/* The database's own collections (of projects, and by their keys) live on
** its root object, which has no versions: made at the root level before the
** first transaction, their handles outlive any rollback, and each
** transaction gets versions of them like any other collection. */
void racine_preparer(bd_base* base)
{
    bd_occ_etat* e = bd_occ_etat_de(base);
    const meta_lien* l = lien_de(base);
    if (e->racine_prete || !l) return;
    e->racine_prete = true;
    db_contexte* r = base->racine;
    auto preparer = [&](db_objet slot, const meta_comp* membres) {
        db_objet v = 0;
        if (!slot || !db_lien_statut_teste(r, slot, DB_LS_N) || (db_slot_get(r, slot, r->racine, &v) && v)) return;
        db_slot_vec_get_ou_creer(r, r->racine, bd_classe_de(base, membres), slot, 0);
    };
    for (const meta_comp& c : meta_records<meta_comp>(l->mm))
        if (c.tool_filter && !c.pmetoile && c.idb_class < l->nb_classes) preparer(l->les_projet[c.idb_class], &c);
    for (const meta_coll& c : meta_records<meta_coll>(l->mm))
        if (c.pmcomp && c.pmcomp->tool_filter && !c.pmcomp->pmetoile) preparer(bd_slot_coll(base, &c), c.pmcomp);
}

} // namespace

const meta_type* bd_type_ii() { return &TYPE_II; }

void ii_poser(ii* p, db_objet objet)
{
    p->type = &TYPE_II;
    p->objet = objet;
    if (objet) p->flags &= ~II_NUL;
    else p->flags |= II_NUL;
}

bd_valeur bd_valeur_lien(const meta_attr* lien, const ii* cible)
{
    bd_valeur v{};
    v.type = lien ? lien->pmtype : &TYPE_II;
    if (ii_est_nul(cible)) {
        v.flags = BD_VAL_NUL;
    } else {
        std::memcpy(v.octets, &cible->objet, sizeof(db_objet));
    }
    return v;
}

/* bd_trans_ouvrir when no transaction is open yet. */
db_contexte* bd_trans_commencer(bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    racine_preparer(base);
    /* The image loader's transaction keeps no log: it is not a step to undo. */
    uint32_t flags = bd->chargement ? (DB_TF_TOP | DB_TF_SANS_LOG) : DB_TF_TOP;
    db_contexte* n = db_trans_debut(base->bd, flags);
    base->bd = n;
    ++bd->nb_trans_ouvertes;
    base->trans_etat = BD_ETAT_MOTEUR;
    if (db_objet nom = base->nom_attente) {
        static const uint32_t cellule = db_cellule_noyau(DBC_TRANS, "hname");
        base->nom_attente = 0;
        db_slot_put(n, db_slot_noyau(n, cellule), n->trans_courante, &nom);
    }
    return n;
}

db_objet bd_classe_de(const bd_base* base, const meta_comp* comp)
{
    const meta_lien* l = lien_de(base);
    return l && comp && comp->tool_filter && comp->idb_class < l->nb_classes ? l->classes[comp->idb_class] : 0;
}

db_objet bd_slot_coll(const bd_base* base, const meta_coll* c)
{
    const meta_lien* l = lien_de(base);
    return l && c && c->idb_slot < l->nb_slots ? l->slots[c->idb_slot] : 0;
}

db_contexte* bd_contexte_vivant(const bd_base* base, db_objet objet)
{
    for (db_contexte* c = base->bd; c; c = c->parent) {
        if (bd_obj_vivant(c, objet)) return c;
        if (c == base->racine) break;
    }
    return nullptr;
}

void bd_changement_refuser(bd_base* base, const char* nom)
{
    raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION,
                          base->trans_etat == BD_ETAT_ECHEC
                              ? "a change to a failed transaction, which must be rolled back first"
                              : "a change outside a named transaction",
                          nom);
}

const meta_comp* bd_comp_objet(const bd_base* base, db_objet objet)
{
    const meta_lien* l = lien_de(base);
    if (!l || !objet) return nullptr;
    /* Every occurrence is versioned: a version's record, or a version, has
    ** the class of one but is none (a handle kept past its occurrence may
    ** name either), and a write through it would bypass the versions. */
    if (!db_est_tete(base->bd, objet)) return nullptr;
    /* Classes outlive every transaction level and never change concept, so
    ** a class found once answers for all its objects at every level. */
    bd_occ_etat* etat = bd_occ_etat_de(const_cast<bd_base*>(base));
    for (db_contexte* c = base->bd; c; c = c->parent) {
        if (!db_est_objet(c, objet)) return nullptr;
        db_objet classe = db_obj_get_classe(c, objet);
        if (classe)
            if (const meta_comp* comp = bd_comp_connu(etat, classe)) return comp;
        uint32_t id = 0;
        /* Only the classes the binding made know a concept. */
        if (classe && db_obj_classe(c, classe) == l->c_vq && db_slot_get(c, l->slot_pmcomp, classe, &id) && id) {
            auto* comp = static_cast<const meta_comp*>(db_ptr(id));
            bd_comp_retenir(etat, classe, comp);
            return comp;
        }
        if (c == base->racine) break;
    }
    return nullptr;
}

namespace {

/* The kind of an attribute argument in the current meta-model: which of
** its tables holds the record. */
int genre_attribut(contexte_module* ctx, const void* attribut)
{
    if (is_good_pm(ctx, attribut, MC_attr)) return BD_ATTR_PROPRE;
    if (is_good_pm(ctx, attribut, MC_attr_uniq)) return BD_ATTR_UNIVERSEL;
    if (is_good_pm(ctx, attribut, MC_attr_calc)) return BD_ATTR_CALCULE;
    return BD_ATTR_AUCUN;
}

void retenir(bd_occ_etat::attr_resolu& r, const void* attribut, const meta_comp* comp, const bd_contexte* bd,
             int genre, const void* resultat)
{
    r = {attribut, comp, bd->meta_courant, bd->meta_serie, genre, resultat};
}

} // namespace

/* The records of the current meta-model never change while it is
** current, so an argument's kind, and a universal attribute's own under a
** concept, are found once per meta-model.  Dynamic attributes are never
** kept: their records come and go with the database. */
bd_attribut bd_attribut_resoudre_lent(bd_base* base, const ii* occ, const void* attribut)
{
    contexte_module* ctx = base->ctx;
    const bd_contexte* bd = bd_contexte_de(ctx);
    bd_occ_etat* e = bd_occ_etat_de(base);
    bd_occ_etat::attr_resolu& k = bd_attr_resolu(e, attribut, nullptr);
    int genre;
    if (bd_attr_resolu_garde(k, attribut, nullptr, bd)) {
        genre = k.genre;
    } else {
        genre = genre_attribut(ctx, attribut);
        if (genre != BD_ATTR_AUCUN) retenir(k, attribut, nullptr, bd, genre, attribut);
    }
    switch (genre) {
    case BD_ATTR_PROPRE:
        return {static_cast<const meta_attr*>(attribut), nullptr};
    case BD_ATTR_UNIVERSEL: {
        const meta_comp* comp = ii_est_nul(occ) ? nullptr : bd_comp_objet(base, occ->objet);
        if (!comp) return {nullptr, nullptr};
        bd_occ_etat::attr_resolu& r = bd_attr_resolu(e, attribut, comp);
        if (bd_attr_resolu_garde(r, attribut, comp, bd)) return {static_cast<const meta_attr*>(r.resultat), nullptr};
        auto* u = static_cast<const meta_attr_uniq*>(attribut);
        const meta_attr* a = bd_find_pmattr_tf(ctx, comp, u, BD_FILTRE_TOUS);
        retenir(r, attribut, comp, bd, BD_ATTR_UNIVERSEL, a);
        return {a, nullptr};
    }
    case BD_ATTR_CALCULE:
        return {nullptr, static_cast<const meta_attr_calc*>(attribut)};
    default:
        break;
    }
    if (bd_attr_est_dynamique(attribut)) return {static_cast<const meta_attr*>(attribut), nullptr};
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "not an attribute of the current meta-model");
}
