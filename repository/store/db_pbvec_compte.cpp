/*
** repository/store/db_pbvec_compte.cpp  --  paged vectors: counted trees
**
** The sorted collections of a large model take their members at scattered
** places (keys such as time stamps do not grow in the order the engine
** compares them), and a tree whose pages are all full must move every
** element after the insertion point.  A counted tree lets a page be partly
** full: an insertion moves the elements of one page, splitting it in two
** halves when it is full (the new page entered in the parent, which splits
** in turn past 64 entries, up to a new root level); a removal closes the gap
** in its page, drops a page or node left empty, and merges a page that fell
** under a quarter full into a neighbour with room.  Appends at the end fill
** the last page before starting another one, as the first kind of tree does.
**
** Node entries are {child, elements under the children up to this one}, so
** the entry holding position i is found by bisection and a count change
** rewrites the entries after it on each level of the path (64 at most).
**
** Interface (db_pbvec_int.h):  pbv_compter, pbv_splice_compte
** Raises:  the heap's memory error (see pbv_splice_compte).
*/
#include "repository/store/db_pbvec_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t E = PBV_ENTREE_COMPTEE;
constexpr uint32_t NIVEAUX_MAX = 15;

struct entree {
    db_objet fils;
    uint32_t nb;   /* elements under this child alone */
};

struct pas {
    db_objet noeud;
    uint32_t j;
};

uint32_t entete(mo_tas* tas, db_objet o) { return pbv_lire32(tas, o, 0); }
void poser_entete(mo_tas* tas, db_objet o, uint32_t h) { db_ecrire32(mo_data(tas, o), 0, h); }
uint32_t nb_de(const pbv_arbre& a, db_objet o) { return db_vec_nb_h(entete(a.tas, o)); }
char* elems(const pbv_arbre& a, db_objet o) { return static_cast<char*>(mo_data(a.tas, o)) + pbv_lg(a, o); }
uint32_t niveaux_de(const pbv_arbre& a) { return pbv_niveaux(db_brut<db_corps_pbvec>(a.ctx, a.racine)->flags2); }

void poser_niveaux(const pbv_arbre& a, uint32_t l, bool compte)
{
    auto* c = db_brut<db_corps_pbvec>(a.ctx, a.racine);
    c->flags2 = (c->flags2 & ~(0xFu | PBV_COMPTE)) | l | (compte && l ? PBV_COMPTE : 0);
}

std::vector<entree> lire_noeud(const pbv_arbre& a, db_objet o)
{
    uint32_t nb = nb_de(a, o);
    std::vector<entree> r(nb);
    const char* d = elems(a, o);
    uint32_t avant = 0;
    for (uint32_t j = 0; j < nb; ++j) {
        uint32_t cumul = db_lire32(d, E * j + 4);
        r[j] = {db_lire32(d, E * j), cumul - avant};
        avant = cumul;
    }
    return r;
}

/* The node's block is made to fit first (growing may raise, before any
** entry is written). */
void ecrire_noeud(const pbv_arbre& a, db_objet o, const std::vector<entree>& r)
{
    uint32_t nb = uint32_t(r.size());
    pbv_bloc_ajuster(a, o, pbv_lg(a, o) + size_t(pbv_capacite(nb, 3)) * E);
    char* d = elems(a, o);
    uint32_t cumul = 0;
    for (uint32_t j = 0; j < nb; ++j) {
        cumul += r[j].nb;
        db_ecrire32(d, E * j, r[j].fils);
        db_ecrire32(d, E * j + 4, cumul);
    }
    poser_entete(a.tas, o, db_vec_entete(nb, 3, E));
}

uint32_t somme(const std::vector<entree>& r, size_t de, size_t a)
{
    uint32_t s = 0;
    for (size_t j = de; j < a; ++j) s += r[j].nb;
    return s;
}

/* Down to position i (i may equal the count: the end of the last page),
** recording the entry taken at each node. */
db_objet descendre(const pbv_arbre& a, uint32_t l, uint32_t i, pas* chemin, uint32_t* pos)
{
    db_objet n = a.racine;
    for (uint32_t niv = 0; niv < l; ++niv) {
        const char* d = elems(a, n);
        uint32_t nb = nb_de(a, n);
        uint32_t lo = 0, hi = nb - 1;
        while (lo < hi) {
            uint32_t mi = (lo + hi) / 2;
            if (db_lire32(d, E * mi + 4) > i) hi = mi;
            else lo = mi + 1;
        }
        if (lo) i -= db_lire32(d, E * (lo - 1) + 4);
        chemin[niv] = {n, lo};
        n = db_lire32(d, E * lo);
    }
    *pos = i;
    return n;
}

/* Adds delta to the running counts from the path's entry on, on the levels
** above `jusque` (exclusive). */
void propager(const pbv_arbre& a, const pas* chemin, uint32_t jusque, int64_t delta)
{
    for (uint32_t niv = 0; niv < jusque; ++niv) {
        char* d = elems(a, chemin[niv].noeud);
        uint32_t nb = nb_de(a, chemin[niv].noeud);
        for (uint32_t j = chemin[niv].j; j < nb; ++j) db_ecrire32(d, E * j + 4, uint32_t(db_lire32(d, E * j + 4) + delta));
    }
}

/* The child at chemin[niv].j now holds `gauche` elements and `nouveau`,
** holding `nb_nouveau`, follows it.  A node past 64 entries splits; the root
** splitting gives the tree a level.  Blocks are had before the tree changes
** where the split needs them. */
void inserer_fils(const pbv_arbre& a, pas* chemin, uint32_t niv, db_objet nouveau, uint32_t gauche,
                  uint32_t nb_nouveau)
{
    db_objet noeud = chemin[niv].noeud;
    uint32_t j = chemin[niv].j;
    std::vector<entree> r = lire_noeud(a, noeud);
    int64_t delta = int64_t(gauche) + nb_nouveau - r[j].nb;
    r[j].nb = gauche;
    r.insert(r.begin() + j + 1, entree{nouveau, nb_nouveau});
    if (r.size() <= PBV_FILS) {
        ecrire_noeud(a, noeud, r);
        propager(a, chemin, niv, delta);
        return;
    }
    size_t moitie = r.size() / 2;
    std::vector<entree> g(r.begin(), r.begin() + moitie), d(r.begin() + moitie, r.end());
    if (niv == 0) {
        /* The root's entries go down into two new nodes. */
        uint32_t l = niveaux_de(a);
        if (l >= NIVEAUX_MAX) db_erreur_ram(a.ctx, DB_ERR_VEC_PLEIN, "a paged vector's tree is too deep");
        db_objet n1 = pbv_creer(a, 1), n2 = 0;
        try {
            n2 = pbv_creer(a, 1);
            ecrire_noeud(a, n1, g);
            ecrire_noeud(a, n2, d);
            ecrire_noeud(a, noeud, {{n1, somme(g, 0, g.size())}, {n2, somme(d, 0, d.size())}});
        } catch (...) {
            mo_free(a.tas, n1);
            if (n2) mo_free(a.tas, n2);
            throw;
        }
        poser_niveaux(a, l + 1, true);
        return;
    }
    db_objet n2 = pbv_creer(a, 1);
    try {
        ecrire_noeud(a, n2, d);
    } catch (...) {
        mo_free(a.tas, n2);
        throw;
    }
    ecrire_noeud(a, noeud, g);   /* smaller: cannot fail */
    inserer_fils(a, chemin, niv - 1, n2, somme(g, 0, g.size()), somme(d, 0, d.size()));
}

/* Entry chemin[niv].j leaves its node (its subtree already freed, or moved);
** a node left empty leaves its parent in turn.  delta: the change of count
** above. */
void retirer_fils(const pbv_arbre& a, pas* chemin, uint32_t niv, int64_t delta)
{
    db_objet noeud = chemin[niv].noeud;
    std::vector<entree> r = lire_noeud(a, noeud);
    r.erase(r.begin() + chemin[niv].j);
    if (r.empty() && niv > 0) {
        mo_free(a.tas, noeud);
        retirer_fils(a, chemin, niv - 1, delta);
        return;
    }
    ecrire_noeud(a, noeud, r);   /* smaller: cannot fail */
    propager(a, chemin, niv, delta);
}

/* n elements at i (mc at most a page), from src or zeros. */
void inserer_morceau(const pbv_arbre& a, uint32_t i, const char* src, uint32_t mc, bool fin)
{
    uint32_t l = niveaux_de(a);
    pas chemin[NIVEAUX_MAX];
    uint32_t pos;
    db_objet page = descendre(a, l, i, chemin, &pos);
    uint32_t c = nb_de(a, page), cap = 1u << a.k, w = a.w;
    if (c + mc <= cap) {
        pbv_bloc_page(a, page, c + mc);
        char* e = elems(a, page);
        std::memmove(e + size_t(pos + mc) * w, e + size_t(pos) * w, size_t(c - pos) * w);
        if (src) std::memcpy(e + size_t(pos) * w, src, size_t(mc) * w);
        else std::memset(e + size_t(pos) * w, 0, size_t(mc) * w);
        poser_entete(a.tas, page, db_vec_entete(c + mc, a.masque, w));
        propager(a, chemin, l, mc);
        return;
    }
    /* Split: at the end of the vector the first page is filled, so that
    ** appends keep pages full; elsewhere each half takes half. */
    uint32_t t = c + mc;
    uint32_t n0 = fin ? cap : t - t / 2, n1 = t - n0;
    std::vector<char> tout(size_t(t) * w);
    const char* e = elems(a, page);
    std::memcpy(tout.data(), e, size_t(pos) * w);
    if (src) std::memcpy(tout.data() + size_t(pos) * w, src, size_t(mc) * w);
    std::memcpy(tout.data() + size_t(pos + mc) * w, e + size_t(pos) * w, size_t(c - pos) * w);
    db_objet p2 = pbv_creer(a, 0);
    try {
        pbv_bloc_page(a, p2, n1);
        if (n0 > c) pbv_bloc_page(a, page, n0);
    } catch (...) {
        mo_free(a.tas, p2);
        throw;
    }
    /* The parent takes the new page before the old one is cut, so that a
    ** failure leaves the tree as it was. */
    std::memcpy(elems(a, p2), tout.data() + size_t(n0) * w, size_t(n1) * w);
    poser_entete(a.tas, p2, db_vec_entete(n1, a.masque, w));
    try {
        inserer_fils(a, chemin, l - 1, p2, n0, n1);
    } catch (...) {
        mo_free(a.tas, p2);
        throw;
    }
    std::memcpy(elems(a, page), tout.data(), size_t(n0) * w);
    poser_entete(a.tas, page, db_vec_entete(n0, a.masque, w));
    if (n0 < c) pbv_bloc_page(a, page, n0);
}

/* Removes up to r elements from i's page; returns how many went. */
uint32_t retirer_morceau(const pbv_arbre& a, uint32_t i, uint32_t r)
{
    uint32_t l = niveaux_de(a);
    pas chemin[NIVEAUX_MAX];
    uint32_t pos;
    db_objet page = descendre(a, l, i, chemin, &pos);
    uint32_t c = nb_de(a, page), w = a.w;
    uint32_t d = std::min(r, c - pos);
    if (d == c) {
        mo_free(a.tas, page);
        retirer_fils(a, chemin, l - 1, -int64_t(d));
        return d;
    }
    char* e = elems(a, page);
    std::memmove(e + size_t(pos) * w, e + size_t(pos + d) * w, size_t(c - pos - d) * w);
    c -= d;
    poser_entete(a.tas, page, db_vec_entete(c, a.masque, w));
    pbv_bloc_page(a, page, c);
    propager(a, chemin, l, -int64_t(d));

    /* A page under a quarter full goes into a neighbour with room for it. */
    uint32_t cap = 1u << a.k;
    if (c >= cap / 4) return d;
    pas& parent = chemin[l - 1];
    uint32_t nb = nb_de(a, parent.noeud);
    const char* pd = elems(a, parent.noeud);
    auto compte = [&](uint32_t j) { return db_lire32(pd, E * j + 4) - (j ? db_lire32(pd, E * (j - 1) + 4) : 0); };
    uint32_t gauche;
    if (parent.j + 1 < nb && c + compte(parent.j + 1) <= cap * 3 / 4) gauche = parent.j;
    else if (parent.j > 0 && c + compte(parent.j - 1) <= cap * 3 / 4) gauche = parent.j - 1;
    else return d;
    db_objet pg = db_lire32(pd, E * gauche), pdr = db_lire32(pd, E * (gauche + 1));
    uint32_t cg = nb_de(a, pg), cd = nb_de(a, pdr);
    try {
        erreur_cadre cadre(a.ctx->ctx);
        pbv_bloc_page(a, pg, cg + cd);
    } catch (const erreur_qor&) {
        return d;   /* merging is only a saving */
    }
    std::memcpy(elems(a, pg) + size_t(cg) * w, elems(a, pdr), size_t(cd) * w);
    poser_entete(a.tas, pg, db_vec_entete(cg + cd, a.masque, w));
    mo_free(a.tas, pdr);
    /* The left entry takes the right one's count: running counts stay. */
    std::vector<entree> rs = lire_noeud(a, parent.noeud);
    rs[gauche].nb += rs[gauche + 1].nb;
    rs.erase(rs.begin() + gauche + 1);
    ecrire_noeud(a, parent.noeud, rs);
    return d;
}

/* Back to the first kind when everything fits in one page; otherwise a
** root with one child gives up a level. */
void normaliser(const pbv_arbre& a)
{
    auto* c = db_brut<db_corps_pbvec>(a.ctx, a.racine);
    uint32_t n = c->nb;
    uint32_t l = pbv_niveaux(c->flags2);
    if (!l) return;
    if (n == 0) {
        pbv_liberer(a, a.racine, l);
        poser_entete(a.tas, a.racine, db_vec_entete(0, a.masque, a.w));
        pbv_bloc_ajuster(a, a.racine, a.lg_racine);
        poser_niveaux(a, 0, false);
        return;
    }
    if (n <= (1u << a.k)) {
        std::vector<char> tout(size_t(n) * a.w);
        pbv_geo g = pbv_geo_lire(a.ctx, a.racine);
        for (uint32_t i = 0; i < n;) {
            uint32_t reste;
            char* e = pbv_run(g, i, &reste);
            std::memcpy(tout.data() + size_t(i) * a.w, e, size_t(reste) * a.w);
            i += reste;
        }
        try {
            erreur_cadre cadre(a.ctx->ctx);
            pbv_bloc_ajuster(a, a.racine, std::max<size_t>(mo_taille(a.tas, a.racine),
                                                          a.lg_racine + size_t(pbv_capacite(n, a.masque)) * a.w));
        } catch (const erreur_qor&) {
            return;   /* the tree stays: it still holds the elements */
        }
        pbv_liberer(a, a.racine, l);
        std::memcpy(static_cast<char*>(mo_data(a.tas, a.racine)) + a.lg_racine, tout.data(), tout.size());
        poser_entete(a.tas, a.racine, db_vec_entete(n, a.masque, a.w));
        poser_niveaux(a, 0, false);
        pbv_bloc_page(a, a.racine, n);
        return;
    }
    while (l > 1 && nb_de(a, a.racine) == 1) {
        db_objet f = db_lire32(elems(a, a.racine), 0);
        std::vector<entree> r = lire_noeud(a, f);
        try {
            erreur_cadre cadre(a.ctx->ctx);
            ecrire_noeud(a, a.racine, r);
        } catch (const erreur_qor&) {
            return;
        }
        mo_free(a.tas, f);
        poser_niveaux(a, --l, true);
    }
}

void poser_nb(const pbv_arbre& a, uint32_t n) { db_brut<db_corps_pbvec>(a.ctx, a.racine)->nb = n; }

/* The regular subtree under a node of level niveau holding n elements,
** rewritten with running counts.  Node blocks were grown beforehand. */
void compter_noeud(const pbv_arbre& a, db_objet noeud, uint32_t niveau, uint32_t n)
{
    uint32_t nb = nb_de(a, noeud);
    uint64_t par_fils = uint64_t(1) << (a.k + 6 * (niveau - 1));
    std::vector<entree> r(nb);
    for (uint32_t j = 0; j < nb; ++j) {
        r[j].fils = pbv_lire32(a.tas, noeud, pbv_lg(a, noeud) + 4 * j);
        r[j].nb = uint32_t(std::min<uint64_t>(par_fils, n - j * par_fils));
    }
    ecrire_noeud(a, noeud, r);
    if (niveau > 1)
        for (uint32_t j = 0; j < nb; ++j) compter_noeud(a, r[j].fils, niveau - 1, r[j].nb);
}

void agrandir_noeuds(const pbv_arbre& a, db_objet noeud, uint32_t niveau)
{
    uint32_t nb = nb_de(a, noeud);
    size_t voulu = pbv_lg(a, noeud) + size_t(pbv_capacite(nb, 3)) * E;
    if (mo_taille(a.tas, noeud) < voulu) mo_realloc(a.tas, noeud, voulu, 0);
    if (niveau > 1)
        for (uint32_t j = 0; j < nb; ++j)
            agrandir_noeuds(a, pbv_lire32(a.tas, noeud, pbv_lg(a, noeud) + 4 * j), niveau - 1);
}

} // namespace

void pbv_compter(db_contexte* ctx, db_objet v)
{
    pbv_arbre a = pbv_arbre_de(ctx, v);
    auto* c = db_brut<db_corps_pbvec>(ctx, v);
    uint32_t l = pbv_niveaux(c->flags2), n = c->nb;
    if (l && (c->flags2 & PBV_COMPTE)) return;
    a.e = E;
    if (!l) {
        /* The root's elements move into a page of their own. */
        db_objet p = pbv_creer(a, 0);
        try {
            pbv_bloc_page(a, p, n);
            std::memcpy(elems(a, p), static_cast<char*>(mo_data(a.tas, v)) + a.lg_racine, size_t(n) * a.w);
            poser_entete(a.tas, p, db_vec_entete(n, a.masque, a.w));
            ecrire_noeud(a, v, {{p, n}});
        } catch (...) {
            mo_free(a.tas, p);
            throw;
        }
        poser_niveaux(a, 1, true);
        return;
    }
    agrandir_noeuds(a, v, l);
    compter_noeud(a, v, l, n);
    poser_niveaux(a, l, true);
}

void pbv_splice_compte(db_contexte* ctx, db_objet v, uint32_t debut, uint32_t enlever, const char* src, uint32_t n)
{
    pbv_compter(ctx, v);
    pbv_arbre a = pbv_arbre_de(ctx, v);
    uint32_t total = db_brut<db_corps_pbvec>(ctx, v)->nb;
    uint32_t cap = 1u << a.k;
    /* Insert first: a failure takes back what went in, and the vector is
    ** as it was. */
    uint32_t fait = 0;
    try {
        while (fait < n) {
            uint32_t mc = std::min(cap, n - fait);
            bool fin = debut + fait == total;
            inserer_morceau(a, debut + fait, src ? src + size_t(fait) * a.w : nullptr, mc, fin);
            fait += mc;
            total += mc;
            poser_nb(a, total);
        }
    } catch (...) {
        for (uint32_t r = fait; r;) {
            uint32_t d = retirer_morceau(a, debut, r);
            r -= d;
            total -= d;
            poser_nb(a, total);
        }
        normaliser(a);
        throw;
    }
    for (uint32_t r = enlever; r;) {
        uint32_t d = retirer_morceau(a, debut + n, r);
        r -= d;
        total -= d;
        poser_nb(a, total);
    }
    normaliser(a);
}
