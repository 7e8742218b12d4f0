/*
** modeller/screens/comptes_concepts.h  --  pages that count an owner's occurrences of some concepts
**
** A page of this kind lists concepts with how many occurrences its owner (a
** schema, the project) holds of each.  In a database held in memory the
** counts are live; a shared repository loads occurrences on demand, so there
** they stay empty until the user asks (Count) and confirms.  The page's own
** procedure hands its events to comptes_exec first and handles what is left.
**
** Interface:  comptes_exec, comptage_de
*/
#pragma once

#include "modeller/screens/ecran_int.h"

#include <string>

/* A counted concept: the concept, its link to the owner, the owner's list of it. */
struct compte_concept {
    const meta_comp* comp;
    const meta_attr* lien;
    const meta_attr* oppose;
};

/* The counting record ("ZDAT") in the page window's slot 3; the trigger holds its address. */
struct comptage {
    ii proprio;
    fenetre page;
    int32_t item;
    int32_t nb_lignes;
    const compte_concept* concepts;
    hmem trigger;
    uint32_t compter;
};

/* What tells one counting page from another. */
struct comptes_page {
    const char* const* noms;  /* the counted concepts, one a row */
    int32_t nb_lignes;
    /* nb_lignes entries the page keeps, filled again at each page made: a meta-model loaded
    ** later may sit at the address of one freed before, so no cache can be trusted. */
    compte_concept* concepts;
    const char* lien;  /* the name of the concepts' link to the owner */
    std::string (*nom)(const meta_comp*);  /* a concept's name in its row */
    int32_t i_liste, i_entete_concept, i_entete_nombre, i_compter;
    uint32_t chaine_precharger;  /* the question before counting in a shared repository */
    int reponse_defaut;          /* and its default answer */
    bool suit_rafraichir;        /* a refresh (1002) may change the owner: counts follow it */
    void (*montrer)(fenetre, comptage*);  /* the page's fields of the owner, null when none */
};

/* The page's counting record, null before it is made or after it is released. */
comptage* comptage_de(fenetre f);
/* Handles making and destroying the page, a refresh, the list's events and Count; true when
** the event was handled, its answer then in *r.  Other events are the caller's. */
bool comptes_exec(fenetre f, fen_evt* e, const comptes_page& p, int* r);
