/*
** tools/metac/metac.cpp  --  the meta-model compiler: text sources in, image files out
**
**     metac [--petit-boutiste] -o FOLDER SOURCE...
**
** Reads the sources in the order given (labels are shared across them),
** writes the 43 resource files of the image into FOLDER (big-endian, unless
** asked otherwise for tests of the conversion), or prints every fault as
** "file:line: error: ..." and writes nothing.
*/
#include "tools/metac/metac_modele.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: metac [--petit-boutiste] -o FOLDER SOURCE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sortie;
    bool petit = false;
    std::vector<mc_source> sources;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
            sortie = argv[++i];
        } else if (!std::strcmp(argv[i], "--petit-boutiste")) {
            petit = true;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            std::ifstream f(argv[i], std::ios::binary);
            if (!f) {
                std::fprintf(stderr, "metac: cannot read %s\n", argv[i]);
                return 1;
            }
            std::ostringstream texte;
            texte << f.rdbuf();
            sources.push_back({argv[i], texte.str()});
        }
    }
    if (sortie.empty()) return usage();

    mc_modele m;
    mc_erreurs err;
    mc_image image;
    if (!mc_lire_sources(sources, m, err) || !mc_ecrire_image(m, petit, image, err)) {
        for (const std::string& t : err.messages) {
            size_t p = t.find(": ");
            std::fprintf(stderr, "%s: error: %s\n", t.substr(0, p).c_str(), t.substr(p + 2).c_str());
        }
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(sortie, ec);
    std::string faute = mc_ecrire_repertoire(sortie, image);
    if (!faute.empty()) {
        std::fprintf(stderr, "metac: %s\n", faute.c_str());
        return 1;
    }
    return 0;
}
