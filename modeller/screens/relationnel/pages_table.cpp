/*
** modeller/screens/relationnel/pages_table.cpp  --  pages of the table and action screens
**
** A view shows a set, disabled "View" box on the pages of its table and of
** its actions; on the Table Description page the fields that make no sense
** for a view are disabled, "View Master Table" appears only in a schema of
** views, and the check option only for the targets that have one.  The
** departing directions are renumbered 1, 2, ... when one is dragged; the
** column page opens the column copy dialog; the action's column page pastes
** symbol names.
**
** Interface (relationnel_ecrans.h):  p9description_exec, p9colonnes_exec, p9selection_exec,
**     p9_table_hier_exec, p174hier_exec, set_tl_racine, p89description_exec, p9directions_exec,
**     p179specs_exec
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/screens/colonnes/vue_indicateur.h"
#include "modeller/screens/pages/pages_schema.h"
#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"

using namespace prel;

namespace {

/* The items of the "View" indicator of a page: check box, its label, the field shortened for a view
** and the item whose right edge it keeps otherwise (0 when the page moves nothing). */
struct indicateur {
    int32_t coche, libelle, champ, repere;
};

int indicateur_poser(fenetre f, const indicateur& i)
{
    return vue_indicateur_maj(f, i.coche, i.libelle, i.champ, i.repere, i.champ != 0);
}

/* A page that only adds the indicator after the default on creation and refresh. */
int page_indicateur(fenetre f, fen_evt* e, const indicateur& i)
{
    int r = ecran_page_exec(f, e);
    if (r && creation_ou_rafraichir(e)) indicateur_poser(f, i);
    return r;
}

/* ---- Table Description ---- */

enum : int32_t { I_MAITRESSE = 21, I_OPTION_LIBELLE = 45, I_OPTION = 46, PREMIER_PRIS = 10 };
enum : uint32_t { CATEGORIE_VUES = 3 };

bool cible_a_option_controle(int32_t cible) { return cible == 2 || cible == 55; }

void description_activer(fenetre f, bool vue)
{
    bd_base* b = ecran_db_get(f);
    ii table{}, schema{};
    ecran_table_principale(f, &table);
    suivre(b, table, A("table", "le_repres_velq"), &schema);
    bool nul = true;
    const uint32_t categorie = entier(b, schema, A("repres_velq", "s_categorie"), &nul);
    const bool schema_de_vues = !nul && categorie == CATEGORIE_VUES;
    dlg_montrer_item(f, I_MAITRESSE, schema_de_vues);
    const int32_t dernier = schema_de_vues ? I_MAITRESSE : I_MAITRESSE - 1;
    for (int32_t i = PREMIER_PRIS; i <= dernier; ++i) dlg_enable_item(f, i, !vue);
    int32_t cible = 0;
    const bool option = vue && b && !ii_est_nul(&schema) &&
                        cible_a_option_controle(schema_cible_get(b, &schema, &cible, 0));
    dlg_montrer_item(f, I_OPTION_LIBELLE, option);
    dlg_montrer_item(f, I_OPTION, option);
}

}  // namespace

int p9description_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (r && creation_ou_rafraichir(e)) description_activer(f, indicateur_poser(f, {4, 5, 3, 6}) != 0);
    return r;
}

int p9colonnes_exec(fenetre f, fen_evt* e)
{
    enum : int32_t { I_COLONNES = 28 };
    if (e->w[0] == EV_ITEM && e->w[1] == I_COLONNES) {
        ii table{};
        if (ecran_table_principale(f, &table) && !ii_est_nul(&table)) colonnes_copier_dlg(&table);
        return 1;
    }
    return page_indicateur(f, e, {21, 30, 0, 0});
}

int p9selection_exec(fenetre f, fen_evt* e) { return page_indicateur(f, e, {10, 11, 13, 3}); }
int p9_table_hier_exec(fenetre f, fen_evt* e) { return page_indicateur(f, e, {22, 23, 19, 16}); }
int p174hier_exec(fenetre f, fen_evt* e) { return page_indicateur(f, e, {23, 24, 20, 10}); }

int set_tl_racine(fenetre f, fen_evt* e)
{
    int r = p88actions_exec(f, e);
    if (r && creation_ou_rafraichir(e)) indicateur_poser(f, {29, 30, 0, 0});
    return r;
}

int p89description_exec(fenetre f, fen_evt* e)
{
    int r = p88actions_exec(f, e);
    if (r && creation_ou_rafraichir(e)) indicateur_poser(f, {30, 31, 29, 3});
    return r;
}

int p9directions_exec(fenetre f, fen_evt* e)
{
    enum : int32_t { I_DIRECTIONS = 14 };
    if (e->w[1] == I_DIRECTIONS) {
        if (e->w[0] == EV_LISTE_PEUT_DEPLACER) return 1;
        if (e->w[0] == EV_LISTE_DEPLACEE) {
            const meta_attr *lien = A("direction", "le_table"), *numero = A("direction", "numero");
            if (lien && numero) liste_sequence_deplacer_pas(f, e, lien, numero, 1, 1);
            return 1;
        }
    }
    return ecran_page_exec(f, e);
}

int p179specs_exec(fenetre f, fen_evt* e)
{
    enum : int32_t { I_SYMBOLES = 5, I_COLLER = 6 };
    if (e->w[0] == EV_ITEM && e->w[1] == I_COLLER) {
        ii schema{};
        if (schema_courant_get(&schema) && !ii_est_nul(&schema)) symboles_coller(f, ecran_db_get(f), &schema, I_SYMBOLES);
        return 1;
    }
    return ecran_page_exec(f, e);
}
