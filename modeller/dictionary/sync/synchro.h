/*
** modeller/dictionary/sync/synchro.h  --  synchronisation of a model with an HVK dictionary
**
** A model updates a dictionary, a dictionary updates a model, or one
** dictionary another; every decision (what is selected, matched, compared,
** written, reported) comes from the meta-model through one row of options
** per concept of the dictionary tool, kept for the whole program run in one
** working record.  A run selects, compares, transfers (or evaluates and rolls
** back) and writes a text report.
**
** Interface:  dico_synchro_rec, dico_synchro_init, dico_synchro_get, dico_synchro_oublier,
**             dico_synchro_dlg, contenu_dlg, dico_reference_dlg, synchro_sens_calculer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

namespace synchro {
struct dico_synchro_rec;
}
using synchro::dico_synchro_rec;

/* Builds the working record once (Tools > Use HVK Dictionary's first use). */
void dico_synchro_init();
/* The working record, or null before the first use. */
dico_synchro_rec* dico_synchro_get();
/* The end of a modeller run: the record and its options go. */
void dico_synchro_oublier();

/* The three commands of the dictionary menu: Update Impacts (mode 0, direction 2),
** Update a Model (1, 1), Update HVK Dictionary (1, 0). */
void dico_synchro_dlg(dico_synchro_rec* d, uint8_t mode, uint8_t sens);
/* The Concepts dialog; 1 after OK. */
int contenu_dlg(dico_synchro_rec* d, uint8_t mode, fenetre parent);
/* 0 the source is the reference, 1 the target, 2 cancelled. */
int dico_reference_dlg(bd_base* source, bd_base* cible);
/* 0 model to dictionary, 1 dictionary to model, 2 dictionary to dictionary, 3 not valid. */
uint8_t synchro_sens_calculer(bd_base* source, bd_base* cible);
