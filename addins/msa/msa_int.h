/*
** addins/msa/msa_int.h  --  what the files of the MS Access schema module add-in share
**
** The add-in's globals (one set per loaded library, refreshed at every
** command), the main dialog's record, the options, the statements, and the
** generation context that lives for one "Generate" or "Validate...".
**
** Interface:  msa_globaux, msa_dialogue, msa_options, msa_instruction,
**             msa_generation, the dialog, driver, writers and validation below
*/
#pragma once

#include "addins/common/appelant.h"
#include "addins/common/portee.h"
#include "modeller/shell/addin_interface.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* Resources of the add-in. */
enum : uint32_t {
    MSA_DLG_PRINCIPAL = 23201,
    MSA_LISTE_INSTRUCTIONS = 23101,
    MSA_LISTE_TEXTES = 23100,           /* 0 prompt, 1 "????", 2 ".txt", 3 to 5 statement texts */
    MSA_LISTE_SQL = 23106,              /* the statement texts of the module */
    MSA_LISTE_MOTS_SQL = 23105,
    MSA_LISTE_UDF = 23120,
    MSA_LISTE_TYPES_FICHIER = 23125,
    MSA_LISTE_TYPES_LONGUEUR = 25250,   /* 25250 with a length, 25251 length required, 25252 with decimals */
    MSA_LISTE_TAILLES = 25255,
    MSA_TEXTE_ENTETE = 23300,
    MSA_TEXTE_FIN = 23301,
    MSA_TEXTE_TABLES = 23302,
    MSA_TEXTE_INDEX = 23303,
    MSA_TEXTE_RELATION = 23305,
    MSA_CHAINE_MENU = 21000,
    MSA_CHAINE_REGLE_SECTION = 23310,
    MSA_CHAINE_REGLE_COMMENTAIRE = 23311,
    MSA_CHAINE_TABLE = 23312,
    MSA_CHAINE_INDEX = 23313,
    MSA_CHAINE_PROGRESSION = 23314,
    MSA_LISTE_VALIDATION = 23620,
    MSA_LISTE_CONCEPTS = 23621,
    MSA_LISTE_RAPPORT = 23622,
    MSA_LISTE_IDENTIFIANT = 23623,
};

/* The globals, refreshed by every addins_main. */
struct msa_globaux {
    contexte_module* ctx = nullptr;
    bd_base* base = nullptr;
    addin_bloc* bloc = nullptr;
    void* module = nullptr;             /* the library: its resources */
    addin_appelant* appelant = nullptr;
    int32_t no_relation = 0;            /* restarts when the dialog opens */
};
extern msa_globaux g_msa;

enum : int { MSA_NB_OPTIONS = 21 };
struct msa_options {
    int32_t mot[MSA_NB_OPTIONS];
};

struct msa_instruction {
    char nom[20];
    int32_t valeur;
    int32_t choisie;
};

enum : int { INSTR_TABLE = 0, INSTR_INDEX = 1, INSTR_RELATION = 2 };

struct msa_generation;

struct msa_dialogue {
    ii projet, schema, sgbd;
    msa_options* options = nullptr;
    msa_generation* generation = nullptr;
    std::vector<msa_instruction>* instructions = nullptr;
    uint32_t liste = 0;
    portee* portee_ = nullptr;
};

struct msa_generation {
    ii schema, sgbd;
    std::vector<msa_instruction>* instructions;
    portee* portee_;
    uint32_t masque;                    /* bit i: statement i selected */
    int32_t genre_nom;                  /* 1: coded names */
    int32_t commentaires;
    es_flux memoire{};                  /* the module text since the last split */
    es_flux fichier{};
    std::vector<std::string> sql;       /* list 23106 */
    std::vector<std::string> textes;    /* list 23100 */
    std::vector<std::string> mots_sql;  /* list 23105, kept for the checks to come */
    int32_t no_procedure = 0;
    int32_t mot[MSA_NB_OPTIONS];        /* the options of the run */
    std::vector<ii> ecrites_avant;      /* tables written ahead of their parents */
};

/* ---- resources ---- */
std::vector<std::string> msa_liste(uint32_t liste);
std::string msa_chaine(uint32_t id);
std::string msa_texte(uint32_t id);
int msa_dans_liste(uint32_t liste, const std::string& mot);

/* ---- dialog (msa_dialogue.cpp) ---- */
int msa_dlg_exec(fenetre dlg, fen_evt* e);
void msa_options_defaut(fenetre dlg, msa_dialogue* d);

/* ---- driver and module (msa_generer.cpp) ---- */
void msa_generer(msa_dialogue* d, fenetre parent);
msa_generation* generation_ctx_creer(msa_dialogue* d);
void generation_ctx_liberer(msa_dialogue* d);
void msa_ecrire(msa_generation* g, const std::string& texte);
void msa_fmt(msa_generation* g, const char* format, const char* a0 = nullptr, const char* a1 = nullptr,
             const char* a2 = nullptr, const char* a3 = nullptr, const int32_t* i4 = nullptr);
const char* msa_sql(msa_generation* g, int n);
void module_entete_ecrire(msa_generation* g);
void module_fin_ecrire(msa_generation* g);
void module_decouper(msa_generation* g, int continuer, int forcer);
void section_banniere_ecrire(msa_generation* g, uint32_t texte);
void commentaire_ecrire(msa_generation* g, const char* libelle, const std::string& valeur);
std::string description_nettoyer(const std::string& commentaire);
inline bool instr_choisie(const msa_generation* g, int i) { return (g->masque >> i) & 1u; }

/* ---- statements ---- */
void table_instruction_exec(msa_generation* g);
void table_ecrire(msa_generation* g, const ii& table, int avec_relations);
void index_instruction_exec(msa_generation* g);
void index_table_ecrire(msa_generation* g, const ii& table);
void relation_instruction_exec(msa_generation* g);
void relations_table_ecrire(msa_generation* g, const ii& table);
int regle_cascade(const std::string& regle);
/* The foreign keys of a table (category 1, by key number); none for a view. */
std::vector<ii> cles_etrangeres(const ii& table);
/* The table a key references (le_combinaison_cv, then le_table); null when none. */
ii cle_table_referencee(const ii& cle);
/* 1 when the foreign key may be written, given the keys written for its table. */
int relation_possible(msa_generation* g, const ii& cle, const std::vector<ii>& ecrites);
/* The tables that "create table" writes ahead of their parents, in order. */
std::vector<ii> tables_ordonner(msa_generation* g, std::vector<ii>* racines, std::vector<ii>* ordre);

/* ---- validation (msa_valider.cpp) ---- */
void msa_valider(msa_dialogue* d, fenetre parent);

/* ---- shorthands ---- */
const meta_attr* A(const char* comp, const char* nom);
std::string T(const ii& o, const meta_attr* a);
int64_t N(const ii& o, const meta_attr* a, bool* nul = nullptr);
ii J(const ii& o, const meta_attr* a);
std::string nom_code(const ii& o);      /* "????" when empty */
