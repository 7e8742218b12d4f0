/*
** tools/rescomp/genre_menu.cpp  --  the `menu` kind: menu bars and submenus
**
**     menu 1000 {
**         popup 0x200 "&File" {            # a submenu; its id is its group (command id >> 8 << 8)
**             item 517 "&New"
**             item 518 "&Open..." disabled
**             separator
**             item 533 "E&xit"
**         }
**         item 32001 "&About" checked
**     }
**
** Item ids appear once per menu (separators have none).  Flags after an
** item or a popup's text: disabled, checked.  A context menu may carry a
** title after its number (`menu 9984 "Graphics Objects" { ... }`): the
** menu's own name, which the records of the menus shown give.
**
** Emits one resource of type RES_MENU (4), id = the menu number, in the
** layout that platform/base/gui/dlg_modele.cpp reads ("MNU1", big-endian):
**   "MNU1" i32 id, u16 count, then per item: u8 kind (1 item, 2 separator),
**   u8 flags (1 disabled, 2 checked), i32 id, str text, u16 count, children;
**   str = u16 length + UTF-8 bytes.
** A titled menu is "MNU2" i32 id, str title, then as "MNU1" from the count,
** so that untitled menus keep their bytes.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

#include <set>

namespace rescomp {

namespace {

void be16(std::vector<uint8_t>& o, uint32_t v)
{
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}

void be32(std::vector<uint8_t>& o, uint32_t v)
{
    be16(o, v >> 16);
    be16(o, v & 0xFFFF);
}

struct contexte_menu {
    uint32_t no;
    std::set<uint32_t> ids;
};

uint8_t drapeaux(lecteur& l)
{
    uint8_t d = 0;
    for (;;) {
        const jeton& j = l.regarder();
        if (j.s != sorte::mot) return d;
        if (j.texte == "disabled") d |= 1;
        else if (j.texte == "checked") d |= 2;
        else return d;
        l.suivant();
    }
}

/* Reads items up to the closing '}' and appends them; answers their count. */
uint32_t lire_items(lecteur& l, contexte_menu& m, std::vector<uint8_t>& o, int profondeur)
{
    if (profondeur > 16) l.erreur(l.regarder().pos, "submenus nested too deep (16 levels at most)");
    uint32_t nb = 0;
    for (;;) {
        if (l.accepter('}')) return nb;
        const jeton& j = l.regarder();
        if (j.s != sorte::mot || (j.texte != "item" && j.texte != "popup" && j.texte != "separator"))
            l.erreur(j.pos, j.s == sorte::fin ? "menu " + std::to_string(m.no) + " is not closed with '}'"
                                              : "expected item, popup, separator or '}' in menu " +
                                                    std::to_string(m.no));
        jeton genre = l.suivant();
        if (++nb > 0xFFFF) l.erreur(genre.pos, "too many items");
        if (genre.texte == "separator") {
            o.push_back(2);
            o.push_back(0);
            be32(o, 0);
            be16(o, 0);
            be16(o, 0);
            continue;
        }
        position ou = l.regarder().pos;
        uint32_t id = l.lire_nombre("the item id");
        if (id > 0x7FFFFFFF) l.erreur(ou, "item id too large");
        if (!m.ids.insert(id).second)
            l.erreur(ou, "item " + std::to_string(id) + " appears twice in menu " + std::to_string(m.no));
        std::string texte = l.lire_chaine("the item's text");
        if (texte.size() > 0xFFFF) l.erreur(ou, "text too long");
        o.push_back(1);
        o.push_back(drapeaux(l));
        be32(o, id);
        be16(o, uint32_t(texte.size()));
        o.insert(o.end(), texte.begin(), texte.end());
        if (genre.texte == "popup") {
            l.attendre('{');
            std::vector<uint8_t> enfants;
            uint32_t n = lire_items(l, m, enfants, profondeur + 1);
            be16(o, n);
            o.insert(o.end(), enfants.begin(), enfants.end());
        } else {
            be16(o, 0);
        }
    }
}

void lire_menu(lecteur& l, compilation& c, const jeton& mot_cle)
{
    contexte_menu m;
    m.no = l.lire_nombre("the menu number");
    std::string titre;
    const bool titre_donne = l.regarder().s == sorte::chaine;
    if (titre_donne) {
        position ou = l.regarder().pos;
        titre = l.lire_chaine("the menu's title");
        if (titre.size() > 0xFFFF) l.erreur(ou, "title too long");
    }
    l.attendre('{');
    std::vector<uint8_t> items;
    uint32_t nb = lire_items(l, m, items, 0);
    std::vector<uint8_t> octets = {'M', 'N', 'U', uint8_t(titre_donne ? '2' : '1')};
    be32(octets, m.no);
    if (titre_donne) {
        be16(octets, uint32_t(titre.size()));
        octets.insert(octets.end(), titre.begin(), titre.end());
    }
    be16(octets, nb);
    octets.insert(octets.end(), items.begin(), items.end());
    c.ajouter(mot_cle.texte, RES_MENU, m.no, std::move(octets), mot_cle.pos);
}

}  // namespace

RESCOMP_GENRE("menu", lire_menu);

}  // namespace rescomp
