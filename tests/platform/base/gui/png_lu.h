/*
** A PNG reader for the tests (8-bit RGB or RGBA, not interlaced), so that a
** test looks at the pixels of a file the program wrote.
*/
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct png_lu {
    int l = 0, h = 0;
    std::vector<uint8_t> rgb;   /* 3 bytes a pixel */

    const uint8_t* px(int x, int y) const { return &rgb[(size_t(y) * size_t(l) + size_t(x)) * 3]; }
    bool noir(int x, int y) const { return px(x, y)[0] < 64 && px(x, y)[1] < 64 && px(x, y)[2] < 64; }
    bool blanc(int x, int y) const { return px(x, y)[0] > 200 && px(x, y)[1] > 200 && px(x, y)[2] > 200; }
};

/* Every channel under 110: text, frames and lines on a light background. */
inline bool png_sombre(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
/* Darker than mid-grey on average: also counts coloured strokes. */
inline bool png_sombre_moyen(const uint8_t* p) { return p[0] + p[1] + p[2] < 3 * 110; }
inline bool png_noir(const uint8_t* p) { return p[0] < 64 && p[1] < 64 && p[2] < 64; }

/* The pixels of a rectangle (x1..x2, y1..y2 exclusive), shrunk by `marge`
** on every side and clipped to the image, that `est` accepts. */
template <class Rect, class Pred>
int png_compter(const png_lu& im, const Rect& r, Pred est, int marge = 0)
{
    int n = 0;
    for (int y = std::max(0, r.y1 + marge); y < std::min(im.h, r.y2 - marge); ++y)
        for (int x = std::max(0, r.x1 + marge); x < std::min(im.l, r.x2 - marge); ++x) n += est(im.px(x, y)) ? 1 : 0;
    return n;
}

inline bool png_lire(const std::string& chemin, png_lu& out)
{
    std::ifstream in(chemin, std::ios::binary);
    std::vector<uint8_t> o((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (o.size() < 8 || o[1] != 'P' || o[2] != 'N' || o[3] != 'G') return false;
    auto be32 = [&](size_t i) { return uint32_t(o[i]) << 24 | uint32_t(o[i + 1]) << 16 | uint32_t(o[i + 2]) << 8 | o[i + 3]; };
    std::vector<uint8_t> z;
    int canaux = 0;
    for (size_t i = 8; i + 8 <= o.size();) {
        uint32_t n = be32(i);
        std::string type(o.begin() + long(i) + 4, o.begin() + long(i) + 8);
        if (type == "IHDR") {
            out.l = int(be32(i + 8));
            out.h = int(be32(i + 12));
            if (o[i + 16] != 8 || o[i + 20] != 0) return false;
            canaux = o[i + 17] == 6 ? 4 : o[i + 17] == 2 ? 3 : 0;
        } else if (type == "IDAT") {
            z.insert(z.end(), o.begin() + long(i) + 8, o.begin() + long(i) + 8 + n);
        }
        i += 12 + n;
    }
    if (!canaux) return false;
    size_t pas = size_t(out.l) * size_t(canaux);
    std::vector<uint8_t> brut(size_t(out.h) * (pas + 1));
    uLongf taille = uLongf(brut.size());
    if (uncompress(brut.data(), &taille, z.data(), uLong(z.size())) != Z_OK) return false;
    std::vector<uint8_t> prec(pas, 0), ligne(pas);
    out.rgb.resize(size_t(out.l) * size_t(out.h) * 3);
    for (int y = 0; y < out.h; ++y) {
        const uint8_t* s = &brut[size_t(y) * (pas + 1)];
        for (size_t x = 0; x < pas; ++x) {
            int a = x >= size_t(canaux) ? ligne[x - size_t(canaux)] : 0, b = prec[x];
            int c = x >= size_t(canaux) ? prec[x - size_t(canaux)] : 0, v = s[1 + x];
            switch (s[0]) {
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: {
                int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                v += (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            ligne[x] = uint8_t(v);
        }
        for (int x = 0; x < out.l; ++x)
            for (int k = 0; k < 3; ++k) out.rgb[(size_t(y) * size_t(out.l) + size_t(x)) * 3 + size_t(k)] = ligne[size_t(x) * size_t(canaux) + size_t(k)];
        prec = ligne;
    }
    return true;
}
