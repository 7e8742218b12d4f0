/*
** platform/bde/bde.h  --  the database engine of the dictionary import wizard
**
** The wizard loads a model into "aliases" (named databases) and a "data
** dictionary" (objects, properties and links describing those databases).
** This engine gives both on SQLite: a local alias (type "STANDARD") is a
** folder holding one file per table, a server alias one database file; a
** dictionary is one database file.  Aliases and dictionaries are declared in
** the engine's settings file (bde_config.cpp).  Every failure raises
** EDBEngineError with a message a person can act on.
**
** Interface:  EDatabaseError, EDBEngineError, bde_*, dict_*
*/
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/* Any failure of the database layer; the engine's own are EDBEngineError. */
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EDBEngineError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

/* ---- settings: aliases and dictionaries ---------------------------------- */

/* The settings file: $QOR_BDE_CONFIG, else bde.cfg in $QOR_CONFIG_DIR, else in
** $XDG_CONFIG_HOME/qor (~/.config/qor).  Read afresh on each call. */
std::string bde_config_chemin();

/* Alias names in the file's order. */
std::vector<std::string> bde_alias_noms();
/* The alias's parameters (name=value lines, names as written); raises for an
** unknown alias. */
std::vector<std::pair<std::string, std::string>> bde_alias_parametres(const std::string& alias);
/* "STANDARD" for a local alias (a folder of table files), else the alias's TYPE. */
std::string bde_alias_type(const std::string& alias);
/* Declared dictionaries, in order; the default one ("" when none is declared). */
std::vector<std::string> bde_dictionnaires();
std::string bde_dictionnaire_defaut();

/* ---- databases and tables ------------------------------------------------- */

struct bde_base;
using bde_base_h = std::shared_ptr<bde_base>;

/* A server alias wants a user name: given in `parametres` ("USER NAME"). */
bde_base_h bde_base_ouvrir(const std::string& alias, const std::string& mot_de_passe,
                           const std::vector<std::pair<std::string, std::string>>& parametres);
void bde_base_fermer(bde_base_h& base);
std::string bde_base_alias(const bde_base_h& base);

/* Field types and subtypes of a table's descriptors. */
enum : uint16_t {
    BDE_CHAINE = 1, BDE_DATE = 2, BDE_BLOB = 3, BDE_LOGIQUE = 4, BDE_ENTIER16 = 5, BDE_ENTIER32 = 6,
    BDE_REEL = 7, BDE_BCD = 8, BDE_OCTETS = 9, BDE_HEURE = 10, BDE_HORODATAGE = 11,
};
enum : uint16_t {
    BDE_ST_MONNAIE = 21, BDE_ST_MEMO = 22, BDE_ST_BINAIRE = 23, BDE_ST_FMEMO = 24, BDE_ST_OLE = 25,
    BDE_ST_GRAPHIQUE = 26, BDE_ST_AUTOINC = 29,
};

struct bde_champ {
    uint16_t numero = 0;
    std::string nom;              /* up to 31 characters */
    uint16_t type = 0, sous_type = 0;
    int16_t unites1 = 0, unites2 = 0;
};
struct bde_controle {
    uint16_t numero = 0;
    bool requis = false;
    std::string image;            /* up to 175 characters */
};
struct bde_index {
    std::string nom;
    uint16_t numero = 0;
    bool primaire = false, unique = false, descendant = false, maintenu = false, insensible = false;
    std::vector<uint16_t> champs; /* field numbers, up to 16 */
};
struct bde_table_desc {
    std::string nom;
    std::vector<bde_champ> champs;
    std::vector<bde_controle> controles;
    std::vector<bde_index> index;
};

/* Creates the table, replacing one of the same name when `remplacer`. */
void bde_table_creer(const bde_base_h& base, bool remplacer, const bde_table_desc& desc);
/* The tables of the database with their fields, by table name. */
std::vector<bde_table_desc> bde_tables_lire(const bde_base_h& base);

/* ---- data dictionaries ----------------------------------------------------- */

struct bde_dictionnaire;
using bde_dict_h = std::shared_ptr<bde_dictionnaire>;

/* An object's identity; {0, 0} is "not found". */
struct dict_id {
    uint32_t objet = 0;
    uint16_t version = 0;
    bool nul() const { return objet == 0 && version == 0; }
    bool operator==(const dict_id&) const = default;
};

/* A property value: text, integer or boolean. */
struct dict_valeur {
    enum genre_t : uint8_t { TEXTE, ENTIER, BOOLEEN } genre = TEXTE;
    std::string texte;
    int64_t entier = 0;
    static dict_valeur de_texte(std::string t) { dict_valeur v; v.texte = std::move(t); return v; }
    static dict_valeur de_entier(int64_t n) { dict_valeur v; v.genre = ENTIER; v.entier = n; return v; }
    static dict_valeur de_booleen(bool b) { dict_valeur v; v.genre = BOOLEEN; v.entier = b; return v; }
    bool operator==(const dict_valeur&) const = default;
};

/* Name and value pairs; setting a name already present (letter case aside) replaces its value. */
class TDictionaryValueList {
public:
    void fixer(const std::string& nom, dict_valeur v);
    const std::vector<std::pair<std::string, dict_valeur>>& valeurs() const { return valeurs_; }
private:
    std::vector<std::pair<std::string, dict_valeur>> valeurs_;
};

bde_dict_h bde_dictionnaire_ouvrir(const std::string& nom);
void bde_dictionnaire_fermer(bde_dict_h& dict);

/* By type and "Name", letter case aside. */
dict_id dict_trouver(const bde_dict_h& d, const std::string& type, const std::string& nom);
/* Among the destinations of `source`'s links of `relation` (a null source finds nothing). */
dict_id dict_trouver_lie(const bde_dict_h& d, const std::string& relation, dict_id source, const std::string& type,
                         const std::string& nom);
dict_id dict_creer(const bde_dict_h& d, const std::string& type, const std::string& nom);
void dict_ecrire(const bde_dict_h& d, dict_id objet, const TDictionaryValueList& valeurs);
/* Every property of an object, in name order (for readers and tests). */
std::vector<std::pair<std::string, dict_valeur>> dict_lire(const bde_dict_h& d, dict_id objet);
/* Links source to destination, replacing the source's earlier links of that relation. */
void dict_lier(const bde_dict_h& d, const std::string& relation, dict_id source, dict_id destination);
/* The destinations of the source's links of that relation, in link order. */
std::vector<dict_id> dict_liens(const bde_dict_h& d, const std::string& relation, dict_id source);
/* Brings the database's tables and fields into the dictionary under the
** "DATABASE" object of its alias ("DBTABLES", "TABLEFLDS"). */
void bde_dictionnaire_importer_base(const bde_dict_h& d, const bde_base_h& base);
