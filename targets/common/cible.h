/*
** targets/common/cible.h  --  the interface between the target-system host and the target libraries
**
** A target library is loaded by the host for one command, entered through
** its one export `target_alloc_vars`, and builds one record, the target
** descriptor, which is the whole interface from then on: the library puts
** its vocabulary, its tables and its callbacks into it; the host completes
** it with its own working state and hands it to every callback.  Host and
** libraries are built apart, so the order of the fields below is the
** contract: a field keeps its place, and the record only grows at the end
** (the host's own working fields, then each library's state behind it).
**
** A library names a host service by its byte offset in `cible_services`
** (4 times the slot number), in every static table where a value below
** CIBLE_LIMITE_SERVICES stands; the host turns such values into the
** services when it opens the driver.
**
** Interface:  cible_type_objet (CIBLE_*), cible_service (CS_*),
**             cible_descripteur and the rows its tables point at,
**             cible_catalogue_entree, ddl_user and ddl_objet (the rows of the
**             forward scope), cible_delta (the synchronisation's entry), the
**             callback and service types, target_alloc_vars, CIBLE_VERSION_INTERFACE
*/
#pragma once

#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vqbs.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t CIBLE_VERSION_INTERFACE = 2;
constexpr uint32_t TAG_CIBLE = tag4("TARG");
/* Values below this in a library's tables are byte offsets into cible_services. */
constexpr uintptr_t CIBLE_LIMITE_SERVICES = 248;
/* The message buffer handed to target_alloc_vars. */
constexpr size_t CIBLE_TAILLE_MESSAGE = 241;

/* Object kinds: one numbering for the kind rows, the generation steps, the
** validation rows, the reverse records and the bits of the masks. */
enum cible_type_objet : int32_t {
    CIBLE_USER = 0,
    CIBLE_DATABASE = 1,
    CIBLE_FILE = 2,              /* device or database file */
    CIBLE_STOGROUP = 3,          /* storage group, filegroup */
    CIBLE_TABLESPACE = 4,        /* segment, tablespace */
    CIBLE_TYPE_BASE = 5,         /* data type */
    CIBLE_DOMAINE = 6,           /* user data type */
    CIBLE_TABLE = 7,
    CIBLE_COLONNE = 8,
    CIBLE_INDEX = 9,             /* 9 to 11 */
    CIBLE_INDEX_2 = 10,
    CIBLE_INDEX_3 = 11,
    CIBLE_CLE_PRIMAIRE = 12,
    CIBLE_CLE_UNIQUE = 13,
    CIBLE_CLE_ETRANGERE = 14,
    CIBLE_CHECK = 15,
    CIBLE_SEQUENCE = 16,
    CIBLE_PROCEDURE = 17,
    CIBLE_TRIGGER = 18,
    CIBLE_VUE = 19,
    CIBLE_PARTITION = 20,
    CIBLE_RULE = 21,
    CIBLE_DEFAUT = 22,
    CIBLE_MESSAGE = 23,          /* user message */
    CIBLE_SCHEMA = 24,
    CIBLE_SYSKEYS = 25,
    CIBLE_NB_TYPES = 26,
};
constexpr uint32_t cible_bit(int32_t genre) { return uint32_t(1) << genre; }

/* The slots of cible_services.  The slot numbers are the contract with the
** libraries and never change. */
enum cible_service : int32_t {
    CS_TEMPL_PROPRIETAIRE_NOM = 1,
    CS_TEMPL_BASE_NOM = 2,
    CS_TEMPL_TYPE_LONGUEUR = 3,
    CS_TEMPL_CHECK_PLAGE = 4,
    CS_TEMPL_VALEUR_LITERALE = 5,
    CS_REV_ATTR_DEFAUT = 6,
    CS_REV_TRIGGER_ANALYSER = 7,
    CS_REV_DOMAINE_COMMENTAIRE = 8,
    CS_REV_LIEN_NOM_CREER1 = 9,
    CS_REV_LIEN_NOM_CREER2 = 10,
    CS_REV_TEXTE_EXTRAIRE1 = 11,
    CS_REV_TEXTE_EXTRAIRE2 = 12,
    CS_REV_OCC_NOM_CREER = 13,
    CS_SYNCHRO_CMP_VALEUR = 14,
    CS_SYNCHRO_CMP_TEXTE = 15,
    CS_SYNCHRO_CMP_ENTIER_DEFAUT0 = 16,
    CS_SYNCHRO_CMP_ENTIER_DEFAUT1 = 17,
    CS_SYNCHRO_CMP_SAUF_MODE3 = 18,
    CS_SYNCHRO_CMP_VIA_LIEN = 19,
    CS_SYNCHRO_CMP_NONE = 20,
    CS_SYNCHRO_CMP_TYPE = 21,
    CS_SYNCHRO_CMP_TYPE_NULL = 22,
    CS_REV_PROPRIETAIRE_CREER = 23,
    CS_REV_OCC_TROUVER_NOM = 24,
    CS_TEXTE_MOT_CHERCHER = 25,
    CS_REV_MEMBRE_ORDONNER = 26,
    CS_REV_CLE_REMPLACER = 27,
    CS_REV_LIEN_CLE_CREER = 28,
    CS_REV_MEMBRE_CREER = 29,
    CS_REV_CHECK_ANALYSER = 30,
    CS_REV_TEXTE_APRES_MOT = 31,
    CS_DDL_OCC_NOM = 32,
    CS_VALID_EXECUTER = 33,
    CS_VALID_NOM_CODE = 34,
    CS_VALID_NOM_CODE_UNIQUE = 35,
    CS_VALID_MESSAGE_ECRIRE = 36,
    CS_VALID_TYPE_DRAPEAUX = 37,
    CS_VALID_DOMAINES_TYPE = 38,
    CS_VALID_TABLES_SANS_COLONNE = 39,
    CS_VALID_COLONNES_DOMAINE = 40,
    CS_VALID_COLONNES_LONGUEUR = 41,
    CS_VALID_COLONNES_DEFAUT = 42,
    CS_VALID_TABLES_TYPE_UNIQUE = 43,
    CS_VALID_INDEX_NB_COLONNES = 44,
    CS_VALID_INDEX_TYPE_COLONNE = 45,
    CS_VALID_PROCEDURES_VIDES = 46,
    CS_VALID_TRIGGERS_VIDES = 47,
    CS_VALID_CHECKS_VIDES = 48,
    CS_VALID_VUES_SELECTION = 49,
    CS_VALID_TABLES_INDEX_CLUSTER = 50,
    CS_CIBLE_ENUM_DEBUT = 51,
    CS_CIBLE_ENUM_SUIVANT = 52,
    CS_CIBLE_MOT_OBJET = 53,
    CS_CIBLE_TEMPL_EXEC = 54,
    CS_DDL_OBJET_COMMENTAIRE = 55,
    CS_DDL_COMMENTAIRE_SORTIR = 56,
    CS_TEMPL_TYPE_COLONNE = 57,
    CS_CIBLE_TROUVER = 58,
    CS_CIBLE_TYPE_BASE_GET = 59,
    CS_DDL_COMMENTAIRE_ECRIRE = 60,
    CS_SEQUENCE_SUIVANTE_DEFAUT = 61,
    CIBLE_NB_SERVICES = 62,
};
/* The value a library writes in its tables for slot k. */
constexpr uintptr_t cible_service_offset(int32_t slot) { return uintptr_t(slot) * 4; }

struct cible_descripteur;

/* ---- the rows of the descriptor's tables ---------------------------------- */

/* Data-type flags (data_types). */
enum : uint32_t {
    CIBLE_TYPE_LONGUEUR = 0x01,      /* takes a length, written in parentheses */
    CIBLE_TYPE_DECIMALES = 0x02,     /* takes decimals after the length */
    CIBLE_TYPE_LONGUEUR_REQUISE = 0x04,
    CIBLE_TYPE_CARACTERES = 0x08,    /* character type: literals are quoted */
    CIBLE_TYPE_SANS_DEFAUT = 0x10,   /* no default value allowed */
    CIBLE_TYPE_HORS_INDEX = 0x20,    /* not allowed in an index or a constraint */
    CIBLE_TYPE_UNIQUE_TABLE = 0x40,  /* at most one column of the type per table */
};
struct cible_type_donnee {
    const char* nom;
    uint32_t flags;
};

/* A validation row, one per object kind 0 to 23.  `espace_noms` is the byte
** offset, inside the descriptor's block, of the hmem of a sorted name vector
** shared by the kinds of one name space (0: no duplicate check). */
enum : uint32_t { CIBLE_VALID_NOM = 0x2 };
struct cible_valid_regle {
    uint32_t espace_noms;
    uint32_t flags;          /* 0: not checked; CIBLE_VALID_NOM: length, characters, reserved words */
    uint32_t longueur_max;   /* 0: the descriptor's max_name_len */
};
constexpr int32_t CIBLE_NB_REGLES_VALID = 24;

/* A template function: a name and a function, or a byte offset below 248
** into cible_services.  The table ends with a null name. */
struct cible_fonction {
    const char* nom;
    uintptr_t valeur;
};

/* A synchronisation comparison: an attribute (4 times its position in
** meta_attributs) and a comparison (a service offset, or a function);
** ended by the attribute -1. */
struct cible_synchro_cmp {
    int32_t attribut;
    uintptr_t comparaison;
};
/* Change bits of a compared attribute; ended by the attribute -1. */
struct cible_bits_attr {
    int32_t attribut;
    uint32_t bits;
};

using cible_generateur = void (*)(cible_descripteur* d, int32_t creer);
/* A generation step: a kind, and the library's generator or null for the host's walker. */
struct cible_ordre_generation {
    int32_t genre;
    cible_generateur generateur;
};

/* The delta callback of a kind row: 0 written, 1 go on with the templates, 2 not synchronisable. */
using cible_delta_rappel = int32_t (*)(cible_descripteur* d, ii* cote_base, ii* cote_modele);
/* Mode bits of a kind row. */
enum : uint32_t { CIBLE_DELTA_RECREER_RENOMME = 0x1, CIBLE_DELTA_RECREER_MODIFIE = 0x2, CIBLE_DELTA_RENOMMER_DABORD = 0x4 };
/* One row per object kind: the templates that create, drop, rename and alter it. */
struct cible_table_delta {
    const char* creer;
    const char* detruire;
    const char* renommer;
    const char* modifier;
    cible_delta_rappel rappel;
    uint32_t mode;
};
constexpr int32_t CIBLE_NB_LIGNES_DELTA = 25;

/* An entry of the synchronisation's delta list (descriptor word 180; word
** 195 points at the one being written): seven 32-bit words. */
struct cible_delta {
    db_objet modele;             /* the model occurrence; 0 for a drop */
    db_objet base;               /* the physical occurrence; 0 for a create */
    uint32_t statut;             /* CIBLE_DELTA_CREER, _MODIFIER, _DETRUIRE */
    int32_t genre;               /* the kind row */
    uint32_t bits;               /* change classes, and the library's bits of word 14 */
    uint32_t ordre;              /* the host's sort key */
    uint32_t flags;
};
static_assert(sizeof(cible_delta) == 28);
enum : uint32_t { CIBLE_DELTA_CREER = 0, CIBLE_DELTA_MODIFIER = 1, CIBLE_DELTA_DETRUIRE = 2 };

/* Page procedures of the wizards: the event's word 0 is 1 when the page is
** initialised, 2 when item w1 changed; the answer 0 lets the host go on.  A
** command run without windows calls them with dialog 0 and event 1: they
** set their defaults in the descriptor and touch no item. */
using cible_page_proc = int32_t (*)(cible_descripteur* d, fenetre dlg, fen_evt* e);
using cible_crochet = void (*)(cible_descripteur* d);
using cible_test = int32_t (*)(cible_descripteur* d);
/* Replaces the display word of an object kind; 1 when it wrote one. */
using cible_renommer_objet = int32_t (*)(cible_descripteur* d, char* sortie, size_t taille, int32_t genre);

/* ---- the catalogue entry (a copy is handed to add-ins and libraries) -------- */

struct cible_catalogue_entree {
    char nom[50];            /* NAME */
    char version[50];        /* VERSION */
    int32_t id;              /* TARGET ID, the sort key */
    int32_t id_racine;       /* ROOT ID */
    char dll[32];            /* DLL E */
    char aide_htm[32];       /* HELP HTM */
    char aide_chm[32];       /* HELP CHM */
    char gabarit[32];        /* TEMPLATE */
    char gabarit_ri[32];     /* TEMPL RI */
    hmem fichier;            /* file reference of the ".typ" file */
};

/* A row of forward engineering's users list (the descriptor's `users`): the
** first stands for objects without a user.  Lists 0 to 2 (tables, views,
** procedures) are the host's, built on demand; list 3 (sequences) is built
** by a library that offers them on the scope page; 4 and 5 are free. */
struct ddl_user {
    ii user;                     /* null for the first row */
    int32_t etat_nom;            /* 0 the first row, 1 no coded name, 2 the name below */
    char nom[129];
    int32_t selectionne;
    hmem listes[6];              /* vectors of ddl_objet by list kind; the host frees them */
};
/* A row of an object list. */
struct ddl_objet {
    ii objet;
    int32_t selectionne;
};
constexpr int32_t DDL_LISTE_SEQUENCES = 3;

/* An enumeration of the selected objects of one list kind (services 51, 52). */
struct cible_enum {
    int32_t genre_liste;     /* 0 tables, 1 views, 2 procedures, 3 sequences */
    uint32_t user;           /* current row of the users list */
    uint32_t nb_users;
    hmem objets;             /* the current user's object list */
    uint32_t objet;          /* current row of it */
    uint32_t nb_objets;
};

/* ---- the descriptor ---------------------------------------------------------- */

/* Option bits of `options` (set by the host's wizards, read by both). */
enum : uint32_t {
    CIBLE_OPT_ASSISTANT = 0x00000001,
    CIBLE_OPT_SYNCHRO = 0x00000002,
    CIBLE_OPT_LIVE = 0x00000020,
    CIBLE_OPT_CREER = 0x00000080,
    CIBLE_OPT_DETRUIRE = 0x00000100,
    CIBLE_OPT_TEMPORAIRES = 0x00000200,
    CIBLE_OPT_COLONNES_TEMP = 0x00000400,
    CIBLE_OPT_ENTETES = 0x00000800,
    CIBLE_OPT_COMMENTAIRES = 0x00001000,
    CIBLE_OPT_MINUSCULES = 0x00002000,
    CIBLE_OPT_PAR_CONCEPT = 0x00004000,
    CIBLE_OPT_DEFAUTS = 0x00008000,
    CIBLE_OPT_PHYSIQUE = 0x00010000,
    CIBLE_OPT_PROPRIETAIRE = 0x00020000,
    CIBLE_OPT_AVERTISSEMENTS = 0x10000000,
    CIBLE_OPT_ERREURS = 0x20000000,
};
/* Bits of `options2` (the library's, and three of the host's). */
enum : uint32_t {
    CIBLE_OPT2_SANS_INDEX_CLE = 0x02,     /* no index of its own for a key combination */
    CIBLE_OPT2_DOMAINE_DELTA = 0x08,
    CIBLE_OPT2_ELAGUER = 0x10,            /* the host blanks template names the file lacks */
    CIBLE_OPT2_SANS_PROPRIETAIRES = 0x40,
    CIBLE_OPT2_CLUSTER_DABORD = 0x80,     /* clustered indexes before the others */
};

/* The owner scope of a reverse (`owner_scope`: a vector of portee_proprietaire),
** as the host's wizard fills it and the libraries walk it: per owner and list
** kind (0 tables, 1 views, 2 procedures) every object, no object, or a vector
** of portee_objet.  One definition for both sides: a library compiled
** against another layout would read names at the wrong place. */
constexpr hmem PORTEE_TOUS = 0, PORTEE_AUCUN = 1;
struct portee_objet {
    int32_t selectionne;
    char nom[129];
};
struct portee_proprietaire {
    hmem selections[3];
    int32_t selectionne;
    char nom[129];               /* as the database gives it (SQL Server: the owner's number) */
    char nom_affiche[129];
};

/* The host's scope-marker expander, which a library's script writer finds
** in the reverse record (`expanseur`): the marker starting at `marque` (an
** introducing "$", a name, "(" arguments ")") appended to `sortie` as a
** condition over the descriptor's scope; the number of characters the
** marker takes, or 0 when the query is to be left out. */
using cible_where = int32_t (*)(str_dyn sortie, const char* marque, cible_descripteur* d);

/* The reverse record handed to the reverse engine (its fields are filled by
** the reverse-engineering commands; forward engineering leaves it zero). */
struct cible_rev {
    bd_base* db;
    void* const* meta_attributs;
    void* const* services;
    uintptr_t limite_services;
    ii* schema;
    es_flux* entree;
    void* connexion;
    void* instruction;
    const void* requetes;
    void* crochet_requete;
    void* expanseur;
    const void* enregistrements;
    int32_t nb_enregistrements;
    int32_t colonne_valeurs;
    const char* mot_occurrence;
    const char* fin_item;
    const char* fin_occurrence;
    uint32_t genres;
    uint32_t genres_offerts;
    uint32_t conditions;
    uint32_t flags;
    ii courant;
    void* lecteur;
};

struct cible_descripteur {
    /* ---- set by the library (and words 2, 3 by the host) ---- */
    contexte_module* ctx;                       /* 0 */
    hmem self_handle;                           /* 1: the block itself */
    void* lib_handle;                           /* 2 */
    void* const* services;                      /* 3: cible_services */
    const char* const* reserved_words;          /* 4: upper case, sorted */
    int32_t nb_reserved_words;                  /* 5 */
    const cible_type_donnee* data_types;        /* 6: sorted by name */
    int32_t nb_data_types;                      /* 7 */
    const char* const* sql_functions;           /* 8: sorted; written unquoted */
    int32_t nb_sql_functions;                   /* 9 */
    const cible_valid_regle* valid_rules;       /* 10: 24 rows */
    const cible_fonction* functions;            /* 11 */
    const char* const* conditions;              /* 12: null-ended */
    templ_condition_evaluer get_cond;           /* 13 */
    const cible_bits_attr* attr_change_bits;    /* 14 */
    const void* link_change_bits;               /* 15 */
    cible_page_proc main_forward_proc;          /* 16: page 21670 */
    cible_page_proc forward_option_proc;        /* 17: page 21682 */
    cible_page_proc user_scope_proc;            /* 18: page 21673 */
    cible_page_proc reverse_proc;               /* 19 */
    cible_page_proc reverse_option_proc;        /* 20 */
    cible_page_proc synchro_option_proc;        /* 21 */
    cible_crochet validate;                     /* 22 */
    cible_crochet before_rev;                   /* 23 */
    void* reserve_24[2];                        /* 24, 25 */
    cible_crochet after_rev;                    /* 26 */
    cible_crochet after_rev_commit;             /* 27 */
    cible_crochet synchro_after_compare;        /* 28 */
    cible_crochet delta_after_gen;              /* 29 */
    cible_crochet delta_before_gen;             /* 30 */
    cible_test connect;                         /* 31 */
    cible_test extract_vers;                    /* 32 */
    void* reserve_33[2];                        /* 33, 34 */
    cible_crochet free_vars;                    /* 35 */
    cible_crochet gen_extract_script;           /* 36 */
    cible_renommer_objet rename_object;         /* 37 */
    cible_synchro_cmp* synchro_cmp;             /* 38: the library's copy; the host rewrites its values */
    const cible_ordre_generation* gen_steps;    /* 39 */
    int32_t nb_gen_steps;                       /* 40 */
    const cible_table_delta* delta_table;       /* 41: 25 rows */
    const char* owner_list_sql;                 /* 42 */
    const char* const* object_list_sql;         /* 43 */
    const char* const* scope_names;             /* 44 */
    const char* user_expr;                      /* 45 */
    int32_t user_expr_type;                     /* 46 */
    int32_t nb_scope_names;                     /* 47 */
    int32_t max_name_len;                       /* 48 */
    int32_t max_owner_len;                      /* 49 */
    const char* line_comment;                   /* 50: null: block comments */
    const char* ident_extra_chars;              /* 51 */
    uint32_t gen_flags;                         /* 52: the create mask */

    /* ---- set by the host ---- */
    bd_base* db;                                /* 53 */
    ii project_ii;                              /* 54 */
    ii schema_ii;                               /* 58 */
    ii target_ii;                               /* 62 */
    bd_base* phys_db;                           /* 66 */
    ii phys_project_ii;                         /* 67 */
    ii phys_schema_ii;                          /* 71 */
    ii phys_target_ii;                          /* 75 */
    void* const* meta_attributs;                /* 79 */
    templ_contexte templ;                       /* 88: the target's template file */
    int32_t templ_analyse;                      /* the template file parsed */
    repi interface;                             /* the value interface the templates read through */
    cible_rev rev;                              /* 94 to 124 */
    int32_t dbms_id;                            /* 126: the target number */
    int32_t root_id;                            /* 127 */
    int32_t synchro_scope_res;                  /* 128 */
    int32_t appl_lang;                          /* 129 */
    uint32_t options;                           /* 130 */
    uint32_t options2;                          /* 131 */
    bd_programme* tables_prog;                  /* 132 */
    bd_programme* procs_prog;                   /* 133 */
    es_flux synchro_report;                     /* 134 */
    es_flux out;                                /* 156: the script being written */
    hmem delta_list;                            /* 180 */
    hmem owner_scope;                           /* 181 */
    void* delta_current;                        /* 195 */
    ii check_name_cu;                           /* 196 */
    void* connection;                           /* 204 */
    char database_name[241];                    /* 205 */
    char database_name_copy[129];               /* 237 */
    int32_t valid_severity;                     /* 462: 1 errors, 2 warnings */
    int32_t gen_other_pass;                     /* 487: the library generates instead of the two passes */
    int32_t gen_other_ready;                    /*      its choice is made (the wizard's Next) */
    cible_crochet gen_other_fn;                 /* 489 */
    const char* clustered_kw;                   /* 490 */
    const char* default_owner;                  /* written for an object without owner (lib) */

    /* ---- the host's working state of one command ---- */
    char aide_htm[32];
    char aide_chm[32];
    char represent_nom[129];
    hmem types_base;                            /* kind 3 list of the target's base types */
    hmem users;                                 /* forward engineering's users list */
    int32_t kinds_popup_a_refaire;              /* page 2 asks page 3 to rebuild its kind popup */
    int32_t genre_popup;                        /* the kind page 3 shows (0 tables, 1 views, 2 procedures) */
    int32_t genres_page1[32];                   /* the kinds page 1 lists */
    int32_t nb_genres_page1;
    pixmap_h image;                             /* the wizard's side picture */
    es_flux valid_flux;                         /* the validation report */
    int32_t valid_section;                      /* the current validation section (1 at the start) */
    uint32_t bits_index_sauves;                 /* the index bit while keys are generated */
    cible_table_delta lignes_delta[CIBLE_NB_LIGNES_DELTA];  /* the kind rows, when the host blanks names */
    char dossier_sortie[4096];                  /* the folder of the script: FILE diversions stay in it */
    char rev_version[15];                       /* the interface version an extraction file's header gives */
};

/* An entry of a validation name space's sorted vector (the library owns the
** vector; cible_noms_liberer frees it with its names). */
struct cible_nom_valide {
    int32_t genre;
    db_objet objet;
    db_objet proprietaire;   /* 0: none */
    hmem nom;                /* the coded name's text */
};

/* The library's one export. */
using target_alloc_vars_fn = cible_descripteur* (*)(contexte_module* ctx, void** lib_handle, void* const* services,
                                                    void* const* meta_attributs, uint32_t dbms_id,
                                                    int32_t version, char* message);
extern "C" cible_descripteur* target_alloc_vars(contexte_module* ctx, void** lib_handle, void* const* services,
                                                void* const* meta_attributs, uint32_t dbms_id, int32_t version,
                                                char* message);

/* ---- the services' shapes ------------------------------------------------------ */

/* Slots 1 to 5 are template functions (templ_fonction). */
using cs_texte_mot_chercher = const char* (*)(const char* texte, size_t longueur, const char* mot);
using cs_valid_executer = void (*)(cible_descripteur* d);
using cs_valid_nom_code = void (*)(cible_descripteur* d, ii* occ, int32_t genre, const cible_valid_regle* regle,
                                   const ii* proprietaire);
using cs_valid_nom_code_unique = void (*)(cible_descripteur* d, ii* occ, int32_t genre,
                                          const cible_valid_regle* regle, const ii* proprietaire, const char* nom);
using cs_valid_message_ecrire = void (*)(cible_descripteur* d, const ii* occ, int32_t section, int32_t genre,
                                         int32_t message);
using cs_valid_type_drapeaux = uint32_t (*)(cible_descripteur* d, const ii* occ, char* sortie, size_t taille,
                                            int32_t liste);
using cs_valid_avec_entier = void (*)(cible_descripteur* d, int32_t n);
using cs_valid_simple = void (*)(cible_descripteur* d);
using cs_valid_avec_texte = void (*)(cible_descripteur* d, const char* texte);
using cs_cible_enum_debut = void (*)(cible_descripteur* d, cible_enum* e, int32_t genre_liste);
using cs_cible_enum_suivant = int32_t (*)(cible_descripteur* d, cible_enum* e, ii* sortie);
/* Service 32: the name of the delta entry's object (word 195), cut to taille - 1 bytes. */
using cs_ddl_occ_nom = void (*)(cible_descripteur* d, char* sortie, int32_t taille);
using cs_cible_mot_objet = int32_t (*)(cible_descripteur* d, char* sortie, size_t taille, int32_t genre,
                                       int32_t pluriel);
using cs_cible_templ_exec = void (*)(cible_descripteur* d, ii* objet, int32_t genre, int32_t creer);
using cs_ddl_objet_commentaire = void (*)(cible_descripteur* d, ii* objet, int32_t genre);
using cs_ddl_commentaire_sortir = void (*)(cible_descripteur* d, const char* texte, int32_t largeur, uint32_t flags,
                                           int32_t force);
using cs_templ_type_colonne = int32_t (*)(cible_descripteur* d, bd_base* db, const ii* colonne);
using cs_cible_trouver = int32_t (*)(cible_catalogue_entree* sortie, int32_t id);
using cs_cible_type_base_get = int32_t (*)(cible_descripteur* d, bd_base* db, const ii* type);
using cs_ddl_commentaire_ecrire = void (*)(cible_descripteur* d, str_dyn sortie, const char* texte, int32_t largeur,
                                           uint32_t flags);
using cs_sequence_suivante_defaut = void (*)(bd_base* base, const ii* proprietaire, const meta_attr* collection,
                                             bd_valeur* sortie);

/* Comment block flags (services 56 and 60). */
enum : uint32_t { CIBLE_BLOC_REGLE_AVANT = 0x1, CIBLE_BLOC_REGLE_APRES = 0x2, CIBLE_BLOC_LIGNE_VIDE = 0x4 };

/* The service of slot k, in its shape. */
template <class F>
inline F cible_service(const cible_descripteur* d, int32_t slot)
{
    return reinterpret_cast<F>(d->services[slot]);
}
