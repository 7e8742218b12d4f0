/*
** tools/metac/metac_fichiers.cpp  --  the image as one file per resource in a folder
**
** The compiler always writes all 43 files, empty ones included, so that the
** build knows its outputs in advance; each goes to a temporary name first and
** is renamed over the old one.
**
** Interface (metac_modele.h):  mc_nom_fichier, mc_ecrire_repertoire, mc_lire_repertoire
*/
#include "tools/metac/metac_modele.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::string mc_nom_fichier(uint32_t id)
{
    return "meta_" + std::to_string(id) + ".bin";
}

namespace {

std::string faute_systeme(const std::string& quoi, const std::string& chemin)
{
    return quoi + " " + chemin + ": " + std::strerror(errno);
}

} // namespace

std::string mc_ecrire_repertoire(const std::string& repertoire, const mc_image& image)
{
    for (int r = 0; r < META_NB_RESSOURCES; ++r) {
        std::string chemin = repertoire + "/" + mc_nom_fichier(META_ID_IMAGE + uint32_t(r));
        std::string temporaire = chemin + ".tmp" + std::to_string(getpid());
        std::FILE* f = std::fopen(temporaire.c_str(), "wb");
        if (!f) return faute_systeme("cannot create", temporaire);
        const std::vector<uint8_t>& o = image.res[r];
        bool ok = (o.empty() || std::fwrite(o.data(), 1, o.size(), f) == o.size()) && std::fflush(f) == 0;
        ok = std::fclose(f) == 0 && ok;
        if (!ok || std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
            std::string t = faute_systeme("cannot write", chemin);
            std::remove(temporaire.c_str());
            return t;
        }
    }
    return {};
}

std::string mc_lire_repertoire(const std::string& repertoire, mc_image& image)
{
    for (int r = 0; r < META_NB_RESSOURCES; ++r) {
        std::string chemin = repertoire + "/" + mc_nom_fichier(META_ID_IMAGE + uint32_t(r));
        image.res[r].clear();
        std::FILE* f = std::fopen(chemin.c_str(), "rb");
        if (!f) {
            if (r == 0 || errno != ENOENT) return faute_systeme("cannot open", chemin);
            continue;   /* a table without records may have no resource */
        }
        uint8_t buf[16384];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.res[r].insert(image.res[r].end(), buf, buf + n);
        bool erreur = std::ferror(f);
        std::fclose(f);
        if (erreur) return faute_systeme("cannot read", chemin);
    }
    return {};
}
