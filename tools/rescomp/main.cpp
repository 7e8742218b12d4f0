/*
** tools/rescomp/main.cpp  --  the resource compiler's command line
**
**     rescomp -o <generated.cpp> [-d <generated.d>] <source.qrs>...
**
** Compiles every source into one table and writes the generated C++ source
** (and, with -d, a make-style dependency file naming the sources and every
** file a source reads).  Outputs are written to a temporary name and renamed,
** so that an interrupted build never leaves half a file that looks finished.
** On an error: the message with file and line on stderr, no output, status 1.
*/
#include "tools/rescomp/rescomp.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

int usage()
{
    std::cerr << "usage: rescomp -o <generated.cpp> [-d <generated.d>] <source>...\n";
    return 2;
}

void ecrire_fichier(const std::string& chemin, const std::string& contenu)
{
    std::string tmp = chemin + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << contenu;
        out.flush();
        if (!out) throw std::runtime_error(tmp + ": cannot write");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, chemin, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error(chemin + ": cannot write");
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string sortie, deps;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "-d") && i + 1 < argc)
            (a == "-o" ? sortie : deps) = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            sources.push_back(a);
    }
    if (sortie.empty() || sources.empty()) return usage();
    try {
        rescomp::compilation c = rescomp::compiler_sources(sources);
        ecrire_fichier(sortie, rescomp::emettre_cpp(c));
        if (!deps.empty()) ecrire_fichier(deps, rescomp::emettre_dependances(c, sortie));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
