/*
** modeller/modelfile/progression.cpp  --  the progress of a load or a save: the repository's indicator
**
** The image reports its total, its steps (at most every 500 ms) and its end
** to a wait object; this one turns them into the repository's indicator,
** which a user can cancel: the next step then raises 2818, which leaves
** the image through its frame and is never shown.
**
** Interface (modelfile_int.h):  mf::progression
*/
#include "modeller/modelfile/modelfile_int.h"

namespace {

enum : int { ATTENTE_FIN_CURSEUR = 2, ATTENTE_PAS = 7, ATTENTE_TOTAL = 8, ATTENTE_FIN = 10 };
constexpr uint32_t DELAI_FENETRE_MS = 5000;

int attente(wait_rec* w, int requete, intptr_t argument)
{
    contexte_module* ctx = w->ctx;
    switch (requete) {
    case ATTENTE_TOTAL:
        bd_progress_debut_jauge(ctx, uint32_t(argument));
        break;
    case ATTENTE_PAS:
        for (intptr_t i = 0; i < argument; ++i) bd_progress_compter(ctx);
        if (bd_test_progress(ctx)) bd_progress_raise_erreur(ctx);
        break;
    case ATTENTE_FIN:
        bd_progress_fin_jauge(ctx);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

namespace mf {

progression::progression(modele_fic_contexte* c, uint32_t entree) : c_(c)
{
    if (!c_ || c_->progress) return;
    contexte_module* x = ctx();
    garde_ = std::make_unique<bd_progress_garde>(x, LISTE_PROGRESS * 0x10000 + entree, BD_PROGRESS_ANNULABLE,
                                                 DELAI_FENETRE_MS);
    wait_init(x, &attente_, &attente);
    c_->progress = &attente_;
}

progression::~progression() { fin(); }

void progression::fin()
{
    if (!garde_) return;
    wait_exec(&attente_, ATTENTE_FIN_CURSEUR);
    if (c_->progress == &attente_) c_->progress = nullptr;
    garde_.reset();
}

}  // namespace mf
