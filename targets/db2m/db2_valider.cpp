/*
** targets/db2m/db2_valider.cpp  --  qor_db2m's Validate: the host's checks with DB2 for MVS limits
**
** The host's generic checks run with DB2's limits (16 columns per index
** and 300 per table in version 2.1, 63 and 750 later; the versions after 5
** take version 5's) and DB2's characters in names besides letters and
** digits ("@", "#", "$", "_"); the library adds the count of a table's
** columns; empty checks and tables with two clustered indexes come last,
** as warnings.
**
** Interface (db2_int.h):  db2_validate
*/
#include "targets/db2m/db2_int.h"

namespace {

constexpr int32_t TROP_DE_COLONNES = 1000;

/* A wait cursor for the run, ended on both paths. */
struct attente {
    contexte_module* ctx;
    explicit attente(contexte_module* c) : ctx(c) { bd_curseur_attente_debut(ctx); }
    ~attente() { bd_curseur_attente_fin(ctx); }
};

}  // namespace

void db2_validate(cible_descripteur* d)
{
    attente garde(d->ctx);
    const bool v21 = d->dbms_id == DB2_ID_V21;
    const int32_t max_index = v21 ? 16 : 63;
    const uint32_t max_table = v21 ? 300 : 750;
    d->valid_severity = 1;
    d->ident_extra_chars = "@#$_";
    cible_service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    cible_service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, 1);
    for (int32_t s : {CS_VALID_TABLES_SANS_COLONNE, CS_VALID_COLONNES_DOMAINE, CS_VALID_COLONNES_LONGUEUR, CS_VALID_COLONNES_DEFAUT})
        cible_service<cs_valid_simple>(d, s)(d);
    cible_service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, max_index);
    cible_service<cs_valid_simple>(d, CS_VALID_VUES_SELECTION)(d);

    bd_base* db = d->db;
    const meta_attr* colonnes = db2_attr(d->ctx, "table", "les_colonne");
    auto message = cible_service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    for (const ii& t : cible_voisins(db, &d->schema_ii, db2_attr(d->ctx, "repres_velq", "les_table"))) {
        uint32_t n = 0;
        bdut_nb_voisins(db, &t, colonnes, &n);
        if (n > max_table) message(d, &t, TROP_DE_COLONNES, -1, -1);
    }

    d->valid_severity = 2;
    cible_service<cs_valid_simple>(d, CS_VALID_CHECKS_VIDES)(d);
    cible_service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTER");
}
