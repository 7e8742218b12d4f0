/*
** repository/api/bd_contexte.h  --  the repository context: what the library keeps per caller
**
** `bd_init` makes one context per caller and hangs it on the caller's module
** context (contexte_module::bd); every export reaches it from there.  Each
** area belongs to one module of the library, named beside it; a module adds
** its fields to its own area.  The record is plain data, allocated zeroed.
**
** Inside the library only: callers use bd.h.
**
** Interface:  bd_contexte, bd_contexte_de, bd_contexte_ou_nul, bd_contexte_absent, bd_trap_vecteur,
**             bd_progress_etat, bd_meta_type_champ, bd_meta_classe, bd_meta_champ,
**             bd_trans_hooks, bd_trap_poser, ph_bd_dummy
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/store/meta_module.h"

#include <cstdint>

struct bd_base;
struct bd_programme;
struct db_noyau;
struct db_module;

/* A repository trap handler, stored untyped: each code has its own shape (bd.h). */
using bd_trap_proc = void (*)();

constexpr int BD_NB_TRAPS = 45;          /* codes 0 to 44 */
constexpr int BD_NB_CELLULES_TRAP = 23;  /* codes that have a current handler */

/* The registrations of one trap code, in order (a base-library vector of
** bd_trap_entree rows) and the handler that was current before the first. */
struct bd_trap_vecteur {
    hmem entrees;
    bd_trap_proc base;
};

/* ---- the static schema of the meta-model image ------------------------- */

struct bd_meta_classe;

/* One field type (0 to 16). */
struct bd_meta_type_champ {
    uint32_t taille;            /* bytes in the image */
    uint32_t taille_memoire;    /* bytes in the record in memory */
    const char* nom;
};

/* One field of a meta class. */
struct bd_meta_champ {
    uint8_t type;               /* field type, 0 to 16 */
    uint8_t cible;              /* target table of a reference field, else 0 */
    uint8_t liste_filtree;      /* a list whose entries pass or fail the tool filter */
    uint16_t offset;            /* byte offset in the record in memory */
    const bd_meta_classe* classe;
    const char* nom;
};

/* One meta class (record table). */
struct bd_meta_classe {
    const bd_meta_champ* premier;   /* its first field */
    uint8_t nb_champs;
    uint8_t index;                  /* table index, 0 to 39 */
    uint16_t offset_tool_filter;    /* offset of `tool_filter` in memory; 0 when it has none */
    const char* nom;
};

/* ---- progress and wait ------------------------------------------------- */

enum : uint32_t {
    BD_PROG_EMPRUNTEE = 0x01,   /* a progress window was open when this progress began */
    BD_PROG_FENETRE = 0x02,     /* this progress opened its window */
    BD_PROG_ANIMATION = 0x04,   /* the window is indeterminate */
    BD_PROG_JAUGE = 0x08,       /* the window is a gauge */
    BD_PROG_ANNULABLE = 0x10,   /* the user may cancel */
    BD_PROG_ANNULE = 0x20,      /* the user cancelled */
    BD_PROG_CURSEUR = 0x80,     /* the progress set the busy cursor */
};

struct bd_progress_etat {
    uint32_t tache;             /* the task running the indicator; 0 when idle */
    uint32_t delai;             /* ms after the start before the window may open */
    uint32_t temps;             /* ms of the start; idle: of the last message pump */
    uint32_t texte;             /* string id below 0x10000, else list * 0x10000 + index */
    uint32_t profondeur;        /* nested brackets */
    uint32_t flags;             /* BD_PROG_* */
    uint32_t curseur_sauve;
    uint32_t total;             /* gauge steps; 0 indeterminate */
    uint32_t pas;               /* steps counted since the window last moved */
    uint32_t curseur_sql;       /* the cursor of long SQL waits */
    uint32_t attente_sauve;     /* the cursor before the nested busy cursor */
    uint32_t attente_profondeur;
};

/* ---- named transactions ------------------------------------------------ */

/* What the program and the image loader set for the end of a transaction
** (with the context's load flag).  The repair hook is one-shot: the end
** takes and clears it. */
struct bd_trans_hooks {
    void (*premiere_passe)(bd_base* base, void* arg);
    void* arg_premiere_passe;
    void (*journal)();                              /* after trap 43, when the log is not empty */
    void (*passe)();                                /* after every trigger pass */
    int (*reparer)(void* arg);                      /* nonzero: run the trigger passes again */
    void* arg_reparer;
    void (*avertir)(void* arg);                     /* warnings left by a commit; enables the domain repair */
    void* arg_avertir;
};

/* ---- the context ------------------------------------------------------- */

struct bd_contexte {
    hmem h_propre;
    contexte_module* ctx;                   /* back to the caller's module context */

    /* meta-model module (store/meta_module.cpp) */
    hmem meta_modeles;                      /* vector of meta_modele* */
    meta_modele* meta_courant;
    /* Changes whenever a meta-model image is made or freed, so that answers
    ** kept about records of the current one (bd_attribut_resoudre) never
    ** outlive them, even when a new image takes the same addresses. */
    uint32_t meta_serie;
    uint32_t tool_filter;                   /* set by the program (3) before it loads */
    meta_procedure meta_hooks[META_NB_HOOKS];

    /* meta-model schema (bd_meta_schema.cpp) */
    const bd_meta_type_champ* types_champ[META_NB_TYPES_CHAMP];
    const bd_meta_classe* meta_classes[META_NB_CLASSES];
    const bd_meta_champ* meta_champs[META_NB_CHAMPS];

    /* records of the current meta-model's `type` table, in table order */
    meta_type* types[31];

    /* databases (store/data_base_*.cpp) */
    hmem bases;                             /* vector of bd_base* */
    bd_base** cellule_courante;             /* the caller's current-database cell */
    bd_base* courante;                      /* the cell when the caller gave none */
    meta_procedure hooks_sauves[3];         /* load, unload, switch hooks that the database layer replaced */
    db_noyau* noyau;
    db_module* modules[5];                  /* RAM, VQ, RDBMS, X, XVQ */
    const struct bd_stockage* stockage;     /* the relational storage, as the shared repository's layer hands it (store/data_base_stockage.h) */
    uint32_t nb_regions;                    /* regions reserved in every new database */
    uint32_t taille_regions;
    uint16_t ts_compteur;                   /* time stamps */
    uint32_t nb_trans_ouvertes;             /* databases with an open engine transaction */
    uint32_t nb_refresh;                    /* databases with a refresh pending */
    uint32_t delai_refresh;                 /* seconds between refreshes of a shared database */
    uint32_t tache_fermeture;               /* the task that closes transactions at exit */
    hmem chunks;                            /* project-number rows (bd_ligne_projet, bd_chunk.cpp) */
    hmem bdhm;                              /* memory counters of value slots */

    /* occurrences and transactions (bd_occ*.cpp, ph_bd_*.cpp, bd_log_*.cpp) */
    uint32_t chargement;                    /* the image loader's transaction: load mode; links checked against their destination */

    /* traps (bd_trap.cpp) */
    bd_trap_proc traps[BD_NB_CELLULES_TRAP];
    bd_trap_vecteur vecteurs_trap[BD_NB_TRAPS];

    /* progress and wait (bd_progress*.cpp) */
    bd_progress_etat progress;

    /* named transactions (bd_log_*.cpp): the hooks the end of a transaction calls */
    bd_trans_hooks trans;

    /* triggers (bd_trig*.cpp): the chain being fired, for removals made meanwhile */
    hmem trig_chaine;
    int32_t trig_position;

    /* validation (bd_valider*.cpp): the trap-32 handler it chains to */
    bd_trap_proc valider_precedent;

    /* repository image (bd_sauver*.cpp, bd_charger*.cpp, bdls_*.cpp): one load or save at a time */
    struct bd_sauver_etat* sauvegarde;      /* the save running, null otherwise */
    struct bd_charger_etat* lecture;        /* the load running: what the bdls_ functions read */
    uint32_t image_permutee;                /* the last image read was written in the other byte order */
    uint32_t echange_dic;                   /* the program saves for the dictionary link (bd_sauver_dic) */
    uint32_t cvt_types[31];                 /* per type define - 1: the last load's answer to request 3 */
    /* query programs (bd_prog_*.cpp): the one under construction and the four standard ones */
    bd_programme* prog_construction;
    bd_programme* progs_standard[4];

    /* error display (bdut_erreur.cpp, bdut_nom.cpp): the five hooks, by kind */
    bd_trap_proc hooks_erreurs[5];

    /* the shared repository's active connection and its parameters (bdvq_*.cpp) */
    struct bdvq_etat* bdvq;
};

/* ---- for the library's own modules ------------------------------------ */

/* Makes `handler` the current handler of `code` without registering it: the
** library's own handlers, which every registration chains to. */
void bd_trap_poser(contexte_module* ctx, int32_t code, bd_trap_proc handler);
/* The handlers of the library's codes that have nothing to do, one per call
** shape, so that a trap is never called through a pointer of another type:
** the transaction codes take the database, the lock code a chunk and a mode. */
struct bd_base;
struct ii;
void ph_bd_dummy(bd_base* base);
void ph_bd_dummy_verrou(bd_base* base, const ii* chunk, uint32_t mode);

/* The caller's repository context, or null. */
inline bd_contexte* bd_contexte_ou_nul(contexte_module* ctx)
{
    return ctx ? static_cast<bd_contexte*>(ctx->bd) : nullptr;
}
/* bd_contexte_de when bd_init has not run: raises 256. */
[[noreturn]] void bd_contexte_absent(contexte_module* ctx);
/* The caller's repository context; raises 256 when bd_init has not run.
** Inline: nearly every export asks, and the context is there. */
inline bd_contexte* bd_contexte_de(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd) bd_contexte_absent(ctx);
    return bd;
}
