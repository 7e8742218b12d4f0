/*
** targets/srv/srv_valider.cpp  --  Validate for SQL Server: the host's checks in a fixed order, and the library's own
**
** Names are checked as SQL Server reads them: tables, views, procedures,
** triggers, rules, defaults and foreign keys share one name space; a name
** read back from a catalogue loses the prefix the reverse engineering gave
** it.  Then the host's generic checks with SQL Server's limits, the
** warnings, and two checks of the library's own.
**
** Interface (srv_int.h):  srv_validate
*/
#include "targets/srv/srv_int.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

template <class F>
F service(cible_descripteur* d, int32_t slot)
{
    return cible_service<F>(d, slot);
}

/* Names, BIT columns, views and defaults: checked as SQL Server and Sybase both read them. */
void noms_de_la_bibliotheque(cible_descripteur* d)
{
    cible_tsql_noms_valider(srv_de(d)->m, d, uint32_t(offsetof(srv_descripteur, noms_valides)));
}

/* SQL Server's scripts have always matched the type name as the host spells it. */
void colonnes_bit(cible_descripteur* d) { cible_tsql_colonnes_bit(srv_de(d)->m, d, false); }
void vues_sans_selection(cible_descripteur* d) { cible_tsql_vues_sans_selection(srv_de(d)->m, d); }
void colonnes_defauts(cible_descripteur* d) { cible_tsql_colonnes_defauts(srv_de(d)->m, d); }

}  // namespace

void srv_validate(cible_descripteur* d)
{
    srv_descripteur* sd = srv_de(d);
    contexte_module* ctx = d->ctx;
    bd_curseur_attente_debut(ctx);
    struct fin {
        contexte_module* ctx;
        srv_descripteur* sd;
        ~fin()
        {
            cible_noms_liberer(ctx, sd->noms_valides);
            sd->noms_valides = 0;
            bd_curseur_attente_fin(ctx);
        }
    } garde{ctx, sd};
    sd->noms_valides = cible_noms_creer(ctx);
    service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    noms_de_la_bibliotheque(d);
    cible_noms_liberer(ctx, sd->noms_valides);
    sd->noms_valides = 0;
    service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, 1);
    service<cs_valid_simple>(d, CS_VALID_TABLES_SANS_COLONNE)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_DOMAINE)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_LONGUEUR)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_DEFAUT)(d);
    service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, 16);
    service<cs_valid_simple>(d, CS_VALID_INDEX_TYPE_COLONNE)(d);
    service<cs_valid_simple>(d, CS_VALID_TABLES_TYPE_UNIQUE)(d);
    if (d->dbms_id < 54) colonnes_bit(d);
    service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTERED");
    d->valid_severity = 2;
    service<cs_valid_simple>(d, CS_VALID_PROCEDURES_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_TRIGGERS_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_CHECKS_VIDES)(d);
    vues_sans_selection(d);
    colonnes_defauts(d);
}
