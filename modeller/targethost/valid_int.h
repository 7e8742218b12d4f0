/*
** modeller/targethost/valid_int.h  --  private to the validation files: the schema's tables and procedures
**
** Interface:  valid_tables, valid_procedures
*/
#pragma once

#include "targets/common/cible.h"

#include <vector>

/* The schema's tables (views included) and procedures, by owner then name. */
std::vector<ii> valid_tables(cible_descripteur* d);
std::vector<ii> valid_procedures(cible_descripteur* d);
