/*
** repository/store/meta_image_acces.cpp  --  records of a meta-model by table and index
**
** The hottest meta-model calls: lookups and the engine binding go from a
** record to its index and back for every concept, attribute and collection,
** so each is a multiplication, a division or two compares.
**
** Interface (meta_image.h):  meta_ptr_base, meta_ind_base, meta_is_good_pm,
**                            meta_table_de, meta_map
*/
#include "repository/store/meta_image.h"

#include <cassert>

void* meta_ptr_base(const meta_modele* mm, int table, uint32_t index)
{
    assert(table >= 0 && table < META_NB_CLASSES && index < mm->desc[table].nb_records);
    const meta_desc_table& d = mm->desc[table];
    return static_cast<char*>(d.debut) + size_t(index) * d.pas;
}

uint32_t meta_ind_base(const meta_modele* mm, int table, const void* record)
{
    assert(table >= 0 && table < META_NB_CLASSES && meta_is_good_pm(mm, record, table));
    const meta_desc_table& d = mm->desc[table];
    return uint32_t((uintptr_t(record) - uintptr_t(d.debut)) / d.pas);
}

int meta_is_good_pm(const meta_modele* mm, const void* adresse, int table)
{
    assert(table >= 0 && table < META_NB_TABLES);
    const meta_desc_table& d = mm->desc[table];
    uintptr_t a = uintptr_t(adresse);
    return d.debut && a >= uintptr_t(d.debut) && a < uintptr_t(d.fin);
}

int meta_table_de(const meta_modele* mm, const void* adresse)
{
    for (int k = 0; k < META_NB_CLASSES; ++k)
        if (meta_is_good_pm(mm, adresse, k)) return k;
    return -1;
}

void meta_map(contexte_module*, const meta_modele* mm, int table, void** sortie)
{
    assert(table >= 0 && table < META_NB_CLASSES);
    const meta_desc_table& d = mm->desc[table];
    for (uint32_t i = 0; i < d.nb_records; ++i) sortie[i] = static_cast<char*>(d.debut) + size_t(i) * d.pas;
}
