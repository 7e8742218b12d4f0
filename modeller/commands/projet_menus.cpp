/*
** modeller/commands/projet_menus.cpp  --  the Project menu: the screens of the project's dictionary
**
** Each item of the Project menu and of its Extended Concepts submenu opens
** one screen on the project (domains, data types, component sets ...) and
** is checked while that screen is open.  Validation Rules and Default
** Values are concepts of the target systems whose root is SQL Server or
** Sybase (10, 11, 54): for a diagram on any other target the two items
** leave the menu, and come back at their places when a diagram on such a
** target becomes current.
**
** Interface (voisins_commandes.h):  modele_fen_ecran_cmd, modele_fen_commande, modele_fen_menu_marquer
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/menu_etat_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/dictionary/hvk/dico.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/menu_position.h"

#include <string>

namespace {

struct ecran_projet {
    int32_t id;
    const char* ecran;
};
const ecran_projet PROJET[] = {
    {7169, "e42domaines"}, {7170, "e54types_de_base"}, {7171, "e40items_communs"},
    {7172, "e52structures_de_donnees"}, {7173, "e9sgbds"}, {7175, "e188users"},
    {7176, "e176rules"}, {7177, "e177defauts"}, {7181, "e59projet"},
};
const ecran_projet CONCEPTS_ETENDUS[] = {
    {6657, "eepi_representations"}, {6658, "e44categories_de_composa"}, {6659, "e56composantes"},
    {6660, "e38caracteristiques"}, {6661, "e46categories_de_corresp"},
};
constexpr int32_t MISE_A_JOUR_COMPOSANTES = 6663;
constexpr int32_t REGLES = 7176, DEFAUTS = 7177;

template <size_t N>
const char* ecran_de(const ecran_projet (&table)[N], int32_t id)
{
    for (const ecran_projet& e : table)
        if (e.id == id) return e.ecran;
    return nullptr;
}

/* Validation Rules and Default Values as the first menu-state pass found
** them: their places and texts, kept while the program runs. */
struct article_garde {
    int32_t id;
    int position = -1;
    std::string texte;
};
article_garde g_gardes[2] = {{REGLES, -1, {}}, {DEFAUTS, -1, {}}};
bool g_gardes_pris = false;

/* The root target system of the current diagram's schema; 0 when none. */
int32_t cible_racine_courante(bd_base* base)
{
    ii schema{}, sgbd{};
    if (!schema_courant_get(&schema) || ii_est_nul(&schema)) return 0;
    if (!cmd::lire_lien(base, &schema, cmd::attr("repres_velq", "le_sgbd"), &sgbd)) return 0;
    int32_t id = int32_t(cmd::lire_entier(base, &sgbd, cmd::attr("sgbd", "id")));
    cible_catalogue_entree e{};
    if (id && cible_trouver(&e, id) && e.id_racine) id = e.id_racine;
    return id;
}

} // namespace

int modele_fen_ecran_cmd(fenetre f, bd_base* base, const ii* projet, int32_t id)
{
    const char* ecran = ecran_de(PROJET, id);
    if (!ecran) return 0;
    ecran_ouvrir_sur(f, ecran, base, projet);
    return 1;
}

int modele_fen_commande(fenetre f, bd_base* base, const ii* projet, int32_t id)
{
    if (id == MISE_A_JOUR_COMPOSANTES) {
        dico_composantes_creer_cmd(base, projet, nullptr);
        return 1;
    }
    const char* ecran = ecran_de(CONCEPTS_ETENDUS, id);
    if (!ecran) return 0;
    ecran_ouvrir_sur(f, ecran, base, projet);
    return 1;
}

void modele_fen_menu_marquer(menu_h menu, bd_base* base, const ii* projet)
{
    if (!menu || !base || !projet || ii_est_nul(projet)) return;
    en_cadre([&] {
        for (const ecran_projet& e : PROJET)
            if (e.id != REGLES && e.id != DEFAUTS && menu_valid_id(menu, e.id))
                menu_marquer(menu, e.id, ecran_chercher(e.ecran, base, projet));
        for (const ecran_projet& e : CONCEPTS_ETENDUS)
            if (menu_valid_id(menu, e.id)) menu_marquer(menu, e.id, ecran_chercher(e.ecran, base, projet));

        menu_h projet_menu = 0;
        if (!menu_get_menu(menu, 0x1C00, &projet_menu) || !projet_menu) return;
        if (!g_gardes_pris && menu_valid_id(projet_menu, REGLES) && menu_valid_id(projet_menu, DEFAUTS)) {
            for (article_garde& g : g_gardes) {
                char texte[241] = {};
                g.position = menu_get_no_item(projet_menu, g.id);
                menu_get_texte(projet_menu, g.id, texte, sizeof texte);
                g.texte = texte;
            }
            g_gardes_pris = true;
        }
        const int32_t racine = cible_racine_courante(base);
        if (racine == 10 || racine == 11 || racine == 54) {
            if (g_gardes_pris && !menu_valid_id(projet_menu, REGLES))
                for (const article_garde& g : g_gardes)
                    menu_ajouter(projet_menu, g.position, g.id, MENU_ITEM, 0, g.texte.c_str(), 0);
            menu_marquer(projet_menu, REGLES, ecran_chercher("e176rules", base, projet));
            menu_marquer(projet_menu, DEFAUTS, ecran_chercher("e177defauts", base, projet));
        } else {
            for (int32_t id : {REGLES, DEFAUTS})
                if (menu_valid_id(projet_menu, id)) menu_enlever(projet_menu, id);
        }
        if (menu_valid_id(menu, MISE_A_JOUR_COMPOSANTES))
            menu_activer(menu, MISE_A_JOUR_COMPOSANTES, bd_get_nb_modele(base, projet) > 0);
    });
}
