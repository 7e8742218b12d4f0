/*
** modeller/tools/derivation/derivation_int.h  --  private to modeller/tools/derivation/ and its tests
*/
#pragma once

#include "modeller/tools/derivation/derivation.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/edition.h"

#include <string>
#include <vector>

enum : uint32_t {
    LISTE_DERIVATION = 21700,           /* 0 "column/fn", 8 the direction prompt */
    LISTE_DERIVATION_ERREURS = 21701,   /* code - 10752 */
    DLG_DIRECTION = 21700,
    LISTE_NOMS_OUTILS_DRV = 21097,      /* "C2017;Derive a Column by Copy" ... */
};
/* Items of the Direction Selection dialog. */
enum : int32_t {
    DIR_OK = 1, DIR_ANNULER = 2, DIR_INVITE = 3, DIR_AUCUNE = 4, DIR_LISTE = 5,
    DIR_ENTETE_NOM = 6, DIR_ENTETE_MIN = 7, DIR_ENTETE_MAX = 8, DIR_ENTETE_ENFANT = 9,
};

namespace drv {

bd_base* base();
contexte_module* ctx();
std::vector<ii> membres(const ii* occ, const meta_attr* lien);
bool lien(const ii* occ, const meta_attr* a, ii* sortie);
uint32_t entier(const ii* occ, const meta_attr* a, bool* nul = nullptr);
bool vrai(const ii* occ, const meta_attr* a);
bool meme(const ii& a, const ii& b);
bool existe(const ii* occ);
void ecrire_lien(const ii* occ, const meta_attr* a, const ii* cible);
void ecrire_entier(const ii* occ, const meta_attr* a, uint32_t n);
/* Copies one attribute's value from an occurrence to another. */
void copier(const ii* de, const ii* vers, const meta_attr* a);
std::string texte(const ii* occ, const meta_attr* a);
/* A value of the attribute's type read from a text (null for ""). */
bd_valeur valeur_texte(const meta_attr* a, const std::string& t);
uint32_t categorie(const ii* combinaison, bool* nul = nullptr);
/* The next member number of a combination: the largest plus 10, 10 for none. */
uint32_t sequence_suivante(const ii* combinaison);
/* A named unit of the repository: the creators' errors go to process_db_error first. */
void unite(const char* nom, void (*travail)(void*), void* donnees);
template <class F>
void unite(const char* nom, F f)
{
    unite(nom, [](void* d) { (*static_cast<F*>(d))(); }, &f);
}

/* Attributes the folder reads. */
extern cpt::ref_attr C_TABLE, C_SCHEMA, C_NOM, C_NOM_CODE, C_ALIAS, C_ITEM, C_DERIV_CPY, C_DERIV_FN, C_COMB_FN,
    C_MEMBRES, C_TEMPORAIRE, C_CATEGORIE, C_SEQUENCE, C_SUPER, C_NULL, C_COLONNES_T,
    K_CATEGORIE, K_TABLE, K_SCHEMA, K_COLONNE, K_DIRECTION, K_CV, K_LES_CV, K_MEMBRES,
    M_CLE, M_COLONNE, M_SEQUENCE, M_DIR_DV, M_CV, M_LES_CV, M_SCHEMA,
    D_TABLE, D_ETRAN, D_SRC, D_NOM, D_MIN, D_MAX, D_ENFANT, D_COMBINAISONS, T_SCHEMA, T_DIRECTIONS, S_PROJET,
    S_OPT_ITC;

}  // namespace drv

/* Creating derived columns (derivation_colonne.cpp). */
void colonne_derivee_creer(derivation_ctx* c, const ii* direction, const ii* source, ii* nouvelle, uint32_t temporaire);
void colonne_copie_deriver(derivation_ctx* c, const ii* source, ii* nouvelle, uint32_t temporaire);
/* Program 2: a derivation combination. */
void derivation_combinaison_creer(ii* sortie, const ii* table, uint32_t categorie, const ii* direction,
                                  const ii* correspondante, const ii* colonne);
/* The copy pair of a direction (program 0): 1 with both when it has one. */
int derivation_copie_comb_trouver(const ii* direction, ii* source, ii* cible);
/* The candidate directions from the target table to the source table, by name. */
std::vector<ii> derivation_directions(uint32_t genre, const ii* cible, const ii* source);
/* The Direction Selection dialog: 1 with a direction, 0 with "None"; raises 10758 when closed. */
int derivation_direction_dlg(uint32_t genre, const ii* cible, const ii* source, ii* direction);
/* The two executions of a tool action, on the context's state. */
struct derivation_choix {
    ii table_source, table_cible, reference;
    int32_t cote;                   /* -1 above, 0 on, 1 below */
    int32_t apres;
    int32_t permanent;
    std::vector<ii> colonnes;
};
void derivation_copie_executer(derivation_ctx* c, const derivation_choix& x);
void derivation_fonction_executer(derivation_ctx* c, const derivation_choix& x);
/* The text an error code of the derivation shows. */
std::string derivation_erreur_texte(int32_t code);
