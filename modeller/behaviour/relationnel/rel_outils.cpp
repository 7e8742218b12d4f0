/*
** modeller/behaviour/relationnel/rel_outils.cpp  --  the reads and writes the folder's rules share
**
** Interface (rel_int.h):  rel::C, rel::A, rel::texte_ecrire, rel::texte_si_nul, rel::vrai,
**                         rel::lien_ou_ancien, rel::change_dans_transaction, rel::creer,
**                         rel::sequence_suivante_de, rel::numeroter, rel::mode_newera, rel::mode_delphi
*/
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/shell/depot_aides.h"

#include <cstring>

namespace rel {

// Turns names into meta-model entries and wraps repository reads and writes so that the folder's
// triggers can run again without logging a change twice. Writers compare with the stored value or
// test for null first, and return before touching the base when nothing would change. Numbering
// builds on the same null test: it follows the member's link to its owner, then asks for the next
// number in that owner's collection.
const meta_comp* C(const char* comp) { return bd_pmcomp_from_nom_tf(ctx(), comp, bd_tool_filter(ctx())); }

const meta_attr* A(const char* comp, const char* attr)
{
    return bd_pmattr_from_nom_tf(ctx(), C(comp), attr, bd_tool_filter(ctx()));
}

bool texte_ecrire(bd_base* b, const ii* occ, const meta_attr* a, const std::string& t, bool vide_non_nul)
{
    bool nul = false;
    std::string avant = texte(b, occ, a, &nul);
    if (t.empty() && !vide_non_nul) {
        if (nul) return false;
        return cpt::ecrire_nul(b, occ, a);
    }
    // Null and stored empty text both read as "", so `nul` must be tested too: with
    // `vide_non_nul`, an empty text still replaces a null.
    if (!nul && avant == t) return false;
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return false;
    }
    bdut_modifier(b, occ, a, &v);
    return true;
}

bool texte_si_nul(bd_base* b, const ii* occ, const meta_attr* a, const std::string& t)
{
    // An empty `t` on a null attribute also returns false, since there is nothing to write.
    if (!cpt::est_nul(b, occ, a)) return false;
    return texte_ecrire(b, occ, a, t);
}

bool vrai(bd_base* b, const ii* occ, const meta_attr* a, bool* nul)
{
    bool n = false;
    uint32_t v = cpt::lire_entier(b, occ, a, &n);
    if (nul) *nul = n;
    return !n && v != 0;
}

bool lien_ou_ancien(bd_base* b, const ii* occ, const meta_attr* a, ii* sortie)
{
    // An occurrence that still exists but whose link is now null also falls through to the old
    // target.
    if (cpt::existe(b, occ) && cpt::lien(b, occ, a, sortie)) return true;
    return cpt::lien_ancien(b, occ, a, sortie);
}

bool change_dans_transaction(bd_base* b, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bd_log_consulter_pii(b, occ, a, &v);
    // The flag is read before the release of the value that holds it.
    bool change = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(b->ctx, &v);
    return change;
}

ii creer(bd_base* b, const meta_comp* c)
{
    ii o{};
    bdut_add(b, &o, c);
    return o;
}

uint32_t sequence_suivante_de(bd_base* b, const ii* proprietaire, const meta_attr* collection)
{
    bd_valeur v{};
    sequence_suivante_defaut(b, proprietaire, collection, &v);
    uint32_t n = 0;
    // The copy is capped at four bytes and at the type's length; a value without a type leaves `n`
    // at 0.
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type ? v.type->longueur : 0));
    bd_mem_incr_decr(b->ctx, &v, 0);
    return n;
}

void numeroter(bd_base* b, const ii* occ, const meta_attr* sequence, const meta_attr* vers_proprietaire,
               const meta_attr* collection)
{
    // This test ends the cycle when writing `sequence` fires a trigger that calls back here.
    if (!cpt::existe(b, occ) || !cpt::est_nul(b, occ, sequence)) return;
    ii proprietaire{};
    // Without an owner the sequence stays null, so a later call can still number it.
    if (!cpt::lien(b, occ, vers_proprietaire, &proprietaire)) return;
    cpt::ecrire_entier(b, occ, sequence, sequence_suivante_de(b, &proprietaire, collection));
}

bool mode_newera() { return (mode_travail & MODE_NEWERA) != 0; }
bool mode_delphi() { return (mode_travail & MODE_DELPHI) != 0; }

}  // namespace rel
