/*
** modeller/screens/colonnes/pages_colonne.cpp  --  the column's description, hierarchy and nested-table pages
**
** A column of a view takes its type, nullability and derivation from the
** view's base tables: its description page shows the "View" indicator and
** leaves those fields disabled.  The hierarchy page lists the sub-columns,
** which are no field of the generated screen.  The nested-table page enables
** each name field only while the box it depends on is checked.
**
** Interface (colonnes.h):  p14_colonne_desc_exec, p14_colonne_hier_exec, p14_nested_tab_refer_exec
*/
#include "modeller/screens/colonnes/colonnes_int.h"
#include "modeller/screens/colonnes/vue_indicateur.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "repository/api/ii_membres.h"

#include <algorithm>

using namespace colp;

namespace {

/* ---- Column Description (11021) ---- */

enum : int32_t { D_VUE = 40, D_VUE_LIBELLE = 41, D_NOM = 43, D_NOM_CODE = 3 };
/* The fields a view's column does not own: domain, nullability, type and derivation. */
constexpr int32_t D_PROPRES[] = {6, 7, 16, 17, 18, 19, 20, 21, 22};

/* ---- Column Hierarchical Links (11172) ---- */

enum : int32_t { H_VUE = 21, H_VUE_LIBELLE = 22, H_NOM = 23, H_SUPER = 10, H_SOUS = 12, H_TITRE_SOUS = 14,
                 H_TITRE_TABLE = 15 };

struct sous_colonnes {
    std::vector<ii> lignes;
};

sous_colonnes* sous_de(fenetre f) { return reinterpret_cast<sous_colonnes*>(fen_get_data(f, SLOT_PAGE)); }

void sous_lire(fenetre f)
{
    sous_colonnes* s = sous_de(f);
    if (!s) {
        s = new sous_colonnes;
        fen_set_data(f, SLOT_PAGE, reinterpret_cast<intptr_t>(s));
    }
    bd_base* b = ecran_db_get(f);
    ii col{};
    s->lignes.clear();
    if (principale(f, &col)) s->lignes = ii_membres(b, &col, A("colonne", "les_colonne_so"));
    const meta_attr* nom = A("colonne", "nom");
    std::stable_sort(s->lignes.begin(), s->lignes.end(),
                     [&](const ii& x, const ii& y) { return texte(b, x, nom) < texte(b, y, nom); });
    liste_set(f, H_SOUS, int32_t(s->lignes.size()));
}

void sous_liberer(fenetre f)
{
    if (sous_colonnes* s = sous_de(f)) {
        fen_set_data(f, SLOT_PAGE, 0);
        delete s;
    }
}

void sous_textes(fenetre f, int32_t ligne)
{
    sous_colonnes* s = sous_de(f);
    bd_base* b = ecran_db_get(f);
    ii col{}, table{};
    if (s && ligne >= 0 && size_t(ligne) < s->lignes.size()) col = s->lignes[size_t(ligne)];
    suivre(b, col, A("colonne", "le_table"), &table);
    liste_add_text_str(f, H_SOUS, texte(b, col, A("colonne", "nom")).c_str());
    liste_add_text_str(f, H_SOUS, texte(b, table, A("table", "nom")).c_str());
}

/* ---- Nested Table & Reference (11711) ---- */

enum : int32_t { N_STOCKAGE = 4, N_IMBRIQUEE = 6, N_ROWID = 7, N_OBJET = 8, N_PORTEE = 10, N_REFERENCE = 12 };

void imbrication_activer(fenetre f, bool portee_depuis_champ)
{
    /* The scope box is no attribute: it stands for a scope table being named. */
    if (portee_depuis_champ) dlg_set_porte(f, N_PORTEE, !dlg_libelle(f, N_OBJET).empty());
    const bool imbriquee = dlg_get_porte(f, N_IMBRIQUEE) != 0;
    const bool reference = dlg_get_porte(f, N_REFERENCE) != 0;
    const bool portee = dlg_get_porte(f, N_PORTEE) != 0;
    dlg_enable_item(f, N_STOCKAGE, imbriquee);
    dlg_enable_item(f, N_ROWID, reference);
    dlg_enable_item(f, N_PORTEE, reference);
    dlg_enable_item(f, N_OBJET, reference && portee);
}

}  // namespace

int p14_colonne_desc_exec(fenetre f, fen_evt* e)
{
    const int r = ecran_page_exec(f, e);
    if (r && creation_ou_rafraichir(e)) {
        const bool vue = vue_indicateur_maj(f, D_VUE, D_VUE_LIBELLE, D_NOM, D_NOM_CODE, 1) != 0;
        for (int32_t i : D_PROPRES) dlg_enable_item(f, i, !vue);
    }
    return r;
}

int p14_colonne_hier_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    switch (code) {
    case EV_DETRUIRE: sous_liberer(f); return ecran_page_exec(f, e);
    case EV_LISTE_COLONNES:
        /* Asked once, maybe while the page is still being made: the columns need no record. */
        if (id != H_SOUS) break;
        liste_reset_columns(f, H_SOUS);
        liste_add_column_from_static2(f, H_SOUS, H_TITRE_SOUS, 150);
        liste_add_column_from_static2(f, H_SOUS, H_TITRE_TABLE, 150);
        return 1;
    case EV_LISTE_TEXTES:
        if (id != H_SOUS || !sous_de(f)) break;
        sous_textes(f, int32_t(e->w[2]));
        return 1;
    default: break;
    }
    const int r = ecran_page_exec(f, e);
    if (r && creation_ou_rafraichir(e)) {
        vue_indicateur_maj(f, H_VUE, H_VUE_LIBELLE, H_NOM, H_SUPER, 1);
        if (fen_existe(f)) sous_lire(f);
    }
    return r;
}

int p14_nested_tab_refer_exec(fenetre f, fen_evt* e)
{
    const int r = ecran_page_exec(f, e);
    if (!fen_existe(f)) return r;
    if (creation_ou_rafraichir(e)) {
        if (r) imbrication_activer(f, true);
        return r;
    }
    if (e->w[0] == EV_ITEM) switch (int32_t(e->w[1])) {
        case N_IMBRIQUEE:
        case N_PORTEE:
        case N_REFERENCE: imbrication_activer(f, false); break;
        default: break;
        }
    return r;
}
