/*
** repository/store/db_ram.cpp  --  the RAM module: root of every module stack
**
** Owns the in-memory database: the engine context, the object heap and the
** built-in classes.  An open builds some 1,500 objects; a close frees what
** the objects own and then drops the heap whole, so that closing a model of
** tens of thousands of tables does not release its objects one by one.
**
** Interface (db.h):  db_module_ram
** Calls:             platform/base (mm_*, erreur), db_index_cle_parties_oublier
*/
#include "repository/store/db_amorce.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <vector>

namespace {

const db_module_pfns_fn modules_ram[] = {
    db_module_objets, db_module_classes, db_module_pagines, db_module_atomes, db_module_trans,
    db_module_etrangers, nullptr,
};

void ouvrir_contexte(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    contexte_module* ctx = cmd->ctx;
    uint32_t taille = std::max<uint32_t>(r->taille_contexte, sizeof(db_contexte));
    uint32_t nb_classes = r->taille_classes ? r->taille_classes / 4u : uint32_t(DBC_NB);
    uint32_t nb_slots = r->taille_slots ? r->taille_slots / 4u : DBS_NB;
    if (!r->taille_trans_racine) r->taille_trans_racine = sizeof(db_corps_trans);

    hmem h = mm_alloc(ctx, tag4("CTXT"), taille, 1);
    auto* bd = static_cast<db_contexte*>(mm_ptr(ctx, h));
    bd->h_self = h;
    bd->taille = taille;
    bd->ctx = ctx;
    bd->module = cmd->destinataire;
    bd->requete = r;
    bd->courant = bd;
    bd->nb_classes = nb_classes;
    bd->nb_slots = nb_slots;
    try {
        bd->tas = mo_tas_creer(ctx, 1152, 61440, 20, 1024, 12);
        bd->travail = mo_alloc(bd->tas, 32, 1);
        bd->h_classes = mm_alloc(ctx, tag4("DB_C"), nb_classes * sizeof(db_objet), 1);
        bd->h_slots = mm_alloc(ctx, tag4("DB_S"), nb_slots * sizeof(db_objet), 1);
    } catch (...) {
        mm_decr_refc(ctx, bd->h_classes);
        mo_tas_detruire(bd->tas);
        mm_decr_refc(ctx, h);
        throw;
    }
    bd->classes = static_cast<db_objet*>(mm_ptr(ctx, bd->h_classes));
    bd->slots = static_cast<db_objet*>(mm_ptr(ctx, bd->h_slots));
    r->bd = bd;
    cmd->resultat = db_arg(bd);
}

void construire(db_commande* cmd)
{
    db_contexte* bd = cmd->requete->bd;
    cmd->resultat = db_arg(bd);
    if (!bd || cmd->requete->sauter_classes) return;
    db_amorce a;
    db_noyau_classes_creer(bd, &a);
    db_noyau_classes_finir(bd, &a);
    db_noyau_classes_indexer(bd, &a);
    db_index_noyau_creer(bd);
    db_brut<db_corps_trans>(bd, bd->trans_courante)->max_nb_log = 0xFFFFFFFF;
}

/* Values of the memory-owning slots of an object (its class's hvec_slot_wam). */
void liberer_valeurs(db_contexte* bd, db_objet obj, std::vector<hmem>& collectes)
{
    db_pfns* t = db_obj_pfns(bd, obj);
    if (!t->classe || !mo_est_vivant(bd->tas, t->classe)) return;
    db_corps_classe* c = db_classe_corps(bd, t->classe);
    db_vec_vue wam;
    if (!c->hvec_slot_wam || !db_vec_voir(bd, c->hvec_slot_wam, &wam)) return;
    for (uint32_t i = 0; i < wam.nb; ++i) {
        db_objet slot = db_lire32(wam.elems, i * 4);
        auto* s = db_rec<db_corps_slot_base>(bd, slot);
        uint32_t off = s->offset;
        db_objet type = s->htype;
        if (off + 4 > mo_taille(bd->tas, obj)) continue;
        uint32_t v = db_lire32(db_corps(bd, obj), off);
        if (!v) continue;
        if (db_class_is_a(bd, type, bd->classes[DBC_PMEMP])) {
            collectes.push_back(v);
        } else {
            db_type_val_liberer(bd, type, &v);
            db_ecrire32(db_corps(bd, obj), off, 0);
        }
        /* A drop may free blocks but never moves the class's vectors. */
        db_vec_voir(bd, c->hvec_slot_wam, &wam);
    }
}

/* The record of a class: its light body once versioned, else itself. */
db_objet record_classe(db_contexte* bd, db_objet c)
{
    if (!c || !mo_est_vivant(bd->tas, c)) return 0;
    db_pfns* t = db_obj_pfns(bd, c);
    db_objet rec = (t && db_pf_delta(t)) ? db_brut<db_corps_dob>(bd, c)->hlob : c;
    return rec && mo_est_vivant(bd->tas, rec) ? rec : 0;
}

void fermer(db_commande* cmd)
{
    db_contexte* bd = cmd->bd;
    contexte_module* ctx = bd->ctx;
    std::vector<hmem> collectes;
    /* Values are dropped through their types once the classes have tables. */
    db_objet classe = bd->classes[DBC_CLASS];
    if (classe && mo_est_vivant(bd->tas, classe) && db_obj_pfns(bd, classe) && bd->classes[DBC_PMEMP]) {
        mo_enum e;
        mo_enum_debut(&e, bd->tas);
        while (db_objet o = mo_enum_suivant(&e)) {
            if (!db_entree(bd, o)->user) continue;
            try {
                erreur_cadre cadre(ctx);
                liberer_valeurs(bd, o, collectes);
            } catch (const erreur_qor&) {
                /* A database left half built: what cannot be walked goes with the heap. */
            }
        }
    }
    /* A build that failed part way leaves tables that no slot list reaches yet. */
    for (uint32_t i = 0; i < bd->nb_classes && i < DBC_NB; ++i)
        if (db_objet rec = record_classe(bd, bd->classes[i]))
            collectes.push_back(db_brut<db_corps_classe>(bd, rec)->pfns);
    std::sort(collectes.begin(), collectes.end());
    collectes.erase(std::unique(collectes.begin(), collectes.end()), collectes.end());
    for (hmem h : collectes) {
        if (!h || h == bd->h_self || !mm_est_valide(h)) continue;
        if (db_pfns* t = db_pfns_de_hmem(ctx, h)) db_pfns_liberer(ctx, t);
        else mm_decr_refc(ctx, h);
    }
    mm_decr_refc(ctx, bd->h_classes);
    mm_decr_refc(ctx, bd->h_slots);
    mo_tas_detruire(bd->tas);
    /* A later heap may sit at this one's address with other indexes under
    ** the same handles. */
    db_index_cle_parties_oublier();
    mm_decr_refc(ctx, bd->h_self);
    cmd->resultat = 0;
}

} // namespace

void db_module_ram(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, nullptr, "RAM", "1.0", 0);
        break;
    case DB_CMD_OUVRIR: {
        db_requete* r = cmd->requete;
        if (r->mode == 0) {
            if (r->bd && !r->reouvrir) {
                cmd->resultat = 0;
                return;
            }
            ouvrir_contexte(cmd);
        } else if (r->mode == 2) {
            construire(cmd);
        }
        break;
    }
    case DB_CMD_FERMER:
        fermer(cmd);
        break;
    case DB_CMD_PFNS:
        db_module_essayer(cmd, modules_ram);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}

db_pfns* db_pfns_demander(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    db_commande cmd{};
    cmd.ctx = bd->ctx;
    cmd.commande = DB_CMD_PFNS;
    cmd.bd = bd;
    cmd.tag = tag;
    cmd.base = base;
    db_module_envoyer(bd->module, &cmd);
    return reinterpret_cast<db_pfns*>(cmd.resultat);
}
