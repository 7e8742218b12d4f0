/*
** repository/api/bd_chunk.cpp  --  chunks: projects and models loaded, unloaded, numbered, changed
**
** A user opens and closes a few projects and models in a session; each
** operation tells the program through traps 40 and 41, in a transaction of
** its own so that the program's handlers can write.  The chunk table is the
** storage's (vq.h); this layer adds the traps, the project numbers shown to
** the user and the change tracking against the transaction counter.
**
** Interface (bd.h):  bd_get_nb_projet, bd_get_ii_projet, bd_get_nb_modele,
**     bd_get_ii_modele, bd_add_ii_chunk2, bd_remove_ii_chunk2,
**     ph_bd_trap_add_chunk, ph_bd_trap_remove_chunk, bd_is_chunk_tmp,
**     bd_change_chunk_type, bd_get_no_projet, bd_get_no_modele,
**     bd_chunk_has_changed_reset, bd_chunk_has_changed, bd_chunk_has_changed_simulate,
**     bdut_switch_chunk, bd_get_chunk_name
** Interface (bd_log_int.h):  bd_chunk_notifier, bd_chunk_est_projet, bd_chunk_projet
** Calls:  vq (the chunk table), bd_log (transactions, reset), traps, progress,
**         platform/base (vec)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/db_corps.h"
#include "repository/store/meta_lier.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <algorithm>

namespace {

/* A project's display number, per database. */
struct ligne_projet {
    bd_base* base;
    db_objet objet;
    uint32_t numero;
};

void poser_ii(ii* sortie, db_objet objet)
{
    if (!sortie) return;
    sortie->objet = objet;
    if (objet) sortie->flags &= ~II_NUL;
    else sortie->flags |= II_NUL;
}

/* A model's project: its owner attribute, read now. */
db_objet projet_de(bd_base* base, db_objet modele)
{
    const meta_comp* c = base->pm.repres_velq;
    const meta_attr* a = c ? c->pmetoile : nullptr;
    const meta_lien* l = base->lien;
    if (!a || !l || a->idb_slot >= l->nb_slots) return 0;
    db_objet projet = 0;
    db_slot_get(base->bd, l->slots[a->idb_slot], modele, &projet);
    return projet;
}

void exiger_chunk(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no chunk given");
}

void reset(bd_base* base, db_objet chunk)
{
    vq_chunk_set_trans(base->racine, chunk, base->trans_compteur, 1);
}

/* The entries a load just added leave the table again: the model's, then
** the project's when it came with it; their data stays in memory. */
void retirer(bd_base* base, db_objet chunk, db_objet projet, const db_objet* ajoutes, uint32_t nb)
{
    if (chunk != projet && vq_chunk_index(base->racine, chunk) != DB_FIN)
        vq_modele_enlever(base->racine, projet, chunk, VQ_ENLEVER_GARDER);
    for (uint32_t i = 0; i < nb; ++i)
        if (ajoutes[i] == projet && vq_chunk_index(base->racine, projet) != DB_FIN)
            vq_projet_enlever(base->racine, projet, VQ_ENLEVER_GARDER);
}

/* A shared database's chunk, now used by this connection, brought up to
** what the others committed on it; false when that destroyed it (another
** connection deleted it meanwhile), its entries then gone. */
bool charger_partage(bd_base* base, db_objet chunk, db_objet projet, const db_objet* ajoutes, uint32_t nb)
{
    try {
        erreur_cadre cadre(base->ctx);
        bd_log_refresh_partage(base);
    } catch (const erreur_qor&) {
        retirer(base, chunk, projet, ajoutes, nb);
        throw;
    }
    if (bd_obj_vivant(base->racine, chunk)) return true;
    retirer(base, chunk, projet, ajoutes, nb);
    return false;
}

} // namespace

bool bd_chunk_est_projet(bd_base* base, db_objet chunk)
{
    return bd_comp_objet(base, chunk) == base->pm.projet;
}

db_objet bd_chunk_projet(bd_base* base, db_objet modele)
{
    return projet_de(base, modele);
}

void bd_chunk_notifier(bd_base* base, int32_t code, const db_objet* chunks, uint32_t nb, bool tirer)
{
    using proc = void (*)(bd_base*, const ii*);
    try {
        erreur_cadre cadre(base->ctx);
        /* Inside a caller's transaction the notification is a nested one: a
        ** failure closes it without taking the caller's work along. */
        bd_log_garde transaction(base, nullptr);
        for (uint32_t i = 0; i < nb; ++i) {
            ii c{};
            poser_ii(&c, chunks[i]);
            if (proc p = bd_trap<proc>(base->ctx, code)) p(base, &c);
        }
        if (tirer) bd_dirty_pull(base);
        transaction.fin();
    } catch (const erreur_qor&) {
        /* The chunk operation goes on whatever its listeners made of it. */
    }
}

uint32_t bd_get_nb_projet(bd_base* base)
{
    data_base_switch(base);
    return vq_nb_projet(base->racine);
}

void bd_get_ii_projet(bd_base* base, uint32_t index, ii* sortie)
{
    data_base_switch(base);
    poser_ii(sortie, vq_ii_projet(base->racine, index));
}

uint32_t bd_get_nb_modele(bd_base* base, const ii* projet)
{
    data_base_switch(base);
    exiger_chunk(base, projet);
    return vq_nb_modele(base->racine, projet->objet);
}

void bd_get_ii_modele(bd_base* base, const ii* projet, uint32_t index, ii* sortie)
{
    data_base_switch(base);
    exiger_chunk(base, projet);
    poser_ii(sortie, vq_ii_modele(base->racine, projet->objet, index));
}

uint32_t bd_add_ii_chunk2(bd_base* base, const ii* chunk, uint32_t lancer)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    bd_progress_garde progress(base->ctx, BD_TXT_CHUNK_OUVRIR, 0, 5000);
    bd_log_reset(base);
    /* What this connection had open must not see the chunk's data arrive. */
    if (base->partage) bd_log_rollback(base);
    db_objet c = chunk->objet;
    if (!bd_obj_vivant(base->bd, c)) return 0;
    db_objet ajoutes[2];
    uint32_t nb = 0;
    db_objet projet = c;
    if (bd_chunk_est_projet(base, c)) {
        vq_projet_ajouter(base->racine, c);
        ajoutes[nb++] = c;
    } else {
        projet = projet_de(base, c);
        if (!bd_obj_vivant(base->bd, projet)) return 0;
        if (vq_chunk_index(base->racine, projet) == DB_FIN) {
            vq_projet_ajouter(base->racine, projet);
            ajoutes[nb++] = projet;
        }
        vq_modele_ajouter(base->racine, projet, c);
        ajoutes[nb++] = c;
    }
    if (base->partage && !charger_partage(base, c, projet, ajoutes, nb)) return 0;
    if (lancer && nb) bd_chunk_notifier(base, BD_TRAP_CHUNK_AJOUTER, ajoutes, nb, true);
    reset(base, c);
    return 1;
}

void bd_remove_ii_chunk2(bd_base* base, const ii* chunk, uint32_t lancer)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    bd_progress_garde progress(base->ctx, BD_TXT_CHUNK_FERMER, 0, 5000);
    db_objet c = chunk->objet;
    bool projet = vq_chunk_index(base->racine, c) < vq_nb_projet(base->racine);
    if (projet) {
        while (vq_nb_modele(base->racine, c)) {
            ii m{};
            poser_ii(&m, vq_ii_modele(base->racine, c, 0));
            bd_remove_ii_chunk2(base, &m, lancer);
        }
    }
    if (lancer) bd_chunk_notifier(base, BD_TRAP_CHUNK_ENLEVER, &c, 1, false);
    bd_log_rollback(base);
    bd_log_reset(base);
    /* A chunk that is not loaded has nothing to remove. */
    if (projet) vq_projet_enlever(base->racine, c, VQ_ENLEVER_DECHARGER);
    else if (db_objet p = vq_modele_projet(base->racine, c)) vq_modele_enlever(base->racine, p, c, VQ_ENLEVER_DECHARGER);
}

void ph_bd_trap_add_chunk(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk) || !bd_chunk_est_projet(base, chunk->objet)) return;
    bd_contexte* bd = bd_contexte_de(base->ctx);
    if (!bd->chunks) vec_allouer(base->ctx, &bd->chunks, 0, sizeof(ligne_projet), 256, 0);
    uint32_t n = vec_get_nb(base->ctx, bd->chunks);
    uint32_t masque = 0, plus_haut = 0;
    for (uint32_t i = 0; i < n; ++i) {
        auto* l = static_cast<ligne_projet*>(vec_get_ptr(base->ctx, bd->chunks, i));
        /* A project loaded again keeps its number. */
        if (l->base == base && l->objet == chunk->objet) return;
        if (l->numero >= 1 && l->numero <= 32) masque |= 1u << (l->numero - 1);
        plus_haut = std::max(plus_haut, l->numero);
    }
    /* Past 32 projects open at once, numbers go on from the highest. */
    uint32_t numero = plus_haut + 1;
    for (uint32_t k = 1; k <= 32; ++k)
        if (!(masque & (1u << (k - 1)))) {
            numero = k;
            break;
        }
    ligne_projet l{base, chunk->objet, numero};
    vec_inserer(base->ctx, bd->chunks, -1, &l);
}

void ph_bd_trap_remove_chunk(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) return;
    bd_contexte* bd = bd_contexte_de(base->ctx);
    uint32_t n = vec_get_nb(base->ctx, bd->chunks);
    for (uint32_t i = 0; i < n; ++i) {
        auto* l = static_cast<ligne_projet*>(vec_get_ptr(base->ctx, bd->chunks, i));
        if (l->base == base && l->objet == chunk->objet) {
            vec_enlever(base->ctx, bd->chunks, i);
            return;
        }
    }
}

uint32_t bd_is_chunk_tmp(bd_base* base, const ii* chunk)
{
    data_base_switch(base);
    if (ii_est_nul(chunk)) return 0;
    return vq_chunk_est_charge(base->racine, chunk->objet) == 2 ? 1 : 0;
}

void bd_change_chunk_type(bd_base* base, const ii* chunk, uint32_t type, uint32_t lancer)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    db_objet c = chunk->objet;
    bool projet = bd_chunk_est_projet(base, c);
    if (type == 0) {
        if (lancer) bd_chunk_notifier(base, BD_TRAP_CHUNK_ENLEVER, &c, 1, false);
        if (projet) vq_projet_enlever(base->racine, c, VQ_ENLEVER_GARDER);
        else if (db_objet p = vq_modele_projet(base->racine, c)) vq_modele_enlever(base->racine, p, c, VQ_ENLEVER_GARDER);
    } else if (type == 1) {
        if (projet) vq_projet_ajouter(base->racine, c);
        else vq_modele_ajouter(base->racine, projet_de(base, c), c);
        if (lancer) bd_chunk_notifier(base, BD_TRAP_CHUNK_AJOUTER, &c, 1, false);
        reset(base, c);
    }
}

uint32_t bd_get_no_projet(bd_base* base, const ii* projet)
{
    data_base_switch(base);
    bd_contexte* bd = bd_contexte_de(base->ctx);
    uint32_t n = vec_get_nb(base->ctx, bd->chunks);
    for (uint32_t i = 0; i < n && !ii_est_nul(projet); ++i) {
        auto* l = static_cast<ligne_projet*>(vec_get_ptr(base->ctx, bd->chunks, i));
        if (l->base == base && l->objet == projet->objet) return l->numero;
    }
    raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the project has no number");
}

uint32_t bd_get_no_modele(bd_base* base, const ii* modele, uint32_t* no_projet)
{
    data_base_switch(base);
    exiger_chunk(base, modele);
    uint32_t i = vq_chunk_index(base->racine, modele->objet);
    if (i == DB_FIN) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the model is not loaded");
    vq_chunk_info info;
    vq_chunk_info_lire(base->racine, i, &info);
    if (no_projet) {
        vq_chunk_info p;
        vq_chunk_info_lire(base->racine, vq_chunk_index(base->racine, projet_de(base, modele->objet)), &p);
        *no_projet = p.numero;
    }
    return info.numero;
}

void bd_chunk_has_changed_reset(bd_base* base, const ii* chunk)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    reset(base, chunk->objet);
}

uint32_t bd_chunk_has_changed(bd_base* base, const ii* chunk)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    return vq_chunk_has_changed(base->racine, chunk->objet);
}

void bd_chunk_has_changed_simulate(bd_base* base, const ii* chunk)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    vq_chunk_set_trans(base->racine, chunk->objet, base->trans_compteur + 1, 0);
}

void bdut_switch_chunk(bd_base* base, const ii* occ, const ii* chunk)
{
    data_base_switch(base);
    if (ii_est_nul(occ) || ii_est_nul(chunk)) return;
    ii actuel{};
    bdut_get_chunk(base, occ, &actuel);
    if (!ii_est_nul(&actuel) && actuel.objet == chunk->objet) return;
    const meta_comp* comp = bd_comp_objet(base, occ->objet);
    if (!comp || !comp->pmetoile) return;
    bd_valeur v = bd_valeur_lien(comp->pmetoile, chunk);
    bdut_modifier(base, occ, comp->pmetoile, &v);
    /* The chunk the engine found for the object is no longer its own. */
    db_contexte* ctx = base->bd;
    db_pfns* t = db_obj_pfns(ctx, occ->objet);
    if (t && t->longueur >= sizeof(db_corps_cvob)) db_brut<db_corps_cvob>(ctx, occ->objet)->hchunk = 0;
}

void bd_get_chunk_name(bd_base* base, const ii* chunk, char* sortie)
{
    data_base_switch(base);
    sortie[0] = 0;
    if (ii_est_nul(chunk)) return;
    const meta_comp* comp = ii_to_pmcomp(base, chunk->objet);
    const meta_coll* cle = comp ? bd_find_pmcoll_type_ordre(base->ctx, comp, 1, 2) : nullptr;
    if (!cle) return;
    hmem h = bdut_coll_allouer(base, chunk, cle);
    a_la_sortie liberer([&] { bdut_coll_liberer(base->ctx, h); });
    bdut_coll_fmt_indirect(base->ctx, sortie, 241, h, nullptr);
}
