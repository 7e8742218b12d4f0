/*
** addins/pbuilder/c_int.h  --  what the MS Access generators of the add-in share among themselves
**
** The form generator, its event code, the joins and the application run
** pass a few cells around within one window's generation: the alias list
** of the window's tables, the font measures that size its controls, and
** the work texts of the event code.  Nothing outside the c_* files reads
** them; what other files need is declared in pb_int.h.
**
** Interface:  alias_ligne, alias_liste, c_largeur_car, c_largeur_libelle,
**             c_code_texte, c_lignes, c_ecrire, c_table_sql,
**             c_colonne_sql, c_maitre_trouver, c_cle_primaire, c_egal_minuscules,
**             c_basic_texte
*/
#pragma once

#include "addins/pbuilder/pb_int.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

/* One table of a window's query: its coded name (lower case), its database
** name, its row of gen_table and its letter. */
struct alias_ligne {
    char nom[31];
    char nom_sql[33];
    int32_t table;
    char lettre[2];
};
/* Built by jointure_alias_construire for one window, freed after it. */
extern std::vector<alias_ligne> alias_liste;

/* The font measures of the window being generated: the width of one
** character and the label width in characters (c_formulaire.cpp sets them,
** the event code reads them). */
extern float c_largeur_car;
extern int32_t c_largeur_libelle;

/* The size of the OpenArgs condition that the lookup-return operations
** write into their caller's buffer. */
enum : size_t { C_CONDITION_MAX = 4096 };

/* The code text that the lookup-return operations build for the form's
** double-click procedure (it outgrows any fixed field of a row). */
extern std::string c_code_texte;

/* Template lines one after the other, as the format of a block. */
std::string c_lignes(std::initializer_list<int32_t> lignes);
/* Appends a text to the open output (the writer's append mode). */
void c_ecrire(const std::string& texte);

/* The database names of a table (its row of gen_table) and of a column (its
** row of gen_colonne), through the rows the driver gave them in
** gen_table_sql and gen_colonne_sql; the coded name when that row is
** missing, "" for a row that is not there. */
std::string c_table_sql(int32_t table);
std::string c_colonne_sql(int32_t colonne);
/* The master of a detail window (the window of kind 2 of its module and
** action), -1 when it has none; the first primary-key column of a table. */
int32_t c_maitre_trouver(const gen_fenetre_ligne& f);
int32_t c_cle_primaire(int32_t table);
/* Coded names compare in lower case (ASCII: they are normalised). */
bool c_egal_minuscules(const char* a, const char* b);
/* A text of the model made fit to stand between double quotes of the
** generated Basic: each quote doubled, line ends made blanks. */
std::string c_basic_texte(const char* texte);
