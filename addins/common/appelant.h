/*
** addins/common/appelant.h  --  what an add-in reads of the record of the diagram that called it
**
** The program hands its add-ins and the export library the record of the
** diagram window a command was chosen from (or null).  They read only its
** head: the repository database, the project, the schema shown, the
** diagram and the working schema (a copy of the schema shown when the
** window opens).  The head is declared here as the program lays it out, so
** that an add-in needs nothing of the program's own headers; a test checks
** both layouts agree.
**
** Interface:  addin_appelant
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd.h"

struct addin_appelant {
    void* appli;
    hmem handle;            /* the record's own handle */
    uint32_t fen_parent;    /* the parent window */
    bd_base* base;          /* the diagram's repository database */
    ii projet, modele, repres, diagramme;
    ii modele_racine, repres_racine;    /* the working model and schema */
};
