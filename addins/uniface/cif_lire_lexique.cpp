/*
** addins/uniface/cif_lire_lexique.cpp  --  lines, logical records, tokens and properties of a CIF file
**
** A file written on any system is read alike: CR, LF, CR LF and LF CR each
** end a line, and Ctrl-Z ends the file wherever it stands.  What the
** writer doubled ("##") comes back single, and a line ending in one "#"
** carries its text value on to the next line.
*/
#include "addins/uniface/cif_lire.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Turns the raw bytes of a CIF file into lines, records, tokens and properties. cif_lecture_init
// attaches a byte source, cif_ligne_lire draws lines from it, and cif_ligne_ajouter undoes the "#"
// coding while adding a line to a cif_enreg. The token and property functions then walk such text
// by pointer, handing back the place to go on from, or null when there is nothing to use. Block
// buffer, pushed-back byte and counters all live in cif_lecteur and must stay in step. The
// remaining functions take apart numbers, formats and qualified names.
bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char maj(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

/* The next byte of the file, -1 at its end. */
int octet_lire(cif_lecteur* l)
{
    // cif_ligne_lire has to read one byte too far to recognise a line end; that byte comes out
    // first here, and the slot is freed.
    if (l->repousse >= 0) {
        int c = l->repousse;
        l->repousse = -1;
        return c;
    }
    if (l->fin) return -1;
    if (l->curseur >= l->bloc.size()) {
        l->bloc.resize(CIF_BLOC);
        size_t n = l->source ? l->source(l->bloc.data(), CIF_BLOC) : 0;
        l->bloc.resize(n > CIF_BLOC ? CIF_BLOC : n);
        l->curseur = 0;
        if (l->bloc.empty()) {
            l->fin = true;
            return -1;
        }
        ++l->nb_blocs;
        l->octets += l->bloc.size();
    }
    // Going through unsigned char keeps bytes 128 to 255 positive, so none of them can pass for
    // the -1 that marks the end.
    unsigned char c = static_cast<unsigned char>(l->bloc[l->curseur++]);
    if (c == 26) {
        l->fin = true;
        return -1;
    }
    return c;
}

/* A "#" at `i` that starts the next property. */
bool propriete_debut(const char* t, size_t i)
{
    if (t[i] != '#') return false;
    char a = t[i + 1];
    if (a == '@') return true;
    if (!alnum(a)) return false;
    char m = maj(a);
    if (m == 'A' || m == 'K' || m == 'M' || m == 'N' || m == 'R' || m == 'V') return false;
    /* A blank, or the end of the record, closes a code. */
    auto ferme = [](char c) { return c == ' ' || c == '\t' || c == 0; };
    // "#F " starts a property but "#E " does not, because an E code needs its second letter. With
    // two characters, "#ED " and "#12 " qualify while "#12A" stays text. t[i + 3] is read once t[i
    // + 2] is known not to be the final null.
    if (ferme(t[i + 2])) return m != 'E';
    return alnum(t[i + 2]) && ferme(t[i + 3]);
}

int code_de(const std::string& c)
{
    if (c.empty()) return CIF_P_FIN;
    if (c[0] == '@') return '@';
    if (std::isdigit(static_cast<unsigned char>(c[0]))) {
        uint32_t n = nombre_lire(c.c_str());
        return cif_declencheur(int(n)) ? int(n) : CIF_P_INCONNUE;
    }
    char m = maj(c[0]);
    if (std::strchr("BCDFGHIJLOPQSTUXYZ", m)) return m;
    if (m == 'E' && c.size() >= 2) {
        static const char deux[] = "BCDIMNPRVWY";
        // The position in `deux` is added to CIF_P_EB, so "ED" gives CIF_P_EB + 2: the constants
        // must follow the order of this string. Testing *p refuses a match on the string's own
        // final null.
        if (const char* p = std::strchr(deux, maj(c[1])); p && *p) return CIF_P_EB + int(p - deux);
    }
    return CIF_P_INCONNUE;
}

}  // namespace

void cif_lecture_init(cif_lecteur* l, cif_source source)
{
    *l = cif_lecteur{};
    l->source = std::move(source);
}

// Returns 1 with a line, which may be empty, and 0 when no byte is left. A last line without an
// end character still counts. Bytes beyond CIF_LIGNE_MAX are dropped but still consumed, so they
// do not come back as another line.
int cif_ligne_lire(cif_lecteur* l, std::string* ligne)
{
    ligne->clear();
    int c = octet_lire(l);
    if (c < 0) return 0;
    ++l->ligne;
    while (c >= 0 && c != '\r' && c != '\n') {
        if (ligne->size() < CIF_LIGNE_MAX) ligne->push_back(char(c));
        c = octet_lire(l);
    }
    if (c < 0) return 1;
    /* The other end character belongs to this line end; a repeat of the same one starts a line. */
    const int fin = c;
    // For CR LF CR LF the first CR ends the line, the LF is absorbed, and the second CR equals
    // `fin` and is pushed back; the next call then returns an empty line.
    for (;;) {
        int d = octet_lire(l);
        if (d < 0) break;
        if ((d == '\r' || d == '\n') && d != fin) continue;
        l->repousse = d;
        break;
    }
    return 1;
}

// Counts what has been handed out, not what was loaded: with 100 bytes loaded, the cursor at 40
// and one byte pushed back, 61 are still to come and the result is 39.
uint64_t cif_octets_lus(const cif_lecteur* l)
{
    uint64_t reste = l->bloc.size() - std::min(l->curseur, l->bloc.size());
    if (l->repousse >= 0) ++reste;
    return l->octets > reste ? l->octets - reste : 0;
}

void cif_enreg_vider(cif_enreg* e)
{
    e->texte.clear();
    e->suite = false;
    e->tronque = false;
}

// Decodes one line and appends it. "a###" becomes "a#" plus a line break with `suite` set, since
// the pair is taken first and the last "#" stands alone; "a##" becomes "a#" and is not continued.
int cif_ligne_ajouter(cif_enreg* e, const char* texte, size_t n)
{
    std::string t;
    t.reserve(n + 2);
    bool suite = false;
    for (size_t i = 0; i < n; ++i) {
        if (texte[i] == '#' && i + 1 < n && texte[i + 1] == '#') {
            t.push_back('#');
            ++i;
        } else if (texte[i] == '#' && i + 1 == n) {
            t += "\r\n";
            suite = true;
        } else {
            t.push_back(texte[i]);
        }
    }
    e->suite = suite;
    // A line that would bring the record to CIF_ENREG_MAX is left out whole. The result is 1 for
    // the first such line and 0 for later ones, so a caller can warn once per record until
    // cif_enreg_vider.
    if (e->texte.size() + t.size() >= CIF_ENREG_MAX) {
        bool premiere = !e->tronque;
        e->tronque = true;
        return premiere ? 1 : 0;
    }
    e->texte += t;
    return 0;
}

// Skips blanks and comments, then returns the position after the token. Null, with an empty token,
// means the end of the text or a comment that is not closed.
const char* cif_jeton_lire(const char* t, std::string* jeton)
{
    jeton->clear();
    if (!t) return nullptr;
    for (;;) {
        while (blanc(*t)) ++t;
        if (t[0] != '/' || t[1] != '*') break;
        const char* f = std::strstr(t + 2, "*/");
        if (!f) return nullptr;
        t = f + 2;
    }
    if (!*t) return nullptr;
    if (*t == '\'' || *t == '"') {
        jeton->push_back(*t++);
        while (*t && jeton->size() < CIF_JETON_MAX) {
            char c = *t++;
            jeton->push_back(c);
            // Either kind of quote closes the token, whichever opened it, and both quotes stay in
            // the token.
            if (c == '\'' || c == '"') break;
        }
        return t;
    }
    // A "-" in front is a token by itself, but inside a word it does not end the word: "A->B"
    // comes out whole, as cif_relation_noms expects.
    if (std::strchr("(),-/:", *t)) {
        jeton->push_back(*t);
        return t + 1;
    }
    while (*t && !blanc(*t) && !std::strchr("(),/:", *t) && jeton->size() < CIF_JETON_MAX) jeton->push_back(*t++);
    return t;
}

// A bracket or comma gives null, yet `jeton` still holds it, so the caller can tell it from the
// end of the text, where `jeton` is empty.
const char* cif_nom_lire(const char* t, std::string* jeton)
{
    const char* r = cif_jeton_lire(t, jeton);
    if (*jeton == "(" || *jeton == ")" || *jeton == ",") return nullptr;
    return r;
}

const char* cif_jeton_attendre(const char* t, const char* mot)
{
    std::string j;
    const char* r = cif_jeton_lire(t, &j);
    if (!r || j.size() != std::strlen(mot)) return nullptr;
    for (size_t i = 0; i < j.size(); ++i)
        if (maj(j[i]) != maj(mot[i])) return nullptr;
    return r;
}

// Reads "#code value", where the value runs up to the next "#" that propriete_debut accepts or to
// the end. Any other "#" remains part of the value.
const char* cif_propriete_lire(const char* texte, int* code, std::string* jeton, std::string* valeur)
{
    valeur->clear();
    const char* t = cif_jeton_lire(texte, jeton);
    if (!t) {
        *code = CIF_P_FIN;
        return nullptr;
    }
    if ((*jeton)[0] != '#') {
        *code = CIF_P_AUCUNE;
        // The position has not moved, so a loop over properties must stop on CIF_P_AUCUNE or it
        // would read the same token again.
        return texte;
    }
    *code = code_de(jeton->substr(1));
    while (*t == ' ' || *t == '\t') ++t;
    size_t i = 0;
    while (t[i] && !propriete_debut(t, i)) ++i;
    valeur->assign(t, i);
    if (valeur->size() > CIF_ENREG_MAX) valeur->resize(CIF_ENREG_MAX);
    blancs_finaux_oter(valeur);
    return t + i;
}

uint32_t nombre_lire(const char* t)
{
    uint64_t n = 0;
    for (; t && std::isdigit(static_cast<unsigned char>(*t)); ++t) {
        n = n * 10 + uint64_t(*t - '0');
        // Capping at each digit keeps n * 10 within 64 bits however long the number is; an
        // overlong one ends as UINT32_MAX.
        if (n > UINT32_MAX) n = UINT32_MAX;
    }
    return uint32_t(n);
}

void blancs_finaux_oter(std::string* t)
{
    while (!t->empty() && blanc(t->back())) t->pop_back();
}

// "N8.2" gives code "N", length 8 and 2 decimals. Formats starting with one of the letters below,
// or not ending in a plain number, are kept whole with both lengths 0 and accepted. "N2.5" is
// refused for having more decimals than length, "8.2" for having no letters.
int cif_format_lire(const std::string& v, std::string* code, uint32_t* longueur, uint32_t* decimales)
{
    *longueur = *decimales = 0;
    char m = v.empty() ? 0 : maj(v[0]);
    if (m == '@' || m == 'B' || m == 'D' || m == 'E' || m == 'M' || m == 'T') {
        *code = v;
        return 1;
    }
    size_t i = v.size() && v[0] == '!' ? 1 : 0;
    while (i < v.size() && std::isalpha(static_cast<unsigned char>(v[i]))) ++i;
    const std::string lettres = v.substr(0, i);
    size_t chiffres = std::strspn(v.c_str() + i, "0123456789");
    size_t j = i + chiffres;
    size_t decs = 0;
    if (chiffres && j < v.size() && v[j] == '.') {
        decs = std::strspn(v.c_str() + j + 1, "0123456789");
        j += 1 + decs;
    }
    if (!chiffres || j != v.size()) {
        *code = v;
        return 1;
    }
    *code = lettres;
    *longueur = nombre_lire(v.c_str() + i);
    *decimales = decs ? nombre_lire(v.c_str() + i + chiffres + 1) : 0;
    return *longueur > 0 && *longueur >= *decimales && !lettres.empty() ? 1 : 0;
}

// Splits at the last point: "A.B.C" leaves "A.B" with qualifier "C". An empty name or a final
// point returns 0; a name whose one point comes first is left whole.
int cif_nom_qualifie(std::string* nom, std::string* qualifiant)
{
    qualifiant->clear();
    if (nom->empty() || nom->back() == '.') return 0;
    size_t p = nom->rfind('.');
    if (p != std::string::npos && p > 0) {
        *qualifiant = nom->substr(p + 1);
        nom->resize(p);
    }
    return 1;
}

// Splits at the first "->". Either side may come out empty, and without an arrow both outputs are
// left untouched.
int cif_relation_noms(const std::string& jeton, std::string* premier, std::string* second)
{
    size_t p = jeton.find("->");
    if (p == std::string::npos) return 0;
    *premier = jeton.substr(0, p);
    *second = jeton.substr(p + 2);
    return 1;
}
