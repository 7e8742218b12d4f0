/*
** targets/syb/syb_outils.cpp  --  qor_syb's lookups of the meta-model
**
** Template functions run once or more per column of a script: the
** attributes they read are found once, when the descriptor is built.
**
** Interface (syb_int.h):  syb_meta_remplir
*/
#include "targets/syb/syb_int.h"

void syb_meta_remplir(contexte_module* ctx, syb_meta& commun, syb_meta_propre& m)
{
    cible_tsql_meta_remplir(ctx, commun);
    auto A = [&](const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx)); };
    m.msg_erreur_les_contrainte = A("msg_erreur", "les_contrainte");
    m.contrainte_le_msg_erreur = A("contrainte", "le_msg_erreur");
    m.schema_les_database = A("repres_velq", "les_database");
    m.table_nb_partitions = A("table", "nb_partitions");
    m.table_minextents = A("table", "minextents");
    m.table_maxextents = A("table", "maxextents");
    m.database_lowwatermark = A("database", "lowwatermark");
    m.database_highwatermark = A("database", "highwatermark");
    m.file_size = A("file", "size");
    m.rule_nom_code_projet = A("rule", "nom_code");
    m.domaine_le_rule = A("domaine", "le_rule");
    m.colonne_le_rule = A("colonne", "le_rule");
}

