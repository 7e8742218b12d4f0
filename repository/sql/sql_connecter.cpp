/*
** repository/sql/sql_connecter.cpp  --  connecting, disconnecting, transactions and data sources
**
** A data-source name beginning with a backslash names a native pseudo data
** source ("\VQORACLE7", "\VQSYBASE10", "\VQANY" for the choice); any other
** name is an ODBC data source and goes to the pass-through.  The layer picks
** the driver and hands it the caller's arguments unchanged; the driver
** stores its table in the connection.
**
** Interface (dc.h):  sql_connect, sql_disconnect, sql_transact, sql_data_sources
*/
#include "repository/sql/dc_int.h"

#include <cstring>

namespace {

bool longueur_mesurer(int16_t& longueur, const char* texte)
{
    if (longueur == SQL_NTS) {
        size_t n = texte ? std::strlen(texte) : 0;
        if (n > 0x7FFF) return false;
        longueur = int16_t(n);
        return true;
    }
    return longueur >= 0;
}

} // namespace

sql_retour sql_connect(sql_connexion* hdbc, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                       const char* pwd, int16_t pwd_len)
{
    sql_erreur_liste* q = &hdbc->erreurs;
    sql_erreurs_vider(q);
    if (hdbc->connecte) return sql_erreur_poster(q, "08002", 0, nullptr, 0);
    if (!longueur_mesurer(dsn_len, dsn) || !longueur_mesurer(uid_len, uid) || !longueur_mesurer(pwd_len, pwd))
        return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    /* The work buffer of the design holds 240 characters; longer names are refused like other bad lengths. */
    if (size_t(dsn_len) > SQL_CHAINE_MAX) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);

    const sql_pilote_registre* row;
    if (dsn_len > 0 && dsn[0] == '\\') {
        size_t n = 1;
        while (n < size_t(dsn_len) && dsn[n] != ';') ++n;
        row = dc_registre_chercher(dsn + 1, n - 1);
    } else {
        row = dc_registre_flag(DC_ODBC);
    }
    if (!row || row->flag == DC_CHOIX) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    if (!(hdbc->env->charges & row->flag) || !row->table) return sql_erreur_poster(q, "Z1002", 0, nullptr, 0);
    sql_retour code = row->table->connect(hdbc, dsn, dsn_len, uid, uid_len, pwd, pwd_len);
    if (code >= 0) hdbc->connecte = 1;
    return code;
}

sql_retour sql_disconnect(sql_connexion* hdbc)
{
    if (!hdbc->connecte) return sql_erreur_poster(&hdbc->erreurs, "08003", 0, nullptr, 0);
    sql_erreurs_vider(&hdbc->erreurs);
    sql_retour code = hdbc->table->disconnect(hdbc);
    if (code >= 0) hdbc->connecte = 0;
    return code;
}

sql_retour sql_transact(sql_env* henv, sql_connexion* hdbc, uint16_t type)
{
    if (hdbc) {
        sql_erreurs_vider(&hdbc->erreurs);
        if (!hdbc->connecte) return sql_erreur_poster(&hdbc->erreurs, "08003", 0, nullptr, 0);
        return hdbc->table->transact(henv, hdbc, type);
    }
    sql_erreurs_vider(&henv->erreurs);
    sql_retour code = SQL_SUCCESS;
    sql_connexion* tete = henv->connexions;
    if (!tete) return code;
    sql_connexion* c = tete;
    do {
        if (c->connecte) {
            code = c->table->transact(henv, c, type);
            if (code < 0) return code;
        }
        c = c->precedent;
    } while (c != tete);
    return code;
}

sql_retour sql_data_sources(sql_env* henv, uint16_t direction, char* dsn, int16_t dsn_max, int16_t* dsn_len,
                            char* description, int16_t descr_max, int16_t* descr_len)
{
    sql_erreur_liste* q = &henv->erreurs;
    sql_erreurs_vider(q);
    if (dsn_max < 0 || descr_max < 0) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    if (direction == SQL_FETCH_FIRST) henv->enumeration = henv->charges;
    else if (direction != SQL_FETCH_NEXT) return sql_erreur_poster(q, "S1103", 0, nullptr, 0);
    const sql_pilote_registre* r = dc_registre();
    for (int i = 0; i < DC_NB_PILOTES; ++i) {
        if (r[i].flag == DC_CHOIX || !(henv->enumeration & r[i].flag) || !r[i].table) continue;
        sql_retour code =
            r[i].table->data_sources(henv, SQL_FETCH_NEXT, dsn, dsn_max, dsn_len, description, descr_max, descr_len);
        if (code != SQL_NO_DATA_FOUND) return code;
    }
    return SQL_NO_DATA_FOUND;
}
