/*
** repository/api/bd_prog_int.h  --  private: the compiled query program and its run
**
** A program is a header block (never moved once made, so that its address
** is the caller's handle) and a body block: the operations, then the value
** slots of the constants and the temporaries.  Its first run adds a run
** block that the later runs reuse: the enumerations, the condition stack,
** its save area, and where each variable lives with whether the run owns
** the value in it.  Nothing is allocated while a run steps.
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>

/* ---- the operation table ---- */

/* Operand kinds, 3 bits each in `genres`, operand 0 lowest. */
enum : uint32_t {
    BD_GENRE_ENTREE = 0,
    BD_GENRE_COMP = 1,
    BD_GENRE_ATTR = 2,
    BD_GENRE_COLL = 3,
    BD_GENRE_TYPE = 4,
    BD_GENRE_SORTIE = 5,
};
struct bd_op_desc {
    uint8_t nb;
    const char* nom;
    uint16_t genres;
};
extern const bd_op_desc bd_operations[BD_NB_OPERATIONS];
inline uint32_t bd_op_genre(int32_t code, uint32_t i) { return (bd_operations[code].genres >> (3 * i)) & 7u; }

/* ---- the program ---- */

enum : uint32_t {
    PROG_EN_COURS = 0x1,        /* a run is open */
    PROG_GARDE = 0x2,           /* kept by the caller */
    PROG_MAJ = 0x4,             /* it changes the repository */
    PROG_TRANS = 0x8,           /* it runs in a named transaction of its own */
};
/* Enumeration flags of an operation: the ii_enum flags it is walked with. */
enum : uint32_t {
    ENUM_TABLE = II_ENUM_COMP,
    ENUM_SJOIN = II_ENUM_COLL,
    ENUM_COLL = II_ENUM_COMP | II_ENUM_COLL,
    ENUM_ARRIERE = II_ENUM_ARRIERE,
    ENUM_OUTER = II_ENUM_NUL_SI_VIDE,
};
/* What an attribute operand turned out to be when the run started. */
enum : uint8_t { ATTR_AUCUN = 0, ATTR_META = 1, ATTR_UNIQ = 2, ATTR_CALC = 3 };

struct bd_operation {
    int32_t code;
    uint32_t profondeur;        /* conditions on the stack before it */
    uint32_t sauve;             /* its place in the save area (enumerating operations) */
    uint32_t flags_enum;        /* ENUM_*, 0 for an operation that does not enumerate */
    uintptr_t operandes[3];
    uint32_t enumere;           /* 1 when it is a choice point */
    int32_t precedent;          /* the enumerating operation before it, -1 when none */
    int32_t rang_enum;          /* its enumeration record */
    int32_t vars[3];            /* the variable of each operand (arguments, then temporaries), -1 */
    /* filled when a run starts */
    void* resolus[3];
    uint8_t genre_attr;
    const meta_comp* cache_comp;        /* a universal attribute: the last concept seen */
    const meta_attr* cache_attr;        /* and its attribute there */
};

/* One enumeration of a run. */
enum : uint8_t { ENUM_FERMEE = 0, ENUM_OUVERTE = 1, ENUM_NUL_DONNE = 2 };
struct bd_enum_run {
    ii_enum e;
    uint8_t etat;
};

/* Where a run is. */
enum : uint32_t { RUN_PRET = 0, RUN_ACTIF = 1, RUN_FINI = 2 };

struct bd_programme {
    hmem h_propre;
    bd_programme* copie;        /* the next copy, for runs that overlap */
    bd_programme* original;     /* the program a copy was made of (itself for the original) */
    uint32_t flags;
    uint32_t nb_ops, nb_args, nb_tmp, nb_cte, nb_enum;
    uint32_t prof_max;          /* the condition stack's depth (at least 1) */
    uint32_t taille_sauve;
    meta_modele* meta;          /* compiled for it */
    uint32_t meta_serie;        /* the context's meta_serie then: a meta-model made since may take its address */
    bd_programme** cellule;     /* the caller's cell of a kept program */

    /* while compiling */
    uint32_t prof;              /* current depth */
    uint32_t desequilibre;      /* a combination popped more than was pushed */
    uint32_t pousse;            /* some operation pushed a condition */
    hmem c_ops;                 /* vec of bd_operation */
    hmem c_cte;                 /* vec of bd_valeur */
    hmem c_tmp;                 /* vec of the temporary codes, in order of first use */
    uint32_t max_arg;           /* highest argument number plus 1 */
    uint32_t echappement;       /* abandons it when an error unwinds the caller's frame of bd_ouvrir */

    /* compiled */
    hmem h_corps;
    bd_operation* ops;
    bd_valeur* slots;           /* constants, then temporaries */
    int32_t dernier_enum;

    /* the run */
    hmem h_run;
    bd_enum_run* enums;
    uint32_t* pile;
    uint32_t* zone_sauve;
    void** vars;                /* arguments, then temporaries */
    uint8_t* possede;           /* the run holds a reference to the value in the variable */
    bd_base* base;
    uint32_t etat;
    uint32_t trans_ouverte;
};

/* ---- between the files ---- */

/* A new empty program (header only). */
bd_programme* bd_prog_creer(contexte_module* ctx);
/* A copy of a compiled program, chained after the last copy. */
bd_programme* bd_prog_copier(contexte_module* ctx, bd_programme* prog);
/* Frees one program block set (not its copies); closes an open run first. */
void bd_prog_detruire(contexte_module* ctx, bd_programme* prog);
/* Drops the program under construction. */
void bd_prog_abandonner(contexte_module* ctx);
/* Ends the run's enumerations, drops the values it owns, closes its
** transaction (ended when `succes`, else only left), clears the running flag. */
void bd_prog_terminer(bd_programme* run, bool succes);
/* The four standard programs (bd_init, bd_exit). */
void bd_prog_init(contexte_module* ctx);
void bd_prog_exit(contexte_module* ctx);
/* The current database, or 256. */
bd_base* bd_prog_base_courante(contexte_module* ctx);
/* 1 when a nested named transaction may open on the database. */
bool bd_prog_dans_transaction(const bd_base* base);
