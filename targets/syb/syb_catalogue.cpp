/*
** targets/syb/syb_catalogue.cpp  --  qor_syb's catalogue access: the connection check, the catalogue
**                                    queries of each Sybase generation, the extraction scripts
**
** Every Sybase server keeps devices and segments in master..sysdevices,
** sysusages and syssegments, and its objects in sysobjects and its
** neighbours; the generations differ by what they record: 4.x has no
** declared keys or checks, 10 and 11.0 have them, 11.5 partitions its
** tables, 11.9 on keeps row and fill options on its indexes.  Each
** generation has its list of queries, one per record of the reverse table;
** the live reverse runs the list of the connected server, and the
** extraction scripts are the 10, 11.0 and 11.5 lists written out for the
** server's own query tool.
**
** Names from the user's scope reach the queries only through the "$scope"
** macros, which the host's expander turns into conditions whose names are
** string literals; nothing here puts a name into SQL text.
**
** Why the scripts select three columns per item (its name, its value, the
** end-of-item marker) and concatenate nothing: the older servers cut a
** concatenated text at 255 characters; and the query tools print the
** columns of a row side by side, blanks between, which is what the
** extraction file's items are.
**
** Interface (syb_int.h):  syb_connect, syb_gen_extract_script, syb_requetes, syb_script_ecrire,
**                         syb_dbms_id_de_version
** Calls:  sql_alloc_stmt ... sql_free_stmt, the host's query hook and marker expander (words 104, 105),
**         cible_tsql_requetes, cible_tsql_alerter, cible_tsql_info, cible_tsql_scripts_generer
*/
#include "targets/syb/syb_int.h"

#include "repository/api/rev.h"
#include "repository/sql/dc.h"
#include "targets/common/cible_rev.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// alerter always uses this list, and the enum values below are entries in it, so a new alert needs
// an MSG_ number that matches its place in the list.
constexpr uint32_t LISTE_MESSAGES = 21691;
constexpr uint32_t LISTE_FICHIERS = 3026;
enum : uint32_t { MSG_NON_CONNECTE = 0, MSG_INCOMPATIBLE = 2, MSG_VERSION_INCONNUE = 3 };
/* The query lists: 4.x, 10 and 11.0, 11.5, 11.9 on. */
enum : int32_t { L_4 = 0, L_10 = 1, L_115 = 2, L_119 = 3 };

/* ---- the queries ---------------------------------------------------------------- */

using item = cible_tsql_item;
using definition = cible_tsql_definition;

/* A number as text, "" for null: the records take an empty value as nothing to store. */
std::string texte(const std::string& expression) { return "convert(varchar, " + expression + ")"; }

/* The queries of a list.  No CASE: 4.x and 10 do not have it; "1" for the clustered index (id 1)
** comes from the position in "10". */
std::map<std::string, definition> requetes_de(int32_t liste)
{
    // These two flags let one set of query texts serve the four lists. Where a generation lacks a
    // column, the item stays in the select with a constant ('' or '0') in its place, so a record
    // has the same items in the same order whichever server answers.
    bool v4 = liste == L_4, options_index = liste >= L_119;
    std::map<std::string, definition> d;
    // The key is the name the LISTE_ arrays use and is not always the record's name: "column_vue"
    // is stored under its own key but fills the record "column". Using a key twice would replace
    // the first query without a word.
    auto poser = [&](const std::string& cle, definition x) { d[cle] = std::move(x); };
    // Shared by "column" and "column_vue", so columns of tables and of views arrive in the same
    // shape. Any FROM clause used with it has to define the aliases obj, col and typ.
    auto colonne = [&]() {
        // Flags are taken out of col.status by masking and dividing, which gives 1 or 0 without
        // CASE. With a status of 136 (128 + 8), null_poss is 8 / 8 = 1 and ident is 128 / 128 = 1;
        // with 8, ident is 0. The sequence is colid times ten, so column 3 gets 30 and there is
        // room between neighbours.
        return std::vector<item>{{"table_name", "obj.name"},
                                 {"name", "col.name"},
                                 {"seq", "convert(varchar, col.colid * 10)"},
                                 {"type_name", "typ.name"},
                                 {"length", texte("col.length")},
                                 {"prec", v4 ? "''" : texte("col.prec")},
                                 {"scale", v4 ? "''" : texte("col.scale")},
                                 {"null_poss", "convert(varchar, (col.status & 8) / 8)"},
                                 {"ident", v4 ? "'0'" : "convert(varchar, (col.status & 128) / 128)"}};
    };
    poser("database", {"database", {{"name", "db_name()"}}, ""});
    // Groups live in sysusers too, as rows whose uid equals their gid; the inequality keeps them
    // out of the list of users. The scope macro gets the owner alone here, since there is no
    // object name to test.
    poser("user", {"user", {{"name", "usr.name"}}, "FROM sysusers usr WHERE usr.uid <> usr.gid AND $scope_table(usr.uid) ORDER BY usr.name"});
    // Bit 4 of segmap marks a fragment that holds the log, and Transact-SQL binds & tighter than
    // =, so the test reads (segmap & 4) = 0, unlike C. A fragment with segmap 7 carries data and
    // log together and goes under log_device. The size counts 2 KB pages, 512 to the megabyte: low
    // 0 and high 5119 give 5120 / 512 = 10.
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
    // segmap has one bit per segment number, so power(2, seg.segment) is the bit to test: a
    // fragment with segmap 11 (8 + 2 + 1) belongs to segments 0, 1 and 3. The device is the one
    // whose page range contains the start of the fragment, as sysusages holds no device name.
    poser("link_seg_dev", {"link_seg_dev", {{"seg_name", "seg.name"}, {"dev_name", "dev.name"}},
                           "FROM syssegments seg, master..sysusages usg, master..sysdevices dev WHERE usg.dbid = db_id() AND "
                           "(usg.segmap & power(2, seg.segment)) <> 0 AND usg.vstart BETWEEN dev.low AND dev.high AND "
                           "dev.cntrltype = 0"});
    // User types are numbered above 100. Several system types can share one physical type, so the
    // join on type alone would return a user type once for each of them; taking the smallest
    // usertype leaves a single base type. If usertypes 2 and 18 have the same physical type, 2 is
    // the one reported.
    poser("user_def_type", {"user_def_type",
                            {{"name", "typ.name"},
                             {"bt_name", "btyp.name"},
                             {"length", texte("typ.length")},
                             {"prec", v4 ? "''" : texte("typ.prec")},
                             {"scale", v4 ? "''" : texte("typ.scale")},
                             {"allownulls", "convert(varchar, typ.allownulls)"},
                             {"ident", v4 ? "'0'" : texte("typ.ident")},
                             {"usertype", "convert(varchar, typ.usertype)"}},
                            "FROM systypes typ, systypes btyp WHERE typ.usertype > 100 AND btyp.type = typ.type AND "
                            "btyp.usertype < 100 AND btyp.usertype = (SELECT min(b2.usertype) FROM systypes b2 WHERE "
                            "b2.type = typ.type) ORDER BY typ.name"});
    poser("table", {"table", {{"owner", "usr.name"}, {"name", "obj.name"}},
                    "FROM sysobjects obj, sysusers usr WHERE obj.type = 'U' AND obj.uid = usr.uid AND "
                    "$scope_table(obj.uid, obj.name) ORDER BY obj.name"});
    /* A table of one partition is not partitioned. */
    poser("table_part", {"table_part", {{"owner", "usr.name"}, {"name", "obj.name"}, {"nb_part", "convert(varchar, count(*))"}},
                         "FROM sysobjects obj, sysusers usr, syspartitions prt WHERE obj.type = 'U' AND obj.uid = usr.uid AND "
                         "prt.id = obj.id AND $scope_table(obj.uid, obj.name) GROUP BY usr.name, obj.name HAVING count(*) > 1"});
    // indid 0 is the row of a table without a clustered index and 1 is the clustered index, which
    // holds the data itself; the segment of that row is where the table lies. Without the test,
    // the segments of the other indexes would be reported as the table's.
    poser("table_segment", {"table_segment", {{"seg_name", "seg.name"}, {"owner", "usr.name"}, {"table_name", "obj.name"}},
                            "FROM sysobjects obj, sysusers usr, sysindexes idx, syssegments seg WHERE obj.type = 'U' AND "
                            "obj.uid = usr.uid AND idx.id = obj.id AND idx.indid < 2 AND idx.segment = seg.segment AND "
                            "$scope_table(obj.uid, obj.name)"});
    // syscomments cuts a long text into numbered pieces, so one view can return several rows, each
    // repeating the owner and the name. Ordering by com.colid after the name keeps the pieces in
    // sequence; any query here that selects com.text depends on the same ordering.
    poser("view", {"view", {{"owner", "usr.name"}, {"name", "obj.name"}, {"select", "com.text"}},
                   "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'V' AND obj.uid = usr.uid AND "
                   "com.id = obj.id AND $scope_view(obj.uid, obj.name) ORDER BY obj.name, com.colid"});
    poser("column", {"column", colonne(),
                     "FROM sysobjects obj, syscolumns col, systypes typ WHERE obj.type = 'U' AND col.id = obj.id AND "
                     "typ.usertype = col.usertype AND $scope_table(obj.uid, obj.name) ORDER BY obj.name, col.colid"});
    // Same items as "column" with two changes: the object type, and $scope_view in place of
    // $scope_table. It needs a key of its own because a user may limit tables and views
    // differently.
    poser("column_vue", {"column", colonne(),
                         "FROM sysobjects obj, syscolumns col, systypes typ WHERE obj.type = 'V' AND col.id = obj.id AND "
                         "typ.usertype = col.usertype AND $scope_view(obj.uid, obj.name) ORDER BY obj.name, col.colid"});
    /* A default declared with its column is a default object of the server's: its text tells them apart. */
    poser("column_def_val", {"column_def_val", {{"table_name", "obj.name"}, {"col_name", "col.name"}, {"value", "com.text"}},
                             "FROM sysobjects obj, syscolumns col, syscomments com WHERE obj.type = 'U' AND col.id = obj.id "
                             "AND col.cdefault <> 0 AND com.id = col.cdefault AND $scope_table(obj.uid, obj.name) ORDER BY "
                             "obj.name, col.name, com.colid"});
    // The name is built as owner.name, exactly as in column_default and user_def_type_def, so that
    // a link can be matched to the default it points at; change the form in one and the others
    // must follow. There is no scope macro, so defaults are read whatever tables were chosen.
    poser("defaults", {"defaults", {{"name", "usr.name + '.' + obj.name"}, {"text", "com.text"}},
                       "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'D' AND obj.uid = usr.uid AND "
                       "com.id = obj.id ORDER BY obj.name, com.colid"});
    // A check constraint is also an object of type 'R', so without this condition it would be read
    // here as a rule and again by tab_check or col_check. 4.x has no sysconstraints table, and
    // naming it there would make the query fail, hence the empty condition.
    std::string sans_contrainte = v4 ? "" : " AND NOT EXISTS (SELECT * FROM sysconstraints cns WHERE cns.constrid = obj.id)";
    poser("rule", {"rule", {{"name", "usr.name + '.' + obj.name"}, {"text", "com.text"}},
                   "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'R' AND obj.uid = usr.uid AND "
                   "com.id = obj.id" + sans_contrainte + " ORDER BY obj.name, com.colid"});
    // A column without a default has 0 in cdefault, which matches no object, so the join drops it
    // without a further test. The scope applies to the table and not to the owner of the default.
    poser("column_default", {"column_default", {{"table_name", "obj.name"}, {"col_name", "col.name"}, {"name", "usr.name + '.' + def.name"}},
                             "FROM sysobjects obj, syscolumns col, sysobjects def, sysusers usr WHERE obj.type = 'U' AND "
                             "col.id = obj.id AND def.id = col.cdefault AND def.type = 'D' AND usr.uid = def.uid AND "
                             "$scope_table(obj.uid, obj.name)"});
    poser("user_def_type_def", {"user_def_type_def", {{"typ_name", "typ.name"}, {"name", "usr.name + '.' + def.name"}},
                                "FROM systypes typ, sysobjects def, sysusers usr WHERE typ.usertype > 100 AND def.id = "
                                "typ.tdefault AND usr.uid = def.uid"});
    // Despite its name, syscolumns.domain holds the id of the rule bound to the column. The name
    // has the owner.name form of the "rule" record, which is what ties the two together.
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
        // A table has one trigger id per event. With instrig and updtrig both 500 and deltrig 600,
        // trigger 500 comes once from the insert query, the update query drops it as equal to
        // instrig, and 600 comes from the delete query. The usr join follows the table's uid, so
        // the owner item is the table's owner.
        std::string t = std::string("FROM sysobjects obj, sysobjects trg, sysusers usr, syscomments com WHERE obj.type = 'U' AND ") +
            condition + " AND usr.uid = obj.uid AND com.id = trg.id AND $scope_table(obj.uid, obj.name) ORDER BY trg.name, com.colid";
        poser(nom, {nom, {{"owner", "usr.name"}, {"table_name", "obj.name"}, {"name", "trg.name"}, {"text", "com.text"}}, t});
    }
    // suite_index completes this text: it finds " WHERE" to insert more tables before it, and puts
    // its condition straight after the final "AND ". Both have to stay in place when the text is
    // edited.
    const char* DE_INDEX = "FROM sysobjects obj, sysusers usr, sysindexes idx WHERE obj.type = 'U' AND usr.uid = obj.uid AND "
                           "idx.id = obj.id AND ";
    // The table_owner item is added for the indexes behind keys (pidx_ and uidx_) and left out for
    // the plain "indexe" record. The index name is prefixed with its table's, because in one
    // database two tables may each have an index of the same name.
    auto index_items = [&](bool avec_proprio_table) {
        std::vector<item> r = {{"owner", "usr.name"}, {"name", "obj.name + '.' + idx.name"}};
        if (avec_proprio_table) r.push_back({"table_owner", "usr.name"});
        // clust picks a character of '10' by position: for indid 1, sign(0) + 1 is 1 and gives
        // '1'; for indid 3, sign(2) + 1 is 2 and gives '0'. The status flags are divided by their
        // own bit, so a status of 66 (64 + 2) gives unique 1 and a_dup_row 1.
        r.insert(r.end(), {{"table_name", "obj.name"},
                           {"unique", "convert(varchar, (idx.status & 2) / 2)"},
                           {"clust", "substring('10', sign(idx.indid - 1) + 1, 1)"},
                           {"i_dup_key", "convert(varchar, idx.status & 1)"},
                           {"a_dup_row", "convert(varchar, (idx.status & 64) / 64)"},
                           {"i_dup_row", "convert(varchar, (idx.status & 4) / 4)"},
                           {"maxrowpage", options_index ? texte("idx.maxrowsperpage") : "''"},
                           {"fillfact", options_index ? texte("idx.fill_factor") : "''"}});
        return r;
    };
    // de_plus has to begin with a comma, as it goes directly after "sysindexes idx": ",
    // syssegments seg" gives "sysindexes idx, syssegments seg WHERE". The condition is joined by
    // AND on both sides, so one containing OR would need its own parentheses or it would escape
    // the table join and the scope.
    auto suite_index = [&](const char* de_plus, const std::string& condition) {
        std::string s = DE_INDEX;
        if (*de_plus) s.replace(s.find(" WHERE"), 0, de_plus);
        return s + condition + " AND $scope_table(obj.uid, obj.name)";
    };
    // Declared keys are enforced by indexes, which sysindexes marks with 2048 for a primary key
    // and 4096 for a unique one. Each pass writes three queries over the same rows: the key with
    // its members, the options of its index, and the segment the index is on.
    for (auto [cle, idx, seg, statut] :
         {std::tuple{"pk_sysindexe", "pidx_sysindexe", "pidx_seg_sysindexe", "(idx.status & 2048) <> 0"},
          {"uk_sysindexe", "uidx_sysindexe", "uidx_seg_sysindexe", "(idx.status & 4096) <> 0"}}) {
        poser(cle, {cle, cible_tsql_avec_membres({{"table_name", "obj.name"}, {"name", "obj.name + '.' + idx.name"}},
                                      cible_tsql_colonnes_index("usr.name + '.' + obj.name", "idx.indid", 16)),
                    suite_index("", statut)});
        poser(idx, {idx, index_items(true), suite_index("", statut)});
        poser(seg, {seg, {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"seg_name", "seg.name"}},
                    suite_index(", syssegments seg", std::string(statut) + " AND seg.segment = idx.segment")});
    }
    // 6144 is 2048 + 4096, so indexes already read as primary or unique keys in the loop above are
    // not read again as plain ones. The range of indid leaves out 0, the row of an unindexed
    // table, and 255, the row of its text and image pages.
    const char* INDEX_SEUL = "idx.indid BETWEEN 1 AND 250 AND (idx.status & 6144) = 0 AND (idx.status2 & 2) = 0";
    // The flag tests are dropped for 4.x. LISTE_4 reads none of the _sysindexe records either, so
    // there is no second reading to prevent.
    const char* INDEX_SEUL_4 = "idx.indid BETWEEN 1 AND 250";
    const char* seul = v4 ? INDEX_SEUL_4 : INDEX_SEUL;
    poser("idx_column", {"idx_column", cible_tsql_avec_membres({{"table_owner", "usr.name"}, {"table_name", "obj.name"}, {"name", "obj.name + '.' + idx.name"}},
                                                    cible_tsql_colonnes_index("usr.name + '.' + obj.name", "idx.indid", 16)),
                         suite_index("", seul)});
    poser("indexe", {"indexe", index_items(false), suite_index("", seul)});
    poser("indexe_segment", {"indexe_segment", {{"owner", "usr.name"}, {"index_name", "obj.name + '.' + idx.name"}, {"seg_name", "seg.name"}},
                             suite_index(", syssegments seg", std::string(seul) + " AND seg.segment = idx.segment")});
    // The constraint id is appended to the name, so constraint fk_a with id 1234 becomes fk_a.1234
    // and two constraints of one name stay apart. tableid is the referencing table and reftabid
    // the referenced one; the scope tests the first, so the parent may lie outside it.
    poser("fk_sysreference",
          {"fk_sysreference",
           cible_tsql_avec_membres({{"c_tab_name", "obj.name"},
                         {"name", "cns.name + '.' + convert(varchar, ref.constrid)"},
                         {"parent_owner", "pusr.name"},
                         {"p_tab_name", "pobj.name"}},
                        cible_tsql_membres_cle("ref.tableid", "ref", "fokey", 16)),
           "FROM sysreferences ref, sysobjects obj, sysobjects pobj, sysusers pusr, sysobjects cns WHERE obj.id = ref.tableid "
           "AND pobj.id = ref.reftabid AND pusr.uid = pobj.uid AND cns.id = ref.constrid AND $scope_table(obj.uid, obj.name)"});
    // syskeys records keys that were documented by procedure and not declared: type 1 is a primary
    // key, type 2 a foreign key. They carry no name, so a fixed one is supplied. syskeys has the
    // columns key1 to key8, against fokey1 to fokey16 in sysreferences, hence 8 members here.
    poser("pk_syskey", {"pk_syskey", cible_tsql_avec_membres({{"table_name", "obj.name"}, {"name", "'syskey'"}}, cible_tsql_membres_cle("kys.id", "kys", "key", 8)),
                        "FROM syskeys kys, sysobjects obj WHERE kys.type = 1 AND obj.id = kys.id AND obj.type = 'U' AND "
                        "$scope_table(obj.uid, obj.name)"});
    // A name is made from the parent, so a key that refers to table client is called fk_client.
    // depid is the referenced table.
    poser("fk_syskey", {"fk_syskey",
                        cible_tsql_avec_membres({{"owner", "usr.name"}, {"table_name", "obj.name"}, {"comb_name", "'fk_' + pobj.name"},
                                      {"r_tab_name", "pobj.name"}},
                                     cible_tsql_membres_cle("kys.id", "kys", "key", 8)),
                        "FROM syskeys kys, sysobjects obj, sysobjects pobj, sysusers usr WHERE kys.type = 2 AND obj.id = kys.id "
                        "AND pobj.id = kys.depid AND usr.uid = obj.uid AND $scope_table(obj.uid, obj.name)"});
    poser("procedure", {"procedure", {{"owner", "usr.name"}, {"name", "obj.name"}, {"text", "com.text"}},
                        "FROM sysobjects obj, sysusers usr, syscomments com WHERE obj.type = 'P' AND usr.uid = obj.uid AND "
                        "com.id = obj.id AND $scope_proc(obj.uid, obj.name) ORDER BY obj.name, com.colid"});
    /* Check constraints are kept as rules that sysconstraints marks (status 128). */
    for (auto [nom, colonne_c] : {std::pair{"tab_check", "cns.colid = 0"}, {"col_check", "cns.colid <> 0"}}) {
        std::vector<item> items = {{"table_name", "obj.name"}, {"name", "chk.name"}};
        // A colid of 0 marks a check declared on the table, and any other value is the column it
        // belongs to. The column name therefore exists in the second pass alone, and it is
        // inserted before category and text to keep the record's item order.
        if (std::strcmp(nom, "col_check") == 0) items.push_back({"col_name", "col_name(obj.id, cns.colid)"});
        items.insert(items.end(), {{"category", "'0'"}, {"text", "com.text"}});
        poser(nom, {nom, items,
                    std::string("FROM sysobjects obj, sysobjects chk, sysconstraints cns, syscomments com WHERE obj.type = 'U' "
                                "AND cns.tableid = obj.id AND cns.constrid = chk.id AND (cns.status & 128) = 128 AND ") +
                        colonne_c + " AND com.id = chk.id AND $scope_table(obj.uid, obj.name) ORDER BY chk.name, com.colid"});
    }
    // From the 11.9 list on, messages stored for a particular language are left out, so a number
    // translated several times is not returned once per language.
    std::string langue = liste >= L_119 ? " AND msg.langid IS NULL" : "";
    poser("user_message", {"user_message", {{"err_number", "convert(varchar, msg.error)"}, {"text", "msg.description"}},
                           "FROM sysusermessages msg WHERE msg.error >= 20000" + langue + " ORDER BY msg.error"});
    // cns.error is the number of the message bound to the constraint. It has the same lower bound
    // as user_message, so links and messages cover the same range of numbers.
    poser("user_message_cte", {"user_message_cte",
                               {{"table_name", "obj.name"}, {"cons_name", "chk.name"}, {"err_number", "convert(varchar, cns.error)"}},
                               "FROM sysconstraints cns, sysobjects obj, sysobjects chk WHERE cns.error >= 20000 AND obj.id = "
                               "cns.tableid AND chk.id = cns.constrid AND $scope_table(obj.uid, obj.name)"});
    // The map holds all the queries whichever list was asked for, even those on tables that 4.x
    // does not have; the LISTE_ arrays decide which ones are used. A name added to an array
    // therefore needs an entry here.
    return d;
}

/* The records each list reads, in order ("column_vue": the columns of views). */
const char* const LISTE_4[] = {"database", "user", "data_device", "log_device", "segment", "link_seg_dev", "user_def_type",
                               "table", "table_segment", "view", "column", "column_def_val", "column_vue", "defaults",
                               "column_default", "user_def_type_def", "rule", "column_rule", "user_def_type_rule",
                               "ins_trigger", "upd_trigger", "del_trigger", "pk_syskey", "fk_syskey", "idx_column", "indexe",
                               "indexe_segment", "procedure", nullptr};
// Adds to the 4.x list the declared keys, references, checks and user messages. The syskeys
// records remain, since a database may still have keys recorded that way. defaults and rule stand
// before the records that bind them to columns and types; nullptr ends the list.
const char* const LISTE_10[] = {"database", "user", "data_device", "log_device", "segment", "link_seg_dev", "user_def_type",
                                "table", "table_segment", "view", "column", "column_def_val", "column_vue", "defaults",
                                "column_default", "user_def_type_def", "rule", "column_rule", "user_def_type_rule",
                                "ins_trigger", "upd_trigger", "del_trigger", "pk_sysindexe", "pidx_sysindexe",
                                "pidx_seg_sysindexe", "uk_sysindexe", "uidx_sysindexe", "uidx_seg_sysindexe",
                                "fk_sysreference", "pk_syskey", "fk_syskey", "idx_column", "indexe", "indexe_segment",
                                "procedure", "tab_check", "col_check", "user_message", "user_message_cte", nullptr};
// LISTE_10 with table_part after table. The 11.9 queries use these names too, so a record added
// here is read from both lists of servers.
const char* const LISTE_115[] = {"database", "user", "data_device", "log_device", "segment", "link_seg_dev", "user_def_type",
                                 "table", "table_part", "table_segment", "view", "column", "column_def_val", "column_vue",
                                 "defaults", "column_default", "user_def_type_def", "rule", "column_rule",
                                 "user_def_type_rule", "ins_trigger", "upd_trigger", "del_trigger", "pk_sysindexe",
                                 "pidx_sysindexe", "pidx_seg_sysindexe", "uk_sysindexe", "uidx_sysindexe",
                                 "uidx_seg_sysindexe", "fk_sysreference", "pk_syskey", "fk_syskey", "idx_column", "indexe",
                                 "indexe_segment", "procedure", "tab_check", "col_check", "user_message",
                                 "user_message_cte", nullptr};

/* Which list and which family a DBMS id reads. */
int32_t liste_pour(int32_t id)
{
    // The result indexes NOMS in syb_requetes, and -1 has to be caught before that. A new server
    // id without a case here ends up with no queries at all.
    switch (id) {
    case SYB_ID_4: return L_4;
    case SYB_ID_10:
    case SYB_ID_11: return L_10;
    case SYB_ID_115: return L_115;
    case SYB_ID_119:
    case SYB_ID_12:
    case SYB_ID_125:
    case SYB_ID_15: return L_119;
    default: return -1;
    }
}

/* ---- owners and objects of a live connection ---- */

const char* const OBJETS[] = {
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'U' ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'V' ORDER BY name",
    "SELECT name FROM sysobjects WHERE uid = convert(INT, ?) AND type = 'P' ORDER BY name",
};
// The uid in the first column is the value that the OBJETS queries compare with their parameter;
// their convert(INT, ?) lets it be bound as text. Groups are left out by the same uid and gid test
// as in the "user" query.
const char* const USERS = "SELECT usr.uid, usr.name FROM sysusers usr WHERE usr.uid <> usr.gid ORDER BY usr.name";

void alerter(cible_descripteur* d, uint32_t entree) { cible_tsql_alerter(d, LISTE_MESSAGES, entree); }
std::string info(cible_descripteur* d, uint16_t type, int16_t taille) { return cible_tsql_info(d, type, taille); }

// A warning counts as success, as servers often send an informational message with a valid result.
// No data does not, so a fetch without a row is a failure.
bool reussi(sql_retour r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

/* The server's version text: "select @@version" on a statement of its own; false when it cannot be read. */
bool version_lire(cible_descripteur* d, std::string* texte)
{
    auto c = static_cast<sql_connexion*>(d->connection);
    if (!c) return false;
    sql_stmt* s = nullptr;
    // The guard is declared after the allocation has succeeded, so it has a real statement to drop
    // on each later return, failures included.
    if (!reussi(sql_alloc_stmt(c, &s)) || !s) return false;
    struct fin {
        sql_stmt* s;
        ~fin() { sql_free_stmt(s, SQL_DROP); }
    } garde{s};
    // The buffer is zeroed and its size is passed as one less, 511, so the last byte stays 0 and
    // the text can be read as a C string even when the server fills the buffer.
    std::vector<char> b(512, 0);
    sql_len indicateur = 0;
    // The || chain stops at the first failing step, so no fetch follows a failed execute and the
    // null indicator is looked at after a value was read. On failure the caller's string is left
    // untouched.
    if (!reussi(sql_exec_direct(s, "select @@version", SQL_NTS)) || !reussi(sql_fetch(s)) ||
        !reussi(sql_get_data(s, 1, SQL_C_CHAR, b.data(), sql_len(b.size() - 1), &indicateur)) ||
        indicateur == SQL_NULL_DATA)
        return false;
    *texte = b.data();
    return true;
}

}  // namespace

// Turns the server's name and version text into a DBMS id. A null version is treated as an empty
// text, finds no match and comes back as SYB_ID_15 with *inconnue true; inconnue itself must point
// to a bool, since it is written on every path.
int32_t syb_dbms_id_de_version(const char* serveur, const char* version, bool* inconnue)
{
    /* The text between the first two "/" ("Adaptive Server Enterprise/12.5.4/EBF .../..."), where the
    ** version is and nothing else (an EBF number would read as one); a text without "/" is searched whole. */
    std::string v = version ? version : "";
    // In "Adaptive Server Enterprise/12.5.4/EBF" the slashes are at 26 and 33, so substr(27, 6)
    // leaves "12.5.4". With a single slash, everything after it is kept.
    size_t a = v.find('/');
    if (a != std::string::npos) {
        size_t b = v.find('/', a + 1);
        v = v.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    }
    auto contient = [&](const char* t) { return v.find(t) != std::string::npos; };
    *inconnue = false;
    bool ase = serveur && strcasecmp(serveur, "Adaptive Server Enterprise") == 0;
    // The first match wins and the test is a plain substring search, so longer versions must stand
    // before those they contain. "12.5.4" contains "12.5", "12" and "4", and it gets SYB_ID_125
    // because that row comes first; "4" has to remain last.
    static const std::pair<const char*, int32_t> SQL_SERVER[] = {{"15", SYB_ID_15}, {"12.5", SYB_ID_125}, {"12", SYB_ID_12},
                                                                 {"11.9", SYB_ID_119}, {"11.5", SYB_ID_115}, {"11", SYB_ID_11},
                                                                 {"10", SYB_ID_10}, {"4", SYB_ID_4}};
    // Under this product name a version 11 that is not 11.9 is an 11.5, so "11.5.1" matches "11"
    // and gives SYB_ID_115, while "11.0.3" from a "SQL Server" gives SYB_ID_11 through the other
    // table.
    static const std::pair<const char*, int32_t> ASE[] = {{"15", SYB_ID_15}, {"12.5", SYB_ID_125}, {"12", SYB_ID_12},
                                                          {"11.9", SYB_ID_119}, {"11", SYB_ID_115}};
    if (ase) {
        for (auto [t, id] : ASE)
            if (contient(t)) return id;
    } else {
        for (auto [t, id] : SQL_SERVER)
            if (contient(t)) return id;
    }
    *inconnue = true;
    return SYB_ID_15;
}

// Gives the queries for a server id, for the live reverse and for the scripts alike. The result is
// null when the id belongs to no list or when the descriptor has no record table yet, so callers
// have to allow for it.
const rev_requete* const* syb_requetes(cible_descripteur* d, int32_t dbms_id)
{
    int32_t liste = liste_pour(dbms_id);
    if (liste < 0 || !d->rev.enregistrements) return nullptr;
    // Indexed by the L_ values. 11.9 reads the same records as 11.5, so LISTE_115 appears twice,
    // but the list number still reaches requetes_de, which then adds the index options and the
    // language test.
    static const char* const* const NOMS[] = {LISTE_4, LISTE_10, LISTE_115, LISTE_115};
    return cible_tsql_requetes(d, liste, NOMS[liste], requetes_de);
}

// Returns 0 when the server is not a Sybase one, 2 when a synchronisation meets a server of
// another version, and 1 when the descriptor is ready for the reverse. On 0 and 2 the query lists
// have not been set.
int32_t syb_connect(cible_descripteur* d)
{
    constexpr uint16_t NOM_SGBD = 17;
    std::string serveur = info(d, NOM_SGBD, 240);
    // Sybase's servers have gone by both names, and syb_dbms_id_de_version uses the same name to
    // choose its table. An empty or different name stops here, before any statement is sent.
    if (strcasecmp(serveur.c_str(), "SQL Server") != 0 && strcasecmp(serveur.c_str(), "Adaptive Server Enterprise") != 0) {
        alerter(d, MSG_NON_CONNECTE);
        return 0;
    }
    std::string version;
    /* A version that cannot be read leaves the id the schema's target system gave. */
    int32_t id = d->dbms_id;
    if (version_lire(d, &version)) {
        bool inconnue = false;
        id = syb_dbms_id_de_version(serveur.c_str(), version.c_str(), &inconnue);
        if (inconnue) alerter(d, MSG_VERSION_INCONNUE);
    }
    // Outside a synchronisation the connected server decides the id, even when an unknown version
    // was taken as SYB_ID_15. In a synchronisation the schema's id stands and a difference is
    // refused; a version that could not be read leaves id equal to it and passes.
    if (!(d->options & CIBLE_OPT_SYNCHRO)) {
        d->dbms_id = id;
    } else if (id != d->dbms_id) {
        alerter(d, MSG_INCOMPATIBLE);
        return 2;
    }
    id = d->dbms_id;
    d->owner_list_sql = USERS;
    d->object_list_sql = OBJETS;
    // The descriptor's queries are replaced when a list exists for the id; otherwise the earlier
    // pointer stays in place and the connection still succeeds.
    if (const rev_requete* const* q = syb_requetes(d, id)) d->rev.requetes = q;
    return 1;
}

/* ---- the extraction scripts ------------------------------------------------------- */

int syb_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id)
{
    // Uses the same lookup as the live connection, so a change to a query reaches both. In the
    // isql command, -b suppresses the column headings and -w 8192 widens the line so that long
    // rows are not wrapped at the default width.
    return cible_tsql_script_ecrire(d, flux, dbms_id, syb_requetes(d, dbms_id), "Sybase",
                                    "isql -b -w 8192 -i <script> -o <file>");
}

void syb_gen_extract_script(cible_descripteur* d)
{
    /* Each file names in its header the server generation whose queries it holds. */
    static const cible_tsql_script FICHIERS[] = {{"Xtr10a.sql", SYB_ID_10},   {"Xtr10s.sql", SYB_ID_10},
                                                 {"Xtr11a.sql", SYB_ID_11},   {"Xtr11s.sql", SYB_ID_11},
                                                 {"Xtr115a.sql", SYB_ID_115}, {"Xtr115s.sql", SYB_ID_115}};
    // syb_script_ecrire is handed over as a callback that takes a stream and a server id, the id
    // being the one paired with the file name in the table.
    cible_tsql_scripts_generer(d, LISTE_FICHIERS, FICHIERS, std::size(FICHIERS), syb_script_ecrire);
}
