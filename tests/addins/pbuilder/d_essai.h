/*
** The PowerBuilder generators tested on generation tables the test fills
** (c_essai.h), their objects read back from the output file, one object at
** a time, and the register of generated objects kept for the test.
*/
#pragma once

#include "tests/addins/pbuilder/c_essai.h"

#include <string>
#include <utility>
#include <vector>

namespace d_essai {

using namespace c_essai;

/* The object whose "Sub" line names `nom` (the last of that name when asked), up to the
** next object; empty when absent. */
inline std::string objet(const std::string& s, const std::string& nom, bool dernier = false)
{
    const std::string sub = "Sub " + nom + "()\n";
    size_t p = dernier ? s.rfind(sub) : s.find(sub);
    if (p == std::string::npos) return {};
    size_t f = s.find("\nSub ", p + 1);
    return s.substr(p, f == std::string::npos ? std::string::npos : f + 1 - p);
}

/* The names of the objects in the order written. */
inline std::vector<std::string> objets(const std::string& s)
{
    std::vector<std::string> v;
    for (size_t p = 0; (p = s.find("Sub ", p)) != std::string::npos; ++p)
        if (p == 0 || s[p - 1] == '\n') v.push_back(s.substr(p + 4, s.find("()", p) - p - 4));
    return v;
}

/* The register of a run, made for a generator called alone; its rows {kind, short name, object}. */
struct registre {
    registre() { vec_allouer(ctx(), PB(objets_generes), 0, sizeof(objet_genere), 64, 16); }
    ~registre()
    {
        vec_liberer(ctx(), *PB(objets_generes));
        *PB(objets_generes) = 0;
    }
    std::vector<std::string> lignes() const
    {
        std::vector<std::string> v;
        for (const objet_genere& o : pb_essai::lignes<objet_genere>(PB(objets_generes)))
            v.push_back(std::to_string(o.genre) + " " + o.nom_court + " " + o.nom_objet);
        return v;
    }
};

/* The run's buffers that the generators expect: a run is simulated by its settings alone. */
inline void reglages(int32_t version, const char* systeme = "WATCOM")
{
    *PB(gen_pb_version) = version;
    std::strcpy(PB(cnx_systeme)[0], systeme);
}

}  // namespace d_essai
