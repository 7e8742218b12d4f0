/*
** repository/repi/qor_repi_mots.cpp  --  the words of attributes and connectors
**
** The words target templates name, each as the meta-model path it reads.
** They grow with the target libraries; README.md lists them.  A word keeps
** its meaning once a template file names it.
*/
#include "repository/repi/qor_repi_int.h"

#include <iterator>

// zoq_repi_init2 has entrees turn each row into byte offsets in the program's array of attribute
// handles. Steps run left to right and stop at the first null; the row's unwritten steps are null
// because aggregate initialization zeroes them. "type" gives three offsets and a chemin of 3,
// while "schema" gives two and a chemin of 2 combined with REPI_CHEMIN_UNIQ. If one step is
// missing from the loaded meta-model, the whole word is left out without an error, so a misspelt
// path shows up only as an absent word. Each step needs its dot: offset splits there and otherwise
// answers -1.
const qor_repi_mot QOR_REPI_ATTRIBUTS[] = {
    /* read on any concept that carries the attribute */
    {"alias", true, {"table.alias"}},
    {"categorie", true, {"table.categorie"}},
    {"definition", true, {"contrainte.definition"}},
    {"est_par_trig", true, {"connecteur.est_par_trig"}},
    {"est_temporaire", true, {"table.est_temporaire"}},
    {"est_vue", true, {"table.est_vue"}},
    {"expression", true, {"rule.expression"}},
    {"gabarit", true, {"colonne.gabarit"}},
    {"identite", true, {"colonne.identite"}},
    {"label", true, {"table.label"}},
    {"longueur", true, {"colonne.longueur"}},
    {"nb_decimale", true, {"colonne.nb_decimale"}},
    {"no_cle", true, {"combinaison.no_cle"}},
    {"nom", true, {"table.nom"}},
    {"nom_code", true, {"table.nom_code"}},
    {"notice", true, {"table.notice"}},
    {"null_poss", true, {"colonne.null_poss"}},
    {"numero", true, {"msg_erreur.numero"}},
    {"regle_select", true, {"table.regle_select"}},
    {"s_null_poss", true, {"domaine.s_null_poss"}},
    {"sequence", true, {"colonne.sequence"}},
    {"severity", true, {"msg_erreur.severity"}},
    {"texte", true, {"msg_erreur.texte"}},
    {"tri_ascendant", true, {"comb_coln.tri_ascendant"}},
    {"unique", true, {"index.unique"}},
    {"val_defaut", true, {"colonne.val_defaut"}},
    {"valeurs", true, {"part.valeurs"}},
    {"global", true, {"index.global"}},
    {"bitmap", true, {"index.bitmap"}},
    {"start_with", true, {"sequence.start_with"}},
    {"increment", true, {"sequence.increment"}},
    {"minvalue", true, {"sequence.minvalue"}},
    {"maxvalue", true, {"sequence.maxvalue"}},
    {"cycle", true, {"sequence.cycle"}},
    {"cache", true, {"sequence.cache"}},
    {"ordonnee", true, {"sequence.order"}},
    /* read through links */
    {"categorie_action", false, {"action.le_categ_action", "categ_action.nom"}},
    {"colonne", true, {"comb_coln.le_colonne", "colonne.nom_code"}},
    {"defaut_lie", true, {"colonne.le_defaut", "defaut.nom_code"}},
    {"domaine", false, {"colonne.le_domaine", "domaine.nom_code"}},
    {"par_trigger", false, {"combinaison.le_direction", "direction.le_connecteur", "connecteur.est_par_trig"}},
    {"proprietaire", true, {"table.le_user", "user.nom_code"}},
    {"regle", true, {"colonne.le_rule", "rule.nom_code"}},
    {"regle_effacement", false, {"combinaison.le_direction", "direction.regle_effacmt"}},
    {"regle_modification", false, {"combinaison.le_direction", "direction.regle_modif"}},
    {"schema", true, {"table.le_repres_velq", "repres_velq.nom_code"}},
    {"table", true, {"colonne.le_table", "table.nom_code"}},
    {"table_reference", false, {"combinaison.le_direction", "direction.le_table_etran", "table.nom_code"}},
    {"type", false, {"colonne.le_domaine", "domaine.le_type_base", "type_base.nom_code"}},
    {"type_domaine", false, {"domaine.le_type_base", "type_base.nom_code"}},
    {"tablespace_stockage", true, {"part.le_tablespace_store", "tablespace.nom_code"}},
    {"nb_partitions", true, {"table.nb_partitions"}},
    {"size", true, {"file.size"}},
    {"name_on_disc", true, {"file.name_on_disc"}},
    {"message", false, {"contrainte.le_msg_erreur", "msg_erreur.numero"}},
    {"segment", false, {"file_tabspace.le_tablespace", "tablespace.nom_code"}},
    {"base_segment", false, {"file_tabspace.le_tablespace", "tablespace.le_database", "database.nom_code"}},
    {"fichier", false, {"file_tabspace.le_file", "file.nom_code"}},
    {"lock_mode", true, {"table.lock_mode"}},
    {"initial_extnt", true, {"table.initial_extnt"}},
    {"next_extnt", true, {"table.next_extnt"}},
    {"ol_log", true, {"database.ol_log"}},
    {"est_fonction", true, {"procedure.est_fonction"}},
    {"tablespace", true, {"database.le_tablespace", "tablespace.nom_code"}},
    {"categorie_evenement", false, {"action.le_categ_action", "categ_action.categorie"}},
};
// The count is taken here because the header declares the array without a bound, so std::size
// cannot be applied to it in other files. It follows the rows by itself when a word is added. It
// is the number of rows, not of usable words: repi_init receives the size of the vector entrees
// built, which is smaller when some paths did not resolve.
const int32_t QOR_REPI_NB_ATTRIBUTS = int32_t(std::size(QOR_REPI_ATTRIBUTS));

const qor_repi_mot QOR_REPI_CONNECTEURS[] = {
    {"actions", false, {"table.les_action"}},
    {"cle_reference", false, {"combinaison.le_combinaison_cv"}},
    {"colonnes", false, {"table.les_colonne", "colonne.sequence"}},
    {"combinaison", false, {"index.le_combinaison"}},
    {"combinaisons", false, {"table.les_combinaison"}},
    {"connecteurs", false, {"repres_velq.les_connecteur"}},
    {"contraintes", false, {"table.les_contrainte", "contrainte.sequence"}},
    {"directions", false, {"connecteur.les_direction"}},
    {"index", false, {"combinaison.le_index"}},
    {"membres", false, {"combinaison.les_comb_coln", "comb_coln.sequence"}},
    {"colonnes_partition", false, {"table.les_col_part"}},
    {"partitions", false, {"table.les_part"}},
    {"partitions_index", false, {"index.les_part"}},
    {"procedures", false, {"repres_velq.les_procedure"}},
    {"sequences", false, {"repres_velq.les_sequence"}},
    {"table", true, {"colonne.le_table"}},
    {"tables", false, {"repres_velq.les_table", "table.cle"}},
    {"fichiers_segment", false, {"tablespace.les_file_tabspace"}},
    {"colonnes_action", false, {"action.les_action_col"}},
};
// Both arrays and both counts are const, which in C++ gives a namespace-scope name internal
// linkage by default. The extern declarations in the included header are what make them visible to
// zoq_repi_init2; without that include the library would not link.
const int32_t QOR_REPI_NB_CONNECTEURS = int32_t(std::size(QOR_REPI_CONNECTEURS));
