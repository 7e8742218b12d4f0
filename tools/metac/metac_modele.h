/*
** tools/metac/metac_modele.h  --  a meta-model between its text and its image
**
** The compiler reads the text into this model and writes the image from it;
** the dumper decodes an image into it and prints the text.  References are
** held as (table, record index), never as offsets: the writer lays the tables
** out, and the reader of a text resolves labels into indexes.
**
** Interface:  mc_valeur, mc_record, mc_modele, mc_erreurs, mc_image,
**             mc_lire_sources, mc_ecrire_image, mc_decoder_image, mc_imprimer,
**             mc_nom_par_defaut, mc_attr_affiche_derive, mc_est_mot, mc_lire_repertoire,
**             mc_ecrire_repertoire, mc_nom_fichier
*/
#pragma once

#include "repository/store/meta_image_format.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/* One field of one record.  Which members count depends on the field's type. */
struct mc_valeur {
    int64_t entier = 0;             /* numbers; a REAL as the bits of its float */
    int32_t table = -1;             /* VOISIN_ROLE: the table of the record */
    int32_t index = -1;             /* VOISIN_1, VOISIN_ROLE: the record, -1 for none */
    bool nul = false;               /* STRING, VOISIN_N: the null reference */
    std::string texte;              /* STRING */
    std::vector<int32_t> liste;     /* VOISIN_N: records of the field's target table */
};

struct mc_record {
    std::string label;
    int fichier = -1;               /* where it was declared (index into mc_modele::fichiers) */
    int ligne = 0;
    std::vector<mc_valeur> champs;  /* one per field of its table, in schema order */
};

struct mc_modele {
    uint32_t stamp = 0;
    bool stamp_donne = false;       /* otherwise the writer derives it from the content */
    std::string outil = "DEZ";
    uint16_t version_outil = 370;
    std::string mmc = "MMC";
    uint16_t version_mmc = 370;
    std::vector<std::string> fichiers;
    std::vector<mc_record> tables[META_NB_CLASSES];
};

/* The value a field has when a declaration leaves it out. */
mc_valeur mc_valeur_par_defaut(meta_tc type);
/* The `nom` of a record whose declaration gives none: its label after the last dot. */
std::string mc_nom_par_defaut(const std::string& label);
/* The display mark (`affiche`) an attribute record takes when its declaration
** leaves it out: 1 when a screen shows it (an element bound to it, or a field
** reached through it as a link). */
bool mc_attr_affiche_derive(const mc_record& attr);
/* 1 when `t` can stand in the text as a bare word (a label or a text without quotes). */
bool mc_est_mot(const std::string& t);

/* Messages "file:line: text"; mc_lire_sources leaves them in the order of
** the files, then of the lines. */
struct mc_erreurs {
    std::vector<std::string> messages;
    std::vector<std::pair<int, int>> ou;   /* (file index or -1, line) of each message */
    void ajouter(const mc_modele& m, int fichier, int ligne, const std::string& texte);
    void ajouter(const std::string& fichier, int ligne, const std::string& texte, int index_fichier = -1);
    void trier();
    bool vide() const { return messages.empty(); }
};

/* The 43 resources of an image: [0] the header, [1 + k] table k. */
struct mc_image {
    std::vector<uint8_t> res[META_NB_RESSOURCES];
};

/* Parses and resolves the sources, in the order given, into `m`.  Returns
** false with the faults in `err`. */
struct mc_source {
    std::string nom;
    std::string texte;
};
bool mc_lire_sources(const std::vector<mc_source>& sources, mc_modele& m, mc_erreurs& err);

/* Lays the model out and writes its image, big-endian unless `petit_boutiste`.
** Returns false with the faults (a table out of the 24-bit range) in `err`. */
bool mc_ecrire_image(const mc_modele& m, bool petit_boutiste, mc_image& image, mc_erreurs& err);

/* Reads an image (either byte order) back into a model with generated
** labels.  Returns an empty text, or why the image cannot be read. */
std::string mc_decoder_image(const mc_image& image, mc_modele& m);

/* The text of a model: reading it back gives the same model. */
std::string mc_imprimer(const mc_modele& m);

/* Image files: one per resource, named mc_nom_fichier(id) in a folder, and
** the resource source MC_SOURCE_RESSOURCES that embeds them. */
constexpr const char* MC_SOURCE_RESSOURCES = "meta_image.qrs";
std::string mc_nom_fichier(uint32_t id);
std::string mc_ecrire_repertoire(const std::string& repertoire, const mc_image& image);
std::string mc_lire_repertoire(const std::string& repertoire, mc_image& image);
