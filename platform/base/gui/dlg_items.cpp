/*
** platform/base/gui/dlg_items.cpp  --  reading and changing a dialog's items
**
** Every setter changes the core's record and asks the backend to show it;
** nothing here sends events: a program setting an item is not a user using
** it (the simul_* calls are the user).
**
** Interface (dlg.h):  dlg_set_libelle, dlg_get_libelle, dlg_libelle,
**                     dlg_set_porte, dlg_get_porte, dlg_set_choix,
**                     dlg_get_choix, dlg_get_choix_de_a, dlg_enable_item,
**                     dlg_est_actif_item, dlg_montrer_item,
**                     dlg_est_montre_item, dlg_set_sel_boite,
**                     dlg_get_sel_boite, dlg_set_password_char,
**                     dlg_get_item_rect, dlg_set_item_rect, dlg_inval_item,
**                     dlg_get_item_type, dlg_item_existe, dlg_set_focus,
**                     dlg_get_focus, fen_set_item_data, fen_get_item_data,
**                     dlg_combo_*, dlg_set_popup, dlg_get_popup,
**                     dlg_set_popup_texte, dlg_set_jauge, dlg_edit_possible,
**                     dlg_edit, es_handle_edit_menu, dlg_set_notice_fonte,
**                     dlg_get_notice_fonte
** Core (gui_int.h):   edition_commande, edition_menu_maj
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/clipboard.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

// `quoi` holds the MAJ_CTL_* bits that tell the backend which part of the control has changed.
// Setters call it after updating the record.
void montrer(fenetre dlg, controle& c, unsigned quoi)
{
    be().controle_maj(fen(dlg), c, quoi);
}

// Answers the full length even when the copy is cut: "bonjour" into 4 bytes gives "bon" and 7. An
// answer of `taille` or more thus means truncation, and a null buffer just measures.
int copier(const std::string& s, char* tampon, size_t taille)
{
    if (tampon && taille) {
        size_t n = std::min(taille - 1, s.size());
        std::memcpy(tampon, s.data(), n);
        tampon[n] = 0;
    }
    return int(s.size());
}

/* The text field the edit commands act on: the focused item of the front
** dialog (the in-place field of the active window is handled apart). */
controle* champ_actif(fenetre* dlg)
{
    for (fenetre h : k().hauts) {
        fen_rec* f = fen_si(h);
        if (!f || !f->est_dialogue || !f->montre) continue;
        controle* c = ctl_si(h, f->focus);
        if (c && c->genre == CTL_EDIT && c->actif) {
            *dlg = h;
            return c;
        }
        // Only the first visible dialog counts. If its focus is not on an enabled edit field the
        // search stops, so a command never reaches a field in a dialog behind it.
        return nullptr;
    }
    return nullptr;
}

}  // namespace

}  // namespace gui

using namespace gui;

void dlg_set_libelle(fenetre dlg, int32_t item, const char* texte)
{
    controle& c = ctl(dlg, item);
    c.texte = texte ? texte : "";
    // Old selection offsets could lie past the end of the new text, so the caret goes to its end
    // with nothing selected.
    c.sel_debut = c.sel_fin = int32_t(c.texte.size());
    montrer(dlg, c, MAJ_CTL_TEXTE);
}

int dlg_get_libelle(fenetre dlg, int32_t item, char* tampon, size_t taille)
{
    return copier(ctl(dlg, item).texte, tampon, taille);
}

std::string dlg_libelle(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).texte;
}

void dlg_set_notice(fenetre dlg, int32_t item, hmem texte)
{
    contexte_module* ctx = fen(dlg).ctx;
    std::string t;
    if (texte) {
        const char* p = static_cast<const char*>(mm_ptr(ctx, texte));
        // The block need not end in a zero byte: the search for one stops at the block's size. A
        // zero handle empties the text.
        t.assign(p, strnlen(p, mm_get_size(ctx, texte)));
    }
    dlg_set_libelle(dlg, item, t.c_str());
}

hmem dlg_get_notice(fenetre dlg, int32_t item)
{
    contexte_module* ctx = fen(dlg).ctx;
    const std::string& t = ctl(dlg, item).texte;
    // The answer is a newly allocated copy, one byte longer than the text for its closing zero;
    // later changes to the item do not reach it.
    hmem h = mm_alloc(ctx, tag4("NOTI"), t.size() + 1, 1);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return h;
}

// A null font removes the item's own one, after which dlg_get_notice_fonte fills in the default
// font and answers 0.
void dlg_set_notice_fonte(fenetre dlg, int32_t item, const fonte* police)
{
    controle& c = ctl(dlg, item);
    c.a_police = police != nullptr;
    c.police = police ? *police : fonte{};
    montrer(dlg, c, MAJ_CTL_FONTE);
}

int dlg_get_notice_fonte(fenetre dlg, int32_t item, fonte* police)
{
    const controle& c = ctl(dlg, item);
    if (c.a_police) *police = c.police;
    else fonte_defaut(police);
    return c.a_police ? 1 : 0;
}

void dlg_set_porte(fenetre dlg, int32_t item, int etat)
{
    controle& c = ctl(dlg, item);
    c.etat = etat;
    montrer(dlg, c, MAJ_CTL_ETAT);
}

int dlg_get_porte(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).etat;
}

// Treats the ids from `premier` to `dernier` as one radio group. Ids without an item are skipped,
// only items whose state changes are refreshed, and an `item` outside the range leaves the whole
// group off.
void dlg_set_choix(fenetre dlg, int32_t premier, int32_t dernier, int32_t item)
{
    for (int32_t i = premier; i <= dernier; ++i) {
        controle* c = ctl_si(dlg, i);
        if (!c) continue;
        int e = i == item ? 1 : 0;
        if (c->etat != e) {
            c->etat = e;
            montrer(dlg, *c, MAJ_CTL_ETAT);
        }
    }
}

int32_t dlg_get_choix(fenetre dlg, int32_t premier, int32_t dernier)
{
    fen(dlg);
    // The lowest id that is on wins; 0 when none is.
    for (int32_t i = premier; i <= dernier; ++i)
        if (controle* c = ctl_si(dlg, i); c && c->etat) return i;
    return 0;
}

int32_t dlg_get_choix_de_a(fenetre dlg, int32_t premier, int32_t dernier)
{
    return dlg_get_choix(dlg, premier, dernier);
}

void dlg_enable_item(fenetre dlg, int32_t item, int actif)
{
    controle& c = ctl(dlg, item);
    // Any nonzero `actif` counts as true; comparing first spares the backend a refresh when
    // nothing changes.
    if (c.actif == (actif != 0)) return;
    c.actif = actif != 0;
    montrer(dlg, c, MAJ_CTL_ACTIF);
}

int dlg_est_actif_item(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).actif ? 1 : 0;
}

void dlg_montrer_item(fenetre dlg, int32_t item, int montre)
{
    controle& c = ctl(dlg, item);
    if (c.visible == (montre != 0)) return;
    c.visible = montre != 0;
    montrer(dlg, c, MAJ_CTL_VISIBLE);
}

int dlg_est_montre_item(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).visible ? 1 : 0;
}

void dlg_set_sel_boite(fenetre dlg, int32_t item, int32_t debut, int32_t fin)
{
    controle& c = ctl(dlg, item);
    int32_t n = int32_t(c.texte.size());
    // A negative or too large end means the end of the text, so 0 and -1 select everything.
    if (fin < 0 || fin > n) fin = n;
    c.sel_debut = std::clamp(debut, 0, n);
    // The end never comes before the start: on a text of 5 bytes, 4 and 2 give an empty selection
    // at 4.
    c.sel_fin = std::max(c.sel_debut, fin);
    montrer(dlg, c, MAJ_CTL_SELECTION);
}

void dlg_get_sel_boite(fenetre dlg, int32_t item, int32_t* debut, int32_t* fin)
{
    controle& c = ctl(dlg, item);
    if (debut) *debut = c.sel_debut;
    if (fin) *fin = c.sel_fin;
}

void dlg_set_password_char(fenetre dlg, int32_t item, char masque)
{
    controle& c = ctl(dlg, item);
    // Zero means no mask. A nonzero mask also makes dlg_edit_possible refuse cut and copy for the
    // field.
    c.masque = masque;
    montrer(dlg, c, MAJ_CTL_TEXTE);
}

void dlg_get_item_rect(fenetre dlg, int32_t item, rect* r)
{
    *r = ctl(dlg, item).r;
}

void dlg_set_item_rect(fenetre dlg, int32_t item, const rect* r)
{
    controle& c = ctl(dlg, item);
    c.r = *r;
    montrer(dlg, c, MAJ_CTL_RECT);
}

void dlg_inval_item(fenetre dlg, int32_t item)
{
    controle& c = ctl(dlg, item);
    fen_rec& f = fen(dlg);
    port_rec& p = prt(f.port);
    // The control's rectangle is in pixels while fen_invalide takes drawing units; the pixel
    // bottom becomes y1 and the top y2, as in the grids' vers_unites.
    rect u{int32_t(port_unite_x(p, c.r.x1)), int32_t(port_unite_y(p, c.r.y2)), int32_t(port_unite_x(p, c.r.x2)),
           int32_t(port_unite_y(p, c.r.y1))};
    fen_invalide(dlg, &u);
    montrer(dlg, c, MAJ_CTL_LISTE);
}

int dlg_get_item_type(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).genre;
}

int dlg_item_existe(fenetre dlg, int32_t item)
{
    return ctl_si(dlg, item) ? 1 : 0;
}

void dlg_set_focus(fenetre dlg, int32_t item)
{
    fen_rec& f = fen(dlg);
    controle& c = ctl(dlg, item);
    // This is the field champ_actif reads to find the target of the edit commands.
    f.focus = item;
    montrer(dlg, c, MAJ_CTL_SELECTION);
}

int32_t dlg_get_focus(fenetre dlg)
{
    return fen(dlg).focus;
}

void fen_set_item_data(fenetre dlg, int32_t item, intptr_t data)
{
    ctl(dlg, item).item_data = data;
}

intptr_t fen_get_item_data(fenetre dlg, int32_t item)
{
    // Unlike the setter, reading goes through ctl_si and answers 0 for an item that does not
    // exist.
    controle* c = ctl_si(dlg, item);
    return c ? c->item_data : 0;
}

void dlg_combo_vider(fenetre dlg, int32_t item)
{
    controle& c = ctl(dlg, item);
    // Texts and data are parallel lists and must be emptied together. The control's own text stays
    // as it was.
    c.choix.clear();
    c.choix_data.clear();
    c.choix_sel = -1;
    montrer(dlg, c, MAJ_CTL_CHOIX);
}

int dlg_combo_ajouter(fenetre dlg, int32_t item, const char* texte, intptr_t data)
{
    controle& c = ctl(dlg, item);
    std::string t = texte ? texte : "";
    size_t pos = c.choix.size();
    // Sorted lists compare bytes, so capitals come before small letters, and an equal text goes
    // after those present. Adding "rouge" to "bleu", "vert" answers position 1.
    if (c.style & STYLE_TRI) pos = size_t(std::upper_bound(c.choix.begin(), c.choix.end(), t) - c.choix.begin());
    c.choix.insert(c.choix.begin() + std::ptrdiff_t(pos), t);
    c.choix_data.insert(c.choix_data.begin() + std::ptrdiff_t(pos), data);
    // Keeps the same entry selected when the new one lands at or before it: selection 1 becomes 2
    // after an insertion at 1. With no selection, -1 stays -1.
    if (c.choix_sel >= int32_t(pos)) ++c.choix_sel;
    montrer(dlg, c, MAJ_CTL_CHOIX);
    return int(pos);
}

int dlg_combo_get_nb(fenetre dlg, int32_t item)
{
    return int(ctl(dlg, item).choix.size());
}

void dlg_combo_set_sel(fenetre dlg, int32_t item, int32_t indice)
{
    controle& c = ctl(dlg, item);
    // An index out of range clears the selection but leaves the text shown before.
    c.choix_sel = indice >= 0 && indice < int32_t(c.choix.size()) ? indice : -1;
    if (c.choix_sel >= 0) c.texte = c.choix[size_t(c.choix_sel)];
    montrer(dlg, c, MAJ_CTL_ETAT);
}

int32_t dlg_combo_get_sel(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).choix_sel;
}

intptr_t dlg_combo_get_data(fenetre dlg, int32_t item, int32_t indice)
{
    controle& c = ctl(dlg, item);
    // 0 is also the answer for a bad index, so it does not prove that the entry exists.
    return indice >= 0 && indice < int32_t(c.choix_data.size()) ? c.choix_data[size_t(indice)] : 0;
}

void dlg_set_popup(fenetre dlg, int32_t item, menu_h menu)
{
    controle& c = ctl(dlg, item);
    c.popup = menu;
    montrer(dlg, c, MAJ_CTL_CHOIX);
}

menu_h dlg_get_popup(fenetre dlg, int32_t item)
{
    return ctl(dlg, item).popup;
}

void dlg_set_popup_texte(fenetre dlg, int32_t item, const char* texte)
{
    dlg_set_libelle(dlg, item, texte);
}

void dlg_set_jauge(fenetre dlg, int32_t item, int32_t minimum, int32_t maximum, int32_t position)
{
    controle& c = ctl(dlg, item);
    // A maximum below the minimum is raised to it, which std::clamp needs: 10, 5 and position 7
    // give 10, 10, 10.
    c.jauge = {minimum, std::max(minimum, maximum), std::clamp(position, minimum, std::max(minimum, maximum))};
    montrer(dlg, c, MAJ_CTL_ETAT);
}

/* The in-place field of the desktop's active child, when one is open. */
static edition_rec* edition_active(fen_rec** f)
{
    fenetre b = k().bureau, a = 0;
    // Each step can fail: no live desktop, no active child, or no open field in it. `*f` is
    // written only on success, and the field stays owned by its window's record.
    if (!fen_si(b) || !fen_get_active(b, &a) || !a) return nullptr;
    fen_rec* r = fen_si(a);
    if (!r || !r->edition) return nullptr;
    *f = r;
    return r->edition.get();
}

// Cut, copy and clear need a selection, while paste depends only on the clipboard holding text.
static int edition_possible(contexte_module* ctx, const edition_rec& e, int operation)
{
    bool sel = e.sel_fin > e.sel_debut;
    switch (operation) {
    case 1:
    case 3:
    case 4: return sel ? 1 : 0;
    case 2: return clipboard_disponible(ctx, PP_TEXTE);
    default: return 0;
    }
}

/* Cut (1), paste (2), copy (3) or clear (4) on the selection of a text;
** `maj` shows what changed. */
template <class Maj>
static int edition_appliquer(contexte_module* ctx, int operation, std::string& texte, int32_t& debut, int32_t& fin,
                             Maj maj)
{
    // Needs 0 <= debut <= fin <= the text's size, since substr throws when the start is past the
    // end.
    std::string sel = texte.substr(size_t(debut), size_t(fin - debut));
    auto remplacer = [&](const std::string& par) {
        texte.replace(size_t(debut), size_t(fin - debut), par);
        // Both ends move behind the inserted text: pasting "XYZ" over bytes 2 to 4 of "abcdef"
        // gives "abXYZef" with the caret at 5.
        debut = fin = debut + int32_t(par.size());
        maj();
    };
    if (operation == 1 || operation == 3) {
        hmem h = mm_alloc(ctx, tag4("TEXT"), sel.size(), 0);
        if (!sel.empty()) std::memcpy(mm_ptr(ctx, h), sel.data(), sel.size());
        clipboard_vider(ctx);
        clipboard_set(ctx, PP_TEXTE, h);
        // Drops the reference this function got from mm_alloc, once the block has been handed to
        // the clipboard.
        mm_decr_refc(ctx, h);
        // Cut is a copy followed by a removal; a plain copy leaves text and selection alone and
        // does not call `maj`.
        if (operation == 1) remplacer("");
    } else if (operation == 4) {
        remplacer("");
    } else if (operation == 2) {
        hmem h = clipboard_get(ctx, PP_TEXTE);
        if (!h) return 0;
        // The text is copied out before the reference is dropped, because the pointer leads into
        // the block itself.
        std::string t(static_cast<const char*>(mm_ptr(ctx, h)));
        mm_decr_refc(ctx, h);
        remplacer(t);
    }
    return 1;
}

static int edition_faire(contexte_module* ctx, fen_rec& f, edition_rec& e, int operation)
{
    if (!edition_possible(ctx, e, operation)) return 0;
    int32_t n = int32_t(e.texte.size());
    // Brings the offsets back inside the text before edition_appliquer cuts with them: 2 to 8 on a
    // text of 3 bytes becomes 2 to 3. The start goes first because it is the lower limit of the
    // end.
    e.sel_debut = std::clamp(e.sel_debut, 0, n);
    e.sel_fin = std::clamp(e.sel_fin, e.sel_debut, n);
    return edition_appliquer(ctx, operation, e.texte, e.sel_debut, e.sel_fin, [&] { be().edition_maj(f); });
}

int dlg_edit_possible(contexte_module* ctx, int operation)
{
    fen_rec* w = nullptr;
    // An open in-place field takes precedence over a dialog's edit field; dlg_edit chooses in the
    // same order.
    if (edition_rec* e = edition_active(&w)) return edition_possible(ctx, *e, operation);
    fenetre d = 0;
    controle* c = champ_actif(&d);
    // A read-only field still allows copying.
    if (!c || (c->style & STYLE_LECTURE && operation != 3)) return 0;
    bool sel = c->sel_fin > c->sel_debut;
    switch (operation) {
    case 1: return sel && !c->masque ? 1 : 0;
    case 3: return sel && !c->masque ? 1 : 0;
    case 4: return sel ? 1 : 0;
    case 2: return clipboard_disponible(ctx, PP_TEXTE);
    default: return 0;   /* undo and redo are not kept for text fields */
    }
}

int dlg_edit(contexte_module* ctx, int operation)
{
    fen_rec* w = nullptr;
    if (edition_rec* e = edition_active(&w)) return edition_faire(ctx, *w, *e, operation);
    // This test also guarantees that champ_actif finds a field below, so `c` needs no null check.
    if (!dlg_edit_possible(ctx, operation)) return 0;
    fenetre d = 0;
    controle* c = champ_actif(&d);
    return edition_appliquer(ctx, operation, c->texte, c->sel_debut, c->sel_fin,
                             [&] { montrer(d, *c, MAJ_CTL_TEXTE | MAJ_CTL_SELECTION); });
}

/* ---- the Edit menu of text fields ------------------------------------------- */

namespace {

/* Undo, Redo, Cut, Copy, Paste, Clear, in that order, and the operation of each.
** Kept outside the core's state: the program names them once, before or
** after the windowing layer starts, and they hold for the whole process. */
int32_t g_ids_edition[6] = {};
// Matched by position with g_ids_edition: place 3 is Copy, operation 3, and place 4 is Paste,
// operation 2. Changing the order of one table means changing the other and the list in
// es_handle_edit_menu.
constexpr int OPERATIONS_EDITION[6] = {5, 6, 1, 3, 2, 4};

bool champ_focus()
{
    fen_rec* w = nullptr;
    fenetre d = 0;
    return edition_active(&w) || champ_actif(&d);
}

}  // namespace

void es_handle_edit_menu(contexte_module*, int32_t annuler, int32_t refaire, int32_t couper, int32_t copier,
                         int32_t coller, int32_t effacer)
{
    // An id of 0 leaves that command out: edition_commande refuses 0 and edition_menu_maj skips
    // it.
    const int32_t ids[6] = {annuler, refaire, couper, copier, coller, effacer};
    std::copy(std::begin(ids), std::end(ids), g_ids_edition);
}

namespace gui {

// Only translates a menu id into its operation and carries nothing out. 0 means that the id is no
// edit command or that no text field has the focus.
int edition_commande(int32_t id)
{
    if (id == 0) return 0;
    for (int i = 0; i < 6; ++i)
        if (g_ids_edition[i] == id) return champ_focus() ? OPERATIONS_EDITION[i] : 0;
    return 0;
}

void edition_menu_maj(contexte_module* ctx, menu_h menu)
{
    // Without a text field in focus the entries keep the state the program gave them.
    if (!menu || !champ_focus()) return;
    // Undo and Redo map to 5 and 6, for which dlg_edit_possible answers 0, so they are greyed
    // while a text field has the focus.
    for (int i = 0; i < 6; ++i)
        if (g_ids_edition[i]) menu_activer(menu, g_ids_edition[i], dlg_edit_possible(ctx, OPERATIONS_EDITION[i]));
}

}  // namespace gui
