/*
** repository/api/bd_meta_filtre.cpp  --  meta tables and lists seen through a tool filter
**
** A product sees only the records of its own tools.  These run over whole
** tables (a few thousand records): at start-up to fill the program's arrays,
** in listings and in the transfer walks, never per occurrence, so a rank is
** found by counting rather than through an index kept for it.
**
** Interface (bd.h):  nb_meta_filtre, ptr_meta_filtre, ind_meta_filtre,
**                    nb_voisins_filtre, bd_meta_map, bd_meta_map_n
** Interface (bd_int.h):  bd_meta_exiger
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"

#include <cassert>
#include <cstring>

namespace {

uint32_t filtre_de(const bd_meta_classe* c, const void* record)
{
    uint32_t f;
    std::memcpy(&f, static_cast<const char*>(record) + c->offset_tool_filter, 4);
    return f;
}

bool filtre(uint32_t filtre, const bd_meta_classe* c)
{
    return c->offset_tool_filter && filtre != BD_FILTRE_TOUS;
}

} // namespace

meta_modele* bd_meta_exiger(contexte_module* ctx)
{
    meta_modele* mm = bd_contexte_de(ctx)->meta_courant;
    if (!mm) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no meta-model is loaded");
    return mm;
}

uint32_t nb_meta_filtre(contexte_module* ctx, uint32_t f, const bd_meta_classe* c)
{
    meta_modele* mm = bd_meta_exiger(ctx);
    const meta_desc_table& d = mm->desc[c->index];
    if (!filtre(f, c)) return d.nb_records;
    uint32_t n = 0;
    for (uint32_t i = 0; i < d.nb_records; ++i)
        if (bd_passe(filtre_de(c, meta_ptr_base(mm, c->index, i)), f)) ++n;
    return n;
}

void* ptr_meta_filtre(contexte_module* ctx, uint32_t f, const bd_meta_classe* c, uint32_t index)
{
    meta_modele* mm = bd_meta_exiger(ctx);
    if (!filtre(f, c)) return meta_ptr_base(mm, c->index, index);
    const meta_desc_table& d = mm->desc[c->index];
    for (uint32_t i = 0; i < d.nb_records; ++i) {
        void* r = meta_ptr_base(mm, c->index, i);
        if (bd_passe(filtre_de(c, r), f) && index-- == 0) return r;
    }
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a rank beyond the records that pass the filter");
}

uint32_t ind_meta_filtre(contexte_module* ctx, uint32_t f, const bd_meta_classe* c, const void* record)
{
    meta_modele* mm = bd_meta_exiger(ctx);
    uint32_t fin = meta_ind_base(mm, c->index, record);
    if (!filtre(f, c)) return fin;
    uint32_t n = 0;
    for (uint32_t i = 0; i < fin; ++i)
        if (bd_passe(filtre_de(c, meta_ptr_base(mm, c->index, i)), f)) ++n;
    return n;
}

uint32_t nb_voisins_filtre(contexte_module* ctx, uint32_t f, const void* record, const bd_meta_champ* champ)
{
    assert(champ->type == uint8_t(meta_tc::VOISIN_N));
    meta_vec<void> v;
    std::memcpy(&v, static_cast<const char*>(record) + champ->offset, sizeof v);
    const bd_meta_classe* cible = bd_contexte_de(ctx)->meta_classes[champ->cible];
    if (!champ->liste_filtree || !filtre(f, cible)) return v.nb();
    uint32_t n = 0;
    for (void* e : v)
        if (bd_passe(filtre_de(cible, e), f)) ++n;
    return n;
}

uint32_t bd_meta_map(contexte_module* ctx, int table, uint32_t f, void** sortie)
{
    meta_modele* mm = bd_meta_exiger(ctx);
    const bd_meta_classe* c = bd_meta_classe_de(ctx, table);
    assert(c);
    const meta_desc_table& d = mm->desc[table];
    const bd_meta_classe* ecran = bd_meta_classe_de(ctx, MC_ecran);
    uint32_t n = 0;
    for (uint32_t i = 0; i < d.nb_records; ++i) {
        void* r = meta_ptr_base(mm, table, i);
        bool passe = true;
        if (f != BD_FILTRE_TOUS) {
            if (c->offset_tool_filter) {
                passe = bd_passe(filtre_de(c, r), f);
            } else if (table == MC_table) {
                /* A screen table belongs to the tools of its screen. */
                const meta_ecran* e = static_cast<meta_table*>(r)->pmecran;
                passe = !e || bd_passe(filtre_de(ecran, e), f);
            }
        }
        if (passe) sortie[n++] = r;
    }
    return n;
}

void bd_meta_map_n(contexte_module* ctx, uint32_t f, const meta_global* liste)
{
    for (; liste && liste->classe; ++liste) bd_meta_map(ctx, liste->classe, f, liste->tableau);
}
