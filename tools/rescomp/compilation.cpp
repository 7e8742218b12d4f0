/*
** tools/rescomp/compilation.cpp  --  kinds, sources and the set of resources of one target
**
** The top of a source is a sequence of blocks, each opened by a kind's
** keyword; everything after the keyword belongs to the kind.  Resources are
** kept in a map on (type, id): duplicates are caught as they are added and the
** output comes out in one order whatever the order of the sources.
**
** Interface (rescomp.h):  genre_enregistrer, compilation, compiler_texte,
**                         compiler_sources, ajouter_le32
*/
#include "tools/rescomp/rescomp.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rescomp {

namespace {

std::map<std::string, genre_lire>& genres()
{
    static std::map<std::string, genre_lire> g;
    return g;
}

std::string liste_genres()
{
    std::string t;
    for (const auto& [mot, lire] : genres()) t += (t.empty() ? "" : ", ") + mot;
    return t;
}

} // namespace

bool genre_enregistrer(const char* mot, genre_lire lire)
{
    return genres().emplace(mot, lire).second;
}

void ajouter_le32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int k = 0; k < 4; ++k) v.push_back(uint8_t(x >> (8 * k)));
}

void compilation::ajouter(const std::string& genre, uint32_t type, uint32_t id, std::vector<uint8_t> octets,
                          const position& ou)
{
    if (octets.size() > 0xFFFFFFFFu) throw erreur_source(ou, "resource larger than 4 GB");
    auto [it, nouveau] = ressources_.try_emplace({type, id});
    if (!nouveau) {
        const ressource& r = it->second;
        throw erreur_source(ou, "duplicate resource: " + genre + " " + std::to_string(id) + " (type " +
                                    std::to_string(type) + ") is already defined at " + r.pos.fichier + ":" +
                                    std::to_string(r.pos.ligne) + " (" + r.genre + ")");
    }
    ressource& r = it->second;
    r.type = type;
    r.id = id;
    r.octets = std::move(octets);
    r.pos = ou;
    r.genre = genre;
}

void compilation::dependance(const std::filesystem::path& fichier)
{
    std::string f = std::filesystem::absolute(fichier).lexically_normal().string();
    if (std::find(dependances_.begin(), dependances_.end(), f) == dependances_.end()) dependances_.push_back(f);
}

void compiler_texte(compilation& c, const std::string& fichier, const std::string& texte)
{
    lecteur l(fichier, texte);
    for (;;) {
        jeton j = l.suivant();
        if (j.s == sorte::fin) break;
        if (j.s != sorte::mot) l.erreur(j.pos, "expected the kind of a resource (" + liste_genres() + ")");
        auto g = genres().find(j.texte);
        if (g == genres().end())
            l.erreur(j.pos, "unknown kind '" + j.texte + "' (known: " + liste_genres() + ")");
        g->second(l, c, j);
    }
}

compilation compiler_sources(const std::vector<std::string>& fichiers)
{
    compilation c;
    for (const std::string& f : fichiers) {
        std::error_code ec;
        std::ifstream in(f, std::ios::binary);
        if (!std::filesystem::is_regular_file(f, ec) || !in) throw erreur_source({f, 0, 0}, "cannot read the source");
        std::ostringstream tout;
        tout << in.rdbuf();
        c.sources.push_back(f);
        compiler_texte(c, f, tout.str());
    }
    return c;
}

} // namespace rescomp
