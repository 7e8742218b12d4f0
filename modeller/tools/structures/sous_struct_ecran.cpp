/*
** modeller/tools/structures/sous_struct_ecran.cpp  --  the component's screen: its store operation
**                                                      and the description pages
**
** A component edited in its own screen is stored by `_modifier_ss`: before
** the store it checks the change (a sibling of the same name, a structure
** that would contain itself, a composition about to be lost), then arranges
** what a changed reference does to the composition through temporary
** triggers that fire when the store's transaction ends: the own components
** move into a structure created under the typed name, a composition linked
** over is destroyed, a dropped link leaves a copy of the structure's
** composition.  The triggers live from the check to the end of the operation;
** the slots are the run's, so one such operation runs at a time.  The store
** itself links the structure or common item whose name was typed, found or
** made, or unlinks when the name was emptied.
**
** Interface (structures.h):  structure_desc_page, sous_struct_desc_page;
**             (structures_int.h) sous_struct_desc_fermer;
**             ecran_modifier_ss, bound by name at start-up
** Calls:      modeller/screens (the engine's record and the generic modify), modeller/behaviour,
**             repository/api
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/depot_aides.h"

#include "repository/api/ii_membres.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

/* The temporary triggers of the running operation. */
struct slots {
    hmem structure_creee = 0, item_cree = 0, reference_ajoutee = 0, reference_retiree = 0;
};
slots g_slots;

void slots_vider()
{
    for (hmem* h : {&g_slots.structure_creee, &g_slots.item_cree, &g_slots.reference_ajoutee, &g_slots.reference_retiree})
        if (*h) {
            bd_trig_del(ctx(), *h);
            *h = 0;
        }
}

/* The value of a link set by this transaction: the target, else null. */
bool lien_pose(trig_appel* t, ii* cible)
{
    if (!t->valeur || (t->valeur[0].flags & BD_VAL_NUL)) return false;
    *cible = ii_de_valeur(&t->valeur[0]);
    return !ii_est_nul(cible);
}

void trig_structure_creee(trig_appel* t)
{
    ii s{};
    if (!lien_pose(t, &s) || !bd_pii_existe(t->base, t->occurrence)) return;
    composition_deplacer(t->base, t->occurrence, &s);
    descripteurs_copier(t->base, t->occurrence, &s, DESC_SS_VERS_STRUCTURE);
}

void trig_item_cree(trig_appel* t)
{
    ii i{};
    if (!lien_pose(t, &i) || !bd_pii_existe(t->base, t->occurrence)) return;
    descripteurs_copier(t->base, t->occurrence, &i, DESC_SS_VERS_ITEM);
}

void trig_reference_ajoutee(trig_appel* t)
{
    ii s{};
    if (!lien_pose(t, &s) || !bd_pii_existe(t->base, t->occurrence)) return;
    composition_detruire(t->base, t->occurrence);
}

void trig_reference_retiree(trig_appel* t)
{
    if (!t->donnees || !bd_pii_existe(t->base, t->occurrence)) return;
    ii ancienne{};
    std::memcpy(&ancienne, t->donnees, sizeof ancienne);
    ii racine{}, noeud{};
    if (!bd_pii_existe(t->base, &ancienne) || !lien(t->base, &ancienne, A("structure", "le_noeud_struct"), &racine))
        return;
    if (!lien(t->base, t->occurrence, A("sous_struct", "le_noeud_struct"), &noeud)) return;
    composition_copier(t->base, &racine, &noeud);
}

hmem attr_trig(uint32_t masque, bd_trig_proc p, const meta_attr* a, const void* donnees = nullptr, uint32_t taille = 0)
{
    if (donnees) return bd_trig_add(ctx(), masque | BD_TRIG_DONNEES, p, 1, a, taille, donnees);
    return bd_trig_add(ctx(), masque, p, 1, a);
}

/* The element of the table that shows `a`, directly (`lien` null) or through that link. */
const meta_element* element_de(const meta_table* t, const meta_attr* a, const meta_attr* lien_)
{
    for (const meta_element* e : t->ppmelement) {
        if (e->pmattr != a) continue;
        if (!lien_ && !e->ppmch_int_tab.nb()) return e;
        if (lien_ && e->ppmch_int_tab.nb() == 1 && e->ppmch_int_tab[0]->pmattr == lien_) return e;
    }
    return nullptr;
}

/* The text a field holds now, or as it was loaded; `defaut` when the screen has no such field. */
std::string champ(ecran_donnees* s, const meta_element* e, bool charge, const std::string& defaut)
{
    if (!e) return defaut;
    element_etat* ee = eetat(s, e);
    const bd_valeur& v = charge ? ee->chargee : ee->courante;
    if (!v.type) return defaut;
    return valeur_texte(v);
}

/* The project's structure (common item) of that name, case ignored. */
bool par_nom(bd_base* b, const ii* projet, const char* les, const char* c, const std::string& nom, ii* sortie)
{
    for (const ii& x : ii_membres(b, projet, A("projet", les)))
        if (str_compare(ctx(), texte(b, &x, A(c, "nom")).c_str(), nom.c_str(), STR_SANS_CASSE, 0) == 0) {
            *sortie = x;
            return true;
        }
    return false;
}

/* The check of phase 0: true when the change may be stored; the triggers it needs are registered. */
bool verifier(ecran_donnees* s, const meta_table* t, const ii& ss)
{
    bd_base* b = s->base;
    uint32_t cat = entier(b, &ss, A("sous_struct", "categorie"));
    bool sous = cat == SS_SOUS_STRUCTURE;
    const meta_attr* lien_ref = A("sous_struct", sous ? "le_structure" : "le_item_commun");
    const char* cref = sous ? "structure" : "item_commun";
    ii ref{};
    std::string ancienne_ref = lien(b, &ss, lien_ref, &ref) ? texte(b, &ref, A(cref, "nom")) : std::string();
    const meta_element* e_nom = element_de(t, A("sous_struct", "nom"), nullptr);
    const meta_element* e_ref = element_de(t, A(cref, "nom"), lien_ref);
    std::string nom_bd = texte(b, &ss, A("sous_struct", "nom"));
    changement_etat ancien{champ(s, e_nom, true, nom_bd), ancienne_ref, sous ? 1 : 0};
    changement_etat nouveau{champ(s, e_nom, false, nom_bd), champ(s, e_ref, false, ancienne_ref), sous ? 1 : 0};
    uint32_t code = changement_code(ancien, nouveau);
    ii parent{};
    lien(b, &ss, A("sous_struct", "le_noeud_struct_pere"), &parent);
    if (nouveau.nom != ancien.nom && !sous_struct_nom_unique(b, nouveau.nom.c_str(), cat, &parent, &ss)) return false;
    ii projet{};
    lien(b, &ss, A("sous_struct", "le_projet"), &projet);
    bool creer = false;
    if (code == 0 || code == 8) {
        ii trouve{};
        if (par_nom(b, &projet, "les_structure", "structure", nouveau.reference, &trouve)) {
            ii racine{};
            if (lien(b, &trouve, A("structure", "le_noeud_struct"), &racine) && composition_contient(b, &racine, &ss)) {
                message(2);
                return false;
            }
            if (code == 8 && !composition_perte_confirmer(b, &ss)) return false;
        } else {
            creer = true;
        }
    } else if (code == 5 || code == 12) {
        ii trouve{};
        creer = !par_nom(b, &projet, "les_item_commun", "item_commun", nouveau.reference, &trouve);
    }
    if (creer) {
        g_slots.structure_creee = attr_trig(0x5088, &trig_structure_creee, A("sous_struct", "le_structure"));
        g_slots.item_cree = attr_trig(0x5088, &trig_item_cree, A("sous_struct", "le_item_commun"));
    }
    if (code == 8) g_slots.reference_ajoutee = attr_trig(0x5088, &trig_reference_ajoutee, A("sous_struct", "le_structure"));
    if (code == 2 && !ii_est_nul(&ref))
        g_slots.reference_retiree = attr_trig(0x50C8, &trig_reference_retiree, A("sous_struct", "le_structure"), &ref,
                                              uint32_t(sizeof ref));
    return true;
}

using generique = int (*)(ecran_donnees*, fen_evt*, const void*, int);

int generique_appeler(const char* nom, ecran_donnees* s, fen_evt* e, const void* cible, int phase)
{
    auto p = reinterpret_cast<generique>(meta_callbacks_chercher(nom));
    return p ? p(s, e, cible, phase) : 0;
}

/* The store of phase 1.  The common item and the data structure are typed by
** name: written along the link, that name would rename the occurrence linked
** now (or make a second one of a name already taken), so the generic store
** leaves both fields alone and the component is linked here to the one of
** the typed name, found or made, or unlinked when the name was emptied. */
int stocker(ecran_donnees* s, fen_evt* e, const meta_table* t, const ii& ss)
{
    bd_base* b = s->base;
    bool sous = entier(b, &ss, A("sous_struct", "categorie")) == SS_SOUS_STRUCTURE;
    const meta_attr* liens[2] = {A("sous_struct", "le_structure"), A("sous_struct", "le_item_commun")};
    const meta_element* refs[2] = {element_de(t, A("structure", "nom"), liens[0]),
                                   element_de(t, A("item_commun", "nom"), liens[1])};
    uint32_t etats[2] = {};
    for (int k = 0; k < 2; ++k)
        if (refs[k]) {
            element_etat* ee = eetat(s, refs[k]);
            etats[k] = ee->etat;
            ee->etat &= ~0xF0u;
        }
    int r = 0;
    {
        a_la_sortie remettre([&] {
            for (int k = 0; k < 2; ++k)
                if (refs[k]) eetat(s, refs[k])->etat = etats[k];
        });
        r = generique_appeler("ecran_modifier", s, e, t, 1);
    }
    const int k = sous ? 0 : 1;
    if (!refs[k] || !((etats[k] >> 4) & 2)) return r;
    std::string nom = champ(s, refs[k], false, std::string());
    if (nom.empty()) {
        delier(b, &ss, liens[k]);
        return r;
    }
    ii projet{}, cible{};
    lien(b, &ss, A("sous_struct", "le_projet"), &projet);
    if (sous) {
        structure_trouver_creer(b, &projet, nom.c_str(), &cible);
        /* The check of phase 0 refused a structure that would contain itself. */
        sous_struct_lier_structure(b, &ss, &cible, 0);
    } else {
        item_commun_trouver_creer(b, &projet, nom.c_str(), &cible);
        sous_struct_lier_item(b, &ss, &cible);
    }
    return r;
}

}  // namespace

/* The store operation of the component's screen (phases as the engine runs them). */
int ecran_modifier_ss(ecran_donnees* s, fen_evt* e, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    ii ss{};
    /* Adding from the component's screen is the generic operation's. */
    if (!table_occ_unique(s, t, &ss)) return generique_appeler("ecran_ajouter_modifier", s, e, cible, phase);
    switch (phase) {
    case 0:
        slots_vider();
        if (!verifier(s, t, ss)) {
            slots_vider();
            raise_erreur_avec_msg(ctx(), ECRAN_ERR_REFUS);
        }
        return generique_appeler("ecran_modifier", s, e, cible, 0);
    case 1: return stocker(s, e, t, ss);
    case 3:
    case 4:
    case 5:
        slots_vider();
        return 0;
    default: return 0;
    }
}

int structure_desc_page(fenetre page, fen_evt* e)
{
    if (e->w[0] != EV_CREER) return ecran_page_exec(page, e);
    ecran_page_exec(page, e);
    for (int32_t i = 12; i <= 17; ++i) dlg_montrer_item(page, i, 0);
    return 1;
}

namespace {

/* The open description pages of components: the one whose component
** changes kind shows the other kind's fields, so it is closed. */
std::vector<fenetre> g_desc_pages;

void desc_adapter(fenetre page)
{
    bd_base* b = ecran_db_get(page);
    ii ss{};
    ecran_table_principale(page, &ss);
    if (!b || ii_est_nul(&ss)) return;
    bool sous = entier(b, &ss, A("sous_struct", "categorie")) == SS_SOUS_STRUCTURE;
    std::string genre = shell::liste(LISTE_STRUCTURES_LIBELLES, sous ? 4 : 5);
    std::string desc = shell::liste(LISTE_STRUCTURES_LIBELLES, sous ? 6 : 7);
    /* 33 and 34 label the common item and the structure: they go with their fields. */
    for (int32_t i : {6, 8, 33, 12, 13, 14, 15, 16, 17, 39, 18, 19, 40, 41}) dlg_montrer_item(page, i, !sous);
    for (int32_t i : {7, 9, 34, 25, 26, 27, 46, 47, 28, 29, 50, 51}) dlg_montrer_item(page, i, sous);
    dlg_set_popup_texte(page, 32, genre.c_str());
    char titre[256] = "";
    fen_get_titre(page, titre, sizeof titre);
    std::string t = titre[0] == '(' ? std::string(titre).substr(0, 4) + desc : desc;
    fen_set_titre(page, t.c_str());
    for (int32_t i = 52; i <= 61; ++i) dlg_montrer_item(page, i, 0);
}

/* "..." beside a reference: one of the project's common items (structures)
** is chosen and its name put in the field, as if typed there, for OK to link. */
void reference_choisir(fenetre page, bool structures)
{
    bd_base* b = ecran_db_get(page);
    ii ss{}, projet{};
    ecran_table_principale(page, &ss);
    if (!b || ii_est_nul(&ss) || !lien(b, &ss, A("sous_struct", "le_projet"), &projet)) return;
    occ_liste_descripteur d{};
    d.base = b;
    d.comp_entree = shell::comp("projet");
    d.lien = A("projet", structures ? "les_structure" : "les_item_commun");
    d.lignes = shell::comp(structures ? "structure" : "item_commun");
    bd_valeur arg{};
    std::memcpy(&arg, &projet, sizeof projet);
    ii o{};
    if (!selection_un_dlg(&o, &d, {&arg}) || ii_est_nul(&o)) return;
    const int32_t champ_ = structures ? 7 : 6;
    dlg_set_libelle(page, champ_, texte(b, &o, A(structures ? "structure" : "item_commun", "nom")).c_str());
    fen_evt x;
    x.w[0] = EV_ITEM;
    x.w[1] = champ_;
    fm_send(page, &x);
}

}  // namespace

int sous_struct_desc_page(fenetre page, fen_evt* e)
{
    if (e->w[0] == EV_ITEM && (e->w[1] == 8 || e->w[1] == 9)) {
        reference_choisir(page, e->w[1] == 9);
        return 1;
    }
    if (e->w[0] == EV_DETRUIRE) {
        g_desc_pages.erase(std::remove(g_desc_pages.begin(), g_desc_pages.end(), page), g_desc_pages.end());
        return ecran_page_exec(page, e);
    }
    if (e->w[0] != EV_CREER && e->w[0] != 1002) return ecran_page_exec(page, e);
    ecran_page_exec(page, e);
    if (e->w[0] == EV_CREER && std::find(g_desc_pages.begin(), g_desc_pages.end(), page) == g_desc_pages.end())
        g_desc_pages.push_back(page);
    desc_adapter(page);
    return 1;
}

void sous_struct_desc_fermer(const ii* ss)
{
    /* A copy: closing a page takes it out of the list. */
    std::vector<fenetre> pages = g_desc_pages;
    for (fenetre f : pages) {
        if (!fen_existe(f)) continue;
        ii occ{};
        ecran_table_principale(f, &occ);
        if (egaux(occ, *ss)) dlg_terminer(f);
    }
}
