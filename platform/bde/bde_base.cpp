/*
** platform/bde/bde_base.cpp  --  databases of aliases and the tables made in them
**
** A local alias is a folder: each table is a file of its own named after the
** table (CUSTOMER.DB), made under a temporary name and renamed over the old
** one when whole, so that a failed creation leaves the old table as it was.
** A server alias is one database file holding every table.  Either way a
** table keeps its descriptors (fields with their types and validity checks,
** indexes) beside its rows, so that the dictionary can be told about it.
**
** Table and field names come from files a user imports: they are quoted as
** identifiers and bound as values, and a table name that would leave the
** alias's folder is refused.
**
** Interface (bde.h):  bde_base_ouvrir, bde_base_fermer, bde_base_alias,
**     bde_table_creer, bde_tables_lire
** Internal (bde_int.h): bde_sqlite, bde_requete, bde_identifiant
*/
#include "platform/bde/bde_int.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

/* ---- SQLite ---------------------------------------------------------------- */

bde_sqlite::bde_sqlite(const std::string& chemin, bool creer)
{
    // Without `creer`, a missing file makes the open fail instead of leaving a new empty database
    // behind; the folder scans below pass false for that reason.
    int flags = SQLITE_OPEN_READWRITE | (creer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(chemin.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite hands back a handle even when the open fails, null only when memory ran out. The
        // message belongs to that handle, so it is copied before the close. The close must happen
        // here because a constructor that throws never reaches the destructor.
        std::string m = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw EDBEngineError("Cannot open " + chemin + ": " + m);
    }
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
}

// SQLite refuses to close a connection that still has live statements, so each bde_requete must be
// destroyed before its bde_sqlite. Declaring the query after the database in the same scope gives
// that order.
bde_sqlite::~bde_sqlite() { sqlite3_close(db); }

// Reads the connection's latest error, so it has to be called before any other SQLite call on
// `db`.
void bde_sqlite::echec(const std::string& quoi) { throw EDBEngineError(quoi + ": " + sqlite3_errmsg(db)); }

void bde_sqlite::executer(const std::string& sql)
{
    char* err = nullptr;
    // Runs every statement of a semicolon-separated text and drops any rows. The error text is
    // allocated by SQLite: it is copied, then freed, before the throw.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "error";
        sqlite3_free(err);
        throw EDBEngineError(m);
    }
}

bde_requete::bde_requete(bde_sqlite& b, const std::string& sql) : base(b)
{
    // Compiles only the first statement of `sql`. On failure SQLite leaves no statement to
    // finalize, so throwing from the constructor leaks nothing.
    if (sqlite3_prepare_v2(b.db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) b.echec("SQL");
}
bde_requete::~bde_requete() { sqlite3_finalize(st); }

bde_requete& bde_requete::lier(int i, const std::string& t)
{
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary
    // string may be bound and die before the statement runs.
    sqlite3_bind_text(st, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
    return *this;
}
bde_requete& bde_requete::lier(int i, int64_t n)
{
    sqlite3_bind_int64(st, i, n);
    return *this;
}
bool bde_requete::pas()
{
    // True means a row is ready to read, false that the statement is finished. Anything else, a
    // broken NOT NULL or UNIQUE constraint included, raises.
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    base.echec("SQL");
}
std::string bde_requete::texte(int col)
{
    // The text is fetched before its byte count, since the fetch may convert the value and change
    // its length. A NULL column reads as an empty string.
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col))) : std::string();
}
int64_t bde_requete::entier(int col) { return sqlite3_column_int64(st, col); }

std::string bde_identifiant(const std::string& nom)
{
    std::string r = "\"";
    for (char c : nom) {
        // An inner quote is doubled, so a"b becomes "a""b" and the name cannot end the identifier
        // early.
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

/* ---- databases -------------------------------------------------------------- */

bde_base_h bde_base_ouvrir(const std::string& alias, const std::string&,
                           const std::vector<std::pair<std::string, std::string>>& parametres)
{
    // The handle only records where the alias lives; creating and listing tables each open their
    // own connection from `chemin`.
    auto b = std::make_shared<bde_base>();
    b->alias = alias;
    b->type = bde_alias_type(alias);
    b->chemin = bde_chemin_de("ALIAS", alias);
    b->local = b->type == "STANDARD";
    std::error_code ec;
    if (b->local) {
        // The error_code form does not throw, so a path that is missing or cannot be examined ends
        // in the engine's own exception.
        if (!fs::is_directory(b->chemin, ec))
            throw EDBEngineError("Invalid path: the folder " + b->chemin + " of alias \"" + alias + "\" does not exist");
        return b;
    }
    /* A server wants to know who logs in. */
    std::string utilisateur;
    // The key matches in any letter case, and the last match wins. An empty value counts as no
    // user name.
    for (const auto& [k, v] : parametres)
        if (bde_egal_sans_casse(k, "USER NAME")) utilisateur = v;
    if (utilisateur.empty()) throw EDBEngineError("Login failed: no user name for alias \"" + alias + "\"");
    // Opened and closed at once, so that a path SQLite cannot open fails here rather than at the
    // first table operation.
    bde_sqlite essai(b->chemin);
    return b;
}

// Drops the caller's reference only; other copies of the handle go on working.
void bde_base_fermer(bde_base_h& base) { base.reset(); }

std::string bde_base_alias(const bde_base_h& base) { return base ? base->alias : std::string(); }

namespace {

void verifier_ouverte(const bde_base_h& base)
{
    if (!base) throw EDBEngineError("The database is not open");
}

void verifier_nom_table(const std::string& nom)
{
    // For a local alias the name becomes a file name in the folder; a zero byte would cut the path
    // short when passed as a C string. Server aliases obey the same rule, as the check runs before
    // the two kinds part.
    if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos ||
        nom.find('\0') != std::string::npos)
        throw EDBEngineError("Invalid table name \"" + nom + "\"");
}

const char* type_sql(const bde_champ& c)
{
    // Several engine types share one SQL type: 16-bit and 32-bit integers both give INTEGER, while
    // dates and times fall to TEXT. The exact type can therefore be read back only from
    // bde_champs.
    switch (c.type) {
    case BDE_LOGIQUE: case BDE_ENTIER16: case BDE_ENTIER32: return "INTEGER";
    case BDE_REEL: case BDE_BCD: return "NUMERIC";
    case BDE_OCTETS: return "BLOB";
    case BDE_BLOB: return c.sous_type == BDE_ST_MEMO || c.sous_type == BDE_ST_FMEMO ? "TEXT" : "BLOB";
    default: return "TEXT";
    }
}

void schema_descripteurs(bde_sqlite& s)
{
    // A server file keeps one pair of these tables for all its tables, hence IF NOT EXISTS. The
    // inserts in table_ecrire are positional, so the column order here must match their nine
    // values.
    s.executer("CREATE TABLE IF NOT EXISTS bde_champs(table_nom TEXT, numero INTEGER, nom TEXT, type INTEGER, "
               "sous_type INTEGER, unites1 INTEGER, unites2 INTEGER, requis INTEGER, image TEXT);"
               "CREATE TABLE IF NOT EXISTS bde_index(table_nom TEXT, numero INTEGER, nom TEXT, primaire INTEGER, "
               "unique_ INTEGER, descendant INTEGER, maintenu INTEGER, insensible INTEGER, champs TEXT);");
}

/* The table, its rows' columns and its descriptors, in an open database. */
void table_ecrire(bde_sqlite& s, const bde_table_desc& d)
{
    // Not atomic by itself: the old table is dropped before the new description is fully checked.
    // The caller must provide the undo, a transaction for a server file or a temporary file for a
    // local one.
    schema_descripteurs(s);
    std::string id = bde_identifiant(d.nom);
    // Dropping the table also drops its SQL indexes, which frees their names for the ones created
    // below.
    s.executer("DROP TABLE IF EXISTS " + id);
    /* The engine's table names, as SQL's, are one name whatever the letter case: the
    ** table dropped above takes its descriptors with it. */
    bde_requete(s, "DELETE FROM bde_champs WHERE table_nom = ? COLLATE NOCASE").lier(1, d.nom).executer();
    bde_requete(s, "DELETE FROM bde_index WHERE table_nom = ? COLLATE NOCASE").lier(1, d.nom).executer();
    if (d.champs.empty()) throw EDBEngineError("Table " + d.nom + " has no field");
    // Validity checks are tied to fields by number, not by position. A field without one gets null
    // here: it is not required and its image is empty.
    auto controle = [&](uint16_t n) -> const bde_controle* {
        for (const auto& c : d.controles)
            if (c.numero == n) return &c;
        return nullptr;
    };
    // Builds, for example, CREATE TABLE "CLIENT" ("ID" INTEGER NOT NULL, "NOM" TEXT).
    std::string sql = "CREATE TABLE " + id + " (";
    for (size_t i = 0; i < d.champs.size(); ++i) {
        const bde_champ& c = d.champs[i];
        if (c.nom.empty()) throw EDBEngineError("Table " + d.nom + ": a field has no name");
        const bde_controle* k = controle(c.numero);
        sql += (i ? ", " : "") + bde_identifiant(c.nom) + " " + type_sql(c) + (k && k->requis ? " NOT NULL" : "");
    }
    s.executer(sql + ")");
    for (const bde_champ& c : d.champs) {
        const bde_controle* k = controle(c.numero);
        // The validity check is folded into the field's row, so reading back yields one
        // bde_controle per field, even for fields described without one.
        bde_requete(s, "INSERT INTO bde_champs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .lier(1, d.nom).lier(2, c.numero).lier(3, c.nom).lier(4, c.type).lier(5, c.sous_type)
            .lier(6, c.unites1).lier(7, c.unites2).lier(8, k && k->requis ? 1 : 0).lier(9, k ? k->image : "")
            .executer();
    }
    auto nom_champ = [&](uint16_t n) -> const std::string* {
        for (const auto& c : d.champs)
            if (c.numero == n) return &c.nom;
        return nullptr;
    };
    for (const bde_index& x : d.index) {
        // `cles` keeps every field number for the descriptor, while `liste` holds only the fields
        // that exist. A descending index on 1 and 3 gives "1,3" and, for fields A and C, "A" DESC,
        // "C" DESC.
        std::string liste, cles;
        for (uint16_t n : x.champs) {
            cles += (cles.empty() ? "" : ",") + std::to_string(n);
            if (const std::string* nom = nom_champ(n))
                liste += (liste.empty() ? "" : ", ") + bde_identifiant(*nom) + (x.descendant ? " DESC" : "");
        }
        bde_requete(s, "INSERT INTO bde_index VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .lier(1, d.nom).lier(2, x.numero).lier(3, x.nom).lier(4, x.primaire).lier(5, x.unique)
            .lier(6, x.descendant).lier(7, x.maintenu).lier(8, x.insensible).lier(9, cles).executer();
        // An index that is not maintained, or has no known field, stays a descriptor only.
        if (!x.maintenu || liste.empty()) continue;
        // Index names are unique across a whole SQLite file, so the name is built from table and
        // number, such as CLIENT$2. Two tables of a server alias may then both have an index of
        // the same `nom`.
        std::string nom_sql = bde_identifiant(d.nom + "$" + std::to_string(x.numero));
        s.executer(std::string("CREATE ") + (x.unique ? "UNIQUE " : "") + "INDEX " + nom_sql + " ON " + id + " (" +
                   liste + ")");
    }
}

std::string nom_temporaire(const fs::path& dossier, const std::string& nom)
{
    // Gives names like .CLIENT.DB.0a1b2c3d. The leading dot keeps a half-made table out of
    // bde_tables_lire, and staying in the same folder lets the final rename replace the old file
    // without copying across file systems.
    static std::mt19937 gen{std::random_device{}()};
    char suffixe[16];
    std::snprintf(suffixe, sizeof suffixe, ".%08x", unsigned(gen()));
    return (dossier / ("." + nom + suffixe)).string();
}

void descripteurs_lire(bde_sqlite& s, std::vector<bde_table_desc>* r);

/* A folder's file names tell letter cases apart, the engine's table names do
** not: the tables of the folder named like `nom` in another case. */
std::vector<fs::path> autres_casses(const fs::path& dossier, const std::string& nom)
{
    std::vector<fs::path> autres;
    for (const auto& e : fs::directory_iterator(dossier)) {
        std::string n = e.path().filename().string();
        // The exact name is left out because the rename in bde_table_creer replaces that file
        // itself. Names are compared first, so only case variants are ever opened.
        if (n == nom || !bde_egal_sans_casse(n, nom) || !e.is_regular_file()) continue;
        std::vector<bde_table_desc> une;
        try {
            bde_sqlite s(e.path().string(), false);
            descripteurs_lire(s, &une);
        } catch (const EDBEngineError&) {
            continue;
        }
        // A file that is not a database, or holds no descriptors, is not a table: it neither
        // blocks a creation nor gets deleted by one.
        if (!une.empty()) autres.push_back(e.path());
    }
    return autres;
}

} // namespace

void bde_table_creer(const bde_base_h& base, bool remplacer, const bde_table_desc& desc)
{
    verifier_ouverte(base);
    verifier_nom_table(desc.nom);
    if (!base->local) {
        bde_sqlite s(base->chemin);
        if (!remplacer) {
            bde_requete q(s, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
            if (q.lier(1, desc.nom).pas()) throw EDBEngineError("Table " + desc.nom + " already exists");
        }
        // SQLite's DROP and CREATE are transactional, so a failure anywhere in table_ecrire brings
        // back the old table with its rows and descriptors.
        s.executer("BEGIN");
        try {
            table_ecrire(s, desc);
            s.executer("COMMIT");
        } catch (...) {
            // Calls SQLite directly because `executer` could throw and hide the error being passed
            // on.
            sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return;
    }
    fs::path dossier(base->chemin), fichier = fs::path(base->chemin) / desc.nom;
    std::error_code ec;
    /* The table made replaces one named like it in another case (or the
    ** dictionary would take the old one's fields for its own), and only
    ** when asked to. */
    std::vector<fs::path> autres = autres_casses(dossier, desc.nom);
    // Any file with the exact name blocks the creation, table or not; a case variant does so only
    // when it holds a table.
    if (!remplacer && (fs::exists(fichier, ec) || !autres.empty()))
        throw EDBEngineError("Table " + desc.nom + " already exists");
    std::string temp = nom_temporaire(dossier, desc.nom);
    try {
        {
            // The inner block closes the connection before the rename, so the file moved is
            // complete and no longer in use.
            bde_sqlite s(temp);
            table_ecrire(s, desc);
        }
        fs::rename(temp, fichier);
        // Case variants go only after the new table is in place, so a failed write or rename loses
        // none of them.
        for (const auto& f : autres) fs::remove(f);
    } catch (const fs::filesystem_error& e) {
        // The error_code form keeps a failed cleanup from replacing the error that is about to be
        // reported.
        fs::remove(temp, ec);
        throw EDBEngineError("Cannot create table " + desc.nom + ": " + e.code().message());
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
}

namespace {

void descripteurs_lire(bde_sqlite& s, std::vector<bde_table_desc>* r)
{
    // Leaves `r` untouched when there are no descriptors, which callers take as "not one of our
    // tables". SQLite reads the file lazily, so this first query is also where a file that is no
    // database fails.
    bde_requete existe(s, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'bde_champs'");
    if (!existe.pas()) return;
    bde_requete q(s, "SELECT table_nom, numero, nom, type, sous_type, unites1, unites2, requis, image "
                     "FROM bde_champs ORDER BY table_nom, numero");
    while (q.pas()) {
        std::string t = q.texte(0);
        // The ORDER BY keeps a table's rows together, so a change of name starts a new entry: rows
        // (A,1), (A,2), (B,1) give A with two fields and B with one.
        if (r->empty() || r->back().nom != t) r->push_back(bde_table_desc{t, {}, {}, {}});
        bde_champ c;
        c.numero = uint16_t(q.entier(1));
        c.nom = q.texte(2);
        c.type = uint16_t(q.entier(3));
        c.sous_type = uint16_t(q.entier(4));
        c.unites1 = int16_t(q.entier(5));
        c.unites2 = int16_t(q.entier(6));
        r->back().champs.push_back(c);
        r->back().controles.push_back(bde_controle{c.numero, q.entier(7) != 0, q.texte(8)});
    }
    bde_requete x(s, "SELECT table_nom, numero, nom, primaire, unique_, descendant, maintenu, insensible, champs "
                     "FROM bde_index ORDER BY table_nom, numero");
    while (x.pas()) {
        // Index rows whose table has no field rows are skipped.
        auto t = std::find_if(r->begin(), r->end(), [&](const bde_table_desc& d) { return d.nom == x.texte(0); });
        if (t == r->end()) continue;
        bde_index i;
        i.numero = uint16_t(x.entier(1));
        i.nom = x.texte(2);
        i.primaire = x.entier(3) != 0;
        i.unique = x.entier(4) != 0;
        i.descendant = x.entier(5) != 0;
        i.maintenu = x.entier(6) != 0;
        i.insensible = x.entier(7) != 0;
        std::string champs = x.texte(8);
        // For "1,3", the first pass takes "1" and moves `p` to 2; the second finds no comma, takes
        // the rest, "3", and ends. An empty text gives no fields.
        for (size_t p = 0; p < champs.size();) {
            size_t v = champs.find(',', p);
            i.champs.push_back(uint16_t(std::stoul(champs.substr(p, v - p))));
            p = v == std::string::npos ? champs.size() : v + 1;
        }
        t->index.push_back(std::move(i));
    }
}

} // namespace

std::vector<bde_table_desc> bde_tables_lire(const bde_base_h& base)
{
    verifier_ouverte(base);
    std::vector<bde_table_desc> r;
    if (!base->local) {
        bde_sqlite s(base->chemin);
        descripteurs_lire(s, &r);
        return r;
    }
    std::vector<fs::path> fichiers;
    for (const auto& e : fs::directory_iterator(base->chemin)) {
        std::string n = e.path().filename().string();
        if (e.is_regular_file() && !n.empty() && n[0] != '.') fichiers.push_back(e.path());
    }
    // Directory order is unspecified; sorting gives the order by table name that the query gives
    // for a server alias.
    std::sort(fichiers.begin(), fichiers.end());
    for (const auto& f : fichiers) {
        /* Only the files this engine made: other files of the folder are not tables. */
        std::vector<bde_table_desc> une;
        try {
            bde_sqlite s(f.string(), false);
            descripteurs_lire(s, &une);
        } catch (const EDBEngineError&) {
            // One unreadable or foreign file must not stop the listing of the others.
            continue;
        }
        // The recorded name must equal the file's. A copy of CLIENT.DB saved as COPIE.DB still
        // records CLIENT.DB and is left out, so the same table is not listed twice.
        for (auto& t : une)
            if (t.nom == f.filename().string()) r.push_back(std::move(t));
    }
    return r;
}
