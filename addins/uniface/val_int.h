/*
** addins/uniface/val_int.h  --  what the files of the validation report share
**
** One run of the validation lives in `uni_validation`: the schema, its
** project and DBMS, the report stream, the name under test, the target
** system's lists and what was read once of the model (the name-ordered
** tables, domains and connectors).  The checks write through the report
** routines below and never raise their findings; a repository error ends
** the checks, not the run.
**
** Interface:  uni_validation, val_section, the routines below
*/
#pragma once

#include "addins/uniface/uni_int.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    UNI_LISTE_VAL = 25915,              /* 0 the save prompt, 2 the success message, 6 "name", 7 "names" */
    UNI_LISTE_VAL_MESSAGES = 25620,     /* section texts, object formats, "In Database" letters */
    UNI_LISTE_IDENTIFIANT = 25621,      /* 0 the longest identifier, 2 the characters allowed besides letters and digits */
    UNI_LISTE_VAL_LIGNES = 25622,       /* the labels and line formats of the findings (VL_*) */
    UNI_LISTE_TAILLES = 25575,          /* the size of the interface formats by code */
    UNI_LISTE_CODES_UNIFACE = 25580,    /* the packing codes and interface formats */
};

/* Entries of list 25622. */
enum : uint32_t {
    VL_NON_SPECIFIE, VL_TROP_LONG, VL_CARACTERE, VL_CHIFFRE, VL_TABLE_COLONNE, VL_TYPE, VL_TABLE, VL_DIRECTION,
    VL_REGLE_MODIF, VL_REGLE_EFFACEMENT, VL_CONCEPT, VL_CHAMP, VL_UDF_VALEUR, VL_CONNECTEUR, VL_RELATION,
    VL_TABLE_PARENT, VL_LISTE, VL_TABLE_ENFANT, VL_CONNECTEUR_SEUL, VL_ENTITE_PARENT, VL_ENTITE_ENFANT,
    VL_TABLE_PAIRE, VL_TABLE_UNIQUE, VL_CONNECTEUR_UNIQUE, VL_MEME_QUE, VL_SEPARATEUR, VL_TABLE_UDF,
    VL_UDF_VALEUR_TABLE, VL_LISTE_SOUS_TYPES, VL_DE_TABLE, VL_REFERENCE, VL_VALEUR_SOUS_TYPES, VL_TROUVE_DANS,
    VL_TABLE_REDONDANTE, VL_TABLE_OCC, VL_OCC_MIN, VL_OCC_MAX, VL_PACKING_TYPE, VL_DOMAINE, VL_VALEUR_NON_ASCII,
    VL_TABLE_FORMAT, VL_MANQUANT,
};

/* A user-defined field of the project. */
struct projet_champ {
    ii champ{};
    std::string nom;
    uint32_t no_composante = 0;
};

/* A defective attribute of an object, noted to be listed later. */
struct objet_note {
    const meta_attr* attribut;
    ii objet;
};

struct uni_validation {
    ii schema{}, projet{}, sgbd{};
    es_flux rapport{};
    const char* attr_nom = "nom_code";  /* the name under test */
    uni_choix* choix = nullptr;
    hmem cible_champs = 0, cible_types = 0;
    std::vector<projet_champ> projet_champs;
    std::vector<std::string> sgbd_types;
    std::vector<ii> tables, domaines, connecteurs;      /* in name order */
    std::vector<std::string> messages, lignes;          /* lists 25620 and 25622 */
    bool entete_erreurs = true, entete_avertissements = true, avertissements = false;
    bool bd_colonne_absent = false, bd_table_absent = false;
    std::vector<objet_note> notes;
};

/* The run (val_executer.cpp; uni_valider is declared in uni_int.h). */
void progression(uni_validation* v, int32_t pas);

/* Writing the report (val_rapport.cpp). */
const std::string& message(const uni_validation* v, uint32_t i);
const std::string& ligne(const uni_validation* v, uint32_t i);
void ecrire(uni_validation* v, const std::string& t);
void fmt(uni_validation* v, const std::string& format, const char* a0 = nullptr, const char* a1 = nullptr,
         const char* a2 = nullptr);
/* A format's "^0" and "^1" filled with texts. */
std::string valeurs(std::string t, const std::string& a, const std::string& b = {});
void rapport_section(uni_validation* v, uint32_t indice, int pluriel);
/* A heading with its own arguments and dash lines. */
void rapport_section_fmt(uni_validation* v, uint32_t indice, const char* a0, const char* a1, size_t nb_tirets);
/* The heading of the identifier sections of a concept (57 dashes). */
void rapport_section_identifiants(uni_validation* v, const meta_comp* comp);
/* A section opened before its first finding and ended as its check says. */
struct val_section {
    uni_validation* v;
    uint32_t indice;
    bool ouverte = false;
    void ouvrir()
    {
        if (!ouverte) rapport_section(v, indice, 0);
        ouverte = true;
    }
    void fermer(const char* fin = "$n$n")
    {
        if (ouverte) fmt(v, fin);
    }
};
std::string concept_nom(const meta_comp* c);
std::string attribut_nom(const meta_attr* a);
/* The display name of the name under test for an object of `comp`. */
std::string attr_nom_affiche(const uni_validation* v, const meta_comp* comp);
/* The name under test of an occurrence: absent when null. */
texte nom_teste(const uni_validation* v, const ii& o);
std::string nom_de(const ii& o);

/* 0, or the first defect: 2 too long, 4 an illegal character, 8 a leading digit. */
int identifiant_verifier(const std::string& t);
/* The defect line of an identifier: `defaut` -1 for a missing name of an object of `comp`. */
void defaut_ecrire(uni_validation* v, int defaut, const meta_comp* comp);
/* 1 and the text of the user-defined field `nom` (letter case aside; the last one wins). */
int champ_valeur_lire(const char* nom, const ii& o, std::string* sortie);
/* The name of user-defined field `i` of list 25120. */
std::string champ_nom(uint32_t i);
int liste_contient(const std::string& nom, const std::string& liste);
void relation_analyser(const std::string& texte_, std::string* parent, std::string* enfant);
std::string rogner(const std::string& t);
bool egal_sans_casse(const std::string& a, const std::string& b);
void projet_champs_lire(std::vector<projet_champ>* sortie, const ii& projet);
void objets_noter(uni_validation* v, val_section* s, const meta_attr* a, const ii& o);
void objets_ecrire(uni_validation* v);

/* The checks. */
void val_cles_generees(uni_validation* v);          /* step 1 (val_objets.cpp) */
void val_colonnes_sans_domaine(uni_validation* v);  /* 2 */
void val_types(uni_validation* v);                  /* 3 */
void val_identifiants(uni_validation* v);           /* 4 to 7 */
void val_regles(uni_validation* v);                 /* 8 */
void val_dans_base(uni_validation* v);              /* 9 */
void val_champs_manquants(uni_validation* v);       /* 10 */
void val_longueurs(uni_validation* v);              /* 24 */
void val_caracteres(uni_validation* v);             /* 25 */
void val_champs_superflus(uni_validation* v);       /* 26 */
void val_sous_types_connecteurs(uni_validation* v); /* 11 (val_sous_types.cpp) */
void val_connecteurs_recursifs(uni_validation* v);  /* 12 */
void val_entites_connecteurs(uni_validation* v);    /* 13 */
void val_paires(uni_validation* v);                 /* 14 */
void val_relations_uniques(uni_validation* v);      /* 15 */
void val_caracteres_sous_types(uni_validation* v);  /* 16 */
void val_tables_sous_types(uni_validation* v);      /* 17 */
void val_sous_types_partages(uni_validation* v);    /* 18 */
void val_sous_types_repetes(uni_validation* v);     /* 19 */
void val_occurrences(uni_validation* v);            /* 20 */
void val_codes_colonnes(uni_validation* v);         /* 21 (val_codes.cpp) */
void val_formats_tables(uni_validation* v);         /* 22 */
void val_codes_domaines(uni_validation* v);         /* 23 */
int code_valide(const std::string& valeur, int mode);
int code_type_compatible(const std::string& type, const std::string& code);
