/*
** targets/nosql/nosql_conversion.cpp  --  the converter of Cassandra keyspace descriptions (nosql_conversion.h)
**
** Everything goes into one growing text that the caller writes at the end,
** so a conversion that stops writes no file.  Key members and indexes of
** all tables come after every column, so that the reverse has made the
** columns before it reads keys.  Lines are cut at ";" with empty fields
** counted, so that a missing field never shifts the ones after it.
**
** Interface (nosql_conversion.h):  nosql_convertisseur, nosql_type_cql, nosql_types_multiples,
**                                  nosql_entete_ecrire, nosql_colonnes_fichier
*/
#include "targets/nosql/nosql_conversion.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Lengths in bytes to which the fields of a line are cut. POSITION_MAX also bounds the number read
// from a key position: five digits give at most 99999.
constexpr size_t NOM_MAX = 59, COMMENTAIRE_MAX = 240, VALIDATEUR_MAX = 240, POSITION_MAX = 5, INDEX_MAX = 119,
                 TYPE_MAX = 119, LISTE_MAX = 240;
// item() pads field names to this width, and nosql_descripteur.cpp gives the reverse the same 14
// as rev.colonne_valeurs, so the two numbers must change together.
constexpr size_t COLONNE_VALEURS = 14;   /* values start at the 15th character */

// Pairs a word looked for in a validator text with the CQL type written for it.
struct classe {
    const char* nom;
    const char* cql;
};
/* The scalar classes in the order the rules apply: TimeUUIDType before UUIDType. */
const classe SCALAIRES[] = {
    {"AsciiType", "ascii"},         {"LongType", "bigint"},      {"BytesType", "blob"},
    {"BooleanType", "boolean"},     {"CounterColumnType", "counter"}, {"DecimalType", "decimal"},
    {"DoubleType", "double"},       {"FloatType", "float"},      {"InetAddressType", "inet"},
    {"Int32Type", "int"},           {"TimestampType", "timestamp"}, {"TimeUUIDType", "timeuuid"},
    {"UUIDType", "uuid"},           {"UTF8Type", "varchar"},     {"IntegerType", "varint"},
};

bool contient(std::string_view t, std::string_view mot) { return t.find(mot) != std::string_view::npos; }

std::string couper(std::string_view t, size_t n) { return std::string(t.substr(0, std::min(t.size(), n))); }

/* The fields of a line cut at ";": the first `n - 1` fields, then the rest of the line. */
std::vector<std::string_view> champs(std::string_view ligne, size_t n)
{
    // Stopping at n - 1 cuts leaves any further ";" inside the last field: with n = 3, "ks;t;a;b"
    // gives "ks", "t" and "a;b". The result holds at least one field, even for an empty line, so
    // callers may read f[0] but must test the size before the others. The views point into the
    // caller's line.
    std::vector<std::string_view> r;
    while (r.size() + 1 < n) {
        size_t p = ligne.find(';');
        if (p == std::string_view::npos) break;
        r.push_back(ligne.substr(0, p));
        ligne.remove_prefix(p + 1);
    }
    r.push_back(ligne);
    return r;
}

std::string_view sans_fin(std::string_view l)
{
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.remove_suffix(1);
    return l;
}

}  // namespace

std::string nosql_types_multiples(std::string_view validateur)
{
    // The text is taken in pieces that each run from one "." to the next, what precedes the first
    // "." being ignored. With fully qualified names a piece holds at most one scalar class:
    // "x.MapType(x.UTF8Type,x.Int32Type)" gives the pieces "MapType(x", "UTF8Type,x" and
    // "Int32Type)", hence "<varchar,int>". A text without "." gives "<>".
    std::string liste;
    size_t p = validateur.find('.');
    while (p != std::string_view::npos) {
        size_t fin = validateur.find('.', p + 1);
        std::string_view morceau = validateur.substr(p + 1, fin == std::string_view::npos ? std::string_view::npos : fin - p - 1);
        for (const classe& c : SCALAIRES) {
            bool present = contient(morceau, c.nom);
            /* "TimeUUIDType" holds "UUIDType": a piece that names only the former is not a uuid. */
            if (present && std::string_view(c.nom) == "UUIDType") {
                // Each "UUIDType" in the piece is looked at, and one not preceded by "Time" is
                // enough. The test q < 4 comes first because q - 4 would wrap around below zero.
                size_t q = 0;
                present = false;
                while ((q = morceau.find("UUIDType", q)) != std::string_view::npos) {
                    if (q < 4 || morceau.substr(q - 4, 4) != "Time") present = true;
                    q++;
                }
            }
            if (!present) continue;
            if (!liste.empty()) liste += ",";
            liste += c.cql;
        }
        p = fin;
    }
    return couper("<" + liste + ">", LISTE_MAX);
}

std::string nosql_type_cql(std::string_view v)
{
    // Collections are tested before the scalars because their text also names the element classes:
    // a list of UTF8Type would otherwise come out as a plain varchar.
    if (contient(v, "ListType")) return couper("LIST" + nosql_types_multiples(v), TYPE_MAX);
    if (contient(v, "SetType")) return couper("SET" + nosql_types_multiples(v), TYPE_MAX);
    if (contient(v, "MapType")) return couper("MAP" + nosql_types_multiples(v), TYPE_MAX);
    // The first match wins, so the order of SCALAIRES decides when one class name contains
    // another.
    for (const classe& c : SCALAIRES)
        if (contient(v, c.nom)) return c.cql;
    return "????";
}

void nosql_entete_ecrire(std::string& s, const char* fin)
{
    static const char* const LIGNES[] = {
        "vq_rem  --***** DO NOT MODIFY HEADER *****", "vq_rem  --Interface: QOR-ODBC Interface",
        "vq_rem  --Version: 2.8.9.0",                  "vq_rem  --Database:",
        "vq_rem  --DBMSID: 116",                       "vq_rem  --DBMS: Cassandra",
        "vq_rem  --******** END OF HEADER *********",
    };
    for (const char* l : LIGNES) {
        s += l;
        s += fin;
    }
}

std::string nosql_colonnes_fichier(const std::string& familles)
{
    // Only the file name is searched for a ".", so dots in folder names do no harm:
    // "a.b/ks.v1.txt" gives "a.b/ks.ccl". A name without "." just gets the extension added.
    std::filesystem::path p(familles);
    std::string nom = p.filename().string();
    nom = nom.substr(0, nom.find('.')) + ".ccl";
    return (p.parent_path() / nom).string();
}

nosql_convertisseur::nosql_convertisseur(contexte_module* ctx, std::string keyspace, const char* fin_ligne)
    : ctx_(ctx), keyspace_(std::move(keyspace)), fin_(fin_ligne ? fin_ligne : "\n")
{
    // The header goes in at construction, so it precedes every occurrence. A null line ending has
    // already become "\n" in fin_ by then.
    nosql_entete_ecrire(sortie_, fin_.c_str());
}

bool nosql_convertisseur::compte(const std::string& keyspace) const
{
    // Decides whether a line belongs to the keyspace asked for; both line readers skip the others
    // and still return true.
    return str_compare(ctx_, keyspace.c_str(), keyspace_.c_str(), STR_SANS_CASSE2, 0) == 0;
}

void nosql_convertisseur::occurrence(const char* enreg)
{
    sortie_ += fin_;
    sortie_ += "occurrence ";
    sortie_ += enreg;
    sortie_ += fin_;
}

void nosql_convertisseur::item(const char* champ, const std::string& valeur)
{
    // At least one space follows the name even if it fills the column: "name" is padded to 14
    // characters, while a name of 14 characters would be padded to 15.
    std::string l = champ;
    l.resize(std::max(l.size() + 1, COLONNE_VALEURS), ' ');
    sortie_ += l;
    sortie_ += valeur;
    sortie_ += fin_;
}

bool nosql_convertisseur::famille(std::string_view ligne)
{
    // Counted before the length test, so that after a refusal ligne() gives the number of the
    // refused line.
    ++ligne_;
    // The length is taken before the line ending is removed, so "\r\n" counts towards the limit.
    if (ligne.size() > NOSQL_LIGNE_MAX) return false;
    std::vector<std::string_view> f = champs(sans_fin(ligne), 3);
    std::string k = couper(f[0], NOM_MAX);
    if (!compte(k)) return true;
    // The schema occurrence is written once, ahead of the first table of the keyspace; the same
    // counter is what tables() returns.
    if (nb_tables_++ == 0) {
        occurrence("schema");
        item("name", k);
        item("local_name", k);
    }
    occurrence("table");
    item("owner", k);
    item("name", f.size() > 1 ? couper(f[1], NOM_MAX) : std::string());
    item("comment", f.size() > 2 ? couper(f[2], COMMENTAIRE_MAX) : std::string());
    // Closes the comment text. The reverse is told the same word through rev.fin_item in
    // nosql_descripteur.cpp.
    sortie_ += "_vq_e_o_t_";
    sortie_ += fin_;
    return true;
}

bool nosql_convertisseur::colonne(std::string_view ligne)
{
    // The first columns line restarts the numbering for the second file, so every famille() call
    // must come before the first colonne() call.
    if (!deuxieme_passe_) {
        deuxieme_passe_ = true;
        ligne_ = 0;
    }
    ++ligne_;
    if (ligne.size() > NOSQL_LIGNE_MAX) return false;
    std::string_view l = sans_fin(ligne);
    std::vector<std::string_view> f = champs(l, 7);
    std::string k = couper(f[0], NOM_MAX);
    if (!compte(k)) return true;
    std::string table = f.size() > 1 ? couper(f[1], NOM_MAX) : std::string();
    // A change of table name writes out the table gathered so far, so the lines of one table must
    // follow each other. table_ecrire() reads table_ and k_, which is why both are updated only
    // after it.
    if (!table_vue_) {
        table_vue_ = true;
        table_ = table;
    } else if (str_compare(ctx_, table.c_str(), table_.c_str(), STR_SANS_CASSE2, 0) != 0) {
        table_ecrire();
        table_ = table;
    }
    k_ = k;
    /* A line of the table itself, not of one of its columns. */
    if (f.size() > 1 && contient(l, std::string(f[1]) + ";;")) return true;
    // The line names no column; its table has nevertheless become the current one.
    if (f.size() < 3) return true;
    std::string nom = couper(f[2], NOM_MAX);
    std::string type = nosql_type_cql(f.size() > 3 ? f[3].substr(0, VALIDATEUR_MAX) : std::string_view());
    std::string_view genre = f.size() > 4 ? f[4] : std::string_view();
    std::string position = f.size() > 5 ? couper(f[5], POSITION_MAX) : std::string("0");
    std::string idx = f.size() > 6 ? couper(f[6], INDEX_MAX) : std::string();
    // A missing or empty position reads as 0. A minus sign wraps to a huge number, which the cap
    // brings back to 99999 before 10 or 100 is added.
    uint32_t pos = uint32_t(std::strtoul(position.c_str(), nullptr, 10));
    if (pos > 99999) pos = 99999;
    // The offsets place partition keys before clustering keys in one sort: partition position 1
    // gives 11, clustering position 0 gives 100. This holds for partition positions below 90. Any
    // other kind is a regular column, and only those keep their index name.
    if (genre == "partition_key") cles_.push_back({pos + 10, nom, type});
    else if (genre == "clustering_key") cles_.push_back({pos + 100, nom, type});
    else regulieres_.push_back({nom, type, idx});
    return true;
}

void nosql_convertisseur::table_ecrire()
{
    // The sort is stable, so keys of equal rank stay in the order of their lines.
    std::stable_sort(cles_.begin(), cles_.end(), [](const cle& a, const cle& b) { return a.ordre < b.ordre; });
    // One counter runs through the keys and then the regular columns: two keys and one regular
    // column get seq 10, 20 and 30. The lambda captures it by reference and so sees each
    // increment.
    uint32_t k = 1;
    auto col = [&](const std::string& nom, const std::string& type) {
        occurrence("column");
        item("owner", k_);
        item("tab_name", table_);
        item("name", nom);
        item("seq", std::to_string(k * 10));
        item("type", type);
    };
    for (const cle& c : cles_) {
        col(c.nom, c.type);
        // The first key is flagged so that finir() opens the primary key occurrence just before
        // its members. Members wait in membres_ until then, while cles_ is emptied for the next
        // table.
        membres_.push_back({k == 1, table_, table_ + "_pk", c.nom, std::to_string(k)});
        k++;
    }
    cles_.clear();
    for (const reguliere& r : regulieres_) {
        col(r.nom, r.type);
        if (!r.index.empty()) index_.push_back({r.index, table_, r.nom, std::to_string(k)});
        k++;
    }
    regulieres_.clear();
}

void nosql_convertisseur::finir()
{
    // No change of name follows the last table, so it is still waiting here. This must come before
    // the loops, as it adds that table's members and indexes to the lists.
    if (table_vue_) table_ecrire();
    for (const membre& m : membres_) {
        if (m.premier) {
            occurrence("comb_pk");
            item("owner", k_);
            item("tab_name", m.table);
            item("comb_name", m.cle);
            item("type", "P");
        }
        occurrence("comb_col");
        item("owner", k_);
        item("tab_name", m.table);
        item("comb_name", m.cle);
        item("col_name", m.colonne);
        item("col_pos", m.position);
    }
    for (const index& x : index_) {
        occurrence("index");
        item("owner", k_);
        item("name", x.nom);
        item("tab_owner", k_);
        item("tab_name", x.table);
        item("col_name", x.colonne);
        item("col_pos", x.position);
    }
    // With these lists and the column lists empty, a second call adds nothing to the text.
    membres_.clear();
    index_.clear();
}
