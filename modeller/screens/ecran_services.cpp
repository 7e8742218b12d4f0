/*
** modeller/screens/ecran_services.cpp  --  services of page procedures and open-screen queries
**
** Page procedures of particular screens, descriptor callbacks and other
** subsystems reach the screen behind a page window through these calls
** (each holds the screen for its duration), bind their own procedures into
** lists and neighbour fields at start-up, reorder ordered lists, and ask
** which open screens show an occurrence.
**
** Interface (ecran.h):  ecran_db_get, page_fen_page_get, page_titre_copier, page_item_occ_get,
**     page_item_valeur_set, page_element_valeur_set, ecran_table_principale, page_table_occ_get,
**     item_vec_get, page_item_table_occ_set, page_table_occ_set, page_no_ress_get,
**     liste_sequence_deplacer, liste_sequence_deplacer_pas, element_trouver, page_trouver,
**     liste_pfn_build_lier, liste_pfn_select_lier, liste_pfn_sort_lier, voisin_filtre_lier,
**     ecrans_occ_collecter, ecrans_liste_valeur_copier, ecrans_db_collecter, ecrans_occ_maj,
**     ecrans_occ_existe, ecrans_rafraichir, associations_creer, attr_valeur_restaurer
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

// Gives code outside the screens access to what a page window shows, and to the open screens as a
// whole. Page calls go from window to screen handle with page_tenue, from control to element with
// element_item, then hold the screen with ecran_tenu while they read or write. Queries walk the
// open screens through pour_ecrans until their callback says stop. The binding calls store
// procedures in the current meta-model, taking records from fixed pools. The last part writes to
// the database: associations, an attribute restored through a link, and sequence numbers after a
// row is moved.
contexte_module* ctx() { return ecr_ctx(); }

const meta_element* element_item(fenetre page, int32_t item)
{
    if (!dlg_item_existe(page, item)) return nullptr;
    // page_ouverte put this pointer there when the dialog was created; a control with no meta
    // record gives null here.
    auto* i = reinterpret_cast<const meta_item*>(fen_get_item_data(page, item));
    if (!i) return nullptr;
    // A multi-valued field is reached through its own record, since its element hangs on pmmulti
    // rather than on the item.
    if (i->type == GENRE_MULTI_VAL && i->pm) return static_cast<const meta_multi_val*>(i->pm)->pmmulti->pmelement;
    return element_du_controle(genre_item(i), i->pm);
}

/* The screen of a page window, held for the scope. */
struct page_tenue {
    // Stays 0 for a window without a valid screen. This struct just looks the screen up: callers
    // test h, then take the hold with ecran_tenu.
    hmem h = 0;
    const meta_page* page = nullptr;
    explicit page_tenue(fenetre f) { h = page_ecran(f, &page); }
};

/* A screen "shows o": its primary table has exactly one occurrence, o. */
bool montre(ecran_donnees* s, bd_base* base, const ii* o)
{
    if (base && s->base != base) return false;
    for (const meta_table* t : s->ecran->ppmtable) {
        if (!t->primaire) continue;
        ii c{};
        // The first primary table decides; later ones are not looked at. A null base in the call
        // matches screens of every base.
        return table_occ_unique(s, t, &c) && ii_egaux(&c, o);
    }
    return false;
}

const meta_liste* liste_dependante(ecran_donnees* s, const meta_comp* comp)
{
    // Callers use the element and its table without testing them, relying on the checks made here.
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_liste* l : t->ppmliste_dep)
            if (l->pmelement && l->pmelement->pmtable && l->pmelement->pmtable->pmcomp == comp) return l;
    return nullptr;
}

template <class F>
void pour_ecrans(F f)
{
    // Works on a copy of the list of handles, because a callback may open or close screens. Each
    // handle is tested again before it is held, and a callback returning true ends the walk.
    std::vector<hmem> ouverts = ecrans_ouverts();
    for (hmem h : ouverts) {
        if (!mm_est_valide(h)) continue;
        ecran_tenu s(h);
        if (f(s.get())) return;
    }
}

hmem vecteur_ii() { return vec_allouer(ctx(), nullptr, 0, sizeof(ii), 64, 8); }

/* Pools of procedures bound at run time, like the meta-model's `proc` records. */
meta_proc g_build[20], g_select[10], g_sort[10];
// These counts only grow. Bound lists keep the address of their pool record, so a record must not
// move or be reused.
uint32_t g_nb_build = 0, g_nb_select = 0, g_nb_sort = 0;

meta_proc* pool_prendre(meta_proc* pool, uint32_t& nb, uint32_t max, const char* nom, meta_procedure f)
{
    /* Lists bound to one function share its record: every run loads the
    ** meta-model again and binds its lists again. */
    for (uint32_t k = 0; k < nb; ++k)
        if (pool[k].proc == f) return &pool[k];
    // The limit is on distinct functions, not on bindings: with 20 build functions in the pool, a
    // 21st raises while a known one is still found above.
    if (nb >= max) raise_erreur_avec_msg(ctx(), ECRAN_ERR_META, nom);
    meta_proc& p = pool[nb++];
    p.nom = nom;
    p.proc = f;
    return &p;
}

} // namespace

bd_base* ecran_db_get(fenetre page)
{
    hmem h = page_ecran(page);
    return h ? static_cast<ecran_donnees*>(mm_ptr(ctx(), h))->base : nullptr;
}

const meta_page* page_fen_page_get(fenetre page)
{
    // page_ecran fills the page before it checks the screen handle, so a page can come back even
    // when its screen is no longer valid.
    const meta_page* p = nullptr;
    page_ecran(page, &p);
    return p;
}

void page_titre_copier(fenetre page, char* texte, size_t taille)
{
    page_tenue pt(page);
    if (pt.h) {
        ecran_tenu s(pt.h);
        page_etat* pe = petat(s.get(), pt.page);
        // The model holds the full title, up to its own limit, and is preferred. The window's
        // title serves when there is no screen or no model yet.
        if (pe->titre) {
            str_ncpy(ctx(), texte, titre_modele_texte(pe->titre).c_str(), taille);
            return;
        }
    }
    fen_get_titre(page, texte, taille);
}

void page_item_occ_get(fenetre page, int32_t item, ii* occ)
{
    *occ = ii_de_objet(0);
    page_tenue pt(page);
    const meta_element* e = element_item(page, item);
    // The element at the offset of partage is refused before its state is looked up, here and in
    // the two value setters below.
    if (!pt.h || !e || e->offset == offsetof(ecran_donnees, partage)) return;
    ecran_tenu s(pt.h);
    *occ = ii_de_valeur(&eetat(s.get(), e)->courante);
}

void page_item_valeur_set(fenetre page, int32_t item, bd_valeur* valeur)
{
    page_tenue pt(page);
    const meta_element* e = element_item(page, item);
    if (!pt.h || !e || e->offset == offsetof(ecran_donnees, partage)) return;
    ecran_tenu s(pt.h);
    // The field is given a copy built on a null value of its own type, whereas
    // page_element_valeur_set hands on the caller's value itself.
    bd_valeur v = valeur_nulle(eetat(s.get(), e)->type);
    valeur_copier(&v, valeur);
    element_valeur_set(s.get(), eetat(s.get(), e), &v, 0);
}

void page_element_valeur_set(fenetre page, const meta_element* e, bd_valeur* valeur)
{
    page_tenue pt(page);
    if (!pt.h || !e || e->offset == offsetof(ecran_donnees, partage)) return;
    ecran_tenu s(pt.h);
    element_valeur_set(s.get(), eetat(s.get(), e), valeur, 1);
}

int ecran_table_principale(fenetre page, ii* occ, const meta_table** table)
{
    *occ = ii_de_objet(0);
    page_tenue pt(page);
    if (!pt.h) return 0;
    ecran_tenu s(pt.h);
    for (const meta_table* t : s->ecran->ppmtable) {
        if (!t->primaire) continue;
        if (table) *table = t;
        // The answer is 1 as soon as a primary table exists, even when it has no row or several;
        // occ is then the null object, so callers must test it too.
        if (!table_occ_unique(s.get(), t, occ)) *occ = ii_de_objet(0);
        return 1;
    }
    return 0;
}

void page_table_occ_get(fenetre page, const meta_table* table, ii* occ)
{
    *occ = ii_de_objet(0);
    page_tenue pt(page);
    if (!pt.h || !table) return;
    ecran_tenu s(pt.h);
    if (!table_occ_unique(s.get(), table, occ)) *occ = ii_de_objet(0);
}

void item_vec_get(fenetre page, int32_t item, uint32_t ligne, ii* occ)
{
    *occ = ii_de_objet(0);
    page_tenue pt(page);
    const meta_element* e = element_item(page, item);
    if (!pt.h || !e || genre_element(e) != GENRE_LISTE) return;
    ecran_tenu s(pt.h);
    auto* z = static_cast<zone_liste*>(zone(s.get(), e));
    // Rows are numbered from 0. The zone stores bare objects, which are wrapped into an ii here; a
    // row past the end leaves the null object.
    if (ligne < z->nb_lignes) *occ = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), z->lignes, ligne)));
}

void page_item_table_occ_set(fenetre page, int32_t item, uint32_t nb, const ii* occ, hmem vecteur)
{
    page_tenue pt(page);
    const meta_element* e = element_item(page, item);
    if (!pt.h || !e || !e->pmtable) return;
    ecran_tenu s(pt.h);
    // Calls in this document pass one occurrence as 1, its address and no vector, and a set as a
    // null address with a vector.
    ecran_table_set_occ(s.get(), e->pmtable, nb, occ, vecteur, 1);
}

void page_table_occ_set(fenetre page, const meta_table* table, uint32_t nb, const ii* occ, hmem vecteur)
{
    page_tenue pt(page);
    if (!pt.h || !table) return;
    ecran_tenu s(pt.h);
    ecran_table_set_occ(s.get(), table, nb, occ, vecteur, 1);
}

int32_t page_no_ress_get(fenetre f)
{
    const meta_page* p = nullptr;
    // Existence is tested first because the window's type is read before page_ecran makes its own
    // check.
    if (!fen_existe(f) || fen_get_type(f) != FEN_DIALOGUE || !page_ecran(f, &p) || !p) return 0;
    return int32_t(p->no_ressource);
}

const meta_element* element_trouver(const meta_table* table, int type, const meta_attr* attr)
{
    for (const meta_element* e : table->ppmelement)
        if (e->type == type && e->pmattr == attr) return e;
    return nullptr;
}

const meta_page* page_trouver(const meta_ecran* ecran, int32_t dialogue)
{
    // The given screen is searched first, so its page wins if another screen uses the same dialog
    // number. A null screen goes straight to the whole meta-model.
    if (ecran)
        for (const meta_page* p : ecran->ppmpage)
            if (int32_t(p->no_ressource) == dialogue) return p;
    meta_modele* mm = meta_courant(ctx());
    if (!mm) return nullptr;
    for (const meta_page& p : meta_records<meta_page>(mm))
        if (int32_t(p.no_ressource) == dialogue) return &p;
    return nullptr;
}

/* ---- run-time binding ---- */

void liste_pfn_build_lier(const meta_table* table, const void* attr_ou_comp, liste_pfn_build f)
{
    meta_modele* mm = meta_courant(ctx());
    // The second argument is either an attribute or a component, and the meta-model tells which. A
    // component is compared with the table's own, so any list element of the table then qualifies.
    bool comp = mm && meta_table_de(mm, attr_ou_comp) == MC_comp;
    for (const meta_element* e : table->ppmelement) {
        if (e->type != GENRE_LISTE || !e->pmrubrique) continue;
        auto* l = static_cast<meta_liste*>(e->pmrubrique);
        bool bon = comp ? table->pmcomp == attr_ou_comp : e->pmattr == attr_ou_comp;
        // A list that already has a builder is skipped, so two calls with the same attribute bind
        // the first matching list, then the second. Finding none is silent.
        if (!bon || l->pfn_build) continue;
        l->pfn_build = pool_prendre(g_build, g_nb_build, 20, "pfn_build", reinterpret_cast<meta_procedure>(f));
        return;
    }
}

void liste_pfn_select_lier(const meta_table* table, const meta_attr* attr, liste_pfn_select f)
{
    for (const meta_element* e : table->ppmelement)
        if (e->type == GENRE_LISTE && e->pmrubrique && e->pmattr == attr) {
            auto* l = static_cast<meta_liste*>(e->pmrubrique);
            // Same rule as for builders: an existing binding is kept and the next matching list is
            // tried.
            if (l->pfn_select) continue;
            l->pfn_select = pool_prendre(g_select, g_nb_select, 10, "pfn_select", reinterpret_cast<meta_procedure>(f));
            return;
        }
}

void liste_pfn_sort_lier(const meta_table* table, const meta_attr* attr, liste_pfn_sort f)
{
    for (const meta_element* e : table->ppmelement)
        if (e->type == GENRE_LISTE && e->pmrubrique && e->pmattr == attr) {
            auto* l = static_cast<meta_liste*>(e->pmrubrique);
            if (l->pfn_sort) continue;
            l->pfn_sort = pool_prendre(g_sort, g_nb_sort, 10, "pfn_sort", reinterpret_cast<meta_procedure>(f));
            return;
        }
}

void voisin_filtre_lier(const meta_table* table, const meta_attr* attr, voisin_filtre f)
{
    for (meta_element* e : table->ppmelement)
        if (e->type == GENRE_VOISIN_INTER && e->pmattr == attr) {
            // The function's own address is stored here, not a pool record, so readers must cast
            // it back to voisin_filtre. Unlike the list bindings, a new call replaces the old one.
            e->pmtostr = reinterpret_cast<meta_proc*>(f);
            return;
        }
}

/* ---- open-screen queries ---- */

hmem ecrans_occ_collecter(bd_base* base, const ii* occ, const meta_comp* comp)
{
    // A zero result means that no screen shows the occurrence, or that the first one that does has
    // no list on comp. A list without rows gives an empty vector instead.
    hmem r = 0;
    pour_ecrans([&](ecran_donnees* s) {
        if (!montre(s, base, occ)) return false;
        const meta_liste* l = liste_dependante(s, comp);
        if (!l) return true;
        std::vector<ii> occs = table_occs(s, l->pmelement->pmtable);
        r = vecteur_ii();
        for (const ii& o : occs) vec_inserer(ctx(), r, -1, &o);
        return true;
    });
    return r;
}

hmem ecrans_liste_valeur_copier(bd_base* base, const ii* occ, const meta_comp* comp)
{
    hmem r = 0;
    pour_ecrans([&](ecran_donnees* s) {
        if (!montre(s, base, occ)) return false;
        const meta_liste* l = liste_dependante(s, comp);
        if (!l) return true;
        table_etat* te = tetat(s, l->pmelement->pmtable);
        /* One chosen row is held apart from the vector of several. */
        if (te->nb > 1) {
            // The caller receives a copy, so the screen's own vector is not shared. With one
            // chosen row a new vector gets te->occ, and with none it stays empty.
            r = vec_copier(ctx(), te->vecteur);
        } else {
            r = vecteur_ii();
            if (te->nb == 1) vec_inserer(ctx(), r, -1, &te->occ);
        }
        return true;
    });
    return r;
}

hmem ecrans_db_collecter(bd_base* base, const ii* occ, const meta_comp* comp)
{
    hmem r = 0;
    pour_ecrans([&](ecran_donnees* s) {
        if (base && s->base != base) return false;
        for (const meta_table* t : s->ecran->ppmtable) {
            if (!t->primaire || t->pmcomp != comp) continue;
            ii c{};
            if (!table_occ_unique(s, t, &c)) continue;
            if (occ && !ii_est_nul(occ)) {
                ii etoile{};
                // With an occurrence given, a row counts only if its pmetoile link leads to that
                // occurrence. Without one, each screen's single primary row of this component is
                // taken.
                if (!comp->pmetoile || !bdut_join(s->base, &c, comp->pmetoile, &etoile) || !ii_egaux(&etoile, occ)) continue;
            }
            if (!r) r = vecteur_ii();
            vec_inserer(ctx(), r, -1, &c);
        }
        // Walks on through the remaining screens, unlike the queries that stop at the first match.
        // Two screens on the same occurrence contribute it twice.
        return false;
    });
    return r;
}

int ecrans_occ_maj(bd_base* base, const ii* occ, const meta_comp* comp, hmem vecteur)
{
    int fait = 0;
    pour_ecrans([&](ecran_donnees* s) {
        if (!montre(s, base, occ)) return false;
        const meta_liste* l = liste_dependante(s, comp);
        if (!l) return true;
        hmem v = vecteur_ii();
        for (uint32_t k = 0; k < vec_get_nb(ctx(), vecteur); ++k) {
            const ii* o = static_cast<const ii*>(vec_get_ptr(ctx(), vecteur, k));
            // The vector may mix components; rows of another one are left out before the list's
            // table is set.
            if (ii_to_pmcomp(s->base, o->objet) == comp) vec_inserer(ctx(), v, -1, o);
        }
        ecran_table_set_occ(s, l->pmelement->pmtable, 2, nullptr, v, 1);
        fait = 1;
        return true;
    });
    return fait;
}

fenetre ecrans_occ_existe(bd_base* base, const ii* occ, const meta_comp* comp)
{
    fenetre r = 0;
    pour_ecrans([&](ecran_donnees* s) {
        if (!montre(s, base, occ)) return false;
        const meta_liste* l = liste_dependante(s, comp);
        if (!l) return true;
        for (const meta_page* p : s->ecran->ppmpage) {
            page_etat* pe = petat(s, p);
            if (!(pe->flags & PE_EXISTE)) continue;
            // The window returned is that of an open page carrying one of the list's items. If
            // such a page is closed the result is 0, even though the screen shows the occurrence.
            for (const meta_item* i : l->ppmitem)
                if (i->pmpage == p) {
                    r = pe->fen;
                    return true;
                }
        }
        return true;
    });
    return r;
}

void ecrans_rafraichir(const meta_page* page, const meta_table* table, bd_base* base, const ii* occ)
{
    // Windows are gathered first and told afterwards, once the screens are no longer held by this
    // walk, because handling the event may open or close pages.
    std::vector<fenetre> pages;
    pour_ecrans([&](ecran_donnees* s) {
        if (base && s->base != base) return false;
        if (table) {
            if (s->ecran != table->pmecran) return false;
            const meta_table* premiere = nullptr;
            for (const meta_table* t : s->ecran->ppmtable)
                if (t->primaire) {
                    premiere = t;
                    break;
                }
            // The table must be the screen's first primary table; being another of its tables is
            // not enough.
            if (premiere != table) return false;
            if (occ) {
                ii c{};
                if (!table_occ_unique(s, table, &c) || !ii_egaux(&c, occ)) return false;
            }
        }
        for (const meta_page* p : s->ecran->ppmpage) {
            page_etat* pe = petat(s, p);
            if ((pe->flags & PE_EXISTE) && (!page || p == page)) pages.push_back(pe->fen);
        }
        // With both a table and an occurrence the first matching screen ends the search. Otherwise
        // the pages of all matching screens are gathered.
        return table && occ;
    });
    for (fenetre f : pages) {
        // Handling the event in one page may have ended another still waiting in the vector.
        if (!fen_existe(f)) continue;
        fen_evt e;
        e.w[0] = 1002;
        fm_send(f, &e);
    }
}

/* ---- repository services ---- */

void associations_creer(bd_programme** cellule, const meta_comp* a, const ii* occ, hmem vecteur, const meta_attr* q)
{
    contexte_module* c = ctx();
    bd_base* base = data_base_courante(c);
    // A cell lets the caller keep the compiled program: the first call fills it and later calls
    // skip the construction. Without a cell the program is built for this call and freed at the
    // end.
    bd_programme* prog = cellule ? *cellule : nullptr;
    bool propre = false;
    if (!prog) {
        const meta_comp* oc = ii_to_pmcomp(base, occ->objet);
        const meta_coll* ordre = bd_find_pmcoll_type_ordre(c, a, 1, 2);
        std::vector<std::pair<const meta_attr*, uint32_t>> liens;
        if (ordre)
            for (const meta_attr_coll* ac : ordre->ppmattr_coll) {
                const meta_attr* x = ac->pmattr;
                if (!x || !x->pmdir || x->pmdir->card_min == 0) continue;
                // The number is the program argument that feeds the link: 0 for the link towards
                // the component of occ, 1 for the other.
                liens.push_back({x, x->pmdir->pmcomp_dest == oc ? 0u : 1u});
            }
        // An association needs exactly two mandatory links in its ordering collection. The test
        // comes before bd_ouvrir, so no program is left open when it raises.
        if (liens.size() != 2) raise_erreur_avec_msg(c, ECRAN_ERR_META, a->nom);
        bd_ouvrir(c, cellule ? cellule : &prog);
        // The program adds one record of the association, then sets its links from arguments 0 and
        // 1 and, if asked, attribute q from argument 2. bd_exec below supplies them in that order.
        bd_global(c, BD_OP_AJOUTER, bd_tmp(0), reinterpret_cast<uintptr_t>(a));
        for (auto [x, arg] : liens) bd_global(c, BD_OP_MODIFIER, bd_tmp(0), reinterpret_cast<uintptr_t>(x), bd_arg(arg));
        if (q) bd_global(c, BD_OP_MODIFIER, bd_tmp(0), reinterpret_cast<uintptr_t>(q), bd_arg(2));
        bd_prog_de_maj(c);
        bd_fermer(c);
        if (cellule) prog = *cellule;
        propre = !cellule;
    }
    // Runs on leaving the function, also when an execution raises, and spares a program held in
    // the caller's cell.
    a_la_sortie liberer([&] {
        if (propre && prog) bd_libere(c, prog);
    });
    bd_valeur vq{};
    // The value of q is read once from occ and written to each association created.
    if (q) bdut_consulter(base, occ, q, &vq);
    for (uint32_t k = 0; k < vec_get_nb(c, vecteur); ++k) {
        ii o = *static_cast<const ii*>(vec_get_ptr(c, vecteur, k));
        // Cleared on the local copy, so the row is written as a real reference while the caller's
        // vector stays as it was.
        o.flags &= ~II_NUL;
        /* The writes read their operands as whole value records: an ii alone is shorter. */
        bd_valeur d{}, v{};
        std::memcpy(&d, occ, sizeof *occ);
        std::memcpy(&v, &o, sizeof o);
        bd_exec(base, prog, &d, &v, &vq);
    }
    if (q) bd_mem_incr_decr(c, &vq, 0);
}

void attr_valeur_restaurer(const ii* occ, const meta_attr* a, const meta_attr* lien)
{
    bd_base* base = data_base_courante(ctx());
    bd_valeur lv{};
    // The link is read through the log rather than from the current record. The object it leads to
    // supplies, through a's pmattr_uniq, the value written back to a.
    bd_log_consulter_pii(base, occ, lien, &lv);
    if (lv.flags & BD_VAL_NUL) return;
    ii autre = ii_de_valeur(&lv);
    if (ii_est_nul(&autre) || !a->pmattr_uniq) return;
    bd_valeur v{};
    bdut_consulter(base, &autre, a->pmattr_uniq, &v);
    bdut_modifier(base, occ, a, &v);
}

/* ---- reordering an ordered list field ---- */

namespace {

uint32_t entier_lu(bd_base* base, const ii* o, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, o, a, &v);
    if (v.flags & BD_VAL_NUL) return 0;
    uint32_t n = 0;
    // Types shorter than four bytes copy just their own length into a zeroed number, so a 2-byte
    // value does not pick up bytes that follow it. A null reads as 0.
    std::memcpy(&n, bd_val(&v), a->pmtype && a->pmtype->longueur < 4 ? a->pmtype->longueur : 4);
    return n;
}

void entier_ecrire(bd_base* base, const ii* o, const meta_attr* a, uint32_t n)
{
    bd_valeur v = valeur_nulle(a->pmtype);
    std::memcpy(bd_val(&v), &n, sizeof n);
    // valeur_nulle starts with the null flag set; left in place, it would mark the number just
    // copied as null.
    v.flags &= ~BD_VAL_NUL;
    bdut_modifier(base, o, a, &v);
}

} // namespace

void liste_sequence_deplacer(fenetre page, const fen_evt* e, const meta_attr* lien, const meta_attr* sequence)
{
    // Numbers start at 10 and go up by 10, which leaves gaps for later moves.
    liste_sequence_deplacer_pas(page, e, lien, sequence, 10, 10);
}

void liste_sequence_deplacer_pas(fenetre page, const fen_evt* e, const meta_attr* lien, const meta_attr* sequence,
                                 uint32_t debut, uint32_t pas)
{
    contexte_module* c = ctx();
    page_tenue pt(page);
    int32_t item = int32_t(e->w[1]);
    const meta_element* el = element_item(page, item);
    if (!pt.h || !el || genre_element(el) != GENRE_LISTE) return;
    ecran_tenu s(pt.h);
    auto* z = static_cast<zone_liste*>(zone(s.get(), el));
    int32_t deplace = int32_t(e->w[2]), cible = int32_t(e->w[4]);
    // The unsigned comparison turns away a negative row number together with one past the end.
    if (uint32_t(deplace) >= z->nb_lignes) return;
    std::vector<ii> lignes;
    for (uint32_t k = 0; k < z->nb_lignes; ++k) lignes.push_back(ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(c, z->lignes, k))));
    ii mobile = lignes[size_t(deplace)];
    bd_base* base = s->base;
    /* The group: the rows of the same owner, in the list's (the collection's) order. */
    ii proprio{};
    // Without a link, or when the moved row has no owner, the whole list counts as one group.
    bool a_proprio = lien && bdut_join(base, &mobile, lien, &proprio);
    auto meme_groupe = [&](const ii& o) {
        if (!a_proprio) return true;
        ii p{};
        return bdut_join(base, &o, lien, &p) && ii_egaux(&p, &proprio);
    };
    std::vector<ii> reste;
    for (size_t k = 0; k < lignes.size(); ++k)
        if (int32_t(k) != deplace) reste.push_back(lignes[k]);
    /* The place among the other rows: the target row itself, whichever way the row moved. */
    int32_t insertion = std::max(0, std::min(cible, int32_t(reste.size())));
    uint32_t precedent = 0;
    // precedent stays 0 when the row lands first in its group, so the midpoint below is taken
    // between 0 and the next number.
    if (insertion > 0 && meme_groupe(reste[size_t(insertion - 1)])) precedent = entier_lu(base, &reste[size_t(insertion - 1)], sequence);
    bool voisin = size_t(insertion) < reste.size() && meme_groupe(reste[size_t(insertion)]);
    try {
        erreur_cadre cadre(c);
        bd_log_debut_nommer(base, nullptr);
        if (!voisin) {
            // No row of the group follows, so one step past the previous number is enough: after
            // 30 with a step of 10 the row gets 40.
            entier_ecrire(base, &mobile, sequence, precedent + pas);
        } else {
            uint32_t suivant = entier_lu(base, &reste[size_t(insertion)], sequence);
            // Between 10 and 20 the row gets 15 and no other row is written. Between 10 and 11, or
            // with equal or reversed numbers, there is no room and the group is renumbered.
            // Testing the order first keeps the unsigned subtraction from wrapping.
            if (suivant > precedent && suivant - precedent > 1) {
                entier_ecrire(base, &mobile, sequence, (suivant + precedent) / 2);
            } else {
                std::vector<ii> groupe;
                for (const ii& o : reste)
                    if (meme_groupe(o)) groupe.push_back(o);
                // insertion counts rows of every owner, while place counts those of this group
                // alone, which is the index needed in groupe.
                uint32_t place = 0;
                for (int32_t k = 0; k < insertion; ++k)
                    if (meme_groupe(reste[size_t(k)])) ++place;
                groupe.insert(groupe.begin() + place, mobile);
                // From 10 by 10, four rows get 10, 20, 30 and 40 in their new order. Rows of other
                // owners keep their numbers.
                uint32_t n = debut;
                for (const ii& o : groupe) {
                    entier_ecrire(base, &o, sequence, n);
                    n += pas;
                }
            }
        }
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& x) {
        // A cancelled change is rolled back quietly. Other errors go to erreur_traiter, and one it
        // does not handle is raised again.
        if (x.code == ERR_ANNULE) {
            bd_log_rollback_refresh(base);
            return;
        }
        if (!erreur_traiter(base, x.code)) throw;
        return;
    }
    // Reached after a successful write alone: the moved row becomes the list's chosen occurrence.
    ecran_table_set_occ(s.get(), el->pmtable, 1, &mobile, 0, 1);
}
