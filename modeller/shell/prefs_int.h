/*
** modeller/shell/prefs_int.h  --  private to the preference files: the store and its entries
*/
#pragma once

#include "modeller/shell/prefs.h"
#include "repository/store/meta_module.h"

/* One preference: its number, its value as a text handle (0: none), the
** callback of an option page, and flags (0x2: written even without a value). */
struct prefs_entree {
    uint32_t numero;
    hmem valeur;
    prefs_rappel rappel;
    uint32_t zero;
    uint32_t flags;
};
constexpr uint32_t PREF_ECRIRE_SANS_VALEUR = 0x2;

/* The store ("pf"): its own handle, the loaded flag, the entries, the load
** hook it chains to. */
struct prefs_magasin {
    hmem propre;
    uint32_t zero;
    uint32_t charge;
    hmem entrees;
    meta_procedure charger_precedent;
};

prefs_magasin* prefs_magasin_courant();
/* The entry of a number; with `creer`, appended when absent. */
prefs_entree* prefs_trouver(uint32_t numero, int creer);
/* Its text, or null. */
const char* prefs_texte(const prefs_entree* e);
