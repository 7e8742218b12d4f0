/*
** modeller/commands/voisins_commandes.cpp  --  stand-ins of the subsystems the commands call
**
** A user's command whose subsystem is still to come says so and changes
** nothing; a state query answers "not there" (no target library, no open
** screen, no connection), so that the menus grey what cannot run yet.  A
** few stand-ins do their whole, small job where the shell's own behaviour
** relies on it: the query over a diagram's graphic representations and the
** diagrams below an object.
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

}  // namespace

const std::vector<std::string>& voisins_journal() { return g_journal; }
void voisins_journal_effacer() { g_journal.clear(); }
void voisins_observateur_poser(std::function<void(const char*)> f) { g_observateur = std::move(f); }

/* ---- diagram windows and graphics ---- */


bd_programme* repres_requete_get(int genre)
{
    contexte_module* ctx = qor_ctx();
    bd_programme* p = nullptr;
    bd_ouvrir(ctx, &p);
    /* Kind 5 walks the symbols as they are drawn, bottom first: the link's
    ** own order knows nothing of Bring to Front or Send to Back. */
    const meta_coll* ordre =
        genre == 5 ? bd_find_pmcoll_type_ordre(ctx, cmd::comp("rep_graphique"), 1, 2) : nullptr;
    if (ordre)
        bd_global(ctx, BD_OP_SJOIN, bd_arg(0), reinterpret_cast<uintptr_t>(ordre), bd_arg(1));
    else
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


/* ---- transformation tools ---- */


