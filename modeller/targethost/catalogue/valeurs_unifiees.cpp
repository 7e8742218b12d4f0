/*
** modeller/targethost/catalogue/valeurs_unifiees.cpp  --  the values a domain imposes on the columns that use it
**
** A domain whose `valeur_unif` is set decides the length, decimals, default,
** picture and case sensitivity of its columns: whatever changes on such a
** column, it takes the domain's values back.  Each value is written only
** when it differs, since this runs as an update trigger and a write of an
** equal value would fire it again.  It fires for the creation and for each
** watched attribute of every column an import makes: names are resolved
** once per meta-model, a column's further events in the same trigger pass
** find nothing new, and the domain is looked at before anything else.  An
** import's thousands of columns share a few dozen domains, so whether a
** domain imposes its values is read once a trigger pass: no trigger writes
** that flag, only the user's own change or an import does, before the passes.
**
** Interface (cible_hote.h):  valeurs_unifiees_propager
*/
#include "modeller/targethost/cible_hote.h"
#include "modeller/behaviour/comportement.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"

#include <algorithm>
#include <vector>

namespace {

cpt::ref_comp COLONNE{"colonne"};
passe_derniere g_derniere;
cpt::ref_attr C_DERIV_CPY{"colonne", "est_deriv_cpy"}, C_DOMAINE{"colonne", "le_domaine"},
    D_UNIFORME{"domaine", "valeur_unif"};
/* Domain attribute, column attribute. */
const cpt::ref_attr PAIRES[][2] = {
    {{"domaine", "longueur"}, {"colonne", "longueur"}},
    {{"domaine", "nb_decimale"}, {"colonne", "nb_decimale"}},
    {{"domaine", "s_val_defaut"}, {"colonne", "val_defaut"}},
    {{"domaine", "gabarit"}, {"colonne", "gabarit"}},
    {{"domaine", "s_case_senstv"}, {"colonne", "case_senstv"}},
};

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool r = !(v.flags & BD_VAL_NUL) && shell::entier_de(v) != 0;
    bd_mem_incr_decr(base->ctx, &v, 0);
    return r;
}

/* Whether each domain met in the current trigger pass imposes its values. */
cpt::memo_passe<bool> g_uniformes;

bool uniforme(bd_base* base, const ii* domaine)
{
    return g_uniformes.obtenir(base, passe_numero(), domaine->objet,
                               [&] { return vrai(base, domaine, D_UNIFORME()); });
}

/* The columns this transaction's passes found with no domain, or one that
** imposes nothing: a later change of any other watched attribute finds the
** same, since only the domain's say reaches them.  A change of the domain
** link runs the rule whole, and whether a domain imposes its values stays
** as the passes found it (see above); the passes run only after the hook
** that numbers the transaction.  One bit per handle: every event of an
** import's tens of thousands of columns asks, and a hashed set of them
** cost a node each and a cache miss at nearly every question. */
struct colonnes_notees {
    uint64_t transaction = 0;
    const bd_base* base = nullptr;
    std::vector<uint64_t> bits;
    bool vide = true;

    /* Null when passes are not counted (`t` 0); emptied when the transaction
    ** or the database changes. */
    colonnes_notees* de(const bd_base* b, uint64_t t)
    {
        if (t == 0) return nullptr;
        if (transaction != t || base != b) {
            if (!vide) std::fill(bits.begin(), bits.end(), 0);
            vide = true;
            transaction = t;
            base = b;
        }
        return this;
    }
    bool contient(db_objet o) const
    {
        const size_t i = o >> 6;
        return i < bits.size() && (bits[i] >> (o & 63) & 1) != 0;
    }
    void noter(db_objet o)
    {
        const size_t i = o >> 6;
        if (i >= bits.size()) bits.resize(i + 1 + i / 2);
        bits[i] |= uint64_t(1) << (o & 63);
        vide = false;
    }
    void oublier(db_objet o)
    {
        if (const size_t i = o >> 6; i < bits.size()) bits[i] &= ~(uint64_t(1) << (o & 63));
    }
};
colonnes_notees g_sans_valeurs;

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
    if (ii_est_nul(col)) return;
    /* The column the rule last ran for in this pass: every test below would
    ** end the call too, and its further events come one after another. */
    if (passe_deja_vu(g_derniere, base, col->objet)) return;
    auto* sans_valeurs = g_sans_valeurs.de(base, transaction_numero());
    if (sans_valeurs && t->attribut && t->attribut != C_DOMAINE() && sans_valeurs->contient(col->objet)) return;
    /* Noted only now: a column passed over above may come again for its domain link. */
    passe_deja_traite(&g_derniere, base, col->objet);
    /* The walk gives the occurrence's concept with the event: no lookup. */
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, col->objet);
    if (c != COLONNE()) return;
    if (sans_valeurs) sans_valeurs->oublier(col->objet);
    if (!evenement_existe(t)) return;
    ii domaine{};
    if (!bdut_join(base, col, C_DOMAINE(), &domaine) || ii_est_nul(&domaine) || !uniforme(base, &domaine)) {
        if (sans_valeurs) sans_valeurs->noter(col->objet);
        return;
    }
    if (vrai(base, col, C_DERIV_CPY())) return;
    for (const auto& p : PAIRES) copier(base, &domaine, p[0](), col, p[1]());
}
