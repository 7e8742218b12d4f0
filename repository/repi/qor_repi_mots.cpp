/*
** repository/repi/qor_repi_mots.cpp  --  the words of attributes and connectors
**
** The words target templates name, each as the meta-model path it reads.
** They grow with the target libraries; README.md lists them.  A word keeps
** its meaning once a template file names it.
*/
#include "repository/repi/qor_repi_int.h"

#include <iterator>

const qor_repi_mot QOR_REPI_ATTRIBUTS[] = {
    /* read on any concept that carries the attribute */
    {"alias", true, {"table.alias"}},
    {"categorie", true, {"table.categorie"}},
    {"definition", true, {"contrainte.definition"}},
    {"est_par_trig", true, {"connecteur.est_par_trig"}},
    {"est_temporaire", true, {"table.est_temporaire"}},
    {"est_vue", true, {"table.est_vue"}},
    {"gabarit", true, {"colonne.gabarit"}},
    {"label", true, {"table.label"}},
    {"longueur", true, {"colonne.longueur"}},
    {"nb_decimale", true, {"colonne.nb_decimale"}},
    {"no_cle", true, {"combinaison.no_cle"}},
    {"nom", true, {"table.nom"}},
    {"nom_code", true, {"table.nom_code"}},
    {"notice", true, {"table.notice"}},
    {"null_poss", true, {"colonne.null_poss"}},
    {"sequence", true, {"colonne.sequence"}},
    {"val_defaut", true, {"colonne.val_defaut"}},
    /* read through links */
    {"colonne", true, {"comb_coln.le_colonne", "colonne.nom_code"}},
    {"domaine", false, {"colonne.le_domaine", "domaine.nom_code"}},
    {"proprietaire", true, {"table.le_user", "user.nom_code"}},
    {"schema", true, {"table.le_repres_velq", "repres_velq.nom_code"}},
    {"table", true, {"colonne.le_table", "table.nom_code"}},
    {"table_reference", false, {"combinaison.le_direction", "direction.le_table_etran", "table.nom_code"}},
    {"type", false, {"colonne.le_domaine", "domaine.le_type_base", "type_base.nom_code"}},
};
const int32_t QOR_REPI_NB_ATTRIBUTS = int32_t(std::size(QOR_REPI_ATTRIBUTS));

const qor_repi_mot QOR_REPI_CONNECTEURS[] = {
    {"actions", false, {"table.les_action"}},
    {"colonnes", false, {"table.les_colonne", "colonne.sequence"}},
    {"combinaisons", false, {"table.les_combinaison"}},
    {"connecteurs", false, {"repres_velq.les_connecteur"}},
    {"contraintes", false, {"table.les_contrainte", "contrainte.sequence"}},
    {"directions", false, {"connecteur.les_direction"}},
    {"membres", false, {"combinaison.les_comb_coln", "comb_coln.sequence"}},
    {"procedures", false, {"repres_velq.les_procedure"}},
    {"sequences", false, {"repres_velq.les_sequence"}},
    {"table", true, {"colonne.le_table"}},
    {"tables", false, {"repres_velq.les_table", "table.cle"}},
};
const int32_t QOR_REPI_NB_CONNECTEURS = int32_t(std::size(QOR_REPI_CONNECTEURS));
