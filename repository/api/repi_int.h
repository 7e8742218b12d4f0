/*
** repository/api/repi_int.h  --  private to the value interface (repi_*.cpp)
**
** A connector path is compiled once, when the tables are built, into a plan
** of at most four operations over occurrences; an enumeration walks the plan
** with backtracking, one occurrence enumeration open per level.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/repi.h"

#include <string_view>

/* The operations of a plan. */
enum : uint32_t {
    REPI_OP_JOIN = 1,            /* the occurrences a link (or its universal attribute) leads to */
    REPI_OP_SJOIN = 2,           /* the owner's occurrences through a collection, in its order */
    REPI_OP_ROLE = 3,            /* a role link, kept only when its type names the concept */
};

struct repi_op {
    uint32_t genre;              /* REPI_OP_* */
    const void* meta;            /* the link or universal attribute, or the collection */
    const meta_attr* type_role;  /* REPI_OP_ROLE: the attribute that holds the target's concept number */
    uint32_t numero;             /* REPI_OP_ROLE: the concept number kept */
};

constexpr uint32_t REPI_PAS_MAX = 4;

struct repi_plan {
    hmem propre;                 /* the block that holds the plan (tag "REPI") */
    uint32_t nb;
    repi_op ops[REPI_PAS_MAX];
};

/* Compiles a connector path entry into a new plan; raises REPI_ERR_CHEMIN. */
repi_plan* repi_plan_construire(contexte_module* ctx, const repi_entree& entree, const void* metas);
void repi_plan_liberer(contexte_module* ctx, repi_plan* plan);

/* Raises `code` again with the message of list 1820 naming the word, its
** kind ("ATTR" or "CONN") and the concept of `occ`. */
[[noreturn]] void repi_erreur(contexte_module* ctx, int32_t code, const char* genre, const char* nom, bd_base* db,
                              const ii* occ);

/* Query programs held by the tables: run for one value, or enumerated. */
void repi_prog_lire(bd_base* db, bd_programme* p, ii* occ, bd_valeur* sortie);
void* repi_prog_debut(bd_base* db, bd_programme* p, ii* occ, ii* sortie);
int repi_prog_suivant(void* run);
void repi_prog_fin(void* run);
void repi_prog_liberer(contexte_module* ctx, bd_programme* p);

/* ---- user-defined properties (repi_udf.cpp) ---- */

/* The project that holds an occurrence (up its owner links). */
void repi_udf_projet(bd_base* db, const ii* occ, ii* projet);
/* The definition of property `nom` of concept `comp` in the project, created
** when missing and `creer` is set; 1 when `sortie` holds one. */
int repi_udf_definition(bd_base* db, const ii* projet, const meta_comp* comp, const char* nom, ii* sortie, int creer);
/* Sets the property's value for `occ` as an identifier; an empty text removes it. */
void repi_udf_ecrire(bd_base* db, const ii* definition, const ii* occ, const char* texte);
