/*
** modeller/diagram/forms/attr_dlg.cpp  --  the attribute-bound dialog engine
**
** A dialog edits a handful of attributes of one to three occurrences (a
** connector, its directions and their tables at most), so its record is a
** plain structure held by the dialog's data slot 0: groups in form order,
** each with its controls.  Each control keeps the value read from the
** repository and the value entered; a dialog item finds its control through
** its item data (group and control index plus one).  Values are shown and
** read through the object screens' own conversions, so a value looks the
** same in a quick-edit form and in its screen.
**
** Interface (attr_dlg.h):  attr_dlg_ouvrir, attr_dlg_proc, attr_dlg_valeur_set,
**     attr_dlg_item_calc, attr_dlg_data_set, attr_dlg_data_get, attr_dlg_occ_get,
**     attr_dlg_controle_etat
** Calls:  repository/ (values, transactions), modeller/screens (ecran_valeurs.h),
**         platform/base/gui (dialogs)
*/
#include "modeller/diagram/forms/attr_dlg.h"

#include "modeller/screens/ecran_valeurs.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"
#include "repository/store/meta_module.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { return qor_ctx(); }
bd_base* base() { return data_base_courante(qor_ctx()); }

// Size with the terminating zero: entries, titles and alert texts are cut to 240.
constexpr size_t TAILLE_TEXTE = 241;
constexpr uint16_t ATTR_OBLIGATOIRE = 0x1;
// ETAT_A_STOCKER says `saisie` lags behind what the control shows; a storing procedure that tests
// it does nothing once it is cleared. ETAT_VIDE says the text is one the type refuses, so it is
// stored as null instead of being parsed.
enum : uint32_t { ETAT_A_STOCKER = 0x1, ETAT_VIDE = 0x2 };
/* The kinds of controls, numbered as the forms' authors know them. */
enum : int { K_TEXTE = 1, K_PORTE = 2, K_RADIO = 3, K_STATIQUE = 4, K_SANS = 7, K_NOTICE = 11, K_COMBO = 16,
             K_LIEN = 100, K_CACHE = 101 };

struct donnees;

struct controle {
    int32_t id = 0;
    // Null when the form names no attribute or it can't be resolved: the control still works in
    // the dialog, but loading, checking and writing skip it.
    const void* attribut = nullptr;     /* meta_attr* or meta_attr_calc* */
    // Points into the meta-model's own array, so the record doesn't free it.
    const meta_domaine* const* possibles = nullptr;
    uint32_t nb_possibles = 0;
    uint16_t flags_attr = 0;
    const meta_type* type = nullptr;
    proc_valid_car valid_car = nullptr;
    proc_valid_str valid_str = nullptr;
    proc_to_str to_str = nullptr;
    proc_from_str from_str = nullptr;
    int genre = K_SANS;
    uint32_t etat = 0;
    // `lue` is the value last read or committed, `saisie` the one the next store writes. Both
    // start as typed nulls, and liberer() must empty them, since a plain bd_valeur releases
    // nothing by itself.
    bd_valeur lue{}, saisie{};
    /* What the control holds between events. */
    std::string texte;
    // Selection at the last accepted edit, put back together with `texte` when an entry is
    // refused.
    int32_t sel_debut = 0, sel_fin = 0;
    // The value of a check box, radio group or combo; `texte` serves the edit kinds.
    uint32_t mot = 0;
    // Length of the run of radio buttons with consecutive ids that starts at `id`; other kinds
    // leave it at 0.
    int32_t nb_boutons = 0;
};

// `occ` is the occurrence known to exist, or null for one still to be created. `stockage` is the
// target of the store under way; it becomes `occ` after the commit and falls back to `occ` when
// the store fails.
struct groupe {
    const meta_comp* comp = nullptr;
    ii occ{}, stockage{};
    std::vector<controle> controles;
};

// Allocated during EV_CREER and freed during EV_DETRUIRE. `arguments` is the caller's own array,
// written back after a commit, so it must outlive the dialog.
struct donnees {
    attr_dlg_forme forme{};
    fenetre dlg = 0;
    intptr_t mot = 0;
    ii* const* arguments = nullptr;
    std::vector<groupe> groupes;
};

// Lives on the stack of attr_dlg_ouvrir and is read while EV_CREER is handled; what is needed
// later is copied into `donnees`.
struct ouverture {
    fenetre parent, proprietaire;
    uint32_t flags;
    rect zone;
    fen_proc proc;
    const attr_dlg_forme* forme;
    ii* const* arguments;
};

// Null once EV_DETRUIRE has cleared the slot, hence the test in each caller.
donnees* donnees_de(fenetre dlg) { return reinterpret_cast<donnees*>(fen_get_data(dlg, 0)); }

bd_valeur nulle(const meta_type* t)
{
    bd_valeur v{};
    v.flags = BD_VAL_NUL;
    v.type = t;
    return v;
}
// The type survives the emptying, because later conversions and word copies take their length from
// it.
void vider(bd_valeur* v)
{
    if (!(v->flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx(), v, 0);
    *v = nulle(v->type);
}
/* A copy that holds its own references. */
void copier(bd_valeur* dest, const bd_valeur* source)
{
    // `dest` must already be empty, since what it held is overwritten without being released. Its
    // own type, when it has one, is kept over the one the copy brings.
    const meta_type* t = dest->type;
    bd_bd_dupl(ctx(), dest, source);
    if (t) dest->type = t;
    if (!(dest->flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx(), dest, 1);
}
// Reads at most four bytes, fewer for a shorter type: with a length of 2, two bytes are copied and
// the upper half stays 0. A value without a type gives 0.
uint32_t premier_mot(const bd_valeur* v)
{
    uint32_t m = 0;
    const size_t n = v->type ? std::min<size_t>(4, v->type->longueur) : 0;
    std::memcpy(&m, bd_val(v), n);
    if (n == 1) m &= 0xFF;
    if (n == 2) m &= 0xFFFF;
    return m;
}
// The counterpart of premier_mot: the old value is released first, then the word's first bytes are
// copied and the null flag is cleared last, as vider() has just set it.
void poser_mot(bd_valeur* v, uint32_t m)
{
    vider(v);
    const size_t n = v->type ? std::min<size_t>(4, v->type->longueur) : 4;
    std::memcpy(bd_val(v), &m, n);
    v->flags &= ~BD_VAL_NUL;
}

/* ---- the control's procedures, its own or its type's ---- */

std::string texte_de(const controle& c, const bd_valeur* v)
{
    if (v->flags & BD_VAL_NUL) return {};
    if (c.to_str) {
        // The buffer has 16 bytes beyond the longest text kept; whatever the conversion writes is
        // then cut to STR_TAILLE_VALEUR - 1 bytes.
        char t[STR_TAILLE_VALEUR + 16] = "";
        c.to_str(ctx(), t, bd_val(v));
        t[STR_TAILLE_VALEUR - 1] = 0;
        return t;
    }
    return valeur_texte(c.type, v);
}
bool lire_texte(const controle& c, const char* t, bd_valeur* v)
{
    if (!c.from_str) return valeur_lire(c.type, t, v);
    *v = nulle(c.type);
    // The conversion answers 0 on success. After a failure the value may be partly filled, so it
    // is made null again before the caller sees it.
    if (c.from_str(ctx(), bd_val(v), t) != 0) {
        *v = nulle(c.type);
        return false;
    }
    v->flags &= ~BD_VAL_NUL;
    return true;
}
bool texte_accepte(const controle& c, const char* t)
{
    return c.valid_str ? c.valid_str(ctx(), t) != 0 : texte_valide(c.type, t);
}
bool car_accepte(const controle& c, const char* car)
{
    // The control's own test replaces the type's, and the general string test applies when neither
    // exists.
    if (c.valid_car) return c.valid_car(ctx(), car) != 0;
    if (c.type)
        if (auto f = reinterpret_cast<proc_valid_car>(proc_de(c.type->pmvalid_car))) return f(ctx(), car) != 0;
    return valid_chaine_car(ctx(), car) != 0;
}
bool blanc(const std::string& t) { return str_est_blanc(ctx(), t.c_str()) != 0; }

/* ---- the kinds ---- */

void texte_init(donnees&, controle& c)
{
    c.texte.clear();
    c.sel_debut = c.sel_fin = 0;
    // An empty text may be invalid for the type, a number for instance; ETAT_VIDE then makes it a
    // null value rather than a parsing failure.
    c.etat = ETAT_A_STOCKER | (texte_accepte(c, "") ? 0u : uint32_t(ETAT_VIDE));
}
void texte_changer(donnees& d, controle& c, fen_evt*)
{
    // Runs at each change of the box and judges the whole text, since a paste can bring in what
    // the character test would have refused.
    std::string t = texte_couper(dlg_libelle(d.dlg, c.id), TAILLE_TEXTE - 1);
    c.etat = ETAT_A_STOCKER;
    const bool accepte = texte_accepte(c, t.c_str());
    // A blank is let through even when the type refuses it, otherwise the user could not empty the
    // box before typing another value.
    if (accepte || blanc(t)) {
        c.texte = t;
        dlg_get_sel_boite(d.dlg, c.id, &c.sel_debut, &c.sel_fin);
        if (!accepte) c.etat |= ETAT_VIDE;
        return;
    }
    /* An entry is always a valid text or blank: the previous one comes back. */
    dlg_set_libelle(d.dlg, c.id, c.texte.c_str());
    // The selection goes back after the text, because its bounds refer to that text.
    dlg_set_sel_boite(d.dlg, c.id, c.sel_debut, c.sel_fin);
    sys_beep();
    // The state was reset above, and the restored text may itself be a blank the type refuses, so
    // the flag has to be worked out again.
    if (!texte_accepte(c, c.texte.c_str())) c.etat |= ETAT_VIDE;
}
void texte_montrer(donnees& d, controle& c)
{
    c.sel_debut = c.sel_fin = 0;
    c.texte = texte_couper(texte_de(c, &c.saisie), TAILLE_TEXTE - 1);
    // Marked for storing although nothing was typed: the next store parses the displayed text
    // again, so `saisie` ends up matching what the user sees, cut included.
    c.etat = ETAT_A_STOCKER | (texte_accepte(c, c.texte.c_str()) ? 0u : uint32_t(ETAT_VIDE));
    dlg_set_libelle(d.dlg, c.id, c.texte.c_str());
    dlg_set_sel_boite(d.dlg, c.id, 0, 0);
}
void texte_stocker(donnees&, controle& c)
{
    // The check and the write both call this; the second call finds the flag cleared and keeps the
    // value the first one parsed.
    if (!(c.etat & ETAT_A_STOCKER)) return;
    vider(&c.saisie);
    // `saisie` stays null after vider() for a refused blank, and a text that can't be read also
    // ends as null.
    if (!(c.etat & ETAT_VIDE) && !lire_texte(c, c.texte.c_str(), &c.saisie)) c.saisie = nulle(c.type);
    c.etat &= ~ETAT_A_STOCKER;
}

/* A long text travels as text through the type's conversions; blank is null. */
void notice_init(donnees&, controle& c)
{
    c.texte.clear();
    c.etat = ETAT_A_STOCKER;
}
// The text is not fetched or checked at each keystroke; notice_stocker reads it from the dialog
// when it is needed.
void notice_changer(donnees&, controle& c, fen_evt*) { c.etat |= ETAT_A_STOCKER; }
void notice_montrer(donnees& d, controle& c)
{
    c.texte = texte_de(c, &c.saisie);
    c.etat |= ETAT_A_STOCKER;
    dlg_set_libelle(d.dlg, c.id, c.texte.c_str());
}
void notice_stocker(donnees& d, controle& c)
{
    if (!(c.etat & ETAT_A_STOCKER)) return;
    vider(&c.saisie);
    // Read without the 240 limit of one-line entries.
    c.texte = dlg_libelle(d.dlg, c.id);
    if (!blanc(c.texte) && !lire_texte(c, c.texte.c_str(), &c.saisie)) c.saisie = nulle(c.type);
    c.etat &= ~ETAT_A_STOCKER;
}

void mot_init(donnees&, controle& c)
{
    c.mot = 0;
    c.etat = ETAT_A_STOCKER;
}
void mot_stocker(donnees&, controle& c)
{
    if (!(c.etat & ETAT_A_STOCKER)) return;
    // The stored value is not null: an attribute read as null is shown as 0 and goes back as 0.
    poser_mot(&c.saisie, c.mot);
    c.etat &= ~ETAT_A_STOCKER;
}
void mot_montre(controle& c)
{
    // Null counts as 0, which unticks a check box and makes a combo look for an item whose value
    // is 0.
    c.mot = (c.saisie.flags & BD_VAL_NUL) ? 0 : premier_mot(&c.saisie);
    c.etat = (c.etat & ~ETAT_VIDE) | ETAT_A_STOCKER;
}

void porte_changer(donnees& d, controle& c, fen_evt*)
{
    c.mot = uint32_t(dlg_get_porte(d.dlg, c.id));
    c.etat = ETAT_A_STOCKER;
}
void porte_montrer(donnees& d, controle& c)
{
    // Any nonzero word ticks the box, but `mot` keeps the word itself: a value of 5 left untouched
    // is stored as 5, while a click replaces it with the box's own state.
    mot_montre(c);
    dlg_set_porte(d.dlg, c.id, c.mot ? 1 : 0);
}

// With id 20 and three buttons the last is 22; the minimum of 1 keeps the range valid if the
// buttons were not counted.
int32_t radio_dernier(const controle& c) { return c.id + std::max(1, c.nb_boutons) - 1; }
void radio_init(donnees& d, controle& c)
{
    c.etat = ETAT_A_STOCKER;
    // The group ends at the first id that is missing or is not a radio button, so a form must
    // number a group's buttons without gaps and must not start another group right after it.
    int32_t dernier = c.id;
    while (dlg_item_existe(d.dlg, dernier + 1) && dlg_get_item_type(d.dlg, dernier + 1) == CTL_RADIO) ++dernier;
    c.nb_boutons = dernier - c.id + 1;
    // A new occurrence starts with the first permitted value, which is also the one behind the
    // first button.
    c.mot = c.nb_possibles ? c.possibles[0]->valeur : 0;
}
void radio_changer(donnees& d, controle& c, fen_evt*)
{
    // Buttons follow the order of the permitted values: for id 20, choosing button 22 gives index
    // 2 and so possibles[2]. No choice counts as the first button.
    const int32_t choisi = dlg_get_choix(d.dlg, c.id, radio_dernier(c));
    const int32_t indice = choisi ? choisi - c.id : 0;
    c.etat = ETAT_A_STOCKER;
    // Without an attribute the index itself is the value; with one, a button beyond the permitted
    // values leaves the word as it was.
    if (!c.attribut) c.mot = uint32_t(indice);
    else if (uint32_t(indice) < c.nb_possibles) c.mot = c.possibles[indice]->valeur;
}
void radio_montrer(donnees& d, controle& c)
{
    int32_t indice = 0;
    if (c.saisie.flags & BD_VAL_NUL) {
        c.mot = c.nb_possibles ? c.possibles[0]->valeur : 0;
    } else {
        c.mot = premier_mot(&c.saisie);
        if (!c.attribut) indice = int32_t(c.mot);
        else
            for (uint32_t i = 0; i < c.nb_possibles; ++i)
                if (c.possibles[i]->valeur == c.mot) indice = int32_t(i);
    }
    // A value with no button of its own shows the first one, but `mot` is not changed, so the
    // value read is kept until the user picks a button.
    if (indice >= c.nb_boutons) indice = 0;
    dlg_set_choix(d.dlg, c.id, radio_dernier(c), c.id + indice);
    c.etat = (c.etat & ~ETAT_VIDE) | ETAT_A_STOCKER;
}

void combo_reselectionner(donnees& d, controle& c)
{
    // Items are matched by the value attached to them rather than by position; -1 leaves nothing
    // selected when the word matches no item.
    int32_t indice = -1;
    if (c.attribut)
        for (int32_t i = 0, n = dlg_combo_get_nb(d.dlg, c.id); i < n; ++i)
            if (uint32_t(dlg_combo_get_data(d.dlg, c.id, i)) == c.mot) indice = i;
    dlg_combo_set_sel(d.dlg, c.id, indice);
}
void combo_init(donnees& d, controle& c)
{
    mot_init(d, c);
    // A combo without an attribute keeps whatever items it has. The others need their permitted
    // values resolved before this runs, which construire() sees to.
    if (!c.attribut) return;
    dlg_combo_vider(d.dlg, c.id);
    for (uint32_t i = 0; i < c.nb_possibles; ++i)
        dlg_combo_ajouter(d.dlg, c.id, domaine_texte(c.possibles[i]).c_str(), intptr_t(c.possibles[i]->valeur));
}
void combo_changer(donnees& d, controle& c, fen_evt*)
{
    const int32_t s = dlg_combo_get_sel(d.dlg, c.id);
    c.mot = s >= 0 ? uint32_t(dlg_combo_get_data(d.dlg, c.id, s)) : 0;
    c.etat = ETAT_A_STOCKER;
    // Selects again from the stored word, so the list shows what will be written.
    combo_reselectionner(d, c);
}
void combo_montrer(donnees& d, controle& c)
{
    mot_montre(c);
    combo_reselectionner(d, c);
}

// This kind has no storing procedure, so the value is shown but is neither checked nor written.
void statique_montrer(donnees& d, controle& c) { dlg_set_libelle(d.dlg, c.id, texte_de(c, &c.saisie).c_str()); }

void lien_stocker(donnees& d, controle& c)
{
    // The offset from ATTR_DLG_LIEN is a group number: ATTR_DLG_LIEN + 1 links to the occurrence
    // of group 1. No state flag is tested, because the identifier can change between the check and
    // the write.
    const uint32_t n = uint32_t(c.id - ATTR_DLG_LIEN);
    vider(&c.saisie);
    if (n >= d.groupes.size()) return;
    /* While checking, before any store, the group's identifier is the one it opened with. */
    const groupe& g = d.groupes[n];
    // During the write, groups are handled in form order, so a link to an occurrence being created
    // finds its new identifier if that group comes earlier.
    const ii& id = ii_est_nul(&g.stockage) ? g.occ : g.stockage;
    if (ii_est_nul(&id)) return;
    bd_valeur v = c.attribut ? bd_valeur_lien(static_cast<const meta_attr*>(c.attribut), &id) : nulle(c.type);
    v.type = c.type ? c.type : v.type;
    c.saisie = v;
}
// These controls have no dialog item: attr_dlg_item_calc or the load puts the value straight into
// `saisie`, and storing just clears the flag.
void cache_montrer(donnees&, controle& c) { c.etat = (c.etat & ~ETAT_VIDE) | ETAT_A_STOCKER; }
void cache_stocker(donnees&, controle& c) { c.etat &= ~ETAT_A_STOCKER; }

// A null entry has a meaning: without `stocker` a control is left out of the check and the write,
// and without `montrer` its loaded value stays in `lue` and does not reach `saisie`.
struct genre_controle {
    int type;
    void (*init)(donnees&, controle&);
    void (*changer)(donnees&, controle&, fen_evt*);
    void (*montrer)(donnees&, controle&);
    void (*stocker)(donnees&, controle&);
};

const genre_controle GENRES[] = {
    {K_TEXTE, texte_init, texte_changer, texte_montrer, texte_stocker},
    {K_PORTE, mot_init, porte_changer, porte_montrer, mot_stocker},
    {K_RADIO, radio_init, radio_changer, radio_montrer, mot_stocker},
    {K_STATIQUE, nullptr, nullptr, statique_montrer, nullptr},
    {K_SANS, nullptr, nullptr, nullptr, nullptr},
    {K_NOTICE, notice_init, notice_changer, notice_montrer, notice_stocker},
    {K_COMBO, combo_init, combo_changer, combo_montrer, mot_stocker},
    {K_LIEN, nullptr, nullptr, nullptr, lien_stocker},
    {K_CACHE, nullptr, nullptr, cache_montrer, cache_stocker},
};

const genre_controle& genre_de(int k)
{
    for (const genre_controle& g : GENRES)
        if (g.type == k) return g;
    // Index 4 is the K_SANS row, the fallback for an unlisted kind; a row inserted above it in
    // GENRES must move this index.
    return GENRES[4];
}

/* The kind of a control, from its dialog item and the template's styles. */
int genre_item(fenetre dlg, const dlg_modele& m, int32_t id)
{
    // Tested before the link range, whose open-ended comparison would otherwise take these ids
    // too. Neither range has a dialog item behind it.
    if (id >= ATTR_DLG_CACHE) return K_CACHE;
    if (id >= ATTR_DLG_LIEN) return K_LIEN;
    if (!dlg_item_existe(dlg, id)) return K_SANS;
    switch (dlg_get_item_type(dlg, id)) {
    case CTL_EDIT:
        // The item type is the same for one-line and multi-line boxes, so the style in the
        // template decides.
        for (const dlg_controle_modele& c : m.controles)
            if (c.id == id && (c.style & STYLE_MULTILIGNE)) return K_NOTICE;
        return K_TEXTE;
    case CTL_PORTE: return K_PORTE;
    case CTL_RADIO: return K_RADIO;
    case CTL_TEXTE: return K_STATIQUE;
    case CTL_COMBO: return K_COMBO;
    default: return K_SANS;
    }
}

/* ---- building the record ---- */

void attribut_resoudre(controle& c, const void* a, const meta_comp* comp)
{
    meta_modele* mm = meta_courant(ctx());
    if (!a || !mm) return;
    // The form may give an attribute, a calculated attribute, a shared attribute to be looked up
    // in the component, or a plain name; the table the address belongs to tells them apart.
    const int table = meta_table_de(mm, a);
    const meta_attr* attr = nullptr;
    const meta_attr_calc* calc = nullptr;
    if (table == MC_attr) attr = static_cast<const meta_attr*>(a);
    else if (table == MC_attr_calc) calc = static_cast<const meta_attr_calc*>(a);
    else if (comp && table == MC_attr_uniq) attr = bd_find_pmattr_tf(ctx(), comp, static_cast<const meta_attr_uniq*>(a), uint32_t(-1));
    else if (comp && table < 0) {
        // An address in no meta-model table is taken as a name, looked up first among the stored
        // attributes of the component, then among the calculated ones.
        const char* nom = static_cast<const char*>(a);
        const uint32_t filtre = bd_tool_filter(ctx());
        if (const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), nom, filtre)) attr = bd_find_pmattr_tf(ctx(), comp, u, filtre);
        if (!attr) calc = bd_pmattr_calc_from_nom_tf(ctx(), comp, nom, filtre);
    }
    if (attr) {
        c.attribut = attr;
        c.type = attr->pmtype;
        c.flags_attr = attr->flags;
        c.possibles = reinterpret_cast<const meta_domaine* const*>(attr->ppmval_possible.elements);
        c.nb_possibles = attr->ppmval_possible.nb();
    } else if (calc) {
        c.attribut = calc;
        c.type = calc->pmtype;
        c.flags_attr = calc->flags;
        c.possibles = reinterpret_cast<const meta_domaine* const*>(calc->ppmval_possible.elements);
        c.nb_possibles = calc->ppmval_possible.nb();
    }
}

// Gives the component from an attribute already resolved, for a group that names none and has no
// occurrence.
const meta_comp* comp_attribut(const controle& c)
{
    meta_modele* mm = meta_courant(ctx());
    if (!c.attribut || !mm) return nullptr;
    if (meta_table_de(mm, c.attribut) == MC_attr) return static_cast<const meta_attr*>(c.attribut)->pmcomp;
    return static_cast<const meta_attr_calc*>(c.attribut)->pmcomp;
}

std::unique_ptr<donnees> construire(fenetre dlg, const ouverture& o)
{
    auto d = std::make_unique<donnees>();
    d->forme = *o.forme;
    d->dlg = dlg;
    d->arguments = o.arguments;
    dlg_modele m;
    dlg_modele_trouver(ctx(), nullptr, o.forme->dialogue, &m);
    const meta_type* chaine = bd_pmtype_from_nom(ctx(), "CHAINE");
    d->groupes.resize(o.forme->nb_groupes);
    for (uint32_t ig = 0; ig < o.forme->nb_groupes; ++ig) {
        const attr_dlg_groupe& dg = o.forme->groupes[ig];
        groupe& g = d->groupes[ig];
        // A missing or null argument leaves the group marked null, which makes ecrire_groupes
        // create the occurrence.
        g.occ = ii{};
        g.occ.flags = II_NUL;
        if (o.arguments && o.arguments[ig] && !ii_est_nul(o.arguments[ig])) g.occ = *o.arguments[ig];
        g.comp = dg.comp ? *dg.comp : nullptr;
        // The component comes from the form, else from the occurrence, else from the first control
        // whose attribute resolves. Names and shared attributes can't be resolved without it, so
        // in the last case they must follow that control.
        if (!g.comp && !ii_est_nul(&g.occ)) g.comp = ii_to_pmcomp(base(), g.occ.objet);
        g.controles.resize(dg.nb_champs);
        for (uint32_t ic = 0; ic < dg.nb_champs; ++ic) {
            const attr_dlg_champ& ch = dg.champs[ic];
            controle& c = g.controles[ic];
            c.id = ch.id;
            attribut_resoudre(c, ch.attribut ? *ch.attribut : nullptr, g.comp);
            if (!g.comp) g.comp = comp_attribut(c);
            // The attribute's type wins over the one the form declares, and CHAINE is the last
            // resort.
            if (!c.type && ch.type) c.type = *ch.type;
            if (!c.type) c.type = chaine;
            c.valid_car = ch.valid_car;
            c.valid_str = ch.valid_str;
            c.to_str = ch.to_str;
            c.from_str = ch.from_str;
            c.lue = c.saisie = nulle(c.type);
            c.genre = genre_item(dlg, m, c.id);
            // Has to come after the attribute is resolved and the procedures are set: combos and
            // radios read the permitted values, and texts test the empty string with valid_str.
            if (const auto& k = genre_de(c.genre); k.init) k.init(*d, c);
            if (c.id < ATTR_DLG_LIEN) {
                // The 1 added keeps 0 free for items without a control. Group 1, control 2 gives
                // 0x10002 + 1 = 65539; the control index must fit in 16 bits.
                const intptr_t repere = (intptr_t(ig) << 16 | intptr_t(ic)) + 1;
                fen_set_item_data(dlg, c.id, repere);
                // The other buttons of a radio group carry the same mark, so a click on one of
                // them leads to the group's single control.
                for (int32_t b = 1; c.genre == K_RADIO && b < c.nb_boutons; ++b) fen_set_item_data(dlg, c.id + b, repere);
            }
        }
    }
    return d;
}

void charger(donnees& d)
{
    for (groupe& g : d.groupes) {
        // A group to be created has nothing to read and keeps the defaults set by the init
        // procedures.
        if (ii_est_nul(&g.occ)) continue;
        for (controle& c : g.controles) {
            if (!c.attribut) continue;
            vider(&c.lue);
            bdut_consulter(base(), &g.occ, c.attribut, &c.lue);
            const genre_controle& k = genre_de(c.genre);
            if (!k.montrer) continue;
            vider(&c.saisie);
            copier(&c.saisie, &c.lue);
            k.montrer(d, c);
        }
    }
}

// Must run before the record is deleted, as destroying the vectors does not give back the
// references the values hold.
void liberer(donnees& d)
{
    for (groupe& g : d.groupes)
        for (controle& c : g.controles) {
            vider(&c.lue);
            vider(&c.saisie);
            c.etat = ETAT_A_STOCKER;
        }
}

controle* controle_de(donnees& d, int32_t id)
{
    if (id < ATTR_DLG_LIEN) {
        const intptr_t repere = dlg_item_existe(d.dlg, id) ? fen_get_item_data(d.dlg, id) : 0;
        if (repere <= 0) return nullptr;
        // Undoes the packing of construire(): 65539 - 1 = 65538 gives group 1, control 2. The
        // bounds are tested because item data is just a number.
        const size_t ig = size_t((repere - 1) >> 16), ic = size_t((repere - 1) & 0xFFFF);
        if (ig >= d.groupes.size() || ic >= d.groupes[ig].controles.size()) return nullptr;
        return &d.groupes[ig].controles[ic];
    }
    // Link and hidden ids have no item data to read, so they are searched for; the first match in
    // form order wins.
    for (groupe& g : d.groupes)
        for (controle& c : g.controles)
            if (c.id == id) return &c;
    return nullptr;
}

/* ---- OK: the check, then the store ---- */

bool valider(donnees& d)
{
    bool ok = true;
    controle* premier_texte = nullptr;
    for (groupe& g : d.groupes)
        for (controle& c : g.controles) {
            const genre_controle& k = genre_de(c.genre);
            if (!c.attribut || !k.stocker) continue;
            // Brings `saisie` up to date with the dialog before it is tested for null.
            k.stocker(d, c);
            if (!(c.flags_attr & ATTR_OBLIGATOIRE) || !(c.saisie.flags & BD_VAL_NUL)) continue;
            const std::string nom = texte_couper(meta_nom(2, c.attribut, nullptr), 120);
            const std::string texte = texte_couper(str_fmt_texte(ctx(), texte_chaine(5008).c_str(), nom.c_str()), TAILLE_TEXTE - 1);
            dlg_alerte2(ctx(), "", texte.c_str(), 1, 1, 1);
            // The loop goes on so that each missing value gets its own alert. Focus moves later,
            // and just when the first missing value is in a one-line text box.
            if (ok && c.genre == K_TEXTE) premier_texte = &c;
            ok = false;
        }
    if (premier_texte) {
        dlg_set_focus(d.dlg, premier_texte->id);
        dlg_set_sel_boite(d.dlg, premier_texte->id, 0, 0x7FFF);
    }
    return ok;
}

// The destructor closes the progress display on each way out of stocker(), including a rethrown
// error.
struct progression_garde {
    progression_garde() { bd_init_progress2(ctx(), 3032, 1, 5000); }
    ~progression_garde() { bd_exit_progress(ctx()); }
};

void ecrire_groupes(donnees& d, bd_base* b)
{
    for (groupe& g : d.groupes) {
        // Works on `stockage` so that `occ` still holds the original identifier if the transaction
        // fails.
        g.stockage = g.occ;
        // A group without an occurrence is created here, before its attributes are written; with
        // no component either, it is skipped.
        if (ii_est_nul(&g.stockage) && g.comp) bdut_add(b, &g.stockage, g.comp);
        if (ii_est_nul(&g.stockage)) continue;
        for (controle& c : g.controles) {
            const genre_controle& k = genre_de(c.genre);
            if (!c.attribut || !k.stocker) continue;
            // Called again after the check mainly for links, whose target may have just been
            // created; controls that test their flag keep the checked value.
            k.stocker(d, c);
            bd_valeur v = nulle(c.type);
            copier(&v, &c.saisie);
            // Written whether or not the value differs from `lue`.
            bdut_modifier(b, &g.stockage, c.attribut, &v);
        }
    }
}

// Runs after bd_log_fin2 has returned, so the identifiers passed to the caller belong to committed
// occurrences.
void apres_commit(donnees& d)
{
    for (size_t ig = 0; ig < d.groupes.size(); ++ig) {
        groupe& g = d.groupes[ig];
        g.occ = g.stockage;
        for (controle& c : g.controles) {
            if (!c.attribut) continue;
            vider(&c.lue);
            copier(&c.lue, &c.saisie);
        }
        if (d.arguments && d.arguments[ig]) *d.arguments[ig] = g.occ;
    }
}

/* After a refused validation, the text box of the first missing or duplicate value gets its
** whole text selected, so the user lands where the fault is.  Read before the handler rolls
** the transaction (and its log) back. */
void erreur_selectionner(donnees& d, bd_base* b)
{
    const hmem log = bd_log_erreurs(b, 0);
    for (uint32_t k = 0, n = log ? vec_get_nb(ctx(), log) : 0; k < n; ++k) {
        const auto* e = static_cast<const bd_erreur*>(vec_get_ptr(ctx(), log, k));
        if ((e->code != BD_ERR_NUL && e->code != BD_ERR_DOUBLON) || !e->attribut) continue;
        for (groupe& g : d.groupes) {
            // An error that names an occurrence must match the group's, which separates two groups
            // showing the same attribute; an error without one goes to the first group that has
            // the attribute.
            if (!ii_est_nul(&e->occurrence) && (ii_est_nul(&g.stockage) || g.stockage.objet != e->occurrence.objet)) continue;
            for (controle& c : g.controles)
                if (c.attribut == e->attribut && c.genre == K_TEXTE) {
                    dlg_set_focus(d.dlg, c.id);
                    dlg_set_sel_boite(d.dlg, c.id, 0, 0x7FFF);
                    return;
                }
        }
    }
}

/* 1 when written; 0 after a cancel or an error the repository's handler showed. */
int stocker(donnees& d)
{
    bd_base* b = base();
    if (!b) return 0;
    progression_garde progression;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(b, nullptr);
        ecrire_groupes(d, b);
        // The end of the transaction may raise on a refused validation, which is why apres_commit
        // comes after it and not before.
        bd_log_fin2(b, 0);
        apres_commit(d);
        return 1;
    } catch (const erreur_qor& e) {
        if (e.code != ERR_ANNULE) erreur_selectionner(d, b);
        // Drops identifiers of occurrences that the rollback undoes. It comes after
        // erreur_selectionner, which still compares them with the error's.
        for (groupe& g : d.groupes) g.stockage = g.occ;
        if (e.code == ERR_ANNULE) {
            bd_log_rollback_refresh(b);
            return 0;
        }
        // An error dealt with here answers 0, so the dialog stays open with the entries intact and
        // OK can be tried again.
        if (erreur_traiter(b, e.code)) return 0;
        /* Nothing half-written outlives the raise, wherever it came from. */
        if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
        throw;
    }
}

void creation(fenetre dlg, const ouverture& o)
{
    std::unique_ptr<donnees> d = construire(dlg, o);
    donnees* p = d.release();
    // The slot owns the record from here until EV_DETRUIRE deletes it.
    fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(p));
    charger(*p);
    if (o.forme->titre) {
        char t[TAILLE_TEXTE] = "";
        sys_get_str2(ctx(), nullptr, t, sizeof t, o.forme->titre);
        fen_set_titre(dlg, t);
    }
    if (o.flags) {
        // Keeps just the flags fen_set_pos understands; the form's own position flags are turned
        // into a mode below.
        uint32_t mode = o.flags & (FEN_POS_MONTRER | FEN_POS_DEVANT | FEN_POS_RELATIF);
        rect zone = o.zone;
        if (o.flags & (ATTR_DLG_POS_RECT | ATTR_DLG_POS_POINT)) {
            mode = (mode & ~FEN_POS_RELATIF) | FEN_POS_PLACER;
        } else {
            /* Placed against its owner, the form keeps the size of its template. */
            fen_get_pos(dlg, &zone);
            mode |= FEN_POS_TAILLE;
        }
        fen_set_pos(dlg, &zone, mode, o.proprietaire);
    }
    // The first bound text box in form order gets the focus with its text selected, so typing
    // replaces it. Without one, the focus is left alone.
    for (groupe& g : p->groupes)
        for (controle& c : g.controles)
            if (c.attribut && c.genre == K_TEXTE) {
                dlg_set_focus(dlg, c.id);
                dlg_set_sel_boite(dlg, c.id, 0, 0x7FFF);
                return;
            }
}

// Encodes a code point in one to four bytes, as the character tests take text: 0xE9 becomes 0xC3
// 0xA9.
std::string utf8(uint32_t c)
{
    std::string t;
    if (c < 0x80) t += char(c);
    else if (c < 0x800) t += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000) t += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    else t += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    return t;
}

}  // namespace

int attr_dlg_ouvrir(fenetre parent, uint32_t flags, fenetre proprietaire, const void* position, fen_proc proc,
                    const attr_dlg_forme* forme, ii* const* occurrences)
{
    ouverture o{};
    o.parent = parent;
    // Zero asks for the default placement, and the owner passed is then replaced by the parent.
    o.flags = flags ? flags : 13;
    o.proprietaire = flags ? proprietaire : parent;
    if (position && (flags & ATTR_DLG_POS_RECT)) o.zone = *static_cast<const rect*>(position);
    else if (position && (flags & ATTR_DLG_POS_POINT)) {
        const point p = *static_cast<const point*>(position);
        // A point becomes a rectangle of no size: the form is placed there without being resized.
        o.zone = rect{p.x, p.y, p.x, p.y};
    }
    o.proc = proc ? proc : attr_dlg_proc;
    o.forme = forme;
    o.arguments = occurrences;
    // The address of the pointer is passed, not the structure, so EV_CREER receives a pointer to a
    // pointer. `o` stays alive meanwhile because it belongs to this call.
    const ouverture* po = &o;
    fenetre dlg = 0;
    return dlg_creer2(ctx(), &dlg, parent, nullptr, forme->dialogue, DLG_MODAL, o.proc, sizeof po, &po);
}

int attr_dlg_proc(fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER) {
        const auto* po = e->w[1] ? *reinterpret_cast<const ouverture* const*>(e->w[1]) : nullptr;
        if (!po) return 0;
        creation(dlg, *po);
        return 1;
    }
    donnees* d = donnees_de(dlg);
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == 1) {
            // OK closes the dialog when both the check and the store succeed; otherwise it stays
            // open for correction.
            if (valider(*d) && stocker(*d)) dlg_terminer(dlg);
            return 1;
        }
        // Cancel writes nothing; the entries are dropped with the record.
        if (item == 2) {
            dlg_terminer(dlg);
            return 1;
        }
        [[fallthrough]];
    }
    case EV_POPUP_COMMANDE:
    case EV_COMBO: {
        controle* c = controle_de(*d, int32_t(e->w[1]));
        if (c)
            if (const auto& k = genre_de(c->genre); k.changer) k.changer(*d, *c, e);
        return 1;
    }
    case EV_CARACTERE_ITEM: {
        controle* c = controle_de(*d, int32_t(e->w[1]));
        if (!c) return 0;
        // 0 lets the character through to the control, 1 swallows it after the beep.
        if (car_accepte(*c, utf8(uint32_t(e->w[2])).c_str())) return 0;
        sys_beep();
        return 1;
    }
    case EV_DETRUIRE:
        // The slot is emptied first, so an event arriving during the release finds no record
        // instead of one being freed.
        fen_set_data(dlg, 0, 0);
        liberer(*d);
        delete d;
        return 1;
    default:
        return 0;
    }
}

// Copies the current entry out to the caller, after bringing it up to date. `sortie` is left
// untouched for an unknown id or a kind that isn't stored; otherwise it is overwritten without
// being released, and the copy holds its own references.
void attr_dlg_valeur_set(fenetre dlg, int32_t id, bd_valeur* sortie)
{
    donnees* d = donnees_de(dlg);
    controle* c = d ? controle_de(*d, id) : nullptr;
    if (!c) return;
    const genre_controle& k = genre_de(c->genre);
    if (!k.stocker) return;
    k.stocker(*d, *c);
    *sortie = nulle(c->type);
    copier(sortie, &c->saisie);
}

// Puts a value into a control as the load does and shows it, but leaves `lue` alone; the next OK
// writes it if the control has an attribute and its kind is stored.
void attr_dlg_item_calc(fenetre dlg, int32_t id, const bd_valeur* valeur)
{
    donnees* d = donnees_de(dlg);
    controle* c = d ? controle_de(*d, id) : nullptr;
    if (!c) return;
    const genre_controle& k = genre_de(c->genre);
    if (!k.montrer) return;
    vider(&c->saisie);
    copier(&c->saisie, valeur);
    k.montrer(*d, *c);
}

// The word belongs to the form's own procedure; the engine keeps it and gives it back without
// using it.
void attr_dlg_data_set(fenetre dlg, intptr_t mot)
{
    if (donnees* d = donnees_de(dlg)) d->mot = mot;
}

void attr_dlg_data_get(fenetre dlg, intptr_t* mot)
{
    donnees* d = donnees_de(dlg);
    *mot = d ? d->mot : 0;
}

void attr_dlg_occ_get(fenetre dlg, ii* occ)
{
    donnees* d = donnees_de(dlg);
    *occ = ii{};
    occ->flags = II_NUL;
    // Gives the first group's occurrence: null while it is still to be created, and its new
    // identifier once a store has been committed.
    if (d && !d->groupes.empty()) *occ = d->groupes[0].occ;
}

int32_t attr_dlg_controle_etat(fenetre dlg, int32_t id)
{
    donnees* d = donnees_de(dlg);
    controle* c = d ? controle_de(*d, id) : nullptr;
    // Returns the raw state bits: 1 means an entry to store, 3 the same with a text the type
    // refuses as empty. -1 means no record or no such control.
    return c ? int32_t(c->etat) : -1;
}
