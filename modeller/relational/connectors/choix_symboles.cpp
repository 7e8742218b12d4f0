/*
** modeller/relational/connectors/choix_symboles.cpp  --  choice and specialization symbols and their lines
**
** A symbol is a diamond (choice) or a triangle (specialization) joined to a
** box of its table by a choice line that starts at the shape's vertex
** nearest to the box; the branch lines of the choice's directions end on it.
**
** Interface (connecteurs.h):  zoq_obj_rg_choix, zoq_obj_rg_lign_choix, choix_symbole_rect,
**     choix_symbole_creer, ligne_choix_creer, ligne_choix_dessiner;  connecteurs_triggers_branches
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/port.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

// Shorthands for attribute handles of the three components used here. trig_points compares a
// handle from al() with the trigger's attribute by pointer, so a lookup has to give the same
// pointer for the same name.
const meta_attr* as(const char* nom) { return cn::a("rg_choix", nom); }
const meta_attr* al(const char* nom) { return cn::a("rg_lign_choix", nom); }
const meta_attr* ag(const char* nom) { return cn::a("rep_graphique", nom); }

// A symbol without a le_choix link answers false, so it is drawn and hit-tested as a diamond.
bool symbole_spec(bd_base* base, const ii* symbole)
{
    ii c{};
    return cn::lien(base, symbole, as("le_choix"), &c) && cn::vrai(base, &c, cn::a("choix", "est_spec"));
}

// Fills `pts` with a closed outline and returns its length, the repeated first vertex included: 4
// for the triangle, 5 for the diamond. The shape is known only at run time, so callers pass an
// array of 5.
int contour(const rect& r, bool spec, point* pts) { return spec ? triangle_points(r, pts) : losange_points(r, pts); }

/* The vertex nearest to the reference point (the closing vertex counted once; the first wins a tie). */
point sommet_le_plus_proche(const point& ref, const point* pts, int nb)
{
    point m = pts[0];
    // -1 means no vertex has been measured yet. The squares need more than 64 bits: the difference
    // of two 32-bit coordinates can take 33 bits, and its square 66.
    __int128 meilleur = -1;
    for (int i = 0; i < nb - 1; ++i) {
        const __int128 d2 = cn::distance2(pts[i], ref);
        if (meilleur < 0 || d2 < meilleur) meilleur = d2, m = pts[i];
    }
    return m;
}

// Even-odd test: counts the outline's edges that cross the horizontal through `p` to its right, an
// odd count being inside. In the triangle (500,500), (1000,0), (0,0), the point (500,250) has one
// edge to its right at x = 750 and one to its left at x = 250, so it is inside.
bool dedans(const point* pts, int nb, const point& p)
{
    bool in = false;
    for (int i = 0, j = nb - 1; i < nb; j = i++) {
        // One end must be strictly above `p` and the other not. A vertex level with `p` is thus
        // not counted twice, and a horizontal edge is skipped, which keeps the division below from
        // dividing by zero. The pair made by the closing vertex and the first one has no length
        // and drops out the same way.
        if ((pts[i].y > p.y) != (pts[j].y > p.y)) {
            const double x = double(pts[j].x - pts[i].x) * (p.y - pts[i].y) / double(pts[j].y - pts[i].y) + pts[i].x;
            if (p.x < x) in = !in;
        }
    }
    return in;
}

// Completes a symbol with what it lacks: a label, then a line to a box of its table. The label
// comes first because the steps for the line give up when there is no rectangle, diagram or box,
// and the symbol must still have its label then.
void trig_symbole_ajoute(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* s = t->occurrence;
    if (!cn::existe(base, s)) return;
    ii choix{}, l{}, ligne{}, diagramme{}, table{};
    cn::lien(base, s, as("le_choix"), &choix);
    const bool spec = cn::vrai(base, &choix, cn::a("choix", "est_spec"));
    // An existing label is kept; the link is tested first so that a symbol created with its label
    // does not get a second one.
    if (!cn::lien(base, s, as("le_rg_libelle"), &l)) libelle_creer(&l, spec ? LIBELLE_SPECIALISATION : LIBELLE_CHOIX, &choix, s);
    if (cn::lien(base, s, as("le_rg_lign_choix"), &ligne)) return;
    rect r{};
    if (!boite_rectangle_lire(base, s, &r) || !cn::diagramme_de(base, s, &diagramme)) return;
    cn::lien(base, &choix, cn::a("choix", "le_table"), &table);
    // The middle of the top edge is a vertex of both shapes, so it can serve as the line's start
    // and as the reference for the box search without knowing which shape is drawn.
    const point haut{cn::centre(r).x, r.y2};
    ii boite{};
    // With no box of the table to join, the symbol stays without a line.
    if (!cn::boite_trouver(base, &table, &diagramme, &haut, &boite, true)) return;
    rect rb{};
    boite_rectangle_lire(base, &boite, &rb);
    const point pts[2] = {haut, cn::centre(rb)};
    ligne_choix_creer(base, &ligne, s, &boite, pts, 2, 0);
}

// Completes a choice line in dependency order: its points, its style, the rectangle computed from
// the points, then its connectivity text box, which is laid out from the line.
void trig_ligne_ajoutee(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* l = t->occurrence;
    if (!cn::existe(base, l)) return;
    ii s{}, b{}, choix{}, boite{};
    cn::lien(base, l, al("le_rg_choix"), &s);
    cn::lien(base, l, al("le_rg_table"), &b);
    cn::lien(base, &s, as("le_choix"), &choix);
    const bool spec = cn::vrai(base, &choix, cn::a("choix", "est_spec"));
    rect rs{}, rb{};
    // Points are computed just for a line that has none, so those given by its creator are kept.
    // Both rectangles are needed: one gives the start vertex, the other the end.
    if (cpt::est_nul(base, l, al("les_points")) && boite_rectangle_lire(base, &s, &rs) && boite_rectangle_lire(base, &b, &rb)) {
        point c[5];
        const int n = contour(rs, spec, c);
        const point fin = cn::centre(rb);
        // For a diamond in (0,0)-(1000,1000) and a box centred on (500,3000), the squared
        // distances are 4,000,000 from the top, 6,500,000 from each side and 9,000,000 from the
        // bottom, so the line starts at (500,1000).
        cn::points_poser(base, l, al("les_points"), {sommet_le_plus_proche(fin, c, n), fin});
    }
    // Style 0 is neither the right-angled style (1) nor the curve (2); a style already set is left
    // as it is.
    cpt::ecrire_si_nul(base, l, al("categorie"), 0);
    ligne_rect_maj(base, l, al("les_points"), al("le_rep_graphique"), ag("surf"));
    // The box's category repeats the symbol's kind, 4 for a specialization and 3 for a choice. The
    // box's own trigger and its display filter read it to know that it belongs to a choice line.
    if (!cn::lien(base, l, al("le_rg_conn"), &boite)) conn_boite_creer(&boite, spec ? 4 : 3, &choix, l);
}

/* A graphic occurrence's rectangle now and before the transaction (the same when it did not change). */
bool surf_paire(bd_base* base, const ii* g, rect* maintenant, rect* avant)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, g, ag("surf"), &v);
    // A null rectangle gives false and leaves both outputs untouched, so callers must test the
    // result before using them.
    const bool ok = !(v.flags & BD_VAL_NUL);
    if (ok) {
        *maintenant = dg::rect_de(v);
        *avant = *maintenant;
        if ((v.flags & BD_VAL_CHANGE) && !(v.flags & BD_VAL_ANCIEN_NUL)) {
            bd_valeur ancien{};
            ancien.type = v.type;
            // The log holds the old value as raw bytes. They are copied into a value of the same
            // type so that rect_de decodes the old rectangle exactly as it does the current one.
            std::memcpy(bd_val(&ancien), bd_val_ancien(&v), v.type->longueur);
            *avant = dg::rect_de(ancien);
        }
    }
    bd_log_liberer(base->ctx, &v);
    return ok;
}

/* The last point of a line as it was before the transaction (the one now when it had none).
** Mapped from the box's rectangle before the transaction, it gives the same answer however
** often the box's rectangle changes in one transaction. */
point dernier_point_avant(bd_base* base, const ii* l, const point& maintenant)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, l, al("les_points"), &v);
    point p = maintenant;
    if ((v.flags & BD_VAL_CHANGE) && !(v.flags & BD_VAL_ANCIEN_NUL)) {
        // The attribute's stored value is a memory handle, not the points themselves, so the old
        // bytes give the handle of the old block. It is copied out with memcpy because the buffer
        // is plain bytes.
        hmem h = 0;
        std::memcpy(&h, bd_val_ancien(&v), sizeof h);
        // The block's size gives the number of points. A null or invalid handle, or a block too
        // small for one point, gives 0 and the caller's current point is returned.
        const size_t n = h && mm_est_valide(h) ? mm_get_size(base->ctx, h) / sizeof(point) : 0;
        if (n) p = static_cast<const point*>(mm_ptr(base->ctx, h))[n - 1];
    }
    // The point has been copied into `p` by now; the old block must not be read after the value is
    // released.
    bd_log_liberer(base->ctx, &v);
    return p;
}

/* A choice line's end follows what it is on, whose rectangle went from `avant` to `maintenant`:
** the first point takes the symbol's vertex nearest to the line's second point; the last point
** keeps its place in the box, mapped from the old rectangle to the new and kept inside it.
** (The windows keep no setting that would tie line ends to box centres.) */
void ligne_choix_extremite_suivre(bd_base* base, const ii* l, int fin, const rect& avant, const rect& maintenant)
{
    std::vector<point> pts = cn::points(base, l, al("les_points"));
    // With fewer than two points there is no second point to aim the start at, and no separate end
    // to move.
    if (pts.size() < 2) return;
    const std::vector<point> lus = pts;
    if (fin == 0) {
        ii s{};
        cn::lien(base, l, al("le_rg_choix"), &s);
        point c[5];
        const int nb = contour(maintenant, symbole_spec(base, &s), c);
        // The reference is the second point, not the box, so on a line with bends the start faces
        // the first bend.
        pts.front() = sommet_le_plus_proche(pts[1], c, nb);
    } else {
        // Starting from the point before the transaction avoids adding a move twice. If a box goes
        // right by 2000 and then by 1000, the second run maps by 3000 in all: an old x of 250
        // gives 3250, where the already moved 2250 would give 5250.
        point p = dernier_point_avant(base, l, pts.back());
        point_changer_repere(&p, &avant, &maintenant);
        // A point that lay outside the old rectangle would map outside the new one; this brings it
        // back in.
        pt_fit(&p, &maintenant);
        pts.back() = p;
    }
    // Writing unchanged points would set off the triggers on les_points for nothing.
    if (pts != lus) cn::points_poser(base, l, al("les_points"), pts);
}

/* A symbol or a box moved: the choice lines' ends follow it. */
void trig_surf(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* g = t->occurrence;
    ii role{};
    // The trigger is registered on the rectangle of graphics of any kind. The role, the object the
    // graphic stands for, tells whether this one is a symbol or a box; the others are left alone.
    if (!cn::existe(base, g) || !cn::lien(base, g, ag("le_role"), &role)) return;
    const uint32_t n = cn::numero_concept(base, &role);
    rect r{}, r0{};
    if ((n != TYPE_RG_CHOIX && n != TYPE_RG_TABLE) || !surf_paire(base, g, &r, &r0)) return;
    if (n == TYPE_RG_CHOIX) {
        // 31 has neither the 0x20 nor the 0x40 bit, so the label follows the symbol only where the
        // window's setting asks for it.
        symbole_choix_libelle_placer(&role, nullptr, 31);
        ii l{};
        if (cn::lien(base, &role, as("le_rg_lign_choix"), &l)) ligne_choix_extremite_suivre(base, &l, 0, r0, r);
        return;
    }
    // A box can carry several choice lines, unlike a symbol, which has a single link to its line;
    // each one has its last point moved.
    for (const ii& l : cn::membres(base, &role, cn::a("rg_table", "les_rg_lign_choix")))
        ligne_choix_extremite_suivre(base, &l, 1, r0, r);
}

/* A choice line given another style: a right-angled one gets its corners. */
void trig_style(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* l = t->occurrence;
    if (!cn::existe(base, l)) return;
    bool nul = false;
    // Called for `nul` alone: an old style that was null means the line is getting its first
    // style, not changing from one to another, and its points are left as given.
    cpt::entier_ancien(base, l, al("categorie"), &nul);
    if (nul || cn::entier(base, l, al("categorie")) != 1) return;
    std::vector<point> pts = cn::points(base, l, al("les_points"));
    // One more slot is needed below, so a line already at POINTS_MAX is left as it is.
    if (pts.size() < 2 || pts.size() >= size_t(POINTS_MAX)) return;
    // Gives points_inserer a spare slot to work in. The count passed leaves it out: a line of 2
    // points becomes an array of 3 with a count of 2.
    pts.push_back(pts.back());
    ii d{};
    cn::diagramme_de(base, l, &d);
    fen_repres* f = cn::fen_de_diagramme(base, &d);
    // The margin comes from the diagram's window; without a window, 100 by 100 stands in.
    const point marge = f ? f->marge : point{100, 100};
    const int32_t nb = points_inserer(pts.data(), int32_t(pts.size()) - 1, &marge, LIGNE_DROITE);
    // Drops the slots that were not used. The floor of 2 keeps both ends of the line whatever
    // count comes back.
    pts.resize(size_t(std::max<int32_t>(2, nb)));
    cn::points_poser(base, l, al("les_points"), pts);
}

/* The line moved to another box of its table: its last point goes from the old box onto the new,
** at the same place in it (the new box's centre when the old one is gone). */
void trig_boite(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* l = t->occurrence;
    ii b{}, ancienne{}, g{};
    rect r{};
    if (!cn::existe(base, l) || !cn::lien(base, l, al("le_rg_table"), &b) || !boite_rectangle_lire(base, &b, &r)) return;
    rect avant{}, inutile{};
    // The old box's rectangle is taken as it was before the transaction, because the last point
    // mapped from it is also the one before the transaction; mixing the two moments would shift
    // the end when the old box moved as well. Its current rectangle is read but not needed.
    if (cpt::lien_ancien(base, l, al("le_rg_table"), &ancienne) && cn::existe(base, &ancienne) &&
        cn::graphique(base, &ancienne, &g) && surf_paire(base, &g, &inutile, &avant)) {
        ligne_choix_extremite_suivre(base, l, 1, avant, r);
        return;
    }
    std::vector<point> pts = cn::points(base, l, al("les_points"));
    // Nothing is written when the end is already at the centre.
    if (pts.size() < 2 || pts.back() == cn::centre(r)) return;
    pts.back() = cn::centre(r);
    cn::points_poser(base, l, al("les_points"), pts);
}

void trig_repeindre(trig_appel* t)
{
    ii g{};
    if (cn::existe(t->base, t->occurrence) && cn::graphique(t->base, t->occurrence, &g)) cn::repeindre(t->base, &g);
}

// Keeps what derives from the points in step with them: bends first, then the line's rectangle,
// then the place of its text box. The rectangle must come after the bends, as it is computed from
// the stored points.
void trig_points(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cn::existe(base, t->occurrence)) return;
    /* The bends follow a symbol and a box moved together; the ends stay on the vertex and the box they follow. */
    if (t->statut == BD_STATUT_MODIFIE && t->attribut == al("les_points")) {
        // The stored style is turned into the line routines' own flag: 1 is right-angled, 2 is a
        // curve, and another value gives 0.
        const uint32_t style = cn::entier(base, t->occurrence, al("categorie"));
        ligne_points_translater(t, al("les_points"), style == 1 ? LIGNE_DROITE : style == 2 ? LIGNE_COURBE : 0, 1, nullptr, nullptr);
    }
    ligne_rect_maj(base, t->occurrence, al("les_points"), al("le_rep_graphique"), ag("surf"));
    // On a creation the text box is placed by its own creation trigger instead.
    if (t->statut == BD_STATUT_MODIFIE) ligne_choix_dessiner(t->occurrence, nullptr);
}

// Shades or unshades a symbol together with its label, its line and the line's text box, so that
// no part of the group stays visible alone. Shading also deselects, and unshading selects.
void groupe_ombrer(bd_base* base, const ii* s, bool ombrer)
{
    std::vector<ii> objets{*s};
    ii l{}, ligne{}, boite{};
    if (cn::lien(base, s, as("le_rg_libelle"), &l)) objets.push_back(l);
    if (cn::lien(base, s, as("le_rg_lign_choix"), &ligne)) {
        objets.push_back(ligne);
        if (cn::lien(base, &ligne, al("le_rg_conn"), &boite)) objets.push_back(boite);
    }
    for (const ii& o : objets) {
        ii g{};
        // An object without a graphic has no flags to write; the rest of the group is still
        // treated.
        if (!cn::graphique(base, &o, &g)) continue;
        cpt::ecrire_entier(base, &g, ag("est_cache"), ombrer ? 1 : 0);
        cpt::ecrire_entier(base, &g, ag("est_select"), ombrer ? 0 : 1);
    }
    // Branch lines can be attached to the symbol by either end, so both lists are gone through.
    // They get the message rather than a direct write, and their own procedure decides what goes
    // with them; 106 is the reverse of MSG_CACHER.
    for (const char* bout : {"les_rg_connecteur_b1", "les_rg_connecteur_b2"})
        for (const ii& b : cn::membres(base, s, as(bout))) {
            intptr_t m[4] = {ombrer ? MSG_CACHER : 106, 0, 0, 0};
            zoq_obj_rg_connecteur(&b, m);
        }
}

/* Show Labels: the label or text box is selected and unshaded where the window shows it. */
void montrer_si_affiche(bd_base* base, const ii* objet, fen_repres* f)
{
    ii g{};
    // Without a window the display test is skipped and the object is selected and unshaded.
    if (!cn::graphique(base, objet, &g) || (f && !objet_est_affiche(base, &g, f))) return;
    cpt::ecrire_entier(base, &g, ag("est_select"), 1);
    cpt::ecrire_entier(base, &g, ag("est_cache"), 0);
}

// The window given wins, otherwise that of the occurrence's diagram. The result can be null, which
// montrer_si_affiche accepts.
fen_repres* fen_de(bd_base* base, const ii* occ, fen_repres* f)
{
    if (f) return f;
    ii d{};
    return cn::diagramme_de(base, occ, &d) ? cn::fen_de_diagramme(base, &d) : nullptr;
}

}  // namespace

// The apex is at the top, y2, and the base at y1. The first vertex is repeated to close the
// outline, so `pts` must hold 4 points.
int triangle_points(const rect& r, point* pts)
{
    // The sum is made in 64 bits: two coordinates of 2,000,000,000 add up to more than 32 bits can
    // hold, although their middle fits.
    const int32_t mx = int32_t((int64_t(r.x1) + r.x2) / 2);
    pts[0] = {mx, r.y2}, pts[1] = {r.x2, r.y1}, pts[2] = {r.x1, r.y1}, pts[3] = {mx, r.y2};
    return 4;
}

// Goes round from the top vertex and comes back to it; `pts` must hold 5 points.
int losange_points(const rect& r, point* pts)
{
    const int32_t mx = int32_t((int64_t(r.x1) + r.x2) / 2), my = int32_t((int64_t(r.y1) + r.y2) / 2);
    pts[0] = {mx, r.y2}, pts[1] = {r.x2, my}, pts[2] = {mx, r.y1}, pts[3] = {r.x1, my}, pts[4] = {mx, r.y2};
    return 5;
}

// The standard size: 1000 by 1000 for a choice, 1000 wide by 500 high for a specialization.
// Creation and fit both use it, so a fitted symbol gets back the size it was created with.
rect choix_symbole_rect(const point& c, int specialisation)
{
    return cn::centre_sur(c, 1000, specialisation ? 500 : 1000);
}

// Creates the occurrence, then its graphic, then its links. trig_symbole_ajoute needs the
// rectangle to find a box and the le_choix link to pick the label's kind and the table, so neither
// may be left out. Without a point the symbol is centred on the origin. No transaction is opened
// here.
void choix_symbole_creer(bd_base* base, const ii* choix, int specialisation, const ii* representation,
                         const ii* diagramme, const point* pt, ii* symbole)
{
    bdut_add(base, symbole, cn::c("rg_choix"));
    ii g{};
    cn::graphique_creer(base, representation, diagramme, symbole, TYPE_RG_CHOIX,
                        choix_symbole_rect(pt ? *pt : point{0, 0}, specialisation), &g);
    cpt::ecrire_lien(base, symbole, as("le_repres_velq"), representation);
    cpt::ecrire_lien(base, symbole, as("le_choix"), choix);
}

// The representation and the diagram are read from the symbol, so the line lands in the same
// diagram and the symbol must be complete first. `pts` must hold `nb` points; they are copied, and
// they also give the graphic's first rectangle.
void ligne_choix_creer(bd_base* base, ii* ligne, const ii* symbole, const ii* boite, const point* pts, int32_t nb,
                       uint32_t style)
{
    ii representation{}, diagramme{}, g{};
    cn::lien(base, symbole, as("le_repres_velq"), &representation);
    cn::diagramme_de(base, symbole, &diagramme);
    bdut_add(base, ligne, cn::c("rg_lign_choix"));
    cn::graphique_creer(base, &representation, &diagramme, ligne, TYPE_RG_LIGN_CHOIX, points_rect(pts, nb), &g);
    cpt::ecrire_lien(base, ligne, al("le_repres_velq"), &representation);
    cn::points_poser(base, ligne, al("les_points"), std::vector<point>(pts, pts + nb));
    cpt::ecrire_entier(base, ligne, al("categorie"), style);
    cpt::ecrire_lien(base, ligne, al("le_rg_table"), boite);
    cpt::ecrire_lien(base, ligne, al("le_rg_choix"), symbole);
}

// Lays out the line's connectivity text: measures it and writes the box's rectangle beside the
// symbol. The line itself is not drawn here. Returns 0 in all cases, including when the window,
// the symbol or the box is missing.
int ligne_choix_dessiner(const ii* ligne, fen_repres* f)
{
    bd_base* base = cn::base();
    if (!cn::existe(base, ligne)) return 0;
    if (!f) {
        ii d{};
        cn::diagramme_de(base, ligne, &d);
        f = cn::fen_de_diagramme(base, &d);
    }
    ii s{}, boite{}, g{}, choix{};
    rect rs{};
    if (!f || !cn::lien(base, ligne, al("le_rg_choix"), &s) || !boite_rectangle_lire(base, &s, &rs)) return 0;
    if (!cn::lien(base, ligne, al("le_rg_conn"), &boite) || !cn::graphique(base, &boite, &g)) return 0;
    cn::lien(base, &s, as("le_choix"), &choix);
    // The points as traced for the style, not the stored ones, decide where the text goes.
    const std::vector<point> pts =
        cn::points_traces(cn::points(base, ligne, al("les_points")), cn::entier(base, ligne, al("categorie")));
    rect t{};
    // Mode 1 measures without drawing, and a null port means the window's own.
    conn_boite_dessiner(&boite, symbole_spec(base, &s) ? 4 : 3, &choix, f, &t, 0, 1);
    // Just the size matters here: the rectangle starts at the origin and is then moved to the
    // line's end 0, at the symbol.
    rect e{0, 0, borne32(int64_t(t.x2) - t.x1), borne32(int64_t(t.y2) - t.y1)};
    // When no place is found, the box shrinks to a point at the symbol's centre.
    if (!ligne_extremite_ajuster(pts.data(), int(pts.size()), 0, &e, &rs)) {
        const point c = cn::centre(rs);
        e = rect{c.x, c.y, c.x, c.y};
    }
    cn::surf_ecrire(base, &g, e);
    return 0;
}

// Places the label and returns 1 when its rectangle was written. Bit 0x20 of the mask keeps the
// label's centre and refits its size; bit 0x40 forces the place beside the symbol. So 63 refits in
// place, 95 puts it back beside the symbol, and 31, with neither bit, moves it there if the
// window's setting allows.
int symbole_choix_libelle_placer(const ii* symbole, fen_repres* f, int masque)
{
    bd_base* base = cn::base();
    ii l{}, g{};
    rect rs{};
    if (!cn::existe(base, symbole) || !boite_rectangle_lire(base, symbole, &rs)) return 0;
    if (!cn::lien(base, symbole, as("le_rg_libelle"), &l) || !cn::graphique(base, &l, &g)) return 0;
    if (!f) {
        ii d{};
        cn::diagramme_de(base, symbole, &d);
        f = cn::fen_de_diagramme(base, &d);
    }
    if (!f) return 0;
    // The automatic move also waits until the representation is no longer one created in this
    // transaction.
    const bool a = f->vue.valeurs[7] != 0 && bd_log_get_statut_avant_trig(base, &f->repres) != BD_STATUT_CREE;
    if (!a && !(masque & 0x60)) return 0;
    rect t{};
    libelle_dessin d;
    d.libelle = &l;
    d.f = f;
    d.r = &t;
    d.mode = LIBELLE_MESURER;
    libelle_texte_dessiner(&d);
    const int64_t w = int64_t(t.x2) - t.x1, h = int64_t(t.y2) - t.y1;
    rect r{};
    if (masque & 0x20) {
        rect avant{};
        cn::surf_lire(base, &g, &avant);
        r = cn::centre_sur(cn::centre(avant), w, h);
    } else {
        // To the right with a gap of 250, tops level. A symbol ending at x2 = 1000, y2 = 1000 with
        // a text of 600 by 200 gives (1250,800)-(1850,1000).
        r = rect{borne32(int64_t(rs.x2) + 250), borne32(rs.y2 - h), borne32(int64_t(rs.x2) + 250 + w), rs.y2};
    }
    cn::surf_ecrire(base, &g, r);
    return 1;
}

// A change of style is watched by three triggers: trig_points for the rectangle and the text,
// trig_style for the corners, trig_repeindre for the repaint.
void connecteurs_triggers_branches()
{
    cpt::trig_enregistrer(0xA081, &trig_symbole_ajoute, {"rg_choix"});
    cpt::trig_enregistrer(0xA081, &trig_ligne_ajoutee, {"rg_lign_choix"});
    cpt::trig_enregistrer(0x5088, &trig_surf, {}, {"rep_graphique.surf"});
    cpt::trig_enregistrer(0x5288, &trig_points, {}, {"rg_lign_choix.les_points", "rg_lign_choix.categorie"});
    cpt::trig_enregistrer(0x5088, &trig_style, {}, {"rg_lign_choix.categorie"});
    cpt::trig_enregistrer(0x5088, &trig_boite, {}, {"rg_lign_choix.le_rg_table"});
    cpt::trig_enregistrer(0x5008, &trig_repeindre, {}, {"rg_lign_choix.les_points", "rg_lign_choix.categorie"});
}

// Answers the messages sent to a symbol. What concerns the choice itself is passed on to the
// choice, and what is not handled here goes to the general procedure for rectangular shapes.
int zoq_obj_rg_choix(const ii* occ, intptr_t* message)
{
    bd_base* base = cn::base();
    switch (message[0]) {
    case 1:
        connecteurs_triggers_branches();
        return 1;
    case 2:
    case 32:
        return 1;
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        if (!occ || !m->r) return 1;
        point c[5];
        const bool spec = symbole_spec(base, occ);
        const int n = contour(*m->r, spec, c);
        // Colours and pen are set between the push and the pop so that they do not reach the next
        // object drawn.
        g_push(m->port);
        if (m->coul_bgd) g_set_bgnd_couleur(m->port, m->coul_bgd);
        if (m->coul) g_set_fgnd_couleur(m->port, m->coul);
        if (m->evidence && *m->evidence) g_set_pen_size(m->port, 81);
        // The fill comes first, or it would cover the inner half of the outline.
        poly_fill(m->port, c, n);
        poly_line(m->port, c, n);
        // A choice diamond is crossed by a horizontal line at mid-height; the triangle has none.
        if (!spec) {
            const int32_t my = int32_t((int64_t(m->r->y1) + m->r->y2) / 2);
            move_abs(m->port, m->r->x1, my);
            line_abs(m->port, m->r->x2, my);
        }
        g_pop(m->port);
        return 1;
    }
    case MSG_TEST_POINT: {
        const auto* m = reinterpret_cast<const msg_test_point*>(message);
        if (!occ || !m->r) return 0;
        point c[5];
        const int n = contour(*m->r, symbole_spec(base, occ), c);
        // Tested on the outline, so a click in a corner of the rectangle, outside the diamond,
        // misses the symbol.
        return dedans(c, n, point{m->x, m->y}) ? 1 : 0;
    }
    case 9:
    case 10:
    case 13: {
        ii c{};
        if (occ && cn::lien(base, occ, as("le_choix"), &c)) zoq_obj_choix(&c, message);
        return 1;
    }
    case MSG_AJUSTER:
    case 101: {
        ii g{};
        rect r{};
        // Gives the symbol its standard size again around its present centre. The label is placed
        // in the same transaction, after the symbol's new rectangle.
        if (occ && cn::graphique(base, occ, &g) && cn::surf_lire(base, &g, &r))
            dg::transaction(base, nullptr, [&] {
                cn::surf_ecrire(base, &g, choix_symbole_rect(cn::centre(r), symbole_spec(base, occ)));
                /* Fit takes the label along; the command that fits symbols only leaves it. */
                if (message[0] == MSG_AJUSTER) symbole_choix_libelle_placer(occ, nullptr, 63);
            });
        return 1;
    }
    case 102: {
        ii l{};
        if (occ && cn::lien(base, occ, as("le_rg_libelle"), &l))
            montrer_si_affiche(base, &l, fen_de(base, occ, reinterpret_cast<const msg_ajuster*>(message)->fen));
        return 1;
    }
    case 22:
        if (occ) symbole_choix_libelle_placer(occ, nullptr, 95);
        return 1;
    case 100:
        if (occ) symbole_choix_libelle_placer(occ, nullptr, 63);
        return 1;
    case MSG_CACHER:
        if (occ) groupe_ombrer(base, occ, true);
        return 1;
    case 106:
        if (occ) groupe_ombrer(base, occ, false);
        return 1;
    case MSG_DETRUIRE: {
        ii c{};
        if (!occ || !cn::lien(base, occ, as("le_choix"), &c)) return 1;
        // While the choice has other symbols, it is kept and the answer is 1. For the last symbol
        // the choice itself is destroyed and the answer is 0.
        if (cn::membres(base, &c, cn::a("choix", "les_rg_choix")).size() > 1) return 1;
        bdut_detruire(base, &c);
        return 0;
    }
    default:
        return occ ? forme_msg_proc(occ, ag("surf"), FORME_RECT, message) : 0;
    }
}

// Answers the messages sent to a choice line. The line has no life apart from its symbol, so
// opening, shading and deletion are passed on to the symbol; the points and handles are treated
// here.
int zoq_obj_rg_lign_choix(const ii* occ, intptr_t* message)
{
    bd_base* base = cn::base();
    ii s{};
    if (occ) cn::lien(base, occ, al("le_rg_choix"), &s);
    switch (message[0]) {
    case 1:
    case 2:
    case 32:
        return 1;
    case MSG_REDRESSER: {
        std::vector<point> pts = cn::points(base, occ, al("les_points"));
        // Straightening keeps the two ends: a line of 5 points becomes one of 2. A line without
        // bends is not written.
        if (pts.size() > 2) {
            pts = {pts.front(), pts.back()};
            dg::transaction(base, nullptr, [&] { cn::points_poser(base, occ, al("les_points"), pts); });
        }
        return 1;
    }
    case MSG_AJUSTER:
    case 22:
    case 100:
        if (occ) ligne_choix_dessiner(occ, nullptr);
        return 1;
    case 9:
    case 10:
    case 13:
        if (!ii_est_nul(&s)) zoq_obj_rg_choix(&s, message);
        return 1;
    case MSG_CACHER:
    case 106:
        if (!ii_est_nul(&s)) zoq_obj_rg_choix(&s, message);
        return 1;
    case MSG_DETRUIRE:
        // The symbol decides whether the choice goes too; its answer is dropped and the line's is
        // 0 either way.
        if (!ii_est_nul(&s)) zoq_obj_rg_choix(&s, message);
        return 0;
    case 102: {
        ii boite{};
        if (occ && cn::lien(base, occ, al("le_rg_conn"), &boite))
            montrer_si_affiche(base, &boite, fen_de(base, occ, reinterpret_cast<const msg_ajuster*>(message)->fen));
        return 1;
    }
    case MSG_POIGNEE: {
        /* An end is dragged inside what it is on, short of its edges, so that it stays on it. */
        auto* m = reinterpret_cast<msg_test_poignee*>(message);
        // Index of the last point. It is 0 or less when there is no line to drag, which switches
        // off the limits below.
        const int32_t dernier = occ ? int32_t(cn::points(base, occ, al("les_points")).size()) - 1 : 0;
        ii bout{};
        rect r{};
        // Handle 0 or below is the end on the symbol, the last one or above the end on the box.
        // The handles between them are bends and get no limit.
        if (dernier > 0 && (m->poignee <= 0 || m->poignee >= dernier) &&
            (m->poignee <= 0 ? !ii_est_nul(&s) && boite_rectangle_lire(base, &s, &r)
                             : cn::lien(base, occ, al("le_rg_table"), &bout) && boite_rectangle_lire(base, &bout, &r))) {
            rect_inset(&r, 100, 100);
            m->dessin = r;
        }
        [[fallthrough]];
    }
    default: {
        if (!occ) return 0;
        /* The windows keep no setting that ties line ends to symbol centres: the ends are handles too. */
        const uint32_t style = cn::entier(base, occ, al("categorie"));
        return ligne_msg_proc(occ, al("les_points"), style == 1 ? LIGNE_DROITE : style == 2 ? LIGNE_COURBE : 0, message);
    }
    }
}
