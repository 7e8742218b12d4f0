/*
** platform/winsvc/registre.h  --  the registry of the other platform, as a typed store in a file
**
** Keys and values keep the other platform's shape, so that code written
** against it (the preferences under HKEY_CURRENT_USER\SOFTWARE\VELQUOR\QOR)
** works unchanged: keys nest by backslashes, names compare without regard to
** letter case, every key has a default value (name ""), values are typed
** (text, 32-bit, binary), and the calls answer the same codes.
**
** The store lives in one text file, `registre.txt` in $QOR_CONFIG_DIR when
** set, else in $XDG_CONFIG_HOME/qor (default ~/.config/qor).  It is read on
** first use and again when no key is open and the file changed on disk; it
** is written when the last open key is closed after a change (or by
** registre_vider), through a temporary file renamed over the old one, so
** that a crash or a full disk never leaves half a registry.
**
** Interface:  registre_ouvrir_cle, registre_creer_cle, registre_fermer_cle,
**             registre_lire_valeur, registre_ecrire_valeur,
**             registre_supprimer_valeur, registre_lire_defaut,
**             registre_ecrire_defaut, registre_enum_cle,
**             registre_supprimer_cle, registre_vider, registre_oublier,
**             registre_chemin_fichier
*/
#pragma once

#include <cstdint>
#include <string>

using hcle = uint32_t;

/* The one root: HKEY_CURRENT_USER. */
constexpr hcle REG_HKCU = 0x80000001u;

/* Value types, numbered as the other platform numbers them. */
enum : uint32_t { REG_TYPE_SZ = 1, REG_TYPE_BINAIRE = 3, REG_TYPE_DWORD = 4 };

/* Answers, numbered as the other platform numbers them. */
enum : int32_t {
    REG_OK = 0,
    REG_INTROUVABLE = 2,         /* no such key or value */
    REG_ACCES_REFUSE = 5,        /* a key with sub-keys cannot be deleted */
    REG_CLE_INVALIDE = 6,        /* not an open key */
    REG_ECRITURE = 29,           /* the store's file could not be written */
    REG_PARAMETRE = 87,          /* a bad argument */
    REG_PLUS_DE_DONNEES = 234,   /* the buffer is too small: *taille says how much is needed */
    REG_PLUS_D_ELEMENTS = 259,   /* enumeration ended */
};

/* Opens the sub-key `sous_cle` (backslash path; null or "" for `parent`
** itself) of an open key or of REG_HKCU into *cle. */
int32_t registre_ouvrir_cle(hcle parent, const char* sous_cle, hcle* cle);
/* The same, creating the key and any missing key on its path. */
int32_t registre_creer_cle(hcle parent, const char* sous_cle, hcle* cle);
/* Closes an open key (closing REG_HKCU does nothing).  Closing the last open
** key writes the store when it changed: REG_ECRITURE when that failed (the
** change stays in memory and is tried again later). */
int32_t registre_fermer_cle(hcle cle);

/* Reads value `nom` ("" or null: the default value).  *taille: in, the
** buffer's size; out, the bytes the value needs (texts with their zero
** byte).  A null `donnees` only asks the size.  `type` may be null. */
int32_t registre_lire_valeur(hcle cle, const char* nom, uint32_t* type, void* donnees, uint32_t* taille);
int32_t registre_ecrire_valeur(hcle cle, const char* nom, uint32_t type, const void* donnees, uint32_t taille);
int32_t registre_supprimer_valeur(hcle cle, const char* nom);

/* The default text value of sub-key `sous_cle` ("" when it has none), into
** `texte` of *taille bytes; REG_PLUS_DE_DONNEES with the size needed when it
** does not fit. */
int32_t registre_lire_defaut(hcle cle, const char* sous_cle, char* texte, int32_t* taille);
/* Sets the default text value of sub-key `sous_cle`, creating it. */
int32_t registre_ecrire_defaut(hcle cle, const char* sous_cle, const char* texte);

/* The name of sub-key number `index` (in name order, letter case ignored);
** REG_PLUS_D_ELEMENTS past the last one. */
int32_t registre_enum_cle(hcle cle, uint32_t index, char* nom, uint32_t taille);
/* Deletes a sub-key that has no sub-keys of its own. */
int32_t registre_supprimer_cle(hcle cle, const char* sous_cle);

/* Writes the store now if it changed. */
int32_t registre_vider();
/* Forgets the store in memory (unsaved changes included) and every open
** key: the next call reads the file again, as a new process would. */
void registre_oublier();
/* The store's file. */
std::string registre_chemin_fichier();
