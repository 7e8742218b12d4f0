/*
** modeller/modelfile/fichier_depot_int.h  --  private to fichier_depot*.cpp (and its tests)
**
** Copy File to Repository with the load's database mode given: the command
** loads into the shared repository's database (BASE_CONNEXION); the same
** integration into the work database is how it is checked without a
** shared repository.
*/
#pragma once

#include "modeller/modelfile/schema_op.h"

namespace fdep {

void copier(schema_op_rec* r, int mode);

}  // namespace fdep
