/*
** modeller/workmodes/pmq/ecrans/pmq_pages.cpp  --  the master-file screens' pages, fields and texts
**
** One page procedure serves every page of the master-file screens and tells
** them apart by their dialog's resource number; what a page does not own
** goes to the default page procedure first, so a page only adjusts what the
** engine has laid out (items moved, shown, enabled; side tables set to the
** occurrence the primary one leads to).  Pages and tables that a screen
** lacks are passed over: hiding or enabling a missing item does nothing.
**
** Interface (pmq_ecrans.h):  pmq_page_exec, obj_pmq_handler, pmq_dim_fld_to_str,
**                            pmq_paste_fld_name, pmq_coln_deriv_multi
** Also (pmq_int.h):          pmq::accept_groupe, pmq::only_montrer, pmq::deriv_montrer
*/
#include "modeller/workmodes/pmq/ecrans/pmq_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/modelfile/coll.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Calling a handle, as in COLONNE(), yields the meta-model object of that name, which the link
// reads and the concept comparisons below take.
cpt::ref_comp COL_EXT{"pmq_col_ext"}, DIMENSION{"dimension"}, INDEX_MD{"index_md"}, PROJET{"projet"},
    SCHEMA{"repres_velq"}, COLONNE{"colonne"};
cpt::ref_attr X_COLONNE{"pmq_col_ext", "le_colonne"}, C_TABLE{"colonne", "le_table"},
    T_CLASSE{"table", "le_pmq_table_ext"}, X_METHODE{"pmq_col_ext", "accept_method"},
    T_COLONNES{"table", "les_colonne"}, T_NOM{"table", "nom"}, C_NOM{"colonne", "nom"},
    D_ONLY{"pmq_dir_ext", "only"}, D_DIRECTION{"pmq_dir_ext", "le_direction"},
    DIR_CONNECTEUR{"direction", "le_connecteur"}, DIR_ETRANGERE{"direction", "le_table_etran"},
    K_COLONNES{"connecteur", "les_rel_coln"}, CL_MFD{"pmq_table_ext", "le_pmq_mfd"},
    CL_TABLE{"pmq_table_ext", "le_table"}, DIM_COLONNE{"dimension", "le_colonne"},
    C_CHAMP{"colonne", "le_pmq_col_ext"};

/* The separator of pasted names, shared with the relational pages' pasting. */
constexpr uint32_t LISTE_SEPARATEUR = 21700, INDEX_SEPARATEUR = 6;

/* The user concept is known by its number only: it carries no name the screens use. */
constexpr uint32_t NO_COMP_USER = 131700;

// These are compared with page_no_ress_get in pmq_page_exec. A dialog whose number matches none of
// them gets the default page procedure alone, without an error.
enum : int32_t {
    PAGE_CLASSE_CHAMPS = 22561, PAGE_CLASSE_SECTIONS = 22563, PAGE_CHAMP_DESCRIPTION = 22571,
    PAGE_CHAMP_ACCEPT = 22574, PAGE_CHAMP_INDEX = 22575, PAGE_LOCATIONS = 22554, PAGE_JOINTURE = 22570,
    PAGE_CHAMPS = 22557,
};
/* Page events of the screen engine beside the dialog's own. */
enum : intptr_t { EV_VALEUR_CHANGEE = 1000, EV_RAFRAICHIR = 1002 };

/* The items the pages move, show and enable. */
enum : int32_t {
    // Item numbers have a meaning only within one dialog: 3 is the FIND radio on the accept page,
    // while only_montrer shows and hides another item 3 on the join page. Check the page before
    // reusing one.
    I_ACCEPT_FIND = 3, I_ACCEPT_RANGE = 4, I_ACCEPT_VALUES = 5, I_ONLY = 18, I_DESC_DEPLACE = 54, I_DESC_REPERE = 45,
    I_COLLER = 17, I_CALC = 6, I_GRP = 55,
};

bd_base* base_de(fenetre f) { return ecran_db_get(f); }

/* The screen table of that name on the page's screen, null when the screen has none. */
const meta_table* table_nommee(fenetre f, const char* nom)
{
    const meta_page* p = page_fen_page_get(f);
    if (!p || !p->pmecran) return nullptr;
    for (const meta_table* t : p->pmecran->ppmtable)
        if (t->nom && std::strcmp(t->nom, nom) == 0) return t;
    return nullptr;
}

// A null occurrence sets the table to zero rows instead of being skipped, so a refresh cannot
// leave the column or class of the previous occurrence on the page.
void table_poser(fenetre f, const char* nom, const ii* occ)
{
    const meta_table* t = table_nommee(f, nom);
    if (!t) return;
    if (occ && !ii_est_nul(occ)) page_table_occ_set(f, t, 1, occ, 0);
    else page_table_occ_set(f, t, 0, nullptr, 0);
}

bool primaire(fenetre f, ii* occ)
{
    *occ = ii{};
    // The null flag is set before the call, so an occurrence that the engine leaves untouched
    // still reads as null to callers.
    occ->flags = II_NUL;
    return ecran_table_principale(f, occ) && !ii_est_nul(occ);
}

/* A page's dialog need not have every item the rules name: those it lacks are passed over. */
void montrer(fenetre f, std::initializer_list<int32_t> items, bool oui)
{
    for (int32_t i : items)
        if (dlg_item_existe(f, i)) dlg_montrer_item(f, i, oui ? 1 : 0);
}
void activer(fenetre f, std::initializer_list<int32_t> items, bool oui)
{
    for (int32_t i : items)
        if (dlg_item_existe(f, i)) dlg_enable_item(f, i, oui ? 1 : 0);
}

/* The field's column and the class of the column's table. */
void champ_colonne_classe(bd_base* b, const ii& champ, ii* col, ii* classe)
{
    // Both results start as null because the walk goes field, column, table, class and may stop at
    // any step. A field whose table has no class still gives its column, and table_poser then
    // empties the class table.
    col->flags = II_NUL;
    classe->flags = II_NUL;
    ii table{};
    if (!cpt::lien(b, &champ, X_COLONNE(), col)) return;
    if (cpt::lien(b, col, C_TABLE(), &table)) cpt::lien(b, &table, T_CLASSE(), classe);
}

/* Opens the field screen on the single current field of the list's table (the first of the
** names the page's screen has).  A list of columns stands for their fields: a column leads to
** its own, and one without a field opens the screen without an occurrence. */
int champ_ouvrir(fenetre f, std::initializer_list<const char*> tables_liste)
{
    ii champ{};
    champ.flags = II_NUL;
    // The first name found on the screen ends the search even when its table has no current row;
    // the second name is for screens that lack the first table, not a second chance at a
    // selection.
    for (const char* nom : tables_liste)
        if (const meta_table* t = table_nommee(f, nom)) {
            page_table_occ_get(f, t, &champ);
            break;
        }
    if (!ii_est_nul(&champ) && ii_to_pmcomp(base_de(f), champ.objet) == COLONNE()) {
        // The copy is needed because champ is both the start of the link and the place where its
        // result goes.
        const ii col = champ;
        if (!cpt::lien(base_de(f), &col, C_CHAMP(), &champ)) champ.flags = II_NUL;
    }
    ecran_cible c{};
    // The answer is 1 even when no target screen is found, so pmq_page_exec reports the double
    // click as handled and does not let the default open the list row.
    if (!ecran_cible_trouver("e162pmq_field", "t162pmq_col_ext", 0, COL_EXT(), nullptr, &c) || !c.ecran) return 1;
    hmem h = 0;
    bool un = !ii_est_nul(&champ);
    ecran_ouvrir(&h, fen_get_parent(f), c.ecran, c.page, {ecran_requete{c.table, un ? 1u : 0u, un ? &champ : nullptr, 0, 0}});
    return 1;
}

void etape_description(fenetre f)
{
    rect r{}, repere{};
    dlg_get_item_rect(f, I_DESC_DEPLACE, &r);
    dlg_get_item_rect(f, I_DESC_REPERE, &repere);
    // The height is taken before y1 is overwritten. An item at 100 to 140 with its reference at 60
    // ends at 60 to 100. The reference item stays where it is, so repeating this on a refresh
    // gives the same place.
    const int32_t hauteur = r.y2 - r.y1;
    r.y1 = repere.y1;
    r.y2 = repere.y1 + hauteur;
    dlg_set_item_rect(f, I_DESC_DEPLACE, &r);
    ii champ{}, col{}, classe{};
    // The move above comes first because it applies even when the page has no occurrence.
    if (!primaire(f, &champ)) return;
    champ_colonne_classe(base_de(f), champ, &col, &classe);
    table_poser(f, "t162pmq_table_ext", &classe);
}

void etape_accept_creer(fenetre f)
{
    ii champ{}, col{}, classe{};
    if (!primaire(f, &champ)) return;
    bd_base* b = base_de(f);
    champ_colonne_classe(b, champ, &col, &classe);
    table_poser(f, "t162colonne3", &col);
    table_poser(f, "t162colonne4", &col);
    table_poser(f, "t162pmq_table_ext", &classe);
    const uint32_t methode = cpt::lire_entier(b, &champ, X_METHODE());
    // Method 1 selects item 4 and 2 selects item 5; every other value, 0 included, falls to FIND.
    // Through accept_groupe, merely opening or refreshing the page of a field that is not on
    // VALUES also empties the value list and item 11.
    pmq::accept_groupe(f, methode == 1 ? I_ACCEPT_RANGE : methode == 2 ? I_ACCEPT_VALUES : I_ACCEPT_FIND);
}

void etape_jointure_creer(fenetre f)
{
    ii dir_ext{}, direction{}, connecteur{}, etrangere{}, classe{}, mfd{};
    // These two go to table_poser whether or not the links below succeed, so they must already be
    // null when a link is missing.
    connecteur.flags = mfd.flags = II_NUL;
    if (!primaire(f, &dir_ext)) return;
    bd_base* b = base_de(f);
    const bool only = cpt::lire_entier(b, &dir_ext, D_ONLY()) != 0;
    // The direction leads two ways: to its connector, and through its foreign table and that
    // table's class to the master file. One branch may fail without affecting the other.
    if (cpt::lien(b, &dir_ext, D_DIRECTION(), &direction)) {
        cpt::lien(b, &direction, DIR_CONNECTEUR(), &connecteur);
        if (cpt::lien(b, &direction, DIR_ETRANGERE(), &etrangere) && cpt::lien(b, &etrangere, T_CLASSE(), &classe))
            cpt::lien(b, &classe, CL_MFD(), &mfd);
    }
    table_poser(f, "t169connecteur", &connecteur);
    ii premier{};
    premier.flags = II_NUL;
    if (!ii_est_nul(&connecteur) && K_COLONNES()) {
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &connecteur, K_COLONNES(), &x);
        // Only the first column pair is wanted, so the enumeration is stepped once and still
        // closed. For a connector without columns premier stays null and the table is emptied.
        if (ii_enum_suivant(&e)) premier = x;
        ii_enum_fin(&e);
    }
    table_poser(f, "t169rel_coln0", &premier);
    table_poser(f, "t169pmq_mfd", &mfd);
    pmq::only_montrer(f, only);
}

// A refresh repeats the steps made at creation, so each page step must give the same result when
// run again.
bool creation_ou_rafraichir(const fen_evt* e) { return e->w[0] == EV_CREER || e->w[0] == EV_RAFRAICHIR; }
bool commande_ou_valeur(const fen_evt* e) { return e->w[0] == EV_ITEM || e->w[0] == EV_VALEUR_CHANGEE; }

}  // namespace

namespace pmq {

void accept_groupe(fenetre f, int32_t choisi)
{
    activer(f, {22, 24, 6, 7}, choisi == I_ACCEPT_FIND);
    activer(f, {23, 9, 8, 10}, choisi == I_ACCEPT_RANGE);
    activer(f, {15, 11}, choisi == I_ACCEPT_VALUES);
    // Items 12 and 14 can be switched off here but never on: under VALUES they keep the state the
    // dialog already gave them, and under the other methods they are disabled.
    for (int32_t i : {12, 14})
        if (dlg_item_existe(f, i)) dlg_enable_item(f, i, choisi == I_ACCEPT_VALUES && dlg_est_actif_item(f, i) ? 1 : 0);
    if (choisi == I_ACCEPT_VALUES) return;
    /* The value list belongs to "VALUES" only: another method leaves none behind. */
    page_item_table_occ_set(f, 15, 0, nullptr, 0);
    bd_valeur nul{};
    nul.flags = BD_VAL_NUL;
    page_item_valeur_set(f, 11, &nul);
}

void only_montrer(fenetre f, bool only)
{
    montrer(f, {3, 4, 5, 6, 7, 8, 9, 10, 33, 34}, !only);
    montrer(f, {32, 38}, only);
}

// Calc takes precedence over grp. With neither set, 32, 15, 33, 16, 29, 7 and 8 show; with grp
// alone, 40 replaces 29, 7 and 8; with calc, only the second list shows, whatever grp is.
void deriv_montrer(fenetre f, bool calc, bool grp)
{
    montrer(f, {32, 15, 33, 16}, !calc);
    montrer(f, {34, 17, 22, 39, 9, 10, 12}, calc);
    montrer(f, {29, 7, 8}, !calc && !grp);
    montrer(f, {40}, grp && !calc);
}

}  // namespace pmq

int obj_pmq_handler(const ii*, intptr_t* message) { return message && message[0] == COMP_DEBUT ? 1 : 0; }

// Double clicks of the three list pages are settled before the default procedure runs, everything
// else after it. The value returned is then the default's own, unchanged by the page steps.
int pmq_page_exec(fenetre f, fen_evt* e)
{
    const int32_t page = page_no_ress_get(f);
    const bool double_clic = e->w[0] == EV_LISTE_DOUBLE_CLIC;
    /* These pages open the field screen themselves: the default would open the list row's own. */
    if (double_clic && (page == PAGE_CLASSE_CHAMPS || page == PAGE_CHAMPS))
        return page == PAGE_CHAMPS ? champ_ouvrir(f, {"t185pmq_col_ext", "tg_pmq_section__les_pmq_col_ext"})
                                   : champ_ouvrir(f, {"t157pmq_col_ext", "tg_pmq_table_ext__le_table__les_colonne"});
    // Answering 1 without calling the default means that a double click in this list opens
    // nothing.
    if (double_clic && page == PAGE_LOCATIONS) return 1;

    const int r = ecran_page_exec(f, e);
    // When the default answers 0 to a creation or refresh, the page steps are skipped.
    if (creation_ou_rafraichir(e) && r) {
        ii occ{};
        switch (page) {
        case PAGE_CHAMP_DESCRIPTION: etape_description(f); break;
        case PAGE_CHAMP_ACCEPT: etape_accept_creer(f); break;
        case PAGE_CHAMP_INDEX: {
            ii col{}, classe{};
            if (primaire(f, &occ)) {
                champ_colonne_classe(base_de(f), occ, &col, &classe);
                table_poser(f, "t162colonne4", &col);
            }
            // This stands outside the test above, so the two items are hidden even without a
            // primary occurrence.
            montrer(f, {9, 8}, false);
            break;
        }
        case PAGE_CLASSE_CHAMPS: {
            ii table{};
            table.flags = II_NUL;
            if (primaire(f, &occ)) cpt::lien(base_de(f), &occ, CL_TABLE(), &table);
            table_poser(f, "t157table0", &table);
            break;
        }
        case PAGE_CLASSE_SECTIONS:
            montrer(f, {10}, false);
            montrer(f, {14}, true);
            break;
        case PAGE_LOCATIONS: montrer(f, {10}, false); break;
        case PAGE_JOINTURE: etape_jointure_creer(f); break;
        default: break;
        }
        return r;
    }
    if (commande_ou_valeur(e)) {
        // A radio's item number alone tells the chosen method. The "only" box can go either way,
        // so its state is read from the dialog, after the default has handled the event.
        const int32_t item = int32_t(e->w[1]);
        if (page == PAGE_CHAMP_ACCEPT && (item == I_ACCEPT_FIND || item == I_ACCEPT_RANGE || item == I_ACCEPT_VALUES))
            pmq::accept_groupe(f, item);
        else if (page == PAGE_JOINTURE && item == I_ONLY)
            pmq::only_montrer(f, dlg_get_porte(f, I_ONLY) != 0);
    }
    return r;
}

/* ---- list texts ------------------------------------------------------------ */

std::string pmq::colonne_chemin(bd_base* b, const ii* col)
{
    if (!col || ii_est_nul(col)) return {};
    contexte_module* c = qor_ctx();
    const meta_comp* user = bd_pmcomp_from_numero_tf(c, NO_COMP_USER, bd_tool_filter(c));
    coll_etat* s = nullptr;
    // The count covers the concepts that follow it. The user concept comes last so that a count of
    // 3 drops it when the lookup finds none.
    hmem etat = coll_ouvrir(&s, 0, 1, user ? 4u : 3u, INDEX_MD(), PROJET(), SCHEMA(), user);
    (void)b;
    /* Owners' keys and the column's own joined as a qualified name. */
    s->separateur1 = ".";
    // The occurrence is read as a typed value through the cast below, so its type is set first, on
    // a copy because col is const.
    ii o = *col;
    o.type = bd_type_ii();
    hmem h = coll_valeur_texte(s, reinterpret_cast<const bd_valeur*>(&o), nullptr);
    // The text is copied into the string before its handle is released and the collector closed;
    // the pointer must not be used after that.
    std::string t = h ? static_cast<const char*>(mm_ptr(c, h)) : "";
    if (h) mm_decr_refc(c, h);
    coll_fermer(s);
    (void)etat;
    return t;
}

void pmq_dim_fld_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur*)
{
    if (!texte) return;
    // The text is emptied first, so every early return below shows a blank cell. The caller's
    // buffer must hold STR_TAILLE_VALEUR.
    texte[0] = 0;
    bd_base* b = data_base_courante(qor_ctx());
    if (!b || !occ || ii_est_nul(occ) || !e || !e->pmattr) return;
    ii cible{};
    if (!cpt::lien(b, occ, e->pmattr, &cible)) return;
    // A parent dimension needs one more step to reach its column. A target that is neither a
    // dimension nor a column leaves the cell blank.
    if (ii_to_pmcomp(b, cible.objet) == DIMENSION()) {
        const ii dimension = cible;
        if (!cpt::lien(b, &dimension, DIM_COLONNE(), &cible)) return;
    }
    if (ii_to_pmcomp(b, cible.objet) != COLONNE()) return;
    str_ncpy(qor_ctx(), texte, pmq::colonne_chemin(b, &cible).c_str(), STR_TAILLE_VALEUR);
}

/* ---- the field-name pasting --------------------------------------------- */

int pmq_paste_fld_name(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    if (phase != 0 || !s) return 0;
    const meta_table* p = ecran_table_primaire(s->ecran);
    ii champ{}, col{}, table{};
    // The paste needs exactly one current field, since the offered columns are those of its table.
    if (!p || !table_occ_unique(s, p, &champ)) return 0;
    if (!cpt::lien(s->base, &champ, X_COLONNE(), &col) || !cpt::lien(s->base, &col, C_TABLE(), &table)) return 0;
    occ_liste_descripteur d{};
    d.base = s->base;
    d.comp_entree = ii_to_pmcomp(s->base, table.objet);
    d.lien = T_COLONNES();
    d.lignes = COLONNE();
    bd_valeur arg{};
    // The occurrence is laid over the start of a value, which holds only while an ii fits inside a
    // bd_valeur.
    std::memcpy(&arg, &table, sizeof table);
    hmem v = 0;
    selection_n_dlg(&v, &d, {&arg});
    std::string noms;
    if (v) {
        contexte_module* c = qor_ctx();
        const std::string nom_table = cpt::lire_texte(s->base, &table, T_NOM());
        std::string separateur = shell::liste(LISTE_SEPARATEUR, INDEX_SEPARATEUR);
        if (separateur.empty()) separateur = ", ";
        for (uint32_t k = 0; k < vec_get_nb(c, v); ++k) {
            const ii x = *static_cast<const ii*>(vec_get_ptr(c, v, k));
            // With the fallback separator, columns NOM and VILLE of table CLIENT give "CLIENT.NOM,
            // CLIENT.VILLE". The separator is added only once noms has text, so none leads or
            // trails.
            noms += (noms.empty() ? "" : separateur) + nom_table + "." + cpt::lire_texte(s->base, &x, C_NOM());
        }
        vec_liberer(c, v);
    }
    // The window is tested here, after the selection dialog has run, because the page may have
    // gone in the meantime. An empty choice leaves the field's text untouched.
    if (!noms.empty() && s->fenetre_page && fen_existe(s->fenetre_page)) item_inserer_noms(s->fenetre_page, I_COLLER, noms);
    return 0;
}

/* ---- the "calc" / "grp" field -------------------------------------------- */

namespace {

bool part_cochee(const multi_requete* r, uint32_t k)
{
    if (!r->multi || k >= r->multi->ppmmulti_val.nb() || !r->zones || !r->zones[k]) return false;
    const uint32_t genre = r->multi->ppmmulti_val[k]->type;
    // Only these two kinds of part are read as a number; another kind, like a missing zone, counts
    // as unchecked.
    if (genre != GENRE_PORTE && genre != GENRE_USER_ITEM) return false;
    uint32_t n = 0;
    std::memcpy(&n, r->zones[k], sizeof n);
    return n != 0;
}

void part_poser(const multi_requete* r, uint32_t k, bool oui)
{
    if (!r->multi || k >= r->multi->ppmmulti_val.nb() || !r->zones || !r->zones[k]) return;
    const uint32_t genre = r->multi->ppmmulti_val[k]->type;
    if (genre != GENRE_PORTE && genre != GENRE_USER_ITEM) return;
    const uint32_t n = oui ? 1 : 0;
    // The zone is written first and is what part_cochee reads; the check box is only updated when
    // a page and its item exist, so the value survives without a window.
    std::memcpy(r->zones[k], &n, sizeof n);
    const auto* item = r->items ? reinterpret_cast<const meta_item*>(r->items[k]) : nullptr;
    if (r->page && item && dlg_item_existe(r->page, int32_t(item->no_item))) dlg_set_porte(r->page, int32_t(item->no_item), n);
}

}  // namespace

// Part 0 is "calc" and carries bit 2, part 1 is "grp" and carries bit 1, the same layout that
// drapeaux computes for fbit_flags. Codes 4 and 5 are inverses: one composes the value from the
// zones, the other spreads it back.
int pmq_coln_deriv_multi(multi_requete* r)
{
    switch (r->code) {
    case 2:
    case 6:
        if (r->page) {
            // The "grp" box is hidden, yet its zone still counts in the layout and in the composed
            // value.
            dlg_montrer_item(r->page, I_GRP, 0);
            pmq::deriv_montrer(r->page, part_cochee(r, 0), part_cochee(r, 1));
        }
        return 0;
    case 4: {
        if (!r->valeur) return 0;
        // Calc alone gives 2, grp alone 1, both 3. Writing fbit_flags stores only the calc bit, on
        // the column, so a change of grp alone alters nothing there.
        const uint32_t n = (part_cochee(r, 0) ? 2u : 0u) | (part_cochee(r, 1) ? 1u : 0u);
        const meta_type* t = r->valeur->type;
        std::memset(r->valeur->octets, 0, sizeof r->valeur->octets);
        r->valeur->flags = 0;
        // The type is settled before the copy because its length limits the bytes written; the
        // zeroed buffer covers the rest of a longer type.
        r->valeur->type = t ? t : bd_pmtype_from_nom(qor_ctx(), "UINT");
        std::memcpy(bd_val(r->valeur), &n, std::min<size_t>(sizeof n, r->valeur->type ? r->valeur->type->longueur : sizeof n));
        return 0;
    }
    case 5: {
        // Starting from 0 makes a null or untyped value uncheck both parts, and leaves the upper
        // bytes zero when the type is shorter than four bytes.
        uint32_t n = 0;
        if (r->valeur && !(r->valeur->flags & BD_VAL_NUL) && r->valeur->type)
            std::memcpy(&n, bd_val(r->valeur), std::min<size_t>(sizeof n, r->valeur->type->longueur));
        part_poser(r, 0, (n & 2) != 0);
        part_poser(r, 1, (n & 1) != 0);
        return 0;
    }
    case 7:
        // Only part 0 is handled. Its box is read from the dialog into the zone first, otherwise
        // deriv_montrer would lay out the page from the state before the click.
        if (r->part != 0 || !r->page) return 0;
        if (const auto* item = r->items ? reinterpret_cast<const meta_item*>(r->items[0]) : nullptr;
            item && dlg_item_existe(r->page, int32_t(item->no_item)))
            part_poser(r, 0, dlg_get_porte(r->page, int32_t(item->no_item)) != 0);
        pmq::deriv_montrer(r->page, part_cochee(r, 0), part_cochee(r, 1));
        return 0;
    default: return 0;
    }
}
