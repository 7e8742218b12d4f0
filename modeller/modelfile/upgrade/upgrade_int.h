/*
** modeller/modelfile/upgrade/upgrade_int.h  --  private to the upgrade: the steps and their reads
**
** The steps gather the occurrences they change before changing them: adding
** or deleting members while their collection is walked would skip some.
*/
#pragma once

#include "modeller/modelfile/modelfile_int.h"
#include "modeller/modelfile/upgrade/upgrade.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace upg {

/* The steps of the table (etapes_2.cpp: the 2.x releases and 3.0;
** etapes_3.cpp: the later 3.x releases; modele_upgrade.cpp: the final pass). */
int32_t etape_2_0(uint32_t phase, upgrade_rec* u);
int32_t etape_2_1(uint32_t phase, upgrade_rec* u);
int32_t etape_2_3_1(uint32_t phase, upgrade_rec* u);
int32_t etape_3_0(uint32_t phase, upgrade_rec* u);
int32_t etape_3_2l(uint32_t phase, upgrade_rec* u);
int32_t etape_3_2(uint32_t phase, upgrade_rec* u);
int32_t etape_3_2_1(uint32_t phase, upgrade_rec* u);
int32_t etape_3_3_1(uint32_t phase, upgrade_rec* u);
int32_t etape_3_4(uint32_t phase, upgrade_rec* u);
int32_t etape_3_5(uint32_t phase, upgrade_rec* u);
int32_t etape_3_6(uint32_t phase, upgrade_rec* u);
int32_t passe_finale(uint32_t phase, upgrade_rec* u);

/* Data lists of the presentation the steps add (upgrade.qrs). */
enum : uint32_t {
    LISTES_PREFIXE_COLONNE = 21380, LISTES_PREFIXE_COLONNE_FIN = 21381,
    LISTES_PREFIXE_TABLE = 21383, LISTES_PREFIXE_TABLE_FIN = 21384,
    LISTES_COLONNE_32 = 21385, LISTES_COLONNE_32_FIN = 21386,
    LISTES_ZONE_INDEX = 21388, LISTES_ZONE_INDEX_FIN = 21393,
    LISTES_ZONE_TABLE = 21396, LISTES_ZONE_TABLE_FIN = 21397,
    LISTES_ZONE_COLONNE = 21398, LISTES_ZONE_COLONNE_FIN = 21399,
    LISTES_NUMERO_INDEX = 21394, LISTES_NUMERO_INDEX_FIN = 21395,
    TEXTE_RENUMEROTATION_20 = 21600, TEXTE_RENUMEROTATION_32L = 21601,
};

bd_base* base();

inline bool est_nul(const ii& o) { return ii_est_nul(&o); }
inline ii ii_nul() { return ii{II_NUL, bd_type_ii(), 0, 0}; }

/* An unsigned or boolean descriptor; `nul` receives its null flag. */
uint32_t mot(const ii& occ, const char* c, const char* a, bool* nul = nullptr);
void mot_poser(const ii& occ, const char* c, const char* a, uint32_t n);
void lien_poser(const ii& occ, const char* c, const char* a, const ii& cible);
ii suivre(const ii& occ, const char* c, const char* a);
uint32_t nb_voisins(const ii& occ, const char* c, const char* a);
/* The occurrences linked to `occ` through `c.a`, in enumeration order. */
std::vector<ii> liens(const ii& occ, const char* c, const char* a);
/* Every occurrence of concept `c` under `proprietaire` (the model). */
std::vector<ii> occurrences(const ii& proprietaire, const char* c);
/* The schema and its sub-schemas at every depth (the schema first). */
std::vector<ii> schemas(const ii& modele);
/* The sub-zone of `zone` whose sequence is `sequence`, or none. */
bool sous_zone_de_sequence(const ii& zone, uint32_t sequence);
/* Rows of data lists added with the schema and `second` as the caller's values. */
void listes_ajouter(const ii& schema, const ii& second, uint32_t premiere, uint32_t derniere);
/* The database holds the shared repository's models. */
bool base_depot();
/* An old line point among those gathered for its line: the points stand in
** ascending order of their keys, equal keys in the order they come. */
void point_ancien_inserer(std::vector<uint32_t>& cles, std::vector<point>& points, uint32_t cle, const point& p);
/* Default descriptors of the occurrences linked to `occ` (steps 3.0 and 3.4). */
void defauts_remplir(const ii& occ);

}  // namespace upg
