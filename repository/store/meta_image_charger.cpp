/*
** repository/store/meta_image_charger.cpp  --  copy, byte-order conversion and check of an image; release
**
** Runs once per meta-model at start-up (one image, 43 resources, a few
** hundred kilobytes).  Everything the image says is checked before the image
** is kept, so that the lock step and every later lookup can trust it; a
** failed load leaves nothing behind.
**
** Interface (meta_image.h):  meta_image_charger, meta_image_liberer, meta_source_module
** Calls:  platform/base (mm, erreur, res), meta_image_format.cpp
*/
#include "repository/store/meta_image.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"

#include <string>

namespace {

constexpr uint32_t TAG_META = tag4("META");

/* A copy of the resource in a block of our own, locked for as long as it lives. */
hmem copier(contexte_module* ctx, meta_source source, void* arg, uint32_t id, uint32_t* taille)
{
    const void* octets = nullptr;
    size_t n = 0;
    if (!source(arg, id, &octets, &n)) {
        std::string t = "the meta-model resource " + std::to_string(id) + " is missing";
        raise_erreur_avec_msg(ctx, META_ERR_IMAGE, t.c_str());
    }
    if (n > UINT32_MAX) raise_erreur_avec_msg(ctx, META_ERR_IMAGE, "a meta-model resource is too large");
    hmem h = mm_alloc(ctx, TAG_META, n, 0);
    void* p = mm_lock(ctx, h);
    if (n) std::memcpy(p, octets, n);
    *taille = uint32_t(n);
    return h;
}

void liberer_bloc(contexte_module* ctx, hmem h)
{
    if (!h) return;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

[[noreturn]] void refuser(contexte_module* ctx, const std::string& faute)
{
    std::string t = "meta-model image: " + faute;
    raise_erreur_avec_msg(ctx, META_ERR_IMAGE, t.c_str());
}

} // namespace

int meta_source_module(void* arg, uint32_t id, const void** octets, size_t* taille)
{
    contexte_module* ctx = static_cast<contexte_module*>(arg);
    const res_entree* r = res_trouver(ctx, ctx->module, META_TYPE_RESSOURCE, id);
    if (!r) return 0;
    *octets = r->octets;
    *taille = r->taille;
    return 1;
}

meta_modele* meta_image_charger(contexte_module* ctx, meta_source source, void* arg, uint32_t id)
{
    hmem h = mm_alloc(ctx, TAG_META, sizeof(meta_modele), 1);
    meta_modele* mm = static_cast<meta_modele*>(mm_lock(ctx, h));
    a_la_sortie echec([&] { meta_image_liberer(ctx, mm); });
    mm->h_propre = h;
    static uint64_t chargements = 0;
    mm->serie = ++chargements;
    mm->nb_tables = META_NB_CLASSES;
    mm->tables = mm->desc;

    meta_brute brute;
    mm->h_entete = copier(ctx, source, arg, id, &brute.taille[0]);
    brute.res[0] = static_cast<uint8_t*>(mm_ptr(ctx, mm->h_entete));
    bool permute = false;
    std::string faute = meta_entete_preparer(brute.res[0], brute.taille[0], &permute);
    if (!faute.empty()) refuser(ctx, faute);

    for (int k = 0; k < META_NB_TABLES; ++k) {
        meta_desc_image di = meta_desc_lire(brute.res[0], k);
        meta_desc_table& d = mm->desc[k];
        d.nb_champs = di.nb_champs;
        d.nb_records = di.nb_records;
        d.taille_record = di.taille_record;
        d.pas = k == MC_voisins ? 4 : k == MC_noms ? 1 : di.taille_record;
        d.taille_ressource = di.taille_ressource;
        if (!di.taille_ressource) continue;
        d.bloc = copier(ctx, source, arg, id + 1 + uint32_t(k), &brute.taille[1 + k]);
        brute.res[1 + k] = static_cast<uint8_t*>(mm_ptr(ctx, d.bloc));
        d.debut = brute.res[1 + k];
        d.fin = brute.res[1 + k] + di.taille_ressource;
    }
    faute = meta_tables_preparer(brute, permute);
    if (faute.empty()) faute = meta_image_verifier(brute);
    if (!faute.empty()) refuser(ctx, faute);

    const uint8_t* e = brute.res[0];
    mm->stamp = meta_lire32(e + 4);
    std::memcpy(mm->tag_outil, e + 8, META_TAILLE_TAG);
    mm->version_outil = meta_lire16(e + 12);
    std::memcpy(mm->tag_mmc, e + 14, META_TAILLE_TAG);
    mm->version_mmc = meta_lire16(e + 18);
    mm->tag_outil[META_TAILLE_TAG - 1] = mm->tag_mmc[META_TAILLE_TAG - 1] = 0;
    mm->permute = permute;
    echec.annuler();
    return mm;
}

void meta_image_liberer(contexte_module* ctx, meta_modele* mm)
{
    if (!mm) return;
    for (meta_desc_table& d : mm->desc) liberer_bloc(ctx, d.bloc);
    liberer_bloc(ctx, mm->h_entete);
    liberer_bloc(ctx, mm->h_propre);
}
