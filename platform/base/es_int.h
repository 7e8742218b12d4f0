/*
** platform/base/es_int.h  --  private to the streams (es_*.cpp, tr_*.cpp)
*/
#pragma once

#include "platform/base/es.h"

struct flux_interne {
    int32_t genre = 0;
    int32_t flags = 0;
    int32_t drapeaux = 0;           /* es_set_drapeaux */
    bool lecture = false;
    std::string texte;              /* memory and report streams: what was written */
    std::string lu;                 /* reading: data not yet consumed start at pos */
    size_t pos = 0;
    uint64_t avant_lu = 0;          /* reading: bytes of the source dropped before `lu` */
    bool fin_source = false;        /* reading: nothing more to load into `lu` */
    fichier* f = nullptr;           /* the file read, or the temporary file written */
    hmem cible = 0, tmp = 0;        /* writing a file: the target and its temporary */
    std::string nom;                /* the file's name, for es_get_nom */
    std::string fin_ligne = "\n";
    es_forme_longueur forme = ES_LONGUEUR_CHIFFRE;
    bool ecrit = false;             /* something was written */
    bool en_echec = false;          /* a write failed: the file will not be put in place */
};

/* The open stream's state; raises ERR_PRECONDITION when `flux` is closed. */
flux_interne* es_etat(contexte_module* ctx, es_flux* flux);

/* Writes bytes to whatever the stream writes to. */
void es_ecrire_octets(contexte_module* ctx, es_flux* flux, const char* p, size_t n);
