/*
** A target library of the tests: a descriptor whose tables show what the
** host does with them (a comparison list to remap, template names the
** template file lacks, service offsets among its functions, conditions),
** with one plain template per kind so that a script shows the order of
** every step.  Its data types and comment prefix come from the ".typ"
** number it is loaded for: 510 writes line comments.
*/
#include "targets/common/cible_commun.h"

#include <cstddef>
#include <cstring>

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

struct bloc {
    cible_descripteur d;
    cible_table_delta lignes[CIBLE_NB_LIGNES_DELTA];
    hmem noms;                      /* the name space of tables, views, procedures and triggers */
    cible_valid_regle regles[CIBLE_NB_REGLES_VALID];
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
    d->valid_severity = 2;
    for (int32_t slot : {CS_VALID_PROCEDURES_VIDES, CS_VALID_TRIGGERS_VIDES, CS_VALID_CHECKS_VIDES, CS_VALID_VUES_SELECTION})
        service<cs_valid_simple>(d, slot)(d);
    service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, nullptr, 1000, -1, -1);
}

}  // namespace

extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void**, void* const*, void* const*, uint32_t id,
                                                int32_t version, char*)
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
    return d;
}
