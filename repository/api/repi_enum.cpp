/*
** repository/api/repi_enum.cpp  --  enumerating the occurrences a connector word reaches
**
** A CONN declaration walks a connector once per occurrence it runs for (a
** schema's tables, each table's columns): a query program's run, or a
** callback's own walk.  A run keeps its enumerations open from one step to
** the next, nested strictly around whatever the caller runs between two
** steps.
**
** Interface (repi.h):  repi_enum_begin, repi_enum_next, repi_enum_end
** Calls:               bd_exec, bd_suivant, bd_fin, vec_*
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <cstring>

namespace {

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
        if (!bd_suivant(static_cast<bd_programme*>(e->etat))) return 0;
        poser(e, e->sortie->objet);
        return 1;
    case REPI_ENUM_VECTEUR: {
        hmem v = hmem(reinterpret_cast<uintptr_t>(e->etat));
        if (!v || e->position >= e->nb) return 0;
        db_objet o = 0;
        vec_trf(e->db->ctx, v, e->position++, &o);
        poser(e, o);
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
    /* No frame of our own here nor in repi_enum_next: a run's enumerations
    ** keep theirs pushed from one call to the next, and frames nest strictly. */
    try {
        if (!r || fno < 0 || fno >= r->nb_connecteurs)
            raise_erreur_avec_msg(ctx, REPI_ERR_FNO, "no connector word of that number");
        e->entree = &r->connecteurs[fno];
        const repi_entree& en = *e->entree;
        switch (en.pas[0]) {
        case REPI_PROGRAMME:
            e->genre = REPI_ENUM_PROGRAMME;
            e->etat = bd_exec(db, en.mot.programme, occ, sortie);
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
            bd_fin(static_cast<bd_programme*>(etat));
            break;
        case REPI_ENUM_VECTEUR:
            vec_liberer(ctx, hmem(reinterpret_cast<uintptr_t>(etat)));
            break;
        }
    }
    e->db = nullptr;
}
