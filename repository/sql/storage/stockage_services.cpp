/*
** repository/sql/storage/stockage_services.cpp  --  one-off statements of the storage: direct texts, one value, server time
**
** The storage's own statements that are not about a table's rows: a text
** run once (its failure only printed, for the clean-ups that may fail), a
** one-column query read into a buffer, and the server's clock, which every
** session reads so that the times in the control tables share one clock.
**
** Interface (stockage.h):  db_xvq_exec_direct, db_xvq_valeur_lire, db_xvq_heure_serveur
** Calls:  repository/sql (sql_*), stockage_rdbms.cpp (the checker), platform/base (err_print)
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

namespace {

void imprimer_erreurs(rdbms_contexte* s, sql_stmt* st)
{
    char etat[6] = {};
    int32_t natif = 0;
    hmem h = sql_all_errors(s->ctx, nullptr, s->connexion, st, etat, &natif);
    err_print(s->ctx, "%s -> %s\n", "", h ? static_cast<const char*>(mm_ptr(s->ctx, h)) : "");
    if (h) mm_decr_refc(s->ctx, h);
}

} // namespace

void db_xvq_exec_direct(rdbms_contexte* s, const char* texte)
{
    sql_stmt* st = nullptr;
    /* A connection that is closed or lost gives no statement: there is nothing to run the text on. */
    if (sql_alloc_stmt(s->connexion, &st) < 0 || !st) {
        imprimer_erreurs(s, nullptr);
        return;
    }
    if (sql_exec_direct(st, texte, SQL_NTS) < 0) imprimer_erreurs(s, st);
    /* The handle is dropped whatever the driver answers: only the connection still holds errors. */
    if (sql_free_stmt(st, SQL_DROP) < 0) imprimer_erreurs(s, nullptr);
}

void db_xvq_valeur_lire(rdbms_contexte* s, sql_stmt* st, const char* texte, int16_t c_type, void* tampon,
                        sql_len taille)
{
    sql_free_stmt(st, SQL_RESET_PARAMS);
    db_xvq_sql_verifier(s, st, sql_exec_direct(st, texte, SQL_NTS));
    sql_len ind = 0;
    /* The cursor is closed whatever the fetch answers, so that the statement serves again. */
    try {
        erreur_cadre cadre(s->ctx);
        db_xvq_sql_verifier(s, st, sql_bind_col(st, 1, c_type, tampon, taille, &ind));
        db_xvq_sql_verifier(s, st, sql_fetch(st));
    } catch (const erreur_qor&) {
        sql_free_stmt(st, SQL_CLOSE);
        sql_free_stmt(st, SQL_UNBIND);
        throw;
    }
    sql_free_stmt(st, SQL_CLOSE);
    sql_free_stmt(st, SQL_UNBIND);
}

void db_xvq_heure_serveur(rdbms_contexte* s, sql_stmt* st, xvq_timestamp* sortie)
{
    bool max_rows = s->capacites & CAP_MAX_ROWS;
    if (max_rows) sql_set_stmt_option(st, XVQ_OPT_MAX_ROWS, 1);
    try {
        erreur_cadre cadre(s->ctx);
        if (s->capacites & CAP_NOW) {
            db_xvq_valeur_lire(s, st, "select {fn now()} from zModule", XVQ_C_TIMESTAMP, sortie, sizeof *sortie);
        } else if (s->capacites & CAP_CURDATE_CURTIME) {
            xvq_date_sql d{};
            xvq_heure_sql h{};
            db_xvq_valeur_lire(s, st, "select {fn curdate()} from zModule", XVQ_C_DATE, &d, sizeof d);
            db_xvq_valeur_lire(s, st, "select {fn curtime()} from zModule", XVQ_C_TIME, &h, sizeof h);
            sortie->annee = d.annee;
            sortie->mois = d.mois;
            sortie->jour = d.jour;
            sortie->heure = h.heure;
            sortie->minute = h.minute;
            sortie->seconde = h.seconde;
        } else if (s->dialecte & DIALECTE_INFORMIX) {
            db_xvq_valeur_lire(s, st, "select current from zModule", XVQ_C_TIMESTAMP, sortie, sizeof *sortie);
        } else {
            db_xvq_valeur_lire(s, st, "select {fn now()} from zModule", XVQ_C_TIMESTAMP, sortie, sizeof *sortie);
        }
    } catch (const erreur_qor&) {
        if (max_rows) sql_set_stmt_option(st, XVQ_OPT_MAX_ROWS, 0);
        throw;
    }
    if (max_rows) sql_set_stmt_option(st, XVQ_OPT_MAX_ROWS, 0);
}
