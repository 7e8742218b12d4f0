/*
** modeller/behaviour/dictionnaire/projet_trap.cpp  --  the diagram windows of a project that leaves
**
** A project chunk can leave the database on its own (made temporary, or
** unloaded by the repository while its models' chunks stay known): its
** models then announce nothing, and their diagram windows would be left
** showing occurrences that are gone.  The project concept installs this
** handler of the chunk-removal trap for the run; it closes the windows of the
** leaving project's models, the others first and the one in front last, then
** chains to the handler it replaced.
**
** Interface (dictionnaire.h):  trap_projet_detruire_installer, trap_projet_detruire_retirer
** Calls:  modeller/diagram (window records), repository traps
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/gui/fen.h"
#include "repository/store/data_base.h"

#include <algorithm>
#include <vector>

namespace {

bd_trap_proc g_precedent = nullptr;
bool g_installe = false;
using trap_chunk_fn = void (*)(bd_base*, const ii*);

void trap_chunk_enleve(bd_base* base, const ii* chunk)
{
    if (base && chunk && !ii_est_nul(chunk) && ii_to_pmcomp(base, chunk->objet) == dz::C("projet")) {
        /* Records are found again by handle: closing one window may free another's record. */
        std::vector<hmem> records;
        std::vector<fen_repres*> tous(fen_repres_enumerer(nullptr, 0));
        tous.resize(std::min<size_t>(tous.size(), fen_repres_enumerer(tous.data(), uint32_t(tous.size()))));
        for (fen_repres* f : tous)
            if (f && f->base == base && f->projet.objet == chunk->objet) records.push_back(f->handle);
        fenetre haut = fen_get_top(qor_ctx(), FEN_DOCUMENT);
        for (hmem h : records)
            if (fen_repres* f = fen_repres_de_handle(h); f && f->fenetre && f->fenetre != haut)
                fen_repres_fenetre_detruire(f, 0);
        for (hmem h : records)
            if (fen_repres* f = fen_repres_de_handle(h)) {
                ++f->verrous;
                fen_repres_liberer(f);
            }
    }
    if (g_precedent) reinterpret_cast<trap_chunk_fn>(g_precedent)(base, chunk);
}

}  // namespace

void trap_projet_detruire_installer()
{
    if (g_installe) return;
    bd_trap_add(qor_ctx(), BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&trap_chunk_enleve), &g_precedent);
    g_installe = true;
    /* A run that ends without the concepts' code 2 still leaves its context clean. */
    comportement_oubli_ajouter(&trap_projet_detruire_retirer);
}

void trap_projet_detruire_retirer()
{
    if (!g_installe) return;
    g_installe = false;
    bd_trap_del(qor_ctx(), BD_TRAP_CHUNK_ENLEVER, &g_precedent);
    g_precedent = nullptr;
}
