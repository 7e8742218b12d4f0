/*
** platform/base/tr.cpp  --  scopes of long operations and what they hold
**
** A scope holds a few blocks and streams (a report, work tables), so each is
** a short vector searched from the end.
*/
#include "platform/base/tr.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <vector>

namespace {

struct tenu {
    hmem h = 0;               /* a memory block or a vector, or */
    es_flux* flux = nullptr;  /* an open stream */
    bool vecteur = false;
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
        if (t->flux) {
            es_abandonner(ctx, t->flux);
            continue;
        }
        /* A block its owner already released is no longer live: skip it
        ** rather than raise on an error path. */
        if (!mm_est_valide(t->h)) continue;
        try {
            erreur_cadre cadre(ctx);
            if (t->vecteur) vec_liberer(ctx, t->h);
            else mm_decr_refc(ctx, t->h);
        } catch (const erreur_qor&) {
            /* A vector its owner left barred: nothing more can be done here. */
        }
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
    tenir({h, nullptr, false});
    return h;
}

void tr_mem_add(contexte_module* ctx, hmem h)
{
    if (!mm_est_valide(h)) raise_erreur_avec_msg(ctx, ERR_HANDLE, "tr_mem_add");
    tenir({h, nullptr, false});
}

void tr_mem_liberer(contexte_module* ctx, hmem h)
{
    if (!h) return;
    lacher(h, nullptr);
    mm_decr_refc(ctx, h);
}

hmem tr_vec_allouer(contexte_module* ctx, hmem* vec, uint32_t nb, uint32_t taille_ligne, uint32_t pas,
                    uint32_t pas_table)
{
    hmem v = vec_allouer(ctx, vec, nb, taille_ligne, pas, pas_table);
    tenir({v, nullptr, true});
    return v;
}

hmem tr_vec_creer(contexte_module* ctx, hmem* vec, uint32_t taille_ligne)
{
    return tr_vec_allouer(ctx, vec, 0, taille_ligne, 0, 0);
}

void tr_vec_liberer(contexte_module* ctx, hmem vec)
{
    if (!vec) return;
    lacher(vec, nullptr);
    vec_liberer(ctx, vec);
}

int tr_es_ouvrir(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
                 const char* invite)
{
    int r = es_ouvrir2(ctx, parent, flux, genre, flags, nom, invite);
    if (r == 0) tenir({0, flux, false});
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
