/*
** platform/base/tr.cpp  --  scopes of long operations and what they hold
**
** A scope holds a few blocks and streams (a report, work tables), so each is
** a short vector searched from the end.
*/
#include "platform/base/tr.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <vector>

namespace {

struct tenu {
    hmem h = 0;               /* a memory block, or */
    es_flux* flux = nullptr;  /* an open stream */
};

struct portee {
    std::vector<tenu> tenus;
};

std::vector<portee>& portees()
{
    static std::vector<portee> p;
    return p;
}

std::function<void(int)>& observateur()
{
    static std::function<void(int)> o;
    return o;
}

void signaler()
{
    if (observateur()) observateur()(int(portees().size()));
}

void tenir(tenu t)
{
    if (!portees().empty()) portees().back().tenus.push_back(t);
}

/* Takes the entry out of whichever scope holds it; false when none does. */
bool lacher(hmem h, es_flux* flux)
{
    auto& ps = portees();
    for (auto p = ps.rbegin(); p != ps.rend(); ++p) {
        for (auto t = p->tenus.rbegin(); t != p->tenus.rend(); ++t) {
            if ((h && t->h == h) || (flux && t->flux == flux)) {
                p->tenus.erase(std::next(t).base());
                return true;
            }
        }
    }
    return false;
}

} // namespace

void tr_debutt(contexte_module*, int32_t, int32_t)
{
    portees().emplace_back();
    signaler();
}

void tr_fin(contexte_module*)
{
    auto& ps = portees();
    if (ps.empty()) return;
    portee fin = std::move(ps.back());
    ps.pop_back();
    if (!ps.empty())
        ps.back().tenus.insert(ps.back().tenus.end(), fin.tenus.begin(), fin.tenus.end());
    signaler();
}

void tr_abort(contexte_module* ctx)
{
    auto& ps = portees();
    if (ps.empty()) return;
    portee fin = std::move(ps.back());
    ps.pop_back();
    for (auto t = fin.tenus.rbegin(); t != fin.tenus.rend(); ++t) {
        if (t->flux) es_abandonner(ctx, t->flux);
        /* A block its owner already released is no longer live: skip it
        ** rather than raise on an error path. */
        else if (mm_est_valide(t->h)) mm_decr_refc(ctx, t->h);
    }
    signaler();
}

int tr_profondeur(contexte_module*)
{
    return int(portees().size());
}

hmem tr_mem_allouer(contexte_module* ctx, uint32_t tag, size_t taille, int zero)
{
    hmem h = mm_alloc(ctx, tag, taille, zero);
    tenir({h, nullptr});
    return h;
}

void tr_mem_add(contexte_module* ctx, hmem h)
{
    if (!mm_est_valide(h)) raise_erreur_avec_msg(ctx, ERR_HANDLE, "tr_mem_add");
    tenir({h, nullptr});
}

void tr_mem_liberer(contexte_module* ctx, hmem h)
{
    if (!h) return;
    lacher(h, nullptr);
    mm_decr_refc(ctx, h);
}

int tr_es_ouvrir(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
                 const char* invite)
{
    int r = es_ouvrir2(ctx, parent, flux, genre, flags, nom, invite);
    if (r == 0) tenir({0, flux});
    return r;
}

int tr_es_fermer(contexte_module* ctx, es_flux* flux, hmem* texte, int32_t options)
{
    lacher(0, flux);
    return es_fermer2(ctx, flux, texte, options);
}

void tr_set_observateur(std::function<void(int)> o)
{
    observateur() = std::move(o);
}
