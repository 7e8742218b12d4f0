/*
** platform/base/str_fmt.cpp  --  the one format filler behind str_fmt,
**                                str_dyn_fmt and the stream writer
**
** Typical load: a message or a report line of a few hundred bytes, and
** generation scripts written line by line; one pass over the format, output
** appended to the caller's string, no allocation beyond its growth.
**
** Interface (str_fmt.h):  str_fmt_ajouter, str_fmt_indirect,
**                         str_fmt_set_valeur, str_fmt_set_date, str_fin_ligne
*/
#include "platform/base/str_fmt.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_int.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace str_prive;

namespace {

// Fills a format in one left-to-right pass: plain runs are copied, and each placeholder is matched
// against a table, its argument fetched by digit and written according to its kind. Everything is
// appended to the caller's string, so text already there stays; the buffer form fills a temporary
// string first and then cuts it to size. The two writer pointers below are the only state kept
// between calls and are shared by all contexts. An owner has to install its value writer before a
// format with a repository value is filled.
str_fmt_ecrivain ecrivain_valeur = nullptr;
str_fmt_ecrivain ecrivain_date = nullptr;

/* What a placeholder asks for. */
enum class forme { texte, titre, majuscules, car, handle, entier, naturel, reel, date, valeur };

/* Placeholders after "%", longest first so that "%di0" is not read as "%d". */
struct prefixe {
    const char* txt;
    // Must equal the length of txt: it bounds the comparison, locates the digit and sets how far
    // the scan advances.
    size_t n;
    forme f;
};
// The empty prefix stands for the bare "%N" form, so "%0" is a text argument.
constexpr prefixe prefixes[] = {
    {"<T>", 3, forme::titre},  {"<U>", 3, forme::majuscules}, {"udi", 3, forme::naturel}, {"ui", 2, forme::naturel}, {"ch", 2, forme::handle},
    {"id", 2, forme::handle},  {"di", 2, forme::entier},   {"dr", 2, forme::reel},    {"s", 1, forme::texte},
    {"i", 1, forme::entier},   {"c", 1, forme::car},       {"d", 1, forme::date},     {"", 0, forme::texte},
};

inline bool chiffre(char c) { return c >= '0' && c <= '9'; }

void ajouter_texte(std::string& s, const char* t)
{
    if (t) s += t;
}

// The start is noted before the append, so only the first character of the new piece is folded,
// not that of the whole string.
void ajouter_titre(std::string& s, const char* t)
{
    if (!t) return;
    size_t debut = s.size();
    s += t;
    size_t n = car_long(s.data() + debut);
    if (n) car_majuscule(s.data() + debut, n);
}

void ajouter_majuscules(std::string& s, const char* t)
{
    if (!t) return;
    size_t i = s.size();
    s += t;
    while (size_t n = car_long(s.data() + i)) {
        car_majuscule(s.data() + i, n);
        // Steps by the length measured before the fold, so the loop relies on car_majuscule
        // keeping a character's byte length.
        i += n;
    }
}

void ajouter_handle(contexte_module* ctx, std::string& s, const hmem* h)
{
    if (!*h) return;
    const char* p = static_cast<const char*>(mm_ptr(ctx, *h));
    /* A block is not trusted to hold its zero: read no further than its size. */
    s.append(p, strnlen(p, mm_get_size(ctx, *h)));
}

// Expects a non-null argument address; str_fmt_ajouter skips the call for a missing one.
void remplir(contexte_module* ctx, std::string& s, forme f, const void* a)
{
    char nb[32];
    switch (f) {
    case forme::texte: ajouter_texte(s, static_cast<const char*>(a)); break;
    case forme::titre: ajouter_titre(s, static_cast<const char*>(a)); break;
    case forme::majuscules: ajouter_majuscules(s, static_cast<const char*>(a)); break;
    case forme::car: {
        const char* t = static_cast<const char*>(a);
        // Takes a whole UTF-8 character, which may be several bytes: "é" gives two.
        s.append(t, car_long(t));
        break;
    }
    case forme::handle: ajouter_handle(ctx, s, static_cast<const hmem*>(a)); break;
    case forme::entier:
        std::snprintf(nb, sizeof nb, "%d", int(*static_cast<const int32_t*>(a)));
        s += nb;
        break;
    case forme::naturel:
        std::snprintf(nb, sizeof nb, "%u", unsigned(*static_cast<const uint32_t*>(a)));
        s += nb;
        break;
    case forme::reel: {
        double d = std::trunc(*static_cast<const double*>(a));
        // The bound keeps the cast within long long. 2.9 writes "2" and -2.9 writes "-2"; an
        // infinity, a NaN or a magnitude from 1e18 up writes nothing.
        if (std::isfinite(d) && std::fabs(d) < 1e18) {
            std::snprintf(nb, sizeof nb, "%lld", static_cast<long long>(d));
            s += nb;
        }
        break;
    }
    case forme::date:
        if (ecrivain_date) ecrivain_date(ctx, a, s);
        else ajouter_texte(s, static_cast<const char*>(a));
        break;
    case forme::valeur:
        /* Reading a value record as a text would run past it. */
        if (!ecrivain_valeur)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a repository value (^N) and no value writer installed");
        ecrivain_valeur(ctx, a, s);
        break;
    }
}

// The caller has already checked that c is a digit, so the index is 0 to 9 and a format can reach
// ten arguments at most.
const void* argument(const void* const* args, size_t nb_args, char c)
{
    size_t i = size_t(c - '0');
    return (args && i < nb_args) ? args[i] : nullptr;
}

} // namespace

void str_fmt_ajouter(contexte_module* ctx, std::string& s, const char* format, const void* const* args,
                     size_t nb_args)
{
    if (!format) return;
    const char* p = format;
    while (*p) {
        /* Copy the run of plain text up to the next possible placeholder. */
        const char* q = p;
        while (*q && *q != '%' && *q != '^' && *q != '$') ++q;
        s.append(p, size_t(q - p));
        p = q;
        if (!*p) break;

        if (p[0] == '$') {
            if (p[1] == 'n') {
                s += str_fin_ligne();
                p += 2;
            } else {
                s += '$';
                ++p;
            }
            continue;
        }
        if (p[0] == '^') {
            if (chiffre(p[1])) {
                const void* a = argument(args, nb_args, p[1]);
                if (a) remplir(ctx, s, forme::valeur, a);
                // The placeholder is consumed even when its argument is missing, so its digit
                // never shows up in the output.
                p += 2;
            } else {
                s += '^';
                ++p;
            }
            continue;
        }
        /* p[0] == '%' */
        if (p[1] == '%') {
            s += '%';
            p += 2;
            continue;
        }
        bool lu = false;
        for (const prefixe& x : prefixes) {
            // A match needs the digit right after the prefix, and only one digit is read: "%12" is
            // argument 1 followed by a plain "2".
            if (std::strncmp(p + 1, x.txt, x.n) == 0 && chiffre(p[1 + x.n])) {
                const void* a = argument(args, nb_args, p[1 + x.n]);
                if (a) remplir(ctx, s, x.f, a);
                // Skips the "%", the prefix and the digit: 5 bytes for "%udi3".
                p += 2 + x.n;
                lu = true;
                break;
            }
        }
        if (!lu) {
            s += '%';
            ++p;
        }
    }
}

size_t str_fmt_indirect(contexte_module* ctx, char* sortie, size_t taille, const char* format,
                        const void* const* args, size_t nb_args)
{
    if (!sortie || taille == 0) return 0;
    std::string s;
    str_fmt_ajouter(ctx, s, format, args, nb_args);
    // The output is written only now, from the finished string, so an argument may point into the
    // output buffer itself. The result is the length after the cut, so it doesn't tell the caller
    // that text was lost.
    size_t n = couper(s.data(), s.size(), taille - 1);
    std::memcpy(sortie, s.data(), n);
    sortie[n] = 0;
    return n;
}

// Passing null removes the writer, after which "^N" raises again.
str_fmt_ecrivain str_fmt_set_valeur(str_fmt_ecrivain f)
{
    str_fmt_ecrivain avant = ecrivain_valeur;
    ecrivain_valeur = f;
    return avant;
}

str_fmt_ecrivain str_fmt_set_date(str_fmt_ecrivain f)
{
    str_fmt_ecrivain avant = ecrivain_date;
    ecrivain_date = f;
    return avant;
}

// str_wrap_text also joins its lines with this text, so a change here affects wrapped comments as
// well as "$n".
const char* str_fin_ligne()
{
    return "\n";
}
