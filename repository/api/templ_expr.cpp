/*
** repository/api/templ_expr.cpp  --  expressions: the block format and the "$" escapes of template strings
**
** An expression is one token: a word names a declaration, a string is
** literal text in which "$...;" items stand for declarations, values,
** variables and layout.  The block format is shared with the results of a
** run, which build many small ones, so it is flat: a count, 8-byte items,
** then the text.
**
** Interface (templ_int.h):  templ_expr_construire, templ_analyser_expression
*/
#include "repository/api/templ_int.h"

#include <cstring>

namespace {

constexpr size_t TAILLE_ITEM = TEMPL_TAILLE_ITEM;
constexpr size_t ITEM_EXAMINE_MAX = 65;
constexpr size_t TEXTE_MAX = 0xFFFF;     /* positions are 16-bit */

bool lettre(unsigned char c)
{
    return mparse_car_mot(c) && !mparse_car_chiffre(c);
}

bool debut_nombre(unsigned char c)
{
    return mparse_car_chiffre(c) || c == '+' || c == '-';
}

/* "$m", "$n", "$t" then an optional sign and digits (all of `reste`). */
bool lire_mise_en_page(std::string_view reste, templ_item* it)
{
    bool signe = !reste.empty() && (reste[0] == '+' || reste[0] == '-');
    bool negatif = signe && reste[0] == '-';
    std::string_view chiffres = reste.substr(signe ? 1 : 0);
    if (chiffres.empty()) return false;
    int32_t v = 0;
    for (char c : chiffres) {
        if (!mparse_car_chiffre(uint8_t(c))) return false;
        v = v * 10 + (c - '0');
        if (v > INT16_MAX) return false;
    }
    it->relatif = signe ? 1 : 0;
    it->nombre = int16_t(negatif ? -v : v);
    return true;
}

/* One "$...;" item of `item` (the "$" and ";" included); false when it is not one. */
bool lire_item(templ_analyse& a, std::string_view item, templ_item* it)
{
    size_t l = item.size();
    if (l < 3 || l > ITEM_EXAMINE_MAX || item.back() != ';') return false;
    unsigned char c1 = uint8_t(item[1]), c2 = uint8_t(item[2]);
    std::string_view corps = item.substr(1, l - 2);
    if (l > 3 && !debut_nombre(c2)) {
        if (!lettre(c1)) return false;
        for (char c : corps)
            if (!mparse_car_mot(uint8_t(c))) return false;
        it->genre = TEMPL_I_DECL;
        it->decl = templ_decl_trouver(a, std::string(corps));
        return true;
    }
    if (l == 3 && mparse_car_chiffre(c1)) {
        it->genre = TEMPL_I_VAR;
        it->nombre = int16_t(c1 - '0');
        return true;
    }
    if (l == 3 && (c1 == '=' || c1 == 'u' || c1 == 'l')) {
        it->genre = c1 == '=' ? TEMPL_I_VALEUR : c1 == 'u' ? TEMPL_I_MAJ : TEMPL_I_MIN;
        return true;
    }
    if (c1 == 'n' && l == 3) {
        it->genre = TEMPL_I_LIGNE;
        it->relatif = 1;
        return true;
    }
    if (c1 == 'm' || c1 == 'n' || c1 == 't') {
        it->genre = c1 == 'm' ? TEMPL_I_MARGE : c1 == 'n' ? TEMPL_I_LIGNE : TEMPL_I_COLONNE;
        return lire_mise_en_page(corps.substr(1), it);
    }
    return false;
}

/* A template string: literal text and its items.  false when an item was refused. */
bool analyser_chaine(templ_analyse& a, const std::string& s, std::vector<unsigned char>* bloc)
{
    std::string texte;
    std::vector<templ_item> items;
    bool bon = true;
    size_t i = 0;
    while (i < s.size()) {
        size_t dollar = s.find('$', i);
        if (dollar == std::string::npos) {
            texte.append(s, i, std::string::npos);
            break;
        }
        texte.append(s, i, dollar - i);
        if (dollar + 1 < s.size() && s[dollar + 1] == '$') {
            texte += '$';
            i = dollar + 2;
            continue;
        }
        size_t pv = s.find(';', dollar + 1);
        size_t fin = pv == std::string::npos ? s.size() : pv + 1;
        std::string_view item(s.data() + dollar, fin - dollar);
        templ_item it{};
        if (lire_item(a, item, &it)) {
            it.position = uint16_t(texte.size() > TEXTE_MAX ? TEXTE_MAX : texte.size());
            items.push_back(it);
        } else {
            templ_erreur(a, TEMPL_E_VARIABLE, item.substr(0, ITEM_EXAMINE_MAX));
            bon = false;
        }
        i = fin;
    }
    if (texte.size() > TEXTE_MAX || items.size() > TEXTE_MAX) {
        /* Item positions are 16-bit: such a string cannot be kept. */
        templ_erreur(a, TEMPL_E_CHAINE, std::string_view(s).substr(0, 40));
        bon = false;
    }
    if (bon) *bloc = templ_expr_construire(items, texte);
    return bon;
}

} // namespace

size_t templ_expr_taille(const std::vector<templ_item>& items, std::string_view texte)
{
    return 2 + items.size() * TAILLE_ITEM + texte.size();
}

void templ_expr_ecrire(void* bloc, const std::vector<templ_item>& items, std::string_view texte)
{
    auto b = static_cast<unsigned char*>(bloc);
    uint16_t n = uint16_t(items.size());
    std::memcpy(b, &n, 2);
    unsigned char* p = b + 2;
    for (const templ_item& it : items) {
        std::memcpy(p, &it.position, 2);
        std::memcpy(p + 2, &it.genre, 2);
        if (it.genre == TEMPL_I_RESULTAT || it.genre == TEMPL_I_DECL) {
            std::memcpy(p + 4, &it.decl, 4);
        } else {
            std::memcpy(p + 4, &it.relatif, 2);
            std::memcpy(p + 6, &it.nombre, 2);
        }
        p += TAILLE_ITEM;
    }
    if (!texte.empty()) std::memcpy(p, texte.data(), texte.size());
}

std::vector<unsigned char> templ_expr_construire(const std::vector<templ_item>& items, std::string_view texte)
{
    std::vector<unsigned char> b;
    if (items.empty() && texte.empty()) return b;
    b.resize(templ_expr_taille(items, texte));
    templ_expr_ecrire(b.data(), items, texte);
    return b;
}

bool templ_analyser_expression(templ_analyse& a, std::vector<unsigned char>* bloc)
{
    bloc->clear();
    if (!templ_suivant(a)) return false;
    if (a.jeton.genre == MPARSE_MOT) {
        templ_item it{};
        it.genre = TEMPL_I_DECL;
        it.decl = templ_decl_trouver(a, templ_nom(a.ctx, a.jeton.texte));
        *bloc = templ_expr_construire({it}, {});
        return true;
    }
    if (a.jeton.genre == MPARSE_CHAINE) return analyser_chaine(a, a.jeton.texte, bloc);
    templ_erreur(a, TEMPL_E_CHAINE, a.jeton.texte);
    if (templ_est_sep(a, ';')) templ_rendre(a);
    return false;
}
