/*
** platform/base/edc.cpp  --  the process's base-library environment
*/
#include "platform/base/edc.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
int g_argc = 0;
char** g_argv = nullptr;
contexte_module g_principal;
}

vqbs_env* vqbs_env_global()
{
    static vqbs_env env;
    return &env;
}

namespace {

/* The C heap's own thresholds move with what it last freed: after a large
** model is closed it hands its blocks back to the kernel, and the next open
** pays again for every page cleared, twice for the vectors that grow by
** doubling.  Fixed thresholds keep up to 128 MB of what a closed model freed
** for the next one; only blocks of 32 MB and more are mapped apart. */
void tas_c_regler()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

} // namespace

contexte_module* edc_init(int argc, char** argv)
{
    tas_c_regler();
    g_argc = argc;
    g_argv = argv;
    g_principal.env = vqbs_env_global();
    g_principal.module = nullptr;
    return &g_principal;
}

void edc_exit(contexte_module* ctx)
{
    if (ctx) ctx->bd = nullptr;
}

contexte_module edc_contexte_module(contexte_module* parent, void* module)
{
    contexte_module c;
    c.env = parent && parent->env ? parent->env : vqbs_env_global();
    c.module = module;
    c.bd = parent ? parent->bd : nullptr;
    return c;
}

int edc_argc() { return g_argc; }
char** edc_argv() { return g_argv; }
