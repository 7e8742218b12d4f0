/*
** platform/base/task.cpp  --  the cooperative task scheduler
**
** A few tasks live at once (the progress indicator, a keep-alive per shared
** connection, a refresh timer per shared database), but passes are frequent:
** working code calls task_next every few rows.  A pass is therefore one walk
** over a short vector and one clock read.
*/
#include "platform/base/task.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct tache {
    task_rec* rec = nullptr;
    uint32_t dernier = 0;    /* ms of the start or of the last run */
    bool en_cours = false;
    bool arretee = false;
};

struct ordonnanceur {
    std::vector<tache*> taches;
    uint32_t suivant_id = 1;
    int passes = 0;          /* passes under way (a pass inside a task) */
};

ordonnanceur& o()
{
    static ordonnanceur s;
    return s;
}

tache* trouver(uint32_t id)
{
    for (tache* t : o().taches)
        if (t->rec->id == id && !t->arretee) return t;
    return nullptr;
}

void liberer(tache* t)
{
    std::free(t->rec);
    delete t;
}

/* Drops the stopped tasks once no pass walks the vector any more. */
void ramasser()
{
    if (o().passes > 0) return;
    auto& v = o().taches;
    for (size_t i = 0; i < v.size();) {
        if (v[i]->arretee && !v[i]->en_cours) {
            liberer(v[i]);
            v.erase(v.begin() + long(i));
        } else {
            ++i;
        }
    }
}

bool due(const tache* t, uint32_t maintenant)
{
    if (!(t->rec->mode & TASK_MODE_PERIODIQUE)) return true;
    return uint32_t(maintenant - t->dernier) >= t->rec->periode;
}

} // namespace

uint32_t task_start(contexte_module* ctx, task_proc proc, intptr_t a1, intptr_t a2, intptr_t a3)
{
    if (!proc) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "task_start: no procedure");
    auto t = new tache;
    t->rec = static_cast<task_rec*>(std::calloc(1, sizeof(task_rec)));
    if (!t->rec) {
        delete t;
        raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    }
    t->rec->id = o().suivant_id++;
    if (o().suivant_id == 0) o().suivant_id = 1;
    t->rec->taille = sizeof(task_rec);
    t->rec->ctx = ctx;
    t->rec->proc = proc;
    try {
        proc(t->rec, TASK_DECLARER, nullptr);
        if (t->rec->taille > sizeof(task_rec)) {
            uint32_t taille = t->rec->taille;
            void* p = std::realloc(t->rec, taille);
            if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
            std::memset(static_cast<char*>(p) + sizeof(task_rec), 0, taille - sizeof(task_rec));
            t->rec = static_cast<task_rec*>(p);
        } else {
            t->rec->taille = sizeof(task_rec);
        }
        t->dernier = sys_get_milliseconds();
        const intptr_t args[3] = {a1, a2, a3};
        proc(t->rec, TASK_DEMARRER, args);
    } catch (...) {
        liberer(t);
        throw;
    }
    o().taches.push_back(t);
    return t->rec->id;
}

void task_stop(contexte_module*, uint32_t id)
{
    tache* t = trouver(id);
    if (!t) return;
    t->arretee = true;
    /* Forgotten even when the procedure raises on its way out. */
    a_la_sortie fin([] { ramasser(); });
    t->rec->proc(t->rec, TASK_ARRETER, nullptr);
}

namespace {

int passe(bool repos)
{
    ordonnanceur& s = o();
    ++s.passes;
    a_la_sortie fin([&] {
        --s.passes;
        ramasser();
    });
    int n = 0;
    /* Tasks started during the pass wait for the next one. */
    size_t nb = s.taches.size();
    for (size_t i = 0; i < nb; ++i) {
        tache* t = s.taches[i];
        if (t->arretee || t->en_cours) continue;
        if ((t->rec->mode & TASK_MODE_REPOS) && !repos) continue;
        uint32_t maintenant = sys_get_milliseconds();
        if (!due(t, maintenant)) continue;
        t->dernier = maintenant;
        t->en_cours = true;
        a_la_sortie rendu([t] { t->en_cours = false; });
        t->rec->proc(t->rec, TASK_EXECUTER, nullptr);
        ++n;
    }
    return n;
}

} // namespace

int task_next(contexte_module*)
{
    return passe(false);
}

int task_executer_dues(contexte_module*)
{
    /* A pass under way means a task's run pumps the loop: working code is
    ** still below it, so the loop is not idle. */
    return passe(o().passes == 0);
}

uint32_t task_delai_prochaine(contexte_module*)
{
    uint32_t maintenant = sys_get_milliseconds();
    uint32_t delai = UINT32_MAX;
    for (const tache* t : o().taches) {
        if (t->arretee) continue;
        if (!(t->rec->mode & TASK_MODE_PERIODIQUE)) {
            if (t->rec->mode & TASK_MODE_REPOS) continue;
            return 0;
        }
        uint32_t ecoule = maintenant - t->dernier;
        uint32_t reste = ecoule >= t->rec->periode ? 0 : t->rec->periode - ecoule;
        if (reste < delai) delai = reste;
    }
    return delai;
}

task_rec* task_get(uint32_t id)
{
    tache* t = trouver(id);
    return t ? t->rec : nullptr;
}

size_t task_nb()
{
    size_t n = 0;
    for (const tache* t : o().taches)
        if (!t->arretee) ++n;
    return n;
}
