/*
** modeller/workmodes/newera/newera_tables.cpp  --  the fifteen NewEra dictionary tables and their rows
**
** The creating statements are the dictionary's own and never change; the
** column descriptors follow each CREATE statement's order, so that an INSERT
** or a SELECT built from them lines up with the table.  The text-case column
** of the formats tables is "case" in every statement.
**
** Interface (newera_dico.h):  dico_table_get, dico_creation_get, dico_colonne_position,
**     dico_rangee, dico_insert_texte, dico_select_texte
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "platform/base/erreur.h"

#include <cstring>

namespace {

// One byte more than the column's width, for the closing NUL: CHAR(32) gets a buffer of 33.
// dico_rangee relies on it when it cuts a text to the buffer size less one.
dico_colonne C(const char* nom, uint16_t n) { return {nom, DT_CHAR, uint16_t(n + 1)}; }
// The lengths of the three number types are the byte counts that dico_rangee copies in and out, so
// a type and its length must change together.
dico_colonne I(const char* nom) { return {nom, DT_INT, 4}; }
dico_colonne S(const char* nom) { return {nom, DT_SMALLINT, 2}; }
dico_colonne F(const char* nom) { return {nom, DT_DOUBLE, 8}; }

// Describes the columns of each table. The vector is built at the first call and never changed, so
// references to its elements stay valid for the whole run.
const std::vector<dico_table>& tables()
{
    // The place in this list is the table's index, and CREATIONS keeps the same order. A table
    // must be added at the same place in both, with its columns in the order of its CREATE
    // statement.
    static const std::vector<dico_table> t = {
        {"systableext", {C("owner", 32), C("tabname", 32), C("extowner", 32), C("tabalias", 32), C("remarks", 254)}},
        {"syscolumnext",
         {C("owner", 32), C("tabname", 32), C("colname", 32), C("extowner", 32), C("colalias", 32), C("collabel", 32),
          C("coltitle", 32), C("remarks", 254), C("subtype", 4), C("class", 32)}},
        {"syscolformats",
         {C("owner", 32), C("tabname", 32), C("colname", 32), C("extowner", 32), S("priority"), C("typeface", 64),
          S("fontsize"), S("fontstyle"), I("fontcolor"), C("aidfa", 30), C("formatmask", 254), C("format4gl", 128),
          C("align", 1), C("case", 1), C("ruletype", 1), C("checktext", 254)}},
        {"syscolinput",
         {C("owner", 32), C("tabname", 32), C("colname", 32), C("extowner", 32), C("attrname", 10), C("attrval", 128)}},
        {"syscolinclude",
         {C("owner", 32), C("tabname", 32), C("colname", 32), C("extowner", 32), S("priority"), C("extvalue", 64),
          C("intvalue", 64), C("range", 1)}},
        {"syssuperviews", {I("svwid"), C("owner", 32), C("svwname", 32), C("remarks", 72)}},
        {"syssvwtables",
         {I("svwid"), I("tableseq"), C("owner", 32), C("tabname", 32), C("masteralias", 32), C("cardinality", 1),
          C("usetype", 1), C("tabalias", 32), C("levelname", 32), C("remarks", 72)}},
        {"syssvwjoins",
         {I("svwid"), C("tabalias", 32), S("jcolseq"), C("mastercol", 32), C("detailcol1", 32), C("detailcol2", 32),
          C("joinoperator", 2)}},
        {"syssvwaliases",
         {I("svwid"), C("tabalias", 32), I("colseq"), C("colname", 32), C("colalias", 32), C("label", 32),
          C("title", 32), S("flag")}},
        {"syssvworder", {I("svwid"), S("seqno"), C("colalias", 32), C("sorttype", 1)}},
        {"syssvwformats",
         {I("svwid"), C("colalias", 32), S("priority"), C("typeface", 64), S("fontsize"), S("fontstyle"),
          I("fontcolor"), C("aidfa", 30), C("formatmask", 254), C("format4gl", 128), C("align", 1), C("case", 1),
          C("ruletype", 1), C("checktext", 254)}},
        {"syssvwinput", {I("svwid"), C("colalias", 32), C("attrname", 10), C("attrval", 128)}},
        {"syssvwinclude",
         {I("svwid"), C("colalias", 32), S("priority"), C("extvalue", 64), C("intvalue", 64), C("range", 1)}},
        {"syssvwauth",
         {I("svwid"), C("username", 32), C("svwauth", 8), I("rowlimit"), I("readlimit"), F("readsperrowlimit"),
          I("elapsedtimelimit"), S("isolationmode")}},
        {"sysulist", {C("username", 32), C("svagrantor", 32), C("remarks", 64)}},
    };
    return t;
}

// Statements creating each table and its indexes, at the same index as tables(). There are three
// index slots per table, those not needed being null, so a reader has to test each one before
// running it. The widths here are the SQL ones, without the extra byte of the descriptors.
const dico_creation CREATIONS[NB_DICO_TABLES] = {
    {"systableext",
     "CREATE TABLE systableext (owner CHAR(32), tabname CHAR(32), extowner CHAR(32), tabalias CHAR(32), remarks CHAR(254))",
     {"CREATE UNIQUE INDEX tableext1 ON systableext (owner, tabname)", nullptr, nullptr}},
    {"syscolumnext",
     "CREATE TABLE syscolumnext (owner CHAR(32), tabname CHAR(32), colname CHAR(32), extowner CHAR(32), colalias "
     "CHAR(32), collabel CHAR(32), coltitle CHAR(32), remarks CHAR(254), subtype CHAR(4), class CHAR(32))",
     {"CREATE UNIQUE INDEX columnext1 ON syscolumnext (owner, tabname, colname)", nullptr, nullptr}},
    {"syscolformats",
     "CREATE TABLE syscolformats (owner CHAR(32), tabname CHAR(32), colname CHAR(32), extowner CHAR(32), priority "
     "SMALLINT, typeface CHAR(64), fontsize SMALLINT, fontstyle SMALLINT, fontcolor INT, aidfa CHAR(30), formatmask "
     "CHAR(254), format4gl CHAR(128), align CHAR(1), case CHAR(1), ruletype CHAR(1), checktext CHAR(254))",
     {"CREATE UNIQUE INDEX colformat1 ON syscolformats (owner,tabname,colname,priority)",
      "CREATE INDEX colformat2 ON syscolformats (owner,tabname,colname)", nullptr}},
    {"syscolinput",
     "CREATE TABLE syscolinput (owner CHAR(32), tabname CHAR(32), colname CHAR(32), extowner CHAR(32), attrname "
     "CHAR(10), attrval CHAR(128))",
     {"CREATE UNIQUE INDEX colinput1 ON syscolinput (owner,tabname,colname,attrname)",
      "CREATE INDEX colinput2 ON syscolinput (owner,tabname,colname)", nullptr}},
    {"syscolinclude",
     "CREATE TABLE syscolinclude (owner CHAR(32), tabname CHAR(32), colname CHAR(32), extowner CHAR(32), priority "
     "SMALLINT, extvalue CHAR(64), intvalue CHAR(64), range CHAR(1))",
     {"CREATE UNIQUE INDEX colinclud1 ON syscolinclude (owner,tabname,colname,priority)",
      "CREATE INDEX colinclud2 ON syscolinclude (owner,tabname,colname)", nullptr}},
    {"syssuperviews", "CREATE TABLE syssuperviews (svwid INT, owner CHAR(32), svwname CHAR(32), remarks CHAR(72))",
     {"CREATE UNIQUE INDEX superview1 ON syssuperviews (svwid)",
      "CREATE UNIQUE INDEX superview2 ON syssuperviews (svwname)", nullptr}},
    {"syssvwtables",
     "CREATE TABLE syssvwtables (svwid INT, tableseq INT, owner CHAR(32), tabname CHAR(32), masteralias CHAR(32), "
     "cardinality CHAR(1), usetype CHAR(1), tabalias CHAR(32), levelname CHAR(32), remarks CHAR(72))",
     {"CREATE UNIQUE INDEX svwtables1 ON syssvwtables (svwid,tabalias)",
      "CREATE UNIQUE INDEX svwtables2 ON syssvwtables (svwid,tableseq)", nullptr}},
    {"syssvwjoins",
     "CREATE TABLE syssvwjoins (svwid INT, tabalias CHAR(32), jcolseq SMALLINT, mastercol CHAR(32), detailcol1 "
     "CHAR(32), detailcol2 CHAR(32), joinoperator CHAR(2))",
     {"CREATE UNIQUE INDEX svwjoins1 ON syssvwjoins (svwid,tabalias,jcolseq)", nullptr, nullptr}},
    {"syssvwaliases",
     "CREATE TABLE syssvwaliases (svwid INT, tabalias CHAR(32), colseq INT, colname CHAR(32), colalias CHAR(32), "
     "label CHAR(32), title CHAR(32), flag SMALLINT)",
     {"CREATE UNIQUE INDEX svwaliase1 ON syssvwaliases (svwid,tabalias,colname)",
      "CREATE UNIQUE INDEX svwaliase2 ON syssvwaliases (svwid,colalias)",
      "CREATE INDEX svwaliase3 ON syssvwaliases (svwid,colseq)"}},
    {"syssvworder", "CREATE TABLE syssvworder (svwid INT, seqno SMALLINT, colalias CHAR(32), sorttype CHAR(1))",
     {"CREATE UNIQUE INDEX svworder1 ON syssvworder (svwid,seqno)", nullptr, nullptr}},
    {"syssvwformats",
     "CREATE TABLE syssvwformats (svwid INT, colalias CHAR(32), priority SMALLINT, typeface CHAR(64), fontsize "
     "SMALLINT, fontstyle SMALLINT, fontcolor INT, aidfa CHAR(30), formatmask CHAR(254), format4gl CHAR(128), align "
     "CHAR(1), case CHAR(1), ruletype CHAR(1), checktext CHAR(254))",
     {"CREATE UNIQUE INDEX svwformat1 ON syssvwformats (svwid,colalias,priority)",
      "CREATE INDEX svwformat2 ON syssvwformats (svwid,colalias)", nullptr}},
    {"syssvwinput", "CREATE TABLE syssvwinput (svwid INT, colalias CHAR(32), attrname CHAR(10), attrval CHAR(128))",
     {"CREATE UNIQUE INDEX svwinput1 ON syssvwinput (svwid,colalias,attrname)",
      "CREATE INDEX svwinput2 ON syssvwinput (svwid,colalias)", nullptr}},
    {"syssvwinclude",
     "CREATE TABLE syssvwinclude (svwid INT, colalias CHAR(32), priority SMALLINT, extvalue CHAR(64), intvalue "
     "CHAR(64), range CHAR(1))",
     {"CREATE UNIQUE INDEX svwinclud1 ON syssvwinclude (svwid,colalias,priority)",
      "CREATE INDEX svwinclud2 ON syssvwinclude (svwid,colalias)", nullptr}},
    {"syssvwauth",
     "CREATE TABLE syssvwauth (svwid INT, username CHAR(32), svwauth CHAR(8), rowlimit INT, readlimit INT, "
     "readsperrowlimit FLOAT, elapsedtimelimit INT, isolationmode SMALLINT)",
     {"CREATE UNIQUE INDEX svwauth1 ON syssvwauth (svwid,username)", nullptr, nullptr}},
    {"sysulist", "CREATE TABLE sysulist (username CHAR(32), svagrantor CHAR(32), remarks CHAR(64))",
     {"CREATE UNIQUE INDEX ulist1 ON sysulist (username)", nullptr, nullptr}},
};

// Removes the blanks at both ends, since a CHAR column is padded to its width. For two blanks, AB
// and two blanks, d is 2 and the last letter is at 3, giving a length of 2. A text of blanks alone
// gives an empty one.
std::string rogner(const std::string& t)
{
    const size_t d = t.find_first_not_of(' ');
    if (d == std::string::npos) return {};
    return t.substr(d, t.find_last_not_of(' ') - d + 1);
}

}  // namespace

// An index past the end throws std::out_of_range.
const dico_table& dico_table_get(uint32_t index) { return tables().at(index); }
// Plain array access without a range test: the index must be below NB_DICO_TABLES.
const dico_creation& dico_creation_get(uint32_t index) { return CREATIONS[index]; }

// Position of a column in its table, from 0, or -1 if there is none. The comparison is exact, so
// names must be given in lower case as in the descriptors.
int dico_colonne_position(uint32_t table, const char* nom)
{
    const dico_table& t = dico_table_get(table);
    for (size_t i = 0; i < t.colonnes.size(); ++i)
        if (std::strcmp(t.colonnes[i].nom, nom) == 0) return int(i);
    return -1;
}

/* ---- rows ---- */

dico_rangee::dico_rangee(uint32_t t) : table(t)
{
    // The indicators and value buffers run parallel to the table's columns: the same position p
    // serves for the descriptor, the indicator and the value.
    const dico_table& d = dico_table_get(t);
    // A new row has every column NULL, so an insert that sets only some columns leaves the others
    // NULL.
    indicateurs.assign(d.colonnes.size(), SQL_NULL_DATA);
    // Each buffer gets its full size once. The methods below refill it in place and never resize
    // it, so its address stays the same while the row lives and is not assigned over.
    for (const dico_colonne& c : d.colonnes) valeurs.emplace_back(c.longueur, '\0');
}

// Turns a missing column into an internal error, where dico_colonne_position() gives -1. The other
// methods convert the result to size_t without a test, and -1 would become a huge index.
int dico_rangee::position(const char* nom) const
{
    const int p = dico_colonne_position(table, nom);
    if (p < 0) raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_INTERNE, "no column", nom);
    return p;
}

// Makes all columns NULL again while keeping the buffers, so that one row object can be used for
// several records.
void dico_rangee::vider()
{
    for (size_t i = 0; i < valeurs.size(); ++i) {
        indicateurs[i] = SQL_NULL_DATA;
        std::fill(valeurs[i].begin(), valeurs[i].end(), '\0');
    }
}

void dico_rangee::nul(const char* nom)
{
    const int p = position(nom);
    indicateurs[size_t(p)] = SQL_NULL_DATA;
    // The bytes are cleared along with the indicator, leaving no trace of the former value in the
    // buffer.
    std::fill(valeurs[size_t(p)].begin(), valeurs[size_t(p)].end(), '\0');
}

// Stores a text, silently cut to the column's width. A text of 40 bytes put in owner keeps its
// first 32, and the 33rd byte of the buffer remains NUL.
void dico_rangee::texte(const char* nom, const std::string& t)
{
    const size_t p = size_t(position(nom));
    if (dico_table_get(table).colonnes[p].type != DT_CHAR) raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_INTERNE, "not text", nom);
    std::vector<char>& v = valeurs[p];
    const size_t n = std::min(t.size(), v.size() - 1);
    // Clearing first matters when a shorter text follows a longer one: the end of the old text
    // would otherwise remain behind the new.
    std::fill(v.begin(), v.end(), '\0');
    std::memcpy(v.data(), t.data(), n);
    // The indicator holds the length without the NUL. An empty text therefore gives 0 and is
    // stored as a value, unlike nul(), which makes the column NULL.
    indicateurs[p] = sql_len(n);
}

// Stores a number in the column's own binary form, chosen by the descriptor's type. A text column
// raises an internal error instead of receiving the number's bytes.
void dico_rangee::entier(const char* nom, int32_t n)
{
    const size_t p = size_t(position(nom));
    const dico_colonne& c = dico_table_get(table).colonnes[p];
    std::vector<char>& v = valeurs[p];
    if (c.type == DT_INT) {
        std::memcpy(v.data(), &n, 4);
    } else if (c.type == DT_SMALLINT) {
        // Only 16 bits are kept, so the caller must hold to -32768..32767 for a SMALLINT column.
        const int16_t s = int16_t(n);
        std::memcpy(v.data(), &s, 2);
    } else if (c.type == DT_DOUBLE) {
        // A double holds any 32-bit integer exactly, so nothing is lost here.
        const double d = n;
        std::memcpy(v.data(), &d, 8);
    } else {
        raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_INTERNE, "not a number", nom);
    }
    // Marks the column as not NULL; for a number the length is the fixed size of its type.
    indicateurs[p] = sql_len(c.longueur);
}

bool dico_rangee::est_nul(const char* nom) const { return indicateurs[size_t(position(nom))] == SQL_NULL_DATA; }

// A NULL column reads as an empty text, as does one full of blanks. Where the difference matters,
// ask est_nul() first.
std::string dico_rangee::texte(const char* nom) const
{
    const size_t p = size_t(position(nom));
    if (indicateurs[p] == SQL_NULL_DATA) return {};
    const std::vector<char>& v = valeurs[p];
    // strnlen stops at the buffer's end even if no NUL is found there.
    return rogner(std::string(v.data(), strnlen(v.data(), v.size())));
}

// A NULL column reads as 0, like a stored zero; est_nul() tells them apart. A text column raises
// an error unless it is NULL, that test coming first.
int32_t dico_rangee::entier(const char* nom) const
{
    const size_t p = size_t(position(nom));
    if (indicateurs[p] == SQL_NULL_DATA) return 0;
    const dico_colonne& c = dico_table_get(table).colonnes[p];
    if (c.type == DT_INT) {
        int32_t n = 0;
        // Copied byte by byte because the buffer is an array of char, which need not be aligned
        // for an integer.
        std::memcpy(&n, valeurs[p].data(), 4);
        return n;
    }
    if (c.type == DT_SMALLINT) {
        int16_t s = 0;
        std::memcpy(&s, valeurs[p].data(), 2);
        return s;
    }
    if (c.type == DT_DOUBLE) {
        double d = 0;
        std::memcpy(&d, valeurs[p].data(), 8);
        // The fraction is dropped toward zero: 2.9 gives 2.
        return int32_t(d);
    }
    // This call must not return, as no value follows it.
    raise_erreur_avec_msg(ne::ctx(), NEWERA_ERR_INTERNE, "not a number", nom);
}

/* ---- statement texts ---- */

namespace {

// CASE is a reserved word of SQL, so that column alone is put between the given quote marks. With
// an empty guillemet it stays bare, as in the CREATE statements.
std::string nom_colonne(const dico_colonne& c, const std::string& guillemet)
{
    if (guillemet.empty() || std::strcmp(c.nom, "case") != 0) return c.nom;
    return guillemet + c.nom + guillemet;
}

}  // namespace

// Builds an insert with one marker per column, in descriptor order, so that marker n takes the
// value at position n - 1 of a dico_rangee. For sysulist: INSERT INTO sysulist (username,
// svagrantor, remarks) VALUES (?,?,?).
std::string dico_insert_texte(uint32_t table, const std::string& guillemet)
{
    const dico_table& t = dico_table_get(table);
    std::string s = std::string("INSERT INTO ") + t.nom + " (";
    for (size_t i = 0; i < t.colonnes.size(); ++i) s += (i ? ", " : "") + nom_colonne(t.colonnes[i], guillemet);
    s += ") VALUES (?";
    // Starts at 1 because the first marker was written with the opening bracket; three columns
    // give one marker there and two here.
    for (size_t i = 1; i < t.colonnes.size(); ++i) s += ",?";
    return s + ")";
}

// Names the columns instead of using a star, so the result follows the descriptors' order whatever
// the order in the database.
std::string dico_select_texte(uint32_t table, const std::string& clause, const std::string& guillemet)
{
    const dico_table& t = dico_table_get(table);
    std::string s = "SELECT ";
    for (size_t i = 0; i < t.colonnes.size(); ++i) s += (i ? ", " : "") + nom_colonne(t.colonnes[i], guillemet);
    s += std::string(" FROM ") + t.nom;
    // The clause is added as it stands after a blank, so it must bring its own keyword, such as
    // WHERE or ORDER BY.
    if (!clause.empty()) s += " " + clause;
    return s;
}
