/*
** modeller/tools/foreignkeys/cles_etrangeres.h  --  Foreign Keys > Generate, Delete, Update Descriptors
**
** A schema's foreign keys are derived from its connectors: one combination of
** category 1 per key-carrying child direction, one migrated column per column
** of the parent's primary key, the migrated columns placed in the child keys
** that depend on them, then the choice columns and the copies of the
** connectors that derive all columns.  Deletion takes away what generation
** made (all of it, or what is no longer valid); the descriptor update copies
** the primary-key columns' descriptors down the foreign-key chains.  Every
** run is one repository transaction: one Undo takes it back, and Evaluate
** Impact shows its report before anything is kept.
**
** The passes work on the current database (data_base_switch); the commands
** make the window's database current themselves.
**
** Interface:  fk_options, fk_options_get, fk_dlg, fk_generer, fk_generer_silencieux, fk_generer_schema,
**             fk_generer_executer, fk_transaction_debut, fk_transaction_fin, fk_rapport, FK_R_*,
**             fk_generer_passe, fk_combinaison_creer, table_cle_primaire_trouver,
**             fk_colonne_null_calculer, choix_colonnes_generer, copies_generer, copie_source_completer,
**             fk_supprimer_dlg, fk_supprimer_mode_get, fk_supprimer_tout, fk_supprimer_partiel,
**             fk_colonne_supprimer, fk_membre_supprimer, fk_visiteur, fk_descripteurs_cases,
**             fk_maj_dlg, fk_maj_descripteurs, fk_maj_executer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

struct fen_repres;
struct es_flux;
struct fk_rapport;

/* ---- Foreign Keys > Generate ---------------------------------------------- */

/* Modes of generation. */
enum : int32_t { FK_COMPLET = 0, FK_PARTIEL = 1, FK_PARTIEL_ORPHELINES = 2 };
/* Buttons of dialog 21403 (also the run's command). */
enum : int32_t { FK_GENERER = 1, FK_ANNULER = 2, FK_EVALUER = 11 };

/* What dialog 21403 shows and answers; the remembered choices live in one
** record for the program's life. */
struct fk_options {
    int32_t mode_sous_schema = FK_PARTIEL_ORPHELINES;   /* a schema with a super-schema */
    int32_t mode_schema = FK_PARTIEL;                    /* a schema without one */
    int32_t ordre_defaut = 1;                            /* "Use default order for dependent keys" */
    int32_t orphelines_base = 0;                         /* "Set orphan keys as base columns" */
};
fk_options* fk_options_get();

struct fk_dialogue {
    int32_t resultat = FK_ANNULER;
    int32_t mode = FK_PARTIEL;
    int32_t ordre_defaut = 1;
    int32_t orphelines_base = 0;
};
/* Dialog 21403 over `parent`, opened on `d`'s values; the button in d->resultat. */
int32_t fk_dlg(fenetre parent, fk_dialogue* d);

/* The menu command (3329) and add-in slot 21; nothing for a null record. */
void fk_generer(fen_repres* f);
/* The NewEra work mode's run: no dialog, no report. */
void fk_generer_silencieux(fen_repres* f, int32_t mode);
/* The Synon/2E import's run: the generation pass alone; 1 when ending the
** transaction failed and process_db_error reported it. */
int fk_generer_schema(const ii* schema);
/* One run on the window's schema: `rapport` an open report stream or null;
** `commande` FK_GENERER or FK_EVALUER.  Raises what the run raised, the
** model as before. */
void fk_generer_executer(fen_repres* f, es_flux* rapport, int32_t mode, int32_t ordre_defaut, int32_t orphelines_base,
                         int32_t commande);

/* The foreign-key tools' transaction (nested, without a name). */
void fk_transaction_debut();
/* 0 when it committed; 1 when the end failed and process_db_error reported
** it (the changes are rolled back); other errors are raised. */
int fk_transaction_fin();

/* What a run records for its report: kinds of string list 21404. */
enum : uint32_t {
    FK_R_COLONNE_SUPPRIMEE = 0, FK_R_COLONNE_AJOUTEE = 1, FK_R_CLE_SUPPRIMEE = 2, FK_R_CLE_AJOUTEE = 3,
    FK_R_CLE_CHANGEE = 4, FK_R_COLONNE_BASE = 5,
};
/* Notes an occurrence under a kind; nothing without a report. */
void fk_rapport_noter(fk_rapport* r, const ii* occ, uint32_t genre);

/* ---- the derivation ------------------------------------------------------- */

/* One generation pass over the schema, inside the caller's transaction;
** `garder_ordre` 1 keeps the member order of keys that had migrated members. */
void fk_generer_passe(fk_rapport* r, const ii* schema, int32_t garder_ordre);
/* The foreign key of a direction, made when missing: 1 with it, 0 when the
** parent has no primary key (or the end of the creation failed, reported). */
int fk_combinaison_creer(ii* sortie, const ii* direction);
/* The table's primary key: 0 with it, 1 (and a null key) when it has none. */
int table_cle_primaire_trouver(const ii* table, ii* sortie);
/* A foreign-key column's "null value possible" from its foreign keys' directions. */
void fk_colonne_null_calculer(const ii* colonne, const ii* combinaison);

/* The choice pass and the copy pass that end a generation pass. */
void choix_colonnes_generer(fk_rapport* r, const ii* schema);
void copies_generer(fk_rapport* r, const ii* schema);
/* The copy source of a child direction, found or made, holding every column of the parent. */
void copie_source_completer(const ii* schema, const ii* parent, const ii* direction, ii* sortie);

/* ---- Foreign Keys > Delete ------------------------------------------------ */

/* The menu command (3330): dialog 21404, then the chosen pass. */
void fk_supprimer_dlg(fen_repres* f);
/* The remembered choice: 0 Complete, 1 Partial. */
int32_t* fk_supprimer_mode_get();
void fk_supprimer_tout(fk_rapport* r, const ii* schema);
void fk_supprimer_partiel(fk_rapport* r, const ii* schema, int32_t garder_orphelines, int32_t orphelines_base);
void fk_colonne_supprimer(fk_rapport* r, const ii* colonne);
void fk_membre_supprimer(fk_rapport* r, const ii* membre);

/* ---- Foreign Keys > Update Descriptors ------------------------------------ */

/* The integrity verification's visitor: called once per foreign-key membership
** whose root column is found. */
struct fk_visiteur {
    uint32_t compte;
    void* reserve;
    void (*rappel)(const ii* colonne, const ii* racine, fk_visiteur* v);
};
/* The eleven rows' check states, remembered for the program's life. */
int32_t* fk_descripteurs_cases();
/* Dialog 21405: FK_GENERER (Update), FK_EVALUER (Evaluate Impact) or FK_ANNULER. */
int32_t fk_maj_dlg(fenetre parent);
/* The menu command (3331). */
void fk_maj_descripteurs(fen_repres* f);
/* With a visitor: the walk for the integrity verification; without: the
** update on the schema with the remembered rows, as Update (FK_GENERER) or
** Evaluate Impact (FK_EVALUER).  Works on the schema's database. */
void fk_maj_descripteurs(const ii* schema, fk_visiteur* visiteur, int32_t commande = FK_GENERER);
