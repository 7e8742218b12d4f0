/*
** platform/base/gui/port_style.cpp  --  styled text: runs of one text in several fonts
**
** A text is cut into pieces, each inside one run; lines break between words
** as in gerer_string2, a word keeping the fonts of the runs it crosses.
** Bytes outside every run take the port's font.
**
** Interface (port.h):  g_strstyle_extent, g_strstyle_dessiner, g_strstyle_fit, g_strstyle_gerer
*/
#include "platform/base/gui/gui_int.h"

#include <cmath>
#include <cstring>

namespace gui {

namespace {

// The font is a copy, so a piece stays valid when dessiner changes the port's font.
struct morceau {
    std::string texte;
    fonte police;
};

/* The pieces of [debut, fin) of the text, each with its run's font. */
std::vector<morceau> morceaux(const port_rec& p, const std::string& t, const strstyle* runs, int nb, size_t debut,
                              size_t fin)
{
    std::vector<morceau> r;
    size_t i = debut;
    while (i < fin) {
        const fonte* f = &p.etat.police;
        // bout starts at the end of the range and shrinks to the nearest run boundary after i.
        // With 10 bytes and a run of 4 bytes at 3, the pieces are 0-3, 3-7 and 7-10, the outer two
        // in the port's font.
        size_t bout = fin;
        for (int k = 0; k < nb; ++k) {
            // Negative starts and lengths count as 0. A run of length 0 covers no byte, though its
            // start still cuts the text there.
            size_t a = size_t(std::max(0, runs[k].debut)), b = a + size_t(std::max(0, runs[k].lg));
            if (i >= a && i < b) {
                // Where runs overlap, the later one in the array wins. Runs 0-6 and 2-4 give
                // pieces 0-2 and 4-6 in the first font and 2-4 in the second.
                f = &runs[k].police;
                bout = std::min(bout, b);
            } else if (a > i) {
                bout = std::min(bout, a);
            }
        }
        r.push_back({t.substr(i, bout - i), *f});
        // bout is beyond i on every pass, since both kinds of boundary kept above lie after i, so
        // the loop ends.
        i = bout;
    }
    return r;
}

double largeur(const std::vector<morceau>& m)
{
    double l = 0;
    for (auto& x : m) l += be().largeur_texte(x.police, x.texte);
    return l;
}

// Ascent and descent are maximised separately and may come from different fonts: 8 and 2 beside 6
// and 3 give 8 and 3, a line of 11. An empty line takes the default font's metrics, so it keeps
// its height.
void hauteurs(const std::vector<morceau>& m, const fonte& defaut, double& a, double& d)
{
    a = d = 0;
    double i;
    if (m.empty()) {
        be().metriques(defaut, a, d, i);
        return;
    }
    for (auto& x : m) {
        double xa, xd;
        be().metriques(x.police, xa, xd, i);
        a = std::max(a, xa);
        d = std::max(d, xd);
    }
}

// string_dessiner reads the port's font, so that font is swapped for each piece and put back at
// the end. x stays unrounded between pieces, which keeps rounding errors from adding up.
void dessiner(port_rec& p, const std::vector<morceau>& m, double x, double y)
{
    fonte avant = p.etat.police;
    for (auto& pc : m) {
        p.etat.police = pc.police;
        move_abs(p.id, int32_t(std::lround(x)), int32_t(std::lround(y)));
        string_dessiner(p.id, pc.texte.c_str(), int(pc.texte.size()));
        x += be().largeur_texte(pc.police, pc.texte);
    }
    p.etat.police = avant;
}

std::string texte_de(const char* t) { return t ? std::string(t) : std::string(); }

}  // namespace

}  // namespace gui

using namespace gui;

void g_strstyle_extent(port_h ph, const char* t, const strstyle* runs, int nb, point* taille)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t);
    auto m = morceaux(p, s, runs, nb, 0, s.size());
    double a, d;
    hauteurs(m, p.etat.police, a, d);
    taille->x = int32_t(std::lround(largeur(m)));
    taille->y = int32_t(std::lround(a + d));
}

void g_strstyle_dessiner(port_h ph, const char* t, const strstyle* runs, int nb)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t);
    auto m = morceaux(p, s, runs, nb, 0, s.size());
    // Saved first because dessiner moves the current point as it goes.
    point c = p.etat.courant;
    dessiner(p, m, c.x, c.y);
    // Rounds the total once: three pieces 10.4 wide advance by 31, where rounding each would give
    // 30.
    p.etat.courant = {c.x + int32_t(std::lround(largeur(m))), c.y};
}

// Returns how many bytes of the text were shown; the added dots are not counted.
int g_strstyle_fit(port_h ph, const char* t, const strstyle* runs, int nb, int32_t l, int mode)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t);
    auto tout = morceaux(p, s, runs, nb, 0, s.size());
    point c = p.etat.courant;
    if (largeur(tout) <= l) {
        dessiner(p, tout, c.x, c.y);
        return int(s.size());
    }
    std::string suite = mode == 1 ? "..." : "";
    size_t n = 0;
    while (n < s.size()) {
        // Steps over UTF-8 continuation bytes, so that a cut never falls inside a character.
        size_t k = n + 1;
        while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
        auto essai = morceaux(p, s, runs, nb, 0, k);
        // The dots join the last piece, so they take its font and are measured with it.
        if (!essai.empty()) essai.back().texte += suite;
        if (largeur(essai) > l) break;
        n = k;
    }
    auto m = morceaux(p, s, runs, nb, 0, n);
    // If not even one character fits beside the dots, there is no piece to carry them: nothing is
    // drawn and the result is 0.
    if (!m.empty()) m.back().texte += suite;
    dessiner(p, m, c.x, c.y);
    return int(n);
}

// Returns the ordinate of the bottom of the last line, whether or not GERER_DESSINER is set, so a
// first call can measure the height.
int32_t g_strstyle_gerer(port_h ph, const char* t, const strstyle* runs, int nb, const rect* r, int drapeaux)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t);
    double l = double(r->x2) - r->x1;
    /* Lines as byte ranges: break at '\n' and between words. */
    std::vector<std::pair<size_t, size_t>> lignes;
    size_t debut = 0;
    // The <= lets a text ending in '\n' produce a final empty line, and an empty text produce one
    // line.
    while (debut <= s.size()) {
        size_t nl = s.find('\n', debut);
        size_t fin = nl == std::string::npos ? s.size() : nl;
        size_t ligne = debut, i = debut;
        while (i <= fin) {
            size_t esp = s.find(' ', i);
            size_t mot_fin = esp == std::string::npos || esp > fin ? fin : esp;
            // i > ligne leaves the first word of a line in place, so a word wider than the
            // rectangle overflows on its own line instead of being cut.
            if (ligne < mot_fin && largeur(morceaux(p, s, runs, nb, ligne, mot_fin)) > l && i > ligne) {
                // i - 1 drops the space before the word that moves down. For "aa bb cc" broken
                // before cc, i is 6, the line is bytes 0-5 and the next one starts at 6.
                lignes.emplace_back(ligne, i - 1);
                ligne = i;
            }
            i = mot_fin + 1;
        }
        lignes.emplace_back(ligne, fin);
        if (nl == std::string::npos) break;
        debut = nl + 1;
    }
    double y = r->y2, bas = r->y2;
    for (auto& [a, b] : lignes) {
        auto m = morceaux(p, s, runs, nb, a, b);
        double asc, desc;
        hauteurs(m, p.etat.police, asc, desc);
        // y is the top of the line, and ordinates go up, so the text is placed one ascent lower.
        // The step down depends on the tallest fonts of this line, not on a fixed spacing.
        if (drapeaux & GERER_DESSINER) dessiner(p, m, r->x1, y - asc);
        bas = y - asc - desc;
        y = bas;
    }
    return int32_t(std::lround(bas));
}
