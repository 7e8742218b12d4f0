/*
** platform/base/gui/dlg_modele.cpp  --  dialog and menu templates: registry and compiled form
**
** Compiled dialog ("DLG1", all integers big-endian):
**   "DLG1" u32 id, u32 style, i32 cx, i32 cy, str title, u16 count,
**   then per control: i32 id, u16 kind, u32 style, i32 x, y, cx, cy,
**   str text, str class;  str = u16 length + UTF-8 bytes.
** Compiled menu ("MNU1"):
**   "MNU1" i32 id, u16 count, then per item: u8 kind (1 item, 2 separator),
**   u8 flags (1 disabled, 2 checked), i32 id, str text, u16 count, children.
** A titled menu ("MNU2") has its str title after the id.
** Readers check every length against the block, so a damaged resource is
** refused, never read past.
**
** Interface (dlg.h, menu.h):  dlg_modele_enregistrer, dlg_modele_decoder,
**                             dlg_modele_trouver, menu_modele_enregistrer,
**                             menu_modele_decoder
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/endian.h"
#include "platform/base/res.h"

#include <cstring>
#include <map>

namespace gui {

namespace {

struct lecteur {
    const uint8_t* p;
    size_t reste;
    bool ok = true;

    bool prendre(size_t n)
    {
        if (!ok || reste < n) return ok = false;
        return true;
    }
    uint32_t u32()
    {
        if (!prendre(4)) return 0;
        uint32_t v = lire_be32(p);
        p += 4;
        reste -= 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    uint16_t u16()
    {
        if (!prendre(2)) return 0;
        uint16_t v = lire_be16(p);
        p += 2;
        reste -= 2;
        return v;
    }
    uint8_t u8()
    {
        if (!prendre(1)) return 0;
        uint8_t v = *p;
        ++p;
        --reste;
        return v;
    }
    std::string str()
    {
        uint16_t n = u16();
        if (!prendre(n)) return {};
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        reste -= n;
        return s;
    }
};

std::map<std::pair<void*, int32_t>, dlg_modele>& dialogues()
{
    static std::map<std::pair<void*, int32_t>, dlg_modele> m;
    return m;
}

std::map<std::pair<void*, int32_t>, menu_modele>& menus()
{
    static std::map<std::pair<void*, int32_t>, menu_modele> m;
    return m;
}

bool lire_items(lecteur& l, std::vector<menu_modele>& items, int profondeur)
{
    if (profondeur > 16) return false;
    uint16_t n = l.u16();
    for (uint16_t i = 0; i < n && l.ok; ++i) {
        menu_modele m;
        uint8_t genre = l.u8();
        uint8_t drapeaux = l.u8();
        m.genre = genre == MENU_SEPARATEUR ? MENU_SEPARATEUR : MENU_ITEM;
        m.inactif = drapeaux & 1;
        m.coche = drapeaux & 2;
        m.id = l.i32();
        m.texte = l.str();
        if (!lire_items(l, m.enfants, profondeur + 1)) return false;
        items.push_back(std::move(m));
    }
    return l.ok;
}

}  // namespace

bool menu_modele_trouver(contexte_module* ctx, void* module, int32_t id, menu_modele* m)
{
    auto& r = menus();
    if (auto it = r.find({module, id}); it != r.end()) {
        *m = it->second;
        return true;
    }
    std::vector<uint8_t> o;
    if (!ressource_chercher(ctx, module, RES_MENU, id, o)) return false;
    return menu_modele_decoder(o.data(), o.size(), m) != 0;
}

}  // namespace gui

using namespace gui;

void dlg_modele_enregistrer(void* module, const dlg_modele& m)
{
    dialogues()[{module, m.id}] = m;
}

int dlg_modele_decoder(const uint8_t* octets, size_t taille, dlg_modele* m)
{
    if (!octets || taille < 4 || std::memcmp(octets, "DLG1", 4) != 0) return 0;
    lecteur l{octets + 4, taille - 4};
    dlg_modele d;
    d.id = l.i32();
    d.style = l.u32();
    d.cx = l.i32();
    d.cy = l.i32();
    d.titre = l.str();
    uint16_t n = l.u16();
    for (uint16_t i = 0; i < n && l.ok; ++i) {
        dlg_controle_modele c;
        c.id = l.i32();
        c.genre = l.u16();
        c.style = l.u32();
        c.x = l.i32();
        c.y = l.i32();
        c.cx = l.i32();
        c.cy = l.i32();
        c.texte = l.str();
        c.classe = l.str();
        d.controles.push_back(std::move(c));
    }
    if (!l.ok) return 0;
    *m = std::move(d);
    return 1;
}

int dlg_modele_trouver(contexte_module* ctx, void* module, int32_t id, dlg_modele* m)
{
    auto& r = dialogues();
    if (auto it = r.find({module, id}); it != r.end()) {
        *m = it->second;
        return 1;
    }
    std::vector<uint8_t> o;
    if (!ressource_chercher(ctx, module, RES_DIALOG, id, o)) return 0;
    return dlg_modele_decoder(o.data(), o.size(), m);
}

void menu_modele_enregistrer(void* module, int32_t id, const menu_modele& m)
{
    menus()[{module, id}] = m;
}

int menu_modele_decoder(const uint8_t* octets, size_t taille, menu_modele* m)
{
    if (!octets || taille < 4) return 0;
    const bool titre = std::memcmp(octets, "MNU2", 4) == 0;
    if (!titre && std::memcmp(octets, "MNU1", 4) != 0) return 0;
    lecteur l{octets + 4, taille - 4};
    menu_modele racine;
    racine.id = l.i32();
    if (titre) racine.texte = l.str();
    if (!lire_items(l, racine.enfants, 0)) return 0;
    *m = std::move(racine);
    return 1;
}
