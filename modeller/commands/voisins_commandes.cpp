/*
** modeller/commands/voisins_commandes.cpp  --  stand-ins of the subsystems the commands call
**
** A user's command whose subsystem is still to come says so and changes
** nothing; a state query answers "not there" (no target library, no open
** screen, no connection), so that the menus grey what cannot run yet.  A
** few stand-ins do their whole, small job where the shell's own behaviour
** relies on it: the selection statistics and the query over a diagram's
** graphic representations, the diagrams below an object, the submenu of a
** command group, the palettes' windows.
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"

#include <cstring>

namespace {

std::vector<std::string> g_journal;
std::function<void(const char*)> g_observateur;

void appel(const char* nom)
{
    g_journal.emplace_back(nom);
    if (g_observateur) g_observateur(nom);
}

/* A user's command: noted, then said to be unavailable. */
void commande(const char* nom)
{
    appel(nom);
    cmd::commande_absente();
}

}  // namespace

const std::vector<std::string>& voisins_journal() { return g_journal; }
void voisins_journal_effacer() { g_journal.clear(); }
void voisins_observateur_poser(std::function<void(const char*)> f) { g_observateur = std::move(f); }

/* ---- diagram windows and graphics ---- */

int menu_groupe_get(appli_descripteur* d, int32_t groupe, menu_h* menu)
{
    *menu = 0;
    return d && d->menu_schema ? menu_get_menu(d->menu_schema, groupe, menu) : 0;
}

void palette_fen_montrer(int palette, int montrer)
{
    appli_descripteur* d = appli();
    if (palette < 0 || uint32_t(palette) >= d->nb_palettes) return;
    fenetre f = d->palettes[palette].fenetre;
    if (f && fen_existe(f)) fen_montrer(f, montrer);
}


bd_programme* repres_requete_get(int)
{
    contexte_module* ctx = qor_ctx();
    bd_programme* p = nullptr;
    bd_ouvrir(ctx, &p);
    bd_global(ctx, BD_OP_JOIN, bd_arg(0), cmd::attr("diagramme", "les_rep_graphique"), bd_arg(1));
    bd_global(ctx, BD_OP_JOIN, bd_arg(1), cmd::attr("rep_graphique", "le_role"), bd_arg(2));
    bd_global(ctx, BD_OP_OUTER);
    bd_fermer(ctx);
    return p;
}

void repres_requete_liberer(bd_programme* p)
{
    if (p) bd_libere(qor_ctx(), p);
}

std::vector<ii> diagrammes_collecter(bd_base* base, const ii* objet)
{
    std::vector<ii> v;
    hierarchie_parcourir_occ(base, objet, 4, [](bd_base*, const ii* d, int, void* x) {
        static_cast<std::vector<ii>*>(x)->push_back(*d);
    }, &v);
    return v;
}

/* ---- object screens ---- */

void montrer_dlg(fenetre, bd_base*, const ii*) { commande("montrer_dlg"); }
void cible_installer_dlg(fen_repres*) { commande("cible_installer_dlg"); }

/* ---- model files and schemas ---- */

int schema_operation(fen_repres*, appli_descripteur*, int mode)
{
    static const char* const noms[] = {"schema_operation 0", "schema_operation 1", "schema_operation 2",
                                       "schema_operation 3", "schema_operation 4"};
    commande(mode >= 0 && mode <= 4 ? noms[mode] : "schema_operation");
    return 0;
}

void udf_migrer() { commande("udf_migrer"); }
int depot_ajouter_cmd(int (*)(const ii*, int)) { commande("depot_ajouter_cmd"); return 0; }
int depot_ouvrir_cmd() { commande("depot_ouvrir_cmd"); return 0; }
int depot_supprimer_cmd() { commande("depot_supprimer_cmd"); return 0; }
bd_base* connexion_active_get(int) { commande("connexion_active_get"); return nullptr; }

/* ---- integration and propagation ---- */

void superview_imprimer_dlg(fenetre, bd_base*, const ii*, int imprimer)
{
    commande(imprimer ? "superview_imprimer_dlg 1" : "superview_imprimer_dlg 0");
}

/* ---- target-system host: the physical concepts and the commands still to come ---- */

/* Without a catalogue: the plug-in commands stay reachable (reverse
** engineering needs no target), the physical concepts have none. */
int concepts_menu_etat(menu_h menu, bd_base*, const ii*, int32_t item)
{
    int actif = item == 1544 ? 1 : 0;
    menu_activer(menu, item, actif);
    return actif;
}

void concepts_menu_construire(menu_h, bd_base*, const ii*) {}
int concepts_menu_commande(fen_repres*, int32_t) { return 0; }

/* ---- transformation tools ---- */


