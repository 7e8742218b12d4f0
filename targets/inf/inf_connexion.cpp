/*
** targets/inf/inf_connexion.cpp  --  qor_inf's connection check, extraction-file check and extraction scripts
**
** A connection is accepted when the driver names the DBMS "Informix".  SE
** is told from OnLine by a query only SE answers without error (the path
** of a table's files); the server's version then chooses the DBMS id and
** the query list: 5, 6 and 7 by their number, 9.0 to 9.5 by the text, and
** any other version is read as 9.5 after a warning.  A schema bound to
** another Informix id than the connection's is refused.  An extraction
** file is accepted when its header carries this interface's version (the
** OEM edition checks its own pair), and, in a synchronisation, the
** schema's DBMS id.  The scripts are written for every version at once:
** six files, each a catalogue query list as SELECT statements preceded by
** the statements that select the seven header lines.
**
** Interface (inf_int.h):  inf_connect, inf_extract_vers, inf_gen_extract_script
** Calls:  sql_get_info, sql_alloc_stmt ... sql_free_stmt, dlg_alerte2, fic_dlg_sauver2, es_ouvrir2
*/
#include "targets/inf/inf_int.h"
#include "targets/common/cible_ti.h"
#include "targets/common/cible_rev.h"

#include "platform/base/env_reglages.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "repository/sql/dc.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace {

enum : uint32_t { MSG_NON_INFORMIX = 0, MSG_INCOMPATIBLE = CIBLE_TI_MSG_INCOMPATIBLE, MSG_VERSION_INCONNUE = 4 };
constexpr uint32_t ATTR_FICHIERS = 3026;
constexpr uint16_t INFO_NOM_SGBD = 17, INFO_VERSION_SGBD = 18;
constexpr const char* REQUETE_SE = "SELECT dirpath FROM 'informix'.systables WHERE tabname = 'systables'";

void alerter(cible_descripteur* d, uint32_t entree) { cible_ti_alerter(d, entree); }
std::string info(cible_descripteur* d, uint16_t type) { return cible_ti_info(d, type); }

/* SE answers the query of a table's path; OnLine refuses it.  A statement that cannot be had raises. */
bool est_se(cible_descripteur* d)
{
    auto c = static_cast<sql_connexion*>(d->connection);
    if (!c) return false;
    sql_stmt* s = nullptr;
    struct liberer {
        sql_stmt*& s;
        ~liberer()
        {
            if (s) sql_free_stmt(s, SQL_DROP);
        }
    } garde{s};
    sql_raise_error(d->ctx, nullptr, c, nullptr, sql_alloc_stmt(c, &s));
    sql_retour r = sql_exec_direct(s, REQUETE_SE, SQL_NTS);
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO || r == SQL_NO_DATA_FOUND;
}

/* Informix selects from a table: systables' own row gives each line once. */
std::string entete(cible_descripteur* d, int32_t id) { return cible_ti_entete(d, id, "informix", "Informix", " FROM 'informix'.systables WHERE tabname = 'systables'"); }

}  // namespace

int32_t inf_connect(cible_descripteur* d)
{
    if (strcasecmp(info(d, INFO_NOM_SGBD).c_str(), "Informix") != 0) {
        alerter(d, MSG_NON_INFORMIX);
        return 0;
    }
    bool se = est_se(d);
    int32_t version = 0;
    bool inconnue = false;
    int32_t id = inf_id_de_version(info(d, INFO_VERSION_SGBD).c_str(), se, &version, &inconnue);
    if (inconnue) alerter(d, MSG_VERSION_INCONNUE);
    if (!(d->options & CIBLE_OPT_SYNCHRO)) {
        d->dbms_id = id;
    } else if (id != d->dbms_id) {
        alerter(d, MSG_INCOMPATIBLE);
        return 2;
    }
    d->rev.requetes = inf_requetes(d, id, version);
    d->owner_list_sql = INF_PROPRIETAIRES;
    d->object_list_sql = INF_OBJETS;
    return 1;
}

int32_t inf_extract_vers(cible_descripteur* d) { return cible_ti_extract_vers(d); }

void inf_gen_extract_script(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    fic_attr* types = fic_charger_attr2(ctx, nullptr, ATTR_FICHIERS);
    hmem ref = 0;
    int choisi = fic_dlg_sauver2(ctx, nullptr, &ref, "Extract scripts folder", INF_FICHIERS[0].nom, types, nullptr);
    fic_liberer_attr(ctx, types);
    if (!choisi || !ref) return;
    std::filesystem::path dossier = std::filesystem::path(fic_nom(ctx, ref)).parent_path();
    mm_decr_refc(ctx, ref);
    /* The live reverse's list is put back after the scripts: they are written for every version. */
    const void* avant = d->rev.requetes;
    for (const inf_fichier_script& f : INF_FICHIERS) {
        es_flux flux{};
        if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, 0, (dossier / f.nom).string().c_str(), nullptr) != 0) break;
        const void* const* requetes = inf_requetes(d, f.dbms_id, f.version);
        d->rev.requetes = requetes;
        std::string s = entete(d, f.dbms_id) + cible_script_extraction(d, requetes);
        es_ecrire_str(ctx, &flux, s.c_str());
        es_fermer2(ctx, &flux);
    }
    d->rev.requetes = avant;
}
