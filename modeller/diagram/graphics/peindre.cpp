/*
** modeller/diagram/graphics/peindre.cpp  --  painting a diagram band by band, the object under the mouse
**
** A paint reads only the objects whose widened rectangle meets the update
** rectangle, in drawing order, and draws them in horizontal bands from the
** top.  The number of bands comes from the window's measured drawing time
** (`dessins_ms` over `dessins_nb`): about one band a second, so that a key
** pressed during a long paint stops it after the current band; the rest of
** the update rectangle goes back to the base library, which paints it once
** the input is handled.  A paint always draws its first band, so a window
** under a stream of input still makes progress.
**
** Interface (graphique.h):  fen_peindre, fen_trace_dessiner, schema_apres_dessin, fen_contour_poser,
**     fen_objet_au_point, objet_est_affiche, objet_selectionnable, objet_message_envoyer, objet_message_point,
**     objets_dessiner
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "modeller/relational/relationnel.h"

#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <algorithm>

namespace gr {

bool import_en_cours() { return transfert_import_en_cours != 0; }

// Each instance is copied out of g because the enumerator writes the next one there. Callers get a
// finished list, so the messages they send per object run after the enumeration has been closed.
// arriere adds the flag that walks the same collection backwards.
std::vector<ii> objets_ordonnes(fen_repres* f, bool arriere)
{
    bd_base* base = f->base;
    std::vector<ii> v;
    const meta_coll* coll = bd_find_pmcoll_type_ordre(dg::ctx(), dg::comp("rep_graphique"), 1, 2);
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COLL | (arriere ? uint32_t(II_ENUM_ARRIERE) : 0u), &f->diagramme, coll, &g);
    while (ii_enum_suivant(&e)) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

// Fills only what is the same for every object tested at this point. The object, its rectangle and
// its two flags stay null, and the caller must set them before sending, as fen_objet_au_point does
// for each object in turn.
msg_test_point message5(fen_repres* f, const point& pt)
{
    msg_test_point m{};
    m.message = MSG_TEST_POINT;
    m.x = pt.x;
    m.y = pt.y;
    m.fenetre = f->fenetre;
    m.port = f->port;
    m.dessin = f->dessin;
    m.marge_x = f->marge.x;
    m.marge_y = f->marge.y;
    m.segment = 0;
    m.fen = f;
    return m;
}

msg_test_poignee message7(fen_repres* f, const point& pt)
{
    msg_test_poignee m{};
    m.message = MSG_TEST_POIGNEE;
    m.fenetre = f->fenetre;
    m.port = f->port;
    m.dessin = f->dessin;
    m.demi_l = f->marge.x;
    m.demi_h = f->marge.y;
    m.x = pt.x;
    m.y = pt.y;
    m.fen = f;
    return m;
}

// The message carries addresses of the locals r and evidence, so they are valid only while the
// call runs. An object without a readable surf gets no marks, and that return comes before the
// port is pushed.
void marques_basculer(fen_repres* f, const ii* objet)
{
    bd_base* base = f->base;
    rect r{};
    if (!dg::lire_rect(base, objet, a("surf"), &r)) return;
    const int32_t evidence = dg::lire_bool(base, objet, a("est_evidence"), false) ? 1 : 0;
    port_h p = fen_get_port(f->fenetre);
    msg_marques m{MSG_MARQUES, p, &r, &evidence, f->marge.x, f->marge.y, f};
    g_push(p);
    graphique_message(base, objet, reinterpret_cast<intptr_t*>(&m));
    g_pop(p);
}

}  // namespace gr

// The answer is inverted: an object is shown when its handler returns 0 to the filter message, and
// any other value hides it.
int objet_est_affiche(bd_base* base, const ii* objet, fen_repres* f)
{
    msg_filtre m{MSG_FILTRE, 0, f};
    return graphique_message(base, objet, reinterpret_cast<intptr_t*>(&m)) == 0 ? 1 : 0;
}

int objet_selectionnable(bd_base* base, const ii* objet, msg_test_point* test)
{
    msg_selectionnable m{MSG_SELECTIONNABLE, test};
    return graphique_message(base, objet, reinterpret_cast<intptr_t*>(&m));
}

namespace {

/* The pens an object or an outline without colours of its own takes. */
const couleur DEFAUT_TRAIT{0, 0, 0}, DEFAUT_FOND{255, 255, 255};

struct candidat {
    ii objet;
    rect r;         /* surf as read when the paint began */
    int etat;       /* 0 waiting, 2 drawn, 3 drawn and selected in this band, 4 finished */
};

/* Sends message 3 with the object's values, null colours taking the port's
** defaults; without `couleurs` every object takes the default pens. */
bool dessiner(fen_repres* f, port_h port, const ii& o, const rect& r, bool couleurs = true)
{
    using namespace gr;
    bd_base* base = f->base;
    const couleur& defaut_trait = DEFAUT_TRAIT;
    const couleur& defaut_fond = DEFAUT_FOND;
    // nul starts true before each read and is tested afterwards, so a colour that is null takes
    // the default. With couleurs false the read is skipped and nul stays true, which leads to the
    // same default.
    bool nul = true;
    couleur c = couleurs ? lire_couleur(base, &o, a("couleur"), &nul) : defaut_trait;
    if (nul) c = defaut_trait;
    nul = true;
    couleur fond = couleurs ? lire_couleur(base, &o, a("coul_bgd"), &nul) : defaut_fond;
    if (nul) fond = defaut_fond;
    nul = true;
    couleur texte = couleurs ? lire_couleur(base, &o, a("coul_txt"), &nul) : defaut_trait;
    if (nul) texte = defaut_trait;
    const int32_t evidence = dg::lire_bool(base, &o, a("est_evidence"), false) ? 1 : 0;
    const int32_t pointille = dg::lire_bool(base, &o, a("est_pointille"), false) ? 1 : 0;
    const int32_t actif = lire_actif(base, &o, a("coul_active")), fond_actif = lire_actif(base, &o, a("coul_bgd_acti")),
                  texte_actif = lire_actif(base, &o, a("coul_txt_acti"));
    msg_dessin m{MSG_DESSIN, port, &r, &c, &fond, &texte, &evidence, &actif, &fond_actif, &texte_actif, &pointille, f};
    graphique_message(base, &o, reinterpret_cast<intptr_t*>(&m));
    // The selection is read after the object has drawn itself. The result says whether fen_peindre
    // owes it marks in this band, not whether the drawing succeeded.
    return dg::lire_bool(base, &o, a("est_select"), false);
}

// Reads surf again instead of taking the candidate's rectangle, so the marks follow the value
// stored at this moment and are dropped if it can no longer be read.
void marques(fen_repres* f, port_h port, const ii& o)
{
    bd_base* base = f->base;
    rect r{};
    if (!dg::lire_rect(base, &o, gr::a("surf"), &r)) return;
    const int32_t evidence = dg::lire_bool(base, &o, gr::a("est_evidence"), false) ? 1 : 0;
    msg_marques m{MSG_MARQUES, port, &r, &evidence, f->marge.x, f->marge.y, f};
    graphique_message(base, &o, reinterpret_cast<intptr_t*>(&m));
}

}  // namespace

// Takes the port from w[1], or the window's own port when that is zero, and the update rectangle
// from w[2] to w[5]. After the base has been switched, each way out must switch back to the
// previous one.
void fen_peindre(fen_repres* f, fen_evt* e)
{
    if (f->nouveau) return;
    bd_base* avant = data_base_switch(f->base);
    bd_base* base = f->base;
    port_h port = e->w[1] ? port_h(e->w[1]) : fen_get_port(f->fenetre);
    const rect u{int32_t(e->w[2]), int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5])};
    if (!bd_pii_existe(base, &f->diagramme)) {
        if (avant) data_base_switch(avant);
        return;
    }
    feuille_peindre(f, port);

    /* Candidates: shown objects whose widened rectangle meets the update rectangle. */
    const int32_t halo = f->marge.x + gr::halo(f), halo_y = f->marge.y + gr::halo(f);
    std::vector<candidat> cands;
    int64_t hauteurs = 0;
    rect u_large = u;
    // The negative inset enlarges the rectangle, so the grid also returns objects lying outside u
    // whose halo reaches into it.
    rect_inset(&u_large, -halo, -halo_y);
    /* The grid's rectangles are those committed, which is what a paint shows. */
    std::vector<ii> objets;
    std::vector<rect> rects;
    const bool grille = gr::objets_dans_zone(f, u_large, false, &objets, &rects);
    // Without a usable grid the whole diagram is walked. rects then stays empty, which is why the
    // loop reads each surf itself in that case.
    if (!grille) objets = gr::objets_ordonnes(f, false);
    for (size_t i = 0; i < objets.size(); ++i) {
        const ii& o = objets[i];
        rect r{};
        if (grille) r = rects[i];
        else if (!dg::lire_rect(base, &o, gr::a("surf"), &r)) continue;
        // Only the copy is widened, for the test. The candidate keeps the true rectangle, which is
        // the one passed to the object for drawing.
        rect large = r;
        rect_inset(&large, -halo, -halo_y);
        if (!rect_intersecte(large, u)) continue;
        if (dg::lire_bool(base, &o, gr::a("est_cache"), false) || !objet_est_affiche(base, &o, f)) continue;
        cands.push_back({o, r, 0});
        hauteurs += int64_t(r.y2) - r.y1;
    }
    const int64_t hauteur_moy = cands.empty() ? 0 : hauteurs / int64_t(cands.size());

    // Before anything has been measured, one drawing of 30 ms is assumed, which also keeps the
    // division below from dividing by zero.
    if (f->dessins_nb == 0) {
        f->dessins_nb = 1;
        f->dessins_ms = 30;
    }
    // Average milliseconds per drawing times candidates, in whole seconds. At 30 ms, 100
    // candidates give 3000 / 1000 = 3 bands, while 20 give 600 / 1000 = 0, raised to 1.
    int64_t bandes = std::max<int64_t>(1, int64_t(f->dessins_ms / f->dessins_nb) * int64_t(cands.size()) / 1000);
    const int64_t h = int64_t(u.y2) - u.y1;
    // An object is drawn again in each band it meets, so bands much thinner than the objects
    // multiply the work. With h 1000 and 10 bands, an average height of 300 gives 300 / 100 = 3,
    // above 2, and the count is recomputed from the average height.
    if (h != 0 && h / bandes != 0 && hauteur_moy / (h / bandes) > 2)
        bandes = std::max<int64_t>(1, hauteur_moy ? dg::plafond(h, hauteur_moy) : 1);
    // The added 27 keeps the step positive when h / bandes is 0 and absorbs the remainder of the
    // division. For h 1000 and 3 bands the step is 360, so bands start 0, 360 and 720 below y2 and
    // no fourth is needed.
    const int64_t hauteur_bande = h / bandes + 27;

    g_push(port);
    for (int64_t haut = u.y2, n = 0; haut > u.y1; haut -= hauteur_bande, ++n) {
        // The part not yet painted, from y1 up to haut, is handed back in w[6] to w[9], with w[10]
        // set to 1. A paint that completes leaves these words untouched.
        if (n > 0 && fen_event_available(dg::ctx())) {
            e->w[6] = u.x1;
            e->w[7] = u.y1;
            e->w[8] = u.x2;
            e->w[9] = int32_t(haut);
            e->w[10] = 1;
            break;
        }
        const int32_t bas = int32_t(std::max<int64_t>(u.y1, haut - hauteur_bande));
        const rect bande{u.x1, bas, u.x2, int32_t(haut)};
        g_set_clip_rect(port, &bande);
        const uint32_t t0 = sys_get_milliseconds();
        for (candidat& c : cands) {
            if (c.etat == 4) continue;
            const rect& r = c.r;
            rect large = r;
            rect_inset(&large, -halo, -halo_y);
            if (!rect_intersecte(large, bande)) {
                // Bands only move towards y1, so an object already drawn that misses this band
                // cannot meet a later one. One still in state 0 may lie further on and keeps
                // waiting.
                if (c.etat >= 2) c.etat = 4;
                continue;
            }
            c.etat = dessiner(f, port, c.objet, r) ? 3 : 2;
            // Counts drawings, not objects: one that crosses three bands adds three, and its time
            // is added three times too, so the average stays per drawing.
            ++f->dessins_nb;
        }
        f->dessins_ms += sys_get_milliseconds() - t0;
        // Marks wait until the band's objects are all drawn, so that no later object covers them.
        // Going back to 2 lets the next band decide again.
        for (candidat& c : cands)
            if (c.etat == 3) {
                marques(f, port, c.objet);
                c.etat = 2;
            }
    }
    g_set_clip_rect(port, nullptr);
    g_pop(port);
    // Runs after an interrupted paint too, since the break leaves only the band loop. An
    // application function replaces the default trace, so it must draw the trace itself if it
    // wants it, as schema_apres_dessin does.
    if (auto apres = reinterpret_cast<void (*)(fen_repres*)>(f->appli ? f->appli->classe.peinture : nullptr))
        apres(f);
    else
        fen_trace_dessiner(f);
    if (avant) data_base_switch(avant);
}

// Drops the reference to the previous outline before storing the new one. Fewer than two points
// leave the window without an outline.
void fen_contour_poser(fen_repres* f, const point* pts, int32_t nb)
{
    if (f->contour) mm_decr_refc(dg::ctx(), f->contour);
    f->contour = nb >= 2 ? points_creer(pts, nb) : 0;
}

void schema_apres_dessin(fen_repres* f)
{
    contexte_module* c = dg::ctx();
    if (f->contour && f->fenetre) {
        const int nb = int(mm_get_size(c, f->contour) / sizeof(point));
        const auto* pts = static_cast<const point*>(mm_ptr(c, f->contour));
        port_h p = fen_get_port(f->fenetre);
        g_push(p);
        g_set_bgnd_couleur(p, &DEFAUT_FOND);
        g_set_fgnd_couleur(p, &DEFAUT_TRAIT);
        poly_fill(p, pts, nb);
        poly_frame(p, pts, nb);
        /* Five points: the outline of a box, shown with its middle line. */
        if (nb == 5) {
            const rect r = points_rect(pts, nb);
            const int32_t milieu = int32_t((int64_t(r.y1) + r.y2) / 2);
            move_abs(p, r.x1, milieu);
            line_abs(p, r.x2, milieu);
        }
        g_pop(p);
    }
    fen_trace_dessiner(f);
}

// Tests the bare rectangle without the halo and draws no selection marks. arreter is asked only
// after an object has been drawn, so skipped objects never trigger it; 1 means it stopped the
// walk.
int objets_dessiner(fen_repres* f, port_h port, const rect& zone, bool couleurs, int (*arreter)(void*), void* donnees)
{
    bd_base* base = f->base;
    for (const ii& o : gr::objets_ordonnes(f, false)) {
        rect r{};
        if (!dg::lire_rect(base, &o, gr::a("surf"), &r) || !rect_intersecte(r, zone)) continue;
        if (dg::lire_bool(base, &o, gr::a("est_cache"), false) || !objet_est_affiche(base, &o, f)) continue;
        dessiner(f, port, o, r, couleurs);
        if (arreter && arreter(donnees)) return 1;
    }
    return 0;
}

void fen_trace_dessiner(fen_repres* f)
{
    if (!f->trace || !f->fenetre) return;
    contexte_module* c = dg::ctx();
    const auto* pts = static_cast<const point*>(mm_ptr(c, f->trace));
    const int nb = int(mm_get_size(c, f->trace) / sizeof(point));
    if (nb < 2) return;
    port_h p = fen_get_port(f->fenetre);
    const int mode = g_get_pen_mode(p), type = g_get_pen_type(p);
    // In XOR mode, drawing the same line a second time over the same pixels removes it. The pen's
    // mode and type are saved and put back by hand because the port is not pushed here.
    g_set_pen_mode(p, MODE_XOR);
    g_set_pen_type(p, TRAIT_POINTS);
    poly_line(p, pts, nb);
    g_set_pen_mode(p, mode);
    g_set_pen_type(p, type);
}

int fen_objet_au_point(fen_repres* f, const point& pt, ii* objet)
{
    *objet = ii{II_NUL, bd_type_ii(), 0, 0};
    if (!f->fenetre) return 0;
    bd_base* avant = data_base_switch(f->base);
    bd_base* base = f->base;
    msg_test_point m = gr::message5(f, pt);
    // The zone reaches 27 further on the x2 and y2 sides: with x 100 and a margin of 3 it runs
    // from 97 to 130. It only preselects; the object's own answer decides the hit.
    const rect zone{pt.x - f->marge.x, pt.y - f->marge.y, pt.x + f->marge.x + 27, pt.y + f->marge.y + 27};
    int trouve = 0;
    /* Top-most first, and no further than the first object that answers. */
    for (const ii& o : gr::objets_pres(f, zone, true)) {
        if (trouve) break;
        rect r{};
        if (!dg::lire_rect(base, &o, gr::a("surf"), &r) || !rect_intersecte(r, zone)) continue;
        if (dg::lire_bool(base, &o, gr::a("est_cache"), false) || !objet_est_affiche(base, &o, f)) continue;
        const int32_t sel = dg::lire_bool(base, &o, gr::a("est_select"), false) ? 1 : 0;
        const int32_t ev = dg::lire_bool(base, &o, gr::a("est_evidence"), false) ? 1 : 0;
        const ii x = o;
        // The message points at this iteration's locals, so all four pointers are set again for
        // each object before sending.
        m.objet = &x;
        m.r = &r;
        m.select = &sel;
        m.evidence = &ev;
        if (graphique_message(base, &x, reinterpret_cast<intptr_t*>(&m))) {
            *objet = x;
            trouve = 1;
        }
    }
    if (avant) data_base_switch(avant);
    return trouve;
}

int objet_message_envoyer(fen_repres* f, const ii* objet, const point& pt, int message)
{
    point ecran = pt;
    // Without a port the screen position stays equal to the window position.
    if (port_h p = fen_get_port(f->fenetre)) g_cvt_pt_2global(p, &ecran);
    msg_point m{message, f->fenetre, pt, ecran, f};
    return graphique_message(f->base, objet, reinterpret_cast<intptr_t*>(&m));
}

// A return of 0 is ambiguous: either nothing was hit, which also beeps, or the object itself
// answered 0.
int objet_message_point(fen_repres* f, const point& pt, int message)
{
    ii o{};
    if (!fen_objet_au_point(f, pt, &o)) {
        sys_beep();
        return 0;
    }
    return objet_message_envoyer(f, &o, pt, message);
}
