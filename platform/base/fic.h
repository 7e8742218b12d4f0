/*
** platform/base/fic.h  --  files: references, open files, the safe replace, choosers
**
** A file reference is a memory handle (tag "FREF") holding a NUL-terminated
** path, so that callers keep it in a 4-byte word and release it with
** mm_decr_refc.  An open file is a `fichier`: buffered, and every count is
** checked: a short read at the end of the data and a write, flush or close
** that fails all raise a code of the file class (code & 0xFF00 == 0x500),
** never a quiet success.
**
** Files are replaced, never overwritten in place: the new contents go to a
** unique temporary name beside the old file (fic_nom_unique), which is
** flushed, synced and renamed over it (fic_swap), so that a failure half-way
** leaves the old file as it was.  fic_ecrire_par_echange runs the whole
** protocol around a writer.
**
** File choosers are the GUI's: it installs one with fic_set_selecteur.  The
** headless default answers from a scripted queue (tests, command-line runs)
** and cancels when the queue is empty, so nothing ever waits for a user.
**
** Interface:  references: fic_ref_creer, fic_get_nom, fic_set_nom, fic_nom,
**               fic_init_ref, fic_path_name_get, fic_path_name_get_ref2,
**               fic_path_name_compare, fic_get_parent_dir, fic_dir_creer,
**               fic_existe, fic_detruire, fic_renommer, fic_get_info,
**               fic_valid_working_dir, fic_set_working_dir, fic_get_working_dir,
**               fic_enum_debut/_suivant/_fin
**             open files: fic_ouvrir, fic_ouvrir_nom, fic_fermer, fic_abandonner,
**               fic_lire, fic_ecrire, fic_lire_str, fic_ecrire_str,
**               fic_set_curseur, fic_get_taille, fic_get_ref, fic_vider
**             replace: fic_nom_unique, fic_swap, fic_ecrire_par_echange,
**               fic_remplacement_ouvrir/_fermer/_abandonner
**             errors: fic_afficher_erreur, fic_set_injecteur (fault injection)
**             choosers: fic_dlg_ouvrir2, fic_dlg_sauver2, fic_dlg_select_dir,
**               fic_charger_attr2, file_allouer_fic_attr, file_append_fic_attr,
**               file_liberer_fic_attr, fic_liberer_attr, fic_set_selecteur,
**               fic_script_ajouter, fic_script_vider, fic_script_restant,
**               fic_script_derniere_demande
** Raises:     ERR_FICHIER (open, rename, delete, folder), ERR_FICHIER_LIRE,
**             ERR_FICHIER_ECRIRE, with the path as first argument and the
**             system's reason as second.
*/
#pragma once

#include "platform/base/erreur.h"
#include "platform/base/vqbs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct fichier;

constexpr uint32_t TAG_FREF = tag4("FREF");

/* Modes of fic_ouvrir. */
enum : int {
    FIC_LIRE = 0,          /* read an existing file */
    FIC_ECRIRE = 1,        /* write: created or emptied */
    FIC_LIRE_ECRIRE = 2,   /* read and write an existing file, or a new one; never emptied */
    FIC_CREER = 3,         /* create for writing: created or emptied */
};

/* Origins of fic_set_curseur. */
enum : int { FIC_DEBUT = 0, FIC_COURANT = 1, FIC_FIN = 2 };

/* Kinds of fic_init_ref. */
enum : int {
    FIC_REF_COURANT = 0,   /* the working directory */
    FIC_REF_PROGRAMME = 4, /* the folder of the running program, where its neighbours live */
};

/* ---- references ------------------------------------------------------- */

/* A new reference naming `chemin` as given (one reference; release with
** mm_decr_refc). */
hmem fic_ref_creer(contexte_module* ctx, const char* chemin);

/* The reference's path, valid until the next fic_set_nom of it. */
const char* fic_nom(contexte_module* ctx, hmem ref);

/* Copies the path, cut to taille - 1 bytes; answers the full length. */
size_t fic_get_nom(contexte_module* ctx, hmem ref, char* buf, size_t taille);
void fic_set_nom(contexte_module* ctx, hmem ref, const char* chemin);

/* A new reference to a folder of kind FIC_REF_*, ending with '/'. */
hmem fic_init_ref(contexte_module* ctx, int genre);

/* The absolute, lexically normalised form of `texte` (backslashes of names
** written the other platform's way are read as separators; "." and ".."
** resolved without following links).  0 when it does not fit `taille`. */
int fic_path_name_get(contexte_module* ctx, const char* texte, char* out, size_t taille);
/* The same as a new reference in *ref; 0 (and *ref untouched) on failure. */
int fic_path_name_get_ref2(contexte_module* ctx, const char* texte, hmem* ref);
/* 0 when both texts name the same path once normalised. */
int fic_path_name_compare(contexte_module* ctx, const char* a, const char* b);

/* A new reference to the folder that holds `ref`'s file; 0 when it has none. */
int fic_get_parent_dir(contexte_module* ctx, hmem ref, hmem* parent);
/* Creates the folder and its missing parents; an existing folder is fine. */
void fic_dir_creer(contexte_module* ctx, hmem ref);
int fic_existe(contexte_module* ctx, hmem ref);
/* Deletes the file; one that is already gone is not an error. */
void fic_detruire(contexte_module* ctx, hmem ref);
/* Renames `de` to the path of `vers` (replacing it); `de` then names the new path. */
void fic_renommer(contexte_module* ctx, hmem de, hmem vers);
/* 1 when `chemin` is a folder that can be entered and read. */
int fic_valid_working_dir(contexte_module* ctx, const char* chemin);
/* The working directory: the folder the file choosers start in.  It is the
** user's, never the process's current directory, which stays as it was
** (relative paths of the command line and of add-ins rely on it).  Null or
** empty: none, the choosers start where the system's chooser likes. */
void fic_set_working_dir(contexte_module* ctx, const char* chemin);
std::string fic_get_working_dir(contexte_module* ctx);

enum : uint32_t { FIC_INFO_LECTURE_SEULE = 1, FIC_INFO_DOSSIER = 2 };
struct fic_infos {
    uint32_t attributs;    /* FIC_INFO_* */
    int64_t taille;        /* bytes */
    int64_t modifie;       /* seconds since 1970 */
};
/* 1 and *info filled when the file exists, else 0. */
int fic_get_info(contexte_module* ctx, hmem ref, fic_infos* info);

/* Files of a folder whose name ends with "." + extension (letter case
** ignored; null or "" for every file), in name order. */
struct fic_enum;
fic_enum* fic_enum_debut(contexte_module* ctx, hmem dossier, const char* extension);
/* 1 and a new reference in *ref, or 0 at the end. */
int fic_enum_suivant(contexte_module* ctx, fic_enum* e, hmem* ref);
void fic_enum_fin(contexte_module* ctx, fic_enum* e);

/* ---- open files ------------------------------------------------------- */

/* Opens the file that `ref` names (the file keeps its own reference). */
fichier* fic_ouvrir(contexte_module* ctx, hmem ref, int mode);
fichier* fic_ouvrir_nom(contexte_module* ctx, const char* chemin, int mode);

/* Writes what is buffered and closes.  Raises ERR_FICHIER_ECRIRE when that
** fails; the file is closed and `f` freed in every case. */
void fic_fermer(contexte_module* ctx, fichier* f);
/* Closes without writing what is still buffered; never raises (error paths). */
void fic_abandonner(contexte_module* ctx, fichier* f);

/* Reads exactly n bytes; raises ERR_FICHIER_LIRE when the data ends first. */
size_t fic_lire(contexte_module* ctx, fichier* f, void* buf, size_t n);
/* Writes n bytes (buffered); a failure raises ERR_FICHIER_ECRIRE. */
size_t fic_ecrire(contexte_module* ctx, fichier* f, const void* buf, size_t n);
/* Hands what is buffered to the system. */
void fic_vider(contexte_module* ctx, fichier* f);

/* One text as one line: backslash, line feed and carriage return are
** written "\\", "\n" and "\r" so that any text comes back whole. */
void fic_ecrire_str(contexte_module* ctx, fichier* f, const char* texte);
/* Reads one line written by fic_ecrire_str (a bare CR before the line end is
** dropped); keeps taille - 1 bytes of it and skips the rest.  Answers the
** length kept.  Raises ERR_FICHIER_LIRE at the end of the data. */
size_t fic_lire_str(contexte_module* ctx, fichier* f, char* buf, size_t taille);

/* Moves the cursor and answers the new position (offset 0 from FIC_COURANT
** answers the current one). */
int64_t fic_set_curseur(contexte_module* ctx, fichier* f, int64_t offset, int origine);
int64_t fic_get_taille(contexte_module* ctx, fichier* f);
/* The reference of the open file (owned by the file). */
hmem fic_get_ref(fichier* f);

/* ---- replacing a file safely ------------------------------------------ */

/* A new reference to a new, empty file with a unique name in the folder of
** `ref` (created exclusively, so no other writer can hold the name). */
hmem fic_nom_unique(contexte_module* ctx, hmem ref);

/* Puts the finished file `temporaire` in the place of `cible`: syncs it to
** disk, gives it the permissions of the file it replaces, renames it over
** `cible` and syncs the folder.  Either the old or the new contents are
** under `cible`'s name at every moment. */
void fic_swap(contexte_module* ctx, hmem temporaire, hmem cible);

/* The whole protocol: `ecrivain` writes the new contents into a temporary
** file beside `cible`, which then replaces it.  When the writer or any step
** raises, the temporary file is deleted, `cible` is untouched and the code
** travels on. */
void fic_ecrire_par_echange(contexte_module* ctx, hmem cible, const std::function<void(fichier*)>& ecrivain);

/* The same protocol for a writer that keeps its file open across calls.
** fic_remplacement_ouvrir makes the temporary file beside `chemin` and opens
** it for writing in `r->f` (when it raises, nothing is left open);
** fic_remplacement_fermer closes it and puts it in place (when it raises,
** the temporary file is gone and the target is as it was);
** fic_remplacement_abandonner drops what was written and never raises.
** Each leaves the record empty, so abandoning a closed one does nothing. */
struct fic_remplacement {
    hmem cible = 0, tmp = 0;
    fichier* f = nullptr;
};
void fic_remplacement_ouvrir(contexte_module* ctx, fic_remplacement* r, const char* chemin);
void fic_remplacement_fermer(contexte_module* ctx, fic_remplacement* r);
void fic_remplacement_abandonner(contexte_module* ctx, fic_remplacement* r);

/* ---- errors ----------------------------------------------------------- */

/* Shows a file error to the user (its path and reason).  Without `e`, the
** last error raised by this file layer. */
void fic_afficher_erreur(contexte_module* ctx, const erreur_qor* e = nullptr);

/* Fault injection for tests: before each system call of the file layer the
** injector is asked; 0 lets the call run, an errno value makes it fail with
** that value.  For writes and reads it may also lower *n, which makes the
** call short.  Null removes it. */
enum fic_op { FIC_OP_OUVRIR, FIC_OP_LIRE, FIC_OP_ECRIRE, FIC_OP_SYNC, FIC_OP_RENOMMER, FIC_OP_FERMER };
using fic_injecteur = std::function<int(fic_op op, size_t* n)>;
void fic_set_injecteur(fic_injecteur injecteur);

/* ---- file choosers ---------------------------------------------------- */

/* File types offered by a chooser: each a type code, a creator code, the
** extensions ("TXT;SQL") and the text shown. */
struct fic_type {
    std::string type, createur, extensions, description;
};
struct fic_attr {
    std::vector<fic_type> types;
};
fic_attr* file_allouer_fic_attr(contexte_module* ctx);
/* The file types of string list `liste` of `module` (null: the main
** program): entry 0 the type code, 1 the creator code, 2 the extensions,
** 3 and on the texts shown.  With one text per extension, each extension is a
** type of its own; otherwise one type holds them all under the first text.
** A missing list gives an empty set.  Release with fic_liberer_attr. */
fic_attr* fic_charger_attr2(contexte_module* ctx, void* module, uint32_t liste);
void file_append_fic_attr(contexte_module* ctx, fic_attr* attr, const char* type, const char* createur,
                          const char* extensions, const char* description);
void file_liberer_fic_attr(contexte_module* ctx, fic_attr* attr);
inline void fic_liberer_attr(contexte_module* ctx, fic_attr* attr) { file_liberer_fic_attr(ctx, attr); }

enum fic_choix_genre { FIC_CHOIX_OUVRIR, FIC_CHOIX_SAUVER, FIC_CHOIX_DOSSIER };

/* One question to a chooser; the chooser fills `chemin` and `index_type`. */
struct fic_choix {
    fic_choix_genre genre = FIC_CHOIX_OUVRIR;
    void* parent = nullptr;        /* window to centre on, or null */
    std::string titre;
    std::string nom_propose;       /* file or folder proposed, may be empty */
    std::string depart;            /* where the chooser opens: the proposed name, inside the
                                      working directory when it names no folder of its own */
    const fic_attr* types = nullptr;
    int32_t index_type = -1;       /* in: type proposed; out: type chosen, -1 when unknown */
    std::string chemin;            /* out: the path chosen */
};
/* Answers true when the user chose, false when cancelled. */
using fic_selecteur = std::function<bool(fic_choix&)>;
/* Installs the chooser; null puts the scripted one back. */
void fic_set_selecteur(fic_selecteur s);

/* The scripted chooser: each question takes the next answer; null `chemin`
** is a cancel; an empty queue cancels. */
void fic_script_ajouter(const char* chemin, int32_t index_type = -1);
void fic_script_vider();
size_t fic_script_restant();
/* The last question the scripted chooser was asked. */
const fic_choix& fic_script_derniere_demande();

/* Asks for a file to open / to save / a folder.  1 when one was chosen: when
** *ref is 0 it receives a new reference, otherwise the reference is renamed.
** 0 when cancelled (nothing changed).  `index_type` may be null. */
int fic_dlg_ouvrir2(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const fic_attr* types,
                    int32_t* index_type);
int fic_dlg_sauver2(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const char* nom_propose,
                    const fic_attr* types, int32_t* index_type);
int fic_dlg_select_dir(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const char* dossier_propose);
