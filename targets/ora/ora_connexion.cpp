/*
** targets/ora/ora_connexion.cpp  --  qor_ora's connection check, extraction-file check and extraction scripts
**
** A new connection is accepted when its server banner names an Oracle
** version the library knows (a later one is read as 11g after a warning);
** an extraction file when it was written by the scripts of this interface
** version (the OEM edition's scripts carry and check its own pair of
** interface name and version).  The nine extraction scripts are the catalogue query lists
** written as SQL*Plus statements whose rows are the lines of an extraction
** file: one occurrence line, then one "field value" line per item, a long
** text closed by the end-of-item marker.  A preamble sets SQL*Plus so that
** rows come out as bare lines, and selects the seven header lines.
**
** Interface (ora_int.h):  ora_connect, ora_extract_vers, ora_gen_extract_script
** Calls:  the SQL call layer's statement table (rev_sql_appels), dlg_alerte2, cible_scripts_ecrire
*/
#include "targets/ora/ora_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"
#include "repository/api/rev_source_sql.h"
#include "targets/common/cible_rev.h"

#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t LISTE_MESSAGES = 21691;
/* The interface's name and version, and the OEM edition's pair. */
constexpr uint32_t CHAINE_INTERFACE = 21690, CHAINE_VERSION = 21691, CHAINE_INTERFACE_OEM = 21692, CHAINE_VERSION_OEM = 21693;

uint32_t chaine_interface(cible_descripteur* d) { return env_edition_oem(d->ctx) ? CHAINE_INTERFACE_OEM : CHAINE_INTERFACE; }
uint32_t chaine_version(cible_descripteur* d) { return env_edition_oem(d->ctx) ? CHAINE_VERSION_OEM : CHAINE_VERSION; }
enum : uint32_t { MSG_NON_ORACLE = 0, MSG_VERSION = 3, MSG_INCOMPATIBLE = 4, MSG_NON_SUPPORTE = 5 };
constexpr uint32_t ATTR_FICHIERS = 3026;

void alerter(cible_descripteur* d, uint32_t entree)
{
    char texte[512] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, texte, sizeof texte, LISTE_MESSAGES, entree);
    dlg_alerte2(d->ctx, "", texte, 3, 0, 0);
}

/* The first row of "SELECT banner FROM v$version"; false when any step fails. */
bool banniere(cible_descripteur* d, std::string* sortie)
{
    const sql_appels* s = rev_sql_appels();
    if (!s || !d->connection) return false;
    void* stmt = nullptr;
    if (s->alloc_stmt(d->connection, &stmt) < 0 || !stmt) return false;
    char tampon[241] = "";
    int32_t indicateur = 0;
    bool ok = s->bind_col(stmt, 1, REV_SQL_C_CHAR, tampon, int32_t(sizeof tampon), &indicateur) >= 0
        && s->exec_direct(stmt, "SELECT banner FROM v$version", -3) >= 0 && s->fetch(stmt) >= 0
        && indicateur != REV_SQL_NULL_DATA;
    s->free_stmt(stmt, REV_SQL_DROP);
    if (!ok) return false;
    tampon[sizeof tampon - 1] = '\0';
    *sortie = tampon;
    return true;
}

struct fichier_script {
    const char* nom;
    int32_t version;
    int32_t famille;
};
const fichier_script FICHIERS[] = {
    {"Xtr7_usr.sql", 0, 0},  {"Xtr7_all.sql", 0, 1},  {"Xtr7_dba.sql", 0, 2},
    {"Xtr8_usr.sql", 1, 0},  {"Xtr8_all.sql", 1, 1},  {"Xtr8_dba.sql", 1, 2},
    {"Xtr9i_usr.sql", 2, 0}, {"Xtr9i_all.sql", 2, 1}, {"Xtr9i_dba.sql", 2, 2},
};

/* SQL*Plus prints each row as it is: no titles, no counts, no wrapping, long texts whole. */
std::string preambule(cible_descripteur* d, int32_t version)
{
    char interface[128] = "", numero[32] = "";
    sys_get_str2(d->ctx, d->lib_handle, interface, sizeof interface, chaine_interface(d));
    sys_get_str2(d->ctx, d->lib_handle, numero, sizeof numero, chaine_version(d));
    std::string id = version == 0 ? "'23'" : version == 1 ? "DECODE(INSTR(banner, 'Oracle8i'), 0, '52', '70')"
                                                          : "DECODE(INSTR(banner, '11g'), 0, DECODE(INSTR(banner, '10g'), 0, '71', '86'), '88')";
    return "SET HEADING OFF\nSET PAGESIZE 0\nSET FEEDBACK OFF\nSET VERIFY OFF\nSET ECHO OFF\nSET TAB OFF\n"
           "SET LINESIZE 32767\nSET LONG 32000\nSET LONGCHUNKSIZE 32000\nSET TRIMOUT ON\nSET TRIMSPOOL ON\n"
           "SELECT '--***** DO NOT MODIFY HEADER *****'||CHR(10)||'--Interface: " + std::string(interface) +
           "'||CHR(10)||'--Version:  " + numero + "'||CHR(10)||'--Database: '||GLOBAL_NAME FROM GLOBAL_NAME;\n"
           "SELECT '--DBMSID:   '||" + id + "||CHR(10)||'--DBMS:     '||banner||CHR(10)||"
           "'--******** END OF HEADER *********' FROM v$version WHERE UPPER(banner) LIKE 'ORACLE%';\n";
}

}  // namespace

int32_t ora_connect(cible_descripteur* d)
{
    std::string b;
    if (!banniere(d, &b)) {
        alerter(d, MSG_NON_ORACLE);
        return 0;
    }
    struct marque {
        const char* texte;
        int32_t id;
    };
    /* "Oracle8i" before "Oracle8": the first that the banner contains wins. */
    static const marque MARQUES[] = {{"Oracle7", ORA_ID_7}, {"Oracle8i", ORA_ID_8I}, {"Oracle8", ORA_ID_8}, {"Oracle9i", ORA_ID_9I},
                                     {"Oracle Database 10g", ORA_ID_10G}, {"Oracle Database 11g", ORA_ID_11G}};
    int32_t id = 0;
    for (const marque& m : MARQUES)
        if (b.find(m.texte) != std::string::npos) {
            id = m.id;
            break;
        }
    if (!id) {
        alerter(d, MSG_NON_SUPPORTE);
        id = ORA_ID_11G;
    }
    if (!(d->options & CIBLE_OPT_SYNCHRO)) {
        d->dbms_id = id;
        return 1;
    }
    if (id != d->dbms_id) {
        alerter(d, MSG_INCOMPATIBLE);
        return 2;
    }
    return 1;
}

int32_t ora_extract_vers(cible_descripteur* d)
{
    char version[16] = "";
    sys_get_str2(d->ctx, d->lib_handle, version, sizeof version, chaine_version(d));
    int32_t r = 1;
    if (std::strcmp(version, d->rev_version) != 0) {
        alerter(d, MSG_VERSION);
        r = 0;
    }
    if ((d->options & CIBLE_OPT_SYNCHRO) && !ii_est_nul(&d->phys_target_ii)) {
        const meta_attr* id = ora_attr(d->ctx, "sgbd", "id");
        if (d->phys_db && int32_t(cible_entier(d->phys_db, &d->phys_target_ii, id)) != d->dbms_id) {
            alerter(d, MSG_INCOMPATIBLE);
            return 0;
        }
    }
    return r;
}

void ora_gen_extract_script(cible_descripteur* d)
{
    cible_scripts_ecrire(
        d, ATTR_FICHIERS, std::size(FICHIERS), [](size_t i) { return FICHIERS[i].nom; },
        [&](es_flux* flux, size_t i) {
            const fichier_script& f = FICHIERS[i];
            std::string texte = preambule(d, f.version) + ora_script_extraction(d, f.version, f.famille) + "EXIT\n";
            es_ecrire_str(d->ctx, flux, texte.c_str());
        });
}
