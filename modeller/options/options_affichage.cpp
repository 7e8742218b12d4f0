/*
** modeller/options/options_affichage.cpp  --  the Display page: what table boxes and connectors show
**
** Check boxes and three popups over the Display rows, the Labels and
** Connectivities dialog over the nine label rows, and Default.  Items that
** depend on others (index details on Indexes, column details on any kind
** of column shown) are enabled from the slots on every refresh, so the page
** can never show a detail switch live for something hidden.
**
** Interface (options_int.h):  options_affichage_bloc, options_affichage_proc,
**     options_affichage_appliquer, options_affichage_sauver, options_affichage_charger,
**     options_affichage_defauts, options_libelles_dlg
*/
#include "modeller/options/options_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/dlg.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the Display page on a block of slots that stands between the dialog and the diagram. The
// block is built on first use; clicks and popup choices change only its slots, and
// options_affichage_appliquer later writes them to the diagram. TABLE_AFFICHAGE ties each row's
// dialog item to a slot and an attribute, while the label rows use a separate range of the same
// slots and are edited in their own dialog. Save and load pass the same block through the
// preferences.
constexpr uint32_t CHAINE_NA = 5221;
constexpr int32_t ITEM_DESCRIPTEUR = 4, ITEM_REGLER = 5, ITEM_DEFAUT = 26, ITEM_DESC_TABLE = 39, ITEM_DESC_COLONNE = 41;
// The index in this array is the descriptor value kept in slot 0, so reordering the names would
// change the meaning of values already stored.
const char* const DESCRIPTEURS[4] = {"nom", "nom_code", "alias", "svw_alias"};

options_bloc* bloc_de(fenetre page)
{
    options_page_rec* p = options_page_de(page, DLG_OPT_AFFICHAGE);
    if (!p) return nullptr;
    // Built only once: a later rebuild would throw away what the user has changed in the slots but
    // not yet applied.
    if (!p->bloc.construit) options_affichage_bloc(&p->bloc, p->f);
    return &p->bloc;
}

bool newera() { return (mode_travail & MODE_NEWERA) != 0; }

/* The display label of the column attribute a descriptor value stands for (15 characters at most). */
std::string descripteur_texte(uint32_t valeur)
{
    if (valeur > 3) return std::string();
    // When the attribute cannot be found, its internal name serves as the label, so the entry is
    // never lost.
    const meta_attr* a = dg::attr_si("colonne", DESCRIPTEURS[valeur]);
    std::string t = a ? opt::liste(a->no_ressource, 0) : std::string(DESCRIPTEURS[valeur]);
    return t.substr(0, 15);
}


void combos_remplir(fenetre page, const options_bloc* b)
{
    const uint32_t courant = opt::mot(b->slots[0]);
    dlg_combo_vider(page, ITEM_DESCRIPTEUR);
    // The fourth descriptor, svw_alias, is offered only in this mode or when the diagram already
    // uses it, so that a stored 3 still has an entry to show.
    const uint32_t nb = newera() || courant == 3 ? 4 : 3;
    for (uint32_t v = 0; v < nb; ++v) dlg_combo_ajouter(page, ITEM_DESCRIPTEUR, descripteur_texte(v).c_str(), v);
    for (int32_t item : {ITEM_DESC_TABLE, ITEM_DESC_COLONNE}) {
        dlg_combo_vider(page, item);
        dlg_combo_ajouter(page, item, opt::chaine(CHAINE_NA).c_str(), 0);
        // Entry 0 means none in these two popups, so descriptors are shifted by one: alias, value
        // 2 in slot 0, is stored as 3 in slots 21 and 22.
        for (uint32_t v = 0; v < nb; ++v) dlg_combo_ajouter(page, item, descripteur_texte(v).c_str(), v + 1);
    }
}

// Slot 6 governs items 12 and 13, and any of slots 1 to 4 governs items 18 to 25. Disabling an
// item leaves its slot unchanged, so the detail returns as it was when its parent is switched on
// again.
void dependants(fenetre page, const options_bloc* b)
{
    const bool index = opt::mot(b->slots[6]) != 0;
    dlg_enable_item(page, 12, index);
    dlg_enable_item(page, 13, index);
    bool colonnes = false;
    for (uint32_t s : {1u, 2u, 3u, 4u}) colonnes = colonnes || opt::mot(b->slots[s]) != 0;
    for (int32_t i = 18; i <= 25; ++i) dlg_enable_item(page, i, colonnes);
}

void rafraichir(fenetre page, const options_bloc* b)
{
    for (size_t i = 0; i < TABLE_AFFICHAGE.nb; ++i) {
        const option_ligne& l = TABLE_AFFICHAGE.lignes[i];
        if (l.booleen) dlg_set_porte(page, int32_t(l.item), opt::mot(b->slots[l.slot]) != 0);
    }
    const uint32_t desc = opt::mot(b->slots[0]);
    // The value serves directly as the entry's position, since combos_remplir adds the entries in
    // value order. A value with no entry selects nothing here, and the first entry in the two
    // popups below.
    dlg_combo_set_sel(page, ITEM_DESCRIPTEUR, desc < uint32_t(dlg_combo_get_nb(page, ITEM_DESCRIPTEUR)) ? int32_t(desc) : -1);
    for (auto [item, slot] : {std::pair<int32_t, uint32_t>{ITEM_DESC_TABLE, 21}, {ITEM_DESC_COLONNE, 22}}) {
        const uint32_t v = opt::mot(b->slots[slot]);
        dlg_combo_set_sel(page, item, v < uint32_t(dlg_combo_get_nb(page, item)) ? int32_t(v) : 0);
    }
    dependants(page, b);
}

/* Every table box of the representation fits its contents again. */
void boites_ajuster(fen_repres* f)
{
    bd_base* base = f->base;
    // The graphics are gathered first and adjusted only after both enumerations are closed, so
    // that no enumeration is open while the boxes change.
    std::vector<ii> graphiques;
    ii table{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->repres, dg::attr("repres_velq", "les_table"), &table);
    while (ii_enum_suivant(&e)) {
        ii rg{};
        ii_enum r;
        ii_enum_debut(base, &r, 0, &table, dg::attr("table", "les_rg_table"), &rg);
        while (ii_enum_suivant(&r)) {
            ii g{};
            if (dg::lire_lien(base, &rg, dg::attr("rg_table", "le_rep_graphique"), &g)) graphiques.push_back(g);
        }
        ii_enum_fin(&r);
    }
    ii_enum_fin(&e);
    for (const ii& g : graphiques) {
        msg_ajuster m{MSG_AJUSTER, &g, f};
        graphique_message(base, &g, reinterpret_cast<intptr_t*>(&m));
    }
}

// Items 4 to 12 stand for values 0 to 8, so a click on item 7 writes valeurs[3]. The window data
// is the address of the caller's array, which must outlive the dialog.
int libelles_proc(fenetre dlg, fen_evt* e)
{
    auto* valeurs = reinterpret_cast<uint32_t*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        for (int32_t i = 0; i < 9; ++i) dlg_set_porte(dlg, 4 + i, valeurs[i] != 0);
        return 1;
    case EV_ITEM:
        if (e->w[1] >= 4 && e->w[1] <= 12) {
            valeurs[e->w[1] - 4] = uint32_t(dlg_get_porte(dlg, int32_t(e->w[1])));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void options_affichage_bloc(options_bloc* b, fen_repres* f)
{
    *b = options_bloc{};
    b->f = f;
    opt::lire(b, TABLE_AFFICHAGE);
    opt::lire(b, TABLE_LIBELLES);
    b->construit = true;
}

// Resets the label rows too, although they are not visible on this page. decalage moves each
// table's rows to its own range of slots, and only the block changes until the page is applied.
void options_affichage_defauts(options_bloc* b)
{
    for (const option_table* t : {&TABLE_AFFICHAGE, &TABLE_LIBELLES})
        for (size_t i = 0; i < t->nb; ++i) {
            const option_ligne& l = t->lignes[i];
            if (l.attr) opt::poser(&b->slots[t->decalage + l.slot], opt::attribut(l), l.defaut);
        }
}

int options_libelles_dlg(fenetre parent, uint32_t valeurs[9])
{
    // The dialog works on a copy, so cancelling leaves the caller's nine values as they were.
    uint32_t copie[9];
    std::memcpy(copie, valeurs, sizeof copie);
    uint32_t* adresse = copie;
    fenetre dlg = 0;
    const int r = dlg_creer2(opt::ctx(), &dlg, parent, nullptr, DLG_OPT_LIBELLES, DLG_MODAL, &libelles_proc, sizeof adresse,
                             &adresse);
    if (r != 0) return 0;
    std::memcpy(valeurs, copie, sizeof copie);
    return 1;
}

int options_affichage_proc(fenetre page, fen_evt* e)
{
    options_bloc* b = bloc_de(page);
    if (!b) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        combos_remplir(page, b);
        if (newera()) {
            for (int32_t i : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31, 32, 38, 39, 40, 41})
                if (dlg_item_existe(page, i)) dlg_montrer_item(page, i, 0);
            dlg_montrer_item(page, 36, 1);
            dlg_montrer_item(page, 37, 1);
        }
        rafraichir(page, b);
        return 1;
    case EV_ACTIVER:
        // Loading without a page window changes only the block; this refresh brings the controls
        // up to date when the page is next activated.
        rafraichir(page, b);
        return 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == ITEM_REGLER) {
            uint32_t v[9];
            for (size_t i = 0; i < 9; ++i) v[i] = opt::mot(b->slots[OPT_SLOT_LIBELLES + i]);
            if (options_libelles_dlg(page, v)) {
                for (size_t i = 0; i < 9; ++i)
                    opt::poser(&b->slots[OPT_SLOT_LIBELLES + i], opt::attribut(TABLE_LIBELLES.lignes[i]), v[i]);
                opt::appliquer_permettre(page);
            }
            return 1;
        }
        if (item == ITEM_DEFAUT) {
            options_affichage_defauts(b);
            rafraichir(page, b);
            opt::appliquer_permettre(page);
            return 1;
        }
        const option_ligne* l = opt::ligne_item(TABLE_AFFICHAGE, uint32_t(item));
        // Rows that are not check boxes are left to EV_COMBO.
        if (!l || !l->booleen) return 0;
        opt::poser(&b->slots[l->slot], opt::attribut(*l), uint32_t(dlg_get_porte(page, item)));
        dependants(page, b);
        opt::appliquer_permettre(page);
        return 1;
    }
    case EV_COMBO: {
        const int32_t item = int32_t(e->w[1]);
        const int32_t sel = dlg_combo_get_sel(page, item);
        if (sel < 0) return 1;
        // The entry's data is stored, not its position, which gives slots 21 and 22 their shifted
        // value.
        const uint32_t v = uint32_t(dlg_combo_get_data(page, item, sel));
        if (item == ITEM_DESCRIPTEUR) opt::poser(&b->slots[0], dg::ad("s_caract_montre"), v);
        else if (item == ITEM_DESC_TABLE) opt::poser(&b->slots[21], dg::ad("s_desc_tab_extra"), v);
        else if (item == ITEM_DESC_COLONNE) opt::poser(&b->slots[22], dg::ad("s_desc_col_extra"), v);
        else return 0;
        opt::appliquer_permettre(page);
        return 1;
    }
    default:
        return 0;
    }
}

int options_affichage_appliquer(options_page_rec* p)
{
    // A page whose block was never built has nothing to write, and that counts as success.
    if (!p->bloc.construit) return 1;
    options_bloc* b = &p->bloc;
    fen_repres* f = p->f;
    bd_base* base = f->base;
    for (size_t i = 0; i < TABLE_AFFICHAGE.nb; ++i) {
        const option_ligne& l = TABLE_AFFICHAGE.lignes[i];
        const meta_attr* a = opt::attribut(l);
        // s_colonne_caract is left out of the plain copy because it is written only together with
        // s_caract_montre, below.
        if (!a || std::strcmp(l.attr, "s_colonne_caract") == 0) continue;
        bd_valeur v = b->slots[l.slot];
        if (!v.type) continue;
        v.type = a->pmtype;
        if (std::strcmp(l.attr, "s_caract_montre") == 0) {
            /* The column descriptor follows the displayed one only when the user changed it. */
            bd_valeur stocke{};
            // The stored value must be read before the general write at the end of the loop, or
            // the two would always be equal. With 0 stored and 2 in the slot, both attributes
            // become 2; with 2 in both places, the column descriptor keeps its own value. A change
            // of the null flag alone also counts.
            bdut_consulter(base, &f->diagramme, a, &stocke);
            if ((stocke.flags & BD_VAL_NUL) != (v.flags & BD_VAL_NUL) || opt::mot(stocke) != opt::mot(v)) {
                bd_valeur c = v;
                const meta_attr* ac = dg::ad("s_colonne_caract");
                c.type = ac->pmtype;
                bdut_modifier(base, &f->diagramme, ac, &c);
            }
        }
        bdut_modifier(base, &f->diagramme, a, &v);
    }
    // The boxes are fitted after the loop, when the new display attributes are already in the
    // diagram.
    if (opt::mot(b->slots[10])) boites_ajuster(f);
    if (f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
    opt::ecrire(b, TABLE_LIBELLES);
    return 1;
}

int options_affichage_sauver(options_page_rec* p)
{
    // Save can be asked for before the page was ever shown, so the block is built here if needed.
    if (!p->bloc.construit) options_affichage_bloc(&p->bloc, p->f);
    opt::sauver(&p->bloc, TABLE_AFFICHAGE);
    opt::sauver(&p->bloc, TABLE_LIBELLES);
    return 1;
}

int options_affichage_charger(options_page_rec* p, fenetre page)
{
    if (!p->bloc.construit) options_affichage_bloc(&p->bloc, p->f);
    opt::charger(&p->bloc, TABLE_AFFICHAGE);
    opt::charger(&p->bloc, TABLE_LIBELLES);
    if (page) rafraichir(page, &p->bloc);
    return 1;
}
