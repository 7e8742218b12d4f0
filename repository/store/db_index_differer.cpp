/*
** repository/store/db_index_differer.cpp  --  indexes built once at the end of a load
**
** A repository image fills some 100,000 link collections whose keys (stamps
** compared byte by byte, names) come in no useful order, so that one
** insertion at a time is a binary search and a move of the tail for every
** member: quadratic in the largest collections.  During a load a member for
** a collection that was empty is appended instead, and the collection is
** sorted once when the load ends.  The result is the one insertions would
** have left: an insertion goes before the members of equal key, so equal
** keys end in the reverse order of their arrival (a stable sort of the
** arrivals reversed); a run of equal keys is made for each key held twice,
** in the order the runs would have been opened (when a key's second member
** arrived), except for keys that open no run (a missing key part under an
** index that says so).  Most collections take their members in key order
** already (a table's columns by sequence): those are checked, not sorted.
** What would make the outcome differ is not deferred: a collection that
** held members before, a member that opens no run (not light), a
** collection read by key or losing a member (sorted there and then, and
** one insertion at a time afterwards), another transaction.
**
** A load writes the same few kinds of link over and over: where a link
** through one end to a partner of one class lands on the other side (the
** end, its slots that take the class) is kept here too, for the load's
** length, so that each write does not look for it again; and so are the
** key parts each key slot is in, which every write of a key value reads.
**
** The pending collections hang from the database's heap in a list of this
** file: the engine runs on one thread, and the list is empty but during a
** load, so the test on every insertion is one branch.
**
** Interface (db_modele.h):  db_index_differer, db_index_differes_finir,
**                           db_index_differes_abandonner, db_index_differe_nb
** Interface (store_int.h):  db_index_differe_ajouter, db_index_differe_regler,
**                           db_index_differe_plan, db_index_differe_parties,
**                           db_index_differe_parties_oublier
*/
#include "repository/store/meta_lier.h"
#include "repository/store/store_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

struct differe {
    db_objet coll;
    db_objet index;
    bool regle;                     /* sorted: insertions go one at a time again */
    bool doublons;                  /* the index keeps runs of equal keys */
    /* Members appended while deferred: the vector holds them in the order
    ** they came, and is read once at the sort rather than each member also
    ** kept here (some 150,000 in a large reverse). */
    uint32_t nb_arrivees;
};

/* A member of a collection being sorted. */
struct membre {
    db_objet e;
    uint32_t rang;
    uint32_t cle;    /* where its key is in `cles` (and in `normes`) */
    uint64_t tete;   /* the first eight bytes of its rewritten key */
};

/* What a sort works in, kept from one collection to the next of a load:
** some 20,000 collections of a few members each are sorted at its end, and
** their work arrays cost more to allocate than to fill. */
struct brouillon {
    std::vector<membre> m;
    std::vector<uint8_t> cles, normes, egal;
    std::vector<db_objet> arrivees, elems;

    /* Member by member: std::swap's moves through a temporary cost more. */
    friend void swap(brouillon& a, brouillon& b) noexcept
    {
        a.m.swap(b.m);
        a.cles.swap(b.cles);
        a.normes.swap(b.normes);
        a.egal.swap(b.egal);
        a.arrivees.swap(b.arrivees);
        a.elems.swap(b.elems);
    }
};

struct differes {
    const mo_tas* tas;
    db_objet trans;
    std::vector<differe> liste;
    /* By collection handle, its place in `liste` + 1: handles are the heap's
    ** dense entry numbers, and every member of a load looks its collection up. */
    std::vector<uint32_t> ou;
    /* By {end, partner class}: where a link write lands on the other side.
    ** A load writes the same pair many times in a row: the last one found
    ** is kept (nodes do not move, and no plan goes before the list). */
    std::unordered_map<uint64_t, db_lien_plan> plans;
    uint64_t cle_derniere = ~uint64_t(0);
    db_lien_plan* plan_dernier = nullptr;
    /* By key slot: the key parts it is in. */
    std::unordered_map<db_objet, std::vector<db_index_partie>> parties;
    brouillon b;
};

/* Constant-initialised (an empty vector), so that every insertion's test
** of it during a load is a load and a compare, with no guard to check. */
constinit std::vector<std::unique_ptr<differes>> les_differes;


differes* de(const db_contexte* ctx)
{
    auto& r = les_differes;
    for (auto& d : r)
        if (d->tas == ctx->tas) return d.get();
    return nullptr;
}

void oublier(const db_contexte* ctx)
{
    auto& r = les_differes;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const auto& d) { return d->tas == ctx->tas; }), r.end());
}

bool doublons(db_contexte* ctx, db_objet index) { return db_rec<db_corps_index>(ctx, index)->duplicate & DB_IX_DOUBLONS; }

bool leger(db_contexte* ctx, db_objet e)
{
    db_objet c = db_obj_classe(ctx, e);
    return c && (db_classe_corps(ctx, c)->status & DB_CS_LEGER);
}

/* The key parts' order comparisons, each worked out once per collection
** rather than found and dispatched on every comparison, and the texts of
** parts ordered as texts with letter case folded read once per member
** rather than twice per comparison; the same results as
** db_cle_comparer_lues. */
struct comparaisons {
    db_pfn fn[DB_CLE_NB_MAX];
    bool resolu[DB_CLE_NB_MAX] = {};
    meta_ordre ordre[DB_CLE_NB_MAX];
    uint32_t nb_textes = 0;
    /* By member's key place and text part: the text its value holds. */
    std::vector<const char*> textes;
    /* Each held apart, so that what a text points at never moves; and
    ** nothing allocated when no text needs copying, as for most keys. */
    std::vector<std::unique_ptr<std::string>> copies;

    comparaisons(db_contexte* ctx, const db_cle& k)
    {
        for (uint32_t i = 0; i < k.nb; ++i) {
            db_pfns* t = db_classe_pfns(ctx, k.p[i].type);
            fn[i] = !t ? nullptr : DB_PFN_COMPARE_ORDRE < t->nb_pfn ? t->pfn[DB_PFN_COMPARE_ORDRE] : db_pfn_defaut;
            resolu[i] = fn[i] && meta_lier_ordre(ctx, k.p[i].type, fn[i], &ordre[i]);
            nb_textes += resolu[i] && ordre[i].genre == meta_ordre::TEXTE;
        }
    }

    /* Reads the texts of the n keys at `cles`, as the text comparison reads
    ** them: no handle is the empty text, a block without its terminating
    ** zero is read up to its size.  Nothing may allocate between this and
    ** the comparisons, which use the blocks' addresses. */
    void lire_textes(db_contexte* ctx, const db_cle& k, const uint8_t* cles, size_t largeur, uint32_t n)
    {
        if (!nb_textes) return;
        textes.assign(size_t(n) * nb_textes, "");
        for (uint32_t m = 0; m < n; ++m) {
            const uint8_t* a = cles + m * largeur;
            for (uint32_t i = 0, j = 0; i < k.nb; ++i, a += 1 + DB_CLE_TAILLE_MAX) {
                if (!resolu[i] || ordre[i].genre != meta_ordre::TEXTE) continue;
                const char*& t = textes[size_t(m) * nb_textes + j++];
                hmem h;
                std::memcpy(&h, a + 1, sizeof h);
                if (!a[0] || !h) continue;
                const char* p = static_cast<const char*>(mm_ptr(ctx->ctx, h));
                size_t taille = mm_get_size(ctx->ctx, h);
                size_t lg = strnlen(p, taille);
                if (lg < taille) {
                    t = p;
                } else {
                    copies.push_back(std::make_unique<std::string>(p, lg));
                    t = copies.back()->c_str();
                }
            }
        }
    }

    /* When every part is ordered by its bytes, each key is rewritten once
    ** into bytes whose plain order is the comparison's: per part a presence
    ** byte then the value (a 4-byte one as its word's big-endian bytes), an
    ** absent value as zeros; parts ordered downwards keep the comparison.
    ** The first eight bytes, as a word, settle most comparisons alone. */
    bool normalisable(const db_cle& k, uint32_t* longueur) const
    {
        uint32_t l = 0;
        for (uint32_t i = 0; i < k.nb; ++i) {
            if (!resolu[i] || ordre[i].genre != meta_ordre::OCTETS || ordre[i].longueur > DB_CLE_TAILLE_MAX || !k.p[i].a2z)
                return false;
            l += 1 + ordre[i].longueur;
        }
        *longueur = l;
        return true;
    }

    void normaliser(const db_cle& k, const uint8_t* a, uint8_t* r) const
    {
        for (uint32_t i = 0; i < k.nb; ++i, a += 1 + DB_CLE_TAILLE_MAX) {
            uint32_t l = ordre[i].longueur;
            *r++ = a[0] ? 1 : 0;
            if (!a[0]) {
                std::memset(r, 0, l);
            } else if (l == 4) {
                uint32_t v;
                std::memcpy(&v, a + 1, 4);
                for (int o = 3; o >= 0; --o) *r++ = uint8_t(v >> (8 * o));
                r -= 4;
            } else {
                std::memcpy(r, a + 1, l);
            }
            r += l;
        }
    }

    int comparer(db_contexte* ctx, const db_cle& k, const uint8_t* a, uint32_t ma, const uint8_t* b, uint32_t mb) const
    {
        for (uint32_t i = 0, j = 0; i < k.nb; ++i, a += 1 + DB_CLE_TAILLE_MAX, b += 1 + DB_CLE_TAILLE_MAX) {
            const db_cle_partie& p = k.p[i];
            bool texte = resolu[i] && ordre[i].genre == meta_ordre::TEXTE;
            int r;
            if (a[0] != b[0]) {
                r = int(a[0]) - int(b[0]);
            } else if (!a[0]) {
                r = 0;
            } else if (texte) {
                r = str_compare(ctx->ctx, textes[size_t(ma) * nb_textes + j], textes[size_t(mb) * nb_textes + j],
                                STR_SANS_CASSE, 0);
            } else if (resolu[i] && ordre[i].genre == meta_ordre::PROC) {
                r = ordre[i].proc(ctx->ctx, a + 1, b + 1);
            } else if (resolu[i]) {
                r = meta_comparer_octets(a + 1, b + 1, ordre[i].longueur);
            } else if (!fn[i]) {
                r = db_type_compare_ordre(ctx, p.type, a + 1, b + 1);
            } else {
                db_arg v[2] = {db_arg(a + 1), db_arg(b + 1)};
                db_args args{v, 2, 0};
                r = int(intptr_t(fn[i](ctx, p.type, &args)));
            }
            j += texte;
            r = r < 0 ? -1 : r > 0;
            if (r) return p.a2z ? r : -r;
        }
        return 0;
    }
};

/* An index's key prepared with no member, and its parts' comparisons: the
** same for every collection of the index that the end of a load sorts (some
** 20,000 collections of a few indexes).  Kept for that pass alone, in which
** nothing makes an index or destroys a slot. */
struct cle_index {
    db_cle k;
    comparaisons c;
    cle_index(db_contexte* ctx, db_objet index) : k(preparee(ctx, index)), c(ctx, k) {}
    static db_cle preparee(db_contexte* ctx, db_objet index)
    {
        db_cle k;
        db_cle_preparer(ctx, index, 2, 0, nullptr, &k);
        return k;
    }
};
using cles_index = std::unordered_map<db_objet, std::unique_ptr<cle_index>>;

/* Sorts one collection as its arrivals, one at a time, would have.  `cles`,
** when given, keeps each index's key for the pass. */
void regler(db_contexte* ctx, differe& x, brouillon& br, cles_index* cles);

void regler(db_contexte* ctx, differes& d, differe& x, cles_index* cles = nullptr)
{
    if (x.regle) return;
    /* The sort works in the kept buffers taken out of `d`: one it sets off
    ** finds an empty set in their place and takes its own.  They go back
    ** when it ends normally (a raise drops them). */
    brouillon br;
    swap(br, d.b);
    regler(ctx, x, br, cles);
    swap(br, d.b);
}

void regler(db_contexte* ctx, differe& x, brouillon& br, cles_index* cles)
{
    /* Taken out first: the engine calls below may grow the list x lives in. */
    x.regle = true;
    const differe d = x;
    /* The vector holds the members in the order they came, and whatever a
    ** path that bypassed the deferral did to it is in the vector too:
    ** sorted as it stands, so that finds by key still work.  Read in place from the
    ** value the reads go to (the visible version's) when it keeps its
    ** handles in its own block, as nearly every one does, instead of a
    ** count and a read that each find that value again. */
    std::vector<db_objet>& arrivees = br.arrivees;
    uint32_t n;
    db_objet rec = db_est_delta(ctx, d.coll) ? db_obj_record(ctx, d.coll) : d.coll;
    db_vec_vue v;
    if (rec && db_vec_voir(ctx, rec, &v) && v.taille == 4) {
        n = v.nb;
        arrivees.resize(n);
        if (n) std::memcpy(arrivees.data(), v.elems, size_t(n) * 4);
    } else {
        n = db_vec_get_nb(ctx, d.coll);
        arrivees.resize(n);
        if (n) db_vec_lire(ctx, d.coll, 0, n, arrivees.data());
    }
    std::vector<membre>& m = br.m;
    m.clear();
    for (uint32_t i = n; i-- > 0;) m.push_back({arrivees[i], i, uint32_t(m.size()), 0});
    std::unique_ptr<cle_index> propre;
    cle_index* ci = nullptr;
    if (cles) {
        std::unique_ptr<cle_index>& r = (*cles)[d.index];
        if (!r) r = std::make_unique<cle_index>(ctx, d.index);
        ci = r.get();
        ci->c.copies.clear();
    } else {
        propre = std::make_unique<cle_index>(ctx, d.index);
        ci = propre.get();
    }
    const db_cle& k = ci->k;
    comparaisons& c = ci->c;
    /* Each key read once: a sort compares each member some log n times. */
    size_t largeur = db_cle_largeur(&k);
    std::vector<uint8_t>& cles_lues = br.cles;
    cles_lues.assign(size_t(n) * largeur, 0);
    for (const membre& x : m) db_cle_lire(ctx, &k, x.e, cles_lues.data() + x.cle * largeur);
    c.lire_textes(ctx, k, cles_lues.data(), largeur, n);
    uint32_t lg_norme = 0;
    bool norme = c.normalisable(k, &lg_norme);
    std::vector<uint8_t>& normes = br.normes;
    if (norme) {
        /* Padded to a word at least, so that the head is read whole. */
        size_t pas = std::max<size_t>(lg_norme, 8);
        normes.assign(size_t(n) * pas, 0);
        for (membre& x : m) {
            uint8_t* r = normes.data() + x.cle * pas;
            c.normaliser(k, cles_lues.data() + x.cle * largeur, r);
            /* The first eight bytes as a big-endian word: one load, not eight shifts. */
            uint64_t w;
            std::memcpy(&w, r, 8);
            x.tete = std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
        }
        lg_norme = uint32_t(pas);
    }
    auto cmp = [&](const membre& a, const membre& b) {
        if (norme) {
            if (a.tete != b.tete) return a.tete < b.tete ? -1 : 1;
            if (lg_norme <= 8) return 0;
            int r = std::memcmp(normes.data() + size_t(a.cle) * lg_norme + 8, normes.data() + size_t(b.cle) * lg_norme + 8,
                                lg_norme - 8);
            return r < 0 ? -1 : r > 0;
        }
        return c.comparer(ctx, k, cles_lues.data() + a.cle * largeur, a.cle, cles_lues.data() + b.cle * largeur, b.cle);
    };
    /* Members that came in key order, no two alike (columns by their
    ** sequence do), are in place already and open no run: one comparison
    ** each, and the vector is left as it is. */
    bool en_ordre = true;
    for (uint32_t i = n; en_ordre && i-- > 1;) en_ordre = cmp(m[i], m[i - 1]) < 0;
    if (en_ordre) return;
    std::stable_sort(m.begin(), m.end(), [&](const membre& a, const membre& b) { return cmp(a, b) < 0; });
    /* Equal neighbours found before anything below allocates. */
    std::vector<uint8_t>& egal = br.egal;
    egal.assign(n ? n - 1 : 0, 0);
    for (uint32_t i = 0; i + 1 < n; ++i) egal[i] = cmp(m[i], m[i + 1]) == 0;
    std::vector<db_objet>& elems = br.elems;
    elems.resize(n);
    for (uint32_t i = 0; i < n; ++i) elems[i] = m[i].e;
    db_vec_splice(ctx, d.coll, 0, n, elems.data(), n);
    if (!d.doublons) return;

    /* A run per key held twice, opened when its second member arrived. */
    bool sans_run = db_rec<db_corps_index>(ctx, d.index)->duplicate == (DB_IX_DOUBLONS | DB_IX_SANS_MANQUANT);
    struct ouverture {
        uint32_t quand, premier, dernier;
    };
    std::vector<ouverture> runs;
    for (uint32_t i = 0; i < n;) {
        uint32_t j = i + 1;
        while (j < n && egal[j - 1]) ++j;
        if (j - i >= 2) {
            bool ouvre = true;
            if (sans_run) {
                db_cle k0;
                db_cle_preparer(ctx, d.index, 0, m[i].e, nullptr, &k0);
                ouvre = !k0.manquant;
            }
            if (ouvre) {
                /* The ranks in the group, least first: the second is when the run opened. */
                uint32_t r1 = ~0u, r2 = ~0u;
                for (uint32_t x = i; x < j; ++x) {
                    uint32_t r = m[x].rang;
                    if (r < r1) r2 = r1, r1 = r;
                    else if (r < r2) r2 = r;
                }
                runs.push_back({r2, i, j - 1});
            }
        }
        i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const ouverture& a, const ouverture& b) { return a.quand < b.quand; });
    std::vector<std::pair<uint32_t, uint32_t>> r;
    r.reserve(runs.size());
    for (const ouverture& o : runs) r.push_back({o.premier, o.dernier});
    db_runs_poser(ctx, d.coll, r);
}

} // namespace

void db_index_differer(db_contexte* ctx)
{
    oublier(ctx);
    auto d = std::make_unique<differes>();
    d->tas = ctx->tas;
    d->trans = ctx->trans_courante;
    les_differes.push_back(std::move(d));
}

void db_index_differes_finir(db_contexte* ctx)
{
    differes* d = de(ctx);
    if (!d) return;
    /* Sorting reads keys and writes vectors: nothing may join the list meanwhile. */
    d->trans = 0;
    cles_index cles;
    try {
        for (size_t i = 0; i < d->liste.size(); ++i) regler(ctx, *d, d->liste[i], &cles);
    } catch (...) {
        oublier(ctx);
        throw;
    }
    oublier(ctx);
}

void db_index_differes_abandonner(db_contexte* ctx) { oublier(ctx); }

void db_index_differe_parties_oublier(db_contexte* ctx)
{
    differes* d = les_differes.empty() ? nullptr : de(ctx);
    if (!d) return;
    d->parties.clear();
    /* A plan keeps its slots' indexes: the writes through it go the general
    ** way for the rest of the load.  The plans stay where they are, as a
    ** write may be holding one. */
    for (auto& [cle, plan] : d->plans) plan.valide = false;
}

bool db_index_differe_ajouter(db_contexte* ctx, db_objet index, db_objet coll, db_objet e)
{
    if (les_differes.empty()) return false;
    differes* d = de(ctx);
    if (!d || d->trans != ctx->trans_courante || !db_est_objet(ctx, e)) return false;
    if (coll >= d->ou.size()) d->ou.resize(std::max<size_t>(size_t(coll) + 1, d->ou.size() * 2));
    uint32_t& place = d->ou[coll];
    if (!place) {
        if (db_vec_get_nb(ctx, coll) != 0) return false;
        d->liste.push_back({coll, index, false, doublons(ctx, index), 0});
        place = uint32_t(d->liste.size());
    }
    differe& x = d->liste[place - 1];
    if (x.regle) return false;
    if (x.index != index || (x.doublons && !leger(ctx, e))) {
        regler(ctx, *d, x);
        return false;
    }
    db_vec_ajouter(ctx, coll, &e, 1);
    ++x.nb_arrivees;
    return true;
}

void db_index_differe_regler(db_contexte* ctx, db_objet coll)
{
    if (les_differes.empty()) return;
    differes* d = de(ctx);
    if (!d) return;
    if (coll < d->ou.size() && d->ou[coll]) regler(ctx, *d, d->liste[d->ou[coll] - 1]);
}

db_lien_plan* db_index_differe_plan(db_contexte* ctx, db_objet bout, db_objet classe, bool* nouveau)
{
    if (les_differes.empty()) return nullptr;
    differes* d = de(ctx);
    if (!d || d->trans != ctx->trans_courante) return nullptr;
    uint64_t cle = (uint64_t(bout) << 32) | classe;
    if (cle == d->cle_derniere) {
        *nouveau = false;
        return d->plan_dernier;
    }
    auto [it, ajoute] = d->plans.try_emplace(cle);
    *nouveau = ajoute;
    d->cle_derniere = cle;
    d->plan_dernier = &it->second;
    return &it->second;
}

uint32_t db_index_differe_nb(db_contexte* ctx, db_objet coll)
{
    if (les_differes.empty()) return DB_FIN;
    const differes* d = de(ctx);
    if (!d || d->trans != ctx->trans_courante || coll >= d->ou.size() || !d->ou[coll]) return DB_FIN;
    const differe& x = d->liste[d->ou[coll] - 1];
    return x.regle ? DB_FIN : x.nb_arrivees;
}

const std::vector<db_index_partie>* db_index_differe_parties(db_contexte* ctx, db_objet slot)
{
    if (les_differes.empty()) return nullptr;
    differes* d = de(ctx);
    if (!d || d->trans != ctx->trans_courante) return nullptr;
    auto [it, ajoute] = d->parties.try_emplace(slot);
    if (ajoute) {
        try {
            db_index_parties_lire(ctx, slot, &it->second);
        } catch (...) {
            d->parties.erase(it);
            throw;
        }
    }
    return &it->second;
}
