/*
** repository/store/db_wait.cpp  --  wait objects: the engine's wrapper of a wait record
**
** A long engine walk steps a wait object and polls it for cancellation.  The
** record lives in the object's body; the execution function receives the
** wait commands (2 end, 8 step, 9 poll, 10 end of phase) on a copy held on
** the stack, since heap blocks move and are only 4-byte aligned.
**
** Interface (db.h):  db_wait_exec_dummy, db_wait_creer, db_wait_pas,
**                    db_wait_tester, db_wait_phase_fin; WAIT handlers
*/
#include "repository/store/store_int.h"

namespace {

db_attente lire(db_contexte* ctx, db_objet w)
{
    db_attente r;
    std::memcpy(&r, db_corps(ctx, w), sizeof r);
    return r;
}

void ecrire(db_contexte* ctx, db_objet w, const db_attente& r) { std::memcpy(db_corps(ctx, w), &r, sizeof r); }

int executer(db_contexte* ctx, db_objet w, int commande, db_arg valeur)
{
    db_attente r = lire(ctx, w);
    int n = r.exec(ctx->ctx, &r, commande, valeur);
    ecrire(ctx, w, r);
    return n;
}

} // namespace

int db_wait_exec_dummy(contexte_module*, db_attente*, int, db_arg) { return 1; }

DB_HANDLER(db_wait_init)
{
    db_attente r{};
    r.exec = reinterpret_cast<db_attente_fn>(a->suivant());
    if (!r.exec) r.exec = db_wait_exec_dummy;
    r.arg = a->suivant();
    ecrire(ctx, obj, r);
    return obj;
}

DB_HANDLER(db_wait_release)
{
    (void)a;
    executer(ctx, obj, 2, 0);
    mo_free(ctx->tas, obj);
    return 0;
}

DB_HANDLER(db_wait_pas_h)
{
    executer(ctx, obj, 8, (*a)[0]);
    return 0;
}

DB_HANDLER(db_wait_tester_h)
{
    (void)a;
    executer(ctx, obj, 9, 0);
    return lire(ctx, obj).annule;
}

DB_HANDLER(db_wait_fin_h)
{
    (void)a;
    executer(ctx, obj, 10, 0);
    return 0;
}

db_objet db_wait_creer(db_contexte* ctx, db_attente_fn exec, db_arg arg)
{
    return db_new_taille(ctx, ctx->classes[DBC_WAIT], uint32_t(sizeof(db_attente)), db_arg(exec), arg);
}

void db_wait_pas(db_contexte* ctx, db_objet w, db_arg valeur) { db_pfn19_appeler(ctx, w, valeur); }
uint16_t db_wait_tester(db_contexte* ctx, db_objet w) { return uint16_t(db_pfn20_appeler(ctx, w)); }
void db_wait_phase_fin(db_contexte* ctx, db_objet w) { db_pfn21_appeler_stmt(ctx, w); }
