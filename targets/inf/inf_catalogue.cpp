/*
** targets/inf/inf_catalogue.cpp  --  qor_inf's catalogue queries over the Informix system tables
**
** Six lists read the system catalogue of one family of versions: version 9
** (17 queries, extended types and overloaded procedures), OnLine 7 (the
** same without extended types), OnLine 6 (without dbspaces and fragments),
** OnLine 5 (without triggers), SE 6 and 7 (a table's path, indexes of eight
** key parts) and SE 5.  The same lists feed the live reverse and the
** extraction scripts, so a script's output holds exactly the records and
** fields the live reverse reads.  Scope markers ("$scope_table(...)") are
** the host's: owner and object names reach the SQL text only through its
** expander, which writes them as quoted literals.
**
** Interface (inf_int.h):  inf_requetes, inf_id_de_version, INF_FICHIERS, INF_PROPRIETAIRES, INF_OBJETS
*/
#include "targets/inf/inf_int.h"
#include "targets/common/cible_ti.h"
#include "targets/common/cible_rev.h"

#include "repository/api/rev.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

// Supplies the catalogue SQL that Informix reverse engineering runs, as record names, select items
// paired with field names, and the text from FROM onwards. inf_id_de_version turns a server's
// version text into a DBMS id and a number; inf_requetes turns that pair into a family and passes
// the family's number with a builder to cible_ti_requetes. The builder, definitions, assembles the
// list from flags, so a family differs from its neighbour by whole queries or by single columns.
// The owner and object lists stand apart: they are plain statements that inf_connect puts in the
// descriptor.
const char* const INF_PROPRIETAIRES = "SELECT username id, username name FROM 'informix'.sysusers ORDER BY name";
// Tables, views and procedures in that order, each statement taking the owner as its one
// parameter; the fourth entry is null. The procedure statement leaves out mode 'P', as the
// procedure query of the lists does, so both show the same procedures.
const char* const INF_OBJETS[4] = {
    "SELECT tabname FROM 'informix'.systables WHERE owner = ? AND tabtype = 'T' ORDER BY tabname",
    "SELECT tabname FROM 'informix'.systables WHERE owner = ? AND tabtype = 'V' ORDER BY tabname",
    "SELECT procname FROM 'informix'.sysprocedures WHERE owner = ? AND mode <> 'P' ORDER BY procname",
    nullptr,
};

// Each row's id and version go through inf_requetes when the scripts are written, so they have to
// lead to the family meant: SE with 7 gives se7, which serves SE 6 too, and INF_ID_95 gives v9.
// The first name is also the one proposed in the save dialog.
const inf_fichier_script INF_FICHIERS[6] = {
    {"Xtr_ol5.sql", INF_ID_OL, 5}, {"Xtr_ol6.sql", INF_ID_OL, 6}, {"Xtr_ol7.sql", INF_ID_OL, 7},
    {"Xtr_se5.sql", INF_ID_SE, 5}, {"Xtr_se7.sql", INF_ID_SE, 7}, {"Xtr_us.sql", INF_ID_95, 9},
};

namespace {

using items = cible_ti_colonnes;
using requete_def = cible_ti_requete;

// The enumerator travels as an integer through cible_ti_requetes and is cast back in the builder,
// so each family needs a value of its own.
enum class famille { v9, ol7, ol6, ol5, se7, se5 };

// Gives seven fixed columns, then one per key part: 8 parts make 15 columns, 16 make 23.
// nb_parties may not exceed 16, the size of CHAMPS, or the loop reads past its end.
items index_colonnes(int nb_parties)
{
    // comb_name comes from the outer-joined constraint table, so it is null for an index that no
    // constraint uses.
    items r = {{"ind.owner", "owner"},       {"ind.idxname", "name"},      {"tab.owner", "tab_owner"},
               {"tab.tabname", "tab_name"},  {"cst.constrname", "comb_name"}, {"ind.idxtype", "unique"},
               {"ind.clustered", "cluster"}};
    static const char* const CHAMPS[16] = {"col_no1", "col_no2",  "col_no3",  "col_no4",  "col_no5",  "col_no6",
                                           "col_no7", "col_no8",  "col_no9",  "col_no10", "col_no11", "col_no12",
                                           "col_no13", "col_no14", "col_no15", "col_no16"};
    // Catalogue parts count from 1 and the array from 0: i = 0 pairs ind.part1 with col_no1.
    for (int i = 0; i < nb_parties; ++i) r.push_back({"ind.part" + std::to_string(i + 1), CHAMPS[i]});
    return r;
}

/* The column query of tables (`vue` false) or views. */
requete_def colonnes(bool etendu, bool vue)
{
    // The position is multiplied by ten, so column 3 gets seq 30; the order stays that of the
    // table.
    items c = {{"tab.owner", "owner"},    {"tab.tabname", "tab_name"}, {"col.colname", "name"},
               {"col.colno * 10", "seq"}, {"col.coltype", "type"},     {"col.collength", "length"}};
    // Only the extended form joins sysxtdtypes, so the typ alias may be selected only under the
    // same flag that picks the FROM text below.
    if (etendu) c.push_back({"typ.name", "xtype"});
    c.push_back({"def.type", "def_type"});
    c.push_back({"def.default", "def_val"});
    // Tables and views share systables, so the type letter separates them, and each kind needs its
    // own scope marker for the host to expand.
    std::string genre = vue ? "tab.tabtype = 'V' AND $scope_view(tab.owner,tab.tabname)" : "tab.tabtype = 'T' AND $scope_table(tab.owner,tab.tabname)";
    // The outer joins keep a column that has no default or no extended type, with nulls in those
    // fields; plain joins would drop it. The extended form also limits defaults to class 'T',
    // those that belong to tables.
    std::string suite = etendu ? "FROM 'informix'.systables tab, 'informix'.syscolumns col, outer 'informix'.sysdefaults def, outer "
                                 "'informix'.sysxtdtypes typ WHERE " + genre
                                     + " and tab.tabid = col.tabid and tab.tabid = def.tabid and def.colno = col.colno and "
                                       "def.class = 'T' and typ.extended_id = col.extended_id"
                               : "FROM 'informix'.systables tab, 'informix'.syscolumns col, outer 'informix'.sysdefaults def WHERE " + genre
                                     + " and tab.tabid = col.tabid and tab.tabid = def.tabid and def.colno = col.colno";
    return {"column", c, suite};
}

// Builds a family's list from scratch. The v9 and ol7 lists hold 17 queries; ol6 and se7 hold 13,
// without the four that need dbspaces or fragments; ol5 and se5 hold 11, without the two trigger
// queries either.
std::vector<requete_def> definitions(famille f)
{
    // ol7 is true for v9 as well, so a branch on ol7 serves both; what sets v9 apart must test v9
    // itself.
    const bool v9 = f == famille::v9, ol7 = f == famille::ol7 || v9, se = f == famille::se7 || f == famille::se5;
    const bool triggers = f != famille::ol5 && f != famille::se5;
    std::vector<requete_def> r;
    // Begins the WHERE clause of the table-bound queries, so what follows it has to start with "
    // and ".
    const std::string SCOPE_T = "tab.tabtype = 'T' AND $scope_table(tab.owner,tab.tabname)";
    if (ol7) {
        r.push_back({"dbspace", {{"name", "name"}, {"'dummy'", "dummy"}}, "FROM sysmaster:'informix'.sysdbspaces"});
        // The current database is found through its own systables: that table's partnum is looked
        // up in sysmaster to get the database name. Dividing the partnum by 1048576 gives the
        // dbspace number: 2097154 gives 2.000002, rounded to 2.
        r.push_back({"database",
                     {{"db.name", "name"}, {"dbs.name", "dbs_name"}, {"db.flags", "log"}},
                     "FROM 'informix'.systables tab, sysmaster:'informix'.systabnames tbn, sysmaster:'informix'.sysdatabases db, "
                     "sysmaster:'informix'.sysdbspaces dbs WHERE tab.tabname = 'systables' and tbn.partnum = tab.partnum and "
                     "db.name = tbn.dbsname and dbs.dbsnum = ROUND(tab.partnum / 1048576,0)"});
    }
    // The marker gets the user name alone here, where the table queries give it an owner and a
    // table name.
    r.push_back({"user", {{"username", "name"}, {"'dummy'", "dummy"}}, "FROM 'informix'.sysusers WHERE $scope_table(username) ORDER BY username"});
    // Three shapes of one record: with dbspace, with the path for SE, and with sizes alone for ol6
    // and ol5. In the first the dbspace is outer-joined, because a fragmented table has partnum 0,
    // which matches no dbspace, and would otherwise vanish from the list.
    if (ol7)
        r.push_back({"table",
                     {{"tab.owner", "owner"}, {"tab.tabname", "name"}, {"dbs.name", "dbs_name"}, {"tab.locklevel", "lock_mode"},
                      {"tab.fextsize", "init_size"}, {"tab.nextsize", "next_size"}},
                     "FROM 'informix'.systables tab, outer sysmaster:'informix'.sysdbspaces dbs WHERE " + SCOPE_T
                         + " and ROUND(tab.partnum / 1048576,0) = dbs.dbsnum"});
    else if (se)
        r.push_back({"table", {{"tab.owner", "owner"}, {"tab.tabname", "name"}, {"tab.dirpath", "path"}}, "FROM 'informix'.systables tab WHERE " + SCOPE_T});
    else
        r.push_back({"table",
                     {{"tab.owner", "owner"}, {"tab.tabname", "name"}, {"tab.locklevel", "lock_mode"}, {"tab.fextsize", "init_size"},
                      {"tab.nextsize", "next_size"}},
                     "FROM 'informix'.systables tab WHERE " + SCOPE_T});
    // One row per table fragment, so a table spread over three dbspaces gives three rows.
    if (ol7)
        r.push_back({"tab_dbspace",
                     {{"frag.dbspace", "dbs_name"}, {"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"frag.strategy", "frag_type"},
                      {"frag.exprtext", "frag_rule"}},
                     "FROM 'informix'.systables tab,'informix'.sysfragments frag WHERE " + SCOPE_T
                         + " and frag.fragtype = 'T' and frag.tabid = tab.tabid"});
    // A view's text is stored in pieces; the sort keeps the pieces of one view together and in
    // sequence.
    r.push_back({"view",
                 {{"tab.owner", "owner"}, {"tab.tabname", "name"}, {"viu.seqno", "seq"}, {"viu.viewtext", "select"}},
                 "FROM 'informix'.systables tab, 'informix'.sysviews viu WHERE tab.tabtype = 'V' AND "
                 "$scope_view(tab.owner,tab.tabname) and tab.tabid = viu.tabid ORDER BY tab.owner, tab.tabname, viu.seqno"});
    // Two queries carry the same record name, one for the columns of tables and one for those of
    // views.
    r.push_back(colonnes(v9, false));
    r.push_back(colonnes(v9, true));
    r.push_back({"comb_pk_uk",
                 {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"cst.constrname", "name"}, {"cst.constrtype", "type"}},
                 "FROM 'informix'.systables tab, 'informix'.sysconstraints cst WHERE " + SCOPE_T
                     + " and cst.tabid = tab.tabid and cst.constrtype in ('P','U')"});
    // The foreign key's constrid leads to its sysreferences row, which gives the parent table and
    // the parent's constraint; the last condition keeps references to a primary key.
    r.push_back({"comb_fk",
                 {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"cstfk.constrname", "name"}, {"ptab.owner", "powner"},
                  {"ptab.tabname", "ptab_name"}, {"refr.delrule", "del_rule"}},
                 "FROM 'informix'.systables tab, 'informix'.sysconstraints cstfk, 'informix'.sysconstraints cstpk, "
                 "'informix'.sysreferences refr, 'informix'.systables ptab WHERE " + SCOPE_T
                     + " and cstfk.tabid = tab.tabid and cstfk.constrtype = 'R' and cstfk.constrid = refr.constrid and "
                       "ptab.tabid = refr.ptabid and cstpk.constrid = refr.primary and cstpk.constrtype = 'P'"});
    // The part count must fit the family's sysindexes, since naming a column that the table lacks
    // makes the whole query fail.
    r.push_back({"index", index_colonnes(se ? 8 : 16),
                 "FROM 'informix'.sysindexes ind, 'informix'.systables tab, outer 'informix'.sysconstraints cst WHERE " + SCOPE_T
                     + " and tab.tabid = ind.tabid and cst.idxname = ind.idxname"});
    // Strategy 'T' marks an index fragmented along with its table; such rows are left out because
    // the table's own fragments already tell where they lie.
    if (ol7)
        r.push_back({"idx_dbspace",
                     {{"tab.owner", "owner"}, {"frag.indexname", "idx_name"}, {"frag.dbspace", "dbs_name"}, {"frag.exprtext", "frag_rule"}},
                     "FROM 'informix'.sysfragments frag, 'informix'.systables tab WHERE " + SCOPE_T
                         + " and frag.tabid = tab.tabid and frag.fragtype = 'I' and frag.strategy != 'T'"});
    // Datakey 'T' selects the source text among the kinds of body rows. The trailing space
    // matters, as ORDER BY is appended directly.
    const std::string PROC = "FROM 'informix'.sysprocedures proc, 'informix'.sysprocbody body WHERE proc.mode <> 'P' AND "
                             "$scope_proc(proc.owner,proc.procname) and body.procid = proc.procid and body.datakey = 'T' ";
    // Version 9 lets procedures share a name, so the id is added: calc with id 112 becomes
    // calc.112, and name_only keeps calc. Sorting by procid keeps each body whole, where a sort by
    // name and seqno would mix the pieces of two overloads.
    if (v9)
        r.push_back({"procedure",
                     {{"proc.owner", "owner"}, {"proc.procname", "name_only"}, {"proc.procid", "procid"},
                      {"proc.procname||'.'||proc.procid", "name"}, {"proc.mode", "dba"}, {"proc.isproc", "is_proc"},
                      {"body.seqno", "seq"}, {"body.data", "text"}},
                     PROC + "ORDER BY proc.procid, body.seqno"});
    else
        r.push_back({"procedure",
                     {{"proc.owner", "owner"}, {"proc.procname", "name"}, {"proc.mode", "dba"}, {"body.seqno", "seq"}, {"body.data", "text"}},
                     PROC + "ORDER BY proc.owner, proc.procname, body.seqno"});
    if (triggers) {
        // Datakey 'A' reads the trigger's action text, in pieces sorted by seqno within each
        // trigger.
        r.push_back({"action",
                     {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"trig.trigname", "name"}, {"body.seqno", "seq"},
                      {"trig.event", "act_cat"}, {"trig.old", "old"}, {"trig.new", "new"}, {"body.data", "text"}},
                     "FROM 'informix'.systables tab, 'informix'.systriggers trig, 'informix'.systrigbody body WHERE " + SCOPE_T
                         + " and tab.tabid = trig.tabid and body.trigid = trig.trigid and body.datakey = 'A' ORDER BY tab.owner, "
                           "tab.tabname, trig.trigname, body.seqno"});
        // Datakey 'D' reads the trigger's definition text from the same table; owner, table and
        // trigger name tie these rows to those of "action".
        r.push_back({"action2",
                     {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"trig.trigname", "name"}, {"body.seqno", "seq"},
                      {"body.data", "act_cols"}},
                     "FROM 'informix'.systables tab, 'informix'.systriggers trig, 'informix'.systrigbody body WHERE " + SCOPE_T
                         + " and tab.tabid = trig.tabid and body.trigid = trig.trigid and body.datakey = 'D' ORDER BY tab.owner, "
                           "tab.tabname, trig.trigname, body.seqno"});
    }
    // Type 'T' keeps the readable text of a check and leaves out its compiled form; long texts
    // come in several rows, in seqno order.
    r.push_back({"constraint",
                 {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"cst.constrname", "name"}, {"chk.seqno", "seq"},
                  {"chk.checktext", "text"}},
                 "FROM 'informix'.systables tab, 'informix'.sysconstraints cst, 'informix'.syschecks chk WHERE " + SCOPE_T
                     + " and tab.tabid = cst.tabid and cst.constrtype = 'C' and chk.constrid = cst.constrid and chk.type = 'T' "
                       "ORDER BY tab.owner, tab.tabname, cst.constrname, chk.seqno"});
    // One row per column that a check depends on: a check on two columns gives two rows with the
    // same constraint name.
    r.push_back({"constraint2",
                 {{"tab.owner", "owner"}, {"tab.tabname", "tab_name"}, {"cst.constrname", "name"}, {"col.colname", "col_name"}},
                 "FROM 'informix'.systables tab, 'informix'.sysconstraints cst, 'informix'.syscolumns col, 'informix'.syscoldepend dep "
                 "WHERE " + SCOPE_T
                     + " and tab.tabid = cst.tabid and cst.constrtype = 'C' and cst.constrid = dep.constrid and dep.tabid = col.tabid "
                       "and dep.colno = col.colno ORDER BY tab.owner, tab.tabname, cst.constrname"});
    return r;
}

}  // namespace

// An id other than SE or OnLine keeps v9 whatever the version. SE 6 gives se7, OnLine 6 gives ol6,
// and OnLine above 6 gives ol7.
const void* const* inf_requetes(cible_descripteur* d, int32_t dbms_id, int32_t version)
{
    famille f = famille::v9;
    if (dbms_id == INF_ID_SE) f = version <= 5 ? famille::se5 : famille::se7;
    else if (dbms_id == INF_ID_OL) f = version <= 5 ? famille::ol5 : version == 6 ? famille::ol6 : famille::ol7;
    return cible_ti_requetes(d, int32_t(f), [](int32_t n) { return definitions(famille(n)); });
}

// Reads "7.31" as version 7 with the SE or OnLine id, and "9.21" as version 9 with INF_ID_92. A
// null or digitless text gives version 0, sets inconnue and returns INF_ID_95.
int32_t inf_id_de_version(const char* texte, bool se, int32_t* version, bool* inconnue)
{
    std::string v = texte ? texte : "";
    *inconnue = false;
    // Skips any words before the number. The cast is needed because isdigit is undefined for
    // negative char values.
    size_t p = 0;
    while (p < v.size() && !std::isdigit(static_cast<unsigned char>(v[p]))) ++p;
    // Stopping at nine digits keeps the value within an int for atoi.
    size_t q = p;
    while (q < v.size() && std::isdigit(static_cast<unsigned char>(v[q])) && q - p < 9) ++q;
    *version = q > p ? std::atoi(v.substr(p, q - p).c_str()) : 0;
    // The se flag counts only here; the versions 9 ignore it.
    if (*version >= 5 && *version <= 7) return se ? INF_ID_SE : INF_ID_OL;
    /* The first that the text contains wins. */
    if (v.find("9.0") != std::string::npos || v.find("9.1") != std::string::npos) return INF_ID_90;
    if (v.find("9.2") != std::string::npos) return INF_ID_92;
    if (v.find("9.5") != std::string::npos) return INF_ID_95;
    *inconnue = true;
    // A text such as "9.30" matches none of the searches and ends here; the caller decides whether
    // to warn.
    return INF_ID_95;
}
