/*
** targets/srv/srv_catalogue.cpp  --  qor_srv's catalogue access: the connection check, the catalogue
**                                    queries of each SQL Server generation, the extraction scripts
**
** SQL Server changed its catalogue twice: 4.2 and 6.x keep devices and
** segments in sysdevices and syssegments, 7 and 8 files and filegroups in
** sysfiles and sysfilegroups, and 2005 on hides the system tables behind
** the "sys." views.  Each generation has its list of queries, one per
** record of the reverse table; the live reverse runs the list of the
** connected server, and the extraction scripts are the 6.x list written out
** for the server's own query tool.
**
** Names from the user's scope reach the queries only through the "$scope"
** macros, which the host's expander turns into conditions whose names are
** string literals; nothing here puts a name into SQL text.
**
** Why the scripts select three columns per item (its name, its value, the
** end-of-item marker) and concatenate nothing: 6.x cuts a concatenated text
** at 255 characters, a whole comment row long already; and the query tools
** print the columns of a row side by side, blanks between, which is what
** the extraction file's items are.
**
** Interface (srv_int.h):  srv_connect, srv_gen_extract_script, srv_requetes, srv_script_ecrire
** Calls:  sql_get_info, the host's query hook and marker expander (words 104, 105),
**         cible_tsql_requetes, cible_tsql_alerter, cible_tsql_info, cible_tsql_scripts_generer
*/
#include "targets/srv/srv_int.h"

#include "repository/api/rev.h"
#include "repository/sql/dc.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// These ids are compared by order as well as by equality: as numbers they run 10, 35, 46, 54, 66,
// 91, so a test such as id >= ID_2005 also takes in the later servers' ids 92 and 115. A new
// generation needs an id above 91 to be read through the "sys." views.
constexpr int32_t ID_42 = 10, ID_60 = '#', ID_65 = '.', ID_7 = '6', ID_8 = 'B', ID_2005 = 91;
constexpr uint32_t LISTE_MESSAGES = 21691;
constexpr uint32_t LISTE_FICHIERS = 3026;
// Positions in the LISTE_MESSAGES list, passed on unchanged by alerter. The gap at 1 is deliberate
// numbering as far as this code goes: closing it up would select other messages.
enum : uint32_t { MSG_NON_CONNECTE = 0, MSG_INCOMPATIBLE = 2, MSG_VERSION_INCONNUE = 3 };

/* ---- the queries ---------------------------------------------------------------- */

using item = cible_tsql_item;
using definition = cible_tsql_definition;

/* sysobjects and its neighbours: 4.2 to 8. */
std::map<std::string, definition> anciennes(int32_t id)
{
    // Only two distinctions matter here, 4.2 against the rest and 7/8 against the rest. The map is
    // filled with the same keys whatever the id, including queries on tables that a given server
    // lacks (sysfiles on 6.x, for instance). It is the LISTE_ arrays below that keep such an entry
    // from being read, so an entry must not be added to a list without checking the server.
    bool v42 = id == ID_42, v7 = id == ID_7 || id == ID_8;
    // Spliced between two conditions of the procedure query, so it carries its own leading " AND "
    // and is empty where it does not apply. In Transact-SQL & binds tighter than =, the reverse of
    // C++: the text means (obj.category & 2) = 0.
    std::string sans_systeme = v7 ? " AND obj.category & 2 = 0" : "";
    // An identity column gives its seed and increment in one text, seed 1 and step 10 becoming
    // '1,10'; other columns give an empty text. On 4.2 the item is a constant, so the record keeps
    // its ten items on every server.
    std::string ident = v42 ? "''"
                            : "CASE WHEN col.status & 128 = 128 THEN convert(varchar, ident_seed(obj.name)) + ',' + "
                              "convert(varchar, ident_incr(obj.name)) ELSE '' END";
    std::map<std::string, definition> d;
    // The key is the name used in the LISTE_ arrays; the first member of the definition is the
    // record's own name. They are the same except for "column_vue", whose record is "column".
    // Setting a key twice keeps the last definition.
    auto poser = [&](const std::string& cle, definition x) { d[cle] = std::move(x); };
    // Shared by the columns of tables and of views, so both queries must use the aliases obj, col
    // and typ. The sequence is the column number times ten: column 3 gives '30'. Dividing a masked
    // status by its own bit gives '0' or '1', so status 136 (128 + 8) reads as identity 1 and null
    // allowed 1. 4.2 answers '0' for precision and scale.
    auto colonne = [&]() {
        return std::vector<item>{{"table_name", "obj.name"},
                                 {"name", "col.name"},
                                 {"seq", "convert(varchar, col.colid * 10)"},
                                 {"type_name", "typ.name"},
                                 {"length", "convert(varchar, col.length)"},
                                 {"prec", v42 ? "'0'" : "convert(varchar, isnull(col.prec, 0))"},
                                 {"scale", v42 ? "'0'" : "convert(varchar, isnull(col.scale, 0))"},
                                 {"null_poss", "convert(varchar, (col.status & 8) / 8)"},
                                 {"ident", "convert(varchar, (col.status & 128) / 128)"},
                                 {"seed_incr", ident}};
    };
    // An empty FROM part is valid: the single item is a function call and needs no table.
    poser("database", {"database", {{"name", "db_name()"}}, ""});
    // Groups share sysusers with users and are the rows whose uid equals their gid; the first
    // condition leaves them out. The scope macro takes only the owner here, where the object
    // queries give it owner and name.
    poser("user", {"user", {{"name", "usr.name"}}, "FROM sysusers usr WHERE usr.uid <> usr.gid AND $scope_table(usr.uid) ORDER BY usr.name"});
    // Bit 4 of segmap is the log segment (segment 2, and 2 to the power 2 is 4). A fragment with
    // the bit set counts as log even if it also holds data: segmap 7 goes to log_device, segmap 3
    // to data_device. The two conditions are complementary, so no fragment is counted on both
    // sides.
    for (auto [nom, categorie, carte] : {std::tuple{"data_device", "PHY_CAT_DATA", "usg.segmap & 4 = 0"},
                                         std::tuple{"log_device", "PHY_CAT_LOG", "usg.segmap & 4 = 4"}})
        poser(nom, {nom,
                    {{"name", "dev.name"},
                     {"phyname", "dev.phyname"},
                     {"mirrorname", "dev.mirrorname"},
                     {"size", "convert(varchar, (dev.high - dev.low + 1) / 512)"},
                     {"category", std::string("'") + categorie + "'"},
                     {"database", "db_name()"}},
                    std::string("FROM master..sysdevices dev, master..sysusages usg WHERE usg.dbid = db_id() AND "
                                "usg.vstart BETWEEN dev.low AND dev.high AND dev.cntrltype = 0 AND ") + carte});
    poser("segment", {"segment", {{"name", "seg.name"}}, "FROM syssegments seg ORDER BY seg.name"});
    // segmap holds one bit per segment number, so power(2, seg.segment) picks the segment's own
    // bit: segmap 7 links the fragment's device to segments 0, 1 and 2, segmap 8 to segment 3
    // alone.
    poser("link_seg_dev", {"link_seg_dev", {{"seg_name", "seg.name"}, {"dev_name", "dev.name"}},
                           "FROM syssegments seg, master..sysusages usg, master..sysdevices dev WHERE usg.dbid = db_id() AND "
                           "(usg.segmap & power(2, seg.segment)) <> 0 AND usg.vstart BETWEEN dev.low AND dev.high AND "
                           "dev.cntrltype = 0"});
    // Each database has its PRIMARY filegroup from the start, so it is not reported as an object
    // to create. upper() makes the test hold on a case-sensitive server too.
    poser("filegroup", {"filegroup", {{"name", "fgrp.groupname"}, {"database", "db_name()"}},
                        "FROM sysfilegroups fgrp WHERE upper(fgrp.groupname) <> 'PRIMARY'"});
    // The join on groupid also serves as a filter: log files have group 0, which has no row in
    // sysfilegroups, so they drop out and are left to log_file. Bit 1048576 of status tells that
    // growth is a percentage, and the division turns it into '1' or '0'; size and growth are
    // passed on in the catalogue's own units.
    poser("data_file", {"data_file",
                        {{"name", "fil.name"},
                         {"phyname", "fil.filename"},
                         {"size", "convert(varchar, fil.size)"},
                         {"maxsize", "convert(varchar, fil.maxsize)"},
                         {"growth", "convert(varchar, fil.growth)"},
                         {"pctgrowth", "convert(varchar, (fil.status & 1048576) / 1048576)"},
                         {"group", "fgrp.groupname"},
                         {"database", "db_name()"}},
                        "FROM sysfiles fil, sysfilegroups fgrp WHERE fil.groupid = fgrp.groupid"});
    // Log files are told by status bit 64. They have no filegroup, so the record has a fixed
    // category in place of the group item.
    poser("log_file", {"log_file",
                       {{"name", "fil.name"},
                        {"phyname", "fil.filename"},
                        {"size", "convert(varchar, fil.size)"},
                        {"maxsize", "convert(varchar, fil.maxsize)"},
                        {"growth", "convert(varchar, fil.growth)"},
                        {"pctgrowth", "convert(varchar, (fil.status & 1048576) / 1048576)"},
                        {"category", "'PHY_CAT_LOG'"},
                        {"database", "db_name()"}},
                       "FROM sysfiles fil WHERE (fil.status & 64) <> 0"});
    // User types are numbered above 100. The base type is found through the shared storage type,
    // and several system types can have the same one; the min() subquery keeps the lowest usertype
    // so that a user type does not come back once per candidate.
    poser("user_def_type", {"user_def_type",
                            {{"name", "typ.name"},
                             {"bt_name", "btyp.name"},
                             {"length", "convert(varchar, typ.length)"},
                             {"prec", v42 ? "'0'" : "convert(varchar, isnull(typ.prec, 0))"},
                             {"scale", v42 ? "'0'" : "convert(varchar, isnull(typ.scale, 0))"},
                             {"allownulls", "convert(varchar, typ.allownulls)"},
                             {"usertype", "convert(varchar, typ.usertype)"}},
                            "FROM systypes typ, systypes btyp WHERE typ.usertype > 100 AND btyp.type = typ.type AND "
                            "btyp.usertype < 100 AND btyp.usertype = (SELECT min(b2.usertype) FROM systypes b2 WHERE "
                            "b2.type = typ.type) ORDER BY typ.name"});
    poser("table", {"table", {{"owner", "usr.name"}, {"name", "obj.name"}},
                    "FROM sysobjects obj, sysusers usr WHERE obj.type = 'U' AND obj.uid = usr.uid AND "
                    "$scope_table(obj.uid, obj.name) ORDER BY obj.name"});
    // A table has either a row of indid 0 (no clustered index) or one of indid 1 (clustered),
    // never both, so indid < 2 finds its data segment without doubling the table.
    poser("table_segment", {"table_segment", {{"seg_name", "seg.name"}, {"owner", "usr.name"}, {"table_name", "obj.name"}},
                            "FROM sysobjects obj, sysusers usr, sysindexes idx, syssegments seg WHERE obj.type = 'U' AND "
                            "obj.uid = usr.uid AND idx.id = obj.id AND idx.indid < 2 AND idx.segment = seg.segment AND "
                            "$scope_table(obj.uid, obj.name)"});
    // Besides the data row (indid 0 or 1), a table with text or image columns has a row of indid
    // 255. Such a table therefore gives two records, type '0' for its data and type '255' for its
    // text. grp_defaut is the raw bit, '16' or '0', not '1' or '0'.
    poser("table_filegroup", {"table_filegroup",
                              {{"owner", "usr.name"},
                               {"table_name", "obj.name"},
                               {"type", "CASE WHEN idx.indid = 255 THEN '255' ELSE '0' END"},
                               {"groupname", "fgrp.groupname"},
                               {"grp_defaut", "convert(varchar, fgrp.status & 16)"}},
                              "FROM sysobjects obj, sysusers usr, sysindexes idx, sysfilegroups fgrp WHERE obj.type = 'U' "
                              "AND obj.uid = usr.uid AND idx.id = obj.id AND (idx.indid < 2 OR idx.indid = 255) AND "
                              "fgrp.groupid = idx.groupid AND $scope_table(obj.uid, obj.name)"});
    // syscomments cuts a long text over several rows, so one view can return several records with
    // the same owner and name. The order on colid is what puts the pieces in sequence; without it
    // the SELECT could be joined up in the wrong order. The triggers, procedures, defaults, rules
    // and checks below depend on the same ordering.
    poser("view", {"view", {{"owner", "usr.name"}, {"name", "obj.name"}, {"select", "com.text"}},
                   "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'V' AND obj.uid = usr.uid AND "
                   "com.id = obj.id AND $scope_view(obj.uid, obj.name) ORDER BY obj.name, com.colid"});
    poser("column", {"column", colonne(),
                     "FROM sysobjects obj, syscolumns col, systypes typ WHERE obj.type = 'U' AND col.id = obj.id AND "
                     "typ.usertype = col.usertype AND $scope_table(obj.uid, obj.name) ORDER BY obj.name, col.colid"});
    // Same record and items as "column"; only the object type and the scope macro differ. Views
    // are filtered by $scope_view, so a view left out of the scope brings no columns either.
    poser("column_vue", {"column", colonne(),
                         "FROM sysobjects obj, syscolumns col, systypes typ WHERE obj.type = 'V' AND col.id = obj.id AND "
                         "typ.usertype = col.usertype AND $scope_view(obj.uid, obj.name) ORDER BY obj.name, col.colid"});
    // cdefault holds either a DEFAULT constraint or a default object bound to the column. The join
    // to sysconstraints keeps the first kind, whose text belongs to the column; the second kind is
    // read by column_default.
    poser("column_def_val", {"column_def_val", {{"table_name", "obj.name"}, {"col_name", "col.name"}, {"value", "com.text"}},
                             "FROM sysobjects obj, syscolumns col, syscomments com, sysconstraints cns WHERE obj.type = 'U' "
                             "AND col.id = obj.id AND cns.constid = col.cdefault AND com.id = col.cdefault AND "
                             "$scope_table(obj.uid, obj.name) ORDER BY obj.name, col.name, com.colid"});
    // Defaults and rules as objects of their own. A DEFAULT constraint is also of type 'D' in
    // sysobjects, and NOT EXISTS removes it, since column_def_val reads it. There is no scope
    // macro: these objects are read for the whole database.
    for (auto [nom, type] : {std::pair{"defaults", "D"}, {"rule", "R"}}) {
        std::string s = std::string("FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = '") + type +
            "' AND obj.uid = usr.uid AND com.id = obj.id AND NOT EXISTS (SELECT * FROM sysconstraints cns WHERE "
            "cns.constid = obj.id) ORDER BY obj.name, com.colid";
        // The name is qualified, 'dbo.zip_rule' for example, and the four binding queries that
        // follow build theirs the same way. Both sides must keep this form, or a binding no longer
        // finds its object by name.
        poser(nom, {nom, {{"name", "usr.name + '.' + obj.name"}, {"text", "com.text"}}, s});
    }
    // The complement of column_def_val: the same cdefault link, but here the default must not be a
    // constraint. An unbound column has cdefault 0, matches no object and gives no row.
    poser("column_default", {"column_default", {{"table_name", "obj.name"}, {"col_name", "col.name"}, {"name", "usr.name + '.' + def.name"}},
                             "FROM sysobjects obj, syscolumns col, sysobjects def, sysusers usr WHERE obj.type = 'U' AND "
                             "col.id = obj.id AND def.id = col.cdefault AND def.type = 'D' AND usr.uid = def.uid AND NOT EXISTS "
                             "(SELECT * FROM sysconstraints cns WHERE cns.constid = def.id) AND $scope_table(obj.uid, obj.name)"});
    // No constraint test is needed here, because a user type can only have a default object bound
    // to it. The same holds for the rules in user_def_type_rule.
    poser("user_def_type_def", {"user_def_type_def", {{"typ_name", "typ.name"}, {"name", "usr.name + '.' + def.name"}},
                                "FROM systypes typ, sysobjects def, sysusers usr WHERE typ.usertype > 100 AND def.id = "
                                "typ.tdefault AND usr.uid = def.uid"});
    // In syscolumns and systypes the column named domain holds the id of the bound rule.
    poser("column_rule", {"column_rule", {{"table_name", "obj.name"}, {"col_name", "col.name"}, {"name", "usr.name + '.' + rul.name"}},
                          "FROM sysobjects obj, syscolumns col, sysobjects rul, sysusers usr WHERE obj.type = 'U' AND "
                          "col.id = obj.id AND rul.id = col.domain AND rul.type = 'R' AND usr.uid = rul.uid AND "
                          "$scope_table(obj.uid, obj.name)"});
    poser("user_def_type_rule", {"user_def_type_rule", {{"typ_name", "typ.name"}, {"name", "usr.name + '.' + rul.name"}},
                                 "FROM systypes typ, sysobjects rul, sysusers usr WHERE typ.usertype > 100 AND rul.id = "
                                 "typ.domain AND usr.uid = rul.uid"});
    /* A trigger on several events is read once, under its first event. */
    for (auto [nom, condition] : {std::pair{"ins_trigger", "trg.id = obj.instrig"},
                                  {"upd_trigger", "trg.id = obj.updtrig AND obj.updtrig <> obj.instrig"},
                                  {"del_trigger", "trg.id = obj.deltrig AND obj.deltrig <> obj.instrig AND obj.deltrig <> obj.updtrig"}}) {
        // Example: a trigger for insert and update has the same id in instrig and updtrig, so it
        // is read as ins_trigger and the updtrig <> instrig test removes it from upd_trigger. One
        // for update and delete is read as upd_trigger. A table without a trigger for the event
        // has 0 there, which joins to nothing.
        std::string s = std::string("FROM sysobjects obj, sysobjects trg, sysusers usr, syscomments com WHERE obj.type = 'U' AND ") +
            condition + " AND usr.uid = obj.uid AND com.id = trg.id AND $scope_table(obj.uid, obj.name) ORDER BY trg.name, com.colid";
        poser(nom, {nom, {{"owner", "usr.name"}, {"table_name", "obj.name"}, {"name", "trg.name"}, {"text", "com.text"}}, s});
    }
    // Ends on "AND ", so a condition must follow. It also has a single " WHERE", which suite_index
    // searches for to add tables before it.
    const char* DE_INDEX = "FROM sysobjects obj, sysusers usr, sysindexes idx WHERE obj.type = 'U' AND usr.uid = obj.uid AND "
                           "idx.id = obj.id AND ";
    // An index name is unique only within its table, so the record's name is 'table.index'. The
    // indexes behind keys also give table_owner, ordinary ones do not, and its position before
    // table_name is part of the item order. The index has no owner of its own: both items are the
    // table's owner.
    auto index_items = [&](bool avec_proprio_table) {
        std::vector<item> r = {{"owner", "usr.name"}, {"name", "obj.name + '.' + idx.name"}};
        if (avec_proprio_table) r.push_back({"table_owner", "usr.name"});
        r.insert(r.end(), {{"table_name", "obj.name"},
                           {"unique", "convert(varchar, (idx.status & 2) / 2)"},
                           {"clust", "CASE idx.indid WHEN 1 THEN '1' ELSE '0' END"},
                           {"i_dup_key", "convert(varchar, idx.status & 1)"},
                           {"a_dup_row", "convert(varchar, (idx.status & 64) / 64)"},
                           {"i_dup_row", "convert(varchar, (idx.status & 4) / 4)"}});
        return r;
    };
    // Replacing zero characters inserts: ", syssegments seg" lands just before " WHERE" and so
    // extends the FROM list. de_plus must start with its comma, and may be empty but not null. The
    // condition is joined by AND on both sides, so one containing OR would need its own
    // parentheses.
    auto suite_index = [&](const char* de_plus, const std::string& condition) {
        std::string s = DE_INDEX;
        if (*de_plus) s.replace(s.find(" WHERE"), 0, de_plus);
        return s + condition + " AND $scope_table(obj.uid, obj.name)";
    };
    // Primary keys are the indexes with status bit 2048, unique constraints those with 4096. Each
    // gives four entries: the key with its columns, its index, and the index's segment or
    // filegroup. Both placements are set for every id; the 6.x list reads the segment one and the
    // 7/8 list the filegroup one.
    for (auto [cle, idx, seg, fgrp, statut] :
         {std::tuple{"pk_sysindexe", "pidx_sysindexe", "pidx_seg_sysindexe", "pidx_fgrp_sysindexe", "(idx.status & 2048) <> 0"},
          {"uk_sysindexe", "uidx_sysindexe", "uidx_seg_sysindexe", "uidx_fgrp_sysindexe", "(idx.status & 4096) <> 0"}}) {
        // The key's name is 'table.index', exactly as index_items writes it, so the key and its
        // index can be matched. The 16 agrees with the most key columns an index can have on these
        // servers.
        poser(cle, {cle, cible_tsql_avec_membres({{"table_name", "obj.name"}, {"name", "obj.name + '.' + idx.name"}},
                                      cible_tsql_colonnes_index("usr.name + '.' + obj.name", "idx.indid", 16)),
                    suite_index("", statut)});
        poser(idx, {idx, index_items(true), suite_index("", statut)});
        poser(seg, {seg, {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"seg_name", "seg.name"}},
                    suite_index(", syssegments seg", std::string(statut) + " AND seg.segment = idx.segment")});
        poser(fgrp, {fgrp,
                     {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"groupname", "fgrp.groupname"},
                      {"grp_defaut", "convert(varchar, fgrp.status & 16)"}},
                     suite_index(", sysfilegroups fgrp", std::string(statut) + " AND fgrp.groupid = idx.groupid")});
    }
    // 6144 is 2048 + 4096, so indexes already read behind a primary key or a unique constraint are
    // not read again. indid 0 is the table itself and 255 its text data; the range leaves both
    // out. Bit 32 excludes a further kind of row, whose counterpart in recentes is the
    // is_hypothetical test.
    const char* INDEX_SEUL = "idx.indid BETWEEN 1 AND 250 AND (idx.status & 6144) = 0 AND (idx.status & 32) = 0";
    poser("idx_column", {"idx_column", cible_tsql_avec_membres({{"table_owner", "usr.name"}, {"table_name", "obj.name"}, {"name", "obj.name + '.' + idx.name"}},
                                                    cible_tsql_colonnes_index("usr.name + '.' + obj.name", "idx.indid", 16)),
                         suite_index("", INDEX_SEUL)});
    poser("indexe", {"indexe", index_items(false), suite_index("", INDEX_SEUL)});
    poser("indexe_segment", {"indexe_segment", {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"seg_name", "seg.name"}},
                             suite_index(", syssegments seg", std::string(INDEX_SEUL) + " AND seg.segment = idx.segment")});
    poser("indexe_filegroup", {"indexe_filegroup",
                               {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"groupname", "fgrp.groupname"},
                                {"grp_defaut", "convert(varchar, fgrp.status & 16)"}},
                               suite_index(", sysfilegroups fgrp", std::string(INDEX_SEUL) + " AND fgrp.groupid = idx.groupid")});
    // The constraint's id is added to its name, giving for example 'fk_order.1234', so two
    // constraints cannot end up with the same name. Note that cns is sysobjects here, not
    // sysconstraints as elsewhere. Both actions are constants, which keeps the items in line with
    // those of recentes.
    poser("fk_sysreference",
          {"fk_sysreference",
           cible_tsql_avec_membres({{"c_tab_name", "obj.name"},
                         {"name", "cns.name + '.' + convert(varchar, ref.constid)"},
                         {"parent_owner", "pusr.name"},
                         {"p_tab_name", "pobj.name"},
                         {"delete_action", "'0'"},
                         {"update_action", "'0'"}},
                        cible_tsql_membres_cle("ref.fkeyid", "ref", "fkey", 16)),
           "FROM sysreferences ref, sysobjects obj, sysobjects pobj, sysusers pusr, sysobjects cns WHERE obj.id = ref.fkeyid "
           "AND pobj.id = ref.rkeyid AND pusr.uid = pobj.uid AND cns.id = ref.constid AND $scope_table(obj.uid, obj.name)"});
    // syskeys holds the keys declared by procedure rather than by constraint: type 1 primary, type
    // 2 foreign. It has eight key columns, hence 8 where the others pass 16. These keys have no
    // name in the catalogue, so a fixed text takes its place; for foreign keys below it is 'fk_'
    // and the parent table, as in 'fk_orders'.
    poser("pk_syskey", {"pk_syskey", cible_tsql_avec_membres({{"table_name", "obj.name"}, {"name", "'syskey'"}}, cible_tsql_membres_cle("kys.id", "kys", "key", 8)),
                        "FROM syskeys kys, sysobjects obj WHERE kys.type = 1 AND obj.id = kys.id AND obj.type = 'U' AND "
                        "$scope_table(obj.uid, obj.name)"});
    poser("fk_syskey", {"fk_syskey",
                        cible_tsql_avec_membres({{"owner", "usr.name"}, {"table_name", "obj.name"}, {"comb_name", "'fk_' + pobj.name"},
                                      {"r_tab_name", "pobj.name"}},
                                     cible_tsql_membres_cle("kys.id", "kys", "key", 8)),
                        "FROM syskeys kys, sysobjects obj, sysobjects pobj, sysusers usr WHERE kys.type = 2 AND obj.id = kys.id "
                        "AND pobj.id = kys.depid AND usr.uid = obj.uid AND $scope_table(obj.uid, obj.name)"});
    // The 7 and 8 condition goes in before the scope macro; on 4.2 and 6.x it is empty and the two
    // pieces join directly.
    poser("procedure", {"procedure", {{"owner", "usr.name"}, {"name", "obj.name"}, {"text", "com.text"}},
                        "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'P' AND usr.uid = obj.uid AND "
                        "com.id = obj.id" + sans_systeme + " AND $scope_proc(obj.uid, obj.name) ORDER BY obj.name, com.colid"});
    // cns.colid is 0 for a check declared on the table and the column's number otherwise.
    // tab_check takes the zeros and col_check the rest, so between them a check is read once.
    poser("tab_check", {"tab_check", {{"table_name", "obj.name"}, {"name", "chk.name"}, {"category", "'0'"}, {"text", "com.text"}},
                        "FROM sysobjects obj, sysobjects chk, sysconstraints cns, syscomments com WHERE obj.type = 'U' AND "
                        "chk.type = 'C' AND chk.parent_obj = obj.id AND cns.constid = chk.id AND cns.colid = 0 AND "
                        "com.id = chk.id AND $scope_table(obj.uid, obj.name) ORDER BY chk.name, com.colid"});
    poser("col_check", {"col_check",
                        {{"table_name", "obj.name"}, {"name", "chk.name"}, {"col_name", "col_name(obj.id, cns.colid)"},
                         {"category", "'0'"}, {"text", "com.text"}},
                        "FROM sysobjects obj, sysobjects chk, sysconstraints cns, syscomments com WHERE obj.type = 'U' AND "
                        "chk.type = 'C' AND chk.parent_obj = obj.id AND cns.constid = chk.id AND cns.colid <> 0 AND "
                        "com.id = chk.id AND $scope_table(obj.uid, obj.name) ORDER BY chk.name, com.colid"});
    // User messages start above 50000. They are kept in master, so this reads the whole server's
    // messages, whatever the current database.
    poser("user_message", {"user_message",
                           {{"err_number", "convert(varchar, msg.error)"}, {"text", "msg.description"},
                            {"severity", "convert(varchar, msg.severity)"}},
                           "FROM master..sysmessages msg WHERE msg.error > 50000"});
    poser("user_message_cte", {"user_message_cte",
                               {{"table_name", "obj.name"}, {"cons_name", "chk.name"}, {"err_number", "convert(varchar, cns.error)"}},
                               "FROM sysconstraints cns, sysobjects obj, sysobjects chk WHERE cns.error > 50000 AND obj.id = "
                               "cns.id AND chk.id = cns.constid AND $scope_table(obj.uid, obj.name)"});
    return d;
}

/* The "sys." catalogue views of 2005 and later. */
std::map<std::string, definition> recentes()
{
    std::map<std::string, definition> d;
    auto poser = [&](const std::string& cle, definition x) { d[cle] = std::move(x); };
    // An unfinished join: whoever appends it must add the object's id, then the minor_id and name
    // conditions. Being an outer join, it keeps objects without a description, whose value is then
    // NULL.
    const char* DESCR = "LEFT OUTER JOIN  sys.extended_properties descr ON descr.major_id = ";
    // The ten common items need the aliases tab, col and idc. A true argument also needs cc in the
    // query, a false one descr, so the flag and the FROM text must be changed together. Without an
    // identity row the seed and increment are NULL, the concatenation is NULL too, and isnull
    // brings back the empty text that anciennes gives.
    auto colonne = [&](bool calculee) {
        std::vector<item> r = {{"table_name", "tab.name"},
                               {"name", "col.name"},
                               {"seq", "convert(varchar, col.column_id * 10)"},
                               {"type_name", "type_name(col.user_type_id)"},
                               {"length", "convert(varchar, col.max_length)"},
                               {"prec", "convert(varchar, col.precision)"},
                               {"scale", "convert(varchar, col.scale)"},
                               {"null_poss", "convert(varchar, col.is_nullable)"},
                               {"ident", "convert(varchar, col.is_identity)"},
                               {"seed_incr", "isnull(convert(varchar, idc.seed_value) + ',' + convert(varchar, idc.increment_value), '')"}};
        // Computed columns end on their persisted flag and expression, ordinary ones on their
        // description. The latter is converted because the extended property's value is an
        // sql_variant, not a text.
        if (calculee) r.insert(r.end(), {{"persisted", "convert(varchar, cc.is_persisted)"}, {"regle_deriv", "cc.definition"}});
        else r.push_back({"description", "convert(nvarchar(4000), descr.value)"});
        return r;
    };
    std::string s[8];
    // Computed columns are excluded because s[2] reads them with their expression. minor_id is the
    // column's number here, where s[3] and s[4] use 0 to mean the table or view itself.
    s[0] = std::string("FROM sys.columns col JOIN sys.tables tab ON col.object_id = tab.object_id LEFT OUTER JOIN "
                       "sys.identity_columns idc ON idc.object_id = col.object_id AND idc.column_id = col.column_id ") +
           DESCR + "col.object_id and descr.minor_id = col.column_id and descr.name = 'MS_Description' WHERE col.is_computed = 0 "
           "AND $scope_table(tab.schema_id, tab.name) ORDER BY tab.name, col.column_id";
    // The view query is the table query with two words swapped, so any change to s[0] carries
    // over. Each find must succeed, since replace throws at npos, and the lengths 10 and 12 are
    // those of "sys.tables" and "$scope_table". The alias stays tab, which is why colonne serves
    // both.
    s[1] = s[0];
    s[1].replace(s[1].find("sys.tables"), 10, "sys.views");
    s[1].replace(s[1].find("$scope_table"), 12, "$scope_view");
    // The inner join to computed_columns is the filter: a column with no row there is not computed
    // and drops out.
    s[2] = "FROM sys.columns col JOIN sys.tables tab ON col.object_id = tab.object_id JOIN sys.computed_columns cc ON "
           "cc.object_id = col.object_id AND cc.column_id = col.column_id LEFT OUTER JOIN sys.identity_columns idc ON "
           "idc.object_id = col.object_id AND idc.column_id = col.column_id WHERE $scope_table(tab.schema_id, tab.name) "
           "ORDER BY tab.name, col.column_id";
    s[3] = std::string("FROM sys.tables tab JOIN sys.schemas sch ON tab.schema_id = sch.schema_id ") + DESCR +
           "tab.object_id and descr.minor_id = 0 and descr.name = 'MS_Description' WHERE $scope_table(tab.schema_id, tab.name) "
           "ORDER BY tab.name";
    // Joining syscomments repeats the view, and its description with it, once per piece of text;
    // colid again gives the order of the pieces.
    s[4] = std::string("FROM sys.views viw JOIN sys.schemas sch ON viw.schema_id = sch.schema_id JOIN sys.syscomments com ON "
                       "com.id = viw.object_id ") + DESCR +
           "viw.object_id and descr.minor_id = 0 and descr.name = 'MS_Description' WHERE $scope_view(viw.schema_id, viw.name) "
           "ORDER BY viw.name, com.colid";
    poser("database", {"database", {{"name", "db_name()"}}, ""});
    // From 2005 on, objects belong to schemas, so the schema takes the place of the user: its name
    // is the owner in every record, and its id is what the scope macros receive.
    poser("user", {"user", {{"name", "sch.name"}}, "FROM sys.schemas sch WHERE $scope_table(sch.schema_id) ORDER BY sch.name"});
    poser("filegroup", {"filegroup", {{"name", "fgrp.name"}, {"database", "db_name(db_id())"}},
                        "FROM sys.filegroups fgrp WHERE upper(fgrp.name) <> 'PRIMARY'"});
    // The six items common to data and log files; each kind copies them and adds its own, so the
    // order of the shared part stays the same in both records.
    std::vector<item> fichier = {{"name", "fil.name"},
                                 {"phyname", "fil.physical_name"},
                                 {"size", "convert(varchar, fil.size)"},
                                 {"maxsize", "convert(varchar, fil.max_size)"},
                                 {"growth", "convert(varchar, fil.growth)"},
                                 {"pctgrowth", "convert(varchar, fil.is_percent_growth)"}};
    std::vector<item> donnees = fichier, journal = fichier;
    donnees.insert(donnees.end(), {{"group", "fgrp.name"}, {"database", "db_name()"}});
    journal.insert(journal.end(), {{"category", "'PHY_CAT_LOG'"}, {"database", "db_name()"}});
    // type 0 is row data and type 1 the log. Log files belong to no filegroup, which is why only
    // this query joins one.
    poser("data_file", {"data_file", donnees,
                        "FROM sys.database_files fil JOIN sys.filegroups fgrp ON fil.data_space_id = fgrp.data_space_id WHERE fil.type = 0"});
    poser("log_file", {"log_file", journal, "FROM sys.database_files fil WHERE fil.type = 1"});
    // A system type has the same number as user type and as system type, so type_name applied to
    // system_type_id gives the base type's name directly, without the self-join anciennes needs.
    poser("user_def_type", {"user_def_type",
                            {{"name", "typ.name"},
                             {"bt_name", "type_name(typ.system_type_id)"},
                             {"length", "convert(varchar, typ.max_length)"},
                             {"prec", "convert(varchar, typ.precision)"},
                             {"scale", "convert(varchar, typ.scale)"},
                             {"allownulls", "convert(varchar, typ.is_nullable)"},
                             {"usertype", "convert(varchar, typ.user_type_id)"}},
                            "FROM sys.types typ WHERE typ.is_user_defined = 1 AND typ.is_table_type = 0 ORDER BY typ.name"});
    poser("table", {"table", {{"owner", "sch.name"}, {"name", "tab.name"}, {"description", "descr.value"}}, s[3]});
    // lob_data_space_id is 0 for a table without large-object columns; the CASE then takes the
    // space of the heap or clustered index (index_id < 2), and otherwise the large-object space.
    // is_default * 16 gives '16' or '0', the values the older catalogue's status bit produces, so
    // the reader of the record sees one convention.
    poser("table_filegroup", {"table_filegroup",
                              {{"owner", "sch.name"},
                               {"table_name", "tab.name"},
                               {"type", "convert(varchar, tab.lob_data_space_id)"},
                               {"groupname", "fgrp.name"},
                               {"grp_defaut", "convert(varchar, fgrp.is_default * 16)"}},
                              "FROM sys.tables tab JOIN sys.schemas sch ON tab.schema_id = sch.schema_id JOIN sys.indexes idx ON "
                              "idx.object_id = tab.object_id AND idx.index_id < 2 JOIN sys.filegroups fgrp ON fgrp.data_space_id "
                              "= CASE tab.lob_data_space_id WHEN 0 THEN idx.data_space_id ELSE tab.lob_data_space_id END WHERE "
                              "$scope_table(tab.schema_id, tab.name)"});
    poser("view", {"view", {{"owner", "sch.name"}, {"name", "viw.name"}, {"select", "com.text"}, {"description", "convert(nvarchar(4000), descr.value)"}},
                   s[4]});
    poser("column", {"column", colonne(false), s[0]});
    poser("column_vue", {"column", colonne(false), s[1]});
    poser("computed_column", {"computed_column", colonne(true), s[2]});
    // The view holds only constraints, so no test is needed to leave out bound defaults. The
    // definition comes whole in one row, hence no ordering of pieces.
    poser("column_def_val", {"column_def_val", {{"table_name", "tab.name"}, {"col_name", "col.name"}, {"value", "dc.definition"}},
                             "FROM sys.default_constraints dc JOIN sys.columns col ON col.object_id = dc.parent_object_id AND "
                             "col.column_id = dc.parent_column_id JOIN sys.tables tab ON tab.object_id = col.object_id WHERE "
                             "$scope_table(tab.schema_id, tab.name)"});
    // Type 'D' covers both default objects and DEFAULT constraints; a constraint has a parent
    // table, so parent_object_id = 0 keeps the free-standing objects. Like the older query, it is
    // not limited by the scope.
    poser("defaults", {"defaults", {{"name", "sch.name + '.' + obj.name"}, {"text", "com.text"}},
                       "FROM sys.objects obj JOIN sys.schemas sch ON obj.schema_id = sch.schema_id JOIN sys.syscomments com ON "
                       "com.id = obj.object_id WHERE obj.type = 'D' AND obj.parent_object_id = 0 ORDER BY obj.name, com.colid"});
    poser("rule", {"rule", {{"name", "sch.name + '.' + obj.name"}, {"text", "com.text"}},
                   "FROM sys.objects obj JOIN sys.schemas sch ON obj.schema_id = sch.schema_id JOIN sys.syscomments com ON "
                   "com.id = obj.object_id WHERE obj.type = 'R' ORDER BY obj.name, com.colid"});
    for (auto [nom, lien, enreg] : {std::tuple{"column_default", "default_object_id", "column_default"},
                                    {"column_rule", "rule_object_id", "column_rule"}}) {
        // Only the linking column changes between the two queries. For an unbound column it is 0
        // and matches no object; the parent test leaves out DEFAULT constraints, which use
        // default_object_id as well.
        std::string t = std::string("FROM sys.columns col JOIN sys.tables tab ON col.object_id = tab.object_id JOIN sys.objects obj ON "
                        "obj.object_id = col.") + lien + " AND obj.parent_object_id = 0 JOIN sys.schemas sch ON obj.schema_id = "
            "sch.schema_id WHERE $scope_table(tab.schema_id, tab.name)";
        poser(nom, {enreg, {{"table_name", "tab.name"}, {"col_name", "col.name"}, {"name", "sch.name + '.' + obj.name"}}, t});
    }
    poser("user_def_type_def", {"user_def_type_def", {{"typ_name", "typ.name"}, {"name", "sch.name + '.' + obj.name"}},
                                "FROM sys.types typ JOIN sys.objects obj ON obj.object_id = typ.default_object_id JOIN sys.schemas "
                                "sch ON obj.schema_id = sch.schema_id WHERE typ.is_user_defined = 1"});
    poser("user_def_type_rule", {"user_def_type_rule", {{"typ_name", "typ.name"}, {"name", "sch.name + '.' + obj.name"}},
                                 "FROM sys.types typ JOIN sys.objects obj ON obj.object_id = typ.rule_object_id JOIN sys.schemas "
                                 "sch ON obj.schema_id = sch.schema_id WHERE typ.is_user_defined = 1"});
    // Same precedence as in anciennes: insert, then update, then delete. A trigger for insert and
    // delete has both properties at 1 and is read as ins_trigger only. Each row of sys.triggers is
    // tested by itself, so a table with several triggers for one event gives them all.
    for (auto [nom, condition] :
         {std::pair{"ins_trigger", "objectproperty(trg.object_id, 'ExecIsInsertTrigger') = 1"},
          {"upd_trigger", "objectproperty(trg.object_id, 'ExecIsUpdateTrigger') = 1 AND objectproperty(trg.object_id, 'ExecIsInsertTrigger') = 0"},
          {"del_trigger", "objectproperty(trg.object_id, 'ExecIsDeleteTrigger') = 1 AND objectproperty(trg.object_id, 'ExecIsInsertTrigger') = 0 "
                          "AND objectproperty(trg.object_id, 'ExecIsUpdateTrigger') = 0"}}) {
        std::string t = std::string("FROM sys.triggers trg JOIN sys.tables tab ON trg.parent_id = tab.object_id JOIN sys.schemas sch ON "
                        "tab.schema_id = sch.schema_id JOIN sys.syscomments com ON com.id = trg.object_id WHERE ") + condition +
            " AND $scope_table(tab.schema_id, tab.name) ORDER BY trg.name, com.colid";
        poser(nom, {nom, {{"owner", "sch.name"}, {"table_name", "tab.name"}, {"name", "trg.name"}, {"text", "com.text"}}, t});
    }
    // Here the extra join is appended after the schema join and must start with a space; it may
    // use idx, tab and sch. The condition must not be empty, as it stands between WHERE and AND.
    auto suite_index = [&](const char* joint, const char* condition) {
        return std::string("FROM sys.indexes idx JOIN sys.tables tab ON idx.object_id = tab.object_id JOIN sys.schemas sch ON "
                        "tab.schema_id = sch.schema_id") + joint + " WHERE " + condition + " AND $scope_table(tab.schema_id, tab.name)";
    };
    // Same items in the same order as in anciennes. The two duplicate-row options have no column
    // in this query and are answered '0' so that the record keeps its shape.
    auto index_items = [&](bool avec_proprio_table) {
        std::vector<item> r = {{"owner", "sch.name"}, {"name", "tab.name + '.' + idx.name"}};
        if (avec_proprio_table) r.push_back({"table_owner", "sch.name"});
        r.insert(r.end(), {{"table_name", "tab.name"},
                           {"unique", "convert(varchar, idx.is_unique)"},
                           {"clust", "CASE idx.type WHEN 1 THEN '1' ELSE '0' END"},
                           {"i_dup_key", "convert(varchar, idx.ignore_dup_key)"},
                           {"a_dup_row", "'0'"},
                           {"i_dup_row", "'0'"}});
        return r;
    };
    const char* FGRP = " JOIN sys.filegroups fgrp ON fgrp.data_space_id = idx.data_space_id";
    std::vector<item> groupe = {{"owner", "sch.name"}, {"index_name", "tab.name + '.' + idx.name"}, {"groupname", "fgrp.name"},
                                {"grp_defaut", "convert(varchar, fgrp.is_default * 16)"}};
    // The same key and index entries as before, chosen by flags instead of status bits. There is
    // no segment entry, since these servers' list reads filegroups only.
    for (auto [cle, ind, fgrp, condition] :
         {std::tuple{"pk_sysindexe", "pidx_sysindexe", "pidx_fgrp_sysindexe", "idx.is_primary_key = 1"},
          {"uk_sysindexe", "uidx_sysindexe", "uidx_fgrp_sysindexe", "idx.is_unique_constraint = 1"}}) {
        poser(cle, {cle, cible_tsql_avec_membres({{"table_name", "tab.name"}, {"name", "tab.name + '.' + idx.name"}},
                                      cible_tsql_colonnes_index("sch.name + '.' + tab.name", "idx.index_id", 16)),
                    suite_index("", condition)});
        poser(ind, {ind, index_items(true), suite_index("", condition)});
        poser(fgrp, {fgrp, groupe, suite_index(FGRP, condition)});
    }
    // The first two tests avoid reading a key's index twice. Types 1 and 2 are the clustered and
    // nonclustered indexes; the heap row, type 0, and the special index kinds are left out.
    const char* INDEX_SEUL = "idx.is_primary_key = 0 AND idx.is_unique_constraint = 0 AND idx.type IN (1, 2) AND idx.is_hypothetical = 0";
    poser("idx_column", {"idx_column", cible_tsql_avec_membres({{"table_owner", "sch.name"}, {"table_name", "tab.name"}, {"name", "tab.name + '.' + idx.name"}},
                                                    cible_tsql_colonnes_index("sch.name + '.' + tab.name", "idx.index_id", 16)),
                         suite_index("", INDEX_SEUL)});
    poser("indexe", {"indexe", index_items(false), suite_index("", INDEX_SEUL)});
    poser("indexe_filegroup", {"indexe_filegroup", groupe, suite_index(FGRP, INDEX_SEUL)});
    // Two sources are needed: foreign_keys has the name and the delete and update actions, while
    // sysreferences has the fkey columns that the member items are built from. They meet on the
    // constraint's id. An action is passed on as its number, 0 for none and 1 for cascade.
    poser("fk_sysreference",
          {"fk_sysreference",
           cible_tsql_avec_membres({{"child_owner", "sch.name"},
                         {"c_tab_name", "tab.name"},
                         {"name", "fk.name + '.' + convert(varchar, ref.constid)"},
                         {"parent_owner", "psch.name"},
                         {"p_tab_name", "ptab.name"},
                         {"delete_action", "convert(varchar, fk.delete_referential_action)"},
                         {"update_action", "convert(varchar, fk.update_referential_action)"}},
                        cible_tsql_membres_cle("ref.fkeyid", "ref", "fkey", 16)),
           "FROM sys.foreign_keys fk JOIN sys.sysreferences ref ON ref.constid = fk.object_id JOIN sys.tables tab ON "
           "fk.parent_object_id = tab.object_id JOIN sys.schemas sch ON tab.schema_id = sch.schema_id JOIN sys.tables ptab ON "
           "fk.referenced_object_id = ptab.object_id JOIN sys.schemas psch ON ptab.schema_id = psch.schema_id WHERE "
           "$scope_table(tab.schema_id, tab.name)"});
    poser("procedure", {"procedure", {{"owner", "sch.name"}, {"name", "prc.name"}, {"text", "com.text"}},
                        "FROM sys.procedures prc JOIN sys.schemas sch ON prc.schema_id = sch.schema_id JOIN sys.syscomments com "
                        "ON com.id = prc.object_id WHERE $scope_proc(prc.schema_id, prc.name) ORDER BY prc.name, com.colid"});
    // As in anciennes, column number 0 marks a check on the table. The definition comes in a
    // single row, so no colid order is needed.
    poser("tab_check", {"tab_check", {{"table_name", "tab.name"}, {"name", "chk.name"}, {"category", "'0'"}, {"text", "chk.definition"}},
                        "FROM sys.check_constraints chk JOIN sys.tables tab ON chk.parent_object_id = tab.object_id WHERE "
                        "chk.parent_column_id = 0 AND $scope_table(tab.schema_id, tab.name)"});
    poser("col_check", {"col_check",
                        {{"table_name", "tab.name"}, {"name", "chk.name"}, {"col_name", "col_name(chk.parent_object_id, chk.parent_column_id)"},
                         {"category", "'0'"}, {"text", "chk.definition"}},
                        "FROM sys.check_constraints chk JOIN sys.tables tab ON chk.parent_object_id = tab.object_id WHERE "
                        "chk.parent_column_id <> 0 AND $scope_table(tab.schema_id, tab.name)"});
    poser("user_message", {"user_message",
                           {{"err_number", "convert(varchar, msg.error)"}, {"text", "msg.description"},
                            {"severity", "convert(varchar, msg.severity)"}},
                           "FROM master..sysmessages msg WHERE msg.error > 50000"});
    poser("user_message_cte", {"user_message_cte",
                               {{"table_name", "tab.name"}, {"cons_name", "obj.name"}, {"err_number", "convert(varchar, cns.error)"}},
                               "FROM sys.sysconstraints cns JOIN sys.tables tab ON tab.object_id = cns.id JOIN sys.objects obj ON "
                               "obj.object_id = cns.constid WHERE cns.error > 50000 AND $scope_table(tab.schema_id, tab.name)"});
    return d;
}

/* The records each list reads, in order ("column_vue": the columns of views). */
const char* const LISTE_42[] = {"database", "user", "data_device", "log_device", "segment", "link_seg_dev", "user_def_type",
                                "table", "table_segment", "view", "column", "column_def_val", "column_vue", "defaults",
                                "column_default", "user_def_type_def", "rule", "column_rule", "user_def_type_rule",
                                "ins_trigger", "upd_trigger", "del_trigger", "pk_syskey", "fk_syskey", "idx_column", "indexe",
                                "indexe_segment", "procedure", nullptr};
// The names must be keys of the map definitions_de returns, and the nullptr ends the list.
// Compared with 4.2, this adds what declared constraints need (keys with their indexes,
// references, checks) and user messages, while the older syskeys entries stay, as a 6.x database
// can hold both kinds of key.
const char* const LISTE_6X[] = {"database", "user", "data_device", "log_device", "segment", "link_seg_dev", "user_def_type",
                                "table", "table_segment", "view", "column", "column_def_val", "column_vue", "defaults",
                                "column_default", "user_def_type_def", "rule", "column_rule", "user_def_type_rule",
                                "ins_trigger", "upd_trigger", "del_trigger", "pk_sysindexe", "pidx_sysindexe",
                                "pidx_seg_sysindexe", "uk_sysindexe", "uidx_sysindexe", "uidx_seg_sysindexe",
                                "fk_sysreference", "pk_syskey", "fk_syskey", "idx_column", "indexe", "indexe_segment",
                                "procedure", "tab_check", "col_check", "user_message", "user_message_cte", nullptr};
// Filegroups and files replace the devices and segments, down to the entries for tables and
// indexes, and the two syskeys entries are gone.
const char* const LISTE_7[] = {"database", "user", "filegroup", "data_file", "log_file", "user_def_type", "table",
                               "table_filegroup", "view", "column", "column_def_val", "column_vue", "defaults",
                               "column_default", "user_def_type_def", "rule", "column_rule", "user_def_type_rule",
                               "ins_trigger", "upd_trigger", "del_trigger", "pk_sysindexe", "pidx_sysindexe",
                               "pidx_fgrp_sysindexe", "uk_sysindexe", "uidx_sysindexe", "uidx_fgrp_sysindexe",
                               "fk_sysreference", "idx_column", "indexe", "indexe_filegroup", "procedure", "tab_check",
                               "col_check", "user_message", "user_message_cte", nullptr};
// The list for 7 and 8 plus computed_column. This entry exists only in recentes, so it cannot be
// moved to an earlier list.
const char* const LISTE_2005[] = {"database", "user", "filegroup", "data_file", "log_file", "user_def_type", "table",
                                  "table_filegroup", "view", "column", "computed_column", "column_def_val", "column_vue",
                                  "defaults", "column_default", "user_def_type_def", "rule", "column_rule",
                                  "user_def_type_rule", "ins_trigger", "upd_trigger", "del_trigger", "pk_sysindexe",
                                  "pidx_sysindexe", "pidx_fgrp_sysindexe", "uk_sysindexe", "uidx_sysindexe",
                                  "uidx_fgrp_sysindexe", "fk_sysreference", "idx_column", "indexe", "indexe_filegroup",
                                  "procedure", "tab_check", "col_check", "user_message", "user_message_cte", nullptr};

/* The queries of a list: 4.2, 6.x, 7 and 8, 2005 on. */
cible_tsql_definitions definitions_de(int32_t liste)
{
    // One id stands for each list. ID_65 serves 6.0 as well and ID_7 serves 8, which works because
    // anciennes treats the members of each pair alike; a difference inside a pair would need a
    // list of its own.
    static const int32_t ID_DE_LISTE[] = {ID_42, ID_65, ID_7, ID_2005};
    // The argument must be from 0 to 3. List 3 goes to recentes, so the last id in the table only
    // keeps the positions aligned. srv_requetes turns away -1 before it can be used as an index.
    return liste == 3 ? recentes() : anciennes(ID_DE_LISTE[liste]);
}

/* Which list and which family a DBMS id reads. */
int32_t liste_pour(int32_t id)
{
    // The result indexes both NOMS and ID_DE_LISTE, so the three must change together. Ids 91, 92
    // and 115 all give 3; an id below 91 that is not named here, such as 50, gives -1.
    if (id == ID_42) return 0;
    if (id == ID_60 || id == ID_65) return 1;
    if (id == ID_7 || id == ID_8) return 2;
    return id >= ID_2005 ? 3 : -1;
}

/* ---- owners and objects of a live connection ---- */

const char* const OBJETS_6X[] = {
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'U' ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'V' ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'P' ORDER BY name",
};
// The order is tables, views, procedures, as in the other two arrays, and must stay the same in
// all three. The parameter is the owner's number, converted on the server so that it can be sent
// as text. dtproperties is the diagram tools' own table.
const char* const OBJETS_7[] = {
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'U' AND name <> 'dtproperties' ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'V' AND category <> 2 ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'P' AND category <> 2 ORDER BY name",
};
// The parameter is a schema id here, so this array goes with SCHEMAS and the two above with USERS;
// srv_connect has to choose both by the same generation.
const char* const OBJETS_2005[] = {
    "SELECT name FROM sys.tables WHERE schema_id = convert(INT, ?) AND type = 'U' AND name <> 'dtproperties' ORDER BY name",
    "SELECT name FROM sys.views WHERE schema_id = convert(INT, ?) AND type = 'V' ORDER BY name",
    "SELECT name FROM sys.procedures WHERE schema_id = convert(INT, ?) AND type = 'P' ORDER BY name",
};
// The number comes first and the name second. The number is what the object queries compare with
// uid.
const char* const USERS = "SELECT usr.uid, usr.name FROM sysusers usr WHERE usr.uid <> usr.gid ORDER BY usr.name";
// The built-in role schemas have the same number as the principal that owns them, such as 16384
// for db_owner, and the first test drops them. dbo is 1 on both sides and would drop out too,
// hence the second test.
const char* const SCHEMAS =
    "SELECT sch.schema_id, sch.name FROM sys.schemas sch WHERE sch.principal_id <> sch.schema_id\tOR schema_id = 1 ORDER BY sch.name";

void alerter(cible_descripteur* d, uint32_t entree) { cible_tsql_alerter(d, LISTE_MESSAGES, entree); }
std::string info(cible_descripteur* d, uint16_t type, int16_t taille) { return cible_tsql_info(d, type, taille); }

}  // namespace

// Turns the driver's version text into a DBMS id. inconnue is written on every path and must not
// be null; a null version is read as an empty text and ends up as unknown.
int32_t srv_dbms_id_de_version(const char* version, bool* inconnue)
{
    std::string v = version ? version : "";
    *inconnue = false;
    // The three oldest servers are searched for anywhere in the text, and before the major number
    // is looked at, because 6.0 and 6.5 differ only in the part after the point.
    if (v.find("4.2") != std::string::npos) return ID_42;
    if (v.find("6.0") != std::string::npos) return ID_60;
    if (v.find("6.5") != std::string::npos) return ID_65;
    // The part before the first point; with no point, find gives npos and the whole text is taken.
    std::string premier = v.substr(0, v.find('.'));
    // The keys have two digits, as ODBC writes versions: "08.00.0194" gives "08" and id 66,
    // "10.50.1600" gives "10" and id 92, whereas a plain "8.0" would match nothing.
    static const std::pair<const char*, int32_t> IDS[] = {{"07", '6'}, {"08", 'B'}, {"09", '['}, {"10", '\\'}, {"11", 's'}};
    for (auto [texte, id] : IDS)
        if (premier == texte) return id;
    *inconnue = true;
    // An unlisted version gets the same id as "11", so it is read through the "sys." views; only
    // the flag tells the two cases apart.
    return 's';
}

// Gives the queries for any id, not just the connected server's, which lets the scripts be written
// for 6.x from any descriptor. Returns null when the id has no list or the descriptor has no
// reverse records.
const rev_requete* const* srv_requetes(cible_descripteur* d, int32_t dbms_id)
{
    int32_t liste = liste_pour(dbms_id);
    if (liste < 0 || !d->rev.enregistrements) return nullptr;
    static const char* const* const NOMS[] = {LISTE_42, LISTE_6X, LISTE_7, LISTE_2005};
    return cible_tsql_requetes(d, liste, NOMS[liste], definitions_de);
}

// Returns 0 when the connection is not to SQL Server, 2 when a synchronisation meets another
// generation than the descriptor's, and 1 otherwise. On 1 the descriptor's owner query fits the
// server; the identification must come first, since every later choice depends on the id.
int32_t srv_connect(cible_descripteur* d)
{
    // Information types of ODBC's SQLGetInfo: the DBMS name, its version and the user name.
    constexpr uint16_t NOM_SGBD = 17, VERSION_SGBD = 18, UTILISATEUR = 47;
    if (info(d, NOM_SGBD, 240).find("Microsoft SQL Server") == std::string::npos) {
        alerter(d, MSG_NON_CONNECTE);
        return 0;
    }
    bool inconnue = false;
    int32_t id = srv_dbms_id_de_version(info(d, VERSION_SGBD, 240).c_str(), &inconnue);
    // An unknown version only warns: the id chosen for it is used from here on like any other.
    if (inconnue) alerter(d, MSG_VERSION_INCONNUE);
    std::string user = info(d, UTILISATEUR, 14);
    // Set before the generation is checked, so the user name is stored even when 2 is returned.
    // The copy is cut to one character less than the field.
    std::strncpy(srv_de(d)->user_connexion, user.c_str(), sizeof srv_de(d)->user_connexion - 1);
    // Without the synchronisation option the server decides and the descriptor takes its id. With
    // it the descriptor's id is fixed, and a server with another id is refused, even one that
    // reads the same list, such as 6.0 against 6.5.
    if (!(d->options & CIBLE_OPT_SYNCHRO)) {
        /* Another server generation gives other catalogue records: the kinds it can reverse follow
        ** the new id; a kind taken out before stays out. */
        if (id != d->dbms_id) {
            // Must be worked out before genres_offerts is replaced. With 1111 offered and 1011
            // chosen, the kind taken out is 0100; if the new server offers 0111, the choice
            // becomes 0011. A kind the new server adds is chosen from the start.
            uint32_t retires = d->rev.genres_offerts & ~d->rev.genres;
            d->rev.genres_offerts = srv_genres_rev(id);
            d->rev.genres = d->rev.genres_offerts & ~retires;
        }
        d->dbms_id = id;
    } else if (id != d->dbms_id) {
        // Leaves before the queries are touched, so the descriptor keeps its id and the SQL it
        // had.
        alerter(d, MSG_INCOMPATIBLE);
        return 2;
    }
    id = d->dbms_id;
    d->owner_list_sql = id >= ID_2005 ? SCHEMAS : USERS;
    // An id without a list still counts as connected, but rev.requetes and object_list_sql keep
    // their earlier values.
    if (liste_pour(id) < 0) return 1;
    d->rev.requetes = srv_requetes(d, id);
    // 4.2 is the exception: it gets its reverse queries above but leaves object_list_sql as it
    // was. The others take the array whose owner numbers match owner_list_sql.
    if (id != ID_42) d->object_list_sql = id >= ID_2005 ? OBJETS_2005 : (id == ID_7 || id == ID_8) ? OBJETS_7 : OBJETS_6X;
    return 1;
}

/* ---- the extraction scripts ------------------------------------------------------- */

int srv_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id)
{
    // The queries follow the dbms_id argument, not the descriptor's own id. In the command line,
    // -h-1 removes the column headings, -n the line numbers and prompts, and -w 8192 keeps a row
    // from being folded at the tool's default width; any of these would get mixed in with the
    // items of the extraction file.
    return cible_tsql_script_ecrire(d, flux, dbms_id, srv_requetes(d, dbms_id), "Microsoft SQL Server",
                                    "isql -h-1 -n -w 8192 -i <script> -o <file>");
}

void srv_gen_extract_script(cible_descripteur* d)
{
    /* The 6.0 files name the 6.0 server in their header, the 6.5 ones the 6.5 server. */
    static const cible_tsql_script FICHIERS[] = {{"Xtr60a.sql", ID_60}, {"Xtr60s.sql", ID_60}, {"Xtr65a.sql", ID_65},
                                                 {"Xtr65s.sql", ID_65}};
    // Both 6.x ids lead to the same list, so the queries in the 6.0 and 6.5 files are the same.
    // srv_script_ecrire is handed over as the writer and takes the server from its dbms_id
    // argument, so the files do not depend on the current connection.
    cible_tsql_scripts_generer(d, LISTE_FICHIERS, FICHIERS, std::size(FICHIERS), srv_script_ecrire);
}
