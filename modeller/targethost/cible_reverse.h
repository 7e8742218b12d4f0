/*
** modeller/targethost/cible_reverse.h  --  reverse engineering: the extraction-file header, the run, its services
**
** A database catalogue becomes a schema of the model, read live over the
** Target System Plug-In's connection or offline from an extraction file
** that a library's script produced on the database server.  The reading
** itself is the repository's rev_exec, driven by the library's records;
** this host fills the reverse block, runs the library's hooks, turns
** catalogue rows into model structure (keys with their indexes,
** relationships, connectivities) and commits, or rolls everything back.
**
** Reverse engineering is a headless job: nothing here includes a window
** type beyond the handles of gui_types.h; the wizard and the dialogs that
** drive it live in rev_assistant.cpp and extraction_dlg.cpp.
**
** Interface:  extraction_entete, extraction_entete_lire, cible_reverse_executer,
**             cible_reverse_fichier, REV_SRC_*, REV_DEST_*, CIBLE_OPT_REV_*,
**             CIBLE_OPT_ANNULE, CIBLE_OPT_EXTRACTION, rev_lib_charger,
**             extraction_script_dlg, extraction_build_dlg, portee_dlg, portee_*,
**             rev_avant_requete_hote, rev_substitution_hote, rev_assistant_rec,
**             cible_reverse_assistant, rev_assistant_en_cours, rev_* services
**             (slots 6 to 13, 23 to 31) and the post-pass operations,
**             portee_objet, portee_proprietaire, portee_selection,
**             extraction_portee_where
*/
#pragma once

#include "targets/common/cible.h"

#include "platform/base/es.h"
#include "platform/base/str_dyn.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct onglet_descripteur;
struct rev_requete;

/* ---- the extraction-file header ------------------------------------------ */

/* The seven lines at the top of an extraction file; values follow labels 1 to 5. */
struct extraction_entete {
    char interface[241];
    char version[15];
    char database[241];
    char dbms_id[7];
    hmem attendus;           /* working storage of the reader: unused, kept at its place */
};
/* 1 when the header was read; the stream is put back where it was.  The
** labels are the program's list 21688; lire2 takes the context whose
** resources hold them (the fuzz target's, or the program's). */
int extraction_entete_lire(extraction_entete* entete, es_flux* flux);
int extraction_entete_lire2(contexte_module* ctx, extraction_entete* entete, es_flux* flux);

/* ---- the run ---------------------------------------------------------------- */

/* Option bits of the descriptor's option word that reverse engineering sets. */
enum : uint32_t {
    CIBLE_OPT_REV_GRAPHIQUE = 0x00080000,     /* "Add graphical representations" */
    CIBLE_OPT_REV_PROPRIETAIRE = 0x00100000,  /* "Add object owner" */
    CIBLE_OPT_REV_ALIAS = 0x00200000,         /* "Name also in alias" */
    CIBLE_OPT_REV_COURANT = 0x00400000,       /* into the current schema */
    CIBLE_OPT_ANNULE = 0x00000040,            /* the extraction or scope dialog was cancelled */
    CIBLE_OPT_EXTRACTION = 0x00040000,        /* an extraction script is being built */
};

/* The run: destination (the current schema with CIBLE_OPT_REV_COURANT, else
** a new project), rev_exec, the post-passes, the commit.  The descriptor's
** rev record holds the source (file or connection).  1 on success; on a
** failure the destination's transaction is rolled back and a new project
** removed.  Repository errors are raised again after the clean-up, except
** 2818 (cancelled), which ends it silently with 0. */
int cible_reverse_executer(cible_descripteur* d);

/* Reverse of an extraction file without windows: the header read, the
** library of its DBMS id loaded, its version check, the run into a new
** schema (or into `schema` when given), the driver closed.  With `sortie`,
** the schema reversed.  1 on success, 0 after the message. */
int cible_reverse_fichier(const char* chemin, uint32_t options, const ii* schema = nullptr, ii* sortie = nullptr);

/* ---- the reverse preparation and the scope ------------------------------------ */

/* The library of target number `id` with the host's fields filled (services,
** meta attributes, target and ROOT ID, help files); null after its message.
** `extra` is the text the library receives when it is loaded (the keyspace
** of a Cassandra extraction file), at most 240 characters. */
cible_descripteur* rev_lib_charger(int32_t id, const char* extra = nullptr);

/* The reverse preparation: fills the reverse record, takes out the kinds of
** the concepts unchecked in `masque` (0x1 table, 0x2 contrainte, 0x4
** action, 0x8 procedure) and lets the library check its source (the
** connection with CIBLE_OPT_LIVE, else the extraction file).  In
** extraction mode it runs the library's script writer, or dialog 21676.
** 1 when the source is usable; `source` receives the wizards' source flag. */
int extraction_script_dlg(cible_descripteur* d, uint32_t masque, int32_t* source = nullptr);
/* The object kinds (bits of the reverse record's mask) that `masque`'s unchecked concepts take out. */
uint32_t rev_genres_decoches(uint32_t masque);
/* Dialog 21676 "Build Extract Script" (1 when built) and dialog 21678 "Scope" (1 on OK). */
int extraction_build_dlg(cible_descripteur* d);
int portee_dlg(cible_descripteur* d, fenetre parent);

/* The owners of the connected database into d->owner_scope (once); the
** objects of one owner and list kind, read on first use (0 when none can be
** read); the selections compacted; everything freed. */
void portee_proprietaires_lire(cible_descripteur* d);
hmem portee_objets_lire(cible_descripteur* d, uint32_t proprietaire, int32_t genre);
void portee_compacter(cible_descripteur* d);
void portee_liberer(cible_descripteur* d);

/* The host's hooks of live queries: the query about to be expanded, and
** its scope macros turned into conditions (extraction_portee_where). */
void rev_avant_requete_hote(const rev_requete* requete, void* descripteur);
int32_t rev_substitution_hote(str_dyn texte, int32_t position, void* descripteur);

/* ---- the wizard --------------------------------------------------------------- */

/* The reverse wizard's record, kept across a "Back" to the first part. */
struct rev_assistant_rec {
    es_flux flux;                /* the extraction file (all zero when none is open) */
    char base[241];              /* the database name the file gives */
    char version[15];            /* the interface version the file gives */
    char fichier[4096];
    char aide_htm[32];
    char aide_chm[32];
    int32_t source;              /* REV_SRC_CONNEXION or REV_SRC_FICHIER */
    int32_t destination;         /* REV_DEST_NOUVEAU or REV_DEST_COURANT */
    int32_t id_cible;            /* the target picked in the popup, or -1 */
    int32_t id_choisi;           /* the user picked it */
    int32_t recommencer;
    int32_t source_valide;
    pixmap_h image;
    cible_descripteur* d;
    bd_base* db;
    ii schema;                   /* the command's schema (null when none) */
};
enum : int32_t { REV_SRC_CONNEXION = 5, REV_SRC_FICHIER = 6, REV_DEST_NOUVEAU = 16, REV_DEST_COURANT = 17 };

/* Target System Plug-In > Reverse Engineering on a database and schema (both
** may be null), with a wizard record of a first pass or null. */
void cible_reverse_assistant(bd_base* db, const ii* schema, rev_assistant_rec* rec);
/* The wizard while it runs (its pages, for scripted tests). */
onglet_descripteur* rev_assistant_en_cours();

/* ---- reverse services (cible_services slots) -------------------------------- */

/* Slot 6 is called as a record callback: its value is the phase, and it acts after the fields (1). */
int32_t rev_attr_defaut(bd_base* db, ii* occ, int32_t valeur, uint32_t argument, void* d);          /* 6 */
int32_t rev_texte_extraire2(bd_base* db, ii* occ, const char* valeur, uint32_t argument, void* d);  /* 12 */
int32_t rev_trigger_analyser(bd_base* db, ii* occ, int32_t valeur, uint32_t argument, void* d);     /* 7 */
int32_t rev_domaine_commentaire(bd_base* db, ii* occ, int32_t valeur, uint32_t argument, void* d);  /* 8 */
int32_t rev_lien_nom_creer1(bd_base* db, ii* occ, const char* valeur, uint32_t argument, void* d);  /* 9 */
int32_t rev_lien_nom_creer2(bd_base* db, ii* occ, const char* valeur, uint32_t argument, void* d);  /* 10 */
int32_t rev_texte_extraire1(bd_base* db, ii* occ, const char* valeur, uint32_t argument, void* d);  /* 11 */
int32_t rev_occ_nom_creer(bd_base* db, ii* occ, const char* valeur, uint32_t argument, void* d);    /* 13 */
void rev_proprietaire_creer(cible_descripteur* d, ii* sortie, const char* nom);                     /* 23 */
int32_t rev_occ_trouver_nom(cible_descripteur* d, const ii* proprietaire, const meta_comp* comp, const char* nom,
                            ii* sortie);                                                            /* 24 */
void rev_membre_ordonner(bd_base* db, const ii* cle, int32_t premiere);                             /* 26 */
int32_t rev_cle_remplacer(cible_descripteur* d, ii* cle, const char* proprietaire, const char* table); /* 27 */
void rev_lien_cle_creer(bd_base* db, const ii* cle_referencee, const ii* cle_etrangere);            /* 28 */
void rev_membre_creer(bd_base* db, const ii* table, ii* sortie);                                    /* 29 */
/* 1 parsed (bounds, pattern, possible values, validation rule into the domain), 0 not a recognised check. */
int32_t rev_check_analyser(cible_descripteur* d, const ii* domaine, const ii* colonne, const char* texte); /* 30 */
void rev_texte_apres_mot(cible_descripteur* d, bd_valeur* sortie, const char* texte, const char* mot); /* 31 */

/* The post-passes' operations. */
void rev_cle_membres_apparier(bd_base* db, const ii* cle_etrangere);
/* The pairing, then the direction's cardinalities from the member columns' nullability,
** the key's members read once. */
void rev_cle_etrangere_finir(bd_base* db, const ii* cle_etrangere);
/* A table's keys that have a category, in their order, each with it, added to `cles`. */
void rev_cles_categorisees(bd_base* db, const ii& table, std::vector<std::pair<ii, uint32_t>>* cles);
/* Candidate and index keys made of foreign-key columns are tied to the foreign key's direction. */
void rev_cles_deduire(bd_base* db, const ii* schema);
/* The same over each table's keys that have a category, in order, with it, as the caller read them. */
void rev_cles_deduire(bd_base* db, const std::vector<std::vector<std::pair<ii, uint32_t>>>& cles);
/* The destination project's user-defined field "VQ CHECK NAME" of columns, found or created
** (d->check_name_cu), and a check constraint's name stored in it for a column. */
void rev_udf_check_trouver(cible_descripteur* d);
void rev_udf_check_nom(cible_descripteur* d, const ii& colonne, const char* nom);

/* The text after `mot` (a whole word; the whole text when absent), a final
** ';' followed only by blanks dropped, cut to 32767 characters. */
std::string rev_texte_apres(const char* texte, const char* mot);

/* ---- the scope of live queries and scripts ----------------------------------- */

/* The owner list of a reverse: portee_proprietaire and portee_objet (cible.h);
** portee_selection reads a list as what it selects. */
constexpr uint32_t PORTEE_LISTE = 2;
/* PORTEE_TOUS, PORTEE_AUCUN or PORTEE_LISTE, a list read as what it selects. */
uint32_t portee_selection(contexte_module* ctx, const portee_proprietaire& p, int32_t genre);

/* The WHERE builder: the macro at `position` of a query text (an
** introducing character, a name, "(" owner column, object column, key ")")
** appended to `sortie` as a condition over the descriptor's scope; owner
** and object names go in only as SQL string literals, or as numbers.  The
** number of characters the macro takes, or 0 when it does not apply. */
int32_t extraction_portee_where(str_dyn sortie, const char* position, cible_descripteur* d);
