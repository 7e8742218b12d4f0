/*
** tests/dictexpert/essai_import.h  --  an engine set up in the test's folder, and a screen that keeps what it is told
*/
#pragma once

#include "dictexpert/import.h"
#include "platform/base/edc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace essai {

inline contexte_module* ctx()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

inline void ecrire(const std::string& chemin, const std::string& texte)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << texte;
}

/* Aliases LOCAL (a folder), DBF (a folder whose tables are dBASE ones), SRV (a server
** file, user "ann") and the dictionary DICT, the default one. */
inline void moteur(const std::string& pilote_dbf = "DBASE")
{
    namespace fs = std::filesystem;
    fs::create_directories("local");
    fs::create_directories("dbf");
    ecrire("bde.cfg", "# engine of the tests\n[ALIAS LOCAL]\nTYPE=STANDARD\nPATH=local\nDEFAULT DRIVER=PARADOX\n\n"
                      "[ALIAS DBF]\nPATH=dbf\nDEFAULT DRIVER=" + pilote_dbf + "\n\n"
                      "[ALIAS SRV]\nTYPE=SQLITE\nPATH=srv.db\nUSER NAME=ann\n\n"
                      "[DICTIONARY DICT]\nPATH=dict.db\n\n[ENGINE]\nDEFAULT DICTIONARY=DICT\n");
    setenv("QOR_BDE_CONFIG", (fs::current_path() / "bde.cfg").c_str(), 1);
}

struct ecran : import_ecran {
    struct pas {
        int step;
        std::string name;
    };
    std::vector<pas> pas_;
    std::vector<std::string> erreurs;
    std::string utilisateur_vu;
    int connexions = 0;
    void ShowProgress(int step, const std::string& name) override { pas_.push_back({step, name}); }
    void erreur(const std::string& m) override { erreurs.push_back(m); }
    std::string connexion(const std::string&, std::string& utilisateur) override
    {
        ++connexions;
        utilisateur_vu = utilisateur;
        return "secret";
    }
    std::string noms(int step) const
    {
        std::string r;
        for (const auto& p : pas_)
            if (p.step == step) r += (r.empty() ? "" : ",") + p.name;
        return r;
    }
};

/* A file of CR LF lines from the given lines. */
inline std::string fichier(const std::vector<std::string>& lignes, const char* fin = "\r\n")
{
    std::string r;
    for (const auto& l : lignes) r += l + fin;
    return r;
}

} // namespace essai
