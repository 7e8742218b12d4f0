/*
** modeller/shell/addin_interface.h  --  what an add-in library and the program share
**
** An add-in is a shared library of the add-ins folder beside the program.
** It exports three entries, called with interface version 2:
**
**   int  addins_alloc(contexte_module* ctx, addin_bloc* bloc, int32_t version)
**        nonzero accepts; zero refuses (the program unloads the library
**        and says "Bad version of ..." naming its file);
**   void addins_main(contexte_module* ctx, fen_repres* fenetre, addin_bloc* bloc)
**        runs the add-in's command (its item of Tools > Add-Ins), with the
**        diagram window's record or null from the desktop;
**   void addins_dealloc(contexte_module* ctx, addin_bloc* bloc)
**        before the library is unloaded, when the desktop closes.
**
** Its menu text is entry 21000 of its own string table.  It reaches the
** program only through the services of the block (slots below; a slot
** whose service the program does not offer yet raises an error), and the
** repository through the repository library's exports.
**
** Interface:  addin_bloc, ADDIN_VERSION, ADDIN_*, addins_alloc_fn, addins_main_fn,
**             addins_dealloc_fn
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

struct fen_repres;

constexpr int32_t ADDIN_VERSION = 2;

/* One per add-in: a block (tag "ADD ") zeroed, filled, then given to addins_alloc. */
struct addin_bloc {
    contexte_module* ctx;               /* the program's context */
    intptr_t reserve;                   /* the add-in's own word */
    void* const* services;              /* the service table (ADDIN_NB_SERVICES words) */
    hmem bloc;                          /* this block's own handle */
    void* bibliotheque;                 /* the library's handle (its resources' module) */
    void* const* meta_attributs;        /* the program's attribute records, null-ended */
    void* const* meta_composantes;      /* its concept records, null-ended */
    intptr_t zero;
};

/* Slots of the service table (word 0 and word 37 are 0). */
enum : int {
    ADDIN_CIBLE_OUVRIR = 1,
    ADDIN_CIBLE_FERMER = 2,
    ADDIN_CIBLE_TYPE_TROUVER = 3,
    ADDIN_CIBLE_TROUVER = 4,
    ADDIN_SEQUENCE_SUIVANTE_DEFAUT = 5,
    ADDIN_ATTR_VALEUR_TEXTE = 6,
    ADDIN_FEN_REPRES_GET = 7,
    ADDIN_MODELE_SAUVER_DLG = 8,
    ADDIN_PROJET_MODELE_CREER = 9,
    ADDIN_CLE_CONNECTEUR_AJOUTER = 10,
    ADDIN_CLE_NUMERO_LIBRE = 11,
    ADDIN_CLE_TROUVER = 12,
    ADDIN_ASSISTANT_IMAGE_DESSINER = 13,
    ADDIN_SCHEMA_CHEMIN_GET = 14,
    ADDIN_SCHEMA_CHEMIN_LIBERER = 15,
    ADDIN_SCHEMA_CHEMIN_FORMATER = 16,
    ADDIN_INDEX_PROG_COLONNES_PREPARER = 17,
    ADDIN_COMB_PROG_COLONNES_PREPARER = 18,
    ADDIN_INDEX_EQUIVALENT_EXISTE = 19,
    ADDIN_INTEGRITE_VERIFIER_DLG = 20,
    ADDIN_FK_GENERER = 21,
    ADDIN_PROCESS_DB_ERROR = 22,
    ADDIN_PROG_PREPARE_GET = 23,
    ADDIN_SCHEMA_RACINE_GET = 24,
    ADDIN_SCHEMA_COURANT_GET = 25,
    ADDIN_COLL_FERMER = 26,
    ADDIN_COLL_VALEUR_TEXTE = 27,
    ADDIN_COLL_OUVRIR = 28,
    ADDIN_RIEN = 29,
    ADDIN_INTEGRITE_DERIVES = 30,
    ADDIN_INTEGRITE_COMBINAISONS = 31,
    ADDIN_INTEGRITE_DEPENDANCES = 32,
    ADDIN_INTEGRITE_CONNECTEURS = 33,
    ADDIN_VERIF_CONTEXTE_INIT = 34,
    ADDIN_INTEGRITE_PROGS_PREPARER = 35,
    ADDIN_SCHEMA_NOTATION_APPLIQUER = 36,
    ADDIN_NB_SERVICES = 38,
};

using addins_alloc_fn = int (*)(contexte_module* ctx, addin_bloc* bloc, int32_t version);
using addins_main_fn = void (*)(contexte_module* ctx, fen_repres* fenetre, addin_bloc* bloc);
using addins_dealloc_fn = void (*)(contexte_module* ctx, addin_bloc* bloc);
