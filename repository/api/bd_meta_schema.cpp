/*
** repository/api/bd_meta_schema.cpp  --  the schema of the meta-model image, hung in the context
**
** The 17 field types, the 40 meta classes and their 245 fields, described
** once per process from the image's own schema (meta_image_format.h) with the
** offsets of the records in memory, so that code can reach any field of any
** record generically.  The five classes that carry a tool filter, and the five
** lists whose entries are filtered by tool, are marked here.
**
** Interface (bd.h):      bd_meta_classe_de, bd_meta_champ_de
** Interface (bd_int.h):  bd_meta_schema_init
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"

#include <cstring>

namespace {

struct schema {
    bd_meta_type_champ types[META_NB_TYPES_CHAMP];
    bd_meta_classe classes[META_NB_CLASSES];
    bd_meta_champ champs[META_NB_CHAMPS];
};

uint32_t taille_memoire(meta_tc t)
{
    switch (t) {
    case meta_tc::vqCHAR:
    case meta_tc::vqUCHAR: return 1;
    case meta_tc::MINT:
    case meta_tc::MUINT:
    case meta_tc::MBOOL: return 2;
    case meta_tc::DINT:
    case meta_tc::UDINT:
    case meta_tc::REAL: return 4;
    case meta_tc::DREAL: return 8;
    default: return sizeof(void*);
    }
}

/* Lists whose entries carry a tool filter of their own. */
constexpr struct {
    int classe;
    const char* champ;
} listes_filtrees[] = {
    {MC_attr_uniq, "ppmattr"}, {MC_coll_dir, "ppmdir"}, {MC_comp, "ppmattr"}, {MC_comp, "ppmdir_orig"},
    {MC_type, "ppmattr"},
};

/* The classes whose records carry `tool_filter`. */
constexpr int classes_filtrees[] = {MC_attr, MC_coll_dir, MC_comp, MC_dir, MC_ecran};

schema construire()
{
    schema s{};
    for (int t = 0; t < META_NB_TYPES_CHAMP; ++t)
        s.types[t] = {meta_tc_taille(uint16_t(t)), taille_memoire(meta_tc(t)), meta_tc_nom(uint16_t(t))};
    const meta_schema_classe* classes = meta_schema_classes();
    const meta_schema_champ* champs = meta_schema_champs();
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        bd_meta_classe& c = s.classes[k];
        c.premier = &s.champs[classes[k].premier_champ];
        c.nb_champs = uint8_t(classes[k].nb_champs);
        c.index = uint8_t(k);
        c.nom = classes[k].nom;
    }
    for (int i = 0; i < META_NB_CHAMPS; ++i) {
        bd_meta_champ& f = s.champs[i];
        f.type = uint8_t(champs[i].type);
        f.cible = uint8_t(champs[i].cible);
        f.offset = champs[i].offset_memoire;
        f.classe = &s.classes[champs[i].classe];
        f.nom = champs[i].nom;
    }
    for (int k : classes_filtrees) {
        int i = meta_schema_champ_de_nom(k, "tool_filter");
        s.classes[k].offset_tool_filter = champs[i].offset_memoire;
    }
    for (const auto& l : listes_filtrees) s.champs[meta_schema_champ_de_nom(l.classe, l.champ)].liste_filtree = 1;
    return s;
}

const schema& le_schema()
{
    static const schema s = construire();
    return s;
}

} // namespace

void bd_meta_schema_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    const schema& s = le_schema();
    for (int t = 0; t < META_NB_TYPES_CHAMP; ++t) bd->types_champ[t] = &s.types[t];
    for (int k = 0; k < META_NB_CLASSES; ++k) bd->meta_classes[k] = &s.classes[k];
    for (int i = 0; i < META_NB_CHAMPS; ++i) bd->meta_champs[i] = &s.champs[i];
}

const bd_meta_classe* bd_meta_classe_de(contexte_module* ctx, int table)
{
    return table >= 0 && table < META_NB_CLASSES ? bd_contexte_de(ctx)->meta_classes[table] : nullptr;
}

const bd_meta_champ* bd_meta_champ_de(contexte_module* ctx, int table, const char* nom)
{
    const bd_meta_classe* c = bd_meta_classe_de(ctx, table);
    if (!c) return nullptr;
    for (int i = 0; i < c->nb_champs; ++i)
        if (std::strcmp(c->premier[i].nom, nom) == 0) return &c->premier[i];
    return nullptr;
}
