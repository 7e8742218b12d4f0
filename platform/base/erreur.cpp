/*
** platform/base/erreur.cpp  --  error state, frames, raise, report and trace output
**
** One thread: the error state is the environment's, frames live on their
** owners' stacks and nest strictly.
*/
#include "platform/base/erreur.h"
#include "platform/base/edc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Keeps the error state through a raise: the code and its texts are recorded, then an exception is
// thrown, and each frame it destroys unlinks itself and runs the escapes tied to it. Reporting
// later reads the recorded code and texts back. Escapes and abort hooks sit in process-wide lists
// whose entries carry their environment, so one environment's failure leaves another's entries
// alone.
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

// A null context, or one without an environment, falls back to the process's environment, so
// errors can be raised without a context.
erreur_etat& etat(contexte_module* ctx)
{
    vqbs_env* env = (ctx && ctx->env) ? ctx->env : vqbs_env_global();
    return env->erreur;
}

/* The message arguments of the last raise, for err_display_msg. */
struct dernier_raise {
    std::string a, b;
};
dernier_raise& dernier()
{
    static dernier_raise d;
    return d;
}

struct echappement {
    uint32_t id;
    vqbs_env* env;
    // Null when no frame was open at the push; such an entry matches no unwinding and stays until
    // it is withdrawn.
    erreur_cadre* cadre;       /* the frame whose unwinding runs it */
    err_echappement_fn fn;
    void* arg;
};
std::vector<echappement>& echappements()
{
    static std::vector<echappement> v;
    return v;
}

struct crochet_abort {
    vqbs_env* env;
    contexte_module* ctx;
    err_abort_fn fn;
};
std::vector<crochet_abort>& crochets_abort()
{
    static std::vector<crochet_abort> v;
    return v;
}

vqbs_env* env_de(contexte_module* ctx)
{
    return (ctx && ctx->env) ? ctx->env : vqbs_env_global();
}

/* Runs, last pushed first, the escapes of `cadre`, which an error unwinds. */
void echapper(contexte_module* ctx, erreur_cadre* cadre)
{
    auto& v = echappements();
    vqbs_env* env = env_de(ctx);
    for (size_t i = v.size(); i-- > 0;) {
        // The size is tested again at each step because an escape may withdraw others and shorten
        // the list.
        if (i >= v.size() || v[i].cadre != cadre || v[i].env != env) continue;
        // Copied and erased before the call, so that it runs once and stays valid if the escape
        // changes the list.
        echappement e = v[i];
        v.erase(v.begin() + std::ptrdiff_t(i));
        try {
            e.fn(ctx, e.arg);
        } catch (...) {
            /* An escape runs while an error travels: it cannot add one. */
        }
    }
}

std::string texte_de(int32_t code, const std::string& a, const std::string& b)
{
    // Code 1280 with texts "x" and "y" gives "Error 1280: x (y)"; an empty text is left out with
    // its punctuation.
    std::string t = "Error " + std::to_string(code);
    if (!a.empty()) t += ": " + a;
    if (!b.empty()) t += " (" + b + ")";
    return t;
}

} // namespace

// The text is built from the members a and b, which works because texte_ is declared after them
// and so initialised last.
erreur_qor::erreur_qor(int32_t c, std::string ta, std::string tb, std::source_location o)
    : code(c), a(std::move(ta)), b(std::move(tb)), ou(o), texte_(texte_de(c, a, b))
{
}

void raise_erreur_avec_msg(contexte_module* ctx, int32_t code, const char* a, const char* b,
                           std::source_location ou)
{
    etat(ctx).code = code;
    dernier() = {a ? a : "", b ? b : ""};
    throw erreur_qor(code, a ? a : "", b ? b : "", ou);
}

erreur_cadre::erreur_cadre(contexte_module* c) : ctx(c), ouvert(true), exceptions(std::uncaught_exceptions())
{
    erreur_etat& e = etat(ctx);
    precedent = e.top;
    flag_precedent = e.flag;
    saved = e.saved;
    e.top = this;
    // The previous flag was kept just above and comes back at the pop.
    e.flag = -1;
}

erreur_cadre::~erreur_cadre()
{
    on_error_pop(ctx, this);
    // Popped first, so an escape sees the outer frame as innermost. Comparing counts tells an
    // error leaving this frame from one already in flight: a frame opened during unwinding starts
    // at 1 and, ending normally, still sees 1, so its escapes do not run.
    if (std::uncaught_exceptions() > exceptions && !echappements().empty()) echapper(ctx, this);
}

void erreur_cadre::remettre() const
{
    etat(ctx).saved = saved;
}

void on_error_pop(contexte_module* ctx, erreur_cadre* cadre)
{
    // The second call, from the destructor after an explicit pop, must do nothing: it would put
    // back an outdated top.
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
    const dernier_raise& d = dernier();
    erreur_rapporter(ctx, code, d.a.empty() ? nullptr : d.a.c_str(), d.b.empty() ? nullptr : d.b.c_str());
    return 1;
}

uint32_t err_echappement_pousser(contexte_module* ctx, err_echappement_fn fn, void* arg)
{
    static uint32_t suivant = 0;
    // Skips 0 when the counter wraps, since 0 is never a valid handle.
    if (++suivant == 0) ++suivant;
    echappements().push_back({suivant, env_de(ctx), etat(ctx).top, fn, arg});
    return suivant;
}

void err_echappement_retirer(contexte_module*, uint32_t id)
{
    auto& v = echappements();
    v.erase(std::remove_if(v.begin(), v.end(), [id](const echappement& e) { return e.id == id; }), v.end());
}

void err_register_abort(contexte_module* ctx, err_abort_fn fn)
{
    // Removing the old entry first also moves the hook to the end, so registering again makes it
    // run first.
    err_unregister_abort(ctx, fn);
    crochets_abort().push_back({env_de(ctx), ctx, fn});
}

void err_unregister_abort(contexte_module* ctx, err_abort_fn fn)
{
    auto& v = crochets_abort();
    vqbs_env* env = env_de(ctx);
    v.erase(std::remove_if(v.begin(), v.end(), [&](const crochet_abort& c) { return c.env == env && c.fn == fn; }),
            v.end());
}

void err_exec_abort(contexte_module* ctx)
{
    /* Taken out before they run: a hook that aborts again finds none. */
    std::vector<crochet_abort> v;
    vqbs_env* env = env_de(ctx);
    auto& tous = crochets_abort();
    for (size_t i = 0; i < tous.size();) {
        if (tous[i].env == env) {
            v.push_back(tous[i]);
            // The erase moves the next entry into position i, so i advances only in the other
            // branch.
            tous.erase(tous.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    for (size_t i = v.size(); i-- > 0;) {
        try {
            v[i].fn(v[i].ctx);
        } catch (...) {
        }
    }
}

void bombe(contexte_module* ctx, const char* texte)
{
    std::string t = std::string("internal error: ") + (texte ? texte : "");
    // The trace is written and flushed before anything that may fail; an exception from the
    // reporter is swallowed so that the hooks and the abort still follow.
    err_print(ctx, "%s\n", t.c_str());
    err_flush(ctx);
    try {
        erreur_rapporter(ctx, ERR_PRECONDITION, t.c_str());
    } catch (...) {
    }
    err_exec_abort(ctx);
    std::abort();
}

void err_set_sortie(err_sortie s)
{
    sortie() = std::move(s);
}

void err_vprint(contexte_module*, const char* fmt, va_list ap)
{
    char buf[1024];
    va_list copie;
    // The first pass consumes the copy, leaving ap intact for a second one when the text does not
    // fit.
    va_copy(copie, ap);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copie);
    va_end(copie);
    std::string texte;
    // The count excludes the final zero: 1023 characters fit, while 1024 were already cut and are
    // formatted again in a 1025-byte string. A negative count, a format failure, leaves the text
    // empty.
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
    // An installed sink receives each text whole at once, so only stderr has something to flush.
    if (!sortie()) std::fflush(stderr);
}
