/*
** platform/winsvc/registre_int.h  --  private to the registry stand-in
*/
#pragma once

#include "platform/winsvc/registre.h"

#include <map>
#include <string>

struct reg_valeur {
    std::string nom;        /* as written (letter case kept) */
    uint32_t type = REG_TYPE_SZ;
    std::string octets;     /* texts without their zero byte */
};

struct reg_cle {
    std::string chemin;     /* full path from the root, letter case kept */
    std::map<std::string, reg_valeur> valeurs;   /* by lower-case name */
};

/* Keys by lower-case full path ("hkey_current_user\software\..."). */
using reg_magasin = std::map<std::string, reg_cle>;

std::string reg_minuscule(const std::string& s);

/* Reads the file into `m` (emptied first).  False when there is no file.
** Lines it cannot read are skipped with a trace. */
bool reg_lire_fichier(const std::string& chemin, reg_magasin& m);
/* Writes `m` to the file through the safe replace.  Raises the file codes. */
void reg_ecrire_fichier(const std::string& chemin, const reg_magasin& m);
