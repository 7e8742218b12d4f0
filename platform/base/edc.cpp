/*
** platform/base/edc.cpp  --  the process's base-library environment
*/
#include "platform/base/edc.h"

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

contexte_module* edc_init(int argc, char** argv)
{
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
