/*
** addins/pbuilder/c_defaut.cpp  --  default and condition values as Access Basic literals
**
** A column specification gives a value as the user typed it, between
** single or double quotes, and may name the current date or time.  The
** form generator writes it into generated code as a literal: quoted for
** the text classes, Now() for the date words.  The inner text stops at
** the first quote of either kind, so no quote of the model reaches the
** generated literal.
**
** Interface (pb_int.h):  valeur_defaut_normaliser
** Calls:      nothing but the C library
*/
#include "addins/pbuilder/c_int.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool est_guillemet(char c) { return c == '\'' || c == '"'; }

bool mot_date(std::string t)
{
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t == "date" || t == "time" || t == "datetime";
}

}  // namespace

/* The buffer must hold two characters more than the value: an unclosed
** "date" (5 characters) becomes 'Now()' (7). */
int valeur_defaut_normaliser(char* valeur, int32_t classe_type)
{
    std::string interieur;
    const char* debut = valeur;
    while (*debut && !est_guillemet(*debut)) ++debut;
    if (*debut) {
        const char* fin = ++debut;
        while (*fin && !est_guillemet(*fin)) ++fin;
        interieur.assign(debut, fin);
    }
    const bool texte = classe_type == 2 || classe_type == 4;
    std::string resultat = texte ? "'" : "";
    resultat += mot_date(interieur) ? "Now()" : interieur;
    if (texte) resultat += "'";
    std::memcpy(valeur, resultat.c_str(), resultat.size() + 1);
    return resultat.empty() ? 0 : 1;
}
