/*
** modeller/workmodes/newera/pages/svw_pages_listes.cpp  --  conditional formats and possible values
**
** A SuperView column lists its own conditional formats (or possible values)
** first, then those it inherits from its database counterpart.  Only its own
** may be dragged, and only among themselves unless the column takes its rows
** from the SuperView alone; a drop renumbers the own rows' sequence in one
** transaction.
**
** The row selected, when it is the column's own, is the occurrence of the
** page's table whose fields edit it (`t93svw_format_cond`, `t93valeur_col`).
**
** Interface (svw_pages.h):  p93condition_exec, p93valeurs_exec
** Calls:      modeller/screens (default page procedure, page services), platform/base/gui (lists)
*/
#include "modeller/workmodes/newera/pages/svw_pages_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <algorithm>

using namespace svwp;

namespace {

/* The list of both pages, and the static texts that head its columns. */
enum : int32_t { I_LISTE = 10, I_TETE1 = 11, I_TETE2 = 13, I_TETE3 = 14 };

struct lignes_page {
    bool formats;
    ii colonne;
    std::vector<ii> lignes;
    size_t propres;     /* the first rows, the column's own */
};

lignes_page* rec(fenetre page) { return reinterpret_cast<lignes_page*>(fen_get_data(page, SLOT_PAGE)); }

/* The rows of a column, in collection order; a column's default format is no conditional row. */
std::vector<ii> rangees(bd_base* b, const ii& colonne, bool formats)
{
    std::vector<ii> r = membres(b, colonne, "colonne", formats ? "les_svw_format" : "les_valeur_col");
    ii defaut{};
    if (formats && format_defaut_get(b, &colonne, &defaut))
        r.erase(std::remove_if(r.begin(), r.end(), [&](const ii& x) { return meme(x, defaut); }), r.end());
    return r;
}

/* The row the list selects becomes the occurrence of the page's table of the selected row, whose
** fields edit it; an inherited row is the DB schema's, edited on its own column's pages. */
void selection_pointer(fenetre page, lignes_page* z)
{
    const int32_t choisie = liste_get_suivant(page, I_LISTE, -1);
    const bool propre = choisie >= 0 && size_t(choisie) < z->propres;
    table_pointer(page, z->formats ? "t93svw_format_cond" : "t93valeur_col", propre ? &z->lignes[size_t(choisie)] : nullptr);
}

void lignes_lire(fenetre page, lignes_page* z)
{
    bd_base* b = ecran_db_get(page);
    ecran_table_principale(page, &z->colonne);
    z->lignes.clear();
    z->propres = 0;
    if (b && !ii_est_nul(&z->colonne)) {
        z->lignes = rangees(b, z->colonne, z->formats);
        z->propres = z->lignes.size();
        ii su{};
        if (colonne_bd_get(b, &z->colonne, &su))
            for (const ii& x : rangees(b, su, z->formats)) z->lignes.push_back(x);
    }
    liste_set(page, I_LISTE, int32_t(z->lignes.size()));
}

void textes(fenetre page, lignes_page* z, int32_t ligne)
{
    bd_base* b = ecran_db_get(page);
    const ii* o = ligne >= 0 && size_t(ligne) < z->lignes.size() ? &z->lignes[size_t(ligne)] : nullptr;
    const bool ok = b && o && bd_pii_existe(b, o);
    const char* c = z->formats ? "svw_format" : "valeur_col";
    const char* a[3] = {"checktext", "format4gl", "formatmask"};
    const char* v[3] = {"valeur", "valeur_sup", "description"};
    for (int k = 0; k < 3; ++k)
        liste_add_text_str(page, I_LISTE, ok ? texte(b, *o, c, z->formats ? a[k] : v[k]).c_str() : "");
}

/* A drop among the own rows: they take sequences 10, 20, ... in their new order. */
void deplacer(fenetre page, lignes_page* z, const fen_evt* e)
{
    bd_base* b = ecran_db_get(page);
    const size_t de = size_t(e->w[2]), nb = size_t(std::max<intptr_t>(e->w[3], 1));
    size_t vers = size_t(std::max<intptr_t>(e->w[4], 0));
    if (!b || de >= z->propres || de + nb > z->propres) return;
    vers = std::min(vers, z->propres);
    std::vector<ii> propres(z->lignes.begin(), z->lignes.begin() + std::ptrdiff_t(z->propres));
    std::vector<ii> bloc(propres.begin() + std::ptrdiff_t(de), propres.begin() + std::ptrdiff_t(de + nb));
    propres.erase(propres.begin() + std::ptrdiff_t(de), propres.begin() + std::ptrdiff_t(de + nb));
    if (vers > de) vers -= std::min(vers - de, nb);
    propres.insert(propres.begin() + std::ptrdiff_t(std::min(vers, propres.size())), bloc.begin(), bloc.end());
    const meta_attr* seq = A(z->formats ? "svw_format" : "valeur_col", "sequence");
    if (!seq) return;
    bd_log_garde transaction(b, nullptr);
    for (size_t k = 0; k < propres.size(); ++k) cpt::ecrire_entier(b, &propres[k], seq, uint32_t(10 * (k + 1)));
    transaction.fin();
}

int liste_exec(fenetre page, fen_evt* e, bool formats)
{
    const intptr_t code = e->w[0];
    if (code == EV_CREER || code == 1002) {
        const int r = ecran_page_exec(page, e);
        lignes_page* z = rec(page);
        if (!z) {
            z = new lignes_page{formats, {}, {}, 0};
            fen_set_data(page, SLOT_PAGE, reinterpret_cast<intptr_t>(z));
        }
        lignes_lire(page, z);
        selection_pointer(page, z);
        return r;
    }
    if (code == EV_DETRUIRE) {
        delete rec(page);
        fen_set_data(page, SLOT_PAGE, 0);
        return ecran_page_exec(page, e);
    }
    if (formats && code == EV_ITEM_DESSINER && images_p93_condition(e)) return 1;
    lignes_page* z = rec(page);
    if (!z || int32_t(e->w[1]) != I_LISTE) return ecran_page_exec(page, e);
    switch (code) {
    case EV_LISTE_COLONNES:
        liste_reset_columns(page, I_LISTE);
        for (int32_t i : {I_TETE1, I_TETE2, I_TETE3}) liste_add_column_from_static2(page, I_LISTE, i, 80);
        return 1;
    case EV_LISTE_TEXTES: textes(page, z, int32_t(e->w[2])); return 1;
    case EV_LISTE_SELECTION: selection_pointer(page, z); return 1;
    case EV_LISTE_PEUT_DEPLACER: {
        /* The row dragged is the one selected. */
        const int32_t choisie = liste_get_suivant(page, I_LISTE, -1);
        const size_t ligne = size_t(choisie);
        if (choisie < 0 || ligne >= z->lignes.size()) return 0;
        return svw_reordre_limite(ecran_db_get(page), &z->colonne, &z->lignes[ligne], z->formats, &e->w[3]);
    }
    case EV_LISTE_DEPLACEE:
        deplacer(page, z, e);
        lignes_lire(page, z);
        selection_pointer(page, z);
        return 1;
    default: return ecran_page_exec(page, e);
    }
}

}  // namespace

int p93condition_exec(fenetre page, fen_evt* e) { return liste_exec(page, e, true); }
int p93valeurs_exec(fenetre page, fen_evt* e) { return liste_exec(page, e, false); }
