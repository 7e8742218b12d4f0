/*
** modeller/dictionary/sync/synchro.cpp  --  the working record of the synchronisation
**
** Built the first time Tools > Use HVK Dictionary is chosen and kept for the
** whole program run: the options the user sets (rows, flags, report
** sections) hold from one synchronisation to the next.
**
** Interface (synchro.h):  dico_synchro_init, dico_synchro_get, dico_synchro_oublier
** Interface (synchro_int.h):  synchro::rec
** Calls:  the other files of the folder
*/
#include "modeller/dictionary/sync/synchro_int.h"

namespace {

dico_synchro_rec* g_rec = nullptr;

}  // namespace

namespace synchro {

dico_synchro_rec* rec() { return g_rec; }

}  // namespace synchro

using namespace synchro;

void dico_synchro_init()
{
    if (g_rec) return;
    auto* d = new dico_synchro_rec;
    try {
        d->execution.commentaires = 0;
        d->execution.sens_non_0 = 1;
        d->execution.semantique = 0;
        d->execution.annulation_possible = 0;
        attr_filtre_creer(&d->filtre, &d->execution);
        synchro_options_creer(&d->options, d->filtre);
        rapport_init(&d->rapport, d->options->nb_lignes);
        synchro_etat_init(&d->etat, d->options);
        categories_hooks_installer(d->options);
    } catch (...) {
        synchro_etat_liberer(&d->etat);
        rapport_liberer(&d->rapport);
        delete d->options;
        attr_filtre_oublier(d->filtre);
        delete d;
        throw;
    }
    g_rec = d;
}

dico_synchro_rec* dico_synchro_get() { return g_rec; }

void dico_synchro_oublier()
{
    dico_synchro_rec* d = g_rec;
    if (!d) return;
    g_rec = nullptr;
    synchro_etat_liberer(&d->etat);
    delete d->etat.selection;
    rapport_liberer(&d->rapport);
    delete d->options;
    attr_filtre_oublier(d->filtre);
    delete d;
}
