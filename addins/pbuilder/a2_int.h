/*
** addins/pbuilder/a2_int.h  --  what the files of the query, script and look-up code share
**
** Results of a query program are value records borrowed from its run until
** the next step: they are turned at once into texts cut to the field they
** fill, or numbers.  Programs run on the caller's database through an
** argument array, start first.
**
** Interface:  a2_nul, a2_texte, a2_entier, a2_copier, a2_normalise, a2_parcourir,
**             a2_premier, gen_table_referencee_ligne, instruction_differee_ajouter,
**             type_base_ligne, types_base, mot_reserve_ligne, sources_programmes_liberer
*/
#pragma once

#include "addins/pbuilder/pb_int.h"

#include <cstring>
#include <initializer_list>
#include <string>

/* A value record a program read: null by its null bit. */
bool a2_nul(const bd_valeur& v);
/* Its text ("" when null), cut to `n` characters. */
std::string a2_texte(const bd_valeur& v, size_t n = std::string::npos);
/* Its number (0 when null). */
int32_t a2_entier(const bd_valeur& v);
/* A bounded copy into a field of `taille` bytes. */
void a2_copier(char* champ, size_t taille, const std::string& texte);
template <size_t N>
void a2_copier(char (&champ)[N], const std::string& texte) { a2_copier(champ, N, texte); }
/* The text as nom_normaliser leaves it. */
std::string a2_normalise(const std::string& texte);
std::string a2_minuscules(std::string texte);
std::string a2_majuscules(std::string texte);

/* Runs `prog` with the arguments (start first) and calls `f` for each result. */
template <class F>
void a2_parcourir(bd_programme* prog, std::initializer_list<void*> args, F f)
{
    bd_run_garde run(bd_exec_indirect(g_pb.base, prog, args.begin()));
    while (bd_suivant(run.get())) f();
}
/* 1 and the first result in the arguments, 0 when there is none. */
int a2_premier(bd_programme* prog, std::initializer_list<void*> args);

/* A work-list row: the coded name of a referenced table. */
struct gen_table_referencee_ligne {
    char nom_code[40];
};

/* A deferred statement longer than a row goes on in the rows that follow
** it: the rows are written one after the other, so it is never cut. */
void instruction_differee_ajouter(const std::string& instruction);

/* The base-type table (24006), sorted by name. */
struct type_base_ligne {
    char nom[20];
    uint32_t premier;
    int32_t second;
    int32_t code;           /* 101 + the entry's index in the list */
    uint8_t reserve[16];
};
extern hmem types_base;
/* A row of the reserved-word table `mots_reserves` (24007). */
struct mot_reserve_ligne {
    char mot[18];
};
/* The copy-source and correspondence programs, compiled again on next use. */
void sources_programmes_liberer();
