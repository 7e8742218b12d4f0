/*
** targets/srv/srv_outils.cpp  --  qor_srv's lookups of the meta-model and reads of the model
**
** Template functions run once or more per column of a script: the
** attributes they read are found once, when the descriptor is built.
**
** Interface (srv_int.h):  srv_meta_remplir
*/
#include "targets/srv/srv_int.h"

#include <algorithm>
#include <cstring>

void srv_meta_remplir(contexte_module* ctx, srv_meta& m) { cible_tsql_meta_remplir(ctx, m); }

