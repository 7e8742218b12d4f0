/*
** repository/store/data_base_meta.cpp  --  each loaded meta-model adapted to the engine
**
** After a load: the program's arrays are filled, value types take the sizes
** the engine stores them in, every attribute of a product's concept gets its
** number and its place in the concept's data record, the link attributes get
** the flags the binding and the query programs read, and each concept and
** attribute gets the room its trigger lists hang on.  Runs once per load, over
** some 3,000 attributes.
**
** Interface (data_base.h):  data_base_meta_load, data_base_meta_unload,
**                           data_base_meta_switch, BD_TAILLES_TYPES
** Interface (data_base_int.h):  data_base_ext_liberer
** Calls:  repository/api (context, bd_meta_map_n, lookups), meta_module, platform/base (mm)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/data_base_int.h"

#include "platform/base/mm.h"

#include <cstring>

const uint16_t BD_TAILLES_TYPES[31] = {4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 16,
                                       8, 12, 12, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4};

namespace {

constexpr uint32_t TAG_META = tag4("META");

/* Sequence word of an attribute: bit 0x01, the link bits, the number in bits 7-15. */
enum : uint16_t {
    SEQ_SANS_DONNEE = 0x01,  /* no place of its own in the data record */
    SEQ_LIEN = 0x02,
    SEQ_SANS_CLE = 0x04,
    SEQ_MIN = 0x08,          /* the link is mandatory */
    SEQ_MIN_1 = 0x10,
    SEQ_MAX_1 = 0x20,
    SEQ_MAX_BORNE = 0x40,
    SEQ_NUMERO = 0xFF80,
};
enum : uint16_t { TYPE_LIEN = 0x02, TYPE_COMPOSE = 0x04 };

bool compose(const meta_attr* a) { return a->pmtype && (a->pmtype->flags & TYPE_COMPOSE); }
uint16_t longueur(const meta_attr* a) { return a->pmtype ? a->pmtype->longueur : 0; }
bool meme(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

/* The next attribute number and the current place of the concept's record. */
void placer(meta_comp* c, meta_attr* a)
{
    a->sequence = uint16_t((a->sequence & ~SEQ_NUMERO) | ((c->nb_attr << 7) & SEQ_NUMERO));
    a->offset = c->longueur_data;
    ++c->nb_attr;
}

void marquer_lien(meta_comp* c, meta_attr* a)
{
    if (a->pm_cle) a->pm_cle->oracle = a->oracle;
    uint16_t s = uint16_t(a->sequence & ~(SEQ_SANS_CLE | SEQ_MIN | SEQ_MIN_1 | SEQ_MAX_1 | SEQ_MAX_BORNE));
    if (!a->pm_cle) s |= SEQ_SANS_CLE;
    if (const meta_coll_dir* r = a->pmcoll_dir_role) {
        if (r->min != 0) s |= SEQ_MIN;
        if (r->min == 1) s |= SEQ_MIN_1;
        if (r->max == 1) s |= SEQ_MAX_1;
        if (r->max != 0xFFFF) s |= SEQ_MAX_BORNE;
    } else if (const meta_dir* d = a->pmdir) {
        if (d->card_min > 0) s |= SEQ_MIN;
        if (d->card_min == 1) s |= SEQ_MIN_1;
        if (d->card_max == 1) s |= SEQ_MAX_1;
        if (d->card_max != -1) s |= SEQ_MAX_BORNE;
        /* A dictionary concept's link to another tool's concept (and two
        ** named ones) is optional for the dictionary's own checks. */
        if ((d->flags & 0x01) && meme(c->outil, "DEZ") && c->numero != 1100 &&
            (!meme(a->outil, c->outil) || a->numero == 1250 || a->numero == 3012)) {
            a->flags |= 0x10;
            c->flags |= 0x01;
        }
    }
    a->sequence = s;
}

void numeroter(meta_comp* c, const meta_attr_uniq* le_role)
{
    for (meta_attr* a : c->ppmattr)
        if (a->pmattr_uniq && a->pmattr_uniq == le_role) c->flags |= 0x20;
    /* Counted afresh: the image's numbers and places mean nothing to this engine. */
    c->nb_attr = 0;
    c->longueur_data = 0;
    for (meta_attr* a : c->ppmattr)
        if (a->tool_filter) a->sequence = 0;

    for (meta_attr* a : c->ppmattr) {
        if (!a->tool_filter || !compose(a)) continue;
        /* A composite value lives in its parts; the attribute names the first place. */
        placer(c, a);
        for (meta_attr* p : a->ppmcompose) {
            placer(c, p);
            c->longueur_data = uint16_t(c->longueur_data + longueur(p));
        }
    }
    for (meta_attr* a : c->ppmattr) {
        if (!a->tool_filter) continue;
        bool lien = a->pmtype && (a->pmtype->flags & TYPE_LIEN);
        a->sequence = uint16_t(lien ? (a->sequence | SEQ_LIEN) : (a->sequence & ~SEQ_LIEN));
        if (lien) marquer_lien(c, a);
        bool sans_donnee = (a->sequence & SEQ_SANS_CLE) || a->pmconn_cle || a->pmcoll_dir_type || a->pmcomposante;
        a->sequence = uint16_t(sans_donnee ? (a->sequence | SEQ_SANS_DONNEE) : (a->sequence & ~SEQ_SANS_DONNEE));
        if (!(a->sequence & SEQ_SANS_CLE) && !compose(a) && !a->pmcomposante) {
            placer(c, a);
            c->longueur_data = uint16_t(c->longueur_data + longueur(a));
        }
    }
}

/* A block of `nb` records of `taille` bytes, its handle in the first word, so
** that the unload finds it from any record the trig_read words point at. */
char* bloc_ext(contexte_module* ctx, uint32_t nb, uint32_t taille)
{
    hmem h = mm_alloc(ctx, TAG_META, sizeof(void*) + size_t(nb) * taille, 1);
    char* p = static_cast<char*>(mm_lock(ctx, h));
    std::memcpy(p, &h, sizeof h);
    return p + sizeof(void*);
}

void liberer_ext(contexte_module* ctx, void* premier)
{
    if (!premier) return;
    hmem h;
    std::memcpy(&h, static_cast<char*>(premier) - sizeof(void*), sizeof h);
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

void etendre(contexte_module* ctx, meta_modele* mm)
{
    auto comps = meta_records<meta_comp>(mm);
    auto attrs = meta_records<meta_attr>(mm);
    char* ec = comps.nb ? bloc_ext(ctx, comps.nb, sizeof(bd_ext_comp)) : nullptr;
    uint32_t n = 0;
    for (meta_comp& c : comps)
        if (c.tool_filter) c.trig_read = ec + sizeof(bd_ext_comp) * n++;
    if (ec && !n) liberer_ext(ctx, ec);
    char* ea = attrs.nb ? bloc_ext(ctx, attrs.nb, sizeof(bd_ext_attr)) : nullptr;
    n = 0;
    for (meta_attr& a : attrs)
        if (a.tool_filter) a.trig_read = ea + sizeof(bd_ext_attr) * n++;
    if (ea && !n) liberer_ext(ctx, ea);
}

/* The first trig_read of a table: the start of its extension block. */
template <class T>
void* premier_ext(meta_modele* mm)
{
    for (T& r : meta_records<T>(mm))
        if (r.tool_filter && r.trig_read) return r.trig_read;
    return nullptr;
}

} // namespace

meta_modele* data_base_meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                                 const meta_global* globaux)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    auto charger = reinterpret_cast<meta_hook_charger>(bd->hooks_sauves[0]);
    meta_modele* mm = charger(ctx, id, procs, globaux);
    meta_modele* courant = bd->meta_courant;
    bd->meta_courant = mm;
    bd_meta_map_n(ctx, bd->tool_filter, globaux);

    auto types = meta_records<meta_type>(mm);
    for (uint32_t i = 0; i < types.nb && i < 31; ++i) types[i].longueur = BD_TAILLES_TYPES[i];

    meta_attr_uniq* le_role = bd_find_pmattr_uniq_tf(ctx, "le_role", BD_FILTRE_TOUS);
    for (meta_comp& c : meta_records<meta_comp>(mm))
        if (c.tool_filter) numeroter(&c, le_role);
    etendre(ctx, mm);
    bd->meta_courant = courant;
    return mm;
}

void data_base_ext_liberer(contexte_module* ctx, meta_modele* mm)
{
    if (!mm || !mm->verrouille) return;
    bd_trig_chaines_liberer(ctx, mm);
    liberer_ext(ctx, premier_ext<meta_comp>(mm));
    liberer_ext(ctx, premier_ext<meta_attr>(mm));
    for (meta_comp& c : meta_records<meta_comp>(mm)) c.trig_read = nullptr;
    for (meta_attr& a : meta_records<meta_attr>(mm)) a.trig_read = nullptr;
}

void data_base_meta_unload(contexte_module* ctx, meta_modele* mm)
{
    data_base_ext_liberer(ctx, mm);
    reinterpret_cast<meta_hook_decharger>(bd_contexte_de(ctx)->hooks_sauves[1])(ctx, mm);
}

meta_modele* data_base_meta_switch(contexte_module* ctx, meta_modele* mm)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    meta_modele* avant = reinterpret_cast<meta_hook_switch>(bd->hooks_sauves[2])(ctx, mm);
    if (avant == mm) return avant;
    std::memset(bd->types, 0, sizeof bd->types);
    if (mm) {
        auto types = meta_records<meta_type>(mm);
        for (uint32_t i = 0; i < types.nb && i < 31; ++i) bd->types[i] = &types[i];
    }
    return avant;
}
