/*
** platform/base/env_reglages.cpp  --  the environment's presentation words and the program's identity
**
** One process, one environment: the words live here rather than in every
** module context, so that a plug-in's context reads what the program set.
**
** Interface (env_reglages.h):  get_titre_mode, set_titre_mode,
**     env_option_depot, env_option_depot_poser, env_mode_depot,
**     env_mode_depot_poser, env_edition_oem, env_edition_oem_poser, sys_get_app_info
*/
#include "platform/base/env_reglages.h"
#include "platform/base/sys_str.h"

#include <atomic>

namespace {

std::atomic<int> g_titre_mode{0};
std::atomic<uint32_t> g_option_depot{0}, g_mode_depot{0}, g_edition_oem{0};

}  // namespace

int get_titre_mode(contexte_module*) { return g_titre_mode.load(); }
void set_titre_mode(contexte_module*, int mode) { g_titre_mode = mode; }

uint32_t env_option_depot(contexte_module*) { return g_option_depot.load(); }
void env_option_depot_poser(contexte_module*, uint32_t option) { g_option_depot = option; }
uint32_t env_mode_depot(contexte_module*) { return g_mode_depot.load(); }
void env_mode_depot_poser(contexte_module*, uint32_t mode) { g_mode_depot = mode; }
uint32_t env_edition_oem(contexte_module*) { return g_edition_oem.load(); }
void env_edition_oem_poser(contexte_module*, uint32_t oem) { g_edition_oem = oem ? 1 : 0; }

int sys_get_app_info(contexte_module* ctx, int genre, char* tampon, size_t taille)
{
    if (!tampon || !taille) return 0;
    tampon[0] = 0;
    if (genre < 0) return 0;
    return sys_get_str_ind2(ctx, nullptr, tampon, taille, SYS_INFO_LISTE, uint32_t(genre));
}
