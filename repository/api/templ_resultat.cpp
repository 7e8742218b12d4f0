/*
** repository/api/templ_resultat.cpp  --  the results of a template run: built, joined, linked, freed
**
** A script of thousands of tables is built bottom up: columns into tables,
** tables into the script.  Copying each level's text into the next would be
** quadratic, so an owned result of more than 255 bytes is linked into the
** next one as a kind-0 item and written in place at the end.  Small results
** are copied, which keeps the links few.  Most levels never become blocks:
** a declaration builds its text straight into its caller's builder, and a
** connector's piece, built apart to know whether it holds text, is taken
** over by the next builder under the same rule (linked when over 255 bytes).
** A block's 16-bit positions bound its text and item count; a builder that
** would pass them closes its block and goes on behind a link to it.
**
** Every block of a run is also listed in the run, so that an error in the
** middle of a run frees what the run holds.
**
** Interface (templ_exec_int.h):  templ_constructeur, templ_res_texte,
**     templ_res_joindre, templ_res_liberer, templ_res_vue, templ_res_texte_complet
** Calls:  mm_*, templ_expr_lire, templ_expr_item, templ_expr_construire
*/
#include "repository/api/templ_exec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t TAG = TEMPL_TAG_RESULTAT;
constexpr size_t SEUIL_LIEN = 255;
constexpr size_t LIMITE = 0xFFFF;

templ_expr_vue vue(contexte_module* ctx, hmem h)
{
    if (!h) return {};
    return templ_expr_lire(mm_ptr(ctx, h), mm_get_size(ctx, h));
}

void liberer_bloc(templ_exec_ctx& x, hmem h)
{
    if (!h) return;
    if (mm_get_refc(x.ctx, h) == 1) {
        templ_expr_vue v = vue(x.ctx, h);
        for (uint16_t i = 0; i < v.nb; i++) {
            templ_item it = templ_expr_item(v, i);
            if (it.genre == TEMPL_I_RESULTAT) liberer_bloc(x, hmem(it.decl));
        }
    }
    mm_decr_refc(x.ctx, h);
}

/* A block of `taille` bytes, listed in the run; the caller fills it. */
hmem allouer(templ_exec_ctx& x, size_t taille)
{
    hmem h = mm_alloc(x.ctx, TAG, taille, 0);
    /* A long run keeps its list to about twice the blocks it holds. */
    if (x.blocs.size() >= x.blocs_compactes * 2 && x.blocs.size() >= 4096) {
        std::erase_if(x.blocs, [](hmem b) { return !mm_est_valide(b); });
        x.blocs_compactes = x.blocs.size();
    }
    x.blocs.push_back(h);
    return h;
}

/* An owned copy of a shared result: its linked blocks gain a reference. */
hmem copier(templ_exec_ctx& x, hmem h)
{
    size_t n = mm_get_size(x.ctx, h);
    hmem copie = allouer(x, n);
    /* The source is read after the allocation, which may move blocks. */
    std::memcpy(mm_ptr(x.ctx, copie), mm_ptr(x.ctx, h), n);
    templ_expr_vue v = templ_expr_lire(mm_ptr(x.ctx, copie), n);
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        if (it.genre == TEMPL_I_RESULTAT) mm_incr_refc(x.ctx, hmem(it.decl));
    }
    return copie;
}

void texte_de(templ_exec_ctx& x, hmem h, std::string& t)
{
    templ_expr_vue v = vue(x.ctx, h);
    size_t p = 0;
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        size_t pos = std::min<size_t>(it.position, v.longueur);
        if (pos > p) t.append(v.texte + p, pos - p);
        p = std::max(p, pos);
        if (it.genre == TEMPL_I_RESULTAT) texte_de(x, hmem(it.decl), t);
    }
    if (v.longueur > p) t.append(v.texte + p, v.longueur - p);
}

} // namespace

/* Closes the block built so far and goes on behind a link to it. */
static void deborder(templ_exec_ctx& x, templ_constructeur& c)
{
    templ_resultat r = c.finir(x);
    c.items.clear();
    c.texte.clear();
    if (!r.vide()) c.items.push_back(templ_item{0, TEMPL_I_RESULTAT, uint32_t(r.h), 0, 0});
}

static void lier(templ_exec_ctx& x, templ_constructeur& c, hmem h)
{
    if (c.items.size() + 1 >= LIMITE) deborder(x, c);
    c.items.push_back(templ_item{uint16_t(c.texte.size()), TEMPL_I_RESULTAT, uint32_t(h), 0, 0});
}

void templ_constructeur::inserer(templ_exec_ctx& x, templ_resultat r)
{
    if (r.vide()) return;
    ++nb_ajouts;
    templ_expr_vue v = vue(x.ctx, r.h);
    size_t taille = 2 + size_t(v.nb) * TEMPL_TAILLE_ITEM + v.longueur;
    bool deborde = texte.size() + v.longueur > LIMITE || items.size() + v.nb + 1 >= LIMITE;
    if (!r.partage && taille > SEUIL_LIEN) {
        lier(x, *this, r.h);
        return;
    }
    if (deborde) {
        lier(x, *this, r.partage ? copier(x, r.h) : r.h);
        return;
    }
    /* An owned block nobody else holds hands its links over to the builder:
    ** the references move instead of being taken here and dropped with it. */
    bool transferer = !r.partage && mm_get_refc(x.ctx, r.h) == 1;
    size_t decalage = texte.size();
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        it.position = uint16_t(std::min<size_t>(it.position, v.longueur) + decalage);
        if (it.genre == TEMPL_I_RESULTAT && !transferer) mm_incr_refc(x.ctx, hmem(it.decl));
        items.push_back(it);
    }
    texte.append(v.texte, v.longueur);
    if (transferer) mm_decr_refc(x.ctx, r.h);
    else if (!r.partage) liberer_bloc(x, r.h);
}

void templ_constructeur::inserer_mise_en_page(templ_exec_ctx& x, templ_item it)
{
    if (items.size() + 1 >= LIMITE) deborder(x, *this);
    it.position = uint16_t(texte.size());
    items.push_back(it);
    ++nb_ajouts;
}

void templ_constructeur::inserer_texte(templ_exec_ctx& x, std::string_view t)
{
    if (!t.empty()) ++nb_ajouts;
    while (!t.empty()) {
        if (texte.size() >= LIMITE) deborder(x, *this);
        size_t n = std::min(LIMITE - texte.size(), t.size());
        texte.append(t.substr(0, n));
        t.remove_prefix(n);
    }
}

void templ_constructeur::absorber(templ_exec_ctx& x, templ_constructeur& b)
{
    if (b.vide()) return;
    ++nb_ajouts;
    size_t taille = 2 + b.items.size() * TEMPL_TAILLE_ITEM + b.texte.size();
    bool deborde = texte.size() + b.texte.size() > LIMITE || items.size() + b.items.size() + 1 >= LIMITE;
    if (taille > SEUIL_LIEN || deborde) {
        templ_resultat r = b.finir(x);
        b.vider();
        lier(x, *this, r.h);
        return;
    }
    /* The builder's links become ours: their references move with them. */
    size_t decalage = texte.size();
    for (templ_item it : b.items) {
        it.position = uint16_t(it.position + decalage);
        items.push_back(it);
    }
    texte += b.texte;
    b.vider();
}

templ_resultat templ_constructeur::finir(templ_exec_ctx& x)
{
    if (items.empty() && texte.empty()) return {};
    hmem h = allouer(x, templ_expr_taille(items, texte));
    templ_expr_ecrire(mm_ptr(x.ctx, h), items, texte);
    return {h, false};
}

templ_resultat templ_res_texte(templ_exec_ctx& x, std::string_view texte)
{
    /* Most results are one value's text: its block is written straight. */
    if (texte.empty()) return {};
    if (texte.size() <= LIMITE) {
        hmem h = allouer(x, 2 + texte.size());
        auto p = static_cast<unsigned char*>(mm_ptr(x.ctx, h));
        const uint16_t nb = 0;
        std::memcpy(p, &nb, 2);
        std::memcpy(p + 2, texte.data(), texte.size());
        return {h, false};
    }
    templ_constructeur c;
    c.inserer_texte(x, texte);
    return c.finir(x);
}

templ_resultat templ_res_joindre(templ_exec_ctx& x, templ_resultat a, templ_resultat b)
{
    if (a.vide()) return b;
    if (b.vide()) return a;
    templ_constructeur c;
    c.inserer(x, a);
    c.inserer(x, b);
    return c.finir(x);
}

void templ_res_liberer(templ_exec_ctx& x, templ_resultat& r)
{
    if (!r.partage) liberer_bloc(x, r.h);
    r = {};
}

templ_expr_vue templ_res_vue(templ_exec_ctx& x, const templ_resultat& r)
{
    return vue(x.ctx, r.h);
}

std::string templ_res_texte_complet(templ_exec_ctx& x, const templ_resultat& r)
{
    std::string t;
    texte_de(x, r.h, t);
    return t;
}
