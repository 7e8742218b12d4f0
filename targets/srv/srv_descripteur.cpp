/*
** targets/srv/srv_descripteur.cpp  --  qor_srv's entry: the SQL Server target descriptor
**
** target_alloc_vars builds one descriptor per command: the Transact-SQL
** vocabulary (reserved words, data types, built-in functions), the tables
** the host drives generation and validation with (template functions and
** conditions, kind rows, generation order, validation rules), the
** comparison list, and the library's callbacks.  The DBMS id of the
** schema's target system chooses the variant (SQL Server 6.x to the
** current versions, and the two derived targets 109 and 120).
**
** Interface:  target_alloc_vars (exported)
*/
#include "targets/srv/srv_int.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Fills the descriptor through which the host drives one SQL Server command. target_alloc_vars
// allocates one block, then points its fields at two sorts of data: static tables shared by later
// calls (sorted vocabularies, delta rows, validation rules, generation orders) and lists resolved
// against the loaded meta-model, which live in the block itself. The DBMS id picks the variant of
// the shared tables, compared both by value and by threshold, so 54, 66, 109 and 120 are special
// cases inside ranges. Shared tables are built on first use and must not change afterwards,
// because earlier descriptors still point into them.
constexpr int32_t ID_6 = 54, ID_B = 66, ID_CROCHET = 91, ID_M = 109, ID_X = 120;

/* ---- vocabulary ---- */

const char* const MOTS_RESERVES[] = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "AVG", "BACKUP", "BEGIN", "BETWEEN", "BREAK",
    "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE", "COLLATE",
    "COLUMN", "COMMIT", "COMMITTED", "COMPUTE", "CONFIRM", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE",
    "CONTROLROW", "CONVERT", "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT",
    "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMMY", "DUMP", "ELSE", "END",
    "ERRLVL", "ERROREXIT", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE",
    "FILLFACTOR", "FLOPPY", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION", "GOTO",
    "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF", "IN", "INDEX",
    "INNER", "INSERT", "INTERSECT", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "KILL", "LEFT", "LEVEL", "LIKE",
    "LINENO", "LOAD", "MAX", "MERGE", "MIN", "MIRROREXIT", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL",
    "NULLIF", "OF", "OFF", "OFFSETS", "ON", "ONCE", "ONLY", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET",
    "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PERM", "PERMANENT", "PIPE", "PIVOT", "PLAN",
    "PRECISION", "PREPARE", "PRIMARY", "PRINT", "PRIVILEGES", "PROC", "PROCEDURE", "PROCESSEXIT", "PUBLIC",
    "RAISERROR", "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPEATABLE", "REPLICATION", "RESTORE",
    "RESTRICT", "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE",
    "SCHEMA", "SECURITYAUDIT", "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE", "SERIALIZABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS",
    "SUM", "SYB_IDENTITY", "SYB_RESTREE", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TAPE", "TEMP", "TEMPORARY",
    "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL",
    "UNCOMMITTED", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER", "VALUES", "VARYING",
    "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WORK", "WRITETEXT",
};

// The opening parenthesis is part of the entry for functions that take arguments, while niladic
// ones such as CURRENT_TIMESTAMP stand bare. GETDATE is listed both with and without a space
// before the parenthesis, as two separate texts.
const char* const FONCTIONS_SQL[] = {
    "CHAR(", "CONVERT(", "CURRENT_TIMESTAMP", "CURRENT_USER", "DATALENGTH(", "DATEADD(", "DATEDIFF(", "DATENAME(",
    "DATEPART(", "DAY(", "DB_ID(", "DB_NAME(", "GETDATE (", "GETDATE(", "GETUTCDATE(", "HOST_NAME(", "ISNULL(",
    "LEFT(", "LEN(", "LOWER(", "LTRIM(", "MONTH(", "NEWID(", "NULL", "OBJECT_ID(", "REPLACE(", "RIGHT(", "RTRIM(",
    "SESSION_USER", "SPACE(", "STR(", "SUBSTRING(", "SUSER_NAME(", "SUSER_SNAME(", "SYSTEM_USER", "UPPER(",
    "USER", "USER_NAME(", "YEAR(",
};

// types_pour finds rows here by exact strcmp, so a name respelled in this table must be respelled
// in its exclusion lists too, or the type slips into the older variants.
const cible_type_donnee TYPES_37[] = {
    {"BINARY", 0x1}, {"BINARY VARYING", 0x1}, {"CHAR", 0x9}, {"CHAR VARYING", 0x9}, {"CHARACTER", 0x9},
    {"CHARACTER VARYING", 0x9}, {"DATE", 0x8}, {"DATETIME", 0x8}, {"DATETIME2", 0x9}, {"DATETIMEOFFSET", 0x1},
    {"DATETIMN", 0x8}, {"DEC", 0x3}, {"DECIMAL", 0x3}, {"DECIMALN", 0x3}, {"FLOAT", 0x1}, {"FLOATN", 0x1},
    {"GEOGRAPHY", 0x20}, {"GEOMETRY", 0x20}, {"IMAGE", 0x20}, {"NATIONAL CHAR", 0x9}, {"NATIONAL CHAR VARYING", 0x9},
    {"NATIONAL CHARACTER", 0x9}, {"NATIONAL CHARACTER VARYING", 0x9}, {"NATIONAL TEXT", 0x28}, {"NCHAR", 0x9},
    {"NCHAR VARYING", 0x9}, {"NTEXT", 0x28}, {"NUMERIC", 0x3}, {"NUMERICN", 0x3}, {"NVARCHAR", 0x9},
    {"NVARCHAR(MAX)", 0x20}, {"SMALLDATETIME", 0x8}, {"TEXT", 0x28}, {"TIME", 0x9}, {"TIMESTAMP", 0x48},
    {"VARBINARY", 0x1}, {"VARCHAR", 0x9},
};

/* The 37-type list less the types of the later versions, and "BIT" (31 types); less four more for 6.x (27). */
std::vector<cible_type_donnee> types_pour(int32_t id)
{
    std::vector<cible_type_donnee> t;
    // 54 and 66 are tested by value because the numeric order of ids is not enough: 66 is above 54
    // yet takes the reduced list, whereas 91 or 109 takes the full one.
    if (id != ID_6 && id != ID_B && id >= ID_6) return {std::begin(TYPES_37), std::end(TYPES_37)};
    static const char* const RECENTS[] = {"DATE", "DATETIME2", "DATETIMEOFFSET", "GEOGRAPHY", "GEOMETRY", "NVARCHAR(MAX)", "TIME"};
    static const char* const ANCIENS[] = {"BINARY VARYING", "DEC", "NATIONAL TEXT", "NTEXT"};
    for (const cible_type_donnee& x : TYPES_37) {
        if (std::any_of(std::begin(RECENTS), std::end(RECENTS), [&](const char* n) { return std::strcmp(n, x.nom) == 0; })) continue;
        // This second filter applies below 54 only. For id 53 the count runs 37 - 7 - 4 = 26 rows,
        // and BIT makes 27; for 54 it runs 37 - 7 = 30, and BIT makes 31.
        if (id < ID_6 && std::any_of(std::begin(ANCIENS), std::end(ANCIENS), [&](const char* n) { return std::strcmp(n, x.nom) == 0; }))
            continue;
        t.push_back(x);
    }
    // BIT goes in at the end, out of alphabetical order, so the caller must sort the list before
    // it is searched.
    t.push_back({"BIT", 0x20});
    return t;
}

/* Tables are searched by halves with letters compared case blind: sorted that way once. */
struct tables_triees {
    // The vectors own the arrays whose data() pointers go into descriptors, so nothing may be
    // added to or removed from them once built.
    std::vector<const char*> mots, fonctions;
    std::vector<cible_type_donnee> types[3];
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          fonctions(cible_mots_tries(FONCTIONS_SQL, std::size(FONCTIONS_SQL)))
    {
        // One sample id stands for each variant: 91 for the full list, 54 for 54 and 66, and 53
        // for whatever lies below 54. The positions 0, 1 and 2 are the ones target_alloc_vars uses
        // to index types, so the two must change together.
        const int32_t ids[3] = {ID_CROCHET, ID_6, ID_6 - 1};
        for (int i = 0; i < 3; ++i) {
            types[i] = types_pour(ids[i]);
            cible_types_trier(types[i]);
        }
    }
};
const tables_triees& triees()
{
    // A function-local static is built once, on the first call, and lasts until the program ends,
    // which lets descriptors keep bare pointers into it.
    static const tables_triees t;
    return t;
}

/* ---- tables the host drives generation with ---- */

const cible_fonction FONCTIONS[] = {
    {"srv_device_number", reinterpret_cast<uintptr_t>(&srv_device_number)},
    {"fn_verif_ii_dom_cons", reinterpret_cast<uintptr_t>(&fn_verif_ii_dom_cons)},
    {"fn_verif_ii_col_dom", reinterpret_cast<uintptr_t>(&fn_verif_ii_col_dom)},
    {"srv_col_rule_name", reinterpret_cast<uintptr_t>(&srv_col_rule_name)},
    {"srv_fk_name", reinterpret_cast<uintptr_t>(&srv_fk_name)},
    {"srv_index_name", reinterpret_cast<uintptr_t>(&srv_index_name)},
    {"srv_default_name", reinterpret_cast<uintptr_t>(&srv_default_name)},
    {"srv_rule_name", reinterpret_cast<uintptr_t>(&srv_rule_name)},
    {"srv_act_cat", reinterpret_cast<uintptr_t>(&srv_act_cat)},
    {"srv_get_dom_name", reinterpret_cast<uintptr_t>(&srv_get_dom_name)},
    {"fn_prt_option_cr", reinterpret_cast<uintptr_t>(&fn_prt_option_cr)},
    {"fn_prt_option_dr", reinterpret_cast<uintptr_t>(&fn_prt_option_dr)},
    {"target_get_type", cible_service_offset(CS_TEMPL_TYPE_LONGUEUR)},
    {"target_get_min_max_val", cible_service_offset(CS_TEMPL_CHECK_PLAGE)},
    {"target_quote_val", cible_service_offset(CS_TEMPL_VALEUR_LITERALE)},
    {"target_get_owner", cible_service_offset(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"srv_check_migr_col", reinterpret_cast<uintptr_t>(&srv_check_migr_col)},
    {"srv_get_language", reinterpret_cast<uintptr_t>(&srv_get_language)},
    {"srv_get_comment", reinterpret_cast<uintptr_t>(&srv_get_comment)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// The position in this list matches the case number in srv_get_cond: gen_pk is 0, index_ok is 8,
// srv_synchro is 11. Inserting a name in the middle shifts the later ones, so add new names just
// before the closing null and give them the next case number.
const char* const CONDITIONS[] = {"gen_pk",   "gen_ak", "gen_fk",  "gen_check", "gen_index",  "gen_col_ok",
                                  "lower_kw", "appl_lang", "index_ok", "sql_7",  "temp_table", "srv_synchro", nullptr};

/* Generation order: 12 rows, or 13 with kind 0 (schemas through their users) after the databases. */
const cible_ordre_generation ORDRE_12[] = {
    {CIBLE_FILE, nullptr},         {CIBLE_DATABASE, nullptr},          {CIBLE_TABLESPACE, nullptr},
    {CIBLE_DOMAINE, srv_gen_user_data_type}, {CIBLE_TABLE, nullptr},   {CIBLE_PROCEDURE, nullptr},
    {CIBLE_TRIGGER, nullptr},      {CIBLE_VUE, nullptr},               {CIBLE_RULE, srv_gen_rule},
    {CIBLE_DEFAUT, srv_gen_default}, {CIBLE_MESSAGE, srv_gen_error_msg}, {CIBLE_SYSKEYS, srv_gen_syskeys},
};
// Same steps as ORDRE_12 with the user row inserted third. A step added to one order normally
// belongs in the other as well; the row counts are taken with std::size, so they follow by
// themselves.
const cible_ordre_generation ORDRE_13[] = {
    {CIBLE_FILE, nullptr},         {CIBLE_DATABASE, nullptr},          {CIBLE_USER, nullptr},
    {CIBLE_TABLESPACE, nullptr},   {CIBLE_DOMAINE, srv_gen_user_data_type}, {CIBLE_TABLE, nullptr},
    {CIBLE_PROCEDURE, nullptr},    {CIBLE_TRIGGER, nullptr},           {CIBLE_VUE, nullptr},
    {CIBLE_RULE, srv_gen_rule},    {CIBLE_DEFAUT, srv_gen_default},    {CIBLE_MESSAGE, srv_gen_error_msg},
    {CIBLE_SYSKEYS, srv_gen_syskeys},
};

/* The kind rows of the recent versions (ids from 91 up). */
std::vector<cible_table_delta> lignes_recentes()
{
    // Kinds that get no assignment below keep an empty row. The table is indexed by kind, so its
    // size must cover the highest kind used here and in variantes.
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    t[CIBLE_USER] = {"cr_schema", "dr_schema", "rename_object", nullptr, nullptr, 0};
    t[CIBLE_DATABASE] = {"cr_database_i", "dr_database_i", nullptr, nullptr, nullptr, 0};
    t[CIBLE_FILE] = {nullptr, nullptr, nullptr, nullptr, srv_delta_database_file, 0};
    t[CIBLE_STOGROUP] = {nullptr, nullptr, nullptr, nullptr, srv_delta_database_filegroup, 0};
    t[CIBLE_DOMAINE] = {nullptr, nullptr, "rename_object", nullptr, srv_delta_modify_domain, 0};
    t[CIBLE_TABLE] = {"create_table_step1", "drop_table", "rename_object", nullptr, srv_delta_gen_table, 4};
    t[CIBLE_COLONNE] = {"add_column", nullptr, "rename_col", nullptr, srv_delta_modify_col_def, 4};
    // Both index kinds get the same row here; variantes then clears the second one for the ids up
    // to 54.
    t[CIBLE_INDEX] = t[CIBLE_INDEX_2] = {"create_index", "drop_index", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_CLE_PRIMAIRE] = {"add_pk_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_UNIQUE] = {"add_uk_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_ETRANGERE] = {"add_fk_cons", "alt_drop_fk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CHECK] = {"add_ck_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, nullptr, 3};
    t[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_TRIGGER] = {"create_trig", "drop_trig", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_VUE] = {"create_view", "drop_view", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_RULE] = {nullptr, nullptr, "rename_object", nullptr, srv_delta_rule, 0};
    t[CIBLE_DEFAUT] = {nullptr, nullptr, "rename_object", nullptr, srv_delta_default, 0};
    t[CIBLE_MESSAGE] = {nullptr, nullptr, nullptr, nullptr, srv_delta_err_msg, 0};
    return t;
}

// One table of kind rows per family of ids, each a copy of the recent rows with some replaced or
// emptied. Starting from the copy means that a change in lignes_recentes reaches all six, unless
// the constructor overrides that row.
struct variantes {
    std::vector<cible_table_delta> lignes[6];
    variantes()
    {
        std::vector<cible_table_delta> r = lignes_recentes();
        lignes[5] = r;
        /* below 54: devices and segments, no schemas, no second index row */
        lignes[0] = r;
        // Assigning {} empties the row, so the kind keeps its place in the table but has neither
        // template names nor a callback. Erasing it from the vector instead would shift the later
        // kinds and break indexing by kind.
        lignes[0][CIBLE_USER] = {};
        lignes[0][CIBLE_FILE] = {"create_device", "drop_device", nullptr, nullptr, srv_delta_modify_device, 0};
        lignes[0][CIBLE_STOGROUP] = {};
        lignes[0][CIBLE_TABLESPACE] = {"create_segment", "drop_segment", nullptr, nullptr, nullptr, 0};
        lignes[0][CIBLE_INDEX_2] = {};
        lignes[1] = r;                                   /* 54 */
        lignes[1][CIBLE_USER] = {};
        lignes[1][CIBLE_INDEX_2] = {};
        lignes[2] = r;                                   /* 66 */
        lignes[2][CIBLE_USER] = {};
        lignes[3] = r;                                   /* 109 */
        // These are raw kind numbers. Thirteen rows are emptied for 109, against four for 120
        // below; kinds 1, 21, 22 and 23 are in both lists.
        for (int32_t k : {0, 1, 2, 3, 6, 10, 15, 17, 18, 19, 21, 22, 23}) lignes[3][size_t(k)] = {};
        lignes[4] = r;                                   /* 120 */
        for (int32_t k : {1, 21, 22, 23}) lignes[4][size_t(k)] = {};
    }
};
const cible_table_delta* lignes_pour(int32_t id)
{
    static const variantes v;
    // The numbers are the positions filled in the constructor of variantes. Id 53 gives 0, 66
    // gives 2, and 92 or 115, having no case of its own, falls through to 5.
    int i = id < ID_6 ? 0 : id == ID_6 ? 1 : id == ID_B ? 2 : id == ID_M ? 3 : id == ID_X ? 4 : 5;
    return v.lignes[i].data();
}

/* Validation rules, by kind; the shared name space is the library's word 598. */
std::vector<cible_valid_regle> regles()
{
    // The rules receive the offset of noms_valides, not an address. That way a single static rule
    // table can serve successive descriptors, each with its own name space.
    return cible_tsql_regles(uint32_t(offsetof(srv_descripteur, noms_valides)));
}
const cible_valid_regle* regles_statiques()
{
    // Keeping the vector static keeps the pointer handed to the descriptor valid after this call
    // returns.
    static const std::vector<cible_valid_regle> r = regles();
    return r.data();
}


// Bound as a reference so that the array's length is kept: std::size needs it for the block's
// layout and for the fill call.
const auto& COMPARAISONS = CIBLE_TSQL_COMPARAISONS;
// Each attribute to watch has its own bit, eleven in all from 0x1 to 0x400. Entity and attribute
// are given by name and matched to the loaded meta-model in target_alloc_vars. A new row needs an
// unused bit.
const cible_ligne_attr BITS[] = {
    {"file", "size", 0x1},         {"colonne", "val_defaut", 0x2}, {"colonne", "le_rule", 0x4},
    {"domaine", "le_rule", 0x8},   {"colonne", "le_defaut", 0x10}, {"domaine", "le_defaut", 0x20},
    {"colonne", "null_poss", 0x40}, {"file", "maxsize", 0x80},     {"file", "growth", 0x100},
    {"colonne", "longueur", 0x200}, {"colonne", "nb_decimale", 0x400},
};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_srv {
    // The descriptor must stay first: target_alloc_vars casts the pointer it gets from the
    // allocator straight to bloc_srv. The two arrays after it have one slot more than their source
    // lists.
    srv_descripteur s;
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

}  // namespace

// The first two masks differ in bit 0 alone, which 91, 92 and 115 have and 54 and 66 lack. The
// third, for the remaining ids, 53, 109 and 120 among them, has bit 4 in place of bit 3 and adds
// bit 25.
uint32_t srv_genres_rev(int32_t id)
{
    return (id == ID_CROCHET || id == 92 || id == 115) ? 0xEEF2CF : (id == ID_6 || id == ID_B) ? 0xEEF2CE : 0x2EEF2D6;
}

extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t dbms_id, int32_t version, char*)
{
    // The size passed is that of the whole block, not of the descriptor alone, so that the bit and
    // comparison lists share its allocation. A failed allocation ends the call before any field is
    // written.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_srv), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_srv*>(d);
    int32_t id = int32_t(dbms_id);
    const tables_triees& t = triees();
    // Square brackets are the Transact-SQL delimiters for quoted identifiers.
    cible_guillemets_poser('[', ']');

    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    // Follows the order of ids in tables_triees: 53 takes list 2, 54 and 66 take list 1, and 91
    // takes list 0.
    const std::vector<cible_type_donnee>& types = t.types[id < ID_6 ? 2 : (id == ID_6 || id == ID_B) ? 1 : 0];
    d->data_types = types.data();
    d->nb_data_types = int32_t(types.size());
    d->sql_functions = t.fonctions.data();
    d->nb_sql_functions = int32_t(t.fonctions.size());

    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = srv_get_cond;
    d->main_forward_proc = srv_main_forward_proc;
    d->forward_option_proc = srv_forward_option_proc;
    d->reverse_option_proc = srv_reverse_option_proc;
    d->synchro_option_proc = srv_synchro_option_proc;
    d->validate = srv_validate;
    d->delta_before_gen = srv_delta_before_gen;
    d->delta_after_gen = srv_delta_after_gen;
    // Below 54 the callback stays null, so code that uses this field has to test it first.
    d->rename_object = id >= ID_6 ? srv_rename_object : nullptr;

    // These two lists are filled for each descriptor, since they depend on the meta-model handed
    // to this call, unlike the static tables above.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS, std::size(COMPARAISONS), b->cmp);
    d->synchro_cmp = b->cmp;

    // 0xE00040 is bits 6, 21, 22 and 23. Id 120 keeps bit 6 alone and 109 starts with none, in
    // step with variantes, which empties kinds 21 to 23 for both and kind 6 for 109. srv_get_cond
    // reads these flags.
    d->gen_flags = id == ID_X ? 0x40 : id == ID_M ? 0 : 0xE00040;
    d->delta_table = lignes_pour(id);
    // 54 and 66 stay on the twelve-step order, which agrees with their emptied user row. The table
    // and its count are chosen by the same test and must stay paired.
    bool treize = id >= ID_CROCHET || id == ID_M || id == ID_X;
    d->gen_steps = treize ? ORDRE_13 : ORDRE_12;
    d->nb_gen_steps = treize ? int32_t(std::size(ORDRE_13)) : int32_t(std::size(ORDRE_12));

    cible_portees_poser(d);
    d->user_expr = "user_id()";
    d->user_expr_type = 5;
    // SQL Server allowed 30 characters in an identifier before 7.0 and allows 128 since.
    d->max_name_len = d->max_owner_len = id < ID_6 ? 30 : 128;
    // The bound includes 54 here, unlike the strict tests nearby: 54 gets 0x8A and 66 gets 0x88,
    // the difference being bit 0x2.
    d->options2 = id <= ID_6 ? 0x8A : 0x88;
    d->clustered_kw = "CLUSTERED";

    d->rev.mot_occurrence = "vq_occurrence";
    d->rev.fin_item = "_vq_e_o_t_";
    d->rev.flags = 0x10;
    d->rev.genres = d->rev.genres_offerts = srv_genres_rev(id);
    d->extract_vers = srv_extract_vers;
    d->connect = srv_connect;
    d->gen_extract_script = srv_gen_extract_script;
    srv_rev_remplir(d, ctx, metas);

    // The template functions and srv_get_cond read their entities and attributes from this member,
    // so it has to be filled before the descriptor is returned.
    srv_meta_remplir(ctx, b->s.m);
    return d;
}
