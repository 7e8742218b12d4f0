/*
** targets/nosql/nosql_descripteur.cpp  --  qor_nosql's entry: the descriptor of the NoSQL target systems
**
** A thin library: a vocabulary without reserved words or function words,
** six template conditions, three template functions, the host's generic
** validation, a forward options page that switches most options off, a
** live reverse through the ODBC catalogue functions, and, in place of
** extraction scripts, a converter of Cassandra schema descriptions.  The
** DBMS id chooses the record kinds a reverse offers (Cassandra knows no
** foreign or unique keys) and the words of two object kinds.
**
** Interface:  target_alloc_vars (exported), nosql_get_cond, is_dom_eq_type, nosql_forward_proc,
**             nosql_validate, nosql_connect, nosql_before_rev, nosql_after_rev, nosql_rename_object,
**             nosql_meta_remplir
*/
#include "targets/nosql/nosql_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "repository/api/bd_progress_ihm.h"
#include "repository/sql/dc.h"

#include <cstring>
#include <iterator>

namespace {

/* Sorted by name: the host and the reverse search them by halves. */
const cible_type_donnee TYPES[] = {
    {"BINARY", 0x1},  {"BIT", 0x1},     {"CHAR", 0x1},          {"CHARACTER", 0x1}, {"CHARACTER VARYING", 0x1},
    {"DEC", 0x3},     {"DECIMAL", 0x3}, {"NCHAR", 0x1},         {"NCHAR VARYING", 0x1}, {"NUMERIC", 0x3},
    {"VARBINARY", 0x1}, {"VARCHAR", 0x1}, {"YEAR", 0x3},
};

// An entry carries either the offset of a host service or the address of a function of this
// library; the null entry ends the table.
const cible_fonction FONCTIONS[] = {
    {"target_get_owner", cible_service_offset(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"target_get_cassandra_owner", cible_service_offset(CS_TEMPL_BASE_NOM)},
    {"is_dom_eq_type", reinterpret_cast<uintptr_t>(&is_dom_eq_type)},
    CIBLE_FONCTIONS_COMMUNES,
    {nullptr, 0},
};

// The position of a name here is the index nosql_get_cond receives, "gen_pk" being 0 and
// "lower_kw" 5. Reordering or inserting a name means changing its switch too.
const char* const CONDITIONS[] = {"gen_pk", "gen_ak", "gen_fk", "gen_index", "gen_col_ok", "lower_kw", nullptr};

/* Validated with the generic checks, without the coded-name test; one name length for all. */
const cible_valid_regle* regles()
{
    // Built on the first call and kept for the life of the library, so the pointer returned stays
    // valid. Kinds not listed keep the zero rule the vector gives them.
    static const std::vector<cible_valid_regle> r = [] {
        std::vector<cible_valid_regle> t(CIBLE_NB_REGLES_VALID);
        for (int32_t k : {CIBLE_USER, CIBLE_DATABASE, CIBLE_TABLE, CIBLE_COLONNE, CIBLE_INDEX, CIBLE_CLE_PRIMAIRE,
                          CIBLE_CLE_UNIQUE, CIBLE_CLE_ETRANGERE})
            t[size_t(k)] = {0, 0x1, 0};
        return t;
    }();
    return r.data();
}

/* The synchronisation rows: templates only, no callback, no mode. */
const cible_table_delta* synchronisation()
{
    // Built once, like the rules. target_alloc_vars copies the rows into each descriptor, so the
    // vector must hold at least as many rows as nosql_descripteur::synchro. Kinds not set below
    // keep an empty row.
    static const std::vector<cible_table_delta> t = [] {
        std::vector<cible_table_delta> l(CIBLE_NB_LIGNES_DELTA);
        l[CIBLE_DATABASE] = {"create_db", "drop_db", nullptr, nullptr, nullptr, 0};
        l[CIBLE_DOMAINE] = {"create_dom", "drop_dom", nullptr, nullptr, nullptr, 0};
        l[CIBLE_TABLE] = {"create_table_step1", "drop_table_and_dep", "rename_table", nullptr, nullptr, 0};
        // The only row that names a template for modifying an object.
        l[CIBLE_COLONNE] = {"add_col", "drop_col", "rename_col", "modify_col", nullptr, 0};
        l[CIBLE_INDEX] = {"create_index", "drop_index", nullptr, nullptr, nullptr, 0};
        l[CIBLE_CLE_PRIMAIRE] = {"add_pk", "drop_pk", nullptr, nullptr, nullptr, 0};
        l[CIBLE_CLE_UNIQUE] = {"add_uk", "drop_uk", nullptr, nullptr, nullptr, 0};
        l[CIBLE_CLE_ETRANGERE] = {"add_fk", "drop_fk", nullptr, nullptr, nullptr, 0};
        l[CIBLE_CHECK] = {"add_check", "drop_check", nullptr, nullptr, nullptr, 0};
        l[CIBLE_PROCEDURE] = {"create_proc", "drop_proc", nullptr, nullptr, nullptr, 0};
        l[CIBLE_TRIGGER] = {"create_trig", "drop_trig", nullptr, nullptr, nullptr, 0};
        l[CIBLE_VUE] = {"create_view", "drop_view", nullptr, nullptr, nullptr, 0};
        l[CIBLE_SCHEMA] = {"cr_keyspace", "dr_keyspace", "rename_object", nullptr, nullptr, 0};
        return l;
    }();
    return t.data();
}

// Finds an attribute by the names of its component and itself, under the tool filter of the
// context.
const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}
const meta_comp* C(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

// Item numbers on the forward options page, used only by nosql_forward_proc; they must agree with
// the dialog.
enum : int32_t { I_NOM_PROPRIETAIRE = 5, I_PHYSIQUE = 6, I_DEFAUTS = 7, I_MINUSCULES = 12, I_PAR_TABLE = 15, I_PAR_CONCEPT = 16 };
// Compared with the first word of the event in nosql_forward_proc.
constexpr int EV_RAFRAICHIR = 13;
// String list read by nosql_rename_object: entry 0 for the index word, entry 1 for the schema
// word.
constexpr uint32_t LISTE_MOTS_NOSQL = 21693;

/* SQLGetInfo codes of the connection step. */
constexpr uint16_t INFO_CONFORMITE_API = 9, INFO_MAX_PROPRIETAIRE = 32, INFO_MAX_TABLE = 35;

}  // namespace

void nosql_meta_remplir(contexte_module* ctx, nosql_meta& m)
{
    // The names are looked up once per descriptor and the results kept, so that conditions and
    // template functions run for each object use a pointer instead of searching by name. The
    // components come first, then their attributes.
    m.table = C(ctx, "table");
    m.colonne = C(ctx, "colonne");
    m.combinaison = C(ctx, "combinaison");
    m.comb_coln = C(ctx, "comb_coln");
    m.index = C(ctx, "index");
    m.user = C(ctx, "user");
    m.domaine = C(ctx, "domaine");
    m.table_nom = A(ctx, "table", "nom");
    m.table_le_user = A(ctx, "table", "le_user");
    m.table_le_repres_velq = A(ctx, "table", "le_repres_velq");
    m.table_les_colonne = A(ctx, "table", "les_colonne");
    m.table_les_combinaison = A(ctx, "table", "les_combinaison");
    m.table_notice = A(ctx, "table", "notice");
    m.user_nom = A(ctx, "user", "nom");
    m.colonne_le_repres_velq = A(ctx, "colonne", "le_repres_velq");
    m.colonne_le_table = A(ctx, "colonne", "le_table");
    m.colonne_sequence = A(ctx, "colonne", "sequence");
    m.colonne_le_domaine = A(ctx, "colonne", "le_domaine");
    m.colonne_longueur = A(ctx, "colonne", "longueur");
    m.colonne_nb_decimale = A(ctx, "colonne", "nb_decimale");
    m.colonne_est_temporaire = A(ctx, "colonne", "est_temporaire");
    m.combinaison_le_repres_velq = A(ctx, "combinaison", "le_repres_velq");
    m.combinaison_le_table = A(ctx, "combinaison", "le_table");
    m.combinaison_nom = A(ctx, "combinaison", "nom");
    m.combinaison_nom_code = A(ctx, "combinaison", "nom_code");
    m.combinaison_categorie = A(ctx, "combinaison", "categorie");
    m.combinaison_no_cle = A(ctx, "combinaison", "no_cle");
    m.combinaison_le_direction = A(ctx, "combinaison", "le_direction");
    m.combinaison_le_index = A(ctx, "combinaison", "le_index");
    m.combinaison_les_comb_coln = A(ctx, "combinaison", "les_comb_coln");
    m.direction_le_direction_src = A(ctx, "direction", "le_direction_src");
    m.direction_regle_effacmt = A(ctx, "direction", "regle_effacmt");
    m.comb_coln_le_repres_velq = A(ctx, "comb_coln", "le_repres_velq");
    m.comb_coln_le_combinaison = A(ctx, "comb_coln", "le_combinaison");
    m.comb_coln_le_colonne = A(ctx, "comb_coln", "le_colonne");
    m.comb_coln_sequence = A(ctx, "comb_coln", "sequence");
    m.comb_coln_tri_ascendant = A(ctx, "comb_coln", "tri_ascendant");
    m.index_le_combinaison = A(ctx, "index", "le_combinaison");
    m.index_le_user = A(ctx, "index", "le_user");
    m.index_le_repres_velq = A(ctx, "index", "le_repres_velq");
    m.index_nom = A(ctx, "index", "nom");
    m.index_nom_code = A(ctx, "index", "nom_code");
    m.index_unique = A(ctx, "index", "unique");
    m.domaine_nom_code = A(ctx, "domaine", "nom_code");
    m.domaine_le_type_base = A(ctx, "domaine", "le_type_base");
    m.type_base_nom_code = A(ctx, "type_base", "nom_code");
    m.type_base_nom = A(ctx, "type_base", "nom");
    m.repres_velq_s_nom_local = A(ctx, "repres_velq", "s_nom_local");
    m.repres_velq_le_represent = A(ctx, "repres_velq", "le_represent");
    m.represent_nom_code = A(ctx, "represent", "nom_code");
}

int32_t nosql_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    // The user pointer must be the descriptor itself. The index follows the order of CONDITIONS,
    // and each generation flag is reduced to 0 or 1.
    nosql_descripteur* nd = nosql_de(user);
    cible_descripteur* d = &nd->d;
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    // A column is generated if the option admits temporary columns or if it is not marked
    // temporary. This is the only case that reads occ, which must then be a column.
    case 4: return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, nd->m.colonne_est_temporaire) == 0;
    default: return 0;   /* "lower_kw" among them: keywords stay as the templates write them */
    }
}

int32_t is_dom_eq_type(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    // The answer is appended to s as "Y" or "N", and the return value is 1 in both cases. It stays
    // "N" as soon as a link or a coded name on the way from column to domain to base type is
    // missing.
    const nosql_meta& m = nosql_de(user)->m;
    ii dom{}, type{};
    const char* reponse = "N";
    /* A domain named but over no named type is not a built-in type either. */
    if (cible_joindre(db, occ, m.colonne_le_domaine, &dom) && !cible_nul(db, &dom, m.domaine_nom_code)
        && cible_joindre(db, &dom, m.domaine_le_type_base, &type) && !cible_nul(db, &type, m.type_base_nom_code)) {
        // The coded names of the domain and of its base type are compared: a domain coded VARCHAR
        // over the type VARCHAR gives "Y", a domain coded CITY over it gives "N". Both values go
        // to bd_mem_incr_decr only after bd_compare has read them.
        bd_valeur a{}, b{};
        bdut_consulter(db, &dom, m.domaine_nom_code, &a);
        bdut_consulter(db, &type, m.type_base_nom_code, &b);
        if (bd_compare(db->ctx, &a, &b) == 0) reponse = "Y";
        bd_mem_incr_decr(db->ctx, &a, 0);
        bd_mem_incr_decr(db->ctx, &b, 0);
    }
    str_dyn_cat(db->ctx, s, reponse);
    return 1;
}

int32_t nosql_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    // Only the creation and refresh events change the page. The function returns 0 on every path,
    // whether it acted or not.
    if (!dlg || !e || (e->w[0] != EV_RAFRAICHIR && e->w[0] != EV_CREER)) return 0;
    auto activer = [&](int32_t item, int oui) {
        // Items the page does not have are passed over, so the same lists serve pages with fewer
        // controls.
        if (dlg_item_existe(dlg, item)) dlg_enable_item(dlg, item, oui);
    };
    // The owner name is open for NOSQL_CASSANDRA alone; NOSQL_CASSANDRA_2 and the other ids have
    // it disabled.
    activer(I_NOM_PROPRIETAIRE, d->dbms_id == NOSQL_CASSANDRA);
    for (int32_t item : {I_PHYSIQUE, I_DEFAUTS, I_MINUSCULES, I_PAR_TABLE, I_PAR_CONCEPT}) activer(item, 0);
    return 0;
}

void nosql_validate(cible_descripteur* d)
{
    bd_curseur_attente_debut(d->ctx);
    // Declared right after the wait cursor starts, so that the matching end call is made however
    // the function is left.
    a_la_sortie fin([&] { bd_curseur_attente_fin(d->ctx); });
    // Each service is fetched by its code and called through the function type given as template
    // argument, so the type must be the one that belongs to the code.
    cible_service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    cible_service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, 1);
    cible_service<cs_valid_simple>(d, CS_VALID_TABLES_SANS_COLONNE)(d);
    cible_service<cs_valid_simple>(d, CS_VALID_COLONNES_DOMAINE)(d);
    // Set after the checks, so it replaces whatever severity they may have left.
    d->valid_severity = 2;
}

int32_t nosql_connect(cible_descripteur* d)
{
    // Returns 2 when the driver reports no conformance level and 1 when the connection can be
    // used. Without a connection, info16 gives 0 and the result is 2 as well.
    auto c = static_cast<sql_connexion*>(d->connection);
    /* A value the driver cannot give reads as 0: no conformance refuses, no limit keeps ours. */
    auto info16 = [&](uint16_t code) -> uint16_t {
        // These codes answer with a 16-bit number, which is why a uint16_t and its size are
        // passed. A negative return is a failure, and v is then not used.
        uint16_t v = 0;
        int16_t l = 0;
        if (!c || sql_get_info(c, code, &v, sizeof v, &l) < 0) return 0;
        return v;
    };
    if (info16(INFO_CONFORMITE_API) == 0) return 2;
    d->rev.requetes = nosql_requetes();
    uint16_t t = info16(INFO_MAX_TABLE);
    // Only a limit from 1 to 127 replaces the 128 set by target_alloc_vars: a driver that reports
    // 64 gives 64, one that reports 0 or 255 leaves the length as it was. The owner length follows
    // the same rule.
    if (t >= 1 && t <= 127) d->max_name_len = t;
    uint16_t p = info16(INFO_MAX_PROPRIETAIRE);
    if (p >= 1 && p <= 127) d->max_owner_len = p;
    return 1;
}

void nosql_before_rev(cible_descripteur* d)
{
    nosql_descripteur* nd = nosql_de(d);
    // A reverse that failed may have left its batch and its table list behind, since after_rev did
    // not run; both are disposed of before new ones are made. Deleting a null list is harmless.
    nosql_lot_fermer(nd);
    delete nd->nosql_rev_tables;
    nd->nosql_rev_tables = new std::vector<ii>();
    nd->nosql_rev_tables->reserve(64);
    // The positions and the column count of an earlier reverse must not carry over into this one.
    ii_poser(&nd->nosql_last_fk, 0);
    ii_poser(&nd->nosql_index_courant, 0);
    nd->nosql_col_table = 0;
    nd->nosql_col_nombre = 0;
}

void nosql_after_rev(cible_descripteur* d)
{
    nosql_descripteur* nd = nosql_de(d);
    nosql_lot_fermer(nd);
    delete nd->nosql_rev_tables;
    // Set to null because nosql_liberer calls this function again when the descriptor is freed,
    // and the list must not be deleted twice. nosql_lot_fermer must likewise bear repeated calls.
    nd->nosql_rev_tables = nullptr;
}

/* The host hands the whole descriptor over when a library frees it: the block goes too. */
void nosql_liberer(cible_descripteur* d)
{
    // Comes first, while the descriptor can still be read.
    nosql_after_rev(d);
    contexte_module* ctx = d->ctx;
    // The context and the handle are copied out because the descriptor lies in the block being
    // released; d must not be used after the unlock.
    const hmem h = d->self_handle;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

int32_t nosql_rename_object(cible_descripteur* d, char* sortie, size_t taille, int32_t genre)
{
    // Returns 1 with the word in sortie, or 0 with the buffer untouched when there is no room, no
    // word, or the kind is neither a schema nor an index.
    if (!sortie || !taille) return 0;
    std::string mot;
    char t[241] = {};
    if (genre == CIBLE_SCHEMA) {
        // Both Cassandra ids say "keyspace"; the others take the word from the library's string
        // list.
        if (d->dbms_id == NOSQL_CASSANDRA || d->dbms_id == NOSQL_CASSANDRA_2) mot = "keyspace";
        else if (sys_get_str_ind2(d->ctx, d->lib_handle, t, sizeof t, LISTE_MOTS_NOSQL, 1)) mot = t;
    } else if (genre == CIBLE_INDEX) {
        // The test is the other way round here: only NOSQL_ODBC reads the list, every other id
        // says "index".
        if (d->dbms_id != NOSQL_ODBC) mot = "index";
        else if (sys_get_str_ind2(d->ctx, d->lib_handle, t, sizeof t, LISTE_MOTS_NOSQL, 0)) mot = t;
    } else {
        return 0;
    }
    if (mot.empty()) return 0;
    // strncpy adds no terminator when the word fills the space, so the last byte is set by hand.
    // With taille = 4, "keyspace" becomes "key".
    std::strncpy(sortie, mot.c_str(), taille - 1);
    sortie[taille - 1] = 0;
    return 1;
}

extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t dbms_id, int32_t version, char* extra)
{
    // The block is asked for at the size of nosql_descripteur, so that nosql_de can reach this
    // library's own fields behind the common descriptor.
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(nosql_descripteur), version, nullptr, 0);
    if (!d) return nullptr;
    nosql_descripteur* nd = nosql_de(d);
    int32_t id = int32_t(dbms_id);
    // The descriptor gets its own copy of the rows, and delta_table points into the same block, so
    // the two are freed together.
    std::memcpy(nd->synchro, synchronisation(), sizeof nd->synchro);
    d->delta_table = nd->synchro;
    d->data_types = TYPES;
    d->nb_data_types = int32_t(std::size(TYPES));
    d->valid_rules = regles();
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = nosql_get_cond;
    d->forward_option_proc = nosql_forward_proc;
    d->validate = nosql_validate;
    d->before_rev = nosql_before_rev;
    d->after_rev = nosql_after_rev;
    /* A reverse that fails never reaches after_rev: the table list goes with the descriptor then. */
    d->free_vars = nosql_liberer;
    d->connect = nosql_connect;
    d->gen_extract_script = gen_from_nosql_extract_file;
    // The ids are compared by value: every id from NOSQL_CASSANDRA upwards gets the function,
    // lower ones get none.
    d->rename_object = id >= NOSQL_CASSANDRA ? nosql_rename_object : nullptr;
    d->nb_scope_names = 1;
    // Starting lengths; nosql_connect lowers them when the driver reports shorter limits.
    d->max_name_len = d->max_owner_len = 128;
    d->rev.requetes = nosql_requetes();
    /* Converted files put every value at the 15th character. */
    d->rev.colonne_valeurs = 14;
    // This word and the end marker below are the ones nosql_convertisseur writes; a change on one
    // side alone would leave converted files unreadable.
    d->rev.mot_occurrence = "occurrence";
    d->rev.fin_item = "_vq_e_o_t_";
    // The two masks share 0x1280; NOSQL_CASSANDRA adds 0x1000000 and all other ids,
    // NOSQL_CASSANDRA_2 included, add 0x6000. The kinds selected start equal to the kinds offered.
    d->rev.genres = d->rev.genres_offerts = id == NOSQL_CASSANDRA ? 0x1001280u : 0x7280u;
    // nosql_forward_proc and nosql_rename_object read the id from here to make their choices.
    d->dbms_id = id;
    d->options2 = CIBLE_OPT2_ELAGUER;
    if (extra) {
        // The keyspace name is optional. A longer one is cut to the field, whose last byte is set
        // to zero because strncpy would leave it unterminated.
        std::strncpy(nd->nosql_keyspace, extra, sizeof nd->nosql_keyspace - 1);
        nd->nosql_keyspace[sizeof nd->nosql_keyspace - 1] = 0;
    }
    nosql_meta_remplir(ctx, nd->m);
    nosql_rev_remplir(d, ctx, metas);
    return d;
}
