/*
** targets/syb/syb_valider.cpp  --  Validate for Sybase: the host's checks in a fixed order, and the library's own
**
** Names are checked as Sybase reads them: tables, views, procedures,
** triggers, rules, defaults and foreign keys share one name space; a name
** read back from a catalogue loses the prefix the reverse engineering gave
** it.  Then the host's generic checks with Sybase's limits, the library's
** own checks of BIT columns, partitions and watermarks, the warnings, and
** two more checks of its own.
**
** Interface (syb_int.h):  syb_validate
*/
#include "targets/syb/syb_int.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

/* The library's own messages (1000 to 1002 are the shared checks'). */
enum : int32_t { M_PARTITIONS = 1003, M_TABLE_SEUILS = 1004, M_BASE_SEUILS = 1005 };

template <class F>
F service(cible_descripteur* d, int32_t slot)
{
    return cible_service<F>(d, slot);
}

/* Names, BIT columns, views and defaults: checked as SQL Server and Sybase both read them. */
std::vector<ii> tables(cible_descripteur* d, bool vues) { return cible_tsql_tables(syb_de(d)->m, d, vues); }

void noms_de_la_bibliotheque(cible_descripteur* d)
{
    cible_tsql_noms_valider(syb_de(d)->m, d, uint32_t(offsetof(syb_descripteur, noms_valides)));
}

/* The host may spell the type "bit": Sybase reads it in any case. */
void colonnes_bit(cible_descripteur* d) { cible_tsql_colonnes_bit(syb_de(d)->m, d, true); }
void vues_sans_selection(cible_descripteur* d) { cible_tsql_vues_sans_selection(syb_de(d)->m, d); }
void colonnes_defauts(cible_descripteur* d) { cible_tsql_colonnes_defauts(syb_de(d)->m, d); }

/* Partitions and watermarks: a partitioned table has two partitions at least, a high watermark is
** not below the low one. */
void partitions_et_seuils(cible_descripteur* d)
{
    const syb_meta_propre& m = syb_de(d)->mp;
    auto message = service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    auto sous = [&](const ii& o, const meta_attr* haut, const meta_attr* bas) {
        bool haut_nul = true, bas_nul = true;
        uint32_t h = cible_entier(d->db, &o, haut, &haut_nul), b = cible_entier(d->db, &o, bas, &bas_nul);
        return !haut_nul && !bas_nul && h < b;
    };
    for (const ii& t : tables(d, false)) {
        bool nul = true;
        uint32_t n = cible_entier(d->db, &t, m.table_nb_partitions, &nul);
        if (!nul && n < 2) message(d, &t, M_PARTITIONS, CIBLE_TABLE, -1);
    }
    for (const ii& t : tables(d, false))
        if (sous(t, m.table_maxextents, m.table_minextents)) message(d, &t, M_TABLE_SEUILS, CIBLE_TABLE, -1);
    for (const ii& b : cible_voisins(d->db, &d->schema_ii, m.schema_les_database))
        if (sous(b, m.database_highwatermark, m.database_lowwatermark)) message(d, &b, M_BASE_SEUILS, CIBLE_DATABASE, -1);
}

}  // namespace

void syb_validate(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    contexte_module* ctx = d->ctx;
    bd_curseur_attente_debut(ctx);
    struct fin {
        contexte_module* ctx;
        syb_descripteur* sd;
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
    colonnes_bit(d);
    partitions_et_seuils(d);
    service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTERED");
    d->valid_severity = 2;
    service<cs_valid_simple>(d, CS_VALID_PROCEDURES_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_TRIGGERS_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_CHECKS_VIDES)(d);
    vues_sans_selection(d);
    colonnes_defauts(d);
}
