/*
** modeller/targethost/commands/extraction_dlg.cpp  --  Build Database Extraction File: the command and its dialogs
**
** The user picks the target system (21686), then what to extract, the
** database and the owners (21676), the owners optionally chosen from the
** live connection (21678 "Scope"); the library's script writer does the
** rest.  Owners typed by hand become the scope as they stand: the WHERE
** builder quotes them, so a name cannot change the script's queries.
**
** Interface (cible_reverse.h):  extraction_build_dlg, portee_dlg
** Interface (voisins_commandes.h):  cible_extraction_dlg
** Calls:  rev_lib_charger, extraction_script_dlg, portee_*
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Items of 21676 "Build Extract Script". */
enum : int32_t { I_GENRES = 5, I_BASE = 7, I_USERS = 9, I_PORTEE = 10, I_BUILD = 1, I_ANNULER = 2 };
/* Items of 21678 "Scope". */
enum : int32_t { S_USERS = 5, S_USERS_TOUS = 6, S_POPUP = 7, S_OBJETS = 8, S_OBJETS_TOUS = 9 };
/* Items of 21686 "Build Extract Script" (the target). */
enum : int32_t { C_POPUP = 5, C_GROUPE_CASSANDRA = 6, C_ESPACE_LIBELLE = 7, C_ESPACE = 8 };

// Strips blanks and tabs at both ends and keeps those inside, so " MY USER\t" gives "MY USER". A
// text of nothing but blanks returns early: substr from npos would throw.
std::string rogner(std::string t)
{
    size_t a = t.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

// Compares byte by byte. The cast to unsigned char is needed because tolower is undefined for a
// negative char, which a non-ASCII byte can be.
bool egaux_sans_casse(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Lives on the stack of extraction_build_dlg; the modal dialog holds only a pointer to it. Row l
// of the kinds list stands for genres[l], and fait becomes 1 only through the Build button.
struct etat_build {
    cible_descripteur* d;
    std::vector<int32_t> genres;
    int fait;
};

// Gives the kinds to list, in increasing order: a kind needs its bit in genres_offerts and a word
// to show. Since kinds are skipped, a row number is not a kind: with kinds 0, 2 and 5 kept, row 1
// is kind 2.
std::vector<int32_t> genres_extraits(cible_descripteur* d)
{
    std::vector<int32_t> g;
    for (int32_t k = 0; k < CIBLE_NB_TYPES; ++k) {
        char mot[241] = "";
        if (!(d->rev.genres_offerts & cible_bit(k))) continue;
        cible_mot_objet(d, mot, sizeof mot, k, 0);
        if (mot[0]) g.push_back(k);
    }
    return g;
}

// Joins the nom of the checked owners with commas, the form that proprietaires_depuis_texte
// splits. With HR and OPS checked and SALES unchecked it gives "HR,OPS"; without a list it gives
// an empty text.
std::string proprietaires_choisis(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    std::string r;
    uint32_t n = d->owner_scope ? vec_get_nb(ctx, d->owner_scope) : 0;
    for (uint32_t i = 0; i < n; i++) {
        auto p = static_cast<const portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, i));
        if (!p->selectionne) continue;
        if (!r.empty()) r += ",";
        r += p->nom;
    }
    return r;
}

// Build needs both a database and some owner text. This runs again after whatever may change
// either field: creation, the scope dialog and any item event without a case of its own.
void build_boutons(fenetre dlg)
{
    dlg_enable_item(dlg, I_BUILD, !dlg_libelle(dlg, I_BASE).empty() && !dlg_libelle(dlg, I_USERS).empty());
}

/* Without an owner list, the owners typed in "Users :" become the scope. */
void proprietaires_depuis_texte(cible_descripteur* d, const std::string& texte)
{
    contexte_module* ctx = hote::ctx();
    // Creates the list in the descriptor itself, so from here on owner_scope is set, even if the
    // text yields no owner.
    vec_allouer(ctx, &d->owner_scope, 0, sizeof(portee_proprietaire), 0, 0);
    // A driver length from 1 to 127 is taken as it is; zero, negative or larger values fall back
    // to 128. So 30 stays 30, and 200 becomes 128.
    size_t n = d->max_owner_len > 0 && d->max_owner_len < 128 ? size_t(d->max_owner_len) : 128;
    std::string defaut = d->user_expr ? d->user_expr : "";
    size_t debut = 0;
    for (;;) {
        // Cuts at each comma and drops empty pieces: "HR, ,OPS" gives HR and OPS. After a trailing
        // comma debut equals the text's size, which substr accepts and answers with an empty
        // piece.
        size_t v = texte.find(',', debut);
        std::string nom = rogner(texte.substr(debut, v == std::string::npos ? std::string::npos : v - debut));
        if (!nom.empty()) {
            portee_proprietaire p{};
            p.selectionne = 1;
            /* The length is the driver's, in characters; the row's fields hold bytes, and keep whole characters. */
            if (!egaux_sans_casse(nom, defaut)) str_ncpy(ctx, p.nom, hote::premiers(nom, n).c_str(), sizeof p.nom);
            // The displayed name is filled for every owner, also for the one equal to user_expr,
            // whose nom stays empty from the zeroed row. The dialog's list falls back on this
            // field's companion only when this one is empty.
            str_ncpy(ctx, p.nom_affiche, nom.c_str(), sizeof p.nom_affiche);
            vec_inserer(ctx, d->owner_scope, -1, &p);
        }
        if (v == std::string::npos) break;
        debut = v + 1;
    }
}

// Drives the Build dialog. The kinds and their check marks are kept in e->genres and
// d->rev.genres, and the list asks for its rows through EV_LISTE_TEXTES, so the dialog keeps no
// second copy of them.
int proc_build(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_build*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    cible_descripteur* d = e->d;
    switch (ev->w[0]) {
    case EV_CREER:
        // The kinds come before the row count: the list's size and the meaning of each row both
        // depend on them.
        e->genres = genres_extraits(d);
        liste_has_check(dlg, I_GENRES, 1);
        liste_set(dlg, I_GENRES, int32_t(e->genres.size()));
        dlg_set_libelle(dlg, I_BASE, d->database_name);
        dlg_set_libelle(dlg, I_USERS, d->user_expr ? d->user_expr : "");
        // The scope dialog reads owners from the live connection, so its button is off without
        // one; the owners can still be typed.
        dlg_enable_item(dlg, I_PORTEE, cible_est_connecte());
        build_boutons(dlg);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, I_GENRES, 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_GENRES, 20, 200, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(ev->w[2]);
        if (l < 0 || size_t(l) >= e->genres.size()) return 1;
        char mot[241] = "";
        cible_mot_objet(d, mot, sizeof mot, e->genres[size_t(l)], 0);
        // Cells are added in column order: the check mark for the first column, then the word for
        // the second.
        liste_add_text_bool(dlg, I_GENRES, (d->rev.genres & cible_bit(e->genres[size_t(l)])) != 0);
        liste_add_text_str(dlg, I_GENRES, mot);
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t l = int32_t(ev->w[2]);
        if (ev->w[1] != I_GENRES || ev->w[3] != 0 || l < 0 || size_t(l) >= e->genres.size()) return 0;
        // The exclusive or flips the kind's bit and no other, so a second click restores it. The
        // tests above limit this to the check column and to rows that have a kind.
        d->rev.genres ^= cible_bit(e->genres[size_t(l)]);
        liste_invalide(dlg, I_GENRES, l);
        return 1;
    }
    case EV_ITEM:
        switch (ev->w[1]) {
        case I_PORTEE:
            /* The scope dialog changes the owners as it goes, so what it leaves is shown even after a close. */
            portee_dlg(d, dlg);
            // Without an owner list the field is left alone, which keeps what the user typed.
            if (d->owner_scope) dlg_set_libelle(dlg, I_USERS, proprietaires_choisis(d).c_str());
            build_boutons(dlg);
            return 1;
        case I_BUILD: {
            std::string base = dlg_libelle(dlg, I_BASE);
            std::strncpy(d->database_name, base.c_str(), sizeof d->database_name - 1);
            portee_compacter(d);
            // The typed owners count only if no list remains after compacting; an existing list
            // takes precedence over the field's text.
            if (!d->owner_scope) proprietaires_depuis_texte(d, dlg_libelle(dlg, I_USERS));
            if (d->gen_extract_script) d->gen_extract_script(d);
            e->fait = 1;
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        case I_ANNULER:
            // The flag tells the callers that share the descriptor of the cancel; fait stays 0, so
            // extraction_build_dlg returns 0 as well.
            d->options |= CIBLE_OPT_ANNULE;
            dlg_terminer(dlg);
            return 1;
        default:
            // Other items, the two text fields among them, land here, and Build follows their
            // content. Returning 0 leaves the event to its usual handling.
            build_boutons(dlg);
            return 0;
        }
    default:
        return 0;
    }
}

/* ---- 21678 "Scope" ---- */

struct etat_portee {
    cible_descripteur* d;
    // The kind of object shown, 0 to 2: the popup's item number less one.
    int32_t genre;
    int ok;
};

uint32_t nb_proprietaires(cible_descripteur* d) { return d->owner_scope ? vec_get_nb(hote::ctx(), d->owner_scope) : 0; }

// Objects can be shown for one owner only: with no row highlighted, or several, the result is 0.
// The highlighted row's number is also the owner's index in owner_scope. Highlighting is separate
// from the check mark, which is the selectionne field.
hmem objets_de(etat_portee* e, fenetre dlg)
{
    if (liste_get_nb_select(dlg, S_USERS) != 1) return 0;
    int32_t u = liste_get_suivant(dlg, S_USERS, -1);
    return u < 0 ? 0 : portee_objets_lire(e->d, uint32_t(u), e->genre);
}

// The list is invalidated even when the count stays the same: two owners with 12 tables each still
// have different names to draw.
void objets_montrer(etat_portee* e, fenetre dlg)
{
    hmem o = objets_de(e, dlg);
    liste_set(dlg, S_OBJETS, o ? int32_t(vec_get_nb(hote::ctx(), o)) : 0);
    liste_invalide(dlg, S_OBJETS);
}

// Drives the Scope dialog. Check marks are written straight into the owner and object rows, with
// no working copy, so closing without OK does not undo them. The highlighted owner and e->genre
// together decide what the second list shows.
int proc_portee(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_portee*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    cible_descripteur* d = e->d;
    contexte_module* ctx = hote::ctx();
    switch (ev->w[0]) {
    case EV_CREER: {
        // The owners must be read first, as the row count and the initial highlight below rely on
        // them.
        portee_proprietaires_lire(d);
        liste_has_check(dlg, S_USERS, 1);
        liste_has_check(dlg, S_OBJETS, 1);
        liste_set(dlg, S_USERS, int32_t(nb_proprietaires(d)));
        menu_h m = 0, modele = 0;
        // The popup gets a menu of its own, with texts copied from the MENU_GENRES model. The
        // model can then be destroyed here, while this menu lasts until EV_DETRUIRE.
        menu_creer_avec_texte(ctx, &m, "", 0);
        menu_get(ctx, &modele, nullptr, MENU_GENRES);
        // Only 1 or 2 restricts the popup; 0, negative values and anything from 3 up give three
        // kinds.
        int32_t nb = d->nb_scope_names > 0 && d->nb_scope_names < 3 ? d->nb_scope_names : 3;
        for (int32_t k = 0; k < nb; k++) {
            char t[128] = "";
            if (modele) menu_get_texte(modele, k + 1, t, sizeof t);
            menu_ajouter(m, -1, k + 1, MENU_ITEM, 0, t);
        }
        char premier[128] = "";
        if (modele) {
            menu_get_texte(modele, 1, premier, sizeof premier);
            menu_detruire(modele);
        }
        dlg_set_popup(dlg, S_POPUP, m);
        dlg_set_popup_texte(dlg, S_POPUP, premier);
        /* The owner selected at first (the connected user) is the row whose objects show. */
        for (uint32_t i = 0; i < nb_proprietaires(d); i++)
            if (static_cast<const portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, i))->selectionne) {
                // Only the first checked owner is highlighted, because objets_de wants exactly
                // one. If none is checked, the objects list starts empty.
                liste_select(dlg, S_USERS, int32_t(i), 1);
                break;
            }
        objets_montrer(e, dlg);
        return 1;
    }
    case EV_LISTE_COLONNES:
        // Both lists have the same two columns; the event says which list is asking.
        liste_add_column(dlg, int32_t(ev->w[1]), 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, int32_t(ev->w[1]), 20, 200, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(ev->w[2]);
        if (l < 0) return 1;
        if (ev->w[1] == S_USERS && uint32_t(l) < nb_proprietaires(d)) {
            auto p = static_cast<const portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, uint32_t(l)));
            liste_add_text_bool(dlg, S_USERS, p->selectionne);
            liste_add_text_str(dlg, S_USERS, p->nom_affiche[0] ? p->nom_affiche : p->nom);
        } else if (ev->w[1] == S_OBJETS) {
            // The object list is looked up again for each row, so it follows the current highlight
            // and kind instead of a handle that may be out of date.
            hmem o = objets_de(e, dlg);
            if (!o || uint32_t(l) >= vec_get_nb(ctx, o)) return 1;
            auto x = static_cast<const portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)));
            liste_add_text_bool(dlg, S_OBJETS, x->selectionne);
            liste_add_text_str(dlg, S_OBJETS, x->nom);
        }
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t l = int32_t(ev->w[2]);
        if (ev->w[3] != 0 || l < 0) return 0;
        if (ev->w[1] == S_USERS && uint32_t(l) < nb_proprietaires(d)) {
            auto p = static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, uint32_t(l)));
            p->selectionne = !p->selectionne;
        } else if (hmem o = objets_de(e, dlg); ev->w[1] == S_OBJETS && o && uint32_t(l) < vec_get_nb(ctx, o)) {
            auto x = static_cast<portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)));
            x->selectionne = !x->selectionne;
        } else {
            return 0;
        }
        liste_invalide(dlg, int32_t(ev->w[1]), l);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (ev->w[1] == S_USERS) objets_montrer(e, dlg);
        return 1;
    case EV_POPUP_COMMANDE:
        if (ev->w[1] != S_POPUP) return 0;
        // Item numbers start at 1 and kinds at 0: item 2 gives kind 1, and its text is read back
        // as item g + 1. Numbers outside the three kinds change nothing.
        if (int32_t g = int32_t(ev->w[2]) - 1; g >= 0 && g <= 2) {
            e->genre = g;
            /* The popup shows the kind whose objects are listed. */
            char t[128] = "";
            menu_get_texte(dlg_get_popup(dlg, S_POPUP), g + 1, t, sizeof t);
            dlg_set_popup_texte(dlg, S_POPUP, t);
            objets_montrer(e, dlg);
        }
        return 1;
    case EV_ITEM:
        switch (ev->w[1]) {
        case S_USERS_TOUS:
        case S_OBJETS_TOUS: {
            // Each checkbox acts on the highlighted rows of its own list and gives them all its
            // new state, rather than flipping them one by one. Object rows are changed only while
            // a single owner is highlighted; otherwise o is 0.
            int32_t liste = ev->w[1] == S_USERS_TOUS ? S_USERS : S_OBJETS;
            int etat = dlg_get_porte(dlg, int32_t(ev->w[1]));
            hmem o = liste == S_OBJETS ? objets_de(e, dlg) : 0;
            for (int32_t l = liste_get_suivant(dlg, liste, -1); l >= 0; l = liste_get_suivant(dlg, liste, l)) {
                if (liste == S_USERS && uint32_t(l) < nb_proprietaires(d))
                    static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, uint32_t(l)))->selectionne = etat;
                else if (o && uint32_t(l) < vec_get_nb(ctx, o))
                    static_cast<portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)))->selectionne = etat;
            }
            liste_invalide(dlg, liste);
            return 1;
        }
        case 1:
            // Set by OK alone; portee_dlg takes any other way out as a cancel.
            e->ok = 1;
            dlg_terminer_code(dlg, 0);
            return 1;
        default:
            return 0;
        }
    case EV_DETRUIRE:
        if (menu_h m = dlg_get_popup(dlg, S_POPUP)) menu_detruire(m);
        return 0;
    default:
        return 0;
    }
}

/* ---- 21686: the target of the command ---- */

bool cible_proposee(const cible_catalogue_entree& e)
{
    // A catalogue entry without a library name is never offered, whatever its id. Otherwise it
    // needs one of the listed ids or the accepted root id.
    if (!e.dll[0]) return false;
    for (int32_t id : {26, 27, 49, 60, 116})
        if (e.id == id) return true;
    return e.id_racine == 55;
}

struct etat_cible {
    // Stays -1 until a target is picked, and is then the catalogue id.
    int32_t id;
    std::string espace;
};

// Shows the keyspace items only for a target whose name contains "Cassandra". An id of zero or
// less, such as the initial -1, is not looked up and hides them.
void espace_montrer(fenetre dlg, int32_t id)
{
    char nom[50] = "", version[50] = "";
    bool cassandra = id > 0 && cible_nom_version(id, nom, version) && std::strstr(nom, "Cassandra");
    for (int32_t i : {C_GROUPE_CASSANDRA, C_ESPACE_LIBELLE, C_ESPACE}) dlg_montrer_item(dlg, i, cassandra);
}

int proc_cible(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_cible*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    contexte_module* ctx = hote::ctx();
    switch (ev->w[0]) {
    case EV_CREER: {
        menu_h m = 0;
        menu_creer_avec_texte(ctx, &m, "", 0);
        hmem catalogue = cibles_parcourir();
        uint32_t n = catalogue ? vec_get_nb(ctx, catalogue) : 0;
        for (uint32_t i = 0; i < n; ++i) {
            auto c = static_cast<const cible_catalogue_entree*>(vec_get_ptr(ctx, catalogue, i));
            // The catalogue id serves as the menu item's number, so the popup's command event
            // delivers the target id directly and no table from row to id is needed.
            if (cible_proposee(*c)) menu_ajouter(m, -1, c->id, MENU_ITEM, 0, (std::string(c->nom) + " " + c->version).c_str());
        }
        dlg_set_popup(dlg, C_POPUP, m);
        dlg_set_popup_texte(dlg, C_POPUP, hote::liste(LISTE_CIBLES, 0).c_str());
        espace_montrer(dlg, -1);
        // OK stays disabled until a target is picked. If the catalogue is missing, the menu is
        // empty and OK never becomes available.
        dlg_enable_item(dlg, 1, 0);
        return 1;
    }
    case EV_POPUP_COMMANDE:
        if (ev->w[1] != C_POPUP) return 0;
        e->id = int32_t(ev->w[2]);
        {
            char t[128] = "";
            menu_get_texte(dlg_get_popup(dlg, C_POPUP), e->id, t, sizeof t);
            dlg_set_popup_texte(dlg, C_POPUP, t);
        }
        espace_montrer(dlg, e->id);
        dlg_enable_item(dlg, 1, 1);
        return 1;
    case EV_ITEM:
        if (ev->w[1] == 1) {
            /* A keyspace typed for a Cassandra target, which the user then left, is no database name. */
            e->espace = dlg_est_montre_item(dlg, C_ESPACE) ? dlg_libelle(dlg, C_ESPACE) : "";
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    case EV_DETRUIRE:
        if (menu_h m = dlg_get_popup(dlg, C_POPUP)) menu_detruire(m);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// The dialog is given the pointer's bytes, not the structure: hence the address of adresse and its
// size, and the cast in proc_build. The structure can live on this stack because the modal call
// returns only once the dialog has ended. Returns 1 after Build, 0 otherwise.
int extraction_build_dlg(cible_descripteur* d)
{
    etat_build e{d, {}, 0};
    etat_build* adresse = &e;
    fenetre dlg = 0;
    dlg_creer2(hote::ctx(), &dlg, 0, nullptr, DLG_EXTRACTION, DLG_MODAL, proc_build, sizeof adresse, &adresse);
    return e.fait;
}

// Opens on kind 0. Any end but OK sets the cancel flag in the options and returns 0, while check
// marks already changed remain.
int portee_dlg(cible_descripteur* d, fenetre parent)
{
    etat_portee e{d, 0, 0};
    etat_portee* adresse = &e;
    fenetre dlg = 0;
    dlg_creer2(hote::ctx(), &dlg, parent, nullptr, DLG_PORTEE, DLG_MODAL, proc_portee, sizeof adresse, &adresse);
    if (!e.ok) d->options |= CIBLE_OPT_ANNULE;
    return e.ok;
}

// Runs the command from end to end: pick a target, load its library, prepare the descriptor, then
// hand over to extraction_script_dlg. Each early return leaves the later steps undone.
void cible_extraction_dlg()
{
    hote::m_rafraichir();
    etat_cible e{-1, {}};
    etat_cible* adresse = &e;
    fenetre dlg = 0;
    // Both tests are needed: e.id is set as soon as a target is picked, before OK, so a user who
    // picks and then cancels is caught by the dialog's code, which is 0 for OK.
    if (dlg_creer2(hote::ctx(), &dlg, 0, nullptr, DLG_EXTRACTION_CIBLE, DLG_MODAL, proc_cible, sizeof adresse, &adresse)
            != 0
        || e.id < 0)
        return;
    /* The NoSQL library takes the keyspace when it is loaded: its converter reads nothing else. */
    cible_descripteur* d = rev_lib_charger(e.id, e.espace.c_str());
    if (!d) return;
    // Placed after the null test so that every later return, and an exception too, releases the
    // descriptor. The scope goes first because it hangs on d, which the driver's closing ends.
    a_la_sortie fermer([&] {
        portee_liberer(d);
        cible_pilote_fermer(d);
    });
    /* The keyspace of a Cassandra target goes where the database name of the others does. */
    if (!e.espace.empty()) std::strncpy(d->database_name, e.espace.c_str(), sizeof d->database_name - 1);
    d->options |= 0x18000;
    // A library without a script writer has nothing to offer this command; the guard above still
    // closes it.
    if (!d->gen_extract_script) return;
    d->options |= CIBLE_OPT_EXTRACTION;
    // The connection's current database only fills an empty name, so a typed keyspace keeps its
    // place.
    if (cible_est_connecte() && !d->database_name[0])
        std::strncpy(d->database_name, cible_connexion().base_courante, sizeof d->database_name - 1);
    extraction_script_dlg(d, 0);
}
