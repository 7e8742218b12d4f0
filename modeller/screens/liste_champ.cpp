/*
** modeller/screens/liste_champ.cpp  --  list fields: rows from a query, their selection as a table's occurrences
**
** A list field shows, in one or more list controls, the occurrences its row
** program gives for the list's source (the current occurrence of another
** table, which the list field receives as its value).  Its selection is the
** current occurrence set of the list's own table: several selected rows
** disable that table's fields.  After a repository change the list's
** triggers either ask for a rebuild (rows added, removed, reordered) or
** widen the range of rows to draw again (a row's shown value changed).
** A particular list's builder may install a row procedure that changes a
** cell's text and refuses the selection of some rows.
**
** Interface (ecran_int.h):  liste_valeur_init, liste_valeur_liberer, liste_item_creer,
**     liste_valeur_montrer, liste_valeur_charger, sel_liste_montrer, liste_lignes_construire,
**     liste_lignes_defaut, liste_lignes_trier,
**     liste_marquer, liste_evenement, listes_marquer, listes_reconstruire, liste_cellule_texte,
**     liste_de_table, elements_attr_marquer, ecran_elements_marquer
*/
#include "modeller/screens/ecran_meta.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

const meta_liste* liste_de(const meta_element* e) { return static_cast<const meta_liste*>(e->pmrubrique); }
zone_liste* zl(ecran_donnees* s, const meta_element* e) { return static_cast<zone_liste*>(zone(s, e)); }

/* The source occurrence: the list field's value. */
bool source_de(ecran_donnees* s, const meta_element* e, ii* occ)
{
    // The source is read from the current value, so a change made on the screen counts before it
    // is saved. When it is null, *occ is null too and the result is false.
    element_etat* ee = eetat(s, e);
    *occ = ii_de_valeur(&ee->courante);
    return !ii_est_nul(occ);
}

// A column is drawn as a check box if its type has define 5 and nothing else claims its look:
// neither a draw procedure nor EF_BOOL_TEXTE, the flag elements_attr_marquer sets.
bool colonne_coche(const meta_attr_liste* al)
{
    const meta_element* ce = al->pmelement;
    if (!ce || proc_de(al->pmdraw) || (ce->flags & EF_BOOL_TEXTE)) return false;
    const meta_type* t = element_type(ce);
    return t && t->define == 5;
}

/* Sorting the rows through one of the sort collection's links. */
struct tri_contexte {
    bd_base* base;
    const meta_coll* coll;
    // Null when the rows themselves are compared with coll. Otherwise both rows are followed
    // through this link and the occurrences reached are compared instead.
    const meta_attr* lien;
};
// The comparison receives nothing but two rows, so its context passes through this variable. It
// must be set for the time of vec_trier; liste_lignes_trier puts the earlier value back, which
// lets one sort run inside another.
const tri_contexte* g_tri = nullptr;

int comparer_lignes(const void* a, const void* b)
{
    ii x = ii_de_objet(*static_cast<const db_objet*>(a)), y = ii_de_objet(*static_cast<const db_objet*>(b));
    if (g_tri->lien) {
        ii xa{}, ya{};
        bdut_join(g_tri->base, &x, g_tri->lien, &xa);
        bdut_join(g_tri->base, &y, g_tri->lien, &ya);
        const meta_comp* c = g_tri->lien->pmdir ? g_tri->lien->pmdir->pmcomp_dest : nullptr;
        const meta_coll* k = c ? bd_find_pmcoll_type_ordre(ctx(), c, 1, 2) : nullptr;
        // Rows that lead nowhere through the link, or a target component without a suitable
        // collection, compare as equal.
        if (!k || ii_est_nul(&xa) || ii_est_nul(&ya)) return 0;
        return bdut_pmcoll_compare(g_tri->base, &xa, &ya, k);
    }
    return bdut_pmcoll_compare(g_tri->base, &x, &y, g_tri->coll);
}

// A list can be shown by several items on different pages. The ones kept have a window at this
// moment, so callers can act on the controls without testing again.
std::vector<const meta_item*> items_existants(ecran_donnees* s, const meta_liste* l)
{
    std::vector<const meta_item*> r;
    for (const meta_item* i : l->ppmitem)
        if (item_fenetre(s, i)) r.push_back(i);
    return r;
}

/* Selects, in one control, the rows of the table's current occurrences. */
void selection_montrer(ecran_donnees* s, const meta_element* e, const meta_item* i, bool noter_disparus)
{
    fenetre f = item_fenetre(s, i);
    if (!f) return;
    zone_liste* z = zl(s, e);
    int32_t id = int32_t(i->no_item);
    // Row -1 stands for the whole list: the selection is emptied first, or rows chosen earlier
    // would stay selected beside the new ones.
    liste_select(f, id, -1, 0);
    table_etat* te = tetat(s, e->pmtable);
    // Rows are found by object, not by position, so the selection follows an occurrence whose row
    // has moved. Before a first build there are no rows and the answer is -1.
    auto rang = [&](const ii& o) {
        db_objet x = o.objet;
        return z->lignes ? vec_trouver(ctx(), z->lignes, &x) : -1;
    };
    int32_t premier = -1;
    // Takes a reference because it may change the table's state: with noter_disparus, an
    // occurrence that has no row left is set to null and TE_DISPARUS is raised.
    // liste_valeur_montrer then has the table cleaned up. Without noter_disparus the occurrence is
    // kept.
    auto choisir = [&](ii& o) {
        if (ii_est_nul(&o)) return;
        int32_t k = rang(o);
        if (k < 0) {
            if (noter_disparus) {
                o = ii_de_objet(0);
                te->etat |= TE_DISPARUS;
            }
            return;
        }
        liste_select(f, id, k, 1);
        if (premier < 0 || k < premier) premier = k;
    };
    // A single current occurrence is held in te->occ, several are held in te->vecteur.
    if (te->nb == 1) choisir(te->occ);
    else if (te->nb > 1)
        for (uint32_t k = 0; k < vec_get_nb(ctx(), te->vecteur); ++k) choisir(*static_cast<ii*>(vec_get_ptr(ctx(), te->vecteur, k)));
    if (premier >= 0) {
        int32_t nb = int32_t(z->nb_lignes);
        rect r{};
        dlg_get_item_rect(f, id, &r);
        // Estimates how many rows fit: a control 180 high gives (180 - 20) / 16 = 10. At least one
        // is assumed.
        int32_t visibles = std::max(1, (r.y2 - r.y1 - 20) / 16);
        // Leaves one row above the first selected one, without scrolling past the end. With 100
        // rows and 10 visible, row 95 gives min(94, 90) = 90, row 50 gives 49, and row 0 gives -1,
        // brought back to 0. A short list also ends at 0.
        liste_set_top(f, id, std::max(0, std::min(premier - 1, nb - visibles)));
    }
}

} // namespace

void liste_valeur_init(ecran_donnees* s, void* ctl, void* zone_)
{
    auto* z = static_cast<zone_liste*>(zone_);
    auto* l = static_cast<const meta_liste*>(ctl);
    std::memset(z, 0, sizeof *z);
    z->liste = l;
    // liste_valeur_liberer tests this flag before it withdraws the list's triggers.
    z->flags = ZL_PRETE;
    z->item_selection = -1;
    // -1 in both means that no row waits to be drawn again. Row 0 is a real row, so the zeros left
    // by memset would not do.
    z->premiere_modifiee = z->derniere_modifiee = -1;
    if (!l) return;
    // Without EE_LIGNES, the next item created for this list does the full set-up in
    // liste_item_creer.
    if (const meta_element* e = l->pmelement) eetat(s, e)->etat &= ~EE_LIGNES;
    for (const meta_attr_liste* al : l->ppmattr_liste)
        if (colonne_coche(al)) z->flags |= ZL_COCHES;
}

void liste_valeur_liberer(ecran_donnees* s, void* ctl, void* zone_)
{
    auto* z = static_cast<zone_liste*>(zone_);
    if (z->lignes) vec_liberer(ctx(), z->lignes);
    // Reset so that a second release does not free the same vector again.
    z->lignes = 0;
    z->nb_lignes = 0;
    if (auto* l = static_cast<const meta_liste*>(ctl); l && (z->flags & ZL_PRETE) && z->liste) liste_trig_retirer(s, l);
}

void liste_lignes_defaut(ecran_donnees* s, const meta_element* e, hmem lignes)
{
    contexte_module* c = ctx();
    const meta_liste* l = liste_de(e);
    ii source{};
    bool a_source = source_de(s, e, &source);
    // A list that depends on a source table stays empty until that source exists in the base. A
    // list without a source table runs with a null source.
    if (!l->pmtable_src || (a_source && bd_pii_existe(s->base, &source))) {
        if (bd_programme* p = prog_lignes(l)) {
            // Arguments go by position: 0 is the source, 1 receives the row, and the selection
            // values follow.
            std::vector<bd_valeur> args(2);
            std::memcpy(&args[0], &source, sizeof source);
            args[1] = valeur_nulle(nullptr);
            // The order of ppmsel_liste and the conditions below decide which values are passed
            // and in what place. They must agree with the parameters of the program prog_lignes
            // returns, or values would land in the wrong ones.
            for (const meta_sel_liste* sl : l->ppmsel_liste)
                if (sl->condition <= 6 && !sl->valeur && sl->pmelement && sl->pmelement->offset != offsetof(ecran_donnees, partage))
                    args.push_back(eetat(s, sl->pmelement)->courante);
            // The pointers are taken once args has its final size; a later push_back could move
            // the values and leave them dangling.
            std::vector<void*> ptrs;
            for (bd_valeur& v : args) ptrs.push_back(&v);
            bd_programme* run = bd_exec_indirect(s->base, p, ptrs.data());
            bd_run_garde garde(run);
            auto select = reinterpret_cast<liste_pfn_select>(proc_de(l->pfn_select));
            while (bd_suivant(run)) {
                ii o{};
                // The program writes the next row into args[1] at each step. Null rows are left
                // out, and so are those the list's select procedure refuses.
                std::memcpy(&o, &args[1], sizeof o);
                if (ii_est_nul(&o) || (select && !select(s, e, &o))) continue;
                vec_inserer(c, lignes, -1, &o.objet);
            }
        }
    }
}

void liste_lignes_trier(ecran_donnees* s, const meta_element* e, hmem lignes)
{
    contexte_module* c = ctx();
    const meta_liste* l = liste_de(e);
    if (vec_get_nb(c, lignes) > 1) {
        // The list's own sort procedure comes first; the sort collection is used when there is
        // none.
        if (auto trier = reinterpret_cast<liste_pfn_sort>(proc_de(l->pfn_sort))) {
            vec_trier(c, lignes, trier);
        } else if (const meta_coll* k = l->pmcoll_tri) {
            tri_contexte t{s->base, k, nullptr};
            // A collection with duplicate at 1 compares the rows directly. Otherwise, for a list
            // with a source table, the rows may be sorted through one of the collection's links.
            bool trie = k->duplicate == 1;
            if (!trie && l->pmtable_src) {
                const meta_attr* seul = nullptr;
                uint32_t n = 0;
                // Looks for links that lead elsewhere than the list field's own link, because that
                // one is the same source for the whole list. With links to the source and to a
                // product, the product alone counts, n is 1 and the rows are sorted through it.
                // With two such links the choice would be ambiguous and the rows keep the order
                // they came in.
                for (const meta_attr_coll* ac : k->ppmattr_coll)
                    if (ac->pmattr && ac->pmattr->pmdir && (!e->pmattr || ac->pmattr->pmdir != e->pmattr->pmdir) &&
                        ac->pmattr->pmdir->pmcomp_dest != (e->pmattr && e->pmattr->pmdir ? e->pmattr->pmdir->pmcomp_dest : nullptr)) {
                        seul = ac->pmattr;
                        ++n;
                    }
                if (n == 1) {
                    t.lien = seul;
                    trie = true;
                }
            }
            if (trie) {
                const tri_contexte* avant = g_tri;
                g_tri = &t;
                // Restores the context on the way out, even if the sort leaves by an exception.
                a_la_sortie remettre([&] { g_tri = avant; });
                vec_trier(c, lignes, &comparer_lignes);
            }
        }
    }
}

void liste_lignes_construire(ecran_donnees* s, const meta_element* e)
{
    contexte_module* c = ctx();
    zone_liste* z = zl(s, e);
    const meta_liste* l = liste_de(e);
    // The new rows go into a vector of their own, and the old one is freed after the build and the
    // sort, so z->lignes stays readable while the list's procedures run.
    hmem lignes = vec_allouer(c, nullptr, 0, sizeof(db_objet), 256, 16);
    int construit = 0;
    // A build procedure replaces the default query entirely. It gets the address of the vector
    // handle, and its result says whether the rows are already in order, in which case no sort is
    // made.
    if (meta_procedure p = proc_de(l->pfn_build)) construit = reinterpret_cast<liste_pfn_build>(p)(s, e, &lignes);
    else liste_lignes_defaut(s, e, lignes);
    if (construit != LISTE_LIGNES_ORDONNEES) liste_lignes_trier(s, e, lignes);
    if (z->lignes) vec_liberer(c, z->lignes);
    z->lignes = lignes;
    z->nb_lignes = vec_get_nb(c, lignes);
    ++z->constructions;
    // A full build covers both kinds of pending work, the rebuild mark and the range of rows to
    // redraw.
    z->flags &= ~ZL_RECONSTRUIRE;
    z->premiere_modifiee = z->derniere_modifiee = -1;
    for (const meta_item* i : items_existants(s, l)) {
        fenetre f = item_fenetre(s, i);
        int32_t id = int32_t(i->no_item);
        // A control that already has the right number of rows is redrawn; otherwise it is given
        // the new number. The selection is put back in both cases, since positions may have
        // changed.
        if (liste_get_nb(f, id) == int32_t(z->nb_lignes)) liste_invalide(f, id);
        else liste_set(f, id, int32_t(z->nb_lignes));
        selection_montrer(s, e, i, true);
    }
}

namespace {

/* The list control's columns, one per column field, placed under their header items. */
void colonnes_poser(fenetre page, const meta_liste* l, int32_t id, int32_t minimum)
{
    // Columns are added again from nothing, in the order of ppmattr_liste. colonne_a relies on
    // this to turn the column number of a click back into its record.
    liste_reset_columns(page, id);
    rect lr{};
    dlg_get_item_rect(page, id, &lr);
    /* A list shown on several pages has its column titles on each: take this page's. */
    const auto* item_liste = reinterpret_cast<const meta_item*>(fen_get_item_data(page, id));
    for (const meta_attr_liste* al : l->ppmattr_liste) {
        const meta_item* entete = nullptr;
        for (const meta_item* i : al->ppmitem)
            if (!item_liste || i->pmpage == item_liste->pmpage) {
                entete = i;
                break;
            }
        // A column without a shown header on this page keeps these values: placed at the minimum,
        // with no width.
        int32_t gauche = minimum, largeur = 0;
        std::string titre;
        bool entete_existe = entete && dlg_item_existe(page, int32_t(entete->no_item));
        /* A hidden header still titles its column; only a shown one places it. */
        if (entete_existe) titre = dlg_libelle(page, int32_t(entete->no_item));
        if (entete_existe && dlg_est_montre_item(page, int32_t(entete->no_item))) {
            rect r{};
            dlg_get_item_rect(page, int32_t(entete->no_item), &r);
            // The header's position is made relative to the list. A header at 130 over a list at
            // 100 gives 30, but 40 if the minimum is 40.
            gauche = std::max(minimum, r.x1 - lr.x1);
            largeur = r.x2 - r.x1;
        }
        uint32_t options = 0;
        const meta_type* t = al->pmelement ? element_type(al->pmelement) : nullptr;
        if (proc_de(al->pmdraw)) options |= LISTE_COL_DESSINEE;
        if (colonne_coche(al)) {
            options |= LISTE_COL_COCHE;
            // Check boxes get a width of 0 whatever their header measures; types with define 10 do
            // too, just below.
            largeur = 0;
        }
        if (t && t->define == 10) largeur = 0;
        liste_add_column(page, id, gauche, largeur, options, titre.c_str());
    }
}

} // namespace

void liste_item_creer(ecran_donnees* s, void* ctl, const meta_item* i)
{
    auto* l = static_cast<const meta_liste*>(ctl);
    const meta_element* e = l ? l->pmelement : nullptr;
    fenetre f = item_fenetre(s, i);
    if (!e || !f) return;
    element_etat* ee = eetat(s, e);
    zone_liste* z = zl(s, e);
    int32_t id = int32_t(i->no_item);
    liste_set_simple(f, id, 0);
    // The first item created prepares the programs, the triggers and the rows. Items made later
    // for the same list share these rows and just need their own columns, row count and selection.
    if (!(ee->etat & EE_LIGNES)) {
        prog_lignes(l);
        uint32_t nb = 0;
        prog_colonnes(l, &nb);
        liste_trig_inscrire(s, l);
        z->tri = l->pmcoll_tri;
        ee->etat |= EE_LIGNES;
        // The columns come before the rows, because the build goes on to fill and select in this
        // same control.
        colonnes_poser(f, l, id, 0);
        liste_lignes_construire(s, e);
        return;
    }
    colonnes_poser(f, l, id, 0);
    liste_set(f, id, int32_t(z->nb_lignes));
    // Passes false: showing the list on one more page must not drop occurrences from the table.
    selection_montrer(s, e, i, false);
}

void liste_valeur_montrer(ecran_donnees* s, void*, void*, element_etat* ee)
{
    const meta_element* e = ee->element;
    // Before the first item exists there is no control to fill; liste_item_creer will build the
    // rows from the value then current.
    if (!(ee->etat & EE_LIGNES)) return;
    zone_liste* z = zl(s, e);
    // During a refresh the list is just marked, and listes_reconstruire does the work, so several
    // changes cost one build.
    if (s->etat & EC_RAFRAICHIR) {
        z->flags |= ZL_RECONSTRUIRE;
        return;
    }
    table_etat* te = tetat(s, e->pmtable);
    // Cleared first, so that finding it set after the build means this build lost an occurrence.
    // The table is then cleaned up after the loop over the controls, not in the middle of it.
    te->etat &= ~TE_DISPARUS;
    liste_lignes_construire(s, e);
    if (te->etat & TE_DISPARUS) table_occ_nettoyer(s, e->pmtable);
}

// A selection criterion may be an argument of the row program, so showing a new value for it
// rebuilds the list it belongs to. liste_valeur_montrer does not use its control and zone
// parameters, hence the nulls.
void sel_liste_montrer(ecran_donnees* s, void* ctl, void*, element_etat*)
{
    auto* sl = static_cast<const meta_sel_liste*>(ctl);
    if (!sl || !sl->pmliste || !sl->pmliste->pmelement) return;
    const meta_element* e = sl->pmliste->pmelement;
    element_etat* ee = eetat(s, e);
    liste_valeur_montrer(s, nullptr, nullptr, ee);
}

void liste_valeur_charger(ecran_donnees* s, const meta_element* e, element_etat*, bd_valeur*)
{
    zone_liste* z = zl(s, e);
    const meta_liste* l = liste_de(e);
    if (!l) return;
    // The rows do not change, just what is selected. The control whose own selection caused the
    // load is skipped, because item_selection names it and it already shows the right rows.
    for (const meta_item* i : items_existants(s, l))
        if (int32_t(i->no_item) != z->item_selection) selection_montrer(s, e, i, false);
}

// Drops the pending marks of the screen's lists, so that those found later by listes_reconstruire
// come from changes made after this call.
void listes_marquer(ecran_donnees* s)
{
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_element* e : t->ppmelement)
            if (genre_element(e) == GENRE_LISTE && e->pmrubrique) {
                zone_liste* z = zl(s, e);
                z->flags &= ~ZL_RECONSTRUIRE;
                z->premiere_modifiee = z->derniere_modifiee = -1;
            }
}

void listes_reconstruire(ecran_donnees* s)
{
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_element* e : t->ppmelement) {
            if (genre_element(e) != GENRE_LISTE || !e->pmrubrique) continue;
            // A list without an item yet has no rows to bring up to date.
            if (!(eetat(s, e)->etat & EE_LIGNES)) continue;
            zone_liste* z = zl(s, e);
            // A rebuild takes precedence over the range of modified rows, which it resets.
            if (z->flags & ZL_RECONSTRUIRE) {
                liste_lignes_construire(s, e);
                continue;
            }
            if (z->premiere_modifiee < 0) continue;
            // The range includes both ends: 3 to 5 redraws rows 3, 4 and 5, in every existing
            // control of the list.
            for (const meta_item* i : items_existants(s, liste_de(e)))
                for (int32_t k = z->premiere_modifiee; k <= z->derniere_modifiee; ++k)
                    liste_invalide(item_fenetre(s, i), int32_t(i->no_item), k);
            z->premiere_modifiee = z->derniere_modifiee = -1;
        }
}

// Does no work at once: the rows are built at the next listes_reconstruire.
void liste_marquer(ecran_donnees* s, const meta_element* e) { zl(s, e)->flags |= ZL_RECONSTRUIRE; }

// Gives the first list field of the table; *liste is left untouched when there is none.
bool liste_de_table(ecran_donnees*, const meta_table* t, const meta_element** liste)
{
    for (const meta_element* e : t->ppmelement)
        if (genre_element(e) == GENRE_LISTE && e->pmrubrique) {
            *liste = e;
            return true;
        }
    return false;
}

std::string liste_cellule_texte(ecran_donnees*, const ii* ligne, const meta_element* colonne, const bd_valeur* v)
{
    // The column's own procedure decides before the null test, so it can also give a text for a
    // null value and must accept one.
    if (meta_procedure p = proc_de(colonne->pmtostr)) {
        char t[STR_TAILLE_VALEUR + 16] = "";
        reinterpret_cast<void (*)(char*, const ii*, const meta_element*, const bd_valeur*)>(p)(t, ligne, colonne, v);
        return t;
    }
    if (!v || (v->flags & BD_VAL_NUL)) return {};
    const meta_type* t = element_type(colonne);
    if (!t) t = v->type;
    if (t && t->define == 10) return "+";
    // For a column with a set of possible values, the value is turned into text, then into a
    // number, and the domain with that number gives the text. A value of 2 shows the text of
    // domain 2. With no match, the tests below apply.
    meta_vec<meta_domaine> possibles = valeurs_possibles(colonne, {nullptr});
    if (possibles.nb()) {
        uint32_t n = 0;
        std::string x = valeur_texte(t, v);
        if (!x.empty() && str_to_udint(ctx(), &n, x.c_str()) == 0)
            for (const meta_domaine* d : possibles)
                if (d->valeur == n) return domaine_texte(d);
    }
    if (t && t->define == 5) {
        uint32_t b = 0;
        // Only a uint16_t is copied, so b must start at zero for the test to depend on nothing
        // else.
        std::memcpy(&b, bd_val(v), sizeof(uint16_t));
        return b ? "1" : "0";
    }
    if (t && proc_de(t->pmto_str)) return valeur_texte(t, v);
    return "?";
}

namespace {

// A column number from outside the list gives null instead of a read past the vector.
const meta_attr_liste* colonne_a(const meta_liste* l, int32_t k)
{
    return k >= 0 && uint32_t(k) < l->ppmattr_liste.nb() ? l->ppmattr_liste[uint32_t(k)] : nullptr;
}

void selection_appliquer(ecran_donnees* s, fenetre page, const meta_element* e, int32_t id)
{
    contexte_module* c = ctx();
    zone_liste* z = zl(s, e);
    std::vector<ii> choisis;
    // First pass: the row procedure may refuse rows, which are deselected in the control itself.
    // The second pass then reads what is left, so the control and the table agree.
    if (z->proc_ligne)
        for (int32_t k = liste_get_suivant(page, id, -1); k >= 0; k = liste_get_suivant(page, id, k)) {
            uint32_t ligne = uint32_t(k);
            if (!z->proc_ligne(s, e, LIGNE_CHOISIR, &ligne)) liste_select(page, id, k, 0);
        }
    for (int32_t k = liste_get_suivant(page, id, -1); k >= 0; k = liste_get_suivant(page, id, k))
        if (uint32_t(k) < z->nb_lignes) choisis.push_back(ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(c, z->lignes, uint32_t(k)))));
    // While this is set, liste_valeur_charger leaves this control alone when the new occurrence is
    // loaded. The guard puts -1 back even if the table change raises an error.
    z->item_selection = id;
    a_la_sortie oublier([&] { z->item_selection = -1; });
    // The number of rows decides how they are passed: none empties the table, one goes by pointer,
    // several go in a vector of occurrences under a wait indicator.
    if (choisis.empty()) {
        ecran_table_set_occ(s, e->pmtable, 0, nullptr, 0, 1);
    } else if (choisis.size() == 1) {
        ecran_table_set_occ(s, e->pmtable, 1, &choisis[0], 0, 1);
    } else {
        wait_rec attente;
        wait_init(c, &attente);
        a_la_sortie fin([&] { wait_exec(&attente, 2); });
        hmem v = vec_allouer(c, nullptr, 0, sizeof(ii), 64, 8);
        for (const ii& o : choisis) vec_inserer(c, v, -1, &o);
        ecran_table_set_occ(s, e->pmtable, uint32_t(choisis.size()), nullptr, v, 1);
    }
}

// Called by fen_exec_liste_match to get a row's text. Returns 1 with the text in tampon, or 0 when
// the row has nothing to compare.
int correspondance(fenetre dlg, int32_t item, int32_t ligne, char* tampon, size_t taille, void* donnees)
{
    auto* s = static_cast<ecran_donnees*>(donnees);
    const meta_item* i = reinterpret_cast<const meta_item*>(fen_get_item_data(dlg, item));
    const meta_liste* l = i ? static_cast<const meta_liste*>(i->pm) : nullptr;
    if (!l || !l->pmelement) return 0;
    zone_liste* z = zl(s, l->pmelement);
    // Converted to unsigned, a negative row becomes a very large number, so one test covers both
    // ends.
    if (uint32_t(ligne) >= z->nb_lignes) return 0;
    ii o = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), z->lignes, uint32_t(ligne))));
    if (!bd_pii_existe(s->base, &o)) return 0;
    const meta_attr_liste* nom = nullptr;
    // Typed text is compared with the column whose attribute is named "nom"; failing that, with a
    // column showing the first attribute of the sort collection.
    for (const meta_attr_liste* al : l->ppmattr_liste)
        if (al->pmelement && al->pmelement->pmattr && al->pmelement->pmattr->pmattr_uniq &&
            al->pmelement->pmattr->pmattr_uniq->nom && !std::strcmp(al->pmelement->pmattr->pmattr_uniq->nom, "nom")) {
            nom = al;
            break;
        }
    if (!nom && l->pmcoll_tri && l->pmcoll_tri->ppmattr_coll.nb())
        for (const meta_attr_liste* al : l->ppmattr_liste)
            if (al->pmelement && al->pmelement->pmattr == l->pmcoll_tri->ppmattr_coll[0]->pmattr) nom = al;
    if (!nom || !nom->pmelement || !nom->pmelement->pmattr) return 0;
    // A column drawn by a procedure has no text to compare, so typing just beeps.
    if (proc_de(nom->pmdraw)) {
        sys_beep();
        return 0;
    }
    bd_valeur v{};
    bdut_consulter(s->base, &o, nom->pmelement->pmattr, &v);
    /* Typed text is matched against what a check box column shows, not its "1" and "0". */
    const meta_type* ty = element_type(nom->pmelement);
    std::string t;
    if (!proc_de(nom->pmelement->pmtostr) && !(v.flags & BD_VAL_NUL) && ty && ty->define == 5) {
        char coche[16] = "";
        coche_to_str(ctx(), coche, bd_val(&v));
        t = coche;
    } else {
        t = liste_cellule_texte(s, &o, nom->pmelement, &v);
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    str_ncpy(ctx(), tampon, t.c_str(), taille);
    return 1;
}

/* The field of the table that edits what a check-box column shows. */
const meta_element* champ_edition(const meta_table* t, const meta_element* colonne)
{
    // The attribute, the calculated attribute and the path must all match: the same attribute
    // reached by another path belongs to another occurrence. List columns are left out, since they
    // show the value without editing it.
    for (const meta_element* e : t->ppmelement) {
        if (!(e->flags & EF_MODIF) || genre_element(e) == GENRE_COLONNE) continue;
        if (e->pmattr != colonne->pmattr || e->pmattr_calc != colonne->pmattr_calc) continue;
        if (chemin_de(e) != chemin_de(colonne)) continue;
        return e;
    }
    return nullptr;
}

int clic_coche(ecran_donnees* s, fenetre page, const meta_element* e, int32_t id, int32_t ligne, int32_t colonne)
{
    const meta_liste* l = liste_de(e);
    const meta_attr_liste* al = colonne_a(l, colonne);
    if (!al || !colonne_coche(al)) return 0;
    // The edit field works on the table's current occurrence, so the clicked row must first be the
    // sole one selected. If it already is, the table is not set again.
    if (!(liste_get_nb_select(page, id) == 1 && liste_est_select(page, id, ligne))) {
        liste_select(page, id, -1, 0);
        liste_select(page, id, ligne, 1);
        selection_appliquer(s, page, e, id);
    }
    const meta_table* t = e->pmtable;
    if (const meta_element* edition = champ_edition(t, al->pmelement)) {
        for (const meta_item* i : items_du_controle(genre_element(edition), edition->pmrubrique)) {
            if (item_fenetre(s, i) != page) continue;
            // The event carries just the item's number, so the box has to be switched before it is
            // sent.
            dlg_set_porte(page, int32_t(i->no_item), !dlg_get_porte(page, int32_t(i->no_item)));
            fen_evt ev;
            ev.w[0] = EV_ITEM;
            ev.w[1] = i->no_item;
            fm_send(page, &ev);
        }
    }
    // Then the button of the first sub-action whose operation has type 3 receives the same kind of
    // event, if it has an item on this page. The search stops at that sub-action.
    for (const meta_sous_action* sa : t->ppmsous_action) {
        if (!sa->pmoperation || sa->pmoperation->type != 3 || !sa->pmaction) continue;
        for (const meta_item* i : sa->pmaction->ppmitem) {
            if (item_fenetre(s, i) != page) continue;
            fen_evt ev;
            ev.w[0] = EV_ITEM;
            ev.w[1] = i->no_item;
            fm_send(page, &ev);
        }
        break;
    }
    return 1;
}

// Moving rows needs rows that hang from a source by a link and are sorted by the collection. A
// build procedure rules it out, as the rows then do not come from the default query.
bool reordonnable(const meta_liste* l)
{
    const meta_element* e = l->pmelement;
    if (!l->pmtable_src || !e || !e->pmattr || !l->pmcoll_tri || proc_de(l->pfn_build)) return false;
    uint32_t n = 0;
    for (const meta_attr_coll* ac : l->pmcoll_tri->ppmattr_coll)
        if (ac->ordre_tri && ac->pmattr && ac->pmattr->pmattr_uniq && ac->pmattr->pmattr_uniq->nom &&
            !std::strcmp(ac->pmattr->pmattr_uniq->nom, "sequence"))
            ++n;
    // Exactly one sort attribute named "sequence" is required, so that it is clear which one a
    // move has to change.
    return n == 1;
}

} // namespace

int liste_evenement(ecran_donnees* s, fenetre page, fen_evt* e, const meta_item* item)
{
    auto* l = static_cast<const meta_liste*>(item->pm);
    const meta_element* el = l ? l->pmelement : nullptr;
    if (!el) return 0;
    int32_t id = int32_t(item->no_item);
    zone_liste* z = zl(s, el);
    switch (e->w[0]) {
    case EV_LISTE_SELECTION:
        selection_appliquer(s, page, el, id);
        return 1;
    case EV_LISTE_DOUBLE_CLIC: {
        int32_t ligne = liste_get_suivant(page, id, -1);
        const meta_popup_item* pi = l->pmpop_item;
        // Without a selected row ligne is -1, which as unsigned lies beyond the last row. Several
        // selected rows, or a list with no popup item to open, also end in a beep.
        if (liste_get_nb_select(page, id) != 1 || !pi || uint32_t(ligne) >= z->nb_lignes) {
            sys_beep();
            return 1;
        }
        ii rang = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), z->lignes, uint32_t(ligne))));
        ii cible{};
        // With an element, the popup item leads from the row to another occurrence; without one,
        // the row itself is opened.
        if (pi->pmelement) popup_cible_lire(s, pi, &rang, &cible);
        else cible = rang;
        const meta_ecran* ecran = pi->pmtable_dst ? pi->pmtable_dst->pmecran : nullptr;
        if (ii_est_nul(&cible) || !ecran) {
            sys_beep();
            return 1;
        }
        // Tries the screen's default pages in order and opens the first one for which the
        // occurrence answers 0 to COMP_PAGE. If none does, the user hears a beep.
        for (const meta_page* p : ecran->ppmpage) {
            if (!p->defaut) continue;
            if (p->pmecran != ecran) raise_erreur_avec_msg(ctx(), ECRAN_ERR_META);
            intptr_t m[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(p)};
            if (comp_envoyer(s->base, nullptr, &cible, m) != 0) continue;
            ecran_requete r{pi->pmtable_dst, 1, &cible, 0, 0};
            hmem h = 0;
            ecran_ouvrir_tab(&h, fen_get_parent(page), ecran, p, &r, 1);
            return 1;
        }
        sys_beep();
        return 1;
    }
    case EV_LISTE_PEUT_DEPLACER: return reordonnable(l) ? 1 : 0;
    case EV_LISTE_DEPLACEE: {
        const meta_attr* sequence = nullptr;
        // pmcoll_tri must be set here; reordonnable checks it when the control first asks, with
        // EV_LISTE_PEUT_DEPLACER, whether rows may move.
        for (const meta_attr_coll* ac : l->pmcoll_tri->ppmattr_coll)
            if (ac->ordre_tri && ac->pmattr && ac->pmattr->pmattr_uniq && ac->pmattr->pmattr_uniq->nom &&
                !std::strcmp(ac->pmattr->pmattr_uniq->nom, "sequence"))
                sequence = ac->pmattr;
        const meta_attr* lien = el->pmattr;
        if (sequence) liste_sequence_deplacer(page, e, lien, sequence);
        return 1;
    }
    case EV_LISTE_CLIC: return clic_coche(s, page, el, id, int32_t(e->w[2]), int32_t(e->w[3]));
    case EV_LISTE_COLONNES:
        colonnes_poser(page, l, id, int32_t(e->w[2]));
        return 1;
    // The control expects one text per column, in column order, so an empty text is added even
    // where there is nothing to show; otherwise later texts would slip into the wrong column.
    case EV_LISTE_TEXTES: {
        uint32_t ligne = uint32_t(e->w[2]);
        uint32_t nb_col = 0;
        bd_programme* p = prog_colonnes(l, &nb_col);
        ii o = ligne < z->nb_lignes ? ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), z->lignes, ligne)))
                                     : ii_de_objet(0);
        if (ii_est_nul(&o) || !bd_pii_existe(s->base, &o) || !p) {
            for (uint32_t k = 0; k < l->ppmattr_liste.nb(); ++k) liste_add_text_str(page, id, "");
            return 1;
        }
        // Place 0 holds the row and the results follow: three columns make four values. The
        // pointers stay good because the vector no longer grows.
        std::vector<bd_valeur> v(size_t(nb_col) + 1);
        std::vector<void*> ptrs(v.size());
        std::memcpy(&v[0], &o, sizeof o);
        for (size_t k = 0; k < v.size(); ++k) {
            if (k) v[k] = valeur_nulle(nullptr);
            ptrs[k] = &v[k];
        }
        bd_programme* run = bd_exec_indirect(s->base, p, ptrs.data());
        bd_run_garde garde(run);
        bool a = bd_suivant(run);
        uint32_t k = 0;
        for (const meta_attr_liste* al : l->ppmattr_liste) {
            // Advanced before use, since v[0] is the row and the first column's result is v[1].
            // prog_colonnes must therefore provide a result for each column of the list.
            ++k;
            const meta_element* ce = al->pmelement;
            bd_valeur val = a ? v[k] : valeur_nulle(nullptr);
            bool calc = false;
            // For a calculated attribute the program gives the occurrence to calculate from, not
            // the value. It is copied aside first, because calc_consulter writes its result over
            // val.
            if (ce && ce->pmattr_calc && a && !(val.flags & BD_VAL_NUL)) {
                ii bout{};
                std::memcpy(&bout, &val, sizeof bout);
                calc_consulter(s->base, &bout, ce->pmattr_calc, &val);
                calc = ce->pmattr_calc->flags & 2;
            }
            // The column's type replaces the stored one when it has one, so the text follows the
            // column.
            if (ce && !(val.flags & BD_VAL_NUL)) val.type = element_type(ce) ? element_type(ce) : val.type;
            std::string t = ce ? liste_cellule_texte(s, &o, ce, &val) : std::string();
            // The row procedure gets the address of the text and may change it before it reaches
            // the control.
            if (z->proc_ligne && ce) {
                ligne_texte lt{ligne, ce, &t};
                z->proc_ligne(s, el, LIGNE_TEXTE, &lt);
            }
            liste_add_text_str(page, id, t.c_str());
            // Done last, once the text has been made from the value.
            if (calc) valeur_vider(&val);
        }
        return 1;
    }
    case EV_LISTE_DESSINER: return 0;
    case EV_LISTE_FRAPPE:
        if (z->nb_lignes && e->w[2])
            fen_exec_liste_match(page, id, reinterpret_cast<const char*>(e->w[2]), &correspondance, s);
        // Applied even when nothing was typed or the list is empty, so the table ends up with what
        // the control now selects.
        selection_appliquer(s, page, el, id);
        return 1;
    default:
        return 0;
    }
}

void elements_attr_marquer(const void* attribut)
{
    meta_modele* mm = meta_courant(ctx());
    if (!mm || !attribut) return;
    // Works on the model itself, so every screen that has such a column is concerned.
    // colonne_coche then answers false for it, and lists laid out afterwards show "1" and "0"
    // instead of a box.
    for (meta_element& e : meta_records<meta_element>(mm))
        if (e.type == GENRE_COLONNE && (e.pmattr == attribut || e.pmattr_calc == attribut)) e.flags |= EF_BOOL_TEXTE;
}

void ecran_elements_marquer(const meta_attr* a) { elements_attr_marquer(a); }

int ecran_liste_lire(hmem h, const meta_element* e, uint32_t* nb_lignes, uint32_t* constructions)
{
    // On a bad handle or an element that is not a list, returns 0 and leaves both results
    // untouched. Either pointer may be null if that number is not wanted.
    if (!mm_est_valide(h) || !e || genre_element(e) != GENRE_LISTE) return 0;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
    zone_liste* z = zl(s, e);
    if (nb_lignes) *nb_lignes = z->nb_lignes;
    if (constructions) *constructions = z->constructions;
    return 1;
}
