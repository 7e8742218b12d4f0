/*
** platform/jd/jd_int.h  --  private to platform/jd: an extract in memory, its reader and its field codec
**
** Interface:  jd_texte, jd_colonne_lue, jd_table_lue, jd_extrait, jd_analyser, jd_entete_analyser,
**             jd_fichier_lire, jd_echapper, JD_ENTETE, JD_TAILLE_MAX, JD_LIGNE_MAX
*/
#pragma once

#include "platform/jd/jd.h"

#include <string>
#include <string_view>
#include <vector>

/* The first field of the header line, and the format's version (its second field). */
constexpr std::string_view JD_ENTETE = "QOR-JD";
constexpr std::string_view JD_FORMAT = "1";
/* Bounds on what is read: the whole file and one line. */
constexpr size_t JD_TAILLE_MAX = size_t(64) << 20;
/* A column line of seven fields of 4,095 bytes, each escaped, stays within a line. */
constexpr size_t JD_LIGNE_MAX = 65536;

/* A text field: absent (empty in the file) or a text. */
struct jd_texte {
    bool present = false;
    std::string texte;
    const char* c_str() const { return present ? texte.c_str() : nullptr; }
};

struct jd_colonne_lue {
    jd_texte nom, nom_code, domaine, type, longueur, nb_decimale, null_poss;
    uint32_t ligne = 0;
};

struct jd_table_lue {
    jd_texte nom, nom_code;
    uint32_t ligne = 0;
    std::vector<jd_colonne_lue> colonnes;
};

struct jd_extrait {
    int32_t sgbd = -1;
    std::vector<jd_table_lue> tables;
};

/* Reads an extract's bytes into `sortie`: JD_OK, JD_ERR_ENTETE (not an
** extract) or JD_ERR_LIGNE with the line's number (from 1) in `ligne`. */
int32_t jd_analyser(std::string_view octets, jd_extrait* sortie, uint32_t* ligne);
/* The header line alone (without its end): JD_OK with the target number. */
int32_t jd_entete_analyser(std::string_view ligne, int32_t* sgbd);
/* A file's bytes, at most JD_TAILLE_MAX of them: false when it cannot be read or is larger. */
bool jd_fichier_lire(const char* nom, std::string* octets);
/* A text as a field: the backslash, tab, line feed and carriage return escaped. */
std::string jd_echapper(std::string_view texte);
