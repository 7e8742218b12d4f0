/*
** tools/metac/metac_fichiers.cpp  --  the image as one file per resource in a folder
**
** The compiler always writes all 43 files, empty ones included, and beside
** them the resource source that lists them for tools/rescomp, so that the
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

std::string ecrire_fichier(const std::string& chemin, const uint8_t* octets, size_t taille)
{
    std::string temporaire = chemin + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temporaire.c_str(), "wb");
    if (!f) return faute_systeme("cannot create", temporaire);
    bool ok = (!taille || std::fwrite(octets, 1, taille, f) == taille) && std::fflush(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        std::string t = faute_systeme("cannot write", chemin);
        std::remove(temporaire.c_str());
        return t;
    }
    return {};
}

} // namespace

std::string mc_ecrire_repertoire(const std::string& repertoire, const mc_image& image)
{
    std::string qrs = "# The meta-model image, written by metac: resources of type 1000.\n";
    for (int r = 0; r < META_NB_RESSOURCES; ++r) {
        uint32_t id = META_ID_IMAGE + uint32_t(r);
        const std::vector<uint8_t>& o = image.res[r];
        std::string faute = ecrire_fichier(repertoire + "/" + mc_nom_fichier(id), o.data(), o.size());
        if (!faute.empty()) return faute;
        qrs += "binary " + std::to_string(META_TYPE_RESSOURCE) + " " + std::to_string(id) + " \"" + mc_nom_fichier(id) +
               "\"\n";
    }
    return ecrire_fichier(repertoire + "/" + MC_SOURCE_RESSOURCES, reinterpret_cast<const uint8_t*>(qrs.data()),
                          qrs.size());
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
