/*
** modeller/reports/design/doc_analyse.h  --  an interface module read for its design document
**
** An interface module is a schema whose tables stand for the data blocks of
** an application's windows.  Windows exist only as statements: an action
** of a table named WINDOW W {A} (B) declares window W with blocks A and B.
** These analyses read the repository only and build what the document
** writes: the windows with their blocks, fields and actions, each table's
** behaviour, the database tables the module changes, the derived columns,
** the input/output fields, the navigation between windows and the
** connectors of a table.  Everything returned belongs to the caller.
**
** A table's link to the database side is `le_table_su` and a column's
** `le_colonne_su`; an object without it has lost its database counterpart.
**
** Interface:  action_rec, champ_rec, bloc_rec, fenetre_rec, table_action_rec, derivation_rec,
**             es_rec, noeud_rec, connecteur_rec, ES_SAISIE, ES_RESULTAT, fenetres_analyser,
**             tables_comportement_analyser, tables_actions_lister, colonnes_derivees_copie_lister,
**             colonnes_derivees_fn_lister, table_entree_est, table_fenetre_est, table_fenetre_nom,
**             bloc_champs_analyser, table_actions_categorie, table_actions_autres,
**             action_cellules_lister, table_contraintes_lister, colonne_cachee_est,
**             colonne_derivees_collecter, colonne_persistante_est, schema_table_trouver,
**             schema_tables_noms, occ_vec_contient, module_es_analyser, colonne_racine_trouver,
**             colonne_source_suivre, navigation_graphe_construire, action_navigation_lire,
**             schema_fenetre_existe, table_connecteurs_lister
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct action_rec {
    ii action{};
    std::vector<ii> cellules;       /* its column-action cells */
};

struct champ_rec {
    ii colonne{};                   /* the interface column */
    ii colonne_bd{};                /* its database column, null when none */
    ii table_bd{};                  /* that column's table, null when none */
    ii table_bloc{};                /* the table of the interface column */
};

struct bloc_rec {
    std::string nom;
    ii table{};
    int32_t entree = 0;
    std::vector<champ_rec> champs;
    std::vector<action_rec> requetes, navigations, differees, immediates, calculs, autres;
    std::vector<ii> contraintes;
    int32_t genre = 0;              /* 1 list, 2 description, 4 no bracket */
};

struct fenetre_rec {
    std::string nom;
    ii table{};                     /* the table whose action declares it */
    int32_t entree = 0;
    std::vector<bloc_rec> blocs;
};

struct table_action_rec {
    ii table_bd{};
    ii table{};
    uint32_t actions = 0;           /* 1 insert, 2 update, 4 delete */
};

struct derivation_rec {
    ii colonne{};
    std::vector<ii> colonnes;
};

enum : uint32_t { ES_SAISIE = 1, ES_RESULTAT = 2 };
struct es_rec {
    ii table{}, table_bd{}, colonne_bd{}, colonne{};
    uint32_t drapeaux = 0;
};

struct noeud_rec {
    std::string nom;
    int32_t numero = 0;
    std::vector<int32_t> liens;
};

/* Values are kept as text, with their null flag. */
struct valeur_txt {
    bool nul = true;
    std::string texte;
};
struct connecteur_rec {
    ii table{}, direction{}, connecteur{};
    valeur_txt min, max, temporaire, enfant;
    ii autre_table{}, direction_opposee{}, connecteur_oppose{};
    valeur_txt min_oppose, max_oppose, temporaire_oppose, enfant_oppose;
};

std::vector<fenetre_rec> fenetres_analyser(const ii& schema);
std::vector<bloc_rec> tables_comportement_analyser(const ii& schema);
std::vector<table_action_rec> tables_actions_lister(const ii& schema);
std::vector<derivation_rec> colonnes_derivees_copie_lister(const ii& schema);
std::vector<derivation_rec> colonnes_derivees_fn_lister(const ii& schema);

int table_entree_est(const ii& table);
int table_fenetre_est(const ii& table);
/* The window name of the table's first window statement, "" when none. */
std::string table_fenetre_nom(const ii& table);
std::vector<champ_rec> bloc_champs_analyser(const ii& table, const std::string& fenetre);
/* Selection 3: category name equal to a keyword; 1 and 2: database actions
** (category of list 21761) whose name begins, or not, with a postponed word. */
std::vector<action_rec> table_actions_categorie(const ii& table, uint32_t liste, int selection);
std::vector<action_rec> table_actions_autres(const ii& table);
std::vector<ii> action_cellules_lister(const ii& action);
std::vector<ii> table_contraintes_lister(const ii& table);
int colonne_cachee_est(const ii& colonne);
void colonne_derivees_collecter(const ii& colonne, std::vector<ii>* v);
int colonne_persistante_est(const ii& colonne);
ii schema_table_trouver(const ii& schema, const std::string& nom);
std::vector<std::string> schema_tables_noms(const ii& schema);
int occ_vec_contient(const ii& o, const std::vector<ii>& v);

std::vector<es_rec> module_es_analyser(const ii& schema, int avec_cellules);
/* The first persistent column up the column's (or membership's) interface-only derivations. */
int colonne_racine_trouver(const ii& occ, ii* colonne);
int colonne_source_suivre(const ii& colonne, ii* source);
std::vector<noeud_rec> navigation_graphe_construire(const ii& schema);
int action_navigation_lire(const ii& schema, const ii& table, const std::string& nom, std::string* source,
                           std::string* cible);
int schema_fenetre_existe(const ii& schema, const std::string& nom);
std::vector<connecteur_rec> table_connecteurs_lister(const ii& table);
