/*
** What the screen tests share: a run of the program with a new model, its
** schema, occurrences made in it, values written in a transaction, the
** screen of a concept and its items.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/appli.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace et {

inline contexte_module* ctx() { return qor_ctx(); }
inline bd_base* base() { return data_base_courante(ctx()); }

inline const meta_comp* comp(const char* nom) { return bd_pmcomp_from_nom_tf(ctx(), nom, bd_tool_filter(ctx())); }
inline const meta_attr* attr(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), comp(c), a, bd_tool_filter(ctx())); }

/* File > New; answers the new project's root schema. */
struct modele {
    ii projet{}, schema{};
};
inline modele nouveau()
{
    modele m;
    EXPECT_EQ(simul_menu(appli()->bureau, 517), 1);
    bd_get_ii_projet(base(), bd_get_nb_projet(base()) - 1, &m.projet);
    bdut_join(base(), &m.projet, attr("projet", "les_repres_velq"), &m.schema);
    return m;
}

inline void ecrire_texte(const ii& o, const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = 0;
    from_str(ctx(), bd_val(&v), a->pmtype, t);
    bdut_modifier(base(), &o, a, &v);
}

inline void lier(const ii& o, const meta_attr* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base(), &o, a, &v);
}

/* Runs `f` inside a named transaction of the current database. */
template <class F>
void transaction(F f)
{
    bd_log_debut_nommer(base(), "test");
    f();
    bd_log_fin2(base(), 0);
}

/* A whole number written into an attribute, cut to its type's width, in the caller's transaction. */
inline void entier_poser(const ii& o, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    bdut_modifier(base(), &o, a, &v);
}
inline void poser(const ii& o, const char* c, const char* a, uint32_t n) { entier_poser(o, attr(c, a), n); }

inline std::string lire_texte(const ii& o, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, a, &v);
    if (v.flags & BD_VAL_NUL) return "<null>";
    char t[512] = "";
    to_str(ctx(), t, a->pmtype, bd_val(&v));
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

/* A table of the schema, named, in a transaction of its own. */
inline ii table(const modele& m, const char* nom)
{
    ii t{};
    bd_log_debut_nommer(base(), "test");
    bdut_add(base(), &t, comp("table"));
    lier(t, attr("table", "le_repres_velq"), m.schema);
    ecrire_texte(t, attr("table", "nom"), nom);
    bd_log_fin2(base(), 0);
    return t;
}

inline ii colonne(const modele& m, const ii& t, const char* nom)
{
    ii c{};
    bd_log_debut_nommer(base(), "test");
    bdut_add(base(), &c, comp("colonne"));
    lier(c, attr("colonne", "le_repres_velq"), m.schema);
    lier(c, attr("colonne", "le_table"), t);
    ecrire_texte(c, attr("colonne", "nom"), nom);
    bd_log_fin2(base(), 0);
    return c;
}

/* The screen table of a screen that shows a concept. */
inline const meta_table* table_de(const meta_ecran* e, const char* c)
{
    for (const meta_table* t : e->ppmtable)
        if (t->pmcomp == comp(c)) return t;
    return nullptr;
}

inline const meta_table* primaire(const meta_ecran* e) { return ecran_table_primaire(e); }

/* The element of a table that shows an attribute directly. */
inline const meta_element* element(const meta_table* t, const meta_attr* a, int type = -1)
{
    for (const meta_element* e : t->ppmelement)
        if (e->pmattr == a && !e->ppmch_int_tab.nb() && (type < 0 || e->type == type)) return e;
    return nullptr;
}

/* The dialog item of a field on a page: its first, or the one on page `sur`. */
inline const meta_item* item_de(const meta_element* e, const meta_page** page = nullptr, const meta_page* sur = nullptr)
{
    const void* ctl = e->pmrubrique;
    meta_vec<meta_item> items{nullptr};
    switch (e->type) {
    case 6: items = static_cast<const meta_boite*>(ctl)->ppmitem; break;
    case 28: items = static_cast<const meta_porte*>(ctl)->ppmitem; break;
    case 40: items = static_cast<const meta_vp*>(ctl)->ppmitem; break;
    case 20: items = static_cast<const meta_liste*>(ctl)->ppmitem; break;
    case 23: items = static_cast<const meta_notice*>(ctl)->ppmitem; break;
    default: break;
    }
    for (const meta_item* i : items)
        if (!sur || i->pmpage == sur) {
            if (page) *page = i->pmpage;
            return i;
        }
    return nullptr;
}

/* Opens the default screen of an occurrence's concept on a page (or the one it picks). */
inline hmem ouvrir(const ii& occ, const char* c, const meta_page* page = nullptr, const ii* proprio = nullptr)
{
    const meta_ecran* e = ecran_ecran_defaut(comp(c));
    EXPECT_NE(e, nullptr) << c;
    if (!e) return 0;
    hmem h = 0;
    const meta_table* t = primaire(e);
    const meta_table* p = e->ppmtable.nb() > 1 ? e->ppmtable[1] : nullptr;
    if (proprio && p && p->pmcomp == comp("repres_velq"))
        ecran_ouvrir(&h, appli()->bureau, e, page, {{t, 1, &occ}, {p, 1, proprio}});
    else
        ecran_ouvrir(&h, appli()->bureau, e, page, {{t, 1, &occ}});
    return h;
}

/* The screen of the concept opened on `occ` at its page of that dialog, and the page's window;
** the screen is freed at the end of the scope unless the test closed it. */
struct page_test {
    hmem h = 0;
    fenetre f = 0;
    ~page_test()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
};
inline void ouvrir(page_test& p, const ii& occ, const char* c, int32_t dialogue)
{
    const meta_ecran* e = ecran_ecran_defaut(comp(c));
    ASSERT_NE(e, nullptr);
    const meta_page* page = page_trouver(e, dialogue);
    ASSERT_NE(page, nullptr) << dialogue;
    p.h = ouvrir(occ, c, page);
    ASSERT_NE(p.h, 0u);
    p.f = ecran_page_fenetre(p.h, page);
    ASSERT_NE(p.f, 0u) << dialogue;
    ASSERT_EQ(page_no_ress_get(p.f), dialogue);
}

/* A concept's behaviour, replaced for the time of a test. */
struct comportement {
    meta_proc* proc;
    meta_procedure avant;
    comportement(const char* c, comp_dispatch f) : proc(const_cast<meta_proc*>(comp(c)->pmdispatch)), avant(proc->proc)
    {
        proc->proc = reinterpret_cast<meta_procedure>(f);
    }
    ~comportement() { proc->proc = avant; }
    comportement(const comportement&) = delete;
    comportement& operator=(const comportement&) = delete;
};

inline fenetre page_de(hmem h)
{
    ecran_vue v{};
    ecran_donnees_lire(h, &v);
    return v.fenetre_page;
}

}  // namespace et
