/*
** repository/api/repi_enum.cpp  --  enumerating the occurrences a connector word reaches
**
** A CONN declaration walks a connector once per occurrence it runs for (a
** schema's tables, each table's columns), so a compiled path is walked
** directly: one occurrence enumeration per level, opened when the level
** above yields an occurrence and ended when it runs dry, as a backtracking
** search.  The levels' enumerations nest strictly, inside one another and
** around whatever the caller runs between two steps.
**
** Interface (repi.h):  repi_enum_begin, repi_enum_next, repi_enum_end
** Calls:               ii_enum_*, bdut_consulter, bdut_join, vec_*, repi_prog_*
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <cstring>
#include <new>

namespace {

/* The walk of a compiled path. */
struct parcours {
    const repi_plan* plan = nullptr;
    bd_base* db = nullptr;
    ii depart{};
    ii sorties[REPI_PAS_MAX]{};
    ii_enum enums[REPI_PAS_MAX];
    bool ouvert[REPI_PAS_MAX]{};
    bool rendu[REPI_PAS_MAX]{};      /* a role level gave its one occurrence */
    int32_t niveau = -1;             /* the deepest level started; -1 before the first step */

    const ii* entree(int32_t k) const { return k == 0 ? &depart : &sorties[k - 1]; }

    void commencer(int32_t k)
    {
        const repi_op& op = plan->ops[k];
        rendu[k] = false;
        ii_poser(&sorties[k], 0);
        if (op.genre == REPI_OP_ROLE) return;
        uint32_t flags = op.genre == REPI_OP_SJOIN ? uint32_t(II_ENUM_COLL) : 0u;
        ii_enum_debut(db, &enums[k], flags, entree(k), op.meta, &sorties[k]);
        ouvert[k] = true;
    }

    /* The role's target when its type names the concept wanted. */
    bool role(int32_t k)
    {
        const repi_op& op = plan->ops[k];
        if (rendu[k] || ii_est_nul(entree(k))) return false;
        rendu[k] = true;
        bd_valeur type{};
        if (bdut_consulter(db, entree(k), op.type_role, &type) & BD_VAL_NUL) return false;
        uint32_t numero = 0;
        std::memcpy(&numero, bd_val(&type), sizeof numero);
        if (numero != op.numero) return false;
        return bdut_join(db, entree(k), op.meta, &sorties[k]) != 0;
    }

    bool produire(int32_t k)
    {
        if (plan->ops[k].genre == REPI_OP_ROLE) return role(k);
        for (;;) {
            if (!ii_enum_suivant(&enums[k])) return false;
            if (!ii_est_nul(&sorties[k])) return true;
        }
    }

    void finir(int32_t k)
    {
        if (ouvert[k]) {
            ouvert[k] = false;
            ii_enum_fin(&enums[k]);
        }
    }

    bool suivant()
    {
        int32_t dernier = int32_t(plan->nb) - 1;
        int32_t k = niveau;
        if (k < 0) {
            k = 0;
            commencer(0);
            niveau = 0;
        }
        for (;;) {
            if (produire(k)) {
                if (k == dernier) return true;
                commencer(++k);
                niveau = k;
            } else {
                finir(k);
                if (k == 0) {
                    niveau = -2;
                    return false;
                }
                niveau = --k;
            }
        }
    }

    void terminer()
    {
        for (int32_t k = REPI_PAS_MAX - 1; k >= 0; k--)
            finir(k);
    }
};

void poser(repi_enum* e, db_objet objet)
{
    e->sortie->type = bd_type_ii();
    ii_poser(e->sortie, objet);
}

int suivant(repi_enum* e)
{
    switch (e->genre) {
    case REPI_ENUM_UNIQUE: {
        db_objet o = db_objet(reinterpret_cast<uintptr_t>(e->etat));
        if (e->position++ || !o) return 0;
        poser(e, o);
        return 1;
    }
    case REPI_ENUM_RAPPEL:
        if (!e->rappel(e->etat, 1)) return 0;
        poser(e, e->sortie->objet);
        return 1;
    case REPI_ENUM_PROGRAMME:
        return repi_prog_suivant(e->etat);
    case REPI_ENUM_VECTEUR: {
        hmem v = hmem(reinterpret_cast<uintptr_t>(e->etat));
        if (!v || e->position >= e->nb) return 0;
        db_objet o = 0;
        vec_trf(e->db->ctx, v, e->position++, &o);
        poser(e, o);
        return 1;
    }
    case REPI_ENUM_CHEMIN: {
        auto* p = static_cast<parcours*>(e->etat);
        if (p->niveau == -2 || !p->suivant()) return 0;
        poser(e, p->sorties[p->plan->nb - 1].objet);
        return 1;
    }
    }
    return 0;
}

} // namespace

void repi_enum_begin(repi_enum* e, repi* r, int32_t fno, bd_base* db, ii* occ, ii* sortie)
{
    *e = repi_enum{};
    e->db = db;
    e->occ = occ;
    e->sortie = sortie;
    contexte_module* ctx = db->ctx;
    poser(e, 0);
    /* No frame of our own here nor in repi_enum_next: the levels' enumerations
    ** keep theirs pushed from one call to the next, and frames nest strictly. */
    try {
        if (!r || fno < 0 || fno >= r->nb_connecteurs)
            raise_erreur_avec_msg(ctx, REPI_ERR_FNO, "no connector word of that number");
        e->entree = &r->connecteurs[fno];
        const repi_entree& en = *e->entree;
        switch (en.pas[0]) {
        case REPI_PROGRAMME:
            e->genre = REPI_ENUM_PROGRAMME;
            e->etat = repi_prog_debut(db, en.mot.programme, occ, sortie);
            break;
        case REPI_RAPPEL: {
            e->rappel = reinterpret_cast<repi_conn_rappel>(en.mot.fonction);
            repi_conn_args args{nullptr, db, occ, sortie, r->metas,
                                (uint32_t(uint16_t(en.pas[1])) << 16) | uint16_t(en.pas[2]), r->user};
            e->genre = uint32_t(e->rappel(&args, 0));
            e->etat = args.etat;
            if (e->genre == REPI_ENUM_VECTEUR && e->etat)
                e->nb = vec_get_nb(ctx, hmem(reinterpret_cast<uintptr_t>(e->etat)));
            else if (e->genre != REPI_ENUM_UNIQUE && e->genre != REPI_ENUM_RAPPEL && e->genre != REPI_ENUM_VECTEUR)
                raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a connector callback answered an unknown kind", en.nom);
            break;
        }
        case REPI_CHEMIN_COMPILE: {
            e->genre = REPI_ENUM_CHEMIN;
            auto* p = new parcours;
            p->plan = en.mot.chemin_compile;
            p->db = db;
            p->depart = *occ;
            e->etat = p;
            break;
        }
        default:
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a connector path that was not compiled", en.nom);
        }
    } catch (const erreur_qor& err) {
        const char* nom = e->entree ? e->entree->nom : nullptr;
        repi_enum_end(e);
        repi_erreur(ctx, err.code, "CONN", nom, db, occ);
    }
}

int repi_enum_next(repi_enum* e)
{
    if (!e->db) return 0;
    contexte_module* ctx = e->db->ctx;
    try {
        if (suivant(e)) return 1;
        poser(e, 0);
        return 0;
    } catch (const erreur_qor& err) {
        repi_erreur(ctx, err.code, "CONN", e->entree ? e->entree->nom : nullptr, e->db, e->occ);
    }
}

void repi_enum_end(repi_enum* e)
{
    if (!e->db) return;
    contexte_module* ctx = e->db->ctx;
    void* etat = e->etat;
    uint32_t genre = e->genre;
    e->etat = nullptr;
    if (etat) {
        switch (genre) {
        case REPI_ENUM_RAPPEL:
            e->rappel(etat, 2);
            break;
        case REPI_ENUM_PROGRAMME:
            repi_prog_fin(etat);
            break;
        case REPI_ENUM_VECTEUR:
            vec_liberer(ctx, hmem(reinterpret_cast<uintptr_t>(etat)));
            break;
        case REPI_ENUM_CHEMIN: {
            auto* p = static_cast<parcours*>(etat);
            p->terminer();
            delete p;
            break;
        }
        }
    }
    e->db = nullptr;
}
