/*
** modeller/workmodes/newera/pages/svw_pages_jointure.cpp  --  a connector's join and comment pages
**
** The join page shows the cardinality of each direction in a popup (the
** choice fills the direction's two hidden minimum and maximum fields), the
** join rows (each column of the child side's combination beside its
** counterpart) and the columns of the two tables.  On a SuperView the first
** popup offers only the cardinalities its database connector allows; on a
** database schema the popups are offered only when the connector may be
** modified.  The cardinalities chosen are stored when the screen is confirmed
** (OK), in one transaction; Cancel leaves the directions as they were.
** The comment page edits the comment of the direction chosen by
** notice_direction_choisir, stored the same way.
**
** Interface (svw_pages.h):  p96relation_exec, p97relation_exec, p96notice_exec, p97notice_exec
** Calls:      modeller/screens (default page procedure, page services), modeller/relational/connectors
**             (cardinality codes), the SuperView screens (names), platform/base/gui
*/
#include "modeller/workmodes/newera/pages/svw_pages_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"

#include <cstring>

using namespace svwp;

namespace {

enum : int32_t {
    I_SUPPRIMER = 3, I_JOINTURE_MULTI = 4, I_JOINTURE = 5, I_TETE_COL1 = 6, I_TETE_OP = 7, I_TETE_COL2 = 8,
    I_COLONNES1 = 14, I_OPERATEUR = 16, I_COLONNES2 = 17, I_CARD1 = 24, I_CARD2 = 27,
    I_MIN1 = 34, I_MAX1 = 35, I_MIN2 = 36, I_MAX2 = 37,
    I_NOTICE = 10,
    /* Menu ids of the cardinality entries: the entry's index above this. */
    ID_CARDINALITE = 100,
    /* The operator shown between the joined columns. */
    TEXTE_OPERATEUR = 23590,
};
enum { MODE_SUPERVIEW = 0, MODE_DB = 1 };

/* The page's descriptor: its mode and the names of its screen tables. */
struct descripteur {
    int mode;
    const char* tables[9];
};
const descripteur P96 = {MODE_SUPERVIEW,
                         {"t96direction_ext1", "t96direction_ext2", "t96combinaison", "t96table_ext1", "t96table_ext2",
                          "t96colonne_ext1", "t96colonne_ext2", "t96direction0", "t96direction_ext1_notice"}};
const descripteur P97 = {MODE_DB,
                         {"t97direction_ext1", "t97direction_ext2", "t97combinaison", "t97table_ext1", "t97table_ext2",
                          "t97colonne_ext1", "t97colonne_ext2", "t97direction", "t97direction_ext1_notice"}};
enum { T_DIR1, T_DIR2, T_COMB, T_TABLE1, T_TABLE2, T_COL1, T_COL2, T_DIR, T_NOTICE };

struct jointure {
    const descripteur* d;
    connecteur_cotes cotes;
    std::vector<std::pair<ii, ii>> lignes;
    bool inverse = false;
    std::vector<ii> colonnes[2];
    menu_h menus[2] = {0, 0};
    /* The cardinality chosen on each popup and not stored yet. */
    bool choisie[2] = {false, false};
    cardinalite choix[2];
};

jointure* rec(fenetre page) { return reinterpret_cast<jointure*>(fen_get_data(page, SLOT_PAGE)); }

const int32_t POPUPS[2] = {I_CARD1, I_CARD2};
const int32_t CACHES[2][2] = {{I_MIN1, I_MAX1}, {I_MIN2, I_MAX2}};

int cote_de_popup(int32_t item) { return item == I_CARD1 ? 0 : item == I_CARD2 ? 1 : -1; }

/* A column's name as the page shows it. */
std::string nom_colonne(bd_base* b, const jointure* z, const ii& col)
{
    if (ii_est_nul(&col)) return {};
    if (z->d->mode == MODE_DB) return nom_alias_texte(b, &col);
    std::string alias = texte(b, col, "colonne", "svw_alias");
    ii su{};
    if (alias.empty() && colonne_bd_get(b, &col, &su)) alias = texte(b, su, "colonne", "svw_alias");
    return alias;
}

void popups_creer(fenetre page, jointure* z)
{
    for (int k = 0; k < 2; ++k) {
        if (!dlg_item_existe(page, POPUPS[k])) continue;
        menu_creer_avec_texte(qor_ctx(), &z->menus[k], "", 0);
        for (uint32_t i = 0; i < 4; ++i) {
            cardinalite c;
            if (cardinalite_lire(i, &c))
                menu_ajouter(z->menus[k], -1, int32_t(ID_CARDINALITE + i), MENU_ITEM, 0, c.libelle.c_str());
        }
        dlg_set_popup(page, POPUPS[k], z->menus[k]);
        cardinalite c0;
        if (cardinalite_lire(0, &c0)) dlg_set_popup_texte(page, POPUPS[k], c0.libelle.c_str());
    }
}

/* The popup shows the entry its two hidden fields select.  Only shown: a
** value the page displays is no choice of the user's, and rewriting the
** fields from the entry ("5" read as "N") would store what nobody chose. */
void entree_montrer(fenetre page, int cote)
{
    const int entree = cardinalite_entree(dlg_libelle(page, CACHES[cote][0]), dlg_libelle(page, CACHES[cote][1]));
    cardinalite c;
    if (cardinalite_lire(uint32_t(entree), &c)) dlg_set_popup_texte(page, POPUPS[cote], c.libelle.c_str());
}

/* Step 3: a cardinality chosen fills its hidden fields and shows its label. */
void cardinalite_choisir(fenetre page, jointure* z, int cote, int32_t id)
{
    cardinalite c;
    if (id < ID_CARDINALITE || !cardinalite_lire(uint32_t(id - ID_CARDINALITE), &c)) return;
    dlg_set_libelle(page, CACHES[cote][0], c.min.c_str());
    dlg_set_libelle(page, CACHES[cote][1], c.max.c_str());
    dlg_set_popup_texte(page, POPUPS[cote], c.libelle.c_str());
    bd_base* b = ecran_db_get(page);
    const ii& d = cote == 0 ? z->cotes.direction1 : z->cotes.direction2;
    z->choisie[cote] = b && !ii_est_nul(&d) &&
                       (texte(b, d, "direction", "conn_min") != c.min || texte(b, d, "direction", "conn_max") != c.max);
    z->choix[cote] = c;
    for (int32_t item : CACHES[cote]) {
        fen_evt ev{};
        ev.w[0] = EV_ITEM;
        ev.w[1] = item;
        ecran_page_exec(page, &ev);
    }
}

/* The page may change the connector when its concept leaves the modify bit
** of the operation mask set. */
bool modifiable(bd_base* b, const ii& connecteur, const meta_table* table)
{
    if (!b || ii_est_nul(&connecteur)) return false;
    intptr_t message[4] = {COMP_OPERATIONS, OP_MASQUE_MODIFIER, 0, reinterpret_cast<intptr_t>(table)};
    comp_envoyer(b, nullptr, &connecteur, message);
    return (message[1] & OP_MASQUE_MODIFIER) != 0;
}

void lire(fenetre page, jointure* z)
{
    bd_base* b = ecran_db_get(page);
    ii connecteur{};
    const meta_table* principale = nullptr;
    ecran_table_principale(page, &connecteur, &principale);
    connecteur_cotes_lire(b, &connecteur, &z->cotes);
    z->lignes = jointure_lignes_lire(b, &connecteur, &z->inverse);
    z->colonnes[0] = membres(b, z->cotes.table1, "table", "les_colonne");
    z->colonnes[1] = membres(b, z->cotes.table2, "table", "les_colonne");
    z->choisie[0] = z->choisie[1] = false;
    const char* const* t = z->d->tables;
    table_pointer(page, t[T_DIR1], &z->cotes.direction1);
    table_pointer(page, t[T_DIR2], &z->cotes.direction2);
    table_pointer(page, t[T_TABLE1], &z->cotes.table1);
    table_pointer(page, t[T_TABLE2], &z->cotes.table2);
    table_pointer(page, t[T_DIR], &z->cotes.direction1);
    const std::vector<ii> combs = membres(b, z->inverse ? z->cotes.direction2 : z->cotes.direction1, "direction",
                                          "les_combinaison");
    table_pointer(page, t[T_COMB], combs.empty() ? nullptr : &combs.front());
    for (int32_t item : {I_JOINTURE_MULTI, I_JOINTURE})
        if (dlg_item_existe(page, item)) liste_set(page, item, int32_t(z->lignes.size()));
    if (dlg_item_existe(page, I_COLONNES1)) liste_set(page, I_COLONNES1, int32_t(z->colonnes[0].size()));
    if (dlg_item_existe(page, I_COLONNES2)) liste_set(page, I_COLONNES2, int32_t(z->colonnes[1].size()));

    /* The popups: enabled entries, then the entry each direction's cardinality
    ** selects.  A database connector the page may not modify shows its
    ** cardinalities without offering them. */
    const bool actifs = z->d->mode != MODE_DB || modifiable(b, connecteur, principale);
    for (int k = 0; k < 2; ++k) {
        if (!z->menus[k]) continue;
        dlg_enable_item(page, POPUPS[k], actifs);
        for (int32_t i = 0; i < 4; ++i) menu_activer(z->menus[k], ID_CARDINALITE + i, 1);
    }
    ii db{};
    if (z->d->mode == MODE_SUPERVIEW && z->menus[0] && suivre(b, z->cotes.direction1, "direction", "le_direction_su", &db)) {
        /* A SuperView may narrow its database connector's cardinality, never widen it. */
        const bool un = cardinalite_attr_code(b, &db, A("direction", "conn_max"), 1) == 1;
        for (int32_t i = 0; i < 4; ++i) menu_activer(z->menus[0], ID_CARDINALITE + i, (i >= 2) == un);
    }
    for (int k = 0; k < 2; ++k) {
        const ii& d = k == 0 ? z->cotes.direction1 : z->cotes.direction2;
        dlg_set_libelle(page, CACHES[k][0], texte(b, d, "direction", "conn_min").c_str());
        dlg_set_libelle(page, CACHES[k][1], texte(b, d, "direction", "conn_max").c_str());
        if (dlg_item_existe(page, POPUPS[k])) entree_montrer(page, k);
        z->choisie[k] = false;
    }
}

/* OK: the cardinalities chosen go to their directions. */
void stocker(fenetre page, jointure* z)
{
    bd_base* b = ecran_db_get(page);
    if (!b || !(z->choisie[0] || z->choisie[1])) return;
    const meta_attr* min = A("direction", "conn_min");
    const meta_attr* max = A("direction", "conn_max");
    if (!min || !max) return;
    bd_log_garde transaction(b, nullptr);
    for (int k = 0; k < 2; ++k) {
        const ii& d = k == 0 ? z->cotes.direction1 : z->cotes.direction2;
        if (!z->choisie[k] || !bd_pii_existe(b, &d)) continue;
        texte_ecrire(b, d, min, z->choix[k].min);
        texte_ecrire(b, d, max, z->choix[k].max);
        z->choisie[k] = false;
    }
    transaction.fin();
}

void textes_jointure(fenetre page, const jointure* z, int32_t item, int32_t ligne)
{
    bd_base* b = ecran_db_get(page);
    if (ligne < 0 || size_t(ligne) >= z->lignes.size()) {
        for (int k = 0; k < 3; ++k) liste_add_text_str(page, item, "");
        return;
    }
    const auto& [col, cv] = z->lignes[size_t(ligne)];
    const ii& gauche = z->inverse ? cv : col;
    const ii& droite = z->inverse ? col : cv;
    liste_add_text_str(page, item, nom_colonne(b, z, gauche).c_str());
    liste_add_text_str(page, item, shell::chaine(TEXTE_OPERATEUR).c_str());
    liste_add_text_str(page, item, nom_colonne(b, z, droite).c_str());
}

/* A join row chosen selects its two columns in the column lists. */
void ligne_choisie(fenetre page, jointure* z, int32_t item)
{
    const int32_t ligne = liste_get_suivant(page, item, -1);
    if (ligne < 0 || size_t(ligne) >= z->lignes.size()) return;
    const auto& [col, cv] = z->lignes[size_t(ligne)];
    const ii* cotes[2] = {z->inverse ? &cv : &col, z->inverse ? &col : &cv};
    const int32_t listes[2] = {I_COLONNES1, I_COLONNES2};
    for (int k = 0; k < 2; ++k) {
        if (!dlg_item_existe(page, listes[k])) continue;
        liste_select(page, listes[k], -1, 0);
        for (size_t i = 0; i < z->colonnes[k].size(); ++i)
            if (meme(z->colonnes[k][i], *cotes[k])) liste_select(page, listes[k], int32_t(i), 1);
    }
    if (dlg_item_existe(page, I_OPERATEUR)) dlg_set_libelle(page, I_OPERATEUR, "");
}

void colonne_choisie(fenetre page, jointure* z, int cote)
{
    bd_base* b = ecran_db_get(page);
    /* A key connector's columns are its keys': they are not chosen here. */
    if (entier(b, z->cotes.direction1, "direction", "est_non_cle") == 0) return;
    const int32_t ligne = liste_get_suivant(page, cote == 0 ? I_COLONNES1 : I_COLONNES2, -1);
    if (ligne < 0 || size_t(ligne) >= z->colonnes[cote].size()) return;
    table_pointer(page, z->d->tables[cote == 0 ? T_COL1 : T_COL2], &z->colonnes[cote][size_t(ligne)]);
}

int relation_exec(const descripteur* d, fenetre page, fen_evt* e)
{
    const intptr_t code = e->w[0];
    const int32_t item = int32_t(e->w[1]);
    if (code == EV_CREER || code == 1002) {
        jointure* z = rec(page);
        if (!z) {
            z = new jointure{};
            z->d = d;
            fen_set_data(page, SLOT_PAGE, reinterpret_cast<intptr_t>(z));
            popups_creer(page, z);
        }
        const int r = ecran_page_exec(page, e);
        lire(page, z);
        return r;
    }
    jointure* z = rec(page);
    if (code == EV_DETRUIRE) {
        if (z) {
            for (menu_h m : z->menus)
                if (m) menu_detruire(m);
            delete z;
            fen_set_data(page, SLOT_PAGE, 0);
        }
        return ecran_page_exec(page, e);
    }
    if (!z) return ecran_page_exec(page, e);
    switch (code) {
    case EV_ITEM:
        if (item == 1) stocker(page, z);
        break;
    case EV_POPUP_COMMANDE:
        if (const int cote = cote_de_popup(item); cote >= 0) {
            cardinalite_choisir(page, z, cote, int32_t(e->w[2]));
            return 1;
        }
        break;
    case 1000:
        for (int k = 0; k < 2; ++k)
            if (item == CACHES[k][0] || item == CACHES[k][1]) {
                entree_montrer(page, k);
                return 1;
            }
        break;
    case EV_LISTE_COLONNES:
        if (item == I_JOINTURE || item == I_JOINTURE_MULTI) {
            liste_reset_columns(page, item);
            const bool inv = z->inverse;
            for (int32_t i : {inv ? I_TETE_COL2 : I_TETE_COL1, I_TETE_OP, inv ? I_TETE_COL1 : I_TETE_COL2})
                liste_add_column_from_static2(page, item, i, i == I_TETE_OP ? 30 : 100);
            return 1;
        }
        break;
    case EV_LISTE_TEXTES:
        if (item == I_JOINTURE || item == I_JOINTURE_MULTI) {
            textes_jointure(page, z, item, int32_t(e->w[2]));
            return 1;
        }
        if (item == I_COLONNES1 || item == I_COLONNES2) {
            const auto& cols = z->colonnes[item == I_COLONNES1 ? 0 : 1];
            const int32_t ligne = int32_t(e->w[2]);
            const bool ok = ligne >= 0 && size_t(ligne) < cols.size();
            liste_add_text_str(page, item, ok ? nom_colonne(ecran_db_get(page), z, cols[size_t(ligne)]).c_str() : "");
            return 1;
        }
        break;
    case EV_LISTE_SELECTION:
        if (item == I_JOINTURE || item == I_JOINTURE_MULTI) {
            ligne_choisie(page, z, item);
            return 1;
        }
        if (item == I_COLONNES1 || item == I_COLONNES2) {
            colonne_choisie(page, z, item == I_COLONNES1 ? 0 : 1);
            return 1;
        }
        break;
    case EV_LISTE_PEUT_DEPLACER:
        if (item == I_JOINTURE || item == I_JOINTURE_MULTI || item == I_COLONNES1 || item == I_COLONNES2) return 0;
        break;
    default: break;
    }
    return ecran_page_exec(page, e);
}

/* ---- the comment page ---------------------------------------------------- */

struct notice_page {
    ii direction;
    std::string lue;
};

notice_page* rec_notice(fenetre page) { return reinterpret_cast<notice_page*>(fen_get_data(page, SLOT_PAGE)); }

int notice_exec(const descripteur* d, fenetre page, fen_evt* e)
{
    const intptr_t code = e->w[0];
    if (code == EV_CREER || code == 1002) {
        const int r = ecran_page_exec(page, e);
        notice_page* z = rec_notice(page);
        if (!z) {
            z = new notice_page{};
            fen_set_data(page, SLOT_PAGE, reinterpret_cast<intptr_t>(z));
        }
        bd_base* b = ecran_db_get(page);
        ii connecteur{};
        ecran_table_principale(page, &connecteur);
        if (!notice_direction_choisir(b, &connecteur, &z->direction)) z->direction.flags = II_NUL;
        table_pointer(page, d->tables[T_NOTICE], &z->direction);
        z->lue = ii_est_nul(&z->direction) ? std::string() : texte(b, z->direction, "direction", "notice");
        if (dlg_item_existe(page, I_NOTICE)) dlg_set_libelle(page, I_NOTICE, z->lue.c_str());
        return r;
    }
    notice_page* z = rec_notice(page);
    if (code == EV_DETRUIRE) {
        delete z;
        fen_set_data(page, SLOT_PAGE, 0);
        return ecran_page_exec(page, e);
    }
    if (z && code == EV_ITEM && e->w[1] == 1 && dlg_item_existe(page, I_NOTICE)) {
        bd_base* b = ecran_db_get(page);
        const std::string t = dlg_libelle(page, I_NOTICE);
        const meta_attr* a = A("direction", "notice");
        if (b && a && t != z->lue && bd_pii_existe(b, &z->direction)) {
            bd_log_garde transaction(b, nullptr);
            texte_ecrire(b, z->direction, a, t);
            transaction.fin();
            z->lue = t;
        }
    }
    return ecran_page_exec(page, e);
}

}  // namespace

int p96relation_exec(fenetre page, fen_evt* e) { return relation_exec(&P96, page, e); }
int p97relation_exec(fenetre page, fen_evt* e) { return relation_exec(&P97, page, e); }
int p96notice_exec(fenetre page, fen_evt* e) { return notice_exec(&P96, page, e); }
int p97notice_exec(fenetre page, fen_evt* e) { return notice_exec(&P97, page, e); }
