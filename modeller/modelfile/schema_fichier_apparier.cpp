/*
** modeller/modelfile/schema_fichier_apparier.cpp  --  key matching before a schema copy
**
** A copy into a project that already holds DBMS definitions, domains, users
** or common items would create them a second time.  Between the closure
** and the execution, every collected occurrence of a concept with an owner
** is looked up in the target by its semantic key (collections in key order,
** so that owners are matched before what they own) and, when found and the
** concept is shared at project level, mapped onto it.  When the source does
** not override the target, the target occurrence's scratch word is set too,
** which makes the value copy leave it as it is.
**
** Schemas are never merged this way: a diagram schema never matches, a
** component set matches only a component set.
**
** Interface (schema_op.h):  schema_copie_apparier
** Interface (schema_fichier.h):  schema_copie_cle_racine, schema_copie_homologue_choisir
** Calls:      copie_occ*.cpp (key order, matcher, walks), repository/ (vqdb40)
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/copie_occ_int.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/modelfile/schema_fichier.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <cstring>

using namespace copie;

namespace {

/* Concepts the program marks as shared at project level (with the DEZ ones). */
constexpr uint16_t COMP_NIVEAU_PROJET = 0x10;

bool outil_dez(const meta_comp* c) { return c && c->outil && std::strcmp(c->outil, "DEZ") == 0; }

/* What a user-field value or a model is matched through: its choice, its schema. */
const meta_comp* deplacer(bd_base* base, const meta_comp* comp, ii* occ)
{
    const char* lien = comp == mf::comp_si("val_car_cplt") ? "le_choix" : comp == mf::comp_si("represent") ? "le_role" : nullptr;
    if (!lien) return comp;
    ii x{};
    bdut_join(base, occ, mf::attr(comp->nom, lien), &x);
    *occ = x;
    return ii_est_nul(occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
}

/* 1 component set, 0 diagram, and a schema whose kind is unknown is a diagram. */
bool ensemble_composants(bd_base* base, const ii* schema)
{
    bd_valeur v{};
    bdut_consulter(base, schema, mf::attr("repres_velq", "est_diagramme"), &v);
    uint32_t b = 0;
    std::memcpy(&b, bd_val(&v), sizeof b);
    return !(v.flags & BD_VAL_NUL) && b == 0;
}

}  // namespace

void schema_copie_cle_racine(const meta_attr* cle, bd_valeur* valeur, void* donnees)
{
    auto* r = static_cast<schema_op_rec*>(donnees);
    const meta_comp* dest = cle->pmdir ? cle->pmdir->pmcomp_dest : nullptr;
    if (dest != mf::comp("repres_velq")) return;
    db_objet racine = ii_est_nul(&r->racine_cible) ? 0 : r->racine_cible.objet;
    std::memcpy(bd_val(valeur), &racine, sizeof racine);
    if (racine) valeur->flags &= ~uint32_t(BD_VAL_NUL);
    else valeur->flags |= BD_VAL_NUL;
}

void schema_copie_homologue_choisir(schema_op_rec* r, const meta_comp* comp, const ii* occ, const ii* candidat)
{
    bd_base* src = r->base_source;
    bd_base* cbl = r->base_cible;
    ii homologue{};
    if (!ii_est_nul(candidat)) {
        ii y = *occ;
        const meta_comp* h = deplacer(src, comp, &y);
        bool garder = h && (outil_dez(h) || (h->flags & COMP_NIVEAU_PROJET));
        if (garder && h == mf::comp("repres_velq")) {
            ii x = *candidat;
            const meta_comp* hx = deplacer(cbl, comp, &x);
            garder = ensemble_composants(src, &y) && hx == h && ensemble_composants(cbl, &x);
        }
        if (garder) homologue = *candidat;
    } else if (comp == mf::comp("projet")) {
        homologue = r->projet_cible;
    }
    if (ii_est_nul(&homologue)) return;
    bd_pii_set_info(src, occ, homologue.objet);
    if (!r->source_prioritaire) bd_pii_set_info(cbl, &homologue, occ->objet);
    data_base_switch(src);
}

void schema_copie_apparier(copie_occ* c, schema_op_rec* r)
{
    if (c->echec) return;
    contexte_module* ctx = c->source->ctx;
    erreur_cadre cadre(ctx);
    hmem ordre = 0;
    try {
        if (r->mode != SOP_FICHIER_DEPOT) progres(c, 1, int32_t(copie_occ_compter(c)));
        ordre = colls_ordre_cles(ctx, 1, 2);
        for (uint32_t i = 0; i < vec_get_nb(ctx, ordre) && !c->echec; ++i) {
            const meta_coll* k = nullptr;
            vec_trf(ctx, ordre, i, &k);
            const meta_comp* g = k->pmcomp;
            if (!copie_occ_ligne_de(c, g)) continue;
            const meta_coll* recherche = k;
            if (g == mf::comp_si("sgbd")) {
                /* DBMS definitions are found by their identifier under the project. */
                if (const meta_coll* par_id =
                        bd_find_pmcoll(ctx, mf::attr("projet", "les_sgbd"), mf::attr("sgbd", "id"), 1, nullptr))
                    recherche = par_id;
            }
            apparieur m;
            apparieur_init(&m, c->source, c->cible, recherche,
                           (g->flags & COMP_NIVEAU_PROJET) ? &schema_copie_cle_racine : nullptr, r);
            a_la_sortie liberer([&] { apparieur_liberer(&m); });
            ii o{};
            copie_occ_enum e;
            copie_occ_enum_debut(&e, c, g, &o);
            while (copie_occ_enum_suivant(&e)) {
                if (bd_pii_get_info(c->source, &o) != 0) continue;
                ii candidat{};
                if (g->pmetoile) apparieur_chercher(&m, &o, &candidat);
                schema_copie_homologue_choisir(r, g, &o, ii_est_nul(&candidat) ? nullptr : &candidat);
                progres(c, 2, 0);
            }
            copie_occ_enum_fin(&e);
        }
        vec_liberer(ctx, ordre);
        ordre = 0;
        if (r->mode != SOP_FICHIER_DEPOT && !c->echec) progres(c, 3, 0);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor&) {
        on_error_pop(ctx, &cadre);
        if (ordre) vec_liberer(ctx, ordre);
        c->echec = 1;
        cadre.remettre();
    }
    data_base_switch(c->source);
}
