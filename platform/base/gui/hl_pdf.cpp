/*
** platform/base/gui/hl_pdf.cpp  --  writing printed pages as a PDF file, without any toolkit
**
** Pages arrive as primitives in points (the display-less printer has 72
** dots an inch), y growing downwards; PDF's y grows upwards, so every y is
** taken from the page height.  Text uses the standard Helvetica faces in
** their WinAnsi encoding (Latin-1 and the typographic marks: euro sign,
** curly quotes, dashes ...), other characters shown as '?'; pictures are
** embedded as uncompressed RGB images.  Written through the base library's
** safe replace, so a failed write leaves the old file.
**
** Interface (gui_int.h):  pdf_ecrire
*/
#include "platform/base/gui/gui_int.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace gui {

namespace {

// Distance of a Bezier control point from the end of a quarter circle of radius 1, 4/3 * (sqrt(2)
// - 1); with it four cubic curves pass for an ellipse.
constexpr double KAPPA = 0.5522847498;

// Fixed notation, because PDF has no exponent form for numbers. Anything that would round to zero
// is written as plain zero, so -0.003 gives "0.00" and not "-0.00".
std::string nb(double v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", std::abs(v) < 0.005 ? 0.0 : v);
    return t;
}

// PDF colour components run from 0 to 1, so (255, 128, 0) with "rg" becomes "1.00 0.50 0.00 rg".
// The operator picks the use: "RG" sets the stroke colour, "rg" the fill colour.
std::string coul(const couleur& c, const char* op)
{
    return nb(c.r / 255.0) + " " + nb(c.g / 255.0) + " " + nb(c.b / 255.0) + " " + op + "\n";
}

/* The WinAnsi byte of a code point outside Latin-1, 0 when it has none. */
unsigned winansi(uint32_t code)
{
    static const struct {
        uint16_t code;
        uint8_t octet;
    } table[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    for (const auto& t : table)
        if (t.code == code) return t.octet;
    return 0;
}

// Turns UTF-8 into the inside of a PDF literal string, one byte a character. Worked example: C3 A9
// decodes to 0xE9, which is 233 and is written \351.
std::string latin1_echappe(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t code = c;
        size_t n = 1;
        if (c >= 0xC0) {
            n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. The loop after it adds six bits a byte and stops at the end of
            // the string, so a truncated sequence reads nothing past it.
            code = c & (0xFFu >> (n + 1));
            for (size_t k = 1; k < n && i + k < s.size(); ++k)
                code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += n;
        // This range is tested on the code point, before the table lookup: winansi returns bytes
        // of the same range, and testing its result here would turn the euro sign into '?'.
        if (code >= 0x80 && code < 0xA0) code = '?';          /* control codes of Latin-1: WinAnsi has marks there */
        else if (code > 255) code = winansi(code) ? winansi(code) : '?';
        else if (code < 32) code = '?';
        // A bare parenthesis or backslash would be read as string syntax and could end the text
        // early.
        if (code == '(' || code == ')' || code == '\\') r += '\\';
        // Three octal digits are written even if fewer would do, so that a digit following in the
        // text is not taken into the escape.
        if (code >= 128) {
            char o[8];
            std::snprintf(o, sizeof o, "\\%03o", code);
            r += o;
        } else {
            r += char(code);
        }
    }
    return r;
}

// Four curves starting and ending at the rightmost point. The path is left unpainted: the caller
// appends "f" or "S".
void chemin_ellipse(std::ostringstream& o, double cx, double cy, double rx, double ry)
{
    double kx = rx * KAPPA, ky = ry * KAPPA;
    o << nb(cx + rx) << " " << nb(cy) << " m\n";
    o << nb(cx + rx) << " " << nb(cy + ky) << " " << nb(cx + kx) << " " << nb(cy + ry) << " " << nb(cx) << " "
      << nb(cy + ry) << " c\n";
    o << nb(cx - kx) << " " << nb(cy + ry) << " " << nb(cx - rx) << " " << nb(cy + ky) << " " << nb(cx - rx) << " "
      << nb(cy) << " c\n";
    o << nb(cx - rx) << " " << nb(cy - ky) << " " << nb(cx - kx) << " " << nb(cy - ry) << " " << nb(cx) << " "
      << nb(cy - ry) << " c\n";
    o << nb(cx + kx) << " " << nb(cy - ry) << " " << nb(cx + rx) << " " << nb(cy - ky) << " " << nb(cx + rx) << " "
      << nb(cy) << " c\n";
}

struct page_pdf {
    std::string contenu;
    // Position i here is the name /Im i in the page's content; pdf_ecrire embeds the pictures in
    // this order. A picture drawn twice is listed twice.
    std::vector<uint32_t> images;
};

// Builds one page's content stream. A primitive sits between "q" and "Q", so its clip, colours and
// dashes do not reach the next one; for that reason the cases leave by break and not by return.
page_pdf traduire(const std::vector<primitive>& prims, double hauteur)
{
    std::ostringstream o;
    page_pdf r;
    auto y = [&](double v) { return hauteur - v; };
    for (const primitive& p : prims) {
        o << "q\n";
        if (p.a_clip) {
            double x1 = std::min(p.clip1.x, p.clip2.x), x2 = std::max(p.clip1.x, p.clip2.x);
            double y1 = std::min(p.clip1.y, p.clip2.y), y2 = std::max(p.clip1.y, p.clip2.y);
            // "re" wants the lower left corner, which after the flip is y(y2): on a page 800 high
            // a clip from 100 to 150 starts at 650. "W n" sets the clip and drops the path without
            // painting it.
            o << nb(x1) << " " << nb(y(y2)) << " " << nb(x2 - x1) << " " << nb(y2 - y1) << " re W n\n";
        }
        // The floor of 0.1 keeps a zero width out of the file; PDF takes width 0 as the thinnest
        // line the device can draw.
        o << coul(p.trait, "RG") << coul(p.fond, "rg") << nb(std::max(0.1, p.epaisseur)) << " w\n";
        // Dash lengths grow with the pen but never shrink below those of a one-point pen: a width
        // of 2 gives dashes of 12 and gaps of 6.
        double u = std::max(1.0, p.epaisseur);
        if (p.type_trait == TRAIT_TIRETS) o << "[" << nb(6 * u) << " " << nb(3 * u) << "] 0 d\n";
        else if (p.type_trait == TRAIT_POINTS) o << "[" << nb(1.5 * u) << " " << nb(1.5 * u) << "] 0 d\n";
        else if (p.type_trait == TRAIT_TIRET_POINT) o << "[" << nb(6 * u) << " " << nb(2 * u) << " " << nb(1.5 * u) << " " << nb(2 * u) << "] 0 d\n";
        const char* peinture = p.plein ? "f" : "S";
        switch (p.genre) {
        case PRIM_LIGNE:
        case PRIM_POLYLIGNE:
        case PRIM_POLYGONE:
            for (size_t i = 0; i < p.pts.size(); ++i)
                o << nb(p.pts[i].x) << " " << nb(y(p.pts[i].y)) << (i ? " l\n" : " m\n");
            // "h" closes the path first, so the edge from the last point back to the first is
            // stroked too.
            if (p.genre == PRIM_POLYGONE) o << "h " << peinture << "\n";
            else o << "S\n";
            break;
        case PRIM_RECT:
        case PRIM_RECT_ARRONDI:
        case PRIM_INVERSER: {
            double x1 = std::min(p.pts[0].x, p.pts[1].x), x2 = std::max(p.pts[0].x, p.pts[1].x);
            double y1 = std::min(p.pts[0].y, p.pts[1].y), y2 = std::max(p.pts[0].y, p.pts[1].y);
            // Inversion adds no painting operator to the PDF; the break still reaches the closing
            // "Q".
            if (p.genre == PRIM_INVERSER) break;
            if (!p.plein) {
                /* Frames lie inside their box, as on screen. */
                double e = std::max(0.1, p.epaisseur) / 2;
                // A PDF stroke is centred on its path, so the path moves in by half the pen: a box
                // from 10 to 20 with a pen of 2 is traced from 11 to 19 and inks 10 to 20.
                x1 += e, y1 += e, x2 -= e, y2 -= e;
            }
            // Rounded rectangles come through here as well and get square corners.
            o << nb(x1) << " " << nb(y(y2)) << " " << nb(x2 - x1) << " " << nb(y2 - y1) << " re " << peinture << "\n";
            break;
        }
        case PRIM_ELLIPSE:
        case PRIM_ARC:
        case PRIM_SECTEUR: {
            // The centre is already flipped to PDF's upward y, so adding the sine below makes
            // positive angles turn counter-clockwise.
            double cx = (p.pts[0].x + p.pts[1].x) / 2, cy = y((p.pts[0].y + p.pts[1].y) / 2);
            double rx = std::abs(p.pts[1].x - p.pts[0].x) / 2, ry = std::abs(p.pts[1].y - p.pts[0].y) / 2;
            if (p.genre == PRIM_ELLIPSE) {
                chemin_ellipse(o, cx, cy, rx, ry);
                o << peinture << "\n";
                break;
            }
            // Arcs and sectors are drawn as 48 chords. a0 is the start and a1 the sweep, in
            // degrees: with a0 = 90 and a1 = 180, step 24 lies at 180.
            int n = 48;
            // A sector starts at its centre, so its arc points are all "l"; an arc has no such
            // start and its first point must be the "m".
            if (p.genre == PRIM_SECTEUR) o << nb(cx) << " " << nb(cy) << " m\n";
            for (int i = 0; i <= n; ++i) {
                double a = (p.a0 + p.a1 * i / n) * 3.14159265358979 / 180;
                o << nb(cx + rx * std::cos(a)) << " " << nb(cy + ry * std::sin(a))
                  << ((i || p.genre == PRIM_SECTEUR) ? " l\n" : " m\n");
            }
            o << (p.genre == PRIM_SECTEUR ? "h f\n" : "S\n");
            break;
        }
        case PRIM_TEXTE: {
            // The face names must agree with the order of the fonts in pdf_ecrire: F1 regular, F2
            // bold, F3 italic, F4 both.
            const char* face = (p.police.style & FONTE_GRAS) ? ((p.police.style & FONTE_ITALIQUE) ? "/F4" : "/F2")
                                                             : ((p.police.style & FONTE_ITALIQUE) ? "/F3" : "/F1");
            // Glyphs are painted with the fill colour, so the pen colour is set again as "rg".
            // pts[0] is the left end of the baseline.
            o << coul(p.trait, "rg") << "BT " << face << " " << nb(p.taille_px) << " Tf " << nb(p.pts[0].x) << " "
              << nb(y(p.pts[0].y)) << " Td (" << latin1_echappe(p.texte) << ") Tj ET\n";
            break;
        }
        case PRIM_IMAGE: {
            // A handle that no longer resolves is skipped before it gets a name, which lets
            // pdf_ecrire use the listed pictures without testing them.
            if (!pix_si(p.image)) break;
            double x1 = std::min(p.pts[0].x, p.pts[1].x), x2 = std::max(p.pts[0].x, p.pts[1].x);
            double y1 = std::min(p.pts[0].y, p.pts[1].y), y2 = std::max(p.pts[0].y, p.pts[1].y);
            // PDF draws an image into the unit square; this matrix stretches the square to the
            // box. The name takes the list's size before the push, so the first picture is /Im0.
            o << nb(x2 - x1) << " 0 0 " << nb(y2 - y1) << " " << nb(x1) << " " << nb(y(y2)) << " cm /Im"
              << r.images.size() << " Do\n";
            r.images.push_back(p.image);
            break;
        }
        default:
            break;
        }
        o << "Q\n";
    }
    r.contenu = o.str();
    return r;
}

}  // namespace

// Assembles the whole document in memory and hands it over in one write, whose result is returned.
// l and h are the page size in points, the same for all pages.
bool pdf_ecrire(const std::string& chemin, const std::vector<std::vector<primitive>>& pages, double l, double h)
{
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> positions;
    // positions[k] is the byte offset of object k + 1. The offset is pushed before the text is
    // appended, so the new size of the list is the object's own number.
    auto objet = [&](const std::string& corps) {
        positions.push_back(out.size());
        out += std::to_string(positions.size()) + " 0 obj\n" + corps + "\nendobj\n";
        return positions.size();
    };
    // /Length counts the data alone, without the line break put before "endstream".
    auto flux = [&](const std::string& dico, const std::string& donnees) {
        return objet("<< " + dico + " /Length " + std::to_string(donnees.size()) + " >>\nstream\n" + donnees +
                     "\nendstream");
    };
    /* 1 catalogue, 2 page tree, 3-6 fonts; pages after, the tree written last in place. */
    objet("<< /Type /Catalog /Pages 2 0 R >>");
    // Holds number 2 for the page tree, whose children are not known yet. Without this slot the
    // fonts would be numbered from 2 and the fixed references 3 to 6 in the pages would miss.
    positions.push_back(0);
    const char* faces[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    for (const char* f : faces)
        objet(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + f + " /Encoding /WinAnsiEncoding >>");
    std::vector<size_t> ids;
    for (const auto& prims : pages) {
        // The pictures and the content are written before the page object, because its dictionary
        // quotes their numbers.
        page_pdf p = traduire(prims, h);
        std::string xobjets;
        for (size_t i = 0; i < p.images.size(); ++i) {
            pixmap_rec* px = pix_si(p.images[i]);
            std::string rgb;
            rgb.reserve(size_t(px->l) * size_t(px->h) * 3);
            for (size_t k = 0; k < px->rgba.size(); k += 4) {
                unsigned a = px->rgba[k + 3];
                // The image is written without an alpha channel, so pixels are blended over white:
                // a component of 0 at alpha 128 becomes 255 * 127 / 255 = 127, and alpha 0 gives
                // 255.
                for (int c = 0; c < 3; ++c) rgb += char((px->rgba[k + size_t(c)] * a + 255 * (255 - a)) / 255);
            }
            size_t im = flux("/Type /XObject /Subtype /Image /Width " + std::to_string(px->l) + " /Height " +
                                 std::to_string(px->h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                             rgb);
            xobjets += "/Im" + std::to_string(i) + " " + std::to_string(im) + " 0 R ";
        }
        size_t contenu = flux("", p.contenu);
        ids.push_back(objet("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + nb(l) + " " + nb(h) +
                            "] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R /F4 6 0 R >> /XObject << " +
                            xobjets + ">> >> /Contents " + std::to_string(contenu) + " 0 R >>"));
    }
    /* The page tree, written now that the pages are known, replaces object 2. */
    std::string kids;
    for (size_t id : ids) kids += std::to_string(id) + " 0 R ";
    // Object 2 lies after the pages in the file; readers find it through the offset table, so only
    // this entry has to be right.
    positions[1] = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(ids.size()) + " >>\nendobj\n";
    size_t xref = out.size();
    // One entry more than there are objects: entry 0 is the head of the free list that PDF
    // requires.
    out += "xref\n0 " + std::to_string(positions.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t pos : positions) {
        char t[24];
        // An entry must be exactly 20 bytes, its trailing space and line break included, since
        // readers reach an entry by multiplication.
        std::snprintf(t, sizeof t, "%010zu 00000 n \n", pos);
        out += t;
    }
    out += "trailer\n<< /Size " + std::to_string(positions.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";

    return fichier_ecrire_par_echange(chemin, out.data(), out.size());
}

}  // namespace gui
