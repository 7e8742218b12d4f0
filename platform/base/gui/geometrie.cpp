/*
** platform/base/gui/geometrie.cpp  --  hit tests, smooth curves and handles, in drawing units
**
** Pure geometry on 32-bit drawing units computed in doubles; a diagram
** tests a few hundred objects a click, so nothing here is cached.
**
** Interface (port.h):  line_pt_in, oval_pt_in, rect_pt_frame, oval_pt_frame,
**                      poly_line_smooth, graf_spline, poly_line_smooth_pt_in,
**                      g_centrer_poignee, mul_facteur, calculer_axe,
**                      poly_line_seg_intersect
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/mm.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace gui {
namespace {

constexpr int PRECISION_DEFAUT = 16;

// Projects p on the line and clamps t to the segment, so past an end the distance is to that end:
// from (0,0)-(10,0), point (13,4) gives t = 1 and 5. A zero-length segment measures to a.
double distance_segment(double ax, double ay, double bx, double by, double px, double py)
{
    double dx = bx - ax, dy = by - ay;
    double l2 = dx * dx + dy * dy;
    double t = l2 == 0 ? 0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

/* Catmull-Rom: the curve passes through every control point. */
std::vector<point> spline(const point* pts, int nb, int precision)
{
    std::vector<point> r;
    if (nb <= 0) return r;
    if (nb < 3) {
        r.assign(pts, pts + nb);
        return r;
    }
    precision = std::max(1, precision);
    // Clamped indices repeat the first and last points as the neighbours the end segments lack.
    auto p = [&](int i) { return pts[std::clamp(i, 0, nb - 1)]; };
    r.push_back(pts[0]);
    for (int i = 0; i < nb - 1; ++i) {
        point p0 = p(i - 1), p1 = p(i), p2 = p(i + 1), p3 = p(i + 2);
        // k starts at 1 because t = 0 is the point already stored; 4 control points at precision
        // 16 give 1 + 3 * 16 = 49 points.
        for (int k = 1; k <= precision; ++k) {
            double t = double(k) / precision, t2 = t * t, t3 = t2 * t;
            auto c = [&](double a, double b, double cc, double d) {
                return 0.5 * ((2 * b) + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
            };
            r.push_back({int32_t(std::lround(c(p0.x, p1.x, p2.x, p3.x))), int32_t(std::lround(c(p0.y, p1.y, p2.y, p3.y)))});
        }
    }
    return r;
}

}  // namespace
}  // namespace gui

using namespace gui;

// The tolerance is read and written: a hit replaces it with the rounded distance, a miss leaves it
// alone.
int line_pt_in(const point* a, const point* b, const point* pt, int32_t* tolerance)
{
    double d = distance_segment(a->x, a->y, b->x, b->y, pt->x, pt->y);
    if (d > *tolerance) return 0;
    *tolerance = int32_t(std::lround(d));
    return 1;
}

// Scales the point by the radii and tests it against the unit circle, edge included: in
// (0,0)-(20,10), point (16,8) gives 0.36 + 0.36, a hit. A flat or reversed rectangle is never hit.
int oval_pt_in(const rect* r, const point* pt)
{
    double rx = (double(r->x2) - r->x1) / 2, ry = (double(r->y2) - r->y1) / 2;
    if (rx <= 0 || ry <= 0) return 0;
    double nx = (pt->x - (r->x1 + rx)) / rx, ny = (pt->y - (r->y1 + ry)) / ry;
    return nx * nx + ny * ny <= 1.0 ? 1 : 0;
}

int rect_pt_frame(const rect* r, const point* pt, int32_t tol)
{
    rect dehors = *r, dedans = *r;
    rect_inset(&dehors, -tol, -tol);
    rect_inset(&dedans, tol, tol);
    bool dans_dehors = pt->x >= dehors.x1 && pt->x <= dehors.x2 && pt->y >= dehors.y1 && pt->y <= dehors.y2;
    // Strict comparisons keep the inner edge in the frame. Once the inset leaves nothing inside,
    // the whole outer rectangle counts as frame.
    bool dans_dedans = !rect_est_vide(&dedans) && pt->x > dedans.x1 && pt->x < dedans.x2 && pt->y > dedans.y1 &&
                       pt->y < dedans.y2;
    return dans_dehors && !dans_dedans ? 1 : 0;
}

int oval_pt_frame(const rect* r, const point* pt, int32_t tol)
{
    rect dehors = *r, dedans = *r;
    rect_inset(&dehors, -tol, -tol);
    rect_inset(&dedans, tol, tol);
    return oval_pt_in(&dehors, pt) && !(oval_pt_in(&dedans, pt) && !rect_est_vide(&dedans)) ? 1 : 0;
}

// Shares its precision with poly_line_smooth_pt_in, so that clicks are tested against the same
// segments as are drawn.
void poly_line_smooth(port_h p, const point* pts, int nb)
{
    std::vector<point> v = spline(pts, nb, PRECISION_DEFAUT);
    poly_line(p, v.data(), int(v.size()));
}

hmem graf_spline(contexte_module* ctx, const point* pts, int nb, int precision, int* nb_points)
{
    std::vector<point> v = spline(pts, nb, precision);
    // Room for at least one point, so an empty curve still gets a block; only nb_points tells it
    // holds none.
    hmem h = mm_alloc(ctx, tag4("SPLN"), std::max<size_t>(1, v.size()) * sizeof(point), 1);
    if (!v.empty()) std::memcpy(mm_ptr(ctx, h), v.data(), v.size() * sizeof(point));
    if (nb_points) *nb_points = int(v.size());
    return h;
}

int poly_line_smooth_pt_in(const point* pts, int nb, const point* pt, int32_t tol)
{
    std::vector<point> v = spline(pts, nb, PRECISION_DEFAUT);
    // Starting at 1 means a curve of fewer than two points is never hit.
    for (size_t i = 1; i < v.size(); ++i) {
        int32_t t = tol;
        if (line_pt_in(&v[i - 1], &v[i], pt, &t)) return 1;
    }
    return 0;
}

void g_centrer_poignee(port_h ph, const point* pt, rect* poignee)
{
    port_rec& p = prt(ph);
    // Three device pixels in drawing units, divided by the zoom: at 96 dpi, 79 at full scale and
    // 40 at double.
    int32_t demi = int32_t(std::lround(3 * 2540.0 / (p.dpi * (double(p.vue.x2 - p.vue.x1) / std::max(1, p.r.x2 - p.r.x1)))));
    *poignee = {pt->x - demi, pt->y - demi, pt->x + demi, pt->y + demi};
}

// The factor is 16.16 fixed point, 65536 being one. The 128-bit product cannot overflow; the
// quotient drops its fraction toward zero and saturates at the 64-bit limits.
int64_t mul_facteur(int64_t valeur, int64_t facteur)
{
    __int128 p = static_cast<__int128>(valeur) * facteur / 65536;
    if (p > INT64_MAX) return INT64_MAX;
    if (p < INT64_MIN) return INT64_MIN;
    return int64_t(p);
}

// Cuts the ellipse inscribed in r at x = v (mode 0) or y = v (other modes) and gives the two
// crossings on the other axis. For (0,0)-(200,100) at x = 160, t = 0.6 and d = 40, so 10 and 90.
// On 0, a and b are untouched.
int calculer_axe(const rect* r, int32_t v, int mode, int32_t* a, int32_t* b)
{
    double cx = (double(r->x1) + r->x2) / 2, cy = (double(r->y1) + r->y2) / 2;
    double ax = std::fabs(double(r->x2) - r->x1) / 2, by = std::fabs(double(r->y2) - r->y1) / 2;
    double centre = mode == 0 ? cx : cy, demi = mode == 0 ? ax : by;
    double autre_c = mode == 0 ? cy : cx, autre_demi = mode == 0 ? by : ax;
    if (demi <= 0) return 0;
    double t = (v - centre) / demi;
    if (t < -1 || t > 1) return 0;
    double d = autre_demi * std::sqrt(1 - t * t);
    *a = int32_t(std::trunc(autre_c - d));
    *b = int32_t(std::trunc(autre_c + d));
    return 1;
}

// Crossings come in outline order, not by distance from a, and stop at max. The outline is not
// closed here: the caller repeats its first point if it must be.
int poly_line_seg_intersect(const point* pts, int nb, const point* a, const point* b, point* croisements, int max)
{
    using i128 = __int128;
    int n = 0;
    // Differences of 32-bit coordinates take 33 bits, so their products can exceed 64.
    const i128 rx = i128(b->x) - a->x, ry = i128(b->y) - a->y;
    for (int i = 0; i + 1 < nb && n < max; ++i) {
        const i128 sx = i128(pts[i + 1].x) - pts[i].x, sy = i128(pts[i + 1].y) - pts[i].y;
        const i128 d = rx * sy - ry * sx;
        // Parallel segments are skipped, even overlapping ones, as are zero-length ones.
        if (d == 0) continue;
        const i128 qx = i128(pts[i].x) - a->x, qy = i128(pts[i].y) - a->y;
        i128 t = qx * sy - qy * sx;   /* along a-b, over d */
        i128 u = qx * ry - qy * rx;   /* along the outline's segment, over d */
        i128 dd = d;
        // A positive divisor lets the range test below compare without dividing.
        if (dd < 0) {
            dd = -dd;
            t = -t;
            u = -u;
        }
        // Both ends count, so a crossing exactly on a shared vertex can be reported once for each
        // segment.
        if (t < 0 || t > dd || u < 0 || u > dd) continue;
        // Multiplying first keeps the precision: (0,0)-(10,0) against (4,-5)-(4,5) has t = 40 over
        // 100, so x = 40 * 10 / 100 = 4.
        croisements[n++] = {int32_t(a->x + t * rx / dd), int32_t(a->y + t * ry / dd)};
    }
    return n;
}
