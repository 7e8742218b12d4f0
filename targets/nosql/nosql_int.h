/*
** targets/nosql/nosql_int.h  --  private to qor_nosql: the library's state behind the host's record
**
** The library keeps nothing outside its descriptor: the keyspace the
** converter reads, the walk of the owner scope by the table query, the
** tables a reverse created (the later catalogue queries visit exactly
** those), the foreign key and the index being filled row by row, and its
** copy of the synchronisation rows.
**
** Interface:  nosql_descripteur, nosql_de, nosql_meta, the callbacks of the library,
**             nosql_rev_remplir, nosql_requetes, gen_from_nosql_extract_file, the model's reads and writes
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <string>
#include <vector>

struct sql_lot;

/* The DBMS ids the library tells apart: Cassandra, its successor, the ODBC bridge. */
constexpr int32_t NOSQL_CASSANDRA = 116, NOSQL_CASSANDRA_2 = 119, NOSQL_ODBC = 128;

/* The attributes and concepts the library reads, looked up once per descriptor. */
struct nosql_meta {
    const meta_comp *table, *colonne, *combinaison, *comb_coln, *index, *user, *domaine;
    const meta_attr *table_nom, *table_le_user, *table_le_repres_velq, *table_les_colonne, *table_les_combinaison,
        *table_notice;
    const meta_attr *user_nom;
    const meta_attr *colonne_le_repres_velq, *colonne_le_table, *colonne_sequence, *colonne_le_domaine,
        *colonne_longueur, *colonne_nb_decimale, *colonne_est_temporaire;
    const meta_attr *combinaison_le_repres_velq, *combinaison_le_table, *combinaison_nom, *combinaison_nom_code,
        *combinaison_categorie, *combinaison_no_cle, *combinaison_le_direction, *combinaison_le_index,
        *combinaison_les_comb_coln;
    const meta_attr *direction_le_direction_src, *direction_regle_effacmt;
    const meta_attr *comb_coln_le_repres_velq, *comb_coln_le_combinaison, *comb_coln_le_colonne,
        *comb_coln_sequence, *comb_coln_tri_ascendant;
    const meta_attr *index_le_combinaison, *index_le_user, *index_le_repres_velq, *index_nom, *index_nom_code,
        *index_unique;
    const meta_attr *domaine_nom_code, *domaine_le_type_base, *type_base_nom_code, *type_base_nom;
    const meta_attr *repres_velq_s_nom_local, *repres_velq_le_represent, *represent_nom_code;
};

struct nosql_descripteur {
    cible_descripteur d;                   /* the host's record: first, so that the block is both */
    char nosql_keyspace[241];              /* 536: the converter's keyspace, empty when none was given */
    int32_t nosql_owner_index;             /* 597: owner row of the scope being listed */
    int32_t nosql_owner_count;             /* 598 */
    hmem nosql_owner_tables;               /* 599: that row's table list while it is walked, or 0 */
    int32_t nosql_table_index;             /* 600 */
    int32_t nosql_table_count;             /* 601 */
    std::vector<ii>* nosql_rev_tables;     /* 602: the tables this reverse created, in creation order */
    int32_t nosql_rev_table_index;         /* 603 */
    int32_t nosql_rev_table_count;         /* 604 */
    ii nosql_last_fk;                      /* 605: the foreign key created last */
    ii nosql_index_courant;                /* the index the previous catalogue row filled */
    db_objet nosql_col_table;              /* the table the previous column row went to, and its */
    uint32_t nosql_col_nombre;             /* column count then: a table's columns come together */
    int32_t nosql_colonnes_rang;           /* the column query's next whole owner, then past them */
    sql_lot* nosql_lot;                    /* the key and index calls run ahead, or null */
    int32_t nosql_lot_tables;              /* the tables it has calls for */
    int32_t nosql_lot_bases[4];            /* where the calls of the key, foreign-key, index and column queries start */
    int32_t nosql_lot_colonnes_nb;         /* the column calls queued (tables of listed owners), */
    int32_t nosql_lot_colonnes_prises;     /* and those the column query has taken */
    cible_table_delta synchro[CIBLE_NB_LIGNES_DELTA];   /* the copy the descriptor's word 41 points at */
    nosql_meta m;
};

inline nosql_descripteur* nosql_de(void* d) { return static_cast<nosql_descripteur*>(d); }
void nosql_meta_remplir(contexte_module* ctx, nosql_meta& m);

/* ---- callbacks set in the descriptor ---- */
int32_t nosql_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
int32_t is_dom_eq_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t nosql_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
void nosql_validate(cible_descripteur* d);
int32_t nosql_connect(cible_descripteur* d);
void nosql_before_rev(cible_descripteur* d);
void nosql_after_rev(cible_descripteur* d);
int32_t nosql_rename_object(cible_descripteur* d, char* sortie, size_t taille, int32_t genre);
void gen_from_nosql_extract_file(cible_descripteur* d);

/* Reverse engineering: the record table (words 106, 107) and the catalogue queries (word 103). */
void nosql_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);
const void* nosql_requetes();
/* Stops the catalogue calls run ahead, if any. */
void nosql_lot_fermer(nosql_descripteur* nd);
