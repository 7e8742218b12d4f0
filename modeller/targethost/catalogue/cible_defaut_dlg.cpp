/*
** modeller/targethost/catalogue/cible_defaut_dlg.cpp  --  the "Target System Selection" dialog: a project's default target
**
** The default is the target of the project's first diagram schema whose
** root schema names one, the logical target otherwise; the user may choose
** another from the "Target Systems" menu, rebuilt each time it opens.
**
** Interface (cible_hote.h):  cible_defaut_dlg
*/
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/voisins.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"

#include <string>

namespace {

// Item numbers inside the dialog: the menu button, the text showing the current choice, and the
// button that goes back to the default.
enum : int32_t { I_POPUP = 5, I_CHOIX = 7, I_DEFAUT = 2 };

// Lives on the stack of cible_defaut_dlg and is reached from proc through a pointer, so it must
// outlast the dialog. `defaut` and `choix` hold target ids; `menu` is 0 before EV_CREER and again
// after EV_DETRUIRE.
struct etat_dlg {
    typ_etat* t;
    int32_t defaut;
    int32_t choix;
    menu_h menu;
};

void montrer_choix(fenetre dlg, const etat_dlg& e)
{
    // cible_nom_version copies with a fixed limit of 50, so these buffers may not be smaller.
    char nom[50], version[50];
    cible_nom_version(e.choix, nom, version);
    dlg_set_libelle(dlg, I_CHOIX, (std::string(nom) + " " + version).c_str());
    // Going back to the default is offered only while the choice differs from it.
    dlg_enable_item(dlg, I_DEFAUT, e.choix != e.defaut);
}

int proc(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_dlg*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    switch (ev->w[0]) {
    case EV_CREER:
        menu_creer_avec_texte(hote::ctx(), &e->menu, "", 0);
        dlg_set_popup(dlg, I_POPUP, e->menu);
        dlg_set_popup_texte(dlg, I_POPUP, hote::liste(LISTE_CIBLES, 0).c_str());
        montrer_choix(dlg, *e);
        return 1;
    case EV_POPUP_OUVRIR:
        if (ev->w[1] == I_POPUP) cibles_menu(e->t, e->menu, 0, nullptr);
        return 1;
    case EV_POPUP_COMMANDE: {
        hmem donnee = 0;
        // cibles_menu_item_get leaves the id of the picked item in `t->id`, which is where the
        // next line reads it. An item without a target block leaves the choice as it was.
        if (ev->w[1] == I_POPUP && cibles_menu_item_get(e->t, int32_t(ev->w[2]), e->menu, &donnee)) {
            e->choix = e->t->id;
            montrer_choix(dlg, *e);
        }
        return 1;
    }
    case EV_ITEM:
        if (ev->w[1] == I_DEFAUT) {
            e->choix = e->defaut;
            montrer_choix(dlg, *e);
            return 1;
        }
        return 0;
    case EV_DETRUIRE:
        // The items' blocks are released while the menu can still be walked; once it is destroyed
        // their handles could not be found.
        if (e->menu) {
            cibles_menu_vider(e->menu, 1);
            menu_detruire(e->menu);
            e->menu = 0;
        }
        return 0;
    default:
        return 0;
    }
}

// Walks the project's schemas in link order and stops at the first whose root has a target set.
int32_t defaut_du_projet(bd_base* b, const ii* projet)
{
    const meta_attr* est_diagramme = hote::attr("repres_velq", "est_diagramme");
    const meta_attr* s_sgbd = hote::attr("repres_velq", "s_sgbd");
    for (const ii& s : hote::voisins(b, projet, hote::attr("projet", "les_repres_velq"))) {
        // Only an explicit 0 excludes a schema: a null `est_diagramme` still counts as a diagram.
        if (!hote::nul(b, &s, est_diagramme) && hote::entier(b, &s, est_diagramme) == 0) continue;
        ii racine = s;
        schema_racine_get(b, &racine, &s);
        if (hote::nul(b, &racine, s_sgbd)) continue;
        int32_t n = int32_t(hote::entier(b, &racine, s_sgbd));
        // These five ids are replaced by the logical target, 18: a root holding 6 gives 18, one
        // holding 7 gives 7.
        return n == 0 || n == 2 || n == 6 || n == 11 || n == 21 ? 18 : n;
    }
    return 18;
}

}  // namespace

void cible_defaut_dlg(const ii* projet, ii* sortie)
{
    contexte_module* ctx = hote::ctx();
    bd_base* b = data_base_courante(ctx);
    hmem h = mm_alloc(ctx, tag4("TYPG"), sizeof(typ_etat), 1);
    auto t = static_cast<typ_etat*>(mm_lock(ctx, h));
    typ_etat_init(t, ctx, projet, nullptr, nullptr);
    // Runs on each way out, exceptions included, and in this order: the state's contents go first,
    // while its block is still locked.
    a_la_sortie liberer([&] {
        typ_etat_liberer(t);
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
    });
    etat_dlg e{t, defaut_du_projet(b, projet), 0, 0};
    e.choix = e.defaut;
    etat_dlg* adresse = &e;
    fenetre dlg = 0;
    // What is passed is the address of the pointer, so the dialog's data holds the pointer and
    // proc works on `e` itself. The dialog is modal, so `e.choix` is final when the call returns.
    dlg_creer2(ctx, &dlg, 0, nullptr, DLG_CIBLE_DEFAUT, DLG_MODAL, proc, sizeof adresse, &adresse);
    ii occ{};
    // The project gets an occurrence only when it has none for this id, in a transaction opened
    // just for that.
    if (!cible_occ_trouver(e.choix, projet, &occ)) {
        bd_log_debut_nommer(b, nullptr);
        cible_occ_creer(e.choix, projet, &occ);
        bd_log_fin2(b, 0);
    }
    if (sortie) *sortie = occ;
}
