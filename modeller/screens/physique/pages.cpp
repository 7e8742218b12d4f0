/*
** modeller/screens/physique/pages.cpp  --  pages of the physical screens: fields by target system
**
** The physical description pages share one dialog across target systems
** that differ in what they know: fields a target lacks are hidden, labels
** take the target's word, and fields that only mean something while a check
** box is on or off follow it.  Every procedure lets the default page
** procedure run first, then adjusts the items.
**
** Interface (physique.h):  databases_exec, db2_notice_db_exec, sql7_file_desc_exec,
**                          sql7_table_phys_exec, sql7_index_phys_exec, syb_database_desc_exec,
**                          syb_phys_desc_index_exec, parallelisme_exec, p11730_part_indx_ora_exec,
**                          p11712_contrainte_desc_exec, p11735_combinaison_desc_exec
** Calls:  modeller/screens (default page procedure, page services), modeller/targethost
*/
#include "modeller/screens/physique/physique_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/val_types.h"

#include <cstring>
#include <initializer_list>

using namespace phy;

namespace {

/* Events of the screen engine besides the window's own. */
constexpr intptr_t EV_VALEUR_RECUE = 1000, EV_RAFRAICHIR = 1002;
/* Target systems with fields of their own. */
constexpr int32_t CIBLE_SANS_SEUILS = 10, CIBLE_COLLECTIONS = 55;
/* The texts of list 21830. */
constexpr uint32_t LISTE_LIBELLES_CIBLE = 21830;

intptr_t evt(const fen_evt* e) { return e->w[0]; }
bool commande_item(const fen_evt* e) { return e->w[0] == EV_ITEM && e->w[1] != 1 && e->w[1] != 2; }
bool item_change(const fen_evt* e, std::initializer_list<int32_t> items)
{
    if (e->w[0] != EV_ITEM) return false;
    for (int32_t i : items)
        if (e->w[1] == i) return true;
    return false;
}
/* The events after which a page settles its items: activation and refresh, and its creation,
** since a page opened behind another is not activated and must still show right. */
bool montree(const fen_evt* e) { return e->w[0] == EV_CREER || e->w[0] == EV_ACTIVER || e->w[0] == EV_RAFRAICHIR; }
bool coche(fenetre f, int32_t item) { return dlg_get_porte(f, item) != 0; }
/* A page leaves out an item whose value the model does not keep (the combination's item 21):
** the rules pass over what the dialog lacks. */
void activer(fenetre f, std::initializer_list<int32_t> items, bool oui)
{
    for (int32_t i : items)
        if (dlg_item_existe(f, i)) dlg_enable_item(f, i, oui ? 1 : 0);
}
void montrer(fenetre f, std::initializer_list<int32_t> items, bool oui)
{
    for (int32_t i : items)
        if (dlg_item_existe(f, i)) dlg_montrer_item(f, i, oui ? 1 : 0);
}

/* The page's primary occurrence, and its schema (the occurrence itself
** when it is one). */
bool principale(fenetre f, ii* occ)
{
    *occ = ii{};
    return ecran_table_principale(f, occ) && !ii_est_nul(occ);
}
bool schema_de(fenetre f, ii* schema)
{
    ii occ{};
    bd_base* b = ecran_db_get(f);
    if (!b || !principale(f, &occ)) return false;
    const meta_comp* c = ii_to_pmcomp(b, occ.objet);
    if (c == comp_si("repres_velq")) {
        *schema = occ;
        return true;
    }
    return c && c->pmetoile && cpt::lien(b, &occ, c->pmetoile, schema);
}
int32_t cible_page(fenetre f)
{
    ii schema{};
    int32_t n = 0;
    if (schema_de(f, &schema)) schema_cible_get(ecran_db_get(f), &schema, &n, 0);
    return n;
}

const meta_table* table_nommee(fenetre f, const char* nom)
{
    const meta_page* p = page_fen_page_get(f);
    if (!p || !p->pmecran) return nullptr;
    for (const meta_table* t : p->pmecran->ppmtable)
        if (t->nom && std::strcmp(t->nom, nom) == 0) return t;
    return nullptr;
}

void booleen_poser(fenetre f, int32_t item, bool oui)
{
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(qor_ctx(), "BOOL");
    if (!v.type) return;
    uint32_t n = oui ? 1 : 0;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    page_item_valeur_set(f, item, &v);
}

/* Item `dependant` usable only while check box `maitre` is on; turning it
** off clears the dependant and its field. */
void differe_suivre(fenetre f, int32_t maitre, int32_t dependant, bool effacer)
{
    bool on = coche(f, maitre);
    dlg_enable_item(f, dependant, on ? 1 : 0);
    if (!on && effacer && coche(f, dependant)) {
        dlg_set_porte(f, dependant, 0);
        booleen_poser(f, dependant, false);
    }
}

/* ---- the SQL Server filegroups: a "Default" box over a flag kept as text ---- */

/* The boxes of pages 11668 and 11670 and the hidden edits that hold their flags' fields. */
struct boite_drapeau {
    int32_t boite, cache;
};
constexpr boite_drapeau DEFAUTS_TABLE[] = {{9, 13}, {12, 14}}, DEFAUTS_INDEX[] = {{12, 13}};

/* The box shows the flag its hidden edit holds ("1" or any other true text). */
void drapeau_montrer(fenetre f, boite_drapeau d)
{
    uint32_t b = 0;
    std::string t = dlg_libelle(f, d.cache);
    bool vrai = !t.empty() && str_to_bool(qor_ctx(), &b, t.c_str()) == 0 && b != 0;
    dlg_set_porte(f, d.boite, vrai ? 1 : 0);
}

/* The box's state written into the flag's field, as the engine takes a typed text. */
void drapeau_prendre(fenetre f, boite_drapeau d)
{
    dlg_set_libelle(f, d.cache, coche(f, d.boite) ? "1" : "0");
    fen_evt ev{};
    ev.w[0] = EV_ITEM;
    ev.w[1] = d.cache;
    fm_send(f, &ev);
}

template <size_t N>
void drapeaux_suivre(fenetre f, fen_evt* e, const boite_drapeau (&ds)[N])
{
    for (const boite_drapeau& d : ds) {
        if (item_change(e, {d.boite})) drapeau_prendre(f, d);
        else if (montree(e) || (evt(e) == EV_VALEUR_RECUE && e->w[1] == d.cache))
            drapeau_montrer(f, d);
    }
}
/* A flag's field just received a value: its box changed, and what it enables with it. */
template <size_t N>
bool drapeau_recu(const fen_evt* e, const boite_drapeau (&ds)[N])
{
    if (evt(e) != EV_VALEUR_RECUE) return false;
    for (const boite_drapeau& d : ds)
        if (e->w[1] == d.cache) return true;
    return false;
}

/* ---- the parallelism fields: page 11707, and 11710 one lower ---- */

void parallelisme_regle(fenetre f, int32_t d)
{
    bool on = coche(f, 10 - d);
    activer(f, {5 - d, 6 - d, 7 - d, 8 - d}, on);
    if (!on) return;
    dlg_enable_item(f, 5 - d, !coche(f, 6 - d));
    dlg_enable_item(f, 7 - d, !coche(f, 8 - d));
}

/* The table of databases the Database page selects in: the one named for it, else the table of
** the schema's list of databases that the page shows. */
const meta_table* table_bases(fenetre page)
{
    if (const meta_table* t = table_nommee(page, "t90database")) return t;
    const meta_page* p = page_fen_page_get(page);
    const meta_comp* c = comp_si("database");
    if (!p || !p->pmecran || !c) return nullptr;
    for (const meta_table* t : p->pmecran->ppmtable)
        if (!t->primaire && t->pmcomp == c) return t;
    return nullptr;
}

}  // namespace

int databases_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (evt(e) != EV_CREER && evt(e) != EV_RAFRAICHIR) return r;
    bd_base* b = ecran_db_get(page);
    ii schema{}, db{};
    const meta_attr* bases = attr_si("repres_velq", "les_database");
    if (!b || !schema_de(page, &schema)) return r;
    if (const meta_table* t = table_bases(page))
        if (bases && cpt::lien(b, &schema, bases, &db)) page_table_occ_set(page, t, 1, &db, 0);
    int32_t n = 0;
    schema_cible_get(b, &schema, &n, 0);
    if (n == CIBLE_COLLECTIONS) {
        std::string t = cpt::liste_texte(LISTE_LIBELLES_CIBLE, 0);
        dlg_set_libelle(page, 10, t.c_str());
        dlg_set_libelle(page, 11, t.c_str());
    }
    return r;
}

int db2_notice_db_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if ((evt(e) == EV_CREER || evt(e) == EV_RAFRAICHIR) && cible_page(page) == CIBLE_COLLECTIONS)
        dlg_set_libelle(page, 5, cpt::liste_texte(LISTE_LIBELLES_CIBLE, 0).c_str());
    return r;
}

int sql7_file_desc_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (item_change(e, {15})) activer(page, {11, 12}, !coche(page, 15));
    if (montree(e)) {
        ii f{};
        bd_base* b = ecran_db_get(page);
        const meta_attr* cat = attr_si("file", "categorie");
        bool libre = b && cat && principale(page, &f) && cpt::est_nul(b, &f, cat);
        activer(page, {6, 7}, libre);
        activer(page, {11, 12}, !coche(page, 15));
    }
    return r;
}

int sql7_table_phys_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    drapeaux_suivre(page, e, DEFAUTS_TABLE);
    if (commande_item(e) || montree(e) || drapeau_recu(e, DEFAUTS_TABLE)) {
        activer(page, {7, 8}, !coche(page, 9));
        activer(page, {10, 11}, !coche(page, 12));
    }
    return r;
}

int sql7_index_phys_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    drapeaux_suivre(page, e, DEFAUTS_INDEX);
    if (commande_item(e) || montree(e) || drapeau_recu(e, DEFAUTS_INDEX))
        activer(page, {10, 11}, !coche(page, 12));
    return r;
}

int syb_database_desc_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (montree(e))
        montrer(page, {7, 8, 9, 16, 17, 18}, cible_page(page) != CIBLE_SANS_SEUILS);
    return r;
}

int syb_phys_desc_index_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (montree(e)) montrer(page, {9, 10, 18, 19}, cible_page(page) != CIBLE_SANS_SEUILS);
    return r;
}

int parallelisme_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    int32_t d = page_no_ress_get(page) == 11710 ? 1 : 0;
    if (evt(e) == EV_CREER || evt(e) == EV_RAFRAICHIR || item_change(e, {10 - d})) {
        parallelisme_regle(page, d);
    } else if (item_change(e, {6 - d, 8 - d})) {
        int32_t boite = int32_t(e->w[1]);
        dlg_enable_item(page, boite - 1, !coche(page, boite));
    } else if (evt(e) == EV_VALEUR_RECUE && (e->w[1] == 6 - d || e->w[1] == 8 - d)) {
        const auto* v = reinterpret_cast<const bd_valeur*>(e->w[3]);
        uint32_t n = 0;
        if (v && !(v->flags & BD_VAL_NUL) && v->type)
            std::memcpy(&n, bd_val(v), std::min<size_t>(sizeof n, v->type->longueur));
        if (n == 0) dlg_enable_item(page, int32_t(e->w[1]) - 1, 1);
    }
    return r;
}

int p11730_part_indx_ora_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (evt(e) == EV_CREER || evt(e) == EV_RAFRAICHIR) {
        bd_base* b = ecran_db_get(page);
        ii index{}, cle{};
        const meta_table* t = table_nommee(page, "t20combinaison0");
        if (b && t && principale(page, &index) && cpt::lien(b, &index, attr_si("index", "le_combinaison"), &cle))
            page_table_occ_set(page, t, 1, &cle, 0);
    } else if (item_change(e, {14})) {
        booleen_poser(page, 14, coche(page, 14));
    }
    return r;
}

/* The deferral rules run once the default has done its part: a default that fails raises, and one
** that closed the page leaves nothing to adjust.  Its answer is no verdict: a check box's command
** answers 0 when it was taken. */
int p11712_contrainte_desc_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (!fen_existe(page)) return r;
    if (item_change(e, {8, 9})) differe_suivre(page, 8, 9, true);
    else if (montree(e)) differe_suivre(page, 8, 9, false);
    return r;
}

int p11735_combinaison_desc_exec(fenetre page, fen_evt* e)
{
    int r = ecran_page_exec(page, e);
    if (!fen_existe(page)) return r;
    if (item_change(e, {11, 12})) {
        differe_suivre(page, 11, 12, true);
    } else if (montree(e)) {
        bd_base* b = ecran_db_get(page);
        ii k{};
        bool n = true;
        uint32_t g = 0;
        if (const meta_attr* cat = attr_si("combinaison", "categorie"); b && cat && principale(page, &k))
            g = cpt::lire_entier(b, &k, cat, &n);
        bool cle = !n && (g == 0 || g == 1);
        activer(page, {11, 12, 21}, cle);
        if (cle) differe_suivre(page, 11, 12, false);
    }
    return r;
}
