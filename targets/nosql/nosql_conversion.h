/*
** targets/nosql/nosql_conversion.h  --  a Cassandra keyspace description turned into an extraction file
**
** Two plain-text files describe a keyspace: its column families
** ("keyspace;table;comment") and their columns ("keyspace;table;column;
** validator;kind;position;index").  The converter is fed their lines one by
** one and writes the occurrences the NoSQL reverse reads: the schema, the
** tables, every column, then the primary keys with their members and the
** indexes.  The files come from outside: a line longer than
** NOSQL_LIGNE_MAX is refused with its number, and every field is cut to
** the length the extraction file allows.
**
** Interface:  nosql_convertisseur, NOSQL_LIGNE_MAX, nosql_type_cql, nosql_types_multiples,
**             nosql_entete_ecrire, nosql_colonnes_fichier
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t NOSQL_LIGNE_MAX = 8192;

/* The CQL type of a validator class text ("????" when it names none). */
std::string nosql_type_cql(std::string_view validateur);
/* The element list of a collection validator: "<varchar,int>". */
std::string nosql_types_multiples(std::string_view validateur);
/* The seven header lines of a converted file, each followed by `fin`. */
void nosql_entete_ecrire(std::string& sortie, const char* fin);
/* The columns file of a column-families file: its folder, its name up to the first ".", ".ccl". */
std::string nosql_colonnes_fichier(const std::string& familles);

class nosql_convertisseur {
public:
    nosql_convertisseur(contexte_module* ctx, std::string keyspace, const char* fin_ligne);
    /* One line of each file, numbered from 1; false when it is too long (nothing is written). */
    bool famille(std::string_view ligne);
    bool colonne(std::string_view ligne);
    /* After the last columns line: the keys and indexes of every table. */
    void finir();
    uint32_t tables() const { return nb_tables_; }
    uint32_t ligne() const { return ligne_; }
    const std::string& texte() const { return sortie_; }

private:
    struct cle {
        uint32_t ordre;
        std::string nom, type;
    };
    struct reguliere {
        std::string nom, type, index;
    };
    struct membre {
        bool premier;
        std::string table, cle, colonne, position;
    };
    struct index {
        std::string nom, table, colonne, position;
    };
    void occurrence(const char* enreg);
    void item(const char* champ, const std::string& valeur);
    void table_ecrire();
    bool compte(const std::string& keyspace) const;

    contexte_module* ctx_;
    std::string keyspace_, fin_, sortie_;
    uint32_t ligne_ = 0, nb_tables_ = 0;
    bool deuxieme_passe_ = false, table_vue_ = false;
    std::string k_, table_;            /* the keyspace as the line spells it, the current table */
    std::vector<cle> cles_;
    std::vector<reguliere> regulieres_;
    std::vector<membre> membres_;
    std::vector<index> index_;
};
