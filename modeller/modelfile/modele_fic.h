/*
** modeller/modelfile/modele_fic.h  --  models read from and written to model files, their passwords,
**                                     the error display, clones
**
** A load checks the file's version (and asks when it comes from another
** accepted version or platform), asks its Open password, reads the image
** into the shared work database (or a new one, or the connection's) while
** values of older releases and other platforms are converted, and registers
** the project and model as loaded chunks.  A save writes the sections to a
** unique temporary file beside the old one and swaps it in only once
** everything is written, so a failure at any point leaves the old file
** byte-identical and no temporary behind.  The File commands of diagram
** windows call these services; so do add-ins.
**
** Passwords are never kept, shown or written in the clear: a password
** typed becomes a salted hash at once (str_to_code) and is only ever
** compared with one typed later (code_verifier), after its work factor was
** found within bounds, so that a file can ask for neither a weak nor an
** endless check.
**
** Interface:  modele_fic_contexte, upgrade_rec, modele_fic_contexte_init,
**             modele_fic_contexte_poser, appli_modele_contexte, modele_charger,
**             modele_sauver_fic, modele_sauver, modele_base_choisir,
**             connexion_active_get, connexion_params_preparer, modele_fermer_base,
**             modele_cvt, db_lire, db_ecrire, modele_selection_defaut,
**             modele_chunks_selectionner, base_exclue, sauver_format_ancien,
**             wordbreaks_modele_lire, wordbreaks_modele_appliquer,
**             wordbreaks_utilisateur_get, wordbreaks_modele_ecrire,
**             mot_de_passe_saisir, modele_sauver_verifier, mots_de_passe_dlg,
**             msg_liste_alerte, texte_rapport_proposer, conversions_montrer, conversions_avertir,
**             clone_sauver, clone_preparer, clone_ecrire, appli_fichiers_t, appli_fichiers,
**             modele_lisible
**             (voisins.h: erreur_afficher, base_travail_get, base_travail_liberer,
**             mot_de_passe_demander, modele_ouvrir, appli_fichiers_init)
*/
#pragma once

#include "modeller/modelfile/fichier_modele.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct bd_selection;
struct wait_rec;
struct fen_repres;
struct upgrade_rec;

/* ---- one load or save ---------------------------------------------------- */

/* Receives the image reader's requests 1 and 2 (and any other outside 3-6). */
using modele_cvt_rappel = int32_t (*)(uint32_t requete, upgrade_rec* u);
/* Selects what a save writes. */
using modele_selection_rappel = void (*)(bd_selection* selection, void* donnees);

struct modele_fic_contexte {
    modele_cvt_rappel conversion;       /* the application's: the version upgrade */
    modele_selection_rappel selection;  /* none: the project and the model */
    void* selection_donnees;
    wait_rec* progress;                 /* none: the load or save shows its own */
    version_rec* version_trouvee;       /* load: the accepted version; save: the one written */
    version_rec* version_fichier;       /* load: what the file holds */
    int32_t version_ancienne;           /* 1: another accepted version (or the old format), opened */
    bd_base** base;                     /* during a load, the cell of the loaded database */
    ii projet;                          /* none when II_NUL */
    ii modele;                          /* the model's top schema, a chunk */
};

/* What the version upgrade is handed at each of its calls. */
struct upgrade_rec {
    ii projet;                          /* request 2 only */
    ii modele;
    char version[32];                   /* the file's version text */
    modele_fic_contexte* contexte;
};

void modele_fic_contexte_init(modele_fic_contexte* c, const ii* projet, const ii* modele);
void modele_fic_contexte_poser(modele_fic_contexte* c, const ii* projet, const ii* modele);
/* The application's context, for the models it opens (through the version upgrade). */
modele_fic_contexte* appli_modele_contexte();

/* Database modes of a load. */
enum : int { BASE_NOUVELLE = 0, BASE_TRAVAIL = 1, BASE_CONNEXION = 2 };

/* Loads a model file; the database that received it, or null (after its
** message, if the failure has one). */
bd_base* modele_charger(const char* nom,
                        bd_creation* creation,          /* of a new or the work database, or null */
                        int mode,                       /* BASE_* */
                        const uint32_t* acceptees,      /* 0-ended version lists */
                        uint32_t id_appli,              /* the refusal's application name, 0: the product */
                        section_lecteur lecteur,        /* the Open password's reader (appl_lire) */
                        void* donnees,                  /* its data */
                        modele_fic_contexte* contexte); /* or null */
/* Saves through a temporary file; 1 when written.  A cancel or a file error
** (shown) answers 0; any other error is raised again.  In every case of
** failure the old file is as it was and no temporary is left. */
int modele_sauver_fic(const char* nom, uint32_t liste, section_ecrivain ecrivain, void* donnees,
                      modele_fic_contexte* contexte);
/* Writes the sections into `nom` as it is (raises on error). */
void modele_sauver(const char* nom, uint32_t liste, section_ecrivain ecrivain, void* donnees,
                   modele_fic_contexte* contexte);

bd_base* modele_base_choisir(int mode, bd_creation* creation);
/* The active shared-repository connection's database (asked for with
** `force`); it comes with the shared repository's commands. */
bd_base* connexion_active_get(int force);
struct connexion_requete {
    char version[32];
    modele_cvt_rappel conversion;
    char outil[30];
};
void connexion_params_preparer(connexion_requete* r);
/* Unloads a model's chunks (and its project's when it has no model left)
** from the current database; frees the work database with its last model. */
void modele_fermer_base(const ii* modele);

/* The conversion callback handed to bd_charger; `donnees` is a db_charge. */
int32_t modele_cvt(uint32_t requete, void* donnees, const meta_type* type, const meta_type* type_courant,
                   bd_valeur* valeur);
/* The "DB" section: `donnees` a db_charge (reading), a modele_fic_contexte (writing). */
struct db_charge {
    modele_fic_contexte* contexte;
    int64_t fin;                        /* where the image must end */
    db_objet projet_avant = 0;          /* the last project the database listed before the load, or 0 */
};
int db_lire(fichier* f, void* donnees, int64_t fin);
void db_ecrire(fichier* f, void* donnees);
void modele_selection_defaut(bd_selection* selection, void* donnees);
void modele_chunks_selectionner(bd_selection* selection, const ii* a, const ii* b);

/* The database whose load just failed with 272 (no window records for it). */
extern bd_base* base_exclue;
/* Set by Save before a save for an older format; cleared by every save. */
extern uint32_t sauver_format_ancien;

/* The project's delimiters (`delim`, at most 240 characters). */
std::string wordbreaks_modele_lire(bd_base* base, const ii* projet);
std::string wordbreaks_modele_appliquer(bd_base* base, const ii* projet);
std::string wordbreaks_utilisateur_get(bd_base* base, const ii* projet);
int wordbreaks_modele_ecrire(bd_base* base, const ii* projet, const char* texte);

/* The application's model-file record (the descriptor's `appli_fichiers`):
** what it writes and accepts, its file types, its context. */
struct appli_fichiers_t {
    const uint32_t* versions_modele;
    const uint32_t* versions_rapport;
    const uint32_t* versions_transfert;
    const uint32_t* types_modele;       /* 0-ended file-type lists */
    const uint32_t* types_rapport;
    const uint32_t* types_transfert;
    uint32_t type_defaut;               /* 1 */
    uint32_t type_clone;                /* 21084 */
    modele_fic_contexte* contexte;
};
appli_fichiers_t* appli_fichiers();
/* 1 when the file can be read; else 0 after the message that says why. */
int modele_lisible(const char* nom);

/* ---- passwords ------------------------------------------------------------- */

/* Kinds of the Password dialog's prompt. */
enum : int { MDP_SAUVER = 0, MDP_OUVRIR = 1, MDP_SUPPRIMER = 2, MDP_LECTURE = 3, MDP_ECRITURE = 4, MDP_TEXTE = 5 };
/* The Password dialog.  With stored bytes (a hash, `nb` > 0) it checks what
** is typed; without, it sets `valeur` (asking the old password first when
** one is set): a new hash, or null for an empty password.  1 when done,
** 0 when cancelled. */
int mot_de_passe_saisir(fenetre parent,
                        bd_valeur* valeur,      /* the value being set, or null */
                        const char* octets,     /* the stored hash to check, or null */
                        size_t nb,              /* its length */
                        int genre,              /* MDP_* */
                        const char* texte);     /* the prompt of MDP_TEXTE */
/* The rights check before a save: 1 allowed or given, 0 refused or cancelled. */
int modele_sauver_verifier(fen_repres* f);
/* The Passwords dialog of a model (or of a project: the same descriptors). */
void mots_de_passe_dlg(fenetre parent, bd_base* base, const ii* occ, const meta_attr* lecture, const meta_attr* ecriture,
                       const meta_attr* premiere, const meta_attr* suppression);

/* ---- errors and conversion messages ------------------------------------------ */

void msg_liste_alerte();
/* Asks the question; on Yes writes the current database's error log to a
** text file the user names. */
void texte_rapport_proposer(uint32_t liste, uint32_t question, uint32_t invite, uint32_t nom);
/* The repository's conversion-message hook: the warnings a commit left (the
** values it repaired), as the current error log, in a window of their own. */
int conversions_montrer();
/* The same in the shape of the repository's warning hook, which every new
** database of the program gets with the word CONVERSIONS_MOT. */
void conversions_avertir(void* mot);
inline void* const CONVERSIONS_MOT = reinterpret_cast<void*>(uintptr_t(1));

/* ---- clones ----------------------------------------------------------------- */

/* Writes a clone of the window's model (new identities, " (CLONE)") to `nom`;
** the open model stays as it was.  Always 1 (the outcome is shown); `ecrit`,
** when given, says whether the file was written. */
int clone_sauver(fen_repres* f, const char* nom, bool* ecrit = nullptr);
/* Prepares the clone inside the current transaction of the model's database. */
void clone_preparer(bd_base* base, const ii* modele);
int clone_ecrire(fen_repres* f, const char* nom);
