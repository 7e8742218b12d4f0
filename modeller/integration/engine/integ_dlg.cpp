/*
** modeller/integration/engine/integ_dlg.cpp  --  the decision dialogs of an integration
**
** The decision dialog shows the pairs of one concept under one owner pair
** in three lists (paired, only in the source, only in the destination), with
** an operation per line chosen from the run's operation menus; the user may
** unlink pairs and link unpaired lines, by hand, by name or, for connectors,
** by their tables.  The descriptor dialog shows, occurrence by occurrence
** (the pair and its sub-occurrences: values, formats, parts, directions, an
** index ...), the descriptor and user-field values that differ and the
** sub-occurrences on one side only, lets the user pick what is taken over,
** and applies it through the same steps as a run without dialog; the
** complete-value dialog shows one value whole.  Every text comes from
** the menus and lists at the run's operation menu base.
**
** Interface (integ_int.h):  decision_dlg, descripteurs_dlg, operation_texte, operation_de_menu,
**                           paire_lier, paire_delier, lier_par_nom, lier_compatibles
** Calls:  platform/base (dialogs, lists, menus), repository/api, modeller/screens (the
**         occurrences the open data entry windows show, for a preselection)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/relational/edition.h"
#include "modeller/screens/ecran.h"

#include "repository/store/data_base.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace itg {

namespace {

// DLG_DECISION and DLG_CONNECTEURS share one procedure, decision_proc; decision_dlg picks between
// them by the genre it computes, so both layouts must offer the items that ITEMS describes.
enum : int32_t { DLG_DECISION = 21650, DLG_CONNECTEURS = 21651, DLG_DESCRIPTEURS = 21652, DLG_VALEUR = 21653 };
// Two kinds of number stand here. The LISTE_ values from 21660 up are passed to liste_texte as
// they are, while LISTE_COLONNES, LISTE_VALEURS and the MENU_ values are offsets added to the
// run's menu_base. A list and a menu may share an offset, as LISTE_COLONNES and MENU_SOURCE share
// 3, because they are fetched by different calls. The MENU_ values also index the run's operation
// lists in operation_texte and operation_de_menu, so menu and list must stay in step.
enum : uint32_t { LISTE_AJOUT = 21660, LISTE_SUPPRESSION = 21661, LISTE_FIXES = 21662, LISTE_COLONNES = 3, LISTE_VALEURS = 4, MENU_MODIFIER = 5, MENU_SOURCE = 3, MENU_DEST = 4 };

/* The items of the two decision dialogs. */
struct items {
    int32_t paires, source, dest, op_paires, op_source, op_dest, delier, lier, par_nom, compatibles;
    int32_t titres[4];
};
// Indexed by decision::genre: row 0 is the general dialog, row 1 the connector dialog that also
// shows the two tables. A change of item numbers in either dialog must be repeated here, since the
// procedure recognises its controls through this table alone.
const items ITEMS[2] = {
    {4, 10, 13, 9, 18, 19, 8, 16, 17, 21, {5, 6, 11, 14}},
    {4, 13, 19, 11, 26, 27, 10, 24, 25, 29, {7, 8, 12, 18}},
};

// State of one decision dialog. It lives on the stack of decision_dlg and the window holds just
// its address. The mode field is the menu offset of the paired list and also decides the default
// operation of a new link; genre chooses the row of ITEMS.
struct decision {
    uint32_t ligne;
    int mode;
    int genre;
    std::string titre;
    bool annule = false;
    bool preselection = false;
    std::vector<db_objet> choisies;     /* the preselected sources, sorted */
    std::string vue, table_temp, colonne_temp;  /* the destination diagram's marks */
};

/* Display elements whose texts mark a view, a temporary table and a temporary column. */
enum : uint32_t { ELEMENT_VUE = 62, ELEMENT_TABLE_TEMP = 43, ELEMENT_COLONNE_TEMP = 28 };

std::string element_texte(const fen_repres* f, uint32_t n)
{
    // An element without a text, a missing display base or a stale handle gives an empty string,
    // so the caller can append the result without testing it.
    const fen_slot& s = f->fontes[n];
    if (!s.prefix || !f->base || !mm_est_valide(s.prefix)) return {};
    const char* t = static_cast<const char*>(mm_ptr(f->base->ctx, s.prefix));
    // The block size bounds the length, so a text that fills its block without a terminating zero
    // is not read beyond its end.
    return std::string(t, strnlen(t, mm_get_size(f->base->ctx, s.prefix)));
}

/* The lines mark views and temporary tables and columns as the destination's
** boxes do, so the user reads the same signs in the dialog as on the diagram. */
void marques_lire(decision* d)
{
    // Other concepts carry no such marks; their three strings stay empty and indicateur adds
    // nothing for them.
    if (d->ligne != INTEG_TABLE && d->ligne != INTEG_COLONNE) return;
    etat& e = E();
    bd_base* courante = data_base_courante(qor_ctx());
    // The display elements are read while the destination base is current, and the previous base
    // is put back at the end of the function when there was one and it differs.
    if (courante != e.base_d) data_base_switch(e.base_d);
    {
        // The inner block matters: the guard on the display representation is released at its
        // closing brace, before the current base is switched back.
        fen_repres_garde g(fen_repres_get(&e.schema_d));
        if (const fen_repres* f = g.get()) {
            d->vue = element_texte(f, ELEMENT_VUE);
            d->table_temp = element_texte(f, ELEMENT_TABLE_TEMP);
            d->colonne_temp = element_texte(f, ELEMENT_COLONNE_TEMP);
        }
    }
    if (courante && courante != e.base_d) data_base_switch(courante);
}

// Window data slot 0 holds the pointer that decision_dlg handed to dlg_creer2 by value. It may be
// null, which decision_proc tests before using it.
decision* de(fenetre dlg) { return reinterpret_cast<decision*>(fen_get_data(dlg, 0)); }

// Gives a reference to the run's own list, not a copy. Linking, unlinking and operation changes
// made in the dialog therefore take effect at once on the run's state, and references into a list
// become invalid when pairs are inserted or erased.
std::vector<integ_paire>& vecteur(uint32_t l, int n) { return E().v[l][n]; }

/* The menu of a list: the pairs' by dialog mode, the unpaired sides' fixed. */
uint32_t menu_de(const decision* d, int n)
{
    // The mode number is itself the menu offset for the paired list. The value returned serves
    // both as an offset from menu_base and as an index into the run's operation lists.
    return n == V_PAIRES ? uint32_t(d->mode) : n == V_SOURCE ? MENU_SOURCE : MENU_DEST;
}

// Turns a list control into its vector index, the reverse of item_de. An item that is not one of
// the three lists gives -1, on which colonnes and textes leave without adding anything.
int vecteur_de(const decision* d, int32_t item)
{
    const items& it = ITEMS[d->genre];
    if (item == it.paires) return V_PAIRES;
    if (item == it.source) return V_SOURCE;
    if (item == it.dest) return V_DESTINATION;
    return -1;
}
int32_t item_de(const decision* d, int n)
{
    const items& it = ITEMS[d->genre];
    return n == V_PAIRES ? it.paires : n == V_SOURCE ? it.source : it.dest;
}
int32_t popup_de(const decision* d, int n)
{
    const items& it = ITEMS[d->genre];
    return n == V_PAIRES ? it.op_paires : n == V_SOURCE ? it.op_source : it.op_dest;
}

// The user is looked up in the base given by the caller. textes passes the destination base for
// the source's user too, in keeping with paire_lier, which compares user_source and
// user_destination directly as identifiers.
std::string nom_montre(const std::string& nom, db_objet user, bd_base* base)
{
    if (!user) return nom;
    return designation(INTEG_USER, base, occ(user)) + "." + nom;
}

/* The two tables of a connector, through its directions. */
std::pair<std::string, std::string> tables_de(bd_base* base, db_objet c)
{
    // The order of the directions decides which table comes first. A connector with fewer than two
    // directions leaves the corresponding name empty, so the columns still line up.
    std::vector<ii> ds = membres(base, occ(c), m().cn_directions);
    std::string t1, t2;
    if (ds.size() > 0) t1 = designation(INTEG_TABLE, base, suivre(base, ds[0], m().d_table));
    if (ds.size() > 1) t2 = designation(INTEG_TABLE, base, suivre(base, ds[1], m().d_table));
    return {t1, t2};
}

// Declares the columns of one list; textes must add its texts in the same order and number.
// Without tables: mark, name, destination name for pairs, operation. With tables: name, first
// table, second table, destination name for pairs, operation.
void colonnes(fenetre dlg, decision* d, int32_t item)
{
    int n = vecteur_de(d, item);
    if (n < 0) return;
    std::string op = cpt::liste_texte(LISTE_FIXES, 0);
    if (d->genre == 1) {
        // The heading index comes from the genre and the list. With tables, pairs use 4 and 5, the
        // source list 6 and the destination list 6 + 1 = 7; without tables the same scheme gives 0
        // and 1, then 2 and 3.
        liste_add_column_standard2(dlg, item, cpt::liste_texte(E().menu_base + LISTE_COLONNES, n == V_PAIRES ? 4 : 6 + (n == V_DESTINATION)).c_str(), 110);
        liste_add_column_standard2(dlg, item, cpt::liste_texte(LISTE_FIXES, 1).c_str(), 80);
        liste_add_column_standard2(dlg, item, cpt::liste_texte(LISTE_FIXES, 2).c_str(), 80);
        if (n == V_PAIRES)
            liste_add_column_standard2(dlg, item, cpt::liste_texte(E().menu_base + LISTE_COLONNES, 5).c_str(), 110);
    } else {
        liste_add_column_standard2(dlg, item, "", 16);
        liste_add_column_standard2(dlg, item, cpt::liste_texte(E().menu_base + LISTE_COLONNES, n == V_PAIRES ? 0 : 2 + (n == V_DESTINATION)).c_str(), 180);
        if (n == V_PAIRES)
            liste_add_column_standard2(dlg, item, cpt::liste_texte(E().menu_base + LISTE_COLONNES, 1).c_str(), 160);
    }
    liste_add_column_standard2(dlg, item, op.c_str(), 90);
}

// Builds the text of the narrow first column by appending the marks that apply, so a table that is
// both a view and temporary shows both signs. The view and temporary signs are those marques_lire
// stored in the decision before the dialog opened.
std::string indicateur(const decision* d, bd_base* base, db_objet o)
{
    if (!o) return {};
    std::string r;
    if (d->ligne == INTEG_TABLE) {
        if (entier(base, occ(o), m().t_est_vue)) r += d->vue;
        if (entier(base, occ(o), m().t_est_temp)) r += d->table_temp;
    }
    if (d->ligne == INTEG_COLONNE) {
        char marque[8] = "";
        // A category of 0 adds no sign; another value is turned into its text by marqueur_get,
        // written through the small local buffer.
        if (uint32_t c = entier(base, occ(o), m().col_categorie)) r += marqueur_get(marque, int(c));
        if (entier(base, occ(o), m().col_temp)) r += d->colonne_temp;
    }
    return r;
}

void textes(fenetre dlg, decision* d, int32_t item, int32_t rang)
{
    etat& e = E();
    int n = vecteur_de(d, item);
    if (n < 0) return;
    std::vector<integ_paire>& v = vecteur(d->ligne, n);
    // The row comes from the list control while the vector belongs to the run, so it is checked
    // against the present size before it is used as an index.
    if (rang < 0 || size_t(rang) >= v.size()) return;
    const integ_paire& p = v[size_t(rang)];
    // A line without a source belongs to the destination-only list; its name, tables and marks are
    // then taken from the destination side.
    bool src = p.source != 0;
    std::string nom = src ? nom_montre(p.nom_source, p.user_source, e.base_d)
                          : nom_montre(p.nom_destination, p.user_destination, e.base_d);
    // INTEG_AUCUNE shows as an empty cell without being looked up, because operation_texte raises
    // an error for an operation absent from the menu's list.
    std::string op = p.operation == INTEG_AUCUNE ? "" : operation_texte(menu_de(d, n), p.operation);
    if (d->genre == 1) {
        auto [t1, t2] = src ? tables_de(e.base_s, p.source) : tables_de(e.base_d, p.destination);
        liste_add_text_str(dlg, item, nom.c_str());
        liste_add_text_str(dlg, item, t1.c_str());
        liste_add_text_str(dlg, item, t2.c_str());
        if (n == V_PAIRES) {
            // An empty destination name in a pair means that it equals the source's: paire_lier
            // clears it in that case. The blank cell lets renamed pairs stand out.
            std::string dn = p.nom_destination.empty() ? "" : nom_montre(p.nom_destination, p.user_destination, e.base_d);
            liste_add_text_str(dlg, item, dn.c_str());
        }
    } else {
        std::string ind = src ? indicateur(d, e.base_s, p.source) : indicateur(d, e.base_d, p.destination);
        liste_add_text_str(dlg, item, ind.c_str());
        liste_add_text_str(dlg, item, nom.c_str());
        if (n == V_PAIRES) {
            std::string dn = p.nom_destination.empty() ? "" : nom_montre(p.nom_destination, p.user_destination, e.base_d);
            liste_add_text_str(dlg, item, dn.c_str());
        }
    }
    liste_add_text_str(dlg, item, op.c_str());
}

// Gives the selected row when exactly one is selected, otherwise -1. Linking by hand needs one
// line on each side, and the complete-value dialog needs one line to show.
int32_t selection_unique(fenetre dlg, int32_t item)
{
    if (liste_get_nb_select(dlg, item) != 1) return -1;
    return liste_get_suivant(dlg, item, -1);
}

// Brings the buttons and popups into line with the present selection. It must run after each
// change of selection or of the lists; remplir and preselection_montrer end with it, and the
// selection event calls it directly.
void boutons(fenetre dlg, decision* d)
{
    const items& it = ITEMS[d->genre];
    // INTEG_SGBD pairs cannot be unlinked by the user; paire_lier refuses that row as well, so
    // such a pair could not be made again.
    dlg_enable_item(dlg, it.delier, liste_get_nb_select(dlg, it.paires) > 0 && d->ligne != INTEG_SGBD);
    int32_t i = selection_unique(dlg, it.source), j = selection_unique(dlg, it.dest);
    // An operation of -1 asks for a trial: paire_lier, lier_par_nom and lier_compatibles then
    // report whether a link is possible and change nothing. The buttons thus follow the same rules
    // as the commands behind them.
    dlg_enable_item(dlg, it.lier, i >= 0 && j >= 0 && paire_lier(d->ligne, size_t(i), size_t(j), -1) >= 0);
    dlg_enable_item(dlg, it.par_nom, lier_par_nom(d->ligne, -1));
    if (d->ligne == INTEG_CONNECTEUR) dlg_enable_item(dlg, it.compatibles, lier_compatibles(-1));
    for (int n : {V_PAIRES, V_SOURCE, V_DESTINATION})
        dlg_enable_item(dlg, popup_de(d, n), liste_get_nb_select(dlg, item_de(d, n)) > 0);
}

// Reloads the three lists after the vectors have changed. Rows are deselected because a row number
// may now designate another line, and an old selection would apply the next command to the wrong
// pair.
void remplir(fenetre dlg, decision* d)
{
    for (int n : {V_PAIRES, V_SOURCE, V_DESTINATION}) {
        int32_t item = item_de(d, n);
        liste_set(dlg, item, int32_t(vecteur(d->ligne, n).size()));
        for (int32_t r = 0; r < liste_get_nb(dlg, item); ++r) liste_select(dlg, item, r, 0);
        liste_invalide(dlg, item);
    }
    boutons(dlg, d);
}

/* The sources a preselection names, sorted: the occurrences of the row's
** concept that the open data entry windows of the source schema show, or
** those with a selected symbol in a diagram. */
std::vector<db_objet> preselection_sources(const decision* d)
{
    etat& e = E();
    std::vector<db_objet> choisies;
    if (f(INTEG_O_PRESEL_ECRANS)) {
        // The collected occurrences come back in a memory-manager vector that this function must
        // release; the exit guard does so however the function is left. A null handle counts as an
        // empty selection.
        contexte_module* ctx = qor_ctx();
        hmem v = ecrans_occ_collecter(e.base_s, &e.schema_s, L(d->ligne).comp);
        a_la_sortie liberer([&] {
            if (v) vec_liberer(ctx, v);
        });
        for (uint32_t i = 0, n = v ? vec_get_nb(ctx, v) : 0; i < n; ++i)
            choisies.push_back(static_cast<const ii*>(vec_get_ptr(ctx, v, i))->objet);
    }
    if (f(INTEG_O_PRESEL_GRAPHIQUE)) {
        // The path to the selection flag is resolved step by step through the metamodel: from the
        // table or connector to its representations, from there to the graphical symbol, then to
        // est_select. A step that is not found leaves the later ones null.
        const meta_attr* rg = attr_si(L(d->ligne).comp, d->ligne == INTEG_TABLE ? "les_rg_table" : "les_rg_connecteur");
        const meta_attr* rep = rg && rg->pmdir ? attr_si(rg->pmdir->pmcomp_dest, "le_rep_graphique") : nullptr;
        const meta_attr* sel = rep && rep->pmdir ? attr_si(rep->pmdir->pmcomp_dest, "est_select") : nullptr;
        // Destination-only lines are left out because they have no source to look for.
        for (int n : {V_PAIRES, V_SOURCE})
            for (const integ_paire& p : vecteur(d->ligne, n))
                for (const ii& s : membres(e.base_s, occ(p.source), rg))
                    if (entier(e.base_s, suivre(e.base_s, s, rep), sel)) {
                        choisies.push_back(p.source);
                        // One selected symbol is enough: a table drawn in three diagrams and
                        // selected in two of them is added once by this scan.
                        break;
                    }
    }
    // The order is required by the binary searches in preselectionner and preselection_montrer. An
    // occurrence found both by the windows and by the diagrams may stand twice, which does not
    // disturb those searches.
    std::sort(choisies.begin(), choisies.end());
    return choisies;
}

/* A preselection, for tables and connectors: every paired or source-only
** line whose source it does not name is left alone ("None"); those it names
** are selected when the dialog opens. */
void preselectionner(decision* d)
{
    // Without this early return, a run with no preselection would have an empty choice and the
    // loop below would set its paired and source-only lines to None.
    if ((d->ligne != INTEG_TABLE && d->ligne != INTEG_CONNECTEUR) || !f(INTEG_O_PRESEL_GRAPHIQUE | INTEG_O_PRESEL_ECRANS))
        return;
    d->preselection = true;
    d->choisies = preselection_sources(d);
    for (int n : {V_PAIRES, V_SOURCE})
        for (integ_paire& p : vecteur(d->ligne, n))
            if (!std::binary_search(d->choisies.begin(), d->choisies.end(), p.source)) p.operation = INTEG_AUCUNE;
}

/* The preselected lines selected, the first one scrolled into view; the
** popups and buttons then follow the selection as after a click. */
void preselection_montrer(fenetre dlg, decision* d)
{
    // Must run after remplir, which clears the selections. The sorted list of sources is searched
    // for each line, so the selection is found by occurrence and not by a remembered row.
    if (!d->preselection) return;
    for (int n : {V_PAIRES, V_SOURCE}) {
        const std::vector<integ_paire>& v = vecteur(d->ligne, n);
        int32_t item = item_de(d, n);
        for (size_t r = 0; r < v.size(); ++r)
            if (std::binary_search(d->choisies.begin(), d->choisies.end(), v[r].source)) liste_select(dlg, item, int32_t(r), 1);
        liste_montrer_select(dlg, item);
    }
    boutons(dlg, d);
}

void ouvrir(fenetre dlg, decision* d)
{
    etat& e = E();
    const items& it = ITEMS[d->genre];
    fen_set_titre(dlg, d->titre.c_str());
    // The static titles reuse the column headings, four to a genre: the general dialog takes
    // entries 0 to 3, the connector dialog 4 to 7.
    for (int i = 0; i < 4; ++i)
        dlg_set_libelle(dlg, it.titres[i], cpt::liste_texte(e.menu_base + LISTE_COLONNES, uint32_t(d->genre * 4 + i)).c_str());
    for (int n : {V_PAIRES, V_SOURCE, V_DESTINATION}) {
        menu_h menu = 0;
        // The menu is handed to the popup control and not destroyed here, unlike the one
        // operation_texte loads for a single text. Until the user chooses, the popup shows the
        // text of its first item.
        menu_get(qor_ctx(), &menu, nullptr, int32_t(e.menu_base + menu_de(d, n)));
        if (menu) {
            dlg_set_popup(dlg, popup_de(d, n), menu);
            char t[128] = "";
            menu_get_texte(menu, menu_get_id(menu, 0), t, sizeof t);
            dlg_set_popup_texte(dlg, popup_de(d, n), t);
        }
    }
    // The button that links by tables concerns connectors alone. It is set both ways because the
    // general dialog also serves connectors when the run is physical.
    if (d->ligne != INTEG_CONNECTEUR) dlg_montrer_item(dlg, it.compatibles, 0);
    else dlg_montrer_item(dlg, it.compatibles, 1);
    // This order is needed: remplir sizes the lists and clears their selection, and only then can
    // preselection_montrer select rows in them.
    remplir(dlg, d);
    preselection_montrer(dlg, d);
}

void operation_choisie(fenetre dlg, decision* d, int32_t popup, int32_t id)
{
    for (int n : {V_PAIRES, V_SOURCE, V_DESTINATION}) {
        if (popup_de(d, n) != popup) continue;
        // Menu commands count from 1 and the operation lists from 0, so command 1 takes the first
        // operation of the list.
        int32_t op = operation_de_menu(menu_de(d, n), id - 1);
        int32_t item = item_de(d, n);
        std::vector<integ_paire>& v = vecteur(d->ligne, n);
        // The operation goes to every selected line of the list that owns the popup. The vector is
        // written directly, so the list has to be redrawn afterwards to show the new texts.
        for (int32_t r = liste_get_suivant(dlg, item, -1); r >= 0; r = liste_get_suivant(dlg, item, r))
            if (size_t(r) < v.size()) v[size_t(r)].operation = op;
        liste_invalide(dlg, item);
    }
}

void delier_selection(fenetre dlg, decision* d)
{
    int32_t item = item_de(d, V_PAIRES);
    // The selected rows are gathered before anything is unlinked and then handled from the highest
    // down. With rows 1 and 4 selected, 4 is erased first and row 1 still designates the same
    // pair; in rising order the second erase would hit the wrong line.
    std::vector<int32_t> rangs;
    for (int32_t r = liste_get_suivant(dlg, item, -1); r >= 0; r = liste_get_suivant(dlg, item, r)) rangs.push_back(r);
    std::sort(rangs.rbegin(), rangs.rend());
    for (int32_t r : rangs) paire_delier(d->ligne, size_t(r));
    remplir(dlg, d);
}

int decision_proc(fenetre dlg, fen_evt* ev)
{
    // Messages may arrive before the window data is set or without it; they are then left
    // unhandled.
    decision* d = de(dlg);
    if (!d) return 0;
    const items& it = ITEMS[d->genre];
    etat& e = E();
    switch (ev->w[0]) {
    case EV_CREER: ouvrir(dlg, d); return 1;
    case EV_LISTE_COLONNES: colonnes(dlg, d, int32_t(ev->w[1])); return 1;
    case EV_LISTE_TEXTES: textes(dlg, d, int32_t(ev->w[1]), int32_t(ev->w[2])); return 1;
    case EV_LISTE_SELECTION: boutons(dlg, d); return 1;
    case EV_POPUP_COMMANDE: operation_choisie(dlg, d, int32_t(ev->w[1]), int32_t(ev->w[2])); return 1;
    case EV_ITEM: {
        int32_t item = int32_t(ev->w[1]);
        // The default operation of a link made by hand or by name depends on the dialog mode:
        // entry 1 of the run's defaults for mode 0, entry 0 for the others.
        int32_t op_lier = d->mode == 0 ? e.defauts[1] : e.defauts[0];
        // Item 1 accepts: the vectors already hold the user's choices, so nothing is copied back
        // and decision_dlg goes on once the window is closed.
        if (item == 1) {
            dlg_terminer(dlg);
        } else if (item == 2) {
            // Cancelling needs a confirmation. It sets the dialog's own mark and the run's failure
            // flag, so that decision_dlg returns 1 without applying the lists; edits already made
            // in them are not undone.
            if (integ_annulation_confirmer()) {
                d->annule = true;
                e.drapeaux |= INTEG_F_ECHEC;
                dlg_terminer(dlg);
            }
        } else if (item == it.delier) {
            delier_selection(dlg, d);
        } else if (item == it.lier) {
            int32_t i = selection_unique(dlg, it.source), j = selection_unique(dlg, it.dest);
            // The selection is read again at the moment of the command. paire_lier repeats its
            // checks, so a refusal leaves the lists as they were and remplir merely refreshes
            // them.
            if (i >= 0 && j >= 0) paire_lier(d->ligne, size_t(i), size_t(j), op_lier);
            remplir(dlg, d);
        } else if (item == it.par_nom) {
            lier_par_nom(d->ligne, op_lier);
            remplir(dlg, d);
        } else if (item == it.compatibles && d->ligne == INTEG_CONNECTEUR) {
            // Links by tables take default entry 0 whatever the mode, unlike the two commands
            // above.
            lier_compatibles(e.defauts[0]);
            remplir(dlg, d);
        }
        return 1;
    }
    // Closing the window follows the same confirmation as item 2 but does not call dlg_terminer;
    // the result says whether the user confirmed (1) or wants to stay (0).
    case EV_FERMER:
        if (integ_annulation_confirmer()) {
            d->annule = true;
            e.drapeaux |= INTEG_F_ECHEC;
            return 1;
        }
        return 0;
    default: return 0;
    }
}

/* ---- the descriptor dialog ------------------------------------------------------------ */

/* One occurrence compared: the pair itself or one of its sub-occurrences,
** on both sides or on one only. */
enum : uint32_t { E_SANS_DEST = 1u << 0, E_SANS_SOURCE = 1u << 1 };
// With no flag set the occurrence exists on both sides and its values are compared; with either
// flag set the entry has a single line that stands for making or removing it.
struct entree {
    uint32_t ligne = 0;
    uint32_t flags = 0;
    integ_paire p;
    ii proprio_d{};                 /* where a source-only sub-occurrence is created */
};
/* A line of the list: an entry's header, a descriptor, a user-defined field,
** or the one line of an occurrence on one side. */
struct ligne_descr {
    // Index of the owning entry in descripteurs::entrees. Lines and entries are tied by this
    // number, so neither vector may be reordered or thinned on its own.
    size_t entree = 0;
    // Marks the header line of an entry. It has neither attribute nor field, keeps INTEG_AUCUNE as
    // its operation and is skipped when the choices are applied.
    bool occurrence = false;
    const meta_attr* a = nullptr;
    db_objet champ = 0;
    std::string nom, source, destination;
    int32_t operation = INTEG_AUCUNE;
};
// Comparison and choices of one pair, filled before the dialog opens and applied after it closes.
// The pointer p designates the caller's pair, which must outlive this structure.
struct descripteurs {
    uint32_t ligne;
    integ_paire* p;
    std::vector<entree> entrees;
    std::vector<ligne_descr> lignes;
    bool annule = false;
};

descripteurs* de_descr(fenetre dlg) { return reinterpret_cast<descripteurs*>(fen_get_data(dlg, 0)); }

// Fills a format taken from the menu texts. The pointers are used during the call and not kept, so
// the c_str() of a local string may be passed.
std::string formater(const std::string& format, std::initializer_list<const char*> valeurs)
{
    std::string r;
    std::vector<const void*> args(valeurs.begin(), valeurs.end());
    str_fmt_ajouter(qor_ctx(), r, format.c_str(), args.data(), int(args.size()));
    return r;
}

/* The header of an entry: the concept and the occurrence, a connector with its
** two tables, a sub-occurrence with the owner it hangs from. */
std::string entete(const entree& x, uint32_t proprio_ligne, const ii& proprio, bool racine)
{
    etat& e = E();
    // The occurrence is named from the source when it has one; a destination-only entry is
    // described from the destination base.
    bool src = x.p.source != 0;
    bd_base* base = src ? e.base_s : e.base_d;
    ii o = occ(src ? x.p.source : x.p.destination);
    std::string lib = nom_concept(L(x.ligne).comp), nom = designation_user(x.ligne, base, o);
    // Entry 1 of LISTE_ENTREES takes four texts, entry 2 three and entry 0 two; the number of
    // values passed must match the entry chosen. In a physical run a connector takes the plain
    // form.
    if (racine && x.ligne == INTEG_CONNECTEUR && !f(INTEG_O_PHYSIQUE)) {
        auto [t1, t2] = tables_de(base, o.objet);
        return formater(cpt::liste_texte(LISTE_ENTREES, 1), {lib.c_str(), nom.c_str(), t1.c_str(), t2.c_str()});
    }
    const meta_attr* lien = integ_concept_lien_get(x.ligne, base, &o);
    const meta_attr* maison = attr_si(L(x.ligne).comp, L(x.ligne).projet ? "le_projet" : "le_repres_velq");
    // The owner is named only if it tells the reader something: not for the pair itself, nor when
    // the occurrence's link is merely the one to its project or repository.
    if (!racine && lien && lien != maison && !ii_est_nul(&proprio)) {
        std::string p = designation_user(proprio_ligne, src ? e.base_s : e.base_d, proprio);
        return formater(cpt::liste_texte(LISTE_ENTREES, 2), {lib.c_str(), nom.c_str(), p.c_str()});
    }
    return formater(cpt::liste_texte(LISTE_ENTREES, 0), {lib.c_str(), nom.c_str()});
}

/* The lines of an occurrence on both sides: the compared descriptors whose
** values differ, then the user-defined fields whose values differ. */
std::vector<ligne_descr> lignes_paire(size_t n, uint32_t l, const integ_paire& p, int32_t op_ligne)
{
    etat& e = E();
    std::vector<ligne_descr> r;
    ii src = occ(p.source), dst = occ(p.destination);
    for (const descr& x : L(l).compares) {
        if (!x.a || !(x.flags & D_COMPARER)) continue;
        // An automatic run leaves out the descriptors that are compared without being marked for
        // integration.
        if (f(INTEG_O_AUTO) && !(x.flags & D_INTEGRER)) continue;
        if (!valeurs_different(l, x.a, src, dst)) continue;
        /* A caller's check judges the difference here as it does when values are copied. */
        if ((x.flags & D_CONTROLE) && e.r->controles &&
            !e.r->controles[x.index].proc(e.base_s, &src, e.base_d, &dst, x.a, e.r->controle_contexte))
            continue;
        ligne_descr y;
        y.entree = n, y.a = x.a, y.nom = nom_attr(x.a);
        y.source = valeur_montree(l, x.a, e.base_s, src), y.destination = valeur_montree(l, x.a, e.base_d, dst);
        y.operation = op_ligne;
        r.push_back(std::move(y));
    }
    for (champ_different& c : champs_differents(l, src, dst, p.operation)) {
        // A user field may differ without an operation being possible for it. An automatic run
        // drops it; otherwise it is shown with no operation preset.
        if (c.operation == INTEG_AUCUNE && f(INTEG_O_AUTO)) continue;
        ligne_descr y;
        y.entree = n, y.champ = c.definition, y.nom = c.nom;
        y.source = std::move(c.source), y.destination = std::move(c.destination);
        y.operation = c.operation == INTEG_AUCUNE ? INTEG_AUCUNE : op_ligne;
        r.push_back(std::move(y));
    }
    return r;
}

/* An entry and its lines; an occurrence on both sides with nothing that differs has none. */
void entree_ajouter(descripteurs& d, entree x, uint32_t proprio_ligne, const ii& proprio, bool racine, int32_t op_ligne)
{
    // The lines are built with the index the entry will receive. This holds because the entry is
    // appended at the end of this function, and nothing else is appended in between.
    size_t n = d.entrees.size();
    std::vector<ligne_descr> lignes;
    if (!(x.flags & (E_SANS_DEST | E_SANS_SOURCE))) {
        lignes = lignes_paire(n, x.ligne, x.p, op_ligne);
    } else {
        /* Made or removed only when the concept's scope would let the run do it. */
        bool ajout = (x.flags & E_SANS_DEST) != 0;
        ligne_descr y;
        y.entree = n;
        y.nom = cpt::liste_texte(ajout ? LISTE_AJOUT : LISTE_SUPPRESSION, 0);
        // Reporting a difference is permitted whatever the scope. For a change, a source-only
        // entry needs the scope flag for additions and a destination-only entry the one for
        // removals; without it the line starts with no operation.
        bool permis = op_ligne == INTEG_DIFF_DESCR || (L(x.ligne).flags & (ajout ? SCOPE_C_AJOUT : SCOPE_C_SUPPR));
        y.operation = permis ? op_ligne : INTEG_AUCUNE;
        lignes.push_back(std::move(y));
    }
    // Leaving before anything is stored keeps the numbering whole: an unchanged pair takes no
    // index and no header.
    if (lignes.empty()) return;
    ligne_descr t;
    t.entree = n, t.occurrence = true, t.nom = entete(x, proprio_ligne, proprio, racine);
    d.lignes.push_back(std::move(t));
    for (ligne_descr& y : lignes) d.lignes.push_back(std::move(y));
    d.entrees.push_back(std::move(x));
}

/* The sub-occurrences of a pair, row after row, those on both sides followed
** by their own (an index's tablespace links and parts). */
void sous_entrees(descripteurs& d, uint32_t l, const integ_paire& p, int32_t op_ligne)
{
    // Walks down the hierarchy by recursion. The destination occurrence goes into proprio_d, so
    // that a source-only member can later be created under the right owner.
    ii src = occ(p.source), dst = occ(p.destination);
    if (l == INTEG_CONNECTEUR) {
        for (auto [s, t] : directions_apparier(p)) {
            entree x;
            x.ligne = INTEG_DIRECTION, x.p.source = s.objet, x.p.destination = t.objet, x.p.operation = p.operation;
            x.proprio_d = dst;
            entree_ajouter(d, std::move(x), l, src, false, op_ligne);
        }
        // For a connector just the directions are compared; the general walk through its sub-rows
        // is not used.
        return;
    }
    for (uint32_t s : sous_lignes(l)) {
        vecteurs v = sous_paires(s, l, src, dst, p.operation);
        // The copy is necessary: the loop below moves the pairs out of v into the entries, while
        // the recursion still needs the pairs with their identifiers and operations.
        std::vector<integ_paire> paires = v[V_PAIRES];
        for (auto [n, fl] : {std::pair{V_PAIRES, 0u}, {V_SOURCE, uint32_t(E_SANS_DEST)}, {V_DESTINATION, uint32_t(E_SANS_SOURCE)}})
            for (integ_paire& q : v[n]) {
                entree x;
                x.ligne = s, x.flags = fl, x.p = std::move(q), x.proprio_d = dst;
                // The owner shown in the header must come from the side on which the member
                // exists, hence the destination owner for a destination-only member.
                entree_ajouter(d, std::move(x), l, fl == E_SANS_SOURCE ? dst : src, false, op_ligne);
            }
        // The descent follows pairs only. A member on one side has no counterpart whose own
        // members could be compared; it is made or removed as one line.
        for (const integ_paire& q : paires) sous_entrees(d, s, q, op_ligne);
    }
}

/* The choices applied entry by entry; the ordered members of the rows whose
** members were made or removed are numbered again. */
void descripteurs_appliquer(descripteurs& d)
{
    struct renumero {
        uint32_t ligne;
        db_objet proprio;
        vecteurs v;
        bool change = false;
    };
    std::vector<renumero> ordres;
    // Finds or creates the renumbering group of an entry, one for each row and destination owner;
    // other rows give null. The pointer is good until the next group is added, so the loop asks
    // for it anew for each entry.
    auto ordre_de = [&](const entree& x) -> renumero* {
        if (x.ligne != 6 && x.ligne != 25 && x.ligne != 26) return nullptr;   /* domain and column values, formats */
        for (renumero& r : ordres)
            if (r.ligne == x.ligne && r.proprio == x.proprio_d.objet) return &r;
        ordres.push_back({x.ligne, x.proprio_d.objet, {}, false});
        return &ordres.back();
    };
    for (size_t n = 0; n < d.entrees.size(); ++n) {
        entree& x = d.entrees[n];
        renumero* r = ordre_de(x);
        std::vector<const ligne_descr*> lignes;
        for (const ligne_descr& y : d.lignes)
            if (y.entree == n && !y.occurrence) lignes.push_back(&y);
        if (x.flags & (E_SANS_DEST | E_SANS_SOURCE)) {
            // An entry on one side has exactly one line besides its header, so its first line
            // holds the whole decision.
            int32_t op = lignes.empty() ? INTEG_AUCUNE : lignes[0]->operation;
            if (op == INTEG_DIFF_DESCR) {
                // In a run that only reports, the occurrence is noted as present on one side and
                // the base is left unchanged.
                difference_noter(x.ligne, x.p.source, x.p.destination,
                                 x.p.source ? INTEG_DIFF_SOURCE : INTEG_DIFF_DEST, nullptr);
            } else if (op == INTEG_MODIFIER && (x.flags & E_SANS_DEST)) {
                // The member is created under the destination owner noted when the entry was
                // built. The operation is then set to INTEG_AJOUTER on the entry's pair, before
                // that pair is collected for the renumbering below.
                occ_appliquer(x.ligne, x.p, x.proprio_d, ii{}, INTEG_AJOUTER);
                x.p.operation = INTEG_AJOUTER;
                if (r) r->change = true;
            } else if (op == INTEG_MODIFIER) {
                occ_supprimer(x.ligne, x.p.destination);
                if (r) r->change = true;
                // A removed member must not reach the renumbering lists, so the entry ends here;
                // the group is still marked as changed because its removal leaves a gap.
                continue;
            }
            if (r) r->v[V_SOURCE].push_back(x.p);
            continue;
        }
        // The D_CHOISI marks sit in the concept's shared descriptor table, not in the entry.
        // Without this reset, the choice made for one index would still be set when the next index
        // is copied.
        for (descr& y : L(x.ligne).compares) y.flags &= uint16_t(~D_CHOISI);
        std::vector<std::pair<db_objet, int32_t>> champs;
        for (const ligne_descr* y : lignes) {
            if (y->champ) {
                // User fields are collected with their operations, whichever they are, and handed
                // over together after the descriptors have been copied.
                champs.emplace_back(y->champ, y->operation);
                continue;
            }
            // Differences to be reported are noted one attribute at a time; they do not set the
            // mark, so their values are not chosen for copying.
            if (y->operation == INTEG_DIFF_DESCR) difference_noter(x.ligne, x.p.source, x.p.destination, INTEG_DIFF_DESCR, y->a);
            if (y->operation != INTEG_MODIFIER) continue;
            for (descr& z : L(x.ligne).compares)
                if (z.a == y->a) z.flags |= D_CHOISI;
        }
        ii src = occ(x.p.source), dst = occ(x.p.destination);
        // The user's choice travels through the D_CHOISI marks set just above, with MASQUE_CHOIX
        // as the selection passed to the common copying step. The marks must therefore be complete
        // for this entry before the call.
        valeurs_copier(x.ligne, MASQUE_CHOIX, src, dst, false);
        if (!champs.empty()) champs_appliquer(x.ligne, src, dst, champs);
        if (r) r->v[V_PAIRES].push_back(x.p);
    }
    // Numbering waits until the last entry is applied, because additions and removals under one
    // owner may be spread over several entries. Groups in which nothing was made or removed keep
    // their numbers.
    for (renumero& r : ordres)
        if (r.change) sous_renumeroter(r.ligne, r.v, occ(r.proprio));
}

/* What the complete-value dialog shows. */
struct valeur_vue {
    std::string titre, source, destination;
};

int valeur_proc(fenetre dlg, fen_evt* ev)
{
    // The data is read through a const pointer: this dialog displays two texts and changes
    // nothing. Items 1 and 2 both simply close it.
    auto* x = reinterpret_cast<const valeur_vue*>(fen_get_data(dlg, 0));
    if (!x) return 0;
    if (ev->w[0] == EV_CREER) {
        fen_set_titre(dlg, x->titre.c_str());
        dlg_set_libelle(dlg, 4, cpt::liste_texte(E().menu_base + LISTE_VALEURS, 0).c_str());
        dlg_set_libelle(dlg, 6, cpt::liste_texte(E().menu_base + LISTE_VALEURS, 1).c_str());
        dlg_set_libelle(dlg, 5, x->source.c_str());
        dlg_set_libelle(dlg, 7, x->destination.c_str());
        return 1;
    }
    if (ev->w[0] == EV_ITEM && (ev->w[1] == 1 || ev->w[1] == 2)) {
        dlg_terminer(dlg);
        return 1;
    }
    return 0;
}

/* The one descriptor or user-field line selected, or null. */
const ligne_descr* ligne_valeur(fenetre dlg, const descripteurs* d)
{
    int32_t r = selection_unique(dlg, 4);
    if (r < 0 || size_t(r) >= d->lignes.size()) return nullptr;
    const ligne_descr& x = d->lignes[size_t(r)];
    // Headers and the lines of one-sided occurrences have neither attribute nor field; they give
    // null, which disables the complete-value button and makes valeur_complete return at once.
    return (x.a || x.champ) ? &x : nullptr;
}

void valeur_complete(fenetre dlg, descripteurs* d)
{
    etat& e = E();
    const ligne_descr* x = ligne_valeur(dlg, d);
    if (!x) return;
    valeur_vue v;
    // The text of a user field was kept whole in the line and is reused. A descriptor is read
    // again from both bases with the last argument set to true, because the line holds the form
    // made for the list.
    if (x->champ) {
        v.titre = formater(cpt::liste_texte(LISTE_VALEUR, 1), {x->nom.c_str()});
        v.source = x->source, v.destination = x->destination;
    } else {
        const entree& n = d->entrees[x->entree];
        v.titre = formater(cpt::liste_texte(LISTE_VALEUR, 0), {x->nom.c_str()});
        v.source = valeur_montree(n.ligne, x->a, e.base_s, occ(n.p.source), true);
        v.destination = valeur_montree(n.ligne, x->a, e.base_d, occ(n.p.destination), true);
    }
    // The window receives a copy of this pointer, not of the texts. The strings stay on this stack
    // frame, which works because the dialog is modal and ends before v goes out of scope.
    const valeur_vue* adresse = &v;
    fenetre w = 0;
    dlg_creer2(qor_ctx(), &w, dlg, nullptr, DLG_VALEUR, DLG_MODAL, &valeur_proc, sizeof adresse, &adresse);
}

/* A long value shows up to its first line break. */
std::string premiere_ligne(const std::string& t)
{
    // The cut falls on either line-break character, so "abc\r\ndef" shows as "abc". The stored
    // text is untouched and stays available to the complete-value dialog.
    size_t n = t.find_first_of("\r\n");
    return n == std::string::npos ? t : t.substr(0, n);
}

int descripteurs_proc(fenetre dlg, fen_evt* ev)
{
    descripteurs* d = de_descr(dlg);
    if (!d) return 0;
    etat& e = E();
    switch (ev->w[0]) {
    case EV_CREER: {
        std::string lib = nom_concept(L(d->ligne).comp);
        fen_set_titre(dlg, formater(cpt::liste_texte(LISTE_ENTREES, 0), {lib.c_str(), d->p->nom_source.c_str()}).c_str());
        dlg_set_libelle(dlg, 7, cpt::liste_texte(e.menu_base + LISTE_VALEURS, 0).c_str());
        dlg_set_libelle(dlg, 8, cpt::liste_texte(e.menu_base + LISTE_VALEURS, 1).c_str());
        menu_h menu = 0;
        menu_get(qor_ctx(), &menu, nullptr, int32_t(e.menu_base + MENU_MODIFIER));
        if (menu) {
            dlg_set_popup(dlg, 10, menu);
            // The popup starts with the text of default entry 4, the same entry descripteurs_dlg
            // uses to preset the lines when this dialog is shown.
            dlg_set_popup_texte(dlg, 10, operation_texte(MENU_MODIFIER, e.defauts[4]).c_str());
        }
        // Both controls start disabled since no row is selected yet; the selection event enables
        // them.
        dlg_enable_item(dlg, 10, 0);
        dlg_enable_item(dlg, 11, 0);
        liste_set(dlg, 4, int32_t(d->lignes.size()));
        return 1;
    }
    case EV_LISTE_COLONNES:
        // Four columns: name, source value, destination value, operation. The text event below
        // must supply four texts for a row, headers included.
        liste_add_column_standard2(dlg, 4, "", 120);
        liste_add_column_standard2(dlg, 4, cpt::liste_texte(e.menu_base + LISTE_VALEURS, 0).c_str(), 110);
        liste_add_column_standard2(dlg, 4, cpt::liste_texte(e.menu_base + LISTE_VALEURS, 1).c_str(), 110);
        liste_add_column_standard2(dlg, 4, "", 70);
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t r = int32_t(ev->w[2]);
        if (r < 0 || size_t(r) >= d->lignes.size()) return 1;
        const ligne_descr& x = d->lignes[size_t(r)];
        liste_add_text_str(dlg, 4, x.nom.c_str());
        if (x.occurrence) {
            liste_add_style(dlg, 4, 2);
            // A header shows its title alone; the three empty texts fill the other columns so that
            // the row has as many cells as the rest.
            for (int i = 0; i < 3; ++i) liste_add_text_str(dlg, 4, "");
            return 1;
        }
        liste_add_text_str(dlg, 4, premiere_ligne(x.source).c_str());
        liste_add_text_str(dlg, 4, premiere_ligne(x.destination).c_str());
        liste_add_text_str(dlg, 4, x.operation == INTEG_AUCUNE ? "" : operation_texte(MENU_MODIFIER, x.operation).c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        dlg_enable_item(dlg, 10, liste_get_nb_select(dlg, 4) > 0);
        dlg_enable_item(dlg, 11, ligne_valeur(dlg, d) != nullptr);
        return 1;
    case EV_POPUP_COMMANDE:
        if (ev->w[1] == 10) {
            /* An entry's header line sets every line of the entry. */
            int32_t op = operation_de_menu(MENU_MODIFIER, int32_t(ev->w[2]) - 1);
            for (int32_t r = liste_get_suivant(dlg, 4, -1); r >= 0; r = liste_get_suivant(dlg, 4, r)) {
                if (size_t(r) >= d->lignes.size()) continue;
                const ligne_descr& x = d->lignes[size_t(r)];
                // A selected header reaches the lines that carry its entry index, a selected value
                // line only itself. Headers are never written, so they keep no operation of their
                // own.
                for (ligne_descr& y : d->lignes)
                    if (!y.occurrence && (&y == &x || (x.occurrence && y.entree == x.entree))) y.operation = op;
            }
            liste_invalide(dlg, 4);
        }
        return 1;
    case EV_ITEM:
        // Item 1 closes the window without applying anything here; descripteurs_dlg applies the
        // choices after the modal call returns.
        if (ev->w[1] == 1) dlg_terminer(dlg);
        else if (ev->w[1] == 2) {
            if (integ_annulation_confirmer()) {
                d->annule = true;
                e.drapeaux |= INTEG_F_ECHEC;
                dlg_terminer(dlg);
            }
        } else if (ev->w[1] == 11) {
            valeur_complete(dlg, d);
        }
        return 1;
    default: return 0;
    }
}

}  // namespace

// Position i in the run's operation list corresponds to item i of the menu with the same offset.
// The operation is searched in the list and the text taken from the menu, so the two must keep the
// same order. A menu that cannot be loaded gives an empty text.
std::string operation_texte(uint32_t n, int32_t op)
{
    etat& e = E();
    const uint8_t* liste = e.listes[n];
    for (int32_t i = 0; liste[i] != INTEG_FIN_LISTE; ++i)
        if (liste[i] == op) {
            menu_h menu = 0;
            menu_get(qor_ctx(), &menu, nullptr, int32_t(e.menu_base + n));
            char t[128] = "";
            if (menu) {
                menu_get_texte(menu, menu_get_id(menu, i), t, sizeof t);
                menu_detruire(menu);
            }
            return t;
        }
    // An operation that the menu does not offer is an error, not an empty text; callers that may
    // hold INTEG_AUCUNE test for it first.
    raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_OPERATION);
}

// The reverse of operation_texte, from a position counted from 0. The list is walked up to its end
// mark instead of being indexed directly, so a negative or too large position raises the error and
// is not read out of bounds.
int32_t operation_de_menu(uint32_t n, int32_t item)
{
    const uint8_t* liste = E().listes[n];
    for (int32_t i = 0; liste[i] != INTEG_FIN_LISTE; ++i)
        if (i == item) return liste[i];
    raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_OPERATION);
}

// Returns -1 if the two lines may not be linked, 0 for a successful trial (op below 0), and
// otherwise the row where the new pair was inserted. As that row can be 0 too, callers test the
// sign and not the truth of the result.
int paire_lier(uint32_t l, size_t i, size_t j, int32_t op)
{
    etat& e = E();
    std::vector<integ_paire>& vs = vecteur(l, V_SOURCE);
    std::vector<integ_paire>& vd = vecteur(l, V_DESTINATION);
    if (l == INTEG_SGBD || i >= vs.size() || j >= vd.size()) return -1;
    integ_paire& s = vs[i];
    integ_paire& d = vd[j];
    uint32_t croise = 0;
    // A view is linked only with a view and a table only with a table; each flag is reduced to yes
    // or no before the comparison.
    if (l == INTEG_TABLE && (entier(e.base_s, occ(s.source), m().t_est_vue) != 0) !=
                                (entier(e.base_d, occ(d.destination), m().t_est_vue) != 0))
        return -1;
    if (l == INTEG_CONNECTEUR) {
        auto tables = [&](bd_base* b, db_objet c, bool traduire) {
            std::vector<db_objet> t;
            for (const ii& x : membres(b, occ(c), m().cn_directions)) {
                db_objet o = suivre(b, x, m().d_table).objet;
                // The source's tables are replaced by their counterparts in the destination, since
                // identifiers of the two bases cannot be compared directly. Connectors can thus be
                // linked only after their tables have been.
                t.push_back(traduire ? correspondant_get(INTEG_TABLE, o) : o);
            }
            return t;
        };
        std::vector<db_objet> ts = tables(e.base_s, s.source, true), td = tables(e.base_d, d.destination, false);
        if (ts.size() != 2 || td.size() != 2) return -1;
        // With source counterparts (7, 9), destination tables (7, 9) give a straight link and (9,
        // 7) a crossed one, recorded with INTEG_P_CROISE; (7, 8) is refused. A connector from a
        // table to itself meets the first test and counts as straight.
        if (ts[0] == td[0] && ts[1] == td[1]) croise = 0;
        else if (ts[0] == td[1] && ts[1] == td[0]) croise = INTEG_P_CROISE;
        else return -1;
    }
    // The trial ends here, after the last check and before the first change, so a trial and a real
    // link accept the same lines.
    if (op < 0) return 0;
    // The new pair is a full copy because s and d refer to elements that are erased a few lines
    // below.
    integ_paire p = s;
    p.destination = d.destination;
    p.user_destination = d.user_destination;
    p.nom_destination = d.nom_destination;
    p.operation = op;
    p.flags = INTEG_P_MAIN | croise;
    bool memes = f(INTEG_O_PHYSIQUE) ? egaux_sans_casse(p.nom_source, p.nom_destination) : p.nom_source == p.nom_destination;
    // An empty destination name stands for "same name and same user"; a physical run ignores case
    // in this comparison. textes and paire_delier rely on this convention.
    if (memes && p.user_source == p.user_destination) p.nom_destination.clear();
    vs.erase(vs.begin() + long(i));
    vd.erase(vd.begin() + long(j));
    std::vector<integ_paire>& v = vecteur(l, V_PAIRES);
    // The insertion keeps the list in the order of paire_avant, after any equal pair. The iterator
    // is taken from insert because the earlier one may no longer be valid once the vector has
    // grown.
    auto it = std::upper_bound(v.begin(), v.end(), p, paire_avant);
    it = v.insert(it, std::move(p));
    return int(it - v.begin());
}

// Splits a pair back into a source-only and a destination-only line. The two halves take default
// operations 2 and 3 of the run, not the operation the pair had.
void paire_delier(uint32_t l, size_t i)
{
    etat& e = E();
    std::vector<integ_paire>& v = vecteur(l, V_PAIRES);
    if (i >= v.size()) return;
    integ_paire p = v[i];
    v.erase(v.begin() + long(i));
    uint32_t fl = L(l).flags;
    auto op_de = [&](int32_t op) {
        // A default is kept only if the concept's scope allows it: adding, or reporting a
        // destination difference, needs SCOPE_C_AJOUT, other operations SCOPE_C_SUPPR. Otherwise
        // the line gets no operation.
        uint32_t besoin = (op == INTEG_AJOUTER || op == INTEG_DIFF_DEST) ? SCOPE_C_AJOUT : SCOPE_C_SUPPR;
        return (fl & besoin) ? op : INTEG_AUCUNE;
    };
    integ_paire s, d;
    s.source = p.source, s.nom_source = p.nom_source, s.user_source = p.user_source;
    s.operation = op_de(e.defauts[2]);
    d.destination = p.destination, d.user_destination = p.user_destination;
    // Undoes the convention of paire_lier: an empty destination name meant the source's name, and
    // the separate line needs it written out to be shown and matched.
    d.nom_destination = p.nom_destination.empty() ? p.nom_source : p.nom_destination;
    d.operation = op_de(e.defauts[3]);
    for (auto [x, n] : {std::pair{&s, V_SOURCE}, {&d, V_DESTINATION}}) {
        std::vector<integ_paire>& w = vecteur(l, n);
        // Both lists must stay sorted by paire_avant, because lier_par_nom walks them side by
        // side.
        w.insert(std::upper_bound(w.begin(), w.end(), *x, paire_avant), *x);
    }
}

// Links the unpaired lines whose name, without regard to case, and user agree. With op below 0 it
// stops at the first possible link and returns 1 without changing anything; otherwise it returns 1
// if at least one link was made.
int lier_par_nom(uint32_t l, int32_t op)
{
    etat& e = E();
    int fait = 0;
    std::vector<integ_paire>& vs = vecteur(l, V_SOURCE);
    std::vector<integ_paire>& vd = vecteur(l, V_DESTINATION);
    if (l == INTEG_COMBINAISON) {
        // Finds the key with category 0 and number 0, if there is one. The nul flag tells a stored
        // 0 from a number that was never set. These two keys are linked whatever their names,
        // before the comparison by name.
        auto primaire = [&](bd_base* b, const std::vector<integ_paire>& v, bool src) -> long {
            for (size_t i = 0; i < v.size(); ++i) {
                ii k = occ(src ? v[i].source : v[i].destination);
                bool nul = false;
                if (entier(b, k, m().k_categorie) == 0 && entier(b, k, m().k_no_cle, &nul) == 0 && !nul) return long(i);
            }
            return -1;
        };
        long i = primaire(e.base_s, vs, true), j = primaire(e.base_d, vd, false);
        if (i >= 0 && j >= 0 && paire_lier(l, size_t(i), size_t(j), -1) >= 0) {
            if (op < 0) return 1;
            paire_lier(l, size_t(i), size_t(j), op);
            fait = 1;
        }
    }
    // Walks the two sorted lists as in a merge. With sources A, C and destinations B, C: A is
    // before B, so i advances; C is after B, so j advances; then C meets C and they are linked.
    size_t i = 0, j = 0;
    while (i < vs.size() && j < vd.size()) {
        int c = comparer_sans_casse(vs[i].nom_source, vd[j].nom_destination);
        if (c == 0 && vs[i].user_source == vd[j].user_destination && paire_lier(l, i, j, -1) >= 0) {
            if (op < 0) return 1;
            paire_lier(l, i, j, op);
            fait = 1;
            // The link has erased both lines, so i and j already designate the next ones;
            // advancing them here would skip a candidate on each side.
            continue;
        }
        // When names and users agree but paire_lier refuses, as for a view facing a table, the
        // destination index advances and the source line is tried against the next one.
        if (c < 0 || (c == 0 && vs[i].user_source < vd[j].user_destination)) ++i;
        else ++j;
    }
    return fait;
}

int lier_compatibles(int32_t op)
{
    etat& e = E();
    const uint32_t l = INTEG_CONNECTEUR;
    /* Each unpaired connector keyed by its two tables (the source's through their counterparts). */
    auto cle = [&](bd_base* b, db_objet c, bool traduire) {
        std::vector<db_objet> t;
        for (const ii& x : membres(b, occ(c), m().cn_directions)) {
            db_objet o = suivre(b, x, m().d_table).objet;
            t.push_back(traduire ? correspondant_get(INTEG_TABLE, o) : o);
        }
        // A connector without exactly two known tables gets the key (0, 0), which the loops below
        // discard by testing the first member. This covers a source table that has no counterpart
        // yet.
        if (t.size() != 2 || !t[0] || !t[1]) return std::pair<db_objet, db_objet>{0, 0};
        // The smaller identifier comes first, so (7, 9) and (9, 7) give the same key and
        // connectors of opposite direction still meet. Whether the link is crossed is settled
        // later in paire_lier.
        return std::pair{std::min(t[0], t[1]), std::max(t[0], t[1])};
    };
    std::map<std::pair<db_objet, db_objet>, std::pair<std::vector<db_objet>, std::vector<db_objet>>> par_cle;
    for (const integ_paire& p : vecteur(l, V_SOURCE))
        if (auto k = cle(e.base_s, p.source, true); k.first) par_cle[k].first.push_back(p.source);
    for (const integ_paire& p : vecteur(l, V_DESTINATION))
        if (auto k = cle(e.base_d, p.destination, false); k.first) par_cle[k].second.push_back(p.destination);
    int fait = 0;
    for (const auto& entree : par_cle) {
        const auto& v = entree.second;   /* a lambda below takes it: no structured binding */
        // A link is made only where one source and one destination connector share the two tables.
        // With two on either side the tables cannot tell which belongs to which, and the choice is
        // left to the user.
        if (v.first.size() != 1 || v.second.size() != 1) continue;
        if (op < 0) return 1;
        // The map holds occurrences and not rows, because each link erases a line from both lists
        // and shifts those after it. The rows are therefore searched again for every link.
        auto i = std::find_if(vecteur(l, V_SOURCE).begin(), vecteur(l, V_SOURCE).end(),
                              [&](const integ_paire& p) { return p.source == v.first[0]; });
        auto j = std::find_if(vecteur(l, V_DESTINATION).begin(), vecteur(l, V_DESTINATION).end(),
                              [&](const integ_paire& p) { return p.destination == v.second[0]; });
        // The keys already agree, so a refusal here means that the lists and the table
        // counterparts contradict each other; the run stops with an error.
        if (paire_lier(l, size_t(i - vecteur(l, V_SOURCE).begin()), size_t(j - vecteur(l, V_DESTINATION).begin()), op) < 0)
            raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
        fait = 1;
    }
    return fait;
}

// Runs the decision dialog for one concept and returns 1 if the integration is to stop, 0 if it
// may go on. The run's lists for row l must be filled beforehand, since the dialog reads and edits
// them in place.
int decision_dlg(uint32_t l, int mode, const ii* proprio)
{
    etat& e = E();
    // The dialog with table columns is used for connectors unless the run is physical; a physical
    // run shows them in the general dialog.
    decision d{l, mode, (l == INTEG_CONNECTEUR && !f(INTEG_O_PHYSIQUE)) ? 1 : 0, {}, false, false, {}};
    std::string lib = (l == INTEG_CONNECTEUR && f(INTEG_O_PHYSIQUE)) ? cpt::liste_texte(LISTE_LIBELLES, 2)
                                                                    : nom_concept(L(l).comp, true);
    // The owner is named with the row its link leads to; if the concept has no owner link or the
    // link has no row, the owner is taken to be a table.
    std::string nom = proprio ? designation_user(L(l).proprio && ligne_de_lien(L(l).proprio) >= 0
                                                     ? uint32_t(ligne_de_lien(L(l).proprio)) : INTEG_TABLE,
                                                 e.base_s, *proprio)
                              : std::string();
    std::string format = cpt::liste_texte(LISTE_TITRES, proprio ? 1 : 0);
    const void* args[] = {lib.c_str(), nom.c_str()};
    str_fmt_ajouter(qor_ctx(), d.titre, format.c_str(), args, 2);
    // Preselection changes operations in the run's lists, so it comes before the window opens and
    // asks for its texts; the marks must likewise be ready by then.
    preselectionner(&d);
    marques_lire(&d);
    decision* adresse = &d;
    fenetre dlg = 0;
    dlg_creer2(qor_ctx(), &dlg, fen_get_top(qor_ctx(), FEN_DOCUMENT), nullptr, d.genre ? DLG_CONNECTEURS : DLG_DECISION,
               DLG_MODAL, &decision_proc, sizeof adresse, &adresse);
    // A failure raised during the dialog counts like a cancellation. In both cases concept_lier is
    // not called for the lists left by the dialog.
    if (d.annule || echec()) return 1;
    concept_lier(l, e.v[l]);
    return 0;
}

// Compares one pair and its sub-occurrences, lets the user choose, then applies the choices.
// Returns 1 when cancelled or failed, before anything is applied, and 0 otherwise, including when
// a side is missing and there is nothing to compare.
int descripteurs_dlg(uint32_t l, integ_paire& p)
{
    etat& e = E();
    if (!p.source || !p.destination) return 0;
    // INTEG_DIFF_INTERACTIF turns the lines into reports: they start as INTEG_DIFF_DESCR, the
    // window is not opened, and descripteurs_appliquer notes the differences instead of copying
    // values.
    int32_t op_ligne = p.operation == INTEG_DIFF_INTERACTIF ? INTEG_DIFF_DESCR : e.defauts[4];
    descripteurs d{l, &p, {}, {}};
    entree racine;
    racine.ligne = l, racine.p = p;
    // The pair itself comes first, so its header heads the list and its own values are applied
    // before those of its sub-occurrences. It has no owner to show, hence the null occurrence.
    entree_ajouter(d, std::move(racine), l, ii{}, true, op_ligne);
    sous_entrees(d, l, p, op_ligne);
    if (!d.lignes.empty() && p.operation != INTEG_DIFF_INTERACTIF) {
        descripteurs* adresse = &d;
        fenetre dlg = 0;
        dlg_creer2(qor_ctx(), &dlg, fen_get_top(qor_ctx(), FEN_DOCUMENT), nullptr, DLG_DESCRIPTEURS, DLG_MODAL,
                   &descripteurs_proc, sizeof adresse, &adresse);
        if (d.annule || echec()) return 1;
    }
    // Runs even when the window was not shown. Without entries its loops do nothing, so a pair
    // with no difference passes through unchanged.
    descripteurs_appliquer(d);
    return 0;
}

}  // namespace itg
