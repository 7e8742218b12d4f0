/*
** repository/store/meta_lier_numeroter.cpp  --  engine numbers of the meta records; length limits; character table
**
** Once per database open, over the whole meta-model (some 3,000 attributes):
** the concepts of the product's tools get their engine class numbers, their
** attributes and then every collection their slot numbers, in table order,
** and the record gets the default length limits of the value types.
**
** Interface (meta_lier.h):  meta_lier_numeroter, meta_lien_limite, bd_cvt_table_init
*/
#include "repository/store/meta_lier.h"

#include <cstring>

namespace {

/* Default limits {min, max} and, for attributes flagged short, {min, max}. */
struct defaut {
    const char* type;
    meta_limite normal;
    meta_limite court;
};
constexpr defaut defauts[] = {
    {"CHAINE", {1, 240, 240}, {1, 100, 100}},   {"IDENT", {1, 240, 240}, {1, 100, 100}},
    {"NOCASE", {1, 240, 240}, {1, 0, 0}},       {"HM_HIERAR", {1, 240, 240}, {1, 0, 0}},
    {"CODE", {1, 240, 240}, {1, 0, 0}},         {"HPOINT", {1, 240, 240}, {1, 0, 0}},
    {"ID_NS", {1, 240, 240}, {1, 0, 0}},        {"TEXTE", {1, 32767, 32767}, {1, 0, 0}},
    {"HM", {1, 32767, 32767}, {1, 0, 0}},       {"PRINT", {1, 32767, 32767}, {1, 0, 0}},
    {"HPINT", {1, 32767, 32767}, {1, 0, 0}},    {"HIMAGE", {1, 2097151, 2097151}, {1, 0, 0}},
};

enum : uint16_t { TYPE_HANDLE = 0x01, TYPE_LONG = 0x08, TYPE_HANDLE_TEXTE = 0x21 };
enum : uint16_t { ATTR_COURT = 0x0080, ATTR_NON_LIE = 0x8000 };

void limites(meta_modele* mm, meta_lien* lien, int mode_large)
{
    std::memset(lien->limites, 0, sizeof lien->limites);
    auto types = meta_records<meta_type>(mm);
    for (uint32_t i = 0; i < types.nb && i < uint32_t(META_NB_TYPES); ++i) {
        const meta_type& t = types[i];
        if (!t.define || t.define > META_NB_TYPES) continue;
        meta_limite* l = lien->limites[t.define - 1];
        for (const defaut& d : defauts) {
            if (!t.nom || std::strcmp(t.nom, d.type) != 0) continue;
            l[0] = d.normal;
            l[1] = d.court;
        }
        /* Wide characters take more room in the storage's columns. */
        bool texte = (t.flags & TYPE_HANDLE_TEXTE) == TYPE_HANDLE_TEXTE || (mode_large == 2 && (t.flags & TYPE_LONG));
        if (mode_large && texte && l[0].maximum > 4) {
            uint32_t m = (l[0].maximum - 4) * 3 / 4;
            if (t.nom && std::strcmp(t.nom, "HPOINT") == 0) m &= ~3u;
            l[0].maximum = m;
        }
    }
}

bool court_possible(const meta_lien* lien, const meta_type* t)
{
    return t && t->define && t->define <= META_NB_TYPES && lien->limites[t->define - 1][1].maximum != 0;
}

} // namespace

void meta_lier_numeroter(meta_modele* mm, meta_lien* lien, int mode_large, bool courtes)
{
    uint16_t n = 0;
    for (meta_comp& c : meta_records<meta_comp>(mm))
        if (c.tool_filter) c.idb_class = n++;
    lien->nb_classes = n;

    n = 0;
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter) continue;
        a.idb_slot = n++;
        a.flags &= uint16_t(~ATTR_NON_LIE);
    }
    for (meta_coll& c : meta_records<meta_coll>(mm)) c.idb_slot = n++;
    lien->nb_slots = n;

    limites(mm, lien, mode_large);

    if (!courtes) return;
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!court_possible(lien, a.pmtype)) continue;
        /* A user-defined value and one field of the representations keep the full length. */
        uint32_t comp = a.pmcomp ? a.pmcomp->numero : 0;
        bool exception = (a.numero == 3102 && comp == 3100) || (a.numero == 2102 && comp == 2100);
        if (!exception) a.flags |= ATTR_COURT;
    }
}

const meta_limite& meta_lien_limite(const meta_lien* lien, uint32_t define, bool court)
{
    static const meta_limite aucune{};
    if (!lien || !define || define > uint32_t(META_NB_TYPES)) return aucune;
    return lien->limites[define - 1][court ? 1 : 0];
}

void bd_cvt_table_init(uint8_t* table)
{
    for (int c = 128; c < 256; ++c) table[c - 128] = uint8_t(c);
    table[128] = 0;
}
