/*
** addins/msa/msa_entree.cpp  --  the add-in's three entries, its globals and its resources
**
** The main program loads the library from its add-ins folder, gives it its
** block with interface version 2, runs addins_main when the add-in's item
** of Tools > Add-Ins is chosen and addins_dealloc before unloading it.
*/
#include "addins/common/depot_lire.h"
#include "addins/common/portee_dlg.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstring>

msa_globaux g_msa;

std::vector<std::string> msa_liste(uint32_t liste)
{
    std::vector<std::string> v;
    uint32_t n = sys_get_str_nb2(g_msa.ctx, g_msa.module, liste);
    for (uint32_t i = 0; i < n; ++i) {
        char t[1024] = "";
        sys_get_str_ind2(g_msa.ctx, g_msa.module, t, sizeof t, liste, i);
        v.emplace_back(t);
    }
    return v;
}

std::string msa_chaine(uint32_t id)
{
    char t[1024] = "";
    sys_get_str2(g_msa.ctx, g_msa.module, t, sizeof t, id);
    return t;
}

std::string msa_texte(uint32_t id)
{
    hmem h = sys_get_texte2(g_msa.ctx, g_msa.module, id);
    if (!h) return {};
    std::string t(static_cast<const char*>(mm_ptr(g_msa.ctx, h)), mm_get_size(g_msa.ctx, h));
    mm_decr_refc(g_msa.ctx, h);
    return t;
}

int msa_dans_liste(uint32_t liste, const std::string& mot)
{
    for (const std::string& e : msa_liste(liste))
        if (str_compare(g_msa.ctx, e.c_str(), mot.c_str(), STR_SANS_CASSE, 0) == 0) return 1;
    return 0;
}

const meta_attr* A(const char* comp, const char* nom) { return depot_attr(g_msa.ctx, comp, nom); }
std::string T(const ii& o, const meta_attr* a) { return depot_texte(g_msa.base, o, a); }
int64_t N(const ii& o, const meta_attr* a, bool* nul) { return depot_entier(g_msa.base, o, a, nul); }
ii J(const ii& o, const meta_attr* a) { return depot_joindre(g_msa.base, o, a); }
std::string nom_code(const ii& o) { return depot_nom_texte(g_msa.base, o, 1); }

extern "C" {

__attribute__((visibility("default"))) int addins_alloc(contexte_module*, addin_bloc*, int32_t version)
{
    return version == ADDIN_VERSION ? 1 : 0;
}

__attribute__((visibility("default"))) void addins_main(contexte_module* ctx, fen_repres* appelant,
                                                         addin_bloc* bloc)
{
    g_msa.ctx = ctx;
    g_msa.bloc = bloc;
    g_msa.module = bloc->bibliotheque;
    g_msa.appelant = reinterpret_cast<addin_appelant*>(appelant);
    g_msa.base = g_msa.appelant ? g_msa.appelant->base : nullptr;
    bloc->reserve = reinterpret_cast<intptr_t>(appelant);
    msa_dialogue d{};
    msa_dialogue* adresse = &d;
    fenetre dlg = 0;
    dlg_creer2(ctx, &dlg, fen_get_top(ctx, 1), g_msa.module, MSA_DLG_PRINCIPAL, DLG_MODAL, &msa_dlg_exec,
               sizeof adresse, &adresse);
}

/* The add-in keeps nothing between commands. */
__attribute__((visibility("default"))) void addins_dealloc(contexte_module*, addin_bloc*) {}

/* The scope dialogs' procedures, under the names the dialogs are known by. */
__attribute__((visibility("default"))) int fb_liste_dlg_exec(fenetre dlg, fen_evt* e) { return portee_dlg_exec(dlg, e); }
__attribute__((visibility("default"))) int fb_liste_gen_exec(fenetre dlg, fen_evt* e) { return portee_objets_exec(dlg, e); }

}
