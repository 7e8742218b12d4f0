/*
** platform/base/gui/port_texte.cpp  --  fonts, measuring and drawing text
**
** Sizes are in points of the drawing (a point is 2540/72 drawing units), so
** a text measures the same at every zoom and on every port.  Without a
** display the metrics are fixed: ascent 0.8 em, descent 0.2 em, every
** character 0.6 em wide (0.65 em bold), which makes layouts testable.
**
** Interface (port.h):  string_dessiner, string_extent, string_fit2,
**                      gerer_string2, fonte_set, fonte_defaut,
**                      fonte_metriques, fonte_to_str, str_to_fonte
*/
#include "platform/base/gui/gui_int.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {

// A size of 72 gives 2540 units; zero or negative sizes count as 10 points, about 353 units.
double em_unites(const fonte& f) { return (f.taille > 0 ? f.taille : 10) * 2540.0 / 72.0; }

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 start a character: a
// two-byte accented letter counts once.
size_t nb_caracteres(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

/* Bytes of the UTF-8 character starting at s[i]. */
size_t lg_car(const std::string& s, size_t i)
{
    // The result is at least 1, even on a stray continuation byte, so loops that advance by it
    // always progress.
    size_t j = i + 1;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return j - i;
}

// A negative lg reads up to the terminator. Otherwise the text stops at lg bytes or at the
// terminator, whichever comes first, so "abc" with lg 10 gives 3 bytes.
std::string texte_de(const char* t, int lg)
{
    if (!t) return {};
    return lg < 0 ? std::string(t) : std::string(t, strnlen(t, size_t(lg)));
}

double largeur(const port_rec& p, const std::string& s) { return be().largeur_texte(p.etat.police, s); }

void metriques(const port_rec& p, double& a, double& d, double& i) { be().metriques(p.etat.police, a, d, i); }

// Draws one line without moving the current point; callers that need it moved do so themselves.
void dessiner_ligne(port_rec& p, const std::string& s, double x, double y)
{
    if (s.empty()) return;
    primitive pr;
    pr.genre = PRIM_TEXTE;
    pr.pts = {{port_px_x(p, x), port_px_y(p, y)}};
    pr.texte = s;
    pr.police = p.etat.police;
    pr.taille_px = port_px_l(p, em_unites(p.etat.police));
    const couleur& c = p.etat.police.coul;
    // A font colour of 0,0,0 counts as not set, and the text then takes the port's foreground
    // colour.
    pr.trait = (c.r || c.g || c.b) ? c : p.etat.avant;
    // Passing false matters: with the pen, emettre would overwrite the colour chosen just above.
    emettre(p, pr, false);
}

}  // namespace

// At 72 points the em is 2540, so ascent is 2032 and descent 508. They add up to the em and there
// is no extra line gap.
void metriques_fixes(const fonte& f, double& ascent, double& descent, double& interligne)
{
    double em = em_unites(f);
    ascent = 0.8 * em;
    descent = 0.2 * em;
    interligne = 0;
}

// Three characters at 72 points measure 4572 units, or 4953 in bold.
double largeur_fixe(const fonte& f, const std::string& texte)
{
    double em = em_unites(f);
    return double(nb_caracteres(texte)) * em * ((f.style & FONTE_GRAS) ? 0.65 : 0.6);
}

}  // namespace gui

using namespace gui;

void fonte_set(fonte* f, const char* nom, int32_t taille, uint32_t style)
{
    *f = fonte();
    // A name too long for the field is cut and still terminated. nom must not point into *f, which
    // has just been reset.
    if (nom) std::snprintf(f->nom, sizeof f->nom, "%s", nom);
    f->taille = taille > 0 ? taille : 10;
    f->style = style;
}

void fonte_defaut(fonte* f)
{
    fonte_set(f, "Sans", 10, 0);
}

// Any of the three results may be null when the caller does not need it.
void fonte_metriques(port_h ph, int32_t* ascent, int32_t* descent, int32_t* interligne)
{
    double a, d, i;
    metriques(prt(ph), a, d, i);
    if (ascent) *ascent = int32_t(std::lround(a));
    if (descent) *descent = int32_t(std::lround(d));
    if (interligne) *interligne = int32_t(std::lround(i));
}

// Returns the length the complete text needs, as snprintf does. A result of taille or more means
// that the buffer holds a shortened text.
int fonte_to_str(const fonte* f, char* tampon, size_t taille)
{
    int n = std::snprintf(tampon, taille, "%s,%d,%u", f->nom, f->taille, f->style);
    return n < 0 ? 0 : n;
}

// Reads from the right, because a font name may itself contain commas: "A,B,12,1" gives name
// "A,B", size 12 and style 1. On failure *f is not modified.
int str_to_fonte(const char* texte, fonte* f)
{
    if (!texte) return 0;
    const char* v1 = std::strrchr(texte, ',');
    // Refusing a comma in first position also keeps v1 - 1 inside the text.
    if (!v1 || v1 == texte) return 0;
    const char* v0 = v1 - 1;
    while (v0 > texte && *v0 != ',') --v0;
    // The search also stops at the start of the text, so finding a second comma has to be
    // confirmed.
    if (*v0 != ',') return 0;
    char* fin = nullptr;
    long taille = std::strtol(v0 + 1, &fin, 10);
    // The number must run right up to the last comma, so "12pt" is refused. An empty size reads as
    // 0 and is refused too.
    if (fin != v1 || taille <= 0) return 0;
    unsigned long style = std::strtoul(v1 + 1, &fin, 10);
    if (*fin) return 0;
    std::string nom(texte, size_t(v0 - texte));
    fonte_set(f, nom.c_str(), int32_t(taille), uint32_t(style));
    return 1;
}

// Leaves the current point at the end of the text, so that successive calls continue on the same
// line. The width is rounded at each call.
void string_dessiner(port_h ph, const char* t, int lg)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t, lg);
    dessiner_ligne(p, s, p.etat.courant.x, p.etat.courant.y);
    p.etat.courant.x += int32_t(std::lround(largeur(p, s)));
}

void string_extent(port_h ph, const char* t, int lg, point* taille)
{
    port_rec& p = prt(ph);
    double a, d, i;
    metriques(p, a, d, i);
    taille->x = int32_t(std::lround(largeur(p, texte_de(t, lg))));
    // The height depends on the font alone, so an empty text still has one; the line gap is left
    // out, unlike in gerer_string2.
    taille->y = int32_t(std::lround(a + d));
}

int string_fit2(port_h ph, const char* t, int lg, int32_t l, int mode)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t, lg);
    std::string montre = s;
    if (largeur(p, s) > l) {
        const std::string suite = mode == 1 ? "..." : "";
        // Room for the dots is set aside before any character is counted. With l = 100 and dots 18
        // wide, the text itself gets 82.
        double place = l - largeur(p, suite);
        size_t n = 0;
        while (n < s.size()) {
            size_t c = lg_car(s, n);
            if (largeur(p, s.substr(0, n + c)) > place) break;
            n += c;
        }
        montre = s.substr(0, n) + (n < s.size() ? suite : "");
        // When the dots alone are wider than l, nothing is drawn. If they fit but no character
        // does, they are shown by themselves and the result is 0.
        if (place < 0) montre.clear();
        dessiner_ligne(p, montre, p.etat.courant.x, p.etat.courant.y);
        p.etat.courant.x += int32_t(std::lround(largeur(p, montre)));
        return int(n);
    }
    dessiner_ligne(p, s, p.etat.courant.x, p.etat.courant.y);
    p.etat.courant.x += int32_t(std::lround(largeur(p, s)));
    return int(s.size());
}

// Shares its line breaking between measuring and drawing, so both give the same bottom ordinate.
// The current point is not moved.
int32_t gerer_string2(port_h ph, const char* t, int lg, const rect* r, int drapeaux)
{
    port_rec& p = prt(ph);
    std::string s = texte_de(t, lg);
    double a, d, i;
    metriques(p, a, d, i);
    double pas = a + d + i;
    double l = double(r->x2) - r->x1;
    double y = r->y2 - a;
    std::vector<std::string> lignes;

    /* Lines break at '\n', then between words; a word wider than the
    ** rectangle is broken between characters. */
    size_t debut = 0;
    while (debut <= s.size()) {
        size_t nl = s.find('\n', debut);
        std::string para = s.substr(debut, nl == std::string::npos ? std::string::npos : nl - debut);
        // Removes the '\r' of a "\r\n" ending, which would otherwise be measured and drawn.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string courante;
        size_t k0 = 0;
        while (k0 < para.size()) {
            size_t esp = para.find(' ', k0);
            std::string mot = para.substr(k0, esp == std::string::npos ? std::string::npos : esp - k0);
            k0 = esp == std::string::npos ? para.size() : esp + 1;
            // Two spaces in a row yield an empty word, so "a  b" keeps both of them when it fits.
            // Spaces at the start of a paragraph disappear, because an empty line takes the next
            // word without a space.
            std::string essai = courante.empty() ? mot : courante + " " + mot;
            if (largeur(p, essai) <= l) {
                courante = essai;
                continue;
            }
            if (!courante.empty()) lignes.push_back(courante);
            courante.clear();
            while (largeur(p, mot) > l && !mot.empty()) {
                size_t n = 0;
                while (n < mot.size()) {
                    size_t c = lg_car(mot, n);
                    // n > 0 accepts the first character even if it is wider than the rectangle;
                    // without it mot would never shrink and the loop would not end.
                    if (n > 0 && largeur(p, mot.substr(0, n + c)) > l) break;
                    n += c;
                }
                lignes.push_back(mot.substr(0, n));
                mot = mot.substr(n);
            }
            // What remains of a broken word starts the next line, where following words may join
            // it.
            courante = mot;
        }
        // Also runs for an empty paragraph, so a blank line keeps its place.
        lignes.push_back(courante);
        if (nl == std::string::npos) break;
        debut = nl + 1;
    }

    double bas = r->y2;
    for (const std::string& li : lignes) {
        if (drapeaux & GERER_DESSINER) dessiner_ligne(p, li, r->x1, y);
        // Stops at the descent, leaving out the line gap after the last line. With a = 8, d = 2, i
        // = 1 and a top of 100, two lines have baselines 92 and 81 and the result is 79.
        bas = y - d;
        y -= pas;
    }
    return int32_t(std::lround(bas));
}
