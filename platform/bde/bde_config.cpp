/*
** platform/bde/bde_config.cpp  --  the engine's settings file: aliases and dictionaries
**
** A text file a person writes, in sections:
**
**   [ALIAS WORK]              a local alias: a folder of table files
**   TYPE=STANDARD
**   PATH=/home/ann/work
**   DEFAULT DRIVER=PARADOX
**
**   [ALIAS SALES]             a server alias: one database file, a user name to log in with
**   TYPE=SQLITE
**   PATH=/srv/sales.db
**   USER NAME=ann
**
**   [DICTIONARY MAIN]
**   PATH=/home/ann/dict.db
**
**   [ENGINE]
**   DEFAULT DICTIONARY=MAIN
**
** Names of sections and keys are compared without regard to case; values are
** kept as written (blanks around them taken off).  Lines starting with # or ;
** are comments.  An unreadable file is an engine error naming it.
**
** Interface (bde.h):  bde_config_chemin, bde_alias_noms, bde_alias_parametres,
**     bde_alias_type, bde_dictionnaires, bde_dictionnaire_defaut
** Internal (bde_int.h): bde_config_lire, bde_config_analyser
*/
#include "platform/bde/bde_int.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string nettoyer(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

const bde_section* section_de(const bde_config& c, const std::string& genre, const std::string& nom)
{
    for (const auto& s : c.sections)
        if (bde_egal_sans_casse(s.genre, genre) && bde_egal_sans_casse(s.nom, nom)) return &s;
    return nullptr;
}

const bde_section& alias_de(const bde_config& c, const std::string& alias)
{
    const bde_section* s = section_de(c, "ALIAS", alias);
    if (!s) throw EDBEngineError("Unknown database: alias \"" + alias + "\" is not declared in " + bde_config_chemin());
    return *s;
}

} // namespace

bool bde_egal_sans_casse(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string bde_parametre(const bde_section& s, const std::string& cle)
{
    for (const auto& [k, v] : s.valeurs)
        if (bde_egal_sans_casse(k, cle)) return v;
    return {};
}

bde_config bde_config_analyser(const std::string& texte)
{
    bde_config c;
    std::istringstream in(texte);
    std::string ligne;
    bde_section* courante = nullptr;
    while (std::getline(in, ligne)) {
        std::string l = nettoyer(ligne);
        if (l.empty() || l[0] == '#' || l[0] == ';') continue;
        if (l[0] == '[') {
            size_t fin = l.find(']');
            std::string entete = nettoyer(l.substr(1, fin == std::string::npos ? std::string::npos : fin - 1));
            size_t blanc = entete.find_first_of(" \t");
            bde_section s;
            s.genre = entete.substr(0, blanc);
            s.nom = blanc == std::string::npos ? std::string() : nettoyer(entete.substr(blanc));
            c.sections.push_back(std::move(s));
            courante = &c.sections.back();
            continue;
        }
        size_t egal = l.find('=');
        if (!courante || egal == std::string::npos) continue;
        courante->valeurs.emplace_back(nettoyer(l.substr(0, egal)), nettoyer(l.substr(egal + 1)));
    }
    return c;
}

std::string bde_config_chemin()
{
    if (const char* f = std::getenv("QOR_BDE_CONFIG"); f && *f) return f;
    if (const char* d = std::getenv("QOR_CONFIG_DIR"); d && *d) return std::string(d) + "/bde.cfg";
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/qor/bde.cfg";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/qor/bde.cfg";
}

bde_config bde_config_lire()
{
    std::string chemin = bde_config_chemin();
    std::ifstream f(chemin, std::ios::binary);
    if (!f) throw EDBEngineError("Cannot read the database engine's settings file " + chemin);
    std::ostringstream tout;
    tout << f.rdbuf();
    return bde_config_analyser(tout.str());
}

std::vector<std::string> bde_alias_noms()
{
    std::vector<std::string> r;
    for (const auto& s : bde_config_lire().sections)
        if (bde_egal_sans_casse(s.genre, "ALIAS") && !s.nom.empty()) r.push_back(s.nom);
    return r;
}

std::vector<std::pair<std::string, std::string>> bde_alias_parametres(const std::string& alias)
{
    bde_config c = bde_config_lire();
    return alias_de(c, alias).valeurs;
}

std::string bde_alias_type(const std::string& alias)
{
    bde_config c = bde_config_lire();
    std::string t = bde_parametre(alias_de(c, alias), "TYPE");
    return t.empty() || bde_egal_sans_casse(t, "STANDARD") ? "STANDARD" : t;
}

std::vector<std::string> bde_dictionnaires()
{
    std::vector<std::string> r;
    for (const auto& s : bde_config_lire().sections)
        if (bde_egal_sans_casse(s.genre, "DICTIONARY") && !s.nom.empty()) r.push_back(s.nom);
    return r;
}

std::string bde_dictionnaire_defaut()
{
    bde_config c = bde_config_lire();
    const bde_section* s = section_de(c, "ENGINE", "");
    return s ? bde_parametre(*s, "DEFAULT DICTIONARY") : std::string();
}

/* The file behind a declared alias or dictionary. */
std::string bde_chemin_de(const std::string& genre, const std::string& nom)
{
    bde_config c = bde_config_lire();
    const bde_section* s = section_de(c, genre, nom);
    if (!s) {
        if (genre == "ALIAS") throw EDBEngineError("Unknown database: alias \"" + nom + "\" is not declared");
        throw EDBEngineError("Data dictionary \"" + nom + "\" does not exist");
    }
    std::string p = bde_parametre(*s, "PATH");
    if (p.empty()) throw EDBEngineError(genre + " \"" + nom + "\" has no PATH in " + bde_config_chemin());
    return p;
}
