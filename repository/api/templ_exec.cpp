/*
** repository/api/templ_exec.cpp  --  templ_exec: one declaration run for one occurrence
**
** The target-system host runs one template per object of a script, tens of
** thousands of times per generation, so a run builds nothing it can do
** without: a context on the stack, one frame of variables, the results.
** An error anywhere in the run (a value that cannot be read, a user
** function, a cancel) frees what the run holds and travels on.
**
** Interface (templ.h):           templ_exec, templ_exec_v
** Interface (templ_exec_int.h):  templ_exec_erreur
** Calls:                         templ_executer, templ_ecrire, string list 1830
*/
#include "repository/api/templ_exec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstdarg>
#include <cstring>

namespace {

enum : uint32_t { R_INCONNU = 0, R_FICHIER = 1, R_PROFONDEUR = 2 };

/* Frees the variables, the scratch text and every block still held. */
void terminer(templ_exec_ctx& x)
{
    for (templ_cadre& c : x.cadres)
        for (templ_resultat& r : c.vars)
            templ_res_liberer(x, r);
    x.cadres.clear();
    for (hmem h : x.blocs)
        while (mm_est_valide(h) && mm_get_tag(x.ctx, h) == TEMPL_TAG_RESULTAT && mm_get_refc(x.ctx, h)) {
            uint32_t n = mm_get_refc(x.ctx, h);
            mm_decr_refc(x.ctx, h);
            if (n == 1) break;
        }
    x.blocs.clear();
    str_dyn_free(x.ctx, x.valeur);
    x.valeur = 0;
}

} // namespace

void templ_exec_erreur(templ_exec_ctx& x, int32_t code, const char* nom, const char* detail)
{
    uint32_t rang = code == TEMPL_ERR_INCONNU ? R_INCONNU : code == TEMPL_ERR_FICHIER ? R_FICHIER : R_PROFONDEUR;
    char format[512];
    sys_get_str_ind2(x.ctx, nullptr, format, sizeof format, TEMPL_LISTE_EXEC, rang);
    std::string texte;
    const void* args[] = {nom ? nom : "", detail ? detail : ""};
    str_fmt_ajouter(x.ctx, texte, format, args, 2);
    raise_erreur_avec_msg(x.ctx, code, texte.c_str());
}

int templ_exec_v(templ_contexte* templ, es_flux* sortie, const char* nom, bd_base* db, ii* occ, int32_t tabulation,
                 void* user, int32_t nb_args, const char* const* args)
{
    templ_exec_ctx x;
    x.ctx = templ->ctx;
    x.db = db;
    x.templ = templ;
    x.interface = templ->interface;
    x.sortie = sortie;
    x.ensemble = templ->ensemble;
    x.user = user;
    x.tabulation = tabulation;
    if (!x.ensemble) raise_erreur_avec_msg(x.ctx, ERR_PRECONDITION, "templ_exec: no parsed template set");
    a_la_sortie fin([&] { terminer(x); });
    str_dyn_init(x.ctx, &x.valeur);
    templ_cadre bas{};
    x.cadres.push_back(bas);
    for (int32_t n = 0; n < nb_args && n < 10; n++)
        if (args && args[n] && *args[n]) x.cadres.back().vars[n] = templ_res_texte(x, args[n]);
    std::string n = templ_nom(x.ctx, nom ? nom : "");
    mbd_rec decl = mbd_find(x.ctx, x.ensemble, TEMPL_T_DECL, n.c_str());
    if (!decl) templ_exec_erreur(x, TEMPL_ERR_INCONNU, n.c_str(), nullptr);
    templ_resultat r = templ_executer(x, decl, occ);
    if (r.vide()) return 0;
    templ_ecrire(x, sortie, r);
    templ_res_liberer(x, r);
    return 1;
}

int templ_exec(templ_contexte* templ, es_flux* sortie, const char* nom, bd_base* db, ii* occ, int32_t tabulation,
               void* user, int32_t nb_args, ...)
{
    const char* args[10] = {};
    va_list ap;
    va_start(ap, nb_args);
    for (int32_t i = 0; i < nb_args; i++) {
        const char* a = va_arg(ap, const char*);
        if (i < 10) args[i] = a;
    }
    va_end(ap);
    return templ_exec_v(templ, sortie, nom, db, occ, tabulation, user, nb_args < 10 ? nb_args : 10, args);
}
