/*
** tools/rescomp/genre_binaire.cpp  --  the `binary` kind: a resource taken whole from a file
**
**     binary 1000 1001 "metamodel/table_1001.bin"    # type, id, file
**     binary 3000 21600 "renumbering_21600.txt"
**
** The path is taken from the source's folder.  The file's bytes become the
** resource unchanged; the file is a build dependency of the target.
*/
#include "tools/rescomp/rescomp.h"

#include <fstream>
#include <iterator>

namespace rescomp {

namespace {

void lire_binaire(lecteur& l, compilation& c, const jeton& mot_cle)
{
    uint32_t type = l.lire_nombre("the resource type");
    uint32_t id = l.lire_nombre("the resource id");
    position ou = l.regarder().pos;
    std::filesystem::path chemin = l.chemin(l.lire_chaine("the file name"));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(chemin, ec)) l.erreur(ou, "cannot read the file " + chemin.string());
    std::vector<uint8_t> octets;
    try {
        std::ifstream in(chemin, std::ios::binary);
        if (!in) l.erreur(ou, "cannot read the file " + chemin.string());
        octets.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) l.erreur(ou, "cannot read the file " + chemin.string());
    } catch (const std::ios_base::failure&) {
        l.erreur(ou, "cannot read the file " + chemin.string());
    }
    c.dependance(chemin);
    c.ajouter(mot_cle.texte, type, id, std::move(octets), mot_cle.pos);
}

} // namespace

RESCOMP_GENRE("binary", lire_binaire);

} // namespace rescomp
