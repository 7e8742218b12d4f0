/*
** modeller/workmodes/newera/newera_connexion.cpp  --  one NewEra command's connection, its errors and statements
**
** Every command that touches the dictionary connects once through the data-
** source choice of the SQL call layer, with autocommit off: each writer
** commits its own work, and disconnecting rolls back whatever is left, so an
** error part-way never leaves half a SuperView in the dictionary.  Values go
** to the database as bound parameters only; no name or text the user typed
** is ever spliced into a statement.
**
** Interface (newera_dico.h):  newera_connecter, newera_deconnecter, sql_erreur_verifier,
**     newera_dico_creer, newera_commit, newera_rollback, newera_executer, newera_erreur_montrer,
**     dico_insertion, dico_lecture, newera_connexion
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>

namespace {

enum : uint16_t {
    INFO_BASE = 16, INFO_SGBD = 17, INFO_CASSE = 28, INFO_MAX_COLONNE = 30, INFO_MAX_OWNER = 32, INFO_MAX_TABLE = 35,
    INFO_UTILISATEUR = 47,
};
enum : uint32_t { CHAINE_ERREUR_SGBD = 3040, MESSAGE_INTERNE = 10 };

std::string info_texte(newera_connexion* c, uint16_t type, size_t max)
{
    char t[256] = "";
    int16_t l = 0;
    sql_erreur_verifier(c, nullptr, sql_get_info(c->cnx, type, t, sizeof t, &l));
    std::string s(t, strnlen(t, sizeof t));
    if (s.size() > max) s.resize(max);
    return s;
}

uint16_t info_entier16(newera_connexion* c, uint16_t type)
{
    uint16_t n = 0;
    int16_t l = 0;
    sql_erreur_verifier(c, nullptr, sql_get_info(c->cnx, type, &n, sizeof n, &l));
    return n;
}

uint16_t limite(uint16_t n) { return n == 0 || n > 32 ? 32 : n; }

}  // namespace

newera_connexion::newera_connexion() = default;
newera_connexion::~newera_connexion()
{
    if (rapport.ouvert) es_abandonner(ne::ctx(), &rapport.flux);
}

void sql_erreur_verifier(newera_connexion* c, sql_stmt* s, sql_retour code)
{
    if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) return;
    if (code != SQL_ERROR) raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_INTERNE, std::to_string(code).c_str());
    char etat[6] = "";
    char message[513] = "";
    int32_t natif = 0;
    int16_t l = 0;
    sql_error(ne::ctx(), c->env, c->cnx, s ? s : c->stmt, etat, &natif, message, sizeof message, &l);
    raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_SGBD, message);
}

void newera_erreur_montrer(int32_t code, const std::string& message)
{
    contexte_module* ctx = ne::ctx();
    if (code == ERR_ANNULE) return;
    if (code == NEWERA_ERR_SGBD) {
        char titre[256] = "";
        sys_get_str2(ctx, nullptr, titre, sizeof titre, CHAINE_ERREUR_SGBD);
        dlg_alerte2(ctx, titre, message.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK, REP_OK);
        return;
    }
    if (code == NEWERA_ERR_INTERNE || code == NEWERA_ERR_SUPERVIEW) {
        const std::string t = str_fmt_texte(ctx, ne::liste(NE_LISTE_MESSAGES, MESSAGE_INTERNE).c_str(),
                                            (std::to_string(code) + (message.empty() ? "" : ": " + message)).c_str());
        dlg_alerte2(ctx, nullptr, t.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK, REP_OK);
        return;
    }
    erreur_rapporter(ctx, code, message.empty() ? nullptr : message.c_str());
}

int newera_connecter(newera_connexion* c)
{
    contexte_module* ctx = ne::ctx();
    sql_erreur_verifier(c, nullptr, sql_alloc_env(ctx, &c->env));
    sql_erreur_verifier(c, nullptr, sql_alloc_connect(c->env, &c->cnx));
    char sortie[512] = "";
    int16_t l = 0;
    const sql_retour r = sql_driver_connect(c->cnx, 0, "DSN=\\VQANY", SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT);
    if (r == SQL_NO_DATA_FOUND) return 0;
    sql_erreur_verifier(c, nullptr, r);
    c->connecte = true;
    c->utilisateur = info_texte(c, INFO_UTILISATEUR, 32);
    c->max_table = limite(info_entier16(c, INFO_MAX_TABLE));
    c->max_colonne = limite(info_entier16(c, INFO_MAX_COLONNE));
    c->max_owner = limite(info_entier16(c, INFO_MAX_OWNER));
    c->casse = info_entier16(c, INFO_CASSE);
    c->base_nom = info_texte(c, INFO_BASE, 128);
    c->sgbd_nom = info_texte(c, INFO_SGBD, 128);
    sql_erreur_verifier(c, nullptr, sql_set_connect_option(c->cnx, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    sql_erreur_verifier(c, nullptr, sql_alloc_stmt(c->cnx, &c->stmt));
    newera_dico_creer(c);
    return 1;
}

void newera_deconnecter(newera_connexion* c)
{
    if (c->stmt) sql_free_stmt(c->stmt, SQL_DROP);
    c->stmt = nullptr;
    if (c->connecte) {
        sql_transact(c->env, c->cnx, SQL_ROLLBACK);
        sql_disconnect(c->cnx);
        c->connecte = false;
    }
    if (c->cnx) sql_free_connect(c->cnx);
    c->cnx = nullptr;
    if (c->env) sql_free_env(c->env);
    c->env = nullptr;
}

void newera_commit(newera_connexion* c) { sql_erreur_verifier(c, nullptr, sql_transact(c->env, c->cnx, SQL_COMMIT)); }
void newera_rollback(newera_connexion* c)
{
    if (c->connecte) sql_transact(c->env, c->cnx, SQL_ROLLBACK);
}

void newera_executer(newera_connexion* c, const std::string& texte)
{
    sql_free_stmt(c->stmt, SQL_CLOSE);
    sql_erreur_verifier(c, c->stmt, sql_exec_direct(c->stmt, texte.c_str(), SQL_NTS));
}

void newera_dico_creer(newera_connexion* c)
{
    /* One table of the dictionary under any owner means that it is there:
    ** the tables are created together or not at all. */
    sql_free_stmt(c->stmt, SQL_CLOSE);
    sql_erreur_verifier(c, c->stmt, sql_tables(c->stmt, nullptr, 0, nullptr, 0, "systableext", SQL_NTS, nullptr, 0));
    int nb = 0;
    for (sql_retour r; (r = sql_fetch(c->stmt)) != SQL_NO_DATA_FOUND; ++nb) sql_erreur_verifier(c, c->stmt, r);
    sql_free_stmt(c->stmt, SQL_CLOSE);
    if (nb > 0) return;
    attente_garde attente;
    {
        for (uint32_t i = 0; i < NB_DICO_TABLES; ++i) {
            const dico_creation& d = dico_creation_get(i);
            newera_executer(c, d.creer);
            for (const char* index : d.index)
                if (index) newera_executer(c, index);
            newera_executer(c, std::string("GRANT SELECT ON ") + d.nom + " TO public");
        }
        newera_commit(c);
        sql_free_stmt(c->stmt, SQL_CLOSE);
        if (sql_exec_direct(c->stmt, "INSERT INTO sysulist (username) SELECT username FROM informix.sysusers", SQL_NTS) < 0) {
            /* No user catalogue to copy: the connected user and everyone. */
            sql_free_stmt(c->stmt, SQL_CLOSE);
            for (const std::string& nom : {c->utilisateur, std::string("public")}) {
                dico_insertion u(c, T_ULIST);
                u.rangee.texte("username", nom);
                try {
                    u.executer();
                } catch (const erreur_qor&) {
                }
            }
        }
        newera_commit(c);
    }
}

/* ---- prepared statements over a row ---- */

namespace {

/* The dictionary's formats tables name a column "case", which NewEra's own
** DBMS takes bare and stricter ones refuse.  A statement refused while it
** names that column is tried once more with the column in the driver's
** identifier quotes, and the connection keeps using them. */
bool avec_case(uint32_t table) { return dico_colonne_position(table, "case") >= 0; }

template <class F>
sql_retour essayer(newera_connexion* c, uint32_t table, F executer)
{
    sql_retour r = executer(c->guillemet_case);
    if (r != SQL_ERROR || !avec_case(table) || !c->guillemet_case.empty()) return r;
    char q[8] = "";
    int16_t l = 0;
    if (sql_get_info(c->cnx, 29, q, sizeof q, &l) < 0 || q[0] == '\0' || q[0] == ' ') return r;
    const sql_retour r2 = executer(std::string(q));
    if (r2 != SQL_ERROR) c->guillemet_case = q;
    return r2;
}

}  // namespace

dico_insertion::dico_insertion(newera_connexion* cnx, uint32_t table) : c(cnx), rangee(table) {}

dico_insertion::~dico_insertion()
{
    if (stmt) sql_free_stmt(stmt, SQL_DROP);
}

void dico_insertion::preparer(const std::string& guillemet)
{
    if (stmt) sql_free_stmt(stmt, SQL_DROP);
    stmt = nullptr;
    sql_erreur_verifier(c, nullptr, sql_alloc_stmt(c->cnx, &stmt));
    sql_erreur_verifier(c, stmt, sql_prepare(stmt, dico_insert_texte(rangee.table, guillemet).c_str(), SQL_NTS));
    const dico_table& t = dico_table_get(rangee.table);
    for (size_t i = 0; i < t.colonnes.size(); ++i) {
        const dico_colonne& col = t.colonnes[i];
        sql_erreur_verifier(c, stmt,
                            sql_bind_parameter(stmt, uint16_t(i + 1), SQL_PARAM_INPUT, col.type, col.type,
                                               col.type == DT_CHAR ? col.longueur - 1 : col.longueur, 0,
                                               rangee.valeurs[i].data(), col.longueur, &rangee.indicateurs[i]));
    }
}

void dico_insertion::executer()
{
    /* A driver may find a refused word only when the statement first runs. */
    const sql_retour r = essayer(c, rangee.table, [&](const std::string& q) {
        if (!stmt || q != guillemet) {
            try {
                preparer(q);
            } catch (const erreur_qor&) {
                return sql_retour(SQL_ERROR);
            }
            guillemet = q;
        }
        return sql_execute(stmt);
    });
    sql_erreur_verifier(c, stmt, r);
}

dico_lecture::dico_lecture(newera_connexion* cnx, uint32_t table, const std::string& clause) : c(cnx), rangee(table)
{
    sql_erreur_verifier(c, nullptr, sql_alloc_stmt(c->cnx, &stmt));
    try {
        sql_erreur_verifier(c, stmt, essayer(c, table, [&](const std::string& q) {
                                return sql_exec_direct(stmt, dico_select_texte(table, clause, q).c_str(), SQL_NTS);
                            }));
        const dico_table& t = dico_table_get(table);
        for (size_t i = 0; i < t.colonnes.size(); ++i) {
            const dico_colonne& col = t.colonnes[i];
            sql_erreur_verifier(c, stmt, sql_bind_col(stmt, uint16_t(i + 1), col.type, rangee.valeurs[i].data(),
                                                      col.longueur, &rangee.indicateurs[i]));
        }
    } catch (...) {
        sql_free_stmt(stmt, SQL_DROP);
        stmt = nullptr;
        throw;
    }
}

dico_lecture::~dico_lecture()
{
    if (stmt) sql_free_stmt(stmt, SQL_DROP);
}

bool dico_lecture::suivante()
{
    rangee.vider();
    const sql_retour r = sql_fetch(stmt);
    if (r == SQL_NO_DATA_FOUND) return false;
    sql_erreur_verifier(c, stmt, r);
    return true;
}
