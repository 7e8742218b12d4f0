/*
** targets/common/cible_ti_connexion.cpp  --  what the Teradata and Informix libraries share around a
**                                            connection and an extraction file
**
** Messages, interface and version strings come from the calling library's
** own resources (the same ids in both): a message by its entry in the
** list, the version and interface by their string, with the OEM
** edition's own pair.  An extraction file is accepted when its header
** carries this interface's version and, in a synchronisation, the
** schema's DBMS id.  An extraction script's header is seven statements,
** each selecting one line of the header.
**
** Interface (cible_ti.h):  cible_ti_alerter, cible_ti_info, cible_ti_extract_vers, cible_ti_entete
** Calls:  sql_get_info, dlg_alerte2
*/
#include "targets/common/cible_ti.h"

#include "platform/base/env_reglages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"
#include "repository/sql/dc.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t LISTE_MESSAGES = 21691;
constexpr uint32_t CHAINE_INTERFACE = 21690, CHAINE_VERSION = 21691, CHAINE_INTERFACE_OEM = 21692, CHAINE_VERSION_OEM = 21693;

uint32_t chaine_interface(cible_descripteur* d) { return env_edition_oem(d->ctx) ? CHAINE_INTERFACE_OEM : CHAINE_INTERFACE; }
uint32_t chaine_version(cible_descripteur* d) { return env_edition_oem(d->ctx) ? CHAINE_VERSION_OEM : CHAINE_VERSION; }

std::string litteral(const std::string& t)
{
    std::string r = "'";
    for (char c : t) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

}  // namespace

void cible_ti_alerter(cible_descripteur* d, uint32_t entree)
{
    char texte[512] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, texte, sizeof texte, LISTE_MESSAGES, entree);
    dlg_alerte2(d->ctx, "", texte, 3, 0, 0);
}

std::string cible_ti_info(cible_descripteur* d, uint16_t type)
{
    std::vector<char> b(241, 0);
    int16_t n = 0;
    auto c = static_cast<sql_connexion*>(d->connection);
    if (!c || sql_get_info(c, type, b.data(), int16_t(b.size()), &n) < 0) return {};
    b.back() = 0;
    return b.data();
}

int32_t cible_ti_extract_vers(cible_descripteur* d)
{
    char version[15] = "";
    sys_get_str2(d->ctx, d->lib_handle, version, sizeof version, chaine_version(d));
    int32_t r = 1;
    if (std::strcmp(version, d->rev_version) != 0) {
        cible_ti_alerter(d, CIBLE_TI_MSG_VERSION);
        r = 0;
    }
    if ((d->options & CIBLE_OPT_SYNCHRO) && d->phys_db && !ii_est_nul(&d->phys_target_ii)
        && int32_t(cible_entier(d->phys_db, &d->phys_target_ii, bd_pmattr_from_nom_tf(d->ctx, "sgbd", "id", bd_tool_filter(d->ctx))))
               != d->dbms_id) {
        cible_ti_alerter(d, CIBLE_TI_MSG_INCOMPATIBLE);
        return 0;
    }
    return r;
}

std::string cible_ti_entete(cible_descripteur* d, int32_t id, const char* base_defaut, const char* sgbd, const char* depuis)
{
    char interface[128] = "", numero[32] = "";
    sys_get_str2(d->ctx, d->lib_handle, interface, sizeof interface, chaine_interface(d));
    sys_get_str2(d->ctx, d->lib_handle, numero, sizeof numero, chaine_version(d));
    std::string base = d->database_name[0] ? d->database_name : base_defaut;
    const std::string LIGNES[] = {"--***** DO NOT MODIFY HEADER *****", std::string("--Interface: ") + interface,
                                  std::string("--Version:  ") + numero, "--Database: " + base, "--DBMSID:   " + std::to_string(id),
                                  std::string("--DBMS:     ") + sgbd, "--******** END OF HEADER *********"};
    std::string s = std::string("-- Catalogue extraction for ") + sgbd + ".  Run it with a tool that prints each row of a\n"
                    "-- statement one value a line, after the value's column title, and the rows of the\n"
                    "-- vq_header statements bare: the output is the extraction file of the reverse.\n";
    for (const std::string& l : LIGNES) s += "SELECT " + litteral(l) + " vq_header" + depuis + ";\n";
    return s;
}
