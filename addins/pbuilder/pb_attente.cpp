/*
** addins/pbuilder/pb_attente.cpp  --  stand-ins for the operations still to be written
**
** Each definition here stands for an operation of pb_int.h whose own file
** does not exist yet, so that the add-in links and loads at every stage.  A
** stand-in does nothing and answers "nothing found".  Whoever writes the
** real operation deletes its stand-in from this file in the same change.
*/
#include "addins/pbuilder/pb_int.h"

