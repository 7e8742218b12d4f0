/*
** modeller/screens/element_valeur.cpp  --  field values, their status, and writing them back
**
** A field keeps the value loaded from its table's occurrence and the value
** as the user edits it; from both and the field's flags come its validity
** and change bits, folded into its table's summary, which decides which
** operations may run.  A value of a handle type owns one reference to its
** handle in each of the two places; replacing a value drops the reference of
** the one it replaces.  Writing follows the field's path of links from the
** table's occurrence, creating a missing occurrence on the way unless the
** concept refuses (code 88).
**
** Interface (ecran_int.h):  element_etat_init, element_valeur_set, element_valeur_charger,
**     element_statut, table_statut, element_ecrire, element_type, valeur_copier, valeur_vider,
**     valeur_nulle, partage_charger, partage_ecrire, partage_etat, partage_activer,
**     item_fenetre, ecriture_cible_poser
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

namespace {

/* The occurrence the operations write into (a new one, or each current one in turn). */
const ii* g_cible = nullptr;

bool est_handle(const meta_type* t) { return t && (t->flags & 1); }

uint32_t validite_de(const meta_element* e, const element_etat* ee)
{
    if ((e->flags & EF_VIDE_PERMIS) || !(ee->courante.flags & BD_VAL_NUL)) return 15;
    uint32_t v = 15;
    if (e->flags & EF_AJOUT) v &= ~1u;
    if (e->flags & EF_MODIF) v &= ~2u;
    if (e->flags & EF_MODIF_N) v &= ~4u;
    return v;
}

/* The default text of a field as a value of its type (null when it has none). */
bd_valeur defaut_de(const meta_element* e, const meta_type* type)
{
    bd_valeur d = valeur_nulle(type);
    /* A conversion answers 0 when it succeeds: a text default then owns a handle. */
    if (e->val_def && type) valeur_lire(type, e->val_def, &d);
    return d;
}

/* The occurrence the walk of a write starts from. */
bool depart(ecran_donnees* s, const meta_table* t, ii* occ)
{
    if (g_cible) {
        *occ = *g_cible;
        return !ii_est_nul(occ);
    }
    return table_occ_unique(s, t, occ);
}

} // namespace

void ecriture_cible_poser(const ii* cible) { g_cible = cible; }

bd_valeur valeur_nulle(const meta_type* type)
{
    bd_valeur v{};
    v.flags = BD_VAL_NUL;
    v.type = type;
    return v;
}

void valeur_copier(bd_valeur* dest, const bd_valeur* source)
{
    const meta_type* type = dest->type;
    /* An occurrence identifier passes for a value of its type and is only as
    ** long as that type's two halves: nothing past them is read. */
    const size_t n = source->type ? std::min(sizeof source->octets, size_t(2) * source->type->longueur)
                                  : sizeof source->octets;
    dest->flags = source->flags;
    dest->type = source->type;
    std::memset(dest->octets, 0, sizeof dest->octets);
    std::memcpy(dest->octets, source->octets, n);
    if (type) dest->type = type;
    if (!(dest->flags & BD_VAL_NUL) && est_handle(dest->type)) bd_mem_incr_decr(ecr_ctx(), dest, 1);
}

void valeur_vider(bd_valeur* v)
{
    if (!(v->flags & BD_VAL_NUL) && est_handle(v->type)) bd_mem_incr_decr(ecr_ctx(), v, 0);
    const meta_type* t = v->type;
    *v = valeur_nulle(t);
}

const meta_type* element_type(const meta_element* e)
{
    if (!e) return nullptr;
    if (e->pmattr) return e->pmattr->pmtype;
    if (e->pmattr_calc) return e->pmattr_calc->pmtype;
    if (genre_element(e) == GENRE_LISTE) return bd_type_ii();
    return nullptr;
}

void element_etat_init(ecran_donnees*, const meta_element* e, element_etat* ee)
{
    std::memset(ee, 0, sizeof *ee);
    ee->element = e;
    ee->type = element_type(e);
    ee->courante = valeur_nulle(ee->type);
    ee->chargee = valeur_nulle(ee->type);
    ee->etat = 0x0F | EE_LIGNES | EE_ACTIF;
    if (e && e->pmattr)
        for (const meta_attr_coll* ac : e->pmattr->ppmattr_coll)
            if (ac->pmtype) ee->etat |= EE_COLL_TYPE;
}

void element_valeur_set(ecran_donnees* s, element_etat* ee, const bd_valeur* v, int notifier)
{
    contexte_module* ctx = ecr_ctx();
    const meta_element* e = ee->element;
    bd_valeur nouvelle = *v;
    nouvelle.type = ee->type;
    if (!nouvelle.type) nouvelle.flags |= BD_VAL_NUL;
    bool differe = bd_compare(ctx, &ee->courante, &nouvelle) != 0;
    if (est_handle(ee->type)) {
        if (notifier && !(nouvelle.flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx, &nouvelle, 1);
        valeur_vider(&ee->courante);
        ee->courante = nouvelle;
    } else if (differe) {
        ee->courante = nouvelle;
    }
    ee->courante.flags = (ee->courante.flags & ~BD_VAL_CHANGE) | (differe ? uint32_t(BD_VAL_CHANGE) : 0u);
    if (differe) ee->etat &= ~EE_MONTRE;
    int genre = genre_element(e);
    if (notifier && !(s->etat & EC_LIBERER)) {
        if (genre == GENRE_NOTICE || genre == GENRE_MULTI) differe = true;
        if (genre == GENRE_VOISIN_INTRA && (ee->courante.flags & BD_VAL_NUL) && (ee->etat & 0x20) &&
            !(ee->etat & EE_MONTRE))
            differe = true;
    }
    if (differe && notifier) {
        ee->etat |= EE_MONTRE;
        if (auto montrer = genre_de(genre).valeur_montrer) montrer(s, e->pmrubrique, zone(s, e), ee);
    }
    element_statut(s, e);
}

void element_valeur_charger(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v)
{
    bd_valeur charge = *v;
    charge.type = ee->type;
    if (!charge.type) charge.flags |= BD_VAL_NUL;
    if (genre_element(e) == GENRE_PORTE && ee->type && ee->type->define == 5 && (charge.flags & BD_VAL_NUL)) {
        charge = valeur_nulle(ee->type);
        std::string d = e->val_def ? e->val_def : "";
        if (d.empty()) {
            const char* texte = nullptr;
            intptr_t m[4] = {COMP_PORTE_DEFAUT, reinterpret_cast<intptr_t>(e), reinterpret_cast<intptr_t>(&texte), 0};
            comp_envoyer(s->base, e->pmtable->pmcomp, nullptr, m);
            if (texte) d = texte;
        }
        uint32_t b = 0;
        if (d.empty() || str_to_bool(ecr_ctx(), &b, d.c_str()) != 0) b = 0;
        std::memcpy(bd_val(&charge), &b, sizeof b);
        charge.flags &= ~BD_VAL_NUL;
    }
    valeur_vider(&ee->chargee);
    valeur_copier(&ee->chargee, &charge);
    element_valeur_set(s, ee, &charge, 1);
}

void partage_charger(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v)
{
    element_valeur_charger(s, e, ee, v);
}

void element_ecrire(ecran_donnees* s, const meta_element* e, bd_valeur* v)
{
    bd_base* base = s->base;
    const meta_table* t = e->pmtable;
    ii courant{};
    if (!depart(s, t, &courant)) {
        valeur_vider(v);
        return;
    }
    for (const meta_ch_int_tab* c : e->ppmch_int_tab) {
        const meta_attr* lien = c->pmattr;
        ii suivant{};
        if (bdut_join(base, &courant, lien, &suivant)) {
            courant = suivant;
            continue;
        }
        intptr_t m[3] = {COMP_CHEMIN_CREER, reinterpret_cast<intptr_t>(t), reinterpret_cast<intptr_t>(lien)};
        const meta_dir* d = lien->pmdir;
        if (comp_envoyer(base, nullptr, &courant, m) != 0 || !d || !d->pmcomp_dest) {
            valeur_vider(v);
            return;
        }
        ii nouveau{};
        bdut_add(base, &nouveau, d->pmcomp_dest);
        const meta_comp* origine = lien->pmcomp;
        const meta_comp* destination = d->pmcomp_dest;
        if (origine && origine->pmetoile && destination->pmetoile && origine->pmetoile->pmdir &&
            destination->pmetoile->pmdir &&
            origine->pmetoile->pmdir->pmcomp_dest == destination->pmetoile->pmdir->pmcomp_dest) {
            ii etoile{};
            if (bdut_join(base, &courant, origine->pmetoile, &etoile)) {
                bd_valeur l = bd_valeur_lien(destination->pmetoile, &etoile);
                bdut_modifier(base, &nouveau, destination->pmetoile, &l);
            }
        }
        const meta_attr* inverse = d->pmdir_dest ? d->pmdir_dest->pmattr : nullptr;
        if (inverse && !(inverse->sequence & 4)) {
            bd_valeur l = bd_valeur_lien(inverse, &courant);
            bdut_modifier(base, &nouveau, inverse, &l);
        } else {
            bd_valeur l = bd_valeur_lien(lien, &nouveau);
            bdut_modifier(base, &courant, lien, &l);
        }
        courant = nouveau;
    }
    if (e->pmattr) {
        bdut_modifier(base, &courant, e->pmattr, v);
    } else {
        /* A calculated attribute's procedure only reads the value it is given: ours to release. */
        if (e->pmattr_calc) calc_modifier(base, &courant, e->pmattr_calc, v);
        valeur_vider(v);
    }
}

void partage_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags)
{
    uint32_t phase = flags & 0xFF;
    if ((flags & 0x300) == 0x100 && !((ee->etat >> 4) & 2)) return;
    if (phase == 0) {
        ++s->compteur_operation;
        return;
    }
    bd_valeur v = valeur_nulle(ee->type);
    valeur_copier(&v, &ee->courante);
    element_ecrire(s, e, &v);
}

uint32_t partage_etat(ecran_donnees* s, const meta_element* e, int validite)
{
    element_etat* ee = eetat(s, e);
    if (validite) return validite_de(e, ee);
    contexte_module* ctx = ecr_ctx();
    bool differe;
    if ((ee->chargee.flags & BD_VAL_NUL) && e->val_def && ee->type) {
        bd_valeur d = defaut_de(e, ee->type);
        differe = bd_compare(ctx, &ee->courante, &d) != 0;
        valeur_vider(&d);
    } else {
        differe = bd_compare(ctx, &ee->courante, &ee->chargee) != 0;
    }
    if (!differe) return 0;
    uint32_t c = 0;
    if (e->flags & EF_AJOUT) c |= 1;
    if (e->flags & EF_MODIF) c |= 2;
    if (e->flags & EF_CLE) c |= 8;
    return c;
}

fenetre item_fenetre(ecran_donnees* s, const meta_item* i)
{
    if (!i->pmpage) return 0;
    page_etat* pe = petat(s, i->pmpage);
    return (pe->flags & PE_EXISTE) && fen_existe(pe->fen) ? pe->fen : 0;
}

void partage_activer(ecran_donnees* s, void* ctl, int actif)
{
    const meta_element* e = nullptr;
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_element* x : t->ppmelement)
            if (x->pmrubrique == ctl) e = x;
    if (!e) return;
    for (const meta_item* i : items_du_controle(genre_element(e), ctl))
        if (fenetre f = item_fenetre(s, i)) dlg_enable_item(f, int32_t(i->no_item), actif);
}

void element_statut(ecran_donnees* s, const meta_element* e)
{
    if (e->offset == offsetof(ecran_donnees, partage)) return;
    element_etat* ee = eetat(s, e);
    const element_genre& g = genre_de(genre_element(e));
    uint32_t v = g.etat_calculer ? g.etat_calculer(s, e, 1) & 0xF : 15;
    uint32_t c = g.etat_calculer ? g.etat_calculer(s, e, 0) & 0xF : 0;
    uint32_t avant = ee->etat & 0xFF;
    ee->etat = (ee->etat & ~0xFFu) | v | (c << 4);
    if ((ee->etat & 0xFF) == avant) return;
    const meta_table* t = e->pmtable;
    table_statut(s, t);
    if (e->flags & EF_CLE)
        for (const meta_voisin_intra* vi : t->ppmvoisin_intra)
            if (vi->pmelement && vi->pmelement != e) element_statut(s, vi->pmelement);
    /* Owners whose summary folds this table's in. */
    for (int garde = 0; garde < 16 && t && t->pmcomp; ++garde) {
        meta_coll* ordre = bd_find_pmcoll_type_ordre(ecr_ctx(), t->pmcomp, 1, 2);
        const meta_attr* a = ordre && ordre->ppmattr_coll.nb() ? ordre->ppmattr_coll[0]->pmattr : nullptr;
        const meta_comp* proprio = a && a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        if (!proprio || !(proprio->flags & 0x40)) break;
        const meta_table* suivante = nullptr;
        for (const meta_element* x : t->ppmelement)
            if (genre_element(x) == GENRE_VOISIN_INTER && x->pmrubrique) {
                const meta_table* n = static_cast<const meta_voisin_inter*>(x->pmrubrique)->pmtable;
                if (n && n->pmcomp == proprio) suivante = n;
            }
        if (!suivante) break;
        table_statut(s, suivante);
        t = suivante;
    }
}

void table_statut(ecran_donnees* s, const meta_table* t)
{
    uint32_t change = 0, validite = 15, nb_n = 0;
    for (const meta_element* e : t->ppmelement) {
        if (e->flags & EF_LECTURE) continue;
        if (e->flags & EF_MODIF_N) ++nb_n;
        if (e->offset == offsetof(ecran_donnees, partage) || !genre_de(genre_element(e)).etat_calculer) continue;
        uint32_t etat = eetat(s, e)->etat;
        change |= (etat >> 4) & 0xF;
        validite &= etat & 0xF;
    }
    /* A concept with specialisations folds in the tables of its descendants that link to it. */
    if (t->pmcomp && (t->pmcomp->flags & 0x40))
        for (const meta_voisin_inter* vi : t->ppmvoisin_inter) {
            const meta_table* x = vi->pmelement ? vi->pmelement->pmtable : nullptr;
            if (!x || x == t || !x->pmcomp || !bd_is_descendent_of(s->base, x->pmcomp, t->pmcomp)) continue;
            uint32_t etat = tetat(s, x)->etat;
            change |= te_change(etat);
            validite &= te_validite(etat);
        }
    if (!nb_n) validite &= ~4u;
    table_etat* te = tetat(s, t);
    uint32_t nouveau = (te->etat & ~(TE_VALIDITE | TE_CHANGE)) | (validite << 1) | (change << 5);
    if (nouveau == te->etat) return;
    te->etat = nouveau;
    table_actions_activer(s, t);
}
