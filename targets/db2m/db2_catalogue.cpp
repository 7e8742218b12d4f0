/*
** targets/db2m/db2_catalogue.cpp  --  qor_db2m's catalogue queries (DB2 2.1 to 5) and the extraction script
**
** The SYSIBM catalogue is read with one query list per version: version 5's
** is written out below, and each older version reads fewer columns (the
** catalogue grew them) and, before version 4, no check constraints.  The
** same lists feed the live reverse and the extraction script, so that a
** script's output holds exactly the records and fields the live reverse
** reads.  The script is a SPUFI input: each row comes out as the record's
** line of tokens, a field's name then its value between double quotes, or
** for a text its value up to the end-of-item marker, and the
** end-of-occurrence marker.  Scope macros ("$scope_db(...)",
** "$scope_table(...)") are the host's: names reach the SQL only through
** its expander, as quoted literals.
**
** Interface (db2_int.h):  db2_requetes, db2_script_requetes, db2_rev_add_crlf_before_keyword
*/
#include "targets/db2m/db2_int.h"
#include "targets/common/cible_rev.h"

#include "platform/base/str_dyn.h"
#include "platform/base/str_fmt.h"
#include "repository/api/rev.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

/* The version that first has an item or a query (DB2_LISTE_*). */
struct item {
    // Field name in the record table, turned into an index by liste; a name the table does not
    // know drops the item from the query.
    const char* champ;
    // SQL text of the select list. DISTINCT may stand in the first item alone, since the script
    // builder looks for it there.
    const char* expression;
    int32_t depuis;
};
// One query in two halves, the select list in items and the rest of the statement in suite, so
// that the list can shrink with the version while the FROM and WHERE stay the same.
struct requete_def {
    // Several queries may fill one record: three of them feed "stogroups", from the databases, the
    // table space parts and the index parts.
    const char* enreg;
    std::vector<item> items;
    // From FROM to ORDER BY, with the scope macros still unexpanded.
    const char* suite;
    // Gates the whole query, before the items are looked at one by one.
    int32_t depuis;
};

// The versions are compared with < and >, so these constants must rise from the oldest to the
// newest.
constexpr int32_t V21 = DB2_LISTE_V21, V3 = DB2_LISTE_V3, V4 = DB2_LISTE_V4, V5 = DB2_LISTE_V5;

// Gives the first fifteen queries, numbers 0 to 14, built on the first call and kept for the life
// of the program; callers hold pointers into the result.
const std::vector<requete_def>& definitions()
{
    // Ten queries written out, numbers 0 to 9. Their order is the order of reading and of the
    // script, so a new one put in the middle shifts the numbers of those that follow.
    static const std::vector<requete_def> q = {
        {"user", {{"user_name", "DISTINCT CREATOR", V21}, {"dummy", "CREATOR", V21}},
         "FROM SYSIBM.SYSTABLES WHERE $scope_db(DBNAME) AND $scope_table(CREATOR) ORDER BY CREATOR", V21},
        {"stogroups",
         {{"stogrp_name", "DISTINCT STGROUP", V21}, {"stogrp_vcatname", "VCATNAME", V21}, {"stogrp_vcatpass", "VPASSWORD", V21},
          {"stogrp_createdts", "SYSIBM.SYSSTOGROUP.CREATEDTS", V5}, {"stogrp_alteredts", "SYSIBM.SYSSTOGROUP.ALTEREDTS", V5}},
         "FROM SYSIBM.SYSDATABASE, SYSIBM.SYSSTOGROUP WHERE $scope_db(SYSIBM.SYSDATABASE.NAME) AND SYSIBM.SYSDATABASE.STGROUP = "
         "SYSIBM.SYSSTOGROUP.NAME ORDER BY STGROUP",
         V21},
        {"stogroups",
         {{"stogrp_name", "DISTINCT STORNAME", V21}, {"stogrp_vcatname", "SYSIBM.SYSTABLEPART.VCATNAME", V21},
          {"stogrp_vcatpass", "VPASSWORD", V21}, {"stogrp_createdts", "SYSIBM.SYSSTOGROUP.CREATEDTS", V5},
          {"stogrp_alteredts", "SYSIBM.SYSSTOGROUP.ALTEREDTS", V5}},
         "FROM SYSIBM.SYSTABLEPART, SYSIBM.SYSSTOGROUP WHERE $scope_db(SYSIBM.SYSTABLEPART.DBNAME) AND "
         "SYSIBM.SYSTABLEPART.STORNAME = SYSIBM.SYSSTOGROUP.NAME ORDER BY STORNAME",
         V21},
        {"stogroups",
         {{"stogrp_name", "DISTINCT STORNAME", V21}, {"stogrp_vcatname", "SYSIBM.SYSINDEXPART.VCATNAME", V21},
          {"stogrp_vcatpass", "VPASSWORD", V21}, {"stogrp_createdts", "SYSIBM.SYSSTOGROUP.CREATEDTS", V5},
          {"stogrp_alteredts", "SYSIBM.SYSSTOGROUP.ALTEREDTS", V5}},
         "FROM SYSIBM.SYSINDEXPART, SYSIBM.SYSINDEXES, SYSIBM.SYSSTOGROUP WHERE $scope_db(SYSIBM.SYSINDEXES.DBNAME) AND "
         "SYSIBM.SYSINDEXPART.IXNAME = SYSIBM.SYSINDEXES.NAME AND SYSIBM.SYSINDEXPART.STORNAME = SYSIBM.SYSSTOGROUP.NAME AND "
         "SYSIBM.SYSINDEXPART.IXCREATOR = SYSIBM.SYSINDEXES.CREATOR AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSINDEXES.TBNAME AND SYSIBM.SYSTABLES.CREATOR = SYSIBM.SYSINDEXES.CREATOR AND "
         "$scope_db(SYSIBM.SYSTABLES.DBNAME) AND TYPE = 'T' ) ORDER BY STORNAME",
         V21},
        {"volumes", {{"vol_id", "VOLID", V21}, {"vol_stogrp", "SGNAME", V21}}, "FROM SYSIBM.SYSVOLUMES ORDER BY VOLID, SGNAME", V21},
        {"databases",
         {{"db_name", "NAME", V21}, {"db_owner", "CREATOR", V21}, {"db_stogrp", "STGROUP", V21}, {"db_bpool", "BPOOL", V21},
          {"db_roshare", "ROSHARE", V3}, {"db_type", "TYPE", V4}, {"db_member", "GROUP_MEMBER", V4},
          {"db_encoding", "ENCODING_SCHEME", V5}, {"db_createdts", "CREATEDTS", V5}, {"db_alteredts", "ALTEREDTS", V5}},
         "FROM SYSIBM.SYSDATABASE WHERE $scope_db(NAME) ORDER BY NAME", V21},
        {"tablespaces",
         {{"tbsp_name", "NAME", V21}, {"tbsp_dbname", "DBNAME", V21}, {"tbsp_numparts", "PARTITIONS", V21},
          {"tbsp_erase", "ERASERULE", V21}, {"tbsp_close", "CLOSERULE", V21}, {"tbsp_segsz", "SEGSIZE", V21},
          {"tbsp_lockrule", "LOCKRULE", V21}, {"tbsp_bpool", "BPOOL", V21}, {"tbsp_dsetpass", "DSETPASS", V21},
          {"tbsp_lockmax", "LOCKMAX", V4}, {"tbsp_lockpart", "LOCKPART", V5}, {"tbsp_type", "TYPE", V5},
          {"tbsp_encoding", "ENCODING_SCHEME", V5}, {"tbsp_maxrows", "MAXROWS", V5}, {"tbsp_createdts", "CREATEDTS", V5},
          {"tbsp_alteredts", "ALTEREDTS", V5}},
         "FROM SYSIBM.SYSTABLESPACE WHERE $scope_db(DBNAME) ORDER BY NAME", V21},
        {"tbsp_parts",
         {{"tpart_tsname", "TSNAME", V21}, {"tpart_no", "PARTITION", V21}, {"tpart_storname", "STORNAME", V21},
          {"tpart_vcatname", "VCATNAME", V21}, {"tpart_pqty", "PQTY*4", V21}, {"tpart_sqty", "SQTY*4", V21},
          {"tpart_freepage", "FREEPAGE", V21}, {"tpart_pctfree", "PCTFREE", V21}, {"tpart_limitkey", "LIMITKEY", V21},
          {"tpart_compress", "COMPRESS", V3}, {"tpart_gbpcache", "GBPCACHE", V4}},
         "FROM SYSIBM.SYSTABLEPART WHERE $scope_db(DBNAME) ORDER BY TSNAME, PARTITION", V21},
        {"tables",
         {{"tab_name", "NAME", V21}, {"tab_owner", "CREATOR", V21}, {"tab_tsname", "TSNAME", V21}, {"tab_obid", "OBID", V21},
          {"tab_audit", "AUDITING", V21}, {"tab_edproc", "EDPROC", V21}, {"tab_valproc", "VALPROC", V21},
          {"tab_datacapture", "DATACAPTURE", V3}, {"tab_clustertype", "CLUSTERTYPE", V4}, {"tab_encoding", "ENCODING_SCHEME", V5},
          {"tab_createdts", "CREATEDTS", V3}, {"tab_alteredts", "ALTEREDTS", V3}, {"tab_label", "LABEL", V21},
          {"tab_remarks", "REMARKS", V21}},
         "FROM SYSIBM.SYSTABLES WHERE $scope_table(CREATOR,NAME) AND $scope_db(DBNAME) AND TYPE = 'T' ORDER BY NAME, CREATOR", V21},
        {"views",
         {{"view_name", "SYSIBM.SYSTABLES.NAME", V21}, {"view_owner", "SYSIBM.SYSTABLES.CREATOR", V21},
          {"view_chk_option", "CHECK", V21}, {"view_text", "TEXT", V21}, {"view_seqno", "SEQNO", V21}},
         "FROM SYSIBM.SYSTABLES, SYSIBM.SYSVIEWS WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSVIEWS.NAME AND "
         "$scope_view(SYSIBM.SYSTABLES.CREATOR,SYSIBM.SYSTABLES.NAME) AND $scope_db(DBNAME) AND TYPE = 'V' ORDER BY "
         "SYSIBM.SYSTABLES.NAME, SYSIBM.SYSTABLES.CREATOR, SEQNO",
         V21},
    };
    // The lambda runs once, when r is initialised, and appends the queries whose field names are
    // put together from a prefix.
    static const std::vector<requete_def> r = [] {
        std::vector<requete_def> t = q;
        // Primary key indexes come first, as number 10, then the others as number 11. The tests =
        // 'P' and <> 'P' split the rows so that no index is read into both records.
        for (int principal : {1, 0}) {
            const char* pre = principal ? "p_idx_" : "idx_";
            /* A deque keeps its texts in place as it grows. */
            static std::deque<std::string> noms;
            // An item keeps a bare pointer, so the joined name must outlive this call: it is
            // stored in noms, which is static and shared by both passes. In the first pass
            // "tbname" gives "p_idx_tbname", in the second "idx_tbname".
            auto n = [&](const char* s) {
                noms.push_back(std::string(pre) + s);
                return noms.back().c_str();
            };
            // Both records take the same fifteen columns, so a column added here needs a field
            // with each prefix in the record table; where the field is lacking, liste leaves the
            // column out.
            std::vector<item> it = {{n("tbname"), "TBNAME", V21},        {n("name"), "NAME", V21},
                                    {n("owner"), "CREATOR", V21},        {n("tbowner"), "TBCREATOR", V21},
                                    {n("unique"), "UNIQUERULE", V21},    {n("clustering"), "CLUSTERING", V21},
                                    {n("bpool"), "BPOOL", V21},          {n("pgsize"), "PGSIZE", V21},
                                    {n("dsetpass"), "DSETPASS", V21},    {n("close"), "CLOSERULE", V21},
                                    {n("erase"), "ERASERULE", V21},      {n("type"), "INDEXTYPE", V4},
                                    {n("piecesize"), "PIECESIZE", V5},   {n("createdts"), "CREATEDTS", V5},
                                    {n("alteredts"), "ALTEREDTS", V5}};
            t.push_back({principal ? "p_indexes" : "indexes", it,
                         principal ? "FROM SYSIBM.SYSINDEXES WHERE $scope_table(TBCREATOR,TBNAME) AND $scope_db(DBNAME) AND UNIQUERULE = "
                                     "'P' AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = "
                                     "SYSIBM.SYSINDEXES.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND "
                                     "$scope_db(SYSIBM.SYSTABLES.DBNAME) AND TYPE = 'T' ) ORDER BY TBNAME, TBCREATOR, NAME"
                                   : "FROM SYSIBM.SYSINDEXES WHERE $scope_table(TBCREATOR,TBNAME) AND $scope_db(DBNAME) AND UNIQUERULE "
                                     "<> 'P' AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = "
                                     "SYSIBM.SYSINDEXES.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND "
                                     "$scope_db(SYSIBM.SYSTABLES.DBNAME) AND TYPE = 'T' ) ORDER BY TBNAME, TBCREATOR, NAME",
                         V21});
        }
        // Number 12 reads the parts of both kinds of index, hence no test on UNIQUERULE. DB2
        // counts PQTY and SQTY in blocks of 4 KB, so the factor 4 gives kilobytes: 180 becomes
        // 720.
        t.push_back({"idx_parts",
                     {{"ipart_idxname", "IXNAME", V21}, {"ipart_idxowner", "IXCREATOR", V21}, {"ipart_no", "PARTITION", V21},
                      {"ipart_storname", "STORNAME", V21}, {"ipart_vcatname", "VCATNAME", V21}, {"ipart_pqty", "PQTY*4", V21},
                      {"ipart_sqty", "SQTY*4", V21}, {"ipart_freepage", "FREEPAGE", V21}, {"ipart_pctfree", "PCTFREE", V21},
                      {"ipart_gbpcache", "GBPCACHE", V4}},
                     "FROM SYSIBM.SYSINDEXES, SYSIBM.SYSINDEXPART WHERE SYSIBM.SYSINDEXES.NAME = SYSIBM.SYSINDEXPART.IXNAME AND "
                     "SYSIBM.SYSINDEXES.CREATOR = SYSIBM.SYSINDEXPART.IXCREATOR AND "
                     "$scope_table(SYSIBM.SYSINDEXES.TBCREATOR,SYSIBM.SYSINDEXES.TBNAME) AND $scope_db(SYSIBM.SYSINDEXES.DBNAME) AND "
                     "EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSINDEXES.TBNAME AND "
                     "$scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(SYSIBM.SYSTABLES.DBNAME) AND TYPE = 'T' ) ORDER BY IXNAME, "
                     "IXCREATOR, PARTITION",
                     V21});
        // Table columns take number 13 and view columns number 14; turning the two values round
        // would swap them.
        for (int vue : {0, 1}) {
            /* A deque keeps its texts in place as it grows. */
            static std::deque<std::string> noms;
            const char* pre = vue ? "vcol_" : "col_";
            // Same device as for the indexes, with a noms of its own: "name" gives "col_name",
            // then "vcol_name".
            auto n = [&](const char* s) {
                noms.push_back(std::string(pre) + s);
                return noms.back().c_str();
            };
            // The pairing of subtype with FOREIGNKEY is meant: that catalogue column holds the
            // subtype of character data. The default's value is read from version 4 on, so older
            // versions get 13 of the 14 items.
            t.push_back({vue ? "view_columns" : "columns",
                         {{n("tbname"), "TBNAME", V21}, {n("tbowner"), "TBCREATOR", V21}, {n("name"), "NAME", V21},
                          {n("length"), "LENGTH", V21}, {n("scale"), "SCALE", V21}, {n("type"), "COLTYPE", V21},
                          {n("nulls"), "NULLS", V21}, {n("seq"), "COLNO", V21}, {n("keyseq"), "KEYSEQ", V21},
                          {n("subtype"), "FOREIGNKEY", V21}, {n("label"), "LABEL", V21}, {n("remarks"), "REMARKS", V21},
                          {n("deftype"), "DEFAULT", V21}, {n("defval"), "DEFAULTVALUE", V4}},
                         vue ? "FROM SYSIBM.SYSCOLUMNS WHERE $scope_view(TBCREATOR,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES "
                               "WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSCOLUMNS.TBNAME AND $scope_table(CREATOR) AND $scope_db(DBNAME) "
                               "AND TYPE = 'V' ) ORDER BY TBNAME, TBCREATOR, COLNO"
                             : "FROM SYSIBM.SYSCOLUMNS WHERE $scope_table(TBCREATOR,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES "
                               "WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSCOLUMNS.TBNAME AND $scope_table(CREATOR) AND $scope_db(DBNAME) "
                               "AND TYPE = 'T' ) ORDER BY TBNAME, TBCREATOR, COLNO",
                         V21});
        }
        /* The order of the list: columns (13, 14) before field procedures (15), as the callbacks need. */
        return t;
    }();
    // r holds the complete set; q is the starting part alone.
    return r;
}

/* The queries after the columns, in the list's order. */
const std::vector<requete_def>& suite_definitions()
{
    // Queries 15 to 22. Relationships come before the columns of foreign keys, and checks before
    // their columns, so a parent record is read ahead of its details. Key columns are sorted by
    // COLSEQ last, which delivers them in key order. The two check queries carry V4 on the query
    // itself, so their items can stay at V21.
    static const std::vector<requete_def> q = {
        {"col_procedures",
         {{"fproc_tbname", "TBNAME", V21}, {"fproc_tbowner", "TBCREATOR", V21}, {"fproc_colname", "NAME", V21},
          {"fproc_parmlist", "PARMLIST", V21}, {"fproc_name", "FLDPROC", V21}},
         "FROM SYSIBM.SYSFIELDS WHERE $scope_table(TBCREATOR,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSFIELDS.TBNAME AND $scope_table(CREATOR) AND $scope_db(DBNAME) AND TYPE = 'T' ) "
         "ORDER BY TBNAME, TBCREATOR, NAME",
         V21},
        {"relationships",
         {{"rel_tbname", "TBNAME", V21}, {"rel_tbowner", "CREATOR", V21}, {"rel_name", "RELNAME", V21},
          {"rel_reftbname", "REFTBNAME", V21}, {"rel_reftbowner", "REFTBCREATOR", V21}, {"rel_delete", "DELETERULE", V21}},
         "FROM SYSIBM.SYSRELS WHERE $scope_table(CREATOR,TBNAME) AND $scope_table(REFTBCREATOR,REFTBNAME) AND EXISTS ( SELECT * "
         "FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSRELS.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND "
         "$scope_db(DBNAME) AND TYPE = 'T' ) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = "
         "SYSIBM.SYSRELS.REFTBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND TYPE = 'T' ) ORDER BY "
         "TBNAME, CREATOR, RELNAME",
         V21},
        {"pk_uk_columns",
         {{"key_tbname", "TBNAME", V21}, {"key_tbowner", "TBCREATOR", V21}, {"key_idxname", "IXNAME", V21},
          {"key_tbname2", "TBNAME", V21}, {"key_tbowner2", "TBCREATOR", V21}, {"key_colname", "COLNAME", V21},
          {"key_colseq", "COLSEQ", V21}, {"key_order", "ORDERING", V21}},
         "FROM SYSIBM.SYSKEYS, SYSIBM.SYSINDEXES WHERE SYSIBM.SYSKEYS.IXNAME = SYSIBM.SYSINDEXES.NAME AND SYSIBM.SYSKEYS.IXCREATOR = "
         "SYSIBM.SYSINDEXES.CREATOR AND $scope_table(SYSIBM.SYSINDEXES.TBCREATOR,SYSIBM.SYSINDEXES.TBNAME) AND EXISTS ( SELECT * "
         "FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSINDEXES.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) "
         "AND $scope_db(SYSIBM.SYSTABLES.DBNAME) AND TYPE = 'T' ) ORDER BY TBNAME, TBCREATOR, IXNAME, COLSEQ",
         V21},
        {"fk_columns",
         {{"fkey_tbname", "TBNAME", V21}, {"fkey_tbowner", "CREATOR", V21}, {"fkey_relname", "RELNAME", V21},
          {"fkey_tbname2", "TBNAME", V21}, {"fkey_tbowner2", "CREATOR", V21}, {"fkey_colname", "COLNAME", V21},
          {"fkey_colseq", "COLSEQ", V21}},
         "FROM SYSIBM.SYSFOREIGNKEYS WHERE $scope_table(CREATOR,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSRELS WHERE "
         "SYSIBM.SYSFOREIGNKEYS.RELNAME = SYSIBM.SYSRELS.RELNAME AND $scope_table(SYSIBM.SYSRELS.CREATOR,SYSIBM.SYSRELS.TBNAME) AND "
         "$scope_table(SYSIBM.SYSRELS.REFTBCREATOR,SYSIBM.SYSRELS.REFTBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSRELS.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND TYPE = "
         "'T' ) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSRELS.REFTBNAME AND "
         "$scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND TYPE = 'T' ) ) AND EXISTS ( SELECT * FROM "
         "SYSIBM.SYSTABLES WHERE SYSIBM.SYSTABLES.NAME = SYSIBM.SYSFOREIGNKEYS.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND "
         "$scope_db(DBNAME) AND TYPE = 'T' ) ORDER BY TBNAME, CREATOR, RELNAME, COLSEQ",
         V21},
        {"checks",
         {{"chk_tbname", "TBNAME", V21}, {"chk_tbowner", "TBOWNER", V21}, {"chk_name", "CHECKNAME", V21},
          {"chk_condition", "CHECKCONDITION", V21}},
         "FROM SYSIBM.SYSCHECKS WHERE $scope_table(TBOWNER,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSCHECKS.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND TYPE = "
         "'T' ) ORDER BY TBNAME, TBOWNER, CHECKNAME",
         V4},
        {"chk_columns",
         {{"chkcol_tbname", "TBNAME", V21}, {"chkcol_tbowner", "TBOWNER", V21}, {"chkcol_chkname", "CHECKNAME", V21},
          {"chkcol_name", "COLNAME", V21}},
         "FROM SYSIBM.SYSCHECKDEP WHERE $scope_table(TBOWNER,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSCHECKDEP.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND "
         "TYPE = 'T' ) ORDER BY TBNAME, TBOWNER, CHECKNAME",
         V4},
        {"synonyms",
         {{"syn_tbname", "TBNAME", V21}, {"syn_tbowner", "TBCREATOR", V21}, {"syn_name", "NAME", V21}},
         "FROM SYSIBM.SYSSYNONYMS WHERE $scope_table(TBCREATOR,TBNAME) AND EXISTS ( SELECT * FROM SYSIBM.SYSTABLES WHERE "
         "SYSIBM.SYSTABLES.NAME = SYSIBM.SYSSYNONYMS.TBNAME AND $scope_table(SYSIBM.SYSTABLES.CREATOR) AND $scope_db(DBNAME) AND "
         "TYPE = 'T' ) ORDER BY TBNAME, TBCREATOR, NAME",
         V21},
    };
    return q;
}

/* The rev_requete rows of a list, with field indexes resolved against the record table. */
struct liste_requetes {
    // Owns the texts that the suite pointers of requetes lead to.
    std::vector<std::string> suites;
    // Owns the column arrays, one for each entry of requetes at the same index.
    std::vector<std::vector<rev_colonne>> colonnes;
    // These rows point into the two vectors above, so neither may change once liste has linked
    // them.
    std::vector<rev_requete> requetes;
    // Addresses of the rows of requetes, closed by a null; this is the form handed out to callers.
    std::vector<const rev_requete*> pointeurs;
};

// Builds the list for a version on first demand and returns the same object afterwards. Queries
// newer than the version, or whose record the table lacks, are left out, and so are such items
// within a query.
const liste_requetes& liste(const cible_descripteur* d, int32_t version)
{
    static std::mutex verrou;
    // The key is the address of the record table, since field indexes hold for that table alone.
    // The list sits behind a unique_ptr and is not removed, so pointers given out stay valid while
    // the map grows.
    static std::map<std::pair<const void*, int32_t>, std::unique_ptr<liste_requetes>> cache;
    // Held during the whole build, so a second thread waits for a finished list instead of seeing
    // a partial one.
    std::lock_guard<std::mutex> garde(verrou);
    // The lookup creates an empty slot for a new key; l refers to that slot, and filling l fills
    // the cache.
    auto& l = cache[{d->rev.enregistrements, version}];
    if (l) return *l;
    l = std::make_unique<liste_requetes>();
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    // Pointers suffice: both sets of definitions are static and do not change after they are
    // built.
    std::vector<const requete_def*> defs;
    for (const requete_def& q : definitions()) defs.push_back(&q);
    for (const requete_def& q : suite_definitions()) defs.push_back(&q);
    l->suites.reserve(defs.size());
    for (const requete_def* q : defs) {
        // For version 3 this drops "checks" and "chk_columns", the two queries marked V4.
        if (q->depuis > version) continue;
        int32_t e = -1;
        // The search does not stop at a match, so with two records of one name the last would be
        // taken.
        for (int32_t i = 0; i < d->rev.nb_enregistrements; ++i)
            if (std::strcmp(q->enreg, enregs[i].nom) == 0) e = i;
        // A record absent from the table is no error: its query is skipped without a message.
        if (e < 0) continue;
        std::vector<rev_colonne> c;
        for (const item& i : q->items) {
            // For "databases" at version 3 the four V21 items and ROSHARE remain, 5 of the 10,
            // provided the record has these fields.
            int32_t champ = cible_champ_indice(enregs[e], i.champ);
            if (i.depuis <= version && champ >= 0) c.push_back({i.expression, champ});
        }
        // The three vectors grow in step, so one index means the same query in each. A query left
        // with no columns still gets its row, and the script builder passes over it.
        l->colonnes.push_back(std::move(c));
        l->suites.push_back(q->suite);
        // Only the record index is final here; the pointers stay null until the vectors have
        // stopped growing.
        l->requetes.push_back({nullptr, 0, e, nullptr, 0, nullptr});
    }
    // Linking waits for this second pass because a growing vector may move its strings, and with
    // them a short text kept inside the string object.
    for (size_t i = 0; i < l->requetes.size(); ++i) {
        l->requetes[i].colonnes = l->colonnes[i].data();
        l->requetes[i].nb_colonnes = int32_t(l->colonnes[i].size());
        l->requetes[i].suite = l->suites[i].c_str();
    }
    // Taken by reference, as a copy would leave the address of a loop variable; and taken last, as
    // requetes must not move afterwards.
    for (const rev_requete& q : l->requetes) l->pointeurs.push_back(&q);
    // Readers get no count: db2_script_requetes stops at this null.
    l->pointeurs.push_back(nullptr);
    return *l;
}

// Replaces each occurrence from left to right. de must not be empty, or the search would match at
// every position without end.
std::string remplacer_tout(std::string t, const std::string& de, const std::string& par)
{
    // The search resumes after the inserted text. That text contains the searched word here, a
    // line end plus "AND" for "AND", so resuming at p would find it again for ever.
    for (size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + par.size())) t.replace(p, de.size(), par);
    return t;
}

}  // namespace

// The returned array belongs to the cache, so the caller must not free or alter it. It is untyped
// in the interface, and its reader casts it back to rev_requete pointers.
const void* const* db2_requetes(const cible_descripteur* d, int32_t version)
{
    // A version outside the known range gets the version 5 list rather than a null.
    if (version < DB2_LISTE_V21 || version > DB2_LISTE_V5) version = DB2_LISTE_V5;
    return reinterpret_cast<const void* const*>(liste(d, version).pointeurs.data());
}

// Puts a line end before each of the four words, which breaks a long condition into short lines.
// It is applied to the text before the macros are expanded, because it matches letters and not
// words: a table named BRAND, once in the text, would be cut into "BR" and "AND".
std::string db2_rev_add_crlf_before_keyword(const std::string& texte)
{
    const std::string n = str_fin_ligne();
    std::string t = texte;
    // " OR " keeps its spaces so that ORDER and STORNAME are not cut; the line end then falls
    // before the space.
    for (const char* mot : {"WHERE", "AND", "ORDER", " OR "}) t = remplacer_tout(t, mot, n + mot);
    return t;
}

// Writes one SELECT statement for each query of the descriptor's current list, with literals
// between the columns so that each result row spells out its own record. The list must be set in d
// beforehand; a null one gives an empty script.
std::string db2_script_requetes(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    const std::string n = str_fin_ligne();
    auto requetes = static_cast<const rev_requete* const*>(d->rev.requetes);
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    // The three markers come from the descriptor when set there; whatever reads the output must
    // look for the same ones.
    const char* mot = d->rev.mot_occurrence ? d->rev.mot_occurrence : "vq_occurrence_type";
    const char* fin_item = d->rev.fin_item ? d->rev.fin_item : "_vq_e_o_t_";
    const char* fin_occ = d->rev.fin_occurrence ? d->rev.fin_occurrence : "vq_eoo";
    std::string script;
    for (size_t qi = 0; requetes && requetes[qi]; ++qi) {
        const rev_requete& q = *requetes[qi];
        // Skips a record index outside the table, which would read past enregs, and a query
        // without columns, for which colonnes[0] below would not exist.
        if (q.enreg < 0 || q.enreg >= d->rev.nb_enregistrements || q.nb_colonnes <= 0) continue;
        const cible_enreg_rev& e = enregs[q.enreg];
        // SQL wants DISTINCT right after SELECT, but here a literal comes first. The word is
        // therefore moved from the first column to the head: "DISTINCT CREATOR" gives SELECT
        // DISTINCT, the record literal, then CREATOR.
        bool distinct = std::strstr(q.colonnes[0].expression, "DISTINCT") != nullptr;
        std::string s = n + (distinct ? "SELECT DISTINCT '" : "SELECT '") + mot + " " + e.nom + "'";
        for (int32_t c = 0; c < q.nb_colonnes; ++c) {
            const cible_champ_rev& ch = e.champs[q.colonnes[c].champ];
            std::string expr = q.colonnes[c].expression;
            bool sans_distinct = c == 0 && distinct;
            if (sans_distinct) {
                // 9 is the length of "DISTINCT " with its space; what follows is the bare
                // expression.
                size_t p = expr.find("DISTINCT ");
                if (p != std::string::npos) expr = expr.substr(p + 9);
            }
            // Each column starts on a new line, with the field name opening a literal that the
            // branches below close.
            s += "," + n + "'" + ch.nom;
            // A field flagged to run up to the marker gets no quotes, so its text may itself
            // contain double quotes. Others are quoted: for db_name the piece reads 'db_name
            // "',NAME, '"'. The last two branches differ by one space before the closing literal.
            if (ch.flags & REV_CHAMP_JUSQUA_MARQUE) s += "'," + expr + ",'" + fin_item + "'";
            else if (sans_distinct) s += " \"'," + expr + ",'\"'";
            else s += " \"'," + expr + ", '\"'";
        }
        // Closes the select list, so it has to come before the FROM part is added.
        s += ",'" + std::string(fin_occ) + "'";
        bool garder = true;
        // Without a suite the statement ends after its select list.
        if (q.suite) {
            // Split into lines first and expanded second, so the names put in by the macros keep
            // their spelling.
            std::string suite = db2_rev_add_crlf_before_keyword(q.suite);
            str_dyn sd = str_dyn_init(ctx, nullptr);
            // The buffer starts with the select list and the expander adds the rest behind it, so
            // one text holds the whole statement.
            std::string debut = s + n;
            str_dyn_catn(ctx, sd, debut.data(), debut.size());
            garder = cible_suite_expanser(d, sd, suite.c_str());
            // Copied out before the buffer is freed. When the expander answers false, s is not
            // used again and the whole query is left out, so no statement appears with a
            // half-written condition.
            if (garder) s.assign(str_dyn_get_texte(ctx, sd), str_dyn_get_longueur(ctx, sd));
            str_dyn_free(ctx, sd);
        }
        // The semicolon ends the statement, and the line end sets it apart from the next.
        if (garder) script += s + ";" + n;
    }
    return script;
}
