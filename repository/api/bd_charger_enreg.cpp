/*
** repository/api/bd_charger_enreg.cpp  --  the records of a repository image: occurrences and values
**
** Every occurrence is made in a first pass, so that a link becomes a
** direct table index whatever record it names; values follow in a second
** pass.  Some 100,000 records for a 2,000-table model: one physical write
** per value, no trap.  Every number read from the file is checked before
** it indexes a table (a record number against the records, a shared index
** against the shared values, a size against the bytes left), so a damaged
** image raises 256 or loses a value, never writes astray.
**
** Ownership of memory handles: the load holds one reference to each shared
** value until it ends; a value handed on holds its own, which a write
** consumes and a dropped value releases.
**
** Interface (bd_image.h):  bd_charger_donnees, bd_charger_liberer_parties
** Calls:  ph_bd_ajouter, ph_bd_modifier, bd_ecrire_slot, the conversion callback, the store's deferred indexes,
**         platform/base (mm, endian)
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t TN_CONN_N = 9515;
constexpr uint8_t CODE_LIEN = 1;
constexpr uint16_t V2_INDEX_LIEN = 0xFFFF;
constexpr uint16_t V2_INDEX_32 = 0xFFFE;

[[noreturn]] void abime(const bd_charger_etat& s, const char* quoi)
{
    raise_erreur_avec_msg(s.ctx, BD_ERR_IMAGE, "a damaged repository image", quoi);
}

uint32_t lire_lien(bd_charger_etat& s) { return s.lien4 ? s.f->lire32() : s.f->lire16(); }

void sauter_liste(bd_charger_etat& s)
{
    uint32_t nb = s.f->lire16();
    s.f->sauter(uint64_t(nb) * (s.lien4 ? 4 : 2));
}

/* A new block of `taille` bytes from the file, one reference. */
hmem lire_bloc(bd_charger_etat& s, uint32_t taille)
{
    if (!taille) return 0;
    s.f->exiger(taille, "a value");
    hmem h = mm_alloc(s.ctx, TAG_TCHN, taille, 0);
    try {
        mm_verrou<uint8_t> p(s.ctx, h);
        s.f->lire(p.get(), taille);
    } catch (...) {
        mm_decr_refc(s.ctx, h);
        throw;
    }
    return h;
}

/* A text ends with its NUL in every image a save writes; one that does not
** (a damaged file) gets it here, since every reader of a text reads up to it. */
void texte_terminer(bd_charger_etat& s, hmem h)
{
    size_t n = mm_get_size(s.ctx, h);
    if (n && static_cast<const uint8_t*>(mm_ptr(s.ctx, h))[n - 1] == 0) return;
    mm_resize(s.ctx, h, n + 1);
    static_cast<uint8_t*>(mm_ptr(s.ctx, h))[n] = 0;
}

/* A memory-handle value in the image's encoding; `frais` is false for a
** shared value already read.  The handle returned carries a reference. */
hmem lire_hm(bd_charger_etat& s, bool* frais)
{
    uint32_t index;
    s.dernier_partage = -1;
    *frais = true;
    if (s.version >= 3) {
        uint32_t w = s.f->lire32();
        if (!(w & 0x80000000u)) return lire_bloc(s, w);
        index = w & 0x7FFFFFFFu;
    } else {
        uint16_t v = s.f->lire16();
        if (v < V2_INDEX_32) return lire_bloc(s, v);
        index = v == V2_INDEX_LIEN ? lire_lien(s) : s.f->lire32();
    }
    if (index >= s.S) abime(s, "a shared value beyond those announced");
    s.dernier_partage = index;
    if (!s.partages_lus[index]) {
        uint32_t taille = s.version >= 3 ? s.f->lire32() : s.f->lire16();
        s.partages[index] = lire_bloc(s, taille);
        s.partages_lus[index] = 1;
    } else {
        *frais = false;
    }
    hmem h = s.partages[index];
    if (h) mm_incr_refc(s.ctx, h);
    return h;
}

/* A value of a fixed encoding into `octets` (16 bytes, zeroed). */
void lire_fixe(bd_charger_etat& s, uint32_t numero, uint8_t* octets)
{
    bd_image_fichier& f = *s.f;
    switch (numero) {
    case TN_UINT:
    case TN_BOOL: {
        uint32_t v = f.lire16();
        std::memcpy(octets, &v, 4);
        break;
    }
    case TN_INT: {
        int32_t v = int16_t(f.lire16());
        std::memcpy(octets, &v, 4);
        break;
    }
    case TN_UDINT:
    case TN_DINT:
    case TN_9516:
    case TN_DOMAINE:
    case TN_COORD_X:
    case TN_COORD_Y:
    case TN_PKDATE: {
        uint32_t v = f.lire32();
        std::memcpy(octets, &v, 4);
        break;
    }
    case TN_DREAL: {
        double d = double_from_bits(f.lire64());
        std::memcpy(octets, &d, 8);
        break;
    }
    case TN_REEL4: {
        uint32_t bits = f.lire32();
        f.sauter(4);
        float r;
        std::memcpy(&r, &bits, 4);
        double d = r;
        std::memcpy(octets, &d, 8);
        break;
    }
    case TN_DATE8: {
        uint8_t b[8];
        f.lire(b, 8);
        if (f.permute) std::swap(b[0], b[1]);
        uint32_t v = lire_le32(b);
        std::memcpy(octets, &v, 4);
        break;
    }
    case TN_TS: {
        val_ts ts{};
        ts.date = f.lire32();
        ts.nombre = f.lire16();
        std::memcpy(octets, &ts, sizeof ts);
        break;
    }
    default: break;
    }
}

/* Drops a value the load will not place: its handles go. */
void lacher(bd_charger_etat& s, bd_valeur* v)
{
    if (v->type) bd_valeur_refs(s.ctx, v->type, bd_val(v), -1);
}

bool cvt_type(const bd_charger_etat& s, const meta_type* t)
{
    return t && t->define >= 1 && t->define <= 31 && s.cvt_type[t->define - 1];
}

/* The shared value the handle was read from follows a conversion that
** replaced it, so that later references to it give the converted one. */
void suivre_partage(bd_charger_etat& s, const bd_valeur& v)
{
    if (s.dernier_partage < 0 || !v.type) return;
    if (!(v.type->flags & TYPE_HANDLE) && v.type->define != DEF_FONTE) return;
    hmem h;
    std::memcpy(&h, bd_val(&v), sizeof h);
    hmem& slot = s.partages[size_t(s.dernier_partage)];
    if (h == slot) return;
    if (h) mm_incr_refc(s.ctx, h);
    if (slot) mm_decr_refc(s.ctx, slot);
    slot = h;
}

bdls_enreg* nouveau_tampon(bd_charger_etat& s, const bdls_comp& c, uint32_t numero)
{
    uint32_t nb = bdls_comp_nb_tampon(&c);
    size_t octets_nuls = (nb + 7) / 8;
    auto b = std::make_unique<bd_enreg_bloc>();
    b->octets = std::make_unique<uint8_t[]>(c.taille + octets_nuls);
    b->enreg.comp = &c;
    b->enreg.numero = numero;
    b->enreg.donnees = b->octets.get();
    b->enreg.nuls = b->octets.get() + c.taille;
    std::memset(b->enreg.nuls, 0xFF, octets_nuls);
    bdls_enreg* e = &b->enreg;
    s.enregs[numero] = std::move(b);
    return e;
}

/* The first value of an attribute of an occurrence the load made: nothing
** to read before it (the slot is empty), no level to find (the record is
** of the attribute's own concept, and a link's target of its destination's,
** else it is dropped), so the value goes straight to the slot; what the
** modify path would still do to it (booleans kept to 0 and 1) is done here. */
void ecrire_premiere(bd_charger_etat& s, const ii& occ, const meta_attr* a, bd_valeur* v)
{
    bd_base* base = s.base;
    bd_trans_ouvrir(base);
    v->type = a->pmtype;
    if (a->sequence & SEQ_LIEN) {
        const meta_comp* destination = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        db_objet c;
        std::memcpy(&c, bd_val(v), sizeof c);
        if (destination && bd_comp_objet(base, c) != destination) return;
    } else if (v->type->define == DEF_BOOL) {
        uint32_t b;
        std::memcpy(&b, bd_val(v), sizeof b);
        if (b > 1) {
            b = 1;
            std::memcpy(bd_val(v), &b, sizeof b);
        }
    }
    v->flags = (v->flags | BD_VAL_ANCIEN_NUL | BD_VAL_CHANGE) & ~BD_VAL_NUL;
    bd_ecrire_slot(base, occ.objet, a, bd_val(v));
}

/* A record whose values go straight finds its occurrence's time stamp not
** yet written (the one made at its creation is written at the end of the
** record's values only when the record gives none); in any other record the
** stamp replaces the creation's through the modify path, which compares it
** first. */
void ecrire(bd_charger_etat& s, const ii& occ, const meta_attr* a, bd_valeur* v, bool direct)
{
    if (direct) {
        s.cle_donnee |= a == a->pmcomp->pmcle;
        ecrire_premiere(s, occ, a, v);
    } else {
        ph_bd_modifier(s.base, &occ, a, v);
    }
}

/* Whether the records of a concept entry may write their values straight:
** a load without a conversion callback (which could read or write midway),
** no attribute the entry gives twice (the second write must see the first),
** no link the occurrence holds from its creation (a project's, to the
** database). */
bool directe(const bd_charger_etat& s, const bdls_comp& c)
{
    if (s.cvt || !c.pmcomp || (c.flags & BDLS_COMP_NON_CREE) || !c.pmcomp->pmetoile) return false;
    std::vector<const meta_attr*> ecrits;
    for (uint32_t i = 0; i < c.nb_attr; ++i) {
        const bdls_attr& a = c.attrs[i];
        if (!(a.flags & BDLS_ATTR_LISIBLE) || (a.flags & BDLS_ATTR_TAMPON) || !a.pmattr) continue;
        const meta_attr* pa = a.pmattr;
        if (pa->pmcomposante) {
            if (!(a.flags & BDLS_ATTR_COMPOSE)) continue;
            pa = pa->pmcomposante;
        }
        if (pa->pmcomp != c.pmcomp) return false;
        ecrits.push_back(pa);
    }
    std::sort(ecrits.begin(), ecrits.end());
    return std::adjacent_find(ecrits.begin(), ecrits.end()) == ecrits.end();
}

/* Parts of a composite value go to the record's buffer until the last one
** is read; then the composite is written whole. */
void placer_partie(bd_charger_etat& s, const ii& occ, const meta_attr* partie, bd_valeur* v, bool complete,
                   bool direct)
{
    const meta_attr* tout = partie->pmcomposante;
    uint32_t n = partie->pmtype->longueur;
    if (size_t(partie->offset) + n > s.tampon.size() || size_t(tout->offset) + tout->pmtype->longueur > s.tampon.size()) {
        lacher(s, v);
        return;
    }
    if (partie->pmtype->flags & TYPE_HANDLE) {
        /* A part read twice in a record lets its first value go. */
        auto it = std::find(s.parties.begin(), s.parties.end(), partie);
        if (it != s.parties.end()) {
            hmem ancien;
            std::memcpy(&ancien, s.tampon.data() + partie->offset, sizeof ancien);
            if (ancien) mm_decr_refc(s.ctx, ancien);
            s.parties.erase(it);
        }
        s.parties.push_back(partie);
    }
    std::memcpy(s.tampon.data() + partie->offset, bd_val(v), n);
    if (!complete) return;

    bd_valeur w{};
    w.type = tout->pmtype;
    std::memcpy(bd_val(&w), s.tampon.data() + tout->offset, tout->pmtype->longueur);
    /* The composite value owns its parts' handles from here on. */
    for (const meta_attr* p : tout->ppmcompose) {
        auto it = std::find(s.parties.begin(), s.parties.end(), p);
        if (it != s.parties.end()) s.parties.erase(it);
    }
    if (cvt_type(s, w.type) && s.cvt(BD_CVT_VALEUR, s.donnees, w.type, nullptr, &w)) {
        lacher(s, &w);
        return;
    }
    suivre_partage(s, w);
    ecrire(s, occ, tout, &w, direct);
}

void placer(bd_charger_etat& s, const bdls_attr& a, bdls_enreg* enreg, const ii& occ, bd_valeur* v, bool direct)
{
    const meta_type* t = a.type->pmtype;
    if (a.flags & BDLS_ATTR_TAMPON) {
        if (!enreg) {
            lacher(s, v);
            return;
        }
        uint32_t k = bdls_attr_indice(&a);
        std::memcpy(enreg->donnees + a.offset, bd_val(v), t->longueur);
        enreg->nuls[k / 8] &= uint8_t(~(0x80 >> (k % 8)));
        return;
    }
    const meta_attr* pa = a.pmattr;
    if (!pa || ii_est_nul(&occ)) {
        lacher(s, v);
        return;
    }
    if (pa->pmtype != t) {
        if (!s.cvt || s.cvt(BD_CVT_ATTR_VALEUR, s.donnees, t, pa->pmtype, v)) {
            lacher(s, v);
            return;
        }
        v->type = pa->pmtype;
        if (!cvt_type(s, t) && cvt_type(s, pa->pmtype) && s.cvt(BD_CVT_VALEUR, s.donnees, pa->pmtype, nullptr, v)) {
            lacher(s, v);
            return;
        }
    }
    if (pa->pmcomposante) {
        placer_partie(s, occ, pa, v, a.flags & BDLS_ATTR_COMPOSE, direct);
        return;
    }
    suivre_partage(s, *v);
    ecrire(s, occ, pa, v, direct);
}

void lire_enregistrement(bd_charger_etat& s, const bdls_comp& c, uint32_t numero, bool direct)
{
    bd_image_fichier& f = *s.f;
    s.liens.clear();
    s.nuls.resize((c.nb_stockes + 7) / 8);
    f.lire(s.nuls.data(), s.nuls.size());
    bdls_enreg* enreg = bdls_comp_nb_tampon(&c) ? nouveau_tampon(s, c, numero) : nullptr;
    std::fill(s.tampon.begin(), s.tampon.end(), 0);
    ii occ{};
    ii_poser(&occ, s.occurrences[numero]);
    s.cle_donnee = false;
    /* The links of a damaged image's earlier records may have deleted this
    ** occurrence already: its values, written into it, would stay in a
    ** deleted object's record, and its links would point at it.  A sound
    ** image deletes nothing, and then no occurrence is looked at. */
    auto oublier_si_detruite = [&] {
        if (db_destructions != s.destructions && !ii_est_nul(&occ) && !bd_obj_vivant(s.base->bd, occ.objet))
            ii_poser(&occ, 0);
    };
    oublier_si_detruite();

    uint32_t bit = 0;
    for (uint32_t i = 0; i < c.nb_attr; ++i) {
        const bdls_attr& a = c.attrs[i];
        const bdls_type& t = *a.type;
        if (!(a.flags & BDLS_ATTR_STOCKE)) {
            if (s.v1) {
                if (t.numero == TN_CONN_N) sauter_liste(s);
                else lire_lien(s);
            }
            continue;
        }
        bool nul = s.nuls[bit / 8] & (0x80 >> (bit % 8));
        ++bit;
        if (nul) continue;

        bd_valeur v{};
        v.type = t.pmtype;
        bool frais = true;
        bool handle = false;
        if (bd_image_type_lien(t.numero)) {
            uint32_t r = lire_lien(s);
            db_objet cible = r >= 1 && r < s.N ? s.occurrences[r] : 0;
            if (!cible) continue;
            std::memcpy(bd_val(&v), &cible, sizeof cible);
        } else if (t.mot & BDLS_TYPE_COMPOSE) {
            continue;
        } else if (t.mot & BDLS_TYPE_HANDLE) {
            hmem h = lire_hm(s, &frais);
            if (h && v.type && (v.type->flags & TYPE_TEXTE)) texte_terminer(s, h);
            std::memcpy(bd_val(&v), &h, sizeof h);
            handle = true;
        } else {
            lire_fixe(s, t.numero, v.octets);
        }
        if (!(a.flags & BDLS_ATTR_LISIBLE) || !v.type) {
            if (handle) {
                hmem h;
                std::memcpy(&h, bd_val(&v), sizeof h);
                if (h) mm_decr_refc(s.ctx, h);
            }
            continue;
        }
        if (handle && a.pmattr && !a.pmattr->pmcomposante) {
            /* An empty text is no value. */
            hmem h;
            std::memcpy(&h, bd_val(&v), sizeof h);
            if (!h || mm_get_size(s.ctx, h) <= 1) {
                lacher(s, &v);
                continue;
            }
        }
        if (frais && cvt_type(s, v.type) && s.cvt(BD_CVT_VALEUR, s.donnees, v.type, nullptr, &v)) {
            lacher(s, &v);
            continue;
        }
        if (bd_image_type_lien(t.numero) && !(a.flags & BDLS_ATTR_TAMPON) && a.pmattr && !a.pmattr->pmcomposante &&
            a.pmattr->pmtype == v.type) {
            s.liens.emplace_back(&a, v);
            continue;
        }
        placer(s, a, enreg, occ, &v, direct);
    }
    /* The stamp before the links, which place the occurrence by its key. */
    if (direct && c.pmcomp->pmcle && !s.cle_donnee && !ii_est_nul(&occ)) {
        bd_trans_ouvrir(s.base);
        bd_ecrire_slot(s.base, occ.objet, c.pmcomp->pmcle, &s.cles[numero]);
    }
    for (auto& [a, v] : s.liens) {
        /* One of its own links may delete it too. */
        oublier_si_detruite();
        placer(s, *a, enreg, occ, &v, direct);
    }
    s.liens.clear();

    if (s.v1 && c.code) {
        for (const uint8_t* p = c.code; *p != 3; ++p) {
            if (*p == CODE_LIEN) lire_lien(s);
            else sauter_liste(s);
        }
    }
    bd_charger_liberer_parties(s);
}

/* The smallest number of bytes a record of the concept takes. */
constexpr uint64_t RECORDS_VIDES_MAX = 65536;

uint64_t taille_min(const bd_charger_etat& s, const bdls_comp& c)
{
    uint64_t n = (c.nb_stockes + 7) / 8;
    if (s.v1) {
        n += uint64_t(c.nb_attr - c.nb_stockes) * 2;
        if (c.code)
            for (const uint8_t* p = c.code; *p != 3; ++p) n += 2;
    }
    return n;
}

} // namespace

void bd_charger_liberer_parties(bd_charger_etat& s)
{
    for (const meta_attr* p : s.parties) {
        hmem h;
        std::memcpy(&h, s.tampon.data() + p->offset, sizeof h);
        if (h) mm_decr_refc(s.ctx, h);
    }
    s.parties.clear();
}

void bd_charger_donnees(bd_charger_etat& s)
{
    bd_image_fichier& f = *s.f;
    contexte_module* ctx = s.ctx;

    f.exiger(uint64_t(s.comps.size()) * 4, "record counts");
    uint64_t total = 0;
    for (bdls_comp& c : s.comps) {
        c.nb_enreg = f.lire32();
        c.premier = uint32_t(1 + total);
        total += c.nb_enreg;
        if (total > uint64_t(s.N) - 1) abime(s, "more records than its record counter");
    }
    if (total != uint64_t(s.N) - 1) abime(s, "fewer records than its record counter");

    /* Before any table is sized by them: the records, the shared and the
    ** unshared values must fit the bytes left.  A record takes at least its
    ** bitmap.  A concept that stores nothing has records of no byte, which
    ** the bytes left cannot bound: they may be as many as those bytes, and
    ** RECORDS_VIDES_MAX more, so that no file makes many more occurrences
    ** than it has bytes. */
    uint64_t besoin = s.v1 ? (s.lien4 ? 4 : 2) : 0;
    uint64_t vides = 0;
    for (const bdls_comp& c : s.comps) {
        uint64_t t = taille_min(s, c);
        besoin += uint64_t(c.nb_enreg) * t;
        if (!t) vides += c.nb_enreg;
    }
    besoin += uint64_t(s.S) * (s.version >= 3 ? 8 : 6) + uint64_t(s.U) * (s.version >= 3 ? 4 : 2);
    f.exiger(besoin, "records");
    if (vides > RECORDS_VIDES_MAX && vides - RECORDS_VIDES_MAX > f.restant() - besoin)
        abime(s, "more records of no byte than the image can hold");

    s.occurrences.assign(s.N, 0);
    s.partages.assign(s.S, 0);
    s.partages_lus.assign(s.S, 0);
    uint32_t taille = 0;
    for (const meta_comp& c : meta_records<meta_comp>(bd_meta_exiger(ctx)))
        if (bd_passe(c.tool_filter, bd_contexte_de(ctx)->tool_filter)) taille = std::max<uint32_t>(taille, c.longueur_data);
    s.tampon.assign(taille, 0);

    if (s.cvt) s.cvt(BD_CVT_DICTIONNAIRE, s.donnees, nullptr, nullptr, nullptr);
    bd_charger_apparier(s);
    bool tampons = false;
    for (const bdls_comp& c : s.comps) tampons |= bdls_comp_nb_tampon(&c) != 0;
    if (tampons) s.enregs.resize(s.N);

    uint32_t r = uint32_t(total);
    s.progress->debut(r + r / 10);
    /* The collections the records fill are sorted once, at the end of the
    ** records, rather than searched and shifted on every link.  Not under a
    ** conversion callback, which may read the repository midway. */
    db_contexte* moteur = s.cvt ? nullptr : bd_trans_ouvrir(s.base);
    if (moteur) db_index_differer(moteur);
    a_la_sortie abandon([&] {
        if (moteur) db_index_differes_abandonner(moteur);
    });
    s.directs.clear();
    for (const bdls_comp& c : s.comps) s.directs.push_back(directe(s, c));
    /* An occurrence whose record writes its values straight takes its time
    ** stamp with them: most records give one, which the one made here would
    ** only precede. */
    for (size_t i = 0; i < s.comps.size(); ++i)
        if (s.directs[i] && s.comps[i].pmcomp->pmcle && s.comps[i].nb_enreg) {
            s.cles.resize(s.N);
            break;
        }
    uint32_t n = 0;
    for (size_t i = 0; i < s.comps.size(); ++i) {
        const bdls_comp& c = s.comps[i];
        if (c.flags & BDLS_COMP_NON_CREE) continue;
        bool sans_cle = s.directs[i] && c.pmcomp->pmcle;
        for (uint32_t k = 0; k < c.nb_enreg; ++k) {
            ii x{};
            if (sans_cle) ph_bd_ajouter_sans_cle(s.base, &x, c.pmcomp, &s.cles[c.premier + k]);
            else ph_bd_ajouter(s.base, &x, c.pmcomp);
            s.occurrences[c.premier + k] = x.objet;
            if (++n % 10 == 0) s.progress->pas();
        }
    }
    if (s.v1) lire_lien(s);
    s.destructions = db_destructions;
    for (size_t i = 0; i < s.comps.size(); ++i) {
        const bdls_comp& c = s.comps[i];
        for (uint32_t k = 0; k < c.nb_enreg; ++k) {
            lire_enregistrement(s, c, c.premier + k, s.directs[i]);
            s.progress->pas();
        }
    }
    s.cles = {};
    if (moteur) db_index_differes_finir(moteur);
    s.progress->fin();
    if (s.cvt) s.cvt(BD_CVT_FIN, s.donnees, nullptr, nullptr, nullptr);
}
