/*
** modeller/tools/index/index_programmes.cpp  --  a key's columns, its referenced table, and the repeat test
**
** The index pass and the add-ins that write relations ask whether a foreign
** key repeats one already handled in its table.  The two query programs are
** compiled into the caller's cells so that an add-in keeps them as long as
** it likes; a cell whose program went stale (another meta-model) is filled
** again.  Typical load: a table has a handful of foreign keys of a few
** columns each, so the test compares small vectors.
**
** Interface (index_generer.h):  index_prog_colonnes_preparer, comb_prog_table_ref_preparer,
**                               index_equivalent_existe
** Calls:      repository/api (query programs), platform/base (vectors)
*/
#include "modeller/tools/index/index_generer.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/vec.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

cpt::ref_attr K_MEMBRES{"combinaison", "les_comb_coln"}, K_REFERENCE{"combinaison", "le_combinaison_cv"},
    K_TABLE{"combinaison", "le_table"};
cpt::ref_attr M_SEQUENCE{"comb_coln", "sequence"}, M_COLONNE{"comb_coln", "le_colonne"};

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/* The referenced table of a combination: false when it references none. */
bool table_referencee(bd_base* base, bd_programme* prog, const ii& comb, ii* table)
{
    *table = ii{};
    return bd_exec_et_lire(base, prog, const_cast<ii*>(&comb), table) && !ii_est_nul(table);
}

std::vector<db_objet> colonnes(bd_base* base, bd_programme* prog, const ii& comb)
{
    std::vector<db_objet> v;
    ii colonne{};
    bd_run_garde run(bd_exec(base, prog, &comb, &colonne));
    while (bd_suivant(run.get()))
        if (!ii_est_nul(&colonne)) v.push_back(colonne.objet);
    return v;
}

}  // namespace

void index_prog_colonnes_preparer(bd_programme** prog)
{
    contexte_module* c = qor_ctx();
    if (*prog && !bd_prog_invalide(c, *prog)) return;
    *prog = nullptr;
    const meta_coll* ordre = bd_find_pmcoll(c, K_MEMBRES(), M_SEQUENCE(), 1, static_cast<const meta_attr*>(nullptr));
    bd_ouvrir(c, prog);
    bd_global(c, BD_OP_SJOIN, bd_arg(0), op(ordre), bd_tmp(0));
    bd_global(c, BD_OP_JOIN, bd_tmp(0), op(M_COLONNE()), bd_arg(1));
    bd_fermer(c);
}

void comb_prog_table_ref_preparer(bd_programme** prog)
{
    contexte_module* c = qor_ctx();
    if (*prog && !bd_prog_invalide(c, *prog)) return;
    *prog = nullptr;
    bd_ouvrir(c, prog);
    bd_global(c, BD_OP_JOIN, bd_arg(0), op(K_REFERENCE()), bd_tmp(0));
    bd_global(c, BD_OP_JOIN, bd_tmp(0), op(K_TABLE()), bd_arg(1));
    bd_fermer(c);
}

int index_equivalent_existe(hmem deja, const ii* comb, bd_programme** prog_table, bd_programme** prog_colonnes)
{
    contexte_module* c = qor_ctx();
    bd_base* base = data_base_courante(c);
    if (!base || !deja || ii_est_nul(comb)) return 0;
    assert(vec_get_taille(c, deja) == sizeof(ii));
    comb_prog_table_ref_preparer(prog_table);
    index_prog_colonnes_preparer(prog_colonnes);
    ii reference{};
    if (!table_referencee(base, *prog_table, *comb, &reference)) return 0;
    std::vector<db_objet> miennes = colonnes(base, *prog_colonnes, *comb);
    std::sort(miennes.begin(), miennes.end());
    uint32_t nb_miens = 0;
    bdut_nb_voisins(base, comb, K_MEMBRES(), &nb_miens);
    uint32_t nb = vec_get_nb(c, deja);
    for (uint32_t i = 0; i < nb; ++i) {
        ii autre{};
        vec_trf(c, deja, i, &autre);
        ii sa_reference{};
        if (!table_referencee(base, *prog_table, autre, &sa_reference) || sa_reference.objet != reference.objet)
            continue;
        uint32_t nb_membres = 0;
        bdut_nb_voisins(base, &autre, K_MEMBRES(), &nb_membres);
        if (nb_membres != nb_miens) continue;
        bool toutes = true;
        for (db_objet col : colonnes(base, *prog_colonnes, autre))
            if (!std::binary_search(miennes.begin(), miennes.end(), col)) {
                toutes = false;
                break;
            }
        if (toutes) return 1;
    }
    return 0;
}
