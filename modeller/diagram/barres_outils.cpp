/*
** modeller/diagram/barres_outils.cpp  --  Display > Toolbars: which toolbar and palettes are shown
**
** One check-mark row for the main toolbar, then one per palette of the
** descriptor's palette list ("name;index"); an index past the palettes
** stands for the list palettes, which bring their own rows.  Nothing
** changes until OK: Cancel leaves every toolbar and palette as it was.
**
** The shared repository's three buttons join the main toolbar from their
** own strip of pictures, kept for the program's length as the toolbar is.
**
** Interface (diagramme.h):  barres_outils_dlg, palette_montrer, barre_outils_remplir
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : int32_t { I_LISTE = 4, I_INFOBULLES = 5 };

// One row of the check list. When the dialog's choices are applied, barre is tested first, then
// casier, then palette; -1 in either index means the row is not of that kind.
struct ligne_barre {
    std::string nom;
    bool montre = false;
    int32_t palette = -1;
    bool barre = false;
    int32_t casier = -1;            /* a component palette: its category row */
    // Filled in for category rows only. The main toolbar and palette rows have no saved state, so
    // it stays false there and must not be used to detect a change.
    bool montre_avant = false;
};

// Lives on the stack of barres_outils_dlg; the dialog holds only a pointer to it, so it must
// outlive the window.
struct barres_etat {
    std::vector<ligne_barre> lignes;
    bool infobulles = false;
};

barres_etat* etat_de(fenetre dlg) { return reinterpret_cast<barres_etat*>(fen_get_data(dlg, 0)); }

// Returns 0 for an index out of range, a palette with no window yet, or a stored handle whose
// window no longer exists. Callers can therefore treat 0 as "not open".
fenetre palette_fenetre(appli_descripteur* d, int32_t n)
{
    if (!d || n < 0 || uint32_t(n) >= d->nb_palettes || !d->palettes) return 0;
    fenetre f = d->palettes[n].fenetre;
    return f && fen_existe(f) ? f : 0;
}

/* The component palettes of the window's project, one row per category. */
void palettes_liste_lignes(fen_repres* f, std::vector<ligne_barre>& lignes)
{
    if (!f || ii_est_nul(&f->projet)) return;
    contexte_module* c = dg::ctx();
    hmem v = 0;
    vec_allouer(c, &v, 0, sizeof(casier_barre_ligne), 16, 4);
    casiers_toolbar_lignes(&f->projet, v);
    const uint32_t n = vec_get_nb(c, v);
    for (uint32_t i = 0; i < n; ++i) {
        casier_barre_ligne l{};
        vec_trf(c, v, i, &l);
        ligne_barre b{l.titre, l.montre != 0, -1, false};
        b.casier = int32_t(l.indice);
        // Start value kept so that only the categories whose check mark really changed are written
        // back.
        b.montre_avant = b.montre;
        lignes.push_back(b);
    }
    vec_liberer(c, v);
}

// Flips the mark in the dialog's state only and redraws that row; no toolbar or palette is touched
// here. The range check also absorbs a negative row number.
void basculer(fenetre dlg, barres_etat* s, int32_t ligne)
{
    if (ligne < 0 || size_t(ligne) >= s->lignes.size()) return;
    s->lignes[size_t(ligne)].montre = !s->lignes[size_t(ligne)].montre;
    liste_invalide(dlg, I_LISTE, ligne);
}

int barres_proc(fenetre dlg, fen_evt* e)
{
    barres_etat* s = etat_de(dlg);
    switch (e->w[0]) {
    case EV_CREER:
        if (e->w[1]) {
            // The creation data is the address of a barres_etat pointer, hence the double
            // indirection. The pointer is then stored in the window's data slot 0, where etat_de
            // finds it for the later events.
            s = *reinterpret_cast<barres_etat* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(s));
        }
        if (!s) return 1;
        liste_has_check(dlg, I_LISTE, 1);
        liste_set(dlg, I_LISTE, int32_t(s->lignes.size()));
        dlg_set_porte(dlg, I_INFOBULLES, s->infobulles ? 1 : 0);
        return 1;
    case EV_LISTE_COLONNES: {
        // The check column is two character widths wide, or 16 if the width is not positive, and
        // the name column starts where it ends: a width of 7 gives 14 for both.
        const int32_t l = 2 * fen_get_caracteristique(dlg, FEN_CAR_LARGEUR);
        liste_add_column(dlg, I_LISTE, 0, l > 0 ? l : 16, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_LISTE, l > 0 ? l : 16, 400, 0, "");
        return 1;
    }
    case EV_LISTE_TEXTES: {
        const int32_t ligne = int32_t(e->w[2]);
        if (!s || ligne < 0 || size_t(ligne) >= s->lignes.size()) return 1;
        // The values are given in column order, the check mark and then the name, matching the
        // columns added in EV_LISTE_COLONNES.
        liste_add_text_bool(dlg, I_LISTE, s->lignes[size_t(ligne)].montre ? 1 : 0);
        liste_add_text_str(dlg, I_LISTE, s->lignes[size_t(ligne)].nom.c_str());
        return 1;
    }
    case EV_LISTE_CLIC:
        if (s && e->w[1] == I_LISTE) basculer(dlg, s, int32_t(e->w[2]));
        return 1;
    case EV_LISTE_FRAPPE: {
        const char* tape = reinterpret_cast<const char*>(e->w[2]);
        if (!s || !tape) return 1;
        if (std::strcmp(tape, " ") == 0) {
            basculer(dlg, s, liste_get_suivant(dlg, I_LISTE, -1));
            return 1;
        }
        /* The row's match text is its name (column 0 is the check mark). */
        fen_exec_liste_match(dlg, I_LISTE, tape,
                             [](fenetre, int32_t, int32_t ligne, char* t, size_t n, void* d) {
                                 auto* x = static_cast<barres_etat*>(d);
                                 // Refusing n == 0 keeps n - 1 below from wrapping around to a
                                 // huge size.
                                 if (ligne < 0 || size_t(ligne) >= x->lignes.size() || n == 0) return 0;
                                 std::strncpy(t, x->lignes[size_t(ligne)].nom.c_str(), n - 1);
                                 // strncpy writes no terminator when the name fills the buffer, so
                                 // it is set by hand.
                                 t[n - 1] = 0;
                                 return 1;
                             },
                             s);
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case 1:
        case 2:
            dlg_terminer(dlg);
            return 1;
        case I_INFOBULLES:
            if (s) s->infobulles = dlg_get_porte(dlg, I_INFOBULLES) != 0;
            return 1;
        default:
            return dlg_defaut(dlg, e);
        }
    default:
        return dlg_defaut(dlg, e);
    }
}

}  // namespace

void barre_outils_remplir(appli_descripteur*, toolbar_h barre)
{
    if (!barre) return;
    // Shared by every toolbar filled here. It is loaded on the first call that has a toolbar, and
    // tried again on the next call if it is still 0.
    static pixmap_h images = 0;
    if (!images) pixmap_load(dg::ctx(), &images, nullptr, BITMAP_BARRE);
    const uint32_t* table = commandes_diagramme();
    // The buttons are picked by position in the command table, so reordering that table changes
    // what they run.
    const int32_t ids[3] = {int32_t(table[47]), int32_t(table[48]), int32_t(table[54])};
    toolbar_add_bitmap(barre, images);
    toolbar_add_items(barre, ids, 3, 4);
}

// Showing reuses a live window or opens one first; hiding sends the palette a close event instead
// of just making it invisible.
void palette_montrer(fen_repres* f, int32_t numero, int montrer)
{
    appli_descripteur* d = appli();
    fenetre p = palette_fenetre(d, numero);
    if (!p && montrer && numero >= 0 && uint32_t(numero) < d->nb_palettes && d->palettes[numero].dialogue) {
        /* Opened on the top diagram window, showing what its record's field names. */
        palette_description* desc = &d->palettes[numero];
        // The given diagram's window comes first, then the top document window. If neither leads
        // to a diagram, the palette is opened with no parent, base or identifier.
        fenetre top = f && f->fenetre ? f->fenetre : fen_get_top(dg::ctx(), FEN_DOCUMENT);
        fen_repres* cible = top ? fen_repres_de_handle(hmem(fen_get_data(top, 0))) : nullptr;
        palette_ouvrir(desc, cible ? top : 0, cible ? cible->base : nullptr, cible ? palette_identifiant(cible, desc->champ) : nullptr);
        // Looked up again through the descriptor, since the opening call's result is not used; if
        // there is still no window, nothing is shown.
        p = palette_fenetre(d, numero);
    }
    if (!p) return;
    if (montrer) {
        fen_montrer(p, 1);
        fen_set_active(0, p);
    } else {
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_send(p, &fermer);
    }
}

void barres_outils_dlg(fen_repres* f)
{
    appli_descripteur* d = appli();
    contexte_module* c = dg::ctx();
    barres_etat s;
    s.lignes.push_back({dg::chaine(CHAINE_STANDARD), d->barre_bureau && toolbar_est_montre(d->barre_bureau) != 0, -1, true});
    // A non-zero first word in the descriptor replaces the default palette list.
    const uint32_t liste = d->mots23_26[0] ? d->mots23_26[0] : LISTE_PALETTES;
    const uint32_t nb = sys_get_str_nb2(c, nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i) {
        std::string entree = dg::liste(liste, i);
        // The last semicolon separates the index, so a name may contain some itself: "A;B;3" gives
        // the name "A;B" and index 3. An entry without one is skipped.
        const size_t pv = entree.rfind(';');
        if (pv == std::string::npos) continue;
        const int32_t n = int32_t(std::strtol(entree.c_str() + pv + 1, nullptr, 10));
        // With 5 palettes, indices 0 to 4 each give one row; 5 or a negative index brings in the
        // category rows instead, possibly none.
        if (n >= 0 && uint32_t(n) < d->nb_palettes) {
            fenetre p = palette_fenetre(d, n);
            s.lignes.push_back({entree.substr(0, pv), p && fen_est_montre(p) != 0, n, false});
        } else {
            palettes_liste_lignes(f, s.lignes);
        }
    }
    s.infobulles = tooltip_est_enable(c) != 0;
    fenetre dlg = 0;
    // Only this pointer is handed to the dialog, not the state itself, so the edits made there are
    // read back from s below.
    barres_etat* donnees = &s;
    fenetre parent = f && f->fenetre ? f->fenetre : d->bureau;
    // On a non-zero result the function leaves before anything is applied, the tooltip setting
    // included.
    if (dlg_creer2(c, &dlg, parent, nullptr, DLG_BARRES_OUTILS, DLG_MODAL, &barres_proc, sizeof donnees, &donnees) != 0)
        return;
    for (const ligne_barre& l : s.lignes) {
        if (l.barre) {
            if (d->barre_bureau) toolbar_montrer(d->barre_bureau, l.montre ? 1 : 0);
        } else if (l.casier >= 0 && f) {
            if (l.montre == l.montre_avant) continue;
            casier_barre_ligne r{};
            r.indice = uint32_t(l.casier);
            r.montre = l.montre ? 1 : 0;
            r.un = 1;
            casier_toolbar_appliquer(&f->projet, r);
        } else if (l.palette >= 0) {
            fenetre p = palette_fenetre(d, l.palette);
            // Compared with the window as it is now, not as it was when the list was built. An
            // unchecked palette that has no window counts as already hidden, so nothing is opened
            // or closed for it.
            if (l.montre != (p && fen_est_montre(p))) palette_montrer(f, l.palette, l.montre ? 1 : 0);
        }
    }
    tooltip_enable(c, s.infobulles ? 1 : 0);
}
