/*
** repository/sql/storage/stockage_rdbms.cpp  --  the module RDBMS: a database's connection to its data source
**
** RDBMS stands on RAM: RAM keeps the objects, RDBMS adds the connection (one
** environment for every database it opens, one connection each, manual
** commit, read-uncommitted), what the data source can do, and the storage
** schema.  Runs once per open and close; nothing here is on a per-row path.
**
** Interface (stockage.h):  db_module_rdbms, rdbms_de, db_rdbms_sql_verifier, db_xvq_sql_verifier,
**                          db_rdbms_code_erreur, db_xvq_dialecte_detecter, db_xvq_dialecte_de_nom
** Calls:  repository/sql (sql_*), repository/store (modules, errors), platform/base
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "repository/store/db_corps.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t TEXTE_TITRE_ERREUR = 3040;   /* "DBMS error:" */

// The module's valeur word carries the address of the shared record that DB_CMD_DECLARER stored
// there; after DB_CMD_LIBERER it is 0, so this gives null.
rdbms_partage* partage_de(db_module* m) { return reinterpret_cast<rdbms_partage*>(m->valeur); }

[[noreturn]] void erreur(contexte_module* ctx, db_module* m, int32_t code, const char* titre, const char* texte)
{
    // The trace shows the bare code, while the raised code is offset by the module's base_erreur.
    // Handlers must therefore compare with base_erreur + code, as the catch in connecter does.
    err_print(ctx, "Error %d in DB_%s\n", code, m ? m->nom : "RDBMS");
    raise_erreur_avec_msg(ctx, (m ? m->base_erreur : DB_BASE_ERREUR) + code, titre, texte);
}

/* Whether the driver holds the connection for dead.  A server that ended the session's process is
** told at the next call, and not always as a broken link: psqlODBC's first answer is a general
** error ("The connection has been lost"); the driver knows the connection dead from then on. */
bool connexion_morte(sql_connexion* c)
{
    uint32_t morte = 0;
    return c && sql_get_connect_option(c, XVQ_ATTR_CONNECTION_DEAD, &morte) == SQL_SUCCESS && morte == 1;
}

std::string texte_liste(contexte_module* ctx, uint32_t index)
{
    // Texts longer than the 512-byte buffer do not fit; the zero fill leaves an empty string when
    // nothing is written.
    char t[512] = {};
    sys_get_str_ind2(ctx, nullptr, t, sizeof t, RDBMS_LISTE_TEXTES, index);
    return t;
}

/* Connects the database being opened; the statement made, or null when the
** user cancelled the driver's dialog.  What was made is undone on failure. */
sql_stmt* connecter(db_commande* cmd, const rdbms_requete* rq)
{
    contexte_module* ctx = cmd->ctx;
    db_module* m = cmd->courant;
    rdbms_partage* p = partage_de(m);
    const char* chaine = rq && rq->connexion ? rq->connexion : "";
    // The driver may show its dialog only when the caller asked for it and gave a connection
    // string; an empty string always means no prompt.
    uint16_t mode = (rq && rq->invite && *chaine) ? SQL_DRIVER_PROMPT : SQL_DRIVER_NOPROMPT;
    bool connecte = false, alloue = false;
    try {
        erreur_cadre cadre(ctx);
        // The environment is made by the first connection and shared by the later ones.
        // nb_connexions counts its users, and whoever brings the count back to 0 frees it.
        if (!p->env) {
            db_rdbms_sql_verifier(ctx, m, nullptr, nullptr, nullptr, sql_alloc_env(ctx, &p->env), nullptr);
            p->nb_connexions = 0;
        }
        sql_connexion* c = nullptr;
        db_rdbms_sql_verifier(ctx, m, p->env, nullptr, nullptr, sql_alloc_connect(p->env, &c), nullptr);
        p->connexion = c;
        ++p->nb_connexions;
        // Set only once the handle exists and has been counted, so that the catch block frees and
        // uncounts exactly what was made. The flag connecte does the same for the disconnect.
        alloue = true;
        char sortie[241] = {};
        int16_t l = 0;
        sql_retour r = sql_driver_connect(c, 0, chaine, SQL_NTS, sortie, sizeof sortie, &l, mode);
        // SQL_NO_DATA_FOUND is the driver's answer to a cancelled dialog. It is turned into
        // RDBMS_ERR_OUVERTURE because the checker would otherwise raise it as a general error,
        // which the catch below rethrows.
        db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, r == SQL_NO_DATA_FOUND ? sql_retour(RDBMS_ERR_OUVERTURE) : r, nullptr);
        connecte = true;
        uint16_t v = 0;
        db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, sql_get_info(c, XVQ_INFO_ODBC_API_CONFORMANCE, &v, 2, &l),
                              nullptr);
        // A zero answer means the driver lacks the conformance level, or just below, transactions.
        // The checker shows an alert for these codes and then raises RDBMS_ERR_OUVERTURE, so they
        // end like a cancelled logon, with a null result.
        if (!v) db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, RDBMS_ERR_NIVEAU1, nullptr);
        v = 0;
        db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, sql_get_info(c, XVQ_INFO_TXN_CAPABLE, &v, 2, &l), nullptr);
        if (!v) db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, RDBMS_ERR_TRANSACTIONS, nullptr);
        sql_set_connect_option(c, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        sql_set_connect_option(c, SQL_TXN_ISOLATION, 1);
        sql_stmt* s = nullptr;
        db_rdbms_sql_verifier(ctx, m, p->env, c, nullptr, sql_alloc_stmt(c, &s), nullptr);
        p->stmt = s;
    } catch (const erreur_qor& e) {
        // The undoing runs in reverse order: disconnect, free the connection, then free the
        // environment if no other database uses it. ODBC refuses to free a connection that is
        // still connected, or an environment that still has connections.
        if (connecte) sql_disconnect(p->connexion);
        if (alloue) {
            sql_free_connect(p->connexion);
            --p->nb_connexions;
            p->connexion = nullptr;
        }
        if (p->env && p->nb_connexions == 0) {
            sql_free_env(p->env);
            p->env = nullptr;
        }
        // An opening failure has already been shown or was the user's choice, so it becomes a null
        // return. p->stmt is assigned last in the try block, so it still holds the null left by
        // the previous open. Any other error goes on to the caller.
        if (e.code != m->base_erreur + RDBMS_ERR_OUVERTURE) throw;
    }
    return p->stmt;
}

void fermer(db_commande* cmd)
{
    // Null when the context is too small or its mark is not set; the base module's close then runs
    // alone.
    rdbms_contexte* s = rdbms_de(cmd->bd);
    if (s && s->connexion) {
        rdbms_partage* p = partage_de(cmd->courant);
        if (s->stmt_defaut) sql_free_stmt(s->stmt_defaut, SQL_DROP);
        /* Autocommit is off: a transaction still open would make the driver
        ** refuse to disconnect, and the connection and environment would stay.
        ** What was not committed is dropped, as a close means. */
        sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
        sql_disconnect(s->connexion);
        sql_free_connect(s->connexion);
        s->stmt_defaut = nullptr;
        s->connexion = nullptr;
        // The last connection to go takes the environment with it; the next open will make a new
        // one in connecter.
        if (p->nb_connexions && --p->nb_connexions == 0 && p->env) {
            sql_free_env(p->env);
            p->env = nullptr;
        }
    }
    if (s) {
        delete s->schema;
        delete s->flux;
        s->schema = nullptr;
        s->flux = nullptr;
        // With the mark cleared, rdbms_de no longer recognises this context, so nothing reached
        // from the base module's close can use the deleted schema or the freed connection.
        s->marque = 0;
    }
    db_module_appel_base(cmd);
}

void ouvrir(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    auto* rq = static_cast<const rdbms_requete*>(r->suite);
    // Mode 0 connects before RAM makes the context, so a refused logon leaves no context to undo.
    // The handles wait in the shared record until the context exists.
    if (r->mode == 0) {
        // RAM must allocate room for the larger rdbms_contexte. A size already set is kept, so a
        // module standing on this one can ask for more; rdbms_de later checks that the size is at
        // least this.
        if (!r->taille_contexte) r->taille_contexte = sizeof(rdbms_contexte);
        if (!connecter(cmd, rq)) {
            cmd->resultat = 0;
            return;
        }
        db_module_appel_base(cmd);
        auto* bd = reinterpret_cast<db_contexte*>(cmd->resultat);
        rdbms_partage* p = partage_de(cmd->courant);
        if (!bd) {
            /* RAM made nothing: the connection goes as it came. */
            sql_free_stmt(p->stmt, SQL_DROP);
            sql_disconnect(p->connexion);
            sql_free_connect(p->connexion);
            if (--p->nb_connexions == 0) {
                sql_free_env(p->env);
                p->env = nullptr;
            }
            p->connexion = nullptr;
            p->stmt = nullptr;
            return;
        }
        auto* s = static_cast<rdbms_contexte*>(bd);
        s->marque = RDBMS_MARQUE;
        s->module_rdbms = cmd->courant;
        s->connexion = p->connexion;
        s->stmt_defaut = p->stmt;
        // Ownership of the connection and statement passes to the context. The shared record is
        // emptied so that the next open does not find them and fermer remains the one to free
        // them.
        p->connexion = nullptr;
        p->stmt = nullptr;
        s->schema = new xvq_schema;
        s->flux = new xvq_flux;
        db_xvq_dialecte_detecter(s);
        return;
    }
    // In the other modes the base module works first. Only mode 2, without a graph file in the
    // request, goes on to create the schema and the basic types here, using the connection made in
    // mode 0.
    db_module_appel_base(cmd);
    rdbms_contexte* s = rdbms_de(r->bd);
    if (r->mode != 2 || !s || (rq && rq->fichier_graphe)) return;
    if (s->racine) db_brut<db_corps_database>(s, s->racine)->is_ram = 0;
    db_xvq_schema_creer(s);
    db_xvq_types_creer(s);
}

} // namespace

rdbms_contexte* rdbms_de(db_contexte* ctx)
{
    // The size is tested before the cast because the mark lies in the part that only an
    // rdbms_contexte has; reading it in a smaller context would go past its end.
    if (!ctx || ctx->taille < sizeof(rdbms_contexte)) return nullptr;
    auto* s = static_cast<rdbms_contexte*>(ctx);
    return s->marque == RDBMS_MARQUE ? s : nullptr;
}

void db_module_rdbms(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER: {
        hmem h = mm_alloc(cmd->ctx, tag4("RDBP"), sizeof(rdbms_partage), 1);
        auto* p = static_cast<rdbms_partage*>(mm_ptr(cmd->ctx, h));
        p->module = cmd->destinataire;
        // The record keeps its own handle, since valeur holds only its address and DB_CMD_LIBERER
        // needs the handle to drop the reference.
        p->h_self = h;
        db_module_set(cmd->destinataire, db_module_ram, "RDBMS", "1.0", db_arg(p));
        break;
    }
    case DB_CMD_LIBERER:
        if (rdbms_partage* p = partage_de(cmd->destinataire)) {
            hmem h = p->h_self;
            cmd->destinataire->valeur = 0;
            mm_decr_refc(cmd->ctx, h);
        }
        break;
    case DB_CMD_OUVRIR:
        ouvrir(cmd);
        break;
    case DB_CMD_FERMER:
        fermer(cmd);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}

int32_t db_rdbms_code_erreur(contexte_module* ctx, sql_env* env, sql_connexion* c, sql_stmt* stmt, uint16_t dialecte,
                             std::string* texte)
{
    char etat[6] = {};
    int32_t natif = 0;
    hmem h = sql_all_errors(ctx, env, c, stmt, etat, &natif);
    if (texte) *texte = h ? static_cast<const char*>(mm_ptr(ctx, h)) : "";
    if (h) mm_decr_refc(ctx, h);
    // The SQLSTATE gives the first classification. Native numbers differ between vendors, so each
    // one counts only under its own dialect, and then it overrides the SQLSTATE. With dialect 0,
    // as during connecter, only the SQLSTATE decides.
    int32_t code = RDBMS_ERR_GENERALE;
    if (!std::strcmp(etat, "S1T00")) code = RDBMS_ERR_DELAI;
    else if (!std::strcmp(etat, "08S01")) code = RDBMS_ERR_LIEN;
    else if (!std::strcmp(etat, "40001")) code = RDBMS_ERR_SERIALISATION;
    if (((dialecte & DIALECTE_INFORMIX) && natif == -243) || ((dialecte & DIALECTE_SQLSERVER) && natif == 1205))
        code = RDBMS_ERR_SERIALISATION;
    return code;
}

void db_rdbms_sql_verifier(contexte_module* ctx, db_module* m, sql_env* env, sql_connexion* c, sql_stmt* stmt,
                           sql_retour code, rdbms_contexte* s)
{
    switch (code) {
    case SQL_SUCCESS: case SQL_SUCCESS_WITH_INFO:
        return;
    case SQL_INVALID_HANDLE: case 99: case SQL_NO_DATA_FOUND:
        // These codes come without a diagnostic to read, so the error has no title or text. The
        // call does not return, hence no break.
        erreur(ctx, m, RDBMS_ERR_GENERALE, nullptr, nullptr);
    case SQL_ERROR: {
        std::string texte;
        // The diagnostics are collected before connexion_morte is asked, because another ODBC call
        // on the same handle may discard them.
        int32_t n = db_rdbms_code_erreur(ctx, env, c, stmt, s ? s->dialecte : 0, &texte);
        if (s && (n == RDBMS_ERR_LIEN || connexion_morte(c ? c : s->connexion))) s->connexion_perdue = 1;
        char titre[50] = {};
        sys_get_str2(ctx, nullptr, titre, sizeof titre, TEXTE_TITRE_ERREUR);
        erreur(ctx, m, n, titre, texte.c_str());
    }
    default:
        /* An unusable data source is told once, here; a cancelled logon is not told. */
        if (code != RDBMS_ERR_OUVERTURE) {
            std::string t = texte_liste(ctx, uint32_t(code));
            dlg_alerte2(ctx, nullptr, t.c_str(), 1, 1, 1, 0, 0);
        }
        erreur(ctx, m, RDBMS_ERR_OUVERTURE, nullptr, nullptr);
    }
}

void db_rdbms_erreur(rdbms_contexte* s, int32_t code)
{
    // Unlike the default branch of the checker, this keeps the given code and puts the list's text
    // in the error itself, without an alert.
    std::string t = texte_liste(s->ctx, uint32_t(code));
    erreur(s->ctx, s->module_rdbms, code, nullptr, t.c_str());
}

void db_xvq_sql_verifier(rdbms_contexte* s, sql_stmt* stmt, sql_retour code)
{
    if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) return;
    // Passing s lets the checker use the dialect for native codes and mark the connection as lost.
    db_rdbms_sql_verifier(s->ctx, s->module_rdbms, nullptr, s->connexion, stmt, code, s);
}

uint16_t db_xvq_dialecte_de_nom(const char* nom)
{
    // The match is on part of the name and ignores case: "Microsoft SQL Server" gives
    // DIALECTE_SQLSERVER, and a name with none of these words gives 0. nom must not be null.
    if (strcasestr(nom, "informix")) return DIALECTE_INFORMIX;
    if (strcasestr(nom, "oracle")) return DIALECTE_ORACLE;
    if (strcasestr(nom, "sql server") || strcasestr(nom, "adaptive server")) return DIALECTE_SQLSERVER;
    return 0;
}

void db_xvq_dialecte_detecter(rdbms_contexte* s)
{
    sql_connexion* c = s->connexion;
    sql_stmt* st = s->stmt_defaut;
    s->dialecte = 0;
    char nom[50] = {};
    int16_t l = 0;
    /* The DBMS's name wins over the driver's when both answer: one buffer for both. */
    sql_get_info(c, XVQ_INFO_DRIVER_NAME, nom, sizeof nom, &l);
    sql_get_info(c, SQL_DBMS_NAME, nom, sizeof nom, &l);
    s->dialecte = db_xvq_dialecte_de_nom(nom);

    uint16_t cap = 0;
    uint16_t existe = 0;
    if (sql_get_functions(c, SQL_API_SQLEXTENDEDFETCH, &existe) >= 0 && existe) cap |= CAP_EXTENDED_FETCH;
    existe = 0;
    if (sql_get_functions(c, XVQ_API_SQLPARAMOPTIONS, &existe) >= 0 && existe) cap |= CAP_PARAM_OPTIONS;
    uint32_t taille_ligne = 0;
    // ODBC reports 0 when there is no limit or it is unknown, so 0 does not set the flag: a limit
    // of 2000 sets it, 8060 does not.
    if (sql_get_info(c, XVQ_INFO_MAX_ROW_SIZE, &taille_ligne, 4, &l) >= 0 && taille_ligne && taille_ligne < 3000)
        cap |= CAP_NULL_EXPLICITE;
    // The option is tested by setting it, then put back to 0, no timeout, because this statement
    // is the database's default one and serves later calls.
    if (sql_set_stmt_option(st, XVQ_OPT_QUERY_TIMEOUT, 1) >= 0) {
        cap |= CAP_QUERY_TIMEOUT;
        sql_set_stmt_option(st, XVQ_OPT_QUERY_TIMEOUT, 0);
    }
    existe = 0;
    if (sql_get_functions(c, XVQ_API_SQLSETSCROLLOPTIONS, &existe) >= 0 && existe) cap |= CAP_SCROLL_OPTIONS;
    if (sql_set_stmt_option(st, XVQ_OPT_MAX_ROWS, 1) >= 0) {
        cap |= CAP_MAX_ROWS;
        // Left at 1, the limit would cut each later result on this statement to a single row; 0
        // removes it.
        sql_set_stmt_option(st, XVQ_OPT_MAX_ROWS, 0);
    }
    uint32_t fonctions = 0;
    if (sql_get_info(c, XVQ_INFO_TIMEDATE_FUNCTIONS, &fonctions, 4, &l) >= 0) {
        if (fonctions & 0x1) cap |= CAP_NOW;
        if ((fonctions & 0x2) && (fonctions & 0x200)) cap |= CAP_CURDATE_CURTIME;
    }
    // This assignment replaces the whole set. db_xvq_odbc_types_lire adds its own flags
    // afterwards, so detection has to come first.
    s->capacites = cap;
    if (s->dialecte & DIALECTE_INFORMIX) {
        sql_free_stmt(st, SQL_RESET_PARAMS);
        // By default Informix fails at once on a locked row; this makes the session wait for the
        // lock instead.
        db_xvq_sql_verifier(s, st, sql_exec_direct(st, "SET LOCK MODE TO WAIT", SQL_NTS));
    }
}
