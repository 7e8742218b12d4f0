/*
** modeller/shell/depot_index.cpp  --  occurrences found through collection indexes
**
** Interface (depot_aides.h):  occ_index_trouver, occ_index_consulter, occ_index_creer_maj,
**                             pmcoll_vers_trouver, occ_lien_existe, occ_lien_trouver
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "repository/store/meta_image.h"

#include <cstring>

namespace {

/* A characteristic's values, keyed by the occurrence they belong to. */
const meta_coll* coll_valeurs()
{
    // Both statics live across calls: the collection found is reused as long as the current
    // meta-model keeps the same serie.
    static const meta_coll* c = nullptr;
    static uint64_t serie = 0;
    const meta_modele* mm = meta_courant(qor_ctx());
    // A different serie means the cached pointer belongs to another meta-model and must not be
    // used. With no current meta-model, or after a lookup that found nothing, the next call
    // searches again.
    if (!c || !mm || mm->serie != serie) {
        serie = mm ? mm->serie : 0;
        c = bd_find_pmcoll_type_ordre(qor_ctx(), shell::comp("val_car_cplt"), 1, 2);
    }
    return c;
}

}  // namespace

uint32_t occ_index_trouver(bd_base* base, const ii* caracteristique, const ii* occ, ii* sortie)
{
    // The index takes an array of pointers to its key values; the single key here is the
    // occurrence reference itself, so the array holds its address.
    const void* cles[1] = {occ};
    return bdut_find_in_index_indirect(base, caracteristique, coll_valeurs(), sortie, cles);
}

void occ_index_consulter(bd_base* base, bd_valeur* sortie, const ii* caracteristique, const ii* occ)
{
    const meta_attr* valeur = shell::attr("val_car_cplt", "valeur");
    *sortie = bd_valeur{};
    // Type and null flag are set before the search, so an occurrence without a stored value still
    // gives the caller a correctly typed null.
    sortie->type = valeur->pmtype;
    sortie->flags = BD_VAL_NUL;
    ii v{};
    if (occ_index_trouver(base, caracteristique, occ, &v)) bdut_consulter(base, &v, valeur, sortie);
}

void occ_index_creer_maj(bd_base* base, bd_valeur* valeur, const ii* caracteristique, const ii* occ,
                         const ii* projet)
{
    ii v{};
    // After this line v designates either the value found or the one just added, and the writes
    // below serve both cases.
    if (!occ_index_trouver(base, caracteristique, occ, &v)) bdut_add(base, &v, shell::comp("val_car_cplt"));
    shell::ecrire_lien(base, &v, shell::attr("val_car_cplt", "le_projet"), projet);
    shell::ecrire_lien(base, &v, shell::attr("val_car_cplt", "le_choix"), occ);
    bdut_modifier(base, &v, shell::attr("val_car_cplt", "valeur"), valeur);
    // Written last: the characteristic is the owner the lookup searches under, so a new value is
    // attached to it with its occurrence and content already in place.
    shell::ecrire_lien(base, &v, shell::attr("val_car_cplt", "le_caracter_cplt"), caracteristique);
}

const meta_coll* pmcoll_vers_trouver(contexte_module* ctx, const meta_comp* cible, const meta_comp* comp)
{
    // Ranks start at 1 and the first rank without a collection ends the search, so the lowest
    // matching rank wins.
    for (uint32_t rang = 1;; ++rang) {
        const meta_coll* c = bd_find_pmcoll_type_ordre(ctx, comp, 1, rang);
        if (!c) return nullptr;
        if (!c->ppmattr_coll.nb()) continue;
        const meta_attr* premier = c->ppmattr_coll[0]->pmattr;
        // The test asks whether cible is under the link's destination, so a link declared to a
        // more general concept matches too. A first key that is not a link is passed over.
        if (premier && premier->pmdir && premier->pmdir->pmcomp_dest &&
            bd_pmcomp_is_under_pmc2(ctx, cible, premier->pmdir->pmcomp_dest))
            return c;
    }
}

uint32_t occ_lien_trouver(bd_base* base, const meta_comp*, const ii* proprietaire, const meta_comp* autre,
                          const bd_valeur* cle, ii* sortie)
{
    contexte_module* ctx = base->ctx;
    // When the concept has this collection, its answer is final, even if nothing is found; the
    // scan below serves only concepts without it.
    if (const meta_coll* c = bd_find_pmcoll_type_ordre(ctx, autre, 1, 2)) {
        const void* cles[1] = {bd_val(cle)};
        return bdut_find_in_index_indirect(base, proprietaire, c, sortie, cles);
    }
    /* Without a key collection, the owner's members compared one by one. */
    const meta_attr* nom = bd_pmattr_from_nom_tf(ctx, autre, "nom", bd_tool_filter(ctx));
    // With neither a collection nor a name attribute there is nothing to compare, which counts as
    // not found.
    if (!nom) return 0;
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, II_ENUM_COMP, proprietaire, autre, &x);
    uint32_t trouve = 0;
    while (!trouve && ii_enum_suivant(&e)) {
        bd_valeur v{};
        bdut_consulter(base, &x, nom, &v);
        if (bd_compare(ctx, &v, cle) == 0) {
            trouve = 1;
            if (sortie) *sortie = x;
        }
        // Released on each turn, match or not, because every turn reads a new value; sortie holds
        // a copy of the reference and does not depend on it.
        bd_mem_incr_decr(ctx, &v, 0);
    }
    ii_enum_fin(&e);
    return trouve;
}

int occ_lien_existe(bd_base* base, const meta_comp* comp, const ii* proprietaire, const meta_comp* autre,
                    const bd_valeur* valeur)
{
    // A null value refers to nothing, so no target can be lacking and the answer is yes without a
    // search.
    if (!valeur || (valeur->flags & BD_VAL_NUL)) return 1;
    return occ_lien_trouver(base, comp, proprietaire, autre, valeur, nullptr) ? 1 : 0;
}
