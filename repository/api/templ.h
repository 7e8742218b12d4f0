/*
** repository/api/templ.h  --  template sets: parsing a template source, asking for its declarations
**
** A template source is a text of named declarations that say how to turn
** one occurrence, and what hangs from it, into text (DDL, trigger bodies,
** user templates).  templ_init parses it once into a template set held by
** the caller's templ_contexte; the set is then read only until templ_exit.
** The language and its parsed form are described in README.md; names of
** attributes and connectors are resolved through the value interface (repi.h),
** names of user functions and conditions through the caller's resolvers.
**
** Parse errors never raise: they are written, with their line, to a report
** stream titled "Errors in the template file.", an alert says that the
** operation was cancelled, and templ_init answers 0 with no set.  What a
** resolver raises, or a failed read of the source, travels out of
** templ_init to the caller's frame, and nothing is kept.
**
** templ_exec runs one declaration of the set for one occurrence and writes
** the text to a stream.  A FILE keyword diverts a declaration's text into a
** file of its own, which must lie inside the output folder the caller set
** in the context (`dossier_sortie`); anything else is refused with
** TEMPL_ERR_FICHIER.  Declarations that nest deeper than TEMPL_PROFONDEUR_MAX
** (a template that contains itself) raise TEMPL_ERR_PROFONDEUR.
**
** Interface:  templ_contexte, templ_rappels, templ_init, templ_exit,
**             templ_exists, templ_enum, templ_enum_begin, templ_enum_next,
**             templ_fonction, templ_exec, templ_exec_v, TEMPL_ERR_*
*/
#pragma once

#include "platform/base/mbd.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct bd_base;
struct bd_valeur;
struct es_flux;
struct ii;
struct repi;

/* The user-function resolver: the function's address, or null when the name is unknown. */
using templ_fonction_resoudre = void* (*)(contexte_module* ctx, const char* nom, void* user);
/* The condition-name resolver: the condition's number (>= 0), or -1 when unknown. */
using templ_condition_resoudre = int32_t (*)(contexte_module* ctx, const char* nom, void* user);
/* The condition evaluator, called while a template runs: 0 or 1. */
using templ_condition_evaluer = int32_t (*)(int32_t no_condition, bd_base* db, ii* occ, void* user);

/* The caller's three callbacks; the second and third may be null, and so
** may the first when the source declares no USERFN. */
struct templ_rappels {
    templ_fonction_resoudre fonction;
    templ_condition_resoudre condition;
    templ_condition_evaluer evaluer;
};

/* Owned by the caller (the target-system host keeps it behind its repi record). */
struct templ_contexte {
    contexte_module* ctx;
    templ_fonction_resoudre fonction_resoudre;
    templ_condition_resoudre condition_resoudre;
    templ_condition_evaluer condition_evaluer;
    repi* interface;
    mbd* ensemble;               /* the parsed set; null when parsing failed or after templ_exit */
    /* Set by the caller after templ_init, before templ_exec, when the
    ** templates may write files (FILE): the folder the user chose for the
    ** output.  A FILE text names a file relative to it, never an absolute
    ** path nor one that climbs out of it; without a folder every FILE is
    ** refused. */
    const char* dossier_sortie;
};

/* A user function (USERFN): appends its text to `sortie`.  `valeur` is the
** value of the declaration's ATTR keyword, or null without one; `parametre`
** the text of its PARM, "" when PARM gave nothing, null without PARM. */
using templ_fonction = int32_t (*)(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre,
                                   void* user);

/* Codes templ_exec raises. */
enum : int32_t {
    TEMPL_ERR_INCONNU = 3841,    /* no declaration of that name */
    TEMPL_ERR_FICHIER = 3842,    /* a FILE name outside the output folder */
    TEMPL_ERR_PROFONDEUR = 3843, /* declarations nested beyond TEMPL_PROFONDEUR_MAX */
};
constexpr int32_t TEMPL_PROFONDEUR_MAX = 200;

/* Fills `templ` and parses `source` (a stream open for reading, at the start
** of the template text; the caller closes it).  `user` is handed unchanged
** to the resolvers.  1 when the source parsed without error, else 0. */
int templ_init(contexte_module* ctx,       /* the task's context: errors, resources */
               templ_contexte* templ,      /* filled here */
               const templ_rappels* rappels,
               repi* interface,            /* the words of attributes and connectors */
               es_flux* source,
               void* user);

/* Frees the parsed set; a second call does nothing. */
void templ_exit(templ_contexte* templ);

/* 1 when the set declares `nom` (its first 63 bytes, as the parser keeps names), else 0. */
int templ_exists(const templ_contexte* templ, const char* nom);

/* Enumeration of the declarations' names, in the order the source first
** named them. */
struct templ_enum {
    const templ_contexte* templ;
    int32_t extern_seulement;    /* only declarations that carry EXTERN */
    int32_t premier;
    mbd_enum etat;
};
void templ_enum_begin(const templ_contexte* templ, templ_enum* e, int extern_seulement);
/* 1 with the next name in `sortie` (`taille` bytes, cut to fit), 0 at the end. */
int templ_enum_next(templ_enum* e, char* sortie, size_t taille);

/* Runs declaration `nom` for occurrence `occ` and writes its text to `sortie`
** (an open output stream): 1 when text was produced, else 0.  `tabulation`
** is 0 for blanks only, else the tab width used to indent; `user` goes to
** user functions and the condition evaluator; the `nb_args` texts that
** follow are variables $0; to $9; (more are ignored, null or "" leave one
** unset).  What repi, a user function, the condition evaluator or a cancel
** raises travels out; text already written stays written. */
int templ_exec(templ_contexte* templ, es_flux* sortie, const char* nom, bd_base* db, ii* occ, int32_t tabulation,
               void* user, int32_t nb_args, ...);
int templ_exec_v(templ_contexte* templ, es_flux* sortie, const char* nom, bd_base* db, ii* occ, int32_t tabulation,
                 void* user, int32_t nb_args, const char* const* args);
