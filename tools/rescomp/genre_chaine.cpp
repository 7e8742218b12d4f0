/*
** tools/rescomp/genre_chaine.cpp  --  the `string` kind: one string-table entry
**
**     string 5101 "Error %0 in %1."
**
** Emits one resource of type RES_STRING, id = the entry's number: the text
** and a zero byte.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

namespace rescomp {

namespace {

void lire_chaine(lecteur& l, compilation& c, const jeton& mot_cle)
{
    uint32_t id = l.lire_nombre("the string number");
    std::string texte = l.lire_chaine("the text");
    std::vector<uint8_t> octets(texte.begin(), texte.end());
    octets.push_back(0);
    c.ajouter(mot_cle.texte, RES_STRING, id, std::move(octets), mot_cle.pos);
}

} // namespace

RESCOMP_GENRE("string", lire_chaine);

} // namespace rescomp
