/*
** modeller/reports/rapport_entete.cpp  --  page header and footer texts: coded form, display form, expansion
**
** A user writes a header as text with tags ("Page <Page Number>"); the
** record keeps it coded, each function one character and the literal text
** quoted ("\"Page \"p"), because the coded form is what the definition file
** holds and what each printed page expands.  The tags are the program's
** texts (list 1104), some naming the schema concept in its own words.
**
** Interface (rapport_entete.h):  car_speciaux_vecteur, car_speciaux_dlg, entete_coder,
**                                entete_decoder, entete_segment_developper
** Calls:  platform/base (string lists, formatter, dialogs), modeller/shell (labels)
*/
#include "modeller/reports/rapport_entete.h"

#include "modeller/reports/rapport_int.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str_fmt.h"

#include <cstring>

using namespace rap;

namespace {

/* The function characters, in the order of list 1104. */
constexpr char CODES[] = {'c', '<', '>', 'f', 'm', 'v', 'a', 'h', 'd', 'p', 'r'};
// One byte per code, so the size is the count, 11. A code and its tag share the same index: 'p' is
// at 9, and so must its text be in the list.
constexpr size_t NB_CODES = sizeof CODES;

int code_index(char c)
{
    for (size_t i = 0; i < NB_CODES; ++i)
        if (CODES[i] == c) return int(i);
    return -1;
}

// Coding and decoding both take their tags here, so an index means the same function in each
// direction.
std::vector<std::string> etiquettes()
{
    return car_speciaux_vecteur(LISTE_ENTETE_FONCTIONS, libelle_concept(shell::comp_si("repres_velq")));
}

/* The dialog's record while it is open. */
struct dlg_car {
    // Holds the text to edit, then the accepted text once item 1 is chosen.
    std::string texte;
    std::vector<std::string> etiquettes;
    std::string titre;
    bool resultat = false;
};

// Counted in bytes, so accented text reaches the limit with fewer characters.
constexpr size_t TEXTE_MAX = 240;

/* Cut after a whole character. */
std::string borner(std::string s, size_t max)
{
    if (s.size() <= max) return s;
    // In UTF-8 a byte of the form 10xxxxxx continues a character. If byte 240 is the second half
    // of a two-byte letter, n steps back to 239 and the whole letter is dropped.
    size_t n = max;
    while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

int car_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dlg_car*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        d = *reinterpret_cast<dlg_car* const*>(e->w[1]);
        fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(d));
        fen_set_titre(dlg, d->titre.c_str());
        liste_set(dlg, 6, int32_t(d->etiquettes.size()));
        dlg_set_libelle(dlg, 5, d->texte.c_str());
        dlg_set_sel_boite(dlg, 5, 0, int32_t(d->texte.size()));
        // Nothing is selected yet, so there is no tag to add; EV_LISTE_SELECTION enables the
        // button.
        dlg_enable_item(dlg, 3, 0);
        return 1;
    }
    case EV_LISTE_COLONNES: liste_add_column_standard2(dlg, 6, "", 400); return 1;
    case EV_LISTE_TEXTES: {
        size_t i = size_t(e->w[2]);
        if (i < d->etiquettes.size()) liste_add_text_str(dlg, 6, d->etiquettes[i].c_str());
        return 1;
    }
    case EV_LISTE_SELECTION: dlg_enable_item(dlg, 3, liste_get_nb_select(dlg, 6) > 0); return 1;
    case EV_LISTE_DOUBLE_CLIC: {
        // A double click follows the same path as button 3, which reads only these two words and
        // takes the row from the selection.
        fen_evt ajout;
        ajout.w[0] = EV_ITEM;
        ajout.w[1] = 3;
        return car_proc(dlg, &ajout);
    }
    case EV_ITEM:
        if (e->w[1] == 3) {
            int32_t i = liste_get_suivant(dlg, 6, -1);
            if (i < 0 || size_t(i) >= d->etiquettes.size()) return 1;
            // The tag goes at the end of the text, wherever the caret was, and the caret is then
            // placed after it.
            std::string t = borner(dlg_libelle(dlg, 5) + d->etiquettes[size_t(i)], TEXTE_MAX);
            dlg_set_libelle(dlg, 5, t.c_str());
            dlg_set_sel_boite(dlg, 5, int32_t(t.size()), int32_t(t.size()));
            return 1;
        }
        // The text is read before the default handling, while the dialog's items still exist.
        if (e->w[1] == 1) {
            d->texte = borner(dlg_libelle(dlg, 5), TEXTE_MAX);
            d->resultat = true;
        }
        return dlg_defaut(dlg, e);
    default: return dlg_defaut(dlg, e);
    }
}

}  // namespace

// The result keeps the order of the list, which the coded form relies on to pair tags with CODES.
// The first empty entry ends the list.
std::vector<std::string> car_speciaux_vecteur(uint32_t liste, const std::string& nom_concept)
{
    std::vector<std::string> v;
    std::string nom = casse_titre(nom_concept);
    for (uint32_t i = 0;; ++i) {
        std::string brut = shell::liste(liste, i);
        if (brut.empty()) break;
        /* Of a text with two forms only the first is meant here. */
        size_t barre = brut.find('|');
        if (barre != std::string::npos) brut.resize(barre);
        char t[256] = "";
        str_fmt(ctx(), t, sizeof t, brut.c_str(), nom.c_str());
        v.emplace_back(t);
    }
    return v;
}

int car_speciaux_dlg(fenetre parent, std::string* texte, std::vector<std::string> tags, uint32_t liste_titre,
                     uint32_t index_titre)
{
    dlg_car d;
    d.texte = *texte;
    d.etiquettes = std::move(tags);
    d.titre = shell::liste(liste_titre, index_titre);
    dlg_car* adresse = &d;
    fenetre dlg = 0;
    int32_t fin = dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_CAR_SPECIAUX, DLG_MODAL, car_proc, sizeof adresse,
                             &adresse);
    // The caller's text is untouched unless the dialog was accepted.
    if (fin != 0 || !d.resultat) return 0;
    *texte = d.texte;
    return 1;
}

// Takes the earliest tag from pos on, writes the text before it as a quoted literal, then the
// tag's code, and resumes after the tag. Text matching no tag stays literal.
std::string entete_coder(const std::string& affiche)
{
    const std::vector<std::string> tags = etiquettes();
    std::string code;
    size_t pos = 0;
    auto litteral = [&code](const std::string& t) {
        if (t.empty()) return;
        code += '"';
        for (char c : t) {
            // A quote inside a literal is doubled so that it does not end it: a"b becomes "a""b".
            if (c == '"') code += '"';
            code += c;
        }
        code += '"';
    };
    while (pos < affiche.size()) {
        size_t meilleur = std::string::npos, lequel = 0;
        for (size_t i = 0; i < tags.size() && i < NB_CODES; ++i) {
            // An empty tag would be found at pos itself and the loop would never advance.
            if (tags[i].empty()) continue;
            size_t p = affiche.find(tags[i], pos);
            // npos is the largest value, so a missing tag never wins; when two tags start at the
            // same place, the first in the list is kept.
            if (p < meilleur) meilleur = p, lequel = i;
        }
        if (meilleur == std::string::npos) {
            litteral(affiche.substr(pos));
            break;
        }
        litteral(affiche.substr(pos, meilleur - pos));
        code += CODES[lequel];
        pos = meilleur + tags[lequel].size();
    }
    return code;
}

std::string entete_decoder(const std::string& code)
{
    const std::vector<std::string> tags = etiquettes();
    std::string affiche;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') {
            for (++i; i < code.size(); ++i) {
                if (code[i] == '"') {
                    // Two quotes in a row stand for one in the text; a lone one closes the
                    // literal.
                    if (i + 1 < code.size() && code[i + 1] == '"') affiche += code[++i];
                    else break;
                } else {
                    affiche += code[i];
                }
            }
            continue;
        }
        int k = code_index(code[i]);
        // A character outside quotes that is no known code is dropped from the display form.
        if (k >= 0 && size_t(k) < tags.size()) affiche += tags[size_t(k)];
    }
    return affiche;
}

// Each call expands one aligned segment and leaves the cursor on the next alignment character or
// at the end. With page 3, cp>"x" gives 'c' and "3" with the cursor at 2, then '>' and "x" with it
// at 6.
std::string entete_segment_developper(char* alignement, const std::string& code, size_t* curseur,
                                      const entete_valeurs& v)
{
    std::string texte;
    size_t i = *curseur;
    *alignement = '<';
    // The alignment character is consumed here; left in place, it would stop the loop below at
    // once and the cursor would not move.
    if (i < code.size() && (code[i] == 'c' || code[i] == '<' || code[i] == '>')) *alignement = code[i++];
    for (; i < code.size(); ++i) {
        char c = code[i];
        // Only characters outside quotes get here, so a 'c' within a literal does not end the
        // segment.
        if (c == 'c' || c == '<' || c == '>') break;
        switch (c) {
        case '"':
            for (++i; i < code.size(); ++i) {
                if (code[i] == '"') {
                    if (i + 1 < code.size() && code[i + 1] == '"') texte += code[++i];
                    else break;
                } else {
                    texte += code[i];
                }
            }
            break;
        case 'a': texte += v.createur; break;
        case 'd': texte += v.date; break;
        case 'f': texte += v.fichier; break;
        case 'h': texte += v.heure; break;
        case 'm': texte += v.modele; break;
        case 'p': texte += std::to_string(v.page); break;
        case 'r': texte += v.type; break;
        case 'v': texte += v.version; break;
        // Unlike entete_decoder, an unknown character is printed as it stands.
        default: texte += c; break;
        }
    }
    *curseur = i;
    return texte;
}
