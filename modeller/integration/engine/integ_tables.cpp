/*
** modeller/integration/engine/integ_tables.cpp  --  the concept and descriptor tables of integration
**
** Everything the engine knows of a concept comes from one row: the owner
** link it is enumerated under (and a second one for associations), the
** link to the occurrence it was derived from with the descriptor that
** holds that occurrence's time stamp, its kind, the descriptors it compares
** (in the order of the descriptor dialog and the report) and those it only
** carries.  The rows name concepts and descriptors of the meta-model and
** are bound to the loaded one on first use after each load.
**
** Interface (integ.h):      integ_descripteurs_noms, integ_concept_index, integ_concept_lien_get, integ_concept_liens_get,
**                           integ_operation_defaut,
**                           integ_operations_defaut, integ_defauts_defaut
** Interface (integ_int.h):  lignes, L, m, attr_si, valeur, entier, suivre, membres, texte,
**                           valeur_texte, lier, egaux_sans_casse, comparer_sans_casse, chaine
** Calls:  repository/api (meta-model lookups, occurrences), modeller/behaviour (generation),
**         modeller/modelfile (values as text)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/modelfile/coll.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace itg {

namespace {

// A row in plain text: names only, no pointers, so the table can be written before any meta-model
// is loaded. liee turns each name into a concept or descriptor of the current model. A null name
// means the concept has no such link, and the bound row then holds a null pointer in its place.
struct def_ligne {
    const char* comp;
    const char *proprio, *proprio2, *derive, *ts;
    // Copied unchanged into the bound row; nothing in the binding depends on it.
    uint32_t genre;
};

/* The 39 rows; the index is the concept's number in the engine. */
const def_ligne LIGNES[INTEG_NB_LIGNES] = {
    {"sgbd", "le_projet", nullptr, nullptr, nullptr, 1},
    {"user", "le_projet", nullptr, nullptr, nullptr, 1},
    {"rule", "le_projet", nullptr, nullptr, nullptr, 1},
    {"defaut", "le_projet", nullptr, nullptr, nullptr, 1},
    {"type_base", "le_sgbd", nullptr, nullptr, nullptr, 0},
    {"domaine", "le_sgbd", nullptr, nullptr, nullptr, 1},
    {"valeur_dom", "le_domaine", nullptr, nullptr, nullptr, 0},
    {"item_commun", "le_projet", nullptr, nullptr, nullptr, 1},
    {"msg_erreur", "le_repres_velq", nullptr, "le_msg_erreur_su", "ts_super", 1},
    {"table", "le_repres_velq", nullptr, "le_table_su", "ts_super", 1},
    {"tab_tabspace", "le_table", "le_tablespace", nullptr, nullptr, 0},
    {"procedure", "le_repres_velq", nullptr, "le_procedure_su", "ts_super", 1},
    {"block_config", "le_repres_velq", nullptr, "le_block_config_su", "ts_super", 3},
    {"stor_config", "le_repres_velq", nullptr, "le_stor_config_su", "ts_super", 3},
    {"stogroup", "le_repres_velq", nullptr, "le_stogroup_su", "ts_super", 3},
    {"tablespace", "le_repres_velq", nullptr, "le_tablespace_su", "ts_super", 3},
    {"database", "le_repres_velq", nullptr, nullptr, nullptr, 0},
    {"rollback_seg", "le_repres_velq", nullptr, "le_rollback_seg_su", "ts_super", 2},
    {"file", "le_repres_velq", nullptr, "le_file_su", "ts_super", 2},
    {"sequence", "le_repres_velq", nullptr, "le_sequence_su", "ts_super", 0},
    {"connecteur", "le_repres_velq", nullptr, nullptr, nullptr, 0},
    {"direction", "le_connecteur", nullptr, "le_direction_su", "ts_super", 1},
    {"action", "le_table", nullptr, "le_action_su", "ts_super", 0},
    {"colonne", "le_table", nullptr, "le_colonne_su", "ts_super", 1},
    {"svw_colext", "le_colonne", nullptr, nullptr, nullptr, 0},
    {"svw_format", "le_colonne", nullptr, "le_svw_format_su", "ts_super", 0},
    {"valeur_col", "le_colonne", nullptr, nullptr, nullptr, 0},
    {"action_col", "le_colonne", "le_action", nullptr, nullptr, 0},
    {"choix", "le_table", nullptr, "le_choix_su", "ts_super", 0},
    {"combinaison", "le_table", nullptr, "le_combinaison_su", "ts_super", 1},
    {"index", "le_combinaison", nullptr, nullptr, nullptr, 0},
    {"indx_tabspace", "le_index", "le_tablespace", nullptr, nullptr, 0},
    {"contrainte", "le_table", nullptr, "le_contrainte_su", "ts_super", 0},
    {"part", "le_repres_velq", nullptr, "le_part_su", "ts_super", 2},
    {"comb_coln", "le_combinaison", "le_colonne", nullptr, nullptr, 1},
    {"comb_dir", "le_combinaison", "le_direction", nullptr, nullptr, 0},
    {"rel_coln", "le_connecteur", nullptr, nullptr, nullptr, 0},
    {"file_tabspace", "le_file", "le_tablespace", nullptr, nullptr, 0},
    {"file_stogroup", "le_file", "le_stogroup", nullptr, nullptr, 0},
};

// Both lists are taken over in the order written here: the position of a compared name is its
// position in integ_descripteurs_noms and in the bound row. Inserting a name in the middle
// therefore shifts the positions after it. The vectors are filled during this file's start-up
// initialisation, so integ_descripteurs_noms must not be called from another file's static
// initialiser.
struct def_descr {
    std::vector<const char*> compares, portes;
};

/* Compared descriptors, then carried ones, of rows 0 to 34. */
const def_descr DESCR[INTEG_NB_DESCR] = {
    /* 0 sgbd */ {{"nom", "version", "alias", "nom_code", "notice"},
        {"id"}},
    /* 1 user */ {{"nom", "alias", "nom_code", "notice"},
        {}},
    /* 2 rule */ {{"nom", "alias", "nom_code", "expression", "notice"},
        {}},
    /* 3 defaut */ {{"nom", "alias", "nom_code", "expression", "notice"},
        {}},
    /* 4 type_base */ {{"nom", "alias", "nom_code", "longueur", "valeur_unif", "gabarit", "notice"},
        {"date_creation", "date_modif"}},
    /* 5 domaine */ {{"nom", "alias", "nom_code", "longueur", "nb_decimale", "valeur_unif", "gabarit", "exemple", "responsable", "est_discret", "valeur_min", "valeur_max", "fichier_val", "regle_valid", "s_null_poss", "s_val_defaut", "s_identite", "s_db2_subtype", "s_case_senstv", "s_long_min", "s_user_type", "s_futuronly_def", "s_futuronly_rule", "le_type_base", "le_domaine_logiq", "le_defaut", "le_rule", "notice"},
        {"s_id_pont", "date_creation", "date_modif"}},
    /* 6 valeur_dom */ {{"valeur_sup", "description", "notice"},
        {"valeur", "date_creation", "date_modif"}},
    /* 7 item_commun */ {{"nom", "alias", "nom_code", "longueur", "nb_decimale", "responsable", "le_domaine", "notice"},
        {"s_id_pont", "s_date_pont", "date_creation", "date_modif"}},
    /* 8 msg_erreur */ {{"numero", "texte", "replace", "severity", "with_log", "notice"},
        {}},
    /* 9 table */ {{"nom", "alias", "nom_code", "le_user", "categorie", "periode", "volume_max", "volume_moy", "volume_modal", "croiss_max", "croiss_moy", "croiss_modale", "meth_acc_phy", "granularite", "regle_select", "est_temporaire", "est_maitresse", "le_procedure_valid", "le_procedure_edit", "objet_ident", "data_capture", "audit", "dump_name", "fillfactor", "filegroup_cols_defaut", "filegroup_defaut", "nb_partitions", "journaling", "parallelisme", "degre", "degre_defaut", "instances", "instnc_defaut", "cache", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctincrease", "freelists", "freelist_grp", "pctfree", "pctused", "initrans", "maxtrans", "lock_mode", "type_fragment", "pathname", "key_compress", "data_compress", "nonleaffill", "leaffill", "label", "encoding", "drop_restrict", "synonym", "alteredts", "createdts", "view_check", "struct_type", "system_name", "label", "le_block_config", "le_stor_config", "svw_alias", "svw_levelname", "le_tab_stogroup", "le_tab_cols_stogrp", "dds_type", "notice"},
        {"est_vue", "date_pont"}},
    /* 10 tab_tabspace */ {{"regle_fragment"},
        {}},
    /* 11 procedure */ {{"nom", "alias", "nom_code", "le_user", "constant_list", "avec_recompil", "est_fonction", "dba_privilege", "definition", "categorie", "specific_name", "external_name", "external_lang", "parm_style", "deterministic", "sql_data_access", "result_sets", "parametre", "notice"},
        {}},
    /* 12 block_config */ {{"nom", "alias", "nom_code", "valeur_unif", "freepage", "pctfree", "pctused", "initrans", "maxtrans", "notice"},
        {}},
    /* 13 stor_config */ {{"nom", "alias", "nom_code", "valeur_unif", "fillfactor", "struct_type", "leaffill", "nonleaffill", "data_compress", "key_compress", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctincrease", "optimal", "optimal_unit", "freelists", "freelist_grp", "lock_mode", "pathname", "erase", "notice"},
        {}},
    /* 14 stogroup */ {{"nom", "alias", "nom_code", "vcat", "mot_de_passe", "alteredts", "createdts", "le_filegroup_db", "notice"},
        {}},
    /* 15 tablespace */ {{"nom", "alias", "nom_code", "numparts", "segsize", "vcat", "erase", "freepage", "pctfree", "bufferpool", "locksize", "close", "dsetpass", "compress", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctincrease", "optimal", "optimal_unit", "freelists", "freelist_grp", "database", "work", "journal", "checkpoint", "dump", "lockpart", "lockmax", "type", "createdts", "alteredts", "encoding", "maxrows", "gbpcache", "le_block_config", "le_stor_config", "le_stogroup", "notice"},
        {}},
    /* 16 database */ {{"nom", "alias", "nom_code", "bufferpool", "roshare", "mode_ansi", "log_pathname", "ol_log", "maxdatafiles", "maxinstances", "maxlogfiles", "maxloghistory", "maxlogmembers", "archive_log", "character_set", "for_load", "highwatermark", "lowwatermark", "promot_pct", "type", "encoding", "createdts", "alteredts", "member", "asp", "data_dictionary", "le_stogroup", "le_tablespace", "notice"},
        {}},
    /* 17 rollback_seg */ {{"nom", "alias", "nom_code", "publique", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "optimal", "optimal_unit", "le_tablespace", "le_stor_config", "notice"},
        {}},
    /* 18 file */ {{"nom", "alias", "nom_code", "device_type", "categorie", "size", "size_unit", "maxsize", "maxsize_unit", "growth", "growth_unit", "growth_unlimited", "mirror_name", "name_on_disc", "delete_file", "primary_file", "les_file_tabspace", "les_file_stogroup", "le_stogroup", "notice"},
        {"le_database_data", "le_database_log"}},
    /* 19 sequence */ {{"nom", "alias", "nom_code", "le_user", "minvalue", "maxvalue", "increment", "start_with", "order", "cycle", "cache", "notice"},
        {}},
    /* 20 connecteur */ {{"nom", "alias", "nom_code", "est_par_trig", "les_rel_coln", "notice"},
        {}},
    /* 21 direction */ {{"nom", "alias", "nom_code", "est_enfant", "conn_min", "conn_max", "conn_moy", "conn_modale", "regle_ajout", "regle_modif", "regle_effacmt", "pourcent", "periode", "croiss_max", "croiss_moy", "croiss_modale", "est_temporaire", "derive_tout", "copie_est_temp", "notice"},
        {"extremite", "est_non_cle"}},
    /* 22 action */ {{"nom", "alias", "nom_code", "le_categ_action", "le_procedure", "pre_condition", "definition", "post_condition", "periode", "frequence", "notice"},
        {}},
    /* 23 colonne */ {{"nom", "alias", "nom_code", "le_item_commun", "le_domaine", "longueur", "nb_decimale", "val_defaut", "gabarit", "null_poss", "regle_deriv", "est_deriv_fn", "est_temporaire", "le_procedure", "identite", "db2_subtype", "case_senstv", "svw_alias", "le_defaut", "le_rule", "reference", "avec_rowid", "scope", "nom_objet", "nested_table", "nom_stockage", "le_tab_part", "sequence_part", "label", "system_name", "sequence", "ccsid", "allocate", "label_heading", "notice"},
        {"categorie", "est_deriv_cpy"}},
    /* 24 svw_colext */ {{"autonext", "charcase", "entrydef", "fieldsize", "formats_from_svw_only", "helpid", "is_hidden", "label", "noentry", "picture", "querydef", "required", "title", "updateok", "validate", "values_from_svw_only", "verify"},
        {}},
    /* 25 svw_format */ {{"align", "charcase", "checktext", "fontcolor", "fontname", "fontsize", "fontstyle", "format4gl", "formatmask"},
        {}},
    /* 26 valeur_col */ {{"valeur_sup", "description"},
        {"valeur"}},
    /* 27 action_col */ {{"symbole", "pre_condition", "specification", "post_condition", "notice"},
        {}},
    /* 28 choix */ {{"nom", "alias", "nom_code", "est_spec", "conn_min", "conn_max", "gen_colonne", "les_direction", "notice"},
        {}},
    /* 29 combinaison */ {{"nom", "alias", "nom_code", "categorie", "les_comb_dir", "les_comb_coln", "est_differe", "est_differable", "notice"},
        {"no_cle", "le_combinaison_cv"}},
    /* 30 index */ {{"nom", "alias", "nom_code", "le_user", "unique", "bitmap", "categorie", "persistence", "fillfactor", "sorted_data", "ignor_dup_key", "row_dup_opt", "vcat", "erase", "freepage", "pctfree", "subpages", "bufferpool", "close", "dsetpass", "defer", "word", "abbreviated", "parallelisme", "degre", "degre_defaut", "instances", "instnc_defaut", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctincrease", "filegroup_defaut", "padded", "drop_existing", "no_statistics", "freelists", "initrans", "maxtrans", "key_compress", "nonleaffill", "leaffill", "struct_type", "type", "global", "alteredts", "createdts", "where_not_null", "piecesize", "gbpcache", "le_block_config", "le_stor_config", "le_stogroup", "notice"},
        {}},
    /* 31 indx_tabspace */ {{"regle_fragment"},
        {}},
    /* 32 contrainte */ {{"nom", "alias", "nom_code", "le_colonne", "categorie", "definition", "local", "le_msg_erreur", "est_differable", "est_differe", "not_for_replication", "notice"},
        {}},
    /* 33 part */ {{"nom", "alias", "nom_code", "part_num", "vcat", "compress", "valeurs", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "pctused", "initrans", "maxtrans", "minextents", "maxextents", "pctincrease", "freelists", "freelist_grp", "bufferpool", "optimal", "erase", "freepage", "pctfree", "sequence_table", "sequence_index", "gbpcache", "le_tablespace_store", "le_block_config", "le_stor_config", "le_stogroup", "notice"},
        {"choix"}},
    /* 34 comb_coln */ {{"sequence"},
        {}},
};

// The six lists differ in length and leave through integ_operations_defaut as bare pointers,
// without a count. Each one closes with 255, and an edited or added list must keep that closing
// value.
const uint8_t LISTE_0[] = {0, 1, 2, 3, 4, 12, 255};
const uint8_t LISTE_1[] = {0, 2, 3, 12, 255};
const uint8_t LISTE_2[] = {0, 3, 12, 255};
const uint8_t LISTE_3[] = {5, 12, 255};
const uint8_t LISTE_4[] = {6, 12, 255};
const uint8_t LISTE_5[] = {7, 12, 255};
// The position in this array is what a caller of integ_operations_defaut indexes with, so the
// order of the six lists must stay as it is.
const uint8_t* const LISTES[6] = {LISTE_0, LISTE_1, LISTE_2, LISTE_3, LISTE_4, LISTE_5};
// Used by integ_operation_defaut while the run's state has no array of its own: entry 2 answers
// for the source side (5) and entry 3 for the destination side (6). An array put in its place
// through E().defauts needs at least those four first entries.
const int32_t DEFAUTS[5] = {0, 1, 5, 6, 7};

// The tables bound to one loaded model, together with the key that tells whether they still apply.
// The concept and descriptor pointers inside belong to that model, so they mean nothing once
// another is loaded.
struct liaison {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    // Same index as LIGNES. A row whose concept was not found keeps its place with a null `comp`,
    // so that the numbers of the following rows do not move.
    std::vector<ligne> lignes;
    meta m{};
};
// One binding for the whole engine, replaced as a block by liee. A reference obtained from
// lignes() or L() points into its vector and is dead after a rebinding: fetch it again after
// anything that may load a model or change the behaviour generation.
liaison g_liaison;

// The search passes through the context's tool filter, so the outcome depends on the tool in use
// as well as on the model. A null concept may be handed on as it is, since attr_si answers null
// for it.
const meta_comp* comp_si(const char* nom)
{
    contexte_module* ctx = qor_ctx();
    return bd_pmcomp_from_nom_tf(ctx, nom, bd_tool_filter(ctx));
}

// Both steps tolerate a missing name: without the concept there is no descriptor search, and the
// result is null.
const meta_attr* A(const char* c, const char* a) { return attr_si(comp_si(c), a); }

// Resolves once per binding the descriptors the engine reads by member rather than by row, so that
// m() costs no search by name. One that is not found stays null, which valeur, suivre, membres and
// lier take as "no value", "no occurrence", "no members" and "nothing to write".
void meta_lier(meta& x)
{
    x.schema = comp_si("repres_velq");
    x.projet = comp_si("projet");
    x.table = comp_si("table");
    x.colonne = comp_si("colonne");
    x.connecteur = comp_si("connecteur");
    x.direction = comp_si("direction");
    x.combinaison = comp_si("combinaison");
    x.comb_coln = comp_si("comb_coln");
    x.s_projet = A("repres_velq", "le_projet");
    x.s_super = A("repres_velq", "le_repres_velq_su");
    // The schema's time stamp descriptor carries a prefix, unlike the plain `ts_super` of the rows
    // in LIGNES; the schema has no row there, which is why its derivation link and stamp are bound
    // here.
    x.s_ts_super = A("repres_velq", "s_ts_super");
    x.s_tables = A("repres_velq", "les_table");
    x.s_connecteurs = A("repres_velq", "les_connecteur");
    x.s_database = A("repres_velq", "les_database");
    x.s_sgbd = A("repres_velq", "le_sgbd");
    x.sg_id = A("sgbd", "id");
    x.t_est_vue = A("table", "est_vue");
    x.t_est_temp = A("table", "est_temporaire");
    x.t_colonnes = A("table", "les_colonne");
    x.col_categorie = A("colonne", "categorie");
    x.col_temp = A("colonne", "est_temporaire");
    x.cn_directions = A("connecteur", "les_direction");
    x.d_connecteur = A("direction", "le_connecteur");
    x.d_table = A("direction", "le_table");
    x.d_table_etran = A("direction", "le_table_etran");
    x.d_src = A("direction", "le_direction_src");
    x.d_enfant = A("direction", "est_enfant");
    x.d_extremite = A("direction", "extremite");
    x.k_categorie = A("combinaison", "categorie");
    x.k_no_cle = A("combinaison", "no_cle");
    x.k_index = A("combinaison", "le_index");
    x.k_membres = A("combinaison", "les_comb_coln");
    x.k_table = A("combinaison", "le_table");
    x.m_colonne = A("comb_coln", "le_colonne");
    x.m_sequence = A("comb_coln", "sequence");
    x.m_combinaison = A("comb_coln", "le_combinaison");
    x.fmt_check = A("svw_format", "checktext");
    x.val_col = A("valeur_col", "valeur");
    x.val_dom = A("valeur_dom", "valeur");
    x.msg_numero = A("msg_erreur", "numero");
}

// Gives the tables bound to the current model, rebuilding them when the model or the behaviour
// generation has changed. Nothing called during the rebuilding may go through lignes(), L() or
// m(): the new key is not stored until the end, so such a call would come back here and rebuild
// without end.
liaison& liee()
{
    const meta_modele* mm = cpt::modele_courant();
    // The emptiness test covers the first call: a fresh g_liaison has a null model and generation
    // 0, which could equal the current values and let an unfilled table through.
    if (g_liaison.mm == mm && g_liaison.generation == comportement_generation() && !g_liaison.lignes.empty())
        return g_liaison;
    // Built aside and moved in at the end, so that g_liaison never holds a half-bound table under
    // a key that looks valid.
    liaison l;
    l.mm = mm;
    l.generation = comportement_generation();
    for (uint32_t i = 0; i < INTEG_NB_LIGNES; ++i) {
        const def_ligne& d = LIGNES[i];
        ligne x;
        x.comp = comp_si(d.comp);
        x.proprio = d.proprio ? attr_si(x.comp, d.proprio) : nullptr;
        // Only association rows name a second owner: comb_coln, for example, gets `le_combinaison`
        // above and `le_colonne` here, whereas colonne gets null.
        x.proprio2 = d.proprio2 ? attr_si(x.comp, d.proprio2) : nullptr;
        x.derive = d.derive ? attr_si(x.comp, d.derive) : nullptr;
        x.ts = d.ts ? attr_si(x.comp, d.ts) : nullptr;
        x.genre = d.genre;
        // Rests on the position alone: rows 0 (sgbd) to 7 (item_commun) hang from the project,
        // directly or through a sgbd or domain, and row 8 (msg_erreur) is the first one owned by
        // the schema. A row inserted before that point would require this bound to move with it.
        x.projet = i < 8;
        // DESCR stops at row 34. Rows 35 to 38 (comb_dir, rel_coln, file_tabspace, file_stogroup)
        // are bound with their links but with empty descriptor lists.
        if (i < INTEG_NB_DESCR) {
            // The compared names are read from the public list and not from DESCR, because the
            // flags are worked out there; the two lists thus agree in order and in flags.
            const integ_ligne_nom& noms = integ_descripteurs_noms()[i];
            for (const integ_descr_nom& n : noms.compares) {
                descr e;
                e.a = attr_si(x.comp, n.nom);
                // The public flag bits are taken over without translation, which the static_assert
                // in integ_descripteurs_noms guards. The cast keeps 16 bits, so a new public flag
                // must fit in them.
                e.flags = uint16_t(n.flags);
                // Added even when the model lacks the descriptor and `e.a` is null: position k
                // here has to remain position k of integ_descripteurs_noms. Whoever walks the list
                // must expect null entries.
                x.compares.push_back(e);
            }
            // Carried descriptors have no flags and no public list, so they come straight from
            // DESCR, null entries included.
            for (const char* n : DESCR[i].portes) x.portes.push_back(attr_si(x.comp, n));
            x.flags = noms.flags;
        }
        l.lignes.push_back(std::move(x));
    }
    meta_lier(l.m);
    g_liaison = std::move(l);
    return g_liaison;
}

}  // namespace

// The rows are handed out modifiable and shared: a change made by a caller is seen by everyone
// until the next rebinding, which discards it.
std::vector<ligne>& lignes() { return liee().lignes; }
// Checked access to a row. The access after the test relies on raise_erreur_avec_msg not returning
// when the number is out of range.
ligne& L(uint32_t i)
{
    std::vector<ligne>& v = lignes();
    if (i >= v.size()) raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
    return v[i];
}
const meta& m() { return liee().m; }

// Accepting a null concept lets a lookup be chained on comp_si without a test in between. As with
// concepts, the tool filter takes part in the search.
const meta_attr* attr_si(const meta_comp* c, const char* nom)
{
    if (!c) return nullptr;
    contexte_module* ctx = qor_ctx();
    return bd_pmattr_from_nom_tf(ctx, c, nom, bd_tool_filter(ctx));
}

/* ---- reads and writes ---------------------------------------------------------------- */

valeur::valeur(bd_base* base, const ii& o, const meta_attr* a)
{
    // Set before the early return, so that a null occurrence or a missing descriptor reads exactly
    // like a descriptor without a value.
    v.flags = BD_VAL_NUL;
    if (ii_est_nul(&o) || !a) return;
    bdut_consulter(base, &o, a, &v);
}

// Gives back what the value read holds. Code that passes the value on instead copies `v` and then
// sets `v.type` to null, as valeurs_graphiques_copier does before writing; without that step the
// same content would be released here as well.
valeur::~valeur()
{
    if (v.type) bd_mem_incr_decr(qor_ctx(), &v, 0);
}

// Reads a number of any width as 32 unsigned bits. A null value gives 0, so pass `nul` wherever a
// stored 0 means something different, as integ_concept_lien_get does.
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a, bool* nul)
{
    valeur x(base, o, a);
    if (nul) *nul = x.nul();
    if (x.nul()) return 0;
    uint32_t n = 0;
    // Copies at most four bytes over a zeroed `n`. In little-endian order a two-byte 300 (2C 01)
    // gives 300, but a two-byte -1 (FF FF) gives 65535: the sign is not extended. Of a longer
    // value, just the first four bytes are kept.
    std::memcpy(&n, bd_val(&x.v), std::min<size_t>(sizeof n, x.v.type->longueur));
    return n;
}

// Follows a single link. A null start, a missing descriptor and a failed join all give the null
// occurrence, which is itself an accepted start, so that calls can be chained and tested once at
// the end.
ii suivre(bd_base* base, const ii& o, const meta_attr* a)
{
    ii x{};
    if (ii_est_nul(&o) || !a || !bdut_join(base, &o, a, &x)) return ii{};
    return x;
}

// The list is the caller's own copy: occurrences created or linked while walking it do not alter
// the walk.
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a)
{
    if (ii_est_nul(&o) || !a) return {};
    return ii_membres(base, &o, a);
}

std::string texte(bd_base* base, const ii& o, const meta_attr* a)
{
    valeur x(base, o, a);
    // The order of the tests matters: with a null `a` the value reads as null, so est_lien is not
    // reached with a null descriptor. A link gives an empty text; its target has to be reached
    // with suivre.
    if (x.nul() || est_lien(a)) return {};
    return valeur_texte(base, &x.v, a);
}

std::string valeur_texte(bd_base* base, const bd_valeur* v, const meta_attr* a)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return {};
    // The conversion takes no database argument, so `base` is made current for its duration and
    // the former one is put back afterwards. When no database was current before, there is nothing
    // to restore and `base` remains current.
    bd_base* avant = data_base_courante(qor_ctx());
    if (avant != base) data_base_switch(base);
    // Bounds the text to 511 characters and the closing zero; a long notice or definition is not
    // obtained whole through this function.
    char t[512] = "";
    attr_valeur_texte(t, sizeof t, v, a, 0);
    if (avant && avant != base) data_base_switch(avant);
    return t;
}

// A missing descriptor is skipped silently, so a model without the link leaves the occurrence
// unlinked instead of raising. This goes straight to bdut_modifier, unlike the links written with
// cpt::ecrire_lien.
void lier(bd_base* base, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base, &o, a, &v);
}

/* Accented letters fold too: "État" and "ÉTAT" are one name to Link by
** Name and to the physical mode. */
int comparer_sans_casse(const std::string& a, const std::string& b)
{
    // The strings are passed as C strings, so anything after an embedded zero byte does not count.
    return str_compare(qor_ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0);
}

// Defined through the comparison above, so that a list sorted with one and searched with the other
// has the same idea of equal names.
bool egaux_sans_casse(const std::string& a, const std::string& b) { return comparer_sans_casse(a, b) == 0; }

std::string chaine(uint32_t id)
{
    // Starts empty, so an identifier for which nothing is written gives an empty string and not
    // stray bytes.
    char t[512] = "";
    sys_get_str2(qor_ctx(), nullptr, t, sizeof t, id);
    return t;
}

}  // namespace itg

using namespace itg;

// Inverse of L(i).comp, by a walk through the rows. An unknown concept raises and does not return.
uint32_t integ_concept_index(const meta_comp* c)
{
    std::vector<ligne>& v = lignes();
    // Testing `c` matters beyond the null argument itself: a row whose concept is absent from the
    // model has a null `comp`, and a null `c` would match it and return that row's number instead
    // of raising.
    for (uint32_t i = 0; c && i < v.size(); ++i)
        if (v[i].comp == c) return i;
    raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
}

// Gives the link to the owner of an occurrence. It is the row's fixed one except for a part, whose
// row names the schema while its real owner depends on its own `choix` value. Without an
// occurrence, a part too gets the schema link of its row.
const meta_attr* integ_concept_lien_get(uint32_t l, bd_base* base, const ii* o)
{
    if (l == INTEG_PART && o) {
        bool nul = false;
        // `nul` is needed because entier returns 0 for a null value, and 0 selects the tablespace:
        // a part with no `choix` goes to `le_table`, 0 to `le_tablespace`, 1 to `le_index`, and 2
        // or more to `le_table` again.
        uint32_t choix = entier(base, *o, attr_si(L(l).comp, "choix"), &nul);
        const char* n = nul ? "le_table" : choix == 0 ? "le_tablespace" : choix == 1 ? "le_index" : "le_table";
        return attr_si(L(l).comp, n);
    }
    return L(l).proprio;
}

// The links are null where the row names none or the model lacks them: comb_coln has two owners
// and no derivation link, colonne one owner and `le_colonne_su`. An invalid number raises in L.
integ_concept_liens integ_concept_liens_get(uint32_t l)
{
    const ligne& x = L(l);
    return {x.comp, x.proprio, x.proprio2, x.derive};
}

// Picks the operation proposed for a line in two steps: first from the mode and the side, then cut
// down to INTEG_AUCUNE if the line's flags do not allow it. For example, in a mode without a
// branch of its own, the destination side gives INTEG_SUPPRIMER, which becomes INTEG_AUCUNE when
// SCOPE_C_SUPPR is missing from the flags.
int32_t integ_operation_defaut(int32_t defaut, uint32_t flags_ligne, int cote_destination)
{
    int32_t op;
    if (defaut == INTEG_INTERACTIF || defaut == INTEG_DETAILLE) {
        // The run's own choices take precedence over the built-in ones.
        const int32_t* d = E().defauts ? E().defauts : DEFAUTS;
        op = cote_destination ? d[3] : d[2];
    } else if (defaut == INTEG_DIFF_INTERACTIF) {
        op = cote_destination ? INTEG_DIFF_DEST : INTEG_DIFF_SOURCE;
    } else {
        // The remaining modes bring the destination into line with the source: what the source
        // side has is added, what the destination side has is deleted.
        op = cote_destination ? INTEG_SUPPRIMER : INTEG_AJOUTER;
    }
    // INTEG_REMPLACER ignores the line's flags and keeps its additions and deletions.
    if (defaut != INTEG_REMPLACER && op != INTEG_AUCUNE) {
        // INTEG_AJOUTER and INTEG_DIFF_DEST ask for the right to add; any other operation, a value
        // from the defaults array included, asks for the right to delete.
        uint32_t besoin = (op == INTEG_AJOUTER || op == INTEG_DIFF_DEST) ? SCOPE_C_AJOUT : SCOPE_C_SUPPR;
        if (!(flags_ligne & besoin)) op = INTEG_AUCUNE;
    }
    return op;
}

// Names and flags of the compared descriptors, built on the first call and kept for the rest of
// the program. It uses no meta-model, so it can be called before one is loaded, and liee can call
// it while binding.
const std::vector<integ_ligne_nom>& integ_descripteurs_noms()
{
    // liee copies these flags into the bound descriptors as they are, so the public and internal
    // bits have to coincide.
    static_assert(uint32_t(INTEG_DESCR_USER) == D_USER && uint32_t(INTEG_DESCR_SEQUENCE) == D_SEQUENCE);
    static const std::vector<integ_ligne_nom> noms = [] {
        std::vector<integ_ligne_nom> v;
        for (uint32_t i = 0; i < INTEG_NB_DESCR; ++i) {
            integ_ligne_nom l{LIGNES[i].comp, 0, {}};
            if (i == INTEG_USER) l.flags |= INTEG_LIGNE_USER;
            if (i == INTEG_COMB_COLN) l.flags |= INTEG_LIGNE_COMB_COLN;
            for (const char* n : DESCR[i].compares) {
                uint32_t f = 0;
                // Rows 9, 11, 19 and 30 (table, procedure, sequence, index) are the ones that list
                // `le_user`. Another row given that descriptor is not flagged until its number is
                // added here.
                if (!std::strcmp(n, "le_user") && (i == 9 || i == 11 || i == 19 || i == 30)) f |= INTEG_DESCR_USER;
                // The row has to be tested along with the name, because colonne also compares a
                // descriptor called `sequence`, which must stay unflagged.
                if (i == INTEG_COMB_COLN && !std::strcmp(n, "sequence")) f |= INTEG_DESCR_SEQUENCE;
                l.compares.push_back({n, f});
            }
            v.push_back(std::move(l));
        }
        return v;
    }();
    return noms;
}

const uint8_t* const* integ_operations_defaut() { return LISTES; }
// The same array that integ_operation_defaut falls back on, so what a caller shows as defaults is
// what the engine applies when the run sets none.
const int32_t* integ_defauts_defaut() { return DEFAUTS; }
