/*
** tools/rescomp/genre_liste.cpp  --  the `list` kind: numbered string lists
**
**     list 21002 {
**         "first"            # entry 0
**         "second"           # entry 1
**         5: "sixth"         # an explicit index; entries 2 to 4 are empty
**         ""                 # entry 6, empty but counted
**     }
**
** Entries follow one another from 0; `N:` gives the next entry's index, in any
** order, and the entries it skips are empty.  The list has as many entries as
** its highest index plus one, trailing empty entries included, because callers
** use empty entries as separators and count them.
**
** Emits one resource of type RES_LISTE, id = the list number, in the layout
** of platform/base/res.h.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

namespace rescomp {

namespace {

struct entree {
    std::string texte;
    position pos;
};

void lire_liste(lecteur& l, compilation& c, const jeton& mot_cle)
{
    uint32_t no = l.lire_nombre("the list number");
    l.attendre('{');
    std::map<uint32_t, entree> entrees;
    uint64_t index = 0;
    for (;;) {
        if (l.accepter('}')) break;
        const jeton& j = l.regarder();
        position ou = j.pos;
        if (j.s == sorte::nombre) {
            index = l.lire_nombre("an entry index");
            l.attendre(':');
        } else if (j.s != sorte::chaine) {
            l.erreur(j.pos, j.s == sorte::fin ? "list " + std::to_string(no) + " is not closed with '}'"
                                              : "expected a string, an index 'N:' or '}' in list " +
                                                    std::to_string(no));
        }
        std::string texte = l.lire_chaine("the entry's text");
        /* Lists hold tens or hundreds of entries; a huge index is a typing slip
        ** that would otherwise make a list of millions of empty entries. */
        if (index > 0xFFFF) l.erreur(ou, "entry index " + std::to_string(index) + " too large (65535 at most)");
        auto [it, nouveau] = entrees.try_emplace(uint32_t(index), entree{std::move(texte), ou});
        if (!nouveau)
            l.erreur(ou, "entry " + std::to_string(index) + " of list " + std::to_string(no) +
                             " is already given at line " + std::to_string(it->second.pos.ligne));
        ++index;
    }
    uint32_t nb = entrees.empty() ? 0 : entrees.rbegin()->first + 1;
    std::vector<uint8_t> octets;
    ajouter_le32(octets, nb);
    size_t debut_textes = 4 + size_t(nb) * 4;
    std::vector<uint8_t> textes;
    /* All skipped entries share one empty text. */
    uint32_t vide = 0;
    bool vide_ecrit = false;
    auto e = entrees.begin();
    for (uint32_t i = 0; i < nb; ++i) {
        if (e != entrees.end() && e->first == i) {
            ajouter_le32(octets, uint32_t(debut_textes + textes.size()));
            textes.insert(textes.end(), e->second.texte.begin(), e->second.texte.end());
            textes.push_back(0);
            ++e;
        } else {
            if (!vide_ecrit) {
                vide = uint32_t(debut_textes + textes.size());
                textes.push_back(0);
                vide_ecrit = true;
            }
            ajouter_le32(octets, vide);
        }
    }
    octets.insert(octets.end(), textes.begin(), textes.end());
    c.ajouter(mot_cle.texte, RES_LISTE, no, std::move(octets), mot_cle.pos);
}

} // namespace

RESCOMP_GENRE("list", lire_liste);

} // namespace rescomp
