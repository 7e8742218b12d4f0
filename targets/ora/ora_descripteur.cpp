/*
** targets/ora/ora_descripteur.cpp  --  qor_ora's entry: the Oracle target descriptor
**
** target_alloc_vars builds one descriptor for every Oracle version: the
** vocabulary (reserved words, data types, built-in function words), the
** tables the host drives generation, validation and synchronisation with,
** the comparison list, the reverse records and the library's callbacks.
** The DBMS id the host passes is not read here: the conditions, checks and
** catalogue queries read the record's DBMS id when they run.
**
** Interface:  target_alloc_vars (exported)
*/
#include "targets/ora/ora_int.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace {

const char* const MOTS_RESERVES[] = {
    "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR", "CHECK",
    "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT",
    "DELETE", "DESC", "DISTINCT", "DROP", "DUAL", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM",
    "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT",
    "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MODE",
    "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE",
    "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PRIVILEGES", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE",
    "ROW", "ROWID", "ROWLABEL", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT",
    "START", "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE",
    "UPDATE", "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH",
};
// The count catches a slip in the list at build time: with one comma forgotten, the compiler joins
// two neighbouring literals, "ALL" "ALTER" becoming "ALLALTER", and the size falls to 109. Adding
// or removing a word means changing the number too.
static_assert(std::size(MOTS_RESERVES) == 110);

// SYSDATE, UID and USER stand without an opening parenthesis because Oracle calls them without
// arguments; the same three words are also in MOTS_RESERVES.
const char* const FONCTIONS_SQL[] = {
    "ABS(", "ACOS(", "ADD_MONTHS(", "ASCII(", "ASIN(", "ATAN(", "ATAN2(", "BFILENAME(", "CEIL(", "CHARTOROWID(",
    "CHR(", "CONCAT(", "CONVERT(", "COS(", "COSH(", "DUMP(", "EXP(", "FLOOR(", "GREATEST(", "HEXTORAW(",
    "INITCAP(", "INSTR(", "INSTRB(", "LAST_DAY(", "LEAST(", "LENGTH(", "LENGTHB(", "LN(", "LOG(", "LOWER(",
    "LPAD(", "LTRIM(", "MOD(", "MONTHS_BETWEEN(", "NEW_TIME(", "NEXT_DAY(", "NLSSORT(", "NLS_CHARSET_DECL_LEN(",
    "NLS_CHARSET_ID(", "NLS_CHARSET_NAME(", "NLS_INITCAP(", "NLS_LOWER(", "NLS_UPPER(", "NVL", "POWER(",
    "RAWTOHEX(", "REPLACE(", "ROUND(", "ROWIDTOCHAR(", "RPAD(", "RTRIM(", "SIGN(", "SIN(", "SINH(", "SOUNDEX(",
    "SQRT(", "SUBSTR(", "SUBSTRB(", "SYSDATE", "TAN(", "TANH(", "TO_CHAR(", "TO_DATE(", "TO_MULTIBYTE(",
    "TO_NUMBER(", "TO_SINGLE_BYTE(", "TRANSLATE(", "TRUNC(", "UID", "UPPER(", "USER", "USERENV(", "VSIZE(",
};
static_assert(std::size(FONCTIONS_SQL) == 73);

// Spellings of one type carry the same flags: CHAR and CHARACTER have 0x9; DEC, DECIMAL, NUMBER
// and NUMERIC have 0x3; VARCHAR, VARCHAR2 and the two VARYING forms have 0xD. A change to one
// spelling normally has to be made to its synonyms as well.
const cible_type_donnee TYPES[] = {
    {"CHAR", 0x9},     {"CHAR VARYING", 0xD}, {"CHARACTER", 0x9}, {"CHARACTER VARYING", 0xD}, {"DATE", 0x8},
    {"DEC", 0x3},      {"DECIMAL", 0x3},      {"FLOAT", 0x1},     {"LONG", 0x68},             {"LONG RAW", 0x60},
    {"LONG VARCHAR", 0x68}, {"NCHAR", 0x1},   {"NUMBER", 0x3},    {"NUMERIC", 0x3},           {"NVARCHAR2", 0x1},
    {"RAW", 0x5},      {"TIMESTAMP", 0x1},    {"VARCHAR", 0xD},   {"VARCHAR2", 0xD},
};
static_assert(std::size(TYPES) == 19);

/* The host and the validation search these by halves, letters compared case blind. */
struct tables_triees {
    // The vectors hold pointers to the string literals above, so no text is owned here. Their
    // data() addresses are handed to descriptors, so nothing may be added or removed once the
    // constructor has run.
    std::vector<const char*> mots, fonctions;
    std::vector<cible_type_donnee> types;
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          fonctions(cible_mots_tries(FONCTIONS_SQL, std::size(FONCTIONS_SQL))), types(std::begin(TYPES), std::end(TYPES))
    {
        // The two word lists come from cible_mots_tries, while the types are first copied from the
        // constant array and then put in order in that copy.
        cible_types_trier(types);
    }
};
// Built on the first call and shared by every descriptor afterwards. The static object outlives
// the call, which is what allows target_alloc_vars to store bare pointers into it.
const tables_triees& triees()
{
    static const tables_triees t;
    return t;
}

// One integer field holds two kinds of value: an offset from cible_service_offset for the shared
// services, or the address of a function of this library. The casts hide the signatures, so the
// compiler does not notice when one of the ora_ functions changes its parameters. The null row
// closes the table, as target_alloc_vars stores no count; new rows go before it.
const cible_fonction FONCTIONS[] = {
    {"target_get_min_max_val", cible_service_offset(CS_TEMPL_CHECK_PLAGE)},
    {"target_get_owner", cible_service_offset(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"target_get_type", cible_service_offset(CS_TEMPL_TYPE_LONGUEUR)},
    {"target_quote_val", cible_service_offset(CS_TEMPL_VALEUR_LITERALE)},
    {"ora_get_proc_type_name", reinterpret_cast<uintptr_t>(&ora_get_proc_type_name)},
    {"ora_get_language", reinterpret_cast<uintptr_t>(&ora_get_language)},
    {"ora_get_partition_info", reinterpret_cast<uintptr_t>(&ora_get_partition_info)},
    {"ora_get_type", reinterpret_cast<uintptr_t>(&ora_get_type)},
    {"ora_quote_val", reinterpret_cast<uintptr_t>(&ora_quote_val)},
    {"ora_check_migr_col", reinterpret_cast<uintptr_t>(&ora_check_migr_col)},
    {"ora_get_comment", reinterpret_cast<uintptr_t>(&ora_get_comment)},
    {"ora_get_comment_without_backslash", reinterpret_cast<uintptr_t>(&ora_get_comment_without_backslash)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// Closed by a null pointer, since the descriptor receives no count with it. The descriptor gets
// ora_get_cond along with these names, so a name added here needs its answer there.
const char* const CONDITIONS[] = {
    "gen_pk",   "gen_ak",       "gen_fk",   "gen_check",    "gen_index",          "gen_col_ok",
    "gen_def_val", "gen_phys",  "lower_kw", "gen_hdr",      "gen_parallel",       "gen_comments",
    "index_ok", "orac8_cond",   "temp_table", "synchro_tab_comment", "synchro_col_comment", "synchro_tab_phys_attr",
    nullptr,
};

// Passes its arguments on in the same order, so the primary key row does have a working callback.
int32_t gen_pk_rien(cible_descripteur* d, ii* b, ii* m) { return ora_delta_gen_pk(d, b, m); }

// Each row gives the templates to create, drop, rename and alter, then a callback and a number.
// The vector starts value-initialised, so a row not assigned below stays all null and zero, and a
// null template means that none is named for that operation. The three rows with a callback are
// the ones whose number is 4.
std::vector<cible_table_delta> lignes()
{
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    t[CIBLE_DATABASE] = {"create_db", "drop_db", nullptr, nullptr, nullptr, 0};
    t[CIBLE_TABLESPACE] = {"create_tablespace", "drop_tablespace", nullptr, nullptr, nullptr, 0};
    t[CIBLE_TABLE] = {"create_table_step1", "drop_table_and_dep", "rename", "alter_table_phys", ora_delta_gen_table, 4};
    t[CIBLE_COLONNE] = {"add_col", nullptr, nullptr, nullptr, ora_delta_gen_col, 4};
    // Both index rows receive the same content through the chained assignment; an edit here
    // changes the two together.
    t[CIBLE_INDEX] = t[CIBLE_INDEX_3] = {"create_index", "drop_index", nullptr, nullptr, nullptr, 3};
    t[CIBLE_CLE_PRIMAIRE] = {"add_pk", "drop_pk", nullptr, nullptr, gen_pk_rien, 4};
    t[CIBLE_CLE_UNIQUE] = {"add_uk", "drop_uk", nullptr, nullptr, nullptr, 3};
    // Foreign keys and checks share the drop_constraint template, whereas primary and unique keys
    // each name their own.
    t[CIBLE_CLE_ETRANGERE] = {"add_fk", "drop_constraint", nullptr, nullptr, nullptr, 3};
    t[CIBLE_CHECK] = {"add_check", "drop_constraint", nullptr, nullptr, nullptr, 3};
    t[CIBLE_SEQUENCE] = {"create_seq", "drop_seq", nullptr, nullptr, nullptr, 3};
    t[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", nullptr, nullptr, nullptr, 3};
    t[CIBLE_TRIGGER] = {"create_trig", "drop_trig", nullptr, nullptr, nullptr, 3};
    t[CIBLE_VUE] = {"create_view", "drop_view", "rename", nullptr, nullptr, 2};
    // No creation template is named for a partition, only those to drop, rename and alter it.
    t[CIBLE_PARTITION] = {nullptr, "drop_partition", "rename_partition", "alter_partition", nullptr, 0};
    return t;
}
// The vector is built once and never resized, so the returned address stays valid for all
// descriptors. It carries no length: the table has CIBLE_NB_LIGNES_DELTA rows.
const cible_table_delta* lignes_statiques()
{
    static const std::vector<cible_table_delta> t = lignes();
    return t.data();
}

// Indexed by rule number; numbers not assigned below, such as 2, 3 or 5, keep zero in all fields.
// CIBLE_NB_REGLES_VALID has to be at least 20, because row 19 is written.
std::vector<cible_valid_regle> regles()
{
    // Offsets are taken from the start of ora_descripteur rather than as addresses, so one static
    // table serves every descriptor, each with its own name lists.
    auto espace = [](size_t o) { return uint32_t(o); };
    std::vector<cible_valid_regle> r(CIBLE_NB_REGLES_VALID);
    for (int32_t k : {0, 1}) r[size_t(k)] = {0, 0x1, 0};
    for (int32_t k : {4, 8, 9}) r[size_t(k)] = {0, CIBLE_VALID_NOM, 0};
    // Rules with the same offset lead to the same field. These four share noms_objets, the next
    // four share noms_contraintes and rule 18 has noms_triggers to itself, in line with Oracle,
    // where constraints and triggers have namespaces apart from tables and views.
    for (int32_t k : {7, 16, 17, 19}) r[size_t(k)] = {espace(offsetof(ora_descripteur, noms_objets)), CIBLE_VALID_NOM, 0};
    for (int32_t k : {12, 13, 14, 15}) r[size_t(k)] = {espace(offsetof(ora_descripteur, noms_contraintes)), CIBLE_VALID_NOM, 0};
    r[18] = {espace(offsetof(ora_descripteur, noms_triggers)), CIBLE_VALID_NOM, 0};
    return r;
}
const cible_valid_regle* regles_statiques()
{
    static const std::vector<cible_valid_regle> r = regles();
    return r.data();
}

uintptr_t S(int32_t slot) { return cible_service_offset(slot); }
// Accepts a function of any signature and keeps only its address, so the compiler cannot check
// that a comparison function has the form its caller expects.
template <class F>
uintptr_t F_(F f) { return reinterpret_cast<uintptr_t>(f); }

/* In the order the host reads them (by concept, then attribute). */
const cible_ligne_attr COMPARAISONS[] = {
    {"action", "definition", F_(&ora_delta_cmp_text)},        {"action", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"colonne", "avec_rowid", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"colonne", "le_domaine", S(CS_SYNCHRO_CMP_TYPE_NULL)},
    {"colonne", "le_tab_part", F_(&ora_delta_ignore_tab_part)}, {"colonne", "nb_decimale", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"colonne", "nested_table", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"colonne", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"colonne", "reference", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"colonne", "scope", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"colonne", "sequence_part", F_(&ora_delta_ignore_seq)},  {"combinaison", "est_differable", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"combinaison", "est_differe", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"combinaison", "nom_code", S(CS_SYNCHRO_CMP_SAUF_MODE3)},
    {"connecteur", "est_par_trig", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"contrainte", "est_differable", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"contrainte", "est_differe", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"contrainte", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"direction", "regle_ajout", S(CS_SYNCHRO_CMP_NONE)},     {"direction", "regle_modif", S(CS_SYNCHRO_CMP_NONE)},
    {"direction", "regle_effacmt", S(CS_SYNCHRO_CMP_NONE)},   {"domaine", "le_type_base", S(CS_SYNCHRO_CMP_TYPE)},
    {"domaine", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},        {"index", "global", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"index", "nom_code", S(CS_SYNCHRO_CMP_VIA_LIEN)},        {"part", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"procedure", "definition", F_(&ora_delta_cmp_text)},     {"procedure", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"sequence", "cycle", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},  {"sequence", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"sequence", "order", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},  {"table", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"table", "regle_select", F_(&ora_delta_cmp_text)},       {"tablespace", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
};
static_assert(std::size(COMPARAISONS) == 34);

// The third field is a bit mask here, not an address as in COMPARAISONS. Attributes of one concept
// may share a bit: a change of les_tab_tabspace or of initial_extnt gives 0x1 for a table, while
// le_user gives 0x2, so the first two cannot be told apart from the mask alone.
const cible_ligne_attr BITS[] = {
    {"table", "les_tab_tabspace", 0x1}, {"table", "initial_extnt", 0x1}, {"table", "le_user", 0x2},
    {"colonne", "le_domaine", 0x1},     {"colonne", "gabarit", 0x1},     {"colonne", "val_defaut", 0x2},
    {"combinaison", "est_differe", 0x1}, {"part", "le_tablespace_store", 0x1}, {"part", "valeurs", 0x1},
    {"part", "initial_extnt", 0x1},
};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_ora {
    // Must stay the first member: target_alloc_vars casts the allocated descriptor to this block,
    // and the offsets in regles count from the start of ora_descripteur.
    ora_descripteur o;
    // One slot more than the source table has rows, 11 for the ten of BITS and 35 for the 34
    // comparisons below, as the descriptor is given no count for either list.
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

void avant_script(cible_descripteur* d) { ora_delta_before_gen(d); }

/* The synchronisation's lists of rebuilt tables and new columns live as long as the descriptor
** (the "migrate_data" template reads them while the script is written): they go with it. */
void liberer(cible_descripteur* d)
{
    // The context and, further down, the handle are copied out first, because d lies inside the
    // block being released and must not be read after the unlock.
    contexte_module* ctx = d->ctx;
    ora_descripteur* o = ora_de(d);
    // The loop goes through the addresses of the two handles so that each can be reset to 0 once
    // freed; a handle that is already 0 is skipped.
    for (hmem* v : {&o->recreated_tables, &o->new_columns})
        if (*v) vec_liberer(ctx, *v), *v = 0;
    hmem h = d->self_handle;
    mm_unlock(ctx, h);
    // Drops this reference to the block. The bits and cmp lists are part of it and need no release
    // of their own; the static tables the descriptor points to are left alone.
    mm_decr_refc(ctx, h);
}

}  // namespace

// Returns null when the allocation fails, before anything else is set; otherwise the caller holds
// a descriptor to be given back through free_vars. The unnamed parameters are ignored.
extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t, int32_t version, char*)
{
    // The size is that of bloc_ora, so the common descriptor, the Oracle fields and both lists
    // come from a single allocation.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_ora), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_ora*>(d);
    const tables_triees& t = triees();
    // Takes no descriptor, so the quote characters are not kept per descriptor by this call; both
    // the opening and the closing one are Oracle's double quote.
    cible_guillemets_poser('"', '"');

    // These pointers are borrowed from the static tables: nothing may free or alter them through
    // the descriptor.
    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    d->data_types = t.types.data();
    d->nb_data_types = int32_t(t.types.size());
    d->sql_functions = t.fonctions.data();
    d->nb_sql_functions = int32_t(t.fonctions.size());
    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = ora_get_cond;

    // Unlike the static tables, this list and the comparison list depend on the metas passed in,
    // so they are filled for each descriptor inside its own block.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS, std::size(COMPARAISONS), b->cmp);
    d->synchro_cmp = b->cmp;

    d->main_forward_proc = ora_main_forward_proc;
    d->forward_option_proc = ora_forward_proc;
    d->user_scope_proc = ora_user_scope_proc;
    d->reverse_proc = ora_reverse_proc;
    d->synchro_option_proc = ora_synchro_proc;
    d->validate = ora_validate;
    d->delta_before_gen = avant_script;
    d->connect = ora_connect;
    d->extract_vers = ora_extract_vers;
    d->gen_extract_script = ora_gen_extract_script;
    d->delta_table = lignes_statiques();
    d->free_vars = liberer;

    cible_portees_poser(d);
    d->user_expr = "USER";
    d->user_expr_type = 1;
    // Thirty is the classic Oracle limit for an identifier, applied to object and owner names
    // alike.
    d->max_name_len = d->max_owner_len = 30;
    // Oracle allows these two characters in an unquoted name besides letters, digits and the
    // underscore.
    d->ident_extra_chars = "#$";
    d->options2 = 3;
    d->rev.genres = d->rev.genres_offerts = 0xFF290;
    ora_rev_remplir(d, ctx, metas);

    ora_descripteur* o = &b->o;
    // The Oracle options start switched off for each new descriptor; gen_parallel and gen_comments
    // are also names in CONDITIONS.
    o->gen_parallel = 0;
    o->gen_comments = 0;
    o->recreate_tables = 0;
    return d;
}
