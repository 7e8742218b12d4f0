/*
** repository/api/bdvq.h  --  the shared repository: its one active connection, its errors and refresh
**
** The program keeps at most one connection to a repository stored in a
** relational database.  Everything the user sees of it (the connection,
** refresh interval and usage dialogs, the messages of the storage's
** refusals) is opened by the library over
** the program's own templates and texts.
**
** Interface:  bdvq_connexion_params, bdvq_maj_requete, bdvq_err_handlers, bdvq_connexion_active_assigner,
**             bdvq_connexion_active_liberer, bdvq_connexion_get, bdvq_chunk_connexion_existe,
**             bdvq_refresh, bdvq_refresh_dlog, bdvq_process_db_error, connect_exec, usage_exec,
**             refresh_exec, bdvq_chaine_valeur, bdvq_version_refusee, bdvq_tables_inaccessibles,
**             bdvq_chunk_deja_verrouille, bdvq_donnees_mettre_a_jour,
**             apm_requete, bdvq_action_proj_mod, action_proj_mod_exec, trig_apm
*/
#pragma once

#include "repository/api/bd.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"

#include <cstdint>
#include <string>
#include <vector>

/* What the program hands over before its first connection. */
struct bdvq_maj_requete;
using bdvq_maj_proc = int (*)(int phase, bdvq_maj_requete* requete);
struct bdvq_connexion_params {
    char version_donnees[32];       /* the application's data version; empty: nothing to upgrade */
    bdvq_maj_proc mettre_a_jour;    /* the program's model upgrade, or null */
    char produit[32];               /* the product that owns the models this program edits */
};
/* What the upgrade procedure receives (phase 2), for one project or model. */
struct bdvq_maj_requete {
    const ii* projet;               /* null for a model */
    const ii* modele;               /* null for a project */
    const char* version;
    bd_base* base;
    contexte_module* ctx;
};

/* A caller's own handlers of codes 272, 282 and 283; a null slot keeps the
** library's.  Each receives the record's stream. */
using bdvq_err_proc = void (*)(contexte_module* ctx, int32_t code, es_flux* flux);
struct bdvq_err_handlers {
    es_flux* flux;                  /* where the error log goes, or null: a window of its own */
    bdvq_err_proc journal, verrou, conflit;
};

/* Codes of the shared repository's refusals (with 272 and 284 of bd.h). */
enum : int32_t {
    BDVQ_ERR_CONFLIT = 283,
    BDVQ_ERR_SUPPRESSION = 286,
    BDVQ_ERR_CONNEXION = 287,
    BDVQ_ERR_INTERBLOCAGE = 289,
};

/* Makes a connection the active one (the connection dialog first when there
** is one already); nonzero when the active connection changed.  The first
** call keeps `params` for the process. */
int bdvq_connexion_active_assigner(contexte_module* ctx, const bdvq_connexion_params* params);
/* Releases the active connection (trap 39) and forgets it. */
int bdvq_connexion_active_liberer(contexte_module* ctx);
bd_base* bdvq_connexion_get(contexte_module* ctx);
/* 1 when the active connection holds at least one project. */
int bdvq_chunk_connexion_existe(contexte_module* ctx);
/* Reloads what other connections changed (a rollback with refresh). */
void bdvq_refresh(contexte_module* ctx);
/* The "Refresh Interval" dialog, on the active connection. */
void bdvq_refresh_dlog(contexte_module* ctx);
/* Shows a repository error the user must know of and rolls the current
** database back with a refresh, handled or not: 1 when shown, 0 when the
** caller must raise the error again.  `handlers` may be null. */
int bdvq_process_db_error(contexte_module* ctx, int32_t code, const bdvq_err_handlers* handlers);

/* The dialogs' procedures (templates 503, 504, 502). */
int connect_exec(uint32_t dlg, fen_evt* e);
int usage_exec(uint32_t dlg, fen_evt* e);
int refresh_exec(uint32_t dlg, fen_evt* e);

/* The value of `cle` in a connection string of "key=value" pairs separated
** by ";": keys and values trimmed, keys in any case, the first one found. */
std::string bdvq_chaine_valeur(const char* chaine, const char* cle);

/* The refusals shown while connecting and locking. */
void bdvq_version_refusee(contexte_module* ctx);
/* `noms`: the tables that cannot be reached, separated by NULs, ended by an empty one. */
void bdvq_tables_inaccessibles(contexte_module* ctx, const char* noms);
void bdvq_chunk_deja_verrouille(bd_base* base, const ii* chunk);
/* Called by the creation of a shared database whose data are due for an
** upgrade (`permis`: whether the user may upgrade): 1 upgraded, 0 not. */
int bdvq_donnees_mettre_a_jour(bd_base* base, uint32_t datum, uint16_t permis);

/* ---- the project and model browser (bdvq_navigateur.cpp) ---- */

/* What the browser hands the chosen occurrence (null with no choice) to;
** nonzero when done, 0 to reopen the browser on the same choice. */
using apm_action_proc = int (*)(const ii* occ, int zero, hmem options);
/* Fills `enfants` with the schemas shown under a model or the sub-schemas of a schema. */
using apm_enfants_proc = void (*)(bd_base* base, const ii* occ, std::vector<db_objet>* enfants);

/* Level flags of a request. */
enum : uint32_t {
    APM_MODELES_OUVRABLES = 0x1,    /* models can be expanded (their schemas shown) */
    APM_PROJETS_OUVRABLES = 0x2,    /* projects can be expanded (their models shown) */
    APM_MODELES_OUVERTS = 0x4,      /* models expanded at once */
    APM_PROJETS_OUVERTS = 0x8,      /* projects expanded at once */
};
/* Action kinds. */
enum : uint32_t { APM_OUVRIR = 1, APM_AJOUTER = 2, APM_SUPPRIMER = 3 };

/* What a command asks of the browser (every field not set stays 0). */
struct apm_requete {
    uint32_t sans_selection;        /* the action applies with nothing chosen (to the repository) */
    uint32_t projet;                /* the action applies to a project */
    uint32_t reserve1;
    uint32_t rester;                /* after a successful action the browser opens again */
    uint32_t niveaux;               /* APM_* level flags */
    db_objet preselection;          /* the occurrence selected at opening (set by the browser when it reopens) */
    char libelle_projet[30];        /* the action button's label on a project (and with nothing chosen) */
    char libelle_modele[30];        /* on a model or schema */
    apm_action_proc action;
    uint32_t genre;                 /* APM_OUVRIR, APM_AJOUTER, APM_SUPPRIMER */
    uint32_t liste_textes;          /* #0 the list's column title, #k the explanation of action kind k */
    fen_proc options_proc;          /* the Options dialog's procedure, or null (Options disabled) */
    int32_t options_modele;         /* its dialog template */
    uint32_t reserve2;
    apm_enfants_proc enfants;       /* or null: models and schemas show no children */
};

/* Runs the browser on the active connection until Cancel, or until an
** action succeeds when the request does not stay open: 1 when an action
** succeeded, 0 otherwise (no connection, cancelled). */
int bdvq_action_proj_mod(contexte_module* ctx, const apm_requete* requete);
/* The browser's dialog procedure (templates 500 and 505). */
int action_proj_mod_exec(fenetre dlg, fen_evt* e);
/* The browser's trigger: counts the projects and models created or destroyed while it runs. */
void trig_apm(trig_appel* appel);
