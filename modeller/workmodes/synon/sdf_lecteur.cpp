/*
** modeller/workmodes/synon/sdf_lecteur.cpp  --  the SDF reader: scanner, grammar and note texts
**
** The scanner reads the file a byte at a time and delivers tokens: keywords
** (in any case), words, quoted texts (two apostrophes for one), numbers,
** dates and times, "=" and "."; a colon before a keyword is dropped.  The
** parser is a recursive descent over the SDF grammar with one token of look
** ahead, so that it accepts the same files as the designed LALR(1) tables
** and runs the actions at the same points: a record's opener as soon as it
** is read, a property when its value is read, a note right after its full
** stop (the note is read raw, before any further token).  The grammar nests
** three records deep at most: the recursion is bounded by the grammar, not
** by the file.  Files hold a few thousand records: the whole file is in
** memory, read once.
**
** Interface (sdf_lecteur.h):  sdf_analyser, sdf_lire
** Calls:  platform/base (string lists, comparisons, alerts)
*/
#include "modeller/workmodes/synon/sdf_lecteur.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

enum : uint32_t { LISTE_MOTS = 21606, LISTE_CODES = 21647, CHAINE_FORMAT = 21640, NB_MOTS = 27 };
enum : int32_t {
    T_ENTITY = 264, T_NAME = 265, T_OBJECTID = 266, T_TYPE = 267, T_EENTITY = 268, T_ENTATTR = 269, T_KEY = 270,
    T_RELATION = 271, T_KEYDEP = 272, T_MAXCARD = 273, T_MINCARD = 274, T_ERELATION = 275, T_OPTIONAL = 276,
    T_VENTATTR = 277, T_SOURCE = 278, T_ATTRIB = 279, T_ATTRTYPE = 280, T_DECIMALS = 281, T_DOMAIN = 282,
    T_EDITMASK2 = 283, T_LENGTH = 284, T_EATTRIB = 285, T_COND = 286, T_OR = 287, T_ECOND = 288, T_DATE = 289,
    T_TIME = 290, T_EGAL = '=', T_POINT = '.',
};
/* The width of a note line that goes on, and the length of the note's pieces. */
constexpr size_t NOTE_LARGEUR = 72, NOTE_MORCEAU = 76;
constexpr int FIN = -1;

struct mot_cle {
    std::string texte;
    int32_t code;
};

/* The syntax error, raised inside the reader and turned into its answer. */
struct refus {};

class lecteur {
public:
    lecteur(contexte_module* ctx, const char* donnees, size_t taille, const sdf_rappels& r)
        : ctx_(ctx), d_(donnees), n_(taille), r_(r)
    {
        for (uint32_t i = 0; i < NB_MOTS; ++i) {
            char mot[64] = "", code[16] = "";
            sys_get_str_ind2(ctx, nullptr, mot, sizeof mot, LISTE_MOTS, i);
            sys_get_str_ind2(ctx, nullptr, code, sizeof code, LISTE_CODES, i);
            int32_t c = 0;
            if (!mot[0] || str_to_dint(ctx, &c, code) != 0) continue;
            mots_.push_back({mot, c});
        }
        std::sort(mots_.begin(), mots_.end(), [&](const mot_cle& a, const mot_cle& b) { return comparer(a.texte, b.texte) < 0; });
    }

    void fichier()
    {
        suivant();
        while (tok_ != SDF_LEXEME_FIN) {
            if (tok_ == T_ATTRIB) champ();
            else if (tok_ == T_ENTITY) entite();
            else throw refus{};
        }
    }

private:
    /* ---- bytes ---- */

    int lire()
    {
        if (pos_ >= n_) {
            fin_ = true;
            return FIN;
        }
        const int c = static_cast<unsigned char>(d_[pos_++]);
        if (++compteur_ == 0 && r_.progression) r_.progression();
        return c;
    }
    void avancer() { c_ = lire(); }
    static bool simple(int c) { return c >= 0 && c < 0x80; }
    static bool blanc(int c) { return simple(c) && (std::isspace(c) || c == 26); }
    static bool chiffre(int c) { return simple(c) && std::isdigit(c); }
    static bool lettre(int c) { return c >= 0x80 || (simple(c) && (std::isalnum(c) || c == '_')); }

    int comparer(const std::string& a, const std::string& b) const
    {
        return str_compare(ctx_, a.c_str(), b.c_str(), STR_SANS_CASSE, 0);
    }

    /* ---- tokens ---- */

    int32_t mot()
    {
        valeur_.clear();
        while (c_ != FIN && lettre(c_)) {
            valeur_ += char(c_);
            avancer();
        }
        auto it = std::lower_bound(mots_.begin(), mots_.end(), valeur_,
                                   [&](const mot_cle& m, const std::string& v) { return comparer(m.texte, v) < 0; });
        if (!valeur_.empty() && it != mots_.end() && comparer(it->texte, valeur_) == 0) return it->code;
        return SDF_LEXEME_MOT;
    }

    int32_t nombre()
    {
        while (c_ != FIN && (chiffre(c_) || c_ == '.' || c_ == 'E' || c_ == 'e' || c_ == '/' || c_ == ':')) {
            valeur_ += char(c_);
            avancer();
        }
        if (c_ == FIN) return SDF_LEXEME_FIN;
        if (valeur_.find_first_of("eE") != std::string::npos) return SDF_LEXEME_EXPOSANT;
        if (valeur_.find('/') != std::string::npos) return SDF_LEXEME_DATE;
        if (valeur_.find(':') != std::string::npos) return SDF_LEXEME_HEURE;
        if (valeur_.find('.') != std::string::npos) return SDF_LEXEME_DECIMAL;
        return SDF_LEXEME_ENTIER;
    }

    int32_t lexeme()
    {
        while (c_ != FIN && blanc(c_)) avancer();
        if (c_ == FIN) return SDF_LEXEME_FIN;
        valeur_.clear();
        if (c_ == '-') {
            const size_t retour = pos_;
            const int apres = lire();
            if (chiffre(apres) || apres == '.') {
                valeur_ = "-";
                c_ = apres;
                return nombre();
            }
            /* The byte after the minus is read again; the minus begins no token. */
            pos_ = retour;
            fin_ = false;
            return mot();
        }
        if (chiffre(c_)) return nombre();
        if (c_ == '\'') {
            for (;;) {
                avancer();
                if (c_ == FIN) return SDF_LEXEME_FIN;
                if (c_ == '\'') {
                    avancer();
                    if (c_ != '\'') return SDF_LEXEME_TEXTE;
                }
                valeur_ += char(c_);
            }
        }
        if (c_ == '=' || c_ == '.') {
            const int32_t t = c_;
            avancer();
            return t;
        }
        if (c_ == ':') avancer();
        return mot();
    }

    void suivant()
    {
        tok_ = lexeme();
        texte_ = valeur_;
    }

    /* ---- notes ---- */

    /* The note text, read raw from the byte after its full stop. */
    std::string note_lire()
    {
        std::string note, ligne = ".";
        for (;;) {
            while (c_ != FIN && c_ != '\r' && c_ != '\n') {
                ligne += char(c_);
                avancer();
            }
            const unsigned char dernier = ligne.empty() ? 0 : static_cast<unsigned char>(ligne.back());
            const bool suite = c_ != FIN && ligne.size() == NOTE_LARGEUR && simple(dernier) && !blanc(dernier);
            if (!suite) {
                note += ligne;
                break;
            }
            ligne.pop_back();
            note += ligne;
            ligne.clear();
            if (c_ == '\r') {
                avancer();
                if (c_ == '\n') avancer();
            } else {
                avancer();
            }
        }
        note.erase(0, 1);
        return decouper(note);
    }

    /* The note in pieces of 76 characters, each followed by a line break. */
    std::string decouper(const std::string& note) const
    {
        std::string r;
        size_t n = 0;
        for (const char* p = note.c_str(); *p;) {
            const char* s = str_next(ctx_, p);
            if (s <= p) s = p + 1;
            if (n == NOTE_MORCEAU) {
                r += "\n";
                n = 0;
            }
            r.append(p, size_t(s - p));
            ++n;
            p = s;
        }
        return r;
    }

    /* ---- grammar ---- */

    void action(int32_t code, const std::string& texte)
    {
        if (r_.action) r_.action(code, texte);
    }

    void attendre(int32_t t)
    {
        if (tok_ != t) throw refus{};
        suivant();
    }

    /* A token of one of the kinds, whose text goes to the action. */
    void valeur_prendre(std::initializer_list<int32_t> genres, int32_t code)
    {
        if (std::find(genres.begin(), genres.end(), tok_) == genres.end()) throw refus{};
        const std::string v = texte_;
        if (code) action(code, v);
        suivant();
    }

    static bool valeur_est(int32_t t)
    {
        return t == SDF_LEXEME_MOT || t == SDF_LEXEME_DATE || t == SDF_LEXEME_TEXTE || t == SDF_LEXEME_ENTIER ||
               t == SDF_LEXEME_EXPOSANT || t == SDF_LEXEME_DECIMAL || t == SDF_LEXEME_HEURE;
    }

    void autre_propriete()
    {
        suivant();
        attendre(T_EGAL);
        if (!valeur_est(tok_)) throw refus{};
        suivant();
    }

    struct propriete {
        int32_t mot;
        std::initializer_list<int32_t> genres;
        int32_t code;
    };

    /* One or more properties of a record; false when the token starts none. */
    bool propriete_lire(std::initializer_list<propriete> table)
    {
        if (tok_ == SDF_LEXEME_MOT) {
            autre_propriete();
            return true;
        }
        for (const propriete& p : table)
            if (p.mot == tok_) {
                suivant();
                attendre(T_EGAL);
                valeur_prendre(p.genres, p.code);
                return true;
            }
        return false;
    }
    void proprietes(std::initializer_list<propriete> table)
    {
        if (!propriete_lire(table)) throw refus{};
        while (propriete_lire(table)) {
        }
    }

    void note()
    {
        if (tok_ != T_POINT) return;
        action(1000, note_lire());
        suivant();
    }

    bool condition_debut() const
    {
        return tok_ == SDF_LEXEME_MOT || (tok_ >= T_ENTITY && tok_ <= T_TIME && tok_ != T_COND && tok_ != T_OR && tok_ != T_ECOND);
    }
    void conditions()
    {
        if (!condition_debut()) throw refus{};
        while (condition_debut()) autre_propriete();
        note();
    }

    void champ()
    {
        action(100, texte_);
        suivant();
        proprietes({{T_ATTRTYPE, {SDF_LEXEME_TEXTE, SDF_LEXEME_MOT}, 101},
                    {T_DATE, {SDF_LEXEME_DATE}, 102},
                    {T_DECIMALS, {SDF_LEXEME_ENTIER}, 103},
                    {T_DOMAIN, {SDF_LEXEME_TEXTE}, 104},
                    {T_EDITMASK2, {SDF_LEXEME_TEXTE}, 105},
                    {T_LENGTH, {SDF_LEXEME_ENTIER}, 106},
                    {T_NAME, {SDF_LEXEME_TEXTE}, 107},
                    {T_OBJECTID, {SDF_LEXEME_TEXTE}, 108},
                    {T_TIME, {SDF_LEXEME_HEURE}, 109},
                    {T_TYPE, {SDF_LEXEME_MOT}, 110}});
        note();
        while (tok_ == T_COND) {
            suivant();
            conditions();
            while (tok_ == T_OR) {
                suivant();
                conditions();
            }
            attendre(T_ECOND);
            note();
        }
        if (tok_ != T_EATTRIB) throw refus{};
        action(111, texte_);
        suivant();
        note();
    }

    void entite()
    {
        action(200, texte_);
        suivant();
        proprietes({{T_DATE, {SDF_LEXEME_DATE}, 201},
                    {T_NAME, {SDF_LEXEME_TEXTE}, 202},
                    {T_OBJECTID, {SDF_LEXEME_TEXTE}, 203},
                    {T_TYPE, {SDF_LEXEME_MOT}, 204},
                    {T_TIME, {SDF_LEXEME_HEURE}, 205}});
        note();
        for (;;) {
            if (tok_ == T_ENTATTR) attribut();
            else if (tok_ == T_RELATION) relation();
            else break;
        }
        if (tok_ != T_EENTITY) throw refus{};
        action(206, texte_);
        suivant();
        note();
    }

    void attribut()
    {
        action(300, texte_);
        suivant();
        proprietes({{T_KEY, {SDF_LEXEME_MOT}, 301}, {T_NAME, {SDF_LEXEME_TEXTE}, 302}, {T_OBJECTID, {SDF_LEXEME_TEXTE}, 303}});
        note();
    }

    void relation()
    {
        action(400, texte_);
        suivant();
        proprietes({{T_ENTITY, {SDF_LEXEME_TEXTE}, 401},
                    {T_KEYDEP, {SDF_LEXEME_MOT}, 402},
                    {T_MAXCARD, {SDF_LEXEME_MOT, SDF_LEXEME_ENTIER}, 403},
                    {T_MINCARD, {SDF_LEXEME_ENTIER}, 404},
                    {T_NAME, {SDF_LEXEME_TEXTE}, 405},
                    {T_OBJECTID, {SDF_LEXEME_TEXTE}, 406},
                    {T_OPTIONAL, {SDF_LEXEME_MOT}, 407},
                    {T_TYPE, {SDF_LEXEME_MOT}, 408}});
        note();
        while (tok_ == T_VENTATTR) {
            action(500, texte_);
            suivant();
            proprietes({{T_ENTATTR, {SDF_LEXEME_TEXTE}, 501}, {T_NAME, {SDF_LEXEME_TEXTE}, 502}, {T_SOURCE, {SDF_LEXEME_TEXTE}, 503}});
            note();
        }
        if (tok_ != T_ERELATION) throw refus{};
        action(409, texte_);
        suivant();
        note();
    }

    contexte_module* ctx_;
    const char* d_;
    size_t n_;
    size_t pos_ = 0;
    const sdf_rappels& r_;
    std::vector<mot_cle> mots_;
    int c_ = ' ';                 /* the look-ahead byte, a blank before the first read */
    bool fin_ = false;
    uint8_t compteur_ = 0;
    int32_t tok_ = SDF_LEXEME_FIN;
    std::string valeur_, texte_;
};

}  // namespace

int32_t sdf_analyser(contexte_module* ctx, const char* donnees, size_t taille, const sdf_rappels& r)
{
    lecteur l(ctx, donnees, taille, r);
    try {
        l.fichier();
    } catch (const refus&) {
        return SDF_ERR_FORMAT;
    }
    return 0;
}

void sdf_lire(contexte_module* ctx, const char* donnees, size_t taille, const sdf_rappels& r)
{
    if (sdf_analyser(ctx, donnees, taille, r) == 0) return;
    char texte[256] = "";
    sys_get_str2(ctx, nullptr, texte, sizeof texte, CHAINE_FORMAT);
    dlg_alerte2(ctx, "", texte, ALERTE_ERREUR, BOUTONS_OK, REP_OK);
    raise_erreur_avec_msg(ctx, SDF_ERR_FORMAT);
}
