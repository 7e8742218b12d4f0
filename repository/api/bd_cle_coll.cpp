/*
** repository/api/bd_cle_coll.cpp  --  collection keys: the values that name an occurrence in messages
**
** An occurrence is named by the key of a collection: its key attributes'
** values, every link among them replaced by the key of the occurrence it
** leads to.  Values are read as the user knew them: as they were before the
** transaction for an occurrence that existed then (one just renamed or
** destroyed is named by its old name), as they are for one the transaction
** made.  A key is built for each message, a few slots deep.
**
** Interface (bd.h):  bdut_coll_allouer, bdut_coll_liberer, bdut_coll_info_to_str,
**     bdut_pmcoll_to_str, bdut_print_semantique, bdut_pmcoll_compare
** Calls:  ph_bd_lire.cpp (reads in a state), bd_valeur*.cpp, lookups (semantic keys), platform/base (mm, err_print)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr uint32_t TAG_CLE = tag4("BDSI");
constexpr uint32_t PROFONDEUR_MAX = 16;

/* The state an occurrence is read in: before the transaction when it
** existed then, else as it is. */
db_contexte* etat_connu(bd_base* base, db_objet objet)
{
    if (bd_obj_statut(base->racine, objet)) return base->racine;
    db_contexte* c = bd_contexte_vivant(base, objet);
    return c ? c : base->bd;
}

/* A specialisation link: its direction has a direction collection. */
bool lien_special(const meta_attr* a)
{
    return a && (a->sequence & SEQ_LIEN) && a->pmdir && a->pmdir->pmcoll_dir && a->pmdir->pmcomp_dest;
}

struct constructeur {
    bd_base* base;
    bd_cle_info* info;

    void cle(const meta_coll* coll, db_objet objet, uint32_t profondeur)
    {
        if (!coll || !objet || profondeur > PROFONDEUR_MAX) return;
        for (const meta_attr_coll* m : coll->ppmattr_coll) {
            if (info->nb == BD_CLE_NB_SLOTS) return;
            const meta_attr* a = m->pmattr;
            if (!a) continue;
            db_contexte* etat = etat_connu(base, objet);
            if (a->sequence & SEQ_LIEN) {
                db_objet cible = 0;
                if (!bd_lire(base, etat, objet, a, &cible) || !cible) continue;
                const meta_comp* c = bd_comp_objet(base, cible);
                cle(c ? bd_find_pmcoll_type_ordre(base->ctx, c, 1, 2) : nullptr, cible, profondeur + 1);
                continue;
            }
            bd_cle_slot& s = info->slots[info->nb++];
            s.profondeur = profondeur;
            s.attribut = a;
            s.valeur = bd_valeur{};
            s.valeur.type = a->pmtype;
            if (bd_lire(base, etat, objet, a, bd_val(&s.valeur))) bd_valeur_refs(base->ctx, a->pmtype, bd_val(&s.valeur), +1);
            else s.valeur.flags = BD_VAL_NUL;
            s.occurrence = ii{};
            ii_poser(&s.occurrence, objet);
        }
    }
};

std::string texte(contexte_module* ctx, const bd_cle_info* info)
{
    std::string r;
    uint32_t omise = info->nb && info->slots[0].profondeur == 1 ? 2 : (info->nb ? info->slots[0].profondeur : 0);
    for (uint32_t i = 0; i < info->nb; ++i) {
        const bd_cle_slot& s = info->slots[i];
        if (s.profondeur == omise) continue;
        char buf[STR_TAILLE_VALEUR];
        bdut_prep_buf(ctx, buf, &s.valeur, 0);
        if (!r.empty()) r += ' ';
        r += buf;
    }
    return r;
}

} // namespace

hmem bdut_coll_allouer(bd_base* base, const ii* occ, const meta_coll* coll)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    bd_trans_ouvrir(base);
    hmem h = mm_alloc(ctx, TAG_CLE, sizeof(bd_cle_info), 1);
    auto* info = new (mm_lock(ctx, h)) bd_cle_info();
    info->h_propre = h;
    db_objet objet = ii_est_nul(occ) ? 0 : occ->objet;
    /* A specialised occurrence is named by its most general level's key. */
    for (uint32_t n = 0; coll && objet && n < PROFONDEUR_MAX && coll->ppmattr_coll.nb(); ++n) {
        const meta_attr* a = coll->ppmattr_coll[0]->pmattr;
        if (!lien_special(a)) break;
        db_objet general = 0;
        if (!bd_lire(base, etat_connu(base, objet), objet, a, &general) || !general) break;
        objet = general;
        coll = bd_find_pmcoll_type_ordre(ctx, a->pmdir->pmcomp_dest, 1, 2);
    }
    info->coll = coll;
    info->comp = coll ? coll->pmcomp : nullptr;
    try {
        erreur_cadre cadre(ctx);
        constructeur{base, info}.cle(coll, objet, 1);
    } catch (const erreur_qor&) {
        mm_unlock(ctx, h);
        bdut_coll_liberer(ctx, h);
        throw;
    }
    uint32_t nb = info->nb;
    mm_unlock(ctx, h);
    /* Shrunk to the slots used. */
    mm_resize(ctx, h, offsetof(bd_cle_info, slots) + sizeof(bd_cle_slot) * nb);
    return h;
}

void bdut_coll_liberer(contexte_module* ctx, hmem h)
{
    if (!h) return;
    auto* info = static_cast<bd_cle_info*>(mm_ptr(ctx, h));
    for (uint32_t i = 0; i < info->nb; ++i) bd_mem_incr_decr(ctx, &info->slots[i].valeur, 0);
    mm_decr_refc(ctx, h);
}

void bdut_coll_info_to_str(contexte_module* ctx, hmem h, char* sortie, size_t taille)
{
    if (!taille) return;
    sortie[0] = 0;
    if (!h) return;
    str_ncpy(ctx, sortie, texte(ctx, static_cast<const bd_cle_info*>(mm_ptr(ctx, h))).c_str(), taille);
}

void bdut_pmcoll_to_str(bd_base* base, const ii* occ, const meta_coll* coll, char* sortie, size_t taille)
{
    data_base_switch(base);
    if (!coll && !ii_est_nul(occ)) {
        const meta_comp* c = bd_comp_objet(base, occ->objet);
        coll = c ? bd_find_pmcoll_type_ordre(base->ctx, c, 1, 2) : nullptr;
    }
    hmem h = bdut_coll_allouer(base, occ, coll);
    bdut_coll_info_to_str(base->ctx, h, sortie, taille);
    bdut_coll_liberer(base->ctx, h);
}

void bdut_print_semantique(bd_base* base, const ii* occ, const char* format)
{
    char t[STR_TAILLE_VALEUR];
    bdut_pmcoll_to_str(base, occ, nullptr, t, sizeof t);
    err_print(base->ctx, format, t);
}

int bdut_pmcoll_compare(bd_base* base, const ii* a, const ii* b, const meta_coll* coll)
{
    data_base_switch(base);
    for (const meta_attr_coll* m : coll->ppmattr_coll) {
        if (!m->ordre_tri || !m->pmattr) continue;
        bd_valeur x{}, y{};
        bdut_consulter(base, a, m->pmattr, &x);
        bdut_consulter(base, b, m->pmattr, &y);
        if (!x.type) x.type = m->pmattr->pmtype;
        int r = bd_compare(base->ctx, &x, &y);
        bd_mem_incr_decr(base->ctx, &x, 0);
        bd_mem_incr_decr(base->ctx, &y, 0);
        if (r) return r;
    }
    return 0;
}
