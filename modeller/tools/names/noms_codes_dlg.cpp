/*
** modeller/tools/names/noms_codes_dlg.cpp  --  the Coded Names Generation sheet: its Concepts and Preferences pages
**
** Both pages work on the run's record directly; nothing is stored as a
** preference here, the command stores the settings when the sheet closes.
** The Concepts page edits the selected rules together: a choice or a
** field given while several rules are selected goes to all of them, and
** a choice they do not share shows its column title instead.  The sheet's
** own buttons read Generate and Close; Report ends the sheet so that the
** command writes the words report and shows the sheet again.
**
** Interface (noms_codes_int.h):  noms_codes_dlg, noms_codes_concepts_proc, noms_codes_preferences_proc,
**                                noms_codes_page_quitter, noms_codes_longueurs_valides,
**                                noms_codes_page_fenetre
** Calls:      abreviations.cpp, noms_codes_generer.cpp, platform/base/gui (sheets, lists, popups),
**             modeller/modelfile (word delimiters), modeller/shell (preferences, texts)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str.h"

#include <cstring>
#include <string>

namespace {

/* Items of the Concepts page. */
enum : int32_t {
    // The C_T_ items are the column titles. Their positions give the list its column widths, and
    // the titles of status and case also stand in for a choice the selected rules do not share.
    C_DEFAUT = 4, C_LISTE = 5, C_T_CONCEPT = 6, C_T_STATUT = 7, C_T_CASSE = 8, C_STATUT = 9, C_REMPLACEMENT = 10,
    C_LONGUEUR = 11, C_CAR_PAR_MOT = 12, C_CASSE = 13, C_T_CARACTERE = 15, C_T_LONGUEUR = 16, C_T_PAR_MOT = 18,
};
/* Items of the Preferences page. */
enum : int32_t {
    P_DELIMITEURS = 4, P_DICO = 5, P_DICO_OUVRIR = 6, P_RAPPORT = 8, P_GABARIT = 9, P_GABARIT_OUVRIR = 10,
    P_GUILLEMETS = 19,
};

contexte_module* ctx() { return qor_ctx(); }

/* The sheet while it runs, for noms_codes_page_fenetre. */
onglet_descripteur* g_feuille = nullptr;

// Null when the page has no sheet attached, which is why the callers test the result.
onglet_descripteur* feuille_de(fenetre page) { return reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0)); }
// Reads the record from the first page's data whichever page asks. That holds because
// noms_codes_dlg gives both pages the same pointer.
noms_codes_ctx* record_de(fenetre page)
{
    onglet_descripteur* d = feuille_de(page);
    return d && d->nb_pages > 0 ? static_cast<noms_codes_ctx*>(d->pages[0].donnees) : nullptr;
}

// Item 1 belongs to the sheet's own window, not to the page, so the state is set through
// `assistant`. Called again after changes that can alter what noms_codes_generation_possible
// answers, such as loading a template.
void generer_activer(fenetre page, const noms_codes_ctx* r)
{
    onglet_descripteur* d = feuille_de(page);
    if (d && d->assistant) dlg_enable_item(d->assistant, 1, noms_codes_generation_possible(r));
}

// Works on its own copy, so the rule's label is left alone. The title case only raises a to z
// after a space or at the start: "code client" gives "Code Client", while accented letters and
// existing capitals stay as they are.
std::string en_casse(std::string t, uint32_t casse)
{
    if (casse == NC_CASSE_MAJ) {
        str_upper(ctx(), t.data());
    } else if (casse == NC_CASSE_MIN) {
        str_lower(ctx(), t.data());
    } else {
        /* Title case: each word opens with a capital. */
        bool debut = true;
        for (char& c : t) {
            if (debut && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            debut = c == ' ';
        }
    }
    return t;
}

// Entry i of the text list gets command i + 1, so a command less 1 is the value stored in the
// rule. The page owns the menu and destroys it on EV_DETRUIRE.
menu_h popup_creer(uint32_t liste)
{
    menu_h m = 0;
    menu_creer_avec_texte(ctx(), &m, "", 0);
    for (uint32_t i = 0; i < 3; ++i) menu_ajouter(m, -1, int32_t(i + 1), MENU_ITEM, 0, liste_texte(liste, i).c_str());
    return m;
}

/* The value the selected rules share in a choice, else the column title with no mark. */
void choix_montrer(fenetre page, noms_codes_ctx* r, int32_t item, int32_t titre, uint32_t liste, bool statut)
{
    // Each value is compared with the first selected rule's. Cases 0, 0, 2 keep `commun` at 0 and
    // set `differents`, so no entry is marked and the column title is shown. An empty selection
    // ends the same way through `aucun`.
    int64_t commun = -1;
    bool differents = false, aucun = true;
    for (int32_t l = liste_get_suivant(page, C_LISTE, -1); l >= 0; l = liste_get_suivant(page, C_LISTE, l)) {
        if (size_t(l) >= r->regles.size()) continue;
        uint32_t v = statut ? r->regles[size_t(l)].statut : r->regles[size_t(l)].casse;
        if (aucun) commun = v;
        else if (commun != v) differents = true;
        aucun = false;
    }
    menu_h m = dlg_get_popup(page, item);
    // Visits all three entries, not just the chosen one, so that the mark left by an earlier
    // selection is removed.
    for (int32_t id = 1; id <= 3 && m; ++id) menu_marquer(m, id, !aucun && !differents && commun == id - 1);
    std::string texte = aucun || differents ? dlg_libelle(page, titre) : liste_texte(liste, uint32_t(commun));
    dlg_set_popup_texte(page, item, texte.c_str());
}

// The three text fields show the first selected rule, even when the others differ; only the two
// choices are compared across the selection. With nothing selected the fields are emptied.
void champs_montrer(fenetre page, noms_codes_ctx* r)
{
    int32_t l = liste_get_suivant(page, C_LISTE, -1);
    if (l < 0 || size_t(l) >= r->regles.size()) {
        for (int32_t i : {C_REMPLACEMENT, C_LONGUEUR, C_CAR_PAR_MOT}) dlg_set_libelle(page, i, "");
    } else {
        const noms_codes_regle& g = r->regles[size_t(l)];
        dlg_set_libelle(page, C_REMPLACEMENT, std::string(g.remplacement, strnlen(g.remplacement, 3)).c_str());
        dlg_set_libelle(page, C_LONGUEUR, std::to_string(g.longueur).c_str());
        dlg_set_libelle(page, C_CAR_PAR_MOT, std::to_string(g.car_par_mot).c_str());
    }
    choix_montrer(page, r, C_STATUT, C_T_STATUT, LISTE_NC_STATUTS, true);
    choix_montrer(page, r, C_CASSE, C_T_CASSE, LISTE_NC_CASSES, false);
    generer_activer(page, r);
}

// Applies `f` to the rules of the selected rows, then has the list redrawn, since its rows are
// built from the rules on EV_LISTE_TEXTES. Rows past the end of the rules are skipped.
template <class F>
void selection_modifier(fenetre page, noms_codes_ctx* r, F f)
{
    for (int32_t l = liste_get_suivant(page, C_LISTE, -1); l >= 0; l = liste_get_suivant(page, C_LISTE, l))
        if (size_t(l) < r->regles.size()) f(r->regles[size_t(l)]);
    liste_invalide(page, C_LISTE);
}

// A column runs from the left edge of its title to that of the next one: titles at 10 and 110 give
// a width of 100. `suivant` 0 means the last column, which runs to the right edge of the list. The
// width is never under 8.
void colonne(fenetre page, int32_t statique, int32_t suivant)
{
    rect a{}, b{};
    dlg_get_item_rect(page, statique, &a);
    int32_t largeur = 60;
    if (suivant) {
        dlg_get_item_rect(page, suivant, &b);
        largeur = b.x1 - a.x1;
    } else {
        rect l{};
        dlg_get_item_rect(page, C_LISTE, &l);
        largeur = l.x2 - a.x1;
    }
    liste_add_column_from_static2(page, C_LISTE, statique, largeur > 8 ? largeur : 8);
}

// Row text for the search by typing in the list. It gives the label as the rule has it, without
// the case that the first column applies; 0 tells that the row has no rule.
int ligne_texte(fenetre page, int32_t, int32_t ligne, char* tampon, size_t taille, void* donnees)
{
    (void)page;
    auto* r = static_cast<noms_codes_ctx*>(donnees);
    if (ligne < 0 || size_t(ligne) >= r->regles.size()) return 0;
    str_ncpy(ctx(), tampon, noms_codes_regle_libelle(r->regles[size_t(ligne)]).c_str(), taille);
    return 1;
}

void concepts_ouvrir(fenetre page, noms_codes_ctx* r)
{
    /* Shown again after a words report: where the user left it. */
    onglet_descripteur* d = feuille_de(page);
    if (r->position_gardee && d && d->assistant) fen_set_pos(d->assistant, &r->position, FEN_POS_PLACER);
    dlg_set_popup(page, C_STATUT, popup_creer(LISTE_NC_STATUTS));
    dlg_set_popup(page, C_CASSE, popup_creer(LISTE_NC_CASSES));
    char delim[241] = {};
    // Stored delimiters win and are written into the model as well, so that both agree. Without a
    // stored preference the record takes the delimiters in force for the project.
    if (prefs_lire(PREF_TEXTE, PREF_NC_DELIMITEURS, delim, sizeof delim) == PREFS_OK) {
        str_ncpy(ctx(), r->delimiteurs, delim, sizeof r->delimiteurs);
        wordbreaks_modele_ecrire(r->base, &r->projet, r->delimiteurs);
    } else {
        str_ncpy(ctx(), r->delimiteurs, wordbreaks_utilisateur_get(r->base, &r->projet).c_str(), sizeof r->delimiteurs);
    }
    uint32_t guillemets = 0;
    // With no stored preference the record keeps the quotes setting it came with.
    if (prefs_lire(PREF_UINT, PREF_NC_GUILLEMETS, &guillemets, sizeof guillemets) == PREFS_OK)
        r->guillemets = guillemets ? 1 : 0;
    // The order matters: the list needs its row count before a selection, and champs_montrer reads
    // that selection to fill the fields.
    liste_set(page, C_LISTE, int32_t(r->regles.size()));
    liste_select(page, C_LISTE, -1, 1);
    champs_montrer(page, r);
}

// Puts the rules back by handing the existing record to noms_codes_ctx_creer. The pages hold the
// same address as `r`, so the record must stay where it is. The row count is set again because the
// rules may have changed in number.
void defaut(fenetre page, noms_codes_ctx* r)
{
    noms_codes_ctx* cellule = r;
    noms_codes_ctx_creer(&cellule, r->base, &r->schema, &r->projet, r->crochets);
    liste_set(page, C_LISTE, int32_t(r->regles.size()));
    liste_invalide(page, C_LISTE);
    liste_select(page, C_LISTE, -1, 1);
    champs_montrer(page, r);
}

// `ok` is false for an empty field, for anything but digits and spaces, and for a number the
// conversion refuses. "12a" and "-5" are thus turned down before any conversion.
uint32_t nombre(fenetre page, int32_t item, bool* ok)
{
    uint32_t n = 0;
    std::string t = dlg_libelle(page, item);
    *ok = !t.empty() && t.find_first_not_of("0123456789 ") == std::string::npos && str_to_udint(ctx(), &n, t.c_str()) == 0;
    return n;
}

}  // namespace

// The two fields are judged together: a length from 4 to NC_TEXTE_MAX, and from 1 to that length
// per word. 30 and 5 pass; 8 and 9 fail, as a word could not keep more characters than the whole
// name.
int noms_codes_longueurs_valides(fenetre page, int32_t item_longueur, int32_t item_car)
{
    bool a = false, b = false;
    uint32_t l = nombre(page, item_longueur, &a), w = nombre(page, item_car, &b);
    return a && b && l >= 4 && l <= NC_TEXTE_MAX && w >= 1 && w <= l ? 1 : 0;
}

// Typing in the delimiters field changes only the record; the model receives the delimiters here,
// when either page is left. A null record is accepted.
void noms_codes_page_quitter(noms_codes_ctx* r)
{
    if (r) wordbreaks_modele_ecrire(r->base, &r->projet, r->delimiteurs);
}

int noms_codes_concepts_proc(fenetre page, fen_evt* e)
{
    noms_codes_ctx* r = record_de(page);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        concepts_ouvrir(page, r);
        return 1;
    case EV_LISTE_COLONNES:
        // Columns are added in the order in which EV_LISTE_TEXTES supplies the texts: concept,
        // status, replacement, length, characters per word, case. Changing one order without the
        // other puts values under the wrong titles.
        colonne(page, C_T_CONCEPT, C_T_STATUT);
        colonne(page, C_T_STATUT, C_T_CARACTERE);
        colonne(page, C_T_CARACTERE, C_T_LONGUEUR);
        colonne(page, C_T_LONGUEUR, C_T_PAR_MOT);
        colonne(page, C_T_PAR_MOT, C_T_CASSE);
        colonne(page, C_T_CASSE, 0);
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[2]);
        if (l < 0 || size_t(l) >= r->regles.size()) return 1;
        const noms_codes_regle& g = r->regles[size_t(l)];
        // The label is written in the rule's own case, so a new choice of case shows in the first
        // column as soon as the list is redrawn.
        liste_add_text_str(page, C_LISTE, en_casse(noms_codes_regle_libelle(g), g.casse).c_str());
        liste_add_text_str(page, C_LISTE, liste_texte(LISTE_NC_STATUTS, g.statut).c_str());
        liste_add_text_str(page, C_LISTE, std::string(g.remplacement, strnlen(g.remplacement, 3)).c_str());
        liste_add_text_fmt(page, C_LISTE, "%u", g.longueur);
        liste_add_text_fmt(page, C_LISTE, "%u", g.car_par_mot);
        liste_add_text_str(page, C_LISTE, liste_texte(LISTE_NC_CASSES, g.casse).c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        champs_montrer(page, r);
        return 1;
    case EV_POPUP_COMMANDE: {
        int32_t item = int32_t(e->w[1]);
        // Menu commands start at 1 and stored values at 0. A command of 0 wraps to a huge unsigned
        // number, which the test against 2 refuses along with commands above 3.
        uint32_t v = uint32_t(e->w[2]) - 1;
        if ((item != C_STATUT && item != C_CASSE) || v > 2) return 0;
        selection_modifier(page, r, [&](noms_codes_regle& g) { (item == C_STATUT ? g.statut : g.casse) = v; });
        champs_montrer(page, r);
        return 1;
    }
    case EV_LISTE_FRAPPE:
        // The fields are shown again afterwards because a match can move the selection.
        fen_exec_liste_match(page, C_LISTE, reinterpret_cast<const char*>(e->w[2]), &ligne_texte, r);
        champs_montrer(page, r);
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case C_DEFAUT:
            defaut(page, r);
            return 1;
        case C_REMPLACEMENT: {
            std::string t = dlg_libelle(page, C_REMPLACEMENT);
            /* One character stays: its bytes, at most 3. */
            std::string premier = t.empty() ? "" : t.substr(0, size_t(str_next(ctx(), t.c_str()) - t.c_str()));
            // A character of four bytes does not fit and leaves the replacement empty instead of
            // being cut. An empty replacement is usable: nom_code_construire then joins the words
            // with nothing between them.
            if (premier.size() > 3) premier.clear();
            if (premier != t) dlg_set_libelle(page, C_REMPLACEMENT, premier.c_str());
            selection_modifier(page, r, [&](noms_codes_regle& g) {
                // The copy below brings no terminator, so the whole array is cleared first.
                // Otherwise a one-byte replacement would keep the trailing bytes of a longer one
                // before it.
                std::memset(g.remplacement, 0, sizeof g.remplacement);
                std::memcpy(g.remplacement, premier.data(), premier.size());
            });
            return 1;
        }
        case C_LONGUEUR:
        case C_CAR_PAR_MOT: {
            // A refused pair leaves the rules as they were, and since both fields have been
            // checked here, `ok` needs no test below.
            if (!noms_codes_longueurs_valides(page, C_LONGUEUR, C_CAR_PAR_MOT)) return 1;
            bool ok = false;
            uint32_t v = nombre(page, int32_t(e->w[1]), &ok);
            bool longueur = e->w[1] == C_LONGUEUR;
            selection_modifier(page, r, [&](noms_codes_regle& g) { (longueur ? g.longueur : g.car_par_mot) = v; });
            return 1;
        }
        default:
            return 0;
        }
    case EV_DESACTIVER:
        // Returns 0 although work was done, so the event goes on to its default handling.
        noms_codes_page_quitter(r);
        return 0;
    case EV_DETRUIRE:
        // Each menu is taken off its item before it is destroyed, so the item never refers to a
        // menu that is gone.
        for (int32_t i : {C_STATUT, C_CASSE})
            if (menu_h m = dlg_get_popup(page, i)) {
                dlg_set_popup(page, i, 0);
                menu_detruire(m);
            }
        return 0;
    default:
        return 0;
    }
}

int noms_codes_preferences_proc(fenetre page, fen_evt* e)
{
    noms_codes_ctx* r = record_de(page);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // Shows what the record holds; the stored preferences are read into it by concepts_ouvrir,
        // not here.
        dlg_set_libelle(page, P_DELIMITEURS, r->delimiteurs);
        dlg_set_sel_boite(page, P_DELIMITEURS, 0, -1);
        dlg_set_porte(page, P_GUILLEMETS, r->guillemets == 1);
        dlg_set_libelle(page, P_DICO, r->dico_chemin.c_str());
        // The path appears only once templates are loaded, and the Report button follows the same
        // condition.
        dlg_set_libelle(page, P_GABARIT, r->gabarits_charges ? r->gabarit_chemin.c_str() : "");
        dlg_enable_item(page, P_RAPPORT, r->gabarits_charges);
        generer_activer(page, r);
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case P_DELIMITEURS: {
            /* At most 240 bytes of whole characters: a cut inside one would
            ** be stored as a delimiter of its own. */
            std::string saisi = dlg_libelle(page, P_DELIMITEURS);
            char lu[NC_TEXTE_MAX + 1];
            str_ncpy(ctx(), lu, saisi.c_str(), sizeof lu);
            std::string t = lu, sans;
            /* Each delimiter once: the first of its occurrences stays. */
            for (const char* p = t.c_str(); *p;) {
                // Goes character by character, not byte by byte, so an accented delimiter is kept
                // or dropped whole. Typing "_-_/" leaves "_-/".
                const char* q = str_next(ctx(), p);
                std::string c(p, size_t(q - p));
                if (sans.find(c) == std::string::npos) sans += c;
                p = q;
            }
            str_ncpy(ctx(), r->delimiteurs, sans.c_str(), sizeof r->delimiteurs);
            // The field is rewritten only if something was cut or dropped, as this moves the
            // caret; it is then put at the end, where typing can go on.
            if (sans != saisi) {
                dlg_set_libelle(page, P_DELIMITEURS, sans.c_str());
                dlg_set_sel_boite(page, P_DELIMITEURS, int32_t(sans.size()), int32_t(sans.size()));
            }
            return 1;
        }
        case P_DICO_OUVRIR:
            // The path shown changes only after a successful load, so a load that fails leaves the
            // earlier one in view.
            if (abreviations_charger(r, NC_DEMANDER) == 0 && !r->dico_chemin.empty())
                dlg_set_libelle(page, P_DICO, r->dico_chemin.c_str());
            dlg_enable_item(page, P_RAPPORT, r->gabarits_charges);
            return 1;
        case P_RAPPORT: {
            onglet_descripteur* d = feuille_de(page);
            r->rapport_demande = 1;
            if (d && d->assistant) {
                // The position has to be read while the window still exists, before dlg_terminer.
                // concepts_ouvrir uses it to place the sheet when it is shown again.
                fen_get_pos(d->assistant, &r->position);
                r->position_gardee = 1;
                dlg_terminer(d->assistant);
            }
            return 1;
        }
        case P_GABARIT_OUVRIR:
            // The result is not tested: the path and both buttons are set from `gabarits_charges`,
            // whatever the load did.
            gabarit_noms_codes_charger(r, NC_DEMANDER);
            dlg_set_libelle(page, P_GABARIT, r->gabarits_charges ? r->gabarit_chemin.c_str() : "");
            dlg_enable_item(page, P_RAPPORT, r->gabarits_charges);
            generer_activer(page, r);
            return 1;
        case P_GUILLEMETS:
            // Kept as exactly 1 or 0, because nom_code_construire compares with 1 before quoting
            // the codes of tables and columns.
            r->guillemets = dlg_get_porte(page, P_GUILLEMETS) ? 1 : 0;
            return 1;
        default:
            return 0;
        }
    case EV_DESACTIVER:
        noms_codes_page_quitter(r);
        return 0;
    default:
        return 0;
    }
}

// The descriptor, its pages and the texts it points to are all locals, which is enough because
// onglet_do runs the sheet to its end before returning. Its result is passed on to the caller.
int noms_codes_dlg(noms_codes_ctx* r)
{
    std::string titre = liste_texte(LISTE_NC_MESSAGES, NC_MSG_TITRE).substr(0, 59);
    std::string generer = liste_texte(LISTE_NC_MESSAGES, NC_MSG_GENERER), fermer = liste_texte(LISTE_NC_MESSAGES, NC_MSG_FERMER);
    onglet_page pages[2];
    pages[0].dlg_id = DLG_NC_CONCEPTS;
    pages[0].proc = &noms_codes_concepts_proc;
    // Must be the same record as for the second page, since record_de looks only at this one.
    pages[0].donnees = r;
    pages[1].dlg_id = DLG_NC_PREFERENCES;
    pages[1].proc = &noms_codes_preferences_proc;
    pages[1].donnees = r;
    onglet_descripteur d;
    d.ctx = ctx();
    d.nb_pages = 2;
    d.pages = pages;
    d.titre = titre.c_str();
    d.textes[ONGLET_TEXTE_OK] = generer.c_str();
    d.textes[ONGLET_TEXTE_ANNULER] = fermer.c_str();
    // The sheet opens over the top document window, or over the desktop window when no document is
    // open.
    fenetre parent = fen_get_top(ctx(), FEN_DOCUMENT);
    if (!parent) parent = fen_get_top(ctx(), FEN_BUREAU);
    onglet_descripteur* avant = g_feuille;
    g_feuille = &d;
    // Puts back the previous sheet on the way out. `d` dies with this call, and
    // noms_codes_page_fenetre would otherwise follow a pointer to it.
    a_la_sortie remettre([avant] { g_feuille = avant; });
    return onglet_do(&d, parent);
}

// Gives 0 when no sheet is running.
fenetre noms_codes_page_fenetre(int32_t page) { return g_feuille ? onglet_page_fenetre(g_feuille, page) : 0; }
