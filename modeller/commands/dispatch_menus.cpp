/*
** modeller/commands/dispatch_menus.cpp  --  dispatchers of the editing menus: File, Edit, Display, Labels, Show, Arrange, Schema lists, Delphi
**
** Each answers 1 for the ids it knows and 0 for any other, so that the
** caller's own handling (the desktop's command table, the diagram
** window's dispatcher) gets them.  A command that needs a diagram window
** answers 0 from the desktop.
**
** Interface (commandes_int.h, commandes.h):  dispatch_fichier, dispatch_edition,
**     dispatch_affichage, dispatch_libelles, dispatch_montrer, dispatch_arranger,
**     dispatch_listes, dispatch_delphi, schema_description_ecran, choix_description_ecran
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/modelfile/depot.h"

#include "modeller/shell/addins.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"

namespace {

// Turns menu ids into calls on the window record f, whose base, schema and project are the
// arguments of nearly every command. Most cases hand over directly to another module; the work
// done here is choosing what to print, repositioning the columns of all tables in one transaction,
// and opening list screens from a table of ids. A null f stands for the desktop, so each
// dispatcher tests it before touching the record, except for File, where only printing needs a
// window.
int creer_depot(const ii* occ, int nouveau, hmem) { return modele_nouveau(occ, nouveau); }

/* File > Page Setup (1) and Print (2). */
void imprimer(fen_repres* f, int mode)
{
    uint32_t categorie = cmd::lire_entier(f->base, &f->repres, cmd::attr("repres_velq", "s_categorie"));
    if ((categorie == 1 || categorie == 2) && (mode_travail & MODE_NEWERA)) {
        // Category 1 prints the window's own schema; category 2 follows its link and prints the
        // schema it points to. Outside NewEra both take the ordinary path below.
        ii schema = f->repres;
        if (categorie == 2) cmd::lire_lien(f->base, &f->repres, cmd::attr("repres_velq", "le_repres_velq_su"), &schema);
        superview_imprimer_dlg(f->fenetre, f->base, &schema, mode == 2);
        return;
    }
    schema_imprimer(f, mode);
}

/* Display > Reposition Columns: every table shown in the diagram. */
void colonnes_toutes_repositionner(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    wait_rec attente;
    wait_init(ctx, &attente);
    // Set up before the transaction, so the wait cursor also goes away when an error is caught
    // below.
    a_la_sortie fin([&] { wait_exec(&attente, 2); });
    const meta_comp* rg_table = cmd::comp("rg_table");
    const meta_attr* le_table = cmd::attr("rg_table", "le_table");
    erreur_cadre cadre(ctx);
    try {
        bd_log_garde transaction(f->base, nullptr);
        bd_programme* requete = repres_requete_get(5);
        a_la_sortie liberer([&] { repres_requete_liberer(requete); });
        // Tables are collected first and the inner block closes the query before the first one is
        // changed, so no table is modified while the query is still running.
        std::vector<ii> tables;
        {
            ii repres{}, role{};
            bd_run_garde run(bd_exec(f->base, requete, &f->diagramme, &repres, &role));
            while (bd_suivant(run.get())) {
                ii table{};
                // Representations without a role, or whose role is not an rg_table, are skipped,
                // as is a table symbol whose link gives no table.
                if (!ii_est_nul(&role) && ii_to_pmcomp(f->base, role.objet) == rg_table &&
                    cmd::lire_lien(f->base, &role, le_table, &table))
                    tables.push_back(table);
            }
        }
        for (const ii& t : tables) colonnes_repositionner(f->base, &t);
        // Reached only when every table went through: an error in one of them skips this call, and
        // the catch block passes it to erreur_vers_depot rather than to the caller.
        transaction.fin();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        erreur_vers_depot(cadre, e);
    }
}

// One list screen: the command id, the screen's name, and which occurrence it is opened on (the
// shown schema, the project or the root schema).
struct liste_ecran {
    int32_t id;
    const char* ecran;
    enum { SCHEMA, PROJET, COURANT } cle;
};

// Ids belong to group 0x0500 (1281 is 0x0501), otherwise the router would not send them here.
// Supporting another list takes only a row; 1294 is absent because it opens a description, not a
// list.
const liste_ecran LISTES[] = {
    {1281, "e12tables", liste_ecran::SCHEMA},
    {1282, "e13colonnes", liste_ecran::SCHEMA},
    {1283, "e16connecteurs", liste_ecran::SCHEMA},
    {1284, "e21directions", liste_ecran::SCHEMA},
    {1285, "e38choixs", liste_ecran::SCHEMA},
    {1286, "e18combinaisons", liste_ecran::SCHEMA},
    {1287, "e37indexs", liste_ecran::SCHEMA},
    {1288, "e29contraintes", liste_ecran::SCHEMA},
    {1289, "e27actions", liste_ecran::SCHEMA},
    {1290, "e77procedures", liste_ecran::SCHEMA},
    {1296, "e70schemas", liste_ecran::PROJET},
    {1297, "e65categories_d_action", liste_ecran::COURANT},
    {1298, "e64symboles", liste_ecran::COURANT},
    {1300, "eccs_caracter_cplt", liste_ecran::PROJET},
};

}  // namespace

int dispatch_fichier(fen_repres* f, int32_t id)
{
    switch (id) {
    case 513: depot_ajouter_cmd(&creer_depot); return 1;
    case 514: depot_ouvrir_cmd(&depot_modele_ouvrir); return 1;
    case 517: modele_nouveau(nullptr, 1); return 1;
    case 526: export_addin_executer(f); return 1;
    case 529:
    case 530:
        // Breaking off with 0 leaves both print commands to the desktop's own handling.
        if (!f) return 0;
        // 529 gives mode 1 and 530 gives mode 2, the values imprimer and schema_imprimer expect.
        imprimer(f, id == 530 ? 2 : 1);
        return 1;
    // Ids not listed above may be recent files, so that function's answer decides whether the
    // command was handled.
    default: return fichiers_recents_commande(id, 0x200);
    }
}

int dispatch_edition(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 779: selection_commande(f); return 1;
    case 780: selection_sous_schemas(f); return 1;
    case 781: selection_super_schema(f); return 1;
    default: return 0;
    }
}

int dispatch_affichage(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 1028: colonnes_toutes_repositionner(f); return 1;
    case 1032: symboles_action(f, 101); return 1;
    default: return 0;
    }
}

int dispatch_libelles(fen_repres* f, int32_t id)
{
    if (!f || id != 8961) return 0;
    symboles_action(f, 102);
    return 1;
}

int dispatch_montrer(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    switch (id) {
    case 14081: repres_tout_montrer(f); return 1;
    case 14082: montrer_dlg(f->fenetre, f->base, &f->repres); return 1;
    default: return 0;
    }
}

int dispatch_arranger(fen_repres* f, int32_t id)
{
    if (!f || (id != 3587 && id != 3588)) return 0;
    // 3587 passes 0 and 3588 passes 1; other ids were refused above.
    arrangement_exec(f, id == 3588 ? 1 : 0, 0);
    return 1;
}

int dispatch_listes(fen_repres* f, int32_t id)
{
    if (!f) return 0;
    if (id == 1294) {
        schema_description_ecran(f);
        return 1;
    }
    for (const liste_ecran& l : LISTES) {
        if (l.id != id) continue;
        /* Action categories and symbols are kept by the root schema alone. */
        const ii* cle = l.cle == liste_ecran::PROJET ? &f->projet : l.cle == liste_ecran::COURANT ? schema_courant(f) : &f->repres;
        // For 1297 the key is the root schema, or the shown schema while the record has no root;
        // for 1296 it is the project.
        fenetre liste = ecran_ouvrir_sur(f->fenetre, l.ecran, f->base, cle);
        /* The list of schemas shows where the window stands. */
        if (id == 1296 && liste && fen_existe(liste)) fen_set_data(liste, 0, intptr_t(f->repres.objet));
        return 1;
    }
    return 0;
}

int dispatch_delphi(fen_repres* f, int32_t id)
{
    if (!f || id != 6401) return 0;
    ecran_ouvrir_sur(f->fenetre, "e104attributes_sets", f->base, &f->repres);
    return 1;
}

void schema_description_ecran(fen_repres* f)
{
    ecran_ouvrir_sur(f->fenetre, "e26schema", f->base, &f->repres);
}

void choix_description_ecran(fen_repres* f, const ii* symbole)
{
    ii choix{};
    // A symbol with no linked choice opens nothing, and the caller is not told.
    if (!cmd::lire_lien(f->base, symbole, cmd::attr("rg_choix", "le_choix"), &choix)) return;
    ecran_ouvrir_sur(f->fenetre, "e31choix", f->base, &choix, 11122);
}
