/*
** addins/pbuilder/pb_tables.h  --  the rows of the generation tables and of the run's lists
**
** A generation run copies what the generators need of the model into
** vectors of fixed rows (platform/base/vec.h), referred to by index, so that
** no generator walks the repository.  Each table is a module-wide handle,
** created empty and freed with the others (pb_tables.cpp); the rows keep the
** fields, widths and order the generators rely on.  A text field of n bytes
** holds at most n - 1 characters; a "heap text" is a calloc'ed copy owned by
** its row and freed with the table.  Unresolved row indexes are -1 (but the
** targets of a gen_lien row stay 0).
**
** Interface:  the row types below, the tables gen_*, the current indexes
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd.h"

#include <cstdint>

/* ---- tables, columns, modules, windows, actions, texts, constraints ---- */

struct gen_table_ligne {
    int32_t no_table;               /* row of gen_table_sql of the same table */
    char alias[10];
    char nom_code[34];              /* lower case, normalised; unique in the table */
};

/* Type classes of columns: 1 number, 2 text up to 255, 3 date and time, 4 longer text, 5 date, 6 time. */
struct gen_colonne_ligne {
    int32_t no_colonne;             /* row of gen_colonne_sql */
    int32_t table;                  /* row of gen_table */
    char nom_code[31];              /* lower case */
    char domaine[33];               /* lower case, normalised */
    int32_t est_cle_primaire;       /* 1 or 0 */
    int32_t est_cle_etrangere;      /* 2 or 0 */
    int32_t null_poss;
    int32_t classe_type;
    int32_t longueur;
    int32_t nb_decimale;
};

struct gen_module_ligne {
    char nom_local[61];
    char nom[81];
    char* notice;                   /* heap text or null */
    char prefixe[12];               /* at most 10 characters */
    ii schema;                      /* the sub-schema (repres_velq) */
};

/* Window kinds: -1 table window; 1 call in parentheses; 2 with sub-windows;
** 3 named by another statement; 4 call in braces; 5 lookup window. */
struct gen_fenetre_ligne {
    int32_t module;                 /* row of gen_module; -1 when dropped */
    int32_t action;                 /* row of gen_action that opens it, -1 for none */
    char nom[61];
    char description[61];
    char table_nom_code[34];
    int32_t table;                  /* row of gen_table, -1 when not found */
    int32_t genre;
    int32_t nb_sous_fenetres;
    int32_t nb_champs;
    int32_t hauteur;                /* the form height the MS Access generator stores */
    int32_t mode;                   /* 1 when the table is highlighted */
    int32_t est_table;
    int32_t actions;                /* 1 ADD, 2 CHG, 4 DEL, 8 ATT, 16 DET */
    uint32_t date_creation[2];
    uint32_t date_modif[2];
};

struct gen_action_ligne {
    int32_t module;
    char nom[61];                   /* target name, lower case, normalised */
    char titre[81];
    int32_t genre;                  /* the kind of its window */
    int32_t mode;
};

struct gen_action_fenetre_ligne {
    int32_t fenetre;                /* row of gen_fenetre */
    char categorie[31];             /* "ADD", "CHG", "DEL", "QUE", "DIS", "NAV" or three letters */
    char nom[31];
    char nom_code[31];
    int32_t a_textes;
};

/* Owner kinds of a text: 1 gen_action_fenetre, 2 gen_fonction, 3 gen_regle_champ. */
struct gen_texte_ligne {
    int32_t proprietaire;
    int32_t genre_proprietaire;
    int32_t partie;                 /* 0 definition or code, 1 pre-condition, 2 post-condition */
    char* texte;                    /* heap text */
};

struct gen_contrainte_ligne {
    char nom[81];
    char nom_code[41];
    int32_t module;                 /* 0 root schema, else the module's number */
    char table_nom_code[32];
    int32_t genre;                  /* 1 root schema, 2 module */
    char* texte;                    /* heap text or null */
};

/* ---- window fields and their rules ---- */

/* Type classes of fields: as columns, but 6 is memo. */
struct gen_champ_ligne {
    int32_t fenetre;
    char nom[31];
    char libelle[61];
    char domaine[32];
    int32_t colonne;                /* row of gen_colonne, -1 when not found */
    int32_t no_domaine;             /* row of gen_domaine, -1 when none */
    int32_t longueur;
    int32_t largeur;
    int32_t nb_decimale;
    int32_t classe_type;
    int32_t regle_lookup;
    int32_t reserve_a[2];
    int32_t fonction_insert;
    int32_t fonction_update;
    int32_t externe;
    int32_t xcopy;
    int32_t trigger_insert;
    int32_t trigger_update;
    int32_t condition;
    int32_t obligatoire;
    int32_t tri;                    /* 0 none, 1 ascending, 2 descending */
    int32_t recherche;              /* 0 none, 1 "?", 2 "??" */
    int32_t arobase;
    int32_t a_code;
    int32_t saisie;
    int32_t defaut_insert;
    int32_t defaut_update;
    int32_t temporaire;
    int32_t cache;
    int32_t protege_insert;
    int32_t protege_update;
    int32_t reserve_b[14];
};

struct gen_regle_champ_ligne {
    int32_t champ;                  /* row of gen_champ */
    int32_t genre_specif;           /* 1 query, 2 insert, 3 update */
    int32_t code;
    char mot_cle[41];
    char texte[81];
    int32_t a_code;
};

/* ---- properties ---- */

/* Kinds: 1 root table, 2 window, 3 column, 4 field (gen_propriete_colonne
** only), 5 domain, 6 application, 7 action mode of a window. */
struct gen_propriete_ligne {
    int32_t genre;
    int32_t proprietaire;           /* row in its table, -1 when none */
    char nom_proprietaire[32];      /* lower case */
    int32_t code;                   /* never 0 in a stored row */
    char nom[30];
    char valeur[82];
};

/* ---- domains ---- */

struct gen_domaine_ligne {
    char nom[31];
    char nom_code[33];
    int32_t classe_type;
    int32_t longueur;
    int32_t nb_decimale;
    int32_t genre_valeur;           /* 0 none, 1 range, 2 list of values */
    char regle_valid[241];
    char intervalle[244];           /* minimum TAB maximum */
};

struct gen_domaine_valeur_ligne {
    int32_t domaine;                /* row of gen_domaine */
    char valeur[81];
    char libelle[83];
};

/* ---- navigation, rule functions, parameters, lookup links ---- */

struct gen_navigation_ligne {
    char texte[84];
    int32_t action;                 /* row of gen_action_fenetre */
    int32_t module;
    int32_t action_source;          /* gen_action_courante when recorded */
    int32_t fenetre;
    int32_t module_cible;           /* -1 when no module bears the name */
    int32_t action_cible;           /* row of gen_action, -1 when none */
};

enum : int32_t { GEN_MODULE_MODELE = 9999 };   /* the module of model-wide functions */

struct gen_fonction_ligne {
    int32_t module;                 /* GEN_MODULE_MODELE for a model-wide function */
    int32_t fenetre;
    int32_t proprietaire;           /* row of gen_table or gen_fenetre, -1 when not found */
    char seconde_partie[31];        /* the name after the separator */
    char premiere_partie[31];       /* the name before it */
    char nom_code[41];
    int32_t genre;                  /* 2 "_by_", 1 "_trig_", 0 no separator */
    int32_t a_texte;
};

struct gen_parametre_ligne {
    int32_t genre;                  /* 1 constraint, 2 rule function */
    int32_t proprietaire;           /* the last gen_contrainte or gen_fonction row */
    char parametres[244];
};

struct gen_lien_ligne {
    int32_t champ;
    int32_t fenetre;
    int32_t action_fenetre;         /* the `action` of that window */
    int32_t action_recherche;       /* row of gen_action of the lookup */
    int32_t table_cible;            /* 0 when not found */
    int32_t colonne_cible;          /* 0 when not found */
    int32_t fenetre_recherche;
    int32_t champ_cible;            /* 0 when not found */
};

/* ---- the run's lists (created and filled by the driver's query steps) ---- */

struct gen_cle_primaire_ligne {
    char table[31];
    char colonne[33];
    int32_t referencant;            /* 1: the column is also a foreign-key member */
};

struct gen_cle_etrangere_ligne {
    char table_referencee[60];
    char table_referencant[60];
    char colonne_referencee[60];
    char colonne_referencant[60];
    ii ii_referencant;
    ii ii_referencee;
    char nom[64];                   /* empty when the direction bears the referenced table's name */
};

struct gen_instruction_differee_ligne {
    char texte[500];
};

struct gen_table_sql_ligne {
    char nom_code[32];
    int32_t nb_colonnes;
};

struct gen_colonne_sql_ligne {
    char table[31];
    char colonne[31];
    char type[34];                  /* translated, upper case */
    int32_t longueur;
    int32_t nb_decimale;
    int32_t classe_cle;             /* bit 0 primary key, bit 1 foreign key */
    int32_t nullable;
};

struct gen_reference_ligne {
    char table[31];
    char table_referencee[31];
};

/* ---- the tables (handles of vectors; 0 between runs) ---- */

extern hmem gen_table, gen_colonne, gen_module, gen_action, gen_fenetre, gen_action_fenetre, gen_texte,
    gen_contrainte, gen_champ, gen_regle_champ, gen_domaine, gen_domaine_valeur, gen_lien, gen_navigation,
    gen_fonction, gen_parametre, gen_propriete, gen_propriete_colonne;

/* The lists of a run (pb_generer.cpp creates and frees them). */
extern hmem gen_cle_primaire, gen_cle_etrangere, gen_table_referencee, gen_instruction_differee, gen_table_sql,
    gen_colonne_sql, gen_reference;

/* The current indexes through which the filling steps pass context (-1: none). */
extern int32_t gen_module_courant, gen_table_courante, gen_fenetre_courante, gen_action_courante;
