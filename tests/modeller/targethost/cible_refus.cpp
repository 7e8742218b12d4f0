/*
** A target library that refuses every interface version: the host must
** report it and unload it.
*/
#include <cstdint>

struct cible_descripteur;
struct contexte_module;

extern "C" cible_descripteur* target_alloc_vars(contexte_module*, void**, void* const*, void* const*, uint32_t, int32_t,
                                                char*)
{
    return nullptr;
}
