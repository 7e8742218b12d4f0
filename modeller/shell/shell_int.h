/*
** modeller/shell/shell_int.h  --  private to modeller/shell: resource numbers and small helpers
**
** Texts from the program's resources, meta-model lookups that must succeed,
** value records made from and read as texts, and the book of triggers the
** shell registered in a run.
*/
#pragma once

#include "modeller/shell/textes_meta.h"

#include "platform/base/vqbs.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* String lists and string-table entries of the shell (modeller/resources/shell_*.qrs). */
enum : uint32_t {
    LISTE_MESSAGES = 9000,          /* the shell's messages (below) */
    LISTE_TRANSACTIONS = 9026,      /* 2: "Add Model" */
    LISTE_REGISTRE = 9089,          /* 0: "SOFTWARE" */
    LISTE_PREFS_NOMS = 9090,        /* value names of preferences below 10000 */
    LISTE_META_NOMS = 9999,         /* concepts and attributes bound at start-up */
    LISTE_DIAGRAMME_NOMS = 21000,   /* 0: base of new diagram names */
    LISTE_PRODUIT = 21002,          /* 1 default version, 3 product name */
    LISTE_MARQUES = 21006,          /* the three name marks */
    LISTE_PREFS_VALEURS = 22010,    /* value names of preferences from 10000 */
    LISTE_PREFS_CLE = 22011,        /* 2 family, 3 product */
    LISTE_NOMS_DEFAUT = 8650,       /* 0: base of new names */
    LISTE_SYMBOLES = 21201,         /* the column-action symbols of a new schema */
    LISTE_CATEG_PREMIERE = 21251,   /* its action categories ... */
    LISTE_CATEG_DERNIERE = 21261,
    LISTE_CONTENU_PREMIERE = 21310, /* the box presentation of a new diagram ... */
    LISTE_CONTENU_DERNIERE = 21340,
    CHAINE_QUESTION_PROJET = 504,
    CHAINE_PROPAGATION = 21105,
    CHAINE_ERREURS_SCHEMA = 21106,
    CHAINE_ERREURS_PROPAGATION = 21107,
};
/* Entries of LISTE_MESSAGES. */
enum : uint32_t {
    MSG_SANS_ECRAN = 0,             /* the headless run's one line */
    MSG_MODELE_ABSENT = 1,          /* a model file that cannot be read */
    MSG_MODELE_MOT_DE_PASSE = 2,    /* a password a run without a display cannot give */
    MSG_REGISTRE_ECRITURE = 3,      /* the preferences could not be written */
    MSG_SORTIE = 4,                 /* the output could not be written */
    MSG_JOURNAL_ERREURS = 5,        /* title of the error log */
    MSG_ERREUR = 6,                 /* "Error %0" for a code without text */
    MSG_FENETRES = 7,               /* too many windows (2248) */
    MSG_MEMOIRE = 8,                /* out of memory (1027) */
    MSG_CONNEXION = 9,              /* the shared repository's connection is lost (287) */
    MSG_METAMODELE = 10,            /* the meta-model cannot be loaded: %0 */
    MSG_SANS_ECRAN_MODELES = 11,    /* the headless run's line when it opened models: %0 their names */
};

namespace shell {

/* A value of the attribute's type made from a text (through the type's
** from-text procedure); a null value for a null text. */
bd_valeur valeur_de_texte(contexte_module* ctx, const meta_attr* a, const char* texte);
/* A value of a 32-bit or smaller integer type. */
bd_valeur valeur_entiere(const meta_attr* a, uint32_t n);
/* The integer of a value (0 when null). */
uint32_t entier_de(const bd_valeur& v);
/* The text of a value, through the type's to-text procedure ("" when null). */
std::string texte_de(contexte_module* ctx, const bd_valeur& v);
/* Reads an attribute as text; drops the value's references. */
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a);
/* Writes a text, a whole number, a link. */
void ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const char* texte);
void ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n);
void ecrire_lien(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible);
/* 1 when the attribute is null. */
int est_nul(bd_base* base, const ii* occ, const meta_attr* a);

/* The book of the triggers the shell registered in this run. */
hmem trig_noter(hmem trigger);

/* True when the change a trigger sees is replayed by undo or redo or comes
** from a load: window callbacks then do nothing. */
bool trig_rejoue(const trig_appel* t);

}  // namespace shell

/* Drops what sequence_suivante keeps of the run's meta-model (the run's end). */
void sequence_suivante_oublier();

/* The one line a headless run prints. */
std::string qor_ligne_sans_ecran();
/* A model the command line opened, and those of this run in order: the
** headless run's line names them. */
void qor_modele_ouvert_noter(const char* nom);
const std::vector<std::string>& qor_modeles_ouverts();
/* The meta-model a modeller run loaded (set by modeleur_init, cleared by its clean-up). */
void modeleur_meta_poser(meta_modele* mm);
/* appli_init tells the run's clean-up that appli_fin is due. */
void appli_init_fait();
/* The modeller's meta-model load hook, and the flag adjustments it applies. */
meta_modele* meta_charger_trap(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                               const meta_global* globaux);
void meta_ajuster();
void ecran_apres_charger();
void marques_noms_charger();
/* Registers the shell's own procedures that the meta-model names. */
void shell_procedures_enregistrer();

/* Shows a message: an alert on a display, a line on stderr without one. */
void message_montrer(const std::string& texte);
/* Set by the work database; the error display clears it while it writes a log. */
extern uint32_t erreurs_regroupement;
