/*
** tools/ecrgen/ecrgen.cpp  --  the default screens generator: meta-model sources in, screens and dialogs out
**
**     ecrgen -o FOLDER --reglages FILE SOURCE...
**
** Reads the meta-model sources as metac does, the settings and the display
** labels they name, and writes FOLDER/ecrans_generes.meta (the screen
** records, to be compiled with the sources) and FOLDER/ecrans_dialogues.qrs
** (the pages' dialog templates and names, for rescomp).  Prints every fault
** and writes nothing when the sources do not compile.
*/
#include "tools/ecrgen/ecrgen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: ecrgen -o FOLDER --reglages FILE SOURCE...\n");
    return 2;
}

bool lire(const std::string& chemin, std::string& texte)
{
    std::ifstream f(chemin, std::ios::binary);
    if (!f) return false;
    std::ostringstream t;
    t << f.rdbuf();
    texte = t.str();
    return true;
}

/* Written through a temporary beside the file, so that a build stopped half-way leaves no half file. */
bool ecrire(const std::filesystem::path& chemin, const std::string& texte)
{
    std::filesystem::path tmp = chemin;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!(f << texte)) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, chemin, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sortie, fichier_reglages;
    std::vector<mc_source> sources;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
            sortie = argv[++i];
        } else if (!std::strcmp(argv[i], "--reglages") && i + 1 < argc) {
            fichier_reglages = argv[++i];
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            std::string t;
            if (!lire(argv[i], t)) {
                std::fprintf(stderr, "ecrgen: cannot read %s\n", argv[i]);
                return 1;
            }
            sources.push_back({argv[i], t});
        }
    }
    if (sortie.empty() || fichier_reglages.empty()) return usage();

    eg_reglages r;
    std::string texte, faute;
    if (!lire(fichier_reglages, texte)) {
        std::fprintf(stderr, "ecrgen: cannot read %s\n", fichier_reglages.c_str());
        return 1;
    }
    std::string dossier = std::filesystem::path(fichier_reglages).parent_path().string();
    if (!(faute = eg_reglages_lire(texte, dossier.empty() ? "." : dossier, r)).empty()) {
        std::fprintf(stderr, "%s: error: %s\n", fichier_reglages.c_str(), faute.c_str());
        return 1;
    }
    eg_libelles libelles;
    if (!r.libelles.empty()) {
        if (!lire(r.libelles, texte)) {
            std::fprintf(stderr, "ecrgen: cannot read %s\n", r.libelles.c_str());
            return 1;
        }
        if (!(faute = eg_libelles_lire(texte, libelles)).empty()) {
            std::fprintf(stderr, "%s: error: %s\n", r.libelles.c_str(), faute.c_str());
            return 1;
        }
    }
    mc_modele m;
    mc_erreurs err;
    if (!mc_lire_sources(sources, m, err)) {
        for (const std::string& t : err.messages) std::fprintf(stderr, "%s\n", t.c_str());
        return 1;
    }
    eg_sortie s;
    if (!(faute = eg_generer(m, r, libelles, s)).empty()) {
        std::fprintf(stderr, "ecrgen: %s\n", faute.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(sortie, ec);
    if (!ecrire(std::filesystem::path(sortie) / "ecrans_generes.meta", s.meta) ||
        !ecrire(std::filesystem::path(sortie) / "ecrans_dialogues.qrs", s.dialogues)) {
        std::fprintf(stderr, "ecrgen: cannot write into %s\n", sortie.c_str());
        return 1;
    }
    return 0;
}
