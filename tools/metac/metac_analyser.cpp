/*
** tools/metac/metac_analyser.cpp  --  the meta-model text split into declarations
**
** A source is a sequence of declarations `table label { field=value ... }`
** (the braces may be left out when there are no fields) and at most one
** `image { ... }`.  Values are words, "quoted texts" or [lists of words];
** `#` starts a comment.  The real meta-model is some 30,000 declarations, so
** this is one pass over the bytes.  A syntax fault is reported with its line
** and the parse goes on after the declaration's closing brace.
**
** Interface (metac_int.h):  mc_analyser
*/
#include "tools/metac/metac_int.h"

#include <cctype>

namespace {

// Turns one source text into declarations appended to the caller's list, each with its table,
// label, fields and line numbers. A lexer hands out tokens on demand, and the parser above it
// keeps two of them, the current one and the next, and descends from declaration to value. Both
// report faults into the same error list. A declaration with a syntax fault is not appended; the
// parser then skips ahead and resumes, so one run can report several faults.
enum genre_jeton { MOT, TEXTE, OUVRE, FERME, CROCHET_O, CROCHET_F, EGAL, FIN };

// `t` is filled only for words and quoted texts. A token left at its defaults is the end of the
// source.
struct jeton {
    genre_jeton g = FIN;
    std::string t;
    int ligne = 0;
};

// These characters end a word even without a blank, so `nom=Client` is read as three tokens.
bool special(char c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == '=' || c == '"' || c == '#';
}

bool blanc(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

int chiffre_hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps a reference to the source, which must outlive it. Once the end is reached, further calls
// keep returning FIN, so reading ahead past the end is harmless.
class lexeur {
public:
    lexeur(const mc_source& s, int fichier, mc_erreurs& e) : src_(s), err_(e), fichier_(fichier) {}

    jeton suivant()
    {
        const std::string& t = src_.texte;
        // Blanks and comments may alternate, hence the loop. A comment stops before its newline,
        // which the blank loop then consumes and counts; otherwise the line numbers would drift.
        for (;;) {
            while (pos_ < t.size() && blanc(t[pos_])) {
                if (t[pos_] == '\n') ++ligne_;
                ++pos_;
            }
            if (pos_ < t.size() && t[pos_] == '#') {
                while (pos_ < t.size() && t[pos_] != '\n') ++pos_;
                continue;
            }
            break;
        }
        jeton j;
        j.ligne = ligne_;
        if (pos_ >= t.size()) return j;
        char c = t[pos_];
        switch (c) {
        case '{': ++pos_; j.g = OUVRE; return j;
        case '}': ++pos_; j.g = FERME; return j;
        case '[': ++pos_; j.g = CROCHET_O; return j;
        case ']': ++pos_; j.g = CROCHET_F; return j;
        case '=': ++pos_; j.g = EGAL; return j;
        case '"': return texte(j);
        default: break;
        }
        // The character here is neither blank nor special, so a word has at least one character
        // and the lexer advances.
        size_t debut = pos_;
        while (pos_ < t.size() && !blanc(t[pos_]) && !special(t[pos_])) ++pos_;
        j.g = MOT;
        j.t = t.substr(debut, pos_ - debut);
        return j;
    }

private:
    // Reads from the opening quote. Faults are recorded but a TEXTE token is still returned, so
    // the parser goes on as if the text were well formed.
    jeton texte(jeton j)
    {
        const std::string& t = src_.texte;
        j.g = TEXTE;
        ++pos_;
        // A newline ends an unclosed text and is left unread, so the next call counts it.
        while (pos_ < t.size() && t[pos_] != '"' && t[pos_] != '\n') {
            char c = t[pos_++];
            if (c != '\\') {
                j.t += c;
                continue;
            }
            char e = pos_ < t.size() ? t[pos_++] : '\0';
            if (e == '\\' || e == '"') j.t += e;
            else if (e == 'n') j.t += '\n';
            else if (e == 't') j.t += '\t';
            else if (e == 'x' && pos_ + 1 < t.size() && chiffre_hex(t[pos_]) >= 0 && chiffre_hex(t[pos_ + 1]) >= 0) {
                // Two hex digits make one byte: `\x41` gives 4 * 16 + 1 = 65, the letter A.
                j.t += char(chiffre_hex(t[pos_]) * 16 + chiffre_hex(t[pos_ + 1]));
                pos_ += 2;
            } else {
                // The backslash and the character after it are dropped from the text, and reading
                // goes on.
                err_.ajouter(src_.nom, ligne_, std::string("unknown escape \\") + e + " in a quoted text", fichier_);
            }
        }
        if (pos_ >= t.size() || t[pos_] != '"')
            err_.ajouter(src_.nom, j.ligne, "quoted text not closed on its line", fichier_);
        else
            ++pos_;
        return j;
    }

    const mc_source& src_;
    mc_erreurs& err_;
    int fichier_;
    size_t pos_ = 0;
    int ligne_ = 1;
};

class analyseur {
public:
    analyseur(const mc_source& s, int fichier, std::vector<mc_decl>& d, mc_erreurs& e)
        : src_(s), fichier_(fichier), decls_(d), err_(e), lex_(s, fichier, e)
    {
        // Both tokens are loaded before parsing, since declaration() looks at the current and the
        // next one at once.
        j_ = lex_.suivant();
        suivant_ = lex_.suivant();
    }

    void analyser()
    {
        // The loop ends on any input: after a fault, sauter_declaration() consumes at least one
        // token unless the end is reached.
        while (j_.g != FIN) {
            if (!declaration()) sauter_declaration();
        }
    }

private:
    void avancer()
    {
        j_ = suivant_;
        suivant_ = lex_.suivant();
    }

    // Returns false so that a caller can record the fault and give up in one statement.
    bool faute(int ligne, const std::string& t)
    {
        err_.ajouter(src_.nom, ligne, t, fichier_);
        return false;
    }

    static std::string montrer(const jeton& j)
    {
        switch (j.g) {
        case MOT: return "'" + j.t + "'";
        case TEXTE: return "a quoted text";
        case OUVRE: return "'{'";
        case FERME: return "'}'";
        case CROCHET_O: return "'['";
        case CROCHET_F: return "']'";
        case EGAL: return "'='";
        case FIN: return "the end of the file";
        }
        return "?";
    }

    /* After a fault: past the closing brace of the declaration in hand, or
    ** past the one stray word outside braces. */
    void sauter_declaration()
    {
        // Outside braces there is no '}' to aim for, and seeking one could swallow the sound
        // declarations that follow.
        if (!dans_accolades_) {
            if (j_.g != FIN) avancer();
            return;
        }
        while (j_.g != FIN && j_.g != FERME) avancer();
        if (j_.g == FERME) avancer();
        dans_accolades_ = false;
    }

    // Returns true once the declaration is appended. After a fault it returns false, appends
    // nothing and leaves `dans_accolades_` telling sauter_declaration() how to recover.
    bool declaration()
    {
        dans_accolades_ = false;
        if (j_.g != MOT) return faute(j_.ligne, "a declaration starts with a table name, not " + montrer(j_));
        // The lookahead serves this test: in `x = 5` the word x would otherwise pass for a table
        // name, and the message would complain about a missing label.
        if (suivant_.g == EGAL)
            return faute(j_.ligne, "field '" + j_.t + "' stands outside the braces of a declaration");
        mc_decl d;
        d.table = j_.t;
        d.fichier = fichier_;
        d.ligne = j_.ligne;
        avancer();
        // `image` takes no label, so its label stays empty, and its braces are required.
        if (d.table != "image") {
            if (j_.g != MOT)
                return faute(j_.ligne, "a label is expected after '" + d.table + "', not " + montrer(j_));
            d.label = j_.t;
            avancer();
            // Without braces the declaration is complete, and the token in hand already belongs to
            // the next one, so it is not consumed.
            if (j_.g != OUVRE) {
                decls_.push_back(std::move(d));
                return true;
            }
        } else if (j_.g != OUVRE) {
            return faute(j_.ligne, "'{' is expected after 'image'");
        }
        avancer();
        // From here until the closing brace is consumed, a fault skips to the next '}'.
        dans_accolades_ = true;
        while (j_.g != FERME) {
            // Reported at the line where the declaration starts, as the end of the file would not
            // show which one was left open.
            if (j_.g == FIN) return faute(d.ligne, "the declaration of '" + d.label + "' has no closing '}'");
            mc_brut_champ c;
            if (j_.g != MOT) return faute(j_.ligne, "a field name is expected, not " + montrer(j_));
            c.nom = j_.t;
            c.ligne = j_.ligne;
            avancer();
            if (j_.g != EGAL) return faute(j_.ligne, "'=' is expected after '" + c.nom + "'");
            avancer();
            if (!valeur(c.v)) return false;
            d.champs.push_back(std::move(c));
        }
        avancer();
        dans_accolades_ = false;
        decls_.push_back(std::move(d));
        return true;
    }

    // On success the token in hand is the one after the value. On failure the fault is already
    // recorded.
    bool valeur(mc_brut_valeur& v)
    {
        v.ligne = j_.ligne;
        if (j_.g == MOT || j_.g == TEXTE) {
            v.g = j_.g == MOT ? mc_brut_valeur::MOT : mc_brut_valeur::TEXTE;
            v.t = j_.t;
            avancer();
            return true;
        }
        if (j_.g != CROCHET_O) return faute(j_.ligne, "a value is expected, not " + montrer(j_));
        v.g = mc_brut_valeur::LISTE;
        avancer();
        // Labels are separated by blanks alone; a comma would become part of the word. Each keeps
        // its own line, as a list may span several.
        while (j_.g == MOT) {
            v.liste.emplace_back(j_.t, j_.ligne);
            avancer();
        }
        if (j_.g != CROCHET_F) return faute(j_.ligne, "a list holds labels up to its ']', not " + montrer(j_));
        avancer();
        return true;
    }

    const mc_source& src_;
    int fichier_;
    std::vector<mc_decl>& decls_;
    mc_erreurs& err_;
    lexeur lex_;
    jeton j_, suivant_;
    bool dans_accolades_ = false;
};

} // namespace

void mc_analyser(const mc_source& source, int fichier, std::vector<mc_decl>& decls, mc_erreurs& err)
{
    analyseur(source, fichier, decls, err).analyser();
}
