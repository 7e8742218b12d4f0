/*
** repository/api/ii_enum.cpp  --  enumerations of occurrences: begin, next, end
**
** Every list the program walks (a schema's tables, a table's columns, the
** members of a keyed collection, every occurrence of a concept in a model)
** is one of these over an engine enumeration of a link slot.  A step is one
** engine step and a status check, so that occurrences destroyed in the
** transaction are skipped without a copy of the list.
**
** An enumeration holds an engine enumerator and maybe a vector of owners,
** and keeps an error frame pushed from its beginning to its end: ended by
** ii_enum_fin, or by the record's destructor when an error leaves the
** caller's scope, it always gives back what it holds, and enumerations nest
** strictly.
**
** States (bits 8-11 of the flags word):
**     not open --debut--> OUVERT [+UNIQUE] [+FINI: a concept's walk with no project or model]
**     OUVERT --suivant finds--> +RENDU;  --suivant at the end--> +FINI
**     the call that reaches the end sets FINI and answers 0, or a null element
**     with II_ENUM_NUL_SI_VIDE when nothing was returned; once FINI (also when
**     it began so), suivant answers 0;  any state --fin--> not open
**
** Interface (bd.h):  ii_enum_debut, ii_enum_suivant, ii_enum_fin, ii_enum::~ii_enum
** Interface (ii_membres.h):  ii_membres
** Interface (ii_enum_int.h):  ii_enum_ouvrir, ii_enum_fermer, ii_enum_premier, bd_vec_repvlq
** Calls:  bdut_hier.cpp, bd_occ.cpp, repository/store (slots, enumerators), platform/base (vec, erreur)
*/
#include "repository/api/ii_enum_int.h"
#include "repository/api/ii_membres.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>
#include <new>
#include <unordered_set>

namespace {

constexpr uint32_t ETATS = II_ENUM_OUVERT | II_ENUM_UNIQUE | II_ENUM_RENDU | II_ENUM_FINI;

erreur_cadre* cadre_de(ii_enum* e) { return reinterpret_cast<erreur_cadre*>(e->cadre); }

bool est_dez(const meta_comp* comp) { return comp->outil && std::strcmp(comp->outil, "DEZ") == 0; }

/* The attribute of the way back of a link (its direction's reverse). */
const meta_attr* retour(const meta_attr* a)
{
    return a && a->pmdir && a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr;
}

/* The first model of a project: its first schema without super-schema. */
db_objet premier_modele(bd_base* base, db_objet projet)
{
    const bd_base_pm& pm = base->pm;
    if (!pm.repres_velq || !pm.repres_velq->pmetoile) return 0;
    db_objet slot = bd_slot_de(base, retour(pm.repres_velq->pmetoile));
    if (!slot) return 0;
    db_contexte* ctx = base->bd;
    db_objet element = 0, trouve = 0;
    db_objet en = db_slot_venum_debut(ctx, slot, projet, &element);
    while (!trouve && db_enum_suivant(ctx, en)) {
        db_objet su = 0;
        if (bd_obj_vivant(ctx, element) && !(pm.le_repres_velq_su && bd_lire(base, ctx, element, pm.le_repres_velq_su, &su) && su))
            trouve = element;
    }
    db_enum_fin(ctx, en);
    return trouve;
}

void debut_collection(ii_enum* e, const meta_coll* coll)
{
    bd_base* base = e->base;
    db_contexte* ctx = base->bd;
    const meta_comp* comp = coll->pmcomp;
    e->slot = bd_slot_coll(base, coll);
    if (!comp->pmetoile) {
        ii_poser(&e->courant, ctx->racine);
    } else if (!ii_est_nul(&e->courant) && coll->pmdir_tri && coll->pmdir_tri->pmcomp_dest) {
        if (!bdut_get_ii_hier2(base, &e->courant, coll->pmdir_tri->pmcomp_dest, &e->courant)) ii_poser(&e->courant, 0);
    }
    /* No owner: an empty walk, which ends at the first step. */
    if (ii_est_nul(&e->courant) || !e->slot) return;
    const meta_dir* inverse = coll->pmdir_tri ? coll->pmdir_tri->pmdir_dest : nullptr;
    if ((inverse && inverse->card_max == 1) || !db_lien_statut_teste(ctx, e->slot, DB_LS_N)) {
        e->flags |= II_ENUM_UNIQUE;
        return;
    }
    ii_enum_ouvrir(e);
    if (coll->duplicate == 1 && !(e->flags & II_ENUM_ARRIERE)) {
        /* A collection that keeps duplicates has no index: sorted on its keys here. */
        ii_enum_tri tri[II_ENUM_TRI_MAX + 1] = {};
        uint32_t n = 0;
        for (const meta_attr_coll* m : coll->ppmattr_coll)
            if (m->ordre_tri && m->pmattr && n < II_ENUM_TRI_MAX) tri[n++] = {m->pmattr, m->ordre_tri == 1 ? 1u : 0u};
        if (n) ii_enum_sort(e, tri);
    }
}

void debut_concept(ii_enum* e, const meta_comp* comp)
{
    bd_base* base = e->base;
    db_contexte* ctx = base->bd;
    const meta_lien* l = lien_de(base);
    if (!comp->pmetoile) {
        ii_poser(&e->courant, ctx->racine);
        e->slot = l->les_projet[comp->idb_class];
    } else {
        if (ii_est_nul(&e->courant)) {
            db_objet projet = 0;
            if (base->pm.projet && base->pm.projet->idb_class < l->nb_classes)
                projet = ii_enum_premier(base, l->les_projet[base->pm.projet->idb_class], ctx->racine);
            if (projet && !est_dez(comp)) projet = premier_modele(base, projet);
            /* No project, or no model in it: ended as it begins. */
            if (!projet) {
                e->flags |= II_ENUM_FINI;
                return;
            }
            ii_poser(&e->courant, projet);
        }
        const meta_dir* d = comp->pmetoile->pmdir;
        if (!ii_est_nul(&e->courant) && d && d->pmcomp_dest &&
            !bdut_get_ii_hier2(base, &e->courant, d->pmcomp_dest, &e->courant))
            ii_poser(&e->courant, 0);
        if (ii_est_nul(&e->courant)) return;
        const meta_attr* r = retour(comp->pmetoile);
        e->slot = bd_slot_de(base, r);
        if (r && (r->sequence & SEQ_MAX_1)) e->flags |= II_ENUM_UNIQUE;
        if (!est_dez(comp)) {
            /* The owner and every representation below it, one after the other. */
            e->proprietaires = bd_vec_repvlq(base, e->courant.objet);
            uint32_t n = vec_get_nb(base->ctx, e->proprietaires);
            e->indice = (e->flags & II_ENUM_ARRIERE) ? n - 1 : 0;
            db_objet premier;
            vec_trf(base->ctx, e->proprietaires, e->indice, &premier);
            ii_poser(&e->courant, premier);
        }
    }
    if (!e->slot) {
        e->flags &= ~II_ENUM_UNIQUE;
        return;
    }
    if (!(e->flags & II_ENUM_UNIQUE)) ii_enum_ouvrir(e);
}

void debut_lien(ii_enum* e, const void* meta)
{
    bd_base* base = e->base;
    if (ii_est_nul(&e->courant)) return;
    bd_attribut r = bd_attribut_resoudre(base, &e->courant, meta);
    const meta_attr* a = r.attr;
    if (!a) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "no such link on the owner's concept");
    bdut_get_ii_hier(base, &e->courant, a->pmcomp, &e->courant);
    e->slot = bd_slot_de(base, a);
    if (!e->slot) return;
    if (a->sequence & SEQ_MAX_1) e->flags |= II_ENUM_UNIQUE;
    else ii_enum_ouvrir(e);
}

/* Moves to the next owner of the vector; false when there is none. */
bool proprietaire_suivant(ii_enum* e)
{
    if (!e->proprietaires) return false;
    contexte_module* ctx = e->base->ctx;
    uint32_t n = vec_get_nb(ctx, e->proprietaires);
    if (e->flags & II_ENUM_ARRIERE) {
        if (e->indice == 0) return false;
        --e->indice;
    } else {
        if (e->indice + 1 >= n) return false;
        ++e->indice;
    }
    db_objet o;
    vec_trf(ctx, e->proprietaires, e->indice, &o);
    ii_poser(&e->courant, o);
    return true;
}

uint32_t rendre(ii_enum* e, db_objet objet)
{
    e->element = objet;
    e->flags |= II_ENUM_RENDU;
    if (e->resultat) ii_poser(e->resultat, objet);
    return 1;
}

erreur_etat& etat_de(contexte_module* ctx)
{
    return (ctx && ctx->env ? ctx->env : vqbs_env_global())->erreur;
}

/* The frames of the enumerations open now (one thread, a few at a time). */
std::vector<const erreur_cadre*>& cadres_ouverts()
{
    static std::vector<const erreur_cadre*> v;
    return v;
}

/* An enumeration begun after this one and still open. */
bool enumeration_dessus(contexte_module* ctx, const erreur_cadre* c)
{
    const auto& ouverts = cadres_ouverts();
    for (const erreur_cadre* f = etat_de(ctx).top; f && f != c; f = f->precedent)
        if (std::find(ouverts.begin(), ouverts.end(), f) != ouverts.end()) return true;
    return false;
}

/* Drops the frame from the error state: from the top, or from under the
** frames of guarded blocks the caller opened since it began (which it may
** end inside of), so that the chain of frames stays whole. */
void frame_retirer(contexte_module* ctx, erreur_cadre* c)
{
    erreur_etat& etat = etat_de(ctx);
    if (etat.top == c || !c->ouvert) {
        on_error_pop(ctx, c);
        return;
    }
    for (erreur_cadre* f = etat.top; f; f = f->precedent)
        if (f->precedent == c) {
            f->precedent = c->precedent;
            f->flag_precedent = c->flag_precedent;
            break;
        }
    c->ouvert = false;
}

} // namespace

void ii_enum_ouvrir(ii_enum* e)
{
    db_contexte* ctx = e->base->bd;
    db_objet proprio = e->courant.objet;
    e->element = 0;
    if (!(e->flags & II_ENUM_ARRIERE)) {
        e->enumerateur = db_slot_venum_debut(ctx, e->slot, proprio, &e->element);
        if (e->tri) db_enum_set_ordre(ctx, e->enumerateur, db_arg(vec_get_ptr(e->base->ctx, e->tri, 0)));
        return;
    }
    db_objet coll = 0;
    if (db_slot_get(ctx, e->slot, proprio, &coll) && coll && db_est_objet(ctx, coll) && db_vec_get_nb(ctx, coll))
        e->enumerateur = db_vec_enum_depuis(ctx, coll, &e->element, DB_FIN, DB_ENUM_ARRIERE);
    else
        e->enumerateur = db_enum_vide(ctx, &e->element);
}

void ii_enum_fermer(ii_enum* e)
{
    db_objet en = e->enumerateur;
    e->enumerateur = 0;
    if (!en || !e->base || !e->base->bd) return;
    db_contexte* ctx = e->base->bd;
    /* A transaction rolled back under the enumeration ended its enumerator already. */
    if (db_est_objet(ctx, en) && db_obj_classe(ctx, en) == ctx->classes[DBC_ENUMERATOR]) db_enum_fin(ctx, en);
}

db_objet ii_enum_premier(bd_base* base, db_objet slot, db_objet proprio)
{
    if (!slot || !proprio) return 0;
    db_contexte* ctx = base->bd;
    /* A link to many, nearly every call: its members read in place, with
    ** no engine enumerator made and ended for one of them. */
    db_objet trouve = db_slln_premier(ctx, slot, proprio, [](db_contexte* c, db_objet e) { return bd_obj_vivant(c, e); });
    if (trouve != DB_FIN) return trouve;
    db_objet element = 0;
    trouve = 0;
    db_objet en = db_slot_venum_debut(ctx, slot, proprio, &element);
    while (!trouve && db_enum_suivant(ctx, en))
        if (bd_obj_vivant(ctx, element)) trouve = element;
    db_enum_fin(ctx, en);
    return trouve;
}

hmem bd_vec_repvlq(bd_base* base, db_objet repres)
{
    contexte_module* ctx = base->ctx;
    hmem v = 0;
    vec_allouer(ctx, &v, 0, sizeof(db_objet), 16, 0);
    vec_inserer(ctx, v, -1, &repres);
    const meta_attr* su = base->pm.le_repres_velq_su;
    db_objet slot = bd_slot_de(base, retour(su));
    if (!slot) return v;
    db_contexte* bd = base->bd;
    /* Depth first: each representation is followed by those below it, and
    ** given once (representations linked in a ring would go round for ever). */
    std::unordered_set<db_objet> vues{repres};
    for (uint32_t i = 0; i < vec_get_nb(ctx, v); ++i) {
        db_objet r;
        vec_trf(ctx, v, i, &r);
        db_objet element = 0;
        uint32_t place = i + 1;
        db_objet en = db_slot_venum_debut(bd, slot, r, &element);
        try {
            erreur_cadre cadre(ctx);
            while (db_enum_suivant(bd, en))
                if (bd_obj_vivant(bd, element) && vues.insert(element).second)
                    vec_inserer(ctx, v, int32_t(place++), &element);
        } catch (const erreur_qor&) {
            db_enum_fin(bd, en);
            vec_liberer(ctx, v);
            throw;
        }
        db_enum_fin(bd, en);
    }
    return v;
}

void ii_enum_debut(bd_base* base, ii_enum* e, uint32_t flags, const ii* proprietaire, const void* meta, ii* resultat)
{
    if (e->flags & II_ENUM_OUVERT) ii_enum_fin(e);
    data_base_switch(base);
    bd_trans_ouvrir(base);
    e->base = base;
    e->courant = ii{};
    if (!ii_est_nul(proprietaire)) ii_poser(&e->courant, proprietaire->objet);
    else ii_poser(&e->courant, 0);
    e->meta = meta;
    e->resultat = resultat;
    e->element = e->slot = e->enumerateur = 0;
    e->proprietaires = 0;
    e->indice = 0;
    e->flags = (flags & ~(II_ENUM_UNIQUE | II_ENUM_RENDU | II_ENUM_FINI)) | II_ENUM_OUVERT;
    e->tri = 0;
    e->repris = 0;
    new (e->cadre) erreur_cadre(base->ctx);
    cadres_ouverts().push_back(cadre_de(e));
    try {
        if (flags & II_ENUM_COLL) debut_collection(e, static_cast<const meta_coll*>(meta));
        else if (flags & II_ENUM_COMP) debut_concept(e, static_cast<const meta_comp*>(meta));
        else debut_lien(e, meta);
    } catch (...) {
        ii_enum_fin(e);
        throw;
    }
}

uint32_t ii_enum_suivant(ii_enum* e)
{
    if (!(e->flags & II_ENUM_OUVERT)) return 0;
    db_contexte* ctx = e->base->bd;
    if (db_objet o = e->repris) {
        e->repris = 0;
        return rendre(e, o);
    }
    /* Ended by an earlier call, or when it began: nothing more, not even a null. */
    if (e->flags & II_ENUM_FINI) return 0;
    while (!(e->flags & II_ENUM_FINI)) {
        if (!(e->flags & II_ENUM_UNIQUE)) {
            db_objet en = e->enumerateur;
            if (en && db_est_objet(ctx, en)) {
                while (db_enum_suivant(ctx, en))
                    if (bd_obj_vivant(ctx, e->element)) return rendre(e, e->element);
            }
            if (!proprietaire_suivant(e)) {
                e->flags |= II_ENUM_FINI;
                break;
            }
            ii_enum_fermer(e);
            ii_enum_ouvrir(e);
        } else {
            db_objet cible = 0;
            if (!db_slot_get(ctx, e->slot, e->courant.objet, &cible)) cible = 0;
            if (!proprietaire_suivant(e)) e->flags |= II_ENUM_FINI;
            if (cible && bd_obj_vivant(ctx, cible)) return rendre(e, cible);
        }
    }
    if ((e->flags & II_ENUM_NUL_SI_VIDE) && !(e->flags & II_ENUM_RENDU)) {
        e->flags |= II_ENUM_RENDU;
        if (e->resultat) ii_poser(e->resultat, 0);
        return 1;
    }
    return 0;
}

uint32_t ii_enum_fin(ii_enum* e)
{
    if (!(e->flags & II_ENUM_OUVERT)) return e->flags;
    contexte_module* ctx = e->base->ctx;
    erreur_cadre* c = cadre_de(e);
    if (c->ouvert && std::uncaught_exceptions() == 0 && enumeration_dessus(ctx, c))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "enumerations end in the reverse order of their beginning");
    frame_retirer(ctx, c);
    auto& ouverts = cadres_ouverts();
    ouverts.erase(std::remove(ouverts.begin(), ouverts.end(), c), ouverts.end());
    c->~erreur_cadre();
    ii_enum_fermer(e);
    if (e->proprietaires) vec_liberer(ctx, e->proprietaires);
    e->proprietaires = 0;
    if (e->tri) vec_liberer(ctx, e->tri);
    e->tri = 0;
    e->flags &= ~ETATS;
    return e->flags;
}

ii_enum::~ii_enum()
{
    if (flags & II_ENUM_OUVERT) ii_enum_fin(this);
}

std::vector<ii> ii_membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    if (!lien || ii_est_nul(occ)) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}
