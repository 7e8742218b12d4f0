/*
** repository/sql/oracle/sql_ora_connexion.cpp  --  the Oracle 7 driver: its table, the logon, errors
**
** The driver turns the ODBC 2 calls into OCI 7 calls.  A connection holds
** its host and logon data areas and a pool of five cursors that its
** statements borrow in turn; cursor 0 is opened at logon.  Every OCI return
** code is mapped to a SQLSTATE with the Oracle message and number; 1403
** (no data found) is the end of the rows and posts nothing.
**
** Interface (sql_ora_int.h):  sql_ora_pilote, sql_ora_hooks_pilote, sql_ora_erreur
*/
#include "repository/sql/oracle/sql_ora_int.h"

#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

sql_retour poster(sql_connexion* c, const char* etat) { return sql_poster(&c->erreurs, etat); }

/* The connection's data, made the first time the driver takes it. */
sql_ora_connexion* donnees(sql_connexion* c)
{
    // Data already there is taken as this driver's own, which is why connect has sql_natif_prendre
    // run first: another driver's record in the same slot would be read with the wrong layout.
    if (c->donnees[0]) return ora_cnx(c);
    hmem bloc = 0;
    // The handle of the block is kept inside the record it holds, so free_connect can release it
    // from the pointer alone. A failed allocation returns null before the connection's table and
    // driver flag are touched.
    auto* d = static_cast<sql_ora_connexion*>(dc_allouer(c->env->ctx, sizeof(sql_ora_connexion), &bloc));
    if (!d) return nullptr;
    d->bloc = bloc;
    c->donnees[0] = d;
    c->table = &sql_ora_pilote;
    c->pilote = DC_ORACLE;
    return d;
}

// Nothing is allocated at this point: donnees makes the record when connect first needs it.
sql_retour alloc_connect(sql_env*, sql_connexion**) { return SQL_SUCCESS; }

sql_retour free_connect(sql_connexion* c)
{
    // A connection that never reached donnees has a null pointer here and succeeds. The logoff is
    // not done here but in disconnect, so it has to come before: the logon area lies in the block
    // being released.
    if (sql_ora_connexion* d = ora_cnx(c)) {
        c->donnees[0] = nullptr;
        dc_liberer(c->env->ctx, d->bloc);
    }
    return SQL_SUCCESS;
}

// Reports success without filling any output, since the functions here post their errors straight
// onto the connection's or statement's list.
sql_retour error(sql_env*, sql_connexion*, sql_stmt*, char*, int32_t*, char*, int16_t, int16_t*) { return SQL_SUCCESS; }

// Builds one login text from the three arguments, logs on with it, opens cursor 0 and measures a
// rowid. User "scott", password "tiger" and source "X;DBQ=PROD" give "scott/tiger@PROD". A null
// pointer or a negative length counts as empty text.
sql_retour connect(sql_connexion* c, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                   const char* pwd, int16_t pwd_len)
{
    /* A direct connect may find the data of the driver that held the connection before. */
    sql_natif_prendre(c, &sql_ora_pilote);
    sql_ora_connexion* d = donnees(c);
    if (!d) return poster(c, "S1001");
    std::string alias;
    std::string source(dsn ? dsn : "", dsn ? size_t(std::max<int16_t>(dsn_len, 0)) : 0);
    // The alias is everything after the five characters of ";DBQ=" up to the end of the source, so
    // nothing may follow it. The match is exact in case, and without it the login carries no "@"
    // part.
    size_t p = source.find(";DBQ=");
    if (p != std::string::npos) alias = source.substr(p + 5);
    /* The login text holds 239 characters and the alias 59: longer ones are refused, not cut. */
    if (alias.size() > 59) return poster(c, "S1090");
    std::string login(uid ? uid : "", uid ? size_t(std::max<int16_t>(uid_len, 0)) : 0);
    if (pwd && pwd_len > 0) login += "/" + std::string(pwd, size_t(pwd_len));
    if (!alias.empty()) login += "@" + alias;
    // The 239 limit covers user, password, alias and both separators together, so an alias within
    // its own limit can still be refused here.
    if (login.size() > 239) {
        std::fill(login.begin(), login.end(), '\0');
        return poster(c, "S1090");
    }
    const sql_ora_oci& oci = sql_oci();
    // The password travels inside the login text, hence the null in its own place; -1 tells OCI
    // that the text ends at its NUL. The library goes on using lda and hda until the logoff, so
    // both live in the connection's record and not on the stack.
    int r = oci.orlon(&d->lda, d->hda, login.c_str(), -1, nullptr, -1, 0);
    std::fill(login.begin(), login.end(), '\0');
    // A refusal that shows only in the return value is copied into the data area, otherwise
    // sql_ora_erreur would see 0 and report success.
    if (r != 0 && d->lda.rc == 0) d->lda.rc = int16_t(r);
    sql_retour code = sql_ora_erreur(&c->erreurs, &d->lda, d->lda.rc);
    if (code < 0) return code;
    sql_ora_curseur& c0 = d->curseurs[0];
    oci.oopen(&c0.cda, &d->lda, nullptr, -1, -1, nullptr, -1);
    // The code comes from the cursor's own area, but the message is looked up through the logon
    // area.
    code = sql_ora_erreur(&c->erreurs, &d->lda, c0.cda.rc);
    if (code < 0) {
        // The logon has already succeeded at this point, so it is undone before the failure is
        // returned.
        oci.ologof(&d->lda);
        return code;
    }
    // Open but not marked ORA_CURSEUR_OCCUPE: no statement holds it yet.
    c0.flags = ORA_CURSEUR_OUVERT;
    // The query is parsed and described but never executed, as the description alone gives the
    // size of a rowid column. That size is kept for the connection.
    oci.oparse(&c0.cda, "select rowid from dual", -1, 1, 2);
    int32_t taille = 0;
    oci.odescr(&c0.cda, 1, &taille, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    d->taille_rowid = taille;
    return code;
}

sql_retour driver_connect(sql_connexion* c, uint32_t fenetre, const char* in, int16_t len_in, char* out,
                          int16_t max_out, int16_t* len_out, uint16_t completion)
{
    return sql_natif_driver_connect(c, fenetre, in, len_in, out, max_out, len_out, completion, &sql_ora_pilote,
                                    DC_ORACLE, true);
}

// The record outlives the logoff: donnees finds it again at a later connect, and free_connect
// releases it.
sql_retour disconnect(sql_connexion* c)
{
    sql_ora_connexion* d = ora_cnx(c);
    if (!d) return SQL_SUCCESS;
    sql_oci().ologof(&d->lda);
    sql_retour code = sql_ora_erreur(&c->erreurs, &d->lda, d->lda.rc);
    // The pool is cleared only when the logoff worked. After a failure the cursors keep their
    // flags and stamps.
    if (code >= 0) {
        /* The cursors ended with the logoff; statements still allocated must find none. */
        for (sql_ora_curseur& k : d->curseurs) k = {};
        d->tampons = 0;
    }
    return code;
}

// Acts on the whole logon, so on the work of all its statements. The connection must already hold
// this driver's data. An unknown type is refused before any OCI call.
sql_retour transact(sql_env*, sql_connexion* c, uint16_t type)
{
    sql_ora_connexion* d = ora_cnx(c);
    if (type == SQL_COMMIT) sql_oci().ocom(&d->lda);
    else if (type == SQL_ROLLBACK) sql_oci().orol(&d->lda);
    else return poster(c, "S1012");
    return sql_ora_erreur(&c->erreurs, &d->lda, d->lda.rc);
}

sql_retour set_connect_option(sql_connexion* c, uint16_t option, sql_ulen valeur)
{
    // This test has to stay ahead of the range test below: SQL_AUTOCOMMIT is 102, which the range
    // 101 to 110 would answer with S1092.
    if (option == SQL_AUTOCOMMIT) {
        sql_ora_connexion* d = ora_cnx(c);
        if (!c->connecte || !d) return poster(c, "08003");
        if (valeur == 0) sql_oci().ocof(&d->lda);
        else if (valeur == 1) sql_oci().ocon(&d->lda);
        else return poster(c, "S1009");
        return sql_ora_erreur(&c->erreurs, &d->lda, d->lda.rc);
    }
    if (option >= 101 && option <= 110) return poster(c, "S1092");
    return poster(c, "S1C00");
}

/* Indexed by the ODBC 2 function id. */
const char fonctions_oracle[74] = "x11111010111111111011111xxxxxxxxxxxxxxxx1100100100010010000110001100010x1";

sql_retour get_functions(sql_connexion* c, uint16_t f, uint16_t* existe)
{
    return sql_natif_get_functions(c, fonctions_oracle, f, existe);
}

// Asks the server for its name by running a query on a statement of its own, through the same
// general calls an application uses. It therefore needs an open connection, and the caller's
// statements are left alone.
sql_retour nom_sgbd(sql_connexion* c, void* tampon, int16_t max, int16_t* longueur)
{
    sql_stmt* s = nullptr;
    char banniere[65] = {};
    sql_len lg = 0;
    sql_retour code = sql_alloc_stmt(c, &s);
    // Codes 0 and 1 are success, with or without a warning. Each step runs only after such a code,
    // so an error, or 100 from a fetch without a row, skips all the rest.
    if (code >= 0 && code <= 1) code = sql_bind_col(s, 1, SQL_C_CHAR, banniere, sizeof banniere, &lg);
    if (code >= 0 && code <= 1) code = sql_exec_direct(s, "SELECT banner FROM v$version", SQL_NTS);
    if (code >= 0 && code <= 1) code = sql_fetch(s);
    if (code >= 0 && code <= 1) {
        /* A banner without the word is answered whole. */
        const char* debut = str_str2(c->env->ctx, banniere, "oracle", 0);
        if (!debut) debut = banniere;
        // The cut at the first space applies to both starting points: "Oracle7 Server" gives
        // "Oracle7", and a banner without the word gives its first word.
        std::string nom(debut, std::strcspn(debut, " "));
        code = sql_info_chaine(c, SQL_DBMS_NAME, tampon, max, longueur, nom.c_str());
    } else if (s) {
        // The messages sit on the private statement, which is dropped just below, so they are
        // copied to the connection where the caller can read them.
        sql_erreurs_copier(&c->erreurs, &s->erreurs);
    }
    // Dropped on success and failure alike. The code returned stays that of the query, not of the
    // drop.
    if (s) sql_free_stmt(s, SQL_DROP);
    return code;
}

sql_retour get_info(sql_connexion* c, uint16_t type, void* tampon, int16_t max, int16_t* longueur)
{
    // Only type 17 goes to the server; the other answers are constants, written as a string, 16
    // bits or 32 bits according to the type. A type not listed gets IM001.
    switch (type) {
    case 1: return sql_info_entier16(c, type, tampon, max, longueur, 0);
    case 6: return sql_info_chaine(c, type, tampon, max, longueur, "\\VQORACLE7");
    case 9:
    case 15:
    case 46: return sql_info_entier16(c, type, tampon, max, longueur, 1);
    case 17: return nom_sgbd(c, tampon, max, longueur);
    case 52: return sql_info_entier32(c, type, tampon, max, longueur, 1);
    case 104: return sql_info_entier32(c, type, tampon, max, longueur, 0);
    default: return poster(c, "IM001");
    }
}

// The fetch direction is ignored here; the DC_ORACLE bit is what lets the helper list the source
// once per enumeration.
sql_retour data_sources(sql_env* e, uint16_t, char* dsn, int16_t dsn_max, int16_t* dsn_len, char* descr,
                        int16_t descr_max, int16_t* descr_len)
{
    return sql_natif_source(e, DC_ORACLE, "\\VQORACLE7", DC_TEXTE_ORACLE, dsn, dsn_max, dsn_len, descr, descr_max, descr_len);
}

/* The functions this driver leaves out. */
template <class... A>
sql_retour absente_stmt(sql_stmt* s, A...) { return sql_poster(&s->erreurs, "IM001"); }
// The pack is deduced from the type of the table slot being filled, so one template fits every
// signature whose first argument is a connection.
template <class... A>
sql_retour absente_cnx(sql_connexion* c, A...) { return sql_poster(&c->erreurs, "IM001"); }

} // namespace

// Only 0 and 1403 return without posting. Any other code posts exactly one error and returns
// SQL_ERROR, so callers can test for a negative result.
sql_retour sql_ora_erreur(sql_erreur_liste* l, sql_ora_zone* lda, int code)
{
    if (code == 0) return SQL_SUCCESS;
    if (code == 1403) return SQL_NO_DATA_FOUND;
    char message[514] = {};
    sql_oci().oerhms(lda, int16_t(code), message, 513);
    // Used when the library leaves the text empty: code 54 becomes "ORA-00054".
    if (!*message) std::snprintf(message, sizeof message, "ORA-%05d", code);
    const char* etat = "S1000";
    // Groups the codes by what an application can do about them: constraint violations, a busy
    // resource, a lost connection, a refused logon. The rest keep S1000, and the Oracle number is
    // posted in every case.
    switch (code) {
    case 1:
    case 1400: etat = "23000"; break;
    case 54: etat = "S1T00"; break;
    case 1012:
    case 3114:
    case 3539:
    case 6108:
    case 6120:
    case 6972: etat = "08S01"; break;
    case 1015:
    case 1017: etat = "28000"; break;
    default: break;
    }
    sql_erreur_poster(l, etat, code, message, SQL_NTS);
    return SQL_ERROR;
}

// The entries are matched by position alone, so inserting or removing one shifts all that follow.
// The compiler catches a shift only where signatures differ, and absente_stmt fits any statement
// slot.
const sql_pilote_table sql_ora_pilote = {
    alloc_connect,                          /* 0 */
    sql_ora_alloc_stmt,                     /* 1 */
    sql_ora_bind_col,                       /* 2 */
    sql_ora_bind_parameter,                 /* 3 */
    sql_ora_cancel,                         /* 4 */
    absente_stmt,                           /* 5 SQLColAttributes */
    connect,                                /* 6 */
    absente_stmt,                           /* 7 SQLDescribeCol */
    disconnect,                             /* 8 */
    error,                                  /* 9 */
    sql_ora_exec_direct,                    /* 10 */
    sql_ora_execute,                        /* 11 */
    sql_ora_fetch,                          /* 12 */
    free_connect,                           /* 13 */
    sql_ora_free_stmt,                      /* 14 */
    sql_ora_get_cursor_name,                /* 15 */
    absente_stmt,                           /* 16 SQLNumResultCols */
    sql_ora_prepare,                        /* 17 */
    sql_ora_row_count,                      /* 18 */
    sql_ora_set_cursor_name,                /* 19 */
    sql_ora_set_param,                      /* 20 */
    transact,                               /* 21 */
    sql_ora_columns,                        /* 22 */
    driver_connect,                         /* 23 */
    absente_cnx,                            /* 24 SQLGetConnectOption */
    absente_stmt,                           /* 25 SQLGetData */
    get_functions,                          /* 26 */
    get_info,                               /* 27 */
    absente_stmt,                           /* 28 SQLGetStmtOption */
    sql_ora_get_type_info,                  /* 29 */
    absente_stmt,                           /* 30 SQLParamData */
    absente_stmt,                           /* 31 SQLPutData */
    set_connect_option,                     /* 32 */
    sql_ora_set_stmt_option,                /* 33 */
    absente_stmt,                           /* 34 SQLSpecialColumns */
    absente_stmt,                           /* 35 SQLStatistics */
    sql_ora_tables,                         /* 36 */
    absente_cnx,                            /* 37 SQLBrowseConnect */
    absente_stmt,                           /* 38 SQLColumnPrivileges */
    data_sources,                           /* 39 */
    absente_stmt,                           /* 40 SQLDescribeParam */
    sql_ora_extended_fetch,                 /* 41 */
    sql_ora_foreign_keys,                   /* 42 */
    absente_stmt,                           /* 43 SQLMoreResults */
    absente_cnx,                            /* 44 SQLNativeSql */
    absente_stmt,                           /* 45 SQLNumParams */
    sql_ora_param_options,                  /* 46 */
    sql_ora_primary_keys,                   /* 47 */
    absente_stmt,                           /* 48 SQLProcedureColumns */
    absente_stmt,                           /* 49 SQLProcedures */
    absente_stmt,                           /* 50 SQLSetPos */
    sql_ora_set_scroll_options,             /* 51 */
    absente_stmt,                           /* 52 SQLTablePrivileges */
};
