/* The names and numbers of the real meta-model that the program relies on.
** This test carries the meta-model image and its string lists as its own
** resources, as qor does; it fails on a concept or attribute that the code
** looks up by name (string list 9999 included) and that the image lacks, on
** a number that files or other records use and that moved, and on a
** procedure record out of its binding place. */
#include "platform/base/edc.h"
#include "platform/base/res.h"
#include "repository/store/meta_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Loads the meta-model image and holds it against tables written here by hand: names, numbers,
// record positions and totals. The tests share one module context, made on the first call of ctx()
// and kept until the process ends, while each test builds an image of its own, so nothing else
// passes from one test to the next. The image turns a name into a record, or null when there is
// none, and the checks by name split a "concept.attribute" text at its dot, look the record up and
// compare what it holds. When a concept, attribute or procedure is renamed, renumbered or moved on
// purpose, the matching table here has to change with it.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Ties the life of a loaded meta-model to a local variable of the test. A failed ASSERT returns
// from the test body, and the destructor still hands the image back then.
struct image {
    // The lookups below return addresses inside this model, not copies, so no record may be used
    // once the image object has gone out of scope.
    meta_modele* mm;
    // The same context serves as the module that carries the image and as the one that loads it,
    // because the test binary holds the image among its own resources. The lock call comes second
    // since it works on the model that the load returns.
    image()
    {
        mm = meta_image_charger(ctx(), meta_source_module, ctx(), META_ID_IMAGE);
        meta_image_verrouiller(ctx(), mm, nullptr, 0);
    }
    ~image() { meta_image_liberer(ctx(), mm); }

    /* The concept of that name that the program's tools (mask 3) see. */
    meta_comp* comp(const std::string& nom) const
    {
        // Both conditions must hold: a record with the right name but neither of the two low bits
        // in tool_filter is passed over and the search goes on. The loop variable is a reference,
        // so the address returned is that of the record itself.
        for (meta_comp& c : meta_records<meta_comp>(mm))
            if (nom == c.nom && (c.tool_filter & 3)) return &c;
        return nullptr;
    }
    // Finds the concept first, then walks that concept's own attribute list, so an attribute of
    // the same name in another concept does not count. Null means either that the concept is
    // missing or that it lacks the attribute; a caller that must tell the two apart asks comp()
    // first. The comparison is exact, trailing blanks included.
    meta_attr* attr(const std::string& nom_concept, const std::string& nom) const
    {
        meta_comp* c = comp(nom_concept);
        if (!c) return nullptr;
        for (meta_attr* a : c->ppmattr)
            if (nom == a->nom) return a;
        return nullptr;
    }
    // Looks among the records that attributes of one name have in common, whatever their concept.
    // A hit says that the name exists somewhere in the model, not that a given concept has it;
    // attr() answers that question.
    meta_attr_uniq* uniq(const std::string& nom) const
    {
        for (meta_attr_uniq& u : meta_records<meta_attr_uniq>(mm))
            if (nom == u.nom) return &u;
        return nullptr;
    }
};

/* Concept.attribute pairs that the program finds by name: the adjustments
** made after each load, the super links it walks, the attributes read by name
** from graphic representations, component-table links and schemas, and the
** two names that end with a blank. */
const char* const paires[] = {
    "represent.formalisme_vq", "categ_action.les_action", "repres_velq.le_repres_velq_su",
    "repres_velq.cle_repres_velq_su", "repres_velq.les_repres_velq_so", "repres_velq.le_sgbd",
    "repres_velq.cle_sgbd", "sgbd.les_repres_velq", "comb_coln.le_direction_dv", "table.le_user",
    "index.le_user", "procedure.le_user", "sequence.le_user", "part.le_index", "part.le_tablespace",
    "part.le_table", "repres_velq.cle_pmq_mfd_def", "comb_coln.tri_ascendant",
    "action.le_action_su", "block_config.le_block_config_su", "choix.le_choix_su", "colonne.le_colonne_su",
    "combinaison.le_combinaison_su", "contrainte.le_contrainte_su", "direction.le_direction_su",
    "file.le_file_su", "part.le_part_su", "procedure.le_procedure_su", "rg_table.le_rg_table_su",
    "rollback_seg.le_rollback_seg_su", "sequence.le_sequence_su", "stogroup.le_stogroup_su",
    "stor_config.le_stor_config_su", "svw_format.le_svw_format_su", "table.le_table_su",
    "tablespace.le_tablespace_su", "msg_erreur.le_msg_erreur_su",
    "rep_graphique.cle", "rep_graphique.surf", "rep_graphique.est_select", "rep_graphique.type_role",
    "rep_graphique.couleur_rouge", "comp_table.le_composante_origi", "comp_table.le_categ_corresp",
    "comp_table.le_repres_velq", "comp_table.le_table_desti", "correspond.le_composante_origin",
    "table.nom", "table.nom_code", "table.alias", "table.notice", "table.cle",
    "comb_coln.le_colonne_red ", "comb_coln.les_comb_coln_cv ", "comb_coln.le_comb_coln_cv",
    "val_car_cplt.cle_choix", "val_car_cplt.cle_caracter_cplt", "sous_struct.cle_projet",
    "sous_struct.cle_noeud_struct", "diagramme.cle_repres_velq", "rg_table.no_duplicata",
};

/* Universal attributes that the program finds by name. */
const char* const universels[] = {
    "nom", "nom_code", "alias", "notice", "sequence", "le_role", "le_projet", "le_repres_velq", "le_diagramme",
    "le_rep_graphique", "le_user", "le_sgbd", "le_domaine", "le_repres_velq_su", "les_repres_velq_so",
    "date_creation", "date_modif", "ts_super", "type_role", "categorie", "conn_min", "conn_max", "version",
    "les_points", "image", "les_rg_connecteur_b1", "les_rg_connecteur_b2", "les_rg_conn", "est_velquor",
    "cle_choix", "cle_sgbd", "no_duplicata", "les_val_car_cplt", "les_val_car_cplt_cc", "id_pont", "s_id_pont",
};

// Goes through the two tables above with two different lookups: the pairs must be found in their
// own concept, the universal names only among the shared attribute records. The checks are
// EXPECTs, so one run reports all the missing names together.
TEST(MetamodeleNoms, EveryNameTheProgramLooksUpExists)
{
    image im;
    for (const char* p : paires) {
        std::string s = p;
        // Cuts at the first dot and keeps the rest as it stands: "comb_coln.le_colonne_red " gives
        // the concept "comb_coln" and the attribute "le_colonne_red " with its blank. An entry
        // written without a dot would be looked up whole, as concept and as attribute, and so
        // fail.
        size_t point = s.find('.');
        EXPECT_NE(im.attr(s.substr(0, point), s.substr(point + 1)), nullptr) << "'" << p << "'";
    }
    for (const char* u : universels) EXPECT_NE(im.uniq(u), nullptr) << u;
    /* Without its blank, the name is not the meta-model's. */
    EXPECT_EQ(im.attr("comb_coln", "le_colonne_red"), nullptr);
}

/* The integration engine's tables: each concept with its owner links, the
** link to the occurrence it derives from with the key of that occurrence,
** and the descriptors compared and carried, in the engine's row order. */
struct ligne_integration {
    const char* nom_concept;
    // An empty string says that the concept has no such link. Null is not allowed in these fields,
    // because the test reads their first character to decide whether there is a name to check.
    const char* lien, *lien2, *derivation, *cle_derivation;
    const char* compares;   /* blank-separated */
    // Same form as compares: words parted by blanks, or an empty string when the row has nothing
    // to carry.
    const char* portes;
};
// One row for each concept the engine handles. The test checks the number of rows and that the
// names exist, but not the order of the rows, so a row put in the wrong place goes unnoticed here.
const ligne_integration integ_concepts[] = {
    {"sgbd", "le_projet", "", "", "",
     "nom version alias nom_code notice",
     "id"},
    {"user", "le_projet", "", "", "",
     "nom alias nom_code notice",
     ""},
    {"rule", "le_projet", "", "", "",
     "nom alias nom_code expression notice",
     ""},
    {"defaut", "le_projet", "", "", "",
     "nom alias nom_code expression notice",
     ""},
    {"type_base", "le_sgbd", "", "", "",
     "nom alias nom_code longueur valeur_unif gabarit notice",
     "date_creation date_modif"},
    {"domaine", "le_sgbd", "", "", "",
     "nom alias nom_code longueur nb_decimale valeur_unif gabarit exemple responsable est_discret valeur_min valeur_max fichier_val regle_valid s_null_poss s_val_defaut s_identite s_db2_subtype s_case_senstv s_long_min s_user_type s_futuronly_def s_futuronly_rule le_type_base le_domaine_logiq le_defaut le_rule notice",
     "s_id_pont date_creation date_modif"},
    {"valeur_dom", "le_domaine", "", "", "",
     "valeur_sup description notice",
     "valeur date_creation date_modif"},
    {"item_commun", "le_projet", "", "", "",
     "nom alias nom_code longueur nb_decimale responsable le_domaine notice",
     "s_id_pont s_date_pont date_creation date_modif"},
    {"msg_erreur", "le_repres_velq", "", "le_msg_erreur_su", "ts_super",
     "numero texte replace severity with_log notice",
     ""},
    {"table", "le_repres_velq", "", "le_table_su", "ts_super",
     "nom alias nom_code le_user categorie periode volume_max volume_moy volume_modal croiss_max croiss_moy croiss_modale meth_acc_phy granularite regle_select est_temporaire est_maitresse le_procedure_valid le_procedure_edit objet_ident data_capture audit dump_name fillfactor filegroup_cols_defaut filegroup_defaut nb_partitions journaling parallelisme degre degre_defaut instances instnc_defaut cache initial_extnt initial_unit next_extnt next_unit minextents maxextents pctincrease freelists freelist_grp pctfree pctused initrans maxtrans lock_mode type_fragment pathname key_compress data_compress nonleaffill leaffill label encoding drop_restrict synonym alteredts createdts view_check struct_type system_name label le_block_config le_stor_config svw_alias svw_levelname le_tab_stogroup le_tab_cols_stogrp dds_type notice",
     "est_vue date_pont"},
    {"tab_tabspace", "le_table", "le_tablespace", "", "",
     "regle_fragment",
     ""},
    {"procedure", "le_repres_velq", "", "le_procedure_su", "ts_super",
     "nom alias nom_code le_user constant_list avec_recompil est_fonction dba_privilege definition categorie specific_name external_name external_lang parm_style deterministic sql_data_access result_sets parametre notice",
     ""},
    {"block_config", "le_repres_velq", "", "le_block_config_su", "ts_super",
     "nom alias nom_code valeur_unif freepage pctfree pctused initrans maxtrans notice",
     ""},
    {"stor_config", "le_repres_velq", "", "le_stor_config_su", "ts_super",
     "nom alias nom_code valeur_unif fillfactor struct_type leaffill nonleaffill data_compress key_compress initial_extnt initial_unit next_extnt next_unit minextents maxextents pctincrease optimal optimal_unit freelists freelist_grp lock_mode pathname erase notice",
     ""},
    {"stogroup", "le_repres_velq", "", "le_stogroup_su", "ts_super",
     "nom alias nom_code vcat mot_de_passe alteredts createdts le_filegroup_db notice",
     ""},
    {"tablespace", "le_repres_velq", "", "le_tablespace_su", "ts_super",
     "nom alias nom_code numparts segsize vcat erase freepage pctfree bufferpool locksize close dsetpass compress initial_extnt initial_unit next_extnt next_unit minextents maxextents pctincrease optimal optimal_unit freelists freelist_grp database work journal checkpoint dump lockpart lockmax type createdts alteredts encoding maxrows gbpcache le_block_config le_stor_config le_stogroup notice",
     ""},
    {"database", "le_repres_velq", "", "", "",
     "nom alias nom_code bufferpool roshare mode_ansi log_pathname ol_log maxdatafiles maxinstances maxlogfiles maxloghistory maxlogmembers archive_log character_set for_load highwatermark lowwatermark promot_pct type encoding createdts alteredts member asp data_dictionary le_stogroup le_tablespace notice",
     ""},
    {"rollback_seg", "le_repres_velq", "", "le_rollback_seg_su", "ts_super",
     "nom alias nom_code publique initial_extnt initial_unit next_extnt next_unit minextents maxextents optimal optimal_unit le_tablespace le_stor_config notice",
     ""},
    {"file", "le_repres_velq", "", "le_file_su", "ts_super",
     "nom alias nom_code device_type categorie size size_unit maxsize maxsize_unit growth growth_unit growth_unlimited mirror_name name_on_disc delete_file primary_file les_file_tabspace les_file_stogroup le_stogroup notice",
     "le_database_data le_database_log"},
    {"sequence", "le_repres_velq", "", "le_sequence_su", "ts_super",
     "nom alias nom_code le_user minvalue maxvalue increment start_with order cycle cache notice",
     ""},
    {"connecteur", "le_repres_velq", "", "", "",
     "nom alias nom_code est_par_trig les_rel_coln notice",
     ""},
    {"direction", "le_connecteur", "", "le_direction_su", "ts_super",
     "nom alias nom_code est_enfant conn_min conn_max conn_moy conn_modale regle_ajout regle_modif regle_effacmt pourcent periode croiss_max croiss_moy croiss_modale est_temporaire derive_tout copie_est_temp notice",
     "extremite est_non_cle"},
    {"action", "le_table", "", "le_action_su", "ts_super",
     "nom alias nom_code le_categ_action le_procedure pre_condition definition post_condition periode frequence notice",
     ""},
    {"colonne", "le_table", "", "le_colonne_su", "ts_super",
     "nom alias nom_code le_item_commun le_domaine longueur nb_decimale val_defaut gabarit null_poss regle_deriv est_deriv_fn est_temporaire le_procedure identite db2_subtype case_senstv svw_alias le_defaut le_rule reference avec_rowid scope nom_objet nested_table nom_stockage le_tab_part sequence_part label system_name sequence ccsid allocate label_heading notice",
     "categorie est_deriv_cpy"},
    {"svw_colext", "le_colonne", "", "", "",
     "autonext charcase entrydef fieldsize formats_from_svw_only helpid is_hidden label noentry picture querydef required title updateok validate values_from_svw_only verify",
     ""},
    {"svw_format", "le_colonne", "", "le_svw_format_su", "ts_super",
     "align charcase checktext fontcolor fontname fontsize fontstyle format4gl formatmask",
     ""},
    {"valeur_col", "le_colonne", "", "", "",
     "valeur_sup description",
     "valeur"},
    {"action_col", "le_colonne", "le_action", "", "",
     "symbole pre_condition specification post_condition notice",
     ""},
    {"choix", "le_table", "", "le_choix_su", "ts_super",
     "nom alias nom_code est_spec conn_min conn_max gen_colonne les_direction notice",
     ""},
    {"combinaison", "le_table", "", "le_combinaison_su", "ts_super",
     "nom alias nom_code categorie les_comb_dir les_comb_coln est_differe est_differable notice",
     "no_cle le_combinaison_cv"},
    {"index", "le_combinaison", "", "", "",
     "nom alias nom_code le_user unique bitmap categorie persistence fillfactor sorted_data ignor_dup_key row_dup_opt vcat erase freepage pctfree subpages bufferpool close dsetpass defer word abbreviated parallelisme degre degre_defaut instances instnc_defaut initial_extnt initial_unit next_extnt next_unit minextents maxextents pctincrease filegroup_defaut padded drop_existing no_statistics freelists initrans maxtrans key_compress nonleaffill leaffill struct_type type global alteredts createdts where_not_null piecesize gbpcache le_block_config le_stor_config le_stogroup notice",
     ""},
    {"indx_tabspace", "le_index", "le_tablespace", "", "",
     "regle_fragment",
     ""},
    {"contrainte", "le_table", "", "le_contrainte_su", "ts_super",
     "nom alias nom_code le_colonne categorie definition local le_msg_erreur est_differable est_differe not_for_replication notice",
     ""},
    {"part", "le_repres_velq", "", "le_part_su", "ts_super",
     "nom alias nom_code part_num vcat compress valeurs initial_extnt initial_unit next_extnt next_unit pctused initrans maxtrans minextents maxextents pctincrease freelists freelist_grp bufferpool optimal erase freepage pctfree sequence_table sequence_index gbpcache le_tablespace_store le_block_config le_stor_config le_stogroup notice",
     "choix"},
    {"comb_coln", "le_combinaison", "le_colonne", "", "",
     "sequence",
     ""},
    {"comb_dir", "le_combinaison", "le_direction", "", "",
     "",
     ""},
    {"rel_coln", "le_connecteur", "", "", "",
     "",
     ""},
    {"file_tabspace", "le_file", "le_tablespace", "", "",
     "",
     ""},
    {"file_stogroup", "le_file", "le_stogroup", "", "",
     "",
     ""},
};

// Splits a text into its words by gathering characters until a blank or the end. "valeur
// date_creation date_modif" gives three words and an empty text gives none. Blanks at the ends or
// in a row produce no empty words, so a name that itself ends with a blank cannot be written in a
// text split this way.
std::vector<std::string> mots(const char* t)
{
    std::vector<std::string> r;
    std::string m;
    for (const char* p = t;; ++p) {
        // The terminating zero closes a word just as a blank does. The test for the end therefore
        // comes after the push; leaving the loop earlier would lose the last word of every text
        // that does not end with a blank.
        if (*p == ' ' || !*p) {
            if (!m.empty()) r.push_back(m);
            m.clear();
            if (!*p) break;
        } else {
            m += *p;
        }
    }
    return r;
}

// Gathers the names of a row into one list and looks each up in the row's concept, then does the
// same kind of check for the links of a detached schema, whose names are built from the concept's
// name.
TEST(MetamodeleNoms, TheIntegrationTablesAndTheSuperLinksNameOnlyWhatTheConceptsHave)
{
    image im;
    // Adding or removing a row of the table means changing this number too. It guards against a
    // row lost by mistake, which the loop below could not notice.
    ASSERT_EQ(std::size(integ_concepts), 39u);
    for (const ligne_integration& l : integ_concepts) {
        // A missing concept ends the test here, since every attribute of its row would otherwise
        // fail as well and bury the real cause.
        ASSERT_NE(im.comp(l.nom_concept), nullptr) << l.nom_concept;
        EXPECT_NE(im.attr(l.nom_concept, "cle"), nullptr) << l.nom_concept << ": every concept's time-stamp key";
        // For "sgbd" the list ends up with seven names: five compared, "id" carried and the owner
        // link "le_projet". For "comb_dir", which compares and carries nothing, only its two owner
        // links remain.
        std::vector<std::string> noms = mots(l.compares);
        for (const std::string& n : mots(l.portes)) noms.push_back(n);
        // Empty fields have to be skipped: an attribute with an empty name would be looked up, not
        // found, and reported for each row that lacks a second owner or a derivation.
        for (const char* n : {l.lien, l.lien2, l.derivation, l.cle_derivation})
            if (*n) noms.push_back(n);
        for (const std::string& n : noms) EXPECT_NE(im.attr(l.nom_concept, n), nullptr) << l.nom_concept << "." << n;
    }
    /* The super links of a detached schema: each concept's link to its counterpart and the key it keeps of it. */
    for (const char* c : {"action", "block_config", "choix", "colonne", "combinaison", "contrainte", "direction", "file",
                          "part", "procedure", "rg_table", "rollback_seg", "sequence", "stogroup", "stor_config",
                          "svw_format", "table", "tablespace", "msg_erreur"}) {
        // The link's name follows from the concept's: "table" gives "le_table_su". A concept whose
        // link breaks this pattern cannot simply be added to the list above.
        EXPECT_NE(im.attr(c, std::string("le_") + c + "_su"), nullptr) << c;
        meta_attr* ts = im.attr(c, "ts_super");
        ASSERT_NE(ts, nullptr) << c << ".ts_super";
        EXPECT_STREQ(ts->pmtype->nom, "TS") << c;
        // Compares addresses, not names. A ts_super attached to another shared record would still
        // be found by attr(), but not through the universal attribute.
        EXPECT_EQ(ts->pmattr_uniq, im.uniq("ts_super")) << c << ": reached through the universal attribute";
    }
}

// Reads the list as groups: a concept's name, the names of its attributes, then an empty entry.
// The variable courant holds the state: empty, the next name is a concept; otherwise it is an
// attribute of that concept. Entries A, b, c and an empty one thus check the concept A and the
// attributes A.b and A.c.
TEST(MetamodeleNoms, EveryNameOfList9999Exists)
{
    image im;
    const res_entree* e = res_trouver(ctx(), nullptr, RES_LISTE, 9999);
    ASSERT_NE(e, nullptr);
    uint32_t n = res_liste_nb(e->octets, e->taille);
    std::vector<std::string> concepts;
    int nb_attrs = 0;
    std::string courant;
    for (uint32_t i = 0; i < n; ++i) {
        // Making a std::string needs an entry that is not null; i stays below the count read from
        // this same list.
        std::string t = res_liste_entree(e->octets, e->taille, i);
        if (t.empty()) {
            courant.clear();
        } else if (courant.empty()) {
            courant = t;
            concepts.push_back(t);
            // The walk goes on after a missing concept, and courant keeps its name, so the
            // attributes of that group are reported as missing too. The concept's line is the one
            // to look at first.
            EXPECT_NE(im.comp(t), nullptr) << "concept " << t;
        } else {
            ++nb_attrs;
            EXPECT_NE(im.attr(courant, t), nullptr) << courant << "." << t;
        }
    }
    // Without the closing entry, a group added later at the end of the list would be read as more
    // attributes of the last concept.
    EXPECT_TRUE(courant.empty()) << "the last group is not closed by an empty entry";
    const std::vector<std::string> attendus = {
        "diagramme", "fonte", "projet", "rep_graphique", "represent", "repres_velq", "ligne", "rg_ligne",
        "figure", "rg_figure", "image", "rg_image", "texte_libre", "rg_text_libre", "cartouche", "rg_cartouche",
        "categ_comp", "composante", "structure", "caract", "item_commun", "sous_struct", "caracter_cplt",
        "val_car_cplt", "domaine", "type_base", "struct_ext", "repres_type", "repres_item_c", "repres_dom",
        "repres_struct", "repres_comp", "repres_rep"};
    // Compares whole vectors, so the order of the 33 concepts counts as well as their names. The
    // loop alone would accept a list from which a group had disappeared.
    EXPECT_EQ(concepts, attendus);
    // Counts the attribute entries over all groups, a name repeated in several groups once for
    // each. It catches an entry that was dropped, which leaves nothing for the loop to look up.
    EXPECT_EQ(nb_attrs, 150);
}

// Pins three kinds of number: the concept's own, the string list that holds its labels, and the
// attribute's own. A record may be found by name and still carry a wrong number, which the tests
// by name would not see.
TEST(MetamodeleNoms, NumbersThatFilesAndCodeUseStayPut)
{
    image im;
    const std::map<std::string, uint32_t> concepts = {
        {"item_commun", 200}, {"domaine", 400}, {"type_base", 500}, {"sgbd", 1000}, {"repres_velq", 1100},
        {"projet", 1200}, {"sous_struct", 1500}, {"structure", 1600}, {"represent", 2100},
        {"autre_repres", 2200}, {"composante", 2400}, {"caract", 2900}, {"caracter_cplt", 3000},
        {"val_car_cplt", 3100}, {"struct_ext", 3400}, {"action", 20000}, {"colonne", 20400},
        {"combinaison", 20500}, {"index", 21500}, {"rg_choix", 21800}, {"rg_libelle", 21900},
        {"rg_connecteur", 22000}, {"rg_table", 22200}, {"table", 22500}, {"rg_conn", 22800},
        {"comp_table", 23600}, {"valeur_col", 29500}, {"attribute_set", 29700}, {"defaut", 131628},
        {"rule", 131630}, {"user", 131700}};
    for (const auto& [nom, numero] : concepts) {
        meta_comp* c = im.comp(nom);
        ASSERT_NE(c, nullptr) << nom;
        EXPECT_EQ(c->numero, numero) << nom;
    }
    /* The dictionary synchronisation names concepts by these label lists. */
    const std::map<std::string, uint16_t> listes = {
        {"autre_repres", 10005}, {"caract", 10007}, {"caracter_cplt", 10008}, {"categ_comp", 10012},
        {"composante", 10023}, {"domaine", 10036}, {"item_commun", 10058}, {"noeud_struct", 10062},
        {"projet", 10069}, {"repres_comp", 10078}, {"repres_velq", 10082}, {"represent", 10085},
        {"sgbd", 10116}, {"structure", 10125}, {"type_base", 10134}, {"val_car_cplt", 10136},
        {"valeur_dom", 10138}};
    // The value compared is the number of a string list, unrelated to the concept's own number:
    // "domaine" is concept 400 but has its labels in list 10036.
    for (const auto& [nom, liste] : listes) EXPECT_EQ(im.comp(nom)->no_ressource, liste) << nom;
    const std::map<std::string, uint32_t> attrs = {
        {"val_car_cplt.le_caracter_cplt", 3103}, {"val_car_cplt.le_choix", 3108}, {"val_car_cplt.valeur", 3102},
        {"repres_velq.est_diagramme", 1125}, {"repres_velq.le_repres_velq_su", 22946},
        {"repres_velq.le_represent", 1126}, {"repres_velq.le_projet", 1116}, {"represent.le_role", 2145},
        {"represent.le_projet", 2132}, {"domaine.nom", 410}, {"domaine.le_type_base", 420},
        {"type_base.nom", 504}, {"colonne.categorie", 20406}, {"colonne.le_domaine", 20426},
        {"colonne.longueur", 20407}, {"colonne.nom", 20409}, {"table.est_maitresse", 29301},
        {"table.categorie", 131784}, {"table.nom", 22510}, {"rg_table.le_table", 22210},
        {"table.les_combinaison", 22526}, {"combinaison.le_index", 20524}, {"index.nom", 21503},
        {"table.le_procedure_valid", 22580}, {"colonne.le_procedure", 20458}, {"fonte.numero", 21407}};
    // An attribute's number cannot be worked out from its concept's: in "table", number 22500,
    // "nom" has 22510 but "est_maitresse" has 29301. That is why each expected value is written in
    // full.
    for (const auto& [nom, numero] : attrs) {
        size_t point = nom.find('.');
        meta_attr* a = im.attr(nom.substr(0, point), nom.substr(point + 1));
        ASSERT_NE(a, nullptr) << nom;
        EXPECT_EQ(a->numero, numero) << nom;
    }
}

// A mandatory link is marked in three places that must agree: a minimum of 1 on its direction, the
// low bit of the flags on the link attribute, and the same bit on the key attribute that goes with
// it. All three are checked for each link, so changing only one of them in the image fails here.
TEST(MetamodeleNoms, TheLinksTheProgramMakesOptionalAreMandatoryInTheImage)
{
    image im;
    for (const char* p : {"comb_coln.le_direction_dv", "table.le_user", "index.le_user", "procedure.le_user",
                          "sequence.le_user", "part.le_index", "part.le_tablespace", "part.le_table"}) {
        std::string s = p;
        size_t point = s.find('.');
        meta_attr* a = im.attr(s.substr(0, point), s.substr(point + 1));
        ASSERT_NE(a, nullptr) << p;
        // The direction and the key are both read below, so a link that lacks either stops the
        // test here instead of failing on a null pointer.
        ASSERT_NE(a->pmdir, nullptr) << p;
        ASSERT_NE(a->pm_cle, nullptr) << p;
        EXPECT_EQ(a->pmdir->card_min, 1) << p;
        EXPECT_TRUE(a->flags & 0x1) << p;
        EXPECT_TRUE(a->pm_cle->flags & 0x1) << p;
    }
}

// Checks positions by a sample and wiring in full: thirteen records at fixed places, then the
// dispatcher of each concept and the procedure of each calculated attribute.
TEST(MetamodeleNoms, ProceduresStandInTheirBindingPlaces)
{
    image im;
    meta_plage<meta_proc> p = meta_records<meta_proc>(im.mm);
    // Record numbers start at 0, so the last of the 533 is 532, the highest place sampled. The
    // count is asserted first because the loop below indexes the records without a check of its
    // own.
    ASSERT_EQ(p.nb, 533u);
    const std::map<uint32_t, const char*> places = {
        {0, "bool_to_str"}, {19, "dez_valide_uint"}, {28, "sqld_page_exec(zoq)"}, {77, "flq_obj_cartouche"},
        {137, "ecran_page_exec"}, {145, "dez_obj_autre_repres"}, {173, "dez_obj_valeur_dom"},
        {193, "zoq_choix_fmontre_calc"}, {228, "zoq_obj_acces_sz"}, {298, "zoq_obj_zone"},
        {334, "zoq_valeur_col_fval_val_sup_calc"}, {526, "valid_rect_car"}, {532, "valid_uint_car"}};
    // The sample runs from the first record to the last, so a record put in at one point and
    // another taken out further on, which leaves the count right, shows up at the sampled places
    // between the two. Two unsampled records that changed places would not show here.
    for (const auto& [i, nom] : places) EXPECT_STREQ(p[i].nom, nom) << "record " << i;

    /* Every concept reaches the dispatcher of its own name and tool. */
    for (meta_comp& c : meta_records<meta_comp>(im.mm)) {
        ASSERT_NE(c.pmdispatch, nullptr) << c.nom;
        // Bit 4 of the filter decides first, and only without it does the tool's name count; a
        // tool other than "DEZ" falls to "zoq". A concept "cartouche" with that bit must reach
        // "flq_obj_cartouche". This loop takes in the concepts that comp() would pass over.
        std::string prefixe = c.tool_filter & 4 ? "flq" : std::strcmp(c.outil, "DEZ") == 0 ? "dez" : "zoq";
        EXPECT_EQ(c.pmdispatch->nom, prefixe + "_obj_" + c.nom);
    }
    /* Every calculated attribute reaches the procedure named after it. */
    int nb = 0;
    for (meta_attr_calc& f : meta_records<meta_attr_calc>(im.mm)) {
        ASSERT_NE(f.pmproc, nullptr) << f.nom;
        // Here the prefix is "zoq" whatever the tool of the concept. A calculated attribute
        // "fmontre" of "choix" must reach "zoq_choix_fmontre_calc". One side being a std::string,
        // the texts are compared and not the pointers.
        EXPECT_EQ(f.pmproc->nom, std::string("zoq_") + f.pmcomp->nom + "_" + f.nom + "_calc");
        ++nb;
    }
    // A calculated attribute that vanished from the image would leave the loop with nothing to
    // fail on; only the total shows it.
    EXPECT_EQ(nb, 70);
}

// Checks the type records in their order, each against its name and two numbers, then samples the
// procedures attached to them and counts how many types have each kind.
TEST(MetamodeleNoms, ValueTypesKeepTheirNumbersAndProcedures)
{
    image im;
    meta_plage<meta_type> t = meta_records<meta_type>(im.mm);
    ASSERT_EQ(t.nb, 31u);
    const char* const noms[] = {"UINT", "INT", "UDINT", "DINT", "BOOL", "DREAL", "CONN_1", "CHAINE", "IDENT",
                                "TEXTE", "CONN_N", "DOMAINE", "HM", "COORD_X", "COORD_Y", "RECT", "POINT",
                                "FONTE", "COULEUR", "ROLE", "NOCASE", "PRINT", "CHOIX", "HM_HIERAR", "TS",
                                "PKDATE", "CODE", "HPINT", "HPOINT", "HIMAGE", "ID_NS"};
    // Runs in step with noms, entry for entry. The numbers have gaps (9506 is followed by 9510,
    // 9513 by 9515), so they cannot be computed from the position.
    const uint16_t oracle[] = {9501, 9502, 9503, 9504, 9505, 9506, 9510, 9511, 9512, 9513, 9515,
                               9517, 9518, 9519, 9520, 9521, 9522, 9523, 9524, 9525, 9526, 9527,
                               9528, 9530, 9531, 9532, 9533, 9534, 9535, 9536, 9537};
    for (uint32_t i = 0; i < 31; ++i) {
        EXPECT_STREQ(t[i].nom, noms[i]);
        // Positions start at 0 and this number at 1: "UINT" is record 0 with 1, "ID_NS" record 30
        // with 31. A type inserted in the middle would renumber all those after it.
        EXPECT_EQ(t[i].define, i + 1) << noms[i];
        EXPECT_EQ(t[i].type_oracle, oracle[i]) << noms[i];
    }
    // Gives a dash for an empty slot, so that a procedure expected to be absent is compared like a
    // name and no null pointer reaches std::string.
    auto nom = [](meta_proc* p) { return std::string(p ? p->nom : "-"); };
    /* A sample of the table of procedures by type: the text types' comparisons, the
    ** slot that holds the point check under the rectangle's name, the text-only types. */
    EXPECT_EQ(nom(t[20].pmcmp_physique), "cmp_nocase");
    // "NOCASE" has a comparison of its own but shares this procedure with the plain text type's
    // name, so the two slots must be checked separately.
    EXPECT_EQ(nom(t[20].pmcmp_like), "like_chaine");
    EXPECT_EQ(nom(t[30].pmcmp_like), "-");
    EXPECT_EQ(nom(t[15].pmvalid_car), "valid_rect_car");
    // "DOMAINE" is read from text by a procedure named for another type; a slot need not carry the
    // name of its own type.
    EXPECT_EQ(nom(t[11].pmfrom_str), "str_to_udint");
    EXPECT_EQ(nom(t[26].pmto_str), "code_to_str");
    // "CODE" can be turned into text but has nothing to read it back, so the empty slot is the
    // expected state.
    EXPECT_EQ(nom(t[26].pmfrom_str), "-");
    // One counter for each kind of procedure, in the order of the additions below; the six
    // expected totals follow the same order.
    int avec[6] = {};
    for (meta_type& x : t) {
        // The comparison with null counts as 0 or 1, so each counter ends as the number of types
        // whose slot is filled.
        avec[0] += x.pmto_str != nullptr;
        avec[1] += x.pmfrom_str != nullptr;
        avec[2] += x.pmvalid_car != nullptr;
        avec[3] += x.pmvalid_str != nullptr;
        avec[4] += x.pmcmp_physique != nullptr;
        avec[5] += x.pmcmp_like != nullptr;
    }
    // Of the 31 types, 27 can be written as text and 21 read back. Comparing the six totals as one
    // vector shows them together on a failure, though not which type changed. The outer
    // parentheses are needed: the macro would otherwise split its arguments at the commas between
    // the braces.
    EXPECT_EQ(std::vector<int>(avec, avec + 6), (std::vector<int>{27, 21, 20, 20, 6, 5}));
}

} // namespace
