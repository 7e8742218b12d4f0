/*
** platform/base/gui/onglet.cpp  --  tabbed sheets and wizards
**
** The sheet is a modal dialog of our own holding the buttons (and the
** tabs); each page is a dialog of its module created when first shown and
** kept until the sheet ends, so that what the user typed on a page
** survives going to another page and back.
**
** Interface (dlg.h):  onglet_do, wizard_enable_buttons
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>

namespace gui {

namespace {

constexpr int32_t HAUT_TABS = 14;      /* dialog units */
// Room for the button row: onglet_do puts the buttons 6 units below the page area and bouton makes
// them 14 high, which leaves 6 units beneath them.
constexpr int32_t HAUT_BOUTONS = 26;

// The sheet's first data slot holds the address of the onglet_rec that lives in onglet_do's frame.
// A null here makes feuille_proc ignore the event.
onglet_rec* rec_de(fenetre f)
{
    return reinterpret_cast<onglet_rec*>(fen_get_data(f, 0));
}

fen_evt evt(int n, intptr_t a = 0, intptr_t b = 0)
{
    fen_evt e;
    e.w[0] = n;
    e.w[1] = a;
    e.w[2] = b;
    return e;
}

// Wizard defaults: Back is off on the first page and Next on the last; on a single page both are
// off. Ordinary sheets have neither button, so they return at once.
void boutons_par_defaut(onglet_rec& o)
{
    if (o.d->style != ONGLET_ASSISTANT) return;
    int32_t n = o.d->nb_pages, i = o.courante;
    wizard_enable_buttons(o.feuille, i > 0, i < n - 1, 1, 1);
}

// Makes page i the current one, creating its dialog if it has no live window. An index out of
// range or the page already shown changes nothing, so callers may pass a raw tab selection or an
// unchanged target.
void afficher_page(onglet_rec& o, int32_t i)
{
    onglet_descripteur& d = *o.d;
    if (i < 0 || i >= d.nb_pages || i == o.courante) return;
    if (o.courante >= 0) {
        fenetre ancienne = o.pages[size_t(o.courante)];
        if (fen_si(ancienne)) {
            fen_evt e = evt(EV_DESACTIVER);
            fm_send(ancienne, &e);
            // The page's own handler has just run and may have destroyed its window, hence the
            // second check before hiding it.
            if (fen_si(ancienne)) fen_montrer(ancienne, 0);
        }
    }
    fenetre p = o.pages[size_t(i)];
    // A page whose window has gone since it was last shown is created again here, not only one
    // never shown.
    if (!fen_si(p)) {
        const onglet_page& pg = d.pages[i];
        dlg_modele m;
        if (!dlg_modele_trouver(d.ctx, pg.module, pg.dlg_id, &m))
            raise_erreur_avec_msg(d.ctx, ERR_PRECONDITION, "dialogue", std::to_string(pg.dlg_id).c_str());
        onglet_descripteur* adresse = &d;
        dlg_creer_interne(d.ctx, &p, o.feuille, m, DLG_NON_MODAL, pg.proc, sizeof adresse, &adresse, &o, i);
        o.pages[size_t(i)] = p;
    }
    o.courante = i;
    d.page_courante = i;
    // Keeps the tab strip in step when the page changes by another way than a click on a tab. A
    // wizard has no such control and skips this.
    if (controle* t = ctl_si(o.feuille, ONGLET_ITEM_TABS)) {
        t->choix_sel = i;
        be().controle_maj(fen(o.feuille), *t, MAJ_CTL_ETAT);
    }
    if (!fen_si(p)) return;
    fen_montrer(p, 1);
    // The default button states come before EV_ACTIVER, so a page that calls wizard_enable_buttons
    // while handling that event has the last word.
    boutons_par_defaut(o);
    fen_evt e = evt(EV_ACTIVER);
    fm_send(p, &e);
}

/* Runs `faire` for the pages inside the sheet's transaction; false when the
** begin did nothing, a page refused or the end kept the sheet open.  The
** end runs once the begin did, refused or not: it closes what the begin
** opened.  An error goes to the sheet's owner as it is. */
template <class F>
bool en_transaction(onglet_descripteur& d, F faire)
{
    if (d.debut && d.debut(d.arg) == 0) return false;
    bool ok = faire();
    if (d.fin && d.fin(d.arg) == 0) ok = false;
    return ok;
}

/* OK: the handlers of every created page (sheet) or of the current one (wizard). */
bool valider(onglet_rec& o)
{
    onglet_descripteur& d = *o.d;
    return en_transaction(d, [&] {
        for (int32_t i = 0; i < d.nb_pages; ++i) {
            // A wizard runs the handler of the page on screen and no other, while a sheet skips
            // the pages never opened. With pages 0 and 2 of three opened, a sheet calls 0 then 2,
            // and a 0 from page 0 stops it before page 2.
            if (d.style == ONGLET_ASSISTANT && i != o.courante) continue;
            if (d.style != ONGLET_ASSISTANT && !fen_si(o.pages[size_t(i)])) continue;
            if (d.pages[i].ok && d.pages[i].ok(d.pages[i].donnees) == 0) return false;
        }
        return true;
    });
}

// Applies the opened pages and leaves the sheet up. The transaction's answer is not used: if
// `debut` answers 0, no page is applied.
void appliquer(onglet_rec& o)
{
    onglet_descripteur& d = *o.d;
    if (!d.appliquer) return;
    en_transaction(d, [&] {
        for (int32_t i = 0; i < d.nb_pages; ++i)
            if (fen_si(o.pages[size_t(i)])) d.appliquer(d.pages[i].donnees);
        return true;
    });
}

/* Load and Save act on the page shown. */
void reglages(onglet_rec& o, int32_t bouton)
{
    onglet_page& p = o.d->pages[o.courante];
    fenetre f = o.pages[size_t(o.courante)];
    if (bouton == ONGLET_ITEM_SAUVER && p.sauver) p.sauver(p.donnees);
    if (bouton == ONGLET_ITEM_CHARGER && p.charger) p.charger(p.donnees, fen_si(f) ? f : 0);
}

// One page with either hook is enough to give the whole sheet both buttons; reglages then does
// nothing on a page that lacks the hook pressed.
bool a_reglages(const onglet_descripteur& d)
{
    for (int32_t i = 0; i < d.nb_pages; ++i)
        if (d.pages[i].sauver || d.pages[i].charger) return true;
    return false;
}

const char* texte(const onglet_descripteur& d, int quel, const char* defaut)
{
    return d.textes[quel] ? d.textes[quel] : defaut;
}

// Back and Next propose a step of -1 or 1 in w[2], which the page may rewrite before it is read
// back. From page 1 of four, a step set to 2 leads to page 3, a step of 0 stays put, and the clamp
// keeps larger steps on the last page.
void deplacer(onglet_rec& o, int32_t commande)
{
    fenetre p = o.pages[size_t(o.courante)];
    fen_evt e = evt(EV_ASSISTANT_PAGE, commande, commande == BOUTON_SUIVANT ? 1 : -1);
    if (fen_si(p)) fm_send(p, &e);
    int32_t cible = std::clamp<int32_t>(o.courante + int32_t(e.w[2]), 0, o.d->nb_pages - 1);
    afficher_page(o, cible);
}

int feuille_proc(fenetre f, fen_evt* e)
{
    onglet_rec* o = rec_de(f);
    if (!o) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // The handle must be stored before afficher_page, which creates the first page as a child
        // of o->feuille.
        o->feuille = f;
        o->d->assistant = f;
        afficher_page(*o, std::clamp<int32_t>(o->d->page_initiale, 0, o->d->nb_pages - 1));
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case 1:
            // A refusal from a page or from the transaction leaves the sheet open. Code 0 is what
            // onglet_do turns into its answer 1.
            if (valider(*o)) dlg_terminer_code(f, 0);
            return 1;
        case 2:
            dlg_terminer(f);
            return 1;
        case ONGLET_ITEM_APPLIQUER:
            appliquer(*o);
            return 1;
        case ONGLET_ITEM_CHARGER:
        case ONGLET_ITEM_SAUVER:
            if (o->d->style == ONGLET_ASSISTANT) return 0;
            reglages(*o, int32_t(e->w[1]));
            return 1;
        case BOUTON_PRECEDENT:
        case BOUTON_SUIVANT:
            deplacer(*o, int32_t(e->w[1]));
            return 1;
        default:
            return 0;
        }
    case EV_COMBO:
        if (e->w[1] == ONGLET_ITEM_TABS) afficher_page(*o, dlg_combo_get_sel(f, ONGLET_ITEM_TABS));
        return 1;
    case EV_DETRUIRE:
        o->d->assistant = 0;
        return 1;
    default:
        return 0;
    }
}

dlg_controle_modele bouton(int32_t id, const char* texte, int32_t x, int32_t y)
{
    dlg_controle_modele c;
    c.id = id;
    c.genre = CTL_BOUTON;
    c.texte = texte;
    c.x = x;
    c.y = y;
    c.cx = 50;
    c.cy = 14;
    return c;
}

}  // namespace

}  // namespace gui

using namespace gui;

int onglet_do(onglet_descripteur* d, fenetre parent)
{
    // At least one page is required: the clamps on 0 .. nb_pages - 1 further on need a range that
    // is not empty.
    if (!d || d->nb_pages <= 0 || !d->pages) raise_erreur_avec_msg(d ? d->ctx : nullptr, ERR_PRECONDITION, "onglet_do");
    int32_t cx = 0, cy = 0;
    std::vector<std::string> titres;
    // Finds every page's dialog before any window opens, so a missing one raises here and not
    // halfway through the user's work. The sheet takes the largest width and the largest height,
    // which may come from different pages.
    for (int32_t i = 0; i < d->nb_pages; ++i) {
        dlg_modele m;
        if (!dlg_modele_trouver(d->ctx, d->pages[i].module, d->pages[i].dlg_id, &m))
            raise_erreur_avec_msg(d->ctx, ERR_PRECONDITION, "dialogue", std::to_string(d->pages[i].dlg_id).c_str());
        cx = std::max(cx, m.cx);
        cy = std::max(cy, m.cy);
        titres.push_back(m.titre);
    }
    bool assistant = d->style == ONGLET_ASSISTANT;
    int32_t haut = assistant ? 0 : HAUT_TABS;
    /* The sheet's buttons, in one row ending at the right edge. */
    std::vector<std::pair<int32_t, const char*>> boutons;
    if (!assistant) {
        boutons = {{1, texte(*d, ONGLET_TEXTE_OK, "OK")}, {2, texte(*d, ONGLET_TEXTE_ANNULER, "Cancel")}};
        if (a_reglages(*d)) {
            boutons.push_back({ONGLET_ITEM_CHARGER, texte(*d, ONGLET_TEXTE_CHARGER, "Load")});
            boutons.push_back({ONGLET_ITEM_SAUVER, texte(*d, ONGLET_TEXTE_SAUVER, "Save")});
        }
        if (d->appliquer) boutons.push_back({ONGLET_ITEM_APPLIQUER, texte(*d, ONGLET_TEXTE_APPLIQUER, "Apply")});
    }
    dlg_modele f;
    f.id = -2;
    f.titre = d->titre ? d->titre : (titres.empty() ? "" : titres[0]);
    // Each button takes 56 units, 50 of button and 6 of gap. Five buttons need 280, more than the
    // minimum of 240, so they widen the sheet; three need 168 and start at x = 72 in a sheet of
    // 240.
    f.cx = std::max({cx, 240, int32_t(boutons.size()) * 56});
    f.cy = haut + cy + HAUT_BOUTONS;
    int32_t yb = haut + cy + 6;
    if (!assistant) {
        dlg_controle_modele t;
        t.id = ONGLET_ITEM_TABS;
        t.genre = CTL_ONGLETS;
        t.x = 0;
        t.y = 0;
        t.cx = f.cx;
        t.cy = HAUT_TABS;
        // The tab titles travel as one text, separated by newlines and in page order, so a tab's
        // index is its page's index.
        for (size_t i = 0; i < titres.size(); ++i) t.texte += (i ? "\n" : "") + titres[i];
        f.controles.push_back(t);
        int32_t x = f.cx - int32_t(boutons.size()) * 56;
        for (const auto& [id, t] : boutons) {
            f.controles.push_back(bouton(id, t, x, yb));
            x += 56;
        }
    } else {
        f.controles.push_back(bouton(BOUTON_PRECEDENT, "< Back", f.cx - 224, yb));
        f.controles.push_back(bouton(BOUTON_SUIVANT, "Next >", f.cx - 168, yb));
        f.controles.push_back(bouton(2, "Cancel", f.cx - 112, yb));
        f.controles.push_back(bouton(1, "OK", f.cx - 56, yb));
        f.controles.back().style = STYLE_DEFAUT;
    }
    onglet_rec o;
    o.d = d;
    d->prive = &o;
    // d->prive points into this frame and must be cleared before `o` goes. Guards run in reverse
    // order, so the pages' data is freed first, while d->prive still points to a live record.
    a_la_sortie fin([d] {
        d->assistant = 0;
        d->prive = nullptr;
    });
    o.pages.assign(size_t(d->nb_pages), 0);
    // The page area in pixels, below the tabs if there are any, with the size of the largest page
    // and not of the whole sheet.
    o.zone = {0, dlu_y(haut), dlu_x(cx), dlu_y(haut + cy)};
    onglet_rec* adresse = &o;
    fenetre w = 0;
    /* Whatever ends the sheet, an error included, the pages' data is freed. */
    a_la_sortie liberer([d] {
        for (int32_t i = 0; i < d->nb_pages; ++i)
            if (d->pages[i].liberer) d->pages[i].liberer(d->pages[i].donnees);
    });
    int32_t code = dlg_creer_modele(d->ctx, &w, parent, f, DLG_MODAL, feuille_proc, sizeof adresse, &adresse);
    return code == 0 ? 1 : 0;
}

// Answers 0 when no sheet is running on `d`, when the index is out of range, and when the page has
// no live window.
fenetre onglet_page_fenetre(const onglet_descripteur* d, int32_t page)
{
    auto* o = static_cast<const onglet_rec*>(d ? d->prive : nullptr);
    if (!o || page < 0 || size_t(page) >= o->pages.size()) return 0;
    return fen_si(o->pages[size_t(page)]) ? o->pages[size_t(page)] : 0;
}

void wizard_enable_buttons(fenetre assistant, int precedent, int suivant, int annuler, int ok)
{
    // Back and Next are looked up first because an ordinary sheet lacks them; Cancel (2) and OK
    // (1) are on both kinds.
    if (ctl_si(assistant, BOUTON_PRECEDENT)) dlg_enable_item(assistant, BOUTON_PRECEDENT, precedent);
    if (ctl_si(assistant, BOUTON_SUIVANT)) dlg_enable_item(assistant, BOUTON_SUIVANT, suivant);
    dlg_enable_item(assistant, 2, annuler);
    dlg_enable_item(assistant, 1, ok);
}
