/*
** modeller/options/options_notation.cpp  --  the Notation page and its Symbols dialog
**
** The page edits the fifteen notation values of the diagram and names the
** standard notation they make; values that match none of the notations
** offered (the "~" ones are kept for old models only) show "Unknown" and
** are applied as they are.  The Symbols dialog draws every end mark with
** the connectors' own drawing code, so what the user picks is exactly what
** the diagram will show.
**
** Interface (options.h, options_int.h):  options_notation_courante, options_notation_bloc,
**     options_notation_proc, options_notation_appliquer, options_notation_sauver,
**     options_notation_charger, options_symboles_dlg, notation_vers_bloc, notation_depuis_bloc
*/
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/relational/connectors/connecteurs.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/port.h"

#include <algorithm>
#include <cstring>

namespace {

// ITEM_SYMBOLES is the button that opens the dialog and ITEM_NOTATION the combo of names, both on
// the page. ITEM_MARQUES is the grid of marks inside the Symbols dialog, so its number belongs to
// another window.
constexpr int32_t ITEM_SYMBOLES = 16, ITEM_NOTATION = 17, ITEM_MARQUES = 18;
constexpr uint32_t CHAINE_INCONNUE = 21505;
// Notations are offered by position: an index from 0 to 3 can be shown as the current one, and a
// match at 4 or above is reported as no match.
constexpr int NB_OFFERTES = 4;

/* The block slot of notation field k (1 to 15). */
uint32_t slot_du_champ(int k)
{
    // Fields count from 1, slots from 0, and the order is not a plain shift: field 6 lives in slot
    // 6 and field 7 in slot 5. Fields 9 to 15, the symbols, take slots 8 to 14. Entry 0 just fills
    // the place of the field that does not exist.
    static const uint32_t SLOTS[16] = {0, 0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14};
    return SLOTS[k];
}

const meta_attr* attribut_du_slot(uint32_t slot)
{
    // The slots are shared out between two tables, so both are searched. A slot that neither
    // describes gives nullptr.
    for (const option_table* t : {&TABLE_NOTATION, &TABLE_SYMBOLES})
        for (size_t i = 0; i < t->nb; ++i)
            if (t->lignes[i].slot == slot) return opt::attribut(t->lignes[i]);
    return nullptr;
}

options_bloc* bloc_de(fenetre page)
{
    // The block is built on first use, from whichever message comes first, so the handlers below
    // can count on filled slots. A window with no Notation record gives nullptr, and the page then
    // ignores the message.
    options_page_rec* p = options_page_de(page, DLG_OPT_NOTATION);
    if (!p) return nullptr;
    if (!p->bloc.construit) options_notation_bloc(&p->bloc, p->f);
    return &p->bloc;
}

void valeurs_du_bloc(const options_bloc* b, int32_t v[15])
{
    // The result is indexed from 0, so field k goes to v[k - 1]. Fields 1 to 8 come from the slots
    // through the permutation, and fields 9 to 15 from the symboles copy: field 15 is v[14], read
    // from symboles[6].
    for (int k = 1; k <= 8; ++k) v[k - 1] = int32_t(opt::mot(b->slots[slot_du_champ(k)]));
    for (int k = 9; k <= 15; ++k) v[k - 1] = b->symboles[k - 9];
}

void notation_vers_bloc(const notation& n, options_bloc* b)
{
    // All fifteen fields go to their slots. The seven symbols are then copied to b->symboles as
    // well, because valeurs_du_bloc reads them there; leaving out the second step would make the
    // page name a notation from the old marks.
    for (int k = 1; k <= 15; ++k) {
        const uint32_t s = slot_du_champ(k);
        opt::poser(&b->slots[s], attribut_du_slot(s), uint32_t(n.mot[k]));
    }
    for (int i = 0; i < OPT_NB_SYMBOLES; ++i) b->symboles[i] = n.mot[9 + i];
}

void popup_remplir(fenetre page, const options_bloc* b)
{
    int32_t v[15];
    valeurs_du_bloc(b, v);
    // The name is worked out again from the values themselves, so editing a single value is enough
    // to change it or to turn it into "Unknown".
    const int courante = options_notation_courante(v);
    dlg_combo_vider(page, ITEM_NOTATION);
    int32_t sel = -1;
    for (int i = 0; i < notation_nb(); ++i) {
        const std::string nom = notation_nom(i);
        // Skipped names make positions in the list differ from notation indexes, which is why the
        // index travels as the entry's data: if index 1 were skipped, index 2 would sit at
        // position 1.
        if (nom.empty() || nom[0] == '~') continue;
        const int pos = dlg_combo_ajouter(page, ITEM_NOTATION, nom.c_str(), i);
        if (i == courante) sel = pos;
    }
    // The "Unknown" entry is added just when nothing matched, with -1 as data; the EV_COMBO case
    // takes a negative index as no choice.
    if (sel < 0) sel = dlg_combo_ajouter(page, ITEM_NOTATION, opt::chaine(CHAINE_INCONNUE).c_str(), -1);
    dlg_combo_set_sel(page, ITEM_NOTATION, sel);
}

void rafraichir(fenetre page, const options_bloc* b)
{
    // These five are check boxes. Their lines must exist in TABLE_NOTATION, since the result of
    // the search is used directly.
    for (int32_t item : {4, 5, 8, 9, 10}) {
        const option_ligne* l = opt::ligne_item(TABLE_NOTATION, uint32_t(item));
        dlg_set_porte(page, item, opt::mot(b->slots[l->slot]) != 0);
    }
    dlg_set_choix(page, 6, 7, opt::mot(b->slots[2]) ? 7 : 6);
    // Three radio buttons stand for the values 0, 1 and 2. A larger stored value shows as the last
    // one: 1 selects item 12, 5 selects item 13. The slot itself keeps its value.
    dlg_set_choix(page, 11, 13, 11 + int32_t(std::min<uint32_t>(opt::mot(b->slots[6]), 2)));
    dlg_set_choix(page, 14, 15, opt::mot(b->slots[7]) ? 15 : 14);
    popup_remplir(page, b);
}

/* ---- the Symbols dialog ---- */

struct symboles_etat {
    int32_t symboles[OPT_NB_SYMBOLES];
    int32_t choisi;             /* the mark selected in the grid, -1 none */
};

/* A short line from the left of `r` ending at its right with mark `genre`. */
void marque_dessiner(port_h port, const rect& r, int32_t genre)
{
    // The sides are put in order first, so the mark is drawn at the right even when the rectangle
    // comes with x1 and x2 exchanged.
    const int32_t gauche = std::min(r.x1, r.x2), droite = std::max(r.x1, r.x2);
    const int32_t y = (r.y1 + r.y2) / 2;
    // A tenth of the width on either side, with a floor of 60: a width of 1000 leaves 100, a width
    // of 400 leaves 60 and not 40.
    const int32_t marge = std::max<int32_t>(60, (droite - gauche) / 10);
    const point a{gauche + marge, y}, b{droite - marge, y};
    couleur noir{0, 0, 0};
    // The black foreground is set between push and pop, so that it does not carry over to what is
    // drawn next in the port.
    g_push(port);
    g_set_fgnd_couleur(port, &noir);
    const point ligne[2] = {a, b};
    poly_line(port, ligne, 2);
    connecteur_bouts_dessiner(port, b, 0, 0, int(genre), 0, 0, nullptr);
    g_pop(port);
}

int symboles_proc(fenetre dlg, fen_evt* e)
{
    // The window data is the address of the state held by options_symboles_dlg, so changes made
    // here are seen there when the dialog closes.
    auto* s = reinterpret_cast<symboles_etat*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        dlg_init_casier(dlg, ITEM_MARQUES, 8, 16, nullptr, 0);
        s->choisi = -1;
        return 1;
    case EV_ITEM_DESSINER: {
        port_h port = port_h(e->w[2]);
        const int32_t item = int32_t(e->w[1]);
        if (item == ITEM_MARQUES) {
            for (int32_t i = 0; i < 16; ++i) {
                rect r{};
                dlg_get_casier_rect(dlg, ITEM_MARQUES, i, &r);
                if (i == s->choisi) {
                    couleur clair{200, 220, 255};
                    g_set_bgnd_couleur(port, &clair);
                    rect_fill(port, &r);
                }
                marque_dessiner(port, r, i);
            }
            return 1;
        }
        // Even items 4 to 16 show the seven marks in use: item 10 draws symboles[3].
        if (item >= 4 && item <= 16 && item % 2 == 0) {
            const rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])};
            marque_dessiner(port, r, s->symboles[(item - 4) / 2]);
            return 1;
        }
        return 0;
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == ITEM_MARQUES) {
            s->choisi = int32_t(e->w[2]);
            dlg_inval_item(dlg, ITEM_MARQUES);
            return 1;
        }
        // Odd items 5 to 17 give the picked mark to the sample just before them: item 11 sets
        // symboles[3] and redraws item 10. The pick is then dropped, so another assignment needs
        // another pick. With nothing picked, the click is taken without effect.
        if (item >= 5 && item <= 17 && item % 2 == 1) {
            if (s->choisi >= 0) {
                s->symboles[(item - 5) / 2] = s->choisi;
                s->choisi = -1;
                dlg_inval_item(dlg, ITEM_MARQUES);
                dlg_inval_item(dlg, item - 1);
            }
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

int options_notation_courante(const int32_t valeurs[15])
{
    notation n{};
    for (int k = 1; k <= 15; ++k) n.mot[k] = valeurs[k - 1];
    // A match beyond the notations offered counts as none, so callers get an index they can show
    // or -1.
    const int i = notation_trouver(&n);
    return i >= 0 && i < NB_OFFERTES ? i : -1;
}

int options_symboles_dlg(fenetre parent, int32_t symboles[7])
{
    symboles_etat s{};
    std::memcpy(s.symboles, symboles, sizeof s.symboles);
    s.choisi = -1;
    // The dialog receives a pointer to this local state. That holds because the dialog is modal:
    // the call returns after it has closed, while the state is still alive.
    symboles_etat* adresse = &s;
    fenetre dlg = 0;
    const int r = dlg_creer2(opt::ctx(), &dlg, parent, nullptr, DLG_OPT_SYMBOLES, DLG_MODAL, &symboles_proc,
                             sizeof adresse, &adresse);
    // Any result but 0 leaves the caller's array as it was, since the dialog worked on a copy.
    if (r != 0) return 0;
    std::memcpy(symboles, s.symboles, sizeof s.symboles);
    return 1;
}

void options_notation_bloc(options_bloc* b, fen_repres* f)
{
    *b = options_bloc{};
    // The block has just been reset, so earlier edits are gone. Both tables are read before the
    // symbols are copied out of their slots, and construit is set last, once slots and copy agree.
    b->f = f;
    opt::lire(b, TABLE_NOTATION);
    opt::lire(b, TABLE_SYMBOLES);
    for (int i = 0; i < OPT_NB_SYMBOLES; ++i) b->symboles[i] = int32_t(opt::mot(b->slots[OPT_SLOT_SYMBOLES + i]));
    b->construit = true;
}

int options_notation_proc(fenetre page, fen_evt* e)
{
    options_bloc* b = bloc_de(page);
    if (!b) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        rafraichir(page, b);
        return 1;
    case EV_ACTIVER:
        rafraichir(page, b);
        return 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == ITEM_SYMBOLES) {
            int32_t s[OPT_NB_SYMBOLES];
            std::memcpy(s, b->symboles, sizeof s);
            if (options_symboles_dlg(page, s)) {
                for (int i = 0; i < OPT_NB_SYMBOLES; ++i) {
                    b->symboles[i] = s[i];
                    // Line i of TABLE_SYMBOLES must describe symbol i, because the attribute is
                    // taken by position. Slot and copy are written together to stay equal.
                    opt::poser(&b->slots[OPT_SLOT_SYMBOLES + i], opt::attribut(TABLE_SYMBOLES.lignes[i]), uint32_t(s[i]));
                }
                popup_remplir(page, b);
                opt::appliquer_permettre(page);
            }
            return 1;
        }
        const option_ligne* l = opt::ligne_item(TABLE_NOTATION, uint32_t(item));
        if (!l) return 0;
        uint32_t v = 0;
        // A check box gives its state; a radio button gives its rank in its group: item 7 gives 1
        // in slot 2, item 12 gives 1 in slot 6, item 15 gives 1 in the last group.
        if (l->booleen) v = uint32_t(dlg_get_porte(page, item));
        else if (l->slot == 2) v = item == 7 ? 1 : 0;
        else if (l->slot == 6) v = uint32_t(item - 11);
        else v = item == 15 ? 1 : 0;
        opt::poser(&b->slots[l->slot], opt::attribut(*l), v);
        if (!l->booleen) {
            const int32_t premier = l->slot == 2 ? 6 : l->slot == 6 ? 11 : 14;
            dlg_set_choix(page, premier, l->slot == 6 ? 13 : premier + 1, item);
        }
        // A value changed by hand ends the choice of a whole notation, which the EV_COMBO case
        // marks with 1.
        b->notation_choisie = 0;
        popup_remplir(page, b);
        opt::appliquer_permettre(page);
        return 1;
    }
    case EV_COMBO: {
        if (e->w[1] != ITEM_NOTATION) return 0;
        const int32_t sel = dlg_combo_get_sel(page, ITEM_NOTATION);
        const intptr_t index = sel >= 0 ? dlg_combo_get_data(page, ITEM_NOTATION, sel) : -1;
        // Choosing "Unknown", or nothing, keeps the values as they are.
        if (index < 0) return 1;
        notation n{};
        notation_get(&n, int(index));
        notation_vers_bloc(n, b);
        b->notation_choisie = 1;
        rafraichir(page, b);
        opt::appliquer_permettre(page);
        return 1;
    }
    default:
        return 0;
    }
}

int options_notation_appliquer(options_page_rec* p)
{
    // A block never built holds no edits, so there is nothing to write and the page still reports
    // success.
    if (!p->bloc.construit) return 1;
    opt::ecrire(&p->bloc, TABLE_NOTATION);
    opt::ecrire(&p->bloc, TABLE_SYMBOLES);
    return 1;
}

int options_notation_sauver(options_page_rec* p)
{
    // Unlike applying, saving needs the values even when the page was never shown, so the block is
    // built here if necessary.
    if (!p->bloc.construit) options_notation_bloc(&p->bloc, p->f);
    opt::sauver(&p->bloc, TABLE_NOTATION);
    opt::sauver(&p->bloc, TABLE_SYMBOLES);
    return 1;
}

int options_notation_charger(options_page_rec* p, fenetre page)
{
    if (!p->bloc.construit) options_notation_bloc(&p->bloc, p->f);
    opt::charger(&p->bloc, TABLE_NOTATION);
    opt::charger(&p->bloc, TABLE_SYMBOLES);
    // Loading fills the slots; the symbols must be copied again before the refresh, which names
    // the notation from the copy.
    for (int i = 0; i < OPT_NB_SYMBOLES; ++i)
        p->bloc.symboles[i] = int32_t(opt::mot(p->bloc.slots[OPT_SLOT_SYMBOLES + i]));
    // With no page window the block alone is updated, and the items are set when the page is
    // created.
    if (page) rafraichir(page, &p->bloc);
    return 1;
}
