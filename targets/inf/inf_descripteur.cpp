/*
** targets/inf/inf_descripteur.cpp  --  qor_inf's entry: the Informix target descriptor
**
** target_alloc_vars builds one descriptor for Informix SE and OnLine 5 to
** 7 and the versions 9: the vocabulary (reserved words, data types,
** built-in function words), the tables the host drives generation,
** validation and synchronisation with, the comparison list, the reverse
** records and the library's callbacks.  Only the name lengths depend on
** the DBMS id the host passes (version 9.2 allows long names); the
** connection, or the header of an extraction file, puts the version's id
** in the record.
**
** Interface:  target_alloc_vars (exported)
*/
#include "targets/inf/inf_int.h"

#include "targets/common/cible_ti.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// Assembles the record through which the host drives the Informix target. Word lists, rules and
// template tables are constant, built once and shared by the descriptors; the two lists that
// depend on the loaded meta-model are filled for each descriptor and live in the same allocation.
// target_alloc_vars allocates that block, points it at the shared tables, installs the callbacks
// and leaves the reverse records to inf_rev_remplir. The catalogue queries are not set here:
// inf_connect puts them in once the server's version is known.
const char* const MOTS_RESERVES[] = {
    "ADA", "ALL", "AND", "ANY", "ASC", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BY", "CHAR", "CHARACTER", "CHECK",
    "CLOSE", "COBOL", "COMMIT", "CONTINUE", "COUNT", "CREATE", "CURRENT", "CURSOR", "DEC", "DECIMAL", "DECLARE",
    "DELETE", "DESC", "DISTINCT", "DOUBLE", "END", "ESCAPE", "EXEC", "EXECUTE", "EXISTS", "FETCH", "FLOAT", "FOR",
    "FORTRAN", "FOUND", "FROM", "GO", "GOTO", "GROUP", "HAVING", "IN", "INDICATOR", "INSERT", "INT", "INTEGER", "INTO",
    "IS", "LANGUAGE", "LIKE", "MAX", "MIN", "MODULE", "NOT", "NULL", "NUMERIC", "OF", "ON", "OPEN", "OPTION", "OR",
    "ORDER", "PASCAL", "PLI", "PRECISION", "PRIMARY", "PRIVILEGES", "PROCEDURE", "PUBLIC", "REAL", "ROLLBACK", "SCHEMA",
    "SECTION", "SELECT", "SET", "SMALLINT", "SOME", "SQL", "SQLCODE", "SQLERROR", "SUM", "TABLE", "TO", "UNION",
    "UNIQUE", "UPDATE", "USER", "VALUES", "VIEW", "WHENEVER", "WHERE", "WITH", "WORK",
};
// Pins the number of words, so an entry lost or added by accident stops the build; a deliberate
// change must alter the figure too.
static_assert(std::size(MOTS_RESERVES) == 95);

/* The flags: 1 length, 2 decimals, 4 length required, 8 quoted, 16 no default, 32 not in keys. */
const cible_type_donnee TYPES[] = {
    {"BYTE", 48}, {"CHAR", 9},    {"CHAR VARYING", 15}, {"CHARACTER", 9},  {"CHARACTER VARYING", 15}, {"DATE", 8},
    {"DEC", 3},   {"DECIMAL", 3}, {"FLOAT", 1},         {"MONEY", 3},      {"NCHAR", 9},              {"NUMERIC", 3},
    {"NVARCHAR", 15}, {"SERIAL", 17}, {"SERIAL8", 17},  {"TEXT", 48},      {"VARCHAR", 15},
};
// Flags add up: VARCHAR's 15 is 1 + 2 + 4 + 8, SERIAL's 17 is a length without a default, and
// BYTE's 48 is no default and not in keys.
static_assert(std::size(TYPES) == 17);

const char* const FONCTIONS_SQL[] = {"CURRENT", "DBSERVERNAME", "SITENAME", "TODAY", "USER"};

/* The host and the validation search these by halves, letters compared case blind. */
struct tables_triees {
    // The descriptor receives the data() pointers of these vectors, so they must not grow or be
    // sorted again after construction.
    std::vector<const char*> mots, fonctions;
    std::vector<cible_type_donnee> types;
    // The types are copied first because the sort works in place and TYPES is constant.
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          fonctions(cible_mots_tries(FONCTIONS_SQL, std::size(FONCTIONS_SQL))), types(std::begin(TYPES), std::end(TYPES))
    {
        cible_types_trier(types);
    }
};
// Built on the first call and kept until the module ends, so the pointers given to descriptors
// stay valid; C++ guarantees a single construction even with concurrent first calls.
const tables_triees& triees()
{
    static const tables_triees t;
    return t;
}

// Turns a function's address into the integer that the table below stores, whatever the function's
// signature. The compiler therefore cannot check that signature against what the caller expects.
template <class F>
uintptr_t F_(F f)
{
    return reinterpret_cast<uintptr_t>(f);
}
// Gives a library service as its offset, not as an address, in the same integer type as F_.
uintptr_t S(int32_t slot) { return cible_service_offset(slot); }

// Names paired with either an address of this module or a service offset. The descriptor receives
// no count for this table, so the null entry has to stay last.
const cible_fonction FONCTIONS[] = {
    {"inf_get_col_default", F_(&inf_get_col_default)},
    {"inf_get_col_type", F_(&inf_get_col_type)},
    {"inf_get_dom_check_name", F_(&inf_get_dom_check_name)},
    {"inf_get_proc_name", F_(&inf_get_proc_name)},
    {"inf_check_procid_in_name", F_(&inf_check_procid_in_name)},
    {"target_get_min_max_val", S(CS_TEMPL_CHECK_PLAGE)},
    {"target_get_owner", S(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"target_quote_val", S(CS_TEMPL_VALEUR_LITERALE)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// Ends with a null for the same reason; inf_get_cond is installed beside it to answer for these
// names.
const char* const CONDITIONS[] = {
    "gen_table", "gen_pk", "gen_ak", "gen_fk", "gen_check", "gen_index", "gen_col_ok", "gen_def_val", "gen_phys",
    "lower_kw", "appl_lang", "inf_ol", nullptr,
};

// One row per kind of object, indexed by the CIBLE_ constants. Rows not assigned here stay zeroed,
// with null template names and no callback.
std::vector<cible_table_delta> lignes()
{
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    // The first four fields name the create, drop, rename and modify templates; a null means the
    // kind has none. The fifth is a generation callback.
    t[CIBLE_DATABASE] = {"create_db", "drop_db", nullptr, nullptr, nullptr, 0};
    t[CIBLE_TABLE] = {"create_table_step1", "drop_table_and_dep", "rename_table", nullptr, inf_delta_gen_table, 4};
    // Columns are the one kind with a modify template.
    t[CIBLE_COLONNE] = {"add_col", "drop_col", "rename_col", "modify_col", nullptr, 0};
    t[CIBLE_INDEX] = {"create_index", "drop_index", nullptr, nullptr, inf_delta_gen_index, 3};
    // These two index rows have no templates of their own and rely on the callback they share with
    // the main index row.
    t[CIBLE_INDEX_2] = t[CIBLE_INDEX_3] = {nullptr, nullptr, nullptr, nullptr, inf_delta_gen_index, 0};
    // Primary and unique keys get identical rows through the chained assignment, so a change here
    // affects both.
    t[CIBLE_CLE_PRIMAIRE] = t[CIBLE_CLE_UNIQUE] = {"add_pk_uk_and_index", "drop_ri_and_index", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_ETRANGERE] = {"add_fk_and_index", "drop_ri_and_index", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CHECK] = {"add_check", "drop_check", nullptr, nullptr, nullptr, 3};
    t[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", nullptr, nullptr, nullptr, 3};
    t[CIBLE_TRIGGER] = {"create_trig", "drop_trig", nullptr, nullptr, nullptr, 3};
    t[CIBLE_VUE] = {"create_view", "drop_view", nullptr, nullptr, nullptr, 3};
    return t;
}
// The static vector owns the rows, and the pointer stays valid because nothing resizes it after
// the first call.
const cible_table_delta* lignes_statiques()
{
    static const std::vector<cible_table_delta> t = lignes();
    return t.data();
}

// The rules hold member offsets, not addresses, so one shared table can serve every descriptor,
// each offset being taken from the start of an inf_descripteur.
const cible_valid_regle* regles_statiques()
{
    static const std::vector<cible_valid_regle> r = cible_ti_regles(offsetof(inf_descripteur, valid_keys), offsetof(inf_descripteur, valid_triggers));
    return r.data();
}

// Its size sets an array bound in bloc_inf, so it must be known at compile time.
const auto COMPARAISONS = cible_ti_comparaisons(F_(&inf_delta_cmp_col_dom), F_(&inf_delta_cmp_col_longueur));
const auto& BITS = CIBLE_TI_BITS;

// The marker names as the catalogue queries write them after the "$"; a new marker there needs its
// entry here.
const char* const PORTEES[] = {"scope_table", "scope_view", "scope_proc"};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_inf {
    // Must stay the first member: target_alloc_vars casts the descriptor's address to the block's.
    inf_descripteur i;
    // Both arrays have one entry more than their source list, while the fill calls are given the
    // source's count alone.
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

}  // namespace

// Returns null when the allocation fails, before anything else is touched. The unnamed parameters
// are not used.
extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t dbms_id, int32_t version, char*)
{
    // The size asked for is the whole block's, which gives the two per-descriptor lists the same
    // lifetime as the descriptor.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_inf), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_inf*>(d);
    const tables_triees& t = triees();
    cible_guillemets_poser('"', '"');

    // These point into static storage, so they must not be freed with the descriptor.
    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    d->data_types = t.types.data();
    d->nb_data_types = int32_t(t.types.size());
    d->sql_functions = t.fonctions.data();
    d->nb_sql_functions = int32_t(t.fonctions.size());
    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = inf_get_cond;

    // The lists are filled from metas on each call, since they depend on the meta-model passed in,
    // and only then attached.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS.data(), COMPARAISONS.size(), b->cmp);
    d->synchro_cmp = b->cmp;

    d->reverse_proc = inf_reverse_proc;
    d->synchro_option_proc = inf_synchro_proc;
    d->validate = inf_validate;
    d->before_rev = inf_before_rev;
    d->after_rev = inf_after_rev;
    d->delta_before_gen = inf_delta_before_gen;
    // Connecting later completes this record: outside a synchronisation it writes the DBMS id, and
    // on success it sets the query list and the owner and object statements.
    d->connect = inf_connect;
    d->extract_vers = inf_extract_vers;
    d->gen_extract_script = inf_gen_extract_script;
    d->delta_table = lignes_statiques();

    d->scope_names = PORTEES;
    d->nb_scope_names = int32_t(std::size(PORTEES));
    d->user_expr = "USER";
    d->user_expr_type = 1;
    /* Version 9.2 names objects in 128 characters and owners in 32; the others in 18 and 8. */
    d->max_name_len = dbms_id == uint32_t(INF_ID_92) ? 128 : 18;
    d->max_owner_len = dbms_id == uint32_t(INF_ID_92) ? 32 : 8;
    d->line_comment = "--";
    d->options2 = 4;
    d->rev.mot_occurrence = "occurrence";
    d->rev.fin_item = "_vq_e_o_t_";
    d->rev.colonne_valeurs = 12;
    // One mask is assigned to both fields, so each kind offered is also selected at the start.
    // Columns have no bit here.
    d->rev.genres = d->rev.genres_offerts = cible_bit(CIBLE_DATABASE) | cible_bit(CIBLE_TABLESPACE) | cible_bit(CIBLE_TABLE)
                                            | cible_bit(CIBLE_INDEX) | cible_bit(CIBLE_CLE_PRIMAIRE) | cible_bit(CIBLE_CLE_UNIQUE)
                                            | cible_bit(CIBLE_CLE_ETRANGERE) | cible_bit(CIBLE_CHECK) | cible_bit(CIBLE_PROCEDURE)
                                            | cible_bit(CIBLE_TRIGGER) | cible_bit(CIBLE_VUE);
    inf_rev_remplir(d, ctx, metas);
    inf_de(d)->check_counter = -1;
    return d;
}
