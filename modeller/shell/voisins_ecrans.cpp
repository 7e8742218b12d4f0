/*
** modeller/shell/voisins_ecrans.cpp  --  stand-ins of the object-screen engine
**
** The object-screen engine (modeller/screens/) provides the module, the
** screen procedure and the error hooks; what is left here belongs to the
** descriptor screens and the concepts' behaviour, still to come.
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"
#include "modeller/workmodes/newera/newera.h"

#include <cstring>

/* The NewEra triggers are the screens'; the meta handles they copy are the work mode's. */
void trig_newera_init() { newera_meta_ids_copier(); }

int nom_unique_test_defaut(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* nom)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    ii proprietaire{};
    const ii* p = nullptr;
    if (c && c->pmetoile && bdut_join(base, occ, c->pmetoile, &proprietaire)) p = &proprietaire;
    bd_valeur essai = *nom;
    ii trouve{};
    if (!bdut_find_occ_by_id(base, p, p ? c : nullptr, a, &essai, &trouve)) return 1;
    return trouve.objet == occ->objet ? 1 : 0;
}

