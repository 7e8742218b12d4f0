/*
** modeller/tools/structures/udf.h  --  migration between user-defined fields and physical descriptors
**
** Older models kept a target DBMS's physical options as user-defined fields
** (`caracter_cplt` definitions with a `val_car_cplt` per occurrence); newer
** ones hold them in physical concepts and descriptors.  One mapping list per
** target family drives both directions: 0 turns the fields into descriptors
** and deletes the definitions, 1 writes the descriptors back as fields when a
** model is saved for an older format.  The target-specific rows go to the
** caller's handlers.
**
** Interface:  udf_migration_params, udf_cible_dlg, udf_cible_dlg_proc, udf_migrer_exec,
**             udf_definition_creer, udf_cible_get, UDF_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

enum : uint32_t {
    UDF_VERS_DESCRIPTEURS = 0, UDF_VERS_CHAMPS = 1,
    UDF_LISTE_CIBLES = 21470, UDF_LISTE_MESSAGES = 21481, UDF_DLG_MIGRER = 21491, UDF_DLG_SAUVER = 21492,
    UDF_AUCUNE_CIBLE = 1000,
};

/* A row kind the caller handles: (project, the target number, the delimiter);
** it reads the rest of its row by continuing str_tok with no new text. */
struct udf_genre_entree {
    uint32_t genre;
    void (*traiter)(const ii* projet, uint32_t* cible, const char* delimiteur);
};
/* Supplies an occurrence a link misses: (out occurrence, the occurrence without it). */
struct udf_lien_entree {
    const meta_comp* comp;
    void (*creer)(ii* sortie, const ii* occ);
};
/* Stores a field's text into an attribute itself (direction 0). */
struct udf_convertisseur_entree {
    const meta_attr* attr;
    void (*convertir)(const ii* occ, const meta_attr* attr, const char* texte);
};
/* Writes an attribute's value as the field's text (direction 1); `texte` holds 241 bytes. */
struct udf_inverse_entree {
    const meta_attr* attr;
    void (*convertir)(const ii* occ, const meta_attr* attr, const bd_valeur* valeur, char* texte);
};

struct udf_migration_params {
    uint32_t cible;                                 /* target number */
    uint32_t liste;                                 /* the mapping list */
    uint32_t nb_genres;
    const udf_genre_entree* genres;
    uint32_t nb_liens;
    uint32_t nb_convertisseurs;
    const udf_lien_entree* liens;
    const udf_convertisseur_entree* convertisseurs;
    uint32_t nb_inverses;
    const udf_inverse_entree* inverses;
};

/* The target of a migration: 1 when confirmed, 0 when cancelled (the
** target is then UDF_AUCUNE_CIBLE).  Mode 0 is Tools > User Defined Fields
** Migration, mode 1 the save for an older format. */
int udf_cible_dlg(int mode, bd_base* base, const ii* projet, uint32_t* cible);
int udf_cible_dlg_proc(fenetre dlg, fen_evt* e);
/* Runs the mapping list in one named transaction. */
void udf_migrer_exec(uint32_t direction, bd_base* base, const ii* projet, const udf_migration_params* p);
/* A new definition of field `nom` for the concept, with the next sequence. */
void udf_definition_creer(bd_base* base, ii* sortie, const ii* projet, const meta_comp* comp, const char* nom);
/* The ROOT ID of the target system's number; supported 1 for the families
** that have a mapping list, else 2 (DB2) with supported 0. */
uint32_t udf_cible_get(bd_base* base, const ii* sgbd, int* supporte);
