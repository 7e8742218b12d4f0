/*
** dictexpert/import.h  --  one import run: its state, its steps and what it asks of the screen
**
** `RunImport` loads one import file into one alias and one data dictionary
** under one reconcile mode: it checks the file, opens the database and the
** dictionary, imports the attribute sets, then the tables, and reports each
** step through the screen's `ShowProgress`.  The screen is an interface so
** that the run is driven the same way by the wizard and by the tests.
**
** Interface:  import_ecran, import_etat, ECASEToolError, TAttrSetRec,
**     RunImport, ValidateImportFile, OpenDatabaseAndDictionary, FinishImport,
**     AbortImport, GetAliasDatabaseType, CountTables, CountTableColumns,
**     TableHasColumn, ImportAttributeSets, AttributeSetNameByKey, ImportTables,
**     MapBaseType, CountTableIndexes
*/
#pragma once

#include "dictexpert/import_fichier.h"
#include "platform/bde/bde.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/* The wizard's own failures. */
class ECASEToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/* What the run asks of the screen. */
class import_ecran {
public:
    virtual ~import_ecran() = default;
    /* Steps 1 initialising, 2 a table, 3 an attribute set, 4 done, 5 failed. */
    virtual void ShowProgress(int step, const std::string& name) = 0;
    /* An error box with an OK button. */
    virtual void erreur(const std::string& message) = 0;
    /* The login box of a server alias: the user name is edited in place; the
    ** answer is the password (the database opens whether or not it was confirmed). */
    virtual std::string connexion(const std::string& alias, std::string& utilisateur) = 0;
};

/* One attribute set line, with its parent's name once the run has found it. */
struct TAttrSetRec {
    std::vector<std::string> champs;   /* the 21 fields of the line */
    std::string parent_nom;
    const std::string& cle() const { return champs[0]; }
    const std::string& nom() const { return champs[1]; }
    const std::string& parent_cle() const { return champs[20]; }
};

struct contexte_module;

/* Texts of the program's string table. */
enum : uint32_t {
    TXT_TITRE = 1000, TXT_IMPORTER = 1003, TXT_IMPORTER_AIDE = 1004, TXT_SUIVANT = 1005, TXT_SUIVANT_AIDE = 1006,
    TXT_ETAPE_INIT = 1008, TXT_ETAPE_TABLE = 1009, TXT_ETAPE_ATTRIBUT = 1010, TXT_ETAPE_FIN = 1011,
    TXT_IMPORT_FAIT = 1012, TXT_INCONNU = 1013, TXT_QUITTER = 1014, TXT_ERREUR_TABLE = 1017,
    TXT_FICHIER_INVALIDE = 1020, TXT_FORMAT_INVALIDE = 1021, TXT_IMPORT_ECHEC = 1022, TXT_ERREUR_ATTRIBUT = 1023,
    TXT_AUCUNE_TABLE = 1024, TXT_INDEX_SANS_NOM = 1025, TXT_INDEX_SANS_COMBINAISON = 1026,
    TXT_ATTRIBUT_SANS_NOM = 1027, TXT_COLONNE_SANS_NOM = 1028, TXT_COLONNE_SANS_TYPE = 1029,
    TXT_TABLE_SANS_NOM = 1030, TXT_TABLE_SANS_COLONNE = 1031, TXT_TABLE_INTROUVABLE = 1032,
    TXT_EN_COURS = 1035, TXT_ERREUR = 1036, TXT_ANNULER = 1037, TXT_BASE = 1038,
};
/* String-table entry `id`, each "%s" (or "%0", "%1") replaced by the next argument. */
std::string import_texte(contexte_module* ctx, uint32_t id, std::initializer_list<std::string> args = {});

/* The run's state. */
struct import_etat {
    contexte_module* ctx = nullptr;
    uint8_t ImportMode = 2;
    std::string AliasName, DictionaryName;
    std::string fichier;                     /* GetImportFileName */
    bde_base_h DatabaseHandle;
    bde_dict_h DictionaryHandle;
    bool DBaseDefault = false;
    int32_t TableCount = 0;
    TVisionFileStream flux;
    std::vector<std::unique_ptr<TAttrSetRec>> attributs;
    import_ecran* ecran = nullptr;
};

void RunImport(import_etat& e);
bool ValidateImportFile(import_etat& e);
void OpenDatabaseAndDictionary(import_etat& e, int32_t nb_tables);
void FinishImport(import_etat& e);
void AbortImport(import_etat& e, const std::string& message);
std::string GetAliasDatabaseType(const std::string& alias);

int32_t CountTables(TVisionFileStream& f);
int32_t CountTableColumns(TVisionFileStream& f, const std::string& table);
bool TableHasColumn(TVisionFileStream& f, const std::string& table);

/* Attribute sets; false when the run ended there ("Attribute Error"). */
bool ImportAttributeSets(import_etat& e);
std::string AttributeSetNameByKey(const import_etat& e, const std::string& cle);

void ImportTables(import_etat& e);
int32_t CountTableIndexes(TVisionFileStream& f, const std::string& table);
/* Field type and subtype of a base type name. */
void MapBaseType(const std::string& nom, uint16_t* type, uint16_t* sous_type);
