/*
** modeller/modelfile/copie_occ_valeurs.cpp  --  the values and links of one concept, written onto the counterparts
**
** Two query programs per concept, compiled once and run once per
** occurrence: one reads every copied attribute of the source into a row of
** value records, the other writes the row onto the counterpart, after each
** link has been turned into its target's counterpart.  A link read through
** a join with an outer marker gives a null instead of no row, so one missing
** link never stops the others from being copied.
**
** References: the read program's run lends its values until it ends, so
** every value kept in the row takes a reference of its own, given back
** after the write (which takes its own) on both paths.
**
** Interface (copie_occ.h):  copie_valeurs_preparer, copie_valeurs_occ, copie_valeurs_liberer
** Calls:      repository/ (query programs, scratch words), modeller/shell (chaine_concatener)
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/copie_occ_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>
#include <vector>

using namespace copie;

namespace {

/* Two texts whose handles together pass this size are not merged: the
** merged text would pass what a text value may hold. */
constexpr size_t TEXTES_FUSION_MAX = 31999;

/* Attributes that carry no value of their own: reverse links, connection
** keys, role types, the parts of a composite. */
bool derive(const meta_attr* a)
{
    return (est_lien(a) && !a->pm_cle) || a->pmconn_cle || a->pmcoll_dir_type || a->pmcomposante;
}

bool est_texte(const meta_attr* a) { return a->pmtype && a->pmtype->nom && std::strcmp(a->pmtype->nom, "TEXTE") == 0; }

bool est_lien_valeur(const meta_attr* a, const bd_valeur* v)
{
    return est_lien(a) || v->type == bd_type_ii() || (v->type && (v->type->flags & 2));
}

hmem handle_de(const bd_valeur* v)
{
    hmem h = 0;
    std::memcpy(&h, bd_val(v), sizeof h);
    return h;
}

/* X1: the target's current text first, then the source's. */
void fusionner(copie_valeurs* v, uint32_t i, const ii* homologue)
{
    copie_occ* c = v->copie;
    contexte_module* ctx = c->cible->ctx;
    bd_valeur& s = v->valeurs[i];
    bd_valeur t{};
    bdut_consulter(c->cible, homologue, v->attrs[i], &t);
    bool s_nul = s.flags & BD_VAL_NUL, t_nul = t.flags & BD_VAL_NUL;
    if (t_nul) return;
    if (s_nul) {
        s = t;  /* the read's reference becomes the row's */
        s.flags &= ~uint32_t(BD_VAL_CHANGE);
        return;
    }
    hmem hs = handle_de(&s), ht = handle_de(&t);
    if (bd_compare(ctx, &s, &t) == 0 || !hs || !ht ||
        mm_get_size(ctx, hs) + mm_get_size(ctx, ht) > TEXTES_FUSION_MAX) {
        bd_mem_incr_decr(ctx, &t, 0);
        return;
    }
    hmem h = chaine_concatener(ctx, ht, hs);
    bd_mem_incr_decr(ctx, &t, 0);
    bd_mem_incr_decr(ctx, &s, 0);
    std::memcpy(bd_val(&s), &h, sizeof h);
}

}  // namespace

void copie_valeurs_preparer(copie_occ* c, copie_valeurs* v, const meta_comp* comp, const copie_attr_filtre* filtre)
{
    contexte_module* ctx = c->source->ctx;
    *v = copie_valeurs{};
    v->copie = c;
    v->comp = comp;
    std::vector<const meta_attr*> attrs;
    for (const meta_attr* a : comp->ppmattr) {
        if (!passe(ctx, a->tool_filter) || derive(a) || a == comp->pmcle) continue;
        if (filtre && filtre->fn && filtre->fn(a, filtre->donnees)) continue;
        attrs.push_back(a);
    }
    const uint32_t n = uint32_t(attrs.size());
    v->nb_attr = n;
    if (n == 0) return;
    try {
        v->h_args = mm_alloc(ctx, tag4("BDU2"), sizeof(void*) * (n + 1), 1);
        v->args = static_cast<void**>(mm_lock(ctx, v->h_args));
        v->h_valeurs = mm_alloc(ctx, tag4("BDU1"), (sizeof(bd_valeur) + sizeof(meta_attr*)) * n, 1);
        auto* b = static_cast<char*>(mm_lock(ctx, v->h_valeurs));
        v->valeurs = reinterpret_cast<bd_valeur*>(b);
        v->attrs = reinterpret_cast<const meta_attr**>(b + sizeof(bd_valeur) * n);
        v->args[0] = &v->occ;
        for (uint32_t i = 0; i < n; ++i) {
            v->attrs[i] = attrs[i];
            v->valeurs[i].type = attrs[i]->pmtype;
            v->valeurs[i].flags = BD_VAL_NUL;
            v->args[i + 1] = &v->valeurs[i];
            if (est_texte(attrs[i]) && v->nb_textes < COPIE_TEXTES_MAX) {
                v->texte_arg[v->nb_textes] = i;
                v->texte_attr[v->nb_textes++] = attrs[i];
            }
        }
        bd_ouvrir(ctx, &v->lire);
        for (uint32_t i = 0; i < n; ++i) {
            if (est_lien(attrs[i])) {
                bd_global(ctx, BD_OP_JOIN, bd_arg(0), attrs[i], bd_arg(i + 1));
                bd_global(ctx, BD_OP_OUTER);
            } else {
                bd_global(ctx, BD_OP_CONSULTER, bd_arg(0), attrs[i], bd_arg(i + 1));
            }
        }
        bd_fermer(ctx);
        bd_ouvrir(ctx, &v->ecrire);
        bd_prog_de_maj(ctx);
        for (uint32_t i = 0; i < n; ++i) bd_global(ctx, BD_OP_MODIFIER, bd_arg(0), attrs[i], bd_arg(i + 1));
        bd_fermer(ctx);
    } catch (const erreur_qor&) {
        copie_valeurs_liberer(v);
        throw;
    }
}

void copie_valeurs_occ(copie_valeurs* v, const ii* source, const ii* homologue)
{
    if (v->nb_attr == 0 || ii_est_nul(source) || ii_est_nul(homologue)) return;
    copie_occ* c = v->copie;
    contexte_module* ctx = c->source->ctx;
    const uint32_t n = v->nb_attr;
    for (uint32_t i = 0; i < n; ++i) {
        v->valeurs[i] = bd_valeur{};
        v->valeurs[i].type = v->attrs[i]->pmtype;
        v->valeurs[i].flags = BD_VAL_NUL;
    }
    v->occ = *source;
    data_base_switch(c->source);
    if (!bd_exec_indirect_et_lire(c->source, v->lire, v->args)) return;

    /* T1: links name the counterparts of their targets, or nothing. */
    for (uint32_t i = 0; i < n; ++i) {
        bd_valeur& b = v->valeurs[i];
        b.flags &= ~uint32_t(BD_VAL_CHANGE);
        if (b.flags & BD_VAL_NUL) continue;
        if (est_lien_valeur(v->attrs[i], &b)) {
            db_objet cible = 0;
            std::memcpy(&cible, bd_val(&b), sizeof cible);
            uint32_t mot = cible ? mot_de(c->source, cible) : 0;
            db_objet traduit = est_homologue(mot) ? mot : 0;
            std::memcpy(bd_val(&b), &traduit, sizeof traduit);
            if (!traduit) b.flags |= BD_VAL_NUL;
        } else {
            bd_mem_incr_decr(ctx, &b, 1);
        }
    }
    a_la_sortie rendre([&] {
        for (uint32_t i = 0; i < n; ++i) {
            bd_valeur& b = v->valeurs[i];
            if (!(b.flags & BD_VAL_NUL) && !est_lien_valeur(v->attrs[i], &b)) bd_mem_incr_decr(ctx, &b, 0);
            b.flags |= BD_VAL_NUL;
        }
    });
    v->occ = *homologue;
    data_base_switch(c->cible);
    if (c->fusion_textes)
        for (uint32_t k = 0; k < v->nb_textes; ++k) fusionner(v, v->texte_arg[k], homologue);
    bd_exec_indirect(c->cible, v->ecrire, v->args);
}

void copie_valeurs_liberer(copie_valeurs* v)
{
    if (!v->copie) return;
    contexte_module* ctx = v->copie->source->ctx;
    bd_libere(ctx, v->lire);
    bd_libere(ctx, v->ecrire);
    v->lire = v->ecrire = nullptr;
    if (v->h_args) {
        mm_unlock(ctx, v->h_args);
        mm_decr_refc(ctx, v->h_args);
    }
    if (v->h_valeurs) {
        mm_unlock(ctx, v->h_valeurs);
        mm_decr_refc(ctx, v->h_valeurs);
    }
    v->h_args = v->h_valeurs = 0;
    v->args = nullptr;
    v->valeurs = nullptr;
    v->attrs = nullptr;
    v->nb_attr = 0;
}
