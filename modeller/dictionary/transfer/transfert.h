/*
** modeller/dictionary/transfer/transfert.h  --  text transfer of occurrences: parameters,
**                                               data files, export and import
**
** A model's occurrences travel as a text data file, one record per
** occurrence and one field per descriptor.  The file has no syntax of its
** own: every separator, marker, header, prefix and width comes from one
** `transfert_params` record, which the user keeps in a parameters file
** ("RTP").  The same parameters must be used to read a file as to write it.
**
** Special-character texts are readable texts in which control characters
** and the two functions (count, date) appear as tokens between angle
** brackets ("<Tab>", "<Number of Occurrences>"); they are expanded to bytes
** only when a file is written or read.
**
** Interface:  transfert_params and its entries, TRANSFERT_* constants,
**             transfert_params_defauts, transfert_concepts_defauts, transfert_params_ecrire,
**             transfert_params_lire, transfert_texte_developper, transfert_texte_ecrire,
**             transfert_texte_lire, transfert_nombre_formater, transfert_jetons,
**             position_convertir, transfert_champ_ecrire, transfert_valeur_ecrire,
**             transfert_concepts_ecrire, transfert_sgbd_requis, transfert_sgbd_choisi,
**             transfert_exporter, transfert_importer_fichier,
**             transfert_importer, transfert_import_reparer, liens_combinaison_reparer,
**             concept_attr_lien_get, transfert_abandon, transfert_annule
** Raises:     the file layer's codes; 6144 for a parameters file that names what no
**             longer exists outside an upgrade.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fichier;
struct es_flux;

/* Resources of the transfer. */
enum : uint32_t {
    LISTE_TRANSFERT_DEFAUTS = 2000,     /* general defaults, titles and names */
    LISTE_JETONS_FONCTIONS = 2010,      /* tokens, with the count and date functions */
    LISTE_JETONS_SEPARATEURS = 2020,    /* tokens of pure separators */
    LISTE_PROGRES_IMPORT = 2030,
    LISTE_PROGRES_EXPORT = 2040,
    LISTE_JOURNAL = 2050,               /* the Transfer Log's lines */
    LISTE_NULLE = 2060,                 /* "Null", "NULLE" */
    LISTE_MISE_A_NIVEAU = 2070,         /* the upgrade report */
    LISTE_TITRES_SPECIAUX = 2110,       /* titles of the Special Characters dialog */
    LISTE_FICHIERS_TEXTE = 3025,        /* the data file's types */
    LISTE_REPARATION = 21410,           /* headings of the repair after import */
    LISTE_NOMS_DISPARUS = 21411,        /* names of items that left the meta-model */
};
/* String-table messages. */
enum : uint32_t {
    MSG_TITRE_VALEURS = 2020,
    MSG_LECTURE_PARAMS = 2100,
    MSG_DEFAUTS_PARAMS = 2102,
    MSG_SAUVER_PARAMS = 2103,
    MSG_PAS_DE_MODELE = 2107,
    MSG_RIEN_A_TRANSFERER = 2115,
    MSG_SEPARATEURS_INVALIDES = 2116,
    MSG_MEMOIRE = 2117,
    MSG_FICHIER_INVALIDE = 2118,
    MSG_DESCRIPTEUR_MANQUANT = 2119,
    MSG_IMPORT_AVORTE = 2120,
    MSG_NON_RESOLUES = 2121,
    MSG_IMPORT_REJETS = 2122,
    MSG_DEMANDER_SAUVER = 2140,
};

/* A parameters file names a concept, descriptor or value that no longer exists. */
constexpr int32_t TRANSFERT_ERR_DISPARU = 6144;

/* Token codes with a function (list 2010, with a count). */
enum : uint32_t { JETON_NOMBRE = 30, JETON_DATE = 31 };
/* A special-character text and its expansion hold at most this many characters. */
constexpr size_t TRANSFERT_TEXTE_MAX = 240;
constexpr size_t TRANSFERT_NOM_MAX = 50;
/* The seven texts of the general part, in the file's order. */
enum : uint32_t {
    TT_ENTETE_FICHIER = 0, TT_PIED_FICHIER = 1, TT_SEP_CONCEPT = 2, TT_SEP_ENREG = 3, TT_SEP_CHAMP = 4,
    TT_DEBUT_TEXTE = 5, TT_FIN_TEXTE = 6, TT_NB = 7,
};
/* Position units. */
enum : uint32_t { UNITE_CM = 0, UNITE_POUCE = 1, UNITE_PIXEL = 2 };

struct transfert_valeur {
    const meta_domaine* valeur_possible = nullptr;   /* none: the null entry */
    std::string texte;                               /* written in place of the value */
    int32_t transfere = 1;
};

struct transfert_descripteur {
    char nom[TRANSFERT_NOM_MAX + 1] = "";
    const meta_attr* attr = nullptr;
    std::vector<transfert_valeur> valeurs;           /* empty: no domain values */
    std::string prefixe, suffixe;                    /* list 2020 tokens */
    int32_t longueur = 30;
    int32_t transfere = 1;
    hmem travail = 0;                                /* the import's value of the current record */
    uint32_t cle_tri = 0;
};

struct transfert_concept {
    char nom[TRANSFERT_NOM_MAX + 1] = "";
    const meta_comp* comp = nullptr;
    std::vector<transfert_descripteur> descripteurs;
    std::string entete, pied;                        /* list 2010 tokens */
    std::string extension;
    int32_t transfere = 1;
};

struct transfert_params {
    const uint32_t* versions = nullptr;              /* accepted versions, the first written */
    const uint32_t* types_fichier = nullptr;
    uint32_t index_type = 1;
    fenetre proprietaire = 0;
    ii schema{}, schema_fenetre{}, projet{};
    ii diagramme{};                                  /* the window's diagram (graphic objects) */
    uint32_t modifie = 0;                            /* while reading: an upgrade is in progress */
    uint32_t a_fichier = 0;
    uint32_t mis_a_niveau = 0;
    hmem fichier = 0;                                /* the parameters file's reference */
    std::string nom_fichier;                         /* also the window's title */
    ::fenetre fenetre_parametres = 0, progres = 0;   /* the Transfer Parameters window; the progress dialog */
    std::string textes[TT_NB];
    int32_t longueur_fixe = 0, fichier_unique = 1;
    uint32_t unites = UNITE_PIXEL;
    double ratio_h = 30, ratio_v = 30;
    std::vector<transfert_concept> concepts;
};

/* ---- parameters (transfert_params.cpp, transfert_textes.cpp) ------------ */

/* The general part of the defaults, from list 2000; clears the three marks. */
void transfert_params_defauts(transfert_params* p);
/* The concept entries of the defaults: every transferable concept of the
** current tool with its transferable descriptors, sorted as the user sees them. */
void transfert_concepts_defauts(transfert_params* p);
/* One concept's default entry (transferred as `transfere` says). */
transfert_concept transfert_concept_defaut(const meta_comp* c, int32_t transfere);
/* Writes the parameters file (version section first); marks the record saved. */
void transfert_params_ecrire(fichier* f, transfert_params* p);
/* Reads what follows the version section into a fresh record; `p->modifie`
** set beforehand means that the file is an older version being upgraded.
** Changes an upgrade made are written to `rapport` when given. */
void transfert_params_lire(fichier* f, transfert_params* p, es_flux* rapport = nullptr);

/* The tokens of list 2010 or 2020, in list order (loaded once a run). */
const std::vector<std::string>& transfert_jetons(uint32_t liste);
/* Expands a special-character text: with a count (>= 0) through list 2010,
** where the functions give the count and today's date; without (< 0)
** through list 2020.  `dynamique` (may be null) tells whether a function
** occurred.  At most 240 bytes. */
std::string transfert_texte_developper(const std::string& texte, int64_t compte, bool* dynamique = nullptr);
/* The count in decimal, padded with blanks to 6 characters. */
std::string transfert_nombre_formater(uint64_t compte);
/* One coded text of a parameters file: a length byte, then the text with
** every token of the list replaced by its code. */
void transfert_texte_ecrire(fichier* f, const std::string& texte, uint32_t liste);
std::string transfert_texte_lire(fichier* f, uint32_t liste);

/* ---- data file (transfert_champs.cpp) ---------------------------------- */

/* A position in drawing units (0.01 mm) in the units of the parameters; a
** ratio of 0 is taken, and left, as 1. */
double position_convertir(int32_t coord, uint32_t unites, double* ratio);
/* One field: prefix, value, suffix, cut and padded in fixed-length mode.
** 1, or 0 after a file error (shown; the abort flag set). */
int transfert_champ_ecrire(fichier* f, const transfert_params* p, const transfert_descripteur* d,
                           const char* octets, size_t longueur);
/* One value as its text (or its domain value's transferred text). */
int transfert_valeur_ecrire(fichier* f, transfert_params* p, const transfert_descripteur* d, const bd_valeur* v);

/* ---- export (transfert_exporter.cpp) ----------------------------------- */

extern uint32_t transfert_abandon;   /* stops the record and concept loops */
extern uint32_t transfert_annule;    /* the user pressed Cancel */
/* The target system whose data types and domains alone are written, or null
** for all of them; chosen by each Export and kept until the next. */
extern ii transfert_sgbd_choisi;

/* Writes the data file(s) of `p` for its schema and project (filled by the
** caller) under `nom`, data types and domains restricted to
** transfert_sgbd_choisi when it is set; the file layer's errors travel on. */
void transfert_concepts_ecrire(transfert_params* p, const char* nom);
/* 1 when a transferred data-type or domain entry leaves out its target
** system's key: the export then asks which target system to write. */
int transfert_sgbd_requis(const transfert_params* p);
/* Import-Export > Export: asks for the file, then the target system when
** transfert_sgbd_requis says so, and writes the file. */
void transfert_exporter(fenetre f, transfert_params* p);
/* The attribute of `c` whose link leads to `cible`, or none. */
const meta_attr* concept_attr_lien_get(const meta_comp* c, const meta_comp* cible);

/* ---- import (transfert_importer.cpp, transfert_resoudre.cpp) ------------ */

/* Reads `nom` into `schema` (its project found through it), logging to
** `journal`; one outermost transaction committed at the end or rolled back.
** 1 when committed, 0 when aborted (messages shown, log written). */
int transfert_importer_fichier(transfert_params* p, bd_base* base, const ii* schema, const char* nom,
                               es_flux* journal);
/* Import-Export > Import: asks for the data file and the Transfer Log. */
void transfert_importer(fenetre f, transfert_params* p);

/* ---- the windows (transfert_fenetre.cpp, transfert_speciaux.cpp) -------- */

struct appli_descripteur;
/* File > Import-Export: opens the Transfer Parameters window, or brings it to the front. */
void transfert_parametres_cmd(fenetre f, appli_descripteur* d);
void transfert_parametres_dlg(fenetre parent, const uint32_t* versions, const uint32_t* types, uint32_t index_type);
/* 1 while the window is open (the desktop checks its menu item). */
int transfert_actif();
fenetre transfert_fenetre();
/* Save (Save As with `sous`); 1 when saved.  The file is replaced through a temporary one. */
int transfert_params_sauver(fenetre dlg, int sous);
/* "Do you wish to save...?": 1 to go on (saved or not), 0 when cancelled. */
int transfert_params_sauver_demander(fenetre dlg);
int transfert_parametres_fermer(fenetre dlg);
void transfert_params_ouvrir(fenetre dlg);
void transfert_params_defaut_cmd(fenetre dlg);
void transfert_parametres_recueillir(fenetre dlg, transfert_params* p);
void transfert_parametres_afficher(fenetre dlg, const transfert_params* p);
/* Transfer Contents (modal), changing the record in place. */
void transfert_contenu_dlg(fenetre parent, transfert_params* p);

/* The Special Characters dialog on `texte` with the tokens of list 2010 or
** 2020, titled by entry `titre` of list 2110.  true with the new text in
** `resultat` on OK; false (nothing changed) on Cancel. */
bool caracteres_speciaux_dlg(fenetre parent, const std::string& texte, uint32_t liste_jetons, uint32_t titre,
                             std::string* resultat);

/* ---- repair after import (transfert_reparer.cpp) ------------------------ */

/* 1 the structure conversion failed (transaction left open); else ends the
** transaction and answers 2 when a check reported something, 3 when none did. */
int transfert_import_reparer(bd_base* base, const ii* projet, const ii* schema, es_flux* journal);
/* Merges the action categories created in the transaction into existing ones
** of the same predefined category; 1 when something was merged. */
int liens_combinaison_reparer(bd_base* base, es_flux* journal, const ii* schema_racine);
