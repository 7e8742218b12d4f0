/*
** modeller/diagram/forms/formes_procs.cpp  --  the forms with behaviour of their own
**
** The Direction form keeps its radios in line with the Min and Max texts and
** turns its three rule popups into the hidden text items the engine writes;
** the connectivity chooser is a grid of the five usual connectivities that
** writes Min and Max through its hidden items.  Both hand the engine every
** event they do not answer, and notify it of every item they change, so the
** engine's OK writes what the user sees.
**
** Interface (formes_int.h, formes_rapides.h):  colonne_edition_proc, direction_edition_proc,
**     connectivite_proc, chooser_fenetre_poser, noms_colonnes_coller, direction_radio_choisir,
**     connectivite_cellule_initiale
*/
#include "modeller/diagram/forms/formes_int.h"

#include "modeller/diagram/forms/attr_dlg.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/screens/ecran_valeurs.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

contexte_module* ctx() { return qor_ctx(); }

// Spaces and tabs go from both ends: " 0,1 " gives "0,1". A text of nothing but blanks gives an
// empty string, which callers test as "nothing entered".
std::string rogner(std::string t)
{
    const size_t d = t.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return t.substr(d, t.find_last_not_of(" \t") - d + 1);
}

/* The engine hears of an item changed by code as of one changed by the user. */
void notifier(fenetre dlg, int32_t item)
{
    fen_evt e;
    e.w[0] = EV_ITEM;
    e.w[1] = item;
    // The event goes straight to the engine and not to the form's own procedure, so a text set by
    // code does not set off that procedure's reaction to a user's change, such as realigning the
    // radios.
    attr_dlg_proc(dlg, &e);
}

// The text is in place before the notice goes out, so the engine finds the new text whenever it
// reads the item.
void poser(fenetre dlg, int32_t item, const std::string& t)
{
    dlg_set_libelle(dlg, item, t.c_str());
    notifier(dlg, item);
}

/* ---- the Direction form ---- */

constexpr int32_t D_MIN = 11, D_MAX = 12, D_RADIO_1 = 14, D_RADIO_4 = 17;
// The two arrays run in parallel: the popup at k feeds the hidden text at k (18 with 24, 19 with
// 25, 20 with 26). direction_edition_rapide binds 24 to 26 to the three rule attributes; the
// popups themselves are bound to nothing.
constexpr int32_t D_POPUPS[3] = {18, 19, 20}, D_CACHES[3] = {24, 25, 26};
// Indexes in the rule list, from 0. Menu ids are one more, so these two entries have ids 1 and 12.
constexpr uint32_t REGLE_BLANC = 0, REGLE_LIBRE = 11;

// Reduces a cardinality to 0, 1 or 999999999, the last standing for "many". " 1 " gives 1; "5",
// "N" and an empty text all give 999999999.
uint32_t compte(const std::string& texte)
{
    const std::string t = rogner(texte);
    // The limit of nine characters keeps the number within 32 bits for the conversion below.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return 999999999;
    const uint32_t n = uint32_t(std::strtoul(t.c_str(), nullptr, 10));
    return n < 2 ? n : 999999999;
}

// Runs from the texts to the radios only. The radios have no row in the form's descriptor, so the
// engine need not be told. The choice passed is 0 when no radio fits, as with a Min of 2.
void radio_aligner(fenetre dlg)
{
    const int32_t r = direction_radio_choisir(dlg_libelle(dlg, D_MIN).c_str(), dlg_libelle(dlg, D_MAX).c_str());
    dlg_set_choix(dlg, D_RADIO_1, D_RADIO_4, r);
}

std::string regle(uint32_t i) { return texte_liste(LISTE_REGLES, i); }

// The check mark in the menu is where the choice is kept: one entry is marked and the others are
// cleared, so popup_choisi finds it again at OK. Separators have id 0 and are passed over.
void popup_montrer(fenetre dlg, int32_t item, int32_t choisi)
{
    menu_h m = dlg_get_popup(dlg, item);
    for (int i = 0, n = menu_get_nb_item(m); i < n; ++i) {
        const int32_t id = menu_get_id(m, i);
        if (id > 0) menu_marquer(m, id, id == choisi);
    }
    char t[256] = "";
    menu_get_texte(m, choisi, t, sizeof t);
    dlg_set_popup_texte(dlg, item, t);
}

/* Entry ids are the list's indexes plus one; "-" entries are separators. */
void popups_remplir(fenetre dlg)
{
    const uint32_t nb = sys_get_str_nb2(ctx(), nullptr, LISTE_REGLES);
    for (int k = 0; k < 3; ++k) {
        // The hidden text was filled by the engine at opening, so this must run after the engine's
        // EV_CREER. A blank rule selects entry 0 of the list; other texts must equal an entry
        // exactly, blanks included.
        std::string courante = dlg_libelle(dlg, D_CACHES[k]);
        if (rogner(courante).empty()) courante = regle(REGLE_BLANC);
        menu_h m = 0;
        menu_creer_avec_texte(ctx(), &m, "", 0);
        int32_t choisi = 0;
        for (uint32_t i = 0; i < nb; ++i) {
            const std::string t = regle(i);
            if (!t.empty() && t[0] == '-') {
                // A separator still uses up its index: were index 1 a separator, index 2 would
                // keep id 3. regles_ecrire relies on this when it gets the text back from id - 1.
                menu_ajouter(m, -1, 0, MENU_SEPARATEUR, 0, "");
                continue;
            }
            menu_ajouter(m, -1, int32_t(i + 1), MENU_ITEM, 0, t.c_str());
            if (t == courante) choisi = int32_t(i + 1);
        }
        /* A rule typed elsewhere is kept as "User Defined", the one entry it may show. */
        if (!choisi) choisi = int32_t(REGLE_LIBRE + 1);
        // "User Defined" can be picked only while it is the current choice; otherwise the user
        // could select it with no rule text behind it.
        menu_activer(m, int32_t(REGLE_LIBRE + 1), choisi == int32_t(REGLE_LIBRE + 1));
        // The menu must be attached first, because popup_montrer fetches it back from the dialog.
        // It stays there until EV_DETRUIRE detaches and destroys it.
        dlg_set_popup(dlg, D_POPUPS[k], m);
        popup_montrer(dlg, D_POPUPS[k], choisi);
    }
}

// Answers the id of the marked entry, or 0 when the item has no menu or no mark; regles_ecrire
// then leaves the rule alone.
int32_t popup_choisi(fenetre dlg, int32_t item)
{
    menu_h m = dlg_get_popup(dlg, item);
    for (int i = 0, n = m ? menu_get_nb_item(m) : 0; i < n; ++i) {
        const int32_t id = menu_get_id(m, i);
        if (id > 0 && menu_est_marque(m, id)) return id;
    }
    return 0;
}

// Carries the popup choices into the hidden texts. It must run before the engine handles OK, since
// the engine writes the hidden items and knows nothing of the popups.
void regles_ecrire(fenetre dlg)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t id = popup_choisi(dlg, D_POPUPS[k]);
        // For "User Defined" the hidden text still holds the rule as it was read, so skipping it
        // keeps that rule intact.
        if (!id || id == int32_t(REGLE_LIBRE + 1)) continue;
        // The blank entry is written as an empty text and not as its label; other ids give the
        // list text at id - 1, so id 3 writes entry 2.
        poser(dlg, D_CACHES[k], id == int32_t(REGLE_BLANC + 1) ? std::string() : regle(uint32_t(id - 1)));
    }
}

/* ---- the connectivity chooser ---- */

constexpr int32_t C_GRILLE = 3, C_MIN = 6, C_MAX = 7;
// The order is part of the logic: connectivite_cellule_initiale computes an index into it. Each
// text is one character, a comma and one character, as cellule_dessiner reads positions 0 and 2
// directly.
const char* const CELLULES[5] = {"0,1", "1,1", "0,N", "1,N", "N,N"};

struct chooser {
    // One chooser is allocated per dialog in EV_CREER, held through the dialog's data word and
    // deleted in EV_DETRUIRE.
    fen_repres* fen = nullptr;
    // Cell indexes, 0 to 4 once a cell has been picked. While the two are equal, OK closes the
    // dialog without writing.
    int32_t initiale = 0, courante = 0;
    bool marques = true;
    bool enfant = false, cle = false;
    notation n{};
};
// Passes the window from connectivite_choisir_dlg to EV_CREER, which copies it into the chooser.
// Later events use the copy, not this pointer.
fen_repres* g_fen = nullptr;

// The word is 0 again once EV_DETRUIRE has run, so the event handlers test the result for null
// before using it.
chooser* chooser_de(fenetre dlg)
{
    intptr_t m = 0;
    attr_dlg_data_get(dlg, &m);
    return reinterpret_cast<chooser*>(m);
}

void cellule_dessiner(fenetre dlg, port_h port, const chooser& c, int32_t i)
{
    rect r{};
    dlg_get_casier_rect(dlg, C_GRILLE, i, &r);
    // The rectangle's y1 and y2 may come in either order, hence the minimum and maximum.
    const int32_t bas = std::min(r.y1, r.y2), haut = std::max(r.y1, r.y2);
    point taille{};
    string_extent(port, CELLULES[i], -1, &taille);
    // Centres the text, then shifts it by a quarter of its height. For a cell from 0 to 40 and a
    // text 16 high: 0 + 12 + 4 = 16.
    const int32_t y = bas + (haut - bas - taille.y) / 2 + taille.y / 4;
    if (c.marques) {
        // The line runs from 1/20 to 3/5 of the width and the text starts 1/20 further on. In a
        // cell 200 wide starting at 0, the line goes from 10 to 120 and the text begins at 130.
        const int32_t x_fin = r.x1 + (r.x2 - r.x1) * 3 / 5, y_ligne = (bas + haut) / 2;
        move_abs(port, r.x1 + (r.x2 - r.x1) / 20, y_ligne);
        line_abs(port, x_fin, y_ligne);
        /* The window's notation marks this connectivity at the line's end. */
        const char* t = CELLULES[i];
        const int32_t b_max = c.n.mot[t[2] == '1' ? NOT_BOUT_MAX_1 : NOT_BOUT_MAX_N];
        const int32_t b_min = c.n.mot[t[0] == '0' ? NOT_BOUT_MIN_0 : t[0] == '1' ? NOT_BOUT_MIN_1 : NOT_BOUT_MIN_N];
        // The dependent mark takes precedence over the child mark; 0 is passed when neither
        // applies.
        const int32_t b_autre = c.cle ? c.n.mot[NOT_BOUT_DEPENDANT] : c.enfant ? c.n.mot[NOT_BOUT_ENFANT] : 0;
        connecteur_bouts_dessiner(port, point{x_fin, y_ligne}, 0, 1, b_max, b_min, b_autre, nullptr);
        move_abs(port, x_fin + (r.x2 - r.x1) / 20, y);
    } else {
        move_abs(port, r.x1 + (r.x2 - r.x1 - taille.x) / 2, y);
    }
    string_dessiner(port, CELLULES[i]);
    // Inverted last, so that the highlight covers the line and the text already drawn.
    if (i == c.courante) rect_invert(port, &r);
}

// Indexes outside 0 to 4 are ignored. Cell 3, "1,N", puts "1" in the hidden Min and "N" in the
// hidden Max, from which the engine writes on OK.
void cellule_choisir(fenetre dlg, chooser& c, int32_t i)
{
    if (i < 0 || i > 4) return;
    c.courante = i;
    dlg_inval_item(dlg, C_GRILLE);
    const std::string t = CELLULES[i];
    poser(dlg, C_MIN, t.substr(0, t.find(',')));
    poser(dlg, C_MAX, t.substr(t.find(',') + 1));
}

}  // namespace

// Answers the radio's item id, or 0 when none matches. Null counts as empty, and an empty or
// larger Max counts as many: "0" with "" gives 16, "1" with "5" gives 17. A Min other than 0 or 1
// gives 0.
int32_t direction_radio_choisir(const char* min, const char* max)
{
    const uint32_t a = compte(min ? min : ""), b = compte(max ? max : "");
    constexpr uint32_t N = 999999999;
    if (a == 0 && b == 1) return 14;
    if (a == 1 && b == 1) return 15;
    if (a == 0 && b == N) return 16;
    if (a == 1 && b == N) return 17;
    return 0;
}

// Turns the two codes into an index of CELLULES. With N coded 2, "1,1" gives 1 and "1,N" gives 1 +
// 2 = 3.
int32_t connectivite_cellule_initiale(const char* min, const char* max)
{
    const int a = cardinalite_texte_code(min, 0), b = cardinalite_texte_code(max, 1);
    return b == 1 ? a : a + b;
}

/* The columns of the edited column's table chosen by the user, their names inserted at the caret
** of `item` ("A, B"); nothing when none is chosen. */
void fqr::noms_colonnes_coller(fenetre dlg, int32_t item)
{
    bd_base* b = data_base_courante(ctx());
    ii colonne{}, table{};
    attr_dlg_occ_get(dlg, &colonne);
    // A column not yet created, or one without a table, has no sibling columns to offer.
    if (ii_est_nul(&colonne) || !bdut_join(b, &colonne, bd_pmattr_from_nom_tf(ctx(), "colonne", "le_table", 0), &table))
        return;
    occ_liste_descripteur d{};
    d.comp_entree = "table";
    d.lien = "les_colonne";
    d.lignes = "colonne";
    bd_valeur arg{};
    // The argument of the selection is the table's identifier, laid over the first bytes of the
    // value.
    std::memcpy(&arg, &table, sizeof table);
    hmem choisis = 0;
    if (!selection_n_dlg(&choisis, &d, {&arg}) || !choisis) return;
    const meta_attr* a_nom = bd_pmattr_from_nom_tf(ctx(), "colonne", "nom", 0);
    std::string noms;
    for (uint32_t k = 0; k < vec_get_nb(ctx(), choisis); ++k) {
        const ii o = *static_cast<const ii*>(vec_get_ptr(ctx(), choisis, k));
        bd_valeur v{};
        bdut_consulter(b, &o, a_nom, &v);
        const std::string t = valeur_texte(a_nom->pmtype, &v);
        if (!(v.flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx(), &v, 0);
        if (t.empty()) continue;
        noms += (noms.empty() ? "" : ", ") + t;
    }
    vec_liberer(ctx(), choisis);
    // The selection runs its own dialog, so this one is checked again before its items are
    // touched.
    if (noms.empty() || !fen_existe(dlg)) return;
    std::string texte = dlg_libelle(dlg, item);
    int32_t debut = 0, fin = 0;
    dlg_get_sel_boite(dlg, item, &debut, &fin);
    // The ends of the selection may come reversed and are held within the text. With "abc+def", 4
    // to 7 selected and "X, Y" chosen, the result is "abc+X, Y" with the caret at 8. Equal ends
    // make it a plain insertion.
    const size_t a = std::min(texte.size(), size_t(std::max(0, std::min(debut, fin))));
    const size_t z = std::min(texte.size(), size_t(std::max(0, std::max(debut, fin))));
    texte = texte.substr(0, a) + noms + texte.substr(z);
    poser(dlg, item, texte);
    dlg_set_sel_boite(dlg, item, int32_t(a + noms.size()), int32_t(a + noms.size()));
}

int fqr::colonne_edition_proc(fenetre dlg, fen_evt* e)
{
    // These buttons each sit one id above the text they fill: 11, 13 and 15 serve items 10, 12 and
    // 14, the three spec_ attributes bound in colonne_edition_rapide.
    if (e->w[0] == EV_ITEM && (e->w[1] == 11 || e->w[1] == 13 || e->w[1] == 15)) {
        noms_colonnes_coller(dlg, int32_t(e->w[1] - 1));
        return 1;
    }
    return attr_dlg_proc(dlg, e);
}

int fqr::direction_edition_proc(fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER: {
        // The engine goes first because it fills the texts that the next two calls read.
        const int r = attr_dlg_proc(dlg, e);
        radio_aligner(dlg);
        popups_remplir(dlg);
        return r;
    }
    case EV_POPUP_COMMANDE: {
        const int32_t item = int32_t(e->w[1]);
        for (int32_t p : D_POPUPS)
            if (p == item) {
                // Only the mark and the shown text change here; the hidden rule text waits for OK.
                popup_montrer(dlg, item, int32_t(e->w[2]));
                return 1;
            }
        return attr_dlg_proc(dlg, e);
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item >= D_RADIO_1 && item <= D_RADIO_4) {
            dlg_set_choix(dlg, D_RADIO_1, D_RADIO_4, item);
            // The radio's own label supplies the values: "0,N" sets Min to "0" and Max to "N". The
            // labels in the dialog resource must therefore keep the min,max form. Without a comma
            // the whole label goes to Min and Max is emptied.
            const std::string t = dlg_libelle(dlg, item);
            const size_t v = t.find(',');
            poser(dlg, D_MIN, rogner(t.substr(0, v)));
            poser(dlg, D_MAX, v == std::string::npos ? std::string() : rogner(t.substr(v + 1)));
            return 1;
        }
        if (item == 1) regles_ecrire(dlg);
        const int r = attr_dlg_proc(dlg, e);
        // Done after the engine has taken the entry, and only if the dialog is still there.
        if ((item == D_MIN || item == D_MAX) && fen_existe(dlg)) radio_aligner(dlg);
        return r;
    }
    case EV_DETRUIRE:
        for (int32_t p : D_POPUPS)
            if (menu_h m = dlg_get_popup(dlg, p)) {
                // Detached before it is destroyed, so the dialog never holds a dead menu while the
                // engine finishes closing.
                dlg_set_popup(dlg, p, 0);
                menu_detruire(m);
            }
        return attr_dlg_proc(dlg, e);
    default:
        return attr_dlg_proc(dlg, e);
    }
}

void fqr::chooser_fenetre_poser(fen_repres* f, const ii*) { g_fen = f; }

int fqr::connectivite_proc(fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER: {
        // The engine must fill the hidden items 6, 7 and 8 before the chooser's state is derived
        // from them.
        const int r = attr_dlg_proc(dlg, e);
        auto* c = new chooser;
        c->fen = g_fen;
        c->initiale = c->courante =
            connectivite_cellule_initiale(dlg_libelle(dlg, C_MIN).c_str(), dlg_libelle(dlg, C_MAX).c_str());
        // Without a window the marks stay on and the notation stays all zero.
        c->marques = !c->fen || fen_notation_marques(c->fen) != 0;
        if (c->fen) c->n = fen_notation(c->fen);
        c->enfant = dlg_get_porte(dlg, 8) != 0;
        ii direction{};
        attr_dlg_occ_get(dlg, &direction);
        c->cle = c->fen && !ii_est_nul(&direction) && direction_combinaisons_lire(c->fen->base, &direction) != 0;
        attr_dlg_data_set(dlg, reinterpret_cast<intptr_t>(c));
        if (!c->marques) {
            /* Texts alone need six tenths less room. */
            rect g{}, d{};
            dlg_get_item_rect(dlg, C_GRILLE, &g);
            // The grid and the dialog lose the same width, which keeps the right margin: a grid
            // 300 wide gives up 180 and keeps 120.
            const int32_t retrait = (g.x2 - g.x1) * 6 / 10;
            g.x2 -= retrait;
            dlg_set_item_rect(dlg, C_GRILLE, &g);
            fen_get_pos(dlg, &d);
            d.x2 -= retrait;
            fen_set_pos(dlg, &d, FEN_POS_TAILLE);
        }
        // Read again because the grid may just have been narrowed; the cell size must come from
        // the final rectangle.
        rect g{};
        dlg_get_item_rect(dlg, C_GRILLE, &g);
        // Multiplying before dividing keeps the precision of the integer conversion: 96 becomes
        // 2540 and 48 becomes 1270. The floor of 1 avoids a cell of no size.
        const point cellule{std::max(1, (g.x2 - g.x1)) * 2540 / 96, std::max(1, (g.y2 - g.y1) / 5) * 2540 / 96};
        dlg_init_casier(dlg, C_GRILLE, 5, 5, &cellule, 0);
        return r;
    }
    case EV_ITEM_DESSINER: {
        chooser* c = chooser_de(dlg);
        if (!c || e->w[1] != C_GRILLE) return attr_dlg_proc(dlg, e);
        for (int32_t i = 0; i < 5; ++i) cellule_dessiner(dlg, port_h(e->w[2]), *c, i);
        return 1;
    }
    case EV_ITEM: {
        chooser* c = chooser_de(dlg);
        const int32_t item = int32_t(e->w[1]);
        if (c && item == C_GRILLE) {
            cellule_choisir(dlg, *c, int32_t(e->w[2]));
            // Here the cell is picked and confirmed in one go. The OK goes directly to the engine,
            // so the test below for an unchanged cell does not apply.
            if (e->w[3] == 2) {
                fen_evt ok;
                ok.w[0] = EV_ITEM;
                ok.w[1] = 1;
                return attr_dlg_proc(dlg, &ok);
            }
            return 1;
        }
        /* OK without a new cell changes nothing. */
        if (c && item == 1 && c->courante == c->initiale) {
            // Closing with ERR_ANNULE lets the opener's caller see a cancelled form, and the
            // engine never starts its transaction.
            dlg_terminer_code(dlg, ERR_ANNULE);
            return 1;
        }
        return attr_dlg_proc(dlg, e);
    }
    case EV_DETRUIRE: {
        delete chooser_de(dlg);
        // Cleared before the engine's turn, so that chooser_de no longer answers the deleted
        // object.
        attr_dlg_data_set(dlg, 0);
        return attr_dlg_proc(dlg, e);
    }
    default:
        return attr_dlg_proc(dlg, e);
    }
}
