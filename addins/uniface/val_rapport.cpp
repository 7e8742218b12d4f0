/*
** addins/uniface/val_rapport.cpp  --  the validation report's layout and the rules its checks share
**
** Headings are written before a check's first finding only, so a correct
** schema leaves the report empty (the run then says the schema is
** correct).  The error header comes before the first heading of the
** errors, the warning header before the first of the warnings.  Texts are
** UTF-8: a character of two bytes stands for the single-byte characters
** outside 7-bit ASCII, longer ones for the double-byte characters, which
** identifiers and names accept.
*/
#include "addins/uniface/val_int.h"

#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cctype>
#include <cstdlib>

namespace {

// An index past the end gives a reference to one shared empty string; it is static because the
// reference is handed on to callers and must outlive this call.
const std::string& entree(const std::vector<std::string>& l, uint32_t i)
{
    static const std::string vide;
    return i < l.size() ? l[i] : vide;
}

/* Bytes of the UTF-8 character that begins with `c`. */
size_t taille_car(unsigned char c)
{
    // A continuation byte, or another byte that begins no character, counts as one, so the loops
    // that add this size still advance. 0xE2, for example, fails the two-byte test (masked with
    // 0xE0 it gives 0xE0, not 0xC0) and passes the next one: 3.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

void tirets(uni_validation* v, size_t n) { ecrire(v, std::string(n, '-')); }

void entete(uni_validation* v)
{
    bool avertissement = v->avertissements;
    // The flag is taken by reference, so clearing it below changes `v` itself and the header comes
    // once for the errors and once for the warnings.
    bool& a_ecrire = avertissement ? v->entete_avertissements : v->entete_erreurs;
    if (!a_ecrire) return;
    a_ecrire = false;
    tirets(v, 72);
    fmt(v, "$n");
    ecrire(v, message(v, avertissement ? 24 : 23));
    fmt(v, "$n");
    tirets(v, 72);
    fmt(v, "$n");
}

}  // namespace

const std::string& message(const uni_validation* v, uint32_t i) { return entree(v->messages, i); }
const std::string& ligne(const uni_validation* v, uint32_t i) { return entree(v->lignes, i); }

void ecrire(uni_validation* v, const std::string& t) { es_ecrire(g_uni.ctx, &v->rapport, t.data(), t.size()); }

void fmt(uni_validation* v, const std::string& format, const char* a0, const char* a1, const char* a2)
{
    // Three pointers are handed over whatever the format uses, so a null argument becomes an empty
    // string.
    const void* args[3] = {a0 ? a0 : "", a1 ? a1 : "", a2 ? a2 : ""};
    es_ecrire_fmt_indirect(g_uni.ctx, &v->rapport, format.c_str(), args, 3);
}

// Replaces ^0 by `a` and ^1 by `b`. The search resumes after the inserted text, so a caret inside
// a value is not expanded again: "^0->^1" with "A^1" and "B" gives "A^1->B". A caret at the very
// end stays as it is.
std::string valeurs(std::string t, const std::string& a, const std::string& b)
{
    for (size_t p = t.find('^'); p != std::string::npos && p + 1 < t.size(); p = t.find('^', p)) {
        const std::string* x = t[p + 1] == '0' ? &a : t[p + 1] == '1' ? &b : nullptr;
        if (!x) {
            // Only the caret is stepped over, so in "^^0" the second one still begins a mark.
            ++p;
            continue;
        }
        t.replace(p, 2, *x);
        p += x->size();
    }
    return t;
}

void rapport_section_fmt(uni_validation* v, uint32_t indice, const char* a0, const char* a1, size_t nb_tirets)
{
    entete(v);
    tirets(v, nb_tirets);
    fmt(v, "$n");
    fmt(v, message(v, indice), a0, a1);
    fmt(v, "$n");
    tirets(v, nb_tirets);
    fmt(v, "$n");
}

void rapport_section(uni_validation* v, uint32_t indice, int pluriel)
{
    std::string nom = uni_liste(UNI_LISTE_VAL, pluriel ? 7 : 6);
    rapport_section_fmt(v, indice, nom.c_str(), nullptr, 72);
}

void rapport_section_identifiants(uni_validation* v, const meta_comp* comp)
{
    rapport_section_fmt(v, 13, concept_nom(comp).c_str(), attr_nom_affiche(v, comp).c_str(), 57);
}

std::string concept_nom(const meta_comp* c)
{
    char t[241] = "";
    if (c) sys_get_str_ind2(g_uni.ctx, nullptr, t, sizeof t, c->no_ressource, 0);
    return t;
}

std::string attribut_nom(const meta_attr* a)
{
    char t[241] = "";
    if (a) sys_get_str_ind2(g_uni.ctx, nullptr, t, sizeof t, a->no_ressource, 0);
    return t;
}

std::string attr_nom_affiche(const uni_validation* v, const meta_comp* comp)
{
    contexte_module* ctx = g_uni.ctx;
    // The attribute is looked up on `comp` by the name under test. A null component or an
    // attribute not found ends as an empty string, because attribut_nom accepts null.
    const meta_attr* a = comp ? bd_pmattr_from_nom_tf(ctx, comp, v->attr_nom, bd_tool_filter(ctx)) : nullptr;
    return attribut_nom(a);
}

// Reads the attribute that attr_nom designates; the result can be absent, and callers must test
// for that. nom_de reads "nom" whatever attribute is under test and turns an absent value into an
// empty string.
texte nom_teste(const uni_validation* v, const ii& o) { return valeur_lire(o, v->attr_nom); }

std::string nom_de(const ii& o) { return valeur_lire(o, "nom").value_or(std::string()); }

// Returns 0 for an accepted identifier, 8 for a leading digit, 2 when it is too long and 4 for a
// refused character, the codes that defaut_ecrire turns into lines. Only the first fault in that
// order is returned. An empty text passes, so a caller that requires a name must test for it
// separately.
int identifiant_verifier(const std::string& t)
{
    if (t.empty()) return 0;
    if (std::isdigit(static_cast<unsigned char>(t[0]))) return 8;
    size_t longueur = 0;
    bool double_octet = false;
    for (size_t i = 0; i < t.size();) {
        // The size is cut to the bytes left, so a sequence broken off at the end cannot carry the
        // index past the text.
        size_t n = std::min(taille_car(static_cast<unsigned char>(t[i])), t.size() - i);
        bool d = n > 2;
        // Each change between single-byte and double-byte characters costs one more, as does a
        // double-byte run still open at the end. "A" followed by two three-byte characters counts
        // 1, then 1 + 2, then 2, then 1 for the end: 7.
        if (d != double_octet) ++longueur;
        double_octet = d;
        longueur += d ? 2 : 1;
        i += n;
    }
    if (double_octet) ++longueur;
    size_t limite = size_t(std::atoi(uni_liste(UNI_LISTE_IDENTIFIANT, 0).c_str()));
    if (longueur > limite) return 2;
    std::string permis = uni_liste(UNI_LISTE_IDENTIFIANT, 2);
    for (size_t i = 0; i < t.size();) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        size_t n = taille_car(c);
        // Two-byte characters are refused outright, while those of three or four bytes pass
        // without a look at the permitted list, which concerns single bytes only.
        if (n == 2) return 4;
        if (n == 1 && !std::isalnum(c) && permis.find(char(c)) == std::string::npos) return 4;
        i += n;
    }
    return 0;
}

void defaut_ecrire(uni_validation* v, int defaut, const meta_comp* comp)
{
    // identifiant_verifier does not return -1; that value means a name not specified and is the
    // one case that needs `comp`. A value without a case, 0 included, writes nothing, not even the
    // line end.
    switch (defaut) {
    case -1: fmt(v, ligne(v, VL_NON_SPECIFIE), attr_nom_affiche(v, comp).c_str()); break;
    case 2: fmt(v, ligne(v, VL_TROP_LONG)); break;
    case 4: fmt(v, ligne(v, VL_CARACTERE)); break;
    case 8: fmt(v, ligne(v, VL_CHIFFRE)); break;
    default: return;
    }
    fmt(v, "$n");
}

std::string champ_nom(uint32_t i)
{
    std::string e = uni_liste(UNI_LISTE_PROPRIETES, i);
    // Without a semicolon, find gives npos and the whole entry is the name.
    return e.substr(0, e.find(';'));
}

// Returns 1 only when a value that is not null was found, so a caller can tell an absent field
// from one present but empty. The output is cleared first and stays empty on 0. A null object
// gives 0, which lets callers pass a table that was not found.
int champ_valeur_lire(const char* nom, const ii& o, std::string* sortie)
{
    sortie->clear();
    if (ii_est_nul(&o)) return 0;
    bd_base* b = g_uni.base;
    contexte_module* ctx = g_uni.ctx;
    const meta_comp* c = ii_to_pmcomp(b, o.objet);
    const meta_attr* lien = c ? bd_pmattr_from_nom_tf(ctx, c, "les_val_car_cplt", bd_tool_filter(ctx)) : nullptr;
    if (!lien) return 0;
    const meta_attr* def = uni_attr("val_car_cplt", "le_caracter_cplt");
    const meta_attr* nom_def = uni_attr("caracter_cplt", "nom");
    const meta_attr* val = uni_attr("val_car_cplt", "valeur");
    int trouve = 0;
    // The loop does not stop at a match: if the field has several values, the last one read is
    // kept.
    for (const ii& x : depot_voisins(b, o, lien)) {
        ii d = depot_joindre(b, x, def);
        if (ii_est_nul(&d) || !egal_sans_casse(depot_texte(b, d, nom_def), nom)) continue;
        if (depot_nul(b, x, val)) continue;
        *sortie = depot_texte(b, x, val);
        trouve = 1;
    }
    return trouve;
}

std::string rogner(const std::string& t)
{
    size_t d = t.find_first_not_of(" \t\r\n");
    if (d == std::string::npos) return {};
    size_t f = t.find_last_not_of(" \t\r\n");
    return t.substr(d, f - d + 1);
}

bool egal_sans_casse(const std::string& a, const std::string& b)
{
    return str_compare(g_uni.ctx, a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

int liste_contient(const std::string& nom, const std::string& liste)
{
    // Only the first 240 bytes are searched; an entry beyond them is not found, and one cut at the
    // limit is compared by what is left of it.
    std::string l = liste.substr(0, 240);
    size_t d = 0;
    for (;;) {
        size_t f = l.find(',', d);
        std::string e = rogner(l.substr(d, f == std::string::npos ? std::string::npos : f - d));
        // Empty entries are passed over, so an empty name is never found, not even in "A,,B".
        if (!e.empty() && egal_sans_casse(e, nom)) return 1;
        if (f == std::string::npos) return 0;
        d = f + 1;
    }
}

void relation_analyser(const std::string& texte_, std::string* parent, std::string* enfant)
{
    size_t d = texte_.find_first_not_of(" \t\r\n");
    std::string t = d == std::string::npos ? std::string() : texte_.substr(d);
    // The first arrow divides the text: "A -> B->C" gives "A" and "B->C", and "->B" gives an empty
    // parent. Without an arrow the whole text is the parent and the child is empty.
    size_t f = t.find("->");
    if (f == std::string::npos) {
        *parent = rogner(t);
        enfant->clear();
        return;
    }
    *parent = rogner(t.substr(0, f));
    *enfant = rogner(t.substr(f + 2));
}

void projet_champs_lire(std::vector<projet_champ>* sortie, const ii& projet)
{
    bd_base* b = g_uni.base;
    const meta_attr* nom = uni_attr("caracter_cplt", "nom");
    const meta_attr* no = uni_attr("caracter_cplt", "no_composante");
    // The fields are appended; what `sortie` already holds stays.
    for (const ii& c : depot_voisins(b, projet, uni_attr("projet", "les_caracter_cplt")))
        sortie->push_back({c, depot_texte(b, c, nom), uint32_t(depot_entier(b, c, no))});
}

void objets_noter(uni_validation* v, val_section* s, const meta_attr* a, const ii& o)
{
    s->ouvrir();
    v->notes.push_back({a, o});
}

// An object's line is written only when the object differs from that of the note before, so notes
// on one object must be added one after another or its line is repeated. The list is emptied at
// the end, so the next check starts without old notes.
void objets_ecrire(uni_validation* v)
{
    bd_base* b = g_uni.base;
    const meta_comp* colonne = uni_attr("colonne", "nom")->pmcomp;
    const ii* precedent = nullptr;
    for (const objet_note& n : v->notes) {
        if (!precedent || precedent->objet != n.objet.objet) {
            if (precedent) fmt(v, "$n");
            const meta_comp* c = ii_to_pmcomp(b, n.objet.objet);
            if (c == colonne) {
                ii t = depot_joindre(b, n.objet, uni_attr("colonne", "le_table"));
                fmt(v, message(v, 38), concept_nom(uni_attr("table", "nom")->pmcomp).c_str(),
                    nom_teste(v, t).value_or(ligne(v, VL_MANQUANT)).c_str());
            }
            fmt(v, message(v, 39), concept_nom(c).c_str(), nom_teste(v, n.objet).value_or(ligne(v, VL_MANQUANT)).c_str());
        }
        fmt(v, message(v, 40), attribut_nom(n.attribut).c_str());
        // This points into v->notes, which must not grow or be cleared while the loop runs.
        precedent = &n.objet;
    }
    v->notes.clear();
}
