/*
** modeller/targethost/commands/rev_assistant.cpp  --  Target System Plug-In > Reverse Engineering: the two wizards
**
** The first part chooses the source (the live connection or an extraction
** file), the target system whose library reads it, and the destination;
** it lets the user on only once the library accepted the source.  The
** second part chooses the kinds of objects, the options and, for a live
** source, the owners and objects; "Back" from it starts the first part
** again with the same record, so the choices made there stay.  The run
** itself (cible_reverse_executer) starts once the wizard has closed.
**
** Interface (cible_reverse.h):  cible_reverse_assistant, rev_assistant_en_cours
** Interface (voisins_commandes.h):  cible_reverse_assistant(fen_repres*)
** Calls:  onglet_do, rev_lib_charger, extraction_script_dlg, extraction_entete_lire,
**         cible_connexion_dlg_executer, portee_*, cible_reverse_executer
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/* Items of the first part (21671). */
enum : int32_t {
    // The source and destination values are the item numbers of their radio buttons, so the item
    // number in an event is stored in r->source or r->destination as it comes, and dlg_set_choix
    // takes the stored value back unchanged.
    I_CIBLE = 4, I_CONNEXION = REV_SRC_CONNEXION, I_FICHIER = REV_SRC_FICHIER, I_OUVRIR = 7, I_CONNECTER = 8,
    I_ETAT = 9, I_BASE = 10, I_NOM_FICHIER = 11, I_NOUVEAU = REV_DEST_NOUVEAU, I_COURANT = REV_DEST_COURANT,
    I_AIDE = 30, I_IMAGE = 40,
};
/* Items of the second part: kinds (21674), options (21683), scope (21675). */
enum : int32_t {
    // Numbers repeat from page to page: 5 is both I_PROPRIETAIRE and I_USERS, and 11 both I_GENRES
    // and I_OBJETS. A constant therefore has meaning only in the procedure of its own page.
    I_GENRES = 11, I_COCHER = 12, I_DECOCHER = 13,
    I_PROPRIETAIRE = 5, I_ALIAS = 6, I_GRAPHIQUE = 7, I_DEFAUT = 21,
    I_USERS = 5, I_USERS_COCHER = 8, I_USERS_DECOCHER = 9, I_POPUP = 10, I_OBJETS = 11, I_OBJETS_COCHER = 14,
    I_OBJETS_DECOCHER = 15, I_TITRE_USERS = 17, I_COMPTE = 18,
};

// Points to a local of premiere_partie or seconde_partie while onglet_do runs, and is null
// otherwise. Nobody may keep it beyond that call.
onglet_descripteur* en_cours = nullptr;

// Reads the record from page 0 whatever page asks; this works because each part gives the same
// record to all its pages. The result is null while the dialog has no descriptor.
rev_assistant_rec* rec_de(fenetre dlg)
{
    auto o = reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0));
    return o ? static_cast<rev_assistant_rec*>(o->pages[0].donnees) : nullptr;
}
onglet_descripteur* onglet_de(fenetre dlg) { return reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0)); }

// Does nothing while the wizard window is not yet known. Each page calls it again from EV_ACTIVER,
// since the state of the buttons depends on the page shown.
void boutons(fenetre dlg, int precedent, int suivant, int ok)
{
    onglet_descripteur* o = onglet_de(dlg);
    if (o && o->assistant) wizard_enable_buttons(o->assistant, precedent, suivant, 1, ok);
}

void image_dessiner(rev_assistant_rec* r, fen_evt* e)
{
    if (e->w[1] != I_IMAGE || !r->image) return;
    point taille;
    pixmap_get_taille(r->image, &taille);
    rect x{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[3]) + taille.x, int32_t(e->w[4]) + taille.y};
    pixmap_dessiner(port_h(e->w[2]), r->image, &x);
}

// The scope lists are released while the descriptor still exists, then the library is closed. With
// no library it returns at once, so callers may call it freely before a load or at the end.
void driver_fermer(rev_assistant_rec* r)
{
    if (!r->d) return;
    portee_liberer(r->d);
    cible_pilote_fermer(r->d);
    r->d = nullptr;
    r->source_valide = 0;
}

std::string fichier_aide(const rev_assistant_rec* r) { return hote::fichier_aide(r->aide_chm, r->aide_htm); }

/* ---- first part ---- */

void premiere_montrer(rev_assistant_rec* r, fenetre dlg)
{
    bool connexion = r->source == REV_SRC_CONNEXION;
    dlg_set_choix(dlg, I_CONNEXION, I_FICHIER, r->source);
    dlg_set_choix(dlg, I_NOUVEAU, I_COURANT, r->destination);
    dlg_enable_item(dlg, I_OUVRIR, !connexion);
    dlg_enable_item(dlg, I_CONNECTER, connexion);
    std::string etat, base;
    if (connexion) {
        // Entry 0 is the text for an open connection and entry 1 the one for none; entry 2 below
        // stands in for the database name when there is no connection or its name is empty.
        etat = hote::liste(LISTE_CONNEXION, cible_est_connecte() ? 0 : 1);
        base = cible_est_connecte() && cible_connexion().base_courante[0] ? cible_connexion().base_courante
                                                                        : hote::liste(LISTE_CONNEXION, 2);
    } else {
        base = r->base;
    }
    dlg_set_libelle(dlg, I_ETAT, etat.c_str());
    dlg_set_libelle(dlg, I_BASE, base.c_str());
    dlg_set_libelle(dlg, I_NOM_FICHIER, connexion ? "" : r->fichier);
    std::string texte;
    // The popup shows the library really loaded, not the target picked: after a failed load r->d
    // is null and the text falls back to entry 0 of the list.
    if (r->d) {
        char nom[50] = "", version[50] = "";
        cible_nom_version(r->d->dbms_id, nom, version);
        texte = std::string(nom) + " " + version;
    } else {
        texte = hote::liste(LISTE_CIBLES, 0);
    }
    dlg_set_popup_texte(dlg, I_CIBLE, texte.c_str());
    dlg_enable_item(dlg, I_AIDE, r->d && !fichier_aide(r).empty());
    // The first part has a single page, so neither Back nor Next applies. Only the final button
    // can lead on, and it needs both a loaded library and an accepted source.
    boutons(dlg, 0, 0, r->source_valide && r->d);
}

/* Loads the library for the source: the target picked, else the one the connection library names. */
void charger(rev_assistant_rec* r)
{
    // The old library goes first, so each early return below leaves r->d null and the user cannot
    // go on with a library that belongs to another source.
    driver_fermer(r);
    bool connexion = r->source == REV_SRC_CONNEXION;
    if (connexion && !cible_est_connecte()) return;
    if (!connexion && !es_est_ouvert(&r->flux)) return;
    // A target from the popup or from a file header wins. Without one, a live source asks the
    // connection library for its id, while a file source stays at -1 and loads nothing.
    int32_t id = r->id_choisi ? r->id_cible : -1;
    if (id < 0 && connexion) id = conn_lib_init();
    if (id < 0) return;
    cible_descripteur* d = rev_lib_charger(id);
    if (!d) {
        // A live connection that no library can read is dropped, so the page then shows the state
        // without a connection.
        if (connexion) cible_deconnecter();
        return;
    }
    r->d = d;
    // This is an assignment, not an addition: the other option bits start from zero here.
    // CIBLE_OPT_REV_COURANT is added by premiere_suivant and the page options by options_defaut.
    d->options = connexion ? uint32_t(CIBLE_OPT_LIVE) : 0;
    if (connexion) {
        std::strncpy(d->database_name, cible_connexion().base_courante, sizeof d->database_name - 1);
    } else {
        // The library reads straight from the stream inside the record, so the record must stay in
        // place and the stream open until driver_fermer has run.
        d->rev.entree = &r->flux;
        // The length copied is that of the target field, so r->base and r->version must be at
        // least as large as the fields they fill.
        std::memcpy(d->database_name, r->base, sizeof d->database_name);
        std::memcpy(d->rev_version, r->version, sizeof d->rev_version);
    }
    // The help names are copied into the record because fichier_aide works from the record alone.
    // They outlast the library, which is why premiere_montrer also tests r->d before enabling the
    // help button.
    std::memcpy(r->aide_htm, d->aide_htm, sizeof r->aide_htm);
    std::memcpy(r->aide_chm, d->aide_chm, sizeof r->aide_chm);
    int32_t source = 0;
    // The source counts as accepted only if the call sets this variable to something other than
    // zero.
    extraction_script_dlg(d, 0, &source);
    r->source_valide = source;
}

void fichier_ouvrir(rev_assistant_rec* r)
{
    contexte_module* ctx = hote::ctx();
    // The library holds a pointer to r->flux, so it is closed before the stream is abandoned and
    // replaced. If no new file is then opened, the record is left with neither file nor library.
    driver_fermer(r);
    if (es_est_ouvert(&r->flux)) es_abandonner(ctx, &r->flux);
    r->flux = es_flux{};
    r->base[0] = r->fichier[0] = r->version[0] = 0;
    std::string titre = hote::liste(LISTE_DDL, DDL_REV_FICHIER);
    if (es_ouvrir2(ctx, nullptr, &r->flux, ES_FICHIER, ES_F_LIRE | ES_F_DEMANDER, nullptr, titre.c_str()) != 0) return;
    extraction_entete e{};
    // The header is checked before anything is copied to the record. A file without a readable
    // header is reported and given up, and the emptied stream makes a later charger return early.
    if (!extraction_entete_lire(&e, &r->flux)) {
        hote::message(hote::liste(LISTE_SOURCE, 0), 3);
        es_abandonner(ctx, &r->flux);
        r->flux = es_flux{};
        return;
    }
    std::strncpy(r->fichier, es_get_nom(&r->flux), sizeof r->fichier - 1);
    std::memcpy(r->base, e.database, sizeof r->base);
    std::memcpy(r->version, e.version, sizeof r->version);
    // The target named in the header replaces an earlier pick from the popup; the user may still
    // choose another afterwards, which reloads the library on the same stream.
    r->id_cible = std::atoi(e.dbms_id);
    r->id_choisi = 1;
    charger(r);
}

void popup_remplir(fenetre dlg)
{
    contexte_module* ctx = hote::ctx();
    menu_h m = 0;
    menu_creer_avec_texte(ctx, &m, "", 0);
    hmem catalogue = cibles_parcourir();
    uint32_t n = catalogue ? vec_get_nb(ctx, catalogue) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        auto e = static_cast<const cible_catalogue_entree*>(vec_get_ptr(ctx, catalogue, i));
        // Targets with no library name cannot be loaded, so they are not offered. The target id
        // serves as menu id and comes back in w[2] of EV_POPUP_COMMANDE.
        if (!e->dll[0]) continue;
        menu_ajouter(m, -1, e->id, MENU_ITEM, 0, (std::string(e->nom) + " " + e->version).c_str());
    }
    dlg_set_popup(dlg, I_CIBLE, m);
}

/* "Next" of the first part: the destination decides whether the second part may follow. */
int premiere_suivant(void* donnees)
{
    auto r = static_cast<rev_assistant_rec*>(donnees);
    if (!r->d || !r->source_valide) return 0;
    cible_descripteur* d = r->d;
    // The library stays loaded when the user comes back from the second part, so the bit may
    // remain from an earlier pass and must go before the destination is looked at again.
    d->options &= ~uint32_t(CIBLE_OPT_REV_COURANT);
    if (r->destination == REV_DEST_NOUVEAU) return 1;
    if (!r->db || ii_est_nul(&r->schema)) {
        hote::message(hote::liste(LISTE_CONNEXION, 5), 3);
        return 0;
    }
    ii projet{}, sgbd{};
    // The project is optional: the result is not tested and projet stays null if the join finds
    // nothing. The target system joined below is required and must have the same id as the loaded
    // library.
    hote::joindre(r->db, &r->schema, hote::attr("repres_velq", "le_projet"), &projet);
    if (!hote::joindre(r->db, &r->schema, hote::attr("repres_velq", "le_sgbd"), &sgbd)
        || int32_t(hote::entier(r->db, &sgbd, hote::attr("sgbd", "id"))) != d->dbms_id) {
        hote::message(hote::liste(LISTE_CONNEXION, 4), 3);
        return 0;
    }
    // The existing database, schema, project and target are handed to the library only after all
    // the checks, together with the bit that announces them.
    d->phys_db = r->db;
    d->phys_schema_ii = r->schema;
    d->phys_project_ii = projet;
    d->phys_target_ii = sgbd;
    d->options |= CIBLE_OPT_REV_COURANT;
    return 1;
}

int premiere(fenetre dlg, fen_evt* e)
{
    rev_assistant_rec* r = rec_de(dlg);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // The menu must be in place before premiere_montrer writes the text of the popup. It
        // belongs to the page and is destroyed in EV_DETRUIRE.
        popup_remplir(dlg);
        dlg_enable_item(dlg, I_COURANT, r->db && !ii_est_nul(&r->schema));
        premiere_montrer(r, dlg);
        return 1;
    case EV_ACTIVER:
        premiere_montrer(r, dlg);
        return 1;
    case EV_ITEM_DESSINER:
        image_dessiner(r, e);
        return 1;
    case EV_POPUP_COMMANDE:
        if (e->w[1] != I_CIBLE) return 0;
        r->id_cible = int32_t(e->w[2]);
        r->id_choisi = 1;
        charger(r);
        premiere_montrer(r, dlg);
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_CONNEXION:
        case I_FICHIER:
            // A click on the source already chosen does not reload, so a library and its accepted
            // source are kept. A real change closes the library and tries the other source at
            // once.
            if (r->source != int32_t(e->w[1])) {
                r->source = int32_t(e->w[1]);
                charger(r);
            }
            premiere_montrer(r, dlg);
            return 1;
        case I_NOUVEAU:
        case I_COURANT:
            r->destination = int32_t(e->w[1]);
            premiere_montrer(r, dlg);
            return 1;
        case I_OUVRIR:
            fichier_ouvrir(r);
            premiere_montrer(r, dlg);
            return 1;
        case I_AIDE:
            if (std::string f = fichier_aide(r); !f.empty()) shell_ouvrir(f.c_str());
            return 1;
        case I_CONNECTER:
            // The connection dialog runs in either case. A successful return loads the library; if
            // it returns zero, loading is still tried when a connection is open and no library is
            // loaded.
            if (cible_connexion_dlg_executer(0) || (cible_est_connecte() && !r->d)) charger(r);
            premiere_montrer(r, dlg);
            return 1;
        default:
            return 0;
        }
    case EV_DETRUIRE:
        if (menu_h m = dlg_get_popup(dlg, I_CIBLE)) menu_detruire(m);
        return 0;
    default:
        return 0;
    }
}

/* ---- second part, page 1: the kinds to reverse ---- */

std::vector<int32_t> genres_offerts(const cible_descripteur* d)
{
    // The position in the result is the row number in the list. If kinds 0, 2 and 5 are offered it
    // is {0, 2, 5}, so row 1 stands for kind 2; texts, clicks and checks all translate rows
    // through it.
    std::vector<int32_t> g;
    for (int32_t k = 0; k < 32; ++k)
        if (d->rev.genres_offerts & cible_bit(k)) g.push_back(k);
    return g;
}

// Decides whether the owners page is shown. An extraction file has no such page, and on a live
// source only tables, views and procedures can be picked by owner, the same three that
// genres_popup knows.
bool portee_utile(const cible_descripteur* d)
{
    if (!(d->options & CIBLE_OPT_LIVE)) return false;
    return d->rev.genres & (cible_bit(CIBLE_TABLE) | cible_bit(CIBLE_PROCEDURE) | cible_bit(CIBLE_VUE));
}

void genres_boutons(rev_assistant_rec* r, fenetre dlg)
{
    const cible_descripteur* d = r->d;
    bool suivant = d->rev.genres != 0;
    // For this family at least a table or a view is needed: with procedures alone chosen,
    // d->rev.genres is not zero but Next stays disabled.
    if (d->root_id == 101) suivant = d->rev.genres & (cible_bit(CIBLE_TABLE) | cible_bit(CIBLE_VUE));
    boutons(dlg, 1, suivant, 0);
}

int page_genres(fenetre dlg, fen_evt* e)
{
    rev_assistant_rec* r = rec_de(dlg);
    if (!r || !r->d) return 0;
    cible_descripteur* d = r->d;
    // The rows are worked out anew for each event from the kinds offered, so the list holds no
    // copy of the choices; those live only in d->rev.genres.
    std::vector<int32_t> g = genres_offerts(d);
    int res = 0;
    switch (e->w[0]) {
    case EV_CREER:
        liste_has_check(dlg, I_GENRES, 1);
        liste_set(dlg, I_GENRES, int32_t(g.size()));
        res = 1;
        break;
    case EV_ACTIVER:
        genres_boutons(r, dlg);
        return 1;
    case EV_ITEM_DESSINER:
        image_dessiner(r, e);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, I_GENRES, 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_GENRES, 20, 240, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t ligne = int32_t(e->w[2]);
        if (ligne < 0 || size_t(ligne) >= g.size()) return 1;
        char mot[241];
        cible_mot_objet(d, mot, sizeof mot, g[size_t(ligne)], 0);
        liste_add_text_bool(dlg, I_GENRES, (d->rev.genres & cible_bit(g[size_t(ligne)])) != 0);
        liste_add_text_str(dlg, I_GENRES, mot);
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t ligne = int32_t(e->w[2]);
        // Only a click in column 0, the check box, changes a kind. A click on the text is left to
        // the list, which uses it for its selection.
        if (e->w[1] != I_GENRES || e->w[3] != 0 || ligne < 0 || size_t(ligne) >= g.size()) return 0;
        d->rev.genres ^= cible_bit(g[size_t(ligne)]);
        liste_invalide(dlg, I_GENRES, ligne);
        genres_boutons(r, dlg);
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] == I_COCHER || e->w[1] == I_DECOCHER) {
            // The two buttons act on the selected rows, not on the whole list; -1 starts the walk
            // and a negative row ends it.
            for (int32_t l = liste_get_suivant(dlg, I_GENRES, -1); l >= 0; l = liste_get_suivant(dlg, I_GENRES, l)) {
                if (size_t(l) >= g.size()) break;
                if (e->w[1] == I_COCHER) d->rev.genres |= cible_bit(g[size_t(l)]);
                else d->rev.genres &= ~cible_bit(g[size_t(l)]);
            }
            liste_invalide(dlg, I_GENRES);
            genres_boutons(r, dlg);
            res = 1;
        }
        break;
    case EV_ASSISTANT_PAGE:
        if (e->w[1] == BOUTON_PRECEDENT) {
            /* Back to the first part, with this record. */
            r->recommencer = 1;
            // Ending the wizard as cancelled makes the second part finish without a run;
            // recommencer tells the loop in cible_reverse_assistant that this was Back and not a
            // real cancel. Setting w[2] to 0 refuses the page change itself.
            if (onglet_descripteur* o = onglet_de(dlg); o && o->assistant) dlg_terminer_code(o->assistant, ERR_ANNULE);
            e->w[2] = 0;
        }
        return 1;
    default:
        break;
    }
    // The library's procedure sees creation and item events after the page has handled them. That
    // is why those cases break with res set, while the others return directly.
    if ((e->w[0] == EV_CREER || e->w[0] == EV_ITEM) && d->reverse_proc) d->reverse_proc(d, dlg, e);
    return res;
}

/* ---- page 2: the options ---- */

void options_montrer(cible_descripteur* d, fenetre dlg)
{
    dlg_set_porte(dlg, I_PROPRIETAIRE, (d->options & CIBLE_OPT_REV_PROPRIETAIRE) != 0);
    dlg_set_porte(dlg, I_ALIAS, (d->options & CIBLE_OPT_REV_ALIAS) != 0);
    dlg_set_porte(dlg, I_GRAPHIQUE, (d->options & CIBLE_OPT_REV_GRAPHIQUE) != 0);
    // The graphic option is offered only for a new destination; options_defaut leaves it off for
    // the current one in the same way.
    dlg_enable_item(dlg, I_GRAPHIQUE, !(d->options & CIBLE_OPT_REV_COURANT));
}

// Only the three bits of this page are touched, so the live and destination bits survive. A new
// destination gives the graphic bit alone for most families; root_id 101 with the current
// destination gives the owner bit alone.
void options_defaut(cible_descripteur* d)
{
    d->options &= ~uint32_t(CIBLE_OPT_REV_PROPRIETAIRE | CIBLE_OPT_REV_ALIAS | CIBLE_OPT_REV_GRAPHIQUE);
    if (!(d->options & CIBLE_OPT_REV_COURANT)) d->options |= CIBLE_OPT_REV_GRAPHIQUE;
    if (d->root_id == 101) d->options |= CIBLE_OPT_REV_PROPRIETAIRE;
}

int page_options(fenetre dlg, fen_evt* e)
{
    rev_assistant_rec* r = rec_de(dlg);
    if (!r || !r->d) return 0;
    cible_descripteur* d = r->d;
    int res = 0;
    switch (e->w[0]) {
    case EV_CREER:
        options_defaut(d);
        options_montrer(d, dlg);
        res = 1;
        break;
    case EV_ACTIVER: {
        bool portee = portee_utile(d);
        // The page is the last one when the scope page has no use, so exactly one of Next and the
        // final button is enabled. A live source with none of the three scoped kinds ends here
        // even though the wizard has three pages.
        boutons(dlg, 1, portee, !portee);
        return 1;
    }
    case EV_ITEM_DESSINER:
        image_dessiner(r, e);
        return 1;
    case EV_ITEM: {
        uint32_t bit = e->w[1] == I_PROPRIETAIRE ? CIBLE_OPT_REV_PROPRIETAIRE
                       : e->w[1] == I_ALIAS      ? CIBLE_OPT_REV_ALIAS
                       : e->w[1] == I_GRAPHIQUE  ? CIBLE_OPT_REV_GRAPHIQUE
                                                 : 0u;
        if (bit) {
            if (dlg_get_porte(dlg, int32_t(e->w[1]))) d->options |= bit;
            else d->options &= ~bit;
            res = 1;
        } else if (e->w[1] == I_DEFAUT) {
            options_defaut(d);
            options_montrer(d, dlg);
            res = 1;
        }
        break;
    }
    case EV_ASSISTANT_PAGE:
        // Refuses the move to the scope page when it has no use, in agreement with the buttons set
        // in EV_ACTIVER.
        if (e->w[1] == BOUTON_SUIVANT && !portee_utile(d)) e->w[2] = 0;
        return 1;
    default:
        break;
    }
    if ((e->w[0] == EV_CREER || e->w[0] == EV_ITEM) && d->reverse_option_proc) d->reverse_option_proc(d, dlg, e);
    return res;
}

/* ---- page 3: owners and objects ---- */

std::vector<int32_t> genres_popup(const cible_descripteur* d)
{
    // The values are those of d->genre_popup: 0 for tables, 1 for views, 2 for procedures. The
    // menu uses them plus one.
    std::vector<int32_t> g;
    if (d->rev.genres & cible_bit(CIBLE_TABLE)) g.push_back(0);
    if (d->rev.genres & cible_bit(CIBLE_VUE)) g.push_back(1);
    if (d->rev.genres & cible_bit(CIBLE_PROCEDURE)) g.push_back(2);
    return g;
}

// This concerns the highlighted row, not the check mark kept in selectionne. With no row or
// several highlighted it gives -1, and the object list is then empty.
int32_t proprietaire_seul(fenetre dlg)
{
    if (liste_get_nb_select(dlg, I_USERS) != 1) return -1;
    return liste_get_suivant(dlg, I_USERS, -1);
}

uint32_t nb_proprietaires(const cible_descripteur* d)
{
    // A missing owner list counts as zero, so a caller that compares its index with this number
    // never reaches proprietaire without a list.
    return d->owner_scope ? vec_get_nb(hote::ctx(), d->owner_scope) : 0;
}
portee_proprietaire* proprietaire(const cible_descripteur* d, uint32_t i)
{
    return static_cast<portee_proprietaire*>(vec_get_ptr(hote::ctx(), d->owner_scope, i));
}

// Callers set check marks through the handle returned, so those marks last only if
// portee_objets_lire gives back the same stored list at each call. Zero means that there is
// nothing to show.
hmem objets_courants(rev_assistant_rec* r, fenetre dlg)
{
    int32_t u = proprietaire_seul(dlg);
    if (u < 0 || uint32_t(u) >= nb_proprietaires(r->d)) return 0;
    return portee_objets_lire(r->d, uint32_t(u), r->d->genre_popup);
}

void objets_montrer(rev_assistant_rec* r, fenetre dlg)
{
    hmem l = objets_courants(r, dlg);
    int32_t n = l ? int32_t(vec_get_nb(hote::ctx(), l)) : 0;
    liste_set(dlg, I_OBJETS, n);
    liste_invalide(dlg, I_OBJETS);
    if (r->d->root_id == 101) {
        std::string t = hote::chaine(DLG_REV_PORTEE_101);
        dlg_set_libelle(dlg, I_COMPTE, str_fmt_texte(hote::ctx(), t.c_str(), std::to_string(n).c_str()).c_str());
    }
}

void portee_popup(rev_assistant_rec* r, fenetre dlg)
{
    // The old menu is kept until the new one is installed, so the dialog is not left holding a
    // destroyed menu. This matters because the popup is rebuilt each time the page becomes active.
    menu_h ancien = dlg_get_popup(dlg, I_POPUP);
    menu_h m = 0, modele = 0;
    menu_creer_avec_texte(hote::ctx(), &m, "", 0);
    menu_get(hote::ctx(), &modele, nullptr, MENU_GENRES);
    std::vector<int32_t> g = genres_popup(r->d);
    char premier[128] = "";
    for (int32_t k : g) {
        char texte[128] = "";
        if (modele) menu_get_texte(modele, k + 1, texte, sizeof texte);
        if (!premier[0]) std::strcpy(premier, texte);
        menu_ajouter(m, -1, k + 1, MENU_ITEM, 0, texte);
    }
    if (modele) menu_detruire(modele);
    dlg_set_popup(dlg, I_POPUP, m);
    dlg_set_popup_texte(dlg, I_POPUP, premier);
    if (ancien) menu_detruire(ancien);
    // The kind goes back to the first one offered, to agree with the text just shown. With views
    // and procedures chosen, g is {1, 2} and the popup starts on views.
    r->d->genre_popup = g.empty() ? 0 : g.front();
}

void cocher(rev_assistant_rec* r, fenetre dlg, int32_t liste, int etat)
{
    // As on the kinds page, the highlighted rows receive the new check mark. The index is tested
    // against the current list before each write.
    for (int32_t l = liste_get_suivant(dlg, liste, -1); l >= 0; l = liste_get_suivant(dlg, liste, l)) {
        if (liste == I_USERS) {
            if (uint32_t(l) < nb_proprietaires(r->d)) proprietaire(r->d, uint32_t(l))->selectionne = etat;
        } else if (hmem o = objets_courants(r, dlg); o && uint32_t(l) < vec_get_nb(hote::ctx(), o)) {
            static_cast<portee_objet*>(vec_get_ptr(hote::ctx(), o, uint32_t(l)))->selectionne = etat;
        }
    }
    liste_invalide(dlg, liste);
}

int page_portee(fenetre dlg, fen_evt* e)
{
    rev_assistant_rec* r = rec_de(dlg);
    if (!r || !r->d) return 0;
    cible_descripteur* d = r->d;
    switch (e->w[0]) {
    case EV_CREER:
        if (d->root_id == 54 && d->dbms_id > 90)
            dlg_set_libelle(dlg, I_TITRE_USERS, hote::liste(LISTE_SCHEMAS_USERS, 0).c_str());
        liste_has_check(dlg, I_USERS, 1);
        liste_has_check(dlg, I_OBJETS, 1);
        return 1;
    case EV_ACTIVER:
        // Done on activation and not on creation, because the user may have gone back and changed
        // the kinds. The popup comes first, as it sets the kind that objets_montrer reads.
        portee_popup(r, dlg);
        portee_proprietaires_lire(d);
        liste_set(dlg, I_USERS, int32_t(nb_proprietaires(d)));
        for (uint32_t i = 0; i < nb_proprietaires(d); i++)
            if (proprietaire(d, i)->selectionne) {
                // Highlights only the first checked owner: objets_courants needs exactly one
                // highlighted row. If no owner is checked, nothing is highlighted here.
                liste_select(dlg, I_USERS, int32_t(i), 1);
                break;
            }
        objets_montrer(r, dlg);
        boutons(dlg, 1, 0, 1);
        return 1;
    case EV_ITEM_DESSINER:
        image_dessiner(r, e);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, int32_t(e->w[1]), 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, int32_t(e->w[1]), 20, 200, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t ligne = int32_t(e->w[2]);
        if (ligne < 0) return 1;
        if (e->w[1] == I_USERS && uint32_t(ligne) < nb_proprietaires(d)) {
            const portee_proprietaire* p = proprietaire(d, uint32_t(ligne));
            liste_add_text_bool(dlg, I_USERS, p->selectionne);
            liste_add_text_str(dlg, I_USERS, p->nom_affiche[0] ? p->nom_affiche : p->nom);
        } else if (e->w[1] == I_OBJETS) {
            hmem o = objets_courants(r, dlg);
            if (!o || uint32_t(ligne) >= vec_get_nb(hote::ctx(), o)) return 1;
            auto x = static_cast<const portee_objet*>(vec_get_ptr(hote::ctx(), o, uint32_t(ligne)));
            liste_add_text_bool(dlg, I_OBJETS, x->selectionne);
            liste_add_text_str(dlg, I_OBJETS, x->nom);
        }
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t ligne = int32_t(e->w[2]);
        // Only the check box column toggles; other clicks change the selection, which arrives as
        // EV_LISTE_SELECTION and refreshes the objects.
        if (e->w[3] != 0 || ligne < 0) return 0;
        if (e->w[1] == I_USERS && uint32_t(ligne) < nb_proprietaires(d)) {
            portee_proprietaire* p = proprietaire(d, uint32_t(ligne));
            p->selectionne = !p->selectionne;
        } else if (e->w[1] == I_OBJETS) {
            hmem o = objets_courants(r, dlg);
            if (!o || uint32_t(ligne) >= vec_get_nb(hote::ctx(), o)) return 0;
            auto x = static_cast<portee_objet*>(vec_get_ptr(hote::ctx(), o, uint32_t(ligne)));
            x->selectionne = !x->selectionne;
        } else {
            return 0;
        }
        liste_invalide(dlg, int32_t(e->w[1]), ligne);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (e->w[1] == I_USERS) objets_montrer(r, dlg);
        return 1;
    case EV_POPUP_COMMANDE:
        if (e->w[1] != I_POPUP) return 0;
        // Menu ids run from 1 to 3 and kinds from 0 to 2, so id 3 gives kind 2, the procedures.
        // Ids outside that range are ignored.
        if (int32_t g = int32_t(e->w[2]) - 1; g >= 0 && g <= 2) {
            d->genre_popup = g;
            char texte[128] = "";
            menu_get_texte(dlg_get_popup(dlg, I_POPUP), int32_t(e->w[2]), texte, sizeof texte);
            dlg_set_popup_texte(dlg, I_POPUP, texte);
            objets_montrer(r, dlg);
        }
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_USERS_COCHER: cocher(r, dlg, I_USERS, 1); return 1;
        case I_USERS_DECOCHER: cocher(r, dlg, I_USERS, 0); return 1;
        case I_OBJETS_COCHER: cocher(r, dlg, I_OBJETS, 1); return 1;
        case I_OBJETS_DECOCHER: cocher(r, dlg, I_OBJETS, 0); return 1;
        default: return 0;
        }
    case EV_DETRUIRE:
        if (menu_h m = dlg_get_popup(dlg, I_POPUP)) menu_detruire(m);
        return 0;
    default:
        return 0;
    }
}

// The pages of the second part have nothing to check on leaving, since every choice is already
// written to the descriptor as it is made.
int terminer(void*) { return 1; }

/* The first part: 1 when the user went on to the second. */
int premiere_partie(rev_assistant_rec* r)
{
    onglet_page page;
    page.dlg_id = DLG_REVERSE;
    page.proc = premiere;
    page.ok = premiere_suivant;
    page.donnees = r;
    onglet_descripteur o;
    o.ctx = hote::ctx();
    o.style = ONGLET_ASSISTANT;
    o.nb_pages = 1;
    o.pages = &page;
    en_cours = &o;
    // Clears the pointer on every way out, an exception included, because the descriptor it points
    // to is a local of this function.
    a_la_sortie fin([&] { en_cours = nullptr; });
    return onglet_do(&o, 0);
}

int seconde_partie(rev_assistant_rec* r)
{
    cible_descripteur* d = r->d;
    bool portee = d->options & CIBLE_OPT_LIVE;
    onglet_page pages[3];
    const uint32_t dlg_portee = d->root_id == 101 ? DLG_REV_PORTEE_101 : DLG_REV_PORTEE;
    const int32_t ids[3] = {int32_t(DLG_REV_OBJETS), int32_t(DLG_REV_OPTIONS), int32_t(dlg_portee)};
    const fen_proc procs[3] = {page_genres, page_options, page_portee};
    for (int i = 0; i < 3; ++i) {
        pages[i].dlg_id = ids[i];
        pages[i].proc = procs[i];
        pages[i].ok = terminer;
        pages[i].donnees = r;
    }
    /* A library with a procedure for a page may bring the page itself; without one in its
    ** resources the program's page is shown and the procedure still sees its events. */
    auto page_de_lib = [&](int32_t id) {
        dlg_modele m;
        return dlg_modele_trouver(hote::ctx(), d->lib_handle, id, &m) != 0;
    };
    // The page is taken from the library only if it has both the procedure and the dialog. The
    // third page has no such choice and stays with the program.
    if (d->reverse_proc && page_de_lib(ids[0])) pages[0].module = d->lib_handle;
    if (d->reverse_option_proc && page_de_lib(ids[1])) pages[1].module = d->lib_handle;
    onglet_descripteur o;
    o.ctx = hote::ctx();
    o.style = ONGLET_ASSISTANT;
    // All three pages are filled in, but for an extraction file only the first two are given to
    // the wizard.
    o.nb_pages = portee ? 3 : 2;
    o.pages = pages;
    en_cours = &o;
    a_la_sortie fin([&] { en_cours = nullptr; });
    return onglet_do(&o, 0);
}

void executer(rev_assistant_rec* r)
{
    cible_descripteur* d = r->d;
    if (!cible_reverse_executer(d)) return;
    hote::message(hote::liste(LISTE_DDL, DDL_REV_TERMINE), 1);
}

}  // namespace

onglet_descripteur* rev_assistant_en_cours() { return en_cours; }

void cible_reverse_assistant(bd_base* db, const ii* schema, rev_assistant_rec* rec)
{
    contexte_module* ctx = hote::ctx();
    hote::m_rafraichir();
    rev_assistant_rec local{};
    rev_assistant_rec* r = rec ? rec : &local;
    // A caller's record keeps its own source, destination and target as starting choices; only the
    // local one receives these defaults.
    if (!rec) {
        r->source = REV_SRC_CONNEXION;
        r->destination = REV_DEST_NOUVEAU;
        r->id_cible = -1;
    }
    // Database and schema come from the arguments in both cases. A null schema becomes a null
    // identifier, which disables the current destination in the first part.
    r->db = db;
    if (schema) r->schema = *schema;
    else ii_poser(&r->schema, 0);
    // The picture is only decoration: if it cannot be loaded the wizard goes on with image at 0,
    // and image_dessiner then draws nothing.
    try {
        erreur_cadre cadre(ctx);
        pixmap_load(ctx, &r->image, nullptr, BITMAP_REVERSE);
    } catch (const erreur_qor&) {
        r->image = 0;
    }
    // Runs on every exit, after executer, so library and stream are still open during the run. The
    // library is closed before the stream it reads, and the pointers are reset because a caller's
    // record lives on.
    a_la_sortie liberer([&] {
        driver_fermer(r);
        if (es_est_ouvert(&r->flux)) es_abandonner(ctx, &r->flux);
        r->flux = es_flux{};
        if (r->image) pixmap_detruire(r->image);
        r->image = 0;
    });
    // Each turn shows both parts. Back leaves r->d loaded, so the first part reappears with its
    // source still accepted; a plain cancel in either part leaves the function.
    for (;;) {
        r->recommencer = 0;
        if (!premiere_partie(r) || !r->d) return;
        int fini = seconde_partie(r);
        if (fini) {
            executer(r);
            return;
        }
        if (!r->recommencer) return;
    }
}

void cible_reverse_assistant(fen_repres* f)
{
    // Without a window or its database, the current database is used with no schema, so only a new
    // destination can be chosen.
    if (f && f->base) cible_reverse_assistant(f->base, &f->repres, nullptr);
    else cible_reverse_assistant(data_base_courante(hote::ctx()), nullptr, nullptr);
}
