/*
** addins/pbuilder/e_int.h  --  what the files of the validation of specifications share
**
** One validation runs at a time (the add-in runs on the program's one
** thread): its state is a record that the run builds and hands to every
** check.  A check never writes the report itself: it counts a finding and
** files it, with the text naming the occurrence, under one of the report's
** groups, which the run writes in their fixed order at the end.
**
** Interface:  e_texte, e_liste, e_entree, e_run, e_verif_contexte,
**             correspondance_cle, e_probleme, e_progresser, the repository
**             shorthands, the checks of each file
*/
#pragma once

#include "addins/pbuilder/pb_int.h"

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* How an occurrence is named in the report: which owners its text leaves out. */
enum e_texte : int {
    E_COURT = 0,        /* neither the project nor the schema */
    E_SCHEMA = 1,       /* not the project */
    E_COMPLET = 2,      /* every owner */
};

/* One finding waiting for the report: the occurrence's text (a handle the
** program's value-to-text service made) and its kind, code or limit. */
struct e_entree {
    hmem texte;
    uint32_t valeur;
};

/* The lists findings are filed in; the report's groups 17 to 19, 20 to 28
** and 29 to 38 share one list each and tell their entries apart by code. */
enum e_liste : int {
    EL_SANS_CODE, EL_CODE_INVALIDE, EL_TYPES_CODES, EL_IMAGE, EL_IMAGE_INVALIDE, EL_DOMAINE, EL_TEMPORAIRE,
    EL_DOMAINE_TYPE, EL_SOUS_DOMAINE, EL_TYPES_INCORRECTS, EL_CODE_LONG, EL_NOM_LONG, EL_ALIAS,
    EL_SUPERCOLONNE, EL_COPIE, EL_DERIVEES, EL_FENETRES, EL_ACTIONS, EL_DOUBLONS, EL_NB
};

/* A data type of the project without a coded name, and the name it will get. */
struct e_type_a_coder {
    ii type;
    std::string nom;
};

struct e_run {
    validation_ctx* v = nullptr;
    ii racine{};
    int erreur_vue = 0;
    int schema_vide = 0;
    void* etats[3] = {};            /* the program's value-to-text states, by e_texte */
    std::vector<e_entree> listes[EL_NB];
    std::vector<e_type_a_coder> types_a_coder;
};

/* The program's integrity verification context as the program lays it out:
** the add-in has it set up by the program (service 34) and reads back only
** the report stream; the rest is the program's, given room enough (a test
** checks the layout against the program's). */
struct e_verif_contexte {
    ii schema;
    int32_t niveau, erreurs, avertissements;
    es_flux rapport;
    alignas(8) uint8_t reste[4096];
};

/* ---- the run (e_valider.cpp) ---- */

/* Counts a finding and files it under report group `groupe` (1 to 39, the
** report's order) with the text of `occ`; `valeur` is the kind (groups 1
** and 3) or the limit (groups 12 and 13). */
void e_probleme(e_run& r, int groupe, e_texte t, const ii& occ, uint32_t valeur = 0);
void e_progresser();

/* ---- repository shorthands (e_valider.cpp) ---- */

const meta_attr* e_attr(const char* comp, const char* nom);
/* 1 and the text when the value is not null; 0 and "" when it is. */
int e_lire(const ii& o, const char* comp, const char* attr, std::string* texte);
int e_lire_attr(const ii& o, const meta_attr* a, std::string* texte);
std::string e_texte_de(const ii& o, const char* comp, const char* attr);
int64_t e_entier(const ii& o, const char* comp, const char* attr);
ii e_joindre(const ii& o, const char* comp, const char* attr);
std::vector<ii> e_voisins(const ii& o, const char* comp, const char* attr);
/* The occurrences of a link ordered by a text (by bytes) or a number of theirs. */
std::vector<ii> e_voisins_par_texte(const ii& o, const char* comp, const char* attr, const char* comp_el,
                                    const char* cle);
std::vector<ii> e_voisins_par_nombre(const ii& o, const char* comp, const char* attr, const char* comp_el,
                                     const char* cle);
/* The first `n` bytes of a text; folded to lower or upper case. */
std::string e_debut(const std::string& t, size_t n);
std::string e_minuscules(const std::string& t);
std::string e_majuscules(const std::string& t);
size_t e_nb_car(const std::string& t);
/* A copy made an identifier as names are stored for generation. */
std::string e_normaliser(const std::string& t);
/* The sub-schemas of the root schema that have a component set. */
std::vector<ii> e_sous_schemas(const e_run& r);

/* ---- names and coded names (e_noms.cpp) ---- */
void e_noms_racine(e_run& r);
void e_regles_racine(e_run& r);
void e_types_domaines(e_run& r);
void e_composants_racine(e_run& r);
void e_sous_schemas_verifier(e_run& r);
void e_tables_sous_schemas(e_run& r);

/* ---- columns, derivations and derived tables (e_colonnes.cpp) ---- */
void e_correspondances_construire(e_run& r);
void e_correspondances_liberer();
void e_colonnes_racine(e_run& r);
void e_tables_sans_super(e_run& r);
void e_colonnes_sous_schemas(e_run& r);

/* A column of a root table's key and a column that corresponds to it
** through another key (texts made identifiers, at most 30 characters). */
struct correspondance_cle {
    char nom_table[60];
    char nom_table_ref[60];
    char nom_colonne[60];
    char nom_colonne_ref[60];
    ii id_colonne_ref;
    ii id_colonne;
    char nom_role[64];          /* the key's direction coded name when not the table's name */
};
/* Rebuilt from empty by every validation. */
extern std::vector<correspondance_cle> correspondances_cles;

/* ---- window structures and navigation (e_fenetres.cpp) ---- */
void e_fenetres_verifier(e_run& r);
/* Spaces and hyphens of a datablock name compare as underscores. */
std::string e_espaces_souligner(std::string t);
/* A window name of a description cut to 60 bytes, the rest of the text kept behind it. */
void e_fenetre_nom_couper(std::string& texte);
/* 1 when the master datablock's root table is the detail's, or a key correspondence leads from one to the other. */
int e_maitre_detail_valide(int32_t maitre, int32_t detail);
