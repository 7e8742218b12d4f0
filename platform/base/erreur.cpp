/*
** platform/base/erreur.cpp  --  error state, frames, raise, report and trace output
**
** One thread: the error state is the environment's, frames live on their
** owners' stacks and nest strictly.
*/
#include "platform/base/erreur.h"
#include "platform/base/edc.h"

#include <cstdio>
#include <utility>

namespace {

erreur_rapporteur& rapporteur()
{
    static erreur_rapporteur r;
    return r;
}

err_sortie& sortie()
{
    static err_sortie s;
    return s;
}

erreur_etat& etat(contexte_module* ctx)
{
    vqbs_env* env = (ctx && ctx->env) ? ctx->env : vqbs_env_global();
    return env->erreur;
}

std::string texte_de(int32_t code, const std::string& a, const std::string& b)
{
    std::string t = "Error " + std::to_string(code);
    if (!a.empty()) t += ": " + a;
    if (!b.empty()) t += " (" + b + ")";
    return t;
}

} // namespace

erreur_qor::erreur_qor(int32_t c, std::string ta, std::string tb, std::source_location o)
    : code(c), a(std::move(ta)), b(std::move(tb)), ou(o), texte_(texte_de(c, a, b))
{
}

void raise_erreur_avec_msg(contexte_module* ctx, int32_t code, const char* a, const char* b,
                           std::source_location ou)
{
    etat(ctx).code = code;
    throw erreur_qor(code, a ? a : "", b ? b : "", ou);
}

erreur_cadre::erreur_cadre(contexte_module* c) : ctx(c), ouvert(true)
{
    erreur_etat& e = etat(ctx);
    precedent = e.top;
    flag_precedent = e.flag;
    saved = e.saved;
    e.top = this;
    e.flag = -1;
}

erreur_cadre::~erreur_cadre()
{
    on_error_pop(ctx, this);
}

void erreur_cadre::remettre() const
{
    etat(ctx).saved = saved;
}

void on_error_pop(contexte_module* ctx, erreur_cadre* cadre)
{
    if (!cadre || !cadre->ouvert) return;
    erreur_etat& e = etat(ctx);
    e.top = cadre->precedent;
    e.flag = cadre->flag_precedent;
    cadre->ouvert = false;
}

int erreur_profondeur(contexte_module* ctx)
{
    int n = 0;
    for (erreur_cadre* c = etat(ctx).top; c; c = c->precedent) ++n;
    return n;
}

int32_t erreur_code_courant(contexte_module* ctx)
{
    return etat(ctx).code;
}

void erreur_set_rapporteur(erreur_rapporteur r)
{
    rapporteur() = std::move(r);
}

void erreur_rapporter(contexte_module* ctx, int32_t code, const char* a, const char* b)
{
    if (code == ERR_ANNULE || code == 0) return;
    if (rapporteur()) {
        rapporteur()(ctx, code, a, b);
        return;
    }
    std::fprintf(stderr, "qor: %s\n", texte_de(code, a ? a : "", b ? b : "").c_str());
}

int err_display_msg(contexte_module* ctx)
{
    int32_t code = etat(ctx).code;
    if (code == 0 || code == ERR_ANNULE) return 0;
    erreur_rapporter(ctx, code);
    return 1;
}

void err_set_sortie(err_sortie s)
{
    sortie() = std::move(s);
}

void err_vprint(contexte_module*, const char* fmt, va_list ap)
{
    char buf[1024];
    va_list copie;
    va_copy(copie, ap);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copie);
    va_end(copie);
    std::string texte;
    if (n >= int(sizeof buf)) {
        texte.resize(size_t(n) + 1);
        std::vsnprintf(texte.data(), texte.size(), fmt, ap);
        texte.resize(size_t(n));
    } else if (n > 0) {
        texte.assign(buf, size_t(n));
    }
    if (sortie()) sortie()(texte.c_str());
    else std::fputs(texte.c_str(), stderr);
}

void err_print(contexte_module* ctx, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_vprint(ctx, fmt, ap);
    va_end(ap);
}

void err_flush(contexte_module*)
{
    if (!sortie()) std::fflush(stderr);
}
