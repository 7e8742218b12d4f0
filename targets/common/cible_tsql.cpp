/*
** targets/common/cible_tsql.cpp  --  the lookups of the attributes the SQL Server and Sybase libraries share,
**                                  and their validation rules
**
** Interface (cible_tsql.h):  cible_tsql_meta_remplir, cible_tsql_regles
*/
#include "targets/common/cible_tsql.h"

// Fills the caller's record through one dictionary lookup per member, all against the module
// context `ctx`. Since `m` is a reference to the common part, a library can pass its derived
// record, and the attributes it adds there are left untouched. The members have no default values,
// so one added to cible_tsql_meta needs its own line here, or it keeps whatever the caller's
// record held.
void cible_tsql_meta_remplir(contexte_module* ctx, cible_tsql_meta& m)
{
    // Read once so that every lookup below resolves under the same tool filter.
    uint32_t f = bd_tool_filter(ctx);
    // C finds a concept by its name; A, below, finds an attribute by its concept's name and its
    // own. The names are plain strings, so a misspelt one still compiles and shows only at run
    // time.
    auto C = [&](const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, f); };
    auto A = [&](const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx, c, a, f); };
    m.colonne = C("colonne");
    m.domaine = C("domaine");
    m.contrainte = C("contrainte");
    m.table = C("table");
    m.index = C("index");
    m.rule = C("rule");
    m.defaut = C("defaut");
    m.procedure = C("procedure");
    m.action = C("action");
    m.database = C("database");
    m.represent = C("represent");
    m.colonne_est_temporaire = A("colonne", "est_temporaire");
    m.colonne_nom_code = A("colonne", "nom_code");
    m.colonne_notice = A("colonne", "notice");
    m.colonne_le_domaine = A("colonne", "le_domaine");
    m.colonne_le_repres_velq = A("colonne", "le_repres_velq");
    m.colonne_null_poss = A("colonne", "null_poss");
    m.colonne_val_defaut = A("colonne", "val_defaut");
    m.colonne_le_defaut = A("colonne", "le_defaut");
    m.colonne_sequence = A("colonne", "sequence");
    m.contrainte_nom_code = A("contrainte", "nom_code");
    m.contrainte_le_colonne = A("contrainte", "le_colonne");
    m.table_notice = A("table", "notice");
    m.table_est_vue = A("table", "est_vue");
    m.table_regle_select = A("table", "regle_select");
    m.table_les_colonne = A("table", "les_colonne");
    m.table_les_combinaison = A("table", "les_combinaison");
    m.table_le_user = A("table", "le_user");
    m.index_le_combinaison = A("index", "le_combinaison");
    m.index_nom_code = A("index", "nom_code");
    m.index_le_user = A("index", "le_user");
    m.combinaison_categorie = A("combinaison", "categorie");
    // A concept, not an attribute, although it stands among the attributes of the same prefix.
    m.combinaison = C("combinaison");
    m.index_row_dup_opt = A("index", "row_dup_opt");
    m.table_filegroup_defaut = A("table", "filegroup_defaut");
    m.table_filegroup_cols_defaut = A("table", "filegroup_cols_defaut");
    m.combinaison_no_cle = A("combinaison", "no_cle");
    m.combinaison_nom_code = A("combinaison", "nom_code");
    m.domaine_le_type_base = A("domaine", "le_type_base");
    m.domaine_nom_code = A("domaine", "nom_code");
    m.domaine_s_user_type = A("domaine", "s_user_type");
    m.domaine_le_sgbd = A("domaine", "le_sgbd");
    m.domaine_le_defaut = A("domaine", "le_defaut");
    m.type_base_nom_code = A("type_base", "nom_code");
    m.sgbd_les_domaine = A("sgbd", "les_domaine");
    // Rules and defaults are reached from the "projet" concept, whereas domains are reached from
    // "sgbd".
    m.projet_les_rule = A("projet", "les_rule");
    m.rule_les_domaine = A("rule", "les_domaine");
    m.rule_les_colonne = A("rule", "les_colonne");
    m.projet_les_defaut = A("projet", "les_defaut");
    m.defaut_les_domaine = A("defaut", "les_domaine");
    m.defaut_les_colonne = A("defaut", "les_colonne");
    m.rule_nom_code = A("rule", "nom_code");
    m.defaut_nom_code = A("defaut", "nom_code");
    // The members prefixed schema_ belong to the concept "repres_velq"; there is no lookup under
    // the name "schema".
    m.schema_le_sgbd = A("repres_velq", "le_sgbd");
    m.schema_les_msg_erreur = A("repres_velq", "les_msg_erreur");
    m.schema_les_index = A("repres_velq", "les_index");
    m.schema_les_tablespace = A("repres_velq", "les_tablespace");
    m.msg_erreur_numero = A("msg_erreur", "numero");
    m.tablespace_nom_code = A("tablespace", "nom_code");
    m.nom_code_database = A("database", "nom_code");
    m.nom_code_table = A("table", "nom_code");
    // Same lookup as rule_nom_code above, and nom_code_defaut likewise repeats defaut_nom_code:
    // code may use either member, but a change to one lookup must be made to both.
    m.nom_code_rule = A("rule", "nom_code");
    m.nom_code_defaut = A("defaut", "nom_code");
    m.nom_code_procedure = A("procedure", "nom_code");
    m.nom_code_action = A("action", "nom_code");
    m.nom_code_represent = A("represent", "nom_code");
    m.comb_coln = C("comb_coln");
    // Length and decimals are looked up on the column and on the domain alike, as separate
    // attributes: a pointer for one concept does not serve for the other.
    m.colonne_longueur = A("colonne", "longueur");
    m.colonne_nb_decimale = A("colonne", "nb_decimale");
    m.domaine_longueur = A("domaine", "longueur");
    m.domaine_nb_decimale = A("domaine", "nb_decimale");
    m.type_base_nom = A("type_base", "nom");
    m.combinaison_le_table = A("combinaison", "le_table");
    m.combinaison_le_repres_velq = A("combinaison", "le_repres_velq");
    m.comb_coln_le_repres_velq = A("comb_coln", "le_repres_velq");
    m.comb_coln_le_combinaison = A("comb_coln", "le_combinaison");
    m.comb_coln_le_colonne = A("comb_coln", "le_colonne");
    m.comb_coln_sequence = A("comb_coln", "sequence");
    m.comb_coln_tri_ascendant = A("comb_coln", "tri_ascendant");
}

// The result is indexed by kind: entry k holds the rule of kind k. The four lists below share no
// kind, so their order does not matter; a kind put in two lists would take the rule of the later
// one.
std::vector<cible_valid_regle> cible_tsql_regles(uint32_t espace)
{
    // Kinds that no list names keep the value-initialised rule. The size must stay above 23, the
    // highest kind set below, because operator[] does not check its index.
    std::vector<cible_valid_regle> r(CIBLE_NB_REGLES_VALID);
    for (int32_t k : {0, 1, 2, 8, 12, 13}) r[size_t(k)] = {0, CIBLE_VALID_NOM, 0};
    for (int32_t k : {5, 23}) r[size_t(k)] = {0, 1, 0};
    // These kinds carry `espace` as their first value, which places their names in the shared name
    // space. With `espace` 40, kind 7 gets {40, CIBLE_VALID_NOM, 0}, while kind 0 above keeps 0
    // there.
    for (int32_t k : {7, 15, 17, 18, 19}) r[size_t(k)] = {espace, CIBLE_VALID_NOM, 0};
    // Same name space as the kinds above, but with 0 in place of CIBLE_VALID_NOM: with `espace`
    // 40, kind 21 gets {40, 0, 0}.
    for (int32_t k : {21, 22}) r[size_t(k)] = {espace, 0, 0};
    return r;
}
