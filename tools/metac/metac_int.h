/*
** tools/metac/metac_int.h  --  private to the compiler: declarations as parsed, before resolution
*/
#pragma once

#include "tools/metac/metac_modele.h"

#include <utility>

struct mc_brut_valeur {
    enum genre { MOT, TEXTE, LISTE } g = MOT;
    std::string t;                                    /* MOT, TEXTE */
    int ligne = 0;
    std::vector<std::pair<std::string, int>> liste;   /* LISTE: the words and their lines */
};

struct mc_brut_champ {
    std::string nom;
    int ligne = 0;
    mc_brut_valeur v;
};

/* `table label { field=value ... }`, or `image { ... }` with no label. */
struct mc_decl {
    std::string table;
    std::string label;
    int fichier = 0;
    int ligne = 0;
    std::vector<mc_brut_champ> champs;
};

/* Splits one source into declarations; syntax faults go to `err`. */
void mc_analyser(const mc_source& source, int fichier, std::vector<mc_decl>& decls, mc_erreurs& err);
