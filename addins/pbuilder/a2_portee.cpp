/*
** addins/pbuilder/a2_portee.cpp  --  the scope dialogs' procedures, exported under their known names
**
** The scope of a generation and its two dialogs are shared with the MS
** Access schema add-in (addins/common/portee*); this add-in opens neither,
** but carries their templates and exports their procedures so that a
** caller holding the library can run them.  The context they use is this
** add-in's, given at each call.
**
** Interface (exports):  fb_liste_dlg_exec, fb_liste_gen_exec
*/
#include "addins/common/portee_dlg.h"
#include "addins/pbuilder/pb_int.h"

namespace {

/* The dialogs read the current command's context. */
void contexte_donner()
{
    portee_dlg_poser(g_pb.ctx, g_pb.module, g_pb.base, g_pb.bloc ? g_pb.bloc->services : nullptr);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int fb_liste_dlg_exec(fenetre dlg, fen_evt* e)
{
    contexte_donner();
    return portee_dlg_exec(dlg, e);
}

__attribute__((visibility("default"))) int fb_liste_gen_exec(fenetre dlg, fen_evt* e)
{
    contexte_donner();
    return portee_objets_exec(dlg, e);
}

}
