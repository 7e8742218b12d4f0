/*
** dictexpert/import_run.cpp  --  the import run and the check of the file
**
** Nothing is opened before the file has been checked; from then on every
** failure closes the database and the dictionary and ends on step 5 with a
** message, and the file and the attribute sets are released on every path.
**
** Interface (import.h):  RunImport, ValidateImportFile,
**     OpenDatabaseAndDictionary, FinishImport, AbortImport,
**     GetAliasDatabaseType, CountTables, CountTableColumns, TableHasColumn
*/
#include "dictexpert/import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

// Counts the non-empty record lines of the table section. 0 stands for an absent section as well
// as an empty one, and ValidateImportFile refuses the file on either.
int32_t CountTables(TVisionFileStream& f)
{
    // A caller may be halfway through another section of the same stream, so its position and end
    // flag come back on each return.
    position_gardee garde(f);
    int32_t n = 0;
    // With START TABLE LIST at byte 0, ScanSections records 18; stepping back 16 + 2 gives 0, and
    // rereading the marker leaves the stream on the first record.
    if (!f.aller_section(SECTION_TABLES, true)) return 0;
    // The end of the file stops the loop too, so a section without its END line cannot make it run
    // on.
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_TABLES, l); l = f.ReadLine())
        if (!l.empty()) ++n;
    return n;
}

// Matches on the table's key, the first field of a column line, not on its name.
int32_t CountTableColumns(TVisionFileStream& f, const std::string& table)
{
    position_gardee garde(f);
    int32_t n = 0;
    if (!f.aller_section(SECTION_COLONNES, true)) return 0;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_COLONNES, l); l = f.ReadLine())
        if (!l.empty() && ParseColumnLine(l).table == table) ++n;
    return n;
}

// Stops at the first match and trusts the recorded position without rereading the START line,
// unlike CountTableColumns. ValidateImportFile calls it between two table lines, which works
// because garde restores the position.
bool TableHasColumn(TVisionFileStream& f, const std::string& table)
{
    position_gardee garde(f);
    if (!f.aller_section(SECTION_COLONNES, false)) return false;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_COLONNES, l); l = f.ReadLine())
        if (!l.empty() && ParseColumnLine(l).table == table) return true;
    return false;
}

std::string GetAliasDatabaseType(const std::string& alias) { return bde_alias_type(alias); }

// Runs up to four checks, one section each, and shows one message at most. Later checks overwrite
// earlier ones, so a nameless index and a nameless table together report the table.
bool ValidateImportFile(import_etat& e)
{
    TVisionFileStream& f = e.flux;
    std::string message;
    /* Each check runs to its first bad line; the message kept is the last one set. */
    auto verifier = [&](section_import s, auto controle) {
        position_gardee garde(f);
        // An absent section passes its check: a file without indexes or attribute sets is still
        // accepted.
        if (!f.aller_section(s, s != SECTION_COLONNES && s != SECTION_TABLES)) return;
        for (std::string l = f.ReadLine(); !f.fin_section(s, l); l = f.ReadLine())
            if (!l.empty() && !controle(l)) return;
    };
    if (CountTables(f) == 0) {
        message = import_texte(e.ctx, TXT_AUCUNE_TABLE);
    } else {
        verifier(SECTION_INDEX, [&](const std::string& l) {
            index_ligne x = ParseIndexLine(l);
            if (x.nom.empty()) message = import_texte(e.ctx, TXT_INDEX_SANS_NOM);
            else if (x.combinaison.empty()) message = import_texte(e.ctx, TXT_INDEX_SANS_COMBINAISON, {x.nom});
            else return true;
            return false;
        });
        verifier(SECTION_ATTRIBUTS, [&](const std::string& l) {
            // import_champs returns 21 fields even for a short line, so reading field 1 is within
            // bounds.
            if (!ParseAttributeSetLine(l)[1].empty()) return true;
            message = import_texte(e.ctx, TXT_ATTRIBUT_SANS_NOM);
            return false;
        });
        verifier(SECTION_COLONNES, [&](const std::string& l) {
            colonne_ligne c = ParseColumnLine(l);
            if (c.nom.empty()) message = import_texte(e.ctx, TXT_COLONNE_SANS_NOM);
            else if (c.domaine.empty()) message = import_texte(e.ctx, TXT_COLONNE_SANS_TYPE, {c.nom});
            else return true;
            return false;
        });
        verifier(SECTION_TABLES, [&](const std::string& l) {
            table_ligne t = ParseTableLine(l);
            if (t.nom.empty()) message = import_texte(e.ctx, TXT_TABLE_SANS_NOM);
            else if (!TableHasColumn(f, t.cle)) message = import_texte(e.ctx, TXT_TABLE_SANS_COLONNE, {t.nom});
            else return true;
            return false;
        });
    }
    // The empty message is the success flag, so each refusing check has to set one.
    if (message.empty()) return true;
    e.ecran->erreur(message);
    return false;
}

// Failures leave here as exceptions for RunImport to catch. Each handle is stored in e as soon as
// it is opened, so AbortImport can close the database when the dictionary then fails to open.
void OpenDatabaseAndDictionary(import_etat& e, int32_t nb_tables)
{
    e.TableCount = nb_tables;
    e.ecran->ShowProgress(1, "");
    auto parametres = bde_alias_parametres(e.AliasName);
    /* The settings file names its parameters in any letter case, as the engine reads them. */
    auto parametre = [&](const std::string& nom) {
        auto meme = [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        };
        for (const auto& [k, v] : parametres)
            if (std::equal(k.begin(), k.end(), nom.begin(), nom.end(), meme)) return v;
        // A parameter the alias does not have reads as empty, which leaves DBaseDefault false
        // below.
        return std::string();
    };
    std::vector<std::pair<std::string, std::string>> options;
    std::string mot_de_passe;
    // Only aliases of another type than STANDARD ask for a login; DBaseDefault is set only for
    // STANDARD ones, where CreateTableFromEntries uses it to choose the file suffix.
    if (GetAliasDatabaseType(e.AliasName) != "STANDARD") {
        std::string utilisateur = parametre("USER NAME");
        mot_de_passe = e.ecran->connexion(e.AliasName, utilisateur);
        options.emplace_back("USER NAME", utilisateur);
    } else {
        e.DBaseDefault = parametre("DEFAULT DRIVER") == "DBASE";
    }
    e.DatabaseHandle = bde_base_ouvrir(e.AliasName, mot_de_passe, options);
    e.DictionaryHandle = bde_dictionnaire_ouvrir(e.DictionaryName);
}

namespace {

// Also reached through AbortImport before anything was opened, so both close calls have to accept
// handles still in their initial state.
void fermer(import_etat& e)
{
    bde_base_fermer(e.DatabaseHandle);
    bde_dictionnaire_fermer(e.DictionaryHandle);
}

/* Frees the attribute sets and closes the file, whatever way the run ends. */
struct liberation {
    import_etat& e;
    ~liberation()
    {
        e.attributs.clear();
        e.flux.fermer();
    }
};

} // namespace

void FinishImport(import_etat& e)
{
    fermer(e);
    e.ecran->ShowProgress(4, "");
}

void AbortImport(import_etat& e, const std::string& message)
{
    fermer(e);
    e.ecran->ShowProgress(5, message);
}

// Order matters: ScanSections fills the section table that every later read relies on, and
// validation comes before the database is touched.
void RunImport(import_etat& e)
{
    std::error_code ec;
    // The error code overload returns false for a missing or unreadable path instead of throwing
    // outside the try below.
    if (!std::filesystem::is_regular_file(e.fichier, ec)) {
        AbortImport(e, import_texte(e.ctx, TXT_FICHIER_INVALIDE, {e.fichier}));
        return;
    }
    // Declared before the stream is opened, so each return from here on, and the end of the catch,
    // releases the file and the sets.
    liberation garde{e};
    if (!e.flux.ouvrir(e.fichier)) {
        AbortImport(e, import_texte(e.ctx, TXT_FICHIER_INVALIDE, {e.fichier}));
        return;
    }
    e.attributs.clear();
    e.flux.ScanSections();
    if (!ValidateImportFile(e)) {
        AbortImport(e, import_texte(e.ctx, TXT_FORMAT_INVALIDE));
        return;
    }
    try {
        OpenDatabaseAndDictionary(e, CountTables(e.flux));
        // False ends the run without FinishImport or AbortImport, so ImportAttributeSets must have
        // ended it itself before returning false.
        if (!ImportAttributeSets(e)) return;
        ImportTables(e);
        FinishImport(e);
    } catch (const std::exception& x) {
        e.ecran->erreur(x.what());
        AbortImport(e, import_texte(e.ctx, TXT_IMPORT_ECHEC));
    }
}
