/*
** modeller/targethost/catalogue/concepts_menu.cpp  --  the Physical Concepts menu, screen elements by target family
**
** What the user sees of a target system's physical concepts depends on its
** family (the ROOT ID of its catalogue entry), so that a new version of a
** target behaves as its family does.  String list 21800 gives per family
** the Physical Concepts and Target System Plug-In menus' texts and the list
** of the family's concepts (21801 to 21809), each an item text and the
** command that names the screen it opens on the schema.  The program's
** screens are generated one per concept: a screen name here opens the
** schema's screen at the page that lists the concept's occurrences.
**
** Interface (cible_hote.h):  cible_racine_get, schema_cible_get, concepts_menu_etat,
**     concepts_menu_construire, concepts_menu_commande,
**     cmd_cible_valide, occ_cible_differe, element_cible_exclu
*/
#include "modeller/targethost/hote_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/screens/ecran.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LISTE_FAMILLES = 21800;
constexpr int32_t ID_LOGIQUE = 18;
constexpr int32_t ITEM_CONCEPTS = 1292, ITEM_PLUGIN = 1544;
constexpr int32_t GROUPE_CONCEPTS = 0x1100;
constexpr int32_t PREMIER_ITEM = GROUPE_CONCEPTS + 1;
/* Leading items of the submenu that are not the family's (none in this program). */
constexpr int32_t NB_FIXES = 0;
constexpr int32_t ERR_COMMANDE_INCONNUE = 5633;

const int32_t FAMILLES_AVEC_MENU[] = {2, 3, 6, 10, 11, 12, 23, 54, 55, 120};

bool a_un_menu(int32_t f)
{
    for (int32_t x : FAMILLES_AVEC_MENU)
        if (x == f) return true;
    return false;
}

/* The screen a command names, and the concept whose occurrences it lists on the schema. */
struct ecran_commande {
    int32_t commande;
    const char* ecran;
    const char* membres;
};
const ecran_commande ECRANS[] = {
    {11425, "e186msg_erreurs", "msg_erreur"},           {11600, "e3tablespaces__oracle_", "tablespace"},
    {11601, "e7rollback_segs", "rollback_seg"},         {11602, "e6stor_configs__oracle_", "stor_config"},
    {11603, "e5block_configs__data_b", "block_config"}, {11604, "e4files__oracle_", "file"},
    {11605, "e86tablespaces__segment", "tablespace"},   {11606, "e85tablespaces__dbspce_", "tablespace"},
    {11607, "e84stor_configs__struct", "stor_config"},  {11608, "e83block_configs__freeb", "block_config"},
    {11609, "e82files__devices_sybas", "file"},         {11610, "e81stogroups__db2_", "stogroup"},
    {11611, "e90databases", "database"},                {11612, "e80files__volumes_db2_", "file"},
    {11613, "e33tablespaces__db2_", "tablespace"},      {11614, "e79stor_configs__using_", "stor_config"},
    {11615, "e87files__areas_ingres_", "file"},         {11616, "e88tablespaces__locatio", "tablespace"},
    {11617, "e152sequences__oracle_", "sequence"},      {11618, "e191files__slq_server7_", "file"},
    {11619, "e193stogroups__sql_serv", "stogroup"},     {11646, "e89stor_configs__inform", "stor_config"},
};

const ecran_commande& ecran_de(int32_t commande)
{
    for (const ecran_commande& e : ECRANS)
        if (e.commande == commande) return e;
    raise_erreur_avec_msg(hote::ctx(), ERR_COMMANDE_INCONNUE);
}

std::vector<std::string> champs(const std::string& ligne)
{
    std::vector<std::string> r;
    size_t debut = 0;
    for (;;) {
        size_t v = ligne.find(',', debut);
        r.push_back(ligne.substr(debut, v == std::string::npos ? std::string::npos : v - debut));
        if (v == std::string::npos) return r;
        debut = v + 1;
    }
}

/* The family's row of list 21800, split: list of concepts, menu text, plug-in text. */
std::vector<std::string> ligne_famille(int32_t f)
{
    std::vector<std::string> r = champs(hote::liste(LISTE_FAMILLES, uint32_t(a_un_menu(f) ? f - 1 : 0)));
    r.resize(3);
    return r;
}

struct item_concept {
    std::string texte;
    const ecran_commande* ecran;
};

/* The family's concepts, in the list's order. */
std::vector<item_concept> items_famille(int32_t f)
{
    std::vector<item_concept> r;
    if (!a_un_menu(f)) return r;
    uint32_t liste = uint32_t(std::strtoul(ligne_famille(f)[0].c_str(), nullptr, 10));
    if (!liste) return r;
    uint32_t nb = sys_get_str_nb2(hote::ctx(), nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i) {
        std::vector<std::string> c = champs(hote::liste(liste, i));
        if (c.size() < 2) continue;
        r.push_back({c[0], &ecran_de(int32_t(std::strtol(c[1].c_str(), nullptr, 10)))});
    }
    return r;
}

/* Where the screen opens on the schema: the schema's screen at the page listing the concept. */
bool cible_ecran(bd_base* base, const ii* schema, const ecran_commande& e, ecran_cible* c)
{
    const meta_comp* membres = hote::comp(e.membres);
    if (!membres) return false;
    return ecran_cible_trouver(e.ecran, nullptr, 0, ii_to_pmcomp(base, schema->objet), membres, c);
}

bool schema_valide(bd_base* base, const ii* schema) { return base && schema && !ii_est_nul(schema); }

/* The family of the schema a screen element's occurrence belongs to. */
int32_t famille_occ(bd_base* base, const ii* occ)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (c && c == hote::comp("domaine")) {
        ii s{};
        bool nul = true;
        int32_t n = ID_LOGIQUE;
        if (hote::joindre(base, occ, hote::attr("domaine", "le_sgbd"), &s)) {
            uint32_t v = hote::entier(base, &s, hote::attr("sgbd", "id"), &nul);
            if (!nul) n = int32_t(v);
        }
        return cible_racine_get(&n);
    }
    if (c && c == hote::comp("repres_velq")) return schema_cible_get(base, occ, nullptr, 1);
    ii schema{};
    if (const meta_attr* a = hote::attr_de(base, occ, "le_repres_velq"); a && hote::joindre(base, occ, a, &schema))
        return schema_cible_get(base, &schema, nullptr, 1);
    ii repres{};
    if (schema_courant_get(&repres)) return schema_cible_get(data_base_courante(hote::ctx()), &repres, nullptr, 1);
    return ID_LOGIQUE;
}

}  // namespace

int32_t cible_racine_get(int32_t* numero)
{
    cible_catalogue_entree e{};
    if (cible_trouver(&e, *numero) && e.id_racine) *numero = e.id_racine;
    return *numero;
}

int32_t schema_cible_get(bd_base* base, const ii* schema, int32_t* sortie, int famille)
{
    int32_t n = ID_LOGIQUE;
    if (schema_valide(base, schema)) {
        ii s{};
        bool nul = true;
        if (hote::joindre(base, schema, hote::attr("repres_velq", "le_sgbd"), &s)) {
            uint32_t v = hote::entier(base, &s, hote::attr("sgbd", "id"), &nul);
            if (!nul) n = int32_t(v);
        }
    }
    if (famille) cible_racine_get(&n);
    if (sortie) *sortie = n;
    return n;
}

int concepts_menu_etat(menu_h menu, bd_base* base, const ii* schema, int32_t item)
{
    /* Without a schema (the desktop's own menu) the item keeps its state and
    ** text: the desktop's Target System Plug-In stays as its menu has it, so
    ** reverse engineering, which needs no target, remains reachable. */
    if (!menu || !schema_valide(base, schema)) return 0;
    int32_t f = schema_cible_get(base, schema, nullptr, 1);
    std::vector<std::string> l = ligne_famille(f);
    bool menu_famille = a_un_menu(f);
    if (item == ITEM_CONCEPTS) {
        menu_activer(menu, item, menu_famille && f != 12 ? 1 : 0);
        menu_set_texte(menu, item, l[1].c_str());
    } else if (item == ITEM_PLUGIN) {
        menu_activer(menu, item, (mode_travail & MODE_X20) ? 0 : 1);
        menu_set_texte(menu, item, l[2].c_str());
    }
    return menu_famille ? 1 : 0;
}

void concepts_menu_construire(menu_h menu, bd_base* base, const ii* schema)
{
    menu_h sous = 0;
    if (!menu || !schema_valide(base, schema) || !menu_get_menu(menu, GROUPE_CONCEPTS, &sous)) return;
    int32_t f = schema_cible_get(base, schema, nullptr, 1);
    /* The submenu's item keeps the family (plus one) it was built for. */
    int32_t construite = int32_t(menu_get_extra(menu, ITEM_CONCEPTS)) - 1;
    if (!a_un_menu(f) || construite != f) {
        while (menu_get_nb_item(sous) > NB_FIXES) menu_retirer(sous, menu_get_nb_item(sous) - 1);
        menu_set_extra(menu, ITEM_CONCEPTS, intptr_t(f) + 1);
        if (!a_un_menu(f)) return;
        std::vector<item_concept> items = items_famille(f);
        for (size_t i = 0; i < items.size(); ++i)
            menu_ajouter(sous, -1, PREMIER_ITEM + NB_FIXES + int32_t(i), MENU_ITEM, 0, items[i].texte.c_str(), 0,
                         intptr_t(items[i].ecran));
        if (NB_FIXES > 0 && !items.empty()) menu_ajouter(sous, -1, 0, MENU_SEPARATEUR, 0, "");
    }
    menu_set_texte(menu, ITEM_CONCEPTS, ligne_famille(f)[1].c_str());
    std::vector<item_concept> items = items_famille(f);
    for (size_t i = 0; i < items.size(); ++i) {
        ecran_cible c;
        bool ouvert = cible_ecran(base, schema, *items[i].ecran, &c) &&
                      ecran_chercher(nullptr, c.ecran, c.page, {{c.table, 1, schema}});
        menu_marquer(sous, PREMIER_ITEM + NB_FIXES + int32_t(i), ouvert ? 1 : 0);
    }
}

int concepts_menu_commande(fen_repres* f, int32_t id)
{
    if (!f || !schema_valide(f->base, &f->repres)) return 1;
    std::vector<item_concept> items = items_famille(schema_cible_get(f->base, &f->repres, nullptr, 1));
    int32_t i = id - PREMIER_ITEM - NB_FIXES;
    if (i < 0 || size_t(i) >= items.size()) return 1;
    ecran_cible c;
    if (!cible_ecran(f->base, &f->repres, *items[size_t(i)].ecran, &c)) {
        /* Neither the meta-model's screen nor a list of the concept: the menus' own refusal. */
        ecran_ouvrir_sur(f->fenetre, items[size_t(i)].ecran->ecran, f->base, &f->repres);
        return 1;
    }
    hmem h = 0;
    ecran_ouvrir(&h, f->fenetre, c.ecran, c.page, {{c.table, 1, &f->repres}});
    return 1;
}

int element_cible_exclu(int32_t famille, int32_t e, bool est_part, bool choix_nul, uint32_t choix)
{
    auto dans = [e](int32_t a, int32_t b) { return e >= a && e <= b; };
    bool specifique = dans(11600, 11999) || e == 11208 || e == 11209 || e == 11425 || e == 11477;
    switch (famille) {
    case 2:
        if (e == 11811) return est_part && (choix_nul || choix != 1) ? 1 : 0;
        if (e == 11820) return !est_part || choix_nul || choix != 0 ? 1 : 0;
        if (dans(11800, 11849) || e == 11648 || e == 11728 || e == 11729 || e == 11477) return 0;
        break;
    case 3:
        if (dans(11850, 11899)) return 0;
        break;
    case 6:
        if (dans(11750, 11799) || e == 11647) return 0;
        break;
    case 10:
        if (e == 11654) return 1;
        if (dans(11650, 11663) || e == 11208 || e == 11209 || e == 11425) return 0;
        break;
    case 11:
        if (dans(11650, 11663) || e == 11208 || e == 11209 || e == 11425) return 0;
        break;
    case 21:
        if (dans(11900, 11949)) return 0;
        break;
    case 23:
        if (e == 11066 || e == 11101) return 1;
        if (e == 11732) return est_part && (choix_nul || choix != 1) ? 1 : 0;
        if (e == 11733) return !est_part || choix_nul || choix != 2 ? 1 : 0;
        if (dans(11700, 11749) || e == 11648 || e == 11647 || e == 11477) return 0;
        break;
    case 54:
        if (dans(11664, 11699) || e == 11208 || e == 11209) return 0;
        break;
    case 55:
        if (e == 11201) return 1;
        if (dans(11950, 11999) || e == 11842) return 0;
        break;
    default:
        break;
    }
    return specifique ? 1 : 0;
}

int cmd_cible_valide(bd_base* base, int32_t element, const ii* occ)
{
    int32_t f = base && occ && !ii_est_nul(occ) ? famille_occ(base, occ) : ID_LOGIQUE;
    bool est_part = false, choix_nul = true;
    uint32_t choix = 0;
    if (base && occ && !ii_est_nul(occ) && ii_to_pmcomp(base, occ->objet) == hote::comp("part")) {
        est_part = true;
        choix = hote::entier(base, occ, hote::attr("part", "choix"), &choix_nul);
    }
    return element_cible_exclu(f, element, est_part, choix_nul, choix);
}

int occ_cible_differe(bd_base* base, const ii* occ, int32_t numero)
{
    if (ii_est_nul(occ) || ii_to_pmcomp(base, occ->objet) != hote::comp("procedure")) return 0;
    const meta_attr* a = hote::attr("procedure", "categorie");
    if (!a) return 0;
    bool nul = true;
    uint32_t v = hote::entier(base, occ, a, &nul);
    return !nul && int32_t(v) != numero ? 1 : 0;
}
