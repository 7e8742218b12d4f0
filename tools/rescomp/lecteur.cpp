/*
** tools/rescomp/lecteur.cpp  --  tokens of one resource source
**
** Sources are small hand-written texts (a few thousand lines for the
** program's string lists), read whole into memory; every token carries its
** line and column so that each error names the place to fix.
**
** Interface (rescomp.h):  lecteur, erreur_source
*/
#include "tools/rescomp/rescomp.h"

#include <cctype>

namespace rescomp {

namespace {

// A line of 0 stands for a file as a whole: compiler_sources passes {f, 0, 0} for a source it
// cannot read, giving "f: message". Otherwise the result reads like "a.res:12:5: message".
std::string message_complet(const position& ou, const std::string& message)
{
    if (ou.ligne == 0) return ou.fichier + ": " + message;
    return ou.fichier + ":" + std::to_string(ou.ligne) + ":" + std::to_string(ou.colonne) + ": " + message;
}

// Answers -1 for anything that is not a hexadecimal digit; both callers test for a negative value.
int valeur_hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Byte length of the UTF-8 sequence at s[i], or 0 when it is not valid
** (overlong forms, surrogates and values above U+10FFFF are refused). */
size_t sequence_utf8(const std::string& s, size_t i)
{
    // Reads past the end give 0, which is no continuation byte, so a sequence cut short by the end
    // of the text fails the suite() tests without bounds checks of its own.
    auto o = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned c = o(i);
    auto suite = [&](size_t k) { return (o(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // Lead bytes C0 and C1 could only start overlong forms of ASCII, so two-byte sequences begin
    // at C2.
    if (c >= 0xC2 && c <= 0xDF) return suite(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned c1 = o(i + 1);
        if (!suite(i + 1) || !suite(i + 2)) return 0;
        if (c == 0xE0 && c1 < 0xA0) return 0;   /* overlong */
        if (c == 0xED && c1 >= 0xA0) return 0;  /* surrogate */
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned c1 = o(i + 1);
        if (!suite(i + 1) || !suite(i + 2) || !suite(i + 3)) return 0;
        // F0 followed by less than 90 is overlong (below U+10000); F4 followed by 90 or more would
        // pass U+10FFFF.
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 >= 0x90) return 0;
        return 4;
    }
    return 0;
}

const char* nom_sorte(const jeton& j)
{
    switch (j.s) {
    case sorte::mot: return "a word";
    case sorte::nombre: return "a number";
    case sorte::chaine: return "a string";
    case sorte::symbole: return "a symbol";
    case sorte::fin: return "the end of the file";
    }
    return "?";
}

std::string decrire(const jeton& j)
{
    switch (j.s) {
    case sorte::mot: return "'" + j.texte + "'";
    case sorte::nombre: return "number " + std::to_string(j.nombre);
    case sorte::chaine: return "a string";
    case sorte::symbole: return "'" + j.texte + "'";
    case sorte::fin: return "the end of the file";
    }
    return nom_sorte(j);
}

} // namespace

// The base class receives the message with its place already in front, so what() can be printed as
// it is; the position is also kept in ou.
erreur_source::erreur_source(const position& p, const std::string& message)
    : std::runtime_error(message_complet(p, message)), ou(p)
{
}

lecteur::lecteur(std::string fichier, std::string texte) : fichier_(std::move(fichier)), texte_(std::move(texte))
{
    /* A byte-order mark some editors write is not part of the source. */
    if (texte_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
}

// Does not return: the callers rely on the throw and carry on without a return after it.
void lecteur::erreur(const position& ou, const std::string& message) const
{
    throw erreur_source(ou, message);
}

// A relative path is joined to the source's own folder, not to the working directory:
// "pictures/a.bmp" in "res/app.txt" gives "res/pictures/a.bmp".
std::filesystem::path lecteur::chemin(const std::string& ecrit) const
{
    std::filesystem::path p(ecrit);
    if (p.is_absolute()) return p;
    return std::filesystem::path(fichier_).parent_path() / p;
}

// Moves one byte and keeps line and column in step, so tokens must be consumed through here. The
// two bytes C3 A9 of an accented letter add one column: the first counts, the second is a
// continuation byte.
void lecteur::avancer()
{
    if (i_ >= texte_.size()) return;
    if (texte_[i_] == '\n') {
        ++ligne_;
        colonne_ = 1;
    } else if ((static_cast<unsigned char>(texte_[i_]) & 0xC0) != 0x80) {
        ++colonne_;   /* columns count characters, not bytes */
    }
    ++i_;
}

// Reads one token ahead and keeps it until suivant() takes it. The reference is to that single
// slot, so a caller that needs the position after moving on must copy it first.
const jeton& lecteur::regarder()
{
    if (!a_prochain_) {
        prochain_ = lire_jeton();
        a_prochain_ = true;
    }
    return prochain_;
}

// The slot is marked empty before its token is moved out, so the next regarder() reads a new one.
jeton lecteur::suivant()
{
    regarder();
    a_prochain_ = false;
    return std::move(prochain_);
}

// Consumes the token only on a match; otherwise it stays in the slot for the next reader or for an
// error message.
bool lecteur::accepter(char symbole)
{
    const jeton& j = regarder();
    if (j.s == sorte::symbole && j.texte[0] == symbole) {
        suivant();
        return true;
    }
    return false;
}

void lecteur::attendre(char symbole)
{
    if (accepter(symbole)) return;
    const jeton& j = regarder();
    erreur(j.pos, std::string("expected '") + symbole + "', found " + decrire(j));
}

// quoi names the expected thing in the error, as in "expected the list number (a number), found
// '{'".
uint32_t lecteur::lire_nombre(const char* quoi)
{
    jeton j = suivant();
    if (j.s != sorte::nombre) erreur(j.pos, std::string("expected ") + quoi + " (a number), found " + decrire(j));
    return j.nombre;
}

std::string lecteur::lire_chaine(const char* quoi)
{
    jeton j = suivant();
    if (j.s != sorte::chaine) erreur(j.pos, std::string("expected ") + quoi + " (a string), found " + decrire(j));
    return std::move(j.texte);
}

std::string lecteur::lire_mot(const char* quoi)
{
    jeton j = suivant();
    if (j.s != sorte::mot) erreur(j.pos, std::string("expected ") + quoi + ", found " + decrire(j));
    return std::move(j.texte);
}

jeton lecteur::lire_jeton()
{
    for (;;) {
        char c = car();
        if (c == '#') {
            while (i_ < texte_.size() && car() != '\n') avancer();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            avancer();
        } else {
            break;
        }
    }
    jeton j;
    // Taken after blanks and comments, so errors point at the token's first character.
    j.pos = {fichier_, ligne_, colonne_};
    if (i_ >= texte_.size()) return j;
    char c = car();
    if (std::isalpha(static_cast<unsigned char>(c))) {
        j.s = sorte::mot;
        while (std::isalnum(static_cast<unsigned char>(car())) || car() == '_') {
            j.texte += car();
            avancer();
        }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        j.s = sorte::nombre;
        int base = 10;
        if (c == '0' && (i_ + 1 < texte_.size()) && (texte_[i_ + 1] == 'x' || texte_[i_ + 1] == 'X')) {
            base = 16;
            avancer();
            avancer();
        }
        uint64_t v = 0;
        size_t chiffres = 0;
        // Letters are taken in too, so that "12ab" is an error at 'a' instead of the number 12
        // followed by a word. A leading zero does not change the base: "010" is 10.
        while (std::isalnum(static_cast<unsigned char>(car())) || car() == '_') {
            int d = base == 16 ? valeur_hex(car()) : (std::isdigit(static_cast<unsigned char>(car())) ? car() - '0' : -1);
            if (d < 0) erreur({fichier_, ligne_, colonne_}, std::string("bad digit '") + car() + "' in a number");
            v = v * base + uint64_t(d);
            // Testing after each digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit sum cannot wrap.
            if (v > 0xFFFFFFFFu) erreur(j.pos, "number too large (32 bits at most)");
            ++chiffres;
            avancer();
        }
        if (chiffres == 0) erreur(j.pos, "a hexadecimal number needs digits after 0x");
        j.nombre = uint32_t(v);
    } else if (c == '"') {
        j.s = sorte::chaine;
        lire_chaine_brute(j);
    } else if (static_cast<unsigned char>(c) < 0x80 && std::ispunct(static_cast<unsigned char>(c))) {
        j.s = sorte::symbole;
        j.texte = std::string(1, c);
        avancer();
    } else {
        erreur(j.pos, "unexpected character");
    }
    return j;
}

void lecteur::lire_chaine_brute(jeton& j)
{
    avancer();  /* the opening quote */
    std::string& t = j.texte;
    for (;;) {
        // A string may not span lines, so a missing quote is reported at its opening, not wherever
        // a later quote turns up.
        if (i_ >= texte_.size() || car() == '\n' || car() == '\r')
            erreur(j.pos, "string not closed on its line");
        char c = car();
        if (c == '"') {
            avancer();
            break;
        }
        if (c != '\\') {
            size_t n = sequence_utf8(texte_, i_);
            if (n == 0) erreur({fichier_, ligne_, colonne_}, "invalid UTF-8 in a string");
            for (size_t k = 0; k < n; ++k) {
                t += car();
                avancer();
            }
            continue;
        }
        // The place of the backslash, which escape errors report.
        position ou{fichier_, ligne_, colonne_};
        avancer();
        char e = car();
        switch (e) {
        case '\\': t += '\\'; break;
        case '"': t += '"'; break;
        case 'n': t += '\n'; break;
        case 'r': t += '\r'; break;
        case 't': t += '\t'; break;
        // h1 is the current character and h2 is peeked one ahead. For \x41, 4 * 16 + 1 = 65 gives
        // 'A'; the avancer() below steps onto the second digit and the one after the switch steps
        // past it.
        case 'x': {
            avancer();
            int h1 = valeur_hex(car());
            int h2 = h1 < 0 ? -1 : valeur_hex(i_ + 1 < texte_.size() ? texte_[i_ + 1] : '\0');
            if (h1 < 0 || h2 < 0) erreur(ou, "bad escape: \\x takes two hexadecimal digits");
            int v = h1 * 16 + h2;
            // The string and list kinds end each text with a zero byte, so one inside would cut
            // the text short.
            if (v == 0) erreur(ou, "bad escape: a text cannot hold a zero byte");
            // A lone byte from 80 up would break the valid UTF-8 that the rest of the loop
            // ensures.
            if (v >= 0x80) erreur(ou, "bad escape: \\x stands for one ASCII character (write other characters as they are)");
            avancer();
            t += char(v);
            break;
        }
        default: {
            unsigned char u = static_cast<unsigned char>(e);
            std::string vu = u >= 0x20 && u < 0x7F ? std::string(1, e) : std::string();
            erreur(ou, "bad escape '\\" + vu + "' (known: \\\\ \\\" \\n \\r \\t \\xHH)");
        }
        }
        avancer();
    }
}

} // namespace rescomp
