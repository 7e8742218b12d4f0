/*
** repository/api/bdvq_int.h  --  private to the shared-repository files (bdvq_*.cpp)
**
** Interface:  bdvq_etat, bdvq_etat_de, bdvq_exit, bdvq_stockage_poser, bdvq_connexion_ouvrir, bdvq_modeles_ouverts,
**             bdvq_connexion_active_poser, bdvq_famille, bdvq_texte, bdvq_chunk_refuse,
**             bdvq_chunk_genre, bdvq_usage_ouvrir, bdvq_modele_accepter,
**             bdvq_modeles_lister, bdvq_usages_lire, bdvq_usages_objets, BDVQ_* resource numbers
*/
#pragma once

#include "repository/api/bdvq.h"

#include <string>
#include <vector>

struct xvq_contexte;

/* The state kept in the context: created on first use, for the process. */
struct bdvq_etat {
    const meta_comp* comp_projet = nullptr;     /* 1200 */
    const meta_comp* comp_membre = nullptr;     /* 2100 */
    const meta_comp* comp_modele = nullptr;     /* 1100 */
    bd_base* active = nullptr;
    bdvq_connexion_params params{};
    /* The upgrade check the database creation calls when the repository's data are due. */
    int (*maj)(bd_base* base, uint32_t datum, uint16_t permis) = nullptr;
    uint32_t maj_datum = 0;
    ii_enum_tri tri_membres[II_ENUM_TRI_MAX + 1]{};
    bool prepare = false;
    uint32_t navigateurs = 0;                   /* browsers open (they nest) */
};

bdvq_etat* bdvq_etat_de(contexte_module* ctx);
/* Frees the state (bd_exit). */
void bdvq_exit(contexte_module* ctx);
/* The record through which the storage reports to the program's connections
** (its error codes, progress, wait, transactions applied, locks changed). */
struct xvq_rappels;
const xvq_rappels* bdvq_rappels();
/* Hands the database layer the relational storage (bd_init, before the modules are declared). */
void bdvq_stockage_poser(contexte_module* ctx);

/* The program's resources this layer reads. */
enum : uint32_t {
    BDVQ_LISTE_MESSAGES = 501,
    BDVQ_LISTE_CONNEXION = 510,
    BDVQ_LISTE_SUPPRESSION = 9027,
    BDVQ_LISTE_ERREURS = 9010,      /* #4 the title of the error log */
    BDVQ_LISTE_NAVIGATEUR = 500,
    BDVQ_LISTE_PRODUITS = 502,
    BDVQ_TXT_RAFRAICHI = 502,
    BDVQ_TXT_MODELES_FERMES = 503,
    BDVQ_TXT_MISE_A_JOUR = 507,
};
enum : int32_t {
    BDVQ_DLG_NAVIGATEUR = 500,
    BDVQ_DLG_INTERVALLE = 502,
    BDVQ_DLG_CONNEXION = 503,
    BDVQ_DLG_USAGE = 504,
    BDVQ_DLG_NAVIGATEUR_COURT = 505,
};

/* The connection dialog, then a new connection; nonzero when the active one changed. */
int bdvq_connexion_ouvrir(contexte_module* ctx, int garder);
/* 1 when a project of the active connection has models loaded. */
int bdvq_modeles_ouverts(contexte_module* ctx);
/* Makes `base` the active connection without opening anything (the
** connection's creation, and tests that stand a database in memory for it). */
void bdvq_connexion_active_poser(contexte_module* ctx, bd_base* base);

/* "Brastel" for the OEM edition, else "VELQUOR": what the titles name. */
const char* bdvq_famille(contexte_module* ctx);
/* Entry `index` of list `liste` of the program. */
std::string bdvq_texte(contexte_module* ctx, uint32_t liste, uint32_t index);
/* The chunk the storage recorded with the last refusal, or a null ii. */
ii bdvq_chunk_refuse(bd_base* base);
/* 1 for a project (component 1200), 0 for a model. */
int bdvq_chunk_genre(bd_base* base, const ii* chunk);
/* A project's member kept by the browser: its model into `modele`; 0 refused. */
int bdvq_modele_accepter(bd_base* base, const ii* membre, db_objet* modele);
/* The models of a project the browser lists, in the members' order. */
void bdvq_modeles_lister(bd_base* base, const ii* projet, std::vector<db_objet>* modeles);
/* The "Used By" dialog on the usage rows of a chunk (sorted on the chunk). */
void bdvq_usage_ouvrir(bd_base* base, const ii* chunk, hmem usages);

/* Appends to `usages` (rows of bd_chunk_usage, objects 0) one row per use of a
** chunk by a connection, as the shared repository's control tables hold it. */
void bdvq_usages_lire(contexte_module* ctx, xvq_contexte* s, hmem usages);
/* Fills the object of the rows whose chunk is one of `chunks` (matched by storage key). */
void bdvq_usages_objets(contexte_module* ctx, xvq_contexte* s, hmem usages, const std::vector<db_objet>& chunks);
