/*
** modeller/targethost/commands/extraction_portee.cpp  --  the scope of a reverse as SQL conditions
**
** The libraries' catalogue queries and extraction scripts carry scope
** macros ("$scope_table(tab.schema_id, tab.name)"); each becomes a
** condition over the owners and objects the user kept.  Owner and object
** names come from a catalogue or from what the user typed, so they reach
** the SQL text only as string literals (quotes doubled); an owner the
** library compares unquoted (an owner number) is written bare only when it
** is a number.  Column names and the default owner text are the library's
** own, written as they are.
**
** Interface (cible_reverse.h):  extraction_portee_where, portee_*
** Calls:  rev_sql_litteral, vec_*
*/
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/rev_source_sql.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct cle_modele {
    const char* nom;
    const char* prefixe;
    const char* suffixe;
};
const cle_modele CLES[] = {
    {"pref_where", "WHERE ", ""}, {"pref_and", "AND ", ""},   {"pref_or", "OR ", ""},
    {"suf_and", "", " AND"},      {"suf_or", "", " OR"},      {"pref_join", "JOIN ", ""},
    {"pref_lojoin", "LEFT OUTER JOIN ", ""}, {"suf_on", "", " ON"},
};

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
std::string rogner(std::string t)
{
    size_t a = 0;
    while (a < t.size() && blanc(t[a])) a++;
    size_t b = t.size();
    while (b > a && blanc(t[b - 1])) b--;
    return t.substr(a, b - a);
}
bool nombre(const char* t)
{
    if (*t == '-' || *t == '+') t++;
    if (!*t) return false;
    for (; *t; t++)
        if (!std::isdigit(static_cast<unsigned char>(*t))) return false;
    return true;
}

std::vector<portee_objet> objets(contexte_module* ctx, hmem liste)
{
    std::vector<portee_objet> r(vec_get_nb(ctx, liste));
    for (uint32_t i = 0; i < r.size(); i++) vec_trf(ctx, liste, i, &r[i]);
    return r;
}

/* "col IN ('a','b')" over the selected names, or NOT IN over the others when they are fewer.
** The family 101 library fills its lists itself, a name followed by its own
** data after a character of code 1: only the name goes in. */
void condition_objets(contexte_module* ctx, str_dyn s, const std::string& colonne, hmem liste, bool coupe)
{
    std::vector<portee_objet> t = objets(ctx, liste);
    size_t choisis = 0;
    for (const portee_objet& o : t) choisis += o.selectionne ? 1 : 0;
    bool dans = choisis * 2 <= t.size();
    str_dyn_cat(ctx, s, colonne.c_str());
    str_dyn_cat(ctx, s, dans ? " IN (" : " NOT IN (");
    int n = 0;
    for (portee_objet& o : t) {
        if (bool(o.selectionne) != dans) continue;
        if (n) str_dyn_cat(ctx, s, n % 5 == 0 ? ",\n" : ",");
        if (char* fin = coupe ? std::strchr(o.nom, '\1') : nullptr) *fin = 0;
        rev_sql_litteral(ctx, s, o.nom);
        n++;
    }
    if (!n) str_dyn_cat(ctx, s, "NULL");
    str_dyn_cat(ctx, s, ")");
}

}  // namespace

uint32_t portee_selection(contexte_module* ctx, const portee_proprietaire& p, int32_t genre)
{
    hmem l = p.selections[genre];
    if (l == PORTEE_TOUS || l == PORTEE_AUCUN) return l;
    size_t choisis = 0;
    std::vector<portee_objet> t = objets(ctx, l);
    for (const portee_objet& o : t) choisis += o.selectionne ? 1 : 0;
    return choisis == t.size() ? PORTEE_TOUS : choisis == 0 ? PORTEE_AUCUN : PORTEE_LISTE;
}

int32_t extraction_portee_where(str_dyn sortie, const char* position, cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    /* The macro: an introducing character, a name, "(" up to three arguments ")". */
    const char* p = position + 1;
    const char* debut_nom = p;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) p++;
    std::string nom(debut_nom, p);
    if (*p != '(') return 0;
    const char* fin = std::strchr(p, ')');
    if (!fin) return 0;
    std::vector<std::string> args;
    std::string courant;
    for (const char* q = p + 1; q < fin; q++) {
        if (*q == ',') {
            args.push_back(rogner(courant));
            courant.clear();
        } else {
            courant += *q;
        }
    }
    args.push_back(rogner(courant));
    args.resize(3);
    int32_t consomme = int32_t(fin + 1 - position);
    const std::string& col_proprio = args[0];
    const std::string& col_objet = args[1];
    if (col_proprio.empty() && col_objet.empty()) return 0;
    if (str_compare(ctx, nom.c_str(), "scope_db", STR_SANS_CASSE, 0) == 0) {
        str_dyn_cat(ctx, sortie, col_proprio.c_str());
        str_dyn_cat(ctx, sortie, " = ");
        rev_sql_litteral(ctx, sortie, d->database_name);
        return consomme;
    }
    int32_t genre = -1;
    for (int32_t i = 0; i < d->nb_scope_names && d->scope_names; i++)
        if (nom == d->scope_names[i]) genre = i;
    if (genre < 0 || genre > 2) return 0;
    const cle_modele* cle = nullptr;
    static const cle_modele SANS = {"", "", ""};
    if (!args[2].empty()) {
        for (const cle_modele& c : CLES)
            if (args[2] == c.nom) cle = &c;
        if (!cle) return 0;
    }
    if (!cle) cle = &SANS;
    const char* defaut = d->user_expr ? d->user_expr : "";
    hmem liste = d->owner_scope;
    uint32_t nb = liste ? vec_get_nb(ctx, liste) : 0;
    /* A list made up because the database gave no owners names none of them. */
    bool sans_proprietaires = d->options2 & CIBLE_OPT2_SANS_PROPRIETAIRES;
    if (!col_proprio.empty() && liste && !sans_proprietaires) {
        int ecrits = 0;
        for (uint32_t i = 0; i < nb; i++) {
            portee_proprietaire o{};
            vec_trf(ctx, liste, i, &o);
            if (!o.selectionne) continue;
            uint32_t sel = col_objet.empty() ? PORTEE_TOUS : portee_selection(ctx, o, genre);
            if (sel == PORTEE_AUCUN) continue;
            str_dyn_cat(ctx, sortie, ecrits++ ? " OR\n" : (std::string(cle->prefixe) + "(").c_str());
            bool liste_objets = !col_objet.empty() && sel == PORTEE_LISTE;
            if (liste_objets) str_dyn_cat(ctx, sortie, "(");
            str_dyn_cat(ctx, sortie, col_proprio.c_str());
            str_dyn_cat(ctx, sortie, " = ");
            if (!o.nom[0]) str_dyn_cat(ctx, sortie, defaut);
            else if (d->user_expr_type == 1 || !nombre(o.nom)) rev_sql_litteral(ctx, sortie, o.nom);
            else str_dyn_cat(ctx, sortie, o.nom);
            if (liste_objets) {
                str_dyn_cat(ctx, sortie, " AND ");
                condition_objets(ctx, sortie, col_objet, o.selections[genre], d->root_id == 101);
                str_dyn_cat(ctx, sortie, ")");
            }
        }
        if (!ecrits) return 0;
        str_dyn_cat(ctx, sortie, ")");
        str_dyn_cat(ctx, sortie, cle->suffixe);
        return consomme;
    }
    if (!col_proprio.empty()) {
        str_dyn_cat(ctx, sortie, cle->prefixe);
        str_dyn_cat(ctx, sortie, col_proprio.c_str());
        str_dyn_cat(ctx, sortie, " = ");
        str_dyn_cat(ctx, sortie, defaut);
        str_dyn_cat(ctx, sortie, cle->suffixe);
        return consomme;
    }
    /* Only an object column: the first owner's selection. */
    if (!nb) return 0;
    portee_proprietaire o{};
    vec_trf(ctx, liste, 0, &o);
    uint32_t sel = portee_selection(ctx, o, genre);
    if (!o.selectionne || sel == PORTEE_AUCUN) return 0;
    if (sel == PORTEE_LISTE) {
        str_dyn_cat(ctx, sortie, cle->prefixe);
        condition_objets(ctx, sortie, col_objet, o.selections[genre], d->root_id == 101);
        str_dyn_cat(ctx, sortie, cle->suffixe);
    }
    return consomme;
}
