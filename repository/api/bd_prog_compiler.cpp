/*
** repository/api/bd_prog_compiler.cpp  --  query programs: compiling (bd_ouvrir, bd_global, bd_fermer)
**
** A program is compiled once and run thousands of times, so every decision
** that does not depend on the run's arguments is taken here: attribute
** names resolved, reads of links turned into joins, choice points, the
** condition stack's depth and save area, temporaries numbered, and each
** operand's variable.  Compiling a program of a dozen operations allocates
** a handful of blocks, none of them again at run time.
**
** Interface (bd.h):  bd_ouvrir, bd_global (recording), bd_constant, bd_prog_de_maj, bd_fermer,
**                    bd_fermer_et_lire
** Interface (bd_prog_int.h):  bd_prog_abandonner
** Calls:  bd_prog_programme.cpp, bd_prog_executer.cpp, bd_prog_operations.cpp (bd_global at once),
**         lookups, platform/base (vec, mm)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_prog_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstdarg>
#include <cstring>

/* The immediate form of bd_global (bd_prog_operations.cpp). */
uintptr_t bd_prog_immediat(contexte_module* ctx, int32_t code, const uintptr_t* operandes);

namespace {

constexpr uint32_t TAG_CORPS = tag4("BDPG");

bd_programme* en_construction(contexte_module* ctx)
{
    bd_programme* p = bd_contexte_de(ctx)->prog_construction;
    if (!p) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no query program is being compiled");
    return p;
}

/* Drops the program under construction after an error, clearing the
** caller's cell, which would otherwise name a freed program. */
void abandonner_apres_erreur(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (bd && bd->prog_construction && bd->prog_construction->cellule) *bd->prog_construction->cellule = nullptr;
    bd_prog_abandonner(ctx);
}

/* Runs a step of the compilation; an error abandons the program before it goes on. */
template <class F>
auto etape(contexte_module* ctx, F f)
{
    try {
        erreur_cadre cadre(ctx);
        return f();
    } catch (const erreur_qor&) {
        abandonner_apres_erreur(ctx);
        throw;
    }
}

/* An error raised by the caller's own code between bd_ouvrir and bd_fermer
** unwinds the caller's frame: the program goes with it, so that the next
** bd_global is done at once instead of being recorded into it. */
void echapper(contexte_module* ctx, void* programme)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (bd && bd->prog_construction == programme) {
        bd->prog_construction->echappement = 0;
        abandonner_apres_erreur(ctx);
    }
}

/* A dynamic attribute of one of the open databases.  Looked up by address:
** an operand may also be an attribute's name, whose text cannot be read as
** a record. */
bool dynamique_connu(contexte_module* ctx, const void* p)
{
    for (uint32_t i = 0; i < data_base_nb(ctx); ++i) {
        bd_base* b = data_base_de(ctx, i);
        if (!b || !b->occ) continue;
        for (const bd_attr_dyn* d : b->occ->attributs)
            if (static_cast<const void*>(&d->attr) == p) return true;
    }
    return false;
}

/* Whether an attribute operand names a link, and a link to one at most; a
** universal attribute by its carriers. */
struct lien_info {
    bool lien;
    bool unique;
};
lien_info lien_de_attr(contexte_module* ctx, uintptr_t op)
{
    if (bd_est_variable(op)) return {false, false};
    auto* p = reinterpret_cast<const void*>(op);
    auto un = [](const meta_attr* a) -> lien_info {
        bool lien = (a->sequence & SEQ_LIEN) || (a->pmtype && (a->pmtype->flags & TYPE_LIEN));
        return {lien, lien && (a->sequence & SEQ_MAX_1)};
    };
    if (is_good_pm(ctx, p, MC_attr) || dynamique_connu(ctx, p)) return un(static_cast<const meta_attr*>(p));
    if (is_good_pm(ctx, p, MC_attr_uniq)) {
        const auto* u = static_cast<const meta_attr_uniq*>(p);
        if (!u->ppmattr.nb()) return {false, false};
        lien_info r = un(u->ppmattr[0]);
        for (const meta_attr* a : u->ppmattr) r.unique = r.unique && un(a).unique;
        return r;
    }
    return {false, false};
}

uintptr_t resoudre_attribut(contexte_module* ctx, uintptr_t op)
{
    if (bd_est_variable(op) || !op) return op;
    auto* p = reinterpret_cast<const void*>(op);
    if (is_good_pm(ctx, p, MC_attr) || is_good_pm(ctx, p, MC_attr_uniq) || is_good_pm(ctx, p, MC_attr_calc) ||
        dynamique_connu(ctx, p))
        return op;
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx, static_cast<const char*>(p), bd_tool_filter(ctx));
    if (!u) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no attribute of that name", static_cast<const char*>(p));
    return reinterpret_cast<uintptr_t>(u);
}

/* Numbers a temporary by its first use. */
uintptr_t temporaire(contexte_module* ctx, bd_programme* p, uintptr_t code)
{
    uint32_t c = uint32_t(code);
    int32_t i = vec_trouver(ctx, p->c_tmp, &c);
    if (i < 0) i = int32_t(vec_inserer(ctx, p->c_tmp, -1, &c));
    return BD_VAR_TMP + uint32_t(i);
}

void enregistrer(contexte_module* ctx, bd_programme* p, int32_t code, const uintptr_t* operandes)
{
    uint32_t nb_ops = vec_get_nb(ctx, p->c_ops);
    if (code == BD_OP_OUTER || code == BD_OP_REVERSE) {
        if (!nb_ops) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "bd_outer and bd_reverse modify an operation");
        auto* prec = static_cast<bd_operation*>(vec_get_ptr(ctx, p->c_ops, nb_ops - 1));
        prec->flags_enum |= code == BD_OP_OUTER ? ENUM_OUTER : ENUM_ARRIERE;
        return;
    }
    bd_operation op{};
    op.code = code;
    op.precedent = -1;
    op.rang_enum = -1;
    uint32_t n = bd_operations[code].nb;
    for (uint32_t i = 0; i < n; ++i) op.operandes[i] = operandes[i];
    if (code == BD_OP_CONSULTER || code == BD_OP_IS_NULL || code == BD_OP_MODIFIER || code == BD_OP_JOIN) {
        op.operandes[1] = resoudre_attribut(ctx, op.operandes[1]);
        if (!op.operandes[1]) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no attribute given");
    }
    lien_info li = lien_de_attr(ctx, op.operandes[1]);
    if ((code == BD_OP_CONSULTER || code == BD_OP_IS_NULL) && li.lien) op.code = code = BD_OP_JOIN;

    for (uint32_t i = 0; i < n; ++i) {
        uintptr_t& o = op.operandes[i];
        if (!bd_est_variable(o)) continue;
        uintptr_t genre = o & 0xFFFF0000u;
        if (genre == BD_VAR_TMP) o = temporaire(ctx, p, o);
        else if (genre == BD_VAR_ARG) p->max_arg = std::max(p->max_arg, uint32_t(o & 0xFFFF) + 1);
        else if (genre == BD_VAR_CTE) {
            if ((o & 0xFFFF) == 0 || (o & 0xFFFF) > vec_get_nb(ctx, p->c_cte))
                raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no such constant");
        } else {
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "not a variable code");
        }
    }

    switch (code) {
    case BD_OP_AJOUTER: case BD_OP_DETRUIRE: case BD_OP_MODIFIER:
        p->flags |= PROG_MAJ;
        break;
    case BD_OP_SERA_MAJ:
        p->flags |= PROG_TRANS;
        break;
    default:
        break;
    }
    op.profondeur = p->prof;
    switch (code) {
    case BD_OP_IS_CHUNK: case BD_OP_CMP: case BD_OP_EQ: case BD_OP_NE: case BD_OP_GE: case BD_OP_GT:
    case BD_OP_LE: case BD_OP_LT: case BD_OP_LIKE: case BD_OP_GET_II_HIER:
        ++p->prof;
        p->pousse = 1;
        p->prof_max = std::max(p->prof_max, p->prof);
        break;
    case BD_OP_AND: case BD_OP_OR:
        if (p->prof < 2) p->desequilibre = 1;
        if (p->prof) --p->prof;
        break;
    case BD_OP_NOT:
        if (!p->prof) p->desequilibre = 1;
        break;
    default:
        break;
    }
    if (code == BD_OP_JOIN && !li.unique) op.flags_enum = 0, op.enumere = 1;
    if (code == BD_OP_SJOIN) op.flags_enum = ENUM_SJOIN, op.enumere = 1;
    if (code == BD_OP_STABLE) op.flags_enum = ENUM_COLL, op.enumere = 1;
    if (code == BD_OP_TABLE) op.flags_enum = ENUM_TABLE, op.enumere = 1;
    if (op.enumere) {
        op.sauve = p->taille_sauve;
        p->taille_sauve += p->prof;
    }
    vec_inserer(ctx, p->c_ops, -1, &op);
}

/* Lays the compiled program out in its body block. */
void assembler(contexte_module* ctx, bd_programme* p)
{
    p->nb_ops = vec_get_nb(ctx, p->c_ops);
    p->nb_cte = vec_get_nb(ctx, p->c_cte);
    p->nb_tmp = vec_get_nb(ctx, p->c_tmp);
    p->nb_args = p->max_arg;
    if (!p->prof_max) p->prof_max = 1;
    size_t t_ops = sizeof(bd_operation) * p->nb_ops;
    size_t t_slots = sizeof(bd_valeur) * (p->nb_cte + p->nb_tmp);
    p->h_corps = mm_alloc(ctx, TAG_CORPS, t_ops + t_slots ? t_ops + t_slots : 1, 1);
    auto* corps = static_cast<char*>(mm_lock(ctx, p->h_corps));
    p->ops = reinterpret_cast<bd_operation*>(corps);
    p->slots = reinterpret_cast<bd_valeur*>(corps + t_ops);
    for (uint32_t i = 0; i < p->nb_ops; ++i) vec_trf(ctx, p->c_ops, i, &p->ops[i]);
    /* The constants' references pass from the work vector to the slots. */
    for (uint32_t i = 0; i < p->nb_cte; ++i) vec_trf(ctx, p->c_cte, i, &p->slots[i]);
    vec_liberer(ctx, p->c_cte);
    p->c_cte = 0;

    int32_t precedent = -1, rang = 0;
    for (uint32_t i = 0; i < p->nb_ops; ++i) {
        bd_operation& op = p->ops[i];
        op.precedent = precedent;
        if (op.enumere) {
            precedent = int32_t(i);
            op.rang_enum = rang++;
        }
        for (uint32_t k = 0; k < 3; ++k) {
            uintptr_t o = op.operandes[k];
            op.vars[k] = -1;
            if (k >= bd_operations[op.code].nb || !bd_est_variable(o)) continue;
            uint32_t n = uint32_t(o & 0xFFFF);
            if ((o & 0xFFFF0000u) == BD_VAR_ARG) op.vars[k] = int32_t(n);
            else if ((o & 0xFFFF0000u) == BD_VAR_TMP) op.vars[k] = int32_t(p->nb_args + n);
        }
    }
    p->nb_enum = uint32_t(rang);
    p->dernier_enum = precedent;
    vec_liberer(ctx, p->c_ops);
    vec_liberer(ctx, p->c_tmp);
    p->c_ops = p->c_tmp = 0;
}

} // namespace

void bd_prog_abandonner(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd || !bd->prog_construction) return;
    bd_programme* p = bd->prog_construction;
    bd->prog_construction = nullptr;
    err_echappement_retirer(ctx, p->echappement);
    bd_prog_detruire(ctx, p);
}

void bd_ouvrir(contexte_module* ctx, bd_programme** cellule)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    /* One left behind by an error that escaped between two calls. */
    bd_prog_abandonner(ctx);
    bd_programme* p = bd_prog_creer(ctx);
    bd->prog_construction = p;
    etape(ctx, [&] {
        p->meta = bd->meta_courant;
        p->meta_serie = bd->meta_serie;
        vec_allouer(ctx, &p->c_ops, 0, sizeof(bd_operation), 16, 0);
        vec_allouer(ctx, &p->c_cte, 0, sizeof(bd_valeur), 8, 0);
        vec_allouer(ctx, &p->c_tmp, 0, sizeof(uint32_t), 8, 0);
        return 0;
    });
    if (cellule) {
        p->flags |= PROG_GARDE;
        p->cellule = cellule;
        *cellule = p;
    }
    p->echappement = err_echappement_pousser(ctx, &echapper, p);
}

uintptr_t bd_global(contexte_module* ctx, int32_t code, ...)
{
    if (code < 0 || code >= BD_NB_OPERATIONS) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no such operation");
    uintptr_t operandes[3] = {};
    va_list ap;
    va_start(ap, code);
    for (uint32_t i = 0; i < bd_operations[code].nb; ++i) operandes[i] = va_arg(ap, uintptr_t);
    va_end(ap);
    bd_programme* p = bd_contexte_de(ctx)->prog_construction;
    if (!p) return bd_prog_immediat(ctx, code, operandes);
    etape(ctx, [&] {
        enregistrer(ctx, p, code, operandes);
        return 0;
    });
    return 0;
}

uintptr_t bd_constant(contexte_module* ctx, const bd_valeur* valeur)
{
    bd_programme* p = en_construction(ctx);
    return etape(ctx, [&] {
        bd_valeur v{};
        v.flags = valeur->flags;
        v.type = valeur->type;
        uint32_t n = valeur->type ? 2u * valeur->type->longueur : 0u;
        std::memcpy(v.octets, valeur->octets, n);
        uint32_t i = vec_inserer(ctx, p->c_cte, -1, &v);
        bd_mem_incr_decr(ctx, &v, 1);
        return BD_VAR_CTE + i + 1;
    });
}

void bd_prog_de_maj(contexte_module* ctx)
{
    en_construction(ctx)->flags |= PROG_MAJ;
}

bd_programme* bd_fermer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_programme* p = en_construction(ctx);
    etape(ctx, [&] {
        if ((p->pousse && p->prof != 1) || p->desequilibre)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "unbalanced conditions in a query program");
        assembler(ctx, p);
        return 0;
    });
    bd->prog_construction = nullptr;
    err_echappement_retirer(ctx, p->echappement);
    p->echappement = 0;
    if (p->flags & PROG_GARDE) {
        *p->cellule = p;
        return nullptr;
    }
    /* Not kept: run once, now, on the current database. */
    bd_base* base = data_base_courante(ctx);
    if (!base) {
        bd_libere(ctx, p);
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no current repository database");
    }
    return bd_exec_indirect(base, p, nullptr);
}

uint32_t bd_fermer_et_lire(bd_base* base)
{
    data_base_switch(base);
    bd_programme* run = bd_fermer(base->ctx);
    if (!run) return 0;
    bd_run_garde garde(run);
    return bd_suivant(run);
}
