/*
** targets/ter/ter_catalogue.cpp  --  qor_ter's catalogue queries over the DBC database
**
** Twelve queries read the DBC views; the two lists differ only in the
** column of compressed values (CompressValue up to version 4,
** CompressValueList after it).  The same lists feed the live reverse and
** the extraction scripts, so a script's output holds exactly the records
** and fields the live reverse reads.  Scope markers ("$scope_table(...)")
** are the host's: owner and object names reach the SQL text only through
** its expander, which writes them as quoted literals.
**
** Interface (ter_int.h):  ter_requetes, ter_id_de_version, TER_PROPRIETAIRES, TER_OBJETS
*/
#include "targets/ter/ter_int.h"
#include "targets/common/cible_ti.h"
#include "targets/common/cible_rev.h"

#include "platform/base/str_dyn.h"
#include "repository/api/rev.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

// Each row carries the same name twice, because Teradata ignores the letter case that separates
// the two column spellings. DISTINCT applies to the pair and so gives one row per database.
const char* const TER_PROPRIETAIRES = "SELECT DISTINCT DatabaseName, Databasename FROM DBC.Databases";
// The position in the array selects the kind of object: slot 0 lists tables, slot 1 lists views,
// and the two null slots have no query. The question mark is a bound parameter for the database
// name, so the name is not pasted into the SQL text.
const char* const TER_OBJETS[4] = {
    "SELECT TableName FROM DBC.Tables WHERE DatabaseName = ? AND TableKind = 'T' ORDER BY TableName",
    "SELECT TableName FROM DBC.Tables WHERE DatabaseName = ? AND TableKind = 'V' ORDER BY TableName",
    nullptr,
    nullptr,
};

namespace {

using requete_def = cible_ti_requete;

// Builds the select list shared by the "column" and "view_column" queries, as pairs of SQL
// expression and record field name. Both variants have fourteen pairs in the same order and differ
// only in the twelfth, so the position of every other field does not depend on the version.
cible_ti_colonnes colonnes(bool liste_a)
{
    // The two arms of the conditional spell out std::pair because a braced list alone cannot be an
    // operand of the ?: operator.
    return {{"col.DatabaseName", "owner"},
            {"col.TableName", "tab_name"},
            {"col.ColumnName", "name"},
            {"col.ColumnType", "type"},
            {"col.ColumnLength", "length"},
            {"col.DecimalTotalDigits", "declength"},
            {"col.DecimalFractionalDigits", "decscale"},
            {"col.Nullable", "col_null"},
            {"col.UpperCaseFlag", "casetype"},
            {"col.CharType", "charset"},
            {"col.Compressible", "compress"},
            liste_a ? std::pair<const char*, const char*>{"col.CompressValue", "compresval"}
                    : std::pair<const char*, const char*>{"col.CompressValueList", "compresvec"},
            {"col.DefaultValue", "def_val"},
            {"col.CommentString", "notice"}};
}

// Builds the twelve queries, each made of a record name, its select list and the SQL from FROM
// onwards. DBC.Indices holds one row per column of an index, so "comb_pk_uk" and "index" keep
// ColumnPosition = 1 to get one record per index: a three-column key gives one "comb_pk_uk" row
// and three "cst_pk_uk_col" rows. Types K and U go to the key queries, S and P to the index
// queries, so no index is read as both.
std::vector<requete_def> definitions(bool liste_a)
{
    // Queries on detail views join DBC.Tables to restrict them by TableKind, which keeps a view's
    // columns out of "column" and a table's out of "view_column". Both return the highest ColumnId
    // first within a table. A foreign key column has its position taken from the parent's K index,
    // matched on the parent column name, so child columns follow the order of the parent key.
    return {
        {"user", {{"DISTINCT DatabaseName", "name"}}, "FROM DBC.Tables WHERE $scope_table(DatabaseName) ORDER BY DatabaseName"},
        {"table", {{"tab.DatabaseName", "owner"}, {"tab.TableName", "name"}, {"tab.CommentString", "notice"}},
         "FROM DBC.Tables tab WHERE tab.TableKind = 'T' AND $scope_table(tab.DatabaseName,tab.TableName)"},
        {"view",
         {{"viu.DatabaseName", "owner"}, {"viu.TableName", "name"}, {"viu.RequestText", "select"}, {"viu.CommentString", "notice"}},
         "FROM DBC.Tables viu WHERE viu.TableKind = 'V' AND $scope_view(viu.DatabaseName,viu.TableName)"},
        {"comb_pk_uk", {{"cst.DatabaseName", "owner"}, {"cst.TableName", "tab_name"}, {"cst.IndexName", "name"}, {"cst.IndexType", "type"}},
         "FROM DBC.Tables tab, DBC.Indices cst WHERE $scope_table(tab.DatabaseName,tab.TableName) and $scope_table(cst.DatabaseName) "
         "and tab.DatabaseName = cst.DatabaseName and tab.TableName = cst.TableName and tab.TableKind = 'T' and "
         "cst.ColumnPosition = 1 and cst.IndexType in ('K','U')"},
        {"index",
         {{"idx.DatabaseName", "owner"}, {"idx.TableName", "table_name"}, {"idx.IndexName", "name"}, {"idx.UniqueFlag", "unique"},
          {"idx.IndexType", "index_type"}},
         "FROM DBC.Tables tab, DBC.Indices idx WHERE $scope_table(tab.DatabaseName,tab.TableName) and $scope_table(idx.DatabaseName) "
         "and tab.DatabaseName = idx.DatabaseName and tab.TableName = idx.TableName and tab.TableKind = 'T' and "
         "idx.ColumnPosition = 1 and idx.IndexType in ('S','P')"},
        {"column", colonnes(liste_a),
         "FROM DBC.Tables tab, DBC.Columns col WHERE tab.TableKind = 'T' and $scope_table(tab.DatabaseName,tab.TableName) and "
         "$scope_table(col.DatabaseName) and tab.DatabaseName = col.DatabaseName and tab.TableName = col.TableName "
         "ORDER BY col.TableName ASC, col.ColumnId DESC"},
        {"view_column", colonnes(liste_a),
         "FROM DBC.Tables tab, DBC.Columns col WHERE tab.TableKind = 'V' and $scope_view(tab.DatabaseName,tab.TableName) and "
         "$scope_table(col.DatabaseName) and tab.DatabaseName = col.DatabaseName and tab.TableName = col.TableName "
         "ORDER BY col.TableName ASC, col.ColumnId DESC"},
        {"comb_fk",
         {{"child.ChildDB", "owner"}, {"child.ChildTable", "tab_name"}, {"child.IndexName", "name"}, {"child.ParentDB", "powner"},
          {"child.ParentTable", "ptab_name"}},
         "FROM DBC.Tables tab, DBC.RI_Distinct_Children child WHERE $scope_table(tab.DatabaseName,tab.TableName) and "
         "$scope_table(child.ChildDB) and $scope_table(child.ParentDB,child.ParentTable) and tab.TableKind = 'T' and "
         "tab.DatabaseName = child.ChildDB and tab.TableName = child.ChildTable"},
        {"cst_pk_uk_col",
         {{"ind.DatabaseName", "owner"}, {"ind.TableName", "table_name"}, {"ind.IndexName", "cst_name"}, {"ind.ColumnName", "col_name"},
          {"ind.ColumnPosition", "pos"}},
         "FROM DBC.Tables tab, DBC.Indices ind WHERE $scope_table(tab.DatabaseName,tab.TableName) and $scope_table(ind.DatabaseName) "
         "and tab.DatabaseName = ind.DatabaseName and tab.TableName = ind.TableName and tab.TableKind = 'T' and ind.IndexType IN ('K','U')"},
        {"index_col",
         {{"ind.DatabaseName", "owner"}, {"ind.TableName", "table_name"}, {"ind.IndexName", "idx_name"}, {"ind.ColumnName", "col_name"},
          {"ind.ColumnPosition", "pos"}},
         "FROM DBC.Tables tab, DBC.Indices ind WHERE $scope_table(tab.DatabaseName,tab.TableName) and $scope_table(ind.DatabaseName) "
         "and tab.DatabaseName = ind.DatabaseName and tab.TableName = ind.TableName and tab.TableKind = 'T' and "
         "ind.IndexType IN ('S','P') ORDER BY ind.ColumnPosition"},
        {"cst_fk_col",
         {{"child.ChildDB", "owner"}, {"child.ChildTable", "tablename"}, {"child.ChildKeyColumn", "col_name"}, {"child.ChildDB", "owner2"},
          {"child.ChildTable", "tablename2"}, {"child.IndexName", "cst_name"}, {"ind.ColumnPosition", "cst_colseq"}},
         "FROM DBC.Tables tab, DBC.Indices ind, DBC.All_RI_Children child WHERE $scope_table(tab.DatabaseName,tab.TableName) and "
         "$scope_table(child.ChildDB) and $scope_table(ind.DatabaseName,ind.Tablename) and "
         "$scope_table(child.ParentDB,child.ParentTable) and tab.TableKind = 'T' and ind.IndexType = 'K' and "
         "tab.DatabaseName = child.ChildDB and tab.TableName = child.ChildTable and ind.DatabaseName = child.ParentDB and "
         "ind.TableName = child.ParentTable and ind.ColumnName = child.ParentKeyColumn "
         "ORDER BY child.ChildTable, child.IndexName, ind.ColumnPosition"},
        {"constraint",
         {{"chk.DatabaseName", "owner"}, {"chk.TableName", "tab_name"}, {"chk.ConstraintName", "name"}, {"chk.ConstraintText", "text"}},
         "FROM DBC.Tables tab, DBC.Table_LevelConstraints chk WHERE $scope_table(tab.DatabaseName,tab.TableName) and "
         "$scope_table(chk.DatabaseName) and tab.DatabaseName = chk.DatabaseName and tab.TableName = chk.TableName and "
         "tab.TableKind = 'T' ORDER BY chk.CreatorName, chk.TableName"},
    };
}

}  // namespace

// Only TER_ID_4 selects the CompressValue list; any other id, known or not, gets
// CompressValueList. The lambda captures nothing and receives the flag back as an integer, which
// it turns into the bool that definitions() takes.
const void* const* ter_requetes(cible_descripteur* d, int32_t dbms_id)
{
    return cible_ti_requetes(d, dbms_id == TER_ID_4, [](int32_t liste_a) { return definitions(liste_a != 0); });
}

// Maps a driver's version text to a DBMS id by the part before the first dot: "12.00.01" gives the
// token "12" and so TER_ID_12. The result is always one of the five ids, so ter_connect needs no
// failure branch for it.
int32_t ter_id_de_version(const char* version)
{
    // A null version becomes an empty string, since building a std::string from a null pointer is
    // undefined; it then matches no entry.
    std::string v = version ? version : "";
    // Without a dot, find returns npos and substr keeps the whole text. Cutting here keeps later
    // parts out of the search: in "13.05" the "05" must not select version 5.
    std::string jeton = v.substr(0, v.find('.'));
    /* The first that the token contains wins. */
    static const std::pair<const char*, int32_t> IDS[] = {{"04", TER_ID_4}, {"05", TER_ID_5}, {"06", TER_ID_6}, {"12", TER_ID_12}, {"13", TER_ID_13}};
    // The match needs both digits, as in the two-digit form ODBC gives for the major version; "06"
    // matches, a bare "6" does not.
    for (auto [texte, id] : IDS)
        if (jeton.find(texte) != std::string::npos) return id;
    // Reached for an empty text and for majors outside the table, such as "14.10".
    return TER_ID_6;
}
