/*
** repository/api/ii_membres.h  --  a link's members gathered into a vector
**
** For callers that change the model while they go through a list (deleting
** columns, renumbering keys): a live enumeration would follow the changes,
** a copy taken first does not.
**
** Interface:  ii_membres
*/
#pragma once

#include "repository/api/bd.h"

#include <vector>

/* The occurrences `occ` reaches through the link `lien`, in the link's order;
** empty for a null occurrence or link. */
std::vector<ii> ii_membres(bd_base* base, const ii* occ, const meta_attr* lien);
