/*
** modeller/commands/edition.cpp  --  Edit > Undo and Redo, and the Edit menu of object screens
**
** Undo and Redo replay the current database's log; a shared repository
** says both are possible and decides itself.  In an object screen the text
** field with the input edits itself first, and the repository's log only
** when the field has nothing to undo.
**
** Interface (commandes.h):  log_revert_possible, edition_annuler, edition_refaire,
**                           menu_annuler_maj, menu_annuler_texte, edition_menu_ecran
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_temps.h"

namespace {

void rejouer(uint32_t direction)
{
    contexte_module* ctx = qor_ctx();
    wait_rec attente;
    wait_init(ctx, &attente);
    a_la_sortie fin([&] { wait_exec(&attente, 2); });
    bd_base* base = data_base_courante(ctx);
    if (!log_revert_possible(base, direction)) {
        sys_beep();
        return;
    }
    if (direction == 1) bd_log_undo(base);
    else bd_log_redo(base);
}

/* The Edit menu of a page: its own bar's, else the desktop's. */
menu_h menu_edition(fenetre page)
{
    menu_h m = 0;
    for (fenetre f = page; f && !m; f = fen_get_parent(f)) m = fen_get_menu(f);
    if (!m) {
        fenetre bureau = fen_get_top(qor_ctx(), FEN_BUREAU);
        m = bureau ? fen_get_menu(bureau) : 0;
    }
    menu_h edition = 0;
    return m && menu_get_menu(m, 0x300, &edition) ? edition : 0;
}

bool champ_texte(fenetre page)
{
    int32_t item = dlg_get_focus(page);
    return item && dlg_get_item_type(page, item) == CTL_EDIT;
}

}  // namespace

uint32_t log_revert_possible(bd_base* base, uint32_t direction)
{
    return base ? bd_log_revert_possible(base, direction) : 0;
}

void edition_annuler() { rejouer(1); }
void edition_refaire() { rejouer(2); }

void menu_annuler_maj(menu_h menu, int32_t annuler, int32_t refaire)
{
    bd_base* base = data_base_courante(qor_ctx());
    bool u = log_revert_possible(base, 1) != 0, r = log_revert_possible(base, 2) != 0;
    if (refaire) {
        menu_activer(menu, annuler, u);
        menu_activer(menu, refaire, r);
        return;
    }
    menu_set_texte(menu, annuler, cmd::chaine(u || !r ? CHAINE_ANNULER : CHAINE_REFAIRE).c_str());
    menu_activer(menu, annuler, u || r);
}

void menu_annuler_texte(menu_h menu, int32_t annuler, int32_t)
{
    menu_set_texte(menu, annuler, cmd::chaine(CHAINE_ANNULER).c_str());
}

int edition_menu_ecran(fenetre page, fen_evt* e, int32_t annuler, int32_t refaire, int32_t couper, int32_t copier,
                       int32_t coller, int32_t effacer)
{
    contexte_module* ctx = qor_ctx();
    bool texte = champ_texte(page);
    if (e->w[0] == EV_MENU_ETAT) {
        menu_h m = menu_edition(page);
        if (!m) return 1;
        menu_annuler_maj(m, annuler, refaire);
        menu_activer(m, couper, texte && dlg_edit_possible(ctx, 1));
        menu_activer(m, copier, texte && dlg_edit_possible(ctx, 3));
        menu_activer(m, coller, texte && dlg_edit_possible(ctx, 2));
        menu_activer(m, effacer, texte && dlg_edit_possible(ctx, 4));
        return 1;
    }
    if (e->w[0] != EV_COMMANDE) return 0;
    int32_t id = int32_t(e->w[1]);
    int code = id == couper ? 1 : id == coller ? 2 : id == copier ? 3 : id == effacer ? 4 : 0;
    if (code) {
        dlg_edit(ctx, code);
        return 1;
    }
    if (id == annuler || id == refaire) {
        int propre = id == annuler ? 5 : 6;
        if (texte && dlg_edit_possible(ctx, propre)) dlg_edit(ctx, propre);
        else if (id == annuler) edition_annuler();
        else edition_refaire();
        return 1;
    }
    return 0;
}
