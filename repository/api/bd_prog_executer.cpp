/*
** repository/api/bd_prog_executer.cpp  --  query programs: runs (bd_exec, bd_suivant, bd_fin)
**
** The evaluator under every walk of a model: the value interface of the
** generators, the copies, the renumbering, the program's screens.  A run
** walks tens of thousands of rows (every column of every table), so a step
** is a switch over compiled operations with their operands already
** resolved: no lookup by name, no allocation, one trap call per read; the
** handlers of the traps are fetched once per call of bd_suivant, the
** attribute a universal one stands for once per concept met.
**
** A run is a backtracking search.  Every enumerating operation is a choice
** point: entered forwards it saves the condition words below it and takes
** its first element; entered again by backtracking it restores them and
** takes the next one; exhausted, it closes and the run backtracks to the
** choice point before it.  A result is produced when the last operation has
** run with the bottom condition word true; the next call resumes at the last
** choice point.
**
** The enumerations are ii_enum records that the run keeps open between two
** calls; runs of different programs interleave freely, so the records do
** not keep the error frame an enumeration usually holds: an error inside a
** call closes the run's enumerations itself before it goes on.
**
** Interface (bd.h):  bd_exec, bd_exec_indirect, bd_exec_et_lire, bd_exec_indirect_et_lire,
**                    bdut_count, bd_suivant, bd_fin
** Interface (bd_prog_int.h):  bd_prog_terminer
** Calls:  the traps, calc_attr.cpp, ii_enum.cpp, bdut_hier.cpp, bd_log (nested transactions),
**         bd_progress, platform/base (mm)
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_prog_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t TAG_RUN = tag4("BDPG");

size_t aligner(size_t n) { return (n + 15) & ~size_t(15); }

/* The run block, made by the program's first run. */
void preparer_run(contexte_module* ctx, bd_programme* p)
{
    if (p->h_run) return;
    uint32_t nb_vars = p->nb_args + p->nb_tmp;
    size_t t_enums = aligner(sizeof(bd_enum_run) * p->nb_enum);
    size_t t_pile = aligner(sizeof(uint32_t) * p->prof_max);
    size_t t_sauve = aligner(sizeof(uint32_t) * p->taille_sauve);
    size_t t_vars = aligner(sizeof(void*) * nb_vars);
    size_t total = t_enums + t_pile + t_sauve + t_vars + nb_vars + 1;
    p->h_run = mm_alloc(ctx, TAG_RUN, total, 1);
    auto* b = static_cast<char*>(mm_lock(ctx, p->h_run));
    p->enums = reinterpret_cast<bd_enum_run*>(b);
    for (uint32_t i = 0; i < p->nb_enum; ++i) new (&p->enums[i]) bd_enum_run();
    p->pile = reinterpret_cast<uint32_t*>(b + t_enums);
    p->zone_sauve = reinterpret_cast<uint32_t*>(b + t_enums + t_pile);
    p->vars = reinterpret_cast<void**>(b + t_enums + t_pile + t_sauve);
    p->possede = reinterpret_cast<uint8_t*>(b + t_enums + t_pile + t_sauve + t_vars);
}

void* resoudre(bd_programme* p, uintptr_t o, void* const* args)
{
    if (!bd_est_variable(o)) return reinterpret_cast<void*>(o);
    uint32_t n = uint32_t(o & 0xFFFF);
    switch (o & 0xFFFF0000u) {
    case BD_VAR_ARG: return args ? args[n] : nullptr;
    case BD_VAR_TMP: return &p->slots[p->nb_cte + n];
    case BD_VAR_CTE: return &p->slots[n - 1];
    default: return nullptr;
    }
}

uint8_t genre_attribut(contexte_module* ctx, const void* a)
{
    if (!a) return ATTR_AUCUN;
    if (is_good_pm(ctx, a, MC_attr)) return ATTR_META;
    if (is_good_pm(ctx, a, MC_attr_uniq)) return ATTR_UNIQ;
    if (is_good_pm(ctx, a, MC_attr_calc)) return ATTR_CALC;
    /* Last: the marker test reads the record. */
    return bd_attr_est_dynamique(a) ? ATTR_META : ATTR_AUCUN;
}

/* Everything a run needs from its start: operands, variables, state. */
void demarrer(bd_programme* p, bd_base* base, void* const* args)
{
    contexte_module* ctx = base->ctx;
    preparer_run(ctx, p);
    p->base = base;
    p->etat = RUN_PRET;
    p->trans_ouverte = 0;
    uint32_t nb_vars = p->nb_args + p->nb_tmp;
    for (uint32_t i = 0; i < p->nb_args; ++i) p->vars[i] = args ? args[i] : nullptr;
    for (uint32_t i = 0; i < p->nb_tmp; ++i) {
        p->vars[p->nb_args + i] = &p->slots[p->nb_cte + i];
        p->slots[p->nb_cte + i] = bd_valeur{};
        p->slots[p->nb_cte + i].flags = BD_VAL_NUL;
    }
    std::memset(p->possede, 0, nb_vars);
    for (uint32_t i = 0; i < p->nb_ops; ++i) {
        bd_operation& op = p->ops[i];
        for (uint32_t k = 0; k < bd_operations[op.code].nb; ++k) op.resolus[k] = resoudre(p, op.operandes[k], args);
        op.genre_attr = bd_op_genre(op.code, 1) == BD_GENRE_ATTR ? genre_attribut(ctx, op.resolus[1]) : uint8_t(ATTR_AUCUN);
        op.cache_comp = nullptr;
        op.cache_attr = nullptr;
    }
    for (uint32_t i = 0; i < p->nb_enum; ++i) p->enums[i].etat = ENUM_FERMEE;
    p->flags |= PROG_EN_COURS;
}

/* The handlers of the traps, fetched once per call. */
struct traps {
    bd_trap_ajouter ajouter;
    bd_trap_detruire detruire;
    bd_trap_consulter consulter;
    bd_trap_consulter is_null;
    bd_trap_is_chunk is_chunk;
    bd_trap_get_chunk get_chunk;
    bd_trap_modifier modifier;
    bd_prog_cmp like;
    void (*dupl)(contexte_module*, bd_valeur*, const bd_valeur*);
};
traps traps_de(contexte_module* ctx)
{
    return {bd_trap<bd_trap_ajouter>(ctx, BD_TRAP_AJOUTER),     bd_trap<bd_trap_detruire>(ctx, BD_TRAP_DETRUIRE),
            bd_trap<bd_trap_consulter>(ctx, BD_TRAP_CONSULTER), bd_trap<bd_trap_consulter>(ctx, BD_TRAP_IS_NULL),
            bd_trap<bd_trap_is_chunk>(ctx, BD_TRAP_IS_CHUNK),   bd_trap<bd_trap_get_chunk>(ctx, BD_TRAP_GET_CHUNK),
            bd_trap<bd_trap_modifier>(ctx, BD_TRAP_MODIFIER),   bd_trap<bd_prog_cmp>(ctx, BD_TRAP_LIKE),
            bd_trap<void (*)(contexte_module*, bd_valeur*, const bd_valeur*)>(ctx, BD_TRAP_DUPL)};
}

/* Drops the value the run owns in a variable before it is written again. */
inline void liberer_var(bd_programme* p, int32_t v)
{
    if (v >= 0 && p->possede[v]) {
        p->possede[v] = 0;
        bd_mem_incr_decr(p->base->ctx, static_cast<bd_valeur*>(p->vars[v]), 0);
    }
}

inline const ii* entree(const bd_operation& op) { return static_cast<const ii*>(op.resolus[0]); }

/* The component attribute an attribute operand stands for on the occurrence;
** null for a calculated one (in *calc).  A universal attribute that the
** occurrence's concept does not carry raises 256. */
const meta_attr* attribut_de(bd_programme* p, bd_operation& op, const ii* occ, const meta_attr_calc** calc)
{
    *calc = nullptr;
    switch (op.genre_attr) {
    case ATTR_META: return static_cast<const meta_attr*>(op.resolus[1]);
    case ATTR_CALC: *calc = static_cast<const meta_attr_calc*>(op.resolus[1]); return nullptr;
    case ATTR_UNIQ: {
        const meta_comp* comp = bd_comp_objet(p->base, occ->objet);
        if (comp != op.cache_comp || !op.cache_attr) {
            op.cache_comp = comp;
            op.cache_attr = comp ? bd_find_pmattr_tf(p->base->ctx, comp, static_cast<const meta_attr_uniq*>(op.resolus[1]),
                                                     BD_FILTRE_TOUS)
                                 : nullptr;
        }
        if (!op.cache_attr)
            raise_erreur_avec_msg(p->base->ctx, ERR_PRECONDITION, "the occurrence's concept has no such attribute",
                                  static_cast<const meta_attr_uniq*>(op.resolus[1])->nom);
        return op.cache_attr;
    }
    default:
        raise_erreur_avec_msg(p->base->ctx, ERR_PRECONDITION, "not an attribute");
    }
}

/* Pushes a condition: the first one replaces the bottom word. */
struct pile_conditions {
    uint32_t* mots;
    uint32_t n;
    void pousser(uint32_t v) { mots[n++] = v ? 1u : 0u; }
    uint32_t sommet() const { return n ? mots[n - 1] : mots[0]; }
};

/* Opens the enumeration of an operation and takes its first element. */
bool enum_debut(bd_programme* p, bd_operation& op)
{
    bd_enum_run& r = p->enums[op.rang_enum];
    ii* sortie = static_cast<ii*>(op.resolus[2]);
    const void* meta = op.resolus[1];
    const ii* source = entree(op);
    liberer_var(p, op.vars[2]);
    if (op.code == BD_OP_STABLE) {
        sortie = static_cast<ii*>(op.resolus[1]);
        meta = op.resolus[0];
        source = nullptr;
        liberer_var(p, op.vars[1]);
    } else if (ii_est_nul(source)) {
        /* No source: a null element when outer, else nothing. */
        ii_poser(sortie, 0);
        if (!(op.flags_enum & ENUM_OUTER)) return false;
        r.etat = ENUM_NUL_DONNE;
        return true;
    }
    if (op.code == BD_OP_JOIN) {
        if (op.genre_attr == ATTR_UNIQ) {
            const meta_attr_calc* calc;
            meta = attribut_de(p, op, source, &calc);
        } else if (op.genre_attr != ATTR_META) {
            raise_erreur_avec_msg(p->base->ctx, ERR_PRECONDITION, "a join follows a link attribute");
        }
    }
    ii_enum_debut(p->base, &r.e, op.flags_enum, source, meta, sortie);
    /* Runs interleave: the record keeps no frame on the error stack. */
    on_error_pop(p->base->ctx, reinterpret_cast<erreur_cadre*>(r.e.cadre));
    r.etat = ENUM_OUVERTE;
    return ii_enum_suivant(&r.e) != 0;
}

bool enum_suivant(bd_programme* p, bd_operation& op)
{
    bd_enum_run& r = p->enums[op.rang_enum];
    return r.etat == ENUM_OUVERTE && ii_enum_suivant(&r.e) != 0;
}

void enum_fermer(bd_programme* p, bd_operation& op)
{
    bd_enum_run& r = p->enums[op.rang_enum];
    if (r.etat == ENUM_OUVERTE) ii_enum_fin(&r.e);
    r.etat = ENUM_FERMEE;
}

/* A single-valued join: false when the run must backtrack. */
bool joindre_un(bd_programme* p, bd_operation& op, const traps& t)
{
    ii* sortie = static_cast<ii*>(op.resolus[2]);
    const ii* source = entree(op);
    liberer_var(p, op.vars[2]);
    db_objet cible = 0;
    if (!ii_est_nul(source)) {
        const meta_attr_calc* calc;
        const meta_attr* a = attribut_de(p, op, source, &calc);
        bd_valeur v{};
        if (calc) calc_consulter(p->base, source, calc, &v);
        else t.consulter(p->base, source, a, &v);
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&cible, bd_val(&v), sizeof cible);
    }
    ii_poser(sortie, cible);
    return cible || (op.flags_enum & ENUM_OUTER);
}

void consulter(bd_programme* p, bd_operation& op, const traps& t, bool test_nul)
{
    auto* sortie = static_cast<bd_valeur*>(op.resolus[2]);
    const ii* source = entree(op);
    liberer_var(p, op.vars[2]);
    if (ii_est_nul(source)) {
        if (op.genre_attr == ATTR_META) sortie->type = static_cast<const meta_attr*>(op.resolus[1])->pmtype;
        sortie->flags |= BD_VAL_NUL;
        return;
    }
    const meta_attr_calc* calc;
    const meta_attr* a = attribut_de(p, op, source, &calc);
    if (test_nul) {
        if (calc) {
            calc_consulter(p->base, source, calc, sortie);
            bd_mem_incr_decr(p->base->ctx, sortie, 0);
        } else {
            t.is_null(p->base, source, a, sortie);
        }
        return;
    }
    if (calc) calc_consulter(p->base, source, calc, sortie);
    else t.consulter(p->base, source, a, sortie);
    if (op.vars[2] >= 0 && !(sortie->flags & BD_VAL_NUL)) p->possede[op.vars[2]] = 1;
}

void modifier(bd_programme* p, bd_operation& op, const traps& t)
{
    const ii* occ = entree(op);
    auto* source = static_cast<bd_valeur*>(op.resolus[2]);
    const meta_attr_calc* calc;
    const meta_attr* a = attribut_de(p, op, occ, &calc);
    /* The write consumes a reference: its own, so that the value operand
    ** stays whole for the next row and for its owner. */
    bd_valeur v = *source;
    bd_mem_incr_decr(p->base->ctx, &v, 1);
    if (calc) calc_modifier(p->base, occ, calc, &v);
    else t.modifier(p->base, occ, a, &v);
}

/* Runs from where the last call stopped; 1 with a result. */
uint32_t avancer(bd_programme* p)
{
    bd_base* base = p->base;
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    const traps t = traps_de(ctx);
    bd_operation* ops = p->ops;
    const int32_t nb_ops = int32_t(p->nb_ops);
    pile_conditions pile{p->pile, 0};
    pile.mots[0] = 1;

    int32_t pc;
    bool arriere;
    if (p->etat == RUN_PRET) {
        if (!nb_ops) {
            p->etat = RUN_FINI;
            return 0;
        }
        p->etat = RUN_ACTIF;
        pc = 0;
        arriere = false;
    } else {
        pc = p->dernier_enum;
        arriere = true;
    }

    for (;;) {
        if (arriere) {
            if (pc < 0) {
                p->etat = RUN_FINI;
                return 0;
            }
            bd_operation& op = ops[pc];
            std::memcpy(pile.mots, p->zone_sauve + op.sauve, sizeof(uint32_t) * op.profondeur);
            pile.n = op.profondeur;
            if (!pile.n) pile.mots[0] = 1;
            if (enum_suivant(p, op)) {
                arriere = false;
                ++pc;
            } else {
                enum_fermer(p, op);
                pc = op.precedent;
            }
            continue;
        }
        if (pc == nb_ops) {
            if (pile.mots[0]) return 1;
            pc = p->dernier_enum;
            arriere = true;
            continue;
        }
        bd_operation& op = ops[pc];
        bool avance = true;
        switch (op.code) {
        case BD_OP_AJOUTER:
            if (pile.sommet()) {
                liberer_var(p, op.vars[0]);
                t.ajouter(base, static_cast<ii*>(op.resolus[0]), static_cast<const meta_comp*>(op.resolus[1]));
            }
            break;
        case BD_OP_DETRUIRE:
            if (pile.sommet() && !ii_est_nul(entree(op))) t.detruire(base, entree(op));
            break;
        case BD_OP_CONSULTER:
            consulter(p, op, t, false);
            break;
        case BD_OP_IS_NULL:
            consulter(p, op, t, true);
            break;
        case BD_OP_IS_CHUNK:
            pile.pousser(ii_est_nul(entree(op)) ? 0 : t.is_chunk(base, entree(op)));
            break;
        case BD_OP_GET_CHUNK: {
            ii* sortie = static_cast<ii*>(op.resolus[1]);
            liberer_var(p, op.vars[1]);
            if (ii_est_nul(entree(op))) ii_poser(sortie, 0);
            else t.get_chunk(base, entree(op), sortie);
            break;
        }
        case BD_OP_MODIFIER:
            if (pile.sommet()) modifier(p, op, t);
            break;
        case BD_OP_JOIN: case BD_OP_SJOIN: case BD_OP_STABLE: case BD_OP_TABLE:
            if (!op.enumere) {
                avance = joindre_un(p, op, t);
                break;
            }
            std::memcpy(p->zone_sauve + op.sauve, pile.mots, sizeof(uint32_t) * op.profondeur);
            if (!enum_debut(p, op)) {
                enum_fermer(p, op);
                avance = false;
            }
            break;
        case BD_OP_CMP: {
            auto f = reinterpret_cast<bd_prog_cmp>(op.resolus[0]);
            pile.pousser(f(ctx, static_cast<const bd_valeur*>(op.resolus[1]), static_cast<const bd_valeur*>(op.resolus[2])));
            break;
        }
        case BD_OP_EQ: case BD_OP_NE: case BD_OP_GE: case BD_OP_GT: case BD_OP_LE: case BD_OP_LT: {
            int c = bd_compare(ctx, static_cast<const bd_valeur*>(op.resolus[0]), static_cast<const bd_valeur*>(op.resolus[1]));
            bool r = op.code == BD_OP_EQ ? c == 0 : op.code == BD_OP_NE ? c != 0 : op.code == BD_OP_GE ? c >= 0
                   : op.code == BD_OP_GT ? c > 0 : op.code == BD_OP_LE ? c <= 0 : c < 0;
            pile.pousser(r);
            break;
        }
        case BD_OP_LIKE:
            pile.pousser(t.like(ctx, static_cast<const bd_valeur*>(op.resolus[0]), static_cast<const bd_valeur*>(op.resolus[1])));
            break;
        case BD_OP_AND: case BD_OP_OR: {
            uint32_t b = pile.mots[--pile.n];
            uint32_t& a = pile.mots[pile.n - 1];
            a = op.code == BD_OP_AND ? (a && b) : (a || b);
            break;
        }
        case BD_OP_NOT: {
            uint32_t& a = pile.mots[pile.n ? pile.n - 1 : 0];
            a = !a;
            break;
        }
        case BD_OP_CAST: case BD_OP_DUPL: {
            auto* sortie = static_cast<bd_valeur*>(op.resolus[0]);
            liberer_var(p, op.vars[0]);
            t.dupl(ctx, sortie, static_cast<const bd_valeur*>(op.resolus[op.code == BD_OP_CAST ? 2 : 1]));
            if (op.code == BD_OP_CAST) {
                sortie->type = static_cast<const meta_type*>(op.resolus[1]);
            } else if (op.vars[0] >= 0 && !(sortie->flags & BD_VAL_NUL)) {
                /* The copy keeps its handles alive whatever becomes of its source. */
                bd_mem_incr_decr(ctx, sortie, 1);
                p->possede[op.vars[0]] = 1;
            }
            break;
        }
        case BD_OP_CONTINUE:
            avance = pile.sommet() != 0;
            break;
        case BD_OP_GET_II_HIER: {
            ii* sortie = static_cast<ii*>(op.resolus[2]);
            liberer_var(p, op.vars[2]);
            if (ii_est_nul(entree(op))) {
                ii_poser(sortie, 0);
                pile.pousser(0);
            } else {
                pile.pousser(bdut_get_ii_hier2(base, entree(op), static_cast<const meta_comp*>(op.resolus[1]), sortie));
            }
            break;
        }
        default:    /* sort markers and compile-time marks */
            break;
        }
        if (avance) {
            ++pc;
        } else {
            pc = op.precedent;
            arriere = true;
        }
    }
}

void fermer_enums(bd_programme* p)
{
    if (!p->h_run) return;
    for (uint32_t i = 0; i < p->nb_ops; ++i)
        if (p->ops[i].enumere) enum_fermer(p, p->ops[i]);
}

} // namespace

void bd_prog_terminer(bd_programme* p, bool succes)
{
    if (!(p->flags & PROG_EN_COURS)) return;
    bd_base* base = p->base;
    contexte_module* ctx = base->ctx;
    p->flags &= ~PROG_EN_COURS;
    p->etat = RUN_FINI;
    data_base_switch(base);
    fermer_enums(p);
    for (uint32_t v = 0; v < p->nb_args + p->nb_tmp; ++v) liberer_var(p, int32_t(v));
    if (p->trans_ouverte) {
        p->trans_ouverte = 0;
        if (succes) {
            bd_log_fin2(base, 0);
        } else if (base->trans_etat == BD_ETAT_NOMMEE && base->trans_profondeur > 1) {
            /* Left by an error: the caller's handler rolls the whole of it back. */
            --base->trans_profondeur;
        }
    }
    (void)ctx;
}

bd_programme* bd_exec_indirect(bd_base* base, bd_programme* prog, void* const* args)
{
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    if (!prog) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no query program");
    if (prog->c_ops || !prog->h_corps) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the query program is not compiled");
    const bool garde = prog->flags & PROG_GARDE;
    bd_programme* p = prog;
    try {
        erreur_cadre cadre(ctx);
        /* A long transaction's indicator moves on between runs; a cancel is
        ** for the transaction's own loop to act on. */
        if (bd_prog_dans_transaction(base)) (void)bd_test_progress(ctx);
        if (p->flags & PROG_EN_COURS) {
            p = prog->original;
            while (p && (p->flags & PROG_EN_COURS)) p = p->copie;
            if (!p) p = bd_prog_copier(ctx, prog);
        }
        if (!args && p->nb_args)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the query program's arguments are missing");
        if ((p->flags & (PROG_MAJ | PROG_TRANS)) && !bd_prog_dans_transaction(base))
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a query program that changes the repository runs in a transaction");
        demarrer(p, base, args);
        if (p->flags & (PROG_MAJ | PROG_TRANS)) {
            bd_log_debut_nommer(base, nullptr);
            p->trans_ouverte = 1;
        }
    } catch (const erreur_qor&) {
        if (p->flags & PROG_EN_COURS) bd_prog_terminer(p, false);
        if (!garde) bd_libere(ctx, prog);
        throw;
    }
    if (!(p->flags & PROG_MAJ)) return p;
    /* An updating program runs to its end here. */
    try {
        erreur_cadre cadre(ctx);
        while (bd_suivant(p)) {
        }
    } catch (const erreur_qor&) {
        bd_prog_terminer(p, false);
        if (!garde) bd_libere(ctx, prog);
        throw;
    }
    bd_fin(p);
    return nullptr;
}

namespace {

/* The variadic arguments of a run, on the stack for the usual counts. */
struct arguments {
    void* court[16];
    std::vector<void*> long_;
    void** p = court;
    explicit arguments(uint32_t n)
    {
        if (n > 16) {
            long_.resize(n);
            p = long_.data();
        }
    }
};

} // namespace

bd_programme* bd_exec(bd_base* base, bd_programme* prog, ...)
{
    uint32_t n = prog ? prog->nb_args : 0;
    arguments args(n);
    va_list ap;
    va_start(ap, prog);
    for (uint32_t i = 0; i < n; ++i) args.p[i] = va_arg(ap, void*);
    va_end(ap);
    return bd_exec_indirect(base, prog, args.p);
}

uint32_t bd_exec_indirect_et_lire(bd_base* base, bd_programme* prog, void* const* args)
{
    bd_programme* run = bd_exec_indirect(base, prog, args);
    if (!run) return 0;
    bd_run_garde garde(run);
    return bd_suivant(run);
}

uint32_t bd_exec_et_lire(bd_base* base, bd_programme* prog, void* arg0, void* arg1)
{
    void* args[2] = {arg0, arg1};
    return bd_exec_indirect_et_lire(base, prog, args);
}

uint32_t bdut_count(bd_base* base, bd_programme* prog, ...)
{
    uint32_t n = prog ? prog->nb_args : 0;
    arguments args(n);
    va_list ap;
    va_start(ap, prog);
    for (uint32_t i = 0; i < n; ++i) args.p[i] = va_arg(ap, void*);
    va_end(ap);
    bd_programme* run = bd_exec_indirect(base, prog, args.p);
    if (!run) return 0;
    bd_run_garde garde(run);
    uint32_t nb = 0;
    while (bd_suivant(run)) ++nb;
    return nb;
}

uint32_t bd_suivant(bd_programme* run)
{
    if (!run || !(run->flags & PROG_EN_COURS) || run->etat == RUN_FINI) return 0;
    try {
        erreur_cadre cadre(run->base->ctx);
        return avancer(run);
    } catch (const erreur_qor&) {
        fermer_enums(run);
        run->etat = RUN_FINI;
        throw;
    }
}

void bd_fin(bd_programme* run)
{
    if (!run || !(run->flags & PROG_EN_COURS)) return;
    contexte_module* ctx = run->base->ctx;
    bool garde = run->original->flags & PROG_GARDE;
    bd_prog_terminer(run, true);
    if (!garde) bd_libere(ctx, run);
}
