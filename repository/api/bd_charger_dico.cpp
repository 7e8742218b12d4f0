/*
** repository/api/bd_charger_dico.cpp  --  the dictionary of a repository image: read, then matched
**
** The dictionary tells how the image's records are laid out: its value
** types, and for each concept its attributes with their types.  It comes
** from the file, so every count is checked against the bytes the file
** still holds and against the table it fills before it is used: a damaged
** dictionary raises 256 instead of sizing a table or indexing one beyond
** its end.  Matching to the current meta-model is by number (a few hundred
** concepts, a few thousand attributes, once per load); whatever has no
** place in it goes to record buffers that the conversion callback reads.
**
** Interface (bd_image.h):  bd_charger_dictionnaire, bd_charger_apparier
** Calls:  lookups (by number), the conversion callback
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"

#include <string>

namespace {

[[noreturn]] void abime(const bd_charger_etat& s, const char* quoi)
{
    raise_erreur_avec_msg(s.ctx, BD_ERR_IMAGE, "a damaged repository image", quoi);
}

constexpr uint8_t FIN_CODE = 3;
/* Bits 4-15 of an attribute entry hold its index among the buffered ones. */
constexpr uint32_t NB_TAMPON_MAX = 0xFFF;

uint32_t arrondi4(uint32_t n) { return (n + 3) & ~3u; }

} // namespace

void bd_charger_dictionnaire(bd_charger_etat& s)
{
    bd_image_fichier& f = *s.f;
    contexte_module* ctx = s.ctx;
    f.sauter(2);
    uint32_t nb_types = f.lire16();
    uint32_t nb_comps = f.lire16();
    uint32_t nb_attrs = f.lire16();
    uint32_t taille_codes = s.v1 ? f.lire16() : 0;
    f.exiger(uint64_t(nb_types) * 6 + uint64_t(nb_comps) * 6 + taille_codes, "dictionary");

    s.types.resize(nb_types);
    for (bdls_type& t : s.types) {
        t.numero = f.lire32();
        uint16_t mot = f.lire16();
        t.mot = ((mot >> 2) & BDLS_TYPE_TAILLE) | ((mot & 0x2) ? BDLS_TYPE_HANDLE : 0) |
                ((mot & 0x1) ? BDLS_TYPE_COMPOSE : 0);
        t.pmtype = bd_pmtype_from_numero(ctx, bd_image_type_courant(t.numero));
    }

    /* Reserved to their announced sizes so that the entries never move:
    ** concepts and attributes point into them. */
    s.attrs.reserve(nb_attrs);
    s.codes.reserve(taille_codes);
    std::vector<size_t> premiers(nb_comps), debuts_codes(nb_comps);
    s.comps.resize(nb_comps);
    for (uint32_t k = 0; k < nb_comps; ++k) {
        bdls_comp& c = s.comps[k];
        c.numero = f.lire32();
        c.nb_attr = f.lire16();
        if (s.attrs.size() + c.nb_attr > nb_attrs) abime(s, "more attribute descriptors than announced");
        f.exiger(uint64_t(c.nb_attr) * 4, "attribute descriptors");
        premiers[k] = s.attrs.size();
        for (uint32_t i = 0; i < c.nb_attr; ++i) {
            uint32_t d = f.lire32();
            uint32_t index = (d >> 1) & 0x7F;
            if (index >= nb_types) abime(s, "an attribute of a type the image does not describe");
            bdls_attr a{};
            a.numero = d >> 8;
            a.type = &s.types[index];
            a.flags = (d & 1) ? BDLS_ATTR_STOCKE : 0;
            if (d & 1) ++c.nb_stockes;
            s.attrs.push_back(a);
        }
        debuts_codes[k] = s.codes.size();
        if (s.v1) {
            for (;;) {
                if (s.codes.size() >= taille_codes) abime(s, "code strings longer than announced");
                uint8_t b = f.lire8();
                s.codes.push_back(b);
                if (b == FIN_CODE) break;
            }
        }
    }
    for (uint32_t k = 0; k < nb_comps; ++k) {
        s.comps[k].attrs = s.attrs.data() + premiers[k];
        s.comps[k].code = s.v1 ? s.codes.data() + debuts_codes[k] : nullptr;
    }
    s.dictionnaire_lu = true;
}

void bd_charger_apparier(bd_charger_etat& s)
{
    contexte_module* ctx = s.ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    uint32_t filtre = bd->tool_filter;
    bdls_cvt_a_faire(ctx, s.cvt, s.donnees);
    for (int i = 0; i < 31; ++i) s.cvt_type[i] = bd->cvt_types[i] != 0;

    for (bdls_comp& c : s.comps) {
        const meta_comp* pm = bd_pmcomp_from_numero_tf(ctx, c.numero, filtre);
        if (pm && !bd_classe_de(s.base, pm)) pm = nullptr;
        c.pmcomp = pm;
        bool demande = c.flags & BDLS_COMP_DEMANDE;
        c.flags = (pm && !demande ? 0 : BDLS_COMP_NON_CREE) | (c.flags & BDLS_COMP_DEMANDE);
        uint32_t offset = 0, nb_tampon = 0;
        for (uint32_t i = 0; i < c.nb_attr; ++i) {
            bdls_attr& a = c.attrs[i];
            const meta_attr* pa = pm ? bd_pmattr_from_numero_tf(ctx, pm, a.numero, filtre) : nullptr;
            if (pa && pa->pmcomp != pm) pa = nullptr;
            a.pmattr = pa;
            a.flags &= BDLS_ATTR_STOCKE | BDLS_ATTR_DEMANDE;
            a.offset = 0;
            const meta_type* t = a.type->pmtype;
            /* A value is read into the meta-model only as the type it was
            ** written with: the image's handle and composite bits must be
            ** those of the type of that number. */
            bool lisible = (a.flags & BDLS_ATTR_STOCKE) && t && !(a.type->mot & BDLS_TYPE_COMPOSE) &&
                           !(t->flags & TYPE_COMPOSE) &&
                           bool(a.type->mot & BDLS_TYPE_HANDLE) == bool(t->flags & TYPE_HANDLE);
            if (!lisible) continue;
            a.flags |= BDLS_ATTR_LISIBLE;
            /* An attribute that keeps no value of its own any more (a key a
            ** link shows, a role's type) has no place either. */
            bool tampon = !pa || !bd_image_attr_stocke(pa) || (c.flags & BDLS_COMP_NON_CREE) ||
                          (a.flags & BDLS_ATTR_DEMANDE);
            if (!tampon && pa->pmtype != t)
                tampon = !s.cvt || s.cvt(BD_CVT_ATTR, s.donnees, t, pa->pmtype, nullptr) == 0;
            if (!tampon) continue;
            if (nb_tampon >= NB_TAMPON_MAX) abime(s, "too many attributes without a place in the meta-model");
            a.flags |= BDLS_ATTR_TAMPON | (nb_tampon << 4);
            a.offset = offset;
            offset += arrondi4(t->longueur);
            ++nb_tampon;
            if (t->flags & TYPE_HANDLE) c.flags |= BDLS_COMP_HANDLES;
        }
        c.flags |= nb_tampon << 2;
        c.taille = offset;

        /* A composite value is written once, when the last of its parts is
        ** read, and only when the image holds all of them. */
        for (uint32_t i = 0; i < c.nb_attr; ++i) {
            const bdls_attr& e = c.attrs[i];
            if (!(e.type->mot & BDLS_TYPE_COMPOSE) || !e.pmattr) continue;
            uint32_t nb = 0;
            bdls_attr* dernier = nullptr;
            for (uint32_t j = 0; j < c.nb_attr; ++j) {
                bdls_attr& p = c.attrs[j];
                if (p.pmattr && p.pmattr->pmcomposante == e.pmattr) {
                    ++nb;
                    dernier = &p;
                }
            }
            if (dernier && nb == e.pmattr->ppmcompose.nb()) dernier->flags |= BDLS_ATTR_COMPOSE;
        }
    }
}
