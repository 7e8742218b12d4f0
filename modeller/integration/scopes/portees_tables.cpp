/*
** modeller/integration/scopes/portees_tables.cpp  --  the scope concepts and their item numbers
**
** A scope can name the first 35 rows of the integration engine's descriptor
** table, in that order, and for each the descriptors that row compares.
** Until that engine lands, the rows live here with just what scopes need of
** them: the concept, its compared descriptors and the flags that decide a
** new scope's rights.  Item numbers are given once per meta-model by walking
** the rows: the concept, its user-fields entry, then its descriptors, so
** that an index is one flat array of words.
**
** Interface (portees_int.h):  scope_lignes_def, scope_lignes, scope_ligne_de,
**     scope_ligne_de_numero, scope_descr_de, scope_numero_champs_base, scope_ctx, scope_type,
**     scope_texte_liste, scope_nom_champs
** Interface (portees.h):  scope_numeros_attribuer
** Calls:  modeller/behaviour (qor_ctx, the run's generation), repository/api (meta-model lookups)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"

#include <unordered_map>

namespace {

const std::vector<scope_ligne_def> LIGNES = {
    {"sgbd", 0, {
        {"nom"}, {"version"}, {"alias"}, {"nom_code"}, {"notice"}}},
    {"user", 0x4000, {
        {"nom"}, {"alias"}, {"nom_code"}, {"notice"}}},
    {"rule", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"expression"}, {"notice"}}},
    {"defaut", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"expression"}, {"notice"}}},
    {"type_base", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"longueur"}, {"valeur_unif"}, {"gabarit"}, {"notice"}}},
    {"domaine", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"longueur"}, {"nb_decimale"}, {"valeur_unif"}, {"gabarit"},
        {"exemple"}, {"responsable"}, {"est_discret"}, {"valeur_min"}, {"valeur_max"}, {"fichier_val"},
        {"regle_valid"}, {"s_null_poss"}, {"s_val_defaut"}, {"s_identite"}, {"s_db2_subtype"},
        {"s_case_senstv"}, {"s_long_min"}, {"s_user_type"}, {"s_futuronly_def"}, {"s_futuronly_rule"},
        {"le_type_base"}, {"le_domaine_logiq"}, {"le_defaut"}, {"le_rule"}, {"notice"}}},
    {"valeur_dom", 0, {
        {"valeur_sup"}, {"description"}, {"notice"}}},
    {"item_commun", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"longueur"}, {"nb_decimale"}, {"responsable"}, {"le_domaine"},
        {"notice"}}},
    {"msg_erreur", 0, {
        {"numero"}, {"texte"}, {"replace"}, {"severity"}, {"with_log"}, {"notice"}}},
    {"table", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_user", 0x20}, {"categorie"}, {"periode"}, {"volume_max"},
        {"volume_moy"}, {"volume_modal"}, {"croiss_max"}, {"croiss_moy"}, {"croiss_modale"}, {"meth_acc_phy"},
        {"granularite"}, {"regle_select"}, {"est_temporaire"}, {"est_maitresse"}, {"le_procedure_valid"},
        {"le_procedure_edit"}, {"objet_ident"}, {"data_capture"}, {"audit"}, {"dump_name"}, {"fillfactor"},
        {"filegroup_cols_defaut"}, {"filegroup_defaut"}, {"nb_partitions"}, {"journaling"}, {"parallelisme"},
        {"degre"}, {"degre_defaut"}, {"instances"}, {"instnc_defaut"}, {"cache"}, {"initial_extnt"},
        {"initial_unit"}, {"next_extnt"}, {"next_unit"}, {"minextents"}, {"maxextents"}, {"pctincrease"},
        {"freelists"}, {"freelist_grp"}, {"pctfree"}, {"pctused"}, {"initrans"}, {"maxtrans"}, {"lock_mode"},
        {"type_fragment"}, {"pathname"}, {"key_compress"}, {"data_compress"}, {"nonleaffill"}, {"leaffill"},
        {"label"}, {"encoding"}, {"drop_restrict"}, {"synonym"}, {"alteredts"}, {"createdts"}, {"view_check"},
        {"struct_type"}, {"system_name"}, {"label"}, {"le_block_config"}, {"le_stor_config"}, {"svw_alias"},
        {"svw_levelname"}, {"le_tab_stogroup"}, {"le_tab_cols_stogrp"}, {"dds_type"}, {"notice"}}},
    {"tab_tabspace", 0, {
        {"regle_fragment"}}},
    {"procedure", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_user", 0x20}, {"constant_list"}, {"avec_recompil"},
        {"est_fonction"}, {"dba_privilege"}, {"definition"}, {"categorie"}, {"specific_name"},
        {"external_name"}, {"external_lang"}, {"parm_style"}, {"deterministic"}, {"sql_data_access"},
        {"result_sets"}, {"parametre"}, {"notice"}}},
    {"block_config", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"valeur_unif"}, {"freepage"}, {"pctfree"}, {"pctused"},
        {"initrans"}, {"maxtrans"}, {"notice"}}},
    {"stor_config", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"valeur_unif"}, {"fillfactor"}, {"struct_type"}, {"leaffill"},
        {"nonleaffill"}, {"data_compress"}, {"key_compress"}, {"initial_extnt"}, {"initial_unit"},
        {"next_extnt"}, {"next_unit"}, {"minextents"}, {"maxextents"}, {"pctincrease"}, {"optimal"},
        {"optimal_unit"}, {"freelists"}, {"freelist_grp"}, {"lock_mode"}, {"pathname"}, {"erase"}, {"notice"}}},
    {"stogroup", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"vcat"}, {"mot_de_passe"}, {"alteredts"}, {"createdts"},
        {"le_filegroup_db"}, {"notice"}}},
    {"tablespace", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"numparts"}, {"segsize"}, {"vcat"}, {"erase"}, {"freepage"},
        {"pctfree"}, {"bufferpool"}, {"locksize"}, {"close"}, {"dsetpass"}, {"compress"}, {"initial_extnt"},
        {"initial_unit"}, {"next_extnt"}, {"next_unit"}, {"minextents"}, {"maxextents"}, {"pctincrease"},
        {"optimal"}, {"optimal_unit"}, {"freelists"}, {"freelist_grp"}, {"database"}, {"work"}, {"journal"},
        {"checkpoint"}, {"dump"}, {"lockpart"}, {"lockmax"}, {"type"}, {"createdts"}, {"alteredts"},
        {"encoding"}, {"maxrows"}, {"gbpcache"}, {"le_block_config"}, {"le_stor_config"}, {"le_stogroup"},
        {"notice"}}},
    {"database", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"bufferpool"}, {"roshare"}, {"mode_ansi"}, {"log_pathname"},
        {"ol_log"}, {"maxdatafiles"}, {"maxinstances"}, {"maxlogfiles"}, {"maxloghistory"}, {"maxlogmembers"},
        {"archive_log"}, {"character_set"}, {"for_load"}, {"highwatermark"}, {"lowwatermark"}, {"promot_pct"},
        {"type"}, {"encoding"}, {"createdts"}, {"alteredts"}, {"member"}, {"asp"}, {"data_dictionary"},
        {"le_stogroup"}, {"le_tablespace"}, {"notice"}}},
    {"rollback_seg", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"publique"}, {"initial_extnt"}, {"initial_unit"}, {"next_extnt"},
        {"next_unit"}, {"minextents"}, {"maxextents"}, {"optimal"}, {"optimal_unit"}, {"le_tablespace"},
        {"le_stor_config"}, {"notice"}}},
    {"file", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"device_type"}, {"categorie"}, {"size"}, {"size_unit"}, {"maxsize"},
        {"maxsize_unit"}, {"growth"}, {"growth_unit"}, {"growth_unlimited"}, {"mirror_name"}, {"name_on_disc"},
        {"delete_file"}, {"primary_file"}, {"les_file_tabspace"}, {"les_file_stogroup"}, {"le_stogroup"},
        {"notice"}}},
    {"sequence", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_user", 0x20}, {"minvalue"}, {"maxvalue"}, {"increment"},
        {"start_with"}, {"order"}, {"cycle"}, {"cache"}, {"notice"}}},
    {"connecteur", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"est_par_trig"}, {"les_rel_coln"}, {"notice"}}},
    {"direction", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"est_enfant"}, {"conn_min"}, {"conn_max"}, {"conn_moy"},
        {"conn_modale"}, {"regle_ajout"}, {"regle_modif"}, {"regle_effacmt"}, {"pourcent"}, {"periode"},
        {"croiss_max"}, {"croiss_moy"}, {"croiss_modale"}, {"est_temporaire"}, {"derive_tout"},
        {"copie_est_temp"}, {"notice"}}},
    {"action", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_categ_action"}, {"le_procedure"}, {"pre_condition"},
        {"definition"}, {"post_condition"}, {"periode"}, {"frequence"}, {"notice"}}},
    {"colonne", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_item_commun"}, {"le_domaine"}, {"longueur"}, {"nb_decimale"},
        {"val_defaut"}, {"gabarit"}, {"null_poss"}, {"regle_deriv"}, {"est_deriv_fn"}, {"est_temporaire"},
        {"le_procedure"}, {"identite"}, {"db2_subtype"}, {"case_senstv"}, {"svw_alias"}, {"le_defaut"},
        {"le_rule"}, {"reference"}, {"avec_rowid"}, {"scope"}, {"nom_objet"}, {"nested_table"},
        {"nom_stockage"}, {"le_tab_part"}, {"sequence_part"}, {"label"}, {"system_name"}, {"sequence"},
        {"ccsid"}, {"allocate"}, {"label_heading"}, {"notice"}}},
    {"svw_colext", 0, {
        {"autonext"}, {"charcase"}, {"entrydef"}, {"fieldsize"}, {"formats_from_svw_only"}, {"helpid"},
        {"is_hidden"}, {"label"}, {"noentry"}, {"picture"}, {"querydef"}, {"required"}, {"title"},
        {"updateok"}, {"validate"}, {"values_from_svw_only"}, {"verify"}}},
    {"svw_format", 0, {
        {"align"}, {"charcase"}, {"checktext"}, {"fontcolor"}, {"fontname"}, {"fontsize"}, {"fontstyle"},
        {"format4gl"}, {"formatmask"}}},
    {"valeur_col", 0, {
        {"valeur_sup"}, {"description"}}},
    {"action_col", 0, {
        {"symbole"}, {"pre_condition"}, {"specification"}, {"post_condition"}, {"notice"}}},
    {"choix", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"est_spec"}, {"conn_min"}, {"conn_max"}, {"gen_colonne"},
        {"les_direction"}, {"notice"}}},
    {"combinaison", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"categorie"}, {"les_comb_dir"}, {"les_comb_coln"}, {"est_differe"},
        {"est_differable"}, {"notice"}}},
    {"index", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_user", 0x20}, {"unique"}, {"bitmap"}, {"categorie"},
        {"persistence"}, {"fillfactor"}, {"sorted_data"}, {"ignor_dup_key"}, {"row_dup_opt"}, {"vcat"},
        {"erase"}, {"freepage"}, {"pctfree"}, {"subpages"}, {"bufferpool"}, {"close"}, {"dsetpass"}, {"defer"},
        {"word"}, {"abbreviated"}, {"parallelisme"}, {"degre"}, {"degre_defaut"}, {"instances"},
        {"instnc_defaut"}, {"initial_extnt"}, {"initial_unit"}, {"next_extnt"}, {"next_unit"}, {"minextents"},
        {"maxextents"}, {"pctincrease"}, {"filegroup_defaut"}, {"padded"}, {"drop_existing"},
        {"no_statistics"}, {"freelists"}, {"initrans"}, {"maxtrans"}, {"key_compress"}, {"nonleaffill"},
        {"leaffill"}, {"struct_type"}, {"type"}, {"global"}, {"alteredts"}, {"createdts"}, {"where_not_null"},
        {"piecesize"}, {"gbpcache"}, {"le_block_config"}, {"le_stor_config"}, {"le_stogroup"}, {"notice"}}},
    {"indx_tabspace", 0, {
        {"regle_fragment"}}},
    {"contrainte", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"le_colonne"}, {"categorie"}, {"definition"}, {"local"},
        {"le_msg_erreur"}, {"est_differable"}, {"est_differe"}, {"not_for_replication"}, {"notice"}}},
    {"part", 0, {
        {"nom"}, {"alias"}, {"nom_code"}, {"part_num"}, {"vcat"}, {"compress"}, {"valeurs"}, {"initial_extnt"},
        {"initial_unit"}, {"next_extnt"}, {"next_unit"}, {"pctused"}, {"initrans"}, {"maxtrans"},
        {"minextents"}, {"maxextents"}, {"pctincrease"}, {"freelists"}, {"freelist_grp"}, {"bufferpool"},
        {"optimal"}, {"erase"}, {"freepage"}, {"pctfree"}, {"sequence_table"}, {"sequence_index"},
        {"gbpcache"}, {"le_tablespace_store"}, {"le_block_config"}, {"le_stor_config"}, {"le_stogroup"},
        {"notice"}}},
    {"comb_coln", 0x8000, {
        {"sequence", 0x40}}},
};

struct liaison {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    std::vector<scope_ligne> lignes;
    std::unordered_map<const meta_comp*, size_t> par_comp;
    std::unordered_map<uint32_t, size_t> par_numero;
    uint32_t base_champs = 0;
};
liaison g_liaison;

liaison& liee()
{
    const meta_modele* mm = cpt::modele_courant();
    if (g_liaison.mm == mm && g_liaison.generation == comportement_generation() && !g_liaison.lignes.empty())
        return g_liaison;
    liaison l;
    l.mm = mm;
    l.generation = comportement_generation();
    contexte_module* ctx = scope_ctx();
    uint32_t filtre = bd_tool_filter(ctx);
    uint32_t compteur = 1;
    for (const scope_ligne_def& d : LIGNES) {
        scope_ligne s{&d, bd_pmcomp_from_nom_tf(ctx, d.nom_concept, filtre), compteur, {}, {}};
        compteur += 2;
        for (const scope_descr_def& x : d.descripteurs) {
            s.attrs.push_back(s.comp ? bd_pmattr_from_nom_tf(ctx, s.comp, x.nom, filtre) : nullptr);
            s.items.push_back(compteur++);
        }
        if (s.comp) {
            l.par_comp.emplace(s.comp, l.lignes.size());
            l.par_numero.emplace(s.comp->numero, l.lignes.size());
        }
        l.lignes.push_back(std::move(s));
    }
    l.base_champs = compteur;
    g_liaison = std::move(l);
    return g_liaison;
}

}  // namespace

const std::vector<scope_ligne_def>& scope_lignes_def() { return LIGNES; }
const std::vector<scope_ligne>& scope_lignes() { return liee().lignes; }

void scope_numeros_attribuer() { liee(); }

const scope_ligne* scope_ligne_de(const meta_comp* c)
{
    liaison& l = liee();
    auto it = l.par_comp.find(c);
    return it == l.par_comp.end() ? nullptr : &l.lignes[it->second];
}

const scope_ligne* scope_ligne_de_numero(uint32_t numero)
{
    liaison& l = liee();
    auto it = l.par_numero.find(numero);
    return it == l.par_numero.end() ? nullptr : &l.lignes[it->second];
}

int scope_descr_de(const scope_ligne* l, const meta_attr* a)
{
    if (!l || !a) return -1;
    for (size_t i = 0; i < l->attrs.size(); ++i)
        if (l->attrs[i] == a) return int(i);
    return -1;
}

uint32_t scope_numero_champs_base() { return liee().base_champs; }

contexte_module* scope_ctx() { return qor_ctx(); }

const meta_type* scope_type(const char* nom) { return bd_pmtype_from_nom(scope_ctx(), nom); }

std::string scope_texte_liste(uint32_t liste, uint32_t entree) { return cpt::liste_texte(liste, entree); }

std::string scope_nom_champs() { return scope_texte_liste(SCOPE_LISTE_TEXTES, 1); }
