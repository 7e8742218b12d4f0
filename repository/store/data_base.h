/*
** repository/store/data_base.h  --  repository databases: the handle, creation, release, switch
**
** A repository database (`bd_base`) is the handle through which the API and
** the program reach one engine database: in memory (opened through the
** module VQ on RAM) or shared through a relational database (XVQ).  Several
** may be open; one is current, and every export makes its database current
** first (data_base_switch), which also switches the meta-model when the
** database was made under another one.
**
** Creation and release are the default handlers of traps 38 and 39, so that
** the program can hook both.  This layer also adapts each loaded meta-model to
** the engine (its load, unload and switch hooks), stamps new occurrences, and
** registers the library's physical layer at bd_init.
**
** Interface:  bd_base, bd_creation, data_base_creer, dbase_creer,
**             dbase_liberer, data_base_liberer, data_base_switch, data_base_switch_meta,
**             data_base_cellule, data_base_abort,
**             data_base_courante, data_base_meta_load, data_base_meta_unload,
**             data_base_meta_switch, data_base_close_all_trans, ts_generer, db_creer_alloc_init,
**             db_creer_alloc_begin, db_creer_alloc_end, ph_bd_init, ph_bd_exit,
**             BD_TAILLES_TYPES
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/db.h"
#include "repository/store/meta_module.h"

#include <cstdint>

struct meta_lien;
struct bd_base;

/* What the caller asks of a new database.  Zeroed when the caller gives none. */
struct bd_creation {
    db_requete requete;             /* the engine modules' part */
    uint16_t cache;                 /* 1: save the graph cache when none was loaded */
    char fichier_cache[32];         /* the graph cache file of the meta-model */
    const char* source;             /* data-source name of a shared repository */
    uint16_t connexion_seule;       /* open a connection only (data upgrade check) */
    void* rappels;                  /* the storage callbacks of a shared database */
    bd_base* base;                  /* the handle being made; the engine database points back to it */
};

/* The meta records each database keeps at hand. */
struct bd_base_pm {
    meta_comp* projet;              /* 1200 */
    meta_comp* represent;           /* 2100 */
    meta_comp* repres_velq;         /* 1100 */
    meta_comp* caracter_cplt;       /* 3000 */
    meta_comp* val_car_cplt;        /* 3100 */
    meta_attr* le_caracter_cplt;    /* 3103 of val_car_cplt */
    meta_attr* le_choix;            /* 3108 of val_car_cplt */
    meta_attr* valeur;              /* 3102 of val_car_cplt */
    meta_attr* est_diagramme;       /* 1125 of repres_velq */
    meta_attr* le_repres_velq_su;   /* 22946 of repres_velq, under any tool */
    meta_attr* le_role;             /* 2145 of represent */
    meta_attr_uniq* uniq_le_role;   /* the universal "le_role" */
};

/* A repository database.  A base-library block ("BDAS"); the regions reserved
** with db_creer_alloc_begin follow it. */
struct bd_base {
    contexte_module* ctx;           /* the creator's module context */
    char source[244];               /* data source of a shared repository; empty in memory */
    db_contexte* bd;                /* current engine context (a transaction level replaces it) */
    db_contexte* racine;            /* the engine database's own context */
    db_contexte* trans_echec;       /* named transactions: the failed context */
    uint32_t nom_attente;           /* named transactions: the pending name */
    meta_modele* meta;              /* the meta-model it was made under */
    hmem log_erreurs, log_avertissements;
    uint32_t partage;               /* 0 for a database in memory */
    uint32_t tache_refresh;         /* the refresh task of a shared database */
    uint32_t refresh_attente;       /* 1 when a refresh is due */
    uint32_t trans_rejeu, trans_profondeur, trans_compteur, trans_etat;
    db_contexte* trans_contexte_echec;
    hmem dirty[2];
    bd_base_pm pm;
    meta_lien* lien;                /* the binding of the meta-model to the engine */
    struct bd_occ_etat* occ;        /* dynamic attributes, scratch words, dirty set (repository/api/bd_attr_*) */
    void** regions;                 /* the region pointers; the regions follow them */
    uint32_t nb_regions;
    char* region_precedente;        /* db_creer_alloc_end: the last region placed */
    uint32_t region_courue;         /* and its size */
    hmem h_propre;
};

/* Frees a database's occurrence state (repository/api/bd_attr_etat.cpp). */
void bd_occ_liberer(bd_base* base);

/* ---- creation, release, current database ---- */

/* Creates a database under `meta` (null: the current meta-model) through the
** trap 38 handler.  `partage` is 0 for a database in memory.  Null when the
** handler made none, or for a creation that only asked for a connection. */
bd_base* data_base_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation);
/* The default trap 38 and 39 handlers. */
bd_base* dbase_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation);
/* Answers the database current afterwards (null when none is left).  A failure of
** the engine close is raised once the handle is gone; a lost connection's is not. */
bd_base* dbase_liberer(bd_base* base);
/* Releases through the trap 39 handler, as callers do. */
bd_base* data_base_liberer(bd_base* base);
/* The cell that holds the caller's current database: the one the program
** gave at bd_init, else the context's own. */
inline bd_base** data_base_cellule(bd_contexte* bd)
{
    return bd->cellule_courante ? bd->cellule_courante : &bd->courante;
}
/* data_base_switch when the library is not initialised (raises) or the
** database was made under another meta-model than the current one. */
bd_base* data_base_switch_meta(bd_base* base);
/* Makes the database current; answers the previous one.  Null changes nothing
** and answers null.  Inline: every export runs it first, and it is a store
** and a compare unless the meta-model changes. */
inline bd_base* data_base_switch(bd_base* base)
{
    if (!base) return nullptr;
    bd_contexte* bd = bd_contexte_ou_nul(base->ctx);
    if (!bd || (base->meta && base->meta != bd->meta_courant)) return data_base_switch_meta(base);
    bd_base** c = data_base_cellule(bd);
    bd_base* avant = *c;
    *c = base;
    return avant;
}
/* A fatal abort: rolls back what shared databases have open in their storage
** and forgets the current database; nothing when none is current. */
void data_base_abort(contexte_module* ctx);
/* The current database of the caller, or null. */
bd_base* data_base_courante(contexte_module* ctx);
/* The open databases, in creation order. */
uint32_t data_base_nb(contexte_module* ctx);
bd_base* data_base_de(contexte_module* ctx, uint32_t i);

using bd_trap_creer = bd_base* (*)(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation);
using bd_trap_liberer = bd_base* (*)(bd_base* base);

/* The task that closes what transactions are left open (started at bd_init,
** stopped at bd_exit): idle only; each run rolls back the open transactions
** of every database, from the last to the first, carries out the pending
** refreshes, and goes over them again while a pass met a pending refresh; a
** refresh that finds its connection lost releases that database first. */
struct task_rec;
intptr_t data_base_close_all_trans(task_rec* tache, int32_t commande, const intptr_t* args);

/* ---- the meta-model hooks ---- */

meta_modele* data_base_meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                                 const meta_global* globaux);
void data_base_meta_unload(contexte_module* ctx, meta_modele* mm);
meta_modele* data_base_meta_switch(contexte_module* ctx, meta_modele* mm);

/* The sizes the engine stores the 31 value types in, by type table order. */
extern const uint16_t BD_TAILLES_TYPES[31];

/* The trigger lists' room per concept and per attribute (trig_read points at one). */
struct bd_ext_comp {
    hmem listes[3];
};
struct bd_ext_attr {
    hmem listes[4];
};

/* ---- time stamps and reserved regions ---- */

/* 8 bytes: today's packed date, then a counter that wraps at 65536. */
struct bd_ts {
    uint32_t date;
    uint32_t nombre;
};
bd_ts ts_generer(contexte_module* ctx);

void db_creer_alloc_init(contexte_module* ctx, uint32_t* numero);
/* Reserves `taille` bytes in every database created afterwards; answers the region's number, from 1. */
uint32_t db_creer_alloc_begin(contexte_module* ctx, uint32_t* numero, uint32_t taille);
void* db_creer_alloc_end(bd_base* base, uint32_t numero, uint32_t taille);

/* ---- the layer's init and exit, from bd_init and bd_exit ---- */

void ph_bd_init(contexte_module* ctx);
void ph_bd_exit(contexte_module* ctx);
