/*
** repository/api/bd_sauver_enreg.cpp  --  one record of the repository image: null bitmap and values
**
** Called once per occurrence written (some 100,000 for a 2,000-table
** model): values are read straight from the engine (the handles stay the
** store's, so a handle's reference count tells whether another value
** shares it), laid out once, then written.  A handle held by several
** values is written once and named by its index afterwards.
**
** Interface (bd_image.h):  bd_sauver_enregistrement, bd_sauver_hm, bd_sauver_valeur, bd_sauver_lien
** Calls:  bd_lire (the physical read), scratch words, platform/base (mm, endian)
*/
#include "repository/api/bd_image.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

/* Version 2 carries sizes in 16 bits, below these two markers. */
constexpr uint16_t V2_INDEX_LIEN = 0xFFFF;
constexpr uint16_t V2_INDEX_32 = 0xFFFE;

void ecrire_bloc(bd_sauver_etat& s, hmem h, size_t taille)
{
    if (!taille) return;
    mm_verrou<uint8_t> p(s.ctx, h);
    s.f->ecrire(p.get(), taille);
}

void taille_v2(bd_sauver_etat& s, size_t taille)
{
    /* A value this long has no version-2 form: refused rather than cut. */
    if (taille >= V2_INDEX_32)
        raise_erreur_avec_msg(s.ctx, ERR_PRECONDITION, "a value too long for a version 2 repository image");
    s.f->ecrire16(uint16_t(taille));
}

} // namespace

void bd_sauver_lien(bd_sauver_etat& s, uint32_t numero)
{
    if (s.lien4) s.f->ecrire32(numero);
    else s.f->ecrire16(uint16_t(numero));
}

void bd_sauver_hm(bd_sauver_etat& s, hmem h)
{
    size_t taille = h ? mm_get_size(s.ctx, h) : 0;
    bool partage = h && mm_get_refc(s.ctx, h) > 1;
    if (!partage) {
        ++s.nb_uniques;
        if (s.version >= 3) {
            if (taille > 0xFFFFFFFFu)
                raise_erreur_avec_msg(s.ctx, ERR_PRECONDITION, "a value too long for a repository image");
            s.f->ecrire32(uint32_t(taille));
        } else {
            taille_v2(s, taille);
        }
        ecrire_bloc(s, h, taille);
        return;
    }
    auto [it, nouveau] = s.partages.try_emplace(h, s.nb_partages);
    uint32_t index = it->second;
    if (nouveau) ++s.nb_partages;
    if (s.version >= 3) {
        s.f->ecrire32(index | 0x80000000u);
        if (!nouveau) return;
        s.f->ecrire32(uint32_t(taille));
    } else {
        if (index > 0xFFFF) {
            s.f->ecrire16(V2_INDEX_32);
            s.f->ecrire32(index);
        } else {
            s.f->ecrire16(V2_INDEX_LIEN);
            bd_sauver_lien(s, index);
        }
        if (!nouveau) return;
        taille_v2(s, taille);
    }
    ecrire_bloc(s, h, taille);
}

void bd_sauver_valeur(bd_sauver_etat& s, uint32_t numero, const void* octets)
{
    const uint8_t* p = static_cast<const uint8_t*>(octets);
    uint32_t w;
    std::memcpy(&w, p, 4);
    switch (numero) {
    case TN_UINT:
    case TN_BOOL:
    case TN_INT: s.f->ecrire16(uint16_t(w)); break;
    case TN_UDINT:
    case TN_DINT:
    case TN_9516:
    case TN_DOMAINE:
    case TN_COORD_X:
    case TN_COORD_Y:
    case TN_PKDATE: s.f->ecrire32(w); break;
    case TN_DREAL: {
        double d;
        std::memcpy(&d, p, 8);
        s.f->ecrire64(bits_from_double(d));
        break;
    }
    case TN_REEL4:
        s.f->ecrire32(w);
        s.f->ecrire32(0);
        break;
    case TN_DATE8: s.f->ecrire(p, 8); break;
    case TN_TS: {
        val_ts ts;
        std::memcpy(&ts, p, sizeof ts);
        s.f->ecrire32(ts.date);
        s.f->ecrire16(uint16_t(ts.nombre));
        break;
    }
    default: break;
    }
}

void bd_sauver_enregistrement(bd_sauver_etat& s, const ii& occ, const bd_sauver_comp& c)
{
    bd_base* base = s.base;
    size_t nb = c.attrs.size();
    std::vector<bd_valeur_image>& valeurs = s.valeurs;
    valeurs.resize(nb);
    std::vector<uint8_t>& nuls = s.nuls;
    size_t nb_extras = c.nb_extras;
    nuls.assign((nb + nb_extras + 7) / 8, 0);

    /* Every attribute of one object: it is resolved once, and each
    ** attribute's slot once for the save. */
    bd_lecteur lecteur;
    bd_lecteur_ouvrir(&lecteur, base->bd, occ.objet, &s.plan);
    for (size_t i = 0; i < nb; ++i) {
        bd_valeur_image& v = valeurs[i];
        const meta_attr* a = c.attrs[i].pmattr;
        std::memset(v.octets, 0, sizeof v.octets);
        v.nul = !bd_lecteur_lire(base, &lecteur, a, v.octets, &s.plan, i);
        v.forme = BD_FORME_NORMALE;
        if (s.regles) s.regles->valeur(s, occ, a, &v);
        if (v.nul) nuls[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    if (nb_extras) s.regles->extras_nuls(s, occ, c.comp, &nuls, nb);
    s.f->ecrire(nuls.data(), nuls.size());

    for (size_t i = 0; i < nb; ++i) {
        const bd_valeur_image& v = valeurs[i];
        if (v.nul) continue;
        const bd_sauver_attr& sa = c.attrs[i];
        const meta_type* t = sa.pmattr->pmtype;
        if (sa.lien) {
            db_objet cible;
            std::memcpy(&cible, v.octets, sizeof cible);
            ii x{};
            ii_poser(&x, cible);
            bd_sauver_lien(s, bd_pii_get_info(base, &x));
        } else if (v.forme != BD_FORME_NORMALE) {
            s.regles->ecrire(s, v);
        } else if (t->flags & TYPE_HANDLE) {
            hmem h;
            std::memcpy(&h, v.octets, sizeof h);
            bd_sauver_hm(s, h);
        } else {
            bd_sauver_valeur(s, t->type_oracle, v.octets);
        }
    }
    if (nb_extras) s.regles->extras_valeurs(s, occ, c.comp);
}
