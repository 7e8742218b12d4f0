/*
** A target library of the tests: a descriptor whose tables show what the
** host does with them (a comparison list to remap, template names the
** template file lacks, service offsets among its functions, conditions),
** with one plain template per kind so that a script shows the order of
** every step.  Its data types and comment prefix come from the ".typ"
** number it is loaded for: 510 writes line comments.
**
** It also reverses a live database, with the catalogue queries of the
** number it is loaded for: 520 reads a SQLite file (no owners: the ODBC
** catalogue lists its tables), 521 a PostgreSQL database (its schemas are
** the owners).  Users, tables, views and columns, each column's type
** through the host's domain service, scoped by the host's WHERE builder.
** For those two it also synchronises, with plain SQL templates.
*/
#include "targets/common/cible_commun.h"

#include "repository/api/rev.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

int32_t fonction_a_moi(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void*)
{
    str_dyn_cat(db->ctx, s, "a moi");
    return 1;
}

int32_t condition(int32_t i, bd_base*, ii*, void*) { return i == 1; }

const cible_fonction FONCTIONS[] = {
    {"mot_chercher", cible_service_offset(CS_TEXTE_MOT_CHERCHER)},
    {"type", cible_service_offset(CS_TEMPL_TYPE_LONGUEUR)},
    {"plage", cible_service_offset(CS_TEMPL_CHECK_PLAGE)},
    {"litteral", cible_service_offset(CS_TEMPL_VALEUR_LITERALE)},
    {"proprietaire", cible_service_offset(CS_TEMPL_PROPRIETAIRE_NOM)},
    {"a_moi", reinterpret_cast<uintptr_t>(&fonction_a_moi)},
    {nullptr, 0},
};
const char* const CONDITIONS[] = {"faux", "vrai", nullptr};
const cible_synchro_cmp COMPARAISONS[] = {{4, cible_service_offset(CS_TEXTE_MOT_CHERCHER)}, {8, 300}, {-1, 0}};
const cible_type_donnee TYPES[] = {{"CHAR", 0x9}, {"DECIMAL", 0x3}, {"FIXE", 0x1}, {"TEXTE", 0x14}, {"UNIQUE", 0x60}};
const char* const VALEURS[] = {"GETDATE(", "USER"};
const char* const RESERVES[] = {"AS", "SELECT", "TABLE"};

struct ligne {
    int32_t genre;
    const char *creer, *detruire;
};
const ligne LIGNES[] = {
    {CIBLE_USER, "c_user", "d_user"},       {CIBLE_DATABASE, "c_base", "absent_base"},
    {CIBLE_FILE, "absent_file", nullptr},   {CIBLE_DOMAINE, "c_dom", "d_dom"},
    {CIBLE_TABLE, "c_table", "d_table"},    {CIBLE_COLONNE, "c_table", nullptr},
    {CIBLE_INDEX, "c_index", "d_index"},    {CIBLE_INDEX_3, "c_index", nullptr},
    {CIBLE_CLE_PRIMAIRE, "c_pk", "d_pk"},   {CIBLE_CLE_UNIQUE, "c_uk", "d_uk"},
    {CIBLE_CLE_ETRANGERE, "c_fk", "d_fk"},  {CIBLE_CHECK, "c_ck", "d_ck"},
    {CIBLE_SEQUENCE, "c_seq", "d_seq"},     {CIBLE_PROCEDURE, "c_proc", "d_proc"},
    {CIBLE_TRIGGER, "c_trig", "d_trig"},    {CIBLE_VUE, "c_vue", "d_vue"},
    {CIBLE_SCHEMA, "c_schema", "d_schema"},
};

/* ---- reverse: records and live queries ---- */

const char* const PORTEES[] = {"scope_table", "scope_view", "scope_proc"};

enum { E_USER, E_TABLE, E_VUE, E_COLONNE };

struct rev_tables {
    void* const* metas = nullptr;
    std::vector<std::vector<cible_champ_rev>> champs;
    std::vector<cible_enreg_rev> enregs;
};

int16_t off(contexte_module* ctx, void* const* metas, const char* c, const char* a)
{
    const meta_attr* x = bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
    uint32_t n = nb_meta_filtre(ctx, bd_tool_filter(ctx), bd_meta_classe_de(ctx, MC_attr));
    for (uint32_t i = 0; x && i < n; i++)
        if (metas[i] == x) return int16_t(i * sizeof(void*));
    return -1;
}

const rev_tables& rev_construire(contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<rev_tables> t;
    if (t && t->metas == metas) return *t;
    t = std::make_unique<rev_tables>();
    t->metas = metas;
    t->champs.reserve(8);
    auto a = [&](const char* nom, const char* c, const char* at, uint16_t l = 128) {
        return cible_champ_rev{nom, nullptr, {off(ctx, metas, c, at)}, l, 1};
    };
    auto enreg = [&](const char* nom, const char* c, int16_t genre, std::vector<cible_champ_rev> ch, const void* rappel) {
        t->champs.push_back(std::move(ch));
        const auto& v = t->champs.back();
        t->enregs.push_back({nom, rappel, 0, v.data(), int16_t(v.size()), off(ctx, metas, c, "cle"), genre, REV_ENREG_PAR_CLE});
    };
    const void* vue = reinterpret_cast<const void*>(cible_service_offset(CS_REV_ATTR_DEFAUT));
    const void* type = reinterpret_cast<const void*>(cible_service_offset(CS_REV_OCC_NOM_CREER));
    enreg("user", "user", -1, {a("name", "user", "nom")}, nullptr);
    enreg("table", "table", CIBLE_TABLE, {a("name", "table", "nom"), a("owner", "table", "le_user")}, nullptr);
    enreg("view", "table", CIBLE_VUE, {a("name", "table", "nom"), a("owner", "table", "le_user")}, vue);
    enreg("column", "colonne", -1,
          {a("table_name", "colonne", "le_table"), a("name", "colonne", "nom"),
           {"type", type, {0, 0}, 64, REV_CHAMP_RAPPEL}, a("null_poss", "colonne", "null_poss", 1)},
          nullptr);
    return *t;
}

/* PostgreSQL: schemas are owners; the scope macros select them and their tables. */
const rev_colonne PG_USER[] = {{"DISTINCT table_schema", 0}};
const rev_colonne PG_TABLE[] = {{"table_name", 0}, {"table_schema", 1}};
const rev_colonne PG_COLONNE[] = {{"table_name", 0}, {"column_name", 1}, {"data_type", 2},
                                  {"CASE is_nullable WHEN 'YES' THEN '1' ELSE '0' END", 3}};
const rev_requete PG_Q_USER = {PG_USER, 1, E_USER,
                               "FROM information_schema.tables WHERE table_type IN ('BASE TABLE', 'VIEW') "
                               "$scope_table(table_schema, , pref_and)", 0, nullptr};
const rev_requete PG_Q_TABLE = {PG_TABLE, 2, E_TABLE,
                                "FROM information_schema.tables WHERE table_type = 'BASE TABLE' "
                                "$scope_table(table_schema, table_name, pref_and) ORDER BY 1", 0, nullptr};
const rev_requete PG_Q_VUE = {PG_TABLE, 2, E_VUE,
                              "FROM information_schema.tables WHERE table_type = 'VIEW' "
                              "$scope_view(table_schema, table_name, pref_and) ORDER BY 1", 0, nullptr};
const rev_requete PG_Q_COLONNE = {PG_COLONNE, 4, E_COLONNE,
                                  "FROM information_schema.columns WHERE table_name IS NOT NULL "
                                  "$scope_table(table_schema, table_name, pref_and) ORDER BY table_name, ordinal_position",
                                  0, nullptr};
const rev_requete* const PG_REQUETES[] = {&PG_Q_USER, &PG_Q_TABLE, &PG_Q_VUE, &PG_Q_COLONNE, nullptr};
const char* const PG_OBJETS[] = {
    "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND table_type = 'BASE TABLE' ORDER BY 1",
    "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND table_type = 'VIEW' ORDER BY 1",
    nullptr};

/* SQLite: one database, no owners; the scope is a list of table names. */
const rev_colonne SL_TABLE[] = {{"name", 0}};
const rev_colonne SL_COLONNE[] = {{"m.name", 0}, {"p.name", 1}, {"p.type", 2},
                                  {"CASE p.\"notnull\" WHEN 0 THEN '1' ELSE '0' END", 3}};
const rev_requete SL_Q_TABLE = {SL_TABLE, 1, E_TABLE,
                                "FROM sqlite_master WHERE type = 'table' $scope_table(, name, pref_and) ORDER BY 1", 0,
                                nullptr};
const rev_requete SL_Q_VUE = {SL_TABLE, 1, E_VUE,
                              "FROM sqlite_master WHERE type = 'view' $scope_view(, name, pref_and) ORDER BY 1", 0,
                              nullptr};
const rev_requete SL_Q_COLONNE = {SL_COLONNE, 4, E_COLONNE,
                                  "FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' "
                                  "$scope_table(, m.name, pref_and) ORDER BY m.name, p.cid",
                                  0, nullptr};
const rev_requete* const SL_REQUETES[] = {&SL_Q_TABLE, &SL_Q_VUE, &SL_Q_COLONNE, nullptr};

int32_t connecter(cible_descripteur* d) { return d->rev.connexion ? 1 : 0; }

/* The extraction script: the database, the kinds asked for and the scope's condition. */
void script_ecrire(cible_descripteur* d)
{
    using where_fn = int32_t (*)(str_dyn, const char*, cible_descripteur*);
    str_dyn s = str_dyn_init(d->ctx, nullptr);
    if (d->rev.expanseur)
        reinterpret_cast<where_fn>(d->rev.expanseur)(s, "$scope_table(o.name, t.name, pref_where)", d);
    if (FILE* f = std::fopen("extraction.sql", "w")) {
        std::fprintf(f, "-- %s %x\nSELECT * FROM t %s\n", d->database_name, d->rev.genres, str_dyn_get_texte(d->ctx, s));
        std::fclose(f);
    }
    str_dyn_free(d->ctx, s);
}

/* Target 116 (a Cassandra): the text the library was loaded with, as the NoSQL library's converter
** would take it for its keyspace. */
void extra_ecrire(cible_descripteur* d);

/* A database cannot reorder a table's columns: their places are never a difference. */
int32_t sans_importance(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*) { return 0; }

/* The live targets' comparisons: a column's type by equivalence, its nullability with null as 1. */
const cible_ligne_attr COMPARAISONS_LIVE[] = {
    {"colonne", "le_domaine", cible_service_offset(CS_SYNCHRO_CMP_TYPE_NULL)},
    {"colonne", "null_poss", cible_service_offset(CS_SYNCHRO_CMP_ENTIER_DEFAUT1)},
    {"colonne", "sequence", reinterpret_cast<uintptr_t>(&sans_importance)},
};

struct bloc {
    cible_descripteur d;
    cible_table_delta lignes[CIBLE_NB_LIGNES_DELTA];
    cible_synchro_cmp cmp[std::size(COMPARAISONS_LIVE) + 1];
    hmem noms;                      /* the name space of tables, views, procedures and triggers */
    cible_valid_regle regles[CIBLE_NB_REGLES_VALID];
    char extra[CIBLE_TAILLE_MESSAGE];   /* the text handed to target_alloc_vars */
};

template <class F>
F service(cible_descripteur* d, int32_t slot)
{
    return cible_service<F>(d, slot);
}

/* Every generic check, in the order a library would run them. */
void valider(cible_descripteur* d)
{
    auto b = reinterpret_cast<bloc*>(d);
    b->noms = cible_noms_creer(d->ctx);
    service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    cible_noms_liberer(d->ctx, b->noms);
    b->noms = 0;
    service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, 1);
    for (int32_t slot : {CS_VALID_TABLES_SANS_COLONNE, CS_VALID_COLONNES_DOMAINE, CS_VALID_COLONNES_LONGUEUR,
                         CS_VALID_COLONNES_DEFAUT, CS_VALID_TABLES_TYPE_UNIQUE, CS_VALID_INDEX_TYPE_COLONNE})
        service<cs_valid_simple>(d, slot)(d);
    service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, 1);
    service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTER");
    d->valid_severity = 2;
    for (int32_t slot : {CS_VALID_PROCEDURES_VIDES, CS_VALID_TRIGGERS_VIDES, CS_VALID_CHECKS_VIDES, CS_VALID_VUES_SELECTION})
        service<cs_valid_simple>(d, slot)(d);
    auto ecrire = service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    ecrire(d, nullptr, 1000, -1, -1);
    /* Then the names the host's prepared programs of tables and procedures give. */
    for (bd_programme* p : {d->tables_prog, d->procs_prog}) {
        if (!p) continue;
        ii o{};
        bd_run_garde run(bd_exec(d->db, p, &d->schema_ii, &o));
        while (bd_suivant(run.get())) ecrire(d, &o, 1000, -1, -1);
    }
}

/* The kinds a reverse is about to read, for the tests to see. */
void genres_noter(cible_descripteur* d)
{
    if (FILE* f = std::fopen("genres_rev.txt", "w")) {
        std::fprintf(f, "%x", d->rev.genres);
        std::fclose(f);
    }
}

void extra_ecrire(cible_descripteur* d)
{
    if (FILE* f = std::fopen("extraction.sql", "w")) {
        std::fprintf(f, "keyspace: %s\n", reinterpret_cast<bloc*>(d)->extra);
        std::fclose(f);
    }
}

}  // namespace

extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const* metas,
                                                uint32_t id, int32_t version, char* extra)
{
    cible_descripteur* d = cible_descripteur_allouer(ctx, sizeof(bloc), version, COMPARAISONS, 3);
    if (!d) return nullptr;
    auto b = reinterpret_cast<bloc*>(d);
    for (const ligne& l : LIGNES) b->lignes[l.genre] = {l.creer, l.detruire, nullptr, nullptr, nullptr, 0};
    d->delta_table = b->lignes;
    d->functions = FONCTIONS;
    d->conditions = CONDITIONS;
    d->get_cond = condition;
    d->options2 = CIBLE_OPT2_ELAGUER;
    d->data_types = TYPES;
    d->nb_data_types = 5;
    d->sql_functions = VALEURS;
    d->nb_sql_functions = 2;
    d->reserved_words = RESERVES;
    d->nb_reserved_words = 3;
    d->max_name_len = 8;
    d->default_owner = "dflt";
    uint32_t espace = uint32_t(offsetof(bloc, noms));
    for (int32_t k : {CIBLE_TABLE, CIBLE_VUE, CIBLE_PROCEDURE, CIBLE_TRIGGER}) b->regles[k] = {espace, CIBLE_VALID_NOM, 4};
    b->regles[CIBLE_COLONNE] = {0, CIBLE_VALID_NOM, 0};
    b->regles[CIBLE_USER] = {0, 1, 0};
    d->valid_rules = b->regles;
    d->validate = valider;
    if (id == 510) d->line_comment = "--";
    if (extra) std::snprintf(b->extra, sizeof b->extra, "%s", extra);
    if (id == 116) d->gen_extract_script = extra_ecrire;
    if (id == 49) {
        d->gen_extract_script = script_ecrire;
        d->rev.genres_offerts = cible_bit(CIBLE_TABLE) | cible_bit(CIBLE_VUE);
        d->scope_names = PORTEES;
        d->nb_scope_names = 3;
        d->user_expr = "CURRENT_USER";
        d->user_expr_type = 1;
    }
    if ((id == 520 || id == 521) && metas) {
        const rev_tables& t = rev_construire(ctx, metas);
        d->rev.enregistrements = t.enregs.data();
        d->rev.nb_enregistrements = int32_t(t.enregs.size());
        d->rev.requetes = id == 521 ? PG_REQUETES : SL_REQUETES;
        d->rev.genres_offerts = cible_bit(CIBLE_TABLE) | cible_bit(CIBLE_VUE);
        d->scope_names = PORTEES;
        d->nb_scope_names = 3;
        d->user_expr_type = 1;
        d->max_name_len = 64;
        d->connect = connecter;
        d->before_rev = genres_noter;
        /* Synchronisation writes plain SQL (tests/fixtures/cibles/synchro.tpl): tables created and
        ** dropped, columns added, dropped, renamed before anything else, and altered. */
        b->lignes[CIBLE_TABLE] = {"creer_table", "detruire_table", nullptr, nullptr, nullptr, 0};
        b->lignes[CIBLE_COLONNE] = {"ajouter_colonne", "detruire_colonne", "renommer_colonne", "modifier_colonne", nullptr,
                                    CIBLE_DELTA_RENOMMER_DABORD};
        cible_cmp_remplir(ctx, metas, COMPARAISONS_LIVE, std::size(COMPARAISONS_LIVE), b->cmp);
        d->synchro_cmp = b->cmp;
        if (id == 521) {
            d->owner_list_sql = "SELECT nspname, nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                "AND nspname <> 'information_schema' ORDER BY 1";
            d->object_list_sql = PG_OBJETS;
        }
    }
    return d;
}
