/*
** modeller/targethost/commands/ddl_assistant.cpp  --  Target System Plug-In > Forward Engineering: the three-page wizard
**
** Page 1 chooses the statements (which kinds, create and/or drop), page 2
** the options, page 3 the users and objects; finishing asks for the output
** file, and generation runs once the wizard has closed.  A page may come
** from the target library, whose procedure then sees every event after
** the host's.  Every page works on the descriptor the driver opened.
**
** Interface (cible_hote.h):  cible_generer_assistant, cible_generer_schema, ddl_generer_fichier
** Calls:  onglet_do, es_ouvrir_avec_fa2, ddl_generer, ddl_portee_*
*/
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/voisins.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "platform/winsvc/processus.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/* Items of the pages. */
enum : int32_t {
    // Item numbers have meaning only together with their page: 5 is I_CREER on page 1,
    // I_PROPRIETAIRE on page 2 and I_USERS on page 3. I_AIDE and I_IMAGE are common to the three
    // pages. The choices from I_CREER to I_LES_DEUX, and from I_PAR_TABLE to I_PAR_CONCEPT, must
    // stay consecutive because dlg_set_choix takes them as a range.
    I_REPRESENT = 4, I_CREER = 5, I_DETRUIRE = 6, I_LES_DEUX = 7, I_GENRES = 11, I_COCHER = 12, I_DECOCHER = 13,
    I_AIDE = 30, I_IMAGE = 40,
    I_PROPRIETAIRE = 5, I_PHYSIQUE = 6, I_DEFAUTS = 7, I_ENTETES = 10, I_COMMENTAIRES = 11, I_MINUSCULES = 12,
    I_PAR_TABLE = 15, I_PAR_CONCEPT = 16, I_DEFAUT = 21,
    I_USERS = 5, I_USERS_COCHER = 8, I_USERS_DECOCHER = 9, I_POPUP = 10, I_OBJETS = 11, I_OBJETS_COCHER = 14,
    I_OBJETS_DECOCHER = 15, I_TEMPORAIRES = 16, I_TITRE_USERS = 17, I_COLONNES_TEMP = 23,
};

// Slot 0 of the window holds the wizard's descriptor. Reading page 0 is enough for any page, since
// cible_generer_schema stores the same pointer in all three. A null result makes the page
// procedures ignore the event.
cible_descripteur* desc_de(fenetre dlg)
{
    auto o = reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0));
    return o ? static_cast<cible_descripteur*>(o->pages[0].donnees) : nullptr;
}

onglet_descripteur* onglet_de(fenetre dlg) { return reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0)); }

/* The library's procedure of a page, called after the host's. */
int32_t page_lib(cible_descripteur* d, int page, fenetre dlg, fen_evt* e)
{
    // Any page number other than 0 or 1 selects the scope procedure. A library without a procedure
    // for the page gives 0.
    cible_page_proc p = page == 0 ? d->main_forward_proc : page == 1 ? d->forward_option_proc : d->user_scope_proc;
    return p ? p(d, dlg, e) : 0;
}

std::string fichier_aide(const cible_descripteur* d) { return hote::fichier_aide(d->aide_chm, d->aide_htm); }

// Runs ahead of each page's own switch. True means the event is finished, and then neither the
// page nor the library's procedure sees it.
bool page_commune(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_ITEM:
        if (e->w[1] != I_AIDE) return false;
        // The event counts as handled even when there is no help file to open.
        if (std::string f = fichier_aide(d); !f.empty()) shell_ouvrir(f.c_str());
        return true;
    case EV_ITEM_DESSINER:
        if (e->w[1] == I_IMAGE && d->image) {
            point taille;
            pixmap_get_taille(d->image, &taille);
            // The picture is drawn at its natural size from the position in the event: at 10, 20
            // an image of 100 by 300 gives the rectangle 10, 20, 110, 320.
            rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[3]) + taille.x, int32_t(e->w[4]) + taille.y};
            pixmap_dessiner(port_h(e->w[2]), d->image, &r);
        }
        return true;
    // Returns false on purpose, so that the page still does its own activation work after the help
    // button is set.
    case EV_ACTIVER:
        dlg_enable_item(dlg, I_AIDE, !fichier_aide(d).empty());
        return false;
    default:
        return false;
    }
}

/* ---- page 1: statements to generate ---- */

std::vector<int32_t> genres_de_page1(const cible_descripteur* d)
{
    std::vector<int32_t> r;
    // Bit k of gen_flags stands for kind k, so the result is in ascending order: bits 2 and 5 give
    // 2, 5.
    for (int32_t k = 0; k < 32; ++k)
        if (d->gen_flags & cible_bit(k)) r.push_back(k);
    return r;
}

// Next is offered only when there is something to generate: normally one kind at least, but
// gen_other_ready alone decides while gen_other_pass is on. It must be called after every change
// to gen_flags, or the button goes stale.
void page1_boutons(cible_descripteur* d, fenetre dlg)
{
    onglet_descripteur* o = onglet_de(dlg);
    bool suivant = d->gen_other_pass ? d->gen_other_ready != 0 : d->gen_flags != 0;
    if (o && o->assistant) wizard_enable_buttons(o->assistant, 0, suivant, 1, 0);
}

int page1(fenetre dlg, fen_evt* e)
{
    cible_descripteur* d = desc_de(dlg);
    if (!d) return 0;
    if (page_commune(d, dlg, e)) return 1;
    // Rows come from the list stored at creation, not from the current flags. An unchecked kind
    // thus keeps its row, and row numbers keep their meaning.
    auto genres = [&] { return std::vector<int32_t>(d->genres_page1, d->genres_page1 + d->nb_genres_page1); };
    int r = 0;
    switch (e->w[0]) {
    case EV_CREER: {
        std::vector<int32_t> g = genres_de_page1(d);
        // Taken before the user can uncheck anything. Up to 32 kinds can be copied, so
        // genres_page1 must have room for that many.
        d->nb_genres_page1 = int32_t(g.size());
        std::copy(g.begin(), g.end(), d->genres_page1);
        liste_has_check(dlg, I_GENRES, 1);
        liste_set(dlg, I_GENRES, int32_t(g.size()));
        dlg_set_choix(dlg, I_CREER, I_LES_DEUX, I_CREER);
        // Both direction bits are cleared before one is set, which brings the options in line with
        // the choice just shown and leaves the other bits alone.
        d->options = (d->options & ~(CIBLE_OPT_CREER | CIBLE_OPT_DETRUIRE)) | CIBLE_OPT_CREER;
        // Create is the sole choice left for this root_id, and it is the one already selected
        // above.
        if (d->root_id == 113) {
            dlg_enable_item(dlg, I_DETRUIRE, 0);
            dlg_enable_item(dlg, I_LES_DEUX, 0);
        }
        // Reset before the library's procedure is called at the end, so that its own handling of
        // the creation event can turn the other pass on.
        d->gen_other_pass = 0;
        d->gen_other_ready = 0;
        r = 1;
        break;
    }
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, I_GENRES, 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_GENRES, 20, 240, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        std::vector<int32_t> g = genres();
        int32_t ligne = int32_t(e->w[2]);
        // A row outside the list is answered as handled, with no text supplied.
        if (ligne < 0 || size_t(ligne) >= g.size()) return 1;
        char mot[241];
        cible_mot_objet(d, mot, sizeof mot, g[size_t(ligne)], 0);
        // The mark is read from gen_flags at each display, so a change of flag needs nothing more
        // than a redraw of the row. Cells are added in column order, the mark first.
        liste_add_text_bool(dlg, I_GENRES, (d->gen_flags & cible_bit(g[size_t(ligne)])) != 0);
        liste_add_text_str(dlg, I_GENRES, mot);
        return 1;
    }
    case EV_LISTE_CLIC: {
        std::vector<int32_t> g = genres();
        int32_t ligne = int32_t(e->w[2]);
        // Only a click in column 0, the check marks, toggles a kind. Returning 0 for the others
        // leaves them to the list's normal handling.
        if (e->w[1] != I_GENRES || e->w[3] != 0 || ligne < 0 || size_t(ligne) >= g.size()) return 0;
        d->gen_flags ^= cible_bit(g[size_t(ligne)]);
        liste_invalide(dlg, I_GENRES, ligne);
        page1_boutons(d, dlg);
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case I_CREER:
        case I_DETRUIRE:
        case I_LES_DEUX: {
            dlg_set_choix(dlg, I_CREER, I_LES_DEUX, int32_t(e->w[1]));
            d->options &= ~(CIBLE_OPT_CREER | CIBLE_OPT_DETRUIRE);
            // The two tests combine to cover three choices: create fails the second, drop fails
            // the first, and both passes each of them, so both bits are set.
            if (e->w[1] != I_DETRUIRE) d->options |= CIBLE_OPT_CREER;
            if (e->w[1] != I_CREER) d->options |= CIBLE_OPT_DETRUIRE;
            r = 1;
            break;
        }
        case I_COCHER:
        case I_DECOCHER: {
            std::vector<int32_t> g = genres();
            // Acts on the highlighted rows, which are distinct from the checked ones. The walk
            // starts at -1 and ends when no further selected row is returned.
            for (int32_t l = liste_get_suivant(dlg, I_GENRES, -1); l >= 0; l = liste_get_suivant(dlg, I_GENRES, l)) {
                if (size_t(l) >= g.size()) break;
                if (e->w[1] == I_COCHER) d->gen_flags |= cible_bit(g[size_t(l)]);
                else d->gen_flags &= ~cible_bit(g[size_t(l)]);
            }
            liste_invalide(dlg, I_GENRES);
            page1_boutons(d, dlg);
            r = 1;
            break;
        }
        default:
            break;
        }
        break;
    case EV_ACTIVER:
        dlg_set_libelle(dlg, I_REPRESENT, d->represent_nom);
        page1_boutons(d, dlg);
        r = 1;
        break;
    default:
        break;
    }
    // The library comes after the host, so its changes to the items or the descriptor prevail.
    // Events that returned earlier, such as list clicks, are not passed on.
    if (e->w[0] == EV_CREER || e->w[0] == EV_ITEM) page_lib(d, 0, dlg, e);
    // The library may have changed gen_flags while creating its page; the rows are redrawn to show
    // the marks as they now are.
    if (e->w[0] == EV_CREER) liste_invalide(dlg, I_GENRES);
    return r;
}

/* ---- page 2: options ---- */

void page2_remplir(cible_descripteur* d, fenetre dlg)
{
    dlg_set_porte(dlg, I_ENTETES, 1);
    // Needed when the defaults are restored, because unchecking the headers box disables this
    // item.
    dlg_enable_item(dlg, I_COMMENTAIRES, 1);
    dlg_set_porte(dlg, I_COMMENTAIRES, 0);
    dlg_set_porte(dlg, I_MINUSCULES, 0);
    // These two boxes are read back from the options since their defaults depend on the DBMS. The
    // caller must therefore run ddl_options_page2 first.
    dlg_set_porte(dlg, I_PROPRIETAIRE, (d->options & CIBLE_OPT_PROPRIETAIRE) != 0);
    dlg_set_porte(dlg, I_PHYSIQUE, (d->options & CIBLE_OPT_PHYSIQUE) != 0);
    dlg_set_porte(dlg, I_DEFAUTS, 1);
    dlg_set_choix(dlg, I_PAR_TABLE, I_PAR_CONCEPT, I_PAR_TABLE);
}

// Run at each activation rather than once, because the user can go back to page 1 and change
// between create and drop.
void page2_etat(cible_descripteur* d, fenetre dlg)
{
    bool drop_seul = (d->options & CIBLE_OPT_DETRUIRE) && !(d->options & CIBLE_OPT_CREER);
    int32_t id = d->dbms_id;
    // The same numbers for which ddl_options_page2 leaves the physical option off; 75 is not among
    // them. The two tests must be changed together, or the box would be locked in a state that
    // disagrees with the default.
    bool physique_fixe = id == 74 || (id >= 76 && id <= 79);
    dlg_enable_item(dlg, I_PHYSIQUE, !drop_seul && !physique_fixe);
    dlg_enable_item(dlg, I_DEFAUTS, !drop_seul);
    onglet_descripteur* o = onglet_de(dlg);
    if (o && o->assistant) wizard_enable_buttons(o->assistant, 1, 1, 1, 0);
}

// Copies the box's present state into the option instead of flipping the bit, so the two cannot
// drift apart.
void basculer(cible_descripteur* d, fenetre dlg, int32_t item, uint32_t b)
{
    if (dlg_get_porte(dlg, item)) d->options |= b;
    else d->options &= ~b;
}

int page2(fenetre dlg, fen_evt* e)
{
    cible_descripteur* d = desc_de(dlg);
    if (!d) return 0;
    if (page_commune(d, dlg, e)) return 1;
    int r = 0;
    switch (e->w[0]) {
    case EV_CREER:
        ddl_options_page2(d);
        page2_remplir(d, dlg);
        r = 1;
        break;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_DEFAUT:
            // Restores this page's options alone: the create and drop bits chosen on page 1 are
            // not in the mask that is cleared. The boxes are then refilled from the result.
            ddl_options_page2(d);
            page2_remplir(d, dlg);
            r = 1;
            break;
        case I_ENTETES:
            if (dlg_get_porte(dlg, I_ENTETES)) {
                dlg_enable_item(dlg, I_COMMENTAIRES, 1);
                d->options |= CIBLE_OPT_ENTETES;
            } else {
                // Comments depend on headers, so losing the headers clears both options and locks
                // the comments box. Checking headers again unlocks that box but leaves it empty,
                // matching the cleared bit.
                dlg_set_porte(dlg, I_COMMENTAIRES, 0);
                dlg_enable_item(dlg, I_COMMENTAIRES, 0);
                d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
            }
            r = 1;
            break;
        case I_COMMENTAIRES: basculer(d, dlg, I_COMMENTAIRES, CIBLE_OPT_COMMENTAIRES); r = 1; break;
        case I_MINUSCULES: basculer(d, dlg, I_MINUSCULES, CIBLE_OPT_MINUSCULES); r = 1; break;
        case I_PROPRIETAIRE: basculer(d, dlg, I_PROPRIETAIRE, CIBLE_OPT_PROPRIETAIRE); r = 1; break;
        case I_PHYSIQUE: basculer(d, dlg, I_PHYSIQUE, CIBLE_OPT_PHYSIQUE); r = 1; break;
        case I_DEFAUTS: basculer(d, dlg, I_DEFAUTS, CIBLE_OPT_DEFAUTS); r = 1; break;
        case I_PAR_TABLE:
        case I_PAR_CONCEPT:
            dlg_set_choix(dlg, I_PAR_TABLE, I_PAR_CONCEPT, int32_t(e->w[1]));
            if (e->w[1] == I_PAR_CONCEPT) d->options |= CIBLE_OPT_PAR_CONCEPT;
            else d->options &= ~CIBLE_OPT_PAR_CONCEPT;
            r = 1;
            break;
        default:
            break;
        }
        break;
    case EV_ACTIVER:
        page2_etat(d, dlg);
        r = 1;
        break;
    case EV_ASSISTANT_PAGE:
        // The kinds may have changed on page 1 since page 3 was last shown; the mark makes its
        // next activation rebuild the popup.
        if (e->w[1] == BOUTON_SUIVANT) d->kinds_popup_a_refaire = 1;
        break;
    default:
        break;
    }
    /* After the host's display state, the library's: a page of its own may keep items off. */
    if (e->w[0] == EV_CREER || e->w[0] == EV_ITEM || e->w[0] == EV_ACTIVER) page_lib(d, 1, dlg, e);
    return r;
}

/* ---- page 3: the users and their objects ---- */

std::vector<int32_t> genres_popup(const cible_descripteur* d)
{
    // Kind 0 is offered whatever was chosen on page 1; views and procedures appear only if their
    // statements are to be generated. With views off and procedures on, the result is 0, 2.
    std::vector<int32_t> g{0};
    if (d->gen_flags & cible_bit(CIBLE_VUE)) g.push_back(1);
    if (d->gen_flags & cible_bit(CIBLE_PROCEDURE)) g.push_back(2);
    return g;
}

void popup_refaire(cible_descripteur* d, fenetre dlg)
{
    menu_h ancien = dlg_get_popup(dlg, I_POPUP);
    menu_h m = 0;
    menu_creer_avec_texte(hote::ctx(), &m, "", 0);
    menu_h modele = 0;
    menu_get(hote::ctx(), &modele, nullptr, MENU_GENRES);
    for (int32_t g : genres_popup(d)) {
        char texte[128] = "";
        // Labels are taken from the model menu at position g + 1, and the new item carries the
        // same number. Kind 2 is thus item 3 even when views are absent and it is second in the
        // popup.
        if (modele) menu_get_texte(modele, g + 1, texte, sizeof texte);
        menu_ajouter(m, -1, g + 1, MENU_ITEM, 0, texte);
    }
    char premier[128] = "";
    if (modele) {
        menu_get_texte(modele, 1, premier, sizeof premier);
        menu_detruire(modele);
    }
    dlg_set_popup(dlg, I_POPUP, m);
    dlg_set_popup_texte(dlg, I_POPUP, premier);
    // The old menu is destroyed only after the new one is in place, so the item never refers to a
    // menu that is gone.
    if (ancien) menu_detruire(ancien);
    // Back to kind 0, in step with the label just shown. The object list is emptied, and the
    // button for temporary tables is enabled because it applies to this kind.
    d->genre_popup = 0;
    liste_set(dlg, I_OBJETS, 0);
    dlg_enable_item(dlg, I_TEMPORAIRES, 1);
}

/* The one user row selected, or -1. */
int32_t user_seul(fenetre dlg)
{
    // Objects belong to one user, so with none or several highlighted the object list has nothing
    // to show.
    if (liste_get_nb_select(dlg, I_USERS) != 1) return -1;
    return liste_get_suivant(dlg, I_USERS, -1);
}

// Sets the number of rows and asks for a redraw; the texts are fetched later, row by row, through
// EV_LISTE_TEXTES.
void objets_montrer(cible_descripteur* d, fenetre dlg)
{
    int32_t u = user_seul(dlg);
    int32_t n = u < 0 ? 0 : int32_t(vec_get_nb(hote::ctx(), ddl_portee_objets(d, uint32_t(u), d->genre_popup)));
    liste_set(dlg, I_OBJETS, n);
    liste_invalide(dlg, I_OBJETS);
}

// Turns a displayed row into the entry of the current user and kind. Null is returned without a
// single selected user or when the row is past the end, so callers must test it.
ddl_objet* objet_ligne(cible_descripteur* d, fenetre dlg, int32_t ligne)
{
    int32_t u = user_seul(dlg);
    if (u < 0) return nullptr;
    hmem l = ddl_portee_objets(d, uint32_t(u), d->genre_popup);
    if (ligne < 0 || uint32_t(ligne) >= vec_get_nb(hote::ctx(), l)) return nullptr;
    return static_cast<ddl_objet*>(vec_get_ptr(hote::ctx(), l, uint32_t(ligne)));
}

// For this DBMS the scope cannot be edited: the numbers are the lists, their check buttons, the
// popup and the options for temporary tables and columns of this page.
void page3_inactifs(cible_descripteur* d, fenetre dlg)
{
    if (d->dbms_id != 128) return;
    for (int32_t i : {5, 8, 9, 10, 11, 14, 15, 16, 23}) dlg_enable_item(dlg, i, 0);
}

// Sets the check mark of the highlighted rows. Highlighting belongs to the list control, while
// selectionne is kept in the scope's own entries. Object rows also need a single highlighted user,
// through objet_ligne.
void cocher_lignes(cible_descripteur* d, fenetre dlg, int32_t liste, int etat)
{
    for (int32_t l = liste_get_suivant(dlg, liste, -1); l >= 0; l = liste_get_suivant(dlg, liste, l)) {
        if (liste == I_USERS) {
            if (uint32_t(l) < ddl_portee_nb_users(d)) ddl_portee_user(d, uint32_t(l))->selectionne = etat;
        } else if (ddl_objet* o = objet_ligne(d, dlg, l)) {
            o->selectionne = etat;
        }
    }
    liste_invalide(dlg, liste);
}

int page3(fenetre dlg, fen_evt* e)
{
    cible_descripteur* d = desc_de(dlg);
    if (!d) return 0;
    if (page_commune(d, dlg, e)) return 1;
    int r = 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_porte(dlg, I_COLONNES_TEMP, 0);
        d->options &= ~CIBLE_OPT_COLONNES_TEMP;
        if (d->root_id == 54 && d->dbms_id > 90) dlg_set_libelle(dlg, I_TITRE_USERS, hote::liste(LISTE_SCHEMAS_USERS, 0).c_str());
        if (onglet_descripteur* o = onglet_de(dlg); o && o->assistant)
            dlg_set_libelle(o->assistant, 1, hote::liste(LISTE_ASSISTANT, 0).c_str());
        liste_has_check(dlg, I_USERS, 1);
        liste_has_check(dlg, I_OBJETS, 1);
        // The popup has no menu yet, so the first activation has to build one.
        d->kinds_popup_a_refaire = 1;
        page3_inactifs(d, dlg);
        r = 1;
        break;
    case EV_ACTIVER: {
        if (d->kinds_popup_a_refaire) {
            popup_refaire(d, dlg);
            d->kinds_popup_a_refaire = 0;
        }
        // The scope is built once, at the first display. Coming back from an earlier page keeps
        // the check marks already set.
        if (!d->users) {
            ddl_portee_construire(d);
            liste_set(dlg, I_USERS, int32_t(ddl_portee_nb_users(d)));
        }
        onglet_descripteur* o = onglet_de(dlg);
        // The last flag allows finishing, and only when the list of users exists.
        if (o && o->assistant) wizard_enable_buttons(o->assistant, 1, 0, 1, d->users != 0);
        // Repeated here because popup_refaire, just above, enables the temporary tables button
        // again. Moving this call earlier would leave that button active.
        page3_inactifs(d, dlg);
        r = 1;
        break;
    }
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, int32_t(e->w[1]), 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, int32_t(e->w[1]), 20, 200, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t ligne = int32_t(e->w[2]);
        if (e->w[1] == I_USERS) {
            if (ligne < 0 || uint32_t(ligne) >= ddl_portee_nb_users(d)) return 1;
            const ddl_user* u = ddl_portee_user(d, uint32_t(ligne));
            liste_add_text_bool(dlg, I_USERS, u->selectionne);
            // Three cases of owner: none specified, one whose name is shown as question marks, and
            // one with a usable name.
            std::string t = u->etat_nom == 0 ? hote::liste(LISTE_DDL, DDL_NON_SPECIFIE) : u->etat_nom == 1 ? "????" : u->nom;
            liste_add_text_str(dlg, I_USERS, t.c_str());
        } else if (e->w[1] == I_OBJETS) {
            const ddl_objet* o = objet_ligne(d, dlg, ligne);
            if (!o) return 1;
            liste_add_text_bool(dlg, I_OBJETS, o->selectionne);
            const meta_attr* nc = hote::attr_de(d->db, &o->objet, "nom_code");
            std::string nom = hote::nul(d->db, &o->objet, nc) ? "????" : hote::texte(d->db, &o->objet, nc);
            liste_add_text_str(dlg, I_OBJETS, nom.c_str());
        }
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t ligne = int32_t(e->w[2]);
        // As on page 1, a click outside the check column is left to the list, which uses it for
        // highlighting.
        if (e->w[3] != 0) return 0;
        if (e->w[1] == I_USERS && ligne >= 0 && uint32_t(ligne) < ddl_portee_nb_users(d)) {
            ddl_user* u = ddl_portee_user(d, uint32_t(ligne));
            u->selectionne = !u->selectionne;
            liste_invalide(dlg, I_USERS, ligne);
            return 1;
        }
        if (e->w[1] == I_OBJETS)
            if (ddl_objet* o = objet_ligne(d, dlg, ligne)) {
                o->selectionne = !o->selectionne;
                liste_invalide(dlg, I_OBJETS, ligne);
                return 1;
            }
        return 0;
    }
    case EV_LISTE_SELECTION:
        // The object list follows the highlighted user, so it is refilled on every change of
        // selection.
        if (e->w[1] == I_USERS) objets_montrer(d, dlg);
        return 1;
    case EV_POPUP_COMMANDE:
        if (e->w[1] == I_POPUP) {
            /* Item k + 1 is list kind k: a library may add its own kinds after the host's three. */
            int32_t g = int32_t(e->w[2]) - 1;
            // Kinds 0 to 5 are accepted: the host's three and up to three more.
            if (g >= 0 && g < 6) {
                d->genre_popup = g;
                char texte[128] = "";
                menu_get_texte(dlg_get_popup(dlg, I_POPUP), int32_t(e->w[2]), texte, sizeof texte);
                dlg_set_popup_texte(dlg, I_POPUP, texte);
                // The button looks for temporary tables, so it is active for kind 0 alone.
                dlg_enable_item(dlg, I_TEMPORAIRES, g == 0);
                objets_montrer(d, dlg);
            }
            return 1;
        }
        return 0;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_USERS_COCHER: cocher_lignes(d, dlg, I_USERS, 1); r = 1; break;
        case I_USERS_DECOCHER: cocher_lignes(d, dlg, I_USERS, 0); r = 1; break;
        case I_OBJETS_COCHER: cocher_lignes(d, dlg, I_OBJETS, 1); r = 1; break;
        case I_OBJETS_DECOCHER: cocher_lignes(d, dlg, I_OBJETS, 0); r = 1; break;
        case I_TEMPORAIRES: {
            const hote::meta_hote& m = hote::m();
            int32_t n = liste_get_nb(dlg, I_OBJETS);
            for (int32_t l = 0; l < n; ++l) {
                const ddl_objet* o = objet_ligne(d, dlg, l);
                // Highlights the temporary tables and clears the highlight of the other rows,
                // replacing the earlier selection. No check mark changes; the user then applies
                // one of the check buttons to the highlighted rows.
                liste_select(dlg, I_OBJETS, l, o && hote::vrai(d->db, &o->objet, m.table_est_temporaire));
            }
            r = 1;
            break;
        }
        case I_COLONNES_TEMP: basculer(d, dlg, I_COLONNES_TEMP, CIBLE_OPT_COLONNES_TEMP); r = 1; break;
        default:
            break;
        }
        break;
    case EV_DETRUIRE:
        // The menu built by popup_refaire belongs to this page and is released with it.
        if (menu_h m = dlg_get_popup(dlg, I_POPUP)) menu_detruire(m);
        break;
    default:
        break;
    }
    /* The library completes each display too: its own classes, the options of its mode. */
    if (e->w[0] == EV_CREER || e->w[0] == EV_ITEM || e->w[0] == EV_ACTIVER) page_lib(d, 2, dlg, e);
    return r;
}

/* Finishing: the output file, through the save chooser. */
int terminer(void* donnees)
{
    auto d = static_cast<cible_descripteur*>(donnees);
    contexte_module* ctx = hote::ctx();
    std::string titre = hote::liste(LISTE_DDL, DDL_SAUVER_TITRE), nom = hote::liste(LISTE_DDL, DDL_NOM_PROPOSE);
    fic_attr* types = fic_charger_attr2(ctx, nullptr, LISTE_FICHIERS_SQL);
    a_la_sortie liberer([&] { fic_liberer_attr(ctx, types); });
    // Cancelling the chooser or failing to open the file returns 0, so finishing does not go
    // through and no generation starts without an output.
    if (es_ouvrir_avec_fa2(ctx, nullptr, &d->out, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), titre.c_str(), types) != 0)
        return 0;
    ddl_dossier_sortie(d, es_get_nom(&d->out));
    return 1;
}

// Points at a local variable of cible_generer_schema, so it must be null again before that
// function is left. It is set only while the wizard runs.
onglet_descripteur* en_cours = nullptr;

/* Everything a command took, in reverse, on both paths. */
struct commande_garde {
    cible_descripteur* d;
    ~commande_garde()
    {
        // The order counts: the picture, the scope and the types are all reached through the
        // descriptor, so the driver is closed last. Handles are zeroed once released, so nothing
        // run during the closing finds a dead one.
        if (d->image) pixmap_detruire(d->image);
        d->image = 0;
        ddl_portee_liberer(d);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
    }
};

}  // namespace

onglet_descripteur* ddl_assistant_en_cours() { return en_cours; }

// Gives the defaults of page 2 by DBMS, leaving the other bits untouched. For 128 the result is
// headers, owner, physical and default values; for 77 it is headers and default values. Comments,
// lower case and grouping by concept end up off for every DBMS.
void ddl_options_page2(cible_descripteur* d)
{
    int32_t id = d->dbms_id;
    d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_MINUSCULES | CIBLE_OPT_PROPRIETAIRE |
                    CIBLE_OPT_PHYSIQUE | CIBLE_OPT_DEFAUTS | CIBLE_OPT_PAR_CONCEPT);
    if (id != 109) d->options |= CIBLE_OPT_ENTETES;
    if (id == 116 || id == 128) d->options |= CIBLE_OPT_PROPRIETAIRE;
    if (!(id == 74 || (id >= 76 && id <= 79))) d->options |= CIBLE_OPT_PHYSIQUE;
    d->options |= CIBLE_OPT_DEFAUTS;
}

void ddl_options_defaut(cible_descripteur* d)
{
    // A plain assignment, unlike the masks used by the pages: bits left from before,
    // CIBLE_OPT_ASSISTANT included, are dropped.
    d->options = CIBLE_OPT_CREER;
    d->gen_other_pass = 0;
    d->gen_other_ready = 0;
    ddl_options_page2(d);
    /* The library's pages set their own defaults; without windows they see dialog 0.  The
    ** scope's rows exist first, as when page 3 is shown, for a library that hangs lists on them. */
    if (d->user_scope_proc) ddl_portee_construire(d);
    fen_evt e;
    e.w[0] = EV_CREER;
    // The pages run in wizard order with a null dialog, so a library's procedure must cope with a
    // dialog of 0.
    for (int page = 0; page < 3; ++page) page_lib(d, page, 0, &e);
}

void cible_generer_schema(bd_base* base, const ii* schema, fenetre parent)
{
    cible_descripteur* d = cible_pilote_ouvrir(base, schema, 1);
    if (!d) return;
    // Created right after the opening succeeds, so cancelling, finishing and any exception below
    // release the same things.
    commande_garde garde{d};
    contexte_module* ctx = hote::ctx();
    onglet_page pages[3];
    const int32_t ids[3] = {DLG_PAGE_INSTRUCTIONS, DLG_PAGE_OPTIONS, DLG_PAGE_PORTEE};
    const fen_proc procs[3] = {page1, page2, page3};
    const cible_page_proc lib[3] = {d->main_forward_proc, d->forward_option_proc, d->user_scope_proc};
    for (int i = 0; i < 3; ++i) {
        pages[i].dlg_id = ids[i];
        pages[i].proc = procs[i];
        pages[i].ok = terminer;
        pages[i].donnees = d;
        // When the library has a procedure for a page, the dialog is also looked up in the
        // library's module. The number stays the host's, so the library must define its page under
        // that same number.
        pages[i].module = lib[i] ? d->lib_handle : nullptr;
    }
    // A failed load is not fatal. The handle goes into the descriptor only after success, so the
    // guard has no picture to destroy otherwise.
    try {
        erreur_cadre cadre(ctx);
        pixmap_h image = 0;
        pixmap_load(ctx, &image, nullptr, BITMAP_ASSISTANT);
        d->image = image;
    } catch (const erreur_qor&) {
        /* The pages go without their picture. */
    }
    d->appl_lang = 17742;
    // Set before the pages exist. Their creation events change bits through masks, so this one
    // survives until generation.
    d->options = CIBLE_OPT_ASSISTANT;
    onglet_descripteur o;
    o.ctx = ctx;
    o.style = ONGLET_ASSISTANT;
    o.nb_pages = 3;
    o.pages = pages;
    en_cours = &o;
    int fini = 0;
    try {
        fini = onglet_do(&o, parent);
    } catch (...) {
        // Cleared here as well as on the normal path, because the object it points to disappears
        // with this frame.
        en_cours = nullptr;
        throw;
    }
    en_cours = nullptr;
    // On cancel nothing has to be undone by hand; the guard releases the driver and the scope.
    if (!fini) return;
    try {
        ddl_generer(d);
    } catch (...) {
        // A failed generation abandons the output before the error travels on. This happens while
        // the descriptor, which contains the stream, is still open, since the guard runs later.
        es_abandonner(ctx, &d->out);
        throw;
    }
}

void cible_generer_assistant(fen_repres* f)
{
    if (!f || !f->base) return;
    cible_generer_schema(f->base, &f->repres, f->fenetre);
}

// Generates without windows and answers 0 on success, 1 on failure. An error of the erreur_qor
// type is reported and turned into 1; other exceptions leave the function.
int ddl_generer_fichier(bd_base* base, const ii* schema, const char* chemin, uint32_t options)
{
    // The previous mode is put back rather than simply switched off, so a caller already in batch
    // mode stays in it. The guard stands outside the try block, so errors are still reported in
    // batch mode.
    int avant = cible_est_mode_lot();
    cible_mode_lot(1);
    a_la_sortie remettre([&] { cible_mode_lot(avant); });
    contexte_module* ctx = hote::ctx();
    cible_descripteur* d = nullptr;
    try {
        erreur_cadre cadre(ctx);
        d = cible_pilote_ouvrir(base, schema, 1);
        if (!d) return 1;
        // Lives inside the try block: the driver is already closed when the handler below runs,
        // which therefore must not use d.
        commande_garde garde{d};
        ddl_options_defaut(d);
        // A nonzero value replaces the whole set, including what the library's pages chose; it
        // must then contain the create or drop bit itself. Zero keeps the defaults. The defaults
        // are computed in both cases, because that step also prepares the scope and the library's
        // own state.
        if (options) d->options = options;
        if (es_ouvrir2(ctx, nullptr, &d->out, ES_FICHIER, 0, chemin, nullptr) != 0) {
            hote::message(std::string(chemin) + ": " + hote::liste(LISTE_DDL, DDL_NON_ECRIT));
            return 1;
        }
        ddl_dossier_sortie(d, es_get_nom(&d->out));
        // The sense is inverted: a true result from the writer becomes the success code 0.
        return ddl_generer_ecrire(d) ? 0 : 1;
    } catch (const erreur_qor& e) {
        erreur_rapporter(ctx, e.code, e.a.c_str(), e.b.c_str());
        return 1;
    }
}
