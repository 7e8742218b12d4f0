/*
** addins/pbuilder/c_communs.cpp  --  small services of the MS Access generators
**
** Formatting a block from template lines, appending it to the output,
** the database names of tables and columns, and the fitting of model texts
** into quoted Basic strings.  A block is formatted into a text sized for it
** (the lines are ours, the arguments the model's), then handed whole to the
** output writer, which converts its line ends.
**
** Interface (c_int.h):  c_lignes, c_formater, c_ecrire, c_table_sql, c_colonne_sql,
**                       c_maitre_trouver, c_cle_primaire, c_egal_minuscules, c_basic_texte,
**                       and the shared cells
** Calls:      the template lines and the output writer (pb_int.h)
*/
#include "addins/pbuilder/c_int.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

std::vector<alias_ligne> alias_liste;
float c_largeur_car = 0;
int32_t c_largeur_libelle = 0;
std::string c_code_texte;

std::string c_lignes(std::initializer_list<int32_t> lignes)
{
    std::string modele;
    /* A line holds at most 999 characters after its count of (at most 9) TABs. */
    char ligne[1100];
    for (int32_t n : lignes) {
        texte_ligne_ajouter(n, ligne, 1);
        modele += ligne;
    }
    return modele;
}

void c_ecrire(const std::string& texte) { sortie_ecrire("", texte.c_str(), 8, 2); }

std::string c_table_sql(int32_t table)
{
    if (table < 0 || table >= gen_nb(gen_table)) return "";
    gen_table_ligne t = gen_lire<gen_table_ligne>(gen_table, table);
    if (t.no_table >= 0 && t.no_table < gen_nb(gen_table_sql))
        return gen_lire<gen_table_sql_ligne>(gen_table_sql, t.no_table).nom_code;
    return t.nom_code;
}

std::string c_colonne_sql(int32_t colonne)
{
    if (colonne < 0 || colonne >= gen_nb(gen_colonne)) return "";
    gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, colonne);
    if (c.no_colonne >= 0 && c.no_colonne < gen_nb(gen_colonne_sql))
        return gen_lire<gen_colonne_sql_ligne>(gen_colonne_sql, c.no_colonne).colonne;
    return c.nom_code;
}

int32_t c_maitre_trouver(const gen_fenetre_ligne& f)
{
    if (f.genre != 3) return -1;
    int32_t nb = gen_nb(gen_fenetre);
    for (int32_t i = 0; i < nb; ++i) {
        gen_fenetre_ligne m = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (m.genre == 2 && m.module == f.module && m.action == f.action) return i;
    }
    return -1;
}

int32_t c_cle_primaire(int32_t table)
{
    int32_t nb = gen_nb(gen_colonne);
    for (int32_t i = 0; i < nb; ++i) {
        gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        if (c.table == table && c.est_cle_primaire) return i;
    }
    return -1;
}

bool c_egal_minuscules(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

std::string c_basic_texte(const char* texte)
{
    std::string s;
    for (const char* p = texte; *p; ++p) {
        if (*p == '"') s += "\"\"";
        else if (*p == '\r' || *p == '\n') s += ' ';
        else s += *p;
    }
    return s;
}
