/*
** repository/store/vq.h  --  the engine module VQ of in-memory repository databases
**
** VQ's five classes take the class-table cells after the built-in ones.
**
** Interface:  db_module_vq, VQC_* class numbers, vq_classes_creer, vq_pfns
*/
#pragma once

#include "repository/store/db.h"
#include "repository/store/db_corps.h"

enum : uint16_t {
    VQC_LSVEC = DBC_NB,     /* 'VQLS' on LBSVEC */
    VQC_LVEC,               /* 'VQLV' on LBVEC */
    VQC_VSVEC,              /* 'VQVS' on VSVEC */
    VQC_VVEC,               /* 'VQVV' on VVEC */
    VQC_VOB,                /* 'VQVB' on CVOB */
    VQC_NB
};

void db_module_vq(db_commande* cmd);

/* VQ's part of an open: its classes, then the meta-model bound to the engine. */
void vq_classes_creer(db_contexte* bd);

/* The handler tables of VQ's own classes: the versioned objects of the
** occurrences know the chunk (the project) they belong to. */
db_pfns* vq_pfns(db_contexte* bd, uint32_t tag, db_pfns* base);
