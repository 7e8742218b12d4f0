/*
** repository/api/bd_prog_programme.cpp  --  query programs: the operation table, life and copies of a program
**
** Programs are compiled once and kept for the session (the value interface
** holds hundreds), so a program is a few blocks made at compile time and a
** run block made by its first run; copies exist only while runs of one
** program overlap, and stay chained to it until it is released.
**
** Interface (bd.h):  bd_libere, bd_prog_invalide, bd_prog_nb_arg, bd_prog_pm_from_arg,
**                    bd_copie, bd_append, bd_prog_standard
** Interface (bd_prog_int.h):  bd_operations, bd_prog_creer, bd_prog_copier, bd_prog_detruire,
**                    bd_prog_init, bd_prog_exit, bd_prog_base_courante, bd_prog_dans_transaction
** Calls:  bd_prog_compiler.cpp (the standard programs), bd_prog_executer.cpp (ending runs),
**         platform/base (mm, vec)
*/
#include "repository/api/bd_prog_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t TAG_PROGRAMME = tag4("BDPG");

constexpr uint16_t g(uint32_t a, uint32_t b = 0, uint32_t c = 0) { return uint16_t(a | b << 3 | c << 6); }
constexpr uint32_t E = BD_GENRE_ENTREE, C = BD_GENRE_COMP, A = BD_GENRE_ATTR, L = BD_GENRE_COLL,
                   T = BD_GENRE_TYPE, S = BD_GENRE_SORTIE;

/* The value slots' references: a constant holds one to its handles. */
void references_constantes(contexte_module* ctx, bd_programme* p, uint32_t mode)
{
    for (uint32_t i = 0; i < p->nb_cte; ++i) bd_mem_incr_decr(ctx, &p->slots[i], mode);
}

} // namespace

const bd_op_desc bd_operations[BD_NB_OPERATIONS] = {
    {2, "bd_ajouter", g(S, C)},
    {1, "bd_detruire", g(E)},
    {3, "bd_consulter", g(E, A, S)},
    {3, "bd_is_null", g(E, A, S)},
    {1, "bd_is_chunk", g(E)},
    {2, "bd_get_chunk", g(E, S)},
    {3, "bd_modifier", g(E, A, E)},
    {3, "bd_join", g(E, A, S)},
    {0, "bd_outer", 0},
    {0, "bd_reverse", 0},
    {3, "bd_sjoin", g(E, L, S)},
    {2, "bd_stable", g(L, S)},
    {3, "bd_table", g(E, C, S)},
    {3, "bd_cmp", g(E, E, E)},
    {2, "bd_eq", g(E, E)},
    {2, "bd_ne", g(E, E)},
    {2, "bd_ge", g(E, E)},
    {2, "bd_gt", g(E, E)},
    {2, "bd_le", g(E, E)},
    {2, "bd_lt", g(E, E)},
    {2, "bd_like", g(E, E)},
    {0, "bd_and", 0},
    {0, "bd_or", 0},
    {0, "bd_not", 0},
    {1, "bd_asc", g(E)},
    {1, "bd_desc", g(E)},
    {0, "bd_sera_maj", 0},
    {3, "bd_cast", g(S, T, E)},
    {2, "bd_dupl", g(S, E)},
    {0, "bd_continue", 0},
    {3, "bd_get_ii_hier", g(E, C, S)},
};

bd_programme* bd_prog_creer(contexte_module* ctx)
{
    hmem h = mm_alloc(ctx, TAG_PROGRAMME, sizeof(bd_programme), 1);
    auto* p = new (mm_lock(ctx, h)) bd_programme();
    p->h_propre = h;
    p->original = p;
    p->dernier_enum = -1;
    return p;
}

bd_programme* bd_prog_copier(contexte_module* ctx, bd_programme* prog)
{
    bd_programme* p = bd_prog_creer(ctx);
    hmem h = p->h_propre;
    std::memcpy(static_cast<void*>(p), prog, sizeof *p);
    p->h_propre = h;
    p->copie = nullptr;
    p->original = prog->original;
    p->flags = prog->flags & ~PROG_EN_COURS;
    p->cellule = nullptr;
    p->h_run = 0;
    p->enums = nullptr;
    p->pile = p->zone_sauve = nullptr;
    p->vars = nullptr;
    p->possede = nullptr;
    p->base = nullptr;
    p->h_corps = 0;
    try {
        erreur_cadre cadre(ctx);
        if (prog->h_corps) {
            p->h_corps = mm_copy(ctx, prog->h_corps);
            auto* corps = static_cast<char*>(mm_lock(ctx, p->h_corps));
            p->ops = reinterpret_cast<bd_operation*>(corps);
            p->slots = reinterpret_cast<bd_valeur*>(corps + (reinterpret_cast<char*>(prog->slots) -
                                                              reinterpret_cast<char*>(prog->ops)));
            references_constantes(ctx, p, 1);
        }
    } catch (const erreur_qor&) {
        bd_prog_detruire(ctx, p);
        throw;
    }
    bd_programme* dernier = prog->original;
    while (dernier->copie) dernier = dernier->copie;
    dernier->copie = p;
    return p;
}

void bd_prog_detruire(contexte_module* ctx, bd_programme* p)
{
    if (!p) return;
    if (p->flags & PROG_EN_COURS) bd_prog_terminer(p, false);
    if (p->h_run) {
        for (uint32_t i = 0; i < p->nb_enum; ++i) p->enums[i].~bd_enum_run();
        mm_unlock(ctx, p->h_run);
        mm_decr_refc(ctx, p->h_run);
    }
    if (p->h_corps) {
        references_constantes(ctx, p, 0);
        mm_unlock(ctx, p->h_corps);
        mm_decr_refc(ctx, p->h_corps);
    }
    /* A program abandoned while compiling still holds its work vectors. */
    if (p->c_cte) {
        for (uint32_t i = 0; i < vec_get_nb(ctx, p->c_cte); ++i)
            bd_mem_incr_decr(ctx, static_cast<bd_valeur*>(vec_get_ptr(ctx, p->c_cte, i)), 0);
        vec_liberer(ctx, p->c_cte);
    }
    if (p->c_ops) vec_liberer(ctx, p->c_ops);
    if (p->c_tmp) vec_liberer(ctx, p->c_tmp);
    hmem h = p->h_propre;
    p->~bd_programme();
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

void bd_libere(contexte_module* ctx, bd_programme* prog)
{
    if (!prog) return;
    bd_programme* p = prog->original;
    while (p) {
        bd_programme* suivant = p->copie;
        bd_prog_detruire(ctx, p);
        p = suivant;
    }
}

uint32_t bd_prog_invalide(contexte_module* ctx, bd_programme* prog)
{
    if (!prog) return 1;
    bd_contexte* bd = bd_contexte_de(ctx);
    /* The address alone is not enough: a meta-model loaded after the
    ** program's was unloaded may take its address, not its records'.  Any
    ** load or unload since then makes the caller compile again. */
    if (prog->meta == bd->meta_courant && prog->meta_serie == bd->meta_serie) return 0;
    bd_libere(ctx, prog);
    return 1;
}

uint32_t bd_prog_nb_arg(contexte_module*, const bd_programme* prog)
{
    return prog ? prog->nb_args : 0;
}

const void* bd_prog_pm_from_arg(contexte_module*, const bd_programme* prog, uintptr_t argument)
{
    if (!prog) return nullptr;
    for (uint32_t i = 0; i < prog->nb_ops; ++i) {
        const bd_operation& op = prog->ops[i];
        uint32_t n = bd_operations[op.code].nb;
        /* The first operand has nothing before it: it pairs with nothing. */
        for (uint32_t k = 1; k < n; ++k)
            if (op.operandes[k] == argument && op.operandes[k - 1])
                return reinterpret_cast<const void*>(op.operandes[k - 1]);
    }
    return nullptr;
}

bd_programme* bd_copie(contexte_module*, bd_programme* prog)
{
    return prog;
}

bd_programme* bd_append(contexte_module* ctx, bd_programme* prog)
{
    return bd_copie(ctx, prog);
}

bd_programme* bd_prog_standard(contexte_module* ctx, uint32_t quel)
{
    if (quel >= 4) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no such standard program");
    return bd_contexte_de(ctx)->progs_standard[quel];
}

void bd_prog_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    const int32_t codes[4] = {BD_OP_AJOUTER, BD_OP_CONSULTER, BD_OP_JOIN, BD_OP_SJOIN};
    for (uint32_t i = 0; i < 4; ++i) {
        bd_ouvrir(ctx, &bd->progs_standard[i]);
        if (codes[i] == BD_OP_AJOUTER) bd_global(ctx, codes[i], bd_arg(0), bd_arg(1));
        else bd_global(ctx, codes[i], bd_arg(0), bd_arg(1), bd_arg(2));
        bd_fermer(ctx);
    }
}

void bd_prog_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd) return;
    bd_prog_abandonner(ctx);
    for (bd_programme*& p : bd->progs_standard) {
        bd_libere(ctx, p);
        p = nullptr;
    }
}

bd_base* bd_prog_base_courante(contexte_module* ctx)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no current repository database");
    return base;
}

bool bd_prog_dans_transaction(const bd_base* base)
{
    return base->trans_etat >= BD_ETAT_NOMMEE && base->trans_etat != BD_ETAT_ECHEC;
}
