/*
** targets/ter/ter_descripteur.cpp  --  qor_ter's entry: the Teradata target descriptor
**
** target_alloc_vars builds one descriptor for every Teradata version: the
** vocabulary (reserved words, data types, built-in function words), the
** tables the host drives generation, validation and synchronisation with,
** the comparison list, the reverse records and the library's callbacks.
** The DBMS id the host passes is not read here: the connection, or the
** header of an extraction file, puts the version's id in the record.
**
** Interface:  target_alloc_vars (exported)
*/
#include "targets/ter/ter_int.h"

#include "targets/common/cible_ti.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace {

/* Sorted as Teradata lists them; FUSION stands between FUNCTION and GE. */
const char* const MOTS_RESERVES[] = {
    "ABORT", "ABORTSESSION", "ABS", "ACCESS_LOCK", "ACCOUNT", "ACOS", "ACOSH", "ADD", "ADD_MONTHS", "ADMIN", "AFTER",
    "AGGREGATE", "ALIAS", "ALL", "ALLOCATE", "ALTER", "AMP", "AND", "ANSIDATE", "ANY", "ARE", "ARGLPAREN", "ARRAY",
    "AS", "ASC", "ASENSITIVE", "ASIN", "ASINH", "ASYMMETRIC", "AT", "ATAN", "ATAN2", "ATANH", "ATOMIC",
    "AUTHORIZATION", "AVE", "AVERAGE", "AVG", "BEFORE", "BEGIN", "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOOLEAN",
    "BOTH", "BT", "BUT", "BY", "BYTE", "BYTEINT", "BYTES", "CALL", "CALLED", "CARDINALITY", "CASCADED", "CASE",
    "CASESPECIFIC", "CASE_N", "CAST", "CD", "CEIL", "CEILING", "CHAR", "CHAR2HEXINT", "CHARACTER", "CHARACTERS",
    "CHARACTER_LENGTH", "CHARS", "CHAR_LENGTH", "CHECK", "CHECKPOINT", "CLASS", "CLOB", "CLOSE", "CLUSTER", "CM",
    "COALESCE", "COLLATE", "COLLATION", "COLLECT", "COLUMN", "COMMENT", "COMMIT", "COMPRESS", "CONDITION", "CONNECT",
    "CONSTRAINT", "CONSTRUCTOR", "CONSUME", "CONTINUE", "CONVERT", "CONVERT_TABLE_HEADER", "CORR", "CORRESPONDING",
    "COS", "COSH", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CS", "CSUM", "CT", "CUBE", "CUME_DIST",
    "CURRENT", "CURRENT_DATE", "CURRENT_DEFAULT_TRANSFORM_GROUP", "CURRENT_PATH", "CURRENT_ROLE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_TRANSFORM_GROUP_FOR_TYPE", "CURRENT_USER", "CURSOR", "CV", "CYCLE", "DATABASE",
    "DATABLOCKSIZE", "DATE", "DATEFORM", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRED",
    "DEGREES", "DEL", "DELETE", "DENSE_RANK", "DEREF", "DESC", "DESCRIBE", "DESCRIPTOR", "DETERMINISTIC",
    "DIAGNOSTIC", "DISABLED", "DISCONNECT", "DISTINCT", "DO", "DOUBLE", "DROP", "DUAL", "DUMP", "DYNAMIC", "EACH",
    "ECHO", "ELEMENT", "ELSE", "ELSEIF", "ENABLED", "END", "END-EXEC", "EQ", "EQUALS", "ERROR", "ERRORFILES",
    "ERRORTABLES", "ESCAPE", "ET", "EVERY", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXP", "EXPLAIN",
    "EXTERNAL", "EXTRACT", "FALLBACK", "FALSE", "FASTEXPORT", "FETCH", "FILTER", "FIRST", "FLOAT", "FLOOR", "FOR",
    "FOREIGN", "FORMAT", "FOUND", "FREE", "FREESPACE", "FROM", "FULL", "FUNCTION", "FUSION", "GE", "GENERATED", "GET",
    "GIVE", "GLOBAL", "GO", "GOTO", "GRANT", "GRAPHIC", "GROUP", "GROUPING", "GT", "HANDLER", "HASH", "HASHAMP",
    "HASHBAKAMP", "HASHBUCKET", "HASHROW", "HAVING", "HELP", "HOLD", "HOUR", "IDENTITY", "IF", "IMMEDIATE", "IN",
    "INCONSISTENT", "INDEX", "INDICATOR", "INITIATE", "INNER", "INOUT", "INPUT", "INS", "INSENSITIVE", "INSERT",
    "INSTANCE", "INSTEAD", "INT", "INTEGER", "INTEGERDATE", "INTERSECT", "INTERSECTION", "INTERVAL", "INTO", "IS",
    "ITERATE", "JOIN", "JOURNAL", "KEY", "KURTOSIS", "LANGUAGE", "LARGE", "LATERAL", "LE", "LEADING", "LEAVE", "LEFT",
    "LIKE", "LIMIT", "LN", "LOADING", "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LOCATOR", "LOCK", "LOCKING", "LOG",
    "LOGGING", "LOGON", "LONG", "LOOP", "LOWER", "LT", "MACRO", "MAP", "MATCH", "MAVG", "MAX", "MAXIMUM",
    "MCHARACTERS", "MDIFF", "MEMBER", "MERGE", "METHOD", "MIN", "MINDEX", "MINIMUM", "MINUS", "MINUTE", "MLINREG",
    "MLOAD", "MOD", "MODE", "MODIFIES", "MODIFY", "MODULE", "MONITOR", "MONRESOURCE", "MONSESSION", "MONTH",
    "MSUBSTR", "MSUM", "MULTISET", "NAMED", "NATIONAL", "NATURAL", "NCHAR", "NCLOB", "NE", "NEW", "NEW_TABLE", "NEXT",
    "NO", "NONE", "NORMALIZE", "NOT", "NOWAIT", "NULL", "NULLIF", "NULLIFZERO", "NUMERIC", "OBJECT", "OBJECTS",
    "OCTET_LENGTH", "OF", "OFF", "OLD", "OLD_TABLE", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "ORDERING", "OUT",
    "OUTER", "OVER", "OVERLAPS", "OVERLAY", "OVERRIDE", "PARAMETER", "PASSWORD", "PERCENT", "PERCENT_CONT",
    "PERCENT_DISC", "PERCENT_RANK", "PERM", "PERMANENT", "POSITION", "POWER", "PRECISION", "PREPARE", "PRESERVE",
    "PRIMARY", "PRIVATE", "PRIVILEGES", "PROCEDURE", "PROFILE", "PROTECTION", "PUBLIC", "QUALIFIED", "QUALIFY",
    "QUANTILE", "QUEUE", "RADIANS", "RANDOM", "RANGE", "RANGE_N", "RANK", "READS", "REAL", "RECURSIVE", "REF",
    "REFERENCES", "REFERENCING", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE",
    "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELATIVE", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REPLCONTROL",
    "REPLICATION", "REQUEST", "RESTART", "RESTORE", "RESTRICT", "RESULT", "RESUME", "RET", "RETRIEVE", "RETURN",
    "RETURNS", "REVALIDATE", "REVOKE", "RIGHT", "RIGHTS", "ROLE", "ROLLBACK", "ROLLFORWARD", "ROLLUP", "ROW", "ROWID",
    "ROWS", "ROW_NUMBER", "SAMPLE", "SAMPLEID", "SAVEPOINT", "SCOPE", "SCROLL", "SEARCH", "SECOND", "SEL", "SELECT",
    "SENSITIVE", "SESSION", "SESSION_USER", "SET", "SETRESRATE", "SETS", "SETSESSRATE", "SHOW", "SIMILAR", "SIN",
    "SINH", "SKEW", "SMALLINT", "SOME", "SOUNDEX", "SPECIFIC", "SPECIFICTYPE", "SPOOL", "SQL", "SQLCODE", "SQLERROR",
    "SQLEXCEPTION", "SQLSTATE", "SQLTEXT", "SQLWARNING", "SQRT", "SS", "START", "STARTUP", "STATEMENT", "STATIC",
    "STATISTICS", "STDDEV_POP", "STDDEV_SAMP", "STEPINFO", "STRING_CS", "SUBMULTISET", "SUBSCRIBER", "SUBSTR",
    "SUBSTRING", "SUM", "SUMMARY", "SUSPEND", "SYMMETRIC", "SYSTEM", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TAN",
    "TANH", "TBL_CS", "TEMPORARY", "TERMINATE", "THEN", "THRESHOLD", "TIME", "TIMESTAMP", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "TITLE", "TO", "TOP", "TRACE", "TRAILING", "TRANSACTION", "TRANSFORM", "TRANSLATE",
    "TRANSLATE_CHK", "TRANSLATION", "TREAT", "TRIGGER", "TRIM", "TRUE", "TYPE", "UC", "UDTCASTAS", "UDTCASTLPAREN",
    "UDTMETHOD", "UDTTYPE", "UDTUSAGE", "UESCAPE", "UNDEFINED", "UNDO", "UNION", "UNIQUE", "UNKNOWN", "UNNEST",
    "UNTIL", "UPD", "UPDATE", "UPPER", "UPPERCASE", "USER", "USING", "VALUE", "VALUES", "VARBYTE", "VARCHAR",
    "VARGRAPHIC", "VARYING", "VAR_POP", "VAR_SAMP", "VIEW", "VOLATILE", "WAIT", "WHEN", "WHENEVER", "WHERE", "WHILE",
    "WIDTH_BUCKET", "WINDOW", "WITH", "WITHIN", "WITHOUT", "WORK", "YEAR", "ZEROIFNULL", "ZONE",
};
// Two adjacent string literals are joined by the compiler, so a missing comma would silently turn
// two reserved words into one wrong word. The count turns that, or a lost line, into a build
// error; change it together with the list.
static_assert(std::size(MOTS_RESERVES) == 535);

// Each spelling is a type of its own: CHAR, CHAR-COMPRESS, CHAR-UNICODE and CHAR-UNICODE-COMPRESS
// are four rows, each with its own flags. This array stays constant; searches use the sorted copy
// held by tables_triees.
const cible_type_donnee TYPES[] = {
    {"BIGINT", 0x0}, {"BLOB", 0x1}, {"BYTE", 0x1}, {"BYTE-COMPRESS", 0x1}, {"BYTEINT", 0x1},
    {"BYTEINT-COMPRESS", 0x1}, {"CHAR", 0x1}, {"CHAR VARYING", 0x1}, {"CHAR VARYING-UNICODE", 0x1},
    {"CHAR-COMPRESS", 0x1}, {"CHAR-UNICODE", 0x1}, {"CHAR-UNICODE-COMPRESS", 0x1}, {"CLOB", 0x1},
    {"CLOB-UNICODE", 0x1}, {"DATE", 0x0}, {"DATE-COMPRESS", 0x0}, {"DECIMAL", 0x3}, {"DECIMAL-COMPRESS", 0x3},
    {"DOUBLE PRECISION", 0x1}, {"DOUBLE PRECISION-COMPRESS", 0x1}, {"FLOAT", 0x0}, {"FLOAT-COMPRESS", 0x0},
    {"GRAPHIC", 0x1}, {"GRAPHIC-COMPRESS", 0x1}, {"INTEGER", 0x0}, {"INTEGER-COMPRESS", 0x0}, {"INTERVAL DAY", 0x1},
    {"INTERVAL DAY TO HOUR", 0x1}, {"INTERVAL DAY TO MINUTE", 0x1}, {"INTERVAL DAY TO SECOND", 0x3},
    {"INTERVAL HOUR", 0x1}, {"INTERVAL HOUR TO MINUTE", 0x1}, {"INTERVAL HOUR TO SECOND", 0x3},
    {"INTERVAL MINUTE", 0x1}, {"INTERVAL MINUTE TO SECOND", 0x1}, {"INTERVAL MONTH", 0x1}, {"INTERVAL SECOND", 0x3},
    {"INTERVAL YEAR", 0x1}, {"INTERVAL YEAR TO MONTH", 0x1}, {"LONG VARCHAR", 0x0}, {"LONG VARGRAPHIC", 0x0},
    {"LONG VARGRAPHIC-COMPRESS", 0x0}, {"NUMERIC", 0x3}, {"NUMERIC(38)", 0x3}, {"NUMERIC-COMPRESS", 0x3},
    {"PERIOD(DATE)", 0x3}, {"PERIOD(TIME WITH TIME ZONE)", 0x3}, {"PERIOD(TIME)", 0x3},
    {"PERIOD(TIMESTAMP WITH TIME ZONE)", 0x3}, {"PERIOD(TIMESTAMP)", 0x3}, {"REAL", 0x3}, {"REAL-COMPRESS", 0x3},
    {"SMALLINT", 0x0}, {"SMALLINT-COMPRESS", 0x0}, {"TIME", 0x1}, {"TIME WITH TIME ZONE", 0x1}, {"TIMESTAMP", 0x1},
    {"TIMESTAMP WITH TIME ZONE", 0x1}, {"VARBYTE", 0x1}, {"VARCHAR", 0x1}, {"VARCHAR-UNICODE", 0x1},
    {"VARGRAPHIC", 0x1}, {"VARGRAPHIC-COMPRESS", 0x1},
};
// Fails the build when a row is added or lost without the count being updated.
static_assert(std::size(TYPES) == 63);

// CURRENT and USER also stand in MOTS_RESERVES, so a name check against the reserved words and a
// lookup of function words can both find them.
const char* const FONCTIONS_SQL[] = {"CURRENT", "DBSERVERNAME", "SITENAME", "TODAY", "USER"};

/* The host and the validation search these by halves, letters compared case blind. */
struct tables_triees {
    // The vectors own only the arrays of pointers. The texts are string literals that live as long
    // as the library is loaded, so nothing here has to copy or free them.
    std::vector<const char*> mots, fonctions;
    std::vector<cible_type_donnee> types;
    // Sorting is needed although the sources look sorted: MOTS_RESERVES has CASESPECIFIC before
    // CASE_N, but a comparison that folds to lower case puts the underscore (0x5F) before "s"
    // (0x73). A search by halves over an order that differs from its comparison can miss words
    // that are present.
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          fonctions(cible_mots_tries(FONCTIONS_SQL, std::size(FONCTIONS_SQL))), types(std::begin(TYPES), std::end(TYPES))
    {
        // The rows are copied first and sorted here, because TYPES itself is const.
        cible_types_trier(types);
    }
};
// Gives the one sorted set that all descriptors share. Descriptors keep raw pointers into its
// vectors, so it must stay unchanged and must not be freed with a descriptor.
const tables_triees& triees()
{
    // A function-local static is built on the first call, and C++ guarantees a single construction
    // even if two threads arrive together.
    static const tables_triees t;
    return t;
}

// Turns a function pointer of whatever signature into an integer, so that functions with different
// parameters fit in one table. The type is lost on the way: whoever calls the entry must cast it
// back to the exact signature, and the compiler cannot check that.
template <class F>
uintptr_t F_(F f)
{
    return reinterpret_cast<uintptr_t>(f);
}
// Gives the table value for a function the host supplies, identified by its service slot;
// functions of this library are entered by address through F_.
uintptr_t S(int32_t slot) { return cible_service_offset(slot); }

// Pairs the names with the code that answers them. The descriptor receives this table without a
// count, so the null row must remain last and new rows go before it. The names are plain text, so
// renaming a C++ function does not rename its entry.
const cible_fonction FONCTIONS[] = {
    {"ter_get_col_default", F_(&ter_get_col_default)},
    {"ter_comb_is_indexed", F_(&ter_comb_is_indexed)},
    {"ter_col_default", F_(&ter_col_default)},
    {"ter_index_name", F_(&ter_index_name)},
    {"ter_get_prim_owner", F_(&ter_get_prim_owner)},
    {"ter_get_col_type", F_(&ter_get_col_type)},
    {"ter_get_dom_check_name", F_(&ter_get_dom_check_name)},
    {"ter_get_proc_name", F_(&ter_get_proc_name)},
    {"ter_check_procid_in_name", F_(&ter_check_procid_in_name)},
    {"target_get_min_max_val", S(CS_TEMPL_CHECK_PLAGE)},
    {"target_get_owner", S(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"target_quote_val", S(CS_TEMPL_VALEUR_LITERALE)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// Also handed over without a count: the closing null pointer is the only mark of the end.
const char* const CONDITIONS[] = {
    "gen_table", "gen_pk",  "gen_ak",      "gen_fk",    "gen_check", "gen_index", "gen_col_ok",
    "gen_def_val", "gen_phys", "gen_comment", "lower_kw", "appl_lang", "ter_ol",   nullptr,
};

// Builds the synchronisation table, one row per object kind, indexed by the kind's constant. A row
// gives the templates for creating, dropping and renaming, and the callback for kinds that need
// code. Where there is a callback, its answer decides whether the host goes on with the row's
// templates.
std::vector<cible_table_delta> lignes()
{
    // All rows start value-initialised, so a kind not assigned below keeps an empty row. The
    // indexing is unchecked: each constant used must be less than CIBLE_NB_LIGNES_DELTA.
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    t[CIBLE_TABLE] = {"create_table_step1", "drop_table_and_dep", "rename_table", nullptr, ter_delta_gen_table, 4};
    t[CIBLE_COLONNE] = {"add_col", "drop_col", "rename_col", nullptr, nullptr, 0};
    t[CIBLE_INDEX] = {"create_index", "drop_index", nullptr, nullptr, ter_delta_gen_index, 3};
    // These two kinds have no template of their own; they share the callback of CIBLE_INDEX, which
    // has to do the whole work for them.
    t[CIBLE_INDEX_2] = t[CIBLE_INDEX_3] = {nullptr, nullptr, nullptr, nullptr, ter_delta_gen_index, 0};
    // From this row to the views there is neither a rename template nor a callback, so the create
    // and drop templates are all these kinds offer.
    t[CIBLE_CLE_PRIMAIRE] = {"add_pk", "drop_pk", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_UNIQUE] = {"add_uk", "drop_uk", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_ETRANGERE] = {"add_fk", "drop_fk", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CHECK] = {"add_check", "drop_check", nullptr, nullptr, nullptr, 3};
    t[CIBLE_VUE] = {"create_view", "drop_view", nullptr, nullptr, nullptr, 3};
    return t;
}
// The pointer stays valid because the vector is static and const: it is never resized, so its
// storage does not move while descriptors refer to it.
const cible_table_delta* lignes_statiques()
{
    static const std::vector<cible_table_delta> t = lignes();
    return t.data();
}

// The rules are shared by all descriptors, so they cannot hold the address of a field in one of
// them. They receive the offsets of valid_keys and valid_triggers instead, which are applied to
// whichever descriptor is being validated.
const cible_valid_regle* regles_statiques()
{
    static const std::vector<cible_valid_regle> r = cible_ti_regles(offsetof(ter_descripteur, valid_keys), offsetof(ter_descripteur, valid_triggers));
    return r.data();
}

// The size of this list must be known at compile time, because bloc_ter uses it as an array bound.
// The two functions passed in are the Teradata-specific comparisons added to the shared list.
const auto COMPARAISONS = cible_ti_comparaisons(F_(&ter_delta_cmp_col_dom), F_(&ter_delta_cmp_col_longueur));
const auto& BITS = CIBLE_TI_BITS;

// These are the two markers the catalogue queries use, written there with a leading dollar sign. A
// query using another marker would need its name added here.
const char* const PORTEES[] = {"scope_table", "scope_view"};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_ter {
    // Must stay the first member: the host holds a pointer to the descriptor, and
    // target_alloc_vars converts that same address to a bloc_ter.
    ter_descripteur t;
    // This array and the next have one element more than their source lists; the descriptor gets
    // only a pointer to each, with no count.
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

/* Nothing to prepare before the records are read. */
void ter_before_rev_pfn(cible_descripteur*) {}

}  // namespace

// Returns a ready descriptor, or null when the allocation fails, in which case nothing else has
// been set. Only ctx, metas and version are read; the unnamed parameters are there to match the
// exported signature. Word lists, rules and the synchronisation table are shared statics, while
// the bit and comparison lists are built for each descriptor because they depend on the meta-model
// passed in.
extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t, int32_t version, char*)
{
    // The size asked for is that of the whole block, not of the descriptor alone; otherwise
    // filling bits and cmp below would write past the end.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_ter), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_ter*>(d);
    const tables_triees& t = triees();
    // Double quotes delimit identifiers in Teradata, as in standard SQL. The call takes no
    // descriptor, so the setting is not tied to this one.
    cible_guillemets_poser('"', '"');

    // The descriptor borrows these arrays from triees(); pointers and counts must come from the
    // same vectors.
    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    d->data_types = t.types.data();
    d->nb_data_types = int32_t(t.types.size());
    d->sql_functions = t.fonctions.data();
    d->nb_sql_functions = int32_t(t.fonctions.size());
    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = ter_get_cond;

    // The lists are written into the block itself, so they live exactly as long as the descriptor
    // and need no release of their own.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS.data(), COMPARAISONS.size(), b->cmp);
    d->synchro_cmp = b->cmp;

    // From here the host's entry points are connected. No query list is chosen in this function:
    // ter_connect sets it with the owner and object queries once the version is known, and
    // ter_gen_extract_script sets it when there is no live connection.
    d->reverse_proc = ter_reverse_proc;
    d->synchro_option_proc = ter_synchro_proc;
    d->validate = ter_validate;
    d->before_rev = ter_before_rev_pfn;
    d->after_rev = ter_after_rev_pfn;
    d->delta_before_gen = ter_delta_before_gen;
    d->connect = ter_connect;
    d->extract_vers = ter_extract_vers;
    d->gen_extract_script = ter_gen_extract_script;
    d->delta_table = lignes_statiques();

    // Unlike the function and condition tables, this list is passed with its length and so has no
    // closing null.
    d->scope_names = PORTEES;
    d->nb_scope_names = int32_t(std::size(PORTEES));
    d->user_expr = "USER";
    d->user_expr_type = 1;
    // The owner limit is the tighter one: a name of 40 characters is within the object limit of 64
    // but over the 32 allowed for an owner.
    d->max_name_len = 64;
    d->max_owner_len = 32;
    d->line_comment = "--";
    d->options2 = 4;
    // Extraction files carry the record name after this word, so changing it would also affect the
    // reading of files already produced.
    d->rev.mot_occurrence = "occurrence";
    d->rev.fin_item = "_vq_e_o_t_";
    d->rev.colonne_valeurs = 12;
    // One bit per kind, with the same mask for both fields. Columns and the two extra index kinds
    // have rows in the synchronisation table but no bit here.
    d->rev.genres = d->rev.genres_offerts = cible_bit(CIBLE_TABLE) | cible_bit(CIBLE_INDEX) | cible_bit(CIBLE_CLE_PRIMAIRE)
                                            | cible_bit(CIBLE_CLE_UNIQUE) | cible_bit(CIBLE_CLE_ETRANGERE) | cible_bit(CIBLE_CHECK)
                                            | cible_bit(CIBLE_VUE);
    ter_rev_remplir(d, ctx, metas);
    // This field belongs to the library's own part of the descriptor and starts at -1, so a block
    // merely filled with zeros would not do.
    ter_de(d)->check_counter = -1;
    return d;
}
