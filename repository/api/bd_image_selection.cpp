/*
** repository/api/bd_image_selection.cpp  --  the selected occurrences of a concept, for the image writers
**
** Interface (bd_image.h):  bd_selection_parcourir
** Calls:  selection sets (bd_select_enum_*)
*/
#include "repository/api/bd_image.h"

void bd_selection_parcourir(bd_selection* selection, const meta_comp* comp, const std::function<void(const ii&)>& f)
{
    if (!selection) return;
    ii occ{};
    bd_select_enum e{};
    bd_select_enum_begin(&e, selection, comp, &occ);
    a_la_sortie fin([&] { bd_select_enum_end(&e); });
    while (bd_select_enum_next(&e)) f(occ);
}
