/*
** repository/sql/sql_catalogue_lot.cpp  --  catalogue calls run ahead on connections of their own
**
** A live reverse asks the driver for the keys and indexes of every table,
** one catalogue call per table: the driver manager refuses a null table
** name to SQLPrimaryKeys and SQLStatistics, and two null ones to
** SQLForeignKeys, and a driver such as PostgreSQL's takes "" or "%" there
** for a table's very name.  Each
** call is one server query, mostly spent by the server planning it; run one
** after another, thousands of them are the whole cost of a reverse.  A
** batch runs those calls ahead, in order, on a few more connections to the
** same data source, each in a thread of its own, and keeps their rows; the
** caller then puts each result on its own statement in turn, where the
** reverse engine's statement table serves the rows exactly as the driver
** would have bound them (text columns only).  A result not taken yet by a
** worker is run by the caller itself on its own statement, so a batch whose
** connections could not be opened costs nothing but the attempt.
**
** The workers call the driver manager only, never the layer's records nor
** the base library: the layer is single-threaded.  The connection string a
** batch reconnects with is the one the connection was made with; it is kept
** in memory for that connection only and wiped when it disconnects.
**
** Interface (dc.h):  sql_lot_ouvrir, sql_lot_ajouter, sql_lot_poser, sql_lot_fermer
**            (dc_int.h): sql_lot_chaine_noter, sql_lot_chaine_oublier, sql_lot_servir,
**                        sql_lot_resultats_poses, sql_lot_retirer
** Calls:  the driver manager's entry points (sql_odbc_int.h), sql_erreur_poster
*/
#include "repository/sql/sql_odbc_int.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int32_t CONNEXIONS_MAX = 8;
constexpr size_t MORCEAU = 1024;    /* a text value comes in pieces of this size */

struct diagnostic {
    char etat[6];
    int32_t natif;
    std::string message;
};

/* One catalogue call's result: its code, its records, its rows as text.  The values are kept end
** to end in one block: a column catalogue of an owner is hundreds of thousands of short values,
** and one string each would hold most of the result's memory in string headers. */
struct resultat {
    sql_retour code = SQL_SUCCESS;
    std::vector<diagnostic> diagnostics;
    int16_t nb_colonnes = 0;
    std::string texte;                     /* the values, row by row, column by column */
    std::vector<size_t> fins;              /* where each value ends in `texte` */
    std::vector<bool> nuls;
    size_t lignes = 0;
    size_t prochaine = 0;                  /* the next row to serve */

    std::string_view valeur(size_t v) const
    {
        size_t debut = v ? fins[v - 1] : 0;
        return std::string_view(texte).substr(debut, fins[v] - debut);
    }
};

enum class etat_appel { attente, en_cours, fait, par_l_appelant };

struct demande {
    int32_t fonction;
    bool avec_owner;
    std::string owner, table;
};
struct appel {
    demande q;
    etat_appel etat = etat_appel::attente;
    std::unique_ptr<resultat> r;
};

/* Connection strings of the connections made through the pass-through, by connection. */
std::mutex verrou_chaines;
std::map<const sql_connexion*, std::string>& chaines()
{
    static std::map<const sql_connexion*, std::string> m;
    return m;
}

void effacer(std::string& s)
{
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); i++) p[i] = 0;
    s.clear();
}

/* Results put on statements, until the statement's cursor closes; the count spares every other
** fetch the lock. */
std::mutex verrou_poses;
std::atomic<int32_t> nb_poses{0};
std::map<const sql_stmt*, std::unique_ptr<resultat>>& poses()
{
    static std::map<const sql_stmt*, std::unique_ptr<resultat>> m;
    return m;
}

const char* arg(const std::string& t, bool present) { return present ? t.c_str() : nullptr; }
int16_t lg(const std::string& t, bool present) { return present ? int16_t(t.size()) : 0; }

}  // namespace

struct sql_lot {
    sql_env* env = nullptr;
    std::string chaine;
    std::mutex verrou;
    std::condition_variable signal;
    std::vector<appel> appels;
    size_t suivant = 0;                    /* the next call a worker takes */
    int32_t vivants = 0;                   /* workers still running */
    bool arret = false;
    std::vector<std::thread> fils;

    ~sql_lot() { effacer(chaine); }
};

namespace {

/* The driver manager's records of the last call on `stmt`. */
void diagnostics_lire(odbc_h stmt, resultat& r)
{
    for (int i = 0; i < 64; i++) {
        diagnostic d{};
        char message[SQL_MESSAGE_MAX + 1] = {};
        int16_t l = 0;
        odbc_ret x = sql_odbc_dm.SQLError(nullptr, nullptr, stmt, d.etat, &d.natif, message, sizeof message, &l);
        if (x != SQL_SUCCESS && x != SQL_SUCCESS_WITH_INFO) break;
        d.message = message;
        r.diagnostics.push_back(std::move(d));
    }
}

odbc_ret lancer(odbc_h stmt, const demande& a)
{
    const char* o = arg(a.owner, a.avec_owner);
    int16_t ol = lg(a.owner, a.avec_owner);
    const char* t = a.table.c_str();
    int16_t tl = int16_t(a.table.size());
    switch (a.fonction) {
    case SQL_LOT_COLUMNS: return sql_odbc_dm.SQLColumns(stmt, nullptr, 0, o, ol, t, tl, nullptr, 0);
    case SQL_LOT_STATISTICS:
        return sql_odbc_dm.SQLStatistics(stmt, nullptr, 0, o, ol, t, tl, SQL_INDEX_ALL, SQL_QUICK);
    case SQL_LOT_PRIMARY_KEYS: return sql_odbc_dm.SQLPrimaryKeys(stmt, nullptr, 0, o, ol, t, tl);
    default:
        return sql_odbc_dm.SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, o, ol, t, tl);
    }
}

/* One call run on a worker's statement, its rows read whole as text. */
std::unique_ptr<resultat> executer(odbc_h stmt, const demande& a)
{
    auto r = std::make_unique<resultat>();
    r->code = lancer(stmt, a);
    if (r->code != SQL_SUCCESS) diagnostics_lire(stmt, *r);
    if (r->code < 0) return r;
    if (sql_odbc_dm.SQLNumResultCols(stmt, &r->nb_colonnes) < 0) r->nb_colonnes = 0;
    char morceau[MORCEAU];
    for (;;) {
        odbc_ret f = sql_odbc_dm.SQLFetch(stmt);
        if (f == SQL_NO_DATA_FOUND) break;
        if (f < 0) {
            /* The rows read so far stay unserved: the caller gets the failure as the driver gave it. */
            r->diagnostics.clear();
            diagnostics_lire(stmt, *r);
            r->code = f;
            r->texte.clear();
            r->fins.clear();
            r->nuls.clear();
            r->lignes = 0;
            break;
        }
        for (uint16_t c = 1; c <= uint16_t(r->nb_colonnes); c++) {
            std::string& v = r->texte;
            bool nul = false;
            for (;;) {
                sql_len ind = 0;
                odbc_ret g = sql_odbc_dm.SQLGetData(stmt, c, SQL_C_CHAR, morceau, sizeof morceau, &ind);
                if (g == SQL_NO_DATA_FOUND) break;
                if (g < 0) break;
                if (ind == SQL_NULL_DATA) {
                    nul = true;
                    break;
                }
                v.append(morceau, strnlen(morceau, sizeof morceau));
                if (g == SQL_SUCCESS) break;
            }
            r->fins.push_back(v.size());
            r->nuls.push_back(nul);
        }
        r->lignes++;
    }
    sql_odbc_dm.SQLFreeStmt(stmt, SQL_CLOSE);
    return r;
}

void travailler(sql_lot* lot)
{
    odbc_h dbc = nullptr, stmt = nullptr;
    bool pret = sql_odbc_dm.SQLAllocConnect(odbc_env(lot->env), &dbc) >= 0;
    if (pret) {
        char sortie[1024];
        int16_t l = 0;
        pret = sql_odbc_dm.SQLDriverConnect(dbc, nullptr, lot->chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l,
                                            SQL_DRIVER_NOPROMPT) >= 0;
        std::memset(sortie, 0, sizeof sortie);
        if (pret) pret = sql_odbc_dm.SQLAllocStmt(dbc, &stmt) >= 0;
    }
    while (pret) {
        std::unique_lock<std::mutex> g(lot->verrou);
        while (lot->suivant < lot->appels.size() && lot->appels[lot->suivant].etat != etat_appel::attente)
            lot->suivant++;
        if (lot->arret) break;
        if (lot->suivant >= lot->appels.size()) {
            lot->signal.wait(g);
            continue;
        }
        /* The list may grow while the call runs: the call is found again by its place. */
        size_t rang = lot->suivant++;
        lot->appels[rang].etat = etat_appel::en_cours;
        demande copie = lot->appels[rang].q;
        g.unlock();
        std::unique_ptr<resultat> r = executer(stmt, copie);
        g.lock();
        lot->appels[rang].r = std::move(r);
        lot->appels[rang].etat = etat_appel::fait;
        lot->signal.notify_all();
    }
    if (stmt) sql_odbc_dm.SQLFreeStmt(stmt, SQL_DROP);
    if (dbc) {
        sql_odbc_dm.SQLDisconnect(dbc);
        sql_odbc_dm.SQLFreeConnect(dbc);
    }
    std::lock_guard<std::mutex> g(lot->verrou);
    lot->vivants--;
    lot->signal.notify_all();
}

}  // namespace

/* ---- the connection strings ---- */

void sql_lot_chaine_noter(const sql_connexion* c, const char* chaine, int16_t longueur)
{
    if (!chaine) return;
    size_t n = longueur == SQL_NTS ? std::strlen(chaine) : longueur < 0 ? 0 : size_t(longueur);
    std::lock_guard<std::mutex> g(verrou_chaines);
    std::string& s = chaines()[c];
    effacer(s);
    s.assign(chaine, n);
}

void sql_lot_chaine_oublier(const sql_connexion* c)
{
    std::lock_guard<std::mutex> g(verrou_chaines);
    auto it = chaines().find(c);
    if (it == chaines().end()) return;
    effacer(it->second);
    chaines().erase(it);
}

/* ---- the batch ---- */

sql_lot* sql_lot_ouvrir(sql_connexion* hdbc, int32_t nb_connexions)
{
    if (!hdbc || !hdbc->connecte || hdbc->table != &sql_odbc_table || !hdbc->env || !odbc_env(hdbc->env) ||
        nb_connexions < 1)
        return nullptr;
    auto lot = std::make_unique<sql_lot>();
    {
        std::lock_guard<std::mutex> g(verrou_chaines);
        auto it = chaines().find(hdbc);
        if (it == chaines().end() || it->second.empty()) return nullptr;
        lot->chaine = it->second;
    }
    lot->env = hdbc->env;
    lot->vivants = std::min(nb_connexions, CONNEXIONS_MAX);
    try {
        for (int32_t i = 0; i < lot->vivants; i++) lot->fils.emplace_back(travailler, lot.get());
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> g(lot->verrou);
        lot->vivants = int32_t(lot->fils.size());
    }
    return lot.release();
}

int32_t sql_lot_ajouter(sql_lot* lot, int32_t fonction, const char* owner, int16_t owner_len, const char* table,
                        int16_t table_len)
{
    if (!lot || !table) return -1;
    appel a;
    a.q.fonction = fonction;
    a.q.avec_owner = owner != nullptr;
    if (owner) a.q.owner.assign(owner, owner_len == SQL_NTS ? std::strlen(owner) : size_t(std::max<int16_t>(owner_len, 0)));
    a.q.table.assign(table, table_len == SQL_NTS ? std::strlen(table) : size_t(std::max<int16_t>(table_len, 0)));
    std::lock_guard<std::mutex> g(lot->verrou);
    lot->appels.push_back(std::move(a));
    lot->signal.notify_all();
    return int32_t(lot->appels.size() - 1);
}

sql_retour sql_lot_poser(sql_lot* lot, int32_t rang, sql_stmt* s)
{
    sql_erreurs_vider(&s->erreurs);
    sql_lot_retirer(s);
    std::unique_lock<std::mutex> g(lot->verrou);
    if (rang < 0 || size_t(rang) >= lot->appels.size()) return sql_erreur_poster(&s->erreurs, "S1009", 0, nullptr, 0);
    if (lot->appels[size_t(rang)].etat == etat_appel::attente) {
        /* No worker has it: the caller's own connection runs it, as without a batch. */
        appel& a = lot->appels[size_t(rang)];
        a.etat = etat_appel::par_l_appelant;
        demande c = a.q;
        g.unlock();
        const char* o = arg(c.owner, c.avec_owner);
        int16_t ol = lg(c.owner, c.avec_owner);
        int16_t tl = int16_t(c.table.size());
        switch (c.fonction) {
        case SQL_LOT_COLUMNS: return sql_columns(s, nullptr, 0, o, ol, c.table.c_str(), tl, nullptr, 0);
        case SQL_LOT_STATISTICS:
            return sql_statistics(s, nullptr, 0, o, ol, c.table.c_str(), tl, SQL_INDEX_ALL, SQL_QUICK);
        case SQL_LOT_PRIMARY_KEYS: return sql_primary_keys(s, nullptr, 0, o, ol, c.table.c_str(), tl);
        default:
            return sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, o, ol, c.table.c_str(), tl);
        }
    }
    lot->signal.wait(g, [&] { return lot->appels[size_t(rang)].etat != etat_appel::en_cours; });
    appel& a = lot->appels[size_t(rang)];
    if (a.etat != etat_appel::fait || !a.r) return sql_erreur_poster(&s->erreurs, "S1010", 0, nullptr, 0);
    std::unique_ptr<resultat> r = std::move(a.r);
    g.unlock();
    for (const diagnostic& d : r->diagnostics) sql_erreur_poster(&s->erreurs, d.etat, d.natif, d.message.c_str(), SQL_NTS);
    sql_retour code = r->code;
    if (code >= 0) {
        std::lock_guard<std::mutex> p(verrou_poses);
        poses()[s] = std::move(r);
        nb_poses++;
    }
    return code;
}

void sql_lot_fermer(sql_lot* lot)
{
    if (!lot) return;
    {
        std::lock_guard<std::mutex> g(lot->verrou);
        lot->arret = true;
        lot->signal.notify_all();
    }
    for (std::thread& t : lot->fils)
        if (t.joinable()) t.join();
    delete lot;
}

/* ---- serving a result put on a statement ---- */

bool sql_lot_resultats_poses() { return nb_poses.load() != 0; }

void sql_lot_retirer(const sql_stmt* s)
{
    if (nb_poses.load() == 0) return;
    std::lock_guard<std::mutex> p(verrou_poses);
    if (poses().erase(s)) nb_poses--;
}

bool sql_lot_servir(sql_stmt* s, const sql_lot_liaison* liaisons, size_t nb_liaisons, uint32_t rowset, sql_ulen* lues,
                    uint16_t* statuts, sql_retour* code)
{
    if (nb_poses.load() == 0) return false;
    std::lock_guard<std::mutex> p(verrou_poses);
    auto it = poses().find(s);
    if (it == poses().end()) return false;
    resultat& r = *it->second;
    sql_erreurs_vider(&s->erreurs);
    if (rowset == 0) rowset = 1;
    size_t n = std::min<size_t>(rowset, r.lignes - r.prochaine);
    if (lues) *lues = n;
    if (n == 0) {
        *code = SQL_NO_DATA_FOUND;
        return true;
    }
    bool coupe = false;
    for (size_t k = 0; k < nb_liaisons; k++) {
        const sql_lot_liaison& l = liaisons[k];
        if (l.type != SQL_C_CHAR) {
            *code = sql_erreur_poster(&s->erreurs, "S1003", 0, nullptr, 0);
            return true;
        }
    }
    for (size_t i = 0; i < n; i++) {
        size_t ligne = r.prochaine + i;
        for (size_t k = 0; k < nb_liaisons; k++) {
            const sql_lot_liaison& l = liaisons[k];
            if (l.colonne == 0 || l.colonne > uint16_t(r.nb_colonnes)) continue;
            size_t v = ligne * size_t(r.nb_colonnes) + l.colonne - 1;
            if (r.nuls[v]) {
                if (l.indicateurs) l.indicateurs[i] = SQL_NULL_DATA;
                continue;
            }
            std::string_view t = r.valeur(v);
            if (l.tampon && l.taille > 0) {
                size_t copie = std::min(t.size(), size_t(l.taille - 1));
                char* d = static_cast<char*>(l.tampon) + i * size_t(l.taille);
                std::memcpy(d, t.data(), copie);
                d[copie] = 0;
                coupe = coupe || copie < t.size();
            }
            if (l.indicateurs) l.indicateurs[i] = t.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(t.size());
        }
    }
    if (statuts)
        for (size_t i = 0; i < rowset; i++) statuts[i] = i < n ? 0 : 3;   /* SQL_ROW_SUCCESS, SQL_ROW_NOROW */
    r.prochaine += n;
    *code = coupe ? sql_erreur_poster(&s->erreurs, "01004", 0, nullptr, 0) : sql_retour(SQL_SUCCESS);
    return true;
}
