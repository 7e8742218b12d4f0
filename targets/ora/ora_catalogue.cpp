/*
** targets/ora/ora_catalogue.cpp  --  qor_ora's catalogue queries: three Oracle versions, three view families
**
** The data dictionary is read through USER_, ALL_ or DBA_ views (the user
** chooses the family) in the query forms of Oracle 7, of Oracle 8 and 8i,
** and of 9i and later.  The DBA list of 9i is written out; the others are
** derived from it as the dictionary itself differs: ALL_ views in place of
** DBA_ ones, the USER_ views with USER as every owner, fewer columns in the
** older versions.  The same lists feed the live reverse and the extraction
** scripts, so a script's output has exactly the records and fields the
** live reverse reads.  Scope markers ("$scope_table(...)") are the host's:
** owner and object names reach the SQL text only through its expander,
** which writes them as quoted literals.
**
** Interface (ora_int.h):  ora_requetes, ora_version_catalogue, ora_famille_choisir, ora_script_extraction
*/
#include "targets/ora/ora_int.h"
#include "targets/common/cible_rev.h"

#include "platform/base/str_dyn.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One selected field: SQL expression on the left, the name of the receiving record field on the
// right. Items are aggregate-initialised by position, so the order of the three strings matters in
// every entry of definitions(). exp_user is "USER" where the dictionary's USER_ view has no owner
// column to select.
struct item {
    std::string expression;
    std::string champ;
    std::string exp_user;          /* the expression in the USER family when it differs ("" = same) */
};
// One query before it is fitted to a version and a family. Everything after the select list stands
// in suite or suite_user; liste_textes takes suite_user unchanged for family 0 and derives the
// ALL_ form from suite by text replacement, so a DBA_ view added to suite needs an ALL_ view with
// the same columns.
struct requete_def {
    std::string enreg;
    std::vector<item> items;
    std::string suite;             /* DBA family */
    std::string suite_user;
    int versions;                  /* bit 0 Oracle 7, 1 Oracle 8, 2 Oracle 9i */
};

// Masks for requete_def::versions, tested as 1 << version with version 0, 1 or 2. TOUTES is 1 + 2
// + 4 = 7 and V8_9 is 2 + 4 = 6, so version 0 (bit 1) skips an entry marked V8_9.
constexpr int V7 = 1, V8 = 2, V9 = 4, TOUTES = 7, V8_9 = 6;
// Usable only in a suite that gives the alias IDX to an index view. Being a namespace-scope
// std::string, it is built during static initialisation, so definitions() must not be reached from
// another file's static initialiser.
const std::string IDX_TYPES = "UPPER(IDX.INDEX_TYPE) IN ('NORMAL', 'BITMAP', 'FUNCTION-BASED NORMAL')";

// Builds the master list afresh on each call; liste() caches what is derived from it. The order of
// the entries is the order of the live queries and of the statements in an extraction script.
std::vector<requete_def> definitions()
{
    // A suf_and marker stands right after WHERE with a further condition behind it and no "and"
    // between them, so its expansion has to bring its own "and". A pref_where marker stands where
    // no WHERE is written and has to bring that word. With either kind, an empty expansion still
    // leaves valid SQL.
    std::vector<requete_def> q;
    auto colonnes = [](const char* source) {
        (void)source;
        // The two "column" queries share this list, so both must name their views COL and CMTS.
        // COLUMN_ID is multiplied by ten: the third column is reported as 30.
        return std::vector<item>{{"COL.OWNER", "owner", "USER"}, {"COL.TABLE_NAME", "table_name", ""}, {"COL.COLUMN_NAME", "name", ""},
                                 {"COL.COLUMN_ID * 10", "column_id", ""}, {"COL.DATA_TYPE", "data_type", ""},
                                 {"COL.DATA_LENGTH", "col_len", ""}, {"COL.DATA_PRECISION", "data_prec", ""},
                                 {"COL.DATA_SCALE", "data_scale", ""}, {"COL.CHAR_USED", "char_used", ""},
                                 {"COL.CHAR_LENGTH", "char_length", ""}, {"COL.NULLABLE", "col_null", ""},
                                 {"COL.DATA_DEFAULT", "data_default", ""}, {"CMTS.COMMENTS", "comments", ""}};
    };
    // In the USER family this becomes SELECT USER FROM DUAL, a single row for the connected
    // account. The DBA form scopes on the owner alone, hence the empty second argument of the
    // marker.
    q.push_back({"user", {{"USERNAME", "name", "USER"}}, "FROM DBA_USERS $scope_table(USERNAME,,pref_where) ORDER BY USERNAME", "FROM DUAL", TOUTES});
    // No scope marker, since a tablespace belongs to no owner. The ALL_ family needs a special
    // case in liste_textes, because the dictionary has no ALL_TABLESPACES view.
    q.push_back({"tablespace",
                 {{"TABLESPACE_NAME", "name", ""}, {"INITIAL_EXTENT", "init_extent", ""}, {"NEXT_EXTENT", "next_extent", ""},
                  {"MIN_EXTENTS", "min_extents", ""}, {"MAX_EXTENTS", "max_extents", ""}, {"PCT_INCREASE", "pct_increase", ""}},
                 "FROM DBA_TABLESPACES", "FROM USER_TABLESPACES", TOUTES});
    // The (+) outer join keeps a table that has no comment row. In the USER form the owner
    // argument of the marker is empty, because USER_TABLES has no OWNER column to compare.
    q.push_back({"table",
                 {{"TAB.OWNER", "owner", "USER"}, {"TAB.TABLE_NAME", "name", ""}, {"TAB.INITIAL_EXTENT", "init_extent", ""},
                  {"TAB.NEXT_EXTENT", "next_extent", ""}, {"TAB.MIN_EXTENTS", "min_extents", ""}, {"TAB.MAX_EXTENTS", "max_extents", ""},
                  {"TAB.PCT_FREE", "pct_free", ""}, {"TAB.PCT_USED", "pct_used", ""}, {"TAB.PCT_INCREASE", "pct_increase", ""},
                  {"TAB.INI_TRANS", "ini_trans", ""}, {"TAB.MAX_TRANS", "max_trans", ""}, {"TAB.TABLESPACE_NAME", "tbsp_name", ""},
                  {"CMTS.COMMENTS", "comments", ""}, {"TAB.DEGREE", "degree", ""}, {"TAB.INSTANCES", "instances", ""}},
                 "FROM DBA_TABLES TAB, DBA_TAB_COMMENTS CMTS WHERE $scope_table(TAB.OWNER,TAB.TABLE_NAME,suf_and) CMTS.OWNER(+) = TAB.OWNER and CMTS.TABLE_NAME(+) = TAB.TABLE_NAME",
                 "FROM USER_TABLES TAB, USER_TAB_COMMENTS CMTS WHERE $scope_table(,TAB.TABLE_NAME,suf_and) CMTS.TABLE_NAME(+) = TAB.TABLE_NAME",
                 TOUTES});
    // View comments come from the same TAB_COMMENTS views as table comments, matched on the view's
    // name. The last three fields are dropped for version 0 by their champ names, so renaming one
    // here means changing liste_textes too.
    q.push_back({"view",
                 {{"VIU.OWNER", "owner", "USER"}, {"VIU.VIEW_NAME", "view_name", ""}, {"VIU.TEXT", "view_text", ""},
                  {"CMTS.COMMENTS", "comments", ""}, {"VIU.VIEW_TYPE_OWNER", "view_type_owner", ""}, {"VIU.VIEW_TYPE", "view_type", ""},
                  {"VIU.OID_TEXT", "oid_text", ""}},
                 "FROM DBA_VIEWS VIU, DBA_TAB_COMMENTS CMTS WHERE $scope_view(VIU.OWNER,VIU.VIEW_NAME,suf_and) CMTS.OWNER(+) = VIU.OWNER and CMTS.TABLE_NAME(+) = VIU.VIEW_NAME",
                 "FROM USER_VIEWS VIU, USER_TAB_COMMENTS CMTS WHERE $scope_view(,VIU.VIEW_NAME,suf_and) CMTS.TABLE_NAME(+) = VIU.VIEW_NAME",
                 TOUTES});
    // Columns of tables and columns of views fill the same "column" record but are two queries,
    // because tables are scoped by $scope_table and views by $scope_view. Joining to the tables
    // view here keeps view columns out of this one.
    q.push_back({"column", colonnes("TAB"),
                 "FROM DBA_TABLES TAB, DBA_TAB_COLUMNS COL, DBA_COL_COMMENTS CMTS WHERE $scope_table(TAB.OWNER,TAB.TABLE_NAME,suf_and) COL.OWNER = TAB.OWNER and COL.TABLE_NAME = TAB.TABLE_NAME and CMTS.OWNER(+) = COL.OWNER and CMTS.TABLE_NAME(+) = COL.TABLE_NAME and CMTS.COLUMN_NAME(+) = COL.COLUMN_NAME",
                 "FROM USER_TABLES TAB, USER_TAB_COLUMNS COL, USER_COL_COMMENTS CMTS WHERE $scope_table(,TAB.TABLE_NAME,suf_and) COL.TABLE_NAME = TAB.TABLE_NAME and CMTS.TABLE_NAME(+) = COL.TABLE_NAME and CMTS.COLUMN_NAME(+) = COL.COLUMN_NAME",
                 TOUTES});
    q.push_back({"column", colonnes("VIU"),
                 "FROM DBA_VIEWS VIU, DBA_TAB_COLUMNS COL, DBA_COL_COMMENTS CMTS WHERE $scope_view(VIU.OWNER,VIU.VIEW_NAME,suf_and) COL.OWNER = VIU.OWNER and COL.TABLE_NAME = VIU.VIEW_NAME and CMTS.OWNER(+) = COL.OWNER and CMTS.TABLE_NAME(+) = COL.TABLE_NAME and CMTS.COLUMN_NAME(+) = COL.COLUMN_NAME",
                 "FROM USER_VIEWS VIU, USER_TAB_COLUMNS COL, USER_COL_COMMENTS CMTS WHERE $scope_view(,VIU.VIEW_NAME,suf_and) COL.TABLE_NAME = VIU.VIEW_NAME and CMTS.TABLE_NAME(+) = COL.TABLE_NAME and CMTS.COLUMN_NAME(+) = COL.COLUMN_NAME",
                 TOUTES});
    // The constant 'REFERENCE' is selected for every row, so the mere presence of a row marks the
    // column as a reference. owner, table_name and col_name tell the reader which column the row
    // completes.
    q.push_back({"column_refs",
                 {{"REF.OWNER", "owner", "USER"}, {"REF.TABLE_NAME", "table_name", ""}, {"REF.COLUMN_NAME", "col_name", ""},
                  {"'REFERENCE'", "col_ref_indic", ""}, {"REF.WITH_ROWID", "col_ref_rowid", ""}, {"REF.IS_SCOPED", "col_ref_scope", ""},
                  {"REF.SCOPE_TABLE_NAME", "col_ref_scope_tab", ""}},
                 "FROM DBA_REFS REF $scope_table(REF.OWNER,REF.TABLE_NAME,pref_where)", "FROM USER_REFS REF $scope_table(,REF.TABLE_NAME,pref_where)", V8_9});
    // table_name receives the parent table, the one that holds the nested column; NTAB.TABLE_NAME
    // is the storage table and goes to col_nest_table. Scope is tested on the parent for the same
    // reason.
    q.push_back({"column_nest",
                 {{"NTAB.OWNER", "owner", "USER"}, {"NTAB.PARENT_TABLE_NAME", "table_name", ""}, {"NTAB.PARENT_TABLE_COLUMN", "col_name", ""},
                  {"'NESTED'", "col_nest_indic", ""}, {"NTAB.TABLE_NAME", "col_nest_table", ""}},
                 "FROM DBA_NESTED_TABLES NTAB $scope_table(NTAB.OWNER,NTAB.PARENT_TABLE_NAME,pref_where)",
                 "FROM USER_NESTED_TABLES NTAB $scope_table(,NTAB.PARENT_TABLE_NAME,pref_where)", V8_9});
    // The constraint queries give no exp_user for the owner: USER_CONSTRAINTS and
    // USER_CONS_COLUMNS have an OWNER column of their own, so the same expression serves every
    // family.
    q.push_back({"pk_uk_cst",
                 {{"CNST.OWNER", "owner", ""}, {"CNST.TABLE_NAME", "table_name", ""}, {"CNST.CONSTRAINT_NAME", "cst_name", ""},
                  {"CNST.CONSTRAINT_TYPE", "type", ""}, {"CNST.DEFERRABLE", "deferrable", ""}, {"CNST.DEFERRED", "deferred", ""}},
                 "FROM DBA_CONSTRAINTS CNST WHERE $scope_table(CNST.OWNER,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE IN ('P','U')",
                 "FROM USER_CONSTRAINTS CNST WHERE $scope_table(,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE IN ('P','U')", TOUTES});
    // The constraints view is joined to itself: CNST is the foreign key, REF the constraint it
    // points to through R_OWNER and R_CONSTRAINT_NAME. The column pairs are not here; the
    // "cst_col" query returns them.
    q.push_back({"fk_cst",
                 {{"CNST.OWNER", "owner", ""}, {"CNST.TABLE_NAME", "table_name", ""}, {"CNST.CONSTRAINT_NAME", "cst_name", ""},
                  {"REF.OWNER", "ref_owner", ""}, {"REF.TABLE_NAME", "ref_table_name", ""}, {"CNST.DELETE_RULE", "del_rule", ""},
                  {"CNST.DEFERRABLE", "deferrable", ""}, {"CNST.DEFERRED", "deferred", ""}},
                 "FROM DBA_CONSTRAINTS CNST, DBA_CONSTRAINTS REF WHERE $scope_table(CNST.OWNER,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE = 'R' and CNST.R_OWNER = REF.OWNER and CNST.R_CONSTRAINT_NAME = REF.CONSTRAINT_NAME and REF.CONSTRAINT_TYPE = 'P'",
                 "FROM USER_CONSTRAINTS CNST, USER_CONSTRAINTS REF WHERE $scope_table(,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE = 'R' and CNST.R_OWNER = REF.OWNER and CNST.R_CONSTRAINT_NAME = REF.CONSTRAINT_NAME and REF.CONSTRAINT_TYPE = 'P'",
                 TOUTES});
    // One row per column that the condition uses: a check on two columns gives two rows with the
    // same search text. ORDER BY keeps these rows together, and the outer join keeps a check that
    // has no column row.
    q.push_back({"check_cst",
                 {{"CNST.OWNER", "owner", ""}, {"CNST.TABLE_NAME", "table_name", ""}, {"CNST.CONSTRAINT_NAME", "cst_name", ""},
                  {"CNST.SEARCH_CONDITION", "search", ""}, {"CNST_COL.COLUMN_NAME", "col_name", ""}, {"CNST.DEFERRABLE", "deferrable", ""},
                  {"CNST.DEFERRED", "deferred", ""}},
                 "FROM DBA_CONSTRAINTS CNST, DBA_CONS_COLUMNS CNST_COL WHERE $scope_table(CNST.OWNER,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE = 'C' and CNST.OWNER = CNST_COL.OWNER(+) and CNST.CONSTRAINT_NAME = CNST_COL.CONSTRAINT_NAME(+) ORDER BY CNST.OWNER, CNST.CONSTRAINT_NAME",
                 "FROM USER_CONSTRAINTS CNST, USER_CONS_COLUMNS CNST_COL WHERE $scope_table(,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE = 'C' and CNST.OWNER = CNST_COL.OWNER(+) and CNST.CONSTRAINT_NAME = CNST_COL.CONSTRAINT_NAME(+) ORDER BY CNST.OWNER, CNST.CONSTRAINT_NAME",
                 TOUTES});
    // Serves primary, unique and foreign keys at once, which is why 'R' is in the list. A key of
    // three columns gives three rows with pos 1, 2 and 3; owner and cst_name tie them to their
    // "pk_uk_cst" or "fk_cst" record.
    q.push_back({"cst_col",
                 {{"CNST_COL.OWNER", "owner", ""}, {"CNST_COL.TABLE_NAME", "table_name", ""}, {"CNST_COL.CONSTRAINT_NAME", "cst_name", ""},
                  {"CNST_COL.COLUMN_NAME", "col_name", ""}, {"CNST_COL.POSITION", "pos", ""}},
                 "FROM DBA_CONSTRAINTS CNST, DBA_CONS_COLUMNS CNST_COL WHERE $scope_table(CNST.OWNER,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE IN ('P','U','R') and CNST.OWNER = CNST_COL.OWNER and CNST.CONSTRAINT_NAME = CNST_COL.CONSTRAINT_NAME",
                 "FROM USER_CONSTRAINTS CNST, USER_CONS_COLUMNS CNST_COL WHERE $scope_table(,CNST.TABLE_NAME,suf_and) CNST.CONSTRAINT_TYPE IN ('P','U','R') and CNST.OWNER = CNST_COL.OWNER and CNST.CONSTRAINT_NAME = CNST_COL.CONSTRAINT_NAME",
                 TOUTES});
    // An index can belong to another owner than its table, so both owners are read, and the scope
    // is tested on the table's. The outer join keeps indexes that are not partitioned; their
    // locality is null. For version 0 liste_textes replaces the whole suite, so a change made here
    // does not reach Oracle 7.
    q.push_back({"index",
                 {{"IDX.OWNER", "owner", "USER"}, {"IDX.INDEX_NAME", "index_name", ""}, {"IDX.TABLE_OWNER", "table_owner", "USER"},
                  {"IDX.TABLE_NAME", "table_name", ""}, {"IDX.UNIQUENESS", "idx_unique", ""}, {"IDX.INDEX_TYPE", "idx_bitmap", ""},
                  {"IDX.INITIAL_EXTENT", "init_extent", ""}, {"IDX.NEXT_EXTENT", "next_extent", ""}, {"IDX.MIN_EXTENTS", "min_extents", ""},
                  {"IDX.MAX_EXTENTS", "max_extents", ""}, {"IDX.PCT_FREE", "pct_free", ""}, {"IDX.PCT_INCREASE", "pct_increase", ""},
                  {"IDX.INI_TRANS", "ini_trans", ""}, {"IDX.MAX_TRANS", "max_trans", ""}, {"IDX.TABLESPACE_NAME", "tbsp_name", ""},
                  {"IDX.DEGREE", "degree", ""}, {"IDX.INSTANCES", "instances", ""}, {"LOC.LOCALITY", "locality", ""}},
                 "FROM DBA_INDEXES IDX, SYS.DBA_PART_INDEXES LOC WHERE $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,suf_and) IDX.INDEX_NAME = LOC.INDEX_NAME(+) AND " + IDX_TYPES,
                 "FROM USER_INDEXES IDX, USER_PART_INDEXES LOC WHERE $scope_table(,IDX.TABLE_NAME,suf_and) IDX.INDEX_NAME = LOC.INDEX_NAME(+) AND " + IDX_TYPES,
                 TOUTES});
    // The scope is tested on the table's owner and name, as in the "index" query, while the owner
    // reported is the index's own, which together with index_name identifies the index.
    q.push_back({"index_col",
                 {{"IDX_COL.INDEX_OWNER", "index_owner", "USER"}, {"IDX_COL.INDEX_NAME", "index_name", ""},
                  {"IDX_COL.COLUMN_NAME", "col_name", ""}, {"IDX_COL.COLUMN_POSITION", "pos", ""}},
                 "FROM DBA_IND_COLUMNS IDX_COL $scope_table(IDX_COL.TABLE_OWNER,IDX_COL.TABLE_NAME,pref_where)",
                 "FROM USER_IND_COLUMNS IDX_COL $scope_table(,IDX_COL.TABLE_NAME,pref_where)", TOUTES});
    // Partitioned tables begin with Oracle 8, hence V8_9. The position is multiplied by ten like
    // the column rank, so partitions 1, 2 and 3 come as 10, 20 and 30. The SYS. prefix of the DBA
    // view must go with DBA_ when the ALL_ form is derived.
    q.push_back({"table_partition",
                 {{"PART.TABLE_OWNER", "part_owner", "USER"}, {"PART.TABLE_NAME", "part_table_name", ""}, {"PART.PARTITION_NAME", "part_name", ""},
                  {"PART.TABLESPACE_NAME", "part_tablespace", ""}, {"PART.PARTITION_POSITION*10", "part_seq_table", ""},
                  {"PART.PCT_FREE", "part_pct_free", ""}, {"PART.PCT_USED", "part_pct_used", ""}, {"PART.INI_TRANS", "part_ini_trans", ""},
                  {"PART.MAX_TRANS", "part_max_trans", ""}, {"PART.INITIAL_EXTENT", "part_initial_ext", ""},
                  {"PART.NEXT_EXTENT", "part_next_extent", ""}, {"PART.MIN_EXTENT", "part_min_extent", ""},
                  {"PART.MAX_EXTENT", "part_max_extent", ""}, {"PART.PCT_INCREASE", "part_pct_increase", ""},
                  {"PART.FREELISTS", "part_freelists", ""}, {"PART.FREELIST_GROUPS", "part_freelist_grp", ""}, {"PART.HIGH_VALUE", "part_value", ""}},
                 "FROM SYS.DBA_TAB_PARTITIONS PART $scope_table(PART.TABLE_OWNER,PART.TABLE_NAME,pref_where)",
                 "FROM USER_TAB_PARTITIONS PART $scope_table(,PART.TABLE_NAME,pref_where)", V8_9});
    // COL.OWNER and COL.NAME are each selected twice, because the record has two pairs of fields
    // for the table. Every item fills exactly one field.
    q.push_back({"table_part_cols",
                 {{"COL.OWNER", "part_col_owner", "USER"}, {"COL.NAME", "part_col_tab_name", ""}, {"COL.COLUMN_NAME", "part_col_col_name", ""},
                  {"COL.OWNER", "part_col_tab_own", "USER"}, {"COL.NAME", "part_col_tab_part", ""}, {"COL.COLUMN_POSITION*10", "part_col_col_pos", ""}},
                 "FROM SYS.DBA_PART_KEY_COLUMNS COL $scope_table(COL.OWNER,COL.NAME,pref_where)",
                 "FROM USER_PART_KEY_COLUMNS COL $scope_table(,COL.NAME,pref_where)", V8_9});
    // The type filter is the one of the "index" query, so partitions are read only for the index
    // types that query returns. USER_IND_PARTITIONS has no INDEX_OWNER, so the USER form joins on
    // the index name alone.
    q.push_back({"index_partition",
                 {{"PART.INDEX_OWNER", "part_owner", "USER"}, {"PART.INDEX_NAME", "part_index_name", ""}, {"PART.PARTITION_NAME", "part_name", ""},
                  {"PART.TABLESPACE_NAME", "part_tablespace", ""}, {"PART.PARTITION_POSITION*10", "part_position", ""},
                  {"PART.PCT_FREE", "part_pct_free", ""}, {"PART.INI_TRANS", "part_ini_trans", ""}, {"PART.MAX_TRANS", "part_max_trans", ""},
                  {"PART.INITIAL_EXTENT", "part_initial_ext", ""}, {"PART.NEXT_EXTENT", "part_next_extent", ""},
                  {"PART.MIN_EXTENT", "part_min_extent", ""}, {"PART.MAX_EXTENT", "part_max_extent", ""},
                  {"PART.PCT_INCREASE", "part_pct_increase", ""}, {"PART.FREELISTS", "part_freelists", ""}, {"PART.HIGH_VALUE", "part_value", ""}},
                 "FROM DBA_INDEXES IDX, SYS.DBA_IND_PARTITIONS PART WHERE $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,suf_and) IDX.PARTITIONED = 'YES' AND " + IDX_TYPES + " AND IDX.INDEX_NAME = PART.INDEX_NAME AND IDX.OWNER = PART.INDEX_OWNER",
                 "FROM USER_INDEXES IDX, USER_IND_PARTITIONS PART WHERE $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,suf_and) IDX.PARTITIONED = 'YES' AND IDX.INDEX_NAME = PART.INDEX_NAME AND " + IDX_TYPES,
                 V8_9});
    // The key-column view names the partitioned object in NAME, so it is joined to INDEX_NAME.
    // PARTITIONED = 'YES' and the type filter select the same indexes as "index_partition" does.
    q.push_back({"index_part_cols",
                 {{"IDX.OWNER", "part_col_idx_owner", "USER"}, {"IDX.INDEX_NAME", "part_col_idx_name", ""}, {"COL.COLUMN_NAME", "part_col_col_name", ""}},
                 "FROM DBA_INDEXES IDX, SYS.DBA_PART_KEY_COLUMNS COL WHERE $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,suf_and) IDX.PARTITIONED = 'YES' AND " + IDX_TYPES + " AND IDX.INDEX_NAME = COL.NAME AND IDX.OWNER = COL.OWNER",
                 "FROM USER_INDEXES IDX, USER_PART_KEY_COLUMNS COL WHERE $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,suf_and) IDX.PARTITIONED = 'YES' AND " + IDX_TYPES + " AND IDX.INDEX_NAME = COL.NAME",
                 V8_9});
    // The owner reported and scoped is the table's, not the trigger's, so that the trigger can be
    // attached to its table. The marker gets no object name, and the USER form has no marker: it
    // reads every trigger of the schema.
    q.push_back({"trigger",
                 {{"TRG.TABLE_OWNER", "owner", ""}, {"TRG.TABLE_NAME", "table_name", ""}, {"TRG.TRIGGER_NAME", "trig_name", ""},
                  {"TRG.TRIGGERING_EVENT", "event", ""}, {"TRG.DESCRIPTION", "description", ""}, {"TRG.WHEN_CLAUSE", "when_clause", ""},
                  {"TRG.TRIGGER_BODY", "trig_body", ""}},
                 "FROM DBA_TRIGGERS TRG $scope_table(TRG.TABLE_OWNER,,pref_where)", "FROM USER_TRIGGERS TRG", TOUTES});
    // The source views hold one row per line of code, so the ORDER BY is essential: it keeps the
    // lines of a unit together and in sequence. DECODE separates the two halves of a package: P
    // gives P_PACKAGE for the specification and P_PACKAGE_BODY for the body. A type not listed
    // gets a null qor_proc_name.
    q.push_back({"procedure",
                 {{"SRC.OWNER", "owner", "USER"},
                  {"DECODE(SRC.TYPE, 'PROCEDURE', SRC.NAME, 'FUNCTION', SRC.NAME,'PACKAGE', SRC.NAME || '_PACKAGE', 'PACKAGE BODY', SRC.NAME || '_PACKAGE_BODY')", "qor_proc_name", ""},
                  {"SRC.NAME", "proc_name", ""}, {"SRC.TYPE", "is_fn", ""}, {"SRC.TEXT", "text", ""}},
                 "FROM DBA_SOURCE SRC $scope_proc(SRC.OWNER,SRC.NAME,pref_where) ORDER BY SRC.TYPE, SRC.OWNER, SRC.NAME, SRC.LINE",
                 "FROM USER_SOURCE SRC $scope_proc(,SRC.NAME,pref_where) ORDER BY SRC.TYPE, SRC.NAME, SRC.LINE", TOUTES});
    // Scoped by owner only, since a sequence belongs to no table; the USER form therefore needs no
    // marker at all.
    q.push_back({"sequence",
                 {{"SEQUENCE_OWNER", "owner", "USER"}, {"SEQUENCE_NAME", "name", ""}, {"MIN_VALUE", "min_value", ""},
                  {"MAX_VALUE", "max_value", ""}, {"INCREMENT_BY", "increment", ""}, {"CYCLE_FLAG", "cycle", ""},
                  {"ORDER_FLAG", "order", ""}, {"CACHE_SIZE", "cache", ""}},
                 "FROM DBA_SEQUENCES $scope_table(SEQUENCE_OWNER,,pref_where)", "FROM USER_SEQUENCES", TOUTES});
    return q;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string remplacer_tout(std::string t, const std::string& de, const std::string& par)
{
    for (size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + par.size())) t.replace(p, de.size(), par);
    return t;
}

/* One query of a version and a family, in plain texts. */
struct requete_texte {
    // Both enreg and the second string of each item are still names here; liste() turns them into
    // indexes. suite still holds its scope markers, which are expanded only when a query is used.
    std::string enreg;
    std::vector<std::pair<std::string, std::string>> items;
    std::string suite;
};

// version is 0, 1 or 2 as ora_version_catalogue gives it; famille is 0 for USER_, 1 for ALL_, 2
// for DBA_ views. A version above 2 matches no mask bit and gives an empty list, but famille must
// be in range since it indexes a table below.
std::vector<requete_texte> liste_textes(int32_t version, int32_t famille)
{
    std::vector<requete_texte> r;
    for (const requete_def& q : definitions()) {
        if (!(q.versions & (1 << version))) continue;
        requete_texte t{q.enreg, {}, famille == 0 ? q.suite_user : q.suite};
        if (famille == 1) {
            // The longer prefix goes first: "SYS.DBA_PART_INDEXES" becomes "ALL_PART_INDEXES".
            // With the plain DBA_ replacement first it would become "SYS.ALL_PART_INDEXES" and the
            // prefix would stay.
            t.suite = remplacer_tout(remplacer_tout(t.suite, "SYS.DBA_", "ALL_"), "DBA_", "ALL_");
            // The replacement has just produced ALL_TABLESPACES, which does not exist in Oracle;
            // the user's own view has the same columns.
            if (q.enreg == "tablespace") t.suite = "FROM USER_TABLESPACES";
        }
        for (const item& i : q.items) {
            bool sans = false;
            // Dropped for versions 0 and 1, that is everything before 9i. The test is on the
            // expression, so it acts on both "column" queries whatever the record is called.
            if (version < 2 && (i.expression == "COL.CHAR_USED" || i.expression == "COL.CHAR_LENGTH")) sans = true;
            if (version == 0 && q.enreg == "view" && (i.champ == "view_type_owner" || i.champ == "view_type" || i.champ == "oid_text")) sans = true;
            if (version == 0 && (q.enreg == "pk_uk_cst" || q.enreg == "fk_cst" || q.enreg == "check_cst")
                && (i.champ == "deferrable" || i.champ == "deferred"))
                sans = true;
            // locality has to go together with the join that supplies it: the suite written for
            // version 0 below has no LOC alias, and a remaining LOC.LOCALITY would make the query
            // fail.
            if (version == 0 && q.enreg == "index"
                && (i.champ == "idx_bitmap" || i.champ == "degree" || i.champ == "instances" || i.champ == "locality"))
                sans = true;
            if (sans) continue;
            // For "table" the first item gives USER in family 0 and TAB.OWNER in families 1 and 2.
            // An empty exp_user keeps the common expression.
            t.items.push_back({famille == 0 && !i.exp_user.empty() ? i.exp_user : i.expression, i.champ});
        }
        // The Oracle 7 form drops both the partition join and the index type filter. No condition
        // is left, so the marker changes from suf_and to pref_where. This runs after the ALL_
        // replacement and overrides it, hence a view name for each family.
        if (version == 0 && q.enreg == "index") {
            static const char* const DE[] = {"USER_INDEXES", "ALL_INDEXES", "DBA_INDEXES"};
            t.suite = std::string("FROM ") + DE[famille] + " IDX $scope_table(IDX.TABLE_OWNER,IDX.TABLE_NAME,pref_where)";
        }
        r.push_back(std::move(t));
    }
    return r;
}

/* The rev_requete rows of a list, with field indexes resolved against the record table. */
struct liste_requetes {
    // Owns all the characters: the rev_colonne and rev_requete rows keep only c_str() pointers
    // into these strings, so textes must not change once the rows are built.
    std::vector<requete_texte> textes;
    std::vector<std::vector<rev_colonne>> colonnes;
    std::vector<rev_requete> requetes;
    // Ends with a null pointer, the only end mark for a reader who receives the bare array from
    // ora_requetes_de.
    std::vector<const rev_requete*> pointeurs;
};

// Returns the prepared list, building it at first use. The key holds the address of the record
// table, so descriptors that share a table share its lists. Field indexes are resolved once, so
// the order of records and fields must not change afterwards. Entries are never removed, which
// keeps the returned reference and its pointers valid.
const liste_requetes& liste(const cible_descripteur* d, int32_t version, int32_t famille)
{
    static std::mutex verrou;
    static std::map<std::tuple<const void*, int32_t, int32_t>, std::unique_ptr<liste_requetes>> cache;
    // Held during the build as well, so two threads asking for the same list cannot both fill it.
    // Callers read the result without the lock, which works because a finished list is not
    // modified.
    std::lock_guard<std::mutex> garde(verrou);
    auto cle = std::make_tuple(d->rev.enregistrements, version, famille);
    auto& l = cache[cle];
    if (l) return *l;
    l = std::make_unique<liste_requetes>();
    l->textes = liste_textes(version, famille);
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    for (const requete_texte& t : l->textes) {
        // Stays -1 when the record table has no record of that name. The query remains in the
        // list, with -1 for each of its fields too, and the extraction script passes over it.
        int32_t e = -1;
        for (int32_t i = 0; i < d->rev.nb_enregistrements; ++i)
            if (t.enreg == enregs[i].nom) e = i;
        std::vector<rev_colonne> c;
        // t refers to the text stored in l->textes, not to a copy, so the c_str() pointers stay
        // good after the loop.
        for (const auto& [expr, champ] : t.items) c.push_back({expr.c_str(), e < 0 ? -1 : cible_champ_indice(enregs[e], champ.c_str())});
        l->colonnes.push_back(std::move(c));
        l->requetes.push_back({nullptr, 0, e, t.suite.c_str(), 0, nullptr});
    }
    // Column pointers are filled in a second pass, when colonnes has stopped growing; entry i of
    // requetes and of colonnes come from the same text.
    for (size_t i = 0; i < l->requetes.size(); ++i) {
        l->requetes[i].colonnes = l->colonnes[i].data();
        l->requetes[i].nb_colonnes = int32_t(l->colonnes[i].size());
    }
    // Addresses are taken only now: an earlier push_back into requetes could have moved the rows
    // and left these pointers dangling.
    for (const rev_requete& q : l->requetes) l->pointeurs.push_back(&q);
    l->pointeurs.push_back(nullptr);
    return *l;
}

// Indexed by famille, as is OBJETS. Both columns carry the same name, and the USER form returns
// the same two-column shape with the connected user as its single row.
const char* const PROPRIETAIRES[3] = {
    "SELECT user, user FROM DUAL",
    "SELECT username, username FROM ALL_USERS ORDER BY ALL_USERS.USERNAME",
    "SELECT username, username FROM DBA_USERS ORDER BY DBA_USERS.USERNAME",
};
// For each family: tables, views, then stored code, closed by a null. Each query takes one
// parameter, the owner; the USER_ views have no owner column, so theirs compares it with user and
// returns nothing for another name. DISTINCT is needed because the source views have one row per
// line.
const char* const OBJETS[3][4] = {
    {"SELECT table_name FROM USER_TABLES WHERE user = ? ORDER BY table_name",
     "SELECT view_name FROM USER_VIEWS WHERE user = ? ORDER BY view_name",
     "SELECT DISTINCT name FROM USER_SOURCE WHERE user = ? AND type != 'TYPE' AND type != 'TYPE BODY' ORDER BY name", nullptr},
    {"SELECT table_name FROM ALL_TABLES WHERE owner = ? ORDER BY table_name",
     "SELECT view_name FROM ALL_VIEWS WHERE owner = ? ORDER BY view_name",
     "SELECT DISTINCT name FROM ALL_SOURCE WHERE owner = ? AND type != 'TYPE' AND type != 'TYPE BODY' ORDER BY name", nullptr},
    {"SELECT table_name FROM DBA_TABLES WHERE owner = ? ORDER BY table_name",
     "SELECT view_name FROM DBA_VIEWS WHERE owner = ? ORDER BY view_name",
     "SELECT DISTINCT name FROM DBA_SOURCE WHERE owner = ? AND type != 'TYPE' AND type != 'TYPE BODY' ORDER BY name", nullptr},
};

}  // namespace

// Maps the target's identifier to the version index: 0 for Oracle 7, 1 for 8 and 8i. Any other
// identifier gets 2, the 9i forms, so a newer target needs no change here.
int32_t ora_version_catalogue(int32_t dbms_id)
{
    return dbms_id == ORA_ID_7 ? 0 : (dbms_id == ORA_ID_8 || dbms_id == ORA_ID_8I) ? 1 : 2;
}

// The array belongs to the cache in liste(): the caller must neither free nor modify it, and it
// stays valid when the family changes.
const void* const* ora_requetes_de(const cible_descripteur* d, int32_t version, int32_t famille)
{
    return reinterpret_cast<const void* const*>(liste(d, version, famille).pointeurs.data());
}

// Switches the descriptor to another view family: queries, owner list and object lists change
// together, so the three always speak of the same views. An out-of-range famille is ignored and
// the current choice stays.
void ora_famille_choisir(cible_descripteur* d, int32_t famille)
{
    if (famille < 0 || famille > 2) return;
    ora_de(d)->famille = famille;
    d->rev.requetes = ora_requetes_de(d, ora_version_catalogue(d->dbms_id), famille);
    d->owner_list_sql = PROPRIETAIRES[famille];
    d->object_list_sql = OBJETS[famille];
    /* The owners and objects read with the other family's queries are read again. */
    if (d->owner_scope) {
        contexte_module* ctx = d->ctx;
        uint32_t n = vec_get_nb(ctx, d->owner_scope);
        for (uint32_t i = 0; i < n; ++i) {
            auto listes = static_cast<hmem*>(vec_get_ptr(ctx, d->owner_scope, i));
            // Each owner's entry has three list handles. Values 0 and 1 are not treated as handles
            // to free.
            for (int k = 0; k < 3; ++k)
                if (listes[k] > 1) vec_liberer(ctx, listes[k]);
        }
        vec_liberer(ctx, d->owner_scope);
        // Cleared after the release, so that a later call does not free the same vector again.
        d->owner_scope = 0;
    }
}

// Writes one SELECT per query, with the layout the live reverse would read. The "table" query
// starts SELECT 'vq_occurrence_type table'||CHR(10) with the default word, then has one ||'owner
// '||TAB.OWNER||CHR(10) piece per field. Version and family come from the arguments, so a script
// can be made for another version than the descriptor's.
std::string ora_script_extraction(cible_descripteur* d, int32_t version, int32_t famille)
{
    contexte_module* ctx = d->ctx;
    const liste_requetes& l = liste(d, version, famille);
    // The descriptor may leave either word null; the defaults then apply.
    const char* mot = d->rev.mot_occurrence ? d->rev.mot_occurrence : "vq_occurrence_type";
    const char* fin = d->rev.fin_item ? d->rev.fin_item : "_vq_e_o_t_";
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    auto crochet = reinterpret_cast<rev_avant_requete>(d->rev.crochet_requete);
    std::string script;
    for (size_t qi = 0; qi < l.requetes.size(); ++qi) {
        const rev_requete& q = l.requetes[qi];
        if (q.enreg < 0) continue;
        const cible_enreg_rev& e = enregs[q.enreg];
        std::string s = "\nSELECT '" + std::string(mot) + " " + e.nom + "'||CHR(10)";
        for (int32_t c = 0; c < q.nb_colonnes; ++c) {
            // The name written is the one in the record table, reached through the resolved index,
            // not the text in definitions().
            const cible_champ_rev& ch = e.champs[q.colonnes[c].champ];
            s += "\n||'" + std::string(ch.nom) + " '||" + q.colonnes[c].expression + "||CHR(10)";
            // A text field is followed by the end word on a line of its own, because its value can
            // itself run over several lines.
            if (ch.flags & REV_CHAMP_TEXTE) s += "||'" + std::string(fin) + "'||CHR(10)";
        }
        bool garder = true;
        // Runs before the expansion, so a change it makes in the descriptor is seen when the scope
        // markers are expanded.
        if (crochet) crochet(&q, d);
        if (q.suite) {
            s += "\n";
            str_dyn sd = str_dyn_init(ctx, nullptr);
            // The select list goes in first and the expander adds the suite behind it, so sd ends
            // up holding the whole statement.
            str_dyn_catn(ctx, sd, s.data(), s.size());
            // When the expansion returns false the whole statement is left out of the script, not
            // just its suite; the other queries go on.
            garder = cible_suite_expanser(d, sd, q.suite);
            // Copied back before str_dyn_free, since the text belongs to sd.
            if (garder) s.assign(str_dyn_get_texte(ctx, sd), str_dyn_get_longueur(ctx, sd));
            str_dyn_free(ctx, sd);
        }
        if (garder) script += s + ";\n";
    }
    return script;
}
