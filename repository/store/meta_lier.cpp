/*
** repository/store/meta_lier.cpp  --  the binding record of a repository database
**
** Made once per database open, freed with the database.  The engine reaches
** it from any of the database's contexts through the repository handle the
** engine database points back to, so that the atom handlers and the value
** checks find the meta type and the limits of the database they work on.
**
** The record also carries the hook a shared database runs on the objects it
** reads from storage: whether a diagram is shown and a symbol selected is
** each session's own, though both are stored columns that every commit writes.
**
** Interface (meta_lier.h):  bd_meta_lier_classes, meta_lien_creer, meta_lien_liberer, meta_lien_de, meta_base_de,
**                           bd_ii_diagramme_flags
** Calls:  meta_lier_numeroter.cpp, meta_module, repository/api/bd_contexte.h, repository/api lookups,
**         platform/base (mm), db_index_cle_parties_oublier
*/
#include "repository/store/meta_lier.h"
#include "repository/api/bd.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/data_base.h"
#include "repository/store/data_base_int.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <new>

namespace {

constexpr uint32_t TAG_LIEN = tag4("BDLI");

/* What bd_ii_diagramme_flags keeps of an object memory held before a row went onto it. */
enum : uint32_t { GARDE_TENU = 0x01, GARDE_VALEUR = 0x02, GARDE_VRAI = 0x04 };

db_objet* tableau(contexte_module* ctx, hmem* h, uint32_t nb)
{
    *h = mm_alloc(ctx, TAG_LIEN, sizeof(db_objet) * (nb ? nb : 1), 1);
    return static_cast<db_objet*>(mm_lock(ctx, *h));
}

} // namespace

bd_base* meta_base_de(db_contexte* bd)
{
    for (; bd; bd = bd->parent)
        if (auto* b = static_cast<bd_base*>(bd->proprietaire)) return b;
    return nullptr;
}

meta_lien* meta_lien_de(db_contexte* bd)
{
    bd_base* b = meta_base_de(bd);
    return b ? b->lien : nullptr;
}

void meta_lien_liberer(contexte_module* ctx, meta_lien* lien)
{
    if (!lien) return;
    for (hmem h : {lien->h_classes, lien->h_slots, lien->h_les_projet})
        if (h) {
            mm_unlock(ctx, h);
            mm_decr_refc(ctx, h);
        }
    hmem h = lien->h_propre;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

/* The class a module put in the class table under `tag`, or 0. */
db_objet classe_de_tag(db_contexte* bd, uint32_t tag)
{
    for (uint32_t i = 0; i < bd->nb_classes; ++i)
        if (bd->classes[i] && db_classe_corps(bd, bd->classes[i])->id == tag) return bd->classes[i];
    return 0;
}

meta_lien* meta_lien_creer(db_contexte* bd)
{
    contexte_module* ctx = bd->ctx;
    auto* base = static_cast<bd_base*>(bd->proprietaire);
    meta_modele* mm = meta_courant(ctx);
    if (!base || !mm) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a repository database opens under a meta-model");

    hmem h = mm_alloc(ctx, TAG_LIEN, sizeof(meta_lien), 1);
    auto* lien = new (mm_lock(ctx, h)) meta_lien();
    lien->h_propre = h;
    lien->mm = mm;
    base->lien = lien;
    /* A database kept in a relational storage numbers as its data source's text types ask. */
    int mode_large = 0;
    bool courtes = false;
    const bd_stockage* st = bd_stockage_de(ctx);
    if (st && st->caracteres && bd->racine && !db_brut<db_corps_database>(bd, bd->racine)->is_ram)
        st->caracteres(bd, &mode_large, &courtes);
    meta_lier_numeroter(mm, lien, mode_large, courtes);
    lien->classes = tableau(ctx, &lien->h_classes, lien->nb_classes);
    lien->slots = tableau(ctx, &lien->h_slots, lien->nb_slots);
    lien->les_projet = tableau(ctx, &lien->h_les_projet, lien->nb_classes);
    for (int c = 128; c < 256; ++c) lien->jeu[c - 128] = uint8_t(c);
    data_base_pm_chercher(ctx, &base->pm);
    uint32_t filtre = bd_contexte_de(ctx)->tool_filter;
    lien->est_montre = bd_pmattr_from_nom_tf(ctx, "diagramme", "est_montre", filtre);
    lien->est_select = bd_pmattr_from_nom_tf(ctx, "rep_graphique", "est_select", filtre);
    meta_lier_types(lien);
    /* How keys order follows from the types bound here: what was worked out from another binding goes. */
    db_index_cle_parties_oublier();
    return lien;
}

void bd_meta_lier_classes(db_contexte* bd, db_objet classe_vec, uint32_t tag_vob)
{
    meta_lien* lien = meta_lien_creer(bd);
    auto* base = static_cast<bd_base*>(bd->proprietaire);
    /* A database kept in a relational storage declares its tables as it binds. */
    meta_stockage_ouvrir(bd, lien);
    struct fin_stockage {
        meta_lien* l;
        ~fin_stockage() { meta_stockage_fermer(l); }
    } fin{lien};

    meta_lier_atomes(bd, lien);
    /* Every class of the repository names its concept; a slot's attribute is
    ** found through its number in the record (the engine's own class of slots
    ** cannot take a slot while it makes one). */
    lien->c_vq = db_class_creer(bd, 0, tag4("^VQ "), "C_VQ", bd->classes[DBC_CLASS], 0, 0, 1);
    lien->slot_pmcomp = db_slot_base_creer(bd, lien->c_vq, "pmcomp", DB_FIN, 0, bd->classes[DBC_PVOID]);
    lien->vq = db_class_creer(bd, lien->c_vq, tag4("VQ  "), "VQ", bd->classes[DBC_LOB], 0, 0, 1);
    db_objet vob = classe_de_tag(bd, tag_vob);
    if (classe_vec && vob) db_classe_extent_poser(bd, lien->vq, classe_vec, vob);
    meta_lier_longs(bd, lien);
    bd_info_class_creer(bd, lien);
    meta_lier_concepts(bd, lien);
    meta_lier_attributs(bd, lien);
    meta_lier_collections(bd, lien);
    meta_lier_connus(bd, lien, base->pm);
}

namespace {

/* The slot of the session's own display flag that objects of `classe` carry, or 0. */
db_objet drapeau_de(const meta_lien* lien, db_objet classe)
{
    for (const meta_attr* a : {lien->est_montre, lien->est_select}) {
        const meta_comp* c = a ? a->pmcomp : nullptr;
        if (!c || !a->tool_filter || !c->tool_filter) continue;
        if (c->idb_class >= lien->nb_classes || a->idb_slot >= lien->nb_slots) continue;
        if (lien->classes[c->idb_class] == classe) return lien->slots[a->idb_slot];
    }
    return 0;
}

} // namespace

uint32_t bd_ii_diagramme_flags(db_contexte* bd, db_objet obj, int apres, uint32_t garde)
{
    meta_lien* lien = meta_lien_de(bd);
    /* An object not loaded has nothing of this session's yet, and asking its class would read it. */
    if (!lien || !obj || !db_est_objet(bd, obj) || db_vob_non_charge(bd, obj)) return 0;
    db_objet slot = drapeau_de(lien, db_obj_classe(bd, obj));
    if (!slot) return 0;
    uint32_t v = 0;
    const bool a = db_slot_get(bd, slot, obj, &v) != 0;
    if (!apres) return GARDE_TENU | (a ? uint32_t(GARDE_VALEUR) : 0u) | (a && v ? uint32_t(GARDE_VRAI) : 0u);
    /* An object this session had already: a diagram its window shows stays shown, whatever
    ** the other session's row says; first read: shown nowhere here yet (a missing value would
    ** read as shown). */
    bool voulu_valeur = !(garde & GARDE_TENU) || (garde & GARDE_VALEUR);
    uint32_t voulu = (garde & GARDE_TENU) && (garde & GARDE_VRAI) ? 1 : 0;
    if (!voulu_valeur) {
        if (a) db_slot_put(bd, slot, obj, nullptr);
    } else if (!a || (v != 0) != (voulu != 0)) {
        db_slot_put(bd, slot, obj, &voulu);
    }
    return 0;
}
