/*
** repository/store/meta_image_verrouiller.cpp  --  typed records of a loaded image, with real pointers
**
** Once per meta-model: every record of the 40 tables is copied field by field
** into its struct (meta_image.h) and every reference becomes an address.  A
** reference names a table and a byte offset in the image, so it maps to the
** record of index offset / image record size; a vector reference maps word
** for word into a pointer-sized copy of the vectors, so that the count stays
** the word before the first element.  The image was checked when it was
** loaded: nothing here can land outside a table.
**
** Interface (meta_image.h):  meta_image_verrouiller
** Calls:  platform/base (mm, erreur)
*/
#include "repository/store/meta_image.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cassert>
#include <vector>

namespace {

constexpr uint32_t TAG_META = tag4("META");

struct verrou {
    meta_modele* mm;
    char* debut[META_NB_CLASSES] = {};      /* the records in memory */
    void** voisins = nullptr;                /* the vectors in memory, word for word */
    const char* noms = nullptr;

    void* record(uint32_t ref) const
    {
        int t = meta_ref_table(ref);
        const meta_desc_table& d = mm->desc[t];
        uint32_t index = meta_ref_offset(ref) / d.taille_record;
        return debut[t] + size_t(index) * meta_schema_classes()[t].taille_memoire;
    }
    const char* texte(uint32_t ref) const { return ref ? noms + meta_ref_offset(ref) : nullptr; }
    void** vecteur(uint32_t ref) const { return ref ? voisins + meta_ref_offset(ref) / 4 : nullptr; }
};

template <class T>
void poser(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

void copier_champ(const verrou& v, const meta_schema_champ& c, const uint8_t* src, char* dst, uint32_t index,
                  const meta_procedure* procs, size_t nb_procs)
{
    const uint8_t* s = src + c.offset_image;
    char* d = dst + c.offset_memoire;
    switch (c.type) {
    case meta_tc::vqCHAR: poser(d, int8_t(*s)); break;
    case meta_tc::vqUCHAR: poser(d, uint8_t(*s)); break;
    case meta_tc::MINT: poser(d, int16_t(meta_lire16(s))); break;
    case meta_tc::MUINT:
    case meta_tc::MBOOL: poser(d, meta_lire16(s)); break;
    case meta_tc::DINT: poser(d, int32_t(meta_lire32(s))); break;
    case meta_tc::UDINT:
    case meta_tc::REAL: poser(d, meta_lire32(s)); break;
    case meta_tc::STRING:
    case meta_tc::STRING_N: poser(d, v.texte(meta_lire32(s))); break;
    case meta_tc::VOISIN_1:
    case meta_tc::VOISIN_ROLE: {
        uint32_t ref = meta_lire32(s);
        poser(d, ref ? v.record(ref) : nullptr);
        break;
    }
    case meta_tc::VOISIN_N: poser(d, v.vecteur(meta_lire32(s))); break;
    case meta_tc::vqPROC: poser(d, index < nb_procs ? procs[index] : meta_procedure(nullptr)); break;
    case meta_tc::HM:
    case meta_tc::vqPCHAR:
    case meta_tc::DREAL: break;  /* filled at run time; no table holds a DREAL */
    }
}

/* Blocks made here, released unless the lock completes. */
struct nouveaux_blocs {
    contexte_module* ctx;
    std::vector<hmem> blocs;
    ~nouveaux_blocs()
    {
        for (hmem h : blocs) {
            mm_unlock(ctx, h);
            mm_decr_refc(ctx, h);
        }
    }
    void* allouer(size_t taille)
    {
        blocs.reserve(blocs.size() + 1);
        hmem h = mm_alloc(ctx, TAG_META, taille, 1);
        blocs.push_back(h);
        return mm_lock(ctx, h);
    }
};

} // namespace

void meta_image_verrouiller(contexte_module* ctx, meta_modele* mm, const meta_procedure* procs, size_t nb_procs)
{
    assert(mm && !mm->verrouille);
    nouveaux_blocs nouveaux{ctx, {}};
    verrou v{mm};
    v.noms = static_cast<const char*>(mm->desc[MC_noms].debut);

    meta_desc_table& dv = mm->desc[MC_voisins];
    uint32_t nb_mots = dv.taille_ressource / 4;
    v.voisins = static_cast<void**>(nouveaux.allouer(sizeof(void*) * (nb_mots ? nb_mots : 1)));
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        const meta_desc_table& d = mm->desc[k];
        if (d.nb_records)
            v.debut[k] =
                static_cast<char*>(nouveaux.allouer(size_t(d.nb_records) * meta_schema_classes()[k].taille_memoire));
    }

    const uint8_t* mots = static_cast<const uint8_t*>(dv.debut);
    for (uint32_t i = 0; i < nb_mots;) {
        uint32_t nb = meta_lire32(mots + 4 * i);
        v.voisins[i++] = reinterpret_cast<void*>(uintptr_t(nb));
        for (uint32_t j = 0; j < nb; ++j, ++i) v.voisins[i] = v.record(meta_lire32(mots + 4 * i));
    }

    const meta_schema_champ* champs = meta_schema_champs();
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        const meta_desc_table& d = mm->desc[k];
        const meta_schema_classe& sc = meta_schema_classes()[k];
        const uint8_t* src = static_cast<const uint8_t*>(d.debut);
        for (uint32_t n = 0; n < d.nb_records; ++n) {
            const uint8_t* image = src + size_t(n) * d.taille_record;
            char* memoire = v.debut[k] + size_t(n) * sc.taille_memoire;
            for (int i = sc.premier_champ; i < sc.premier_champ + sc.nb_champs; ++i)
                copier_champ(v, champs[i], image, memoire, n, procs, nb_procs);
        }
    }

    /* From here nothing fails: the tables change hands. */
    size_t b = 0;
    auto remplacer = [&](meta_desc_table& d, void* debut, size_t pas, size_t nb) {
        if (d.bloc) {
            mm_unlock(ctx, d.bloc);
            mm_decr_refc(ctx, d.bloc);
        }
        d.bloc = nouveaux.blocs[b++];
        d.debut = debut;
        d.fin = static_cast<char*>(debut) + pas * nb;
        d.pas = uint16_t(pas);
    };
    remplacer(dv, v.voisins, sizeof(void*), nb_mots);
    for (int k = 0; k < META_NB_CLASSES; ++k)
        if (mm->desc[k].nb_records)
            remplacer(mm->desc[k], v.debut[k], meta_schema_classes()[k].taille_memoire, mm->desc[k].nb_records);
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        /* An empty table keeps no bytes of the image. */
        meta_desc_table& d = mm->desc[k];
        if (!d.nb_records && d.bloc) {
            mm_unlock(ctx, d.bloc);
            mm_decr_refc(ctx, d.bloc);
            d.bloc = 0;
        }
        if (!d.nb_records) d.debut = d.fin = nullptr;
        d.pas = meta_schema_classes()[k].taille_memoire;
    }
    nouveaux.blocs.clear();
    mm->verrouille = 1;
}
