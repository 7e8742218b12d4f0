/*
** modeller/modelfile/depot_traps.cpp  --  diagram windows kept in step with the model chunks that come and go
**
** A model chunk that arrives (opened from a file or from the repository,
** or reloaded) sets up each of its diagrams, whose windows open when they
** are shown, and gives the open screens its notice font; one that leaves
** takes its windows with it.  The windows that leave close the others first
** and the top one last, so that activating the next window never lands on a
** window about to go.  Each handler chains to the one it replaced: on
** arrival the library's numbering runs first, on departure last.
**
** Interface (depot.h):  trap_modele_installer
** Calls:  the walk (depot_hierarchie.cpp), the diagram windows' records and their
**         set-up (diagram), the notice font (shell), traps
*/
#include "modeller/modelfile/depot.h"
#include "modeller/modelfile/modelfile_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/fen.h"
#include "repository/store/data_base.h"

#include <vector>

namespace {

bd_trap_proc g_ajoute = nullptr, g_enleve = nullptr;
using trap_chunk_fn = void (*)(bd_base*, const ii*);

bool est_modele(bd_base* base, const ii* chunk)
{
    return !ii_est_nul(chunk) && ii_to_pmcomp(base, chunk->objet) == mf::comp("repres_velq");
}

std::vector<ii> diagrammes(bd_base* base, const ii* modele)
{
    std::vector<ii> v;
    hierarchie_parcourir_occ(base, modele, HIER_DIAGRAMMES, [](bd_base*, const ii* d, int, void* x) {
        static_cast<std::vector<ii>*>(x)->push_back(*d);
    }, &v);
    return v;
}

void trap_chunk_ajoute(bd_base* base, const ii* chunk)
{
    if (g_ajoute) reinterpret_cast<trap_chunk_fn>(g_ajoute)(base, chunk);
    if (!est_modele(base, chunk)) return;
    bd_base* avant = data_base_switch(base);
    ii represent{};
    if (bdut_join(base, chunk, mf::attr("repres_velq", "le_represent"), &represent) && !ii_est_nul(&represent))
        fonte_notice_set(base, &represent, mf::attr("represent", "fonte_not"));
    for (const ii& d : diagrammes(base, chunk)) trig_diagramme_charge(base, &d);
    if (avant) data_base_switch(avant);
}

void trap_chunk_enleve(bd_base* base, const ii* chunk)
{
    if (est_modele(base, chunk)) {
        /* Records are found again by handle: closing one window may free another's record. */
        std::vector<hmem> records;
        for (const ii& d : diagrammes(base, chunk))
            if (fen_repres* f = fen_repres_chercher(base, &d)) records.push_back(f->handle);
        fenetre haut = fen_get_top(mf::ctx(), FEN_DOCUMENT);
        for (hmem h : records)
            if (fen_repres* f = fen_repres_de_handle(h); f && f->fenetre && f->fenetre != haut)
                fen_repres_fenetre_detruire(f, 0);
        for (hmem h : records)
            if (fen_repres* f = fen_repres_de_handle(h)) {
                ++f->verrous;
                fen_repres_liberer(f);
            }
    }
    if (g_enleve) reinterpret_cast<trap_chunk_fn>(g_enleve)(base, chunk);
}

}  // namespace

void trap_modele_installer()
{
    contexte_module* c = mf::ctx();
    bd_trap_add(c, BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&trap_chunk_ajoute), &g_ajoute);
    bd_trap_add(c, BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&trap_chunk_enleve), &g_enleve);
}
