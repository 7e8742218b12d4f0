/*
** platform/base/gui/hl_png.cpp  --  rendering recorded primitives to a PNG file, without any toolkit
**
** A plain rasteriser, exact on the pixel grid so that a test can look a
** shape up where the drawing put it: a box {x1, y1, x2, y2} fills the
** pixels x1 <= x < x2, y1 <= y < y2 and a frame is the box's outer ring of
** the pen's width.  Text shows as one hollow box a character (the fixed
** metrics' cells): enough to see where text went.  The PNG is written with
** stored (uncompressed) deflate blocks, so no compression library is needed.
**
** Interface (gui_script.h):  gui_png_ecrire;  (gui_int.h) rendre_png
*/
#include "platform/base/crc32.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/endian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace gui {

namespace {

constexpr double PI = 3.14159265358979323846;

// Three bytes a pixel, rows from the top without padding, white at the start. The clip must stay
// inside the image, as the pixel methods have no other bounds check; rendre sets it so for each
// primitive.
struct image_rgb {
    int l, h;
    std::vector<uint8_t> px;
    int cx1, cy1, cx2, cy2;   /* clip: pixels cx1 <= x < cx2 */

    image_rgb(int largeur, int hauteur) : l(largeur), h(hauteur), px(size_t(largeur) * size_t(hauteur) * 3, 255)
    {
        cx1 = cy1 = 0;
        cx2 = l;
        cy2 = h;
    }

    void poser(int x, int y, const couleur& c, int mode)
    {
        if (x < cx1 || y < cy1 || x >= cx2 || y >= cy2) return;
        uint8_t* p = &px[(size_t(y) * size_t(l) + size_t(x)) * 3];
        // XOR drawing undoes itself: a component of 255 drawn with 255 becomes 0, and drawn again
        // returns to 255.
        if (mode == MODE_XOR) {
            p[0] ^= uint8_t(c.r);
            p[1] ^= uint8_t(c.g);
            p[2] ^= uint8_t(c.b);
        } else {
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
        }
    }

    // Blends an RGBA pixel over what is there: 200 over 100 at alpha 128 gives (200 * 128 + 100 *
    // 127) / 255 = 150. The drawing mode plays no part.
    void melanger(int x, int y, const uint8_t* rgba)
    {
        if (x < cx1 || y < cy1 || x >= cx2 || y >= cy2) return;
        uint8_t* p = &px[(size_t(y) * size_t(l) + size_t(x)) * 3];
        unsigned a = rgba[3];
        for (int i = 0; i < 3; ++i) p[i] = uint8_t((rgba[i] * a + p[i] * (255 - a)) / 255);
    }

    void inverser(int x, int y)
    {
        if (x < cx1 || y < cy1 || x >= cx2 || y >= cy2) return;
        uint8_t* p = &px[(size_t(y) * size_t(l) + size_t(x)) * 3];
        for (int i = 0; i < 3; ++i) p[i] = uint8_t(255 - p[i]);
    }
};

// Halves go up for negative values too (2.5 gives 3, -1.5 gives -1), so a shape moved by whole
// pixels keeps its size.
int arrondi(double v) { return int(std::floor(v + 0.5)); }

/* A dash pattern in pixels of pen width: on, off. */
bool trait_visible(int type, double distance, double largeur)
{
    // The pattern is scaled by the pen, at least 1. With a width of 2 the dashed style repeats
    // after 18 pixels and shows the first 12.
    double u = std::max(1.0, largeur);
    switch (type) {
    case TRAIT_TIRETS: return std::fmod(distance, 9 * u) < 6 * u;
    case TRAIT_POINTS: return std::fmod(distance, 3 * u) < 1.5 * u;
    case TRAIT_TIRET_POINT: {
        // Within a period of 12 units: a dash of 6, a gap of 2, a dot of 1.5, then a gap of 2.5.
        double m = std::fmod(distance, 12 * u);
        return m < 6 * u || (m >= 8 * u && m < 9.5 * u);
    }
    default: return true;
    }
}

// Stamps a square of the pen's width around the point. A width of 3 at x = 10 covers 9 to 11; an
// even width of 2 leans left and covers 9 and 10.
void tampon(image_rgb& im, double x, double y, double l, const couleur& c, int mode)
{
    int n = std::max(1, arrondi(l));
    int x0 = int(std::floor(x - (n - 1) / 2.0)), y0 = int(std::floor(y - (n - 1) / 2.0));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) im.poser(x0 + i, y0 + j, c, mode);
}

// distance comes in as the length already drawn and leaves with this segment added, so a dash
// pattern runs on around the corners of a polyline.
void segment(image_rgb& im, pt_d a, pt_d b, const primitive& p, double& distance)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double lg = std::hypot(dx, dy);
    // Steps of at most one pixel leave no holes: a length of 7.2 takes 8 steps. The minimum of 1
    // makes a segment of zero length show as a dot and avoids dividing by zero.
    int pas = std::max(1, int(std::ceil(lg)));
    for (int i = 0; i <= pas; ++i) {
        double t = double(i) / pas;
        if (trait_visible(p.type_trait, distance + t * lg, p.epaisseur))
            tampon(im, a.x + t * dx, a.y + t * dy, p.epaisseur, p.trait, p.mode);
    }
    distance += lg;
}

// Scanline fill with the even-odd rule: where an outline crosses itself, regions enclosed twice
// stay empty.
void remplir_polygone(image_rgb& im, const std::vector<pt_d>& pts, const couleur& c, int mode)
{
    if (pts.size() < 3) return;
    double ymin = pts[0].y, ymax = pts[0].y;
    for (auto& p : pts) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    // Rows are limited to the image here, so a polygon reaching far outside costs nothing for its
    // hidden rows.
    for (int y = std::max(0, int(std::floor(ymin))); y < std::min(im.h, int(std::ceil(ymax)) + 1); ++y) {
        double yc = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            pt_d a = pts[i], b = pts[(i + 1) % pts.size()];
            // One end of the edge counts and the other does not, so a vertex lying on the scan
            // line is not counted twice where the outline passes through. Horizontal edges fail
            // both tests, which keeps the division away from zero.
            if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc)) xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings are taken in pairs, and a pixel is filled when its centre lies between them:
        // crossings at 2.0 and 5.0 fill pixels 2, 3 and 4.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x < int(std::ceil(xs[i + 1] - 0.5)); ++x) im.poser(x, y, c, mode);
    }
}

// Accepts the two corners in any order and returns a half-open box, so boxes sharing an edge
// neither overlap nor leave a gap. pts must hold two points.
void boite_px(const primitive& p, int& x1, int& y1, int& x2, int& y2)
{
    x1 = arrondi(std::min(p.pts[0].x, p.pts[1].x));
    x2 = arrondi(std::max(p.pts[0].x, p.pts[1].x));
    y1 = arrondi(std::min(p.pts[0].y, p.pts[1].y));
    y2 = arrondi(std::max(p.pts[0].y, p.pts[1].y));
}

void rectangle(image_rgb& im, const primitive& p)
{
    int x1, y1, x2, y2;
    boite_px(p, x1, y1, x2, y2);
    if (p.plein) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) im.poser(x, y, p.fond, p.mode);
        return;
    }
    int e = std::max(1, arrondi(p.epaisseur));
    // One counter serves all four sides, so the dash pattern carries on from the top side to the
    // bottom, then left, then right.
    double d = 0;
    auto trait_h = [&](int y) {
        for (int x = x1; x < x2; ++x)
            if (trait_visible(p.type_trait, d++, p.epaisseur))
                for (int k = 0; k < e; ++k) im.poser(x, y + k, p.trait, p.mode);
    };
    auto trait_v = [&](int x) {
        // The corner rows belong to the horizontal sides. Drawing them here too would cancel them
        // in XOR mode: in a box 10 high with a pen of 2, the vertical sides cover rows 2 to 7.
        for (int y = y1 + e; y < y2 - e; ++y)
            if (trait_visible(p.type_trait, d++, p.epaisseur))
                for (int k = 0; k < e; ++k) im.poser(x + k, y, p.trait, p.mode);
    };
    trait_h(y1);
    // Starting e rows above the end keeps the thickness inside the box.
    trait_h(y2 - e);
    trait_v(x1);
    trait_v(x2 - e);
}

/* Ellipses, arcs and sectors: angles in degrees counter-clockwise from 3 o'clock. */
void ellipse(image_rgb& im, const primitive& p)
{
    double cx = (p.pts[0].x + p.pts[1].x) / 2, cy = (p.pts[0].y + p.pts[1].y) / 2;
    double rx = std::abs(p.pts[1].x - p.pts[0].x) / 2, ry = std::abs(p.pts[1].y - p.pts[0].y) / 2;
    bool complet = p.genre == PRIM_ELLIPSE;
    double a0 = complet ? 0 : p.a0, a1 = complet ? 360 : p.a1;
    auto dans_angle = [&](double x, double y) {
        if (complet) return true;
        // The minus sign turns the downward y into a counter-clockwise angle. Dividing by the
        // radii gives the same angle parameter as the cosine and sine of the outline below.
        double a = std::atan2(-(y - cy) / std::max(ry, 1e-9), (x - cx) / std::max(rx, 1e-9)) * 180 / PI;
        // a1 is a sweep and may be negative, hence the ordering of the two ends.
        double debut = std::min(a0, a0 + a1), fin = std::max(a0, a0 + a1);
        // atan2 answers between -180 and 180, so whole turns are tried: for a sector from 270 to
        // 330, a point at -60 matches as 300.
        for (int k = -2; k <= 2; ++k)
            if (a + 360 * k >= debut && a + 360 * k <= fin) return true;
        return false;
    };
    if (p.plein) {
        for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
            for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
                // A pixel is tested at its centre. The tiny floor on the radii avoids a division
                // by zero when the box is flat.
                double nx = (x + 0.5 - cx) / std::max(rx, 1e-9), ny = (y + 0.5 - cy) / std::max(ry, 1e-9);
                if (nx * nx + ny * ny <= 1.0 && dans_angle(x + 0.5, y + 0.5)) im.poser(x, y, p.fond, p.mode);
            }
        return;
    }
    double e = std::max(1.0, p.epaisseur);
    // The pen is centred on the path, so the radii shrink by half its width to keep the outline
    // inside the box; a pen wider than the shape stops at radius 0.
    double rxi = std::max(0.0, rx - e / 2), ryi = std::max(0.0, ry - e / 2);
    // About two points for each pixel of the circumference, at least 16: a radius of 10 gives 63 *
    // 2 = 126.
    int n = std::max(16, int(std::ceil(2 * PI * std::max(rx, ry))) * 2);
    double distance = 0;
    pt_d prec{};
    for (int i = 0; i <= n; ++i) {
        double a = (a0 + a1 * i / n) * PI / 180;
        pt_d q{cx + rxi * std::cos(a), cy - ryi * std::sin(a)};
        if (i > 0) segment(im, prec, q, p, distance);
        prec = q;
    }
}

void texte(image_rgb& im, const primitive& p)
{
    double em = p.taille_px;
    double pas = em * ((p.police.style & FONTE_GRAS) ? 0.65 : 0.6);
    double x = p.pts[0].x, base = p.pts[0].y;
    primitive cadre;
    cadre.genre = PRIM_RECT;
    cadre.trait = p.trait;
    cadre.epaisseur = 1;
    for (size_t i = 0; i < p.texte.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p.texte[i]);
        // Continuation bytes of UTF-8 are skipped, so an accented letter gets one box and one
        // advance.
        if ((c & 0xC0) == 0x80) continue;
        if (c != ' ') {
            // The box leaves a tenth of the cell free on both sides and stands on the baseline:
            // for a size of 10, regular face, it runs from x + 0.6 to x + 5.4 and is 7 high.
            cadre.pts = {{x + pas * 0.1, base - em * 0.7}, {x + pas * 0.9, base}};
            rectangle(im, cadre);
        }
        x += pas;
    }
}

void image(image_rgb& im, const primitive& p)
{
    pixmap_rec* src = pix_si(p.image);
    if (!src) return;
    int x1, y1, x2, y2;
    boite_px(p, x1, y1, x2, y2);
    // An empty box has nothing to show and would divide by zero in the scaling below.
    if (x2 <= x1 || y2 <= y1) return;
    /* Only the pixels that can show are visited: a picture zoomed far past
    ** the page would otherwise cost its whole enlarged area. */
    const int ya = std::max(y1, im.cy1), yb = std::min(y2, im.cy2);
    const int xa = std::max(x1, im.cx1), xb = std::min(x2, im.cx2);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            // Nearest source pixel: 4 pixels stretched over 8 put offset 5 on column 5 * 4 / 8 =
            // 2. The product is taken in 64 bits because a strongly zoomed picture can exceed 32.
            const int64_t sx = std::min<int64_t>(src->l - 1, int64_t(x - x1) * src->l / (int64_t(x2) - x1));
            const int64_t sy = std::min<int64_t>(src->h - 1, int64_t(y - y1) * src->h / (int64_t(y2) - y1));
            im.melanger(x, y, &src->rgba[(size_t(sy) * size_t(src->l) + size_t(sx)) * 4]);
        }
}

void rendre(image_rgb& im, const primitive& p)
{
    // The clip is reset first, or the one of the previous primitive would still apply. Cutting a
    // new clip to the image keeps the pixel methods within the buffer.
    im.cx1 = 0, im.cy1 = 0, im.cx2 = im.l, im.cy2 = im.h;
    if (p.a_clip) {
        im.cx1 = std::max(0, arrondi(std::min(p.clip1.x, p.clip2.x)));
        im.cy1 = std::max(0, arrondi(std::min(p.clip1.y, p.clip2.y)));
        im.cx2 = std::min(im.l, arrondi(std::max(p.clip1.x, p.clip2.x)));
        im.cy2 = std::min(im.h, arrondi(std::max(p.clip1.y, p.clip2.y)));
    }
    double distance = 0;
    switch (p.genre) {
    case PRIM_LIGNE:
    case PRIM_POLYLIGNE:
        for (size_t i = 1; i < p.pts.size(); ++i) segment(im, p.pts[i - 1], p.pts[i], p, distance);
        break;
    case PRIM_POLYGONE:
        // A filled polygon uses the fill colour and gets no outline; the modulo in the other
        // branch draws the closing edge.
        if (p.plein) remplir_polygone(im, p.pts, p.fond, p.mode);
        else
            for (size_t i = 0; i < p.pts.size(); ++i) segment(im, p.pts[i], p.pts[(i + 1) % p.pts.size()], p, distance);
        break;
    case PRIM_RECT:
    case PRIM_RECT_ARRONDI:
        rectangle(im, p);
        break;
    case PRIM_ELLIPSE:
    case PRIM_ARC:
    case PRIM_SECTEUR:
        ellipse(im, p);
        break;
    case PRIM_TEXTE:
        texte(im, p);
        break;
    case PRIM_IMAGE:
        image(im, p);
        break;
    case PRIM_INVERSER: {
        int x1, y1, x2, y2;
        // Works on the pixels as they stand, so the result depends on what was drawn before it in
        // the list.
        boite_px(p, x1, y1, x2, y2);
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) im.inverser(x, y);
        break;
    }
    default:
        break;
    }
}


// Appends one PNG chunk. The length counts the data alone, while the checksum covers the type and
// the data, which is why debut is taken after the length.
void morceau(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& donnees)
{
    uint8_t b[4];
    ecrire_be32(b, uint32_t(donnees.size()));
    out.insert(out.end(), b, b + 4);
    size_t debut = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), donnees.begin(), donnees.end());
    ecrire_be32(b, crc32_calculer(&out[debut], out.size() - debut));
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// rgb must hold l * h * 3 bytes, rows from the top; the sizes are not checked here.
bool png_ecrire_rgb(const std::vector<uint8_t>& rgb, int l, int h, const std::string& chemin)
{
    std::vector<uint8_t> brut;
    brut.reserve(size_t(h) * (size_t(l) * 3 + 1));
    for (int y = 0; y < h; ++y) {
        // PNG puts a filter byte before each row; 0 means the row is stored as it is.
        brut.push_back(0);
        auto d = rgb.begin() + std::ptrdiff_t(size_t(y) * size_t(l) * 3);
        brut.insert(brut.end(), d, d + l * 3);
    }
    /* zlib stream of stored blocks. */
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, hence the limit: 100000 bytes become a block of
        // 65535 and a last one of 34465, the only one marked 1.
        size_t n = std::min<size_t>(65535, brut.size() - pos);
        z.push_back(pos + n == brut.size() ? 1 : 0);
        // The length goes low byte first and is followed by its complement, which decoders
        // compare; the other numbers of the file are big-endian.
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), brut.begin() + std::ptrdiff_t(pos), brut.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < brut.size());
    // Adler-32 of the data before it was cut into blocks, as zlib requires; the block headers must
    // not be counted.
    uint32_t a = 1, b = 0;
    for (uint8_t c : brut) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    uint8_t adler[4];
    ecrire_be32(adler, (b << 16) | a);
    z.insert(z.end(), adler, adler + 4);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr(13, 0);
    ecrire_be32(&ihdr[0], uint32_t(l));
    ecrire_be32(&ihdr[4], uint32_t(h));
    // Eight bits a component and colour type 2, RGB without alpha; the remaining three bytes stay
    // 0, the standard methods without interlacing.
    ihdr[8] = 8;
    ihdr[9] = 2;
    morceau(out, "IHDR", ihdr);
    morceau(out, "IDAT", z);
    morceau(out, "IEND", {});

    return fichier_ecrire_par_echange(chemin, out.data(), out.size());
}

// Primitives are painted in list order, so later ones cover earlier ones. A size below 1 becomes
// 1, and the result then has that size.
std::vector<uint8_t> rendre_rgb(const std::vector<primitive>& prims, int l, int h)
{
    image_rgb im(std::max(1, l), std::max(1, h));
    for (const primitive& p : prims) rendre(im, p);
    return im.px;
}

}  // namespace gui

int gui_png_ecrire(const std::vector<primitive>& prims, int largeur, int hauteur, const char* chemin)
{
    // Clamped here as well because png_ecrire_rgb must be given the size the pixels were really
    // rendered at.
    largeur = std::max(1, largeur);
    hauteur = std::max(1, hauteur);
    return gui::png_ecrire_rgb(gui::rendre_rgb(prims, largeur, hauteur), largeur, hauteur, chemin) ? 1 : 0;
}
