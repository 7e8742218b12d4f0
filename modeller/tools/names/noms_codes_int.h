/*
** modeller/tools/names/noms_codes_int.h  --  the coded-names tool's own types and calls
**
** Private to modeller/tools/names/ and its tests.  The record of one run
** (noms_codes_ctx) holds the concept rules, the abbreviation dictionary,
** the parsed coded-name templates and the value interface they read
** through; the builder turns a template's text into a coded name.
**
** Interface:  abrev_ligne, abreviations_analyser, abreviations_trier,
**             abreviation_trouver (abreviations_lire.cpp, base library only);
**             abreviations_charger, abreviation_chercher,
**             abreviation_expression_remplacer, car_delimiteur_est,
**             noms_utilises, nom_code_reserver, nom_code_suffixer,
**             nom_code_construire; noms_codes_regle and the rule calls;
**             noms_codes_ctx and the generation calls; the dialog's calls
*/
#pragma once

#include "modeller/tools/names/noms_codes.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <cstdint>
#include <string>
#include <vector>

struct es_flux;

/* ---- resources ---------------------------------------------------------- */

enum : uint32_t {
    LISTE_NC_DEFAUTS_PROJET = 4750,   /* level 1 rules: default settings */
    LISTE_NC_STATUTS = 4751,          /* "Disabled" "Partial" "Complete" */
    LISTE_NC_CASSES = 4752,           /* "No Change" "UPPER" "lower" */
    LISTE_NC_MESSAGES = 4753,
    LISTE_NC_TYPES_DICO = 4754,       /* the dictionary's file types */
    LISTE_NC_TYPES_GABARIT = 4755,    /* the template file's file types */
    LISTE_NC_NOMS_PROJET = 4756,      /* level 1 rules: template name;order[;display name][;targets] */
    LISTE_NC_DEFAUTS_SCHEMA = 21110,
    LISTE_NC_NOMS_SCHEMA = 21111,
    LISTE_GABARIT_ERREURS = 1800,     /* the template engine's texts */
    CHAINE_NC_FINI = 4750,            /* "Generation completed." */
    DLG_NC_CONCEPTS = 4751,
    DLG_NC_PREFERENCES = 4752,
};
/* Rows of list 4753. */
enum : uint32_t {
    NC_MSG_DICO_ERREUR = 0, NC_MSG_TITRE = 1, NC_MSG_SEPARATEUR = 2, NC_MSG_GABARIT = 4, NC_MSG_GABARIT_DEFAUT = 5,
    NC_MSG_DICO_INUTILISABLE = 6, NC_MSG_GENERER = 7, NC_MSG_FERMER = 8, NC_MSG_RAPPORT = 9,
    NC_MSG_RAPPORT_MOTS = 10, NC_MSG_CONFLITS = 11, NC_MSG_CONCEPT = 12, NC_MSG_NOM = 13, NC_MSG_VIDE = 14,
    NC_MSG_CONFLITS_ENTETE = 17,
};
/* Preferences of the tool. */
enum : uint32_t { PREF_NC_DICO = 60, PREF_NC_GABARIT = 61, PREF_NC_DELIMITEURS = 74, PREF_NC_GUILLEMETS = 76 };

/* ---- the abbreviation dictionary ------------------------------------------ */

constexpr size_t NC_MOT_MAX = 79;     /* characters a dictionary word keeps */
constexpr size_t NC_ABREV_MAX = 59;
constexpr size_t NC_TEXTE_MAX = 240;  /* template output, words, phrases, coded names */

/* One entry: the word lower-cased, then its abbreviation as written. */
struct abrev_ligne {
    char mot[80];
    char abrev[60];
};

/* What reading a dictionary's text found. */
enum : int {
    ABREV_LU = 0,         /* entries read */
    ABREV_INCOMPLET = 1,  /* refused: a word without abbreviation, or no entry */
    ABREV_INVALIDE = 2,   /* refused: no "DIC" header, a bad token or a bad separator */
};
/* Reads the tokens of `source` (open for reading) into `lignes`, unsorted.
** On a separator other than "=" its text goes to `separateur` (when not
** null).  What the stream raises travels out. */
int abreviations_analyser(contexte_module* ctx, es_flux* source, std::vector<abrev_ligne>* lignes,
                          std::string* separateur);
/* Sorts the rows by whole-row byte comparison, as lookups expect. */
void abreviations_trier(std::vector<abrev_ligne>* lignes);
/* The row whose word is the first 79 characters of `texte`, lower-cased; null when none. */
const abrev_ligne* abreviation_trouver(contexte_module* ctx, const std::vector<abrev_ligne>& dico, const char* texte);

/* ---- concept rules --------------------------------------------------------- */

enum : uint32_t { NC_DESACTIVE = 0, NC_PARTIEL = 1, NC_COMPLET = 2 };
enum : uint32_t { NC_CASSE_INCHANGEE = 0, NC_CASSE_MAJ = 1, NC_CASSE_MIN = 2 };

/* How a rule's occurrences are reached from their parent. */
enum : uint32_t {
    NC_PROG_AUCUN = 0,        /* no way: the rule generates nothing */
    NC_PROG_COLLECTION,       /* the owning collection, from the parent or from each owner */
    NC_PROG_TABLES,           /* the schema's tables that are not views */
    NC_PROG_SCHEMA,           /* the schema's representation */
    NC_PROG_AUTRES_REPRES,    /* the representations of the project's other representations */
    NC_PROG_PROJET,           /* the parent itself */
    NC_PROG_COMPOSANTES,      /* the project's components of a category that is not the system's */
    NC_PROG_CARACT,           /* the characteristics of those components */
};

struct noms_codes_regle {
    const meta_comp* comp;
    uint32_t statut;
    uint32_t casse;
    char remplacement[4];
    uint32_t longueur;
    uint32_t car_par_mot;
    uint32_t niveau;               /* 1 under the project, 0 under the schema */
    /* The enumeration: its kind, and its query programs.  The occurrences'
    ** program takes the owner (argument 0) and gives the occurrence, its
    ** name and its coded name (1 to 3); the owners' program, when the
    ** concept lies below the project or the schema, takes the parent and
    ** gives each owner (1).  Both are the rule's, freed with it. */
    uint32_t programme;
    bd_programme* prog_occurrences;
    bd_programme* prog_proprietaires;
    bd_valeur conditions[2];
    uint32_t egal[2];
    const meta_attr* attr_conditions[2];
    const meta_attr* attr_nom_code;
    const meta_attr* attr_nom;
    char libelle[40];
    uint32_t preference;
    char gabarit[40];
    uint32_t ordre;
    uint32_t cibles[7];
    uint32_t en_usage;
};

/* The rules of a list index, from a settings string and a names string:
** 0 when the settings name no concept of the meta-model. */
int noms_codes_regle_decoder_texte(bd_base* base, noms_codes_regle* r, const char* reglages, const char* noms,
                                   uint32_t niveau);
/* The settings string of a rule (the form of the defaults). */
std::string noms_codes_regle_texte(bd_base* base, const noms_codes_regle& r);
int noms_codes_concept_exclu(uint32_t cible, const noms_codes_regle& r);
void noms_codes_programme_preparer(bd_base* base, noms_codes_regle* r);
/* Frees the rule's query programs. */
void noms_codes_programmes_liberer(contexte_module* ctx, noms_codes_regle* r);
void noms_codes_regle_ecrire(bd_base* base, const noms_codes_regle& r);
/* The display name: the rule's own, else the concept's label. */
std::string noms_codes_regle_libelle(const noms_codes_regle& r);
void noms_codes_regles_liberer(contexte_module* ctx, std::vector<noms_codes_regle>* regles);
/* Visits the owners of the rule's occurrences under `parent` (the parent
** itself when the rule has no outer walk), then the occurrences under one
** owner with their name and coded name.  The values handed over are the
** caller's to release. */
std::vector<ii> noms_codes_proprietaires(bd_base* base, const noms_codes_regle& r, const ii& parent);
struct nc_occurrence {
    ii occ;
    bd_valeur nom;
    bd_valeur nom_code;
};
std::vector<nc_occurrence> noms_codes_occurrences(bd_base* base, const noms_codes_regle& r, const ii& proprietaire);
void nc_occurrences_liberer(contexte_module* ctx, std::vector<nc_occurrence>* v);

/* ---- the coded-names record ------------------------------------------------ */

struct noms_codes_ctx {
    bd_base* base = nullptr;
    ii projet{};
    ii schema{};                                   /* II_NUL without a schema */
    uint32_t cible = 0;                            /* the schema's target number */
    std::vector<noms_codes_regle> regles;          /* in use */
    std::vector<noms_codes_regle> exclues;         /* excluded for the target */
    char delimiteurs[241] = {};                    /* the user's word delimiters */
    uint32_t guillemets = 0;
    std::vector<abrev_ligne> dico;
    std::string dico_chemin;
    int rapport_demande = 0;
    std::string gabarit_chemin;                    /* empty: no template file loaded */
    templ_contexte gabarits{};
    int gabarits_charges = 0;
    repi interface{};
    int interface_ouverte = 0;
    const noms_codes_crochets* crochets = nullptr;
    rect position{};                               /* the sheet's place, kept between its showings */
    int position_gardee = 0;
};

/* ---- the dictionary, the builder and the used-names set -------------------- */

int abreviations_charger(noms_codes_ctx* r, int flags);
int abreviation_chercher(const noms_codes_ctx* r, char* texte);
void abreviation_expression_remplacer(const noms_codes_ctx* r, char* texte, const char* delimiteurs);
int car_delimiteur_est(const char* position, const char* delimiteurs);

/* Coded names already given under one parent, sorted with letter case ignored. */
struct noms_utilises {
    std::vector<std::string> noms;
};
int nom_code_reserver(noms_utilises* ensemble, const std::string& nom);
void nom_code_suffixer(uint32_t longueur, std::string* nom, noms_utilises* ensemble);
/* Builds the coded name of `texte` into `valeur` (typed by the rule's coded-name
** attribute): 1 when a number had to be added, else 0. */
int nom_code_construire(const noms_codes_ctx* r,           /* dictionary, quote option */
                        bd_valeur* valeur,                 /* receives the name, or null */
                        const char* delimiteurs,           /* the project's, space included */
                        const char* texte,                 /* the template's text */
                        const noms_codes_regle& regle,
                        noms_utilises* ensemble);

/* ---- the command ----------------------------------------------------------- */

constexpr int NC_DEMANDER = 0x8000;
int noms_codes_ctx_creer(noms_codes_ctx** r, bd_base* base, const ii* schema, const ii* projet,
                         const noms_codes_crochets* crochets);
void noms_codes_ctx_liberer(noms_codes_ctx* r, int appeler_fini);
void noms_codes_regles_charger(noms_codes_ctx* r, int defauts);
int gabarit_noms_codes_charger(noms_codes_ctx* r, int flags);
void noms_codes_gabarit_fermer(noms_codes_ctx* r);
int noms_codes_generation_possible(const noms_codes_ctx* r);
int noms_codes_executer(noms_codes_ctx* r);
int noms_codes_regle_executer(noms_codes_ctx* r, const noms_codes_regle& regle, const ii& parent, es_flux* rapport,
                              const std::string& delimiteurs);
void mots_sans_abreviation_rapport(noms_codes_ctx* r);
void noms_codes_parametres_sauver(noms_codes_ctx* r);
/* The template's text for one occurrence, at most 240 bytes. */
std::string noms_codes_gabarit_texte(noms_codes_ctx* r, const noms_codes_regle& regle, const ii& occ);
/* The schema's target number: its target system's identifier, 18 without one. */
uint32_t noms_codes_schema_cible(bd_base* base, const ii* schema);

/* ---- the dialog ------------------------------------------------------------ */

/* Shows the sheet: 1 when the user chose Generate. */
int noms_codes_dlg(noms_codes_ctx* r);
int noms_codes_concepts_proc(fenetre page, fen_evt* e);
int noms_codes_preferences_proc(fenetre page, fen_evt* e);
void noms_codes_page_quitter(noms_codes_ctx* r);
int noms_codes_longueurs_valides(fenetre page, int32_t item_longueur, int32_t item_car);
/* A page's dialog while the sheet runs (0 Concepts, 1 Preferences); 0 when not shown yet. */
fenetre noms_codes_page_fenetre(int32_t page);
