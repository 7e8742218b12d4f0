/*
** platform/oci7/oci7.cpp  --  an Oracle 7 call interface of our own, over SQLite
**
** A logon opens (or creates) the SQLite file named by the login text: the
** alias after "@" when there is one, else the user name.  Statements keep
** Oracle's ":n" placeholders, which SQLite takes as named parameters; values
** travel by arrays of rows as the call interface has them.  The data
** dictionary views a driver reads (dual, v$version, all_tables,
** user_tab_columns, user_constraints, user_cons_columns) are temporary views
** over SQLite's own catalogue, and decode() and to_date() are functions of
** the connection.  ROWID is SQLite's rowid: a query on one table carries it
** as a hidden last column, so that the row identifier of the data area is
** the one of the last row fetched.  Transactions follow Oracle's rule:
** nothing is committed until commit, unless autocommit is on; logoff commits.
*/
#include "platform/oci7/oci7.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Carries a driver's calls from its data areas to SQLite statements and back. orlon hangs a
// session on the logon area and oopen a curseur on each cursor area, both through the member
// interne, where later calls find them. A cursor then goes through oparse, which drops earlier
// bindings and definitions, then obndrn and odefin, which only note the caller's addresses, then
// oexn or oexfet, which read the bound values, and ofen for further rows. Results go into the
// area: rc for the code, rpc for the row count, rid for the row identifier. Before executing,
// demarrer opens the transaction that ocom, orol or ologof ends.
struct session;

// A placeholder's value as obndrn received it. The arrays stay the caller's and are read only at
// execution, so they must still be valid then.
struct liaison {
    uint8_t* valeur = nullptr;
    // Also the distance in bytes from one row's value to the next in the array.
    int longueur = 0;
    int type = 0;
    // One entry per row, or null for none; -1 makes that row's value NULL.
    int16_t* indicateurs = nullptr;
};

// A column's output arrays as odefin received them, filled one row at a time by definir_ligne. The
// caller owns them and must keep them valid through the last fetch. The indicator, length and code
// arrays may each be null.
struct definition {
    uint8_t* tampon = nullptr;
    int longueur = 0;
    int type = 0;
    int16_t* indicateurs = nullptr;
    uint16_t* longueurs = nullptr;
    uint16_t* codes = nullptr;
};

// A cursor: one prepared statement with its bindings and definitions. It is created by oopen,
// listed in its session, and deleted by oclose or, failing that, by ologof.
struct curseur {
    session* s = nullptr;
    // The caller's area, kept so that definir_ligne can store the rowid and ologof can detach the
    // area. It must stay at the same address while the cursor is open.
    oci7_zone* zone = nullptr;
    sqlite3_stmt* st = nullptr;
    bool requete = false;
    bool rowid_cache = false;   /* the last column is the table's rowid */
    // True when there is nothing to fetch: before an execution, after the last row, after an error
    // or after ocan.
    bool fin = true;
    // Keyed by the number in ":n".
    std::map<int, liaison> liaisons;
    // Keyed by column position, counted from 1.
    std::map<int, definition> definitions;
};

// A logon: the connection, its transaction mode and the cursors opened on it, which ologof
// finishes and deletes before it closes the connection.
struct session {
    sqlite3* db = nullptr;
    bool autocommit = false;
    std::string message;        /* SQLite's text of the last error */
    std::vector<curseur*> curseurs;
};

// The texts oerhms looks up by number. A code that is not listed gets the session's message alone.
const struct {
    int code;
    const char* texte;
} textes[] = {
    {1, "unique constraint violated"},
    {54, "resource busy and acquire with NOWAIT specified"},
    {900, "invalid SQL statement"},
    {904, "invalid column name"},
    {911, "invalid character"},
    {942, "table or view does not exist"},
    {955, "name is already used by an existing object"},
    {1001, "invalid cursor"},
    {1012, "not logged on"},
    {1017, "invalid username/password; logon denied"},
    {1400, "cannot insert NULL"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {2290, "check constraint violated"},
    {2291, "integrity constraint violated - parent key not found"},
    {3114, "not connected to ORACLE"},
    {12154, "TNS:could not resolve service name"},
};

// Stores the code in the area and returns it, so that a function can end with one call and the
// caller can read the result in either place. The area must not be null.
int poser(oci7_zone* z, int code)
{
    z->rc = int16_t(code);
    return code;
}

/* SQLite's failure as the Oracle number a driver knows. */
int code_oracle(session* s, int rc)
{
    // Copied at once, because SQLite may replace its text at the next call on the connection;
    // oerhms may ask for it much later.
    s->message = sqlite3_errmsg(s->db);
    const std::string& m = s->message;
    // These cases are extended result codes, which is why callers pass sqlite3_extended_errcode.
    // The plain code would not tell a NULL from a missing parent key.
    switch (rc) {
    case SQLITE_CONSTRAINT_NOTNULL: return 1400;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return 2291;
    case SQLITE_CONSTRAINT_CHECK: return 2290;
    default: break;
    }
    // The low byte is the primary code, so the constraints not singled out above, unique and
    // primary key among them, come out as 1. This test must stay after the switch.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return 1;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return 54;
    // SQLite reports these with its general error code, so only the start of the message tells a
    // missing table from a missing column.
    if (m.rfind("no such table", 0) == 0) return 942;
    if (m.rfind("no such column", 0) == 0) return 904;
    if (m.find("already exists") != std::string::npos) return 955;
    return 900;
}

// Opens a transaction before an execution unless autocommit is on or one is already open; a second
// BEGIN would be an error in SQLite. sqlite3_get_autocommit is nonzero when no transaction is
// open. On failure the code is already in the area.
bool demarrer(session* s, oci7_zone* z)
{
    if (s->autocommit || !sqlite3_get_autocommit(s->db)) return true;
    int rc = sqlite3_exec(s->db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        poser(z, code_oracle(s, rc));
        return false;
    }
    return true;
}

/* decode(expr, search, result, ..., default) */
void f_decode(sqlite3_context* c, int n, sqlite3_value** v)
{
    int i = 1;
    // Pairs are compared as text from v[1] on, and the loop stops when fewer than two arguments
    // remain. With decode(2, 1, 'a', 2, 'b', 'c'), n is 6: i = 1 fails, i = 3 matches and gives
    // 'b'.
    for (; i + 1 < n; i += 2) {
        if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[i]) == SQLITE_NULL) continue;
        const char* a = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
        const char* b = reinterpret_cast<const char*>(sqlite3_value_text(v[i]));
        if (a && b && std::strcmp(a, b) == 0) {
            sqlite3_result_value(c, v[i + 1]);
            return;
        }
    }
    // An argument left over after the pairs is the default: with six arguments and no match, i
    // ends at 5 and v[5] is returned. With five arguments nothing is left and the result is NULL.
    if (i < n) sqlite3_result_value(c, v[i]);
    else sqlite3_result_null(c);
}

/* to_date(text, format): dates are kept as the text "YYYY-MM-DD HH:MM:SS". */
void f_to_date(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); }

// Being temporary, these views belong to the connection and leave the file's own schema untouched.
// A type such as VARCHAR(30) is split into data_type VARCHAR and data_length 30, the cast reading
// the digits before the closing parenthesis. The two constraint views build names by the same
// rule, "PK_" and the table or "FK_", the table and the key's number, so that they can be joined
// on constraint_name; a change to one must be made in the other.
const char* const vues[] = {
    "CREATE TEMP VIEW dual AS SELECT 'X' AS dummy",
    "CREATE TEMP VIEW \"v$version\" AS SELECT 'Oracle7 Server Release 7.3 (SQLite ' || sqlite_version() || ')' "
    "AS banner",
    "CREATE TEMP VIEW all_tables AS SELECT name AS table_name FROM main.sqlite_master "
    "WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
    "CREATE TEMP VIEW user_tab_columns AS SELECT m.name AS table_name, p.name AS column_name, "
    "upper(CASE WHEN instr(p.type, '(') > 0 THEN trim(substr(p.type, 1, instr(p.type, '(') - 1)) ELSE p.type END) "
    "AS data_type, NULL AS data_precision, "
    "CASE WHEN instr(p.type, '(') > 0 THEN CAST(substr(p.type, instr(p.type, '(') + 1) AS INTEGER) END "
    "AS data_length, NULL AS data_scale, CASE WHEN p.\"notnull\" = 0 AND p.pk = 0 THEN 'Y' ELSE 'N' END AS nullable, "
    "p.cid AS column_id FROM main.sqlite_master m, pragma_table_info(m.name) p "
    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'",
    "CREATE TEMP VIEW user_constraints AS "
    "SELECT 'PK_' || m.name AS constraint_name, m.name AS table_name, 'P' AS constraint_type "
    "FROM main.sqlite_master m WHERE m.type = 'table' AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE pk > 0) "
    "UNION ALL SELECT DISTINCT 'FK_' || m.name || '_' || f.id, m.name, 'R' "
    "FROM main.sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table'",
    "CREATE TEMP VIEW user_cons_columns AS "
    "SELECT 'PK_' || m.name AS constraint_name, m.name AS table_name, p.name AS column_name, p.pk AS position "
    "FROM main.sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' AND p.pk > 0 "
    "UNION ALL SELECT 'FK_' || m.name || '_' || f.id, m.name, f.\"from\", f.seq + 1 "
    "FROM main.sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table'",
};

// Whether the word `m` stands at `i` in any letter case, with no letter, digit or underscore
// touching it: "FROM" matches "from", but "from_date" does not. A position where the word would
// run past the end gives false.
bool mot(const std::string& t, size_t i, const char* m)
{
    size_t n = std::strlen(m);
    if (t.size() < i + n || strncasecmp(t.c_str() + i, m, n) != 0) return false;
    bool avant = i == 0 || !(std::isalnum(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '_');
    bool apres = i + n == t.size() || !(std::isalnum(static_cast<unsigned char>(t[i + n])) || t[i + n] == '_');
    return avant && apres;
}

/* The query with ", <table>.rowid" before its FROM, when it reads one named table. */
std::string avec_rowid(const std::string& t)
{
    // Parenthesis depth: the FROM of a subquery in the select list lies deeper than 0 and is
    // passed over.
    int prof = 0;
    bool chaine = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char ch = t[i];
        // A doubled quote inside a literal flips the flag twice, so the scan is still inside the
        // literal after it.
        if (ch == '\'') chaine = !chaine;
        if (chaine) continue;
        if (ch == '(') ++prof;
        if (ch == ')') --prof;
        if (prof != 0 || !mot(t, i, "from")) continue;
        size_t j = i + 4;
        while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
        size_t k = j;
        while (k < t.size() && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '_')) ++k;
        // Something other than a plain name follows, such as a parenthesis or a quoted name;
        // oparse then prepares the text as it was given.
        if (k == j) return "";
        // "select nom from t where a = :1" becomes "select nom , t.rowid from t where a = :1".
        return t.substr(0, i) + ", " + t.substr(j, k - j) + ".rowid " + t.substr(i);
    }
    return "";
}

// Releases the statement and leaves the cursor open, with its bindings and definitions. Calling it
// again does no harm, since the pointer is cleared.
void finir(curseur* c)
{
    if (c->st) sqlite3_finalize(c->st);
    c->st = nullptr;
    c->fin = true;
}

// The cursor of an area, or null for a null area or one that is not open. The cast is not checked:
// a logon area keeps a session in the same member and must not be passed here.
curseur* cur(oci7_zone* z) { return z ? static_cast<curseur*>(z->interne) : nullptr; }

/* Binds the values of row `r` of every placeholder. */
int lier_ligne(curseur* c, int r)
{
    // SQLite refuses to bind on a statement that is still running, and a reset alone keeps the old
    // values. Clearing them makes a placeholder without a binding NULL instead of the previous
    // execution's value.
    sqlite3_reset(c->st);
    sqlite3_clear_bindings(c->st);
    for (auto& [n, l] : c->liaisons) {
        char nom[16];
        std::snprintf(nom, sizeof nom, ":%d", n);
        int i = sqlite3_bind_parameter_index(c->st, nom);
        // A number bound by the caller but absent from the statement is ignored.
        if (i == 0) continue;
        // Type 11 is a single value, not an array: every row reads entry 0.
        int ligne = l.type == 11 ? 0 : r;
        if ((l.indicateurs && l.indicateurs[ligne] == -1) || (!l.valeur && l.longueur > 0)) {
            sqlite3_bind_null(c->st, i);
            continue;
        }
        const uint8_t* v = l.valeur + size_t(ligne) * size_t(std::max(l.longueur, 0));
        switch (l.type) {
        // The length chooses the integer's width, 2 or 8 bytes, otherwise 4. The values are copied
        // out because a row's address in the caller's buffer need not be aligned.
        case 3:
            if (l.longueur == 2) { int16_t x; std::memcpy(&x, v, 2); sqlite3_bind_int64(c->st, i, x); }
            else if (l.longueur == 8) { int64_t x; std::memcpy(&x, v, 8); sqlite3_bind_int64(c->st, i, x); }
            else { int32_t x; std::memcpy(&x, v, 4); sqlite3_bind_int64(c->st, i, x); }
            break;
        case 4:
            if (l.longueur == 4) { float x; std::memcpy(&x, v, 4); sqlite3_bind_double(c->st, i, x); }
            else { double x; std::memcpy(&x, v, 8); sqlite3_bind_double(c->st, i, x); }
            break;
        case 1:
        case 5:
        case 8: {
            const char* s = reinterpret_cast<const char*>(v);
            // The text ends at its first NUL or at the declared length, whichever comes first.
            // SQLite takes its own copy, so the caller's buffer may change afterwards.
            sqlite3_bind_text(c->st, i, s, int(strnlen(s, size_t(l.longueur))), SQLITE_TRANSIENT);
            break;
        }
        // Seven bytes: century and year of the century each plus 100, month, day, then hour,
        // minute and second each plus 1. 120, 124, 3, 5, 15, 31, 1 gives "2024-03-05 14:30:00",
        // the text form in which dates are kept.
        case 12: {
            char d[64];
            std::snprintf(d, sizeof d, "%04d-%02d-%02d %02d:%02d:%02d", (v[0] - 100) * 100 + (v[1] - 100), v[2], v[3],
                          v[4] - 1, v[5] - 1, v[6] - 1);
            sqlite3_bind_text(c->st, i, d, -1, SQLITE_TRANSIENT);
            break;
        }
        case 15: {
            // The value starts with its own length in two bytes, low byte first, and the data
            // follow. The length is held to the buffer less those two bytes: with a buffer of 12,
            // at most 10 bytes are bound.
            uint16_t n2 = uint16_t(v[0] | (v[1] << 8));
            n2 = uint16_t(std::min<int>(n2, std::max(l.longueur - 2, 0)));
            sqlite3_bind_blob(c->st, i, v + 2, n2, SQLITE_TRANSIENT);
            break;
        }
        case 23:
        // SQLite binds NULL when the data pointer is null, so a value of length zero is given a
        // non-null pointer and stays an empty blob.
        case 24: sqlite3_bind_blob(c->st, i, l.longueur ? v : reinterpret_cast<const uint8_t*>(""), l.longueur,
                                   SQLITE_TRANSIENT); break;
        case 11: { int64_t x; std::memcpy(&x, v, 8); sqlite3_bind_int64(c->st, i, x); break; }
        default: return 932;   /* inconsistent datatypes */
        }
    }
    return 0;
}

// The reverse of the date case in lier_ligne: "2024-03-05 14:30:00" gives 120, 124, 3, 5, 15, 31,
// 1. Parts missing from the text keep their starting values, so a date without a time is midnight,
// written 1, 1, 1.
void date_ecrire(uint8_t* d, const char* t)
{
    int an = 0, mo = 1, jo = 1, h = 0, mi = 0, se = 0;
    if (t) std::sscanf(t, "%d-%d-%d %d:%d:%d", &an, &mo, &jo, &h, &mi, &se);
    d[0] = uint8_t(an / 100 + 100);
    d[1] = uint8_t(an % 100 + 100);
    d[2] = uint8_t(mo);
    d[3] = uint8_t(jo);
    d[4] = uint8_t(h + 1);
    d[5] = uint8_t(mi + 1);
    d[6] = uint8_t(se + 1);
}

/* The current row into row `r` of the defined columns. */
void definir_ligne(curseur* c, int r)
{
    for (auto& [pos, d] : c->definitions) {
        int col = pos - 1;
        uint8_t* b = d.tampon + size_t(r) * size_t(d.longueur);
        int16_t ind = 0;
        uint16_t lg = 0, code = 0;
        // For NULL the caller's buffer is left as it was; only the indicator, the length and the
        // code tell of it.
        if (sqlite3_column_type(c->st, col) == SQLITE_NULL) {
            ind = -1;
            code = 1405;
        } else {
            switch (d.type) {
            case 3: {
                int64_t x = sqlite3_column_int64(c->st, col);
                if (d.longueur == 2) { int16_t y = int16_t(x); std::memcpy(b, &y, 2); }
                else if (d.longueur == 8) std::memcpy(b, &x, 8);
                else { int32_t y = int32_t(x); std::memcpy(b, &y, 4); }
                lg = uint16_t(d.longueur);
                break;
            }
            case 4: {
                double x = sqlite3_column_double(c->st, col);
                if (d.longueur == 4) { float y = float(x); std::memcpy(b, &y, 4); }
                else std::memcpy(b, &x, 8);
                lg = uint16_t(d.longueur);
                break;
            }
            case 12:
                date_ecrire(b, reinterpret_cast<const char*>(sqlite3_column_text(c->st, col)));
                lg = 7;
                break;
            case 23:
            case 24: {
                const void* v = sqlite3_column_blob(c->st, col);
                // The size must be asked for after the value: reading the value may convert it,
                // and the size is then that of the converted form. The text case below keeps the
                // same order.
                int n = sqlite3_column_bytes(c->st, col);
                int pris = std::min(n, d.longueur);
                if (pris > 0) std::memcpy(b, v, size_t(pris));
                lg = uint16_t(pris);
                // A value cut short is reported twice: by the code 1406 and by an indicator
                // holding its full length, capped at 32767 to fit 16 bits.
                if (n > d.longueur) { code = 1406; ind = int16_t(std::min(n, 32767)); }
                break;
            }
            default: {   /* 1, 5, 8: text, always with room for its NUL */
                const char* v = reinterpret_cast<const char*>(sqlite3_column_text(c->st, col));
                int n = sqlite3_column_bytes(c->st, col);
                // One byte is kept for the NUL. "HELLO" into a buffer of 5 stores "HELL" and a
                // NUL, with length 4, code 1406 and indicator 5.
                int pris = std::min(n, std::max(d.longueur - 1, 0));
                if (pris > 0) std::memcpy(b, v, size_t(pris));
                if (d.longueur > 0) b[pris] = 0;
                lg = uint16_t(pris);
                if (n > pris) { code = 1406; ind = int16_t(std::min(n, 32767)); }
                break;
            }
            }
        }
        if (d.indicateurs) d.indicateurs[r] = ind;
        if (d.longueurs) d.longueurs[r] = lg;
        if (d.codes) d.codes[r] = code;
    }
    // The hidden column is the last one. Each row overwrites the identifier, so after a batch the
    // area holds that of its last row.
    if (c->rowid_cache) c->zone->rid = sqlite3_column_int64(c->st, sqlite3_column_count(c->st) - 1);
}

/* Up to `n` rows into the defined arrays; 1403 when the rows ran out. */
int lire(curseur* c, oci7_zone* z, uint32_t n)
{
    // Stepping a finished statement again would make SQLite run the query from the start, so the
    // end is remembered here.
    if (c->fin) return poser(z, 1403);
    for (uint32_t r = 0; r < n; ++r) {
        int rc = sqlite3_step(c->st);
        if (rc == SQLITE_DONE) {
            c->fin = true;
            // Rows already stored in this batch remain valid, and rpc tells how many came in all.
            // With 7 rows and arrays of 5, oexfet returns 0 with rpc 5; the next ofen fills
            // entries 0 and 1 and returns 1403 with rpc 7. With exactly 5 rows, 1403 comes only at
            // the second call.
            return poser(z, 1403);
        }
        if (rc != SQLITE_ROW) {
            c->fin = true;
            return poser(z, code_oracle(c->s, sqlite3_extended_errcode(c->s->db)));
        }
        definir_ligne(c, int(r));
        ++z->rpc;
    }
    return poser(z, 0);
}

} // namespace

extern "C" {

// Cuts the login at its first "/" or "@" for the user name and takes what follows "@" as the file:
// "u/p@base" opens "base", while "u" alone opens "u". No user name gives 1017, nothing after "@"
// gives 12154.
int orlon(oci7_zone* lda, uint8_t* hda, const char* login, int login_len, const char*, int, int)
{
    std::memset(lda, 0, sizeof *lda);
    // A negative length means the text ends with a NUL.
    std::string l = login ? (login_len < 0 ? std::string(login) : std::string(login, size_t(login_len))) : "";
    std::string utilisateur = l.substr(0, l.find_first_of("/@"));
    size_t a = l.find('@');
    std::string fichier = a == std::string::npos ? utilisateur : l.substr(a + 1);
    if (utilisateur.empty()) return poser(lda, 1017);
    if (fichier.empty()) return poser(lda, 12154);
    auto* s = new session;
    if (sqlite3_open_v2(fichier.c_str(), &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it has to be closed
        // all the same.
        sqlite3_close_v2(s->db);
        delete s;
        return poser(lda, 12154);
    }
    // No waiting on a lock: a busy database is reported at once, as code 54.
    sqlite3_busy_timeout(s->db, 0);
    // SQLite sets this for each connection and ignores it inside a transaction, so it is done
    // here, before any begins.
    sqlite3_exec(s->db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_create_function(s->db, "decode", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f_decode, nullptr,
                            nullptr);
    sqlite3_create_function(s->db, "to_date", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f_to_date, nullptr,
                            nullptr);
    for (const char* v : vues) sqlite3_exec(s->db, v, nullptr, nullptr, nullptr);
    lda->interne = s;
    // The host area receives the session's address, so it must have room for a pointer.
    if (hda) std::memcpy(hda, &s, sizeof s);
    return 0;
}

int ologof(oci7_zone* lda)
{
    auto* s = static_cast<session*>(lda->interne);
    if (!s) return poser(lda, 1012);
    for (curseur* c : s->curseurs) {
        // Statements are finalized before the connection is closed, since sqlite3_close_v2 would
        // otherwise keep it alive until the last of them is gone.
        finir(c);
        // The caller's cursor areas outlive the logon; with the pointer cleared, a later call on
        // one gets 1001 instead of reaching a deleted cursor.
        c->zone->interne = nullptr;
        delete c;
    }
    if (!sqlite3_get_autocommit(s->db)) sqlite3_exec(s->db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(s->db);
    delete s;
    lda->interne = nullptr;
    return poser(lda, 0);
}

int oopen(oci7_zone* cda, oci7_zone* lda, const char*, int, int, const char*, int)
{
    auto* s = static_cast<session*>(lda->interne);
    std::memset(cda, 0, sizeof *cda);
    if (!s) return poser(cda, 1012);
    auto* c = new curseur;
    c->s = s;
    c->zone = cda;
    s->curseurs.push_back(c);
    cda->interne = c;
    return poser(cda, 0);
}

int oclose(oci7_zone* cda)
{
    curseur* c = cur(cda);
    if (!c) return poser(cda, 1001);
    finir(c);
    auto& v = c->s->curseurs;
    // The cursor leaves the session's list before it is deleted, or ologof would delete it a
    // second time.
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    delete c;
    cda->interne = nullptr;
    return poser(cda, 0);
}

int oparse(oci7_zone* cda, const char* texte, int32_t longueur, int, uint32_t)
{
    curseur* c = cur(cda);
    if (!c) return poser(cda, 1001);
    // A cursor can be parsed again without being closed: the previous statement goes, and so do
    // its bindings and definitions, which must be given anew.
    finir(c);
    c->liaisons.clear();
    c->definitions.clear();
    cda->rpc = 0;
    std::string t = longueur < 0 ? std::string(texte) : std::string(texte, size_t(longueur));
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    /* Rows are not locked one by one here: FOR UPDATE is dropped. */
    if (t.size() > 10 && mot(t, t.size() - 6, "update")) {
        // Steps back over the spaces before the final "update" to look for "for". In "select a
        // from t for update", j goes from 20 to 19, "for" is found at 16, and the text is cut
        // there.
        size_t j = t.size() - 6;
        while (j > 0 && std::isspace(static_cast<unsigned char>(t[j - 1]))) --j;
        if (j >= 3 && mot(t, j - 3, "for")) t.erase(j - 3);
    }
    size_t d = t.find_first_not_of(" \t\r\n");
    c->requete = d != std::string::npos && mot(t, d, "select");
    c->rowid_cache = false;
    const char* reste = nullptr;
    std::string r;   /* lives as long as `reste` points into it */
    if (c->requete) {
        r = avec_rowid(t);
        // The query is tried with the hidden rowid first. When SQLite rejects that form, as for
        // "from emp e", where emp.rowid no longer names anything, the text is prepared below as
        // given and the cursor goes without row identifiers.
        if (!r.empty() && sqlite3_prepare_v2(c->s->db, r.c_str(), -1, &c->st, &reste) == SQLITE_OK && c->st)
            c->rowid_cache = true;
        else if (c->st) finir(c);
    }
    if (!c->st && sqlite3_prepare_v2(c->s->db, t.c_str(), -1, &c->st, &reste) != SQLITE_OK)
        return poser(cda, code_oracle(c->s, sqlite3_extended_errcode(c->s->db)));
    // SQLite accepts a text holding only blanks or comments but makes no statement of it.
    if (!c->st) return poser(cda, 900);
    // SQLite compiles the first statement and points at the rest. Blanks and semicolons may
    // follow; anything else is refused with 911 rather than silently left unexecuted.
    if (reste && *reste && std::strspn(reste, " \t\r\n;") != std::strlen(reste)) {
        finir(c);
        c->s->message = "one statement at a time";
        return poser(cda, 911);
    }
    return poser(cda, 0);
}

int odescr(oci7_zone* cda, int pos, int32_t* taille, int16_t* type, char*, int32_t*, int32_t*, int16_t*, int16_t*,
           int16_t*)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    // The hidden rowid column is not counted, so asking for it gives 1007 like any position out of
    // range.
    if (pos < 1 || pos > sqlite3_column_count(c->st) - (c->rowid_cache ? 1 : 0)) return poser(cda, 1007);
    if (taille) *taille = 8;
    if (type) *type = 11;
    return poser(cda, 0);
}

int obndrn(oci7_zone* cda, int numero, uint8_t* valeur, int longueur, int type, int, int16_t* indicateurs, const char*,
           int, int)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    // Binding the same number again replaces the earlier entry. Nothing is read or checked yet: an
    // unsupported type shows only at execution, as 932.
    c->liaisons[numero] = {valeur, longueur, type, indicateurs};
    return poser(cda, 0);
}

int odefin(oci7_zone* cda, int pos, uint8_t* tampon, int longueur, int type, int, int16_t* indicateurs, const char*,
           int, int, uint16_t* longueurs, uint16_t* codes)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    if (pos < 1 || pos > sqlite3_column_count(c->st) - (c->rowid_cache ? 1 : 0)) return poser(cda, 1007);
    // A column that is never defined is skipped by the fetch.
    c->definitions[pos] = {tampon, longueur, type, indicateurs, longueurs, codes};
    return poser(cda, 0);
}

// Runs the statement once for each bound row, from `decalage` on: an offset of 2 with 3 rows uses
// entries 2, 3 and 4. The first failure stops the loop; earlier rows stay executed and counted in
// rpc, and the transaction stays open for the caller to commit or roll back.
int oexn(oci7_zone* cda, int lignes, int decalage)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    cda->rpc = 0;
    if (!demarrer(c->s, cda)) return cda->rc;
    for (int r = decalage; r < decalage + lignes; ++r) {
        int e = lier_ligne(c, r);
        if (e) return poser(cda, e);
        int rc;
        while ((rc = sqlite3_step(c->st)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            // The error is read before the reset, while the connection still describes this
            // failure.
            int code = code_oracle(c->s, sqlite3_extended_errcode(c->s->db));
            sqlite3_reset(c->st);
            return poser(cda, code);
        }
        cda->rpc += uint32_t(sqlite3_changes(c->s->db));
        cda->rid = sqlite3_last_insert_rowid(c->s->db);
    }
    sqlite3_reset(c->st);
    return poser(cda, 0);
}

// Executes a query with entry 0 of each binding and fetches the first batch in the same call.
int oexfet(oci7_zone* cda, uint32_t lignes, int, int)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    cda->rpc = 0;
    if (!demarrer(c->s, cda)) return cda->rc;
    int e = lier_ligne(c, 0);
    if (e) return poser(cda, e);
    // The one place that clears the flag, so ofen finds rows only after this call.
    c->fin = false;
    return lire(c, cda, lignes);
}

// Continues the query started by oexfet. The arrays are filled again from entry 0, while rpc keeps
// adding up since the execution.
int ofen(oci7_zone* cda, int lignes)
{
    curseur* c = cur(cda);
    if (!c || !c->st) return poser(cda, 1001);
    return lire(c, cda, uint32_t(std::max(lignes, 0)));
}

// Ends the running query but keeps the statement, its bindings and its definitions, so oexfet can
// run it again without a new oparse.
int ocan(oci7_zone* cda)
{
    curseur* c = cur(cda);
    if (!c) return poser(cda, 1001);
    if (c->st) sqlite3_reset(c->st);
    c->fin = true;
    return poser(cda, 0);
}

// The options are accepted and ignored; only the cursor is checked.
int oopt(oci7_zone* cda, int, int) { return poser(cda, cur(cda) ? 0 : 1001); }

int ocom(oci7_zone* lda)
{
    auto* s = static_cast<session*>(lda->interne);
    if (!s) return poser(lda, 3114);
    // COMMIT outside a transaction is an error in SQLite, so having nothing to commit counts as
    // success.
    if (!sqlite3_get_autocommit(s->db)) {
        int rc = sqlite3_exec(s->db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return poser(lda, code_oracle(s, sqlite3_extended_errcode(s->db)));
    }
    return poser(lda, 0);
}

int orol(oci7_zone* lda)
{
    auto* s = static_cast<session*>(lda->interne);
    if (!s) return poser(lda, 3114);
    if (!sqlite3_get_autocommit(s->db)) {
        /* Open queries end with the transaction, as cursors do under Oracle. */
        for (curseur* c : s->curseurs)
            if (c->st) sqlite3_reset(c->st);
        sqlite3_exec(s->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return poser(lda, 0);
}

// Commits first: once autocommit is on, demarrer opens no transaction, and work already pending
// would otherwise stay in the old one. If the commit fails, the mode does not change.
int ocon(oci7_zone* lda)
{
    int rc = ocom(lda);
    if (rc == 0) static_cast<session*>(lda->interne)->autocommit = true;
    return rc;
}

// Takes effect at the next execution, when demarrer opens a transaction.
int ocof(oci7_zone* lda)
{
    auto* s = static_cast<session*>(lda->interne);
    if (!s) return poser(lda, 3114);
    s->autocommit = false;
    return poser(lda, 0);
}

// Writes the Oracle text followed by SQLite's own in parentheses, such as "ORA-00942: table or
// view does not exist (no such table: t)", and returns the length written. A null logon area is
// allowed and gives the Oracle text alone.
int oerhms(oci7_zone* lda, int16_t code, char* tampon, int taille)
{
    if (!tampon || taille <= 0) return 0;
    auto* s = lda ? static_cast<session*>(lda->interne) : nullptr;
    const char* texte = nullptr;
    for (const auto& t : textes)
        if (t.code == code) texte = t.texte;
    std::string m = texte ? texte : "";
    // These three codes are set without going through code_oracle, so the session's message would
    // belong to some earlier error.
    if (s && !s->message.empty() && code != 1403 && code != 1017 && code != 12154)
        m += m.empty() ? s->message : " (" + s->message + ")";
    int n = std::snprintf(tampon, size_t(taille), "ORA-%05d: %s", int(code), m.c_str());
    // snprintf returns the length the whole text would need; when it was cut, what was stored is
    // one less than the buffer, for the NUL.
    return std::min(n, taille - 1);
}

} // extern "C"
