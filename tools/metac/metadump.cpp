/*
** tools/metac/metadump.cpp  --  a meta-model image back to text
**
**     metadump FOLDER [-o FILE]
**
** Reads the 43 resource files that metac writes (either byte order) and
** prints the meta-model as text that metac compiles to the same image.
*/
#include "tools/metac/metac_modele.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    std::string dossier, sortie;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) sortie = argv[++i];
        else if (argv[i][0] != '-' && dossier.empty()) dossier = argv[i];
        else {
            std::fprintf(stderr, "usage: metadump FOLDER [-o FILE]\n");
            return 2;
        }
    }
    if (dossier.empty()) {
        std::fprintf(stderr, "usage: metadump FOLDER [-o FILE]\n");
        return 2;
    }
    mc_image image;
    mc_modele m;
    std::string faute = mc_lire_repertoire(dossier, image);
    if (faute.empty()) faute = mc_decoder_image(image, m);
    if (!faute.empty()) {
        std::fprintf(stderr, "metadump: %s: %s\n", dossier.c_str(), faute.c_str());
        return 1;
    }
    std::string texte = mc_imprimer(m);
    std::FILE* f = sortie.empty() ? stdout : std::fopen(sortie.c_str(), "wb");
    if (!f || std::fwrite(texte.data(), 1, texte.size(), f) != texte.size() || std::fflush(f) != 0) {
        std::fprintf(stderr, "metadump: cannot write %s\n", sortie.empty() ? "the output" : sortie.c_str());
        return 1;
    }
    if (f != stdout) std::fclose(f);
    return 0;
}
