/*
** addins/pbuilder/pb_entree.cpp  --  the add-in's three entries, its context cells and its services
**
** The program loads the library from its add-ins folder, accepts it when
** addins_alloc takes interface version 2, and runs addins_main each time
** the add-in's item of Tools > Add-Ins is chosen.  addins_main refreshes the
** context cells that every file of the add-in reads, then runs the main
** dialog modally; the cells keep the last command's values afterwards.  The
** program's services are read from the block's table at every call, never
** copied, since the table belongs to the program.
**
** Interface (pb_int.h):  g_pb, pb_appelant, pb_service, pb_process_db_error,
**     pb_prog_prepare_get, pb_schema_racine_get, pb_attr, pb_chaine,
**     pb_liste_texte; the exports addins_alloc, addins_main, addins_dealloc
*/
#include "addins/common/depot_lire.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

pb_contexte g_pb;

addin_appelant* pb_appelant()
{
    return g_pb.bloc ? reinterpret_cast<addin_appelant*>(g_pb.bloc->reserve) : nullptr;
}

void* pb_service(int slot)
{
    if (!g_pb.bloc || !g_pb.bloc->services || slot <= 0 || slot >= ADDIN_NB_SERVICES - 1) {
        raise_erreur_avec_msg(g_pb.ctx, ERR_PRECONDITION, "service of qor missing");
    }
    return g_pb.bloc->services[slot];
}

int pb_process_db_error(int32_t code)
{
    using fn = int (*)(int32_t, void*);
    return reinterpret_cast<fn>(pb_service(ADDIN_PROCESS_DB_ERROR))(code, nullptr);
}

bd_programme* pb_prog_prepare_get(int32_t numero)
{
    using fn = bd_programme* (*)(uint32_t);
    return reinterpret_cast<fn>(pb_service(ADDIN_PROG_PREPARE_GET))(uint32_t(numero));
}

int pb_schema_racine_get(ii* racine, const ii& schema)
{
    using fn = int (*)(bd_base*, ii*, const ii*);
    return reinterpret_cast<fn>(pb_service(ADDIN_SCHEMA_RACINE_GET))(g_pb.base, racine, &schema);
}

const meta_attr* pb_attr(const char* composant, const char* nom) { return depot_attr(g_pb.ctx, composant, nom); }

std::string pb_chaine(uint32_t id)
{
    char t[1024] = "";
    sys_get_str2(g_pb.ctx, g_pb.module, t, sizeof t, id);
    return t;
}

std::string pb_liste_texte(uint32_t liste, uint32_t indice)
{
    char t[1024] = "";
    sys_get_str_ind2(g_pb.ctx, g_pb.module, t, sizeof t, liste, indice);
    return t;
}

extern "C" {

__attribute__((visibility("default"))) int addins_alloc(contexte_module*, addin_bloc*, int32_t version)
{
    return version == ADDIN_VERSION ? 1 : 0;
}

/* The program's entry returns nothing: the design's result (always 0) has no reader. */
__attribute__((visibility("default"))) void addins_main(contexte_module* ctx, fen_repres* appelant, addin_bloc* bloc)
{
    /* Unlocked on every path: an error of a command goes on to the program's frame. */
    struct verrou {
        contexte_module* ctx;
        hmem h;
        ~verrou()
        {
            if (h) mm_unlock(ctx, h);
        }
    } v{ctx, bloc->bloc};
    if (v.h) mm_lock(ctx, v.h);
    g_pb.ctx = ctx;
    addin_appelant* a = reinterpret_cast<addin_appelant*>(appelant);
    g_pb.base = a ? a->base : nullptr;
    g_pb.bloc = bloc;
    g_pb.attributs = bloc->meta_attributs;
    g_pb.composantes = bloc->meta_composantes;
    /* The main dialog's item handler finds the caller there. */
    bloc->reserve = reinterpret_cast<intptr_t>(appelant);
    g_pb.module = bloc->bibliotheque;
    pb_dlg_ouvrir(fen_get_top(ctx, 1));
}

/* The program frees the block and unloads the library itself. */
__attribute__((visibility("default"))) void addins_dealloc(contexte_module*, addin_bloc*) {}

}
