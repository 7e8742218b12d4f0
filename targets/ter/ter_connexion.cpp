/*
** targets/ter/ter_connexion.cpp  --  qor_ter's connection check, extraction-file check and extraction scripts
**
** A connection is accepted when the driver names the DBMS "Teradata"; its
** version chooses the DBMS id and the query list (an unknown version is
** read as version 6, without a message).  An extraction file is accepted
** when its header carries this interface's version (the OEM edition checks
** its own pair), and, in a synchronisation, the schema's DBMS id.  The
** script of one version is the catalogue query list as SELECT statements
** whose rows, printed one value a line after the column's title (the
** record name after "occurrence"), are the body of an extraction file; the
** statements before them select the seven header lines, each row a line.
**
** Interface (ter_int.h):  ter_connect, ter_extract_vers, ter_gen_extract_script
** Calls:  sql_get_info, dlg_alerte2, fic_dlg_sauver2, es_ouvrir2
*/
#include "targets/ter/ter_int.h"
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

enum : uint32_t { MSG_NON_TERADATA = 0 };
constexpr uint32_t ATTR_FICHIERS = 3026;
constexpr uint16_t INFO_NOM_SGBD = 17, INFO_VERSION_SGBD = 18;

void alerter(cible_descripteur* d, uint32_t entree) { cible_ti_alerter(d, entree); }
std::string info(cible_descripteur* d, uint16_t type) { return cible_ti_info(d, type); }

struct fichier_script {
    int32_t id;
    const char* nom;
};
const fichier_script FICHIERS[] = {
    {TER_ID_4, "Xtr_te41.sql"}, {TER_ID_5, "Xtr_te50.sql"}, {TER_ID_6, "Xtr_te60.sql"}, {TER_ID_12, "Xtr_te70.sql"}, {TER_ID_13, "Xtr_te80.sql"},
};

/* The row of a DBMS id; an id no Teradata version has takes the newest. */
const fichier_script& fichier_de(int32_t id)
{
    for (const fichier_script& f : FICHIERS)
        if (f.id == id) return f;
    return FICHIERS[std::size(FICHIERS) - 1];
}

std::string entete(cible_descripteur* d, int32_t id) { return cible_ti_entete(d, id, "DBC", "Teradata", ""); }

}  // namespace

int32_t ter_connect(cible_descripteur* d)
{
    if (strcasecmp(info(d, INFO_NOM_SGBD).c_str(), "Teradata") != 0) {
        alerter(d, MSG_NON_TERADATA);
        return 0;
    }
    int32_t id = ter_id_de_version(info(d, INFO_VERSION_SGBD).c_str());
    d->rev.requetes = ter_requetes(d, id);
    d->owner_list_sql = TER_PROPRIETAIRES;
    d->object_list_sql = TER_OBJETS;
    d->dbms_id = id;
    return 1;
}

int32_t ter_extract_vers(cible_descripteur* d) { return cible_ti_extract_vers(d); }

void ter_gen_extract_script(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    const fichier_script& f = fichier_de(d->dbms_id);
    /* Over a live connection the connection chose the list already. */
    if (!(d->options & CIBLE_OPT_LIVE)) d->rev.requetes = ter_requetes(d, f.id);
    fic_attr* types = fic_charger_attr2(ctx, nullptr, ATTR_FICHIERS);
    hmem ref = 0;
    int choisi = fic_dlg_sauver2(ctx, nullptr, &ref, "Extract scripts folder", f.nom, types, nullptr);
    fic_liberer_attr(ctx, types);
    if (!choisi || !ref) return;
    std::filesystem::path chemin = std::filesystem::path(fic_nom(ctx, ref)).parent_path() / f.nom;
    mm_decr_refc(ctx, ref);
    es_flux flux{};
    if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, 0, chemin.string().c_str(), nullptr) != 0) return;
    std::string s = entete(d, f.id) + cible_script_extraction(d, static_cast<const void* const*>(d->rev.requetes));
    es_ecrire_str(ctx, &flux, s.c_str());
    es_fermer2(ctx, &flux);
}
