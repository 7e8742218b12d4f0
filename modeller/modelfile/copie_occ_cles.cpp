/*
** modeller/modelfile/copie_occ_cles.cpp  --  key order, key matching, and moving what a duplicate owned
**
** Matching maps a source occurrence onto the target occurrence that has the
** same key values under the same owner, so that a copy into a project that
** already holds a DBMS definition or a domain reuses it.  A key names its
** owner, so owners must be matched before what they own: collections are
** taken in key-dependency order, and a key link is translated through the
** owner's scratch word before the lookup.
**
** Interface (copie_occ.h):  colls_ordre_cles, apparieur_init, apparieur_chercher,
**             apparieur_liberer, liens_inverses_rediriger
** Calls:      repository/ (collections, indexes, query programs, scratch words), platform/base (mm, vec)
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/copie_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstring>
#include <vector>

using namespace copie;

namespace {

struct candidat {
    const meta_coll* coll;
    uint32_t ligne;
    bool place;
};

/* K2: every key link of the collection leads to a concept already placed. */
bool dependances_placees(contexte_module* ctx, const meta_coll* coll, const uint32_t* places)
{
    const bd_meta_classe* classe = bd_meta_classe_de(ctx, MC_comp);
    uint32_t filtre = bd_tool_filter(ctx);
    auto place = [&](const meta_comp* comp) {
        if (!comp || !passe(ctx, comp->tool_filter)) return false;
        return places[ind_meta_filtre(ctx, filtre, classe, comp)] != 0;
    };
    for (const meta_attr_coll* m : coll->ppmattr_coll) {
        const meta_attr* a = m->pmattr;
        if (!est_lien(a)) continue;
        if (a->pmdir) {
            if (!place(a->pmdir->pmcomp_dest)) return false;
        } else if (a->pmcoll_dir_role) {
            for (const meta_dir* d : a->pmcoll_dir_role->ppmdir)
                if (passe(ctx, d->tool_filter) && !place(d->pmcomp_orig)) return false;
        }
    }
    return true;
}

}  // namespace

hmem colls_ordre_cles(contexte_module* ctx, int type, uint32_t ordre)
{
    const bd_meta_classe* classe = bd_meta_classe_de(ctx, MC_comp);
    uint32_t filtre = bd_tool_filter(ctx);
    uint32_t nb = nb_meta_filtre(ctx, filtre, classe);
    std::vector<candidat> candidats;
    for (uint32_t i = 0; i < nb; ++i) {
        auto* comp = static_cast<const meta_comp*>(ptr_meta_filtre(ctx, filtre, classe, i));
        if (const meta_coll* k = bd_find_pmcoll_type_ordre(ctx, comp, type, ordre)) candidats.push_back({k, i, false});
    }
    hmem h_places = mm_alloc(ctx, tag4("BDBL"), sizeof(uint32_t) * (nb ? nb : 1), 1);
    a_la_sortie liberer([&] { mm_decr_refc(ctx, h_places); });
    auto* places = static_cast<uint32_t*>(mm_ptr(ctx, h_places));
    hmem resultat = vec_allouer(ctx, nullptr, 0, sizeof(const meta_coll*), 64, 4);
    try {
        for (bool avance = true; avance;) {
            avance = false;
            for (candidat& k : candidats) {
                if (k.place || !dependances_placees(ctx, k.coll, places)) continue;
                vec_inserer(ctx, resultat, -1, &k.coll);
                places[k.ligne] = 1;
                k.place = avance = true;
            }
        }
    } catch (const erreur_qor&) {
        vec_liberer(ctx, resultat);
        throw;
    }
    return resultat;
}

/* ---- the key matcher ------------------------------------------------------------------ */

void apparieur_init(apparieur* m, bd_base* source, bd_base* cible, const meta_coll* coll, apparieur_cle_fn rappel,
                    void* donnees)
{
    contexte_module* ctx = source->ctx;
    *m = apparieur{};
    m->source = source;
    m->cible = cible;
    m->coll = coll;
    m->rappel = rappel;
    m->donnees = donnees;
    for (const meta_attr_coll* k : coll->ppmattr_coll) {
        if (!k->pmattr) continue;
        if (m->nb_cles == APPARIEUR_CLES_MAX)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a collection with more keys than a matcher holds");
        m->cles[m->nb_cles++] = k->pmattr;
    }
    m->slots[0] = &m->occ;
    for (uint32_t i = 0; i < m->nb_cles; ++i) m->slots[i + 1] = &m->valeurs[i];
    bd_ouvrir(ctx, &m->prog);
    for (uint32_t i = 0; i < m->nb_cles; ++i) {
        if (m->cles[i]->pm_cle) {
            bd_global(ctx, BD_OP_JOIN, bd_arg(0), m->cles[i], bd_arg(i + 1));
            bd_global(ctx, BD_OP_OUTER);
        } else {
            bd_global(ctx, BD_OP_CONSULTER, bd_arg(0), m->cles[i], bd_arg(i + 1));
        }
    }
    bd_fermer(ctx);
}

uint32_t apparieur_chercher(apparieur* m, const ii* occ, ii* sortie)
{
    ii_poser(sortie, 0);
    if (ii_est_nul(occ) || !m->prog || m->nb_cles == 0) return 0;
    for (uint32_t i = 0; i < m->nb_cles; ++i) {
        m->valeurs[i] = bd_valeur{};
        m->valeurs[i].type = m->cles[i]->pmtype;
        m->valeurs[i].flags = BD_VAL_NUL;
    }
    m->occ = *occ;
    data_base_switch(m->source);
    a_la_sortie retour([&] { data_base_switch(m->source); });
    if (!bd_exec_indirect_et_lire(m->source, m->prog, m->slots)) return 0;
    /* The values are the run's, which has ended: the store still holds
    ** them, and nothing here outlives this call. */
    for (uint32_t i = 0; i < m->nb_cles; ++i) {
        bd_valeur& b = m->valeurs[i];
        if ((b.flags & BD_VAL_NUL) || !(est_lien(m->cles[i]) || b.type == bd_type_ii())) continue;
        db_objet o = 0;
        std::memcpy(&o, bd_val(&b), sizeof o);
        uint32_t mot = o ? mot_de(m->source, o) : 0;
        db_objet traduit = est_homologue(mot) ? mot : 0;
        std::memcpy(bd_val(&b), &traduit, sizeof traduit);
        if (!traduit) b.flags |= BD_VAL_NUL;
    }
    data_base_switch(m->cible);
    if (m->rappel)
        for (uint32_t i = 0; i < m->nb_cles; ++i)
            if (m->cles[i]->pm_cle) m->rappel(m->cles[i], &m->valeurs[i], m->donnees);

    const bd_valeur& proprietaire = m->valeurs[0];
    const meta_comp* comp = m->coll->pmcomp;
    if (!(proprietaire.flags & BD_VAL_NUL)) {
        ii owner = occ_de(0);
        std::memcpy(&owner.objet, bd_val(&proprietaire), sizeof owner.objet);
        ii_poser(&owner, owner.objet);
        if (m->coll->pmdir_tri) {
            /* The index takes the members that sort (the owner link does not). */
            const void* cles[APPARIEUR_CLES_MAX] = {};
            uint32_t n = 0, i = 0;
            for (const meta_attr_coll* k : m->coll->ppmattr_coll) {
                if (!k->pmattr) continue;
                const bd_valeur& b = m->valeurs[i++];
                if (!k->ordre_tri) continue;
                cles[n++] = (b.flags & BD_VAL_NUL) ? nullptr : (est_lien(k->pmattr) || b.type == bd_type_ii())
                                                                    ? static_cast<const void*>(&b)
                                                                    : bd_val(&b);
            }
            bdut_find_in_index_indirect(m->cible, &owner, m->coll, sortie, cles);
        } else if (comp && comp->pmetoile) {
            const meta_attr* premier = m->cles[0];
            const meta_attr* role = premier->pmdir && premier->pmdir->pmcoll_dir ? premier->pmdir->pmcoll_dir->pmattr_role
                                                                                : nullptr;
            if (role) bdut_join(m->cible, &owner, role, sortie);
        }
    }
    return ii_est_nul(sortie) ? 0 : 1;
}

void apparieur_liberer(apparieur* m)
{
    if (m->source) bd_libere(m->source->ctx, m->prog);
    m->prog = nullptr;
}

/* ---- reverse links ---------------------------------------------------------------------- */

void liens_inverses_rediriger(bd_base* base, const ii* occ, const ii* nouveau)
{
    if (ii_est_nul(occ)) return;
    contexte_module* ctx = base->ctx;
    const meta_comp* comp = ii_to_pmcomp(base, occ->objet);
    if (!comp) return;
    for (const meta_dir* d : comp->ppmdir_orig) {
        if (!passe(ctx, d->tool_filter) || !(d->flags & 1) || !d->pmattr) continue;
        const meta_attr* retour = d->pmcoll_dir && d->pmcoll_dir->pmattr_role ? d->pmcoll_dir->pmattr_role
                                  : d->pmdir_dest                            ? d->pmdir_dest->pmattr
                                                                             : nullptr;
        if (!retour) continue;
        /* Collected first: each write takes the occurrence out of the list walked. */
        std::vector<ii> dependants;
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, occ, d->pmattr, &x);
        while (ii_enum_suivant(&e))
            if (!ii_est_nul(&x)) dependants.push_back(x);
        ii_enum_fin(&e);
        for (const ii& dep : dependants) {
            bd_valeur v = bd_valeur_lien(retour, nouveau);
            bdut_modifier(base, &dep, retour, &v);
        }
    }
}
