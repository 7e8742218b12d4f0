/*
** repository/store/store.h  --  the interface of the object store
**
** The object heap (mo_tas.h), the engine kernel with its modules, objects,
** atoms, vectors, enumerators and foreign objects (db.h), the bodies of
** the built-in classes (db_corps.h), the paged vectors' element accessor
** and batch buffer (db_pbvec.h), the data model (db_modele.h) and the
** transactions, versions and logs (db_trans.h).  store_int.h is private to
** this folder.
*/
#pragma once

#include "repository/store/db.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_pbvec.h"
#include "repository/store/db_trans.h"
#include "repository/store/mo_tas.h"
