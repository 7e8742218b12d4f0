/*
** platform/base/gui/gui_script.cpp  --  scripted answers, the journal, and acting as the user
**
** The simul_* calls change an item the way the user's click or keystroke
** would and then send exactly the events the dialog gets from a real one,
** so that a test drives a dialog's procedure through its real paths.
**
** Interface (gui_script.h):  gui_repondre_*, gui_repondeurs_effacer,
**                            gui_journal, gui_journal_effacer, gui_nb_bips,
**                            gui_enregistrement, gui_pages_imprimees, simul_*
*/
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/attente.h"
#include "platform/base/sys_temps.h"
#include "platform/base/gui/gui_int.h"

#include <algorithm>
#include <deque>

namespace gui {

namespace {

struct reponse_impression {
    int ok;
    int32_t premiere, derniere, copies;
};

// Carries no colour: reponse_fonte_suivante keeps the one the caller's font already has.
struct reponse_fonte {
    int ok;
    std::string nom;
    int32_t taille;
    uint32_t style;
};

// One first-in, first-out queue per kind of interaction, so answers of one kind are used in the
// order they were queued, whatever happens to the other kinds. The journal is a plain log, and
// gui_repondeurs_effacer leaves it alone.
struct scripts {
    std::deque<dlg_repondeur> dialogues;
    std::deque<int> alertes;
    std::deque<int32_t> menus;
    std::deque<std::pair<std::vector<point>, bool>> souris;
    std::deque<reponse_impression> impressions;
    std::deque<reponse_fonte> fontes;
    std::deque<std::pair<fenetre, std::string>> captures_menu;
    std::vector<gui_trace> journal;
};

scripts& s()
{
    // Built at first use and kept apart from the windowing state, so the journal can still be read
    // after gui_fin.
    static scripts x;
    return x;
}

// On an empty queue it returns false and leaves v as it was, which lets the callers below return
// without touching their outputs.
template <class T>
bool prendre(std::deque<T>& q, T& v)
{
    if (q.empty()) return false;
    v = std::move(q.front());
    q.pop_front();
    return true;
}

// Slot 0 holds the event number and slots 1 to 4 its arguments; arguments not given are sent as 0.
fen_evt evt(int n, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0)
{
    fen_evt e;
    e.w[0] = n;
    e.w[1] = a;
    e.w[2] = b;
    e.w[3] = c;
    e.w[4] = d;
    return e;
}

// The event is taken by value, so whatever is written into it during the send is lost; only the
// return value comes back. Callers give that value meaning: 1 refuses a typed character, and
// nonzero stops the selection after a list click.
int envoyer(fenetre f, fen_evt e)
{
    return fm_send(f, &e);
}

/* Radios of one group: the run of radio items around `item`, in template order. */
void radio_choisir(fenetre dlg, int32_t item)
{
    fen_rec& f = fen(dlg);
    auto& cs = f.controles;
    size_t i = 0;
    while (i < cs.size() && cs[i]->id != item) ++i;
    if (i == cs.size()) return;
    // Both ends start on the item and spread while the neighbour is a radio. With text, radio 10,
    // radio 11, radio 12, button and item 11, i is 2, debut ends at 1 and fin at 3. Any item of
    // another kind between two radios splits them into separate groups.
    size_t debut = i, fin = i;
    while (debut > 0 && cs[debut - 1]->genre == CTL_RADIO) --debut;
    while (fin + 1 < cs.size() && cs[fin + 1]->genre == CTL_RADIO) ++fin;
    for (size_t j = debut; j <= fin; ++j) {
        int e = j == i ? 1 : 0;
        // Only radios whose state really changes are sent to the backend.
        if (cs[j]->etat != e) {
            cs[j]->etat = e;
            be().controle_maj(f, *cs[j], MAJ_CTL_ETAT);
        }
    }
}

// Goes through sys_beep rather than the backend, because the hook installed with the backend also
// writes the "bip" entry that gui_nb_bips counts.
void bip(fenetre)
{
    sys_beep();
}

}  // namespace

bool repondeur_suivant(std::function<void(fenetre)>& r) { return prendre(s().dialogues, r); }
bool reponse_alerte_suivante(int& b) { return prendre(s().alertes, b); }

bool reponse_menu_suivante(int32_t& id) { return prendre(s().menus, id); }

bool capture_menu_suivante(fenetre& f, std::string& chemin)
{
    std::pair<fenetre, std::string> c;
    if (!prendre(s().captures_menu, c)) return false;
    f = c.first;
    chemin = std::move(c.second);
    return true;
}

bool reponse_souris_suivante(std::vector<point>& chemin, bool& annule)
{
    std::pair<std::vector<point>, bool> v;
    if (!prendre(s().souris, v)) return false;
    chemin = std::move(v.first);
    annule = v.second;
    return true;
}

bool reponse_impression_suivante(int& ok, int32_t& premiere, int32_t& derniere, int32_t& copies)
{
    reponse_impression r;
    if (!prendre(s().impressions, r)) return false;
    ok = r.ok;
    premiere = r.premiere;
    derniere = r.derniere;
    copies = r.copies;
    return true;
}

bool reponse_fonte_suivante(int& ok, fonte& f)
{
    reponse_fonte r;
    if (!prendre(s().fontes, r)) return false;
    // A refused answer still counts as consumed: the function returns true and leaves f alone.
    ok = r.ok;
    if (ok) {
        // Saved across fonte_set, since the scripted answer has no colour to give.
        const couleur c = f.coul;
        fonte_set(&f, r.nom.c_str(), r.taille, r.style);
        f.coul = c;
    }
    return true;
}

void journaliser(const char* genre, const std::string& titre, const std::string& texte, int icone, int boutons,
                 int reponse)
{
    gui_trace t;
    t.genre = genre;
    t.titre = titre;
    t.texte = texte;
    t.icone = icone;
    t.boutons = boutons;
    t.reponse = reponse;
    s().journal.push_back(std::move(t));
}

}  // namespace gui

using namespace gui;

void gui_repondre_dialogue(dlg_repondeur r) { s().dialogues.push_back(std::move(r)); }
void gui_repondre_alerte(int bouton) { s().alertes.push_back(bouton); }
void gui_repondre_menu(int32_t id) { s().menus.push_back(id); }
// A null path is stored as an empty string, because a std::string cannot be built from null.
void gui_capturer_menu(fenetre f, const char* chemin_png) { s().captures_menu.emplace_back(f, chemin_png ? chemin_png : ""); }
void gui_repondre_souris(std::vector<point> chemin, int annuler) { s().souris.emplace_back(std::move(chemin), annuler != 0); }
void gui_repondre_impression(int ok, int32_t premiere, int32_t derniere, int32_t copies)
{
    s().impressions.push_back({ok, premiere, derniere, copies});
}

void gui_repondre_fonte(int ok, const char* nom, int32_t taille, uint32_t style)
{
    s().fontes.push_back({ok, nom ? nom : "", taille, style});
}

// Also called by gui_fin, so answers left unused do not reach the next session.
void gui_repondeurs_effacer()
{
    scripts& x = s();
    x.dialogues.clear();
    x.alertes.clear();
    x.menus.clear();
    x.captures_menu.clear();
    x.souris.clear();
    x.impressions.clear();
    x.fontes.clear();
}

// A reference to the live log, not a copy: the next journaliser call may move the entries, so do
// not hold iterators or element references across one.
const std::vector<gui_trace>& gui_journal() { return s().journal; }
void gui_journal_effacer() { s().journal.clear(); }

int gui_nb_bips()
{
    // Counted from the journal, so gui_journal_effacer brings this back to 0 too.
    auto& j = s().journal;
    return int(std::count_if(j.begin(), j.end(), [](const gui_trace& t) { return t.genre == "bip"; }));
}

const std::vector<primitive>& gui_enregistrement(fenetre f)
{
    // Static, so that the returned reference stays valid when the backend has no recording.
    static const std::vector<primitive> vide;
    const std::vector<primitive>* r = be().enregistrement(fen(f));
    return r ? *r : vide;
}

const std::vector<std::vector<primitive>>& gui_pages_imprimees()
{
    static const std::vector<std::vector<primitive>> vide;
    const auto* r = be().pages_imprimees();
    return r ? *r : vide;
}

// Types the text one character at a time, offering each to the dialog first. The accepted
// characters replace the item's former text rather than adding to it; a null or empty text
// therefore empties the item and still sends EV_ITEM.
void simul_saisir(fenetre dlg, int32_t item, const char* texte)
{
    controle& c = ctl(dlg, item);
    if (!c.actif || !c.visible || (c.style & STYLE_LECTURE)) return;
    std::string t = texte ? texte : "", pris;
    for (size_t i = 0; i < t.size();) {
        size_t j = i + 1;
        while (j < t.size() && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) ++j;
        std::string car = t.substr(i, j - i);
        /* The event carries the character's code point. */
        uint32_t code = static_cast<unsigned char>(car[0]);
        if (car.size() > 1) {
            // Strips the UTF-8 length bits from the lead byte. For C3 A9 the size is 2, the mask
            // is 0xFF >> 3 = 0x1F and code starts at 3; the next byte adds 0x29, giving (3 << 6) |
            // 0x29 = 0xE9.
            code &= 0xFFu >> (car.size() + 1);
            for (size_t k = 1; k < car.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(car[k]) & 0x3F);
        }
        // An answer of 1 drops this character with a beep, and typing goes on with the next one.
        if (envoyer(dlg, evt(EV_CARACTERE_ITEM, item, intptr_t(code))) == 1) {
            bip(dlg);
        } else {
            pris += car;
        }
        // The dialog may be destroyed while it handles the character.
        if (!fen_si(dlg)) return;
        i = j;
    }
    // Looked up again because the events above may have removed the item, leaving c dangling.
    controle* x = ctl_si(dlg, item);
    if (!x) return;
    // Written only once the whole text is typed: during the character events the item still shows
    // its old text, and EV_ITEM finds the new one.
    x->texte = pris;
    x->sel_debut = x->sel_fin = int32_t(pris.size());
    fen(dlg).focus = item;
    be().controle_maj(fen(dlg), *x, MAJ_CTL_TEXTE | MAJ_CTL_SELECTION);
    envoyer(dlg, evt(EV_ITEM, item));
}

void simul_cocher(fenetre dlg, int32_t item, int etat)
{
    controle& c = ctl(dlg, item);
    // Setting the state the item already has sends no event.
    if (!c.actif || !c.visible || c.etat == etat) return;
    c.etat = etat;
    be().controle_maj(fen(dlg), c, MAJ_CTL_ETAT);
    envoyer(dlg, evt(EV_ITEM, item));
}

void simul_presser(fenetre dlg, int32_t item)
{
    controle& c = ctl(dlg, item);
    if (!c.actif || !c.visible) return;
    switch (c.genre) {
    case CTL_PORTE:
        c.etat = c.etat ? 0 : 1;
        be().controle_maj(fen(dlg), c, MAJ_CTL_ETAT);
        break;
    case CTL_RADIO:
        radio_choisir(dlg, item);
        break;
    case CTL_POPUP:
        // Sent before the menu opens, so the dialog can change the item's popup; the item is then
        // fetched again and its current popup is used. This path sends no EV_ITEM of its own.
        envoyer(dlg, evt(EV_POPUP_OUVRIR, item, intptr_t(c.popup)));
        if (controle* x = ctl_si(dlg, item); x && x->popup) fen_menu_contexte(dlg, item, nullptr, 0, x->popup, 0);
        return;
    default:
        break;
    }
    envoyer(dlg, evt(EV_ITEM, item));
}

void simul_choisir(fenetre dlg, int32_t item, int32_t indice)
{
    controle& c = ctl(dlg, item);
    if (!c.actif || !c.visible) return;
    // The selection is set first, so the dialog reads the new choice when EV_COMBO arrives.
    dlg_combo_set_sel(dlg, item, indice);
    envoyer(dlg, evt(EV_COMBO, item));
}

void simul_liste_choisir(fenetre dlg, int32_t item, int32_t ligne, int ajouter)
{
    controle& c = ctl(dlg, item);
    if (!c.actif || !c.visible || !c.liste) return;
    if (!ajouter || !c.liste->multiple) liste_select(dlg, item, -1, 0);
    liste_select(dlg, item, ligne, 1);
    envoyer(dlg, evt(EV_LISTE_SELECTION, item));
}

void simul_liste_double_clic(fenetre dlg, int32_t item, int32_t ligne)
{
    // The selection event precedes the double click, and may itself close the dialog, hence the
    // test that follows.
    simul_liste_choisir(dlg, item, ligne, 0);
    if (fen_si(dlg)) envoyer(dlg, evt(EV_LISTE_DOUBLE_CLIC, item, ligne));
}

void simul_liste_clic(fenetre dlg, int32_t item, int32_t ligne, int colonne)
{
    // The dialog sees the click first; the line is selected only if it answers 0 and still exists.
    if (envoyer(dlg, evt(EV_LISTE_CLIC, item, ligne, colonne)) == 0 && fen_si(dlg))
        simul_liste_choisir(dlg, item, ligne, 0);
}

void simul_fermer(fenetre f)
{
    if (!fen_si(f)) return;
    envoyer(f, evt(EV_FERMER));
}

int simul_menu(fenetre bureau, int32_t id)
{
    // Asks for the menu's state first, so that the actif test below sees current values. The
    // request may close the window, hence the check after it.
    menu_etat_demander(bureau);
    if (!fen_si(bureau)) return 0;
    menu_h m = fen(bureau).menu;
    menu_item* i = m ? menu_item_trouver(m, id) : nullptr;
    // Returns 0 without routing anything for an unknown id, a disabled item or one that opens a
    // submenu.
    if (!i || !i->actif || i->sous_menu) return 0;
    commande_router(bureau, id);
    return 1;
}

int simul_bouton_barre(fenetre bureau, int32_t id)
{
    for (auto& [h, t] : k().toolbars)
        if (t->fen == bureau || !t->fen) return toolbar_presser(*t, id);
    return 0;
}

void simul_clic(fenetre f, int32_t x, int32_t y, int genre, int modifs)
{
    envoyer(f, evt(EV_SOURIS, x, y, genre, modifs));
    // No release is sent if the press destroyed the window.
    if (fen_si(f)) envoyer(f, evt(EV_SOURIS_RELACHER, x, y, genre, modifs));
}

void simul_double_clic(fenetre f, int32_t x, int32_t y)
{
    envoyer(f, evt(EV_DOUBLE_CLIC, x, y, 0, 0));
}

void simul_touche(fenetre f, int touche, int modifs)
{
    envoyer(f, evt(EV_TOUCHE, touche, 0, modifs));
}

void simul_caractere(fenetre f, int caractere)
{
    envoyer(f, evt(EV_CARACTERE, caractere));
}

void simul_activer(fenetre f)
{
    fen_set_active(fen(f).parent, f);
}

void simul_redimensionner(fenetre f, int32_t largeur, int32_t hauteur)
{
    fen_rec& r = fen(f);
    // The top left corner stays put: a window at (100, 50) resized to 300 by 200 gets (100, 50,
    // 400, 250).
    rect p{r.pos.x1, r.pos.y1, r.pos.x1 + largeur, r.pos.y1 + hauteur};
    fen_deplacee(r, p);
    // Fetched again by handle, as the window may not outlive the move; r must not be used from
    // here on.
    if (fen_rec* x = fen_si(f)) {
        be().fenetre_maj(*x, MAJ_POS);
        fen_invalide(f, nullptr);
    }
}

void simul_liste_frapper(fenetre dlg, int32_t item, const char* texte)
{
    std::string t = texte ? texte : "";
    // The event carries a pointer into t, valid only during the send; a receiver that keeps the
    // text must copy it.
    envoyer(dlg, evt(EV_LISTE_FRAPPE, item, reinterpret_cast<intptr_t>(t.c_str())));
}

void simul_texte_saisir(fenetre f, const char* texte)
{
    fen_rec& r = fen(f);
    if (!r.edition) return;
    r.edition->texte = texte ? texte : "";
    // Puts the caret after the last byte, with nothing selected; the position counts bytes, not
    // characters.
    r.edition->sel_debut = r.edition->sel_fin = int32_t(r.edition->texte.size());
    be().edition_maj(r);
}

void simul_texte_quitter(fenetre f)
{
    if (fen_texte_actif(f)) envoyer(f, evt(EV_FIN_TEXTE));
}

namespace {
point centre(const rect& r) { return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }

/* The pixel centre of cell `i` of a grid control. */
point centre_cellule(const controle& c, int32_t i)
{
    const grille_rec& g = *c.grille;
    // Cells are numbered row by row: with 4 columns, cell 6 is column 2, row 1. The floor of 1
    // avoids dividing by zero when the grid has no columns.
    int32_t col = i % std::max(1, g.colonnes), lig = i / std::max(1, g.colonnes);
    return {c.r.x1 + col * g.cl + g.cl / 2, c.r.y1 + lig * g.ch + g.ch / 2};
}
}  // namespace

void simul_outil(fenetre dlg, int32_t item, int32_t outil, int bouton, int double_clic)
{
    controle& c = ctl(dlg, item);
    if (!c.grille) return;
    for (size_t i = 0; i < c.grille->cellules.size(); ++i)
        if (c.grille->cellules[i].id == outil) {
            // Returns straight after the press, since that may change the cells or destroy the
            // control being walked.
            grille_presser(dlg, item, centre_cellule(c, int32_t(i)), bouton, double_clic != 0);
            return;
        }
}

void simul_casier(fenetre dlg, int32_t item, int32_t cellule)
{
    controle& c = ctl(dlg, item);
    if (c.grille) grille_presser(dlg, item, centre_cellule(c, cellule), 0, false);
}

void simul_surface(fenetre dlg, int32_t item, int32_t colonnes, int32_t lignes)
{
    controle& c = ctl(dlg, item);
    if (!c.grille) return;
    // Here the cell size comes from the control's rectangle divided by the grid's maximum, and
    // colonnes and lignes count from 1. For 200 pixels and a maximum of 5, cl is 40, and colonnes
    // 3 presses at x1 + 80 + 20.
    int32_t cols = std::max(1, c.grille->maximum.x), ligs = std::max(1, c.grille->maximum.y);
    int32_t cl = std::max(1, (c.r.x2 - c.r.x1) / cols), ch = std::max(1, (c.r.y2 - c.r.y1) / ligs);
    grille_presser(dlg, item, {c.r.x1 + (colonnes - 1) * cl + cl / 2, c.r.y1 + (lignes - 1) * ch + ch / 2}, 0, false);
    (void)centre;
}

void simul_progression_annuler(contexte_module* ctx)
{
    fenetre p = progression_fenetre(ctx);
    // Does nothing when no progress window is open; otherwise it presses item 2 like any other
    // button.
    if (p && fen_si(p)) simul_presser(p, 2);
}
