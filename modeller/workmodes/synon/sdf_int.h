/*
** modeller/workmodes/synon/sdf_int.h  --  what the SDF export's files share
**
** Interface:  sdf_export_ctx, sdf_mot, sdf_valeur, sdf_texte_echapper, sdf_commentaire_ecrire,
**             sdf_commentaire_lignes, sdf_date_ecrire, sdf_identifiant, sdf_fichiers_ecrire,
**             sdf_table_ecrire, sdf_progression_avancer, SDF_* keyword and value indexes
*/
#pragma once

#include "modeller/workmodes/synon/synon_int.h"

#include "platform/base/es.h"

#include <cstdint>
#include <string>
#include <vector>

/* Keywords of list 21606 and coded values of list 21605, by index. */
enum : uint32_t {
    SDF_ATTRIB = 0, SDF_ATTRTYPE = 1, SDF_COND = 2, SDF_DATE = 3, SDF_DECIMALS = 4, SDF_DOMAIN = 5, SDF_EATTRIB = 6,
    SDF_ECOND = 7, SDF_EDITMASK2 = 8, SDF_EENTITY = 9, SDF_ENTATTR = 10, SDF_ENTITY = 11, SDF_ERELATION = 12,
    SDF_KEY = 13, SDF_KEYDEP = 14, SDF_LENGTH = 15, SDF_MAXCARD = 16, SDF_MINCARD = 17, SDF_NAME = 18,
    SDF_OBJECTID = 19, SDF_OPTIONAL = 20, SDF_OR = 21, SDF_RELATION = 22, SDF_SOURCE = 23, SDF_TIME = 24,
    SDF_TYPE = 25, SDF_VENTATTR = 26, SDF_NB_MOTS = 27,
};
enum : uint32_t {
    SDF_V_Y = 0, SDF_V_N = 1, SDF_V_PRV = 2, SDF_V_NXT = 3, SDF_V_M = 4, SDF_V_EXTENDEDBY = 5, SDF_V_INCLUDES = 6,
    SDF_V_REF = 7,
};

/* The export's working record, for one run. */
struct sdf_export_ctx {
    bd_base* base = nullptr;
    es_flux* flux = nullptr;
    std::vector<std::string> mots;          /* list 21606 */
    std::vector<std::string> valeurs;       /* list 21605 */
    bool commentaires = false;
    char remplacement[8] = {};              /* one character, empty when the schema has none */
    ii schema{}, projet{};
    synon_caracteristiques car{};
    hmem types = 0;                         /* the Synon/2E target's base types */
    std::string egal;                       /* "=", the derivation rule of virtual columns */
    bool progression = false;               /* a progress window is open */
};

const char* sdf_mot(const sdf_export_ctx* x, uint32_t i);
const char* sdf_valeur(const sdf_export_ctx* x, uint32_t i);

/* A text for a quoted value: apostrophes doubled, the replacement character written as a blank. */
std::string sdf_texte_echapper(const std::string& texte, const char* remplacement);
/* The comment lines of a note, when comments were asked for. */
void sdf_commentaire_ecrire(sdf_export_ctx* x, const std::string& note);
/* The lines of a comment text as they are written ("X" ends every full line). */
std::vector<std::string> sdf_commentaire_lignes(const std::string& texte);
/* DATE or TIME of a packed date, formatted for the file. */
std::string sdf_date_texte(contexte_module* ctx, uint32_t pkdate, bool heure);
/* DATE (before) or TIME (after the name) of a bridge date, written when the date is set. */
void sdf_date_ecrire(sdf_export_ctx* x, bool nul, uint32_t pkdate, bool heure);
/* The object identifier: the bridge identifier, else the generated one. */
std::string sdf_identifiant(bd_base* base, const ii& occ, const meta_attr* pont);
/* The virtual columns: derived by function, temporary, rule "=". */
bool sdf_colonne_virtuelle(const sdf_export_ctx* x, const ii& colonne);
/* One file record per table of the schema. */
void sdf_table_ecrire(sdf_export_ctx* x, const ii& table);
/* One step of the progress; a Cancel the user confirms raises 2818. */
void sdf_progression_avancer(sdf_export_ctx* x);
/* Writes the file's records: the fields, then the files. */
void sdf_exporter(sdf_export_ctx* x);
