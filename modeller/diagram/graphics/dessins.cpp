/*
** modeller/diagram/graphics/dessins.cpp  --  free drawing objects: tools, creators, class handlers, triggers
**
** A free drawing is a pair: the drawing occurrence that belongs to the
** representation (`ligne`, `figure`, `image`, `texte_libre`, `cartouche`)
** and its graphic (`rg_ligne`, ...), a specialisation of the graphic
** occurrence.  Lines keep their points on the graphic; every other kind is
** a shape in the graphic occurrence's rectangle.
**
** Interface (graphique.h):  dessin_outil, ligne_graphique_creer, figure_graphique_creer,
**     cartouche_graphique_creer, ligne_categorie_changer, rg_ligne_proc, rg_figure_proc,
**     rg_cartouche_proc
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void lier(bd_base* base, const ii& o, const meta_attr* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base, &o, a, &v);
}

/* The centre of the window's visible rectangle. */
point centre_visible(fen_repres* f)
{
    // Used where a drawing is created without a place of its own. Without a live window the centre
    // of the whole sheet serves instead; the sums are made in 64 bits.
    rect r{};
    if (f->fenetre && fen_existe(f->fenetre)) g_get_rect(fen_get_port(f->fenetre), &r);
    else r = f->dessin;
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

/* The graphic occurrence and the "rg_" occurrence of a drawing, linked both ways. */
void graphique_lier(fen_repres* f, const char* comp_rg, const char* lien_dessin, const ii& dessin, const rect& surf,
                    uint32_t type_role, ii* rg)
{
    // The graphic occurrence comes first because the "rg_" occurrence links to it, and the caller
    // gets the latter in rg. The role number records the kind of drawing: 23100 for a line, 23000
    // for a figure, 22400 for a title block. No transaction is opened here.
    bd_base* base = f->base;
    ii g{};
    graphique_creer(f, &g, &surf);
    bdut_add(base, rg, dg::comp(comp_rg));
    lier(base, *rg, dg::attr(comp_rg, "le_repres_velq"), f->repres);
    lier(base, *rg, dg::attr(comp_rg, "le_rep_graphique"), g);
    lier(base, *rg, dg::attr(comp_rg, lien_dessin), dessin);
    dg::ecrire_entier(base, &g, gr::a("type_role"), type_role);
}

// Follows the link from the "rg_" occurrence to its drawing. A missing link or an unset category
// gives 0.
int32_t categorie(bd_base* base, const ii* rg, const char* comp_rg, const char* lien, const char* comp)
{
    ii d{};
    uint32_t c = 0;
    if (dg::lire_lien(base, rg, dg::attr(comp_rg, lien), &d)) dg::lire_entier(base, &d, dg::attr(comp, "categorie"), &c);
    return int32_t(c);
}

// Category 1 is a right-angled line and 2 a curve; any other value gives 0, the plain kind that
// dessin_outil stores for tool 6.
int32_t genre_ligne(int32_t categorie) { return categorie == 1 ? LIGNE_DROITE : categorie == 2 ? LIGNE_COURBE : 0; }

/* ---- triggers of the drawing concepts ---- */

/* A drawing made through the repository (a script, an import) gets the
** graphic a tool would have made; a picture has no default size, so none. */
void graphique_defaut(bd_base* base, const ii& dessin, const meta_comp* c)
{
    struct genre {
        const char *comp, *lien;
    } const genres[] = {{"ligne", "le_rg_ligne"}, {"figure", "le_rg_figure"}, {"texte_libre", "le_rg_text_libre"},
                        {"cartouche", "le_rg_cartouche"}};
    // The table names the kinds that receive a default graphic; a concept outside it, such as the
    // picture, leaves g null and ends the work.
    const genre* g = nullptr;
    for (const genre& x : genres)
        if (c == dg::comp(x.comp)) g = &x;
    if (!g) return;
    ii repres{}, rg{};
    // A drawing that already has its graphic, as after a tool, is left alone; otherwise it would
    // get a second one.
    if (dg::lire_lien(base, &dessin, dg::attr(g->comp, g->lien), &rg)) return;
    if (!dg::lire_lien(base, &dessin, dg::attr(g->comp, "le_repres_velq"), &repres)) return;
    // The size and place of the graphic come from a window record, so without one nothing is made.
    fen_repres* f = fen_repres_de_repres(base, &repres);
    if (!f) return;
    const meta_attr* a_fonte = c == dg::comp("texte_libre") ? dg::attr("texte_libre", "fonte") : nullptr;
    // A free text without a font takes the window's default one, and this is stored before its
    // graphic is created.
    if (a_fonte && bdut_is_null(base, &dessin, a_fonte)) {
        bd_valeur v{};
        v.type = a_fonte->pmtype;
        val_fonte vf{};
        str_to_chaine(dg::ctx(), &vf.nom, f->fonte_defaut.police.nom);
        // A negative size would turn into a huge unsigned number, hence the floor at 0.
        vf.taille = uint32_t(std::max(f->fonte_defaut.police.taille, 0));
        vf.style = f->fonte_defaut.police.style;
        std::memcpy(bd_val(&v), &vf, sizeof vf);
        bdut_modifier(base, &dessin, a_fonte, &v);
    }
    if (c == dg::comp("ligne")) {
        // No points are passed, so the line becomes a short diagonal about the visible centre.
        ligne_graphique_creer(f, &dessin, 0, 0, &rg);
    } else if (c == dg::comp("figure")) {
        figure_graphique_creer(f, &dessin, nullptr, &rg);
    } else if (c == dg::comp("cartouche")) {
        cartouche_graphique_creer(f, &dessin, nullptr, &rg);
    } else {
        bd_valeur v{};
        bdut_consulter(base, &dessin, dg::attr("texte_libre", "texte"), &v);
        hmem h = 0;
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
        // The text is copied into a string before the count on the value's memory is dropped,
        // because the pointer belongs to that memory. A null text becomes an empty one.
        const std::string s = h ? static_cast<const char*>(mm_ptr(dg::ctx(), h)) : "";
        bd_mem_incr_decr(base->ctx, &v, 0);
        texte_graphique_creer(f, &dessin, s.c_str(), nullptr, &rg);
    }
}

// Keeps a second MSG_TRIGGERS from registering the same triggers twice. dessins_oublier clears it
// so that registration can take place again.
bool g_inscrits = false;

// Acts on newly created occurrences that still exist, so one created and destroyed in the same
// transaction is passed over. The concept is found from the occurrence, which lets one procedure
// serve the five kinds of drawing.
void trig_numeroter(trig_appel* t)
{
    if (t->statut != BD_STATUT_CREE || !bd_pii_existe(t->base, t->occurrence)) return;
    const meta_comp* c = ii_to_pmcomp(t->base, t->occurrence->objet);
    if (!c) return;
    objet_numeroter(t->base, t->occurrence, dg::attr(c->nom, "numero"));
    graphique_defaut(t->base, *t->occurrence, c);
}

/* ---- the title blocks: the model's texts and two of the diagram's fonts ---- */

bool g_cartouches_inscrits = false;

/* The graphic objects of a diagram's title blocks, read before anything moves. */
std::vector<ii> cartouches_de(bd_base* base, const ii& diagramme)
{
    std::vector<ii> v;
    const meta_comp* rg_cartouche = dg::comp("rg_cartouche");
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        ii role{};
        if (dg::lire_lien(base, &g, gr::a("le_role"), &role) && ii_to_pmcomp(base, role.objet) == rg_cartouche)
            v.push_back(g);
    }
    ii_enum_fin(&e);
    return v;
}

/* The diagram schema a model stands for, when it is one. */
bool schema_diagramme(bd_base* base, const ii* represent, ii* schema)
{
    // The role link may lead to other concepts, so its type number is compared with that of
    // repres_velq before the link is read as a schema.
    uint32_t role = 0;
    const meta_comp* repres_velq = dg::comp("repres_velq");
    if (!dg::lire_entier(base, represent, dg::attr("represent", "type_role"), &role) || role != repres_velq->numero)
        return false;
    return dg::lire_lien(base, represent, dg::attr("represent", "le_role"), schema) &&
           dg::lire_bool(base, schema, dg::attr("repres_velq", "est_diagramme"), false);
}

/* The model's name, author, version and dates are a title block's values. */
void trig_cartouche_modele(trig_appel* t)
{
    // Repaints the title blocks of the schema's diagrams when one of their values changes. No new
    // size is computed, because cartouche_disposer measures the labels and fonts and not the
    // values.
    bd_base* base = t->base;
    /* A model whose chunk is not loaded has no title block on view. */
    if ((t->evenement & BD_TRIG_CHUNK_ABSENT) || !bd_pii_existe(base, t->occurrence)) return;
    ii schema{};
    if (!schema_diagramme(base, t->occurrence, &schema)) return;
    std::vector<ii> diagrammes;
    ii d{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &schema, dg::attr("repres_velq", "les_diagramme"), &d);
    while (ii_enum_suivant(&e)) diagrammes.push_back(d);
    ii_enum_fin(&e);
    for (const ii& diagramme : diagrammes) {
        // A diagram without a window record has nothing to repaint.
        fen_repres* f = fen_repres_chercher(base, &diagramme);
        if (!f) continue;
        for (const ii& g : cartouches_de(base, diagramme)) {
            rect r{};
            if (dg::lire_rect(base, &g, gr::a("surf"), &r)) objet_invalider(&g, f, &r);
        }
    }
}

/* A title block is laid out with the value and label fonts: either one
** changing gives its blocks their new size about their centres. */
void trig_cartouche_fonte(trig_appel* t)
{
    bd_base* base = t->base;
    if (t->statut == BD_STATUT_DETRUIT || !bd_pii_existe(base, t->occurrence)) return;
    // Every font of a diagram reaches this trigger; the tests keep the value and label fonts, then
    // those whose schema is a diagram.
    uint32_t numero = 0;
    if (!dg::lire_entier(base, t->occurrence, dg::attr("fonte", "numero"), &numero) ||
        (numero != 10089 && numero != 10090))
        return;
    ii diagramme{}, schema{};
    if (!dg::lire_lien(base, t->occurrence, dg::attr("fonte", "le_diagramme"), &diagramme) ||
        !dg::lire_lien(base, &diagramme, dg::ad("le_repres_velq"), &schema) ||
        !dg::lire_bool(base, &schema, dg::attr("repres_velq", "est_diagramme"), false))
        return;
    fen_repres* f = fen_repres_chercher(base, &diagramme);
    if (!f) return;
    const std::vector<ii> cartouches = cartouches_de(base, diagramme);
    // Leaving early spares the font loading for a diagram without a title block.
    if (cartouches.empty()) return;
    /* The layout reads the window's fonts, which the display triggers load later. */
    fen_fonte_charger(f, t->occurrence);
    for (const ii& g : cartouches) cartouche_ajuster(f, &g);
}

/* A right-angled line stays right-angled, and its rectangle follows its points. */
void trig_points(trig_appel* t)
{
    // The points are adjusted to the kind of line first, then the graphic's rectangle is computed
    // from the result. In the other order the rectangle would describe the points before
    // adjustment.
    bd_base* base = t->base;
    const ii* rg = t->occurrence;
    if (!bd_pii_existe(base, rg)) return;
    const meta_attr* a = dg::attr("rg_ligne", "les_points");
    ligne_points_translater_cb(t, a, genre_ligne(categorie(base, rg, "rg_ligne", "le_ligne", "ligne")));
    ligne_rect_maj(base, rg, a, dg::attr("rg_ligne", "le_rep_graphique"), gr::a("surf"));
}

void trig_ligne_repeindre(trig_appel* t)
{
    bd_base* base = t->base;
    // A copy, because the next step may replace it by another occurrence.
    ii rg = *t->occurrence;
    if (!bd_pii_existe(base, &rg)) return;
    // The trigger is registered on the category of "ligne" as well as on the points of "rg_ligne".
    // For the former, the link is followed to the "rg_" occurrence, from which the graphic is
    // reached.
    if (ii_to_pmcomp(base, rg.objet) == dg::comp("ligne") && !dg::lire_lien(base, &rg, dg::attr("ligne", "le_rg_ligne"), &rg))
        return;
    ii g{};
    rect r{};
    if (dg::lire_lien(base, &rg, dg::attr("rg_ligne", "le_rep_graphique"), &g) && dg::lire_rect(base, &g, gr::a("surf"), &r))
        objet_invalider(&g, nullptr, &r);
}

// Registers a trigger on concepts, on attributes or on both; at least one of the lists must hold
// something. The handle obtained is passed to dg::trig_noter.
void enregistrer(uint32_t masque, bd_trig_proc proc, std::vector<const meta_comp*> c, std::vector<const meta_attr*> a)
{
    hmem h = 0;
    if (!c.empty() && !a.empty()) h = bd_trig_add(dg::ctx(), masque, proc, -int(c.size()), c.data(), -int(a.size()), a.data());
    else if (!c.empty()) h = bd_trig_add(dg::ctx(), masque, proc, -int(c.size()), c.data());
    else h = bd_trig_add(dg::ctx(), masque, proc, -int(a.size()), a.data());
    if (h) dg::trig_noter(h);
}

void creation_enregistrer(const char* comp)
{
    enregistrer(0xF089, &trig_numeroter, {dg::comp(comp)}, {dg::attr(comp, "numero")});
}

}  // namespace

// Has to be called when the registered triggers are dropped, since the handlers would otherwise
// believe them still in place.
void dessins_oublier()
{
    g_inscrits = false;
    g_cartouches_inscrits = false;
}

/* ---- creators ---------------------------------------------------------------------- */

void ligne_graphique_creer(fen_repres* f, const ii* ligne, hmem points, int32_t nb, ii* rg)
{
    // The caller's points are copied and stay its own. Fewer than two points cannot make a line,
    // so a diagonal of 2000 by 2000 units about the visible centre replaces them.
    std::vector<point> v;
    if (points && nb >= 2) {
        const auto* p = static_cast<const point*>(mm_ptr(dg::ctx(), points));
        v.assign(p, p + nb);
    } else {
        const point c = centre_visible(f);
        v = {{c.x - 1000, c.y - 1000}, {c.x + 1000, c.y + 1000}};
    }
    // The graphic is created with the rectangle around the points. The points are stored after
    // this call because trig_points reaches the line's category and the graphic through the links
    // made here.
    graphique_lier(f, "rg_ligne", "le_ligne", *ligne, points_rect(v.data(), int32_t(v.size())), 23100, rg);
    bd_valeur x{};
    const meta_attr* a = dg::attr("rg_ligne", "les_points");
    x.type = a->pmtype;
    hmem bloc = points_creer(v.data(), int32_t(v.size()));
    std::memcpy(bd_val(&x), &bloc, sizeof bloc);
    bdut_modifier(f->base, rg, a, &x);
}

// Without a rectangle the figure is a square of 2000 units about the visible centre.
void figure_graphique_creer(fen_repres* f, const ii* figure, const rect* r, ii* rg)
{
    rect s{};
    if (r) {
        s = *r;
    } else {
        const point c = centre_visible(f);
        s = rect{c.x - 1000, c.y - 1000, c.x + 1000, c.y + 1000};
    }
    graphique_lier(f, "rg_figure", "le_figure", *figure, s, 23000, rg);
}

// The size comes from the layout, so the caller gives just the centre; without it the block goes
// 1000 units in from the sheet's top left corner.
void cartouche_graphique_creer(fen_repres* f, const ii* cartouche, const point* pt, ii* rg)
{
    cartouche_disposition d{};
    cartouche_disposer(f, &d, nullptr);
    rect s{};
    // The lower edge is the upper one less the full height, which keeps an odd height exact, as in
    // cartouche_ajuster.
    if (pt) s = rect{pt->x - d.largeur / 2, pt->y + d.hauteur / 2 - d.hauteur, pt->x - d.largeur / 2 + d.largeur, pt->y + d.hauteur / 2};
    else s = rect{1000, -1000 - d.hauteur, 1000 + d.largeur, -1000};
    graphique_lier(f, "rg_cartouche", "le_cartouche", *cartouche, s, 22400, rg);
}

// Changing to category 1 also rebuilds the points, as the existing ones may not form right angles;
// the other categories keep them as they are.
void ligne_categorie_changer(fen_repres* f, const ii* rg_ligne, const ii* ligne, int32_t genre)
{
    bd_base* base = f->base;
    uint32_t avant = 0;
    // The old category must be read before the new one is written, or the test below could not
    // tell a real change from a repeated one.
    const bool connu = dg::lire_entier(base, ligne, dg::attr("ligne", "categorie"), &avant);
    dg::ecrire_entier(base, ligne, dg::attr("ligne", "categorie"), uint32_t(genre));
    if (genre != 1 || (connu && avant == 1)) return;
    const meta_attr* a = dg::attr("rg_ligne", "les_points");
    int32_t nb = 0;
    hmem h = points_lire(base, rg_ligne, a, &nb);
    if (!h) return;
    // The points are copied before the handle is given back, and the work goes on in the copy.
    std::vector<point> v(static_cast<const point*>(mm_ptr(dg::ctx(), h)), static_cast<const point*>(mm_ptr(dg::ctx(), h)) + nb);
    mm_decr_refc(dg::ctx(), h);
    if (nb + 1 > POINTS_MAX) {
        sys_beep();
        return;
    }
    // The array gets room for one point more than the line has, since points_inserer works in
    // place; its result n is the number of points to store. The test above keeps this within
    // POINTS_MAX.
    v.resize(size_t(nb) + 1);
    const int32_t n = points_inserer(v.data(), nb, &f->marge, LIGNE_DROITE);
    bd_valeur x{};
    x.type = a->pmtype;
    hmem bloc = points_creer(v.data(), n);
    std::memcpy(bd_val(&x), &bloc, sizeof bloc);
    bdut_modifier(base, rg_ligne, a, &x);
}

/* ---- the tools ---------------------------------------------------------------------- */

int dessin_outil(fen_repres* f, const point& pt, int32_t clic, int32_t outil)
{
    bd_base* base = f->base;
    data_base_switch(base);
    if (outil == 5) return texte_editer(f, pt, clic);
    if (outil >= 6 && outil <= 8) {
        // Tools 6, 7 and 8 give categories 0, 1 and 2, the values stored on the line.
        const int32_t categ = outil - 6;
        if (clic & 1) {
            /* An additive click on a free line changes its kind instead of drawing. */
            ii o{};
            ii rg{};
            if (fen_objet_au_point(f, pt, &o) && dg::lire_lien(base, &o, gr::a("le_role"), &rg) &&
                ii_to_pmcomp(base, rg.objet) == dg::comp("rg_ligne")) {
                const bool tous = dg::lire_bool(base, &o, gr::a("est_select"), false);
                dg::transaction(base, nullptr, [&] {
                    // The lines are gathered before any is changed, so the changes cannot disturb
                    // the search. A click on an unselected line changes that line alone.
                    std::vector<std::pair<ii, ii>> lignes;
                    if (tous) {
                        for (const ii& g : gr::objets_ordonnes(f, false)) {
                            ii r{}, l{};
                            if (gr::type_role(base, &g) == 23100 && dg::lire_lien(base, &g, gr::a("le_role"), &r) &&
                                dg::lire_lien(base, &r, dg::attr("rg_ligne", "le_ligne"), &l))
                                lignes.emplace_back(r, l);
                        }
                    } else {
                        ii l{};
                        if (dg::lire_lien(base, &rg, dg::attr("rg_ligne", "le_ligne"), &l)) lignes.emplace_back(rg, l);
                    }
                    // All changes share one transaction.
                    for (auto& [r, l] : lignes) ligne_categorie_changer(f, &r, &l, categ);
                });
                return 1;
            }
        }
        int32_t nb = 0;
        hmem pts = ligne_tracer_souris(f, genre_ligne(categ), pt, POINTS_MAX, &nb);
        // A null handle means that no line was traced; the base is left as it was.
        if (!pts) return 1;
        // Gives the points back on leaving the block, after the transaction that reads them.
        struct liberer {
            hmem h;
            ~liberer() { mm_decr_refc(dg::ctx(), h); }
        } garde{pts};
        // The line, its category and its graphic are made in one transaction, the category before
        // the points so that trig_points finds the right kind of line.
        dg::transaction(base, nullptr, [&] {
            ii ligne{}, rg{};
            bdut_add(base, &ligne, dg::comp("ligne"));
            lier(base, ligne, dg::attr("ligne", "le_repres_velq"), f->repres);
            dg::ecrire_entier(base, &ligne, dg::attr("ligne", "categorie"), uint32_t(categ));
            ligne_graphique_creer(f, &ligne, pts, nb, &rg);
        });
        return 1;
    }
    if (outil >= 9 && outil <= 11) {
        static const int32_t formes[3] = {FORME_RECT, FORME_ARRONDI, FORME_OVALE};
        // The rectangle starts empty at the click and is stretched with the mouse. When the drag
        // is not accepted, no figure is created.
        rect r{pt.x, pt.y, pt.x, pt.y};
        msg_test_poignee m = gr::message7(f, pt);
        m.r = &r;
        if (!rect_redim_souris(&r, 6, &m)) return 1;
        dg::transaction(base, nullptr, [&] {
            ii figure{}, rg{};
            bdut_add(base, &figure, dg::comp("figure"));
            lier(base, figure, dg::attr("figure", "le_repres_velq"), f->repres);
            // Tools 9, 10 and 11 index the table of shapes from 0: rectangle, rounded rectangle
            // and oval.
            dg::ecrire_entier(base, &figure, dg::attr("figure", "categorie"), uint32_t(formes[outil - 9]));
            figure_graphique_creer(f, &figure, &r, &rg);
        });
        return 1;
    }
    // There is nothing to drag here: the block is centred on the click and sized by its layout.
    if (outil == 12) {
        dg::transaction(base, nullptr, [&] {
            ii cartouche{}, rg{};
            bdut_add(base, &cartouche, dg::comp("cartouche"));
            lier(base, cartouche, dg::attr("cartouche", "le_repres_velq"), f->repres);
            cartouche_graphique_creer(f, &cartouche, &pt, &rg);
        });
        return 1;
    }
    return 0;
}

/* ---- class handlers ------------------------------------------------------------------- */

int rg_ligne_proc(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case MSG_TRIGGERS:
        if (!g_inscrits) {
            g_inscrits = true;
            // The numbering triggers of all five drawing concepts are registered here, which is
            // why rg_figure_proc has none of its own to add. Without this message to the line
            // class, new drawings would get neither number nor default graphic.
            for (const char* c : {"ligne", "figure", "image", "texte_libre", "cartouche"}) creation_enregistrer(c);
            enregistrer(0x5088, &trig_points, {}, {dg::attr("rg_ligne", "les_points")});
            // Both attributes alter what is seen, the category through the shape of the line and
            // the points through its course.
            enregistrer(0x5008, &trig_ligne_repeindre, {}, {dg::attr("ligne", "categorie"), dg::attr("rg_ligne", "les_points")});
        }
        return 1;
    case MSG_TRIGGERS_OTER:
        return 1;
    case MSG_DETRUIRE:
    case MSG_DETRUIRE_2:
        return 1;
    default:
        break;
    }
    if (!occ) return 1;
    bd_base* base = data_base_courante(dg::ctx());
    return ligne_msg_proc(occ, dg::attr("rg_ligne", "les_points"),
                          genre_ligne(categorie(base, occ, "rg_ligne", "le_ligne", "ligne")), message);
}

// The click test is done here because it depends on whether the figure is filled and framed;
// drawing and the other messages go to the common shape code.
int rg_figure_proc(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case MSG_TRIGGERS:
    case MSG_TRIGGERS_OTER:
    case MSG_DETRUIRE:
    case MSG_DETRUIRE_2:
        return 1;
    default:
        break;
    }
    if (!occ) return 1;
    bd_base* base = data_base_courante(dg::ctx());
    const int32_t genre = categorie(base, occ, "rg_figure", "le_figure", "figure");
    if (message[0] == MSG_TEST_POINT) {
        const auto* m = reinterpret_cast<const msg_test_point*>(message);
        const point pt{m->x, m->y};
        // A missing colour flag counts as active. An unfilled figure is therefore hit on its
        // outline only, and a click in its middle misses it.
        const bool plein = !m->bgd_acti || *m->bgd_acti, cadre = !m->coul_active || *m->coul_active;
        // The larger of the two margins serves as the tolerance around the outline in both
        // directions.
        const int32_t tol = std::max(m->marge_x, m->marge_y);
        if (genre == FORME_RECT || genre == FORME_ARRONDI)
            return (plein && rect_pt_in(m->r, &pt)) || (cadre && rect_pt_frame(m->r, &pt, tol)) ? 1 : 0;
        if (genre == FORME_OVALE) return (plein && oval_pt_in(m->r, &pt)) || (cadre && oval_pt_frame(m->r, &pt, tol)) ? 1 : 0;
        // A category that is none of the three shapes is not hit.
        return 0;
    }
    return forme_msg_proc(occ, gr::a("surf"), genre, message);
}

// Handles the messages of the title block class: it registers its two triggers once, draws and
// refits the block itself, and leaves the remainder to the common shape code.
int rg_cartouche_proc(const ii* occ, intptr_t* message)
{
    if (message[0] == MSG_TRIGGERS) {
        if (!g_cartouches_inscrits) {
            g_cartouches_inscrits = true;
            std::vector<const meta_attr*> modele;
            // The same five attributes that cartouche_dessiner shows; one added there must be
            // added here too, or its changes will not repaint the block.
            for (const char* n : {"nom", "createur", "version", "date_creation", "date_modif"})
                modele.push_back(dg::attr("represent", n));
            enregistrer(0x5008, &trig_cartouche_modele, {}, modele);
            enregistrer(0x5088, &trig_cartouche_fonte, {}, {dg::attr("fonte", "fonte")});
        }
        return 1;
    }
    if (message[0] == MSG_TRIGGERS_OTER) return 1;
    if (!occ) return 0;
    switch (message[0]) {
    case MSG_DETRUIRE:
        return 1;
    case MSG_DESSIN:
        cartouche_dessiner(reinterpret_cast<const msg_dessin*>(message), occ);
        return 1;
    case MSG_AJUSTER: {
        const auto* m = reinterpret_cast<const msg_ajuster*>(message);
        // The layout needs the fonts of a window record, so a message without one changes nothing.
        if (m->fen) cartouche_ajuster(m->fen, occ);
        return 1;
    }
    default:
        return forme_msg_proc(occ, gr::a("surf"), 5, message);
    }
}
