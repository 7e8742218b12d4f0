/*
** tools/rescomp/genre_dialogue.cpp  --  the `dialog` kind: dialog templates
**
**     dialog 100 "Person" 200 120 {            # id, title, width, height in dialog units
**         resizable                            # dialog styles, before the controls
**         text   3 "Name:"   10 10  40 12
**         edit   4 ""        55 10 100 12  password
**         check  5 "Active"  10 30  60 12
**         list   6 ""        10 50 180 40  single
**         combo  9 "A\nB"    10 95  80 60  editable sorted   # first entries, one a line
**         custom 11 "1 4 4" "CASIER" 100 95 40 40           # a named class, drawn by the dialog
**         button 1 "OK"      90 100 50 14  default
**         button 2 "Cancel" 145 100 50 14
**     }
**
** A control is its kind, its item id, its text, (for `custom` its class,)
** its place x y width height, then its style words.  Kinds: text, edit,
** group, check, radio, list, button, popup, picture, custom, gauge, combo.
** Styles: default, multiline, readonly, password, disabled, hidden,
** editable, single, sorted.  An item id appears once per dialog.
**
** Emits one resource of type RES_DIALOG (5), id = the dialog number, in the
** layout that platform/base/gui/dlg_modele.cpp reads ("DLG1", big-endian):
**   "DLG1" u32 id, u32 style, i32 cx, i32 cy, str title, u16 count,
**   then per control: i32 id, u16 kind, u32 style, i32 x, y, cx, cy,
**   str text, str class;  str = u16 length + UTF-8 bytes.
*/
#include "tools/rescomp/rescomp.h"
#include "platform/base/res.h"

#include <set>

namespace rescomp {

namespace {

/* The kind numbers of platform/base/gui/dlg.h (CTL_*). */
const std::map<std::string, uint16_t>& genres()
{
    static const std::map<std::string, uint16_t> g = {
        {"text", 1}, {"edit", 2},     {"group", 3},  {"check", 4},  {"radio", 5},  {"list", 6},
        {"button", 7}, {"popup", 8},  {"picture", 9}, {"custom", 10}, {"gauge", 11}, {"combo", 16},
    };
    return g;
}

/* The style bits of platform/base/gui/dlg.h (STYLE_*). */
const std::map<std::string, uint32_t>& styles()
{
    static const std::map<std::string, uint32_t> s = {
        {"default", 0x1},  {"multiline", 0x2}, {"readonly", 0x4}, {"password", 0x8}, {"disabled", 0x10},
        {"hidden", 0x20},  {"editable", 0x40}, {"single", 0x80},  {"sorted", 0x100},
    };
    return s;
}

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

void chaine(lecteur& l, std::vector<uint8_t>& o, const std::string& s, const position& ou)
{
    if (s.size() > 0xFFFF) l.erreur(ou, "text too long (65535 bytes at most)");
    be16(o, uint32_t(s.size()));
    o.insert(o.end(), s.begin(), s.end());
}

void lire_dialogue(lecteur& l, compilation& c, const jeton& mot_cle)
{
    uint32_t no = l.lire_nombre("the dialog number");
    position ou_titre = l.regarder().pos;
    std::string titre = l.lire_chaine("the dialog's title");
    uint32_t cx = l.lire_nombre("the dialog's width");
    uint32_t cy = l.lire_nombre("the dialog's height");
    l.attendre('{');
    uint32_t style = 0;
    while (l.regarder().s == sorte::mot && l.regarder().texte == "resizable") {
        l.suivant();
        style |= 0x1;
    }
    std::vector<uint8_t> controles;
    std::set<uint32_t> ids;
    uint32_t nb = 0;
    for (;;) {
        if (l.accepter('}')) break;
        const jeton& j = l.regarder();
        if (j.s != sorte::mot || !genres().count(j.texte))
            l.erreur(j.pos, j.s == sorte::fin ? "dialog " + std::to_string(no) + " is not closed with '}'"
                                              : "expected a control kind (text, edit, button, ...) or '}' in dialog " +
                                                    std::to_string(no));
        jeton genre = l.suivant();
        position ou = l.regarder().pos;
        uint32_t id = l.lire_nombre("the item id");
        if (id > 0x7FFFFFFF) l.erreur(ou, "item id too large");
        if (!ids.insert(id).second)
            l.erreur(ou, "item " + std::to_string(id) + " appears twice in dialog " + std::to_string(no));
        position ou_texte = l.regarder().pos;
        std::string texte = l.lire_chaine("the control's text");
        std::string classe;
        if (genre.texte == "custom") classe = l.lire_chaine("the control's class name");
        uint32_t place[4];
        const char* quoi[4] = {"the control's x", "the control's y", "the control's width", "the control's height"};
        for (int i = 0; i < 4; ++i) place[i] = l.lire_nombre(quoi[i]);
        uint32_t st = 0;
        while (l.regarder().s == sorte::mot && styles().count(l.regarder().texte)) st |= styles().at(l.suivant().texte);
        be32(controles, id);
        be16(controles, genres().at(genre.texte));
        be32(controles, st);
        for (uint32_t v : place) be32(controles, v);
        chaine(l, controles, texte, ou_texte);
        chaine(l, controles, classe, ou_texte);
        if (++nb > 0xFFFF) l.erreur(ou, "too many controls");
    }
    std::vector<uint8_t> octets = {'D', 'L', 'G', '1'};
    be32(octets, no);
    be32(octets, style);
    be32(octets, cx);
    be32(octets, cy);
    chaine(l, octets, titre, ou_titre);
    be16(octets, nb);
    octets.insert(octets.end(), controles.begin(), controles.end());
    c.ajouter(mot_cle.texte, RES_DIALOG, no, std::move(octets), mot_cle.pos);
}

}  // namespace

RESCOMP_GENRE("dialog", lire_dialogue);

}  // namespace rescomp
