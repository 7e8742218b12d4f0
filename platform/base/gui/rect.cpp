/*
** platform/base/gui/rect.cpp  --  rectangles and points
**
** A rectangle is {x1, y1, x2, y2} with x1 <= x2 and y1 <= y2; it holds the
** points with x1 <= x < x2 and y1 <= y < y2.  An empty one has no width
** or no height.
**
** Interface (port.h):  rect_set, rect_from_points, rect_offset, rect_inset,
**                      rect_union, rect_intersect, rect_pt_in, rect_est_vide,
**                      rect_equal, rect_fit, pt_fit
*/
#include "platform/base/gui/port.h"

#include <algorithm>
#include <climits>

void rect_set(rect* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    *r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void rect_from_points(rect* r, const point* a, const point* b)
{
    rect_set(r, a->x, a->y, b->x, b->y);
}

void rect_offset(rect* r, int32_t dx, int32_t dy)
{
    *r = {borne32(int64_t(r->x1) + dx), borne32(int64_t(r->y1) + dy), borne32(int64_t(r->x2) + dx), borne32(int64_t(r->y2) + dy)};
}

void rect_inset(rect* r, int32_t dx, int32_t dy)
{
    *r = {borne32(int64_t(r->x1) + dx), borne32(int64_t(r->y1) + dy), borne32(int64_t(r->x2) - dx), borne32(int64_t(r->y2) - dy)};
}

int rect_est_vide(const rect* r)
{
    return r->x2 <= r->x1 || r->y2 <= r->y1 ? 1 : 0;
}

void rect_union(rect* r, const rect* a, const rect* b)
{
    if (rect_est_vide(a)) {
        *r = *b;
        return;
    }
    if (rect_est_vide(b)) {
        *r = *a;
        return;
    }
    *r = {std::min(a->x1, b->x1), std::min(a->y1, b->y1), std::max(a->x2, b->x2), std::max(a->y2, b->y2)};
}

int rect_intersect(rect* r, const rect* a, const rect* b)
{
    rect x{std::max(a->x1, b->x1), std::max(a->y1, b->y1), std::min(a->x2, b->x2), std::min(a->y2, b->y2)};
    if (rect_est_vide(&x)) {
        if (r) *r = rect{};
        return 0;
    }
    if (r) *r = x;
    return 1;
}

int rect_pt_in(const rect* r, const point* pt)
{
    return pt->x >= r->x1 && pt->x < r->x2 && pt->y >= r->y1 && pt->y < r->y2 ? 1 : 0;
}

int rect_equal(const rect* a, const rect* b)
{
    return *a == *b ? 1 : 0;
}

void rect_fit(rect* r, const rect* dans)
{
    const int64_t l = int64_t(r->x2) - r->x1, h = int64_t(r->y2) - r->y1;
    int64_t x1 = r->x1, y1 = r->y1;
    if (r->x2 > dans->x2) x1 = dans->x2 - l;
    if (x1 < dans->x1) x1 = dans->x1;
    if (y1 < dans->y1) y1 = dans->y1;
    if (y1 + h > dans->y2) y1 = dans->y2 - h;
    /* Larger than `dans`: keep its top-left (in drawing units the top is y2). */
    if (h > int64_t(dans->y2) - dans->y1) y1 = dans->y2 - h;
    *r = {borne32(x1), borne32(y1), borne32(x1 + l), borne32(y1 + h)};
}

void pt_fit(point* pt, const rect* dans)
{
    pt->x = std::clamp(pt->x, dans->x1, std::max(dans->x1, dans->x2 - 1));
    pt->y = std::clamp(pt->y, dans->y1, std::max(dans->y1, dans->y2 - 1));
}
