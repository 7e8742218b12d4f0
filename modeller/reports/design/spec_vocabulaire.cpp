/*
** modeller/reports/design/spec_vocabulaire.cpp  --  specification keywords, text splitting, symbol terms
**
** Keyword tests fold both sides to upper case (ASCII and Latin-1 letters,
** which keeps every character's length), so "création" and "CRÉATION" are
** one word.  Removals of markers, on the contrary, compare exactly: a marker
** the list does not spell that way (LuP_) is found but stays in the text.
**
** Interface (spec.h):  spec_mots_charger, spec_mots_liberer, spec_mots, mots_liste_charger,
**                      spec_mot_egal, spec_mot_contient, spec_maj_genre, texte_mots_decouper,
**                      enonce_mot_lire, enonce_terme_lire, enonce_argument_lire,
**                      texte_litteral_est, spec_enonce_decouper, enonce_jetons_decouper,
**                      spec_analyser, symbole_notice_lire, ecran_sql_design_est
** Calls:  platform/base (string lists, case folding), modeller/shell (root schema, texts), the repository
*/
#include "modeller/reports/design/spec.h"

#include "modeller/reports/design/doc_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cctype>
#include <map>

namespace {

/* The lists a generation loads, in the table's order. */
constexpr uint32_t LISTES[] = {21760, 21761, 21762, 21764, 21765, 21766, 21767, 21768, 21769, 21770,
                               21771, 21772, 21773, 21774, 21775, 21776, 21777, 21778, 21779, 21780,
                               21781, 21782, 21783, 21784, 21785, 21786, 21787, 21788, 21790};
// Lists 21789 and 21791 are left out of the table on purpose of use: the code reads their rows
// directly through shell::liste, as phrase and texte_litteral_est do.
static_assert(sizeof LISTES / sizeof LISTES[0] == 29, "29 keyword lists");

constexpr size_t TEXTE_MAX = 240;
/* The phrases of list 21789. */
enum : uint32_t {
    // Each value is the row number that phrase passes to shell::liste, so the numbers must follow
    // the row order of the list.
    PH_DEFAUT = 0, PH_LITTERAL = 1, PH_LITTERAL_CLIENT = 2, PH_COPIE = 3, PH_COPIE_CLIENT = 4, PH_LOOKUP = 5,
    PH_SELECTION = 6, PH_NON_MODIFIABLE = 7, PH_CACHEE = 8,
};
const char* const COPYRIGHT = "\xC2\xA9";   /* "©" */

// A map keeps references to its entries valid while others are inserted. spec_analyser relies on
// this when it holds one keyword list and asks spec_mots for another.
std::map<uint32_t, spec_mots_vec>& table()
{
    static std::map<uint32_t, spec_mots_vec> t;
    return t;
}

// Works on its own copy and folds it in place, so the caller's text and the loaded keywords stay
// as they were. The cut comes first, so two texts that differ only after byte 240 compare as
// equal.
std::string majuscules(std::string s)
{
    if (s.size() > TEXTE_MAX) s.resize(TEXTE_MAX);
    str_upper(doc::ctx(), s.data());
    return s;
}

bool est_espace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

/* Removes every exact occurrence of `motif`. */
void enlever_tout(std::string* s, const std::string& motif)
{
    // An empty pattern is found at every position and erases nothing, so the loop would not end.
    // premier_exact does return an empty string when no keyword is spelled exactly as in the text.
    if (motif.empty()) return;
    // The search resumes where the erased piece began, so a match formed across the join is not
    // seen: removing "ab" from "aabb" leaves "ab".
    for (size_t p = s->find(motif); p != std::string::npos; p = s->find(motif, p)) s->erase(p, motif.size());
}

/* The first keyword occurring exactly in the text, "" when none. */
std::string premier_exact(const spec_mots_vec& mots, const std::string& texte)
{
    // The order of the list decides, not the place in the text, so a longer keyword must stand
    // before a shorter one it contains to be the one returned.
    for (const std::string& m : mots)
        if (!m.empty() && texte.find(m) != std::string::npos) return m;
    return {};
}

bool commence_par(const std::string& s, const std::string& debut) { return s.compare(0, debut.size(), debut) == 0; }

std::string phrase(uint32_t n, const std::string& argument)
{
    return str_fmt_texte(doc::ctx(), shell::liste(LISTE_SPEC_PHRASES, n).c_str(), argument.c_str());
}

// Returns the number of bytes read. The stopping character is neither copied nor counted, so the
// result is 0 when the text starts with one, and callers that loop must then advance by
// themselves.
size_t lire_jusqua(const std::string& t, std::string* sortie, int arret_espaces, const char* arrets)
{
    sortie->clear();
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        // strchr also finds the terminating zero of its string, so the test on c keeps a zero byte
        // in the text from counting as a stop.
        if (std::strchr(arrets, c) && c) break;
        // A line end stops the reading whatever arret_espaces says. A carriage return alone does
        // so only when spaces stop it too.
        if (c == '\n' || (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) break;
        if (arret_espaces && est_espace(c)) break;
        /* A multi-byte character goes whole. */
        const char* p = t.c_str() + i;
        const char* suivant = str_next(doc::ctx(), p);
        // Counts at least one byte even if str_next does not advance, so the loop always moves on.
        size_t n = suivant > p ? size_t(suivant - p) : 1;
        sortie->append(p, n);
        i += n;
    }
    return i;
}

}  // namespace

spec_mots_vec mots_liste_charger(uint32_t liste)
{
    spec_mots_vec v;
    const uint32_t nb = sys_get_str_nb2(doc::ctx(), nullptr, liste);
    // Empty rows are kept so that a keyword's index stays its row number, which spec_maj_genre and
    // spec_analyser depend on.
    for (uint32_t i = 0; i < nb; ++i) {
        std::string s = shell::liste(liste, i);
        if (s.size() > TEXTE_MAX) s.resize(TEXTE_MAX);
        v.push_back(std::move(s));
    }
    return v;
}

void spec_mots_charger()
{
    for (uint32_t l : LISTES) table()[l] = mots_liste_charger(l);
}

// References handed out by spec_mots are dead after this call; a later spec_mots reads its list
// again.
void spec_mots_liberer() { table().clear(); }

const spec_mots_vec& spec_mots(uint32_t liste)
{
    auto& t = table();
    auto it = t.find(liste);
    if (it != t.end()) return it->second;
    /* Outside a generation: read once and kept until the next release. */
    return t[liste] = mots_liste_charger(liste);
}

int spec_mot_egal(const spec_mots_vec& mots, const std::string& texte)
{
    const std::string t = majuscules(texte);
    for (const std::string& m : mots)
        if (majuscules(m) == t) return 1;
    return 0;
}

int spec_mot_contient(const spec_mots_vec& mots, const std::string& texte, int mode)
{
    const std::string t = majuscules(texte);
    for (const std::string& m : mots) {
        const std::string k = majuscules(m);
        // An empty keyword would be found at position 0 of any text and make both modes succeed.
        if (k.empty()) continue;
        // find gives the leftmost occurrence, so comparing it with 0 is enough for mode 1.
        const size_t p = t.find(k);
        if (p != std::string::npos && (mode == 0 || p == 0)) return 1;
    }
    return 0;
}

int spec_maj_genre(const spec_mots_vec& mots, const std::string& texte)
{
    const std::string t = majuscules(texte);
    for (size_t i = 0; i < mots.size(); ++i) {
        const std::string k = majuscules(mots[i]);
        if (k.empty() || t.find(k) == std::string::npos) continue;
        // The row number carries the meaning: rows 0 to 3 insert, 4 and 5 update, 6 and 7 delete.
        // The lowest matching row wins, wherever its keyword stands in the text.
        return i < 4 ? 0 : i < 6 ? 1 : i < 8 ? 2 : -1;
    }
    return -1;
}

spec_mots_vec texte_mots_decouper(const std::string& texte)
{
    spec_mots_vec v;
    std::string courant;
    for (unsigned char c : texte) {
        if (est_espace(c)) {
            // Each space closes a word, even an empty one, while the end of the text adds only a
            // non-empty one: "a", two spaces, "b" and a space give "a", "" and "b".
            v.push_back(courant);
            courant.clear();
        } else {
            courant.push_back(char(c));
        }
    }
    if (!courant.empty()) v.push_back(courant);
    return v;
}

size_t enonce_mot_lire(const std::string& texte, std::string* sortie, int arret_espaces)
{
    return lire_jusqua(texte, sortie, arret_espaces, ",");
}

size_t enonce_terme_lire(const std::string& texte, std::string* sortie, int arret_espaces)
{
    return lire_jusqua(texte, sortie, arret_espaces, "(),{}");
}

std::string enonce_argument_lire(const std::string& enonce)
{
    std::string terme;
    size_t p = enonce_terme_lire(enonce, &terme, 1);
    // Skips exactly one separator. "GoTo Customers" stops at 4 and the rest starts at 5,
    // "Customers"; a second space would stay at the head of the result. A statement of one word
    // gives an empty argument.
    if (p < enonce.size()) ++p;
    std::string reste = p < enonce.size() ? enonce.substr(p) : std::string();
    if (reste.size() > TEXTE_MAX) reste.resize(TEXTE_MAX);
    return reste;
}

int texte_litteral_est(const std::string& texte)
{
    // The first three bytes of the row are taken as the set of quote characters.
    std::string guillemets = shell::liste(LISTE_SPEC_GUILLEMETS, 0).substr(0, 3);
    if (texte.empty() || guillemets.find(texte[0]) == std::string::npos) return 0;
    // Any character of the set can close the literal, not just the one that opened it, and text
    // after the closing one is accepted. A lone quote is no literal.
    return texte.find_first_of(guillemets, 1) != std::string::npos ? 1 : 0;
}

std::vector<spec_jeton> spec_enonce_decouper(const std::string& texte)
{
    std::vector<spec_jeton> v;
    size_t i = 0;
    while (i < texte.size()) {
        const unsigned char c = static_cast<unsigned char>(texte[i]);
        // Separators are taken here because enonce_mot_lire stops on them and would return an
        // empty word.
        if (est_espace(c) || c == ',') {
            v.push_back({std::string(1, char(c)), {}});
            ++i;
        } else if (c >= 0x80 || std::isalnum(c) || std::ispunct(c)) {
            std::string mot;
            const size_t n = enonce_mot_lire(texte.substr(i), &mot, 1);
            if (spec_mot_egal(spec_mots(LISTE_SPEC_PROCEDURE), mot)) v.push_back({"P", {}});
            else if (spec_mot_egal(spec_mots(LISTE_SPEC_EXECUTER), mot)) v.push_back({"E", {}});
            else if (spec_mot_egal(spec_mots(LISTE_SPEC_VERIFIER), mot)) v.push_back({"C", {}});
            else v.push_back({"T", mot});
            /* A word stopped by a line end at its very start moves on by one character. */
            i += n ? n : 1;
        } else {
            v.push_back({"U", {}});
            ++i;
        }
    }
    // The closing token has an empty type, so the result holds at least one token even for an
    // empty text.
    v.push_back({});
    return v;
}

std::vector<spec_jeton> enonce_jetons_decouper(const std::string& enonce)
{
    std::vector<spec_jeton> v;
    size_t i = 0;
    while (i < enonce.size()) {
        const unsigned char c = static_cast<unsigned char>(enonce[i]);
        // A dot is a token only where a term would begin, since enonce_terme_lire does not stop on
        // it: "Orders.Limit" is one term, but ".Limit" gives "." and then "Limit".
        if (est_espace(c) || std::strchr("(),.{}", c)) {
            v.push_back({std::string(1, char(std::toupper(c))), {}});
            ++i;
            continue;
        }
        std::string terme;
        const size_t n = enonce_terme_lire(enonce.substr(i), &terme, 1);
        if (spec_mot_egal(spec_mots(LISTE_SPEC_FENETRE), terme)) v.push_back({"W", {}});
        else v.push_back({"T", terme});
        i += n ? n : 1;
    }
    v.push_back({});
    return v;
}

int symbole_notice_lire(const ii& schema, const std::string& nom, std::string* notice)
{
    notice->clear();
    ii racine = schema;
    // A null identifier has no root to look for and is used as it is.
    if (!ii_est_nul(&schema)) schema_racine_get(doc::base(), &racine, &schema);
    const std::string cherche = majuscules(nom);
    for (const ii& s : doc::membres(racine, "repres_velq", "les_symbole")) {
        // The first symbol of that name settles the answer, even when its notice is empty and the
        // result is 0.
        if (majuscules(doc::texte(s, "symbole", "nom")) != cherche) continue;
        *notice = doc::texte(s, "symbole", "notice");
        return notice->empty() ? 0 : 1;
    }
    return 0;
}

int spec_analyser(const ii& schema, std::string* terme, int* defaut, std::string* sortie, int* selection,
                  const ii& cellule, std::string* notice)
{
    if (terme->size() > TEXTE_MAX) terme->resize(TEXTE_MAX);
    sortie->clear();
    bool explique = false;
    if (spec_mot_contient(spec_mots(LISTE_SPEC_DEFAUT), *terme, 0)) {
        *defaut = 1;
        // The default marker goes before the symbol lookup, so that "IN/D" is looked up and
        // explained as "IN".
        enlever_tout(terme, "/D");
        enlever_tout(terme, "/d");
    }
    // A user symbol with a notice takes precedence over the built-in terms. The sentence then
    // stays empty and the selection flag is not touched.
    if (symbole_notice_lire(schema, *terme, notice)) return 0;
    // Keeps the term as it is before the lookup marker is removed, for the test on list 21774
    // further down.
    const std::string copie = *terme;
    if (spec_mot_contient(spec_mots(LISTE_SPEC_LOOKUP), *terme, 0)) {
        enlever_tout(terme, premier_exact(spec_mots(LISTE_SPEC_LOOKUP), *terme));
        *sortie = phrase(PH_LOOKUP, *terme);
        explique = true;
    } else if (texte_litteral_est(*terme)) {
        *sortie = phrase(PH_LITTERAL, *terme);
        explique = true;
    } else if (commence_par(*terme, "@")) {
        *sortie = phrase(PH_COPIE, terme->substr(1));
        explique = true;
    } else if (commence_par(*terme, COPYRIGHT)) {
        // The sign takes two bytes in UTF-8, hence the length from strlen. What follows must be a
        // literal or start with "@", or this branch explains nothing.
        const std::string reste = terme->substr(std::strlen(COPYRIGHT));
        if (texte_litteral_est(reste)) {
            *sortie = phrase(PH_LITTERAL_CLIENT, reste);
            explique = true;
        } else if (commence_par(reste, "@")) {
            *sortie = phrase(PH_COPIE_CLIENT, reste.substr(1));
            explique = true;
        }
    }
    ii action{}, categorie{};
    // The links from the cell to its action and on to the category are followed only when the
    // keyword is present. A missing link leaves the sentence found so far.
    if (spec_mot_contient(spec_mots(LISTE_SPEC_CACHE), copie, 0) &&
        doc::lien(cellule, "action_col", "le_action", &action) &&
        doc::lien(action, "action", "le_categ_action", &categorie)) {
        const std::string nom = doc::texte(categorie, "categ_action", "nom");
        const spec_mots_vec& maj = spec_mots(LISTE_SPEC_MAJ);
        // Rows 4 and 5 of list 21761 are the update keywords, as in spec_maj_genre. The bounds are
        // clamped to the list's size, so a shorter list gives fewer words or none.
        const spec_mots_vec modif(maj.begin() + std::min<size_t>(4, maj.size()), maj.begin() + std::min<size_t>(6, maj.size()));
        // The category decides the sentence, which replaces any earlier one; a category in neither
        // list changes nothing.
        if (spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), nom)) {
            *sortie = phrase(PH_CACHEE, {});
            explique = true;
        } else if (spec_mot_egal(modif, nom)) {
            *sortie = phrase(PH_NON_MODIFIABLE, {});
            explique = true;
        }
    }
    // Tested last and on the term as already reduced, so a selection keyword overrides the
    // sentences above.
    if (spec_mot_contient(spec_mots(LISTE_SPEC_SELECTION), *terme, 0)) {
        enlever_tout(terme, premier_exact(spec_mots(LISTE_SPEC_SELECTION), *terme));
        *sortie = phrase(PH_SELECTION, *terme);
        *selection = 1;
        explique = true;
    }
    return explique ? 0 : 1;
}

int ecran_sql_design_est(int32_t dialogue) { return dialogue == 22657 || dialogue == 22658 ? 1 : 0; }
