/*
** modeller/targethost/catalogue/valeurs_unifiees.cpp  --  the values a domain imposes on the columns that use it
**
** A domain whose `valeur_unif` is set decides the length, decimals, default,
** picture and case sensitivity of its columns: whatever changes on such a
** column, it takes the domain's values back.  Each value is written only
** when it differs, since this runs as an update trigger and a write of an
** equal value would fire it again.
**
** Interface (cible_hote.h):  valeurs_unifiees_propager
*/
#include "modeller/targethost/cible_hote.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"

namespace {

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool r = !(v.flags & BD_VAL_NUL) && shell::entier_de(v) != 0;
    bd_mem_incr_decr(base->ctx, &v, 0);
    return r;
}

/* The domain's attribute `de` into the column's `vers`, when they differ. */
void copier(bd_base* base, const ii* domaine, const meta_attr* de, const ii* colonne, const meta_attr* vers)
{
    bd_valeur v{}, avant{};
    bdut_consulter(base, domaine, de, &v);
    v.type = vers->pmtype;
    bdut_consulter(base, colonne, vers, &avant);
    bool egal = bd_compare(base->ctx, &avant, &v) == 0;
    bd_mem_incr_decr(base->ctx, &avant, 0);
    if (!egal) bdut_modifier(base, colonne, vers, &v);
    else bd_mem_incr_decr(base->ctx, &v, 0);
}

}  // namespace

void valeurs_unifiees_propager(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* col = t->occurrence;
    const meta_comp* colonne = shell::comp("colonne");
    if (ii_est_nul(col) || bd_pii_existe(base, col) != 1 || ii_to_pmcomp(base, col->objet) != colonne) return;
    if (vrai(base, col, shell::attr("colonne", "est_deriv_cpy"))) return;
    ii domaine{};
    if (!bdut_join(base, col, shell::attr("colonne", "le_domaine"), &domaine) || ii_est_nul(&domaine)) return;
    if (!vrai(base, &domaine, shell::attr("domaine", "valeur_unif"))) return;
    static const char* const paires[][2] = {
        {"longueur", "longueur"}, {"nb_decimale", "nb_decimale"}, {"s_val_defaut", "val_defaut"},
        {"gabarit", "gabarit"},   {"s_case_senstv", "case_senstv"},
    };
    for (const auto& p : paires) copier(base, &domaine, shell::attr("domaine", p[0]), col, shell::attr("colonne", p[1]));
}
