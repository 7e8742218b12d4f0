/*
** modeller/targethost/ddl_portee.h  --  the scope lists of forward engineering (private to modeller/targethost)
**
** Interface:  ddl_user, ddl_objet, ddl_portee_construire, ddl_portee_liberer,
**             ddl_portee_objets, ddl_portee_nb_users, ddl_portee_user
*/
#pragma once

#include "targets/common/cible.h"

/* A row of the users list: the first stands for objects without a user. */
struct ddl_user {
    ii user;                     /* null for the first row */
    int32_t etat_nom;            /* 0 the first row, 1 no coded name, 2 the name below */
    char nom[129];
    int32_t selectionne;
    hmem listes[6];              /* object lists by kind (0 tables, 1 views, 2 procedures), built on demand */
};
/* A row of an object list. */
struct ddl_objet {
    ii objet;
    int32_t selectionne;
};

/* The users list, every row selected (built once per descriptor). */
void ddl_portee_construire(cible_descripteur* d);
void ddl_portee_liberer(cible_descripteur* d);
uint32_t ddl_portee_nb_users(cible_descripteur* d);
ddl_user* ddl_portee_user(cible_descripteur* d, uint32_t i);
/* The object list of a user row and a kind (0 tables, 1 views, 2 procedures; others empty). */
hmem ddl_portee_objets(cible_descripteur* d, uint32_t user, int32_t genre);
