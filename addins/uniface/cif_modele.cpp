/*
** addins/uniface/cif_modele.cpp  --  what the forward run reads of the model
**
** Values are read as texts that are either absent (null in the model) or
** present; the writer leaves an absent property out and writes a present
** but empty one as its code alone.  Texts that go into the file have "#"
** doubled (the reader takes a single "#" for a line break or a property),
** except coded names, which the other tool uses as identifiers.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/str.h"

#include <cctype>

namespace {

// Reads model objects as optional texts and brings them into the form a CIF record needs.
// valeur_lire is the base of the other readers; noms_lire and commentaire_lire pass its results
// through the "#" coding. udf_parcourir_fn walks an object's extra properties and reports each
// recognised one by its place in a list, and udf_stocker can then keep it. Names depend on that
// order: the extension flags must be in cif_noms before noms_remplir runs, since it cuts the names
// by them.
const char* const FIN = "\r\n";

std::string majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

}  // namespace

const meta_attr* uni_attr(const char* comp, const char* nom) { return depot_attr(g_uni.ctx, comp, nom); }

// Absent covers a null object, an attribute its class does not have and a null value alike, so
// callers need no test of their own before asking.
texte valeur_lire(const ii& o, const char* nom)
{
    if (ii_est_nul(&o)) return std::nullopt;
    bd_base* b = g_uni.base;
    const meta_comp* c = ii_to_pmcomp(b, o.objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(g_uni.ctx, c, nom, bd_tool_filter(g_uni.ctx)) : nullptr;
    if (!a || depot_nul(b, o, a)) return std::nullopt;
    return depot_texte(b, o, a);
}

std::string diese_doubler(const std::string& t)
{
    std::string r;
    r.reserve(t.size());
    for (char c : t) {
        r += c;
        if (c == '#') r += '#';
    }
    return r;
}

// Each value object leads to its definition, whose name up to the first point is compared,
// ignoring case, with the list entries up to their ";". The callback receives the place counted
// from 1, and the value may be absent. Places stop at 22.
void udf_parcourir_fn(const ii& o, void (*recevoir)(void* arg, const texte& valeur, int entree), void* arg)
{
    if (ii_est_nul(&o)) return;
    bd_base* b = g_uni.base;
    contexte_module* ctx = g_uni.ctx;
    const meta_comp* c = ii_to_pmcomp(b, o.objet);
    const meta_attr* lien = c ? bd_pmattr_from_nom_tf(ctx, c, "les_val_car_cplt", bd_tool_filter(ctx)) : nullptr;
    if (!lien) return;
    const meta_attr* def = uni_attr("val_car_cplt", "le_caracter_cplt");
    const meta_attr* nom_def = uni_attr("caracter_cplt", "nom");
    const meta_attr* val = uni_attr("val_car_cplt", "valeur");
    uint32_t nb = uni_liste_nb(UNI_LISTE_PROPRIETES);
    std::vector<std::string> noms;
    for (uint32_t i = 0; i < nb && i < 22; ++i) {
        std::string e = uni_liste(UNI_LISTE_PROPRIETES, i);
        noms.push_back(e.substr(0, e.find(';')));
    }
    for (const ii& v : depot_voisins(b, o, lien)) {
        ii d = depot_joindre(b, v, def);
        if (ii_est_nul(&d)) continue;
        std::string nom = depot_texte(b, d, nom_def);
        nom = nom.substr(0, nom.find('.'));
        texte valeur;
        if (!depot_nul(b, v, val)) valeur = depot_texte(b, v, val);
        for (size_t i = 0; i < noms.size(); ++i) {
            // The first matching entry wins, so a name occurring twice in the list is reported
            // once, under its lower number.
            if (str_compare(ctx, nom.c_str(), noms[i].c_str(), STR_SANS_CASSE, 0) != 0) continue;
            recevoir(arg, valeur, int(i) + 1);
            break;
        }
    }
}

// For most entries the first present value stays and later ones are ignored. Widget properties and
// value lists accumulate instead: "a;b" followed by "c" is stored as "a", byte 27, "bc", with
// nothing added between the two values.
void udf_stocker(texte& cible, const texte& valeur, int entree)
{
    if (!valeur) return;
    std::string v = diese_doubler(*valeur);
    if (entree == PROP_WIDGET_PROPRIETES || entree == PROP_VALEURS) {
        for (char& c : v)
            if (c == ';') c = 27;
        cible = cible.value_or(std::string()) + v;
        return;
    }
    if (!cible) cible = v;
}

// Cuts at the last separator when the flag is "Y" in either case: "ORDER.X" becomes "ORDER". A cut
// clears the flag, so a second call with another separator does nothing; without a separator the
// flag survives for that second try.
int nom_extension_couper(texte& drapeau, std::string& nom, char separateur)
{
    if (!drapeau || str_compare(g_uni.ctx, drapeau->c_str(), "Y", STR_SANS_CASSE, 0) != 0) return 0;
    size_t p = nom.rfind(separateur);
    if (p == std::string::npos) return 0;
    nom.resize(p);
    drapeau.reset();
    return 1;
}

// The coded name is stored without doubling, unlike the name and the alias. The three extension
// flags are independent, so one name may be cut while the others stay whole.
void noms_remplir(const texte& nom, const texte& nom_code, const texte& alias, cif_noms* n, const char* defaut)
{
    n->nom_code = nom_code ? *nom_code : std::string(defaut ? defaut : "");
    if (nom) n->nom = diese_doubler(*nom);
    if (alias) n->alias = diese_doubler(*alias);
    if (n->nom) nom_extension_couper(n->ext_nom, *n->nom, '.');
    nom_extension_couper(n->ext_code, n->nom_code, '.');
    if (n->alias) nom_extension_couper(n->ext_alias, *n->alias, '.');
}

void noms_lire(const ii& o, cif_noms* n, const char* defaut)
{
    noms_remplir(valeur_lire(o, "nom"), valeur_lire(o, "nom_code"), valeur_lire(o, "alias"), n, defaut);
}

// Each CR LF, lone CR or lone LF becomes one "#" followed by CR LF, so "a", LF, "b" is written as
// "a#", CR LF, "b".
std::string texte_cif(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#') {
            r += "##";
        } else if (s[i] == '\r' || s[i] == '\n') {
            /* Texts typed here end their lines with LF alone, those of older
            ** models with CR LF: any break left bare would cut the record. */
            if (s.compare(i, 2, FIN) == 0) ++i;
            r += "#\r\n";
        } else {
            r += s[i];
        }
    }
    // A text ending in a break would leave its continuation line empty, and whatever the writer
    // puts next would fall onto it. The space gives that line content, and cif_propriete_lire
    // trims it again.
    if (r.size() >= 3 && r.compare(r.size() - 3, 3, "#\r\n") == 0) r += ' ';
    return r;
}

int commentaire_lire(std::string* sortie, const ii& o)
{
    texte t = valeur_lire(o, "notice");
    if (!t) return 0;
    *sortie = texte_cif(*t);
    return 1;
}

// List entries read "code;type" and the code must match exactly. A code that is not listed is
// returned as it is; `defaut` serves when the domain has no base type or that type has no code.
std::string type_uniface_lire(const ii& domaine, const char* defaut)
{
    ii base = depot_joindre(g_uni.base, domaine, uni_attr("domaine", "le_type_base"));
    texte code = ii_est_nul(&base) ? std::nullopt : valeur_lire(base, "nom_code");
    if (!code) return defaut;
    uint32_t nb = uni_liste_nb(UNI_LISTE_TYPES_CIF);
    for (uint32_t i = 0; i < nb; ++i) {
        std::string e = uni_liste(UNI_LISTE_TYPES_CIF, i);
        size_t p = e.find(';');
        if (p != std::string::npos && e.compare(0, p, *code) == 0) return e.substr(p + 1);
    }
    return *code;
}

// Code "n" with length "8" and decimals "2" gives "N8.2"; no code with length "10" gives "C10";
// neither gives an absent value.
texte code_stockage_calculer(const texte& code, const std::string& longueur, const std::string& decimales)
{
    std::string c;
    if (code) c = *code;
    else if (!longueur.empty()) c = "C";
    else return std::nullopt;
    size_t d = c.find_first_not_of(' ');
    if (d == std::string::npos) c.clear();
    else c.erase(0, d);
    // These three forms are finished already and get no length: a reference starting with "@", a
    // code with a digit after its first character, and one ending in "*". They also keep their
    // case.
    if (!c.empty() && c[0] == '@') return c;
    for (size_t i = 1; i < c.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(c[i]))) return c;
    if (!c.empty() && c.back() == '*') return c;
    c = majuscules(c.substr(0, 240));
    if (!longueur.empty()) {
        c += longueur;
        if (!decimales.empty()) c += "." + decimales;
    }
    return c;
}

std::string nombre_texte(const ii& o, const char* attribut)
{
    texte t = valeur_lire(o, attribut);
    return t ? *t : std::string();
}
