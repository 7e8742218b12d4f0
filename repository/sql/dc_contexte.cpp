/*
** repository/sql/dc_contexte.cpp  --  the layer's context, its driver registry and the shared environment
**
** One context per task context, made by dc_init at start-up; every
** environment allocated in it is one shared `sql_env`, counted by use.  The
** client libraries are loaded by the first sql_alloc_env and unloaded only by
** dc_exit, so that a missing one shows when an environment is asked for, as
** a queued "not installed" record, never as a failure to start.
**
** Interface (dc.h):      dc_init, dc_exit, sql_alloc_env, sql_free_env
** Interface (dc_int.h):  dc_contexte_de, dc_allouer, dc_liberer, dc_echec_allocation,
**                        dc_registre*, dc_hooks, dc_pilote_installer
*/
#include "repository/sql/dc_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

namespace {

constexpr uint32_t TAG_DCQL = tag4("DCQL");

/* Contexts by task context.  A plug-in's context shares the program's
** environment and finds the program's layer through it. */
std::vector<dc_contexte*>& contextes()
{
    static std::vector<dc_contexte*> v;
    return v;
}

int echec_dans = -1;

sql_pilote_registre registre[DC_NB_PILOTES] = {
    {DC_CHOIX, "VQANY", nullptr},
    {DC_ORACLE, "VQORACLE7", &sql_ora_pilote},
    {DC_SYBASE, "VQSYBASE10", &sql_syb_pilote},
    {DC_ODBC, "VQODBC", &sql_odbc_table},
};

const sql_pilote_hooks* hooks_oracle = &sql_ora_hooks;
const sql_pilote_hooks* hooks_sybase = &sql_syb_hooks;

/* The drivers in loading order; unloading and freeing go backwards. */
constexpr uint32_t ordre[3] = {DC_ODBC, DC_ORACLE, DC_SYBASE};

void env_detruire(contexte_module* ctx, sql_env* env)
{
    sql_erreurs_vider(&env->erreurs);
    env->signature[1] = 0;
    dc_liberer(ctx, env->bloc);
}

} // namespace

void* dc_allouer(contexte_module* ctx, size_t taille, hmem* bloc)
{
    *bloc = 0;
    if (echec_dans == 0) {
        echec_dans = -1;
        return nullptr;
    }
    if (echec_dans > 0) --echec_dans;
    try {
        hmem h = mm_alloc(ctx, TAG_DCQL, taille, 1);
        *bloc = h;
        return mm_lock(ctx, h);
    } catch (const erreur_qor& e) {
        if (e.code != ERR_MEMOIRE) throw;
        return nullptr;
    }
}

void dc_liberer(contexte_module* ctx, hmem bloc)
{
    if (!bloc) return;
    mm_unlock(ctx, bloc);
    mm_decr_refc(ctx, bloc);
}

void dc_echec_allocation(int n) { echec_dans = n; }

const sql_pilote_registre* dc_registre() { return registre; }

const sql_pilote_registre* dc_registre_chercher(const char* nom, size_t longueur, int depuis)
{
    for (int i = depuis; i < DC_NB_PILOTES; ++i)
        if (std::strlen(registre[i].nom) == longueur && strncasecmp(registre[i].nom, nom, longueur) == 0)
            return &registre[i];
    return nullptr;
}

const sql_pilote_registre* dc_registre_flag(uint32_t flag)
{
    for (const sql_pilote_registre& r : registre)
        if (r.flag == flag) return &r;
    return nullptr;
}

const sql_pilote_hooks* dc_hooks(uint32_t flag)
{
    switch (flag) {
    case DC_ODBC: return &sql_odbc_hooks;
    case DC_ORACLE: return hooks_oracle;
    case DC_SYBASE: return hooks_sybase;
    default: return nullptr;
    }
}

void dc_pilote_installer(uint32_t flag, const sql_pilote_table* table, const sql_pilote_hooks* hooks)
{
    /* No table puts the built-in driver back. */
    for (sql_pilote_registre& r : registre)
        if (r.flag == flag)
            r.table = table ? table : flag == DC_ORACLE ? &sql_ora_pilote : flag == DC_SYBASE ? &sql_syb_pilote : nullptr;
    if (flag == DC_ORACLE) hooks_oracle = hooks ? hooks : &sql_ora_hooks;
    if (flag == DC_SYBASE) hooks_sybase = hooks ? hooks : &sql_syb_hooks;
}

dc_contexte* dc_contexte_de(contexte_module* ctx)
{
    if (!ctx) return nullptr;
    for (dc_contexte* dc : contextes())
        if (dc->ctx == ctx) return dc;
    for (dc_contexte* dc : contextes())
        if (ctx->env && dc->ctx->env == ctx->env) return dc;
    return nullptr;
}

void dc_init(contexte_module* ctx, const dc_config* config)
{
    dc_contexte* dc = new (std::nothrow) dc_contexte();
    if (!dc) raise_erreur_avec_msg(ctx, DC_ERR_SQL);
    dc->config = config ? *config : dc_config{};
    dc->ctx = ctx;
    /* The texts are copied: the config is the caller's. */
    if (dc->config.profil_fichier) dc->profil_fichier = dc->config.profil_fichier;
    if (dc->config.profil_section) dc->profil_section = dc->config.profil_section;
    dc->config.profil_fichier = dc->config.profil_fichier ? dc->profil_fichier.c_str() : nullptr;
    dc->config.profil_section = dc->config.profil_section ? dc->profil_section.c_str() : nullptr;
    dc->erreurs = static_cast<sql_erreur_liste*>(dc_allouer(ctx, sizeof(sql_erreur_liste), &dc->erreurs_bloc));
    if (!dc->erreurs) {
        delete dc;
        raise_erreur_avec_msg(ctx, DC_ERR_SQL);
    }
    sql_erreurs_init(ctx, dc->erreurs);
    contextes().push_back(dc);
    sql_rev_appels_installer();
}

void dc_exit(contexte_module* ctx)
{
    auto& v = contextes();
    for (size_t i = 0; i < v.size(); ++i) {
        dc_contexte* dc = v[i];
        if (dc->ctx != ctx) continue;
        if (dc->libs_chargees)
            for (int k = 2; k >= 0; --k)
                if (dc->config.pilotes & ordre[k]) dc_hooks(ordre[k])->lib_liberer(ctx);
        sql_erreurs_vider(dc->erreurs);
        dc_liberer(ctx, dc->erreurs_bloc);
        v.erase(v.begin() + long(i));
        delete dc;
        return;
    }
}

sql_retour sql_alloc_env(contexte_module* ctx, sql_env** henv)
{
    *henv = nullptr;
    dc_contexte* dc = dc_contexte_de(ctx);
    if (!dc) return SQL_ERROR;
    if (!dc->libs_chargees) {
        for (uint32_t f : ordre)
            if (dc->config.pilotes & f) dc_hooks(f)->lib_charger(dc->ctx);
        dc->libs_chargees = 1;
    }
    sql_erreurs_vider(dc->erreurs);
    if (dc->env) {
        ++dc->env_utilisations;
        *henv = dc->env;
        return SQL_SUCCESS;
    }
    hmem bloc = 0;
    auto* env = static_cast<sql_env*>(dc_allouer(dc->ctx, sizeof(sql_env), &bloc));
    if (!env) return sql_erreur_poster(dc->erreurs, "S1001", 0, nullptr, 0);
    env->bloc = bloc;
    env->ctx = dc->ctx;
    env->signature[0] = 'O';
    env->signature[1] = 'E';
    sql_erreurs_init(dc->ctx, &env->erreurs);

    sql_retour garde = SQL_SUCCESS;
    bool avec_info = false;   /* any driver that posted, not only the last one */
    int nb_actifs = 0;
    for (uint32_t f : ordre) {
        if (!(dc->config.pilotes & f)) continue;
        ++nb_actifs;
        garde = dc_hooks(f)->env_allouer(&env);
        if (garde != SQL_SUCCESS) avec_info = true;
        if (garde >= 0) env->charges |= f;
    }
    if (env->charges) {
        dc->env = env;
        dc->env_utilisations = 1;
        *henv = env;
        return avec_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    sql_retour code;
    if (nb_actifs == 1) {
        sql_erreurs_copier(dc->erreurs, &env->erreurs);
        code = garde;
    } else {
        code = sql_erreur_poster(dc->erreurs, "Z1000", 0, nullptr, 0);
    }
    env_detruire(dc->ctx, env);
    return code;
}

sql_retour sql_free_env(sql_env* henv)
{
    sql_erreurs_vider(&henv->erreurs);
    dc_contexte* dc = dc_contexte_de(henv->ctx);
    if (dc && dc->env_utilisations > 1) {
        --dc->env_utilisations;
        return SQL_SUCCESS;
    }
    if (henv->connexions) return sql_erreur_poster(&henv->erreurs, "S1010", 0, nullptr, 0);
    sql_retour code = SQL_SUCCESS;
    for (int k = 2; k >= 0; --k) {
        uint32_t f = ordre[k];
        if (!(henv->charges & f)) continue;
        code = dc_hooks(f)->env_liberer(henv);
        if (code >= 0) henv->charges &= ~f;
    }
    if (henv->charges) return code;
    if (dc && dc->env == henv) {
        dc->env = nullptr;
        dc->env_utilisations = 0;
    }
    env_detruire(henv->ctx, henv);
    return code;
}
