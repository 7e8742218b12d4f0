/*
** repository/store/db_amorce.h  --  private: the state of one bootstrap
**
** What the bootstrap's steps hand to each other while the built-in objects
** are still raw bodies: the records made, the vectors to give versioned
** handles, the slots by their row, the relations and their ends.
*/
#pragma once

#include "repository/store/store_int.h"

#include <vector>

struct db_amorce {
    struct vec {
        db_objet vec;
        db_objet proprietaire;
        int32_t slot_desc;     /* the row of the slot that holds the vector */
        db_objet slot;
    };
    std::vector<db_objet> objets;   /* records made, in creation order */
    std::vector<db_objet> noms;     /* names made before the string table existed */
    std::vector<vec> vecs;
    std::vector<db_objet> slots;    /* by row of db_slots_desc */
    db_objet rels[DB_NB_RELATIONS] = {};
    db_objet bout_parent[DB_NB_RELATIONS] = {};
    db_objet bout_enfant[DB_NB_RELATIONS] = {};
};

/* Steps 1-6, 7 and 8 of the bootstrap. */
void db_noyau_classes_creer(db_contexte* bd, db_amorce* a);
void db_noyau_classes_finir(db_contexte* bd, db_amorce* a);
void db_noyau_classes_indexer(db_contexte* bd, db_amorce* a);

int32_t db_amorce_slot_desc(const char* classe, const char* nom);
/* Appends a handle to a raw vector of handles. */
void db_amorce_vec_ajouter(db_contexte* bd, db_objet v, db_objet o);
