/*
** repository/store/db_pbvec_arbre.cpp  --  the page tree of paged vectors: resize, release, copy
**
** A resize touches only the last branch of the tree: appending one element
** walks L + 1 blocks and, now and then, grows the last page by half its
** capacity, so that growth never moves more than one page's elements and
** filling a page moves them only a few times.  The tree stays well formed at
** every step, so that a failed allocation leaves a vector that still holds
** its elements and releases cleanly: a child is entered in its node as soon
** as it is made, pages are filled in index order (all full but the last),
** the level count is stored with each push-down and collapse, and shrinking
** a block that cannot be had smaller keeps the larger block.
**
** Interface (db_pbvec_int.h):  pbv_redimensionner, pbv_liberer_arbre,
**                              pbv_dupliquer, pbv_table_page
** Calls:  platform/base (erreur)
*/
#include "repository/store/db_pbvec_int.h"

#include "platform/base/erreur.h"

#include <algorithm>

using arbre = pbv_arbre;

namespace {

uint32_t entete(mo_tas* tas, db_objet o) { return pbv_lire32(tas, o, 0); }
void poser_entete(mo_tas* tas, db_objet o, uint32_t h) { db_ecrire32(mo_data(tas, o), 0, h); }

uint32_t capacite(uint32_t nb, uint32_t masque) { return pbv_capacite(nb, masque); }

uint32_t lg(const arbre& a, db_objet o) { return pbv_lg(a, o); }

/* Pages and nodes are plain vectors. */
uint32_t table_page(const arbre& a) { return pbv_table_page(a.ctx)->id; }

db_objet fils(const arbre& a, db_objet noeud, uint32_t i) { return pbv_lire32(a.tas, noeud, lg(a, noeud) + a.e * i); }

} // namespace

/* Growing may raise; a block that cannot be had smaller stays as it is,
** big enough for what it holds. */
void pbv_bloc_ajuster(const arbre& a, db_objet o, size_t taille)
{
    if (taille >= mo_taille(a.tas, o)) {
        mo_realloc(a.tas, o, taille, 0);
        return;
    }
    try {
        erreur_cadre cadre(a.ctx->ctx);
        mo_realloc(a.tas, o, taille, 0);
    } catch (const erreur_qor&) {
    }
}

/* The block of a page (the root too while it is the only page) for n
** elements.  It grows by half its capacity at least, never past a full page,
** so that filling a page one element at a time moves its elements a few
** times instead of once per growth step of the mask; it shrinks to the exact
** size only once it holds under half of what it could, so that elements
** added and removed in turn at a boundary do not move it each time. */
void pbv_bloc_page(const arbre& a, db_objet o, uint32_t n)
{
    uint32_t lg0 = lg(a, o);
    uint64_t besoin = capacite(n, a.masque);
    uint64_t actuel = (mo_taille(a.tas, o) - lg0) / a.w;
    if (!pbv_page_a_retailler(besoin, actuel, a.masque)) return;
    if (besoin > actuel) {
        uint64_t plein = capacite(1u << a.k, a.masque);
        uint64_t voulu = std::max(besoin, std::min(plein, uint64_t(capacite(uint32_t(actuel + actuel / 2), a.masque))));
        mo_realloc(a.tas, o, lg0 + size_t(voulu) * a.w, 0);
    } else {
        pbv_bloc_ajuster(a, o, lg0 + size_t(besoin) * a.w);
    }
}

/* A page (niveau 0) or an inner node, empty. */
db_objet pbv_creer(const arbre& a, uint32_t niveau)
{
    db_objet o = mo_alloc(a.tas, PBV_CORPS_PAGE, 0);
    db_entree(a.ctx, o)->user = table_page(a); ++db_generation;
    poser_entete(a.tas, o, niveau ? db_vec_entete(0, 3, a.e) : db_vec_entete(0, a.masque, a.w));
    return o;
}

/* Frees the subtree under `noeud` (its own block too unless it is the root). */
void pbv_liberer(const arbre& a, db_objet noeud, uint32_t niveau)
{
    if (niveau) {
        uint32_t nb = db_vec_nb_h(entete(a.tas, noeud));
        for (uint32_t i = 0; i < nb; ++i) pbv_liberer(a, fils(a, noeud, i), niveau - 1);
    }
    if (noeud != a.racine) mo_free(a.tas, noeud);
}

namespace {

void bloc_ajuster(const arbre& a, db_objet o, size_t taille) { pbv_bloc_ajuster(a, o, taille); }
void bloc_page(const arbre& a, db_objet o, uint32_t n) { pbv_bloc_page(a, o, n); }
db_objet creer(const arbre& a, uint32_t niveau) { return pbv_creer(a, niveau); }
void liberer(const arbre& a, db_objet noeud, uint32_t niveau) { pbv_liberer(a, noeud, niveau); }

/* Gives the subtree under `noeud` exactly n elements (n > 0). */
void ajuster(const arbre& a, db_objet noeud, uint32_t niveau, uint32_t n)
{
    uint32_t h = entete(a.tas, noeud);
    if (!niveau) {
        if (db_vec_nb_h(h) == n) return;
        bloc_page(a, noeud, n);
        poser_entete(a.tas, noeud, db_vec_entete(n, a.masque, a.w));
        return;
    }
    uint64_t par_fils = uint64_t(1) << (a.k + 6 * (niveau - 1));
    uint32_t voulus = uint32_t((n - 1) / par_fils + 1);
    uint32_t presents = db_vec_nb_h(h);
    auto compte = [&](uint32_t i) { return uint32_t(std::min<uint64_t>(par_fils, n - i * par_fils)); };

    if (voulus < presents) {
        for (uint32_t i = voulus; i < presents; ++i) liberer(a, fils(a, noeud, i), niveau - 1);
        poser_entete(a.tas, noeud, db_vec_entete(voulus, 3, 4));
        bloc_ajuster(a, noeud, lg(a, noeud) + size_t(capacite(voulus, 3)) * 4);
    }
    /* The last child kept is filled (or cut) before any new one is made. */
    if (presents) {
        uint32_t dernier = std::min(presents, voulus) - 1;
        ajuster(a, fils(a, noeud, dernier), niveau - 1, compte(dernier));
    }
    if (voulus > presents) {
        bloc_ajuster(a, noeud, lg(a, noeud) + size_t(capacite(voulus, 3)) * 4);
        for (uint32_t i = presents; i < voulus; ++i) {
            db_objet f = creer(a, niveau - 1);
            db_ecrire32(mo_data(a.tas, noeud), lg(a, noeud) + 4 * i, f);
            poser_entete(a.tas, noeud, db_vec_entete(i + 1, 3, 4));
            ajuster(a, f, niveau - 1, compte(i));
        }
    }
}

/* One more level: the root's content moves into a new only child. */
void enfoncer(const arbre& a)
{
    uint32_t h = entete(a.tas, a.racine);
    uint32_t nb = db_vec_nb_h(h), w = db_vec_taille_h(h), m = db_vec_masque_h(h);
    db_objet f = mo_alloc(a.tas, PBV_CORPS_PAGE + size_t(capacite(nb, m)) * w, 0);
    db_entree(a.ctx, f)->user = table_page(a); ++db_generation;
    std::memcpy(static_cast<char*>(mo_data(a.tas, f)) + PBV_CORPS_PAGE,
                static_cast<char*>(mo_data(a.tas, a.racine)) + a.lg_racine, size_t(nb) * w);
    poser_entete(a.tas, f, h);
    try {
        bloc_ajuster(a, a.racine, a.lg_racine + size_t(capacite(1, 3)) * 4);
    } catch (...) {
        mo_free(a.tas, f);
        throw;
    }
    poser_entete(a.tas, a.racine, db_vec_entete(1, 3, 4));
    db_ecrire32(mo_data(a.tas, a.racine), a.lg_racine, f);
    auto* c = db_brut<db_corps_pbvec>(a.ctx, a.racine);
    c->flags2 = (c->flags2 & ~0xFu) | (pbv_niveaux(c->flags2) + 1);
}

/* One level less: the root's only child moves into the root.  False when the
** root cannot grow to hold it; the tree then keeps its extra level. */
bool remonter(const arbre& a)
{
    db_objet f = fils(a, a.racine, 0);
    uint32_t h = entete(a.tas, f);
    uint32_t nb = db_vec_nb_h(h);
    try {
        erreur_cadre cadre(a.ctx->ctx);
        bloc_ajuster(a, a.racine, a.lg_racine + size_t(capacite(nb, db_vec_masque_h(h))) * db_vec_taille_h(h));
    } catch (const erreur_qor&) {
        return false;
    }
    std::memcpy(static_cast<char*>(mo_data(a.tas, a.racine)) + a.lg_racine,
                static_cast<char*>(mo_data(a.tas, f)) + PBV_CORPS_PAGE, size_t(nb) * db_vec_taille_h(h));
    poser_entete(a.tas, a.racine, h);
    mo_free(a.tas, f);
    auto* c = db_brut<db_corps_pbvec>(a.ctx, a.racine);
    c->flags2 = (c->flags2 & ~0xFu) | (pbv_niveaux(c->flags2) - 1);
    return true;
}

arbre arbre_de(db_contexte* ctx, db_objet v) { return pbv_arbre_de(ctx, v); }

/* A copy of the subtree under a node or page that is not the root. */
db_objet copier(const arbre& a, db_objet noeud, uint32_t niveau)
{
    db_objet c = mo_dupliquer(a.tas, noeud);
    if (!niveau) return c;
    uint32_t nb = db_vec_nb_h(entete(a.tas, c));
    for (uint32_t i = 0; i < nb; ++i) {
        db_objet f;
        try {
            f = copier(a, pbv_lire32(a.tas, c, PBV_CORPS_PAGE + a.e * i), niveau - 1);
        } catch (...) {
            for (uint32_t j = 0; j < i; ++j) liberer(a, pbv_lire32(a.tas, c, PBV_CORPS_PAGE + a.e * j), niveau - 1);
            mo_free(a.tas, c);
            throw;
        }
        db_ecrire32(mo_data(a.tas, c), PBV_CORPS_PAGE + a.e * i, f);
    }
    return c;
}

} // namespace

db_pfns* pbv_table_page(db_contexte* ctx) { return db_classe_pfns(ctx, ctx->classes[DBC_PVEC]); }

pbv_arbre pbv_arbre_de(db_contexte* ctx, db_objet v)
{
    uint32_t f2 = db_brut<db_corps_pbvec>(ctx, v)->flags2;
    uint32_t e = pbv_niveaux(f2) && (f2 & PBV_COMPTE) ? PBV_ENTREE_COMPTEE : 4;
    return {ctx, ctx->tas, v, db_obj_pfns(ctx, v)->longueur, pbv_k(f2), pbv_taille(f2), pbv_masque(f2), e};
}

void pbv_redimensionner(db_contexte* ctx, db_objet v, uint32_t n)
{
    arbre a = arbre_de(ctx, v);
    uint32_t voulus = pbv_niveaux_pour(n, a.k);
    if (!n) {
        pbv_liberer_arbre(ctx, v);
        poser_entete(a.tas, v, db_vec_entete(0, a.masque, a.w));
        bloc_ajuster(a, v, a.lg_racine);
        db_brut<db_corps_pbvec>(ctx, v)->nb = 0;
        return;
    }
    while (pbv_niveaux(db_brut<db_corps_pbvec>(ctx, v)->flags2) < voulus) enfoncer(a);
    ajuster(a, v, pbv_niveaux(db_brut<db_corps_pbvec>(ctx, v)->flags2), n);
    while (pbv_niveaux(db_brut<db_corps_pbvec>(ctx, v)->flags2) > voulus && remonter(a)) {
    }
    db_brut<db_corps_pbvec>(ctx, v)->nb = n;
}

void pbv_liberer_arbre(db_contexte* ctx, db_objet v)
{
    arbre a = arbre_de(ctx, v);
    auto* c = db_brut<db_corps_pbvec>(ctx, v);
    uint32_t niveaux = pbv_niveaux(c->flags2);
    if (!niveaux) return;
    liberer(a, v, niveaux);
    c = db_brut<db_corps_pbvec>(ctx, v);
    c->flags2 &= ~(0xFu | PBV_COMPTE);
    poser_entete(a.tas, v, db_vec_entete(0, a.masque, a.w));
}

db_objet pbv_dupliquer(db_contexte* ctx, db_objet v)
{
    arbre a = arbre_de(ctx, v);
    db_objet copie = mo_dupliquer(a.tas, v);
    uint32_t niveaux = pbv_niveaux(db_brut<db_corps_pbvec>(ctx, v)->flags2);
    if (!niveaux) return copie;
    uint32_t nb = db_vec_nb_h(entete(a.tas, copie));
    for (uint32_t i = 0; i < nb; ++i) {
        db_objet f;
        try {
            f = copier(a, fils(a, v, i), niveaux - 1);
        } catch (...) {
            for (uint32_t j = 0; j < i; ++j) liberer(a, pbv_lire32(a.tas, copie, a.lg_racine + a.e * j), niveaux - 1);
            mo_free(a.tas, copie);
            throw;
        }
        db_ecrire32(mo_data(a.tas, copie), a.lg_racine + a.e * i, f);
    }
    return copie;
}
