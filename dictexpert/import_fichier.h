/*
** dictexpert/import_fichier.h  --  the import file: sections, lines and their fields
**
** A model exported as text: eight sections (tables, columns, domains, base
** types, attribute sets, indexes, combinations and their columns), each a
** START line, record lines of TAB-separated fields and an END line, lines
** ending in CR LF.  Readers nest (the table reader reads the columns of each
** table), so each saves the line position and puts it back on every path:
** use `position_gardee`.
**
** Interface:  TVisionFileStream, section_import, position_gardee, the
**     Parse*Line parsers and their records, import_entier, import_drapeau
*/
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum section_import : int {
    SECTION_TABLES, SECTION_COLONNES, SECTION_DOMAINES, SECTION_TYPES_BASE, SECTION_ATTRIBUTS, SECTION_INDEX,
    SECTION_COMBINAISONS, SECTION_COMBINAISON_COLONNES, NB_SECTIONS
};

/* "START TABLE LIST", "END TABLE LIST" and so on. */
const std::string& marqueur_debut(section_import s);
const std::string& marqueur_fin(section_import s);

/* The open import file: read only, and nobody else may write it meanwhile. */
class TVisionFileStream {
public:
    TVisionFileStream() = default;
    ~TVisionFileStream();
    TVisionFileStream(const TVisionFileStream&) = delete;
    TVisionFileStream& operator=(const TVisionFileStream&) = delete;

    /* False when the file cannot be opened. */
    bool ouvrir(const std::string& chemin);
    void fermer();
    bool ouvert() const { return fd_ >= 0; }

    std::string ReadLine();
    void ScanSections();

    /* Sets the line position just after the section's START line; false when the
    ** section is absent.  `confirmer`: step back over the START line and read it
    ** again, the section counting as absent when it is not there. */
    bool aller_section(section_import s, bool confirmer);
    /* True when `ligne` ends the section (its END line) or the file ended. */
    bool fin_section(section_import s, const std::string& ligne) const;

    int32_t position = 0;      /* byte offset of the next line to read */
    bool fin = false;          /* a read found no bytes left */
    std::array<int32_t, NB_SECTIONS> sections{};

private:
    int fd_ = -1;
};

/* Saves the line position and the end flag, and puts them back when it goes. */
class position_gardee {
public:
    explicit position_gardee(TVisionFileStream& f) : f_(f), position_(f.position), fin_(f.fin) {}
    ~position_gardee()
    {
        f_.position = position_;
        f_.fin = fin_;
    }
    position_gardee(const position_gardee&) = delete;
    position_gardee& operator=(const position_gardee&) = delete;

private:
    TVisionFileStream& f_;
    int32_t position_;
    bool fin_;
};

/* The first n fields of a line; the last is the whole remainder. */
std::vector<std::string> import_champs(const std::string& ligne, size_t n);
/* A signed decimal integer; empty or not a number reads as 0. */
int32_t import_entier(const std::string& s);
/* True only for exactly "Y". */
inline bool import_drapeau(const std::string& s) { return s == "Y"; }
/* A name cut to what its record holds, in characters (UTF-8; a byte that starts none is one). */
std::string import_nom(const std::string& s, size_t max);

struct table_ligne {
    std::string cle, nom;
};
struct colonne_ligne {
    std::string table, cle, nom;
    int32_t longueur = 0;
    bool longueur_donnee = false;
    int32_t decimales = 0;
    bool nulls = false;
    std::string domaine, image, attributs;
};
struct combinaison_ligne {
    std::string table, cle, genre;
    int32_t numero = 0;
};
struct combinaison_colonne_ligne {
    std::string combinaison, colonne;
    int32_t position = 0;
    std::string ordre;
};
struct index_ligne {
    std::string nom, combinaison;
    bool unique = false;
};
struct domaine_ligne {
    std::string cle, type_base;
    int32_t longueur = 0;
    std::string image;
};
struct type_base_ligne {
    std::string cle, nom;
};

table_ligne ParseTableLine(const std::string& l);
colonne_ligne ParseColumnLine(const std::string& l);
/* The 21 text fields of an attribute set line, in file order. */
std::vector<std::string> ParseAttributeSetLine(const std::string& l);
combinaison_ligne ParseCombinationLine(const std::string& l);
combinaison_colonne_ligne ParseCombinationColumnLine(const std::string& l);
index_ligne ParseIndexLine(const std::string& l);
domaine_ligne ParseDomainLine(const std::string& l);
type_base_ligne ParseBaseTypeLine(const std::string& l);
