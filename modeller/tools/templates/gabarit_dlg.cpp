/*
** modeller/tools/templates/gabarit_dlg.cpp  --  dialogs 1830 (templates, conditions, selection, variables), 1831 (library of user functions) and 1832 (HTML templates)
**
** The check columns of the two lists carry the state; the check box below
** each list shows the first highlighted row's state and gives its own to
** every highlighted row.  Generate stays disabled while no template is
** chosen.
**
** Interface (gabarits.h):  gabarit_dlg, gabarit_lib_dlg, html_dlg, html_generer_dlg
** Calls:      modeller/shell (preferences, texts), platform/base (dialogs, lists, files)
*/
#include "modeller/tools/templates/gabarits_int.h"

#include "modeller/shell/messages.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace gab;

namespace {

// Runs the three modal dialogs, each as a public function paired with an event procedure. The
// function puts a small struct on its stack and hands its address to the dialog as window data;
// the procedure works through that pointer and sets `resultat`, which the function reads once the
// dialog is over. Dialogs 1830 and 1831 write straight into the shared gabarit_generation, and
// `annule` there records that the user gave up. Dialog 1832 works on a list of file references
// instead, and the chosen one goes on to gabarit_generer.
contexte_module* ctx() { return qor_ctx(); }

// Each check box has the number of its list plus one (7 and 8, 11 and 12). The procedure goes from
// one to the other by adding or subtracting 1, so the pairs must stay adjacent.
enum : int32_t {
    I_GABARITS = 7, I_GABARITS_COCHE = 8, I_CONDITIONS = 11, I_CONDITIONS_COCHE = 12, I_SELECTION = 14,
    I_VARIABLE1 = 16, I_VARIABLE2 = 18, I_VARIABLE3 = 20, I_TITRE_GABARITS = 6, I_TITRE_CONDITIONS = 10,
};

// `resultat` starts at 0 and only item 1 sets it, so a dialog that ends in another way counts as
// cancelled.
struct dlg_gabarit {
    gabarit_generation* g;
    int resultat;
};

// Returns a reference into the generation, so writing to it changes the state itself. The row is
// not checked here: callers compare it with nb_lignes first. Any list other than I_GABARITS is
// taken as the conditions.
int32_t& drapeau(gabarit_generation* g, int32_t liste, size_t ligne)
{
    return liste == I_GABARITS ? g->gabarits[ligne].choisi : g->conditions[ligne].valeur;
}

size_t nb_lignes(const gabarit_generation* g, int32_t liste)
{
    return liste == I_GABARITS ? g->gabarits.size() : g->conditions.size();
}

// Recounts from the flags instead of adjusting a total, so it must run after each change to them;
// item 1 follows the result.
void compter(fenetre dlg, gabarit_generation* g)
{
    g->nb_choisis = 0;
    for (const gabarit_modele& m : g->gabarits) g->nb_choisis += m.choisi ? 1 : 0;
    dlg_enable_item(dlg, 1, g->nb_choisis > 0);
}

int gabarit_dlg_proc(fenetre dlg, fen_evt* e)
{
    // The window data is the pointer itself, not a copy of the struct, so what is written through
    // it reaches gabarit_dlg.
    auto* d = reinterpret_cast<dlg_gabarit*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    gabarit_generation* g = d->g;
    switch (e->w[0]) {
    case EV_CREER: {
        liste_set(dlg, I_GABARITS, int32_t(g->gabarits.size()));
        liste_set(dlg, I_CONDITIONS, int32_t(g->conditions.size()));
        menu_h menu = 0;
        // The entries of a menu fill the combo box, each keeping its menu id as data; item 1 later
        // derives the selection from that id. If the menu does not load, the combo gets no
        // entries.
        if (menu_get(ctx(), &menu, nullptr, MENU_SELECTION) == 0 && menu) {
            for (int i = 0; i < menu_get_nb_item(menu); ++i) {
                char t[128] = {};
                int32_t id = menu_get_id(menu, i);
                menu_get_texte(menu, id, t, sizeof t);
                dlg_combo_ajouter(dlg, I_SELECTION, t, id);
            }
            menu_detruire(menu);
        }
        dlg_combo_set_sel(dlg, I_SELECTION, 0);
        compter(dlg, g);
        return 1;
    }
    case EV_LISTE_COLONNES:
        /* Templates: the check, then the name; conditions: the name, then "TRUE". */
        if (e->w[1] == I_GABARITS) {
            liste_add_column(dlg, I_GABARITS, 0, 20, LISTE_COL_COCHE, "");
            liste_add_column(dlg, I_GABARITS, 20, 190, 0, "");
        } else {
            liste_add_column(dlg, I_CONDITIONS, 0, 160, 0, liste_texte(LISTE_TEXTES, T_COL_CONDITIONS).c_str());
            liste_add_column(dlg, I_CONDITIONS, 160, 45, LISTE_COL_COCHE, liste_texte(LISTE_TEXTES, T_COL_VRAI).c_str());
        }
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[1]), ligne = int32_t(e->w[2]);
        if ((l != I_GABARITS && l != I_CONDITIONS) || ligne < 0 || size_t(ligne) >= nb_lignes(g, l)) return 1;
        // Cells are added in column order, so this must match the order set in EV_LISTE_COLONNES.
        if (l == I_GABARITS) {
            liste_add_text_bool(dlg, l, g->gabarits[size_t(ligne)].choisi);
            liste_add_text_str(dlg, l, g->gabarits[size_t(ligne)].nom);
        } else {
            liste_add_text_str(dlg, l, g->conditions[size_t(ligne)].nom);
            liste_add_text_bool(dlg, l, g->conditions[size_t(ligne)].valeur);
        }
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t l = int32_t(e->w[1]), ligne = int32_t(e->w[2]);
        // Index of the check column: 0 for templates, 1 for conditions. A click in the other
        // column returns 0 and changes nothing.
        int32_t colonne_coche = l == I_GABARITS ? 0 : 1;
        if ((l != I_GABARITS && l != I_CONDITIONS) || e->w[3] != colonne_coche || ligne < 0 ||
            size_t(ligne) >= nb_lignes(g, l))
            return 0;
        int32_t& x = drapeau(g, l, size_t(ligne));
        x = !x;
        liste_invalide(dlg, l, ligne);
        // Searching from -1 gives the first highlighted row. With rows 2 and 5 highlighted, a
        // click on the check of row 5 leaves the box below as it was.
        if (liste_get_suivant(dlg, l, -1) == ligne) dlg_set_porte(dlg, l + 1, x);
        compter(dlg, g);
        return 1;
    }
    case EV_LISTE_SELECTION: {
        int32_t l = int32_t(e->w[1]);
        if (l != I_GABARITS && l != I_CONDITIONS) return 0;
        int32_t ligne = liste_get_suivant(dlg, l, -1);
        // With no row highlighted the search gives a negative number, and the box keeps its last
        // state.
        if (ligne >= 0 && size_t(ligne) < nb_lignes(g, l)) dlg_set_porte(dlg, l + 1, drapeau(g, l, size_t(ligne)));
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case I_GABARITS_COCHE:
        case I_CONDITIONS_COCHE: {
            int32_t l = int32_t(e->w[1]) - 1;
            int etat = dlg_get_porte(dlg, int32_t(e->w[1]));
            // Each search starts from the row just found and a negative result ends the walk; with
            // nothing highlighted no flag changes.
            for (int32_t ligne = liste_get_suivant(dlg, l, -1); ligne >= 0; ligne = liste_get_suivant(dlg, l, ligne))
                if (size_t(ligne) < nb_lignes(g, l)) drapeau(g, l, size_t(ligne)) = etat;
            liste_invalide(dlg, l);
            compter(dlg, g);
            return 1;
        }
        case 1: {
            int32_t sel = dlg_combo_get_sel(dlg, I_SELECTION);
            // Menu ids become 0, 1, 2 by taking away 1831: an entry with id 1833 gives 2. No
            // selected entry gives 0, the value for All.
            g->selection = sel >= 0 ? int32_t(dlg_combo_get_data(dlg, I_SELECTION, sel)) - (MENU_SELECTION + 1) : 0;
            int32_t items[3] = {I_VARIABLE1, I_VARIABLE2, I_VARIABLE3};
            // The variables are read only here, so Cancel leaves them untouched, whereas the
            // checks were written to the generation at each click.
            for (int i = 0; i < 3; ++i) dlg_get_libelle(dlg, items[i], g->variables[i], sizeof g->variables[i]);
            d->resultat = 1;
            return 0;
        }
        case 2:
            g->annule = 1;
            d->resultat = 0;
            return 0;
        default: return 0;
        }
    default:
        return 0;
    }
}

struct dlg_lib {
    gabarit_generation* g;
    int resultat;
};

// The path shown in item 4 comes from the preference at opening and changes only through the
// chooser of item 5. OK is enabled only while the path is not empty.
int lib_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dlg_lib*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    gabarit_generation* g = d->g;
    switch (e->w[0]) {
    case EV_CREER: {
        char chemin[241] = {};
        if (prefs_lire(PREF_TEXTE, PREF_LIB, chemin, sizeof chemin) == PREFS_OK)
            std::snprintf(g->chemin_lib, sizeof g->chemin_lib, "%s", chemin);
        dlg_set_libelle(dlg, 4, g->chemin_lib);
        dlg_enable_item(dlg, 1, g->chemin_lib[0] != 0);
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case 5: {
            fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FIC_LIB);
            std::string titre = liste_texte(LISTE_TITRE_LIB, 0).substr(0, 100);
            hmem ref = 0;
            int choisi = fic_dlg_ouvrir2(ctx(), nullptr, &ref, titre.c_str(), types, nullptr);
            fic_liberer_attr(ctx(), types);
            if (choisi) {
                std::string nom = std::string(fic_nom(ctx(), ref)).substr(0, 240);
                std::snprintf(g->chemin_lib, sizeof g->chemin_lib, "%s", nom.c_str());
                dlg_set_libelle(dlg, 4, g->chemin_lib);
                // The preference is written as soon as a file is chosen, so it stays even if the
                // dialog is then cancelled.
                prefs_ecrire(PREF_TEXTE, PREF_LIB, g->chemin_lib, 1);
                dlg_enable_item(dlg, 1, 1);
            }
            // The name has been copied by now, so the reference is released whether or not a file
            // was chosen.
            if (ref) mm_decr_refc(ctx(), ref);
            return 1;
        }
        case 1:
            d->resultat = 1;
            return 0;
        case 2:
            // With `annule` set, fonction_resoudre returns null for later functions without
            // opening this dialog again.
            g->annule = 1;
            d->resultat = 0;
            return 0;
        default: return 0;
        }
    default:
        return 0;
    }
}

// `fichiers` holds one reference per row, and 0 marks one that was handed over. `choisi` points to
// the caller's variable.
struct dlg_html {
    std::vector<hmem> fichiers;
    hmem* choisi;
    int resultat;
};

// Finds the program's folder through the Linux link /proc/self/exe; an unreadable link gives an
// empty string, not an exception.
std::string dossier_programme()
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

/* The highlighted file becomes the caller's. */
bool prendre(fenetre dlg, dlg_html* d)
{
    int32_t l = liste_get_suivant(dlg, 4, -1);
    if (l < 0 || size_t(l) >= d->fichiers.size()) return false;
    *d->choisi = d->fichiers[size_t(l)];
    // Clearing the slot passes ownership on: html_dlg releases every nonzero entry at its end, and
    // would otherwise release the caller's reference too.
    d->fichiers[size_t(l)] = 0;
    d->resultat = 1;
    return true;
}

int html_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dlg_html*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        liste_set_simple(dlg, 4, 1);
        liste_set(dlg, 4, int32_t(d->fichiers.size()));
        dlg_enable_item(dlg, 1, 0);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, 4, 0, 300, 0, liste_texte(LISTE_TEXTES, T_HTML).c_str());
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[2]);
        if (l < 0 || size_t(l) >= d->fichiers.size()) return 1;
        // Only the file name is shown, without its folder. The temporary path lives until the call
        // returns, so the pointer stays valid for it.
        liste_add_text_str(dlg, 4, std::filesystem::path(fic_nom(ctx(), d->fichiers[size_t(l)])).filename().c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        dlg_enable_item(dlg, 1, liste_get_suivant(dlg, 4, -1) >= 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        // A double click does not come through a button, so the dialog is ended explicitly, and
        // only once a file was taken.
        if (!prendre(dlg, d)) return 1;
        dlg_terminer(dlg);
        return 1;
    case EV_ITEM:
        // Item 1 must take the file before the dialog goes; with nothing to take, the event
        // returns 1 instead of the 0 given for a completed choice.
        if (e->w[1] == 1 && !prendre(dlg, d)) return 1;
        if (e->w[1] == 2) d->resultat = 0;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int gabarit_dlg(fenetre parent, gabarit_generation* g)
{
    dlg_gabarit donnees{g, 0};
    dlg_gabarit* adresse = &donnees;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_GABARIT, DLG_MODAL, &gabarit_dlg_proc, sizeof adresse, &adresse) != 0)
        g->annule = 1;
    // Also covers a dialog closed without item 2, which is where the procedure sets `annule`
    // itself.
    if (!donnees.resultat) g->annule = 1;
    return donnees.resultat;
}

int gabarit_lib_dlg(fenetre parent, gabarit_generation* g)
{
    dlg_lib donnees{g, 0};
    dlg_lib* adresse = &donnees;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_LIB, DLG_MODAL, &lib_dlg_proc, sizeof adresse, &adresse) != 0)
        g->annule = 1;
    if (!donnees.resultat) g->annule = 1;
    return donnees.resultat;
}

int html_dlg(fenetre parent, hmem* choisi)
{
    dlg_html d{{}, choisi, 0};
    // Set up before the list is filled, so the references are released on each way out, an
    // exception included.
    a_la_sortie liberer([&] {
        for (hmem f : d.fichiers)
            if (f) mm_decr_refc(ctx(), f);
    });
    /* Without the folder there is simply nothing to offer. */
    std::filesystem::path chemin = std::filesystem::path(dossier_programme()) / "html";
    std::error_code ec;
    // The error_code form returns false for a missing or unreadable folder instead of throwing.
    if (std::filesystem::is_directory(chemin, ec)) {
        hmem dossier = fic_ref_creer(ctx(), chemin.c_str());
        a_la_sortie liberer_dossier([&] { mm_decr_refc(ctx(), dossier); });
        fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FIC_GABARIT);
        // The extension is copied into a string because the file kinds are freed on the next line;
        // "tpl" serves when none are defined.
        std::string extension = types && !types->types.empty() ? types->types[0].extensions : "tpl";
        fic_liberer_attr(ctx(), types);
        if (fic_enum* e = fic_enum_debut(ctx(), dossier, extension.c_str())) {
            a_la_sortie fin([&] { fic_enum_fin(ctx(), e); });
            hmem ref = 0;
            while (fic_enum_suivant(ctx(), e, &ref)) {
                // The list takes over the reference, and `ref` goes back to 0 before the next file
                // is asked for.
                d.fichiers.push_back(ref);
                ref = 0;
            }
        }
    }
    dlg_html* adresse = &d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_HTML, DLG_MODAL, &html_dlg_proc, sizeof adresse, &adresse) != 0)
        return 0;
    return d.resultat;
}

// Chooses the template first and loads the interface only afterwards, so a cancelled dialog costs
// no loading. The guards run in reverse order: the interface is closed, then the template's
// reference is released.
void html_generer_dlg(bd_base* base, repi_chargeur charger, const ii* schema)
{
    hmem choisi = 0;
    if (!html_dlg(fen_get_top(ctx(), FEN_DOCUMENT), &choisi) || !choisi) {
        if (choisi) mm_decr_refc(ctx(), choisi);
        return;
    }
    a_la_sortie liberer([&] { mm_decr_refc(ctx(), choisi); });
    repi r{};
    if (!charger(&r, nullptr)) return;
    a_la_sortie fin([&] { repi_exit(ctx(), &r); });
    // No output reference makes sortie_ouvrir ask for the file, `lot` 0 keeps the dialogs and the
    // completion alert, and `html` 1 offers the HTML file kinds.
    gabarit_generer(base, schema, &r, choisi, 0, 0, 1);
}
