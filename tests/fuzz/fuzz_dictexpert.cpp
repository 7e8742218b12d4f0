/*
** tests/fuzz/fuzz_dictexpert.cpp  --  the dictionary import wizard's reading and check of an import file
**
** Each input is an import file: its sections are found, every kind of line
** is split and read, the counts the import makes are taken and the file is
** checked as the run checks it before opening anything.
*/
#include "dictexpert/import.h"
#include "platform/base/edc.h"
#include "tests/fuzz/fuzz_fichier.h"

#include <fstream>

namespace {

struct ecran_muet : import_ecran {
    void ShowProgress(int, const std::string&) override {}
    void erreur(const std::string&) override {}
    std::string connexion(const std::string&, std::string&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    static const std::string nom = fichier_de_travail("dictexpert", ".txt");
    {
        std::ofstream f(nom, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(taille));
    }
    ecran_muet ecran;
    import_etat e;
    e.ctx = ctx;
    e.ecran = &ecran;
    if (!e.flux.ouvrir(nom)) return 0;
    e.flux.ScanSections();
    for (int s = 0; s < NB_SECTIONS; ++s) {
        position_gardee garde(e.flux);
        if (!e.flux.aller_section(section_import(s), s % 2 == 0)) continue;
        for (std::string l = e.flux.ReadLine(); !e.flux.fin_section(section_import(s), l); l = e.flux.ReadLine()) {
            ParseTableLine(l);
            ParseAttributeSetLine(l);
            ParseCombinationColumnLine(l);
            ParseDomainLine(l);
            ParseBaseTypeLine(l);
            ParseIndexLine(l);
            colonne_ligne c = ParseColumnLine(l);
            CountTableColumns(e.flux, c.table);
            TableHasColumn(e.flux, c.table);
            CountTableIndexes(e.flux, ParseCombinationLine(l).table);
        }
    }
    CountTables(e.flux);
    ValidateImportFile(e);
    return 0;
}
