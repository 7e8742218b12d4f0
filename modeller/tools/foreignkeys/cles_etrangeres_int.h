/*
** modeller/tools/foreignkeys/cles_etrangeres_int.h  --  private to the foreign-key tools and their tests
**
** The attributes the passes read, the small reads and writes they share on
** the current database, the orders they walk in (tables by owner and name,
** columns and members by sequence, directions by number), and the report
** a run records into.
*/
#pragma once

#include "modeller/tools/foreignkeys/cles_etrangeres.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/es.h"

#include <map>
#include <string>
#include <vector>

/* String lists and dialogs of the foreign-key tools. */
enum : uint32_t {
    FK_LISTE_GENERER = 21403,       /* 0 title, 1 changed list, 2 "None", 3 completed, 4 evaluated */
    FK_LISTE_GENRES = 21404,        /* the report's headings by kind */
    FK_LISTE_MAJ = 21405,           /* 0 title, 1-3 labels, 4 column, 5 completed, 6 evaluated */
    FK_DLG_GENERER = 21403, FK_DLG_SUPPRIMER = 21404, FK_DLG_MAJ = 21405,
};
/* A report window: the text goes to a window, never to a file the user would be asked for. */
constexpr int32_t FK_FENETRE_TEXTE = 0x3800;

/* One occurrence noted by a run. */
struct fk_entree {
    ii occ{};
    std::string nom, table;
    uint32_t genre = 0;
    std::string colonnes;           /* a key's column list when first seen as changed */
    std::string colonnes_apres;     /* and at the end of the run */
};
/* The report of a run: its entries by occurrence, written when the run ends. */
struct fk_rapport {
    std::map<db_objet, fk_entree> entrees;
};

namespace fke {

contexte_module* ctx();
bd_base* base();

extern cpt::ref_comp COMBINAISON, COLONNE;
extern cpt::ref_attr S_TABLES, S_OPT_ITC, S_CLE_GENERE, S_NOM_LOCAL, S_SUPER, S_TS_SUPER,
    T_NOM, T_COLONNES, T_CLES, T_DIRECTIONS, T_CHOIX, T_SCHEMA,
    D_NOM, D_TABLE, D_ETRAN, D_SRC, D_ENFANT, D_NON_CLE, D_DERIVE_TOUT, D_NUMERO, D_MIN, D_MAX, D_CLES,
    D_COMB_DIR, D_COPIE_TEMP, D_CHOIX, D_MEMBRE,
    K_NOM, K_CATEGORIE, K_NUMERO, K_TABLE, K_DIRECTION, K_CHOIX, K_CV, K_MEMBRES, K_COMB_DIR,
    M_CLE, M_COLONNE, M_SEQUENCE, M_CV, M_TRI, M_PARAM, M_DIRECTIONS,
    KD_CLE, KD_DIRECTION, KD_SEQUENCE,
    C_NOM, C_TABLE, C_CATEGORIE, C_DERIV_CPY, C_TEMPORAIRE, C_NULL, C_ITEM, C_MEMBRES, C_SEQUENCE,
    CH_NOM, CH_TABLE, CH_GEN, CH_SPEC, CH_MIN, CH_MAX, CH_DIRECTIONS, CH_CLE;

inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
inline bool absent(const ii& x) { return ii_est_nul(&x) != 0; }
inline ii nul()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}
/* The occurrence a link reaches, null when none. */
ii lien(const ii& occ, const meta_attr* a);
std::vector<ii> membres(const ii& occ, const meta_attr* a);
uint32_t entier(const ii& occ, const meta_attr* a, bool* est_nul = nullptr);
bool vrai(const ii& occ, const meta_attr* a);
/* Not destroyed by an earlier step of the same pass. */
bool existe_encore(const ii& occ);
std::string texte(const ii& occ, const meta_attr* a);
/* Writes only what differs: a run over a generated schema logs nothing. */
void ecrire_entier(const ii& occ, const meta_attr* a, uint32_t n);
void ecrire_nul(const ii& occ, const meta_attr* a);
void ecrire_lien(const ii& occ, const meta_attr* a, const ii& cible);
/* Copies one attribute's value (null included). */
void copier(const ii& de, const ii& vers, const meta_attr* a);

/* The schema's tables by owner and name. */
std::vector<ii> tables(const ii& schema);
/* A table's columns, a key's members and a key's direction links by sequence; a table's directions by number. */
std::vector<ii> colonnes(const ii& table);
std::vector<ii> membres_cle(const ii& cle);
std::vector<ii> liens_cle(const ii& cle);
std::vector<ii> directions(const ii& table);
uint32_t categorie(const ii& cle, bool* est_nul = nullptr);
/* The direction's combination of a category: null when none. */
ii cle_de_direction(const ii& direction, uint32_t categorie);
/* A name free among the table's combinations: the base, else base + "." + n. */
bd_valeur nom_cle_unique(const ii& table, const std::string& nom);
/* A new combination of the table (key number null). */
ii cle_nouvelle(const ii& schema, const ii& table, const std::string& nom, uint32_t categorie, const ii& direction,
                const ii& choix);
/* A new member (sequence, sort order and derivation direction null). */
ii membre_nouveau(const ii& schema, const ii& cle, const ii& colonne);
/* The key's columns in member order, ", " between them. */
std::string liste_colonnes(const ii& cle);

}  // namespace fke
