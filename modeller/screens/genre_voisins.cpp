/*
** modeller/screens/genre_voisins.cpp  --  neighbour fields: a link to another table of the screen, and a key
**
** An inter-table neighbour shows the occurrence of another screen table (its
** owner, say), through a path of links when it has one, and writes the link
** when its own table adds an occurrence.  An intra-table neighbour is the key
** of another table of the same screen: showing it makes that table's current
** occurrence follow, writing it first looks the key up.
**
** Interface (genres.h, ecran_int.h):  vinter_init, vinter_ajouter, voisin_inter_charger,
**     vintra_montrer, vintra_ecrire, vintra_etat, vintra_activer, voisin_intra_charger
*/
#include "modeller/screens/genres.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

const meta_voisin_inter* vinter(const meta_element* e) { return static_cast<const meta_voisin_inter*>(e->pmrubrique); }
const meta_voisin_intra* vintra(const meta_element* e) { return static_cast<const meta_voisin_intra*>(e->pmrubrique); }

// Gathers the link attributes in path order, the form prog_chemin_join takes. vinter_init and
// occ_voisin both build the path through here, so they ask for the program with the same list.
std::vector<const meta_attr*> liens_inter(const meta_voisin_inter* v)
{
    std::vector<const meta_attr*> l;
    for (const meta_ch_inter* c : v->ppmch_inter) l.push_back(c->pmattr);
    return l;
}

/* N's occurrence followed through the neighbour's path; false when there is none. */
bool occ_voisin(ecran_donnees* s, const meta_voisin_inter* v, const ii* depart, ii* occ)
{
    // On a null start *occ stays as it was, so callers test the result before they read it.
    if (ii_est_nul(depart)) return false;
    // With an empty path the start is itself the occurrence to show, and no program is run.
    if (!v->ppmch_inter.nb()) {
        *occ = *depart;
        return true;
    }
    return prog_lire(s->base, prog_chemin_join(liens_inter(v)), depart, occ);
}

/* The reverse link of a neighbour's attribute is single-valued. */
bool retour_unique(const meta_attr* a)
{
    if (!a || !a->pmdir) return false;
    // A collection on the link decides by itself, and the opposite direction's card_max counts
    // only without one. A collection with max 5 gives false even if card_max is 1.
    if (a->pmdir->pmcoll_dir) return a->pmdir->pmcoll_dir->max == 1;
    return a->pmdir->pmdir_dest && a->pmdir->pmdir_dest->card_max == 1;
}

// Takes the reverse attribute in the same order as retour_unique, collection first, so that both
// answers are about the same reverse link. The result may be null and callers test for it.
const meta_attr* attr_retour(const meta_attr* a)
{
    if (!a || !a->pmdir) return nullptr;
    if (a->pmdir->pmcoll_dir) return a->pmdir->pmcoll_dir->pmattr_role;
    return a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr;
}

} // namespace

/* ---- inter-table neighbour ---- */

void vinter_init(ecran_donnees*, void* ctl, void*)
{
    auto* v = static_cast<const meta_voisin_inter*>(ctl);
    if (v && v->ppmch_inter.nb()) prog_chemin_join(liens_inter(v));
}

// Works both ways: it loads the field with the occurrence reached from the neighbour table, then
// follows the reverse link from that occurrence to choose the current occurrence of the field's
// own table.
void voisin_inter_charger(ecran_donnees* s, const meta_element* e)
{
    const meta_voisin_inter* v = vinter(e);
    if (!v || !v->pmtable) return;
    ii n{}, valeur{};
    bool a = table_occ_unique(s, v->pmtable, &n) && occ_voisin(s, v, &n, &valeur);
    bd_valeur val = valeur_nulle(element_type(e));
    // The comma keeps both actions under the if. Copying the object without clearing BD_VAL_NUL
    // would leave a value that still reads as null.
    if (a) std::memcpy(bd_val(&val), &valeur.objet, sizeof valeur.objet), val.flags &= ~BD_VAL_NUL;
    element_valeur_charger(s, e, eetat(s, e), &val);
    if (!a) return;
    auto filtre = reinterpret_cast<voisin_filtre>(e->pmtostr);
    // A multi-valued reverse link can lead to several occurrences, so without a filter to choose
    // among them the table keeps its current one.
    if (!retour_unique(e->pmattr) && !filtre) return;
    const meta_attr* retour = attr_retour(e->pmattr);
    if (!retour) return;
    const meta_table* t = e->pmtable;
    ii dernier{}, x{};
    ii_enum en;
    ii_enum_debut(s->base, &en, 0, &valeur, retour, &x);
    // The walk keeps the last candidate that passes both tests: its component is the table's own
    // or a descendant, and the filter, if there is one, accepts it. With candidates A, B, C and C
    // refused, B is kept.
    while (ii_enum_suivant(&en)) {
        const meta_comp* c = ii_to_pmcomp(s->base, x.objet);
        if (c != t->pmcomp && !bd_is_descendent_of(s->base, c, t->pmcomp)) continue;
        if (filtre && !filtre(&x, 0)) continue;
        dernier = x;
    }
    ii_enum_fin(&en);
    ii courant{};
    bool a_un = table_occ_unique(s, t, &courant);
    // Leaves when the table is already in the wanted state: empty when nothing was found, or
    // already on the occurrence found. Otherwise the table would be set again for no change.
    if (ii_est_nul(&dernier) ? tetat(s, t)->nb == 0 : (a_un && ii_egaux(&courant, &dernier))) return;
    ecran_table_set_occ(s, t, ii_est_nul(&dernier) ? 0 : 1, &dernier, 0, 1);
}

void vinter_ajouter(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags)
{
    // A zero low byte is left to the shared writer; the other values write the link from here.
    if ((flags & 0xFF) == 0) return partage_ecrire(s, e, ee, flags);
    const meta_voisin_inter* v = vinter(e);
    ii cible{};
    bool a = false;
    const table_etat* tn = v && v->pmtable ? tetat(s, v->pmtable) : nullptr;
    // The target has three sources in order: the neighbour table's scratch occurrence, the value
    // in the field, then the neighbour's unique occurrence. The first one present decides. If the
    // scratch occurrence leads nowhere along the path, the link is written null and the other two
    // are not tried.
    if (tn && !ii_est_nul(&tn->scratch)) {
        a = occ_voisin(s, v, &tn->scratch, &cible);
    } else if (!(ee->courante.flags & BD_VAL_NUL)) {
        cible = ii_de_valeur(&ee->courante);
        a = !ii_est_nul(&cible);
    } else if (v && v->pmtable) {
        ii n{};
        a = table_occ_unique(s, v->pmtable, &n) && occ_voisin(s, v, &n, &cible);
    }
    bd_valeur l = bd_valeur_lien(e->pmattr, a ? &cible : nullptr);
    element_ecrire(s, e, &l);
}

/* ---- intra-table neighbour (a key of another table of the screen) ---- */

void voisin_intra_charger(ecran_donnees* s, const meta_element* e)
{
    const meta_voisin_intra* v = vintra(e);
    if (!v || !v->pmtable) return;
    ii k{};
    bd_valeur val = valeur_nulle(element_type(e));
    if (table_occ_unique(s, v->pmtable, &k)) {
        std::memcpy(bd_val(&val), &k.objet, sizeof k.objet);
        val.flags &= ~BD_VAL_NUL;
    }
    element_valeur_set(s, eetat(s, e), &val, 1);
}

void vintra_montrer(ecran_donnees* s, void* ctl, void*, element_etat* ee)
{
    auto* v = static_cast<const meta_voisin_intra*>(ctl);
    // A primary table keeps its occurrence whatever key is shown; the other tables follow the key.
    if (!v || !v->pmtable || v->pmtable->primaire) return;
    ii o{};
    bool nul = ee->courante.flags & BD_VAL_NUL;
    if (!nul) o = ii_de_valeur(&ee->courante);
    ii courant{};
    bool a_un = table_occ_unique(s, v->pmtable, &courant);
    // A null key wants an empty table, another key wants that very occurrence. If this already
    // holds, nothing is set.
    if (nul ? tetat(s, v->pmtable)->nb == 0 : (a_un && ii_egaux(&courant, &o))) return;
    ecran_table_set_occ(s, v->pmtable, nul ? 0 : 1, &o, 0, 1);
}

void vintra_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags)
{
    // Bits 4 to 7 of etat hold what changed, the low four what is valid. An etat of 0x2F gives a
    // change of 2.
    uint32_t change = (ee->etat >> 4) & 0xF;
    bool modif = flags & 0x100;
    if ((flags & 0xFF) == 0) {
        // The key is looked up when the change bit fits the operation: 2 when flags has 0x100, 1
        // otherwise. With a change of 2, flags 0x100 starts the lookup and flags 0 does not.
        if ((modif && (change & 2)) || (!modif && (change & 1))) {
            const meta_voisin_intra* v = vintra(e);
            if (v && v->pmtable) table_cle_chercher(s, v->pmtable, v->propage);
            ++s->compteur_operation;
        }
        return;
    }
    // A non-zero low byte is the writing call, which writes a copy of the field's current value.
    bd_valeur v = valeur_nulle(ee->type);
    valeur_copier(&v, &ee->courante);
    element_ecrire(s, e, &v);
}

// Merges the states of the neighbour table's key fields: changes are added together, validity is
// intersected, so one invalid key clears its bit for the whole. The validite argument chooses
// which of the two masks is answered.
uint32_t vintra_etat(ecran_donnees* s, const meta_element* e, int validite)
{
    contexte_module* ctx = ecr_ctx();
    const meta_voisin_intra* v = vintra(e);
    element_etat* ee = eetat(s, e);
    // 15 is neutral for the intersection, so a neighbour without a table or without keys counts as
    // fully valid.
    uint32_t val_cles = 15, change_cles = 0;
    if (v && v->pmtable)
        for (const meta_element* k : v->pmtable->ppmelement) {
            if (!(k->flags & EF_CLE) || k->offset == offsetof(ecran_donnees, partage)) continue;
            element_etat* ek = eetat(s, k);
            uint32_t c = (ek->etat >> 4) & 0xF;
            // For these types a modified key is compared again as text. If str_compare finds the
            // loaded and current texts equal, bits 2 and 8 are dropped: 0xA becomes 0 and the key
            // no longer counts as changed.
            if ((c & 2) && (ek->etat & EE_COLL_TYPE) && ek->type && (ek->type->flags & 0x10)) {
                std::string a = valeur_texte(ek->type, &ek->chargee), b = valeur_texte(ek->type, &ek->courante);
                if (str_compare(ctx, a.c_str(), b.c_str(), 1, 0) == 0) c &= ~(2u | 8u);
            }
            change_cles |= c;
            val_cles &= ek->etat & 0xF;
        }
    if (validite) {
        if ((e->flags & EF_VIDE_PERMIS) || (val_cles & 1)) return 15;
        // An invalid key takes away the bit of each operation that uses the field. EF_AJOUT with
        // EF_MODIF gives 14, then 12.
        uint32_t r = 15;
        if (e->flags & EF_AJOUT) r = 14;
        if (e->flags & EF_MODIF) r &= ~2u;
        if (e->flags & EF_MODIF_N) r &= ~4u;
        return r;
    }
    // The field has changed if bit 8 is set in both merged masks, or if its own value differs from
    // the loaded one. The bits returned then come from the element's flags: EF_AJOUT with EF_CLE
    // gives 9.
    bool differe = ((change_cles & val_cles) & 8) || bd_compare(ctx, &ee->courante, &ee->chargee) != 0;
    if (!differe) return 0;
    uint32_t c = 0;
    if (e->flags & EF_AJOUT) c |= 1;
    if (e->flags & EF_MODIF) c |= 2;
    if (e->flags & EF_CLE) c |= 8;
    return c;
}

void vintra_activer(ecran_donnees* s, void* ctl, int actif)
{
    auto* v = static_cast<const meta_voisin_intra*>(ctl);
    // Enabling the key field acts on the fields of the table it points to, not on a control of its
    // own.
    if (v && v->pmtable) table_champs_activer(s, v->pmtable, actif);
}
