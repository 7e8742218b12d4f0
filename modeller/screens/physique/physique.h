/*
** modeller/screens/physique/physique.h  --  the physical storage concepts: screens and consistency
**
** Databases, files, storage groups, tablespaces, partitions, sequences,
** procedures and the shared storage and block configurations of the
** target systems.  Their concepts answer the screens' questions (which
** pages, which operations), their triggers keep kinds and links in step,
** and the configurations push their values into the objects that use them.
**
** Interface:  physique_procedures_enregistrer, trig_bureau_init, ecran_physique_est,
**             pages_physiques_fermer, seq_ora_valid_num, zoq_table_fora_nb_parts_calc,
**             the concept dispatchers (zoq_obj_*, dez_obj_user, dez_obj_sous_struct),
**             the page procedures
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

/* Binds the procedures the meta-model names, before it loads. */
void physique_procedures_enregistrer();

/* The start-up triggers of the physical concepts: defaults of new
** occurrences, partitions of destroyed owners, configurations, and the
** kinds of partitions, files and procedures.  Once per run, after the
** meta-model is loaded. */
void trig_bureau_init();

/* 1 for the dialog numbers of the physical pages. */
int ecran_physique_est(int32_t dialogue);
/* Sends the close request to every open page window whose dialog number
** `quelles` accepts. */
void pages_physiques_fermer(bool (*quelles)(int32_t dialogue));

/* Character validator of the sequence numbers: nonzero accepts. */
int seq_ora_valid_num(contexte_module* ctx, const char* caractere);
/* The number of a table's partitions, a calculated attribute. */
uint32_t zoq_table_fora_nb_parts_calc(calc_requete* r);

/* Concept dispatchers (occurrence or null, message). */
int zoq_obj_tablespace(const ii* occ, intptr_t* message);
int obj_config_handler(const ii* occ, intptr_t* message);
int obj_cmd_cible_handler(const ii* occ, intptr_t* message);
int zoq_obj_part(const ii* occ, intptr_t* message);
int zoq_obj_file(const ii* occ, intptr_t* message);
int zoq_obj_database(const ii* occ, intptr_t* message);
int zoq_obj_sequence(const ii* occ, intptr_t* message);

/* The partition triggers the partition concept registers, and the
** primary-file trigger of the file concept. */
void trig_part_sequences_init();
void trig_fichier_primaire_init();

/* Page procedures. */
int databases_exec(fenetre page, fen_evt* e);
int db2_notice_db_exec(fenetre page, fen_evt* e);
int sql7_file_desc_exec(fenetre page, fen_evt* e);
int sql7_table_phys_exec(fenetre page, fen_evt* e);
int sql7_index_phys_exec(fenetre page, fen_evt* e);
int syb_database_desc_exec(fenetre page, fen_evt* e);
int syb_phys_desc_index_exec(fenetre page, fen_evt* e);
int parallelisme_exec(fenetre page, fen_evt* e);
int p11730_part_indx_ora_exec(fenetre page, fen_evt* e);
int p11712_contrainte_desc_exec(fenetre page, fen_evt* e);
int p11735_combinaison_desc_exec(fenetre page, fen_evt* e);
