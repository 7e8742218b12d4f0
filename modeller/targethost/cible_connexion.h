/*
** modeller/targethost/cible_connexion.h  --  the Target System Plug-In's one live database connection
**
** Synchronisation, reverse engineering and the extraction-script dialogs
** read the database through one connection of the SQL call layer, kept for
** the whole run: made through the driver manager's data-source choice
** ("DSN=\VQANY"), or handed over by a caller that opened its own (tests,
** libraries that reverse through their own connection).  Which target
** system the connected database is, the outside connection library says;
** without it the user picks the target in the wizards.
**
** Interface:  cible_connexion_rec, cible_connexion, cible_odbc_connecter,
**             cible_odbc_connecter_chaine, cible_deconnecter, cible_est_connecte,
**             cible_connexion_poser, cible_connexion_get, conn_lib_init,
**             cible_connexion_dlg_executer
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/sql/dc.h"

#include <cstdint>

/* The connection record: one for the program. */
struct cible_connexion_rec {
    sql_env* environnement;          /* null when not connected */
    sql_connexion* connexion;        /* non-null means "connected" */
    char serveur[33];
    char utilisateur[33];
    char base[33];
    char base_courante[129];         /* the database chosen for reverse and extraction */
    int32_t (*entree_lib)(contexte_module* ctx, void* connexion);   /* zoq_con_init_sgbd, once bound */
    void* lib;
    int32_t possedee;                /* 0: a caller's connection, which disconnecting only forgets */
};

cible_connexion_rec& cible_connexion();

/* Drops the current connection, then connects through the data-source
** choice (the driver manager prompts).  1 when connected, 0 when the user
** cancelled; SQL errors are raised after the partial connection is freed. */
int cible_odbc_connecter();
/* The same with a given connection string and completion mode. */
int cible_odbc_connecter_chaine(const char* chaine, uint16_t completion);

/* Disconnects and frees what this program opened; clears the names. */
void cible_deconnecter();
int cible_est_connecte();

/* Makes a connection opened elsewhere the active one (the current one is
** dropped first); the names are read from it.  With `posseder` 0 the caller
** keeps it: disconnecting forgets it without closing it. */
void cible_connexion_poser(sql_env* env, sql_connexion* c, int posseder);
sql_connexion* cible_connexion_get();

/* The target number of the connected database, or -1 (after the message
** that the connection library is not installed, when it is absent). */
int32_t conn_lib_init();

/* Dialog 21679 "Target system connection"; with `verifier`, a connection
** whose target system cannot be told or whose library refuses it is
** dropped.  1 when the connection changed. */
int cible_connexion_dlg_executer(int verifier);
