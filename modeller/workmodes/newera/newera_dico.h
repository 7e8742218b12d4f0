/*
** modeller/workmodes/newera/newera_dico.h  --  the NewEra dictionary: its tables, the connection, rows and names
**
** Private to this folder.  The dictionary is fifteen tables in the NewEra
** database; the program holds their creating statements and the descriptors
** of their columns, builds its INSERT and SELECT statements from those, and
** moves values between repository attributes and row buffers.  One
** connection record serves one command.
*/
#pragma once

#include "modeller/workmodes/newera/newera_int.h"

#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "repository/sql/dc.h"

#include <cstdint>
#include <string>
#include <vector>

/* The busy cursor for as long as the scope lasts. */
struct attente_garde {
    wait_rec w;
    attente_garde() { wait_init(ne::ctx(), &w); }
    ~attente_garde() { wait_exec(&w, 2); }
    attente_garde(const attente_garde&) = delete;
    attente_garde& operator=(const attente_garde&) = delete;
};

/* ---- the tables ------------------------------------------------------------ */

enum dico_index : uint32_t {
    T_TABLEEXT, T_COLUMNEXT, T_COLFORMATS, T_COLINPUT, T_COLINCLUDE, T_SUPERVIEWS, T_SVWTABLES, T_SVWJOINS,
    T_SVWALIASES, T_SVWORDER, T_SVWFORMATS, T_SVWINPUT, T_SVWINCLUDE, T_SVWAUTH, T_ULIST, NB_DICO_TABLES
};

/* SQL types of the columns (the C type is the same number). */
enum : int16_t { DT_CHAR = 1, DT_INT = 4, DT_SMALLINT = 5, DT_DOUBLE = 8 };

struct dico_colonne {
    const char* nom;
    int16_t type;
    uint16_t longueur;      /* buffer length: characters plus the terminator, or the number's size */
};
struct dico_table {
    const char* nom;
    std::vector<dico_colonne> colonnes;
};
struct dico_creation {
    const char* nom;
    const char* creer;
    const char* index[3];   /* null when fewer */
};

const dico_table& dico_table_get(uint32_t index);
const dico_creation& dico_creation_get(uint32_t index);
/* The position of a column in its table, -1 when it has none of that name. */
int dico_colonne_position(uint32_t table, const char* nom);

/* ---- a row of one table ----------------------------------------------------- */

/* One indicator per column (a byte count, or SQL_NULL_DATA) and the values. */
struct dico_rangee {
    uint32_t table = 0;
    std::vector<sql_len> indicateurs;
    std::vector<std::vector<char>> valeurs;

    explicit dico_rangee(uint32_t t);
    int position(const char* nom) const;            /* raises NEWERA_ERR_INTERNE for an unknown column */
    void vider();                                   /* every column null */
    void nul(const char* nom);
    void texte(const char* nom, const std::string& t);   /* cut to the column's length */
    void entier(const char* nom, int32_t n);
    bool est_nul(const char* nom) const;
    std::string texte(const char* nom) const;       /* trimmed of blanks; "" for null */
    int32_t entier(const char* nom) const;          /* 0 for null */
};

/* ---- the connection ---------------------------------------------------------- */

/* The verification report of a command (flags: 1 errors reported, 2 report
** nothing, 4 the heading names a database schema, 8 report stream mode). */
enum : uint32_t { RAPPORT_ERREURS = 1, RAPPORT_MUET = 2, RAPPORT_SCHEMA_DB = 4, RAPPORT_FLUX = 8 };
struct newera_rapport {
    bd_base* base = nullptr;
    const ii* schema = nullptr;
    es_flux flux{};
    bool ouvert = false;
    uint32_t flags = 0;
};

/* A table of a SuperView's chain: master first, then each level, then the
** lookup tables that derived columns reach.  The master has no directions. */
struct superview_chainon {
    ii table{};
    ii direction{};             /* by which the table was reached */
    ii direction_maitre{};      /* of the entry this table hangs from */
    ii tete{};                  /* the direction of the level's first table */
    int32_t niveau = 0;
    bool recherche = false;     /* a lookup table, added for a derived column's source */
    std::string owner, nom, alias, nom_niveau;
};
/* A column the SuperView gives NewEra, sorted by alias. */
struct superview_colonne {
    ii colonne{};               /* the column NewEra reads (a derived copy's source) */
    ii cle_table{};             /* the direction that names the column's chain entry */
    ii listee{};                /* the SuperView's own column */
    int32_t sequence = 0;       /* listed position, negative when hidden, 0 for a join or key column */
    uint32_t cle = 0;           /* 1 when in its table's primary key */
    std::string nom_code, alias;
};

struct newera_connexion {
    sql_env* env = nullptr;
    sql_connexion* cnx = nullptr;
    sql_stmt* stmt = nullptr;
    bool connecte = false;
    uint16_t max_table = 32, max_colonne = 32, max_owner = 32;
    uint16_t casse = 0;                 /* 1 identifiers in upper case, 2 in lower case */
    int32_t svwid = 0;
    bd_base* base = nullptr;
    ii schema_db{};                     /* the NewEra DB schema */
    ii schema{};                        /* the schema processed: a SuperView or the DB schema */
    newera_rapport rapport;
    std::vector<superview_chainon> chaine;
    std::vector<superview_colonne> colonnes;
    uint32_t nb_listees = 0;
    std::string utilisateur;            /* at most 32 characters */
    std::string base_nom, sgbd_nom;     /* the database's and the DBMS's names */
    std::string guillemet_case;         /* set once a DBMS refused "case" as a bare column name */

    newera_connexion();
    ~newera_connexion();
    newera_connexion(const newera_connexion&) = delete;
    newera_connexion& operator=(const newera_connexion&) = delete;
};

/* Connects through the data-source choice; 0 when the user cancelled it.
** Makes sure the dictionary tables exist. */
int newera_connecter(newera_connexion* c);
/* Frees what was allocated, rolling back whatever is not committed. */
void newera_deconnecter(newera_connexion* c);
/* 0 and 1 pass; -1 raises NEWERA_ERR_SGBD with the driver's message; any
** other code raises NEWERA_ERR_INTERNE. */
void sql_erreur_verifier(newera_connexion* c, sql_stmt* s, sql_retour code);
/* Creates the dictionary tables when the database has no "systableext". */
void newera_dico_creer(newera_connexion* c);
void newera_commit(newera_connexion* c);
void newera_rollback(newera_connexion* c);
/* Runs a statement text directly on the record's statement handle. */
void newera_executer(newera_connexion* c, const std::string& texte);
/* The message of a caught NewEra error as the user sees it. */
void newera_erreur_montrer(int32_t code, const std::string& message);

/* ---- statements ------------------------------------------------------------------ */

/* `guillemet`: the quote the "case" column takes, empty for none. */
std::string dico_insert_texte(uint32_t table, const std::string& guillemet = {});
std::string dico_select_texte(uint32_t table, const std::string& clause = {}, const std::string& guillemet = {});

/* An INSERT prepared on first use, its parameters bound to its row. */
struct dico_insertion {
    newera_connexion* c;
    dico_rangee rangee;
    sql_stmt* stmt = nullptr;
    std::string guillemet;      /* the quote the prepared statement gave "case" */
    dico_insertion(newera_connexion* cnx, uint32_t table);
    ~dico_insertion();
    void executer();
    void preparer(const std::string& guillemet);
};

/* A SELECT of every column of a table, its columns bound to its row. */
struct dico_lecture {
    newera_connexion* c;
    dico_rangee rangee;
    sql_stmt* stmt = nullptr;
    dico_lecture(newera_connexion* cnx, uint32_t table, const std::string& clause = {});
    ~dico_lecture();
    bool suivante();    /* false after the last row */
};

/* ---- values between attributes and rows ------------------------------------------ */

/* A conversion of one attribute's value: to text for a row (false: write
** nothing), and from the row's text (false: leave the attribute empty). */
struct newera_conversion {
    bool (*vers)(bd_base* b, const ii* o, const meta_attr* a, std::string* sortie);
    bool (*depuis)(const std::string& texte, uint32_t* valeur);
};
extern const newera_conversion CONV_ALIGNEMENT, CONV_CASSE;

/* Writes the attribute into the row's column; an empty attribute writes
** null (answer 0) unless `ecrire_vide`: then "" or -1. */
int newera_valeur_ecrire(dico_rangee& r, const char* colonne, bd_base* b, const ii* o, const meta_attr* a,
                         const newera_conversion* conv = nullptr, bool ecrire_vide = false);
/* Writes the row's column into the attribute (bdut_modifier). */
void newera_valeur_lire(const dico_rangee& r, const char* colonne, bd_base* b, const ii* o, const meta_attr* a,
                        const newera_conversion* conv = nullptr);

/* The twelve input attributes: names in the dictionary and in `svw_colext`. */
struct saisie_attribut {
    const char* nom;            /* attrname */
    const char* attribut;       /* of svw_colext */
};
extern const saisie_attribut SAISIE_ATTRIBUTS[12];
/* The text of an input attribute for `attrval`; false when it has no value,
** or (`si_different`) holds its default. */
bool saisie_texte(bd_base* b, const ii* extension, uint32_t i, bool si_different, std::string* sortie);
/* Sets the input attribute `nom` from `valeur` (both trimmed); false when ignored. */
bool saisie_lire(bd_base* b, const ii* extension, const std::string& nom, const std::string& valeur);
/* Every input attribute back to its default. */
void saisie_reinitialiser(bd_base* b, const ii* extension);

/* ---- names ----------------------------------------------------------------------- */

/* The coded owner and name of a table; false when invalid. */
bool table_nom_code(const newera_connexion* c, bd_base* b, const ii* table, std::string* owner, std::string* nom);
/* The NewEra alias of a table (its own, else its DB table's); false when invalid. */
bool table_alias(const newera_connexion* c, bd_base* b, const ii* table, std::string* alias);
/* A column's coded name or its alias; false when invalid. */
bool colonne_nom(const newera_connexion* c, bd_base* b, const ii* colonne, bool code, std::string* nom);
/* Validates a name of at most `max` characters and puts it in the identifiers' case. */
bool nom_valider(const newera_connexion* c, std::string* nom, size_t max);
/* Suffixes "_1", "_2" ... until `existe` no longer finds the name; true when it changed. */
template <class F>
bool alias_unique(std::string* alias, size_t max, F existe)
{
    const std::string base = *alias;
    bool change = false;
    for (int n = 1; existe(*alias); ++n) {
        const std::string suffixe = "_" + std::to_string(n);
        std::string t = base;
        if (t.size() + suffixe.size() > max) t.resize(max > suffixe.size() ? max - suffixe.size() : 0);
        *alias = t + suffixe;
        change = true;
    }
    return change;
}

/* ---- verification ------------------------------------------------------------------ */

/* A table met by the walk over a SuperView's relations (the screens' side
** list): its lowest level and whether it was reached one-to-many. */
struct superview_cote {
    ii table{};
    int32_t niveau = 0;
    uint32_t flag = 0;
};

/* Report line `index` of list 20100 about `objet` (a table, a column or a
** direction; none for the schema), described by coded name when `code`. */
void superview_rapport_ecrire(newera_rapport* r, uint32_t index, const ii* objet, bool code);
/* Closes the report, handing it to the viewer. */
void superview_rapport_fermer(newera_rapport* r);
/* The chain of tables of a SuperView; empty when it has not exactly one
** master or the walk found an error.  `cote` and `r` may be null. */
std::vector<superview_chainon> superview_tables_collecter(bd_base* b, const ii* superview,
                                                           std::vector<superview_cote>* cote, newera_rapport* r);
/* 1 when the SuperView of the record is valid; the chain and the columns
** stay in the record when valid and not `interactif`. */
int superview_verifier_contenu(newera_connexion* c, bool interactif, bool mode_rapport);
/* 1 when the DB schema of the record is valid for its schema-level rows. */
int schema_db_verifier(newera_connexion* c);
/* The number of tables of that owner (any when empty) and name in the database. */
int newera_tables_compter(newera_connexion* c, const std::string& owner, const std::string& nom);

/* ---- rows of a column's formats, input attributes and possible values ------------ */

/* The statements share the key columns the caller set in their rows (owner,
** table and column names, or SuperView number and alias); these fill the rest
** and insert one row per format, attribute or value.  `superview`: empty
** attributes of the default format are NULL (the database's own rows always
** write "" or -1), and every input attribute that has a value is written
** (the database's only those that differ from their defaults). */
void colonne_formats_ecrire(dico_insertion& ins, bd_base* b, const ii* colonne, bool superview);
void colonne_saisie_ecrire(dico_insertion& ins, bd_base* b, const ii* extension, bool superview);
void colonne_valeurs_ecrire(dico_insertion& ins, bd_base* b, const ii* colonne);
/* The occurrences of a link to many in the order of their `sequence`. */
std::vector<ii> par_sequence(bd_base* b, const ii* o, const char* comp, const char* lien, const char* comp_membre);

/* ---- generation and deletion ------------------------------------------------------- */

/* 1 when written, 0 when invalid or cancelled. */
int superview_ecrire(newera_connexion* c, const ii* superview, int32_t numero, bool mode_rapport);
void superview_supprimer(newera_connexion* c, int32_t numero);
/* The number of a SuperView of that name in the dictionary, 0 when none. */
int32_t superview_numero(newera_connexion* c, const std::string& nom);

/* ---- schema-level attributes -------------------------------------------------------- */

/* 1 when written, 0 when the DB schema is invalid or the user cancelled. */
int schema_extensions_ecrire(newera_connexion* c);
/* 1 when read, 0 when cancelled or handled by the repository's retry. */
int schema_extensions_lire(newera_connexion* c);
/* A format or a possible value of a column, from its dictionary row. */
void format_lire(bd_base* b, const dico_rangee& r, const ii* colonne, const ii* schema, uint32_t sequence);
void valeur_lire(bd_base* b, const dico_rangee& r, const ii* colonne, const ii* schema, uint32_t sequence);

/* ---- reading a SuperView ------------------------------------------------------------ */

/* Builds a new SuperView under the record's DB schema from the rows of SuperView
** `numero`; 1 read, 0 not (cancelled, corrupted rows shown, or a repository
** error the retry handled). */
int superview_lire(newera_connexion* c, int32_t numero, const std::string& nom);

/* ---- the synchronisation dialog -------------------------------------------------------- */

/* A SuperView of the model, of the dictionary, or of both under one name. */
struct superview_entree {
    ii modele{};                /* the model's SuperView schema, null when none */
    int32_t numero = 0;         /* svwid, 0 when the dictionary has none */
    int32_t position_modele = 0, position_dico = 0;   /* rows from 1 in each list, 0 when absent */
    std::string nom;
};
/* The entries of the DB schema's SuperViews and the dictionary's, in name order. */
std::vector<superview_entree> newera_superviews_lister(newera_connexion* c);
