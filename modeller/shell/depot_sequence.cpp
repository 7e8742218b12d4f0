/*
** modeller/shell/depot_sequence.cpp  --  the `sequence` of a new member: the last one's plus a step
**
** Members are numbered start, start + step, ... so that a member can be put
** between two others without renumbering; sequences are 16-bit, so a
** collection that reaches the top is renumbered before the new value is taken.
**
** Interface (depot_aides.h):  sequence_suivante, sequence_suivante_defaut
**            (shell_int.h):   sequence_suivante_oublier
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "repository/store/meta_image.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace {

/* The universal "sequence" attribute of the current meta-model.  Dropped at
** the end of each run: a meta-model loaded by the next run may land at the
** address of the one freed, and the address alone would then keep a
** record that went with it. */
meta_attr_uniq* g_uniq = nullptr;
uint64_t g_serie = 0;     /* of the meta-model g_uniq belongs to */

/* The candidate to follow: the last member, or the last whose member
** attribute equals `apres`.  1 with it in `sortie`. */
bool candidat(bd_base* base, const ii* proprietaire, const meta_coll* coll, const meta_attr* membre,
              const bd_valeur* apres, ii* sortie)
{
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, II_ENUM_COLL | II_ENUM_ARRIERE, proprietaire, coll, &x);
    bool trouve = false;
    while (!trouve && ii_enum_suivant(&e)) {
        if (!apres || !membre) {
            trouve = true;
        } else {
            bd_valeur v{};
            bdut_consulter(base, &x, membre, &v);
            trouve = bd_compare(base->ctx, &v, apres) == 0;
            bd_mem_incr_decr(base->ctx, &v, 0);
        }
        if (trouve) *sortie = x;
    }
    ii_enum_fin(&e);
    return trouve;
}

}  // namespace

void sequence_suivante(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* membre,
                       const bd_valeur* apres, const meta_attr* sequence, uint32_t debut, uint32_t pas,
                       bd_valeur* sortie)
{
    contexte_module* ctx = base->ctx;
    const meta_comp* membres = collection->pmdir ? collection->pmdir->pmcomp_dest : nullptr;
    if (!sequence && membres) {
        const meta_modele* mm = meta_courant(ctx);
        if (!g_uniq || !mm || mm->serie != g_serie) {
            g_serie = mm ? mm->serie : 0;
            g_uniq = bd_find_pmattr_uniq_tf(ctx, "sequence", BD_FILTRE_TOUS);
        }
        if (g_uniq) sequence = bd_find_pmattr_tf(ctx, membres, g_uniq, bd_tool_filter(ctx));
    }
    if (!sequence) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no sequence", membres ? membres->nom : "?");
    const meta_coll* coll = membre ? bd_find_pmcoll(ctx, collection, membre, 1, sequence, 1, nullptr)
                                   : bd_find_pmcoll(ctx, collection, sequence, 1, nullptr);
    if (!coll) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no ordered collection", sequence->nom);
    uint32_t valeur = debut;
    ii dernier{};
    if (candidat(base, proprietaire, coll, membre, apres, &dernier)) {
        bd_valeur s{};
        bdut_consulter(base, &dernier, sequence, &s);
        if (!(s.flags & BD_VAL_NUL)) {
            valeur = shell::entier_de(s) + pas;
            if (valeur >= BD_SEQ_MAX) {
                bdut_renum_aux(base, proprietaire, coll, sequence, debut, pas, 0);
                bd_valeur r{};
                bdut_consulter(base, &dernier, sequence, &r);
                valeur = shell::entier_de(r) + pas;
            }
        }
    }
    *sortie = bd_valeur{};
    sortie->type = bd_pmtype_from_numero(ctx, 9501);
    std::memcpy(bd_val(sortie), &valeur, std::min<size_t>(sizeof valeur, sortie->type->longueur));
}

void sequence_suivante_oublier()
{
    g_uniq = nullptr;
    g_serie = 0;
}

void sequence_suivante_defaut(bd_base* base, const ii* proprietaire, const meta_attr* collection, bd_valeur* sortie)
{
    sequence_suivante(base, proprietaire, collection, nullptr, nullptr, nullptr, 10, 10, sortie);
}
