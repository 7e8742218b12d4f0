/*
** tools/rescomp/genre_bitmap.cpp  --  the `bitmap` kind: pictures taken from BMP files
**
**     bitmap 8380 "pictures/forward.bmp"
**
** The file must be an uncompressed BMP of 24 or 32 bits a pixel (what
** platform/base/gui/pixmap.cpp reads); it is checked here so that a picture
** the program could not show fails the build instead.  The bytes become a
** resource of type RES_BITMAP (2) unchanged; the file is a build dependency.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

#include <fstream>
#include <iterator>

namespace rescomp {

namespace {

uint32_t le32(const std::vector<uint8_t>& o, size_t i)
{
    return uint32_t(o[i]) | uint32_t(o[i + 1]) << 8 | uint32_t(o[i + 2]) << 16 | uint32_t(o[i + 3]) << 24;
}

void lire_bitmap(lecteur& l, compilation& c, const jeton& mot_cle)
{
    uint32_t id = l.lire_nombre("the bitmap number");
    position ou = l.regarder().pos;
    std::filesystem::path chemin = l.chemin(l.lire_chaine("the BMP file name"));
    std::ifstream in(chemin, std::ios::binary);
    if (!in) l.erreur(ou, "cannot read the file " + chemin.string());
    std::vector<uint8_t> o((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) l.erreur(ou, "cannot read the file " + chemin.string());
    bool ok = o.size() >= 54 && o[0] == 'B' && o[1] == 'M';
    if (ok) {
        uint32_t bits = uint32_t(o[28]) | uint32_t(o[29]) << 8;
        uint32_t compression = le32(o, 30);
        ok = (bits == 24 || bits == 32) && (compression == 0 || compression == 3);
    }
    if (!ok) l.erreur(ou, chemin.string() + " is not an uncompressed BMP of 24 or 32 bits a pixel");
    c.dependance(chemin);
    c.ajouter(mot_cle.texte, RES_BITMAP, id, std::move(o), mot_cle.pos);
}

}  // namespace

RESCOMP_GENRE("bitmap", lire_bitmap);

}  // namespace rescomp
