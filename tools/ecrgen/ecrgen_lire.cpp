/*
** tools/ecrgen/ecrgen_lire.cpp  --  the generator's settings and the display labels it takes texts from
**
** Settings, one a line, `#` to the end of a line a comment:
**     filtre 0x3                    the product's tool filter word
**     premiere_page 52000           first dialog number of the generated pages
**     lignes_par_page 12            rows of fields a page holds
**     libelles ../libelles_meta.qrs the display labels, relative to the settings
**     colonnes colonne nom null_poss   lists of `colonne` show these columns (a link to one:
**                                   the linked occurrence's name)
**     page C N proc [popup] [apres] hand page N (its procedure proc) first on C's screen, or
**                                   after the generated pages with `apres`; its pages popup is
**                                   item 22 unless given
**     champ C N item attr [h ...]   hand page N of C shows attr's field in its control `item`
**                                   (a list's column titles in the hidden texts h ...); attr may
**                                   be `les_x.a`: attribute a of the row selected in C's list les_x
**                                   (also of a list reached through a link, `le_y.les_x.a`), or
**                                   `le_y.a`, `le_y.le_z.a`: a of the occurrence C's links lead to
**     action C N item op [les_x]    hand page N's button `item` runs operation op on C's primary
**                                   table, or on the table of C's list les_x (an operation on a
**                                   field, of type 7 or 9, on the rows' link to C); on a link to one
**                                   (`le_y`), op acts on that link's field (a choice of the linked
**                                   occurrence, shown in the `champ` of le_y and stored with C)
**     modifier C op                 the operation that stores C's screen
**     validation C attr proc        the generated text field of C's attr accepts the characters
**                                   that proc accepts
**     choix C attr ...              C's attr (with possible values) is a group of radio buttons,
**                                   one per value with consecutive ids, instead of a combo box
**     tenu C le_y ...               every occurrence C's screen opens on holds its link le_y: a
**                                   hand page's field `le_y.a` is stored with the screen
**     par_nom C le_y ...            C's link to one le_y is typed as the name of the occurrence it
**                                   leads to: its name field may be edited (and emptied) on C's
**                                   hand pages, and C's store operation links by that name
**     table C T comp op [lien [src]]  C's screen has table T of comp (its OK runs op, `-` none); it
**                                   follows the occurrence of src (C's primary when not given)
**                                   through comp's link `lien`, else a page procedure points it
**     multi C N champ proc k:i ...  hand page N shows field `champ` (`a`, `le_y.a`, `T.a`) as one
**                                   multi-valued field run by proc, its parts the controls i of
**                                   kinds k (boite, choix, libelle, porte, user_item, vp, combo,
**                                   aucun), `k:i:set` offering the possible values `set`
**     valeurs set L0 L1 ...         possible values 0, 1 ... of multi-value parts, labelled by
**                                   entry 0 of string lists L0, L1 ...
**     selection C les_x attr        C's list les_x keeps the rows whose attr is the value a page
**                                   procedure puts in the list's selection field (kind 31)
**     validation_texte C attr proc  the generated text field of C's attr takes a text only when
**                                   proc accepts it too
** Labels: only the `list N { "..." ... }` blocks of a resource source are
** read (entries in order, an explicit `K:` index skipping to K).
**
** Interface (ecrgen.h):  eg_reglages_lire, eg_libelles_lire
*/
#include "tools/ecrgen/ecrgen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

bool nombre(const std::string& t, uint32_t& v)
{
    char* fin = nullptr;
    unsigned long n = std::strtoul(t.c_str(), &fin, 0);
    if (t.empty() || *fin || n > 0xFFFFFFFFul) return false;
    v = uint32_t(n);
    return true;
}

/* The next token of a resource source: a word, a quoted text (escapes
** resolved), or one symbol; comments skipped.  False at the end. */
struct jetons {
    const std::string& s;
    size_t p = 0;
    bool texte = false;

    bool suivant(std::string& t)
    {
        for (;;) {
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
            if (p < s.size() && s[p] == '#') {
                while (p < s.size() && s[p] != '\n') ++p;
                continue;
            }
            break;
        }
        if (p >= s.size()) return false;
        t.clear();
        texte = false;
        if (s[p] == '"') {
            texte = true;
            for (++p; p < s.size() && s[p] != '"' && s[p] != '\n'; ++p) {
                if (s[p] != '\\' || p + 1 >= s.size()) {
                    t += s[p];
                    continue;
                }
                char c = s[++p];
                if (c == 'n') t += '\n';
                else if (c == 't') t += '\t';
                else if (c == 'r') t += '\r';
                else if (c == 'x' && p + 2 < s.size()) {
                    t += char(std::strtoul(s.substr(p + 1, 2).c_str(), nullptr, 16));
                    p += 2;
                } else t += c;
            }
            ++p;
            return true;
        }
        if (std::string("{}:").find(s[p]) != std::string::npos) {
            t = s[p++];
            return true;
        }
        while (p < s.size() && !std::isspace(static_cast<unsigned char>(s[p])) &&
               std::string("{}:\"#").find(s[p]) == std::string::npos)
            t += s[p++];
        return true;
    }
};

/* ---- multi-valued fields: `table`, `multi` and `valeurs` lines ---- */

/* The kind of a multi-value part, by its control's table; -1 when unknown. */
int genre_part(const std::string& t)
{
    static const std::pair<const char*, int> genres[] = {{"boite", 6},     {"choix", 7}, {"libelle", 19},
                                                         {"porte", 28},    {"user_item", 36}, {"vp", 39},
                                                         {"combo", 40},    {"aucun", 0xFFFF}};
    for (const auto& [nom, g] : genres)
        if (t == nom) return g;
    return -1;
}

std::string multi_reglage_lire(const std::string& cle, const std::vector<std::string>& v, int no, eg_reglages& r)
{
    if (cle == "valeurs") {
        if (v.size() < 2) return "valeurs names a set and the string list of each value's label";
        std::vector<uint32_t>& l = r.valeurs[v[0]];
        if (!l.empty()) return "values '" + v[0] + "' are already named";
        for (size_t k = 1; k < v.size(); ++k) {
            uint32_t n = 0;
            if (!nombre(v[k], n) || n > 0xFFFF) return "'" + v[k] + "' is not a string list number";
            l.push_back(n);
        }
        return {};
    }
    if (cle == "table") {
        eg_reglages::table_nommee t;
        t.ligne = no;
        if (v.size() < 4 || v.size() > 6)
            return "table names a concept, the table, the concept it shows, the operation OK runs on it (or -) and "
                   "maybe a link and its source table";
        t.nom = v[1];
        t.comp = v[2];
        if (v[3] != "-") t.operation = v[3];
        if (v.size() >= 5) t.lien = v[4];
        if (v.size() == 6) t.source = v[5];
        for (const auto& [c, tables] : r.tables_nommees)
            for (const auto& autre : tables)
                if (autre.nom == t.nom) return "table " + t.nom + " is already named";
        r.tables_nommees[v[0]].push_back(std::move(t));
        return {};
    }
    eg_reglages::multi_propre m;
    m.ligne = no;
    if (v.size() < 6 || !nombre(v[1], m.dialogue))
        return "multi names a concept, a hand page's dialog, a field, its procedure and at least two parts";
    m.champ = v[2];
    m.proc = v[3];
    for (size_t k = 4; k < v.size(); ++k) {
        eg_reglages::multi_propre::part p;
        const size_t a = v[k].find(':'), b = a == std::string::npos ? a : v[k].find(':', a + 1);
        if (a == std::string::npos) return "part '" + v[k] + "' is not kind:item";
        p.genre = genre_part(v[k].substr(0, a));
        if (p.genre < 0) return "part '" + v[k] + "' has no kind the multi-valued fields know";
        if (!nombre(v[k].substr(a + 1, b == std::string::npos ? b : b - a - 1), p.item) || p.item > 0xFFFF)
            return "part '" + v[k] + "' has no item number";
        if (b != std::string::npos) p.valeurs = v[k].substr(b + 1);
        for (const auto& autre : m.parts)
            if (autre.item == p.item) return "item " + std::to_string(p.item) + " is two parts of one field";
        m.parts.push_back(std::move(p));
    }
    r.multis[v[0]].push_back(std::move(m));
    return {};
}

/* ---- lists filtered by a page and whole-text validators: `selection` and `validation_texte` lines ---- */

std::string filtre_reglage_lire(const std::string& cle, const std::vector<std::string>& v, eg_reglages& r)
{
    if (v.size() != 3)
        return cle == "selection" ? "selection names a concept, one of its collections and an attribute of the members"
                               : "validation_texte names a concept, an attribute and a procedure";
    auto& m = cle == "selection" ? r.filtres[v[0]] : r.validations_texte[v[0]];
    if (m.count(v[1])) return v[0] + "." + v[1] + " has a " + cle + " already";
    m[v[1]] = v[2];
    return {};
}

} // namespace

/* `tenu C le_y ...`: links of C that every occurrence its screen opens on holds. */
std::string tenu_reglage_lire(const std::vector<std::string>& v, eg_reglages& r)
{
    if (v.size() < 2) return "tenu names a concept and at least one of its links";
    std::vector<std::string>& l = r.liens_tenus[v[0]];
    for (size_t k = 1; k < v.size(); ++k)
        if (std::find(l.begin(), l.end(), v[k]) == l.end()) l.push_back(v[k]);
    return {};
}

/* `par_nom C le_y ...`: links of C typed by the linked occurrence's name. */
std::string par_nom_reglage_lire(const std::vector<std::string>& v, eg_reglages& r)
{
    if (v.size() < 2) return "par_nom names a concept and at least one of its links";
    std::vector<std::string>& l = r.liens_par_nom[v[0]];
    for (size_t k = 1; k < v.size(); ++k)
        if (std::find(l.begin(), l.end(), v[k]) == l.end()) l.push_back(v[k]);
    return {};
}

std::string eg_reglages_lire(const std::string& texte, const std::string& dossier, eg_reglages& r)
{
    std::istringstream in(texte);
    std::string ligne;
    for (int no = 1; std::getline(in, ligne); ++no) {
        if (size_t d = ligne.find('#'); d != std::string::npos) ligne.erase(d);
        std::istringstream mots(ligne);
        std::string cle;
        if (!(mots >> cle)) continue;
        std::vector<std::string> v;
        for (std::string m; mots >> m;) v.push_back(m);
        auto faute = [&](const std::string& t) { return "line " + std::to_string(no) + ": " + t; };
        if (cle == "colonnes") {
            if (v.size() < 2) return faute("colonnes names a concept and at least one attribute");
            /* Several lines of one concept add up, so that a block of settings may add a column. */
            std::vector<std::string>& c = r.colonnes[v[0]];
            for (size_t k = 1; k < v.size(); ++k)
                if (std::find(c.begin(), c.end(), v[k]) == c.end()) c.push_back(v[k]);
            continue;
        }
        if (cle == "page") {
            eg_reglages::page_propre p;
            if (!v.empty() && v.back() == "apres") {
                p.apres = true;
                v.pop_back();
            }
            if ((v.size() != 3 && v.size() != 4) || !nombre(v[1], p.dialogue) ||
                (v.size() == 4 && (!nombre(v[3], p.popup) || p.popup > 0xFFFF)))
                return faute("page names a concept, a dialog, a page procedure and maybe its pages popup's item");
            if (p.popup == 1 || p.popup == 2) return faute("items 1 and 2 of a hand page are its OK and Cancel");
            for (const auto& autre : r.pages_propres[v[0]])
                if (autre.dialogue == p.dialogue) return faute("page " + v[1] + " is already on " + v[0] + "'s screen");
            p.proc = v[2];
            r.pages_propres[v[0]].push_back(std::move(p));
            continue;
        }
        if (cle == "champ") {
            eg_reglages::champ_propre c;
            c.ligne = no;
            if (v.size() < 4 || !nombre(v[1], c.dialogue) || !nombre(v[2], c.item) || c.item > 0xFFFF)
                return faute("champ names a concept, a hand page's dialog, an item and an attribute");
            c.attribut = v[3];
            for (size_t k = 4; k < v.size(); ++k) {
                uint32_t h = 0;
                if (!nombre(v[k], h) || h > 0xFFFF) return faute("'" + v[k] + "' is not an item number");
                c.entetes.push_back(h);
            }
            for (const auto& autre : r.champs_propres[v[0]])
                if (autre.dialogue == c.dialogue && autre.item == c.item)
                    return faute("item " + v[2] + " of page " + v[1] + " is already bound");
            r.champs_propres[v[0]].push_back(std::move(c));
            continue;
        }
        if (cle == "action") {
            eg_reglages::action_propre a;
            a.ligne = no;
            if ((v.size() != 4 && v.size() != 5) || !nombre(v[1], a.dialogue) || !nombre(v[2], a.item) ||
                a.item > 0xFFFF)
                return faute("action names a concept, a hand page's dialog, an item, an operation and maybe a "
                             "collection");
            a.operation = v[3];
            if (v.size() == 5) a.collection = v[4];
            for (const auto& autre : r.actions_propres[v[0]])
                if (autre.dialogue == a.dialogue && autre.item == a.item)
                    return faute("item " + v[2] + " of page " + v[1] + " is already a button");
            r.actions_propres[v[0]].push_back(std::move(a));
            continue;
        }
        if (cle == "selection" || cle == "validation_texte") {
            const std::string f = filtre_reglage_lire(cle, v, r);
            if (!f.empty()) return faute(f);
            continue;
        }
        if (cle == "table" || cle == "multi" || cle == "valeurs") {
            const std::string f = multi_reglage_lire(cle, v, no, r);
            if (!f.empty()) return faute(f);
            continue;
        }
        if (cle == "conversion") {
            if (v.size() != 3) return faute("conversion names a concept, an attribute and a procedure");
            r.conversions[v[0]][v[1]] = v[2];
            continue;
        }
        if (cle == "tenu") {
            const std::string f = tenu_reglage_lire(v, r);
            if (!f.empty()) return faute(f);
            continue;
        }
        if (cle == "par_nom") {
            const std::string f = par_nom_reglage_lire(v, r);
            if (!f.empty()) return faute(f);
            continue;
        }
        if (cle == "choix") {
            if (v.size() < 2) return faute("choix names a concept and at least one attribute");
            r.choix[v[0]].insert(r.choix[v[0]].end(), v.begin() + 1, v.end());
            continue;
        }
        if (cle == "validation") {
            if (v.size() != 3) return faute("validation names a concept, an attribute and a procedure");
            r.validations[v[0]][v[1]] = v[2];
            continue;
        }
        if (cle == "modifier") {
            if (v.size() != 2) return faute("modifier names a concept and an operation");
            r.modifier[v[0]] = v[1];
            continue;
        }
        if (v.size() != 1) return faute("'" + cle + "' takes one value");
        if (cle == "libelles") {
            r.libelles = v[0][0] == '/' ? v[0] : dossier + "/" + v[0];
        } else {
            uint32_t n = 0;
            if (!nombre(v[0], n)) return faute("'" + v[0] + "' is not a number");
            if (cle == "filtre") r.filtre = n;
            else if (cle == "premiere_page") r.premiere_page = n;
            else if (cle == "lignes_par_page") r.lignes_par_page = n;
            else return faute("unknown setting '" + cle + "'");
        }
    }
    if (r.premiere_page < 2 || r.premiere_page > 60000) return "premiere_page must lie between 2 and 60000";
    if (r.lignes_par_page < 6) return "lignes_par_page must be at least 6";
    return {};
}

std::string eg_libelles_lire(const std::string& texte, eg_libelles& l)
{
    jetons j{texte};
    std::string t;
    while (j.suivant(t)) {
        if (j.texte || t != "list") continue;
        uint32_t no = 0;
        if (!j.suivant(t) || !nombre(t, no)) return "a list without its number";
        if (!j.suivant(t) || t != "{") return "list " + std::to_string(no) + " has no '{'";
        std::vector<std::string>& entrees = l[no];
        while (j.suivant(t)) {
            if (!j.texte && t == "}") break;
            if (j.texte) {
                entrees.push_back(t);
                continue;
            }
            uint32_t index = 0;
            std::string deux_points;
            if (!nombre(t, index) || !j.suivant(deux_points) || deux_points != ":")
                return "list " + std::to_string(no) + ": unexpected '" + t + "'";
            if (index > 100000) return "list " + std::to_string(no) + ": index too large";
            entrees.resize(index);
        }
    }
    return {};
}
