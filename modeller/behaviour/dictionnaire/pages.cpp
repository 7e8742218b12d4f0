/*
** modeller/behaviour/dictionnaire/pages.cpp  --  the domain screen's Columns page
**
** The page lists the columns the domain shown types, each with its table.
** The list is the page's own (its rows are texts the page keeps, asked by
** the list): the screen engine keeps its own records in the item data of
** the controls it binds, so the page answers the list's events itself and
** hands the engine the rest.  The rows are read when the page opens and
** whenever the screen shows it again.
**
** Interface (dictionnaire.h):  domaine_colonnes_remplir
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/gui/liste.h"

#include <map>
#include <utility>

namespace {

/* The screen engine's refresh of a page that shows its occurrence again. */
constexpr intptr_t EV_PAGE_REVUE = 1002;
constexpr int32_t I_LISTE = 3;
/* The page's dialog, and the list of its column titles. */
constexpr uint32_t DLG_COLONNES_DOMAINE = 11511;

/* Rows of each open page: a column's name and its table's. */
std::map<fenetre, std::vector<std::pair<std::string, std::string>>> g_lignes;

void lire(fenetre page)
{
    auto& lignes = g_lignes[page];
    lignes.clear();
    bd_base* base = data_base_courante(qor_ctx());
    ii domaine{};
    if (base && ecran_table_principale(page, &domaine) && !ii_est_nul(&domaine))
        for (const ii& c : dz::membres(base, &domaine, dz::A("domaine", "les_colonne"))) {
            ii table{};
            std::string t;
            if (cpt::lien(base, &c, dz::A("colonne", "le_table"), &table)) t = cpt::lire_texte(base, &table, dz::A("table", "nom"));
            lignes.emplace_back(cpt::lire_texte(base, &c, dz::A("colonne", "nom")), t);
        }
    liste_set(page, I_LISTE, int32_t(lignes.size()));
    liste_invalide(page, I_LISTE, -1);
}

}  // namespace

int domaine_colonnes_remplir(fenetre page, fen_evt* e)
{
    const bool liste = int32_t(e->w[1]) == I_LISTE;
    switch (e->w[0]) {
    case EV_CREER:
    case EV_PAGE_REVUE: {
        int r = ecran_page_exec(page, e);
        lire(page);
        return r;
    }
    case EV_DETRUIRE:
        g_lignes.erase(page);
        return ecran_page_exec(page, e);
    case EV_LISTE_COLONNES:
        if (!liste) break;
        liste_reset_columns(page, I_LISTE);
        liste_add_column_standard2(page, I_LISTE, shell::liste(DLG_COLONNES_DOMAINE, 0).c_str(), 170);
        liste_add_column_standard2(page, I_LISTE, shell::liste(DLG_COLONNES_DOMAINE, 1).c_str(), 110);
        return 1;
    case EV_LISTE_TEXTES: {
        if (!liste) break;
        auto it = g_lignes.find(page);
        const int32_t r = int32_t(e->w[2]);
        if (it == g_lignes.end() || r < 0 || r >= int32_t(it->second.size())) return 1;
        liste_add_text_str(page, I_LISTE, it->second[size_t(r)].first.c_str());
        liste_add_text_str(page, I_LISTE, it->second[size_t(r)].second.c_str());
        return 1;
    }
    case EV_ITEM:
    case EV_LISTE_SELECTION:
        /* The list is the page's own: the engine has no field there. */
        if (liste) return 1;
        break;
    default:
        break;
    }
    return ecran_page_exec(page, e);
}
