/*
** modeller/relational/connectors/branche_textes.cpp  --  where a branch line's texts stand
**
** Each end's connectivity box and label stand where the line leaves the
** end's symbol, kept clear of the end marks; the connector's label stands on
** the middle of the line.  The layout writes the texts' rectangles and
** nothing else, so it may run from triggers and after a notation change.
**
** Interface (connecteurs.h):  ligne_extremite_ajuster, branche_connecteur_dessiner
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"

#include <algorithm>

namespace {


/* Where segment p-q strictly crosses the side at coordinate `c` of axis x (vertical side) or y; the
** other coordinate, interpolated and truncated, must lie within [lo, hi].  The product of two
** spans of the plane needs 65 bits; the quotient, less than one span, fits again. */
bool croise(const point& p, const point& q, bool vertical, int32_t c, int32_t lo, int32_t hi, point* sortie)
{
    const int64_t a0 = vertical ? p.x : p.y, a1 = vertical ? q.x : q.y;
    // Strict on both sides: an endpoint lying on the side is no crossing, and a segment parallel
    // to the side fails too. The division below therefore never meets a1 equal to a0.
    if (!((a0 < c && c < a1) || (a1 < c && c < a0))) return false;
    const int64_t b0 = vertical ? p.y : p.x, b1 = vertical ? q.y : q.x;
    // Interpolated back from q. With p = (0,0), q = (100,50) and a vertical side at 40, b = 50 -
    // 50 * 60 / 100 = 20.
    const int64_t b = b1 - int64_t(__int128(b1 - b0) * (a1 - c) / (a1 - a0));
    if (b < lo || b > hi) return false;
    *sortie = vertical ? point{c, int32_t(b)} : point{int32_t(b), c};
    return true;
}

// The side whose line is closest to q is chosen, ties going to x1, x2, y1, then y2, and the other
// coordinate is clamped to the rectangle. For q = (10,50) in (0,0)-(100,100) the distances are 10,
// 90, 50 and 50, so the result is (0,50).
point projeter(const rect& r, const point& q)
{
    const int64_t dg = std::llabs(int64_t(q.x) - r.x1), dd = std::llabs(int64_t(q.x) - r.x2);
    const int64_t db = std::llabs(int64_t(q.y) - r.y1), dh = std::llabs(int64_t(q.y) - r.y2);
    const int64_t m = std::min({dg, dd, db, dh});
    const int32_t x = std::clamp(q.x, r.x1, r.x2), y = std::clamp(q.y, r.y1, r.y2);
    if (m == dg) return point{r.x1, y};
    if (m == dd) return point{r.x2, y};
    if (m == db) return point{x, r.y1};
    return point{x, r.y2};
}

}  // namespace

// On entry only the size of etiquette counts; it comes back centred on the anchor found. symbole
// comes back enlarged to contain it, so a later call with the same rectangle has to clear this
// text too. With fewer than two points the result is 0 and both rectangles are untouched.
int ligne_extremite_ajuster(const point* pts, int nb, int depuis_fin, rect* etiquette, rect* symbole)
{
    if (nb < 2) return 0;
    const int64_t w = int64_t(etiquette->x2) - etiquette->x1, h = int64_t(etiquette->y2) - etiquette->y1;
    // The symbol grown by half the text plus 200 on each side, so that a text centred on this
    // border stays 200 clear of the symbol. With symbole->x2 = 1000 and a text 400 wide, r.x2 is
    // 1400 and the text spans 1200 to 1600.
    const rect r{borne32(symbole->x1 - (w / 2 + 200)), borne32(symbole->y1 - (h / 2 + 200)), borne32(symbole->x2 + (w / 2 + 200)),
                 borne32(symbole->y2 + (h / 2 + 200))};
    point ancre{};
    bool trouve = false;
    __int128 meilleure = -1;
    // Segments are walked away from the chosen end, so the anchor is on the first segment that
    // crosses the border, even if the line comes back to it later.
    for (int k = 1; k < nb && !trouve; ++k) {
        const point& p = depuis_fin ? pts[nb - k] : pts[k - 1];
        const point& q = depuis_fin ? pts[nb - 1 - k] : pts[k];
        trouve = croise(p, q, true, r.x1, r.y1, r.y2, &ancre) || croise(p, q, false, r.y1, r.x1, r.x2, &ancre) ||
                 croise(p, q, true, r.x2, r.y1, r.y2, &ancre) || croise(p, q, false, r.y2, r.x1, r.x2, &ancre);
        if (trouve) break;
        /* Nothing crossed yet: the visited point nearest the border is kept as a fallback. */
        const point c = projeter(r, q);
        const int64_t dx = int64_t(c.x) - q.x, dy = int64_t(c.y) - q.y;
        const __int128 d2 = __int128(dx) * dx + __int128(dy) * dy;
        // A negative meilleure means no candidate yet. The strict comparison keeps the earlier
        // point when two are equally near.
        if (meilleure < 0 || d2 < meilleure) meilleure = d2, ancre = c;
    }
    *etiquette = rect{borne32(ancre.x - w / 2), borne32(ancre.y - h / 2), borne32(ancre.x - w / 2 + w), borne32(ancre.y - h / 2 + h)};
    *symbole = rect{std::min(symbole->x1, etiquette->x1), std::min(symbole->y1, etiquette->y1),
                    std::max(symbole->x2, etiquette->x2), std::max(symbole->y2, etiquette->y2)};
    return 1;
}

namespace {

// Gives a size as a rectangle at the origin. A graphic with a positive stored width supplies it;
// otherwise the text is measured.
rect mesurer_libelle(bd_base* base, fen_repres* f, const ii* libelle, const ii* g)
{
    rect r{};
    if (cn::surf_lire(base, g, &r) && r.x2 > r.x1) return rect{0, 0, borne32(int64_t(r.x2) - r.x1), borne32(int64_t(r.y2) - r.y1)};
    r = rect{};
    libelle_dessin d;
    d.libelle = libelle;
    d.f = f;
    d.r = &r;
    d.mode = LIBELLE_MESURER;
    libelle_texte_dessiner(&d);
    return rect{0, 0, r.x2 - r.x1, r.y2 - r.y1};
}

void ecrire(bd_base* base, const ii* g, rect r)
{
    r.x1 = borne32(int64_t(r.x1) - 27);
    r.x2 = borne32(int64_t(r.x2) + 27);
    cn::surf_ecrire(base, g, r);
}

}  // namespace

void branche_connecteur_dessiner(const ii* branche, fen_repres* f, int masque)
{
    bd_base* base = cn::base();
    if (!cn::existe(base, branche)) return;
    if (!f) {
        ii d{};
        cn::diagramme_de(base, branche, &d);
        f = cn::fen_de_diagramme(base, &d);
    }
    if (!f) return;
    // 31 selects both ends and the connector's label but sets neither 0x20 nor 0x40, so a default
    // run does not force the labels.
    if (masque == 0) masque = 31;
    ii s1{}, s2{};
    rect r1{}, r2{};
    if (!cn::lien(base, branche, cn::a("rg_connecteur", "le_choix_b1"), &s1) || !boite_rectangle_lire(base, &s1, &r1)) return;
    if (!cn::lien(base, branche, cn::a("rg_connecteur", "le_choix_b2"), &s2) || !boite_rectangle_lire(base, &s2, &r2)) return;
    const uint32_t style = cn::entier(base, branche, cn::a("rg_connecteur", "categorie"));
    const std::vector<point> pts = cn::points_traces(cn::points(base, branche, cn::a("rg_connecteur", "les_points")), style);
    if (pts.size() < 2) return;
    branche_contexte c{};
    branche_contexte_lire(base, branche, &c);
    int m1 = 0, m2 = 0;
    int32_t p1 = 0, p2 = 0;
    branche_bouts_longueurs(base, branche, f, &m1, &m2, &p1, &p2);
    auto elargir = [&](rect r, const ii& s, int marques, int32_t place) {
        // The end marks' own length comes first; without marks, a choice symbol still gets a
        // margin of 500 and other symbols none.
        const int32_t e = marques ? place : cn::numero_concept(base, &s) == TYPE_RG_CHOIX ? 500 : 0;
        return rect{r.x1 - e, r.y1 - e, r.x2 + e, r.y2 + e};
    };
    /* Each end's room grows with every text placed there, so the next one stands beyond it. */
    rect e1 = elargir(r1, s1, m1, p1), e2 = elargir(r2, s2, m2, p2);
    const notation n = fen_notation(f);
    const bool loin = n.mot[NOT_POS_T] == 1;
    ii diagramme{};
    cn::diagramme_de(base, branche, &diagramme);
    // Labels are laid out only under this condition or when 0x20 or 0x40 forces them; the
    // connectivity boxes depend on neither.
    const bool a = f->vue.valeurs[7] != 0 && bd_log_get_statut_avant_trig(base, &f->repres) != BD_STATUT_CREE;
    const bool force = (masque & 0x60) != 0;

    auto placer = [&](const ii& objet, const ii& g, rect taille, int depuis_fin) {
        if (ii_est_nul(&objet) || ii_est_nul(&g)) return;
        // Taken by reference: the adjustment enlarges e1 or e2 itself, which is what makes the
        // order of the calls below matter.
        rect& sym = depuis_fin ? e2 : e1;
        if (!ligne_extremite_ajuster(pts.data(), int(pts.size()), depuis_fin, &taille, &sym)) {
            const point m = cn::centre(r1);
            taille = rect{m.x, m.y, m.x, m.y};
        }
        ecrire(base, &g, taille);
    };
    auto boite = [&](int slot, int categorie, const ii& objet, int depuis_fin) {
        if (ii_est_nul(&c.id[slot])) return;
        rect t{};
        conn_boite_dessiner(&c.id[slot], categorie, &objet, f, &t, 0, 1);
        // An object's graphic sits six slots after it in c.id; the label code relies on the same
        // spacing.
        placer(c.id[slot], c.id[slot + 6], rect{0, 0, t.x2 - t.x1, t.y2 - t.y1}, depuis_fin);
    };
    auto libelle = [&](int slot, int depuis_fin) {
        const ii& l = c.id[slot];
        const ii& g = c.id[slot + 6];
        if (ii_est_nul(&l) || !(a || force)) return;
        // With 0x20 the text is measured again and its graphic resized about its present centre.
        // It is not moved along the line, and the end's room does not grow.
        if (masque & 0x20) {
            rect t{};
            libelle_dessin d;
            d.libelle = &l;
            d.f = f;
            d.r = &t;
            d.mode = LIBELLE_MESURER;
            libelle_texte_dessiner(&d);
            rect avant{};
            cn::surf_lire(base, &g, &avant);
            cn::surf_ecrire(base, &g, cn::centre_sur(cn::centre(avant), int64_t(t.x2) - t.x1, int64_t(t.y2) - t.y1));
            return;
        }
        placer(l, g, mesurer_libelle(base, f, &l, &g), depuis_fin);
    };

    // When loin holds, the boxes swap ends. Box 2 must then be placed before label 1, which shares
    // the first end and has to stand beyond it.
    if ((masque & 0x08) && loin) boite(BC_BOITE_2, 1, c.id[BC_DIR_2], 0);
    if (masque & 0x02) {
        boite(BC_BOITE_1, 0, c.id[BC_DIR_1], loin ? 1 : 0);
        libelle(BC_LIB_1, 0);
    }
    if ((masque & 0x04) && (a || force) && !ii_est_nul(&c.id[BC_LIB_CONN])) {
        const ii& g = c.id[BC_G_LIB_CONN];
        if (masque & 0x20) {
            libelle(BC_LIB_CONN, 0);
        } else {
            // This label stands away from the ends, so it neither uses nor enlarges e1 and e2.
            rect t = mesurer_libelle(base, f, &c.id[BC_LIB_CONN], &g);
            ligne_milieu_trouver(pts.data(), int32_t(pts.size()), &t);
            ecrire(base, &g, t);
        }
    }
    if (masque & 0x08) {
        if (!loin) boite(BC_BOITE_2, 1, c.id[BC_DIR_2], 1);
        libelle(BC_LIB_2, 1);
    }
}
