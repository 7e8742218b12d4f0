/*
** modeller/commands/ecrans_menus.cpp  --  the object screens the menus open, by their description's name
**
** The Schema, Project and Delphi menus and the diagram's popups name a
** screen ("e12tables": the schema's tables) and the occurrence it opens on.  A
** screen the meta-model holds under that name opens as it stands.  The
** meta-model's own screens are one per concept, generated at build time:
** there a list's name opens the screen of the key occurrence's concept at
** the page that lists those members, and a description's name that screen
** at its first page.  A name neither way leads to says that the command is
** not available.
**
** Interface (voisins_commandes.h):  ecran_chercher, ecran_ouvrir_sur
** Calls:     modeller/screens (ecran.h)
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include <cstring>

namespace {

/* The members a list's screen shows, by concept; null for a description
** screen, which shows the key occurrence itself. */
struct liste_membres {
    const char* description;
    const char* membres;
};
const liste_membres LISTES[] = {
    {"e12tables", "table"},          {"e13colonnes", "colonne"},
    {"e16connecteurs", "connecteur"}, {"e21directions", "direction"},
    {"e38choixs", "choix"},          {"e18combinaisons", "combinaison"},
    {"e37indexs", "index"},          {"e29contraintes", "contrainte"},
    {"e27actions", "action"},        {"e77procedures", "procedure"},
    {"e70schemas", "repres_velq"},   {"e65categories_d_action", "categ_action"},
    {"e64symboles", "symbole"},      {"eccs_caracter_cplt", "caracter_cplt"},
    {"e104attributes_sets", "attribute_set"},
    {"e26schema", nullptr},          {"e31choix", nullptr},
    /* the project's dictionary */
    {"e42domaines", "domaine"},      {"e54types_de_base", "type_base"},
    {"e40items_communs", "item_commun"}, {"e52structures_de_donnees", "structure"},
    {"e9sgbds", "sgbd"},             {"e188users", "user"},
    {"e176rules", "rule"},           {"e177defauts", "defaut"},
    {"e59projet", nullptr},
    {"eepi_representations", "autre_repres"}, {"e44categories_de_composa", "categ_comp"},
    {"e56composantes", "composante"}, {"e38caracteristiques", "caract"},
    {"e46categories_de_corresp", "categ_corresp"},
    /* the NewEra menu's: the DB schema's lists, a SuperView's description, one member's */
    {"e100db_tables", "table"},      {"e99db_connecteurs", "connecteur"},
    {"e98db_superviews", "repres_velq"}, {"e101sw_schema", nullptr},
    {"e97db_connecteur", nullptr},   {"e96sw_connecteur", nullptr},
    {"e95db_table", nullptr},        {"e92sw_table", nullptr},
    {"e94db_colonne", nullptr},      {"e93sw_colonne", nullptr},
};

bool cible_de(bd_base* base, const char* description, const ii* occ, int32_t no_page, ecran_cible* c)
{
    if (!description || !occ || ii_est_nul(occ)) return false;
    const liste_membres* l = nullptr;
    for (const liste_membres& x : LISTES)
        if (std::strcmp(x.description, description) == 0) l = &x;
    /* A name this table does not know opens only as the meta-model holds it. */
    if (!l && !ecran_nomme(description)) return false;
    const meta_comp* membres = l && l->membres ? shell::comp_si(l->membres) : nullptr;
    if (l && l->membres && !membres) return false;
    if (!ecran_cible_trouver(description, nullptr, no_page, ii_to_pmcomp(base, occ->objet), membres, c)) return false;
    /* A generated screen opens at the page asked for when it has one. */
    if (no_page && !c->page)
        if (const meta_page* p = page_trouver(c->ecran, no_page); p && p->pmecran == c->ecran) c->page = p;
    return true;
}

} // namespace

int ecran_chercher(const char* description, bd_base* base, const ii* occ)
{
    ecran_cible c;
    if (!cible_de(base, description, occ, 0, &c)) return 0;
    return ecran_chercher(nullptr, c.ecran, c.page, {{c.table, 1, occ}}) ? 1 : 0;
}

fenetre ecran_ouvrir_sur(fenetre parent, const char* description, bd_base* base, const ii* occ, int32_t page)
{
    ecran_cible c;
    if (!cible_de(base, description, occ, page, &c)) {
        cmd::commande_absente();
        return 0;
    }
    hmem h = 0;
    ecran_ouvrir(&h, parent, c.ecran, c.page, {{c.table, 1, occ}});
    ecran_vue vue{};
    return h && ecran_donnees_lire(h, &vue) ? vue.fenetre_page : 0;
}
