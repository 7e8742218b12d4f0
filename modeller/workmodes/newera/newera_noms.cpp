/*
** modeller/workmodes/newera/newera_noms.cpp  --  NewEra names: owners, tables, columns and aliases
**
** NewEra takes a name when it fits its kind's length, starts with a letter
** and holds only letters, digits and "_"; the database's identifier case
** then decides how it is written.  A table's coded name may carry its owner
** before the first full stop.
**
** Interface (newera_dico.h):  table_nom_code, table_alias, colonne_nom, nom_valider
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include <cctype>

namespace {

using namespace ne;

bool lettre(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool chiffre(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool nom_valider(const newera_connexion* c, std::string* nom, size_t max)
{
    if (nom->empty() || nom->size() > max || !lettre((*nom)[0])) return false;
    for (char x : *nom)
        if (!lettre(x) && !chiffre(x) && x != '_') return false;
    if (c && c->casse == 1)
        for (char& x : *nom) x = char(std::toupper(static_cast<unsigned char>(x)));
    if (c && c->casse == 2)
        for (char& x : *nom) x = char(std::tolower(static_cast<unsigned char>(x)));
    return true;
}

bool table_nom_code(const newera_connexion* c, bd_base* b, const ii* table, std::string* owner, std::string* nom)
{
    const std::string code = lire_texte(b, table, attr("table", "nom_code"));
    owner->clear();
    *nom = code;
    if (code.empty()) return false;
    if (const size_t p = code.find('.'); p != std::string::npos) {
        *owner = code.substr(0, p);
        *nom = code.substr(p + 1);
        if (!nom_valider(c, owner, c->max_owner)) return false;
    }
    return nom_valider(c, nom, c->max_table);
}

bool table_alias(const newera_connexion* c, bd_base* b, const ii* table, std::string* alias)
{
    const meta_attr* a = attr("table", "svw_alias");
    *alias = lire_texte(b, table, a);
    if (alias->empty()) {
        ii db{};
        if (lien(b, table, attr("table", "le_table_su"), &db)) *alias = lire_texte(b, &db, a);
    }
    return nom_valider(c, alias, c->max_table);
}

bool colonne_nom(const newera_connexion* c, bd_base* b, const ii* colonne, bool code, std::string* nom)
{
    if (code) {
        *nom = lire_texte(b, colonne, attr("colonne", "nom_code"));
    } else {
        const meta_attr* a = attr("colonne", "svw_alias");
        *nom = lire_texte(b, colonne, a);
        if (nom->empty()) {
            ii db{};
            if (lien(b, colonne, attr("colonne", "le_colonne_su"), &db)) *nom = lire_texte(b, &db, a);
        }
    }
    return nom_valider(c, nom, c->max_colonne);
}
