/*
** repository/sql/sql_handles.cpp  --  connection and statement records and their rings
**
** A connection has no driver until it connects: the driver that takes it
** stores its table in the record's first word.  Statements copy their
** connection's table, so that a statement call is one indirect call.  Rings
** are circular and doubly linked; a new record becomes the head, and
** unlinking one makes its predecessor the head.
**
** Interface (dc.h):      sql_alloc_connect, sql_alloc_stmt, sql_free_stmt, sql_free_connect
** Interface (dc_int.h):  dc_anneau_lier_connexion, dc_anneau_delier_connexion
*/
#include "repository/sql/dc_int.h"

namespace {

template <class T>
void lier(T*& tete, T* r)
{
    if (!tete) {
        r->suivant = r->precedent = r;
    } else {
        r->suivant = tete;
        r->precedent = tete->precedent;
        tete->precedent->suivant = r;
        tete->precedent = r;
    }
    tete = r;
}

template <class T>
void delier(T*& tete, T* r)
{
    if (r->suivant == r) {
        tete = nullptr;
    } else {
        r->precedent->suivant = r->suivant;
        r->suivant->precedent = r->precedent;
        if (tete == r) tete = r->precedent;
    }
    r->suivant = r->precedent = nullptr;
}

} // namespace

void dc_anneau_lier_connexion(sql_env* env, sql_connexion* c) { lier(env->connexions, c); }
void dc_anneau_delier_connexion(sql_env* env, sql_connexion* c) { delier(env->connexions, c); }

sql_retour sql_alloc_connect(sql_env* henv, sql_connexion** hdbc)
{
    *hdbc = nullptr;
    sql_erreurs_vider(&henv->erreurs);
    hmem bloc = 0;
    auto* c = static_cast<sql_connexion*>(dc_allouer(henv->ctx, sizeof(sql_connexion), &bloc));
    if (!c) return sql_erreur_poster(&henv->erreurs, "S1001", 0, nullptr, 0);
    c->bloc = bloc;
    c->signature[0] = 'O';
    c->signature[1] = 'D';
    c->env = henv;
    sql_erreurs_init(henv->ctx, &c->erreurs);
    lier(henv->connexions, c);
    *hdbc = c;
    return SQL_SUCCESS;
}

sql_retour sql_alloc_stmt(sql_connexion* hdbc, sql_stmt** hstmt)
{
    *hstmt = nullptr;
    sql_erreurs_vider(&hdbc->erreurs);
    if (!hdbc->connecte) return sql_erreur_poster(&hdbc->erreurs, "08003", 0, nullptr, 0);
    contexte_module* ctx = hdbc->env->ctx;
    hmem bloc = 0;
    auto* s = static_cast<sql_stmt*>(dc_allouer(ctx, sizeof(sql_stmt), &bloc));
    if (!s) return sql_erreur_poster(&hdbc->erreurs, "S1001", 0, nullptr, 0);
    s->bloc = bloc;
    s->table = hdbc->table;
    s->connexion = hdbc;
    s->signature[0] = 'O';
    s->signature[1] = 'S';
    sql_erreurs_init(ctx, &s->erreurs);
    sql_stmt* nouveau = s;
    sql_retour code = hdbc->table->alloc_stmt(hdbc, &nouveau);
    if (code < 0) {
        sql_erreurs_vider(&s->erreurs);
        dc_liberer(ctx, bloc);
        return code;
    }
    lier(hdbc->stmts, s);
    *hstmt = s;
    return code;
}

sql_retour sql_free_stmt(sql_stmt* hstmt, uint16_t option)
{
    sql_erreurs_vider(&hstmt->erreurs);
    if (option == SQL_CLOSE || option == SQL_DROP) sql_lot_retirer(hstmt);
    sql_retour code = hstmt->table->free_stmt(hstmt, option);
    if (option != SQL_DROP) return code;
    /* Dropped whatever the driver said: the caller holds the handle no longer. */
    sql_connexion* c = hstmt->connexion;
    delier(c->stmts, hstmt);
    sql_erreurs_vider(&hstmt->erreurs);
    hstmt->signature[1] = 0;
    dc_liberer(c->env->ctx, hstmt->bloc);
    return SQL_SUCCESS;
}

sql_retour sql_free_connect(sql_connexion* hdbc)
{
    sql_erreurs_vider(&hdbc->erreurs);
    if (hdbc->connecte) return sql_erreur_poster(&hdbc->erreurs, "S1010", 0, nullptr, 0);
    while (hdbc->stmts) {
        sql_retour code = sql_free_stmt(hdbc->stmts, SQL_DROP);
        if (code < 0) return code;
    }
    if (hdbc->pilote) {
        const sql_pilote_registre* r = dc_registre_flag(hdbc->pilote);
        const sql_pilote_table* t = hdbc->table ? hdbc->table : r ? r->table : nullptr;
        sql_retour code = t ? t->free_connect(hdbc) : sql_retour(SQL_SUCCESS);
        if (code < 0) return code;
    }
    sql_env* env = hdbc->env;
    delier(env->connexions, hdbc);
    sql_erreurs_vider(&hdbc->erreurs);
    hdbc->signature[1] = 0;
    dc_liberer(env->ctx, hdbc->bloc);
    return SQL_SUCCESS;
}
