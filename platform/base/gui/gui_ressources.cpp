/*
** platform/base/gui/gui_ressources.cpp  --  finding templates, menus, bitmaps and cursors by module and id
**
** Templates registered by code come first, then the compiled resources of
** the module (res.h).  Keys are (module, type tag, id); tens to hundreds of them.
**
** Interface (gui_int.h):  ressource_enregistrer, ressource_chercher
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/res.h"

#include <map>
#include <tuple>

namespace gui {

namespace {
using cle = std::tuple<void*, uint32_t, int32_t>;
std::map<cle, std::vector<uint8_t>>& registre()
{
    static std::map<cle, std::vector<uint8_t>> r;
    return r;
}
}  // namespace

void ressource_enregistrer(void* module, uint32_t type, int32_t id, std::vector<uint8_t> octets)
{
    registre()[cle{module, type, id}] = std::move(octets);
}

bool ressource_chercher(contexte_module* ctx, void* module, uint32_t type, int32_t id, std::vector<uint8_t>& octets)
{
    auto& r = registre();
    auto it = r.find(cle{module, type, id});
    if (it != r.end()) {
        octets = it->second;
        return true;
    }
    const res_entree* e = res_trouver(ctx, module, type, uint32_t(id));
    if (!e) return false;
    const auto* p = static_cast<const uint8_t*>(e->octets);
    octets.assign(p, p + e->taille);
    return true;
}

}  // namespace gui
