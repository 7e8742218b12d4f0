/*
** modeller/shell/desktop_menu_maj.cpp  --  the desktop menu before it opens
**
** Without a diagram window nothing can be closed, saved, printed or
** edited; the recent files and the Window list are rebuilt; the shared
** repository's items follow its connection.  Each step runs in a frame of
** its own, so that one missing item does not stop the others.
**
** Interface (desktop_int.h):  desktop_menu_maj
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/desktop_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "repository/api/bdvq.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/menu.h"

namespace {

template <class F>
void etape(F f)
{
    erreur_ignorer(qor_ctx(), f);
}

}  // namespace

void desktop_menu_maj(fenetre, fen_evt*, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    menu_h m = d->menu_bureau;
    if (!m) return;
    auto id = [&](uint32_t action) { return int32_t(d->desktop_commandes[action]); };
    etape([&] {
        menu_activer(m, id(6), 0);
        menu_h fichier = 0;
        if (menu_get_menu(m, 0x200, &fichier)) fichiers_recents_menu_maj(fichier);
    });
    etape([&] { menu_activer(m, id(34), 0); });
    etape([&] {
        for (uint32_t a : {3u, 4u, 5u, 7u, 8u}) menu_activer(m, id(a), 0);
        if (!mode_depot)
            for (uint32_t a : {47u, 48u, 49u})
                if (menu_valid_id(m, id(a))) menu_enlever(m, id(a));
    });
    etape([&] {
        menu_annuler_texte(m, id(10), id(11));
        menu_activer_tous_les_item(m, 0x300, 0);
        menu_h fenetres = 0;
        if (menu_get_menu(m, 0x7F00, &fenetres)) menu_fenetres_maj(fenetres);
    });
    etape([&] {
        menu_activer(m, id(22), 0);
        menu_activer(m, id(37), 1);
        menu_marquer(m, id(37), transfert_actif());
        menu_activer(m, id(39), 1);
        menu_marquer(m, id(39), dico_fen_existe());
    });
    if (mode_depot) {
        etape([&] {
            menu_activer(m, id(50), 0);
            menu_activer(m, id(51), 0);
            menu_activer(m, id(52), bdvq_chunk_connexion_existe(ctx));
            menu_activer(m, id(53), bdvq_connexion_get(ctx) != nullptr);
            menu_activer(m, id(54), 1);
        });
    }
}
