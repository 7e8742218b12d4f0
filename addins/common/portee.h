/*
** addins/common/portee.h  --  the scope of a generation: schemas, and their tables and views, marked or not
**
** Built when an add-in's dialog opens, with every row marked; the
** generators walk the marked tables of the marked schemas in order.
**
** Interface:  portee, portee_objet, portee_schema, portee_creer,
**             portee_suivant, portee_contient, portee_liberer
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

enum : int32_t { PORTEE_TABLE = 0, PORTEE_VUE = 1 };

struct portee_objet {
    ii objet;
    int32_t choisi;         /* 1 at creation */
    int32_t temporaire;     /* a temporary table; 0 for views */
    int32_t genre;          /* PORTEE_TABLE or PORTEE_VUE */
};

struct portee_schema {
    ii schema;
    int32_t reserve;
    int32_t choisi;
    std::vector<portee_objet> objets;
};

struct portee {
    std::vector<portee_schema> schemas;
};

/* The scope of one schema: its tables that are not views, then its views,
** each in name order. */
portee* portee_creer(bd_base* b, const ii& schema);
/* 1 and the next marked object of `genre` from the cursor (start at 0), 0 at the end. */
int portee_suivant(const portee* p, size_t* curseur, ii* objet, int32_t genre);
/* The mark of the row of that object and kind; 0 when there is none. */
int portee_contient(const portee* p, const ii& objet, int32_t genre);
void portee_liberer(portee* p);
