/*
** modeller/targethost/typ.h  --  target-system definition files (".typ"): the reader and its working record
**
** A ".typ" file describes one target system: its number, name and version,
** its library, help and template files, and the lists a project receives
** when the target is installed in it (data types, logical type mappings,
** aliases, user-defined fields).  The text is compacted first (blanks out
** of quotes dropped, commas made tabs, comments dropped), then every section
** is found by a plain substring search of its compacted keyword.
**
** The reader takes outside input: every token, count and size is bounded,
** and a format fault raises its code (TYP_ERR_*) with the place of the
** fault kept in the record, so that the message names the file and the line.
** typ_charger catches what it raises itself; typ_liste_lire raises to its
** caller's frame.
**
** The record resolves attribute and concept numbers through two callbacks,
** so that the reader can run without a meta-model (the fuzz target).
**
** Interface:  typ_etat, typ_champ, typ_concept, typ_type_ligne, typ_valeur,
**             typ_alias_ligne, typ_udf_ligne, typ_correspondance_ligne,
**             typ_etat_init, typ_etat_init_resolveurs, typ_etat_liberer,
**             typ_listes_liberer, typ_texte_compacter, typ_jeton_lire,
**             typ_analyser, typ_charger, typ_liste_lire, typ_erreur_traiter,
**             typ_ligne_erreur, TYP_*
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>
#include <functional>

/* Format errors (the family 7680 to 7935). */
enum : int32_t {
    TYP_ERR_FORMAT = 7680,      /* a missing section, key, "=", brace or separator; an empty list; a bound passed */
    TYP_ERR_GUILLEMETS = 7681,  /* a text that ends inside quotes */
    TYP_ERR_COLONNE = 7682,     /* a FILED FIELDS name that the FIELDS INTERNAL NUMBER list lacks */
    TYP_ERR_LIGNE = 7683,       /* a list closed in the middle of a row */
    TYP_ERR_FERMER = 7684,      /* the file could not be closed */
};

/* String lists of the catalogue. */
enum : uint32_t {
    TYP_LISTE_MOTS = 4650,      /* the keywords, by TYP_MOT_* */
    TYP_LISTE_MESSAGES = 4651,  /* 0 invalid format, 4 no folder, 5 the fault's place */
    TYP_LISTE_FICHIERS = 4652,  /* the ".typ" file type */
};
enum : uint32_t {
    TYP_MOT_FILE = 0, TYP_MOT_TYPE, TYP_MOT_VERSION, TYP_MOT_NAME, TYP_MOT_TARGET_ID, TYP_MOT_ROOT_ID,
    TYP_MOT_DLL, TYP_MOT_HELP_HTM, TYP_MOT_HELP_CHM, TYP_MOT_TEMPLATE, TYP_MOT_TEMPL_RI, TYP_MOT_DATE,
    TYP_MOT_BASE_TYPE_DEFINITION, TYP_MOT_FIELDS, TYP_MOT_TARGET_DATABASE, TYP_MOT_BASE_TYPES,
    TYP_MOT_ABBREVIATED, TYP_MOT_FILED_FIELDS, TYP_MOT_CONCEPTS, TYP_MOT_USER_FIELDS, TYP_MOT_MAPPING,
    TYP_MOT_ALIAS, TYP_MOT_LOGICAL, TYP_NB_MOTS,
};

/* Bounds of the reader: a file past them is refused as malformed. */
constexpr size_t TYP_TAILLE_MAX = 4u << 20;       /* bytes of a file */
constexpr uint32_t TYP_CHAMPS_MAX = 1024;         /* FIELDS and CONCEPTS entries */
constexpr uint32_t TYP_COLONNES_MAX = 256;        /* FILED FIELDS of a list */
constexpr uint32_t TYP_LIGNES_MAX = 100000;       /* rows of a list */
constexpr size_t TYP_JETON_ENTETE = 50;           /* header values, names, numbers */
constexpr size_t TYP_JETON_VALEUR = 241;          /* list values */

/* Column codes with no attribute. */
enum : int32_t { TYP_CODE_LOGIQUE = -1, TYP_CODE_ALIAS = -2 };

/* A FIELDS INTERNAL NUMBER entry (also a column of the list being read). */
struct typ_champ {
    const meta_attr* attribut;   /* an attribute of type_base, or null */
    int32_t code;                /* a negative column code, or 0 */
    char nom[50];
};
/* A CONCEPTS INTERNAL NUMBER entry. */
struct typ_concept {
    const meta_comp* comp;
    char nom[50];
};

/* Rows of the lists cible_ouvrir hands out (also to add-ins). */
struct typ_correspondance_ligne {   /* kind 1 */
    char type[50];
    char logique[50];
};
struct typ_alias_ligne {            /* kind 2 */
    char alias[50];
    char type[50];
};
struct typ_type_ligne {             /* kinds 3 and 4 */
    char nom[52];
    hmem valeurs;                    /* vector of typ_valeur, one per column */
};
struct typ_valeur {
    const meta_attr* attribut;
    int32_t code;
    char texte[52];
};
struct typ_udf_ligne {              /* kind 5 */
    const meta_comp* comp;
    char nom[52];
};

/* Resolvers of numbers: an attribute of the data-type concept, a concept;
** null when unknown.  The default ones ask the loaded meta-model. */
using typ_resoudre_attr = const meta_attr* (*)(contexte_module* ctx, int32_t numero);
using typ_resoudre_comp = const meta_comp* (*)(contexte_module* ctx, int32_t numero);
/* 1 when the attribute holds an identifier (its values are trimmed). */
using typ_attr_identifiant = int (*)(const meta_attr* a);

/* The working record (a "TYPG" block for its longer-lived owners). */
struct typ_etat {
    contexte_module* ctx;
    /* the header, as in the catalogue entry */
    char nom[50];
    char version[50];
    int32_t id;
    int32_t id_racine;
    char dll[32];
    char aide_htm[32];
    char aide_chm[32];
    char gabarit[32];
    char gabarit_ri[32];
    /* the file's text, compacted in place, and the source line of each byte */
    hmem h_texte;                /* "TYPE" */
    char* texte;
    size_t longueur;
    hmem h_lignes;               /* uint32_t per byte of the compacted text */
    /* what the sections hold */
    hmem champs;                 /* typ_champ */
    hmem colonnes;               /* typ_champ, the list being read */
    hmem concepts;               /* typ_concept */
    /* the keyword list, compacted */
    hmem h_mots;
    const char* mots[TYP_NB_MOTS];
    hmem fichier;                /* file reference (not owned) */
    ii projet, modele, sgbd;
    /* options when the file is applied to a project */
    int32_t ajouter_types;       /* 1 */
    int32_t liste_abregee;       /* 0 */
    int32_t ajouter_domaines;    /* 1 */
    int32_t ajouter_udf;         /* 0 */
    int32_t detruire_types;      /* 0 */
    int32_t montrer_rapport;     /* 1 */
    /* the last fault */
    size_t position_erreur;      /* in the compacted text */
    uint32_t ligne_erreur;       /* 0 when unknown */
    typ_resoudre_attr resoudre_attr;
    typ_resoudre_comp resoudre_comp;
    typ_attr_identifiant identifiant;
};

/* An empty header, the default options and the identifiers; the target
** number from the occurrence's `sgbd.id` (1000 without one).  Loads the
** keyword list (string list 4650 of `module`, null for the program). */
void typ_etat_init(typ_etat* t, contexte_module* ctx, const ii* projet, const ii* modele, const ii* sgbd,
                   void* module = nullptr);
/* The same with other resolvers (and no meta-model needed). */
void typ_etat_init_resolveurs(typ_etat* t, contexte_module* ctx, typ_resoudre_attr ra, typ_resoudre_comp rc,
                              typ_attr_identifiant id, void* module = nullptr);
/* The keyword list, then as typ_listes_liberer. */
void typ_etat_liberer(typ_etat* t);
/* The text and the three vectors (the record serves another file after). */
void typ_listes_liberer(typ_etat* t);

/* Compacts `n` bytes of `texte` in place; answers the new length.  `lignes`,
** when given (room for n), receives the source line (from 1) of each byte
** kept.  Raises TYP_ERR_GUILLEMETS for a text that ends inside quotes. */
size_t typ_texte_compacter(contexte_module* ctx, char* texte, size_t n, uint32_t* lignes);
/* A token from `p`: up to a tab, "=", "}" or the end; at most taille - 1
** bytes kept, the rest skipped.  Answers the position of its delimiter. */
const char* typ_jeton_lire(const char* p, char* sortie, size_t taille);

/* Parses the record's text (already compacted): the header and, unless
** `entete_seul`, the sections (syntax and counts).  Raises TYP_ERR_*. */
void typ_analyser(typ_etat* t, int entete_seul);
/* Puts `octets` in the record as its text (copied and compacted). */
void typ_texte_poser(typ_etat* t, const char* octets, size_t n);

/* Reads the file of the record's file reference and parses it.  1 when read
** and parsed; 0 when it cannot be opened (no message) or is malformed (the
** message when `montrer`; the record then has an empty name and version
** and no text).  Other errors travel on. */
int typ_charger(typ_etat* t, int entete_seul, int montrer);
/* Builds the list of kind 1 to 5 from the loaded text into a new vector
** (the rows above); 0 for kind 2 when the file has no TYPE ALIAS LIST.
** A malformed list raises its code. */
int typ_liste_lire(typ_etat* t, int genre, hmem* sortie);
/* The handling of a code caught while reading: 1 when handled (the
** record emptied, the message shown when `montrer`), else 0. */
int typ_erreur_traiter(typ_etat* t, int32_t code, int montrer);
/* The source line of the last fault (0 when unknown). */
uint32_t typ_ligne_erreur(const typ_etat* t);
/* Walks the USER FIELD LIST: each row's concept (null when unknown), field
** name and initial value.  A malformed list raises its code. */
void typ_udf_parcourir(typ_etat* t, const std::function<void(const meta_comp*, const char*, const char*)>& f);
/* Frees a vector of kind 3 or 4 rows with their sub-vectors, or of another kind. */
void typ_liste_liberer(contexte_module* ctx, hmem liste, int genre);
