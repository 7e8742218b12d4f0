/*
** modeller/shell/prefs.h  --  the preferences of qor: numbered values kept as text
**
** One store per program, created by module row 4 before the desktop exists,
** loaded from the registry when the desktop starts and written back when the
** user quits.  Other subsystems read and write single values by number and
** type; the option pages attach a callback to a number, and prefs_appliquer
** gives a new project the stored settings through those callbacks.
**
** Registry layout: under HKEY_CURRENT_USER\SOFTWARE\VELQUOR\QOR, each
** preference is a sub-key named by its value name (string list 9090 below
** 10000, 22010 from 10000; backslashes nest keys) whose default value is
** "<number>;<text>".  A number whose name is empty is never written.  The
** password (16) is written only as one of the repository's password hashes,
** never as the typed text.
**
** Interface:  prefs_init, prefs_liberer, prefs_charger, prefs_sauver,
**             prefs_ecrire, prefs_lire, prefs_supprimer, prefs_echanger,
**             prefs_rappel_set, prefs_appliquer, prefs_cle_registre,
**             registre_cles_parcourir, prefs_descripteur, prefs_nb,
**             PREFS_* codes and types
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct ii;

/* Value types of prefs_lire and prefs_ecrire. */
enum : uint32_t {
    PREF_HANDLE = 0,        /* a memory handle, kept as it is */
    PREF_TEXTE = 1,
    PREF_BOOL = 2,
    PREF_UINT = 3,          /* uint32_t */
    PREF_INT = 4,           /* int32_t */
    PREF_UDINT = 5,         /* uint32_t */
    PREF_DINT = 6,          /* int32_t */
    PREF_USINT = 7,         /* uint16_t */
    PREF_SINT = 8,          /* int16_t */
    PREF_LONG = 9,          /* as 6 */
    PREF_FONTE = 10,        /* val_fonte */
};

/* Answers. */
enum : int32_t {
    PREFS_OK = 0,
    PREFS_INCONNU = 100,    /* no preference of that number */
    PREFS_TYPE = 102,       /* a type above 10 */
    PREFS_ARGUMENT = 103,   /* no value given for a type above 8, or no stored font to read */
    PREFS_CLE_LONGUE = 104, /* the registry key path does not fit its buffer */
};

/* Some numbers the shell itself uses. */
enum : uint32_t {
    PREF_MOT_DE_PASSE = 16,
    PREF_PAGE_NUMERO_POS = 31,
    PREF_GRILLE_X = 33,
    PREF_GRILLE_Y = 34,
    PREF_DOSSIER_DEFAUT = 10074,
};

/* A callback of the option pages: message {3, number, 0, project, value handle}. */
struct prefs_message {
    uint32_t code;
    uint32_t numero;
    uint32_t zero;
    const ii* projet;
    hmem valeur;
};
using prefs_rappel = void (*)(uint32_t numero, prefs_message* m);

/* What the program tells the store: its string lists. */
struct prefs_descripteur_t {
    uint32_t liste_noms;        /* 22011: 1 old settings file, 2 family name, 3 product name */
    uint32_t liste_valeurs;     /* 22010: value names of the numbers from 10000 */
};
extern const prefs_descripteur_t prefs_descripteur;

void prefs_init();
void prefs_liberer();
/* Loads the registry into the store.  A key that cannot be read is skipped
** and the walk goes on. */
void prefs_charger();
/* Writes every entry; answers 0, or the registry's code when the store could
** not be written (reported to the user). */
int32_t prefs_sauver();

int32_t prefs_ecrire(uint32_t type, uint32_t numero, const void* valeur, int creer);
int32_t prefs_lire(uint32_t type, uint32_t numero, void* sortie, size_t taille);
int32_t prefs_supprimer(uint32_t numero);
int32_t prefs_echanger(uint32_t a, uint32_t b);
int32_t prefs_rappel_set(uint32_t numero, prefs_rappel rappel);
void prefs_appliquer(const ii* projet);
int32_t prefs_cle_registre(char* tampon, size_t taille);
/* Entries in the store (0 when there is none). */
uint32_t prefs_nb();

/* Visits `cle`, then each of its sub-keys recursively; stops at the first
** nonzero answer of the callback. */
using registre_visiteur = int (*)(uint32_t cle, void* donnees);
int32_t registre_cles_parcourir(uint32_t cle, registre_visiteur rappel, void* donnees, int reserve);
