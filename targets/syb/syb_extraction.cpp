/*
** targets/syb/syb_extraction.cpp  --  qor_syb's check of an extraction file before it is reversed
**
** An extraction file is read by the records of the library version that
** wrote its scripts: a file from another interface version would be read
** with the wrong fields, so it is refused before anything is created.
**
** Interface (syb_int.h):  syb_extract_vers
** Calls:  sys_get_str2, sys_get_str_ind2, dlg_alerte2
*/
#include "targets/syb/syb_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"

#include <cstring>

namespace {

/* The interface version of each edition: the OEM one carries its own. */
constexpr uint32_t CHAINE_VERSION = 21691, CHAINE_VERSION_OEM = 21693, LISTE_MESSAGES = 21691;
enum : uint32_t { MSG_VERSION = 1, MSG_INCOMPATIBLE = 2 };

void alerter(cible_descripteur* d, uint32_t entree)
{
    char texte[512] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, texte, sizeof texte, LISTE_MESSAGES, entree);
    dlg_alerte2(d->ctx, nullptr, texte, 3, 0, 0);
}

}  // namespace

int32_t syb_extract_vers(cible_descripteur* d)
{
    char version[64] = "";
    sys_get_str2(d->ctx, d->lib_handle, version, sizeof version,
                 env_edition_oem(d->ctx) ? CHAINE_VERSION_OEM : CHAINE_VERSION);
    int32_t r = 1;
    /* Compared whole: a trailing blank in the header is another version. */
    if (std::strcmp(version, d->rev_version) != 0) {
        alerter(d, MSG_VERSION);
        r = 0;
    }
    if ((d->options & CIBLE_OPT_SYNCHRO) && !ii_est_nul(&d->phys_target_ii)) {
        const meta_attr* id = bd_pmattr_from_nom_tf(d->ctx, "sgbd", "id", bd_tool_filter(d->ctx));
        if (int32_t(cible_entier(d->phys_db, &d->phys_target_ii, id)) != d->dbms_id) {
            alerter(d, MSG_INCOMPATIBLE);
            return 0;
        }
    }
    return r;
}
