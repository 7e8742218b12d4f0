/*
** targets/syb/syb_descripteur.cpp  --  qor_syb's entry: the Sybase target descriptor
**
** target_alloc_vars builds one descriptor per command: the Transact-SQL
** vocabulary of Sybase (reserved words, data types, built-in functions),
** the tables the host drives generation and validation with (template
** functions and conditions, kind rows, generation order, validation
** rules), the comparison list, and the library's callbacks.  Every Sybase
** version gets the same descriptor: what differs between versions is read
** at run time (the "v_115" condition, the connection's query list).
**
** Interface:  target_alloc_vars (exported)
*/
#include "targets/syb/syb_int.h"

#include <iterator>
#include <vector>

namespace {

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

// The opening parenthesis is part of the entry, which distinguishes a call from a column of the
// same name, and is why GETDATE is listed with and without a space. USER stands alone because
// Transact-SQL uses it without parentheses.
const char* const FONCTIONS_SQL[] = {
    "CHAR(", "COL_NAME(", "CONVERT(", "DATENAME(", "DB_NAME(", "GETDATE (", "GETDATE(", "HOST_NAME(", "INDEX_COL(",
    "INTTOHEX(", "ISNULL(", "LOWER(", "LTRIM(", "OBJECT_NAME(", "REPLICATE(", "REVERSE(", "RIGHT(", "RTRIM(",
    "SOUNDEX(", "SPACE(", "STR(", "STUFF(", "SUBSTRING(", "SUSER_NAME(", "UPPER(", "USER", "USER_NAME(",
};

/* Transact-SQL's types as the older servers have them: no types of the later SQL Server versions. */
const cible_type_donnee TYPES[] = {
    {"BINARY", 0x1}, {"BIT", 0x20}, {"CHAR", 0x9}, {"CHAR VARYING", 0x9}, {"CHARACTER", 0x9},
    {"CHARACTER VARYING", 0x9}, {"DATETIME", 0x8}, {"DATETIMN", 0x8}, {"DECIMAL", 0x3}, {"DECIMALN", 0x3},
    {"FLOAT", 0x1}, {"FLOATN", 0x1}, {"IMAGE", 0x20}, {"NATIONAL CHAR", 0x9}, {"NATIONAL CHAR VARYING", 0x9},
    {"NATIONAL CHARACTER", 0x9}, {"NATIONAL CHARACTER VARYING", 0x9}, {"NCHAR", 0x9}, {"NCHAR VARYING", 0x9},
    {"NUMERIC", 0x3}, {"NUMERICN", 0x3}, {"NVARCHAR", 0x9}, {"SMALLDATETIME", 0x8}, {"TEXT", 0x28},
    {"TIMESTAMP", 0x48}, {"VARBINARY", 0x1}, {"VARCHAR", 0x9},
};

/* Tables are searched by halves with letters compared case blind: sorted that way once. */
struct tables_triees {
    // The word vectors hold pointers to the literals above, not copies of the text, while the
    // types are copied so that they can be sorted without touching the constant table.
    std::vector<const char*> mots, fonctions;
    std::vector<cible_type_donnee> types;
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          fonctions(cible_mots_tries(FONCTIONS_SQL, std::size(FONCTIONS_SQL))), types(std::begin(TYPES), std::end(TYPES))
    {
        // The two word lists come back sorted from cible_mots_tries; the types are sorted in place
        // here. New entries may thus be added to the source tables in any position.
        cible_types_trier(types);
    }
};
// Built at the first call and kept until the process ends. Descriptors hold pointers into these
// vectors, so they must not be changed or resized afterwards, which the const reference enforces.
const tables_triees& triees()
{
    static const tables_triees t;
    return t;
}

/* ---- tables the host drives generation with ---- */

const cible_fonction FONCTIONS[] = {
    {"syb_device_number", reinterpret_cast<uintptr_t>(&syb_device_number)},
    {"fn_verif_ii_dom_cons", reinterpret_cast<uintptr_t>(&fn_verif_ii_dom_cons)},
    {"fn_verif_ii_col_dom", reinterpret_cast<uintptr_t>(&fn_verif_ii_col_dom)},
    {"syb_col_rule_name", reinterpret_cast<uintptr_t>(&syb_col_rule_name)},
    {"syb_fk_name", reinterpret_cast<uintptr_t>(&syb_fk_name)},
    {"syb_index_name", reinterpret_cast<uintptr_t>(&syb_index_name)},
    {"syb_default_name", reinterpret_cast<uintptr_t>(&syb_default_name)},
    {"syb_rule_name", reinterpret_cast<uintptr_t>(&syb_rule_name)},
    {"syb_act_cat", reinterpret_cast<uintptr_t>(&syb_act_cat)},
    {"syb_get_dom_name", reinterpret_cast<uintptr_t>(&syb_get_dom_name)},
    {"fn_prt_option_cr", reinterpret_cast<uintptr_t>(&fn_prt_option_cr)},
    {"fn_prt_option_dr", reinterpret_cast<uintptr_t>(&fn_prt_option_dr)},
    {"target_get_type", cible_service_offset(CS_TEMPL_TYPE_LONGUEUR)},
    {"target_get_min_max_val", cible_service_offset(CS_TEMPL_CHECK_PLAGE)},
    {"target_quote_val", cible_service_offset(CS_TEMPL_VALEUR_LITERALE)},
    {"target_get_owner", cible_service_offset(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"syb_check_migr_col", reinterpret_cast<uintptr_t>(&syb_check_migr_col)},
    {"syb_get_language", reinterpret_cast<uintptr_t>(&syb_get_language)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// Ended by nullptr because the descriptor receives no count for this list, nor for FONCTIONS;
// ORDRE, in contrast, has no end entry and its size is passed in nb_gen_steps.
const char* const CONDITIONS[] = {"gen_pk",   "gen_ak",    "gen_fk",   "gen_check",  "gen_index", "gen_col_ok",
                                  "lower_kw", "appl_lang", "index_ok", "temp_table", "v_115",     "syb_synchro", nullptr};

/* Generation order: devices before databases, the library's generators for its own kinds. */
const cible_ordre_generation ORDRE[] = {
    {CIBLE_FILE, nullptr},         {CIBLE_DATABASE, nullptr},          {CIBLE_TABLESPACE, nullptr},
    {CIBLE_DOMAINE, syb_gen_user_data_type}, {CIBLE_TABLE, nullptr},   {CIBLE_PROCEDURE, nullptr},
    {CIBLE_TRIGGER, nullptr},      {CIBLE_VUE, nullptr},               {CIBLE_RULE, syb_gen_rule},
    {CIBLE_DEFAUT, syb_gen_default}, {CIBLE_MESSAGE, syb_gen_error_msg}, {CIBLE_SYSKEYS, syb_gen_syskeys},
};

/* The kind rows: devices and segments, no schemas, no filegroups, one index row. */
std::vector<cible_table_delta> lignes()
{
    // Rows are placed by kind, so the order of the assignments does not matter, and a kind without
    // one, such as CIBLE_SYSKEYS, keeps a default row. The vector must be sized first, since
    // operator[] does not extend it.
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    // In these rows the first two strings name the create and drop templates and the third the
    // rename template; the fifth place takes a function of the library for changes that a template
    // cannot express alone. A null means the row supplies nothing for that action.
    t[CIBLE_DATABASE] = {"cr_database_i", "dr_database_i", nullptr, nullptr, nullptr, 0};
    t[CIBLE_FILE] = {"create_device", "drop_device", nullptr, nullptr, syb_delta_modify_device, 0};
    t[CIBLE_TABLESPACE] = {"create_segment", "drop_segment", nullptr, nullptr, nullptr, 0};
    // Create and drop are null for user data types, as they are for rules, defaults and messages:
    // ORDRE gives these kinds generators written in the library, and the function in this row
    // handles their changes.
    t[CIBLE_DOMAINE] = {nullptr, nullptr, "rename_object", nullptr, syb_delta_modify_domain, 0};
    t[CIBLE_TABLE] = {"create_table_step1", "drop_table", "rename_object", nullptr, syb_delta_gen_table, 4};
    t[CIBLE_COLONNE] = {"add_column", nullptr, "rename_col", nullptr, syb_delta_modify_col_def, 4};
    t[CIBLE_INDEX] = {"create_index", "drop_index", "rename_object", nullptr, nullptr, 2};
    // Primary keys, unique keys and checks share one drop template, so an edit to
    // alt_drop_pk_uk_cons affects all three rows; foreign keys have a template of their own.
    t[CIBLE_CLE_PRIMAIRE] = {"add_pk_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_UNIQUE] = {"add_uk_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_ETRANGERE] = {"add_fk_cons", "alt_drop_fk_cons", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CHECK] = {"add_ck_cons", "alt_drop_pk_uk_cons", nullptr, nullptr, syb_delta_modify_const, 3};
    t[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_TRIGGER] = {"create_trig", "drop_trig", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_VUE] = {"create_view", "drop_view", "rename_object", nullptr, nullptr, 2};
    t[CIBLE_RULE] = {nullptr, nullptr, "rename_object", nullptr, syb_delta_rule, 0};
    t[CIBLE_DEFAUT] = {nullptr, nullptr, "rename_object", nullptr, syb_delta_default, 0};
    t[CIBLE_MESSAGE] = {nullptr, nullptr, nullptr, nullptr, syb_delta_err_msg, 0};
    return t;
}
const cible_table_delta* lignes_statiques()
{
    // Built once and shared by the descriptors, which keep the raw pointer from data(). It remains
    // valid because the vector is static and const.
    static const std::vector<cible_table_delta> t = lignes();
    return t.data();
}

/* Validation rules, by kind; the shared name space is the library's word 598. */
std::vector<cible_valid_regle> regles()
{
    // The rules locate the set of names by its byte offset from the start of syb_descripteur, not
    // by a pointer, so one static list serves any descriptor. Moving noms_valides within the
    // structure is harmless after a full rebuild.
    return cible_tsql_regles(uint32_t(offsetof(syb_descripteur, noms_valides)));
}
const cible_valid_regle* regles_statiques()
{
    static const std::vector<cible_valid_regle> r = regles();
    return r.data();
}


// A reference keeps the array type, so std::size still gives the number of entries; a plain
// pointer would lose it, and both bloc_srv and target_alloc_vars need it.
const auto& COMPARAISONS = CIBLE_TSQL_COMPARAISONS;
// Each attribute has a bit of its own, so one mask can record several changes: a column whose
// default value and nullability both change is 0x2 + 0x80 = 0x82. The next free bit is 0x200.
const cible_ligne_attr BITS[] = {
    {"file", "size", 0x1},         {"colonne", "val_defaut", 0x2}, {"colonne", "le_rule", 0x4},
    {"domaine", "le_rule", 0x8},   {"colonne", "le_defaut", 0x10}, {"domaine", "le_defaut", 0x20},
    {"contrainte", "le_msg_erreur", 0x40}, {"colonne", "null_poss", 0x80}, {"table", "nb_partitions", 0x100},
};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_srv {
    // Has to stay the first member: target_alloc_vars converts the descriptor pointer straight to
    // a bloc_srv pointer, and the offset in regles counts from the same address.
    syb_descripteur s;
    // One entry more than the table in each array, as the descriptor receives them without a count
    // and the reader needs an end to stop at.
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

/* The kinds a reverse offers: databases, devices, segments, user data types, tables, indexes, keys, checks,
** procedures, triggers, views, rules, defaults, messages. */
constexpr uint32_t GENRES_REV = 0xEEF2D6;

}  // namespace

// Exported with C linkage so that the host can find it by its plain name. It returns null if the
// block cannot be allocated. Static tables are shared between descriptors; the attribute bits and
// the comparison list are filled for each one, since they depend on the metas passed in.
extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t, int32_t version, char*)
{
    // The size is that of the whole block, not of the descriptor: the two arrays behind it are
    // written further down and would otherwise land outside the allocation.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_srv), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_srv*>(d);
    const tables_triees& t = triees();
    /* Sybase reads names in double quotes (with quoted_identifier on, which the script's header sets). */
    cible_guillemets_poser('"', '"');

    // No table is copied: the descriptor points into the static vectors, and the counts are taken
    // from those same vectors so that pointer and length agree.
    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    d->data_types = t.types.data();
    d->nb_data_types = int32_t(t.types.size());
    d->sql_functions = t.fonctions.data();
    d->nb_sql_functions = int32_t(t.fonctions.size());

    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = syb_get_cond;
    d->main_forward_proc = syb_main_forward_proc;
    d->forward_option_proc = syb_forward_option_proc;
    d->reverse_option_proc = syb_reverse_option_proc;
    d->synchro_option_proc = syb_synchro_option_proc;
    d->validate = syb_validate;
    d->delta_before_gen = syb_delta_before_gen;
    d->delta_after_gen = syb_delta_after_gen;

    // The names in BITS are resolved against the loaded meta-model into the block's own array, so
    // the pointer stored next lives exactly as long as the descriptor.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS, std::size(COMPARAISONS), b->cmp);
    d->synchro_cmp = b->cmp;

    d->gen_flags = 0xE00040;
    d->delta_table = lignes_statiques();
    d->gen_steps = ORDRE;
    d->nb_gen_steps = int32_t(std::size(ORDRE));

    cible_portees_poser(d);
    // user_id() returns the number of the current user, which can be compared directly with the
    // uid columns that the catalogue queries select and filter on.
    d->user_expr = "user_id()";
    d->user_expr_type = 5;
    // 30 characters is the identifier limit of the older Sybase servers. It is applied whatever
    // the version, and to owner names as well as object names.
    d->max_name_len = d->max_owner_len = 30;
    d->options2 = 0x8A;
    d->clustered_kw = "CLUSTERED";

    d->rev.mot_occurrence = "vq_occurrence";
    // The mark that closes each item in an extraction file. Files already extracted contain it, so
    // a different value would leave them unreadable.
    d->rev.fin_item = "_vq_e_o_t_,";
    d->rev.flags = 0x10;
    // The kinds offered and the kinds selected start from the same mask, so a kind added to
    // GENRES_REV is both available and chosen at the outset.
    d->rev.genres = d->rev.genres_offerts = GENRES_REV;
    d->extract_vers = syb_extract_vers;
    // The query list depends on the server's version, so it is left to syb_connect, which sets
    // d->rev.requetes once a connection exists.
    d->connect = syb_connect;
    d->gen_extract_script = syb_gen_extract_script;
    syb_rev_remplir(d, ctx, metas);

    syb_meta_remplir(ctx, b->s.m, b->s.mp);
    return d;
}
