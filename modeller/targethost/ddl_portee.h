/*
** modeller/targethost/ddl_portee.h  --  the scope lists of forward engineering (private to modeller/targethost)
**
** Interface:  ddl_portee_construire, ddl_portee_liberer,
**             ddl_portee_objets, ddl_portee_nb_users, ddl_portee_user
*/
#pragma once

#include "targets/common/cible.h"

/* The rows, ddl_user and ddl_objet, are shared with the libraries (targets/common/cible.h). */

/* The users list, every row selected (built once per descriptor). */
void ddl_portee_construire(cible_descripteur* d);
void ddl_portee_liberer(cible_descripteur* d);
uint32_t ddl_portee_nb_users(cible_descripteur* d);
ddl_user* ddl_portee_user(cible_descripteur* d, uint32_t i);
/* The object list of a user row and a kind (0 tables, 1 views, 2 procedures; 3 to 5 the library's,
** empty when it built none). */
hmem ddl_portee_objets(cible_descripteur* d, uint32_t user, int32_t genre);
