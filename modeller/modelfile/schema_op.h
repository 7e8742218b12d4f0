/*
** modeller/modelfile/schema_op.h  --  schema detach, attach and copies; the project or schema chooser
**
** A schema (a `repres_velq` with its sub-schemas, diagrams and everything
** they hold) moves or is copied between projects, model files and the shared
** repository by five commands: Detach (mode 0), Attach (1), Copy Schemas to
** File (2), Copy to Repository from the current schema (3) and from a file
** (4).  The command layer (schema_op.cpp) fills an operation record through
** the mode's dialog, checks it, runs the work and reports; the generic work
** of modes 0 to 3 (schema_deplacer.cpp) selects the schema's occurrences and
** copies them through the occurrence-copy engine (copie_occ.h), both
** databases under named transactions rolled back together on failure.
**
** The chooser (schema_choisir.cpp) lists the projects and schemas of one or
** all open databases in the selection dialog and hands back the choice.
**
** Interface:  schema_choix_filtre, schemas_filtre, schema_choisir_dlg, schemas_sous_collecter,
**             schema_titre_get, occ_projet_libelle, schemas_comparer, diagramme_titre_former,
**             diagramme_titre_marque, occ_nouveau_marque, voisins_modifies_traiter, occ_meme_origine,
**             schema_op_rec, SCHEMA_OP_*,
**             schema_operation, schema_op_dialogue, schema_op_dlg_proc, schema_op_cible_defaut,
**             schema_op_cible_filtre, schema_op_verifier, schema_op_erreur, schema_super_trouver,
**             schema_profondeur, couleurs_corriger, schema_detacher_executer, schema_copie_valider,
**             schema_liens_super,
**             projet_noms_filtre, schema_copie_apparier, schema_fichier_copier, fichier_depot_copier
** Raises:     repository codes; 2248 when no further window may be opened.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct appli_descripteur;
struct fen_repres;
struct copie_occ;

/* Resources (modeller/resources/schema_op.qrs). */
enum : int32_t {
    SCHEMA_OP_LISTE = 21030,            /* titles 0-4, messages 5, 12-23, steps 6-11, "New File" 24 */
    SCHEMA_OP_DLG_DETACHER = 21030,
    SCHEMA_OP_DLG_ATTACHER = 21031,
    SCHEMA_OP_DLG_FICHIER = 21034,
    SCHEMA_OP_DLG_DEPOT = 21035,
    SCHEMA_OP_DLG_FICHIER_DEPOT = 21038,
    SCHEMA_CHOIX_TITRE_SCHEMAS = 23111, /* "Schema Selection " */
    SCHEMA_CHOIX_TITRE_PROJETS = 23112, /* "Project Selection " */
    SCHEMA_CHOIX_TITRE_TOUS = 23114,    /* "Project or Schema Selection " */
};

/* Entries of list 21030. */
enum : uint32_t {
    SOP_MSG_NIVEAUX = 5, SOP_ETAPE_SELECTION = 6, SOP_ETAPE_COPIE = 7, SOP_ETAPE_APPARIER = 8,
    SOP_ETAPE_CHARGER = 9, SOP_ETAPE_SAUVER = 10, SOP_ETAPE_MAJ = 11, SOP_MSG_ANNULE = 12,
    SOP_MSG_LIE_AILLEURS = 13, SOP_MSG_NOM_SOUS = 14, SOP_MSG_NOM_RACINE = 15, SOP_NOM_FICHIER_ERREURS = 16,
    SOP_FICHIER_ERREURS = 17, SOP_MSG_CORRIGEES = 18, SOP_MSG_IRRECUPERABLES = 19, SOP_MSG_RENOMME = 20,
    SOP_MSG_PROJET_RENOMME = 21, SOP_MSG_MEME_HIERARCHIE = 22, SOP_MSG_COPIE_HIERARCHIE = 23,
    SOP_NOUVEAU_FICHIER = 24,
};

/* ---- the chooser ------------------------------------------------------------------ */

/* A chooser's filter: called with a null database (and null occurrence) to ask
** whether the "New File" entry leads the list, else with each candidate
** project or schema; nonzero keeps it. */
using schema_choix_filtre = int (*)(bd_base* base, const ii* occ, void* donnees);

/* Schemas only, no "New File" entry. */
int schemas_filtre(bd_base* base, const ii* occ, void* donnees);

/* The selection dialog over the projects and schemas of `base`, or of every
** open database when null.  `courant` preselects its entry.  A nonzero `mode`
** lists the projects whatever their chunk state.  On a choice: *base_sortie
** (when given) the entry's database, *sortie a link value on the entry's
** occurrence, or a null value for "New File"; other answers leave both as
** they were.  Answers 0 only when the dialog answered its raw "not
** confirmed" word, 1 otherwise. */
int schema_choisir_dlg(fenetre parent, bd_base** base_sortie, ii* sortie, bd_base* base, const ii* courant,
                       schema_choix_filtre filtre, int mode, void* donnees);

/* The schema and all its sub-schemas at every depth, depth first, the schema first. */
std::vector<ii> schemas_sous_collecter(bd_base* base, const ii* schema);

/* The title of a schema: its first diagram's window title and its path ("%0 - %1"). */
void schema_titre_get(char* tampon, size_t taille, bd_base* base, const ii* schema);
/* The label of a project (its number and file name, or its name). */
void occ_projet_libelle(char* tampon, size_t taille, bd_base* base, const ii* projet);

/* ---- hierarchy order, diagram titles, new objects' diagrams (schema_titres.cpp) ---------- */

/* The order of two schemas of a hierarchy: a schema before its sub-schemas,
** sub-schemas of one parent by name and version; two roots answer 0. */
int schemas_comparer(bd_base* base, const ii* a, const ii* b);
/* A diagram's schema path; with `marques`, followed by "(mark FK)": the mark
** when the schema is not verified, "FK" when its foreign keys were generated. */
void diagramme_titre_former(char* tampon, size_t taille, bd_base* base, const ii* diagramme, int marques);
/* The same with the marks, in the current database: the diagram-window title hook. */
void diagramme_titre_marque(char* tampon, size_t taille, const ii* diagramme);
/* 0 when the diagram was created in the current transaction or refuses new
** objects (`s_ajouter_rg` false), else 1. */
int occ_nouveau_marque(bd_base* base, const ii* diagramme);
/* For each diagram of the schema that takes new objects (none when the schema
** itself is new in the transaction): `action` when `test` answers 0. */
using voisin_rappel = int (*)(bd_base* base, void* enregistrement, const ii* diagramme);
void voisins_modifies_traiter(bd_base* base, const ii* schema, void* enregistrement, voisin_rappel test,
                              voisin_rappel action);
/* Whether a direction starts at its connector's origin: 1 when its table is that
** of the first column pair's first column, 0 when not, -1 without column pairs. */
int occ_meme_origine(bd_base* base, const ii* direction);

/* ---- the operation ----------------------------------------------------------------- */

enum : int { SOP_DETACHER = 0, SOP_ATTACHER = 1, SOP_FICHIER = 2, SOP_DEPOT = 3, SOP_FICHIER_DEPOT = 4 };

/* The operation record of one command; zeroed before use. */
struct schema_op_rec {
    int mode;
    appli_descripteur* appli;
    bd_base* base_source;
    ii projet_source, schema_source, racine_source;
    uint32_t profondeur;                /* levels of the source hierarchy */
    bd_base* base_cible;
    uint32_t nouveau_fichier;           /* no target database: a new model file */
    ii projet_cible, schema_cible;      /* schema_cible null: the project's top level */
    ii nouveau_schema;                  /* made in the target by the work */
    ii racine_cible;
    uint32_t chunk_ajoute;              /* the dialog loaded the target project */
    uint32_t annule;
    uint32_t copier_tout;               /* "Copy all project occurrences" */
    uint32_t source_prioritaire;        /* "Source overrides target" */
    uint32_t fusionner_commentaires;    /* "Merge comments" */
    uint32_t niveaux;                   /* 0: the whole depth */
    char niveaux_texte[21];
    int32_t niveaux_sel[2];
    uint32_t supprimer_apres;           /* "Delete schema after the operation" */
    uint32_t relier;                    /* the target is the recorded super-schema */
    uint32_t conflit_nom;
    copie_occ* copie;
    std::string rapport;                /* the error report being written */
    uint32_t message;                   /* entry of list 21030 to show at the end, 0 none */
    uint32_t rapport_offert;
    std::string fichier;                /* mode 4: the chosen model file */
    uint32_t fichier_choisi;
    std::string nom_sauver;             /* mode 2: the file chosen in the save dialog */
    uint32_t echec;                     /* the copy failed */
    int32_t ligne;                      /* the dialog table's row */
};

/* The command: the dialog, the checks, the work, the report.  `f` the diagram
** window (modes 0-3), `d` the application (mode 4).  1 when it ran to its end. */
int schema_operation(fen_repres* f, appli_descripteur* d, int mode);
/* Fills the record and runs the mode's dialog: 1 when the user confirmed. */
int schema_op_dialogue(schema_op_rec* r, fen_repres* f, int mode);
int schema_op_dlg_proc(fenetre dlg, fen_evt* e);
/* Proposes a target. */
void schema_op_cible_defaut(schema_op_rec* r);
/* The target chooser's filter (the record as its data). */
int schema_op_cible_filtre(bd_base* base, const ii* occ, void* r);
/* The checks before the work: 1 go on, 2 stay in the dialog. */
int schema_op_verifier(schema_op_rec* r);
/* The error policy: nonzero when the error was handled. */
int schema_op_erreur(schema_op_rec* r, int32_t code);
/* The super-schema of a schema, in its own database or among the open ones
** through the key recorded at its detach: 1 with it. */
int schema_super_trouver(bd_base** base_sortie, ii* sortie, bd_base* base, const ii* schema);
/* The levels of a schema's hierarchy: 1 + the greatest depth of its sub-schemas. */
uint32_t schema_profondeur(bd_base* base, const ii* schema);
/* The colour repair of the source schema: components 0x8000 become 0x7fff. */
void couleurs_corriger(schema_op_rec* r);

/* The generic work of modes 0 to 3; 1 done, 0 failed (rolled back). */
int schema_detacher_executer(schema_op_rec* r);
/* The validation hook of a copy's final commit (data: the operation record):
** duplicates repaired (a root renamed, new keys, numbers cleared), the rest
** reported; nonzero to validate again, 0 fails the commit with 272. */
int schema_copie_valider(void* r);
/* The super links, one per concept, ended by a null entry: {concept, link}. */
struct schema_lien_super {
    const char* comp;
    const char* lien;
};
extern const schema_lien_super schema_liens_super[];
/* The attribute filter of a copy into the repository: 1 for the project's names. */
int projet_noms_filtre(const meta_attr* a);

/* Copies through model files and key matching (schema_fichier*.cpp, fichier_depot*.cpp). */
/* Maps the collected occurrences onto equal ones of the target project. */
void schema_copie_apparier(copie_occ* c, schema_op_rec* r);
/* Copy Schemas to File of a whole root hierarchy, saved straight from its database. */
void schema_fichier_copier(schema_op_rec* r);
/* Copy File to Repository: the chosen model file loaded into the repository and merged. */
void fichier_depot_copier(schema_op_rec* r);
