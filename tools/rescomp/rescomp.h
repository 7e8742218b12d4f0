/*
** tools/rescomp/rescomp.h  --  the resource compiler's interface for resource kinds
**
** A source is a sequence of blocks, each opened by a kind's keyword (`list`,
** `string`, `binary`, ...).  The compiler reads the keyword and hands the
** reader to the kind registered under it; the kind reads the rest of its block
** with the reader's token helpers and adds the bytes of one or more resources
** to the compilation.  A kind lives in its own genre_*.cpp file and registers
** itself with RESCOMP_GENRE, so adding a kind touches no other file.
**
** Interface:  lecteur (tokens of one source), compilation (the resources and
**             the files they were read from), genre_enregistrer, RESCOMP_GENRE,
**             compiler_sources, emettre_cpp, emettre_dependances
*/
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rescomp {

/* Where a token or a resource was written. */
struct position {
    std::string fichier;
    int ligne = 0;
    int colonne = 0;
};

/* An error in a source, reported as "file:line:column: message". */
class erreur_source : public std::runtime_error {
public:
    erreur_source(const position& ou, const std::string& message);
    position ou;
};

enum class sorte { mot, nombre, chaine, symbole, fin };

struct jeton {
    sorte s = sorte::fin;
    std::string texte;     /* a word, a decoded string (UTF-8), or the symbol */
    uint32_t nombre = 0;   /* the value of a number */
    position pos;
};

/* Tokens of one source.  Words are letters, digits and '_' starting with a
** letter; numbers are decimal or 0x hexadecimal, 32 bits; strings are
** "..." with the escapes \\ \" \n \r \t \xHH, and must be valid UTF-8 without
** a zero byte; symbols are single characters such as { } : ; '#' starts a
** comment to the end of the line. */
class lecteur {
public:
    lecteur(std::string fichier, std::string texte);

    const jeton& regarder();         /* the next token, not consumed */
    jeton suivant();                 /* the next token, consumed */
    bool accepter(char symbole);     /* consumes the symbol when it comes next */
    void attendre(char symbole);     /* the symbol must come next */
    uint32_t lire_nombre(const char* quoi);      /* `quoi` names it in errors */
    std::string lire_chaine(const char* quoi);
    std::string lire_mot(const char* quoi);

    /* A path written in the source, taken from the source's own folder. */
    std::filesystem::path chemin(const std::string& ecrit) const;
    const std::string& fichier() const { return fichier_; }

    [[noreturn]] void erreur(const position& ou, const std::string& message) const;

private:
    jeton lire_jeton();
    void lire_chaine_brute(jeton& j);
    char car() const { return i_ < texte_.size() ? texte_[i_] : '\0'; }
    void avancer();

    std::string fichier_;
    std::string texte_;
    size_t i_ = 0;
    int ligne_ = 1, colonne_ = 1;
    jeton prochain_;
    bool a_prochain_ = false;
};

struct ressource {
    uint32_t type = 0;
    uint32_t id = 0;
    std::vector<uint8_t> octets;
    position pos;          /* where it was defined, for duplicate errors */
    std::string genre;     /* the keyword that made it */
};

/* The resources of one target, in (type, id) order, and the files they used. */
class compilation {
public:
    /* Adds a resource; a second (type, id) is an error naming both places. */
    void ajouter(const std::string& genre, uint32_t type, uint32_t id, std::vector<uint8_t> octets,
                 const position& ou);
    /* A file read for a resource (a binary, a bitmap): a build dependency. */
    void dependance(const std::filesystem::path& fichier);

    const std::map<std::pair<uint32_t, uint32_t>, ressource>& ressources() const { return ressources_; }
    const std::vector<std::string>& dependances() const { return dependances_; }
    std::vector<std::string> sources;   /* the sources compiled, in command-line order */

private:
    std::map<std::pair<uint32_t, uint32_t>, ressource> ressources_;
    std::vector<std::string> dependances_;
};

/* A kind reads its block after the keyword `mot_cle` (already consumed). */
using genre_lire = void (*)(lecteur& l, compilation& c, const jeton& mot_cle);

bool genre_enregistrer(const char* mot, genre_lire lire);
#define RESCOMP_GENRE(mot, fonction) \
    static const bool rescomp_genre_##fonction = ::rescomp::genre_enregistrer(mot, fonction)

/* Reads one source text into `c`.  Raises erreur_source. */
void compiler_texte(compilation& c, const std::string& fichier, const std::string& texte);
/* Reads each source file into one compilation.  Raises erreur_source. */
compilation compiler_sources(const std::vector<std::string>& fichiers);

/* The generated C++ source that defines the module's table. */
std::string emettre_cpp(const compilation& c);
/* A make-style dependency file: `cible` depends on the sources and files read. */
std::string emettre_dependances(const compilation& c, const std::string& cible);

/* Bytes of a resource in the little-endian layouts of platform/base/res.h. */
void ajouter_le32(std::vector<uint8_t>& v, uint32_t x);

} // namespace rescomp
