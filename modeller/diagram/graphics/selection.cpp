/*
** modeller/diagram/graphics/selection.cpp  --  the Select tool: click, additive click, rubber band, moving, hiding
**
** Every change of selection is a logged transaction, so it undoes like an
** edit and the `est_select` trigger toggles the marks in the window.  A
** selection of more than 20 objects is cleared with one pass over the
** diagram rather than object by object through the selection memory.
**
** Interface (graphique.h):  selection_outil, selection_rectangle, objets_deplacer,
**     objet_deplacer, schema_deplacer_liens, selection_bouger, type_exclu, repres_cacher,
**     repres_tout_montrer, selection_memoire_get, concept_montrer
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

#include <algorithm>

namespace {

// Selected objects met under the last click: up to 20 identifiers, their full count in `nb`, and
// the union `r` of their rectangles. It is shared with other modules through
// selection_memoire_get.
selection_memoire g_memoire{};

void memoire_vider()
{
    g_memoire.nb = 0;
    g_memoire.r = rect{};
}

void memoire_noter(const ii& o, const rect& r)
{
    // `nb` goes on counting after the array is full, so a value above 20 means the list is
    // incomplete and must not be used to index `objets`.
    if (g_memoire.nb < 20) g_memoire.objets[g_memoire.nb] = o.objet;
    // The first rectangle is taken as it is. Merging it with the emptied one would stretch the
    // union to the origin.
    g_memoire.r = g_memoire.nb == 0 ? r : rect{std::min(g_memoire.r.x1, r.x1), std::min(g_memoire.r.y1, r.y1),
                                               std::max(g_memoire.r.x2, r.x2), std::max(g_memoire.r.y2, r.y2)};
    ++g_memoire.nb;
}

// The test messages point straight at these fields, so the vector holding them must not grow or be
// destroyed while a message is in use.
struct rencontre {
    ii objet;
    rect r;
    int32_t select, evidence;
};

/* Program 15: objects top-most first whose rectangle meets the zone, not
** hidden and shown; the selected ones met go to the selection memory. */
std::vector<rencontre> objets_au_point(fen_repres* f, const rect& zone)
{
    bd_base* base = f->base;
    std::vector<rencontre> v;
    for (const ii& o : gr::objets_pres(f, zone, true)) {
        rect r{};
        // The candidates from objets_pres are checked again against the rectangle read from the
        // base, and one without a rectangle is dropped.
        if (!dg::lire_rect(base, &o, gr::a("surf"), &r) || !rect_intersecte(r, zone)) continue;
        if (dg::lire_bool(base, &o, gr::a("est_cache"), false) || !objet_est_affiche(base, &o, f)) continue;
        rencontre x{o, r, dg::lire_bool(base, &o, gr::a("est_select"), false) ? 1 : 0,
                    dg::lire_bool(base, &o, gr::a("est_evidence"), false) ? 1 : 0};
        if (x.select) memoire_noter(o, r);
        v.push_back(x);
    }
    return v;
}

/* The selected objects and the union of their rectangles (program 9). */
uint32_t selection_union(fen_repres* f, rect* u)
{
    // Returns the count and leaves `*u` untouched when nothing is selected, so callers should
    // initialise it. Rectangles {0,0,10,10} and {5,-5,20,8} give {0,-5,20,10}.
    bd_base* base = f->base;
    uint32_t n = 0;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        rect r{};
        if (!dg::lire_bool(base, &g, gr::a("est_select"), false) || !dg::lire_rect(base, &g, gr::a("surf"), &r)) continue;
        *u = n++ == 0 ? r : rect{std::min(u->x1, r.x1), std::min(u->y1, r.y1), std::max(u->x2, r.x2), std::max(u->y2, r.y2)};
    }
    ii_enum_fin(&e);
    return n;
}

}  // namespace

selection_memoire& selection_memoire_get() { return g_memoire; }

void gr::tous_selectionner(fen_repres* f, bool oui)
{
    bd_base* base = f->base;
    // The objects are gathered first and written after the enumeration ends, so the link is not
    // being walked while its objects change. Hidden ones are passed over in both directions, and
    // an object already in the wanted state is not written, which spares its marks a toggle.
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (!dg::lire_bool(base, &g, a("est_cache"), false) && dg::lire_bool(base, &g, a("est_select"), false) != oui)
            v.push_back(g);
    ii_enum_fin(&e);
    for (const ii& o : v) dg::ecrire_entier(base, &o, a("est_select"), oui ? 1 : 0);
}

// Handles a press at `pt`; mode 1 is the additive click. A handle of a selected object comes
// first, then the top-most selectable object, then the rubber band. Returns 0 only when the
// outline drag ends in a state other than 1.
int selection_outil(fen_repres* f, const point& pt, int mode)
{
    bd_base* base = f->base;
    data_base_switch(base);
    // Must come before objets_au_point, which adds the selected objects it meets to the memory.
    memoire_vider();
    msg_test_point m5 = gr::message5(f, pt);
    msg_test_poignee m7 = gr::message7(f, pt);
    const rect zone{pt.x - f->marge.x, pt.y - f->marge.y, pt.x + f->marge.x + 27, pt.y + f->marge.y + 27};
    std::vector<rencontre> objets = objets_au_point(f, zone);

    const rencontre* pris = nullptr;
    const rencontre* poignee = nullptr;
    // The loop goes on after a body hit, because a handle of a selected object lying lower still
    // takes precedence. In additive mode handles are not tested, so the click can toggle an
    // object.
    for (const rencontre& x : objets) {
        if (x.select && mode != 1) {
            m7.message = MSG_TEST_POIGNEE;
            m7.objet = &x.objet;
            m7.r = &x.r;
            m7.evidence = &x.evidence;
            if (graphique_message(base, &x.objet, reinterpret_cast<intptr_t*>(&m7))) {
                poignee = &x;
                break;
            }
        }
        // Objects come top-most first, so the first accepted hit is kept and the ones beneath it
        // are not tested.
        if (!pris) {
            m5.objet = &x.objet;
            m5.r = &x.r;
            m5.select = &x.select;
            m5.evidence = &x.evidence;
            if (graphique_message(base, &x.objet, reinterpret_cast<intptr_t*>(&m5)) &&
                objet_selectionnable(base, &x.objet, &m5))
                pris = &x;
        }
    }

    if (poignee) {
        const bool fait = dg::transaction(base, nullptr, [&] {
            gr::tous_selectionner(f, false);
            dg::ecrire_entier(base, &poignee->objet, gr::a("est_select"), 1);
        });
        if (fait) {
            // The same record goes back to the same object with what its handle test left in it.
            // Its pointers lead into `objets`, which is unchanged since. Nothing is sent if the
            // transaction failed.
            m7.message = MSG_POIGNEE;
            graphique_message(base, &poignee->objet, reinterpret_cast<intptr_t*>(&m7));
        }
        return 1;
    }
    if (!pris) {
        selection_rectangle(f, pt, mode);
        return 1;
    }

    g_memoire.garder = 1;
    bool selectionne = pris->select != 0;
    const bool fait = dg::transaction(base, nullptr, [&] {
        const bool avant = selectionne;
        // An additive click flips the one object. A plain click on a selected object changes
        // nothing, so a whole group can be dragged by one of its members.
        if (mode == 1) {
            selectionne = !selectionne;
        } else if (!selectionne) {
            if (g_memoire.nb > 20) {
                gr::tous_selectionner(f, false);
            } else {
                for (uint32_t i = 0; i < g_memoire.nb; ++i) {
                    const ii o = dg::ii_de(g_memoire.objets[i]);
                    if (o.objet != pris->objet.objet) dg::ecrire_entier(base, &o, gr::a("est_select"), 0);
                }
                /* Selected objects away from the point are not in the memory. */
                gr::tous_selectionner(f, false);
            }
            // The deselected objects are dropped from the memory, which then holds just the
            // clicked object, noted below.
            memoire_vider();
            selectionne = true;
        }
        if (selectionne != avant) {
            dg::ecrire_entier(base, &pris->objet, gr::a("est_select"), selectionne ? 1 : 0);
            if (selectionne) memoire_noter(pris->objet, pris->r);
        }
    });
    // An object just toggled off, or a failed transaction, starts no drag.
    if (!selectionne || !fait) return 1;

    m5.message = MSG_GLISSER;
    m5.objet = &pris->objet;
    m5.r = &pris->r;
    // A nonzero answer means the object's handler dealt with the drag itself. Otherwise the
    // outline of the whole selection is dragged here.
    if (graphique_message(base, &pris->objet, reinterpret_cast<intptr_t*>(&m5)) != 0) return 1;
    // Computed after the transaction, so it covers the new selection, including objects away from
    // the click that the memory does not hold.
    rect u{};
    const uint32_t nb = selection_union(f, &u);
    point decalage{};
    const int etat = rect_deplacer_souris(f->fenetre, f->port, &f->dessin, &u, &pt, &f->marge, &decalage);
    if (etat != 1) return 0;
    selection_bouger(f, pris->objet, pris->r, decalage.x, decalage.y, nb);
    return 1;
}

void selection_bouger(fen_repres* f, const ii& objet, const rect& r, int32_t dx, int32_t dy, uint32_t nb)
{
    bd_base* base = f->base;
    wait_rec attente{};
    if (nb > 1) wait_init(dg::ctx(), &attente);
    rect place = r;
    msg_deplacer md{MSG_DEPLACER, &place, dx, dy, objet};
    dg::transaction(base, nullptr, [&] {
        // schema_deplacer_liens returns 1 when it moved nothing and leaves the single object to
        // this call. On 0 the move has been dealt with, and a second one would double the offset.
        if (schema_deplacer_liens(f, &md, nb) == 1) objet_deplacer(base, &objet, &md);
    });
    if (nb > 1) wait_exec(&attente, 2);
}

void selection_rectangle(fen_repres* f, const point& pt, int mode)
{
    bd_base* base = f->base;
    curseur_h avant = 0;
    curseur_get(dg::ctx(), &avant);
    curseur_set(dg::ctx(), CURSEUR_CROIX);
    rect r{pt.x, pt.y, pt.x, pt.y};
    msg_test_poignee m = gr::message7(f, pt);
    m.r = &r;
    const int trace = rect_redim_souris(&r, 6, &m);
    // The cursor is put back before the test, so an abandoned rectangle does not leave the cross
    // behind.
    curseur_set(dg::ctx(), avant);
    if (!trace) return;
    dg::transaction(base, nullptr, [&] {
        if (mode != 1) gr::tous_selectionner(f, false);
        msg_test_point m5 = gr::message5(f, pt);
        for (const ii& o : gr::objets_ordonnes(f, false)) {
            rect s{};
            // An object has to lie wholly inside the traced rectangle; touching it is not enough,
            // unlike the click, which takes any overlap with its zone.
            if (!dg::lire_rect(base, &o, gr::a("surf"), &s) || !rect_contient(r, s)) continue;
            if (dg::lire_bool(base, &o, gr::a("est_cache"), false) || !objet_est_affiche(base, &o, f)) continue;
            m5.objet = &o;
            m5.r = &s;
            if (!objet_selectionnable(base, &o, &m5)) continue;
            const bool sel = dg::lire_bool(base, &o, gr::a("est_select"), false);
            // Mode 1 flips what the rectangle holds and keeps the rest of the selection. In the
            // other modes the selection was cleared above and the enclosed objects are added.
            if (mode == 1) dg::ecrire_entier(base, &o, gr::a("est_select"), sel ? 0 : 1);
            else if (!sel) dg::ecrire_entier(base, &o, gr::a("est_select"), 1);
        }
    });
}

// Returns 1 if the object was moved, 0 if it has no rectangle or its handler refuses. `m->r`
// points to a local here, so it is valid only during the handler's call.
int objet_deplacer(bd_base* base, const ii* objet, msg_deplacer* m)
{
    rect r{};
    if (!dg::lire_rect(base, objet, gr::a("surf"), &r)) return 0;
    m->r = &r;
    m->objet = *objet;
    if (!graphique_message(base, objet, reinterpret_cast<intptr_t*>(m))) return 0;
    // The offsets are read after the handler has run, so a handler that alters `dx` or `dy` in the
    // message is obeyed.
    rect_offset(&r, m->dx, m->dy);
    dg::ecrire_rect(base, objet, gr::a("surf"), r);
    return 1;
}

// Moves the selected objects whose type the filter accepts, or the whole selection with a null
// filter. One message serves them in turn, its `objet` and `r` rewritten by objet_deplacer, so
// they hold no useful value afterwards.
void objets_deplacer(fen_repres* f, msg_deplacer* m, type_filtre filtre, const void* donnees)
{
    bd_base* base = f->base;
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (dg::lire_bool(base, &g, gr::a("est_select"), false) && (!filtre || filtre(donnees, gr::type_role(base, &g))))
            v.push_back(g);
    ii_enum_fin(&e);
    dg::transaction(base, nullptr, [&] {
        for (const ii& o : v) objet_deplacer(base, &o, m);
    });
}

// Returns 1 for a type that is not in the list, which makes it a filter that keeps everything
// else. The list must end with 0: with {22000, 23700, 0}, type 21800 gives 1 and 22000 gives 0.
int type_exclu(const void* liste, uint32_t type_role)
{
    for (const uint32_t* t = static_cast<const uint32_t*>(liste); *t; ++t)
        if (*t == type_role) return 0;
    return 1;
}

int schema_deplacer_liens(fen_repres* f, msg_deplacer* m, uint32_t nb_select)
{
    static const uint32_t lignes[] = {22000, 23700, 0};
    // A single object that is not a line is left to the caller. A single line goes on to the
    // filter, which rejects it, so it is not moved and the result is 0.
    if (nb_select == 1 && type_exclu(lignes, gr::type_role(f->base, &m->objet))) return 1;
    objets_deplacer(f, m, &type_exclu, lignes);
    return 0;
}

void repres_cacher(fen_repres* f)
{
    bd_base* base = f->base;
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (dg::lire_bool(base, &g, gr::a("est_select"), false)) v.push_back(g);
    ii_enum_fin(&e);
    dg::transaction(base, nullptr, [&] {
        for (const ii& o : v) {
            intptr_t m[2] = {MSG_CACHER};
            // The handler may refuse, and the object then stays both visible and selected.
            if (!graphique_message(base, &o, m)) continue;
            // Deselected as well as hidden, because tous_selectionner skips hidden objects and
            // could not clear the flag later.
            dg::ecrire_entier(base, &o, gr::a("est_select"), 0);
            dg::ecrire_entier(base, &o, gr::a("est_cache"), 1);
        }
    });
}

void repres_tout_montrer(fen_repres* f)
{
    bd_base* base = f->base;
    dg::transaction(base, nullptr, [&] {
        // The former selection is cleared first, so that the objects made visible again are the
        // ones left selected.
        gr::tous_selectionner(f, false);
        std::vector<ii> v;
        ii g{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
        while (ii_enum_suivant(&e))
            if (dg::lire_bool(base, &g, gr::a("est_cache"), false)) v.push_back(g);
        ii_enum_fin(&e);
        for (const ii& o : v) {
            dg::ecrire_entier(base, &o, gr::a("est_cache"), 0);
            dg::ecrire_entier(base, &o, gr::a("est_select"), 1);
        }
    });
}

int concept_montrer(const ii* graphique)
{
    bd_base* base = data_base_courante(dg::ctx());
    if (!base || !graphique || ii_est_nul(graphique) || !bd_pii_existe(base, graphique)) return 0;
    fen_repres* f = fen_repres_get(graphique);
    if (!f) return 0;
    // Gives the window record back on every return below, including the failures.
    struct relacher {
        fen_repres* f;
        ~relacher() { fen_repres_relacher(f); }
    } garde{f};
    const ii g = *graphique;
    rect r{};
    dg::lire_rect(base, &g, gr::a("surf"), &r);
    // Read before the transaction clears it, since the message telling the user that the object
    // was hidden depends on the former state.
    const bool cache = dg::lire_bool(base, &g, gr::a("est_cache"), false);
    if (!dg::transaction(base, nullptr, [&] {
            gr::tous_selectionner(f, false);
            dg::ecrire_entier(base, &g, gr::a("est_select"), 1);
            if (cache) dg::ecrire_entier(base, &g, gr::a("est_cache"), 0);
        }))
        return 0;
    contexte_module* c = dg::ctx();
    if (cache) dlg_alerte2(c, nullptr, dg::chaine(CHAINE_CACHE).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    if (f->fenetre && fen_existe(f->fenetre)) {
        fen_set_active(fen_get_parent(f->fenetre), f->fenetre);
    } else if (fen_get_nb_possible(c) > 0) {
        const ii d = f->diagramme;
        // With no window open but room for one, setting `est_montre` on the diagram asks for it to
        // be shown; a refused transaction ends with 0.
        if (!dg::transaction(base, nullptr, [&] { dg::ecrire_entier(base, &d, dg::ad("est_montre"), 1); })) return 0;
    } else {
        // No further window can be opened. The selection and the unhiding above are already
        // committed and stay, although the result is 0.
        dlg_alerte2(c, nullptr, dg::liste(LISTE_ERREURS_FEN, 0).c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return 0;
    }
    port_visible_placer(f, &r, 1);
    return 1;
}
