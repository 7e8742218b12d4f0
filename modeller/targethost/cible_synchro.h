/*
** modeller/targethost/cible_synchro.h  --  synchronisation of a schema with the database it describes
**
** Target System Plug-In > Synchronization compares a schema of the model
** with the physical schema (a reverse of the database, or a schema chosen
** among the open models) through the integration engine, with the
** physical side as the source.  Differences either update the model or
** become the delta list (descriptor word 180, the entry being written at
** word 195) from which the target's templates and the library's delta
** callbacks write the ALTER script "synchro.sql"; the report "synchro.txt"
** says what was done on each side.
**
** The run and the script are headless jobs; the wizard that drives them
** lives in its own file.
**
** Interface:  SYNCHRO_* option and class bits, synchro_choix, cible_synchro_assistant, cible_synchro_schema,
**             synchro_assistant_en_cours,
**             cible_synchro_comparer, cible_synchro_script, synchro_cmp_* (slots 14 to 22),
**             synchro_types_equivalents, synchro_apparier, synchro_etendues_normaliser,
**             ddl_occ_nom, synchro_check_nom_resoudre, CIBLE_UDF_CHECK
*/
#pragma once

#include "targets/common/cible.h"

#include "platform/base/gui/gui_types.h"

#include <vector>

struct fen_repres;

/* The user-defined field of columns that holds the names of their domain checks in the database. */
inline constexpr const char* CIBLE_UDF_CHECK = "VQ CHECK NAME";

/* Bits of the option word that synchronisation gives a meaning of its own. */
enum : uint32_t {
    SYNCHRO_OPT_VERS_BASE = 0x00000004,      /* default direction: update the database (a script) */
    SYNCHRO_OPT_EVALUER = 0x00000008,        /* evaluate only: nothing is applied */
    SYNCHRO_OPT_SCHEMA_CHOISI = 0x00000010,  /* the physical side is a schema of an open model */
    SYNCHRO_OPT_PAR_PROPRIETAIRE = 0x00100000, /* physical and model objects pair only under the same owner */
    SYNCHRO_OPT_SCRIPT_DU = 0x40000000,      /* the physical side must change */
    SYNCHRO_OPT_MODELE_CHANGE = 0x80000000,  /* the model was changed */
};
/* The library's option bits (options2) that synchronisation reads or sets. */
enum : uint32_t {
    SYNCHRO_OPT2_ETENDUES = 0x001,           /* normalise extents before comparing */
    SYNCHRO_OPT2_CLE_INDEX = 0x002,          /* a key's index is handled through its key */
    SYNCHRO_OPT2_INDEX_CLE3 = 0x004,         /* a created or dropped key's index only for index keys */
    SYNCHRO_OPT2_NOTICE_TABLE = 0x100,       /* set while classifying: a table's description changed */
    SYNCHRO_OPT2_NOTICE_COLONNE = 0x200,
    SYNCHRO_OPT2_AUTRE = 0x400,
};
/* Change classes of a delta entry's mask. */
enum : uint32_t { SYNCHRO_CLASSE_AUTRE = 0x80000000, SYNCHRO_CLASSE_NOM = 0x40000000, SYNCHRO_CLASSE_NOTICE = 0x20000000 };
constexpr uint32_t SYNCHRO_CLASSES = SYNCHRO_CLASSE_AUTRE | SYNCHRO_CLASSE_NOM | SYNCHRO_CLASSE_NOTICE;
/* Flag of an entry: the key's category changed. */
constexpr uint32_t SYNCHRO_DELTA_CATEGORIE = 0x1;

/* What the wizard's page 3 left out: concepts and descriptors unchecked. */
struct synchro_choix {
    std::vector<const meta_comp*> concepts_exclus;
    std::vector<const meta_attr*> descripteurs_exclus;
};

/* Target System Plug-In > Synchronization on a diagram window's schema, or on a schema. */
void cible_synchro_assistant(fen_repres* f);
void cible_synchro_schema(bd_base* base, const ii* schema, fenetre parent);
/* The wizard while it runs (its pages, for scripted tests). */
struct onglet_descripteur;
onglet_descripteur* synchro_assistant_en_cours();
/* The run on an opened driver: the physical side reversed (or the chosen
** schema of d->phys_db, d->phys_schema_ii with SYNCHRO_OPT_SCHEMA_CHOISI),
** paired, compared and reconciled; the report stream (d->synchro_report)
** is open.  1 when the integration ran to its end; errors are raised again
** after the clean-up. */
int cible_synchro_comparer(cible_descripteur* d, const synchro_choix* choix = nullptr);
/* The integration's end procedure: the physical section of the report, the
** delta list and the script. */
void cible_synchro_script(cible_descripteur* d);

/* Comparison services (slots 14 to 22): 1 when the attribute differs for synchronisation purposes. */
int32_t synchro_cmp_valeur(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_texte(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_entier_defaut0(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_entier_defaut1(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_sauf_mode3(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_via_lien(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_none(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_type(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
int32_t synchro_cmp_type_null(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d);
/* The domains of two occurrences have equivalent base types (names, or aliases of the open mapping). */
bool synchro_types_equivalents(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2);
/* The type-mapping list the type comparisons read while a run compares (0: names only). */
void synchro_alias_poser(hmem alias);

/* Pairing of the physical schema with the model's: each paired physical
** occurrence's ts_super takes the model occurrence's key. */
void synchro_apparier(cible_descripteur* d);
/* Physical extents equal to the model's in another unit take the model's value and unit. */
void synchro_etendues_normaliser(cible_descripteur* d);

/* Slot 32: the name of the current delta entry's object (its coded name, else its name), of the
** physical occurrence for a drop, of the model occurrence otherwise; "" without an entry. */
void ddl_occ_nom(cible_descripteur* d, char* sortie, int32_t taille);

/* Word 196: the physical project's field CIBLE_UDF_CHECK of columns, or null when it has none
** (nothing is created: a project never reversed has no check names to give). */
void synchro_check_nom_resoudre(cible_descripteur* d);
