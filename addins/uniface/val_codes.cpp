/*
** addins/uniface/val_codes.cpp  --  the validation's checks of packing codes and interface formats
**
** A packing code is accepted when it begins with any code of the table
** (list 25580); an interface format must match a code more strictly, with
** a size for the codes that take one (list 25575).  A packing code must
** also suit the Uniface data type of the base type behind the column or
** domain.  An object without the field, or without a base type, passes.
*/
#include "addins/uniface/val_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

enum : uint32_t { CHAMP_PACKING = 2, CHAMP_INTERFACE = 4 };

const meta_attr* A(const char* c, const char* a) { return uni_attr(c, a); }

bool chiffres(const std::string& t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

/* The number at the start of a text (0 when there is none); `chiffres_lus` its digits. */
unsigned long long nombre_tete(const std::string& t, size_t* chiffres_lus = nullptr)
{
    size_t n = 0;
    unsigned long long r = 0;
    while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) {
        if (r < 1000000000000ULL) r = r * 10 + unsigned(t[n] - '0');
        ++n;
    }
    if (chiffres_lus) *chiffres_lus = n;
    return r;
}

/* "n" or "n.m": the first number; false when the text is neither. */
bool taille_lire(const std::string& reste, unsigned long long* premier)
{
    if (chiffres(reste)) {
        *premier = nombre_tete(reste);
        return true;
    }
    size_t p = reste.find('.');
    if (p == std::string::npos || !chiffres(reste.substr(0, p)) || !chiffres(reste.substr(p + 1))) return false;
    *premier = nombre_tete(reste);
    return true;
}

bool taille_valide(const std::string& reste, uint32_t indice)
{
    if (reste.empty() || !std::isdigit(static_cast<unsigned char>(reste[0]))) return false;
    std::string taille = uni_liste(UNI_LISTE_TAILLES, indice);
    unsigned long long n = 0;
    if (indice < 15) {
        if (chiffres(reste)) {
            if (taille.empty() || !std::isdigit(static_cast<unsigned char>(taille[0]))) return true;
            return nombre_tete(reste) <= nombre_tete(taille);
        }
        if (!taille_lire(reste, &n)) return false;
        return n <= nombre_tete(taille);
    }
    if (!taille_lire(reste, &n)) return false;
    size_t d = 0;
    while (d < taille.size()) {
        size_t f = taille.find(',', d);
        std::string e = taille.substr(d, f == std::string::npos ? std::string::npos : f - d);
        if (chiffres(e) && nombre_tete(e) == n) return true;
        if (f == std::string::npos) break;
        d = f + 1;
    }
    return false;
}

bool commence(const std::string& v, const std::string& e)
{
    return !e.empty() && v.size() >= e.size() && str_compare(g_uni.ctx, v.c_str(), e.c_str(), STR_SANS_CASSE, e.size()) == 0;
}

/* The code after its first character is a name by the identifier rule. */
bool suite_nom(const std::string& v) { return v.size() > 1 && identifiant_verifier(v.substr(1)) == 0; }

/* The base type code of a domain: "" when it has none. */
std::string type_code(const ii& domaine)
{
    ii t = depot_joindre(g_uni.base, domaine, A("domaine", "le_type_base"));
    return ii_est_nul(&t) ? std::string() : valeur_lire(t, "nom_code").value_or(std::string());
}

/* The two passes over columns or domains: values the table refuses, then values their base type refuses. */
void passes(uni_validation* v, const std::vector<ii>& objets, uint32_t invalide, uint32_t incompatible, bool colonne)
{
    bd_base* b = g_uni.base;
    std::string champ = champ_nom(CHAMP_PACKING);
    auto objet_ligne = [&](const ii& o) {
        if (colonne) {
            ii t = depot_joindre(b, o, A("colonne", "le_table"));
            ecrire(v, ligne(v, VL_TABLE_COLONNE) + valeurs(message(v, 0), nom_de(t), nom_de(o)));
        } else {
            ecrire(v, ligne(v, VL_DOMAINE) + valeurs(message(v, 2), nom_de(o)));
        }
        fmt(v, "$n");
    };
    val_section s1{v, invalide};
    for (const ii& o : objets) {
        if (colonne) progression(v, 1);
        std::string valeur;
        if (!champ_valeur_lire(champ.c_str(), o, &valeur) || code_valide(valeur, 0)) continue;
        s1.ouvrir();
        objet_ligne(o);
        fmt(v, ligne(v, colonne ? VL_UDF_VALEUR : VL_UDF_VALEUR_TABLE), champ.c_str(), valeur.c_str());
    }
    s1.fermer();
    val_section s2{v, incompatible};
    for (const ii& o : objets) {
        if (colonne) progression(v, 1);
        std::string valeur;
        if (!champ_valeur_lire(champ.c_str(), o, &valeur)) continue;
        std::string type = type_code(colonne ? depot_joindre(b, o, A("colonne", "le_domaine")) : o);
        if (type.empty() || code_type_compatible(type, valeur)) continue;
        s2.ouvrir();
        objet_ligne(o);
        fmt(v, ligne(v, VL_PACKING_TYPE), valeur.c_str(), type.c_str());
    }
    s2.fermer();
    progression(v, 5);
}

}  // namespace

int code_valide(const std::string& valeur, int mode)
{
    size_t d = valeur.find_first_not_of(" \t\r\n");
    std::string v = d == std::string::npos ? std::string() : valeur.substr(d);
    if (!v.empty() && v[0] == '!') v.erase(0, 1);
    uint32_t nb = uni_liste_nb(UNI_LISTE_CODES_UNIFACE);
    for (uint32_t i = 0; i < nb; ++i) {
        std::string e = uni_liste(UNI_LISTE_CODES_UNIFACE, i);
        if (!commence(v, e)) continue;
        if (i == 59 && !suite_nom(v)) continue;
        if (mode == 0) return 1;
        if (i <= 9) return 1;
        if (i <= 15 && taille_valide(v.substr(e.size()), i)) return 1;
        if (i >= 16 && i <= 58 && v.size() == e.size()) return 1;
        if (i >= 59 && suite_nom(v)) return 1;
    }
    return 0;
}

int code_type_compatible(const std::string& type, const std::string& code)
{
    std::string c = !code.empty() && code[0] == '!' ? code.substr(1) : code;
    if (!c.empty() && c[0] == '@') return 1;
    struct rangee {
        const char* types[2];
        const char* prefixes[8];
    };
    static const rangee rangees[] = {
        {{"SS", "S"}, {"C", "VC", "SC", "U", "VU", "SU"}},
        {{"R"}, {"C", "U", "VU", "SU", "R", "VR", "SR"}},
        {{"N"}, {"C", "I", "M", "N", "O", "P", "Q", "F"}},
        {{"F"}, {"F"}},
        {{"LD", "D"}, {"C", "D", "E"}},
        {{"LE", "E"}, {"C", "E"}},
        {{"LT", "T"}, {"C", "E", "T"}},
        {{"B"}, {"C", "B"}},
        {{"I"}, {"C", "R"}},
    };
    std::string t = type.substr(0, 3);
    for (const rangee& r : rangees) {
        bool ce_type = false;
        for (const char* x : r.types)
            if (x && str_compare(g_uni.ctx, t.c_str(), x, STR_SANS_CASSE, 0) == 0) ce_type = true;
        if (!ce_type) continue;
        for (const char* p : r.prefixes)
            if (p && c.compare(0, std::strlen(p), p) == 0) return 1;
        return 0;
    }
    return 0;
}

void val_codes_colonnes(uni_validation* v)
{
    passes(v, depot_voisins(g_uni.base, v->schema, A("repres_velq", "les_colonne")), 19, 20, true);
}

void val_formats_tables(uni_validation* v)
{
    std::string champ = champ_nom(CHAMP_INTERFACE);
    val_section s{v, 25};
    for (const ii& t : v->tables) {
        std::string valeur;
        if (!champ_valeur_lire(champ.c_str(), t, &valeur) || code_valide(valeur, 1)) continue;
        s.ouvrir();
        ecrire(v, ligne(v, VL_TABLE_FORMAT) + valeurs(message(v, 2), nom_de(t)));
        fmt(v, "$n");
        fmt(v, ligne(v, VL_UDF_VALEUR_TABLE), champ.c_str(), valeur.c_str());
    }
    s.fermer();
    progression(v, 5);
}

void val_codes_domaines(uni_validation* v) { passes(v, v->domaines, 21, 22, false); }
