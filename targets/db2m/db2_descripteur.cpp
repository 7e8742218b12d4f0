/*
** targets/db2m/db2_descripteur.cpp  --  qor_db2m's entry: the DB2 for MVS target descriptor
**
** target_alloc_vars builds one descriptor for every DB2 for MVS version:
** the vocabulary (reserved words, data types, unquoted default words), the
** tables the host drives generation, validation and synchronisation with,
** the change bits and comparisons, the reverse records and the library's
** callbacks; then it prepares the four query programs the callbacks run.
** The library also frees the descriptor itself (word 35), since the query
** programs go with it.
**
** Interface:  target_alloc_vars, target_free_vars (exported), db2_get_cond, db2_fwd_opt_proc
*/
#include "targets/db2m/db2_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// The order here is free, because tables_triees sorts a copy before the host sees it.
const char* const MOTS_RESERVES[] = {
    "ADD", "ALIAS", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BIT", "BUFFERPOOL", "BY", "CALL",
    "CAPTURE", "CASCADE", "CHANGED", "CHANGES", "CHAR", "CHARACTER", "CHECK", "CLOSE", "CLUSTER", "COLLECTION",
    "COLUMN", "COMPRESS", "CONCAT", "CONSTRAINT", "CONVERT", "COUNT", "CREATE", "CURRENT", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURSOR", "DATA", "DATABASE", "DATE", "DAY", "DAYS", "DEC", "DECIMAL",
    "DEFAULT", "DEFER", "DELETE", "DESC", "DESCRIPTOR", "DISTINCT", "DOUBLE", "DROP", "DSETPASS", "EDITPROC",
    "END-EXEC", "ERASE", "ESCAPE", "EXCEPT", "EXECUTE", "EXISTS", "FIELDPROC", "FLOAT", "FOR", "FOREIGN",
    "FREEPAGE", "FROM", "FULL", "GBPCACHE", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR", "HOURS", "IMMEDIATE",
    "IN", "INDEX", "INNER", "INOUT", "INSERT", "INT", "INTEGER", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE",
    "LOCKMAX", "LOCKSIZE", "LONG", "MICROSECOND", "MICROSECONDS", "MINUTE", "MINUTES", "MIXED", "MONTH", "MONTHS",
    "NO", "NONE", "NOT", "NULL", "NUMERIC", "NUMPARTS", "OBID", "OF", "ON", "OPTIMIZE", "OPTION", "OR", "ORDER",
    "OUT", "OUTER", "PACKAGE", "PAGE", "PART", "PASSWORD", "PCTFREE", "PLAN", "PRECISION", "PRIMARY", "PRIQTY",
    "PRIVILEGES", "PROGRAM", "REAL", "REFERENCES", "RELEASE", "REMOVE", "RESTRICT", "RIGHT", "ROSHARE", "ROW",
    "SBCS", "SECOND", "SECONDS", "SECQTY", "SEGSIZE", "SELECT", "SET", "SMALLINT", "SOME", "SQLID", "STOGROUP",
    "SUBPAGES", "SYNONYM", "TABLE", "TABLESPACE", "TIME", "TIMESTAMP", "TO", "TYPE", "UNION", "UNIQUE", "UPDATE",
    "USER", "USING", "VALIDPROC", "VALUES", "VARCHAR", "VARGRAPHIC", "VARYING", "VCAT", "VIEW", "VOLUMES", "WHERE",
    "WITH", "WORKFILE", "YEAR", "YEARS", "YES",
};
// Makes a word lost or added by accident stop the build; the count changes together with the list.
static_assert(std::size(MOTS_RESERVES) == 170);

// Synonymous spellings carry the same number and should change together: CHAR and CHARACTER have
// 9, DEC, DECIMAL and NUMERIC have 3.
const cible_type_donnee TYPES[] = {
    {"CHAR", 9},        {"CHAR VARYING", 13}, {"CHARACTER", 9},  {"CHARACTER VARYING", 13}, {"DATE", 8},
    {"DEC", 3},         {"DECIMAL", 3},       {"DOUBLE", 0},     {"DOUBLE PRECISION", 0},   {"FLOAT", 1},
    {"GRAPHIC", 1},     {"INT", 0},           {"INTEGER", 0},    {"LONG VARCHAR", 0},       {"LONG VARGRAPHIC", 0},
    {"NUMERIC", 3},     {"REAL", 0},          {"SMALLINT", 0},   {"TIME", 8},               {"TIMESTAMP", 8},
    {"VARCHAR", 13},    {"VARGRAPHIC", 13},
};
static_assert(std::size(TYPES) == 22);

// Defaults that are written as they stand, without quotes. They reach the host through the
// descriptor's sql_functions field.
const char* const DEFAUTS_SANS_GUILLEMETS[] = {"CURRENT SQLID", "NULL", "USER"};

// Owns the sorted copies whose data pointers target_alloc_vars hands to the descriptors. The
// vectors must not change once built, or those pointers would dangle.
struct tables_triees {
    std::vector<const char*> mots, defauts;
    std::vector<cible_type_donnee> types;
    tables_triees()
        : mots(cible_mots_tries(MOTS_RESERVES, std::size(MOTS_RESERVES))),
          defauts(cible_mots_tries(DEFAUTS_SANS_GUILLEMETS, std::size(DEFAUTS_SANS_GUILLEMETS))),
          types(std::begin(TYPES), std::end(TYPES))
    {
        cible_types_trier(types);
    }
};
// Built on the first call and then shared by every descriptor. Being static, the tables outlive
// them all, and target_free_vars has nothing to release for them.
const tables_triees& triees()
{
    static const tables_triees t;
    return t;
}

// Turns a function's address into an integer, so that the library's own functions fit the same
// table field as the service offsets given by S.
template <class F>
uintptr_t F_(F f) { return reinterpret_cast<uintptr_t>(f); }
// Gives the offset of a host service, not an address. FONCTIONS mixes the two: "target_get_owner"
// is such an offset, while the db2_fwd_ entries are real addresses.
uintptr_t S(int32_t slot) { return cible_service_offset(slot); }

/* The DB2 functions, then "db2_fwd_attr", which reads the physical attributes the host's template
** vocabulary has no word for, then the functions every library offers. */
const cible_fonction FONCTIONS[] = {
    {"target_get_owner", S(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"db2_fwd_col_default", F_(&db2_fwd_col_default)},
    {"db2_fwd_col_type_long", F_(&db2_fwd_col_type_long)},
    {"db2_fwd_tab_phy", F_(&db2_fwd_tab_phy)},
    {"db2_fwd_create_synonym", F_(&db2_fwd_create_synonym)},
    {"db2_fwd_drop_synonym", F_(&db2_fwd_drop_synonym)},
    {"db2_fwd_fk_gen_name", F_(&db2_fwd_fk_gen_name)},
    {"db2_fwd_part_values", F_(&db2_fwd_part_values)},
    {"db2_fwd_attr", F_(&db2_fwd_attr)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// A name's position is the number db2_get_cond receives: "gen_phys" stands at 8 and is answered by
// case 8, "db2_v5" at 16 by case 16. A name inserted in the middle shifts all that follow, so both
// lists must change together. The null ends the list.
const char* const CONDITIONS[] = {
    "gen_tab",  "gen_pk",   "gen_ak", "gen_fk",    "gen_check", "gen_index", "gen_temp_tab", "gen_temp_col", "gen_phys",
    "lower_kw", "appl_lang", "db2_gen_tab_comments", "db2_gen_col_comments", "db2_v2_1", "db2_v3", "db2_v4_v5", "db2_v5",
    nullptr,
};

// One row per object kind, placed by the kind's number: a creation template, a drop template and,
// for some kinds, a db2_delta_gen_ function. Kinds not assigned here keep an empty row.
std::vector<cible_table_delta> lignes()
{
    std::vector<cible_table_delta> t(CIBLE_NB_LIGNES_DELTA);
    t[CIBLE_DATABASE] = {"create_db", "drop_db", nullptr, nullptr, db2_delta_gen_db, 3};
    t[CIBLE_STOGROUP] = {"create_stogroup", "drop_stogroup", nullptr, nullptr, db2_delta_gen_stogrp, 3};
    t[CIBLE_TABLESPACE] = {"create_tbsp", "drop_tbsp", nullptr, nullptr, db2_delta_gen_tbsp, 3};
    t[CIBLE_TABLE] = {"create_table", "drop_table", nullptr, nullptr, db2_delta_gen_table, 3};
    // A column has no drop template.
    t[CIBLE_COLONNE] = {"add_col", nullptr, nullptr, nullptr, db2_delta_gen_column, 0};
    t[CIBLE_INDEX] = {"create_index", "drop_index", nullptr, nullptr, db2_delta_gen_index, 3};
    // The other two index kinds name no templates and go through the same function as the main
    // one.
    t[CIBLE_INDEX_2] = t[CIBLE_INDEX_3] = {nullptr, nullptr, nullptr, nullptr, db2_delta_gen_index, 0};
    t[CIBLE_CLE_PRIMAIRE] = {"add_pk", "drop_pk", nullptr, nullptr, nullptr, 3};
    t[CIBLE_CLE_UNIQUE] = {"add_ak", "drop_ak", nullptr, nullptr, nullptr, 0};
    t[CIBLE_CLE_ETRANGERE] = {"add_fk", "drop_fk", nullptr, nullptr, nullptr, 3};
    t[CIBLE_CHECK] = {"add_check", "drop_check", nullptr, nullptr, nullptr, 3};
    t[CIBLE_SEQUENCE] = {"create_seq", "drop_seq", nullptr, nullptr, nullptr, 3};
    t[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", nullptr, nullptr, nullptr, 3};
    t[CIBLE_TRIGGER] = {"create_trig", "drop_trig", nullptr, nullptr, nullptr, 3};
    t[CIBLE_VUE] = {"create_view", "drop_view", nullptr, nullptr, nullptr, 3};
    t[CIBLE_PARTITION] = {nullptr, nullptr, nullptr, nullptr, db2_delta_gen_part, 0};
    return t;
}
// Filled once and never resized, so the pointer stays good for all descriptors.
const cible_table_delta* lignes_statiques()
{
    static const std::vector<cible_table_delta> t = lignes();
    return t.data();
}

// Rules are placed by kind, like the delta rows, and kinds not named keep a zero rule. The last
// number, 8 or 18, equals the max_owner_len or max_name_len set in target_alloc_vars; a change to
// one calls for a look at the other.
std::vector<cible_valid_regle> regles()
{
    std::vector<cible_valid_regle> r(CIBLE_NB_REGLES_VALID);
    r[CIBLE_USER] = {0, 1, 8};
    for (int32_t k : {CIBLE_DATABASE, CIBLE_STOGROUP, CIBLE_TABLESPACE}) r[size_t(k)] = {0, 2, 8};
    for (int32_t k : {CIBLE_TABLE, CIBLE_COLONNE, CIBLE_INDEX, CIBLE_CLE_PRIMAIRE, CIBLE_CLE_UNIQUE, CIBLE_CLE_ETRANGERE,
                      CIBLE_CHECK, CIBLE_PROCEDURE, CIBLE_TRIGGER, CIBLE_VUE})
        r[size_t(k)] = {0, 2, 18};
    return r;
}
const cible_valid_regle* regles_statiques()
{
    static const std::vector<cible_valid_regle> r = regles();
    return r.data();
}

// The order follows what DB2 objects depend on: a tablespace refers to its database and may refer
// to a storage group, a table lives in a tablespace, and a view reads tables. Synonyms come last,
// through db2_gen_synonym, which runs its templates itself, table by table.
const cible_ordre_generation ETAPES[] = {
    {CIBLE_STOGROUP, nullptr}, {CIBLE_DATABASE, nullptr}, {CIBLE_TABLESPACE, nullptr}, {CIBLE_TABLE, nullptr},
    {CIBLE_VUE, nullptr},      {CIBLE_PROCEDURE, nullptr}, {CIBLE_TRIGGER, nullptr},  {CIBLE_SEQUENCE, nullptr},
    {CIBLE_SYSKEYS, db2_gen_synonym},
};
static_assert(std::size(ETAPES) == 9);

/* In the order the host reads them (by concept, then attribute). */
const cible_ligne_attr COMPARAISONS[] = {
    {"domaine", "le_type_base", S(CS_SYNCHRO_CMP_TYPE)},      {"colonne", "le_domaine", S(CS_SYNCHRO_CMP_TYPE_NULL)},
    {"domaine", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},        {"table", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"contrainte", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},     {"action", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"colonne", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},        {"index", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
    {"procedure", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},      {"table", "notice", S(CS_SYNCHRO_CMP_TEXTE)},
    {"table", "label", S(CS_SYNCHRO_CMP_TEXTE)},              {"combinaison", "nom_code", S(CS_SYNCHRO_CMP_SAUF_MODE3)},
    {"direction", "regle_ajout", S(CS_SYNCHRO_CMP_NONE)},     {"direction", "regle_modif", S(CS_SYNCHRO_CMP_NONE)},
    {"direction", "regle_effacmt", S(CS_SYNCHRO_CMP_NONE)},   {"colonne", "nb_decimale", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"colonne", "gabarit", S(CS_SYNCHRO_CMP_TEXTE)},          {"colonne", "val_defaut", S(CS_SYNCHRO_CMP_TEXTE)},
    {"colonne", "notice", S(CS_SYNCHRO_CMP_TEXTE)},           {"colonne", "label", S(CS_SYNCHRO_CMP_TEXTE)},
};

// Bits are numbered afresh for each concept, so a value means nothing without its concept: pctfree
// is 0x80 on a tablespace but 0x2 on a part. A change to a tablespace's bufferpool and pctfree
// together reads 0x81. A new attribute needs a bit still free within its own concept.
const cible_ligne_attr BITS[] = {
    {"stogroup", "mot_de_passe", 0x1},
    {"database", "bufferpool", 0x1},   {"database", "roshare", 0x2},     {"database", "le_stogroup", 0x4},
    {"tablespace", "bufferpool", 0x1}, {"tablespace", "lockmax", 0x2},   {"tablespace", "locksize", 0x4},
    {"tablespace", "close", 0x8},      {"tablespace", "dsetpass", 0x10}, {"tablespace", "erase", 0x20},
    {"tablespace", "freepage", 0x40},  {"tablespace", "pctfree", 0x80},  {"tablespace", "vcat", 0x100},
    {"tablespace", "le_stogroup", 0x200}, {"tablespace", "initial_extnt", 0x400}, {"tablespace", "next_extnt", 0x800},
    {"tablespace", "compress", 0x1000}, {"tablespace", "gbpcache", 0x2000}, {"tablespace", "lockpart", 0x4000},
    {"tablespace", "maxrows", 0x8000},
    {"part", "freepage", 0x1},  {"part", "pctfree", 0x2}, {"part", "vcat", 0x4}, {"part", "le_stogroup", 0x8},
    {"part", "initial_extnt", 0x10}, {"part", "next_extnt", 0x20}, {"part", "erase", 0x40}, {"part", "compress", 0x80},
    {"part", "gbpcache", 0x100},
    {"table", "le_procedure_valid", 0x1}, {"table", "drop_restrict", 0x2}, {"table", "audit", 0x4},
    {"table", "data_capture", 0x8},       {"table", "notice", 0x10},       {"table", "label", 0x20},
    {"colonne", "notice", 0x1}, {"colonne", "label", 0x2},
    {"index", "bufferpool", 0x1}, {"index", "type", 0x2},   {"index", "subpages", 0x4}, {"index", "close", 0x8},
    {"index", "dsetpass", 0x10},  {"index", "erase", 0x20}, {"index", "freepage", 0x40}, {"index", "pctfree", 0x80},
    {"index", "vcat", 0x100},     {"index", "le_stogroup", 0x200}, {"index", "initial_extnt", 0x400},
    {"index", "next_extnt", 0x800}, {"index", "gbpcache", 0x1000}, {"index", "piecesize", 0x2000},
};

/* The library's block: the descriptor, then the lists built from the loaded meta-model. */
struct bloc_db2 {
    // Must stay first: target_alloc_vars receives a descriptor pointer and reads it as a bloc_db2,
    // which works only if both start at the same address.
    db2_descripteur o;
    // Kept in the block, not static, because the rows are filled from the meta-model handed to
    // this descriptor. They go when it goes, and each array has one row more than its source
    // table.
    cible_bits_attr bits[std::size(BITS) + 1];
    cible_synchro_cmp cmp[std::size(COMPARAISONS) + 1];
};

bool bit(const cible_descripteur* d, int32_t genre) { return (d->gen_flags & cible_bit(genre)) != 0; }

/* A temporary flag that is null or 0 lets the object through. */
bool non_temporaire(bd_base* db, ii* occ, const char* notion)
{
    bool nul = true;
    uint32_t v = cible_entier(db, occ, db2_attr(db->ctx, notion, "est_temporaire"), &nul);
    return nul || v == 0;
}

enum : int32_t { I_PHYSIQUE = 6, I_DEFAUT = 21, I_COMMENTAIRES_TABLES = 22, I_COMMENTAIRES_COLONNES = 23 };

// Does nothing without a dialog or when the item is absent, so db2_fwd_opt_proc can reset its
// options with no window open.
void cocher(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, etat);
}

}  // namespace

// Answers a template condition by its position in CONDITIONS; user is the descriptor. Only cases 6
// and 7 look at the current occurrence, the others depend on the options alone. An unknown number
// is false.
int32_t db2_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    db2_descripteur* o = db2_de(user);
    const cible_descripteur* d = &o->d;
    switch (indice) {
    case 0: return bit(d, CIBLE_TABLE);
    case 1: return bit(d, CIBLE_CLE_PRIMAIRE);
    case 2: return bit(d, CIBLE_CLE_UNIQUE);
    case 3: return bit(d, CIBLE_CLE_ETRANGERE);
    case 4: return bit(d, CIBLE_CHECK);
    case 5: return bit(d, CIBLE_INDEX);
    // The option lets every table through. Without it, the table's own flag decides, and the
    // occurrence is read only then; columns work the same way in the next case.
    case 6: return (d->options & CIBLE_OPT_TEMPORAIRES) || non_temporaire(db, occ, "table");
    case 7: return (d->options & CIBLE_OPT_COLONNES_TEMP) || non_temporaire(db, occ, "colonne");
    case 8: return (d->options & CIBLE_OPT_PHYSIQUE) != 0;
    case 9: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 10: return d->appl_lang == 17742;
    case 11: return o->gen_tab_comments != 0;
    case 12: return o->gen_col_comments != 0;
    case 13: return d->dbms_id == DB2_ID_V21;
    case 14: return d->dbms_id == DB2_ID_V3;
    // Cases 13 and 14 test for one exact version, while this one and the next test for a version
    // and those after it, so a version 5 target meets both.
    case 15: return db2_v4_ou_plus(d->dbms_id);
    case 16: return db2_v5_ou_plus(d->dbms_id);
    default: return 0;
    }
}

// Keeps the two comment options, which db2_get_cond reads as conditions 11 and 12, in step with
// their check boxes. The result is 0 for every event.
int32_t db2_fwd_opt_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    db2_descripteur* o = db2_de(d);
    // Opening the dialog and pressing the default button do the same reset: physical clauses on,
    // both kinds of comments off.
    if (e->w[0] == EV_CREER || (e->w[0] == EV_ITEM && e->w[1] == I_DEFAUT)) {
        cocher(dlg, I_PHYSIQUE, 1);
        cocher(dlg, I_COMMENTAIRES_TABLES, 0);
        cocher(dlg, I_COMMENTAIRES_COLONNES, 0);
        // The flags are reset along with the boxes, since generation reads the flags and never the
        // dialog.
        o->gen_tab_comments = o->gen_col_comments = 0;
        d->options |= CIBLE_OPT_PHYSIQUE;
        return 0;
    }
    if (e->w[0] == EV_ITEM && dlg) {
        if (e->w[1] == I_COMMENTAIRES_TABLES) o->gen_tab_comments = dlg_get_porte(dlg, I_COMMENTAIRES_TABLES) ? 1 : 0;
        if (e->w[1] == I_COMMENTAIRES_COLONNES) o->gen_col_comments = dlg_get_porte(dlg, I_COMMENTAIRES_COLONNES) ? 1 : 0;
    }
    return 0;
}

extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t, int32_t version, char*)
{
    // The size asked for is that of the whole block, so the bit and comparison arrays come with
    // the descriptor in one allocation.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc_db2), version, nullptr, 0);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc_db2*>(d);
    const tables_triees& t = triees();
    cible_guillemets_poser('"', '"');

    d->reserved_words = t.mots.data();
    d->nb_reserved_words = int32_t(t.mots.size());
    d->data_types = t.types.data();
    d->nb_data_types = int32_t(t.types.size());
    d->sql_functions = t.defauts.data();
    d->nb_sql_functions = int32_t(t.defauts.size());
    d->valid_rules = regles_statiques();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = db2_get_cond;

    // The table names attributes by text; this call resolves them against the loaded meta-model
    // into the block's own rows. The comparisons below are handled alike.
    cible_bits_remplir(ctx, metas, BITS, std::size(BITS), b->bits);
    d->attr_change_bits = b->bits;
    cible_cmp_remplir(ctx, metas, COMPARAISONS, std::size(COMPARAISONS), b->cmp);
    d->synchro_cmp = b->cmp;

    d->forward_option_proc = db2_fwd_opt_proc;
    d->user_scope_proc = db2_user_scope_proc;
    d->validate = db2_validate;
    d->delta_before_gen = db2_delta_before_gen;
    d->connect = db2_rev_connect;
    d->extract_vers = db2_extract_vers;
    // Must be the library's own function, as the query programs and the database list have to be
    // released before the block.
    d->free_vars = target_free_vars;
    d->gen_extract_script = db2_rev_gen_extract_script;
    d->gen_steps = ETAPES;
    d->nb_gen_steps = int32_t(std::size(ETAPES));
    d->delta_table = lignes_statiques();

    cible_portees_poser(d);
    d->user_expr = "USER";
    d->user_expr_type = 1;
    d->max_name_len = 18;
    // Also sizes the buffer into which bases_lire fetches database names.
    d->max_owner_len = 8;
    // db2_target_format_comment starts comment lines with this text, and falls back to a block
    // comment when it is empty.
    d->line_comment = "--";
    // A plain assignment, which replaces any earlier flags. Tables, keys, checks and indexes are
    // not included, so conditions 0 to 5 are false until their bits are set. The CIBLE_SYSKEYS bit
    // is the one db2_gen_synonym requires.
    d->gen_flags = cible_bit(CIBLE_SEQUENCE) | cible_bit(CIBLE_PROCEDURE) | cible_bit(CIBLE_TRIGGER) | cible_bit(CIBLE_SYSKEYS);
    d->meta_attributs = metas;
    d->rev.fin_item = "_vq_e_o_t_";
    d->rev.fin_occurrence = "vq_eoo";
    const uint32_t genres = cible_bit(1) | cible_bit(2) | cible_bit(3) | cible_bit(4) | cible_bit(7) | cible_bit(9)
                          | cible_bit(14) | cible_bit(15) | cible_bit(16) | cible_bit(17) | cible_bit(18) | cible_bit(19)
                          | cible_bit(25);
    // Kind 12 is in the set of reversed kinds but not among those offered on the next line.
    d->rev.genres = genres | cible_bit(12);
    d->rev.genres_offerts = genres;
    d->rev.flags = 48;
    d->options2 = 32;
    db2_rev_remplir(d, ctx, metas);

    db2_descripteur* o = &b->o;
    // -1 means that no database is chosen, the value db2_rev_connect turns into a return of 0 when
    // no name is stored either.
    o->database_chosen = -1;
    o->fk_all_mandatory = 1;
    // Marks the occurrence as null, so that a zeroed one is not taken for a real parent.
    o->fk_parent.flags = II_NUL;
    db2_programmes_preparer(o, ctx);
    return d;
}

// Releases what the descriptor owns, then the descriptor itself; d must not be used afterwards. A
// null pointer is accepted.
extern "C" void target_free_vars(cible_descripteur* d)
{
    if (!d) return;
    // The context and the handle are copied out first because both are stored in the block about
    // to be released.
    contexte_module* ctx = d->ctx;
    db2_descripteur* o = db2_de(d);
    // The programs and the database list are reached through the block, so they must go while it
    // is still locked.
    db2_programmes_liberer(o, ctx);
    db2_bases_liberer(o, ctx);
    hmem h = d->self_handle;
    // The block is unlocked before its reference is dropped, and nothing reads the descriptor past
    // this point.
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}
