/*
** modeller/screens/pages/conversions.cpp  --  a user-defined field's concept, named in lists
**
** A field definition stores the number of the concept it belongs to, and its
** lists show that concept's name.  The naming serves the transfer files too,
** which hand it the value's bytes alone: the lists' contract (text, row,
** field, value) is given to it here.
**
** Interface (pages_schema.h):  cc_no_comp_texte
*/
#include "modeller/screens/pages/pages_int.h"

void cc_no_comp_texte(char* texte, const ii*, const void*, const bd_valeur* v)
{
    texte[0] = 0;
    if (v && !(v->flags & BD_VAL_NUL)) cc_no_comp_to_str(psch::ctx(), texte, bd_val(v));
}
