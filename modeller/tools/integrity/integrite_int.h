/*
** modeller/tools/integrity/integrite_int.h  --  private to the integrity verification
**
** The reads that the analyses share: the meta records, prepared once per
** meta-model by integrite_progs_preparer, and the enumerations every
** analysis walks in the same order (tables of a schema, combinations of a
** table, the two sides of a connector).
*/
#pragma once

#include "modeller/tools/integrity/integrite.h"

#include <string>
#include <vector>

namespace integ {

struct meta {
    const meta_attr *s_est_verifie, *s_nom_local, *s_tables, *s_connecteurs;
    const meta_attr *t_nom, *t_est_vue, *t_directions, *t_directions_opp, *t_combinaisons, *t_choix;
    const meta_attr *d_nom, *d_table, *d_table_etran, *d_connecteur, *d_src, *d_dst, *d_min, *d_max, *d_enfant,
        *d_derive_tout, *d_comb_dir;
    const meta_attr *k_nom, *k_directions;
    const meta_attr *c_nom, *c_categorie, *c_no_cle, *c_table, *c_comb_dir, *c_comb_coln;
    const meta_attr *kd_direction, *kd_combinaison, *kc_colonne, *col_categorie;
    const meta_attr *ch_nom, *ch_min, *ch_max, *ch_est_spec, *ch_directions;
    const meta_coll *coll_tables, *coll_combinaisons;
    char libelle_primaire[32], libelle_alternative[32];
};
/* What integrite_progs_preparer made. */
const meta& m();
/* An add-in's context names its schema only: its database is the schema's own. */
void contexte_completer(integrite_ctx* c);

/* A value read from the repository, released when it goes. */
struct valeur {
    bd_valeur v{};
    valeur() = default;
    valeur(bd_base* base, const ii& occ, const meta_attr* a);
    valeur(const valeur&) = delete;
    valeur& operator=(const valeur&) = delete;
    ~valeur();
    bool nul() const { return (v.flags & BD_VAL_NUL) != 0; }
    bd_valeur* p() { return &v; }
};

uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a);
bool vrai(bd_base* base, const ii& occ, const meta_attr* a);
ii suivre(bd_base* base, const ii& occ, const meta_attr* a);
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
std::vector<ii> membres(bd_base* base, const ii& occ, const meta_attr* lien);
/* The opposite direction of the same connector. */
ii opposee(bd_base* base, const ii& d);

/* The schema's tables in the tables' order, views left out unless asked. */
std::vector<ii> tables(bd_base* base, const ii& schema, bool vues = false);
/* A table's combinations by `categorie`, then `no_cle`. */
std::vector<ii> combinaisons(bd_base* base, const ii& table);
/* A table's choices by name. */
std::vector<ii> choix(bd_base* base, const ii& table);
/* The primary combination of a table (categorie 0, no_cle 0), null when none. */
ii primaire(bd_base* base, const ii& table);
/* The key label of a combination: "primary" or "alternate-N". */
std::string libelle_cle(bd_base* base, const ii& cle);

/* Clears the walk marks of every table of the schema. */
void marques_effacer(bd_base* base, const ii& schema);

/* The loop walks: derive mode follows "Derive all" specifications, key
** mode the directions of primary keys.  1 when a loop was found. */
int boucle_parcourir(integrite_ctx* c, const ii& depart, const ii& cle, bool mode_cle);

/* The content analyses that take the driver's slots by default. */
uint32_t fonctions_sans_source(integrite_ctx* c);
uint32_t fonctions_sans_regle(integrite_ctx* c);
uint32_t fonctions_identifiantes(integrite_ctx* c);
uint32_t regles_analyser(integrite_ctx* c);
uint32_t choix_nuls(integrite_ctx* c);
uint32_t min_nuls(integrite_ctx* c);
uint32_t cible_colonnes(integrite_ctx* c);
uint32_t cible_domaines(integrite_ctx* c);
uint32_t sources_super_schema(integrite_ctx* c);
uint32_t cible_stockage(integrite_ctx* c);
uint32_t fk_descripteurs(integrite_ctx* c);
/* The schema's target number as its family knows it (the catalogue's root
** number when it has one); the logical target when the schema has none. */
constexpr int32_t CIBLE_LOGIQUE = 18;
int32_t schema_cible_racine(bd_base* base, const ii& schema);

}  // namespace integ
