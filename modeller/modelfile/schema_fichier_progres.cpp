/*
** modeller/modelfile/schema_fichier_progres.cpp  --  the progress of a copy through a model file
**
** Interface (schema_fichier_int.h):  sfic::progression, sfic::lire_booleen
*/
#include "modeller/modelfile/schema_fichier_int.h"
#include "modeller/modelfile/modelfile_int.h"

#include <cstring>

namespace {

enum : int { ATTENTE_FIN_CURSEUR = 2, ATTENTE_PAS_IMAGE = 7, ATTENTE_DEBUT = 8, ATTENTE_PAS = 9, ATTENTE_FIN = 10 };
constexpr uint32_t DELAI_FENETRE_MS = 1000;

// Every wait_exec on the progression's wait object ends up here. A cancel leaves as an exception,
// which unwinds the copy engine or the save that was reporting.
int avancer(wait_rec* w, int requete, intptr_t argument)
{
    contexte_module* ctx = w->ctx;
    switch (requete) {
    case ATTENTE_DEBUT:
        /* A phase without a known total (negative) shows an indeterminate indicator. */
        bd_progress_debut_jauge(ctx, argument > 0 ? uint32_t(argument) : 0);
        break;
    case ATTENTE_PAS:
    case ATTENTE_PAS_IMAGE:
        // A plain step counts one, and an image step counts its argument: 5 advances by five, 0 by
        // none, though the cancel test below still runs.
        for (intptr_t i = 0; i < (requete == ATTENTE_PAS ? 1 : argument); ++i) bd_progress_compter(ctx);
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

namespace sfic {

progression::progression(uint32_t titre)
{
    contexte_module* ctx = mf::ctx();
    garde_ = std::make_unique<bd_progress_garde>(ctx, uint32_t(SCHEMA_OP_LISTE) * 0x10000 + titre,
                                                 BD_PROGRESS_ANNULABLE, DELAI_FENETRE_MS);
    wait_init(ctx, &attente_, &avancer);
}

// The step's bracket is nested in the command's, so it has to close first.
progression::~progression()
{
    wait_exec(&attente_, ATTENTE_FIN_CURSEUR);
    etape_.reset();
    garde_.reset();
}

void progression::etape(uint32_t entree)
{
    // Closed explicitly, since a bare assignment would build the new bracket while the old one was
    // still open.
    etape_.reset();
    etape_ = std::make_unique<bd_progress_garde>(mf::ctx(), uint32_t(SCHEMA_OP_LISTE) * 0x10000 + entree,
                                                 BD_PROGRESS_ANNULABLE, DELAI_FENETRE_MS);
}

uint32_t progression::annule() const { return bd_test_progress(mf::ctx()); }

// Up to four bytes are read into a zeroed word, so a one-byte value works too, and any nonzero
// content counts as 1.
int lire_booleen(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (v.flags & BD_VAL_NUL) return -1;
    uint32_t b = 0;
    std::memcpy(&b, bd_val(&v), std::min<size_t>(sizeof b, v.type ? v.type->longueur : 0));
    return b ? 1 : 0;
}

}  // namespace sfic
