/*
** platform/base/res_trouver.cpp  --  a module's resource table and lookup by (type, id)
**
** The table is the symbol RES_SYMBOLE that the generated resource source of
** each deliverable exports.  A plug-in's is found with dlsym in its handle; the
** main program's in the handle of the main executable.  dlsym also searches a
** handle's dependencies (and, for the main executable, every library loaded
** with RTLD_GLOBAL), so the symbol found is kept only when it lies in the very
** object the handle names: a plug-in without resources must not lend another
** module's texts.
**
** Typical load: every text the user sees passes here, a few hundred lookups
** when a dialog opens.  The main program's table is looked up once; a plug-in's
** is looked up on each call, because a handle can be unloaded and its value
** given again to another library.  Inside a table, a binary search.
**
** Interface (res.h):  res_table_module, res_trouver, res_liste_nb, res_liste_entree
** Calls:              libdl
*/
#include "platform/base/res.h"
#include "platform/base/endian.h"

#include <dlfcn.h>
#include <link.h>

namespace {

/* The symbol in `handle`, when it is defined by that object itself. */
const res_table* table_de(void* handle)
{
    void* sym = dlsym(handle, RES_SYMBOLE);
    if (!sym) return nullptr;
    link_map* lm_handle = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &lm_handle) != 0 || !lm_handle) return nullptr;
    Dl_info info;
    link_map* lm_sym = nullptr;
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&lm_sym), RTLD_DL_LINKMAP) || lm_sym != lm_handle)
        return nullptr;
    const res_table* t = static_cast<const res_table*>(sym);
    if (t->version != RES_TABLE_VERSION) return nullptr;
    return t;
}

const res_table* table_principale()
{
    static const res_table* t = [] {
        void* h = dlopen(nullptr, RTLD_LAZY);
        const res_table* r = h ? table_de(h) : nullptr;
        if (h) dlclose(h);
        return r;
    }();
    return t;
}

bool avant(const res_entree& e, uint32_t type, uint32_t id)
{
    return e.type < type || (e.type == type && e.id < id);
}

} // namespace

const res_table* res_table_module(void* module)
{
    return module ? table_de(module) : table_principale();
}

const res_entree* res_trouver(contexte_module*, void* module, uint32_t type, uint32_t id)
{
    const res_table* t = res_table_module(module);
    if (!t || t->nb == 0) return nullptr;
    uint32_t bas = 0, haut = t->nb;
    while (bas < haut) {
        uint32_t milieu = bas + (haut - bas) / 2;
        if (avant(t->entrees[milieu], type, id))
            bas = milieu + 1;
        else
            haut = milieu;
    }
    if (bas < t->nb && t->entrees[bas].type == type && t->entrees[bas].id == id) return &t->entrees[bas];
    return nullptr;
}

uint32_t res_liste_nb(const void* liste, size_t taille)
{
    if (!liste || taille < 4) return 0;
    uint32_t nb = lire_le32(static_cast<const uint8_t*>(liste));
    /* A count that the offsets cannot hold is not a list we wrote. */
    return (taille - 4) / 4 >= nb ? nb : 0;
}

const char* res_liste_entree(const void* liste, size_t taille, uint32_t index)
{
    if (index >= res_liste_nb(liste, taille)) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(liste);
    uint32_t debut = lire_le32(p + 4 + size_t(index) * 4);
    if (debut >= taille) return nullptr;
    for (size_t i = debut; i < taille; ++i)
        if (p[i] == 0) return reinterpret_cast<const char*>(p + debut);
    return nullptr;  /* no terminator before the end: refuse rather than run off */
}
