/*
** modeller/workmodes/synon/specs_int.h  --  what the files of Validate Specifications share
**
** Interface:  specs_validation_ctx, specs_virtuelle, specs_valider_exec, specs_erreurs_verifier,
**             specs_suite_verifier, specs_avertissements_verifier, specs_bloc, specs_texte, specs_largeur
*/
#pragma once

#include "modeller/workmodes/synon/synon_int.h"
#include "modeller/targethost/typ.h"
#include "modeller/tools/integrity/integrite.h"

#include <string>
#include <vector>

enum : uint32_t { SPECS_LISTE = 21620, SPECS_LISTE_CMD = 21915, SPECS_LISTE_CLASSES = 21621, SPECS_LISTE_DATES = 21622 };

/* A correct virtual column (check 11), for checks 12 and 48. */
struct specs_virtuelle {
    ii origine, connecteur, direction, colonne;
};

/* The context of one run. */
struct specs_validation_ctx {
    integrite_ctx ic;                       /* the schema, its database and the error file */
    bd_base* base = nullptr;
    ii schema{}, projet{}, sgbd{};
    bool synon = false;                     /* the schema's target system is the Synon/2E one */
    int erreurs = 0, avertissements = 0;
    bool silencieux = false;
    uint32_t section = 13;                  /* 13 errors, 14 warnings */
    bool section_ecrite = false;
    synon_caracteristiques car{};
    hmem types = 0;                         /* the Synon/2E target's base types */
    std::vector<std::string> types_noms;    /* their names, in the definition's order */
    std::vector<specs_virtuelle> virtuelles;
    std::vector<ii> structures;             /* tables whose file type is STR */
    std::string egal;
};

/* A text of list 21620 filled with texts ("^N", "%N", "%uiN" and "%diN" all take text arguments). */
std::string specs_texte(uint32_t index, std::initializer_list<std::string> args = {});
/* Writes a check's block: the section header first when needed, the header,
** the lines, then an empty line; counts one error or warning.  Nothing for
** no lines (a check without lines passes a header-only block with `seul`). */
bool specs_bloc(specs_validation_ctx* x, const std::string& entete, const std::vector<std::string>& lignes,
                bool seul = false);
/* The width of a name as the outside tool counts it. */
size_t specs_largeur(const std::string& nom);
/* The name of any occurrence; the lines of a column ("\t<column> in Table <table>\n"), of an
** occurrence and of a direction. */
std::string specs_nom(specs_validation_ctx* x, const ii& occ);
std::string specs_colonne(specs_validation_ctx* x, const ii& colonne);
std::string specs_ligne_colonne(specs_validation_ctx* x, const ii& colonne);
std::string specs_ligne_occ(specs_validation_ctx* x, const ii& occ);
std::string specs_ligne_direction(specs_validation_ctx* x, const ii& direction);
/* The S/2E class of a text, a data type and a domain: 1 alphanumeric, 2 numeric, 3 binary, 0 none. */
uint32_t specs_classe_texte(const std::string& code);
uint32_t specs_classe_type(specs_validation_ctx* x, const ii& type);
uint32_t specs_classe_domaine(specs_validation_ctx* x, const ii& domaine);
/* The row of the target's base type named like `nom`: true with it copied. */
bool specs_type_cible(specs_validation_ctx* x, const std::string& nom, typ_type_ligne* ligne);
/* A number of list 21620. */
int32_t specs_limite(uint32_t index);
/* The domains and data types of the schema's target system (none unless it is the Synon/2E one). */
std::vector<ii> specs_domaines(specs_validation_ctx* x);
std::vector<ii> specs_types(specs_validation_ctx* x);
/* The tables, columns and directions of the schema. */
std::vector<ii> specs_tables(specs_validation_ctx* x);
std::vector<ii> specs_colonnes(specs_validation_ctx* x);
std::vector<ii> specs_directions(specs_validation_ctx* x);
/* The value of a number attribute as its text, "" when null. */
std::string specs_valeur(specs_validation_ctx* x, const ii& occ, const meta_attr* a);
/* A column's common item's domain, null when either is missing. */
ii specs_domaine_item(specs_validation_ctx* x, const ii& colonne);

/* The checks, in order: 1-27, 28-54, W1-W4.  Each answers the count of checks that found nothing. */
bool specs_erreurs_verifier(specs_validation_ctx* x);
bool specs_suite_verifier(specs_validation_ctx* x);
void specs_avertissements_verifier(specs_validation_ctx* x);
