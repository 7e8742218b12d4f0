/*
** modeller/options/options_fontes.cpp  --  the Fonts and Prefixes pages over a diagram's font entries
**
** Both pages edit rows built from the diagram's `fonte` entries, one per
** display element: the standard text items and free texts on the Fonts
** page, the descriptor categories on the Prefixes page.  Prefixes are kept
** escaped and shown as typed; a category marked "*" numbers nothing, so
** "%#" cannot be typed there.  A diagram holds a few dozen entries.
**
** Interface (options_int.h):  options_fontes_bloc, options_fontes_proc, options_prefixes_proc,
**     options_fontes_appliquer, options_fontes_liberer, options_fontes_sauver,
**     options_fontes_charger, options_prefixes_sauver, options_prefixes_charger,
**     options_fontes_rappel
*/
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/prefs.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Builds, edits and stores the rows behind the Fonts and Prefixes pages. lignes_lire turns the
// diagram's entries into rows of a fontes_bloc, which bloc_de creates on first use, and the two
// procs edit those rows only. options_fontes_appliquer writes them back, finding each entry again
// by its number, while the save and load functions exchange them with the preference store.
// options_fontes_rappel works without a block: it applies one saved preference straight to a new
// diagram. Row order matters, since a list's row number is the index into lignes.
constexpr uint32_t LISTE_ELEMENTS = 21008, LISTE_CATEGORIES = 21009, LISTE_FONTE_LIBRE = 9042;
constexpr uint32_t CHAINE_TEXTE_LIBRE = 9001;
constexpr uint32_t PREF_LIBRE_NOM = 37, PREF_LIBRE_TAILLE = 38, PREF_LIBRE_STYLE = 39, PREF_LIBRE_FONTE = 40,
                   PREF_FONTES = 10000, PREF_PREFIXES = 10100, PREF_ALIGNER = 10199;

/* ---- values of the entries ---- */

const meta_attr* af(const char* n) { return dg::attr("fonte", n); }

std::string texte_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    // The text is copied into s before bd_mem_incr_decr gives up the value's memory; the pointer
    // must not be used after that call.
    std::string s = h ? static_cast<const char*>(mm_ptr(opt::ctx(), h)) : "";
    bd_mem_incr_decr(base->ctx, &v, 0);
    return s;
}

void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& s)
{
    // An empty text is stored as null, which texte_lire reads back as an empty string.
    if (s.empty()) {
        dg::ecrire_nul(base, occ, a);
        return;
    }
    bd_valeur v{};
    v.type = a->pmtype;
    str_to_chaine(opt::ctx(), bd_val(&v), s.c_str());
    bdut_modifier(base, occ, a, &v);
}

/* The diagram's entry of a display element; a null identifier when it has none. */
ii entree_trouver(bd_base* base, const ii* diagramme, uint32_t numero)
{
    ii x{}, trouve{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, diagramme, dg::ad("les_fonte"), &x);
    while (ii_enum_suivant(&e)) {
        uint32_t n = 0;
        // Only the low 16 bits identify an element, so 0x10005 and 5 name the same one.
        if (dg::lire_entier(base, &x, af("numero"), &n) && (n & 0xFFFF) == (numero & 0xFFFF)) {
            trouve = x;
            // Leaves by break and not by return, so that ii_enum_fin still closes the enumeration.
            break;
        }
    }
    ii_enum_fin(&e);
    return trouve;
}

// Shares the entries between the two pages: true puts an entry on Fonts, false on Prefixes.
// ELEMENT_DEFAUT is tested by itself because it stands for free texts whatever its place among the
// numbers.
bool element_de_fonte(uint32_t n) { return n == ELEMENT_DEFAUT || n < ELEMENT_BASE_2; }

/* ---- the rows ---- */

struct fonte_ligne {
    std::string descripteur, categorie;
    // The low 16 bits of the entry's number. It is the row's only link to the repository, since
    // the identifier is not kept.
    uint32_t numero = 0;
    fonte police{};
    // Sort key read from the text lists, INT32_MAX for free texts.
    int32_t ordre = 0;
    std::string prefixe;            /* as the user types it */
    // Style bits added to the font for the descriptor only; the prefix is drawn in the plain font.
    uint32_t style_add = 0;
    // First character of the category's format, 0 when that format is empty. It replaces "%#" in
    // the preview, and '*' also means that the prefix is kept unescaped.
    char marqueur = 0;
    uint32_t affiche = 0;
};

// One per page row, so Fonts and Prefixes hold separate copies. It belongs to the row's fontes
// pointer and is freed by options_fontes_liberer.
struct fontes_bloc {
    fen_repres* f = nullptr;
    int mode = 0;                   /* 0 fonts, 1 prefixes */
    std::vector<fonte_ligne> lignes;
    fonte libre{};
    bd_valeur aligner{};
    pixmap_h entetes[3] = {};
};

void lignes_lire(fontes_bloc* b)
{
    bd_base* base = b->f->base;
    b->lignes.clear();
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &b->f->diagramme, dg::ad("les_fonte"), &x);
    while (ii_enum_suivant(&e)) {
        uint32_t n = 0;
        // An entry without a number could be neither given to a page nor found again, so it gets
        // no row.
        if (!dg::lire_entier(base, &x, af("numero"), &n)) continue;
        n &= 0xFFFF;
        if (element_de_fonte(n) != (b->mode == 0)) continue;
        fonte_ligne l;
        l.numero = n;
        fonte_attr_lire(base, &x, af("fonte"), &l.police);
        if (b->mode == 0) {
            if (n == ELEMENT_DEFAUT) {
                /* Free texts close the list, after the items of the boxes and lines. */
                l.descripteur = opt::chaine(CHAINE_TEXTE_LIBRE);
                l.ordre = INT32_MAX;
            } else {
                // The list holds two texts per element, the name and then the order: element
                // ELEMENT_BASE_1 + 3 uses items 6 and 7.
                l.descripteur = opt::liste(LISTE_ELEMENTS, 2 * (n - ELEMENT_BASE_1));
                l.ordre = std::atoi(opt::liste(LISTE_ELEMENTS, 2 * (n - ELEMENT_BASE_1) + 1).c_str());
            }
        } else {
            // Categories take six texts each, of which four are read here. For k = 2 they are item
            // 12, the name; 13, the order; 14, the element whose name is shown; and 15, the
            // format.
            const uint32_t k = n - ELEMENT_BASE_2;
            l.categorie = opt::liste(LISTE_CATEGORIES, 6 * k);
            l.ordre = std::atoi(opt::liste(LISTE_CATEGORIES, 6 * k + 1).c_str());
            const uint32_t item = uint32_t(std::atoi(opt::liste(LISTE_CATEGORIES, 6 * k + 2).c_str()));
            l.descripteur = opt::liste(LISTE_ELEMENTS, 2 * item);
            const std::string format = opt::liste(LISTE_CATEGORIES, 6 * k + 3);
            l.marqueur = format.empty() ? 0 : format[0];
            const std::string stocke = texte_lire(base, &x, af("prefix"));
            // The test on '*' must match the one in options_fontes_appliquer and
            // options_prefixes_sauver; otherwise a prefix would gain or lose escapes on each round
            // trip.
            l.prefixe = l.marqueur == '*' ? stocke : prefixe_desechapper(stocke);
            uint32_t v = 0;
            if (dg::lire_entier(base, &x, af("style_add"), &v)) l.style_add = v & 0x7;
            v = 0;
            if (dg::lire_entier(base, &x, af("prefix_disp"), &v)) l.affiche = (v & 0xFFFF) ? 1 : 0;
        }
        b->lignes.push_back(l);
    }
    ii_enum_fin(&e);
    // Rows with equal orders stay in the order of the enumeration, so the list does not shuffle
    // them.
    std::stable_sort(b->lignes.begin(), b->lignes.end(), [](const fonte_ligne& a, const fonte_ligne& c) { return a.ordre < c.ordre; });
}

fontes_bloc* bloc_de(options_page_rec* p, int mode)
{
    // The mode counts only when the block is built; later calls return the same block whatever
    // they pass. Each row must therefore be asked for with one mode.
    if (!p->fontes) {
        auto* b = new fontes_bloc;
        b->f = p->f;
        b->mode = mode;
        lignes_lire(b);
        ii represent{};
        dg::lire_lien(b->f->base, &b->f->repres, dg::attr("repres_velq", "le_represent"), &represent);
        if (!ii_est_nul(&represent)) fonte_attr_lire(b->f->base, &represent, dg::attr("represent", "fonte_not"), &b->libre);
        bdut_consulter(b->f->base, &b->f->diagramme, dg::ad("s_prefix_col_alig"), &b->aligner);
        // A value that came back without a type takes the attribute's, so that it can be set and
        // written later.
        if (!b->aligner.type) b->aligner.type = dg::ad("s_prefix_col_alig")->pmtype;
        p->fontes = b;
    }
    return static_cast<fontes_bloc*>(p->fontes);
}

std::vector<size_t> choisies(fenetre page, int32_t item)
{
    std::vector<size_t> v;
    // Starts from -1 and asks for the next selected row after i until the answer is negative. The
    // result is empty when nothing is selected.
    for (int32_t i = liste_get_suivant(page, item, -1); i >= 0; i = liste_get_suivant(page, item, i)) v.push_back(size_t(i));
    return v;
}

/* ---- the Fonts page ---- */

void libre_montrer(fenetre page, const fontes_bloc* b)
{
    std::string t = opt::liste(LISTE_FONTE_LIBRE, 0), s = opt::liste(LISTE_FONTE_LIBRE, 1);
    // "%0" stands for the face and "%ui0" for the size; a text without its mark is shown
    // unchanged.
    if (size_t i = t.find("%0"); i != std::string::npos) t.replace(i, 2, b->libre.nom);
    if (size_t i = s.find("%ui0"); i != std::string::npos) s.replace(i, 4, std::to_string(b->libre.taille));
    dlg_set_libelle(page, 12, t.c_str());
    dlg_set_libelle(page, 13, s.c_str());
}

void fontes_changer(fenetre page, fontes_bloc* b, int32_t liste)
{
    const std::vector<size_t> sel = choisies(page, liste);
    if (sel.empty()) return;
    // The dialog starts from the first selected row's font, and the font chosen replaces that of
    // every selected row whole. Nothing changes when fonte_select answers false.
    fonte p = b->lignes[sel[0]].police;
    if (!fonte_select(opt::ctx(), page, &p)) return;
    for (size_t i : sel) b->lignes[i].police = p;
    liste_invalide(page, liste, -1);
    if (b->mode == 1) dlg_inval_item(page, 12);
    opt::appliquer_permettre(page);
}

/* ---- the Prefixes page ---- */

void prefixes_selection(fenetre page, const fontes_bloc* b)
{
    const std::vector<size_t> sel = choisies(page, 4);
    // The fields describe a single row, so they are blank when several are selected. They stay
    // enabled then, because an edit goes to the whole selection.
    const bool un = sel.size() == 1;
    const fonte_ligne* l = un ? &b->lignes[sel[0]] : nullptr;
    dlg_set_libelle(page, 8, l ? l->prefixe.c_str() : "");
    dlg_set_libelle(page, 22, l ? l->descripteur.c_str() : "");
    dlg_set_libelle(page, 23, l ? l->categorie.c_str() : "");
    dlg_set_porte(page, 5, l && (l->style_add & FONTE_GRAS));
    dlg_set_porte(page, 6, l && (l->style_add & FONTE_ITALIQUE));
    dlg_set_porte(page, 7, l && (l->style_add & FONTE_SOULIGNE));
    dlg_set_porte(page, 9, l && l->affiche);
    for (int32_t i : {5, 6, 7, 8, 9, 10}) dlg_enable_item(page, i, !sel.empty());
    dlg_inval_item(page, 12);
}

/* A typed prefix: cut after its first "$" when one stands before the caret, then the page's rules. */
void prefixe_tape(fenetre page, fontes_bloc* b)
{
    std::string t = dlg_libelle(page, 8);
    bool bip = false;
    const size_t dollar = t.find('$');
    // A "$" may only be the last character: "ab$" passes, while "ab$cd" is cut to "ab$" and beeps.
    if (dollar != std::string::npos && dollar + 1 < t.size()) {
        t.resize(dollar + 1);
        bip = true;
        /* The field shows the cut text whatever the rows already hold, the caret after the "$". */
        dlg_set_libelle(page, 8, t.c_str());
        dlg_set_sel_boite(page, 8, int32_t(t.size()), int32_t(t.size()));
    }
    bool change = false;
    for (size_t i : choisies(page, 4)) {
        fonte_ligne& l = b->lignes[i];
        bool refuse = false;
        // The rules depend on the row's marker, so the text is checked for each selected row and
        // may be refused for one and kept for another.
        const std::string v = prefixe_saisir(t, l.marqueur, &refuse);
        bip = bip || refuse;
        if (v == l.prefixe) continue;
        l.prefixe = v;
        change = true;
        if (dlg_libelle(page, 8) != v) dlg_set_libelle(page, 8, v.c_str());
    }
    if (bip) sys_beep();
    // Typing that leaves the rows as they were does not enable Apply.
    if (!change) return;
    liste_invalide(page, 4, -1);
    dlg_inval_item(page, 12);
    opt::appliquer_permettre(page);
}

void bit_poser(fenetre page, fontes_bloc* b, int32_t item)
{
    // The box's new state is given to every selected row, not toggled row by row, so a mixed
    // selection ends up uniform.
    const int oui = dlg_get_porte(page, item);
    for (size_t i : choisies(page, 4)) {
        fonte_ligne& l = b->lignes[i];
        if (item == 9) {
            l.affiche = uint32_t(oui);
            continue;
        }
        const uint32_t bit = item == 5 ? FONTE_GRAS : item == 6 ? FONTE_ITALIQUE : FONTE_SOULIGNE;
        l.style_add = oui ? (l.style_add | bit) : (l.style_add & ~bit);
    }
    liste_invalide(page, 4, -1);
    dlg_inval_item(page, 12);
    opt::appliquer_permettre(page);
}

void apercu_dessiner(fenetre page, const fontes_bloc* b, port_h port, const rect& r)
{
    const std::vector<size_t> sel = choisies(page, 4);
    if (sel.size() != 1) return;
    const fonte_ligne& l = b->lignes[sel[0]];
    // A prefix that is switched off is left out of the preview, and the descriptor stands alone.
    std::string prefixe = l.affiche ? l.prefixe : std::string();
    // "%#" shrinks to the marker character, so with marker '1' the prefix "a%#)" shows as "a1)".
    // The search resumes after the inserted character.
    if (l.marqueur != '*' && l.marqueur)
        for (size_t i = prefixe.find("%#"); i != std::string::npos; i = prefixe.find("%#", i + 1)) prefixe.replace(i, 2, 1, l.marqueur);
    std::string desc = l.descripteur;
    desc.erase(std::remove(desc.begin(), desc.end(), ':'), desc.end());
    // Paired with g_pop, so the fonts set for the preview do not stay on the page's port.
    g_push(port);
    point t{};
    // Each part is measured in the font it will be drawn in; with bold added, the descriptor can
    // be wider than in the plain font.
    g_set_fonte(port, &l.police);
    string_extent(port, prefixe.c_str(), -1, &t);
    const int32_t lp = t.x;
    fonte d = l.police;
    d.style |= l.style_add;
    g_set_fonte(port, &d);
    string_extent(port, desc.c_str(), -1, &t);
    const int32_t ld = t.x;
    const int32_t gauche = std::min(r.x1, r.x2), droite = std::max(r.x1, r.x2);
    const int32_t haut = std::max(r.y1, r.y2), bas = std::min(r.y1, r.y2);
    // Centred, but not past the left edge: with edges 0 and 1000 and a total width of 1200 the
    // centred start would be -100, so 0 is used.
    const int32_t x = std::max(gauche, (gauche + droite - lp - ld) / 2);
    // haut is the larger y, so the baseline lies a third of the way down: for edges 900 and 0 it
    // is 600.
    const int32_t y = haut - (haut - bas) / 3;
    g_set_fonte(port, &l.police);
    move_abs(port, x, y);
    string_dessiner(port, prefixe.c_str());
    g_set_fonte(port, &d);
    move_abs(port, x + lp + 200, y);
    string_dessiner(port, desc.c_str());
    g_pop(port);
}

/* ---- saving, loading, applying ---- */

uint32_t pref_fonte(uint32_t numero) { return numero == ELEMENT_DEFAUT ? PREF_LIBRE_FONTE : PREF_FONTES + numero - ELEMENT_BASE_1; }

/* The store keeps a font as the text of its font type ("face,size,style")
** and hands its font values out with the face as a text handle; a row holds
** the face inline, so rows go through that text, keeping their colour. */
void pref_fonte_ecrire(uint32_t numero, const fonte& f)
{
    char t[128] = {};
    fonte_to_str(&f, t, sizeof t);
    prefs_ecrire(PREF_TEXTE, numero, t, 1);
}

bool pref_fonte_lire(uint32_t numero, fonte* f)
{
    char t[256] = {};
    fonte x{};
    // The text is read into x and copied out at the end, so a missing or unreadable preference
    // leaves the row's font as it was.
    if (prefs_lire(PREF_TEXTE, numero, t, sizeof t) != PREFS_OK || !str_to_fonte(t, &x)) return false;
    x.coul = f->coul;
    *f = x;
    return true;
}
// Two numbers per category: the fourth one, ELEMENT_BASE_2 + 3, has its prefix at 10106 and its
// font line at 10107.
uint32_t pref_prefixe(uint32_t numero) { return PREF_PREFIXES + 2 * (numero - ELEMENT_BASE_2); }

}  // namespace

int options_fontes_proc(fenetre page, fen_evt* e)
{
    options_page_rec* p = options_page_de(page, DLG_OPT_FONTES);
    if (!p) return 0;
    fontes_bloc* b = bloc_de(p, 0);
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        dlg_montrer_item(page, 4, 0);
        dlg_montrer_item(page, 5, 0);
        liste_set(page, 6, int32_t(b->lignes.size()));
        libre_montrer(page, b);
        // Nothing is selected yet; EV_LISTE_SELECTION enables the item once a row is.
        dlg_enable_item(page, 10, 0);
        return 1;
    case EV_ACTIVER:
        liste_invalide(page, 6, -1);
        libre_montrer(page, b);
        return 0;
    case EV_LISTE_COLONNES:
        liste_add_column_from_static2(page, 6, 7, 0);
        liste_add_column_from_static2(page, 6, 8, 0);
        liste_add_column_from_static2(page, 6, 9, 0, LISTE_COL_DROITE);
        return 1;
    case EV_LISTE_TEXTES: {
        const size_t r = size_t(e->w[2]);
        if (r >= b->lignes.size()) return 1;
        const fonte_ligne& l = b->lignes[r];
        // The texts must follow the order in which EV_LISTE_COLONNES added the columns.
        liste_add_text_str(page, 6, l.descripteur.c_str());
        liste_add_text_str(page, 6, l.police.nom);
        liste_add_text_fmt(page, 6, "%d", l.police.taille);
        return 1;
    }
    case EV_LISTE_SELECTION:
        dlg_enable_item(page, 10, liste_get_nb_select(page, 6) > 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        fontes_changer(page, b, 6);
        return 1;
    case EV_ITEM:
        if (e->w[1] == 10) {
            fontes_changer(page, b, 6);
            return 1;
        }
        if (e->w[1] == 14) {
            // fonte_select edits the free font in place. It belongs to the represent entry and not
            // to a row, so options_fontes_appliquer writes it separately.
            if (fonte_select(opt::ctx(), page, &b->libre)) {
                libre_montrer(page, b);
                opt::appliquer_permettre(page);
            }
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int options_prefixes_proc(fenetre page, fen_evt* e)
{
    options_page_rec* p = options_page_de(page, DLG_OPT_PREFIXES);
    if (!p) return 0;
    fontes_bloc* b = bloc_de(p, 1);
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        liste_set(page, 4, int32_t(b->lignes.size()));
        for (int i = 0; i < 3; ++i)
            if (!b->entetes[i]) pixmap_load(opt::ctx(), &b->entetes[i], nullptr, 9035 + i);
        dlg_set_porte(page, 11, opt::mot(b->aligner) != 0);
        prefixes_selection(page, b);
        return 1;
    case EV_ACTIVER:
        liste_invalide(page, 4, -1);
        dlg_set_porte(page, 11, opt::mot(b->aligner) != 0);
        return 0;
    case EV_LISTE_COLONNES:
        // The order fixes the column numbers that EV_LISTE_CLIC tests: 2 to 4 are the styles, 5
        // the prefix and 6 its display.
        liste_add_column_from_static2(page, 4, 15, 0);
        liste_add_column_from_static2(page, 4, 16, 0);
        liste_add_column_from_static2(page, 4, 17, 0, LISTE_COL_COCHE);
        liste_add_column_from_static2(page, 4, 18, 0, LISTE_COL_COCHE);
        liste_add_column_from_static2(page, 4, 19, 0, LISTE_COL_COCHE);
        liste_add_column_from_static2(page, 4, 20, 0);
        liste_add_column_from_static2(page, 4, 21, 0, LISTE_COL_COCHE);
        return 1;
    case EV_LISTE_TEXTES: {
        const size_t r = size_t(e->w[2]);
        if (r >= b->lignes.size()) return 1;
        const fonte_ligne& l = b->lignes[r];
        liste_add_text_str(page, 4, l.descripteur.c_str());
        liste_add_text_str(page, 4, l.categorie.c_str());
        liste_add_text_bool(page, 4, (l.style_add & FONTE_GRAS) != 0);
        liste_add_text_bool(page, 4, (l.style_add & FONTE_ITALIQUE) != 0);
        liste_add_text_bool(page, 4, (l.style_add & FONTE_SOULIGNE) != 0);
        liste_add_text_str(page, 4, l.prefixe.c_str());
        liste_add_text_bool(page, 4, l.affiche != 0);
        return 1;
    }
    case EV_LISTE_SELECTION:
        prefixes_selection(page, b);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        fontes_changer(page, b, 4);
        return 1;
    case EV_LISTE_CLIC: {
        const size_t r = size_t(e->w[2]);
        const int colonne = int(e->w[3]);
        // Only the tick columns react; the names and the prefix text answer 0.
        if (r >= b->lignes.size() || colonne < 2 || colonne == 5 || colonne > 6) return 0;
        fonte_ligne& l = b->lignes[r];
        // A click toggles the clicked row alone, unlike the boxes, which set the whole selection.
        // prefixes_selection then brings the boxes in line with it.
        if (colonne == 6) l.affiche = !l.affiche;
        else l.style_add ^= colonne == 2 ? FONTE_GRAS : colonne == 3 ? FONTE_ITALIQUE : FONTE_SOULIGNE;
        liste_invalide(page, 4, int32_t(r));
        prefixes_selection(page, b);
        opt::appliquer_permettre(page);
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case 5: case 6: case 7: case 9: bit_poser(page, b, int32_t(e->w[1])); return 1;
        case 8: prefixe_tape(page, b); return 1;
        case 10: fontes_changer(page, b, 4); return 1;
        case 11:
            opt::poser(&b->aligner, nullptr, uint32_t(dlg_get_porte(page, 11)));
            opt::appliquer_permettre(page);
            return 1;
        default: return 0;
        }
    case EV_ITEM_DESSINER: {
        const rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])};
        port_h port = port_h(e->w[2]);
        if (e->w[1] == 12) {
            apercu_dessiner(page, b, port, r);
            return 1;
        }
        // Items 17 to 19 are the headers of the style columns and use pictures 0 to 2, so item 18
        // draws entetes[1]. One that did not load is left undrawn.
        if (e->w[1] >= 17 && e->w[1] <= 19 && b->entetes[e->w[1] - 17]) {
            pixmap_h x = b->entetes[e->w[1] - 17];
            point t{};
            pixmap_get_taille(x, &t);
            const int32_t cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
            const rect place{cx - t.x / 2, cy - t.y / 2, cx - t.x / 2 + t.x, cy - t.y / 2 + t.y};
            pixmap_dessiner(port, x, &place);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

int options_fontes_appliquer(options_page_rec* p)
{
    // Without a block the page was neither opened, saved nor loaded, so there is nothing to write
    // and the answer is success.
    if (!p->fontes) return 1;
    fontes_bloc* b = static_cast<fontes_bloc*>(p->fontes);
    bd_base* base = b->f->base;
    for (const fonte_ligne& l : b->lignes) {
        const ii x = entree_trouver(base, &b->f->diagramme, l.numero);
        // An entry that no longer exists is skipped and the other rows are still written.
        if (ii_est_nul(&x)) continue;
        fonte_attr_ecrire(base, &x, af("fonte"), l.police);
        if (b->mode == 1) {
            dg::ecrire_entier(base, &x, af("prefix_disp"), l.affiche);
            texte_ecrire(base, &x, af("prefix"), l.marqueur == '*' ? l.prefixe : prefixe_echapper(l.prefixe));
            dg::ecrire_entier(base, &x, af("style_add"), l.style_add);
        }
    }
    if (b->mode == 1) {
        // The type is set on a copy, so the block keeps the value as the page edited it.
        bd_valeur v = b->aligner;
        const meta_attr* a = dg::ad("s_prefix_col_alig");
        v.type = a->pmtype;
        bdut_modifier(base, &b->f->diagramme, a, &v);
    } else {
        ii represent{};
        if (dg::lire_lien(base, &b->f->repres, dg::attr("repres_velq", "le_represent"), &represent))
            fonte_attr_ecrire(base, &represent, dg::attr("represent", "fonte_not"), b->libre);
    }
    // Comes last, once the entries hold their new fonts.
    fen_fontes_charger(b->f);
    return 1;
}

void options_fontes_liberer(options_page_rec* p)
{
    auto* b = static_cast<fontes_bloc*>(p->fontes);
    if (!b) return;
    for (pixmap_h x : b->entetes)
        if (x) pixmap_detruire(x);
    delete b;
    // Cleared so that bloc_de builds a new block on the next use and a second call here does
    // nothing.
    p->fontes = nullptr;
}

int options_fontes_sauver(options_page_rec* p)
{
    // Builds the block when the page was never opened, so that Save then stores the diagram's
    // present fonts.
    fontes_bloc* b = bloc_de(p, 0);
    prefs_ecrire(PREF_TEXTE, PREF_LIBRE_NOM, b->libre.nom, 1);
    // A negative size is saved as 0, a value that options_fontes_charger ignores.
    const uint32_t taille = uint32_t(std::max(b->libre.taille, 0)), style = b->libre.style;
    prefs_ecrire(PREF_UINT, PREF_LIBRE_TAILLE, &taille, 1);
    prefs_ecrire(PREF_UINT, PREF_LIBRE_STYLE, &style, 1);
    for (const fonte_ligne& l : b->lignes) pref_fonte_ecrire(pref_fonte(l.numero), l.police);
    return 1;
}

int options_fontes_charger(options_page_rec* p, fenetre page)
{
    fontes_bloc* b = bloc_de(p, 0);
    char nom[128] = {};
    uint32_t taille = 0, style = 0;
    // Name, size and style are loaded one by one, and one that is absent leaves its part alone. An
    // empty name or a size of 0 is ignored, but a style of 0 is taken, since it means no style
    // bits.
    if (prefs_lire(PREF_TEXTE, PREF_LIBRE_NOM, nom, sizeof nom) == PREFS_OK && nom[0])
        fonte_set(&b->libre, nom, b->libre.taille, b->libre.style);
    if (prefs_lire(PREF_UINT, PREF_LIBRE_TAILLE, &taille, sizeof taille) == PREFS_OK && taille) b->libre.taille = int32_t(taille);
    if (prefs_lire(PREF_UINT, PREF_LIBRE_STYLE, &style, sizeof style) == PREFS_OK) b->libre.style = style;
    for (fonte_ligne& l : b->lignes) pref_fonte_lire(pref_fonte(l.numero), &l.police);
    if (page) {
        liste_invalide(page, 6, -1);
        libre_montrer(page, b);
    }
    return 1;
}

int options_prefixes_sauver(options_page_rec* p)
{
    fontes_bloc* b = bloc_de(p, 1);
    for (const fonte_ligne& l : b->lignes) {
        const std::string stocke = l.marqueur == '*' ? l.prefixe : prefixe_echapper(l.prefixe);
        prefs_ecrire(PREF_TEXTE, pref_prefixe(l.numero), stocke.c_str(), 1);
        // The second number packs the font, the added style and the display flag into one line,
        // which prefixe_ligne_lire takes apart again.
        prefs_ecrire(PREF_TEXTE, pref_prefixe(l.numero) + 1, prefixe_ligne_former(l.police, l.style_add, l.affiche).c_str(), 1);
    }
    const int32_t aligner = opt::mot(b->aligner) ? 1 : 0;
    prefs_ecrire(PREF_BOOL, PREF_ALIGNER, &aligner, 1);
    return 1;
}

int options_prefixes_charger(options_page_rec* p, fenetre page)
{
    fontes_bloc* b = bloc_de(p, 1);
    for (fonte_ligne& l : b->lignes) {
        char t[256] = {};
        if (prefs_lire(PREF_TEXTE, pref_prefixe(l.numero), t, sizeof t) != PREFS_OK) continue;
        l.prefixe = l.marqueur == '*' ? std::string(t) : prefixe_desechapper(t);
        char ligne[256] = {};
        if (prefs_lire(PREF_TEXTE, pref_prefixe(l.numero) + 1, ligne, sizeof ligne) == PREFS_OK)
            prefixe_ligne_lire(ligne, &l.police, &l.style_add, &l.affiche);
    }
    int32_t aligner = 0;
    if (prefs_lire(PREF_BOOL, PREF_ALIGNER, &aligner, sizeof aligner) == PREFS_OK) opt::poser(&b->aligner, nullptr, aligner ? 1 : 0);
    // Without a window the loaded values wait in the block; with one, the list, the fields and the
    // alignment box must all be refreshed.
    if (page) {
        liste_invalide(page, 4, -1);
        prefixes_selection(page, b);
        dlg_set_porte(page, 11, opt::mot(b->aligner) != 0);
    }
    return 1;
}

/* A font or prefix preference applied to a new diagram; 0 when refused (10199 among them). */
int options_fontes_rappel(uint32_t numero, bd_base* base, const ii* repres, const ii* diagramme, const char* texte)
{
    if (numero >= PREF_LIBRE_NOM && numero <= PREF_LIBRE_STYLE) {
        ii represent{};
        if (!dg::lire_lien(base, repres, dg::attr("repres_velq", "le_represent"), &represent)) return 0;
        fonte f{};
        // Each of the three preferences changes one part of the same font, so the font is read
        // first and written back whole; otherwise the size would wipe out the name.
        fonte_attr_lire(base, &represent, dg::attr("represent", "fonte_not"), &f);
        if (numero == PREF_LIBRE_NOM) fonte_set(&f, texte, f.taille, f.style);
        else if (numero == PREF_LIBRE_TAILLE) f.taille = std::atoi(texte);
        else f.style = uint32_t(std::atoi(texte));
        fonte_attr_ecrire(base, &represent, dg::attr("represent", "fonte_not"), f);
        return 1;
    }
    uint32_t element = 0;
    // Turns the preference back into its element: 10005 gives ELEMENT_BASE_1 + 5, and 10106 and
    // 10107 both give ELEMENT_BASE_2 + 3. Other numbers are refused.
    if (numero == PREF_LIBRE_FONTE) element = ELEMENT_DEFAUT;
    else if (numero >= PREF_FONTES && numero < PREF_FONTES + FEN_NB_FONTES_1) element = ELEMENT_BASE_1 + numero - PREF_FONTES;
    else if (numero >= PREF_PREFIXES && numero < PREF_PREFIXES + 2 * FEN_NB_FONTES_2) element = ELEMENT_BASE_2 + (numero - PREF_PREFIXES) / 2;
    else return 0;
    const ii x = entree_trouver(base, diagramme, element);
    if (ii_est_nul(&x)) return 0;
    if (numero < PREF_PREFIXES) {
        fonte f{};
        if (!str_to_fonte(texte, &f)) return 0;
        fonte_attr_ecrire(base, &x, af("fonte"), f);
        return 1;
    }
    // An even offset is the prefix. It is written as it stands, because options_prefixes_sauver
    // has already escaped it.
    if ((numero - PREF_PREFIXES) % 2 == 0) {
        texte_ecrire(base, &x, af("prefix"), texte);
        return 1;
    }
    fonte f{};
    uint32_t style = 0, affiche = 0;
    // The line is read into locals first, so one that cannot be read writes none of the three
    // attributes.
    if (!prefixe_ligne_lire(texte, &f, &style, &affiche)) return 0;
    fonte_attr_ecrire(base, &x, af("fonte"), f);
    dg::ecrire_entier(base, &x, af("prefix_disp"), affiche);
    dg::ecrire_entier(base, &x, af("style_add"), style);
    return 1;
}
