/*
** repository/store/db_index_chercher.cpp  --  ordered collections: key comparison, positions, runs of equal keys
**
** Every insertion into an indexed collection and every find by key is a
** binary search whose comparisons read key slots of members; the key of
** the member being placed (or the caller's key values) is read once into a
** descriptor, so a comparison reads only the other side.  Collections of
** a repository hold up to hundreds of thousands of members; the large ones
** keyed by a value ordered as its bytes or by a name ordered with letter
** case folded search a copy of their keys first.
**
** Interface (db_modele.h, store_int.h):  db_find_in_index_cmp,
**     db_index_position, db_index_membre, db_index_chercher, db_runs_maj,
**     db_index_retirer, db_index_remettre, db_index_parties_lire, db_index_enum_creer,
**     db_index_texte (handler 19 of INDEX), db_cle_preparer,
**     db_index_copie_ajout, db_index_copie_avant, db_index_copie_retrait,
**     db_index_copies_verifier
*/
#include "repository/store/store_int.h"
#include "repository/store/db_pbvec.h"

#include "repository/store/meta_lier.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <optional>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t c_runs_slot() { static const uint32_t c = db_cellule_noyau(DBC_VSVEC, "hvec_duplicates"); return c; }

int signe(int r) { return r < 0 ? -1 : r > 0; }

void partie_resoudre(db_contexte* ctx, db_cle_partie* p)
{
    p->rec_slot = db_obj_record(ctx, p->slot);
    p->direct = false;
    if (p->rec_slot && db_est_objet(ctx, p->rec_slot)) {
        db_pfns* t = db_obj_pfns(ctx, p->rec_slot);
        p->direct = t->nb_pfn > 19 && t->pfn[19] == db_sltb_get;
    }
}

/* A member's key part, read as db_slot_get reads it. */
bool partie_lire(db_contexte* ctx, const db_cle_partie& p, db_objet o, void* v)
{
    if (!p.direct) return db_slot_get(ctx, p.slot, o, v) != 0;
    db_objet_verifier(ctx, o);
    return db_sltb_lire_rec(ctx, p.slot, p.rec_slot, o, v) != 0;
}

/* A light or plain vector's elements, for probes by index.  A paged
** vector's pages are reached through its tree without the handler call;
** nothing a probe reads splices the vector, and the tree's blocks are found
** again from their handles at each probe. */
struct acces {
    db_contexte* ctx;
    db_objet rec;
    db_vec_vue vue;
    bool direct;
    uint32_t nb;
    bool pagine;
    db_pbvec_desc pages;
    /* The page the last read found: the reads of one search lie close
    ** together (a member and its neighbours, a bisection's last probes),
    ** and each read of a large collection otherwise went down its tree. */
    mutable db_pbvec_page page{0, 0, 0, 0};
    db_objet lire(uint32_t i) const
    {
        if (direct) return db_lire32(vue.elems, i * 4);
        if (pagine) {
            if (i - page.premier >= page.nb) db_pbvec_page_de(i, &pages, &page);
            return db_lire32(static_cast<const char*>(mo_data(pages.tas, page.page)) + page.debut, (i - page.premier) * 4);
        }
        db_objet x = 0;
        db_vec_lire(ctx, rec, i, 1, &x);
        return x;
    }
};

bool est_pagine(db_contexte* ctx, db_objet rec)
{
    for (db_pfns* t = db_obj_pfns(ctx, rec); t; t = t->base)
        if (t->classe == ctx->classes[DBC_PBVEC]) return true;
    return false;
}

acces acceder(db_contexte* ctx, db_objet vec)
{
    acces a{ctx, db_est_delta(ctx, vec) ? db_obj_record(ctx, vec) : vec, {}, false, 0, false, {}, {}};
    if (!a.rec) return a;
    a.direct = db_vec_voir(ctx, a.rec, &a.vue) && a.vue.taille == 4;
    if (!a.direct && db_est_objet(ctx, a.rec) && est_pagine(ctx, a.rec)) {
        db_pbvec_desc_lire(ctx, a.rec, &a.pages);
        a.pagine = a.pages.w == 4;
    }
    a.nb = a.direct ? a.vue.nb : a.pagine ? a.pages.nb : db_vec_get_nb(ctx, a.rec);
    return a;
}

/* Where the last insertion and the last removal of a collection took
** place, as a hint for the next: a walk in key order (every table renamed,
** that undone and redone, an import sorted by name) finds its place next to
** the last one in two probes, instead of a bisection whose probes each read
** a member far away in memory.  A hint is only where the search starts
** and is checked by it, so that a stale one (its collection gone, its
** handle reused, a version cancelled) costs probes, never a wrong place;
** one that missed is tried again only once a bisection lands next to it,
** so that collections filled in no order pay nothing for it. */
enum : int { DOIGT_AUCUN = -1, DOIGT_INSERTION = 0, DOIGT_RETRAIT = 1 };
constexpr uint32_t NB_DOIGTS = 512;

struct doigt {
    const mo_tas* tas;
    db_objet rec;
    uint32_t pos;
    bool bon;
};

doigt doigts[2][NB_DOIGTS];

/* True when the bound of the key lies after member i of the collection `a` reads. */
bool apres(db_contexte* ctx, acces& a, db_cle* k, uint32_t i)
{
    db_tri_arg arg{ctx->ctx, ctx, a.rec, k};
    db_objet x = a.lire(i), rien = 0;
    int r = db_find_in_index_cmp(&rien, &x, &arg);
    if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);   /* reads may not move it, but cost nothing */
    return r > 0;
}

/* The bound, known to lie in [lo, hi]. */
uint32_t bisecter(db_contexte* ctx, acces& a, db_cle* k, uint32_t lo, uint32_t hi)
{
    while (lo < hi) {
        uint32_t mi = lo + (hi - lo) / 2;
        if (apres(ctx, a, k, mi)) lo = mi + 1;
        else hi = mi;
    }
    return lo;
}

/* First index whose member compares >= the key, in the collection `a` reads. */
uint32_t borne(db_contexte* ctx, acces& a, db_cle* k, int sorte = DOIGT_AUCUN)
{
    uint32_t lo = 0, hi = a.nb;
    doigt* d = sorte != DOIGT_AUCUN && a.rec ? &doigts[sorte][a.rec % NB_DOIGTS] : nullptr;
    bool connu = d && d->tas == ctx->tas && d->rec == a.rec && d->pos <= a.nb;
    if (connu && d->bon) {
        uint32_t h = d->pos;
        /* The bound one place either side of the last: walks in either direction. */
        if (h < a.nb && apres(ctx, a, k, h)) {
            lo = h + 1;
            if (lo < a.nb && !apres(ctx, a, k, lo)) hi = lo;
        } else if (h > 0) {
            hi = h;
            if (apres(ctx, a, k, h - 1)) lo = h;
            else if (--hi > 0 && apres(ctx, a, k, hi - 1)) lo = hi;
        } else {
            hi = 0;
        }
    }
    lo = bisecter(ctx, a, k, lo, hi);
    if (d) *d = doigt{ctx->tas, a.rec, lo, connu && lo + 1 >= d->pos && lo <= d->pos + 1};
    return lo;
}

uint32_t borne(db_contexte* ctx, db_objet vec, db_cle* k, int sorte = DOIGT_AUCUN)
{
    acces a = acceder(ctx, vec);
    return borne(ctx, a, k, sorte);
}

/* ---- copies of the keys of large collections ----
**
** A bisection over a collection of many thousands reads, at each probe, a
** member far away in memory, and a creation stamp ordered byte by byte
** lands a new member anywhere: every insertion pays some ten missed
** reads.  A collection of many members whose key is one value ordered as
** its bytes (a stamp, a number) or one text ordered with letter case
** folded (a name) keeps here a copy of its members' keys, coded so that
** codes order as the keys do, in blocks that an insertion shifts but a
** little of; a bisection runs over the copy and only the two members
** either side of the place it finds are read, which proves the place: in a
** sorted collection only one place has a smaller key before it and no
** smaller one at it.  A text's code holds its first characters only: the
** members whose codes equal a long key's are bisected by their own keys.
** A copy is only ever a guess, so that one gone stale (a version undone, a
** cancel, a handle reused, a key written behind the collection's back)
** costs a bisection, never a wrong place: the copy is then dropped, and
** made again once the bisections it would have saved have read as many
** members as making it reads. */
constexpr uint32_t COPIE_SEUIL = 1024;   /* members before a collection is worth a copy */
constexpr uint32_t NB_COPIES = 256;

/* A text's code (nocase_code): its two words compared in turn. */
struct code_texte {
    uint64_t haut = 0, bas = 0;
    auto operator<=>(const code_texte&) const = default;
};

/* Codes in order, in blocks of some 4 KB. */
template <class C>
struct blocs_codes {
    static constexpr uint32_t BLOC_MAX = 4096 / sizeof(C);
    uint32_t nb = 0;
    std::vector<std::vector<C>> blocs;
    std::vector<C> tetes;     /* first code of each block */
    /* The blocks' sizes as a Fenwick tree (from 1): where a block starts,
    ** and which block holds a place, in some ten steps, and an insertion
    ** moves no count of the blocks after its own. */
    std::vector<uint32_t> arbre;

    void vider()
    {
        nb = 0;
        blocs.clear();
        blocs.shrink_to_fit();
        tetes.clear();
        tetes.shrink_to_fit();
        arbre.clear();
        arbre.shrink_to_fit();
    }

    void arbre_refaire()
    {
        size_t n = blocs.size();
        arbre.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            arbre[i] += uint32_t(blocs[i - 1].size());
            size_t j = i + (i & (~i + 1));
            if (j <= n) arbre[j] += arbre[i];
        }
    }

    void arbre_ajouter(size_t b, uint32_t d)
    {
        for (size_t i = b + 1; i < arbre.size(); i += i & (~i + 1)) arbre[i] += d;
    }

    uint32_t debut(size_t b) const
    {
        uint32_t s = 0;
        for (size_t i = b; i > 0; i -= i & (~i + 1)) s += arbre[i];
        return s;
    }

    /* The block that holds place `pos` (the last one for the end) and where it starts. */
    size_t bloc_de(uint32_t pos, uint32_t* d) const
    {
        size_t n = blocs.size(), b = 0;
        uint32_t s = 0;
        for (size_t pas = std::bit_floor(n); pas; pas >>= 1)
            if (b + pas <= n && s + arbre[b + pas] <= pos) {
                b += pas;
                s += arbre[b];
            }
        if (b >= n) {
            b = n - 1;
            s -= uint32_t(blocs[b].size());
        }
        *d = s;
        return b;
    }

    /* First place whose code is >= c, or > c when `strict`. */
    uint32_t borne(const C& c, bool strict) const
    {
        auto tetes_fin = strict ? std::upper_bound(tetes.begin(), tetes.end(), c)
                                : std::lower_bound(tetes.begin(), tetes.end(), c);
        size_t b = size_t(tetes_fin - tetes.begin());
        if (b == 0) return 0;
        const std::vector<C>& v = blocs[--b];
        auto i = strict ? std::upper_bound(v.begin(), v.end(), c) : std::lower_bound(v.begin(), v.end(), c);
        return debut(b) + uint32_t(i - v.begin());
    }

    /* A block at the end, while the copy is made in order. */
    void ajouter_bloc(std::vector<C>&& bloc)
    {
        nb += uint32_t(bloc.size());
        tetes.push_back(bloc.front());
        blocs.push_back(std::move(bloc));
    }

    void inserer(uint32_t pos, const C& c)
    {
        ++nb;
        if (blocs.empty()) {
            blocs.push_back({c});
            tetes.push_back(c);
            arbre_refaire();
            return;
        }
        uint32_t d;
        size_t b = bloc_de(pos, &d);
        std::vector<C>& v = blocs[b];
        v.insert(v.begin() + (pos - d), c);
        tetes[b] = v.front();
        if (v.size() <= BLOC_MAX) {
            arbre_ajouter(b, 1);
            return;
        }
        std::vector<C> fin(v.begin() + BLOC_MAX / 2, v.end());
        v.resize(BLOC_MAX / 2);
        v.shrink_to_fit();
        C tete = fin.front();
        blocs.insert(blocs.begin() + long(b) + 1, std::move(fin));
        tetes.insert(tetes.begin() + long(b) + 1, tete);
        arbre_refaire();
    }

    /* A member whose key changed without moving: its code in place. */
    void remplacer(uint32_t pos, const C& c)
    {
        uint32_t d;
        size_t b = bloc_de(pos, &d);
        blocs[b][pos - d] = c;
        if (pos == d) tetes[b] = c;
    }

    void retirer(uint32_t pos)
    {
        --nb;
        uint32_t d;
        size_t b = bloc_de(pos, &d);
        std::vector<C>& v = blocs[b];
        v.erase(v.begin() + (pos - d));
        if (!v.empty()) {
            tetes[b] = v.front();
            arbre_ajouter(b, uint32_t(-1));
            return;
        }
        blocs.erase(blocs.begin() + long(b));
        tetes.erase(tetes.begin() + long(b));
        arbre_refaire();
    }
};

/* A key's code for a copy of either kind, and what it tells: 1 when
** equal codes mean equal keys, 0 when keys of one code must still be
** compared, -1 when the key cannot be read (its comparison raises). */
struct code_cle {
    uint64_t octets = 0;
    code_texte texte{};
    int exact = 1;
};

/* Where the bound of a key lies by a copy: between `lo` and `hi` (the
** first code above the key's), at `lo` itself when the code is exact. */
struct situation {
    uint32_t lo, hi;
    code_cle code;
};

struct copie_cles {
    const mo_tas* tas = nullptr;
    db_objet rec = 0;        /* the collection's record: each version its own */
    db_objet index = 0;
    bool a2z = true;
    bool texte = false;
    uint32_t longueur = 0;
    bool valide = false;
    uint64_t credit = 0;     /* members read by bisections since the copy was dropped */
    blocs_codes<uint64_t> octets;
    blocs_codes<code_texte> textes;

    uint32_t nb() const { return texte ? textes.nb : octets.nb; }

    void vider()
    {
        valide = false;
        credit = 0;
        octets.vider();
        textes.vider();
    }

    /* A missing value orders before every value; 4 bytes compare as one word, others byte by byte. */
    uint64_t coder(const void* v) const
    {
        uint64_t x = 0;
        if (v && longueur == 4) {
            uint32_t w;
            std::memcpy(&w, v, 4);
            x = w;
        } else if (v) {
            auto* o = static_cast<const uint8_t*>(v);
            for (uint32_t i = 0; i < longueur; ++i) x = (x << 8) | o[i];
        }
        return a2z ? x : ~x;
    }

    /* A missing text codes as the empty one, which no code tells apart. */
    code_texte coder_texte(const void* v, int* exact = nullptr) const
    {
        uint64_t w[2] = {0, 0};
        int r = v ? nocase_code(v, w) : 0;
        if (exact) *exact = r;
        return a2z ? code_texte{w[0], w[1]} : code_texte{~w[0], ~w[1]};
    }

    code_cle coder_cle(const void* v) const
    {
        code_cle c;
        if (texte) c.texte = coder_texte(v, &c.exact);
        else c.octets = coder(v);
        return c;
    }

    /* -1, 0 or 1 as the codes order, in the index's direction. */
    int comparer_codes(const code_cle& x, const code_cle& y) const
    {
        if (texte) return x.texte < y.texte ? -1 : x.texte > y.texte;
        return x.octets < y.octets ? -1 : x.octets > y.octets;
    }

    uint32_t borne(const code_cle& c, bool strict) const
    {
        return texte ? textes.borne(c.texte, strict) : octets.borne(c.octets, strict);
    }

    /* `hi` is looked for only when the key's code is not exact. */
    situation situer(const void* v) const
    {
        situation s{0, 0, coder_cle(v)};
        s.lo = s.hi = borne(s.code, false);
        if (s.code.exact != 1) s.hi = borne(s.code, true);
        return s;
    }

    /* The key of code kc against member x's, as db_find_in_index_cmp
    ** orders them, reading the member's key once and comparing codes:
    ** those of a value ordered as its bytes are the value, and a text's
    ** never order two texts otherwise than their comparison. */
    int comparer(db_contexte* ctx, const db_cle& k, const code_cle& kc, db_objet x) const
    {
        const db_cle_partie& p = k.p[0];
        uint8_t v[DB_CLE_TAILLE_MAX] = {};
        bool pb = partie_lire(ctx, p, x, v);
        bool pa = p.valeur != nullptr;
        int r;
        if (pa != pb) {
            r = int(pa) - int(pb);
        } else if (!pa) {
            r = 0;
        } else {
            code_cle mc = coder_cle(v);
            if (kc.exact >= 0 && mc.exact >= 0) {
                if (int c = comparer_codes(kc, mc)) return c;
                if (kc.exact == 1 || mc.exact == 1) return 0;
            }
            r = signe(db_type_compare_ordre(ctx, p.type, p.valeur, v));
        }
        return p.a2z ? r : -r;
    }

    void inserer(uint32_t pos, const code_cle& c)
    {
        if (texte) textes.inserer(pos, c.texte);
        else octets.inserer(pos, c.octets);
    }

    void retirer(uint32_t pos)
    {
        if (texte) textes.retirer(pos);
        else octets.retirer(pos);
    }

    void remplacer(uint32_t pos, const code_cle& c)
    {
        if (texte) textes.remplacer(pos, c.texte);
        else octets.remplacer(pos, c.octets);
    }

    code_cle code_a(uint32_t pos) const
    {
        code_cle c;
        uint32_t d;
        if (texte) c.texte = textes.blocs[textes.bloc_de(pos, &d)][pos - d];
        else c.octets = octets.blocs[octets.bloc_de(pos, &d)][pos - d];
        return c;
    }

    /* Made from the members as they are, in the collection's order. */
    void faire(db_contexte* ctx, acces& a, const db_cle_partie& p)
    {
        uint8_t v[DB_CLE_TAILLE_MAX];
        vider();
        auto lire = [&](uint32_t i) -> const void* {
            db_objet x = a.lire(i);
            std::memset(v, 0, sizeof v);
            bool present = partie_lire(ctx, p, x, v);
            if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
            return present ? v : nullptr;
        };
        for (uint32_t i = 0; i < a.nb;) {
            if (texte) {
                std::vector<code_texte> bloc;
                bloc.reserve(textes.BLOC_MAX / 2);
                for (uint32_t j = 0; j < textes.BLOC_MAX / 2 && i < a.nb; ++j, ++i)
                    bloc.push_back(coder_texte(lire(i)));
                textes.ajouter_bloc(std::move(bloc));
            } else {
                std::vector<uint64_t> bloc;
                bloc.reserve(octets.BLOC_MAX / 2);
                for (uint32_t j = 0; j < octets.BLOC_MAX / 2 && i < a.nb; ++j, ++i) bloc.push_back(coder(lire(i)));
                octets.ajouter_bloc(std::move(bloc));
            }
        }
        if (texte) textes.arbre_refaire();
        else octets.arbre_refaire();
        valide = true;
    }
};

copie_cles copies[NB_COPIES];

/* Whether an index's key can be copied, and how it is coded; `generation`,
** `nb` and `type` say from what it was worked out. */
struct codage {
    const mo_tas* tas;
    db_objet index;
    bool codable, a2z, texte;
    uint32_t longueur;
    uint32_t generation;
    uint32_t nb;
    db_objet type;
};

/* What the last search of an index found.  A removal from a collection
** whose index is known not to be copied skips the copy's bookkeeping on
** it, as a hint; a search takes it as its own while the key parts it was
** worked out from are those of the key at hand. */
codage codages[256];

/* For every search that uses a copy: a copy's proofs compare codes, so the
** coding must be the key's as it is read now.  It is worked out again once
** the key parts kept may have changed (an index made, a slot destroyed, a
** database bound or released: another database on the same heap may give
** the same handles to other indexes and types), or when the key names
** another type or direction; otherwise the index's last one holds.  A key
** rewrite in a large collection asks twice, and working it out goes
** through the type's handlers and the binding. */
codage codage_de(db_contexte* ctx, db_objet index, const db_cle& k)
{
    codage& e = codages[index % 256];
    const uint32_t generation = db_index_cle_generation();
    const db_objet type = k.nb == 1 ? k.p[0].type : 0;
    if (e.tas == ctx->tas && e.index == index && e.generation == generation && e.nb == k.nb && e.type == type &&
        (k.nb != 1 || e.a2z == (k.p[0].a2z != 0)))
        return e;
    codage c{ctx->tas, index, false, true, false, 0, generation, k.nb, type};
    if (k.nb == 1) {
        db_pfns* t = db_classe_pfns(ctx, k.p[0].type);
        db_pfn fn = !t ? nullptr : DB_PFN_COMPARE_ORDRE < t->nb_pfn ? t->pfn[DB_PFN_COMPARE_ORDRE] : db_pfn_defaut;
        meta_ordre o{};
        bool lie = fn && meta_lier_ordre(ctx, k.p[0].type, fn, &o);
        c.texte = lie && o.genre == meta_ordre::TEXTE;
        c.codable = c.texte || (lie && o.genre == meta_ordre::OCTETS && o.longueur <= 8);
        c.longueur = o.longueur;
        c.a2z = k.p[0].a2z != 0;
    }
    e = c;
    return c;
}

/* Whether copy c codes keys as `cd` says. */
bool conforme(const copie_cles& c, const codage& cd)
{
    return cd.codable && c.index == cd.index && c.texte == cd.texte && c.a2z == cd.a2z &&
           (c.texte || c.longueur == cd.longueur);
}

copie_cles* copie_de(const mo_tas* tas, db_objet rec)
{
    copie_cles& c = copies[rec % NB_COPIES];
    return c.tas == tas && c.rec == rec ? &c : nullptr;
}

/* The copy of the keys of the collection read by `a`, valid and in step
** with it, or null; a collection large enough takes its entry. */
copie_cles* copie_pour(db_contexte* ctx, db_objet index, acces& a, const db_cle& k)
{
    if (a.nb < COPIE_SEUIL || !a.rec) return nullptr;
    codage cd = codage_de(ctx, index, k);
    if (!cd.codable) return nullptr;
    copie_cles& c = copies[a.rec % NB_COPIES];
    if (c.tas != ctx->tas || c.rec != a.rec || !conforme(c, cd)) {
        c.vider();
        c.tas = ctx->tas;
        c.rec = a.rec;
        c.index = index;
        c.longueur = cd.longueur;
        c.a2z = cd.a2z;
        c.texte = cd.texte;
    }
    if (c.valide && c.nb() == a.nb) return &c;
    if (c.valide) c.vider();
    if (c.credit < a.nb) return nullptr;
    c.faire(ctx, a, k.p[0]);
    return &c;
}

/* Members a bisection of `nb` read, towards making a copy. */
void copie_crediter(const mo_tas* tas, db_objet rec, uint32_t nb)
{
    if (copie_cles* c = copie_de(tas, rec); c && !c->valide)
        c->credit += 2 + uint64_t(std::bit_width(nb));
}

/* The key of code kc against member i of the collection `a` reads. */
int comparer_membre(db_contexte* ctx, const copie_cles& c, acces& a, db_cle* k, const code_cle& kc, uint32_t i)
{
    int r = c.comparer(ctx, *k, kc, a.lire(i));
    if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
    return r;
}

/* Whether `p` is where the bound lies (the comparison there in *r, when
** there is a member there): a smaller key just before, none at it. */
bool place_prouvee(db_contexte* ctx, const copie_cles& c, acces& a, db_cle* k, const code_cle& kc, uint32_t p, int* r)
{
    if (p > a.nb) return false;
    if (p > 0 && comparer_membre(ctx, c, a, k, kc, p - 1) <= 0) return false;
    *r = p < a.nb ? comparer_membre(ctx, c, a, k, kc, p) : -1;
    return *r <= 0;
}

/* The bound found through copy c of the keys, proved (the key's code in
** *code); DB_FIN when there is no copy or it was wrong (and is dropped). */
uint32_t borne_copiee(db_contexte* ctx, copie_cles* c, acces& a, db_cle* k, int* r, code_cle* code = nullptr)
{
    if (!c) return DB_FIN;
    situation s = c->situer(k->p[0].valeur);
    uint32_t p = s.lo, hi = s.hi;
    while (p < hi) {
        /* Members whose codes equal the key's, ordered by their own keys:
        ** compared on the key read once, without the index's general path. */
        uint32_t mi = p + (hi - p) / 2;
        if (comparer_membre(ctx, *c, a, k, s.code, mi) > 0) p = mi + 1;
        else hi = mi;
    }
    if (code) *code = s.code;
    if (place_prouvee(ctx, *c, a, k, s.code, p, r)) return p;
    c->vider();
    return DB_FIN;
}

/* The last insertion place found, for the copy to follow the splice that makes it. */
struct derniere_place {
    const mo_tas* tas;
    db_objet rec;
    uint32_t pos;
    bool presente;
    uint8_t valeur[DB_CLE_TAILLE_MAX];
    bool code_connu;      /* the key's code, as the collection's copy found the place by it */
    code_cle code;
};
derniere_place derniere{};

void derniere_poser(db_contexte* ctx, db_objet rec, uint32_t pos, const db_cle& k, const code_cle* code = nullptr)
{
    derniere.tas = ctx->tas;
    derniere.rec = rec;
    derniere.pos = pos;
    derniere.presente = k.nb && k.p[0].valeur;
    if (derniere.presente) std::memcpy(derniere.valeur, k.p[0].valeur, DB_CLE_TAILLE_MAX);
    derniere.code_connu = code != nullptr;
    if (code) derniere.code = *code;
}

db_objet record_de(db_contexte* ctx, db_objet vec) { return db_est_delta(ctx, vec) ? db_obj_record(ctx, vec) : vec; }

/* After a splice at `pos` of the collection whose record was `avant`: the
** copy follows it (and the record, when the splice made a version), or is dropped. */
void copie_suivre(db_contexte* ctx, db_objet avant, db_objet vec, uint32_t pos, const void* ajout, bool ajoute,
                  const code_cle* code = nullptr)
{
    copie_cles* c = copie_de(ctx->tas, avant);
    if (!c || !c->valide) return;
    db_objet rec = record_de(ctx, vec);
    uint32_t nb = c->nb(), apres = rec ? db_vec_get_nb(ctx, rec) : 0;
    if (ajoute && nb + 1 == apres && pos <= nb) c->inserer(pos, code ? *code : c->coder_cle(ajout));
    else if (!ajoute && nb == apres + 1 && pos < nb) c->retirer(pos);
    else c->vider();
    if (!c->valide || rec == avant || !rec) return;
    copie_cles& n = copies[rec % NB_COPIES];
    if (&n == c) {
        c->rec = rec;
        return;
    }
    n.vider();
    n = std::move(*c);
    n.rec = rec;
    c->tas = nullptr;
    c->rec = 0;
    c->vider();
}

void ecrire(char* buf, uint32_t len, size_t* n, const char* texte)
{
    if (*n + 2 > len) return;
    int k = std::snprintf(buf + *n, len - *n, "%s", texte);
    if (k > 0) *n = std::min<size_t>(len - 1, *n + size_t(k));
}

bool est_vsvec(db_contexte* ctx, db_objet coll)
{
    if (!db_est_objet(ctx, coll) || !db_est_delta(ctx, coll)) return false;
    db_objet tete = db_dob(ctx, coll)->hvob;
    return db_class_is_a(ctx, db_obj_pfns(ctx, tete)->classe, ctx->classes[DBC_VSVEC]);
}

struct run {
    uint32_t premier, dernier;
};

/* The runs vector of a sorted collection, or 0. */
db_objet runs_de(db_contexte* ctx, db_objet tete)
{
    db_objet runs = db_brut<db_corps_vsvec>(ctx, tete)->hvec_duplicates;
    return runs && db_est_objet(ctx, runs) ? runs : 0;
}

/* The collection's word that names its runs vector is not versioned: the
** vector is made once, at the level the collection itself lives at (the
** base state, or the transaction that created it), where it is empty: "no
** runs" there.  Every transaction that sees the collection sees it, and
** its contents are versioned like any vector's, so that a cancel or an
** undo brings the runs back with the members. */
db_objet runs_creer(db_contexte* ctx, db_objet tete)
{
    db_objet runs = db_new(ctx, ctx->classes[DBC_LVEC_DUPL], 8, 0, 3, tete, db_slot_noyau(ctx, c_runs_slot()));
    auto* h = db_dob(ctx, tete);
    db_objet niveau = h->status == DB_DOB_CREE && h->htrans && h->htrans != 0xFFFFFFFF ? h->htrans : ctx->trans_racine;
    if (niveau != ctx->trans_courante) db_version_chainer(ctx, runs, niveau);
    db_brut<db_corps_vsvec>(ctx, tete)->hvec_duplicates = runs;
    return runs;
}

} // namespace

void db_cle_preparer(db_contexte* ctx, db_objet index, uint16_t mode, db_objet obj, const void* const* valeurs,
                     db_cle* k)
{
    k->ctx = ctx;
    k->mode = mode;
    k->nb = 0;
    k->manquant = 0;
    const db_index_cle_partie* parts = nullptr;
    uint32_t nb = db_index_cle_parties(ctx, index, &parts);
    /* Taken out first: a read below may prepare another key. */
    for (uint32_t i = 0; i < nb; ++i) {
        k->p[i].slot = parts[i].slot;
        k->p[i].a2z = parts[i].a2z;
    }
    for (uint32_t i = 0; i < nb; ++i) {
        db_cle_partie& r = k->p[k->nb];
        auto* s = db_rec<db_corps_slot_base>(ctx, r.slot);
        r.type = s->htype;
        uint16_t status = s->status;
        partie_resoudre(ctx, &r);
        r.valeur = nullptr;
        std::memset(r.tampon, 0, sizeof r.tampon);
        if (mode == 0) {
            if (partie_lire(ctx, r, obj, r.tampon)) r.valeur = r.tampon;
            else if (!(status & DB_SS_NUL_INDEX)) k->manquant = 1;
        } else if (mode == 1) {
            r.valeur = valeurs ? valeurs[k->nb] : nullptr;
        }
        ++k->nb;
    }
}

int db_find_in_index_cmp(const void* a, const void* b, db_tri_arg* arg)
{
    auto* k = static_cast<db_cle*>(arg->arg);
    db_contexte* ctx = arg->ctx;
    db_objet ob = db_lire32(b, 0);
    db_objet oa = k->mode == 2 ? db_lire32(a, 0) : 0;
    for (uint32_t i = 0; i < k->nb; ++i) {
        db_cle_partie& p = k->p[i];
        uint8_t va[DB_CLE_TAILLE_MAX] = {}, vb[DB_CLE_TAILLE_MAX] = {};
        const void* x = p.valeur;
        bool pa = k->mode == 2 ? partie_lire(ctx, p, oa, va) : x != nullptr;
        if (k->mode == 2) x = va;
        bool pb = partie_lire(ctx, p, ob, vb);
        int r;
        if (pa != pb) r = int(pa) - int(pb);
        else if (!pa) r = 0;
        else r = signe(db_type_compare_ordre(ctx, p.type, x, vb));
        if (r) return p.a2z ? r : -r;
    }
    return 0;
}

void db_cle_lire(db_contexte* ctx, const db_cle* k, db_objet o, uint8_t* dest)
{
    std::memset(dest, 0, db_cle_largeur(k));
    for (uint32_t i = 0; i < k->nb; ++i, dest += 1 + DB_CLE_TAILLE_MAX)
        dest[0] = partie_lire(ctx, k->p[i], o, dest + 1) ? 1 : 0;
}

int db_cle_comparer_lues(db_contexte* ctx, const db_cle* k, const uint8_t* a, const uint8_t* b)
{
    for (uint32_t i = 0; i < k->nb; ++i, a += 1 + DB_CLE_TAILLE_MAX, b += 1 + DB_CLE_TAILLE_MAX) {
        const db_cle_partie& p = k->p[i];
        int r;
        if (a[0] != b[0]) r = int(a[0]) - int(b[0]);
        else if (!a[0]) r = 0;
        else r = signe(db_type_compare_ordre(ctx, p.type, a + 1, b + 1));
        if (r) return p.a2z ? r : -r;
    }
    return 0;
}

uint32_t db_index_position(db_contexte* ctx, db_objet index, db_objet vec, db_objet e, bool* egal, bool* manquant)
{
    db_cle k;
    db_cle_preparer(ctx, index, 0, e, nullptr, &k);
    if (manquant) *manquant = k.manquant;
    acces a = acceder(ctx, vec);
    int r = -1;
    code_cle code;
    /* A copy in step finds the end as well as any place, proved at the same cost. */
    copie_cles* c = copie_de(ctx->tas, a.rec);
    if (c && c->valide && c->nb() == a.nb && conforme(*c, codage_de(ctx, index, k))) {
        uint32_t i = borne_copiee(ctx, c, a, &k, &r, &code);
        if (i != DB_FIN) {
            if (egal) *egal = r == 0;
            derniere_poser(ctx, a.rec, i, k, &code);
            return i;
        }
    }
    if (a.nb) {
        /* Loads and imports mostly add members in key order: a key above
        ** the last member's goes at the end at the cost of one comparison. */
        db_tri_arg arg{ctx->ctx, ctx, a.rec, &k};
        db_objet x = a.lire(a.nb - 1), rien = 0;
        if (db_find_in_index_cmp(&rien, &x, &arg) > 0) {
            if (egal) *egal = false;
            derniere_poser(ctx, a.rec, a.nb, k);
            return a.nb;
        }
        if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
    }
    c = copie_pour(ctx, index, a, k);
    uint32_t i = borne_copiee(ctx, c, a, &k, &r, &code);
    bool copiee = i != DB_FIN;
    if (i == DB_FIN) {
        i = borne(ctx, a, &k, DOIGT_INSERTION);
        copie_crediter(ctx->tas, a.rec, a.nb);
        r = -1;
        if (i < a.nb) {
            db_tri_arg arg{ctx->ctx, ctx, a.rec, &k};
            db_objet x = a.lire(i), rien = 0;
            r = db_find_in_index_cmp(&rien, &x, &arg);
        }
    }
    if (egal) *egal = r == 0;
    derniere_poser(ctx, a.rec, i, k, copiee ? &code : nullptr);
    return i;
}

/* e's place: the member itself, next to where the last removal took
** place, is proof enough without reading a key (a walk in key order, its
** undo, its redo); otherwise the copy's place of e's key, or one bisection
** to the first member of e's key, then along the run: the upper end needs
** no bisection of its own, since the run ends at the first member of
** another key.  `a` reads the collection. */
namespace {

uint32_t membre_dans(db_contexte* ctx, db_objet index, acces& a, db_objet e)
{
    doigt* d = a.rec ? &doigts[DOIGT_RETRAIT][a.rec % NB_DOIGTS] : nullptr;
    bool connu = d && d->tas == ctx->tas && d->rec == a.rec && d->pos <= a.nb;
    auto poser = [&](uint32_t j) {
        if (d) *d = doigt{ctx->tas, a.rec, j, connu && j + 1 >= d->pos && j <= d->pos + 1};
        return j;
    };
    if (connu && d->bon)
        for (uint32_t j = d->pos > 0 ? d->pos - 1 : 0; j <= d->pos + 1 && j < a.nb; ++j)
            if (a.lire(j) == e) return poser(j);
    db_cle k;
    db_cle_preparer(ctx, index, 0, e, nullptr, &k);
    copie_cles* c = copie_pour(ctx, index, a, k);
    if (c) {
        /* The member itself among those the copy gives its key proves its place. */
        situation s = c->situer(k.p[0].valeur);
        if (s.lo < a.nb && a.lire(s.lo) == e) return poser(s.lo);
        if (s.hi == s.lo) s.hi = c->borne(s.code, true);
        for (uint32_t j = s.lo + 1; j < s.hi && j < a.nb; ++j)
            if (a.lire(j) == e) return poser(j);
    }
    int r = -1;
    uint32_t i = borne_copiee(ctx, c, a, &k, &r);
    if (i == DB_FIN) {
        i = borne(ctx, a, &k, DOIGT_RETRAIT);
        copie_crediter(ctx->tas, a.rec, a.nb);
    } else {
        poser(i);
    }
    db_tri_arg arg{ctx->ctx, ctx, a.rec, &k};
    db_objet rien = 0;
    for (; i < a.nb; ++i) {
        db_objet x = a.lire(i);
        if (x == e) return i;
        if (db_find_in_index_cmp(&rien, &x, &arg) != 0) break;
        if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
    }
    return DB_FIN;
}

} // namespace

uint32_t db_index_membre(db_contexte* ctx, db_objet index, db_objet vec, db_objet e)
{
    acces a = acceder(ctx, vec);
    return membre_dans(ctx, index, a, e);
}

uint32_t db_index_chercher(db_contexte* ctx, db_objet index, db_objet vec, uint32_t debut, const void* const* cle)
{
    db_statut_k statut(ctx);
    db_cle k;
    db_cle_preparer(ctx, index, 1, 0, cle, &k);
    acces a = acceder(ctx, vec);
    int r = -1;
    uint32_t i = borne_copiee(ctx, copie_pour(ctx, index, a, k), a, &k, &r);
    bool compare = i != DB_FIN && i >= debut;
    if (i == DB_FIN) {
        i = borne(ctx, a, &k);
        copie_crediter(ctx->tas, a.rec, a.nb);
    }
    if (i < debut) i = debut;
    uint32_t trouve = DB_FIN;
    if (i < a.nb) {
        if (!compare) {
            db_tri_arg arg{ctx->ctx, ctx, a.rec, &k};
            db_objet x = a.lire(i), rien = 0;
            r = db_find_in_index_cmp(&rien, &x, &arg);
        }
        if (r == 0) trouve = i;
    }
    return trouve;
}

db_objet db_index_copie_avant(db_contexte* ctx, db_objet index, db_objet vec)
{
    /* An index known not to be copied has no copy to follow. */
    const codage& c = codages[index % 256];
    if (c.tas == ctx->tas && c.index == index && !c.codable) return 0;
    return record_de(ctx, vec);
}

void db_index_copie_ajout(db_contexte* ctx, db_objet vec, uint32_t pos)
{
    if (derniere.tas != ctx->tas || derniere.pos != pos) {
        if (copie_cles* c = copie_de(ctx->tas, record_de(ctx, vec))) c->vider();
        return;
    }
    copie_suivre(ctx, derniere.rec, vec, pos, derniere.presente ? derniere.valeur : nullptr, true,
                 derniere.code_connu ? &derniere.code : nullptr);
}

void db_index_copie_retrait(db_contexte* ctx, db_objet avant, db_objet vec, uint32_t pos)
{
    if (!avant) return;
    copie_suivre(ctx, avant, vec, pos, nullptr, false);
}

uint32_t db_index_copies_verifier(db_contexte* ctx, uint32_t* fausses)
{
    uint32_t en_phase = 0;
    *fausses = 0;
    for (copie_cles& c : copies) {
        if (c.tas != ctx->tas || !c.valide || !db_est_objet(ctx, c.rec) || !db_est_objet(ctx, c.index)) continue;
        acces a = acceder(ctx, c.rec);
        if (a.nb != c.nb()) continue;
        ++en_phase;
        db_cle k;
        db_cle_preparer(ctx, c.index, 1, 0, nullptr, &k);
        for (uint32_t i = 0; i < a.nb; ++i) {
            uint8_t v[DB_CLE_TAILLE_MAX] = {};
            bool present = partie_lire(ctx, k.p[0], a.lire(i), v);
            a = acceder(ctx, c.rec);
            if (c.comparer_codes(c.coder_cle(present ? v : nullptr), c.code_a(i)) != 0) {
                ++*fausses;
                break;
            }
        }
    }
    return en_phase;
}

/* ---- runs of equal keys ---- */

void db_runs_maj(db_contexte* ctx, db_objet coll, uint32_t i, uint32_t op)
{
    if (!est_vsvec(ctx, coll)) return;
    db_objet tete = db_dob(ctx, coll)->hvob;
    db_objet runs = runs_de(ctx, tete);
    std::vector<run> v;
    if (runs) {
        uint32_t n = db_vec_get_nb(ctx, runs);
        v.resize(n);
        if (n) db_vec_lire(ctx, runs, 0, n, v.data());
    }
    bool change = false;
    auto contient = [&](const run& r) { return r.premier <= i && i <= r.dernier; };
    if (op == DB_RUN_INSERTION) {
        for (run& r : v)
            if (r.premier >= i) ++r.premier, ++r.dernier, change = true;
    } else if (op == DB_RUN_DOUBLON) {
        bool trouve = false;
        for (run& r : v) {
            if (contient(r)) ++r.dernier, trouve = true;
            else if (r.premier > i) ++r.premier, ++r.dernier;
        }
        if (!trouve) v.push_back({i, i + 1});
        change = true;
    } else {
        for (size_t j = 0; j < v.size();) {
            run& r = v[j];
            if (contient(r)) {
                --r.dernier;
                change = true;
                if (r.dernier <= r.premier) {
                    v.erase(v.begin() + long(j));
                    continue;
                }
            } else if (r.premier > i) {
                --r.premier, --r.dernier;
                change = true;
            }
            ++j;
        }
    }
    if (!change) return;
    if (v.empty() && runs && ctx->trans_courante == ctx->trans_racine) {
        /* Outside any transaction nothing can bring the runs back: the
        ** vector goes with the last one. */
        db_brut<db_corps_vsvec>(ctx, tete)->hvec_duplicates = 0;
        db_obj_release(ctx, runs);
        return;
    }
    if (v.empty() && !runs) return;
    if (!runs) runs = runs_creer(ctx, tete);
    uint32_t n = db_vec_get_nb(ctx, runs);
    db_vec_splice(ctx, runs, 0, n, v.data(), uint32_t(v.size()));
}

void db_runs_poser(db_contexte* ctx, db_objet coll, const std::vector<std::pair<uint32_t, uint32_t>>& r)
{
    if (r.empty() || !est_vsvec(ctx, coll)) return;
    db_objet tete = db_dob(ctx, coll)->hvob;
    db_objet runs = runs_de(ctx, tete);
    if (!runs) runs = runs_creer(ctx, tete);
    std::vector<run> v;
    v.reserve(r.size());
    for (auto [premier, dernier] : r) v.push_back({premier, dernier});
    uint32_t n = db_vec_get_nb(ctx, runs);
    db_vec_splice(ctx, runs, 0, n, v.data(), uint32_t(v.size()));
}

/* ---- key slots that change ---- */

namespace {

/* Key part `p` of a key slot, when an ordered collection uses it. */
bool partie_lire(db_contexte* ctx, db_objet p, db_index_partie* r)
{
    db_objet index = db_rec<db_corps_index_slot>(ctx, p)->hindex;
    if (!index) return false;
    auto* ix = db_rec<db_corps_index>(ctx, index);
    db_objet lien1 = ix->hslot_link_1, collection = ix->hslot_link_n;
    if (!lien1 || !collection) return false;
    *r = {lien1, collection, db_rec<db_corps_slot>(ctx, collection)->hclass, ix->duplicate};
    return true;
}

/* A walk that rewrites the members' keys in key order (every table of a
** schema renamed) reads, as a neighbour, the member after the one it keeps
** in place, then writes that one: on a heap the caches do not hold, each
** is met cold, its entry, its head, its record and its key's text one miss
** after another.  The members a few places on are brought in by stages, a
** stage a step, so that each step's hints find the previous step's warm:
** ids[k] is the member k places on, the way the walk goes.  `champ`: where
** the key's value lies in a record, when it is read as stored and is a
** handle (a text's); ~0u otherwise.  Hints only. */
void membres_devancer(db_contexte* ctx, const db_objet (&ids)[7], uint32_t champ)
{
    const mo_tas* tas = ctx->tas;
    /* The record of member v, when alone in its ring (the base state, which
    ** the walk reads before it writes); 0 otherwise. */
    auto record = [tas](db_objet v) -> db_objet {
        if (!mo_est_vivant(tas, v) || mo_taille(tas, v) < sizeof(db_corps_dob)) return 0;
        const auto* d = static_cast<const db_corps_dob*>(mo_data(tas, v));
        return d->hnext_in_vob == v ? d->hlob : 0;
    };
    /* The key's handle in member v's record, 0 when not known. */
    auto poignee = [&](db_objet v) -> hmem {
        db_objet r = record(v);
        if (!r || !mo_est_vivant(tas, r) || mo_taille(tas, r) < champ + sizeof(hmem)) return 0;
        hmem h;
        std::memcpy(&h, static_cast<const char*>(mo_data(tas, r)) + champ, sizeof h);
        return h;
    };
    mo_prefetch_entree(tas, ids[6]);
    mo_prefetch_data(tas, ids[5], sizeof(db_corps_dob));
    /* Writing a member takes its read lock: a list push that writes its back link. */
    mo_prefetch_precedent(tas, offsetof(db_corps_vob, htrans_rlock), ids[5]);
    mo_prefetch_entree(tas, record(ids[4]));
    mo_prefetch_data(tas, record(ids[3]), ~0u);
    if (champ == ~0u) return;
    mm_devancer_entree(poignee(ids[2]));
    mm_devancer_debut(poignee(ids[1]));
}

/* The last member kept in place, for the walk's way (`sens`, 1 or -1 when
** the step before it was the member next to it), and the members k places
** on that way (ids[k], 0 past either end): each step reads one of them
** anew.  Hints: they go stale, to no harm, when the collection changes. */
struct derniere_garde_t {
    const mo_tas* tas;
    db_objet rec;
    uint32_t pos;
    int sens;
    db_objet ids[7];
};
derniere_garde_t derniere_garde{};

/* Hints for the members ahead of `pos` in collection `a`, whose key is
** the value of `slot` as stored (0: read another way).  Out of line: the
** write that keeps its member in place is the path of every key rewrite. */
[[gnu::noinline]] void garde_devancer(db_contexte* ctx, acces& a, uint32_t pos, db_objet slot)
{
    derniere_garde_t& g = derniere_garde;
    int sens = 0;
    if (g.tas == ctx->tas && g.rec == a.rec) sens = pos == g.pos + 1 ? 1 : pos + 1 == g.pos ? -1 : 0;
    bool suite = sens && sens == g.sens;
    g.tas = ctx->tas;
    g.rec = a.rec;
    g.pos = pos;
    g.sens = sens;
    if (!sens) return;
    auto lire = [&](uint32_t k) -> db_objet {
        int64_t i = int64_t(pos) + sens * int64_t(k);
        return i >= 0 && i < int64_t(a.nb) ? a.lire(uint32_t(i)) : 0;
    };
    if (suite) {
        for (uint32_t k = 1; k < 6; ++k) g.ids[k] = g.ids[k + 1];
        g.ids[6] = lire(6);
    } else {
        for (uint32_t k = 1; k <= 6; ++k) g.ids[k] = lire(k);
    }
    uint32_t champ = ~0u;
    if (slot) {
        const auto* cs = db_rec<db_corps_slot_base>(ctx, slot);
        if (cs->length == sizeof(hmem)) champ = uint32_t(cs->offset);
    }
    membres_devancer(ctx, g.ids, champ);
}

/* Member e of p's collection, whose key slot `slot` is about to take the
** value `nouveau` (the slot's `longueur` bytes; null: none): when its new
** key sorts strictly between its neighbours' (and, where runs of equal keys
** are kept, its old one too), its place does not change and no run does,
** so that taking it out and putting it back would rewrite the collection (a new
** version of it, in a transaction) for nothing.  It stays, and the copy of
** the collection's keys, if any, takes the new code in place.  False sends
** the member the general way. */
bool garder_place(db_contexte* ctx, const db_index_partie& p, db_objet slot, db_objet proprietaire, db_objet e,
                  const void* nouveau, uint32_t longueur, int present)
{
    if (!nouveau || longueur > DB_CLE_TAILLE_MAX) return false;
    if (db_rec<db_corps_slot_base>(ctx, slot)->status & DB_SS_HOOK_LIRE) return false;
    /* Finding the place reads the member's key and its neighbours': a key
    ** search, which read-locks none of them (a neighbour renamed by another
    ** session is no conflict); only the collection itself is locked, below. */
    std::optional<db_statut_k> recherche;
    recherche.emplace(ctx);
    /* Most first writes of a key come after the member's link: a member
    ** without the old value (before every one that has it) moves.  The
    ** writer tells, when it has read the old value's presence already. */
    if (present < 0) {
        uint8_t ancien[DB_CLE_TAILLE_MAX];
        present = db_slot_get(ctx, slot, e, ancien) != 0;
    }
    if (!present) return false;
    const db_pfns* t = db_slot_table(ctx, p.collection);
    if (t->nb_pfn <= 22 || t->pfn[22] != db_slln_del) return false;
    db_objet index = db_rec<db_corps_slot_link_n>(ctx, p.collection)->hindex;
    db_objet coll = 0;
    if (!index || !db_slot_get(ctx, p.collection, proprietaire, &coll) || !coll || !db_est_objet(ctx, coll)) return false;
    if (db_est_delta(ctx, coll) && !db_dob_charge(db_dob(ctx, coll))) return false;
    db_index_differe_regler(ctx, coll);
    db_cle k;
    db_cle_preparer(ctx, index, 0, e, nullptr, &k);
    if (k.manquant) return false;
    constexpr uint32_t LARGEUR_MAX = DB_CLE_NB_MAX * (1 + DB_CLE_TAILLE_MAX);
    uint8_t vieux[LARGEUR_MAX], neuf[LARGEUR_MAX], voisin[LARGEUR_MAX];
    /* The member's key as db_cle_lire reads it: the preparation has just
    ** read each part into a zeroed buffer, and a part read is its value. */
    for (uint32_t i = 0; i < k.nb; ++i) {
        uint8_t* v = vieux + i * (1 + DB_CLE_TAILLE_MAX);
        v[0] = k.p[i].valeur ? 1 : 0;
        std::memcpy(v + 1, k.p[i].tampon, DB_CLE_TAILLE_MAX);
    }
    std::memcpy(neuf, vieux, db_cle_largeur(&k));
    bool ecrite = false;
    for (uint32_t i = 0; i < k.nb; ++i) {
        if (k.p[i].slot != slot) continue;
        /* Read as written only by the stored-slot read; an old value
        ** missing may have left the member out of the collection. */
        uint8_t* v = neuf + i * (1 + DB_CLE_TAILLE_MAX);
        if (!k.p[i].direct || !v[0]) return false;
        std::memset(v + 1, 0, DB_CLE_TAILLE_MAX);
        std::memcpy(v + 1, nouveau, longueur);
        ecrite = true;
    }
    if (!ecrite) return false;
    acces a = acceder(ctx, coll);
    uint32_t pos = membre_dans(ctx, index, a, e);
    if (pos == DB_FIN || pos >= a.nb) return false;
    if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
    /* An undo or a redo of renames in key order walks the same way, and
    ** meets the members ahead as cold as the rename did. */
    if (mo_devancer_utile(ctx->tas))
        garde_devancer(ctx, a, pos, k.nb == 1 && k.p[0].direct ? slot : 0);
    /* Without runs, an old key equal to a neighbour's matters not: the new
    ** one, strictly between, is put back where the member was.  With runs,
    ** both keys lie strictly between when the lower of them lies above the
    ** neighbour before and the higher below the one after: the old and new
    ** keys are compared once, and each neighbour once. */
    bool runs = db_rec<db_corps_index>(ctx, index)->duplicate & DB_IX_DOUBLONS;
    const uint8_t *bas = neuf, *haut = neuf;
    if (runs && (pos > 0 || pos + 1 < a.nb)) {
        if (db_cle_comparer_lues(ctx, &k, neuf, vieux) < 0) haut = vieux;
        else bas = vieux;
    }
    if (pos > 0) {
        db_cle_lire(ctx, &k, a.lire(pos - 1), voisin);
        if (db_cle_comparer_lues(ctx, &k, voisin, bas) >= 0) return false;
        /* Reads do not move the collection; its elements are seen again all the same. */
        if (a.direct) db_vec_voir(ctx, a.rec, &a.vue);
    }
    if (pos + 1 < a.nb) {
        db_cle_lire(ctx, &k, a.lire(pos + 1), voisin);
        if (db_cle_comparer_lues(ctx, &k, haut, voisin) >= 0) return false;
    }
    /* The member stays on what the collection holds now: read, not written,
    ** so that a sibling that changes it and stops first is seen. */
    recherche.reset();
    if (db_est_delta(ctx, coll)) db_verrou_lecture(ctx, coll);
    /* The copy is the record's, shared by every level: an undo or a cancel
    ** that puts the old key back leaves the new code in it, which the first
    ** find after proves wrong against the members, and drops. */
    if (copie_cles* c = copie_de(ctx->tas, a.rec); c && c->valide) {
        if (c->nb() == a.nb && k.nb == 1 && conforme(*c, codage_de(ctx, index, k))) c->remplacer(pos, c->coder_cle(neuf + 1));
        else c->vider();
    }
    return true;
}

/* True when `record`, the record the write goes to (the member as the
** transaction sees it), surely holds no owner in the link slot `lien1`,
** read there as the stored-slot read reads it without finding the record
** again.  False when an owner may be there, or the slot is read another
** way: the read decides. */
bool sans_proprietaire(db_contexte* ctx, db_objet lien1, const mo_bloc* record)
{
    if (!record) return false;
    const db_pfns* ts = db_slot_table(ctx, lien1);
    if (ts->nb_pfn <= 19 || ts->pfn[19] != db_sltb_get) return false;
    const auto* c = db_rec<db_corps_slot_base>(ctx, lien1);
    if ((c->status & DB_SS_HOOK_LIRE) || c->length != sizeof(db_objet) ||
        uint32_t(c->offset) + c->length > (record->taille >> 8))
        return false;
    const auto* data = static_cast<const uint8_t*>(record->data);
    if (!db_lire32(data + c->offset, 0)) return true;
    const db_pfns* t = db_tables[record->user];
    return (t->flags & DB_PF_BITS) && !((data + t->offset_bits)[c->sequence >> 3] >> (c->sequence & 7) & 1);
}

/* Takes obj out of the collection of one key part; `identite` is read on
** the first member that has to leave.  Most writes find the object in no
** collection yet (a new occurrence takes its values before its links):
** that is seen in `record`, when the caller has it, at little cost. */
void partie_retirer(db_contexte* ctx, const db_index_partie& p, db_objet obj, uint16_t st, db_objet* identite,
                    std::vector<std::pair<db_objet, db_objet>>* r, db_objet slot, const void* nouveau, uint32_t longueur,
                    const mo_bloc* record, int present)
{
    if (sans_proprietaire(ctx, p.lien1, record)) return;
    db_objet proprietaire = 0;
    if (!db_slot_get(ctx, p.lien1, obj, &proprietaire) || !proprietaire) return;
    if ((st & DB_TS_CHARGEMENT) && db_est_delta(ctx, proprietaire)) {
        db_objet v = db_version_visible(ctx, db_dob(ctx, proprietaire)->hvob, ctx->trans_courante);
        if (!v || !db_dob_charge(db_dob(ctx, v)) || db_dob(ctx, v)->status == DB_DOB_DETRUIT) return;
    }
    if ((p.duplicate & DB_IX_CLASSE) && !db_class_is_a(ctx, db_obj_classe(ctx, proprietaire), p.classe)) return;
    if (std::find(r->begin(), r->end(), std::pair{p.collection, proprietaire}) != r->end()) return;
    if (!*identite) *identite = db_objet(db_obj_get_rel(ctx, obj, 4));
    if (!(st & DB_TS_CHARGEMENT) && garder_place(ctx, p, slot, proprietaire, *identite, nouveau, longueur, present))
        return;
    if (db_slot_vdel(ctx, p.collection, proprietaire, identite)) r->push_back({p.collection, proprietaire});
}

} // namespace

void db_index_parties_lire(db_contexte* ctx, db_objet slot, std::vector<db_index_partie>* r)
{
    db_elements parts;
    db_vec_elements_courts(ctx, db_rec<db_corps_slot>(ctx, slot)->hvec_index_slot, &parts);
    r->clear();
    db_index_partie x;
    for (db_objet p : parts)
        if (partie_lire(ctx, p, &x)) r->push_back(x);
}

void db_index_retirer(db_contexte* ctx, db_objet slot, db_objet obj, std::vector<std::pair<db_objet, db_objet>>* r,
                      const void* nouveau, uint32_t longueur, const mo_bloc* record, int present)
{
    db_objet identite = 0;
    uint16_t st = db_tr(ctx, ctx->trans_courante)->status;
    if (const std::vector<db_index_partie>* parts = db_index_differe_parties(ctx, slot)) {
        /* By value: the engine calls may grow the table the parts live in. */
        for (size_t i = 0; i < parts->size(); ++i) partie_retirer(ctx, db_index_partie((*parts)[i]), obj, st, &identite, r, slot, nouveau, longueur,
                           record, present);
        return;
    }
    /* Outside a load, every write of a key value comes here: the parts are
    ** read in place, with nothing allocated. */
    db_elements parts;
    db_vec_elements_courts(ctx, db_rec<db_corps_slot>(ctx, slot)->hvec_index_slot, &parts);
    db_index_partie x;
    for (db_objet p : parts)
        if (partie_lire(ctx, p, &x))
            partie_retirer(ctx, x, obj, st, &identite, r, slot, nouveau, longueur, record, present);
}

void db_index_remettre(db_contexte* ctx, db_objet obj, const std::vector<std::pair<db_objet, db_objet>>& r)
{
    db_objet identite = db_objet(db_obj_get_rel(ctx, obj, 4));
    for (auto [collection, proprietaire] : r) db_membre_ajouter(ctx, collection, proprietaire, &identite);
}

/* ---- the key as text (handler 19 of INDEX) ---- */

DB_HANDLER(db_index_texte)
{
    db_objet o = db_objet((*a)[0]);
    char* buf = reinterpret_cast<char*>((*a)[1]);
    uint32_t len = uint32_t((*a)[2]);
    if (!len) return 0;
    buf[0] = 0;
    size_t n = 0;
    char txt[300];
    auto* ix = db_rec<db_corps_index>(ctx, obj);
    db_objet lien1 = ix->hslot_link_1, proprietaire = 0;
    if (lien1 && db_slot_get(ctx, lien1, o, &proprietaire) && proprietaire) {
        db_obj_to_str(ctx, proprietaire, txt, sizeof txt, nullptr);
        ecrire(buf, len, &n, txt);
    } else {
        ecrire(buf, len, &n, "NULL");
    }
    std::vector<db_objet> parts;
    db_vec_elements(ctx, db_rec<db_corps_index>(ctx, obj)->hvec_index_slot, &parts);
    bool premier = true;
    for (db_objet p : parts) {
        if (n + 2 > len) break;
        ecrire(buf, len, &n, premier ? "; " : ", ");
        premier = false;
        db_objet s = db_rec<db_corps_index_slot>(ctx, p)->hslot;
        uint8_t v[DB_CLE_TAILLE_MAX] = {};
        if (db_slot_get(ctx, s, o, v)) {
            db_obj_to_str(ctx, db_rec<db_corps_slot>(ctx, s)->htype, txt, sizeof txt, v);
            ecrire(buf, len, &n, txt);
        } else {
            ecrire(buf, len, &n, "NULL");
        }
    }
    return 0;
}

/* ---- enumerator of a link collection: find by key, re-sort ---- */

namespace {

#pragma pack(push, 4)
struct ix_propre {
    db_objet interne;     /* the walk of the collection or of its sorted copy */
    db_objet slot;
    db_objet vec;
    db_objet ordre;       /* the key list of a re-sort ({slot, a2z} pairs), a PVEC, or 0 */
};
#pragma pack(pop)

uint16_t ix_suivant(db_contexte* ctx, db_objet e)
{
    db_objet interne = db_enum_propre<ix_propre>(ctx, e)->interne;
    if (!interne) return 0;
    uint16_t r = db_enum_suivant(ctx, interne);
    db_enum_corps* c = db_enum_c(ctx, e);
    db_enum_poser_etat(c, r ? 1u : uint32_t(DB_ENUM_FINI));
    c->position = db_enum_position(ctx, interne);
    return r;
}

void ix_fin(db_contexte* ctx, db_objet e)
{
    auto* p = db_enum_propre<ix_propre>(ctx, e);
    db_objet interne = p->interne, ordre = p->ordre;
    p->interne = p->ordre = 0;
    if (interne) db_enum_fin(ctx, interne);
    if (ordre && db_est_objet(ctx, ordre)) db_obj_release(ctx, ordre);
}

/* A descriptor over an explicit key list (pairs {slot, a2z}). */
void cle_de_liste(db_contexte* ctx, db_objet ordre, uint16_t mode, const void* const* valeurs, db_cle* k)
{
    k->ctx = ctx;
    k->mode = mode;
    k->nb = 0;
    k->manquant = 0;
    std::vector<db_objet> paires;
    db_vec_elements(ctx, ordre, &paires);
    for (size_t i = 0; i + 1 < paires.size() && k->nb < DB_CLE_NB_MAX; i += 2) {
        db_cle_partie& r = k->p[k->nb];
        r.slot = paires[i];
        r.a2z = uint16_t(paires[i + 1]);
        r.type = db_rec<db_corps_slot>(ctx, r.slot)->htype;
        partie_resoudre(ctx, &r);
        r.valeur = mode == 1 && valeurs ? valeurs[k->nb] : nullptr;
        ++k->nb;
    }
}

uint16_t ix_find(db_contexte* ctx, db_objet e, const void* cle, uint32_t* resultat)
{
    auto* p = db_enum_propre<ix_propre>(ctx, e);
    db_objet ordre = p->ordre, slot = p->slot, vec = p->vec;
    db_objet cible = ordre ? db_enum_c(ctx, e)->objet : vec;
    auto valeurs = static_cast<const void* const*>(cle);
    uint32_t i = DB_FIN;
    if (ordre) {
        db_cle k;
        cle_de_liste(ctx, ordre, 1, valeurs, &k);
        uint32_t lo = borne(ctx, cible, &k);
        acces a = acceder(ctx, cible);
        if (lo < a.nb) {
            db_tri_arg arg{ctx->ctx, ctx, a.rec, &k};
            db_objet x = a.lire(lo), rien = 0;
            if (db_find_in_index_cmp(&rien, &x, &arg) == 0) i = lo;
        }
    } else if (db_objet index = db_rec<db_corps_slot_link_n>(ctx, slot)->hindex) {
        i = db_index_chercher(ctx, index, vec, 0, valeurs);
    }
    if (resultat) *resultat = i;
    return i != DB_FIN;
}

/* Re-sort: a sorted copy of the collection by the list of {slot, a2z}
** pairs at `cle` (ended by a null slot), walked from its start. */
void ix_ordre(db_contexte* ctx, db_objet e, db_arg cle)
{
    auto* paires = reinterpret_cast<const db_objet*>(cle);
    db_objet ordre = db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 3);
    for (uint32_t i = 0; paires && paires[i] && i < 2 * DB_CLE_NB_MAX; i += 2) {
        db_objet deux[2] = {paires[i], paires[i + 1]};
        db_vec_splice(ctx, ordre, DB_FIN, 0, deux, 2);
    }
    auto* p = db_enum_propre<ix_propre>(ctx, e);
    db_objet vec = p->vec, interne = p->interne, ancien = p->ordre;
    p->interne = 0;
    p->ordre = ordre;
    if (interne) db_enum_fin(ctx, interne);
    if (ancien && db_est_objet(ctx, ancien)) db_obj_release(ctx, ancien);
    std::vector<db_objet> membres;
    db_vec_elements(ctx, vec, &membres);
    /* A paged vector: a collection may hold more than a plain vector can. */
    db_objet copie = db_new(ctx, ctx->classes[DBC_PBVEC], 4, 3, 8);
    if (!membres.empty()) db_vec_splice(ctx, copie, 0, 0, membres.data(), uint32_t(membres.size()));
    db_cle k;
    cle_de_liste(ctx, ordre, 2, nullptr, &k);
    db_vec_sort(ctx, copie, db_find_in_index_cmp, &k);
    db_enum_corps* c = db_enum_c(ctx, e);
    c->objet = copie;
    c->cle_ordre = cle ? cle : 1;
    void* sortie = c->sortie;
    db_objet nouveau = db_vec_enum_depuis(ctx, copie, sortie, 0, 0);
    db_enum_propre<ix_propre>(ctx, e)->interne = nouveau;
    db_enum_poser_etat(db_enum_c(ctx, e), 0);
}

} // namespace

db_objet db_index_enum_creer(db_contexte* ctx, db_objet slot, db_objet vec, void* sortie, uint32_t depuis)
{
    db_objet interne = db_vec_enum_depuis(ctx, vec, sortie, depuis, 0);
    db_objet e = db_enum_creer(ctx, sizeof(ix_propre), ix_suivant, ix_fin, sortie);
    auto* p = db_enum_propre<ix_propre>(ctx, e);
    p->interne = interne;
    p->slot = slot;
    p->vec = vec;
    p->ordre = 0;
    db_enum_corps* c = db_enum_c(ctx, e);
    c->objet = vec;
    c->find = ix_find;
    c->set_ordre = ix_ordre;
    c->position = 0xFFFFFFFF;
    return e;
}
