/*
** platform/base/val_texte.cpp  --  ordering and likeness of text values, and
**                                  hierarchical names (ID_NS)
**
** The procedures behind sorted collections of names and the likeness test of
** query programs.  Typical load: a binary search or a sort over thousands of
** names, each comparison ending within a few characters, so the texts are
** read in place from their handles and never copied.
**
** A hierarchical name is a text of lines: the first names the root, each
** later one opens with "/" and names one level below ("ORDER", "/LINE",
** "/D AMOUNT").  Its one-line text runs the lines together, which reads as a
** path; a "/" inside a line is doubled there, so that the text gives back the
** same lines.
**
** Interface (val_types.h):  cmp_chaine, cmp_nocase, nocase_code, like_chaine, cmp_id_ns,
**                           id_ns_to_str, str_to_id_ns
*/
#include "platform/base/endian.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/str_int.h"
#include "platform/base/val_int.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace val_prive;
using str_prive::car_code;
using str_prive::car_long;
using str_prive::code_majuscule;

namespace {

bool meme_lettre(const char* a, size_t na, const char* b, size_t nb)
{
    return code_majuscule(car_code(a, na)) == code_majuscule(car_code(b, nb));
}

/* Matches by whole characters; on a mismatch after a "%", the "%" takes one
** more character and the rest is tried again, which keeps the work within
** text length times pattern length. */
bool correspond(const char* t, const char* m)
{
    const char* apres_pourcent = nullptr;
    const char* reprise = nullptr;
    while (*t) {
        size_t nm = car_long(m);
        if (nm == 1 && *m == '%') {
            apres_pourcent = ++m;
            reprise = t;
            continue;
        }
        size_t nt = car_long(t);
        if (nm && ((nm == 1 && *m == '_') || meme_lettre(t, nt, m, nm))) {
            t += nt;
            m += nm;
            continue;
        }
        if (!apres_pourcent) return false;
        m = apres_pourcent;
        reprise += car_long(reprise);
        t = reprise;
    }
    while (*m == '%') ++m;
    return *m == 0;
}

/* Steps through the lines of a text; a line ends at "\n" or "\r\n". */
class lignes {
public:
    explicit lignes(std::string_view t) : reste_(t), fini_(false) {}
    bool suivante(std::string_view& ligne)
    {
        if (fini_) return false;
        size_t fin = reste_.find('\n');
        if (fin == std::string_view::npos) {
            ligne = reste_;
            fini_ = true;
        } else {
            ligne = reste_.substr(0, fin);
            reste_.remove_prefix(fin + 1);
        }
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        return true;
    }

private:
    std::string_view reste_;
    bool fini_;
};

/* A text value read in place: its bytes up to its first zero or its block's
** end, without the copy that texte_vue makes of an unterminated block. */
struct texte_brut {
    const char* p;
    size_t n;
};

/* False when the handle is not live: the caller then goes the long way,
** which raises as every other read of a dead handle does. */
inline bool texte_lire(const void* valeur, texte_brut* t)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    if (!h) {
        t->p = "";
        t->n = 0;
        return true;
    }
    const mm_entree* e = mm_entree_vivante(h);
    if (!e) return false;
    t->p = static_cast<const char*>(e->data);
    t->n = strnlen(t->p, e->taille);
    return true;
}

/* The comparison of str_compare over the two texts, whatever they hold. */
[[gnu::noinline]] int cmp_complet(contexte_module* ctx, const void* a, const void* b, int mode)
{
    texte_vue ta(ctx, a), tb(ctx, b);
    return str_compare(ctx, ta.c_str(), tb.c_str(), mode, 0);
}

/* The bytes of x, all below 0x80, with 'a' to 'z' turned to 'A' to 'Z': no
** byte's sum reaches the next byte. */
inline uint64_t ascii_majuscules(uint64_t x)
{
    constexpr uint64_t un = 0x0101010101010101ull;
    uint64_t des_a = x + un * (0x80 - 'a');
    uint64_t apres_z = x + un * (0x80 - 'z' - 1);
    return x - (((des_a & ~apres_z) & (un * 0x80)) >> 2);
}

void barres_doubler(std::string& s, std::string_view t)
{
    for (char c : t) {
        s += c;
        if (c == '/') s += '/';
    }
}

} // namespace

int cmp_chaine(contexte_module* ctx, const void* a, const void* b)
{
    texte_brut ta, tb;
    if (!texte_lire(a, &ta) || !texte_lire(b, &tb)) return cmp_complet(ctx, a, b, STR_EXACT);
    /* Bytes in UTF-8 order are code points in order: what str_compare's exact mode does. */
    size_t n = std::min(ta.n, tb.n);
    int r = n ? std::memcmp(ta.p, tb.p, n) : 0;
    if (r) return r < 0 ? -1 : 1;
    return (ta.n > n) - (tb.n > n);
}

int cmp_nocase(contexte_module* ctx, const void* a, const void* b)
{
    texte_brut ta, tb;
    if (!texte_lire(a, &ta) || !texte_lire(b, &tb)) return cmp_complet(ctx, a, b, STR_SANS_CASSE);
    /* ASCII letters fold by arithmetic; the first non-ASCII byte on either
    ** side hands the whole comparison to str_compare, whose folds beyond ASCII
    ** may meet an ASCII letter (dotless i, long s).  Identical ASCII runs are
    ** passed eight bytes at a time: names of one model share long prefixes. */
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(ta.p);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(tb.p);
    size_t n = std::min(ta.n, tb.n), i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y || (x & 0x8080808080808080ull)) break;
    }
    for (; i < n; ++i) {
        uint32_t xa = pa[i], xb = pb[i];
        if ((xa | xb) >= 0x80) return cmp_complet(ctx, a, b, STR_SANS_CASSE);
        if (xa - 'a' < 26u) xa -= 32;
        if (xb - 'a' < 26u) xb -= 32;
        if (xa != xb) return xa < xb ? -1 : 1;
    }
    if (ta.n == tb.n) return 0;
    /* One is a prefix of the other: the longer is greater, unless its next
    ** character is one that the full comparison must look at. */
    if ((ta.n > n ? pa[n] : pb[n]) >= 0x80) return cmp_complet(ctx, a, b, STR_SANS_CASSE);
    return ta.n > n ? 1 : -1;
}

int nocase_code(const void* valeur, uint64_t code[2])
{
    code[0] = code[1] = 0;
    texte_brut t;
    if (!texte_lire(valeur, &t)) return -1;
    /* The characters as str_compare folds and orders them, as code points:
    ** one below 0x80 as one byte, one more than its value, so that a zero
    ** spelled over several bytes still stands above the text's end; beyond
    ** 0x80 as three bytes, the first above every ASCII byte, so that they
    ** order among themselves and above ASCII.  No text's bytes are the
    ** start of another's but where the other goes on. */
    uint8_t o[16] = {};
    size_t m = std::min(t.n, sizeof o);
    std::memcpy(o, t.p, m);
    uint64_t w[2];
    std::memcpy(w, o, sizeof w);
    if (((w[0] | w[1]) & 0x8080808080808080ull) == 0) {
        /* Names are nearly always ASCII: their first 16 bytes folded as two words. */
        constexpr uint64_t un = 0x0101010101010101ull;
        w[0] = ascii_majuscules(w[0]) + (m >= 8 ? un : un & ((uint64_t(1) << (8 * m)) - 1));
        w[1] = ascii_majuscules(w[1]) + (m >= 16 ? un : m <= 8 ? 0 : un & ((uint64_t(1) << (8 * (m - 8))) - 1));
        std::memcpy(o, w, sizeof o);
        code[0] = lire_be64(o);
        code[1] = lire_be64(o + 8);
        return t.n > 0 && t.n < sizeof o ? 1 : 0;
    }
    std::memset(o, 0, sizeof o);
    size_t n = 0, i = 0;
    while (i < t.n && n < sizeof o) {
        uint32_t c = static_cast<unsigned char>(t.p[i]);
        size_t lg = 1;
        if (c >= 0x80) {
            lg = car_long(t.p + i, t.n - i);
            c = code_majuscule(car_code(t.p + i, lg));
        } else if (c - 'a' < 26u) {
            c -= 32;
        }
        i += lg;
        if (c < 0x80) {
            o[n++] = uint8_t(c + 1);
            continue;
        }
        const uint8_t g[3] = {uint8_t(0x81 + (c >> 14)), uint8_t((c >> 7) & 0x7F), uint8_t(c & 0x7F)};
        for (uint8_t x : g)
            if (n < sizeof o) o[n++] = x;
    }
    for (size_t j = 0; j < sizeof o; ++j) code[j / 8] = (code[j / 8] << 8) | o[j];
    return t.n > 0 && i == t.n && n < sizeof o ? 1 : 0;
}

int like_chaine(contexte_module* ctx, const void* valeur, const void* motif)
{
    texte_vue t(ctx, valeur), m(ctx, motif);
    return correspond(t.c_str(), m.c_str()) ? 1 : 0;
}

int cmp_id_ns(contexte_module* ctx, const void* a, const void* b)
{
    texte_vue ta(ctx, a), tb(ctx, b);
    lignes la({ta.c_str(), ta.size()}), lb({tb.c_str(), tb.size()});
    for (;;) {
        std::string_view x, y;
        bool encore_a = la.suivante(x), encore_b = lb.suivante(y);
        if (!encore_a || !encore_b) return int(encore_a) - int(encore_b);
        int r = x.compare(y); /* bytes in UTF-8 order are code points in order */
        if (r) return r < 0 ? -1 : 1;
    }
}

int id_ns_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    texte_vue t(ctx, valeur);
    lignes l({t.c_str(), t.size()});
    std::string s;
    std::string_view ligne;
    for (bool premiere = true; l.suivante(ligne); premiere = false) {
        if (premiere) {
            barres_doubler(s, ligne);
        } else if (!ligne.empty() && ligne.front() == '/') {
            s += '/';
            barres_doubler(s, ligne.substr(1));
        } else {
            s += '\n';
            barres_doubler(s, ligne);
        }
    }
    sortie_copier(sortie, s.data(), s.size());
    return 0;
}

int str_to_id_ns(contexte_module* ctx, void* valeur, const char* texte)
{
    if (!texte) texte = "";
    const char* debut = texte;
    const char* fin = texte + std::strlen(texte);
    while (debut < fin && (*debut == ' ' || *debut == '\t')) ++debut;
    while (fin > debut && (fin[-1] == ' ' || fin[-1] == '\t')) --fin;
    /* A "/" right after a line end opens the line that the line end began: so
    ** the lines themselves, as a file holds them, read as they are. */
    std::string s;
    bool apres_fin_ligne = false;
    for (const char* p = debut; p < fin; ++p) {
        bool fin_ligne = false;
        if (*p == '/' && p + 1 < fin && p[1] == '/') {
            s += '/';
            ++p;
        } else if (*p == '/') {
            if (!apres_fin_ligne) s += str_fin_ligne();
            s += '/';
        } else if (*p == '\n' || (*p == '\r' && p + 1 < fin && p[1] == '\n')) {
            if (*p == '\r') ++p;
            s += str_fin_ligne();
            fin_ligne = true;
        } else {
            s += *p;
        }
        apres_fin_ligne = fin_ligne;
    }
    return str_to_chaine(ctx, valeur, s.c_str());
}
