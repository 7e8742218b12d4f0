/*
** addins/common/module_outils.h  --  the services of the generators that write a schema as an
**                                    Access Basic module: prepared programs by number, properties and
**                                    names as text, type formats, procedure splits, comment banners
**
** Each add-in that links this library has its own program table and its
** own context, which it sets (module_outils_poser) before the first call:
** the module context, the database read, its own library (for its string
** lists and texts).  A generator's module is built in a module_generateur:
** its text so far, the count of creation procedures, its template texts
** and the writer that takes a finished module.
**
** Interface:  MODULE_PROG_*, module_programmes, module_contexte, module_ctx, module_outils_poser, programme_liberer,
**             propriete_occurrence_trouver, propriete_valeur_lire, valeur_texte, table_nom_attribut,
**             colonne_temporaire, table_temporaire, type_formater, module_generateur,
**             module_procedure_couper, commentaire_banniere_ecrire, commentaire_section_ecrire
** Raises:     15361 a value's text does not fit; 15363 a naming mode other than 0, 1, 2.
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <functional>
#include <string>

/* Numbers of the program table (14 and 15 are the scope's lists). */
enum : uint32_t {
    MODULE_PROG_TABLES = 0,             /* tables of a schema, by name */
    MODULE_PROG_COLONNES = 1,           /* columns of a table, by sequence */
    MODULE_PROG_COLONNE_DETAILS = 2,
    MODULE_PROG_COLONNE_NOTICE = 3,     /* column details with notice */
    MODULE_PROG_CLES = 4,               /* alternate keys of a table */
    MODULE_PROG_COMB_COLONNES = 5,      /* the program's: columns of a combination */
    MODULE_PROG_INDEX_COLONNES = 6,     /* the program's: columns of an index */
    MODULE_PROG_COMB_INDEX = 7,         /* index of a combination */
    MODULE_PROG_INDEX_CLE = 8,          /* key of an index */
    MODULE_PROG_RELATION = 9,           /* relation of a combination */
    MODULE_PROG_COMB_PAR_NOM = 10,      /* combinations of a table by name */
    MODULE_PROG_INDEX_DETAILS = 11,
    MODULE_PROG_COMB_PAIRES = 12,       /* column pairs of a combination */
    MODULE_PROG_DOMAINES = 13,          /* domains of a target */
    MODULE_PROG_PORTEE_TABLES = 14,
    MODULE_PROG_PORTEE_VUES = 15,
    MODULE_PROG_PROPRIETES = 16,        /* property values of an occurrence */
    MODULE_PROG_DOMAINES_TAILLES = 17,  /* domains of a target with sizes */
    MODULE_PROG_DOMAINE_DETAILS = 18,
    MODULE_PROG_CLE_REFERENCEE = 19,    /* key columns in referenced order */
    MODULE_PROG_TABLE_ETRANGERE = 20,   /* foreign table of a combination */
    MODULE_NB_PROGRAMMES = 21,
};
extern bd_programme* module_programmes[MODULE_NB_PROGRAMMES];

/* What the calling add-in gives: its context, the database read, its own
** library (string lists, texts) and the program's services. */
struct module_contexte {
    contexte_module* ctx = nullptr;
    bd_base* base = nullptr;
    void* module = nullptr;
    void* const* services = nullptr;
};
extern module_contexte module_ctx;
void module_outils_poser(contexte_module* ctx, bd_base* base, void* module, void* const* services);

/* Releases program `numero` when it is still valid; empties its cell either way. */
void programme_liberer(uint32_t numero);

/* 1 and the value occurrence (val_car_cplt) of the user-defined property `nom`
** of the occurrence (letter case aside); 0 and a null one when it has none. */
int propriete_occurrence_trouver(ii* valeur, const ii& occurrence, const char* nom);
/* 1 with the property's value when it is not null; 0 and a null value otherwise.
** The caller drops the value's handles (bd_mem_incr_decr mode 0). */
int propriete_valeur_lire(bd_valeur* valeur, const ii& occurrence, const char* nom);
/* The value as text into `texte` of `taille` bytes: "????" (cut) when null, a
** text handle cut to fit; any other value raises 15361 when it does not fit. */
char* valeur_texte(char* texte, size_t taille, const bd_valeur& valeur);
/* The naming attribute of mode 0 (nom), 1 (nom_code) or 2 (alias) in its
** universal form, which a query program resolves on whatever concept it
** reads (the naming argument of the schema programs); other modes raise 15363. */
const meta_attr_uniq* table_nom_attribut(int mode);
int colonne_temporaire(const ii& colonne);
int table_temporaire(const ii& table);
/* The type with its length and decimals as the calling add-in's lists L to
** L+5 say, into `texte` (241 bytes): 1, or 0 (output untouched) when the
** type is in none of them or a length it needs is missing. */
int type_formater(const char* type, const bd_valeur& longueur, const bd_valeur& decimales, char* texte,
                  uint32_t liste);

/* A module being generated. */
struct module_generateur {
    std::string texte;                  /* the module's text so far */
    uint32_t procedures = 0;            /* creation procedures begun */
    std::string fin_procedure;          /* the text that ends a procedure */
    std::string ouverture[9];           /* the texts that open one */
    std::function<void(const std::string&)> sauver;     /* takes a finished module */
};
enum : size_t { MODULE_TAILLE_MAX = 61000 };

/* With `sur_taille` only once the text has grown past 61000 bytes, with
** `maintenant` at once: the text so far ends by calling the next numbered
** procedure, is handed to the writer, and the next procedure begins; with
** both 0 the text is handed over and nothing new begins. */
void module_procedure_couper(module_generateur* g, int sur_taille, int maintenant);
/* Text `numero` of the add-in's resources between two banner lines. */
void commentaire_banniere_ecrire(module_generateur* g, uint32_t numero);
/* A section heading: rule line, "'--   label: value", rule line, empty line. */
void commentaire_section_ecrire(module_generateur* g, const char* libelle, const char* valeur);
